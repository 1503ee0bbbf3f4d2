#!/usr/bin/env bash
# What a real link does between two looks of the meter loses no byte:
# norvane-today watches nv0 (a veth end in a network namespace of this run,
# down at start) while datagrams cross the pair, and one CASE of changes is
# played:
#   shortup   up, 5 MB in, down after 1 s
#   down      taken down under 5 MB/s
#   delete    deleted (with its peer) a look after its traffic
#   flaps     50 down/up flaps under 2 MB/s in, 0.5 MB/s out
#   restarts  SIGKILL, SIGTERM, SIGKILL, SIGTERM 2.5 s apart (less than a
#             look's interval), restarted at once
#   killterm  SIGKILL and restart, then SIGTERM 8 s later and restart
#   termtwice SIGTERM and restart twice, 10 s apart (two quick
#             `systemctl restart`s)
#   many      400 other interfaces, `ulimit -n 512`, nv0 created last
#   hangup    a 5 MB day limit with "Disconnect": the meter takes nv0 down
#             itself under 2 MB/s
#   instant   up, 2 MB, down after 1 s at the slowest checking frequency (a
#             look a minute offline): the link-up has the meter look at once,
#             so the session is logged a session's two looks later
#   route     settings made before the first start without `connect`, the
#             default route through nv0 (up): the meter watches nv0 and says so
# Then the kernel's byte counts of nv0 over the run must equal, within 1 kB
# a session, the totals of the counter file, of `norvane status` and of the
# session log; the log's seconds must cover the link's up time within one
# second a session (restarts: the counter file's seconds cover it within
# two seconds, the session's time going on across every restart). Exit 77
# (skipped) where namespaces cannot be made.
# Usage: netns_link_cases_test.sh CASE PATH_TO_norvane PATH_TO_norvane-today
set -u
case_name="${1:?usage: netns_link_cases_test.sh CASE NORVANE NORVANE_TODAY}"
norvane="${2:?usage: netns_link_cases_test.sh CASE NORVANE NORVANE_TODAY}"
today="${3:?usage: netns_link_cases_test.sh CASE NORVANE NORVANE_TODAY}"

. "$(dirname "${BASH_SOURCE[0]}")/netns_lib.sh"
fail() {
  echo "FAIL ($case_name): $*"
  [ -s "$work/stderr" ] && head -5 "$work/stderr"
  [ -f "$log" ] && cat "$log" && echo
  exit 1
}

netns_need_ip
command -v python3 >/dev/null || skip "python3 (the traffic source) is not installed"

netns_work
senders=""
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
netns_start "lc$$" 81 quiet

root="$work/device"
log="$root/My Documents/gprs.log"
# A look every 2 s offline and every 0.2 s in a session (restarts: 4 s and
# 0.4 s, so that the runs are killed before their first look).
toch=30
[ "$case_name" = restarts ] && toch=29
[ "$case_name" = instant ] && toch=1
[ "$case_name" = route ] || netns_config "$root" "connect nv0"
netns_config "$root" "toch $toch" 'logpath \My Documents\gprs.log'
[ "$case_name" = hangup ] && netns_config "$root" "DayLimit 5MB" "Disconnect on"

start_meter() {
  # ip and the shell exec the program itself: $! is the meter.
  HOME="$work" "$ip_tool" netns exec "$ns_a" bash -c "${1:-}"'exec "$0" --headless --root "$1"' \
    "$today" "$root" >/dev/null 2>>"$work/stderr" &
  meter=$!
}

# Datagrams of 1000 bytes to a port nobody listens on at BYTES a second,
# for SECONDS (0: until killed): send NAMESPACE DESTINATION BYTES SECONDS,
# in the background (the shell that runs it becomes the sender).
send() {
  exec "$ip_tool" netns exec "$1" python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
dest, rate, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
t0 = time.monotonic()
sent = 0
while seconds == 0 or time.monotonic() - t0 < seconds:
    due = int((time.monotonic() - t0) * rate) // 1000 - sent
    for _ in range(max(0, min(due, 200))):
        try:
            s.sendto(b"n" * 1000, (dest, 9))
        except OSError:
            pass
        sent += 1
    time.sleep(0.005)
' "$2" "$3" "$4"
}
send_both() {  # bytes a second in, out; in the background
  (send "$ns_b" 169.254.81.1 "$1" 0) &
  senders="$!"
  if [ "$2" != 0 ]; then
    (send "$ns_a" 169.254.81.2 "$2" 0) &
    senders="$senders $!"
  fi
}
stop_senders() {
  kill $senders 2>/dev/null
  wait $senders 2>/dev/null
  senders=""
}

