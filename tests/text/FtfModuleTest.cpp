// The ftf outline module through the driver layer, on fonts written by the
// test: face and header checks, glyph records and references, edit items,
// scaling and grid fitting, damaged fonts, running out of memory, and the
// module registered in the real font library.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FtfTestFont.h"
#include "support/TestSupport.h"
#include "text/GXFtfDriver.h"
#include "text/GXFtfModule.h"
#include "text/GXFtfModule_testing.h"

using namespace gx;
using namespace ftftest;

// These two checks compare types at compile time, so a hook whose signature drifts from the
// interface stops the build. Which function sits in which entry is checked at run time by the
// first test.
static_assert(std::is_same_v<decltype(&ftf_load_face), decltype(FTF_Interface::loadFace)>,
              "the interface's first entry is the face hook");
static_assert(std::is_same_v<decltype(&ftf_loader_init), decltype(FTF_Interface::loaderInit)>,
              "the interface's second entry is the loader hook");

namespace {

// Holds copies of what the glyph slot contained, so the result stays usable after load() has
// released the slot. The default values are what a test sees for a glyph without points.
struct Loaded {
    FT_Error error = 0;
    std::vector<FT_Vector> points;
    std::vector<int> tags;
    std::vector<int> contours;
    FT_Pos advance = 0;
};

// Gives a braced list the vector type, so expected points can be written inline in a macro
// argument or a case table.
std::vector<FT_Vector> pts(std::initializer_list<FT_Vector> list) { return list; }

// FT_Vector is a plain C struct without operator==, so point lists are compared as text. {512,
// 832} becomes "(512,832)", and a failed comparison prints both outlines in readable form.
std::string describe(const std::vector<FT_Vector>& points)
{
    std::string text;
    for (const FT_Vector& p : points) {
        text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return text;
}

// A control as stored, with only a mask.
std::string mask(unsigned m) { return Bytes().u8(m).s; }

// Each test gets its own library with the module added and holds at most one driver face at a
// time. Opening another font through the fixture releases the previous face first.
class FtfModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&_library), 0);
        ASSERT_EQ(addFtfModule(_library), 0);
    }
    void TearDown() override
    {
        // The face was made with this library, so it is released before it. Tests that open no
        // font come here with a null face.
        ftfDriverFaceDone(_face);
        FT_Done_FreeType(_library);
    }

    FT_Error open(const FtfTestFont& font) { return openBytes(font.build()); }
    FT_Error openBytes(const std::string& bytes, FT_Memory memory = nullptr)
    {
        // The old face goes first because the driver was given a pointer into _bytes, and the
        // assignment below may free or overwrite that storage. Keeping the bytes in a member lets
        // them outlive the face until TearDown.
        ftfDriverFaceDone(_face);
        // Cleared before the new attempt, so after a failed open a non-null value can come only
        // from the driver. FaceAndHeaderChecks relies on this.
        _face = nullptr;
        _bytes = bytes;
        return ftfDriverFaceNew(_library, memory, reinterpret_cast<const FT_Byte*>(_bytes.data()),
                                _bytes.size(), &_face);
    }

    // Loads one glyph through a new size and a new slot, so nothing carries over from an earlier
    // load. The error is returned and not checked here, because several tests expect a failure.
    Loaded load(FT_UInt glyph, unsigned ppem = 16, FT_Int32 flags = 0)
    {
        Loaded result;
        FtfDriverSize size = {};
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function
        // returning Loaded does not allow.
        EXPECT_EQ(ftfDriverSetPixelSizes(&size, _face, ppem, ppem), 0);
        FtfGlyphSlot slot;
        ftfGlyphSlotInit(&slot, nullptr);
        result.error = ftfDriverLoadGlyph(&size, &slot, glyph, flags);
        // The outline is read after a failed load too. BadGlyphs depends on this to see that an
        // error leaves no points behind.
        const FT_Outline& o = slot.outline;
        for (int i = 0; i < o.n_points; ++i) {
            result.points.push_back(o.points[i]);
            result.tags.push_back(o.tags[i]);
        }
        for (int i = 0; i < o.n_contours; ++i) {
            result.contours.push_back(o.contours[i]);
        }
        result.advance = slot.horiAdvance;
        // Releases the slot's outline, so the copies above have to be complete by now.
        ftfGlyphSlotDone(&slot);
        return result;
    }
    Loaded loadUnscaled(FT_UInt glyph) { return load(glyph, 16, FT_LOAD_NO_SCALE); }

    FT_Library _library = nullptr;
    FtfDriverFace* _face = nullptr;
    std::string _bytes;
};

// One point at (512, 0) on an outline without anchors.
FtfTestFont onePointFont()
{
    FtfTestFont font;
    // With no anchors there are no anchor indices either, and the single flag belongs to the
    // point.
    font.glyphs = {outlineRecord({}, {{512, 0}}, {1}, {})};
    return font;
}

TEST_F(FtfModuleTest, RegistersUnderItsNameWithTheTwoEntryInterface)
{
    // Compares addresses: the lookup has to return this very table, not an equal one.
    EXPECT_EQ(getFtfInterface(_library), &ftf_interface);
    EXPECT_EQ(ftf_interface.loadFace, &ftf_load_face);
    EXPECT_EQ(ftf_interface.loaderInit, &ftf_loader_init);
    EXPECT_STREQ(ftf_module_class.module_name, "ftf");
    EXPECT_EQ(ftf_module_class.module_flags, 0UL);
    // Both versions are 16.16 fixed-point numbers: 0x10000 is 1.0 for the module, and 0x20000
    // below is the 2.0 it requires of the library.
    EXPECT_EQ(ftf_module_class.module_version, 0x10000);
    EXPECT_EQ(ftf_module_class.module_requires, 0x20000);

    // A second library without the module shows that registration belongs to one library and not
    // to the process.
    FT_Library bare = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&bare), 0);
    EXPECT_EQ(getFtfInterface(bare), nullptr);
    // Another module's interface is never taken for ours.
    EXPECT_EQ(getFtfInterface(bare, "truetype"), nullptr);
    FT_Done_FreeType(bare);
}

