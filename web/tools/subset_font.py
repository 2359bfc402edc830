#!/usr/bin/python3
"""The page's font: Noto Sans Mono CJK JP (Debian's fonts-noto-cjk) cut down
to the characters the program shows, as woff2, with its licence beside it.

    subset_font.py CHARACTERS_FILE FONT.woff2 LICENCE.txt

CHARACTERS_FILE holds the characters, UTF-8. Layout features and the tables
for vertical writing are dropped (the screen is set horizontally, one glyph
per character), and so are the hints. The line metrics are set to the em box, so that a line is
exactly one font size high, and the frame's vertical line piece is drawn a
little past the em box, so that it joins between rows without a seam.
Needs Debian's python3-fonttools and python3-brotli: run it with
/usr/bin/python3, whatever python3 comes first on PATH.
"""
import sys

from fontTools import subset
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTCollection

COLLECTION = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
FACE = "Noto Sans Mono CJK JP"
DEBIAN_COPYRIGHT = "/usr/share/doc/fonts-noto-cjk/copyright"


def face():
    for font in TTCollection(COLLECTION).fonts:
        if font["name"].getDebugName(4) == FACE:
            return font
    sys.exit("subset_font.py: no face %r in %s" % (FACE, COLLECTION))


def licence_text():
    """The SIL Open Font License as Debian's copyright file gives it: the
    stand-alone "License: SIL-1.1" paragraph, its lines indented by one
    space, "." for an empty line."""
    with open(DEBIAN_COPYRIGHT, encoding="utf-8") as f:
        paragraphs = f.read().split("\n\n")
    for paragraph in paragraphs:
        head, _, body = paragraph.partition("\n")
        if head == "License: SIL-1.1" and body:
            lines = [line[1:] for line in body.split("\n")]
            return "\n".join("" if line == "." else line for line in lines).strip("\n") + "\n"
    sys.exit("subset_font.py: no SIL Open Font License text in %s" % DEBIAN_COPYRIGHT)


# The frame's vertical line piece (U+2502) is drawn a little past the em
# box, above and below (in font units, 1000 to the em), so that the pieces of
# neighbouring rows overlap instead of meeting at an anti-aliased seam: a
# tenth of the em, as a row may be a device pixel taller than the em and
# start between device pixels (at 125 % and 150 % display scaling). The
# horizontal piece joins its neighbours in the same run of text as it is.
VERTICAL_PIECE = 0x2502
OVERSHOOT = 100


def stretch_vertical_piece(font, descent, ascent):
    name = font.getBestCmap()[VERTICAL_PIECE]
    glyphs = font.getGlyphSet()
    charstrings = font["CFF "].cff.topDictIndex[0].CharStrings
    old = charstrings[name]
    scale = (ascent + descent + 2 * OVERSHOOT) / (ascent + descent)
    shift = -descent - OVERSHOOT + descent * scale
    pen = T2CharStringPen(font["hmtx"][name][0], glyphs)
    glyphs[name].draw(TransformPen(pen, (1, 0, 0, scale, 0, shift)))
    charstrings[name] = pen.getCharString(private=old.private, globalSubrs=old.globalSubrs)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        characters = f.read()
    font = face()
    options = subset.Options()
    options.layout_features = []
    # Hints matter little at the large sizes the page is read at, and cost a
    # sixth of the file; plain outlines compress better in woff2.
    options.hinting = False
    options.desubroutinize = True
    options.drop_tables += ["vhea", "vmtx", "VORG", "BASE"]
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.flavor = "woff2"
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes={ord(c) for c in characters})
    subsetter.subset(font)
    missing = sorted({ord(c) for c in characters} - set(font.getBestCmap()))
    if missing:
        sys.exit("subset_font.py: %s has no glyph for %s" % (FACE, " ".join("U+%04X" % u for u in missing)))

    em = font["head"].unitsPerEm
    ascent, descent = round(em * 0.88), round(em * 0.12)
    if VERTICAL_PIECE in font.getBestCmap():
        stretch_vertical_piece(font, descent, ascent)
    hhea, os2 = font["hhea"], font["OS/2"]
    hhea.ascent, hhea.descent, hhea.lineGap = ascent, -descent, 0
    os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = ascent, -descent, 0
    os2.usWinAscent, os2.usWinDescent = ascent, descent
    os2.version = max(os2.version, 4)  # the version that defines USE_TYPO_METRICS
    os2.fsSelection |= 1 << 7
    font.flavor = "woff2"
    # The source face's own dates, not the time of the build: two builds of
    # one tree give the same bytes (and the same build for offline copies).
    font.recalcTimestamp = False
    font.save(sys.argv[2])

    copyright_notice = font["name"].getDebugName(0)
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write("The page's font, the kettochi-mono file beside this one, is %s (%s) cut down to the\n"
                "characters the program shows, its line metrics set to the em box and its\n"
                "vertical line piece (U+2502) drawn slightly past it so that rows join.\n\n"
                "%s\n\n%s" % (FACE, "Debian's fonts-noto-cjk", copyright_notice, licence_text()))


main()
