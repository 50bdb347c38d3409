// The places a player meets first, built on a real context from the build's
// own archive for three words of "Seeds.txt": every overworld area and every
// room of dungeon 1. Every sprite they make finds its frame (the game logs
// "Invisible RenderComponent" to its log for one that does not) and every
// entity its template (it logs "No entity template" for one that does not).
// The areas are built, never drawn: drawing adds nothing to what is looked
// up. Then, with their foes, each of those places that holds one plays 10 s
// on the game's own loop: every creature in it stands on a profile read from
// the archive, and the log names no unknown word. The rooms of dungeons 2
// to 10 and their side floors are played the same way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "support/CreatureComplaints.h"
#include "support/HandClock.h"
#include "systems/AISystem.h"
#include "systems/CollisionSystem.h"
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

// What the game logs for an entity without its template, besides a
// creature's own complaints.
constexpr char kNoTemplate[] = "No entity template";

// The complaints of a build's log, each after the area whose build wrote
// it, leaving out owed templates; the areas it saw built ("x,y,z"), in
// order.
std::vector<std::string> complaints(const std::string& log, const std::set<std::string>& owed,
                                    std::vector<std::string>& built)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    std::string area = "(before any area)";
    built.clear();
    for (std::string line; std::getline(in, line);) {
        const size_t creating = line.find("Creating area ");
        if (creating != std::string::npos && line.find("done") == std::string::npos) {
            area = line.substr(creating + 14);
            built.push_back(area);
            continue;
        }
        const size_t quote = line.find("No entity template or profile \"");
        if (quote != std::string::npos) {
            const size_t start = quote + 31;
            if (owed.count(line.substr(start, line.find('"', start) - start)) != 0) {
                continue;
            }
        }
        if (line.find(kNoTemplate) != std::string::npos || testsupport::isCreatureComplaint(line)) {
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

// What the game's log holds of what run did, in a game root of its own; the
// log's file in path. The log takes the program's output while it is open:
// nothing should be asserted inside run. What it held before is not run's.
std::string logWhile(std::string& path, const std::function<void()>& run)
{
    const std::string savedRoot = Kit::getGameRoot();
    testsupport::TempDir root;
    Kit::setGameRoot(root.path() + "/");
    Kit::logOpen();
    path = openLogPath();
    const size_t before = testsupport::readFile(path).size();
    run();
    Kit::logClose();
    std::string log = testsupport::readFile(path).substr(before);
    Kit::setGameRoot(savedRoot);
    return log;
}

// The areas of the given levels, reported as failures when the world has
// no such level or a level is a stray area: the overworld's maze and a
// dungeon's rooms are many. With sideFloors a dungeon's side floors (its
// extra levels) come with it.
std::vector<V3i> placesOf(const std::string& seed, const std::vector<int>& levels, bool sideFloors)
{
    std::vector<V3i> areas;
    for (const int z : levels) {
        if (!World::hasPos(World::getStartPos(z))) {
            ADD_FAILURE() << seed << ": level " << z << " has no first area";
            continue;
        }
        const std::vector<V3i> level = levelAreas(z);
        EXPECT_GT(level.size(), z == 0 ? 60u : 8u) << seed << ": level " << z;
        areas.insert(areas.end(), level.begin(), level.end());
        if (!sideFloors || z == 0) {
            continue;
        }
        for (const AreaMap::Entry& entry : worldstate::world.areas) {
            const int extra = entry.second.pos.z;
            if (Constants::isExtraLevel(extra) && Constants::getLevelZ(extra) == z) {
                areas.push_back(entry.second.pos);
            }
        }
    }
    return areas;
}

// Makes every place of the seed's levels current in turn (the last one's
// entities gone) and hands it to visit, which builds it, while the game's
// log is open; then the log holds a build for each and no complaint, and
// every place could be made current.
void visitPlaces(const std::string& seed, const std::vector<int>& levels, bool sideFloors,
                 const std::function<void(const V3i&)>& visit)
{
    const std::set<std::string> owed = owedTemplates();
    Area::createMainHero(10, 9);
    const std::vector<V3i> areas = placesOf(seed, levels, sideFloors);
    if (::testing::Test::HasFailure()) {
        return;
    }
    std::vector<std::string> unplaced;
    std::vector<std::string> placed;
    std::string logPath;
    const std::string log = logWhile(logPath, [&] {
        for (const V3i& p : areas) {
            Area::area().deleteEntities();
            if (!World::setPos(p)) {
                unplaced.push_back(posText(p));
                continue;
            }
            placed.push_back(posText(p));
            visit(p);
        }
        Area::area().deleteEntities();
    });

    std::vector<std::string> built;
    EXPECT_EQ(complaints(log, owed, built), std::vector<std::string>()) << seed;
    // A place built again while it plays is still the place visited (seen
    // in a goal room, where the hero stands on the prize and takes it).
    built.erase(std::unique(built.begin(), built.end()), built.end());
    // The log read is the one the builds wrote (a complaint cannot hide in
    // another file), and nothing built an area no visit asked for.
    EXPECT_EQ(built, placed) << seed << ": log " << logPath;
    EXPECT_EQ(unplaced, std::vector<std::string>()) << seed << ": areas setPos refuses";
}

TEST_P(AreaFrames, EveryOverworldAreaAndEveryRoomOfDungeonOneShowAFrameForEverySprite)
{
    const std::string& seed = GetParam();
    ASSERT_FALSE(seed.empty()) << "Seeds.txt offers fewer than three words";
    std::vector<std::string> bare;
    visitPlaces(seed, {0, 1}, false, [&](const V3i& p) {
        const int shown = buildAndCountShown();
        // The first places are full ones; any area shows its ground's
        // edges, walls or scenery.
        if (shown < (p == World::getStartPos(p.z) ? 20 : 1)) {
            bare.push_back(posText(p) + " shows " + std::to_string(shown));
        }
    });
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


// The same places with their foes, each that holds one played for 10 s.
class FoesPlay : public gltest::ArchiveScene {
protected:
    // The seed's world started with its foes.
    void startWithFoes(const std::string& seed)
    {
        GLFixture::SetUp();
        Game::setIntSetting("noFoes", 0);
        start(kFramesWindowWidth, kFramesWindowHeight, seed.c_str());
        tickDrive().isActiveWindow = [] { return true; };
        tickDrive().aiTick = &countedAITick;
        aiSteps() = 0;
    }
    void TearDown() override
    {
        _scene->setVisible(true);
        endPlayLoop();
        ArchiveScene::TearDown();
    }

    static int& aiSteps()
    {
        static int steps = 0;
        return steps;
    }
    // The game's AI step, counted: the creatures were given their steps.
    static void countedAITick(double dt)
    {
        ++aiSteps();
        AISystem::tick(dt);
    }

    // 10 s of the game's loop (600 steps of the AI's), as many steps to a
    // frame as the clock takes at most, the hero whole, untouchable and
    // where it stands (a knock or a fall would take it to another area).
    // The scene is hidden: a frame's drawing is most of its time under a
    // software renderer, and nothing checked here is drawn. The steps the
    // AI was given.
    static int playTenSeconds()
    {
        System::Ent hero(Game::getMyPlayerEid(0));
        const V3f at = hero.position->pos;
        const int before = aiSteps();
        for (int frame = 0; frame < 80 && aiSteps() - before < 600; ++frame) {
            hero.health->hp = hero.health->maxHp;
            hero.health->invincibleTimer = 2;
            hero.position->pos = at;
            testsupport::fakeNow += Tick::kMaxFrameTime;
            gx::Director::getInstance()->mainLoop();
        }
        return aiSteps() - before;
    }

    // The foes of the current area: entities with a mind built as foes.
    static int countFoes()
    {
        int foes = 0;
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            const auto* collision = Entity::getComponent(CollisionComponent::cid, eid);
            foes += collision != nullptr && (System::Ent::getCollision(eid).baseCategory & CollisionComponent::kFoe) != 0
                        ? 1
                        : 0;
        }
        return foes;
    }

    // Every creature but the hero stands on a profile read from the
    // archive: one found nowhere gets the shared blank one, which answers
    // every question with its neutral value. Those that do not, by where.
    static void blankCreatures(const std::string& where, std::vector<std::string>& found)
    {
        const uint32_t hero = Game::getMyPlayerEid(0);
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            if (eid == hero) {
                continue;
            }
            const Profile* profile = Entity::getComponent(ProfileComponent::cid, eid) != nullptr
                                         ? System::Ent::getProfile(eid).profile
                                         : nullptr;
            if (profile == nullptr || profile->empty()) {
                found.push_back(where + ": " + NameComponent::getAnyName(eid) + " (" + std::to_string(eid) + ")");
            }
        }
    }

    // The creatures whose boxes stand wholly in what their moves are held
    // by: none is set down in the walls, and none walks into them.
    static void walledCreatures(const std::string& where, std::vector<std::string>& found)
    {
        CollisionSystem::clearCache();
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            const System::Ent e(eid);
            if (e.position->full() && e.collision->full() &&
                CollisionSystem::isWalledIn(eid, e.move->mask, e.position->pos, e.collision->size)) {
                found.push_back(where + ": " + NameComponent::getAnyName(eid) + " at " +
                                std::to_string(e.position->pos.x) + ", " + std::to_string(e.position->pos.y));
            }
        }
    }

    // Every place of the levels that holds a foe, played 10 s: its
    // creatures stand on loaded profiles before and after, and its foes were
    // given their steps. The places with foes, by level.
    std::map<int, int> playPlacesWithFoes(const std::string& seed, const std::vector<int>& levels, bool sideFloors)
    {
        Tick::scheduleUpdate(_scene);
        while (Game::isPaused()) {
            Game::setPaused(false, "test");
        }
        _scene->setVisible(false);

        std::vector<std::string> blank;
        std::vector<std::string> walled;
        std::vector<std::string> unplayed;  // areas whose foes were not given their steps
        std::map<int, int> placesWithFoes;  // by level
        visitPlaces(seed, levels, sideFloors, [&](const V3i& p) {
            World::createArea();
            System::Ent hero(Game::getMyPlayerEid(0));
            World::setValidPlayerPosition(hero);
            if (countFoes() == 0) {
                return;
            }
            ++placesWithFoes[Constants::getLevelZ(p.z)];
            blankCreatures(posText(p), blank);
            walledCreatures(posText(p), walled);
            const int steps = playTenSeconds();
            if (steps < 600) {
                unplayed.push_back(posText(p) + ": " + std::to_string(steps) + " steps");
            }
            blankCreatures(posText(p) + " after 10 s", blank);
            walledCreatures(posText(p) + " after 10 s", walled);
        });
        EXPECT_EQ(blank, std::vector<std::string>()) << seed << ": creatures on the blank profile";
        EXPECT_EQ(walled, std::vector<std::string>()) << seed << ": creatures in the walls";
        EXPECT_EQ(unplayed, std::vector<std::string>()) << seed;
        return placesWithFoes;
    }
};

