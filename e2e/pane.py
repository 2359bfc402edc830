"""One tmux session running the program in one mode.

The program starts under a small shell wrapper that records the terminal's
settings before and after, and the exit code. Every byte the pane receives
is recorded with pipe-pane from before the program's first one: the wrapper
prints a marker and waits; the test starts the program only once the marker
has come through the pipe. A second marker after the program ends says that
the pane has taken in all of its output.

The wrapper runs the program as a shell with job control does (bash's set
-m): a job in the foreground, which Ctrl-Z stops. Stopped, the wrapper
writes over the screen as a shell would (its job line, a prompt, fg typed)
and waits until the test says fg. Once the program has ended it writes a
prompt, "$ ", as a shell would, where the program left the cursor.
"""
import errno
import os
import shlex
import shutil
import subprocess
import tempfile
import threading
import time

from screen import from_capture
from stream_model import StreamModel

READY = b"\x1b]5000;kettochi-e2e ready\x07"
PROMPT = "$ "
# What the wrapper writes while the program is stopped, as bash does.
STOPPED = "\r\n[1]+  Stopped                 kettochi\r\n$ fg\r\nkettochi\r\n"
END = b"\x1b]5000;kettochi-e2e end\x07"
POLL = 0.03

_serial = iter(range(1, 1 << 30))
_serial_lock = threading.Lock()


class Timeout(AssertionError):
    pass


