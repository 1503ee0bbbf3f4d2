#!/usr/bin/env bash
# Real-interface test of the Linux network backend: two network namespaces of
# its own joined by a veth pair with link-local addresses, the probe run in
# the first. Traffic never leaves the two namespaces; both are removed at the
# end. Exit 77 (skipped) where namespaces cannot be made.
# Usage: netns_test.sh PATH_TO_netns_probe
set -u
probe="${1:?usage: netns_test.sh PATH_TO_netns_probe}"

. "$(dirname "${BASH_SOURCE[0]}")/netns_lib.sh"

netns_need_ip
netns_start netns 77 up

in_a "$probe" "/run/netns/$ns_b" 169.254.77.1 169.254.77.2
