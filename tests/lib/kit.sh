# shellcheck shell=bash
# The shell test kit of the X11, Wine and package tests; source it. It sets no trap and
# makes no folder: each suite owns its clean-up.
#
#   wait_for SECONDS COMMAND...  polls COMMAND every 50 ms until it succeeds or SECONDS pass
#   xvfb_start W H [ARGS...]     a private Xvfb, W by H at 24 bits with -noreset and ARGS, as
#                                DISPLAY; its pid in XVFB_PID (a later call starts another:
#                                stop the one before); its log in XVFB_LOG when set
#   xvfb_stop                    ends that Xvfb
#   pass TEXT, fail TEXT         one line each, "PASS  " or "FAIL  " and KIT_CASE's name
#                                when set; counted in KIT_PASSED and KIT_FAILED
#   kit_finish NAME              the closing line; exits 0 when nothing failed, else 1
#   lintian_clean DEB            passes when lintian finds no error or warning in DEB, else
#                                fails with what it said
#   unprivileged_user            as root: the system user tovarin-test (made when missing) in
#                                user, and in as_user the setpriv prefix that runs a command as
#                                it; as anyone else, as_user is empty (the command runs as is);
#                                fails and exits when the user cannot be made
#
# Xvfb picks its own display number and writes it to a descriptor (-displayfd), so two
# suites started together never race for one.

KIT_PASSED=0
KIT_FAILED=0
XVFB_PID=

wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.05
  done
}

xvfb_start() {
  local width=$1 height=$2
  shift 2
  local fifo_dir number log
  fifo_dir=$(mktemp -d)
  log=${XVFB_LOG:-$fifo_dir/xvfb.log}
  mkfifo "$fifo_dir/displayfd"
  # -noreset: without it the server resets when its last client leaves, undoing what xrandr
  # set on it (monitors), and a suite's later clients would meet a fresh server.
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset "$@" \
    3>"$fifo_dir/displayfd" >"$log" 2>&1 &
  XVFB_PID=$!
  if ! read -r -t 30 number <"$fifo_dir/displayfd" || [ -z "$number" ]; then
    cat "$log" >&2
    echo "Xvfb did not start" >&2
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    rm -rf "$fifo_dir"
    return 1
  fi
  rm -rf "$fifo_dir"
  export DISPLAY=:$number
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  fi
}

pass() {
  KIT_PASSED=$((KIT_PASSED + 1))
  printf 'PASS  %s\n' "${KIT_CASE:+$KIT_CASE: }$*"
}

fail() {
  KIT_FAILED=$((KIT_FAILED + 1))
  printf 'FAIL  %s\n' "${KIT_CASE:+$KIT_CASE: }$*"
}

lintian_clean() {
  local said
  said=$(lintian --fail-on error,warning --tag-display-limit 0 "$1" 2>&1 |
    grep -v 'running with root privileges'; exit "${PIPESTATUS[0]}")
  if [ $? -eq 0 ] && ! grep -q '^[EW]:' <<<"$said"; then
    pass "lintian: no errors or warnings"
  else
    fail "lintian: $said"
  fi
}

unprivileged_user() {
  as_user=()
  [ "$(id -u)" -eq 0 ] || return 0
  user=tovarin-test
  id -u "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
    {
      fail "cannot create the user $user"
      exit 1
    }
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)
}

kit_finish() {
  if [ "$KIT_FAILED" -ne 0 ]; then
    echo "$1: $KIT_FAILED failed, $KIT_PASSED passed"
    exit 1
  fi
  if [ "$KIT_PASSED" -gt 0 ]; then echo "ok $1 ($KIT_PASSED passed)"; else echo "ok $1"; fi
  exit 0
}
