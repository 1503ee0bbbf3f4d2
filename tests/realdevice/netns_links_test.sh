#!/usr/bin/env bash
# Real-interface test of the Linux network backend's link handling (see
# netns_links_probe.cpp): two network namespaces of its own, nv0 in the
# first (down at start) and its peer nv1 in the second, plus 30 veth pairs
# up in the first. Exit 77 (skipped) where namespaces cannot be made.
# Usage: netns_links_test.sh PATH_TO_netns_links_probe
set -u
probe="${1:?usage: netns_links_test.sh PATH_TO_netns_links_probe}"

. "$(dirname "${BASH_SOURCE[0]}")/netns_lib.sh"

netns_need_ip
netns_start links 79 quiet

set -e
# The largest frames a veth takes: the fast stream goes unfragmented.
"$ip_tool" -n "$ns_a" link set nv0 mtu 65535
"$ip_tool" -n "$ns_b" link set nv1 mtu 65535
for i in $(seq 10 39); do
  echo "link add veth$i type veth peer name vp$i"
  echo "link set veth$i up"
  echo "link set vp$i up"
done | "$ip_tool" -n "$ns_a" -batch -
set +e

in_a "$probe" "/run/netns/$ns_b" 169.254.79.1 169.254.79.2
