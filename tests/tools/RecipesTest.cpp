// The procedural recipes: what each generator draws, families and
// sequences and their names, seeded noise, and the errors an author sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "halvaron_assets/Recipes.h"
#include "support/TestSupport.h"

using assets::ArtFrame;
using assets::PaletteLibrary;
using assets::Picture;
using assets::Rgba;

namespace {

// Clear is zero in every channel, not just in alpha, because pictures are compared by their full
// pixel values and a colour left under a zero alpha would count as a difference.
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Gives each test two small palettes and four source frames, and runs recipe text over them. Tests
// write pictures as rows of letters and compare whole results. The sources are built anew for each
// test, so a test may add its own.
class Recipes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The palettes pair colours by letter: r is full red by day and half red at dusk, which is
        // how a recolour from day to dusk turns 255 into 128. The w exists at dusk alone.
        testsupport::writeFile(_dir.file("palettes/day.pal"), "r #ff0000\nb #0000ff\n");
        testsupport::writeFile(_dir.file("palettes/dusk.pal"), "r #800000\nb #000080\nw #ffffff\n");
        // An L of red with one blue pixel: no symmetry, so every turn shows.
        _sources = {{"L.png", picture({"r..", "r..", "rrb"}), false, "L.art:1"},
                    {"Bird0.png", picture({"rb"}), false, "Bird.art:1"},
                    {"Bird1.png", picture({"br"}), false, "Bird.art:4"},
                    {"Big.png", picture({"rrbb", "rrbb", "wwww"}), false, "Big.art:1"}};
    }
    // Turns rows of letters into pixels: r, b and w are the colours above, and any other character
    // is clear. The first row sets the width, so there must be at least one row and none may be
    // shorter than the first.
    static Picture picture(const std::vector<std::string>& rows)
    {
        Picture out(int(rows[0].size()), int(rows.size()));
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                const char c = rows[size_t(y)][size_t(x)];
                out.at(x, y) = c == 'r' ? kRed : c == 'b' ? kBlue : c == 'w' ? kWhite : kClear;
            }
        }
        return out;
    }
    // Runs the recipes over the sources; the frames they added.
    std::vector<ArtFrame> run(const std::string& text, std::string& error)
    {
        // The recipes work on a copy, so two runs within one test do not see each other's frames
        // and a name may be made again without clashing.
        std::vector<ArtFrame> frames = _sources;
        PaletteLibrary palettes(_dir.file("palettes"));
        // The path given here is the prefix of the error messages that the tests expect. A failed
        // run returns no frames, whatever had been made before the fault.
        if (!assets::runRecipes(text, "Hud/Test.gen", palettes, frames, error)) {
            return {};
        }
        // New frames are appended behind the sources, so skipping as many entries as there are
        // sources leaves the made ones, in recipe order.
        return {frames.begin() + long(_sources.size()), frames.end()};
    }
    // For recipes that must succeed. An error is recorded as a failure but does not stop the test,
    // and the list is then empty, so callers assert its size before indexing.
    std::vector<ArtFrame> run(const std::string& text)
    {
        std::string error;
        std::vector<ArtFrame> made = run(text, error);
        EXPECT_EQ(error, "");
        return made;
    }
    // Cuts a picture to its opaque part, for generators that leave clear room around the drawing.
    // With nothing opaque it returns an empty picture, which matches no drawn one.
    static Picture trimmed(const Picture& in)
    {
        int x = 0, y = 0, w = 0, h = 0;
        return assets::opaqueBounds(in, x, y, w, h) ? in.cut(x, y, w, h) : Picture();
    }
    // The sizes are compared as well, because a 2 x 3 and a 3 x 2 picture hold equally many pixels
    // and could otherwise pass as the same.
    static bool same(const Picture& a, const Picture& b)
    {
        return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
    }

    testsupport::TempDir _dir;
    // Tests refer to these by index, 0 for L.png and 3 for Big.png, so new entries belong at the
    // end.
    std::vector<ArtFrame> _sources;
};

