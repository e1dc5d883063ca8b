#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in
# build/fuzz and runs each for a bounded time:
#   scripts/fuzz.sh [seconds per target, default 20] [target...]
# The growing corpus stays in build/fuzz/corpus; seeds come from
# tests/fuzz/seeds. An input that makes a target fail is left in
# build/fuzz/crashes: keep it as a regression test of the code it broke.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(log_reader text_decoder key_tree_reader)

dir=$root/build/fuzz
if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLUMENIX_FUZZ=ON >/dev/null
fi
cmake --build "$dir" --target "${targets[@]/%/_fuzz}"

mkdir -p "$dir/crashes"
status=0
for target in "${targets[@]}"; do
    corpus=$dir/corpus/$target
    mkdir -p "$corpus"
    echo "== $target: ${seconds}s"
    "$dir/bin/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$dir/crashes/$target-" "$corpus" "$root/tests/fuzz/seeds/$target" || status=1
done
exit $status
