#!/usr/bin/env python3
"""Checks that the prose states the course's facts as the program does.

    check_facts.py SOURCE_DIR SESSION_STREAM KETTOCHI

The number of questions and the typewriter's pause are the program's own
(SESSION_STREAM --facts). Wherever the README, the documents, the manual
pages, the Windows zip's README.txt, the release's RELEASE.txt or --help (in
English and in Japanese)
name a number of questions ("twenty questions", "二十問") or the
typewriter's pause ("the typewriter pauses 10 ms after each pair"), they
must name the program's; and each of them that should name the number does,
so that a sentence reworded out of reach of this check is a failure, not a
silence. A fact changed in the program then fails here until its prose
follows. (The changelog and BENCHMARKS.md tell of a release and of a run,
as they were.)
"""
import glob
import json
import os
import re
import subprocess
import sys

ONES = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
        "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"]
TENS = {"twenty": 20, "thirty": 30, "forty": 40, "fifty": 50}
ORDINALS = {"first": 1, "second": 2, "third": 3, "fifth": 5, "eighth": 8, "ninth": 9, "twelfth": 12}


def english_number(word, ordinal=False):
    """'twenty', 'twenty-one', '21'; with `ordinal`, 'twentieth': the number,
    or None."""
    word = word.lower()
    if ordinal:
        if word in ORDINALS:
            return ORDINALS[word]
        if word.endswith("ieth"):
            word = word[:-4] + "y"
        elif word.endswith("th"):
            word = word[:-2]
        else:
            return None
    if word.isdigit():
        return int(word)
    parts = word.split("-")
    if len(parts) == 1:
        if word in ONES:
            return ONES.index(word)
        return TENS.get(word)
    if len(parts) == 2 and parts[0] in TENS and parts[1] in ONES[1:10]:
        return TENS[parts[0]] + ONES.index(parts[1])
    return None


KANJI = {"一": 1, "二": 2, "三": 3, "四": 4, "五": 5, "六": 6, "七": 7, "八": 8, "九": 9}


def japanese_number(text):
    """'二十', '二十一', '20', '２０': the number, or None."""
    text = text.translate({ord(c): ord("0") + i for i, c in enumerate("０１２３４５６７８９")})
    if text.isdigit():
        return int(text)
    value, digit = 0, 0
    for c in text:
        if c == "十":
            value += (digit or 1) * 10
            digit = 0
        elif c in KANJI:
            digit = KANJI[c]
        else:
            return None
    return value + digit


QUESTION_COUNT = [
    # "twenty questions", "a twenty-question self-assessment" (not a file's
    # name, "3-question.png"), "the twentieth answer"
    re.compile(r"(?<![\w/-])(\d+|[a-z]+(?:-[a-z]+)?)[- ]questions?\b(?!\.)", re.I),
    re.compile(r"\b([a-z]+(?:-[a-z]+)?ieth|\d+th) (?:answer|question)", re.I),
    # "二十問", not "十三問目" nor "第三問" (the thirteenth, the third)
    re.compile(r"(?<!第)([一二三四五六七八九十]+|[0-9０-９]+)問(?!目)"),
]
# The typewriter's pause: any "N ms" in a sentence about the typewriter's
# pairs.
PAUSE_SENTENCE = re.compile(r"typewriter[^.]*?pauses?[^.]*|[^.]*after each pair[^.]*", re.I)
MILLISECONDS = re.compile(r"(\d+(?:\.\d+)?) ?ms\b")


def prose(path):
    """A file's text with its line breaks joined (none between two Japanese
    characters), troff's fonts and escapes taken out."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith(".1"):
        text = re.sub(r"^\.\S+ ?", "", text, flags=re.M)
        text = re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-").replace("\\e", "\\")
    text = re.sub(r"(?<=[^\x00-\x7f])\n\s*(?=[^\x00-\x7f])", "", text)
    return re.sub(r"\s+", " ", text)


def counts(text):
    found = []
    for pattern in QUESTION_COUNT:
        for m in pattern.finditer(text):
            word = m.group(1)
            n = japanese_number(word) if pattern is QUESTION_COUNT[2] else english_number(
                word, ordinal=pattern is QUESTION_COUNT[1])
            if n is not None:
                found.append((n, m.group(0)))
    return found


def pauses(text):
    found = []
    for sentence in PAUSE_SENTENCE.finditer(text):
        for m in MILLISECONDS.finditer(sentence.group(0)):
            found.append((float(m.group(1)), m.group(0)))
    return found


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    root, session_stream, kettochi = sys.argv[1:4]
    facts = json.loads(subprocess.run([session_stream, "--facts"], capture_output=True, check=True,
                                      timeout=60).stdout)
    questions, pause = facts["questions"], facts["pause"]

    texts = {}
    for rel in ["README.md", "HACKING.md", "man/kettochi.1", "man/ja/kettochi.1", "hosts/windows/README.txt.in",
                "packaging/RELEASE.txt.in"] + \
            sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md"))):
        texts[rel] = prose(os.path.join(root, rel))
    for lang, name in (("C", "--help"), ("ja_JP.UTF-8", "--help in Japanese")):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        env["LANG"] = lang
        out = subprocess.run([kettochi, "--help"], capture_output=True, env=env, check=True, timeout=60).stdout
        text = out.decode("utf-8")
        texts[name] = re.sub(r"\s+", " ", re.sub(r"(?<=[^\x00-\x7f])\n\s*(?=[^\x00-\x7f])", "", text))

    # Where the number of questions must be named, and the pause.
    must_count = ["README.md", "man/kettochi.1", "man/ja/kettochi.1", "hosts/windows/README.txt.in", "--help",
                  "--help in Japanese"]
    must_pause = ["docs/terminals.md"]

    faults = []
    for name, text in texts.items():
        said = counts(text)
        for n, words in said:
            if n != questions:
                faults.append(f"{name}: \"{words}\" names {n} questions; the program has {questions}")
        if name in must_count and not said:
            faults.append(f"{name}: names no number of questions (the program has {questions})")
        said = pauses(text)
        for ms, words in said:
            if ms != pause:
                faults.append(f"{name}: \"{words}\" names a pause of {ms:g} ms; the program's is {pause:g} ms")
        if name in must_pause and not said:
            faults.append(f"{name}: names no typewriter's pause (the program's is {pause:g} ms)")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(texts)} texts state {questions} questions and a pause of {pause:g} ms where they name them")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
