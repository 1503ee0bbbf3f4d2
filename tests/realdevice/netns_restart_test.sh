#!/usr/bin/env bash
# Restarts lose and add nothing: norvane-today meters a veth end in a network
# namespace of its own while a steady stream of datagrams crosses the pair;
# it is killed with SIGKILL at random moments and started again, many times
# (NORVANE_RESTARTS, default 12: about 8 s; CI runs 250: about 2 min), then stopped
# cleanly. The period counters of
# the counter file must then equal the kernel's byte counts of the link over
# the whole run, up to the kilobyte the file's rounding costs. Exit 77
# (skipped) where namespaces cannot be made.
# Usage: netns_restart_test.sh PATH_TO_norvane-today
set -u
today="${1:?usage: netns_restart_test.sh PATH_TO_norvane-today}"
kills="${NORVANE_RESTARTS:-12}"

. "$(dirname "${BASH_SOURCE[0]}")/netns_lib.sh"
fail() { echo "FAIL: $*"; exit 1; }

netns_need_ip
command -v python3 >/dev/null || skip "python3 (the traffic source) is not installed"

netns_work
sender=""
netns_start restart 78 quiet up

# The device folder: watch nv0, check at the fastest pace (a tick every
# 100 ms, a counter save every 500 ms).
root="$work/device"
netns_device_folder "$root" 0000001f

rx0=$(nv0_counter rx_bytes)
tx0=$(nv0_counter tx_bytes)

start_meter() {
  # ip execs the program itself: $! is the meter, not a wrapper.
  HOME="$work" "$ip_tool" netns exec "$ns_a" "$today" --headless --root "$root" >/dev/null 2>>"$work/stderr" &
  meter=$!
}

# The first run takes its first look before any traffic flows.
start_meter
sleep 1
# Steady traffic both ways, about 2 MB/s in and 1 MB/s out: datagrams to
# a port nobody listens on, from each end to the other.
send() {  # namespace, destination, datagrams per 10 ms
  "$ip_tool" netns exec "$1" python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
while True:
    for _ in range(int(sys.argv[2])):
        s.sendto(b"n" * 1000, (sys.argv[1], 9))
    time.sleep(0.01)
' "$2" "$3" &
}
send "$ns_b" 169.254.78.1 20
sender=$!
send "$ns_a" 169.254.78.2 10
sender="$sender $!"

for ((i = 0; i < kills; i++)); do
  ms=$((20 + RANDOM % 681))  # 0.02 to 0.7 s, without a process to draw it
  sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
  kill -KILL "$meter" 2>/dev/null
  wait "$meter" 2>/dev/null
  start_meter
done

sleep 0.7
kill $sender
wait $sender 2>/dev/null
sender=""
sleep 1.2  # the last run looks at the counters once more and saves
stop_meter "the last run"

rx1=$(nv0_counter rx_bytes)
tx1=$(nv0_counter tx_bytes)
[ -s "$root/windows/nv.need" ] || fail "no counter file"
read -r -a file <"$root/windows/nv.need"  # one line without a newline
total_in=${file[1]}
total_out=${file[2]}
want_in=$(((rx1 - rx0) / 1024))
want_out=$(((tx1 - tx0) / 1024))
echo "restarts: $kills kills; kernel: in $((rx1 - rx0)) bytes, out $((tx1 - tx0)) bytes"
echo "counters: in $total_in kB (kernel $want_in kB), out $total_out kB (kernel $want_out kB)"
[ -s "$work/stderr" ] && { echo "standard error of the runs:"; head -5 "$work/stderr"; }
diff_in=$((total_in - want_in))
diff_out=$((total_out - want_out))
[ "$want_in" -gt 1000 ] && [ "$want_out" -gt 500 ] || fail "too little traffic crossed the pair"
[ "${diff_in#-}" -le 1 ] || fail "incoming: counters $total_in kB, kernel $want_in kB"
[ "${diff_out#-}" -le 1 ] || fail "outgoing: counters $total_out kB, kernel $want_out kB"
echo "PASS"
