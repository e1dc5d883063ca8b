#!/usr/bin/env bash
# The throwaway code-signing certificate of a build tree that has not been
# given the maker's own:
#   scripts/test-certificate.sh make DIR        makes it in DIR, once
#   scripts/test-certificate.sh sign DIR ARGUMENTS...
#                                              signs with it: scripts/sign.sh ARGUMENTS...
# DIR holds test_signing.pfx (certificate and key), its random password and
# test_signing.crt, the self-signed certificate that verification trusts.
set -euo pipefail
fail() { printf 'test-certificate: %s\n' "$*" >&2; exit 1; }
[ $# -ge 2 ] || fail "usage: test-certificate.sh make DIR | sign DIR ARGUMENTS..."
command=$1 dir=$2
shift 2

make_certificate() {
    [ -f "$dir/test_signing.pfx" ] && [ -f "$dir/test_signing.crt" ] && [ -f "$dir/password" ] && return 0
    mkdir -p "$(dirname "$dir")"
    work=$(mktemp -d "$dir.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    (
        umask 077
        openssl rand -hex 24 >"$work/password"
        openssl req -x509 -newkey rsa:3072 -sha256 -days 3650 -noenc \
            -subj "/O=Veltrand Works/CN=Lumenix test signing (not trusted)" \
            -addext "basicConstraints=critical,CA:FALSE" \
            -addext "keyUsage=critical,digitalSignature" \
            -addext "extendedKeyUsage=codeSigning" \
            -keyout "$work/key.pem" -out "$work/test_signing.crt" 2>/dev/null
        openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/test_signing.crt" \
            -name "Lumenix test signing" -passout "file:$work/password" -out "$work/test_signing.pfx"
        rm "$work/key.pem"
    ) || fail "openssl could not make the test certificate"
    rm -rf "$dir"
    mv -T "$work" "$dir"
    trap - EXIT
}

case $command in
    make) make_certificate ;;
    sign)
        [ -f "$dir/test_signing.pfx" ] || fail "no test certificate in $dir (test-certificate.sh make)"
        LUMENIX_SIGN_PFX=$dir/test_signing.pfx LUMENIX_SIGN_PASSWORD=$(<"$dir/password") \
            LUMENIX_SIGN_TIMESTAMP_URL='' exec "$(dirname "$0")/sign.sh" "$@" ;;
    *) fail "unknown command $command" ;;
esac
