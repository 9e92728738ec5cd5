#!/usr/bin/env bash
# The X11 hack under a private Xvfb, one case a run:
#   xvfb_test.sh CASE TOVARIN TOVARIN_RENDER TOVARIN_X11_PROBE [sanitized]
# Every picture the hack draws is captured from the server and compared byte for byte with
# the PNG tovarin-render writes for the same size, seed, settings and ticks (both go
# through the same PNG writer, so equal pixels give equal files).
set -u
case_name=$1 hack=$2 render=$3 probe=$4 sanitized=${5:-}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The settings file of the test: never the user's.
settings_file=$XDG_CONFIG_HOME/tovarin/settings

# start_hack NAME ARGS...: runs the hack in the background, stdout in $work/NAME.out;
# its pid in $hack_pid.
start_hack() {
  local name=$1
  shift
  # Emptied here, not by the background job's redirection: a wait for the new run's status
  # line must never read the previous run's file.
  : >"$work/$name.out"
  : >"$work/$name.err"
  hack_started=$(date +%s)
  "$hack" "$@" >>"$work/$name.out" 2>>"$work/$name.err" &
  hack_pid=$!
  pids+=("$hack_pid")
}

lines_at_least() { [ "$(wc -l <"$1")" -ge "$2" ]; }

# wait_status NAME N: waits for the Nth status line of run NAME and prints it.
wait_status() {
  if ! wait_for 120 lines_at_least "$work/$1.out" "$2"; then
    fail "no status line $2 from run $1: $(cat "$work/$1.err")"
    return 1
  fi
  sed -n "$2p" "$work/$1.out"
}

field() {  # field LINE KEY
  awk -v key="$2" '{ for (i = 1; i < NF; ++i) if ($i == key) { print $(i + 1); exit } }' <<<"$1"
}

# shows_picture WINDOW W H RENDER-ARGS...: whether the window equals the renderer's picture
# now, quietly, for polling.
shows_picture() {
  local window=$1 width=$2 height=$3
  shift 3
  "$render" --width "$width" --height "$height" "$@" --out "$work/wanted.png" &&
    "$probe" capture "$window" "$work/now.png" && cmp -s "$work/now.png" "$work/wanted.png"
}

# same_picture WINDOW W H RENDER-ARGS...: the window equals the renderer's picture.
same_picture() {
  local window=$1 width=$2 height=$3
  shift 3
  local shot=$work/shot.png reference=$work/reference.png
  "$probe" capture "$window" "$shot" || { fail "capture of $window"; return; }
  "$render" --width "$width" --height "$height" "$@" --out "$reference" ||
    { fail "render $*"; return; }
  if ! cmp -s "$shot" "$reference"; then
    local differ=?
    command -v compare >/dev/null &&
      differ=$(compare -metric AE "$shot" "$reference" /dev/null 2>&1)
    local keep=${TMPDIR:-/tmp}/tovarin-x11-$case_name-$$
    mkdir -p "$keep" && cp "$shot" "$keep/shot.png" && cp "$reference" "$keep/reference.png"
    fail "window $window differs from tovarin-render $* in $differ pixels (pictures in $keep)"
  fi
}

# stop_hack: SIGTERM, and the hack must die of it, as hacks do (the shell reports 128 + 15).
stop_hack() {
  kill -TERM "$hack_pid"
  wait "$hack_pid"
  local status=$?
  [ "$status" -eq 143 ] || fail "exit status $status after SIGTERM, not killed by it ($(cat "$work"/*.err))"
}

# The shared memory segments "KEY SHMID MODE" (MODE in octal), a line each, that process PID
# made since the last hack started. PIDs are reused, so a segment some older process with the
# same PID left behind is told apart by its time of creation.
segments_of() {
  awk -v pid="$1" -v since="$hack_started" 'NR > 1 && $5 == pid && $14 >= since { print $1, $2, $3 }' \
    /proc/sysvipc/shm
}

case $case_name in
window)
  start_xvfb 1024 768
  # Settings as options and as renderer settings, side by side.
  while IFS='|' read -r options sets; do
    start_hack run -window -geometry 640x480 -seed 1234 -ticks 300 -speed 0 $options
    line=$(wait_status run 1) || continue
    same_picture "$(field "$line" window)" 640 480 --seed 1234 --ticks 300 $sets
    stop_hack
  done <<'EOF'
|
-large -hosiery -color #FF8000 -count 16|--set ImageSize=1 --set ColorMode=1 --set ColorSkirtR=255 --set ColorSkirtG=128 --set ColorSkirtB=0 --set Girls=16
-count 7 -no-smile -no-slip --wind --color red|--set Girls=7 --set ActionSmile=0 --set ActionSlip=0 --set ColorSkirtR=255 --set ColorSkirtG=0 --set ColorSkirtB=0
EOF
  ;;

