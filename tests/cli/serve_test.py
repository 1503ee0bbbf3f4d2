#!/usr/bin/env python3
"""Process-level tests of `norvane serve`, each in a data folder of its own (XDG_DATA_HOME set to a fresh
folder): the API against `norvane status --json` and `norvane log --json`, names escaped, the options, the
token, the limits, and the page in Debian's chromium.

Usage: serve_test.py CASE NORVANE NORVANE_TODAY
CASE: api | options | token | limits | page. Exit 0 on success, 1 on a failure (named on standard error),
77 when the case cannot run here (said why). With NORVANE_SERVE_SCREENSHOT=FILE, the page case also saves
a screenshot of the page at a phone's width there."""
import http.client
import json
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_common import fail, run  # noqa: E402
import serve_browser  # noqa: E402
from connections_test import digest  # noqa: E402

NORVANE, TODAY = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
NASTY = "<script>alert(1)</script>&\"'"
NASTY_LOG = "<img src=x onerror=\"window.pwned=1\">&'"
TOKEN = "Zm9vYmFyYmF6cXV4LXRva2VuLTEyMw=="


def norvane(*args, expect=0):
    return run([NORVANE] + list(args), expect)


def seed(name, currency="EUR", log_names=("wwan0",)):
    """A connection as norvane-today leaves it, with figures, limits, a session log and a history."""
    norvane("connection", "add", name)
    root = os.path.join(os.environ["XDG_DATA_HOME"], "norvane", "device" if name == "default" else name)
    run([TODAY, "--simulated", "--headless", "--once", "--connection", name])
    with open(os.path.join(root, "windows", "nv.need"), "w") as f:
        f.write("93600 1843200 409600 2450 0 36000 512000 102400 980 0 3600 40960 10240 120 0 8051")
    for setting, value in (("currency", currency), ("pricein", "0.02"), ("priceout", "0.02"),
                           ("DayLimit", "100MB"), ("MonthLimit", "1000MB"), ("warnat", "40"),
                           ("logpath", "\\My Documents\\gprs.log")):
        norvane("-c", name, "config", "set", setting, value)
    lines = []
    now = time.time()
    for i in range(24):
        t = time.localtime(now - (24 - i) * 86400 * 1.2)
        kb_in, kb_out = 2000 + (i * 7919) % 30000, 300 + (i * 104729) % 5000
        lines.append("#%02d.%02d.%04d %02d:%02d=%s[in%d kB;out%d kB;dur%d sec.;cost%d.%02d %s]#" % (
            t.tm_mday, t.tm_mon, t.tm_year, t.tm_hour, t.tm_min, log_names[i % len(log_names)], kb_in, kb_out,
            600 + i * 37, (kb_in + kb_out) // 5000, (kb_in + kb_out) // 50 % 100, currency))
    folder = os.path.join(root, "My Documents")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gprs.log"), "wb") as f:
        f.write(b"".join(b"\r\n" + line.encode("cp1252") for line in lines))
    norvane("-c", name, "history", "import")
    return root


class Server:
    """`norvane serve ARGS` on a free port of 127.0.0.1 (or as --listen says), stopped at exit."""

    def __init__(self, *args):
        self.process = subprocess.Popen([NORVANE, "serve"] + (["--port", "0"] if "--listen" not in args else [])
                                        + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("norvane serve: http://"):
            self.stop()
            fail("serve did not start: %r %r" % (line, self.process.stderr.read()))
        self.url = line.split(": ", 1)[1].strip()
        self.port = int(self.url.rstrip("/").rsplit(":", 1)[1])

    def get(self, path, headers=None, method="GET"):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        c.request(method, path, headers=headers or {})
        r = c.getresponse()
        body = r.read()
        c.close()
        return r.status, dict(r.getheaders()), body

    def json(self, path, headers=None):
        status, _, body = self.get(path, headers)
        if status != 200:
            fail("GET %s: %d %r" % (path, status, body[:200]))
        for c in b"<>&":
            if c in body:
                fail("GET %s: the JSON holds %r as it stands" % (path, chr(c)))
        return json.loads(body)

    def stop(self):
        """Stops it with SIGTERM; its output (stdout and stderr); nothing when it was stopped already."""
        if getattr(self, "output", None) is not None:
            return "", ""
        if self.process.poll() is None:
            self.process.terminate()
        try:
            out, err = self.process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("serve did not stop on SIGTERM")
        self.output = (out, err)
        if self.process.returncode != 0:
            fail("serve exited %d after SIGTERM: %s" % (self.process.returncode, err))
        return out, err


def case_api():
    """/api/status is `norvane status --json` for every connection; the history and the sessions are
    `norvane log --json`'s, names and all; nothing is written into the folders."""
    seed("default")
    seed("phone", currency="<&'>", log_names=("wwan1", NASTY_LOG, NASTY))
    norvane("-c", "phone", "config", "set", "connect", NASTY[:29])
    data = os.path.join(os.environ["XDG_DATA_HOME"], "norvane")
    untouched = digest(data)
    server = Server()
    try:
        got = server.json("/api/status")
        want = json.loads(norvane("status", "--json").stdout)
        if got != want:
            fail("/api/status differs from status --json:\n%s\n%s" % (got, want))
        if [d["connection"] for d in got] != ["default", "phone"] or got[1]["currency"] != "<&'>":
            fail("the connections: %r" % [(d["connection"], d["currency"]) for d in got])
        for period, flag, key in (("days", "--daily", "days"), ("months", "--monthly", "months")):
            doc = server.json("/api/history?connection=phone&period=" + period)
            table = json.loads(norvane("-c", "phone", "log", flag, "--json").stdout)
            # The page's window: the last 30 days, the last 12 months.
            shown = {r[key[:-1]] for r in doc[key]}
            if not shown or not shown <= {r[key[:-1]] for r in table[key]}:
                fail("history %s: %r not within %r" % (period, shown, table[key]))
            if [r for r in table[key] if r[key[:-1]] in shown] != doc[key]:
                fail("history %s: rows differ from log %s --json" % (period, flag))
        doc = server.json("/api/history?connection=phone&period=hours")
        if doc["hours"] != [] or doc["source"] != "history":
            fail("hours of an imported history: %r" % doc)
        sessions = server.json("/api/sessions?connection=phone")
        logged = json.loads(norvane("-c", "phone", "log", "--json").stdout)["sessions"]
        if sessions["sessions"] != logged or sessions["count"] != len(logged):
            fail("sessions differ from log --json")
        if {s["name"] for s in sessions["sessions"]} != {"wwan1", NASTY_LOG, NASTY}:
            fail("the logged names: %r" % {s["name"] for s in sessions["sessions"]})
        status, headers, body = server.get("/chart.svg?connection=phone&period=days")
        if status != 200 or not headers["Content-Type"].startswith("image/svg+xml") or b"<rect" not in body:
            fail("chart: %d %r" % (status, headers))
        for path, want_status in (("/api/history?connection=nosuch&period=days", 404),
                                  ("/api/sessions?connection=..", 404),
                                  ("/api/history?connection=phone&period=years", 400)):
            status, _, _ = server.get(path)
            if status != want_status:
                fail("GET %s: %d, wanted %d" % (path, status, want_status))
        if digest(data) != untouched:
            fail("serving wrote into the data folder")
        # A connection added while the server runs appears at once.
        seed("later")
        if [d["connection"] for d in server.json("/api/status")] != ["default", "later", "phone"]:
            fail("a connection added later is not shown")
    finally:
        server.stop()


def case_options():
    """The port and the address: 127.0.0.1 by default; another address only with a warning and a token."""
    seed("default")
    token = os.path.join(os.environ["XDG_DATA_HOME"], "token")
    with open(token, "w") as f:
        f.write(TOKEN + "\n")
    short = os.path.join(os.environ["XDG_DATA_HOME"], "short")
    with open(short, "w") as f:
        f.write("abc\n")
    refused = [
        (["--listen", "0.0.0.0:0"], 2, "needs --token-file"),
        (["--listen", "[::]:0"], 2, "needs --token-file"),
        (["--listen", "localhost:80"], 2, "numeric address"),
        (["--listen", "127.0.0.1:99999"], 2, "numeric address"),
        (["--port", "70000"], 2, "70000"),
        (["--listen", "0.0.0.0:0", "--token-file", short], 1, "16 to 512"),
        (["--listen", "0.0.0.0:0", "--token-file", token + ".missing"], 1, "cannot read"),
    ]
    for args, status, text in refused:
        p = norvane("serve", *args, expect=status)
        if text not in p.stderr:
            fail("serve %s: %r, wanted %r" % (args, p.stderr, text))
        if "0.0.0.0" in args[1] or "::" in args[1]:
            if "warning" not in p.stderr:
                fail("serve %s: no warning about the address" % args)
    server = Server("--listen", "0.0.0.0:0", "--token-file", token)
    status, _, _ = server.get("/api/status")
    _, err = server.stop()
    if status != 401 or "warning: serving on 0.0.0.0" not in err or TOKEN in err:
        fail("beyond this machine: %d %r" % (status, err))
    server = Server("--listen", "127.0.0.1:0")
    status, _, _ = server.get("/api/status")
    _, err = server.stop()
    if status != 200 or "warning" in err or not server.url.startswith("http://127.0.0.1:"):
        fail("on loopback: %d %r %s" % (status, err, server.url))


def case_token():
    """Behind a token: the header, the cookie set from a one-time address; the token never shown."""
    seed("default")
    token = os.path.join(os.environ["XDG_DATA_HOME"], "token")
    with open(token, "w") as f:
        f.write(TOKEN + "\n")
    server = Server("--listen", "127.0.0.1:0", "--token-file", token)
    try:
        for headers, want in (({}, 401), ({"Authorization": "Bearer " + TOKEN}, 200),
                              ({"Authorization": "Bearer " + TOKEN[:-1]}, 401),
                              ({"Cookie": "norvane_token=" + TOKEN}, 200), ({"Cookie": "norvane_token=x"}, 401)):
            status, _, body = server.get("/api/status", headers)
            if status != want or TOKEN.encode() in body:
                fail("token %r: %d" % (headers, status))
        status, headers, _ = server.get("/?token=" + TOKEN)
        if status != 303 or headers.get("Location") != "/" or "HttpOnly" not in headers.get("Set-Cookie", ""):
            fail("the one-time address: %d %r" % (status, headers))
    finally:
        out, err = server.stop()
    if TOKEN in out + err:
        fail("the token was printed")


def slow_client(port, result):
    """Sends a request head a byte a second until the server answers; what it answered."""
    s = socket.create_connection(("127.0.0.1", port))
    data = b"GET /api/status HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 1000
    answer = b""
    try:
        for i in range(len(data)):
            if select.select([s], [], [], 1)[0]:
                answer = s.recv(200)
                break
            s.sendall(data[i:i + 1])
    except OSError as e:
        answer = str(e).encode()
    s.close()
    result.append(answer)


def hammer(server, count, statuses):
    for _ in range(count):
        statuses.append(server.get("/api/status")[0])


def case_limits():
    """A thousand requests, bad paths, a huge header and a slow client: every answer is a clear one and
    the server keeps answering."""
    seed("default")
    server = Server()
    try:
        slow = []
        t = threading.Thread(target=slow_client, args=(server.port, slow))
        t.start()
        statuses = []
        threads = [threading.Thread(target=hammer, args=(server, 125, statuses)) for _ in range(8)]
        for h in threads:
            h.start()
        for h in threads:
            h.join()
        if statuses.count(200) != 1000:
            fail("1000 requests: %r" % {s: statuses.count(s) for s in set(statuses)})
        bad = [("/../../../etc/passwd", 404), ("/%2e%2e/%2e%2e/etc/passwd", 404), ("/api/../../etc/passwd", 404),
               ("/api/status/../../../etc/passwd", 404), ("/etc/passwd", 404), ("/page.js%00.html", 404),
               ("/api/history?connection=%2F..%2F..%2Fetc&period=days", 404)]
        for path, want in bad:
            status, headers, body = server.get(path)
            if status != want or b"root:" in body or "nosniff" not in headers.get("X-Content-Type-Options", ""):
                fail("GET %s: %d %r" % (path, status, body[:100]))
        for method in ("POST", "PUT", "DELETE", "PATCH", "OPTIONS"):
            status, headers, _ = server.get("/api/status", method=method)
            if status != 405 or headers.get("Allow") != "GET, HEAD":
                fail("%s: %d" % (method, status))
        status, _, _ = server.get("/", {"X-Huge": "a" * 200000})
        if status != 431:
            fail("a huge header: %d" % status)
        t.join()
        if not slow or not slow[0].startswith(b"HTTP/1.1 408"):
            fail("the slow client got %r, wanted 408" % slow)
        if server.get("/api/status")[0] != 200:
            fail("no answer after the load")
    finally:
        server.stop()


PAGE_FIGURES = """(() => {
  const out = {};
  for (const section of document.querySelectorAll("section.connection")) {
    const c = {tiles: {}, limits: {}, sessions: [], warning: section.querySelector(".warning").textContent,
               name: section.querySelector(".name").textContent, state: section.querySelector(".state").textContent,
               estimate: section.querySelector(".estimate").textContent};
    for (const tile of section.querySelectorAll(".tile"))
      c.tiles[tile.dataset.period] = {in_kb: tile.dataset.inKb, out_kb: tile.dataset.outKb, cents: tile.dataset.cents,
                                      traffic: tile.querySelector(".traffic").textContent,
                                      more: tile.querySelector(".more").textContent};
    for (const limit of section.querySelectorAll(".limit")) c.limits[limit.dataset.period] = limit.dataset.fraction;
    for (const row of section.querySelectorAll(".sessions tbody tr"))
      c.sessions.push([...row.children].map((td) => td.textContent));
    out[section.dataset.connection] = c;
  }
  return JSON.stringify({connections: out, pwned: window.pwned === 1, scripts: document.scripts.length,
                         images: document.images.length});
})()"""


def traffic_text(kb):
    if kb < 1024:
        return "%d kB" % kb
    if kb < 1024 * 1024:
        return "%.2f MB" % (kb / 1024)
    return "%.2f GB" % (kb / 1024 / 1024)


def page_figures(browser, want_connections, seconds=30, need_sessions=True):
    """The page's figures once it shows every connection (with its sessions)."""
    deadline = time.time() + seconds
    while True:
        shown = json.loads(browser.evaluate(PAGE_FIGURES))
        c = shown["connections"]
        if sorted(c) == sorted(want_connections) and all((v["sessions"] or not need_sessions) and
                                                         v["tiles"]["day"]["in_kb"] for v in c.values()):
            return shown
        if time.time() > deadline:
            fail("the page did not show every connection: %r" % shown)
        time.sleep(0.2)


def check_shown(connection, shown, doc):
    """The figures of one connection on the page against its status document."""
    for period in ("day", "month", "total"):
        tile, figures = shown["tiles"][period], doc[period]
        got = (int(tile["in_kb"]), int(tile["out_kb"]), int(tile["cents"]), tile["traffic"])
        want = (figures["in_kb"], figures["out_kb"], figures["cents"], traffic_text(figures["in_kb"] + figures["out_kb"]))
        if got != want:
            fail("%s %s: the page shows %r, status --json %r" % (connection, period, got, want))
        if not tile["more"].endswith(figures["cost"] + (" " + doc["currency"] if doc["currency"] else "")):
            fail("%s %s: cost %r, wanted %s %s" % (connection, period, tile["more"], figures["cost"], doc["currency"]))
    for period, limit in doc["limits"].items():
        if (limit is None) != (period not in shown["limits"]):
            fail("%s: limit %s shown %r, status %r" % (connection, period, shown["limits"], limit))
        if limit and float(shown["limits"][period]) != limit["fraction"]:
            fail("%s: limit %s at %s, status %s" % (connection, period, shown["limits"][period], limit["fraction"]))
    if doc["forecast"]["estimate"]["kilobytes"] and traffic_text(doc["forecast"]["estimate"]["kilobytes"]) not in shown["estimate"]:
        fail("%s: forecast %r, status %r" % (connection, shown["estimate"], doc["forecast"]["estimate"]))


def case_page():
    """The page in a real browser: the figures it shows are those of `status --json`, the names from
    settings and logs are text (nothing of them runs), and the content policy holds."""
    chromium = serve_browser.find_chromium()
    if not chromium:
        print("SKIP: chromium is not installed (scripts/setup test installs it)")
        sys.exit(77)
    seed("default", log_names=("wwan0", "wwan0 roaming"))
    seed("phone", currency="<&'>", log_names=("wwan1", NASTY_LOG, NASTY))
    server = Server()
    browser = serve_browser.Browser(chromium)
    try:
        browser.open(server.url)
        shown = page_figures(browser, ["default", "phone"])
        want = {d["connection"]: d for d in json.loads(norvane("status", "--json").stdout)}
        for name, doc in want.items():
            check_shown(name, shown["connections"][name], doc)
        if shown["pwned"] or shown["scripts"] != 1:
            fail("a name ran as script: %r" % shown)
        names = {row[1] for row in shown["connections"]["phone"]["sessions"]}
        if names != {"wwan1", NASTY_LOG, NASTY}:
            fail("the session names shown: %r" % names)
        # The warning share is 40 %: both limits are past it.
        warning = shown["connections"]["default"]["warning"]
        for period in ("day", "month"):
            share = "%g %% of the %s limit used" % (round(want["default"]["limits"][period]["fraction"] * 1000) / 10, period)
            if share not in warning:
                fail("the limit warning: %r, wanted %r in it" % (warning, share))
        problems = browser.console_problems()
        if problems:
            fail("the page logged problems: %r" % problems)
        # Everything the page loaded came from the server itself.
        if not browser.evaluate("performance.getEntriesByType('resource').every("
                                "(e) => e.name.startsWith(location.origin + '/'))"):
            fail("the page loaded something from elsewhere")
        # The chart came from the server and is drawn.
        if not browser.evaluate("document.querySelector('img.chart').complete && "
                                "document.querySelector('img.chart').naturalWidth > 0"):
            fail("the chart did not load")
        shot = os.environ.get("NORVANE_SERVE_SCREENSHOT")
        if shot:
            browser.evaluate("document.querySelectorAll('section.connection')[1].remove(), 1")
            browser.screenshot(shot)
        server.stop()
        # A folder's name is the connection's name with --root, and may hold anything.
        root = os.path.join(os.environ["XDG_DATA_HOME"], NASTY_LOG)
        run([TODAY, "--simulated", "--headless", "--once", "--root", root])
        server = Server("--root", root)
        if [d["connection"] for d in server.json("/api/status")] != [NASTY_LOG]:
            fail("the folder's name in the API")
        browser.open(server.url)
        shown = page_figures(browser, [NASTY_LOG], need_sessions=False)
        if shown["pwned"] or shown["scripts"] != 1 or shown["connections"][NASTY_LOG]["name"] != NASTY_LOG:
            fail("the folder's name on the page: %r" % shown)
    finally:
        browser.close()
        server.stop()


def main():
    case = sys.argv[1]
    cases = {"api": case_api, "options": case_options, "token": case_token, "limits": case_limits, "page": case_page}
    with tempfile.TemporaryDirectory() as tmp:
        os.environ["XDG_DATA_HOME"] = tmp
        os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        os.chdir(tmp)
        cases[case]()
    print("PASS")


if __name__ == "__main__":
    main()
