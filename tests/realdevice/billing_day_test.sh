#!/usr/bin/env bash
# The billing cycle day on the real device, on this machine's clock: with
# "monthstart" 14 the month counters roll over on the 14th and not on the
# 1st. From the 14th on, counters of the 13th (the previous billing month)
# are reset; before the 14th, counters of the previous calendar month's 20th
# (the same billing month) are kept. Without the setting each gives the
# other outcome, as the calendar month does. The day counters roll over in
# every case.
# Usage: billing_day_test.sh PATH_TO_norvane-today
set -u
today="${1:?usage: billing_day_test.sh PATH_TO_norvane-today}"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; cat "$work"/*.log 2>/dev/null; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

code() { echo $(( ($1 - 2000) * 1000 + 10#$2 * 50 + 10#$3 )); }
start_day="$(date +%F)"
y="$(date +%Y)" m="$(date +%m)" d="$(date +%d)"
if [ "$((10#$d))" -ge 14 ]; then
  period="$(code "$y" "$m" 13)"
  with14=reset without=kept
else
  prev="$(date -d "$y-$m-01 -1 day" +%Y-%m)"
  period="$(code "${prev%-*}" "${prev#*-}" 20)"
  with14=kept without=reset
fi

# check MONTHSTART EXPECTED: a fresh device whose watched entry does not
# exist (no session may add to the counters), the fastest ticks, month and
# day counters from $period; after a dozen paints (a fifth-tick rollover and
# save), the month counters must be EXPECTED.
check() {
  local root="$work/root-$1"
  mkdir -p "$root/registry" "$root/windows"
  {
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n'
    printf '[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n'
    printf '"connect"=hex:6e,00,6f,00,6e,00,65,00,00,00\n"toch"=dword:0000001f\n'
    [ "$1" = 1 ] || printf '"monthstart"=dword:%08x\n' "$1"
  } >"$root/registry/HKEY_CURRENT_USER.reg"
  printf '3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 %s' "$period" >"$root/windows/nv.need"
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work" \
    "$today" --root "$root" --ticks 12 >"$work/run-$1.log" 2>&1 || fail "norvane-today (monthstart $1) failed"
  local saved
  saved="$(cat "$root/windows/nv.need")"
  local want="3600 2048 512 150 0 1800 1024 256 75 0 0 0 0 0 0 $period"
  [ "$2" = reset ] && want="3600 2048 512 150 0 0 0 0 0 0 0 0 0 0 0 $period"
  [ "$(date +%F)" = "$start_day" ] || skip "the date changed during the test"
  [ "$saved" = "$want" ] || fail "monthstart $1 on $start_day with counters of $period: expected the month $2, \
the counter file holds \"$saved\", not \"$want\""
}

check 14 "$with14"
check 1 "$without"
echo "PASS (today $start_day: with monthstart 14 the month is $with14, without it $without)"
