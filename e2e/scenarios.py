"""The scenarios: keys to send, what must be seen, where echoes land, the
exit code, the terminal's settings and where the shell's prompt comes after.

A scenario is a list of steps. Checks look at a Screen only, so the same
check holds whether the screen was read from tmux or replayed from the
stream; the few that look at the console's own bytes run only where the
terminal is given those bytes unchanged. The common scenarios run in every
mode that names no scenarios of its own; the others in the modes that name
them (e2e.py).
"""
import json
import os
import subprocess
from typing import Callable, NamedTuple

from pane import PROMPT


def program_facts():
    """The course's facts as the program under test states them
    (session_stream --facts: beside the binary e2e.py was given, or
    KETTOCHI_SESSION_STREAM)."""
    binary = os.environ["KETTOCHI_E2E_BINARY"]
    tool = os.environ.get("KETTOCHI_SESSION_STREAM") or os.path.join(os.path.dirname(binary), "session_stream")
    return json.loads(subprocess.run([tool, "--facts"], capture_output=True, check=True, timeout=60).stdout)


QUESTIONS = program_facts()["questions"]
# Fourteen "know": the first seven and the last seven.
FOURTEEN = "1" * 7 + "0" * (QUESTIONS - 14) + "1" * 7

PIECES = ("─", "│")


# -- checks ------------------------------------------------------------------
class Check(NamedTuple):
    what: str
    test: Callable       # screen -> None when it holds, else what is there instead


def at(row, col, text, what=None):
    def test(s):
        got = s.text_at(row, col, text)
        return None if got == text else repr(got)
    return Check(what or "%r at (%d, %d)" % (text, row, col), test)


def not_at(row, col, text, what):
    return Check(what, lambda s: repr(text) if s.text_at(row, col, text) == text else None)


def blank(row, first, last, what):
    def test(s):
        got = s.text(row, first, last)
        return None if not got.strip() else repr(got)
    return Check(what, test)


def columns_blank(first, last, what):
    def test(s):
        rows = [r for r in range(1, s.rows + 1) if s.text(r, first, last).strip()]
        return None if not rows else "rows %s" % rows
    return Check(what, test)


def cursor(row, col, what):
    return Check(what, lambda s: None if s.cursor == (row, col) else "the cursor at %r" % (s.cursor,))


def frame_cells(top, left, height, width):
    """Where a frame of `height` rows and `width` two-column pieces shows a
    star, an edge and a side: {(row, col): glyph}. The side pieces are given
    by the column they start in."""
    right, bottom = left + 2 * width - 2, top + height - 1
    cells = {}
    for r in (top, bottom):
        cells[(r, left)] = cells[(r, right)] = "☆"
        for c in range(left + 2, right):
            cells[(r, c)] = "─"
    for r in range(top + 1, bottom):
        cells[(r, left)] = cells[(r, right)] = "│"
    return cells


def frame(top, left, height, width, what):
    """Stars in the corners, the edges unbroken, the sides in their columns."""
    cells = frame_cells(top, left, height, width)

    def test(s):
        wrong = [(rc, s.glyph(*rc)) for rc, g in sorted(cells.items()) if s.glyph(*rc) != g]
        if not wrong:
            return None
        return "%d of %d places wrong, first %s" % (
            len(wrong), len(cells), ", ".join("%r shows %r" % w for w in wrong[:4]))
    return Check(what, test)


def only_frame(top, left, height, width, what):
    """No star and no line piece but the frame's."""
    cells = frame_cells(top, left, height, width)

    def test(s):
        stray = [(r, c, s.cell(r, c).ch) for r in range(1, s.rows + 1) for c in range(1, s.cols + 1)
                 if s.cell(r, c).ch in PIECES + ("☆",) and cells.get((r, c)) != s.cell(r, c).ch]
        return None if not stray else "%d elsewhere, first %s" % (len(stray), stray[:4])
    return Check(what, test)


def cells_where(row, first, last, what, holds, shows):
    """holds(k, cell) for the k-th cell of columns first to last."""
    def test(s):
        bad = [c for k, c in enumerate(range(first, last + 1)) if not holds(k, s.cell(row, c))]
        return None if not bad else ", ".join("(%d, %d) %s" % (row, c, shows(s.cell(row, c))) for c in bad[:4])
    return Check(what, test)


# -- steps -------------------------------------------------------------------
class Step:
    pass


