#!/usr/bin/env python3
"""Opens a results page in headless chromium over its DevTools pipe and prints
what a test needs to judge it, one "name value" line each, for each width
given: the page's scroll and viewport widths, the bars' drawn widths, whether
every count lies inside the viewport, the chart's width, the scripts in the
document, the heading's text, and how much of a screenshot is not background.
Also counts the dialogs the page tried to open (an alert would be one). The
screenshots are left in PROFILE_DIR as screenshot-WIDTH.png.

    browse_page.py CHROMIUM PAGE.html PROFILE_DIR WIDTH...
"""
import base64
import json
import os
import struct
import subprocess
import sys
import zlib

MEASURE = r"""JSON.stringify({
  scroll_width: document.documentElement.scrollWidth,
  inner_width: window.innerWidth,
  bars: [...document.querySelectorAll('svg.bar rect.fill')].map(r => r.getBoundingClientRect().width),
  counts_in_view: [...document.querySelectorAll('.count')].every(e => {
    const b = e.getBoundingClientRect(); return b.left >= 0 && b.right <= window.innerWidth; }),
  chart_width: document.querySelector('.chart').getBoundingClientRect().width,
  scripts: document.scripts.length,
  heading: document.querySelector('h1').textContent,
})"""


class Browser:
    def __init__(self, chromium, profile):
        ours_in, theirs_out = os.pipe()  # chromium writes to fd 4
        theirs_in, ours_out = os.pipe()  # chromium reads from fd 3

        def give_pipes():
            a, b = os.dup(theirs_in), os.dup(theirs_out)
            os.dup2(a, 3)
            os.dup2(b, 4)

        args = [chromium, "--headless", "--disable-gpu", "--disable-dev-shm-usage",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--disable-quic", "--hide-scrollbars", "--user-data-dir=" + profile,
                "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            args.insert(2, "--no-sandbox")  # chromium refuses to run as root with its sandbox
        self.process = subprocess.Popen(args, preexec_fn=give_pipes, pass_fds=(3, 4),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(theirs_in)
        os.close(theirs_out)
        self.reader = os.fdopen(ours_in, "rb", buffering=0)
        self.writer = os.fdopen(ours_out, "wb", buffering=0)
        self.pending = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def message(self):
        while b"\0" not in self.pending:
            chunk = self.reader.read(65536)
            if not chunk:
                raise RuntimeError("chromium closed its DevTools pipe")
            self.pending += chunk
        text, self.pending = self.pending.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, **params):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params}
        if self.session and not method.startswith("Target."):
            request["sessionId"] = self.session
        self.writer.write(json.dumps(request).encode() + b"\0")
        while True:
            reply = self.message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]
            self.events.append(reply)

    def wait_for(self, method):
        for at, event in enumerate(self.events):
            if event.get("method") == method:
                del self.events[at]
                return event
        while True:
            event = self.message()
            if event.get("method") == method:
                return event
            self.events.append(event)

    def close(self):
        try:
            self.call("Browser.close")
        except RuntimeError:
            pass
        self.process.wait(timeout=20)


def inked_share(png):
    """The share of pixels that differ from the most common colour."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG form"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    counts = {}
    for line in rows:
        for x in range(0, stride, channels):
            pixel = line[x:x + channels]
            counts[pixel] = counts.get(pixel, 0) + 1
    return width, 1 - max(counts.values()) / (width * height)


def main():
    chromium, page, profile, widths = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    browser = Browser(chromium, profile)
    try:
        target = browser.call("Target.createTarget", url="about:blank")["targetId"]
        browser.session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        browser.call("Page.enable")
        for width in map(int, widths):
            browser.call("Emulation.setDeviceMetricsOverride", width=width, height=800, deviceScaleFactor=1,
                         mobile=False)
            browser.call("Page.navigate", url="file://" + os.path.abspath(page))
            browser.wait_for("Page.loadEventFired")
            found = json.loads(browser.call("Runtime.evaluate", expression=MEASURE, returnByValue=True)["result"]["value"])
            for name, value in found.items():
                shown = " ".join(f"{v:.1f}" for v in value) if isinstance(value, list) else json.dumps(value)
                print(f"{width}.{name} {shown}")
            shot = base64.b64decode(browser.call("Page.captureScreenshot", format="png")["data"])
            with open(os.path.join(profile, f"screenshot-{width}.png"), "wb") as kept:
                kept.write(shot)  # for a look when a test fails
            shot_width, inked = inked_share(shot)
            print(f"{width}.screenshot_width {shot_width}")
            print(f"{width}.inked {inked:.4f}")
        dialogs = [e for e in browser.events if e.get("method") == "Page.javascriptDialogOpening"]
        print(f"dialogs {len(dialogs)}")
    finally:
        browser.close()


if __name__ == "__main__":
    main()
