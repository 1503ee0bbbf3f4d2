#!/usr/bin/env python3
"""A local user who can write the device folder attacks the programs on it.

Usage: folder_attack_test.py CASE NORVANE NORVANE_TODAY NORVANE_SIM
CASE:
  planted_links  symlinks and hard links planted at every temporary and spare
                 name the programs write through: the file they lead to,
                 outside the folders, is never written
  config_pairs   two `norvane config set` at once, 100 times: no value lost
  second_meter   the lock file removed, or replaced by a symlink or a FIFO:
                 a second meter is still refused, status and config set
                 return, and the meter still reloads; a FIFO at the session
                 file's name hangs nothing
Exit 0 on success, 1 on a failure (named on standard error). The timeouts
only keep a hanging program from hanging the test."""
import os
import subprocess
import sys
import threading

import cli_common
from cli_common import fail, next_line, stop

NORVANE, TODAY, SIM = (os.path.abspath(p) for p in sys.argv[2:5])
GUARD = 60  # seconds: a program that takes this long hangs


def run(args, expect=0):
    return cli_common.run(args, expect, timeout=GUARD)


def norvane(root, *args, expect=0):
    return run([NORVANE, "--root", root] + list(args), expect)


def seed(root):
    cli_common.seed(TODAY, root, counters=None, timeout=GUARD)


def start_meter(root, *options):
    """A running norvane-today on `root`, once it has painted."""
    return cli_common.start_meter([TODAY, "--simulated", "--headless", "--root", root] + list(options), GUARD,
                                  stderr=subprocess.PIPE)


# Every temporary and spare name the programs write a file through, relative
# to the device folder (METRICS/ is the metrics folder).
TEMPORARIES = [
    "registry/HKEY_CURRENT_USER.reg.tmp", "registry/HKEY_LOCAL_MACHINE.reg.tmp",
    "registry/HKEY_CLASSES_ROOT.reg.tmp", "windows/nv.need.tmp", "windows/nv.need.link.tmp",
    "norvane-session.json.tmp", ".norvane.lock.tmp", "METRICS/.norvane.prom.tmp",
]


def temporary_path(root, metrics, name):
    return os.path.join(metrics, name[8:]) if name.startswith("METRICS/") else os.path.join(root, name)


def plant(path, kind, victim):
    if kind == "symlink":
        os.symlink(victim, path)
    elif kind == "dangling symlink":
        os.symlink(victim + ".made", path)
    else:
        os.link(victim, path)


def check_victim(victim, before, how):
    after = os.stat(victim)
    with open(victim) as f:
        text = f.read()
    if text != "not the meter's\n" or after.st_mtime_ns != before.st_mtime_ns:
        fail("the file %s leads to was written: %r" % (how, text))
    if os.path.lexists(victim + ".made"):
        fail("%s made a file outside the folders" % how)


def new_victim(victim):
    with open(victim, "w") as f:
        f.write("not the meter's\n")
    os.chmod(victim, 0o644)
    return os.stat(victim)


def write_everything(root, metrics, rounds, ticks, expect=0):
    """Every writer: the hives (both written by `config set action`), the
    counter file, the pid file, the metrics file and its spare. Under a race
    a write may fail (and says so); it may never write elsewhere."""
    for i in range(rounds):
        norvane(root, "config", "set", "action", ["menu", "none"][i % 2], expect=expect)
        norvane(root, "config", "set", "currency", ["EUR", "USD"][i % 2], expect=expect)
        run([TODAY, "--simulated", "--headless", "--ticks", str(ticks), "--metrics-dir", metrics, "--root", root],
            expect=expect)
        run([SIM, "--root", root, os.devnull], expect=None)


def case_planted_links(root):
    base = os.path.dirname(root)
    metrics = os.path.join(base, "metrics")
    victim = os.path.join(base, "victim")
    seed(root)
    os.makedirs(metrics)
    norvane(root, "config", "set", "logpath", "\\My Documents\\gprs.log")
    with open(os.path.join(root, "My Documents", "gprs.log"), "w") as f:
        f.write("#03.02.2008 09:05=GPRS[in12 kB;out3 kB;dur60 sec.;cost0.05 USD]#\r\n")
    # Planted before the programs run.
    for kind in ["symlink", "dangling symlink", "hard link"]:
        before = new_victim(victim)
        for name in TEMPORARIES:
            path = temporary_path(root, metrics, name)
            if os.path.lexists(path):
                os.unlink(path)
            plant(path, kind, victim)
        # A chart written over a link at its own name replaces the link.
        chart = os.path.join(base, "usage.png")
        if os.path.lexists(chart):
            os.unlink(chart)
        plant(chart, kind, victim)
        write_everything(root, metrics, 1, 12)
        norvane(root, "chart", "--out", chart)
        check_victim(victim, before, "a planted " + kind)
        if os.path.islink(chart) or os.lstat(chart).st_nlink != 1:
            fail("the chart was not made a file of its own over a planted %s" % kind)
        for name in ["registry/HKEY_CURRENT_USER.reg", "registry/HKEY_LOCAL_MACHINE.reg", "windows/nv.need",
                     ".norvane.lock"]:
            path = os.path.join(root, name)
            if not os.path.isfile(path) or os.path.islink(path) or os.lstat(path).st_nlink != 1:
                fail("%s is not a file of its own after a planted %s" % (name, kind))
        if norvane(root, "config", "get", "currency").stdout.strip() != "EUR":
            fail("a planted %s cost a setting" % kind)
    # Planted again and again while the programs write: a writer that
    # removes a name and then opens it loses this race now and then.
    before = new_victim(victim)
    stopping = threading.Event()

    def planter():
        kinds = ["symlink", "hard link", "dangling symlink"]
        n = 0
        while not stopping.is_set():
            for name in TEMPORARIES:
                try:
                    plant(temporary_path(root, metrics, name), kinds[n % 3], victim)
                except OSError:
                    pass
            n += 1
    racer = threading.Thread(target=planter)
    racer.start()
    try:
        write_everything(root, metrics, 40, 60, expect=None)
    finally:
        stopping.set()
        racer.join()
    check_victim(victim, before, "a symlink or hard link planted in a race")
    # The real device's saved baseline, made anew while it is missing.
    baseline = os.path.join(root, "windows", "nv.need.link")
    for name in [baseline, baseline + ".tmp"]:
        if os.path.lexists(name):
            os.unlink(name)
    before = new_victim(victim)
    plant(baseline + ".tmp", "symlink", victim)
    norvane(root, "config", "set", "toch", "30")  # a paint every 2 s while idle: a save in 10 s
    run([TODAY, "--headless", "--ticks", "6", "--root", root])
    check_victim(victim, before, "a symlink at the baseline's temporary")
    if not os.path.isfile(baseline):
        sys.stderr.write("note: no link counted on this machine: the baseline was not written\n")


