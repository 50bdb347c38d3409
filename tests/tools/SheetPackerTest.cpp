// The sheet packer: trimming and the offsets that undo it, padding and
// extended edges, no overlaps, the page limit, the same page for the same
// frames, its rows written unfiltered, the property list as the engine and
// Python read it, and the numbered-family checks.

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <sstream>

#include "halvaron_assets/SheetPacker.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXNS.h"
#include "support/TestSupport.h"
#include "ToolTestSupport.h"

using assets::ArtFrame;
using assets::PackedFrame;
using assets::PackedSheet;
using assets::Picture;
using assets::Rgba;

namespace {

// Frames of many sizes, some with transparent borders (trimmed), some
// without, some fully transparent, two repeating tiles.
std::vector<ArtFrame> mixedFrames()
{
    // The seed is fixed and std::mt19937 gives the same sequence on every platform, so sizes and
    // colours repeat from run to run and two calls return equal frames.
    std::mt19937 random(7);
    std::vector<ArtFrame> frames;
    for (int i = 0; i < 40; ++i) {
        const int w = 1 + int(random() % 24), h = 1 + int(random() % 24);
        // The repeat flag is set for i = 5, 18 and 31, which fall on border kinds 2, 0 and 1, so
        // tiles with a transparent margin are covered too; those must keep it.
        ArtFrame frame{"F" + std::to_string(i) + "x.png", Picture(w, h), i % 13 == 5, "test"};
        const int border = i % 3;  // 0: untrimmed, else a transparent margin
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Border 1 clears the left column and the bottom row; border 2 clears two columns
                // on the left, two rows at the top and one column on the right. The uneven margins
                // shift the middle of what is kept, so trim offsets can be nonzero and fall on
                // half pixels. A very small frame may lose all its pixels this way.
                const bool inside = x >= border && y >= (border == 2 ? 2 : 0) && x < w - border / 2 &&
                                    y < h - (border == 1 ? 1 : 0);
                // Frames 3, 14, 25 and 36 get no pixels at all.
                if (inside && i % 11 != 3) {
                    // Alpha runs from 1 to 255, so a drawn pixel can't be taken for margin and the
                    // right trim is known exactly.
                    frame.picture.at(x, y) = Rgba{uint8_t(random()), uint8_t(random()), uint8_t(i), uint8_t(1 + random() % 255)};
                }
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Looks a source up by name, because packed frames need not keep the order of the input. The
// reference points into the vector passed in, so that vector must outlive it. An unknown name
// throws, which fails the test.
const ArtFrame& sourceOf(const std::vector<ArtFrame>& frames, const std::string& name)
{
    for (const ArtFrame& frame : frames) {
        if (frame.name == name) {
            return frame;
        }
    }
    throw std::runtime_error(name);
}

TEST(SheetPacker, FramesComeBackWhereTheOffsetsSayWithPaddingAndNoOverlap)
{
    const std::vector<ArtFrame> frames = mixedFrames();
    PackedSheet sheet;
    std::string error;
    ASSERT_TRUE(assets::packSheet("Mixed", frames, sheet, error)) << error;
    // Equal counts catch a dropped frame, which the loop over the packed frames below could not
    // notice.
    ASSERT_EQ(sheet.frames.size(), frames.size());
    EXPECT_LE(sheet.page.width, assets::kMaxPageSize);
    EXPECT_GT(sheet.fill, 0.2);

    // Which frame claims each page pixel, with its padding ring.
    std::vector<int> owner(size_t(sheet.page.width) * sheet.page.height, -1);
    // Sums the kept areas only, without tile edges or padding, to match how the fill is measured
    // at the end.
    long long framePixels = 0;
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
        const PackedFrame& f = sheet.frames[i];
        const ArtFrame& source = sourceOf(frames, f.name);
        EXPECT_EQ(f.sourceWidth, source.picture.width);
        EXPECT_EQ(f.sourceHeight, source.picture.height);
        framePixels += f.width * f.height;
        // Undo the trim as a sprite does: left = offset.x + (W - w) / 2,
        // bottom = offset.y + (H - h) / 2 (y up).
        const int left2 = f.doubledOffsetX + f.sourceWidth - f.width;
        // Offsets are doubled so that half pixels stay whole numbers. A frame 10 wide with 2 blank
        // columns on the left and 1 on the right keeps 7; its middle lies 0.5 to the right of the
        // source's, so doubledOffsetX is 1 and left2 = 1 + 10 - 7 = 4, twice the left margin.
        const int bottom2 = f.doubledOffsetY + f.sourceHeight - f.height;
        // An odd sum would put the kept part on a half pixel, and the integer division below would
        // hide that by rounding.
        ASSERT_EQ(left2 % 2, 0) << f.name;
        ASSERT_EQ(bottom2 % 2, 0) << f.name;
        // Picture rows count from the top but offsets from the bottom, so the vertical result is
        // turned round. With source height 10, kept height 8 and two blank rows on top,
        // doubledOffsetY is -2, bottom2 is 0 and top = 10 - 8 - 0 = 2.
        const int left = left2 / 2, top = f.sourceHeight - f.height - bottom2 / 2;
        for (int y = 0; y < f.sourceHeight; ++y) {
            for (int x = 0; x < f.sourceWidth; ++x) {
                // The whole source is walked, not just the kept part, so a trim that cuts too much
                // fails as surely as a pixel copied to the wrong place.
                const bool kept = x >= left && y >= top && x < left + f.width && y < top + f.height;
                const Rgba expected = source.picture.at(x, y);
                if (kept) {
                    ASSERT_EQ(sheet.page.at(f.x + x - left, f.y + y - top), expected) << f.name << " " << x << "," << y;
                } else {
                    ASSERT_EQ(expected.a, 0) << f.name << " lost a pixel at " << x << "," << y;
                }
            }
        }
        // Tiles keep their margins, so they are left out. A single kept pixel is left out because
        // a blank frame has no visible edge to find; any other blank frame kept larger than one
        // pixel would fail here.
        if (!source.repeat && f.width * f.height > 1) {
            // The trim is tight: each edge of the kept part shows something.
            int seen[4] = {0, 0, 0, 0};
            // The counters stand for the top row, bottom row, left column and right column, in
            // that order. A corner pixel counts for two of them.
            for (int x = 0; x < f.width; ++x) {
                seen[0] += sheet.page.at(f.x + x, f.y).a != 0;
                seen[1] += sheet.page.at(f.x + x, f.y + f.height - 1).a != 0;
            }
            for (int y = 0; y < f.height; ++y) {
                seen[2] += sheet.page.at(f.x, f.y + y).a != 0;
                seen[3] += sheet.page.at(f.x + f.width - 1, f.y + y).a != 0;
            }
            EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]) << f.name;
        }
        // A tile also owns the one-pixel copy of its edge, so a 20 x 20 tile claims 22 x 22
        // pixels.
        const int ring = f.repeat ? 1 : 0;
        for (int y = f.y - ring; y < f.y + f.height + ring; ++y) {
            for (int x = f.x - ring; x < f.x + f.width + ring; ++x) {
                ASSERT_TRUE(sheet.page.inside(x, y)) << f.name;
                int& claim = owner[size_t(y) * sheet.page.width + x];
                // The message is built only when the check fails. By then claim is a real frame
                // index, so the lookup never uses -1.
                ASSERT_EQ(claim, -1) << f.name << " overlaps " << sheet.frames[size_t(claim)].name;
                claim = int(i);
            }
        }
        if (f.repeat) {
            // The tile's edge pixels continue one pixel outwards.
            for (int x = 0; x < f.width; ++x) {
                // Reading one pixel outside the tile stays on the page, because the loop above has
                // already checked its ring. With the edge copied, smoothing at a tile's border
                // blends in the tile's own colour rather than blank padding.
                EXPECT_EQ(sheet.page.at(f.x + x, f.y - 1), sheet.page.at(f.x + x, f.y)) << f.name;
                EXPECT_EQ(sheet.page.at(f.x + x, f.y + f.height), sheet.page.at(f.x + x, f.y + f.height - 1));
            }
            EXPECT_EQ(sheet.page.at(f.x - 1, f.y - 1), sheet.page.at(f.x, f.y));
            EXPECT_EQ(f.width, f.sourceWidth) << "tiles are not trimmed";
        }
    }
    // Padding: a transparent pixel all round each frame (outside a tile's
    // extended edge) that no frame draws on.
    for (const PackedFrame& f : sheet.frames) {
        // This needs a second pass: during the first, a neighbour later in the list had not yet
        // claimed its pixels.
        const int ring = f.repeat ? 1 : 0;
        for (int y = f.y - ring - 1; y <= f.y + f.height + ring; ++y) {
            for (int x = f.x - ring - 1; x <= f.x + f.width + ring; ++x) {
                // Picks the pixels just outside the claimed area. A plain frame at x = 5 with
                // width 3 scans columns 4 to 8 and tests 4 and 8 as side gaps. Two neighbours may
                // share one gap column, and since the gap must lie on the page, a plain frame
                // starts at 1 or later and a tile at 2 or later.
                const bool gap = x < f.x - ring || y < f.y - ring || x >= f.x + f.width + ring || y >= f.y + f.height + ring;
                if (gap) {
                    ASSERT_TRUE(sheet.page.inside(x, y)) << f.name << " touches the page edge";
                    ASSERT_EQ(owner[size_t(y) * sheet.page.width + x], -1) << f.name << " has a neighbour too close";
                }
            }
        }
    }
    // Gap pixels (claimed by no frame) are transparent.
    for (int y = 0; y < sheet.page.height; ++y) {
        for (int x = 0; x < sheet.page.width; ++x) {
            // Tile rings are coloured but claimed, so they are passed over; anything else drawn
            // outside a frame is caught.
            if (owner[size_t(y) * sheet.page.width + x] == -1) {
                ASSERT_EQ(sheet.page.at(x, y).a, 0) << x << "," << y;
            }
        }
    }
    EXPECT_DOUBLE_EQ(sheet.fill, double(framePixels) / (double(sheet.page.width) * sheet.page.height));
}

