#!/usr/bin/env python3
"""The reading commands of `norvane` (status, log, chart, config get/list) read a device folder
without writing into it, without a temporary of their own, and with a clear outcome for whatever
they find there.

Usage: reader_test.py CASE NORVANE NORVANE_TODAY
CASE: killed | untouched | outside_input. Exit 0 on success, 1 on a failure (named on standard
error)."""
import os
import random
import signal
import stat
import subprocess
import sys
import tempfile

import cli_common
from cli_common import COUNTERS, fail, run

NORVANE, TODAY = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
LOG_LINE = "#01.03.2026 09:05=wwan0[in1485 kB;out314 kB;dur1200 sec.;cost4.96 EUR]#"




def norvane(root, *args, expect=0, env=None):
    return run([NORVANE, "--root", root] + list(args), expect, env)


def seed(root):
    """A device folder as norvane-today leaves it, with counters, settings and a session log."""
    cli_common.seed(TODAY, root)
    for name, value in (("connect", "wwan0"), ("currency", "EUR"), ("DayLimit", "1MB"),
                        ("logpath", "\\My Documents\\gprs.log")):
        norvane(root, "config", "set", name, value)
    os.makedirs(os.path.join(root, "My Documents"), exist_ok=True)
    with open(os.path.join(root, "My Documents", "gprs.log"), "w") as f:
        f.write("\r\n" + LOG_LINE)


READERS = [["status"], ["status", "--json"], ["status", "--prometheus"], ["log"], ["log", "--daily"],
           ["config", "list"], ["config", "get", "connect"]]


