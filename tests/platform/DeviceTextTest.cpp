// System-font text rendered with Debian's DejaVu and FreeFont faces: line
// breaking, bitmap sizes, alignment, font lookup (cross-checked with
// fc-match), and the screen density under an Xvfb of known DPI.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "PlatformFixture.h"
#include "platform/GXBitmapDC.h"
#include "platform/GXCommon.h"
#include "runtime/gxTypes.h"
#include "support/TestSupport.h"

extern char** environ;

using gx::BitmapDC;
using gx::Device;
using gx::LineBreakLine;
using platformtest::FileAccessTest;
using platformtest::run;
using Align = gx::Device::TextAlign;

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Rendered {
    gx::Data pixels;
    int width = -1;
    int height = -1;
    bool premultiplied = false;

    unsigned char at(int x, int y, int channel) const
    {
        return pixels.getBytes()[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(channel)];
    }
};

Rendered render(const char* text, float width = 0, float height = 0, Align align = Align::TOP_LEFT,
                const std::string& font = kDejaVu, int size = 20)
{
    gx::FontDefinition definition;
    definition._fontName = font;
    definition._fontSize = size;
    definition._dimensions = gx::Size(width, height);
    Rendered out;
    out.pixels = Device::getTextureDataForText(text, definition, align, out.width, out.height, out.premultiplied);
    return out;
}

class DeviceText : public FileAccessTest {
protected:
    void TearDown() override
    {
        if (_face != nullptr) {
            FT_Done_Face(_face);
        }
        FileAccessTest::TearDown();
    }

    // Lays text out in DejaVu Sans at 20 pixels; the lines stay in the
    // shared renderer until its next use.
    const std::vector<LineBreakLine>& layOut(const char* text, int maxWidth)
    {
        BitmapDC& dc = BitmapDC::sharedBitmapDC();
        if (_face == nullptr) {
            _face = dc.openFace(kDejaVu, 20);
        }
        EXPECT_NE(_face, nullptr);
        EXPECT_TRUE(dc.divideString(_face, text, maxWidth, 0));
        return dc.lines();
    }

    FT_UInt glyphOf(char c) { return FT_Get_Char_Index(_face, static_cast<FT_ULong>(c)); }

    std::vector<FT_UInt> glyphsOf(const LineBreakLine& line)
    {
        std::vector<FT_UInt> indexes;
        for (const auto& glyph : line.glyphs) {
            indexes.push_back(glyph.glyphIndex);
        }
        return indexes;
    }

    std::vector<FT_UInt> glyphsOf(const char* text)
    {
        std::vector<FT_UInt> indexes;
        for (const char* c = text; *c != '\0'; ++c) {
            indexes.push_back(glyphOf(*c));
        }
        return indexes;
    }

    FT_Face _face = nullptr;
};

