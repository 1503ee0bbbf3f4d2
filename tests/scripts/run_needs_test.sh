#!/usr/bin/env bash
# What the first run needs: `scripts/setup run` asks only for the packages
# of building and running (no test, benchmark or fuzzing tool), `test` adds
# the test tools; the project configures without GoogleTest, and the build
# of scripts/run (target norvane_run) holds nothing of the tests, the
# benchmarks or the fuzz targets.
# Usage: run_needs_test.sh SOURCE_DIR
set -u
src="${1:?usage: run_needs_test.sh SOURCE_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A machine with nothing installed, as a user who is not root: setup prints
# the one command to run.
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
chmod +x "$work/bin/dpkg-query" "$work/bin/id"
asks() { PATH="$work/bin:$PATH" bash "$src/scripts/setup" "$1" 2>&1 >/dev/null | sed -n 's/^  sudo apt-get install -y //p'; }
run="$(asks run)"
test="$(asks test)"
all="$(asks all)"
for p in cmake libsdl2-dev libfreetype-dev; do
  [[ " $run " == *" $p "* ]] || fail "setup run does not ask for $p: $run"
done
for p in libgtest-dev libbenchmark-dev valgrind clang-14 xvfb prometheus; do
  [[ " $run " == *" $p "* ]] && fail "setup run asks for $p"
done
[[ " $test " == *" libgtest-dev "* && " $test " == *" cmake "* ]] || fail "setup test: $test"
[[ " $test " == *" valgrind "* ]] && fail "setup test asks for valgrind"
[[ " $all " == *" clang-14 "* && " $all " == *" libbenchmark-dev "* ]] || fail "setup all: $all"

# Configuring works on a machine without GoogleTest.
cmake -S "$src" -B "$work/bare" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configuring without GoogleTest failed"; }
# With everything configured, the run build's targets (the closure of
# norvane_run in CMake's dependency graph) hold no test, benchmark or fuzz
# target.
mkdir -p "$work/full"
echo 'set(GRAPHVIZ_CUSTOM_TARGETS TRUE)' >"$work/full/CMakeGraphVizOptions.cmake"
cmake -S "$src" -B "$work/full" --graphviz="$work/graph/deps.dot" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configuring failed"; }
[ -f "$work/graph/deps.dot.norvane_run" ] || fail "no target norvane_run"
sed -n 's/.*label = "\([^"]*\)".*/\1/p' "$work/graph/deps.dot.norvane_run" | sort -u >"$work/closure"
for t in norvane-today norvane-sim norvane norvane-rc; do
  grep -qx -- "$t" "$work/closure" || fail "the run build lacks $t: $(tr '\n' ' ' <"$work/closure")"
done
grep -iE "test|bench|fuzz|gmock" "$work/closure" && fail "the run build holds the targets above"
echo PASS
