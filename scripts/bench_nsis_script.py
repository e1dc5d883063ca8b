#!/usr/bin/env python3
"""Writes an NSIS script that installs the files of a payload manifest where
the setup program would put them: the peer a maker would pick instead.

    bench_nsis_script.py MANIFEST COMPRESSOR OUTPUT.exe > script.nsi

COMPRESSOR is bzip2 or lzma, always solid. The script installs silently into
the same folders (the temporary files into a working folder under $TEMP,
deleted at the end as the setup program does).
"""
import os, sys

manifest, compressor, output = sys.argv[1:4]
base = os.path.dirname(os.path.abspath(manifest))
places = {
    '<InstallPath>': r'$PROGRAMFILES\Veltrand Works\Lumenix 8',
    '<CommonData>': r'$APPDATA',
    '<SamplePath>': r'$DOCUMENTS\Lumenix 8 Examples',
    '<Temporary>': r'$TEMP\lumenix-nsis-work',
}

def folder_of(destination):
    for placeholder, nsis in places.items():
        if destination.startswith(placeholder):
            return nsis + destination[len(placeholder):]
    raise SystemExit('unknown destination: ' + destination)

print('Unicode true')
print('SetCompressor /SOLID ' + compressor)
print('OutFile "{}"'.format(output))
print('RequestExecutionLevel admin')
print('SilentInstall silent')
print('Section')
print('SetShellVarContext all')
current = None
for line in open(manifest, encoding='utf-8'):
    source, destination, kind = line.rstrip('\n').split('\t')
    folder = folder_of(destination)
    if folder != current:
        print('SetOutPath "{}"'.format(folder))
        current = folder
    print('File "/oname={}" "{}"'.format(os.path.basename(source).split('_', 1)[1], os.path.join(base, source)))
print(r'SetOutPath "$TEMP"')
print(r'RMDir /r "$TEMP\lumenix-nsis-work"')
print('SectionEnd')
