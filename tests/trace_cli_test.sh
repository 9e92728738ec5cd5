#!/usr/bin/env bash
# The trace and render tools as a user runs them: output format, worked examples, errors.
# Usage: trace_cli_test.sh TOVARIN_TRACE TOVARIN_RENDER
set -u
trace=$1 render=$2
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

# Sixteen walkers asked for on a 1024-pixel field: 12 fit, and every slot is placed.
out=$("$trace" --width 1024 --height 768 --seed 1 --ticks 2 --set Girls=16)
check "field line" "field 1024 768 12 80 137" "$(grep '^field' <<<"$out")"
check "colour lines" "16" "$(grep -c '^color' <<<"$out")"
check "default uniform" "color 4 0 0 127|color 12 0 0 255" \
  "$(grep -E '^color (12|4) ' <<<"$out" | paste -sd'|')"
check "initial placement" "16" "$(grep -c '^place' <<<"$out")"
check "ticks" "tick 1|tick 2" "$(grep '^tick' <<<"$out" | paste -sd'|')"
check "draws per walking tick" "24" "$(grep -c '^draw' <<<"$out")"
check "line order" "color field place tick erase draw" \
  "$(awk '{print $1}' <<<"$out" | uniq | awk '!seen[$0]++' | paste -sd' ')"

# Same seed, same trace; the last --set of a name wins.
check "repeatable" "$(md5sum <<<"$out")" \
  "$("$trace" --width 1024 --height 768 --seed 1 --ticks 2 --set Girls=2 --set Girls=16 | md5sum)"

# Hosiery and a uniform colour of 0x01 in each component.
out=$("$trace" --width 200 --height 200 --seed 3 --ticks 0 --set ColorMode=2 \
  --set ColorSkirtR=1 --set ColorSkirtG=1 --set ColorSkirtB=1)
check "recoloured" "color 2 112 112 0|color 4 0 0 0|color 6 64 64 0|color 8 64 64 64|color 10 96 96 96|color 12 1 1 1|color 14 112 112 112" \
  "$(grep -E '^color (2|4|6|8|10|12|14) ' <<<"$out" | paste -sd'|')"

# A field narrower than one sprite: set up, nobody placed, nothing drawn.
out=$("$trace" --width 79 --height 300 --seed 3 --ticks 3)
check "empty field" "field 79 300 0 80 137|tick 1|tick 2|tick 3" "$(grep -v '^color' <<<"$out" | paste -sd'|')"

# The preview: centred, one icon a tick, 79 ticks a pass.
out=$("$trace" --width 100 --height 75 --seed 0 --ticks 80 --preview --set ImageSize=1)
check "preview line" "preview 18 5 64" "$(grep '^preview' <<<"$out")"
check "first icons" "icon 1 18 5 64|icon 1 18 5 64|icon 1 18 5 64|icon 1 18 5 64|icon 2 18 5 64" \
  "$(grep '^icon' <<<"$out" | head -5 | paste -sd'|')"
check "pass wraps" "icon 4 18 5 64|icon 1 18 5 64" "$(grep '^icon' <<<"$out" | sed -n '79,80p' | paste -sd'|')"

# The width cap, stored and doubled, for the common screen widths.
counts=""
for size in 0 1; do
  for width in 640 800 1024 1152 1280; do
    counts+="$("$trace" --width $width --height 480 --seed 1 --ticks 0 --set Girls=16 \
      --set ImageSize=$size | awk '/^field/ {print $4}') "
  done
done
check "cap table" "8 10 12 14 16 4 5 6 7 8 " "$counts"

# Doubled walkers still erase a 4-pixel strip and move 4 pixels.
out=$("$trace" --width 1280 --height 700 --seed 11 --ticks 1 --set Girls=1 --set ImageSize=1)
read -r _ x y _ <<<"$(grep '^place 0 ' <<<"$out" | cut -d' ' -f2-)"
check "doubled first tick" "erase $x $y $((x + 160)) $((y + 4))|draw 6 $x $((y + 4)) 160 274" \
  "$(grep -E '^(erase|draw)' <<<"$out" | paste -sd'|')"

# A window narrower than the preview square: the corner truncates toward zero.
check "narrow preview" "preview -1 -1 32" \
  "$("$trace" --width 29 --height 29 --seed 0 --ticks 0 --preview | grep '^preview')"

# Bad arguments: one line on stderr naming the problem, exit status 2.
for args in "--width 10 --height 10 --seed 1" "--width 10 --height 10 --seed 1 --ticks x" \
  "--width 10 --height 10 --seed 1 --ticks 1 --set Nope=1" "--bogus 1"; do
  # shellcheck disable=SC2086
  "$trace" $args >"$work/out" 2>"$work/err"
  check "exit status for: $args" 2 $?
  check "one stderr line for: $args" 1 "$(wc -l <"$work/err")"
  check "no stdout for: $args" 0 "$(wc -c <"$work/out")"
done

# The renderer writes a PNG of the field's size.
"$render" --width 320 --height 200 --seed 5 --ticks 10 --out "$work/f.png"
check "render status" 0 $?
check "png signature and size" "89504e470d0a1a0a 00000140 000000c8" \
  "$(od -An -tx1 -N24 "$work/f.png" | tr -d ' \n' | sed -E 's/^(.{16}).{16}(.{8})(.{8})$/\1 \2 \3/')"
"$render" --width 64 --height 64 --seed 5 --ticks 3 --preview --sequence "$work/p-"
check "sequence" "p-0000.png p-0001.png p-0002.png p-0003.png" "$(cd "$work" && ls p-*.png | paste -sd' ')"
"$render" --width 64 --height 64 --seed 5 --ticks 3 2>"$work/err"
check "render needs an output" 2 $?

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "trace and render CLI checks passed"
