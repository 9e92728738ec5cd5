#!/usr/bin/env bash
# The release's apt repository, as a Debian user meets it:
#   apt_test.sh DIST
# DIST/apt is served on 127.0.0.1, and apt, trusting only DIST's tovarin-archive-keyring.gpg
# (signed-by) and with a sources list, lists, cache and logs of its own (the machine's are
# left alone), updates from it without a warning, installs tovarin, upgrades it to a newer build
# and removes it; the repository signed with another key is refused. The newer build is the
# release's package with its version bumped, in a repository that packaging/apt-repository.sh
# makes with the release's key (TOVARIN_SIGNING_KEY in GNUPGHOME, as scripts/test-all.sh sets
# them).
#
# The package is installed for real, so the test needs root (skipped otherwise) and purges
# tovarin when it ends, however it ends; it leaves a machine that has tovarin installed alone.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/lib/kit.sh"
dist=$(cd "$1" && pwd)

# skip TEXT: this test cannot run here; a failure where inputs are required.
skip() {
  echo "skipped: $*"
  [ -z "${TOVARIN_REQUIRE_INPUTS:-}" ] || exit 1
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
[ -n "$(dpkg-query -W -f='${db:Status-Abbrev}' tovarin 2>/dev/null)" ] &&
  skip "tovarin is installed on this machine (dpkg-query -W tovarin); this test installs and removes it"
[ -n "${TOVARIN_SIGNING_KEY:-}" ] || skip "no TOVARIN_SIGNING_KEY to sign the newer build's repository"

work=$(mktemp -d)
server=
installed=false
# apt_get ARGS...: apt-get with this test's sources list, lists, cache and logs, waiting for a
# dpkg lock held elsewhere.
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -q \
    -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Dir::Log="$work/log" \
    -o Dir::State::extended_states="$work/extended_states" -o APT::Sandbox::User=root \
    -o Acquire::Check-Date=true -o DPkg::Lock::Timeout=300 "$@"
}
cleanup() {
  $installed && apt_get purge -y tovarin >/dev/null 2>&1
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  [ -d "$work/other" ] && GNUPGHOME=$work/other/gnupg gpgconf --kill gpg-agent 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/log" "$work/site"

source "$here/release_of.sh"
export SOURCE_DATE_EPOCH=$epoch
deb=$dist/tovarin_${version}_$(dpkg --print-architecture).deb
keyring=$dist/tovarin-archive-keyring.gpg

python3 -u -m http.server --bind 127.0.0.1 --directory "$work/site" 0 >"$work/server.log" 2>&1 &
server=$!
wait_for 10 grep -q 'port [0-9]' "$work/server.log" || {
  cat "$work/server.log"
  exit 1
}
port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/server.log" | head -1)

# update NAME: apt-get update from http://127.0.0.1:PORT/NAME/ as a user's sources list names
# it, its output in WORK/update.log.
update() {
  echo "deb [signed-by=$keyring] http://127.0.0.1:$port/$1 stable main" >"$work/sources.list"
  apt_get update >"$work/update.log" 2>&1
}

KIT_CASE="another key"
bash "$here/make_test_keys.sh" "$work/other"
other=$(GNUPGHOME=$work/other/gnupg gpg --batch --with-colons --list-keys 2>/dev/null |
  awk -F: '$1 == "fpr" { print $10; exit }')
GNUPGHOME=$work/other/gnupg TOVARIN_SIGNING_KEY=$other \
  bash "$root/packaging/apt-repository.sh" "$work/site/other" "$deb"
if update other; then
  fail "apt takes a repository signed by another key: $(cat "$work/update.log")"
elif grep -q "NO_PUBKEY ${other: -16}" "$work/update.log"; then
  pass "refused: $(grep -m1 'NO_PUBKEY' "$work/update.log" | sed 's/.*\(NO_PUBKEY\)/\1/')"
else
  fail "apt update failed, but not for the key: $(cat "$work/update.log")"
fi
rm -rf "$work/lists"/*Packages* "$work/lists"/*Release*

KIT_CASE="the release's repository"
cp -r "$dist/apt" "$work/site/repo"
if update repo && ! grep -E '^(W|E|Err):' "$work/update.log"; then
  pass "apt-get update with only tovarin-archive-keyring.gpg: no warning"
else
  fail "apt-get update: $(cat "$work/update.log")"
fi
installed=true
if apt_get install -y --no-install-recommends tovarin >"$work/install.log" 2>&1; then
  got=$(dpkg-query -W -f='${Version} ${db:Status-Abbrev}' tovarin)
  [ "$got" = "$version ii " ] && pass "installs tovarin $version" || fail "installed: '$got'"
  said=$(/usr/libexec/xscreensaver/tovarin --version 2>&1)
  [ "$said" = "tovarin $version" ] && pass "the installed hack says '$said'" ||
    fail "/usr/libexec/xscreensaver/tovarin --version says '$said'"
else
  fail "apt-get install tovarin: $(tail -20 "$work/install.log")"
fi

KIT_CASE="a newer build"
newer=$version+1
dpkg-deb -R "$deb" "$work/newer"
sed -i "s/^Version: .*/Version: $newer/" "$work/newer/DEBIAN/control"
dpkg-deb --root-owner-group -Zgzip -z1 -b "$work/newer" "$work/tovarin_${newer}.deb" >/dev/null
bash "$root/packaging/apt-repository.sh" "$work/site/repo" "$work/tovarin_${newer}.deb"
if update repo && ! grep -E '^(W|E|Err):' "$work/update.log" &&
  apt_get upgrade -y >"$work/upgrade.log" 2>&1; then
  got=$(dpkg-query -W -f='${Version} ${db:Status-Abbrev}' tovarin)
  [ "$got" = "$newer ii " ] && pass "apt-get upgrade: tovarin $newer" || fail "after the upgrade: '$got'"
  grep -q '^1 upgraded, 0 newly installed, 0 to remove' "$work/upgrade.log" &&
    pass "only tovarin upgraded" || fail "the upgrade: $(grep upgraded "$work/upgrade.log")"
else
  fail "update and upgrade: $(cat "$work/update.log"; tail -20 "$work/upgrade.log")"
fi
if apt_get remove -y tovarin >"$work/remove.log" 2>&1; then
  got=$(dpkg-query -W -f='${db:Status-Abbrev}' tovarin 2>/dev/null)
  [[ $got != i* ]] && [ ! -e /usr/libexec/xscreensaver/tovarin ] &&
    pass "apt-get remove: gone (status '$got')" || fail "after removal: status '$got'"
else
  fail "apt-get remove tovarin: $(tail -20 "$work/remove.log")"
fi
KIT_CASE=
kit_finish "apt repository"
