#!/usr/bin/env python3
"""Draws the demo mall's screen files: open, menu, help and order, each as .ans and .asc.

Run it from anywhere; it rewrites the eight files beside itself. The results are committed,
so the build never needs Python.

The .ans files shown raw by the door (open, menu, order) position every row with a cursor
sequence and paint all 80 columns of rows 1 to 22 and 79 columns of row 23 (the rest of that
row is cleared in its colour), so they never scroll, whatever the terminal does at column 80,
and they cover whatever was on the screen before. help.ans is shown line by line by the door's
text viewer, so it is plain lines with colour codes only, at most 20 of them. The .asc files
are plain ASCII lines, at most 20, for callers without ANSI graphics.
"""

import os

ROWS, COLS = 23, 80
ESC = "\x1b"

# PC colour numbers to the ANSI colour index of the same hue.
ANSI_INDEX = [0, 4, 2, 6, 1, 5, 3, 7]


def sgr(fg, bg):
    bold = "1;" if fg >= 8 else ""
    return f"{ESC}[0;{bold}{30 + ANSI_INDEX[fg % 8]};{40 + ANSI_INDEX[bg % 8]}m"


class Canvas:
    def __init__(self, fg=7, bg=0):
        self.cells = [[(" ", fg, bg) for _ in range(COLS)] for _ in range(ROWS)]

    def put(self, row, col, text, fg, bg):
        for i, ch in enumerate(text):
            c = col + i
            if 1 <= c <= COLS and 1 <= row <= ROWS:
                self.cells[row - 1][c - 1] = (ch, fg, bg)

    def centre(self, row, text, fg, bg, left=1, right=COLS):
        width = right - left + 1
        self.put(row, left + (width - len(text)) // 2, text, fg, bg)

    def fill(self, top, left, bottom, right, ch, fg, bg):
        for r in range(top, bottom + 1):
            self.put(r, left, ch * (right - left + 1), fg, bg)

    def box(self, top, left, bottom, right, frame, fg, bg, title=None, title_fg=None):
        tl, tr, bl, br, v, h = frame
        inner = right - left - 1
        self.put(top, left, tl + h * inner + tr, fg, bg)
        for r in range(top + 1, bottom):
            self.put(r, left, v, fg, bg)
            self.put(r, right, v, fg, bg)
        self.put(bottom, left, bl + h * inner + br, fg, bg)
        if title:
            text = f" {title} "
            self.put(top, left + (inner + 2 - len(text)) // 2, text,
                     fg if title_fg is None else title_fg, bg)

    def ascii_only(self):
        for row in self.cells:
            for ch, _, _ in row:
                assert ord(ch) < 0x80, f"non-ASCII {ch!r} on a plain screen"


SINGLE = "┌┐└┘│─"
DOUBLE = "╔╗╚╝║═"
PLAIN = "++++|-"
PLAIN_DOUBLE = "++++|="


def encode(text):
    return text.encode("cp437")


def positioned_ans(canvas):
    """Every row placed by a cursor sequence; rows 1-22 full width, row 23 up to column 79."""
    out = [f"{ESC}[0m"]
    for r in range(1, ROWS + 1):
        out.append(f"{ESC}[{r};1H")
        last = None
        width = COLS if r < ROWS else COLS - 1
        for ch, fg, bg in canvas.cells[r - 1][:width]:
            if (fg, bg) != last:
                out.append(sgr(fg, bg))
                last = (fg, bg)
            out.append(ch)
        if r == ROWS:
            out.append(f"{ESC}[K")
    out.append(f"{ESC}[0m")
    return encode("".join(out))


def trimmed(row):
    end = len(row)
    while end > 0 and row[end - 1][0] == " " and row[end - 1][2] == 0:
        end -= 1
    return row[:end]


def line_ans(canvas, lines):
    """Plain lines with colour codes, for the door's line-by-line text viewer."""
    out = []
    for r in range(1, lines + 1):
        row = trimmed(canvas.cells[r - 1][:COLS - 1])
        last = None
        for ch, fg, bg in row:
            if (fg, bg) != last:
                out.append(sgr(fg, bg))
                last = (fg, bg)
            out.append(ch)
        out.append(f"{ESC}[0m\r\n")
    return encode("".join(out))


def asc(canvas, lines):
    canvas.ascii_only()
    out = []
    for r in range(1, lines + 1):
        row = canvas.cells[r - 1][:COLS - 1]
        out.append("".join(ch for ch, _, _ in row).rstrip() + "\r\n")
    return encode("".join(out))


# A five-row block font for the mall's name.
FONT = {
    "S": [" ####", "#    ", " ### ", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "I": ["###", " # ", " # ", " # ", "###"],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
}


def banner_rows(word, gap=2):
    rows = ["", "", "", "", ""]
    for i, letter in enumerate(word):
        for r in range(5):
            rows[r] += (" " * gap if i else "") + FONT[letter][r]
    return rows


def draw_banner(canvas, top, word, fg, shadow_fg, bg, solid="█", plain=False):
    rows = banner_rows(word)
    left = (COLS - len(rows[0])) // 2 + 1
    layers = [(1, "▒", shadow_fg), (0, solid, fg)] if not plain else [(0, "#", fg)]
    for offset, ch, colour in layers:
        for r, line in enumerate(rows):
            for c, mark in enumerate(line):
                if mark == "#":
                    canvas.put(top + r + offset, left + c + offset, ch, colour, bg)
    return left


# ---------------------------------------------------------------- open

SHOPS = [("BOOKS", 4), ("BYTES", 1), ("GIFTS", 5), ("TOYS", 2), ("TEAS", 6)]


def shopfront(canvas, top, left, name, colour):
    width = 13
    canvas.put(top, left, "▄" * width, colour + 8 if colour < 7 else colour, 0)
    canvas.fill(top + 1, left, top + 1, left + width - 1, " ", 15, colour)
    canvas.centre(top + 1, name, 15, colour, left, left + width - 1)
    canvas.put(top + 2, left, "▀" * width, 7, 0)
    wall, glass, door = ("█", 7, 0), ("▒", 11, 1), ("█", 6, 0)
    pattern = ["WGGGWDDDWGGGW", "WGGGWDDDWGGGW", "WWWWWDKDWWWWW"]
    for r, line in enumerate(pattern):
        for c, mark in enumerate(line):
            ch, fg, bg = {"W": wall, "G": glass, "D": door, "K": ("∙", 14, 6)}[mark]
            canvas.put(top + 3 + r, left + c, ch, fg, bg)


def open_ans():
    cv = Canvas()
    # An awning across the top, scalloped along its lower edge.
    for c in range(1, COLS + 1):
        stripe = 4 if ((c - 1) // 4) % 2 == 0 else 7
        cv.put(1, c, " ", 7, stripe)
        cv.put(2, c, "▀", stripe, 0)
    draw_banner(cv, 4, "STOREVIA", 14, 6, 0)
    cv.centre(11, "══════  The InterBBS Shopping Mall  ══════", 11, 0)
    cv.centre(12, "Stores from every board of the network, under one roof", 7, 0)
    for i, (name, colour) in enumerate(SHOPS):
        shopfront(cv, 14, 4 + i * 15, name, colour)
    cv.fill(20, 1, 20, COLS, "▀", 8, 0)
    cv.centre(22, "Version .90  ·  The doors are opening ...", 13, 0)
    cv.fill(23, 1, 23, COLS, "▄", 8, 0)
    return positioned_ans(cv)


def open_asc():
    cv = Canvas()
    cv.fill(1, 1, 1, 79, "-", 7, 0)
    draw_banner(cv, 3, "STOREVIA", 7, 7, 0, plain=True)
    cv.centre(9, "======  The InterBBS Shopping Mall  ======", 7, 0)
    cv.centre(10, "Stores from every board of the network, under one roof", 7, 0)
    for i, (name, _) in enumerate(SHOPS):
        left = 4 + i * 15
        cv.put(12, left, "+-----------+", 7, 0)
        cv.put(13, left, "|" + name.center(11) + "|", 7, 0)
        cv.put(14, left, "+-----------+", 7, 0)
        cv.put(15, left, "| ## |  | ##|", 7, 0)
        cv.put(16, left, "|____|__|___|", 7, 0)
    cv.centre(18, "Version .90  -  The doors are opening ...", 7, 0)
    cv.fill(19, 1, 19, 79, "-", 7, 0)
    return asc(cv, 19)


# ---------------------------------------------------------------- menu

MENU_GUIDE = [
    ("I", "Instructions"),
    ("D", "Mall Map"),
    ("B", "Browse and Shop"),
    ("O", "Owner Kit"),
    ("S", "Store Managers"),
    ("Q", "Back to the BBS"),
]


def menu_ans():
    cv = Canvas()
    draw_banner(cv, 1, "STOREVIA", 11, 1, 0)
    cv.centre(7, "I n t e r B B S   S h o p p i n g   M a l l", 14, 0)
    cv.fill(8, 1, 8, COLS, "▄", 8, 0)
    # The directory board on the left.
    cv.box(9, 2, 17, 31, SINGLE, 3, 0, "Mall Directory", 11)
    for i, (key, text) in enumerate(MENU_GUIDE):
        row = 10 + i + (1 if i else 0)
        cv.put(row, 4, text + " " + "." * (21 - len(text)) + " ", 8, 0)
        cv.put(row, 4, text, 7, 0)
        cv.put(row, 27, key, 12, 0)
    # The clock board the door fills in.
    cv.box(18, 1, 22, 28, SINGLE, 1, 0)
    cv.put(18, 3, " Mall Hours ", 9, 0)
    # A column of shelves down the right-hand side.
    for r in range(9, 23):
        cv.put(r, 73, "▐", 8, 0)
        cv.put(r, 74, "▓▒░░▒▓"[(r - 9) % 6] * 5, 1 + (r % 6), 0)
        cv.put(r, 79, "▌", 8, 0)
    cv.fill(23, 1, 23, COLS, " ", 15, 1)
    cv.put(23, 2, "Storevia .90", 14, 1)
    cv.put(23, 15, "■ Move with [ and ], press ENTER, or press a highlighted letter", 15, 1)
    return positioned_ans(cv)


def menu_asc():
    cv = Canvas()
    draw_banner(cv, 1, "STOREVIA", 7, 7, 0, plain=True)
    cv.centre(7, "I n t e r B B S   S h o p p i n g   M a l l", 7, 0)
    cv.fill(8, 1, 8, 79, "-", 7, 0)
    cv.box(9, 2, 17, 31, PLAIN, 7, 0, "Mall Directory")
    for i, (key, text) in enumerate(MENU_GUIDE):
        row = 10 + i + (1 if i else 0)
        cv.put(row, 4, text + " " + "." * (21 - len(text)) + " " + key, 7, 0)
    cv.put(19, 2, "Press the letter of your choice.", 7, 0)
    return asc(cv, 19)


# ---------------------------------------------------------------- help

HELP_TEXT = [
    ("Main menu", ["Press a highlighted letter, or move the bar with [ and ] and",
                   "press ENTER."]),
    ("Mall map", ["Every store of the mall with the town it is located in."]),
    ("Browse", ["The stores one at a time: ENTER steps into the store shown,",
                "C shows the next one, Q goes back to the main menu."]),
    ("In a store", ["Choose a department, then browse forward, in reverse, by",
                    "product number or with a search word. On each product press",
                    "O to order it, Q to stop, any other key for the next one."]),
    ("Your cart", ["Ordered items wait in your cart until you check out; you can",
                   "take lines out of it before then."]),
    ("Check out", ["Process/Send Your Order asks the ship-to and bill-to addresses,",
                   "a shipping method and a way to pay, shows the totals, and sends",
                   "the order to the store or lets you download it."]),
    ("Store owners", ["Ask the sysop for a store code, fetch OWNERKIT.ZIP from the",
                      "main menu and use the Store Manager Menu to trade files."]),
]


def help_canvas(plain):
    cv = Canvas()
    title = " STOREVIA HELP  -  How to shop the InterBBS Mall "
    if plain:
        cv.put(1, 1, title, 7, 0)
        cv.fill(2, 1, 2, 79, "=", 7, 0)
    else:
        cv.fill(1, 1, 1, 79, " ", 15, 1)
        cv.centre(1, title.strip(), 15, 1, 1, 79)
        cv.fill(2, 1, 2, 79, "▀", 1, 0)
    row = 3
    for label, lines in HELP_TEXT:
        cv.put(row, 2, label, 7 if plain else 14, 0)
        cv.put(row, 15, ":", 7 if plain else 8, 0)
        for line in lines:
            cv.put(row, 17, line, 7, 0)
            row += 1
    row += 1
    cv.put(row, 2, "Prices marked SALE! are the sale price; every sale has its end date.",
           7 if plain else 12, 0)
    return cv, row


def help_ans():
    cv, last = help_canvas(plain=False)
    return line_ans(cv, last)


def help_asc():
    cv, last = help_canvas(plain=True)
    return asc(cv, last)


# ---------------------------------------------------------------- order
# The door writes the product over this template, in red on light grey, at:
#   row 3: stock number at column 10 (10 wide), vendor at column 34 (30 wide)
#   row 7: "SALE!" at column 2, price at 11, weight in ounces at 34, number in stock at 64
#   rows 11-15: the five description lines, 80 wide from column 1
#   row 19: the running cart total at column 55
#   row 21: the key is read at column 2, and the quantity prompt and "Product Ordered" are
#           written there, so the row is left empty (the key legend is in the cart box)
#   row 22: department at column 14 (30 wide), store name at column 52 (28 wide)

PANEL_FG, PANEL_BG, LABEL_FG = 1, 7, 1


def order_ans():
    cv = Canvas(PANEL_FG, PANEL_BG)
    cv.fill(1, 1, 1, COLS, " ", 15, 1)
    cv.put(1, 2, "▒▒ STOREVIA ▒▒", 14, 1)
    cv.put(1, 18, "Product Showcase", 15, 1)
    cv.put(1, 58, "InterBBS Shopping Mall", 11, 1)
    cv.box(2, 1, 9, 80, DOUBLE, PANEL_FG, PANEL_BG)
    cv.put(3, 2, "Stock#:", LABEL_FG, PANEL_BG)
    cv.put(3, 26, "Vendor:", LABEL_FG, PANEL_BG)
    cv.put(4, 1, "╟" + "─" * 78 + "╢", PANEL_FG, PANEL_BG)
    cv.put(6, 11, "Price", 8, PANEL_BG)
    cv.put(6, 34, "Weight (oz.)", 8, PANEL_BG)
    cv.put(6, 64, "In Stock", 8, PANEL_BG)
    cv.put(7, 10, "$", LABEL_FG, PANEL_BG)
    cv.put(10, 1, "═" * COLS, PANEL_FG, PANEL_BG)
    cv.put(10, 3, " Description ", 15, 1)
    cv.fill(11, 1, 15, COLS, " ", 4, PANEL_BG)
    cv.put(16, 1, "═" * COLS, PANEL_FG, PANEL_BG)
    cv.box(17, 1, 20, 80, SINGLE, PANEL_FG, PANEL_BG)
    cv.put(17, 3, " Your Cart ", 15, 1)
    cv.put(18, 3, "[O] Order this item   [Q] Quit browsing   [any other key] Next item",
           LABEL_FG, PANEL_BG)
    cv.put(18, 4, "O", 4, PANEL_BG)
    cv.put(18, 26, "Q", 4, PANEL_BG)
    cv.put(19, 37, "Your Cart Total: $", LABEL_FG, PANEL_BG)
    cv.fill(21, 1, 21, COLS, " ", 15, 1)
    cv.put(22, 2, "Department:", LABEL_FG, PANEL_BG)
    cv.put(22, 45, "Store:", LABEL_FG, PANEL_BG)
    cv.fill(23, 1, 23, COLS, "▀", PANEL_BG, 0)
    return positioned_ans(cv)


def order_asc():
    cv = Canvas()
    cv.put(1, 1, "STOREVIA - Product Showcase", 7, 0)
    cv.fill(2, 1, 2, 79, "=", 7, 0)
    cv.put(3, 2, "Stock#:", 7, 0)
    cv.put(3, 26, "Vendor:", 7, 0)
    cv.fill(4, 1, 4, 79, "-", 7, 0)
    cv.put(6, 11, "Price", 7, 0)
    cv.put(6, 34, "Weight (oz.)", 7, 0)
    cv.put(6, 64, "In Stock", 7, 0)
    cv.put(7, 10, "$", 7, 0)
    cv.fill(8, 1, 8, 79, "-", 7, 0)
    cv.put(10, 1, "== Description ", 7, 0)
    cv.fill(10, 16, 10, 79, "=", 7, 0)
    cv.fill(16, 1, 16, 79, "=", 7, 0)
    cv.put(17, 37, "Your Cart Total: $", 7, 0)
    cv.put(18, 2, "Department:", 7, 0)
    cv.put(18, 45, "Store:", 7, 0)
    cv.put(19, 2, "[O] Order this item   [Q] Quit browsing   [any other key] Next item", 7, 0)
    return asc(cv, 19)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    screens = {
        "open.ans": open_ans(), "open.asc": open_asc(),
        "menu.ans": menu_ans(), "menu.asc": menu_asc(),
        "help.ans": help_ans(), "help.asc": help_asc(),
        "order.ans": order_ans(), "order.asc": order_asc(),
    }
    for name, data in screens.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
