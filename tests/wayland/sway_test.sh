#!/usr/bin/env bash
# tovarin-wayland under a private headless sway, one case a run:
#   sway_test.sh CASE TOVARIN_WAYLAND TOVARIN_RENDER TOVARIN_WAYLAND_PROBE
# sway will not run as root, so as root the test runs sway, the saver, grim and the probe as an
# unprivileged user of its own (made here when missing), with a home and runtime folder of
# their own. Every picture is captured with `grim -o OUTPUT` and compared pixel for pixel with
# tovarin-render for the same size, seed, settings and ticks; with several outputs, with the
# renderer's picture of the outputs side by side as monitors, cut at each output.
set -u
case_name=$1 saver=$2 render=$3 probe=$4
# shellcheck source=tests/lib/kit.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/kit.sh"
# shellcheck disable=SC2034 # the kit's
KIT_CASE=$case_name

# shellcheck source=tests/wayland/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_require sway swaymsg grim compare convert

# The user and its home: copies of the programs, the runtime folder (0700), the settings.
session_make "$saver" "$probe"
saver=$home/bin/${saver##*/} probe=$home/bin/${probe##*/}
settings_file=$home/config/tovarin/settings

pids=()
sway_pid=
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  stop_sway
  rm -rf "$home"
}
trap cleanup EXIT

# first_socket [EXCEPT]: the name of the first Wayland socket in the runtime folder.
first_socket() {
  local socket
  for socket in "$home"/run/wayland-*; do
    [ -S "$socket" ] && [ "${socket##*/}" != "${1:-}" ] && { echo "${socket##*/}"; return 0; }
  done
  return 1
}

have_sockets() {
  display_name=$(first_socket)
  SWAYSOCK=$(ls "$home"/run/sway-ipc.*.sock 2>/dev/null | head -1)
  [ -n "$display_name" ] && [ -n "$SWAYSOCK" ]
}

# start_sway W H [nobg]: a headless sway with one output HEADLESS-1 of W by H, no XWayland, a
# black background drawn by swaybg (with nobg, none: the saver is the background).
start_sway() {
  local background=" bg #000000 solid_color"
  [ "${3:-}" = nobg ] && background=
  cat >"$home/sway.config" <<CONFIG
xwayland disable
default_border none
default_floating_border none
for_window [app_id="wlroots"] floating enable
output HEADLESS-1 mode $1x$2 position 0 0$background
CONFIG
  [ "${#as_user[@]}" -gt 0 ] && chown "$user:" "$home/sway.config"
  display_name='' SWAYSOCK=
  set_session WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  "${session[@]}" sway -c "$home/sway.config" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  if ! wait_for 30 have_sockets; then
    cat "$work/sway.log"
    echo "sway did not start"
    exit 1
  fi
  export SWAYSOCK
}

stop_sway() {
  [ -n "$sway_pid" ] || return 0
  kill -TERM "$sway_pid" 2>/dev/null
  wait "$sway_pid" 2>/dev/null
  sway_pid=
}

swaymsg_() { in_session swaymsg "$@" >>"$work/swaymsg.log" 2>&1 || fail "swaymsg $*"; }

# start_saver NAME ARGS...: the saver as the user, stdout in $work/NAME.out; its pid in
# $saver_pid.
start_saver() {
  local name=$1
  shift
  : >"$work/$name.out"
  : >"$work/$name.err"
  set_session
  "${session[@]}" "$saver" "$@" >>"$work/$name.out" 2>>"$work/$name.err" &
  saver_pid=$!
  pids+=("$saver_pid")
}

lines_at_least() { [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]; }

# has_status NAME N: run NAME has printed N status lines, or its saver has ended.
has_status() { lines_at_least "$work/$1.out" "$2" || ! running "$saver_pid"; }

# wait_status NAME N: waits for the Nth status line of run NAME (the saver $saver_pid) and
# puts it in $line.
wait_status() {
  line=
  if ! wait_for 60 has_status "$1" "$2" || ! lines_at_least "$work/$1.out" "$2"; then
    fail "no status line $2 from run $1: $(cat "$work/$1.err")"
    return 1
  fi
  line=$(sed -n "$2p" "$work/$1.out")
}

