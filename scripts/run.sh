#!/usr/bin/env bash
# Builds LumenixSetup.exe and walks its wizard under Wine on a virtual X
# display (the wizard test: every page in English, German and Arabic),
# printing where the screenshots are. With a display (DISPLAY set) and
# LUMENIX_SHOW=1 it opens the wizard there for a person instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" win32
bin=$root/build/win32/bin
echo "built $bin/LumenixSetup.exe"
export LUMENIX_FRESH_PREFIX=1
if [ -n "${DISPLAY:-}" ] && [ -n "${LUMENIX_SHOW:-}" ]; then
    set +e
    LUMENIX_WINE_TIMEOUT=${LUMENIX_WINE_TIMEOUT:-3600} "$root/scripts/wine-run.sh" "$bin/LumenixSetup.exe"
    echo "LumenixSetup.exe ended with exit code $?"
    exit 0
fi
rm -rf "$root/build/win32/screenshots"
set +e
LANG=en_US.UTF-8 LUMENIX_WINE_TIMEOUT=400 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$root/scripts/wine-run.sh" "$bin/wizard_tests.exe"
status=$?
echo "screenshots of the wizard: $root/build/win32/screenshots"
ls "$root/build/win32/screenshots"
exit $status