class AreaFoes : public FoesPlay, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { startWithFoes(GetParam()); }
};

TEST_P(AreaFoes, EveryPlaceWithFoesPlaysTenSecondsOnLoadedProfilesWithoutAnUnknownWord)
{
    const std::string& seed = GetParam();
    ASSERT_FALSE(seed.empty()) << "Seeds.txt offers fewer than three words";
    std::map<int, int> placesWithFoes = playPlacesWithFoes(seed, {0, 1}, false);
    // Foes live on the overworld and in the dungeon both: neither level
    // was skipped.
    EXPECT_GT(placesWithFoes[0], 10) << seed;
    EXPECT_GT(placesWithFoes[1], 2) << seed;
}

INSTANTIATE_TEST_SUITE_P(FirstSeed, AreaFoes, ::testing::ValuesIn(framesSeed(0)), seedName);
INSTANTIATE_TEST_SUITE_P(SecondSeed, AreaFoes, ::testing::ValuesIn(framesSeed(1)), seedName);
INSTANTIATE_TEST_SUITE_P(ThirdSeed, AreaFoes, ::testing::ValuesIn(framesSeed(2)), seedName);

// Dungeons 2 to 10 with their side floors, in the same way: a seed's levels
// in three bands, each band a suite of its own, so that the nine run side
// by side.
struct Band {
    size_t seed;  // the word of "Seeds.txt"
    int first;    // the dungeons, first to last
    int last;
};

