// The achievement notice's picture.
#include <gtest/gtest.h>

#include "fx/Anims.h"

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

}  // namespace
