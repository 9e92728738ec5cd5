#!/usr/bin/env bash
# A cross build's programs (the ARM presets) run through qemu-user against this build's:
#   cross_test.sh tools BUILD TOVARIN_TRACE TOVARIN_RENDER
#   cross_test.sh x11 CASE BUILD TOVARIN_RENDER TOVARIN_X11_PROBE
# tools: for each row of the table, the cross-built tovarin-trace prints the native trace byte
# for byte and the cross-built tovarin-render draws the native picture pixel for pixel; and an
# animated GIF and a picture sequence are the native ones.
# x11: the X11 suite's CASE (tests/x11/xvfb_test.sh, or `monitors` for xvfb_monitors_test.sh)
# with the cross-built hack under qemu-user, each picture it shows against the native
# tovarin-render, captured with the native probe.
# The emulator is the one the cross build was configured with. Skipped (77) while BUILD is not
# built, or fails then when TOVARIN_REQUIRE_INPUTS is set.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/kit.sh"

mode=$1
shift
case $mode in
tools) build=$1 trace=$2 render=$3 ;;
x11) x11_case=$1 build=$2 render=$3 probe=$4 ;;
*)
  echo "usage: $0 tools BUILD TRACE RENDER | x11 CASE BUILD RENDER PROBE" >&2
  exit 2
  ;;
esac

# The cross build, and how its programs are run here.
if [ ! -x "$build/tools/tovarin-trace" ] || [ ! -x "$build/x11/tovarin" ]; then
  echo "not made yet: $build/tools/tovarin-trace and $build/x11/tovarin"
  [ -z "${TOVARIN_REQUIRE_INPUTS:-}" ] || exit 1
  exit 77
fi
emulator=$(sed -n 's/^TOVARIN_QEMU_PROGRAM:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -x "$emulator" ] || {
  echo "$build names no emulator that runs here: '$emulator'"
  exit 1
}
machine=$(readelf -h "$build/tools/tovarin-trace" | sed -n 's/^ *Machine: *//p')
echo "$build: $machine programs through ${emulator##*/}"

