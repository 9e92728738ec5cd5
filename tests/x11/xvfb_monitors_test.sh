#!/usr/bin/env bash
# The X11 hack on a screen of several XRandR monitors, under a private Xvfb:
#   xvfb_monitors_test.sh TOVARIN TOVARIN_RENDER TOVARIN_X11_PROBE
# The monitors are set on the one Xvfb screen with `xrandr --setmonitor` (a name starting with
# '*' is the primary). Each picture is captured from the server and compared byte for byte with
# tovarin-render for the same seed and ticks and the monitor list the hack should have used:
# primary first, in the window's coordinates, cut to the window, a mirror left out.
set -u
hack=$1 render=$2 probe=$3
case_name=
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

for tool in Xvfb xrandr xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is needed"; exit 1; }
done

# One private server, 2304 by 1024.
start_xvfb 2304 1024

# monitors MONITOR...: replaces the screen's monitors; MONITOR is NAME:WxH+X+Y. The first one
# takes the screen's output (so that the server's own monitor for it goes away), the others none.
monitors() {
  local name output=screen
  for name in $(xrandr --listmonitors | awk 'NR > 1 { sub(/^[*+]+/, "", $2); print $2 }'); do
    [ "$name" = screen ] || xrandr --delmonitor "$name" >/dev/null
  done
  local monitor
  for monitor in "$@"; do
    local geometry=${monitor#*:}
    local size=${geometry%%+*} place=${geometry#*+}
    local w=${size%x*} h=${size#*x}
    xrandr --setmonitor "${monitor%%:*}" "$w/$((w / 4))x$h/$((h / 4))+$place" "$output" >/dev/null ||
      fail "xrandr --setmonitor $monitor"
    output=none
  done
  # The server lists exactly these, the primary first.
  local listed
  listed=$(xrandr --listmonitors | awk 'NR > 1 { print $2 }' | paste -sd' ')
  local wanted
  wanted=$(for monitor in "$@"; do echo "${monitor%%:*}"; done | sort -r | paste -sd' ')
  [ "$(tr ' ' '\n' <<<"$listed" | sort -r | paste -sd' ')" = "$wanted" ] ||
    fail "xrandr --listmonitors shows '$listed', not $*"
}

# picture NAME HACK-ARGS -- RENDER-ARGS...: runs the hack to its status line, captures the
# window it drew on and compares it with the renderer's picture.
picture() {
  local name=$1
  shift
  local hack_args=()
  while [ "$1" != -- ]; do
    hack_args+=("$1")
    shift
  done
  shift
  : >"$work/$name.out"
  "$hack" "${hack_args[@]}" >"$work/$name.out" 2>"$work/$name.err" &
  local pid=$!
  pids+=("$pid")
  wait_for 120 test -s "$work/$name.out" || { fail "$name: no status line: $(cat "$work/$name.err")"; return; }
  local window
  window=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "window") print $(i + 1) }' "$work/$name.out")
  "$probe" capture "$window" "$work/$name.png" || fail "$name: capture of $window"
  kill -TERM "$pid"
  wait "$pid"
  "$render" "$@" --out "$work/$name-reference.png" || { fail "$name: render $*"; return; }
  if ! cmp -s "$work/$name.png" "$work/$name-reference.png"; then
    local keep=${TMPDIR:-/tmp}/tovarin-x11-monitors-$$
    mkdir -p "$keep" && cp "$work/$name.png" "$work/$name-reference.png" "$keep/"
    fail "$name: the window differs from tovarin-render $* (pictures in $keep)"
  fi
}

run="-seed 77 -ticks 400 -speed 0 -count 16"
same="--seed 77 --ticks 400 --set Girls=16"

# The real root window over two monitors of different sizes: 1280x1024 and, primary, 1024x768
# on its right, whose lower 256 rows show nothing.
monitors 'LEFT:1280x1024+0+0' '*RIGHT:1024x768+1280+0'
# shellcheck disable=SC2086
picture primary-right -root $run -- --width 2304 --height 1024 $same \
  --monitor 1280,0,1024,768 --monitor 0,0,1280,1024

# The same two monitors with the primary on the left, and the picture must change with them.
monitors '*LEFT:1280x1024+0+0' 'RIGHT:1024x768+1280+0'
# shellcheck disable=SC2086
picture primary-left -root $run -large -count 8 -- --width 2304 --height 1024 --seed 77 \
  --ticks 400 --set Girls=8 --set ImageSize=1 --monitor 0,0,1280,1024 --monitor 1280,0,1024,768

# Two monitors of equal size, one above the other: a walker entering the lower one never
# shows on the upper one.
monitors '*TOP:1152x512+0+0' 'BOTTOM:1152x512+0+512'
# shellcheck disable=SC2086
picture stacked -root $run -- --width 2304 --height 1024 $same \
  --monitor 0,0,1152,512 --monitor 0,512,1152,512

# A window of its own placed across the seam, at 400,100: each monitor cut to the window.
monitors 'LEFT:1280x1024+0+0' '*RIGHT:1024x768+1280+0'
"$probe" create 1600 700 >"$work/target" &
probe_pid=$!
pids+=("$probe_pid")
wait_for 30 test -s "$work/target" || fail "probe window"
target=$(cat "$work/target")
xdotool windowmove --sync "$target" 400 100 2>/dev/null || xdotool windowmove "$target" 400 100
# shellcheck disable=SC2086
picture spanning -window-id "$target" $run -- --width 1600 --height 700 $same \
  --monitor 880,0,720,668 --monitor 0,0,880,700
# Its window goes, so that the root's pictures below are the root's alone.
kill "$probe_pid"
wait "$probe_pid" 2>/dev/null

# A mirrored output: a second monitor over the first one's pixels is left out.
monitors '*ONE:1024x768+0+0' 'MIRROR:1024x768+0+0' 'TWO:1280x1024+1024+0'
# shellcheck disable=SC2086
picture mirrored -root $run -- --width 2304 --height 1024 $same \
  --monitor 0,0,1024,768 --monitor 1024,0,1280,1024

# Monitors that change under a running hack, the screen keeping its size, and a window of
# its own moved across a seam: each ends with a new layout for the monitors under the window,
# whose status line comes 400 ticks after it.
# live_start NAME HACK-ARGS...: the hack in the background until live_stop; its output in
# $work/NAME.out, its pid in live_pid.
live_start() {
  live_name=$1
  shift
  : >"$work/$live_name.out"
  "$hack" "$@" >"$work/$live_name.out" 2>"$work/$live_name.err" &
  live_pid=$!
  pids+=("$live_pid")
}
lines_over() { [ "$(wc -l <"$work/$live_name.out")" -gt "$1" ]; }
# live_picture WHAT RENDER-ARGS...: waits for the next status line, then compares the window
# with the renderer's picture.
live_picture() {
  local what=$1 seen
  shift
  seen=${live_seen:-0}
  if ! wait_for 60 lines_over "$seen"; then
    fail "$what: no new layout: $(cat "$work/$live_name.err")"
    return
  fi
  live_seen=$(wc -l <"$work/$live_name.out")
  local window
  window=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "window") print $(i + 1) }' "$work/$live_name.out" | tail -1)
  "$probe" capture "$window" "$work/$live_name.png" || fail "$what: capture of $window"
  "$render" "$@" --out "$work/$live_name-reference.png" || { fail "$what: render $*"; return; }
  if ! cmp -s "$work/$live_name.png" "$work/$live_name-reference.png"; then
    local keep=${TMPDIR:-/tmp}/tovarin-x11-monitors-$$
    mkdir -p "$keep" && cp "$work/$live_name.png" "$keep/$what.png" &&
      cp "$work/$live_name-reference.png" "$keep/$what-reference.png"
    fail "$what: the window differs from tovarin-render $* (pictures in $keep)"
  fi
}
live_stop() {
  kill -TERM "$live_pid"
  wait "$live_pid"
  live_seen=0
}

