#!/usr/bin/env bash
# The release's signatures, checked with only what a user has:
#   signing_test.sh DIST
# DIST is what scripts/release.sh made, with its work folder build/release-work beside DIST's
# folder (the default places); the keys it was signed with are in the environment, as
# scripts/test-all.sh sets them (tests/package/make_test_keys.sh; TOVARIN_TEST_CODESIGN_CA is
# the certificate the Windows files were signed with).
#   - OpenPGP: gpgv with only the release's tovarin-archive-keyring.gpg accepts SHA256SUMS.asc,
#     dated at the commit (or at the key's creation, when later), and refuses it for a
#     SHA256SUMS with one byte changed. Unsigned: no signature, key or apt/.
#   - Authenticode: osslsigncode verify, trusting only that certificate, accepts both installers
#     and the four programs (the zip's and the ones inside the installers), each dated at the
#     commit, and refuses each with one byte changed, and refuses a program against the
#     system's CAs. Without its signature each program is the build's own, and each installer
#     has the tables and streams of the one built before signing. Unsigned: the zip's programs
#     are the build's own bytes.
#   - packaging/sign.sh check, with keys made here: one line says what is signed and what is
#     not, and a key given that cannot sign fails before anything is built.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/lib/kit.sh"
dist=$(cd "$1" && pwd)
build=$(dirname "$dist")/build/release-work
work=$(mktemp -d)
# The agents of the key folders made here end with them.
trap 'for home in "$work/keys/gnupg" "$work/public-only"; do
  [ -d "$home" ] && GNUPGHOME=$home gpgconf --kill gpg-agent 2>/dev/null
done
rm -rf "$work"' EXIT

source "$here/release_of.sh"

# changed FILE OFFSET OUT: FILE with the byte at OFFSET inverted, as OUT.
changed() {
  python3 -c 'import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[int(sys.argv[2])] ^= 0xFF
open(sys.argv[3], "wb").write(data)' "$@"
}

KIT_CASE=OpenPGP
keyring=$dist/tovarin-archive-keyring.gpg
if [ -f "$dist/SHA256SUMS.asc" ]; then
  if gpgv --status-fd 3 --keyring "$keyring" "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS" \
    3>"$work/gpgv.status" >"$work/gpgv.log" 2>&1; then
    pass "gpgv accepts SHA256SUMS.asc with only tovarin-archive-keyring.gpg"
  else
    fail "gpgv refuses SHA256SUMS.asc: $(cat "$work/gpgv.log")"
  fi
  # VALIDSIG's fields: the fingerprint, the day, the signature's time.
  signed_at=$(awk '$2 == "VALIDSIG" { print $5 }' "$work/gpgv.status")
  created=$(gpg --batch --show-keys --with-colons "$keyring" 2>/dev/null |
    awk -F: '$1 == "pub" || $1 == "sub" { print $6 }' | sort -n | tail -1)
  want=$((created > epoch ? created : epoch))
  [ "$signed_at" = "$want" ] && pass "signed at $(date -u -d "@$want") (commit $epoch, key $created)" ||
    fail "signed at '$signed_at', not at $want (commit $epoch, key $created)"
  changed "$dist/SHA256SUMS" 10 "$work/SHA256SUMS"
  gpgv --keyring "$keyring" "$dist/SHA256SUMS.asc" "$work/SHA256SUMS" >/dev/null 2>&1 &&
    fail "gpgv accepts SHA256SUMS with a byte changed" || pass "refused with one byte changed"
elif [ -n "${TOVARIN_SIGNING_KEY:-}" ]; then
  fail "TOVARIN_SIGNING_KEY is set, and $dist has no SHA256SUMS.asc"
else
  [ ! -e "$keyring" ] && [ ! -e "$dist/apt" ] && pass "unsigned: no SHA256SUMS.asc, key or apt/" ||
    fail "unsigned, yet with $(cd "$dist" && ls -d tovarin-archive-keyring.gpg apt 2>/dev/null)"
fi

