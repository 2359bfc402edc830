#!/usr/bin/env python3
"""The real binary in tmux, judged on what a person sees.

    e2e.py BINARY [NAME ...]

Every common scenario (scenarios.py) runs in every mode (MODES below) that
does not name its own, each in a tmux server of its own, all side by side.
NAME picks scenarios or modes by name. A mode says how the program is
started (locale, options, environment, a converter before it, the window's
size) and how its screen is read back (tmux's capture-pane, or the pane's
raw stream replayed on a model of the console); every mode gives the
scenarios the same Screen. A new way to run the program is a row of MODES.

Every settled screen of a mode read from tmux is also compared cell by
cell with the console's model: the console's own bytes for the same keys
(session_stream, beside the binary) replayed on it.
"""
import os
import shutil
import subprocess
import sys
import threading
import time
from typing import NamedTuple, Optional

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from pane import Pane, Timeout  # noqa: E402
from scenarios import SCENARIOS  # noqa: E402
from screen import differences, differences_from_console  # noqa: E402
from stream_model import StreamModel  # noqa: E402

TIMEOUT = 30.0          # for one wait: the longest is a whole quiz typed ahead


class Mode(NamedTuple):
    name: str
    lang: str                   # the program's locale
    screen: str                 # "capture" (tmux's screen) or "replay" (the stream on a model)
    stream: str                 # how the pane's stream is replayed: "console" or "terminal" rules
    args: tuple = ()            # the program's options
    env: tuple = ()             # more of the program's environment, NAME=value
    via: str = ""               # a converter the program runs under
    same_as: Optional[str] = None  # a mode whose screens this one must show, cell by cell
    needs: Optional[str] = None    # a program that must be installed
    size: tuple = (80, 25)      # the window's columns and rows
    scenarios: Optional[tuple] = None  # the scenarios it runs; None: the common ones
    about: str = ""


# The common scenarios run in the first four: the program's UTF-8, Shift-JIS
# and EUC-JP (each through luit, as a user of such a terminal would see it
# in a UTF-8 one) and the console's own bytes. The others are ways of
# running it that some scenarios are about.
MODES = [
    Mode("utf-8", "C.UTF-8", "capture", "terminal",
         about="the program translating for UTF-8, read from tmux"),
    Mode("pass-through", "ja_JP.SJIS", "replay", "console", args=("--pass-through",),
         about="the console's own bytes, unchanged, replayed on the console's model"),
    Mode("shift-jis", "ja_JP.SJIS", "capture", "terminal", via="luit -encoding SJIS --", same_as="utf-8",
         needs="luit", about="the program translating for Shift-JIS, through luit -encoding SJIS into a UTF-8 tmux"),
    Mode("euc-jp", "ja_JP.eucJP", "capture", "terminal", via="luit -encoding eucJP --", same_as="utf-8",
         needs="luit", about="the program translating for EUC-JP, through luit -encoding eucJP into a UTF-8 tmux"),
    Mode("tall", "C.UTF-8", "capture", "terminal", size=(80, 30), scenarios=("preface", "ctrl-c", "resized"),
         about="UTF-8 in a window of 30 rows"),
    Mode("small", "C.UTF-8", "capture", "terminal", size=(60, 20), scenarios=("grown",),
         about="UTF-8 in a window of 60 by 20, made 80 by 25"),
    Mode("job", "C.UTF-8", "capture", "terminal", scenarios=("suspended", "resized"),
         about="UTF-8 under a shell's job control: Ctrl-Z, fg, a resize"),
    Mode("quiet", "C.UTF-8", "capture", "terminal", args=("--quiet", "--no-blink"), scenarios=("steady",),
         about="UTF-8 with --quiet and --no-blink"),
    Mode("term-dumb", "C.UTF-8", "capture", "terminal", env=("TERM=dumb",), scenarios=("dumb",),
         about="TERM=dumb, as in an editor's shell buffer"),
    Mode("help", "ja_JP.UTF-8", "capture", "terminal", args=("--help",), size=(80, 50), scenarios=("usage",),
         about="--help in a Japanese locale"),
]


class Problem(NamedTuple):
    step: int
    where: str       # the checkpoint or step
    what: str
    got: str


