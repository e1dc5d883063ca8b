#!/usr/bin/env bash
# Configures and builds one tree or both: scripts/build.sh [win32|native]...
# The trees live in build/win32 (the Windows program, cross-compiled) and
# build/native (the portable core with its sanitized tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(win32 native)
for tree in "${trees[@]}"; do
    dir=$root/build/$tree
    args=(-S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    case $tree in
        win32) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake") ;;
        native) ;;
        *) echo "unknown tree: $tree" >&2; exit 2 ;;
    esac
    [ -f "$dir/build.ninja" ] || cmake "${args[@]}" >/dev/null
    cmake --build "$dir"
done
