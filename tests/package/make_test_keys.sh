#!/usr/bin/env bash
# Throwaway signing keys for a test release:
#   make_test_keys.sh DIR
# DIR, made anew: gnupg/ (a GNUPGHOME, mode 0700, with an ed25519 signing key without a
# passphrase), codesign.pfx (a self-signed code-signing certificate and its RSA key, under a
# random password), codesign.pem (that certificate: the one CA that verifies the Windows
# signatures) and env.sh, which sets GNUPGHOME and the four variables scripts/release.sh signs
# with; source it.
set -euo pipefail
[ $# -eq 1 ] || {
  echo "usage: $0 DIR" >&2
  exit 2
}
rm -rf "$1"
mkdir -p "$1"
dir=$(cd "$1" && pwd)
mkdir -m 700 "$dir/gnupg"
export GNUPGHOME=$dir/gnupg
gpg --batch --quiet --passphrase '' --quick-gen-key 'Tovarin test release <release@tovarin.invalid>' \
  ed25519 sign never 2>/dev/null
fingerprint=$(gpg --batch --with-colons --list-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
password=$(openssl rand -hex 16)
(
  umask 077
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/codesign.key" -out "$dir/codesign.pem" \
    -days 30 -subj "/CN=Tovarin test code signing" -addext "extendedKeyUsage=codeSigning" \
    -addext "keyUsage=critical,digitalSignature" 2>/dev/null
  openssl pkcs12 -export -out "$dir/codesign.pfx" -inkey "$dir/codesign.key" \
    -in "$dir/codesign.pem" -passout "file:"<(printf '%s' "$password")
  rm "$dir/codesign.key"
  printf 'export %s=%q\n' GNUPGHOME "$GNUPGHOME" TOVARIN_SIGNING_KEY "$fingerprint" \
    TOVARIN_AUTHENTICODE_PFX "$dir/codesign.pfx" TOVARIN_AUTHENTICODE_PASSWORD "$password" \
    TOVARIN_TEST_CODESIGN_CA "$dir/codesign.pem" >"$dir/env.sh"
)
