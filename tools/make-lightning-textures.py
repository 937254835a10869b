#!/usr/bin/env python3
# Writes the storm's textures into game/data/lightning: the bolt strip
# (64 x 16 RGBA, white along its middle row and fading to clear at both
# edges across v, the same along u so it repeats once per bolt step), the
# flash at a weather bolt's top (64 x 64, a bright centre fading to clear at
# its circle's edge) and the glow along it (64 x 64, a soft band along the
# middle that fades across). Run it again after changing a picture.
import math
import os
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data", "lightning")


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def white(alpha):
    return (255, 255, 255, max(0, min(255, int(round(alpha * 255)))))


def across(y, height, power):
    """1 on the middle row, 0 at the edges."""
    middle = (height - 1) / 2.0
    return max(0.0, 1.0 - abs(y - middle) / (middle + 0.5)) ** power


os.makedirs(root, exist_ok=True)
write_png(os.path.join(root, "bolt.png"), 64, 16, lambda x, y: white(across(y, 16, 1.5)))
write_png(os.path.join(root, "flash.png"), 64, 64,
          lambda x, y: white(max(0.0, 1.0 - math.hypot(x - 31.5, y - 31.5) / 32.0) ** 2))
write_png(os.path.join(root, "fuzzy.png"), 64, 64, lambda x, y: white(0.8 * across(y, 64, 2.0)))
