#!/usr/bin/env bash
# Installs everything the build and the tests need: the mingw-w64 cross
# compiler, Wine (64-bit prefix with wine32), Xvfb, Boost headers, GoogleTest,
# osslsigncode and openssl (the programs' signatures), libbzip2 built for
# mingw from Debian's source package, and a template Wine prefix. Idempotent:
# returns within a second when everything is present.
set -euo pipefail

deps=${LUMENIX_DEPS:-/opt/lumenix-deps}
mingw_cc=i686-w64-mingw32-gcc-posix
packages=(wine wine32:i386 wine64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          mingw-w64-tools xvfb xauth imagemagick libboost-dev libbz2-dev
          googletest libgtest-dev cmake ninja-build g++ clang bzip2 dpkg-dev
          heaptrack nsis lbzip2 osslsigncode openssl)

log() { printf 'setup: %s\n' "$*" >&2; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing_packages() {
    local p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages)
    [ -z "$missing" ] && return 0
    log "installing: $(echo $missing)"
    dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
}

# Debian's source entries, derived from the machine's own binary entries.
enable_source_packages() {
    local src=/etc/apt/sources.list.d/debian-sources-src.sources
    [ -f "$src" ] && return 0
    local own=/etc/apt/sources.list.d/debian.sources
    [ -f "$own" ] || { log "no $own to derive source entries from"; return 1; }
    sed 's/^Types: *deb$/Types: deb-src/' "$own" | as_root tee "$src" >/dev/null
    as_root apt-get update -qq
}