root)
  start_xvfb 800 600
  start_hack run -root -seed 99 -ticks 120 -speed 0 -count 9
  line=$(wait_status run 1) && {
    same_picture "$(field "$line" window)" 800 600 --seed 99 --ticks 120 --set Girls=9
    [ "$(field "$line" size)" = 800x600 ] || fail "root size: $line"
  }
  stop_hack
  # XScreenSaver hands its window over in XSCREENSAVER_WINDOW, decimal or hex.
  "$probe" create 500 400 >"$work/target" &
  pids+=($!)
  wait_for 30 test -s "$work/target" || fail "probe window"
  target=$(cat "$work/target")
  for id in "$target" "$((target))"; do
    export XSCREENSAVER_WINDOW=$id
    start_hack env -root -seed 5 -ticks 80 -speed 0
    unset XSCREENSAVER_WINDOW
    line=$(wait_status env 1) && {
      [ "$(field "$line" window)" = "$target" ] || fail "XSCREENSAVER_WINDOW=$id drew on $line"
      same_picture "$target" 500 400 --seed 5 --ticks 80
    }
    stop_hack
  done
  # Without XSCREENSAVER_WINDOW, a desktop's virtual root stands for the root.
  "$probe" create-vroot 400 300 >"$work/vroot" &
  pids+=($!)
  wait_for 30 test -s "$work/vroot" || fail "probe virtual root"
  vroot=$(cat "$work/vroot")
  start_hack vroot -root -seed 6 -ticks 60 -speed 0
  line=$(wait_status vroot 1) && {
    [ "$(field "$line" window)" = "$vroot" ] || fail "-root drew on $line, not the virtual root $vroot"
    same_picture "$vroot" 400 300 --seed 6 --ticks 60
  }
  stop_hack
  ;;

window_id)
  start_xvfb 1024 768
  "$probe" create 500 400 >"$work/target" &
  pids+=($!)
  wait_for 30 test -s "$work/target" || fail "probe window"
  target=$(cat "$work/target")
  # The probe's window is white: the hack must blacken it before the walkers come.
  for id in "$target" "$((target))"; do
    start_hack run --window-id "$id" -seed 321 -ticks 200 -speed 0 -large -count 3
    line=$(wait_status run 1) &&
      same_picture "$target" 500 400 --seed 321 --ticks 200 --set ImageSize=1 --set Girls=3
    stop_hack
  done
  # When the window's owner destroys it, the hack ends by itself, with status 0.
  start_hack gone -window-id "$target" -ticks 5 -speed 0
  wait_status gone 1 >/dev/null
  kill "${pids[0]}"
  wait_for 30 sh -c "! kill -0 $hack_pid 2>/dev/null" || fail "still running without its window"
  wait "$hack_pid"
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status when its window went away"
  # A window that is there but cannot be drawn on (InputOnly) is no quiet end: one line and
  # status 1, whether the X error or the picture making finds it first.
  "$probe" create-input-only 200 100 >"$work/input-only" &
  pids+=($!)
  wait_for 30 test -s "$work/input-only" || fail "probe InputOnly window"
  for extra in "" -no-shm; do
    start_hack input -window-id "$(cat "$work/input-only")" -ticks 5 -speed 0 $extra
    wait_for 30 sh -c "! kill -0 $hack_pid 2>/dev/null" || fail "InputOnly $extra: still running"
    wait "$hack_pid"
    status=$?
    [ "$status" -eq 1 ] || fail "InputOnly $extra: exit status $status, wanted 1"
    { [ "$(wc -l <"$work/input.err")" -eq 1 ] && grep -q '^tovarin: ' "$work/input.err"; } ||
      fail "InputOnly $extra: not one line: $(cat "$work/input.err")"
  done
  ;;

preview)
  start_xvfb 640 480
  # Tick 37 shows icon index 3, tick 80 index 1 again; the square is centred, also in a
  # window smaller than the large square.
  for run in "37|100x75|" "80|100x75|-large" "5|29x40|" "70|41x30|-large"; do
    IFS='|' read -r ticks size large <<<"$run"
    sets=
    [ -n "$large" ] && sets="--set ImageSize=1"
    start_hack run -window -geometry "$size" -preview -seed 1 -ticks "$ticks" -speed 0 $large
    line=$(wait_status run 1) &&
      same_picture "$(field "$line" window)" "${size%x*}" "${size#*x}" --preview --seed 1 \
        --ticks "$ticks" $sets
    stop_hack
  done
  ;;

no_shm)
  start_xvfb 1024 768
  for shm in 1 0; do
    extra=
    [ "$shm" = 0 ] && extra=-no-shm
    start_hack run -window -geometry 700x500 -seed 42 -ticks 250 -speed 0 -hosiery $extra
    line=$(wait_status run 1) && {
      [ "$(field "$line" shm)" = "$shm" ] || fail "expected shm $shm: $line"
      same_picture "$(field "$line" window)" 700 500 --seed 42 --ticks 250 --set ColorMode=1
    }
    stop_hack
  done
  ;;

