#!/usr/bin/env bash
# Runs a command with a file system of 512 KiB mounted for it alone (in a
# mount namespace of its own): a destination that fills up part-way through
# an installation. The mount point is named in LUMENIX_SMALL_DISK_ROOT, and
# scripts/wine-run.sh gives it a drive letter of its own, as a second disk
# of a Windows machine has: below a drive's root the programs refuse every
# mount point on the way. Where no mount namespace can be made (no
# privilege), the command runs without the variable and the test that needs
# it says it was skipped.
#   scripts/with-small-disk.sh COMMAND...
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumenix-small-disk.XXXXXX")
trap 'rmdir "$dir" 2>/dev/null' EXIT
if unshare -m --propagation private mount -t tmpfs -o size=512k lumenix-small-disk "$dir" 2>/dev/null; then
    # The first mount only proved that it can be done; the namespace that
    # ran it is gone with it.
    unshare -m --propagation private bash -c '
        mount -t tmpfs -o size=512k lumenix-small-disk "$0" || exit 1
        export LUMENIX_SMALL_DISK_ROOT="$0"
        "$@"' "$dir" "$@"
    exit $?
fi
echo "with-small-disk: no mount namespace here; running without the small file system" >&2
"$@"
