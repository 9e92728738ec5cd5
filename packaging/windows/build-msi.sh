#!/usr/bin/env bash
# One Windows Installer package from packaging/windows/tovarin.wxs, the same bytes every time:
#   build-msi.sh ARCH VERSION FOLDER OUT.msi
# ARCH is x64 or x86; FOLDER holds TOVARIN.SCR and tovarin.ico for it. SOURCE_DATE_EPOCH (set)
# dates the package.
#
# The product code follows the version and the architecture; the package code is a digest of
# everything the package is made of: name-based UUIDs in a namespace of our own. wixl stamps
# the summary information with the time it runs and a random package code, so it runs at
# SOURCE_DATE_EPOCH (faketime), and msibuild then writes the package code.
set -euo pipefail
[ $# -eq 4 ] && [[ $1 == x64 || $1 == x86 ]] || {
  echo "usage: $0 x64|x86 VERSION FOLDER OUT.msi" >&2
  exit 2
}
arch=$1 version=$2 folder=$3 msi=$4
: "${SOURCE_DATE_EPOCH:?build-msi.sh needs SOURCE_DATE_EPOCH}"
wxs=$(cd "$(dirname "$0")" && pwd)/tovarin.wxs
case $msi in /*) ;; *) msi=$PWD/$msi ;; esac
stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')

name_uuid() {
  python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
    709f7403-db85-4840-bada-44e2d7610f5b "$1"
}
product=$(name_uuid "product $arch $version")
digest=$(cat "$folder/TOVARIN.SCR" "$folder/tovarin.ico" "$wxs" | sha256sum | cut -c1-64)
package=$(name_uuid "package $digest $arch $version")

# The cabinet keeps each file's time: the commit's, like everything else.
touch -d "@$SOURCE_DATE_EPOCH" "$folder/TOVARIN.SCR" "$folder/tovarin.ico"
# wixl takes the files' paths relative to the folder it runs in.
(cd "$folder" && TZ=UTC faketime -f "$stamp" wixl -a "$arch" -D "Arch=$arch" -D "Version=$version" \
  -D "ProductCode=$product" -D "PackageCode=$package" -D "SourceDir=." -o "$msi" "$wxs")
subject=$(msiinfo suminfo "$msi" | sed -n 's/^Subject: //p')
template=$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')
TZ=UTC faketime -f "$stamp" msibuild "$msi" -s "$subject" "The Tovarin developers" "$template" "{$package}"
