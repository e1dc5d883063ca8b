#!/usr/bin/env python3
"""Draws the picture of the wizard's left strip as a 24-bit .bmp.

The strip is 58 x 105 dialog units of the frame, 87 x 171 pixels at 96 dpi
with the dialogs' 8-point font on Windows. The picture is a card with
rounded corners on white: its control centres it and fills the rest with
the colour of the top-left pixel, white like the strip behind it, so that
it sits well in a strip of another size (another font or resolution).
It takes up the application icon's colours: a night-blue sky that turns to
indigo, a lens of light whose rays fan out, and soft bands of light low
down, like a horizon at dawn.
Run it again after changing the drawing:
python3 tools/draw_picture.py resources/bitmaps
"""
import math
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 87, 171
SUPERSAMPLE = 3
CORNER = 6.0
WHITE = (255, 255, 255)


def mix(a, b, k):
    return tuple(x + (y - x) * k for x, y in zip(a, b))


def sky(t):
    """The background at height t (0 at the top, 1 at the bottom)."""
    stops = [(0.0, (10, 28, 74)), (0.45, (26, 64, 150)), (1.0, (64, 38, 138))]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return stops[-1][1]


def inside_card(x, y):
    cx = min(max(x, CORNER), WIDTH - CORNER)
    cy = min(max(y, CORNER), HEIGHT - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def picture_pixel(x, y):
    w, h = WIDTH, HEIGHT
    if not inside_card(x, y):
        return WHITE
    colour = sky(y / h)
    cx, cy = w * 0.5, h * 0.36
    d = math.hypot(x - cx, y - cy)
    # Rays all around the lens, fading with the distance.
    angle = math.atan2(y - cy, x - cx)
    ray = (math.cos(angle * 14) + 1) / 2
    if ray > 0.72:
        k = min(1.0, (ray - 0.72) * 3.5) * max(0.0, 1 - d / (w * 0.95)) * 0.55
        colour = mix(colour, (255, 214, 120), k)
    # A halo, then the lens with its white core.
    lens = w * 0.15
    colour = mix(colour, (255, 230, 170), 0.45 * math.exp(-max(0.0, d - lens) / (w * 0.12)))
    if d <= lens:
        k = d / lens
        colour = (255, 250 - 60 * k, 235 - 175 * k)
    # Bands of light near the bottom.
    for base, amplitude, phase, strength in ((0.74, 4.0, 0.0, 0.28), (0.8, 5.0, 1.7, 0.22),
                                             (0.87, 3.5, 3.1, 0.16)):
        line = h * base + amplitude * math.sin(x / w * 2 * math.pi * 0.9 + phase)
        k = strength * math.exp(-((y - line) / 2.2) ** 2)
        colour = mix(colour, (170, 200, 255), k)
    # A few stars in the upper sky.
    for sx, sy, r in ((0.18, 0.08, 1.1), (0.8, 0.12, 1.3), (0.64, 0.04, 0.9), (0.1, 0.2, 0.8),
                      (0.88, 0.24, 0.9), (0.32, 0.15, 0.7)):
        k = math.exp(-(math.hypot(x - sx * w, y - sy * h) / r) ** 2)
        colour = mix(colour, (255, 255, 255), k)
    return colour


def render():
    rows = []
    n = SUPERSAMPLE
    for py in range(HEIGHT):
        row = []
        for px in range(WIDTH):
            acc = [0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    for i, c in enumerate(picture_pixel(px + (sx + 0.5) / n, py + (sy + 0.5) / n)):
                        acc[i] += c
            row.append(tuple(min(255, int(round(c / (n * n)))) for c in acc))
        rows.append(row)
    return rows


def write_bmp(path, rows):
    """A bottom-up 24-bit BMP, rows padded to four bytes."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = b''.join(bytes((b, g, r)) for (r, g, b) in row)
        pixels += line + bytes(stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    Path(path).write_bytes(header + info + bytes(pixels))


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else 'resources/bitmaps')
    out.mkdir(parents=True, exist_ok=True)
    write_bmp(out / 'picture.bmp', render())


if __name__ == '__main__':
    main()
