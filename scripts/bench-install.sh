#!/usr/bin/env bash
# The performance record of a whole installation (it prints figures; nothing
# here passes or fails):
#  - the installation procedure without the wizard, under Wine, on a payload
#    shaped like the shipped one (82 entries, about 54 MB), against the limit
#    of its design measured in the same prefix: two decompressions of the
#    payload and one write of its decompressed bytes; with the time spent in
#    the log box, the progress bar and the message pump; from the click on
#    Install to the end, for a click straight after the start and for one
#    after 10 s on the pages (the payload's verification done meanwhile),
#    and that run again without the journal of its changes, for the
#    journal's cost;
#  - the same files installed silently by NSIS installers (solid bzip2 and
#    solid LZMA) under Wine, in the same rounds, with the ratios to them;
#  - every time also as a ratio to `bzip2 -dc` of the payload on this machine;
#  - the peak memory of the installation under Wine (1x, and 10x unless
#    --no-large);
#  - the size of LumenixSetup.exe without its payload, stripped, and the time
#    from its start to its visible wizard.
#   scripts/bench-install.sh [--no-large] [--no-nsis]
# Needs the win32 tree (scripts/build.sh win32).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
large=1 nsis=1
for arg in "$@"; do
    case $arg in
        --no-large) large=0 ;;
        --no-nsis) nsis=0 ;;
        *) echo "usage: $0 [--no-large] [--no-nsis]" >&2; exit 2 ;;
    esac
done
# Windows need a display: without one the script runs itself under Xvfb.
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$@"; fi
bin=$root/build/win32/bin
for file in "$bin/install_bench.exe" "$bin/LumenixSetup.exe" "$bin/wizard_start_time.exe"; do
    [ -f "$file" ] || { echo "bench-install: $file is missing (scripts/build.sh win32)" >&2; exit 1; }
done
for tool in bzip2 python3 makensis xvfb-run; do
    command -v "$tool" >/dev/null || { echo "bench-install: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

source "$root/scripts/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumenix-bench-install.XXXXXX")
export WINEPREFIX=$work/prefix
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [ -n "${LUMENIX_BENCH_KEEP:-}" ] && { echo "bench-install: keeping $work"; return; }
    rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
z() { echo "Z:$1" | tr / '\\'; }
fresh_prefix() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    "$root/scripts/fresh-prefix.sh" "$WINEPREFIX" >/dev/null
    "$root/scripts/wine-start.sh"
}
# Runs a Windows program with a time limit; prints its output.
run() { timeout --kill-after=10 1800 wine "$@" 2>/dev/null | tr -d '\r'; }
field() { sed -n "s/^$1: *\([0-9.]*\) s.*/\1/p"; }

echo "== machine: $(nproc) processors, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(date -u +%Y-%m-%d)"
[ -n "${QEMU_RESERVED_VA:-}" ] && echo "   32-bit code runs emulated (qemu-user) here: Wine times are not a real machine's"

echo "== the payload (fixed seed)"
python3 "$root/scripts/bench_payload_files.py" "$work/src" 1
"$root/build/win32/native_tools/bin/payload_tool" pack "$work/src/manifest.txt" "$work/payload.bz2" >/dev/null
bytes=$(bzip2 -dc "$work/payload.bz2" | wc -c)
echo "   $bytes bytes decompressed, $(stat -c %s "$work/payload.bz2") compressed"

best=999999
for _ in 1 2 3; do
    s=$(now); bzip2 -dc "$work/payload.bz2" >/dev/null; e=$(now)
    best=$(awk "BEGIN { t = $e - $s; print (t < $best) ? t : $best }")
done
t_bzip2=$(calc "$best")
echo "   bzip2 -dc (native, best of three): $t_bzip2 s"
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $t_bzip2 }"; }

fresh_prefix
echo "== under Wine: start of a program"
s=$(now); run "$bin/install_bench.exe" >/dev/null || true; e=$(now)
t_start=$(calc "$e - $s")
echo "   $t_start s (not in the times measured inside the installation)"

if [ "$nsis" = 1 ]; then
    for compressor in bzip2 lzma; do
        python3 "$root/scripts/bench_nsis_script.py" "$work/src/manifest.txt" "$compressor" \
            "$work/nsis_$compressor.exe" >"$work/nsis_$compressor.nsi"
        makensis -V1 "$work/nsis_$compressor.nsi" >/dev/null
    done
