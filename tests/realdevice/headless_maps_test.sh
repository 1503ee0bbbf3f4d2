#!/usr/bin/env bash
# A headless norvane-today and norvane-sim never map SDL2: neither program
# links it, and the headless host does not load the window library. Nor
# does the headless host map fontconfig (and its XML parser), which only a
# family other than the default one loads, nor libmosquitto and OpenSSL,
# which only --mqtt loads, nor, where the build links the C++ runtime and
# the platform into the program (RUNTIME "static"), the shared C++ library
# or libnorvane_platform.so (the item it loads binds to the program's).
# Nor, started again on a device folder whose fonts' metrics and advances
# it kept, does it map FreeType (and the libraries FreeType brings), nor
# libpng, which only a snapshot loads.
# The running host's memory map is read while it ticks, in its second run.
# Usage: headless_maps_test.sh PATH_TO_norvane-today PATH_TO_norvane-sim [static|shared]
set -u
today="${1:?usage: headless_maps_test.sh TODAY SIM [RUNTIME]}"
sim="${2:?usage: headless_maps_test.sh TODAY SIM [RUNTIME]}"
runtime="${3:-shared}"
fail() { echo "FAIL: $*"; exit 1; }

for program in "$today" "$sim"; do
  if ldd "$program" | grep -qi 'libSDL2'; then fail "$program links SDL2"; fi
done

work=$(mktemp -d)
pid=
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# Runs the host until it has printed a line and its fonts are kept.
start() {
  rm -f "$work/out"
  DISPLAY=:0 "$today" --headless --root "$work" >"$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 50); do [ -s "$work/out" ] && [ -s "$work/.norvane.advances" ] && break; sleep 0.1; done
  [ -s "$work/out" ] || fail "the headless host printed no line"
}
start
[ -s "$work/.norvane.advances" ] || fail "the headless host kept no fonts in its device folder"
kill "$pid"; wait "$pid" 2>/dev/null
start  # on the provisioned folder
maps=$(cat "/proc/$pid/maps")
grep -q 'libnorvane\.so' <<<"$maps" || fail "the host's map shows no item library (wrong process?)"
# What the headless host must not map: a pattern and why.
unwanted=(
  'libSDL2|SDL2 (a window)'
  'libnorvane_window|the window library'
  'libfontconfig|fontconfig (the default family needs none)'
  'libexpat|fontconfig'"'"'s XML parser'
  'libmosquitto|libmosquitto (loaded for --mqtt only)'
  'libssl|OpenSSL (libmosquitto'"'"'s)'
  'libfreetype|FreeType (the fonts are kept in the device folder)'
  'libbrotli|brotli (FreeType'"'"'s)'
  'libpng|libpng (loaded for a snapshot only)'
)
[ "$runtime" = static ] && unwanted+=('libstdc\+\+|the shared C++ library (linked in)'
  'libnorvane_platform|a platform library (the program holds its own, which the item binds to)')
for entry in "${unwanted[@]}"; do
  pattern="${entry%%|*}"
  if grep -qiE "$pattern" <<<"$maps"; then fail "the headless host maps ${entry#*|}"; fi
done
echo "ok: neither program links SDL2; the headless host maps none of ${#unwanted[@]} unwanted libraries"
