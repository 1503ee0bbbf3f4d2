#!/usr/bin/env python3
"""Process-level tests of connections: `norvane connection add|list|remove`, `-c NAME`, the status of every
connection, the single folder of old as the connection "default", and `norvane-today --connection`. Each case
runs in a data folder of its own (XDG_DATA_HOME set to a fresh folder).

Usage: connections_test.py CASE NORVANE NORVANE_TODAY
CASE: commands | migration | overview | today | billing_days. Exit 0 on success, 1 on a failure (named on standard error)."""
import hashlib
import json
import os
import subprocess
import sys

import cli_common
from cli_common import COUNTERS, fail, run, start_meter, stop

NORVANE, TODAY = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
SIM = os.path.join(os.path.dirname(TODAY), "norvane-sim")
LOG = b"\r\n#01.03.2026 09:05=wwan0[in1485 kB;out314 kB;dur1200 sec.;cost4.96 EUR]#"




def norvane(*args, expect=0):
    return run([NORVANE] + list(args), expect)


def seed(folder, counters=COUNTERS):
    """A device folder as norvane-today leaves it, with known counters and a session log."""
    cli_common.seed(TODAY, folder, counters)
    norvane("--root", folder, "config", "set", "logpath", "\\My Documents\\gprs.log")
    os.makedirs(os.path.join(folder, "My Documents"), exist_ok=True)
    with open(os.path.join(folder, "My Documents", "gprs.log"), "wb") as f:
        f.write(LOG)


def digest(folder):
    """Every file of a folder with its contents, but the lock (which holds the last holder's pid) and the
    history's log index and empty log, which any reader of the history maps and marks."""
    h = hashlib.sha256()
    for base, dirs, files in sorted(os.walk(folder)):
        dirs.sort()
        for name in sorted(files):
            if name in (".norvane.lock", "history.sqlite-shm", "history.sqlite-wal"):
                continue
            path = os.path.join(base, name)
            h.update(os.path.relpath(path, folder).encode() + b"\0" + open(path, "rb").read())
    return h.hexdigest()


def case_commands(data):
    default = os.path.join(data, "device")
    seed(default)
    norvane("config", "set", "currency", "EUR")  # no -c: the default connection
    norvane("config", "set", "pricein", "3.00")
    # --like copies the settings, never the figures.
    norvane("connection", "add", "lte", "--interface", "wwan1", "--like", "default")
    lte = os.path.join(data, "lte")
    if norvane("-c", "lte", "config", "get", "pricein").stdout != "3.00\n":
        fail("--like did not copy the tariff")
    if norvane("config", "get", "connect", "-c", "lte").stdout != "wwan1\n":  # -c after the subcommand
        fail("--interface was not stored")
    if os.path.exists(os.path.join(lte, "windows", "nv.need")) or os.path.exists(
            os.path.join(lte, "My Documents", "gprs.log")):
        fail("--like copied figures or the log")
    doc = json.loads(norvane("status", "--json", "-c", "lte").stdout)
    if doc["connection"] != "lte" or doc["total"]["in_kb"] != 0 or doc["currency"] != "EUR":
        fail("status -c lte: %r" % doc)
    # Changing one connection's settings leaves the other's alone.
    norvane("-c", "lte", "config", "set", "pricein", "1.00")
    if norvane("config", "get", "pricein").stdout != "3.00\n":
        fail("a setting of lte changed the default connection")
    norvane("connection", "add", "backup")
    listed = json.loads(norvane("connection", "list", "--json").stdout)
    if [(c["connection"], c["interface"], c["meter_pid"]) for c in listed] != [
            ("default", "", None), ("backup", "", None), ("lte", "wwan1", None)]:
        fail("connection list: %r" % listed)
    # Refusals, each with its exit status and the words that say why; none makes or changes a folder.
    before = {name: digest(os.path.join(data, name)) for name in os.listdir(data)}
    refused = [
        (["connection", "add", "lte"], 1, "exists"),
        (["connection", "add", "default"], 1, "exists"),
        (["connection", "add", "device"], 2, "folder of the connection"),
        (["connection", "add", "../up"], 2, "letters, digits"),
        (["connection", "add", "a/b"], 2, "letters, digits"),
        (["connection", "add", ".."], 2, "letters, digits"),
        (["connection", "add", "x", "--like", "nosuch"], 1, "no connection \"nosuch\""),
        (["connection", "add", "x", "--interface", "i" * 40], 2, "29 characters"),
        (["connection", "remove", "nosuch", "--yes"], 1, "no connection"),
        (["connection", "remove", "default", "--yes"], 2, "stays"),
        (["connection", "remove", "lte"], 2, "--yes"),
        (["-c", "nosuch", "status"], 1, "no connection \"nosuch\""),
        (["-c", "nosuch", "config", "set", "toch", "20"], 1, "no connection"),
        (["-c", "../lte", "status"], 2, "letters, digits"),
        (["-c", "lte", "--root", lte, "status"], 2, "give one"),
        (["--root", lte, "connection", "list"], 2, "not --root"),
    ]
    for args, status, words in refused:
        p = norvane(*args, expect=status)
        if words not in p.stderr:
            fail("%s: %r does not say %r" % (args, p.stderr, words))
    after = {name: digest(os.path.join(data, name)) for name in os.listdir(data)}
    if after != before:
        fail("a refused command changed the data folder: %r -> %r" % (sorted(before), sorted(after)))
    # Not while a meter runs on it: the meter's lock says so.
    meter = start_meter([TODAY, "--simulated", "--headless", "--connection", "lte"], stderr=subprocess.DEVNULL)
    try:
        p = norvane("connection", "remove", "lte", "--yes", expect=1)
        if "a meter runs" not in p.stderr or "norvane@lte.service" not in p.stderr:
            fail("remove while metered: %r" % p.stderr)
        listed = json.loads(norvane("connection", "list", "--json").stdout)
        if [c["meter_pid"] for c in listed if c["connection"] == "lte"] != [meter.pid]:
            fail("connection list does not show the running meter: %r" % listed)
    finally:
        stop(meter, 20)
    norvane("connection", "remove", "lte", "--yes")
    if os.path.exists(lte) or [n for n in os.listdir(data) if n.startswith(".")]:
        fail("remove left %r" % os.listdir(data))
    if [c["connection"] for c in json.loads(norvane("connection", "list", "--json").stdout)] != ["default", "backup"]:
        fail("lte still listed")


