"""What the command-line test scripts share: a failure named on standard error, a program run whose exit
status is checked, a device folder with known counters, a running norvane-today read line by line, and the
choice of the case to run."""
import contextlib
import os
import select
import signal
import subprocess
import sys
import tempfile

# A counter file's figures (the totals, month and day of a known billing period).
COUNTERS = "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 8051"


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


def seed(today, root, counters=COUNTERS, timeout=60):
    """A device folder `root` as the first start of norvane-today (`today`, simulated) leaves it, with
    `counters` in its counter file (None: the first start's own)."""
    run([today, "--simulated", "--headless", "--once", "--root", root], timeout=timeout)
    if counters is not None:
        with open(os.path.join(root, "windows", "nv.need"), "w") as f:
            f.write(counters)


def next_line(process, seconds):
    """The next line `process` writes to its standard output (a pipe); "" at its end; None when none comes
    within `seconds`, which only guards against a hang."""
    ready, _, _ = select.select([process.stdout], [], [], seconds)
    return process.stdout.readline() if ready else None


def start_meter(args, seconds=60, stderr=None):
    """norvane-today run with `args` (its program first), once it has written its first line; fails
    (saying what it wrote to standard error, when `stderr` is a pipe) when none comes within `seconds`."""
    meter = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=stderr, text=True)
    if not next_line(meter, seconds):
        meter.kill()
        said = meter.communicate()[1]
        fail("no first line from norvane-today" + (": " + said if said else ""))
    return meter


@contextlib.contextmanager
def killed_at_end(process):
    """`process` for the block; killed and waited for after it, should it still run."""
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def stop(meter, seconds=60):
    """SIGTERM to a meter that still runs, waited for; fails when it does not stop within `seconds`."""
    if meter.poll() is None:
        meter.send_signal(signal.SIGTERM)
        try:
            meter.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            meter.kill()
            meter.wait()
            fail("norvane-today did not stop")


def case_of(scope):
    """The case the first argument names: the function case_NAME of `scope` (a module's globals())."""
    case = scope.get("case_" + sys.argv[1])
    if not case:
        fail("no case " + sys.argv[1])
    return case


def main(scope, prefix, folder="device", data_home=False):
    """Runs the case the first argument names on `folder` in a fresh temporary folder (named from `prefix`;
    with `data_home` it is XDG_DATA_HOME too), which goes afterwards; says "ok" when it passes."""
    case = case_of(scope)
    with tempfile.TemporaryDirectory(prefix=prefix) as tmp:
        if data_home:
            os.environ["XDG_DATA_HOME"] = tmp
        case(os.path.join(tmp, folder))
    print("ok")