now() { date +%s.%N; }
uptime_ms=0
up_since=""
link_up() { "$ip_tool" -n "$ns_a" link set nv0 up; up_since=$(now); }
ms_since() { python3 -c "import sys; print(int((float(sys.argv[2]) - float(sys.argv[1])) * 1000))" "$1" "$(now)"; }
link_down() {
  "$ip_tool" -n "$ns_a" link set nv0 down
  uptime_ms=$((uptime_ms + $(ms_since "$up_since")))
}
kernel_rx() { nv0_counter rx_bytes; }
kernel_tx() { nv0_counter tx_bytes; }

rx0=$(kernel_rx)
tx0=$(kernel_tx)
rx1=""
case "$case_name" in
  shortup)
    start_meter
    sleep 1
    link_up
    (send "$ns_b" 169.254.81.1 25000000 0.2) &  # 5 MB
    senders=$!
    sleep 1
    link_down
    stop_senders
    sleep 3.5  # an offline look, then the session's
    ;;
  down)
    start_meter
    sleep 1
    link_up
    send_both 5000000 1000000
    sleep 3
    link_down
    stop_senders
    sleep 3.5
    ;;
  delete)
    start_meter
    sleep 1
    link_up
    send_both 5000000 1000000
    sleep 3
    stop_senders
    # A veth end's received bytes are its peer's sent ones, which the kernel
    # no longer adds up once the pair is being deleted: the last read is
    # what a deleted link keeps, and one look (0.2 s) takes everything in.
    sleep 1
    rx1=$(kernel_rx)
    tx1=$(kernel_tx)
    "$ip_tool" -n "$ns_a" link del nv0
    uptime_ms=$(ms_since "$up_since")
    sleep 3.5
    ;;
  flaps)
    start_meter
    sleep 1
    link_up
    send_both 2000000 500000
    for _ in $(seq 50); do
      sleep 0.3
      link_down
      sleep 0.2
      link_up
    done
    sleep 0.5
    link_down
    stop_senders
    sleep 7  # every session the flaps made is taken in and closed
    ;;
  restarts | killterm | termtwice)
    start_meter
    sleep 1
    link_up
    send_both 2000000 1000000
    case "$case_name" in
      restarts) plan="KILL:2.5 TERM:2.5 KILL:2.5 TERM:2.5" ;;
      killterm) plan="KILL:2.5 TERM:8" ;;
      termtwice) plan="TERM:2.5 TERM:10" ;;
    esac
    for step in $plan; do
      sleep "${step#*:}"
      kill -"${step%%:*}" "$meter"
      wait "$meter" 2>/dev/null
      start_meter
    done
    sleep 5  # the last run's first look and a look in its session
    stop_senders
    sleep 1
    link_down
    sleep 2
    ;;
  many)
    # 200 more veth pairs in the meter's namespace, all up, then nv0 anew.
    "$ip_tool" -n "$ns_a" link del nv0
    {
      for i in $(seq 200); do
        echo "link add x$i type veth peer name y$i"
        echo "link set x$i up"
        echo "link set y$i up"
      done
    } | "$ip_tool" -n "$ns_a" -batch - || fail "cannot make 400 interfaces"
    start_meter "ulimit -n 512; "
    sleep 1
    "$ip_tool" -n "$ns_a" link add nv0 type veth peer name nv1 netns "$ns_b" || fail "cannot make nv0 again"
    "$ip_tool" -n "$ns_a" addr add 169.254.81.1/24 dev nv0
    "$ip_tool" -n "$ns_b" addr add 169.254.81.2/24 dev nv1
    "$ip_tool" -n "$ns_b" link set nv1 up
    rx0=$(kernel_rx)
    tx0=$(kernel_tx)
    link_up
    send_both 2000000 1000000
    sleep 3
    link_down
    stop_senders
    sleep 3.5
    ;;
  hangup)
    start_meter
    sleep 1
    link_up
    send_both 2000000 500000
    admin_up() { (($(in_a cat /sys/class/net/nv0/flags) & 1)); }
    for _ in $(seq 100); do  # the limit is reached after about 2.5 s
      sleep 0.1
      admin_up || break
    done
    admin_up && fail "the meter did not hang up"
    uptime_ms=$(ms_since "$up_since")
    stop_senders
    sleep 3.5
    ;;
  instant)
    start_meter
    sleep 1
    link_up
    (send "$ns_b" 169.254.81.1 10000000 0.2) &  # 2 MB
    senders=$!
    sleep 1
    link_down
    stop_senders
    for _ in $(seq 250); do  # far less than the minute to the first idle look
      [ -s "$log" ] && break
      sleep 0.1
    done
    ;;
  route)
    link_up
    "$ip_tool" -n "$ns_a" route add default via 169.254.81.2 dev nv0 || fail "cannot add the default route"
    sleep 1.5  # the kernel's own first packets
    rx0=$(kernel_rx)
    tx0=$(kernel_tx)
    up_since=$(now)
    start_meter
    sleep 2.5  # its first look starts the count
    send_both 2000000 500000
    sleep 2
    link_down
    stop_senders
    sleep 3.5
    grep -q "watching nv0, the interface of the default route" "$work/stderr" || fail "no notice of the watched route"
    ;;
  *) fail "no such case" ;;
