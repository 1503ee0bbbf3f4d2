#!/usr/bin/env bash
# The keyboard around one dialog, the main menu or the start-up message box,
# driven with xdotool under an Xvfb of this run: Escape cancels the dialog
# (after a click into an edit or onto a drop-down where the dialog has one)
# or closes the menu, Enter closes the box that tells of a watched interface
# that does not exist, and afterwards Up, Down and Enter reach the Today
# screen again.
# norvane-today (zoom 2, the item selectable, the action key opening the main
# menu) gets real X key presses and clicks at the start of a second of its
# replay; the replay takes a snapshot 500 ms into each second, and every
# second has a state the snapshot must show.
# Exit 77 (skipped) where Xvfb, xdotool or python3 is missing.
# Usage: xvfb_keyboard.sh tariff|settings|limits|custom_view|about|menu|startup_box PATH_TO_norvane-today
set -u
group="${1:?usage: xvfb_keyboard.sh GROUP PATH_TO_norvane-today}"
today="${2:?usage: xvfb_keyboard.sh GROUP PATH_TO_norvane-today}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/xvfb_lib.sh"

xvfb_need
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v python3 >/dev/null || skip "python3 is not installed (reads the snapshots)"

# What each second's snapshot must show: U the item unselected, S selected
# (the highlight at its right end), D a dialog over it, M the main menu open
# beside it. Each run ends with Down and Enter opening the menu again.
case "$group" in
  tariff) want="0:U 1:S 3:D 4:S 5:U 6:M" last=6 ;;
  settings) want="0:U 2:D 3:D 4:S 5:U 6:M" last=6 ;;
  limits | custom_view | about) want="0:U 2:D 3:S 4:U 5:M" last=5 ;;
  menu) want="0:U 1:M 2:S 3:U 4:M" last=4 ;;
  startup_box) want="1:U 2:S 3:U 4:M" last=4 ;;
  *) echo "unknown keyboard group \"$group\""; exit 2 ;;
esac

root="$work/kbd-root"
mkdir -p "$root/registry"
item='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Today\Items\Norvane'
{
  printf 'Windows Registry Editor Version 5.00\n'
  for k in 'SOFTWARE' 'SOFTWARE\Microsoft' 'SOFTWARE\Microsoft\Today' 'SOFTWARE\Microsoft\Today\Items'; do
    printf '\n[HKEY_LOCAL_MACHINE\\%s]\n' "$k"
  done
  printf '\n[%s]\n"Selectability"=dword:00000002\n' "$item"
} >"$root/registry/HKEY_LOCAL_MACHINE.reg"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n"action"=dword:00000002\n' \
  >"$root/registry/HKEY_CURRENT_USER.reg"
if [ "$group" = startup_box ]; then  # a watched interface that does not exist: a box at start
  printf '"connect"=hex:%s\n' "$(python3 -c 'import sys; b = sys.argv[1].encode("utf-16-le").ljust(60, b"\0"); print(",".join("%02x" % c for c in b))' "nv$$x")" \
    >>"$root/registry/HKEY_CURRENT_USER.reg"
fi
{
  for ((k = 0; k <= last; ++k)); do
    echo "$((k * 1000 + 500)) snapshot $work/k$k.png"
    # The box at start, just before the key that closes it: a loaded machine
    # may show it later than the first snapshot, never later than that key.
    [ "$group" = startup_box ] && [ "$k" = 0 ] && echo "950 snapshot $work/kbox.png"
  done
  echo "$((last * 1000 + 600)) close"
} >"$work/kbd.replay"

xvfb_start 800x800x24
"$today" --root "$root" --zoom 2 --replay "$work/kbd.replay" >"$work/out" 2>"$work/err" &
pid=$!
cleanup() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }  # a failed run stops it early
running() { kill -0 "$pid" 2>/dev/null || fail "norvane-today ended before its first snapshot"; }
find_window() { running && wid="$(xdotool search --name '^Norvane$' 2>/dev/null | head -1)" && [ -n "$wid" ]; }
wait_for 20 find_window || fail "no window named Norvane"
xdotool windowfocus --sync "$wid"
# The replay's clock: the first snapshot is due 500 ms into it.
first_snapshot() { [ -s "$work/k0.png" ] || { running && false; }; }
wait_for 20 first_snapshot || fail "no first snapshot"
t0=$(($(date +%s%3N -r "$work/k0.png") - 500))
at() {  # at K COMMAND...: runs COMMAND at the start of second K
  local d=$((t0 + $1 * 1000 - $(date +%s%3N)))
  ((d > 0)) && sleep "$(printf '%d.%03d' $((d / 1000)) $((d % 1000)))"
  shift
  "$@"
}
key() { xdotool key --delay 50 "$@"; }
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
# The main menu from the action key, then the item N places from its end.
dialog() { key Return; for ((i = 0; i < $1; ++i)); do key Up; done; key Return; }
again() { key Down; key Return; }  # the Today screen has the keys again
case "$group" in
  tariff)
    at 1 key Down       # select the item
    at 2 dialog 6
    at 3 click 276 190  # into its block size edit
    at 4 key Escape
    at 5 key Up
    at 6 again ;;
  settings)
    at 1 key Down
    at 1 dialog 5
    at 2 click 208 244  # the colour drop-down: open...
    at 3 click 208 244  # ...and closed again
    at 4 key Escape
    at 5 key Up
    at 6 again ;;
  limits | custom_view | about)
    declare -A place=([limits]=3 [custom_view]=4 [about]=1)
    at 1 key Down
    at 1 dialog "${place[$group]}"
    at 3 key Escape
    at 4 key Up
    at 5 again ;;
  menu)
    at 1 key Down
    at 1 key Return     # the main menu
    at 2 key Escape
    at 3 key Up
    at 4 again ;;
  startup_box)
    at 1 key Return     # OK on the box
    at 2 key Down
    at 3 key Up
    at 4 again ;;
esac
wait "$pid"
rc=$?
[ "$rc" = 0 ] || fail "norvane-today under xdotool: exit status $rc"

args=()
for ((k = 0; k <= last; ++k)); do args+=("$work/k$k.png" 460,116 276,190); done
mapfile -t px < <(python3 "$here/png_pixel.py" "${args[@]}")
states=""
for ((k = 0; k <= last; ++k)); do
  right="${px[2 * k]:-}" middle="${px[2 * k + 1]:-}"
  case "$right/$middle" in
    F2F5FA/F2F5FA) state=U ;;
    C4D8F6/F2F5FA) state=S ;;
    C4D8F6/FFFFFF) state=M ;;
    FFFFFF/*) state=D ;;
    *) state="?($right/$middle)" ;;
  esac
  states+="$k:$state "
done
for w in $want; do
  [[ " $states" == *" $w "* ]] || fail "$group, second ${w%:*}: expected ${w#*:}, states: $states"
done
if [ "$group" = startup_box ]; then  # the box was there to be closed: (240, 320) is its middle
  grep -q "does not exist" "$work/err" || fail "no notice of the missing interface"
  box="$(python3 "$here/png_pixel.py" "$work/kbox.png" 240,320)"
  [ "$box" = FFFFFF ] || fail "no box at start (pixel $box)"
fi
echo "PASS"
