// Frames by name from the engine's frame cache: family patterns, their digit
// and frame counts, frame names, and frame animations built from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "look/Kit_sprites.h"
#include "actions/GXAnimation.h"
#include "actions/GXAnimationCache.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"

namespace {

// Frames registered for one test under the given names; each frame's rect
// x is its place in the list, so tests can tell frames apart.
class FramesTest : public ::testing::Test {
protected:
    void add(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            // The list's size is read before the name is appended, so the first frame gets x 0. A
            // name added a second time gets a new x, which tells the redrawn frame from the old
            // one.
            auto* frame = gx::SpriteFrame::create("sheet.png", gx::Rect(static_cast<float>(_names.size()), 0, 1, 1));
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
            // A name added twice stands in the list twice, and namesOf would then report its frame
            // twice. The test that redraws a frame therefore compares frames directly.
            _names.push_back(name);
        }
    }
    gx::SpriteFrame* frame(const std::string& name)
    {
        return gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }
    // The names of the animation's frames, in order.
    std::vector<std::string> namesOf(const gx::Animation* animation)
    {
        std::vector<std::string> names;
        for (int i = 0; i < static_cast<int>(animation->getFrames().size()); ++i) {
            gx::SpriteFrame* shown = Kit::getSpriteFrame(animation, i);
            for (const std::string& name : _names) {
                // Frames are matched by identity, not by name. A frame that was replaced or
                // removed in the cache since the animation was built matches nothing and is left
                // out of the result without notice.
                if (frame(name) == shown) {
                    names.push_back(name);
                }
            }
        }
        return names;
    }
    void TearDown() override
    {
        // The frame cache is shared by the whole process, so frames left behind would be visible
        // to later tests.
        for (const std::string& name : _names) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
        }
    }

private:
    std::vector<std::string> _names;
};

// Builds names that count from 0, with digits as the least width: count 12 and digits 2 give 00 to
// 11.
std::vector<std::string> numbered(const std::string& stem, int count, int digits)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string number = std::to_string(i);
        // The max keeps a number wider than digits from giving a negative count, which the cast to
        // size_t would turn into a huge one.
        number.insert(0, static_cast<size_t>(std::max(0, digits - static_cast<int>(number.size()))), '0');
        names.push_back(stem + number + ".png");
    }
    return names;
}

TEST_F(FramesTest, FamiliesHaveDigitAndFrameCounts)
{
    add(numbered("CountBird", 12, 2));
    add(numbered("CountFire", 4, 1));
    add(numbered("CountSmoke", 3, 3));
    // The rock has no number at all, and the gap family starts at 1, so it has no frame 0 to begin
    // counting from.
    add({"CountRock.png", "CountGap1.png", "CountGap2.png"});
    struct Case {
        const char* pattern;
        int digits, frames;
    };
    // A digit count of 0 goes with patterns without a '#', whether the frame exists or not. -1
    // means that there is a '#' but no first frame was found, so code that uses the digits as a
    // width has to handle it.
    const Case cases[] = {
        {"CountBird#.png", 2, 12},  {"CountFire#.png", 1, 4},  {"CountSmoke#.png", 3, 3},
        {"CountRock.png", 0, 1},    {"CountNone.png", 0, 0},   {"CountGap#.png", -1, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kit::countSpriteframeDigits(c.pattern), c.digits) << c.pattern;
        EXPECT_EQ(Kit::countSpriteframes(c.pattern), c.frames) << c.pattern;
    }
    // An index past the end wraps around: 13 % 12 = 1, padded to the family's two digits. The gap
    // family has no frames to wrap over, and 5 ends up as 0 instead of dividing by zero.
    EXPECT_EQ(Kit::formatImage("CountBird#.png", 13), "CountBird01.png");
    EXPECT_EQ(Kit::formatImage("CountSmoke#.png", 2), "CountSmoke002.png");
    EXPECT_EQ(Kit::formatImage("CountGap#.png", 5), "CountGap0.png");
    EXPECT_TRUE(Kit::hasSpriteframe("CountRock.png"));
    EXPECT_FALSE(Kit::hasSpriteframe(""));
}

TEST_F(FramesTest, AnswersAreKeptOnceGiven)
{
    add({"KeptLeaf0.png", "KeptLeaf1.png"});
    EXPECT_EQ(Kit::countSpriteframes("KeptLeaf#.png"), 2);
    add({"KeptLeaf2.png"});
    // The new frame is in the cache, but the count remembered for the pattern wins. Remembered
    // counts can outlast a test's frames, so a new test should use a stem that no other test uses.
    EXPECT_EQ(Kit::countSpriteframes("KeptLeaf#.png"), 2);
}

