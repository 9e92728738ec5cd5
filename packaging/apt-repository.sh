#!/usr/bin/env bash
# An apt repository of Debian packages, signed with the release's OpenPGP key:
#   apt-repository.sh FOLDER DEB...
# FOLDER, made anew, gets the packages under pool/main/, an index for each of their
# architectures (dists/stable/main/binary-ARCH/Packages and Packages.gz, apt-ftparchive) and
# dists/stable/Release over them, clear-signed as InRelease and with Release.gpg beside it
# (packaging/sign.sh, TOVARIN_SIGNING_KEY). apt reads it as
#   deb [signed-by=KEYRING] URL-OF-FOLDER stable main
# SOURCE_DATE_EPOCH (set) is the Release's date; no Valid-Until, since a published folder
# stays as it is until the next release replaces it.
set -euo pipefail
[ $# -ge 2 ] || {
  echo "usage: $0 FOLDER DEB..." >&2
  exit 2
}
: "${SOURCE_DATE_EPOCH:?apt-repository.sh needs SOURCE_DATE_EPOCH}"
here=$(cd "$(dirname "$0")" && pwd)
repo=$1
shift
rm -rf "$repo"
mkdir -p "$repo"
repo=$(cd "$repo" && pwd)

architectures=()
for deb in "$@"; do
  package=$(dpkg-deb -f "$deb" Package)
  version=$(dpkg-deb -f "$deb" Version)
  architecture=$(dpkg-deb -f "$deb" Architecture)
  # Named as Debian names it: apt-ftparchive --arch goes by the name's architecture.
  mkdir -p "$repo/pool/main/${package:0:1}/$package"
  cp "$deb" "$repo/pool/main/${package:0:1}/$package/${package}_${version#*:}_$architecture.deb"
  # Architecture: all goes into every architecture's index by itself.
  [ "$architecture" = all ] || architectures+=("$architecture")
done
mapfile -t architectures < <(printf '%s\n' "${architectures[@]}" | LC_ALL=C sort -u)

cd "$repo"
for architecture in "${architectures[@]}"; do
  index=dists/stable/main/binary-$architecture
  mkdir -p "$index"
  apt-ftparchive --arch "$architecture" packages pool/main >"$index/Packages"
  [ -s "$index/Packages" ] || {
    echo "apt-repository.sh: apt-ftparchive found no $architecture package" >&2
    exit 1
  }
  gzip -9n <"$index/Packages" >"$index/Packages.gz"
done
# Written beside the tree first: apt-ftparchive lists every file named Release under it.
field=APT::FTPArchive::Release
apt-ftparchive -o "$field::Origin=Tovarin" -o "$field::Label=Tovarin" \
  -o "$field::Suite=stable" -o "$field::Codename=stable" -o "$field::Components=main" \
  -o "$field::Architectures=${architectures[*]}" \
  -o "$field::Description=Tovarin, a screen saver" \
  -o "$field::Date=$(date -u -R -d "@$SOURCE_DATE_EPOCH")" \
  release dists/stable >"$repo/Release.new"
mv "$repo/Release.new" dists/stable/Release
bash "$here/sign.sh" clear dists/stable/Release dists/stable/InRelease
bash "$here/sign.sh" detach dists/stable/Release dists/stable/Release.gpg
