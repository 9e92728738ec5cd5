#!/usr/bin/env bash
# tovarin-wayland under compositors other than sway's defaults, one case a run:
#   compositors_test.sh CASE TOVARIN_WAYLAND TOVARIN_RENDER
#   weston_kiosk, weston_desktop: a headless Weston 10 with that shell, 1920x1080. Every mode
#     Weston offers (full screen and window, drawn and with --sprites) runs for a minute and
#     must stay alive and quiet. On the desktop shell it must draw all along, and then its
#     picture after 120 ticks, as the client drew it (TOVARIN_WAYLAND_PICTURES), and
#     weston-screenshooter's capture of full screen are tovarin-render's. The kiosk shell on the
#     headless backend answers only a client's first frame callbacks and its captures show
#     nothing of the clients: there the client is only kept alive. Weston has no
#     wlr-layer-shell: --background and --overlay say so in one line and run full screen.
#   sway_scales: a headless sway at fractional scales and at an integer scale that does not
#     divide the mode: the picture is drawn at the output's device pixels (the mode), and is
#     tovarin-render's at that size; grim's capture is exact where the output's logical size is
#     whole (sway 1.7 resamples a surface of a truncated logical size: there the capture is
#     only checked to show this picture).
# Weston and sway will not run as root (sway refuses, Weston's clients need their own runtime
# folder): as root everything runs as an unprivileged user, as in sway_test.sh.
set -u
case_name=$1 saver=$2 render=$3
# shellcheck source=tests/lib/kit.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/kit.sh"
# shellcheck disable=SC2034 # the kit's
KIT_CASE=$case_name

# shellcheck source=tests/wayland/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
case $case_name in
weston_*) session_require weston weston-screenshooter compare ;;
sway_*) session_require sway swaymsg grim compare ;;
*) echo "unknown case $case_name"; exit 2 ;;
esac

session_make "$saver"
saver=$home/bin/${saver##*/}

pids=()
server_pid=
cleanup() {
  for pid in "${pids[@]}" $server_pid; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}" $server_pid; do wait "$pid" 2>/dev/null; done
  rm -rf "$home"
}
trap cleanup EXIT

# start_saver NAME ARGS...: the saver as the user, its output in $work/NAME.out and .err,
# its last pictures in $work/NAME-N.ppm; its pid in $saver_pid.
start_saver() {
  local name=$1
  shift
  : >"$work/$name.out"
  : >"$work/$name.err"
  rm -f "$work/$name"-*.ppm
  set_session TOVARIN_WAYLAND_PICTURES="$work/$name"
  "${session[@]}" "$saver" "$@" >>"$work/$name.out" 2>>"$work/$name.err" &
  saver_pid=$!
  pids+=("$saver_pid")
}
# wait_status NAME SECONDS: the status line of run NAME, in $line.
wait_status() {
  line=
  status_file=$work/$1.out
  if ! wait_for "$2" eval '[ -s "$status_file" ] || ! running "$saver_pid"' || [ ! -s "$status_file" ]; then
    fail "$1: no status line within $2 s: $(cat "$work/$1.err")"
    return 1
  fi
  line=$(head -1 "$work/$1.out")
}
[ "${#as_user[@]}" -gt 0 ] && chown "$user:" "$work"

run="--seed 77 --ticks 120 --speed 0 --count 16"
same="--seed 77 --ticks 120 --set Speed=0 --set Girls=16"

