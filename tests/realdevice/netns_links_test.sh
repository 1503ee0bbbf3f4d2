#!/usr/bin/env bash
# Real-interface test of the Linux network backend's link handling (see
# netns_links_probe.cpp): two network namespaces of its own, nv0 in the
# first (down at start) and its peer nv1 in the second, plus 30 veth pairs
# up in the first. Exit 77 (skipped) where namespaces cannot be made.
# Usage: netns_links_test.sh PATH_TO_netns_links_probe
set -u
probe="${1:?usage: netns_links_test.sh PATH_TO_netns_links_probe}"

skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "making network namespaces needs root"
ip_tool=""
for dir in /usr/sbin /sbin /usr/bin /bin; do
  [ -x "$dir/ip" ] && { ip_tool="$dir/ip"; break; }
done
[ -n "$ip_tool" ] || skip "iproute2 (ip) is not installed"

ns_a="norvane-links-a-$$"
ns_b="norvane-links-b-$$"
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
for ns in "$ns_a" "$ns_b"; do
  "$ip_tool" netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
done
# The largest frames a veth takes: the fast stream goes unfragmented.
"$ip_tool" -n "$ns_a" link set nv0 mtu 65535
"$ip_tool" -n "$ns_b" link set nv1 mtu 65535
"$ip_tool" -n "$ns_a" addr add 169.254.79.1/24 dev nv0
"$ip_tool" -n "$ns_b" addr add 169.254.79.2/24 dev nv1
"$ip_tool" -n "$ns_b" link set nv1 up
for i in $(seq 10 39); do
  echo "link add veth$i type veth peer name vp$i"
  echo "link set veth$i up"
  echo "link set vp$i up"
done | "$ip_tool" -n "$ns_a" -batch -
set +e

"$ip_tool" netns exec "$ns_a" "$probe" "/run/netns/$ns_b" 169.254.79.1 169.254.79.2
