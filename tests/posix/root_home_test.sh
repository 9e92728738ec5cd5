#!/usr/bin/env bash
# Root running the hack with a user's HOME (sudo -E tovarin -window), under a private Xvfb:
#   root_home_test.sh TOVARIN TOVARIN_RENDER TOVARIN_X11_PROBE
# A table of what the user may have set up in their settings directory, a HOME that is not
# there, and a racer that swaps the directory root might make for a link. In each, root's own
# files stay exactly as they were and their values are never drawn, root makes nothing in the
# user's home, and one line on stderr says why nothing is written; that line is the same
# whatever a link leads to, so that it never tells the user what exists where only root looks.
# Needs root, setpriv and Xvfb; skipped (exit status 77) without them.
set -u
hack=$1 render=$2 probe=$3
source "$(dirname "${BASH_SOURCE[0]}")/../lib/kit.sh"
KIT_CASE=root-home
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "SKIP root_home_test: needs root, setpriv and Xvfb"
  exit 77
fi

# The test user is only a number: no account is made.
user=54321
work=$(mktemp -d)
chmod 0755 "$work"
racer=
writer=
cleanup() {
  [ -n "$racer" ] && kill "$racer" 2>/dev/null && wait "$racer" 2>/dev/null
  [ -n "$writer" ] && kill "$writer" 2>/dev/null && wait "$writer" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start 320 240 || exit 1

as_user() { setpriv --reuid="$user" --regid="$user" --clear-groups "$@"; }

# Two settings that change the picture, so that it tells whether a file's values were drawn.
stored=$'Girls=1\nImageSize=1\n'
"$render" --width 200 --height 160 --seed 7 --ticks 20 --out "$work/defaults.png" &&
  "$render" --width 200 --height 160 --seed 7 --ticks 20 --set Girls=1 --set ImageSize=1 \
    --out "$work/stored.png" || fail "render"
cmp -s "$work/defaults.png" "$work/stored.png" && fail "the two pictures do not differ"

home=$work/home
settings=$home/.config/tovarin/settings
secret=$work/root/secret        # a file of root's, holding settings
root_dir=$work/root/private     # a directory of root's, holding a settings file
root_fifo=$work/root/fifo       # a FIFO of root's
root_config=$work/root-config   # root's own settings home, world-writable below

# The state of root's files: kind, inode, owner, group, mode, size, contents.
root_state() {
  stat -c '%F %i %U %G %a %s' "$secret" "$root_dir" "$root_dir/settings" "$root_fifo"
  md5sum <"$secret"
  md5sum <"$root_dir/settings"
  ls -A "$root_dir"
}

# run_hack [VAR=VALUE...]: the hack once as root in a window with the user's HOME until it
# reports its ticks; its stderr in $work/err, its picture then in $work/hack.png.
run_hack() {
  : >"$work/out"
  : >"$work/err"
  rm -f "$work/hack.png"
  env -u XDG_CONFIG_HOME HOME="$home" "$@" \
    "$hack" -window -geometry 200x160 -seed 7 -ticks 20 -speed 0 >"$work/out" 2>"$work/err" &
  local pid=$!
  if wait_for 30 test -s "$work/out"; then
    "$probe" capture "$(awk '{ for (i = 1; i < NF; ++i) if ($i == "window") print $(i + 1) }' \
      "$work/out")" "$work/hack.png" || fail "$case_name: capture"
  else
    fail "$case_name: the hack did not report its ticks"
  fi
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# expect_picture defaults|stored: the hack drew the defaults, or the stored values.
expect_picture() {
  cmp -s "$work/hack.png" "$work/$1.png" && return 0
  fail "$case_name: the picture is not the $1 one"
  return 1
}

# A writer waiting on FIFO for a reader, in $writer: a reader that opens it, blocking or not,
# lets it write $work/fifo-opened.
start_writer() {
  rm -f "$work/fifo-opened"
  (
    exec 3>"$1"
    echo opened >"$work/fifo-opened"
  ) &
  writer=$!
  # Waiting for the reader in the kernel, where /proc tells; else a moment to get there.
  wait_for 10 grep -qx wait_for_partner "/proc/$writer/wchan" 2>/dev/null || sleep 1
}

# stop_writer: whether the FIFO was never opened; the writer ended.
stop_writer() {
  local opened=0
  [ -e "$work/fifo-opened" ] && opened=1
  kill "$writer" 2>/dev/null
  wait "$writer" 2>/dev/null
  writer=
  [ "$opened" -eq 0 ] || { fail "$case_name: the FIFO was opened"; return 1; }
}

# expect_said TEXT: exactly one line on stderr, naming the settings path and saying TEXT.
expect_said() {
  local said
  said=$(head -c 400 "$work/err")
  if [ "$(wc -l <"$work/err")" -ne 1 ] || [[ $said != *"$1"* ]] ||
    [[ $said != *"settings file '$2'"* ]]; then
    fail "$case_name: wanted one line saying '$1', got: $said"
    return 1
  fi
}

# check_untouched BEFORE: root's files as they were, and nothing of root's in the user's home.
check_untouched() {
  local after made good=0
  after=$(root_state)
  [ "$after" = "$1" ] || { fail "$case_name: root's files changed: $1 => $after"; good=1; }
  made=$(find "$home" "$work/root" -newer "$work/start" -user 0 2>/dev/null)
  [ -z "$made" ] || { fail "$case_name: root made $made"; good=1; }
  return "$good"
}

# Each set-up as the user would make it (the hard link as root, as a user can where
# fs.protected_hardlinks is off).
set_up() {
  rm -rf "$home" "$work/root" "$root_config" "$work/gone" "$work/home-file"
  mkdir -p "$home" "$root_dir"
  chown "$user:$user" "$home"
  printf '# root'"'"'s own\n%s' "$stored" >"$secret"
  cp "$secret" "$root_dir/settings"
  chmod 0600 "$secret" "$root_dir/settings"
  chmod 0700 "$work/root" "$root_dir"
  mkfifo -m 0600 "$root_fifo"
  case $1 in
  link-to-root-file)
    as_user mkdir -p "${settings%/*}"
    as_user ln -s "$secret" "$settings"
    ;;
  link-to-missing-root-file)
    as_user mkdir -p "${settings%/*}"
    as_user ln -s "$root_dir/missing" "$settings"
    ;;
  hard-link-to-root-file)
    # As the user where fs.protected_hardlinks lets them, else as root, as it would have.
    as_user mkdir -p "${settings%/*}"
    as_user ln "$secret" "$settings" 2>/dev/null || ln "$secret" "$settings"
    ;;
  link-to-kmsg)
    as_user mkdir -p "${settings%/*}"
    as_user ln -s /proc/kmsg "$settings"
    ;;
  link-to-root-fifo)
    as_user mkdir -p "${settings%/*}"
    as_user ln -s "$root_fifo" "$settings"
    ;;
  fifo)
    as_user mkdir -p "${settings%/*}"
    as_user mkfifo "$settings"
    ;;
  third-users-file)
    as_user mkdir -p "${settings%/*}"
    printf '%s' "$stored" >"$settings"
    chmod 0666 "$settings"
    chown "$((user + 1)):$((user + 1))" "$settings"
    ;;
  users-file)
    as_user mkdir -p "${settings%/*}"
    printf '%s' "$stored" | as_user tee "$settings" >/dev/null
    ;;
  link-at-the-directory)
    as_user mkdir -p "$home/.config"
    as_user ln -s "$root_dir" "${settings%/*}"
    ;;
  home-is-a-file)
    touch "$work/home-file"
    chown "$user:$user" "$work/home-file"
    ;;
  hard-linked-lock)
    as_user mkdir -p "${settings%/*}"
    ln "$secret" "${settings%/*}/.settings.lock"
    ;;
  planted-link)
    # Root's own settings directory, world-writable, where the user planted a link.
    mkdir -p "$root_config/tovarin"
    chmod 0777 "$root_config/tovarin"
    as_user ln -s "$secret" "$root_config/tovarin/settings"
    ;;
  esac
  touch "$work/start"
}

