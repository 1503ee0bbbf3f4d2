#!/usr/bin/env python3
"""Process-level tests of the `norvane` command and norvane-today's JSON
line, each on a device folder of its own.

Usage: cli_test.py CASE NORVANE NORVANE_TODAY
CASE: config | log | history | live | wide_totals | chart | json_lines | reload | today_options | forecast | session | option_order | currency |
log_special | full_disk | large_limits | libraries | output_reload | output_allocations. Exit 0 on success, 1 on a failure (named on standard error), 77 when the case cannot run
here (said why)."""
import hashlib
import json
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "realdevice"))
import png_rows  # noqa: E402
import cli_common  # noqa: E402
from cli_common import COUNTERS, fail, killed_at_end, next_line, run, start_meter, stop  # noqa: E402

NORVANE, TODAY = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])


def norvane(root, *args, expect=0):
    return run([NORVANE, "--root", root] + list(args), expect)


def seed(root):
    """A device folder as norvane-today leaves it, with known counters."""
    cli_common.seed(TODAY, root)


def hive_digest(root):
    h = hashlib.sha256()
    for name in sorted(os.listdir(os.path.join(root, "registry"))):
        with open(os.path.join(root, "registry", name), "rb") as f:
            h.update(name.encode() + f.read())
    return h.hexdigest()


def case_config(root):
    seed(root)
    good = [
        ("connect", "wwan0", "wwan0"), ("currency", "EUR", "EUR"), ("pricein", "2.00", "2.00"),
        ("priceout", "150", "1.50"), ("blocksize", "100kB", "100kB"), ("minsize", "1MB", "1MB"),
        ("hourround", "1000", "1000"), ("night", "on", "on"), ("nightstart", "22", "22"),
        ("nightend", "6", "6"), ("DayLimit", "0.05", "0.05"), ("MonthLimit", "2MB", "2MB"),
        ("TotalLimit", "off", "off"), ("color", "red", "Red"), ("fstop", "30", "30"),
        ("action", "menu", "menu"), ("monthstart", "28", "28"), ("warnat", "80", "80"),
        ("logpath", "\\My Documents\\gprs.log", "\\My Documents\\gprs.log"),
        ("online1", "é %dk", "é %dk"),
    ]
    for name, value, shown in good:
        norvane(root, "config", "set", name, value)
        got = norvane(root, "config", "get", name).stdout.strip()
        if got != shown:
            fail("config get %s: %r, wanted %r" % (name, got, shown))
    # A refused value names the range and writes nothing.
    bad = [("fstop", "31", "10..30"), ("fstop", "9", "10..30"), ("toch", "0", "1..31"),
           ("nightstart", "11", "12..24"), ("nightend", "12", "0..11"), ("currency", "EUROS", None),
           ("currency", "DOLLAR", "5 characters"), ("connect", "x" * 30, "29 characters"),
           ("pricein", "2.001", "currency units"), ("pricein", "-1", "cents"), ("DayLimit", "512kB", "1MB"),
           ("DayLimit", "10485.76", "10485.75"), ("color", "Purple", "System"), ("night", "yes", "on or off"),
           ("blocksize", "0", "1.."), ("monthstart", "29", "1..28"), ("warnat", "100", "0..99"),
           ("nosuchsetting", "1", "config list")]
    before = hive_digest(root)
    for name, value, wanted in bad:
        if wanted is None:  # a good value among the bad ones: five characters fit
            continue
        p = norvane(root, "config", "set", name, value, expect=2)
        if wanted not in p.stderr:
            fail("config set %s %s: message %r does not name %r" % (name, value, p.stderr, wanted))
    if hive_digest(root) != before:
        fail("a refused value changed the registry")
    # status --json shows the values and the item's figures.
    doc = json.loads(norvane(root, "status", "--json").stdout)
    want = {"interface": "wwan0", "currency": "EUR", "running": False, "period_date": 8051}
    for key, value in want.items():
        if doc[key] != value:
            fail("status %s: %r, wanted %r" % (key, doc[key], value))
    if doc["day"] != {"in_kb": 100, "out_kb": 20, "seconds": 600, "cents": 10, "cost": "0.10"}:
        fail("status day: %r" % doc["day"])
    if doc["total"]["in_kb"] != 2048 or doc["month"]["cents"] != 75:
        fail("status total/month: %r %r" % (doc["total"], doc["month"]))
    day, month = doc["limits"]["day"], doc["limits"]["month"]
    if day != {"kind": "money", "unit": "cents", "limit": 5, "used": 10, "fraction": 2.0, "reached": True}:
        fail("day limit: %r" % day)
    if month["kind"] != "traffic" or month["used"] != 1280 * 1024 or month["reached"] or month["fraction"] != 0.625:
        fail("month limit: %r" % month)
    if doc["limits"]["total"] is not None:
        fail("total limit set: %r" % doc["limits"]["total"])
    norvane(root, "config", "unset", "MonthLimit")
    # A setting that is not stored reads as the value the meter uses, marked as the default.
    for name, value in [("MonthLimit", "off"), ("toch", "15"), ("fstop", "14"), ("blocksize", "1MB"),
                        ("action", "none"), ("prior", "interactive"), ("ital", "off")]:
        norvane(root, "config", "unset", name)
        p = norvane(root, "config", "get", name)
        if p.stdout != value + "\n" or "not set" not in p.stderr or "default" not in p.stderr:
            fail("config get %s when not set: %r / %r" % (name, p.stdout, p.stderr))
    if json.loads(norvane(root, "status", "--json").stdout)["limits"]["month"] is not None:
        fail("unset MonthLimit still shown")
    # Usage errors: no subcommand, an option without its value.
    norvane(root, expect=2)
    run([NORVANE, "--root", "--json", "status"], expect=2)
    norvane(os.path.join(root, "missing"), "status", expect=1)
    # Settings before the meter's first start: the folder is made, and the
    # first start keeps the watched interface.
    fresh = os.path.join(root, "fresh")
    norvane(fresh, "config", "set", "connect", "wwan9")
    run([TODAY, "--headless", "--once", "--root", fresh])  # the real device provisions "connect"
    if norvane(fresh, "config", "get", "connect").stdout.strip() != "wwan9":
        fail("the first start replaced the watched interface set before it")
    # The real device's first start makes the item selectable (the action
    # key changes the view) and turns the limit notices on, where the user
    # set nothing; the simulated device keeps the phone's defaults, and a
    # later start changes nothing the user set.
    first_settings = [
        ([], None, {"action": "view", "notify": "on"}, True),
        (["--simulated"], None, {"action": "none", "notify": "off"}, False),
        ([], ("action", "menu"), {"action": "menu", "notify": "on"}, True),
    ]
    def in_effect(folder, names):  # from `config list`: a default is shown in parentheses
        values = {}
        for line in norvane(folder, "config", "list").stdout.splitlines():
            words = line.split()
            if words and words[0] in names:
                values[words[0]] = words[1].strip("()")
        return values
    for i, (device, before, expected, selectable) in enumerate(first_settings):
        folder = os.path.join(root, "first%d" % i)
        if before:
            norvane(folder, "config", "set", *before)
        run([TODAY, "--headless", "--once", "--root", folder] + device)
        got = in_effect(folder, expected)
        if got != expected:
            fail("first start %r %r: %r, expected %r" % (device, before, got, expected))
        with open(os.path.join(folder, "registry", "HKEY_LOCAL_MACHINE.reg"), encoding="utf-8") as f:
            machine = f.read().lower()
        if selectable != ('"selectability"=dword:00000002' in machine):
            fail("first start %r %r: Selectability in %r" % (device, before, machine))
    again = os.path.join(root, "first0")
    norvane(again, "config", "set", "notify", "off")
    norvane(again, "config", "set", "action", "none")
    run([TODAY, "--headless", "--once", "--root", again])
    if in_effect(again, ("action", "notify")) != {"action": "none", "notify": "off"}:
        fail("a later start changed the user's action or notify")


