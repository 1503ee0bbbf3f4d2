#!/usr/bin/env bash
# Real-interface test of the Linux network backend: two network namespaces of
# its own joined by a veth pair with link-local addresses, the probe run in
# the first. Traffic never leaves the two namespaces; both are removed at the
# end. Exit 77 (skipped) where namespaces cannot be made.
# Usage: netns_test.sh PATH_TO_netns_probe
set -u
probe="${1:?usage: netns_test.sh PATH_TO_netns_probe}"

skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "making network namespaces needs root"
ip_tool=""
for dir in /usr/sbin /sbin /usr/bin /bin; do
  [ -x "$dir/ip" ] && { ip_tool="$dir/ip"; break; }
done
[ -n "$ip_tool" ] || skip "iproute2 (ip) is not installed"

ns_a="norvane-netns-a-$$"
ns_b="norvane-netns-b-$$"
cleanup() {
  "$ip_tool" netns del "$ns_a" 2>/dev/null
  "$ip_tool" netns del "$ns_b" 2>/dev/null
}
trap cleanup EXIT

"$ip_tool" netns add "$ns_a" 2>/dev/null || skip "cannot make a network namespace here"
"$ip_tool" netns add "$ns_b" 2>/dev/null || skip "cannot make a second network namespace"
"$ip_tool" -n "$ns_a" link add nv0 type veth peer name nv1 netns "$ns_b" 2>/dev/null ||
  skip "cannot make a veth pair (no veth support?)"

set -e
"$ip_tool" -n "$ns_a" addr add 169.254.77.1/24 dev nv0
"$ip_tool" -n "$ns_b" addr add 169.254.77.2/24 dev nv1
"$ip_tool" -n "$ns_a" link set nv0 up
"$ip_tool" -n "$ns_b" link set nv1 up
set +e

"$ip_tool" netns exec "$ns_a" "$probe" "/run/netns/$ns_b" 169.254.77.1 169.254.77.2
