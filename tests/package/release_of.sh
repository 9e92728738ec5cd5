# shellcheck shell=bash
# The release in $dist, as its source tarball tells it; source it with dist and root (the
# repository) set. Sets tarball, version (from its name), commit (git get-tar-commit-id) and
# epoch (the commit's time, SOURCE_DATE_EPOCH of the release), or exits 1 where dist holds
# no tarball or root lacks its commit.
tarball=$(ls "$dist"/tovarin-*.tar.gz 2>/dev/null | head -1)
[ -f "$tarball" ] || {
  echo "no source tarball in $dist"
  exit 1
}
version=${tarball##*/tovarin-}
version=${version%.tar.gz}
commit=$(zcat "$tarball" | git get-tar-commit-id)
epoch=$(git -C "$root" log -1 --format=%ct "$commit" 2>/dev/null)
[ -n "$epoch" ] || {
  echo "the tarball's commit '$commit' is not in $root"
  exit 1
}