TEST_F(Recipes, GradientRingAndNoise)
{
    const auto made = run(
        "; pictures from numbers\n"
        "gradient Sky.png\nsize 2 5\nfrom #000000\nto #ff8040\n\n"
        "gradient Side.png\nsize 3 1\nfrom #ffffff00\nto #ffffffff\ndirection horizontal\n\n"
        "ring Ring.png\nsize 16\nwidth 2\ncolour #00ff00\n\n"
        "ring Disc.png\nsize 16\ncolour #00ff00\n\n"
        "noise Grass.png\nsize 16 8\nseed 7\ncell 4\nfrom #103010\nto #40a040\n\n"
        "noise Grass2.png\nsize 16 8\nseed 7\ncell 4\nfrom #103010\nto #40a040\n\n"
        "noise Sand.png\nsize 16 8\nseed 8\ncell 4\nfrom #103010\nto #40a040\nrepeat yes\n");
    ASSERT_EQ(made.size(), 7u);
    const Picture& sky = made[0].picture;
    EXPECT_EQ(sky.at(1, 0), (Rgba{0, 0, 0, 255}));
    // Five rows have four steps between them, so row 2 is exactly halfway: 255 gives 127.5,
    // rounded up to 128, and 128 and 64 give 64 and 32. The first and last rows carry the end
    // colours themselves.
    EXPECT_EQ(sky.at(0, 2), (Rgba{128, 64, 32, 255}));
    EXPECT_EQ(sky.at(0, 4), (Rgba{255, 128, 64, 255}));
    // Alpha is blended like the other channels: halfway from 0 to 255 is again 128.
    EXPECT_EQ(made[1].picture.at(1, 0).a, 128);
    const Picture& ring = made[2].picture;
    EXPECT_EQ(ring.at(8, 8).a, 0) << "a ring is open in the middle";
    // The two pixels are opposite each other through the centre of a 16 pixel square: 15 - 0 = 15
    // and 15 - 8 = 7.
    EXPECT_EQ(ring.at(0, 8), ring.at(15, 7)) << "and symmetric";
    EXPECT_EQ(ring.at(8, 1), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(ring.at(0, 0).a, 0);
    // 10 / 16 of 255 is 159.4, stored as 159.
    EXPECT_EQ(ring.at(0, 5).a, 159) << "the edge is smoothed: 10 of 16 samples inside";
    // The disc recipe gives no width, and the shape is then filled to its centre, where the ring
    // of width 2 is open.
    EXPECT_EQ(made[3].picture.at(8, 8), (Rgba{0, 255, 0, 255}));
    // Noise: seeded, varied, within its colours, and seamless (the lattice
    // wraps, so the last column leads into the first).
    EXPECT_TRUE(same(made[4].picture, made[5].picture));
    EXPECT_FALSE(same(made[4].picture, made[6].picture));
    EXPECT_TRUE(made[6].repeat);
    EXPECT_FALSE(made[4].repeat);
    int changes = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Rgba p = made[4].picture.at(x, y);
            // Green tells the place between the two colours, as it runs from 0x30 to 0xa0.
            ASSERT_TRUE(p.g >= 0x30 && p.g <= 0xa0) << x << "," << y;
            // Each pixel is compared with its right neighbour, the last column with the first.
            // That makes 16 * 8 = 128 pairs, and more than half must differ, so a nearly flat
            // picture fails.
            changes += p != made[4].picture.at((x + 1) % 16, y);
        }
        // The whole green range spread over one cell of 4 pixels, plus one for rounding: 112 / 4 +
        // 1 = 29. A seam between unrelated values could jump by up to 112.
        EXPECT_LE(std::abs(made[4].picture.at(15, y).g - made[4].picture.at(0, y).g), 0x70 / 4 + 1);
    }
    EXPECT_GT(changes, 64);
}

