// The achievement notice's picture, and the effect basics on real nodes
// stepped by the director's scheduler: fades, flashes, sinking and falling,
// the vertical scale-in, squashing away and jostles with their cool-down.
#include <gtest/gtest.h>

#include <vector>

#include "base/Kit_shapes.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "look/Sprites.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXNode.h"
#include "support/DirectorFixture.h"

namespace {

TEST(Anims, AchievementNoticesNameTheirPicture)
{
    const struct {
        AchievementType type;
        const char* image;
    } cases[] = {
        {0, "AchievementTavrik.png"},
        {1, "AchievementSword.png"},
        {27, "AchievementHundredPercent.png"},
        {31, "AchievementPelmora.png"},
        {32, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Anims::achievementImage(c.type), c.image) << c.type;
    }
}

class AnimsBasics : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        stage = gx::Node::create();
        stage->retain();
        stage->onEnter();  // running, so that its actions and timers step
        node = gx::Node::create();
        stage->addChild(node);
        Entity::alloc();
    }
    void TearDown() override
    {
        Entity::dealloc();
        stage->onExit();
        stage->release();
        DirectorFixture::TearDown();
    }
    // The frame in which new actions only start (the manager's first
    // update of an action moves it by no time).
    static void started() { gx::Director::getInstance()->getScheduler()->update(1.0f / 60); }
    // Steps the scheduler in frames of 1/60 s for that many seconds.
    static void run(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            gx::Director::getInstance()->getScheduler()->update(1.0f / 60);
        }
    }
    // An entity with a position and a shown sprite on the stage.
    uint32_t shown()
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(gx::Vec2(10, 10)));
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        render->sprite->setContentSize(gx::Size(20, 10));
        stage->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        return eid;
    }

    gx::Node* stage = nullptr;
    gx::Node* node = nullptr;
};

TEST_F(AnimsBasics, FadesSetAtOnceForNoTimeAndStartFromTheCurrentOpacityForMinusOne)
{
    node->setOpacity(200);
    Anims::fade(node, 0.0f, 10, 40, false);
    EXPECT_EQ(node->getOpacity(), 40);
    EXPECT_EQ(node->getActionByTag(Anims::kFadeTag), nullptr);

    Anims::fade(node, 1.0f, -1, 0, false);
    EXPECT_EQ(node->getOpacity(), 40) << "-1 keeps the current opacity";
    EXPECT_NE(node->getActionByTag(Anims::kFadeTag), nullptr);
    run(0.5);
    EXPECT_NEAR(node->getOpacity(), 20, 1);
    // A new fade replaces the running one.
    Anims::fade(node, 0.0f, -1, 255, true);
    run(0.6);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(AnimsBasics, AFlashTintsByToneGreyNodesByTheirOwnAndASecondOneWaits)
{
    struct Case {
        gx::Color3B color;
        float expectedTone;
    };
    const Case cases[] = {{gx::Color3B(100, 100, 100), 2.0f}, {gx::Color3B(100, 50, 20), 1.28f}};
    for (const Case& c : cases) {
        node->stopAllActions();
        node->setColor(c.color);
        Anims::flash(node, 1.28f, 2.0f, 0.1f, 2);
        started();
        run(1.0 / 60);
        EXPECT_EQ(node->getColor(), applyTone(c.color, c.expectedTone));
        // Asked again while it runs: nothing new starts.
        Anims::flash(node, 3.0f, 3.0f, 5.0f, 9);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1);
        run(0.12);
        EXPECT_EQ(node->getColor(), c.color) << "back after half";
        run(0.4);
        EXPECT_EQ(node->getActionByTag(Anims::kFlashTag), nullptr) << "two flashes and done";
        EXPECT_EQ(node->getColor(), c.color);
    }
}

TEST_F(AnimsBasics, AFallDropsBelowTheGroundAndASinkKeepsItsOrder)
{
    struct Case {
        TileType tile;
        double seconds;
        float drop;
        float z;
    };
    // Tile 20 is the sky: 80 down in 0.4 s, drawn in the low band (0 - 1000
    // without a dirt or image ground); any other tile sinks 9 in 1.9 s.
    const Case cases[] = {{20, 0.4, 80, -1000}, {10, 1.9, 9, 7}, {0, 2.0, 0, 7}};
    for (const Case& c : cases) {
        gx::Node* body = gx::Node::create();
        stage->addChild(body);
        body->setPosition(50, 100);
        body->setGlobalZOrder(7);
        Anims::sinkOrFall(body, c.tile, false);
        started();
        run(c.seconds);
        EXPECT_NEAR(body->getPositionY(), 100 - c.drop, 1e-3) << c.tile;
        EXPECT_EQ(body->getGlobalZOrder(), c.z) << c.tile;
        EXPECT_EQ(body->getOpacity(), c.tile == 0 ? 255 : 0) << c.tile;
        EXPECT_EQ(body->getParent(), stage) << "kept when not asked to remove";
    }
    gx::Node* gone = gx::Node::create();
    stage->addChild(gone);
    Anims::sink(gone, 0.5f, 4.0f, 0.25f, true);
    started();
    run(0.5);
    EXPECT_EQ(gone->getParent(), stage) << "the delay comes first";
    run(0.3);
    EXPECT_EQ(gone->getParent(), nullptr);
}

TEST_F(AnimsBasics, ScaleYinGrowsBackAndSquishRemoveAtOnceForNoTime)
{
    node->setScale(2, 3);
    Anims::scaleYin(*node, 0.5f);
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getScaleY(), 0.01f);
    EXPECT_NE(node->getActionByTag(Anims::kScaleYinTag), nullptr);
    started();
    run(0.5);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);

    Anims::squishRemove(node, 0.0f);
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_F(AnimsBasics, AJostleShakesTheSpriteAndCoolsDownForOneAndAHalfSeconds)
{
    const uint32_t eid = shown();
    Sprite* sprite = Entity::get<RenderComponent>(eid).sprite;
    sprite->setAnchorPoint(gx::Vec2(0.5f, 0));
    ASSERT_TRUE(Anims::jostle(eid, gx::Vec2(2, 1), 0.5f));
    EXPECT_EQ(sprite->getAnchorPoint(), gx::Vec2(0.5f + 2.0f / 20, -1.0f / 10));
    EXPECT_FALSE(Anims::jostle(eid, gx::Vec2(2, 1), 0.5f));
    run(0.6);
    EXPECT_EQ(sprite->getAnchorPoint(), gx::Vec2(0.5f, 0)) << "restored once the shake is over";
    EXPECT_FALSE(Anims::jostle(eid, gx::Vec2(2, 1), 0.5f)) << "still cooling down";
    run(1.0);
    EXPECT_TRUE(Anims::jostle(eid, gx::Vec2(2, 1), 0.5f));
    EXPECT_FALSE(Anims::jostle(Entity::create(), gx::Vec2(2, 1), 0.5f)) << "nothing shown";
}

}  // namespace
