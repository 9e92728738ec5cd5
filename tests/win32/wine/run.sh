#!/bin/bash
# Every test of the Windows program under Wine: the Win32 GoogleTest program (through ctest in
# the Windows build directory) and the end-to-end checks of the real TOVARIN.SCR, in a fresh
# private WINEPREFIX and a private Xvfb display, both removed at the end. The prefix is 32-bit
# for a 32-bit build and 64-bit for a 64-bit one; the same checks run for both.
#
#   tests/win32/wine/run.sh WINDOWS_BUILD_DIR NATIVE_BUILD_DIR
#
# WINDOWS_BUILD_DIR holds TOVARIN.SCR, wine_helper.exe, saver_probe.exe and the ctest tests
# (the windows-i686 or windows-x86_64 preset); NATIVE_BUILD_DIR holds tools/tovarin-render.
# Needs wine, wine32, wine64, xvfb, xdotool, x11-xserver-utils (xrandr), libxinerama1:i386,
# imagemagick, fonts-ipafont-gothic, python3 and gcc (for the clock library). Prints one line
# per check and a closing line "N passed, M failed"; exits nonzero on any failure.
# TOVARIN_WINE_SHOTS=DIR keeps the screenshots there. TOVARIN_WINE_ONLY=REGEX runs only the
# checks whose names match it (and neither the GoogleTest program nor the dialog script), for
# working on a few of them.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ $# -ne 2 ]]; then
  echo "usage: $0 WINDOWS_BUILD_DIR NATIVE_BUILD_DIR" >&2
  exit 2
fi
WIN_DIR=$(cd "$1" && pwd) || exit 2
NATIVE_DIR=$(cd "$2" && pwd) || exit 2
SCR=$WIN_DIR/TOVARIN.SCR
HELPER=$WIN_DIR/wine_helper.exe
PROBE=$WIN_DIR/saver_probe.exe
RENDER=$NATIVE_DIR/tools/tovarin-render
for file in "$SCR" "$HELPER" "$PROBE" "$RENDER"; do
  [[ -f $file ]] || { echo "missing $file" >&2; exit 2; }
done

# The build's word size picks the prefix and the tools that read the program file.
if x86_64-w64-mingw32-objdump -f "$SCR" 2>/dev/null | grep -q 'file format pei-x86-64'; then
  BITS=64 ARCH=win64 OBJDUMP=x86_64-w64-mingw32-objdump PE_FORMAT=pei-x86-64
else
  BITS=32 ARCH=win32 OBJDUMP=i686-w64-mingw32-objdump PE_FORMAT=pei-i386
fi

source "$HERE/common.sh"

WORK=$(mktemp -d /tmp/tovarin-wine.XXXXXX)
SHOTS=${TOVARIN_WINE_SHOTS:-$WORK/shots}
mkdir -p "$SHOTS"
STARTED=()

cleanup() {
  local pid
  for pid in "${STARTED[@]}"; do kill "$pid" 2>/dev/null; done
  xdotool keyup space Return Escape 2>/dev/null
  wine_env_stop
  rm -rf "$WORK/prefix"
  [[ -z ${TOVARIN_WINE_KEEP:-} ]] && rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

note() { echo "      $*"; }
# check NAME FUNCTION: runs FUNCTION and counts it.
check() {
  local name=$1
  shift
  [[ -n ${TOVARIN_WINE_ONLY:-} && ! $name =~ $TOVARIN_WINE_ONLY ]] && return 0
  if "$@"; then pass "$name"; else fail "$name"; fi
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

alive() {  # alive PID: the process exists and is not a zombie
  [[ -r /proc/$1/stat ]] && [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) != Z ]]
}
gone() { ! alive "$1"; }

# start_saver ARGS...: runs TOVARIN.SCR in the background; its pid in SAVER_PID.
start_saver() {
  wine "$SCR" "$@" >>"$WORK/saver.log" 2>&1 &
  SAVER_PID=$!
  STARTED+=("$SAVER_PID")
}

# Ends the saver with a key press if it still runs, and reaps it; its exit code in SAVER_RC.
end_saver() {
  if alive "$SAVER_PID"; then
    xdotool key space
    wait_for 10 gone "$SAVER_PID" || kill "$SAVER_PID" 2>/dev/null
  fi
  wait "$SAVER_PID" 2>/dev/null
  SAVER_RC=$?
  xdotool keyup space 2>/dev/null
}