def case_killed(root):
    """Killed at any moment, a reading command leaves nothing in $TMPDIR: stopped at random moments
    it has made nothing there, and killed there it leaves nothing behind."""
    seed(root)
    rng = random.Random(23)
    with tempfile.TemporaryDirectory(prefix="norvane-tmpdir-") as tmpdir:
        env = dict(os.environ, TMPDIR=tmpdir)
        for round_ in range(120):
            args = READERS[round_ % len(READERS)]
            p = subprocess.Popen([NORVANE, "--root", root] + args, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            # Random moments from the start to past the end of a run; none is asserted on.
            try:
                p.wait(timeout=rng.uniform(0, 0.06))
            except subprocess.TimeoutExpired:
                pass
            if round_ % 2 == 0:
                try:
                    os.kill(p.pid, signal.SIGSTOP)
                except ProcessLookupError:
                    pass
                made = os.listdir(tmpdir)
                if made and p.poll() is None:
                    os.kill(p.pid, signal.SIGKILL)
                    p.wait()
                    fail("norvane %s, stopped mid-run, has made %s in $TMPDIR" % (" ".join(args), made))
            try:
                os.kill(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
            left = os.listdir(tmpdir)
            if left:
                fail("norvane %s, killed, left %s in $TMPDIR" % (" ".join(args), left))
        # And a whole run makes nothing there either.
        for args in READERS:
            norvane(root, *args, env=env)
            if os.listdir(tmpdir):
                fail("norvane %s left %s in $TMPDIR" % (" ".join(args), os.listdir(tmpdir)))


def tree(root):
    """Every entry of the folder with what a write, a rename, a removal or a new file changes."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in [""] + dirs + files:
            path = os.path.join(folder, name) if name else folder
            st = os.lstat(path)
            entries[os.path.relpath(path, root)] = (stat.S_IFMT(st.st_mode), st.st_mode, st.st_ino, st.st_size,
                                                     st.st_mtime_ns, st.st_ctime_ns, st.st_nlink)
    return entries


HISTORY_SIDE_FILES = ("history.sqlite-shm", "history.sqlite-wal")


def case_untouched(root):
    """status, log, chart and config get/list change nothing in the folder: not its files, not their
    times, not the folders' listings; also with what the meter's own load would tidy or set aside
    (a leftover temporary of a counter save, a damaged counter file)."""
    seed(root)
    out = os.path.join(os.path.dirname(root), "chart.png")
    setups = [("as the meter leaves it", lambda: None),
              ("with a leftover counter temporary", lambda: open(os.path.join(root, "windows", "nv.need.tmp"), "w").write("1 2")),
              ("with a damaged counter file", lambda: open(os.path.join(root, "windows", "nv.need"), "w").write("1 2 word 4"))]
    for what, make in setups:
        make()
        before = tree(root)
        for args in READERS + [["chart", "--out", out]]:
            norvane(root, *args)
            after = tree(root)
            # The history database is read through SQLite, whose readers share the write-ahead log's
            # index beside it: those side files (and so the folder's own times) are SQLite's to keep.
            side = [k for k in set(before) | set(after) if k.startswith(HISTORY_SIDE_FILES)]
            if side:
                for k in side + ["."]:
                    before.pop(k, None), after.pop(k, None)
            if after != before:
                changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
                fail("norvane %s, folder %s, changed %s" % (" ".join(args), what, changed))


def case_outside_input(root):
    """A settings hive or counter file that is damaged, missing, a FIFO, a symlink out of the folder or
    huge gives a clear outcome at once: the figures it can, or an error that names the file."""
    seed(root)
    hive = os.path.join(root, "registry", "HKEY_CURRENT_USER.reg")
    counters = os.path.join(root, "windows", "nv.need")
    with open(hive) as f:
        good_hive = f.read()
    outside = os.path.join(os.path.dirname(root), "outside")
    with open(outside, "w") as f:
        f.write(COUNTERS)

    def huge(path, head):
        with open(path, "w") as f:
            f.write(head)
            f.truncate(64 << 20)  # sparse: costs no disk

    # (what, the file, how to make it, exit, a text wanted on stdout or stderr)
    cases = [
        ("no counter file", counters, lambda p: None, 0, "Total: 0.00 MB in"),
        ("a damaged counter file", counters, lambda p: open(p, "w").write("3600 2048 word"), 0, "damaged"),
        ("a FIFO as the counter file", counters, os.mkfifo, 1, "a FIFO, not a regular file"),
        ("a folder as the counter file", counters, os.mkdir, 1, "a folder, not a regular file"),
        ("a symlink out as the counter file", counters, lambda p: os.symlink(outside, p), 1, "leads out"),
        ("a huge counter file", counters, lambda p: huge(p, COUNTERS + " "), 0, "Total: 2.00 MB in"),
        ("no settings hive", hive, lambda p: None, 0, "none set"),
        ("a damaged settings hive", hive, lambda p: open(p, "w").write(good_hive + "\n[HKEY_CURRENT_USER\\x\n"), 1,
         "line "),
        ("a FIFO as the settings hive", hive, os.mkfifo, 1, "a FIFO, not a regular file"),
        ("a symlink out as the settings hive", hive, lambda p: os.symlink("/etc/hostname", p), 1, "leads out"),
        ("a huge settings hive", hive, lambda p: huge(p, good_hive), 1, "larger than 16 MiB"),
    ]
    for what, path, make, code, wanted in cases:
        saved = None
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path) as f:
                saved = f.read()
        os.unlink(path)
        make(path)
        p = norvane(root, "status", expect=code)
        if wanted not in (p.stderr if code else p.stdout + p.stderr):
            fail("norvane status with %s: %r wanted in\nstdout: %s\nstderr: %s" % (what, wanted, p.stdout, p.stderr))
        # The log needs the settings alone; without a settings key there is no log path to read.
        if path != hive or code != 0:
            p = norvane(root, "log", expect=code if path == hive else 0)
            if path == hive and wanted not in p.stderr:
                fail("norvane log with %s: %r wanted in %r" % (what, wanted, p.stderr))
        if os.path.isdir(path) and not os.path.islink(path):
            os.rmdir(path)
        elif os.path.lexists(path):
            os.unlink(path)
        if saved is not None:
            with open(path, "w") as f:
                f.write(saved)


if __name__ == "__main__":
    cli_common.main(globals(), "norvane-reader-")
