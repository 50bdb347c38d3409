// "halvaron_assets sheets" run as the build runs it, on a small art tree:
// every sheet the game loads, placeholders for sheets without sources, the
// icon, byte-identical rebuilds, a change rebuilding only its own sheet, and
// the refusals that keep the frame cache's one name space sound.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "halvaron_assets/SheetBuilder.h"
#include "support/TestSupport.h"
#include "ToolTestSupport.h"

using testsupport::readFile;
using testsupport::writeFile;
using tooltest::quoted;
using tooltest::runTool;

namespace {

// Makes a 64 x 64 icon source, the size the command insists on, with a white top row over a plain
// fill. The fill must be a character of the palette written here, b or w.
std::string iconArt(char fill = 'b')
{
    std::string text = "palette\nb #203040\nw #ffffff\n\nframe icon.png\n";
    for (int y = 0; y < 64; ++y) {
        text += std::string(64, y == 0 ? 'w' : fill) + "\n";
    }
    return text;
}

// Gives each test its own small art tree and the helpers to run the tool on it. Googletest makes a
// new fixture for each test, so files changed by one are not seen by another.
class SheetsCommand : public ::testing::Test {
protected:
    // Only Hud and Bosses get sources: two frames in Hud, two drawn in Bosses and two more
    // mirrored from those. The mirror file sits in a subfolder and refers to frames of another
    // file. The README at the root must be passed over.
    void SetUp() override
    {
        art("palettes/base.pal", "k #000000\nw #ffffff\n");
        art("Hud/Basics.art", "palette\nuse base\n\nframe Pixel.png repeat\nw\n\nframe Empty.png\n.\n");
        art("Bosses/Eye.art", "palette\nuse base\nr #ff0000\n\nframe Eye0.png\n.k.\nkrk\n.k.\n\nframe Eye1.png\n.r.\n");
        art("Bosses/parts/Spin.gen", "mirror EyeBack#.png\nsource Eye#.png\n");
        art("icon.art", iconArt());
        art("README.md", "not a source");
    }
    void art(const std::string& path, const std::string& text) { writeFile(_dir.file("art/" + path), text); }

    // Runs the command into out/; its output.
    std::string sheets(int expectedStatus = 0, const std::string& out = "out")
    {
        // Uses EXPECT rather than ASSERT, because a fatal assertion can't be used in a function
        // that returns a value. A wrong exit status is recorded and the caller still gets the
        // output.
        std::string output;
        EXPECT_EQ(runTool("sheets --icon " + quoted(_dir.file(out + "/icon.png")) + " " + quoted(_dir.file("art")) +
                              " " + quoted(_dir.file(out)), output), expectedStatus) << output;
        return output;
    }
    std::string out(const std::string& name) { return readFile(_dir.file("out/" + name)); }
    // Gives the modification time in nanoseconds, since a rewrite within the same second would not
    // show in whole seconds.
    static long long modified(const std::string& path)
    {
        struct stat info{};
        stat(path.c_str(), &info);
        return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    }

