#!/usr/bin/env bash
# The web page over a real session: norvane-today meters nv0 in a network
# namespace of its own (its peer in a second one), `norvane serve` and
# Debian's chromium run in the same namespace on its 127.0.0.1. The page
# shows the figures of `norvane status --json`, a session's traffic appears
# on it without a reload, and under a thousand requests, bad paths, a huge
# header and a slow client the meter misses no tick while the server keeps
# answering. Exit 77 (skipped) where namespaces cannot be made or chromium
# is not installed.
# Usage: serve_netns_test.sh PATH_TO_norvane PATH_TO_norvane-today
set -u
norvane="${1:?usage: serve_netns_test.sh NORVANE NORVANE_TODAY}"
today="${2:?usage: serve_netns_test.sh NORVANE NORVANE_TODAY}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

. "$here/../realdevice/netns_lib.sh"
fail() { echo "FAIL: $*"; tail -n 20 "$work/today.log" 2>/dev/null; exit 1; }

netns_need_ip
command -v chromium >/dev/null || skip "chromium is not installed (scripts/setup test installs it)"

netns_work
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
netns_start serve 81 quiet lo up

root="$work/device"
netns_config "$root" "connect nv0" "toch 26" "custom on" "online2 %CD" "currency EUR" "pricein 0.10" "DayLimit 50MB"
netns_meter "$work/today.log" --root "$root"

in_a python3 "$here/serve_live.py" "$norvane" "$root" "$work/today.log" 169.254.81.2 || fail "the page over a real session"
kill -TERM "$meter"
wait "$meter"
meter=""
echo "PASS"
