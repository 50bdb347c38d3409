// The animation cache: storing by name, and animation files of both formats
// written by Python's plistlib, naming frames registered in the sprite frame
// cache.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/ActionTestSupport.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXAnimationCache.h"
#include "platform/GXFileUtils.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/Owned.h"
#include "support/TestSupport.h"

namespace {

using gx::Animation;
using gx::AnimationCache;
using gx::SpriteFrame;
using gx::SpriteFrameCache;

// Fixture for the tests below. SetUp registers four sprite frames by name, a test then writes a
// property list with load() and looks the result up with get(). Both caches are singletons, so
// whatever a test stores stays visible until TearDown destroys them.
class AnimationCacheTest : public actiontest::ActionFixture {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        cache = AnimationCache::getInstance();
        // With the temporary directory on the search path, load() can hand the cache a bare file
        // name. The directory is a member, so it exists before SetUp runs.
        gx::FileUtils::getInstance()->addSearchPath(dir.path(), true);
        // No GL here: the frames refer to a texture that is never uploaded.
        texture = new gx::Texture2D();
        // There is no walk2 here, and the format 1 test depends on that: it lists walk2 between
        // two registered names to see it skipped. Registering it would break the counts and the
        // duration expected there.
        for (const char* name : {"walk1", "walk3", "hit1", "hit2"}) {
            SpriteFrameCache::getInstance()->addSpriteFrame(frame(), name);
        }
    }
    void TearDown() override
    {
        // The singletons go before the texture and the base fixture, so no animation or frame
        // registered by one test can be found by the next.
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        // Balances the `new` in SetUp, which left the fixture holding one reference.
        texture->release();
        ActionFixture::TearDown();
    }

    // Each call makes a new frame object, though texture and rectangle are the same. The four
    // registered names therefore lead to different pointers, which is what lets tests tell frames
    // apart by address.
    SpriteFrame* frame() { return SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, 4, 4)); }

    // Writes `python` (a Python expression for the file's root) with plistlib
    // and loads it into the cache.
    void load(const std::string& name, const std::string& python)
    {
        // The expression is pasted into the script as source text, so it follows Python's syntax:
        // True rather than true, and nested dictionaries as they stand. The file is opened in
        // binary mode because plistlib.dump writes bytes.
        testsupport::writeFile(dir.file("make.py"), "import plistlib, sys\n"
                                                    "with open(sys.argv[1], 'wb') as f:\n"
                                                    "    plistlib.dump(" + python + ", f)\n");
        // A failed ASSERT here leaves only load(), not the calling test. The test then carries on
        // with nothing loaded, which is why callers check for null before they use an animation.
        // The single quotes keep paths with spaces whole in the shell.
        ASSERT_EQ(testsupport::runCommand("python3 '" + dir.file("make.py") + "' '" + dir.file(name) + "'"), 0);
        cache->addAnimationsWithFile(name);
    }

    Animation* get(const std::string& name) { return cache->getAnimation(name); }

    testsupport::TempDir dir;
    // Points at the singleton without owning it. A test that destroys the cache has to fetch it
    // again before it calls get() or load().
    AnimationCache* cache = nullptr;
    gx::Texture2D* texture = nullptr;
};

TEST_F(AnimationCacheTest, FormatOneTakesTheFramesItFindsAtOneUnitEach)
{
    // No "properties": format 1.
    load("one.plist", R"({'animations': {
        'walk': {'frames': ['walk1', 'walk2', 'walk3'], 'delay': 0.2},
        'lost': {'frames': ['nowhere', 'gone'], 'delay': 0.1},
        'empty': {'frames': [], 'delay': 0.1},
        'odd': 'not a dictionary'}})");
    Animation* walk = get("walk");
    ASSERT_NE(walk, nullptr);
    // Three names were listed and walk2 is unknown, so two entries remain. The missing name leaves
    // no gap: walk3 moves up to index 1.
    ASSERT_EQ(walk->getFrames().size(), 2);
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // Compares addresses, so the animation must refer to the very frame that was registered, not
    // to an equal copy.
    EXPECT_EQ(walk->getFrames().at(0)->getSpriteFrame(), frames->getSpriteFrameByName("walk1"));
    EXPECT_EQ(walk->getFrames().at(1)->getSpriteFrame(), frames->getSpriteFrameByName("walk3"));
    for (auto* entry : walk->getFrames()) {
        EXPECT_FLOAT_EQ(entry->getDelayUnits(), 1.0f);
        EXPECT_TRUE(entry->getUserInfo().empty());
    }
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    // Two entries of one unit at 0.2 s per unit make 0.4 s. The skipped walk2 takes up no time;
    // had it been counted, this would be 0.6 s.
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.4f);
    // No frame found, or none listed: nothing stored.
    EXPECT_EQ(get("lost"), nullptr);
    EXPECT_EQ(get("empty"), nullptr);
    EXPECT_EQ(get("odd"), nullptr);
}

