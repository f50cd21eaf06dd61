#!/usr/bin/env python3
"""Records fldigi transmitting, and fldigi's copy of a recording, for the modem's fixtures and
benchmark.

fldigi runs under Xvfb with its audio on two PulseAudio null sinks of a server of our own
(nothing of the desktop's is touched) and is driven by XML-RPC on the loopback.

  record_fldigi.py tx MODE OUT.wav "TEXT" [carrier]   fldigi sends TEXT; its audio, 8000 Hz mono
  record_fldigi.py rx MODE IN.wav [carrier]           prints what fldigi copies of IN.wav

Modes are fldigi's names (RTTY, BPSK31, MFSK16). RTTY uses fldigi's defaults: 45.45 baud,
170 Hz shift, 1.5 stop bits. Exits 2 when a program is missing or fldigi does not answer.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import wave
import xmlrpc.client


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Fldigi:
    def __init__(self):
        for tool in ("fldigi", "Xvfb", "pulseaudio", "parec", "paplay"):
            if not shutil.which(tool):
                print(f"{tool} missing", file=sys.stderr)
                sys.exit(2)
        self.dir = tempfile.mkdtemp(prefix="fldigi-")
        for sub in ("run", "config", "home"):
            os.makedirs(os.path.join(self.dir, sub))
        with open(os.path.join(self.dir, "config", "fldigi_def.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<FLDIGI_DEFS>\n<MYCALL>EA4ZZZ</MYCALL>\n'
                    "<AUDIOIO>2</AUDIOIO>\n</FLDIGI_DEFS>\n")
        self.env = dict(os.environ)
        self.env.update({"HOME": self.dir, "XDG_RUNTIME_DIR": os.path.join(self.dir, "run"),
                         "PULSE_SINK": "fromfldigi", "PULSE_SOURCE": "tofldigi.monitor",
                         "DISPLAY": f":{170 + os.getpid() % 200}"})
        self.procs = []
        self.procs.append(subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "-L", "module-native-protocol-unix", "-L", "module-null-sink sink_name=tofldigi",
             "-L", "module-null-sink sink_name=fromfldigi"], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.procs.append(subprocess.Popen(["Xvfb", self.env["DISPLAY"], "-nolisten", "tcp"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.5)
        port = free_port()
        self.procs.append(subprocess.Popen(
            ["fldigi", "--config-dir", os.path.join(self.dir, "config") + "/", "--home-dir",
             os.path.join(self.dir, "home") + "/", "--xmlrpc-server-address", "127.0.0.1",
             "--xmlrpc-server-port", str(port)], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.rpc = xmlrpc.client.ServerProxy(f"http://127.0.0.1:{port}/RPC2")
        for _ in range(60):
            try:
                self.rpc.fldigi.version()
                break
            except OSError:
                time.sleep(0.5)
        else:
            self.close()
            print("fldigi did not answer", file=sys.stderr)
            sys.exit(2)

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(3)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    def set_mode(self, mode, carrier):
        self.rpc.modem.set_by_name(mode)
        self.rpc.modem.set_carrier(carrier)
        self.rpc.main.set_afc(False)
        time.sleep(0.5)

    def transmit(self, text):
        # parec writes to a file of its own: through a pipe, what it still held when stopped was lost.
        raw = os.path.join(self.dir, "tx.raw")
        with open(raw, "wb") as out:
            rec = subprocess.Popen(["parec", "--device=fromfldigi.monitor", "--rate=8000", "--channels=1",
                                    "--format=s16le", "--raw", "--latency-msec=200"], env=self.env, stdout=out)
        time.sleep(1.0)
        self.rpc.text.clear_tx()
        self.rpc.text.add_tx(text + " ^r")
        self.rpc.main.tx()
        time.sleep(2.0)
        for _ in range(600):
            if self.rpc.main.get_trx_state() == "RX":
                break
            time.sleep(0.5)
        time.sleep(1.0)
        rec.terminate()
        rec.wait(5)
        with open(raw, "rb") as f:
            return f.read()

    def receive(self, path, carrier):
        self.rpc.text.clear_rx()
        with wave.open(path) as w:
            rate = w.getframerate()
        subprocess.run(["paplay", "--device=tofldigi", path], env=self.env, check=True)
        time.sleep(3.0)
        return self.rpc.text.get_rx(0, 100000)


def trim(pcm, rate=8000, keep=0.5):
    """Cuts the silence before and after the transmission down to `keep` seconds."""
    import array
    samples = array.array("h", pcm)
    loud = [i for i in range(0, len(samples), 80) if max(abs(v) for v in samples[i:i + 80]) > 300]
    if not loud:
        return pcm
    first = max(0, loud[0] - int(keep * rate))
    last = min(len(samples), loud[-1] + 80 + int(keep * rate))
    return samples[first:last].tobytes()


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("tx", "rx"):
        print(__doc__, file=sys.stderr)
        sys.exit(1)
    action, mode, path = sys.argv[1:4]
    fl = Fldigi()
    try:
        if action == "tx":
            text = sys.argv[4]
            carrier = int(sys.argv[5]) if len(sys.argv) > 5 else 1500
            fl.set_mode(mode, carrier)
            pcm = trim(fl.transmit(text))
            with wave.open(path, "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(8000)
                w.writeframes(pcm)
        else:
            carrier = int(sys.argv[4]) if len(sys.argv) > 4 else 1500
            fl.set_mode(mode, carrier)
            rx = fl.receive(path, carrier)
            if isinstance(rx, xmlrpc.client.Binary):
                rx = rx.data.decode("utf-8", "replace")
            sys.stdout.write(rx)
    finally:
        fl.close()


if __name__ == "__main__":
    main()