def write_log(root):
    lines = [
        "#01.03.2026 09:05=wwan0[in1485 kB;out314 kB;dur1200 sec.;cost4.96 EUR]#",
        "#01.03.2026 23:50=wwan0[in100 kB;out10 kB;dur900 sec.;cost0.05 EUR]#",
        "a foreign line written by hand",
        "#02.03.2026 10:00=Caf\xe9 [x][in2048 kB;out1024 kB;dur60 sec.;cost1.00 EUR]#",
        "#05.04.2026 08:00=wwan0[in0 kB;out0 kB;dur5 sec.;cost0.00 ]#",
        "#06.04.2026 08:00=wwan0[in77 kB;out",  # torn: the meter stopped mid-write
        "#31.02.2026 08:00=wwan0[in1 kB;out1 kB;dur5 sec.;cost0.01 EUR]#",  # hand-edited: no such days
        "#29.02.2025 08:00=wwan0[in1 kB;out1 kB;dur5 sec.;cost0.01 EUR]#",
        "#07.04.2026 08:00=wwan0[in-5 kB;out1 kB;dur5 sec.;cost0.01 EUR]#",  # negative figures
        "#07.04.2026 09:00=wwan0[in5 kB;out1 kB;dur5 sec.;cost-0.01 EUR]#",
        "#08.04.2026 08:00=nul\0name[in1 kB;out2 kB;dur3 sec.;cost0.04 EUR]#",  # a NUL put in by hand
    ]
    folder = os.path.join(root, "My Documents")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gprs.log"), "wb") as f:
        f.write(b"".join(b"\r\n" + line.encode("cp1252") for line in lines))


def case_log(root):
    seed(root)
    norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
    write_log(root)
    doc = json.loads(norvane(root, "log", "--daily", "--json").stdout)
    days = [(d["day"], d["sessions"], d["in_kb"], d["out_kb"], d["seconds"], d["cents"]) for d in doc["days"]]
    want = [("2026-03-01", 2, 1585, 324, 2100, 501), ("2026-03-02", 1, 2048, 1024, 60, 100),
            ("2026-04-05", 1, 0, 0, 5, 0), ("2026-04-08", 1, 1, 2, 3, 4)]
    if days != want:
        fail("daily rows %r, wanted %r" % (days, want))
    t = doc["total"]
    if (t["sessions"], t["in_kb"], t["out_kb"], t["seconds"], t["cents"]) != (5, 3634, 1350, 2168, 605):
        fail("daily total %r" % t)
    if doc["skipped"] != 6:
        fail("skipped %r, wanted 6 (the foreign line, the torn record, two impossible days, two negative records)"
             % doc["skipped"])
    months = json.loads(norvane(root, "log", "--monthly", "--json").stdout)["months"]
    if [(m["month"], m["sessions"], m["cents"]) for m in months] != [("2026-03", 3, 601), ("2026-04", 2, 4)]:
        fail("monthly rows %r" % months)
    sessions = json.loads(norvane(root, "log", "--json", "--since", "2026-03-02").stdout)["sessions"]
    if [s["start"] for s in sessions] != ["2026-03-02 10:00", "2026-04-05 08:00", "2026-04-08 08:00"]:
        fail("since: %r" % sessions)
    if sessions[0]["name"] != "Caf\u00e9 [x]":
        fail("name through the code page: %r" % sessions[0]["name"])
    csv = norvane(root, "log", "--daily", "--csv").stdout.splitlines()
    if csv[0] != "day,sessions,in_kb,out_kb,seconds,cost" or csv[1] != "2026-03-01,2,1585,324,2100,5.01":
        fail("csv %r" % csv[:2])
    rows = norvane(root, "log", "--csv").stdout.splitlines()
    if rows[-1] != '2026-04-08 08:00,"nul\ufffdname",1,2,3,0.04,"EUR"':
        fail("the CSV row of a name with a NUL: %r" % rows[-1])
    text = norvane(root, "log", "--daily")
    if "6 records of the log could not be read" not in text.stderr:
        fail("no note of the skipped records: %r" % text.stderr)
    norvane(root, "log", "--since", "1.3.2026", expect=2)
    norvane(root, "log", "--since", "2026-02-29", expect=2)


def pixel(png, x, y):
    width, _, rows = png
    r = rows[y]
    bpp = len(r) // width
    return tuple(r[x * bpp:x * bpp + 3])


