#!/usr/bin/env python3
"""Where the time after the click on Install went, read from a /LOG= file.

    bench_log_breakdown.py LOG

Every time-stamped line starts a stretch that lasts until the next line; the
stretches between the run's first line ("Installation into ...") and its
last ("Installation complete ..." or "The installation failed") are summed
by step. Prints one line per step with its seconds, largest first.
"""
import re, sys
from datetime import datetime

stamp = re.compile(r'^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})Z (INFO|WARN|FAIL) (.*)$')
# The step a line belongs to, by its text; the first pattern that matches.
steps = [
    ('verification (waited for)', r'[Vv]erif'),
    ('working folder and journal', r'working folder|[Jj]ournal'),
    ('installation folder', r'[Ii]nstallation folder'),
    ('payload files', r'payload|\bFile\b|file "|bytes|CRC|[Ss]et aside|[Cc]opied|[Mm]oved'),
    ('shortcuts', r'[Ss]hortcut'),
    ('DirectX step', r'DirectX|dsetup|DSETUP'),
    ('Uninstall key', r'Uninstall (key|entry)|[Uu]ninstall\\\\'),
    ('product path', r'[Pp]roduct path'),
    ('registration run', r'[Rr]egistration'),
    ('uninstall log', r'[Uu]ninstall log'),
]

def step_of(text):
    for name, pattern in steps:
        if re.search(pattern, text):
            return name
    return 'other: ' + text[:60]

lines = []
with open(sys.argv[1], encoding='utf-8', errors='replace') as f:
    for line in f:
        m = stamp.match(line.rstrip('\r\n'))
        if m:
            lines.append((datetime.strptime(m.group(1), '%Y-%m-%dT%H:%M:%S.%f'), m.group(3)))
start = next((i for i, (_, t) in enumerate(lines) if t.startswith('Installation into')), None)
if start is None:
    print('no run in the log')
    sys.exit(0)
end = next((i for i in range(start, len(lines)) if lines[i][1].startswith(('Installation complete', 'The installation failed'))),
           len(lines) - 1)
sums = {}
for i in range(start, end):
    seconds = (lines[i + 1][0] - lines[i][0]).total_seconds()
    name = step_of(lines[i][1])
    sums[name] = sums.get(name, 0.0) + seconds
total = (lines[end][0] - lines[start][0]).total_seconds()
print('logged run: {:.3f} s'.format(total))
for name, seconds in sorted(sums.items(), key=lambda item: -item[1]):
    print('  {:<32} {:.3f} s'.format(name, seconds))