if [ "$mode" = x11 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The suite starts, signals and waits for the hack by its process id: the wrapper becomes
  # the emulator, which hands the signals on and dies of the one that kills the program.
  printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$emulator" "$build/x11/tovarin" >"$work/tovarin"
  chmod +x "$work/tovarin"
  if [ "$x11_case" = monitors ]; then
    bash "$here/../x11/xvfb_monitors_test.sh" "$work/tovarin" "$render" "$probe"
  else
    bash "$here/../x11/xvfb_test.sh" "$x11_case" "$work/tovarin" "$render" "$probe"
  fi
  exit
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cross_trace() { "$emulator" "$build/tools/tovarin-trace" "$@"; }
cross_render() { "$emulator" "$build/tools/tovarin-render" "$@"; }

# same_pixels NAME NATIVE CROSS: the two pictures hold the same pixels (equal files, or the
# same pixels decoded where the bytes differ); a differing pair is kept.
same_pixels() {
  cmp -s "$2" "$3" && return 0
  local differ
  differ=$(compare -metric AE "$2" "$3" null: 2>&1)
  [ "$differ" = 0 ] && return 0
  local keep=${TMPDIR:-/tmp}/tovarin-cross-$$
  mkdir -p "$keep" && cp "$2" "$keep/$1-native.png" && cp "$3" "$keep/$1-cross.png"
  fail "$1: $differ pixels differ (pictures in $keep)"
  return 1
}

# The table: the options of both tools, a row each. Odd and tiny sizes, a field narrower than
# one walker, the width cap, doubled walkers, every setting away from its default, the
# preview (a whole pass of its icons and a window smaller than its square), several monitors
# (one over another's pixels, one narrower than a walker), and the longest runs the other
# suites draw: 20,000 ticks at the shortest period and the 100,000 of the X11 leak check.
n=0
while read -r args; do
  [ -z "$args" ] && continue
  n=$((n + 1))
  KIT_CASE="row $n"
  # shellcheck disable=SC2086 # each row is split into its options on purpose
  {
    "$trace" $args >"$work/native.trace" 2>&1
    native_status=$?
    cross_trace $args >"$work/cross.trace" 2>&1
    cross_status=$?
  }
  if [ "$native_status" -ne 0 ] || [ "$cross_status" -ne 0 ]; then
    fail "trace $args: exit status $native_status natively, $cross_status cross-built"
  elif cmp -s "$work/native.trace" "$work/cross.trace"; then
    pass "trace $args: the same $(wc -l <"$work/native.trace") lines"
  else
    fail "trace $args: first difference $(cmp "$work/native.trace" "$work/cross.trace" 2>&1)"
  fi
  # shellcheck disable=SC2086
  if ! "$render" $args --out "$work/native.png" || ! cross_render $args --out "$work/cross.png"; then
    fail "render $args"
  elif same_pixels "row-$n" "$work/native.png" "$work/cross.png"; then
    pass "render $args: the same picture"
  fi
done <<'TABLE'
--width 97 --height 53 --seed 1 --ticks 400
--width 79 --height 300 --seed 3 --ticks 30
--width 641 --height 479 --seed 12345 --ticks 3000
--width 1024 --height 768 --seed 1 --ticks 2 --set Girls=16
--width 1280 --height 700 --seed 11 --ticks 1 --set Girls=1 --set ImageSize=1
--width 1921 --height 1081 --seed 2026 --ticks 1500 --set Girls=16 --set ImageSize=1
--width 800 --height 600 --seed 4294967295 --ticks 900 --set Girls=16 --set ColorMode=1 --set ActionSmile=0 --set ActionSlip=0 --set ActionWind=1
--width 200 --height 200 --seed 3 --ticks 500 --set ColorMode=2 --set ColorSkirtR=1 --set ColorSkirtG=1 --set ColorSkirtB=1
--width 640 --height 480 --seed 808 --ticks 250 --set Girls=7 --set ColorSkirtR=255 --set ColorSkirtG=128 --set ColorSkirtB=0
--width 320 --height 240 --seed 13 --ticks 20000 --set Speed=10
--width 400 --height 300 --seed 3 --ticks 100000
--width 100 --height 75 --seed 0 --ticks 80 --preview --set ImageSize=1
--width 29 --height 29 --seed 0 --ticks 5 --preview
--width 153 --height 113 --seed 5 --ticks 60 --preview
--width 2304 --height 1024 --seed 77 --ticks 400 --set Girls=16 --monitor 1280,0,1024,768 --monitor 0,0,1280,1024
--width 2560 --height 1024 --seed 9 --ticks 300 --set Girls=16 --set ImageSize=1 --monitor 1280,0,1280,1024 --monitor 0,0,1280,1024
--width 1500 --height 900 --seed 21 --ticks 3000 --set Girls=16 --monitor 0,0,700,400 --monitor 0,400,700,500 --monitor 700,0,79,900 --monitor 779,37,721,600
TABLE

# Every picture of a run, as one animated GIF (the project's own encoder over giflib) and as
# a numbered sequence.
KIT_CASE=gif
gif_args=(--width 203 --height 150 --seed 42 --ticks 120 --set Girls=3 --set Speed=40)
if "$render" "${gif_args[@]}" --gif "$work/native.gif" &&
  cross_render "${gif_args[@]}" --gif "$work/cross.gif"; then
  cmp -s "$work/native.gif" "$work/cross.gif" && pass "${gif_args[*]}: the same file" ||
    fail "${gif_args[*]}: the GIFs differ: $(cmp "$work/native.gif" "$work/cross.gif" 2>&1)"
else
  fail "render --gif ${gif_args[*]}"
fi
KIT_CASE=sequence
mkdir "$work/native" "$work/cross"
sequence_args=(--width 100 --height 75 --seed 2 --ticks 81 --preview)
if "$render" "${sequence_args[@]}" --sequence "$work/native/p-" &&
  cross_render "${sequence_args[@]}" --sequence "$work/cross/p-"; then
  listed=$(ls "$work/native" | paste -sd' ')
  [ "$(ls "$work/cross" | paste -sd' ')" = "$listed" ] || fail "other names: $(ls "$work/cross" | head -3)"
  differing=0
  for frame in "$work/native"/*.png; do
    same_pixels "sequence-${frame##*/}" "$frame" "$work/cross/${frame##*/}" || differing=$((differing + 1))
  done
  [ "$differing" -eq 0 ] && pass "${sequence_args[*]}: $(ls "$work/native" | wc -l) pictures, each the same"
else
  fail "render --sequence ${sequence_args[*]}"
fi
KIT_CASE=
kit_finish "$machine programs against the native ones"