resize)
  start_xvfb 1024 768
  # Each new size lays out a new field, as a new saver window would, and ticks from there.
  start_hack run -window -geometry 640x480 -seed 777 -ticks 60 -speed 0 -count 6
  line=$(wait_status run 1) && {
    window=$(field "$line" window)
    same_picture "$window" 640 480 --seed 777 --ticks 60 --set Girls=6
    n=1
    for size in 900x500 300x200 640x480; do
      n=$((n + 1))
      "$probe" resize "$window" "${size%x*}" "${size#*x}"
      line=$(wait_status run "$n") || break
      [ "$(field "$line" size)" = "$size" ] || fail "after resize to $size: $line"
      same_picture "$window" "${size%x*}" "${size#*x}" --seed 777 --ticks 60 --set Girls=6
    done
  }
  stop_hack
  ;;

sigterm)
  start_xvfb 640 480
  # After its clean-up the hack dies of the signal: the shell sees 128 + its number.
  for signal in TERM:143 INT:130; do
    start_hack run -window -geometry 320x240 -ticks 3 -speed 0
    wait_status run 1 >/dev/null
    kill -"${signal%:*}" "$hack_pid"
    wait "$hack_pid"
    status=$?
    [ "$status" -eq "${signal#*:}" ] || fail "exit status $status after SIG${signal%:*}"
    [ -s "$work/run.err" ] && fail "SIG${signal%:*}: $(cat "$work/run.err")"
  done
  # Deaf nowhere during start-up: a settings path that is a FIFO (nobody writes to it) and a
  # server that takes the connection but never answers block where they may, and SIGTERM
  # still ends the hack at once.
  mkdir -p "${settings_file%/*}"
  rm -f "$settings_file"
  mkfifo "$settings_file" || fail "mkfifo"
  python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
print(s.getsockname()[1], flush=True)
held = []
while True:
    held.append(s.accept()[0])
' >"$work/silent.port" &
  pids+=($!)
  wait_for 30 test -s "$work/silent.port" || fail "no silent server"
  silent=127.0.0.1:$(($(cat "$work/silent.port") - 6000))
  for how in "-window -geometry 320x240" "-window -display $silent"; do
    start_hack blocked $how -ticks 3 -speed 0
    sleep 0.5
    kill -TERM "$hack_pid"
    wait_for 5 sh -c "! kill -0 $hack_pid 2>/dev/null" || fail "$how: still running 5 s after SIGTERM"
    kill -KILL "$hack_pid" 2>/dev/null
    wait "$hack_pid"
    status=$?
    [ "$status" -eq 143 ] || fail "$how: exit status $status after SIGTERM at start-up"
  done
  rm -f "$settings_file"
  # Stopped while ticking as fast as it can.
  start_hack run -window -geometry 320x240 -ticks 100000000 -no-throttle
  has_window() { xwininfo -root -children 2>/dev/null | grep -q '"Tovarin"'; }
  wait_for 30 has_window || fail "no window while ticking"
  stop_hack
  # Nor deaf when the server stops answering while it draws: Xvfb stopped with SIGSTOP.
  start_hack hung -window -geometry 320x240 -no-throttle -ticks 100000000
  wait_for 30 has_window || fail "no window before the server stopped"
  kill -STOP "$XVFB_PID"
  sleep 0.3
  kill -TERM "$hack_pid"
  wait_for 10 sh -c "! kill -0 $hack_pid 2>/dev/null" ||
    fail "still running 10 s after SIGTERM with the server stopped"
  kill -KILL "$hack_pid" 2>/dev/null
  wait "$hack_pid"
  status=$?
  kill -CONT "$XVFB_PID"
  [ "$status" -eq 143 ] || fail "exit status $status after SIGTERM with the server stopped"
  # Its own window closes on a key press and on the window manager's close.
  for how in key close; do
    start_hack run -window -geometry 320x240 -ticks 3 -speed 0
    line=$(wait_status run 1) && {
      "$probe" "$how" "$(field "$line" window)"
      wait_for 30 sh -c "! kill -0 $hack_pid 2>/dev/null" || fail "still running after $how"
      wait "$hack_pid"
      status=$?
      [ "$status" -eq 0 ] || fail "exit status $status after $how"
    }
  done
  ;;

timing)
  start_xvfb 640 480
  # The first tick as soon as the field is ready, then one a Speed period, never faster: N
  # ticks take at least N - 1 periods; Speed 0 ticks at the 10 ms floor instead of spinning.
  # The upper bound only catches a lost timer; a loaded machine may be slow.
  for run in "0 60 10" "25 40 25" "4 30 10"; do
    read -r speed ticks period <<<"$run"
    start_hack run -window -geometry 320x240 -speed "$speed" -ticks "$ticks"
    line=$(wait_status run 1) || continue
    elapsed=$((($(field "$line" report-ns) - $(field "$line" started-ns)) / 1000000))
    [ "$elapsed" -ge $(((ticks - 1) * period)) ] ||
      fail "-speed $speed: $ticks ticks in $elapsed ms, under $(((ticks - 1) * period)) ms"
    [ "$elapsed" -le $((ticks * period + 10000)) ] ||
      fail "-speed $speed: $ticks ticks took $elapsed ms"
    stop_hack
  done
  ;;

