// The art text format: palettes (own lines, shared palettes, translucent
// colours), frames and their grids, and the errors an author sees, each with
// its file and line.

#include <gtest/gtest.h>

#include "halvaron_assets/ArtSource.h"
#include "support/TestSupport.h"

using assets::ArtFrame;
using assets::PaletteLibrary;
using assets::Rgba;

namespace {

// Each test gives art text to the parser through parse() and then looks at the frames it made or
// at the error text. SetUp writes two shared palettes, greys and warm, into a temporary folder,
// and parse() builds a new palette library over that folder for each call. The art text itself
// never comes from disk: it is parsed under the made-up name Hud/Test.art, which is why frame
// origins and errors in the art text begin with that name.
class ArtSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        // '4' is in both shared files with different colours. The test that uses one file at a
        // time can so tell which was read, and the error case that uses both gets its clash.
        testsupport::writeFile(_dir.file("palettes/greys.pal"), "; shared\n0 #000000\n4 #ffffff\n");
        testsupport::writeFile(_dir.file("palettes/warm.pal"), "4 #ff8000\nr #c00000\n");
    }
    bool parse(const std::string& text, std::string& error)
    {
        // Cleared first, so that when a test parses several texts in turn, as the error table
        // does, no frame of an earlier text can be counted.
        _frames.clear();
        // The library lives for one call only, so a palette file written after SetUp, such as
        // bad.pal, is looked up afresh.
        PaletteLibrary palettes(_dir.file("palettes"));
        return assets::parseArt(text, "Hud/Test.art", palettes, _frames, error);
    }

    testsupport::TempDir _dir;
    std::vector<ArtFrame> _frames;
};

