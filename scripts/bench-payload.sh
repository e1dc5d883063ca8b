#!/usr/bin/env bash
# Measures the payload reader on a payload shaped like the shipped one and
# prints the figures (it is not a test: nothing here passes or fails).
#   82 files (21, 1, 1, 25, 28 and 6 of kinds 0 to 5), about 54 MB, text-like
#   and incompressible content from a fixed seed.
# Times of `bzip2 -dc`, `lbzip2 -d -n 2` (Debian's parallel decoder on two
# threads), `payload_tool verify` and `payload_tool extract` (best of five,
# natively from an unsanitized Release build; and once under Wine, which runs
# 32-bit code emulated on some machines), each as a ratio to `bzip2 -dc` and,
# natively, to `lbzip2 -d -n 2`, and extract's second pass apart (extract
# less verify); then the peak heap of `extract` for that payload and for one
# ten times larger (heaptrack).
# Then crafted payloads whose data holds a false block signature every seven
# bytes, of 100 kB and 1 MB compressed (tests/bench/false_signatures_payload.cpp):
# `payload_tool verify` per MB of each, which should not grow with the size.
#   scripts/bench-payload.sh [--no-wine] [--no-large] [--false-signatures-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wine=1 large=1 shipped=1
for arg in "$@"; do
    case $arg in
        --no-wine) wine=0 ;;
        --no-large) large=0 ;;
        --false-signatures-only) shipped=0 ;;
        *) echo "usage: $0 [--no-wine] [--no-large] [--false-signatures-only]" >&2; exit 2 ;;
    esac
done
tools=(bzip2 python3)
[ "$shipped" = 0 ] || tools+=(lbzip2 heaptrack heaptrack_print)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "bench-payload: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

bench=$root/build/bench
work=$(mktemp -d "${TMPDIR:-/tmp}/lumenix-bench.XXXXXX")
# LUMENIX_BENCH_KEEP=1 keeps the payloads and files for a closer look.
if [ -n "${LUMENIX_BENCH_KEEP:-}" ]; then
    echo "bench-payload: keeping $work"
else
    trap 'rm -rf "$work"' EXIT
fi

echo "== building payload_tool (Release, no sanitizers) in build/bench"
[ -f "$bench/build.ninja" ] || cmake -S "$root" -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUMENIX_SANITIZE=OFF >/dev/null
cmake --build "$bench" --target payload_tool false_signatures_payload >/dev/null
tool=$bench/bin/payload_tool

# The files and their manifest: SCALE multiplies every size.
make_payload() {  # folder scale
    python3 "$root/scripts/bench_payload_files.py" "$1" "$2"
}

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
ratio() { calc "$1 / $2" | xargs printf '%.3f'; }
seconds() { printf '%.3f s' "$1"; }

# The best of three times of a command, in seconds: the wall clock and the
# processor time (user + system, less disturbed by other work).
best_of_three() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
wall = cpu = float('inf')
for _ in range(3):
    start, before = time.monotonic(), resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    wall = min(wall, time.monotonic() - start)
    cpu = min(cpu, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
print('{:.4f} {:.4f}'.format(wall, cpu))
PY
}

# Processor time per MB of compressed data for crafted payloads of two
# sizes, less that of one that holds a handful of bytes (the program's start
# and the payload's directory): a block decoded again up to every signature
# in it would make the larger one's ten times the smaller one's.
false_signatures() {
    echo "== crafted payloads: a false block signature every seven bytes (best of three;"
    echo "   wall clock, processor time, and processor time per MB without the start)"
    "$bench/bin/false_signatures_payload" "$work/false-signatures-7.bz2" 7
    local w_start c_start size file mb w_verify c_verify w_bzip2 c_bzip2 per_mb first=""
    read -r w_start c_start < <(best_of_three "$tool" verify "$work/false-signatures-7.bz2")
    printf '   %-8s verify %9s %9s   (the start)\n' "7 bytes" "$(seconds "$w_start")" "$(seconds "$c_start")"
    for size in 100000 1000000; do
        file=$work/false-signatures-$size.bz2
        "$bench/bin/false_signatures_payload" "$file" "$size"
        mb=$(calc "$(stat -c %s "$file") / 1000000")
        read -r w_verify c_verify < <(best_of_three "$tool" verify "$file")
        read -r w_bzip2 c_bzip2 < <(best_of_three bzip2 -dkc "$file")
        per_mb=$(calc "($c_verify - $c_start) / $mb")
        printf '   %-8s verify %9s %9s, %s per MB   bzip2 -dc %9s %9s, %s per MB\n' "$((size / 1000)) kB" \
            "$(seconds "$w_verify")" "$(seconds "$c_verify")" "$(seconds "$per_mb")" \
            "$(seconds "$w_bzip2")" "$(seconds "$c_bzip2")" "$(seconds "$(calc "$c_bzip2 / $mb")")"
        [ -n "$first" ] || first=$per_mb
    done
    echo "   per MB, 1 MB against 100 kB: $(ratio "$per_mb" "$first") (flat: about 1)"
}

