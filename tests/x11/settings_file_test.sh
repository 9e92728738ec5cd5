#!/usr/bin/env bash
# The hack's settings file as several hacks and odd files meet it, under a private Xvfb:
#   settings_file_test.sh race|kinds TOVARIN TOVARIN_RENDER TOVARIN_X11_PROBE
# race:  8 hacks started together on a missing file, again and again: the file always ends up
#        with all 26 values once each.
# kinds: a table of what may stand at the settings path; each gives the settings it should,
#        one line on stderr saying why, leaves the path as it was, and ends promptly on SIGTERM.
set -u
case_name=$1 hack=$2 render=$3 probe=$4
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
chmod 0755 "$work"  # the row run as another user needs to reach its files
stop_signal=KILL
# A runaway read must fail the test, not take the machine's memory (sanitized builds).
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=512
settings=$XDG_CONFIG_HOME/tovarin/settings

has_status() { [ -s "$work/$1.out" ]; }

# start_hack NAME [WxH] [PREFIX-COMMAND...] --: the hack in a window of its own, 200x160
# unless given, seed 7, reporting after 20 ticks; its pid in $hack_pid.
start_hack() {
  local name=$1 size=200x160
  shift
  if [[ $1 == [0-9]*x[0-9]* ]]; then
    size=$1
    shift
  fi
  local prefix=()
  while [ "$1" != -- ]; do
    prefix+=("$1")
    shift
  done
  # Emptied here, not by the background job's redirection: a wait for this run's status line
  # must never read the previous round's file.
  : >"$work/$name.out"
  : >"$work/$name.err"
  "${prefix[@]}" "$hack" -window -geometry "$size" -seed 7 -ticks 20 -speed 0 \
    >>"$work/$name.out" 2>>"$work/$name.err" &
  hack_pid=$!
  pids+=("$hack_pid")
}

# Whether process PID has ended (a zombie waiting to be reaped has).
ended() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -z "$state" ] || [[ $state == Z* ]]
}

# stop_promptly NAME PID: SIGTERM ends it within 15 s; after its clean-up the hack dies of
# the signal, so the shell sees 128 + 15.
stop_promptly() {
  kill -TERM "$2" 2>/dev/null
  # A deaf hack never ends; 15 s leaves room for a machine busy with a parallel test run.
  if ! wait_for 15 ended "$2"; then
    fail "$1: still running 15 s after SIGTERM"
    kill -KILL "$2"
  fi
  wait "$2"
  local status=$?
  [ "$status" -eq 143 ] || fail "$1: exit status $status after SIGTERM"
}

# Whether the file holds each of the 26 names exactly once, as Name=number.
complete() {
  [ "$(grep -cE '^[A-Za-z0-9]+=[0-9]+$' "$1")" -eq 26 ] &&
    [ "$(cut -d= -f1 "$1" | grep -E '^[A-Za-z0-9]+$' | sort -u | wc -l)" -eq 26 ]
}

# The state of a path, to tell whether anything was replaced or written.
state_of() {
  if [ -L "$1" ]; then
    printf 'link %s' "$(readlink "$1")"
  elif [ -e "$1" ]; then
    stat -c '%F %i %s %Y %a %U' "$1"
    [ -f "$1" ] && md5sum <"$1"
  else
    echo missing
  fi
}

