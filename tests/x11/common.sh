# shellcheck shell=bash
# Set-up of the X11 test scripts over the shared kit (tests/lib/kit.sh), sourced after each
# has set `case_name` (may be empty): a private work folder with HOME and XDG_CONFIG_HOME
# inside it (the user's own settings file is never touched), and the background processes
# and the Xvfb to end on exit.
source "$(dirname "${BASH_SOURCE[0]}")/../lib/kit.sh"
KIT_CASE=$case_name
work=$(mktemp -d)
pids=()
# The signal that ends the test's background processes at exit.
stop_signal=TERM

cleanup() {
  for pid in "${pids[@]}"; do kill "-$stop_signal" "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

# start_xvfb W H [ARGS...]: the kit's Xvfb, ending the test when it does not start.
start_xvfb() { xvfb_start "$@" || exit 1; }

export HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"
