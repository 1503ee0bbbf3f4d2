"""What the command-line test scripts share: a failure named on standard error, and a program run
whose exit status is checked."""
import subprocess
import sys


def fail(message):
    sys.stderr.write("FAIL: " + message + "\n")
    sys.exit(1)


def run(args, expect=0, env=None, timeout=60):
    """Runs `args`; fails when it exits otherwise than `expect` (None: any status) or runs longer than
    `timeout` seconds, which only ends a program that hangs."""
    try:
        p = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        fail("%s hangs" % (args,))
    if expect is not None and p.returncode != expect:
        fail("%s: exit %d, wanted %d\nstdout: %s\nstderr: %s" % (args, p.returncode, expect, p.stdout, p.stderr))
    return p
