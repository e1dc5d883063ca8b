#!/usr/bin/env bash
# Starts the Wine server and services of $WINEPREFIX, detached from our
# standard streams; returns at once when they already run.
source "$(dirname "$(readlink -f "$0")")/wine-env.sh"
: "${WINEPREFIX:?}"
wineserver -p </dev/null >/dev/null 2>&1 &
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