class Type(Step):
    """Keys typed as text, all at once: later ones wait in the type-ahead.
    keys=False: typed where the program takes them for no key (the size
    notice), and so left out of the keys the console's model is given."""
    def __init__(self, text, keys=True):
        self.text, self.keys = text, keys

    def run(self, r):
        before = r.keys
        r.send(self.text, literal=True)
        if not self.keys:
            r.keys = before


class Resize(Step):
    """The window made `cols` by `rows`."""
    def __init__(self, cols, rows):
        self.cols, self.rows = cols, rows

    def run(self, r):
        r.resize(self.cols, self.rows)


class Suspend(Step):
    """Ctrl-Z: the program stops, and the shell writes over its screen."""
    def run(self, r):
        r.send("C-z", literal=False)
        r.wait(lambda: "Stopped" in r.pane.capture().dump(), "the shell to say the job stopped")


class Fg(Step):
    """fg: the program goes on, and paints its screen again at once."""
    def run(self, r):
        r.fg()


class Press(Step):
    """One key by tmux's name for it: Enter, C-c."""
    def __init__(self, key):
        self.key = key

    def run(self, r):
        r.send(self.key, literal=False)


class See(Step):
    """Waits until `text` has been drawn at (row, col) since the last key,
    then checks the screen as it stands. A screen that is still being
    written (settled=False) is not compared with another mode's."""
    def __init__(self, row, col, text, checks=(), name=None, settled=True):
        self.row, self.col, self.text, self.checks = row, col, text, tuple(checks)
        self.name = name or text.strip()
        self.settled = settled

    def run(self, r):
        model = r.pane.model
        last_col = self.col + sum(model.width(c) for c in self.text[:-1])
        drawn = lambda: any(e.kind == "put" and e.ch == self.text[-1] and (e.row, e.col) == (self.row, last_col)
                            for e in model.events_after(r.key_at))

        def shown():
            if not drawn():
                return None
            s = r.pane.screen()
            return s if s.text_at(self.row, self.col, self.text) == self.text else None
        screen = r.wait(shown, "%r at (%d, %d)" % (self.text, self.row, self.col))
        r.checkpoint(self.name, screen, self.checks, self.settled)


class Echo(Step):
    """A key read with echo: its character is written before any bell or
    clear, at (row, col), and the cursor stands after it."""
    def __init__(self, key, row, col):
        self.key, self.row, self.col = key, row, col

    def run(self, r):
        r.send(self.key, literal=True)
        e = r.wait(lambda: first_reply(r, self.key), "the echo of %r" % self.key)
        what = "%r echoed at (%d, %d)" % (self.key, self.row, self.col)
        if e.kind != "put":
            r.problem(what, "a %s before any echo" % e.kind)
        elif (e.row, e.col) != (self.row, self.col) or e.after != (self.row, self.col + 1):
            r.problem(what, "at (%d, %d), the cursor then at %r" % (e.row, e.col, e.after))


class Rejected(Step):
    """A key read without echo and refused: the bell, and no echo before it."""
    def __init__(self, key):
        self.key = key

    def run(self, r):
        r.send(self.key, literal=True)
        e = r.wait(lambda: first_reply(r, self.key), "the bell after %r" % self.key)
        if e.kind != "bell":
            r.problem("%r refused with the bell, not echoed" % self.key,
                      "first a %s%s" % (e.kind, " at (%d, %d)" % (e.row, e.col) if e.kind == "put" else ""))


def first_reply(r, key):
    """The first echo of `key`, bell or clear since it was sent."""
    for e in r.pane.model.events_after(r.key_at):
        if e.kind in ("bell", "clear") or (e.kind == "put" and e.ch == key):
            return e
    return None


class Stream(Step):
    """A check of the bytes the pane received since the last key, up to the
    shell's prompt: test(bytes) gives None when it holds."""
    def __init__(self, what, test):
        self.what, self.test = what, test

    def run(self, r):
        r.pane.update()
        got = self.test(r.since_key())
        if got is not None:
            r.problem(self.what, got)


class ConsoleBytes(Step):
    """A check of the console's own bytes, where the terminal receives them
    unchanged. test(r) gives None when it holds."""
    def __init__(self, what, test):
        self.what, self.test = what, test

    def run(self, r):
        if r.pane.mode.stream != "console":
            return
        got = self.test(r)
        if got is not None:
            r.problem(self.what, got)


