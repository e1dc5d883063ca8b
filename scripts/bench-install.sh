#!/usr/bin/env bash
# The performance record of a whole installation (it prints figures; nothing
# here passes or fails), all under Wine:
#  - the real LumenixSetup.exe with a payload shaped like the shipped one
#    (82 entries, about 54 MB, the product's stand-in programs at the start
#    of its programs) put into its resource, driven through its wizard as a
#    person drives it: Next on every page, Install clicked straight away and
#    after 10 s on the pages (the verification done meanwhile), the clock
#    stopped when the run has ended; with where the time after the click
#    went, read from the time-stamped lines of its /LOG= file, and the
#    program's peak commit;
#  - the same files installed silently by NSIS installers (solid bzip2 and
#    solid LZMA), in the same rounds, taken in turn, each in a fresh prefix,
#    with the ratios to them; a run much slower than the others of its kind
#    is named with its breakdown;
#  - every time also as a ratio to `bzip2 -dc` of the payload on this machine;
#  - the peak commit of the wizard's installation with a payload ten times
#    larger (unless --no-large);
#  - the size of LumenixSetup.exe without its payload, stripped, and the time
#    from its start to its visible wizard with the demo payload and with the
#    54 MB payload, against a program that only shows a window;
#  - with --procedure, the installation procedure without the wizard
#    (install_bench): the design's limit, the page operations and the cost
#    of the journal.
#   scripts/bench-install.sh [--no-large] [--no-nsis] [--procedure] [--rounds N]
# Needs the win32 tree (scripts/build.sh win32).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Windows need a display: without one the script runs itself under Xvfb.
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$@"; fi
large=1 nsis=1 procedure=0 rounds=3
while [ $# -gt 0 ]; do
    case $1 in
        --no-large) large=0 ;;
        --no-nsis) nsis=0 ;;
        --procedure) procedure=1 ;;
        --rounds) rounds=$2; shift ;;
        *) echo "usage: $0 [--no-large] [--no-nsis] [--procedure] [--rounds N]" >&2; exit 2 ;;
    esac
    shift
done
bin=$root/build/win32/bin
for file in "$bin/install_bench.exe" "$bin/LumenixSetup.exe" "$bin/wizard_start_time.exe" \
    "$bin/wizard_install_time.exe" "$bin/put_payload.exe" "$bin/stand_ins/Lumenix.exe"; do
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
    # The new prefix's files (and the installers just built) are written to
    # the disk now, not by the kernel in the middle of the next run.
    sync
}
# Runs a Windows program with a time limit; prints its output.
run() { timeout --kill-after=10 1800 wine "$@" 2>/dev/null | tr -d '\r'; }
field() { sed -n "s/^$1: *\([0-9.]*\) s.*/\1/p"; }

echo "== machine: $(nproc) processors, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(date -u +%Y-%m-%d)"
[ -n "${QEMU_RESERVED_VA:-}" ] && echo "   32-bit code runs emulated (qemu-user) here: Wine times are not a real machine's"

echo "== the payload (fixed seed)"
# The product's stand-in programs at the start of its programs, so that the
# setup program runs every step with them.
mkdir -p "$work/programs"
for program in stand_ins/Lumenix.exe:Lumenix.exe Uninstall.exe:Uninstall.exe stand_ins/DSetup.dll:DSETUP.dll \
    stand_ins/dsetup32.dll:dsetup32.dll; do
    i686-w64-mingw32-strip -o "$work/programs/${program#*:}" "$bin/${program%%:*}"
done
python3 "$root/scripts/bench_payload_files.py" "$work/src" 1 "$work/programs"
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
echo "   $t_start s (taken off the NSIS times, which include their start)"

echo "== the setup program with this payload in its resource"
run "$bin/put_payload.exe" "$(z "$bin/LumenixSetup.exe")" "$(z "$work/payload.bz2")" "$(z "$work/setup.exe")"
echo "   $(stat -c %s "$work/setup.exe") bytes"

if [ "$nsis" = 1 ]; then
    for compressor in bzip2 lzma; do
        python3 "$root/scripts/bench_nsis_script.py" "$work/src/manifest.txt" "$compressor" \
            "$work/nsis_$compressor.exe" >"$work/nsis_$compressor.nsi"
        makensis -V1 "$work/nsis_$compressor.nsi" >/dev/null
    done
fi

# One run of the wizard in a fresh prefix: its figures, and its breakdown
# kept for the summary.
wizard() {  # label ahead key
    local out t log=$work/log_$3_$round.txt
    fresh_prefix
    out=$(run "$bin/wizard_install_time.exe" "$(z "$work/setup.exe")" "$2" "$(z "$log")") || true
    t=$(sed -n 's/^click to done: *\([0-9.]*\) s.*/\1/p' <<<"$out")
    [ -n "$t" ] || { echo "== round $round: the wizard, $1: no result"; sed 's/^/   /' <<<"$out"; t=0; }
    echo "== round $round: the wizard, $1: $t s from the click to the end (ratio $(ratio "$t")), load average $(cut -d' ' -f1 /proc/loadavg)"
    grep -E '^(status|peak|start to)' <<<"$out" | sed 's/^/   /'
    python3 "$root/scripts/bench_log_breakdown.py" "$log" | tee "$work/breakdown_$3_$round.txt" | sed 's/^/   /'
    eval "t_$3_$round=$t"
    echo "$t" >>"$work/times_$3"
}

