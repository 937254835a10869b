#!/usr/bin/env python3
# Writes the demonstration game's interface bitmaps into game/ui (and the
# vector field control's test map into game/common): the start screen's
# 1024 x 768 backdrop (drawn in chunks), the splash picture, the frame
# skins of eight and nine pieces and the three-piece bar (pieces cut apart by
# magenta separator lines, as profile bitmap arrays read them), the arrow
# cursor, the check box and radio skins, the four state images of the bitmap
# button, a tile for the wrapped bitmap, the window frame, the help page's
# emblem that its text flows round and the pane header (and the driven
# mover's texture into game/textures), and into game/common/ui the directory
# tree's folders and the tree view's 30 default icons, each in a colour of its
# own so that a row's icon tells its kind, and the white texture lit particles
# modulate by into game/common, and the GUI editor's sizing and moving
# cursors and the inspector's delete button, and into game/common/editor the
# world editor's three object handles and four cursors and the mission area
# editor's four sizing cursors. Run it again after changing a picture.
import colorsys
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


# The scroll bars' 37 pieces, in bitmap-array order: up and down arrows (0-5),
# the vertical thumb's top cap, middle and bottom cap (6-14, every third
# unused), the vertical track (15-17), left and right arrows (18-23), the
# horizontal thumb's caps and middle (24-32), the horizontal track (33-35)
# and the corner (36). Each set is normal, pressed, disabled.
SCROLL_ROWS = [([16] * 6, 16), ([16] * 3, 6), ([16] * 3, 8), ([16] * 3, 6), ([16] * 3, 8),
               ([16] * 6 + [6] * 3 + [8] * 3 + [6] * 3 + [8] * 3 + [16], 16)]
SCROLL_FIRST = [0, 6, 9, 12, 15, 18]


