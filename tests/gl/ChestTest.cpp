// An area's treasure chest on the build's own archive and a real seed: the
// chest the area lays its item in is drawn from its own profile, a blow opens
// it with its lid swinging up, and the item that rises out of it hangs where
// a plain item would while its pickup box reaches down into the chest, so a
// hero standing against the chest's front takes it. What is drawn is read
// back from the window, each sprite picked out by drawing the same moment
// with it hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ArchiveScene.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/InputComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Particles.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "support/HandClock.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"
#include "world/World.h"

// Named, as the test files are built together.
namespace chestview {

constexpr int kWidth = 420;
constexpr int kHeight = 240;
constexpr char kSeed[] = "BADGER";
// The chest's frames: 18 pixels wide, the shut chest 16 high and the open
// one 20, its lid standing up over it.
constexpr int kChestWide = 18;
constexpr int kShutHigh = 16;
constexpr int kOpenHigh = 20;
// The small chest's: 12 wide, 9 high shut and 13 open.
constexpr int kSmallWide = 12;
constexpr int kSmallShutHigh = 9;
constexpr int kSmallOpenHigh = 13;

// The window's pixels, bottom row first, four bytes each.
using Picture = std::vector<unsigned char>;

// A box of window pixels, bottom row first, and how many pixels in it count.
struct Box {
    int x0 = kWidth;
    int y0 = kHeight;
    int x1 = -1;
    int y1 = -1;
    int count = 0;
    int w() const { return x1 < x0 ? 0 : x1 - x0 + 1; }
    int h() const { return y1 < y0 ? 0 : y1 - y0 + 1; }
};

// Where pictures drawn with a sprite hidden differ from pictures of the
// same moment drawn with it shown: the box around every pixel that differs
// by more than a little in both pairs. Some of the screen's effects draw
// every other picture differently; the pairs are taken so that each
// compares two pictures of the same turn.
Box differing(const Picture& shown1, const Picture& shown2, const Picture& hidden1, const Picture& hidden2)
{
    const auto apart = [](const Picture& a, const Picture& b, size_t i) {
        return std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
    };
    Box box;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
            if (apart(shown1, hidden1, i) > 24 && apart(shown2, hidden2, i) > 24) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
                ++box.count;
            }
        }
    }
    return box;
}

class Chests : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(kWidth, kHeight, kSeed);
        Profile* chest = Profile::get("Chest");
        if (chest->empty()) {
            ASSERT_TRUE(chest->loadProfile("Chest", ValTree())) << "the chest's profile is not in the archive";
        }
        Profile* small = Profile::get("SmallChest");
        if (small->empty()) {
            ASSERT_TRUE(small->loadProfile("SmallChest", ValTree())) << "the small chest's profile is not in the archive";
        }
        _hero = playInCurrentArea();
        ASSERT_NE(_hero, 0u);
    }
    // The same moment drawn again: the clock stands, so nothing moves.
    static Picture drawnNow()
    {
        Picture pixels(static_cast<size_t>(kWidth * kHeight * 4));
        gltest::onNextFrame(
            [&pixels] { glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); },
            [] { gx::Director::getInstance()->mainLoop(); });
        return pixels;
    }

    // What the entity's own sprite covers in the window now. An item's
    // glow sends up motes at random places; they are left out.
    static Box drawnBy(uint32_t eid)
    {
        Sprite* sprite = System::Ent::getRender(eid).sprite;
        if (sprite == nullptr) {
            return Box();
        }
        std::vector<gx::Node*> motes;
        const std::function<void(gx::Node*)> findMotes = [&](gx::Node* node) {
            for (gx::Node* child : node->getChildren()) {
                if (dynamic_cast<Particles*>(child) != nullptr && child->isVisible()) {
                    motes.push_back(child);
                }
                findMotes(child);
            }
        };
        findMotes(sprite);
        for (gx::Node* node : motes) {
            node->setVisible(false);
        }
        const Picture shown1 = drawnNow();
        const Picture shown2 = drawnNow();
        sprite->setVisible(false);
        const Picture hidden1 = drawnNow();
        const Picture hidden2 = drawnNow();
        sprite->setVisible(true);
        for (gx::Node* node : motes) {
            node->setVisible(true);
        }
        return differing(shown1, shown2, hidden1, hidden2);
    }

    uint32_t _hero = 0;
};

