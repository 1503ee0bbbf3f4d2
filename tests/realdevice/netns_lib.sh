# shellcheck shell=bash
# Shared set-up of the network-namespace tests (sourced, not run): the skip
# rules, two namespaces of this run joined by a veth pair (nv0 in the first,
# nv1 in the second), a work folder, norvane-today started in the first
# namespace, and the removal of all of it at exit.
#   netns_need_ip        skip unless root with iproute2; sets ip_tool
#   netns_work           makes the work folder $work; at exit the script's
#                        background processes are killed, $work goes
#   netns_make_pair TAG  makes norvane-TAG-a-PID / -b-PID (ns_a, ns_b) and the
#                        pair, both ends down; at exit as netns_work, then
#                        both namespaces go
#   netns_start TAG NET [quiet] [lo] [up]
#                        netns_make_pair TAG, then (quiet) netns_no_ipv6,
#                        netns_address NET, (lo) the first namespace's
#                        loopback up, (up) nv0 up, and nv1 up
#   netns_no_ipv6        no traffic of the kernel's own (IPv6 autoconfiguration)
#   netns_address NET    169.254.NET.1/24 on nv0, 169.254.NET.2/24 on nv1
#   in_a / in_b CMD...   runs CMD in the first / second namespace
#   nv0_counter NAME     the kernel's statistics counter NAME of nv0 (rx_bytes)
#   netns_device_folder DIR TOCH  a device folder watching nv0
#   netns_config ROOT "NAME VALUE"...  `$norvane --root ROOT config set` in
#                        the first namespace, each setting or fail
#   netns_meter LOG ARGS...  $today --headless ARGS in the first namespace,
#                        without the desktop's display and bus, its output
#                        added to LOG; $meter is its process
#   stop_meter [WHAT]    SIGTERM to $meter, waited for; fail unless it exits 0
#   await CMD...         runs CMD every 0.1 s until it succeeds; 1 if it has
#                        not within 10 s
# Every skip exits 77 with the reason on standard output; a set-up step that
# fails exits 1 with what failed. The script defines fail (for netns_config
# and stop_meter) and, for those two and netns_meter, norvane and today.

skip() { echo "SKIP: $*"; exit 77; }
netns_broken() { echo "FAIL: setting up the namespaces: $*"; exit 1; }

netns_need_ip() {
  [ "$(id -u)" = 0 ] || skip "making network namespaces needs root"
  ip_tool=""
  local dir
  for dir in /usr/sbin /sbin /usr/bin /bin; do
    [ -x "$dir/ip" ] && { ip_tool="$dir/ip"; break; }
  done
  [ -n "$ip_tool" ] || skip "iproute2 (ip) is not installed"
}

# Every background process the script started that still runs is killed
# (a stopped one too), so no meter, sender or server outlives the test.
netns_exit() {
  local running
  running=$(jobs -p)
  # shellcheck disable=SC2086
  [ -n "$running" ] && kill -KILL $running 2>/dev/null
  wait 2>/dev/null
  [ -n "${work:-}" ] && rm -rf "$work"
  [ -n "${ns_a:-}" ] && "$ip_tool" netns del "$ns_a" 2>/dev/null
  [ -n "${ns_b:-}" ] && "$ip_tool" netns del "$ns_b" 2>/dev/null
  return 0
}

netns_work() {
  work=$(mktemp -d)
  meter=""
  trap netns_exit EXIT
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

# A kernel without IPv6 has no such traffic to turn off.
netns_no_ipv6() {
  [ -d /proc/sys/net/ipv6 ] || return 0
  in_a sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 &&
    in_b sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
}

netns_address() {
  "$ip_tool" -n "$ns_a" addr add "169.254.$1.1/24" dev nv0 &&
    "$ip_tool" -n "$ns_b" addr add "169.254.$1.2/24" dev nv1
}

netns_start() {
  local net=$2 quiet="" lo="" up="" word
  netns_make_pair "$1"
  shift 2
  for word; do
    case $word in
      quiet) quiet=1 ;;
      lo) lo=1 ;;
      up) up=1 ;;
      *) netns_broken "no step \"$word\"" ;;
    esac
  done
  if [ -n "$quiet" ]; then netns_no_ipv6 || netns_broken "cannot turn IPv6 off"; fi
  netns_address "$net" || netns_broken "cannot address the pair"
  if [ -n "$lo" ]; then "$ip_tool" -n "$ns_a" link set lo up || netns_broken "cannot bring the loopback up"; fi
  if [ -n "$up" ]; then "$ip_tool" -n "$ns_a" link set nv0 up || netns_broken "cannot bring nv0 up"; fi
  "$ip_tool" -n "$ns_b" link set nv1 up || netns_broken "cannot bring nv1 up"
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

# Each setting is its name, a space and its value (which may hold spaces).
netns_config() {
  local root=$1 setting
  shift
  for setting; do
    in_a "$norvane" --root "$root" config set "${setting%% *}" "${setting#* }" >/dev/null || fail "config set $setting"
  done
}

# Not through in_a (a function: & would fork a shell): ip execs the program
# itself, so $! is the meter.
netns_meter() {
  local log=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work" \
    "$ip_tool" netns exec "$ns_a" "$today" --headless "$@" >>"$log" 2>&1 &
  meter=$!
}

stop_meter() {
  kill -TERM "$meter"
  wait "$meter"
  local status=$?
  meter=""
  [ "$status" = 0 ] || fail "${1:-norvane-today} ended with status $status"
}

await() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
