#!/usr/bin/env python3
# Writes the weather's pictures into game/data/weather: the rain's drops
# ("drop", a 4 x 4 atlas of pale streaks of slightly different lengths), its
# splashes ("splash", a 2 x 2 atlas of a ring widening and fading), the snow's
# flakes ("flake", a 4 x 4 atlas of soft white flakes), both RGBA, and the
# lava: its surface ("lavaSurface") and the two pictures the screen wobbles
# under it ("lava0", "lava1"), RGB. Run it again after changing a picture.
import math
import os
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data", "weather")


def write_png(path, size, channels, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    colour_type = 6 if channels == 4 else 2
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, colour_type, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def clamp(value):
    return max(0, min(255, int(value)))


def atlas(cells, cell_size, frame):
    # The pixel of frame n's cell at (u, v) in 0..1 across the cell.
    def pixel(x, y):
        n = (y // cell_size) * cells + x // cell_size
        u = (x % cell_size + 0.5) / cell_size
        v = (y % cell_size + 0.5) / cell_size
        return frame(n, u, v)
    return pixel


def drop(n, u, v):
    # A streak down the middle, longer in the later frames, brightest at its
    # foot.
    half_length = 0.25 + 0.015 * n
    along = abs(v - 0.5) / half_length
    across = abs(u - 0.5 - 0.02 * ((n % 3) - 1)) / 0.06
    if along >= 1 or across >= 1:
        return (255, 255, 255, 0)
    alpha = (1 - across) * (1 - along * along) * (0.55 + 0.45 * v)
    return (225, 235, 255, clamp(255 * alpha))


def splash(n, u, v):
    # A ring that widens and fades over the four frames.
    radius = 0.12 + 0.1 * n
    distance = math.hypot(u - 0.5, (v - 0.5) * 1.6)
    ring = max(0.0, 1 - abs(distance - radius) / 0.05)
    return (235, 240, 255, clamp(255 * ring * (1 - 0.2 * n)))


def flake(n, u, v):
    # A soft round flake with six faint arms, turned a little each frame.
    dx, dy = u - 0.5, v - 0.5
    distance = math.hypot(dx, dy)
    angle = math.atan2(dy, dx) + n * 0.2
    arms = max(0.0, math.cos(3 * angle)) ** 8 * max(0.0, 1 - distance / 0.45)
    core = max(0.0, 1 - distance / 0.2)
    return (255, 255, 255, clamp(255 * min(1.0, core + 0.6 * arms)))


def swirl(x, y, size, phase):
    t = 2 * math.pi / size
    return (math.sin(t * (3 * x + y) + phase) + math.sin(t * (-x + 4 * y) + 2 * phase) +
            0.5 * math.sin(t * (6 * x - 5 * y) + 3 * phase))


def lava(phase):
    def pixel(x, y):
        heat = 0.5 + 0.2 * swirl(x, y, 128, phase)
        return (clamp(200 + 55 * heat), clamp(40 + 150 * heat * heat), clamp(10 + 30 * heat ** 4))
    return pixel


if __name__ == "__main__":
    os.makedirs(root, exist_ok=True)
    write_png(os.path.join(root, "drop.png"), 128, 4, atlas(4, 32, drop))
    write_png(os.path.join(root, "splash.png"), 64, 4, atlas(2, 32, splash))
    write_png(os.path.join(root, "flake.png"), 128, 4, atlas(4, 32, flake))
    write_png(os.path.join(root, "lavaSurface.png"), 128, 3, lava(0.0))
    write_png(os.path.join(root, "lava0.png"), 128, 3, lava(1.0))
    write_png(os.path.join(root, "lava1.png"), 128, 3, lava(2.5))
