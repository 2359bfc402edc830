#!/usr/bin/env python3
"""kettochi.exe under wine against the Linux program, on pipes.

    hosts/windows/wine_check.py LINUX_KETTOCHI KETTOCHI_EXE ZIP

For every whole-session key script of the tests (the fuzzers' program seeds,
and the whole session of the benchmarks), the exe with the keys piped in must
write byte for byte what the Linux program writes for the same keys in a
UTF-8 locale, and end with the same status, 0; and so with the options
--shift-jis, --pass-through and --quiet --no-blink, for the scripts that end
by the closing screen with no byte 3. The keys are all in the pipe
from the start, as a script's are, and are taken in order: byte 3 ends the
program at the read it comes to (a script that ends at the quiz menu is one
of them). Byte 3 and the end of the input end both with 0, byte 3 also when
it comes while the preface is typed (at the preface's read), and so does a
reader that goes away. The short sessions run again and again, each within a
time limit far above its time, so that a rare hang at the start or the end
shows. The command line ends as on Linux, and the exe needs no DLL but
Windows' own; its icon is the page's and its version information names the
product, in Japanese. The Windows host's tests that need a console run in a
pseudo-terminal, which wine makes a console. The zip holds that exe, the
one-file page beside it (web/test/windows-zip.test.mjs opens it), README.txt
in Japanese and English and LICENSE.txt, as Notepad reads them.
"""
import concurrent.futures
import os
import pty
import re
import struct
import subprocess
import sys
import time
import unicodedata
import zipfile

import exe_resources
import make_icon

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
WINE = ["sh", os.path.join(HERE, "wine.sh")]
# Windows' own libraries; anything else would have to lie beside the exe.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "winmm.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "ucrtbase.dll"}
SESSIONS_AT_ONCE = 8  # each the Linux program and the exe side by side, mostly waiting
# The sessions that end within a few seconds, run again and again.
SHORT_SCRIPTS = ("end_at_once", "keys_run_out", "menus", "ctrl_c_in_the_preface")
SHORT_RUNS = 10            # of each, with and without --pass-through
SHORT_LIMIT_SECONDS = 60   # each takes about 2 s under wine


def whole_session():
    return b"1\r2a1" + b"\r1" * 19 + b"tz4"


def scripts():
    found = {"whole_session": whole_session(), "byte_3_at_the_quiz_menu": b"2\x034"}
    seeds = os.path.join(ROOT, "fuzz", "corpus", "program")
    for name in sorted(os.listdir(seeds)):
        with open(os.path.join(seeds, name), "rb") as f:
            found[name] = f.read()
    return found


def run(command, keys, env=None, limit=300):
    """Runs `command` with `keys` typed ahead: in a pipe, all there from the
    start (and its end too), as a script of keys is."""
    r, w = os.pipe()
    os.write(w, keys)
    os.close(w)
    try:
        p = subprocess.run(command, stdin=r, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=limit)
    finally:
        os.close(r)
    return p.returncode, p.stdout, p.stderr


