#!/usr/bin/env bash
# Makes DEST a fresh copy of the template Wine prefix in a fraction of a
# second: everything is copied except drive_c/windows, which is hard-linked
# (Wine rewrites the registry files in place, so those are always copied),
# with the folder C:\windows\SystemTemp.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/wine-env.sh"
dest=$1
template=$LUMENIX_DEPS/wine-template
[ -f "$template/.complete" ] || { echo "no template prefix: run scripts/setup.sh" >&2; exit 1; }
mkdir -p "$dest"
for entry in "$template"/* "$template"/.update-timestamp; do
    [ -e "$entry" ] || continue
    name=$(basename "$entry")
    [ "$name" = drive_c ] && continue
    cp -a "$entry" "$dest/"
done
mkdir -p "$dest/drive_c"
for entry in "$template"/drive_c/*; do
    name=$(basename "$entry")
    if [ "$name" = windows ]; then cp -al "$entry" "$dest/drive_c/"; else cp -a "$entry" "$dest/drive_c/"; fi
done
# The system's own temporary folder, as current Windows has it (Wine makes
# none). Tests of a machine without it set it aside for their time.
mkdir -p "$dest/drive_c/windows/SystemTemp"
