// The places a player meets first, built on a real context from the game's
// own data and sheets for three words of "Seeds.txt": the first overworld
// area and the first room of dungeon 1. Every sprite they make finds its
// frame: the game logs "Invisible RenderComponent" for one that does not,
// and every render component shows a frame of the sheets.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/KitTypes.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "GLStateFixture.h"
#include "PlayScene.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetBuilder.h"
#include "halvaron_assets/SheetPacker.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "platform/GXFileUtils.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

constexpr int kFramesWindowSize = 400;
// The sheets an area of the overworld or a dungeon draws from: those every
// screen loads, and the hero's.
const char* const kFramesSheets[] = {"Hud", "Buttons", "Backgrounds", "32", "NoShadow", "Shadow", "Vod"};

class AreaFrames : public gltest::GLFixture, public ::testing::WithParamInterface<std::string> {
protected:
    static void SetUpTestSuite()
    {
        _sheets = std::make_unique<testsupport::TempDir>();
        assets::PaletteLibrary palettes(std::string(HALVARON_SOURCE_DIR) + "/assets/art/palettes");
        for (const char* sheetName : kFramesSheets) {
            std::vector<assets::ArtFrame> frames;
            std::string error;
            ASSERT_TRUE(assets::readSheetSources(std::string(HALVARON_SOURCE_DIR) + "/assets/art/" + sheetName,
                                                 palettes, frames, error))
                << error;
            assets::PackedSheet sheet;
            ASSERT_TRUE(assets::packSheet(sheetName, frames, sheet, error)) << error;
            std::string png;
            ASSERT_TRUE(assets::encodePng(sheet.page, png, error)) << error;
            testsupport::writeFile(_sheets->file(std::string(sheetName) + ".png"), png);
            testsupport::writeFile(_sheets->file(std::string(sheetName) + ".plist"), assets::sheetPlist(sheet));
        }
    }
    static void TearDownTestSuite() { _sheets.reset(); }

    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_NE(openAttached(kFramesWindowSize, kFramesWindowSize), nullptr);
        gltest::keepGLDriverLoaded();
        gx::GL::invalidateStateCache();
        testsupport::useHandClock(true);
        _searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
        gx::FileUtils::getInstance()->setSearchPaths(
            {std::string(HALVARON_SOURCE_DIR) + "/assets/data/", std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/",
             _sheets->path() + "/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        for (const char* sheetName : kFramesSheets) {
            gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_sheets->file(std::string(sheetName) + ".plist"));
        }
        // Without foes: the places are checked for their terrain, structures
        // and items.
        Game::setIntSetting("noFoes", 1);
        World::setVerbosity(-1);
        World::init();
        ASSERT_NE(gltest::startPlayScene(GetParam().c_str()), nullptr) << GetParam();
        forgetLines();
    }
    void TearDown() override
    {
        gltest::endPlayScene();
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        Game::setIntSetting("noFoes", 0);
        Game::getSaves().clear();
        GameLocal::settingsDirty = false;
        gx::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        testsupport::useHandClock(false);
        gx::SpriteFrameCache::destroyInstance();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        GLFixture::TearDown();
    }

    // The complaints of the build just made, and how many of the area's
    // render components show a frame; the lines are forgotten after.
    std::vector<std::string> buildAndListMissing(int& shown)
    {
        World::createArea();
        std::vector<std::string> missing;
        for (const std::string& line : lines()) {
            if (line.find("Invisible RenderComponent") != std::string::npos) {
                missing.push_back(line);
            }
        }
        forgetLines();
        shown = 0;
        for (uint32_t eid : Area::area().entities) {
            if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
                continue;
            }
            const RenderComponent& render = System::Ent::getRender(eid);
            if (render.sprite != nullptr && render.sprite->getTexture() != nullptr &&
                render.sprite->getTextureRect().size.width > 0) {
                ++shown;
            }
        }
        return missing;
    }

    static std::unique_ptr<testsupport::TempDir> _sheets;
    std::vector<std::string> _searchPaths;
};

std::unique_ptr<testsupport::TempDir> AreaFrames::_sheets;

// The first words of "Seeds.txt", the seeds a player is offered first.
std::vector<std::string> framesSeeds(size_t count)
{
    std::ifstream in(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Seeds.txt");
    std::vector<std::string> words;
    for (std::string word; words.size() < count && in >> word;) {
        words.push_back(word);
    }
    return words;
}

TEST_P(AreaFrames, TheFirstAreaAndTheFirstRoomOfDungeonOneShowAFrameForEverySprite)
{
    const std::string& seed = GetParam();
    Area::createMainHero(10, 9);
    int shown = 0;
    EXPECT_EQ(buildAndListMissing(shown), std::vector<std::string>()) << seed << ": the first overworld area";
    EXPECT_GT(shown, 20) << seed << ": the first overworld area shows few sprites";

    Area::area().deleteEntities();
    ASSERT_TRUE(World::setPos(World::getStartPos(1))) << seed << ": dungeon 1 has no first room";
    EXPECT_EQ(buildAndListMissing(shown), std::vector<std::string>()) << seed << ": the first room of dungeon 1";
    EXPECT_GT(shown, 20) << seed << ": the first room of dungeon 1 shows few sprites";
}

INSTANTIATE_TEST_SUITE_P(Seeds, AreaFrames, ::testing::ValuesIn(framesSeeds(3)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
