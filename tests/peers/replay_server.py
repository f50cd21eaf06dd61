#!/usr/bin/python3
"""Replays recorded HTTP replies on a free loopback port, over HTTP or HTTPS.

The routes file (JSON) is read again whenever it changes, so a test can switch replies
between requests. Each route:
  {"method": "GET", "path": "/xml.php", "query": {"action": "search"},
   "status": 200, "headers": {"Content-Type": "text/xml"}, "body": "...",
   "delay_ms": 0, "times": 1, "trickle_ms": 0}
"query" lists the parameters that must be present with those values (others may be
there too); "times" limits how often the route answers before the next one matching
is used; "trickle_ms" sends the body one byte at a time with that pause between bytes.
Unmatched requests get 404. Every request is appended to the log file as one
JSON line (method, path, query, body) before it is answered.
The first line on stdout is "PORT <n>".
"""
import argparse
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

lock = threading.Lock()
state = {"mtime": None, "routes": [], "used": {}}


def routes(path):
    st = os.stat(path)
    mtime = (st.st_mtime_ns, st.st_ino, st.st_size)
    if mtime != state["mtime"]:
        with open(path, encoding="utf-8") as f:
            state["routes"] = json.load(f)
        state["mtime"] = mtime
        state["used"] = {}
    return state["routes"]


def flat_query(text):
    return {k: v[0] for k, v in parse_qs(text, keep_blank_values=True).items()}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        parts = urlsplit(self.path)
        query = flat_query(parts.query)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        if self.headers.get("Content-Type", "").startswith("application/x-www-form-urlencoded"):
            query.update(flat_query(body.decode("utf-8", "replace")))
        with lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"method": self.command, "path": parts.path, "query": query,
                                      "body": body.decode("utf-8", "replace")}) + "\n")
            chosen = None
            for i, r in enumerate(routes(self.server.routes_path)):
                if r.get("method", self.command) != self.command or r.get("path", parts.path) != parts.path:
                    continue
                if any(query.get(k) != v for k, v in r.get("query", {}).items()):
                    continue
                if "times" in r and state["used"].get(i, 0) >= r["times"]:
                    continue
                state["used"][i] = state["used"].get(i, 0) + 1
                chosen = r
                break
        if chosen is None:
            chosen = {"status": 404, "body": "no route"}
        if chosen.get("delay_ms"):
            time.sleep(chosen["delay_ms"] / 1000.0)
        payload = chosen.get("body", "").encode("utf-8")
        try:
            self.send_response(chosen.get("status", 200))
            for k, v in chosen.get("headers", {}).items():
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            if self.command != "HEAD":
                if chosen.get("trickle_ms"):
                    for i in range(len(payload)):
                        self.wfile.write(payload[i:i + 1])
                        self.wfile.flush()
                        time.sleep(chosen["trickle_ms"] / 1000.0)
                else:
                    self.wfile.write(payload)
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = answer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--routes", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    a = p.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.routes_path = a.routes
    server.log_path = a.log
    if a.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.cert, a.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
