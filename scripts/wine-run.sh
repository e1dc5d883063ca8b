#!/usr/bin/env bash
# Runs a Windows program under Wine with a time limit; ctest uses it as the
# emulator of the win32 tree.
#   WINEPREFIX           the prefix to run in, unless
#   LUMENIX_FRESH_PREFIX is set (or no WINEPREFIX is given): then a fresh copy
#                        of the template for this one run, removed afterwards;
#   LUMENIX_WINE_TIMEOUT seconds before the program and its server are killed;
#   LUMENIX_LOG_PIXELS   a display scale in dots per inch (144 is 150 percent),
#                        set for the user of the prefix before the program starts;
#   LUMENIX_SMALL_DISK_ROOT  a mounted file system (scripts/with-small-disk.sh),
#                        given the drive S: for this run and named to the
#                        program as the folder "S:\disk" in LUMENIX_SMALL_DISK.
set -u
here=$(dirname "$(readlink -f "$0")")
source "$here/wine-env.sh"
limit=${LUMENIX_WINE_TIMEOUT:-400}

fresh=
if [ -n "${LUMENIX_FRESH_PREFIX:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
    fresh=$(mktemp -d "${TMPDIR:-/tmp}/lumenix-prefix.XXXXXX")
    "$here/fresh-prefix.sh" "$fresh" || exit 1
    export WINEPREFIX=$fresh
fi

small_drive=
if [ -n "${LUMENIX_SMALL_DISK_ROOT:-}" ]; then
    small_drive=$WINEPREFIX/dosdevices/s:
    mkdir -p "$LUMENIX_SMALL_DISK_ROOT/disk"
    ln -sfn "$LUMENIX_SMALL_DISK_ROOT" "$small_drive"
    export LUMENIX_SMALL_DISK='S:\disk'
fi

cleanup() {
    [ -z "$small_drive" ] || rm -f "$small_drive"
    if [ -n "$fresh" ]; then
        wineserver -k >/dev/null 2>&1
        wineserver -w >/dev/null 2>&1
        rm -rf "$fresh"
    fi
}
trap cleanup EXIT

# The server and Wine's own services must not inherit our output pipes, or
# whoever reads them (ctest) waits for ever.
"$here/wine-start.sh"

if [ -n "${LUMENIX_LOG_PIXELS:-}" ]; then
    timeout 120 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$LUMENIX_LOG_PIXELS" /f \
        </dev/null >/dev/null 2>&1
fi

timeout --kill-after=10 "$limit" wine "$@"
rc=$?
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "wine-run: $1 killed after ${limit}s" >&2
    wineserver -k >/dev/null 2>&1
fi
exit "$rc"
