#!/usr/bin/env python3
"""Fails when the program changes the file system by a path outside the file layer.

The setup program and the uninstaller run elevated. Someone else may rename
a folder on the way to a path, or turn it into a link, between a check and
the act: every creation, deletion, rename, copy and change of attributes or
rights therefore happens relative to a folder that the program holds, in
guarded_files/, and nowhere else is there a call that does one of them by a
path. Tests and tools are not checked.
Run from anywhere: scripts/check-path-changes.py [source root]
"""
import pathlib
import re
import sys

# The program's folders; the file layer itself is where such acts live.
CHECKED = ["winsys", "text", "product", "records", "install", "ui", "app", "uninstaller"]
SOURCES = {".h", ".hpp", ".cpp", ".c"}

WIN32 = r"(?:CreateDirectory(?:Ex)?|DeleteFile|RemoveDirectory|SetFileAttributes|MoveFile(?:Ex|WithProgress)?" \
        r"|CopyFile(?:Ex|2)?|ReplaceFile|CreateHardLink|CreateSymbolicLink|SetNamedSecurityInfo|SetFileSecurity" \
        r"|SHFileOperation|SHCreateDirectory(?:Ex)?)[AW]?"
CRT = r"(?:_wremove|_wrename|_wmkdir|_wrmdir|_wchmod|_wunlink)"
STD = r"(?:std::filesystem|fs)::(?:create_directory|create_directories|create_directory_symlink|create_symlink" \
      r"|create_hard_link|remove|remove_all|rename|copy|copy_file|copy_symlink|permissions|resize_file" \
      r"|last_write_time)"
# What is still done by a path, each to be moved into the file layer: the
# file and the call, so that nothing new joins them unnoticed. Empty now; a
# pair put here fails the check as soon as its call is gone.
REMAINING: set[tuple[str, str]] = set()

CALL = re.compile(r"(?<![\w:])(?:::)?(" + WIN32 + r"|" + CRT + r")\s*\(|(" + STD + r")\s*\(")
COMMENT = re.compile(r"//.*$")


def faults_in(path):
    found = []
    in_block = False
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        code = line
        if in_block:
            end = code.find("*/")
            if end < 0:
                continue
            code, in_block = code[end + 2:], False
        code = re.sub(r"/\*.*?\*/", "", code)
        if "/*" in code:
            code, in_block = code[: code.index("/*")], True
        code = COMMENT.sub("", re.sub(r'"(?:[^"\\]|\\.)*"', '""', code))
        for match in CALL.finditer(code):
            found.append((number, match.group(1) or match.group(2)))
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = []
    remaining = set()
    for folder in CHECKED:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCES and path.is_file():
                name = path.relative_to(root).as_posix()
                for number, call in faults_in(path):
                    if (name, call) in REMAINING:
                        remaining.add((name, call))
                    else:
                        faults.append(f"{name}:{number}: {call} changes the file system by a path")
    for name, call in sorted(REMAINING - remaining):
        faults.append(f"{name}: no longer calls {call}: take it off the list of what remains")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} changes by path outside guarded_files/: create, delete, rename, copy and change "
              "attributes or rights relative to a held folder there")
        return 1
    listed = f" but the {len(remaining)} listed as remaining" if remaining else ""
    print(f"path changes: none outside guarded_files/{listed}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
