#!/usr/bin/env python3
"""Draws the page's home-screen icons: a barred cell window with an orange suit behind the bars
and a green coin, on the game's dark slate. Everything is shapes measured per pixel (signed
distances, edges smoothed over one pixel), written as PNG with the standard library alone.

  app/web/make_icons.py [OUT_DIR]    (default: app/web/site/icons beside this script)

Writes icon-192.png and icon-512.png (rounded, for browsers and the manifest), maskable-512.png
(full bleed, the picture inside the middle 80% that launchers may cut to any shape) and
icon-180.png (the square a phone's home screen rounds itself)."""

import math
import os
import struct
import sys
import zlib

SLATE = (0x22, 0x30, 0x3F)
SLATE_LIGHT = (0x35, 0x48, 0x5C)
WALL = (0x8A, 0x93, 0x9C)
SUIT = (0xF2, 0x8C, 0x28)
SUIT_DARK = (0xC9, 0x6A, 0x12)
BAR = (0xD9, 0xDE, 0xE3)
BAR_SHADE = (0x7C, 0x86, 0x90)
CASH = (0x3C, 0xB0, 0x43)
CASH_DARK = (0x23, 0x7A, 0x2A)


def box(px, py, cx, cy, hw, hh, r=0.0):
    """Signed distance to a rounded box centred at (cx, cy) with half sizes hw, hh."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def cover(d, pixel):
    """Coverage of a shape at signed distance d, its edge smoothed over one pixel."""
    return min(max(0.5 - d / pixel, 0.0), 1.0)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def shade(u, v, pixel):
    """The colour at (u, v) in the picture's own square, 0..1 with v down."""
    # Background: the slate, lighter towards the top.
    c = mix(SLATE_LIGHT, SLATE, min(max(v, 0.0), 1.0))
    # The wall around the cell window.
    c = mix(c, WALL, cover(box(u, v, 0.5, 0.46, 0.34, 0.30, 0.06), pixel))
    # The cell's dark inside.
    c = mix(c, SLATE, cover(box(u, v, 0.5, 0.46, 0.28, 0.24, 0.03), pixel))
    # The inmate in orange behind the bars: head and shoulders.
    c = mix(c, SUIT, cover(circle(u, v, 0.5, 0.38, 0.085), pixel))
    shoulders = max(box(u, v, 0.5, 0.62, 0.17, 0.14, 0.09), v - 0.70)
    c = mix(c, SUIT_DARK, cover(shoulders, pixel))
    # Five bars with a crossbar; each bar lit on its left half.
    for i in range(5):
        x = 0.5 + (i - 2) * 0.105
        d = box(u, v, x, 0.46, 0.018, 0.25, 0.012)
        c = mix(c, BAR_SHADE, cover(d, pixel))
        c = mix(c, BAR, cover(max(d, u - x), pixel))
    c = mix(c, BAR, cover(box(u, v, 0.5, 0.33, 0.29, 0.014, 0.01), pixel))
    # The coin the cell earns, over the wall's corner.
    c = mix(c, CASH_DARK, cover(circle(u, v, 0.76, 0.74, 0.125), pixel))
    c = mix(c, CASH, cover(circle(u, v, 0.76, 0.74, 0.10), pixel))
    dollar = max(box(u, v, 0.76, 0.74, 0.012, 0.07), -box(u, v, 0.76, 0.74, 0.05, 0.05))
    stroke = min(box(u, v, 0.76, 0.74, 0.045, 0.012),
                 box(u, v, 0.76, 0.70, 0.045, 0.012), box(u, v, 0.76, 0.78, 0.045, 0.012),
                 box(u, v, 0.73, 0.72, 0.012, 0.03), box(u, v, 0.79, 0.76, 0.012, 0.03))
    c = mix(c, BAR, cover(min(dollar, stroke), pixel))
    return c


def draw(size, inset, rounded):
    """RGBA rows: the picture scaled into the middle (1 - 2 inset) of the square; `rounded` cuts
    the square's corners (transparent), else the slate fills to the edges."""
    rows = []
    pixel = 1.0 / (size * (1.0 - 2.0 * inset))
    for y in range(size):
        row = bytearray()
        for x in range(size):
            sx, sy = (x + 0.5) / size, (y + 0.5) / size
            u = (sx - inset) / (1.0 - 2.0 * inset)
            v = (sy - inset) / (1.0 - 2.0 * inset)
            r, g, b = shade(u, v, pixel)
            alpha = 1.0
            if rounded:
                alpha = cover(box(sx, sy, 0.5, 0.5, 0.5, 0.5, 0.18), 1.0 / size)
            row += bytes((round(r), round(g), round(b), round(alpha * 255)))
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "site", "icons")
    os.makedirs(out, exist_ok=True)
    for name, size, inset, rounded in (("icon-192.png", 192, 0.0, True),
                                       ("icon-512.png", 512, 0.0, True),
                                       ("maskable-512.png", 512, 0.1, False),
                                       ("icon-180.png", 180, 0.0, False)):
        write_png(os.path.join(out, name), size, draw(size, inset, rounded))
        print(f"make_icons: {os.path.join(out, name)}")


if __name__ == "__main__":
    main()
