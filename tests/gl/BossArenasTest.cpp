// Each boss in its own arena: the boss room of its dungeon in a real world
// (a word of "Seeds.txt"), built by the game as a player walking in finds
// it, the boss made and placed by the room's own foe rules, and the game's
// own stepped loop with every system. The boss (or a band that fights as
// one, as many as the rules make) stands alone of its kind, alive, inside
// the room; a hero who stands still in the room is beaten within a minute,
// though never hit twice within the second it stays untouchable after a
// hit; the log holds no unknown behaviour word, no missing frame and no
// missing mood. Bosses whose fights are steered here are also beaten by a
// hero led by what the boss shows (its warnings and its open moments).
// And the sword in play: in an area of the open world, a stroke of the
// hero's sword takes one heart from a creature of each of a few kinds, and
// as many strokes as it has hearts end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <queue>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_directions.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_random.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "renderer/GXVec2.h"
#include "runtime/GXDirector.h"
#include "support/CreatureComplaints.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/AISystem.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"
#include "systems/InputSystem.h"
#include "systems/RenderSystem.h"
#include "world/World.h"

namespace {

constexpr char kArenaSeed[] = "meadow";

// The top hat crafted with ice: a thrown hat carries its cold.
constexpr ItemType kIceHat = 18;

struct Arena {
    const char* boss;
    const char* style;  // the dungeon style's prefix, as World.txt names it
    size_t count = 1;   // how many the room's foe rules make: a band fights as one boss
    int floor = 0;      // a side floor of the dungeon ("9 x 1" in Foes.txt is floor 1), or its own level
    float bait = 0;     // how near a steered hero waits for the boss's next blow
    bool night = false; // it comes out only by night: the hero walks through its dungeon first
    float strikeFor = 0; // how long into its open time a steered hero still goes in to strike (0: all of it)
    float flee = 30;     // within this, a warning sends a steered hero away as well as across
    ItemType wears = 0;  // an armour a steered hero wears against the dungeon's own air (0: none)
    bool slides = false;  // a steered hero held by the ground's edge walks along it
    // What a steered hero fights with: the sword, or where the dungeon takes
    // the sword from its hands, the top hat (on the a button, bombs on the b).
    ItemType weapon = kItemSword;
    const char* beside = nullptr;  // a boss of another kind fighting beside it: the fight is won when both are down
    ItemType hat = 0;  // the crafted hat a steered hero's top hat is made into (0: the plain one)
    // A band that warns from out of reach, its blows all shots that burst
    // beside the hero: how near a shot may pass a steered hero, which
    // leaves the warnings unread (0: a warning sends the hero off, and a
    // shot may pass within 10 px).
    float burst = 0;
    // A steered hero minds what hurts on its way in: it never walks onto a
    // boss whose body hurts by touch, and goes in to strike only clear of
    // live shots by a burst's width.
    bool wary = false;
    // Within this a steered hero with a blade strikes the boss's followers
    // (its brood) before anything but a warning (0: it leaves them be).
    float clears = 0;
    // A band whose shots are charges that settle on the floor and burst
    // where they lie: how many tiles across a burst is (0: no charges). A
    // steered hero keeps out of their bursts and walks round them.
    float charges = 0;
    // Its blows go from it along the nearest of its eight ways to the
    // hero, a lane this far either side of that way and `lunge` long: a
    // steered hero heeds a warning only while it stands in the lane or
    // near it, and dodges to where every warned lane misses it (0: across
    // the line between them).
    float lane = 0;
    float lunge = 0;
    // Below half its hit points the row's own boss throws wide of the
    // hero, one blow either side: its lanes are the ways beside its
    // nearest, and the hero is safest on that one.
    bool wide = false;
    // It comes in only on a hero who looks away: a steered hero waiting
    // for its next blow turns its back on it about the hall's middle, and
    // never walks up to it.
    bool shy = false;
    // How far from the room's west and east sides (x) and its south and
    // north (y) a steered hero keeps: the doorways of a hall that lie in
    // niches and passages, reached through gaps a hero's width across,
    // trap a hero who dodges into one (0: as near as its walls let it).
    gx::Vec2 margin = gx::Vec2(0, 0);
    // Its blow is beads flying out along the eight ways: a warning sends a
    // steered hero into the gap between two of them, this far from it,
    // beside the spot it strikes from, and the hero waits there after the
    // blow until the beads on its side are past that spot (0: a warning
    // sends it away and across the boss's line).
    float spiral = 0;
    // A band of ordinary foes holding a boss room, each creeping in on a
    // hero who looks away and standing still while the hero faces it: a
    // steered hero turns its back on the nearest to draw it in, meets it
    // on its row or column and strikes it faced. It shows no warnings: its
    // blow is its touch.
    bool watched = false;
};

const Arena kArenas[] = {
    {"Pulverizer", "stone"},
    {"ThiefBoss", "harwk"},
    {"Metatron", "psychedelic"},  // the first such dungeon: "psychedelic2" comes later
    {"IceBoss", "ice"},
    {"AcidBoss", "acid"},
    {"CearH", "fire", 12},
    {"FearBoss", "fear"},
    {"BlobBoss", "tower", 2, 1},
    {"ZchivekSpawner", "tower", 1, 2},
    {"LightningBossEasy", "tower", 1, 4},
    {"LightningBossBomber", "tower"},
    {"LightningBossStealer", "tower"},
    {"ShyDrobth", "psychedelic2", 1, 0, 0, true},  // by night only
};

// The boss rooms that ordinary foes hold: the tower's third floor, a shade
// in each corner of its hall.
const Arena kHalls[] = {
    {"Shade", "tower", 4, 3},
};

// The fights a steered hero wins.
const Arena kFights[] = {
    {"Pulverizer", "stone", 1, 0, 30, false, 0, 1000},
    {"ThiefBoss", "harwk", 1, 0, 70},
    // Its dungeon's air is poison: the hero wears the armour against it.
    {"AcidBoss", "acid", 1, 0, 35, false, 1.5, 40, kItemPoisonArmor},
    {"Metatron", "psychedelic", 1, 0, 50, false, 1.0, 60},  // the first such dungeon
    // Its hall's air is frost, and its island's rim holds a hero backing
    // off: the ice armour on, and the hero walks along the rim.
    {"IceBoss", "ice", 1, 0, 40, false, 0, 30, kItemIceArmor, true},
    // Its hall's air is dread and the hall takes the sword: the fear armour
    // on, and the top hat thrown from beyond its scream; the hall does not
    // lock, so the hero walks along its walls and keeps off its ways out.
    // The whorls wake in a clump on the floor beside the hero at the door
    // and every hurt of the fight is a whorl's touch: the hero keeps 80 px
    // off the hall's sides (not the 70 any open hall gets), where a whorl
    // that swings wide finds it with no room left to back into.
    {"FearBoss", "fear", 1, 0, 65, false, 0, 70, kItemFearArmor, true, kItemTophat, nullptr, 0, 0, false, 0, 0, 0, 0,
     false, false, {80, 80}},
    // A band of heads over the abyss, out of a blade's reach, in a hall of
    // heat: the fire armour on, the ice hat thrown at the heads, and their
    // fireballs kept wide of their burst.
    {"CearH", "fire", 12, 0, 100, false, 0, 30, kItemFireArmor, true, kItemTophat, nullptr, kIceHat, 30},
    // Its hall is bridges and islands over the sky, its balls burst beside
    // the hero: the hero minds its body and its balls on the way in.
    {"LightningBossEasy", "tower", 1, 4, 90, false, 0, 45, 0, false, kItemSword, nullptr, 0, 0, true},
    // Two blobs on a floor seven tiles wide between the hall's pillar
    // columns: the hero backs off both at once, walks along the floor's
    // edges, strikes one only while the other stands off, and leaves a
    // dazed one before it gets up under the hero's feet.
    {"BlobBoss", "tower", 2, 1, 90, false, 1.0, 40, 0, true},
    // A hive that never moves and a brood that runs at the hero: the brood
    // near the hero is met head on and cut down first.
    {"ZchivekSpawner", "tower", 1, 2, 50, false, 0, 30, 0, true, kItemSword, nullptr, 0, 0, false, 60},
    // The tower's top: the bomber and the stealer at once in a small hall.
    // The hero walks round the bomber's charges, in flight and where they
    // lie, and heeds a warning only in the lane its blow will take (the
    // bomber's charge, the stealer's dash, the wounded bomber's two charges
    // either side); it waits on one of the bomber's diagonals (on its row
    // once it throws wide), and strikes from below too where a wall at the
    // knight's back leaves no side to strike from.
    {"LightningBossBomber", "tower", 1, 0, 55, false, 0, 45, 0, true, kItemSword, "LightningBossStealer", 0, 0, true,
     0, 1.5, 18, 70, true},
    // It hides from a hero who faces it, and spits its beads along the
    // eight ways: the hero turns its back to draw it in, waits out the
    // beads between their lines, walks along the hall's walls and keeps
    // out of the niches and the passage of its ways out.
    {"ShyDrobth", "psychedelic2", 1, 0, 50, true, 0, 40, 0, true, kItemSword, nullptr, 0, 0, false, 0, 0, 0, 0, false, true, {90, 58}, 32},
    // The tower's hall of shades, four over the sky about a floor shaped
    // as a cross: each stands still while the hero faces it and creeps in
    // on a hero whose back is turned. The hero faces the way that holds
    // all but one still, lets the one come, and meets it when near.
    {"Shade", "tower", 4, 3, 40, false, 0, 30, 0, false, kItemSword, nullptr, 0, 0, false, 0, 0, 0, 0, false, false, {0, 0}, 0, true},
};

// How far a hero whose middle is at the spot stands clear of a blow that
// goes from the boss along the nearest of its eight ways to the spot (or,
// thrown wide, along the two ways either side of that one), in a lane that
// far either side of the way and `lunge` long (below 0: in it).
float laneClearance(const gx::Vec2& boss, const gx::Vec2& at, float lane, float lunge, bool wide)
{
    const gx::Vec2 off(at.x - boss.x, at.y - boss.y);
    const CompassDir nearest = compassDirectionFromVector(off.x, off.y, kCompassAll);
    if (nearest == kCompassNone) {
        return -lane;
    }
    float clear = 1e9f;
    for (int turn : wide ? std::vector<int>{-1, 1} : std::vector<int>{0}) {
        gx::Vec2 way = vectorFromCompassDirection(static_cast<CompassDir>(((nearest + turn) % 8 + 8) % 8));
        way.normalize();
        // The nearest point of the blow's path, from the boss to its end.
        const float along = std::clamp(way.x * off.x + way.y * off.y, 0.0f, lunge);
        clear = std::min(clear, gx::Vec2(off.x - along * way.x, off.y - along * way.y).length() - lane);
    }
    return clear;
}

// How near a warned lane a steered hero heeds it, and how far ahead (four
// frames' walk) it looks for the way out of every lane.
constexpr float kLaneHeed = 12.0f;
constexpr float kLaneLook = 16.0f;

// A charge in flight bursts once the hero's foot comes this near its
// middle, either way; a steered hero keeps its foot a few pixels further.
constexpr float kChargeTrigger = 14.0f;
constexpr float kChargeMargin = 3.0f;

// How far a wary hero going in to strike keeps from live shots: a burst's
// reach and a little more.
constexpr float kBurstMargin = 30.0f;

// How far past the spot a stroke reaches it from a boss's beads fly before
// a steered hero waiting them out steps in.
constexpr float kBeadsPast = 10.0f;

// How near a bead may pass a steered hero waiting between the beads' lines:
// one flying along a diagonal touches the hero's box from 7.8 px off its
// middle.
constexpr float kBeadTouch = 8.0f;

// How far a steered hero keeps from a fellow of the band that is not
// spent before it goes in to strike.
constexpr float kFellowApart = 40.0f;

// How far beyond the two boxes' touch a stroke meets a small foe coming at
// the hero head on.
constexpr float kSwatReach = 14.0f;

// The chances of every steered fight: each fight plays out the same in
// every run, whatever ran before it.
constexpr unsigned kFightSeed = 1;

// The middle of an entity's box on the ground.
gx::Vec2 middle(const System::Ent& ent)
{
    return gx::Vec2(ent.position->pos.x, ent.position->pos.y + 0.5f * ent.collision->size.y);
}

// How far beside the target, middle to middle, a stroke of the hero's
// blade reaches it without the two boxes touching.
float strikeReach(const System::Ent& hero, const System::Ent& target)
{
    return 0.5f * (hero.collision->size.x + target.collision->size.x) + 6.0f;
}

// How far below the target, middle to middle, a stroke of the hero's
// blade upwards reaches it with a little room between the two boxes (the
// blade reaches a little more than its own height past the hero's head;
// downwards it reaches hardly past the hero's feet).
float strikeUpReach(const System::Ent& hero, const System::Ent& target)
{
    return 0.5f * static_cast<float>(hero.collision->size.y + target.collision->size.y) + 8.0f;
}

// The hero's way over the next two frames (4 px a frame, as its speed
// gives) ends in something of the categories that hold it.
bool walkBlocked(const System::Ent& hero, CompassDir dir, uint64_t holds)
{
    if (dir == kCompassNone) {
        return false;
    }
    gx::Vec2 walk = vectorFromCompassDirection(dir);
    walk.normalize();
    const V3f& at = hero.position->pos;
    const V3f ahead(at.x + 8.0f * walk.x, at.y + 8.0f * walk.y, at.z);
    return CollisionSystem::getCollision(hero.eid, holds, ahead, hero.collision->size) != 0;
}

// The hero's way over the next two frames ends nearer the room's border
// than the margin (x from its west and east sides, y from its south and
// north).
bool nearBorder(const System::Ent& hero, CompassDir dir, const gx::Vec2& margin)
{
    if (dir == kCompassNone || (margin.x <= 0 && margin.y <= 0)) {
        return false;
    }
    gx::Vec2 walk = vectorFromCompassDirection(dir);
    walk.normalize();
    const float w = Area::area().size.x;
    const float h = Area::area().size.y;
    const float x = hero.position->pos.x;
    const float y = hero.position->pos.y;
    const float ax = x + 8.0f * walk.x;
    const float ay = y + 8.0f * walk.y;
    // How deep into the margin a place lies, on its deepest side.
    const auto depth = [&](float px, float py) {
        return std::max({margin.x - px, margin.x - (w - px), margin.y - py, margin.y - (h - py)});
    };
    // Inside the margin and deeper than now: a hero already inside it may
    // still walk out of it.
    const float after = depth(ax, ay);
    return after > 0 && after > depth(x, y);
}

class ArenaFixture : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // The game's own sprite pool: a night arena holds the dungeon's
        // first room and the boss room at once, as the game does while it
        // changes rooms, and the tests' smaller pool ran out there (the
        // boss, made last, got the blank sprite: no animation, so no
        // warning to be seen and no time held by one).
        start(420, 240, kArenaSeed, 1, Sprites::kDefaultSize);
        tickDrive().isActiveWindow = [] { return true; };
        // The scene is hidden: under a software renderer a frame's drawing
        // is most of its time, and nothing checked here is drawn (the steps,
        // the animations and the log run as they do in a shown scene). A
        // night arena shows it again: its night is the game's lighting.
        if (_scene != nullptr) {
            _scene->setVisible(false);
        }
    }
    void TearDown() override
    {
        if (_scene != nullptr) {
            _scene->setVisible(true);
        }
        // A fallen hero's death phase may still run: it ends with the scene.
        endPlayLoop();
        if (_lit) {
            RenderSystem::forgetPrograms();  // the window and its programs go
        }
        ArchiveScene::TearDown();
    }

    // Area pos built with the hero and its sword standing in it: the hero's
    // eid, 0 with a failure reported.
    uint32_t enterArea(const V3i& pos)
    {
        if (pos == V3i::INVALID || !World::setPos(pos)) {
            ADD_FAILURE() << "no area at " << pos.x << ',' << pos.y << ',' << pos.z;
            return 0;
        }
        Area::createMainHero(10, 4);
        System::Ent hero(Game::getMyPlayerEid(0));
        if (hero.gear->count(kItemSword) == 0) {
            hero.gear->increment(kItemSword, 1);
        }
        World::createArea();
        // As the fade into a level does: its light and its night.
        RenderSystem::setAttributes(pos);
        World::setValidPlayerPosition(hero);
        hero.health->hp = hero.health->maxHp;
        // As an arrival ends: a locked room locks its ways out.
        CollisionSystem::checkCompletion(Area::area());
        if (_scene->getChildByTag(Tick::kSchedulerTag) == nullptr) {
            Tick::scheduleUpdate(_scene);
        }
        while (Game::isPaused()) {
            Game::setPaused(false, "test");
        }
        return hero.eid;
    }

    // The boss room of the first dungeon of the arena's style, built with
    // the hero and its sword standing in it: the bosses' eids, none with a
    // failure reported.
    std::vector<uint32_t> enterArena(const Arena& arena)
    {
        int z = 0;
        for (int level = 1; level <= 10 && z == 0; ++level) {
            z = World::getStyleKey(level).rfind(arena.style, 0) == 0 ? level : 0;
        }
        if (z == 0) {
            ADD_FAILURE() << kArenaSeed << " has no dungeon of style " << arena.style;
            return {};
        }
        if (arena.floor > 0) {
            z = Constants::getExtraLevelZ(z, arena.floor + 4);  // the side floors are extra levels 5 and up
        }
        if (arena.night) {
            // The game's lighting decides what night is: a player comes to
            // the boss room through the dungeon's rooms, lit as the game
            // lights them.
            _lit = true;
            _scene->setVisible(true);
            if (Game::cacheShaders(false) == 0 || enterArea(World::getStartPos(z)) == 0) {
                ADD_FAILURE() << "no lit first room of dungeon " << z;
                return {};
            }
            step(16);  // a moment there
            if (!RenderSystem::isNight()) {
                ADD_FAILURE() << "no night in dungeon " << z;
                return {};
            }
        }
        if (enterArea(World::findFlag(z, kFlagBoss)) == 0) {
            return {};
        }
        if (arena.night) {
            // As the game leaves a room: once the next is built (this
            // frame's lights still point into it).
            Area::area(World::getStartPos(z)).deleteEntities();
            // Night is read as a room is built: what follows needs no
            // drawing, as in every other arena.
            _scene->setVisible(false);
        }
        std::vector<uint32_t> eids;
        ProfileComponent::getEids(eids, arena.boss);
        if (eids.size() != arena.count) {
            ADD_FAILURE() << "the boss room of dungeon " << z << " holds " << eids.size() << " " << arena.boss;
            return {};
        }
        return eids;
    }

    // The arena's band (a boss, or the foes that hold a boss room) in its
    // room, alive and inside it, beats a hero who stands still within a
    // minute, never hitting it twice within the time it stays untouchable
    // after a hit; the log, open from the room's build on (where a tree is
    // first read), holds no creature's complaint. A boss carries "boss".
    void beatsAHeroStandingStill(const Arena& arena, bool boss)
    {
        // The game's log takes the program's output while it is open: what
        // is asserted is asserted after it is closed.
        const std::string savedRoot = Kit::getGameRoot();
        testsupport::TempDir root;
        Kit::setGameRoot(root.path() + "/");
        Kit::logOpen();
        const std::vector<uint32_t> band = enterArena(arena);
        const V3f& size = Area::area().size;
        std::vector<std::string> faults;
        for (uint32_t eid : band) {
            const V3f at = System::Ent::getPosition(eid).pos;
            if (boss && System::Ent::getProfile(eid).getInt("boss", 0) <= 0) {
                faults.push_back("a boss without \"boss\"");
            }
            if (!AISystem::isAlive(System::Ent(eid))) {
                faults.push_back("one lifeless at the start");
            }
            if (!(at.x > 0 && at.x < size.x && at.y > 0 && at.y < size.y)) {
                faults.push_back("one outside the room, at " + std::to_string(at.x) + "," + std::to_string(at.y));
            }
        }
        const uint32_t hero = Game::getMyPlayerEid(0);
        bool fell = false;
        // After each hit the hero is untouchable for a while (its profile's
        // "invincibleDuration"), whatever pace the band's touch has.
        const double untouchable = System::Ent::getHealth(hero).invincibleDuration;
        double shortestGap = 60;
        double lastHit = -60;
        int hp = System::Ent::getHealth(hero).hp;
        for (int frame = 0; frame < 60 * 15 && !fell && !band.empty(); ++frame) {
            step(4);
            const int now = System::Ent::getHealth(hero).hp;
            if (now < hp) {
                shortestGap = std::min(shortestGap, frame / 15.0 - lastHit);
                lastHit = frame / 15.0;
            }
            hp = now;
            fell = hp <= 0;
        }
        size_t alive = 0;
        for (uint32_t eid : band) {
            alive += AISystem::isAlive(System::Ent(eid)) ? 1 : 0;
        }
        const int heroHp = System::Ent::getHealth(hero).hp;
        Kit::logClose();
        const std::string log = testsupport::readFile(root.file("Log.txt"));
        Kit::setGameRoot(savedRoot);

        ASSERT_FALSE(band.empty()) << log;
        EXPECT_EQ(faults, std::vector<std::string>()) << arena.boss;
        EXPECT_TRUE(fell) << "a hero that stood still for 60 s still stands, with " << heroHp << " hit points";
        EXPECT_GE(untouchable, 0.5) << "the hero's profile gives no time untouchable after a hit";
        EXPECT_GE(shortestGap, untouchable - 1.0 / 15) << "two hits on the hero " << shortestGap << " s apart";
        EXPECT_EQ(alive, band.size());
        EXPECT_EQ(testsupport::creatureComplaints(log), std::vector<std::string>()) << log;
    }

    // Strokes never keep a boss down nor from its own blow. Struck again
    // and again (each stroke leaves it untouchable a while, which is what
    // its tree sees), a boss whose open time is up stands up at once, and
    // one whose blow is raised brings it down and stands open after it.
    void keepsToItsOwnTime(const char* kind, uint32_t eid)
    {
        System::Ent boss(eid);
        System::Ent hero(Game::getMyPlayerEid(0));
        // Strokes on the boss, a frame apart, until done or the seconds are
        // spent; the hero stands whole meanwhile.
        const auto struck = [&](double seconds, const std::function<bool()>& done) {
            for (int frame = 0; frame < seconds * 15 && !done(); ++frame) {
                boss.health->invincibleTimer = std::max(boss.health->invincibleTimer, 0.3);
                hero.health->hp = hero.health->maxHp;
                hero.health->invincibleTimer = 2;
                step(4);
            }
        };
        step(8);
        boss.ai->mode = 1;
        boss.ai->timer = AIComponent::kTimerRanOut;
        boss.ai->delay = 0;
        struck(1, [&] { return boss.ai->mode != 1; });
        EXPECT_NE(boss.ai->mode, 1) << kind << ": its open time up, it still stood open after 1 s of strokes";

        boss.ai->mode = 2;
        boss.ai->delay = 0;
        struck(4, [&] { return boss.ai->mode == 1; });
        EXPECT_EQ(boss.ai->mode, 1) << kind << ": its blow raised, 4 s of strokes and it never came down (mode "
                                    << boss.ai->mode << ")";
    }

    // The bosses of a fight, the row's own first: each is down once its hit
    // points are seen at 0, and stays down though its eid is freed after
    // its fall (and maybe given to something else).
    class Band {
    public:
        explicit Band(std::vector<uint32_t> eids) : _eids(std::move(eids))
        {
            for (uint32_t eid : _eids) {
                _stamps.push_back(Entity::getStamp(eid));
            }
            _down.assign(_eids.size(), false);
        }
        // Once a drawn frame. False when a boss went without being seen
        // down: nothing then says it was beaten.
        bool look()
        {
            for (size_t i = 0; i < _eids.size(); ++i) {
                if (_down[i]) {
                    continue;
                }
                if (Entity::getStamp(_eids[i]) != _stamps[i]) {
                    return false;
                }
                _down[i] = System::Ent::getHealth(_eids[i]).hp <= 0;
            }
            return true;
        }
        size_t size() const { return _eids.size(); }
        uint32_t eid(size_t i) const { return _eids[i]; }
        bool down(size_t i) const { return _down[i]; }
        // The eids of the bosses not yet down.
        std::vector<uint32_t> standing() const
        {
            std::vector<uint32_t> eids;
            for (size_t i = 0; i < _eids.size(); ++i) {
                if (!_down[i]) {
                    eids.push_back(_eids[i]);
                }
            }
            return eids;
        }
        bool allDown() const { return std::find(_down.begin(), _down.end(), false) == _down.end(); }
        int hp(size_t i) const { return _down[i] ? 0 : System::Ent::getHealth(_eids[i]).hp; }
        // The bosses' hit points, the row's own first.
        std::string hps() const
        {
            std::ostringstream out;
            for (size_t i = 0; i < _eids.size(); ++i) {
                out << (i > 0 ? " " : "") << hp(i);
            }
            return out.str();
        }

    private:
        std::vector<uint32_t> _eids;
        std::vector<uint64_t> _stamps;
        std::vector<bool> _down;
    };

    std::vector<uint32_t> beginFight(const Arena& arena);

    bool _lit = false;  // the game's programs were built for this test

    // n steps on the game's loop, four to a drawn frame.
    static void step(int n)
    {
        for (int i = 0; i < n; i += 4) {
            testsupport::fakeNow += Tick::kStep * 4;
            gx::Director::getInstance()->mainLoop();
        }
    }

    // The hero's hands on the keys, one drawn frame at a time.
    class Player {
    public:
        explicit Player(uint32_t hero) : _hero(hero) {}

        // Every later walk (the way it ends up) and press is kept, a
        // drawn frame to an entry, from now on.
        void record() { _recording = true; }
        // One drawn frame's hands: the way walked, and which item's button
        // went down (0 none, 1 the a button's, 2 the b button's).
        struct Hands {
            CompassDir dir;
            int press;
        };
        const std::vector<Hands>& recorded() const { return _recorded; }
        // Every later walk held by the ground's edge goes along it.
        void slideAlongEdges(bool slides) { _slides = slides; }
        // Every later walk keeps this far from the room's border, where its
        // ways out are (x from its west and east sides, y from its south and
        // north): nearer is as a wall to it (a room that does not lock lets
        // the hero walk out of the fight).
        void keepOff(const gx::Vec2& margin) { _margin = margin; }
        // Every later walk goes the way steer turns it.
        void steerBy(std::function<CompassDir(CompassDir)> steer) { _steer = std::move(steer); }
        // Every later walk the harm test finds harmful turns to the nearest
        // way it does not, and a slide along an edge never takes one.
        void avoid(std::function<bool(CompassDir)> harm) { _avoid = std::move(harm); }

        // The sword's button: the first press draws it, each later one
        // swings it.
        void pressSword()
        {
            System::Ent hero(_hero);
            const int slot = hero.gear->getEquipIndex(kItemSword);
            if (slot >= 0) {
                hero.input->setButtonDown(static_cast<ButtonType>(slot + kButtonA), true);
                _sword = true;
                if (_recording && !_recorded.empty()) {
                    _recorded.back().press = slot + 1;
                }
            }
        }
        // The button of the item in the slot (0 the a button, 1 the b),
        // pressed as a player's key is: the sword's as above; any other's
        // through the keys' own path, as a let-go written on the hero
        // between frames is lost (a hat flies when its button comes up).
        void press(int slot)
        {
            System::Ent hero(_hero);
            if (hero.gear->equipped[static_cast<size_t>(slot)] == kItemSword) {
                pressSword();
                return;
            }
            InputSystem::setButtonDown(kKeys[slot], true, kInputKeyboard);
            _key = slot;
            if (_recording && !_recorded.empty()) {
                _recorded.back().press = slot + 1;
            }
        }
        // Walks the way (none stands), and lets go of the sword's button
        // pressed a frame before.
        void walk(CompassDir dir)
        {
            System::Ent hero(_hero);
            if (_sword) {
                hero.input->setButtonDown(static_cast<ButtonType>(hero.gear->getEquipIndex(kItemSword) + kButtonA),
                                          false);
                _sword = false;
            }
            if (_key >= 0) {
                InputSystem::setButtonDown(kKeys[_key], false, kInputKeyboard);
                _key = -1;
            }
            if (_steer) {
                dir = _steer(dir);
            }
            // The ground's edge in the way: along it, as a player slides
            // the stick, the nearest open way first. A foe in the way is
            // what the hero walks up to: it turns no walk.
            const uint64_t ground =
                hero.move->mask & (CollisionComponent::kStatic | CollisionComponent::kWater | CollisionComponent::kSky);
            const auto blocked = [&](CompassDir way) {
                return walkBlocked(hero, way, ground) || nearBorder(hero, way, _margin) || (_avoid && _avoid(way));
            };
            // A way into harm: the nearest way clear of it, else it stands.
            for (int turn = 1; _avoid && _avoid(dir); ++turn) {
                if (turn > 3) {
                    dir = kCompassNone;
                    break;
                }
                for (int side : {turn, -turn}) {
                    const auto beside = static_cast<CompassDir>(((dir + side) % 8 + 8) % 8);
                    if (!_avoid(beside)) {
                        dir = beside;
                        break;
                    }
                }
            }
            for (int turn = 1; _slides && turn <= 2 && blocked(dir); ++turn) {
                for (int side : {turn, -turn}) {
                    const auto along = static_cast<CompassDir>(((dir + side) % 8 + 8) % 8);
                    if (!blocked(along)) {
                        dir = along;
                        break;
                    }
                }
            }
            if (_recording) {
                _recorded.push_back({dir, 0});
            }
            if (dir == kCompassNone) {
                hero.input->clearDirection();
            } else {
                hero.input->setButtonDown(dir, true);
            }
        }
        // Walks to the spot beside the target from which a stroke reaches it
        // without touching it (on the side the hero stands), and strikes
        // from there. True on the frame of a stroke. A press swings the way
        // the hero faced the step before (its walk this frame has not turned
        // it yet), so the hero comes to the spot walking towards the target,
        // and backs off to come in again whenever it faces elsewhere.
        bool strike(const System::Ent& target)
        {
            System::Ent hero(_hero);
            const gx::Vec2 at = middle(hero);
            const gx::Vec2 aim = middle(target);
            const float side = at.x <= aim.x ? -1.0f : 1.0f;
            const CompassDir facing = side < 0 ? kCompassE : kCompassW;
            const CompassDir outward = side < 0 ? kCompassW : kCompassE;
            const float reach = strikeReach(hero, target);
            // How much further from the target than the spot the hero stands.
            const float out = side * (at.x - aim.x) - reach;
            const float dy = aim.y - at.y;
            return strikeFrom(out, dy, compassDirectionFromVector(out > 3.0f ? -side : 0.0f, dy, kCompassAll), facing,
                              outward);
        }

        // The same from below: walks to the spot under the target from
        // which a stroke upwards reaches it without touching it, comes to
        // it walking north, and strikes. True on the frame of a stroke.
        bool strikeUp(const System::Ent& target)
        {
            System::Ent hero(_hero);
            const gx::Vec2 at = middle(hero);
            const gx::Vec2 aim = middle(target);
            const float below = aim.y - strikeUpReach(hero, target) - at.y;  // how far below the spot
            const float dx = aim.x - at.x;
            return strikeFrom(below, dx, compassDirectionFromVector(dx, below > 3.0f ? 1.0f : 0.0f, kCompassAll),
                              kCompassN, kCompassS);
        }

        // Meets a small quick foe head on: turns to it and swings as soon as
        // it is within the blade's reach ahead. True on the frame of a stroke.
        bool swat(const System::Ent& target)
        {
            System::Ent hero(_hero);
            const gx::Vec2 at = middle(hero);
            const gx::Vec2 aim = middle(target);
            const float dx = aim.x - at.x;
            const float dy = aim.y - at.y;
            const CompassDir toward = compassDirOnlyFour(compassDirectionFromVector(dx, dy, kCompassAll));
            const float reach = 0.5f * (hero.collision->size.x + target.collision->size.x) + kSwatReach;
            if (compassDirOnlyFour(hero.move->lastDir) == toward && dx * dx + dy * dy < reach * reach) {
                return swing();
            }
            walk(toward);
            return false;
        }

        // Lines up on the target's row or column (whichever is nearer),
        // about `from` off it and facing it, and throws the hat from there
        // once it is back in hand. True on the frame of a throw. The hat
        // flies the way the hero faces, so the hero turns to the target with
        // a step towards it before it throws.
        bool throwHat(const System::Ent& target, float from)
        {
            System::Ent hero(_hero);
            const gx::Vec2 at = middle(hero);
            const gx::Vec2 aim = middle(target);
            const float dx = aim.x - at.x;
            const float dy = aim.y - at.y;
            const bool row = std::fabs(dy) <= std::fabs(dx);
            const float along = row ? dx : dy;
            const float off = row ? dy : dx;
            const float ahead = along < 0 ? -1.0f : 1.0f;
            const CompassDir facing = row ? (ahead > 0 ? kCompassE : kCompassW) : (ahead > 0 ? kCompassN : kCompassS);
            // Along the line: towards the target (1), or away (-1) until
            // clear of the band's near side, so the step that turns the
            // hero to face it never takes it back in.
            _backing = std::fabs(along) < from - 10.0f || (_backing && std::fabs(along) < from);
            const float in = _backing ? -1.0f : std::fabs(along) > from + 20.0f ? 1.0f : 0.0f;
            const float across = std::fabs(off) > 3.0f ? (off < 0 ? -1.0f : 1.0f) : 0.0f;
            const int slot = hero.gear->getEquipIndex(kItemTophat);
            const bool inHand = slot >= 0 && AttackSystem::find(CollisionComponent::kTophat) == 0 &&
                                !hero.input->hasCooldown(slot) &&
                                (hero.render->flags & RenderComponent::kAnimOverridable) != 0;
            // The hat away and the target upon the hero: out of its way
            // until the hat is back.
            if (!inHand && dx * dx + dy * dy < 32.0f * 32.0f) {
                walk(compassDirectionFromVector(-dx, -dy, kCompassAll));
                return false;
            }
            if (in != 0 || across != 0) {
                const float a = in * ahead;
                walk(row ? compassDirectionFromVector(a, across, kCompassAll)
                         : compassDirectionFromVector(across, a, kCompassAll));
                return false;
            }
            if (compassDirOnlyFour(hero.move->lastDir) != facing) {
                walk(facing);
                return false;
            }
            if (!inHand) {
                walk(kCompassNone);
                return false;
            }
            walk(kCompassNone);
            press(slot);
            return true;
        }

    private:
        // The last steps of a walk in to strike: out is how much further
        // from the target than the spot the hero stands along the stroke's
        // way (below 0: too near), across how far off the stroke's line,
        // align the walk onto that line, facing the stroke's way and outward
        // the way back. True on the frame of a stroke.
        bool strikeFrom(float out, float across, CompassDir align, CompassDir facing, CompassDir outward)
        {
            System::Ent hero(_hero);
            _backing = out < -1.0f || (_backing && out < 6.0f);
            if (_backing) {
                walk(outward);
                return false;
            }
            if (std::fabs(across) > 2.0f) {
                walk(align);
                return false;
            }
            if (out > 3.0f) {
                walk(facing);
                return false;
            }
            if (compassDirOnlyFour(hero.move->lastDir) != facing) {
                _backing = true;
                walk(outward);
                return false;
            }
            return swing();
        }

        // Stands and swings once the blade is free (the button let go and
        // no cooldown left). True on the frame of a stroke.
        bool swing()
        {
            System::Ent hero(_hero);
            // Asked before the walk, which lets go of last frame's press.
            const bool busy = _sword || hero.input->hasCooldown(hero.gear->getEquipIndex(kItemSword));
            walk(kCompassNone);
            if (busy) {
                return false;
            }
            pressSword();
            return true;
        }

        // The keys of player 0's a and b buttons.
        static constexpr uint32_t kKeys[2] = {164, 140};

        uint32_t _hero;
        bool _sword = false;
        int _key = -1;  // the slot whose key went down a frame before (-1: none)
        bool _backing = false;  // walking off, to come in again facing the target
        bool _slides = false;
        gx::Vec2 _margin;
        bool _recording = false;
        std::vector<Hands> _recorded;
        // What the hero's eyes change in each walk (none: it walks as asked).
        std::function<CompassDir(CompassDir)> _steer;
        std::function<bool(CompassDir)> _avoid;  // what a walk keeps out of (none: nothing)
    };
};

