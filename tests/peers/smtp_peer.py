#!/usr/bin/python3
"""SMTP server (aiosmtpd) on a free loopback port, writing each message it accepts to
OUTDIR/<n>.eml as received (envelope in OUTDIR/<n>.env). Modes: plain, starttls
(STARTTLS required before MAIL), tls (TLS from the first byte). With --user, AUTH is
required and only that user and password pass. The first line on stdout is "PORT <n>"."""
import argparse
import asyncio
import json
import os
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Saver:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".env", "w", encoding="utf-8") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, f)
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.replace(base + ".tmp", base + ".eml")
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--outdir", required=True)
    p.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    a = p.parse_args()

    ctx = None
    if a.mode != "plain":
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.cert, a.key)

    def authenticator(server, session, envelope, mechanism, data):
        ok = isinstance(data, LoginPassword) and data.login.decode() == a.user \
            and data.password.decode() == a.password
        # Not handled: the server itself answers 535 to a refused login.
        return AuthResult(success=ok, handled=False)

    handler = Saver(a.outdir)

    def factory():
        kwargs = dict(decode_data=False, enable_SMTPUTF8=True)
        if a.mode == "starttls":
            kwargs.update(tls_context=ctx, require_starttls=True)
        if a.user:
            # With implicit TLS the whole session is encrypted, but aiosmtpd only knows
            # about STARTTLS, so it must not ask for TLS again before AUTH.
            kwargs.update(authenticator=authenticator, auth_required=True,
                          auth_require_tls=a.mode == "starttls")
        return SMTP(handler, **kwargs)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        factory, sock=sock, ssl=ctx if a.mode == "tls" else None))
    print("PORT %d" % sock.getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