def case_migration(data):
    """The single folder of old is the connection "default": every figure, setting and log line stays."""
    old = os.path.join(data, "device")
    seed(old)
    norvane("--root", old, "config", "set", "currency", "EUR")
    norvane("--root", old, "config", "set", "MonthLimit", "2MB")
    files = digest(old)
    status_before = json.loads(norvane("--root", old, "status", "--json", "--date", "2026-03-10").stdout)
    log_before = norvane("--root", old, "log", "--json").stdout
    # Before any other connection, status without -c is the old single report.
    if json.loads(norvane("status", "--json", "--date", "2026-03-10").stdout) != status_before:
        fail("status without -c differs from the folder's own")
    norvane("connection", "add", "lte", "--interface", "wwan1")
    for args in (["-c", "default"], []):
        if norvane(*(args + ["log", "--json"])).stdout != log_before:
            fail("log %r after adding a connection differs" % args)
    if json.loads(norvane("-c", "default", "status", "--json", "--date", "2026-03-10").stdout) != status_before:
        fail("status -c default differs from the single folder's")
    every = json.loads(norvane("status", "--json", "--date", "2026-03-10").stdout)
    if every[0] != status_before or [d["connection"] for d in every] != ["default", "lte"]:
        fail("status of every connection: %r" % every)
    for key, want in (("in_kb", 2048), ("out_kb", 512), ("seconds", 3600), ("cents", 150)):
        if every[0]["total"][key] != want:
            fail("default's total %s: %r" % (key, every[0]["total"]))
    if digest(old) != files:
        fail("the single folder's files changed")


def case_overview(data):
    """status without -c: one table with a total, an array, one metrics text; each connection its own figures."""
    seed(os.path.join(data, "device"))
    norvane("config", "set", "currency", "EUR")
    norvane("connection", "add", "lte", "--like", "default", "--interface", "wwan1")
    with open(os.path.join(data, "lte", "windows", "nv.need"), "w") as f:
        f.write("60 1024 1024 250 0 60 1024 1024 250 0 60 1024 1024 250 0 8051")
    table = norvane("status").stdout
    rows = {line.split()[0]: line.split() for line in table.splitlines() if line}
    # default: day 120 kB = 0.12 MiB, total 2.50 MiB and 1.50 EUR; lte: 2.00 MiB and 2.50 EUR in every period.
    if rows["default"][:3] != ["default", "-", "-"] or rows["lte"][:2] != ["lte", "wwan1"]:
        fail("table rows: %s" % table)
    if rows["total"] != ["total", "2.12", "3.25", "4.50", "2.60", "EUR", "3.25", "EUR", "4.00", "EUR"]:
        fail("total row: %s" % table)
    norvane("-c", "lte", "config", "set", "currency", "USD")
    table = norvane("status").stdout
    total = [line for line in table.splitlines() if line.startswith("total")][0].split()
    if total[4:] != ["-", "-", "-"] or "currencies differ" not in table:
        fail("a money total over two currencies: %s" % table)
    docs = json.loads(norvane("status", "--json").stdout)
    if [(d["connection"], d["currency"], d["total"]["cents"]) for d in docs] != [("default", "EUR", 150),
                                                                              ("lte", "USD", 250)]:
        fail("status --json: %r" % docs)
    prom = norvane("status", "--prometheus").stdout
    if prom.count("# HELP norvane_cost_total ") != 1:
        fail("a family repeated:\n" + prom)
    for line in ('norvane_cost_total{connection="default",interface="",currency="EUR"} 1.5',
                 'norvane_cost_total{connection="lte",interface="wwan1",currency="USD"} 2.5'):
        if line + "\n" not in prom:
            fail("no %r in\n%s" % (line, prom))
    # -c picks one: the report of that connection alone.
    if json.loads(norvane("status", "--json", "-c", "lte").stdout)["total"]["cents"] != 250:
        fail("status -c lte")
    # A connection that cannot be read is named, the others still shown, and the status says so.
    with open(os.path.join(data, "lte", "registry", "HKEY_CURRENT_USER.reg"), "a") as f:
        f.write("this is no value\n")
    p = norvane("status", "--json", expect=1)
    if [d["connection"] for d in json.loads(p.stdout)] != ["default"] or "connection lte:" not in p.stderr:
        fail("a damaged connection in the overview: %r / %r" % (p.stdout, p.stderr))