# session_processes PATTERN: the pids of the user's processes whose command line matches
# PATTERN (pgrep -f) and whose runtime folder is this test's: other tests run the same programs
# as the same user at the same time.
session_processes() {
  local pid
  for pid in $(pgrep -u "${user:-$(id -un)}" -f "$1"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$home/run" &&
      echo "$pid"
  done
}
session_savers() { session_processes "^$saver "; }
session_count() { session_processes "$1" | wc -l; }

# ended PID STATUS WHAT: the process ends within 10 s with STATUS.
ended() {
  if ! wait_for 10 eval '! running '"$1"; then
    fail "$3: still running"
    return 1
  fi
  wait "$1"
  local status=$?
  [ "$status" -eq "$2" ] || fail "$3: exit status $status, not $2"
}

# shot OUTPUT FILE [GEOMETRY]: grim's capture of one output (or of a rectangle).
shot() {
  local target=$home/shot.png
  rm -f "$target"
  if [ -n "${3:-}" ]; then
    in_session grim -g "$3" "$target" || fail "grim -g $3"
  else
    in_session grim -o "$1" "$target" || fail "grim -o $1"
  fi
  cp "$target" "$2" 2>/dev/null
}

# output_matches OUTPUT W H WHAT RENDER-ARGS...: the output shows the renderer's picture, and
# one of another seed (the control) differs.
output_matches() {
  local output=$1 width=$2 height=$3 what=$4
  shift 4
  shot "$output" "$work/shot.png"
  reference "$work/reference.png" "$width" "$height" "$@"
  same_picture "$work/shot.png" "$work/reference.png" "$what"
  reference "$work/control.png" "$width" "$height" "$@" --seed 999
  [ "$(differing "$work/shot.png" "$work/control.png")" != 0 ] || fail "$what: the control seed gives the same picture"
}

# changing OUTPUT WHAT: two captures of OUTPUT half a second apart differ: it is drawn.
changing() {
  shot "$1" "$work/before.png"
  sleep 0.5
  shot "$1" "$work/after.png"
  [ "$(differing "$work/before.png" "$work/after.png")" != 0 ] || fail "$2: the picture stands still"
}

run="--seed 77 --ticks 120 --speed 0"
same="--seed 77 --ticks 120 --set Speed=0"

case $case_name in
full_screen)
  start_sway 1024 768
  # Settings as options and as renderer settings, side by side.
  while IFS='|' read -r options sets; do
    # shellcheck disable=SC2086
    start_saver run $run $options
    wait_status run 1 || continue
    sprites=0
    [[ $options == *--sprites* ]] && sprites=1
    [ "$(field "$line" sizes)" = 1024x768 ] && [ "$(field "$line" sprites)" = $sprites ] ||
      fail "$options: $line"
    # shellcheck disable=SC2086
    output_matches HEADLESS-1 1024 768 "full screen $options" $same $sets
    stop_saver "$options"
  done <<'CASES'
