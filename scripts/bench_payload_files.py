#!/usr/bin/env python3
"""Writes the files of a payload shaped like the shipped one and its manifest.

    bench_payload_files.py FOLDER SCALE [PROGRAMS]

82 files (21, 1, 1, 25, 28 and 6 of kinds 0 to 5), about 54 MB at scale 1,
text-like and incompressible content from a fixed seed; SCALE multiplies every
size. FOLDER/manifest.txt lists them in the payload tool's manifest format.
With PROGRAMS, a folder holding Lumenix.exe, Uninstall.exe, DSETUP.dll and
dsetup32.dll, those files start with these programs (the rest of their size
follows them), so that the setup program can run every step with them.
"""
import os, random, sys
folder, scale = sys.argv[1], int(sys.argv[2])
programs = sys.argv[3] if len(sys.argv) > 3 else None
rng = random.Random(20261215)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9))) for _ in range(3000)]

def text(size):
    out, n = [], 0
    while n < size:
        line = ' '.join(rng.choices(words, k=rng.randint(4, 14))) + '\n'
        out.append(line)
        n += len(line)
    return ''.join(out).encode()[:size]

def content(size, compressible):
    # Blocks of 64 KiB, each either text-like or random, in the given proportion.
    parts, n = [], 0
    while n < size:
        block = min(65536, size - n)
        parts.append(text(block) if rng.random() < compressible else rng.randbytes(block))
        n += block
    return b''.join(parts)

# kind, count, size of each, share of compressible content, destination, name pattern
shape = [
    (0, 21, 640000, 0.7, r'<InstallPath>\Lang', 'Lumenix.{:02d}.dll'),
    (1, 1, 11000000, 0.5, r'<InstallPath>', 'Lumenix.exe'),
    (2, 1, 600000, 0.6, r'<InstallPath>', 'Uninstall.exe'),
    (3, 25, 96000, 0.9, r'<CommonData>\Veltrand Works\Lumenix 8', 'data{:02d}.xml'),
    (4, 28, 560000, 0.2, r'<SamplePath>', 'sample{:02d}.lmx'),
]
dx = [('DSETUP.dll', 100000), ('dsetup32.dll', 1500000), ('dxdllreg_x86.cab', 120000),
      ('dxupdate.cab', 3200000), ('Jun2010_D3DCompiler_43_x86.cab', 2400000), ('Jun2010_d3dx9_43_x86.cab', 3700000)]
lines = []
os.makedirs(os.path.join(folder, 'files'), exist_ok=True)
def add(kind, name, destination, data):
    program = os.path.join(programs, name) if programs else None
    if program and os.path.isfile(program):
        with open(program, 'rb') as f:
            code = f.read()
        data = code + data[len(code):]
    source = 'files/k{}_{}'.format(kind, name)
    with open(os.path.join(folder, source), 'wb') as f:
        f.write(data)
    lines.append('{}\t{}\t{}\n'.format(source, destination, kind))
for kind, count, size, compressible, destination, pattern in shape:
    for i in range(count):
        add(kind, pattern.format(i), destination, content(size * scale, compressible))
for name, size in dx:
    add(5, name, '<Temporary>', content(size * scale, 0.0))
with open(os.path.join(folder, 'manifest.txt'), 'w', encoding='utf-8') as f:
    f.writelines(lines)
