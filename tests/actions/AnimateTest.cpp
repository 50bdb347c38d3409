// Frame animations played on a sprite by Animate, stepped through an action
// manager by hand: which entries are shown when, the restore of the former
// frame, the frame-displayed event through the director's dispatcher, clones
// and reverses; and the flip actions.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "actions/ActionTestSupport.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "support/Owned.h"

namespace {

using gx::Animate;
using gx::Animation;
using gx::AnimationFrame;
using gx::Rect;
using gx::Sprite;
using gx::SpriteFrame;
using testsupport::Owned;

class AnimateTest : public actiontest::ActionFixture {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        // No GL here: the texture is never uploaded, only referred to.
        texture = new gx::Texture2D();
        sprite = new Sprite();
        original = frameAt(100);
        sprite->setSpriteFrame(original);
    }
    void TearDown() override
    {
        sprite->release();
        texture->release();
        ActionFixture::TearDown();
    }

    // A frame told apart by the x of its rectangle.
    SpriteFrame* frameAt(float x) { return SpriteFrame::createWithTexture(texture, Rect(x, 0, 8, 8)); }

    // Entries of the given units, frame i at x = i, `info` on the entries listed.
    Animation* animation(const std::vector<float>& units, float delayPerUnit, unsigned int loops,
                         const std::vector<int>& withInfo = {})
    {
        gx::Vector<AnimationFrame*> entries;
        for (size_t i = 0; i < units.size(); ++i) {
            gx::ValueMap info;
            for (int j : withInfo) {
                if (static_cast<size_t>(j) == i) {
                    info["entry"] = gx::Value(static_cast<int>(i));
                }
            }
            entries.pushBack(AnimationFrame::create(frameAt(static_cast<float>(i)), units[i], info));
        }
        return Animation::create(entries, delayPerUnit, loops);
    }

    // The entry the sprite shows (its x), or -1 for another frame.
    int shown() const
    {
        SpriteFrame* frame = sprite->getSpriteFrame();
        return frame == original ? -1 : static_cast<int>(frame->getRect().origin.x);
    }

    // Runs the action on the sprite and starts it; update() is then called by hand.
    Animate* started(Animate* animate)
    {
        manager->addAction(animate, sprite, true);  // paused: only the test moves it
        return animate;
    }

    gx::Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    SpriteFrame* original = nullptr;
};

constexpr int kNoFrame = -2;

// A sprite that logs each frame it is given, through the virtual setter Animate uses.
class LoggingSprite : public Sprite {
public:
    explicit LoggingSprite(std::vector<int>* log) : _log(log) {}
    void setSpriteFrame(SpriteFrame* frame) override
    {
        _log->push_back(frame != nullptr ? static_cast<int>(frame->getRect().origin.x) : kNoFrame);
        Sprite::setSpriteFrame(frame);
    }
    using Sprite::setSpriteFrame;

private:
    std::vector<int>* _log;
};

TEST_F(AnimateTest, SplitTimesAndDurationComeFromTheUnits)
{
    struct Case {
        std::vector<float> units;
        float delay;
        unsigned int loops;
        std::vector<float> splits;
        float duration;
    };
    const Case cases[] = {
        {{1, 2, 1}, 0.1f, 1, {0.0f, 0.25f, 0.75f}, 0.4f},
        {{1, 2, 1}, 0.1f, 3, {0.0f, 0.25f, 0.75f}, 1.2f},
        {{1, 1}, 0.5f, 2, {0.0f, 0.5f}, 2.0f},
        {{}, 0.5f, 1, {}, FLT_EPSILON},
    };
    for (const Case& c : cases) {
        Animation* anim = animation(c.units, c.delay, c.loops);
        Animate* animate = Animate::create(anim);
        float units = 0.0f;
        for (float u : c.units) {
            units += u;
        }
        EXPECT_FLOAT_EQ(anim->getTotalDelayUnits(), units);
        EXPECT_FLOAT_EQ(anim->getDuration(), units * c.delay);
        EXPECT_FLOAT_EQ(animate->getDuration(), c.duration);
        ASSERT_EQ(animate->getSplitTimes().size(), c.splits.size());
        for (size_t i = 0; i < c.splits.size(); ++i) {
            EXPECT_FLOAT_EQ(animate->getSplitTimes()[i], c.splits[i]) << i;
        }
    }
}

