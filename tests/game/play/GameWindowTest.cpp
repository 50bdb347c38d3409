// The window the settings ask for, the design height of a window and the
// frame rate: pure rules over the settings, no window needed.
#include <gtest/gtest.h>

#include "base/Constants.h"
#include "play/Game.h"
#include "game/GameFixture.h"
#include "runtime/GXDirector.h"

namespace {

class GameWindow : public gametest::GameFixture {};

TEST_F(GameWindow, WindowRectFollowsSizeRatioAndScale)
{
    struct Case {
        const char* size;
        const char* ratio;
        unsigned width, height;
        float scale;
        float expectWidth, expectHeight;
    };
    // For the p sizes, an empty ratio and "auto" both mean 7:4, so 720p is 720 * 7 / 4 = 1260
    // wide. The scale then divides: 2160p at 7x4 is 3780x2160, and scale 3 makes it 1260x720.
    // Scale 0 acts like 1, and an unknown size takes the work area as it is. 420p is not read as a
    // height of 420: 280x160 at scale 3 is 840x480 before the division.
    const Case cases[] = {
        {"240p", "", 1920, 1080, 0, 420, 240},
        {"240p", "auto", 800, 600, 1, 420, 240},
        {"full", "", 1920, 1080, 1, 1920, 1080},
        {"full", "16x9", 1920, 1000, 1, 1920, 1000},  // the work area is never reshaped
        {"720p", "auto", 1920, 1080, 1, 1260, 720},
        {"720p", "16x9", 1920, 1080, 1, 1280, 720},
        {"720p", "auto", 1920, 1080, 2, 630, 360},
        {"720p", "4x3", 1920, 1080, 1, 960, 720},
        {"1080p", "3x2", 1920, 1080, 1, 1620, 1080},
        {"2160p", "7x4", 1920, 1080, 3, 1260, 720},
        {"nonsense", "9x1", 1366, 768, 1, 1366, 768},
        {"420p", "", 1920, 1080, 3, 280, 160},
        {"1440p", "", 1920, 1080, 1.5f, 1680, 960},
        {"720p", "16x9", 1920, 1080, 3, 427, 240},  // 426.67 rounded up
    };
    for (const Case& c : cases) {
        Game::setStringSetting("windowSize", c.size);
        Game::setStringSetting("windowRatio", c.ratio);
        const gx::Rect rect = Game::getWindowRect(c.width, c.height, c.scale);
        EXPECT_EQ(rect.origin.x, 0) << c.size << " " << c.ratio;
        EXPECT_EQ(rect.size.width, c.expectWidth) << c.size << " " << c.ratio << " scale " << c.scale;
        EXPECT_EQ(rect.size.height, c.expectHeight) << c.size << " " << c.ratio << " scale " << c.scale;
    }
}

TEST_F(GameWindow, OnlyTheSmallestWindowShrinksTheMenuText)
{
    // getWindowRect writes this global as a side effect, which is why its result is dropped below.
    // Starting away from 1.0 makes the change visible.
    kMenuFontScale = 1.2f;
    Game::setStringSetting("windowSize", "720p");
    (void)Game::getWindowRect(1920, 1080, 1);
    EXPECT_FLOAT_EQ(kMenuFontScale, 1.2f);
    Game::setStringSetting("windowSize", "240p");
    (void)Game::getWindowRect(1920, 1080, 1);
    EXPECT_FLOAT_EQ(kMenuFontScale, 1.0f);
    // The global outlives the test, so later tests would otherwise start with the shrunken text.
    kMenuFontScale = 1.2f;
}

TEST_F(GameWindow, FullscreenOnlyForItsOwnWord)
{
    Game::setStringSetting("windowSize", "fullscreen");
    EXPECT_TRUE(Game::isFullscreen());
    Game::setStringSetting("windowSize", "full");
    EXPECT_FALSE(Game::isFullscreen());
    EXPECT_EQ(Game::getWindowRatio(), 1.0);
    Game::setStringSetting("windowRatio", "16x9");
    EXPECT_DOUBLE_EQ(Game::getWindowRatio(), 16.0 / 9.0);
}

TEST_F(GameWindow, DesignHeightStaysWithin236And315)
{
    // The heights fit 420 / aspect without its fraction, held to 236..315: 420 / 1.6 = 262.5 gives
    // 262, 420 / 2 = 210 is raised to 236, and 420 / 1.25 = 336 is cut to 315. Aspect 0 gets the
    // lower bound.
    const std::pair<float, float> cases[] = {
        {2.0f, 236}, {1.25f, 315}, {16.0f / 9.0f, 236}, {4.0f / 3.0f, 315}, {1.75f, 240}, {1.6f, 262}, {0, 236},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Game::getDesignHeight(c.first), c.second) << "aspect " << c.first;
    }
}

TEST_F(GameWindow, FrameRateDefaultsTo60AndStaysWithinItsRange)
{
    // 0, 1 and -5 fall back to 60 instead of the lower bound, while 20 is raised to 30 and 50000
    // is cut to 12000.
    const std::pair<float, float> cases[] = {{0, 60}, {1, 60}, {-5, 60}, {20, 30}, {500, 500}, {144, 144}, {50000, 12000}};
    for (const auto& c : cases) {
        Game::setFPS(c.first);
        EXPECT_FLOAT_EQ(gx::Director::getInstance()->getAnimationInterval(), 1.0f / c.second) << "fps " << c.first;
    }
    // The director is shared between tests, so the usual rate is put back.
    Game::setFPS(60);
}

}  // namespace