// A player's eye on the foes' shots in flight: a way to walk that keeps the
// hero clear of every shot over the next few frames, as near the way it
// wants as can be. Each shot is seen where it is and where it was a frame
// before; a shot first seen flies on the way it faces.
class ShotWatch {
public:
    // Safe: how near a shot may pass (one that bursts beside the hero
    // reaches further than its own box).
    explicit ShotWatch(uint32_t hero, float safe) : _hero(hero), _safe(safe) {}

    // Once a drawn frame, before the hero walks.
    void look()
    {
        std::map<uint64_t, Shot> now;
        for (uint32_t eid : Entity::getAll(CollisionComponent::cid)) {
            System::Ent shot(eid);
            if ((shot.collision->category & CollisionComponent::kShotFoe) == 0 || shot.position->empty()) {
                continue;
            }
            const gx::Vec2 at = middle(shot);
            const gx::Vec2 base(shot.position->pos.x, shot.position->pos.y);
            gx::Vec2 step;
            // Known by its stamp: an eid is given again as soon as it is
            // freed, so a new shot on a spent one's eid is one first seen.
            const uint64_t stamp = Entity::getStamp(eid);
            const auto was = _shots.find(stamp);
            if (was != _shots.end()) {
                step = gx::Vec2(at.x - was->second.at.x, at.y - was->second.at.y);
            } else if (shot.move->full() && shot.move->lastDir != kCompassNone) {
                step = vectorFromCompassDirection(shot.move->lastDir);
                step.normalize();
                step = step * (shot.move->speed.x / 15.0f);
            }
            now[stamp] = Shot{at, base, step};
        }
        _shots.swap(now);
    }

