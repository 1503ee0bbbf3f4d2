#!/usr/bin/env bash
# The SDL screen window under a virtual X display (an Xvfb of this run), one
# part per run:
#   probe          the probe program gets a replay of window events (taps, a
#                  hold, keys, typed text, snapshots, the close button); the
#                  script checks what arrived and that the snapshots show the
#                  screen zoomed and changed by a tap.
#   today          norvane-today on a fresh device folder, real device: a tap
#                  on the item's middle flips its view, a tap-and-hold opens
#                  the main menu (both seen as changes of the screen below the
#                  clock), the close button ends it in order; at 480x640 the
#                  window is that size.
#   zoom_fit       without --zoom the window is the largest zoom that fits
#                  80% of the display's height.
#   message_boxes  the host's message boxes are shown and answered.
#   headless       a named display that cannot be opened falls back to
#                  headless with a note; without a display it runs headless;
#                  options that need a window are refused. (No Xvfb needed.)
# The keyboard parts are xvfb_keyboard.sh.
# Exit 77 (skipped) where Xvfb is missing.
# Usage: xvfb_test.sh PART PATH_TO_sdl_probe PATH_TO_norvane-today
set -u
part="${1:?usage: xvfb_test.sh PART PATH_TO_sdl_probe PATH_TO_norvane-today}"
probe="${2:?usage: xvfb_test.sh PART PATH_TO_sdl_probe PATH_TO_norvane-today}"
today="${3:?usage: xvfb_test.sh PART PATH_TO_sdl_probe PATH_TO_norvane-today}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/xvfb_lib.sh"

run_today() { "$today" "$@" >"$work/out" 2>"$work/err"; }
header_size() { od -An -tu1 -j16 -N8 "$1" | tr -s ' '; }

part_probe() {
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
  xvfb_start 800x800x24
  "$probe" "$work/root" "$work/replay" 2 >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" = 0 ] || fail "probe exit status $rc"

  local line
  for line in "down 120 40" "flip 1" "down 10 300" "key 40" "key 13" "char 13" "char 97" "char 233" \
    "posted" "closed 1"; do
    grep -qx -- "$line" "$work/out" || fail "no line \"$line\""
  done
  grep -q "^up 120 40 " "$work/out" || fail "the short tap did not come up at its point"
  local held ticks
  held="$(sed -n 's/^up 12 300 \([0-9]*\)$/\1/p' "$work/out")"
  [ -n "$held" ] && [ "$held" -ge 500 ] || fail "the hold was not held 500 ms or more (held: ${held:-none})"
  grep -q "^flip 2" "$work/out" && fail "the hold flipped like a short tap"
  ticks="$(sed -n 's/^ticks //p' "$work/out")"
  [ "${ticks:-0}" -ge 5 ] || fail "timers did not run while the window waited (ticks: ${ticks:-none})"

  # The snapshots: 480 x 640 (zoom 2), yellow before the tap, blue after.
  local png size
  for png in before after; do
    [ -s "$work/$png.png" ] || fail "no snapshot $png.png"
    size="$(header_size "$work/$png.png")"
    [ "$size" = " 0 0 1 224 0 0 2 128" ] || fail "$png.png is not 480 x 640 (header bytes:$size)"
  done
  cmp -s "$work/before.png" "$work/after.png" && fail "the tap did not change the screen"
}

part_today() {
  # At 240x320 the item lies under the title bar (26 px) and the date line
  # (20 px), 24 px high: its middle is (120, 58). Zoom 2 doubles every row, so
  # the clock ends at window row 51 and the soft-key bar starts at row 588.
  cat >"$work/today.replay" <<REPLAY
300  snapshot $work/t-before.png
400  down 120 58
450  up 120 58
900  snapshot $work/t-flipped.png
1000 down 120 58
1800 up 120 58
2300 snapshot $work/t-menu.png
2400 close
REPLAY
  xvfb_start 800x800x24
  run_today --root "$work/today-root" --zoom 2 --replay "$work/today.replay"
  local rc=$?
  [ "$rc" = 0 ] || fail "norvane-today exit status $rc"
  [ -s "$work/today-root/registry/HKEY_LOCAL_MACHINE.reg" ] || fail "the device folder was not provisioned"
  band() {  # band A B: 0 when the rows between clock and soft keys are the same
    python3 "$here/png_rows.py" "$1" "$2" 52 587 >/dev/null
  }
  if command -v python3 >/dev/null; then
    band "$work/t-before.png" "$work/t-flipped.png"
    [ $? = 1 ] || fail "the tap on the item's middle did not flip its view"
    band "$work/t-flipped.png" "$work/t-menu.png"
    [ $? = 1 ] || fail "the tap-and-hold did not open the menu"
  else
    cmp -s "$work/t-before.png" "$work/t-flipped.png" && fail "the tap did not change the screen"
    cmp -s "$work/t-flipped.png" "$work/t-menu.png" && fail "the hold did not change the screen"
  fi

  printf '200 snapshot %s\n300 close\n' "$work/t-large.png" >"$work/large.replay"
  run_today --root "$work/today-root" --screen 480x640 --replay "$work/large.replay" || fail "480x640 run failed"
  local size
  size="$(header_size "$work/t-large.png")"
  [ "$size" = " 0 0 1 224 0 0 2 128" ] || fail "the 480x640 screen is not 480 x 640 (header bytes:$size)"
}

