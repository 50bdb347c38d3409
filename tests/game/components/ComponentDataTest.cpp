// The component records built from entity data: clamps, defaults, blank
// rules. One table of cases per kind.
#include <gtest/gtest.h>

#include <string>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/DoorComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "components/ShadowComponent.h"
#include "renderer/GXVec2.h"
#include "support/CapturedLog.h"

namespace {

// Entity data as tree text: the keys are the children of the node returned.
ValTree data(const std::string& text)
{
    // Keys and values are split by two spaces and entries by newlines, so one string literal can
    // hold a whole template. The node returned is the root itself, which is what the component
    // constructors take.
    ValTree tree;
    tree.parseData(text);
    return tree;
}

// Sets the world's tile size for one test.
class TileSize {
public:
    // The saved copy is made in the initialiser list, which runs before the body overwrites
    // Area::blockSize. The destructor puts the old size back however the test ends, so a test that
    // leaves early cannot change what "b" sizes mean for later tests.
    explicit TileSize(const V3f& size) : _saved(Area::blockSize) { Area::blockSize = size; }
    ~TileSize() { Area::blockSize = _saved; }

private:
    V3f _saved;
};

// Builds one blank value of each listed kind and asks it whether it is empty. A new component kind
// is covered only once it is added to the type list at the call.
template <class... Kinds>
void expectBlankDefaultsEmpty()
{
    // Both arrays expand the same pack in the same order, so index i means the same kind in each
    // and a failure prints the name of the kind that broke.
    const bool empty[] = {Kinds().empty()...};
    const char* names[] = {Entity::kindName(Kinds::cid)...};
    for (size_t i = 0; i < sizeof...(Kinds); ++i) {
        EXPECT_TRUE(empty[i]) << names[i];
    }
}

TEST(ComponentData, EveryBlankDefaultIsEmpty)
{
    expectBlankDefaultsEmpty<ProfileComponent, RenderComponent, ShadowComponent, PositionComponent,
                             InputComponent, MoveComponent, CollisionComponent, HealthComponent,
                             AttackComponent, AIComponent, ExitComponent, LightComponent, ItemComponent,
                             GearComponent, DoorComponent, SecretComponent, NameComponent,
                             ReflectionComponent, DialogueComponent>();

    // A blank input has its buttons up, and its press and release times are -1 rather than 0, so a
    // default cannot be mistaken for an event at time zero.
    const InputComponent input;
    EXPECT_EQ(input.states[kButtonStart], InputComponent::kUp);
    EXPECT_EQ(input.pressTimes[kButtonA], -1.0);
    EXPECT_EQ(input.releaseTimes[kButtonUp], -1.0);
    EXPECT_EQ(input.useLimits, (std::array<uint32_t, 6>{{0, 0, 1, 1, 1, 1}}));
    EXPECT_EQ(RenderComponent().baseColor, gx::Color3B(255, 255, 255));

    // One changed field is enough to make each of these five kinds full. Dialogue is the
    // exception: its active flag alone leaves it empty.
    LightComponent light;
    light.flags = 4;
    ShadowComponent shadow;
    shadow.enabled = true;
    ReflectionComponent reflection;
    reflection.enabled = true;
    ItemComponent item;
    item.type = 9;
    GearComponent gear;
    gear.active = true;
    DialogueComponent dialogue;
    dialogue.active = true;
    EXPECT_TRUE(light.full() && shadow.full() && reflection.full() && item.full() && gear.full());
    EXPECT_TRUE(dialogue.empty()) << "a speaker needs its box and pointer as well";
}

TEST(ComponentData, Collision)
{
    // The three axes get different tile sizes so that a mix-up between them shows. With these,
    // "2b,1,0.5b" gives 2 * 16 = 32, a plain 1, and 0.5 * 8 = 4.
    const TileSize tiles(V3f(16.0f, 20.0f, 8.0f));
    struct Case {
        const char* text;
        int damage;
        double damageRefresh;
        uint64_t category;
        uint64_t mask;
        float mass;
        uint64_t flags;
        V3f size;
    };
    // Damage is written in whole units and stored in quarters, then held to 0..99: 0.5 becomes 2,
    // 30 would be 120 and becomes 99, -1 becomes 0. The 1e12 row checks that a value far beyond an
    // int still ends at the upper limit. Mass is held to 0..1, while a damageRefresh of -1 is kept
    // as written.
    const Case cases[] = {
        {"damage  0.5", 2, 0, 0, 0, 0, 0, V3f()},
        {"damage  30", 99, 0, 0, 0, 0, 0, V3f()},
        {"damage  -1", 0, 0, 0, 0, 0, 0, V3f()},
        {"damage  1e12", 99, 0, 0, 0, 0, 0, V3f()},
        {"category  foe\nmask  sword,bomb\nmass  3\nflags  activateZeroHP,trackTouching\n"
         "damageRefresh  0.5\nsize  2b,1,0.5b",
         0, 0.5, 0x40, 0x50000, 1.0f, 0x100002, V3f(32.0f, 1.0f, 4.0f)},
        {"category  default\nmass  -2\ndamageRefresh  -1", 0, -1, 3422, 0, 0, 0, V3f()},
    };
    for (const auto& c : cases) {
        const CollisionComponent collision(data(c.text));
        EXPECT_EQ(collision.damage, c.damage) << c.text;
        // Data fills the live value and its base alike. They can part later, when the live one is
        // changed in play, so both are checked here.
        EXPECT_EQ(collision.baseDamage, c.damage) << c.text;
        EXPECT_EQ(collision.damageRefresh, c.damageRefresh) << c.text;
        EXPECT_EQ(collision.category, c.category) << c.text;
        EXPECT_EQ(collision.baseCategory, c.category) << c.text;
        EXPECT_EQ(collision.mask, c.mask) << c.text;
        EXPECT_EQ(collision.mass, c.mass) << c.text;
        EXPECT_EQ(collision.flags, c.flags) << c.text;
        EXPECT_EQ(collision.size, c.size) << c.text;
    }

    // Without a refresh argument this constructor uses 1/60 s, unlike the data form, where a
    // missing key reads as 0. The long literal is the single-precision 1/60 widened to double, so
    // the exact comparison holds.
    const CollisionComponent made(0x40, 0x10000, V3f(10.0f, 8.0f, 6.0f), 3, 0x4);
    EXPECT_EQ(made.damageRefresh, 0.01666666753590107);
    EXPECT_EQ(made.baseDamage, 3);
    EXPECT_EQ(made.baseCategory, 0x40u);

    // Live category, mask and damage are set here without their base counterparts, and the record
    // still counts as blank. A size on any one axis, even z alone, is enough to make it full.
    CollisionComponent onlyLive;
    onlyLive.category = 0x40;
    onlyLive.mask = 0x10000;
    onlyLive.damage = 4;
    EXPECT_TRUE(onlyLive.empty()) << "what an entity is comes from its base category";
    CollisionComponent onlySize;
    onlySize.size.z = 1.0f;
    EXPECT_TRUE(onlySize.full());
}

TEST(ComponentData, CollisionMasksAsWords)
{
    // A mask turns into a word only when the whole value matches one. 0x60 holds the foe bit 0x40
    // plus another bit and gives an empty string, not "foe", and 0x8000, which has no word, does
    // the same. Zero is a match of its own, "none".
    const std::pair<uint64_t, const char*> cases[] = {
        {0x40, "foe"}, {0, "none"}, {0x60, ""}, {3422, "default"}, {0x3f7000, "defaultMask"},
        {~uint64_t(0), "all"}, {0x8000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollisionComponent::unparseMask(c.first), c.second) << std::hex << c.first;
    }
}

TEST(ComponentData, Move)
{
    struct Case {
        const char* text;
        double accel;
        V2f decel;
        V3f speed;
        uint64_t mask;
        uint64_t flags;
        float footsteps;
    };
    // Both durations are held to 0.001..10, so they are not zero even when the key is missing. A
    // deceleration range is clamped end by end, "30-0" becoming 10 and 0.001, and a single number
    // fills both ends. A speed with two parts gets z = 0, and footstepDuration is held to 0..10.
    // Flag words may be parted by spaces or commas: "pathfind noGravity" gives 0x1 | 0x40 = 0x41.
    const Case cases[] = {
        {"", 0.001, V2f(0.001f, 0.001f), V3f(), 0, 0, 0},
        {"decelDuration  0.5-2", 0.001, V2f(0.5f, 2.0f), V3f(), 0, 0, 0},
        {"decelDuration  0.5", 0.001, V2f(0.5f, 0.5f), V3f(), 0, 0, 0},
        {"accelDuration  20\ndecelDuration  30-0", 10, V2f(10.0f, 0.001f), V3f(), 0, 0, 0},
        {"speed  100,50\nmask  static,water\nflags  pathfind noGravity\nfootstepDuration  12", 0.001,
         V2f(0.001f, 0.001f), V3f(100.0f, 50.0f, 0.0f), 6, 0x41, 10},
        {"speed  1,2,3\nfootstepDuration  -1\nflags  footprints,canPush", 0.001, V2f(0.001f, 0.001f),
         V3f(1.0f, 2.0f, 3.0f), 0, 0x20080, 0},
    };
    for (const auto& c : cases) {
        const MoveComponent move(data(c.text));
        EXPECT_TRUE(move.active) << c.text;
        EXPECT_EQ(move.accelDuration, c.accel) << c.text;
        EXPECT_EQ(move.decelDuration, c.decel) << c.text;
        EXPECT_EQ(move.speed, c.speed) << c.text;
        EXPECT_EQ(move.mask, c.mask) << c.text;
        EXPECT_EQ(move.flags, c.flags) << c.text;
        EXPECT_EQ(move.footstepDuration, c.footsteps) << c.text;
        EXPECT_EQ(move.dir, kCompassNone) << c.text;
        EXPECT_EQ(move.footstepSound, -1) << c.text;
    }
    // 0.0001 and 50 lie outside the 0.001..10 range of the data form and must come through
    // unchanged. The one deceleration argument fills both parts of decelDuration.
    const MoveComponent made(0x2, gx::Vec2(80.0f, 60.0f), 0.0001, 50.0);
    EXPECT_EQ(made.accelDuration, 0.0001) << "the explicit form takes durations as they are";
    EXPECT_EQ(made.decelDuration, V2f(50.0f, 50.0f));
    EXPECT_EQ(made.speed, V3f(80.0f, 60.0f, 0.0f));
}

TEST(ComponentData, MoveMomentumStuckAndPatience)
{
    MoveComponent move(0, gx::Vec2(185.0f, 100.0f), 0.1, 0.1);
    move.accel = 0.5f;
    // A duration of zero is ignored and leaves the direction unset, so a caller may pass 0 to mean
    // no push.
    move.applyMomentum(kCompassN, 0.0);
    EXPECT_EQ(move.momentumDir, kCompassNone);
    move.applyMomentum(kCompassN, 0.2);
    EXPECT_EQ(move.momentumDir, kCompassN);
    EXPECT_EQ(move.momentum, 0.2);
    EXPECT_EQ(move.accel, 0.5f);
    // Momentum leaves the built-up acceleration alone unless kMoveDuringAttack is set; with the
    // flag, the same call drops accel from 0.5 to 0.
    move.flags |= MoveComponent::kMoveDuringAttack;
    move.applyMomentum(kCompassE, 0.3);
    EXPECT_EQ(move.accel, 0.0f);
    // A blank component must stay equal to a default one, so applying momentum to an entity
    // without movement data does not make it look as if it had some.
    MoveComponent blank;
    blank.applyMomentum(kCompassE, 1.0);
    EXPECT_TRUE(blank == MoveComponent());

    // The percentage is the number of recorded stucks over 43, capped at 1: 21 entries give 21 /
    // 43, about 0.49, and a 44th adds nothing.
    const std::pair<size_t, float> stuck[] = {{0, 0.0f}, {21, 21.0f / 43.0f}, {43, 1.0f}, {44, 1.0f}};
    for (const auto& c : stuck) {
        move.stucks.assign(c.first, MoveComponent::Stuck(kCompassN, 1.0));
        EXPECT_FLOAT_EQ(move.getStuckPercent(), c.second) << c.first;
    }
    struct Patience {
        float speedX;
        double time;
        float percent;
    };
    // The time limit is 55.5 / speed.x seconds, held to 0.5..2, and the result is pathfindTime
    // over that limit, capped at 1. At 111 the limit is exactly 0.5 s, so 0.25 s gives one half
    // and 3 s gives 1. A speed of zero takes the 0.5 s limit instead of dividing; the 2 s limit
    // would give 0.125 here.
    const Patience patience[] = {
        {185.0f, 0.25, 0.5f},  // 55.5 / 185 = 0.3 s, held at 0.5 s
        {20.0f, 1.0, 0.5f},    // 2.775 s, held at 2 s
        {0.0f, 0.25, 0.5f},
        {111.0f, 0.25, 0.5f},
        {111.0f, 3.0, 1.0f},
    };
    for (const auto& c : patience) {
        move.speed.x = c.speedX;
        move.pathfindTime = c.time;
        EXPECT_FLOAT_EQ(move.getPathfindPercent(), c.percent) << c.speedX;
    }
}

TEST(ComponentData, Health)
{
    struct Case {
        const char* text;
        int hp;
        double invincible;
        int blinks;
        uint64_t flags;
        double recharge;
        double cooldown;
        uint64_t activate;
        bool empty;
    };
    // Hit points are stored in quarters and held to 0..9999: 2.5 becomes 10, and 5000 would be
    // 20000 and becomes 9999. Invincibility is held to 0.001..60 s, blinks are cut to a whole
    // number and capped at 16 (3.9 gives 3), a negative recharge becomes 0 and the cooldown stops
    // at 3600. A flag alone, as with storeHP, makes the record full even at 0 hp.
    const Case cases[] = {
        {"hp  2.5", 10, 0.001, 0, 0, 0, 0, 0, false},
        {"hp  5000", 9999, 0.001, 0, 0, 0, 0, 0, false},
        {"hp  -3", 0, 0.001, 0, 0, 0, 0, 0, true},
        {"", 0, 0.001, 0, 0, 0, 0, 0, true},
        {"flags  storeHP", 0, 0.001, 0, 0x4, 0, 0, 0, false},
        {"hp  1\ninvincibleDuration  100\ninvincibleBlinks  20\nrechargeDuration  -5\n"
         "shieldCooldown  4000\nactivate  fire,ice\nflags  weak,noBlood",
         4, 60, 16, 0x1f4000, 0, 3600, 0x1800000, false},
        {"hp  1\ninvincibleDuration  0.5\ninvincibleBlinks  3.9\nrechargeDuration  12", 4, 0.5, 3, 0, 12, 0,
         0, false},
    };
    for (const auto& c : cases) {
        const HealthComponent health(data(c.text));
        EXPECT_EQ(health.hp, c.hp) << c.text;
        EXPECT_EQ(health.maxHp, c.hp) << c.text;
        EXPECT_EQ(health.invincibleDuration, c.invincible) << c.text;
        EXPECT_EQ(health.invincibleBlinks, c.blinks) << c.text;
        EXPECT_EQ(health.flags, c.flags) << c.text;
        EXPECT_EQ(health.rechargeDuration, c.recharge) << c.text;
        EXPECT_EQ(health.shieldCooldown, c.cooldown) << c.text;
        EXPECT_EQ(health.activate, c.activate) << c.text;
        EXPECT_EQ(health.empty(), c.empty) << c.text;
        EXPECT_EQ(health.shieldHp, 0) << c.text;
    }

    // The arguments are hp, then maximum: 10 of 8 is cut to 8, and -3 is raised to 0. These
    // numbers are already quarters and are not multiplied again.
    const HealthComponent made(10, 8, 0.5, 20, HealthComponent::kJostle);
    EXPECT_EQ(made.hp, 8);
    EXPECT_EQ(made.invincibleBlinks, 20) << "the explicit form allows up to 99 blinks";
    EXPECT_EQ(HealthComponent(-3, 8, 0.5, 120, 0).hp, 0);
    EXPECT_EQ(HealthComponent(-3, 8, 0.5, 120, 0).invincibleBlinks, 99);
    EXPECT_FLOAT_EQ(HealthComponent(3, 4, 0, 0, 0).getHPPercent(), 0.75f);
    // With a maximum of 0, hp is cut to 0 as well, and a plain division would be 0 / 0. The method
    // has to answer 0 instead of NaN.
    EXPECT_EQ(HealthComponent(3, 0, 0, 0, 0).getHPPercent(), 0.0f);
}

TEST(ComponentData, Attack)
{
    // Each timed value is set above its limit to show where it stops: delay at 9, comboDuration at
    // 29, shakeDuration at 99. Shake strength may not go below 0. Damage is in quarters, so -0.5
    // becomes -2.
    const AttackComponent sword(data(
        "mask  foe\ndamage  -0.5\ndelay  12\nduration  0.25\ncomboDuration  40\nshakeDuration  120\n"
        "shakeStrength  -1\nsizeH  10,4\nsizeV  4,10,2\nflags  clash\ncategory  sword"));
    EXPECT_EQ(sword.damage, -2);
    EXPECT_EQ(sword.delay, 9.0);
    EXPECT_EQ(sword.duration, 0.25);
    EXPECT_EQ(sword.comboDuration, 29.0);
    EXPECT_EQ(sword.shakeDuration, 99.0);
    EXPECT_EQ(sword.shakeStrength, 0.0f);
    EXPECT_EQ(sword.sizeH, V3f(10.0f, 4.0f, 0.0f));
    EXPECT_EQ(sword.sizeV, V3f(4.0f, 10.0f, 2.0f));
    EXPECT_EQ(sword.flags, AttackComponent::kClash);
    EXPECT_EQ(sword.category, 0x10000u);
    EXPECT_EQ(sword.dir, -1);
    EXPECT_TRUE(sword.full());
    EXPECT_EQ(AttackComponent(data("damage  3\nsizeH  1,1,1")).empty(), true) << "no mask, no attack";
    EXPECT_EQ(AttackComponent(data("mask  foe\ndamage  3")).damage, 12) << "the sign is the data's";
    // The explicit constructor turns a positive amount into a negative one, 2 becoming -2, whereas
    // damage read from data keeps the sign it was written with.
    EXPECT_EQ(AttackComponent(0, 0x40, 2, 0.1, 0.2, V3f(), V3f()).damage, -2);

    // This swing has a delay of 0.1 s and then a duration of 0.2 s. The timer runs down, so the
    // hit window is its last part, 0 < timer <= 0.2: at 0.25 the swing is still in its delay, at
    // exactly 0.2 it begins to hit, and at 0 it is over.
    AttackComponent swing(0, 0x40, 2, 0.1, 0.2, V3f(), V3f());
    EXPECT_FALSE(swing.isActive());
    EXPECT_EQ(swing.getElapsed(), 0.0);
    swing.startTimer();
    EXPECT_TRUE(swing.isActive());
    EXPECT_FALSE(swing.isNowAttacking()) << "winding up";
    swing.timer = 0.25;
    EXPECT_FALSE(swing.isNowAttacking());
    swing.timer = 0.2;
    EXPECT_TRUE(swing.isNowAttacking());
    swing.timer = 0.01;
    EXPECT_TRUE(swing.isNowAttacking());
    swing.timer = 0;
    EXPECT_FALSE(swing.isNowAttacking());
}

TEST(ComponentData, AttackBoxIsMadeOnce)
{
    // Entities live in one shared store. It is emptied first so that the count of 2 below means
    // just the owner and its box, and emptied again at the end so that nothing is left for the
    // next test.
    Entity::dealloc();
    const uint32_t owner = Entity::create();
    AttackComponent attack(0, 0x40, 2, 0.1, 0.2, V3f(), V3f());
    const uint32_t box = attack.createCollision(owner);
    // A second call must hand back the existing box. If it made another, the entity count would be
    // 3.
    EXPECT_EQ(attack.createCollision(owner), box);
    EXPECT_EQ(Entity::count(), 2u);
    // The new box is a unit cube at (-1, -1, -1) with no category, mask or flags; the attack's own
    // mask of 0x40 is not copied to it at this point.
    EXPECT_EQ(Entity::get<PositionComponent>(box).pos, V3f(-1.0f, -1.0f, -1.0f));
    const auto& collision = Entity::get<CollisionComponent>(box);
    EXPECT_EQ(collision.size, V3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(collision.category | collision.mask | collision.flags, 0u);
    const auto& name = Entity::get<NameComponent>(box);
    EXPECT_EQ(name.parent, owner);
    EXPECT_EQ(name.owner, 0u) << "the owner's destruction removes its box itself";
    EXPECT_TRUE(name.name.empty());
    Entity::dealloc();
}

TEST(ComponentData, ExitsDoorsAndSecrets)
{
    const ExitComponent stairs(data("flux  downstairs\ndisabled  1"));
    EXPECT_EQ(stairs.flux, 2);
    EXPECT_TRUE(stairs.disabled);
    // The data names no destination, so the exit takes the current area's exitDest.
    EXPECT_EQ(stairs.area, Area::area().exitDest);
    // A disabled key set to 0 does not make an exit. Either a valid destination or a nonzero flux
    // does, as the next two checks show separately.
    EXPECT_TRUE(ExitComponent(data("disabled  0")).empty());
    EXPECT_TRUE(ExitComponent(V3i(1, 2, 3), 0).full());
    EXPECT_TRUE(ExitComponent(V3i::INVALID, 1).full());

    // Two-part movement gets z = 0, and locked does not imply anything about open. Directions can
    // be given by letter, as here, or by full word, as with "east" further down.
    const DoorComponent door(data("openDistance  30\ncloseDistance  40\ndir  n\nmovement  0,16\nlocked  1\n"
                                  "flags  stayOpen\ncategoryOpened  static\nduration  0.5"));
    EXPECT_TRUE(door.full());
    EXPECT_EQ(door.dir, kCompassN);
    EXPECT_EQ(door.movement, V3f(0.0f, 16.0f, 0.0f));
    EXPECT_TRUE(door.locked);
    EXPECT_FALSE(door.open);
    EXPECT_EQ(door.flags, 1u);
    EXPECT_EQ(door.categoryOpened, 2u);
    EXPECT_EQ(door.duration, 0.5);
    EXPECT_EQ(door.closeDistance, 40.0f);
    EXPECT_EQ(DoorComponent(data("dir  east")).dir, kCompassE);
    EXPECT_EQ(DoorComponent().dir, kCompassNone);
    // The door key was written, but a negative distance does not count as a door, so the record
    // stays blank.
    EXPECT_TRUE(DoorComponent(data("openDistance  -1")).empty());

    EXPECT_EQ(SecretComponent(data("door  bombable")).door, 5);
    EXPECT_EQ(SecretComponent(data("")).door, 0) << "a missing door word reads as 0";
    // Blankness is not simply a door number of 0: 2 is still empty, while 6 is full.
    EXPECT_TRUE(SecretComponent(2).empty());
    EXPECT_TRUE(SecretComponent(6).full());
}

TEST(ComponentData, UnknownWordsAreLoggedAndReadAsNothing)
{
    // The words come from the same strings the data uses. An unknown word in a flag list is logged
    // and skipped while the good words beside it still count, so "foe,bogus" gives 0x40. An
    // unknown direction reads as kCompassS, not as the kCompassNone of a blank door.
    const std::string log = gametest::capturedLog([] {
        const bool neutral[] = {
            CollisionComponent(data("category  foe,bogus")).category == 0x40,
            MoveComponent(data("flags  noGravity hover")).flags == 0x40,
            ExitComponent(data("flux  sideways")).flux == 0,
            SecretComponent(data("door  trapdoor")).door == 0,
            DoorComponent(data("dir  up")).dir == kCompassS,
            HealthComponent(data("flags  tough")).flags == 0,
        };
        // The braced list above is evaluated in order and in full before this loop starts, so the
        // log holds the six complaints in that order and then the six results. A changed order in
        // the list needs the same change in the expected text.
        for (bool ok : neutral) {
            Kit::log("%s", ok ? "ok" : "WRONG");
        }
    });
    // The two forms differ: a flag word is quoted together with the whole list it came from, a
    // single-choice word on its own.
    EXPECT_EQ(log,
              "Unknown flag word \"bogus\" in \"foe,bogus\"\n"
              "Unknown flag word \"hover\" in \"noGravity hover\"\n"
              "Unknown word \"sideways\"\n"
              "Unknown word \"trapdoor\"\n"
              "Unknown word \"up\"\n"
              "Unknown flag word \"tough\" in \"tough\"\n"
              "ok\nok\nok\nok\nok\nok\n");
}

TEST(RenderComponentData, DrawOrderByLayerAndPosition)
{
    // offset + x/420 - y/2400 + z/24000, then the layer's band; single
    // precision keeps about four decimals at these sizes.
    struct Case {
        ZOrderLayer layer;
        float offset;
        V3f p;
        float order;
    };
    // The mid band is 1000 - y, the high band 2000 and the low band -1000. For (210, 100, 0) the
    // common part is 210/420 - 100/2400 = 0.4583, giving 900.4583 in mid, 2000.4583 in high and
    // -999.5417 in low. The split layer sorts as mid does. In the second low row, -2 + 1 - 0.1 +
    // 0.001 - 1000 = -1001.099.
    const Case cases[] = {
        {kZOrderMid, 0, V3f(210, 100, 0), 900.4583f},
        {kZOrderHigh, 0, V3f(210, 100, 0), 2000.4583f},
        {kZOrderLow, 0, V3f(210, 100, 0), -999.5417f},
        {kZOrderSplit, 0, V3f(210, 100, 0), 900.4583f},
        {static_cast<ZOrderLayer>(7), 0, V3f(210, 100, 0), 900.4583f},  // any other layer draws as mid
        {kZOrderMid, 6, V3f(0, 0, 240), 1006.01f},
        {kZOrderLow, -2, V3f(420, 240, 24), -1001.099f},
        {kZOrderHigh, 3.5f, V3f(-42, 0, -2400), 2003.3f},
        {kZOrderMid, 0, V3f(0, 0, 0), 1000.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RenderComponent::getZOrder(c.layer, c.offset, c.p), c.order, 2e-4f)
            << c.layer << " " << c.offset << " at " << c.p.x << "," << c.p.y << "," << c.p.z;
        // The overload taking separate coordinates must agree to the last bit, hence the exact
        // comparison here and the tolerance only above.
        EXPECT_EQ(RenderComponent::getZOrder(c.layer, c.offset, c.p.x, c.p.y, c.p.z),
                  RenderComponent::getZOrder(c.layer, c.offset, c.p));
    }
    // Leaving out the position is the same as giving the origin.
    EXPECT_EQ(RenderComponent::getZOrder(kZOrderLow, 5), RenderComponent::getZOrder(kZOrderLow, 5, V3f(0, 0, 0)));
    // A lower entity is drawn in front within the mid layer.
    EXPECT_GT(RenderComponent::getZOrder(kZOrderMid, 0, V3f(0, 10, 0)),
              RenderComponent::getZOrder(kZOrderMid, 0, V3f(0, 20, 0)));
}

TEST(ComponentData, LightsShadowsAndReflectionsFromTemplates)
{
    const V3f savedBlock = Area::blockSize;
    // The "2b,1b" light below needs a known tile size: it becomes 32 by 16 before it is scaled.
    Area::blockSize = V3f(16, 16, 16);
    struct Case {
        const char* text;
        V3f size;
        V3f offset;
        gx::Color4F color;
        uint32_t flags;
    };
    // Light sizes are stored as fractions of 420 by 240, so 84,48 becomes 0.2,0.2, and z is
    // dropped. Offsets are kept as written. Opacity becomes the alpha, which is 1 when the key is
    // missing. The three-digit colour "fff" is not expanded to white and reads as black. Without a
    // flags key the light still carries kBeingAdded, which keeps the last one, which has no size,
    // from being blank.
    const Case cases[] = {
        {"light\n\tsize  84,48,5\n\toffset  1,-2,3\n\tcolor  ff8000\n", V3f(0.2f, 0.2f, 0), V3f(1, -2, 3),
         gx::Color4F(1, 128 / 255.0f, 0, 1), LightComponent::kBeingAdded},
        {"light\n\tsize  2b,1b\n\topacity  0.25\n\tflags  castShadows,flicker\n", V3f(32 / 420.0f, 16 / 240.0f, 0),
         V3f(0, 0, 0), gx::Color4F(0, 0, 0, 0.25f), 7},
        {"light\n\tcolor  fff\n", V3f(0, 0, 0), V3f(0, 0, 0), gx::Color4F(0, 0, 0, 1), LightComponent::kBeingAdded},
    };
    for (const Case& c : cases) {
        ValTree tree;
        tree.parseData(c.text);
        // These texts nest the keys under a "light" node, so the constructor is given that child
        // and not the root, as data() would supply.
        const LightComponent light(tree.getFirstChild());
        EXPECT_NEAR(light.size.x, c.size.x, 1e-6f) << c.text;
        EXPECT_NEAR(light.size.y, c.size.y, 1e-6f) << c.text;
        EXPECT_EQ(light.size.z, 0.0f) << c.text;
        EXPECT_EQ(light.baseSize, light.size) << c.text;
        EXPECT_EQ(light.offset, c.offset) << c.text;
        EXPECT_EQ(light.color, c.color) << c.text;
        EXPECT_EQ(light.flags, c.flags) << c.text;
        EXPECT_TRUE(light.full()) << "a light that fades in is not blank: " << c.text;
    }
    Area::blockSize = savedBlock;

    ValTree tree;
    tree.parseData("shadow\n\toffsetY  3\nreflection\n\toffsetY  4\n\tclip  1\n");
    // The node's presence in the template is what turns the effect on; neither text has a key for
    // enabling it. The sprite fields stay unset after construction.
    const ShadowComponent shadow(tree.getChild("shadow"));
    EXPECT_TRUE(shadow.full());
    EXPECT_EQ(shadow.offsetY, 3);
    EXPECT_EQ(shadow.spriteCount, 0) << "sprites are made when the entity is drawn";
    const ReflectionComponent reflection(tree.getChild("reflection"));
    EXPECT_TRUE(reflection.full());
    EXPECT_EQ(reflection.offsetY, 4);
    EXPECT_TRUE(reflection.clip);
    EXPECT_EQ(reflection.sprite, nullptr);
    // An empty tree gives a reflection with clipping off, so clip has to be asked for in the
    // template.
    EXPECT_FALSE(ReflectionComponent(ValTree()).clip);
}

}  // namespace

// A speaker's box draws in the chosen language's fonts: Japanese lines need
// the ideographic set, which the default fonts lack.
TEST(ComponentData, ASpeakerTakesItsFontFromTheChosenLanguagesSet)
{
    // Each word is paired with its index in a FontSet. An empty word takes slot 0, the normal
    // font.
    const std::pair<const char*, size_t> slots[] = {{"", 0}, {"small", 1}, {"alien", 2}, {"shadowless", 3}};
    for (const char* code : {"jp", "ru", "en"}) {
        // The chosen set is shared state that the dialogue constructor reads, so it must be
        // selected before any dialogue is built. A component made earlier would hold the font of
        // the previous language.
        Constants::useFontsOf(code);
        const FontSet& set = *kLanguageFonts->at(code);
        for (const auto& [word, slot] : slots) {
            ValTree tree;
            tree.parseData(std::string("font  ") + word + "\n");
            const DialogueComponent dialogue(tree);
            // File names are compared as strings, so the check is on their text and not on where
            // it is stored. Scale and the ideographic mark are checked too, since two slots could
            // share a file and differ only there.
            EXPECT_EQ(std::string(dialogue.font.file), std::string(set[slot].file)) << code << " " << word;
            EXPECT_EQ(dialogue.font.scale, set[slot].scale) << code << " " << word;
            EXPECT_EQ(dialogue.font.ideographic, set[slot].ideographic) << code << " " << word;
        }
    }
}