def short_runs(exe, linux):
    """Each short session SHORT_RUNS times, with and without --pass-through,
    against the Linux program's bytes; the faults."""
    seeds = scripts()
    jobs = []
    for name in SHORT_SCRIPTS:
        for flags in ([], ["--pass-through"]):
            reference = run([linux] + flags, seeds[name], linux_env("C.UTF-8"))
            jobs += [(name, flags, reference)] * SHORT_RUNS

    def one(job):
        name, flags, reference = job
        what = f"{name} {' '.join(flags)}".strip()
        try:
            got = run(WINE + [exe] + flags, seeds[name], limit=SHORT_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            return f"{what}: no end within {SHORT_LIMIT_SECONDS} s"
        if got[:2] != reference[:2]:
            return f"{what}: ended with {got[0]} and {len(got[1])} bytes, the Linux program with" \
                   f" {reference[0]} and {len(reference[1])}"
        return None

    with concurrent.futures.ThreadPoolExecutor(SESSIONS_AT_ONCE) as pool:
        faults = [f for f in pool.map(one, jobs) if f]
    return len(jobs), faults


def console_tests(tests_exe):
    """The host's tests that need a console, in a pseudo-terminal; the
    faults."""
    if not os.path.exists(tests_exe):
        return [f"{tests_exe} is not built"]
    folder = os.path.dirname(os.path.abspath(tests_exe))
    results = os.path.join(folder, "console_tests.xml")
    if os.path.exists(results):
        os.remove(results)
    controller, terminal = pty.openpty()
    env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_CTYPE", "LC_ALL")}
    env["LC_ALL"] = "C.UTF-8"
    p = subprocess.Popen(WINE + [os.path.abspath(tests_exe), "--gtest_filter=Win32Console.*", "--gtest_color=no",
                                 "--gtest_output=xml:console_tests.xml"],
                         stdin=terminal, stdout=terminal, stderr=terminal, cwd=folder, env=env)
    os.close(terminal)
    seen = b""
    while True:  # what the tests write, read so that the terminal never fills
        try:
            chunk = os.read(controller, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    code = p.wait(timeout=120)
    os.close(controller)
    if not os.path.exists(results):
        return [f"no results ({code}): {seen[-300:]!r}"]
    with open(results, encoding="utf-8") as f:
        head = re.search(r'<testsuites tests="(\d+)" failures="(\d+)" disabled="\d+" errors="(\d+)"', f.read())
    with open(results, encoding="utf-8") as f:
        skipped = f.read().count('result="skipped"')
    if not head:
        return ["the results say nothing"]
    tests, failures, errors = (int(n) for n in head.groups())
    faults = []
    if tests == 0 or failures or errors or skipped or code != 0:
        faults.append(f"{tests} tests, {failures} failed, {skipped} left out (no console?), exit {code}")
    return faults


def left_in_the_pipe(command, keys, env=None):
    """Runs `command` with `keys` in a pipe, closed, and returns its exit
    status and how many of the keys are left in the pipe once it has ended:
    what it did not take is there for whoever reads the pipe next."""
    r, w = os.pipe()
    os.set_blocking(w, False)
    written = os.write(w, keys)
    os.close(w)
    try:
        p = subprocess.run(command, stdin=r, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                           timeout=300)
        left = b""
        while chunk := os.read(r, 65536):
            left += chunk
    finally:
        os.close(r)
    return p.returncode, written, len(left)


def help_in_a_console(exe, locale):
    """--help to a pipe from a process that has a console (wine makes a
    pseudo-terminal its console): the bytes, and the console's code page as
    wine gives it for `locale`."""
    controller, terminal = pty.openpty()
    env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_CTYPE", "LC_ALL", "LC_MESSAGES")}
    env["LC_ALL"] = locale
    p = subprocess.Popen(WINE + [exe, "--help"], stdin=terminal, stdout=subprocess.PIPE, stderr=terminal, env=env)
    os.close(terminal)
    out = p.stdout.read()
    while True:  # what wine writes to its console, read so that it never fills
        try:
            if not os.read(controller, 4096):
                break
        except OSError:
            break
    code = p.wait(timeout=120)
    os.close(controller)
    return code, out


def linux_env(locale):
    env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_CTYPE")}
    env["LC_ALL"] = locale
    return env


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def compare(name, keys, linux, exe, flags):
    """The exe against the Linux program in a UTF-8 locale for `keys`, both
    with the options `flags`."""
    mode = " ".join(flags) or "UTF-8"
    reference = [linux] + flags
    with concurrent.futures.ThreadPoolExecutor(2) as both:
        reference_ran = both.submit(run, reference, keys, linux_env("C.UTF-8"))
        exe_ran = both.submit(run, WINE + [exe] + flags, keys)
        reference_run, exe_run = reference_ran.result(), exe_ran.result()
    faults = []
    if reference_run[0] != 0:
        faults.append(f"{reference[0]} ended with {reference_run[0]}")
    if exe_run[0] != reference_run[0]:
        faults.append(f"the exe ended with {exe_run[0]}, {reference[0]} with {reference_run[0]}")
    if exe_run[1] != reference_run[1]:
        at = first_difference(exe_run[1], reference_run[1])
        faults.append(f"other bytes: {len(exe_run[1])} against {len(reference_run[1])}, first difference at {at}:"
                      f" {exe_run[1][at:at + 16]!r} against {reference_run[1][at:at + 16]!r}")
    if exe_run[2]:
        faults.append(f"the exe wrote to its standard error: {exe_run[2][:200]!r}")
    return f"{name} ({mode}, {len(keys)} keys, {len(reference_run[1])} bytes)", faults


def interrupted_later(command, menu, env=None):
    """Types 1 (the preface), and byte 3 once the preface has begun to be
    typed; returns the exit status and the output."""
    p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    p.stdin.write(b"1")
    p.stdin.flush()
    out = b""
    while len(out) <= len(menu):
        chunk = os.read(p.stdout.fileno(), 4096)
        if not chunk:
            break
        out += chunk
    p.stdin.write(b"\x03")
    p.stdin.close()
    out += p.stdout.read()
    return p.wait(timeout=300), out


def interrupted_faults(who, ran, preface):
    """Byte 3 typed while the preface is typed waits for the preface's read:
    the output is the menu and the whole preface, then the way out, as where
    the keys end there."""
    code, out = ran
    faults = []
    if code != 0:
        faults.append(f"{who} ended with {code}")
    if not out.endswith(b"\x1b[0m"):
        faults.append(f"{who}: no way out at the end: {out[-16:]!r}")
    elif out != preface:
        faults.append(f"{who}: not the menu and the whole preface, then the way out ({len(out)} bytes,"
                      f" {len(preface)} wanted)")
    return faults


def reader_gone(command, env=None):
    """Runs with the whole session's keys and a reader that takes 100 bytes
    and goes away; returns the exit status."""
    r, w = os.pipe()
    p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=w, stderr=subprocess.DEVNULL, env=env)
    os.close(w)
    p.stdin.write(whole_session())
    p.stdin.close()
    os.read(r, 100)
    os.close(r)
    return p.wait(timeout=300)


def dll_names(exe):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], stdout=subprocess.PIPE, check=True,
                         text=True).stdout
    return [line.split("DLL Name:")[1].strip() for line in out.splitlines() if "DLL Name:" in line]


