#!/usr/bin/env python3
# Writes the replicators' art into game/data/foliage: the grass billboard
# (64 x 64 RGBA, green blades that thin toward their tips over a clear
# background), the rock's skin (32 x 32, grey with darker flecks; beside its
# shape in game/shapes) and the
# logo the spinning quad shows (64 x 64, an orange disc with a white bar
# across it on dark blue). The rock's shape is game/shapes/rock.txt. Run it
# again after changing a picture.
import math
import os
import random
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data", "foliage")


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


# Blades: each a column that leans a little, wide at the bottom (row 63) and
# gone at its tip.
blades = [(6 + i * 7, 20 + (i * 13) % 30, (i % 3 - 1) * 0.15) for i in range(8)]


def grass(x, y):
    for base, top, lean in blades:
        if y < top:
            continue
        along = (63 - y) / float(63 - top)
        centre = base + lean * (63 - y)
        half = 2.5 * (1.0 - along) + 0.5
        if abs(x - centre) <= half:
            shade = 0.6 + 0.4 * along
            return (int(60 * shade), int(170 * shade), int(40 * shade), 255)
    return (40, 120, 30, 0)


random.seed(7)
flecks = {(random.randrange(32), random.randrange(32)) for _ in range(90)}


def rock(x, y):
    grey = 90 if (x, y) in flecks else 140 + (x * 7 + y * 3) % 20
    return (grey, grey, grey - 6, 255)


def logo(x, y):
    d = math.hypot(x - 31.5, y - 31.5)
    if d < 26 and abs(y - 31.5) < 5:
        return (255, 255, 255, 255)
    if d < 26:
        return (240, 130, 20, 255)
    return (20, 30, 90, 255)


os.makedirs(root, exist_ok=True)
write_png(os.path.join(root, "grass.png"), 64, 64, grass)
write_png(os.path.join(root, "..", "..", "shapes", "rock.png"), 32, 32, rock)
write_png(os.path.join(root, "logo.png"), 64, 64, logo)