TEST_F(Recipes, DerivedFramesForOneFrameOrAFamily)
{
    const auto made = run(
        "mirror LFlip.png\nsource L.png\n\n"
        "mirror LDown.png\nsource L.png\naxis vertical\n\n"
        "recolour BirdDusk#.png\nsource Bird#.png\npalettes day dusk\n\n"
        "recolour LBlue.png\nsource L.png\nswap #ff0000 #0000ff\nswap #0000ff #ff0000\n\n"
        "outline LOut.png\nsource L.png\ncolour #ffffff\n\n"
        "shadow LShade.png\nsource L.png\ncolour #00000080\noffset 1 2\n");
    // Six recipes give seven frames, because the Bird# family has two members and its recipe makes
    // one frame for each. Later indexes are shifted by that extra frame.
    ASSERT_EQ(made.size(), 7u);
    // With no axis given, a mirror swaps left and right.
    EXPECT_TRUE(same(made[0].picture, picture({"..r", "..r", "brr"})));
    EXPECT_TRUE(same(made[1].picture, picture({"rrb", "r..", "r.."})));
    EXPECT_EQ(made[2].name, "BirdDusk0.png");
    EXPECT_EQ(made[3].name, "BirdDusk1.png");
    EXPECT_EQ(made[2].picture.at(0, 0), (Rgba{128, 0, 0, 255}));
    // Bird1 starts with blue where Bird0 starts with red, so this also shows that each result
    // comes from its own member of the family.
    EXPECT_EQ(made[3].picture.at(0, 0), (Rgba{0, 0, 128, 255}));
    EXPECT_TRUE(same(made[4].picture, picture({"b..", "b..", "bbr"}))) << "each pixel is swapped once";
    // The outline adds one pixel on every side, 3 x 3 becoming 5 x 5. It follows straight
    // neighbours alone: the corner pixels, which touch the shape diagonally, stay clear.
    EXPECT_TRUE(same(made[5].picture, picture({".w...", "wrw..", "wrww.", "wrrbw", ".www."})));
    const Picture& shade = made[6].picture;
    // The frame grows by the offset, 3 + 1 wide and 3 + 2 high. A shadow pixel is its source pixel
    // moved by the offset, so the red at 0,1 falls on 1,3 and the blue at 2,2 on 3,4.
    ASSERT_EQ(shade.width, 4);
    ASSERT_EQ(shade.height, 5);
    EXPECT_EQ(shade.at(0, 0), kRed);
    EXPECT_EQ(shade.at(1, 3), (Rgba{0, 0, 0, 128}));
    EXPECT_EQ(shade.at(3, 4), (Rgba{0, 0, 0, 128}));
    EXPECT_EQ(shade.at(2, 2), kBlue) << "the picture stays over its shadow";
}