--count 16|--set Girls=16
--count 16 --sprites|--set Girls=16
--count 5 --large --hosiery --color OrangeRed|--set Girls=5 --set ImageSize=1 --set ColorMode=1 --set ColorSkirtR=255 --set ColorSkirtG=69 --set ColorSkirtB=0
--no-smile --no-slip --no-wind --color #00ff80|--set ActionSmile=0 --set ActionSlip=0 --set ActionWind=0 --set ColorSkirtR=0 --set ColorSkirtG=255 --set ColorSkirtB=128
CASES

  # The settings file, as tovarin -window reads it: its values count, options override them
  # for the run, and it keeps what it held (repaired with the values it lacked).
  mkdir -p "${settings_file%/*}"
  printf 'Girls=3\nColorMode=1\nSpeed=0\n' >"$settings_file"
  [ "${#as_user[@]}" -gt 0 ] && chown -R "$user:" "$home/config"
  start_saver run --seed 77 --ticks 120 --large
  wait_status run 1 &&
    output_matches HEADLESS-1 1024 768 "settings file" $same --set Girls=3 --set ColorMode=1 --set ImageSize=1
  stop_saver "settings file"
  grep -qx 'Girls=3' "$settings_file" && grep -qx 'ImageSize=0' "$settings_file" ||
    fail "the settings file changed: $(tr '\n' ' ' <"$settings_file")"
  rm -f "$settings_file"

  # The first step is drawn at once: at a 30 s period the first picture comes long before.
  start_saver run --seed 5 --ticks 1 --speed 30000 --count 16
  started=$(date +%s%N)
  wait_status run 1 && {
    waited=$((($(date +%s%N) - started) / 1000000))
    [ "$waited" -lt 15000 ] || fail "the first picture came after $waited ms"
    output_matches HEADLESS-1 1024 768 "first step at once" --seed 5 --ticks 1 --set Girls=16
  }
  stop_saver "first step"

  # An output of scale 2: the walkers in device pixels, the surface at half the size, drawn
  # even when sprites are asked for.
  swaymsg_ output HEADLESS-1 scale 2
  start_saver run $run --count 16 --sprites
  wait_status run 1 && {
    [ "$(field "$line" sizes)" = 1024x768 ] && [ "$(field "$line" scales)" = 2 ] &&
      [ "$(field "$line" sprites)" = 0 ] || fail "scale 2: $line"
    output_matches HEADLESS-1 1024 768 "scale 2" $same --set Girls=16
  }
  # Back to scale 1 while it runs: the same device pixels, the same picture, now at scale 1.
  swaymsg_ output HEADLESS-1 scale 1
  reference "$work/reference.png" 1024 768 $same --set Girls=16
  shows_reference() {
    shot HEADLESS-1 "$work/shot.png"
    [ "$(differing "$work/shot.png" "$work/reference.png")" = 0 ]
  }
  wait_for 10 shows_reference || same_picture "$work/shot.png" "$work/reference.png" "scale 2 to 1"
  stop_saver "scale 2"
  ;;

window)
  start_sway 1024 768
  # Tiled alone on the output, the window is the output's size.
  start_saver run --window $run --count 16
  wait_status run 1 && {
    [ "$(field "$line" sizes)" = 1024x768 ] || fail "window: $line"
    output_matches HEADLESS-1 1024 768 "window" $same --set Girls=16
  }
  # Made floating and resized, it is laid out again for its new size.
  swaymsg_ '[app_id=tovarin]' floating enable, resize set 640 480, move position 0 0
  wait_status run 2 && {
    [ "$(field "$line" sizes)" = 640x480 ] || fail "resized window: $line"
    shot HEADLESS-1 "$work/shot.png" "0,0 640x480"
    reference "$work/reference.png" 640 480 $same --set Girls=16
    same_picture "$work/shot.png" "$work/reference.png" "resized window"
  }
  # A key closes it; so does the compositor.
  if command -v wtype >/dev/null; then
    in_session wtype -s 800 x -s 800 x || fail "wtype"
    ended "$saver_pid" 0 "window, a key"
  else
    echo "wtype not installed: the key is not tried"
    stop_saver "window"
  fi
  start_saver run --window --speed 0
  wait_for 30 eval 'in_session swaymsg -t get_tree | grep -q "\"app_id\": \"tovarin\""' ||
    fail "no window in the tree"
  swaymsg_ '[app_id=tovarin]' kill
  ended "$saver_pid" 0 "window closed by the compositor"
  [ -s "$work/run.err" ] && fail "window closed: $(cat "$work/run.err")"
  ;;

layers)
  start_sway 1024 768 nobg
  # Our description of the layer shell is the version sway announces.
  in_session "$probe" globals >"$work/globals" || fail "probe globals"
  announced=$(awk '$1 == "zwlr_layer_shell_v1" { print $2 }' "$work/globals")
  ours=$(awk '$1 == "ours" && $2 == "zwlr_layer_shell_v1" { print $3 }' "$work/globals")
  [ -n "$announced" ] && [ "$announced" = "$ours" ] ||
    fail "sway announces zwlr_layer_shell_v1 version '$announced', ours is '$ours'"
  for mode in background overlay; do
    start_saver "$mode" "--$mode" $run --count 16
    wait_status "$mode" 1 && {
      [ "$(field "$line" mode)" = "$mode" ] && [ "$(field "$line" sizes)" = 1024x768 ] ||
        fail "$mode: $line"
      output_matches HEADLESS-1 1024 768 "$mode" $same --set Girls=16
    }
    if [ "$mode" = background ]; then
      # A window over the wallpaper hides it; the wallpaper goes on under it, and input
      # does not end it.
      in_session "$probe" pointer wait 800 move 40 40 button wheel wait 300 || fail "probe pointer"
      command -v wtype >/dev/null && in_session wtype -s 800 x
      sleep 0.5
      running "$saver_pid" || fail "background: ended on input"
      stop_saver background
    else
      command -v wtype >/dev/null || { echo "wtype not installed"; stop_saver overlay; continue; }
      in_session wtype -s 800 x -s 800 x || fail "wtype"
      ended "$saver_pid" 0 "overlay, a key"
    fi
  done
  ;;

