#!/usr/bin/env python3
"""The web page over a running meter (run by serve_netns_test.sh inside the meter's network namespace):
the figures shown equal `norvane status --json`, a session's traffic appears without a reload, and load on
the server makes the meter miss no tick.

Usage: serve_live.py NORVANE ROOT METER_LOG PEER_ADDRESS"""
import json
import os
import re
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_common import fail, run  # noqa: E402
import serve_browser  # noqa: E402
import serve_test  # noqa: E402

NORVANE, ROOT, METER_LOG, PEER = sys.argv[1:5]
serve_test.NORVANE = NORVANE

SHOWN = """(() => {
  const s = document.querySelector("section.connection");
  if (!s) return null;
  const tile = (p) => { const t = s.querySelector('.tile[data-period="' + p + '"]');
                        return t.dataset.inKb === undefined ? null : [+t.dataset.inKb, +t.dataset.outKb, +t.dataset.cents]; };
  return JSON.stringify({state: s.querySelector(".state").textContent, session: tile("session"), day: tile("day"),
                         month: tile("month"), total: tile("total"), marker: window.norvaneMarker || 0});
})()"""


def status():
    return json.loads(run([NORVANE, "--root", ROOT, "status", "--json"]).stdout)


def figures_of(doc):
    def of(p):
        return None if doc[p] is None else [doc[p]["in_kb"], doc[p]["out_kb"], doc[p]["cents"]]
    return {p: of(p) for p in ("session", "day", "month", "total")}


def shown(browser):
    text = browser.evaluate(SHOWN)
    return json.loads(text) if text else None


def wait(what, probe, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    fail("waited %d s for %s" % (seconds, what))


def same_as_status(browser):
    """True once the page shows what status --json says, the meter's files holding still meanwhile."""
    before = figures_of(status())
    page = shown(browser)
    after = figures_of(status())
    if not page or before != after:
        return False
    return all(page[p] == before[p] for p in before)


def durations(log):
    """The session durations the meter printed, one per paint, in seconds."""
    out = []
    with open(log) as f:
        for line in f.read().split("\n")[:-1]:
            m = re.fullmatch(r"(\d+)h:(\d+)m:(\d+)s", line.strip())
            if m:
                out.append(int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3]))
    return out


def send_udp(total):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    chunk = b"n" * 1400
    for _ in range(total // len(chunk) + 1):
        s.sendto(chunk, (PEER, 9))
    s.close()


def main():
    chromium = serve_browser.find_chromium()
    wait("the session's first save", lambda: status()["session"] is not None)
    server = serve_test.Server("--root", ROOT)
    browser = serve_browser.Browser(chromium)
    try:
        browser.open(server.url)
        wait("the page to show the running session",
             lambda: (shown(browser) or {}).get("state") == "session running")
        wait("the page to show the figures of status --json", lambda: same_as_status(browser))
        # A session's traffic, seen by the page without a reload.
        browser.evaluate("window.norvaneMarker = 42")
        first = shown(browser)["session"]
        send_udp(3 << 20)
        grown = wait("the session's traffic on the page", lambda: (lambda s: s["session"] and
                     s["session"][1] >= first[1] + 3000 and s)(shown(browser)))
        if grown["marker"] != 42:
            fail("the page was loaded again")
        wait("the page to show the figures of status --json again", lambda: same_as_status(browser))

        # Load: the meter keeps ticking, the server keeps answering.
        ticks_before = len(durations(METER_LOG))
        slow = []
        slow_thread = threading.Thread(target=serve_test.slow_client, args=(server.port, slow))
        slow_thread.start()
        statuses = []
        threads = [threading.Thread(target=serve_test.hammer, args=(server, 125, statuses)) for _ in range(8)]
        for t in threads:
            t.start()
        for path in ("/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/api/history?connection=..&period=days"):
            if server.get(path)[0] != 404:
                fail("GET %s was not refused" % path)
        if server.get("/", {"X-Huge": "h" * 300000})[0] != 431:
            fail("a huge header was not refused")
        for t in threads:
            t.join()
        if server.get("/api/status")[0] != 200:
            fail("the server does not answer beside the slow client")
        slow_thread.join()
        if statuses.count(200) != 1000 or not slow or not slow[0].startswith(b"HTTP/1.1 408"):
            fail("under load: %r, the slow client %r" % ({s: statuses.count(s) for s in set(statuses)}, slow))
        shown_seconds = durations(METER_LOG)[ticks_before:]
        if len(shown_seconds) < 5:
            fail("the meter printed %d lines during the load" % len(shown_seconds))
        # The load lasts at least the slow client's 10 s: a meter held up by
        # the server would show a gap that long. A paint a second or two late
        # is the machine's CPU shared with the browser and the clients.
        missed = [(a, b) for a, b in zip(shown_seconds, shown_seconds[1:]) if b - a > 3]
        if missed:
            fail("the meter missed ticks under the load: %r" % missed)
        wait("the page to show the figures of status --json after the load", lambda: same_as_status(browser))
    finally:
        browser.close()
        server.stop()
    print("PASS")


if __name__ == "__main__":
    main()