TEST_F(AnimationCacheTest, FormatTwoReadsLoopsRestoreUnitsAndNotifications)
{
    // In format 2 each frame is a dictionary with its own delay units and an optional
    // notification. The entries leave keys out on purpose, so that the defaults for loops and
    // restoreOriginalFrame are seen as well as the values given.
    load("two.plist", R"({'properties': {'format': 2}, 'animations': {
        'plain': {'delayPerUnit': 0.1, 'frames': [
            {'spriteframe': 'hit1', 'delayUnits': 2},
            {'spriteframe': 'missing', 'delayUnits': 5},
            {'spriteframe': 'hit2', 'delayUnits': 1.5, 'notification': {'sound': 'clang', 'volume': 3}}]},
        'looped': {'delayPerUnit': '0.25', 'loops': 3, 'restoreOriginalFrame': True, 'frames': [
            {'spriteframe': 'hit1', 'delayUnits': 1, 'notification': 'not a dictionary'}]},
        'nothingFound': {'frames': [{'spriteframe': 'missing'}]},
        'noFrames': {'frames': []}}})");
    Animation* plain = get("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getLoops(), 1u);
    EXPECT_FALSE(plain->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(plain->getDelayPerUnit(), 0.1f);
    // The middle entry names an unregistered frame and is dropped together with its units, so hit2
    // is found at index 1.
    ASSERT_EQ(plain->getFrames().size(), 2);
    EXPECT_FLOAT_EQ(plain->getFrames().at(0)->getDelayUnits(), 2.0f);
    EXPECT_FLOAT_EQ(plain->getFrames().at(1)->getDelayUnits(), 1.5f);
    // 2 + 1.5 units. The 5 units of the missing frame are not part of the total.
    EXPECT_FLOAT_EQ(plain->getTotalDelayUnits(), 3.5f);
    EXPECT_TRUE(plain->getFrames().at(0)->getUserInfo().empty());
    const gx::ValueMap& info = plain->getFrames().at(1)->getUserInfo();
    EXPECT_EQ(info.at("sound").asString(), "clang");
    EXPECT_EQ(info.at("volume").asInt(), 3);

    Animation* looped = get("looped");
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->getLoops(), 3u);
    EXPECT_TRUE(looped->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(looped->getDelayPerUnit(), 0.25f);  // a numeric string converts
    // A notification of the wrong type is passed over. The frame itself is still stored, with
    // empty user info.
    EXPECT_TRUE(looped->getFrames().at(0)->getUserInfo().empty());

    // Stored with no entries when no frame is found; not at all without frames.
    ASSERT_NE(get("nothingFound"), nullptr);
    // Here format 2 differs from format 1, where the animation "lost" also finds none of its
    // frames and is not stored at all. Callers can therefore get an animation without entries.
    EXPECT_EQ(get("nothingFound")->getFrames().size(), 0);
    EXPECT_EQ(get("noFrames"), nullptr);
}

TEST_F(AnimationCacheTest, ANotificationReachesTheAnimatesEvent)
{
    // Only the second frame has a notification, so a single event is expected, and none for the
    // first frame.
    load("notify.plist", R"({'properties': {'format': 2}, 'animations': {'swing': {'delayPerUnit': 0.1,
        'frames': [{'spriteframe': 'hit1', 'delayUnits': 1},
                   {'spriteframe': 'hit2', 'delayUnits': 1, 'notification': {'sound': 'whoosh'}}]}}})");
    ASSERT_NE(get("swing"), nullptr);
    std::vector<std::string> sounds;
    auto* dispatcher = gx::Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);  // the director enables it once it has a view
    // The lambda captures the local vector by reference, so the listener must be removed before
    // the test returns.
    auto* listener = dispatcher->addCustomEventListener(gx::Animate::FRAME_DISPLAYED_EVENT, [&](gx::EventCustom* e) {
        // The event carries its data as an untyped pointer; this cast has to name the type that
        // the animate action sends.
        auto* shown = static_cast<gx::AnimationFrame::DisplayedEventInfo*>(e->getUserData());
        sounds.push_back(shown->userInfo->at("sound").asString());
    });
    testsupport::Owned<gx::Sprite> sprite(new gx::Sprite());
    manager->addAction(gx::Animate::create(get("swing")), sprite, false);
    // The animation lasts 2 units of 0.1 s. A first step only brings an action to time 0, so four
    // steps reach 0.3 s, past the end of the 0.2 s run.
    for (int i = 0; i < 4; ++i) {
        step(0.1f);
    }
    // Exactly one entry: later steps that still show hit2 must not send the event again.
    EXPECT_EQ(sounds, std::vector<std::string>{"whoosh"});
    dispatcher->removeEventListener(listener);
    manager->removeAllActionsFromTarget(sprite);
}

