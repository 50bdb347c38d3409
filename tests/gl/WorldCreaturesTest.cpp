// Every creature kind of the build's own archive, as one table: its tree
// puts only the interpreter's action and control words in node places
// and only its words where a condition is named;
// every animation, sound and profile its tree names exists; every
// animation it has shows frames from a loaded sheet, and a kind with a
// shield has the shield's poses, and a boss has its explosions' size, a
// phase by its hit points and a warning before every blow; every kind has
// its row in the bestiary. Then
// each kind but the bosses (they have their own arenas) runs 10 s in the start
// area beside the hero, alone of its kind, on the game's own stepped loop:
// the log holds no unknown behaviour word and no missing frame, and a kind
// that moves has moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "actions/GXAnimation.h"
#include "area/Area.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/KitTypes.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/AIComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "scene/GXSpriteFrame.h"
#include "support/CreatureComplaints.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

constexpr char kCreatureSeed[] = "BADGER";

// The words that may stand first on a line of a tree: the control nodes and
// the actions the interpreter's families carry out. Any other word, known
// to the language or not, makes a node that does nothing and answers false.
const std::set<std::string> kNodeWords = {
    "sequence", "select", "succeed", "not",      "if",      "continue", "move",   "dir",    "vector",
    "velocity", "speed",  "accel",   "jump",     "position", "path",    "target", "attack", "button",
    "spawn",    "launch", "remove",  "hp",       "explode", "timer",    "delay",  "frequency", "mode",
    "skin",     "visible", "scale",  "opacity",  "category", "mask",    "unmask", "flags",  "shield",
    "animate",  "face",   "sound",   "music",    "screen",  "lens",     "rumble", "lock",   "unlock",
    "special"};

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

std::string profilesFolder()
{
    return std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles";
}

bool profileExists(const std::string& name)
{
    return std::filesystem::exists(profilesFolder() + "/" + name + ".txt");
}

// The kinds with a behaviour tree, by name, read from their text.
std::vector<std::pair<std::string, ValTree>> creatureKinds()
{
    std::vector<std::pair<std::string, ValTree>> kinds;
    for (const auto& entry : std::filesystem::directory_iterator(profilesFolder())) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        ValTree tree;
        tree.parseData(testsupport::readFile(entry.path().string()));
        if (!tree.getChild("behavior").isNull()) {
            kinds.emplace_back(entry.path().stem().string(), tree);
        }
    }
    std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return kinds;
}

// The kind's profile as the game has it: read from the archive on first
// use (an earlier test of the run may have emptied the cached one).
Profile* loadedProfile(const std::string& kind)
{
    Profile* profile = Profile::get(kind);
    if (profile != nullptr && profile->empty()) {
        profile->loadProfile(kind, ValTree());
    }
    return profile;
}

// The faults of one tree's nodes, walked depth first.
void treeFaults(const ValTree& node, const Profile& profile, const std::string& kind, std::vector<std::string>& faults)
{
    for (const ValTree& child : node) {
        const std::string& key = child.getKey();
        if (key.compare(0, 1, ";") == 0) {
            continue;  // a comment line
        }
        const std::vector<std::string> args = words(child.getStr());
        const std::string first = args.empty() ? "" : args[0];
        const std::string where = kind + ": \"" + key + "  " + child.getStr() + "\": ";
        if (kNodeWords.count(key) == 0) {
            faults.push_back(where + "no action or control word");
        }
        // A condition is named by a word of the language: any other text
        // makes an "if" that answers false every time, without a word in the log.
        if (key == "if" && Words::kBehaviors.get().count(first) == 0) {
            faults.push_back(where + "no condition word");
        }
        if (key == "animate") {
            if (!profile.hasAnimation(first)) {
                faults.push_back(where + "no such animation");
            }
            // "animate  NAME  LOOPS  NEXT  NEXTLOOPS" names the one after too.
            if (args.size() >= 4 && !profile.hasAnimation(args[2])) {
                faults.push_back(where + "no such next animation");
            }
        } else if (key == "sound" && !profile.hasSound(first)) {
            faults.push_back(where + "no such sound");
        } else if ((key == "spawn" || key == "launch") && !profileExists(first)) {
            faults.push_back(where + "no such profile");
        } else if (key == "shield") {
            for (const char* pose : {"shieldUp", "idle-shield", "shieldDown"}) {
                if (!profile.hasAnimation(pose)) {
                    faults.push_back(where + "no " + pose + " animation");
                }
            }
        }
        treeFaults(child, profile, kind, faults);
    }
}

