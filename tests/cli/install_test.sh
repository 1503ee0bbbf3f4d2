#!/bin/bash
# Installs the build into a temporary prefix and runs what was installed:
# norvane --help, man -l on each page, the item loaded from the installed
# library, the completion script and the systemd user unit.
# Usage: install_test.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/norvane-install-$$-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v man >/dev/null || { echo "skipped: man is not installed"; exit 77; }
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install"; }
rm -f "$prefix.log"

"$prefix/bin/norvane" --help | grep -q "SUBCOMMAND" || fail "installed norvane --help"
"$prefix/bin/norvane" config --help >/dev/null || fail "installed norvane config --help"
for page in norvane norvane-today norvane-sim; do
  file="$prefix/share/man/man1/$page.1"
  [ -f "$file" ] || fail "no man page $page.1"
  out=$(MANPAGER=cat MANWIDTH=80 man -l "$file" 2>&1) || fail "man -l $page.1: $out"
  echo "$out" | grep -q "^NAME" || fail "man -l $page.1 shows no NAME section"
  echo "$out" | grep -q "$page" || fail "man -l $page.1 does not name $page"
done

# The window library lies beside the platform library, where it is loaded from.
[ -f "$prefix/lib/norvane/libnorvane_window.so" ] || fail "no window library beside the platform library"