TEST(SheetPacker, SameFramesInAnyOrderGiveTheSameSheet)
{
    std::vector<ArtFrame> frames = mixedFrames();
    PackedSheet first, second;
    std::string error;
    ASSERT_TRUE(assets::packSheet("Mixed", frames, first, error)) << error;
    // Reversing the list swaps every pair of frames, so the layout must not fall back on input
    // position where two frames are of equal size.
    std::reverse(frames.begin(), frames.end());
    ASSERT_TRUE(assets::packSheet("Mixed", frames, second, error)) << error;
    std::string a, b;
    ASSERT_TRUE(assets::encodePng(first.page, a, error));
    ASSERT_TRUE(assets::encodePng(second.page, b, error));
    EXPECT_EQ(a, b);
    EXPECT_EQ(assets::sheetPlist(first), assets::sheetPlist(second));
    // RGBA (colour type 6) and no time chunk, so the bytes depend on pixels alone.
    ASSERT_GT(a.size(), 26u);
    // The colour type is byte 25: 8 bytes of signature, 4 of chunk length, 4 of chunk name, 4 each
    // for width and height, and 1 for the bit depth come before it.
    EXPECT_EQ(a[25], 6);
    EXPECT_EQ(a.find("tIME"), std::string::npos);
}

// The game decodes its pages at launch: rows written with no filter (type 0)
// cost it nothing to undo, where a Paeth row costs a sum per byte. A smooth
// gradient is what the adaptive choice would filter.
TEST(SheetPacker, PagesAreWrittenWithUnfilteredRows)
{
    Picture page(40, 12);
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            page.at(x, y) = Rgba{uint8_t(x * 6), uint8_t(y * 20), uint8_t(x + y), 255};
        }
    }
    std::string png, error;
    ASSERT_TRUE(assets::encodePng(page, png, error)) << error;
    std::string compressed;  // every IDAT chunk's data, in order
    // A PNG chunk is a 4-byte length, a 4-byte name, the data and a 4-byte checksum, hence 12
    // bytes besides the data. The first one follows the 8-byte signature, and the loop condition
    // keeps the header reads within the file.
    for (size_t at = 8; at + 12 <= png.size();) {
        // The cast to unsigned char comes first, as a byte of 128 or more in a signed char would
        // otherwise fill the upper bits with ones.
        const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(png[i])); };
        const uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        // The IDAT chunks are slices of one zlib stream, so they must be joined before inflating
        // and can't be unpacked one by one.
        if (png.compare(at + 4, 4, "IDAT") == 0) {
            compressed += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // Each row starts with its filter type, followed by four bytes per pixel: 1 + 40 * 4 = 161
    // bytes, or 1932 for the 12 rows.
    const size_t rowBytes = 1 + size_t(page.width) * 4;
    // The spare byte lets a stream that is one byte too long show up in the size check; a longer
    // one makes uncompress fail.
    std::vector<unsigned char> rows(rowBytes * size_t(page.height) + 1);
    uLongf size = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()),
              Z_OK);
    ASSERT_EQ(size, rowBytes * size_t(page.height));
    for (int y = 0; y < page.height; ++y) {
        EXPECT_EQ(rows[size_t(y) * rowBytes], 0) << "row " << y << " is filtered";
    }
}