class DungeonFoes : public FoesPlay, public ::testing::WithParamInterface<Band> {
protected:
    void SetUp() override
    {
        _seed = framesSeed(GetParam().seed)[0];
        startWithFoes(_seed);
    }
    std::string _seed;
};

TEST_P(DungeonFoes, EveryRoomWithFoesPlaysTenSecondsOnLoadedProfilesWithoutAnUnknownWord)
{
    const Band& band = GetParam();
    ASSERT_FALSE(_seed.empty()) << "Seeds.txt offers fewer than three words";
    std::vector<int> levels;
    for (int z = band.first; z <= band.last; ++z) {
        levels.push_back(z);
    }
    std::map<int, int> placesWithFoes = playPlacesWithFoes(_seed, levels, true);
    // Every dungeon of the band has rooms with foes: none was skipped.
    for (const int z : levels) {
        EXPECT_GT(placesWithFoes[z], 1) << _seed << ": dungeon " << z;
    }
}

const auto bandName = [](const ::testing::TestParamInfo<Band>& info) {
    return "Dungeons" + std::to_string(info.param.first) + "to" + std::to_string(info.param.last);
};
INSTANTIATE_TEST_SUITE_P(FirstSeedLow, DungeonFoes, ::testing::Values(Band{0, 2, 4}), bandName);
INSTANTIATE_TEST_SUITE_P(FirstSeedMid, DungeonFoes, ::testing::Values(Band{0, 5, 7}), bandName);
INSTANTIATE_TEST_SUITE_P(FirstSeedHigh, DungeonFoes, ::testing::Values(Band{0, 8, 10}), bandName);
INSTANTIATE_TEST_SUITE_P(SecondSeedLow, DungeonFoes, ::testing::Values(Band{1, 2, 4}), bandName);
INSTANTIATE_TEST_SUITE_P(SecondSeedMid, DungeonFoes, ::testing::Values(Band{1, 5, 7}), bandName);
INSTANTIATE_TEST_SUITE_P(SecondSeedHigh, DungeonFoes, ::testing::Values(Band{1, 8, 10}), bandName);
INSTANTIATE_TEST_SUITE_P(ThirdSeedLow, DungeonFoes, ::testing::Values(Band{2, 2, 4}), bandName);
INSTANTIATE_TEST_SUITE_P(ThirdSeedMid, DungeonFoes, ::testing::Values(Band{2, 5, 7}), bandName);
INSTANTIATE_TEST_SUITE_P(ThirdSeedHigh, DungeonFoes, ::testing::Values(Band{2, 8, 10}), bandName);

}  // namespace