TEST_F(FtfModuleTest, LeavesAFaceOfAnotherGlyphFormatAlone)
{
    FtfTestFont font = onePointFont();
    // The glyph data format in the head table decides whether the module takes a face. With 0 the
    // open still succeeds, but the fields checked below must stay as the driver set them.
    font.glyphDataFormat = 0;
    ASSERT_EQ(open(font), 0);
    EXPECT_EQ(_face->faceFlags & kFtfFaceFlag, 0);
    EXPECT_EQ(_face->generic.data, nullptr);
    EXPECT_EQ(_face->generic.finalizer, nullptr);
    EXPECT_EQ(_face->readSimpleGlyph, nullptr);
    EXPECT_EQ(_face->glyfLen, 0UL);

    FtfDriverLoader loader = {};
    loader.face = _face;
    loader.stream = _face->stream;
    // An arbitrary marker. The loader hook has to report success for a face without ftf data and
    // leave this offset as it found it.
    loader.glyfOffset = 1234;
    EXPECT_EQ(ftf_loader_init(&loader, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(loader.glyfOffset, 1234UL);
    // The layer reads no ordinary glyphs: those are the library's.
    EXPECT_EQ(load(0).error, FT_Err_Unimplemented_Feature);
}

// Shows what the face hook installs: the flag, its own data with a finalizer to release it, and
// the reading functions in the face's hook fields.
TEST_F(FtfModuleTest, TakesAFaceOfItsFormat)
{
    ASSERT_EQ(open(onePointFont()), 0);
    EXPECT_NE(_face->faceFlags & kFtfFaceFlag, 0);
    EXPECT_EQ(_face->generic.finalizer, &ftf_extra_finalizer);
    EXPECT_EQ(_face->readGlyphHeader, &ftf_load_glyph_header);
    EXPECT_EQ(_face->readSimpleGlyph, &ftf_read_glyph);
    const auto* ftf = static_cast<const FTF_Face*>(_face->generic.data);
    EXPECT_EQ(ftf->face, _face);
    EXPECT_EQ(ftf->location, &ftfDriverGlyphLocation);
    // Both widths come from the one sizes byte in FTFH, with control values in the high four bits
    // and coordinates in the low four. OneByteValuesAreSigned covers the narrower setting, 0x11.
    EXPECT_EQ(ftf->valueSize, 2);
    EXPECT_EQ(ftf->coordSize, 2);
    // The font has one glyph, and the builder puts nothing but glyph records into FTFG, so the
    // table length equals the length of that record.
    EXPECT_EQ(_face->glyfLen, onePointFont().glyphs[0].size());

    // The driver never asks for a composite of this format; when asked, it fails.
    FtfDriverLoader loader = {};
    loader.face = _face;
    EXPECT_EQ(_face->readCompositeGlyph(&loader), FT_Err_Invalid_Glyph_Format);
    EXPECT_EQ(ftf_load_glyph_header(&loader), 0);
    // -2 is neither a contour count nor the -1 usual for a TrueType composite. The box checked
    // below equals the one the builder writes into head, since the glyph records carry none.
    EXPECT_EQ(loader.nContours, -2);
    EXPECT_EQ(loader.bbox.yMin, -224);
    EXPECT_EQ(loader.bbox.xMax, 1024);
    EXPECT_EQ(loader.bbox.yMax, 800);
}

TEST_F(FtfModuleTest, FaceAndHeaderChecks)
{
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to a plain function pointer.
        void (*change)(FtfTestFont&);
        FT_Error expected;
    };
    // Each case changes a valid font in one respect. Units must equal 1 << shift, so 1000 fits no
    // shift. With shift 16 the power is 65536, which cut to 16 bits is 0 and would match the
    // stored units of 0, so the shift itself needs a limit. In the sizes byte, 0x32 asks for
    // three-byte values and 0x20 for coordinates of no bytes.
    const Case cases[] = {
        {"units not 1 << shift", [](FtfTestFont& f) { f.units = 1000; }, FT_Err_Invalid_PPem},
        {"shift too wide for units", [](FtfTestFont& f) { f.shift = 16; f.units = 0; },
         FT_Err_Invalid_PPem},
        {"shift of 255", [](FtfTestFont& f) { f.shift = 255; }, FT_Err_Invalid_PPem},
        {"version 2.0", [](FtfTestFont& f) { f.version = 0x00020000; }, FT_Err_Invalid_Version},
        {"last ppem below first",
         [](FtfTestFont& f) { f.firstPpem = 12; f.lastPpem = 11; f.ppemTable = {}; },
         FT_Err_Invalid_Composite},
        {"three-byte values", [](FtfTestFont& f) { f.sizes = 0x32; }, FT_Err_Invalid_Composite},
        {"zero-byte coordinates", [](FtfTestFont& f) { f.sizes = 0x20; },
         FT_Err_Invalid_Composite},
        {"no FTFH", [](FtfTestFont& f) { f.withFTFH = false; }, FT_Err_Table_Missing},
        {"no FTFG", [](FtfTestFont& f) { f.withFTFG = false; }, FT_Err_Table_Missing},
        {"one-byte sizes", [](FtfTestFont& f) { f.sizes = 0x11; }, FT_Err_Ok},
        {"ppem table and glyph block",
         [](FtfTestFont& f) {
             // Sizes 9 to 12 inclusive are four sizes, so the table needs four bytes. A table of
             // another length would shift the fields that follow it.
             f.firstPpem = 9; f.lastPpem = 12; f.ppemTable = {1, 2, 3, 4};
             f.blockFirst = 0; f.glyphBlock = {0x8A};
         },
         FT_Err_Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new font for each case keeps the changes from adding up.
        FtfTestFont font = onePointFont();
        c.change(font);
        EXPECT_EQ(open(font), c.expected);
        // A refused font must leave the caller no face, and an accepted one must give it a face.
        EXPECT_EQ(_face == nullptr, c.expected != 0);
    }
}

TEST_F(FtfModuleTest, FaceHookRefusesATakenExtraSlotAndAMissingLocationFunction)
{
    FtfTestFont font = onePointFont();
    // Opening as format 0 makes the hook pass the face by and leaves its extra slot free. The
    // format is then set by hand, so that the hook can be called directly with chosen parameters.
    font.glyphDataFormat = 0;
    ASSERT_EQ(open(font), 0);
    _face->glyphDataFormat = FT_Short(kFtfGlyphDataFormat);
    // The parameter carries the address of a function pointer, not the function itself, so the
    // pointer needs a variable that lives through the call.
    FtfGlyphLocationFunc location = ftfDriverGlyphLocation;
    FT_Parameter full = {kFtfParamFull, &location};

    EXPECT_EQ(ftf_load_face(_face->stream, _face, 0, 0, nullptr), FT_Err_Invalid_Argument);
    // The refused call must not have claimed the slot, or the next check would fail for the wrong
    // reason.
    EXPECT_EQ(_face->generic.finalizer, nullptr);

    // A finalizer that does nothing marks the slot as taken by someone else. The location function
    // is supplied this time, so the taken slot is what is left to refuse.
    _face->generic.finalizer = [](void*) {};
    EXPECT_EQ(ftf_load_face(_face->stream, _face, 0, 1, &full), FT_Err_Too_Many_Extensions);
    EXPECT_EQ(_face->faceFlags & kFtfFaceFlag, 0);
    // Puts the slot back as it was before TearDown releases the face.
    _face->generic.finalizer = nullptr;
}

TEST_F(FtfModuleTest, ScalesFontUnitsToPixels)
{
    ASSERT_EQ(open(onePointFont()), 0);
    // 16 px per em, units 1024: 512 units are 8 px; y = 0 sits on the
    // ascender (800 units = 12.5 px, 13 px once the size rounds it up).
    Loaded at16 = load(0, 16);
    ASSERT_EQ(at16.error, 0);
    EXPECT_EQ(describe(at16.points), describe(pts({{512, 832}})));
    EXPECT_EQ(at16.tags, std::vector<int>{1});
    EXPECT_EQ(at16.contours, std::vector<int>{0});
    EXPECT_EQ(at16.advance, 576);  // 600 units = 9.375 px, rounded

    // No scaling: font units, whatever the size.
    Loaded unscaled = loadUnscaled(0);
    ASSERT_EQ(unscaled.error, 0);
    EXPECT_EQ(describe(unscaled.points), describe(pts({{512, 800}})));
    EXPECT_EQ(unscaled.advance, 600);

    // The offsets move every point, in font units.
    FtfTestFont moved = onePointFont();
    // The x offset adds to the coordinate, 512 + 100 = 612. The format's y points down, so a y
    // offset of 50 lowers the point from 800 to 750.
    moved.xOffset = 100;
    moved.yOffset = 50;
    ASSERT_EQ(open(moved), 0);
    EXPECT_EQ(describe(loadUnscaled(0).points), describe(pts({{612, 750}})));
}

// Places each tested record in glyph 1 and loads it unscaled. In glyph 0 the offsets (10, 0) and
// (0, 10) from the anchor at (100, 0) give (110, 0) and (100, 10). Measured down from the ascender
// of 800, these become (110, 800) and (100, 790).
TEST_F(FtfModuleTest, GlyphRecordsAndReferences)
{
    // Glyph 0: an anchor at (100, 0) with two points hanging on it.
    const std::string anchored =
        outlineRecord({{100, 0}}, {{10, 0}, {0, 10}}, {0, 1, 1}, {0, 0});
    // An item (target 0, one more byte for nothing) of kind `o`, then `rest`.
    auto item = [](unsigned o, const std::string& rest) { return Bytes().u8(0).u8(o).raw(rest).s; };
    struct Case {
        const char* name;
        std::string glyph;  // glyph 1
        std::vector<FT_Vector> expected;
        std::vector<int> contours;
    };
    // Kind 4 adds its value to the anchor, 100 + 100 = 200, so the points land at x = 210 and 200.
    // Kind 6 scales the offsets in 64ths: 32 is one half, so 10 becomes 5. The last point of a
    // record ends a contour. Bit 7 of a point's flag, as in 0x81, ends one earlier, which gives
    // the contour ends 0 and 2 for three points.
    const Case cases[] = {
        {"glyph 0 itself, unreferenced", anchored, pts({{110, 800}, {100, 790}}), {1}},
        {"reference without index bytes is glyph 0", referenceRecord(0, 0, mask(0)),
         pts({{110, 800}, {100, 790}}), {1}},
        {"item kind 4 moves the anchors, keeps the offsets",
         referenceRecord(0, 1, mask(0x80) + item(0x80, Bytes().u16(100).s)),
         pts({{210, 800}, {200, 790}}), {1}},
        {"item bit 4 reverses the order; the last point ends the contour",
         referenceRecord(0, 1, mask(0x80) + item(0x10, "")), pts({{100, 790}, {110, 800}}), {1}},
        {"item aimed past the list is skipped",
         referenceRecord(0, 1, mask(0x80) + Bytes().u8(5).u8(0x10).s),
         pts({{110, 800}, {100, 790}}), {1}},
        {"s = 0 contributes no points",
         referenceRecord(0, 1, Bytes().u8(0x40).u16(0).s, true) +
             outlineRecord({}, {{7, 7}}, {1}, {}),
         pts({{7, 793}}), {0}},
        {"kind 6 halves the offsets, not the anchors",
         referenceRecord(0, 1, mask(0x80) + item(0xC0, Bytes().u16(32).s)),
         pts({{105, 800}, {100, 795}}), {1}},
        {"two records, two contours",
         anchored.substr(0, 0) + outlineRecord({}, {{1, 0}, {2, 0}}, {1, 1}, {}, true) +
             outlineRecord({}, {{3, 0}}, {1}, {}),
         pts({{1, 800}, {2, 800}, {3, 800}}), {1, 2}},
        {"a stored contour end inside a record",
         outlineRecord({}, {{1, 0}, {2, 0}, {3, 0}}, {0x81, 1, 1}, {}),
         pts({{1, 800}, {2, 800}, {3, 800}}), {0, 2}},
        {"empty glyph", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtfTestFont font;
        // Glyph 0 stays the same in every case, so a reference without index bytes has a known
        // target.
        font.glyphs = {anchored, c.glyph};
        ASSERT_EQ(open(font), 0);
        Loaded loaded = loadUnscaled(1);
        ASSERT_EQ(loaded.error, 0);
        EXPECT_EQ(describe(loaded.points), describe(c.expected));
        EXPECT_EQ(loaded.contours, c.contours);
    }
}

TEST_F(FtfModuleTest, NestedControlsApplyTheInnerOneFirst)
{
    FtfTestFont font;
    // Control values count in 64ths, so 128 is 2.0 and 64 is 1.0, while moves are whole units.
    // Glyph 2 refers to glyph 1, which refers to glyph 0, so two controls act on one point. Mask
    // 0x3F has its six low bits set and announces a, b, c, d, tx and ty.
    font.glyphs = {
        outlineRecord({}, {{5, 0}}, {1}, {}),
        referenceRecord(0, 1, Bytes().u8(0x01).u16(128).s),  // a = 2.0
        referenceRecord(1, 1, Bytes().u8(0x10).u16(10).s),   // tx = 10 units
        referenceRecord(0, 1, Bytes().u8(0x3F).u16(0).u16(64).u16(64).u16(0).u16(0).u16(0).s),
    };
    ASSERT_EQ(open(font), 0);
    // Scale by two, then move: (5 * 2 + 10), not (5 + 10) * 2.
    EXPECT_EQ(describe(loadUnscaled(2).points), describe(pts({{20, 800}})));
    // b = c = 1, a = d = 0 swaps the axes: (5, 0) becomes (0, 5), y down.
    EXPECT_EQ(describe(loadUnscaled(3).points), describe(pts({{0, 795}})));
}

TEST_F(FtfModuleTest, PointEdits)
{
    // Glyph 0: one anchor at the origin, outline points 1, 2, 3 at x = 1, 2, 3.
    // Glyph 1: anchors at x = 0 and 100, point 2 on the first, point 3 on the second.
    const std::vector<std::string> bases = {
        outlineRecord({{0, 0}}, {{1, 0}, {2, 0}, {3, 0}}, {3, 1, 1, 1}, {0, 0, 0}),
        outlineRecord({{0, 0}, {100, 0}}, {{1, 0}, {2, 0}}, {3, 3, 1, 1}, {0, 1}),
    };
    struct Case {
        const char* name;
        // Index of the glyph being edited: 0 has one anchor, 1 has two.
        unsigned base;
        std::string edits;  // point edits after o
        // Number of edits in the string. It goes into the low bits of the item's second byte and
        // has to match what edits holds.
        unsigned count;
        std::vector<FT_Vector> expected;
        std::vector<int> tags;
    };
    // The low four bits of an edit byte number a point, with the anchors counted first, and the
    // high four choose the operation. With one anchor, 0x82 moves point 2, the second outline
    // point: (2, 0) plus (5, 5) is (7, 5), seen as (7, 795). In base 1 an inserted offset of 9
    // gives x = 9 on the first anchor and 109 on the second, so the result shows which anchor was
    // taken.
    const Case cases[] = {
        {"move both", 0, Bytes().u8(0x82).u16(5).u16(5).s, 1,
         pts({{1, 800}, {7, 795}, {3, 800}}), {1, 1, 1}},
        {"move x only", 0, Bytes().u8(0x92).u16(5).s, 1, pts({{1, 800}, {7, 800}, {3, 800}}),
         {1, 1, 1}},
        {"move y only", 0, Bytes().u8(0xA2).u16(5).s, 1, pts({{1, 800}, {2, 795}, {3, 800}}),
         {1, 1, 1}},
        {"move both by one value", 0, Bytes().u8(0xB2).u16(5).s, 1,
         pts({{1, 800}, {7, 795}, {3, 800}}), {1, 1, 1}},
        {"move the anchor moves its points", 0, Bytes().u8(0x90).u16(5).s, 1,
         pts({{6, 800}, {7, 800}, {8, 800}}), {1, 1, 1}},
        {"collapse the first point onto the next", 0, Bytes().u8(0x01).s, 1,
         pts({{2, 800}, {2, 800}, {3, 800}}), {1, 1, 1}},
        {"collapse a later point onto the previous", 0, Bytes().u8(0x03).s, 1,
         pts({{1, 800}, {2, 800}, {2, 800}}), {1, 1, 1}},
        {"collapse an anchor is skipped", 0, Bytes().u8(0x00).s, 1,
         pts({{1, 800}, {2, 800}, {3, 800}}), {1, 1, 1}},
        {"clear a flag, then set it", 0, Bytes().u8(0x42).u8(0x53).s, 2,
         pts({{1, 800}, {2, 800}, {3, 800}}), {1, 0, 1}},
        {"insert after the last point", 0, Bytes().u8(0xC3).u16(9).u16(0).s, 1,
         pts({{1, 800}, {2, 800}, {3, 800}, {9, 800}}), {1, 1, 1, 0}},
        {"insert in the middle, flag from bit 4", 0, Bytes().u8(0xD1).u16(9).u16(0).s, 1,
         pts({{1, 800}, {9, 800}, {2, 800}, {3, 800}}), {1, 1, 1, 1}},
        {"edit past the points is skipped", 0, Bytes().u8(0x84).u16(5).u16(5).s, 1,
         pts({{1, 800}, {2, 800}, {3, 800}}), {1, 1, 1}},
        {"insert hangs on the point's own anchor with bit 5", 1, Bytes().u8(0xF2).u16(9).u16(0).s,
         1, pts({{1, 800}, {9, 800}, {102, 800}}), {1, 1, 1}},
        {"insert hangs on the next point's anchor", 1, Bytes().u8(0xD2).u16(9).u16(0).s, 1,
         pts({{1, 800}, {109, 800}, {102, 800}}), {1, 1, 1}},
        {"two-byte point index", 0, Bytes().u8(0x82).u8(0).u16(5).u16(5).s, 1,
         pts({{1, 800}, {7, 795}, {3, 800}}), {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtfTestFont font;
        font.glyphs = bases;
        // The case is picked out by its name, so renaming it would drop the wide index and make
        // the extra byte be read as something else.
        bool wide = std::string(c.name).find("two-byte") != std::string::npos;
        // Bit 3 of the item's second byte says that each point index has one more byte. That byte
        // is 0 in the wide case, so the index stays 2.
        unsigned o = c.count | (wide ? 0x08 : 0);
        // Follows the two bases and so becomes glyph 2. The record holds a mask announcing items,
        // then one item for target 0 with its edits.
        font.glyphs.push_back(referenceRecord(c.base, 1, mask(0x80) + Bytes().u8(0).u8(o).s + c.edits));
        ASSERT_EQ(open(font), 0);
        Loaded loaded = loadUnscaled(2);
        ASSERT_EQ(loaded.error, 0);
        EXPECT_EQ(describe(loaded.points), describe(c.expected));
        EXPECT_EQ(loaded.tags, c.tags);
    }
}

// In these fonts the damage sits in the glyph data or the glyph count, so opening succeeds and the
// fault appears when a glyph is loaded.
TEST_F(FtfModuleTest, BadGlyphs)
{
    const std::string plain = outlineRecord({}, {{1, 0}, {2, 0}}, {1, 1}, {});
    const std::string anchored = outlineRecord({{0, 0}}, {{1, 0}}, {3, 1}, {0});
    // Builds a reference with a single edit, e, followed by two values. An insert reads them as
    // its offset. A collapse takes no values and leaves them unread at the end of the glyph, which
    // is not an error.
    auto refWithEdit = [](unsigned base, unsigned e) {
        return referenceRecord(base, 1, mask(0x80) + Bytes().u8(0).u8(1).u8(e).u16(1).u16(1).s);
    };
    struct Case {
        const char* name;
        std::vector<std::string> glyphs;
        int64_t glyphCount;  // -1: all of them
        FT_UInt load;
        FT_Error expected;
    };
    // Glyphs 0 to 15 each refer to the next one and glyph 16 is a plain outline, so loading glyph
    // 0 follows sixteen references, the deepest chain accepted.
    std::vector<std::string> chain16, chain17;
    for (int i = 0; i < 16; ++i) {
        chain16.push_back(referenceRecord(unsigned(i + 1), 1, mask(0)));
    }
    chain16.push_back(plain);
    chain17 = chain16;
    // The extra reference at the front moves the others up by one. The old first record would now
    // be glyph 1 referring to glyph 1, so the loop below renumbers glyphs 1 to 16.
    chain17.insert(chain17.begin(), referenceRecord(1, 1, mask(0)));
    for (int i = 1; i < 17; ++i) {
        chain17[size_t(i)] = referenceRecord(unsigned(i + 1), 1, mask(0));
    }
    // Fifteen levels, each referring twice to the next, reach the plain glyph 2^15 = 32768 times,
    // which makes 65536 points. The depth stays below the limit tested by the chains, so the
    // refusal has to come from another bound.
    std::vector<std::string> fan;
    for (unsigned i = 0; i < 15; ++i) {
        fan.push_back(referenceRecord(i + 1, 1, mask(0), true) + referenceRecord(i + 1, 1, mask(0)));
    }
    fan.push_back(plain);
    // Index 1 << 40 has zeros in its low 32 bits, so a reader that cut it short would take it for
    // glyph 0. The plain record is 14 bytes long: without its last four it ends before the second
    // point's y. Its first two bytes are the control byte and the anchor count, without the point
    // count.
    const Case cases[] = {
        {"loaded index past the glyph count", {plain, plain}, 1, 1, FT_Err_Invalid_Glyph_Index},
        {"referenced index past the glyph count", {referenceRecord(7, 1, mask(0))}, -1, 0,
         FT_Err_Invalid_Glyph_Index},
        {"seven index bytes", {referenceRecord(1ULL << 40, 7, mask(0))}, -1, 0,
         FT_Err_Invalid_Glyph_Index},
        {"record cut in its points", {plain.substr(0, plain.size() - 4)}, -1, 0,
         FT_Err_Invalid_Composite},
        {"record cut before its counts", {plain.substr(0, 2)}, -1, 0, FT_Err_Invalid_Composite},
        {"another record promised", {outlineRecord({}, {{1, 0}}, {1}, {}, true)}, -1, 0,
         FT_Err_Invalid_Composite},
        {"control without its mask", {plain, referenceRecord(0, 1, "")}, -1, 1,
         FT_Err_Invalid_Composite},
        {"control value missing", {plain, referenceRecord(0, 1, mask(0x01))}, -1, 1,
         FT_Err_Invalid_Composite},
        {"item missing", {plain, referenceRecord(0, 1, mask(0x80))}, -1, 1,
         FT_Err_Invalid_Composite},
        {"edit values missing",
         {plain, referenceRecord(0, 1, mask(0x80) + Bytes().u8(0).u8(1).u8(0x82).u16(1).s)}, -1, 1,
         FT_Err_Invalid_Composite},
        {"anchor index past the anchors", {outlineRecord({{0, 0}}, {{1, 0}}, {3, 1}, {1})}, -1, 0,
         FT_Err_Invalid_Composite},
        {"collapse without anchors", {plain, refWithEdit(0, 0x00)}, -1, 1,
         FT_Err_Invalid_Composite},
        {"insert without anchors", {plain, refWithEdit(0, 0xC0)}, -1, 1,
         FT_Err_Invalid_Composite},
        {"collapse of a lone point is skipped", {anchored, refWithEdit(0, 0x01)}, -1, 1, 0},
        {"glyph refers to itself", {referenceRecord(0, 0, mask(0))}, -1, 0,
         FT_Err_Invalid_Composite},
        {"two glyphs refer to each other", {referenceRecord(1, 1, mask(0)), referenceRecord(0, 1, mask(0))},
         -1, 0, FT_Err_Invalid_Composite},
        {"sixteen references deep", chain16, -1, 0, 0},
        {"seventeen references deep", chain17, -1, 0, FT_Err_Invalid_Composite},
        {"reuse doubling at every level", fan, -1, 0, FT_Err_Invalid_Composite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtfTestFont font;
        font.glyphs = c.glyphs;
        font.glyphCount = c.glyphCount;
        ASSERT_EQ(open(font), 0);
        Loaded loaded = load(c.load);
        EXPECT_EQ(loaded.error, c.expected);
        // An error must not come with a partly built outline.
        if (c.expected) {
            EXPECT_TRUE(loaded.points.empty());
        }
    }
}

// Expected values are in 64ths of a pixel. At 10 px the anchor's y of 449 lies in the pixel from
// 448 to 512, whose centre is 480, and x = 62 lies in the first pixel, with centre 32. The second
// term of a sum is the offset: fitting moves its 0 to 32 in the same way.
TEST_F(FtfModuleTest, GridFittingBySizeAndOverride)
{
    // An anchor at (100, 100) fitted on both axes, a point on it with no offset.
    const std::string glyph = outlineRecord({{100, 100}}, {{0, 0}}, {3, 1}, {0});
    FtfTestFont font;
    font.firstPpem = 11;
    font.lastPpem = 12;
    font.ppemTable = {0x80, 0x00};  // 11: snap every point to pixel centres; 12: nothing
    font.blockFirst = 0;
    // One byte for each glyph from blockFirst on. The low bits of 0x8A and 0x4A hold 10, and the
    // cases show the override in force at 10 and gone at 11. Of the high bits, 0x80 selects y and
    // 0x40 selects x. Glyph 1 has 0x00 and follows the size table.
    font.glyphBlock = {0x8A, 0x00, 0x4A};
    // Three identical glyphs, so differences at the same size come from the override byte alone.
    font.glyphs = {glyph, glyph, glyph};
    ASSERT_EQ(open(font), 0);
    struct Case {
        const char* name;
        FT_UInt glyph;
        unsigned ppem;
        FT_Vector expected;
    };
    // Unfitted at 10 px the anchor is (62, 449) and the offset (0, 0).
    const Case cases[] = {
        {"override 0x8A at 10: y to the centre only", 0, 10, {62, 480 + 32}},
        {"override 0x8A ends at 11: the table snaps", 0, 11, {96 + 32, 480 + 32}},
        {"table at 12: nothing", 0, 12, {75, 565}},
        {"above the table: its last byte", 0, 40, {250, 1798}},
        {"below the table: its first byte", 1, 10, {32 + 32, 480 + 32}},
        {"below the table, far", 1, 5, {32 + 32, 224 + 32}},
        {"override 0x4A at 10: x to the centre only", 2, 10, {32 + 32, 449}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = load(c.glyph, c.ppem);
        ASSERT_EQ(loaded.error, 0);
        EXPECT_EQ(describe(loaded.points), describe(pts({c.expected})));
    }
    // No scaling, no fitting.
    EXPECT_EQ(describe(loadUnscaled(0).points), describe(pts({{100, 700}})));
}

// Memory that fails from the n-th allocation on and counts what is live.
struct FailingMemory {
    FT_MemoryRec_ rec;
    // Number of requests that succeed before the failures begin; 0 refuses the very first.
    long failAt;
    // Counts requests for new and for resized blocks together, including refused ones.
    long allocations = 0;
    long live = 0;

    explicit FailingMemory(long n) : failAt(n)
    {
        // The callbacks find their counters through this pointer, so the object has to stay where
        // it was built: a copy would still count in the original.
        rec.user = this;
        rec.alloc = [](FT_Memory m, long size) -> void* {
            auto* self = static_cast<FailingMemory*>(m->user);
            // The counter moves on even when a request is refused, so once failing starts it does
            // not stop. With failAt 2, requests 0 and 1 succeed and the rest return null.
            if (self->allocations++ >= self->failAt) {
                return nullptr;
            }
            ++self->live;
            return std::malloc(size_t(size));
        };
        rec.free = [](FT_Memory m, void* block) {
            // Pairs with the increment in alloc. A leak leaves live above zero, and a block freed
            // once too often takes it below.
            --static_cast<FailingMemory*>(m->user)->live;
            std::free(block);
        };
        rec.realloc = [](FT_Memory m, long, long size, void* block) -> void* {
            auto* self = static_cast<FailingMemory*>(m->user);
            // A refused resize leaves the old block valid and still counted, so its owner has to
            // free it. A resize that succeeds does not change the number of live blocks.
            if (self->allocations++ >= self->failAt) {
                return nullptr;
            }
            return std::realloc(block, size_t(size));
        };
    }
};

// A font that uses every kind of record, item and edit.
FtfTestFont richFont()
{
    FtfTestFont font;
    font.firstPpem = 10;
    font.lastPpem = 14;
    // Five bytes for the sizes 10 to 14. At 12, the size the tests load scaled, the third byte,
    // 0x2D, applies to glyphs without an override.
    font.ppemTable = {0x80, 0x6D, 0x2D, 0x40, 0x00};
    font.blockFirst = 1;
    // Overrides for glyphs 1 and 2. Their low bits hold 12, so both are in force at the size the
    // tests use.
    font.glyphBlock = {0x8C, 0x4C};
    // Item 1 on sub-outline 0: kind 4, reversed, a move, an insert aimed at
    // an anchor (skipped) and an insert after a point. Item 2 on sub-outline 1:
    // a whole control (a, tx, s) and a flag set.
    std::string items = Bytes()
                            .u8(0x80).u8(0x93).u16(40)
                            .u8(0x82).u16(3).u16(4).u8(0xC1).u16(5).u16(6).u8(0xD3).u16(7).u16(8)
                            .u8(0x01).u8(0xE1).u8(0x51).u16(80).u16(32).u16(48).u8(0x52)
                            .s;
    // Glyph 0 joins an anchored and an unanchored outline, which become sub-outlines 0 and 1 for
    // the items. Glyph 1 takes glyph 0 twice, first scaled by 96 / 64 = 1.5 and edited, then
    // unchanged. Glyph 2 turns glyph 1: 45 / 64 is about 0.70, close to the sine and cosine of 45
    // degrees. Glyph 3 is empty.
    font.glyphs = {
        outlineRecord({{100, 100}, {300, 100}}, {{0, -50}, {50, 0}, {0, 50}, {-50, 0}},
                      {3, 3, 1, 0, 1, 0x81}, {0, 0, 1, 1}, true) +
            outlineRecord({}, {{10, 10}, {90, 10}, {50, 90}}, {1, 1, 1}, {}),
        referenceRecord(0, 1, Bytes().u8(0x91).u16(96).u16(20).s + items, true) +
            referenceRecord(0, 0, mask(0)),
        referenceRecord(1, 2, Bytes().u8(0x0F).u16(45).u16(45).u16(uint16_t(-45)).u16(45).s),
        "",
    };
    return font;
}

TEST_F(FtfModuleTest, RunningOutOfMemoryFailsCleanlyAtEveryStep)
{
    const std::string bytes = richFont().build();
    bool succeeded = false;
    // Each round repeats the whole sequence with one more successful allocation, which moves the
    // failure one step further. The loop ends at the first round in which everything loads, and
    // the limit of 200 keeps it finite if that does not happen.
    for (long n = 0; n < 200 && !succeeded; ++n) {
        SCOPED_TRACE(n);
        // Passed to the face and the slot, while the library keeps its own allocator. The counts
        // therefore cover the driver layer and the module.
        FailingMemory memory(n);
        FtfDriverFace* face = nullptr;
        FT_Error error = ftfDriverFaceNew(_library, &memory.rec,
                                          reinterpret_cast<const FT_Byte*>(bytes.data()),
                                          bytes.size(), &face);
        if (!error) {
            FtfDriverSize size = {};
            ASSERT_EQ(ftfDriverSetPixelSizes(&size, face, 12, 12), 0);
            FtfGlyphSlot slot;
            ftfGlyphSlotInit(&slot, &memory.rec);
            for (FT_UInt g = 0; g < 4 && !error; ++g) {
                error = ftfDriverLoadGlyph(&size, &slot, g, 0);
            }
            // Runs whether the loads succeeded or not, since a failed load may leave buffers from
            // earlier glyphs in the slot. The slot and the face have to be gone before live is
            // checked.
            ftfGlyphSlotDone(&slot);
            ftfDriverFaceDone(face);
            succeeded = !error;
        }
        // A refused allocation must be reported as such and not passed off as a damaged font.
        EXPECT_TRUE(error == 0 || error == FT_Err_Out_Of_Memory) << error;
        // When opening fails there is no face for the test to release, so zero here means that the
        // driver and the module undid their own partial work.
        EXPECT_EQ(memory.live, 0);
    }
    // Without this check, a loop that ran to its limit on errors alone would pass.
    EXPECT_TRUE(succeeded);
}

TEST_F(FtfModuleTest, DamagedFontsNeverReadOutsideTheirBytes)
{
    // The undamaged font has to load completely first, so that later errors can be put down to the
    // damage.
    const std::string good = richFont().build();
    ASSERT_EQ(openBytes(good), 0);
    for (FT_UInt g = 0; g < 4; ++g) {
        ASSERT_EQ(load(g, 12).error, 0) << g;
    }

    // A fixed seed makes each run damage the same bytes. The unsigned arithmetic wraps by
    // definition, and the shift drops the low bits, which repeat after short periods in such a
    // generator.
    uint32_t seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    int opened = 0, failed = 0, glyphErrors = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string bytes = good;
        // The first rounds cut the font to 0, 1, 2 and more bytes, up to one short of its full
        // length. The remaining rounds keep the length and overwrite one to four bytes.
        if (i < int(good.size())) {
            bytes.resize(size_t(i));  // every truncation
        } else {
            int flips = 1 + int(next() % 4);
            for (int f = 0; f < flips; ++f) {
                // The new byte may equal the old one, or one position may be hit twice, so some
                // rounds change less than flips suggests.
                bytes[next() % bytes.size()] = char(next());
            }
        }
        if (openBytes(bytes) != 0) {
            ++failed;
            continue;
        }
        ++opened;
        // Goes one index beyond the face's glyph count, so the index check is reached as well. The
        // count comes from the damaged font and may itself be wrong.
        for (FT_UInt g = 0; g < _face->numGlyphs + 1U; ++g) {
            // The first pair takes the path through scaling and fitting, the second the one in
            // font units. No result is expected of a single load: a stray read would show as a
            // crash or in a memory checker.
            for (auto [ppem, flags] : {std::pair<unsigned, FT_Int32>{12, 0}, {40, FT_LOAD_NO_SCALE}}) {
                Loaded loaded = load(g, ppem, flags);
                glyphErrors += loaded.error != 0;
            }
        }
    }
    // Both sides of the checks were reached.
    EXPECT_GT(opened, 500);
    EXPECT_GT(failed, 100);
    EXPECT_GT(glyphErrors, 100);
}

// Outline of every glyph of a face, as text.
std::string outlines(FT_Face face, FT_Long count)
{
    std::string text;
    for (FT_Long g = 0; g < count; ++g) {
        // Embedded bitmaps are turned off, so that a glyph which has both still yields its
        // outline.
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_BITMAP) != 0) {
            // A failed glyph leaves a mark in its place, so two faces compare equal only if the
            // same glyphs fail.
            text += "error;";
            continue;
        }
        const FT_Outline& o = face->glyph->outline;
        for (int i = 0; i < o.n_points; ++i) {
            text += std::to_string(o.points[i].x) + "," + std::to_string(o.points[i].y) + "," +
                    std::to_string(int(o.tags[i])) + " ";
        }
        for (int i = 0; i < o.n_contours; ++i) {
            text += std::to_string(o.contours[i]) + " ";
        }
        text += std::to_string(face->glyph->advance.x) + ";";
    }
    return text;
}

TEST_F(FtfModuleTest, ARealTrueTypeFaceLoadsAlikeWithTheModuleRegistered)
{
    // The test needs this font to be installed; without it the first FT_New_Face assertion ends
    // the test.
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FT_Library bare = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&bare), 0);
    FT_Face with = nullptr, without = nullptr;
    ASSERT_EQ(FT_New_Face(_library, path, 0, &with), 0);
    ASSERT_EQ(FT_New_Face(bare, path, 0, &without), 0);
    // A width of 0 means the same as the height, so both faces are set to 24 by 24 pixels.
    ASSERT_EQ(FT_Set_Pixel_Sizes(with, 0, 24), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(without, 0, 24), 0);
    EXPECT_EQ(with->num_glyphs, without->num_glyphs);
    std::string a = outlines(with, 300);
    // Guards against two equal but useless texts: 300 failed glyphs would give 300 * 6 = 1800
    // characters.
    EXPECT_GT(a.size(), 10000U);
    EXPECT_EQ(a, outlines(without, 300));

    // Through the driver layer the face is an ordinary one: the module leaves it.
    std::string bytes = testsupport::readFile(path);
    ASSERT_EQ(openBytes(bytes), 0);
    EXPECT_EQ(_face->faceFlags & kFtfFaceFlag, 0);
    EXPECT_EQ(_face->numGlyphs, without->num_glyphs);
    EXPECT_EQ(_face->unitsPerEM, without->units_per_EM);
    EXPECT_EQ(_face->ascender, without->ascender);
    // Released only now because the checks above still read the second face. Both go before the
    // library they belong to.
    FT_Done_Face(with);
    FT_Done_Face(without);
    FT_Done_FreeType(bare);
}

}  // namespace

namespace {

TEST_F(FtfModuleTest, AFontWrittenByFontToolsLoadsThroughTheLayer)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("Ftf.ttf");
    // The script writes the font to a temporary path. It is a second writer of the format, so this
    // test does not depend on the C++ builder agreeing with the reader. A missing interpreter or a
    // failing script ends the test here.
    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 " HALVARON_SOURCE_DIR
                                      "/tests/text/make_ftf_font.py " + path),
              0);
    const std::string bytes = testsupport::readFile(path);
    ASSERT_EQ(openBytes(bytes), 0);
    EXPECT_NE(_face->faceFlags & kFtfFaceFlag, 0);
    struct Case {
        FT_UInt glyph;
        std::vector<FT_Vector> expected;
    };
    // Glyphs 1 to 3 have the same expected points as the unreferenced, the moved and the reversed
    // case in GlyphRecordsAndReferences. Glyph 0 has no points but still has an advance.
    const Case cases[] = {
        {0, {}},
        {1, pts({{110, 800}, {100, 790}})},
        {2, pts({{210, 800}, {200, 790}})},
        {3, pts({{100, 790}, {110, 800}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyph);
        Loaded loaded = loadUnscaled(c.glyph);
        ASSERT_EQ(loaded.error, 0);
        EXPECT_EQ(describe(loaded.points), describe(c.expected));
        EXPECT_EQ(loaded.advance, 600);
    }

    // The library's own TrueType driver does not call the module: the font
    // opens and loads the same with the module registered as without it.
    FT_Library bare = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&bare), 0);
    std::string results[2];
    FT_Library libraries[2] = {_library, bare};
    for (int i = 0; i < 2; ++i) {
        FT_Face face = nullptr;
        // FreeType reads a memory face in place, so bytes has to outlive the face, which is
        // released within the same round.
        FT_Error error = FT_New_Memory_Face(libraries[i], reinterpret_cast<const FT_Byte*>(bytes.data()),
                                            FT_Long(bytes.size()), 0, &face);
        // The error code is part of the result, so the test accepts a library that refuses the
        // font, as long as both refuse it alike.
        results[i] = std::to_string(error);
        if (!error) {
            results[i] += " " + std::to_string(face->num_glyphs) + " " + outlines(face, face->num_glyphs);
            FT_Done_Face(face);
        }
    }
    EXPECT_EQ(results[0], results[1]);
    FT_Done_FreeType(bare);
}

}  // namespace

