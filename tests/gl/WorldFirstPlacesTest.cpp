// The places a player meets first, built on a real context from the build's
// own archive for three words of "Seeds.txt": every overworld area and every
// room of dungeon 1. Every sprite they make finds its frame (the game logs
// "Invisible RenderComponent" to its log for one that does not) and every
// entity its template (it logs "No entity template" for one that does not).
// The areas are built, never drawn: drawing adds nothing to what is looked
// up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "base/KitTypes.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "play/Game.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

// A small window: an area paints its dirt texture the size of the window,
// which is most of an area's build and looks nothing up; 128 x 112 still
// makes the texture's shared noise fields (at least 128 a side with the
// margins).
constexpr int kFramesWindowWidth = 128;
constexpr int kFramesWindowHeight = 112;

class AreaFrames : public gltest::ArchiveScene, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Without foes: the places are checked for their terrain, structures
        // and items.
        Game::setIntSetting("noFoes", 1);
        start(kFramesWindowWidth, kFramesWindowHeight, GetParam().c_str());
        forgetLines();
    }
    void TearDown() override
    {
        Game::setIntSetting("noFoes", 0);
        ArchiveScene::TearDown();
    }

    // Builds the current area: how many of its render components show a
    // frame.
    static int buildAndCountShown()
    {
        World::createArea();
        int shown = 0;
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
        return shown;
    }
};

// The n-th word of "Seeds.txt" (the seeds a player is offered first), as
// the one value of a suite; "" when the file has fewer words.
std::vector<std::string> framesSeed(size_t n)
{
    std::ifstream in(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Seeds.txt");
    std::vector<std::string> words;
    for (std::string word; words.size() <= n && in >> word;) {
        words.push_back(word);
    }
    return {words.size() > n ? words[n] : std::string()};
}

// The areas of level z, in the order the world made them.
std::vector<V3i> levelAreas(int z)
{
    std::vector<V3i> found;
    for (const AreaMap::Entry& entry : worldstate::world.areas) {
        if (entry.second.pos.z == z) {
            found.push_back(entry.second.pos);
        }
    }
    return found;
}

std::string posText(const V3i& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// The templates the manifest lists as still owed (its "template" section's
// entries marked "owed"): the content work that makes them removes them.
std::set<std::string> owedTemplates()
{
    std::ifstream in(std::string(HALVARON_SOURCE_DIR) + "/assets/required.txt");
    std::set<std::string> owed;
    bool templates = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '\t' && line[0] != '/') {
            templates = line == "template";
            continue;
        }
        std::istringstream words(line);
        std::string name;
        std::string group;
        std::string mark;
        if (templates && words >> name >> group >> mark && mark == "owed") {
            owed.insert(name);
        }
    }
    return owed;
}

// The complaints of a build's log, each after the area whose build wrote
// it, leaving out owed templates; how many areas it saw built.
std::vector<std::string> complaints(const std::string& log, const std::set<std::string>& owed, int& built)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    std::string area = "(before any area)";
    built = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t creating = line.find("Creating area ");
        if (creating != std::string::npos && line.find("done") == std::string::npos) {
            area = line.substr(creating + 14);
            ++built;
            continue;
        }
        const size_t quote = line.find("No entity template or profile \"");
        if (quote != std::string::npos) {
            const size_t start = quote + 31;
            if (owed.count(line.substr(start, line.find('"', start) - start)) != 0) {
                continue;
            }
        }
        if (line.find("Invisible RenderComponent") != std::string::npos ||
            line.find("No entity template") != std::string::npos) {
            found.push_back(area + ": " + line);
        }
    }
    return found;
}

// The file the game's open log writes to: it takes over standard output.
// (Its name is fixed by the first opening in the process, which may have
// been an earlier test's.)
std::string openLogPath()
{
    char path[4096] = {};
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fileno(stdout))).c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

TEST_P(AreaFrames, EveryOverworldAreaAndEveryRoomOfDungeonOneShowAFrameForEverySprite)
{
    const std::string& seed = GetParam();
    ASSERT_FALSE(seed.empty()) << "Seeds.txt offers fewer than three words";
    const std::set<std::string> owed = owedTemplates();
    Area::createMainHero(10, 9);
    std::vector<V3i> areas;
    for (const int z : {0, 1}) {
        ASSERT_TRUE(World::hasPos(World::getStartPos(z))) << seed << ": level " << z << " has no first area";
        const std::vector<V3i> level = levelAreas(z);
        // A whole level, not a stray area: the overworld's maze and dungeon
        // 1's rooms are many.
        EXPECT_GT(level.size(), z == 0 ? 60u : 8u) << seed << ": level " << z;
        areas.insert(areas.end(), level.begin(), level.end());
    }

    // The game's log takes the program's output while it is open: nothing
    // is asserted until it is closed. What it held before is not this
    // test's.
    const std::string savedRoot = Kit::getGameRoot();
    testsupport::TempDir root;
    Kit::setGameRoot(root.path() + "/");
    Kit::logOpen();
    const std::string logPath = openLogPath();
    const size_t before = testsupport::readFile(logPath).size();
    std::vector<std::string> bare;
    std::vector<std::string> unplaced;
    for (const V3i& p : areas) {
        Area::area().deleteEntities();
        if (!World::setPos(p)) {
            unplaced.push_back(posText(p));
            continue;
        }
        const int shown = buildAndCountShown();
        // The first places are full ones; any area shows its ground's
        // edges, walls or scenery.
        if (shown < (p == World::getStartPos(p.z) ? 20 : 1)) {
            bare.push_back(posText(p) + " shows " + std::to_string(shown));
        }
    }
    Kit::logClose();
    const std::string log = testsupport::readFile(logPath).substr(before);
    Kit::setGameRoot(savedRoot);

    int built = 0;
    EXPECT_EQ(complaints(log, owed, built), std::vector<std::string>()) << seed;
    // The log read is the one the builds wrote: a complaint cannot hide in
    // another file.
    EXPECT_EQ(built, static_cast<int>(areas.size() - unplaced.size())) << seed << ": log " << logPath;
    EXPECT_EQ(unplaced, std::vector<std::string>()) << seed << ": areas setPos refuses";
    EXPECT_EQ(bare, std::vector<std::string>()) << seed << ": areas with few sprites";
}

// A suite a seed: a seed's 140-odd areas take most of a minute in the
// sanitized build, so the three run side by side.
const auto seedName = [](const ::testing::TestParamInfo<std::string>& info) {
    return info.param.empty() ? std::string("missing") : info.param;
};
INSTANTIATE_TEST_SUITE_P(FirstSeed, AreaFrames, ::testing::ValuesIn(framesSeed(0)), seedName);
INSTANTIATE_TEST_SUITE_P(SecondSeed, AreaFrames, ::testing::ValuesIn(framesSeed(1)), seedName);
INSTANTIATE_TEST_SUITE_P(ThirdSeed, AreaFrames, ::testing::ValuesIn(framesSeed(2)), seedName);

}  // namespace
