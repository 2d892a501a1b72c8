"""What the browser tests share: their failures, headless Chromium, and the
server under test on a loopback port."""
import contextlib
import os
import shutil
import signal
import subprocess
import tempfile

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)


class Browser:
    def __init__(self, work):
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=work)
        self.flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                      "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--no-proxy-server", "--hide-scrollbars",
                      "--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            self.flags.append("--no-sandbox")

    def run(self, extra, url):
        result = subprocess.run([CHROMIUM] + self.flags + extra + [url], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=90)
        if result.returncode != 0:
            raise AssertionError("chromium failed on %s: %s" % (url, result.stderr[-2000:]))
        return result.stdout.decode("utf-8")

    def dom(self, url):
        return self.run(["--dump-dom"], url)

    def screenshot(self, url, path, width=1000, height=1400):
        self.run(["--screenshot=" + path, "--window-size=%d,%d" % (width, height)], url)
        with open(path, "rb") as f:
            data = f.read()
        check(data[:8] == b"\x89PNG\r\n\x1a\n" and len(data) > 10000, "screenshot " + path)


@contextlib.contextmanager
def serving(quantomat):
    """`quantomat serve` on a free port of 127.0.0.1, as its base address;
    stopped with SIGTERM at the end, which it must survive cleanly."""
    server = subprocess.Popen([quantomat, "serve", "--listen", "127.0.0.1:0"],
                              stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        line = server.stderr.readline().decode()
        check("http://127.0.0.1:" in line, "the server says where it listens: " + line)
        yield line.split()[2].rstrip("/")
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            status = server.wait(timeout=20)
        except subprocess.TimeoutExpired:
            server.kill()
            status = "hung"
        check(status == 0, "the server stops cleanly on SIGTERM: %s" % status)
