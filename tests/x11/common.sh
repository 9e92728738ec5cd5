# Shared set-up of the X11 test scripts, sourced after each has set `case_name` (may be empty):
# a private work folder with HOME and XDG_CONFIG_HOME inside it (the user's own settings file
# is never touched), the background processes to end on exit, failure counting, polling and a
# private Xvfb.
work=$(mktemp -d)
pids=()
xvfb_pid=
# The signal that ends the test's background processes at exit.
stop_signal=TERM

cleanup() {
  for pid in "${pids[@]}"; do kill "-$stop_signal" "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  printf 'FAIL %s\n' "${case_name:+$case_name: }$*"
  failures=$((failures + 1))
}

# wait_for SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds or SECONDS pass.
wait_for() {
  local tries=$(($1 * 20))
  shift
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && return 1
    sleep 0.05
  done
}

# start_xvfb W H: a private X server on a free display number, W by H, 24-bit TrueColor, as
# DISPLAY. A later call starts another (the caller stops the one before).
start_xvfb() {
  local fifo=$work/displayfd
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp -noreset 3>"$fifo" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local number
  if ! read -r -t 30 number <"$fifo"; then
    cat "$work/xvfb.log"
    echo "Xvfb did not start"
    exit 1
  fi
  export DISPLAY=:$number
}

export HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"
