#!/usr/bin/env bash
# tovarin-wayland against compositors that misbehave, each a few lines of Python on a Unix
# socket, and the session's environment: one line and status 1 for each, within the start-up's
# 5 s; the one-saver lock, taken before connecting.
#   connection_test.sh TOVARIN_WAYLAND
set -u
saver=$1
# shellcheck source=tests/lib/kit.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/kit.sh"
# shellcheck disable=SC2034 # the kit's
KIT_CASE=connection

command -v python3 >/dev/null || { echo "SKIP connection: python3 not installed"; exit 77; }

run=$(mktemp -d)
chmod 0700 "$run"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$run"
}
trap cleanup EXIT

# The fake compositor: listens on $run/NAME, accepts one client and then, by its behaviour,
#   silent          reads and never answers;
#   close           closes the connection at once;
#   garbage SEED    sends 16 KiB of random bytes (a fixed seed) and then nothing;
#   error ID CODE   reads the client's first requests and sends wl_display.error on object ID
#                   (1 is the display, 2 the registry the client asks for first) with CODE and a
#                   message of control characters, escape sequences and invalid UTF-8.
cat >"$run/fake.py" <<'PYTHON'
import os, random, socket, struct, sys, time
path, behaviour, args = sys.argv[1], sys.argv[2], sys.argv[3:]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(4)
client, _ = server.accept()
if behaviour == "close":
    client.close()
elif behaviour == "garbage":
    client.sendall(random.Random(int(args[0])).randbytes(16384))
elif behaviour == "error":
    client.recv(4096)
    text = b"bad\x1b[31m red\x07\r\nsecond line\xff\xfe \xe2\x80\xae tail\x00"
    text += b"\x00" * (-len(text) % 4)
    body = struct.pack("=III", int(args[0]), int(args[1]), len(text.rstrip(b"\x00")) + 1) + text
    client.sendall(struct.pack("=II", 1, (8 + len(body)) << 16 | 0) + body)
time.sleep(30)
PYTHON

# fake NAME BEHAVIOUR ARGS...: the fake compositor on $run/NAME, ready when this returns.
fake() {
  local name=$1
  shift
  python3 "$run/fake.py" "$run/$name" "$@" &
  pids+=($!)
  wait_for 10 test -S "$run/$name" || fail "the fake compositor $name did not start"
}

