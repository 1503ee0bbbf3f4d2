#!/usr/bin/env bash
# The kernel holds a traffic limit with "Disconnect on exceed": norvane-today
# watches nv0 (a veth end in a network namespace of this run) with a 5 MB day
# limit, and one CASE is played:
#   upload    TCP out of nv0 at full veth speed until the meter hangs up
#   download  TCP into nv0 at full veth speed until the meter hangs up
#   sigterm   the quota is armed at start and gone after SIGTERM
#   stale     a table of the same name left by a killed run (other content)
#             is replaced at start; with "Disconnect" off it is removed
#   nonft     no nft program (hidden in a mount namespace of the meter's):
#             the meter says once that the limit acts at its look, and still
#             hangs up at its look; the overshoot is printed
#   noadmin   root without CAP_NET_ADMIN: said once, no table made
# upload and download: the bytes the kernel let through nv0 in the session
# (out: nv0's counter; in: a counter of the test's own behind the quota, as
# what a sender had in flight when the quota was spent is counted by nv0 on
# arrival and then dropped) may pass the limit by at most 1% of it or 64 kB,
# and once the meter has hung
# up no quota of ours allows more than what the item leaves; after SIGTERM
# the table is gone. Exit 77 (skipped) without namespaces or nft.
# Usage: netns_quota_test.sh CASE PATH_TO_norvane PATH_TO_norvane-today
set -u
case_name="${1:?usage: netns_quota_test.sh CASE NORVANE NORVANE_TODAY}"
norvane="${2:?usage: netns_quota_test.sh CASE NORVANE NORVANE_TODAY}"
today="${3:?usage: netns_quota_test.sh CASE NORVANE NORVANE_TODAY}"

. "$(dirname "${BASH_SOURCE[0]}")/netns_lib.sh"
fail() {
  echo "FAIL ($case_name): $*"
  [ -s "$work/stderr" ] && head -20 "$work/stderr"
  exit 1
}

netns_need_ip
command -v python3 >/dev/null || skip "python3 (the traffic source) is not installed"
nft_tool=""
for dir in /usr/sbin /sbin /usr/bin /bin; do
  [ -x "$dir/nft" ] && { nft_tool="$dir/nft"; break; }
done
[ -n "$nft_tool" ] || skip "nft (nftables) is not installed"
command -v unshare >/dev/null || skip "unshare (util-linux) is not installed"
if [ "$case_name" = noadmin ]; then
  command -v setpriv >/dev/null || skip "setpriv (util-linux) is not installed"
fi

netns_work
peers=""
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
netns_start "q$$" 82 quiet
in_a "$nft_tool" list tables >/dev/null 2>&1 || skip "nftables cannot be used here (no nf_tables in the kernel?)"

root="$work/device"
table="norvane_default"  # the folder "device" is the connection "default"
limit=$((5 * 1048576))
# toch 30: a look every 0.2 s in a session.
netns_config "$root" "connect nv0" "toch 30" "DayLimit 5MB" "Disconnect $([ "$case_name" = stale ] && echo off || echo on)"

start_meter() {
  local prefix=""
  # The meter's own mount namespace, nft hidden in it.
  [ "$case_name" = nonft ] && prefix='mount --bind /dev/null '"$nft_tool"' && '
  local runner=""
  [ "$case_name" = noadmin ] && runner="setpriv --inh-caps=-net_admin --bounding-set=-net_admin --"
  HOME="$work" "$ip_tool" netns exec "$ns_a" unshare -m bash -c "$prefix"'exec '"$runner"' "$0" --headless --root "$1"' \
    "$today" "$root" >/dev/null 2>>"$work/stderr" &
  meter=$!
}
table_listing() { in_a "$nft_tool" list table inet "$table" 2>/dev/null; }
# The bytes the armed quota allows (nothing: none armed).
quota_bytes() {
  in_a "$nft_tool" -j list quota inet "$table" allowance 2>/dev/null |
    python3 -c 'import json, sys; print([o["quota"]["bytes"] for o in json.load(sys.stdin)["nftables"] if "quota" in o][0])' 2>/dev/null
}
armed_with() { [ "$(quota_bytes)" = "$1" ]; }
no_table() { ! table_listing >/dev/null; }
admin_down() { ! (($(in_a cat /sys/class/net/nv0/flags) & 1)); }

# A TCP stream at full speed between the two ends, in the background:
# stream upload|download; it ends when the link stops carrying it.
stream() {
  local serve_cmd='
import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("169.254.82.2", 5001)); s.listen(1)
c, _ = s.accept(); c.settimeout(3)
block = b"n" * 65536
try:
    while True:
        if sys.argv[1] == "download": c.sendall(block)
        elif not c.recv(1 << 20): break
except OSError:
    pass
'
  local client_cmd='
import socket, sys, time
for _ in range(50):
    try:
        s = socket.create_connection(("169.254.82.2", 5001), timeout=3); break
    except OSError:
        time.sleep(0.1)
block = b"n" * 65536
try:
    while True:
        if sys.argv[1] == "upload": s.sendall(block)
        elif not s.recv(1 << 20): break
except OSError:
    pass
