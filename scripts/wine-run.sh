#!/usr/bin/env bash
# Runs a Windows program under Wine with a time limit; ctest uses it as the
# emulator of the win32 tree.
#   WINEPREFIX           the prefix to run in, unless
#   LUMENIX_FRESH_PREFIX is set (or no WINEPREFIX is given): then a fresh copy
#                        of the template for this one run, removed afterwards;
#   LUMENIX_WINE_TIMEOUT seconds before the program and its server are killed.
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

cleanup() {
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

timeout --kill-after=10 "$limit" wine "$@"
rc=$?
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "wine-run: $1 killed after ${limit}s" >&2
    wineserver -k >/dev/null 2>&1
fi
exit "$rc"
