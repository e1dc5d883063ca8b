# Environment for every Wine run of this project (sourced, not run).
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Where 32-bit programs run through qemu's user-mode emulator: a 2 GiB address
# space (what a 32-bit program without the large-address flag has anyway)
# keeps Wine from probing the upper half page by page.
export QEMU_RESERVED_VA=${QEMU_RESERVED_VA:-0x81000000}
export LUMENIX_DEPS=${LUMENIX_DEPS:-/opt/lumenix-deps}
