#!/usr/bin/env bash
# Configures and builds one tree or both: scripts/build.sh [win32|native]...
# The trees live in build/win32 (the Windows program, cross-compiled) and
# build/native (the portable core with its sanitized tests); their settings
# are the configure presets of the same names in CMakePresets.json. A
# compiler launcher (CMAKE_CXX_COMPILER_LAUNCHER=ccache, ...) comes from the
# environment when a tree is first configured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(win32 native)
cd "$root"
for tree in "${trees[@]}"; do
    case $tree in
        win32|native) ;;
        *) echo "unknown tree: $tree" >&2; exit 2 ;;
    esac
    [ -f "$root/build/$tree/build.ninja" ] || cmake --preset "$tree" >/dev/null
    cmake --build --preset "$tree"
done