    testsupport::TempDir _dir;
};

TEST_F(SheetsCommand, BuildsEverySheetWithPlaceholdersAndTheIcon)
{
    const std::string report = sheets();
    // The loop and the totals below count on 17 sheets, so a changed list stops the test here.
    ASSERT_EQ(assets::sheetNames().size(), 17u);
    for (const std::string& sheet : assets::sheetNames()) {
        const std::string plist = out(sheet + ".plist");
        EXPECT_NE(plist.find("<string>" + sheet + ".png</string>"), std::string::npos) << sheet;
        EXPECT_EQ(out(sheet + ".png").substr(1, 3), "PNG") << sheet;
        // These two are the sheets with sources in the fixture. The check works both ways: the
        // others must have a placeholder frame and these must not.
        const bool placeholder = sheet != "Hud" && sheet != "Bosses";
        EXPECT_EQ(plist.find("<key>" + sheet + "Placeholder.png</key>") != std::string::npos, placeholder) << sheet;
        EXPECT_NE(report.find("  " + sheet + " "), std::string::npos) << report;
    }
    const std::string bosses = out("Bosses.plist");
    // The mirrored frames keep the numbers of their sources, so Eye0 and Eye1 give EyeBack0 and
    // EyeBack1.
    for (const char* frame : {"Eye0.png", "Eye1.png", "EyeBack0.png", "EyeBack1.png"}) {
        EXPECT_NE(bosses.find(std::string("<key>") + frame + "</key>"), std::string::npos) << frame;
    }
    // The total is 15 placeholders, 2 frames in Hud and 4 in Bosses; the icon is not counted.
    EXPECT_NE(report.find("17 sheets, 21 frames, 17 rebuilt"), std::string::npos) << report;
    const std::string icon = out("icon.png");
    ASSERT_GT(icon.size(), 24u);
    EXPECT_EQ(icon.substr(12, 4), "IHDR");
    // Width and height are big-endian, and 0x40 is 64. The length 8 is passed because the text
    // starts with a zero byte, which would otherwise end it at once.
    EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x40", 8));  // 64 x 64
}

TEST_F(SheetsCommand, RebuildsAreByteIdenticalAndAChangeRebuildsOnlyItsSheet)
{
    sheets();
    // A second, empty output folder has nothing to reuse, so every sheet is really built again.
    sheets(0, "again");
    for (const std::string& sheet : assets::sheetNames()) {
        for (const char* extension : {".png", ".plist"}) {
            EXPECT_EQ(out(sheet + extension), readFile(_dir.file("again/" + sheet + extension))) << sheet;
        }
    }
    std::map<std::string, long long> before;
    // Takes in every file of the folder, so the icon and the hidden files are also checked for
    // rewriting.
    for (const auto& entry : std::filesystem::directory_iterator(_dir.file("out"))) {
        before[entry.path().filename().string()] = modified(entry.path().string());
    }
    const std::string hud = out("Hud.png");
    const std::string bossesPng = out("Bosses.png");
    // One character: the eye's pupil turns white.
    art("Bosses/Eye.art", "palette\nuse base\nr #ff0000\n\nframe Eye0.png\n.k.\nkwk\n.k.\n\nframe Eye1.png\n.r.\n");
    const std::string report = sheets();
    EXPECT_NE(report.find("1 rebuilt"), std::string::npos) << report;
    EXPECT_NE(out("Bosses.png"), bossesPng);
    for (const auto& [name, time] : before) {
        // Files whose names start with "Bosses." and the sheet's hidden sources file may change;
        // the rest must keep their times.
        if (name.rfind("Bosses.", 0) != 0 && name != ".Bosses.sources") {
            EXPECT_EQ(modified(_dir.file("out/" + name)), time) << name << " was rewritten";
        }
    }
    // A shared palette belongs to every sheet.
    art("palettes/base.pal", "k #000000\nw #fffffe\n");
    // Placeholder sheets are rebuilt as well, hence 17 and not 2.
    EXPECT_NE(sheets().find("17 rebuilt"), std::string::npos);
    // The Hud page changes because its Pixel.png is drawn with the palette's w.
    EXPECT_NE(out("Hud.png"), hud);
}

TEST_F(SheetsCommand, RefusalsNameTheCauseAndWriteNothing)
{
    struct Case {
        const char* path;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"Vod/Pixel.art", "palette\nw #ffffff\n\nframe Pixel.png\nw\n",
         "frame Pixel.png is made twice: "},
        {"Vod/Eye.art", "palette\nw #ffffff\n\nframe Eye3.png\nw\n",
         "family Eye#.png has a gap: no Eye2.png before Eye3.png"},
        {"Buton/Typo.art", "", "Buton: not a sheet folder (the sheets are 32, Backgrounds, "},
        {"Vod/notes.txt", "", "Vod/notes.txt: not an art source"},
        {"Vod/Bad.art", "palette\nw #ffffff\n\nframe A.png\nwq\n", "Vod/Bad.art:5: unknown character 'q'"},
        {"icon.art", "palette\nw #ffffff\n\nframe icon.png\nw\n", "the icon's source holds one frame icon.png of 64 x 64"},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy, so one bad file can't cause the next case's error.
        testsupport::TempDir dir;
        std::filesystem::copy(_dir.file("art"), dir.file("art"), std::filesystem::copy_options::recursive);
        writeFile(dir.file("art/" + std::string(c.path)), c.text);
        std::string output;
        EXPECT_EQ(runTool("sheets --icon " + quoted(dir.file("out/icon.png")) + " " + quoted(dir.file("art")) + " " +
                              quoted(dir.file("out")), output), 1) << c.path;
        EXPECT_NE(output.find(c.error), std::string::npos) << output;
        // The output folder must not even be created, so the checks have to finish before the
        // first write.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << c.path;
    }
}

}  // namespace

