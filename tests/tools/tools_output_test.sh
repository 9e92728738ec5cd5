#!/usr/bin/env bash
# The tools when their output cannot be written, and their one-line messages:
#   tools_output_test.sh TOVARIN_TRACE TOVARIN_RENDER
# The full-disk cases mount a small tmpfs, which needs root; without it they are skipped
# (exit status 77) after the rest has run.
set -u
trace=$1 render=$2
failures=0
work=$(mktemp -d)
disk=
shm=
cleanup() {
  [ -n "$disk" ] && umount "$disk" 2>/dev/null
  rm -rf "$work" ${shm:+"$shm"}
}
trap cleanup EXIT

fail() {
  printf 'FAIL %s\n' "$*"
  failures=$((failures + 1))
}

# expect_one_line NAME STATUS WANTED-STATUS ERRFILE TEXT: the run ended with WANTED-STATUS
# and said exactly one line on stderr, holding TEXT.
expect_one_line() {
  local name=$1 status=$2 wanted=$3 err=$4 text=$5
  [ "$status" -eq "$wanted" ] || fail "$name: exit status $status, wanted $wanted"
  local said
  said=$(head -c 300 "$err")
  [ "$(wc -l <"$err")" -eq 1 ] || fail "$name: not one line on stderr: $said"
  grep -qF -- "$text" "$err" || fail "$name: stderr does not say '$text': $said"
}

# appears GLOB: a file matching GLOB appears within 30 s.
appears() {
  local tries=600
  until compgen -G "$1" >/dev/null; do
    [ "$tries" -eq 0 ] && return 1
    sleep 0.05
    tries=$((tries - 1))
  done
}

base=(--width 64 --height 64 --seed 5 --ticks 3)