def resource_faults(exe):
    """The exe's icon against hosts/windows/kettochi.ico (committed, as
    hosts/windows/make_icon.py draws the page's picture, at the sizes
    Explorer and the taskbar show), each of its images a PNG with alpha of
    the size its entry says; its version information against the project's
    version and licence."""
    with open(os.path.join(HERE, "kettochi.ico"), "rb") as f:
        ico = f.read()
    faults = []
    if ico != make_icon.icon():
        faults.append("hosts/windows/kettochi.ico is not what hosts/windows/make_icon.py draws")
    sizes = []
    for width, height, image in exe_resources.ico_images(ico):
        sizes.append(width)
        if image[:8] != b"\x89PNG\r\n\x1a\n" or image[12:16] != b"IHDR":
            faults.append(f"hosts/windows/kettochi.ico: its {width}x{height} image is not a PNG")
        elif struct.unpack_from(">II", image, 16) != (width, height):
            faults.append(f"hosts/windows/kettochi.ico: its {width}x{height} image is {struct.unpack_from('>II', image, 16)}")
        elif image[24:26] != b"\x08\x06":
            faults.append(f"hosts/windows/kettochi.ico: its {width}x{height} image has no alpha (8-bit RGBA)")
    for wanted in (16, 20, 24, 32, 40, 48, 256):
        if wanted not in sizes:
            faults.append(f"hosts/windows/kettochi.ico has no {wanted}x{wanted} image")
    return faults + exe_resources.faults(exe, ico, *exe_resources.project_facts(), exe_resources.PRODUCT)


README_WIDTH = 78  # columns, a double-width character two, in Notepad's window of a Japanese Windows
# A Japanese line may end only where a line may break: after this
# punctuation, or after a word in Latin letters.
JAPANESE_LINE_ENDS = "、。」）"
# What README.txt says in Japanese, in the words the system shows.
README_JAPANESE = ("「すべて展開」", "ダブルクリック", ".\\kettochi", "「詳細情報」", "「実行」", "スマート アプリ コントロール",
                   "Web 版", "Ctrl キーを押しながらマウスのホイール", "「プロパティ」")


