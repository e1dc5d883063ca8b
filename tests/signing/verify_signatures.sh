#!/usr/bin/env bash
# The signatures of the built programs: LumenixSetup.exe and the Uninstall.exe
# that its payload carries each verify against the signing certificate, and a
# copy with one byte changed inside the signed range does not.
#   verify_signatures.sh CA_FILE SETUP_EXE PAYLOAD_ARCHIVE PAYLOAD_TOOL
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: verify_signatures.sh CA_FILE SETUP_EXE PAYLOAD_ARCHIVE PAYLOAD_TOOL" >&2; exit 2; }
ca=$1 setup=$2 payload=$3 payload_tool=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

verifies() { osslsigncode verify -CAfile "$ca" -in "$1" >"$work/verify.log" 2>&1; }

# The uninstaller as the installer writes it: out of the packed payload.
"$payload_tool" extract "$payload" --install-path "$work/install" --sample-path "$work/samples" \
    --temporary-path "$work/temporary" --folders-root "$work/folders" >/dev/null
uninstaller=$work/install/Uninstall.exe

for program in "$setup" "$uninstaller"; do
    name=$(basename "$program")
    if verifies "$program"; then
        echo "ok: $name is signed and verifies"
    else
        fail "$name does not verify against $ca:"
        cat "$work/verify.log" >&2
        continue
    fi
    # The certificate table lies at the end of the file, after everything
    # the signature's digest covers; the middle of the file is covered.
    tampered=$work/tampered_$name
    cp "$program" "$tampered"
    offset=$(($(stat -c %s "$tampered") / 2))
    byte=$(od -An -tu1 -j "$offset" -N1 "$tampered" | tr -d ' ')
    printf '%b' "\\$(printf '%03o' $((byte ^ 0xff)))" | dd of="$tampered" bs=1 seek="$offset" conv=notrunc status=none
    cmp -s "$program" "$tampered" && { fail "$name: the tampered copy is unchanged"; continue; }
    if verifies "$tampered"; then
        fail "$name still verifies with byte $offset changed"
    else
        echo "ok: $name with byte $offset changed does not verify"
    fi
done
[ "$failures" -eq 0 ]