build_bzip2_for_mingw() {
    local out=$deps/mingw-i686
    # One section per function and no unwind tables (the linker keeps every
    # function that an unwind table names), so that a program that only
    # decompresses links none of the compressor; a library built with other
    # flags is built again.
    local flags="-O2 -D_FILE_OFFSET_BITS=64 -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables"
    [ -f "$out/lib/libbz2.a" ] && [ -f "$out/include/bzlib.h" ] &&
        [ "$(cat "$out/lib/libbz2.flags" 2>/dev/null)" = "$flags" ] && return 0
    enable_source_packages
    local work
    work=$(mktemp -d)
    (cd "$work" && apt-get source -qq bzip2 >/dev/null 2>&1)
    local dir
    dir=$(find "$work" -maxdepth 1 -type d -name 'bzip2-*' | head -n 1)
    [ -n "$dir" ] || { log "apt-get source bzip2 gave no source tree"; return 1; }
    mkdir -p "$out/lib" "$out/include" "$work/obj"
    local f
    for f in blocksort huffman crctable randtable compress decompress bzlib; do
        # shellcheck disable=SC2086
        "$mingw_cc" $flags -c "$dir/$f.c" -o "$work/obj/$f.o"
    done
    rm -f "$out/lib/libbz2.a"
    i686-w64-mingw32-ar rcs "$out/lib/libbz2.a" "$work"/obj/*.o
    echo "$flags" >"$out/lib/libbz2.flags"
    cp "$dir/bzlib.h" "$out/include/"
    rm -rf "$work"
    log "built libbz2 for mingw in $out"
}

# The cross compiler must see Boost but never the host's /usr/include.
expose_boost() {
    local inc=$deps/boost-include
    [ -L "$inc/boost" ] && return 0
    mkdir -p "$inc"
    ln -sfn /usr/include/boost "$inc/boost"
}

# Some virtual machines (paravirtualised guests) cannot run 32-bit x86 code at
# all, so Wine's 32-bit loader fails with "Exec format error". There the
# kernel is told to run 32-bit ELF programs through qemu's user-mode emulator;
# scripts/wine-env.sh limits the emulated address space, which keeps Wine's
# start-up in the emulator at a few seconds instead of a minute.
#
# The emulator must be one that gives each thread its own descriptor table:
# qemu before 8 shares one table among the threads of a process, so the
# thread-local segments of two threads (Wine's %fs for each thread's TEB,
# glibc's %gs) collide and a program with two busy threads dies. Debian 12's
# qemu-user is 7.2; its backports suite has a current one, of which only the
# qemu-i386 program is unpacked into the dependencies folder.
qemu=$deps/qemu/qemu-i386
binfmt=/proc/sys/fs/binfmt_misc

# shellcheck disable=SC1091
release_codename() { (. /etc/os-release && echo "$VERSION_CODENAME"); }

binfmt_interpreter() { sed -n 's/^interpreter //p' "$binfmt/qemu-i386" 2>/dev/null; }

wine_runs() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

# The backports suite of the release this machine runs, from the same
# archive as the machine's own sources.
enable_backports() {
    local list=/etc/apt/sources.list.d/debian-backports.sources
    [ -f "$list" ] && return 0
    local own=/etc/apt/sources.list.d/debian.sources codename
    [ -f "$own" ] || { log "no $own to derive the backports suite from"; return 1; }
    codename=$(release_codename)
    # The stanza whose suites hold the release itself (not its security suite).
    awk -v release="$codename" '
        BEGIN { RS = ""; ORS = "\n\n" }
        $0 ~ "Suites:[^\n]*[[:space:]]" release "([[:space:]]|$)" {
            sub("Suites:[^\n]*", "Suites: " release "-backports"); print; exit
        }' "$own" | as_root tee "$list" >/dev/null
    [ -s "$list" ] || { as_root rm -f "$list"; log "no stanza for $codename in $own"; return 1; }
    as_root apt-get update -qq
}

fetch_thread_safe_qemu() {
    [ -x "$qemu" ] && return 0
    enable_backports
    local work
    work=$(mktemp -d)
    # apt downloads as its own unprivileged user where it has one.
    if id _apt >/dev/null 2>&1; then as_root chown _apt "$work"; fi
    (cd "$work" && apt-get download -qq "qemu-user/$(release_codename)-backports" >/dev/null)
    mkdir -p "$(dirname "$qemu")"
    dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb | tar -x -O ./usr/bin/qemu-i386 >"$qemu.new"
    chmod 755 "$qemu.new"
    "$qemu.new" --version | head -n 1 >&2
    mv "$qemu.new" "$qemu"
    rm -rf "$work"
}

enable_32bit_programs() {
    [ -f "$binfmt/register" ] || as_root mount -t binfmt_misc binfmt_misc "$binfmt"
    if [ -f "$binfmt/qemu-i386" ]; then
        if [ "$(binfmt_interpreter)" = "$qemu" ]; then
            wine_runs && return 0
        else
            # Another emulator: is it needed at all?
            echo 0 | as_root tee "$binfmt/qemu-i386" >/dev/null
            if wine_runs; then
                echo 1 | as_root tee "$binfmt/qemu-i386" >/dev/null
                return 0
            fi
        fi
        log "replacing the emulator of 32-bit programs ($(binfmt_interpreter))"
        echo -1 | as_root tee "$binfmt/qemu-i386" >/dev/null
    fi
    wine_runs && return 0
    fetch_thread_safe_qemu
    log "running 32-bit programs through $qemu"
    printf '%s' ":qemu-i386:M::\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$qemu:F" \
        | as_root tee "$binfmt/register" >/dev/null
    wine_runs || { log "32-bit programs still cannot run"; return 1; }
}

make_wine_template() {
    local prefix=$deps/wine-template
    [ -f "$prefix/.complete" ] && return 0
    rm -rf "$prefix"
    log "creating the template Wine prefix"
    (
        source "$(dirname "$0")/wine-env.sh"
        export WINEPREFIX=$prefix WINEARCH=win64
        wineboot -i </dev/null >/dev/null 2>&1
        wineserver -w
    )
    touch "$prefix/.complete"
}

install_packages
mkdir -p "$deps"
enable_32bit_programs
build_bzip2_for_mingw
expose_boost
make_wine_template
