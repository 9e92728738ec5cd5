#!/usr/bin/env bash
# tovarin-render --scale N against the unscaled picture enlarged by another program
# (ImageMagick's -sample, which repeats pixels): the PNG after the last tick, every picture of
# --sequence and every frame of --gif, each N times as wide and as high, pixel for pixel. A
# scaled picture of another seed must differ, so the comparison can fail.
#   scale_test.sh TOVARIN-RENDER
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/kit.sh"
render=$1
convert=/usr/bin/convert
identify=/usr/bin/identify
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# rgb SCALE FILE...: the pictures' pixels, enlarged SCALE times by repeating them, as raw RGB.
rgb() {
  local scale=$1
  shift
  "$convert" "$@" -coalesce -sample "$((scale * 100))%" rgb:-
}

# name | scale | arguments
cases=(
  "the smallest field at 2|2|--width 97 --height 53 --seed 1 --ticks 40"
  "sixteen doubled at 3|3|--width 200 --height 150 --seed 7 --ticks 60 --set Girls=16 --set ImageSize=1"
  "the preview at 4|4|--width 152 --height 112 --seed 5 --ticks 30 --preview"
  "two monitors at 2|2|--width 300 --height 120 --seed 21 --ticks 30 --monitor 0,0,180,120 --monitor 180,10,120,100"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name scale arguments <<<"$entry"
  KIT_CASE=$name
  rm -f "$work"/*
  # shellcheck disable=SC2086 # the arguments are words on purpose
  if ! "$render" $arguments --out "$work/one.png" --sequence "$work/one-" ||
    ! "$render" $arguments --scale "$scale" --out "$work/big.png" --sequence "$work/big-" \
      --gif "$work/big.gif" 2>"$work/err"; then
    fail "tovarin-render failed: $(cat "$work/err" 2>/dev/null)"
    continue
  fi
  width=$(sed -n 's/.*--width \([0-9]*\).*/\1/p' <<<"$arguments")
  height=$(sed -n 's/.*--height \([0-9]*\).*/\1/p' <<<"$arguments")
  size=$("$identify" -format '%wx%h' "$work/big.png")
  [ "$size" = "$((width * scale))x$((height * scale))" ] &&
    pass "the picture is $size" || fail "the picture is $size"
  cmp -s <(rgb "$scale" "$work/one.png") <(rgb 1 "$work/big.png") &&
    pass "--out: each pixel a $scale by $scale square" || fail "--out differs from the enlarged picture"
  cmp -s <(rgb "$scale" "$work"/one-*.png) <(rgb 1 "$work"/big-*.png) &&
    pass "--sequence: every picture" || fail "--sequence differs from the enlarged pictures"
  cmp -s <(rgb "$scale" "$work"/one-*.png) <(rgb 1 "$work/big.gif") &&
    pass "--gif: every frame" || fail "--gif differs from the enlarged pictures"
done

KIT_CASE="scale 1"
"$render" --width 120 --height 90 --seed 3 --ticks 20 --out "$work/a.png"
"$render" --width 120 --height 90 --seed 3 --ticks 20 --scale 1 --out "$work/b.png"
cmp -s "$work/a.png" "$work/b.png" && pass "the same file as no --scale" || fail "--scale 1 changes the file"

KIT_CASE="wrong seed"
"$render" --width 120 --height 90 --seed 3 --ticks 20 --out "$work/a.png"
"$render" --width 120 --height 90 --seed 4 --ticks 20 --scale 2 --out "$work/b.png"
cmp -s <(rgb 2 "$work/a.png") <(rgb 1 "$work/b.png") &&
  fail "seed 4 at scale 2 equals seed 3 enlarged" || pass "another seed's picture differs"

KIT_CASE="errors"
for bad in "0|--scale is out of range (1 to 16)" "17|--scale is out of range (1 to 16)" "two|--scale" "|missing value for --scale"; do
  IFS='|' read -r value message <<<"$bad"
  if [ -n "$value" ]; then
    said=$("$render" --width 64 --height 64 --seed 1 --ticks 2 --out "$work/c.png" --scale "$value" 2>&1)
  else
    said=$("$render" --width 64 --height 64 --seed 1 --ticks 2 --out "$work/c.png" --scale 2>&1)
  fi
  status=$?
  [ "$status" -eq 2 ] && [ "$(wc -l <<<"$said")" -eq 1 ] && [[ $said == *"$message"* ]] &&
    pass "--scale '$value': status 2: $said" || fail "--scale '$value': status $status: $said"
done
# The limits hold for the scaled picture: 4097 by 4096 pixels is allowed, not doubled; a GIF
# 40000 pixels wide is allowed, not doubled.
for big in "--width 4097 --height 4096 --scale 2 --out $work/c.png|picture too large" \
  "--width 40000 --height 8 --scale 2 --gif $work/c.gif|a GIF picture is at most 65535"; do
  IFS='|' read -r arguments message <<<"$big"
  # shellcheck disable=SC2086 # the arguments are words on purpose
  said=$("$render" --seed 1 --ticks 0 $arguments 2>&1)
  status=$?
  [ "$status" -eq 2 ] && [[ $said == *"$message"* ]] && [ ! -e "$work/c.png" ] && [ ! -e "$work/c.gif" ] &&
    pass "a scaled picture past a limit: status 2: $said" || fail "status $status: $said"
done
KIT_CASE=
kit_finish "scale"
