#!/usr/bin/env bash
# The history from a real session in a network namespace of its own (a veth
# pair whose peer is in a second one), on a fresh device folder whose first
# start watches the default route's interface: while norvane-today accounts
# the session, `norvane log --hourly --json` and `--daily --json` come to
# hold exactly the kernel's bytes of the session, and `norvane chart` draws
# from the history; a meter killed (or stopped) mid-session and started again
# goes on without counting anything twice or losing it. Exit 77 (skipped) where namespaces cannot be made.
# Usage: history_netns_test.sh PATH_TO_norvane PATH_TO_norvane-today
set -u
command -v python3 >/dev/null || { echo "SKIP: python3 (the traffic source) is not installed"; exit 77; }
norvane="${1:?usage: history_netns_test.sh NORVANE NORVANE_TODAY}"
today="${2:?usage: history_netns_test.sh NORVANE NORVANE_TODAY}"

. "$(dirname "${BASH_SOURCE[0]}")/../realdevice/netns_lib.sh"
fail() { echo "FAIL: $*"; cat "$work/today.log" 2>/dev/null; exit 1; }

netns_need_ip
netns_work
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
netns_start hist 81 quiet up
"$ip_tool" -n "$ns_a" route add default via 169.254.81.2 dev nv0 || fail "cannot add the default route"

root="$work/device"
# The first start itself picks nv0, the default route's interface; only the
# checking frequency is set after it, so the test runs at the fastest ticks.
env -u DISPLAY -u WAYLAND_DISPLAY "$ip_tool" netns exec "$ns_a" "$today" --headless --once --root "$root" \
  >"$work/today.log" 2>&1 || fail "first start"
netns_config "$root" "toch 31"
netns_meter "$work/today.log" --root "$root"

await test -f "$root/norvane-session.json" || fail "no session on nv0"
[ "$(in_a "$norvane" --root "$root" config get connect)" = nv0 ] || fail "the first start did not watch nv0"
# The session counts from its first look: what the kernel counts from here.
rx0=$(nv0_counter rx_bytes) tx0=$(nv0_counter tx_bytes)
# Datagrams both ways: 40 sent from nv0, 60 sent back to it.
send() {
  "$ip_tool" netns exec "$1" python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range(int(sys.argv[2])):
    s.sendto(b"x" * 1200, (sys.argv[1], 9))' "$2" "$3"
}
send "$ns_a" 169.254.81.2 40 || fail "no traffic out of nv0"
send "$ns_b" 169.254.81.1 60 || fail "no traffic into nv0"

# "IN OUT" of a table's total, from its JSON.
totals() {
  in_a "$norvane" --root "$root" log "$1" --json 2>/dev/null |
    python3 -c 'import json, sys; t = json.load(sys.stdin)["total"]; print(t["in_bytes"], t["out_bytes"])'
}
# The kernel's counts are read again at each try, so a late neighbour
# answer cannot make them disagree.
for _ in $(seq 100); do
  rx=$(( $(nv0_counter rx_bytes) - rx0 )) tx=$(( $(nv0_counter tx_bytes) - tx0 ))
  [ "$(totals --hourly)" = "$rx $tx" ] && break
  sleep 0.2
done
[ "$(totals --hourly)" = "$rx $tx" ] || fail "hourly total \"$(totals --hourly)\", wanted the kernel's \"$rx $tx\""
[ "$(totals --daily)" = "$rx $tx" ] || fail "daily total \"$(totals --daily)\", wanted \"$rx $tx\""
day=$(date +%F)
in_a "$norvane" --root "$root" log --daily | grep -q "^$day " || fail "no row for $day in log --daily"
for form in "" --hourly --monthly; do
  in_a "$norvane" --root "$root" chart $form --out "$work/chart.png" || fail "chart $form from the history"
  [ -s "$work/chart.png" ] || fail "no chart $form drawn"
  rm -f "$work/chart.png"
done

# A meter killed mid-session and started again goes on from its last write:
# the history still holds exactly the kernel's bytes, nothing twice.
for stop in KILL TERM; do
  kill -"$stop" "$meter"
  wait "$meter" 2>/dev/null
  send "$ns_b" 169.254.81.1 25 || fail "no traffic while the meter was stopped"
  netns_meter "$work/today.log" --root "$root"
  send "$ns_a" 169.254.81.2 15 || fail "no traffic after the restart"
  for _ in $(seq 100); do
    rx=$(( $(nv0_counter rx_bytes) - rx0 )) tx=$(( $(nv0_counter tx_bytes) - tx0 ))
    [ "$(totals --hourly)" = "$rx $tx" ] && break
    sleep 0.2
  done
  [ "$(totals --hourly)" = "$rx $tx" ] ||
    fail "after a $stop and a restart: \"$(totals --hourly)\", wanted the kernel's \"$rx $tx\""
done

kill -TERM "$meter"
wait "$meter"
meter=""
python3 - "$root/history.sqlite" <<'PY' || fail "the history after a clean stop"
import sqlite3, sys
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True)
assert db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
assert db.execute("PRAGMA journal_mode").fetchone()[0] == "wal"
PY
echo "PASS"
