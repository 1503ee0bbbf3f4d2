#!/usr/bin/env bash
# Traffic right after link-up is counted in full: norvane-today watches nv0
# (down at start) in a network namespace of its own at its idle checking
# interval (4 s here); nv0 is brought up, 5 MiB in and 1 MiB out cross it
# 100 ms later, and the item first looks seconds after that. The counter
# file must then hold the kernel's byte counts of nv0 since before it came
# up, to the kilobyte. Exit 77 (skipped) where namespaces cannot be made.
# Usage: netns_linkup_test.sh PATH_TO_norvane-today
set -u
today="${1:?usage: netns_linkup_test.sh PATH_TO_norvane-today}"

. "$(dirname "${BASH_SOURCE[0]}")/netns_lib.sh"
fail() { echo "FAIL: $*"; exit 1; }

netns_need_ip
command -v python3 >/dev/null || skip "python3 (the traffic source) is not installed"

netns_work
netns_start linkup 80 quiet

# Watch nv0; checking frequency 29: a look every 4 s offline, 400 ms in a session.
root="$work/device"
netns_device_folder "$root" 0000001d

send() {  # namespace, destination, bytes
  "$ip_tool" netns exec "$1" python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range(int(sys.argv[2]) // 1000):
    s.sendto(b"n" * 1000, (sys.argv[1], 9))
' "$2" "$3"
}

HOME="$work" "$ip_tool" netns exec "$ns_a" "$today" --headless --root "$root" >/dev/null 2>"$work/stderr" &
meter=$!
sleep 1.5  # its first look has seen nv0 down
rx0=$(nv0_counter rx_bytes)
tx0=$(nv0_counter tx_bytes)
"$ip_tool" -n "$ns_a" link set nv0 up
sleep 0.1
send "$ns_b" 169.254.80.1 5242880
send "$ns_a" 169.254.80.2 1048576
sleep 6  # the next idle look, then a look in the session
stop_meter

want_in=$((($(nv0_counter rx_bytes) - rx0) / 1024))
want_out=$((($(nv0_counter tx_bytes) - tx0) / 1024))
[ -s "$root/windows/nv.need" ] || fail "no counter file"
read -r -a file <"$root/windows/nv.need"  # one line without a newline
echo "counters: in ${file[1]} kB (kernel $want_in kB), out ${file[2]} kB (kernel $want_out kB)"
[ "$want_in" -ge 5120 ] || fail "the traffic did not cross the pair"
diff_in=$((file[1] - want_in))
diff_out=$((file[2] - want_out))
[ "${diff_in#-}" -le 1 ] && [ "${diff_out#-}" -le 1 ] || fail "the traffic right after link-up is not counted in full"
echo "PASS"
