#!/usr/bin/env python3
"""Figures of the Windows edition beside the Linux program: never pass or fail.

    hosts/windows/bench.py LINUX_KETTOCHI KETTOCHI_EXE [ZIP [LINUX_STATIC]]

Sizes (beside the exe, which carries its C++ runtime and uses Windows' C
library, the Linux program linked the same way, LINUX_STATIC: the C++
runtime linked in, glibc shared); start-up, as the time from spawning the program (output on a pipe,
keys on a pipe that stays open and empty, or that holds a key from the
start) to the first byte of the main menu, and the whole run of --version,
medians of runs interleaved Linux, wine, Linux..., beside an exe that only
writes one line (built here with the same MinGW-w64, linked the same way),
which is what wine's start-up costs any program;
and one whole session typed ahead, both programs side by side, against its
nominal pauses. Under wine every figure is wine's: a wine server is kept
running for the measurements (`wineserver -p`), as it is after a first start.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINE = ["sh", os.path.join(HERE, "wine.sh")]
RUNS = 21
PAUSES = 2026  # the whole session's typewriter pairs, 10 ms each


def env_for(exe):
    env = dict(os.environ)
    env["LC_ALL"] = "C.UTF-8"
    env["WINEPREFIX"] = os.path.join(os.path.dirname(os.path.abspath(exe)), "wineprefix")
    # The one-line exe, built elsewhere, runs in the same prefix, with the
    # same server kept running.
    env["KETTOCHI_WINEPREFIX"] = env["WINEPREFIX"]
    return env


def to_first_byte(command, env, keys=None):
    """Spawn to the first byte of output: with the keys pipe empty and open
    (keys None), or holding `keys` and closed from the start."""
    if keys is None:
        stdin = subprocess.PIPE
    else:
        stdin, w = os.pipe()
        os.write(w, keys)
        os.close(w)
    start = time.perf_counter_ns()
    p = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    p.stdout.read(1)
    ms = (time.perf_counter_ns() - start) / 1e6
    if keys is None:
        p.stdin.close()  # the end of the keys ends the program
    else:
        os.close(stdin)
    p.stdout.read()
    p.wait()
    return ms


HELLO = r"""
#include <windows.h>
int main() {
  DWORD put;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "hello\r\n", 7, &put, nullptr);
  return 0;
}
"""


def hello_exe(folder):
    """An exe that writes one line and ends, linked as kettochi.exe is."""
    source, exe = os.path.join(folder, "hello.cc"), os.path.join(folder, "hello.exe")
    with open(source, "w") as f:
        f.write(HELLO)
    subprocess.run(["x86_64-w64-mingw32-g++-posix", "-O2", "-static", "-s", "-o", exe, source], check=True)
    return exe


def whole_run(command, env, keys=b""):
    start = time.perf_counter_ns()
    subprocess.run(command, input=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=True)
    return (time.perf_counter_ns() - start) / 1e6


def main():
    if len(sys.argv) not in (3, 4, 5):
        raise SystemExit(__doc__)
    linux, exe = sys.argv[1], sys.argv[2]
    env = env_for(exe)
    linux_cmd, exe_cmd = [linux], WINE + [exe]

    with tempfile.TemporaryDirectory() as tmp:
        stripped = os.path.join(tmp, "kettochi")
        shutil.copy(linux, stripped)
        subprocess.run(["strip", stripped], check=True)
        print("sizes:")
        print(f"  kettochi.exe (static, stripped)      {os.path.getsize(exe):>9} bytes")
        print(f"  Linux kettochi as built              {os.path.getsize(linux):>9} bytes")
        print(f"  Linux kettochi stripped (shared libc) {os.path.getsize(stripped):>8} bytes")
        if len(sys.argv) >= 4:
            print(f"  the zip                              {os.path.getsize(sys.argv[3]):>9} bytes")
        if len(sys.argv) == 5:
            static = os.path.join(tmp, "kettochi-static")
            shutil.copy(sys.argv[4], static)
            subprocess.run(["strip", static], check=True)
            print(f"  Linux, C++ runtime linked in, stripped {os.path.getsize(static):>7} bytes;"
                  f" the exe / it = {os.path.getsize(exe) / os.path.getsize(static):.2f}")

    server = subprocess.Popen(["wineserver", "-p", "-f"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    hello_dir = tempfile.TemporaryDirectory()
    try:
        hello_cmd = WINE + [hello_exe(hello_dir.name)]
        whole_run(exe_cmd + ["--version"], env)  # the prefix and the server ready
        whole_run(hello_cmd, env)
        first = {"linux": [], "wine": []}
        typed = {"linux": [], "wine": []}
        version = {"linux": [], "wine": []}
        hello = []
        for _ in range(RUNS):
            first["linux"].append(to_first_byte(linux_cmd, env))
            first["wine"].append(to_first_byte(exe_cmd, env))
            hello.append(to_first_byte(hello_cmd, env))
            typed["linux"].append(to_first_byte(linux_cmd, env, b"4"))
            typed["wine"].append(to_first_byte(exe_cmd, env, b"4"))
            version["linux"].append(whole_run(linux_cmd + ["--version"], env))
            version["wine"].append(whole_run(exe_cmd + ["--version"], env))
        print(f"start-up, medians of {RUNS} interleaved:")
        hm = statistics.median(hello)
        print(f"  spawn to the first byte of an exe that writes one line, under wine: {hm:.1f} ms")
        for name, table in (("spawn to the menu's first byte, the keys' pipe empty", first),
                            ("the same, key 4 already in the pipe", typed),
                            ("a whole run of --version", version)):
            lm, wm = statistics.median(table["linux"]), statistics.median(table["wine"])
            print(f"  {name}: Linux {lm:.2f} ms, exe under wine {wm:.1f} ms, ratio {wm / lm:.0f},"
                  f" the exe / the one-line exe {wm / hm:.2f}")
        empty, key = statistics.median(first["wine"]), statistics.median(typed["wine"])
        print(f"  the exe's first byte, the pipe empty / a key in it: {empty / key:.2f}")

        keys = b"1\r2a1" + b"\r1" * 19 + b"tz4"
        nominal = PAUSES * 10.0
        with subprocess.Popen(linux_cmd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env) as lp, \
                subprocess.Popen(exe_cmd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env) as wp:
            start = time.perf_counter_ns()
            for p in (lp, wp):
                p.stdin.write(keys)
                p.stdin.close()
            ends = {}
            while len(ends) < 2:
                for name, p in (("linux", lp), ("wine", wp)):
                    if name not in ends and p.poll() is not None:
                        ends[name] = (time.perf_counter_ns() - start) / 1e6
                time.sleep(0.005)
        print("a whole session typed ahead, both side by side, wall time / nominal pauses (2026 x 10 ms):")
        print(f"  Linux {ends['linux'] / nominal:.4f} ({ends['linux'] / 1000:.2f} s),"
              f" exe under wine {ends['wine'] / nominal:.4f} ({ends['wine'] / 1000:.2f} s)")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        server.wait()
        hello_dir.cleanup()


if __name__ == "__main__":
    main()