case $case_name in
race)
  start_xvfb 840 520
  for round in $(seq 1 25); do
    rm -rf "$XDG_CONFIG_HOME"
    racers=()
    # The windows all open at the top left corner, and one wholly covered would never be
    # drawn: the wider a window, the lower, so that each keeps its bottom right corner.
    for i in 1 2 3 4 5 6 7 8; do
      start_hack "r$i" "$((40 + 60 * i))x$((520 - 50 * i))" --
      racers+=("$hack_pid")
    done
    for i in 1 2 3 4 5 6 7 8; do
      wait_for 60 has_status "r$i" || fail "round $round: no status line from hack $i"
      [ -s "$work/r$i.err" ] && fail "round $round: hack $i said: $(cat "$work/r$i.err")"
    done
    for i in 1 2 3 4 5 6 7 8; do stop_promptly "round $round hack $i" "${racers[i - 1]}"; done
    pids=()
    complete "$settings" || fail "round $round: the file is not whole: $(paste -sd' ' "$settings")"
    grep -qx Speed=120 "$settings" && grep -qx UserColor15=15188220 "$settings" ||
      fail "round $round: the file lacks the defaults: $(paste -sd' ' "$settings")"
    [ "$(ls -A "${settings%/*}" | paste -sd' ')" = ".settings.lock settings" ] ||
      fail "round $round: left beside the file: $(ls -A "${settings%/*}")"
  done
  ;;

kinds)
  start_xvfb 840 520
  "$render" --width 200 --height 160 --seed 7 --ticks 20 --out "$work/defaults.png" &&
    "$render" --width 200 --height 160 --seed 7 --ticks 20 --set Girls=1 --set ImageSize=1 \
      --out "$work/stored.png" || fail "render"
  # Two settings that change the picture, so that it tells whether the file was used.
  stored=$'Girls=1\nImageSize=1\n'
  cmp -s "$work/defaults.png" "$work/stored.png" && fail "the two pictures do not differ"
  # kind | picture (defaults or stored) | in the message, empty for none | path written through
  while IFS='|' read -r kind picture message through; do
    rm -rf "$XDG_CONFIG_HOME" "$work/dotfiles"
    mkdir -p "${settings%/*}"
    as=()
    case $kind in
    fifo) mkfifo "$settings" ;;
    directory) mkdir "$settings" ;;
    dev-zero) ln -s /dev/zero "$settings" ;;
    dangling-link) ln -s "$work/nowhere/settings" "$settings" ;;
    link-to-file)
      mkdir -p "$work/dotfiles"
      printf '%s' "$stored" >"$work/dotfiles/tovarin"
      ln -s "$work/dotfiles/tovarin" "$settings"
      ;;
    1mb-file) { printf '%s' "$stored"; head -c 1048576 /dev/zero | tr '\0' '#'; } >"$settings" ;;
    read-only-file)
      printf '%s' "$stored" >"$settings"
      chmod 0444 "$settings"
      ;;
    other-users-file)
      # The hack runs as nobody in a directory of its own, on a file that root owns.
      if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
        echo "SKIP $kind: running the hack as another user needs root, setpriv and the user nobody"
        continue
      fi
      printf '%s' "$stored" >"$settings"
      chmod 0644 "$settings"
      chown -R nobody "$XDG_CONFIG_HOME"
      chown root:root "$settings"
      as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
      ;;
    esac
    before=$(state_of "$settings")
    start_hack "$kind" "${as[@]}" --
    if wait_for 60 has_status "$kind"; then
      "$probe" capture "$(awk '{ for (i = 1; i < NF; ++i) if ($i == "window") print $(i + 1) }' \
        "$work/$kind.out")" "$work/$kind.png" || fail "$kind: capture"
      cmp -s "$work/$kind.png" "$work/$picture.png" || fail "$kind: the picture is not the $picture one"
    else
      fail "$kind: no status line in 60 s"
    fi
    stop_promptly "$kind" "$hack_pid"
    said=$(head -c 300 "$work/$kind.err")
    if [ -z "$message" ]; then
      [ -z "$said" ] || fail "$kind: said '$said'"
    else
      [ "$(wc -l <"$work/$kind.err")" -eq 1 ] || fail "$kind: not one line on stderr: '$said'"
      [[ $said == *"$message"* ]] || fail "$kind: '$said' does not say '$message'"
    fi
    if [ -z "$through" ]; then
      [ "$(state_of "$settings")" = "$before" ] || fail "$kind: replaced: $(state_of "$settings")"
    else
      [ "$(state_of "$settings")" = "$before" ] || fail "$kind: the link is gone"
      complete "$through" || fail "$kind: $through is not whole: $(paste -sd' ' "$through")"
      grep -qx Girls=1 "$through" || fail "$kind: $through lost its values"
    fi
    left=$(ls -A "${settings%/*}" | grep -v -x -e settings -e .settings.lock)
    [ -z "$left" ] || fail "$kind: left beside the file: $left"
  done <<EOF
fifo|defaults|a FIFO|
directory|defaults|a directory|
dev-zero|defaults|a device|
dangling-link|defaults|a file that is not there|
link-to-file|stored||$work/dotfiles/tovarin
1mb-file|defaults|larger than 65536 bytes|
read-only-file|stored|read-only|
other-users-file|stored|read-only|
EOF
  ;;

*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac

kit_finish "settings_file_test $case_name"
