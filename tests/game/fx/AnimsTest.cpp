// The achievement notice's picture, and the effect basics on real nodes
// stepped by the director's scheduler: fades, flashes, sinking and falling,
// the vertical scale-in, squashing away, jostles with their cool-down, the
// fade of an area being left, scrolling backgrounds and random frames.
#include <gtest/gtest.h>

#include <vector>

#include "area/Area.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Words.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "look/Sprites.h"
#include "actions/GXAnimation.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXNode.h"
#include "scene/GXSpriteFrame.h"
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

TEST_F(AnimsBasics, LeavingAnAreaFadesWhatItsFlagsAskAndMarksAllOfIt)
{
    const auto fadeOut = static_cast<uint32_t>(Words::lookup(Words::kRenderFlags, "fadeOut"));
    const auto fadeOutChildren = static_cast<uint32_t>(Words::lookup(Words::kRenderFlags, "fadeOutChildren"));
    ASSERT_NE(fadeOut, 0u);
    auto nodeOf = [](uint32_t eid) { return static_cast<gx::Node*>(Entity::get<RenderComponent>(eid).sprite); };
    auto childOf = [&](uint32_t eid) {
        gx::Node* child = gx::Node::create();
        nodeOf(eid)->addChild(child);
        return child;
    };
    auto flagsOf = [](uint32_t eid) -> uint32_t& { return Entity::getWritable<RenderComponent>(eid).flags; };

    // Faded out whole: the node and its children.
    const uint32_t whole = shown();
    gx::Node* wholeChild = childOf(whole);
    flagsOf(whole) |= fadeOut;
    // Only the children fade, and what the entity owns, whole.
    const uint32_t holder = shown();
    gx::Node* holderChild = childOf(holder);
    flagsOf(holder) |= fadeOutChildren;
    const uint32_t owned = shown();
    gx::Node* ownedChild = childOf(owned);
    flagsOf(owned) |= fadeOut;
    auto* ownership = new NameComponent("lid");
    ownership->owner = holder;
    Entity::addComponent(NameComponent::cid, owned, ownership);
    // A fog (named so, touching nothing): everything under it, unflagged.
    const uint32_t fog = shown();
    Entity::addComponent(NameComponent::cid, fog, new NameComponent("MorningFog"));
    gx::Node* fogChild = childOf(fog);
    gx::Node* fogGrandchild = gx::Node::create();
    fogChild->addChild(fogGrandchild);
    // Nothing asked of this one.
    const uint32_t plain = shown();
    gx::Node* plainChild = childOf(plain);

    Area area;
    area.entities = {whole, holder, fog, plain};
    Anims::fadeEntities(area, 1.0f);
    for (const uint32_t eid : {whole, holder, fog, plain}) {
        EXPECT_NE(flagsOf(eid) & RenderComponent::kFadingOut, 0u) << eid;
    }
    EXPECT_EQ(flagsOf(whole) & fadeOut, 0u) << "used, so cleared";
    EXPECT_EQ(flagsOf(owned) & fadeOut, 0u);
    EXPECT_NE(flagsOf(holder) & fadeOutChildren, 0u) << "kept";

    started();
    run(0.5);
    // Half way the flagged ones, eased in, have barely begun; the fog's
    // fade is even.
    EXPECT_GT(nodeOf(whole)->getOpacity(), 240);
    EXPECT_LT(nodeOf(whole)->getOpacity(), 255);
    EXPECT_NEAR(fogGrandchild->getOpacity(), 128, 3);
    run(0.55);
    for (const gx::Node* gone : {nodeOf(whole), wholeChild, holderChild, nodeOf(owned), ownedChild, fogChild,
                                 fogGrandchild}) {
        EXPECT_EQ(gone->getOpacity(), 0);
    }
    for (const gx::Node* kept : {nodeOf(holder), nodeOf(fog), nodeOf(plain), plainChild}) {
        EXPECT_EQ(kept->getOpacity(), 255);
    }
}

