// The hero of a new game, made from the build's own archive as the game
// makes it: every pose the game's flows ask it to play (waking, running,
// stairs, items, the sword, floating, the bike, teleports) is an animation
// of its profile with frames on a loaded sheet, in every skin it can wear,
// and the frame pass gives it a picture at once. In the game's own loop,
// the companion following the hero and Zero in each mode an area gives him
// show only animations of their own profiles, and Zero does what the mode
// asks. The companion chats in play, in an animation of its own; a foe's
// blows knock it out and it comes round only by reaching the hero again;
// and player 2, pressing buttons of a pad of their own, flies it and raises
// its shield.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveScene.h"
#include "actions/GXAnimation.h"
#include "area/Area.h"
#include "base/KitTypes.h"
#include "base/Constants.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fmod/FmodStandIn.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "services/Kit_sound.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/AISystem.h"
#include "systems/HealthSystem.h"
#include "systems/InputSystem.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

constexpr char kSeed[] = "BADGER";

// The poses the game's flows, items and story play on the hero by name.
const std::vector<std::string> kHeroPoses = {
    "idle",       "run",           "idleN",     "runN",        "idleS",      "runS",       "idleNE",
    "runNE",      "idleSE",        "runSE",     "stairsN",     "stairsS",    "drop",       "teleport",
    "teleportIn", "pickup",        "liftSword", "liftSwordEnd", "celebrate", "startFloating", "float",
    "stopFloating", "drink",       "lyingDown", "bikeMount",   "bikeRide",   "release",    "sheath",
    "wakeUp",     "unsit",         "kneesUp",   "uncelebrate", "hurt",       "bored",      "edge",
    "edged",
    // the items' poses
    "eat", "aim", "throw", "catch", "charge", "charged", "chargeCharge", "chargeAttack", "dash"};

// Every skin the hero can wear: the render pass's choice, and the flashback's shirt.
const std::vector<std::string> kHeroSkins = {"",         "-sword",         "-sheath",        "-shirt",
                                             "-hatless", "-sword-hatless", "-sheath-hatless"};

class HeroAnimations : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(400, 400, kSeed);
    }
    void TearDown() override
    {
        endPlayLoop();
        Input::setHuman(1, false);
        Input::clearBindings(1);
        ArchiveScene::TearDown();
    }

    // A profile an earlier test of the run left emptied, read again.
    static void readProfile(const char* name)
    {
        Profile* profile = Profile::get(name);
        ASSERT_NE(profile, nullptr) << name;
        if (profile->empty()) {
            ASSERT_TRUE(profile->loadProfile(name, ValTree())) << name;
        }
    }

    // The new game's hero travelling with the companion, in the start area
    // with the game's loop running on it, unpaused: the companion's entity.
    // Made in a loaded game's order: the heroes dressed from the gear read,
    // then the companions made.
    uint32_t companionInPlay()
    {
        readProfile("Voz");
        Area::createMainHero(10, 9);
        System::Ent hero(Game::getMyPlayerEid(0));
        hero.gear->counts[kItemVoz] = 2;  // travelling with the hero
        GameScene::setHeroStates();
        World::createArea();
        World::setValidPlayerPosition(hero);
        Area::createHeroes(10, 9);
        Tick::scheduleUpdate(_scene);
        while (Game::isPaused()) {
            Game::setPaused(false, "test");
        }
        return NameComponent::find("Voz", 0, 0);
    }
    // The companion in play with the start area's foes gone and the loop
    // run a frame on: its entity, 0 when it is not made.
    uint32_t companionAlone();
};

// The start area's foes gone, as they go at the end of a step.
void clearFoes()
{
    std::vector<uint32_t> foes;
    for (const uint32_t ai : Entity::getAll(AIComponent::cid)) {
        if ((System::Ent::getCollision(ai).baseCategory & CollisionComponent::kFoe) != 0) {
            foes.push_back(ai);
        }
    }
    for (const uint32_t foe : foes) {
        Area::area().deleteEntity(foe);
    }
}

