// What the hero's thrown things look like in play: a new game's start area
// made from the build's own archive, the hero's item buttons pressed on the
// game's own stepped loop, and the window read back. The thrown top hat,
// the palm's bolt and the ghost sword's blade each show on screen: the
// frame drawn with the shot against the same frame with the shot's sprite
// hidden differs round the shot, in the shot's own colours (the hat dark
// felt over the sand, the bolt and the blade light).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/ValTree.h"
#include "components/AttackComponent.h"
#include "components/MoveComponent.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "support/HandClock.h"
#include "systems/AttackSystem.h"
#include "systems/InputSystem.h"
#include "world/World.h"

namespace {

constexpr char kShotsSeed[] = "BADGER";
constexpr int kShotsWidth = 420;
constexpr int kShotsHeight = 240;
constexpr uint32_t kShotsKeyA = 164;  // the a button of player 0
constexpr uint32_t kShotsKeyB = 140;  // the b button of player 0
// How far from a shot's foot, in window pixels, its picture may reach.
constexpr int kShotReach = 28;

// One drawn frame's window, bottom row first.
using ShotPicture = std::vector<unsigned char>;

// What a shot adds to the picture round it: the pixels that differ, and
// their mean brightness (sum of the channels) shown and hidden. (Water and
// foam elsewhere move with the clock of the draw and are not counted.)
struct ShotAdded {
    int near = 0;
    double shown = 0;
    double hidden = 0;
};

class ItemShots : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(kShotsWidth, kShotsHeight, kShotsSeed);
        // Profiles an earlier test of the run read stay cached, emptied.
        for (const char* name : {"Tophat", "PalmBolt", "GhostSword"}) {
            Profile* profile = Profile::get(name);
            if (profile->empty()) {
                ASSERT_TRUE(profile->loadProfile(name, ValTree())) << name;
            }
        }
        Area::createMainHero(10, 9);
        World::createArea();
        _hero = Game::getMyPlayerEid(0);
        ASSERT_NE(_hero, 0u);
        System::Ent hero(_hero);
        World::setValidPlayerPosition(hero);
        // Standing, free to act, with nothing of the area to meet the shots.
        for (uint32_t eid : std::vector<uint32_t>(Entity::getAll(AIComponent::cid))) {
            if (eid != _hero && (System::Ent::getCollision(eid).baseCategory & CollisionComponent::kFoe) != 0) {
                GameScene::destroyAnyEid(eid);
            }
        }
        Input::doneSettingBindings();
        Tick::scheduleUpdate(_scene);
        while (Game::isPaused()) {
            Game::setPaused(false, "test");
        }
        playSteps(4);
        // The new game's hero lies where it woke: a first press stands it up.
        press(true);
        playSteps(4);
        press(false);
        playSteps(120);
        // Facing east, the way the shots then fly.
        hero.move->lastDir = kCompassE;
    }
    void TearDown() override
    {
        InputSystem::setButtonDown(kShotsKeyA, false, kInputKeyboard);
        InputSystem::setButtonDown(kShotsKeyB, false, kInputKeyboard);
        ArchiveScene::TearDown();
    }

    // The window as the next frame draws it, without stepping the game.
    static ShotPicture picture()
    {
        ShotPicture pixels(static_cast<size_t>(kShotsWidth * kShotsHeight * 4));
        gltest::onNextFrame(
            [&pixels] { glReadPixels(0, 0, kShotsWidth, kShotsHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); });
        return pixels;
    }

    // Gives the hero one of the item and puts it on the a button.
    void equip(ItemType item, const std::vector<ItemType>& also = {})
    {
        GearComponent& gear = *System::Ent(_hero).gear;
        gear.counts[item] = 1;
        for (ItemType other : also) {
            gear.counts[other] = 1;
        }
        gear.equipped[0] = item;
        GameScene::setHeroStates();
        // The slot waits out what an earlier use or the arrival left on it.
        System::Ent(_hero).input->cooldowns.fill(0);
    }

    static void press(bool down) { InputSystem::setButtonDown(kShotsKeyA, down, kInputKeyboard); }

    // The frame with the shot against the same frame with its sprite (and
    // what hangs on it) hidden.
    static ShotAdded added(uint32_t shot)
    {
        ShotAdded result;
        const System::Ent ent(shot);
        if (ent.render->sprite == nullptr) {
            return result;
        }
        const ShotPicture with = picture();
        ent.render->sprite->setVisible(false);
        const ShotPicture without = picture();
        ent.render->sprite->setVisible(true);

        const gx::Vec2 layer = GameScene::getMainLayer()->getPosition();
        const float scale = static_cast<float>(Kit::pixel());
        const int cx = static_cast<int>(ent.position->pos.x * scale + layer.x);
        const int cy = static_cast<int>(ent.position->pos.y * scale + layer.y);
        for (int y = 0; y < kShotsHeight; ++y) {
            for (int x = 0; x < kShotsWidth; ++x) {
                const size_t i = static_cast<size_t>(y * kShotsWidth + x) * 4;
                const int a = with[i] + with[i + 1] + with[i + 2];
                const int b = without[i] + without[i + 1] + without[i + 2];
                const int apart = std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                                  std::abs(with[i + 2] - without[i + 2]);
                if (apart <= 24) {
                    continue;
                }
                if (std::abs(x - cx) <= kShotReach && std::abs(y - cy) <= kShotReach * 2) {
                    ++result.near;
                    result.shown += a;
                    result.hidden += b;
                }
            }
        }
        if (result.near > 0) {
            result.shown /= result.near;
            result.hidden /= result.near;
        }
        return result;
    }

    // The first entity made from the profile of that name, 0 when none.
    static uint32_t madeFrom(const std::string& profile)
    {
        for (uint32_t eid : Entity::getAll(ProfileComponent::cid)) {
            const Profile* p = System::Ent::getProfile(eid).profile;
            if (p != nullptr && p->getTitle() == profile) {
                return eid;
            }
        }
        return 0;
    }

    uint32_t _hero = 0;
};

