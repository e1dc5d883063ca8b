#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test: the native
# tests under the sanitizers with the source checks, a short run of every fuzz
# target, then the Windows tests under Wine (windows on a virtual X display).
# Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
"$root/scripts/build.sh" native win32 || exit 1
source "$root/scripts/wine-env.sh"

status=0
echo "== native tests"
# With the folder-order, link-order and path-change checks (label "checks")
# and the replay of the fuzz targets' seeds (label "fuzz").
ctest --test-dir "$root/build/native" --output-on-failure || status=1

echo "== fuzz targets, 3 s each"
# Built with clang in build/fuzz; a target that does not build or finds a
# failing input fails the run.
"$root/scripts/fuzz.sh" 3 || status=1

echo "== Windows tests under Wine"
# Every Windows test program runs in a fresh copy of the template prefix
# (scripts/wine-run.sh, ctest's emulator), with its own Wine server, so two
# of them can run side by side.
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir "$root/build/win32" --output-on-failure -j2 || status=1
exit $status