// What a boss's tree does, read for its phases and its warnings.
struct BossTree {
    bool phased = false;  // some branch asks its hit points, or how many of its band are left
    struct ModeSet {
        std::string mode;
        bool warned;        // after a warning animation in its own branch
        std::string guard;  // the mode its branch runs in ("": any)
    };
    std::vector<ModeSet> modes;
    struct Blow {
        std::string line;
        std::string guard;
    };
    std::vector<Blow> unwarned;  // blows with no warning before them in their branch
};

// A blow: a blast, a shot or a brood let loose, or a rush at twice its pace
// or more.
bool isBlow(const std::string& key, const std::vector<std::string>& args)
{
    return key == "explode" || key == "launch" || key == "spawn" ||
           (key == "speed" && !args.empty() && std::atof(args[0].c_str()) >= 2.0);
}

// Walks a branch in order: a warning is an animation whose name begins with
// "raise" or "aim", and "if  mode  N" puts the rest of the branch (and the
// branches under it) in mode N.
void readBossTree(const ValTree& node, std::string guard, bool warned, BossTree& tree)
{
    for (const ValTree& child : node) {
        const std::string& key = child.getKey();
        const std::vector<std::string> args = words(child.getStr());
        const std::string first = args.empty() ? "" : args[0];
        if (key == "if" && (first == "hp" || first == "alive")) {
            tree.phased = true;
        } else if (key == "if" && first == "mode" && args.size() >= 2) {
            guard = args[1];
        } else if (key == "animate" && (first.rfind("raise", 0) == 0 || first.rfind("aim", 0) == 0)) {
            warned = true;
        } else if (key == "mode") {
            tree.modes.push_back({first, warned, guard});
        } else if (isBlow(key, args) && !warned) {
            tree.unwarned.push_back({key + "  " + child.getStr(), guard});
        }
        readBossTree(child, guard, warned, tree);
    }
}

// The faults of a boss's tree: no phase by hit points, or a blow that can
// come without a warning. A mode is warned when every branch that sets it
// does so after a warning or runs in a warned mode itself; the mode a boss
// starts in (0) never is. A blow is warned after a warning in its own
// branch or in a warned mode.
void bossTreeFaults(const ValTree& behavior, const std::string& kind, std::vector<std::string>& faults)
{
    BossTree tree;
    readBossTree(behavior, "", false, tree);
    if (!tree.phased) {
        faults.push_back(kind + ": a boss whose tree never asks its hit points");
    }
    std::set<std::string> warnedModes;
    for (const BossTree::ModeSet& set : tree.modes) {
        if (set.mode != "0") {
            warnedModes.insert(set.mode);
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const BossTree::ModeSet& set : tree.modes) {
            if (warnedModes.count(set.mode) != 0 && !set.warned && warnedModes.count(set.guard) == 0) {
                warnedModes.erase(set.mode);
                changed = true;
            }
        }
    }
    for (const BossTree::Blow& blow : tree.unwarned) {
        if (warnedModes.count(blow.guard) == 0) {
            faults.push_back(kind + ": \"" + blow.line + "\" comes without a warning (mode " +
                             (blow.guard.empty() ? "any" : blow.guard) + ")");
        }
    }
}

class WorldCreatures : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(420, 240, kCreatureSeed);
        // The game plays: nothing holds the creatures.
        playInCurrentArea();
        // The scene is hidden: under a software renderer a frame's drawing
        // is most of its time, and nothing checked here is drawn (the
        // steps, the animations and the log run as in a shown scene).
        if (_scene != nullptr) {
            _scene->setVisible(false);
        }
    }
    void TearDown() override
    {
        if (_scene != nullptr) {
            _scene->setVisible(true);
        }
        endPlayLoop();
        ArchiveScene::TearDown();
    }

    // n steps on the game's loop, twelve to a frame (five frames a second
    // of play; the clock takes up to fifteen steps in a slow frame), which
    // keeps the table's 10 s runs quick: the checks watch the steps.
    static constexpr int kStepsPerFrame = 12;
    static void step(int n)
    {
        for (int i = 0; i < n; i += kStepsPerFrame) {
            testsupport::fakeNow += Tick::kStep * std::min(kStepsPerFrame, n - i);
            gx::Director::getInstance()->mainLoop();
        }
    }
};

