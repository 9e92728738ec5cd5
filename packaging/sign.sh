#!/usr/bin/env bash
# The release's signatures, made with the keys the releaser names in the environment:
#   TOVARIN_SIGNING_KEY            an OpenPGP key (fingerprint or id) whose secret part is in
#                                  GNUPGHOME: SHA256SUMS.asc, the apt repository's InRelease and
#                                  Release.gpg, and its public part for gpgv and apt
#   TOVARIN_AUTHENTICODE_PFX       a PKCS#12 file with a code-signing certificate and its key,
#   TOVARIN_AUTHENTICODE_PASSWORD  and its password: the Windows programs and installers
# An empty variable counts as not given.
#
#   sign.sh check                  one line: what a release signs and what it does not; fails
#                                  when a key is given but cannot sign
#   sign.sh authenticode IN OUT    IN (a PE file or an MSI) with an Authenticode signature as
#                                  OUT; without a certificate, a copy of IN
#   sign.sh detach FILE OUT        an armoured detached signature of FILE
#   sign.sh clear FILE OUT         FILE clear-signed (apt's InRelease)
#   sign.sh public OUT             the public key, binary (gpgv --keyring, apt's signed-by)
#
# SOURCE_DATE_EPOCH (set) dates every signature, so that one commit signed with one key gives
# the same bytes each time (RSA PKCS#1 v1.5 and EdDSA signatures are deterministic). An
# OpenPGP signature cannot be older than its key (gpg will not make one, gpgv will not accept
# one), so with a key younger than the commit it is dated at the key's creation instead. No
# time-stamping server is asked: an Authenticode signature is then good while the certificate
# is. The password goes to osslsigncode in a private file, never on a command line.
set -euo pipefail
: "${SOURCE_DATE_EPOCH:?sign.sh needs SOURCE_DATE_EPOCH}"
key=${TOVARIN_SIGNING_KEY:-}
pfx=${TOVARIN_AUTHENTICODE_PFX:-}
password=${TOVARIN_AUTHENTICODE_PASSWORD:-}
log=$(mktemp)
password_file=
trap 'rm -f "$log" ${password_file:+"$password_file"}' EXIT

# die TEXT: the reason and what the tool said, then failure.
die() {
  echo "sign.sh: $*" >&2
  [ -s "$log" ] && sed 's/^/  /' "$log" >&2
  exit 1
}

# gpg_at ARGS...: gpg in batch mode at the signature time, signing with the key; its chatter
# (the faked time's warning among it) in the log.
gpg_at() {
  local listing keys newest
  listing=$(gpg --batch --with-colons --list-keys -- "$key" 2>>"$log") ||
    die "no OpenPGP key '$key' in ${GNUPGHOME:-~/.gnupg}"
  keys=$(grep -c '^pub:' <<<"$listing")
  [ "$keys" -eq 1 ] || die "TOVARIN_SIGNING_KEY '$key' names $keys keys: give its fingerprint"
  # The newest of the key's creation times (the primary key's and its subkeys').
  newest=$(awk -F: '$1 == "pub" || $1 == "sub" { print $6 }' <<<"$listing" | sort -n | tail -1)
  local at=$((newest > SOURCE_DATE_EPOCH ? newest : SOURCE_DATE_EPOCH))
  gpg --batch --yes --quiet --faked-system-time "$at!" --local-user "$key" "$@" 2>>"$log"
}

# pfx_certificate: the certificate of the PKCS#12 file, PEM (an older file's RC2 encryption
# needs OpenSSL's legacy provider).
pfx_certificate() {
  openssl pkcs12 -in "$pfx" -passin "file:$password_file" -nokeys -clcerts 2>>"$log" ||
    openssl pkcs12 -legacy -in "$pfx" -passin "file:$password_file" -nokeys -clcerts 2>>"$log"
}

# open_pfx: the password in a private file for openssl and osslsigncode.
open_pfx() {
  [ -f "$pfx" ] || die "TOVARIN_AUTHENTICODE_PFX: no file $pfx"
  password_file=$(mktemp)
  printf '%s' "$password" >"$password_file"
}

case ${1:-} in
check)
  [ $# -eq 1 ] || die "usage: sign.sh check"
  said=()
  if [ -n "$key" ]; then
    command -v gpg >/dev/null || die "TOVARIN_SIGNING_KEY is set, and gpg is not installed"
    # A signature of nothing proves that the secret key is there and usable (its passphrase
    # known to the agent).
    gpg_at --detach-sign -o /dev/null /dev/null ||
      die "the OpenPGP key '$key' in ${GNUPGHOME:-~/.gnupg} cannot sign"
    fingerprint=$(gpg --batch --with-colons --list-keys -- "$key" 2>/dev/null |
      awk -F: '$1 == "fpr" { print $10; exit }')
    said+=("SHA256SUMS and the apt repository signed with OpenPGP key $fingerprint")
  else
    said+=("no TOVARIN_SIGNING_KEY: SHA256SUMS is not signed and there is no apt repository")
  fi
  if [ -n "$pfx" ]; then
    command -v osslsigncode >/dev/null ||
      die "TOVARIN_AUTHENTICODE_PFX is set, and osslsigncode is not installed"
    open_pfx
    subject=$(pfx_certificate | openssl x509 -noout -subject -nameopt oneline,-esc_msb 2>>"$log") ||
      die "cannot open $pfx with TOVARIN_AUTHENTICODE_PASSWORD"
    said+=("the Windows programs and installers signed by ${subject#subject=}")
  elif [ -n "$password" ]; then
    die "TOVARIN_AUTHENTICODE_PASSWORD is set, and TOVARIN_AUTHENTICODE_PFX is not"
  else
    said+=("no TOVARIN_AUTHENTICODE_PFX: the Windows programs and installers are not signed")
  fi
  if [ -z "$key" ] && [ -z "$pfx" ]; then
    echo "release.sh: an unsigned release (no TOVARIN_SIGNING_KEY, no TOVARIN_AUTHENTICODE_PFX):" \
      "no SHA256SUMS.asc, no apt repository, unsigned Windows files"
  else
    echo "release.sh: ${said[0]}; ${said[1]}"
  fi
  ;;
authenticode)
  [ $# -eq 3 ] || die "usage: sign.sh authenticode IN OUT"
  if [ -z "$pfx" ]; then
    cp "$2" "$3"
    exit 0
  fi
  open_pfx
  rm -f "$3"
  osslsigncode sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n Tovarin \
    -time "$SOURCE_DATE_EPOCH" -in "$2" -out "$3" >>"$log" 2>&1 || {
    rm -f "$3"
    die "osslsigncode could not sign $2"
  }
  ;;
detach | clear)
  [ $# -eq 3 ] && [ -n "$key" ] || die "usage: TOVARIN_SIGNING_KEY=KEY sign.sh $1 FILE OUT"
  case $1 in detach) how=(--armor --detach-sign) ;; clear) how=(--clearsign) ;; esac
  gpg_at --digest-algo SHA512 "${how[@]}" -o "$3" "$2" || die "gpg could not sign $2"
  ;;
public)
  [ $# -eq 2 ] && [ -n "$key" ] || die "usage: TOVARIN_SIGNING_KEY=KEY sign.sh public OUT"
  # Only the key and its own signatures: no third-party certifications that change its bytes.
  gpg --batch --export --export-options export-minimal -- "$key" >"$2" 2>>"$log" && [ -s "$2" ] ||
    die "gpg could not export '$key'"
  ;;
*)
  die "usage: sign.sh check | authenticode IN OUT | detach FILE OUT | clear FILE OUT | public OUT"
  ;;
esac