# The four programs: the zip's and the installers', each beside the build's unsigned one.
folder=tovarin-$version-windows
unzip -q "$dist/$folder.zip" -d "$work/zip"
programs=() unsigned=() labels=()
for bits in 64 32; do
  case $bits in 64) msi_arch=x64 build_dir=w64 ;; 32) msi_arch=x86 build_dir=w32 ;; esac
  mkdir -p "$work/msi-$msi_arch"
  (cd "$work/msi-$msi_arch" && msiextract "$dist/tovarin-$version-$msi_arch.msi" >/dev/null 2>&1)
  programs+=("$work/zip/$folder/$bits-bit/TOVARIN.SCR"
    "$(find "$work/msi-$msi_arch" -iname TOVARIN.SCR | head -1)")
  unsigned+=("$build/$build_dir/TOVARIN.SCR" "$build/$build_dir/TOVARIN.SCR")
  labels+=("the zip's $bits-bit TOVARIN.SCR" "the $msi_arch installer's TOVARIN.SCR")
done
installers=("$dist/tovarin-$version-x64.msi" "$dist/tovarin-$version-x86.msi")
labels+=("${installers[@]##*/}")
[ -f "${unsigned[0]}" ] && [ -f "${unsigned[2]}" ] ||
  fail "no unsigned programs in $build (made with --work elsewhere?)"

KIT_CASE=Authenticode
ca=${TOVARIN_TEST_CODESIGN_CA:-}
if [ -n "$ca" ]; then
  files=("${programs[@]}" "${installers[@]}")
  for i in "${!files[@]}"; do
    file=${files[i]} label=${labels[i]}
    if osslsigncode verify -CAfile "$ca" -in "$file" >"$work/verify.log" 2>&1; then
      at=$(sed -n 's/^[[:space:]]*Signing time: //p' "$work/verify.log")
      [ "$(date -u -d "$at" +%s 2>/dev/null)" = "$epoch" ] &&
        pass "$label: a good signature, dated at the commit" ||
        fail "$label: signed at '$at', not at the commit $(date -u -d "@$epoch")"
    else
      fail "$label: refused: $(grep -a -v '^$' "$work/verify.log" | tail -5 | tr '\n' ' ')"
    fi
    # A program's byte in the middle of its code; an installer's in its cabinet's header.
    case $file in
    *.msi) offset=$(($(grep -abo MSCF "$file" | head -1 | cut -d: -f1) + 40)) ;;
    *) offset=$(($(stat -c %s "$file") / 3)) ;;
    esac
    changed "$file" "$offset" "$work/changed"
    if ! osslsigncode verify -CAfile "$ca" -in "$work/changed" >"$work/verify.log" 2>&1 &&
      grep -q MISMATCH "$work/verify.log"; then
      pass "$label: refused with one byte changed"
    else
      fail "$label: with byte $offset changed: $(grep -a -v '^$' "$work/verify.log" | tail -3 | tr '\n' ' ')"
    fi
  done
  osslsigncode verify -in "${programs[0]}" >/dev/null 2>&1 &&
    fail "a program is accepted against the system's CAs" ||
    pass "a program is refused against the system's CAs"

  for i in "${!programs[@]}"; do
    osslsigncode remove-signature -in "${programs[i]}" -out "$work/bare.scr" >/dev/null 2>&1
    cmp -s "$work/bare.scr" "${unsigned[i]}" &&
      pass "${labels[i]}: without its signature, the build's program" ||
      fail "${labels[i]}: without its signature, not the build's ${unsigned[i]}"
    rm -f "$work/bare.scr"
  done
  for msi_arch in x64 x86; do
    signed=$dist/tovarin-$version-$msi_arch.msi before=$build/msi-$msi_arch.msi
    # msiinfo export writes a table's binary column into a folder where it runs.
    mkdir -p "$work/export-$msi_arch"
    differ=$(
      cd "$work/export-$msi_arch" || exit
      for table in $(msiinfo tables "$before"); do
        cmp -s <(msiinfo export "$before" "$table") <(msiinfo export "$signed" "$table") ||
          printf ' table %s' "$table"
      done
      while IFS= read -r stream; do
        cmp -s <(msiinfo extract "$before" "$stream") <(msiinfo extract "$signed" "$stream") ||
          printf ' stream %s' "$stream"
      done < <(msiinfo streams "$before")
    )
    added=$(comm -13 <(msiinfo streams "$before" | sort) <(msiinfo streams "$signed" | sort) |
      tr -d '\005' | tr '\n' ' ')
    [ -z "$differ" ] && [ "$added" = "DigitalSignature " ] &&
      pass "tovarin-$version-$msi_arch.msi: the built installer's tables and streams, and its signature" ||
      fail "tovarin-$version-$msi_arch.msi: differs from the one built in$differ; streams added: $added"
  done
