#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its own.

The program's folders form one order; each may include only itself and the
folders below it. The uninstaller builds on the earlier installation and
what is below it.
Tests, tools and resources sit above everything and are not checked.
Run from anywhere: scripts/check-layers.py [source root]
"""
import pathlib
import re
import sys

# The order, lowest first. Written here once (and in the README's layout table).
ORDER = ["winsys", "language", "guarded_files", "text", "product", "records", "undo", "earlier_installation", "bzip2",
         "payload", "install", "window_kit", "ui", "app"]
# Folders beside the order: what each may include besides itself.
BESIDE = {"uninstaller": ORDER[: ORDER.index("earlier_installation") + 1]}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = {".h", ".hpp", ".cpp", ".c", ".rc"}


def allowed(folder):
    if folder in BESIDE:
        return set(BESIDE[folder]) | {folder}
    return set(ORDER[: ORDER.index(folder) + 1])


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    layered = set(ORDER) | set(BESIDE)
    faults = []
    for folder in sorted(layered):
        ok = allowed(folder)
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1).split("/")[0]
                if "/" in match.group(1) and target in layered and target not in ok:
                    faults.append(f"{path.relative_to(root)}:{number}: {folder}/ includes {match.group(1)}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} includes reach above their folder; the order is "
              + " < ".join(ORDER) + "; uninstaller/ builds on " + ", ".join(BESIDE["uninstaller"]))
        return 1
    print("layers: every include stays at or below its folder")
    return 0


if __name__ == "__main__":
    sys.exit(main())
