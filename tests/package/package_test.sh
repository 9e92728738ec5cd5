#!/usr/bin/env bash
# The Debian package, built and checked as a packager would:
#   package_test.sh BUILD_DIR
# BUILD_DIR is a configured and built release tree. cpack makes tovarin_VERSION_ARCH.deb;
# lintian must find no error in it; unpacked into a scratch root (dpkg -x) it holds exactly
# the expected files, its programs stripped, hardened (hardening-check) and runnable, its
# manual page clean, and its control file names the libraries the programs link.
set -u
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../lib/kit.sh"
KIT_CASE=package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/tovarin_${version}_${arch}.deb
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
[ -f "$deb" ] || { ls "$build"/*.deb 2>/dev/null; fail "no $deb"; exit 1; }
echo "built ${deb##*/}"

# Lintian's errors fail the check; its warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' |
  tee "$work/lintian.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"
grep -q '^E:' "$work/lintian.log" && fail "lintian: $(grep '^E:' "$work/lintian.log" | tr '\n' ' ')"

# The control file.
for field in Package:tovarin "Version:$version" "Architecture:$arch" Section:x11 \
  Recommends:xscreensaver; do
  value=$(dpkg-deb -f "$deb" "${field%%:*}")
  [ "$value" = "${field#*:}" ] || fail "control field ${field%%:*} is '$value'"
done
dpkg-deb -f "$deb" Description | grep -qF 'each in her own lane; now and then' ||
  fail "the description lost its semicolon: $(dpkg-deb -f "$deb" Description | sed -n 2p)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libx11-6 libxext6 libpng16-16; do
  [[ ", $depends" == *", $library "* || ", $depends" == *", $library,"* ||
    ", $depends" == *", $library" ]] || fail "Depends lacks $library: $depends"
done

# The files, as dpkg -x unpacks them.
root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x"
(cd "$root" && find . ! -type d | sort) >"$work/files"
cat >"$work/expected" <<'LIST'
./usr/bin/tovarin-render
./usr/bin/tovarin-trace
./usr/bin/tovarin-wayland
./usr/libexec/xscreensaver/tovarin
./usr/share/doc/tovarin/changelog.gz
./usr/share/doc/tovarin/copyright
./usr/share/man/man1/tovarin-render.1.gz
./usr/share/man/man1/tovarin-trace.1.gz
./usr/share/man/man1/tovarin-wayland.1.gz
./usr/share/man/man6/tovarin.6x.gz
./usr/share/xscreensaver/config/tovarin.xml
LIST
diff -u "$work/expected" "$work/files" >"$work/files.diff" ||
  fail "file list differs: $(cat "$work/files.diff")"
for program in usr/bin/tovarin-render usr/bin/tovarin-trace usr/bin/tovarin-wayland \
  usr/libexec/xscreensaver/tovarin; do
  [ -x "$root/$program" ] || { fail "$program is not executable"; continue; }
  readelf -S "$root/$program" | grep -q '\.symtab' && fail "$program is not stripped"
  readelf -S "$root/$program" | grep -q '\.debug_' && fail "$program has debug sections"
  # Every feature hardening-check knows, control-flow protection included.
  hardening-check "$root/$program" >"$work/hardening.log" 2>&1 ||
    fail "hardening-check $program: $(grep -v ': yes' "$work/hardening.log" | tr '\n' ' ')"
done
"$root/usr/libexec/xscreensaver/tovarin" --help >/dev/null || fail "the packaged hack does not run"
"$root/usr/bin/tovarin-trace" --width 64 --height 64 --seed 1 --ticks 1 >/dev/null ||
  fail "the packaged tovarin-trace does not run"
for page in man6/tovarin.6x man1/tovarin-render.1 man1/tovarin-trace.1 man1/tovarin-wayland.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/$page.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page $page: $warnings"
done
# Each option a tool's manual page describes is one the tool takes: given last, without its
# value, it is reported as missing that value (or, for a flag, the first missing option),
# never as unknown.
for tool in tovarin-render tovarin-trace; do
  options=$(zcat "$root/usr/share/man/man1/$tool.1.gz" | sed -n 's/^\.B \\-\\-\([a-z]*\).*/--\1/p' | sort -u)
  [ -n "$options" ] || fail "$tool: no options in its manual page"
  for option in $options; do
    if [ "$option" = --version ]; then
      said=$("$root/usr/bin/$tool" --version 2>&1)
      [ "$said" = "$tool $version" ] || fail "$tool --version says '$said'"
      continue
    fi
    said=$("$root/usr/bin/$tool" "$option" 2>&1 >/dev/null)
    [[ $said == *"unknown option"* || -z $said ]] && fail "$tool's manual page describes $option: $said"
  done
done
python3 -c 'import sys, xml.etree.ElementTree as e; e.parse(sys.argv[1])' \
  "$root/usr/share/xscreensaver/config/tovarin.xml" || fail "tovarin.xml is not well formed"

kit_finish "package ${deb##*/}"
