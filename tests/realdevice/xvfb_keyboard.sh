#!/usr/bin/env bash
# The keyboard around dialogs and menus, driven with xdotool; run by
# xvfb_test.sh under xvfb-run. norvane-today (zoom 2, the item selectable,
# the action key opening the main menu) gets real X key presses and clicks
# once a second; its replay takes a snapshot half a second after each. The
# script prints one line per snapshot: "k STATE" (see xvfb_test.sh).
# Usage: keyboard.sh PATH_TO_norvane-today WORK_FOLDER
set -u
today="$1"
work="$2"
pixel="$(cd "$(dirname "$0")" && pwd)/png_pixel.py"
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
last=26
{
  for ((k = 0; k <= last; ++k)); do echo "$((k * 1000 + 800)) snapshot $work/k$k.png"; done
  echo "$((last * 1000 + 1200)) close"
} >"$work/kbd.replay"
"$today" --root "$root" --zoom 2 --replay "$work/kbd.replay" >"$work/kbd.out" 2>"$work/kbd.err" &
pid=$!
wid="$(xdotool search --sync --name '^Norvane$' | head -1)"
t0=$(date +%s%3N)
xdotool windowfocus --sync "$wid"
at() {  # at K COMMAND...: runs COMMAND 300 ms into second K
  local d=$((t0 + $1 * 1000 + 300 - $(date +%s%3N)))
  ((d > 0)) && sleep "$(printf '%d.%03d' $((d / 1000)) $((d % 1000)))"
  shift
  "$@"
}
key() { xdotool key --delay 50 "$@"; }
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
# The main menu from the action key, then the item N places from its end.
dialog() { key Return; for ((i = 0; i < $1; ++i)); do key Up; done; key Return; }
at 1 key Down         # select the item
at 2 dialog 6         # Tariff
at 3 click 276 190    # into its block size edit
at 4 key Escape
at 5 key Up           # the Today screen has the keys again
at 6 key Down
at 6 dialog 5         # Settings
at 7 click 208 244    # the colour drop-down: open...
at 8 click 208 244    # ...and closed again
at 9 key Escape
at 10 key Up
at 11 key Down
at 11 dialog 3        # Limits
at 13 key Escape
at 14 key Up
at 15 key Down
at 15 dialog 4        # Custom view
at 17 key Escape
at 18 key Up
at 19 key Down
at 19 dialog 1        # About
at 21 key Escape
at 22 key Up
at 23 key Down
at 23 key Return      # the main menu
at 24 key Escape
at 25 key Up
wait "$pid"
echo "exit $?"
# What each snapshot shows: U the item unselected, S selected (the highlight
# at its right end), D a dialog over it, M the main menu open beside it.
for ((k = 0; k <= last; ++k)); do
  read -r right middle < <(python3 "$pixel" "$work/k$k.png" 460,116 276,190 | tr '\n' ' ')
  case "$right/$middle" in
    F2F5FA/F2F5FA) state=U ;;
    1E5AC8/F2F5FA) state=S ;;
    1E5AC8/FFFFFF) state=M ;;
    FFFFFF/*) state=D ;;
    *) state="?($right/$middle)" ;;
  esac
  echo "$k $state"
done