TEST_F(Recipes, TextureFillsMasksFromTheirBottomLeft)
{
    // Masks of greys: 128 keeps the texel, 255 all but doubles it, 64
    // halves it, a clear pixel stays clear; one mask per frame of a family.
    const Rgba keep{128, 128, 128, 255}, bright{255, 255, 255, 255}, dark{64, 64, 64, 255};
    // Pixel 1,1 is left unset, which makes it the clear hole checked below.
    Picture shape(2, 3);
    shape.at(0, 0) = bright;
    shape.at(1, 0) = dark;
    shape.at(0, 1) = keep;
    shape.at(0, 2) = keep;
    shape.at(1, 2) = keep;
    Picture fill(2, 2);
    fill.at(0, 0) = Rgba{200, 100, 40, 255};
    fill.at(1, 0) = Rgba{10, 20, 30, 255};
    fill.at(0, 1) = Rgba{60, 70, 80, 255};
    fill.at(1, 1) = Rgba{90, 100, 110, 128};
    // These are added before the run, since a recipe can draw on frames that already exist when
    // its turn comes.
    _sources.push_back({"Shape0.png", shape, false, "Shape.art:1"});
    _sources.push_back({"Shape1.png", Picture(2, 3), false, "Shape.art:5"});
    _sources.push_back({"Stone.png", fill, true, "Stone.art:1"});
    const auto made = run("texture Wall#.png\nsource Shape#.png\nfill Stone.png\n");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].name, "Wall0.png");
    const Picture& wall = made[0].picture;
    ASSERT_EQ(wall.width, 2);
    ASSERT_EQ(wall.height, 3);
    // The bottom row takes the fill's bottom row, so the top row does too.
    EXPECT_EQ(wall.at(0, 2), (Rgba{60, 70, 80, 255}));
    EXPECT_EQ(wall.at(1, 2), (Rgba{90, 100, 110, 128})) << "the fill's alpha counts";
    // The mask is 3 high and the fill 2, so counting up from the bottom the rows take fill rows 1,
    // 0 and 1.
    EXPECT_EQ(wall.at(0, 1), (Rgba{200, 100, 40, 255}));
    EXPECT_EQ(wall.at(1, 1), kClear);
    // Each channel is texel * mask / 128: 60 * 255 / 128 = 119.5, stored as 120, and 70 and 80
    // become 139 and 159.
    EXPECT_EQ(wall.at(0, 0), (Rgba{120, 139, 159, 255})) << "255 all but doubles";
    // The same sum with 64 halves 90, 100 and 110, while the alpha stays the fill's 128: the grey
    // shades colour and leaves opacity alone.
    EXPECT_EQ(wall.at(1, 0), (Rgba{45, 50, 55, 128})) << "64 halves";
    EXPECT_TRUE(same(made[1].picture, Picture(2, 3))) << "a clear mask stays clear";

    std::string error;
    run("texture A.png\nsource Shape0.png\nfill Nobody.png\n", error);
    EXPECT_EQ(error, "Hud/Test.gen:3: 'fill' names one frame made before this recipe");
}

TEST_F(Recipes, SequencesAreNumberedFamilies)
{
    const auto made = run(
        "tiles Cut#.png\nsource Big.png\nsize 2 1\n\n"
        "rotate Turn##.png\nsource L.png\ncount 4\n\n"
        "scale Grow#.png\nsource Bird0.png\ncount 3\nfrom 100\nto 200\n\n"
        "cycle Glow#.png\nsource Big.png\ncolours #ff0000 #0000ff #ffffff\n");
    // Big.png is 4 x 3, so tiles of 2 x 1 make 2 across and 3 down, six in all. Four turns, three
    // sizes and three colour steps follow, starting at indexes 6, 10 and 13.
    ASSERT_EQ(made.size(), 6u + 4 + 3 + 3);
    EXPECT_EQ(made[0].name, "Cut0.png");
    EXPECT_EQ(made[5].name, "Cut5.png");
    EXPECT_TRUE(made[0].repeat) << "cut tiles repeat";
    // Tiles are numbered along a row and then down: 1 is the right half of the top row, and 4 is
    // the left half of the bottom one.
    EXPECT_TRUE(same(made[1].picture, picture({"bb"})));
    EXPECT_TRUE(same(made[4].picture, picture({"ww"})));

    EXPECT_EQ(made[6].name, "Turn00.png");
    EXPECT_EQ(made[9].name, "Turn03.png");
    // Four frames share a full turn, 90 degrees apart, beginning with the unturned picture. The
    // turned frames are trimmed first because only the drawing is compared, not the room around
    // it.
    EXPECT_TRUE(same(trimmed(made[6].picture), _sources[0].picture));
    EXPECT_TRUE(same(trimmed(made[7].picture), picture({"rrr", "r..", "b.."}))) << "a quarter turn clockwise";
    EXPECT_TRUE(same(trimmed(made[8].picture), picture({"brr", "..r", "..r"})));

    EXPECT_TRUE(same(trimmed(made[10].picture), picture({"rb"})));
    // Twice the 2 x 1 source is 4 x 2 and fills its frame, so no trimming is needed here. The
    // middle frame is just as wide, since the sequence keeps one frame size, that of the largest
    // step.
    EXPECT_TRUE(same(made[12].picture, picture({"rrbb", "rrbb"})));
    EXPECT_EQ(made[11].picture.width, 4);

    EXPECT_TRUE(same(made[13].picture, _sources[3].picture));
    // Frame 0 is the source; after that every colour moves one place along the list and the last
    // wraps to the first: red to blue, blue to white, white to red. A third step would give the
    // source again, so three colours make three frames.
    EXPECT_TRUE(same(made[14].picture, picture({"bbww", "bbww", "rrrr"})));
    EXPECT_TRUE(same(made[15].picture, picture({"wwrr", "wwrr", "bbbb"})));
}

