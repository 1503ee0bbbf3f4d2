#!/usr/bin/env bash
# Home Assistant over MQTT with Debian's real broker: mosquitto on
# 127.0.0.1 of a network namespace of the test's own (a password file, no
# anonymous clients, nothing kept across a restart), norvane-today metering
# a real session on a veth pair there with --mqtt and --mqtt-auth, and
# mosquitto_sub reading what it publishes: the discovery configurations,
# "online", states whose figures are `norvane status --json`'s; then the
# broker stopped and started again mid-session (the meter's lines keep
# coming meanwhile; afterwards the configurations come again and every
# state after the reconnect arrives), a broker that stops answering
# (SIGSTOP), "offline" at a clean stop and as the last will of a killed
# meter. Exit 77 (skipped) without mosquitto or network namespaces.
# Usage: mqtt_broker_test.sh PATH_TO_norvane PATH_TO_norvane-today
set -u
norvane="${1:?usage: mqtt_broker_test.sh NORVANE NORVANE_TODAY}"
today="${2:?usage: mqtt_broker_test.sh NORVANE NORVANE_TODAY}"

. "$(dirname "${BASH_SOURCE[0]}")/../realdevice/netns_lib.sh"

netns_work
broker="" sub=""
fail() {
  echo "FAIL: $*"
  echo "--- meter"; tail -20 "$work/today.log" 2>/dev/null
  echo "--- subscriber"; tail -5 "$work"/sub*.log 2>/dev/null
  echo "--- broker"; tail -10 "$work/broker.log" 2>/dev/null
  exit 1
}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The options, without a broker: the password file (one line user:password)
# is refused while others can read it, and no message shows the password.
password="s3cret-$$"
printf 'norvane:%s\n' "$password" >"$work/auth"
chmod 644 "$work/auth"
"$today" --simulated --once --mqtt mqtt://127.0.0.1 --mqtt-auth "$work/auth" >"$work/out" 2>&1
rc=$?
[ "$rc" = 2 ] || fail "an auth file others can read: exit $rc, wanted 2"
grep -q "chmod 600" "$work/out" || fail "no chmod 600 advice: $(cat "$work/out")"
grep -q "$password" "$work/out" && fail "the password was printed"
chmod 600 "$work/auth"
for args in "--mqtt http://127.0.0.1" "--mqtt mqtt://u:$password@127.0.0.1" "--mqtt-auth $work/auth"; do
  # shellcheck disable=SC2086
  "$today" --simulated --once $args >"$work/out" 2>&1
  rc=$?
  [ "$rc" = 2 ] || fail "norvane-today $args: exit $rc, wanted 2"
  grep -q "$password" "$work/out" && fail "norvane-today $args printed the password"
done

broker_bin=""
for dir in /usr/sbin /usr/bin /sbin; do
  [ -x "$dir/mosquitto" ] && { broker_bin="$dir/mosquitto"; break; }
done
[ -n "$broker_bin" ] || skip "mosquitto (Debian's broker) is not installed; scripts/setup test installs it"
command -v mosquitto_sub >/dev/null && command -v mosquitto_passwd >/dev/null ||
  skip "mosquitto_sub or mosquitto_passwd (Debian's mosquitto-clients, mosquitto) is not installed"

netns_need_ip
netns_start mqtt 83 quiet lo up

port=1883  # the namespace's own loopback: nothing else listens there
mosquitto_passwd -b -c "$work/passwd" norvane "$password" >/dev/null 2>&1 || fail "mosquitto_passwd"
chmod 600 "$work/passwd"
cat >"$work/broker.conf" <<CONF
listener $port 127.0.0.1
allow_anonymous false
password_file $work/passwd
persistence false
user root
log_dest file $work/broker.log
CONF
start_broker() {
  # Not through in_a (a function: & would fork a shell): $! is the broker.
  "$ip_tool" netns exec "$ns_a" "$broker_bin" -c "$work/broker.conf" &
  broker=$!
  for _ in $(seq 100); do
    in_a python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the broker did not start"
}
start_sub() {  # into $work/sub$1.log
  "$ip_tool" netns exec "$ns_a" stdbuf -oL mosquitto_sub -h 127.0.0.1 -p "$port" -u norvane -P "$password" -v \
    -t 'homeassistant/#' -t 'norvane/#' >"$work/sub$1.log" 2>&1 &
  sub=$!
}
stop_sub() { kill "$sub" 2>/dev/null; wait "$sub" 2>/dev/null; sub=""; }

root="$work/device"
netns_config "$root" "connect nv0" "toch 30" "pricein 1.00" "priceout 1.00" "blocksize 10kB" "DayLimit 4MB" "currency EUR"
start_broker
start_sub 1
netns_meter "$work/today.log" --root "$root" --mqtt "mqtt://127.0.0.1:$port" --mqtt-auth "$work/auth"