# An argument with control characters or of 100 KB is shown escaped and cut, on one line.
long=$(head -c 100000 /dev/zero | tr '\0' 7)x
umlauts=$(printf 'ä%.0s' {1..1000})
for tool in "$trace" "$render"; do
  name=${tool##*/}
  "$tool" --width $'64\n\e[2J' --height 64 --seed 5 --ticks 3 --out "$work/x.png" \
    >/dev/null 2>"$work/err"
  expect_one_line "$name newline" $? 2 "$work/err" "--width is not a number: '64\\n\\x1B[2J'"
  "$tool" "${base[@]}" --set "Girls=$long" --out "$work/x.png" >/dev/null 2>"$work/err"
  expect_one_line "$name long" $? 2 "$work/err" "...[cut]'"
  [ "$(wc -c <"$work/err")" -lt 200 ] || fail "$name long: $(wc -c <"$work/err") bytes said"
  # A cut never splits a UTF-8 character: after the 7, a cut by bytes would fall inside one.
  "$tool" "${base[@]}" --set "Girls=7$umlauts" --out "$work/x.png" >/dev/null 2>"$work/err"
  expect_one_line "$name long UTF-8" $? 2 "$work/err" "ää...[cut]'"
  iconv -f UTF-8 -t UTF-8 "$work/err" >/dev/null 2>&1 || fail "$name: a character was cut in two"
  # C1 controls, a lone CSI byte and a right-to-left override would start an escape sequence
  # or reorder the line: each is escaped.
  "$tool" "${base[@]}" --set $'Girls=\xc2\x9b2J\x9b2J\xe2\x80\xaegnp' --out "$work/x.png" \
    >/dev/null 2>"$work/err"
  expect_one_line "$name C1 and bidi" $? 2 "$work/err" "'\\u009B2J\\x9B2J\\u202Egnp'"
done

# A render ended by SIGTERM, SIGINT or SIGHUP while it writes a picture leaves no temporary file.
# (env puts back the default action that a background job's SIGINT would otherwise not have.)
for signal in TERM INT HUP; do
  mkdir "$work/signal"
  env --default-signal=INT,TERM,HUP "$render" --width 3000 --height 3000 --seed 5 --ticks 50 \
    --sequence "$work/signal/frame-" 2>"$work/err" &
  pid=$!
  appears "$work/signal/.frame-*.new-*" || fail "SIG$signal: no temporary file seen being written"
  kill "-$signal" "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $status"
  left=$(ls -A "$work/signal" | grep -v '^frame-[0-9]*\.png$')
  [ -z "$left" ] || fail "SIG$signal: left behind: $left"
  rm -rf "$work/signal"
done

# What a writer killed outright left is removed at the next write of the same name; files that
# only look alike are not.
for name in .x.png.new-AbC123 .y.png.new-AbC123 .x.png.new-mine; do echo left >"$work/$name"; done
"$render" "${base[@]}" --out "$work/x.png" || fail "render beside stale temporary files"
[ "$(cd "$work" && ls -A .*.new-* | paste -sd' ')" = ".x.png.new-mine .y.png.new-AbC123" ] ||
  fail "stale temporary files: $(cd "$work" && ls -A .*.new-* | paste -sd' ')"

# A sequence killed outright (SIGKILL) leaves the temporary file of the frame it was writing;
# the next sequence into that folder removes it whichever frames it writes itself, and leaves
# what only looks alike (another prefix, not a frame number, another file's).
mkdir "$work/killed"
"$render" --width 3000 --height 3000 --seed 5 --ticks 50 --sequence "$work/killed/frame-" \
  2>/dev/null &
pid=$!
appears "$work/killed/.frame-00[0-9][1-9].png.new-*"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
killed=$(cd "$work/killed" && ls -A .frame-*.new-* 2>/dev/null)
[ -n "$killed" ] || fail "SIGKILL: no temporary file left to remove"
for name in .frame-x.png.new-AbC123 .other-0001.png.new-AbC123 .notes.new-AbC123; do
  echo left >"$work/killed/$name"
done
"$render" "${base[@]}" --ticks 0 --sequence "$work/killed/frame-" ||
  fail "a sequence beside a killed one's temporary file"
[ "$(cd "$work/killed" && ls -A .*.new-* | paste -sd' ')" = \
  ".frame-x.png.new-AbC123 .notes.new-AbC123 .other-0001.png.new-AbC123" ] ||
  fail "after a killed sequence: $(cd "$work/killed" && ls -A .*.new-* | paste -sd' ')"

# A GIF wider or higher than the format's 65535 is refused at once, naming the limit.
start=$SECONDS
"$render" --width 65536 --height 2 --seed 5 --ticks 100000 --gif "$work/wide.gif" 2>"$work/err"
expect_one_line "gif too wide" $? 2 "$work/err" "at most 65535 by 65535 pixels"
[ $((SECONDS - start)) -le 2 ] || fail "gif too wide: refused only after $((SECONDS - start)) s"
[ ! -e "$work/wide.gif" ] || fail "gif too wide: a file was written"

# Past 9,999 frames every number is as wide as the last, so the names sort in frame order; up to
# there they keep four digits. A tmpfs, where there is one, spares the disk 10,001 flushes.
frames=$work/frames
[ -w /dev/shm ] && shm=$(mktemp -d /dev/shm/tovarin-frames-XXXXXX) && frames=$shm
"$render" --width 4 --height 4 --seed 5 --ticks 10000 --sequence "$frames/f-" ||
  fail "a sequence of 10,001 frames"
listed=$(ls "$frames" | wc -l)
[ "$listed" -eq 10001 ] || fail "$listed frames written"
[ "$(ls "$frames" | head -1),$(ls "$frames" | sed -n 10000p),$(ls "$frames" | tail -1)" = \
  f-00000.png,f-09999.png,f-10000.png ] || fail "frame names: $(ls "$frames" | sed -n '1p;10000p;$p')"
rm -rf "$frames"/f-*
"$render" "${base[@]}" --sequence "$work/short-" || fail "a short sequence"
[ "$(cd "$work" && ls short-* | paste -sd' ')" = \
  "short-0000.png short-0001.png short-0002.png short-0003.png" ] || fail "short sequence names"

# /dev/full: one line naming the cause, exit status 1. The picture is larger than a stdio
# buffer, so that the write fails inside libpng.
"$render" --width 1024 --height 768 --seed 5 --ticks 3 --out /dev/full 2>"$work/err"
expect_one_line "render to /dev/full" $? 1 "$work/err" "/dev/full: No space left on device"
"$trace" "${base[@]}" >/dev/full 2>"$work/err"
expect_one_line "trace to /dev/full" $? 1 "$work/err" "No space left on device"

# A symbolic link to a picture is written through: the link stays.
"$render" "${base[@]}" --out "$work/target.png" || fail "render to a new file"
ln -s target.png "$work/link.png"
"$render" --width 32 --height 32 --seed 5 --ticks 3 --out "$work/link.png" || fail "render to a link"
[ -L "$work/link.png" ] || fail "the link was replaced by a file"
"$render" --width 32 --height 32 --seed 5 --ticks 3 --out "$work/direct.png"
cmp -s "$work/target.png" "$work/direct.png" || fail "the link's target does not hold the picture"

if [ "$(id -u)" -ne 0 ] || ! mkdir "$work/disk" ||
  ! mount -t tmpfs -o size=256k,mode=0755 tovarin-test "$work/disk" 2>"$work/err"; then
  echo "tools_output_test: $failures failures; full-disk cases SKIPPED: mounting a tmpfs needs root"
  [ "$failures" -eq 0 ] && exit 77
  exit 1
fi
disk=$work/disk

# fill_leaving PAGES: fills the tmpfs up to PAGES free 4 KiB pages.
fill_leaving() {
  rm -f "$disk/fill"
  head -c 400k /dev/zero >"$disk/fill" 2>/dev/null
  local free
  free=$(df -B4096 --output=avail "$disk" | tail -1)
  [ "$free" -eq 0 ] || fail "the tmpfs is not full ($free pages free)"
  [ "$1" -eq 0 ] || truncate -s "-$(($1 * 4096))" "$disk/fill"
}

# A good picture on a full disk, overwritten by a larger one: it stays byte for byte.
"$render" "${base[@]}" --out "$disk/picture.png" || fail "render onto the empty tmpfs"
chmod 0640 "$disk/picture.png"
cp -p "$disk/picture.png" "$work/before.png"
fill_leaving 0
"$render" --width 640 --height 480 --seed 5 --ticks 3 --out "$disk/picture.png" 2>"$work/err"
expect_one_line "render onto a full disk" $? 1 "$work/err" "picture.png: No space left on device"
cmp -s "$disk/picture.png" "$work/before.png" || fail "the old picture was damaged"
[ "$(ls -A "$disk" | paste -sd' ')" = "fill picture.png" ] || fail "left behind: $(ls -A "$disk")"

# With room for a few frames: the sequence stops at the first frame that does not fit, every
# frame written is whole, and nothing is left of the one that failed.
fill_leaving 3
"$render" "${base[@]}" --ticks 10 --sequence "$disk/frame-" 2>"$work/err"
expect_one_line "sequence onto a nearly full disk" $? 1 "$work/err" "No space left on device"
"$render" "${base[@]}" --ticks 10 --sequence "$work/frame-" || fail "sequence onto $work"
written=$(cd "$disk" && ls frame-* 2>/dev/null)
[ -n "$written" ] || fail "no frame fitted"
for frame in $written; do
  cmp -s "$disk/$frame" "$work/$frame" || fail "$frame is not the whole frame"
done
[ "$(ls -A "$disk" | grep -cv '^frame-')" -eq 2 ] || fail "left behind: $(ls -A "$disk")"

# The picture kept its mode through a write that did fit.
rm -f "$disk/fill" "$disk"/frame-*
"$render" --width 32 --height 32 --seed 5 --ticks 3 --out "$disk/picture.png" ||
  fail "render onto the emptied tmpfs"
[ "$(stat -c %a "$disk/picture.png")" = 640 ] || fail "mode $(stat -c %a "$disk/picture.png")"

fill_leaving 0
"$trace" --width 640 --height 480 --seed 5 --ticks 200 >"$disk/trace.txt" 2>"$work/err"
expect_one_line "trace onto a full disk" $? 1 "$work/err" "No space left on device"

[ "$failures" -eq 0 ] || {
  echo "tools_output_test: $failures failures"
  exit 1
}
