# shellcheck shell=bash
# What the Wayland suites share, sourced after tests/lib/kit.sh: the compositors (sway, Weston)
# will not run as root, so as root a suite runs them and its clients as an unprivileged user of
# its own, with a home and a runtime folder of their own.
#
#   session_require TOOL...        exit 77 (skipped) with one line when a tool is missing
#   session_make PROGRAM...        the user (as root; made when missing, in $user, with
#                                  $as_user the setpriv prefix), $home (programs copied to
#                                  $home/bin), $home/run (0700), $home/config and $work
#   set_session [VAR=VALUE]...     ${session[@]}: env and setpriv for a command in the
#                                  compositor's session ($display_name, $SWAYSOCK); they exec
#                                  it, so that $! of "${session[@]}" COMMAND & is its own pid
#   in_session COMMAND...          runs COMMAND there
#   running PID, cpu_ns PID        alive; the time it spent on a CPU, in nanoseconds
#   field LINE KEY                 the word after KEY in a status line
#   differing A B                  the number of pixels that differ
#   same_picture SHOT REF WHAT     equal pixels, else a failure, the pictures kept
#   reference FILE W H ARGS...     tovarin-render's picture ($render)
#   stop_saver WHAT                SIGTERM to $saver_pid, which must die of it

session_require() {
  local missing=() tool
  for tool in "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "SKIP $KIT_CASE: ${missing[*]} not installed (scripts/install-deps.sh test installs them)"
    exit 77
  fi
}

session_make() {
  unprivileged_user
  home=$(mktemp -d)
  work=$home/work
  mkdir -p "$home/bin" "$home/run" "$home/config" "$work"
  chmod 0755 "$home"
  chmod 0700 "$home/run"
  cp "$@" "$home/bin/"
  [ "${#as_user[@]}" -gt 0 ] && chown -R "$user:" "$home"
}

display_name='' SWAYSOCK=''
set_session() {
  session=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config"
    XDG_RUNTIME_DIR="$home/run" ${display_name:+WAYLAND_DISPLAY="$display_name"}
    ${SWAYSOCK:+SWAYSOCK="$SWAYSOCK"} ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"}
    ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@" "${as_user[@]}")
}
in_session() {
  set_session
  "${session[@]}" "$@"
}

running() { kill -0 "$1" 2>/dev/null; }
cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }

field() {
  awk -v key="$2" '{ for (i = 1; i < NF; ++i) if ($i == key) { print $(i + 1); exit } }' <<<"$1"
}

differing() { compare -metric AE "$1" "$2" null: 2>&1; }

same_picture() {
  local differ
  differ=$(differing "$1" "$2")
  if [ "$differ" != 0 ]; then
    local keep=${TMPDIR:-/tmp}/tovarin-wayland-$KIT_CASE-$$
    mkdir -p "$keep" && cp "$1" "$keep/shot-${3// /-}.${1##*.}" && cp "$2" "$keep/reference-${3// /-}.png"
    fail "$3: $differ pixels differ from tovarin-render (pictures in $keep)"
  fi
}

reference() {
  local file=$1 width=$2 height=$3
  shift 3
  "$render" --width "$width" --height "$height" "$@" --out "$file" || fail "render $*"
}

saver_pid=
stop_saver() {
  kill -TERM "$saver_pid"
  wait "$saver_pid"
  local status=$?
  [ "$status" -eq 143 ] || fail "$1: exit status $status after SIGTERM, not killed by it"
}