# No run path, built or installed, has an empty entry: the loader would
# look for the libraries in the current folder.
for file in "$prefix"/bin/* "$prefix"/lib/norvane/*.so "$build"/*.so "$build"/host/norvane* "$build"/host/*.so "$build"/platform/*.so; do
  runpath=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*Library runpath: \[\(.*\)\]/\1/p')
  [ -z "$runpath" ] && continue
  case ":$runpath:" in *::*) fail "$file has an empty entry in its run path \"$runpath\"" ;; esac
done

# The installed norvane-today loads the installed item library.
root="$prefix/device"
line=$("$prefix/bin/norvane-today" --simulated --headless --once --root "$root") || fail "installed norvane-today"
[[ $line == DAY* ]] || fail "installed norvane-today printed \"$line\""
grep -q "\"DLL\"=\"$prefix/bin/../lib/norvane/libnorvane.so\"" "$root"/registry/*.reg ||
  fail "the item library is not the installed one"
"$prefix/bin/norvane" --root "$root" status --json | grep -q '"total"' || fail "installed norvane status"
# The chart library lies beside the item's, where the installed norvane loads it from.
[ -f "$prefix/lib/norvane/libnorvane_chart.so" ] || fail "no chart library beside the item library"
"$prefix/bin/norvane" --root "$root" config set logpath '\My Documents\gprs.log' || fail "installed norvane config set"
mkdir -p "$root/My Documents" && : >"$root/My Documents/gprs.log"
LD_DEBUG=files "$prefix/bin/norvane" --root "$root" chart --days 3 --out "$prefix/chart.svg" 2>"$prefix/chart.log" ||
  fail "installed norvane chart: $(tail -3 "$prefix/chart.log")"
grep -q "file=$prefix/bin/../lib/norvane/libnorvane_chart.so" "$prefix/chart.log" ||
  fail "the installed norvane drew without the installed chart library"
grep -q "<svg" "$prefix/chart.svg" || fail "installed norvane chart wrote no SVG"

# The installed norvane serve loads the installed server library; the other
# commands do not map it (nor the HTTP library).
LD_DEBUG=files "$prefix/bin/norvane" --root "$root" status >/dev/null 2>"$prefix/status.log" || fail "installed norvane status"
grep -q "httplib\|libnorvane_serve" "$prefix/status.log" && fail "norvane status loaded the web server's libraries"
LD_DEBUG=files "$prefix/bin/norvane" --root "$root" serve --port 0 >"$prefix/serve.out" 2>"$prefix/serve.log" &
serve_pid=$!
for _ in $(seq 100); do
  grep -q "^norvane serve: http://127.0.0.1:" "$prefix/serve.out" && break
  sleep 0.1
done
kill -TERM "$serve_pid"
wait "$serve_pid" || fail "installed norvane serve: $(tail -3 "$prefix/serve.log")"
grep -q "^norvane serve: http://127.0.0.1:" "$prefix/serve.out" || fail "installed norvane serve did not listen"
grep -q "file=$prefix/bin/../lib/norvane/libnorvane_serve.so" "$prefix/serve.log" ||
  fail "the installed norvane served without the installed server library"

for program in norvane norvane-today norvane-sim; do
  [[ $("$prefix/bin/$program" --version) == "$program "[0-9]* ]] || fail "$program --version"
done

completions="$prefix/share/bash-completion/completions"
# Two connections for the completion of their names.
export XDG_DATA_HOME="$prefix/data"
"$prefix/bin/norvane" connection add default >/dev/null && "$prefix/bin/norvane" connection add lte >/dev/null ||
  fail "installed norvane connection add"
for script in norvane norvane-today; do
  bash -n "$completions/$script" || fail "the completion script $script does not parse"
done
if [ -f /usr/share/bash-completion/bash_completion ]; then
  complete_words() {  # FUNCTION WORDS...: prints what completing the last word offers
    PATH="$prefix/bin:$PATH" bash -c '
      source /usr/share/bash-completion/bash_completion; source "$1"; source "$2"; fn=$3; shift 3
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      $fn; echo "${COMPREPLY[*]}"' _ "$completions/norvane" "$completions/norvane-today" "$@"
  }
  # FUNCTION|WORDS (the last one is completed; a trailing blank: an empty word)|what is offered
  while IFS='|' read -r fn words want; do
    read -r -a list <<<"$words"
    [[ $words == *" " ]] && list+=("")
    got=$(complete_words "$fn" "${list[@]}")
    [[ $got == "$want" ]] || fail "completion of \"$words\": \"$got\", wanted \"$want\""
  done <<'CASES'
_norvane|norvane conf|config
_norvane|norvane conn|connection
_norvane|norvane -c |default lte
_norvane|norvane connection remove |lte
_norvane|norvane connection add x --like d|default
_norvane_today|norvane-today --connection l|lte
_norvane|norvane config set Day|DayLimit DayColor
_norvane|norvane config set action |none connect menu view
_norvane|norvane --root /tmp config set prior i|interactive idle
_norvane|norvane config set night |off on
_norvane|norvane config set DayColor R|Red
_norvane|norvane config set MonthLimit |off
_norvane|norvane config set toch |
_norvane|norvane status --r|--root
_norvane_today|norvane-today --format |text json
_norvane_today|norvane-today --screen 4|480x640
_norvane_today|norvane-today --he|--headless --help
_norvane_today|norvane-today --q|--quiet
_norvane|norvane config set notify |off on
_norvane|norvane ser|serve
_norvane|norvane serve --l|--listen
CASES
fi
# The user unit lies where systemd's user manager looks under a prefix
# (share/systemd/user, ~/.local's included), runs the meter without a line
# per paint, and waits for no system target.
unit="$prefix/share/systemd/user/norvane.service"
[ -f "$unit" ] || fail "no user unit in share/systemd/user"
grep -qx "ExecStart=$prefix/bin/norvane-today --quiet" "$unit" || fail "unit ExecStart"
grep -q '^After=network' "$unit" && fail "the user unit waits for a system target"
grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$unit" || fail "unit ExecReload"
grep -qx 'Restart=on-failure' "$unit" || fail "unit Restart"
# The template: one meter a connection, named by the instance; a connection
# that was never added is not restarted.
template="$prefix/share/systemd/user/norvane@.service"
grep -qx "ExecStart=$prefix/bin/norvane-today --quiet --connection %i" "$template" || fail "template ExecStart"
grep -q "^After=network" "$template" && fail "the template waits for a system target"
grep -qx 'RestartPreventExitStatus=2' "$template" || fail "template RestartPreventExitStatus"
grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$template" || fail "template ExecReload"
# The web page's unit runs the installed norvane serve.
serve_unit="$prefix/share/systemd/user/norvane-serve.service"
grep -qx "ExecStart=$prefix/bin/norvane serve" "$serve_unit" || fail "the web page's unit ExecStart"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify --user "$unit" 2>&1 | grep -i "error" && fail "systemd-analyze verify"
  systemd-analyze verify --user "$serve_unit" 2>&1 | grep -i "error" && fail "systemd-analyze verify norvane-serve"
  instance="$prefix/share/systemd/user/norvane@lte.service"
  ln -s norvane@.service "$instance"
  systemd-analyze verify --user "$instance" 2>&1 | grep -i "error" && fail "systemd-analyze verify norvane@lte"
  rm -f "$instance"
fi
echo ok
