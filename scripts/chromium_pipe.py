#!/usr/bin/env python3
"""Headless Chromium driven through the DevTools protocol over a pipe, for
the notation report: a test sees every request a page makes and every error
it logs, and a screenshot is taken once the page has engraved everything
(its body's data-state is "done"), not after a guessed time.

As a program it takes a screenshot of a report:
    chromium_pipe.py screenshot REPORT/index.html OUT.png [WIDTH HEIGHT]
It fails when the page lists errors or does not finish in a minute.
"""
import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time


class Browser:
    """Headless Chromium over --remote-debugging-pipe: commands go in on its
    file descriptor 3 and answers and events come out on 4, each a JSON
    message ended by a NUL."""

    def __init__(self, profile, width=1280, height=1000):
        chromium = shutil.which("chromium")
        if chromium is None:
            raise RuntimeError("chromium is not installed (scripts/install-deps installs it)")
        to_browser = os.pipe()
        from_browser = os.pipe()
        # Out of the way of 3 and 4, where the browser wants them.
        self._in = [fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10) for fd in to_browser]
        self._out = [fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10) for fd in from_browser]
        for fd in to_browser + from_browser:
            os.close(fd)
        child_read, child_write = self._in[0], self._out[1]

        def give_pipes():
            os.dup2(child_read, 3)
            os.dup2(child_write, 4)

        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             # No name resolves and every connection goes to a closed port.
             "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=127.0.0.1:9",
             f"--window-size={width},{height}", "about:blank"],
            preexec_fn=give_pipes, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(child_read)
        os.close(child_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._in[1])
        os.close(self._out[0])

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self._out[0]], [], [], left)
            if not ready:
                return None
            chunk = os.read(self._out[0], 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its end of the pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=True, timeout=30):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._in[1], json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer is None:
                raise RuntimeError("no answer to " + method)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def open_page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Runtime", "Log", "Network", "Page"):
            self.send(domain + ".enable")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("evaluating the check failed: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")



def wait_until_engraved(browser, path, timeout):
    """Opens the page and waits until it says it is done; returns the
    seconds it took, or None when it did not finish in time."""
    started = time.monotonic()
    browser.send("Page.navigate", {"url": "file://" + os.path.abspath(path)})
    while time.monotonic() - started < timeout:
        if browser.evaluate("document.body ? document.body.getAttribute('data-state') : null") == "done":
            return time.monotonic() - started
        time.sleep(0.1)
    return None


def screenshot(page, png, width=1280, height=1800):
    profile = tempfile.mkdtemp(prefix="report-screenshot-")
    browser = Browser(profile, width, height)
    try:
        browser.open_page()
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        browser.send("Emulation.setScrollbarsHidden", {"hidden": True})
        if wait_until_engraved(browser, page, 60) is None:
            sys.exit(f"{page}: the report did not finish engraving in a minute")
        errors = browser.evaluate("[...document.querySelectorAll('#errors li')].map(li => li.textContent)")
        if errors:
            sys.exit(f"{page}: the report lists errors: {errors}")
        data = browser.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(png + ".partial", "wb") as out:
            out.write(base64.b64decode(data))
        os.replace(png + ".partial", png)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) not in (4, 6) or sys.argv[1] != "screenshot":
        sys.exit("usage: chromium_pipe.py screenshot REPORT/index.html OUT.png [WIDTH HEIGHT]")
    size = [int(v) for v in sys.argv[4:6]]
    screenshot(sys.argv[2], sys.argv[3], *size)
