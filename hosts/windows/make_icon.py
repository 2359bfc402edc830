#!/usr/bin/env python3
"""Draws hosts/windows/kettochi.ico: the page's picture (a red drop in a
black screen with a white frame, web/page/icons/) as Windows shows an icon,
the frame filling the icon and the rest transparent, at every size Explorer,
the taskbar and a console window's title bar ask for (16 to 256 pixels, 20 and
40 for 125 % display scaling), each a 32-bit image with alpha, stored as PNG.

    hosts/windows/make_icon.py           writes kettochi.ico
    hosts/windows/make_icon.py --check   fails unless kettochi.ico is what it draws

The drawing is the same on every machine (no library but Python's), so the
committed icon can be checked against it.
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICON = os.path.join(HERE, "kettochi.ico")
SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
WHITE, BLACK, RED = (255, 255, 255), (0, 0, 0), (224, 27, 36)
# The drop within the frame, as the page's picture has it: its tip, and the
# round of its bottom, in parts of the frame's side.
TIP_Y, ROUND_Y, ROUND_R = 0.139, 0.605, 0.275
STROKE = 0.05  # the frame's width, in parts of its side
SAMPLES = 4    # a pixel's edge is smoothed from SAMPLES x SAMPLES points


def in_drop(x, y):
    """Whether (x, y), in parts of the frame's side, lies in the drop: its
    round bottom, or the point above it, bounded by the round's tangents
    from the tip."""
    cx, d = 0.5, ROUND_Y - TIP_Y
    if (x - cx) ** 2 + (y - ROUND_Y) ** 2 <= ROUND_R ** 2:
        return True
    sin = ROUND_R / d
    touch_y = ROUND_Y - ROUND_R * sin
    return TIP_Y <= y <= touch_y and abs(x - cx) <= (y - TIP_Y) * math.tan(math.asin(sin))


def pixels(size):
    """RGBA rows of the icon at `size`: the frame's square on whole pixels,
    so that its lines are sharp; the drop smoothed at its edge."""
    margin = max(1, round(size / 16))
    side = size - 2 * margin
    stroke = max(1, round(STROKE * side))
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            if not (margin <= px < size - margin and margin <= py < size - margin):
                row += bytes(4)
                continue
            inner = margin + stroke <= px < size - margin - stroke and margin + stroke <= py < size - margin - stroke
            if not inner:
                row += bytes(WHITE) + b"\xff"
                continue
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES - margin) / side
                    y = (py + (sy + 0.5) / SAMPLES - margin) / side
                    hits += in_drop(x, y)
            share = hits / (SAMPLES * SAMPLES)
            row += bytes(round(b + (r - b) * share) for r, b in zip(RED, BLACK)) + b"\xff"
        rows.append(bytes(row))
    return rows


def png(size):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in pixels(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon():
    images = [png(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        edge = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    drawn = icon()
    if sys.argv[1:] == ["--check"]:
        with open(ICON, "rb") as f:
            if f.read() != drawn:
                raise SystemExit(f"{ICON} is not what {os.path.basename(__file__)} draws: run it")
        return
    if sys.argv[1:]:
        raise SystemExit(__doc__)
    with open(ICON, "wb") as f:
        f.write(drawn)


if __name__ == "__main__":
    main()