TEST_F(Recipes, RidgesWrapAtTheWidthAndAGlintCrossesAPicture)
{
    const auto made = run(
        "ridge Hills.png\nsize 48 20\nseed 5\ncell 12\nlow 4\nhigh 16\nfrom #ff0000\nto #0000ff\nrim #ffffff\n\n"
        "ridge Flat.png\nsize 8 6\nseed 5\ncell 8\nlow 3\nhigh 3\nfrom #ff0000\nto #ff0000\n\n"
        "glint Shine#.png\nsource Big.png\ncount 5\ncolour #00ff00\nwidth 2\n");
    ASSERT_EQ(made.size(), 2u + 5);
    // A crest per column within low..high, the rim on it, the body under
    // it and nothing above; the crest's step from the last column to the
    // first is no larger than its steps inside, so copies meet seamlessly.
    const Picture& hills = made[0].picture;
    std::vector<int> crest;
    for (int x = 0; x < hills.width; ++x) {
        // Counts the clear pixels from the top down, so the crest is the height less that count: 8
        // clear rows of 20 mean a crest of 12. The height bound ends the loop in an empty column,
        // whose crest of 0 then fails the assertion before the rim pixel is read from outside the
        // picture.
        int top = 0;
        while (top < hills.height && hills.at(x, top).a == 0) {
            ++top;
        }
        crest.push_back(hills.height - top);
        ASSERT_GE(crest.back(), 4) << x;
        ASSERT_LE(crest.back(), 16) << x;
        EXPECT_EQ(hills.at(x, top), kWhite) << x;
        // The body's blend has fully reached its second colour at the bottom row, whatever the
        // height of the crest above.
        EXPECT_EQ(hills.at(x, hills.height - 1), kBlue) << x;
    }
    // The lowest starts above any crest a picture 20 high can have, so the first column replaces
    // it.
    int steepest = 0, lowest = 99, highest = 0;
    // Stops one column early, so that the step from the last column back to the first stays out of
    // the steepest and can be measured against it below.
    for (size_t x = 0; x + 1 < crest.size(); ++x) {
        steepest = std::max(steepest, std::abs(crest[x + 1] - crest[x]));
        lowest = std::min(lowest, crest[x]);
        highest = std::max(highest, crest[x]);
    }
    EXPECT_LE(std::abs(crest.front() - crest.back()), steepest);
    EXPECT_GT(highest - lowest, 3) << "the crest rises and falls";
    // With low and high equal the crest cannot vary: 3 of the 6 rows are filled. No rim is given,
    // and the top row keeps the body's colour.
    EXPECT_TRUE(same(made[1].picture, picture({"........", "........", "........", "rrrrrrrr", "rrrrrrrr",
                                                "rrrrrrrr"})));
    // The glint: clean first and last frames, the band in between moving
    // right.
    EXPECT_EQ(made[2].name, "Shine0.png");
    EXPECT_TRUE(same(made[2].picture, _sources[3].picture));
    EXPECT_TRUE(same(made[6].picture, _sources[3].picture));
    // Gives the mean column of the pixels that the glint has partly tinted, or -1 if there are
    // none. In the source, green is 0 in red and blue and 255 in white, so a value in between can
    // come only from blending in the green glint. White stays at 255 when blended with it and does
    // not count.
    auto lit = [](const Picture& p) {
        int sum = 0, n = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                if (p.at(x, y).g > 0 && p.at(x, y).g < 255) {
                    sum += x;
                    ++n;
                }
            }
        }
        return n == 0 ? -1.0 : double(sum) / n;
    };
    // At 0 or more, the second frame does hold some of the band. Without this check the -1 of an
    // untouched frame would let the next comparison pass too easily.
    EXPECT_GE(lit(made[3].picture), 0.0);
    EXPECT_GT(lit(made[4].picture), lit(made[3].picture));
}

