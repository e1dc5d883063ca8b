#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test: the native
# tests under the sanitizers, then the Windows tests under Wine (windows on a
# virtual X display). Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
"$root/scripts/build.sh" native win32 || exit 1
source "$root/scripts/wine-env.sh"

status=0
echo "== native tests"
ctest --test-dir "$root/build/native" --output-on-failure || status=1

echo "== Windows tests under Wine"
prefix=$root/build/win32/wine-prefix
rm -rf "$prefix"
"$root/scripts/fresh-prefix.sh" "$prefix" || exit 1
export LUMENIX_TEST_PREFIX=$prefix
WINEPREFIX=$prefix "$root/scripts/wine-start.sh"
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir "$root/build/win32" --output-on-failure || status=1
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
rm -rf "$prefix"
exit $status
