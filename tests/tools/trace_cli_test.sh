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
  "--width 10 --height 10 --seed 1 --ticks 1 --set Nope=1" "--bogus 1" \
  "--width 10 --height 10 --seed 1 --ticks 1 --monitor 0,0,11,10" \
  "--width 10 --height 10 --seed 1 --ticks 1 --monitor 0,0,5,5 --monitor 4,4,2,2" \
  "--width 10 --height 10 --seed 1 --ticks 1 --monitor 0,0,5"; do
  # shellcheck disable=SC2086
  "$trace" $args >"$work/out" 2>"$work/err"
  check "exit status for: $args" 2 $?
  check "one stderr line for: $args" 1 "$(wc -l <"$work/err")"
  check "no stdout for: $args" 0 "$(wc -c <"$work/out")"
done

# Monitors: a field each, in the order given, in the picture's coordinates. One monitor over
# the whole picture is the plain field with its monitor lines added.
plain=$("$trace" --width 1024 --height 768 --seed 9 --ticks 300 --set Girls=16)
one=$("$trace" --width 1024 --height 768 --seed 9 --ticks 300 --set Girls=16 --monitor 0,0,1024,768)
check "one monitor is the plain field" "$(md5sum <<<"$plain")" "$(grep -v '^monitor' <<<"$one" | md5sum)"
check "one monitor's lines" "monitor 0 0 0 1024 768|300" \
  "$(grep '^monitor 0 ' <<<"$one")|$(grep -c '^monitor 0$' <<<"$one")"
out=$("$trace" --width 2304 --height 1024 --seed 9 --ticks 1 --set Girls=16 \
  --monitor 1024,0,1280,1024 --monitor 0,256,1024,768)
check "monitor line order" "color monitor field place monitor field place tick monitor ops monitor ops" \
  "$(awk '{print ($1 == "erase" || $1 == "draw") ? "ops" : $1}' <<<"$out" | uniq | paste -sd' ')"
check "monitor headers" "monitor 0 1024 0 1280 1024|field 1280 1024 16 80 137|monitor 1 0 256 1024 768|field 1024 768 12 80 137" \
  "$(grep -E '^(monitor [0-9]+ |field)' <<<"$out" | paste -sd'|')"

# Per monitor, over long runs: at most 16 walkers whose sprites fit side by side, monitors that
# share no pixel, each tick visiting every monitor once in order, and every erase and draw in
# one of its monitor's lanes (lanes in slot order) and between her entry above the monitor
# and its bottom edge.
lane_check() {
  awk '
    function fail(why) { print "line " NR ": " why ": " $0; bad = 1; exit 1 }
    function inlane(left, right, top,   k, x) {
      for (k = lane; k < C[cur]; k++) {
        x = X[cur] + int(W[cur] * k / C[cur])
        if (left >= x && right <= x + int(W[cur] / C[cur])) { lane = k; break }
      }
      if (k == C[cur]) fail("outside the lanes of monitor " cur)
      if (top < Y[cur] - SH || top >= Y[cur] + H[cur]) fail("above the entry row or below monitor " cur)
    }
    /^monitor [0-9]+ / {
      cur = $2; X[cur] = $3; Y[cur] = $4; W[cur] = $5; H[cur] = $6; count = cur + 1
      for (i = 0; i < cur; i++)
        if (X[cur] < X[i] + W[i] && X[i] < X[cur] + W[cur] && Y[cur] < Y[i] + H[i] && Y[i] < Y[cur] + H[cur])
          fail("monitors overlap")
      next
    }
    /^field/ { C[cur] = $4; SH = $6; if ($4 > 16 || $4 * $5 > W[cur]) fail("too many walkers"); next }
    /^tick/ { if (ticks++ && seen != count) fail("a monitor was skipped"); seen = 0; next }
    /^monitor [0-9]+$/ { if ($2 != seen++) fail("monitors out of order"); cur = $2; lane = 0; next }
    /^erase/ { if (ticks) inlane($2, $4, $3); next }
    /^draw/ { if (ticks) inlane($3, $3 + $5, $4); next }
    END { if (!bad && ticks && seen != count) { print "last tick skipped a monitor"; exit 1 } }
  '
}
for layout in "--width 2304 --height 1024 --monitor 1024,0,1280,1024 --monitor 0,256,1024,768" \
  "--width 2560 --height 1024 --set ImageSize=1 --monitor 1280,0,1280,1024 --monitor 0,0,1280,1024" \
  "--width 1500 --height 900 --monitor 0,0,700,400 --monitor 0,400,700,500 --monitor 700,0,79,900 --monitor 779,37,721,600"; do
  # shellcheck disable=SC2086
  "$trace" $layout --seed 21 --ticks 3000 --set Girls=16 >"$work/trace" 2>&1
  check "trace status for: $layout" 0 $?
  check "lanes for: $layout" "" "$(lane_check <"$work/trace")"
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
"$render" --width 320 --height 200 --seed 5 --ticks 10 --monitor 0,0,320,200 --out "$work/m.png"
check "one monitor over the picture renders the plain picture" "$(md5sum <"$work/f.png")" "$(md5sum <"$work/m.png")"
"$render" --width 320 --height 200 --seed 5 --ticks 1 --monitor 0,0,320,201 --out "$work/m.png" 2>"$work/err"
check "render rejects a monitor outside the picture" "2|1" "$?|$(wc -l <"$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "trace and render CLI checks passed"
