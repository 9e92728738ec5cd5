#!/usr/bin/env bash
# Builds every release artifact of one commit into dist/:
#   tovarin-VERSION-windows.zip    the 64-bit and the 32-bit TOVARIN.SCR, README.txt, LICENSE.txt
#   tovarin-VERSION-x64.msi, tovarin-VERSION-x86.msi    the Windows installers (wixl)
#   tovarin_VERSION_ARCH.deb       the Debian package, with Debian's hardening flags
#   tovarin_VERSION_arm64.deb, tovarin_VERSION_armhf.deb    the same for 64- and 32-bit ARM
#   tovarin-VERSION-web.zip        the web page's static site (where web/ is part of the commit)
#   tovarin-VERSION.tar.gz         the source (git archive)
#   SHA256SUMS                     over all of them
# and, signed with the releaser's keys where given (packaging/sign.sh names them):
#   the Windows programs and installers with Authenticode (TOVARIN_AUTHENTICODE_PFX), and with
#   the OpenPGP key (TOVARIN_SIGNING_KEY): tovarin-archive-keyring.gpg (its public key, in
#   SHA256SUMS), SHA256SUMS.asc and apt/, an apt repository of the Debian packages.
#
#   bash scripts/release.sh [--out DIR] [--work DIR]
#
# It runs in a clone or in an unpacked source tarball, and both give the same bytes. The build
# starts from a clean tree, WORK/src (default build/release-work, emptied first), so that
# changes to the files are never part of a release: in a clone, the commit checked out (HEAD),
# exported with git archive; in an unpacked tovarin-VERSION.tar.gz, that tarball, which must lie
# beside the folder it was unpacked into (as it does after `tar -xzf`). Its commit and time
# come from packaging/source-commit, which git archive fills in (export-subst), and its commit
# is checked against the tarball's own (git get-tar-commit-id); the tarball is released as it
# is, since only git archive makes its bytes. Every time stamp comes from the commit
# (SOURCE_DATE_EPOCH), and the source and build folders are mapped out of the programs, so the
# same commit gives the same bytes in any folder at any time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/dist
work=$root/build/release-work
while [ $# -ge 2 ] && [[ $1 == --out || $1 == --work ]]; do
  case $1 in
  --out) out=$2 ;;
  --work) work=$2 ;;
  esac
  shift 2