'
  in_b python3 -c "$serve_cmd" "$1" &
  peers="$!"
  in_a python3 -c "$client_cmd" "$1" &
  peers="$peers $!"
}
kernel_bytes() { echo $(($(nv0_counter rx_bytes) + $(nv0_counter tx_bytes))); }
# Incoming bytes that got past the quota: a counter in a table of the
# test's own, just after the quota's chain.
probe_in() {
  in_a "$nft_tool" -j list counter inet quota_probe passed |
    python3 -c 'import json, sys; print([o["counter"]["bytes"] for o in json.load(sys.stdin)["nftables"] if "counter" in o][0])'
}
in_a "$nft_tool" -f - <<'NFT' || fail "cannot make the test's own counter"
table inet quota_probe {
  counter passed { }
  chain in { type filter hook prerouting priority -299; policy accept; iifname "nv0" counter name "passed"; }
}
NFT

case "$case_name" in
  upload | download | nonft)
    direction=$case_name
    [ "$case_name" = nonft ] && direction=upload
    start_meter
    if [ "$case_name" = nonft ]; then
      await grep -q "acts at the meter's look, not in the kernel: nft" "$work/stderr" || fail "no notice without nft"
    else
      await armed_with "$limit" || fail "no quota of $limit bytes was armed at start"
    fi
    before=$(kernel_bytes)
    tx_before=$(nv0_counter tx_bytes)
    in_before=$(probe_in)
    "$ip_tool" -n "$ns_a" link set nv0 up
    stream "$direction"
    await admin_down || fail "the meter did not hang up"
    after=$(kernel_bytes)
    let_through=$(($(nv0_counter tx_bytes) - tx_before + $(probe_in) - in_before))
    kill $peers 2>/dev/null
    wait $peers 2>/dev/null
    peers=""
    over=$((let_through - limit))
    echo "$case_name: a limit of $limit bytes; nv0 counted $((after - before)) ($((after - before - limit)) past it)," \
      "the kernel let $let_through through ($over past it)"
    if [ "$case_name" != nonft ]; then
      allowed=$((limit / 100 > 65536 ? limit / 100 : 65536))
      [ "$over" -le "$allowed" ] || fail "$over bytes past the limit (allowed $allowed)"
      # What the item leaves after its session (a quota that was spent
      # before the link's counters reached the limit leaves a little).
      left=$((limit - (after - before)))
      [ "$left" -lt 0 ] && left=0
      settled() {
        no_table && return 0
        local held
        held=$(quota_bytes)
        # (the item counts in and out each in whole kB)
        [ -n "$held" ] && [ "$held" -le $((left + 2048)) ]
      }
      await settled || fail "after the hang-up a quota holds more than the item leaves: $(table_listing | grep over)"
      [ "$case_name" = download ] && { await no_table || fail "the table stayed after the limit was reached"; }
    fi
    grep -c "acts at the meter's look" "$work/stderr" | grep -qx "[01]" || fail "the notice was said more than once"
    stop_meter
    no_table || fail "the table stayed after SIGTERM"
    ;;
  sigterm)
    start_meter
    await armed_with "$limit" || fail "no quota was armed at start"
    table_listing | grep -q 'iifname "nv0" quota name "allowance" \(drop\|jump spent\)' || fail "no rule for nv0's incoming traffic"
    table_listing | grep -q 'oifname "nv0" quota name "allowance" \(drop\|jump spent\)' || fail "no rule for nv0's outgoing traffic"
    stop_meter
    no_table || fail "the table stayed after SIGTERM"
    ;;
  stale)
    # A killed run's table, then a start with "Disconnect" off: removed.
    in_a "$nft_tool" add table inet "$table" \; add chain inet "$table" old || fail "cannot make a stale table"
    in_a "$nft_tool" add table inet keep_me || fail "cannot make another table"
    start_meter
    await no_table || fail "the stale table was not removed"
    stop_meter
    # Again, with "Disconnect" on: replaced by the quota.
    in_a "$nft_tool" add table inet "$table" \; add chain inet "$table" old || fail "cannot make a stale table"
    netns_config "$root" "Disconnect on"
    start_meter
    await armed_with "$limit" || fail "the stale table was not replaced by the quota"
    table_listing | grep -q "chain old" && fail "the stale table's chain is still there"
    kill -KILL "$meter"
    wait "$meter" 2>/dev/null
    meter=""
    table_listing >/dev/null || fail "a killed run's table is gone (nothing to take over)"
    in_a "$nft_tool" add chain inet "$table" old || fail "cannot mark the killed run's table"
    start_meter
    taken_over() { armed_with "$limit" && ! table_listing | grep -q "chain old"; }
    await taken_over || fail "the killed run's table was not taken over"
    stop_meter
    no_table || fail "the table stayed after SIGTERM"
    in_a "$nft_tool" list table inet keep_me >/dev/null || fail "another table of the machine was touched"
    ;;
  noadmin)
    start_meter
    await grep -q "acts at the meter's look, not in the kernel: changing the kernel's ruleset needs root or CAP_NET_ADMIN" \
      "$work/stderr" || fail "no notice without CAP_NET_ADMIN"
    sleep 1  # more looks: nothing more is said
    [ "$(grep -c "acts at the meter's look" "$work/stderr")" = 1 ] || fail "the notice was said more than once"
    no_table || fail "a table was made without CAP_NET_ADMIN"
    stop_meter
    ;;
  *) fail "no such case" ;;
esac
echo "PASS"
