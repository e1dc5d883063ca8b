#!/usr/bin/env bash
# Builds LumenixSetup.exe and starts it under Wine in a fresh prefix (on a
# virtual X display when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" win32
setup=$root/build/win32/bin/LumenixSetup.exe
echo "built $setup"
runner=("$root/scripts/wine-run.sh" "$setup")
if [ -z "${DISPLAY:-}" ]; then runner=(xvfb-run -a -s "-screen 0 1024x768x24" "${runner[@]}"); fi
set +e
LUMENIX_FRESH_PREFIX=1 "${runner[@]}"
echo "LumenixSetup.exe ended with exit code $?"