if [ "$shipped" = 0 ]; then
    false_signatures
    exit 0
fi

extract_args() {  # archive destination
    echo "extract $1 --install-path $2/install --sample-path Examples --temporary-path $2/work --folders-root $2/shell"
}

echo "== making the payload (fixed seed)"
make_payload "$work/src1" 1
"$tool" pack "$work/src1/manifest.txt" "$work/payload1.bz2"
bytes=$(bzip2 -dc "$work/payload1.bz2" | wc -c)
echo "   decompressed: $bytes bytes, compressed: $(stat -c %s "$work/payload1.bz2") bytes, $("$tool" list "$work/payload1.bz2" | wc -l) entries"

echo "== native times (best of five rounds; wall clock, and processor time)"
# The three commands take turns, round after round, so that other work on
# the machine weighs on all of them alike; the best of each counts.
# Processor time (user + system) is less disturbed than the wall clock.
read -r w_bzip2 c_bzip2 w_lbzip2 c_lbzip2 w_verify c_verify w_extract c_extract < <(python3 - "$work" "$tool" <<'PY'
import resource, shutil, subprocess, sys, time
work, tool = sys.argv[1], sys.argv[2]
archive, out = work + '/payload1.bz2', work + '/out'
commands = [
    ['bzip2', '-dkc', archive],
    ['lbzip2', '-dkc', '-n', '2', archive],
    [tool, 'verify', archive],
    [tool, 'extract', archive, '--install-path', out + '/install', '--sample-path', 'Examples',
     '--temporary-path', out + '/work', '--folders-root', out + '/shell'],
]
best = [[float('inf'), float('inf')] for _ in commands]
for _ in range(5):
    for i, command in enumerate(commands):
        shutil.rmtree(out, ignore_errors=True)
        start, before = time.monotonic(), resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        wall = time.monotonic() - start
        cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        best[i] = [min(best[i][0], wall), min(best[i][1], cpu)]
print(' '.join('{:.4f} {:.4f}'.format(w, c) for w, c in best))
PY
)
echo "   ($(nproc) cores; ratios to bzip2 -dc, then of the wall clock to lbzip2 -d -n 2)"
row() {  # name wall cpu target
    printf '   %-12s %9s  ratio %s   processor %9s  ratio %s   to lbzip2 %s  %s\n' "$1" "$(seconds "$2")" \
        "$(ratio "$2" "$w_bzip2")" "$(seconds "$3")" "$(ratio "$3" "$c_bzip2")" "$(ratio "$2" "$w_lbzip2")" "$4"
}
row "bzip2 -dc" "$w_bzip2" "$c_bzip2" ""
row "lbzip2 -n 2" "$w_lbzip2" "$c_lbzip2" ""
row verify "$w_verify" "$c_verify" "(target: within 1.15 times lbzip2)"
row extract "$w_extract" "$c_extract" ""
# extract checks the whole archive first (as verify does) and keeps the
# decompressed bytes when they fit its budget; its second pass, apart, is
# what it adds to verify.
row "  2nd pass" "$(calc "$w_extract - $w_verify")" "$(calc "$c_extract - $c_verify")" \
    "(extract less verify; target: within 1.3 times lbzip2)"
t_bzip2=$w_bzip2

