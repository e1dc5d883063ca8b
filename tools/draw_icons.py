#!/usr/bin/env python3
"""Draws the program's icons as .ico files (32-bit colour with alpha).

The application icon: a deep-blue rounded square with a bright lens whose
rays fan out to the upper right, the "lumen" of the product's name.
The flag icons of the language list (tools/flags.py): flag_<name>.ico, each
with a 16 x 12 image and an 18 x 12 one, the size of the start page's image
list, so that a list that reloads the icon at its own size gets a flag drawn
for it instead of a stretched one; and the flag drawn for the larger display
scales (125, 150 and 200 percent: 20 x 15, 24 x 18, 32 x 24), which the
start page picks by its scale.
Run it again after changing a drawing: python3 tools/draw_icons.py resources/icons
"""
import math
import struct
import sys
from pathlib import Path

import flags

SUPERSAMPLE = 4


def rounded_square(x, y, size, radius):
    """Inside test of a rounded square [0, size) with corner radius."""
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def app_pixel(x, y, size):
    """Colour (r, g, b, a) at point (x, y) in [0, size) of the application icon."""
    if not rounded_square(x, y, size, size * 0.18):
        return (0, 0, 0, 0)
    # Background: vertical gradient from deep blue to indigo.
    t = y / size
    r, g, b = 20 + 30 * t, 60 - 20 * t, 140 + 40 * t
    cx, cy = size * 0.42, size * 0.58
    d = math.hypot(x - cx, y - cy)
    # Rays towards the upper right.
    angle = math.atan2(cy - y, x - cx)
    if d > size * 0.2 and -0.2 < angle < 1.8:
        ray = (math.cos(angle * 9) + 1) / 2
        if ray > 0.75:
            k = min(1.0, (ray - 0.75) * 4) * max(0.0, 1 - d / (size * 0.62))
            r, g, b = r + (255 - r) * k, g + (214 - g) * k, b + (90 - b) * k
    # The lens: a warm disc with a white core.
    lens = size * 0.24
    if d <= lens:
        k = d / lens
        r, g, b = 255, 250 - 60 * k, 235 - 175 * k
    return (r, g, b, 255)


def render(pixel, size):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    r, g, b, a = pixel(px + (sx + 0.5) / SUPERSAMPLE, py + (sy + 0.5) / SUPERSAMPLE, size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SUPERSAMPLE * SUPERSAMPLE
            alpha = acc[3] / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(c / acc[3])) for c in acc[:3]) + (int(round(alpha)),))
        rows.append(row)
    return rows


def ico_image(rows):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA pixels, AND mask."""
    height, width = len(rows), len(rows[0])
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def write_ico(path, images):
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b'', b''
    for rows in images:
        data = ico_image(rows)
        w, h = len(rows[0]), len(rows)
        entries += struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    Path(path).write_bytes(directory + entries + blobs)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else 'resources/icons')
    out.mkdir(parents=True, exist_ok=True)
    write_ico(out / 'app.ico', [render(app_pixel, s) for s in (16, 24, 32, 48, 64)])
    for _, name, draw in flags.FLAGS:
        sizes = ((16, 12), (18, 12), (20, 15), (24, 18), (32, 24))
        write_ico(out / f'flag_{name}.ico', [draw(w, h).framed() for w, h in sizes])


if __name__ == '__main__':
    main()
