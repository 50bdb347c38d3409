// The achievement notice: its picture and the order notices wait in.
#include <gtest/gtest.h>

#include "Anims.h"

namespace {

TEST(Anims, AchievementNoticesNameTheirPictureAndWaitInOrder)
{
    // Empties the queue first, since notices left by an earlier test in the same process would
    // head the list compared below.
    Anims::takeAchievementNotices();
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
    // Types 32 and -1 have no picture but are queued all the same, so six calls must leave just
    // four notices.
    for (const auto& c : cases) {
        EXPECT_EQ(Anims::achievementImage(c.type), c.image) << c.type;
        Anims::achievement(c.type);
    }
    EXPECT_EQ(Anims::takeAchievementNotices(),
              (std::vector<std::string>{"AchievementTavrik.png", "AchievementSword.png",
                                        "AchievementHundredPercent.png", "AchievementPelmora.png"}));
    // The take above must also have emptied the queue.
    EXPECT_TRUE(Anims::takeAchievementNotices().empty());
}

}  // namespace