    // Whether a shot in flight lies within reach of the spot, on the side
    // of it where the point is: one flying out from there may yet cross
    // the way between the two.
    bool outbound(const gx::Vec2& from, float reach, const gx::Vec2& point) const
    {
        const gx::Vec2 side(point.x - from.x, point.y - from.y);
        for (const auto& entry : _shots) {
            const gx::Vec2 off(entry.second.at.x - from.x, entry.second.at.y - from.y);
            if (off.length() < reach && off.x * side.x + off.y * side.y > 0) {
                return true;
            }
        }
        return false;
    }

    // The way wanted when no shot comes within safe of the hero over the
    // next frames; else the clear way nearest it; else the least close.
    CompassDir clear(CompassDir wanted) const { return clear(wanted, _safe); }
    CompassDir clear(CompassDir wanted, float safe) const
    {
        if (clearance(wanted) > safe) {
            return wanted;
        }
        CompassDir best = wanted;
        float bestScore = -1e9f;
        for (int d = -1; d < 8; ++d) {
            const CompassDir dir = static_cast<CompassDir>(d);
            const float room = clearance(dir);
            // Any clear way, the nearest to the one wanted; else the least close.
            int turn = 0;
            if (wanted != kCompassNone && dir != kCompassNone) {
                const int diff = ((d - wanted) % 8 + 8) % 8;
                turn = std::min(diff, 8 - diff);
            } else if (dir != wanted) {
                turn = 2;
            }
            const float score = room > safe ? 1000.0f - static_cast<float>(turn) : room;
            if (score > bestScore) {
                bestScore = score;
                best = dir;
            }
        }
        return best;
    }

    // From here on every shot is a charge: in flight it bursts once the
    // hero's foot comes within `trigger` of its middle (either way, a box),
    // and lying still it bursts when its time is up; a burst reaches
    // `burst` either side of its foot. The ways chosen by clear() keep the
    // hero's foot `safe` beyond a flying charge's trigger; a still one is
    // kept off by its burst, 2 px to spare.
    void mindCharges(const gx::Vec2& burst, float trigger)
    {
        _burst = burst;
        _trigger = trigger;
    }

    // Whether the hero's box, its middle at the spot, stands in the burst
    // of a charge lying still.
    bool inBurst(const gx::Vec2& at) const
    {
        const System::Ent hero(_hero);
        const float halfW = 0.5f * static_cast<float>(hero.collision->size.x);
        const float height = static_cast<float>(hero.collision->size.y);
        const float foot = at.y - 0.5f * height;
        for (const auto& entry : _shots) {
            const Shot& shot = entry.second;
            if (still(shot) && std::fabs(at.x - shot.base.x) < _burst.x + halfW + 2.0f &&
                foot < shot.base.y + _burst.y + 2.0f && foot + height > shot.base.y - _burst.y - 2.0f) {
                return true;
            }
        }
        return false;
    }

    // Whether a walk the way brings the hero into a still charge's burst
    // over the next two frames, from outside every burst.
    bool intoBurst(CompassDir dir) const
    {
        if (dir == kCompassNone || _trigger <= 0) {
            return false;
        }
        const System::Ent hero(_hero);
        gx::Vec2 walk = vectorFromCompassDirection(dir);
        walk.normalize();
        const gx::Vec2 from = middle(hero);
        return !inBurst(from) && inBurst(gx::Vec2(from.x + 8.0f * walk.x, from.y + 8.0f * walk.y));
    }

private:
    struct Shot {
        gx::Vec2 at;
        gx::Vec2 base;  // its foot: where its burst is centred
        gx::Vec2 step;  // a drawn frame's flight
    };

    // Seen in the same place two frames running.
    static bool still(const Shot& shot) { return shot.step.length() < 0.5f; }

    // The nearest any shot comes to the hero over the next frames, the
    // hero walking the way (4 px a frame, as its speed gives; a wall there
    // keeps it where it is).
    float clearance(CompassDir dir) const
    {
        const System::Ent hero(_hero);
        gx::Vec2 walk;
        if (dir != kCompassNone) {
            walk = vectorFromCompassDirection(dir);
            walk.normalize();
            walk = walkBlocked(hero, dir, hero.move->mask) ? gx::Vec2() : walk * 4.0f;
        }
        const gx::Vec2 from = middle(hero);
        const float foot = 0.5f * static_cast<float>(hero.collision->size.y);
        float nearest = 1e9f;
        for (const auto& entry : _shots) {
            const Shot& shot = entry.second;
            if (_trigger > 0 && still(shot)) {
                continue;
            }
            for (int t = 0; t <= 6; ++t) {
                const float ft = static_cast<float>(t);
                const float dx = from.x + walk.x * ft - shot.at.x - shot.step.x * ft;
                const float dy = from.y + walk.y * ft - shot.at.y - shot.step.y * ft;
                // A charge: how far the hero's foot stands beyond its trigger.
                nearest = std::min(nearest, _trigger > 0 ? std::max(std::fabs(dx), std::fabs(dy - foot)) - _trigger
                                                         : std::sqrt(dx * dx + dy * dy));
            }
        }
        return nearest;
    }

    uint32_t _hero;
    float _safe;
    gx::Vec2 _burst;     // a charge's burst, either side of its foot
    float _trigger = 0;  // 0: no charges: every shot is minded in flight
    std::map<uint64_t, Shot> _shots;  // by stamp
};

// A player's sense of the way round: the floor the hero can stand on, on a
// grid of a frame's walk, and the shortest walk over it to a spot, round
// what hurts on the way.
class FloorWay {
public:
    // The floor as the hero's box finds it now: walls, water and sky hold
    // it, and so does the room's border within the margin (x from its west
    // and east sides, y from its south and north: where its ways out are;
    // see Player::keepOff).
    FloorWay(uint32_t hero, const gx::Vec2& margin) : _hero(hero)
    {
        const System::Ent ent(hero);
        const V3f& size = Area::area().size;
        _w = static_cast<int>(static_cast<float>(size.x) / kCell);
        _h = static_cast<int>(static_cast<float>(size.y) / kCell);
        _half = 0.5f * static_cast<float>(ent.collision->size.y);
        const uint64_t holds =
            ent.move->mask & (CollisionComponent::kStatic | CollisionComponent::kWater | CollisionComponent::kSky);
        _floor.resize(static_cast<size_t>(_w * _h));
        for (int y = 0; y < _h; ++y) {
            for (int x = 0; x < _w; ++x) {
                const float ax = static_cast<float>(x) * kCell;
                const float ay = static_cast<float>(y) * kCell;
                // Standing there, the hero stands on the ground's height.
                V3f at(ax, ay, 0.0f);
                at.z = static_cast<float>(Area::area().getTileMaxZClamped(at));
                const bool inside = std::min(ax, static_cast<float>(size.x) - ax) >= margin.x &&
                                    std::min(ay, static_cast<float>(size.y) - ay) >= margin.y;
                _floor[static_cast<size_t>(y * _w + x)] =
                    inside && CollisionSystem::getCollision(hero, holds, at, ent.collision->size) == 0;
            }
        }
    }

    // A place as the way finder sees it: the middle of the hero's box.
    using Test = std::function<bool(const gx::Vec2&)>;