def case_today(data):
    """norvane-today --connection: the connection's folder, its metrics file and label; refusals."""
    refused = [
        (["--connection", "nosuch", "--simulated", "--once", "--headless"], 2, "norvane connection add nosuch"),
        (["--connection", "../x", "--simulated", "--once"], 2, "letters, digits"),
        (["--connection", "lte", "--root", data, "--once"], 2, "give one"),
    ]
    for args, status, words in refused:
        p = run([TODAY] + args, expect=status)
        if words not in p.stderr:
            fail("norvane-today %s: %r does not say %r" % (args, p.stderr, words))
    if os.path.exists(os.path.join(data, "nosuch")):
        fail("an unknown connection's folder was made")
    norvane("connection", "add", "lte")
    metrics = os.path.join(data, "metrics")
    os.makedirs(metrics)
    for name, file in (("lte", "norvane-lte.prom"), ("default", "norvane.prom")):
        run([TODAY, "--simulated", "--headless", "--once", "--connection", name, "--metrics-dir", metrics])
        text = open(os.path.join(metrics, file)).read()
        if 'norvane_connected{connection="%s",' % name not in text:
            fail("%s's metrics carry no connection label:\n%s" % (name, text))
    if sorted(os.listdir(metrics)) != ["norvane-lte.prom", "norvane.prom"]:
        fail("metrics folder: %r" % os.listdir(metrics))
    # The simulated device with --connection works on that folder: the first start provisions it.
    if not os.path.exists(os.path.join(data, "lte", "registry")) or not os.path.isdir(os.path.join(data, "device")):
        fail("norvane-today --connection did not work in the connection's folder")


def case_billing_days(data):
    """Billing days 1 and 15: each connection's meter rolls its month over on its own day, never on the other's."""
    for name, day in (("a", 1), ("b", 15)):
        norvane("connection", "add", name)
        norvane("-c", name, "config", "set", "monthstart", str(day))
    script = os.path.join(data, "rollover.scn")

    def meter_both(last_close, now):
        """Each connection's folder metered by a meter of its own from its last close up to `now`."""
        code = (int(last_close[:4]) - 2000) * 1000 + int(last_close[5:7]) * 50 + int(last_close[8:])
        with open(script, "w") as f:
            f.write("time %s 12:00\nload\ntime %s 00:10\ntick 5\n" % (last_close, now))
        for name in ("a", "b"):
            with open(os.path.join(data, name, "windows", "nv.need"), "w") as f:
                f.write("3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 %d" % code)
            run([SIM, "--root", os.path.join(data, name), script])
        return {d["connection"]: d for d in json.loads(norvane("status", "--json").stdout)}

    # connection: month's kB in after the 15th, after the 1st
    cases = [("2026-03-14", "2026-03-15", {"a": 1024, "b": 0}),
             ("2026-03-31", "2026-04-01", {"a": 0, "b": 1024})]
    for last_close, now, month_in in cases:
        docs = meter_both(last_close, now)
        for name, want in month_in.items():
            d = docs[name]
            if d["month"]["in_kb"] != want or d["day"]["in_kb"] != 0 or d["total"]["in_kb"] != 2048:
                fail("%s (billing day %d) on %s after %s: month %r, day %r" % (
                    name, d["monthstart"], now, last_close, d["month"], d["day"]))


if __name__ == "__main__":
    cli_common.main(globals(), "norvane-conn-", folder="norvane", data_home=True)
