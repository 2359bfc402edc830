"""Replays a byte stream recorded from a pane on a model of what received it,
keeping a log of what each part of the stream did.

Two sets of rules:
- "console": the program's own console. Shift-JIS, every double-byte
  character two columns wide, the NEC line pieces 0x86A2 and 0x86A4 included;
  erasing the display homes the cursor; each SGR defines the whole rendition,
  starting from the console's white on black.
- "terminal": an xterm-class UTF-8 terminal as tmux is. Widths as tmux gives
  them (East Asian Ambiguous characters one column); erasing the display
  leaves the cursor; each SGR changes the rendition in force.

Both move the cursor for CUP, CUU, CUD, CUF and CUB, clamped to the screen;
CR goes to column 1 and LF one row down, scrolling on the last row; a
character that does not fit before the right margin starts the next line. Private sequences
(ESC [ >, ?, =, <) and OSC strings change nothing.
"""
import re
from typing import NamedTuple

from screen import Cell, Screen, apply_sgr, terminal_width

PIECES = {b"\x86\xa2": "─", b"\x86\xa4": "│"}
CSI = re.compile(rb"\x1b\[([0-?]*)([ -/]*)([@-~])")
OSC = re.compile(rb"\x1b\][^\x07\x1b]*(\x07|\x1b\\)")


class Event(NamedTuple):
    end: int         # offset in the stream just past the event's last byte
    kind: str        # "put", "bell" or "clear"
    row: int         # where a put character went
    col: int
    ch: str
    after: tuple     # the cursor after the event


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def console_width(ch):
    try:
        return len(ch.encode("cp932"))
    except UnicodeEncodeError:
        return 2