def case_chart(root):
    seed(root)
    norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
    norvane(root, "config", "set", "DayLimit", "4MB")
    write_log(root)
    out = os.path.join(root, "chart.png")
    norvane(root, "chart", "--out", out, "--days", "3", "--end", "2026-03-03")
    width, height, rows = png_rows.rows(out)
    if (width, height) != (800, 480):
        fail("chart size %dx%d" % (width, height))
    # Three slots of 700 px from x = 80; bars grow up from y = 270.
    slot = (800 - 80 - 20) / 3
    in_x = lambda day: int(80 + slot * day + slot * 0.3)
    blue = pixel((width, height, rows), in_x(1), 268)
    empty = pixel((width, height, rows), in_x(2), 268)
    if not (blue[2] > 150 and blue[0] < 100):
        fail("no incoming bar on 2026-03-02: pixel %r" % (blue,))
    if empty != (255, 255, 255):
        fail("a bar on the empty 2026-03-03: pixel %r" % (empty,))
    svg = os.path.join(root, "chart.svg")
    norvane(root, "chart", "--out", svg, "--days", "3", "--end", "2026-03-03")
    import xml.etree.ElementTree as ET
    doc = ET.parse(svg).getroot()  # well-formed, or it raises
    texts = [t.text for t in doc.iter("{http://www.w3.org/2000/svg}text")]
    if doc.tag != "{http://www.w3.org/2000/svg}svg" or (doc.get("width"), doc.get("height")) != ("800", "480"):
        fail("the SVG file is no 800x480 SVG: %r %r" % (doc.tag, doc.attrib))
    if not any(t and t.startswith("Traffic per day") for t in texts) or "03-03" not in texts:
        fail("the SVG's text: %r" % texts)
    norvane(root, "chart", "--out", os.path.join(root, "chart.gif"), expect=1)
    # A write that cannot be done says why and leaves no temporary.
    os.makedirs(os.path.join(root, "folder.png"))
    cases = [(os.path.join(root, "folder.png"), "is a folder"),
             (os.path.join(root, "missing", "chart.png"), "No such file or directory")]
    if os.geteuid() != 0:  # root writes anywhere
        os.makedirs(os.path.join(root, "locked"), mode=0o500)
        cases.append((os.path.join(root, "locked", "chart.png"), "Permission denied"))
    for out, why in cases:
        p = norvane(root, "chart", "--out", out, expect=1)
        if why not in p.stderr or out not in p.stderr:
            fail("chart --out %s: %r does not say %r" % (out, p.stderr, why))
    if [n for n in os.listdir(root) if n.endswith(".tmp")]:
        fail("a temporary was left: %r" % os.listdir(root))


def case_history(root):
    """The session log imported into the history once; the tables read it."""
    seed(root)
    p = norvane(root, "log", "--hourly", expect=1)
    if "no history yet" not in p.stderr:
        fail("log --hourly without a history: %r" % p.stderr)
    norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
    write_log(root)
    if "imported 5 sessions" not in norvane(root, "history", "import").stdout:
        fail("import did not take the log's five whole sessions")
    p = norvane(root, "history", "import", expect=1)
    if "imported already" not in p.stderr:
        fail("a second import: %r" % p.stderr)
    doc = json.loads(norvane(root, "log", "--daily", "--json").stdout)
    if doc["source"] != "history":
        fail("log --daily does not read the history: %r" % doc)
    days = [(d["day"], d["in_bytes"], d["out_bytes"], d["seconds"], d["cents"]) for d in doc["days"]]
    want = [("2026-03-01", 1585 * 1024, 324 * 1024, 2100, 501), ("2026-03-02", 2048 * 1024, 1024 * 1024, 60, 100),
            ("2026-04-05", 0, 0, 5, 0), ("2026-04-08", 1024, 2048, 3, 4)]
    if days != want:
        fail("daily rows after the import %r, wanted %r" % (days, want))
    months = json.loads(norvane(root, "log", "--monthly", "--json", "--until", "2026-03-31").stdout)["months"]
    if [(m["month"], m["cents"]) for m in months] != [("2026-03", 601)]:
        fail("monthly rows until March: %r" % months)
    years = json.loads(norvane(root, "log", "--yearly", "--json").stdout)
    if [(y["year"], y["cents"]) for y in years["years"]] != [("2026", 605)]:
        fail("yearly rows: %r" % years)
    top = json.loads(norvane(root, "log", "--top", "1", "--json", "--since", "2026-03-02").stdout)["top"]
    if [t["day"] for t in top] != ["2026-03-02"]:
        fail("top day since 03-02: %r" % top)
    csv = norvane(root, "log", "--daily", "--csv").stdout.splitlines()
    if csv[0] != "day,in_bytes,out_bytes,seconds,cost" or csv[1] != "2026-03-01,1623040,331776,2100,5.01":
        fail("daily CSV %r" % csv[:2])
    if not norvane(root, "log", "--hourly").stdout.startswith("hour"):
        fail("log --hourly prints no table")
    norvane(root, "log", "--until", "31.3.2026", "--daily", expect=2)
    norvane(root, "log", "--top", "0", expect=2)
    out = os.path.join(root, "months.png")
    norvane(root, "chart", "--monthly", "--end", "2026-04-30", "--out", out)
    if png_rows.rows(out, 1)[0] != 800:
        fail("monthly chart size")


def loaded_libraries(args):
    """The shared objects the dynamic loader maps for one run of norvane,
    at its start and later (LD_DEBUG=files names each as it maps it)."""
    env = dict(os.environ, LD_DEBUG="files")
    p = subprocess.run([NORVANE] + args, capture_output=True, text=True, timeout=60, env=env)
    if p.returncode != 0:
        fail("%s: exit %d\n%s" % (args, p.returncode, p.stderr[-2000:]))
    return {line.split("file=", 1)[1].split()[0] for line in p.stderr.splitlines() if "file=" in line}


def case_libraries(root):
    """The chart library is mapped only by a command that draws, and it draws without cairo, its X libraries
    or fontconfig."""
    seed(root)
    norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
    write_log(root)
    norvane(root, "history", "import")
    chart = os.path.join(root, "chart.png")
    heavy = ("libcairo", "libX11", "libxcb", "libpixman", "libfontconfig", "libnorvane_chart")
    # command | what of them it maps
    cases = [(["log", "--daily"], []), (["log", "--monthly", "--json"], []), (["log", "--hourly"], []),
             (["status", "--json"], []), (["chart", "--out", chart, "--end", "2026-03-03"], ["libnorvane_chart"]),
             (["chart", "--out", chart + ".svg", "--end", "2026-03-03"], ["libnorvane_chart"])]
    for args, want in cases:
        mapped = sorted(os.path.basename(name).split(".")[0] for name in loaded_libraries(["--root", root] + args)
                        if os.path.basename(name).startswith(heavy))
        if mapped != want:
            fail("%s mapped %r, wanted %r" % (args, mapped, want))
    if png_rows.rows(chart, 1)[0] != 800:
        fail("the chart drawn through the chart library")


