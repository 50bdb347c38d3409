#!/usr/bin/env python3
"""Writes a font in the ftf outline format with fontTools, for the module's tests.

fontTools builds the TrueType tables ('head', 'hhea', 'maxp', 'hmtx', 'cmap',
'name', 'OS/2', 'post', 'loca'); this script sets the glyph data format to
0x4654 and writes the FTFH and FTFG tables itself, with 'loca' pointing into
FTFG instead of 'glyf'.

Glyphs: .notdef (empty); A: an anchor at (100, 0) with points (10, 0) and
(0, 10) on it; B: A by reference with one item of kind 4 moving it 100 units
right; C: A by reference, reversed by an item.

Usage: make_ftf_font.py OUTPUT
"""
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable


def outline_record(anchors, points, flags, anchor_index, more=False):
    data = struct.pack(">BBH", 0x80 | (0x40 if more else 0), len(anchors), len(points))
    for x, y in anchors + points:
        data += struct.pack(">hh", x, y)
    return data + bytes(flags) + bytes(anchor_index)


def reference_record(glyph, control, more=False):
    return struct.pack(">BB", 1 | (0x40 if more else 0), glyph) + control


def ftfh(glyph_count):
    header = struct.pack(">IIHBBhhBB", 0x00010000, glyph_count, 1024, 10, 0x22, 0, 0, 8, 8)
    return header + bytes([0]) + struct.pack(">I", 0)


def main(output):
    names = [".notdef", "A", "B", "C"]
    glyphs = [
        b"",
        outline_record([(100, 0)], [(10, 0), (0, 10)], [0, 1, 1], [0, 0]),
        # Mask bit 7: items follow. Item: target 0, kind 4 (tx), value 100.
        reference_record(1, bytes([0x80, 0x00, 0x80]) + struct.pack(">h", 100)),
        # Item: target 0, bit 4 reverses the points.
        reference_record(1, bytes([0x80, 0x00, 0x10])),
    ]

    builder = FontBuilder(1024, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({ord("A"): "A", ord("B"): "B", ord("C"): "C"})
    builder.setupHorizontalMetrics({name: (600, 0) for name in names})
    builder.setupHorizontalHeader(ascent=800, descent=-224)
    builder.setupNameTable({"familyName": "Ftf Test", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-224, usWinAscent=800, usWinDescent=224)
    builder.setupPost()
    builder.setupMaxp()
    font = builder.font
    font["maxp"].numGlyphs = len(names)
    font["head"].glyphDataFormat = 0x4654

    locations, offset = [], 0
    for data in glyphs:
        locations.append(offset)
        offset += len(data)
    locations.append(offset)
    font["loca"] = newTable("loca")
    font["loca"].set(locations)
    for tag, data in (("FTFH", ftfh(len(names))), ("FTFG", b"".join(glyphs))):
        table = DefaultTable(tag)
        table.data = data
        font[tag] = table
    font.save(output)


if __name__ == "__main__":
    main(sys.argv[1])