class Exit(Step):
    """The program ends with `code`, the terminal's settings as they were;
    then the last screen is checked. settled=False: it ended while writing,
    at no fixed point.

    The way out leaves the cursor on a fresh line below row 25, where the
    shell's prompt then comes: in a window of 25 rows or fewer its bottom
    row, the screen scrolled up one row; in a taller one row 26, nothing
    scrolled. The checks look at the screen as it was drawn, before that
    scroll; with prompt=False (no screen was drawn) at the screen as it is."""
    def __init__(self, code=0, checks=(), settled=True, prompt=True):
        self.code, self.checks, self.settled, self.prompt = code, tuple(checks), settled, prompt

    def run(self, r):
        rc, before, after = r.pane.result()
        if rc != self.code:
            r.problem("exit code %d" % self.code, str(rc))
        if before != after:
            r.problem("terminal settings restored", "before %s, after %s" % (before, after))
        screen = r.pane.screen()
        if self.prompt:
            row = min(26, screen.rows)
            if screen.text_at(row, 1, PROMPT) != PROMPT or screen.cursor != (row, 1 + len(PROMPT)):
                r.problem("the shell's prompt on a fresh line at row %d" % row,
                          "the cursor at %r, the screen:\n%s" % (screen.cursor, screen.dump()))
            if row > 1 and screen.row_text(row - 1).strip() and screen.rows <= 25:
                r.problem("the row above the prompt is the screen's row 25, which is blank",
                          repr(screen.row_text(row - 1)))
            screen = screen.lowered(1 if screen.rows <= 25 else 0)
        r.checkpoint("the end", screen, self.checks, self.settled, model=False)


# -- the screens -------------------------------------------------------------
MENU_PROMPT = "検索Ｎｏ．を入力して下さい。"
PREFACE_PROMPT = "ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り "
QUIZ_PROMPT = "入力は慎重に...."
QUIZ_TITLE = "中高年の習慣病＝糖尿病の知識測定"
ESSAY_PROMPT = "ＭＥＮＵ戻りは z を入力  "
QUESTION_PROMPT = "｢知らない｣の方は ----> 0 を入力して下さい。"
NEXT_PROMPT = "次の質問．ﾘﾀｰﾝ･ｷｰ入力 "
REPORT_PROMPT = " 危険因子の学習 => t  学習終了 => w MENU 戻り"


def menu():
    return See(20, 30, MENU_PROMPT, [
        at(5, 20, "血 糖 値 管 理 の 知 識 ", "title at (5, 20)"),
        at(8, 20, "1  まえがき ", "item 1 at (8, 20)"),
        at(15, 20, "4  終   了 ", "item 4 at (15, 20)"),
        # Columns 1 to 78: stars at 1 and 77, whatever width the terminal
        # gives them, the edges unbroken, the sides in columns 1 and 77.
        frame(1, 1, 23, 39, "the menu's frame closed at column 78"),
        only_frame(1, 1, 23, 39, "no star or line piece but the frame's"),
        columns_blank(79, 80, "nothing right of column 78"),
        cursor(20, 59, "the cursor after the prompt at (20, 59)"),
    ], name="main menu")


def preface():
    return See(22, 25, PREFACE_PROMPT, [
        at(1, 5, "糖尿病について", "the preface heading set into the top edge"),
        Check("the frame piece after the heading stays whole",
              lambda s: None if s.glyph(1, 19) == s.glyph(1, 20) == "─" else repr(s.text(1, 19, 20))),
    ], name="preface")


def quiz_menu():
    # Written right after the clear, without a cursor move: the clear homes it.
    return See(20, 20, QUIZ_PROMPT, [
        at(2, 12, QUIZ_TITLE, "quiz menu heading at (2, 12)"),
        at(3, 12, "=" * 32, "rule under the heading"),
        at(6, 14, "a :  ひとくち質問", "item a at (6, 14)"),
        at(11, 14, "z :     終    了( MENU 戻り )", "item z at (11, 14)"),
        blank(18, 1, 19, "nothing left of the prompt on row 18"),
        blank(20, 36, 37, "nothing after the prompt"),
    ], name="quiz menu")


def essay():
    # Written right after the clear, as one text of lines.
    return See(23, 10, ESSAY_PROMPT, [
        at(2, 17, "危険因子の知識", "essay heading at (2, 17)"),
        at(3, 17, "-" * 14, "rule under the essay heading"),
        blank(23, 1, 9, "nothing left of the prompt on row 23"),
        blank(23, 35, 36, "nothing after the prompt"),
    ], name="essay")


def question(n):
    return See(15, 25, QUESTION_PROMPT, [
        at(8, 1, "１２３４５６７８９"[n - 1] + "．", "question %d numbered at (8, 1)" % n),
    ], name="question %d" % n)


