// BMFont descriptions read into configurations: the text form key by key, the
// binary form block by block, damaged input of both, a file written by an
// independent Python script, the cache of parsed files, and kerning arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GXFileUtils.h"
#include "runtime/GXDirector.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"
#include "support/TestSupport.h"
#include "text/GXFontAtlasCache.h"
#include "text/GXFontFNT.h"

namespace {

using gx::BMFontConfiguration;
using gx::FontFNT;

// Tests write font files into a temporary directory and parse them from there. The fixture holds
// one reference to each configuration that parse() returns, so a test may use the pointer until
// its end; gtest runs TearDown first and the destructor, which gives the references back, after
// it.
class BMFontTest : public testsupport::DirectorFixture {
protected:
    // The cache is shared by the whole process and would otherwise carry entries into the next
    // test.
    void TearDown() override
    {
        FontFNT::purgeCachedData();
        DirectorFixture::TearDown();
    }

    // Returns the full path, ready for parse(). Writing a name a second time replaces the file,
    // which the table tests and the cache test rely on.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = _dir.file(name);
        testsupport::writeFile(path, bytes);
        return path;
    }

    // The configuration of a file, held for the test (the pool may go).
    BMFontConfiguration* parse(const std::string& path)
    {
        // The retain() below adds the reference that the destructor releases. A null result is
        // passed on unrecorded, so tests of refused files can compare it.
        BMFontConfiguration* configuration = BMFontConfiguration::create(path);
        if (configuration != nullptr) {
            configuration->retain();
            _held.push_back(configuration);
        }
        return configuration;
    }

    ~BMFontTest() override
    {
        for (BMFontConfiguration* configuration : _held) {
            configuration->release();
        }
    }

    testsupport::TempDir _dir;
    std::vector<BMFontConfiguration*> _held;
};

// Four different padding values, so that swapped sides would show, and a page name with a folder,
// so that the joining of paths is tested.
const char* const kHeader =
    "info face=\"Test\" size=12 padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=14 base=11 scaleW=64 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"sub/Font.png\"\n"
    "chars count=2\n";

// ---- text form --------------------------------------------------------------------------

TEST_F(BMFontTest, TextGlyphLineGivesItsValuesAndTheFileItsMetrics)
{
    // The second glyph leaves out page and chnl, and its code lies above 65535: a reader that kept
    // 16 bits would give 70000 - 65536 = 4464.
    const std::string path = write("Main.fnt", std::string(kHeader) +
                                                   "char id=65 x=10 y=20 width=8 height=12 xoffset=-1 yoffset=3 "
                                                   "xadvance=9 page=0 chnl=15\n"
                                                   "char id=70000 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n"
                                                   "kernings count=1\n"
                                                   "kerning first=65 second=86 amount=-2\n");
    BMFontConfiguration* configuration = parse(path);
    ASSERT_NE(configuration, nullptr);
    ASSERT_EQ(configuration->getFontDefs().size(), 2u);
    const gx::_BMFontDef& a = configuration->getFontDefs()[0];
    EXPECT_EQ(a.code, 65u);
    EXPECT_EQ(a.rect.origin.x, 10);
    EXPECT_EQ(a.rect.origin.y, 20);
    EXPECT_EQ(a.rect.size.width, 8);
    EXPECT_EQ(a.rect.size.height, 12);
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 3);
    EXPECT_EQ(a.xAdvance, 9);
    EXPECT_EQ(configuration->getFontDefs()[1].code, 70000u);  // whole in the file, cut only in the atlas
    EXPECT_EQ(*configuration->getCharacterSet(), (std::set<unsigned int>{65, 70000}));
    EXPECT_EQ(configuration->getCommonLineHeight(), 14);
    // up, right, down, left
    EXPECT_EQ(configuration->getPadding().top, 1);
    EXPECT_EQ(configuration->getPadding().right, 2);
    EXPECT_EQ(configuration->getPadding().bottom, 3);
    EXPECT_EQ(configuration->getPadding().left, 4);
    EXPECT_EQ(configuration->getImageFileName(), _dir.path() + "/sub/Font.png");
    // Pairs are keyed with the first code in the upper 16 bits and the second in the lower: 65 and
    // 86 give 65 * 65536 + 86 = 4259926.
    ASSERT_EQ(configuration->getKernings().count((65u << 16) | 86u), 1u);
    EXPECT_EQ(configuration->getKernings().at((65u << 16) | 86u), -2);
    EXPECT_EQ(configuration->getKernings().size(), 1u);

    const std::string description = configuration->description();
    // The text between this prefix and the tail checked below is not compared, so it may differ
    // from run to run.
    EXPECT_EQ(description.rfind("<BMFontConfiguration = ", 0), 0u) << description;
    EXPECT_NE(description.find(" | Glphys:2 Kernings:1 | Image = " + _dir.path() + "/sub/Font.png>"),
              std::string::npos)
        << description;
}

