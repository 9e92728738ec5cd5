#!/usr/bin/env bash
# tovarin-render --gif, decoded back by another program (ImageMagick): for each case, every
# frame of the GIF equals the picture that --sequence writes for the same arguments, there is
# one frame for the layout and one a tick (with --from N, one for each tick from N on, the
# first with the walkers on it), each shown for the Speed period, and the GIF loops. A GIF of
# another seed must differ from the sequence, so the comparison can fail.
#   gif_test.sh TOVARIN-RENDER
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/kit.sh"
render=$1
convert=/usr/bin/convert
identify=/usr/bin/identify
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# frames FILE...: the pictures' pixels, one after the other, as raw RGB.
frames() { "$convert" "$@" -coalesce rgb:-; }

# name | delay (1/100 s) | arguments
cases=(
  "smallest with walkers|12|--width 97 --height 53 --seed 3 --ticks 40"
  "four walkers smile, slip and meet the wind|12|--width 640 --height 360 --seed 176 --ticks 60 --set Girls=4"
  "large, hosiery, another colour, fast|5|--width 400 --height 300 --seed 9 --ticks 50 --set ImageSize=1 --set ColorMode=1 --set ColorSkirtR=200 --set ColorSkirtG=20 --set ColorSkirtB=60 --set Speed=50"
  "sixteen walkers, no pause between ticks|2|--width 320 --height 240 --seed 11 --ticks 30 --set Girls=16 --set Speed=0"
  "the preview face|12|--width 152 --height 112 --seed 5 --ticks 90 --preview"
  "two monitors|12|--width 500 --height 200 --seed 21 --ticks 40 --monitor 0,0,300,200 --monitor 300,20,200,160"
  "from the first tick, as the README's loop|12|--width 640 --height 360 --seed 176 --ticks 30 --from 1 --set Girls=4"
  "from the last tick|12|--width 97 --height 53 --seed 3 --ticks 7 --from 7"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name delay arguments <<<"$entry"
  KIT_CASE=$name
  # shellcheck disable=SC2086 # the arguments are words on purpose
  if ! "$render" $arguments --gif "$work/a.gif" --sequence "$work/seq" 2>"$work/err"; then
    fail "tovarin-render failed: $(cat "$work/err")"
    continue
  fi
  ticks=$(sed -n 's/.*--ticks \([0-9]*\).*/\1/p' <<<"$arguments")
  from=$(sed -n 's/.*--from \([0-9]*\).*/\1/p' <<<"$arguments")
  want=$((ticks - ${from:-0} + 1))
  count=$("$identify" -format '%T\n' "$work/a.gif" | wc -l)
  delays=$("$identify" -format '%T\n' "$work/a.gif" | sort -u | tr '\n' ' ')
  [ "$count" -eq "$want" ] && [ "$delays" = "$delay " ] &&
    pass "$count frames of ${delay}0 ms" || fail "$count frames (want $want), delays $delays(want $delay)"
  if [ -n "$from" ]; then
    first=$(printf '%s%04d.png' "$work/seq" "$from")
    [ -f "$first" ] && [ "$(ls "$work"/seq*.png | wc -l)" -eq "$want" ] &&
      pass "--sequence starts at $(basename "$first")" || fail "--sequence wrote $(ls "$work" | tr '\n' ' ')"
    lit=$("$convert" "$work/a.gif[0]" -format '%[fx:maxima]' info:)
    [ "$lit" != 0 ] && pass "the first frame shows the walkers" || fail "the first frame is all black"
  fi
  if cmp -s <(frames "$work/a.gif") <(frames "$work"/seq*.png); then
    pass "every frame equals --sequence"
  else
    fail "the GIF's frames differ from --sequence"
  fi
  rm -f "$work"/seq*.png
done

KIT_CASE="loop"
"$identify" -verbose "$work/a.gif" 2>/dev/null | grep -q 'Iterations: 0' &&
  pass "loops for ever" || fail "no endless loop (Iterations: 0)"

KIT_CASE="wrong seed"
"$render" --width 320 --height 180 --seed 176 --ticks 20 --set Girls=4 --gif "$work/a.gif"
"$render" --width 320 --height 180 --seed 177 --ticks 20 --set Girls=4 --sequence "$work/seq"
cmp -s <(frames "$work/a.gif") <(frames "$work"/seq*.png) &&
  fail "seed 176's GIF equals seed 177's pictures" || pass "another seed's pictures differ"

KIT_CASE="errors"
said=$("$render" --width 64 --height 64 --seed 1 --ticks 2 --gif "$work/no/such/dir/a.gif" 2>&1)
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <<<"$said")" -eq 1 ] && [[ $said == *"a.gif"* ]] &&
  pass "an unwritable path: status 1 and one line: $said" || fail "status $status: $said"
said=$("$render" --width 64 --height 64 --seed 1 --ticks 2 --from 3 --gif "$work/late.gif" 2>&1)
status=$?
[ "$status" -eq 2 ] && [[ $said == *"--from 3 is after the last tick, 2"* ]] && [ ! -e "$work/late.gif" ] &&
  pass "--from after --ticks: status 2: $said" || fail "status $status: $said"
said=$("$render" --width 64 --height 64 --seed 1 --ticks 2 --gif 2>&1)
status=$?
[ "$status" -eq 2 ] && [[ $said == *"missing value for --gif"* ]] &&
  pass "--gif without a file: status 2: $said" || fail "status $status: $said"
KIT_CASE=
kit_finish "gif"
