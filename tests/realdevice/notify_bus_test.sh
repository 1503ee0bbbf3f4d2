#!/usr/bin/env bash
# Limit notices on the real device, through a private session bus: its first
# start turns "notify" on; with a day limit of 10.00, "warnat" 80 and 8.29
# spent today, norvane-today sends one notice "Day limit: 82% used" (the
# share used) of normal urgency to the freedesktop notification service (a
# small server of the tests, on a bus of dbus-run-session's own, so no real
# desktop ever sees it), however many times it paints; with 10.00 spent it
# sends one "Day limit reached", of critical urgency. With "notify" off it
# sends nothing. Without a session bus it sends nothing and runs on.
# Exit 77 (skipped) where dbus-run-session, libnotify or the server is missing.
# Usage: notify_bus_test.sh PATH_TO_norvane-today PATH_TO_notify_server
set -u
today="${1:?usage: notify_bus_test.sh PATH_TO_norvane-today PATH_TO_notify_server}"
server="${2:-}"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f:"; cat "$f"; done; exit 1; }

command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (package dbus)"
[ -n "$server" ] && [ -x "$server" ] || skip "the test notification server was not built (libdbus-1-dev missing)"
ldconfig -p 2>/dev/null | grep -q 'libnotify\.so\.4' || skip "libnotify is not installed (package libnotify4)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
# No run of this test may reach the user's own desktop: outside the private
# bus there is no bus at all.
nobus() { env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" "$@"; }
# Under ASan, glib keeps allocations past exit that LeakSanitizer cannot put
# down to anyone; leaks of our own code are caught by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Under TSan, glib's own locking is invisible (it is not instrumented).
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/glib_tsan.supp"

nobus "$today" --root "$root" --once >"$work/provision.log" 2>&1 || fail "provisioning run failed"
hive="$root/registry/HKEY_CURRENT_USER.reg"
[ -s "$hive" ] || fail "no settings hive after provisioning"
# Day limit 10.00, warning at 80%, the fastest ticks (100 ms).
printf '"DayLimit"=dword:000003e8\n"warnat"=dword:00000050\n"toch"=dword:0000001f\n' >>"$hive"

today_code() { echo $(( ($(date +%Y) - 2000) * 1000 + 10#$(date +%m) * 50 + 10#$(date +%d) )); }
day="$(today_code)"

# run COST LOG: today's cost COST, a session of norvane-today on the private
# bus with the server listening; the server's lines go to LOG.
run() {
  printf '0 0 0 %s 0 0 0 0 %s 0 0 0 0 %s 0 %s' "$1" "$1" "$1" "$day" >"$root/windows/nv.need"
  cat >"$work/session.sh" <<SESSION
"$server" >"$2" 2>"$work/server-err.log" &
srv=\$!
for i in \$(seq 50); do grep -q '^ready' "$2" && break; sleep 0.1; done
grep -q '^ready' "$2" || { echo "the server did not start"; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY "$today" --root "$root" --ticks 12 >"$work/today.log" 2>&1
rc=\$?
kill \$srv; wait \$srv
exit \$rc
SESSION
  timeout 60 dbus-run-session -- bash "$work/session.sh" >"$work/bus.log" 2>&1
}

run 829 "$work/warn.log" || fail "norvane-today on the private bus failed"
[ "$(date +%s)" ] && [ "$(today_code)" = "$day" ] || skip "the date changed during the test"
n="$(grep -c '^notify ' "$work/warn.log")"
[ "$n" = 1 ] || fail "expected one notice at 82.9%, the server saw $n"
grep -qx 'notify norvane-today|Norvane|Day limit: 82% used|1' "$work/warn.log" ||
  fail "the notice at 82.9% is not \"Day limit: 82% used\" of normal urgency from norvane-today"
[ "$(wc -l <"$work/today.log")" -ge 12 ] || fail "norvane-today did not paint 12 times"

run 1000 "$work/reached.log" || fail "norvane-today on the private bus failed (limit reached)"
n="$(grep -c '^notify ' "$work/reached.log")"
[ "$n" = 1 ] || fail "expected one notice at the limit, the server saw $n"
grep -qx 'notify norvane-today|Norvane|Day limit reached|2' "$work/reached.log" ||
  fail "the notice at the limit is not \"Day limit reached\" of critical urgency"

grep -qix '"notify"=dword:00000001' "$hive" || fail "the first start did not turn notify on"
sed -i 's/^"notify"=dword:00000001$/"notify"=dword:00000000/I' "$hive"
run 1000 "$work/off.log" || fail "norvane-today on the private bus failed (notify off)"
n="$(grep -c '^notify ' "$work/off.log")"
[ "$n" = 0 ] || fail "with notify off, the server saw $n notices"
sed -i 's/^"notify"=dword:00000000$/"notify"=dword:00000001/I' "$hive"

# No session bus: nothing is sent (the debug output says so) and the run is
# as ever.
printf '0 0 0 800 0 0 0 0 800 0 0 0 0 800 0 %s' "$day" >"$root/windows/nv.need"
nobus "$today" --root "$root" --ticks 3 --debug >"$work/nobus.log" 2>"$work/nobus-err.log" ||
  fail "norvane-today without a session bus failed"
grep -q 'notification (no session bus): Norvane: Day limit: 80% used' "$work/nobus-err.log" ||
  fail "without a session bus the notice was not reported as unsent"
echo "PASS"
