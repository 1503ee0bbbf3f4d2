#!/usr/bin/env bash
# The SDL screen window under a virtual X display (Xvfb): the probe program
# gets a replay of window events (taps, a hold, keys, typed text, snapshots,
# the close button) and the script checks what arrived and that the snapshots
# show the screen zoomed and changed by a tap. Exit 77 (skipped) where
# xvfb-run is missing.
# Usage: xvfb_test.sh PATH_TO_sdl_probe
set -u
probe="${1:?usage: xvfb_test.sh PATH_TO_sdl_probe}"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; echo "--- probe output:"; cat "$work/out" 2>/dev/null; cat "$work/err" 2>/dev/null; exit 1; }

command -v xvfb-run >/dev/null || skip "xvfb-run is not installed (package xvfb)"
command -v Xvfb >/dev/null || skip "Xvfb is not installed (package xvfb)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Zoom 2: screen point (120, 40) is window pixel (241, 81).
cat >"$work/replay" <<REPLAY
# a short tap, a hold of a second, keys and text, then close
100  snapshot $work/before.png
200  down 120 40
250  up 120 40
600  snapshot $work/after.png
700  down 10 300
720  move 12 300
1800 up 12 300
1900 key down
1950 key enter
2000 text aé
2300 close
REPLAY

# Under ASan the display libraries (D-Bus, the X11 modules that SDL loads and
# unloads) keep allocations past exit that LeakSanitizer cannot put down to
# anyone; leaks of our own code are caught by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
xvfb-run -a -s "-screen 0 800x800x24 -nolisten tcp" \
  "$probe" "$work/root" "$work/replay" 2 >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 0 ] || fail "probe exit status $rc"

expect() { grep -qx -- "$1" "$work/out" || fail "no line \"$1\""; }
expect "down 120 40"
expect "flip 1"
expect "down 10 300"
expect "key 40"
expect "key 13"
expect "char 13"
expect "char 97"
expect "char 233"
expect "posted"
expect "closed 1"
grep -q "^up 120 40 " "$work/out" || fail "the short tap did not come up at its point"
held="$(sed -n 's/^up 12 300 \([0-9]*\)$/\1/p' "$work/out")"
[ -n "$held" ] && [ "$held" -ge 500 ] || fail "the hold was not held 500 ms or more (held: ${held:-none})"
grep -q "^flip 2" "$work/out" && fail "the hold flipped like a short tap"
ticks="$(sed -n 's/^ticks //p' "$work/out")"
[ "${ticks:-0}" -ge 5 ] || fail "timers did not run while the window waited (ticks: ${ticks:-none})"

# The snapshots: 480 x 640 (zoom 2), yellow before the tap, blue after.
for png in before after; do
  [ -s "$work/$png.png" ] || fail "no snapshot $png.png"
  size="$(od -An -tu1 -j16 -N8 "$work/$png.png" | tr -s ' ')"
  [ "$size" = " 0 0 1 224 0 0 2 128" ] || fail "$png.png is not 480 x 640 (header bytes:$size)"
done
cmp -s "$work/before.png" "$work/after.png" && fail "the tap did not change the screen"
echo "PASS"