def report(score, percentage, *checks):
    return See(24, 5, REPORT_PROMPT, [
        at(3, 10, "糖尿病の理解点数＝ %d" % score, "score %d at (3, 29)" % score),
        at(2, 40, "糖尿病の理解推定 %s %% " % percentage, "percentage line"),
        frame(1, 38, 17, 16, "the chart's frame: corners at columns 38 and 68, rows 1 and 17"),
    ] + list(checks), name="report")


def quiz_keys(answers):
    """The keys of a whole quiz typed ahead: an answer per question, Return between."""
    return "\r".join(answers)


def setup_sequences(r):
    """The menu's set-up sequence at each start of the menu."""
    want, got = r.seen.count("main menu"), r.pane.raw.count(b"\x1b[>1h")
    return None if want == got else "%d for %d menus" % (got, want)


BAR = lambda k, c: c.ch == "*"
show_cell = lambda c: "%r %s on %s%s" % (c.ch, c.fg, c.bg, " blinking" if c.blink else "")

class Scenario(NamedTuple):
    id: str
    title: str
    steps: list
    common: bool = True   # False: only in the modes that name it


def notice(cols, rows):
    """The size notice at the top of the window, in Japanese and English."""
    return See(8, 1, "It is %d columns by %d rows;" % (cols, rows), [
        at(1, 1, "端末の画面が小さすぎます。"),
        at(2, 1, "いまは横 %d 桁、縦 %d 行です。" % (cols, rows)),
        at(3, 1, "表示には横 80 桁、縦 24 行が必要です。"),
        at(4, 1, "画面を広げると始まります。"),
        at(9, 1, "kettochi needs 80 columns by 24 rows."),
        at(10, 1, "It starts as soon as the window is larger,"),
    ], name="the size notice", settled=False)


def before_prompt(data):
    """The program's bytes: up to the shell's prompt, and its end marker
    (an OSC string ended by BEL) after it."""
    return data.split(PROMPT.encode())[0]


def no_escape(data):
    text = before_prompt(data)
    return None if b"\x1b" not in text else repr(text[:80])


def no_bell(data):
    return None if b"\x07" not in before_prompt(data) else "a bell"


