#!/usr/bin/env python3
# Writes the demonstration game's interface bitmaps into game/ui: the frame
# skin (pieces cut apart by magenta separator lines, as profile bitmap arrays
# read them) and the arrow cursor. Run it again after changing a picture.
import os
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "ui")


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


SEPARATOR = (255, 0, 255, 255)


def frame(x, y):
    # Three pieces 8, 16 and 8 wide under a separator row: corner, edge, corner.
    if y == 0 or x in (8, 25):
        return SEPARATOR
    shade = 60 + 4 * y if x < 8 or x > 25 else 90 + 2 * y
    return (shade // 2, shade // 2, shade, 255)


def cursor(x, y):
    # An arrow: filled below the diagonal, outlined in black.
    if x > y or x > 10 or y > 15:
        return (0, 0, 0, 0)
    if x == 0 or x == y or y == 15:
        return (0, 0, 0, 255)
    return (255, 255, 255, 255)


os.makedirs(root, exist_ok=True)
write_png(os.path.join(root, "frame.png"), 34, 21, frame)
write_png(os.path.join(root, "cursor.png"), 16, 16, cursor)
