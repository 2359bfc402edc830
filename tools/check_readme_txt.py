#!/usr/bin/env python3
"""The zip's README.txt as each publisher's setting makes it, read as
Notepad shows it (hosts/windows/wine_check.py's rules of its lines): with a
project's page, which it names and compares the zip's origin with, and
without one, where it names no page and asks that the zip come from a
person or a place the reader trusts. Both name the one-file page beside
the exe, and tell what --pass-through is for in one line.

    tools/check_readme_txt.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

TRUSTED = "この zip を、信頼できる人や場所から受け取ったときだけ、「詳細情報」を押し、「実行」を押してください。"
HOMEPAGE = "https://example.org/kettochi/releases/"


def filled(src, homepage, out):
    subprocess.run(["cmake", f"-DIN={src}/hosts/windows/README.txt.in", f"-DOUT={out}",
                    f"-DKETTOCHI_HOMEPAGE={homepage}", "-DPROJECT_VERSION=9.8.7",
                    "-P", f"{src}/cmake/fill.cmake"], check=True)
    with open(out, encoding="utf-8-sig") as f:
        return f.read()


def main():
    src = os.path.abspath(sys.argv[1])
    sys.path.insert(0, os.path.join(src, "hosts", "windows"))
    from wine_check import readme_line_faults
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        for homepage in (HOMEPAGE, ""):
            name = "with a page" if homepage else "with none"
            words = filled(src, homepage, os.path.join(scratch, "README.txt"))
            said = [f"README.txt {name}: {fault}" for fault in readme_line_faults(words.replace("\n", "\r\n"))]
            joined = "".join(line.strip() for line in words.split("\n"))
            if "[homepage]" in words or "@" in words:
                said.append(f"README.txt {name} has a mark or a placeholder left")
            if homepage and (words.count(homepage) < 2 or TRUSTED in joined):
                said.append(f"README.txt {name} does not send the reader to {homepage}")
            if not homepage and ("プロジェクトのページ" in words or "project's page" in words or TRUSTED not in joined):
                said.append(f"README.txt {name} names a page, or does not say {TRUSTED}")
            if "kettochi.html" not in words.split("[English]")[0]:
                said.append(f"README.txt {name} does not tell of kettochi.html in Japanese")
            lines = words.split("\n")
            passes = [i for i, line in enumerate(lines) if line.startswith("    kettochi --pass-through")]
            # The line after it is the next option's, or the end of the list.
            if len(passes) != 2 or any(lines[i + 1].strip() and not lines[i + 1].startswith("    kettochi ")
                                       for i in passes):
                said.append(f"README.txt {name}: --pass-through is not one line in each language: "
                            f"{[lines[i:i + 2] for i in passes]}")
            faults += said
    for fault in faults:
        print("FAIL:", fault)
    if not faults:
        print("README.txt reads as it should with a project's page and without one")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