TEST_F(ItemShots, TheThrownHatThePalmBoltAndTheGhostBladeShowOnScreen)
{
    struct Case {
        const char* what;
        std::function<uint32_t()> make;
        bool light;  // brighter than the ground it covers, else darker
    };
    const Case cases[] = {
        {"the top hat",
         [this] {
             equip(kItemTophat);
             press(true);
             playSteps(8);
             press(false);
             playSteps(8);
             return AttackSystem::find(CollisionComponent::kTophat);
         },
         false},
        {"the palm's bolt",
         [this] {
             equip(kItemPalm);
             press(true);
             playSteps(20);
             press(false);
             playSteps(8);
             return madeFrom("PalmBolt");
         },
         true},
        {"the ghost sword's blade",
         [this] {
             equip(kItemSword, {kItemGhostSword});
             // The first press draws the sword, the next swings it.
             press(true);
             playSteps(4);
             press(false);
             playSteps(60);
             press(true);
             playSteps(4);
             press(false);
             playSteps(8);
             return NameComponent::find("GhostSword", 0, 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t shot = c.make();
        ASSERT_NE(shot, 0u) << "nothing was let fly";
        const System::Ent ent(shot);
        ASSERT_TRUE(ent.render->full());
        EXPECT_NE(ent.render->currentFrame, nullptr) << "no frame of its own";
        const ShotAdded seen = added(shot);
        EXPECT_GE(seen.near, 12) << "it adds too little to the picture to be seen";
        if (c.light) {
            EXPECT_GT(seen.shown, seen.hidden + 40) << "not lighter than what it covers";
        } else {
            EXPECT_LT(seen.shown + 40, seen.hidden) << "not darker than what it covers";
        }
        // Done with it before the next: the hero is free again.
        GameScene::destroyAnyEid(shot);
        playSteps(60);
        System::Ent hero(_hero);
        hero.render->flags = (hero.render->flags & ~RenderComponent::kAnimInputLocked) |
                             RenderComponent::kAnimOverridable;
    }
}

// The bolt keeps its burst for the end of its time: brought back to where
// it was let fly every drawn frame (so no wall stops it first), it shows
// its flight until the burst's length before its end, then bursts, and is
// gone when its time is out. So also when each drawn frame runs several
// steps, as on a slow machine: the sprite's own clock takes at most a short
// slice a frame and falls behind the steps that count the bolt's time.
TEST_F(ItemShots, ThePalmBoltBurstsAsItsTimeRunsOut)
{
    for (const int stepsPerFrame : {1, 4}) {
        SCOPED_TRACE(stepsPerFrame);
        // Let fly as the palm's release does.
        const V3f from = System::Ent(_hero).position->pos + V3f(6, 0, 0);
        const uint32_t bolt = AttackSystem::startShot(_hero, 0, "PalmBolt", from, kCompassE, 3, gx::Color3B::WHITE);
        ASSERT_NE(bolt, 0u);
        const uint64_t stamp = Entity::getStamp(bolt);
        System::Ent ent(bolt);
        const V3f start = ent.position->pos;
        const Profile& profile = *ent.profile->profile;
        const double burst = profile.getAnimDuration("release", ent.render->skin);
        ASSERT_GT(burst, 0.1);

        double age = 0;
        const double frame = stepsPerFrame * Tick::kStep;
        const auto stepTo = [&](double t) {
            for (; age + frame <= t + 1e-9; age += frame) {
                if (Entity::getStamp(bolt) == stamp) {
                    System::Ent held(bolt);
                    held.position->pos = start;
                    held.position->lastPos = start;
                }
                testsupport::fakeNow += frame;
                gx::Director::getInstance()->mainLoop();
            }
        };
        stepTo(3.0 - burst - 0.1);
        ASSERT_EQ(Entity::getStamp(bolt), stamp) << "the bolt ended early";
        EXPECT_EQ(System::Ent::getRender(bolt).animName, "idle") << "burst too early";
        stepTo(3.0 - burst + 0.1);
        ASSERT_EQ(Entity::getStamp(bolt), stamp) << "the bolt ended early";
        EXPECT_EQ(System::Ent::getRender(bolt).animName, "release") << "no burst before its end";
        stepTo(3.2);
        EXPECT_NE(Entity::getStamp(bolt), stamp) << "the bolt outlived its time";
    }
}

// A shooter with a shooting pose plays it as it lets fly, facing its shot,
// the second pose on odd attacks, and does not start it again while it
// shoots. The hero has no such pose: a profile of the test's own lends it
// one of the hero's frames.
TEST_F(ItemShots, AShooterTakesItsShootingPose)
{
    ValTree data;
    data.parseData("animations\n\tidle\n\t\tformat  VodIdle#.png\n\tshoot\n\t\tformat  VodThrow#.png\n"
                   "\t\tdelay  0.2\n\tshoot2\n\t\tformat  VodAim#.png\n\t\tdelay  0.2\n");
    Profile* shooter = Profile::get("ShootingPoseTest");
    ASSERT_TRUE(shooter->loadProfile("ShootingPoseTest", data));
    System::Ent hero(_hero);
    Profile* own = hero.profile->profile;
    hero.profile->profile = shooter;

    hero.attack->attackCount = 0;
    EXPECT_EQ(AttackSystem::startShot(_hero, 0, "", hero.position->pos, kCompassW, 1, gx::Color3B::WHITE), 0u);
    EXPECT_EQ(hero.render->animName, "shoot");
    EXPECT_EQ(hero.render->flags & RenderComponent::kAnimOverridable, 0u);
    EXPECT_EQ(hero.move->lastDir, kCompassW);
    EXPECT_TRUE(hero.render->flipX) << "it faces the way it shoots";

    hero.attack->attackCount = 1;
    EXPECT_EQ(AttackSystem::startShot(_hero, 0, "", hero.position->pos, kCompassE, 1, gx::Color3B::WHITE), 0u);
    EXPECT_EQ(hero.render->animName, "shoot") << "started again while shooting";

    hero.setAnimation("idle", -1);
    EXPECT_EQ(AttackSystem::startShot(_hero, 0, "", hero.position->pos, kCompassE, 1, gx::Color3B::WHITE), 0u);
    EXPECT_EQ(hero.render->animName, "shoot2") << "the odd attack's pose";
    EXPECT_FALSE(hero.render->flipX);
    hero.profile->profile = own;
    hero.setAnimation("idle", -1);
}

}  // namespace

// Button changes timed by step, as a replay or the attract mode's recorded
// runs give them: the button of `keys` goes down at each step of `downs` and up at
// each of `ups`, counted from when the hook went in, before the step takes
// input. A flying hat is taken away before step `gone`, and from step
// `watch` on whether a hat flew is noted.
struct StepPresses {
    static inline int step = 0;
    static inline uint32_t keys[2] = {kShotsKeyA, kShotsKeyA};
    static inline int downs[2] = {-1, -1};
    static inline int ups[2] = {-1, -1};
    static inline int gone = -1;
    static inline bool tookHat = false;
    static inline int watch = -1;
    static inline bool sawHat = false;
    static inline TickDrive::Step inner = nullptr;
    static void preTick(double dt)
    {
        ++step;
        if (step == gone) {
            if (const uint32_t hat = AttackSystem::find(CollisionComponent::kTophat)) {
                GameScene::destroyAnyEid(hat);
                tookHat = true;
            }
        }
        if (watch > 0 && step >= watch && AttackSystem::find(CollisionComponent::kTophat) != 0) {
            sawHat = true;
        }
        for (int i = 0; i < 2; ++i) {
            if (step == downs[i] || step == ups[i]) {
                InputSystem::setButtonDown(keys[i], step == downs[i], kInputKeyboard);
            }
        }
        inner(dt);
    }
};

// A press once a thrown hat's pose is over lands whatever the steps a drawn
// frame runs: a slow machine or a hitch runs up to fifteen between two
// draws, and a recorded run must play back the same there. The throw locks
// the buttons, so a press is lost for good if the pose outlives its time
// until the next draw: another hat on a, or on b the sword drawn or a
// blink.
TEST_F(ItemShots, APressAfterAThrowGoesTheSameWhateverTheStepsPerFrame)
{
    struct Case {
        const char* what;
        ItemType onB;  // 0: the second press is another hat on a
        bool (*took)(const System::Ent& hero);
    };
    const Case cases[] = {
        {"a second hat", 0, [](const System::Ent&) { return StepPresses::sawHat; }},
        {"the sword drawn", kItemSword, [](const System::Ent& hero) { return hero.gear->ready[1]; }},
        {"a blink", kItemBlink,
         [](const System::Ent& hero) { return hero.input->cooldowns[1] > 0 && hero.health->invincibleTimer > 0; }},
    };
    StepPresses::inner = tickDrive().inputPreTick;
    tickDrive().inputPreTick = &StepPresses::preTick;
    for (const Case& c : cases) {
        for (const int after : {1, 3, 8, 14}) {
            bool took[2] = {false, false};
            for (const int stepsPerFrame : {15, 1}) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << stepsPerFrame << " steps a frame");
                equip(kItemTophat);
                if (c.onB != 0) {
                    GearComponent& gear = *System::Ent(_hero).gear;
                    gear.counts[c.onB] = 1;
                    gear.equipped[1] = c.onB;
                    gear.ready[1] = false;
                    GameScene::setHeroStates();
                }
                playSteps(8);
                // As long as the hero's dress (the sword's sheath) draws it.
                const double pose = System::Ent(_hero).getAnimDuration("throw");
                ASSERT_GT(pose, 0.0);
                // The throw as a frame of fifteen steps begins, its hat
                // taken away two steps later; the second press `after`
                // steps past the throw's pose, before that frame is drawn.
                const int at = 16 + static_cast<int>(std::ceil(pose / Tick::kStep)) + after;
                StepPresses::step = 0;
                StepPresses::downs[0] = 12;
                StepPresses::ups[0] = 16;
                StepPresses::gone = 18;
                StepPresses::keys[1] = c.onB != 0 ? kShotsKeyB : kShotsKeyA;
                StepPresses::downs[1] = at;
                StepPresses::ups[1] = at + 3;
                StepPresses::watch = at;
                StepPresses::tookHat = false;
                StepPresses::sawHat = false;
                while (StepPresses::step < at + 6) {
                    testsupport::fakeNow += stepsPerFrame * Tick::kStep;
                    gx::Director::getInstance()->mainLoop();
                }
                ASSERT_TRUE(StepPresses::tookHat) << "the first hat was never thrown";
                took[stepsPerFrame == 1 ? 0 : 1] = c.took(System::Ent(_hero));
                StepPresses::gone = StepPresses::watch = -1;
                StepPresses::downs[1] = StepPresses::ups[1] = -1;
                if (const uint32_t hat = AttackSystem::find(CollisionComponent::kTophat)) {
                    GameScene::destroyAnyEid(hat);
                }
                playSteps(120);
            }
            EXPECT_EQ(took[0], took[1]) << c.what << ", pressed " << after
                                        << " steps after the pose: at one step a frame " << took[0] << ", at fifteen "
                                        << took[1];
            EXPECT_TRUE(took[0]) << c.what << ", pressed " << after << " steps after the pose: not at one step a frame";
        }
    }
    tickDrive().inputPreTick = StepPresses::inner;
}