fi

installation() {  # label [seconds on the pages before the click]
    local out t
    out=$(run "$bin/install_bench.exe" install "$payload" 'C:\bench\Lumenix' ${2:-})
    t=$(sed -n 's/^installation: *\([0-9.]*\) s.*/\1/p' <<<"$out")
    echo "== round $round: the installation under Wine, $1: $t s (ratio $(ratio "$t")), $(calc "$t / $t_limit") x the limit"
    sed 's/^/   /' <<<"$out" | tail -n +2
    eval "t_$3=$t"
}

# The machine's other work moves single figures by a fair part: two rounds,
# each in fresh prefixes, taking the measures in turn: the limit, the
# installation clicked straight through and after 10 s on the pages (the
# verification done meanwhile), and NSIS of the same files.
payload=$(z "$work/payload.bz2")
for round in 1 2; do
    [ "$round" = 1 ] || fresh_prefix
    limit_out=$(run "$bin/install_bench.exe" limit "$payload" "$bytes" "$(z "$work/scratch.bin")")
    t_limit=$(field limit <<<"$limit_out")
    echo "== round $round: the design's limit under Wine: $t_limit s (ratio $(ratio "$t_limit"))"
    sed 's/^/   /' <<<"$limit_out" | grep -v '^   limit'
    installation "clicked straight through" "" straight
    fresh_prefix
    installation "clicked after 10 s on the pages" 10 ahead
    fresh_prefix
    export LUMENIX_BENCH_NO_JOURNAL=1
    installation "clicked after 10 s on the pages, without the journal" 10 unjournaled
    unset LUMENIX_BENCH_NO_JOURNAL
    echo "== round $round: the journal of the run costs $(calc "$t_ahead / $t_unjournaled") x the run without it (target <= 1.05)"
    if [ "$nsis" = 1 ]; then
        for compressor in bzip2 lzma; do
            fresh_prefix
            s=$(now); run "$work/nsis_$compressor.exe" /S >/dev/null; e=$(now)
            t=$(calc "$e - $s - $t_start")
            eval "t_nsis_$compressor=$t"
            echo "== round $round: NSIS, solid $compressor, silent, under Wine: $t s without the program start (ratio $(ratio "$t")), $(stat -c %s "$work/nsis_$compressor.exe") bytes"
        done
        echo "== round $round: against NSIS solid bzip2: $(calc "$t_ahead / $t_nsis_bzip2") after 10 s on the pages (target <= 0.7)," \
            "$(calc "$t_straight / $t_nsis_bzip2") straight through (target <= 1.2);" \
            "against NSIS solid LZMA: $(calc "$t_ahead / $t_nsis_lzma") after 10 s (target <= 1)"
    fi
done

if [ "$large" = 1 ]; then
    echo "== peak memory of the installation under Wine, 10x payload"
    rm -rf "$work/src"
    python3 "$root/scripts/bench_payload_files.py" "$work/src10" 10
    "$root/build/win32/native_tools/bin/payload_tool" pack "$work/src10/manifest.txt" "$work/payload10.bz2" >/dev/null
    rm -rf "$work/src10"
    fresh_prefix
    run "$bin/install_bench.exe" install "$(z "$work/payload10.bz2")" 'C:\bench\Lumenix' |
        grep -E '^installation|^  peak' | sed 's/^ */   /' || echo "   the installation printed nothing"
    echo "   (1x: the figures of the installation above)"
fi

echo "== the setup program"
i686-w64-mingw32-strip -o "$work/stripped.exe" "$bin/LumenixSetup.exe"
payload_size=$(stat -c %s "$root/build/win32/payload/demo_payload.bz2")
echo "   stripped: $(stat -c %s "$work/stripped.exe") bytes with its demo payload of $payload_size bytes: $(( $(stat -c %s "$work/stripped.exe") - payload_size )) bytes without it (target < 1,500,000)"
fresh_prefix
wine "$bin/wizard_start_time.exe" "$(z "$bin/LumenixSetup.exe")" 3 2>/dev/null | tr -d '\r' | sed 's/^/   /'
