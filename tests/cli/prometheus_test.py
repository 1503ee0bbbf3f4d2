#!/usr/bin/env python3
"""Norvane's metrics through Debian's real node_exporter and Prometheus.

norvane-today (simulated device, seeded counter file) writes its metrics
file into a folder; prometheus-node-exporter's textfile collector serves
that folder on 127.0.0.1; prometheus scrapes it every second; a value read
back through Prometheus's HTTP query API must match the counter file.
`promtool check metrics` must pass on the file and on `norvane status
--prometheus`. Exit 77 (skipped) where the programs are missing.

Usage: prometheus_test.py NORVANE NORVANE_TODAY"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

NORVANE, TODAY = sys.argv[1], sys.argv[2]
COUNTERS = "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 8051"
EXPORTER = shutil.which("prometheus-node-exporter") or shutil.which("node_exporter")
PROMETHEUS, PROMTOOL = shutil.which("prometheus"), shutil.which("promtool")


def skip(reason):
    print("skipped: " + reason)
    sys.exit(77)


def fail(message):
    sys.stderr.write("FAIL: " + message + "\n")
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Straight to 127.0.0.1, whatever proxy the environment names.
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def get(url):
    with OPENER.open(url, timeout=5) as r:
        return r.read().decode()


def wait_for(what, probe, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            value = probe()
            if value is not None:
                return value
        except OSError:
            pass
        time.sleep(0.3)
    fail("timed out waiting for " + what)


def promtool_check(text, what):
    p = subprocess.run([PROMTOOL, "check", "metrics"], input=text, capture_output=True, text=True)
    if p.returncode != 0:
        fail("promtool check metrics on %s: %s%s" % (what, p.stdout, p.stderr))


def write_metrics(tmp):
    root, metrics = os.path.join(tmp, "device"), os.path.join(tmp, "textfile")
    os.makedirs(metrics)
    subprocess.run([TODAY, "--simulated", "--headless", "--once", "--root", root], check=True, capture_output=True)
    with open(os.path.join(root, "windows", "nv.need"), "w") as f:
        f.write(COUNTERS)
    subprocess.run([NORVANE, "--root", root, "config", "set", "connect", "wwan0"], check=True)
    subprocess.run([NORVANE, "--root", root, "config", "set", "MonthLimit", "2MB"], check=True)
    subprocess.run([TODAY, "--simulated", "--headless", "--once", "--root", root, "--metrics-dir", metrics],
                   check=True, capture_output=True)
    path = os.path.join(metrics, "norvane.prom")
    if not os.path.exists(path):
        fail("no norvane.prom in the metrics folder")
    promtool_check(open(path).read(), "norvane.prom")
    status = subprocess.run([NORVANE, "--root", root, "status", "--prometheus"], check=True, capture_output=True,
                            text=True).stdout
    promtool_check(status, "norvane status --prometheus")
    return metrics


def start(args, log):
    return subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT)


def query(port, expr):
    url = "http://127.0.0.1:%d/api/v1/query?query=%s" % (port, urllib.parse.quote(expr))
    doc = json.loads(get(url))
    result = doc.get("data", {}).get("result", [])
    return float(result[0]["value"][1]) if result else None


def main():
    if not (EXPORTER and PROMETHEUS and PROMTOOL):
        skip("prometheus, promtool or prometheus-node-exporter is not installed (scripts/setup installs them)")
    with tempfile.TemporaryDirectory(prefix="norvane-prom-%d-" % os.getpid()) as tmp:
        metrics = write_metrics(tmp)
        exporter_port, prom_port = free_port(), free_port()
        config = os.path.join(tmp, "prometheus.yml")
        with open(config, "w") as f:
            f.write("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                    "scrape_configs:\n  - job_name: norvane\n    static_configs:\n"
                    "      - targets: ['127.0.0.1:%d']\n" % exporter_port)
        log = open(os.path.join(tmp, "servers.log"), "w")
        procs = [
            start([EXPORTER, "--collector.disable-defaults", "--collector.textfile",
                   "--collector.textfile.directory=" + metrics,
                   "--web.listen-address=127.0.0.1:%d" % exporter_port], log),
            start([PROMETHEUS, "--config.file=" + config, "--storage.tsdb.path=" + os.path.join(tmp, "data"),
                   "--web.listen-address=127.0.0.1:%d" % prom_port], log),
        ]
        try:
            served = wait_for("node_exporter", lambda: get("http://127.0.0.1:%d/metrics" % exporter_port), 20)
            if "norvane_received_bytes_total" not in served:
                fail("node_exporter does not serve the norvane metrics:\n" + served[-2000:])
            total_in = wait_for("Prometheus to scrape", lambda: query(prom_port, "norvane_received_bytes_total"), 40)
            if total_in != 2048 * 1024:  # the counter file's total received, in kB
                fail("norvane_received_bytes_total = %r, wanted %d" % (total_in, 2048 * 1024))
            ratio = query(prom_port, 'norvane_limit_used_ratio{period="month",interface="wwan0"}')
            if ratio != 0.625:  # 1024 + 256 kB of 2 MB
                fail("month limit ratio %r, wanted 0.625" % ratio)
        finally:
            for p in procs:
                p.terminate()
            for p in procs:
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
            log.close()
    print("ok")


if __name__ == "__main__":
    main()