class Pane:
    def __init__(self, binary, mode, timeout):
        self.mode = mode
        self.timeout = timeout
        self.dir = tempfile.mkdtemp(prefix="kettochi-e2e-")
        with _serial_lock:
            self.name = "kettochi-e2e-%d-%d" % (os.getpid(), next(_serial))
        self.sock = os.path.join(self.dir, "tmux.sock")
        self.env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
        self.size = mode.size
        self.model = StreamModel(mode.stream, mode.size)
        self.raw = bytearray()      # the stream from the ready marker on, the marker left out
        self.ended = False
        self.started = False
        self._file = None
        self._seen = bytearray()    # everything read, until the ready marker is found
        d = lambda name: shlex.quote(os.path.join(self.dir, name))
        for fifo in ("attached", "start", "fg"):
            os.mkfifo(os.path.join(self.dir, fifo))
        program = " ".join(shlex.quote(a) for a in (binary,) + tuple(mode.args))
        via = mode.via + " " if mode.via else ""
        env = " ".join(shlex.quote(e) for e in ("LANG=" + mode.lang,) + tuple(mode.env))
        wrapper = os.path.join(self.dir, "run.sh")
        with open(wrapper, "w") as f:
            f.write(
                "#!/bin/bash\n"
                "set -m\n"
                "trap : INT\n"
                "stty -g > %(before)s\n"
                "read _ < %(attached)s\n"
                "printf '%(ready)s'\n"
                "read _ < %(start)s\n"
                "LC_ALL= LC_CTYPE= LANG=C.UTF-8 %(via)senv %(env)s %(program)s\n"
                "rc=$?\n"
                # Stopped by SIGTSTP (status 148), at most four times: bash
                # leaves a loop whose job stops, so the turns are written out.
                "stopped() { printf '%(stopped)s'; read _ < %(fg)s; fg > /dev/null; rc=$?; }\n"
                "[ $rc -ne 148 ] || stopped\n"
                "[ $rc -ne 148 ] || stopped\n"
                "[ $rc -ne 148 ] || stopped\n"
                "[ $rc -ne 148 ] || stopped\n"
                "printf '%(prompt)s'\n"
                "echo $rc > %(rc)s.tmp\n"
                "stty -g > %(after)s\n"
                "printf '%(end)s'\n"
                "mv %(rc)s.tmp %(rc)s\n"
                "exec sleep 600\n" % {
                    "before": d("before"), "after": d("after"), "rc": d("rc"),
                    "attached": d("attached"), "start": d("start"), "fg": d("fg"),
                    "ready": printf_escape(READY), "end": printf_escape(END),
                    "stopped": printf_escape(STOPPED.encode()), "prompt": PROMPT,
                    "via": via, "env": env, "program": program})
        os.chmod(wrapper, 0o755)
        self.raw_path = os.path.join(self.dir, "raw")
        cols, rows = mode.size
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(cols), "-y", str(rows), "-s", self.name, wrapper,
                  ";", "set-option", "-t", self.name, "status", "off",
                  ";", "pipe-pane", "-t", self.name, "-o", "cat >> %s" % shlex.quote(self.raw_path))
        try:
            # The pipe is attached: the marker cannot be lost. Once it has
            # come through, so will everything after it.
            self.signal("attached")
            self.wait(lambda: self.started, "the ready marker through pipe-pane")
            self.signal("start")
        except BaseException:
            self.close()
            raise

    # -- tmux --------------------------------------------------------------
    def tmux(self, *args):
        return subprocess.run(["tmux", "-u", "-S", self.sock] + list(args), env=self.env,
                              check=True, capture_output=True, timeout=self.timeout).stdout

    def literal(self, text):
        self.tmux("send-keys", "-t", self.name, "-l", text)

    def press(self, key):
        self.tmux("send-keys", "-t", self.name, key)

    def resize(self, cols, rows):
        """The window made `cols` by `rows`, as its user would: the program
        is told by SIGWINCH. What came before is taken in at the old size."""
        self.update()
        self.tmux("resize-window", "-t", self.name, "-x", str(cols), "-y", str(rows))
        self.size = (cols, rows)
        self.model.resize(cols, rows)

    def fg(self):
        """The stopped program brought back, as fg does."""
        self.signal("fg")

    def capture(self):
        out = self.tmux("capture-pane", "-t", self.name, "-p", "-e", "-N",
                        ";", "display-message", "-p", "-t", self.name, "#{cursor_y} #{cursor_x}")
        lines = out.decode("utf-8", "replace").split("\n")
        rows = self.size[1]
        y, x = (int(v) for v in lines[rows].split())
        return from_capture(lines[:rows], (y + 1, x + 1), self.size)

    def screen(self):
        """What the mode reads back: tmux's own screen, or the stream replayed."""
        return self.capture() if self.mode.screen == "capture" else self.model.screen()

    # -- the stream --------------------------------------------------------
    def update(self):
        """Takes in what has come through the pipe since the last call."""
        if self._file is None:
            try:
                self._file = open(self.raw_path, "rb")
            except FileNotFoundError:
                return
        data = self._file.read()
        if not data:
            return
        if not self.started:
            self._seen += data
            at = self._seen.find(READY)
            if at < 0:
                return
            self.started = True
            data = bytes(self._seen[at + len(READY):])
        self.raw += data
        self.model.feed(data)
        if not self.ended and self.raw.find(END, max(0, len(self.raw) - len(data) - len(END))) >= 0:
            self.ended = True

    def wait(self, condition, what, timeout=None):
        """Polls until condition() gives something true, and returns it."""
        deadline = time.time() + (timeout or self.timeout)
        while True:
            self.update()
            got = condition()
            if got:
                return got
            if time.time() > deadline:
                raise Timeout("waited %.0f s for %s" % (timeout or self.timeout, what))
            time.sleep(POLL)

    def signal(self, fifo):
        """Lets the wrapper go on past `read _ < fifo`."""
        path = os.path.join(self.dir, fifo)
        deadline = time.time() + self.timeout
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as e:
                if e.errno != errno.ENXIO or time.time() > deadline:
                    raise
                time.sleep(0.005)
        os.write(fd, b"\n")
        os.close(fd)

    # -- the end -----------------------------------------------------------
    def result(self):
        """Exit code, settings before, settings after, once the program has
        ended and the pane has taken in all of its output."""
        rc = os.path.join(self.dir, "rc")
        self.wait(lambda: os.path.exists(rc) and self.ended, "the program to end")
        read = lambda n: open(os.path.join(self.dir, n)).read().strip()
        return int(read("rc")), read("before"), read("after")

    def close(self):
        if self._file:
            self._file.close()
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], env=self.env, capture_output=True,
                       timeout=self.timeout)
        shutil.rmtree(self.dir, ignore_errors=True)


def printf_escape(data):
    """Bytes as printf(1) writes them from a single-quoted format."""
    return "".join("\\%03o" % b if b < 0x20 or b >= 0x7F or b in b"\\%'" else chr(b) for b in data)
