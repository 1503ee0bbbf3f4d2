#!/usr/bin/env bash
# Two connections, two meters, one namespace: the veth ends nv0 and nw0 (their
# peers in a second namespace) are the connections "a" and "b", each with its
# own tariff and billing day, metered by norvane-today --connection at once.
# Traffic crosses both; b reaches its day limit with "Disconnect on exceed"
# and is hung up, while a goes on being metered. Then each connection's
# figures equal the kernel's byte counts of its own link (within the
# kilobyte the counters round to), each is priced by its own tariff, only
# b's limit is reached, and `norvane status --json` lists both. Exit 77
# (skipped) where namespaces cannot be made.
# Usage: connections_netns_test.sh PATH_TO_norvane PATH_TO_norvane-today
set -u
norvane="${1:?usage: connections_netns_test.sh NORVANE NORVANE_TODAY}"
today="${2:?usage: connections_netns_test.sh NORVANE NORVANE_TODAY}"

. "$(dirname "${BASH_SOURCE[0]}")/../realdevice/netns_lib.sh"
fail() { echo "FAIL: $*"; tail -5 "$work"/today-*.log 2>/dev/null; exit 1; }

netns_need_ip
command -v python3 >/dev/null || skip "python3 (the traffic source) is not installed"

netns_work
meters=""
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export XDG_DATA_HOME="$work/data" HOME="$work"

netns_start conns 80 quiet up
"$ip_tool" -n "$ns_a" link add nw0 type veth peer name nw1 netns "$ns_b" ||
  skip "cannot make a second veth pair"
set -e
"$ip_tool" -n "$ns_a" addr add 169.254.81.1/24 dev nw0
"$ip_tool" -n "$ns_b" addr add 169.254.81.2/24 dev nw1
"$ip_tool" -n "$ns_a" link set nw0 up
"$ip_tool" -n "$ns_b" link set nw1 up
set +e

# a: split mode at 1.00 in / 2.00 out per MiB, billing day 1, no limit.
# b: incoming only at 5.00 per MiB, billing day 15, "Disconnect on exceed"
#    (its day limit comes later).
"$norvane" connection add a --interface nv0 >/dev/null || fail "connection add a"
for setting in "toch 31" "minsize 0" "hourround 0" "blocksize 1MB" "currency EUR" "logpath \\My Documents\\gprs.log"; do
  read -r name value <<<"$setting"
  "$norvane" -c a config set "$name" "$value" || fail "config set $name"
done
"$norvane" connection add b --like a --interface nw0 >/dev/null || fail "connection add b --like a"
"$norvane" -c a config set pricein 1.00 && "$norvane" -c a config set priceout 2.00 &&
  "$norvane" -c a config set monthstart 1 || fail "a's tariff"
"$norvane" -c b config set pricein 5.00 && "$norvane" -c b config set priceout 0 &&
  "$norvane" -c b config set monthstart 15 && "$norvane" -c b config set Disconnect on ||
  fail "b's tariff and its hang-up"

counter() { in_a cat "/sys/class/net/$1/statistics/$2"; }
declare -A before after
for link in nv0 nw0; do
  for c in rx_bytes tx_bytes; do before[$link.$c]=$(counter $link $c); done
done

for name in a b; do
  netns_meter "$work/today-$name.log" --connection "$name"
  meters="$meters $meter"
done
sleep 1  # each meter's first look, before any traffic

send() {  # namespace, destination, datagrams of 1000 bytes, per 10 ms
  "$ip_tool" netns exec "$1" python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
left = int(sys.argv[2])
while left > 0:
    for _ in range(min(left, int(sys.argv[3]))):
        try:
            s.sendto(b"n" * 1000, (sys.argv[1], 9))
        except OSError:
            pass  # the link was hung up
        left -= 1
    time.sleep(0.01)
' "$2" "$3" "$4"
}
link_up() { "$ip_tool" -n "$ns_a" -o link show "$1" | grep -q '<[^>]*\bUP\b'; }

