# Shared set-up of the tests under a virtual X display (sourced, not run):
# the skip rules, a work folder and X servers of the script's own, all gone
# at exit.
#   xvfb_need             skip unless Xvfb is installed
#   xvfb_start WxHxD      starts an Xvfb with one screen of that size and
#                         points DISPLAY at it
#   wait_for SECONDS CMD...  runs CMD every 20 ms until it succeeds; 1 if it
#                         has not within SECONDS
# Every skip exits 77 with the reason on standard output; fail() prints the
# files out and err of the work folder (what the last program said). At exit
# the script's own `cleanup` function (if it has one) runs first, then the
# X servers stop and the work folder goes.

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$work/out" 2>/dev/null; cat "$work/err" 2>/dev/null; exit 1; }

xvfb_need() { command -v Xvfb >/dev/null || skip "Xvfb is not installed (package xvfb)"; }

xvfb_pids=()
xvfb_exit() {
  local server
  declare -F cleanup >/dev/null && cleanup
  for server in "${xvfb_pids[@]}"; do kill "$server" 2>/dev/null; done
  for server in "${xvfb_pids[@]}"; do wait "$server" 2>/dev/null; done
  rm -rf "$work"
}
work="$(mktemp -d)"
trap xvfb_exit EXIT

# Under ASan the display libraries (D-Bus, the X11 modules that SDL loads and
# unloads) keep allocations past exit that LeakSanitizer cannot put down to
# anyone; leaks of our own code are caught by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Xvfb picks a free display number itself (its lock files settle races with
# other servers on this machine) and writes it to the pipe once it accepts
# clients, so nothing here guesses a number or waits a fixed time.
xvfb_start() {
  local n=${#xvfb_pids[@]} number=""
  mkfifo "$work/xvfb$n.fd"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/xvfb$n.fd" >/dev/null 2>"$work/xvfb$n.err" &
  xvfb_pids+=($!)
  read -r -t 20 number <"$work/xvfb$n.fd"
  [ -n "$number" ] || fail "Xvfb did not start: $(cat "$work/xvfb$n.err")"
  export DISPLAY=":$number"
}

wait_for() {
  local deadline=$(($(date +%s%3N) + $1 * 1000))
  shift
  until "$@"; do
    (($(date +%s%3N) < deadline)) || return 1
    sleep 0.02
  done
}