// The centres of n open tiles side by side on one row of the area, each
// inside its margin for a body of that size; empty when no row has them.
std::vector<V3f> openRow(const Area& area, const V3f& size, int n)
{
    for (int y = 2; y < area.height - 2; ++y) {
        int run = 0;
        for (int x = 2; x < area.width - 2; ++x) {
            const gx::Vec2 p = Area::getTilePos(x, y);
            const bool open = Blocks::is(area.pos, x, y, kTileEmpty) && Blocks::is(area.pos, x, y - 1, kTileEmpty) &&
                              Blocks::is(area.pos, x, y + 1, kTileEmpty) && area.isWithinMargin(V3f(p.x, p.y, 0), size);
            run = open ? run + 1 : 0;
            if (run == n) {
                std::vector<V3f> row;
                for (int i = x - n + 1; i <= x; ++i) {
                    const gx::Vec2 c = Area::getTilePos(i, y);
                    row.emplace_back(c.x, c.y, 0);
                }
                return row;
            }
        }
    }
    return {};
}

float apart(const V3f& a, const V3f& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The companion's light, read even while shrunk to nothing (a blank one
// then, to the entity's handle).
V3f lightSize(uint32_t eid)
{
    const auto* light = static_cast<const LightComponent*>(Entity::getComponent(LightComponent::cid, eid));
    return light != nullptr ? light->size : V3f(-1, -1, -1);
}

// The sound layer on the stand-in device with its calls recorded and the
// archive's sounds searched, for as long as it lives.
class Heard {
public:
    explicit Heard(const std::string& archive)
    {
        gx::FileUtils::getInstance()->addSearchPath(archive + "/Assets/Sounds/");
        FMOD::StandIn::reset();
        FMOD::StandIn::allowDevice(false);
        FMOD::StandIn::useManualClock(true);
        Kit::startSoundEngine();
        FMOD::StandIn::recordCalls(true);
    }
    ~Heard()
    {
        FMOD::StandIn::recordCalls(false);
        Kit::endSoundEngine();
        FMOD::StandIn::reset();
    }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;
    // How often the sound file of that name has started.
    static int count(const std::string& name)
    {
        int n = 0;
        for (const std::string& call : FMOD::StandIn::calls()) {
            n += call.rfind("System::playSound " + name, 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

// Whether the animation the render component names is one of the profile's
// and the frame on screen is one of its frames; says which when not.
testing::AssertionResult showsOwnAnimation(const Profile& profile, const RenderComponent& render)
{
    gx::Animation* shown = profile.getAnimation(render.animName, render.skin);
    if (shown == nullptr || shown->getFrames().empty()) {
        return testing::AssertionFailure() << "no animation '" << render.animName << render.skin << "'";
    }
    for (gx::AnimationFrame* frame : shown->getFrames()) {
        if (frame->getSpriteFrame() == render.currentFrame) {
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "'" << render.animName << "' shows a frame not its own";
}

// n steps of the game's loop, four to a drawn frame.
void stepLoop(int n)
{
    for (int i = 0; i < n; i += 4) {
        testsupport::fakeNow += Tick::kStep * 4;
        gx::Director::getInstance()->mainLoop();
    }
}

uint32_t HeroAnimations::companionAlone()
{
    const uint32_t eid = companionInPlay();
    if (eid != 0) {
        clearFoes();
        stepLoop(4);
    }
    return eid;
}

TEST_F(HeroAnimations, TheNewGamesHeroHasEveryPoseInEverySkin)
{
    Area::createMainHero(10, 9);
    World::createArea();
    const uint32_t hero = GameScene::hero(0)->eid;
    const Profile* profile = System::Ent::getProfile(hero).profile;
    ASSERT_NE(profile, nullptr);
    ASSERT_FALSE(profile->empty()) << "the hero's profile did not load from the archive";

    for (const std::string& skin : kHeroSkins) {
        for (const std::string& pose : kHeroPoses) {
            SCOPED_TRACE(pose + skin);
            gx::Animation* animation = profile->getAnimation(pose, skin);
            ASSERT_NE(animation, nullptr);
            ASSERT_FALSE(animation->getFrames().empty());
            for (gx::AnimationFrame* frame : animation->getFrames()) {
                ASSERT_NE(frame->getSpriteFrame(), nullptr);
                // A frame whose sheet was never loaded has no texture to draw from.
                EXPECT_NE(frame->getSpriteFrame()->getTexture(), nullptr);
            }
        }
    }

    // A pose set on the hero shows a frame of its own animation at the next
    // frame pass, as the game's wake-up does at the start.
    System::Ent(hero).setAnimation("wakeUp", 0, "idle", -1);
    RenderSystem::animate(1.0 / 60, 1);
    const RenderComponent& render = System::Ent::getRender(hero);
    ASSERT_TRUE(render.full());
    ASSERT_EQ(render.animName, "wakeUp");
    gx::Animation* shown = profile->getAnimation(render.animName, render.skin);
    ASSERT_NE(shown, nullptr) << render.animName << render.skin;
    ASSERT_NE(render.currentFrame, nullptr) << render.animName << render.skin;
    bool fromShown = false;
    for (gx::AnimationFrame* frame : shown->getFrames()) {
        fromShown = fromShown || frame->getSpriteFrame() == render.currentFrame;
    }
    EXPECT_TRUE(fromShown) << render.animName << render.skin;
}

// What the companion shows, sampled each drawn frame for the seconds given:
// the seconds at which each animation began, every frame checked to be of
// its own animation.
struct Shown {
    std::vector<std::pair<std::string, double>> starts;
    bool began(const std::string& name, double from, double to) const
    {
        for (const auto& [anim, at] : starts) {
            if (anim == name && at >= from && at <= to) {
                return true;
            }
        }
        return false;
    }
    std::string list() const
    {
        std::string text;
        for (const auto& [anim, at] : starts) {
            text += " " + anim + "@" + std::to_string(at).substr(0, 5);
        }
        return text;
    }
};

testing::AssertionResult watch(uint32_t eid, double seconds, Shown& shown)
{
    const Profile& profile = *System::Ent::getProfile(eid).profile;
    const int frames = static_cast<int>(seconds * 15);
    for (int frame = 0; frame < frames; ++frame) {
        stepLoop(4);
        const RenderComponent& render = System::Ent::getRender(eid);
        if (render.currentFrame == nullptr) {
            continue;
        }
        testing::AssertionResult own = showsOwnAnimation(profile, render);
        if (!own) {
            return own << " at " << frame / 15.0 << " s";
        }
        if (shown.starts.empty() || shown.starts.back().first != render.animName) {
            shown.starts.emplace_back(render.animName, Area::area().getUptime());
        }
    }
    return testing::AssertionSuccess();
}

// The companion of a hero who holds it, made as an area makes it: while the
// hero walks off east and stands, every frame it shows is of an animation of
// its own, and it walks after the hero. Then, with the area cleared of its
// foes, it chats beside the hero four seconds into the area, talks once the
// hero has stood for ten, scans a hidden item and raises its shield.
TEST_F(HeroAnimations, TheCompanionShowsItsOwnAnimationsWhileItFollows)
{
    const uint32_t eid = companionInPlay();
    ASSERT_NE(eid, 0u) << "a hero who holds the companion has it beside it";
    EXPECT_GT(lightSize(eid).x, 0.0f) << "made after the heroes were dressed, it has no light";
    System::Ent hero(Game::getMyPlayerEid(0));
    const Profile* profile = System::Ent::getProfile(eid).profile;
    ASSERT_NE(profile, nullptr);
    ASSERT_FALSE(profile->empty());

    const V3f start = System::Ent::getPosition(eid).pos;
    std::vector<std::string> seen;
    for (int frame = 0; frame < 48; ++frame) {
        if (frame < 24) {
            // Walked off east, a tile a second and a half.
            hero.position->pos.x += 1.0f;
        }
        stepLoop(4);
        const RenderComponent& render = System::Ent::getRender(eid);
        if (render.currentFrame == nullptr && frame == 0) {
            continue;
        }
        ASSERT_TRUE(showsOwnAnimation(*profile, render)) << "at frame " << frame;
        if (seen.empty() || seen.back() != render.animName) {
            seen.push_back(render.animName);
        }
    }
    std::string shown;
    for (const std::string& name : seen) {
        shown += " " + name;
    }
    EXPECT_GT(System::Ent::getPosition(eid).pos.x, start.x + 8) << "it did not follow; showed" << shown;

    // Beside the hero standing, with no foe about, it chats four seconds
    // into the area.
    Area& area = Area::area();
    clearFoes();
    stepLoop(4);  // the deleted go at the end of a step
    ASSERT_EQ(AISystem::countLive(CollisionComponent::kFoe), 0) << "the start area is to be quiet";
    Shown chat;
    ASSERT_TRUE(watch(eid, 4.6 - area.getUptime(), chat));
    EXPECT_TRUE(chat.began("talk", 4.0, 4.5)) << "no chat; showed" << chat.list();

    // The hero stands up from where it lay and stays: ten seconds on, the
    // companion talks.
    ASSERT_TRUE(InputSystem::useWakeUp(hero)) << "the new game's hero does not lie at its start";
    Shown up;
    ASSERT_TRUE(watch(eid, 3, up));
    ASSERT_GE(hero.move->idleTime, 0.5) << "the standing hero's idle time does not run";
    hero.move->idleTime = 9.5;
    Shown talk;
    ASSERT_TRUE(watch(eid, 1, talk));
    EXPECT_TRUE(talk.began("talk", 0, 1e9)) << "no talk; showed" << talk.list();

    // An item hidden on open ground four tiles or more from the hero, under
    // a dropped one (the thing nearest the spot, which the companion makes
    // for): it leaves the hero, plays its scan there, and the hidden item
    // comes out of the ground.
    V3f spot = V3f::INVALID;
    int heroX = 0;
    int heroY = 0;
    Area::getTilePos(hero.position->pos, heroX, heroY);
    for (int y = 2; y < area.height - 2 && spot.x == V3f::INVALID.x; ++y) {
        for (int x = 2; x < area.width - 2; ++x) {
            const gx::Vec2 p = Area::getTilePos(x, y);
            const V3f at(p.x, p.y, 0);
            if (Blocks::is(area.pos, x, y, kTileEmpty) && Area::getTileDist(x, y, heroX, heroY) >= 4 &&
                area.isWithinMargin(at, System::Ent::getCollision(eid).size)) {
                spot = at;
                break;
            }
        }
    }
    ASSERT_NE(spot.x, V3f::INVALID.x) << "no open ground away from the hero";
    ASSERT_NE(area.createItem(kItemBomb, spot, false, V3f(), 0), 0u);
    area.setItemStatus(ItemStatus(-1, kItemBomb, spot, ItemStatus::hidden));
    ASSERT_GE(area.findItemStatus(ItemStatus::hidden, kItemBomb), 0) << "the record was dropped";
    Shown scan;
    ASSERT_TRUE(watch(eid, 6, scan));
    EXPECT_TRUE(scan.began("scan", 0, 1e9)) << "showed" << scan.list();
    EXPECT_LT(area.findItemStatus(ItemStatus::hidden, kItemBomb), 0) << "the scan left the item hidden";

    // A foe beside it while the hero, who holds its shield, is on the move:
    // up goes the shield.
    hero.gear->counts[kItemVozShield] = 1;
    const uint32_t foe = area.createAI("Blob", System::Ent::getPosition(eid).pos + V3f(6, -10, 0), true, 0, 0, 1, 1, 1);
    ASSERT_NE(foe, 0u);
    Shown shield;
    for (int i = 0; i < 15 && !shield.began("shield", 0, 1e9); ++i) {
        hero.move->idleTime = 0;
        ASSERT_TRUE(watch(eid, 1.0 / 15, shield));
    }
    EXPECT_TRUE(shield.began("shield", 0, 1e9)) << "showed" << shield.list();
}

// A foe on the companion, far from the hero, knocks it out with its blows,
// each of them heard. It falls, its light goes out and it keeps its fallen
// look while it drifts after the hero (no death of the game: that is for
// the hero); only within 40 units of the hero does it come round, with its
// light and every hit point back, and shows its own animations again.
TEST_F(HeroAnimations, AKnockedOutCompanionComesRoundOnlyBesideTheHero)
{
    const uint32_t eid = companionAlone();
    ASSERT_NE(eid, 0u);
    System::Ent voz(eid);
    System::Ent hero(Game::getMyPlayerEid(0));
    const std::vector<V3f> row = openRow(Area::area(), voz.collision->size, 9);
    ASSERT_FALSE(row.empty()) << "no open row in the start area";
    const V3f held = row.front();
    hero.position->pos = hero.position->lastPos = row.back();
    ASSERT_GT(apart(held, row.back()), 100.0f);
    const V3f lit = lightSize(eid);
    ASSERT_GT(lit.x, 0.0f) << "the companion has no light";
    const int maxHp = voz.health->maxHp;
    ASSERT_EQ(voz.health->hp, maxHp);

    Heard heard(unpackedArchive());
    readProfile("Blob");
    const uint32_t foe = Area::area().createAI("Blob", held, true, 0, 0, 1, 1, 1);
    ASSERT_NE(foe, 0u);
    // The foe keeps on the companion and holds it where it is.
    std::vector<int> blows;  // its hit points after each
    for (int frame = 0; frame < 15 * 12 && voz.health->hp > 0; ++frame) {
        voz.position->pos = voz.position->lastPos = held;
        System::Ent(foe).position->pos = held;
        stepLoop(4);
        if (voz.health->hp != (blows.empty() ? maxHp : blows.back())) {
            blows.push_back(voz.health->hp);
        }
    }
    std::string hps;
    for (const int hp : blows) {
        hps += " " + std::to_string(hp);
    }
    ASSERT_EQ(voz.health->hp, 0) << "the foe's blows never knocked it out:" << hps;
    EXPECT_GE(blows.size(), 2u) << "one blow took all its hit points";
    EXPECT_EQ(Heard::count("VozHurt"), static_cast<int>(blows.size())) << "not a cry for each blow";
    Area::area().deleteEntity(foe);
    EXPECT_NE(Flux::fluxType, kFluxDeath) << "the companion's fall played the hero's death";

    const Profile& profile = *voz.profile->profile;
    gx::SpriteFrame* fallen = profile.getSpriteFrame("release", voz.render->skin, -1);
    ASSERT_NE(fallen, nullptr) << "the companion has no fall";
    float downFarthest = 0;  // the farthest from the hero it was seen fallen
    float cameRound = -1;    // how far from the hero it came round
    float dimmest = lit.x;    // its light while it lay
    float dressedAt = -1;     // its light when the heroes were dressed while it lay
    float relit = -1;         // its brightest after that
    for (int frame = 0; frame < 15 * 10 && cameRound < 0; ++frame) {
        stepLoop(4);
        const float d = apart(voz.position->pos, hero.position->pos);
        if (voz.health->hp > 0) {
            cameRound = d;
            break;
        }
        if (voz.render->animName.find("release") != std::string::npos) {
            continue;  // still falling
        }
        ASSERT_EQ(voz.render->currentFrame, fallen) << "knocked out, " << d << " from the hero, it shows '"
                                                    << voz.render->animName << "'";
        dimmest = std::min(dimmest, static_cast<float>(lightSize(eid).x));
        downFarthest = std::max(downFarthest, d);
        if (relit >= 0) {
            relit = std::max(relit, static_cast<float>(lightSize(eid).x));
        } else {
            // A door or an item picked up while it lies dresses the heroes
            // again, here a light the hero found for the companion.
            hero.gear->counts[kItemVozLight] = 1;
            dressedAt = lightSize(eid).x;
            GameScene::setHeroStates();
            relit = 0;
        }
    }
    EXPECT_LT(dimmest, 0.1f * lit.x) << "knocked out, its light still shone";
    ASSERT_GE(relit, 0.0f) << "never seen lying after its fall";
    EXPECT_LE(relit, dressedAt) << "dressed while it lay, its light grew again";
    ASSERT_GE(cameRound, 0.0f) << "it never came round";
    EXPECT_GT(downFarthest, 60.0f) << "it came round far from the hero";
    EXPECT_LT(cameRound, 40.0f + 4.0f) << "came round while still away from the hero";
    EXPECT_EQ(voz.health->hp, maxHp);
    // Back with the size its one more light gives it (0.05 each).
    const V3f brighter(lit.x + 0.05f, lit.y + 0.05f, lit.z);
    EXPECT_NEAR(lightSize(eid).x, brighter.x, 1e-5f) << "its light did not come back, or not with its new light";
    EXPECT_NEAR(lightSize(eid).y, brighter.y, 1e-5f);
    Shown after;
    ASSERT_TRUE(watch(eid, 1, after));
    EXPECT_EQ(voz.health->hp, maxHp);
    EXPECT_NEAR(lightSize(eid).x, brighter.x, 1e-5f) << "its light went out again";
}

// Player 2 takes the companion with a press on a pad of their own: it flies
// the way they hold, away from the hero it would otherwise follow, and
// stops when they let go; letting go of B raises its shield, heard, and not
// again while it cools down; knocked out, it is up as soon as its fall has
// played, however far the hero.
TEST_F(HeroAnimations, PlayerTwoFliesTheCompanionAndRaisesItsShield)
{
    const uint32_t eid = companionAlone();
    ASSERT_NE(eid, 0u);
    System::Ent voz(eid);
    System::Ent hero(Game::getMyPlayerEid(0));
    hero.gear->counts[kItemVozShield] = 1;
    const std::vector<V3f> row = openRow(Area::area(), voz.collision->size, 9);
    ASSERT_FALSE(row.empty()) << "no open row in the start area";
    hero.position->pos = hero.position->lastPos = row.front();
    voz.position->pos = voz.position->lastPos = row[4];
    const V3f lit = lightSize(eid);
    stepLoop(4);
    ASSERT_FALSE(Input::isHuman(1));

    constexpr uint32_t kPad = 0x4242u << 16;
    constexpr uint32_t kPadRight = kPad | 1;
    constexpr uint32_t kPadB = kPad | 2;
    Input::setBinding(kPadRight, kButtonRight, 1);
    Input::setBinding(kPadB, kButtonB, 1);
    const int joins = Game::getIntSetting("enablePlayer2", 0);
    Game::setIntSetting("enablePlayer2", 0);  // a press of player 2 joins
    Heard heard(unpackedArchive());

    InputSystem::setButtonDown(kPadRight, true, kInputXbox360);
    EXPECT_TRUE(Input::isHuman(1)) << "player 2's press did not join";
    const float from = voz.position->pos.x;
    Shown flying;
    ASSERT_TRUE(watch(eid, 1, flying));
    const float speed = voz.move->speed.x;
    const float flown = voz.position->pos.x - from;
    EXPECT_GT(flown, 0.6f * speed) << "held right for a second it went " << flown << "; showed" << flying.list();
    EXPECT_LT(flown, 1.05f * speed) << "faster than its own speed";

    InputSystem::setButtonDown(kPadRight, false, kInputXbox360);
    stepLoop(16);  // its short glide out
    const V3f stopped = voz.position->pos;
    stepLoop(60);
    EXPECT_LT(apart(voz.position->pos, stopped), 1.0f) << "it went on after player 2 let go";

    const auto tapB = [] {
        InputSystem::setButtonDown(kPadB, true, kInputXbox360);
        stepLoop(4);
        InputSystem::setButtonDown(kPadB, false, kInputXbox360);
    };
    tapB();
    Shown shield;
    ASSERT_TRUE(watch(eid, 0.5, shield));
    EXPECT_TRUE(shield.began("shield", 0, 1e9)) << "showed" << shield.list();
    EXPECT_EQ(Heard::count("VozShield"), 1);
    tapB();
    ASSERT_TRUE(watch(eid, 1, shield));
    EXPECT_EQ(Heard::count("VozShield"), 1) << "a second shield within its cooldown";

    // Knocked out far from the hero: up again once its fall has played.
    ASSERT_GT(apart(voz.position->pos, hero.position->pos), 60.0f);
    HealthSystem::forceChangeHP(eid, -voz.health->hp, 0);
    ASSERT_EQ(voz.health->hp, 0);
    bool fell = false;
    for (int frame = 0; frame < 15 * 2 && voz.health->hp == 0; ++frame) {
        stepLoop(4);
        fell = fell || voz.render->animName.find("release") != std::string::npos;
    }
    EXPECT_TRUE(fell) << "it was not seen to fall";
    EXPECT_EQ(voz.health->hp, voz.health->maxHp) << "player 2's companion stayed down";
    stepLoop(60);
    EXPECT_EQ(lightSize(eid), lit) << "its light did not come back";
    Game::setIntSetting("enablePlayer2", joins);
}

// Zero as Area::createZeroNPC leaves him, in each mode an area gives him
// (and 2, which the cactus's reveal gives him later): a second 100 pixels
// from the hero, out of his reach, then three more 30 pixels from it; what
// he shows, and whether he is still there at the end.
TEST_F(HeroAnimations, ZeroAnswersEachModeWithAnimationsOfHisOwn)
{
    Area::createMainHero(10, 9);
    World::createArea();
    System::Ent hero(Game::getMyPlayerEid(0));
    World::setValidPlayerPosition(hero);
    Tick::scheduleUpdate(_scene);
    while (Game::isPaused()) {
        Game::setPaused(false, "test");
    }
    Profile* profile = Profile::get("Zero");
    ASSERT_NE(profile, nullptr);
    if (profile->empty()) {
        ASSERT_TRUE(profile->loadProfile("Zero", ValTree()));
    }
    // The area's own creatures fight a hero who stands still: over the nine
    // cases they kill him, and his death and return remake the area, Zero
    // with it. Only Zero and the hero are to be in the room.
    const std::vector<uint32_t> others = Entity::getAll(AIComponent::cid);
    for (uint32_t eid : others) {
        if (eid != hero.eid) {
            Area::area().deleteEntity(eid);
        }
    }
    stepLoop(1);
    const int heroHp = System::Ent(hero.eid).health->hp;

    struct Case {
        int mode;
        const char* start;              // the animation the area starts him with
        std::vector<std::string> shows;  // what he must show (by prefix: "run" is any facing)
        int stays;                      // still there after five seconds: 1, 0, or -1 for either
    };
    const Case cases[] = {
        {0, "invisible", {"invisible"}, 0},  // fades out as the hero comes
        {1, "invisible", {"invisible", "talk", "run"}, -1},  // a word, then off the way he faces
        {2, "invisible", {"idle", "talk"}, 1},
        {3, "run", {"run", "idle"}, 1},  // in below the sword, then he stands
        {4, "run", {"run"}, -1},  // off north
        {5, "invisible", {"idle", "talk"}, 1},
        {10, "invisible", {"idle", "talk"}, 1},
        {20, "idle", {"idle", "talk"}, 1},
        {30, "invisible", {"idle", "talk"}, 1},
    };
    // Handles hold their components' addresses, which move as the area
    // makes entities (its butterflies, a new Zero): each is taken afresh.
    const uint32_t heroEid = hero.eid;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        const V3f heroAt = System::Ent(heroEid).position->pos;
        const uint32_t eid = Area::area().createAI("Zero", heroAt + V3f(100, 0, 0), true, 0, 0, 1, 1, 1);
        ASSERT_NE(eid, 0u);
        System::Ent zero(eid);
        ASSERT_TRUE(zero.ai->full()) << "Zero has no behaviour to run";
        ASSERT_EQ(NameComponent::find("Zero", 0, 0), eid) << "the story finds Zero by his name";
        zero.ai->mode = c.mode;
        zero.move->lastDir = kCompassE;  // the way he is to show
        zero.setAnimation(c.start, std::string(c.start) == "idle" ? -1 : 0);

        std::vector<std::string> seen;
        for (int frame = 0; frame < 64 && NameComponent::find("Zero", 0, 0) == eid; ++frame) {
            System::Ent(heroEid).position->pos = heroAt;
            if (frame == 15) {
                System::Ent moved(eid);
                moved.position->pos = moved.position->lastPos = heroAt + V3f(30, 0, 0);
            }
            stepLoop(4);
            if (NameComponent::find("Zero", 0, 0) != eid) {
                break;
            }
            const RenderComponent& render = System::Ent::getRender(eid);
            // A new entity's first frame is set by the frame pass after it is made.
            if (render.currentFrame == nullptr && frame == 0) {
                continue;
            }
            ASSERT_TRUE(showsOwnAnimation(*profile, render)) << "at frame " << frame;
            if (seen.empty() || seen.back() != render.animName) {
                seen.push_back(render.animName);
            }
        }
        std::string shown;
        for (const std::string& name : seen) {
            shown += " " + name;
        }
        for (const std::string& must : c.shows) {
            bool found = false;
            for (const std::string& name : seen) {
                found = found || name.rfind(must, 0) == 0;
            }
            EXPECT_TRUE(found) << "never showed " << must << "; showed" << shown;
        }
        const bool stays = NameComponent::find("Zero", 0, 0) == eid;
        if (c.stays >= 0) {
            EXPECT_EQ(stays, c.stays == 1) << "showed" << shown;
        }
        // Checked each case: a death and return would restore his hearts.
        EXPECT_EQ(System::Ent(heroEid).health->hp, heroHp) << "something in the room hurt the hero";
        EXPECT_FALSE(Flux::isFluxing()) << "the area is being left or remade";
        if (stays) {
            Area::area().deleteEntity(eid);
        }
        stepLoop(4);
    }
}

}  // namespace