saver_shown() { [[ $(window_count "Screen Saver") -ge 1 ]]; }
shot() { import -window root "$1" 2>/dev/null; }
shows_walkers() { shot "$1" && python3 "$HERE/image_check.py" walkers "$1" "$2" "$3" "$4" "$5" >"$WORK/walkers.txt"; }

reg_set() { wine reg add 'HKCU\Software\Kelvo\Tovarin' /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1; }
reg_clear() { wine reg delete 'HKCU\Software\Kelvo' /f >/dev/null 2>&1; true; }

# --- The program file -------------------------------------------------------------------

check_program_file() {
  local size imports unexpected magic
  size=$(stat -c %s "$SCR")
  note "TOVARIN.SCR: $size bytes"
  imports=$($OBJDUMP -p "$SCR" | awk '/DLL Name:/ {print toupper($3)}' | sort -u)
  note "imports: $(echo $imports)"
  unexpected=$(echo "$imports" | grep -v -E '^(ADVAPI32|COMCTL32|COMDLG32|GDI32|IMM32|KERNEL32|MSVCRT|USER32|SHELL32)\.DLL$')
  # The optional header's magic: 010b for PE32, 020b for PE32+.
  magic=$($OBJDUMP -p "$SCR" | awk '$1 == "Magic" {print $2}')
  note "$($OBJDUMP -f "$SCR" | sed -n 's/.*file format //p'), optional header magic $magic"
  [[ $BITS -eq 32 && $magic == 010b ]] || [[ $BITS -eq 64 && $magic == 020b ]] || return 1
  [[ $size -lt 409600 && -z $unexpected ]] && $OBJDUMP -f "$SCR" | grep -q "file format $PE_FORMAT"
}

# --- Win32 GoogleTest program -------------------------------------------------------------

# The Win32 tests run as on a Japanese system, in ja_JP.UTF-8 (code page 932), built into a
# private directory when the system has no such locale. (The settings dialog's tests choose
# the dialog's language themselves; its texts do not depend on the code page.)
japanese_locale() {
  JP_ENV=(LANG=ja_JP.UTF-8)
  LANG=ja_JP.UTF-8 locale 2>&1 | grep -q 'Cannot' || return 0
  mkdir -p "$WORK/locale"
  localedef -i ja_JP -f UTF-8 "$WORK/locale/ja_JP.UTF-8" >/dev/null 2>&1 || return 1
  JP_ENV=(LOCPATH="$WORK/locale" LANG=ja_JP.UTF-8)
}

run_gtests() {
  local log=$WORK/ctest.log line total failed
  japanese_locale || note "no Japanese locale: the dialog texts will not convert"
  (cd "$WIN_DIR" && env "${JP_ENV[@]}" ctest --output-on-failure --timeout 600) >"$log" 2>&1
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  if [[ -z $line ]]; then
    tail -20 "$log"
    fail "Win32 tests: ctest did not finish"
    return
  fi
  grep -E '^\s*[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*' "$log" | sed 's/^/      /'
  [[ $failed -gt 0 ]] && grep -E -B2 -A25 '\*\*\*Failed|Failure' "$log" | head -80 | sed 's/^/      /'
  KIT_PASSED=$((KIT_PASSED + total - failed))
  KIT_FAILED=$((KIT_FAILED + failed))
  echo "      Win32 tests: $((total - failed)) of $total passed"
}

# --- Full screen ----------------------------------------------------------------------------

readonly DEFAULT_VALUES="Speed=0x78 Girls=0x4 ColorMode=0x0 ImageSize=0x0 ActionSmile=0x1
ActionSlip=0x1 ActionWind=0x1 ColorSkirtR=0x0 ColorSkirtG=0x0 ColorSkirtB=0xff
UserColor0=0xffffff UserColor1=0xffffff UserColor2=0xffffff UserColor3=0xffffff
UserColor4=0x808080 UserColor5=0xc08080 UserColor6=0xff8080 UserColor7=0x6f9b73
UserColor8=0x799f8c UserColor9=0x81a550 UserColor10=0x46cac7 UserColor11=0x93ffff
UserColor12=0x7684a8 UserColor13=0x6682c1 UserColor14=0xc092da UserColor15=0xe7c0fc"

