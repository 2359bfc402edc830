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

    def __init__(self, lang, raw=False):
        self.dir = tempfile.mkdtemp(prefix="kettochi-e2e-")
        self.name = "kettochi-e2e-%d-%d" % (os.getpid(), int(time.time() * 1000) % 100000)
        self.sock = os.path.join(self.dir, "tmux.sock")
        wrapper = os.path.join(self.dir, "run.sh")
        with open(wrapper, "w") as f:
            f.write(
                "#!/bin/sh\n"
                "trap : INT\n"
                "stty -g > %(d)s/before\n"
                "LANG=%(lang)s LC_ALL= LC_CTYPE= %(bin)s\n"
                "echo $? > %(d)s/rc.tmp\n"
                "stty -g > %(d)s/after\n"
                "mv %(d)s/rc.tmp %(d)s/rc\n"
                "sleep 600\n" % {"d": self.dir, "lang": lang, "bin": BINARY}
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
        p.literal("4")
        rc, before, after = p.result()
        check(rc == 0, "exit code %d" % rc)
        check(before == after, "terminal settings restored")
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
        p.literal("4")
        rc, before, after = p.result()
        check(rc == 0, "exit code %d" % rc)
        check(before == after, "terminal settings restored")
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


def main():
    tests = [(n, f) for n, f in sorted(globals().items()) if n.startswith("test_") and callable(f)]
    tests = [(n, f) for n, f in tests if not SELECTED or n in SELECTED]
    passed = failed = 0
    for name, fn in tests:
        start = time.time()
        try:
            fn()
            passed += 1
            print("ok   %s (%.1f s)" % (name, time.time() - start))
        except Exception as e:  # noqa: BLE001
            failed += 1
            print("FAIL %s: %s" % (name, e))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