outputs)
  # Outputs that come and go: a nested sway whose outputs are windows of a headless one.
  # `swaymsg create_output` adds one; closing its window takes it away.
  start_sway 1280 720
  outer_sock=$SWAYSOCK
  cat >"$home/inner.config" <<CONFIG
xwayland disable
default_border none
output WL-1 mode 640x480 position 0 0
output WL-2 mode 400x300 position 640 0
output WL-3 mode 400x300 position 640 0
CONFIG
  [ "${#as_user[@]}" -gt 0 ] && chown "$user:" "$home/inner.config"
  set_session WLR_BACKENDS=wayland WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    SWAYSOCK="$home/run/inner.sock"
  "${session[@]}" sway -c "$home/inner.config" >"$work/inner.log" 2>&1 &
  pids+=($!)
  outer_display=$display_name
  inner_up() {
    display_name=$(first_socket "$outer_display")
    [ -n "$display_name" ] && [ -S "$home/run/inner.sock" ]
  }
  wait_for 30 inner_up || { cat "$work/inner.log"; fail "the nested sway did not start"; exit 1; }
  SWAYSOCK=$home/run/inner.sock
  outputs_are() { [ "$(in_session swaymsg -t get_outputs | grep -c '"name": "WL-')" -eq "$1" ]; }
  swaymsg_ create_output
  wait_for 30 outputs_are 2 || fail "no WL-2"
  two="--monitor 0,0,640,480 --monitor 640,0,400,300"
  # pictures_of_two SECOND WHAT: WL-1 and SECOND show their parts of the renderer's
  # two-monitor picture, and neither is the field it would have alone.
  pictures_of_two() {
    # shellcheck disable=SC2086
    reference "$work/both.png" 1040 480 $same --set Girls=16 $two
    convert "$work/both.png" -crop 640x480+0+0 +repage "$work/reference-1.png"
    convert "$work/both.png" -crop 400x300+640+0 +repage "$work/reference-2.png"
    shot WL-1 "$work/shot-1.png"
    shot "$1" "$work/shot-2.png"
    same_picture "$work/shot-1.png" "$work/reference-1.png" "$2, WL-1"
    same_picture "$work/shot-2.png" "$work/reference-2.png" "$2, $1"
    reference "$work/alone.png" 400 300 $same --set Girls=16
    [ "$(differing "$work/shot-2.png" "$work/alone.png")" != 0 ] ||
      fail "$2: $1 shows the field it would have alone"
  }
  start_saver run $run --count 16
  wait_status run 1 && {
    [ "$(field "$line" sizes)" = 640x480,400x300 ] || fail "two outputs: $line"
    pictures_of_two WL-2 "two outputs"
  }
  # An output taken away loses its surface, and the other is laid out alone.
  SWAYSOCK=$outer_sock swaymsg_ '[title="wlroots - WL-2"]' kill
  wait_status run 2 && {
    [ "$(field "$line" sizes)" = 640x480 ] || fail "WL-2 gone: $line"
    output_matches WL-1 640 480 "one output left" $same --set Girls=16
  }
  # One that comes gets a surface.
  swaymsg_ create_output
  wait_status run 3 && {
    [ "$(field "$line" sizes)" = 640x480,400x300 ] || fail "WL-3 added: $line"
    pictures_of_two WL-3 "WL-3 added"
  }
  running "$saver_pid" || fail "the saver ended with the outputs' changes: $(cat "$work/run.err")"
  stop_saver outputs
  grep -q . "$work/run.err" && fail "outputs: $(cat "$work/run.err")"
  ;;

input)
  start_sway 1024 768
  # Full screen ends on a key, a button, the wheel and a real move; a nudge of the pointer
  # by a few pixels does not end it. Each input that should end it comes twice, a moment
  # apart, and the first comes 0.8 s after its virtual device: the saver has to have taken
  # the device the compositor announces before its input reaches it.
  for how in key button wheel move; do
    start_saver run --speed 0 --count 2 --ticks 1
    wait_status run 1
    case $how in
    key)
      command -v wtype >/dev/null || { echo "wtype not installed"; stop_saver key; continue; }
      in_session wtype -s 800 x -s 800 x || fail "wtype"
      ;;
    button | wheel)
      in_session "$probe" pointer wait 800 move 1 0 wait 300 "$how" wait 500 "$how" || fail "probe $how"
      ;;
    move)
      in_session "$probe" pointer wait 800 move 1 0 wait 200 move 2 2 wait 200 move -2 -3 wait 500 ||
        fail "probe nudge"
      running "$saver_pid" || fail "ended on a nudge of 4 pixels"
      in_session "$probe" pointer wait 800 move 0 1 wait 200 move 6 0 wait 500 move 6 0 || fail "probe move"
      ;;
    esac
    ended "$saver_pid" 0 "full screen, $how"
  done
  ;;