def columns(line):
    return sum(2 if unicodedata.east_asian_width(c) in "WFA" else 1 for c in line)


def readme_line_faults(words):
    """README.txt's lines: none wider than README_WIDTH, no Japanese line
    broken inside a word, Japanese first with the words a reader looks
    for, and plain words."""
    faults = []
    lines = words.split("\r\n")
    japanese_end = lines.index("[English]") if "[English]" in lines else 0
    if not japanese_end or not any(unicodedata.east_asian_width(c) == "W" for c in lines[0] + lines[2]):
        faults.append("README.txt does not begin in Japanese")
    for n, line in enumerate(lines, 1):
        if columns(line) > README_WIDTH:
            faults.append(f"README.txt line {n} is {columns(line)} columns wide: {line!r}")
        if n <= japanese_end and line.strip() and not line.lstrip().startswith(("■", "【")):
            last = line.rstrip()[-1]
            if unicodedata.east_asian_width(last) in "WF" and last not in JAPANESE_LINE_ENDS:
                faults.append(f"README.txt line {n} breaks inside a word: {line!r}")
        if n > japanese_end and re.search(r"[A-Za-z]-$", line):
            faults.append(f"README.txt line {n} breaks a word: {line!r}")
    japanese = "\n".join(lines[:japanese_end])
    for wanted in README_JAPANESE:
        if wanted not in japanese:
            faults.append(f"README.txt does not say {wanted!r} in Japanese")
    if "取り出" in words:
        faults.append("README.txt says 取り出す: 展開 is the word Windows shows")
    return faults