TEST_F(AnimsBasics, ABackgroundScrollsByAStepOfItsShownSizeEachPeriodAndJumpsBack)
{
    struct Case {
        int index;
        float scale;
        gx::Vec2 fraction;
        gx::Vec2 start;  // where the call leaves it
        gx::Vec2 half;   // half a period later
    };
    // A 40 x 20 node at (100, 50); odd copies start a step back, so that
    // two copies side by side cover the way. The step is of the shown size,
    // so a scaled copy still meets its neighbour.
    const Case cases[] = {
        {0, 1, gx::Vec2(1, 0), gx::Vec2(100, 50), gx::Vec2(120, 50)},
        {1, 1, gx::Vec2(1, 0), gx::Vec2(60, 50), gx::Vec2(80, 50)},
        {3, 1, gx::Vec2(-0.5f, 1), gx::Vec2(120, 30), gx::Vec2(110, 40)},
        {2, 2, gx::Vec2(1, 0), gx::Vec2(100, 50), gx::Vec2(140, 50)},
    };
    for (const Case& c : cases) {
        gx::Node* sky = gx::Node::create();
        stage->addChild(sky);
        sky->setContentSize(gx::Size(40, 20));
        sky->setScale(c.scale);
        sky->setPosition(100, 50);
        Anims::bgMovement(*sky, c.fraction, 2.0f, c.index);
        EXPECT_EQ(sky->getPosition(), c.start) << c.index;
        started();
        run(1.0);
        EXPECT_NEAR(sky->getPositionX(), c.half.x, 0.01f) << c.index;
        EXPECT_NEAR(sky->getPositionY(), c.half.y, 0.01f) << c.index;
        // Two periods on it is where it was: it jumped back each time.
        run(4.0);
        EXPECT_NEAR(sky->getPositionX(), c.half.x, 0.05f) << c.index;
        EXPECT_NEAR(sky->getPositionY(), c.half.y, 0.05f) << c.index;
        sky->removeFromParent();
    }
}

TEST_F(AnimsBasics, RandomFramesFollowTheDrawAndFlipOutsideOrInsideTheMiddleHalf)
{
    // Four frames whose rect x is their number, a step every 0.1 s.
    gx::Vector<gx::SpriteFrame*> frames;
    for (int i = 0; i < 4; ++i) {
        frames.pushBack(gx::SpriteFrame::create("sheet.png", gx::Rect(static_cast<float>(i), 0, 1, 1)));
    }
    gx::Animation* animation = gx::Animation::createWithSpriteFrames(frames, 0.1f);
    animation->retain();
    struct Case {
        bool outer;
        bool inner;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        auto* sprite = new Sprite();
        sprite->autorelease();
        stage->addChild(sprite);
        sprite->setFlippedX(false);
        Anims::randomAnim(sprite, animation, c.outer, c.inner);
        started();
        for (int step = 0; step < 8; ++step) {
            // The draw this step will take from the shared table.
            float r = 0;
            {
                const Kit::DrandIndexGuard peek;
                r = drandf01();
            }
            const bool wasFlipped = sprite->isFlippedX();
            const unsigned before = getDrandIndex();
            int waited = 0;
            while (getDrandIndex() == before && waited < 12) {
                run(1.0 / 60);
                ++waited;
            }
            ASSERT_NE(getDrandIndex(), before) << "no step";
            EXPECT_NEAR(waited, 6, 1) << "a step every 0.1 s";
            const int expected = std::min(static_cast<int>(4 * r), 3);
            EXPECT_EQ(static_cast<int>(sprite->getSpriteFrame()->getRect().origin.x), expected) << r;
            bool flipped = wasFlipped;
            if (c.outer) {
                flipped = r < 0.25f || r > 0.75f;
            }
            if (c.inner) {
                flipped = r >= 0.25f && r <= 0.75f;
            }
            EXPECT_EQ(sprite->isFlippedX(), flipped) << c.outer << c.inner << " r " << r;
        }
        sprite->removeFromParent();
    }
    animation->release();
}

}  // namespace