TEST_F(AnimateTest, PassesPlayInTurnThroughTheManager)
{
    std::vector<int> log;
    Owned<LoggingSprite> logging(new LoggingSprite(&log));
    logging->setSpriteFrame(original);
    log.clear();
    // Two 1-unit entries at 0.5 s, twice: 2 s in all; the first step shows t = 0.
    manager->addAction(Animate::create(animation({1, 1}, 0.5f, 2)), logging, false);
    const std::vector<std::pair<float, std::vector<int>>> steps = {
        {0.016f, {0}},  // t = 0
        {0.6f, {1}},    // t = 0.3: second half of pass one
        {0.4f, {0}},    // t = 0.5: pass two begins
        {0.6f, {1}},    // t = 0.8
        {0.4f, {}},     // t = 1: nothing left in the pass
    };
    for (const auto& [dt, expected] : steps) {
        log.clear();
        manager->update(dt);
        EXPECT_EQ(log, expected) << dt;
    }
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(logging), 0);
    EXPECT_EQ(static_cast<int>(logging->getSpriteFrame()->getRect().origin.x), 1);
}

TEST_F(AnimateTest, UpdatesShowEveryEntryPassedInOrder)
{
    std::vector<int> log;
    Owned<LoggingSprite> logging(new LoggingSprite(&log));
    struct Case {
        const char* what;
        std::vector<float> units;
        unsigned int loops;
        std::vector<float> times;
        std::vector<std::vector<int>> shownPerUpdate;
    };
    const Case cases[] = {
        {"one jump over several entries", {1, 1, 1, 1}, 1, {0.0f, 0.8f}, {{0}, {1, 2, 3}}},
        {"the last update finishes the pass", {1, 1, 1, 1}, 1, {0.3f, 1.0f}, {{0, 1}, {2, 3}}},
        // loops 3: at 0.9 pass 3 begins (executed loops 1, fraction 0.7); at
        // 0.95 a pass begins again (executed loops 2, fraction 0.85).
        {"one new pass per update however many were crossed", {1, 1, 1, 1}, 3, {0.1f, 0.9f, 0.95f},
         {{0, 1}, {0, 1, 2}, {0, 1, 2, 3}}},
    };
    for (const Case& c : cases) {
        Animate* animate = Animate::create(animation(c.units, 0.1f, c.loops));
        manager->addAction(animate, logging, true);
        std::vector<std::vector<int>> seen;
        for (float t : c.times) {
            log.clear();
            animate->update(t);
            seen.push_back(log);
        }
        EXPECT_EQ(seen, c.shownPerUpdate) << c.what;
        manager->removeAllActionsFromTarget(logging);
    }
}

TEST_F(AnimateTest, ZeroSecondsPerUnitShowsNothingAndLastsAnInstant)
{
    // 0 s per unit, or entries of 0 units: split times of 0 / 0.
    for (Animation* anim : {animation({1, 1}, 0.0f, 1), animation({0, 0}, 0.5f, 1)}) {
        Animate* animate = started(Animate::create(anim));
        EXPECT_TRUE(std::isnan(animate->getSplitTimes()[0]));
        EXPECT_FLOAT_EQ(animate->getDuration(), FLT_EPSILON);
        animate->update(0.0f);
        animate->update(1.0f);
        EXPECT_EQ(shown(), -1);
        manager->removeAllActionsFromTarget(sprite);
    }
}

TEST_F(AnimateTest, TheRestoreFlagPutsBackTheFormerFrameOnStop)
{
    for (bool restore : {true, false}) {
        sprite->setSpriteFrame(original);
        Animation* anim = animation({1, 1}, 0.1f, 1);
        anim->setRestoreOriginalFrame(restore);
        manager->addAction(Animate::create(anim), sprite, false);
        for (int i = 0; i < 5; ++i) {
            step(0.1f);
        }
        EXPECT_FALSE(running());
        EXPECT_EQ(shown(), restore ? -1 : 1) << restore;
    }
}

TEST_F(AnimateTest, RestoreSwitchedOnDuringARunHasNothingToPutBack)
{
    std::vector<int> log;
    Owned<LoggingSprite> logging(new LoggingSprite(&log));
    Animation* anim = animation({1, 1}, 0.1f, 1);
    Animate* animate = Animate::create(anim);
    manager->addAction(animate, logging, true);
    animate->update(0.7f);
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
    anim->setRestoreOriginalFrame(true);  // no former frame was taken at start
    animate->stop();
    EXPECT_EQ(log, (std::vector<int>{0, 1}));  // nothing set, a null frame least of all
}

TEST_F(AnimateTest, EntriesWithUserInfoAnnounceThemselvesEachTimeTheyAreShown)
{
    struct Seen {
        gx::Node* target;
        int entry;
        int shownWhenSent;
    };
    std::vector<Seen> seen;
    auto* dispatcher = gx::Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);  // the director enables it once it has a view
    auto* listener = dispatcher->addCustomEventListener(Animate::FRAME_DISPLAYED_EVENT, [&](gx::EventCustom* event) {
        auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
        seen.push_back({info->target, info->userInfo->at("entry").asInt(), shown()});
    });
    // Entry 1 of 3 carries info; two passes.
    manager->addAction(Animate::create(animation({1, 1, 1}, 0.1f, 2, {1})), sprite, false);
    for (int i = 0; i < 8; ++i) {
        step(0.1f);
    }
    EXPECT_FALSE(running());
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.target, sprite);
        EXPECT_EQ(s.entry, 1);
        EXPECT_EQ(s.shownWhenSent, 1);  // sent after the frame is set
    }
    dispatcher->removeEventListener(listener);
}

