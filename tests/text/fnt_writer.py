#!/usr/bin/env python3
"""Writes a text BMFont description the way font tools lay it out, with the
damage a reader must survive: a very long line, a very long image name, a
glyph line missing keys, and a last line without a line feed.

usage: fnt_writer.py OUT.fnt
"""
import sys

GLYPHS = [  # id, x, y, width, height, xoffset, yoffset, xadvance
    (65, 1, 2, 9, 11, -1, 3, 10),
    (66, 12, 2, 8, 11, 0, 3, 9),
    (0x263A, 30, 40, 16, 16, 2, -4, 18),
]


def glyph_line(g):
    keys = ("id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance")
    fields = " ".join("%s=%-4d" % (k, v) for k, v in zip(keys, g))
    return "char %s page=0  chnl=15" % fields


def main(out):
    lines = [
        'info face="Writer" size=16 bold=0 italic=0 charset="" unicode=1 '
        'stretchH=100 smooth=1 aa=1 padding=4,3,2,1 spacing=1,1',
        "common lineHeight=19 base=15 scaleW=256 scaleH=256 pages=1 packed=0",
        'page id=0 file="' + "n" * 600 + '.png"',
        'page id=0 file="writer.png"',
        "chars count=%d" % (len(GLYPHS) + 1),
    ]
    lines += [glyph_line(g) for g in GLYPHS]
    # keys after id missing: they read as 0
    lines.append("char id=67")
    # a comment far longer than any fixed line buffer
    lines.append("comment " + "x" * 2000)
    lines.append("kernings count=2")
    lines.append("kerning first=65  second=66  amount=-3")
    text = "\r\n".join(lines) + "\r\n"
    # the last pair ends the file without a line feed
    text += "kerning first=66  second=65  amount=2"
    with open(out, "w", newline="") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