TEST_F(DeviceText, NewlinesMakeLinesAndAnEndingNewlineMakesNone)
{
    const std::vector<LineBreakLine>& lines = layOut("a\n\nb", 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(glyphsOf(lines[0]), glyphsOf("a"));
    EXPECT_TRUE(lines[1].glyphs.empty());
    EXPECT_EQ(lines[1].lineWidth, 0);
    EXPECT_EQ(glyphsOf(lines[2]), glyphsOf("b"));
    EXPECT_EQ(layOut("a\n", 0).size(), 1u);

    // Each line adds one line height to the bitmap.
    const int one = render("a").height;
    const int two = render("a\nb").height;
    const int three = render("a\n\nb").height;
    EXPECT_GT(two, one);
    EXPECT_EQ(three - two, two - one);
    EXPECT_EQ(render("a\n").height, one);
}

TEST_F(DeviceText, WithoutAWidthOnlyNewlinesBreak)
{
    const char* text = "the quick brown fox jumps over the lazy dog";
    const std::vector<LineBreakLine>& lines = layOut(text, 0);
    ASSERT_EQ(lines.size(), 1u);
    const int lineWidth = lines[0].lineWidth;
    EXPECT_EQ(lines[0].glyphs.size(), 35u);  // blanks place no glyph
    const Rendered bitmap = render(text);
    EXPECT_EQ(bitmap.width, lineWidth);
    EXPECT_EQ(render(text, float(lineWidth + 30)).width, lineWidth + 30);
}

TEST_F(DeviceText, BreaksAtBlanksHyphensAndInsideLongWords)
{
    // A word longer than the width breaks just before the glyph that would
    // pass it; that glyph starts the next line at its own bearing.
    const std::vector<LineBreakLine> whole = layOut("abcdefghij", 0);
    const int width = whole[0].lineWidth / 2;
    const std::vector<LineBreakLine> broken = layOut("abcdefghij", width);
    ASSERT_GE(broken.size(), 2u);
    const size_t kept = broken[0].glyphs.size();
    EXPECT_LE(broken[0].lineWidth, width);
    EXPECT_GT(whole[0].glyphs[kept].paintPosition + whole[0].glyphs[kept].glyphWidth, width);
    EXPECT_EQ(broken[1].glyphs[0].glyphIndex, whole[0].glyphs[kept].glyphIndex);
    EXPECT_EQ(broken[1].glyphs[0].paintPosition, 0);

    // A blank lets the whole next word move down.
    const std::vector<LineBreakLine> words = layOut("hello world", 0);
    const std::vector<LineBreakLine> atBlank = layOut("hello world", words[0].glyphs[7].paintPosition);
    ASSERT_EQ(atBlank.size(), 2u);
    EXPECT_EQ(glyphsOf(atBlank[0]), glyphsOf("hello"));
    EXPECT_EQ(glyphsOf(atBlank[1]), glyphsOf("world"));

    // After a hyphen the break carries the hyphen down with the rest.
    const std::vector<LineBreakLine> hyphened = layOut("well-known", 0);
    const int inSecondHalf = hyphened[0].glyphs[8].paintPosition + hyphened[0].glyphs[8].glyphWidth - 1;
    const std::vector<LineBreakLine> atHyphen = layOut("well-known", inSecondHalf);
    ASSERT_EQ(atHyphen.size(), 2u);
    EXPECT_EQ(glyphsOf(atHyphen[0]), glyphsOf("well"));
    EXPECT_EQ(glyphsOf(atHyphen[1]), glyphsOf("-known"));
    EXPECT_EQ(atHyphen[1].glyphs[0].paintPosition, 0);
}

TEST_F(DeviceText, BitmapsAreWhitePremultipliedByCoverage)
{
    const Rendered text = render("Halvaron", 0, 0, Align::CENTER, kDejaVu, 24);
    ASSERT_FALSE(text.pixels.isNull());
    EXPECT_TRUE(text.premultiplied);
    ASSERT_EQ(text.pixels.getSize(), int64_t(text.width) * text.height * 4);
    int inked = 0;
    int partial = 0;
    for (int y = 0; y < text.height; ++y) {
        for (int x = 0; x < text.width; ++x) {
            const unsigned char a = text.at(x, y, 3);
            EXPECT_TRUE(text.at(x, y, 0) == a && text.at(x, y, 1) == a && text.at(x, y, 2) == a);
            inked += a != 0;
            partial += a != 0 && a != 255;
        }
    }
    EXPECT_GT(inked, 100);
    EXPECT_GT(partial, 0);  // anti-aliased edges

    // Twice the size, about twice the height.
    const int small = render("Hx", 0, 0, Align::TOP_LEFT, kDejaVu, 20).height;
    const int large = render("Hx", 0, 0, Align::TOP_LEFT, kDejaVu, 40).height;
    EXPECT_NEAR(large, 2 * small, 2);
}

TEST_F(DeviceText, CentringMovesEachLineAndTheBlock)
{
    // The blank middle line keeps the two inked lines' rows apart.
    const char* text = "ab\n\nabcdef";
    const int firstWidth = render("ab").width;
    const int lastWidth = render("abcdef").width;
    const int oneLine = render("ab").height;
    const int textHeight = render(text).height;
    const int width = 200;
    const int height = 150;
    const Rendered topLeft = render(text, width, height, Align::TOP_LEFT);
    const Rendered centred = render(text, width, height, Align::CENTER);
    ASSERT_EQ(centred.width, width);
    ASSERT_EQ(centred.height, height);
    std::vector<unsigned char> expected(size_t(width) * height * 4, 0);
    const int down = (height - textHeight) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (topLeft.at(x, y, 3) == 0) {
                continue;
            }
            const int across = (width - (y < oneLine ? firstWidth : lastWidth)) / 2;
            ASSERT_LT(y + down, height);
            for (int c = 0; c < 4; ++c) {
                expected[(size_t(y + down) * width + size_t(x + across)) * 4 + size_t(c)] = topLeft.at(x, y, c);
            }
        }
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), centred.pixels.getBytes()));

    // Bottom-right puts the last line's right edge at the bitmap's.
    const Rendered bottomRight = render("abcdef", width, height, Align::BOTTOM_RIGHT);
    int rightmost = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (bottomRight.at(x, y, 3) != 0) {
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_GE(rightmost, width - 3);
}