    // The first way of the shortest walk from where the hero stands to the
    // nearest of the spots, over floor whose middles nothing hurts (the
    // hero's own place excepted: it may always walk off); none when no way
    // leads there.
    CompassDir toward(const std::vector<gx::Vec2>& spots, const Test& hurts) const
    {
        return toward(
            [&](const gx::Vec2& at) {
                for (const gx::Vec2& spot : spots) {
                    if (std::fabs(at.x - spot.x) <= 0.5f * kCell && std::fabs(at.y - spot.y) <= 0.5f * kCell) {
                        return true;
                    }
                }
                return false;
            },
            hurts);
    }
    // The same to the nearest place the goal test takes.
    CompassDir toward(const Test& goal, const Test& hurts) const
    {
        const System::Ent hero(_hero);
        const int start = cellOf(middle(hero));
        if (start < 0) {
            return kCompassNone;
        }
        const size_t n = _floor.size();
        std::vector<float> cost(n, 1e9f);
        std::vector<int> from(n, -1);
        std::vector<signed char> harm(n, -1);  // -1: not yet asked
        using Entry = std::pair<float, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        cost[static_cast<size_t>(start)] = 0;
        open.push({0.0f, start});
        int reached = -1;
        const auto walkable = [&](int cell) {
            if (cell < 0 || !_floor[static_cast<size_t>(cell)]) {
                return false;
            }
            signed char& h = harm[static_cast<size_t>(cell)];
            if (h < 0) {
                h = hurts(middleOf(cell)) ? 1 : 0;
            }
            return h == 0;
        };
        while (!open.empty()) {
            const auto [c, cell] = open.top();
            open.pop();
            if (c > cost[static_cast<size_t>(cell)]) {
                continue;
            }
            if (goal(middleOf(cell))) {
                reached = cell;
                break;
            }
            const int x = cell % _w;
            const int y = cell / _w;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int next = neighbour(x + dx, y + dy);
                    // A diagonal step needs both its straight neighbours
                    // open: the hero's box does not cut a corner.
                    if ((dx == 0 && dy == 0) || !walkable(next) ||
                        (dx != 0 && dy != 0 && (!walkable(neighbour(x + dx, y)) || !walkable(neighbour(x, y + dy))))) {
                        continue;
                    }
                    const float step = dx != 0 && dy != 0 ? 1.414f : 1.0f;
                    if (c + step < cost[static_cast<size_t>(next)]) {
                        cost[static_cast<size_t>(next)] = c + step;
                        from[static_cast<size_t>(next)] = cell;
                        open.push({c + step, next});
                    }
                }
            }
        }
        if (reached < 0 || reached == start) {
            return kCompassNone;
        }
        int first = reached;
        while (from[static_cast<size_t>(first)] != start) {
            first = from[static_cast<size_t>(first)];
        }
        return compassDirectionFromVector(static_cast<float>(first % _w - start % _w),
                                          static_cast<float>(first / _w - start / _w), kCompassAll);
    }

private:
    static constexpr float kCell = 4.0f;  // a frame's walk

    int neighbour(int x, int y) const { return x < 0 || y < 0 || x >= _w || y >= _h ? -1 : y * _w + x; }
    int cellOf(const gx::Vec2& at) const
    {
        return neighbour(static_cast<int>(std::lround(at.x / kCell)), static_cast<int>(std::lround((at.y - _half) / kCell)));
    }
    gx::Vec2 middleOf(int cell) const
    {
        return gx::Vec2(static_cast<float>(cell % _w) * kCell, static_cast<float>(cell / _w) * kCell + _half);
    }

    uint32_t _hero;
    int _w = 0;
    int _h = 0;
    float _half = 0;  // from the box's foot to its middle
    std::vector<bool> _floor;
};

class BossArenas : public ArenaFixture, public ::testing::WithParamInterface<Arena> {};

TEST_P(BossArenas, TheBossStandsInItsRoomAndBeatsAHeroStandingStill)
{
    beatsAHeroStandingStill(GetParam(), true);
}

// A boss room that ordinary foes hold is won as a boss's is: they stand in
// it, alive, and beat a hero who stands still.
class MinibossHalls : public ArenaFixture, public ::testing::WithParamInterface<Arena> {};

TEST_P(MinibossHalls, TheFoesHoldTheirHallAndBeatAHeroStandingStill)
{
    beatsAHeroStandingStill(GetParam(), false);
}

// Strokes never keep a boss down nor from its own blow. Struck again and
// again (each stroke leaves it untouchable a while, which is what its tree
// sees), a boss whose open time is up stands up at once, and one whose
// blow is raised brings it down and stands open after it.
TEST_P(BossArenas, StrokesNeitherHoldItOpenNorKeepItFromItsBlow)
{
    const Arena& arena = GetParam();
    const std::vector<uint32_t> bosses = enterArena(arena);
    ASSERT_FALSE(bosses.empty());
    keepsToItsOwnTime(arena.boss, bosses[0]);
}

// A boss room locks its ways out while its boss lives, each time it is
// built: a player who dies, quits to the title or starts a new game in the
// middle of the fight and comes back finds it locked again, and so does
// the next boss room after a fight left locked.
TEST_F(BossArenas, ABossRoomBuiltAgainLocksItsWaysOutAgain)
{
    const Arena& arena = kArenas[0];
    const auto waysOut = [] {
        std::vector<uint64_t> categories;
        for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
            categories.push_back(System::Ent::getCollision(eid).category);
        }
        return categories;
    };
    for (int visit = 1; visit <= 2; ++visit) {
        if (visit == 2) {
            Area::area().deleteEntities();
        }
        ASSERT_FALSE(enterArena(arena).empty()) << "visit " << visit;
        step(8);
        const std::vector<uint64_t> categories = waysOut();
        ASSERT_EQ(categories.size(), 4u) << "visit " << visit;
        for (uint64_t category : categories) {
            EXPECT_EQ(category, CollisionComponent::kStatic) << "visit " << visit << ": a way out stays open";
        }
    }
}

// A boss held on its way still comes to its next blow: the Metatron gliding
// at the hero into the corner of its hall's west wall stays where it is,
// and its time to the next warning runs on meanwhile, so a hero standing
// near sees its wings go up within a few seconds.
TEST_F(BossArenas, TheMetatronHeldByItsWallStillRaisesItsWings)
{
    const std::vector<uint32_t> found = enterArena(kArenas[2]);
    ASSERT_EQ(found.size(), 1u);
    System::Ent boss(found[0]);
    System::Ent hero(Game::getMyPlayerEid(0));
    step(60);
    // Where a fight left them: the hero cornered by the wall, the boss
    // gliding at it from 23 px off, into the wall's foot.
    const V3f heroAt(19.0f, 131.7f, 1.0f);
    boss.position->pos = boss.position->lastPos = V3f(42.1f, 123.6f, 2.0f);
    boss.ai->mode = 0;
    boss.ai->timer = 0.9;
    boss.render->setAnimation("idle", -1);
    bool held = true;
    bool raised = false;
    int frame = 0;
    for (; frame < 6 * 15 && !raised; ++frame) {
        hero.position->pos = hero.position->lastPos = heroAt;
        hero.health->hp = hero.health->maxHp;
        step(4);
        held = held && boss.position->pos.x == 42.1f;
        raised = boss.ai->mode == 2;
    }
    EXPECT_TRUE(held) << "the wall no longer holds it: this no longer shows a held boss";
    EXPECT_TRUE(raised) << "held " << frame / 15 << " s with the hero near, it never raised its wings (timer "
                        << boss.ai->timer << ")";
}

// A shade creeping up on a hero whose back is turned, held on its way in
// by the corner of a gargoyle at the floor's edge of its hall, slips round
// it and comes on: the hall's shade seen from the west, wedged on the west
// gargoyle's lower corner on its way south-east to a hero facing east,
// reaches the hero within a few seconds (before, it stayed there for good,
// out of the blade's reach beyond the gargoyle, and the hall stayed locked).
TEST_F(BossArenas, AShadeHeldByAGargoylesCornerSlipsRoundItAndComesOn)
{
    const std::vector<uint32_t> shades = enterArena(kHalls[0]);
    ASSERT_EQ(shades.size(), 4u);
    System::Ent hero(Game::getMyPlayerEid(0));
    for (size_t i = 1; i < shades.size(); ++i) {
        System::Ent(shades[i]).ai->flags |= AIComponent::kDormant;
    }
    System::Ent shade(shades[0]);
    // The gargoyle west of the floor, a tile wide (its box stands on the
    // tile's foot).
    const V3f tile(7.5f * Area::blockSize.x, 11.5f * Area::blockSize.y, 0.0f);
    CollisionSystem::clearCache();
    const uint32_t gargoyleEid = CollisionSystem::getCollision(shade.eid, CollisionComponent::kStatic, tile, V3f(2, 2, 2));
    ASSERT_NE(gargoyleEid, 0u) << "no gargoyle at the west of the hall's floor";
    const System::Ent gargoyle(gargoyleEid);
    const V3f& g = gargoyle.position->pos;
    const V3f& gs = gargoyle.collision->size;
    const V3f& size = shade.collision->size;
    // Flush with its west side, 2 px into the height of its foot.
    V3f wedge(g.x - 0.5f * gs.x - 0.5f * size.x - 0.1f, g.y + 2.0f - size.y, 0.0f);
    wedge.z = static_cast<float>(Area::area().getTileMaxZClamped(wedge));
    shade.position->pos = shade.position->lastPos = wedge;
    const V3f heroAt(211.0f, 107.0f, hero.position->pos.z);
    const auto holdHero = [&] {
        hero.position->pos = hero.position->lastPos = heroAt;
        hero.move->lastDir = kCompassE;
    };
    holdHero();
    // Its straight way in, south-east, runs into the gargoyle's corner at
    // once: this shows a held shade.
    const V3f to = heroAt - wedge;
    ASSERT_EQ(compassDirectionFromVector(to.x, to.y, kCompassAll), kCompassSE);
    CollisionSystem::clearCache();
    ASSERT_EQ(CollisionSystem::getCollision(shade.eid, shade.move->mask, wedge + V3f(0.5f, -0.5f, 0.0f), size),
              gargoyleEid);
    const int hp = hero.health->hp;
    int frame = 0;
    for (; frame < 4 * 15 && hero.health->hp == hp; ++frame) {
        holdHero();
        step(4);
        CollisionSystem::clearCache();
        ASSERT_EQ(CollisionSystem::getCollision(shade, CollisionComponent::kStatic), 0u)
            << "the shade went into something solid at (" << shade.position->pos.x << ", " << shade.position->pos.y
            << ")";
    }
    EXPECT_LT(hero.health->hp, hp) << "the shade never reached the hero in 4 s: it stands at ("
                                   << shade.position->pos.x << ", " << shade.position->pos.y << "), wedged at ("
                                   << wedge.x << ", " << wedge.y << ")";
}

// A chest struck open turns solid round what stands on it, and the knight
// walks out of it but into none of the hall's walls: the bomber stood on
// the chest at the foot of the north wall when it opened (a fight's charge
// burst on it there) walks north, then west, and its box never meets a
// block of the hall but the chest, and it ends clear of the chest too.
TEST_F(BossArenas, AKnightInAChestStruckOpenWalksOutOfItButIntoNoWall)
{
    const std::vector<uint32_t> found = enterArena(kArenas[10]);
    ASSERT_EQ(found.size(), 1u);
    System::Ent knight(found[0]);
    System::Ent hero(Game::getMyPlayerEid(0));
    // The knights walk only as told: their trees rest.
    std::vector<uint32_t> knights = found;
    ProfileComponent::getEids(knights, "LightningBossStealer");
    for (uint32_t eid : knights) {
        System::Ent(eid).ai->flags |= AIComponent::kDormant;
        System::Ent(eid).ai->dir = kCompassNone;
    }
    std::vector<uint32_t> chests;
    ProfileComponent::getEids(chests, "SmallChest");
    uint32_t chestEid = 0;
    for (uint32_t eid : chests) {
        const System::Ent c(eid);
        const V3f above(c.position->pos.x, c.position->pos.y + 1, c.position->pos.z);
        if (CollisionSystem::getCollision(eid, CollisionComponent::kStatic, above, c.collision->size) != 0) {
            chestEid = eid;
        }
    }
    ASSERT_NE(chestEid, 0u) << "no chest of the hall at the foot of a wall";
    System::Ent chest(chestEid);
    const V3f& at = chest.position->pos;
    knight.position->pos = knight.position->lastPos = V3f(at.x, at.y + 2, knight.position->pos.z);
    HealthSystem::forceChangeHP(chestEid, -chest.health->hp, hero.eid);
    step(4);
    ASSERT_EQ(chest.collision->category, CollisionComponent::kStatic) << "the chest opened but stays open to walkers";
    CollisionSystem::clearCache();  // the queries here see the boxes as they are now
    ASSERT_EQ(CollisionSystem::getCollision(knight, CollisionComponent::kStatic), chestEid);

    std::vector<uint32_t> met;
    for (CompassDir way : {kCompassN, kCompassW}) {
        for (int frame = 0; frame < 3 * 15; ++frame) {
            hero.health->hp = hero.health->maxHp;
            knight.ai->dir = way;
            step(4);
            CollisionSystem::clearCache();
            CollisionSystem::getCollisions(met, knight.eid, CollisionComponent::kStatic, knight.position->pos,
                                           knight.collision->size);
            met.erase(std::remove(met.begin(), met.end(), chestEid), met.end());
            ASSERT_TRUE(met.empty()) << "walking " << (way == kCompassN ? "north" : "west") << " out of the chest at ("
                                     << at.x << ", " << at.y << "), the knight is in a wall at ("
                                     << knight.position->pos.x << ", " << knight.position->pos.y << ") after "
                                     << frame << " frames";
        }
    }
    CollisionSystem::clearCache();
    EXPECT_EQ(CollisionSystem::getCollision(knight, CollisionComponent::kStatic), 0u)
        << "the knight never left the chest: it stands at (" << knight.position->pos.x << ", "
        << knight.position->pos.y << ")";
}

// The tower's first two floors are reached by the lift in the middle of
// their halls, where their bosses stand (the blobs either side of it, the
// hive beside it): a hero set down there has a while to step off before
// anything comes at it. Standing still, in its first 1.5 s it is not hurt
// and no boss of the hall warns of a blow, and the bosses keep their places.
// The hive's shut crown turns the blade: a hero striking it before its
// first brood, or between broods, takes nothing from it (a hero once cut
// it down during its first wait, before it had warned once); gaping after
// a brood it takes every stroke.
TEST_F(BossArenas, TheHiveTakesTheBladeOnlyWhileItGapes)
{
    const std::vector<uint32_t> found = enterArena(kArenas[8]);
    ASSERT_EQ(found.size(), 1u);
    System::Ent hive(found[0]);
    System::Ent hero(Game::getMyPlayerEid(0));
    Player player(hero.eid);
    player.pressSword();
    step(4);
    // Strokes at the hive for the seconds given, the hero kept whole.
    const auto strikes = [&](double seconds) {
        int strokes = 0;
        for (int frame = 0; frame < seconds * 15; ++frame) {
            hero.health->hp = hero.health->maxHp;
            hero.health->invincibleTimer = 2;
            strokes += player.strike(hive) ? 1 : 0;
            step(4);
        }
        return strokes;
    };
    const int shutStrokes = strikes(2);
    EXPECT_EQ(hive.ai->mode, 0) << "it broods within 2 s of the hero's arrival: the strokes met it open";
    EXPECT_GE(shutStrokes, 2);
    EXPECT_EQ(hive.health->hp, hive.health->maxHp) << shutStrokes << " strokes on its shut crown hurt it";
    hive.ai->mode = 2;  // the crown opens
    step(4);
    ASSERT_EQ(hive.ai->mode, 1);
    const int openStrokes = strikes(1.5);
    EXPECT_GE(openStrokes, 2);
    EXPECT_LT(hive.health->hp, hive.health->maxHp) << openStrokes << " strokes on it gaping took nothing";
}

// The bomber at the tower's top, alone in the middle of its hall with the
// hero on its row well beyond its charges' flight, made to throw: its
// charges leave it time to be struck while it stands spent. Whole, the
// charge thrown at the hero has burst 0.6 s or more before the knight
// stands up (lying on the floor as long as the knight stood spent, it
// barred the way in for all that time). Wounded, its two charges go wide
// of the hero, one either side, and the straight way along its row to the
// spot a stroke reaches it from stays clear of their bursts while they lie
// (a third thrown straight at the hero walled that way off).
Arena fightOf(const std::string& boss);

