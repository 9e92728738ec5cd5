#!/usr/bin/env bash
# The Windows installers of a release, under Wine:
#   msi_test.sh DIST
# DIST holds what scripts/release.sh made. The x64 installer runs in a 64-bit prefix and the
# x86 one in a 32-bit prefix, each as an administrator would run it unattended (msiexec /qn):
# the saver lands, byte for byte the zip's program for that Windows, in the system folder that
# the Screen Saver settings list and nowhere else; "Apps & features" (the uninstall list) shows
# one entry with its name, version, publisher and icon; the next version installs over it and
# leaves one entry; uninstalling removes the file, the entry and the installer's own key and
# keeps the user's settings. The x86 installer refuses 64-bit Windows, where the settings would
# never list what it installs. No display is needed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/lib/kit.sh"
dist=$(cd "$1" && pwd)
work=$(mktemp -d)
cleanup() {
  for prefix in "$work"/prefix-*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
unset DISPLAY

zip=$(ls "$dist"/tovarin-*-windows.zip 2>/dev/null | head -1)
[ -f "$zip" ] || {
  echo "no tovarin-VERSION-windows.zip in $dist"
  exit 1
}
version=${zip##*/tovarin-}
version=${version%-windows.zip}
IFS=. read -r major minor patch <<<"$version"
next=$major.$minor.$((patch + 1))
unzip -q "$zip" -d "$work/zip"
programs=$work/zip/tovarin-$version-windows

# The uninstall entries whose DisplayName starts with "Tovarin", as their key names.
uninstall_keys() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s "${view[@]}" \
    2>/dev/null | tr -d '\r' |
    awk '/^HKEY_/ { key = $0 } $1 == "DisplayName" && $3 ~ /^Tovarin/ { print key }'
}
# value KEY NAME: the data of one registry value, or nothing.
value() {
  wine reg query "$1" /v "$2" "${view[@]}" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
# The TOVARIN.SCR files anywhere on drive C:, relative to it.
saver_files() {
  (cd "$WINEPREFIX/drive_c" && find . -iname tovarin.scr | sort)
}
msiexec() {
  wine msiexec "$@" >"$work/msiexec.log" 2>&1
}

for arch in x64 x86; do
  KIT_CASE=$arch
  case $arch in
  x64) winearch=win64 folder=64-bit name="Tovarin screen saver (64-bit)" view=(/reg:64) ;;
  x86) winearch=win32 folder=32-bit name="Tovarin screen saver (32-bit)" view=() ;;
  esac
  msi=$dist/tovarin-$version-$arch.msi
  [ -f "$msi" ] || {
    fail "no ${msi##*/}"
    continue
  }

  # The next version: the same program and icon, packaged as the release does.
  stage=$work/next-$arch
  mkdir -p "$stage"
  cp "$programs/$folder/TOVARIN.SCR" "$stage/"
  (cd "$stage" && msidump -s "$msi" >/dev/null && cp _Streams/Icon.tovarin.ico tovarin.ico)
  SOURCE_DATE_EPOCH=1800000000 bash "$root/packaging/windows/build-msi.sh" "$arch" "$next" \
    "$stage" "$work/next-$arch.msi" >"$work/build-next.log" 2>&1 ||
    fail "the next version's installer could not be built: $(cat "$work/build-next.log")"

  export WINEPREFIX=$work/prefix-$arch WINEARCH=$winearch
  wineboot -i >"$work/wineboot-$arch.log" 2>&1
  wineserver -w
  wineserver -p >/dev/null 2>&1 </dev/null
  wine reg add 'HKCU\Software\Kelvo\Tovarin' /v Girls /t REG_DWORD /d 7 /f >/dev/null 2>&1

  if msiexec /i "$(winepath -w "$msi")" /qn; then
    pass "msiexec /i ${msi##*/} /qn exits 0"
  else
    fail "msiexec /i ${msi##*/} /qn: $(cat "$work/msiexec.log")"
  fi
  files=$(saver_files)
  if [ "$files" = ./windows/system32/TOVARIN.SCR ]; then
    pass "TOVARIN.SCR is in C:\\windows\\system32 and nowhere else"
  else
    fail "TOVARIN.SCR files: ${files:-none}"
  fi
  if cmp -s "$WINEPREFIX/drive_c/windows/system32/TOVARIN.SCR" "$programs/$folder/TOVARIN.SCR"; then
    pass "the installed saver is the zip's $folder one"
  else
    fail "the installed saver differs from the zip's $folder/TOVARIN.SCR"
  fi
  keys=$(uninstall_keys)
  if [ "$(printf '%s' "$keys" | grep -c .)" -eq 1 ]; then
    pass "one uninstall entry"
  else
    fail "uninstall entries: ${keys:-none}"
  fi
  key=$(printf '%s\n' "$keys" | head -1)
  for pair in "DisplayName=$name" "DisplayVersion=$version" "Publisher=The Tovarin developers"; do
    got=$(value "$key" "${pair%%=*}")
    [ "$got" = "${pair#*=}" ] && pass "uninstall entry ${pair%%=*}: $got" ||
      fail "uninstall entry ${pair%%=*} is '$got', not '${pair#*=}'"
  done
  # The entry's icon is the program icon that the package carries, which msiexec keeps in the
  # Windows folder for the list.
  product=${key##*\\}
  icon=$WINEPREFIX/drive_c/windows/Installer/$product/tovarin.ico
  if cmp -s "$icon" "$stage/tovarin.ico" && [ "$(value "$key" NoModify)" = 0x1 ]; then
    pass "the entry has the program icon and no Modify"
  else
    fail "no program icon at ${icon#"$work"/} or NoModify is '$(value "$key" NoModify)'"
  fi
  installer_key='HKLM\Software\Kelvo\Tovarin Installer'
  got=$(value "$installer_key" Version)
  [ "$got" = "$version" ] && pass "the installer's key holds Version $got" ||
    fail "the installer's key holds Version '$got'"

  # The next version over it.
  if msiexec /i "$(winepath -w "$work/next-$arch.msi")" /qn; then
    keys=$(uninstall_keys)
    got=$(value "$(printf '%s\n' "$keys" | head -1)" DisplayVersion)
    if [ "$(printf '%s' "$keys" | grep -c .)" -eq 1 ] && [ "$got" = "$next" ] &&
      [ "$(saver_files)" = ./windows/system32/TOVARIN.SCR ]; then
      pass "version $next replaces $version: one entry, one file"
    else
      fail "after installing $next: entries ${keys:-none}, version '$got', files $(saver_files)"
    fi
  else
    fail "msiexec /i of version $next: $(cat "$work/msiexec.log")"
  fi

  # Uninstalling.
  if msiexec /x "$(winepath -w "$work/next-$arch.msi")" /qn; then
    pass "msiexec /x exits 0"
  else
    fail "msiexec /x: $(cat "$work/msiexec.log")"
  fi
  files=$(saver_files)
  [ -z "$files" ] && pass "no TOVARIN.SCR is left" || fail "left behind: $files"
  keys=$(uninstall_keys)
  [ -z "$keys" ] && pass "no uninstall entry is left" || fail "uninstall entries left: $keys"
  if wine reg query "$installer_key" "${view[@]}" >/dev/null 2>&1; then
    fail "the installer's key is left"
  else
    pass "the installer's key is gone"
  fi
  got=$(wine reg query 'HKCU\Software\Kelvo\Tovarin' /v Girls 2>/dev/null | tr -d '\r' |
    awk '$1 == "Girls" { print $3 }')
  [ "$got" = 0x7 ] && pass "the user's settings stay (Girls $got)" ||
    fail "the user's Girls setting is '$got' after uninstalling"

  if [ "$arch" = x64 ]; then
    # The 32-bit installer on 64-bit Windows.
    KIT_CASE="x86 on 64-bit Windows"
    if msiexec /i "$(winepath -w "$dist/tovarin-$version-x86.msi")" /qn; then
      fail "msiexec /i of the x86 installer exits 0 in a 64-bit prefix"
    elif [ -n "$(saver_files)" ]; then
      fail "the refused x86 installer left $(saver_files)"
    else
      pass "the x86 installer refuses 64-bit Windows and installs nothing"
    fi
  fi
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
done
KIT_CASE=
kit_finish "installers"
