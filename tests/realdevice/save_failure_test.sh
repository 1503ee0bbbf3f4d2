#!/usr/bin/env bash
# A counter save that fails is told: norvane-today on a device folder on a
# small file system of the test's own (a tmpfs in a private mount
# namespace) that the test then fills says once that it cannot save its
# counters, however many saves fail, and `norvane status` shows it until a
# save lands again, which is said too. Exit 77 (skipped) where a private
# mount namespace or a tmpfs cannot be made (not root, no unshare).
# Usage: save_failure_test.sh PATH_TO_norvane PATH_TO_norvane-today
set -u
norvane="${1:?usage: save_failure_test.sh NORVANE NORVANE_TODAY}"
today="${2:?usage: save_failure_test.sh NORVANE NORVANE_TODAY}"
skip() { echo "SKIP: $*"; exit 77; }
command -v unshare >/dev/null || skip "unshare is not installed (package util-linux)"
[ "$(id -u)" = 0 ] || skip "a tmpfs of the test's own needs root"
unshare -m --propagation private true 2>/dev/null || skip "no private mount namespace here"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

unshare -m --propagation private bash -s "$norvane" "$today" "$work" <<'INNER'
set -u
norvane=$1 today=$2 work=$3
fail() { echo "FAIL: $*"; cat "$work/err" 2>/dev/null; kill "$meter" 2>/dev/null; exit 1; }
disk="$work/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=1m tmpfs "$disk" || { echo "SKIP: cannot mount a tmpfs"; exit 77; }
root="$disk/device"
mkdir -p "$root/registry"
# The fastest ticks: a counter save every half second.
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n"toch"=dword:0000001f\n' \
  >"$root/registry/HKEY_CURRENT_USER.reg"
"$today" --simulated --quiet --root "$root" 2>"$work/err" &
meter=$!
wait_for() {  # COMMAND...: up to 20 s until it succeeds
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}
wait_for test -s "$root/windows/nv.need" || fail "no counter save"
wait_for test -s "$root/.norvane.lock" || fail "no lock file"
"$norvane" --root "$root" status | grep -q Warning && fail "a warning before any save failed"

dd if=/dev/zero of="$disk/fill" bs=4k 2>/dev/null  # until the disk is full
wait_for grep -q "cannot save the counters (the disk is full)" "$work/err" || fail "the failed save was not told"
sleep 2  # four more saves, failing
n=$(grep -c "cannot save the counters" "$work/err")
[ "$n" = 1 ] || fail "the failing saves were told $n times"
status=$("$norvane" --root "$root" status) || fail "status on a full disk"
echo "$status" | grep -q "^Warning: counter save failing since .*: the disk is full" ||
  fail "status does not show the failing save: $status"
"$norvane" --root "$root" status --json | python3 -c '
import json, sys
e = json.load(sys.stdin)["save_error"]
sys.exit(0 if e and e.endswith("the disk is full") else "save_error: %r" % e)' || fail "status --json"

rm -f "$disk/fill"
wait_for grep -q "the counters are saved again" "$work/err" || fail "the landed save was not told"
"$norvane" --root "$root" status | grep -q Warning && fail "the warning outlived the failure"
"$norvane" --root "$root" status --json | python3 -c '
import json, sys
sys.exit(0 if json.load(sys.stdin)["save_error"] is None else 1)' || fail "save_error after the failure"
kill -TERM "$meter"
wait "$meter" || fail "norvane-today's stop"
umount "$disk"
echo PASS
INNER