# What a link or a second name leads to, a FIFO and a third user's file all give this line, the
# same for each, with the defaults.
refused="is in another user's directory and is not a regular file of one name owned by them or \
by this user (no link is followed there): using the defaults"
refused_line=
# case | picture drawn | what the line says (REFUSED: the line above, the same in each row)
while IFS='|' read -r case_name picture said; do
  set_up "$case_name"
  before=$(root_state)
  fifo=
  [ "$case_name" = fifo ] && fifo=$settings
  [ "$case_name" = link-to-root-fifo ] && fifo=$root_fifo
  [ -n "$fifo" ] && start_writer "$fifo"
  started=$SECONDS
  run_hack
  good=0
  ((SECONDS - started <= 20)) || { fail "$case_name: $((SECONDS - started)) s to start"; good=1; }
  if [ -n "$fifo" ]; then stop_writer || good=1; fi
  if [ "$said" = REFUSED ]; then
    expect_said "$refused" "$settings" || good=1
    [ -n "$refused_line" ] || refused_line=$(cat "$work/err")
    [ "$(cat "$work/err")" = "$refused_line" ] ||
      { fail "$case_name: the line differs from another refusal's: $(cat "$work/err")"; good=1; }
  else
    expect_said "$said" "$settings" || good=1
  fi
  expect_picture "$picture" || good=1
  check_untouched "$before" && [ "$good" -eq 0 ] && pass "$case_name"