first_tick)
  start_xvfb 800 600
  # At Speed 30000 the first period ends after 30 s; the walkers of tick 1 show long before,
  # as soon as the window does: on a window handed over (white until the hack draws), on the
  # root through XSCREENSAVER_WINDOW, and in a window of its own.
  "$probe" create 500 400 >"$work/target" &
  pids+=($!)
  wait_for 30 test -s "$work/target" || fail "probe window"
  target=$(cat "$work/target")
  for how in window-id env own; do
    case $how in
    window-id) start_hack run -window-id "$target" -seed 5 -speed 30000 -count 9 ;;
    env)
      export XSCREENSAVER_WINDOW=$target
      start_hack run -root -seed 5 -speed 30000 -count 9
      unset XSCREENSAVER_WINDOW
      ;;
    own) start_hack run -window -geometry 500x400 -seed 5 -speed 30000 -count 9 ;;
    esac
    shown=$target
    if [ "$how" = own ]; then
      own_window() { xwininfo -root -children | awk '/"Tovarin"/ { print $1; exit }' | grep .; }
      wait_for 10 own_window >/dev/null || fail "$how: no window"
      shown=$(own_window)
    fi
    SECONDS=0
    wait_for 10 shows_picture "$shown" 500 400 --seed 5 --ticks 1 --set Girls=9 ||
      fail "$how: tick 1 not shown within 10 s of a 30 s period ($(cat "$work/run.err"))"
    [ "$SECONDS" -lt 25 ] || fail "$how: tick 1 took $SECONDS s"
    stop_hack
  done
  ;;

bad_settings)
  start_xvfb 1024 768
  mkdir -p "${settings_file%/*}"
  printf 'Speed=fast\nGirls=-3\nbinary\001\002 junk\nImageSize=99999999999\nColorSkirtB\n' \
    >"$settings_file"
  start_hack run -window -geometry 640x400 -seed 11 -ticks 100 -speed 0
  line=$(wait_status run 1) && same_picture "$(field "$line" window)" 640 400 --seed 11 --ticks 100
  stop_hack
  for value in Speed=120 Girls=4 ImageSize=0 ColorSkirtB=255 UserColor15=15188220; do
    grep -qx "$value" "$settings_file" || fail "settings file lacks $value: $(cat "$settings_file")"
  done
  [ "$(grep -c '^[A-Za-z0-9]*=[0-9]*$' "$settings_file")" = 26 ] ||
    fail "settings file has not 26 values: $(cat "$settings_file")"
  # Stored values count, options win for the run only and leave the file as it is.
  sed -i 's/^Girls=.*/Girls=2/; s/^ActionSlip=.*/ActionSlip=0/' "$settings_file"
  before=$(md5sum <"$settings_file")
  start_hack run -window -geometry 640x400 -seed 12 -ticks 150 -count 5 -speed 0
  line=$(wait_status run 1) &&
    same_picture "$(field "$line" window)" 640 400 --seed 12 --ticks 150 --set Girls=5 \
      --set ActionSlip=0
  stop_hack
  [ "$(md5sum <"$settings_file")" = "$before" ] || fail "options were written to the file"
  # No place for the file at all: the defaults, and the saver still runs.
  export XDG_CONFIG_HOME=$settings_file
  start_hack nofile -window -geometry 640x400 -seed 13 -ticks 50 -speed 0
  export XDG_CONFIG_HOME=$work/config
  line=$(wait_status nofile 1) &&
    same_picture "$(field "$line" window)" 640 400 --seed 13 --ticks 50
  stop_hack
  # Neither HOME nor XDG_CONFIG_HOME: the defaults, and one line saying so, as for a home
  # that cannot be written.
  unset HOME XDG_CONFIG_HOME
  start_hack nohome -window -geometry 640x400 -seed 14 -ticks 50 -speed 0
  export HOME=$work/home XDG_CONFIG_HOME=$work/config
  line=$(wait_status nohome 1) && {
    same_picture "$(field "$line" window)" 640 400 --seed 14 --ticks 50
    { [ "$(wc -l <"$work/nohome.err")" -eq 1 ] && grep -q '^tovarin: .*HOME' "$work/nohome.err"; } ||
      fail "no HOME: not one line: $(cat "$work/nohome.err")"
  }
  stop_hack
  ;;

options)
  start_xvfb 640 480
  # A bad option or value: one line on stderr naming it, exit status 2, nothing drawn. No
  # display: one line naming the cause, exit status 1.
  # A window that is not there is named as it was typed; a screen the running server lacks
  # is named as such. (An unknown colour is no bad option: see the colour_typo case.)
  while IFS='|' read -r wanted env args message; do
    out=$(env $env "$hack" $args 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq "$wanted" ] || fail "'$args': exit status $status, wanted $wanted"
    [ "$(wc -l <<<"$out")" -eq 1 ] || fail "'$args': not one line: $out"
    [[ $out == *"$message"* ]] || fail "'$args': '$out' does not name '$message'"
  done <<EOF
