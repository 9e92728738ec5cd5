#!/usr/bin/env bash
# Root running the hack with a user's HOME (sudo -E tovarin -window), under a private Xvfb:
#   root_home_test.sh TOVARIN
# A table of what the user may have set up in their settings directory, and a racer that swaps
# the directory root might make for a link. In each, root's own files stay exactly as they were,
# root makes nothing in the user's home, and one line on stderr says why nothing is written.
# Needs root, setpriv and Xvfb; skipped (exit status 77) without them.
set -u
hack=$1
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
cleanup() {
  [ -n "$racer" ] && kill "$racer" 2>/dev/null && wait "$racer" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start 320 240 || exit 1

as_user() { setpriv --reuid="$user" --regid="$user" --clear-groups "$@"; }

home=$work/home
settings=$home/.config/tovarin/settings
secret=$work/root/secret        # a file of root's
root_dir=$work/root/private     # a directory of root's
root_config=$work/root-config   # root's own settings home, world-writable below

# The state of root's files: kind, inode, owner, group, mode, size, contents.
root_state() {
  stat -c '%F %i %U %G %a %s' "$secret" "$root_dir"
  md5sum <"$secret"
  ls -A "$root_dir"
}

# run_hack [VAR=VALUE...]: the hack once as root in a small window with the user's HOME until it
# reports its ticks; its stderr in $work/err.
run_hack() {
  : >"$work/out"
  : >"$work/err"
  env -u XDG_CONFIG_HOME HOME="$home" "$@" \
    "$hack" -window -geometry 64x48 -seed 7 -ticks 3 -speed 0 >"$work/out" 2>"$work/err" &
  local pid=$!
  wait_for 30 test -s "$work/out" || fail "$case_name: the hack did not report its ticks"
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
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
  rm -rf "$home" "$work/root" "$root_config"
  mkdir -p "$home" "$root_dir"
  chown "$user:$user" "$home"
  printf '# root'"'"'s own\nSpeed=7\n' >"$secret"
  chmod 0600 "$secret"
  chmod 0700 "$root_dir"
  case $1 in
  link-to-root-file)
    as_user mkdir -p "${settings%/*}"
    as_user ln -s "$secret" "$settings"
    ;;
  link-at-the-directory)
    as_user mkdir -p "$home/.config"
    as_user ln -s "$root_dir" "${settings%/*}"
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

while IFS='|' read -r case_name said; do
  set_up "$case_name"
  before=$(root_state)
  run_hack
  expect_said "$said" "$settings"
  said_it=$?
  check_untouched "$before" && [ "$said_it" -eq 0 ] && pass "$case_name"
done <<'TABLE'
link-to-root-file|is in another user's directory: using its values, writing nothing
link-at-the-directory|would be made in another user's directory: using the defaults, making nothing
hard-linked-lock|would be made in another user's directory: using the defaults, making nothing
TABLE
case_name=planted-link
set_up "$case_name"
before=$(root_state)
run_hack XDG_CONFIG_HOME="$root_config"
expect_said "is a symbolic link of another user: using the defaults" "$root_config/tovarin/settings"
said_it=$?
check_untouched "$before" && [ "$said_it" -eq 0 ] && pass "$case_name"

# The race: root would make ~/.config/tovarin and a racer would swap it for a link to root's
# directory before root opens it again. Root makes nothing there, so there is nothing to win.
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
  expect_said "would be made in another user's directory" "$settings" || lost=1
done
kill "$racer"
wait "$racer" 2>/dev/null
racer=
check_untouched "$before"
[ "$lost" -eq 0 ] && [ "$(root_state)" = "$before" ] && pass "$case_name: 20 rounds"

kit_finish root_home_test