done
if [ $# -gt 0 ]; then
  echo "usage: $0 [--out DIR] [--work DIR]" >&2
  exit 2
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The keys' places as given, from the caller's folder.
for place in TOVARIN_AUTHENTICODE_PFX GNUPGHOME; do
  [ -z "${!place:-}" ] || printf -v "$place" '%s' "$(realpath -m -- "${!place}")"
done

cd "$root"
bash scripts/install-deps.sh release

# project_version: the version in the CMakeLists.txt on stdin.
project_version() { sed -n 's/^project(tovarin VERSION \([0-9.]*\).*/\1/p'; }

# The commit, its time and its version, each read once: in a shared checkout HEAD may move
# while the release builds. An exported source names its commit and time in its stamp.
exported=$(sed -n '/^[0-9a-f]\{40\} [0-9]\{1,\}$/p' packaging/source-commit 2>/dev/null)
tarball=
if [ -n "$exported" ]; then
  commit=${exported% *}
  SOURCE_DATE_EPOCH=${exported#* }
  version=$(project_version <CMakeLists.txt)
  tarball=$(dirname "$root")/tovarin-$version.tar.gz
  [ -f "$tarball" ] || {
    echo "release.sh: this is the source of $commit, unpacked from tovarin-$version.tar.gz;" \
      "a release from it needs that tarball beside its folder, as $tarball" >&2
    exit 1
  }
  tarball_commit=$(zcat "$tarball" | git get-tar-commit-id) || true
  [ "$tarball_commit" = "$commit" ] || {
    echo "release.sh: $tarball is the source of '$tarball_commit', this folder of $commit" >&2
    exit 1
  }
else
  commit=$(git rev-parse HEAD)
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release.sh: uncommitted changes are not part of the release, which is of $commit" >&2
  fi
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
  version=$(git show "$commit:CMakeLists.txt" | project_version)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
[ -n "$version" ] || {
  echo "release.sh: no project version in CMakeLists.txt" >&2
  exit 1
}
stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
echo "release.sh: Tovarin $version from $commit${tarball:+ (its tarball)}, dated $stamp UTC"

rm -rf "$work"
mkdir -p "$work/src"
work=$(cd "$work" && pwd)
src=$work/src
if [ -n "$tarball" ]; then
  # A copy first: the release's folder (--out) may be the tarball's, whose old artifacts are
  # removed below.
  cp "$tarball" "$work/source.tar.gz"
  tar -xzf "$work/source.tar.gz" -C "$src" --strip-components=1
else
  git archive --format=tar "$commit" | tar -x -C "$src"
fi
rm -rf "$out"/tovarin* "$out"/SHA256SUMS* "$out/apt"
# What is signed, in one line, before anything is built: a key given that cannot sign fails here.
sign() { bash "$src/packaging/sign.sh" "$@"; }
sign check
jobs=$(nproc)

# build PRESET FOLDER [CMAKE OPTIONS...]: configures and builds without the tests, the source
# and build folders mapped to "." and "build" in whatever the compiler writes down; the log is
# shown only when a step fails.
build() {
  local preset=$1 dir=$work/$2
  shift 2
  echo "release.sh: building $preset"
  if ! { (cd "$src" && cmake --preset "$preset" -B "$dir" -DTOVARIN_BUILD_TESTS=OFF \
    "-DTOVARIN_FILE_PREFIX_MAPS=$src=.;$dir=build" "$@") &&
    cmake --build "$dir" -j "$jobs"; } >"$dir.log" 2>&1; then
    cat "$dir.log" >&2
    echo "release.sh: the $preset build failed" >&2
    exit 1
  fi
}

# normalize DIR: every entry dated at the commit, files 644, folders 755, whatever the umask
# and the clock were when they were made.
normalize() {
  find "$1" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# zip_folder PARENT NAME ZIP: NAME (a folder in PARENT) as ZIP, its entries in byte order, with
# no extra fields (owners, extended times) and no folder entries; zip writes the local time,
# which is UTC here.
zip_folder() {
  normalize "$1/$2"
  (cd "$1" && find "$2" -type f | LC_ALL=C sort | zip -X -D -q -9 -@ "$3")
}

# The Debian package.
build package linux
(cd "$work/linux" && cpack -G DEB) >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
cp "$work/linux"/tovarin_"$version"_*.deb "$out/"

# The ARM packages: the same package built with Debian's cross compilers against the arm64
# and armhf multiarch libraries, its Depends read by dpkg-shlibdeps for that architecture.
for arch in arm64 armhf; do
  build "$arch-package" "linux-$arch"
  (cd "$work/linux-$arch" && cpack -G DEB) >"$work/cpack-$arch.log" 2>&1 || {
    cat "$work/cpack-$arch.log" >&2
    exit 1
  }
  cp "$work/linux-$arch/tovarin_${version}_$arch.deb" "$out/"
done

# Windows: both programs, the zip and the two installers. The programs are signed (in
# WORK/signed-w64 and -w32) before the zip and the installers take them.
build windows-x86_64 w64
build windows-i686 w32
for build_dir in w64 w32; do
  mkdir -p "$work/signed-$build_dir"
  sign authenticode "$work/$build_dir/TOVARIN.SCR" "$work/signed-$build_dir/TOVARIN.SCR"
done
stage=$work/windows/tovarin-$version-windows
mkdir -p "$stage/64-bit" "$stage/32-bit"
cp "$work/signed-w64/TOVARIN.SCR" "$stage/64-bit/"
cp "$work/signed-w32/TOVARIN.SCR" "$stage/32-bit/"
sed "s/@VERSION@/$version/g; s/\$/\r/" "$src/packaging/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$src/LICENSE" >"$stage/LICENSE.txt"
zip_folder "$work/windows" "tovarin-$version-windows" "$out/tovarin-$version-windows.zip"

for arch in x64 x86; do
  case $arch in x64) build_dir=w64 ;; x86) build_dir=w32 ;; esac
  stage=$work/msi-$arch
  mkdir -p "$stage"
  cp "$work/signed-$build_dir/TOVARIN.SCR" "$stage/"
  cp "$work/$build_dir/art/icon100.ico" "$stage/tovarin.ico"
  normalize "$stage"
  bash "$src/packaging/windows/build-msi.sh" "$arch" "$version" "$stage" "$work/msi-$arch.msi"
  sign authenticode "$work/msi-$arch.msi" "$out/tovarin-$version-$arch.msi"
done

# The web page, once it is part of the source.
if [ -f "$src/web/CMakeLists.txt" ]; then
  build web web
  site=$work/web/web/site
  [ -f "$site/index.html" ] || {
    echo "release.sh: the web build made no $site/index.html" >&2
    exit 1
  }
  mkdir -p "$work/web-zip"
  cp -r "$site" "$work/web-zip/tovarin-$version-web"
  zip_folder "$work/web-zip" "tovarin-$version-web" "$out/tovarin-$version-web.zip"
fi

# The source.
if [ -n "$tarball" ]; then
  cp "$work/source.tar.gz" "$out/tovarin-$version.tar.gz"
else
  git archive --format=tar.gz --prefix="tovarin-$version/" -o "$out/tovarin-$version.tar.gz" "$commit"
fi

# SHA256SUMS over every file of the release. With the OpenPGP key, its public part is one of
# them and SHA256SUMS is signed; apt/ holds every Debian package of the release, whatever its
# architecture, with the key beside it for apt's users. SHA256SUMS leaves apt/ out: its
# packages are the release's, and its indexes are signed.
[ -z "${TOVARIN_SIGNING_KEY:-}" ] || sign public "$out/tovarin-archive-keyring.gpg"
(cd "$out" && sha256sum -- tovarin* >SHA256SUMS)
if [ -n "${TOVARIN_SIGNING_KEY:-}" ]; then
  sign detach "$out/SHA256SUMS" "$out/SHA256SUMS.asc"
  bash "$src/packaging/apt-repository.sh" "$out/apt" "$out"/tovarin_*.deb
  cp "$out/tovarin-archive-keyring.gpg" "$out/apt/"
fi
echo "release.sh: in $out:"
(
  cd "$out"
  made=(tovarin* SHA256SUMS*)
  [ ! -d apt ] || made+=(apt)
  find "${made[@]}" -type f -printf '  %9s  %p\n' | LC_ALL=C sort -k2
)