2||-bogus|-bogus
2||-count 17|-count
2||-speed|-speed
2||-color no-such-colour -count 0|-count
2||-geometry 800x600+10|-geometry
2||-window-id 0x7fffff|0x7fffff
2||-window-id 12345678|-window-id 12345678: no such window
2|XSCREENSAVER_WINDOW=screen|-root|XSCREENSAVER_WINDOW
2|XSCREENSAVER_WINDOW=12345678|-root|XSCREENSAVER_WINDOW 12345678: no such window
1|-u DISPLAY|-window|DISPLAY is not set
1|DISPLAY=|-window|DISPLAY is not set
1||-display :59999|cannot reach the X server of display ':59999'
1||-display $DISPLAY.3|display '$DISPLAY.3' has no screen 3
EOF
  out=$("$hack" --help) || fail "--help failed"
  for option in -speed -count -color -no-hosiery -large -no-smile -slip -wind -ticks; do
    [[ $out == *"$option"* ]] || fail "--help does not list $option"
  done
  # As a terminal shows it: under 80 columns.
  wide=$(awk 'length($0) >= 80' <<<"$out")
  [ -z "$wide" ] || fail "--help lines of 80 columns or more: $wide"
  ;;

colour_typo)
  start_xvfb 800 600
  # A colour the server does not know, as XScreenSaver's panel passes a typo: one line on
  # stderr naming it, and the default uniform colour; the saver runs on. Under XScreenSaver
  # (the root handed over in XSCREENSAVER_WINDOW, -window-id) and in a window of its own.
  "$probe" create 500 400 >"$work/target" &
  pids+=($!)
  wait_for 30 test -s "$work/target" || fail "probe window"
  target=$(cat "$work/target")
  for how in env window-id own; do
    case $how in
    env)
      export XSCREENSAVER_WINDOW=$target
      start_hack run -root -color crimsn -seed 21 -ticks 90 -speed 0
      unset XSCREENSAVER_WINDOW
      ;;
    window-id) start_hack run -window-id "$target" -color crimsn -seed 21 -ticks 90 -speed 0 ;;
    own) start_hack run -window -geometry 500x400 -color crimsn -seed 21 -ticks 90 -speed 0 ;;
    esac
    line=$(wait_status run 1) && {
      same_picture "$(field "$line" window)" 500 400 --seed 21 --ticks 90
      { [ "$(wc -l <"$work/run.err")" -eq 1 ] && grep -q "^tovarin: .*'crimsn'" "$work/run.err"; } ||
        fail "$how: not one line naming the colour: $(cat "$work/run.err")"
    }
    stop_hack
  done
  ;;

direct_color)
  # A server whose default visual is DirectColor: the own window draws through a TrueColor
  # visual, pixel for pixel the renderer's picture; a window handed over with that visual
  # gets one line and status 1.
  start_xvfb 800 600 -cc 5
  default_class=$(xdpyinfo | awk '/default visual id/ { id = $NF } /visual id:/ { seen = $NF }
    /class:/ && seen == id { print $2; exit }')
  [ "$default_class" = DirectColor ] || fail "the server's default visual is $default_class"
  start_hack run -window -geometry 400x300 -seed 31 -ticks 80 -speed 0 -color '#C02040'
  line=$(wait_status run 1) && {
    # (The capture reads pixel values through the visual's masks, not the colormap's ramps
    # that would turn them into other colours on the screen: the visual's class is the check.)
    class=$(xwininfo -id "$(field "$line" window)" | awk '/Visual Class:/ { print $NF }')
    [ "$class" = TrueColor ] || fail "the own window's visual is $class"
    same_picture "$(field "$line" window)" 400 300 --seed 31 --ticks 80 --set ColorSkirtR=192 \
      --set ColorSkirtG=32 --set ColorSkirtB=64
  }
  stop_hack
  # A hack that draws anyway keeps running: cut short, it fails on its status.
  out=$(timeout 20 "$hack" -root -ticks 1 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "-root on DirectColor: exit status $status, wanted 1"
  { [ "$(wc -l <<<"$out")" -eq 1 ] && [[ $out == *DirectColor* ]]; } ||
    fail "-root on DirectColor: not one line naming the visual: $out"
  ;;

leaks)
  start_xvfb 640 480
  # Server resources after a short run and after 100,000 ticks must be the same, and the
  # shared memory must be marked for removal while attached and gone after exit.
  resources() {  # resources RUN TICKS ARGS...
    local name=$1 ticks=$2
    shift 2
    start_hack "$name" -window -geometry 400x300 -seed 3 -ticks "$ticks" -speed 0 "$@"
    local line
    line=$(wait_status "$name" 1) || return
    "$probe" resources "$(field "$line" window)" >"$work/$name.resources"
    local probe_status=$?
    [ "$probe_status" -eq 77 ] && { echo "SKIP resource counts: probe built without libXRes"; }
    [ "$probe_status" -ne 0 ] && [ "$probe_status" -ne 77 ] && fail "resource query"
    # Every segment the hack made is marked for destruction (mode bit 01000).
    segments_of "$hack_pid" >"$work/$name.shm"
    awk '{ if (int($3 / 1000) % 2 != 1) bad = 1 } END { exit bad }' "$work/$name.shm" ||
      fail "segment not marked for removal: $(cat "$work/$name.shm")"
    [ "$(field "$line" shm)" = 1 ] && [ "$(wc -l <"$work/$name.shm")" -ne 2 ] &&
      fail "expected two shared segments: $(cat "$work/$name.shm")"
    local pid=$hack_pid
    stop_hack
    gone() { [ -z "$(segments_of "$pid")" ]; }
    wait_for 30 gone || fail "shared memory of $pid left after exit"
  }
  for shm in "" -no-shm; do
    resources short 10 $shm
    resources long 100000 -no-throttle $shm
    if ! cmp -s "$work/short.resources" "$work/long.resources"; then
      fail "resources $shm after 10 ticks: $(tr '\n' ' ' <"$work/short.resources")," \
        "after 100000: $(tr '\n' ' ' <"$work/long.resources")"
    fi
    grep -q '^WINDOW 1$' "$work/short.resources" ||
      [ ! -s "$work/short.resources" ] || fail "resources: $(cat "$work/short.resources")"
  done
  ;;

performance)
  start_xvfb 2560 1440
  # 16 doubled walkers on 2560 by 1440, 1000 ticks at the shortest period.
  out=$("$probe" measure 160 274 "$hack" -window -geometry 2560x1440 -count 16 -large \
    -speed 0 -seed 7 -ticks 1000) || fail "measure"
  echo "$out"
  ratio=$(field " $out" ratio) rss=$(field " $out" rss-kb) first=$(field " $out" first-frame-ms)
  # Generous bounds that hold on a loaded two-core machine; the measured figures are in
  # BENCHMARKS. A sanitized build only has to run.
  if [ "$sanitized" != sanitized ]; then
    awk -v r="$ratio" 'BEGIN { exit !(r <= 6) }' || fail "CPU $ratio times memcpy"
    [ "$rss" -lt 24576 ] || fail "resident memory $rss kB"
    awk -v f="$first" 'BEGIN { exit !(f < 1000) }' || fail "first frame after $first ms"
  fi
  ;;