monitors 'LEFT:1280x1024+0+0' '*RIGHT:1024x768+1280+0'
# shellcheck disable=SC2086
live_start root -root $run
live_picture root-before --width 2304 --height 1024 $same --monitor 1280,0,1024,768 \
  --monitor 0,0,1280,1024
# The primary moves to the left: the same screen size, the same areas.
monitors '*LEFT:1280x1024+0+0' 'RIGHT:1024x768+1280+0'
# shellcheck disable=SC2086
live_picture root-primary-moved --width 2304 --height 1024 $same --monitor 0,0,1280,1024 \
  --monitor 1280,0,1024,768
# A monitor added in an area that belonged to none.
monitors '*LEFT:1280x1024+0+0' 'RIGHT:1024x768+1280+0' 'LOW:1024x256+1280+768'
# shellcheck disable=SC2086
live_picture root-monitor-added --width 2304 --height 1024 $same --monitor 0,0,1280,1024 \
  --monitor 1280,0,1024,768 --monitor 1280,768,1024,256
live_stop

# A window of its own on the left monitor alone (one field; with no window manager it lies
# at 0,0), then moved across the seam.
monitors 'LEFT:1280x1024+0+0' '*RIGHT:1024x768+1280+0'
# shellcheck disable=SC2086
live_start own -window -geometry 600x400 $run
live_picture own-on-one --width 600 --height 400 $same
own=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "window") print $(i + 1) }' "$work/own.out" | head -1)
xdotool windowmove --sync "$own" 1000 100 2>/dev/null || xdotool windowmove "$own" 1000 100
# shellcheck disable=SC2086
live_picture own-across-the-seam --width 600 --height 400 $same --monitor 280,0,320,400 \
  --monitor 0,0,280,400
live_stop

kit_finish "X11 monitor checks"