def case_quick_answers(root):
    """The history's common queries are answered without the whole program's
    library (nor the platform and its font libraries), just as the whole
    program answers them; every other form loads it."""
    seed(root)  # the meter's run makes the history and keeps its currency label
    import sqlite3
    db = sqlite3.connect(os.path.join(root, "history.sqlite"))
    rows = [(1, 2026030210, 5000, 60, 60, 7), (1, 2026030211, 7000, 90, 120, 9), (2, 20260302, 12000, 150, 180, 16),
            (2, 20260303, 3 << 40, 1, 1, 1), (3, 202603, (3 << 40) + 12000, 151, 181, 17), (4, 2026, (3 << 40) + 12000,
                                                                                          151, 181, 17)]
    db.executemany("INSERT INTO traffic VALUES(?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()
    whole = ("libnorvane_cli", "libnorvane_platform", "libfontconfig", "libfreetype")
    def mapped_names(args):
        return {os.path.basename(name) for name in loaded_libraries(args)}

    # the quick form | a form the whole program answers with the same rows
    # (a flag given twice is left to it)
    cases = [
        (["log", "--monthly", "--json"], ["log", "--monthly", "--json", "--monthly"]),
        (["log", "--daily"], ["log", "--daily", "--daily"]),
        (["log", "--hourly", "--csv"], ["log", "--hourly", "--csv", "--csv"]),
        (["log", "--yearly"], ["log", "--yearly", "--yearly"]),
        (["log", "--daily", "--since", "2026-03-03", "--json"], ["log", "--daily", "--since", "2026-03-03", "--json",
                                                                  "--json"]),
        (["log", "--until=2026-03-02", "--hourly", "--since=2026-03-02"],
         ["log", "--until", "2026-03-02", "--hourly", "--since", "2026-03-02", "--hourly"]),
    ]
    for quick, slow in cases:
        for args, loads in ((["--root", root] + quick, False), (quick[:1] + ["--root=" + root] + quick[1:], False),
                            (["--root", root] + slow, True)):
            mapped = [name for name in mapped_names(args) if name.startswith(whole)]
            if loads != bool(mapped):
                fail("%s mapped %r" % (args, mapped))
        a, b = norvane(root, *quick).stdout, norvane(root, *slow).stdout
        if a != b or len(a) < 20 or ("--since" in quick and "2026-03-02" in a and "--until" not in quick):
            fail("%s answered %r, the whole program %r" % (quick, a, b))
    # Forms the quick answer leaves to the whole program.
    for args in (["log", "--daily", "--daily"], ["log", "--json", "--monthly", "--json"], ["log", "--top", "3"],
                 ["log", "--daily", "--since", "2026-03-03", "--since", "2026-03-01"],
                 ["--version", "--help"], ["status"], ["log", "--daily", "--root", root]):
        if not any(n.startswith("libnorvane_cli") for n in mapped_names(["--root", root] + args)):
            fail("%s did not load the whole program" % args)
    for args in (["--version"], ["--root", root, "--version"], ["--version", "--root=" + root]):
        if mapped_names(args) & {"libnorvane_cli.so", "libnorvane_platform.so"}:
            fail("%s loaded the whole program" % args)
    if norvane(root, "--version").stdout != run([NORVANE, "--version", "--root", root]).stdout:
        fail("--version answered differently")
    # A history without its currency label (made by an import alone): the
    # whole program answers from the settings.
    os.unlink(os.path.join(root, "history.sqlite"))
    norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
    write_log(root)
    norvane(root, "history", "import")
    if not any(n.startswith("libnorvane_cli") for n in mapped_names(["--root", root, "log", "--daily"])):
        fail("a history without its label was answered quickly")


def case_wide_totals(root):
    """A total past the item's 32-bit kilobytes is never shown negative, and
    the history's figure stands where it holds more."""
    seed(root)
    wrapped = COUNTERS.split(" ")
    wrapped[1] = str(2730596852 - 2 ** 32)  # TotalIn as the item's field holds 2.5 TiB
    with open(os.path.join(root, "windows", "nv.need"), "w") as f:
        f.write(" ".join(wrapped))
    total = json.loads(norvane(root, "status", "--json").stdout)["total"]
    if total["in_kb"] != 2730596852:
        fail("a wrapped total without a history: %r" % total)
    if "-" in norvane(root, "status").stdout.split("Forecast")[0]:
        fail("status shows a negative figure")
    norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
    folder = os.path.join(root, "My Documents")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gprs.log"), "wb") as f:
        f.write(b"\r\n#01.03.2026 09:05=wwan0[in6000000000 kB;out10 kB;dur1 sec.;cost0.01 EUR]#")
    norvane(root, "history", "import")
    total = json.loads(norvane(root, "status", "--json").stdout)["total"]
    if total["in_kb"] != 6000000000 or total["out_kb"] != 512:
        fail("a wrapped total beside a larger history: %r" % total)
    # Past 4 TiB the field looks whole again (here 6000000000 - 2^32 kB):
    # the history's figure still stands.
    wrapped[1] = str(6000000000 - 2 ** 32)
    with open(os.path.join(root, "windows", "nv.need"), "w") as f:
        f.write(" ".join(wrapped))
    total = json.loads(norvane(root, "status", "--json").stdout)["total"]
    if total["in_kb"] != 6000000000:
        fail("a total past 4 TiB: %r" % total)


def case_live(root):
    """norvane live over a fixture of the kernel's counters: a line a second,
    and at SIGINT the summary of what the counters grew by."""
    seed(root)
    stats = os.path.join(root, "sys", "class", "net", "nv0", "statistics")
    os.makedirs(stats)

    def counters(rx, tx):
        for name, value in (("rx_bytes", rx), ("tx_bytes", tx)):
            with open(os.path.join(stats, name + ".new"), "w") as f:
                f.write("%d\n" % value)
            os.replace(os.path.join(stats, name + ".new"), os.path.join(stats, name))
    counters(1000, 500)
    p = subprocess.Popen([NORVANE, "--root", root, "live", "-i", "nv0", "--sysfs", os.path.join(root, "sys")],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    first = p.stdout.readline()
    if not first.startswith("rx 0 B/s  tx 0 B/s"):
        fail("live's first line %r" % first)
    counters(1000 + 3 * 1024 * 1024, 500 + 2048)
    p.send_signal(signal.SIGINT)  # the summary reads the counters once more
    out, err = p.communicate(timeout=10)
    if p.returncode != 0 or not out.startswith("nv0: ") or ", in 3.00 MiB (" not in out or ", out 2.00 KiB (" not in out:
        fail("live's summary %r (exit %d, %r)" % (out, p.returncode, err))
    norvane(root, "live", "-i", "../x", expect=1)
    norvane(root, "live", "-i", "nv9", "--sysfs", os.path.join(root, "sys"), expect=1)


def case_json_lines(root):
    seed(root)
    norvane(root, "config", "set", "DayLimit", "0.05")
    norvane(root, "config", "set", "MonthLimit", "2MB")
    p = run([TODAY, "--simulated", "--headless", "--format", "json", "--ticks", "4", "--root", root])
    lines = p.stdout.splitlines()
    if len(lines) != 4:
        fail("%d lines for 4 paints: %r" % (len(lines), p.stdout))
    for line in lines:
        obj = json.loads(line)  # every line is one JSON object
        if set(obj) != {"text", "tooltip", "class", "percentage"}:
            fail("keys %r" % sorted(obj))
    first = json.loads(lines[0])
    if first["class"] != "alarm" or first["percentage"] != 100 or not first["text"].startswith("DAY 0.10"):
        fail("first object %r" % first)
    if "Total: 2.00 MB in, 0.50 MB out, 1:00:00, 1.50" not in first["tooltip"]:
        fail("tooltip %r" % first["tooltip"])
    text = run([TODAY, "--simulated", "--headless", "--once", "--root", root]).stdout
    if text.startswith("{"):
        fail("--format text is no longer the default: %r" % text)


def case_reload(root):
    """config set tells a running norvane-today, found by its pid file, to reload."""
    import time
    seed(root)
    norvane(root, "config", "set", "toch", "30")  # a paint every 2 s while idle
    with killed_at_end(start_meter([TODAY, "--simulated", "--headless", "--root", root], 20)) as meter:
        lock_file = os.path.join(root, ".norvane.lock")
        if int(open(lock_file).read()) != meter.pid:
            fail("the lock file does not name the running norvane-today")
        norvane(root, "config", "set", "currency", "EUR")
        deadline = time.time() + 20
        while time.time() < deadline:
            line = next_line(meter, deadline - time.time())
            if line and "EUR" in line:
                break
        else:
            fail("norvane-today did not reload the settings after config set")
        stop(meter, 20)


def case_today_options(root):
    """An option that takes a value refuses another option as it; "=" joins a value."""
    os.makedirs(root)
    cases = [
        (["--root", "--headless"], 2, "--root needs a value"),
        (["--headless", "--root"], 2, "--root needs a value"),
        (["--ticks", "--once"], 2, "--ticks needs a value"),
        (["--zoom=9"], 2, '--zoom needs a whole number from 1 to 8, not "9"'),
        (["--zoom", "9"], 2, '--zoom needs a whole number from 1 to 8, not "9"'),
        (["--format=xml"], 2, '--format is text or json, not "xml"'),
        (["--quiet", "--format", "json"], 2, "--quiet prints no lines, so it takes no --format"),
        (["--bogus"], 2, 'unknown option "--bogus"'),
        (["--simulated", "--headless", "--once", "--screen=480x640", "--root=" + root], 0, ""),
    ]
    for args, status, message in cases:
        p = subprocess.run([TODAY] + args, capture_output=True, text=True, timeout=30, cwd=root)
        if p.returncode != status or message not in p.stderr:
            fail("norvane-today %s: exit %d, %r" % (args, p.returncode, p.stderr))
    if os.path.exists(os.path.join(root, "--headless")):
        fail("--root --headless made a folder named --headless")
    # --quiet: no line per paint, the notices still on standard error.
    quiet = os.path.join(root, "quiet")
    norvane(quiet, "config", "set", "connect", "nv-missing0")
    p = run([TODAY, "--quiet", "--once", "--root", quiet])
    if p.stdout != "" or "the watched interface \"nv-missing0\" does not exist" not in p.stderr:
        fail("norvane-today --quiet: stdout %r, stderr %r" % (p.stdout, p.stderr))
    sim = subprocess.run([TODAY.replace("norvane-today", "norvane-sim"), "--root", "--library", "x.scn"],
                         capture_output=True, text=True, timeout=30, cwd=root)
    if sim.returncode != 2 or "--root needs a value" not in sim.stderr:
        fail("norvane-sim --root --library: exit %d, %r" % (sim.returncode, sim.stderr))


def allowance(set_, money, exceeded, limit, used, left, days, per_day):
    return {"set": set_, "money": money, "exceeded": exceeded, "limit": limit, "used": used, "left": left,
            "days": days, "per_day": per_day}


def case_forecast(root):
    """status --date D: the estimate at the billing month's end and the daily allowances, worked by hand."""
    seed(root)
    with open(os.path.join(root, "windows", "nv.need"), "w") as f:  # the counters are of 2026-03-20
        f.write(COUNTERS.rsplit(" ", 1)[0] + " 26170")
    for name, value in [("monthstart", "14"), ("warnat", "80"), ("DayLimit", "0.50"), ("MonthLimit", "10MB"),
                        ("TotalLimit", "1.00")]:
        norvane(root, "config", "set", name, value)
    off = allowance(False, False, False, 0, 0, 0, 0, 0)
    ten_mb, month_used = 10 * 1048576, 1280 * 1024  # the month: 1024 kB in + 256 kB out, 75 cents
    total = allowance(True, True, True, 100, 150, 0, None, 0)  # 1.50 spent of 1.00: reached
    cases = [
        # Day 7 of 14 March..13 April (31 days): 1280 kB x 31 / 7 = 5668 kB, 75 x 31 / 7 = 332 cents; the
        # day limit leaves 40 cents for today, the month 9175040 bytes over 25 days = 367001 a day.
        ("2026-03-20", ("2026-03-14", "2026-04-13", 31, 7, 24), (1280, 75), (5668, 332),
         allowance(True, True, False, 50, 10, 40, 1, 40),
         allowance(True, False, False, ten_mb, month_used, ten_mb - month_used, 25, 367001), 25),
        # The period's last day: the day has rolled over (nothing spent), the month has not.
        ("2026-04-13", ("2026-03-14", "2026-04-13", 31, 31, 0), (1280, 75), (1280, 75),
         allowance(True, True, False, 50, 0, 50, 1, 50),
         allowance(True, False, False, ten_mb, month_used, ten_mb - month_used, 1, ten_mb - month_used), 1),
        # The next billing month's first day (30 days to 13 May): all of it rolled over.
        ("2026-04-14", ("2026-04-14", "2026-05-13", 30, 1, 29), (0, 0), (0, 0),
         allowance(True, True, False, 50, 0, 50, 1, 50),
         allowance(True, False, False, ten_mb, 0, ten_mb, 30, 349525), 30),
    ]
    for date, period, so_far, estimate, day, month, total_days in cases:
        doc = json.loads(norvane(root, "status", "--json", "--date", date).stdout)
        if (doc["monthstart"], doc["warnat"]) != (14, 80):
            fail("monthstart/warnat %r %r" % (doc["monthstart"], doc["warnat"]))
        fc = doc["forecast"]
        p = fc["period"]
        got = {
            "date": fc["date"], "period": (p["first"], p["last"], p["days"], p["day"], p["days_left"]),
            "so_far": (fc["so_far"]["kilobytes"], fc["so_far"]["cents"]),
            "estimate": (fc["estimate"]["kilobytes"], fc["estimate"]["cents"]),
            "day": fc["limit"]["day"], "month": fc["limit"]["month"], "total": fc["limit"]["total"],
        }
        want = {"date": date, "period": period, "so_far": so_far, "estimate": estimate, "day": day, "month": month,
                "total": dict(total, days=total_days)}
        for key in want:
            if got[key] != want[key]:
                fail("forecast on %s, %s: %r, wanted %r" % (date, key, got[key], want[key]))
    text = norvane(root, "status", "--date", "2026-03-20").stdout
    for line in ["Billing cycle day (monthstart): 14; warning at (warnat): 80% of a limit",
                 "Billing month: 2026-03-14 to 2026-04-13, day 7 of 31",
                 "Month estimate at 2026-04-13: 5.54 MB, 3.32 ",
                 "Day allowance: 0.40 ", "Month allowance: 0.35 MB a day for 25 days",
                 "Total allowance: none, the limit of 1.00 "]:
        if line not in text:
            fail("status text lacks %r:\n%s" % (line, text))
    # Without limits every allowance is off; without the settings the month is the calendar's.
    for name in ["DayLimit", "MonthLimit", "TotalLimit", "monthstart", "warnat"]:
        norvane(root, "config", "unset", name)
    doc = json.loads(norvane(root, "status", "--json", "--date", "2026-03-20").stdout)
    if (doc["monthstart"], doc["warnat"]) != (1, 0) or doc["forecast"]["period"]["first"] != "2026-03-01":
        fail("defaults: %r %r %r" % (doc["monthstart"], doc["warnat"], doc["forecast"]["period"]))
    if any(doc["forecast"]["limit"][p] != off for p in ("day", "month", "total")):
        fail("allowances without limits: %r" % doc["forecast"]["limit"])
    if "warning at (warnat): off" not in norvane(root, "status").stdout:
        fail("warnat 0 not shown as off")
    for bad in ["2026-02-30", "20.3.2026", "1999-12-31"]:
        norvane(root, "status", "--date", bad, expect=2)
    # Without --date the forecast is for this machine's date (either side of a midnight passing meanwhile).
    import datetime
    before = datetime.date.today().isoformat()
    got = json.loads(norvane(root, "status", "--json").stdout)["forecast"]["date"]
    if got not in (before, datetime.date.today().isoformat()):
        fail("the forecast is for %s, not for today, %s" % (got, before))
    if "Forecast for %s:" % got not in norvane(root, "status").stdout:
        fail("the status text's forecast is not for today")


def case_session(root):
    """status shows the session of norvane-today's file only while the meter that wrote it runs."""
    seed(root)
    norvane(root, "config", "set", "toch", "1")  # the slowest ticks: no counter save during the test
    session_file = os.path.join(root, "norvane-session.json")

    def session(pid, **changes):
        s = {"format": 1, "pid": pid, "name": "wwan0", "start": "2026-03-20 09:30:05",
             "saved": "2026-03-20 10:32:10", "in_bytes": 5 * 1048576 + 1000, "out_bytes": 2047,
             "seconds": 3725, "cents": 1234}
        s.update(changes)
        return s

    def write(doc):
        with open(session_file, "w") as f:
            f.write(doc if isinstance(doc, str) else json.dumps(doc))

    write(session(999999))  # left by an earlier meter: the next start removes it
    with killed_at_end(start_meter([TODAY, "--simulated", "--headless", "--root", root], 20)) as meter:
        if os.path.exists(session_file):
            fail("norvane-today kept an earlier meter's session file")
        write(session(meter.pid))
        doc = json.loads(norvane(root, "status", "--json").stdout)
        want = {"in_kb": 5120, "out_kb": 1, "seconds": 3725, "cents": 1234, "cost": "12.34",
                "in_bytes": 5 * 1048576 + 1000, "out_bytes": 2047, "name": "wwan0",
                "start": "2026-03-20 09:30:05", "saved": "2026-03-20 10:32:10"}
        if doc["session"] != want or not doc["running"]:
            fail("status of a running session: %r, running %r" % (doc["session"], doc["running"]))
        text = norvane(root, "status").stdout
        if "Session: 5.00 MB in, 0.00 MB out, 1:02:05, 12.34" not in text or "session running" not in text:
            fail("status text of a running session:\n" + text)
        # A file that another process wrote, or that is not whole, is no session.
        for doc in [session(os.getpid()), session(meter.pid, format=2), json.dumps(session(meter.pid))[:40],
                    session(meter.pid, in_bytes="5")]:
            write(doc)
            got = json.loads(norvane(root, "status", "--json").stdout)
            if got["session"] is not None or got["running"]:
                fail("session shown from %r: %r" % (doc, got["session"]))
        write(session(meter.pid))
        stop(meter, 20)
        if os.path.exists(session_file):
            fail("the session file outlived its meter's clean stop")
    # A meter that died: its lock file and session file stay, and name nobody.
    with open(os.path.join(root, ".norvane.lock"), "w") as f:
        f.write("%d\n" % meter.pid)
    write(session(meter.pid))
    if json.loads(norvane(root, "status", "--json").stdout)["session"] is not None:
        fail("a dead meter's session shown")


def case_option_order(root):
    """Global options are taken before or after the subcommand, at any level."""
    seed(root)
    norvane(root, "config", "set", "toch", "20")
    forms = [
        ["--root", root, "config", "get", "toch"],
        ["config", "--root", root, "get", "toch"],
        ["config", "get", "--root", root, "toch"],
        ["config", "get", "toch", "--root", root],
        ["config", "get", "toch", "--root=" + root],
    ]
    for args in forms:
        if run([NORVANE] + args).stdout != "20\n":
            fail("norvane %s did not read the folder given" % args)
    for sub in [["status", "--json"], ["log", "--json"], ["chart", "--out", os.path.join(root, "c.svg")]]:
        norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
        run([NORVANE] + sub + ["--root", root])
    # What is not expected is named in the order given; a missing value is still refused.
    p = run([NORVANE, "status", "one", "two", "--root", root], expect=2)
    if "one two" not in p.stderr:
        fail("stray words not named in order: %r" % p.stderr)
    run([NORVANE, "status", "--root"], expect=2)
    for program in (NORVANE, TODAY, TODAY.replace("norvane-today", "norvane-sim")):
        name = os.path.basename(program).replace("norvane-cli", "norvane")
        out = run([program, "--version"]).stdout
        if not out.startswith(name + " ") or not out.split()[1][0].isdigit():
            fail("%s --version: %r" % (program, out))


def case_currency(root):
    """With no currency set the amounts stand alone, as the item shows them; set empty, it is "USD"."""
    seed(root)
    norvane(root, "config", "set", "DayLimit", "0.05")
    text = norvane(root, "status", "--date", "2026-03-20").stdout
    for line in text.splitlines():
        if line.endswith(" ") or "  " in line.replace("  (", ""):
            fail("an empty currency leaves a blank: %r" % line)
    if "Day: 0.10 MB in, 0.02 MB out, 0:10:00, 0.10\n" not in text or "Day limit (money): 0.05, 200% used" not in text:
        fail("status without a currency:\n" + text)
    norvane(root, "config", "set", "currency", "")
    if norvane(root, "config", "get", "currency").stdout != "USD\n":
        fail("an empty currency was not stored as USD")
    if "0.10 USD" not in norvane(root, "status").stdout:
        fail("status after setting the currency empty shows no USD")


def case_log_special(root):
    """A log path naming a FIFO, a device or a folder is refused at once, without blocking or reading."""
    import stat
    seed(root)
    norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
    folder = os.path.join(root, "My Documents")
    path = os.path.join(folder, "gprs.log")
    os.makedirs(folder, exist_ok=True)
    kinds = [("FIFO", lambda: os.mkfifo(path)), ("folder", lambda: os.mkdir(path))]
    try:
        os.mknod(os.path.join(root, "probe"), 0o644 | stat.S_IFCHR, os.makedev(1, 5))
        os.unlink(os.path.join(root, "probe"))
        kinds.append(("device", lambda: os.mknod(path, 0o644 | stat.S_IFCHR, os.makedev(1, 5))))  # /dev/zero
    except OSError as e:
        sys.stderr.write("(no character device: %s)\n" % e)
    for kind, make in kinds:
        make()
        for args in (["log"], ["chart", "--out", os.path.join(root, "c.png")]):
            p = norvane(root, *args, expect=1)  # run() gives up after 60 s: a block fails the case
            if "not a regular file" not in p.stderr or kind not in p.stderr:
                fail("%s at the log path, norvane %s: %r" % (kind, args[0], p.stderr))
        (os.rmdir if kind == "folder" else os.unlink)(path)


def stored_dwords(root):
    """The DWORD values of the settings hive file, by name."""
    with open(os.path.join(root, "registry", "HKEY_CURRENT_USER.reg"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    values = {}
    for line in text.splitlines():
        if line.startswith('"') and '"=dword:' in line:
            name, value = line[1:].split('"=dword:', 1)
            values[name] = int(value, 16)
    return values


def case_large_limits(root):
    """Limits beyond the phone's 4 GiB: GB and TB accepted and shown, stored as the marker with the MiB beside
    it; a limit the phone's value holds cancels the large one; unset removes both."""
    seed(root)
    marker = 0xFFFFFFFF
    # value typed, shown by config get, stored MonthLimit, stored MonthLimitMB (None: not stored), bytes held
    cases = [("50GB", "50GB", marker, 51200, 50 << 30), ("1.5TB", "1536GB", marker, 1572864, 1536 << 30),
             ("100TB", "100TB", marker, 100 << 20, 100 << 40), ("4096MB", "4GB", marker, 4096, 4 << 30),
             ("4.5gb", "4608MB", marker, 4608, 4608 << 20), ("2MB", "2MB", 2 << 20, None, 2 << 20),
             ("3.5GB", "3584MB", 3584 << 20, None, 3584 << 20), ("1024TB", "1024TB", marker, 1 << 30, 1 << 50),
             ("5.00", "5.00", 500, None, 500)]
    for typed, shown, limit, large, held in cases:
        norvane(root, "config", "set", "MonthLimit", typed)
        got = norvane(root, "config", "get", "MonthLimit").stdout.strip()
        if got != shown:
            fail("config get MonthLimit after %s: %r, wanted %r" % (typed, got, shown))
        values = stored_dwords(root)
        if values.get("MonthLimit") != limit or values.get("MonthLimitMB") != large:
            fail("%s stored as %r / %r" % (typed, values.get("MonthLimit"), values.get("MonthLimitMB")))
        month = json.loads(norvane(root, "status", "--json").stdout)["limits"]["month"]
        if month["limit"] != held:
            fail("status after %s: limit %r, wanted %r" % (typed, month["limit"], held))
        listed = [l for l in norvane(root, "config", "list").stdout.splitlines() if l.startswith("MonthLimit ")]
        if not listed or listed[0].split()[1] != shown:
            fail("config list after %s: %r" % (typed, listed))
    # The refusals name the units and write nothing.
    norvane(root, "config", "set", "MonthLimit", "50GB")
    before = hive_digest(root)
    for typed in ["1025TB", "0.5MB", "1.0001GB", "50 PB", "GB", "-1GB", ".GB"]:
        p = norvane(root, "config", "set", "MonthLimit", typed, expect=2)
        if "1024TB" not in p.stderr or "1024-based" not in p.stderr:
            fail("config set MonthLimit %s: message %r" % (typed, p.stderr))
    if hive_digest(root) != before:
        fail("a refused limit changed the registry")
    norvane(root, "config", "unset", "MonthLimit")
    values = stored_dwords(root)
    if "MonthLimit" in values or "MonthLimitMB" in values:
        fail("unset left %r" % values)


FULL_DISK_KB = 1024


def case_full_disk(root):
    """On a full disk, chart --out and config set say so and leave their files as they were. Runs itself
    again in a user and mount namespace of its own, on a small tmpfs it mounts there."""
    os.makedirs(root)
    p = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", sys.executable, __file__,
                        "full_disk_inside", NORVANE, TODAY, root], capture_output=True, text=True, timeout=120)
    sys.stderr.write(p.stderr)
    if p.returncode == 77 or (p.returncode != 0 and "unshare" in p.stderr and "FAIL" not in p.stderr):
        sys.stderr.write("skipped: cannot mount a tmpfs in a namespace of its own here\n")
        sys.exit(77)
    if p.returncode != 0:
        sys.exit(p.returncode)


def case_full_disk_inside(root):
    mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % FULL_DISK_KB, "tmpfs", root],
                           capture_output=True, text=True)
    if mount.returncode != 0:
        sys.stderr.write("mount: %s" % mount.stderr)
        sys.exit(77)
    device = os.path.join(root, "device")
    seed(device)
    norvane(device, "config", "set", "toch", "20")
    chart = os.path.join(root, "chart.svg")
    norvane(device, "config", "set", "logpath", "\\My Documents\\gprs.log")
    write_log(device)
    norvane(device, "chart", "--out", chart, "--days", "1", "--end", "2026-03-03")
    old_chart, old_hives = open(chart, "rb").read(), hive_digest(device)
    fd = os.open(os.path.join(root, "filler"), os.O_WRONLY | os.O_CREAT)  # the rest of the disk
    try:
        while os.write(fd, b"\0" * 4096) > 0:
            pass
    except OSError:
        pass
    os.close(fd)
    # A longer chart than the old one: written in place it would not fit.
    p = norvane(device, "chart", "--out", chart, "--days", "60", "--end", "2026-03-03", expect=1)
    if "No space left on device" not in p.stderr or "as it was" not in p.stderr:
        fail("chart --out on a full disk: %r" % p.stderr)
    if open(chart, "rb").read() != old_chart:
        fail("the old chart was changed by a write that failed")
    p = norvane(device, "config", "set", "toch", "25", expect=1)
    if "no space left" not in p.stderr or "read back" in p.stderr:
        fail("config set on a full disk: %r" % p.stderr)
    if hive_digest(device) != old_hives or norvane(device, "config", "get", "toch").stdout != "20\n":
        fail("a failed config set changed the settings")
    leftovers = [n for n in os.listdir(root) + os.listdir(os.path.join(device, "registry")) if "tmp" in n]
    if leftovers:
        fail("temporaries left: %r" % leftovers)


