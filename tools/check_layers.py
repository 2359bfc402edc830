#!/usr/bin/env python3
"""Checks that no folder includes a header from a folder above it.

    check_layers.py SOURCE_DIR

The folders -- under core/ the portable program, under hosts/ each system it
runs on -- each with those it may include from: the console knows nothing
above it; the terminal translation and the screens' shared types sit on the
console; the screens on those; the screen loop on the screens; each host on
the loop and the terminal. Tests, benchmarks, fuzzers and the tests' shared
code may include anything but a host.

And core/, but for its tests, makes no system call: it includes no header
of a system, and calls none of the C library's streams, the environment or
a clock's now() (the hosts do all that).
"""
import os
import re
import sys

ALLOWED = {
    "console": set(),
    "terminal": {"console"},
    "screen": {"console"},
    "quiz": {"console", "screen"},
    "assessment": {"console", "screen"},
    "reading": {"console", "screen"},
    "course": {"console", "screen", "quiz", "assessment", "reading"},
}
HOSTS = {"posix", "web", "windows"}
for host in HOSTS:
    ALLOWED[host] = {"console", "terminal", "screen", "course"}
FREE = {"testing", "bench", "fuzz", "tools"}
# Where the layers' folders are: core/console is the layer "console", and so
# on; every other folder with sources is one of FREE.
GROUPS = {"core", "hosts"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.M)
SYSTEM_CALL = re.compile(r'^\s*#\s*include\s+<(?:unistd|fcntl|poll|termios|signal|windows|sys/\w+)\.h>'
                         r'|\b(?:std::)?(?:printf|fprintf|puts|fputs|fwrite|fopen|getenv|system|exit|abort)\s*\('
                         r'|\bstd::(?:cout|cerr|clog|cin)\b|::now\(\)', re.M)


def folders(root):
    """Each folder that holds sources, as (its name among the layers, its path)."""
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if not os.path.isdir(path) or top.startswith(".") or top.startswith("build") or top == "web":  # web/: the page (and its node_modules)
            continue
        if top in GROUPS:
            for name in sorted(os.listdir(path)):
                if os.path.isdir(os.path.join(path, name)):
                    yield name, os.path.join(path, name)
        else:
            yield top, path


def main():
    root = sys.argv[1]
    faults = []
    for folder, path in folders(root):
        known = folder in ALLOWED or folder in FREE
        for dirpath, _, files in os.walk(path):
            for name in files:
                if not name.endswith((".h", ".cc")):
                    continue
                if not known:
                    faults.append("%s/ holds sources but has no place among the layers" % os.path.relpath(path, root))
                    known = True
                test = name.endswith("_test.cc")
                with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                    text = f.read()
                if dirpath.startswith(os.path.join(root, "core")) and not test:
                    code = re.sub(r"/\*.*?\*/|//[^\n]*", "", text, flags=re.S)  # not what comments say
                    for m in SYSTEM_CALL.finditer(code):
                        faults.append("%s/%s makes a system call: %s" % (os.path.relpath(dirpath, root), name,
                                                                        m.group(0).strip()))
                for target in INCLUDE.findall(text):
                    if target == folder:
                        continue
                    if folder in FREE or test:
                        ok = target not in HOSTS or folder == target
                    elif folder in ALLOWED:
                        ok = target in ALLOWED[folder]
                    else:
                        ok = False
                    if not ok:
                        faults.append("%s/%s includes %s/" % (os.path.relpath(dirpath, root), name, target))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
