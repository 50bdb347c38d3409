// The shipped story can be played to its close in every suggested world:
// from a new game, nodes run as their conditions allow, with the runner's
// own condition test, on the world's real areas, with the items its places
// hold and the ones earlier nodes hand over, until nothing new can run.
// The close (the node that starts the outro) must be among them both with
// every smith step taken and with the last one never taken, the two counts
// the close chooses its ending by; on the way the story hands over the
// ship's fall and the close's items that the game reads. A failure names the first node on the
// way that nothing lets run, and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ValTree.h"
#include "base/Words.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "flow/StoryNode.h"
#include "game/systems/CombatFixture.h"
#include "platform/GXFileUtils.h"
#include "support/ShippedStory.h"
#include "support/TestSupport.h"
#include "support/WorldChecks.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_testing.h"
#include "world/World.h"
#include "world/World_testing.h"

// A named namespace: the unity build joins this file with others that have
// helpers of the same names.
namespace storyreach {

const std::string kData = std::string(HALVARON_SOURCE_DIR) + "/assets/data/";


// The statuses the game's code reports (the manifest's "status" entries),
// which a node's "is" can wait for.
std::set<std::string> reportedStatuses()
{
    std::set<std::string> found;
    std::ifstream manifest(std::string(HALVARON_SOURCE_DIR) + "/assets/required.txt");
    std::string kind;
    for (std::string line; std::getline(manifest, line);) {
        if (line.empty() || line.rfind("//", 0) == 0) {
            continue;
        }
        if (line[0] != '\t') {
            kind = line;
        } else if (kind == "status" && line.rfind("\t//", 0) != 0) {
            found.insert(line.substr(1, line.find(' ') - 1));
        }
    }
    return found;
}

// What the game can set of a node's "is": a reported status, "manual" (the
// game asking for the node by name) or a transition's "flux-" word.
bool canBeSet(const std::string& status, const std::set<std::string>& reported)
{
    if (reported.count(status) != 0 || status == "manual") {
        return true;
    }
    return status.rfind("flux-", 0) == 0 && Words::lookup(Words::kFluxTypes, status.substr(5)) > 0;
}

bool startsOutro(const StoryNode& node)
{
    for (const auto& action : node.actions) {
        if (action.first == "anims" && action.second == "outro") {
            return true;
        }
    }
    return false;
}

using shippedstory::givenItems;

class StoryReach : public CombatFixture, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        _paths = gx::FileUtils::getInstance()->getSearchPaths();
        gx::FileUtils::getInstance()->setSearchPaths({kData});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::setVerbosity(-1);
        World::init();
        StorySystem::clear();
        _hero = Entity::create();
        attach(_hero, new PositionComponent(V3f(100.0f, 100.0f, 0.0f)));
        auto& move = attach(_hero, new MoveComponent(CollisionComponent::kStatic, gx::Vec2(60.0f, 60.0f), 0.1, 0.5));
        move.idleTime = 1000.0;
        attach(_hero, new InputComponent());
        attach(_hero, new GearComponent()).active = true;
        System::Ent hero(_hero);
        GameScene::addHero(hero);
    }
    void TearDown() override
    {
        StorySystem::clear();
        GameScene::setMapPositions({});
        World::clearWorld();
        World::setVerbosity(0);
        gx::FileUtils::getInstance()->setSearchPaths(_paths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        CombatFixture::TearDown();
    }

    GearComponent& gear() { return *static_cast<GearComponent*>(Entity::getComponent(GearComponent::cid, _hero)); }

    // The world of the seed, every area long up, every place seen and each
    // existing level's guardian beatable; the script read against it (pool
    // items are named by the world's pool).
    void makeWorld(const std::string& seed)
    {
        ASSERT_GT(World::createWorld(seed), 0.0) << World::getError();
        std::vector<V3i> seen;
        std::set<int> levels;
        for (AreaMap::Entry& entry : worldstate::world.areas) {
            entry.second.uptime = 3600.0;
            seen.push_back(entry.second.pos);
            levels.insert(entry.second.pos.z);
        }
        GameScene::setMapPositions(seen);
        for (int level = 1; level <= 10; ++level) {
            if (levels.count(level) != 0) {
                World::setBossStatus(BossStatus::defeated, level);
            }
        }
        ValTree script;
        ASSERT_TRUE(script.parseData(testsupport::readFile(kData + "Story.txt")));
        _nodes.clear();
        for (const ValTree& child : script) {
            StoryNode node;
            node.parse(child);
            _nodes.push_back(node);
        }
        storysystem::storyNodes = _nodes;
        for (ItemType item = 1; item < 512; ++item) {
            if (World::getItemLocation(item).isValid()) {
                _placed[item] = static_cast<int>(std::max(1u, Constants::getItemMax(item)));
            }
        }
    }

    // Whether the node can run in some area of the world, given what has run
    // and what is held; the negative conditions are met by running it before
    // what they forbid.
    bool runsSomewhere(const StoryNode& node, const std::map<std::string, int>& done,
                       const std::map<ItemType, int>& held)
    {
        std::map<std::string, int> data = done;
        for (const std::string& word : node.hasNoWords) {
            data.erase(word);
        }
        StorySystem::setAllData(data);
        gear().counts.clear();
        for (const auto& [item, count] : held) {
            gear().counts[item] = count;
        }
        for (ItemType item : node.hasNoItems) {
            gear().counts[item] = 0;
        }
        for (const auto& [item, count] : node.exactQuantities) {
            if (count == 0 || held.count(item) != 0) {
                gear().counts[item] = count;
            }
        }
        std::map<std::string, bool> statuses;
        for (const std::string& status : node.isStatuses) {
            if (canBeSet(status, _reported)) {
                statuses[status] = true;
            }
        }
        std::vector<uint32_t> beside;
        std::vector<std::string> present = node.existNames;
        if (!node.nearName.empty()) {
            present.push_back(node.nearName);
        }
        for (const std::string& name : present) {
            const uint32_t eid = Entity::create();
            attach(eid, new NameComponent(name));
            attach(eid, new PositionComponent(V3f(100.0f, 100.0f, 0.0f)));
            beside.push_back(eid);
        }
        bool runs = false;
        for (AreaMap::Entry& entry : worldstate::world.areas) {
            if (StorySystem::canRunAction(node.ruleName, entry.second, 1.0 / 60, statuses, false)) {
                runs = true;
                break;
            }
        }
        for (uint32_t eid : beside) {
            Entity::destroyNow(eid);
        }
        return runs;
    }

    // Runs nodes until nothing new runs; nodes for which skip is true never
    // run. Answers the names run, and the items held at the end.
    std::map<std::string, int> reach(const std::function<bool(const StoryNode&)>& skip,
                                     std::map<ItemType, int>& held)
    {
        held = _placed;
        std::map<std::string, int> done;
        for (bool more = true; more;) {
            more = false;
            for (const StoryNode& node : _nodes) {
                if (done.count(node.ruleName) != 0 || skip(node) || !runsSomewhere(node, done, held)) {
                    continue;
                }
                done[node.ruleName] = 1;
                for (const auto& [item, count] : givenItems(node)) {
                    held[item] = std::max(held[item], count);
                }
                more = true;
            }
        }
        return done;
    }

    // Why a node that did not run cannot: the first of the story words it
    // needs that never ran (followed down to the first node that is stuck
    // for a reason of its own), or its own missing item, status or place.
    std::string whyNot(const std::string& name, const std::map<std::string, int>& done,
                       const std::map<ItemType, int>& held, int depth = 0)
    {
        for (const StoryNode& node : _nodes) {
            if (node.ruleName != name) {
                continue;
            }
            for (const std::string& word : node.hasWords) {
                if (done.count(word) == 0 && depth < 40) {
                    bool isNode = false;
                    for (const StoryNode& other : _nodes) {
                        isNode = isNode || other.ruleName == word;
                    }
                    if (!isNode) {
                        return "\"" + name + "\" needs \"" + word + "\", which no node and no item is";
                    }
                    return whyNot(word, done, held, depth + 1);
                }
            }
            for (ItemType item : node.hasItems) {
                if (held.count(item) == 0) {
                    return "\"" + name + "\" needs the item \"" + Constants::getItemKey(item) +
                           "\", which no place of the world holds and no node hands over";
                }
            }
            for (const std::string& status : node.isStatuses) {
                if (!canBeSet(status, _reported)) {
                    return "\"" + name + "\" waits for the status \"" + status + "\", which nothing reports";
                }
            }
            return "\"" + name + "\" has no area of the world where its place, items and names all hold";
        }
        return "no node is named \"" + name + "\"";
    }

    std::string closeName() const
    {
        for (const StoryNode& node : _nodes) {
            if (startsOutro(node)) {
                return node.ruleName;
            }
        }
        return "";
    }

    std::vector<std::string> _paths;
    std::vector<StoryNode> _nodes;
    std::map<ItemType, int> _placed;
    std::set<std::string> _reported = reportedStatuses();
    uint32_t _hero = 0;
};

