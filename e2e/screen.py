"""What a person sees on the screen, however it was read back.

Every way of running the program hands the scenarios a Screen: rows of cells
(25 of 80 in a window of the console's size), each cell with its character,
width, colours and blink, and the cursor.
A wide character fills its first cell; the cell to its right is its right
half, with no character of its own.
"""
import unicodedata
from typing import NamedTuple, Optional


class Cell(NamedTuple):
    ch: str                 # "" for the right half of a wide character
    width: int              # 1, 2, or 0 for a right half
    fg: Optional[int]       # 0 to 7 in SGR order, None for the terminal's default
    bg: Optional[int]
    blink: bool


BLANK = Cell(" ", 1, None, None, False)


def terminal_width(ch):
    """Columns a UTF-8 terminal (tmux here) gives a character: two for East
    Asian Wide and Fullwidth, one for the rest, ambiguous ones included."""
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


class Screen:
    def __init__(self, cells, cursor, width):
        """cells: a list of Cells for each row; cursor: (row, column) from 1;
        width: how many columns this screen gives a character."""
        self.cells = cells
        self.rows, self.cols = len(cells), len(cells[0])
        self.cursor = cursor
        self.width = width

    def cell(self, row, col):
        return self.cells[row - 1][col - 1]

    def text(self, row, first, last):
        """The characters of columns first to last, right halves left out."""
        return "".join(c.ch for c in self.cells[row - 1][first - 1:last])

    def text_at(self, row, first, text):
        """What stands where `text` would, by this screen's widths."""
        return self.text(row, first, first + sum(self.width(c) for c in text) - 1)

    def glyph(self, row, col):
        """The character that covers a column: a right half shows its left."""
        while col > 1 and self.cells[row - 1][col - 1].width == 0:
            col -= 1
        return self.cells[row - 1][col - 1].ch

    def row_text(self, row):
        return self.text(row, 1, self.cols)

    def lowered(self, k):
        """The screen as it was before it scrolled up `k` rows: every row k
        lower, blank rows on top."""
        blank = [BLANK] * self.cols
        return Screen([list(blank) for _ in range(k)] + self.cells[:self.rows - k],
                      (self.cursor[0] + k, self.cursor[1]), self.width)

    def dump(self):
        return "\n".join("%2d|%s" % (r, self.row_text(r)) for r in range(1, self.rows + 1))


def apply_sgr(params, fg, bg, blink):
    """An SGR as an xterm-class terminal reads it: each parameter changes the
    rendition in force; 0 (or none) resets it."""
    i = 0
    params = params or [0]
    while i < len(params):
        v = params[i]
        if v == 0:
            fg, bg, blink = None, None, False
        elif v == 5:
            blink = True
        elif v == 25:
            blink = False
        elif 30 <= v <= 37:
            fg = v - 30
        elif v == 39:
            fg = None
        elif 40 <= v <= 47:
            bg = v - 40
        elif v == 49:
            bg = None
        elif v in (38, 48):          # extended colours: skip their arguments
            skip = 2 if params[i + 1:i + 2] == [5] else 4 if params[i + 1:i + 2] == [2] else 0
            if v == 38:
                fg = None
            else:
                bg = None
            i += skip
        i += 1
    return fg, bg, blink


def from_capture(lines, cursor, size):
    """A Screen from tmux's `capture-pane -p -e -N`: one line per row, SGR
    sequences where the rendition changes, from one line to the next too;
    cursor (row, column) from 1; size (columns, rows)."""
    cols, rows = size
    cells = []
    fg, bg, blink = None, None, False
    for line in lines[:rows]:
        row, i = [], 0
        while i < len(line):
            if line[i] == "\x1b" and line[i + 1:i + 2] == "[":
                j = i + 2
                while j < len(line) and not ("\x40" <= line[j] <= "\x7e"):
                    j += 1
                if line[j:j + 1] == "m":
                    fg, bg, blink = apply_sgr([int(x) if x.isdigit() else 0 for x in line[i + 2:j].split(";")]
                                              if j > i + 2 else [], fg, bg, blink)
                i = j + 1
                continue
            w = terminal_width(line[i])
            row.append(Cell(line[i], w, fg, bg, blink))
            if w == 2:
                row.append(Cell("", 0, fg, bg, blink))
            i += 1
        row += [BLANK] * (cols - len(row))
        cells.append(row[:cols])
    while len(cells) < rows:
        cells.append([BLANK] * cols)
    return Screen(cells, cursor, terminal_width)


def differences(ours, theirs):
    """Cell by cell: the rows whose characters differ, and the cells whose
    characters agree but colours or blink do not, counted by kind. Screens
    of two sizes are compared where both have cells."""
    rows, colours = [], {}
    for r in range(1, min(ours.rows, theirs.rows) + 1):
        if ours.row_text(r) != theirs.row_text(r):
            rows.append(r)
        for c in range(1, min(ours.cols, theirs.cols) + 1):
            a, b = ours.cell(r, c), theirs.cell(r, c)
            # On a blank cell only the background shows.
            if a.ch == b.ch and (a[2:] != b[2:] if a.ch.strip() else a.bg != b.bg):
                kind = (rendition(a), rendition(b))
                colours[kind] = colours.get(kind, 0) + 1
    return rows, colours


COLOUR_NAMES = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"]


def rendition(cell):
    name = lambda v: "default" if v is None else COLOUR_NAMES[v]
    return "%s on %s%s" % (name(cell.fg), name(cell.bg), ", blinking" if cell.blink else "")


def differences_from_console(console, terminal):
    """A terminal's screen against the console's, cell by cell: where it
    shows another character, colour or blink, or the cursor elsewhere; one
    line each, at most a few. The console's wide characters may take one
    column on the terminal, the other then blank (a line, "─", filled with
    line); outside the console's 80 by 25 the terminal shows nothing."""
    found = []

    def differ(r, c, want, got):
        found.append("(%d, %d): %s, the console %s" % (r, c, got, want))

    show = lambda cell: "%r %s" % (cell.ch, rendition(cell))
    for r in range(1, terminal.rows + 1):
        for c in range(1, terminal.cols + 1):
            t = terminal.cell(r, c)
            if r > console.rows or c > console.cols:
                if t.ch.strip():
                    differ(r, c, "has no such cell", show(t))
                continue
            k = console.cell(r, c)
            if k.width == 0:
                if t.width == 0:
                    continue
                left = console.cell(r, c - 1).ch
                if t.ch not in (" ", "─" if left == "─" else " ") or t.bg != k.bg:
                    differ(r, c, "the right half of %r" % left, show(t))
                continue
            if t.ch != k.ch:
                differ(r, c, show(k), show(t))
            elif k.ch.strip() and (t.fg, t.bg, t.blink) != (k.fg, k.bg, k.blink):
                differ(r, c, show(k), show(t))
            elif not k.ch.strip() and t.bg not in (k.bg, None if k.bg == 0 else k.bg):
                differ(r, c, show(k), show(t))
    if terminal.cursor != console.cursor:
        found.append("the cursor at %r, the console's at %r" % (terminal.cursor, console.cursor))
    return found[:6] + (["... %d more" % (len(found) - 6)] if len(found) > 6 else [])