class StreamModel:
    def __init__(self, rules, size=(80, 25)):
        """size: the terminal's columns and rows; the console has 80 and 25."""
        assert rules in ("console", "terminal")
        self.cols, self.rows = (80, 25) if rules == "console" else size
        self.console = rules == "console"
        self.width = console_width if self.console else terminal_width
        self.fg, self.bg, self.blink = (7, 0, False) if self.console else (None, None, False)
        self.cells = [self.blank_row() for _ in range(self.rows)]
        self.row, self.col = 1, 1
        self.events = []
        self.consumed = 0        # bytes of the stream acted on
        self.pending = b""       # an unfinished sequence or character

    def resize(self, cols, rows):
        """The terminal's window made `cols` by `rows`, as tmux does it: rows
        cut or added at the bottom, columns at the right; the console's own
        screen stays 80 by 25."""
        if self.console:
            return
        self.cells = [(r + [self.blank()] * cols)[:cols] for r in self.cells[:rows]]
        self.cells += [self.blank_row_of(cols) for _ in range(rows - len(self.cells))]
        self.cols, self.rows = cols, rows
        self.row, self.col = min(self.row, rows), min(self.col, cols)

    def blank_row_of(self, cols):
        return [self.blank()] * cols

    # -- what the stream shows ---------------------------------------------
    def screen(self):
        return Screen([list(r) for r in self.cells], (self.row, min(self.col, self.cols)), self.width)

    def events_after(self, offset):
        """The events whose bytes came after `offset`."""
        lo, hi = 0, len(self.events)
        while lo < hi:
            mid = (lo + hi) // 2
            if self.events[mid].end <= offset:
                lo = mid + 1
            else:
                hi = mid
        return self.events[lo:]

    # -- the rules ---------------------------------------------------------
    def blank(self):
        if self.console:
            return Cell(" ", 1, 7, 0, False)
        return Cell(" ", 1, None, self.bg, False)

    def blank_row(self):
        return [self.blank()] * self.cols

    def set_cell(self, col, cell):
        row = self.cells[self.row - 1]
        old = row[col - 1]
        if old.width == 0 and col > 1:
            row[col - 2] = self.blank()
        elif old.width == 2 and col < self.cols:
            row[col] = self.blank()
        row[col - 1] = cell

    def put(self, ch, end):
        w = self.width(ch)
        if self.col + w - 1 > self.cols:
            self.col = 1
            self.line_feed()
        row, col = self.row, self.col
        if w == 2:
            if col < self.cols:
                self.set_cell(col + 1, Cell("", 0, self.fg, self.bg, self.blink))
        self.set_cell(col, Cell(ch, w, self.fg, self.bg, self.blink))
        self.col += w
        self.events.append(Event(end, "put", row, col, ch, (self.row, self.col)))

    def line_feed(self):
        if self.row == self.rows:
            self.cells = self.cells[1:] + [self.blank_row()]
        else:
            self.row += 1

    def erase(self, mode, end):
        r = self.row - 1
        c = min(self.col, self.cols) - 1
        if mode == 2:
            self.cells = [self.blank_row() for _ in range(self.rows)]
            if self.console:
                self.row, self.col = 1, 1
            self.events.append(Event(end, "clear", 0, 0, "", (self.row, self.col)))
        elif mode == 0:
            self.cells[r] = self.cells[r][:c] + [self.blank()] * (self.cols - c)
            for i in range(r + 1, self.rows):
                self.cells[i] = self.blank_row()
        elif mode == 1:
            self.cells[r] = [self.blank()] * (c + 1) + self.cells[r][c + 1:]
            for i in range(r):
                self.cells[i] = self.blank_row()

    def sgr(self, nums):
        if self.console:
            fg, bg, blink = 7, 0, False
            for v in nums or [0]:
                if v == 0:
                    fg, bg, blink = 7, 0, False
                elif v == 5:
                    blink = True
                elif 30 <= v <= 37:
                    fg = v - 30
                elif v == 39:
                    fg = 7
                elif 40 <= v <= 47:
                    bg = v - 40
                elif v == 49:
                    bg = 0
            self.fg, self.bg, self.blink = fg, bg, blink
        else:
            self.fg, self.bg, self.blink = apply_sgr(nums, self.fg, self.bg, self.blink)

    def csi(self, params, final, end):
        if params[:1] in (b">", b"?", b"=", b"<"):
            return
        nums = [int(p) if p.isdigit() else 0 for p in params.split(b";")] if params else []
        arg = lambda i, d: nums[i] if len(nums) > i and nums[i] else d
        col = min(self.col, self.cols)
        if final in "Hf":
            self.row, self.col = min(arg(0, 1), self.rows), min(arg(1, 1), self.cols)
        elif final == "A":
            self.row, self.col = max(1, self.row - arg(0, 1)), col
        elif final == "B":
            self.row, self.col = min(self.rows, self.row + arg(0, 1)), col
        elif final == "C":
            self.col = min(self.cols, col + arg(0, 1))
        elif final == "D":
            self.col = max(1, col - arg(0, 1))
        elif final == "J":
            self.erase(nums[0] if nums else 0, end)
        elif final == "m":
            self.sgr(nums)

    def feed(self, data):
        """Acts on `data`, the stream's next bytes; an unfinished sequence or
        character at the end waits for the bytes that complete it."""
        data = self.pending + data
        base = self.consumed
        i, n = 0, len(data)
        while i < n:
            b = data[i]
            if b == 0x1B:
                if i + 1 >= n:
                    break
                if data[i + 1] == 0x5B:
                    m = CSI.match(data, i)
                    if not m:
                        if re.fullmatch(rb"\x1b\[[0-?]*[ -/]*", data[i:]):
                            break        # unfinished
                        i += 2           # malformed: dropped
                        continue
                    i = m.end()
                    self.csi(m.group(1), chr(m.group(3)[0]), base + i)
                elif data[i + 1] == 0x5D:
                    m = OSC.match(data, i)
                    if not m:
                        break
                    i = m.end()
                else:
                    i += 2
            elif b == 7:
                i += 1
                self.events.append(Event(base + i, "bell", 0, 0, "", (self.row, self.col)))
            elif b == 13:
                self.col = 1
                i += 1
            elif b == 10:
                self.line_feed()
                i += 1
            elif b < 0x20 or b == 0x7F:
                i += 1
            elif b < 0x80:
                i += 1
                self.put(chr(b), base + i)
            elif self.console:
                if is_lead(b):
                    if i + 1 >= n:
                        break
                    pair = data[i:i + 2]
                    ch = PIECES.get(pair)
                    if ch is None:
                        try:
                            ch = pair.decode("cp932")
                        except UnicodeDecodeError:
                            ch = "〓"
                    i += 2
                    self.put(ch, base + i)
                else:
                    i += 1
                    self.put(bytes([b]).decode("cp932", "replace"), base + i)
            else:
                size = 2 if 0xC2 <= b <= 0xDF else 3 if 0xE0 <= b <= 0xEF else 4 if 0xF0 <= b <= 0xF4 else 1
                if i + size > n and all(0x80 <= x <= 0xBF for x in data[i + 1:]):
                    break
                seq = data[i:i + size]
                try:
                    ch = seq.decode("utf-8")
                except UnicodeDecodeError:
                    ch, size = "\ufffd", 1
                i += size
                self.put(ch, base + i)
        self.pending = data[i:]
        self.consumed = base + i