TEST_F(Chests, AChestShowsOpensAndItsRisenItemIsTakenFromBeforeIt)
{
    // The start area keeps a glove in a chest: no other holder, nothing
    // hidden, no goal.
    Area& area = Area::area();
    area.flags &= ~static_cast<uint64_t>(kFlagChestHidden | kFlagBoss | kFlagGoal | kFlagSwordless |
                                         kFlagRewardItem | kFlagSecret);
    area.items = {kItemGlove};
    const size_t before = area.entities.size();
    area.createItems();
    uint32_t chest = 0;
    for (size_t i = before; i < area.entities.size(); ++i) {
        if (System::Ent::getName(area.entities[i]).name == "Chest") {
            chest = area.entities[i];
        }
    }
    ASSERT_NE(chest, 0u) << "the area laid its item in no chest";
    const V3f at = System::Ent::getPosition(chest).pos;
    EXPECT_EQ(System::Ent::getCollision(chest).size, V3f(20, 12, 16)) << "a tile's box, from the profile";
    EXPECT_EQ(System::Ent::getHealth(chest).maxHp, 1) << "one blow opens it";

    // The hero waits well away, to the left and below.
    System::Ent hero(_hero);
    hero.position->pos = V3f(at.x - 120, at.y - 40, 0);
    hero.position->lastPos = hero.position->pos;
    for (int n = 0; n < 45; ++n) {
        drawFrame();
    }

    // Shut, it is drawn from its own frame, tinted with the area's colour.
    const Box shut = drawnBy(chest);
    ASSERT_GT(shut.count, kChestWide * kShutHigh / 2) << "the chest is not drawn";
    const int scale = (shut.w() + kChestWide / 2) / kChestWide;
    ASSERT_GE(scale, 1);
    EXPECT_NEAR(shut.w(), kChestWide * scale, 1);
    EXPECT_NEAR(shut.h(), kShutHigh * scale, 1);

    // The room is won (here without a fight): the chest's shield goes and
    // it catches the light.
    CollisionSystem::activateAll(0, CollisionComponent::kActivateComplete);
    EXPECT_EQ(System::Ent::getHealth(chest).flags & HealthComponent::kShieldUntilComplete, 0u);
    EXPECT_EQ(System::Ent::getRender(chest).animName, "activate");
    for (int n = 0; n < 15; ++n) {
        drawFrame();
    }

    // A blow opens it: the lid swings up and the glove rises.
    // (An opened chest is whole again at once: it stays, with nothing in it.)
    HealthSystem::changeHP(chest, -1, 0);
    const uint32_t glove = area.entities.back();
    ASSERT_EQ(System::Ent::getItem(glove).type, kItemGlove) << "the chest gave nothing";
    // A plain item raised the same way, a little to the right, to measure by.
    const uint32_t plain = area.createItem(kItemGlove, V3f(at.x + 60, at.y + 1, at.z), false, V3f(), 32.0f);
    ASSERT_NE(plain, 0u);
    for (int n = 0; n < 90; ++n) {
        drawFrame();
    }
    const Profile* profile = Profile::get("Chest");
    EXPECT_EQ(System::Ent::getRender(chest).sprite->getSpriteFrame(), profile->getSpriteFrame("release", -1))
        << "the chest does not stand open";
    const Box open = drawnBy(chest);
    EXPECT_NEAR(open.w(), kChestWide * scale, 1);
    EXPECT_NEAR(open.h(), kOpenHigh * scale, 1) << "no lid stands over the open chest";
    EXPECT_NEAR(open.y0, shut.y0, 1) << "the chest moved as it opened";

    // The glove hangs over the chest just where the plain one hangs over
    // its place, though its own place is half a tile lower.
    const Box risen = drawnBy(glove);
    const Box reference = drawnBy(plain);
    ASSERT_GT(reference.count, 20) << "the plain item is not drawn";
    EXPECT_EQ(risen.w(), reference.w());
    EXPECT_EQ(risen.h(), reference.h());
    EXPECT_EQ(risen.y0, reference.y0) << "the glove's sprite moved with its box";
    EXPECT_EQ(risen.x0 + 60 * scale, reference.x0);
    EXPECT_GT(risen.y0, open.y0) << "the glove does not hang over the chest";
    EXPECT_LT(System::Ent::getPosition(glove).pos.y, at.y) << "the glove's box does not reach into the chest";

    // A hero pressed against the chest's front takes it.
    ASSERT_EQ(hero.gear->count(kItemGlove), 0);
    hero.position->pos = V3f(at.x, at.y - 24, 0);
    hero.position->lastPos = hero.position->pos;
    hero.input->clearDirection();
    hero.input->setButtonDown(kCompassN, true);
    for (int n = 0; n < 40 && hero.gear->count(kItemGlove) == 0; ++n) {
        drawFrame();
    }
    hero.input->clearDirection();
    EXPECT_EQ(hero.gear->count(kItemGlove), 1) << "the hero before the chest never took the glove; it stands at "
                                               << hero.position->pos.x << ' ' << hero.position->pos.y;
    EXPECT_LE(hero.position->pos.y + System::Ent::getCollision(_hero).size.y, at.y + 0.5f)
        << "the hero walked into the chest";
}

