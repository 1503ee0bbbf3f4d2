#!/usr/bin/env bash
# norvane-today headless on the real device, in fresh device folders: what
# it says on standard error at start and after SIGHUP.
# 1. a watched interface that does not exist is named, with the ones that do;
# 2. "Disconnect on exceed" on the default route's interface is warned of at
#    start and after a reload that turns it on; a hive damaged by hand and
#    reloaded is reported with its path and line;
# 3. an unwritable device folder names the folder and the system's reason;
# 4. without HOME the home comes from the password database, and a user
#    without one gets a clear stop, never a folder under the current one.
# Steps needing another user (3 as root, 4) are skipped when setpriv is
# missing or the test does not run as root.
# Usage: host_notices_test.sh PATH_TO_norvane-today
set -u
today="${1:?usage: host_notices_test.sh PATH_TO_norvane-today}"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
pid=
fail() { echo "FAIL: $*"; cat "$work/err" 2>/dev/null; exit 1; }
export -n DISPLAY WAYLAND_DISPLAY
unset DISPLAY WAYLAND_DISPLAY

hex() {  # a 60-byte UTF-16LE text field as .reg hex
  python3 -c 'import sys; b = sys.argv[1].encode("utf-16-le").ljust(60, b"\0"); print(",".join("%02x" % c for c in b))' "$1"
}
settings() {  # settings FOLDER CONNECT DISCONNECT
  mkdir -p "$1/registry"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n"connect"=hex:%s\n"Disconnect"=dword:%08x\n' \
    "$(hex "$2")" "$3" >"$1/registry/HKEY_CURRENT_USER.reg"
}
route="$(awk 'NR > 1 && $2 == "00000000" { print $1; exit }' /proc/net/route)"
some="$(ls /sys/class/net | grep -vx lo | head -1)"

# 1. A watched interface that does not exist.
missing="nv$$x"
settings "$work/a" "$missing" 0
"$today" --root "$work/a" --once >"$work/out" 2>"$work/err" || fail "run 1 failed"
grep -q "the watched interface \"$missing\" does not exist; this machine has .*$some" "$work/err" ||
  fail "the missing interface was not named with the ones there are"

# 2. The cut-off warning, at start and after reloads; a damaged hive at a reload.
if [ -n "$route" ]; then
  settings "$work/b" "$route" 1
  "$today" --root "$work/b" --once >"$work/out" 2>"$work/err" || fail "run 2 failed"
  grep -q "\"Disconnect on exceed\" is on and the watched interface $route carries the default route" "$work/err" ||
    fail "no warning at start"
  settings "$work/c" "$route" 0
  "$today" --root "$work/c" --headless >"$work/out" 2>"$work/err" &
  pid=$!
  sleep 1
  grep -q "Disconnect on exceed" "$work/err" && fail "a warning with the option off"
  settings "$work/c" "$route" 1
  kill -HUP "$pid"
  sleep 1
  grep -q "\"Disconnect on exceed\" is on" "$work/err" || fail "no warning after the reload that turned it on"
  printf 'this is no value\n' >>"$work/c/registry/HKEY_CURRENT_USER.reg"
  kill -HUP "$pid"
  sleep 1
  grep -q "the settings were not reloaded: $work/c/registry/HKEY_CURRENT_USER.reg: line [0-9]*" "$work/err" ||
    fail "the damaged hive was not reported at the reload"
  kill -TERM "$pid"
  wait "$pid"
  pid=
else
  echo "step 2 skipped: this machine has no default route"
fi

# 3. An unwritable device folder.
as_other=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null && as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if [ "$(id -u)" != 0 ] || [ ${#as_other[@]} -gt 0 ]; then
  "$today" --root "$work/d" --once >/dev/null 2>&1 || fail "the first run of step 3 failed"
  chmod 0555 "$work/d" "$work/d/registry"
  chmod 0755 "$work"
  "${as_other[@]}" "$today" --root "$work/d" --once >"$work/out" 2>"$work/err"
  rc=$?
  chmod 0755 "$work/d" "$work/d/registry"
  [ "$rc" = 1 ] || fail "an unwritable folder gave status $rc"
  grep -q "cannot write the .*, $work/d/registry: Permission denied" "$work/err" ||
    fail "the unwritable folder and the reason were not named"
else
  echo "step 3 skipped: setpriv is missing"
fi

# 4. No HOME.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  mkdir -p "$work/cwd"
  chmod 0777 "$work/cwd"
  # A user the password database does not know.
  uid=$((60000 + $$ % 5000))
  while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
  (cd "$work/cwd" && setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env -u HOME -u XDG_DATA_HOME "$today" --once >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" = 1 ] || fail "no home gave status $rc"
  grep -q "no home folder: HOME is not set and the password database has no home for user $uid" "$work/err" ||
    fail "no clear message without a home"
  [ -e "$work/cwd/.local" ] && fail "a device folder was made under the current folder"
else
  echo "step 4 skipped: needs root and setpriv"
fi
echo PASS