TEST_F(SheetsCommand, ContactPageHoldsOneStylesFramesAndTimesEachSheet)
{
    art("32/style-7.art", "palette\nr #ff0000\n\nframe Wall70.png\nrr\nrr\n\nframe Wall71.png\nr\n");
    // These frames are made from style 7 but by a source named style-8, so they must stay off the
    // style 7 page.
    art("32/style-8.gen", "mirror Wall8#.png\nsource Wall7#.png\n");
    std::string output;
    const std::string page = _dir.file("style-7.png");
    ASSERT_EQ(runTool("sheets --contact 7 " + quoted(page) + " " + quoted(_dir.file("art")) + " " +
                          quoted(_dir.file("out")), output), 0) << output;
    EXPECT_NE(output.find("the 2 frames of style 7"), std::string::npos) << output;
    EXPECT_NE(output.find(" ms"), std::string::npos) << "each sheet's line gives its time: " << output;
    // Two frames on a dark ground: 2-pixel gaps round frames of 2 and 1 pixels.
    const std::string png = readFile(page);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Reads a big-endian number from the PNG header, where the width starts at byte 16 and the
    // height at byte 20.
    auto word = [&png](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    // Gap, frame of 2, gap, frame of 1, gap: 9 pixels across. The height is set by the taller
    // frame, 2 + 2 + 2 = 6.
    EXPECT_EQ(word(16), 2u + 2 + 2 + 1 + 2) << "width";
    EXPECT_EQ(word(20), 2u + 2 + 2) << "height";

    EXPECT_EQ(runTool("sheets --contact 9 " + quoted(page) + " " + quoted(_dir.file("art")) + " " +
                          quoted(_dir.file("out")), output), 1);
    EXPECT_NE(output.find("no frame is made by a source named style-9"), std::string::npos) << output;

    // A whole sheet's page takes every source of its folder and nothing of
    // the others: here the two style-7 frames, the mirrored one and the
    // sheet's own.
    art("32/Extra.art", "palette\nr #ff0000\n\nframe Lamp.png\nr\n");
    const std::string sheetPage = _dir.file("sheet-32.png");
    ASSERT_EQ(runTool("sheets --contact-sheet 32 " + quoted(sheetPage) + " " + quoted(_dir.file("art")) + " " +
                          quoted(_dir.file("out")), output), 0) << output;
    // Wall70, Wall71, their two mirrored copies and Lamp make five.
    EXPECT_NE(output.find("the 5 frames of sheet 32"), std::string::npos) << output;
    // The tree has no sources for Shadow, so asking for its page is an error and not an empty
    // picture.
    EXPECT_EQ(runTool("sheets --contact-sheet Shadow " + quoted(sheetPage) + " " + quoted(_dir.file("art")) + " " +
                          quoted(_dir.file("out")), output), 1);
    EXPECT_NE(output.find("no frame is made by the sheet Shadow"), std::string::npos) << output;
}