std::string seedName(const testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

// The suggested and invariant seeds of one of four suites.
std::vector<std::string> seeds(size_t part)
{
    return worldcheck::sweptSeeds(kData + "Seeds.txt", part, 4);
}

}  // namespace storyreach

using storyreach::StoryReach;

TEST_P(StoryReach, TheCloseIsReachedWithAndWithoutTheLastSmithStep)
{
    makeWorld(GetParam());
    if (HasFatalFailure()) {
        return;
    }
    const std::string close = closeName();
    ASSERT_FALSE(close.empty()) << "no node starts the outro";
    const ItemType smith = Constants::getItemType("droidsmith");
    ASSERT_NE(smith, 0);

    // The steps that hand over the fifth count.
    const auto lastStep = [smith](const StoryNode& node) {
        for (const auto& [item, count] : shippedstory::givenItems(node)) {
            if (item == smith && count >= 5) {
                return true;
            }
        }
        return false;
    };
    std::string last;
    for (const StoryNode& node : _nodes) {
        last = last.empty() && lastStep(node) ? node.ruleName : last;
    }
    ASSERT_FALSE(last.empty()) << "no node hands over the fifth smith's count";

    std::map<ItemType, int> held;
    std::map<std::string, int> done = reach([](const StoryNode&) { return false; }, held);
    EXPECT_EQ(done.count(close), 1u) << "every part found: " << whyNot(close, done, held);
    EXPECT_EQ(held[smith], 5) << "every part found: " << whyNot(last, done, held);
    // What the game reads of the ship's fall and of the close is handed
    // over on the way: the fallen ship's two, and the close's four by the
    // final meditation.
    EXPECT_EQ(held[kItemShipFall], 2) << "the ship's fall: " << whyNot("shipDown", done, held);
    EXPECT_EQ(held[kItemEnding], 4) << "the close's items: " << whyNot("towerBrain1c", done, held);

    // The last part never found: those steps never run, and the close is
    // still reached, with the count at four.
    done = reach(lastStep, held);
    EXPECT_EQ(done.count(close), 1u) << "the last part missing: " << whyNot(close, done, held);
    EXPECT_EQ(held[smith], 4) << "the last part missing, the smith's count";
}

// Four suites, which the suite runner can run side by side.
INSTANTIATE_TEST_SUITE_P(SeedsA, StoryReach, testing::ValuesIn(storyreach::seeds(0)), storyreach::seedName);
INSTANTIATE_TEST_SUITE_P(SeedsB, StoryReach, testing::ValuesIn(storyreach::seeds(1)), storyreach::seedName);
INSTANTIATE_TEST_SUITE_P(SeedsC, StoryReach, testing::ValuesIn(storyreach::seeds(2)), storyreach::seedName);
INSTANTIATE_TEST_SUITE_P(SeedsD, StoryReach, testing::ValuesIn(storyreach::seeds(3)), storyreach::seedName);