def fresh_outputs(root):
    """The json line and metrics file of a fresh norvane-today on a copy of the folder, which reads everything anew."""
    import shutil
    with tempfile.TemporaryDirectory(prefix="norvane-fresh-") as tmp:
        copy, metrics = os.path.join(tmp, os.path.basename(root)), os.path.join(tmp, "metrics")
        shutil.copytree(root, copy, ignore=shutil.ignore_patterns(".norvane.lock", ".norvane.pid", "*.tmp", ".*.tmp"))
        os.makedirs(metrics)
        p = run([TODAY, "--simulated", "--format", "json", "--once", "--metrics-dir", metrics, "--root", copy])
        with open(os.path.join(metrics, "norvane.prom")) as f:
            return p.stdout.splitlines()[-1], f.read()


# Settings changed behind the meter's back, and what the outputs then show
# (in the line or the metrics) once it is told to reload.
OUTPUT_SETTINGS = [
    (("currency", "EUR"), "1.50 EUR"),
    (("DayLimit", "0.05"), '"class":"alarm"'),
    (("MonthLimit", "2MB"), "Month limit (traffic)"),
    (("connect", "wwan0"), 'interface="wwan0"'),
    (("TotalLimit", "100"), "norvane_limit_used_ratio"),
]


def case_output_reload(root):
    """The json line and the metrics file read the settings at a reload only: a hive changed by hand leaves them
    byte for byte as they were; after SIGHUP they are what a fresh meter on the folder shows."""
    import shutil
    seed(root)
    norvane(root, "config", "set", "toch", "31")  # a paint every 100 ms
    metrics = os.path.join(os.path.dirname(root), "metrics")
    os.makedirs(metrics)
    meter = subprocess.Popen([TODAY, "--simulated", "--format", "json", "--metrics-dir", metrics, "--root", root],
                             stdout=subprocess.PIPE, text=True)
    prom = os.path.join(metrics, "norvane.prom")

    def line_of_meter():
        line = next_line(meter, 30)
        if not line:
            fail("norvane-today gave no line")
        return line.rstrip("\n")

    def settle():
        """Lines until a metrics file is there and three lines in a row agree; the last line and the metrics."""
        last, same = None, 0
        for _ in range(600):
            if same >= 3 and os.path.exists(prom):
                break
            line = line_of_meter()
            same = same + 1 if line == last else 0
            last = line
        else:
            fail("the lines do not settle, or no metrics file: %r" % last)
        with open(prom) as f:
            return last, f.read()

    with killed_at_end(meter):
        before = settle()
        if before != fresh_outputs(root):
            fail("the outputs differ from a fresh meter's:\n%r\n%r" % (before, fresh_outputs(root)))
        for (name, value), shown in OUTPUT_SETTINGS:
            scratch = os.path.join(os.path.dirname(root), "scratch")
            shutil.rmtree(scratch, ignore_errors=True)
            shutil.copytree(os.path.join(root, "registry"), os.path.join(scratch, "registry"))
            os.makedirs(os.path.join(scratch, "windows"))
            norvane(scratch, "config", "set", name, value)  # no meter runs there: none is told
            hive = os.path.join(root, "registry", "HKEY_CURRENT_USER.reg")
            shutil.copy(os.path.join(scratch, "registry", "HKEY_CURRENT_USER.reg"), hive + ".new")
            os.replace(hive + ".new", hive)
            for _ in range(12):  # more than a counter save's interval of paints
                line = line_of_meter()
                if line != before[0]:
                    fail("%s=%s: the line changed without a reload:\n%s\n%s" % (name, value, before[0], line))
            with open(prom) as f:
                if f.read() != before[1]:
                    fail("%s=%s: the metrics changed without a reload" % (name, value))
            meter.send_signal(signal.SIGHUP)
            after = settle()
            for _ in range(10):
                if after != before:
                    break
                after = settle()
            if shown not in after[0] and shown not in after[1]:
                fail("%s=%s: %r shown by neither output after the reload:\n%s\n%s" % (name, value, shown, *after))
            if after != fresh_outputs(root):
                fail("%s=%s: the outputs after the reload differ from a fresh meter's:\n%r\n%r"
                     % (name, value, after, fresh_outputs(root)))
            before = after
        stop(meter, 20)