if [ "$wine" = 1 ] && [ -f "$root/build/win32/bin/payload_tool.exe" ]; then
    echo "== under Wine (32-bit; emulated where the machine cannot run 32-bit code)"
    (
        source "$root/scripts/wine-env.sh"
        export WINEPREFIX=$work/prefix
        "$root/scripts/fresh-prefix.sh" "$WINEPREFIX" >/dev/null
        "$root/scripts/wine-start.sh"
        exe=$root/build/win32/bin/payload_tool.exe
        z() { echo "Z:$1" | tr / '\\'; }
        timed() { local s e; s=$(now); wine "$exe" "$@" >/dev/null; e=$(now); calc "$e - $s"; }
        lower() { awk "BEGIN { print ($1 < $2) ? $1 : $2 }"; }
        t_start=999999 t_wverify=999999 t_wextract=999999
        for _ in 1 2; do  # the better of two rounds
            t_start=$(lower "$(timed --help)" "$t_start")
            t_wverify=$(lower "$(timed verify "$(z "$work/payload1.bz2")")" "$t_wverify")
            rm -rf "$work/wout"
            t_wextract=$(lower "$(timed extract "$(z "$work/payload1.bz2")" --install-path "$(z "$work/wout/install")" \
                --sample-path Examples --temporary-path "$(z "$work/wout/work")" \
                --folders-root "$(z "$work/wout/shell")")" "$t_wextract")
        done
        printf '   %-10s %12s  (a start of the program alone, included below)\n' start "$(seconds "$t_start")"
        printf '   %-10s %12s  ratio %s, %s without the start\n' verify "$(seconds "$t_wverify")" \
            "$(ratio "$t_wverify" "$t_bzip2")" "$(ratio "$(calc "$t_wverify - $t_start")" "$t_bzip2")"
        printf '   %-10s %12s  ratio %s, %s without the start\n' extract "$(seconds "$t_wextract")" \
            "$(ratio "$t_wextract" "$t_bzip2")" "$(ratio "$(calc "$t_wextract - $t_start")" "$t_bzip2")"
        wineserver -k >/dev/null 2>&1 || true
    )
fi

peak_heap() {  # archive label
    local out=$work/heap-${2//[^a-z0-9]/_}
    rm -rf "$work/hout"
    # From the work folder, so that no profile can land in the source tree.
    (cd "$work" && heaptrack -o "$out" "$tool" $(extract_args "$1" "$work/hout") >/dev/null 2>&1)
    local report peak largest directory
    report=$(heaptrack_print -f "$out".* 2>/dev/null)
    peak=$(sed -n 's/^peak heap memory consumption: *//p' <<<"$report")
    # The largest consumer at the peak, and where it comes from.
    largest=$(awk '/^PEAK MEMORY CONSUMERS/ { getline a; getline b; sub(/ peak memory consumed.*/, "", a); print a " in " b; exit }' <<<"$report")
    directory=$({ bzip2 -dc "$1" || true; } | head -c 8 | od -An -tu8 | tr -d ' ')
    printf '   %-8s peak heap %-7s largest part %s; directory %s bytes\n' "$2" "$peak" "$largest" "$directory"
    rm -f "$out".*
}

echo "== peak heap of extract (heaptrack)"
peak_heap "$work/payload1.bz2" "1x"
"$tool" pack "$work/src1/manifest.txt" "$work/payload1b1.bz2" --block-size 1 >/dev/null
peak_heap "$work/payload1b1.bz2" "1x, -1"
if [ "$large" = 1 ]; then
    rm -rf "$work/src1" "$work/out"
    make_payload "$work/src10" 10
    "$tool" pack "$work/src10/manifest.txt" "$work/payload10.bz2" >/dev/null
    rm -rf "$work/src10"
    echo "   10x payload: $(bzip2 -dc "$work/payload10.bz2" | wc -c) bytes decompressed"
    peak_heap "$work/payload10.bz2" "10x"
fi
echo "   (\"-1\": the same payload packed with bzip2 blocks of 100 kB instead of 900 kB: the"
echo "    decompressor's own tables, allocated once by libbzip2, shrink from about 3.5 MB)"

false_signatures