// The kinds the bestiary has a row for: the first cell of every table row,
// where one row may name a few kinds ("SinthShot, SinthFireShot").
std::set<std::string> bestiaryKinds()
{
    std::set<std::string> kinds;
    std::istringstream in(testsupport::readFile(std::string(HALVARON_SOURCE_DIR) + "/assets/design/BESTIARY.md"));
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 2, "| ") != 0) {
            continue;
        }
        std::istringstream cell(line.substr(2, line.find('|', 2) - 2));
        for (std::string name; std::getline(cell >> std::ws, name, ',');) {
            name.erase(name.find_last_not_of(' ') + 1);
            kinds.insert(name);
        }
    }
    return kinds;
}

TEST_F(WorldCreatures, EveryTreeNamesWhatExistsAndEveryAnimationHasFrames)
{
    const auto kinds = creatureKinds();
    ASSERT_GE(kinds.size(), 30u) << "the archive's creature kinds were not found";
    std::vector<std::string> faults;
    // Every kind is designed in the bestiary first; the story's people are
    // the story's.
    const std::set<std::string> designed = bestiaryKinds();
    for (const auto& [kind, text] : kinds) {
        if (designed.count(kind) == 0 &&
            std::find(kAllNPCTypes->begin(), kAllNPCTypes->end(), kind) == kAllNPCTypes->end()) {
            faults.push_back(kind + ": no row in BESTIARY.md");
        }
        Profile* profile = loadedProfile(kind);
        ASSERT_NE(profile, nullptr) << kind;
        ASSERT_FALSE(profile->empty()) << kind;
        treeFaults(text.getChild("behavior"), *profile, kind, faults);
        const ValTree& attributes = text.getChild("attributes");
        if (attributes.getChild("boss").getInt() != 0) {
            if (attributes.getChild("health").getChild("explosionsSize").getStr().empty()) {
                faults.push_back(kind + ": a boss without health.explosionsSize");
            }
            bossTreeFaults(text.getChild("behavior"), kind, faults);
        }
        const ValTree& animations = text.getChild("animations");
        if (!attributes.getChild("render").isNull() && animations.getChild("idle").isNull()) {
            faults.push_back(kind + ": no idle animation");
        }
        for (const ValTree& entry : animations) {
            gx::Animation* animation = profile->getAnimation(entry.getKey());
            if (animation == nullptr || animation->getFrames().empty()) {
                faults.push_back(kind + ": animation " + entry.getKey() + " has no frames");
                continue;
            }
            for (gx::AnimationFrame* frame : animation->getFrames()) {
                if (frame->getSpriteFrame() == nullptr || frame->getSpriteFrame()->getTexture() == nullptr) {
                    faults.push_back(kind + ": animation " + entry.getKey() + " shows a frame of no sheet");
                    break;
                }
            }
        }
    }
    std::string all;
    for (const std::string& fault : faults) {
        all += fault + "\n";
    }
    EXPECT_TRUE(faults.empty()) << all;
}