idle)
  command -v swayidle >/dev/null || { echo "SKIP idle: swayidle not installed"; exit 77; }
  start_sway 1024 768
  # swayidle starts it after 1 s without input, as a user's configuration would.
  set_session
  "${session[@]}" swayidle -w timeout 1 "$saver --seed 77 --ticks 120 --speed 0 --count 16 >$work/idle.out 2>$work/idle.err" \
    >"$work/swayidle.log" 2>&1 &
  idle_pid=$!
  saver_pid=$idle_pid
  pids+=("$idle_pid")
  if wait_status idle 1; then
    output_matches HEADLESS-1 1024 768 "started by swayidle" $same --set Girls=16
    [ -n "$(session_savers)" ] || fail "no saver process"
    # Input ends it.
    in_session "$probe" pointer wait 800 move 0 1 wait 200 move 20 20 wait 500 move 20 20 || fail "probe move"
    wait_for 10 eval '[ -z "$(session_savers)" ]' ||
      fail "the saver swayidle started goes on after input"
  fi
  kill -TERM "$idle_pid" 2>/dev/null
  wait "$idle_pid" 2>/dev/null
  ;;

locker)
  # The recipe of the README and the manual page: swayidle without -w, the saver after a
  # while, the locker later over it. When the person comes back the saver ends (the locker
  # has the input, the compositor's idle protocol tells the saver) and the locker stays; idle
  # again, the next saver starts under the locker; never two savers at once.
  for tool in swayidle swaylock; do
    command -v "$tool" >/dev/null || { echo "SKIP locker: $tool not installed"; exit 77; }
  done
  start_sway 1024 768
  set_session
  "${session[@]}" swayidle timeout 1 "$saver --seed 77 --speed 0 --count 16 2>>$work/saver.err" \
    timeout 4 'swaylock -f -c 204060' >"$work/swayidle.log" 2>&1 &
  idle_pid=$!
  pids+=("$idle_pid")
  most=0
  # savers_are N: N savers of this session now; the most seen at once is kept in $most.
  savers_are() {
    local count
    count=$(session_savers | wc -l)
    ((count > most)) && most=$count
    [ "$count" -eq "$1" ]
  }
  # locked: swaylock runs, and the whole output is its colour.
  locked() {
    [ "$(session_count '^swaylock ')" -ge 1 ] || return 1
    shot HEADLESS-1 "$work/lock.png"
    [ "$(convert "$work/lock.png" -unique-colors -format '%k %[pixel:p{0,0}]' info:)" = "1 srgb(32,64,96)" ]
  }
  # activity: the person is back, as the compositor counts it.
  activity() { swaymsg_ seat seat0 cursor move 10 10; }

  if wait_for 20 savers_are 1; then
    pass "idle: a saver"
    # The saver is the one full-screen saver of the session: another start ends at once.
    start_saver second --seed 1 --speed 0
    ended "$saver_pid" 0 "a second saver beside the first"
    grep -q "a saver already runs on WAYLAND_DISPLAY='$display_name' (pid $(session_savers)): this one ends" \
      "$work/second.err" && [ "$(wc -l <"$work/second.err")" -eq 1 ] ||
      fail "a second saver: '$(cat "$work/second.err")'"
    if wait_for 20 eval 'savers_are 1 && locked'; then
      pass "idle longer: the locker over the saver"
    else
      fail "no locker over the saver: $(session_count '^swaylock ') swaylock, $(session_savers | wc -l) savers"
    fi
    activity
    if wait_for 5 savers_are 0; then
      pass "activity: the saver ended"
    else
      fail "activity under the locker: the saver goes on"
    fi
    locked && pass "activity: the locker stays" || fail "the locker went with the saver"
    # Idle again, and again back, three times: the next saver under the locker, one at a time.
    for round in 1 2 3; do
      wait_for 10 savers_are 1 || fail "idle again (round $round): no saver"
      for _ in $(seq 10); do savers_are 1 || break; sleep 0.1; done
      activity
      wait_for 5 savers_are 0 || fail "round $round: the saver under the locker goes on after activity"
    done
    [ "$most" -eq 1 ] && pass "one saver at a time over 4 idle times" ||
      fail "$most savers of this session at once"
    locked || fail "the locker went at the end"
    [ -s "$work/saver.err" ] && fail "the savers said: $(cat "$work/saver.err")"
    [ -f "$work/saver.err" ] || fail "no saver wrote to its stderr file"
  else
    fail "swayidle started no saver: $(cat "$work/swayidle.log" "$work/saver.err")"
  fi
  kill -TERM "$idle_pid" 2>/dev/null
  wait "$idle_pid" 2>/dev/null
  for pid in $(session_savers) $(session_processes '^swaylock '); do kill -TERM "$pid"; done
  ;;