class Run:
    """One scenario in one mode."""

    def __init__(self, binary, scenario, mode):
        self.binary = binary
        self.id, self.title, self.steps = scenario.id, scenario.title, scenario.steps
        self.mode = mode
        self.keys = b""          # every key typed so far, as the console reads them
        self.pane = None
        self.key_at = 0          # the stream's length when the last key was sent
        self.seen = []           # the checkpoints passed, by name
        self.checkpoints = []    # (step, name, screen)
        self.problems = []
        self.step = 0
        self.where = "the start"
        self.seconds = 0.0
        self.error = None        # a fault of the test itself

    # -- what the steps use ------------------------------------------------
    def send(self, keys, literal):
        self.pane.update()
        self.key_at = len(self.pane.raw)
        self.keys += keys.encode() if literal else KEY_BYTES.get(keys, b"")
        (self.pane.literal if literal else self.pane.press)(keys)

    def resize(self, cols, rows):
        """As a key does, marks where the stream stands: what comes after is
        the program's answer to the new size."""
        self.pane.update()
        self.key_at = len(self.pane.raw)
        self.pane.resize(cols, rows)

    def fg(self):
        self.pane.update()
        self.key_at = len(self.pane.raw)
        self.pane.fg()

    def since_key(self):
        return bytes(self.pane.raw[self.key_at:])

    def wait(self, condition, what):
        return self.pane.wait(condition, what)

    def problem(self, what, got):
        self.problems.append(Problem(self.step, self.where, what, got))

    def checkpoint(self, name, screen, checks, settled, model=True):
        self.where = name
        self.seen.append(name)
        self.checkpoints.append((self.step, name, screen if settled else None))
        for check in checks:
            got = check.test(screen)
            if got is not None:
                self.problem(check.what, got)
        if settled and model and self.mode.screen == "capture":
            rows = differences_from_console(console_screen(self.binary, self.keys), screen)
            if rows:
                self.problem("the screen as the console's model shows it, cell by cell", "\n".join(rows))

    # -- the run -----------------------------------------------------------
    def execute(self):
        start = time.time()
        try:
            self.pane = Pane(self.binary, self.mode, TIMEOUT)
            for self.step, step in enumerate(self.steps, 1):
                try:
                    step.run(self)
                except Timeout as e:
                    self.problem(str(e), "the screen shows:\n" + self.pane.screen().dump())
                    break
                if self.problems:
                    break
        except Exception as e:  # noqa: BLE001
            self.error = "%s: %s" % (type(e).__name__, e)
        finally:
            if self.pane:
                self.pane.close()
            self.seconds = time.time() - start

    @property
    def failed(self):
        return self.error is not None or bool(self.problems)


# The bytes of the keys tmux sends by name.
KEY_BYTES = {"Enter": b"\r", "C-c": b"\x03"}


def console_screen(binary, keys):
    """The console's screen once it has read `keys` and waits for the next
    one: session_stream (the console's own bytes; beside the binary, or
    KETTOCHI_SESSION_STREAM for a binary that has none beside it, as the
    package's) replayed on the model."""
    tool = os.environ.get("KETTOCHI_SESSION_STREAM") or os.path.join(os.path.dirname(binary), "session_stream")
    out = subprocess.run([tool], input=keys, capture_output=True, timeout=60).stdout
    model = StreamModel("console")
    model.feed(out)
    return model.screen()


def compare(run, ref):
    """Cell by cell at each checkpoint both runs reached: the problems."""
    found = []
    for (step, name, screen), (_, ref_name, ref_screen) in zip(run.checkpoints, ref.checkpoints):
        if name != ref_name:
            break
        if screen is None or ref_screen is None:
            continue
        rows, colours = differences(ref_screen, screen)
        if not rows and not colours:
            continue
        lines = []
        for r in rows:
            lines.append("%9s %2d|%s" % (ref.mode.name, r, ref_screen.row_text(r)))
            lines.append("%9s %2d|%s" % (run.mode.name, r, screen.row_text(r)))
        for (a, b), n in sorted(colours.items(), key=lambda kv: -kv[1]):
            lines.append("%d cells %s in %s, %s in %s" % (n, a, ref.mode.name, b, run.mode.name))
        what = "the screen as %s shows it" % ref.mode.name
        got = "%d rows differ, %d cells in colour only\n%s" % (len(rows), sum(colours.values()), "\n".join(lines))
        found.append(Problem(step, name, what, got))
    return found


def describe(problem):
    head = "step %d, %s: %s: " % (problem.step, problem.where, problem.what)
    return head + problem.got.replace("\n", "\n    ")


def main(argv):
    binary = os.path.abspath(argv[1])
    names = set(argv[2:])
    ids = {s.id for s in SCENARIOS}
    unknown = names - ids - {m.name for m in MODES}
    if unknown:
        print("unknown scenario or mode: %s" % ", ".join(sorted(unknown)))
        return 2
    want_scenarios = names & ids or ids
    want_modes = {m.name for m in MODES if m.name in names} or {m.name for m in MODES}
    want_modes |= {m.same_as for m in MODES if m.name in want_modes and m.same_as}
    modes = [m for m in MODES if m.name in want_modes]

    runs, missing = [], set()
    for mode in modes:
        if mode.needs and not shutil.which(mode.needs):
            missing.add(mode.name)
            continue
        runs += [Run(binary, s, mode) for s in SCENARIOS
                 if s.id in want_scenarios and (s.id in mode.scenarios if mode.scenarios else s.common)]

    # Each run has its own tmux server and waits on the program's pace.
    threads = [threading.Thread(target=r.execute) for r in runs]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    by = {(r.id, r.mode.name): r for r in runs}
    for run in runs:
        ref = by.get((run.id, run.mode.same_as))
        if ref is None:
            continue
        run.problems += compare(run, ref) if not ref.failed else [
            Problem(0, "the start", "the screens as %s shows them" % ref.mode.name, "not compared: that run failed")]

    failed = 0
    for run in runs:
        if run.failed:
            failed += 1
            print("FAIL %s [%s] (%.1f s)" % (run.id, run.mode.name, run.seconds))
            for p in run.problems:
                print("    " + describe(p).replace("\n", "\n    "))
            if run.error:
                print("    the test stopped: " + run.error)
        else:
            print("ok   %s [%s] (%.1f s)" % (run.id, run.mode.name, run.seconds))
    for mode in modes:
        if mode.name in missing:
            failed += 1
            print("FAIL [%s]: %s is not installed; tools/install-deps.sh --test installs it" % (mode.name, mode.needs))
    passed = sum(1 for r in runs if not r.failed)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