def zip_faults(path, exe):
    faults = []
    with zipfile.ZipFile(path) as z:
        names = sorted(z.namelist())
        if names != ["LICENSE.txt", "README.txt", "kettochi.exe", "kettochi.html"]:
            return [f"it holds {names}"]
        with open(exe, "rb") as f:
            if z.read("kettochi.exe") != f.read():
                faults.append("its kettochi.exe is not the one built")
        readme, licence = z.read("README.txt"), z.read("LICENSE.txt")
    for name, text in (("README.txt", readme), ("LICENSE.txt", licence)):
        if text.replace(b"\r\n", b"").count(b"\n") or text.count(b"\r") != text.count(b"\r\n"):
            faults.append(f"{name} has line ends other than CR LF")
    if not readme.startswith(b"\xef\xbb\xbf"):
        faults.append("README.txt has no byte-order mark")
    words = readme.decode("utf-8-sig")
    for wanted in ("血糖値管理の知識", "医療上の助言ではありません", "not medical advice", "--shift-jis"):
        if wanted not in words:
            faults.append(f"README.txt does not say {wanted!r}")
    if "@" in words:
        faults.append("README.txt has a placeholder left")
    faults += readme_line_faults(words)
    if b"MIT License" not in licence:
        faults.append("LICENSE.txt is not the MIT licence")
    return faults


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    linux, exe, zip_path = sys.argv[1:4]
    failures = 0

    def report(what, faults):
        nonlocal failures
        if faults:
            failures += 1
            print(f"FAIL {what}")
            for f in faults:
                print(f"     {f}")
        else:
            print(f"ok   {what}")

    jobs = [(name, keys, []) for name, keys in scripts().items()]
    for flags in (["--shift-jis"], ["--pass-through"], ["--quiet", "--no-blink"]):
        jobs += [(name, keys, flags) for name, keys in scripts().items()
                 if name in ("whole_session", "quiz_then_essay", "menus", "preface_and_back")]
    # The longest first, so that the slowest does not start last; the Ctrl-C
    # in the preface, and the reader that goes away, beside them.
    jobs.sort(key=lambda j: -len(j[1]))
    preface = run([linux], b"1", linux_env("C.UTF-8"))[1]
    menu = run([linux], b"", linux_env("C.UTF-8"))[1]
    with concurrent.futures.ThreadPoolExecutor(4) as others:
        linux_later = others.submit(interrupted_later, [linux], menu, linux_env("C.UTF-8"))
        exe_later = others.submit(interrupted_later, WINE + [exe], menu)
        linux_gone = others.submit(reader_gone, [linux], linux_env("C.UTF-8"))
        exe_gone = others.submit(reader_gone, WINE + [exe])
        with concurrent.futures.ThreadPoolExecutor(SESSIONS_AT_ONCE) as pool:
            for what, faults in pool.map(lambda j: compare(j[0], j[1], linux, exe, j[2]), jobs):
                report(what, faults)
        faults = interrupted_faults("Linux", linux_later.result(), preface)
        faults += interrupted_faults("the exe", exe_later.result(), preface)
        report("byte 3 while the preface is typed ends the program at the preface's read, with 0", faults)
        codes = (linux_gone.result(), exe_gone.result())

    report("a reader that goes away after 100 bytes",
           [] if codes == (0, 0) else [f"Linux ended with {codes[0]}, the exe with {codes[1]}"])

    runs, faults = short_runs(exe, linux)
    report(f"{runs} short sessions, each within {SHORT_LIMIT_SECONDS} s", faults)

    report("the host's tests in a console",
           console_tests(os.path.join(os.path.dirname(exe), "kettochi_windows_tests.exe")))

    faults = []
    code, out, err = run(WINE + [exe, "--help"], b"", linux_env("C.UTF-8"))
    if code != 0 or not out.startswith(b"Usage: kettochi") or b"--pass-through" not in out:
        faults.append(f"--help: {code}, {out[:60]!r}")
    if run(WINE + [exe, "-h"], b"", linux_env("C.UTF-8"))[1] != out:
        faults.append("-h is not --help")
    l_version = run([linux, "--version"], b"")[1]
    for flag in ("--version", "-V"):
        code, out, err = run(WINE + [exe, flag], b"")
        if code != 0 or out.replace(b"\r\n", b"\n") != l_version:
            faults.append(f"{flag}: {code}, {out!r} against {l_version!r}")
    code, out, err = run(WINE + [exe, "--verbose"], b"4")
    if code != 2 or out or b"--verbose" not in err:
        faults.append(f"an unknown argument: {code}, {out[:40]!r}, {err!r}")
    report("the command line", faults)

    # A script that ends the program long before its keys do, with more
    # keys than the program has room for: the exe takes what the Linux
    # program takes, and leaves the rest in the pipe.
    keys = b"4" + b"x" * 10000
    l_code, written, l_left = left_in_the_pipe([linux], keys, linux_env("C.UTF-8"))
    e_code, _, e_left = left_in_the_pipe(WINE + [exe], keys)
    report(f"what is left in the pipe ({written} keys written)",
           [] if (l_code, l_left) == (e_code, e_left) and 0 < l_left < written else
           [f"the exe ended with {e_code} and left {e_left}, the Linux program with {l_code} and {l_left}"])

    # --help to a pipe from a console: in its code page (932 in a Japanese
    # locale under wine, 437 otherwise), the Japanese usage only where that
    # code page has a place for it; no TERM=dumb, which a console never is.
    faults = []
    for locale, encoding, start in (("ja_JP.UTF-8", "cp932", "使い方: kettochi"), ("C.UTF-8", "cp437", "Usage: kettochi")):
        code, out = help_in_a_console(exe, locale)
        try:
            words = out.decode(encoding)
        except UnicodeDecodeError as e:
            words = ""
            faults.append(f"{locale}: --help is not {encoding}: {e}")
        if code != 0 or not words.startswith(start):
            faults.append(f"{locale}: --help gave {code} and {out[:40]!r}, not {start!r} in {encoding}")
        if "TERM" in words:
            faults.append(f"{locale}: --help names TERM")
    report("--help to a pipe in the console's code page", faults)

    names = dll_names(exe)
    report(f"no DLL but Windows' own ({', '.join(names)})",
           [f"{n} is not one of Windows' own" for n in names if n.lower() not in SYSTEM_DLLS])

    report("the exe's icon and version information", resource_faults(exe))

    report(f"the zip, {os.path.basename(zip_path)}", zip_faults(zip_path, exe))

    print(f"wine: {'all passed' if not failures else f'{failures} failed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