nsis_run() {  # compressor
    local s e t
    fresh_prefix
    s=$(now); run "$work/nsis_$1.exe" /S >/dev/null; e=$(now)
    t=$(calc "$e - $s - $t_start")
    echo "== round $round: NSIS, solid $1, silent: $t s without the program start (ratio $(ratio "$t")), $(stat -c %s "$work/nsis_$1.exe") bytes"
    eval "t_nsis_$1_$round=$t"
}

# The machine's other work moves single figures by a fair part: several
# rounds, each taking the measures in turn, each in fresh prefixes.
for round in $(seq 1 "$rounds"); do
    wizard "clicked straight through" 0 straight
    wizard "clicked after 10 s on the pages" 10 ahead
    if [ "$nsis" = 1 ]; then
        nsis_run bzip2
        nsis_run lzma
        eval "a=\$t_ahead_$round b=\$t_straight_$round nb=\$t_nsis_bzip2_$round nl=\$t_nsis_lzma_$round"
        echo "== round $round: against NSIS solid bzip2: $(calc "$a / $nb") after 10 s on the pages (target <= 0.6)," \
            "$(calc "$b / $nb") straight through (target <= 1.0); against NSIS solid LZMA: $(calc "$a / $nl") after 10 s (target <= 0.9)"
    fi
done

# A run more than 1.5 times the median of its kind is named, with its
# breakdown beside that of the median run.
for kind in straight ahead; do
    median=$(sort -n "$work/times_$kind" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    for round in $(seq 1 "$rounds"); do
        eval "t=\$t_${kind}_$round"
        if awk "BEGIN { exit !($t > 1.5 * $median) }"; then
            echo "== slow run: $kind, round $round: $t s against a median of $median s; its breakdown:"
            sed 's/^/   /' "$work/breakdown_${kind}_$round.txt"
        fi
    done
done

if [ "$large" = 1 ]; then
    echo "== peak commit of the wizard's installation, 10x payload"
    rm -rf "$work/src"
    python3 "$root/scripts/bench_payload_files.py" "$work/src10" 10 "$work/programs"
    "$root/build/win32/native_tools/bin/payload_tool" pack "$work/src10/manifest.txt" "$work/payload10.bz2" >/dev/null
    rm -rf "$work/src10"
    run "$bin/put_payload.exe" "$(z "$bin/LumenixSetup.exe")" "$(z "$work/payload10.bz2")" "$(z "$work/setup10.exe")"
    rm -f "$work/payload10.bz2"
    fresh_prefix
    run "$bin/wizard_install_time.exe" "$(z "$work/setup10.exe")" 0 "$(z "$work/log10.txt")" |
        grep -E '^(click|status|peak)' | sed 's/^/   /' || echo "   the installation printed nothing"
    rm -f "$work/setup10.exe"
    echo "   (1x: the peak commit of the runs above)"
fi

echo "== the setup program"
i686-w64-mingw32-strip -o "$work/stripped.exe" "$bin/LumenixSetup.exe"
payload_size=$(stat -c %s "$root/build/win32/payload/demo_payload.bz2")
echo "   stripped: $(stat -c %s "$work/stripped.exe") bytes with its demo payload of $payload_size bytes: $(( $(stat -c %s "$work/stripped.exe") - payload_size )) bytes without it (target < 1,500,000)"
for setup in "$bin/LumenixSetup.exe" "$work/setup.exe"; do
    fresh_prefix
    echo "   $( [ "$setup" = "$work/setup.exe" ] && echo "with the 54 MB payload" || echo "with the demo payload"):"
    wine "$bin/wizard_start_time.exe" "$(z "$setup")" 5 2>/dev/null | tr -d '\r' | sed 's/^/     /'
done

if [ "$procedure" = 1 ]; then
    echo "== the installation procedure without the wizard (install_bench), for its own breakdown"
    payload=$(z "$work/payload.bz2")
    fresh_prefix
    limit_out=$(run "$bin/install_bench.exe" limit "$payload" "$bytes" "$(z "$work/scratch.bin")")
    echo "   the design's limit: $(field limit <<<"$limit_out") s"
    sed 's/^/   /' <<<"$limit_out" | grep -v '^   limit'
    for journal in with without; do
        fresh_prefix
        [ "$journal" = without ] && export LUMENIX_BENCH_NO_JOURNAL=1
        run "$bin/install_bench.exe" install "$payload" 'C:\bench\Lumenix' 10 | sed 's/^/   /'
        unset LUMENIX_BENCH_NO_JOURNAL
    done
fi