# Bytes out of nv0 (to the peer's discard port; the peer answers nothing).
traffic() {
  in_a python3 -c "
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range($1):
    s.sendto(b'x' * 1400, ('169.254.83.2', 9))"
}

# What subscriber N's log holds against `norvane status --json`:
# "ok" once the latest state's figures are the status's, else what differs.
compare() {
  "$norvane" --root "$root" status --json >"$work/status.json" 2>/dev/null
  python3 - "$work/sub$1.log" "$work/status.json" 2>&1 <<'PY'
import json, sys
states = [l.split(" ", 1)[1] for l in open(sys.argv[1]).read().split("\n") if l.startswith("norvane/default/state ")]
if not states:
    sys.exit(print("no state yet"))
got, st = json.loads(states[-1]), json.load(open(sys.argv[2]))
want = {"session": "ON" if st["running"] else "OFF",
        "forecast_traffic": st["forecast"]["estimate"]["kilobytes"],
        "forecast_cost": st["forecast"]["estimate"]["cents"] / 100}
for p in ("day", "month", "total"):
    want[p + "_traffic"] = st[p]["in_kb"] + st[p]["out_kb"]
    want[p + "_cost"] = float(st[p]["cost"])
    limit = st["limits"][p]
    want[p + "_limit_used"] = None if limit is None else round(limit["fraction"] * 100, 1)
diff = {k: (got.get(k), v) for k, v in want.items() if got.get(k) != v}
print("ok" if not diff else diff)
PY
}
# Waits (a hang guard, not a measure) until the latest state is the status's.
await_status() {
  local got=""
  for _ in $(seq 150); do
    got="$(compare "$1")"
    [ "$got" = ok ] && return 0
    sleep 0.2
  done
  fail "$2: the state is not norvane status --json's: $got"
}
count() { grep -c "^$2" "$work/sub$1.log"; }
await_count() {  # SUB TOPIC-AND-PAYLOAD AT-LEAST WHAT
  for _ in $(seq 150); do
    [ "$(count "$1" "$2")" -ge "$3" ] && return 0
    sleep 0.2
  done
  fail "$4: fewer than $3 of \"$2\""
}
lines() { wc -l <"$work/today.log"; }
await_lines() {  # the meter's lines reach $1, the meter still running
  for _ in $(seq 300); do
    [ "$(lines)" -ge "$1" ] && return 0
    kill -0 "$meter" 2>/dev/null || fail "the meter stopped"
    sleep 0.1
  done
  fail "$2: the meter's lines stopped at $(lines)"
}

await_count 1 "norvane/default/availability online" 1 "the first connection"
await_count 1 "homeassistant/sensor/norvane_default/" 11 "the sensors' discovery"
await_count 1 "homeassistant/binary_sensor/norvane_default/session/config " 1 "the session's discovery"
await_count 1 'homeassistant/sensor/norvane_default/total_cost/config .*"unit_of_measurement":"EUR"' 1 \
  "the currency in the money sensors' discovery"
traffic 300
await_status 1 "a running session"
grep '^norvane/default/state ' "$work/sub1.log" | tail -1 | grep -q '"session":"ON"' || fail "the session is not ON"

# The broker goes away mid-session: the meter's ticks go on meanwhile, and
# the figures of that time arrive after the reconnect.
kill "$broker"; wait "$broker" 2>/dev/null; broker=""
stop_sub
await_lines $(($(lines) + 15)) "with the broker down"
traffic 300
await_lines $(($(lines) + 15)) "with the broker down, after traffic"
start_broker
start_sub 2
await_count 2 "norvane/default/availability online" 1 "the reconnection"
await_count 2 "homeassistant/sensor/norvane_default/" 11 "the discovery after the restart"
await_status 2 "after the reconnect"
for round in 1 2 3; do
  before=$(count 2 "norvane/default/state ")
  traffic 100
  await_count 2 "norvane/default/state " $((before + 1)) "a new state after the reconnect (round $round)"
  await_status 2 "round $round after the reconnect"
done

# A broker that takes the connection but answers nothing: the ticks go on.
kill -STOP "$broker"
await_lines $(($(lines) + 15)) "with the broker stopped"
traffic 100
await_lines $(($(lines) + 10)) "with the broker stopped, after traffic"
kill -CONT "$broker"
await_status 2 "after the broker answers again"

# A clean stop says "offline"; a killed meter's last will says it too.
stop_meter "the meter's clean stop"  # a sanitizer's report included
await_count 2 "norvane/default/availability offline" 1 "a clean stop"
netns_meter "$work/today.log" --root "$root" --mqtt "mqtt://127.0.0.1:$port" --mqtt-auth "$work/auth"
await_count 2 "norvane/default/availability online" 2 "the second start"
kill -KILL "$meter"; wait "$meter" 2>/dev/null; meter=""
await_count 2 "norvane/default/availability offline" 2 "the last will of a killed meter"
grep -q "$password" "$work/today.log" && fail "the meter printed the password"
echo "PASS"
