// The places a player meets first, built on a real context from the build's
// own archive for three words of "Seeds.txt": the first overworld area and
// the first room of dungeon 1. Every sprite they make finds its frame: the
// game logs "Invisible RenderComponent" for one that does not, and every
// render component shows a frame of the sheets.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "base/KitTypes.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "play/Game.h"
#include "world/World.h"

namespace {

constexpr int kFramesWindowSize = 400;

class AreaFrames : public gltest::ArchiveScene, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Without foes: the places are checked for their terrain, structures
        // and items.
        Game::setIntSetting("noFoes", 1);
        start(kFramesWindowSize, kFramesWindowSize, GetParam().c_str());
        forgetLines();
    }
    void TearDown() override
    {
        Game::setIntSetting("noFoes", 0);
        ArchiveScene::TearDown();
    }

    // Builds the current area: the complaints it logged (forgotten after),
    // and how many of its render components show a frame.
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
};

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