check_first_run_values() {
  local entry name expected got bad=0 count
  reg_clear
  start_saver /s
  wait_for 20 saver_shown || { note "no saver window"; end_saver; return 1; }
  end_saver
  count=$(wine reg query 'HKCU\Software\Kelvo\Tovarin' 2>/dev/null | tr -d '\r' | grep -c REG_)
  for entry in $DEFAULT_VALUES; do
    name=${entry%%=*}
    expected="REG_DWORD ${entry#*=}"
    got=$(reg_value "$name")
    if [[ $got != "$expected" ]]; then
      note "$name: '$got', expected '$expected'"
      bad=1
    fi
  done
  note "$count values under the key"
  [[ $bad -eq 0 && $count -eq 26 ]]
}

check_default_walkers() {
  reg_clear
  start_saver /s
  wait_for 20 saver_shown || { end_saver; return 1; }
  # Four walkers in four lanes of 256 pixels, the uniform in the default blue.
  local ok=0
  wait_for 10 shows_walkers "$SHOTS/fullscreen-default.png" 4 0 0 255 || ok=1
  note "$(cat "$WORK/walkers.txt")"
  end_saver
  return $ok
}

# Waits until the saver has drawn, then applies INPUT and measures how long it takes to end.
# Passes when it ends within 500 ms (END=1) or is still running after 1 s (END=0).
input_case() {
  local end=$1 input=$2 t0 elapsed
  xdotool mousemove 512 384
  start_saver /s
  wait_for 20 saver_shown || { end_saver; return 1; }
  wait_for 10 shows_walkers "$WORK/input.png" 4 0 0 255 || { end_saver; return 1; }
  t0=$(now_ms)
  eval "$input"
  if [[ $end -eq 1 ]]; then
    wait_for 5 gone "$SAVER_PID"
    elapsed=$(($(now_ms) - t0))
    note "'$input': ended after $elapsed ms"
    end_saver
    xdotool keyup space 2>/dev/null
    [[ $elapsed -le 500 && $SAVER_RC -eq 0 ]]
  else
    sleep 1
    local still=0
    alive "$SAVER_PID" && saver_shown && still=1
    note "'$input': still running after 1 s: $still"
    end_saver
    [[ $still -eq 1 ]]
  fi
}

check_key_ends() { input_case 1 "xdotool key space"; }
check_click_ends() { input_case 1 "xdotool click 1"; }
check_move_ends() { input_case 1 "xdotool mousemove_relative 40 30"; }
check_jitter_keeps() { input_case 0 "xdotool mousemove_relative 1 0"; }
# The wheel up, down, left and right (X buttons 4 to 7), each on a saver of its own.
check_wheel_ends() {
  local button ok=0
  for button in 4 5 6 7; do
    input_case 1 "xdotool click $button" || ok=1
  done
  return $ok
}

check_second_start() {
  start_saver /s
  local first=$SAVER_PID rc
  wait_for 20 saver_shown || { end_saver; return 1; }
  timeout 20 wine "$SCR" /s >>"$WORK/saver.log" 2>&1
  rc=$?
  local windows
  windows=$(window_count "Screen Saver")
  note "second start exited $rc; $windows saver window(s); first still running: $(alive "$first" && echo yes || echo no)"
  SAVER_PID=$first
  end_saver
  [[ $rc -eq 0 && $windows -eq 1 ]]
}

# Two /s started together, as a system that starts the saver twice at once would: in each of
# 20 rounds, once one of them has ended (or 10 s have passed), exactly one of the two processes
# must be running and exactly one saver window must exist and be shown, and stay so for half a
# second (two savers that each take the foreground from the other close each other).
saver_windows() { wine "$HELPER" windows WindowsScreenSaverClass 2>/dev/null | tr -d '\r' | grep -c '^window '; }
one_settled() {
  local running=0 pid
  for pid in "$@"; do alive "$pid" && running=$((running + 1)); done
  [[ $running -eq 0 ]] || { [[ $running -eq 1 ]] && saver_shown; }
}
check_two_starts_together() {
  local round pids pid running windows shown bad=0 tally=()
  for round in $(seq 1 20); do
    wine "$SCR" /s >>"$WORK/saver.log" 2>&1 &
    pids=("$!")
    wine "$SCR" /s >>"$WORK/saver.log" 2>&1 &
    pids+=("$!")
    STARTED+=("${pids[@]}")
    wait_for 10 one_settled "${pids[@]}"
    sleep 0.5
    running=0
    for pid in "${pids[@]}"; do alive "$pid" && running=$((running + 1)); done
    windows=$(saver_windows)
    shown=$(window_count "Screen Saver")
    tally+=("$running/$windows/$shown")
    [[ $running -eq 1 && $windows -eq 1 && $shown -eq 1 ]] || bad=$((bad + 1))
    for pid in "${pids[@]}"; do
      if alive "$pid"; then
        xdotool key space
        wait_for 10 gone "$pid" || kill "$pid" 2>/dev/null
      fi
      wait "$pid" 2>/dev/null
    done
    xdotool keyup space 2>/dev/null
  done
  note "processes/windows/shown after each round: ${tally[*]}"
  note "$bad of 20 rounds without exactly one saver"
  [[ $bad -eq 0 ]]
}