case $case_name in
weston_kiosk | weston_desktop)
  # capture FILE: weston-screenshooter's picture of the whole output.
  capture() {
    rm -f "$home/run"/wayland-screenshot-*.png
    (cd "$home/run" && in_session weston-screenshooter) || { fail "weston-screenshooter"; return 1; }
    cp "$home/run"/wayland-screenshot-*.png "$1"
  }
  shell=${case_name#weston_}-shell.so
  display_name=wayland-t
  set_session
  # --debug lets weston-screenshooter capture; the GL renderer (llvmpipe here) gives exact
  # captures, where the headless backend's pixman renderer gave transparent black.
  "${session[@]}" weston --backend=headless-backend.so --width=1920 --height=1080 \
    --socket=$display_name --no-config --idle-time=0 --shell="$shell" --use-gl --debug \
    >"$work/weston.log" 2>&1 &
  server_pid=$!
  wait_for 30 test -S "$home/run/$display_name" || { cat "$work/weston.log"; fail "weston did not start"; exit 1; }

  # A minute in each mode, drawing all along; then the picture after 120 ticks.
  for options in "" --sprites --window "--window --sprites"; do
    what="${options:-full screen}"
    # shellcheck disable=SC2086
    start_saver minute --seed 21 --speed 10 --count 16 $options
    cpu=$(cpu_ns "$saver_pid" 2>/dev/null || echo 0)
    for second in 10 20 30 40 50 60; do
      sleep 10
      running "$saver_pid" || { fail "$what: ended after less than $second s: $(cat "$work/minute.err")"; break; }
      # Drawing costs CPU; a client that stopped drawing sleeps (sway_test.sh's power_off).
      # Weston 10's kiosk shell on the headless backend answers only the first frame
      # callbacks of any client (weston-simple-shm's too): there it is only kept alive.
      [ "$shell" = kiosk-shell.so ] && continue
      now=$(cpu_ns "$saver_pid")
      [ $(((now - cpu) / 1000000)) -ge 20 ] || fail "$what: $(((now - cpu) / 1000000)) ms of CPU in 10 s to $second s: not drawing"
      cpu=$now
    done
    if [ "$shell" = desktop-shell.so ] && [ -z "${options#--sprites}" ]; then
      capture "$work/before.png" && sleep 0.5 && capture "$work/after.png" &&
        [ "$(differing "$work/before.png" "$work/after.png")" != 0 ] || fail "$what: the picture stands still"
    fi
    [ -s "$work/minute.err" ] && fail "$what: $(cat "$work/minute.err")"
    running "$saver_pid" && stop_saver "$what, a minute"
    [ "$shell" = kiosk-shell.so ] && continue

    # shellcheck disable=SC2086
    start_saver run $run $options
    wait_status run 60 || { stop_saver "$what"; continue; }
    size=$(field "$line" sizes)
    sprites=0
    [[ $options == *--sprites* ]] && sprites=1
    [ "$(field "$line" sprites)" = $sprites ] || fail "$what: $line"
    # Full screen, and any toplevel under the kiosk shell, is the output's size.
    if [ "$shell" = kiosk-shell.so ] || [ -z "${options#--sprites}" ]; then
      [ "$size" = 1920x1080 ] || fail "$what: size $size, not the output's 1920x1080"
    fi
    # shellcheck disable=SC2086
    reference "$work/reference.png" "${size%x*}" "${size#*x}" $same
    [ "$sprites" = 0 ] && same_picture "$work/run-0.ppm" "$work/reference.png" "$what, the client's picture"
    if [ "$shell" = desktop-shell.so ] && [ -z "${options#--sprites}" ]; then
      capture "$work/shot.png" && same_picture "$work/shot.png" "$work/reference.png" "$what, captured"
    fi
    [ -s "$work/run.err" ] && fail "$what: $(cat "$work/run.err")"
    stop_saver "$what"
  done

  # No layer shell: one line, then full screen.
  for mode in background overlay; do
    if [ "$shell" = kiosk-shell.so ]; then
      start_saver run "--$mode" --speed 0
      wait_for 10 eval '[ -s "$work/run.err" ]'
      [ "$(cat "$work/run.err")" = "tovarin-wayland: the compositor offers no zwlr_layer_shell_v1 for --$mode: full screen instead" ] ||
        fail "--$mode: '$(cat "$work/run.err")'"
      stop_saver "--$mode"
      continue
    fi
    # shellcheck disable=SC2086
    start_saver run "--$mode" $run
    wait_status run 60 && {
      [ "$(field "$line" mode)" = full-screen ] && [ "$(field "$line" sizes)" = 1920x1080 ] ||
        fail "--$mode: $line"
      [ "$(cat "$work/run.err")" = "tovarin-wayland: the compositor offers no zwlr_layer_shell_v1 for --$mode: full screen instead" ] ||
        fail "--$mode: '$(cat "$work/run.err")'"
      # shellcheck disable=SC2086
      reference "$work/reference.png" 1920 1080 $same
      same_picture "$work/run-0.ppm" "$work/reference.png" "--$mode, full screen instead"
    }
    stop_saver "--$mode"
  done
  ;;

sway_scales)
  cat >"$home/sway.config" <<CONFIG
xwayland disable
default_border none
output HEADLESS-1 mode 1280x720 position 0 0 bg #000000 solid_color
CONFIG
  [ "${#as_user[@]}" -gt 0 ] && chown "$user:" "$home/sway.config"
  set_session WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  "${session[@]}" sway -c "$home/sway.config" >"$work/sway.log" 2>&1 &
  server_pid=$!
  have_sockets() {
    display_name=wayland-1
    SWAYSOCK=$(ls "$home"/run/sway-ipc.*.sock 2>/dev/null | head -1)
    [ -S "$home/run/wayland-1" ] && [ -n "$SWAYSOCK" ]
  }
  wait_for 30 have_sockets || { cat "$work/sway.log"; fail "sway did not start"; exit 1; }
  # mode, scale, and whether the logical size is whole (the capture exact)
  while read -r mode scale whole; do
    in_session swaymsg output HEADLESS-1 mode "$mode" scale "$scale" >/dev/null || fail "swaymsg $mode $scale"
    width=${mode%x*} height=${mode#*x}
    reference "$work/reference.png" "$width" "$height" $same
    reference "$work/control.png" "$width" "$height" $same --seed 999
    for options in "" --sprites; do
      what="$mode at $scale${options:+ $options}"
      # shellcheck disable=SC2086
      start_saver run $run $options
      wait_status run 60 || { stop_saver "$what"; continue; }
      # At device pixels through a viewport, at buffer scale 1; sprites fall back to drawing.
      [ "$(field "$line" sizes)" = "$mode" ] && [ "$(field "$line" scales)" = 1 ] &&
        [ "$(field "$line" sprites)" = 0 ] || fail "$what: $line"
      same_picture "$work/run-0.ppm" "$work/reference.png" "$what, the client's picture"
      rm -f "$home/run/shot.png"
      in_session grim -o HEADLESS-1 "$home/run/shot.png" || fail "grim"
      if [ "$whole" = yes ]; then
        same_picture "$home/run/shot.png" "$work/reference.png" "$what, captured"
      else
        near=$(differing "$home/run/shot.png" "$work/reference.png")
        far=$(differing "$home/run/shot.png" "$work/control.png")
        echo "$what: sway resamples: $near pixels differ from the reference, $far from another seed's"
        [ "$((near * 4))" -lt "$far" ] || fail "$what: the capture is not this picture ($near against $far)"
      fi
      [ -s "$work/run.err" ] && fail "$what: $(cat "$work/run.err")"
      stop_saver "$what"
    done
  done <<'MODES'
1000x700 1.25 yes
1280x720 1.25 yes
1280x720 1.5 no
1366x768 3 no
MODES
  ;;
esac

kit_finish "$case_name"
