#!/usr/bin/env bash
# The hosts on a device folder: a second norvane-today or a norvane-sim on a
# folder in use refuses to start, naming the folder and the running pid; a
# lock left by a killed instance does not block; SIGTERM at any moment (also
# while a large hive loads, and with --once or --ticks) ends norvane-today
# promptly with status 0; a clean stop saves the counters; a meter whose
# standard output is gone (its reader closed the pipe) stops in the same
# order, whether SIGPIPE is ignored or not, and the next one may start.
# Usage: host_stops_test.sh NORVANE-TODAY NORVANE-SIM
set -uo pipefail
today=$1
sim=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/host-stops-$$-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Waits up to $2 seconds for process $1 to end; its status in $status.
wait_for() {
  local pid=$1 limit=$2 waited=0
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    (( waited > limit * 10 )) && return 1
  done
  wait "$pid"
  status=$?
  return 0
}

# Waits until process $1 has taken SIGTERM into its own hands (blocked or
# caught): a signal before that point ends any program by default, before
# its main has run, which is not a stop the program can order.
wait_handles_term() {
  local pid=$1 blk cgt
  for _ in $(seq 600); do
    blk=$(awk '/^SigBlk:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || return 0
    cgt=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || return 0
    [[ -z "$blk" ]] && return 0
    (( (0x$blk | 0x$cgt) & 0x4000 )) && return 0
    sleep 0.01
  done
}

# Starts norvane-today on folder $1 with further options; its pid in $pid,
# once it has printed its first line.
start_today() {
  local root=$1
  shift
  "$today" --simulated --headless --root "$root" "$@" >"$root.out" 2>"$root.err" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    [[ -s "$root.out" ]] && return 0
    sleep 0.1
  done
  fail "norvane-today did not start on $root: $(cat "$root.err")"
}

echo "== a second instance on a folder in use is refused"
root="$work/device"
start_today "$root"
first=$pid
timeout 10 "$today" --simulated --headless --root "$root" --once >"$work/second.out" 2>"$work/second.err"
rc=$?
[[ $rc -ne 0 && $rc -ne 124 ]] || fail "second norvane-today: status $rc"
grep -q -- "$root" "$work/second.err" || fail "the refusal does not name the folder: $(cat "$work/second.err")"
grep -q -- "pid $first" "$work/second.err" || fail "the refusal does not name pid $first: $(cat "$work/second.err")"
[[ ! -s "$work/second.out" ]] || fail "the refused instance painted"
printf 'advance 1s\n' >"$work/one.scn"
timeout 10 "$sim" --root "$root" "$work/one.scn" >"$work/sim.out" 2>"$work/sim.err"
rc=$?
[[ $rc -ne 0 && $rc -ne 124 ]] || fail "norvane-sim on a folder in use: status $rc"
grep -q -- "pid $first" "$work/sim.err" || fail "norvane-sim's refusal: $(cat "$work/sim.err")"

echo "== a lock left by a killed instance does not block"
kill -KILL "$first"
wait "$first" 2>/dev/null
timeout 20 "$today" --simulated --headless --root "$root" --once >"$work/third.out" 2>"$work/third.err" ||
  fail "after the kill: $(cat "$work/third.err")"

echo "== a clean stop saves the counters"
root="$work/fresh"
start_today "$root"
[[ ! -e "$root/windows/nv.need" ]] || fail "saved before the stop already; the case shows nothing"
kill -TERM "$pid"
wait_for "$pid" 10 || fail "no stop within 10 s"
(( status == 0 )) || fail "stopped with status $status"
[[ -s "$root/windows/nv.need" ]] || fail "the clean stop saved no counters"

echo "== a status-bar meter whose reader is gone stops in order and lets the folder go"
# The bar's way: SIGPIPE ignored (inherited), standard output a pipe whose
# reader takes one line and closes it. Ticks every 100 ms, so the next
# paint after the close meets the closed pipe.
root="$work/bar"
mkdir -p "$root/registry"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n"toch"=dword:0000001f\n' \
  >"$root/registry/HKEY_CURRENT_USER.reg"
mkfifo "$work/bar.pipe"
for ignore in "" "-"; do  # SIGPIPE ignored, then default
  how=${ignore:-ignored}
  rm -f "$root/windows/nv.need"
  head -n 1 <"$work/bar.pipe" >/dev/null &
  pids+=("$!")
  ( trap "$ignore" PIPE; exec "$today" --simulated --headless --root "$root" >"$work/bar.pipe" 2>"$work/bar.err" ) &
  pid=$!
  pids+=("$pid")
  wait_for "$pid" 20 || fail "SIGPIPE ${how}: the meter runs on after its reader closed the pipe"
  (( status == 0 )) || fail "SIGPIPE ${how}: stopped with status $status: $(cat "$work/bar.err")"
  grep -q "standard output is closed" "$work/bar.err" || fail "SIGPIPE ${how}: no word of the stop: $(cat "$work/bar.err")"
  [[ -s "$root/windows/nv.need" ]] || fail "SIGPIPE ${how}: the stop saved no counters"
  timeout 20 "$today" --simulated --headless --root "$root" --once >/dev/null 2>"$work/next.err" ||
    fail "SIGPIPE ${how}: the next meter is refused: $(cat "$work/next.err")"
done

echo "== SIGTERM at any moment, also while a large hive loads"
big="$work/big"
mkdir -p "$big/registry"
{
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Big]\n'
  for i in $(seq 6000); do printf '"v%d"=dword:%08x\n' "$i" "$i"; done
} >"$big/registry/HKEY_CURRENT_USER.reg"
# How long a start takes on this build (a sanitizer build is far slower):
# the stops come at fractions of it, so most land while the hive loads.
begin=$(date +%s.%N)
timeout 120 "$today" --simulated --headless --root "$big" --once >/dev/null 2>&1 || fail "no start on the large hive"
start=$(awk -v b="$begin" -v e="$(date +%s.%N)" 'BEGIN { printf "%.3f", e - b }')
limit=$(awk -v s="$start" 'BEGIN { printf "%d", 3 * s + 10 }')
echo "one start: ${start} s; a stop must end it within ${limit} s"
# The real device (this machine's interfaces, only read) and the simulated.
for device in "" "--simulated"; do
  for mode in "" "--once" "--ticks 100000"; do
    for part in 0.2 0.8 1.5; do
      delay=$(awk -v p="$part" -v s="$start" 'BEGIN { d = p * s; printf "%.3f", d < 0.05 ? 0.05 : d }')
      what="${device:-real} ${mode:-no option}"
      # shellcheck disable=SC2086
      "$today" $device --headless --root "$big" $mode >/dev/null 2>"$work/big.err" &
      pid=$!
      pids+=("$pid")
      wait_handles_term "$pid"
      sleep "$delay"
      kill -TERM "$pid" 2>/dev/null
      wait_for "$pid" "$limit" || fail "$what: SIGTERM after $delay s did not stop it within $limit s"
      (( status == 0 )) || fail "$what: SIGTERM after $delay s: status $status, $(cat "$work/big.err")"
    done
  done
done
echo "host stops passed"