check_malformed_lines() {
  local line rc bad=0 started
  for line in "/p" "/p:" "/p abc" "/p 12abc" "/p 123456789" "/c:0x10" "/x" "/s 12" "-q" "/pp 5"; do
    started=$(now_ms)
    # shellcheck disable=SC2086
    timeout 15 wine "$SCR" $line >>"$WORK/saver.log" 2>&1
    rc=$?
    if [[ $rc -eq 0 || $rc -eq 124 ]]; then
      note "'$line' exited $rc after $(($(now_ms) - started)) ms"
      bad=1
    fi
  done
  note "every malformed line exits nonzero at once"
  [[ $bad -eq 0 ]]
}

# The picture after a number of ticks equals tovarin-render's for the same seed, settings and
# size (SCREEN, width and height) and monitor list (MONITORS, --monitor options). The saver's
# clock is held at a known second; it draws the first tick itself when its window is shown,
# and the others are sent by the helper (the timer period is set beyond the test's length).
SCREEN=(1024 768)
MONITORS=()
pixel_case() {
  local name=$1 seconds=$2 ticks=$3
  shift 3
  local setting sets=() args=() seed
  reg_clear
  reg_set Speed 2147483647
  for setting in "$@"; do
    reg_set "${setting%%=*}" "${setting#*=}"
    sets+=(--set "$setting")
  done
  seed=$((seconds & 0xFFFF))
  "$RENDER" --width "${SCREEN[0]}" --height "${SCREEN[1]}" "${MONITORS[@]}" --seed "$seed" \
    --ticks "$ticks" "${sets[@]}" \
    --out "$WORK/$name-render.png" || return 1
  TOVARIN_CLOCK_SECONDS=$seconds LD_PRELOAD=$CLOCK_PRELOAD wine "$SCR" /s \
    >>"$WORK/saver.log" 2>&1 &
  SAVER_PID=$!
  STARTED+=("$SAVER_PID")
  wait_for 20 saver_shown || { end_saver; return 1; }
  wine "$HELPER" tick $((ticks - 1)) || { end_saver; return 1; }
  local equal=1
  wait_for 5 same_as "$WORK/$name-render.png" "$SHOTS/$name-saver.png" && equal=0
  note "$name, seed $seed, $ticks ticks: $(cat "$WORK/same.txt")"
  cp "$WORK/$name-render.png" "$SHOTS/"
  end_saver
  return $equal
}
same_as() { shot "$2" && python3 "$HERE/image_check.py" same "$1" "$2" >"$WORK/same.txt"; }

# One library for each word size: 64-bit Wine runs 64-bit programs in 64-bit processes, and the
# dynamic loader skips, with a warning, the one whose word size does not fit.
CLOCK_PRELOAD="$WORK/clock_shift32.so $WORK/clock_shift64.so"
check_clock_library() {
  gcc -m32 -O2 -fPIC -shared -nostdlib -o "$WORK/clock_shift32.so" "$HERE/clock_shift.c" \
    /lib/i386-linux-gnu/libc.so.6 || return 1
  gcc -m64 -O2 -fPIC -shared -nostdlib -o "$WORK/clock_shift64.so" "$HERE/clock_shift.c" \
    /lib/x86_64-linux-gnu/libc.so.6 || return 1
  local seen
  seen=$(TOVARIN_CLOCK_SECONDS=1700000000 LD_PRELOAD=$CLOCK_PRELOAD wine "$HELPER" time 2>/dev/null | tr -d '\r')
  note "a Wine program under the clock library reads $seen"
  [[ $seen == 1700000000 ]]
}

check_pixels_stored_size() {
  pixel_case stored 1700012345 600 Girls=5 ColorSkirtR=200 ColorSkirtG=40 ColorSkirtB=90 \
    ColorMode=1
}
check_pixels_doubled() { pixel_case doubled 1700099999 900 Girls=16 ImageSize=1; }