// A room's small chest is drawn shut from its own frame; a hit flips its
// lid up, it gives up its diamonds and stands open on the same spot.
TEST_F(Chests, ASmallChestShowsShutAndStandsOpenAfterAHit)
{
    Area& area = Area::area();
    System::Ent hero(_hero);
    const V3f start = hero.position->pos;
    const int x = static_cast<int>(start.x / Area::blockSize.x);
    const int y = static_cast<int>(start.y / Area::blockSize.y);
    const size_t before = area.entities.size();
    area.createSmallChestTile(x, y);
    ASSERT_EQ(area.entities.size(), before + 1) << "no small chest was made";
    const uint32_t chest = area.entities.back();
    ASSERT_NE(System::Ent::getItem(chest).type, 0) << "the chest holds nothing";
    hero.position->pos = V3f(start.x - 100, start.y - 40, 0);
    hero.position->lastPos = hero.position->pos;
    for (int n = 0; n < 45; ++n) {
        drawFrame();
    }

    const Box shut = drawnBy(chest);
    ASSERT_GT(shut.count, kSmallWide * kSmallShutHigh / 2) << "the small chest is not drawn";
    const int scale = (shut.w() + kSmallWide / 2) / kSmallWide;
    ASSERT_GE(scale, 1);
    EXPECT_NEAR(shut.w(), kSmallWide * scale, 1);
    EXPECT_NEAR(shut.h(), kSmallShutHigh * scale, 1);

    const size_t held = area.entities.size();
    HealthSystem::changeHP(chest, -1, 0);
    EXPECT_EQ(System::Ent::getItem(chest).type, 0) << "the chest kept what it held";
    EXPECT_GT(area.entities.size(), held) << "nothing came out of the chest";
    for (int n = 0; n < 30; ++n) {
        drawFrame();
    }
    EXPECT_EQ(System::Ent::getRender(chest).sprite->getSpriteFrame(),
              Profile::get("SmallChest")->getSpriteFrame("release", -1))
        << "the small chest does not stand open";
    const Box open = drawnBy(chest);
    EXPECT_NEAR(open.w(), kSmallWide * scale, 1);
    EXPECT_NEAR(open.h(), kSmallOpenHigh * scale, 1) << "no lid stands over the open chest";
    EXPECT_NEAR(open.y0, shut.y0, 1) << "the chest moved as it opened";
    EXPECT_NEAR(open.x0, shut.x0, 1) << "the chest moved as it opened";
}

}  // namespace chestview