TEST_F(BMFontTest, ImageNameIsTakenBesideARelativeFntName)
{
    write("fonts/sub/Font.png", "not read here");
    write("fonts/Main.fnt", std::string(kHeader) + "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n");
    // The search path makes the relative name findable, but the image name is built from the name
    // as given, not from the full path.
    gx::FileUtils::getInstance()->addSearchPath(_dir.path(), true);
    BMFontConfiguration* configuration = parse("fonts/Main.fnt");
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getImageFileName(), "fonts/sub/Font.png");
}

// Each row is a file body with the image name, advances and kernings it must give. A damaged line
// must not disturb the lines around it.
TEST_F(BMFontTest, DamagedTextLinesAreReadWithinTheirBounds)
{
    struct Case {
        const char* name;
        std::string body;
        std::string image;
        std::vector<int> advances;
        std::vector<std::pair<uint32_t, int>> kernings;
    };
    const std::string longName(700, 'n');
    // The rows fix these rules: a missing key reads as 0, a bare char line still makes a glyph, a
    // page line needs both quotes to replace the image name, and the counts in the file do not
    // decide how many entries are made. The longest glyph line has 11 + 5000 + 10 = 5021
    // characters.
    const std::vector<Case> cases = {
        {"last line without line feed is still read",
         "common lineHeight=10\npage id=0 file=\"a.png\"\nchar id=65 xadvance=4\nkerning first=65 second=66 amount=3",
         "a.png", {4}, {{(65u << 16) | 66u, 3}}},
        {"a 511-character line and a longer one are read whole",
         "page id=0 file=\"a.png\"\nchar id=65 x=1 " + std::string(480, ' ') + "  xadvance=5\nchar id=66 " +
             std::string(5000, ' ') + "xadvance=6\n",
         "a.png", {5, 6}, {}},
        {"an image name longer than any buffer", "page id=0 file=\"" + longName + "\"\n", longName, {}, {}},
        {"the second page line wins", "page id=0 file=\"a.png\"\npage id=1 file=\"b.png\"\n", "b.png", {}, {}},
        {"a page line without quotes names nothing", "page id=0 file=\"a.png\"\npage id=1 file=b.png\n", "a.png", {}, {}},
        {"a page line with one quote names nothing", "page id=0 file=\"a.png\"\npage id=1 file=\"b.png\n", "a.png", {}, {}},
        {"missing glyph keys read as 0", "char id=66\nchar\n", "", {0, 0}, {}},
        {"a kerning line without amount reads it as 0", "kerning first=1 second=2\n", "", {}, {{(1u << 16) | 2u, 0}}},
        {"count lines change nothing", "chars count=9\nkernings count=9\ninfo face=\"x\"\ncommon lineHeight\n", "", {}, {}},
        {"CR before LF does no harm", "char id=65 xadvance=7\r\nkerning first=65 second=65 amount=-1\r\n", "",
         {7}, {{(65u << 16) | 65u, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows reuse one file name. That works because create() reads the file each time,
        // unlike FNTConfigLoadFile(), which would hand back the first row's result.
        BMFontConfiguration* configuration = parse(write("case.fnt", c.body));
        ASSERT_NE(configuration, nullptr);
        const std::string image = c.image.empty() ? "" : _dir.path() + "/" + c.image;
        EXPECT_EQ(configuration->getImageFileName(), image);
        std::vector<int> advances;
        for (const gx::_BMFontDef& def : configuration->getFontDefs()) {
            advances.push_back(def.xAdvance);
        }
        EXPECT_EQ(advances, c.advances);
        // Equal sizes together with the lookups below mean that the map holds these pairs and no
        // others.
        EXPECT_EQ(configuration->getKernings().size(), c.kernings.size());
        for (const auto& pair : c.kernings) {
            ASSERT_EQ(configuration->getKernings().count(pair.first), 1u);
            EXPECT_EQ(configuration->getKernings().at(pair.first), pair.second);
        }
    }
}

// Refusal is a null pointer, here for a file that is absent, empty or begins with a NUL byte.
TEST_F(BMFontTest, FilesThatGiveNothingAreRefused)
{
    EXPECT_EQ(parse(_dir.file("missing.fnt")), nullptr);
    EXPECT_EQ(parse(write("empty.fnt", "")), nullptr);
    // The length is given because the literal begins with a NUL: 1 + 11 = 12 bytes. Without it the
    // string would be empty and repeat the case above.
    EXPECT_EQ(parse(write("zero.fnt", std::string("\0char id=65\n", 12))), nullptr);
    // No line feed at all: the one line still counts.
    BMFontConfiguration* oneLine = parse(write("one.fnt", "char id=65 xadvance=3"));
    ASSERT_NE(oneLine, nullptr);
    EXPECT_EQ(oneLine->getFontDefs().size(), 1u);
}

TEST_F(BMFontTest, FileWrittenByAnIndependentScriptIsRead)
{
    const std::string path = _dir.file("writer.fnt");
    // A non-zero exit ends the test here, before a missing file could be blamed on the parser. The
    // quotes keep a path with spaces in one piece.
    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 '" HALVARON_SOURCE_DIR "/tests/text/fnt_writer.py' '" +
                                      path + "'"),
              0);
    BMFontConfiguration* configuration = parse(path);
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getImageFileName(), _dir.path() + "/writer.png");
    EXPECT_EQ(configuration->getCommonLineHeight(), 19);
    EXPECT_EQ(configuration->getPadding().top, 4);
    EXPECT_EQ(configuration->getPadding().left, 1);
    ASSERT_EQ(configuration->getFontDefs().size(), 4u);
    const gx::_BMFontDef& smile = configuration->getFontDefs()[2];
    EXPECT_EQ(smile.code, 0x263Au);
    EXPECT_EQ(smile.rect.origin.x, 30);
    EXPECT_EQ(smile.rect.size.height, 16);
    EXPECT_EQ(smile.yOffset, -4);
    EXPECT_EQ(smile.xAdvance, 18);
    // Nothing may carry over from the glyph before, whose advance is 18.
    const gx::_BMFontDef& bare = configuration->getFontDefs()[3];
    EXPECT_EQ(bare.code, 67u);
    EXPECT_EQ(bare.rect.size.width, 0);
    EXPECT_EQ(bare.xAdvance, 0);
    ASSERT_EQ(configuration->getKernings().size(), 2u);
    EXPECT_EQ(configuration->getKernings().at((65u << 16) | 66u), -3);
    // the script's last line has no line feed
    EXPECT_EQ(configuration->getKernings().at((66u << 16) | 65u), 2);
}