done <<'TABLE'
link-to-root-file|defaults|REFUSED
link-to-missing-root-file|defaults|REFUSED
hard-link-to-root-file|defaults|REFUSED
link-to-kmsg|defaults|REFUSED
link-to-root-fifo|defaults|REFUSED
fifo|defaults|REFUSED
third-users-file|defaults|REFUSED
link-at-the-directory|defaults|REFUSED
users-file|stored|is in another user's directory: using its values, writing nothing
hard-linked-lock|defaults|would be made in another user's directory: using the defaults, making nothing
TABLE

# A HOME that is not there (a typo, a deleted user's) or is no directory, and an
# XDG_CONFIG_HOME whose parent is not there: nothing is made, not even as root's own, and the
# defaults are drawn.
while IFS='|' read -r case_name variable value path said; do
  set_up "$case_name"
  before=$(root_state)
  run_hack "$variable=$value"
  good=0
  expect_said "$said" "$path" || good=1
  expect_picture defaults || good=1
  [ ! -e "$work/gone" ] || { fail "$case_name: made $(find "$work/gone")"; good=1; }
  [ "$case_name" != home-is-a-file ] || [ -f "$work/home-file" ] ||
    { fail "$case_name: HOME is no longer a file"; good=1; }
  check_untouched "$before" && [ "$good" -eq 0 ] && pass "$case_name"
done <<TABLE
missing-home|HOME|$work/gone/X|$work/gone/X/.config/tovarin/settings|would be made below a directory that is not there ('gone'): using the defaults, making nothing
home-is-a-file|HOME|$work/home-file|$work/home-file/.config/tovarin/settings|cannot be read (Not a directory): using the defaults
xdg-parent-missing|XDG_CONFIG_HOME|$work/gone/config|$work/gone/config/tovarin/settings|would be made below a directory that is not there ('gone'): using the defaults, making nothing
TABLE
case_name=planted-link
set_up "$case_name"
before=$(root_state)
run_hack XDG_CONFIG_HOME="$root_config"
expect_said "is a symbolic link of another user: using the defaults" "$root_config/tovarin/settings"
said_it=$?
check_untouched "$before" && [ "$said_it" -eq 0 ] && pass "$case_name"

# The race: root would make ~/.config/tovarin and a racer would swap it for a link to root's
# directory before root opens it again. Root makes nothing there, so there is nothing to win,
# and whether root meets the link or nothing, it reads nothing of root's.
case_name=mkdir-race
set_up "$case_name"
as_user mkdir -p "$home/.config"
before=$(root_state)
# setpriv runs the racer in its own process (no subshell between), so $! is the racer.
setpriv --reuid="$user" --regid="$user" --clear-groups \
  bash -c 'while :; do rmdir "$1" 2>/dev/null; ln -s "$2" "$1" 2>/dev/null; rm -f "$1"; done' \
  racer "${settings%/*}" "$root_dir" 2>/dev/null &
racer=$!
lost=0
for round in $(seq 1 20); do
  run_hack
  expect_said "in another user's directory" "$settings" || lost=1
  expect_picture defaults || lost=1
done
kill "$racer"
wait "$racer" 2>/dev/null
racer=
check_untouched "$before"
[ "$lost" -eq 0 ] && [ "$(root_state)" = "$before" ] && pass "$case_name: 20 rounds"

kit_finish root_home_test
