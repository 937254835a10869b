#!/usr/bin/env python3
# Writes the demonstration lake's pictures into game/data/water: the surface
# ("surface", rippled blue-green, repeating without a seam), the shallows'
# green-grey foam ("shore"), the environment maps seen from above ("envOver", a pale
# sky with a bright band) and from below ("envUnder", dim green light), the
# specular mask ("specular", speckled grey) and the two pictures the screen
# shows under water ("submerge0", "submerge1"). All 128 x 128 RGB. Run it
# again after changing a picture.
import math
import os
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data", "water")
SIZE = 128


def write_rgb_png(path, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def wave(x, y, fx, fy, phase):
    # Whole periods across the picture, so that it tiles.
    return math.sin(2 * math.pi * (fx * x + fy * y) / SIZE + phase)


def clamp(value):
    return max(0, min(255, int(value)))


def surface(x, y):
    r = wave(x, y, 3, 1, 0.3) + wave(x, y, -1, 4, 1.1) + 0.5 * wave(x, y, 7, 5, 2.0)
    return (clamp(20 + 12 * r), clamp(80 + 20 * r), clamp(130 + 25 * r))


def shore(x, y):
    foam = wave(x, y, 5, 2, 0.0) * wave(x, y, -2, 6, 0.7)
    return (clamp(110 + 60 * foam), clamp(150 + 50 * foam), clamp(150 + 45 * foam))


def env_over(x, y):
    band = math.exp(-((y - 40) / 18.0) ** 2)
    return (clamp(90 + 120 * band), clamp(120 + 100 * band), clamp(170 + 60 * band))


def env_under(x, y):
    light = 0.5 + 0.5 * wave(x, y, 2, 3, 0.4)
    return (clamp(20 + 30 * light), clamp(80 + 60 * light), clamp(70 + 50 * light))


def specular(x, y):
    speck = wave(x, y, 9, 4, 0.2) * wave(x, y, -5, 11, 1.3)
    return (clamp(60 + 190 * max(speck, 0)),) * 3


def submerge(shift):
    def pixel(x, y):
        r = wave(x, y, 2, 1, shift) + wave(x, y, -1, 3, 2 * shift)
        return (clamp(40 + 15 * r), clamp(120 + 25 * r), clamp(120 + 25 * r))
    return pixel


def main():
    os.makedirs(root, exist_ok=True)
    pictures = {"surface": surface, "shore": shore, "envOver": env_over, "envUnder": env_under,
                "specular": specular, "submerge0": submerge(0.0), "submerge1": submerge(1.6)}
    for name, pixel in pictures.items():
        write_rgb_png(os.path.join(root, name + ".png"), pixel)


main()