# The first tick is on screen as soon as the window is shown, long before the first period
# (5 s here) ends: about 1 s after the window appeared, the screen is tovarin-render's picture
# of tick 1.
check_first_tick_at_once() {
  local seconds=1700044444 seed shown elapsed equal=1
  seed=$((seconds & 0xFFFF))
  "$RENDER" --width "${SCREEN[0]}" --height "${SCREEN[1]}" --seed "$seed" --ticks 1 \
    --out "$WORK/first-tick-render.png" || return 1
  reg_clear
  reg_set Speed 5000
  TOVARIN_CLOCK_SECONDS=$seconds LD_PRELOAD=$CLOCK_PRELOAD wine "$SCR" /s \
    >>"$WORK/saver.log" 2>&1 &
  SAVER_PID=$!
  STARTED+=("$SAVER_PID")
  wait_for 20 saver_shown || { end_saver; return 1; }
  shown=$(now_ms)
  sleep 1
  wait_for 2 same_as "$WORK/first-tick-render.png" "$SHOTS/first-tick-saver.png" && equal=0
  elapsed=$(($(now_ms) - shown))
  note "Speed 5000, seed $seed: $(cat "$WORK/same.txt") ${elapsed} ms after the window appeared"
  cp "$WORK/first-tick-render.png" "$SHOTS/"
  end_saver
  [[ $equal -eq 0 && $elapsed -lt 4000 ]]
}

# --- Preview pixels ---------------------------------------------------------------------------

# The saver's preview child in a window of WIDTH by HEIGHT of the probe's own process, after
# TICKS ticks (the first its own when shown, the others sent by the probe), equals
# tovarin-render --preview of that size, pixel for pixel.
preview_pixel_case() {
  local name=$1 width=$2 height=$3 imagesize=$4 ticks=$5 out=$WORK/probe.txt probe_pid ok=1
  reg_clear
  reg_set Speed 2147483647
  reg_set ImageSize "$imagesize"
  "$RENDER" --preview --width "$width" --height "$height" --seed 0 --ticks "$ticks" \
    --set "ImageSize=$imagesize" --out "$WORK/$name-render.png" || return 1
  : >"$out"
  wine "$PROBE" preview "$width" "$height" $((ticks - 1)) 4000 >"$out" 2>>"$WORK/saver.log" &
  probe_pid=$!
  STARTED+=("$probe_pid")
  if wait_for 20 grep -q '^ready' "$out"; then
    wait_for 5 same_region "$WORK/$name-render.png" "$SHOTS/$name-screen.png" \
      "${width}x$height+100+100" && ok=0
    note "$name: ${width}x$height, ImageSize $imagesize, $ticks ticks: $(cat "$WORK/same.txt")"
  else
    note "$name: the probe showed no preview"
  fi
  cp "$WORK/$name-render.png" "$SHOTS/"
  wait_for 20 gone "$probe_pid" || { kill "$probe_pid" 2>/dev/null; ok=1; }
  wait "$probe_pid" 2>/dev/null
  return $ok
}
same_region() {
  import -window root -crop "$3" +repage "$2" 2>/dev/null &&
    python3 "$HERE/image_check.py" same "$1" "$2" >"$WORK/same.txt"
}

check_preview_pixels_32() { preview_pixel_case preview32 152 112 0 40; }
check_preview_pixels_64() { preview_pixel_case preview64 152 112 1 70; }
check_preview_pixels_small() { preview_pixel_case preview-small 29 20 0 5; }

# --- Several monitors -------------------------------------------------------------------------