TEST_F(AnimationCacheTest, FilesThatAddNothing)
{
    // Each row uses the registered frame hit1, so a missing frame cannot be why nothing is stored.
    // Leaving out "properties" altogether means format 1, but a "properties" dictionary without a
    // format, or one that is not a dictionary, makes the file add nothing.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"unknown format", R"({'properties': {'format': 3}, 'animations': {'a': {'frames': ['hit1'], 'delay': 1}}})"},
        {"no format", R"({'properties': {}, 'animations': {'a': {'frames': ['hit1'], 'delay': 1}}})"},
        {"no animations", R"({'walk': {'frames': ['hit1'], 'delay': 1}})"},
        {"animations not a dictionary", R"({'animations': ['hit1']})"},
        {"properties not a dictionary", R"({'properties': 2, 'animations': {'a': {'frames': ['hit1'], 'delay': 1}}})"},
    };
    for (const auto& [what, python] : files) {
        // Every row overwrites the same file, so each load has to read the new contents.
        load("nothing.plist", python);
        EXPECT_EQ(get("a"), nullptr) << what;
        // The row without an "animations" key has its entry at the root, under "walk"; this checks
        // that the root is not taken for the list of animations.
        EXPECT_EQ(get("walk"), nullptr) << what;
    }
    // No result is checked: a missing file just has to be survived.
    cache->addAnimationsWithFile("no such file.plist");
}

TEST_F(AnimationCacheTest, StoringByNameHoldsOneReferencePerName)
{
    // After this line the count is 2: one reference from creation, which the autorelease pool will
    // drop, and one held by the test. The counts below build on that.
    auto first = testsupport::retained(Animation::create());
    auto second = testsupport::retained(Animation::create());
    cache->addAnimation(first, "idle");
    EXPECT_EQ(first->getReferenceCount(), 3u);  // the pool, this test, the cache
    cache->addAnimation(first, "idle");         // the same again: no change
    EXPECT_EQ(first->getReferenceCount(), 3u);
    cache->addAnimation(second, "idle");        // replaces and releases the first
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(get("idle"), second.get());

    cache->addAnimation(first, "");
    cache->removeAnimation("");  // the empty name is kept
    EXPECT_EQ(get(""), first.get());
    cache->removeAnimation("unknown");
    cache->removeAnimation("idle");
    EXPECT_EQ(get("idle"), nullptr);
    EXPECT_EQ(second->getReferenceCount(), 2u);

    // The empty name still held `first`, which had put its count back to 3. Destroying the cache
    // also leaves the member `cache` dangling until it is fetched again below.
    AnimationCache::destroyInstance();
    EXPECT_EQ(first->getReferenceCount(), 2u);  // the old cache let it go
    cache = AnimationCache::getInstance();
    EXPECT_EQ(get(""), nullptr);
}

TEST_F(AnimationCacheTest, ASpriteShowsAFrameOfAStoredAnimation)
{
    load("sprite.plist", R"({'animations': {'walk': {'frames': ['walk1', 'walk3'], 'delay': 0.1}}})");
    SpriteFrame* walk3 = SpriteFrameCache::getInstance()->getSpriteFrameByName("walk3");
    testsupport::Owned<gx::Sprite> sprite(new gx::Sprite());
    // Frame indices start at 0, so 1 picks walk3.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_EQ(sprite->getSpriteFrame(), walk3);

    gx::Console* console = gx::Director::getInstance()->getConsole();
    console->setForwarding(true);  // keeps the lines logged from now on
    // The animation has two frames, so 2 is just past the end and -1 just before the start. Both
    // must be refused, as must the unknown name that follows.
    sprite->setDisplayFrameWithAnimationName("walk", 2);
    sprite->setDisplayFrameWithAnimationName("walk", -1);
    sprite->setDisplayFrameWithAnimationName("run", 0);
    EXPECT_EQ(sprite->getSpriteFrame(), walk3);  // refused, the frame kept
    const std::vector<std::string> lines = console->takePendingLines();
    // One line for each refused call. This is an ASSERT because the checks below index into the
    // vector.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("animation walk has no frame 2"), std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find("no animation named run"), std::string::npos) << lines[2];
}

TEST_F(AnimationCacheTest, TheDirectorsResetEmptiesIt)
{
    cache->addAnimation(Animation::create(), "kept");
    gx::Director::getInstance()->end();
    // The cache is looked at only after a pass of the main loop has followed end(). The pointer is
    // then fetched anew, since the one from SetUp may belong to a destroyed instance.
    gx::Director::getInstance()->mainLoop();
    cache = AnimationCache::getInstance();
    EXPECT_EQ(get("kept"), nullptr);
}

}  // namespace
