#!/usr/bin/env python3
# Writes the demonstration mission's terrain materials into
# game/data/terrains: "grass" and "rock", 256 x 256 RGB pictures that repeat
# without a seam (the terrain blends them, one repeat every 8 squares). Run
# it again after changing a picture.
import math
import os
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data", "terrains")


def write_rgb_png(path, size, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def wave(x, y, fx, fy, phase):
    # Whole periods across the picture, so that it tiles.
    return math.sin(2 * math.pi * (fx * x + fy * y) / 256 + phase)


def grass(x, y):
    v = 0.5 * wave(x, y, 3, 5, 0.3) + 0.3 * wave(x, y, 11, -7, 1.1) + 0.2 * wave(x, y, 29, 23, 2.0)
    return (int(60 + 20 * v), int(130 + 35 * v), int(45 + 12 * v))


def rock(x, y):
    v = 0.5 * wave(x, y, 4, -3, 0.7) + 0.35 * wave(x, y, 13, 17, 0.2) + 0.15 * wave(x, y, 37, -31, 1.7)
    g = int(120 + 40 * v)
    return (g + 8, g, g - 10)


write_rgb_png(os.path.join(root, "grass.png"), 256, grass)
write_rgb_png(os.path.join(root, "rock.png"), 256, rock)