signals)
  # Without a compositor: one line naming WAYLAND_DISPLAY, status 1; a bad option: one line,
  # status 2.
  for name in '' wayland-nowhere; do
    out=$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" \
      ${name:+WAYLAND_DISPLAY=$name} "${as_user[@]}" "$saver" 2>&1)
    status=$?
    [ "$status" -eq 1 ] && [ "$(wc -l <<<"$out")" -eq 1 ] && [[ $out == *WAYLAND_DISPLAY* ]] ||
      fail "without a compositor (WAYLAND_DISPLAY='$name'): status $status, '$out'"
  done
  out=$("$saver" --speed 99999 2>&1)
  status=$?
  [ "$status" -eq 2 ] && [ "$out" = "tovarin-wayland: --speed must be 0 to 30000, not 99999" ] ||
    fail "bad option: status $status, '$out'"
  version=$("$saver" --version) && [[ $version == "tovarin-wayland "[0-9]* ]] || fail "--version: $version"

  start_sway 640 480
  # After its clean-up the saver dies of the signal: the shell sees 128 + its number.
  for signal in TERM:143 INT:130; do
    start_saver run --ticks 3 --speed 0
    wait_status run 1
    kill -"${signal%:*}" "$saver_pid"
    wait "$saver_pid"
    status=$?
    [ "$status" -eq "${signal#*:}" ] || fail "exit status $status after SIG${signal%:*}"
    [ -s "$work/run.err" ] && fail "SIG${signal%:*}: $(cat "$work/run.err")"
  done
  # The compositor going away: one line, status 1.
  start_saver run --speed 0
  wait_for 30 eval 'in_session swaymsg -t get_tree | grep -q "\"app_id\": \"tovarin\""' ||
    fail "no surface in the tree"
  stop_sway
  ended "$saver_pid" 1 "compositor gone"
  [ "$(wc -l <"$work/run.err")" -eq 1 ] && grep -q 'lost the connection' "$work/run.err" ||
    fail "compositor gone: '$(cat "$work/run.err")'"
  ;;

