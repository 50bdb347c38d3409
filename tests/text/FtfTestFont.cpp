/*
 * Writes small fonts in memory for the tests. Two helpers encode single glyph records, which a
 * test joins into the string of one glyph. The build step lays these strings end to end as FTFG,
 * notes their offsets in loca, adds FTFH and the usual tables, and puts a table directory in
 * front. Values are written as given, so a test can also describe a font that must be refused.
 */
#include "FtfTestFont.h"

#include <algorithm>
#include <map>

namespace ftftest {

std::string outlineRecord(const std::vector<Pt>& anchors, const std::vector<Pt>& points,
                          const std::vector<uint8_t>& flags, const std::vector<uint8_t>& anchorIndex,
                          bool more, int coordSize)
{
    Bytes b;
    b.u8(0x80 | (more ? 0x40 : 0)).u8(unsigned(anchors.size())).u16(unsigned(points.size()));
    for (const auto* list : {&anchors, &points}) {
        for (const Pt& p : *list) {
            b.val(p.x, coordSize).val(p.y, coordSize);
        }
    }
    // One flag for each anchor, then one for each point; the caller supplies them in that order.
    for (uint8_t f : flags) {
        b.u8(f);
    }
    for (uint8_t i : anchorIndex) {
        b.u8(i);
    }
    return b.s;
}

std::string referenceRecord(uint64_t glyph, int indexBytes, const std::string& rest, bool more)
{
    Bytes b;
    b.u8(unsigned(indexBytes) | (more ? 0x40 : 0));
    // The highest byte goes first. Zero index bytes write nothing.
    for (int i = indexBytes - 1; i >= 0; --i) {
        b.u8(unsigned(glyph >> (8 * i)));
    }
    return b.raw(rest).s;
}

std::string FtfTestFont::ftfh() const
{
    Bytes b;
    b.u32(version)
        .u32(glyphCount < 0 ? uint32_t(glyphs.size()) : uint32_t(glyphCount))
        .u16(units)
        .u8(shift)
        .u8(sizes)
        .u16(uint16_t(xOffset))
        .u16(uint16_t(yOffset))
        .u8(firstPpem)
        .u8(lastPpem);
    for (uint8_t c : ppemTable) {
        b.u8(c);
    }
    // The block's length is written even when it is 0; its first glyph index follows only if there
    // are entries.
    b.u32(uint32_t(glyphBlock.size()));
    if (!glyphBlock.empty()) {
        b.u32(blockFirst);
        for (uint8_t c : glyphBlock) {
            b.u8(c);
        }
    }
    return b.s;
}

std::string FtfTestFont::build() const
{
    unsigned n = unsigned(glyphs.size());
    std::map<std::string, std::string> tables;

    Bytes head;
    head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(unitsPerEm);
    head.u32(0).u32(0).u32(0).u32(0);  // created, modified
    head.u16(0).u16(uint16_t(descender)).u16(unitsPerEm).u16(uint16_t(ascender));
    head.u16(0).u16(8).u16(2).u16(1 /* long loca */).u16(glyphDataFormat);
    tables["head"] = head.s;

    Bytes hhea;
    hhea.u32(0x00010000).u16(uint16_t(ascender)).u16(uint16_t(descender)).u16(0);
    hhea.u16(advance).u16(0).u16(0).u16(unitsPerEm).u16(1).u16(0).u16(0);
    hhea.u16(0).u16(0).u16(0).u16(0).u16(0).u16(n);
    tables["hhea"] = hhea.s;

    tables["maxp"] = Bytes().u32(0x00005000).u16(n).s;

    Bytes hmtx, loca, glyf;
    for (const std::string& g : glyphs) {
        hmtx.u16(advance).u16(0);
        loca.u32(uint32_t(glyf.s.size()));
        glyf.raw(g);
    }
    // One entry more than there are glyphs, so the last one has an end too. Equal neighbours mean
    // an empty glyph.
    loca.u32(uint32_t(glyf.s.size()));
    tables["hmtx"] = hmtx.s;
    tables["loca"] = loca.s;
    if (withFTFH) {
        tables["FTFH"] = ftfh();
    }
    if (withFTFG) {
        tables["FTFG"] = glyf.s;
    }

    // Directory in tag order, tables four-byte aligned.
    Bytes file;
    unsigned count = unsigned(tables.size());
    file.u32(0x00010000).u16(count).u16(0).u16(0).u16(0);
    // A 12-byte header and 16 bytes per table: seven tables start at 124.
    uint32_t offset = 12 + 16 * count;
    std::string body;
    for (const auto& [tag, data] : tables) {
        file.raw(tag).u32(0).u32(offset + uint32_t(body.size())).u32(uint32_t(data.size()));
        body += data;
        // Rounds up to a multiple of four, 14 to 16, while the directory keeps the unpadded
        // length.
        body.resize((body.size() + 3) & ~size_t(3), '\0');
    }
    return file.s + body;
}

}  // namespace ftftest
