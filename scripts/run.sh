#!/usr/bin/env bash
# Builds LumenixSetup.exe and walks its wizard under Wine on a virtual X
# display: every page in English, German and Arabic, the start, options and
# install pages in English and Arabic at 150 percent, then a quick
# installation in English, in a prefix kept in build/win32/run-prefix; it
# prints where the product was installed and where the screenshots are. With
# a display (DISPLAY set) and LUMENIX_SHOW=1 it opens the wizard there for a
# person instead.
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
prefix=$root/build/win32/run-prefix
rm -rf "$prefix"
"$root/scripts/fresh-prefix.sh" "$prefix" >/dev/null
unset LUMENIX_FRESH_PREFIX
export WINEPREFIX=$prefix LANG=en_US.UTF-8 LUMENIX_WINE_TIMEOUT=600
set +e
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    "$0/scripts/wine-run.sh" "$1/wizard_tests.exe" &&
    "$0/scripts/wine-run.sh" "$1/wizard_install_tests.exe" --gtest_filter="*english_quick*"' "$root" "$bin"
status=$?
source "$root/scripts/wine-env.sh"; wineserver -k >/dev/null 2>&1
installed="$prefix/drive_c/Program Files (x86)/Veltrand Works/Lumenix 8"
echo "the product was installed into: $installed (C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8 in the prefix)"
ls "$installed" 2>/dev/null
echo "screenshots of the wizard: $root/build/win32/screenshots"
ls "$root/build/win32/screenshots"
exit $status
