// Frame family names over a plain set of names, as the asset linter asks
// them of the built sheets' frame lists.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/Kit_frameNames.h"

namespace {

TEST(KitFrameNames, CountsFamiliesOverANameSet)
{
    const std::set<std::string> names = {"Bird00.png", "Bird01.png", "Bird02.png", "Bird04.png", "Eye0.png",
                                         "Eye1.png",   "Sun.png",    "Gem000.png", "Gem0.png"};
    const Kit::FrameExists exists = [&names](const std::string& name) { return names.count(name) == 1; };
    struct Case {
        const char* pattern;
        int digits;
        int frames;
    };
    const Case cases[] = {
        {"Bird#.png", 2, 3},  // the gap at 3 ends the family
        {"Eye#.png", 1, 2},
        {"Gem#.png", 3, 1},   // the widest padding with a frame 0 wins
        {"Sun.png", 0, 1},
        {"Moon.png", 0, 0},
        {"Moon#.png", -1, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kit::countFrameDigits(c.pattern, exists), c.digits) << c.pattern;
        EXPECT_EQ(Kit::countFrames(c.pattern, exists), c.frames) << c.pattern;
    }
    EXPECT_EQ(Kit::frameName("Bird#.png", 7, 2), "Bird07.png");
    EXPECT_EQ(Kit::frameName("A#B#.png", 12, 1), "A12B12.png");
    EXPECT_EQ(Kit::frameName("Bird#.png", 123, 2), "Bird123.png");
}

}  // namespace