stall)
  # A compositor stopped for 10 s (it reads nothing, draws nothing, asks for no frame) and
  # then let go: the saver waits for it instead of filling the connection and losing it, then
  # draws on. 600 ticks at Speed 10 take about 10 s at the output's 60 frames a second: the
  # stall comes 1 s in, and the rest is drawn after it.
  start_sway 640 480
  for options in "" --sprites; do
    # shellcheck disable=SC2086
    start_saver stall --seed 21 --ticks 600 --speed 10 --count 16 $options
    wait_for 30 eval 'in_session swaymsg -t get_tree | grep -q "\"app_id\": \"tovarin\""' ||
      fail "$options: no surface in the tree"
    sleep 1
    kill -STOP "$sway_pid"
    sleep 10
    running "$saver_pid" || fail "${options:-drawn}: ended while the compositor was stopped: $(cat "$work/stall.err")"
    [ -s "$work/stall.out" ] && fail "${options:-drawn}: all 600 ticks before the stall ended: $(cat "$work/stall.out")"
    kill -CONT "$sway_pid"
    changing HEADLESS-1 "${options:-drawn}, after the stall"
    wait_status stall 1 && {
      [ "$(field "$line" ticks)" = 600 ] || fail "${options:-drawn}: $line"
      output_matches HEADLESS-1 640 480 "${options:-drawn}, 600 ticks over a stall" \
        --seed 21 --ticks 600 --set Speed=10 --set Girls=16
    }
    [ -s "$work/stall.err" ] && fail "${options:-drawn}, stall: $(cat "$work/stall.err")"
    stop_saver "${options:-drawn}, stall"
  done
  ;;

power_off)
  # With every output off the compositor asks for no frame: the saver draws nothing and
  # sleeps. Once they are on again it draws again. A headless wlroots output cannot be turned
  # off (sway: "Failed to commit output"); there the saver's workspace is hidden instead, which
  # stops its frame callbacks the same way.
  start_sway 640 480
  outputs_off() {
    swaymsg_ output '*' dpms off
    if in_session swaymsg -t get_outputs | grep -q '"dpms": false'; then
      off_by=dpms
    else
      off_by=hidden
      swaymsg_ workspace 2
    fi
  }
  outputs_on() {
    if [ "$off_by" = dpms ]; then swaymsg_ output '*' dpms on; else swaymsg_ workspace 1; fi
  }
  for options in "" --sprites; do
    # shellcheck disable=SC2086
    start_saver power --speed 10 --count 16 $options
    wait_for 30 eval 'in_session swaymsg -t get_tree | grep -q "\"app_id\": \"tovarin\""' ||
      fail "$options: no surface in the tree"
    sleep 1
    on0=$(cpu_ns "$saver_pid")
    sleep 3
    on1=$(cpu_ns "$saver_pid")
    outputs_off
    sleep 1
    off0=$(cpu_ns "$saver_pid")
    sleep 3
    off1=$(cpu_ns "$saver_pid")
    on=$(((on1 - on0) / 1000000)) off=$(((off1 - off0) / 1000000))
    echo "${options:-drawn}: CPU over 3 s at Speed 10: $on ms with the output on, $off ms off ($off_by)"
    # Next to nothing: a few wake-ups for what the compositor still sends (1 ms is 0.03 %).
    [ "$off" -le 15 ] && [ $((off * 20)) -le "$on" ] ||
      fail "${options:-drawn}: $off ms of CPU over 3 s with every output off ($on ms on)"
    running "$saver_pid" || fail "${options:-drawn}: ended with the outputs off: $(cat "$work/power.err")"
    outputs_on
    sleep 0.5
    changing HEADLESS-1 "${options:-drawn}, the output on again"
    [ -s "$work/power.err" ] && fail "${options:-drawn}, power: $(cat "$work/power.err")"
    stop_saver "${options:-drawn}, power"
  done
  ;;