TEST_F(DeviceText, FontsAreFoundByFileNameOrByFamily)
{
    BitmapDC& dc = BitmapDC::sharedBitmapDC();
    // An unknown family falls back to fontconfig's best match.
    run("fc-match -f '%{file}' 'NoSuchFamilyAtAll' > '" + _dir.file("match.txt") + "'");
    EXPECT_EQ(dc.getFontFile("NoSuchFamilyAtAll"), testsupport::readFile(_dir.file("match.txt")));
    run("fc-match -f '%{file}' 'DejaVu Sans' > '" + _dir.file("dejavu.txt") + "'");
    EXPECT_EQ(dc.getFontFile("DejaVu Sans"), testsupport::readFile(_dir.file("dejavu.txt")));

    // A ".ttf" name is found through the file utilities' search paths, and
    // kept by the name as given.
    put("fonts/Ours.TTF", testsupport::readFile(kDejaVu));
    _files->setSearchPaths({_dir.file("fonts/")});
    EXPECT_EQ(dc.getFontFile("Ours.TTF"), _dir.file("fonts/Ours.TTF"));
    std::filesystem::remove(_dir.file("fonts/Ours.TTF"));
    EXPECT_EQ(dc.getFontFile("Ours.TTF"), _dir.file("fonts/Ours.TTF"));

    // A font whose file does not open draws with the fallback face.
    put("fonts/Broken.ttf", "not a font");
    EXPECT_FALSE(render("text", 0, 0, Align::TOP_LEFT, "Broken.ttf").pixels.isNull());
}

TEST_F(DeviceText, NothingToDrawLeavesTheOutputsAlone)
{
    Rendered empty = render("");
    EXPECT_TRUE(empty.pixels.isNull());
    EXPECT_EQ(empty.width, -1);
    EXPECT_EQ(empty.height, -1);
    EXPECT_FALSE(empty.premultiplied);
    // A text cut inside a UTF-8 sequence ends there.
    EXPECT_EQ(render("ab\xE2").width, render("ab").width);
}

// ---- the screen's density --------------------------------------------------------------------

// Starts an Xvfb of the given DPI on a free display; its number, or -1.
int startXvfb(int dpi, pid_t* pid)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string dpiText = std::to_string(dpi);
    const char* const argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-dpi", dpiText.c_str(), "-screen", "0",
                                "1280x1024x24", "-nolisten", "tcp", nullptr};
    const int failed = posix_spawnp(pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (failed == 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    return failed == 0 && !number.empty() ? std::atoi(number.c_str()) : -1;
}

// getDPI in a child process, which measures afresh; DISPLAY set to display,
// or unset for null.
int dpiInChild(const char* display)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        if (display != nullptr) {
            setenv("DISPLAY", display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        _exit(Device::getDPI());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DeviceDpi, MeasuredFromTheScreenOrNinetySixWithoutOne)
{
    for (int dpi : {96, 144}) {
        pid_t server = 0;
        const int display = startXvfb(dpi, &server);
        ASSERT_GE(display, 0) << "Xvfb did not start";
        EXPECT_EQ(dpiInChild((":" + std::to_string(display)).c_str()), dpi);
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    EXPECT_EQ(dpiInChild(nullptr), 96);
    EXPECT_EQ(dpiInChild(":65000"), 96);  // no server there
}

TEST(DeviceServices, LuaLogWritesALineAndTheSensorCallsDoNothing)
{
    testing::internal::CaptureStdout();
    gx::LuaLog("from a script");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "from a script\n");
    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerInterval(0.5f);
    Device::setKeepScreenOn(true);
    Device::vibrate(1.0f);
}

}  // namespace