window_gone)
  start_xvfb 640 480
  # The window destroyed under a hack that draws as fast as it can, 100 times: each run ends
  # by itself with status 0, says nothing, and leaves no shared memory behind.
  runs=${TOVARIN_WINDOW_GONE_RUNS:-100}
  drawing() { [ -n "$(segments_of "$1")" ]; }
  for ((run = 1; run <= runs; ++run)); do
    "$probe" create 320 240 >"$work/target" &
    owner=$!
    wait_for 30 test -s "$work/target" || { fail "probe window"; break; }
    extra=
    [ $((run % 4)) -eq 0 ] && extra=-no-shm
    target=$(cat "$work/target")
    [ -z "$extra" ] || "$probe" capture "$target" "$work/white.png" || fail "capture"
    start_hack gone -window-id "$target" -no-throttle -ticks 100000000 $extra
    # Drawing has begun once its pictures are made (the shared segments exist), or without
    # them once the white window has turned black; then a little more, varied from run to run.
    if [ -z "$extra" ]; then
      wait_for 30 drawing "$hack_pid" || fail "run $run: no shared memory"
    else
      blackened() { "$probe" capture "$target" "$work/now.png" && ! cmp -s "$work/white.png" "$work/now.png"; }
      wait_for 30 blackened || fail "run $run: nothing drawn"
    fi
    sleep "0.0$((run % 10))"
    kill "$owner"
    wait "$owner" 2>/dev/null
    wait_for 30 sh -c "! kill -0 $hack_pid 2>/dev/null" || fail "run $run: still running without its window"
    wait "$hack_pid"
    status=$?
    [ "$status" -eq 0 ] || fail "run $run $extra: exit status $status when its window went away"
    [ -s "$work/gone.err" ] && fail "run $run $extra: $(head -c 300 "$work/gone.err")"
    drawing "$hack_pid" && fail "run $run: shared memory left: $(segments_of "$hack_pid")"
    rm -f "$work/target"
    [ "$KIT_FAILED" -gt 3 ] && break
  done
  # server_gone LABEL: the X server killed under the running hack, which must end with status
  # 1 and leave no shared memory behind.
  server_gone() {
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    wait_for 30 sh -c "! kill -0 $hack_pid 2>/dev/null" || fail "$1: still running without its server"
    wait "$hack_pid"
    local status=$?
    [ "$status" -eq 1 ] || fail "$1: exit status $status when the server went away"
    [ -z "$(segments_of "$hack_pid")" ] || fail "$1: shared memory left: $(segments_of "$hack_pid")"
  }
  # A lost connection ends the hack with status 1 and one line, whether it notices on a read
  # or on a write (never by SIGPIPE); a few rounds, each with a server of its own.
  for round in 1 2 3 4 5 6 7 8; do
    [ "$round" -gt 1 ] && start_xvfb 640 480
    start_hack lost -window -geometry 320x240 -no-throttle -ticks 100000000
    wait_for 30 sh -c "xwininfo -root -children 2>/dev/null | grep -q Tovarin" || fail "no window"
    sleep "0.0$round"
    server_gone "round $round"
    { [ "$(wc -l <"$work/lost.err")" -eq 1 ] && grep -q 'lost the connection' "$work/lost.err"; } ||
      fail "round $round: lost connection, stderr: $(cat "$work/lost.err")"
  done
  # Nor when the server goes away while the hack is still making its pictures, which it hands
  # the server in shared memory.
  for delay in 0.01 0.02 0.03 0.05 0.08 0.12; do
    start_xvfb 640 480
    start_hack early -window -geometry 640x480 -count 16 -large -no-throttle -ticks 100000000
    sleep "$delay"
    server_gone "after $delay s"
  done
  ;;