def case_config_pairs(root):
    seed(root)
    settings = [("fstop", lambda i: str(10 + i % 21)), ("toch", lambda i: str(1 + i % 31))]
    lost = 0
    for i in range(100):
        wanted = [(name, value(i)) for name, value in settings]
        procs = [subprocess.Popen([NORVANE, "--root", root, "config", "set", name, value],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for name, value in wanted]
        for p in procs:
            try:
                _, err = p.communicate(timeout=GUARD)
            except subprocess.TimeoutExpired:
                p.kill()
                fail("config set hangs beside another")
            if p.returncode != 0:
                fail("config set beside another: exit %d: %s" % (p.returncode, err))
        for name, value in wanted:
            if norvane(root, "config", "get", name).stdout.strip() != value:
                lost += 1
    if lost:
        fail("%d of 100 concurrent pairs of config set lost a value" % lost)
    leftovers = [n for n in os.listdir(os.path.join(root, "registry")) if not n.endswith(".reg")]
    if leftovers:
        fail("temporaries left beside the hives: %r" % leftovers)


def case_second_meter(root):
    base = os.path.dirname(root)
    seed(root)
    norvane(root, "config", "set", "toch", "30")
    meter = start_meter(root)
    lock = os.path.join(root, ".norvane.lock")
    outside = os.path.join(base, "outside")
    try:
        changes = ["removed", "symlink", "dangling symlink", "FIFO", "folder", "empty"]
        for change in changes:
            if os.path.lexists(lock):
                if os.path.isdir(lock) and not os.path.islink(lock):
                    os.rmdir(lock)
                else:
                    os.unlink(lock)
            if change == "symlink":
                with open(outside, "w") as f:
                    f.write("1\n")
                os.symlink(outside, lock)
            elif change == "dangling symlink":
                os.symlink(outside + ".made", lock)
            elif change == "FIFO":
                os.mkfifo(lock)
            elif change == "folder":
                os.mkdir(lock)
            elif change == "empty":
                open(lock, "w").close()
            second = run([TODAY, "--simulated", "--headless", "--once", "--root", root], expect=None)
            if second.returncode == 0 or "in use" not in second.stderr:
                fail("a second meter ran with the lock file %s: exit %d, %s"
                     % (change, second.returncode, second.stderr))
            sim = run([SIM, "--root", root, os.devnull], expect=None)
            if sim.returncode == 0 or "in use" not in sim.stderr:
                fail("norvane-sim ran beside the meter with the lock file %s: %s" % (change, sim.stderr))
            norvane(root, "status")
            # config set still finds the meter to tell it to reload.
            currency = "C" + str(changes.index(change))
            norvane(root, "config", "set", "currency", currency)
            while True:
                line = next_line(meter, GUARD)
                if not line:
                    fail("the meter did not reload after config set with the lock file %s" % change)
                if currency in line:
                    break
            if change == "symlink" and open(outside).read() != "1\n":
                fail("the lock file's symlink was written through")
            if os.path.lexists(outside + ".made"):
                fail("the lock file's dangling symlink made a file")
        # A FIFO at the session file's name neither hangs status nor the
        # meter's clean stop.
        session = os.path.join(root, "norvane-session.json")
        if os.path.lexists(session):
            os.unlink(session)
        os.mkfifo(session)
        norvane(root, "status")
    finally:
        stop(meter)
    # With the meter gone, the next one starts whatever was at the name.
    os.rmdir(lock) if os.path.isdir(lock) and not os.path.islink(lock) else None
    if os.path.lexists(lock):
        os.unlink(lock)
    os.mkfifo(lock)
    run([TODAY, "--simulated", "--headless", "--once", "--root", root])
    if not os.path.isfile(lock) or open(lock).read().strip() == "":
        fail("the next meter did not tell its pid")


if __name__ == "__main__":
    cli_common.main(globals(), "norvane-attack-")
