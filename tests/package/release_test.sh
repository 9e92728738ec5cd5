#!/usr/bin/env bash
# What scripts/release.sh made, checked as someone who downloads it would:
#   release_test.sh DIST
# SHA256SUMS names every artifact and matches it; the Windows zip holds the two programs for
# the right processors, a README.txt and LICENSE.txt with Windows line ends, each entry dated at
# the commit; each program's version resource names the one version and the licence's holder,
# and its PE header carries the commit's time; each installer holds the zip's program; the
# Debian package passes lintian without errors or warnings and hardening-check on every program,
# each of its programs prints the one version with --version, and its manual pages and its
# changelog's top entry name it; the source tarball is the commit's git archive. The commit
# comes from the tarball itself.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/lib/kit.sh"
dist=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$here/release_of.sh"
echo "release $version of $commit"
project_version=$(git -C "$root" show "$commit:CMakeLists.txt" |
  sed -n 's/^project(tovarin VERSION \([0-9.]*\).*/\1/p')
[ "$version" = "$project_version" ] && pass "the file names carry the project version $version" ||
  fail "the file names say $version, the project $project_version"

KIT_CASE=SHA256SUMS
arch=$(dpkg --print-architecture)
expected="tovarin-$version-windows.zip tovarin-$version-x64.msi tovarin-$version-x86.msi"
expected+=" tovarin-$version.tar.gz tovarin_${version}_$arch.deb"
git -C "$root" cat-file -e "$commit:web/CMakeLists.txt" 2>/dev/null && expected+=" tovarin-$version-web.zip"
git -C "$root" cat-file -e "$commit:cmake/toolchain-linux-aarch64.cmake" 2>/dev/null &&
  expected+=" tovarin_${version}_arm64.deb tovarin_${version}_armhf.deb"
# A signed release carries its OpenPGP key (signing_test.sh checks the signatures).
[ -f "$dist/SHA256SUMS.asc" ] && expected+=" tovarin-archive-keyring.gpg"
listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort | tr '\n' ' ')
present=$(cd "$dist" && ls tovarin* | sort | tr '\n' ' ')
wanted=$(printf '%s\n' $expected | sort | tr '\n' ' ')
[ "$listed" = "$wanted" ] && [ "$present" = "$wanted" ] && pass "lists every artifact: $listed" ||
  fail "lists '$listed'; the folder holds '$present'; a release has '$wanted'"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) >"$work/sums.log" 2>&1 &&
  pass "every sum matches" || fail "$(cat "$work/sums.log")"

KIT_CASE="Windows zip"
zip=$dist/tovarin-$version-windows.zip
folder=tovarin-$version-windows
unzip -Z1 "$zip" >"$work/zip.list" 2>/dev/null
printf '%s\n' "$folder/32-bit/TOVARIN.SCR" "$folder/64-bit/TOVARIN.SCR" "$folder/LICENSE.txt" \
  "$folder/README.txt" >"$work/zip.expected"
diff -u "$work/zip.expected" "$work/zip.list" >"$work/zip.diff" && pass "its files, in order" ||
  fail "its file list: $(cat "$work/zip.diff")"
# Each entry: -rw-r--r--, dated at the commit (zip keeps local time, and release.sh runs in UTC,
# in steps of two seconds, rounded up).
stamp=$(date -u -d "@$((epoch + epoch % 2))" '+%Y%m%d.%H%M%S')
odd=$(unzip -Z -T "$zip" | awk -v s="$stamp" '$1 ~ /^[-d]/ && ($1 != "-rw-r--r--" || $7 != s)')
[ -z "$odd" ] && pass "every entry -rw-r--r-- and dated $stamp" || fail "entries: $odd"
unzip -q "$zip" -d "$work/zip"
for text in README.txt LICENSE.txt; do
  file=$work/zip/$folder/$text
  lines=$(wc -l <"$file")
  crlf=$(grep -c $'\r$' "$file")
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] && pass "$text: $lines lines, each ending CR LF" ||
    fail "$text: $crlf of $lines lines end CR LF"
done
readme=$(tr -d '\r' <"$work/zip/$folder/README.txt")
for said in "Tovarin $version" "64-bit\\TOVARIN.SCR" "32-bit\\TOVARIN.SCR" "choose Install" \
  "HKEY_CURRENT_USER\\Software\\Kelvo\\Tovarin" "Uninstall" "tovarin-$version-x64.msi" \
  "Tovarin screen saver (64-bit)" "Tovarin screen saver (32-bit)" "The Tovarin developers"; do
  [[ $readme == *"$said"* ]] || fail "README.txt does not say '$said'"
done
pass "README.txt names the files, right-click Install, the settings key, removal and the Apps entries"
cmp -s <(tr -d '\r' <"$work/zip/$folder/LICENSE.txt") <(git -C "$root" show "$commit:LICENSE") &&
  pass "LICENSE.txt is the licence" || fail "LICENSE.txt is not the repository's LICENSE"