TEST_F(ArtSource, ReadsPalettesAndFrames)
{
    // The first half ends its lines with CR LF, the second with LF alone, and the last row has no
    // line end at all; one text so covers all three.
    const std::string text =
        "; a comment\r\n"
        "palette\r\n"
        "use greys\r\n"
        "0 #102030\r\n"  // the file's own line wins over the shared one
        "h #ff000080\r\n"
        "frame Dot.png\r\n"
        ".4.\r\n"
        "0h0  \r\n"  // trailing blanks are not part of the row
        "\r\n"
        "frame Tile.png repeat\n"
        "4\n"
        "\n"
        "palette\n"
        "use warm\n"
        "frame Warm.png\n"
        "4r";
    std::string error;
    ASSERT_TRUE(parse(text, error)) << error;
    ASSERT_EQ(_frames.size(), 3u);
    const ArtFrame& dot = _frames[0];
    EXPECT_EQ(dot.name, "Dot.png");
    EXPECT_FALSE(dot.repeat);
    // The frame line is the sixth: comment, palette, use, two colours, frame. A CR LF pair counts
    // as one line end.
    EXPECT_EQ(dot.origin, "Hud/Test.art:6");
    ASSERT_EQ(dot.picture.width, 3);
    ASSERT_EQ(dot.picture.height, 2);
    // '.' is a clear pixel without any palette line for it.
    EXPECT_EQ(dot.picture.at(0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(dot.picture.at(1, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(dot.picture.at(0, 1), (Rgba{0x10, 0x20, 0x30, 255}));
    // Eight digits carry the alpha last: #ff000080 gives alpha 0x80, and red stays 255 rather than
    // being multiplied by it. Six digits mean alpha 255.
    EXPECT_EQ(dot.picture.at(1, 1), (Rgba{255, 0, 0, 0x80}));
    EXPECT_TRUE(_frames[1].repeat);
    // A new palette block starts afresh: "0" and "h" are gone, "4" is warm.
    EXPECT_EQ(_frames[2].picture.at(0, 0), (Rgba{255, 0x80, 0, 255}));
    EXPECT_EQ(_frames[2].picture.at(1, 0), (Rgba{0xc0, 0, 0, 255}));
}

TEST_F(ArtSource, ErrorsNameTheFileAndLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"palette\nk #000000\n\nframe A.png\nkk\nkx\n", "Hud/Test.art:6: unknown character 'x' in column 2 of frame A.png"},
        {"palette\nk #000000\n\nframe A.png\nkk\nk\n", "Hud/Test.art:6: ragged row: 1 characters where the first row of A.png has 2"},
        {"frame A.png\n.\n\nframe B.png\n.\n\nframe A.png\n.\n", "Hud/Test.art:7: frame A.png is given twice (first at line 1)"},
        {"palette\nk #00000\n", "Hud/Test.art:2: '#00000' is not a colour"},
        {"palette\nk #000000\nk #ffffff\n", "Hud/Test.art:3: 'k' is given twice"},
        {"palette\n. #000000\n", "Hud/Test.art:2: '.' cannot name a colour"},
        {"palette\nuse nowhere\n", "Hud/Test.art:2: no shared palette 'nowhere'"},
        {"palette\nuse ../palettes/greys\n", "Hud/Test.art:2: '../palettes/greys' is not a palette name"},
        {"palette\nuse greys\nuse warm\n", "Hud/Test.art:3: '4' is in the shared palettes greys and warm"},
        {"\n\nkk\n", "Hud/Test.art:3: expected \"palette\" or \"frame NAME.png\""},
        {"frame A.gif\n.\n", "Hud/Test.art:1: 'A.gif' is not a frame name"},
        {"frame A.png tiled\n.\n", "Hud/Test.art:1: expected \"frame NAME.png\" or \"frame NAME.png repeat\""},
        {"frame A.png\n\n", "Hud/Test.art:1: frame A.png has no rows"},
        {"frame A.png", "Hud/Test.art:1: frame A.png has no rows"},
        {"resample 20 x\n", "Hud/Test.art:1: expected \"resample WIDTH [HEIGHT]\""},
        {"resample 0\n", "Hud/Test.art:1: expected \"resample WIDTH [HEIGHT]\""},
        {"resample\n", "Hud/Test.art:1: expected \"resample WIDTH [HEIGHT]\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.text, error)) << c.text;
        // rfind from position 0 finds the text only at the very start, so the message must begin
        // as listed but may go on after it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nfor: " << c.text;
    }
}

// A grid drawn for one tile size drawn at another: the inner lines repeat
// (or drop), both edges keep their own lines, a joined edge pair still meets
// as drawn, and "resample none" ends it.
TEST_F(ArtSource, ResampleRepeatsInnerLinesAndKeepsTheEdges)
{
    // Each character names a grey whose red value is the character's own hex digit, so a pixel can
    // be turned back into the character that drew it.
    const std::string text =
        "palette\n0 #000000\n1 #010101\n2 #020202\n3 #030303\n4 #040404\n5 #050505\n6 #060606\n7 #070707\n"
        "8 #080808\n9 #090909\na #0a0a0a\nb #0b0b0b\nc #0c0c0c\nd #0d0d0d\ne #0e0e0e\nf #0f0f0f\n"
        "resample 20\n"
        "frame Wide.png\n0123456789abcdef\nfedcba9876543210\n\n"
        "resample 5 4\n"
        "frame Both.png\n012\n345\n\n"
        "frame Shrunk.png\n0123456789\n\n"
        "resample none\n"
        "frame Plain.png\n012\n";
    std::string error;
    ASSERT_TRUE(parse(text, error)) << error;
    ASSERT_EQ(_frames.size(), 4u);
    // Reads a row back as text. It holds only for red values 0 to 15, which the palette above
    // keeps to.
    auto row = [](const ArtFrame& f, int y) {
        std::string out;
        for (int x = 0; x < f.picture.width; ++x) {
            out += "0123456789abcdef"[f.picture.at(x, y).r];
        }
        return out;
    };
    ASSERT_EQ(_frames[0].picture.width, 20);
    // "resample 20" gives no height, so the two rows stay two.
    ASSERT_EQ(_frames[0].picture.height, 2);
    // Columns 2, 6, 9 and 13 doubled, mirrored about the middle: the second
    // row (the first reversed) comes out as the first one reversed.
    EXPECT_EQ(row(_frames[0], 0), "0122345667899abcddef");
    EXPECT_EQ(row(_frames[0], 1), "feddcba9987665432210");
    ASSERT_EQ(_frames[1].picture.width, 5);
    ASSERT_EQ(_frames[1].picture.height, 4);
    // Three columns become five as 0 0 1 2 2, and two rows become four, each drawn twice.
    EXPECT_EQ(row(_frames[1], 0), "00122");
    EXPECT_EQ(row(_frames[1], 1), "00122");
    EXPECT_EQ(row(_frames[1], 2), "33455");
    EXPECT_EQ(row(_frames[1], 3), "33455");
    // Ten columns shrink to five: 0, 2, 5, 7 and 9 stay. "resample 5 4" still holds here, because
    // a setting lasts until the next resample line.
    EXPECT_EQ(row(_frames[2], 0), "02579") << "a larger grid drops lines evenly, keeping its edges";
    EXPECT_EQ(_frames[3].picture.width, 3);
}

TEST_F(ArtSource, BrokenSharedPaletteNamesItsOwnLine)
{
    testsupport::writeFile(_dir.file("palettes/bad.pal"), "0 #000000\n\nq red\n");
    std::string error;
    EXPECT_FALSE(parse("palette\nuse bad\n", error));
    EXPECT_NE(error.find("bad.pal:3: 'red' is not a colour"), std::string::npos) << error;
}

}  // namespace
