#!/usr/bin/env bash
# Reproducibility of a release:
#   reproducible_test.sh DIST
# DIST is what scripts/release.sh made of a commit of this repository (the commit comes from
# its source tarball). Two more releases are built side by side, each in a clone of its own in
# a folder of its own, with the clock moved 400 days on (faketime) and another time zone:
#   - the same commit: its SHA256SUMS must equal DIST's, byte for byte;
#   - the same commit with one byte of the core changed (a default that every program
#     carries), committed with the same dates: every artifact's sum must differ, which shows
#     that the comparison can fail.
# Where something differs, diffoscope shows how (when it is installed).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/lib/kit.sh"
dist=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tarball=$(ls "$dist"/tovarin-*.tar.gz 2>/dev/null | head -1)
[ -f "$tarball" ] || {
  echo "no source tarball in $dist"
  exit 1
}
commit=$(zcat "$tarball" | git get-tar-commit-id)

# release NAME [CHANGE]: a clone at the commit in WORK/NAME (with CHANGE, a command run in it
# and committed with the commit's own dates), released into WORK/NAME/dist at a moved clock.
release() {
  local name=$1 clone=$work/$1
  git clone -q --no-local "$root" "$clone" && git -C "$clone" checkout -q "$commit" || return 1
  if [ $# -gt 1 ]; then
    (cd "$clone" && eval "$2") || return 1
    local date
    date=$(git -C "$clone" log -1 --format=%cI)
    GIT_AUTHOR_DATE=$date GIT_COMMITTER_DATE=$date git -C "$clone" \
      -c user.name=test -c user.email=test@invalid commit -q -a -m "one byte" || return 1
  fi
  TZ=Pacific/Kiritimati faketime -f "+400d" \
    bash "$clone/scripts/release.sh" --out "$clone/dist" --work "$clone/build/release-work" \
    >"$work/$name.log" 2>&1
}

# The one byte: Speed's default of 120 ms becomes 121 ms (the table's row may be wrapped
# after the name). A change that finds nothing to change fails the release, not the compare.
settings=core/settings_schema.h
change_speed() {
  perl -0pi -e 's/(\{"Speed",\s*)120,/${1}121,/' "$settings" && ! git diff --quiet
}

release same &
same_pid=$!
release changed change_speed &
changed_pid=$!
wait "$same_pid"
same_status=$?
wait "$changed_pid"
changed_status=$?

KIT_CASE="same commit"
if [ "$same_status" -ne 0 ]; then
  fail "the second release failed: $(tail -20 "$work/same.log")"
elif cmp -s "$dist/SHA256SUMS" "$work/same/dist/SHA256SUMS"; then
  pass "another folder, 400 days later, another time zone: the same SHA256SUMS ($(wc -l <"$dist/SHA256SUMS") artifacts)"
else
  fail "SHA256SUMS differ: $(diff "$dist/SHA256SUMS" "$work/same/dist/SHA256SUMS" | tr '\n' ' ')"
  if command -v diffoscope >/dev/null; then
    while read -r _ file; do
      cmp -s "$dist/$file" "$work/same/dist/$file" && continue
      timeout 300 diffoscope --text - "$dist/$file" "$work/same/dist/$file" | head -60
    done <"$dist/SHA256SUMS"
  fi
fi

# A signed release: its signatures and its apt repository too (SHA256SUMS covers the signed
# Windows files and the public key, not SHA256SUMS.asc or apt/).
if [ -f "$dist/SHA256SUMS.asc" ]; then
  KIT_CASE="same commit, signed"
  if [ "$same_status" -eq 0 ] && cmp -s "$dist/SHA256SUMS.asc" "$work/same/dist/SHA256SUMS.asc" &&
    diff -r "$dist/apt" "$work/same/dist/apt" >"$work/apt.diff" 2>&1; then
    pass "the same SHA256SUMS.asc and apt/ ($(find "$dist/apt" -type f | wc -l) files)"
  else
    fail "signatures differ: $(cmp "$dist/SHA256SUMS.asc" "$work/same/dist/SHA256SUMS.asc" 2>&1)" \
      "$(cat "$work/apt.diff" 2>/dev/null)"
  fi
fi

KIT_CASE="one byte changed"
changed_bytes=$(cmp -l <(git -C "$work/changed" show "$commit:$settings" 2>/dev/null) \
  "$work/changed/$settings" 2>/dev/null | wc -l)
if [ "$changed_status" -ne 0 ]; then
  fail "the changed release failed: $(tail -20 "$work/changed.log")"
elif [ "$changed_bytes" -ne 1 ]; then
  fail "the change touched $changed_bytes bytes of $settings, not one (has its text moved?)"
else
  same_sums=$(join -j 2 <(sort -k2 "$dist/SHA256SUMS") <(sort -k2 "$work/changed/dist/SHA256SUMS") |
    awk '$2 == $3 && $1 != "tovarin-archive-keyring.gpg" { print $1 }' | tr '\n' ' ')
  if [ -z "$same_sums" ]; then
    pass "$settings: one byte, and every artifact's sum differs"
  else
    fail "unchanged by a changed byte of the core: $same_sums"
  fi
fi
KIT_CASE=
kit_finish "reproducible release"