TEST_F(WorldCreatures, EachKindRunsTenSecondsBesideTheHeroWithoutAnUnknownWordOrAMissingFrame)
{
    const auto kinds = creatureKinds();
    ASSERT_GE(kinds.size(), 30u);
    System::Ent hero(Game::getMyPlayerEid(0));
    ASSERT_TRUE(hero.health->full());
    // The hero stands through every kind's attacks.
    hero.health->maxHp = hero.health->hp = 9000;
    const V3f heroAt = hero.position->pos;
    // The area's own creatures go first: each kind is alone of its kind.
    for (const auto& [kind, text] : kinds) {
        ASSERT_NE(loadedProfile(kind), nullptr) << kind;
        std::vector<uint32_t> eids;
        ProfileComponent::getEids(eids, kind);
        for (uint32_t eid : eids) {
            Area::area().deleteEntity(eid);
        }
    }
    step(2);

    const std::string savedRoot = Kit::getGameRoot();
    testsupport::TempDir root;
    Kit::setGameRoot(root.path() + "/");
    struct Run {
        std::string kind;
        std::string log;
        bool made;
        bool moves;
        float travelled;
    };
    std::vector<Run> runs;
    for (const auto& [kind, text] : kinds) {
        const ValTree& attributes = text.getChild("attributes");
        const std::string category = attributes.getChild("collision").getChild("category").getStr();
        const auto has = [&](const char* word) {
            return category.find(word) != std::string::npos;
        };
        const bool foe = has("foe") && !has("shot");
        if (attributes.getChild("render").isNull() || has("sword") || has("Sword") || has("tophat") || has("bomb") ||
            has("blink")) {
            continue;  // the hero's own pieces run only with the hero's gear
        }
        if (attributes.getChild("boss").getInt() != 0) {
            continue;  // a boss fights in its own room (BossArenas)
        }
        Kit::logOpen();
        const uint32_t eid = Area::area().createAI(kind, heroAt + V3f(40, 16, 0), true, 0, 0, 0.5f, 0.5f, 0.0f);
        Run run{kind, "", eid != 0, foe && !attributes.getChild("move").isNull(), 0.0f};
        const V3f from = eid != 0 ? System::Ent::getPosition(eid).pos : V3f();
        float furthest = 0;
        for (int second = 0; second < 10 && eid != 0; ++second) {
            // The hero stays where it stands, whole and untouchable: a
            // knock or a death would end the area's play.
            hero.health->hp = hero.health->maxHp;
            hero.health->invincibleTimer = 2;
            hero.position->pos = heroAt;
            step(60);
            if (Entity::exists(eid) && System::Ent::getPosition(eid).full()) {
                const V3f d = System::Ent::getPosition(eid).pos - from;
                furthest = std::max(furthest, std::sqrt(d.x * d.x + d.y * d.y));
            }
        }
        run.travelled = furthest;
        // A kind that ends itself (a shot, a fallen foe) has nothing left to move.
        run.moves = run.moves && eid != 0 && Entity::exists(eid);
        if (eid != 0 && Entity::exists(eid)) {
            Area::area().deleteChildren(eid);
            Area::area().deleteEntity(eid);
        }
        step(2);
        Kit::logClose();
        run.log = testsupport::readFile(root.file("Log.txt"));
        testsupport::writeFile(root.file("Log.txt"), "");
        runs.push_back(run);
    }
    Kit::setGameRoot(savedRoot);

    ASSERT_GE(runs.size(), 25u);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.kind);
        EXPECT_TRUE(run.made);
        EXPECT_EQ(testsupport::creatureComplaints(run.log), std::vector<std::string>()) << run.log;
        if (run.moves) {
            EXPECT_GT(run.travelled, 4.0f) << "a walker stood still for 10 s";
        }
    }
}