TEST_F(FramesTest, AnimationsTakeRangesReverseAndAppendFirst)
{
    add(numbered("AnimFire", 4, 1));
    add({"AnimOne.png"});
    struct Case {
        const char* name;
        bool appendFirst, reverse;
        int first, last;
        std::vector<std::string> frames;
    };
    // Both ends of a range are inclusive, and -1 leaves that end open. Reversing comes before
    // appending: 1 to 2 becomes 2, 1, and the frame repeated at the end is 2, the first one shown.
    const std::vector<Case> cases = {
        {"all", false, false, -1, -1, {"AnimFire0.png", "AnimFire1.png", "AnimFire2.png", "AnimFire3.png"}},
        {"1 to 2", false, false, 1, 2, {"AnimFire1.png", "AnimFire2.png"}},
        {"reversed, first again", true, true, 1, 2, {"AnimFire2.png", "AnimFire1.png", "AnimFire2.png"}},
        {"from 3", false, false, 3, -1, {"AnimFire3.png"}},
        {"past the end", false, false, 5, -1, {}},
    };
    for (const Case& c : cases) {
        gx::Animation* animation = Kit::anim("AnimFire#.png", 0.1f, c.appendFirst, c.reverse, c.first, c.last);
        ASSERT_NE(animation, nullptr) << c.name;
        EXPECT_EQ(namesOf(animation), c.frames) << c.name;
    }
    gx::Animation* four = Kit::anim("AnimFire#.png", 0.1f);
    EXPECT_FLOAT_EQ(four->getDuration(), 0.4f);
    gx::Animation* one = Kit::anim("AnimOne.png", 0.1f);
    EXPECT_EQ(namesOf(one), std::vector<std::string>{"AnimOne.png"});
    EXPECT_FLOAT_EQ(one->getDuration(), 1.0f) << "a single frame lasts at least a second";
    // A family without frames gives an empty animation, not null, so callers have to check the
    // frame count before they use a frame.
    EXPECT_EQ(Kit::anim("AnimMissing#.png", 0.1f)->getFrames().size(), 0);
    EXPECT_EQ(Kit::anim("AnimMissing.png", 0.1f)->getFrames().size(), 0);
}

// A shared animation is made once; once a frame is replaced or removed the
// next caller gets one made from what the cache holds then, never the old
// frames.
TEST_F(FramesTest, ASharedAnimationIsMadeOnceUntilAFrameChanges)
{
    add(numbered("SharedFire", 3, 1));
    gx::Animation* first = Kit::sharedAnim("SharedFire#.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Kit::sharedAnim("SharedFire#.png"), first);
    EXPECT_EQ(namesOf(first), numbered("SharedFire", 3, 1));
    // No delay is passed, so this also fixes the default: 3 frames of 0.1 seconds.
    EXPECT_FLOAT_EQ(first->getDuration(), 0.3f);

    add({"SharedFire1.png"});  // drawn anew under the same name
    // The pointer in first is not used from here on, because the store may have let go of that
    // animation.
    gx::Animation* redrawn = Kit::sharedAnim("SharedFire#.png");
    ASSERT_EQ(redrawn->getFrames().size(), 3);
    EXPECT_EQ(Kit::getSpriteFrame(redrawn, 1), frame("SharedFire1.png")) << "the new frame, not the old";

    gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName("SharedFire2.png");
    gx::Animation* shorter = Kit::sharedAnim("SharedFire#.png");
    ASSERT_EQ(shorter->getFrames().size(), 2) << "it stops where the family now ends";
    EXPECT_EQ(Kit::getSpriteFrame(shorter, 0), frame("SharedFire0.png"));
    EXPECT_EQ(Kit::getSpriteFrame(shorter, 1), frame("SharedFire1.png"));

    // The director's reset empties the animation store while the frames
    // stay: the next caller gets one the new store holds, not the one let go.
    EXPECT_EQ(Kit::sharedAnim("SharedFire#.png"), shorter);
    gx::AnimationCache::destroyInstance();
    gx::Animation* afresh = Kit::sharedAnim("SharedFire#.png");
    // The test asks the new store by its key instead of comparing with shorter: a new animation
    // could be placed at the old one's address, so different pointers are no reliable sign of a
    // new object.
    EXPECT_EQ(gx::AnimationCache::getInstance()->getAnimation("@shared:SharedFire#.png"), afresh);
    ASSERT_NE(afresh, nullptr);
    EXPECT_EQ(afresh->getFrames().size(), 2);
}

TEST_F(FramesTest, AnimationFramesByIndexCountFromTheEnd)
{
    add(numbered("IndexFire", 4, 1));
    gx::Animation* animation = Kit::anim("IndexFire#.png", 0.1f);
    // A negative index has the frame count added: -1 becomes 3 and -4 becomes 0. -5 becomes -1,
    // which is still out of range and gives null.
    EXPECT_EQ(Kit::getSpriteFrame(animation, -1), frame("IndexFire3.png"));
    EXPECT_EQ(Kit::getSpriteFrame(animation, -4), frame("IndexFire0.png"));
    EXPECT_EQ(Kit::getSpriteFrame(animation, 0), frame("IndexFire0.png"));
    EXPECT_EQ(Kit::getSpriteFrame(animation, 4), nullptr);
    EXPECT_EQ(Kit::getSpriteFrame(animation, -5), nullptr);
    EXPECT_EQ(Kit::getSpriteFrame(nullptr, 0), nullptr);
}

}  // namespace