# client NAME ARGS...: the saver on $run/NAME, killed after 20 s; its status in $status (124
# when killed), its stderr in $err, how long it ran in $took (ms).
client() {
  local name=$1 started
  shift
  started=$(date +%s%N)
  err=$(env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$name" \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    timeout 20 "$saver" "$@" 2>&1 >/dev/null)
  status=$?
  took=$((($(date +%s%N) - started) / 1000000))
}

# one_line WHAT STATUS PATTERN: the last client ended with STATUS and one line on stderr that
# matches the shell PATTERN and holds no control character.
one_line() {
  local lines
  lines=$(printf '%s\n' "$err" | wc -l)
  # shellcheck disable=SC2053 # the pattern is meant
  if [ "$status" -ne "$2" ] || [ "$lines" -ne 1 ] || [[ $err != $3 ]]; then
    fail "$1: status $status, $lines lines: $(printf '%q' "$err")"
  elif LC_ALL=C grep -q '[[:cntrl:]]' <<<"$err"; then
    fail "$1: control characters reach the terminal: $(printf '%q' "$err")"
  else
    pass "$1: $err"
  fi
}

# A compositor that takes the connection and never answers: the deadline, 5 s.
fake silent silent
client silent
one_line "silent" 1 "tovarin-wayland: the Wayland compositor of WAYLAND_DISPLAY='silent' did not answer within 5 s"
[ "$took" -ge 4500 ] && [ "$took" -le 8000 ] || fail "silent: ended after $took ms, not about 5 s"

fake closing close
client closing
one_line "closed at once" 1 "tovarin-wayland: lost the connection to the Wayland compositor (*)"

for seed in 1 2 3; do
  fake "garbage-$seed" garbage "$seed"
  client "garbage-$seed"
  one_line "random bytes, seed $seed" 1 "tovarin-wayland: the compositor sent a message that is not Wayland's (*)"
  [ "$took" -lt 4500 ] || fail "random bytes, seed $seed: took $took ms, as long as the deadline"
done

# wl_display's own codes map to other errnos than EPROTO in libwayland (code 7 to EFAULT, "Bad
# address"); the registry's to EPROTO. The message comes escaped, in the one line.
escaped="'bad\\\\x1B\\[31m red\\\\x07\\\\r\\\\nsecond line\\\\xFF\\\\xFE \\\\u202E tail'"
for target in 1:7:wl_display 1:1:wl_display 2:3:wl_registry; do
  IFS=: read -r id code interface <<<"$target"
  fake "error-$id-$code" error "$id" "$code"
  client "error-$id-$code"
  one_line "protocol error $code on $interface" 1 \
    "tovarin-wayland: the compositor reported protocol error $code on $interface@$id: $escaped"
done

# The environment and the options, before anything is connected.
err=$(env -i PATH=/usr/bin:/bin HOME="$run" WAYLAND_DISPLAY=wayland-1 "$saver" 2>&1 >/dev/null)
status=$?
one_line "no XDG_RUNTIME_DIR" 1 "tovarin-wayland: XDG_RUNTIME_DIR is not set*WAYLAND_DISPLAY='wayland-1'*"
# A runtime folder that is not there: the compositor cannot be reached, and that is the one line
# (not the lock that could not be made there).
err=$(env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run/none" WAYLAND_DISPLAY=wayland-1 \
  "$saver" 2>&1 >/dev/null)
status=$?
one_line "no runtime folder" 1 "tovarin-wayland: cannot reach the Wayland compositor of WAYLAND_DISPLAY='wayland-1'*"
client nowhere --window --overlay
one_line "two modes" 2 "tovarin-wayland: --window and --overlay cannot be used together"
client nowhere --color nosuchcolour
[ "$status" -eq 1 ] && [ "$(printf '%s\n' "$err" | head -1)" = \
  "tovarin-wayland: --color: unknown colour 'nosuchcolour': using the default #0000FF" ] &&
  [[ $(printf '%s\n' "$err" | sed -n 2p) == "tovarin-wayland: cannot reach the Wayland compositor of WAYLAND_DISPLAY='nowhere'"* ]] &&
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 2 ] &&
  pass "an unknown colour warns and goes on" || fail "an unknown colour: status $status: $err"

# One full-screen saver to a compositor: while one waits on the silent compositor, a second
# full-screen or overlaid start ends at once with status 0 and one line naming the first; a
# window is no saver and does not wait for the lock.
fake held silent
env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=held \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} "$saver" 2>"$run/first.err" &
first=$!
pids+=("$first")
wait_for 5 test -s "$run/tovarin-wayland.held.lock" || fail "no lock file beside the socket"
for mode in --full-screen --overlay; do
  client held "$mode"
  one_line "a second saver, $mode" 0 \
    "tovarin-wayland: a saver already runs on WAYLAND_DISPLAY='held' (pid $first): this one ends"
  [ "$took" -lt 2000 ] || fail "a second saver took $took ms to end"
done
client held --window
one_line "a window beside the saver" 1 "tovarin-wayland: the Wayland compositor of WAYLAND_DISPLAY='held' did not answer within 5 s"
wait "$first"
[ $? -eq 1 ] || fail "the first saver on the silent compositor: $(cat "$run/first.err")"
# The lock goes with the process: the next start takes it.
fake held-again silent
mv "$run/tovarin-wayland.held.lock" "$run/tovarin-wayland.held-again.lock"
client held-again
one_line "the lock of an ended saver" 1 "*did not answer within 5 s"

kit_finish connection