cpu)
  # Not a test: CPU beside the X11 hack (TOVARIN_X11_HACK, a release build) in one run, each
  # full screen at 1920x1080, the X11 hack on the root of a private Xvfb. Each case runs three
  # times, the two programs side by side; CPU is what /proc/PID/schedstat counts over 20 s,
  # from 1 s after the start, of the saver and of its display server, and of each server
  # alone over as long before (headless sway spends CPU with no client drawing, Xvfb hardly
  # any): the net figures leave that out. TOVARIN_CPU_CASES picks
  # cases by label ("defaults", "16 doubled"; all when unset), TOVARIN_CPU_WAYLAND_OPTIONS adds
  # options to the Wayland client. Figures go into BENCHMARKS.md.
  hack=${TOVARIN_X11_HACK:?set TOVARIN_X11_HACK to the X11 hack}
  seconds=${TOVARIN_CPU_SECONDS:-20}
  start_sway 1920 1080
  fifo=$home/displayfd
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  read -r -t 30 number <"$fifo" || { echo "Xvfb did not start"; exit 1; }
  median() { sort -n | sed -n 2p; }
  sleep 1
  s0=$(cpu_ns "$sway_pid") v0=$(cpu_ns "$xvfb_pid")
  sleep "$seconds"
  s1=$(cpu_ns "$sway_pid") v1=$(cpu_ns "$xvfb_pid")
  sway_alone=$(((s1 - s0) / 1000)) xvfb_alone=$(((v1 - v0) / 1000))
  echo "alone over $seconds s: sway $sway_alone us, Xvfb $xvfb_alone us"
  while IFS='|' read -r label options; do
    [ -z "${TOVARIN_CPU_CASES:-}" ] || [[ ,$TOVARIN_CPU_CASES, == *,$label,* ]] || continue
    for run in 1 2 3; do
      # shellcheck disable=SC2086
      start_saver cpu --seed 7 $options ${TOVARIN_CPU_WAYLAND_OPTIONS:-}
      wayland_pid=$saver_pid
      env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/x11-config" DISPLAY=":$number" \
        "$hack" -root -seed 7 $options >/dev/null 2>"$work/x11.err" &
      x11_pid=$!
      pids+=("$x11_pid")
      sleep 1
      w0=$(cpu_ns "$wayland_pid") x0=$(cpu_ns "$x11_pid")
      s0=$(cpu_ns "$sway_pid") v0=$(cpu_ns "$xvfb_pid")
      sleep "$seconds"
      w1=$(cpu_ns "$wayland_pid") x1=$(cpu_ns "$x11_pid")
      s1=$(cpu_ns "$sway_pid") v1=$(cpu_ns "$xvfb_pid")
      kill -TERM "$wayland_pid" "$x11_pid"
      wait "$wayland_pid" "$x11_pid" 2>/dev/null
      w=$(((w1 - w0) / 1000)) s=$(((s1 - s0) / 1000)) x=$(((x1 - x0) / 1000)) v=$(((v1 - v0) / 1000))
      echo "$label run $run: tovarin-wayland $w us (sway $s us), tovarin $x us (Xvfb $v us)"
      echo "$w" >>"$work/wayland-$label"
      echo "$x" >>"$work/x11-$label"
      echo "$s" >>"$work/sway-$label"
      echo "$v" >>"$work/xvfb-$label"
      echo "$((w + s))" >>"$work/wayland-total-$label"
      echo "$((x + v))" >>"$work/x11-total-$label"
    done
    w=$(median <"$work/wayland-$label") x=$(median <"$work/x11-$label")
    s=$(median <"$work/sway-$label") v=$(median <"$work/xvfb-$label")
    wt=$(median <"$work/wayland-total-$label") xt=$(median <"$work/x11-total-$label")
    printf '%s: median CPU over %d s: tovarin-wayland %d us (%s %%), sway %d us; tovarin %d us (%s %%), Xvfb %d us\n' \
      "$label" "$seconds" "$w" "$(awk -v t="$w" -v s="$seconds" 'BEGIN { printf "%.3f", t / s / 1e4 }')" "$s" \
      "$x" "$(awk -v t="$x" -v s="$seconds" 'BEGIN { printf "%.3f", t / s / 1e4 }')" "$v"
    printf '%s: client %s times the hack; client + sway %d us, %s times the hack + Xvfb (%d us)\n' \
      "$label" "$(awk -v a="$w" -v b="$x" 'BEGIN { printf "%.2f", a / b }')" "$wt" \
      "$(awk -v a="$wt" -v b="$xt" 'BEGIN { printf "%.2f", a / b }')" "$xt"
    printf '%s: net of the servers alone: client + sway %d us, %s times the hack + Xvfb (%d us)\n' \
      "$label" "$((wt - sway_alone))" \
      "$(awk -v a="$((wt - sway_alone))" -v b="$((xt - xvfb_alone))" 'BEGIN { printf "%.2f", a / b }')" \
      "$((xt - xvfb_alone))"
  done <<'CASES'
defaults|
16 doubled|--count 16 --large
CASES
  ;;

*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac

kit_finish "$case_name"