fps)
  start_xvfb 800 600
  # -fps draws a black box with white figures in the bottom left corner after each tick;
  # everything else is the renderer's picture. (Without -fps the window case shows that the
  # whole picture is.)
  start_hack run -window -geometry 640x480 -seed 808 -ticks 250 -speed 0 -count 8 -fps
  line=$(wait_status run 1) && {
    window=$(field "$line" window) box=$(field "$line" fps-box)
    box_w=${box%x*} box_h=${box#*x}
    { [ "$box_w" -gt 20 ] && [ "$box_h" -gt 10 ]; } || fail "fps box $box"
    "$probe" capture "$window" "$work/shot.png" || fail "capture"
    "$render" --width 640 --height 480 --seed 808 --ticks 250 --set Girls=8 \
      --out "$work/reference.png" || fail "render"
    area="rectangle 0,$((480 - box_h)) $((box_w - 1)),479"
    for name in shot reference; do
      convert "$work/$name.png" -fill black -draw "$area" "$work/$name-masked.png"
    done
    differ=$(compare -metric AE "$work/shot-masked.png" "$work/reference-masked.png" null: 2>&1)
    [ "$differ" = 0 ] || fail "-fps changed $differ pixels outside its box"
    colours=$(convert "$work/shot.png" -crop "${box_w}x${box_h}+0+$((480 - box_h))" +repage \
      -unique-colors -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | sort | tr '\n' ' ')
    [ "$colours" = "#000000 #FFFFFF " ] || fail "fps box colours: $colours"
    [ -n "${TOVARIN_SHOT_DIR:-}" ] && cp "$work/shot.png" "$TOVARIN_SHOT_DIR/fps-window.png"
  }
  stop_hack
  ;;

screensaver)
  start_xvfb 800 600
  # Under XScreenSaver the command line over the defaults is the whole configuration: a
  # settings file that says otherwise changes nothing and is neither read nor written.
  mkdir -p "${settings_file%/*}"
  printf 'Girls=12\nColorMode=1\nImageSize=1\nActionSlip=0\n' >"$settings_file"
  before=$(md5sum <"$settings_file")
  "$probe" create 500 400 >"$work/target" &
  pids+=($!)
  wait_for 30 test -s "$work/target" || fail "probe window"
  target=$(cat "$work/target")
  while IFS='|' read -r how options sets; do
    if [ "$how" = env ]; then
      export XSCREENSAVER_WINDOW=$target
      start_hack run -root -seed 21 -ticks 90 -speed 0 $options
      unset XSCREENSAVER_WINDOW
    else
      start_hack run -window-id "$target" -seed 21 -ticks 90 -speed 0 $options
    fi
    line=$(wait_status run 1) && same_picture "$target" 500 400 --seed 21 --ticks 90 $sets
    stop_hack
  done <<'CASES'
env||
env|-count 3 -hosiery|--set Girls=3 --set ColorMode=1
id||
CASES
  [ "$(md5sum <"$settings_file")" = "$before" ] || fail "settings file changed: $(cat "$settings_file")"
  # Not even created when there is none.
  rm -f "$settings_file"
  start_hack run -window-id "$target" -seed 21 -ticks 5 -speed 0
  wait_status run 1 >/dev/null
  stop_hack
  [ -e "$settings_file" ] && fail "settings file created under XScreenSaver"
  # In a window of its own the file counts, as before.
  printf 'Girls=12\nColorMode=1\n' >"$settings_file"
  start_hack run -window -geometry 500x400 -seed 21 -ticks 90 -speed 0
  line=$(wait_status run 1) &&
    same_picture "$(field "$line" window)" 500 400 --seed 21 --ticks 90 --set Girls=12 --set ColorMode=1
  stop_hack
  # A place, as X programs take it: from the left and top, or with a minus from the right
  # and bottom.
  for place in "+40+30 40 30" "-10-20 490 380"; do
    read -r offsets x y <<<"$place"
    start_hack run -window -geometry "300x200$offsets" -seed 21 -ticks 1 -speed 0
    line=$(wait_status run 1) && {
      info=$(xwininfo -id "$(field "$line" window)")
      at="$(awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }' <<<"$info")"
      [ "$at" = "$x $y" ] || fail "-geometry 300x200$offsets: window at $at, not $x $y"
      [ "$(field "$line" size)" = 300x200 ] || fail "-geometry 300x200$offsets: $line"
    }
    stop_hack
  done
  # The default window fits a small screen.
  start_hack run -window -seed 21 -ticks 1 -speed 0
  line=$(wait_status run 1) && {
    size=$(field "$line" size)
    { [ "${size%x*}" -le 720 ] && [ "${size#*x}" -le 540 ]; } || fail "default window $size on 800x600"
  }
  stop_hack
  ;;