struct Throw {
    const char* name;
    bool wounded;
    size_t charges;  // how many it throws
};

const Throw kThrows[] = {{"Whole", false, 1}, {"Wounded", true, 2}};

class BomberThrows : public ArenaFixture, public ::testing::WithParamInterface<Throw> {};

TEST_P(BomberThrows, ItsChargesLeaveAWayInWhileItStandsSpent)
{
    const Throw& t = GetParam();
    const Arena arena = fightOf("LightningBossBomber");
    const std::vector<uint32_t> found = enterArena(arena);
    ASSERT_EQ(found.size(), 1u);
    std::vector<uint32_t> stealer;
    ProfileComponent::getEids(stealer, arena.beside);
    for (uint32_t eid : stealer) {
        Area::area().deleteEntity(eid);
    }
    System::Ent boss(found[0]);
    System::Ent hero(Game::getMyPlayerEid(0));
    step(8);
    const V3f bossAt(240.0f, 114.0f, boss.position->pos.z);
    const V3f heroAt(150.0f, bossAt.y, hero.position->pos.z);
    boss.position->pos = boss.position->lastPos = bossAt;
    if (t.wounded) {
        boss.health->hp = boss.health->maxHp / 2 - 1;
    }
    const auto hold = [&] {
        hero.position->pos = hero.position->lastPos = heroAt;
        hero.health->hp = hero.health->maxHp;
        hero.health->invincibleTimer = 2;
    };
    hold();
    boss.ai->mode = 2;  // its rod up: the throw comes next
    boss.ai->delay = 0;
    // A charge's burst, either side of its foot, as the fight's row has it.
    const float burstX = 0.5f * arena.charges * Area::blockSize.x;
    const float burstY = 0.5f * arena.charges * Area::blockSize.y;
    const float heroHalf = 0.5f * static_cast<float>(hero.collision->size.x);
    const float heroHeight = static_cast<float>(hero.collision->size.y);
    const float spotX = bossAt.x - strikeReach(hero, boss);
    size_t thrown = 0;
    int spent = -1;       // the frame it first stood spent
    int up = -1;          // the frame it stood up again
    int lastCharge = -1;  // the last frame a charge was about
    std::string barred;   // where a still charge lay across the way in
    std::map<uint32_t, V3f> seen;
    for (int frame = 0; frame < 4 * 15 && up < 0; ++frame) {
        hold();
        step(4);
        if (boss.ai->mode == 1 && spent < 0) {
            spent = frame;
        }
        if (spent >= 0 && boss.ai->mode != 1) {
            up = frame;
        }
        std::vector<uint32_t> charges;
        ProfileComponent::getEids(charges, "LightningBossCharge");
        thrown = std::max(thrown, charges.size());
        lastCharge = charges.empty() ? lastCharge : frame;
        std::map<uint32_t, V3f> now;
        for (uint32_t eid : charges) {
            const V3f at = System::Ent::getPosition(eid).pos;
            now[eid] = at;
            const auto was = seen.find(eid);
            const bool still = was != seen.end() && was->second.x == at.x && was->second.y == at.y;
            // The hero's box walked along the row from where it stands to
            // the spot: does a still charge's burst reach it?
            const float foot = heroAt.y;
            if (still && boss.ai->mode == 1 && at.x + burstX + heroHalf > heroAt.x && at.x - burstX - heroHalf < spotX &&
                foot < at.y + burstY && foot + heroHeight > at.y - burstY) {
                barred = "a charge lying at " + std::to_string(at.x) + "," + std::to_string(at.y) + " at frame " +
                         std::to_string(frame);
            }
        }
        seen.swap(now);
    }
    ASSERT_GE(spent, 0) << t.name << ": it never threw";
    ASSERT_GE(up, 0) << t.name << ": it never stood up again";
    EXPECT_EQ(thrown, t.charges) << t.name;
    if (!t.wounded) {
        EXPECT_GE(up - lastCharge, 9) << "its charge burst " << up - lastCharge << " frames before it stood up";
    } else {
        EXPECT_EQ(barred, "") << "the way in along its row is barred";
    }
}

INSTANTIATE_TEST_SUITE_P(Bosses, BomberThrows, ::testing::ValuesIn(kThrows),
                         [](const ::testing::TestParamInfo<Throw>& info) { return std::string(info.param.name); });

// The stealer hurts with its dash, as its warning shows, and with nothing
// else: its dash ends where the hero stood, so a hero who stepped aside
// stands beside it, and circling it came across a hero dodging the
// bomber's charges, neither covered by a warning. A hero set against it
// while it stands spent, and again while it circles, is not hurt; its dash
// at a hero standing still is.
TEST_F(BossArenas, TheStealersBodyHurtsOnlyWhileItDashes)
{
    const Arena arena = fightOf("LightningBossBomber");
    std::vector<uint32_t> found = enterArena(arena);
    ASSERT_EQ(found.size(), 1u);
    Area::area().deleteEntity(found[0]);  // the bomber: its charges are not what is tested
    found.clear();
    ProfileComponent::getEids(found, arena.beside);
    ASSERT_EQ(found.size(), 1u);
    System::Ent stealer(found[0]);
    System::Ent hero(Game::getMyPlayerEid(0));
    step(8);
    const int fullHp = hero.health->hp;
    // A second beside it, the hero's box against its side, the mode held.
    const auto besideIt = [&](int mode) {
        for (int frame = 0; frame < 15; ++frame) {
            stealer.ai->mode = mode;
            stealer.ai->timer = 1;
            hero.position->pos = hero.position->lastPos = stealer.position->pos + V3f(10, 0, 0);
            step(4);
        }
        return hero.health->hp;
    };
    stealer.ai->timer = AIComponent::kTimerRanOut;
    step(4);  // a leg of its circling begun
    EXPECT_EQ(besideIt(0), fullHp) << "circling, its body hurt the hero beside it";
    EXPECT_EQ(besideIt(1), fullHp) << "spent, its body hurt the hero beside it";
    // Its warning and its dash at a hero standing 40 px off.
    hero.position->pos = hero.position->lastPos = stealer.position->pos + V3f(40, 0, 0);
    stealer.ai->mode = 0;
    stealer.ai->timer = 0.4;
    for (int frame = 0; frame < 3 * 15 && hero.health->hp == fullHp; ++frame) {
        step(4);
    }
    EXPECT_LT(hero.health->hp, fullHp) << "its dash never reached a hero standing still";
}

class LiftArrivals : public ArenaFixture, public ::testing::WithParamInterface<Arena> {};

TEST_P(LiftArrivals, AHeroSetDownAmongTheBossesHasAWhileToStepOff)
{
    const Arena& arena = GetParam();
    const std::vector<uint32_t> bosses = enterArena(arena);
    ASSERT_FALSE(bosses.empty());
    System::Ent hero(Game::getMyPlayerEid(0));
    const int fullHp = hero.health->hp;
    std::vector<V3f> places;
    for (uint32_t eid : bosses) {
        places.push_back(System::Ent::getPosition(eid).pos);
        const V3f d = places.back() - hero.position->pos;
        // Nearer than any of them needs to come at the hero: what is
        // checked is their waiting, not their distance.
        ASSERT_LT(std::sqrt(d.x * d.x + d.y * d.y), 40.0f) << arena.boss << " stands off the lift";
    }
    std::string warned;
    for (int frame = 0; frame < 15 * 3 / 2 && warned.empty(); ++frame) {
        step(4);
        for (uint32_t eid : bosses) {
            const System::Ent boss(eid);
            if (boss.ai->mode != 0 || boss.render->animName.rfind("raise", 0) == 0) {
                warned = boss.render->animName + " at " + std::to_string(frame) + " frames";
            }
        }
    }
    EXPECT_EQ(warned, "") << arena.boss << " came at the hero just set down";
    EXPECT_EQ(hero.health->hp, fullHp) << arena.boss << ": the hero just set down was hurt";
    for (size_t i = 0; i < bosses.size(); ++i) {
        const V3f d = System::Ent::getPosition(bosses[i]).pos - places[i];
        EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y), 2.0f) << arena.boss << " moved off its place";
    }
}

const Arena kLiftHalls[] = {{"BlobBoss", "tower", 2, 1}, {"ZchivekSpawner", "tower", 1, 2}};

INSTANTIATE_TEST_SUITE_P(Bosses, LiftArrivals, ::testing::ValuesIn(kLiftHalls),
                         [](const ::testing::TestParamInfo<Arena>& info) { return std::string(info.param.boss); });

// The ShyDrobth comes out only by night, and its dream dungeon lies under
// one: a hero walking in finds it in its boss room. It hides from a hero
// who faces it (nothing can touch it, and it comes no nearer) and, once the
// hero looks away, comes in and opens its eye; a wall in its way keeps it
// from its blow no more than strokes do (the table above holds it to its
// own time under them).
TEST_F(BossArenas, TheShyDrobthHidesFromAWatchingHeroAndComesInWhenUnwatched)
{
    const std::vector<uint32_t> found = enterArena({"ShyDrobth", "psychedelic2", 1, 0, 0, true});
    ASSERT_EQ(found.size(), 1u);
    const uint32_t eid = found[0];
    System::Ent hero(Game::getMyPlayerEid(0));
    System::Ent drobth(eid);
    // Set 70 off the hero, as when it drifts near.
    drobth.position->pos = hero.position->pos + V3f(70, 10, 0);
    const int fullHp = hero.health->hp;
    const auto distance = [&] {
        const V3f d = drobth.position->pos - hero.position->pos;
        return std::sqrt(d.x * d.x + d.y * d.y);
    };
    // The hero turns to face it, or away from it, four times a second.
    const auto face = [&](bool towards) {
        const V3f d = drobth.position->pos - hero.position->pos;
        const CompassDir at = compassDirectionFromVector(d.x, d.y, kCompassAll);
        hero.move->lastDir = towards ? at : oppositeCompassDirection(at);
    };

    // Its eye opened shows as a mode: 2 while the beads go (one step), 1
    // while it sags after them; every frame is looked at.
    float nearest = distance();
    const float start = nearest;
    bool aimed = false;
    for (int frame = 0; frame < 4 * 15; ++frame) {  // 4 s watched
        if (frame % 4 == 0) {
            face(true);
        }
        step(4);
        nearest = std::min(nearest, distance());
        aimed = aimed || drobth.ai->mode != 0;
    }
    EXPECT_EQ(drobth.collision->category, 0u) << "watched, it hides: no blade or touch reaches it";
    EXPECT_FALSE(aimed) << "watched, it never opens its eye";
    EXPECT_GT(nearest, start - 20) << "watched, it keeps its distance";
    EXPECT_EQ(hero.health->hp, fullHp);

    for (int frame = 0; frame < 10 * 15 && !aimed; ++frame) {  // up to 10 s unwatched
        if (frame % 4 == 0) {
            face(false);
        }
        step(4);
        aimed = drobth.ai->mode != 0 || hero.health->hp < fullHp;
    }
    EXPECT_TRUE(aimed) << "unwatched for 10 s it never came at the hero; " << distance() << " off";
    EXPECT_NE(drobth.collision->category & CollisionComponent::kFoe, 0u) << "unwatched, it shows itself";

    // Held on its way, it still comes to its blow: drifting at a hero who
    // looks away from it by the hall's west wall, the wall's foot in its
    // way, it stays near where it was set and opens its eye within a few
    // seconds (a leg of its drift begun afresh each step it was held kept
    // its time from ever running down).
    for (int frame = 0; frame < 4 * 15 && drobth.ai->mode != 0; ++frame) {
        step(4);
    }
    ASSERT_EQ(drobth.ai->mode, 0) << "it never came back from its daze";
    const V3f heroAt(24.0f, 138.0f, hero.position->pos.z);
    const V3f heldAt(94.0f, 154.0f, drobth.position->pos.z);
    drobth.position->pos = drobth.position->lastPos = heldAt;
    drobth.ai->timer = 0.9;
    float moved = 0;
    bool opened = false;
    int frame = 0;
    for (; frame < 4 * 15 && !opened; ++frame) {
        hero.position->pos = hero.position->lastPos = heroAt;
        hero.move->lastDir = kCompassSW;
        hero.health->hp = hero.health->maxHp;
        step(4);
        const V3f d = drobth.position->pos - heldAt;
        moved = std::max(moved, std::sqrt(d.x * d.x + d.y * d.y));
        opened = drobth.ai->mode != 0;
    }
    EXPECT_LT(moved, 16.0f) << "the wall no longer holds it: this no longer shows a held ShyDrobth";
    EXPECT_TRUE(opened) << "held " << frame / 15 << " s at the wall's foot, it never opened its eye (timer "
                        << drobth.ai->timer << ")";
}

// The ShyDrobth's daze is timed from its first bead, and a hero who waits
// out its spiral in a gap between the beads' lines comes in only once the
// beads on its side are past the spot it strikes from (29 px out, 0.6 s
// for a bead) and then walks in from the gap (16 px, 0.3 s): it stays
// dazed at least 0.9 s after its last bead, above half its hit points and
// below, where the spiral goes round twice. Below half it still stands up
// sooner after its last bead than above. (Below half it once stood up
// 0.35-0.65 s after its last bead, and a steered hero that took every
// other heart never struck it again.)
TEST_F(BossArenas, TheShyDrobthStaysDazedLongEnoughAfterItsLastBeadToBeStruck)
{
    const std::vector<uint32_t> found = enterArena({"ShyDrobth", "psychedelic2", 1, 0, 0, true});
    ASSERT_EQ(found.size(), 1u);
    System::Ent drobth(found[0]);
    System::Ent hero(Game::getMyPlayerEid(0));
    // Three spits in each phase: the shortest time it stays dazed after
    // its last bead, and how many beads each spit let fly (beads of the
    // spit before may still be in flight).
    std::vector<uint64_t> seen;
    const auto dazedAfterLastBead = [&](int hp, int& beads) {
        double shortest = 60;
        for (int spit = 0; spit < 3; ++spit) {
            drobth.health->hp = hp;
            drobth.ai->mode = 2;
            drobth.ai->delay = 0;
            const size_t before = seen.size();
            double lastBead = 0;
            double t = 0;
            for (int frame = 0; frame < 6 * 15 && (t < 0.2 || drobth.ai->mode == 1); ++frame) {
                hero.health->hp = hero.health->maxHp;
                hero.health->invincibleTimer = 2;
                step(4);
                t += 4 * Tick::kStep;
                std::vector<uint32_t> shots;
                ProfileComponent::getEids(shots, "ShyDrobthShot");
                for (uint32_t shot : shots) {
                    const uint64_t stamp = Entity::getStamp(shot);
                    if (std::find(seen.begin(), seen.end(), stamp) == seen.end()) {
                        seen.push_back(stamp);
                        lastBead = t;
                    }
                }
            }
            EXPECT_NE(drobth.ai->mode, 1) << "it never stood up from its daze";
            shortest = std::min(shortest, t - lastBead);
            beads = static_cast<int>(seen.size() - before);
        }
        return shortest;
    };
    const int maxHp = drobth.health->maxHp;
    int beadsWhole = 0;
    int beadsWounded = 0;
    const double whole = dazedAfterLastBead(maxHp, beadsWhole);
    const double wounded = dazedAfterLastBead(maxHp / 2 - 1, beadsWounded);
    EXPECT_EQ(beadsWhole, 8) << "above half, one bead a way";
    EXPECT_EQ(beadsWounded, 16) << "below half, the spiral goes round twice";
    EXPECT_GE(whole, 0.9) << "above half it stood up " << whole << " s after its last bead";
    EXPECT_GE(wounded, 0.9) << "below half it stood up " << wounded << " s after its last bead";
    EXPECT_LT(wounded, whole) << "below half it no longer stands up sooner after its last bead";
}

