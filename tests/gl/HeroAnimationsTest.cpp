// The hero of a new game, made from the build's own archive as the game
// makes it: every pose the game's flows ask it to play (waking, running,
// stairs, items, the sword, floating, the bike, teleports) is an animation
// of its profile with frames on a loaded sheet, in every skin it can wear,
// and the frame pass gives it a picture at once. In the game's own loop,
// the companion following the hero and Zero in each mode an area gives him
// show only animations of their own profiles, and Zero does what the mode
// asks. The companion chats in play, in an animation of its own.
#include <gtest/gtest.h>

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
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/AISystem.h"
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
        ArchiveScene::TearDown();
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
    Area::createMainHero(10, 9);
    System::Ent hero(Game::getMyPlayerEid(0));
    hero.gear->counts[kItemVoz] = 2;  // travelling with the hero
    World::createArea();
    World::setValidPlayerPosition(hero);
    Area::createHeroes(10, 9);
    const uint32_t eid = NameComponent::find("Voz", 0, 0);
    ASSERT_NE(eid, 0u) << "a hero who holds the companion has it beside it";
    Tick::scheduleUpdate(_scene);
    while (Game::isPaused()) {
        Game::setPaused(false, "test");
    }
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
    std::vector<uint32_t> foes;
    for (const uint32_t ai : Entity::getAll(AIComponent::cid)) {
        if ((System::Ent::getCollision(ai).baseCategory & CollisionComponent::kFoe) != 0) {
            foes.push_back(ai);
        }
    }
    for (const uint32_t foe : foes) {
        area.deleteEntity(foe);
    }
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
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        const V3f heroAt = hero.position->pos;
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
            hero.position->pos = heroAt;
            if (frame == 15) {
                zero.position->pos = zero.position->lastPos = heroAt + V3f(30, 0, 0);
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
        if (stays) {
            Area::area().deleteEntity(eid);
        }
        stepLoop(4);
    }
}

}  // namespace