send "$ns_b" 169.254.80.1 300 20
send "$ns_a" 169.254.80.2 100 20
# b past 1 MiB, then its day limit of 1 MiB: its meter hangs nw0 up. The
# limit comes once the traffic has stopped and been seen, so the hang-up
# cuts off no byte in flight.
send "$ns_b" 169.254.81.1 1200 20
sleep 0.5
"$norvane" -c b config set DayLimit 1MB || fail "config set DayLimit on b"
for _ in $(seq 50); do
  link_up nw0 || break
  sleep 0.1
done
link_up nw0 && fail "b was not hung up at its day limit"
link_up nv0 || fail "b's hang-up took a's link down too"
# a is still metered after b's hang-up.
send "$ns_b" 169.254.80.1 400 20
sleep 0.5
"$ip_tool" -n "$ns_a" link set nv0 down  # a's session ends
for name in a b; do
  log="$XDG_DATA_HOME/norvane/$name/My Documents/gprs.log"
  for _ in $(seq 50); do
    [ -s "$log" ] && break
    sleep 0.1
  done
  [ -s "$log" ] || fail "no session line in $name's log"
done
sleep 1  # a counter save after the close
for link in nv0 nw0; do
  for c in rx_bytes tx_bytes; do after[$link.$c]=$(counter $link $c); done
done
for pid in $meters; do kill -TERM "$pid"; wait "$pid" || fail "a meter ended with status $?"; done
meters=""

"$norvane" status --json >"$work/status.json" || fail "norvane status --json"
python3 - "$work/status.json" \
  "$((after[nv0.rx_bytes] - before[nv0.rx_bytes]))" "$((after[nv0.tx_bytes] - before[nv0.tx_bytes]))" \
  "$((after[nw0.rx_bytes] - before[nw0.rx_bytes]))" "$((after[nw0.tx_bytes] - before[nw0.tx_bytes]))" <<'EOF' ||
import json, sys
docs = json.load(open(sys.argv[1]))
rx_a, tx_a, rx_b, tx_b = map(int, sys.argv[2:6])
if [d["connection"] for d in docs] != ["a", "b"]:
    sys.exit("status --json lists %r, wanted a and b" % [d["connection"] for d in docs])
a, b = docs
MiB = 1048576
want = {  # connection: (kernel in, kernel out, cost by its own tariff, billing day, interface)
    "a": (rx_a, tx_a, (100 * rx_a + 200 * tx_a) // MiB, 1, "nv0"),
    "b": (rx_b, tx_b, 500 * rx_b // MiB, 15, "nw0"),
}
print("kernel: a in %d out %d bytes; b in %d out %d bytes" % (rx_a, tx_a, rx_b, tx_b))
for d in docs:
    rx, tx, cents, day, iface = want[d["connection"]]
    t = d["total"]
    print("%s: in %d kB, out %d kB, %d cents (tariff: %d)" % (d["connection"], t["in_kb"], t["out_kb"], t["cents"], cents))
    if abs(t["in_kb"] - rx // 1024) > 1 or abs(t["out_kb"] - tx // 1024) > 1:
        sys.exit("%s: counted %d/%d kB, the kernel %d/%d kB" % (d["connection"], t["in_kb"], t["out_kb"],
                                                             rx // 1024, tx // 1024))
    if abs(t["cents"] - cents) > 1:
        sys.exit("%s: %d cents, its tariff gives %d" % (d["connection"], t["cents"], cents))
    if d["monthstart"] != day or d["interface"] != iface or d["day"] != t:
        sys.exit("%s: billing day %r, interface %r, day %r" % (d["connection"], d["monthstart"], d["interface"], d["day"]))
if rx_a < 600000 or rx_b < 1048576:
    sys.exit("too little traffic crossed the links")
if a["limits"]["day"] is not None or not b["limits"]["day"]["reached"]:
    sys.exit("limits: a %r, b %r" % (a["limits"]["day"], b["limits"]["day"]))
EOF
  fail "the figures of the two connections"
echo "PASS"