// The fear dungeon is played without the sword (its areas take it from the
// hero's hands), so its hall's boss and whorls keep answering to the top hat
// and the bombs: a hat thrown from beside each of them, and a bomb set down
// beside the boss, take some of their hit points.
TEST_F(BossArenas, InTheSwordlessFearHallTheHatAndBombsHurtTheBossAndItsWhorls)
{
    const std::vector<uint32_t> found = enterArena({"FearBoss", "fear"});
    ASSERT_EQ(found.size(), 1u);
    ASSERT_NE(Area::area().flags & kFlagSwordless, 0u) << "the fear hall is no longer swordless";
    System::Ent hero(Game::getMyPlayerEid(0));
    // As the game leaves the hero on a swordless arrival: the sword off its
    // button, the hat and the bombs on hand.
    const int swordSlot = hero.gear->getEquipIndex(kItemSword);
    ASSERT_GE(swordSlot, 0);
    hero.gear->equipped[static_cast<size_t>(swordSlot)] = 0;
    hero.gear->ready[static_cast<size_t>(swordSlot)] = false;
    hero.gear->counts[kItemTophat] = 1;
    hero.gear->counts[kItemBomb] = 9;
    step(16);
    std::vector<uint32_t> targets = found;
    std::vector<uint32_t> whorls;
    ProfileComponent::getEids(whorls, "Fearwhorl");
    ASSERT_FALSE(whorls.empty()) << "no Fearwhorl woke in the hall";
    targets.insert(targets.end(), whorls.begin(), whorls.end());
    const uint64_t items = CollisionComponent::kTophat | CollisionComponent::kBomb;
    const auto kindOf = [&](uint32_t eid) { return eid == found[0] ? "the FearBoss" : "a Fearwhorl"; };
    for (uint32_t eid : targets) {
        EXPECT_EQ(System::Ent::getCollision(eid).mask & items, items)
            << kindOf(eid) << " no longer answers to the hat and the bombs";
    }

    // One press and let go of the a button with the item on it, the hero
    // kept whole and its slot free meanwhile.
    // A player's key: a let-go reaches the hero only through the keys'
    // own path (taken in at the start of a step, after last step's states
    // have moved on).
    constexpr uint32_t kKeyA = 164;  // the a button of player 0
    Input::doneSettingBindings();
    const auto use = [&](ItemType item, int frames) {
        hero.gear->equipped[0] = item;
        hero.input->cooldowns.fill(0);
        InputSystem::setButtonDown(kKeyA, true, kInputKeyboard);
        step(4);
        InputSystem::setButtonDown(kKeyA, false, kInputKeyboard);
        step(4);
        for (int frame = 0; frame < frames; ++frame) {
            hero.health->hp = hero.health->maxHp;
            hero.health->invincibleTimer = 2;
            step(4);
        }
    };
    // Each in turn: the hero set just west of it facing east, a hat thrown,
    // until its hit points go down (a few throws: the whorls swing about).
    for (uint32_t eid : targets) {
        System::Ent target(eid);
        const std::string kind = kindOf(eid);
        const int before = target.health->hp;
        for (int tries = 0; tries < 6 && target.health->hp == before; ++tries) {
            hero.position->pos = hero.position->lastPos = target.position->pos - V3f(24, 0, 0);
            hero.move->lastDir = kCompassE;
            use(kItemTophat, 20);
        }
        EXPECT_LT(target.health->hp, before) << "six hats thrown at " << kind << " from beside it hurt it none";
    }
    // The boss stays near the hero who stands beside it: a bomb there
    // catches it.
    System::Ent boss(found[0]);
    const int before = boss.health->hp;
    hero.position->pos = hero.position->lastPos = boss.position->pos - V3f(20, 0, 0);
    use(kItemBomb, 4 * 15);
    EXPECT_LT(boss.health->hp, before) << "a bomb set down beside the FearBoss hurt it none";
}

// The fire hall's heads are weak to ice: the top hat crafted with ice,
// thrown along a head's row from the hall's floor, freezes it, and the
// ice takes more of it than the plain hat does.
TEST_F(BossArenas, AnIceHatFreezesAFireHeadAndTakesMoreThanAPlainOne)
{
    const std::vector<uint32_t> found = enterArena({"CearH", "fire", 12});
    ASSERT_EQ(found.size(), 12u);
    System::Ent hero(Game::getMyPlayerEid(0));
    hero.gear->increment(kItemFireArmor, 1);
    HealthSystem::setState(hero);
    hero.gear->counts[kItemTophat] = 1;
    Input::doneSettingBindings();
    step(16);
    constexpr uint32_t kKeyA = 164;  // the a button of player 0
    // Hats thrown east at the head from 80 px west of it, on its row (the
    // floor's edge lies between), 5 s apart with the hero kept whole, until
    // one lands (at most four): what the head lost, the ice's thaw
    // included, and whether it froze.
    const auto throwAt = [&](uint32_t eid) {
        System::Ent head(eid);
        const int before = head.health->hp;
        bool froze = false;
        for (int tries = 0; tries < 4 && head.health->hp == before; ++tries) {
            hero.move->lastDir = kCompassE;
            hero.gear->equipped[0] = kItemTophat;
            hero.input->cooldowns.fill(0);
            InputSystem::setButtonDown(kKeyA, true, kInputKeyboard);
            step(4);
            InputSystem::setButtonDown(kKeyA, false, kInputKeyboard);
            for (int frame = 0; frame < 5 * 15; ++frame) {
                hero.health->hp = hero.health->maxHp;
                hero.health->invincibleTimer = 2;
                hero.position->pos = hero.position->lastPos = head.position->pos - V3f(80, 0, 0);
                hero.position->pos.z = hero.position->lastPos.z = 1;
                step(4);
                // Frozen, a foe is neither foe nor shot while the ice holds.
                froze = froze || head.collision->category == CollisionComponent::kNeutral;
            }
        }
        return std::make_pair(before - head.health->hp, froze);
    };
    // The heads of the east flank nearest the hall's middle row (the top
    // ones hover by the wall), the hero on the floor west of them.
    std::vector<uint32_t> east;
    for (uint32_t eid : found) {
        if (System::Ent::getPosition(eid).pos.x > Area::area().size.x / 2) {
            east.push_back(eid);
        }
    }
    ASSERT_GE(east.size(), 2u);
    const float middleRow = Area::area().size.y / 2;
    std::sort(east.begin(), east.end(), [&](uint32_t a, uint32_t b) {
        return std::fabs(System::Ent::getPosition(a).pos.y - middleRow) <
               std::fabs(System::Ent::getPosition(b).pos.y - middleRow);
    });
    hero.position->pos = hero.position->lastPos = System::Ent::getPosition(east[0]).pos - V3f(80, 0, 0);
    const auto plain = throwAt(east[0]);
    hero.gear->counts[kIceHat] = 1;
    const auto iced = throwAt(east[1]);
    EXPECT_GT(plain.first, 0) << "a plain hat thrown along its row missed the head";
    EXPECT_FALSE(plain.second) << "a plain hat froze the head";
    EXPECT_TRUE(iced.second) << "an ice hat never froze the head";
    EXPECT_GT(iced.first, plain.first) << "an ice hat took " << iced.first << " quarters, a plain one " << plain.first;
}

// The living foe nearest the hero other than the bosses still standing
// (what their followers are), or the boss given when none is nearer than
// `within`.
uint32_t nearestFoe(uint32_t heroEid, const std::vector<uint32_t>& bosses, uint32_t bossEid, float within = 80.0f)
{
    const gx::Vec2 at = middle(System::Ent(heroEid));
    uint32_t nearest = bossEid;
    float best = within;
    for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
        const System::Ent foe(eid);
        if (std::find(bosses.begin(), bosses.end(), eid) != bosses.end() || (foe.collision->category & CollisionComponent::kFoe) == 0 || !AISystem::isAlive(foe)) {
            continue;
        }
        const gx::Vec2 there = middle(foe);
        const float d = gx::Vec2(there.x - at.x, there.y - at.y).length();
        if (d < best) {
            best = d;
            nearest = eid;
        }
    }
    return nearest;
}

// Whether the hero's box, its middle at the spot, touches a standing boss
// whose body hurts by touch. Two pixels to spare: the box's edge is where
// the touch is.
bool onBody(const System::Ent& hero, const std::vector<uint32_t>& bosses, const gx::Vec2& at)
{
    for (uint32_t eid : bosses) {
        const System::Ent boss(eid);
        if ((boss.collision->category & CollisionComponent::kFoe) == 0) {
            continue;
        }
        const gx::Vec2 from = middle(boss);
        if (std::fabs(at.x - from.x) < 0.5f * (hero.collision->size.x + boss.collision->size.x) + 2.0f &&
            std::fabs(at.y - from.y) < 0.5f * (hero.collision->size.y + boss.collision->size.y) + 2.0f) {
            return true;
        }
    }
    return false;
}

// A player's eye on the bosses' bodies: whether a walk the way (none
// stands) would bring the hero's box onto a standing boss whose body hurts
// by touch (a foe's category) over the next two frames. A hero already on
// one is never held by it: any way may be the way off.
bool ontoBody(uint32_t heroEid, const std::vector<uint32_t>& bosses, CompassDir dir)
{
    const System::Ent hero(heroEid);
    const auto touches = [&](CompassDir way) {
        gx::Vec2 at = middle(hero);
        if (way != kCompassNone) {
            gx::Vec2 walk = vectorFromCompassDirection(way);
            walk.normalize();
            at = gx::Vec2(at.x + 8.0f * walk.x, at.y + 8.0f * walk.y);
        }
        return onBody(hero, bosses, at);
    };
    return dir != kCompassNone && !touches(kCompassNone) && touches(dir);
}

// The wall (or pillar, gargoyle, any solid block of the room) that a foe
// held by walls stands in, deeper than a hair on every axis (what it only
// touches does not count), or none. A solid thing with hit points (a chest
// struck open, which turns solid round what stands on it) is no wall: a
// foe may find itself in one and walk out. Read from the boxes themselves,
// not through the collision step's cache, so that looking leaves the fight
// as it is. A shot is no foe here: it is spent at the wall it flies into.
std::string inWall(uint32_t eid)
{
    const System::Ent creature(eid);
    if (creature.move->empty() || (creature.move->mask & CollisionComponent::kStatic) == 0 ||
        creature.collision->empty() || creature.position->empty() ||
        (creature.collision->category & CollisionComponent::kFoe) == 0 ||
        (creature.collision->category & CollisionComponent::kShotFoe) != 0) {
        return "";
    }
    constexpr float kHair = 0.25f;
    const V3f& p = creature.position->pos;
    const V3f& s = creature.collision->size;
    for (uint32_t other : Entity::getAll(CollisionComponent::cid)) {
        const System::Ent wall(other);
        if (other == eid || (wall.collision->category & CollisionComponent::kStatic) == 0 || wall.position->empty() ||
            wall.health->full()) {
            continue;
        }
        const V3f& o = wall.position->pos;
        const V3f& t = wall.collision->size;
        const float x = std::min(p.x + 0.5f * s.x, o.x + 0.5f * t.x) - std::max(p.x - 0.5f * s.x, o.x - 0.5f * t.x);
        const float y = std::min(p.y + s.y, o.y + t.y) - std::max(p.y, o.y);
        const float z = std::min(p.z + s.z, o.z + t.z) - std::max(p.z, o.z);
        if (x > kHair && y > kHair && z > kHair) {
            std::ostringstream out;
            out << "at (" << p.x << ", " << p.y << ", " << p.z << ") in the block at (" << o.x << ", " << o.y << ", "
                << o.z << ")";
            return out.str();
        }
    }
    return "";
}

// Whether the hero looks at the creature, as the creature sees it: it faces
// the way to the creature or one of the two ways beside it.
bool looksAt(const System::Ent& hero, const System::Ent& creature)
{
    const V3f d = creature.position->pos - hero.position->pos;
    const CompassDir to = compassDirectionFromVector(d.x, d.y, kCompassAll);
    const CompassDir facing = hero.move->lastDir;
    if (to == kCompassNone || facing == kCompassNone) {
        return false;
    }
    const int turn = ((facing - to) % 8 + 8) % 8;
    return turn == 0 || turn == 1 || turn == 7;
}

// Of the ways at least `least` turns from the way to the creature (2: no
// longer looking at it; 3: away from it too), the one nearest the way to the
// room's middle.
CompassDir turnedFrom(const System::Ent& creature, const System::Ent& hero, int least)
{
    const V3f d = creature.position->pos - hero.position->pos;
    const CompassDir to = compassDirectionFromVector(d.x, d.y, kCompassAll);
    const V3f& size = Area::area().size;
    const CompassDir mid = compassDirectionFromVector(0.5f * size.x - hero.position->pos.x,
                                                      0.5f * size.y - hero.position->pos.y, kCompassAll);
    const auto turns = [](int a, int b) {
        const int diff = ((a - b) % 8 + 8) % 8;
        return std::min(diff, 8 - diff);
    };
    CompassDir best = oppositeCompassDirection(to);
    for (int way = 0; way < 8 && to != kCompassNone && mid != kCompassNone; ++way) {
        if (turns(way, to) >= least && turns(way, mid) < turns(best, mid)) {
            best = static_cast<CompassDir>(way);
        }
    }
    return best;
}

// A fight begun: the boss in its room (and the one fighting beside it),
// the hero in it with the row's armour on and its sword drawn, a moment to
// settle, and the fight's chances seeded. The bosses' eids, the row's own
// first; none with a failure reported.
std::vector<uint32_t> ArenaFixture::beginFight(const Arena& arena)
{
    std::vector<uint32_t> bosses = enterArena(arena);
    if (bosses.empty()) {
        return {};
    }
    if (arena.beside != nullptr) {
        const size_t before = bosses.size();
        ProfileComponent::getEids(bosses, arena.beside);
        if (bosses.size() != before + 1) {
            ADD_FAILURE() << arena.beside << ": " << bosses.size() - before << " beside " << arena.boss;
            return {};
        }
    }
    const uint32_t heroEid = Game::getMyPlayerEid(0);
    System::Ent hero(heroEid);
    if (arena.wears != 0) {
        hero.gear->increment(arena.wears, 1);
        HealthSystem::setState(hero);
    }
    Player player(heroEid);
    if (arena.weapon == kItemSword) {
        player.pressSword();
        step(4);
    } else {
        // As a swordless arrival leaves the hero: the sword off its button,
        // the row's weapon on the a button and the bombs on the b.
        const int swordSlot = hero.gear->getEquipIndex(kItemSword);
        if (swordSlot >= 0) {
            hero.gear->equipped[static_cast<size_t>(swordSlot)] = 0;
            hero.gear->ready[static_cast<size_t>(swordSlot)] = false;
        }
        hero.gear->counts[arena.weapon] = 1;
        hero.gear->counts[kItemBomb] = 10;
        if (arena.hat != 0) {
            hero.gear->counts[arena.hat] = 1;
        }
        hero.gear->equipped[0] = arena.weapon;
        hero.gear->equipped[1] = kItemBomb;
        Input::doneSettingBindings();
    }
    player.walk(kCompassNone);
    step(60);
    // The fight's chances drawn from a seed of its own: the same fight
    // whichever tests ran before it in the program.
    seedDrands(kFightSeed);
    if (arena.weapon == kItemSword && !hero.gear->ready[static_cast<size_t>(hero.gear->getEquipIndex(kItemSword))]) {
        ADD_FAILURE() << "the first press did not draw the sword";
        return {};
    }
    return bosses;
}

