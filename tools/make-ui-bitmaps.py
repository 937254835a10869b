#!/usr/bin/env python3
# Writes the demonstration game's interface bitmaps into game/ui: the frame
# skins of eight and nine pieces and the three-piece bar (pieces cut apart by
# magenta separator lines, as profile bitmap arrays read them) and the arrow
# cursor. Run it again after changing a picture.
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


def pieces(rows, shade):
    # Rows of pieces (widths per row, one height per row) between separator
    # lines, as profile bitmap arrays cut them: a separator row on top and
    # below every row, a separator column after every piece. shade(row,
    # piece, x, y) colours a piece's pixel (x, y inside the piece).
    width = max(sum(w + 1 for w in widths) for widths, _ in rows)
    height = 1 + sum(h + 1 for _, h in rows)
    grid = [[SEPARATOR] * width for _ in range(height)]
    top = 1
    for row, (widths, h) in enumerate(rows):
        left = 0
        for piece, w in enumerate(widths):
            for y in range(h):
                for x in range(w):
                    grid[top + y][left + x] = shade(row, piece, x, y)
            left += w + 1
        top += h + 1
    return width, height, lambda x, y: grid[y][x]


def frame_shade(row, piece, x, y):
    # Light outer rim, darker inside: an edge piece is the same along its
    # stretch, so it stays sharp when stretched.
    d = min(x if piece == 0 else 7 - x if piece == 2 else 4, y if row == 0 else 7 - y if row == 2 else 4)
    if row == 1 and piece == 1:
        return (36, 48, 90, 255)
    shade = 200 - 30 * min(d, 4)
    return (shade // 2, shade // 2 + 20, shade, 255)


def eight_shade(row, piece, x, y):
    # The eight-piece frame's middle row has only the left and right edges.
    return frame_shade(row, 2 if row == 1 and piece == 1 else piece, x, y)


def bar_shade(row, piece, x, y):
    shade = 220 - 12 * y
    return (shade, shade // 2, 40, 255) if piece != 1 else (shade, shade // 2 + 40, 60, 255)


def cursor(x, y):
    # An arrow: filled below the diagonal, outlined in black.
    if x > y or x > 10 or y > 15:
        return (0, 0, 0, 0)
    if x == 0 or x == y or y == 15:
        return (0, 0, 0, 255)
    return (255, 255, 255, 255)


os.makedirs(root, exist_ok=True)
# Nine pieces (corners 8 x 8, edges 16 long, a centre) for border -2.
write_png(os.path.join(root, "frame.png"), *pieces([([8, 16, 8], 8), ([8, 16, 8], 16), ([8, 16, 8], 8)], frame_shade))
# Eight pieces (no centre) for border -1.
write_png(os.path.join(root, "frame8.png"), *pieces([([8, 16, 8], 8), ([8, 8], 16), ([8, 16, 8], 8)], eight_shade))
# Three pieces (left cap, middle, right cap) for border -3.
write_png(os.path.join(root, "bar.png"), *pieces([([6, 12, 6], 14)], bar_shade))
write_png(os.path.join(root, "cursor.png"), 16, 16, cursor)