TEST_F(AnimateTest, ClonesShareEntriesAndReversesCopyThemBackwards)
{
    Animation* anim = animation({1, 2, 3}, 0.1f, 2);
    anim->setRestoreOriginalFrame(true);

    Animation* copy = anim->clone();
    EXPECT_EQ(copy->getFrames().at(0), anim->getFrames().at(0));
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 6.0f);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    anim->getFrames().at(0)->setDelayUnits(5.0f);  // changes the shared entry, not the totals
    EXPECT_FLOAT_EQ(copy->getFrames().at(0)->getDelayUnits(), 5.0f);
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 6.0f);
    anim->getFrames().at(0)->setDelayUnits(1.0f);

    Animate* reversed = Animate::create(anim)->reverse();
    Animation* back = reversed->getAnimation();
    ASSERT_EQ(back->getFrames().size(), 3);
    for (int i = 0; i < 3; ++i) {
        AnimationFrame* entry = back->getFrames().at(i);
        AnimationFrame* source = anim->getFrames().at(2 - i);
        EXPECT_NE(entry, source);
        EXPECT_NE(entry->getSpriteFrame(), source->getSpriteFrame());  // the sprite frame is cloned too
        EXPECT_EQ(entry->getSpriteFrame()->getRect().origin.x, source->getSpriteFrame()->getRect().origin.x);
        EXPECT_FLOAT_EQ(entry->getDelayUnits(), source->getDelayUnits());
    }
    EXPECT_EQ(back->getLoops(), 2u);
    EXPECT_FLOAT_EQ(back->getDelayPerUnit(), 0.1f);
    EXPECT_TRUE(back->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(reversed->getDuration(), 1.2f);

    Animate* cloned = Animate::create(anim)->clone();
    EXPECT_NE(cloned->getAnimation(), anim);
    EXPECT_EQ(cloned->getAnimation()->getFrames().at(2), anim->getFrames().at(2));
}

TEST_F(AnimateTest, AnimationsAndEntriesAreReleasedWithTheirHolders)
{
    Owned<Animation> anim(new Animation());
    ASSERT_TRUE(anim->init());
    EXPECT_EQ(anim->getLoops(), 1u);
    anim->addSpriteFrame(frameAt(0));
    anim->addSpriteFrameWithTexture(texture, Rect(1, 0, 8, 8));
    EXPECT_FLOAT_EQ(anim->getTotalDelayUnits(), 2.0f);
    auto entry = testsupport::retained(anim->getFrames().at(0));
    {
        Owned<Animate> animate(new Animate());
        animate->initWithAnimation(anim);
        manager->addAction(animate, sprite, false);
    }  // the manager's reference is the last
    for (int i = 0; i < 4; ++i) {
        step(0.1f);  // runs to its end and is dropped by the manager
    }
    EXPECT_FALSE(running());
    actiontest::drainPool();
    EXPECT_EQ(anim->getReferenceCount(), 1u);
    anim.reset();
    EXPECT_EQ(entry->getReferenceCount(), 1u);
}

TEST_F(AnimateTest, ATargetThatIsNoSpriteIsLeftAlone)
{
    Animation* anim = animation({1, 1}, 0.1f, 1);
    anim->setRestoreOriginalFrame(true);
    run(Animate::create(anim));
    run(gx::FlipX::create(true));
    run(gx::FlipY::create(true));
    for (int i = 0; i < 4; ++i) {
        step(0.1f);
    }
    EXPECT_FALSE(running());
}

TEST_F(AnimateTest, FlipsSetTheSpritesFlagsAndReverseToTheOpposite)
{
    sprite->setContentSize(gx::Size(8, 8));
    manager->addAction(gx::FlipX::create(true), sprite, false);
    manager->addAction(gx::FlipY::create(true), sprite, false);
    step(0.0f);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_TRUE(sprite->isFlippedY());

    gx::FlipX* unflipX = gx::FlipX::create(true)->reverse();
    gx::FlipY* unflipY = gx::FlipY::create(true)->clone()->reverse();
    manager->addAction(unflipX, sprite, false);
    manager->addAction(unflipY, sprite, false);
    step(0.0f);
    EXPECT_FALSE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
}

}  // namespace