// The hero reads the boss as a player does: a blow on its way (mode 2 or
// more, or a warning animation, "raise..." or "aim...") sends it away and
// across the boss's line; the boss standing open after a blow (mode 1)
// brings it in to strike; otherwise it waits near enough to draw the next
// blow. With two bosses it watches both: the nearest warning one first,
// else the nearest open one, else it baits the nearest. With its three
// hearts it wins within three minutes, and the boss never stays open
// longer than its own time however it is struck. A band that creeps in on
// a hero who looks away is read by where the hero looks (see the row's
// "watched"). No foe of the room ever stands in a wall.
class BossFights : public ArenaFixture, public ::testing::WithParamInterface<Arena> {};

TEST_P(BossFights, AHeroSteeredByTheBossesWarningsBeatsIt)
{
    const Arena& arena = GetParam();
    Band band(beginFight(arena));
    ASSERT_GT(band.size(), 0u);
    const uint32_t heroEid = Game::getMyPlayerEid(0);
    // A hero that walks out of the room ends the fight unwon, whatever
    // becomes of the boss it left behind.
    const V3i arenaPos = World::getPos();
    Player player(heroEid);
    player.slideAlongEdges(arena.slides);
    // A hall whose ways out stay open: a hero throwing from afar keeps off
    // them.
    bool locked = true;
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        locked = locked && System::Ent::getCollision(eid).category == CollisionComponent::kStatic;
    }
    const gx::Vec2 margin = arena.weapon == kItemSword || locked
                                ? arena.margin
                                : gx::Vec2(std::max(arena.margin.x, 70.0f), std::max(arena.margin.y, 70.0f));
    player.keepOff(margin);
    const float baseMargin = arena.burst > 0 ? arena.burst : arena.charges > 0 ? kChargeMargin : 10.0f;
    ShotWatch shots(heroEid, baseMargin);
    if (arena.charges > 0) {
        shots.mindCharges(gx::Vec2(0.5f * arena.charges * Area::blockSize.x, 0.5f * arena.charges * Area::blockSize.y),
                          kChargeTrigger);
    }
    // The walks round keep a step further from the border than the hero's
    // own walks look ahead to.
    const FloorWay floor(heroEid, gx::Vec2(margin.x > 0 ? margin.x + 8.0f : 0.0f, margin.y > 0 ? margin.y + 8.0f : 0.0f));
    float shotMargin = baseMargin;  // how far from live shots the hero keeps this frame
    player.steerBy([&](CompassDir dir) { return shots.clear(dir, shotMargin); });
    if (arena.wary || arena.charges > 0 || arena.spiral > 0) {
        player.avoid([&](CompassDir dir) {
            return ((arena.wary || arena.spiral > 0) && ontoBody(heroEid, band.standing(), dir)) ||
                   shots.intoBurst(dir);
        });
    }
    player.record();

    int bossMaxHp = 0;
    for (size_t i = 0; i < band.size(); ++i) {
        bossMaxHp += System::Ent::getHealth(band.eid(i)).maxHp;
    }
    const auto warns = [](const System::Ent& boss) {
        const std::string& anim = boss.render->animName;
        return boss.ai->mode >= 2 || anim.rfind("raise", 0) == 0 || anim.rfind("aim", 0) == 0;
    };
    // Where a stroke at the boss is struck from, either side of it, a step
    // out (as strike comes in: walking towards it), on its row.
    // (A wall at its back leaves it one side; below it, a stroke upwards.)
    const auto spots = [&](const System::Ent& boss) {
        const gx::Vec2 aim = middle(boss);
        const float out = strikeReach(System::Ent(heroEid), boss) + 6.0f;
        return std::vector<gx::Vec2>{gx::Vec2(aim.x - out, aim.y), gx::Vec2(aim.x + out, aim.y),
                                     gx::Vec2(aim.x, aim.y - strikeUpReach(System::Ent(heroEid), boss) - 6.0f)};
    };
    // The hero stands at a spot to strike the boss from beside it (1) or
    // from below (2), or past it on the way in; else 0.
    const auto nearSpot = [&](const System::Ent& boss) {
        const gx::Vec2 at = middle(System::Ent(heroEid));
        const gx::Vec2 aim = middle(boss);
        const float reach = strikeReach(System::Ent(heroEid), boss);
        const float up = aim.y - strikeUpReach(System::Ent(heroEid), boss) - at.y;
        if (std::fabs(at.y - aim.y) <= 3.0f && std::fabs(at.x - aim.x) <= reach + 8.0f &&
            std::fabs(at.x - aim.x) >= reach - 2.0f) {
            return 1;
        }
        return std::fabs(at.x - aim.x) <= 3.0f && up >= -2.0f && up <= 8.0f ? 2 : 0;
    };
    // What the walks round charges keep off: their bursts and the bodies.
    const auto hurts = [&](const gx::Vec2& at) {
        return shots.inBurst(at) || onBody(System::Ent(heroEid), band.standing(), at);
    };
    // The first way of the walk round what hurts to a spot to strike the
    // boss from: none when no way leads there.
    const auto wayIn = [&](const System::Ent& boss) { return floor.toward(spots(boss), hurts); };
    // The first way of the shortest walk out of every charge's burst.
    const auto wayOut = [&] {
        return floor.toward([&](const gx::Vec2& at) { return !shots.inBurst(at); },
                            [&](const gx::Vec2& at) { return onBody(System::Ent(heroEid), band.standing(), at); });
    };
    // Where a hero waits for the row's own boss (while it stands) to throw
    // next, as far off as the row's bait: on one of its diagonals, so that
    // the charge thrown at the hero lands off the boss's row, where the
    // hero strikes from; wounded and throwing wide, on its row, which its
    // charges leave open.
    const auto wayToBait = [&] {
        const System::Ent boss(band.eid(band.down(0) ? band.standing().front() : 0));
        const gx::Vec2 there = middle(boss);
        const bool wide = arena.wide && !band.down(0) && boss.health->hp < boss.health->maxHp / 2;
        std::vector<gx::Vec2> baits;
        for (int d = wide ? kCompassW : kCompassSW; d < 8; d += wide ? 4 : 2) {
            gx::Vec2 way = vectorFromCompassDirection(static_cast<CompassDir>(d));
            way.normalize();
            baits.emplace_back(there.x + arena.bait * way.x, there.y + arena.bait * way.y);
        }
        return floor.toward(baits, hurts);
    };
    CompassDir way = kCompassNone;
    float dodgeSide = 1.0f;
    V3f last = System::Ent::getPosition(heroEid).pos;
    int strokes = 0;
    int warnings = 0;
    std::string walled;  // the first foe seen in a wall, and where
    std::vector<bool> warned(band.size(), false);
    std::vector<int> open(band.size(), 0);  // frames each boss has stood open so far
    int longestOpen = 0;
    // A band read by its shots is thrown at a head at a time: the one whose
    // spot on its row, the row's bait in from it, lies nearest the hero,
    // kept until it falls, freezes or is thrown at.
    size_t head = band.size();
    bool seen = true;
    int frames = 0;
    for (; frames < 180 * 15; ++frames) {
        System::Ent hero(heroEid);
        seen = band.look();
        if (!seen || hero.health->hp <= 0 || band.allDown() || World::getPos() != arenaPos) {
            break;
        }
        shots.look();
        const gx::Vec2 at = middle(hero);
        // Where the bosses whose warned lanes threaten the hero stand, and
        // whether their blows go wide.
        std::vector<std::pair<gx::Vec2, bool>> lanes;
        // The boss read this frame, and how: the nearest that warns (or,
        // for a bladeless hero, is upon it), else the nearest open, else
        // the nearest.
        size_t read = band.size();
        size_t opened = band.size();  // the nearest boss standing open, if any
        float openedAt = 0;
        int rank = 0;
        float nearest = 0;
        for (size_t i = 0; i < band.size(); ++i) {
            if (band.down(i)) {
                continue;
            }
            System::Ent boss(band.eid(i));
            const bool warning = warns(boss);
            warnings += warning && !warned[i] ? 1 : 0;
            warned[i] = warning;
            // Frozen, it is held by the ice, not by strokes: its open time
            // stands still meanwhile.
            if (boss.collision->category != CollisionComponent::kNeutral) {
                open[i] = boss.ai->mode == 1 ? open[i] + 1 : 0;
            }
            longestOpen = std::max(longestOpen, open[i]);
            const gx::Vec2 from = middle(boss);
            const float d = gx::Vec2(at.x - from.x, at.y - from.y).length();
            // Of a band fighting with blades, one is struck only while every
            // other stands off: going in beside a fellow not spent is
            // walking into its touch.
            bool fellowNear = false;
            for (size_t j = 0; arena.weapon == kItemSword && j < band.size(); ++j) {
                if (j != i && !band.down(j) && System::Ent(band.eid(j)).ai->mode != 1) {
                    const gx::Vec2 there = middle(System::Ent(band.eid(j)));
                    fellowNear = fellowNear || gx::Vec2(at.x - there.x, at.y - there.y).length() < kFellowApart;
                }
            }
            const bool opening = boss.ai->mode == 1 && (arena.strikeFor == 0 || open[i] < arena.strikeFor * 15) &&
                                 !fellowNear;
            if (opening && (opened == band.size() || d < openedAt)) {
                opened = i;
                openedAt = d;
            }
            // A hero without a blade keeps out of its touch unless it hangs
            // spent: so near, it is read as a warning.
            const bool tooNear = arena.weapon != kItemSword && boss.ai->mode != 1 && d < 45.0f;
            // A band that warns from out of reach (and never comes near) is
            // read by its shots.
            // A band whose blows go along lanes threatens only a hero in
            // one or near it (the row's own boss throwing wide once
            // wounded).
            const bool wide = arena.wide && i == 0 && boss.health->hp < boss.health->maxHp / 2;
            const bool threat =
                warning && (arena.lane == 0 || laneClearance(from, at, arena.lane, arena.lunge, wide) < kLaneHeed);
            if (threat) {
                lanes.push_back({from, wide});
            }
            const int r = arena.burst == 0 && (threat || tooNear) ? 2 : opening ? 1 : 0;
            if (read == band.size() || r > rank || (r == rank && d < nearest)) {
                read = i;
                rank = r;
                nearest = d;
            }
        }
        if (arena.burst > 0) {
            if (head == band.size() || band.down(head) ||
                System::Ent::getCollision(band.eid(head)).category == CollisionComponent::kNeutral) {
                head = band.size();
                float best = 0;
                for (size_t i = 0; i < band.size(); ++i) {
                    const System::Ent one(band.eid(i));
                    if (band.down(i) || one.collision->category == CollisionComponent::kNeutral) {
                        continue;
                    }
                    const gx::Vec2 there = middle(one);
                    const float in = there.x < 0.5f * Area::area().size.x ? arena.bait : -arena.bait;
                    const float d = gx::Vec2(there.x + in - at.x, there.y - at.y).length();
                    if (head == band.size() || d < best) {
                        head = i;
                        best = d;
                    }
                }
            }
            read = head < band.size() ? head : read;
        }
        System::Ent boss(band.eid(read));
        const gx::Vec2 from = middle(boss);
        gx::Vec2 away(at.x - from.x, at.y - from.y);
        const float distance = away.length();
        // Where a boss's shots set off, and how far out a stroke reaches it
        // from.
        const gx::Vec2 origin(boss.position->pos.x, boss.position->pos.y);
        const float spot = 0.5f * (hero.collision->size.x + boss.collision->size.x) + 6.0f;
        const float meet = 0.5f * (hero.collision->size.x + boss.collision->size.x) + kSwatReach;
        // How far off the nearer of its row and column the hero stands: a
        // stroke goes along one of the four ways.
        const float offLine = std::min(std::fabs(away.x), std::fabs(away.y));
        if (arena.watched && distance < meet && offLine > 4.0f) {
            // Within reach but off the blade's line: a step across onto
            // its line (the nearer of its row and column).
            const bool row = std::fabs(away.x) >= std::fabs(away.y);
            player.walk(row ? (away.y > 0 ? kCompassS : kCompassN) : (away.x > 0 ? kCompassW : kCompassE));
        } else if (arena.watched && distance < meet) {
            // Within the blade's reach on its line: faced, it stands still
            // for it.
            strokes += player.swat(boss) ? 1 : 0;
        } else if (arena.watched && distance < arena.bait) {
            // Near, out of reach: the hero's back to it, so that it comes
            // on (faced, it would stand where it is, maybe over the sky
            // beyond the floor's edge, where no blade reaches it).
            const CompassDir back = compassDirOnlyFour(compassDirectionFromVector(away.x, away.y, kCompassAll));
            player.walk(looksAt(hero, boss) ? back : kCompassNone);
        } else if (arena.watched) {
            // Farther off, the hero faces the way that holds most of them
            // still but one at least, so that those it turns its back on
            // creep in one or two at a time.
            const gx::Vec2 here(hero.position->pos.x, hero.position->pos.y);
            CompassDir best = compassDirOnlyFour(hero.move->lastDir);
            int most = -1;
            int standing = 0;
            for (size_t i = 0; i < band.size(); ++i) {
                standing += band.down(i) ? 0 : 1;
            }
            for (CompassDir facing : {best, kCompassN, kCompassE, kCompassS, kCompassW}) {
                int held = 0;
                for (size_t i = 0; i < band.size(); ++i) {
                    const PositionComponent& there = System::Ent::getPosition(band.eid(i));
                    const int off = (facing - compassDirectionFromVector(there.pos.x - here.x, there.pos.y - here.y,
                                                                      kCompassAll) + 8) % 8;
                    held += !band.down(i) && (off <= 1 || off == 7) ? 1 : 0;
                }
                if (held > most && held < standing) {
                    best = facing;
                    most = held;
                }
            }
            // A step turns the hero; standing keeps its facing.
            player.walk(hero.move->lastDir == best ? kCompassNone : best);
        } else if (arena.charges > 0 && shots.inBurst(at) && (way = wayOut()) != kCompassNone) {
            // Within a charge's burst: out of it first, whatever else comes.
            player.walk(way);
        } else if (rank == 2 && arena.lane > 0) {
            // On its way in to a boss standing open (or to where it waits)
            // while its way keeps clear of every warned lane over the next
            // frames; else the clear way nearest that one; else the way (or
            // standing) that leaves the hero clearest of them.
            const CompassDir wanted = opened < band.size() ? wayIn(System::Ent(band.eid(opened))) : wayToBait();
            const uint64_t ground =
                hero.move->mask & (CollisionComponent::kStatic | CollisionComponent::kWater | CollisionComponent::kSky);
            CompassDir best = kCompassNone;
            float clearest = -1e9f;
            for (int d = -1; d < 8; ++d) {
                const auto dir = static_cast<CompassDir>(d);
                gx::Vec2 then = at;
                if (dir != kCompassNone) {
                    if (walkBlocked(hero, dir, ground) || nearBorder(hero, dir, margin)) {
                        continue;
                    }
                    gx::Vec2 walk = vectorFromCompassDirection(dir);
                    walk.normalize();
                    then = gx::Vec2(at.x + kLaneLook * walk.x, at.y + kLaneLook * walk.y);
                }
                float clear = 1e9f;
                for (const auto& [there, wide] : lanes) {
                    clear = std::min(clear, laneClearance(there, then, arena.lane, arena.lunge, wide));
                }
                // Clear ways rank above the rest, the nearest the wanted
                // one first.
                if (clear >= kLaneHeed && wanted != kCompassNone) {
                    const int turn = dir == kCompassNone ? 3 : std::min((d - wanted + 8) % 8, (wanted - d + 8) % 8);
                    clear = 1000.0f - static_cast<float>(turn);
                }
                if (clear > clearest) {
                    clearest = clear;
                    best = dir;
                }
            }
            player.walk(best);
        } else if (arena.spiral > 0 && (rank == 2 || (rank == 1 && shots.outbound(origin, spot + kBeadsPast, at)))) {
            // Its beads fly along the eight ways from it: the hero waits in
            // the gap between two of them beside the spot it strikes from,
            // on the side of the hall's middle (open floor behind it),
            // until every bead on that side is past the spot.
            const V3f& size = Area::area().size;
            const float sx = from.x <= 0.5f * size.x ? 1.0f : -1.0f;
            const float sy = from.y <= 0.5f * size.y ? 1.0f : -1.0f;
            const gx::Vec2 gap(origin.x + sx * arena.spiral * 0.924f, origin.y + sy * arena.spiral * 0.383f);
            const gx::Vec2 to(gap.x - at.x, gap.y - at.y);
            // A bead passing the gap misses the hero by a little: the hero
            // minds only those that would touch it.
            shotMargin = kBeadTouch;
            player.walk(to.length() > 3.0f ? compassDirectionFromVector(to.x, to.y, kCompassAll) : kCompassNone);
            shotMargin = baseMargin;
        } else if (rank == 2) {
            // Away and across its line; a wall turns the hero to the other side.
            if (hero.position->pos == last) {
                dodgeSide = -dodgeSide;
            }
            away.normalize();
            const gx::Vec2 across(-away.y * dodgeSide, away.x * dodgeSide);
            // Near, its blow is what threatens: away and across; further
            // off, its shots: across its line only.
            const float off = distance < arena.flee ? 1.0f : 0.0f;
            player.walk(compassDirectionFromVector(off * away.x + across.x, off * away.y + across.y, kCompassAll));
        } else if (arena.weapon == kItemTophat) {
            // Its followers are met near, as they come at the hero; the
            // boss from as far as the row's bait.
            const uint32_t target = nearestFoe(heroEid, band.standing(), band.eid(read));
            if (player.throwHat(System::Ent(target), target == band.eid(read) ? arena.bait : 30.0f)) {
                ++strokes;
                head = band.size();
            }
        } else if (const uint32_t follower =
                       arena.clears > 0 ? nearestFoe(heroEid, band.standing(), 0, arena.clears) : 0) {
            // A follower upon the hero is cut down first.
            strokes += player.swat(System::Ent(follower)) ? 1 : 0;
        } else if (rank == 1 && !(arena.charges > 0 && nearSpot(boss) == 0)) {
            // Early in its open time (as long as the row says): the rest of
            // it goes to getting clear before it rises.
            shotMargin = arena.wary && arena.charges == 0 ? kBurstMargin : baseMargin;
            if (arena.charges > 0 && nearSpot(boss) == 2) {
                strokes += player.strikeUp(boss) ? 1 : 0;
            } else {
                strokes += player.strike(boss) ? 1 : 0;
            }
            shotMargin = baseMargin;
        } else if (rank == 1 && (way = wayIn(boss)) != kCompassNone) {
            // Charges lie between: round them to a spot to strike from
            // (where none is clear of them, the hero waits at its distance
            // until they burst).
            player.walk(way);
        } else if (arena.lane > 0 && (way = wayToBait()) != kCompassNone) {
            // Round what hurts to where it waits for the next blow.
            player.walk(way);
        } else if (arena.shy) {
            // Its back turned on it, the hero waits about the hall's middle,
            // where a boss coming at it has room to be dodged; too near,
            // it steps off.
            const bool near = distance < arena.bait - 6;
            const V3f& size = Area::area().size;
            const bool off = gx::Vec2(0.5f * size.x - at.x, 0.5f * size.y - at.y).length() > 30.0f;
            player.walk(near || off || looksAt(hero, boss) ? turnedFrom(boss, hero, near ? 3 : 2) : kCompassNone);
        } else if (distance > arena.bait + 6) {
            player.walk(compassDirectionFromVector(-away.x, -away.y, kCompassAll));
        } else if (distance < arena.bait - 6) {
            // Off from all the band at once, the nearer each the more (one
            // boss: straight away from it): backing off one never walks the
            // hero onto another.
            gx::Vec2 off = away;
            const std::vector<uint32_t> standing = band.standing();
            if (standing.size() > 1) {
                off = gx::Vec2();
                for (uint32_t eid : standing) {
                    const gx::Vec2 there = middle(System::Ent(eid));
                    const gx::Vec2 apart(at.x - there.x, at.y - there.y);
                    off = off + apart * (1.0f / std::max(1.0f, apart.x * apart.x + apart.y * apart.y));
                }
            }
            player.walk(compassDirectionFromVector(off.x, off.y, kCompassAll));
        } else {
            player.walk(kCompassNone);
        }
        last = hero.position->pos;
        step(4);
        // No foe of the room is ever in a wall.
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            const std::string in = AISystem::isAlive(System::Ent(eid)) ? inWall(eid) : "";
            if (!in.empty() && walled.empty()) {
                const ProfileComponent& kind = System::Ent::getProfile(eid);
                walled = (kind.profile != nullptr ? kind.profile->getTitle() : "a foe") + " " + in + " after " +
                         std::to_string(frames / 15) + " s";
            }
        }
    }
    EXPECT_EQ(walled, "") << arena.boss << ": a foe stood in a wall";
    ASSERT_TRUE(seen) << arena.boss << ": a boss went from the room without falling";
    ASSERT_EQ(World::getPos(), arenaPos) << arena.boss << ": the hero walked out of its room after " << frames / 15
                                         << " s";
    const HealthComponent& hero = System::Ent::getHealth(heroEid);
    EXPECT_TRUE(band.allDown()) << arena.boss << (arena.beside != nullptr ? " and its fellow" : "")
                                << " still stand with " << band.hps() << " of " << bossMaxHp << " after "
                                << frames / 15 << " s, "
                                << strokes << " strokes and " << warnings << " warnings; hero " << hero.hp << " of "
                                << hero.maxHp;
    EXPECT_GT(hero.hp, 0) << arena.boss << " beat the hero after " << frames / 15 << " s, " << strokes
                          << " strokes and " << warnings << " warnings; bosses " << band.hps() << " of "
                          << bossMaxHp;
    if (!arena.watched) {
        EXPECT_GE(warnings, 2) << "every blow comes after a warning";
    }
    // Blows never keep a boss down: it stands open for its own time, so a
    // fight takes several openings.
    EXPECT_LE(longestOpen, 3 * 15) << arena.boss << " stood open for " << longestOpen / 15.0 << " s";

    // With HALVARON_FIGHT_RECORDINGS naming a folder, the fight's hands and
    // end are written there, to be kept as a replayed fight's text.
    if (const char* folder = std::getenv("HALVARON_FIGHT_RECORDINGS")) {
        std::ostringstream out;
        out << "end " << frames << ' ' << hero.hp << ' ' << band.hps() << '\n';
        const auto& hands = player.recorded();
        for (size_t i = 0; i < hands.size();) {
            size_t n = 1;
            while (i + n < hands.size() && hands[i + n].dir == hands[i].dir && hands[i + n].press == hands[i].press) {
                ++n;
            }
            out << static_cast<int>(hands[i].dir) << ' ' << hands[i].press << ' ' << n << '\n';
            i += n;
        }
        testsupport::writeFile(std::string(folder) + "/" + arena.boss + ".txt", out.str());
    }
}