def scroll_shade(row, piece, x, y):
    index = SCROLL_FIRST[row] + piece
    state = (index % 3) if index < 36 else 0
    base = [(70, 90, 150), (110, 140, 210), (60, 60, 70)][state]
    if index == 36:
        return (40, 50, 80, 255)
    if 15 <= index <= 17 or 33 <= index <= 35:
        # Tracks: a dark groove, the same along the bar.
        along = x if index >= 33 else y
        across = y if index >= 33 else x
        shade = 0.55 if 3 <= across <= 12 else 0.8
        return tuple(int(c * shade) for c in base) + (255,)
    if index < 6 or 18 <= index < 24:
        # Arrows: a raised button with a light triangle.
        u, v = (x, y) if index < 6 else (y, x)
        if index in (3, 4, 5, 21, 22, 23):
            v = 15 - v
        edge = u in (0, 15) or v in (0, 15)
        inside = 4 <= v <= 11 and abs(u - 7.5) <= (v - 4) * 0.6 + 0.5
        colour = (230, 235, 250) if inside and state != 2 else (120, 120, 130) if inside else base
        colour = tuple(c // 2 for c in base) if edge else colour
        return colour + (255,)
    # Thumb pieces: a lighter rim across the bar, rounded at the caps.
    across = x if index < 15 else y
    rim = across in (0, 15)
    colour = tuple(min(255, c + 60) for c in base)
    return (tuple(c // 2 for c in base) if rim else colour) + (255,)


def cursor(x, y):
    # An arrow: filled below the diagonal, outlined in black.
    if x > y or x > 10 or y > 15:
        return (0, 0, 0, 0)
    if x == 0 or x == y or y == 15:
        return (0, 0, 0, 255)
    return (255, 255, 255, 255)


def box_skin(round_box):
    # Four 14 x 14 boxes under a separator row, one column between them: off,
    # on, off pressed (also inactive), on pressed.
    def pixel(x, y):
        if y == 0 or x % 15 == 14:
            return SEPARATOR
        index, bx, by = x // 15, x % 15, y - 1
        on, pressed = index in (1, 3), index >= 2
        dx, dy = bx - 6.5, by - 6.5
        inside = dx * dx + dy * dy <= 42 if round_box else True
        if not inside:
            return (0, 0, 0, 0)
        edge = (dx * dx + dy * dy >= 30) if round_box else bx in (0, 13) or by in (0, 13)
        if edge:
            return (200, 210, 240, 255)
        mark = (dx * dx + dy * dy <= 9) if round_box else abs(bx - by) <= 1 or abs(bx + by - 13) <= 1
        if on and 2 <= bx <= 11 and 2 <= by <= 11 and mark:
            return (255, 220, 80, 255)
        return (70, 90, 150, 255) if pressed else (30, 40, 80, 255)
    return pixel


# The bitmap button: one colour per state, with a lighter band along the top,
# so each state reads back as its own colour.
BUTTON_STATES = {
    "n": (40, 90, 200),
    "h": (60, 190, 230),
    "d": (230, 140, 30),
    "i": (110, 110, 120),
}


def state_image(colour):
    def pixel(x, y):
        if y < 6:
            return tuple(min(255, c + 50) for c in colour) + (255,)
        return colour + (255,)
    return pixel


def tile(x, y):
    # A 32 x 32 tile: two squares of each of two greens, a dark seam.
    if x == 0 or y == 0:
        return (10, 40, 20, 255)
    return (40, 120, 60, 255) if (x < 16) == (y < 16) else (70, 160, 90, 255)



# The window frame: twelve 16 x 16 buttons (close, maximize, restore and
# minimize, each normal, pressed and an unused third), the focused and
# unfocused title bars (ends 8 wide, middle 16, all 20 high), the side edges
# (4 x 16) and the bottom (corners 4 x 4, edge 16 x 4), in that order.
WINDOW_ROWS = [([16] * 12, 16), ([8, 8, 16, 8, 8, 16], 20), ([4, 4], 16), ([4, 16, 4], 4)]


def window_shade(row, piece, x, y):
    if row == 0:
        kind, state = piece // 3, piece % 3
        base = (150, 40, 40) if kind == 0 else (60, 70, 110)
        if state == 1:
            base = tuple(c // 2 for c in base)
        rim = x in (0, 15) or y in (0, 15)
        if rim:
            return (230, 230, 240, 255)
        mark = False
        if kind == 0:
            mark = 4 <= x <= 11 and (x == y or x == 15 - y)
        elif kind == 1:
            mark = 4 <= x <= 11 and 4 <= y <= 11 and (x in (4, 11) or y in (4, 5, 11))
        elif kind == 2:
            mark = (6 <= x <= 11 and 4 <= y <= 9 and (x in (6, 11) or y in (4, 9))) or \
                   (4 <= x <= 9 and 6 <= y <= 11 and (x in (4, 9) or y in (6, 11)))
        else:
            mark = 4 <= x <= 11 and 10 <= y <= 11
        return (250, 250, 250, 255) if mark else base + (255,)
    if row == 1:
        focused = piece < 3
        top = (70, 110, 200) if focused else (100, 100, 110)
        shade = max(0, 30 - 2 * y)
        return tuple(min(255, c + shade) for c in top) + (255,)
    return (70, 90, 150, 255)

def backdrop(x, y):
    # A dark blue sky, a little lighter towards the bottom right, with faint
    # lines every 96 rows: close to the screen's plain fill everywhere.
    t = (x + y) / (1024 + 768)
    line = 1 if y % 96 == 0 else 0
    return (13 + int(6 * t) + line, 20 + int(8 * t) + line, 42 + int(11 * t) + line, 255)


def splash(x, y):
    # Warm rings around the centre over a red to orange slope.
    dx, dy = x - 200, y - 150
    d = (dx * dx + dy * dy) ** 0.5
    ring = 60 if 70 <= d <= 90 or 120 <= d <= 126 else 0
    r = min(255, 180 + ring + x // 8)
    g = min(255, 60 + y // 3 + ring)
    return (r, g, 20 + ring // 2, 255)


def help_emblem(x, y):
    # A 64 x 64 amber disc with a dark ring on a deep blue square.
    dx, dy = x - 31.5, y - 31.5
    d = (dx * dx + dy * dy) ** 0.5
    if d < 22:
        shade = int(40 * (1 - d / 22))
        return (230 + shade // 4, 150 + shade, 40, 255)
    if d < 27:
        return (60, 40, 20, 255)
    return (24, 36, 90, 255)


def test_map(x, y):
    # A 32-pixel checker of white and light grey.
    return (255, 255, 255, 255) if (x // 32 + y // 32) % 2 == 0 else (190, 190, 190, 255)


# The pane header: the collapsed and the expanded arrow (16 x 16), then the
# bar's left end, middle and right end (6 high).
def pane_shade(row, piece, x, y):
    if row == 1:
        return (90, 120, 200, 255) if 1 <= y <= 4 else (40, 60, 110, 255)
    if piece == 0:
        mark = 5 <= x <= 11 and abs(y - 8) <= (11 - x) * 0.7
    else:
        mark = 4 <= y <= 10 and abs(x - 8) <= (10 - y) * 0.7
    return (250, 220, 120, 255) if mark else (40, 60, 110, 255)


# The tree view's 13 glyphs, 16 x 20 each, on a clear ground: 0 only gives
# the expander width, 1 and 2 join a leaf (last or with a sibling below), 3
# to 10 are the expander boxes (open with a minus, closed with a plus; the
# first top item has no line above; a following sibling continues the line
# below), 11 is an ancestor's line and 12 the box lit under the mouse.
TREE_LINE = (130, 145, 190, 255)
TREE_BOX = (210, 220, 250, 255)
TREE_SIGN = (255, 255, 255, 255)
TREE_LIT = (90, 130, 220, 255)
CLEAR = (0, 0, 0, 0)


def tree_glyph(glyph):
    parent = 3 <= glyph <= 10 or glyph == 12
    expanded = glyph in (3, 4, 5, 6)
    first = glyph in (3, 4, 7, 8)
    following = glyph in (2, 4, 6, 8, 10, 11)

    def shade(x, y):
        if glyph == 0:
            return CLEAR
        if glyph == 11:
            return TREE_LINE if x == 7 else CLEAR
        if glyph == 12:
            return TREE_LIT if 3 <= x <= 11 and 6 <= y <= 14 else CLEAR
        if parent and 3 <= x <= 11 and 6 <= y <= 14:
            if x in (3, 11) or y in (6, 14):
                return TREE_BOX
            if y == 10 and 5 <= x <= 9 or not expanded and x == 7 and 8 <= y <= 12:
                return TREE_SIGN
            return CLEAR
        if x == 7 and (y < 10 and not (parent and first) or y > 10 and following or y == 10):
            return TREE_LINE
        if y == 10 and x > 7:
            return TREE_LINE
        return CLEAR

    return shade


def tree_shade(row, piece, x, y):
    return tree_glyph(piece)(x, y)


def tree_icon(kind):
    # 16 x 16 icons of the demonstration's tree: a closed and an open folder
    # and a leaf dot.
    def shade(x, y):
        if kind == "leaf":
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            return (120, 220, 140, 255) if d < 16 else CLEAR
        if 2 <= y <= 4 and 1 <= x <= 6:
            return (230, 190, 80, 255)
        top = 7 if kind == "open" else 4
        if top <= y <= 13 and 1 <= x <= 14:
            return (250, 210, 100, 255) if kind == "open" else (230, 180, 60, 255)
        return CLEAR

    return shade


os.makedirs(root, exist_ok=True)
# Nine pieces (corners 8 x 8, edges 16 long, a centre) for border -2.
write_png(os.path.join(root, "frame.png"), *pieces([([8, 16, 8], 8), ([8, 16, 8], 16), ([8, 16, 8], 8)], frame_shade))
# Eight pieces (no centre) for border -1.
write_png(os.path.join(root, "frame8.png"), *pieces([([8, 16, 8], 8), ([8, 8], 16), ([8, 16, 8], 8)], eight_shade))
# Three pieces (left cap, middle, right cap) for border -3.
write_png(os.path.join(root, "bar.png"), *pieces([([6, 12, 6], 14)], bar_shade))
write_png(os.path.join(root, "checkBox.png"), 60, 15, box_skin(False))
write_png(os.path.join(root, "radio.png"), 60, 15, box_skin(True))
for suffix, colour in BUTTON_STATES.items():
    write_png(os.path.join(root, "bitmapButton_%s.png" % suffix), 140, 40, state_image(colour))
# The bitmap button's own name is its normal look (the "_n" file's twin).
write_png(os.path.join(root, "bitmapButton.png"), 140, 40, state_image(BUTTON_STATES["n"]))
# Nothing to draw: GuiDefaultProfile names it, so a profile without a
# picture of its own loads this one and has no failure to report.
write_png(os.path.join(root, "none.png"), 1, 1, lambda x, y: (0, 0, 0, 0))
write_png(os.path.join(root, "tile.png"), 32, 32, tile)
write_png(os.path.join(root, "cursor.png"), 16, 16, cursor)
# The scroll bars' 37 pieces.
write_png(os.path.join(root, "scroll.png"), *pieces(SCROLL_ROWS, scroll_shade))
# The window frame's 23 pieces.
write_png(os.path.join(root, "window.png"), *pieces(WINDOW_ROWS, window_shade))
# The start screen's backdrop, larger than one texture, and the splash.
write_png(os.path.join(root, "backdrop.png"), 1024, 768, backdrop)
write_png(os.path.join(root, "splash.png"), 400, 300, splash)
write_png(os.path.join(root, "helpEmblem.png"), 64, 64, help_emblem)
common = os.path.join(root, "..", "common")
os.makedirs(common, exist_ok=True)
write_png(os.path.join(common, "TestMap.png"), 256, 256, test_map)
# The pane header's five pieces.
write_png(os.path.join(root, "pane.png"), *pieces([([16, 16], 16), ([4, 8, 4], 6)], pane_shade))
# The tree view's glyphs and the demonstration tree's icons.
write_png(os.path.join(root, "tree.png"), *pieces([([16] * 13, 20)], tree_shade))
for kind in ("folder", "open", "leaf"):
    write_png(os.path.join(root, "treeIcon_%s.png" % kind), 16, 16, tree_icon(kind))
# The directory tree's folders: icons 0 and 1 open, icon 2 closed.
common_ui = os.path.join(common, "ui")
os.makedirs(common_ui, exist_ok=True)
write_png(os.path.join(common_ui, "folder.png"), 16, 16, tree_icon("open"))
write_png(os.path.join(common_ui, "folder_closed.png"), 16, 16, tree_icon("folder"))


# The tree view's default icons, numbers 0 to 29 (0 and 29 are one file):
# the group icons 1 to 4 are folders, the rest discs, the hidden icon (11)
# and the locked icon (14) squares. Hues are spread over the circle in steps
# of 11/29 of a turn so that neighbouring numbers differ most.
DEFAULT_ICONS = ["default", "simgroup", "simgroup_closed", "simgroup_selected", "simgroup_selected_closed",
                 "audio", "camera", "fxfoliage", "fxlight", "fxshapereplicator", "fxsunlight", "hidden",
                 "interior", "lightning", "shll_icon_passworded_hi", "shll_icon_passworded", "mission_area",
                 "particle", "path", "pathmarker", "physical_area", "precipitation", "shape", "sky",
                 "static_shape", "sun", "terrain", "trigger", "water"]


def icon_colour(number):
    r, g, b = colorsys.hsv_to_rgb((number * 11 % 29) / 29.0, 0.8, 0.95)
    return (int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5), 255)


def default_icon(number, name):
    fill = icon_colour(number)
    rim = tuple(c // 3 for c in fill[:3]) + (255,)
    selected = name.startswith("simgroup_selected")

    def shade(x, y):
        if name.startswith("simgroup"):
            # A folder: a tab on top, the body below (lower when open);
            # the selected ones have a white rim.
            top = 5 if name.endswith("closed") else 7
            tab = 2 <= y < top and 1 <= x <= 6
            body = top <= y <= 13 and 1 <= x <= 14
            if not (tab or body):
                return CLEAR
            edge = x in (1, 14) or y in (13, top) and body or y == 2 and tab
            if edge:
                return (255, 255, 255, 255) if selected else rim
            return fill
        if name in ("hidden", "shll_icon_passworded_hi"):
            if 2 <= x <= 13 and 2 <= y <= 13:
                return rim if x in (2, 13) or y in (2, 13) else fill
            return CLEAR
        d = (x - 7.5) ** 2 + (y - 7.5) ** 2
        if d > 42:
            return CLEAR
        return rim if d > 30 else fill

    return shade


for number, name in enumerate(DEFAULT_ICONS):
    write_png(os.path.join(common_ui, name + ".png"), 16, 16, default_icon(number, name))


def mover_skin(x, y):
    # The driven mover's texture: orange with a dark rim, which a joining
    # client downloads from its server and draws on its map mark.
    if x < 2 or y < 2 or x > 13 or y > 13:
        return (60, 30, 10, 255)
    return (250, 140, 20, 255)


textures = os.path.join(root, "..", "textures")
os.makedirs(textures, exist_ok=True)
write_png(os.path.join(textures, "mover.png"), 16, 16, mover_skin)


# The white texture lit particles modulate by ("common/lighting/whiteNoAlpha",
# which the texture search finds in game/common).
write_png(os.path.join(root, "..", "common", "whiteNoAlpha.png"), 16, 16, lambda x, y: (255, 255, 255, 255))


# The effect lights' art, found from common/lighting in game/common: the
# lens flare's corona (white, fully opaque over its middle quarter and
# fading to nothing at its rim, so a flare's centre shows its colour exactly)
# and the editor icon of a light without a flare (a yellow bulb in a dark
# ring on a clear ground).
def corona(x, y):
    d = ((x - 31.5) ** 2 + (y - 31.5) ** 2) ** 0.5 / 32.0
    alpha = 255 if d <= 0.25 else int(255 * max(0.0, 1.0 - (d - 0.25) / 0.75) ** 2)
    return (255, 255, 255, alpha)


def light_icon(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d <= 10:
        return (255, 230, 90, 255)
    if d <= 13:
        return (60, 50, 20, 255)
    return (0, 0, 0, 0)


write_png(os.path.join(root, "..", "common", "corona.png"), 64, 64, corona)
write_png(os.path.join(root, "..", "common", "fxlighticon.png"), 32, 32, light_icon)


# The GUI editor's sizing and moving cursors: double arrows along a
# direction (and both axes for moving), black with a white rim, and the
# inspector's red delete button for dynamic fields.
def arrow_shape(directions):
    def inside(x, y):
        for dx, dy in directions:
            length = (dx * dx + dy * dy) ** 0.5
            ux, uy = dx / length, dy / length
            t = (x - 7.5) * ux + (y - 7.5) * uy
            s = abs((x - 7.5) * uy - (y - 7.5) * ux)
            if abs(t) <= 7 and (s <= 0.8 or (abs(t) >= 3 and s <= (7 - abs(t)) * 0.9 + 0.3)):
                return True
        return False

    def shade(x, y):
        if inside(x, y):
            return (0, 0, 0, 255)
        if any(inside(x + i, y + j) for i in (-1, 0, 1) for j in (-1, 0, 1)):
            return (255, 255, 255, 255)
        return (0, 0, 0, 0)

    return shade


for name, directions in (("cursorLeftRight", [(1, 0)]), ("cursorUpDown", [(0, 1)]), ("cursorNWSE", [(1, 1)]),
                         ("cursorNESW", [(1, -1)]), ("cursorMove", [(1, 0), (0, 1)])):
    write_png(os.path.join(root, name + ".png"), 16, 16, arrow_shape(directions))


def inspector_delete(x, y):
    if x in (0, 15) or y in (0, 15):
        return (90, 10, 10, 255)
    if abs(x - y) <= 1 or abs(x + y - 15) <= 1:
        return (255, 255, 255, 255)
    return (200, 40, 40, 255)


write_png(os.path.join(common_ui, "inspector_delete.png"), 16, 16, inspector_delete)


# The editor menu bar's check mark: three 12 x 12 images in a row (normal,
# highlighted, disabled), a tick on a clear ground.
def menu_check(row, piece, x, y):
    on = (y == 6 + (x - 2) and 2 <= x <= 4) or (y == 8 - (x - 4) and 4 <= x <= 10) or \
         (y == 7 + (x - 2) and 2 <= x <= 4) or (y == 9 - (x - 4) and 4 <= x <= 10)
    colour = [(240, 240, 240, 255), (20, 20, 20, 255), (130, 130, 130, 255)][piece]
    return colour if on else (0, 0, 0, 0)


write_png(os.path.join(root, "menuCheck.png"), *pieces([([12, 12, 12], 12)], menu_check))


# The drive view's heads-up display: a 16 x 16 cross-hair (a green cross with
# a gap in the middle) and the speedometer's 96 x 96 dial (a dark disc with a
# light rim and a tick every 20 degrees from 0 to 200).
def cross_hair(x, y):
    on = (x in (7, 8) and (y < 6 or y > 9)) or (y in (7, 8) and (x < 6 or x > 9))
    return (80, 255, 80, 255) if on else (0, 0, 0, 0)


def dial(x, y):
    import math
    dx, dy = x - 47.5, 47.5 - y
    r = math.hypot(dx, dy)
    if r > 47:
        return (0, 0, 0, 0)
    if r > 44:
        return (200, 200, 210, 255)
    angle = math.degrees(math.atan2(dy, dx)) % 360
    if r > 36 and angle <= 201 and min(angle % 20, 20 - angle % 20) < 1.5:
        return (240, 240, 240, 255)
    return (20, 24, 36, 200)


write_png(os.path.join(root, "crosshair.png"), 16, 16, cross_hair)
write_png(os.path.join(root, "dial.png"), 96, 96, dial)


# The shape viewer's environment map (game/emap.bmp): a 16 x 16 sky, light
# blue above fading to a pale horizon, as a 24-bit Windows bitmap.
def write_bmp(path, width, height, pixel):
    row_bytes = (width * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes(reversed(pixel(x, y)[:3])) for x in range(width))
        rows += row + b"\0" * (row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + rows)


def emap(x, y):
    t = y / 15.0
    return (int(90 + 140 * t), int(140 + 100 * t), int(230 + 20 * t), 255)


write_bmp(os.path.join(root, "..", "emap.bmp"), 16, 16, emap)


# The world editor's handles (game/common/editor): a 10 x 10 square on every
# editable object, blue for the others, orange when selected and grey when
# locked, each with a dark rim; and its cursors, 16 x 16, black with a white
# rim: a pointing hand, a turning arrow, a four-way move cross and an arrow.
editor = os.path.join(common, "editor")
os.makedirs(editor, exist_ok=True)


def handle(colour):
    def shade(x, y):
        if x in (0, 9) or y in (0, 9):
            return (20, 20, 30, 255)
        return colour

    return shade


for name, colour in (("DefaultHandle", (90, 170, 255, 255)), ("SelectHandle", (255, 140, 0, 255)),
                     ("LockedHandle", (140, 140, 140, 255))):
    write_png(os.path.join(editor, name + ".png"), 10, 10, handle(colour))


def outlined(inside):
    def shade(x, y):
        if inside(x, y):
            return (0, 0, 0, 255)
        if any(inside(x + i, y + j) for i in (-1, 0, 1) for j in (-1, 0, 1)):
            return (255, 255, 255, 255)
        return (0, 0, 0, 0)

    return shade


def hand(x, y):
    finger = 6 <= x <= 7 and 1 <= y <= 8
    palm = 3 <= x <= 11 and 7 <= y <= 13
    return finger or palm


def turning(x, y):
    import math
    r = math.hypot(x - 7.5, y - 7.5)
    angle = math.degrees(math.atan2(7.5 - y, x - 7.5)) % 360
    ring = 4.5 <= r <= 6 and angle >= 40
    head = 11 <= x <= 14 and 3 <= y <= 6 and (x - 11) >= (y - 3) - 1
    return ring or head


def cross(x, y):
    return (7 <= x <= 8 and 1 <= y <= 14) or (7 <= y <= 8 and 1 <= x <= 14)


def arrow(x, y):
    return 1 <= x <= 9 and 1 <= y <= 12 and x - 1 <= (y - 1) * 0.75


for name, inside in (("handCursor", hand), ("rotateCursor", turning), ("moveCursor", cross),
                     ("arrowCursor", arrow)):
    write_png(os.path.join(editor, name + ".png"), 16, 16, outlined(inside))


# The mission area editor's sizing cursors (game/common/editor): the GUI
# editor's double arrows, across the edge a handle drags, and along the
# diagonal a corner drags (top-left and bottom-right the diagonal-left one).
for name, directions in (("upDownCursor", [(0, 1)]), ("leftRightCursor", [(1, 0)]),
                         ("diagRightCursor", [(1, -1)]), ("diagLeftCursor", [(1, 1)])):
    write_png(os.path.join(editor, name + ".png"), 16, 16, arrow_shape(directions))