// The pieces a room's pattern puts on its misc tiles, made the way the
// room makes them. The brains wear the skin the room gives them (the
// right one always alive, the left one only once the hero holds two of
// the ending's item): they play their idle, so the skin shows. The goal's
// shell keeps its place while the hero is far, and a near hero makes each
// plate slide out along its own quarter and stand open, a slide that turns
// no plate round; the northern ones in their "-N" frames.
TEST_F(WorldCreatures, TheRoomsPiecesShowTheirSkinsAndTheGoalsShellOpensForANearHero)
{
    Area& area = Area::area();
    const PatternType pattern = area.pattern;
    for (const char* kind : {"BrainL", "BrainR", "GoalContainer"}) {
        ASSERT_NE(loadedProfile(kind), nullptr) << kind;
    }
    System::Ent hero(Game::getMyPlayerEid(0));
    const V3f heroAt = hero.position->pos;
    // The frames an animation of a kind shows, with a skin.
    const auto frames = [](const char* kind, const char* name, const char* skin) {
        std::set<gx::SpriteFrame*> out;
        gx::Animation* animation = loadedProfile(kind)->getAnimation(name, skin);
        for (gx::AnimationFrame* frame : animation != nullptr ? animation->getFrames() : gx::Vector<gx::AnimationFrame*>()) {
            out.insert(frame->getSpriteFrame());
        }
        return out;
    };
    const auto shown = [](uint32_t eid) { return System::Ent::getRender(eid).sprite->getShownFrame(); };
    // The piece the pattern put on tile (x, y).
    const auto made = [&](int x, int y) {
        const size_t before = area.entities.size();
        createMiscTile(area, x, y);
        return area.entities.size() > before ? area.entities.back() : 0u;
    };

    area.pattern = 136;
    ASSERT_EQ(hero.gear->count(kItemEnding), 0);
    for (const int endings : {0, 2}) {
        while (hero.gear->count(kItemEnding) < endings && hero.gear->increment(kItemEnding, 0)) {
        }
        ASSERT_EQ(hero.gear->count(kItemEnding), endings);
        const uint32_t left = made(2, area.height / 2);
        const uint32_t right = made(area.width - 3, area.height / 2);
        ASSERT_NE(left, 0u);
        ASSERT_NE(right, 0u);
        EXPECT_EQ(System::Ent::getProfile(left).profile->getTitle(), "BrainL");
        EXPECT_EQ(System::Ent::getProfile(right).profile->getTitle(), "BrainR");
        step(24);
        EXPECT_EQ(frames("BrainL", "idle", endings >= 2 ? "-alive" : "").count(shown(left)), 1u) << endings;
        EXPECT_EQ(frames("BrainR", "idle", "-alive").count(shown(right)), 1u) << endings;
        EXPECT_EQ(frames("BrainR", "idle", "").count(shown(right)), 0u) << "the right brain lies dead";
        area.deleteEntity(left);
        area.deleteEntity(right);
    }

    // A quarter each side of the middle, below it (mode 1: south-east,
    // mirrored) and above it (mode 3: north-west, "-N").
    area.pattern = 56;
    const int midX = area.width / 2;
    const int refY = area.height / 2 - 2;
    struct Plate {
        uint32_t eid;
        int mode;
        float dx, dy;  // the way it slides out
        const char* skin;
        bool flipped;
    };
    std::vector<Plate> plates = {{made(midX + 1, refY), 1, 1, -1, "", true},
                                 {made(midX - 1, refY + 1), 3, -1, 1, "-N", false}};
    // The hero six tiles off, inside the area: nothing opens.
    hero.position->pos =
        V3f((static_cast<float>(midX - 6) + 0.5f) * Area::blockSize.x, static_cast<float>(refY) * Area::blockSize.y,
            heroAt.z);
    step(60);
    std::vector<V3f> closedAt;
    for (const Plate& plate : plates) {
        ASSERT_NE(plate.eid, 0u);
        System::Ent ent(plate.eid);
        EXPECT_EQ(ent.ai->mode, plate.mode);
        EXPECT_EQ(ent.render->skin, plate.skin);
        EXPECT_EQ(frames("GoalContainer", "idle", plate.skin).count(shown(plate.eid)), 1u) << plate.mode;
        closedAt.push_back(ent.position->pos);
    }
    step(60);
    for (size_t i = 0; i < plates.size(); ++i) {
        EXPECT_EQ(System::Ent::getPosition(plates[i].eid).pos, closedAt[i]) << "a far hero moved a plate";
    }
    // The hero walks up to the prize.
    hero.position->pos = V3f((static_cast<float>(midX) + 0.5f) * Area::blockSize.x,
                             static_cast<float>(refY) * Area::blockSize.y, heroAt.z);
    for (int frame = 0; frame < 15; ++frame) {
        hero.health->invincibleTimer = 2;
        step(12);
    }
    for (size_t i = 0; i < plates.size(); ++i) {
        const Plate& plate = plates[i];
        System::Ent ent(plate.eid);
        SCOPED_TRACE(plate.mode);
        EXPECT_EQ(ent.ai->mode, 9) << "it stands open";
        const V3f moved = ent.position->pos - closedAt[i];
        EXPECT_GT(moved.x * plate.dx, 8.0f) << moved.x;
        EXPECT_GT(moved.y * plate.dy, 4.0f) << moved.y;
        EXPECT_EQ(ent.render->sprite->isFlippedX(), plate.flipped);
        EXPECT_EQ(frames("GoalContainer", "opened", plate.skin).count(shown(plate.eid)), 1u);
        area.deleteEntity(plate.eid);
    }
    area.pattern = pattern;
    hero.position->pos = heroAt;
}

}  // namespace
