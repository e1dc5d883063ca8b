#!/usr/bin/env bash
# Signs one Windows program in place (Authenticode, SHA-256) with osslsigncode:
#   LUMENIX_SIGN_PFX=cert.pfx LUMENIX_SIGN_PASSWORD=... scripts/sign.sh [--delete-on-failure] FILE [DESCRIPTION]
# A file that could not be signed is left as it was, or deleted with
# --delete-on-failure: the build deletes a freshly linked program that failed
# to sign, so that the next build links and signs it again instead of taking
# the unsigned file for done.
# LUMENIX_SIGN_TIMESTAMP_URL, when set, names an RFC 3161 time-stamp server
# that countersigns, so that the signature outlives the certificate.
# The password is handed over through a pipe, never on a command line that
# other users of the machine can read.
set -euo pipefail
fail() { printf 'sign: %s\n' "$*" >&2; exit 1; }

delete_on_failure=false
[ "${1:-}" != --delete-on-failure ] || { delete_on_failure=true; shift; }
if [ $# -lt 1 ] || [ $# -gt 2 ]; then fail "usage: sign.sh [--delete-on-failure] FILE [DESCRIPTION]"; fi
file=$1
[ -f "$file" ] || fail "no file $file"
[ -n "${LUMENIX_SIGN_PFX:-}" ] || fail "LUMENIX_SIGN_PFX names no certificate"
[ -f "$LUMENIX_SIGN_PFX" ] || fail "no certificate file $LUMENIX_SIGN_PFX"
[ -n "${LUMENIX_SIGN_PASSWORD+set}" ] || fail "LUMENIX_SIGN_PASSWORD is not set"

args=(sign -pkcs12 "$LUMENIX_SIGN_PFX" -readpass /dev/stdin -h sha256)
[ $# -lt 2 ] || args+=(-n "$2")
[ -z "${LUMENIX_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$LUMENIX_SIGN_TIMESTAMP_URL")

# A signed copy beside the file replaces it only when signing succeeded.
work=$(mktemp -d "$(dirname "$file")/.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
signed=$work/$(basename "$file")
printf '%s' "$LUMENIX_SIGN_PASSWORD" |
    osslsigncode "${args[@]}" -in "$file" -out "$signed" >/dev/null || {
    ! $delete_on_failure || rm -f "$file"
    fail "signing $file failed"
}
chmod --reference="$file" "$signed"
mv -f "$signed" "$file"