for bits in 64 32; do
  KIT_CASE="$bits-bit TOVARIN.SCR"
  scr=$work/zip/$folder/$bits-bit/TOVARIN.SCR
  case $bits in
  64) want="PE32+ executable (GUI) x86-64" objdump=x86_64-w64-mingw32-objdump ;;
  32) want="PE32 executable (GUI) Intel 80386" objdump=i686-w64-mingw32-objdump ;;
  esac
  kind=$(file -b "$scr")
  [[ $kind == "$want"* ]] && pass "$want" || fail "is $kind"
  # The version resource's texts are UTF-16.
  strings -el "$scr" >"$work/strings"
  # The file's company is the installers' publisher.
  for said in "$version.0" "Copyright (c) 2026 The Tovarin developers" "The Tovarin developers"; do
    grep -qxF "$said" "$work/strings" && pass "version resource: $said" ||
      fail "the version resource lacks '$said'"
  done
  header_time=$($objdump -p "$scr" | sed -n 's/^Time\/Date[[:space:]]*//p')
  [ "$(date -u -d "$header_time" +%s 2>/dev/null)" = "$epoch" ] &&
    pass "PE header time is the commit's: $header_time" ||
    fail "PE header time is '$header_time', the commit's $(date -u -d "@$epoch")"
done

for msi_arch in x64 x86; do
  KIT_CASE="$msi_arch installer"
  msi=$dist/tovarin-$version-$msi_arch.msi
  case $msi_arch in x64) bits=64 template="x64;1033" ;; x86) bits=32 template="Intel;1033" ;; esac
  mkdir -p "$work/msi-$msi_arch"
  (cd "$work/msi-$msi_arch" && msiextract "$msi" >/dev/null 2>&1)
  extracted=$(find "$work/msi-$msi_arch" -iname TOVARIN.SCR | head -1)
  cmp -s "$extracted" "$work/zip/$folder/$bits-bit/TOVARIN.SCR" &&
    pass "holds the zip's $bits-bit TOVARIN.SCR" || fail "does not hold the zip's $bits-bit program"
  properties=$(msiinfo export "$msi" Property | tr -d '\r')
  for pair in "ProductVersion	$version" "Manufacturer	The Tovarin developers" \
    "ARPPRODUCTICON	tovarin.ico"; do
    grep -qxF "$pair" <<<"$properties" && pass "${pair//	/ = }" || fail "no property '${pair//	/ = }'"
  done
  got=$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')
  [ "$got" = "$template" ] && pass "for $template" || fail "its template is '$got'"
done

KIT_CASE="Debian package"
deb=$dist/tovarin_${version}_$arch.deb
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && pass "Version: $version" ||
  fail "its Version is $(dpkg-deb -f "$deb" Version)"
lintian_clean "$deb"
dpkg -x "$deb" "$work/root"
programs=$(cd "$work/root" && find usr/bin usr/libexec -type f | sort)
[ -n "$programs" ] || fail "no programs in the package"
for program in $programs; do
  if hardening-check "$work/root/$program" >"$work/hardening.log" 2>&1; then
    pass "hardening-check $program"
  else
    fail "hardening-check $program: $(tr '\n' ' ' <"$work/hardening.log")"
  fi
  said=$("$work/root/$program" --version 2>&1)
  [ "$said" = "${program##*/} $version" ] && pass "$program --version: $said" ||
    fail "$program --version says '$said', not '${program##*/} $version'"
done

# Each manual page names the version in its title line, and the changelog's top entry is of
# the version, dated at the commit.
for page in $(cd "$work/root" && find usr/share/man -name '*.gz' | sort); do
  got=$(zcat "$work/root/$page" | awk '$1 == ".TH" { gsub(/"/, "", $4); print $4; exit }')
  [ "$got" = "$version" ] && pass "$page names $got" || fail "$page names version '$got'"
done
changelog=$work/root/usr/share/doc/tovarin/changelog.gz
top=$(zcat "$changelog" | head -1)
[ "$top" = "tovarin ($version) unstable; urgency=medium" ] && pass "the changelog starts: $top" ||
  fail "the changelog starts '$top'"
dated=$(zcat "$changelog" | sed -n 's/^ -- .*>  //p' | head -1)
[ "$(date -u -d "$dated" +%s 2>/dev/null)" = "$epoch" ] &&
  [ "$dated" = "$(LC_ALL=C date -u -R -d "@$epoch")" ] && pass "its top entry is dated $dated" ||
  fail "its top entry is dated '$dated', the commit $(LC_ALL=C date -u -R -d "@$epoch")"

KIT_CASE="source"
git -C "$root" archive --format=tar.gz --prefix="tovarin-$version/" "$commit" >"$work/source.tar.gz"
cmp -s "$work/source.tar.gz" "$tarball" && pass "the tarball is git archive of $commit" ||
  fail "the tarball differs from git archive of $commit"

if [ -f "$dist/tovarin-$version-web.zip" ]; then
  KIT_CASE="web zip"
  list=$(unzip -Z1 "$dist/tovarin-$version-web.zip" | tr '\n' ' ')
  for file in index.html tovarin.js tovarin.wasm manifest.webmanifest README.txt LICENSE.txt; do
    [[ " $list" == *" tovarin-$version-web/$file "* ]] || fail "no $file in it: $list"
  done
  pass "the site: $list"
  unzip -p "$dist/tovarin-$version-web.zip" "tovarin-$version-web/index.html" |
    grep -q "Tovarin $version," && pass "the page names version $version" ||
    fail "the page does not name version $version"
fi
KIT_CASE=
kit_finish "release"