# monitor_case NAME WIDTH HEIGHT PRIMARY OTHER SECONDS TICKS SETTING...: a screen of WIDTH by
# HEIGHT shown as two monitors (WxH+X+Y each, the primary first). Wine must report them, and
# the saver hands them to its layout primary first, in pixels from the virtual screen's
# top-left, which is the screen's top-left here; the picture must then equal tovarin-render's
# for that monitor list.
monitor_case() {
  local name=$1 width=$2 height=$3 primary=$4 other=$5 seconds=$6 ticks=$7
  shift 7
  wine_monitors "$width" "$height" "$primary" "$other" || {
    note "$name: xrandr did not set the monitors: $(xrandr --listmonitors 2>&1 | tr '\n' ' ')"
    return 1
  }
  local geometry expected=() seen
  MONITORS=()
  for geometry in "$primary" "$other"; do
    local w=${geometry%%x*} rest=${geometry#*x}
    local h=${rest%%+*} at=${rest#*+}
    local x=${at%%+*} y=${at#*+}
    expected+=("monitor $x $y $w $h")
    MONITORS+=(--monitor "$x,$y,$w,$h")
  done
  seen=$(wine "$PROBE" monitors 2>/dev/null | tr -d '\r' | grep '^monitor ')
  note "$name: the saver's monitors: $(echo $seen)"
  if [[ $seen != "$(printf '%s\n' "${expected[@]}")" ]]; then
    note "$name: expected $(echo "${expected[@]}")"
    MONITORS=()
    return 1
  fi
  SCREEN=("$width" "$height")
  pixel_case "$name" "$seconds" "$ticks" "$@"
  local rc=$?
  SCREEN=(1024 768)
  MONITORS=()
  return $rc
}

check_monitors_equal() {
  monitor_case monitors-equal 2048 768 1024x768+0+0 1024x768+1024+0 1700054321 600 Girls=16
}
check_monitors_sizes() {
  monitor_case monitors-sizes 2304 1024 1280x1024+0+0 1024x768+1280+0 1700077777 700 \
    Girls=16 ColorSkirtR=20 ColorSkirtG=160 ColorSkirtB=60
}
check_monitors_primary_right() {
  monitor_case monitors-primary-right 2304 1024 1280x1024+1024+0 1024x768+0+0 1700033333 800 \
    Girls=7 ImageSize=1
}

# --- Preview in another process's window ----------------------------------------------------

check_preview_lifecycle() {
  local out=$WORK/parent.txt parent_pid hwnd ok=0
  : >"$out"
  wine "$HELPER" parent 200 150 6000 >"$out" 2>/dev/null &
  parent_pid=$!
  STARTED+=("$parent_pid")
  wait_for 20 grep -q '^[0-9]' "$out" || { note "no parent window"; return 1; }
  hwnd=$(head -1 "$out" | tr -d '\r')
  start_saver /p "$hwnd"
  if wait_for 10 grep -q '^child WindowsScreenSaverClass Preview 200 150' "$out"; then
    note "$(sed -n 2p "$out" | tr -d '\r')"
  else
    note "no preview child in window $hwnd: $(tr -d '\r' <"$out" | tail -1)"
    ok=1
  fi
  # Input over the preview does not end it.
  xdotool mousemove 200 175 click 1 key space mousemove_relative 40 40
  sleep 1
  xdotool keyup space
  if alive "$SAVER_PID"; then note "the preview survives input"; else note "the preview ended on input"; ok=1; fi
  # It ends when its parent window goes.
  wait_for 20 gone "$parent_pid" || ok=1
  local t0
  t0=$(now_ms)
  if wait_for 10 gone "$SAVER_PID"; then
    note "the preview ended $(($(now_ms) - t0)) ms after its parent"
  else
    note "the preview outlived its parent"
    ok=1
  fi
  wait "$SAVER_PID" 2>/dev/null
  return $ok
}

# A control panel that rebuilds its preview on each click: the parent window dies while the
# preview starts. When that is depends on how long Wine takes to start a program (about 100 ms
# in a 32-bit prefix, more in a 64-bit one, which hands the program to start.exe), so the
# parent's lifetimes run from the time a preview takes to refuse a handle that is no window,
# in steps of 5 ms, for 120 ms past it. Each preview must end with its parent, and none may be
# left.
check_preview_parent_dies_at_start() {
  local out=$WORK/short-parent.txt parent_pid hwnd pids=() pid left=0 refused=0 rc t0 start life
  wine "$SCR" /p 1 >/dev/null 2>&1
  t0=$(now_ms)
  wine "$SCR" /p 1 >/dev/null 2>&1
  start=$(($(now_ms) - t0))
  for life in $(seq "$start" 5 $((start + 120))); do
    : >"$out"
    wine "$HELPER" parent 200 150 "$life" >"$out" 2>/dev/null &
    parent_pid=$!
    STARTED+=("$parent_pid")
    wait_for 20 grep -q '^[0-9]' "$out" || { note "no parent window"; return 1; }
    hwnd=$(head -1 "$out" | tr -d '\r')
    start_saver /p "$hwnd"
    pids+=("$SAVER_PID")
    wait "$parent_pid" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    if wait_for 10 gone "$pid"; then
      wait "$pid" 2>/dev/null
      rc=$?
      [[ $rc -ne 0 ]] && refused=$((refused + 1))
    else
      left=$((left + 1))
      kill "$pid" 2>/dev/null
    fi
  done
  note "${#pids[@]} previews of parents living $start to $((start + 120)) ms: $left still running" \
    "10 s later, $refused ended with a nonzero status (the parent was gone before the preview" \
    "started)"
  [[ $left -eq 0 && -z $(program_processes 'TOVARIN\.SCR /p') ]]
}

# The processes of this run's prefix whose command line matches the pattern $1.
program_processes() {
  local pid
  for pid in $(pgrep -f "$1"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
}

# --- Figures ---------------------------------------------------------------------------------

check_first_frame_time() {
  reg_clear
  local t0 elapsed
  t0=$(now_ms)
  start_saver /s
  wait_for 20 drawn_now || { end_saver; return 1; }
  elapsed=$(($(now_ms) - t0))
  note "first frame on screen $elapsed ms after start (Speed 120, polled about every 50 ms)"
  end_saver
  [[ $elapsed -lt 10000 ]]
}
drawn_now() { [[ $(import -window root -format '%[max]' info: 2>/dev/null) != 0 ]]; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The wineserver of this run's prefix (other Wine users may run their own beside it).
prefix_wineserver() {
  local pid
  for pid in $(pgrep -u "$(id -u)" wineserver); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
      return
    fi
  done
}

# The process that runs TOVARIN.SCR /s started as `wine` process $1: that one itself, except in
# a 64-bit prefix, where `wine` hands a 64-bit program to start.exe, which starts it in a new
# process of its own (not a child) and waits for it.
program_process() {
  local pid
  if grep -q 'start\.exe' "/proc/$1/cmdline" 2>/dev/null; then
    for pid in $(pgrep -f 'TOVARIN\.SCR /s$'); do
      if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        echo "$pid"
        return
      fi
    done
  fi
  echo "$1"
}

check_cpu_16_doubled() {
  local ticks=2000
  wine_resize 2560 1600 || return 1
  reg_clear
  reg_set Speed 2147483647
  reg_set Girls 16
  reg_set ImageSize 1
  start_saver /s
  wait_for 30 saver_shown || { end_saver; return 1; }
  local hz before after t0 wall server_pid server_before server_after saver_pid x_before x_after
  hz=$(getconf CLK_TCK)
  saver_pid=$(program_process "$SAVER_PID")
  server_pid=$(prefix_wineserver)
  before=$(cpu_ticks "$saver_pid")
  server_before=0
  [[ -n $server_pid ]] && server_before=$(cpu_ticks "$server_pid")
  x_before=$(cpu_ticks "$XVFB_PID")
  t0=$(now_ms)
  wine "$HELPER" tick "$ticks" || { end_saver; return 1; }
  wall=$(($(now_ms) - t0))
  after=$(cpu_ticks "$saver_pid")
  server_after=0
  [[ -n $server_pid ]] && server_after=$(cpu_ticks "$server_pid")
  x_after=$(cpu_ticks "$XVFB_PID")
  shot "$SHOTS/sixteen-doubled.png"
  local cpu_ms=$(((after - before) * 1000 / hz)) server_ms=$(((server_after - server_before) * 1000 / hz))
  local x_ms=$(((x_after - x_before) * 1000 / hz)) copy_ms
  note "16 doubled walkers at 2560x1600, $ticks ticks: saver process CPU $cpu_ms ms" \
    "($((cpu_ms * 1000 / ticks)) us a tick), wineserver $server_ms ms, Xvfb $x_ms ms, wall $wall ms"
  # The baseline in the same run and prefix: 16 sprites of 160 by 274 at 32 bits copied with
  # memcpy a tick. A figure only; the check's bound stays the loose one below.
  copy_ms=$(wine "$HELPER" memcpy $((ticks * 16)) 160 274 2>/dev/null | tr -d '\r' |
    sed -n 's/^memcpy-cpu-ms //p')
  note "memcpy of the same sprites: ${copy_ms:-?} ms; cost per tick $(awk -v c="$cpu_ms" -v m="${copy_ms:-0}" \
    'BEGIN { if (m > 0) printf "%.1f", c / m; else printf "?" }') times the memcpy"
  python3 "$HERE/image_check.py" walkers "$SHOTS/sixteen-doubled.png" 16 0 0 255 >"$WORK/walkers.txt"
  note "$(cat "$WORK/walkers.txt")"
  end_saver
  # The same ticks without the message from another process: the saver's window procedure in
  # the probe's own process, with its own memcpy baseline.
  note "in one process: $(wine "$PROBE" bench "$ticks" 2>/dev/null | tr -d '\r')"
  # A tick must cost well under the default period of 120 ms; no time at all would mean that
  # the wrong process was measured.
  [[ $cpu_ms -gt 0 && $((cpu_ms / ticks)) -lt 20 ]]
}

# --- Run -------------------------------------------------------------------------------------

echo "Setting up a $BITS-bit Wine prefix and an Xvfb display in $WORK"
wine_env_start "$WORK" 1024 768 "$ARCH" || { echo "0 passed, 1 failed"; exit 1; }
note "DISPLAY $DISPLAY, WINEPREFIX $WINEPREFIX"

check "TOVARIN.SCR is a static $([[ $BITS -eq 64 ]] && echo PE32+ x86-64 || echo PE32 i386) program under 400 KB" check_program_file
[[ -z ${TOVARIN_WINE_ONLY:-} ]] && run_gtests
check "first run creates the 26 REG_DWORD values with their defaults" check_first_run_values
check "/s at 1024x768 draws walkers in their lanes in the default blue" check_default_walkers
check "a key press ends the saver within 500 ms" check_key_ends
check "a mouse click ends the saver within 500 ms" check_click_ends
check "a mouse move ends the saver within 500 ms" check_move_ends
check "a 1-pixel mouse move does not end the saver" check_jitter_keeps
check "the mouse wheel, up, down, left or right, ends the saver within 500 ms" check_wheel_ends
check "a second /s brings the first to the front and exits" check_second_start
check "two /s started together leave exactly one saver, 20 rounds" check_two_starts_together
check "malformed command lines exit nonzero without a window" check_malformed_lines
check "/p HWND: the child appears, ignores input and dies with its parent" check_preview_lifecycle
check "/p HWND of a parent that dies during the preview's start: no preview is left" check_preview_parent_dies_at_start
check "the clock library fixes the calendar time that Wine programs see" check_clock_library
check "full screen after 600 ticks equals tovarin-render (stored size, hosiery)" check_pixels_stored_size
check "full screen after 900 ticks equals tovarin-render (doubled, capped)" check_pixels_doubled
check "the first tick is on screen at once: Speed 5000, at about 1 s, tovarin-render --ticks 1" check_first_tick_at_once
check "the preview after 40 ticks equals tovarin-render --preview (icon size 32)" check_preview_pixels_32
check "the preview after 70 ticks equals tovarin-render --preview (icon size 64)" check_preview_pixels_64
check "the preview in a window smaller than its square equals tovarin-render --preview" check_preview_pixels_small
check "time to first frame" check_first_frame_time
if [[ -f $HERE/dialog_e2e.sh && -z ${TOVARIN_WINE_ONLY:-} ]]; then
  dialog_log=$WORK/dialog_e2e.log
  # Every language on the 64-bit build; on the 32-bit one, whose dialogs come from the same
  # resources and code, one of each script and font (Latin with MS Shell Dlg, Cyrillic, the
  # Chinese and Korean fonts, the pseudo-language's lengths).
  languages=
  [[ $BITS -eq 32 ]] && languages="de ru zh-CN ko qps-ploc"
  TOVARIN_DIALOG_LANGUAGES=$languages bash "$HERE/dialog_e2e.sh" "$SCR" "$SHOTS/dialog" 2>&1 |
    tee "$dialog_log" | sed 's/^/      /'
  dialog_rc=${PIPESTATUS[0]}
  dialog_line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$dialog_log" | tail -1)
  if [[ -n $dialog_line ]]; then
    KIT_PASSED=$((KIT_PASSED + ${dialog_line%% passed*}))
    dialog_failed=${dialog_line#*, }
    KIT_FAILED=$((KIT_FAILED + ${dialog_failed%% failed}))
    [[ $dialog_rc -ne 0 && ${dialog_failed%% failed} -eq 0 ]] && fail "dialog end-to-end script exited $dialog_rc"
  elif [[ $dialog_rc -eq 0 ]]; then
    pass "dialog end-to-end checks"
  else
    fail "dialog end-to-end checks (exit $dialog_rc)"
  fi
fi
check "two equal monitors: the screen equals tovarin-render --monitor" check_monitors_equal
check "monitors of different sizes: the screen equals tovarin-render --monitor" check_monitors_sizes
check "primary monitor on the right: the screen equals tovarin-render --monitor" check_monitors_primary_right
check "CPU of /s with 16 doubled walkers" check_cpu_16_doubled

echo "screenshots: $SHOTS"
echo "$KIT_PASSED passed, $KIT_FAILED failed"
[[ $KIT_FAILED -eq 0 ]]
