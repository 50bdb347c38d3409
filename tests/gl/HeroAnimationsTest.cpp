// The hero of a new game, made from the build's own archive as the game
// makes it: every pose the game's flows ask it to play (waking, running,
// stairs, items, the sword, floating, the bike, teleports) is an animation
// of its profile with frames on a loaded sheet, in every skin it can wear,
// and the frame pass gives it a picture at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "actions/GXAnimation.h"
#include "area/Area.h"
#include "base/KitTypes.h"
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
#include "platform/GXFileUtils.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/RenderSystem.h"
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
    "edged"};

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
};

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

}  // namespace