part_zoom_fit() {
  command -v python3 >/dev/null || skip "python3 is not installed (reads the snapshots)"
  # No --zoom: 320 x 2 = 640 fits 80% of 800 rows, x 3 would not; on a
  # 1600 x 1200 display x 3 (960) does.
  local display size
  printf '200 snapshot %s\n300 close\n' "$work/t-fit.png" >"$work/fit.replay"
  for display in 800x800:480 1600x1200:720; do
    xvfb_start "${display%:*}x24"
    rm -f "$work/t-fit.png"
    run_today --root "$work/today-root" --replay "$work/fit.replay" || fail "run on ${display%:*} failed"
    size="$(python3 "$here/png_rows.py" "$work/t-fit.png" "$work/t-fit.png" 0 0)"
    [ "$size" = "${display#*:}x$((${display#*:} * 4 / 3))" ] || fail "on ${display%:*} the window is $size"
  done
}

part_message_boxes() {
  command -v python3 >/dev/null || skip "python3 is not installed (reads the snapshots)"
  # A watched interface that does not exist is told at start, and a connect
  # request for it (a tap on the icon) fails in a box too, instead of
  # bringing up another interface. (240, 320) of the window is the middle of
  # a box, the plain watermark without one. The steps leave room for a
  # loaded machine (a second and more between steps): the first box comes
  # after the start, the failed connect's from a worker.
  mkdir -p "$work/box-root/registry"
  local missing="nv$$x" boxes
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n"connect"=hex:%s\n' \
    "$(python3 -c 'import sys; b = sys.argv[1].encode("utf-16-le").ljust(60, b"\0"); print(",".join("%02x" % c for c in b))' "$missing")" \
    >"$work/box-root/registry/HKEY_CURRENT_USER.reg"
  cat >"$work/box.replay" <<REPLAY
1500 snapshot $work/box1.png
1800 key enter
3300 snapshot $work/box2.png
3600 down 10 58
3650 up 10 58
6900 snapshot $work/box3.png
7200 key enter
7500 close
REPLAY
  xvfb_start 800x800x24
  run_today --root "$work/box-root" --zoom 2 --replay "$work/box.replay" || fail "the run with a missing interface failed"
  grep -q "the watched interface \"$missing\" does not exist" "$work/err" || fail "no notice of the missing interface"
  grep -q "cannot connect $missing" "$work/err" || fail "the connect request did not fail"
  boxes="$(python3 "$here/png_pixel.py" "$work/box1.png" 240,320 "$work/box2.png" 240,320 "$work/box3.png" 240,320 |
    tr '\n' ' ')"
  [ "$boxes" = "FFFFFF F2F5FA FFFFFF " ] || fail "the boxes were not shown and answered (pixels: $boxes)"
}

part_headless() {
  # A display that is named but cannot be opened: headless, with a note.
  local dead=$((300 + $$ % 600)) opt
  while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done
  DISPLAY=":$dead" timeout 20 "$today" --root "$work/today-root" --once >"$work/out" 2>"$work/err" ||
    fail "the run on a dead display failed"
  [ "$(wc -l <"$work/out")" = 1 ] || fail "the run on a dead display printed no line"
  grep -q "running headless" "$work/err" || fail "the run on a dead display gave no note"

  env -u DISPLAY -u WAYLAND_DISPLAY "$today" --root "$work/today-root" --once >"$work/out" 2>"$work/err" ||
    fail "headless run failed"
  [ -s "$work/err" ] && fail "a run without a display gave a note: $(cat "$work/err")"
  [ "$(wc -l <"$work/out")" = 1 ] || fail "headless run did not print one line"
  printf '200 snapshot %s\n300 close\n' "$work/t-large.png" >"$work/large.replay"
  env -u DISPLAY -u WAYLAND_DISPLAY "$today" --root "$work/today-root" --replay "$work/large.replay" \
    >"$work/out" 2>"$work/err"
  [ $? = 1 ] && grep -q "needs the window" "$work/err" || fail "--replay without a display was not refused"
  "$today" --zoom 9 >"$work/out" 2>"$work/err"
  [ $? = 2 ] && grep -q -- "--zoom needs a whole number from 1 to 8" "$work/err" || fail "--zoom 9 was not refused"
  "$today" --headless --zoom 2 >"$work/out" 2>"$work/err"
  [ $? = 2 ] || fail "--zoom with --headless was not refused"
  "$today" --help >"$work/out" || fail "--help failed"
  for opt in --headless --root --screen --zoom --replay --simulated --debug --once --ticks --library --help; do
    grep -q -- "^  $opt" "$work/out" || fail "--help does not list $opt"
  done
}

case "$part" in
  probe | today | zoom_fit | message_boxes) xvfb_need ;;
  headless) ;;
  *) echo "unknown part \"$part\""; exit 2 ;;
esac
"part_$part"
echo "PASS"
