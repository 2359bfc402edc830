#!/usr/bin/env python3
"""Checks that no folder includes a header from a folder above it.

    check_layers.py SOURCE_DIR

The folders, each with those it may include from: the console knows nothing
above it; the terminal translation and the screens' shared types sit on the
console; the screens on those; the screen loop on the screens; each host on
the loop and the terminal. Tests, benchmarks, fuzzers and the tests' shared
code may include anything but a host.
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
    "shell": {"console", "screen", "quiz", "assessment", "reading"},
}
HOSTS = {"posix", "web", "windows"}
for host in HOSTS:
    ALLOWED[host] = {"console", "terminal", "screen", "shell"}
FREE = {"testing", "bench", "fuzz", "tools"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.M)


def main():
    root = sys.argv[1]
    faults = []
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path) or folder.startswith("."):
            continue
        known = folder in ALLOWED or folder in FREE
        for dirpath, _, files in os.walk(path):
            for name in files:
                if not name.endswith((".h", ".cc")):
                    continue
                if not known:
                    faults.append("%s/ holds sources but has no place among the layers" % folder)
                    known = True
                test = name.endswith("_test.cc")
                with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                    text = f.read()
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