// A steered fight kept as its hands, a drawn frame at a time (the way
// walked and whether the sword's button went down), played again on the
// same start: it comes to the same end on the same frame. A change in how
// the boss fights shows here as a different end, though the steered fight
// may still be won.
class FightReplays : public ArenaFixture, public ::testing::WithParamInterface<Arena> {};

TEST_P(FightReplays, KeptHandsReachTheKeptEnd)
{
    const Arena& arena = GetParam();
    // "end frames heroHp bossHp..." (a boss's hit points for each, the
    // row's own first), then a line a run of frames: "way press count".
    std::istringstream in(testsupport::readFile(std::string(HALVARON_FIXTURES_DIR) + "/fights/" + arena.boss + ".txt"));
    std::string endLine;
    std::getline(in, endLine);
    std::istringstream end(endLine);
    std::string word;
    int endFrames = -1;
    int endHero = 0;
    end >> word >> endFrames >> endHero;
    ASSERT_EQ(word, "end");
    std::string endBosses;
    std::getline(end >> std::ws, endBosses);
    std::vector<Player::Hands> hands;
    int dir = 0;
    int press = 0;
    int count = 0;
    while (in >> dir >> press >> count) {
        ASSERT_TRUE(dir >= kCompassNone && dir <= kCompassSE && count > 0) << dir << ' ' << count;
        ASSERT_TRUE(press >= 0 && press <= 2) << press;
        hands.insert(hands.end(), static_cast<size_t>(count), {static_cast<CompassDir>(dir), press});
    }
    ASSERT_FALSE(hands.empty());

    Band band(beginFight(arena));
    ASSERT_GT(band.size(), 0u);
    const uint32_t heroEid = Game::getMyPlayerEid(0);
    Player player(heroEid);
    int frames = 0;
    for (; frames < static_cast<int>(hands.size()); ++frames) {
        ASSERT_TRUE(band.look()) << arena.boss << ": a boss went from the room without falling";
        if (System::Ent::getHealth(heroEid).hp <= 0 || band.allDown()) {
            break;
        }
        player.walk(hands[static_cast<size_t>(frames)].dir);
        if (hands[static_cast<size_t>(frames)].press > 0) {
            player.press(hands[static_cast<size_t>(frames)].press - 1);
        }
        step(4);
    }
    EXPECT_TRUE(band.look()) << arena.boss << ": a boss went from the room without falling";
    EXPECT_EQ(frames, endFrames) << arena.boss;
    EXPECT_EQ(System::Ent::getHealth(heroEid).hp, endHero) << arena.boss << ": the hero's hit points at the end";
    EXPECT_EQ(band.hps(), endBosses) << arena.boss << ": the bosses' hit points at the end";
}

// The steered fight's row for the boss.
Arena fightOf(const std::string& boss)
{
    for (const Arena& arena : kFights) {
        if (boss == arena.boss) {
            return arena;
        }
    }
    return {"(no steered fight)", ""};
}

// The fights kept as hands (tests/fixtures/fights/<boss>.txt, written by a
// steered fight run with HALVARON_FIGHT_RECORDINGS set).
const Arena kReplays[] = {fightOf("Pulverizer"), fightOf("IceBoss"), fightOf("FearBoss"),
                          fightOf("LightningBossEasy"), fightOf("CearH"), fightOf("BlobBoss"),
                          fightOf("ZchivekSpawner"), fightOf("ThiefBoss"), fightOf("AcidBoss"),
                          fightOf("Metatron"), fightOf("ShyDrobth"), fightOf("LightningBossBomber"),
                          fightOf("Shade")};

INSTANTIATE_TEST_SUITE_P(Bosses, FightReplays, ::testing::ValuesIn(kReplays),
                         [](const ::testing::TestParamInfo<Arena>& info) { return std::string(info.param.boss); });

INSTANTIATE_TEST_SUITE_P(Bosses, BossArenas, ::testing::ValuesIn(kArenas),
                         [](const ::testing::TestParamInfo<Arena>& info) { return std::string(info.param.boss); });
INSTANTIATE_TEST_SUITE_P(Bosses, MinibossHalls, ::testing::ValuesIn(kHalls),
                         [](const ::testing::TestParamInfo<Arena>& info) { return std::string(info.param.boss); });
INSTANTIATE_TEST_SUITE_P(Bosses, BossFights, ::testing::ValuesIn(kFights),
                         [](const ::testing::TestParamInfo<Arena>& info) { return std::string(info.param.boss); });

// The sword in play: a creature of the kind made by the area's own foe
// rules beside the hero in the world's start area (the area's own
// creatures taken away first), and the hero walking up to it and striking
// until it falls: every stroke that lands takes one heart, and as many as
// its hearts end it.
struct SwordCase {
    const char* kind;
    int hearts;  // BESTIARY.md's hit points
};

const SwordCase kSwordCases[] = {
    {"Blob", 2},      // the meadow's lump
    {"Sack", 3},      // tumbles away from each stroke
    {"Spide", 2},     // pounces and backs off
    {"Virlocke", 4},  // a dungeon foe
    {"Droleit", 6},   // a brute with a longer invincibility of its own
    {"Ntinel", 4},    // a stone watcher that never moves
};

class SwordInPlay : public ArenaFixture, public ::testing::WithParamInterface<SwordCase> {};

TEST_P(SwordInPlay, EachStrokeTakesOneHeartUntilTheCreatureFalls)
{
    const SwordCase& c = GetParam();
    const uint32_t heroEid = enterArea(World::getStartPos(0));
    ASSERT_NE(heroEid, 0u);
    Area& area = Area::area();
    std::vector<uint32_t> others;
    for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
        if ((System::Ent::getCollision(eid).baseCategory & CollisionComponent::kFoe) != 0) {
            others.push_back(eid);
        }
    }
    for (uint32_t eid : others) {
        area.deleteEntity(eid);
    }
    // Many hearts: the creature's own blows are not what is tested.
    HealthComponent& heroHealth = *System::Ent(heroEid).health;
    heroHealth.hp = heroHealth.maxHp = Constants::hp(20.0f);
    Player player(heroEid);
    player.pressSword();
    step(4);
    player.walk(kCompassNone);
    step(60);

    const V3f at = System::Ent::getPosition(heroEid).pos;
    const uint32_t foe = area.createAI(c.kind, V3f(at.x + 40.0f, at.y, at.z), true, 0, 0, 0, 0, 0);
    ASSERT_NE(foe, 0u) << c.kind;
    ASSERT_EQ(System::Ent::getHealth(foe).maxHp, Constants::hp(static_cast<float>(c.hearts))) << c.kind;

    int strokes = 0;
    int landed = 0;
    std::vector<int> takes;
    int hp = System::Ent::getHealth(foe).hp;
    for (int frame = 0; frame < 60 * 15 && hp > 0; ++frame) {
        strokes += player.strike(System::Ent(foe)) ? 1 : 0;
        step(4);
        const int now = System::Ent::getHealth(foe).hp;
        if (now < hp) {
            takes.push_back(hp - now);
            ++landed;
        }
        hp = now;
    }
    EXPECT_LE(hp, 0) << c.kind << " still stands after " << strokes << " strokes, " << landed << " landed";
    EXPECT_EQ(landed, c.hearts) << c.kind << ": one heart a stroke";
    for (int take : takes) {
        EXPECT_EQ(take, Constants::hp(1.0f)) << c.kind << ": a stroke took " << take << " quarters";
    }
    EXPECT_GT(System::Ent::getHealth(heroEid).hp, 0);
}

INSTANTIATE_TEST_SUITE_P(Foes, SwordInPlay, ::testing::ValuesIn(kSwordCases),
                         [](const ::testing::TestParamInfo<SwordCase>& info) { return std::string(info.param.kind); });

}  // namespace
