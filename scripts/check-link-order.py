#!/usr/bin/env python3
"""Fails when a folder's library calls code of a folder above it.

Each folder of the program is a static library (libfolder_<name>.a). A
static link resolves a call up the order whenever the called object was
pulled in for another reason, so the link alone does not catch every such
call: this reads the symbols of the built libraries instead. A symbol that a
folder's library uses and that neither it nor a folder below it defines, but
a folder above it does, is a call up the order. Symbols from outside the
program (the C++ library, Windows, libbzip2) are not the program's concern.
Run after a build: scripts/check-link-order.py <build tree> [nm]
"""
import importlib.util
import pathlib
import subprocess
import sys

here = pathlib.Path(__file__).resolve().parent
spec = importlib.util.spec_from_file_location("check_layers", here / "check-layers.py")
layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(layers)


def symbols(nm, archive, undefined):
    flags = ["--undefined-only"] if undefined else ["--defined-only", "--extern-only"]
    out = subprocess.run([nm, *flags, str(archive)], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and not line.endswith(":"):
            names.add(fields[-1])
    return names


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tree = pathlib.Path(sys.argv[1])
    nm = sys.argv[2] if len(sys.argv) > 2 else "nm"
    folders = layers.ORDER + list(layers.BESIDE)
    defined, used = {}, {}
    for folder in folders:
        archive = tree / f"libfolder_{folder}.a"
        if archive.exists():  # a folder without code for this tree has no archive
            defined[folder] = symbols(nm, archive, False)
            used[folder] = symbols(nm, archive, True)
    faults = []
    for folder in used:
        allowed = layers.allowed(folder)
        below = set().union(*(defined[f] for f in defined if f in allowed))
        for other in defined:
            if other in allowed:
                continue
            for name in sorted((used[folder] & defined[other]) - below):
                faults.append(f"{folder}/ uses {name}, which {other}/ defines")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} calls up the order in {tree}")
        return 1
    print(f"link order: no folder of {tree} calls a folder above it ({len(used)} libraries read)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
