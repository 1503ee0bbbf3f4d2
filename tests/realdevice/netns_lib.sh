# Shared set-up of the network-namespace tests (sourced, not run): the skip
# rules, two namespaces of this run joined by a veth pair (nv0 in the first,
# nv1 in the second, both down) and their removal at exit.
#   netns_need_ip        skip unless root with iproute2; sets ip_tool
#   netns_make_pair TAG  makes norvane-TAG-a-PID / -b-PID (ns_a, ns_b) and the
#                        pair; at exit the script's own `cleanup` function (if
#                        it has one) runs first, then both namespaces go
#   netns_no_ipv6        no traffic of the kernel's own (IPv6 autoconfiguration)
#   netns_address NET    169.254.NET.1/24 on nv0, 169.254.NET.2/24 on nv1
#   in_a / in_b CMD...   runs CMD in the first / second namespace
#   nv0_counter NAME     the kernel's statistics counter NAME of nv0 (rx_bytes)
#   netns_device_folder DIR TOCH  a device folder watching nv0
# Every skip exits 77 with the reason on standard output.

skip() { echo "SKIP: $*"; exit 77; }

netns_need_ip() {
  [ "$(id -u)" = 0 ] || skip "making network namespaces needs root"
  ip_tool=""
  local dir
  for dir in /usr/sbin /sbin /usr/bin /bin; do
    [ -x "$dir/ip" ] && { ip_tool="$dir/ip"; break; }
  done
  [ -n "$ip_tool" ] || skip "iproute2 (ip) is not installed"
}

netns_exit() {
  declare -F cleanup >/dev/null && cleanup
  "$ip_tool" netns del "$ns_a" 2>/dev/null
  "$ip_tool" netns del "$ns_b" 2>/dev/null
}

netns_make_pair() {
  ns_a="norvane-$1-a-$$"
  ns_b="norvane-$1-b-$$"
  trap netns_exit EXIT
  "$ip_tool" netns add "$ns_a" 2>/dev/null || skip "cannot make a network namespace here"
  "$ip_tool" netns add "$ns_b" 2>/dev/null || skip "cannot make a second network namespace"
  "$ip_tool" -n "$ns_a" link add nv0 type veth peer name nv1 netns "$ns_b" 2>/dev/null ||
    skip "cannot make a veth pair (no veth support?)"
}

in_a() { "$ip_tool" netns exec "$ns_a" "$@"; }
in_b() { "$ip_tool" netns exec "$ns_b" "$@"; }
nv0_counter() { in_a cat "/sys/class/net/nv0/statistics/$1"; }

netns_no_ipv6() {
  in_a sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 &&
    in_b sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
}

netns_address() {
  "$ip_tool" -n "$ns_a" addr add "169.254.$1.1/24" dev nv0 &&
    "$ip_tool" -n "$ns_b" addr add "169.254.$1.2/24" dev nv1
}

# A device folder DIR whose settings watch nv0 at checking frequency TOCH
# (eight hex digits); needs python3.
netns_device_folder() {
  mkdir -p "$1/registry"
  local connect
  connect=$(python3 -c 'import sys; b = sys.argv[1].encode("utf-16-le").ljust(60, b"\0"); print("\"connect\"=hex:" + ",".join("%02x" % c for c in b))' nv0)
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n"toch"=dword:%s\n%s\n' \
    "$2" "$connect" >"$1/registry/HKEY_CURRENT_USER.reg"
}