namespace {

TEST_F(FtfModuleTest, OneByteValuesAreSigned)
{
    FtfTestFont font;
    // Control values and coordinates take one byte each. A coordinate of -5 is stored as 0xFB and
    // would come out as 251 if read unsigned.
    font.sizes = 0x11;
    // Glyph 1 mirrors first and moves second: -5 * -1 + 10 = 15. In glyph 2, y becomes 7 - 3 = 4,
    // and 800 - 4 = 796.
    font.glyphs = {
        outlineRecord({}, {{-5, 7}}, {1}, {}, false, 1),
        // a = -1.0 mirrors x, then tx = 10 units.
        referenceRecord(0, 1, Bytes().u8(0x11).val(-64, 1).val(10, 1).s),
        // An item of kind 5 moves y by -3 units (up, the format's y points down).
        referenceRecord(0, 1, Bytes().u8(0x80).u8(0).u8(0xA0).val(-3, 1).s),
    };
    ASSERT_EQ(open(font), 0);
    EXPECT_EQ(describe(loadUnscaled(0).points), describe(pts({{-5, 793}})));
    EXPECT_EQ(describe(loadUnscaled(1).points), describe(pts({{15, 793}})));
    EXPECT_EQ(describe(loadUnscaled(2).points), describe(pts({{-5, 796}})));
}

}  // namespace
