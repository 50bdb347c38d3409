#pragma once
// Writes small TrueType-structured fonts in the ftf outline format for the
// module's tests: 'head' (glyph data format 0x4654), 'hhea', 'maxp', 'hmtx',
// 'loca', `FTFH` and `FTFG`, and byte builders for the glyph records.

#include <cstdint>
#include <string>
#include <vector>

namespace ftftest {

// Big-endian byte builder.
struct Bytes {
    std::string s;

    Bytes& u8(unsigned v) { s += char(v & 0xFF); return *this; }
    Bytes& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // A signed value stored in `size` bytes (1 or 2).
    Bytes& val(int v, int size) { return size == 1 ? u8(unsigned(v)) : u16(unsigned(v)); }
    Bytes& raw(const std::string& more) { s += more; return *this; }
};

struct Pt {
    int x, y;
};

// An outline record; `more` sets the another-record-follows bit.
std::string outlineRecord(const std::vector<Pt>& anchors, const std::vector<Pt>& points,
                          const std::vector<uint8_t>& flags, const std::vector<uint8_t>& anchorIndex,
                          bool more = false, int coordSize = 2);
// A reference record to `glyph` in `indexBytes` bytes, followed by `rest`
// (the control, and items when its mask has bit 7).
std::string referenceRecord(uint64_t glyph, int indexBytes, const std::string& rest,
                            bool more = false);

struct FtfTestFont {
    // 'head', 'hhea'
    uint16_t unitsPerEm = 1024;
    uint16_t glyphDataFormat = 0x4654;
    int16_t ascender = 800;
    int16_t descender = -224;
    uint16_t advance = 600;  // every glyph's
    // `FTFH`
    uint32_t version = 0x00010000;
    int64_t glyphCount = -1;  // -1: the number of glyphs
    uint16_t units = 1024;
    uint8_t shift = 10;
    uint8_t sizes = 0x22;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    uint8_t firstPpem = 8;
    uint8_t lastPpem = 8;
    std::vector<uint8_t> ppemTable = {0};
    uint32_t blockFirst = 0;
    std::vector<uint8_t> glyphBlock;
    // `FTFG`, one entry per glyph
    std::vector<std::string> glyphs;
    bool withFTFH = true;
    bool withFTFG = true;

    std::string ftfh() const;
    std::string build() const;
};

}  // namespace ftftest
