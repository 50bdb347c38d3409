// The story's presentation pieces stepped on the director's scheduler: a
// named entity's scripted animation with its length, lines of text spaced in
// game pixels, and the damage frame an object's health picks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_testing.h"
#include "fx/Anims.h"
#include "game/ProfileDefs.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXNode.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/DirectorFixture.h"
#include "systems/StorySystem_testing.h"
#include "text/GXLabel.h"

namespace {

// Checks the story's scripted animations, damage frames, text lines and segues by calling Anims
// and then reading the entities, nodes and queues it changed. The sprite frames and the test
// profile are registered once for the suite, while each test gets its own stage node and entity
// storage. Tests build an entity with dancer(), call Anims and, where a delay matters, step the
// director's scheduler with run(). The segue test stands outside the fixture, works on the static
// state of Flux and the story system, and undoes its changes itself.
class StoryAnims : public testsupport::DirectorFixture {
protected:
    static void SetUpTestSuite()
    {
        // Four frames whose rect x is their number.
        for (int i = 0; i < 4; ++i) {
            // The rect's x identifies the frame, so a test can tell from origin.x which of the
            // four is showing.
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                gx::SpriteFrame::create("sheet.png", gx::Rect(static_cast<float>(i), 0, 1, 1)),
                "StoryDance" + std::to_string(i) + ".png");
        }
        // Four frames at a delay of 0.1 make one play of dance last 0.4 seconds, the base of the
        // lengths expected below.
        gametest::defineProfile("StoryDancer", "animations\n"
                                               "\tdance\n\t\tformat  StoryDance#.png\n\t\tdelay  0.1\n"
                                               "\thit\n\t\tformat  StoryDance#.png\n");
    }
    static void TearDownTestSuite()
    {
        gametest::restoreProfiles();
        for (int i = 0; i < 4; ++i) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName("StoryDance" + std::to_string(i) + ".png");
        }
    }
    void SetUp() override
    {
        stage = gx::Node::create();
        // create() returns an autoreleased node, so the fixture keeps its own reference until
        // TearDown releases it.
        stage->retain();
        // Makes the stage count as running, as a node in a live scene would, so that children
        // added to it are entered too.
        stage->onEnter();
        Entity::alloc();
    }
    void TearDown() override
    {
        // The entities go first, because their render components point at sprites that are
        // children of the stage.
        Entity::dealloc();
        stage->onExit();
        stage->release();
        DirectorFixture::TearDown();
    }
    static void run(double seconds)
    {
        // Adding 0.5 rounds to the nearest frame, so 0.4 seconds gives 24 steps even if the
        // product falls just below 24.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            gx::Director::getInstance()->getScheduler()->update(1.0f / 60);
        }
    }
    uint32_t dancer(const std::string& name)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(gx::Vec2(10, 10)));
        Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(std::string("StoryDancer")));
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        stage->addChild(render->sprite);
        // The flag allows the sprite's animation to be replaced. A story animation clears it, and
        // hpToFrame leaves a sprite without it alone.
        render->flags |= RenderComponent::kAnimOverridable;
        Entity::addComponent(RenderComponent::cid, eid, render);
        return eid;
    }
    static RenderComponent& render(uint32_t eid) { return Entity::getWritable<RenderComponent>(eid); }

    gx::Node* stage = nullptr;
};