TEST_F(Recipes, ErrorsNameTheFileAndLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"sparkle A.png\nsource L.png\n", "Hud/Test.gen:1: unknown generator 'sparkle'"},
        {"mirror A.png\nsource L.png\nangle 90\n", "Hud/Test.gen:3: a mirror recipe has no parameter 'angle'"},
        {"gradient A.png\nsize 2 2\nfrom #000000\n", "Hud/Test.gen:1: the gradient recipe A.png needs 'to'"},
        {"gradient A.png\nsize 2\nfrom #000000\nto #000000\n", "Hud/Test.gen:2: 'size' takes 2 numbers"},
        {"ring A.png\nsize 0\ncolour #000000\n", "Hud/Test.gen:2: '0' is not a whole number from 1 to 4096"},
        {"ring A.png\nsize 4\ncolour red\n", "Hud/Test.gen:3: 'red' is not a colour"},
        {"mirror A.png\nsource Nobody.png\n", "Hud/Test.gen:1: no frame made before this recipe is Nobody.png"},
        {"mirror A.png\nsource Bird#.png\n", "Hud/Test.gen:1: a family source needs a name with '#'"},
        {"mirror A.png\nsource L.png\naxis diagonal\n", "Hud/Test.gen:3: 'axis' is horizontal or vertical"},
        {"rotate Turn.png\nsource L.png\ncount 4\n", "Hud/Test.gen:1: the sequence name Turn.png needs one run of 1 to 3 '#'"},
        {"rotate T##.png\nsource L.png\ncount 101\n", "Hud/Test.gen:1: the sequence T##.png has 101 frames, more than 2 digits"},
        {"tiles T#.png\nsource Big.png\nsize 3 1\n", "Hud/Test.gen:1: Big.png (4 x 3) is not a whole number of 3 x 1 tiles"},
        {"noise N.png\nsize 6 6\nseed 1\ncell 4\nfrom #000000\nto #ffffff\n", "Hud/Test.gen:1: the noise cell 4 must divide"},
        {"recolour A.png\nsource L.png\n", "Hud/Test.gen:1: a recolour recipe needs 'swap' or 'palettes'"},
        {"recolour A.png\nsource L.png\npalettes day night\n", "Hud/Test.gen:3: no shared palette 'night'"},
        {"mirror A.png\nsource L.png\n\nmirror A.png\nsource L.png\n", "Hud/Test.gen:4: frame A.png is made twice (first at Hud/Test.gen:1)"},
        {"mirror L.png\nsource Bird0.png\n", "Hud/Test.gen:1: frame L.png is made twice (first at L.art:1)"},
        {"mirror A.gif\nsource L.png\n", "Hud/Test.gen:1: 'A.gif' is not a frame name"},
        {"mirror A.png\nsource L.png\nsource L.png\n", "Hud/Test.gen:3: 'source' is given twice"},
        {"mirror\n", "Hud/Test.gen:1: expected a recipe line \"GENERATOR NAME\""},
        {"ridge R.png\nsize 10 8\nseed 1\ncell 4\nlow 1\nhigh 4\nfrom #000000\nto #ffffff\n",
         "Hud/Test.gen:1: the ridge cell 4 must divide the width"},
        {"ridge R.png\nsize 8 8\nseed 1\ncell 4\nlow 5\nhigh 4\nfrom #000000\nto #ffffff\n",
         "Hud/Test.gen:1: the ridge's crest must lie between"},
        {"glint G#.png\nsource L.png\ncount 2\ncolour #ffffff\n", "Hud/Test.gen:3: '2' is not a whole number from 3"},
    };
    for (const Case& c : cases) {
        std::string error;
        run(c.text, error);
        // Finding the text at position 0 means the message begins with it, so an entry may stop
        // before the end of a long message. An empty error, from a recipe wrongly accepted, does
        // not match and fails as well.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nfor: " << c.text;
    }
}

}  // namespace
