// The long road's flashback on a real world: arriving on the road, the
// detour stands the hero as he was, in his shirt, facing the companion,
// which lies where it fell with its eye flickering. Both figures are the
// game's own templates from the built archive, their frames played on the
// game's loop.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "components/NameComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "flow/Flux_phases.h"
#include "look/Kit_sprites.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "scene/GXSprite.h"
#include "support/HandClock.h"
#include "world/AreaPatterns.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

class Flashback : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(420, 240, "BADGER");
    }
    void TearDown() override
    {
        endPlayLoop();
        ArchiveScene::TearDown();
    }
    // The frames an entity shows over that long of the game's loop.
    std::set<gx::SpriteFrame*> framesOver(uint32_t eid, double seconds)
    {
        std::set<gx::SpriteFrame*> shown;
        for (double t = 0; t < seconds; t += Tick::kStep) {
            testsupport::fakeNow += Tick::kStep;
            gx::Director::getInstance()->mainLoop();
            shown.insert(System::Ent(eid).render->sprite->getSpriteFrame());
        }
        return shown;
    }
    static std::set<gx::SpriteFrame*> family(const std::string& stem, int count)
    {
        std::set<gx::SpriteFrame*> frames;
        for (int i = 0; i < count; ++i) {
            gx::SpriteFrame* frame = Kit::getSpriteFrame(stem + std::to_string(i) + ".png");
            EXPECT_NE(frame, nullptr) << stem << i;
            frames.insert(frame);
        }
        return frames;
    }
};

TEST_F(Flashback, TheRoadShowsTheHeroInHisShirtAndTheCompanionWhereItFell)
{
    V3i road = V3i::INVALID;
    for (const AreaMap::Entry& entry : worldstate::world.areas) {
        if (!road.isValid() && entry.second.pattern == kPatternTrip1) {
            road = entry.second.pos;
        }
    }
    ASSERT_TRUE(road.isValid()) << "the world has no long road";
    World::setPos(road);
    playInCurrentArea();
    PhaseSegue::fadeinAfterUpdate();

    const uint32_t hero = NameComponent::find("SVod0", 0, 0);
    const uint32_t fallen = NameComponent::find("SVoz0", 0, 0);
    ASSERT_NE(hero, 0u) << "no figure of the hero";
    ASSERT_NE(fallen, 0u) << "no figure of the companion";
    EXPECT_EQ(System::Ent(hero).render->skin, "-shirt");
    EXPECT_EQ(System::Ent(fallen).render->animName, "lyingDown");

    // Over two seconds the hero breathes through his shirt's idle frames
    // and nothing else; the companion's eye flickers between its two.
    const std::set<gx::SpriteFrame*> shirt = family("VodIdleShirt", 4);
    const std::set<gx::SpriteFrame*> lying = family("VozLying", 2);
    const std::set<gx::SpriteFrame*> heroShown = framesOver(hero, 2.0);
    for (gx::SpriteFrame* frame : heroShown) {
        EXPECT_EQ(shirt.count(frame), 1u) << "the hero shows a frame that is not his shirt's idle";
    }
    EXPECT_GE(heroShown.size(), 2u) << "the hero's idle does not play";
    EXPECT_EQ(framesOver(fallen, 2.0), lying) << "the companion lies and flickers in its two frames";
}

}  // namespace
