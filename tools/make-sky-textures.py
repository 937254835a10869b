#!/usr/bin/env python3
# Writes the demonstration mission's sky into game/data/skies: the six faces
# of the sky box (128 x 128 RGB: the sides blue overhead, paler toward the
# horizon at their middle row and hazy below it, the top deep blue, the
# bottom the colour of the ground), two cloud layers (128 x 128 RGBA that
# repeat without a seam, white where the alpha is) and the material list
# "demo.dml" naming them in the sky's order: the -y, +x, +y and -x sides, the
# top, the bottom, one unused entry, then the cloud layers. Run it again
# after changing a picture.
import math
import os
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data", "skies")
SIZE = 128


def write_png(path, channels, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    colour_type = 6 if channels == 4 else 2
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, colour_type, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


DEEP = (46, 92, 168)
PALE = (176, 202, 228)
HAZE = (150, 156, 150)
GROUND = (112, 118, 100)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def side(x, y):
    v = (y + 0.5) / SIZE
    if v < 0.5:
        return mix(DEEP, PALE, (v / 0.5) ** 1.6)
    return mix(PALE, HAZE, min(1.0, (v - 0.5) / 0.1))


def wave(x, y, fx, fy, phase):
    # Whole periods across the picture, so that it tiles.
    return math.sin(2 * math.pi * (fx * x + fy * y) / SIZE + phase)


def cloud(terms, cover):
    def pixel(x, y):
        v = sum(a * wave(x, y, fx, fy, p) for a, fx, fy, p in terms)
        alpha = max(0.0, min(1.0, (v - cover) * 1.6))
        grey = int(235 - 40 * (1.0 - alpha))
        return (grey, grey, grey + 6 if grey < 249 else 255, int(alpha * 255))

    return pixel


def main():
    os.makedirs(root, exist_ok=True)
    for name in ("sky_s", "sky_e", "sky_n", "sky_w"):
        write_png(os.path.join(root, name + ".png"), 3, side)
    write_png(os.path.join(root, "sky_top.png"), 3, lambda x, y: DEEP)
    write_png(os.path.join(root, "sky_bottom.png"), 3, lambda x, y: GROUND)
    write_png(os.path.join(root, "clouds1.png"), 4,
              cloud([(0.5, 2, 1, 0.3), (0.3, 5, -3, 1.1), (0.2, 9, 7, 2.0), (0.12, 17, -13, 0.4)], 0.05))
    write_png(os.path.join(root, "clouds2.png"), 4,
              cloud([(0.5, 1, 3, 1.7), (0.3, -4, 6, 0.2), (0.2, 11, -5, 2.6)], 0.3))
    with open(os.path.join(root, "demo.dml"), "w") as out:
        out.write("\n".join(["sky_s", "sky_e", "sky_n", "sky_w", "sky_top", "sky_bottom", "unused",
                             "clouds1", "clouds2"]) + "\n")


main()
