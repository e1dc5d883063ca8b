#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in
# build/fuzz and runs each for a bounded time:
#   scripts/fuzz.sh [seconds per target, default 20] [target...]
# Targets: log_reader uninstall_records text_decoder payload_compressed
# payload_archive format_text typed_path key_tree_reader bzip2_blocks
# run_journal (all by default). scripts/test.sh runs them all for 3 s each,
# so that none stops building or passing unseen. The growing corpus stays in
# build/fuzz/corpus; seeds come from tests/fuzz/seeds. An input that makes a
# target fail (a crash, a broken property, a hang of 10 s) is left in
# build/fuzz/crashes: keep it as a regression test of the code it broke.
# Each run's output is in build/fuzz/logs; at the end the script prints, per
# target, the executions, the rate, the corpus and the inputs that failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
    targets=(log_reader uninstall_records text_decoder payload_compressed payload_archive format_text typed_path
             key_tree_reader bzip2_blocks run_journal)

dir=$root/build/fuzz
if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLUMENIX_FUZZ=ON >/dev/null
fi
cmake --build "$dir" --target "${targets[@]/%/_fuzz}"

mkdir -p "$dir/crashes" "$dir/logs"
# The payload targets write and read back real files: in memory when possible.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
status=0
summary=()
for target in "${targets[@]}"; do
    corpus=$dir/corpus/$target
    log=$dir/logs/$target.log
    mkdir -p "$corpus"
    echo "== $target: ${seconds}s"
    before=$(find "$dir/crashes" -name "$target-*" | wc -l)
    if ! "$dir/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/crashes/$target-" \
        "$corpus" "$root/tests/fuzz/seeds/$target" >"$log" 2>&1; then
        status=1
        grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY|.*deadly signal|ALARM)' "$log" || true
    fi
    found=$(($(find "$dir/crashes" -name "$target-*" | wc -l) - before))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    units=$(find "$corpus" -type f | wc -l)
    cover=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
    summary+=("$(printf '%-20s %12s %9s %8s %8s %7s' "$target" "${runs:-?}" "${rate:-?}" "${cover:-?}" "$units" "$found")")
done

echo
echo "fuzzing, ${seconds}s per target, $(date -u '+%Y-%m-%d %H:%M UTC')"
printf '%-20s %12s %9s %8s %8s %7s\n' target executions "exec/s" edges corpus failed
printf '%s\n' "${summary[@]}"
exit $status