elif [ -n "${TOVARIN_AUTHENTICODE_PFX:-}" ]; then
  fail "TOVARIN_AUTHENTICODE_PFX is set: TOVARIN_TEST_CODESIGN_CA must name its certificate"
else
  for i in 0 2; do
    cmp -s "${programs[i]}" "${unsigned[i]}" &&
      pass "unsigned: ${labels[i]} is the build's program" ||
      fail "unsigned: ${labels[i]} differs from the build's ${unsigned[i]}"
  done
fi

# check NAME STATUS TEXT [VAR=VALUE...]: sign.sh check with only the given variables (and
# GNUPGHOME) exits with STATUS and says TEXT.
sign=$root/packaging/sign.sh
check() {
  local name=$1 status=$2 text=$3
  shift 3
  env -u TOVARIN_SIGNING_KEY -u TOVARIN_AUTHENTICODE_PFX -u TOVARIN_AUTHENTICODE_PASSWORD \
    SOURCE_DATE_EPOCH="$epoch" GNUPGHOME="$keys/gnupg" "$@" bash "$sign" check >"$work/check.log" 2>&1
  local got=$?
  if [ "$got" -eq "$status" ] && grep -qF -- "$text" "$work/check.log"; then
    pass "$name: $(head -1 "$work/check.log")"
  else
    fail "$name: exit $got (not $status), said: $(cat "$work/check.log")"
  fi
}
KIT_CASE="sign.sh check"
keys=$work/keys
bash "$here/make_test_keys.sh" "$keys"
# From here on, the keys made here.
source "$keys/env.sh"
public_only=$work/public-only
mkdir -m 700 "$public_only"
gpg --batch --quiet --export "$TOVARIN_SIGNING_KEY" | GNUPGHOME=$public_only gpg --batch --quiet --import 2>/dev/null
gpg=(TOVARIN_SIGNING_KEY="$TOVARIN_SIGNING_KEY")
pfx=(TOVARIN_AUTHENTICODE_PFX="$TOVARIN_AUTHENTICODE_PFX" TOVARIN_AUTHENTICODE_PASSWORD="$TOVARIN_AUTHENTICODE_PASSWORD")
check "no keys" 0 "release.sh: an unsigned release (no TOVARIN_SIGNING_KEY, no TOVARIN_AUTHENTICODE_PFX)"
check "OpenPGP only" 0 "the Windows programs and installers are not signed" "${gpg[@]}"
check "Authenticode only" 0 "SHA256SUMS is not signed and there is no apt repository" "${pfx[@]}"
check "both" 0 "signed by CN = Tovarin test code signing" "${gpg[@]}" "${pfx[@]}"
check "no such OpenPGP key" 1 "no OpenPGP key" TOVARIN_SIGNING_KEY=0000000000000000
check "only the public key" 1 "cannot sign" "${gpg[@]}" GNUPGHOME="$public_only"
check "wrong password" 1 "cannot open" "${pfx[@]}" TOVARIN_AUTHENTICODE_PASSWORD=wrong
check "no PFX file" 1 "no file" TOVARIN_AUTHENTICODE_PFX="$work/none.pfx"
check "a password without a PFX" 1 "TOVARIN_AUTHENTICODE_PFX is not" TOVARIN_AUTHENTICODE_PASSWORD=x

KIT_CASE="sign.sh authenticode"
env -u TOVARIN_AUTHENTICODE_PFX SOURCE_DATE_EPOCH="$epoch" bash "$sign" authenticode \
  "${unsigned[0]}" "$work/copy.scr" && cmp -s "$work/copy.scr" "${unsigned[0]}" &&
  pass "without a certificate, the program's own bytes" || fail "without a certificate, other bytes"
if ! SOURCE_DATE_EPOCH=$epoch TOVARIN_AUTHENTICODE_PASSWORD=wrong bash "$sign" authenticode \
  "${unsigned[0]}" "$work/wrong.scr" >/dev/null 2>&1 && [ ! -e "$work/wrong.scr" ]; then
  pass "a wrong password fails, and writes nothing"
else
  fail "a wrong password did not fail, or left $work/wrong.scr"
fi
KIT_CASE=
kit_finish "signing"
