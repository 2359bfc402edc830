#!/usr/bin/env python3
"""The publisher's settings in a release, where each reader looks for them.

    tools/release_settings.py DIST HOMEPAGE MAINTAINER

With a HOMEPAGE, README.txt in the zip names it (and compares the zip's
origin with it), and so do the page's footer (served and in one file),
--help in English and in Japanese, both manual pages, RELEASE.txt, the
.deb's Homepage field and the copyright file's Source. With none, none of
them mentions a project page, and README.txt asks that the zip come from a
person or a place the reader trusts. MAINTAINER is the .deb's Maintainer,
the copyright file's Upstream-Contact and the changelog's trailer. Prints
each fault, and ends with 1 when there is one.
"""
import glob
import gzip
import os
import re
import subprocess
import sys
import tempfile
import zipfile

TRUSTED = "この zip を、信頼できる人や場所から受け取ったときだけ、「詳細情報」を押し、「実行」を押してください。"
MENTIONS = ("プロジェクトのページ", "project's page", "PROJECT PAGE")


def unpacked_deb(deb, into):
    subprocess.run(["dpkg-deb", "-x", deb, into], check=True)
    return into


def texts(dist, root):
    """Each place a reader finds the settings: its name, its text."""
    [zip_path] = glob.glob(os.path.join(dist, "kettochi-*-windows-x64.zip"))
    with zipfile.ZipFile(zip_path) as z:
        readme = z.read("README.txt").decode("utf-8-sig").replace("\r\n", "\n")
    found = {
        "README.txt in the zip": readme,
        "kettochi.html": open(os.path.join(dist, "kettochi.html"), encoding="utf-8").read(),
        "web/index.html": open(os.path.join(dist, "web", "index.html"), encoding="utf-8").read(),
        "RELEASE.txt": open(os.path.join(dist, "RELEASE.txt"), encoding="utf-8").read(),
    }
    for lang in ("C", "ja_JP.UTF-8"):
        found[f"--help (LANG={lang})"] = subprocess.run(
            [os.path.join(root, "usr", "bin", "kettochi"), "--help"], capture_output=True, check=True,
            env={"LANG": lang, "PATH": os.environ.get("PATH", "")}).stdout.decode("utf-8")
    for page in glob.glob(os.path.join(root, "usr", "share", "man", "**", "kettochi.1.gz"), recursive=True):
        found[os.path.relpath(page, root)] = gzip.open(page).read().decode("utf-8")
    doc = os.path.join(root, "usr", "share", "doc", "kettochi")
    found["copyright"] = open(os.path.join(doc, "copyright"), encoding="utf-8").read()
    found["changelog"] = gzip.open(os.path.join(doc, "changelog.gz")).read().decode("utf-8")
    return found


def joined(text):
    """The text's lines joined, without their indentation: a sentence that
    a narrow text breaks over lines is one again."""
    return "".join(line.strip() for line in text.split("\n"))


def main():
    dist, homepage, maintainer = sys.argv[1:4]
    [deb] = glob.glob(os.path.join(dist, "kettochi_*.deb"))
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        found = texts(dist, unpacked_deb(deb, scratch))
        fields = {name: subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True).stdout.strip()
                  for name in ("Homepage", "Maintainer")}
        [exe] = [n for n in zipfile.ZipFile(glob.glob(os.path.join(dist, "kettochi-*-windows-x64.zip"))[0]).namelist()
                 if n.endswith(".exe")]
        exe_bytes = zipfile.ZipFile(glob.glob(os.path.join(dist, "kettochi-*-windows-x64.zip"))[0]).read(exe)
    if fields["Maintainer"] != maintainer:
        faults.append(f"the .deb's Maintainer is {fields['Maintainer']!r}")
    if f"Upstream-Contact: {maintainer}\n" not in found["copyright"]:
        faults.append("the copyright file's Upstream-Contact is not the maintainer")
    if not re.search(r"^ -- " + re.escape(maintainer) + "  ", found["changelog"], re.M):
        faults.append("the changelog's trailer is not the maintainer")
    if homepage:
        if fields["Homepage"] != homepage:
            faults.append(f"the .deb's Homepage is {fields['Homepage']!r}")
        if f"Source: {homepage}\n" not in found["copyright"]:
            faults.append("the copyright file names no Source")
        if homepage.encode() not in exe_bytes:
            faults.append("kettochi.exe does not name the page")
        for name, text in found.items():
            if name != "changelog" and homepage not in text:
                faults.append(f"{name} does not name {homepage}")
        if TRUSTED in joined(found["README.txt in the zip"]):
            faults.append("README.txt asks for a trusted origin, not for the project's page")
    else:
        if fields["Homepage"]:
            faults.append(f"the .deb names a Homepage, {fields['Homepage']!r}")
        for name, text in found.items():
            for mention in MENTIONS:
                if mention in text:
                    faults.append(f"{name} says {mention!r}, with no project page")
        if "\nSource:" in found["copyright"]:
            faults.append("the copyright file names a Source, with no project page")
        if TRUSTED not in joined(found["README.txt in the zip"]):
            faults.append(f"README.txt does not say {TRUSTED}")
    for fault in faults:
        print("release:", fault)
    if not faults:
        print("release: the settings are named where a reader looks for them" if homepage
              else "release: no project page is named anywhere, and README.txt asks for a trusted origin")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