// ---- binary form ------------------------------------------------------------------------

struct BinaryFont {
    std::string bytes = std::string("BMF") + char(3);

    // Appends a type byte, the size as four bytes with the lowest first, then the data. The size
    // is a separate argument so that a test can claim more than it writes; 20 becomes 14 00 00 00
    // in hex.
    void block(int type, const std::string& data, uint32_t claimedSize)
    {
        bytes += char(type);
        for (int i = 0; i < 4; ++i) {
            bytes += char((claimedSize >> (8 * i)) & 0xFF);
        }
        bytes += data;
    }
    void block(int type, const std::string& data) { block(type, data, static_cast<uint32_t>(data.size())); }
};

// The lowest bytes of the value, low byte first. A negative number converted to unsigned keeps its
// bits, so -1 in two bytes is FF FF and reads back as -1 from a signed 16-bit field.
std::string le(uint32_t value, int width)
{
    std::string out;
    for (int i = 0; i < width; ++i) {
        out += char((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// One 20-byte record: 4 for the code, seven fields of 2, then one byte each for page and channel.
// Nothing in the record names its fields, so order and widths must match what the parser expects.
std::string charRecord(uint32_t id, int x, int y, int w, int h, int xo, int yo, int xa)
{
    return le(id, 4) + le(x, 2) + le(y, 2) + le(w, 2) + le(h, 2) + le(static_cast<uint32_t>(xo), 2) +
           le(static_cast<uint32_t>(yo), 2) + le(static_cast<uint32_t>(xa), 2) + char(0) + char(15);
}

// One 10-byte record: two 4-byte codes and a signed 2-byte amount.
std::string kerningRecord(uint32_t first, uint32_t second, int amount)
{
    return le(first, 4) + le(second, 4) + le(static_cast<uint32_t>(amount), 2);
}

// The first glyph has the same numbers as in the text test, so both forms must lead to the same
// definition.
TEST_F(BMFontTest, BinaryBlocksGiveGlyphsKerningsAndMetrics)
{
    BinaryFont font;
    font.bytes[3] = char(99);  // the version is not checked
    // The padding follows 2 + 5 = 7 bytes of other fields, so it sits at offsets 7 to 10, in the
    // order up, right, down, left.
    font.block(1, le(12, 2) + std::string(5, '\0') + char(1) + char(2) + char(3) + char(4) + "Name\0");
    font.block(2, le(17, 2) + le(13, 2) + le(64, 2) + le(64, 2) + le(1, 2) + std::string(5, '\0'));
    // Two names, each ended by a NUL: 12 + 1 + 9 + 1 = 23 bytes, with the length given so that the
    // inner NUL stays. The first name is used here, whereas in the text form the last valid page
    // line wins.
    font.block(3, std::string("sub/Font.png\0other.png\0", 23));
    // An unknown type must be stepped over by its size, or the glyphs behind it would be lost.
    font.block(9, "skipped");
    // 45 bytes: two records and 5 bytes that make no third
    font.block(4, charRecord(65, 10, 20, 8, 12, -1, 3, 9) + charRecord(66, 1, 2, 3, 4, 0, 0, 5) + "12345");
    // 30 bytes: three pairs
    font.block(5, kerningRecord(65, 86, -2) + kerningRecord(86, 65, -1) + kerningRecord(66, 66, 4));
    BMFontConfiguration* configuration = parse(write("bin.fnt", font.bytes));
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getCommonLineHeight(), 17);
    EXPECT_EQ(configuration->getPadding().top, 1);
    EXPECT_EQ(configuration->getPadding().left, 4);
    EXPECT_EQ(configuration->getImageFileName(), _dir.path() + "/sub/Font.png");
    ASSERT_EQ(configuration->getFontDefs().size(), 2u);
    const gx::_BMFontDef& a = configuration->getFontDefs()[0];
    EXPECT_EQ(a.code, 65u);
    EXPECT_EQ(a.rect.origin.x, 10);
    EXPECT_EQ(a.rect.origin.y, 20);
    EXPECT_EQ(a.rect.size.width, 8);
    EXPECT_EQ(a.rect.size.height, 12);
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 3);
    EXPECT_EQ(a.xAdvance, 9);
    EXPECT_EQ(configuration->getKernings().size(), 3u);
    EXPECT_EQ(configuration->getKernings().at((65u << 16) | 86u), -2);
    EXPECT_EQ(configuration->getKernings().at((66u << 16) | 66u), 4);
}

// What was read before the damage is kept, and reading ends where the bytes do.
TEST_F(BMFontTest, DamagedBinaryFilesStopAtTheEndOfTheirData)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t glyphs;
        int lineHeight;
    };
    BinaryFont truncated;
    truncated.block(4, charRecord(65, 0, 0, 1, 1, 0, 0, 1));
    // All 20 bytes of the record are there, but the claimed size passes the end of the file, so
    // the block is not taken: one glyph is expected, not two.
    truncated.block(4, charRecord(66, 0, 0, 1, 1, 0, 0, 1), 4000000000u);  // claims far more than is there
    BinaryFont shortBlocks;
    shortBlocks.block(1, "abc");       // info too short for the padding
    shortBlocks.block(2, "x");         // common too short for the line height
    shortBlocks.block(3, "no-nul");    // a name without its terminator
    shortBlocks.block(4, "0123456789");  // half a record
    BinaryFont headerCut;
    // Three of the five header bytes: the type and half of the size.
    headerCut.bytes += char(2) + std::string("\x02\x00", 2);  // a block header cut short
    const std::vector<Case> cases = {
        {"only the signature", "BMF", 0, 0},
        {"a block beyond the data ends the reading", truncated.bytes, 1, 0},
        {"blocks too short for their fields", shortBlocks.bytes, 0, 0},
        {"a cut block header", headerCut.bytes, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMFontConfiguration* configuration = parse(write("damaged.fnt", c.bytes));
        ASSERT_NE(configuration, nullptr);  // a binary file always gives a (maybe empty) set
        EXPECT_EQ(configuration->getFontDefs().size(), c.glyphs);
        EXPECT_EQ(configuration->getCommonLineHeight(), c.lineHeight);
    }
    // With no NUL in the block, the name ends where the block ends.
    BMFontConfiguration* noNul = parse(write("nonul.fnt", shortBlocks.bytes));
    ASSERT_NE(noNul, nullptr);
    EXPECT_EQ(noNul->getImageFileName(), _dir.path() + "/no-nul");
}

// ---- cache and kerning ------------------------------------------------------------------

TEST_F(BMFontTest, ParsedFilesAreKeptUntilPurged)
{
    const std::string path = write("cached.fnt", "common lineHeight=5\nchar id=65\n");
    // No retain() here: the cache keeps the object alive until the purge.
    BMFontConfiguration* first = gx::FNTConfigLoadFile(path);
    ASSERT_NE(first, nullptr);
    // The file changes under the same path, yet the old object must come back, since a cached path
    // is not read again.
    write("cached.fnt", "common lineHeight=6\nchar id=65\n");
    EXPECT_EQ(gx::FNTConfigLoadFile(path), first);
    EXPECT_EQ(gx::FNTConfigLoadFile(path)->getCommonLineHeight(), 5);

    FontFNT::purgeCachedData();
    // From here on the first pointer may be dangling and must not be used. The height 6 shows that
    // the file was read anew; comparing pointers would prove nothing, as the allocator may reuse
    // the address.
    BMFontConfiguration* second = gx::FNTConfigLoadFile(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getCommonLineHeight(), 6);
    EXPECT_EQ(gx::FNTConfigLoadFile(_dir.file("none.fnt")), nullptr);
}

TEST_F(BMFontTest, KerningArrayHoldsThePairThatEachLetterCloses)
{
    BMFontConfiguration* configuration =
        parse(write("kern.fnt", "common lineHeight=5\nchar id=65\nkerning first=65 second=86 amount=-2\n"));
    ASSERT_NE(configuration, nullptr);
    testsupport::Owned<FontFNT> font(new FontFNT(configuration, gx::Vec2::ZERO));
    int count = -1;
    // Entry i holds the kerning between letters i - 1 and i. The first A has no letter before it,
    // V closes the pair A-V with -2, and the last A closes V-A, for which the file has no line.
    std::unique_ptr<int[]> kernings = font->getHorizontalKerningForTextUTF16(u"AVA", count);
    ASSERT_EQ(count, 3);
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(std::vector<int>(kernings.get(), kernings.get() + 3), (std::vector<int>{0, -2, 0}));
    EXPECT_EQ(font->getHorizontalKerningForChars(u'V', u'A'), 0);
    // Empty text gives no array at all, so callers must check for null before indexing.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);
}

// The distance field flag adds "df" between the name and the size, and the size has two decimals.
TEST(FontAtlasCacheKeys, KeysAreTheWholeNameFollowedByTheSize)
{
    EXPECT_EQ(gx::FontAtlasCache::generateFontName("fonts/Main.fnt", 0, false), "fonts/Main.fnt0.00");
    EXPECT_EQ(gx::FontAtlasCache::generateFontName("a.ttf", 24, true), "a.ttfdf24.00");
    // Names that differ only past 249 characters get keys of their own.
    const std::string stem(300, 'f');
    // The names agree in their first 300 characters and differ at the 301st, so a key cut short of
    // that would make them equal.
    EXPECT_NE(gx::FontAtlasCache::generateFontName(stem + "1.fnt", 0, false),
              gx::FontAtlasCache::generateFontName(stem + "2.fnt", 0, false));
}

}  // namespace