esac
[ -n "$rx1" ] || { rx1=$(kernel_rx); tx1=$(kernel_tx); }
stop_meter

want_in=$(((rx1 - rx0) / 1024))
want_out=$(((tx1 - tx0) / 1024))
[ -s "$root/windows/nv.need" ] || fail "no counter file"
read -r -a file <"$root/windows/nv.need"  # one line without a newline
status_in=$(in_a "$norvane" --root "$root" status --json | python3 -c 'import json, sys; print(json.load(sys.stdin)["total"]["in_kb"])')
# The log: sessions, and their sums of kB in, kB out and seconds.
read -r sessions log_in log_out log_dur < <(python3 -c '
import re, sys
text = open(sys.argv[1], encoding="latin-1").read() if len(sys.argv) > 1 else ""
rows = re.findall(r"\[in(\d+) kB;out(\d+) kB;dur(\d+) sec\.", text)
print(len(rows), sum(int(r[0]) for r in rows), sum(int(r[1]) for r in rows), sum(int(r[2]) for r in rows))
' "$log" 2>/dev/null || echo "0 0 0 0")
echo "$case_name: kernel in $want_in kB out $want_out kB up $((uptime_ms / 1000)).$(printf %03d $((uptime_ms % 1000))) s;" \
  "counted in ${file[1]} kB out ${file[2]} kB; status in $status_in kB;" \
  "log $sessions sessions in $log_in kB out $log_out kB dur $log_dur s"
[ "$want_in" -ge 1000 ] || fail "the traffic did not cross the pair"
[ "$sessions" -ge 1 ] || fail "no session was logged"
within() {  # what, got, wanted, allowance
  local d=$(($2 - $3))
  [ "${d#-}" -le "$4" ] || fail "$1: $2, kernel $3 (allowed $4)"
}
within "counter file, in" "${file[1]}" "$want_in" "$sessions"
within "counter file, out" "${file[2]}" "$want_out" "$sessions"
within "status, in" "$status_in" "$want_in" "$sessions"
case "$case_name" in
  restarts | killterm | termtwice)
    # One session across the restarts, its time carried by each: the
    # counter file's seconds cover the link's up time.
    within "counter file, seconds" "$((file[0] * 1000))" "$uptime_ms" 2000
    ;;
esac
if [ "$case_name" != restarts ] && [ "$case_name" != killterm ] && [ "$case_name" != termtwice ] &&
  [ "$case_name" != route ]; then
  # Restarts leave the runs' sessions unlogged (a run stopped in a session
  # logs nothing): only the uninterrupted runs' logs must hold every byte.
  within "log, in" "$log_in" "$want_in" "$sessions"
  within "log, out" "$log_out" "$want_out" "$sessions"
  within "log, seconds" "$((log_dur * 1000))" "$uptime_ms" "$((sessions * 1000))"
elif [ "$case_name" = route ]; then
  # Up before the meter started: counted from its first look, which saw
  # every byte (none crossed before it).
  within "log, in" "$log_in" "$want_in" "$sessions"
  within "log, out" "$log_out" "$want_out" "$sessions"
fi
echo "PASS"