def allocations(preload, root, ticks, mode):
    """Heap allocations of a whole norvane-today --simulated run of `ticks` paints in an output mode."""
    out = root + ".allocs"
    if os.path.exists(out):
        os.remove(out)
    env = dict(os.environ, LD_PRELOAD=preload, NORVANE_ALLOC_OUT=out)
    subprocess.run([TODAY, "--simulated", "--root", root, "--ticks", str(ticks)] + mode, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(out) as f:
        return int(f.read().split()[-1])


def case_output_allocations(root):
    """Every output mode (json line, metrics file, quiet) costs no heap a paint beyond the text line's: over the
    same paints of the simulated device each makes as many allocations as the default line (counted by
    bench/alloc_preload.c, which the case builds; skipped without a C compiler)."""
    import shutil
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        print("skipped: no C compiler to build the allocation counter")
        sys.exit(77)
    linked = subprocess.run(["ldd", TODAY], capture_output=True, text=True).stdout
    if any(runtime in linked for runtime in ("libasan", "libtsan", "libubsan")):
        print("skipped: a sanitizer's runtime keeps the heap itself; the allocation counter cannot stand in front of it")
        sys.exit(77)
    here = os.path.dirname(root)
    preload = os.path.join(here, "alloc_preload.so")
    source = os.path.join(os.path.dirname(__file__), "..", "..", "bench", "alloc_preload.c")
    run([cc, "-O2", "-shared", "-fPIC", "-o", preload, source])
    metrics = os.path.join(here, "metrics")
    os.makedirs(metrics)
    modes = {"line": [], "json": ["--format", "json"], "metrics": ["--quiet", "--metrics-dir", metrics],
             "json and metrics": ["--format", "json", "--metrics-dir", metrics], "quiet": ["--quiet"]}
    extra = {}
    for name, mode in modes.items():
        counts = []
        for ticks in (100, 300):
            folder = os.path.join(here, "%s-%d" % (name.replace(" ", "_"), ticks))
            seed(folder)
            norvane(folder, "config", "set", "toch", "31")
            norvane(folder, "config", "set", "MonthLimit", "2MB")
            counts.append(allocations(preload, folder, ticks, mode))
        extra[name] = counts[1] - counts[0]
    for name, count in extra.items():
        if count != extra["line"]:
            fail("%s: %d heap allocations over 200 paints, the text line %d: %r" % (name, count, extra["line"], extra))


if __name__ == "__main__":
    if len(sys.argv) > 4:  # a case run again inside a namespace, on the folder it was given
        cli_common.case_of(globals())(sys.argv[4])
    else:
        cli_common.main(globals(), "norvane-cli-")
