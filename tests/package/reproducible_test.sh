#!/usr/bin/env bash
# Reproducibility of a release, and the version set in one place:
#   reproducible_test.sh DIST
# DIST is what scripts/release.sh made of a commit of this repository (the commit comes from
# its source tarball). Two more releases are built side by side, each in a folder of its own
# whose path has a space, with the clock moved 400 days on (faketime) and another time zone:
#   - from DIST's source tarball, unpacked beside itself in a folder with non-ASCII letters in
#     its path, as a packager holding only the tarball would: its SHA256SUMS (and, where
#     signed, SHA256SUMS.asc and apt/) must equal DIST's, byte for byte;
#   - in a clone, the same commit with the patch number of project(... VERSION ...) raised and
#     nothing else changed, committed with the same dates: every artifact's name, page and
#     header says the new version (release_test.sh on it), the old one is nowhere in the
#     unpacked artifacts, and every artifact's sum differs (but the public key's, where signed),
#     which also shows that the comparison can fail.
# Where something differs, diffoscope shows how (when it is installed).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/lib/kit.sh"
dist=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$here/release_of.sh"
bumped=${version%.*}.$((${version##*.} + 1))

# moved_clock COMMAND...: COMMAND 400 days from now, in the time zone farthest ahead.
moved_clock() { TZ=Pacific/Kiritimati faketime -f "+400d" "$@"; }

# The release from the tarball, unpacked where it lies, with the release's default folders.
place="$work/other place/tovärin"
from_tarball() {
  mkdir -p "$place" && cp "$tarball" "$place/" && tar -xzf "$place/${tarball##*/}" -C "$place" &&
    (cd "$place/tovarin-$version" && moved_clock bash scripts/release.sh) >"$work/tarball.log" 2>&1
}

# The release of a clone at the commit with the version raised. A change that finds nothing
# to change fails the release, not the compare.
clone="$work/bumped clone/tovarin"
bumped_version() {
  git clone -q --no-local "$root" "$clone" && git -C "$clone" checkout -q "$commit" || return 1
  sed -i "s/^project(tovarin VERSION $version /project(tovarin VERSION $bumped /" "$clone/CMakeLists.txt"
  [ "$(git -C "$clone" diff --numstat)" = "$(printf '1\t1\tCMakeLists.txt')" ] || return 1
  local date
  date=$(git -C "$clone" log -1 --format=%cI)
  GIT_AUTHOR_DATE=$date GIT_COMMITTER_DATE=$date git -C "$clone" \
    -c user.name=test -c user.email=test@invalid commit -q -a -m "version $bumped" || return 1
  moved_clock bash "$clone/scripts/release.sh" --out "$clone/dist" \
    --work "$clone/build/release-work" >"$work/bumped.log" 2>&1
}

from_tarball &
tarball_pid=$!
bumped_version &
bumped_pid=$!
wait "$tarball_pid"
tarball_status=$?
wait "$bumped_pid"
bumped_status=$?

KIT_CASE="from its tarball"
ours=$place/tovarin-$version/dist
if [ "$tarball_status" -ne 0 ]; then
  fail "the release from the tarball failed: $(tail -20 "$work/tarball.log")"
elif cmp -s "$dist/SHA256SUMS" "$ours/SHA256SUMS"; then
  pass "unpacked in '${place#"$work/"}', 400 days later, another time zone: the same SHA256SUMS ($(wc -l <"$dist/SHA256SUMS") artifacts)"
else
  fail "SHA256SUMS differ: $(diff "$dist/SHA256SUMS" "$ours/SHA256SUMS" | tr '\n' ' ')"
  if command -v diffoscope >/dev/null; then
    while read -r _ file; do
      cmp -s "$dist/$file" "$ours/$file" && continue
      timeout 300 diffoscope --text - "$dist/$file" "$ours/$file" | head -60
    done <"$dist/SHA256SUMS"
  fi
fi

# A signed release: its signatures and its apt repository too (SHA256SUMS covers the signed
# Windows files and the public key, not SHA256SUMS.asc or apt/).
if [ -f "$dist/SHA256SUMS.asc" ]; then
  KIT_CASE="from its tarball, signed"
  if [ "$tarball_status" -eq 0 ] && cmp -s "$dist/SHA256SUMS.asc" "$ours/SHA256SUMS.asc" &&
    diff -r "$dist/apt" "$ours/apt" >"$work/apt.diff" 2>&1; then
    pass "the same SHA256SUMS.asc and apt/ ($(find "$dist/apt" -type f | wc -l) files)"
  else
    fail "signatures differ: $(cmp "$dist/SHA256SUMS.asc" "$ours/SHA256SUMS.asc" 2>&1)" \
      "$(cat "$work/apt.diff" 2>/dev/null)"
  fi
fi

KIT_CASE="version $bumped"
if [ "$bumped_status" -ne 0 ]; then
  fail "the release of version $bumped failed: $(tail -20 "$work/bumped.log" 2>/dev/null)"
else
  # Its own checks, with its own commit: names, version resources, installers, package,
  # manual pages, changelog, page and tarball.
  if bash "$clone/tests/package/release_test.sh" "$clone/dist" >"$work/release_test.log" 2>&1; then
    pass "release_test.sh: $(tail -1 "$work/release_test.log")"
  else
    fail "release_test.sh: $(grep -v '^PASS' "$work/release_test.log" | tr '\n' ' ')"
  fi

  # Every artifact but the source and the public key unpacked (and the apt repository, where
  # signed), and the compressed files inside uncompressed; in each, every text (plain, or
  # UTF-16 as the Windows resources have it) searched for either version as a whole word
  # (1.0.0 or 1.0.0.0, not 11.0.0 or 1.0.01): the new one must be in each, the old one in none.
  old=${version//./\\.}
  new=${bumped//./\\.}
  for file in "$clone/dist"/tovarin* "$clone/dist/apt"; do
    name=${file##*/}
    [[ $name == *.tar.gz || $name == tovarin-archive-keyring.gpg || ! -e $file ]] && continue
    tree=$work/unpacked/$name
    mkdir -p "$tree"
    case $name in
    *.zip) unzip -q "$file" -d "$tree" ;;
    *.msi) (cd "$tree" && msiextract "$file" >/dev/null) && cp "$file" "$tree/" ;;
    *.deb) dpkg-deb -x "$file" "$tree" && dpkg-deb -e "$file" "$tree/DEBIAN" ;;
    apt) cp -r "$file/." "$tree/" ;;
    esac || fail "$name: could not unpack it"
    find "$tree" -type f -name '*.gz' -exec sh -c 'for f; do gzip -dc "$f" >"${f%.gz}"; done' sh {} +
    find "$tree" -type f | LC_ALL=C sort | while read -r part; do
      { strings -a -n 5 "$part" && strings -a -el -n 5 "$part"; } |
        perl -nle "print \$1 while /(?<![0-9.])($old|$new)(?![0-9])/g" | sort -u |
        sed "s|^|${part#"$tree/"}\t|"
    done >"$work/versions"
    files=$(find "$tree" -type f | wc -l)
    newer=$(awk -F '\t' -v v="$bumped" '$2 == v' "$work/versions" | wc -l)
    older=$(awk -F '\t' -v v="$version" '$2 == v { print $1 }' "$work/versions" | tr '\n' ' ')
    if [ "$newer" -gt 0 ] && [ -z "$older" ]; then
      pass "$name: $bumped in $newer of its $files files, $version in none"
    else
      fail "$name: $bumped in $newer of its $files files, $version in: ${older:-none}"
    fi
  done

  # The same artifacts, their names with the new version, each with another sum.
  sed "s/$old/$bumped/g" "$dist/SHA256SUMS" | sort -k2 >"$work/expected"
  sort -k2 "$clone/dist/SHA256SUMS" >"$work/got"
  names=$(join -j 2 -v 1 "$work/expected" "$work/got" | tr '\n' ' ')
  same_sums=$(join -j 2 "$work/expected" "$work/got" |
    awk '$2 == $3 && $1 != "tovarin-archive-keyring.gpg" { print $1 }' | tr '\n' ' ')
  if [ -n "$names" ] || [ "$(wc -l <"$work/got")" -ne "$(wc -l <"$work/expected")" ]; then
    fail "the artifacts of $bumped are not those of $version: $(awk '{ print $2 }' "$work/got" | tr '\n' ' ')"
  elif [ -z "$same_sums" ]; then
    pass "every one of the $(grep -vc ' tovarin-archive-keyring.gpg$' "$work/got") versioned artifacts has another sum"
  else
    fail "unchanged by the version: $same_sums"
  fi
fi
KIT_CASE=
kit_finish "reproducible release"