daemon)
  # Under Debian's XScreenSaver daemon, as a user meets it: one program in ~/.xscreensaver,
  # activated by xscreensaver-command. The daemon runs no hack as root, so as root the test
  # runs it as an unprivileged user of its own.
  if ! command -v xscreensaver >/dev/null || ! command -v xscreensaver-command >/dev/null; then
    echo "SKIP daemon: xscreensaver is not installed"
    exit 77
  fi
  start_xvfb 800 600
  unprivileged_user
  # A home of its own that the daemon's user owns, outside the test's private directory.
  home=$(mktemp -d)
  chmod 0755 "$home"
  [ "${#as_user[@]}" -gt 0 ] && chown "$user:" "$home"
  cleanup_home() { rm -rf "$home"; }
  in_home() { env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    DISPLAY="$DISPLAY" "${as_user[@]}" "$@"; }
  # The daemon's user runs copies of the programs in its home: the build folder may lie
  # where only the user running the tests can reach it (a clone in a mktemp folder).
  mkdir -p "$home/bin"
  cp "$probe" "$hack" "$home/bin/"
  probe=$home/bin/${probe##*/} hack=$home/bin/${hack##*/}
  seed=4242 ticks=200
  cat >"$home/.xscreensaver" <<SETTINGS
mode:		one
selected:	0
timeout:	1:00:00
cycle:		0
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
grabDesktopImages: False
programs:	$probe watch $home/hack.status $hack -root -seed $seed -ticks $ticks -speed 0 -count 9
SETTINGS
  # A settings file that disagrees with the command line: it must not count here.
  mkdir -p "$home/.config/tovarin"
  printf 'Girls=2\nColorMode=1\n' >"$home/.config/tovarin/settings"
  [ "${#as_user[@]}" -gt 0 ] && chown -R "$user:" "$home"
  in_home xscreensaver -no-splash -verbose >"$home/daemon.log" 2>&1 &
  daemon=$!
  pids+=("$daemon")
  answers() { in_home xscreensaver-command -time >/dev/null 2>&1; }
  if ! wait_for 60 answers; then
    fail "the daemon does not answer: $(tail -5 "$home/daemon.log")"
  else
    hack_started=$(date +%s)
    in_home xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate"
    status_line() { grep -q '^tovarin: window ' "$home/daemon.log"; }
    if wait_for 120 status_line; then
      line=$(grep -m1 '^tovarin: window ' "$home/daemon.log")
      size=$(field "$line" size)
      same_picture "$(field "$line" window)" "${size%x*}" "${size#*x}" --seed "$seed" \
        --ticks "$ticks" --set Girls=9
      hack_pid=$(awk '$1 == "pid" { print $2 }' "$home/hack.status")
      [ -n "$(segments_of "$hack_pid")" ] || fail "the hack uses no shared memory under the daemon"
      if [ -n "${TOVARIN_SHOT_DIR:-}" ]; then
        import -window root "$TOVARIN_SHOT_DIR/daemon-screen.png"
      fi
      in_home xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate"
      ended() { grep -q '^\(signal\|exit\) ' "$home/hack.status"; }
      wait_for 30 ended || fail "the hack still runs after -deactivate"
      # The daemon sends SIGTERM (here through the watching probe) as it takes its window
      # away; the hack ends on whichever it sees first: it dies of the signal, or it ends
      # quietly with status 0 when the window is gone.
      grep -qx 'signal 15\|exit 0' "$home/hack.status" ||
        fail "after -deactivate the hack neither died of SIGTERM nor ended quietly: $(cat "$home/hack.status")"
      [ -z "$(segments_of "$hack_pid")" ] || fail "shared memory left: $(segments_of "$hack_pid")"
      grep -i 'abnormally\|X Error' "$home/daemon.log" && fail "the daemon logged a failure"
    else
      fail "no status line from the hack: $(tail -20 "$home/daemon.log")"
    fi
  fi
  [ "$(cat "$home/.config/tovarin/settings")" = "$(printf 'Girls=2\nColorMode=1')" ] ||
    fail "the settings file was written: $(cat "$home/.config/tovarin/settings")"
  in_home xscreensaver-command -exit >/dev/null 2>&1
  wait_for 30 sh -c "! kill -0 $daemon 2>/dev/null" || kill "$daemon"
  [ "$KIT_FAILED" -eq 0 ] || tail -40 "$home/daemon.log"
  [ -n "${TOVARIN_SHOT_DIR:-}" ] && cp "$home/daemon.log" "$TOVARIN_SHOT_DIR/daemon.log"
  cleanup_home
  ;;

*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac

kit_finish "$case_name"
