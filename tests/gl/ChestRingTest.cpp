// A chest's ring of push pillars on the build's own archive, in the room of
// FALCON's third dungeon that keeps its second key (3,3,3): the hero made
// from its own profile walks into the ring's southern pillar, which slides
// across the ring; the hero walks in through the gap onto the button in the
// ring's middle, the button goes down under it, and the hidden chest below
// the button shows. Each of those was once missing: the hero's profile could
// not push, a pushed pillar had no way to move (and, slower, stopped in the
// ring's middle), a floor button under a hero stayed up, and a pressed
// button alone never solved its room. (That a floor button no longer stops
// a walker at its edge is the move step's own test: here the hero's stride
// happens to end touching it.)
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "base/KitTypes.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "play/Game.h"
#include "play/Tick.h"
#include "support/HandClock.h"
#include "systems/CollisionSystem.h"
#include "systems/RenderSystem.h"
#include "world/World.h"

// Named, as the test files are built together.
namespace chestring {

constexpr char kSeed[] = "FALCON";
const V3i kRingRoom(3, 3, 3);

class ChestRing : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(420, 240, kSeed);
        if (_scene != nullptr) {
            _scene->setVisible(false);  // nothing here is read from the window
        }
    }
    void TearDown() override
    {
        if (_scene != nullptr) {
            _scene->setVisible(true);
        }
        ArchiveScene::TearDown();
    }

    // The first entity of the area named so whose place rounds to the tile.
    static uint32_t named(const std::string& name, int x, int y)
    {
        for (uint32_t eid : Area::area().entities) {
            int tx = -1;
            int ty = -1;
            const PositionComponent& at = System::Ent::getPosition(eid);
            if (at.full() && System::Ent::getName(eid).name == name) {
                Area::getTilePos(at.pos, tx, ty);
                if (tx == x && ty == y) {
                    return eid;
                }
            }
        }
        return 0;
    }
    // Drawn frames of four steps, the hero holding the arrow up, until done
    // or the seconds are up; whether done.
    static bool walkUpUntil(System::Ent& hero, double seconds, const std::function<bool()>& done)
    {
        for (int frame = 0; frame < seconds * 15; ++frame) {
            if (done()) {
                return true;
            }
            hero.input->setButtonDown(kCompassN, true);
            testsupport::fakeNow += Tick::kStep * 4;
            gx::Director::getInstance()->mainLoop();
        }
        return done();
    }
};

TEST_F(ChestRing, AHeroPushesARingPillarAcrossWalksOntoTheButtonAndTheChestShows)
{
    ASSERT_TRUE(World::setPos(kRingRoom));
    Area::createMainHero(10, 5);
    World::createArea();
    RenderSystem::setAttributes(kRingRoom);
    System::Ent hero(Game::getMyPlayerEid(0));
    ASSERT_TRUE(hero.move->full());
    EXPECT_NE(hero.move->flags & MoveComponent::kCanPush, 0u) << "the hero's profile does not push";
    CollisionSystem::checkCompletion(Area::area());
    Tick::scheduleUpdate(_scene);
    while (Game::isPaused()) {
        Game::setPaused(false, "test");
    }

    // The ring: pillars on columns 7 and 13 and rows 6 and 12, the button
    // in the middle (10,9) and the hidden chest below it (10,8).
    const uint32_t pillar = named("pushPillar", 10, 6);
    const uint32_t far = named("pushPillar", 10, 12);
    const uint32_t button = named("Button", 10, 9);
    const uint32_t chest = named("Chest", 10, 8);
    ASSERT_NE(pillar, 0u) << "no push pillar on the ring's south side";
    ASSERT_NE(far, 0u);
    ASSERT_NE(button, 0u) << "no button in the ring";
    ASSERT_NE(chest, 0u) << "no chest below the button";
    const auto hidden = [&] {
        return (System::Ent::getCollision(chest).category & CollisionComponent::kInvalidPos) != 0 &&
               (System::Ent::getCollision(chest).flags & CollisionComponent::kActivatePuzzleComplete) != 0;
    };
    ASSERT_TRUE(hidden()) << "the chest is out before the button is pressed";

    // Pushed north, the pillar slides across the ring to the pillar on its
    // far side and stops there.
    const float farY = System::Ent::getPosition(far).pos.y;
    const float blockY = Area::blockSize.y;
    ASSERT_TRUE(walkUpUntil(hero, 4, [&] { return System::Ent::getPosition(pillar).pos.y > farY - 1.5f * blockY; }))
        << "the pillar stands at " << System::Ent::getPosition(pillar).pos.y << ", the hero at "
        << hero.position->pos.x << ',' << hero.position->pos.y;
    EXPECT_EQ(System::Ent::getCollision(pillar).flags & CollisionComponent::kActivatePush, 0u) << "it moves once";

    // Through the gap the hero walks up onto the button, which goes down.
    ASSERT_TRUE(walkUpUntil(hero, 6, [&] { return System::Ent::getHealth(button).hp == 0; }))
        << "the button stays up; the hero stands at " << hero.position->pos.x << ',' << hero.position->pos.y;
    const float buttonY = System::Ent::getPosition(button).pos.y;
    EXPECT_GE(hero.position->pos.y, buttonY - System::Ent::getCollision(hero.eid).size.y)
        << "pressed from beside it";

    // The room's puzzle is the button: the chest below it shows.
    for (int frame = 0; frame < 5; ++frame) {
        testsupport::fakeNow += Tick::kStep * 4;
        gx::Director::getInstance()->mainLoop();
    }
    EXPECT_FALSE(hidden()) << "the chest stays hidden";
}

}  // namespace chestring