TEST_F(StoryAnims, AStoryAnimationPlaysAfterItsDelayAndAnswersItsLength)
{
    const uint32_t eid = dancer("Dancer");
    const struct {
        const char* spec;
        float length;
        const char* played;
        int loops;
    } cases[] = {
        {"Dancer dance 2", 1.2f, "dance", 2},       // three plays of 0.4 s
        {"Dancer dance forever", 0.4f, "dance", -1},
        {"Dancer   dance", 0.4f, "dance", 0},       // blanks in a row are one
        {"Dancer sway 1", 0.0f, "sway", 1},         // the profile lacks it: played all the same
        {"Dancer", 0.0f, nullptr, 0},
        {"Nobody dance 2", 0.0f, nullptr, 0},
        {"", 0.0f, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        // The row before may have changed the animation and cleared the flag, so each case starts
        // again from an idle, overridable sprite.
        render(eid).setAnimation("idle", -1);
        render(eid).flags |= RenderComponent::kAnimOverridable;
        // The length comes back at once and leaves out the delay of 0.5. A count of 2 means two
        // repeats after the first play, 3 * 0.4 = 1.2, while forever answers a single play.
        EXPECT_NEAR(Anims::storyAnim(c.spec, 0.5f), c.length, 1e-4);
        run(0.4);
        EXPECT_EQ(render(eid).animName, "idle") << "not before the delay";
        // Brings the time to 0.6 seconds, past the delay.
        run(0.2);
        // Without an animation name or a matching entity nothing is played, so the idle animation
        // has to survive the delay.
        if (c.played == nullptr) {
            EXPECT_EQ(render(eid).animName, "idle");
            continue;
        }
        EXPECT_EQ(render(eid).animName, c.played);
        EXPECT_EQ(render(eid).animLoops, c.loops);
        EXPECT_EQ(render(eid).flags & RenderComponent::kAnimOverridable, 0u) << "the story holds the sprite";
    }
    // A spec can hold two pairs of name and count: the first plays, the second waits as the next
    // animation.
    Anims::storyAnim("Dancer dance 0 bow 3", 0);
    run(0.05);
    EXPECT_EQ(render(eid).nextAnimName, "bow");
    EXPECT_EQ(render(eid).nextAnimLoops, 3);
}

TEST_F(StoryAnims, AHitObjectShowsTheFrameOfItsLostHealth)
{
    const uint32_t eid = dancer("Crate");
    auto* health = new HealthComponent();
    health->maxHp = 4;
    // Three of four points are lost, which picks frame 2. With no health left it is the last
    // frame, 3.
    health->hp = 1;
    Entity::addComponent(HealthComponent::cid, eid, health);
    render(eid).setAnimation("dance", -1);
    Anims::hpToFrame(eid);
    ASSERT_NE(render(eid).currentFrame, nullptr);
    EXPECT_EQ(render(eid).currentFrame->getRect().origin.x, 2) << "three quarters lost of four frames";
    EXPECT_EQ(render(eid).animName, "") << "no animation runs over the frame";
    // The entity keeps this very component, so a change through the local pointer is what the next
    // hpToFrame call sees.
    health->hp = 0;
    Anims::hpToFrame(eid);
    EXPECT_EQ(render(eid).currentFrame->getRect().origin.x, 3);

    // Full health differs from the state that picked frame 3, so a frame still at 3 shows that the
    // call passed over this sprite.
    health->hp = 4;
    render(eid).flags &= ~RenderComponent::kAnimOverridable;
    Anims::hpToFrame(eid);
    EXPECT_EQ(render(eid).currentFrame->getRect().origin.x, 3) << "a sprite that plays no damage keeps its frame";
}

TEST_F(StoryAnims, LinesOfTextStandTheirSpacingInGamePixelsApart)
{
    // Kit::init changes the global search order, so it is saved here and put back at the end.
    const std::vector<std::string> order = gx::FileUtils::getInstance()->getSearchResolutionsOrder();
    Kit::init(gx::Size(840, 480), gx::ResolutionPolicy::SHOW_ALL, "SD", "HD", "HDR");
    ASSERT_EQ(Kit::pixel(), 2);
    Anims::addText(*stage, kFont, gx::Vec2(10.4f, 100.3f), gx::Vec2(0, 1), gx::Color3B::RED, {"one", "two", "three"},
                   10, 5);
    std::vector<gx::Vec2> placed;
    for (gx::Node* child : stage->getChildren()) {
        if (auto* label = dynamic_cast<gx::Label*>(child)) {
            placed.push_back(label->getPosition());
            EXPECT_EQ(label->getColor(), gx::Color3B::RED);
            EXPECT_NE(label->getActionByTag(Anims::kFontGlitchTag), nullptr);
        }
    }
    EXPECT_EQ(placed, (std::vector<gx::Vec2>{{10, 100}, {10, 80}, {10, 60}}));
    Kit::init(gx::Size(420, 240), gx::ResolutionPolicy::SHOW_ALL, "SD", "HD", "HDR");
    gx::FileUtils::getInstance()->setSearchResolutionsOrder(order);
}

// A segue asked for at once while the hero takes the stairs follows the
// stairs' phases instead of waiting; any other starts after its delay, and
// the story waits for it.
TEST(Segue, AtOnceDuringStairsItJoinsTheirPhasesElseTheStoryWaits)
{
    const V3i before(2, 1, 3);
    Flux::fluxType = 2;  // downstairs
    Flux::fluxPhase = 1;
    Flux::fluxPhases.clear();
    // The story timer is shared, so the checks compare with its value at the start and not with
    // zero.
    const double waited = storysystem::timer;
    Anims::segue(before, 0);
    EXPECT_EQ(Flux::fluxPhases.size(), 2u) << "a fade-in, then the segue";
    EXPECT_EQ(storysystem::timer, waited);

    Flux::fluxPhases.clear();
    // Stairs are still under way here, so both the immediate and the delayed call would have left
    // a trace in the phases or the timer.
    Anims::segue(V3i::INVALID, 0);
    Anims::segue(V3i::INVALID, 2);
    EXPECT_TRUE(Flux::fluxPhases.empty()) << "no way to nowhere";
    EXPECT_EQ(storysystem::timer, waited);

    Flux::fluxType = 0;
    Flux::fluxPhase = 0;
    Anims::segue(before, 0);
    // The two calls add 0 and 1.5 to the story's wait. The scheduler is not stepped, so neither
    // segue has started and the phases stay empty.
    Anims::segue(before, 1.5f);
    EXPECT_TRUE(Flux::fluxPhases.empty());
    EXPECT_DOUBLE_EQ(storysystem::timer - waited, 1.5);
    storysystem::timer = waited;
    // Drops the segues still waiting, which would otherwise start in a later test that steps the
    // scheduler.
    Tick::clearFuncs();
}

}  // namespace
