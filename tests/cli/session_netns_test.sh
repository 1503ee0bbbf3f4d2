#!/usr/bin/env bash
# A real session in a network namespace of its own (a veth pair whose peer
# is in a second one): while norvane-today accounts it, `norvane status`
# shows its figures from the session file, never behind the meter's line
# (the file is brought up to date at every paint, not only at the counter
# saves of every fifth tick); once the link goes down the session ends and
# the file goes; a clean stop leaves no file. Exit 77
# (skipped) where namespaces cannot be made.
# Usage: session_netns_test.sh PATH_TO_norvane PATH_TO_norvane-today
set -u
norvane="${1:?usage: session_netns_test.sh NORVANE NORVANE_TODAY}"
today="${2:?usage: session_netns_test.sh NORVANE NORVANE_TODAY}"

. "$(dirname "${BASH_SOURCE[0]}")/../realdevice/netns_lib.sh"
fail() { echo "FAIL: $*"; cat "$work/today.log" 2>/dev/null; exit 1; }

netns_need_ip
netns_work
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
netns_start sess 79 up

root="$work/device"
file="$root/norvane-session.json"
netns_config "$root" "connect nv0" "toch 31"
netns_meter "$work/today.log" --root "$root"

# status --json, field by field: "running session.name session.seconds".
status_of() {
  in_a "$norvane" --root "$root" status --json | python3 -c '
import json, sys
d = json.load(sys.stdin)
s = d["session"]
print(d["running"], "none" if s is None else "%s %d %d" % (s["name"], s["seconds"], s["in_kb"] == s["in_bytes"] // 1024))'
}

await test -f "$file" || fail "no session file while the link is up"
# The seconds grow from 0 at the counter saves of a second or more later.
running_with_time() { [[ "$1" =~ ^True\ nv0\ [1-9][0-9]*\ 1$ ]]; }
for _ in $(seq 50); do
  got="$(status_of)"
  running_with_time "$got" && break
  sleep 0.2
done
running_with_time "$got" || fail "status of the running session: \"$got\", wanted \"True nv0 SECONDS 1\""

# A tick a second (toch 26: a save every fifth second), the line the
# session's duration (the settings reach the running meter at once): after
# each line is printed, the session file already holds that paint's seconds
# or later ones.
netns_config "$root" "custom on" "online2 %CD" "toch 26"
python3 - "$work/today.log" "$file" <<'PY' || fail "the session file fell behind the line"
import json, re, sys, time
log, path = sys.argv[1], sys.argv[2]

def settled():  # the file as a reader takes it: two reads that agree
    for _ in range(50):
        try:
            a, b = open(path).read(), open(path).read()
            if a == b:
                return json.loads(a)["seconds"]
        except (OSError, ValueError):
            pass
        time.sleep(0.02)
    sys.exit("the session file could not be read")

checked, seen, deadline = 0, 0, time.time() + 40
while checked < 8 and time.time() < deadline:
    lines = open(log).read().split("\n")[:-1]  # whole lines only
    if len(lines) == seen:
        time.sleep(0.05)
        continue
    seen = len(lines)
    m = re.fullmatch(r"(\d+)h:(\d+)m:(\d+)s", lines[-1].strip())
    if not m:
        continue
    shown = int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3])
    held = settled()
    if held < shown:
        sys.exit("the line shows %d s, the session file %d s" % (shown, held))
    checked += 1
if checked < 8:
    sys.exit("only %d lines of the session's duration" % checked)
PY
netns_config "$root" "toch 31"

"$ip_tool" -n "$ns_a" link set nv0 down
await test ! -f "$file" || fail "the session file outlived the session"
[ "$(status_of)" = "False none" ] || fail "status after the session: $(status_of)"

"$ip_tool" -n "$ns_a" link set nv0 up
await test -f "$file" || fail "no session file for the second session"
kill -TERM "$meter"
wait "$meter"
meter=""
[ -f "$file" ] && fail "the session file outlived a clean stop"
echo "PASS"