TEST(SheetPacker, RefusesWhatDoesNotFitOnePage)
{
    std::vector<ArtFrame> frames;
    for (int i = 0; i < 5; ++i) {
        // As tiles the frames are not trimmed, and each needs 22 x 22 pixels with its ring. Two
        // across take 1 + 22 + 1 + 22 + 1 = 47 of the 48 columns, so four fit in a square and a
        // fifth does not, although 2000 pixels are fewer than the page's 2304.
        ArtFrame frame{"Big" + std::to_string(i) + "x.png", Picture(20, 20), true, "test"};
        frames.push_back(frame);
    }
    PackedSheet sheet;
    std::string error;
    EXPECT_FALSE(assets::packSheet("Crowded", frames, sheet, error, 48));
    EXPECT_EQ(error, "sheet Crowded: 5 frames (2000 pixels, the largest Big0x.png 20 x 20) do not fit one page of 48 x 48; "
                     "move some to another sheet");
    // The same limit with one frame fewer must succeed, which shows that the refusal comes from
    // the fifth frame.
    frames.resize(4);
    EXPECT_TRUE(assets::packSheet("Crowded", frames, sheet, error, 48)) << error;
    EXPECT_FALSE(assets::packSheet("Empty", {}, sheet, error));
}

// The plist of a packed sheet read by the engine's property-list reader and
// by Python's plistlib: both see the frames the packer placed.
TEST(SheetPacker, PropertyListReadsBackInTheEngineAndInPython)
{
    // The first eight frames still include a blank one (3) and a tile (5).
    std::vector<ArtFrame> frames = mixedFrames();
    frames.resize(8);
    frames[0].name = "A&B<1>.png";  // names are escaped
    PackedSheet sheet;
    std::string error;
    ASSERT_TRUE(assets::packSheet("Round", frames, sheet, error)) << error;
    const std::string plist = assets::sheetPlist(sheet);

    std::ostringstream expected;
    // The lines follow the order of sheet.frames, while both readers sort by name, so the
    // comparison also requires the packer to return its frames in name order.
    for (const PackedFrame& f : sheet.frames) {
        expected << f.name << " " << f.x << " " << f.y << " " << f.width << " " << f.height << " "
                 << f.doubledOffsetX / 2.0 << " " << f.doubledOffsetY / 2.0 << " " << f.sourceWidth << " "
                 << f.sourceHeight << " 0\n";
    }
    // The leading 2 is the format number the metadata must carry, and the texture name comes from
    // the sheet's name.
    expected << "2 " << sheet.page.width << " " << sheet.page.height << " Round.png\n";

    const gx::ValueMap map = gx::FileUtils::getInstance()->getValueMapFromData(plist.data(), int(plist.size()));
    ASSERT_EQ(map.count("frames"), 1u);
    std::ostringstream engine;
    const gx::ValueMap& framesMap = map.at("frames").asValueMap();
    std::vector<std::string> names;
    for (const auto& entry : framesMap) {
        names.push_back(entry.first);
    }
    // Sorting makes the text independent of the order in which the engine's map yields its
    // entries.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const gx::ValueMap& f = framesMap.at(name).asValueMap();
        // Rectangles, points and sizes are stored as text, so the engine's own parsers are tested
        // along with the lookup.
        const gx::Rect rect = gx::RectFromString(f.at("frame").asString());
        const gx::Vec2 offset = gx::PointFromString(f.at("offset").asString());
        const gx::Size size = gx::SizeFromString(f.at("sourceSize").asString());
        engine << name << " " << rect.origin.x << " " << rect.origin.y << " " << rect.size.width << " "
               << rect.size.height << " " << offset.x << " " << offset.y << " " << size.width << " " << size.height
               << " " << f.at("rotated").asBool() << "\n";
    }
    const gx::ValueMap& metadata = map.at("metadata").asValueMap();
    const gx::Size pageSize = gx::SizeFromString(metadata.at("size").asString());
    engine << metadata.at("format").asInt() << " " << pageSize.width << " " << pageSize.height << " "
           << metadata.at("textureFileName").asString() << "\n";
    EXPECT_EQ(engine.str(), expected.str());

    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("Round.plist"), plist);
    // The script prints the same ten fields per frame: the name, four numbers from the frame, two
    // each from the offset and source size, and the rotated flag. %g writes whole numbers without
    // a decimal point, as the C++ streams do, so the texts can be compared directly.
    const std::string script =
        "import plistlib, re, sys\n"
        "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "n = lambda t: [float(v) for v in re.findall(r'-?[0-9.]+', t)]\n"
        "g = lambda v: ('%g' % v)\n"
        "for name in sorted(d['frames']):\n"
        "    f = d['frames'][name]\n"
        "    print(name, *map(g, n(f['frame']) + n(f['offset']) + n(f['sourceSize'])), int(f['rotated']))\n"
        "m = d['metadata']\n"
        "print(m['format'], *map(g, n(m['size'])), m['textureFileName'])\n";
    testsupport::writeFile(dir.file("read.py"), script);
    std::string output;
    // Needs python3 on the PATH; a script that fails is reported with its output.
    ASSERT_EQ(tooltest::capture("python3 " + tooltest::quoted(dir.file("read.py")) + " " +
                                    tooltest::quoted(dir.file("Round.plist")), output), 0) << output;
    EXPECT_EQ(output, expected.str());
}

