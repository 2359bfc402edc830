"""A small model of the console for raw Shift-JIS recordings: cursor
positioning, erase display with homing, SGR, CR, LF, BEL, double-byte
characters two columns wide, the line pieces included."""

PIECES = {b"\x86\xa2": "─", b"\x86\xa4": "│"}


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


class ConsoleModel:
    def __init__(self):
        self.cells = [[" "] * 80 for _ in range(25)]
        self.row, self.col = 1, 1
        self.bells = 0

    @property
    def cursor(self):
        return (self.row, self.col)

    def put(self, ch, w):
        if self.col + w - 1 > 80:
            self.col = 1
            self.line_feed()
        self.cells[self.row - 1][self.col - 1] = ch
        if w == 2:
            self.cells[self.row - 1][self.col] = ""
        self.col += w

    def line_feed(self):
        if self.row == 25:
            self.cells = self.cells[1:] + [[" "] * 80]
        else:
            self.row += 1

    def csi(self, params, final):
        nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []
        arg = lambda i, d: nums[i] if len(nums) > i and nums[i] else d
        if params.startswith((">", "?", "=", "<")):
            return
        if final == "H":
            self.row, self.col = min(arg(0, 1), 25), min(arg(1, 1), 80)
        elif final == "J" and arg(0, 0) == 2:
            self.cells = [[" "] * 80 for _ in range(25)]
            self.row, self.col = 1, 1
        elif final == "B":
            self.row, self.col = min(25, self.row + arg(0, 1)), min(self.col, 80)
        elif final == "D":
            self.col = max(1, min(self.col, 80) - arg(0, 1))

    def feed(self, data):
        i = 0
        while i < len(data):
            b = data[i]
            if b == 27 and i + 1 < len(data) and data[i + 1] == ord("["):
                j = i + 2
                while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                    j += 1
                if j >= len(data):
                    return
                self.csi(data[i + 2:j].decode("ascii", "replace"), chr(data[j]))
                i = j + 1
            elif b == 7:
                self.bells += 1
                i += 1
            elif b == 13:
                self.col = 1
                i += 1
            elif b == 10:
                self.line_feed()
                i += 1
            elif is_lead(b) and i + 1 < len(data):
                pair = data[i:i + 2]
                ch = PIECES.get(pair)
                if ch is None:
                    try:
                        ch = pair.decode("cp932")
                    except UnicodeDecodeError:
                        ch = "〓"
                self.put(ch, 2)
                i += 2
            elif b >= 0x20:
                ch = bytes([b]).decode("cp932", "replace")
                self.put(ch, 1)
                i += 1
            else:
                i += 1

    def text(self, row, first, last):
        return "".join(self.cells[row - 1][first - 1:last])

    def dump(self):
        return "\n".join("".join(r) for r in self.cells)