SCENARIOS = [Scenario(*s) for s in [
    ("preface", "the preface and the closing screen", [
        menu(),
        Type("1"), preface(),
        Press("Enter"), menu(),
        Type("4"), Exit(0, [at(12, 36, " (^_^) ", "the face after the note")]),
    ]),
    ("ctrl-c", "Ctrl-C while the preface is typed", [
        menu(),
        Type("1"), See(1, 5, "糖尿", name="the preface begun", settled=False),
        Press("C-c"), Exit(0, [not_at(22, 25, "ﾘﾀｰﾝ", "nothing more drawn after Ctrl-C")], settled=False),
    ]),
    ("ways", "every way between the screens, refused keys and their echoes", [
        menu(),
        Rejected("x"), menu(),
        ConsoleBytes("the menu's bell before it is drawn again",
                     lambda r: None if r.since_key().startswith(b"\x07\x1b[2J\x1b[>1h") else repr(r.since_key()[:12])),
        Type("1"), preface(),
        Echo("q", 22, 46), preface(),               # the preface again
        Press("Enter"), menu(),
        Type("2"), quiz_menu(),
        Echo("Z", 20, 36), quiz_menu(),             # upper case: the quiz menu again
        Type("b"), essay(),
        Echo("k", 23, 35), essay(),                 # the essay again, no way but z
        Type("z"), menu(),
        Type("3"), essay(),
        Type("z"), menu(),
        Type("2"), quiz_menu(),
        Type("z"), menu(),
        ConsoleBytes("the set-up sequence at each start of the menu", setup_sequences),
        Type("2"), quiz_menu(),
        Type("a"), question(1),
        Echo("5", 15, 69), question(1),             # refused: question 1 again
        Type("1"), See(17, 45, NEXT_PROMPT, name="the wait for Return"),
        Echo("x", 17, 67),                          # refused at the wait
        Press("Enter"), question(2),
        Press("C-c"), Exit(0),
    ]),
    ("typed-ahead", "fourteen known, every key typed before the first question shows", [
        menu(),
        Type("2"), quiz_menu(),
        # Fourteen know, the rest don't, with a refused key at question 3
        # and at the wait before question 4.
        Type("a" + quiz_keys(FOURTEEN[:2]) + "\r" + "x" + "\r" + FOURTEEN[2] + "q\r" + quiz_keys(FOURTEEN[3:])),
        report(14, "70.0",
               cells_where(4, 41, 53, "thirteen bar cells in columns 41 to 53", BAR, show_cell),
               Check("the scale goes on after the bar",
                     lambda s: None if s.cell(4, 54).ch == "-" and s.cell(4, 60).ch == "|" else repr(s.text(4, 54, 60))),
               Check("the rightmost bar cell red, the one before blue, both blinking",
                     lambda s: None if (s.cell(4, 53).bg, s.cell(4, 52).bg) == (1, 4) and s.cell(4, 53).blink
                     and s.cell(4, 52).blink else "%s, %s" % (show_cell(s.cell(4, 52)), show_cell(s.cell(4, 53)))),
               Check("a verdict under the chart", lambda s: None if s.text(9, 40, 41).strip() else "nothing"),
               Check("the verdict yellow, without the bar's blink or red",
                     lambda s: None if s.cell(9, 40).fg == 3 and s.cell(9, 40).bg == 0
                     and not s.cell(9, 40).blink else show_cell(s.cell(9, 40)))),
        Rejected("T"),                              # the prompt again, no echo
        See(24, 5, REPORT_PROMPT, [
            at(3, 29, "14", "the report stays"),
            blank(24, 50, 52, "nothing echoed after the prompt"),
        ], name="report, the prompt again"),
        Type("t"), essay(),
        Type("z"), menu(),
        Type("4"), Exit(0),
    ]),
    ("no-point", "no point, then the ways back", [
        menu(),
        Type("2"), quiz_menu(),
        Type("a" + quiz_keys("0" * QUESTIONS)),
        report(0, "0.0", at(4, 40, "|---------|---------|-", "no bar: the scale intact"),
               at(3, 10, "糖尿病の理解点数＝ 0 ", "nothing after the score")),
        Type("w"), menu(),
        Type("3"), essay(),
        Type("z"), menu(),
        Type("4"), Exit(0),
    ]),
    ("full-score", "every answer known, and back to the menu", [
        menu(),
        Type("2a" + quiz_keys("1" * QUESTIONS)),
        report(QUESTIONS, "100.0",
               at(4, 40, "|" + "*" * 19 + "|-", "nineteen bar cells; the 100 % mark and its '-' stay"),
               cells_where(4, 41, 59, "red in the odd columns, blue in the even ones",
                           lambda k, c: c.bg == (1 if k % 2 == 0 else 4), show_cell)),
        Type("w"), menu(),
        Type("4"), Exit(0),
    ]),
]] + [Scenario(*s, common=False) for s in [
    ("resized", "the window made larger while the preface is typed, then as it was", [
        menu(),
        Type("1"), See(1, 5, "糖尿", name="the preface begun", settled=False),
        Resize(100, 32), preface(),
        Press("Enter"), menu(),
        Resize(80, 25), menu(),
        Type("4"), Exit(0, [at(12, 36, " (^_^) ", "the face after the note")]),
    ]),
    ("suspended", "Ctrl-Z and fg at the menu and the quiz menu: painted again at once", [
        menu(),
        Suspend(), Fg(), menu(),
        Type("2"), quiz_menu(),
        Suspend(), Fg(), quiz_menu(),
        Press("C-c"), Exit(0),
    ]),
    ("grown", "a window of 60 by 20 waits with the notice, grown to 80 by 25", [
        notice(60, 20),
        Type("4", keys=False),
        Resize(70, 24), notice(70, 24),
        Resize(80, 25), menu(),
        Type("4"), Exit(0, [at(12, 36, " (^_^) ", "the face after the note")]),
    ]),
    ("steady", "--quiet and --no-blink: no bell, the face steady", [
        menu(),
        Type("x"), menu(),
        Stream("no bell for the refused key", no_bell),
        Type("4"), Exit(0, [
            at(12, 36, " (^_^) ", "the face after the note"),
            cells_where(12, 37, 41, "the face yellow and steady",
                        lambda k, c: c.fg == 3 and not c.blink, show_cell),
        ]),
        Stream("no bell on the closing screen", no_bell),
    ]),
    ("dumb", "TERM=dumb: one line, exit 2", [
        Exit(2, [
            at(1, 1, "kettochi: needs a terminal that can place the cursor (TERM is dumb or unset)"),
            at(2, 1, PROMPT, "the prompt on the next line"),
        ], prompt=False),
        Stream("no escape sequence", no_escape),
    ]),
    ("usage", "--help in Japanese", [
        Exit(0, [
            at(1, 1, "使い方: kettochi [オプション]..."),
            at(9, 3, "-h, --help"),
            at(14, 7, "--pass-through"),
        ], prompt=False),
        Stream("no escape sequence", no_escape),
    ]),
]]
