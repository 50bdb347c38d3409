// The archive the build made from assets/ and the checksum list the program
// is built with: what start-up and the first screen read is there, the
// archive keeps the game's rules, and the list gives its expected value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/Constants.h"
#include "services/FileUtilsZip.h"
#include "services/Kit_checksum.h"
#include "base/Kit_parse.h"
#include "ToolTestSupport.h"
#include "base/ValTree.h"
#include "halvaron_assets/ChecksumList.h"
#include "platform/GXImage.h"
#include "support/TestSupport.h"

namespace {

// The built archive installed as the game installs it, with the build folder
// as the game root.
class StarterSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto files = std::make_unique<FileUtilsZip>(HALVARON_ASSETS_ARCHIVE, kRoot);
        ASSERT_TRUE(files->init());
        ASSERT_TRUE(files->loadFiles()) << HALVARON_ASSETS_ARCHIVE;
        gx::FileUtils::setDelegate(files.release());
    }
    void TearDown() override { gx::FileUtils::destroyInstance(); }

    static std::string text(const std::string& name)
    {
        return gx::FileUtils::getInstance()->getStringFromFile(name);
    }
    static ValTree tree(const std::string& name)
    {
        ValTree tree;
        tree.parseData(text(name));
        return tree;
    }
    static std::vector<std::string> lines(const std::string& name)
    {
        std::vector<std::string> out;
        split(text(name), '\n', out, true);
        return out;
    }

    static constexpr const char* kRoot = HALVARON_BINARY_DIR "/";
};

}  // namespace

TEST_F(StarterSet, HoldsTheTextsAndListsStartUpReads)
{
    const ValTree strings = tree("Strings-en.txt");
    for (const char* key : {"menuCorrupt", "menuCorruptTitle", "version", "presents", "menuHealth"}) {
        EXPECT_FALSE(strings.getChild(key).getStr().empty()) << key;
    }
    // The corruption message shows both values, on lines of their own: the
    // box breaks the text at each "|".
    const std::string& corrupt = strings.getChild("menuCorrupt").getStr();
    EXPECT_NE(corrupt.find('#'), std::string::npos);
    EXPECT_NE(corrupt.find('$'), std::string::npos);
    EXPECT_NE(corrupt.find('|'), std::string::npos);
    EXPECT_NE(strings.getChild("version").getStr().find('#'), std::string::npos);

    int goldEnds = 0;
    for (const std::string& line : lines("Backers.txt")) {
        goldEnds += line.find(kLastGoldBacker) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(goldEnds, 1);

    int seeds = 0;
    for (const std::string& line : lines("Seeds.txt")) {
        seeds += line.size() == 6 ? 1 : 0;
    }
    EXPECT_GE(seeds, 3);

    EXPECT_GT(tree("Profanity.txt").size(), 0);
}

TEST_F(StarterSet, CommonProfilesSheetsHoldTheFallbackFrames)
{
    const ValTree common = tree("Common.txt");
    const ValTree& sheets = common.getChild("spritesheets");
    ASSERT_GT(sheets.size(), 0);
    bool pixel = false;
    bool empty = false;
    for (const ValTree& sheet : sheets) {
        SCOPED_TRACE(sheet.getKey());
        const gx::ValueMap plist = gx::FileUtils::getInstance()->getValueMapFromFile(sheet.getKey());
        ASSERT_EQ(plist.count("frames"), 1u);
        const gx::ValueMap& frames = plist.at("frames").asValueMap();
        const gx::ValueMap& metadata = plist.at("metadata").asValueMap();
        EXPECT_EQ(metadata.at("format").asInt(), 2);
        const gx::Data png = gx::FileUtils::getInstance()->getDataFromFile(metadata.at("textureFileName").asString());
        gx::Image image;
        ASSERT_TRUE(image.initWithImageData(png.getBytes(), png.getSize()));
        ASSERT_TRUE(image.hasAlpha());

        // The pixel at the middle of a frame, read from the decoded texture.
        auto alphaOf = [&](const std::string& name) {
            const std::string rect = frames.at(name).asValueMap().at("frame").asString();
            int x = 0, y = 0, w = 0, h = 0;
            EXPECT_EQ(std::sscanf(rect.c_str(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h), 4) << rect;
            const unsigned char* p = image.getData() + (size_t(y + h / 2) * image.getWidth() + x + w / 2) * 4;
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        if (frames.count("Pixel.png") != 0) {
            pixel = true;
            EXPECT_EQ(alphaOf("Pixel.png"), (std::vector<int>{255, 255, 255, 255}));
        }
        if (frames.count("Empty.png") != 0) {
            empty = true;
            EXPECT_EQ(alphaOf("Empty.png")[3], 0);
        }
    }
    EXPECT_TRUE(pixel);
    EXPECT_TRUE(empty);
}

TEST_F(StarterSet, ArchiveKeepsTheGamesRules)
{
    const std::vector<tooltest::Entry> entries =
        tooltest::readArchive(testsupport::readFile(HALVARON_ASSETS_ARCHIVE));
    ASSERT_FALSE(entries.empty());
    for (const tooltest::Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_LT(entry.name.size(), 256u);
        EXPECT_EQ(entry.readResult, gx::UNZ_OK);
        const std::string extension = entry.name.substr(entry.name.rfind('.'));
        const bool stored = extension == ".ogg" || extension == ".bank" || extension == ".png";
        EXPECT_EQ(entry.info.compressionMethod, stored ? 0u : 8u);
        // Every entry sits where the game looks for its bare name.
        EXPECT_EQ(FileUtilsZip::entryNameFor(entry.name.substr(entry.name.rfind('/') + 1)), entry.name);
    }
    std::string output;
    EXPECT_EQ(tooltest::capture("unzip -tq " + tooltest::quoted(HALVARON_ASSETS_ARCHIVE), output), 0) << output;
}

TEST_F(StarterSet, ProgramsListGivesItsExpectedValueOverTheArchive)
{
    std::vector<std::string> entries;
    std::string error;
    ASSERT_TRUE(assets::listArchive(HALVARON_ASSETS_ARCHIVE, entries, error)) << error;
    const std::vector<std::string>& list = Kit::getChecksumList();
    EXPECT_EQ(list, assets::checksumList(entries));
    EXPECT_NE(std::find(list.begin(), list.end(), "Assets/Data/Strings-en.txt"), list.end());
    // As start-up runs it: paths below the game root, served by the archive.
    EXPECT_EQ(Kit::checksumFiles(list, kRoot), Kit::getExpectedChecksum());
}
