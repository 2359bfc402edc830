#!/usr/bin/env python3
"""The real binary in tmux, 80 by 25, judged on what a person sees.

    e2e.py BINARY [TEST ...]

Each test starts the program in a new tmux session through a small shell
wrapper that records the terminal's settings before and after, and the exit
code. UTF-8 runs are read with capture-pane; Shift-JIS runs are recorded raw
with pipe-pane and replayed on a small model of the console.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from console_model import ConsoleModel  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
SELECTED = sys.argv[2:]
TIMEOUT = 30.0


def width(ch):
    if unicodedata.east_asian_width(ch) in ("W", "F"):
        return 2
    return 1


class Pane:
    """One tmux session running the program through the wrapper."""

    def __init__(self, lang, raw=False, via=""):
        """via: a command line put before the binary, such as a converter."""
        self.dir = tempfile.mkdtemp(prefix="kettochi-e2e-")
        self.name = "kettochi-e2e-%d-%d" % (os.getpid(), int(time.time() * 1000) % 100000)
        self.sock = os.path.join(self.dir, "tmux.sock")
        wrapper = os.path.join(self.dir, "run.sh")
        with open(wrapper, "w") as f:
            f.write(
                "#!/bin/sh\n"
                "trap : INT\n"
                "stty -g > %(d)s/before\n"
                "LANG=%(lang)s LC_ALL= LC_CTYPE= %(via)s%(bin)s\n"
                "echo $? > %(d)s/rc.tmp\n"
                "stty -g > %(d)s/after\n"
                "mv %(d)s/rc.tmp %(d)s/rc\n"
                "sleep 600\n" % {"d": self.dir, "lang": lang, "via": via + " " if via else "", "bin": BINARY}
            )
        os.chmod(wrapper, 0o755)
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
        self.env = env
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", self.name,
                  "sh -c 'sleep 0.3; exec %s'" % wrapper)
        self.tmux("set-option", "-t", self.name, "status", "off")
        self.raw_path = os.path.join(self.dir, "raw")
        if raw:
            self.tmux("pipe-pane", "-t", self.name, "-o", "cat >> %s" % self.raw_path)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-u", "-S", self.sock] + list(args), env=self.env,
                              check=True, capture_output=True).stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", self.name, *keys)

    def literal(self, text):
        self.tmux("send-keys", "-t", self.name, "-l", text)

    def rows(self):
        """The pane as 25 rows of 80 columns, wide characters padded."""
        out = self.tmux("capture-pane", "-t", self.name, "-p", "-N").decode("utf-8")
        rows = []
        for line in out.split("\n")[:25]:
            cells = []
            for ch in line:
                cells.append(ch)
                if width(ch) == 2:
                    cells.append("")
            cells += [" "] * (80 - len(cells))
            rows.append(cells[:80])
        while len(rows) < 25:
            rows.append([" "] * 80)
        return rows

    def text(self, row, first, last):
        return "".join(self.rows()[row - 1][first - 1:last])

    def styled_row(self, row):
        """Cells of one row as (character, foreground, background, blink)."""
        out = self.tmux("capture-pane", "-t", self.name, "-p", "-e", "-N").decode("utf-8")
        line = out.split("\n")[row - 1]
        cells, fg, bg, blink, i = [], None, None, False, 0
        while i < len(line):
            if line[i] == "\x1b" and line[i + 1:i + 2] == "[":
                j = i + 2
                while not line[j].isalpha():
                    j += 1
                params = [int(x) if x else 0 for x in line[i + 2:j].split(";")] if line[j] == "m" else []
                for v in params or ([0] if line[j] == "m" else []):
                    if v == 0:
                        fg, bg, blink = None, None, False
                    elif v == 5:
                        blink = True
                    elif 30 <= v <= 37:
                        fg = v - 30
                    elif 40 <= v <= 47:
                        bg = v - 40
                    elif v == 39:
                        fg = None
                    elif v == 49:
                        bg = None
                i = j + 1
                continue
            cells.append((line[i], fg, bg, blink))
            if width(line[i]) == 2:
                cells.append(("", fg, bg, blink))
            i += 1
        return cells

    def wait_text(self, row, first, text):
        last = first + sum(width(c) for c in text) - 1
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            if self.text(row, first, last) == text:
                return
            time.sleep(0.05)
        raise AssertionError("(%d, %d): wanted %r, the pane shows:\n%s" % (
            row, first, text, "\n".join("".join(r) for r in self.rows())))

    def raw(self):
        try:
            with open(self.raw_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait_model(self, row, first, text):
        deadline = time.time() + TIMEOUT
        model = None
        while time.time() < deadline:
            model = ConsoleModel()
            model.feed(self.raw())
            if model.text(row, first, first + sum(width(c) for c in text) - 1) == text:
                return model
            time.sleep(0.05)
        raise AssertionError("(%d, %d): wanted %r, the console shows:\n%s" % (
            row, first, text, model.dump() if model else ""))

    def result(self):
        """Exit code, settings before, settings after."""
        rc = os.path.join(self.dir, "rc")
        deadline = time.time() + TIMEOUT
        while not os.path.exists(rc):
            if time.time() > deadline:
                raise AssertionError("the program did not end")
            time.sleep(0.05)
        read = lambda n: open(os.path.join(self.dir, n)).read().strip()
        return int(read("rc")), read("before"), read("after")

    def close(self):
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], env=self.env, capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def close_program(p, what=""):
    """'4' on the main menu: the closing screen ends with 0, settings restored."""
    p.literal("4")
    rc, before, after = p.result()
    check(rc == 0, "%sexit code %d" % (what, rc))
    check(before == after, "%sterminal settings restored" % what)


def expect_menu_utf8(p):
    p.wait_text(20, 30, "検索Ｎｏ．を入力して下さい。")
    check(p.text(5, 20, 43) == "血 糖 値 管 理 の 知 識 ", "title at (5, 20)")
    check(p.text(8, 20, 31) == "1  まえがき ", "item 1 at (8, 20)")
    check(p.text(15, 20, 30) == "4  終   了 ", "item 4 at (15, 20)")
    rows = p.rows()
    # tmux shows East Asian Ambiguous characters one column wide; the layer
    # fills the other column, so the frame still spans columns 1 to 78.
    check(rows[0][0] == "☆" and rows[0][76] == "☆" and rows[22][0] == "☆" and rows[22][76] == "☆",
          "star corners at columns 1 and 77 of rows 1 and 23")
    check(all(rows[0][c] == "─" for c in range(2, 76)), "top edge unbroken")
    check(all(rows[r][0] == "│" and rows[r][76] == "│" for r in range(1, 22)), "sides in columns 1 and 77")
    check(all(rows[r][78] == " " and rows[r][79] == " " for r in range(25)), "nothing right of column 78")


def test_utf8_preface_and_closing():
    p = Pane("C.UTF-8")
    try:
        expect_menu_utf8(p)
        p.literal("1")
        p.wait_text(22, 25, "ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り")
        check(p.text(1, 5, 18) == "糖尿病について", "preface heading set into the top edge")
        check(p.text(1, 19, 20) == "──", "the frame piece after the heading stays whole")
        p.keys("Enter")
        expect_menu_utf8(p)
        close_program(p)
    finally:
        p.close()


def test_utf8_ctrl_c_during_typing():
    p = Pane("C.UTF-8")
    try:
        p.wait_text(20, 30, "検索")
        p.literal("1")
        p.wait_text(1, 5, "糖尿")
        p.keys("C-c")
        rc, before, after = p.result()
        check(rc == 0, "exit code %d" % rc)
        check(before == after, "terminal settings restored after Ctrl-C")
        check(p.text(22, 25, 28) != "ﾘﾀｰﾝ", "nothing more drawn after Ctrl-C")
    finally:
        p.close()


def test_shift_jis_preface_and_closing():
    p = Pane("ja_JP.SJIS", raw=True)
    try:
        m = p.wait_model(20, 30, "検索Ｎｏ．を入力して下さい。")
        check(m.text(5, 20, 43) == "血 糖 値 管 理 の 知 識 ", "title at (5, 20)")
        check(m.text(1, 1, 2) == "☆" and m.text(23, 77, 78) == "☆", "frame corners")
        check(m.cursor == (20, 59), "cursor after the prompt at (20, 59), not %r" % (m.cursor,))
        p.literal("1")
        m = p.wait_model(22, 25, "ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り")
        check(m.text(1, 5, 20) == "糖尿病について─", "heading over the frame")
        p.keys("Enter")
        p.wait_model(20, 30, "検索Ｎｏ．")
        close_program(p)
        m = ConsoleModel()
        m.feed(p.raw())
        check(m.text(12, 36, 42) == " (^_^) ", "the face after the note")
    finally:
        p.close()


def test_shift_jis_ctrl_c():
    p = Pane("ja_JP.SJIS", raw=True)
    try:
        p.wait_model(20, 30, "検索")
        p.literal("1")
        p.wait_model(1, 5, "糖尿")
        p.keys("C-c")
        rc, before, after = p.result()
        check(rc == 0, "exit code %d" % rc)
        check(before == after, "terminal settings restored after Ctrl-C")
    finally:
        p.close()


def expect_quiz_menu(text):
    check(text(2, 12, 43) == "中高年の習慣病＝糖尿病の知識測定", "quiz menu heading at (2, 12)")
    check(text(3, 12, 43) == "=" * 32, "rule under the heading")
    check(text(11, 14, 42) == "z :     終    了( MENU 戻り )", "item z at (11, 14)")


def expect_essay(text):
    check(text(2, 17, 30) == "危険因子の知識", "essay heading at (2, 17)")
    check(text(3, 17, 30) == "-" * 14, "rule under the essay heading")
    check(text(23, 10, 34) == "ＭＥＮＵ戻りは z を入力  ", "essay prompt at (23, 10)")


def quiz_keys(answers):
    """The keys of a whole quiz typed ahead: an answer per question, Return between."""
    return "\r".join(answers)


def test_utf8_every_way_between_screens():
    p = Pane("C.UTF-8")
    try:
        expect_menu_utf8(p)
        p.literal("x")                         # rejected: bell, the menu again
        expect_menu_utf8(p)
        p.literal("2")
        p.wait_text(20, 20, "入力は慎重に....")
        expect_quiz_menu(p.text)
        p.literal("Z")                         # upper case is rejected
        p.wait_text(20, 36, " ")
        p.wait_text(20, 20, "入力は慎重に....")
        p.literal("b")
        p.wait_text(23, 10, "ＭＥＮＵ戻りは z を入力")
        expect_essay(p.text)
        p.literal("q")                         # the essay again, no way but z
        p.wait_text(23, 35, " ")
        p.wait_text(23, 10, "ＭＥＮＵ戻りは z を入力")
        p.literal("z")
        expect_menu_utf8(p)
        p.literal("3")
        p.wait_text(23, 10, "ＭＥＮＵ戻りは z を入力")
        expect_essay(p.text)
        p.literal("z")
        expect_menu_utf8(p)
        p.literal("2")
        p.wait_text(20, 20, "入力は慎重に....")
        p.literal("z")
        expect_menu_utf8(p)
        close_program(p)
    finally:
        p.close()


def test_utf8_full_quiz_typed_ahead():
    p = Pane("C.UTF-8")
    try:
        expect_menu_utf8(p)
        p.literal("2")
        p.wait_text(20, 20, "入力は慎重に")
        # Fourteen know, six don't, with a rejected key at question 3 and at
        # the wait before question 4, all typed before the first question shows.
        answers = list("11111110000001111111")
        keys = "a" + quiz_keys(answers[:2]) + "\r" + "x" + "\r" + answers[2] + "q\r" + quiz_keys(answers[3:])
        p.literal(keys)
        p.wait_text(24, 5, " 危険因子の学習 => t  学習終了 => w MENU 戻り")
        check(p.text(3, 10, 30) == "糖尿病の理解点数＝ 14", "score 14 at (3, 29)")
        check(p.text(2, 40, 63) == "糖尿病の理解推定 70.0 % ", "percentage line")
        cells = p.styled_row(4)
        bar = "".join(c[0] for c in cells[40:53])
        check(bar == "*" * 13, "thirteen bar cells in columns 41 to 53, not %r" % bar)
        check(cells[53][0] == "-" and cells[59][0] == "|", "the scale goes on after the bar")
        check(cells[52][2] == 1 and cells[51][2] == 4 and cells[52][3], "rightmost cell red, the next blue, blinking")
        frame_top = p.text(1, 38, 69)
        check(frame_top.startswith("☆") and frame_top.rstrip().endswith("☆"), "chart frame closed: %r" % frame_top)
        check(p.text(9, 40, 41) != "  ", "a verdict under the chart")
        verdict = p.styled_row(9)[39]
        check(verdict[1] == 3 and verdict[2] in (0, None) and not verdict[3],
              "the verdict yellow, without the bar's blink or red: %r" % (verdict,))
        p.literal("T")                         # rejected: the prompt again, no echo
        time.sleep(0.3)
        check(p.text(3, 29, 30) == "14" and p.text(24, 50, 52) == "   ", "the report stays, nothing echoed")
        p.literal("t")
        p.wait_text(23, 10, "ＭＥＮＵ戻りは z を入力")
        expect_essay(p.text)
        p.literal("z")
        expect_menu_utf8(p)
        close_program(p)
    finally:
        p.close()


def test_shift_jis_full_quiz_and_ways_back():
    p = Pane("ja_JP.SJIS", raw=True)
    try:
        p.wait_model(20, 30, "検索Ｎｏ．")
        p.literal("2")
        m = p.wait_model(20, 20, "入力は慎重に....")
        expect_quiz_menu(m.text)
        p.literal("a" + quiz_keys("0" * 20))
        m = p.wait_model(24, 5, " 危険因子の学習 => t  学習終了 => w MENU 戻り")
        check(m.text(3, 10, 30) == "糖尿病の理解点数＝ 0 ", "score 0")
        check(m.text(2, 40, 62) == "糖尿病の理解推定 0.0 % ", "percentage 0.0")
        check(m.text(4, 40, 61) == "|---------|---------|-", "no bar: the scale intact")
        p.literal("w")
        p.wait_model(20, 30, "検索Ｎｏ．")
        p.literal("3")
        m = p.wait_model(23, 10, "ＭＥＮＵ戻りは z を入力")
        expect_essay(m.text)
        p.literal("z")
        p.wait_model(20, 30, "検索Ｎｏ．")
        close_program(p)
    finally:
        p.close()


# Debian's luit, the generic converter a user might put between a UTF-8
# terminal and the program in its Shift-JIS mode, against our own UTF-8 layer.
LUIT = "luit -encoding SJIS -- env LANG=ja_JP.SJIS"
QUIZ_TITLE = "中高年の習慣病＝糖尿病の知識測定"
ESSAY_HEADING = "危険因子の知識"
ESSAY_PROMPT = "ＭＥＮＵ戻りは z を入力"


def echo_seen(raw, prompt, key, row, col):
    """The console as it stood right after `key` was echoed behind `prompt`:
    the echo must stand at (row, col) before the screen moves on."""
    at = raw.find(prompt.encode("cp932") + key)
    check(at >= 0, "%r echoed after %r" % (key, prompt))
    m = ConsoleModel()
    m.feed(raw[:at + len(prompt.encode("cp932")) + len(key)])
    check(m.text(row, col, col) == key.decode("ascii"), "echo of %r at (%d, %d), not %r" % (
        key, row, col, m.text(row, col, col)))
    check(m.cursor == (row, col + 1), "cursor after the echo")


def test_shift_jis_every_way_between_screens():
    p = Pane("ja_JP.SJIS", raw=True)
    try:
        p.wait_model(20, 30, "検索Ｎｏ．")
        p.literal("x")                              # rejected: bell and the menu again
        p.literal("1")
        p.wait_model(22, 25, "ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り")
        p.literal("q")                              # the preface again
        p.wait_model(1, 5, "糖")
        p.wait_model(22, 25, "ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り")
        p.keys("Enter")
        p.wait_model(20, 30, "検索Ｎｏ．")
        p.literal("2")
        p.wait_model(20, 20, "入力は慎重に....")
        p.literal("Z")                              # upper case: the quiz menu again
        p.literal("b")
        m = p.wait_model(23, 10, "ＭＥＮＵ戻りは z を入力")
        expect_essay(m.text)
        p.literal("k")                              # the essay again
        p.literal("z")
        p.wait_model(20, 30, "検索Ｎｏ．")
        p.literal("2")
        p.wait_model(20, 20, "入力は慎重に....")
        p.literal("a")
        m = p.wait_model(15, 25, "｢知らない｣の方は ----> 0 を入力して下さい。")
        check(m.text(8, 1, 4) == "１．", "question 1 numbered at (8, 1)")
        p.literal("5")                              # rejected: question 1 again
        p.literal("1")
        p.wait_model(17, 45, "次の質問．ﾘﾀｰﾝ･ｷｰ入力")
        p.literal("x")                              # rejected at the wait
        p.keys("Enter")
        m = p.wait_model(15, 25, "｢知らない｣の方は ----> 0 を入力して下さい。")
        check(m.text(8, 1, 4) == "２．", "question 2 numbered at (8, 1)")
        raw = p.raw()
        # The menu was drawn at start, after the rejected key, after the preface
        # and after the essay.
        check(raw.count(b"\x1b[>1h") == 4, "the set-up sequence at each start of the menu")
        echo_seen(raw, "ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り ", b"q", 22, 46)
        echo_seen(raw, "入力は慎重に....", b"Z", 20, 36)
        echo_seen(raw, "ＭＥＮＵ戻りは z を入力  ", b"k", 23, 35)
        echo_seen(raw, "を入力して下さい。 ", b"5", 15, 69)
        echo_seen(raw, "次の質問．ﾘﾀｰﾝ･ｷｰ入力 ", b"x", 17, 67)
        check(b"\x07\x1b[2J\x1b[>1h" in raw, "the menu's bell before it is drawn again")
        p.keys("C-c")
        rc, before, after = p.result()
        check(rc == 0 and before == after, "Ctrl-C in the quiz: exit %d, settings restored %s" % (rc, before == after))
    finally:
        p.close()


def test_utf8_full_score_and_back_to_the_menu():
    p = Pane("C.UTF-8")
    try:
        expect_menu_utf8(p)
        p.literal("2a" + quiz_keys("1" * 20))
        p.wait_text(24, 5, " 危険因子の学習 => t  学習終了 => w MENU 戻り")
        check(p.text(3, 10, 30) == "糖尿病の理解点数＝ 20", "score 20")
        check(p.text(2, 40, 64) == "糖尿病の理解推定 100.0 % ", "percentage 100.0")
        check(p.text(4, 40, 61) == "|" + "*" * 19 + "|-", "nineteen cells; the 100 % mark and its '-' stay")
        cells = p.styled_row(4)
        check(all(cells[40 + k][2] == (1 if k % 2 == 0 else 4) for k in range(19)),
              "red in the odd columns, blue in the even ones")
        rows = p.rows()
        check(rows[0][37] == "☆" and rows[0][67] == "☆" and rows[16][37] == "☆" and rows[16][67] == "☆",
              "chart frame corners at columns 38 and 68, rows 1 and 17")
        check(all(rows[r][37] == "│" and rows[r][67] == "│" for r in range(1, 16)), "chart frame sides")
        p.literal("w")
        expect_menu_utf8(p)
        close_program(p)
    finally:
        p.close()


def luit_pane():
    check(shutil.which("luit") is not None, "luit is not installed; tools/install-deps.sh installs it")
    return Pane("C.UTF-8", via=LUIT)


def line_pieces(rows):
    return sum(1 for row in rows for cell in row if cell in ("─", "│"))


def test_luit_frame_pieces():
    p = luit_pane()
    try:
        # What luit gets right: ordinary Shift-JIS text, put at its place, and
        # the star corner (0x8199 is standard Shift-JIS).
        p.wait_text(20, 30, "検索Ｎｏ．を入力して下さい。")
        check(p.text(5, 20, 43) == "血 糖 値 管 理 の 知 識 ", "luit: title at (5, 20)")
        rows = p.rows()
        check(rows[0][0] == "☆", "luit: star corner at (1, 1)")
        # What it gets wrong: the line pieces 0x86A2 and 0x86A4 are NEC codes
        # outside standard Shift-JIS. The luit in x11-utils drops them (and
        # crashes without the X encoding tables, which tools/install-deps.sh
        # installs); the luit package prints the JIS codes as if they were
        # Unicode (U+2C24, U+2C26).
        # Either way there is no line on the screen, and the top-right corner
        # moves in from column 77 because the pieces lost their two columns.
        check(line_pieces(rows) == 0, "luit: no line pieces on the screen, found %d" % line_pieces(rows))
        check(rows[0][76] != "☆", "luit: the top-right corner is not at column 77")
        close_program(p, "luit: ")
    finally:
        p.close()
    # Our layer: every piece is a line and the frame closes at column 77.
    p = Pane("C.UTF-8")
    try:
        expect_menu_utf8(p)
        rows = p.rows()
        # tmux gives the stars one column: the layer leaves column 2 blank.
        check(line_pieces(rows) == 2 * 74 + 2 * 21, "ours: 148 edge and 42 side pieces, found %d" % line_pieces(rows))
    finally:
        p.close()


def walk_quiz_menu_and_essay(p):
    """Main menu, quiz menu, back, the essay from the main menu: the screens
    as they stand once each has been drawn, then the closing screen."""
    p.wait_text(20, 30, "検索Ｎｏ．を入力して下さい。")
    p.literal("2")
    p.wait_text(20, 20, "入力は慎重に....")
    quiz = p.rows()
    p.literal("z")
    p.wait_text(20, 30, "検索Ｎｏ．を入力して下さい。")
    p.literal("3")
    p.wait_text(23, 10, ESSAY_PROMPT)
    essay = p.rows()
    p.literal("z")
    p.wait_text(20, 30, "検索Ｎｏ．を入力して下さい。")
    p.literal("4")
    rc, before, after = p.result()
    check(rc == 0, "exit code %d" % rc)
    return quiz, essay


def cells(rows, row, first, text):
    return "".join(rows[row - 1][first - 1:first - 1 + sum(width(c) for c in text)])


def test_luit_cursor_after_clear():
    # The quiz menu and the essay are written right after ESC [2J with no
    # cursor move, relying on the console's clear homing the cursor. An
    # xterm-class terminal (tmux here) clears without moving the cursor, and
    # luit passes the sequence through: the text starts where the main menu
    # left the cursor, after its prompt on row 20, and scrolls the screen.
    p = luit_pane()
    try:
        quiz, essay = walk_quiz_menu_and_essay(p)
    finally:
        p.close()
    check(cells(quiz, 2, 12, QUIZ_TITLE) != QUIZ_TITLE, "luit: the quiz title is not at (2, 12)")
    # Twelve line breaks from row 20: the title, written on row 21, ends on row 14.
    check(cells(quiz, 14, 12, QUIZ_TITLE) == QUIZ_TITLE, "luit: the quiz title scrolled to (14, 12)")
    # The typed prompt has a position of its own and lands on the item a.
    check(cells(quiz, 18, 14, "a :   作業") == "a :   作業", "luit: the prompt written over item a")
    check(cells(essay, 2, 17, ESSAY_HEADING) != ESSAY_HEADING, "luit: the essay heading is not at (2, 17)")
    # Eighteen line breaks from row 20: the heading, on row 22, ends on row 7.
    check(cells(essay, 7, 17, ESSAY_HEADING) == ESSAY_HEADING, "luit: the essay heading scrolled to (7, 17)")
    # The prompt, at its own (23, 10), lands in the essay's fourteenth line.
    check(cells(essay, 23, 1, "ることで") == "ることで", "luit: the essay's text left of the prompt on row 23")
    # Our layer homes the cursor on the clear, as the console does.
    p = Pane("C.UTF-8")
    try:
        quiz, essay = walk_quiz_menu_and_essay(p)
    finally:
        p.close()
    check(cells(quiz, 2, 12, QUIZ_TITLE) == QUIZ_TITLE, "ours: the quiz title at (2, 12)")
    check(cells(quiz, 6, 14, "a :  ひとくち質問") == "a :  ひとくち質問", "ours: item a at (6, 14)")
    check("".join(quiz[17][:19]).strip() == "", "ours: nothing left of the prompt on row 18")
    check(cells(essay, 2, 17, ESSAY_HEADING) == ESSAY_HEADING, "ours: the essay heading at (2, 17)")
    check("".join(essay[22][:9]).strip() == "", "ours: nothing left of the prompt on row 23")


def main():
    tests = [(n, f) for n, f in sorted(globals().items()) if n.startswith("test_") and callable(f)]
    tests = [(n, f) for n, f in tests if not SELECTED or n in SELECTED]
    results = {}

    def run(name, fn):
        start = time.time()
        try:
            fn()
            results[name] = "ok   %s (%.1f s)" % (name, time.time() - start)
        except Exception as e:  # noqa: BLE001
            results[name] = "FAIL %s: %s" % (name, e)

    # Each test has its own tmux server; they wait on the program's pace, so
    # they run side by side.
    threads = [threading.Thread(target=run, args=t) for t in tests]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for name, _ in tests:
        print(results[name])
    failed = sum(r.startswith("FAIL") for r in results.values())
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