TEST(SheetPacker, FamiliesMustStartAtZeroRunOnAndKeepTheirWidth)
{
    // Maps each name to a made-up origin, which the messages quote in brackets. The map sorts as
    // text, so Bird10.png comes before Bird2.png and the checker must order frames by number
    // itself.
    auto names = [](std::initializer_list<const char*> list) {
        std::map<std::string, std::string> out;
        for (const char* name : list) {
            out[name] = std::string("art:") + name;
        }
        return out;
    };
    struct Case {
        std::map<std::string, std::string> names;
        const char* error;  // "" when accepted
    };
    // Each rejected case expects the exact message. In the first gap case the numbers 0, 1 and 3
    // lack 2, so the missing name and the next one present are both given. Wall010.png passes in
    // the long list because it reads as leading digit 0 and number 10, with 0 to 9 present; in the
    // short list that reading leaves gaps too, so the mixed widths are reported.
    const Case cases[] = {
        {names({"Bird0.png", "Bird1.png", "Bird2.png", "Bird3.png", "Bird4.png", "Bird5.png", "Bird6.png",
                "Bird7.png", "Bird8.png", "Bird9.png", "Bird10.png", "Bird11.png"}), ""},
        {names({"Fire000.png", "Fire001.png", "Fire002.png", "Pixel.png", "Boss2Arm.png", "Tile0.png"}), ""},
        {names({"Bird0.png", "Bird1.png", "Bird3.png"}),
         "family Bird#.png has a gap: no Bird2.png before Bird3.png (art:Bird3.png)"},
        {names({"Wave1.png", "Wave2.png"}), "family Wave#.png has no frame 0 (Wave1.png at art:Wave1.png)"},
        {names({"Fx00.png", "Fx1.png"}), "family Fx#.png mixes number widths: Fx00.png and Fx1.png (art:Fx1.png)"},
        {names({"Fx0.png", "Fx00.png"}), "family Fx#.png mixes number widths: Fx0.png and Fx00.png (art:Fx00.png)"},
        {names({"Year0000.png", "Year0001.png"}),
         "family Year#.png numbers its frames with 4 digits; the game counts at most 3 (art:Year0000.png)"},
        {names({"Run0Left.png", "Run1Left.png", "Run0Right.png", "Run2Right.png"}),
         "family Run#Right.png has a gap: no Run1Right.png before Run2Right.png (art:Run2Right.png)"},
        // A style letter before the number ("Wall@#.png") and two numbers
        // ("Sky%d%d.png") make a family per leading digit.
        {names({"Wall00.png", "Wall01.png", "Wall02.png", "Wall03.png", "Wall04.png", "Wall05.png", "Wall06.png",
                "Wall07.png", "Wall08.png", "Wall09.png", "Wall010.png", "Wall011.png", "Wall10.png", "Wall11.png"}),
         ""},
        {names({"Sky00.png", "Sky01.png", "Sky02.png", "Sky30.png", "Sky40.png", "Sky41.png"}), ""},
        {names({"Wall00.png", "Wall01.png", "Wall010.png", "Wall10.png", "Wall12.png"}),
         "family Wall#.png mixes number widths: Wall00.png and Wall010.png (art:Wall010.png)"},
        // Names numbered from 2 on are names; from 1 on a family lost its 0.
        {names({"Sack2.png", "Sack3.png", "Gem5.png", "Gem10.png", "Gem20.png"}), ""},
        {names({"Wave1.png", "Wave2.png", "Wave3.png"}), "family Wave#.png has no frame 0 (Wave1.png at art:Wave1.png)"},
        {names({"Sky00.png", "Sky01.png", "Sky3.png"}),
         "family Sky#.png mixes number widths: Sky00.png and Sky3.png (art:Sky3.png)"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case means an accepted family must also leave the error empty.
        std::string error;
        EXPECT_EQ(assets::checkFamilies(c.names, error), std::string(c.error).empty()) << c.names.begin()->first;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
