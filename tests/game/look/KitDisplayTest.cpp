// The launch decision of the display metrics on windows of several sizes,
// snapping to game pixels and the frame buffer's size and offset.
#include <gtest/gtest.h>

#include <string>

#include "look/Kit_display.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "runtime/GXDirector.h"
#include "support/DirectorFixture.h"
#include "support/TestGLView.h"

namespace {

using testsupport::TestGLView;

// Puts a test view of a chosen pixel size into the director, runs Kit::init with a design size,
// and checks the metrics that Kit then reports. The view has to be in place before init, because a
// zero design size falls back to the window's and the small-screen answer depends on the window's
// height. Kit's answers are global and stay until the next init or setFramebufferSize, so the
// tests set up what they read. The search order that init extends is saved before a test and put
// back after it.
class KitDisplay : public testsupport::DirectorFixture {
protected:
    void SetUp() override { _searchOrder = gx::FileUtils::getInstance()->getSearchResolutionsOrder(); }
    void TearDown() override
    {
        gx::FileUtils::getInstance()->setSearchResolutionsOrder(_searchOrder);
        testsupport::DirectorFixture::TearDown();
    }

    // A window of the given pixel size as the director's view.
    void window(float width, float height)
    {
        gx::Director::getInstance()->setOpenGLView(TestGLView::create(-1, width, height));
    }

    void init(float designWidth, float designHeight)
    {
        Kit::init(gx::Size(designWidth, designHeight), gx::ResolutionPolicy::SHOW_ALL, "SD", "HD", "HDR");
    }

    std::vector<std::string> _searchOrder;
};

TEST_F(KitDisplay, TheDesignSizeDecidesThePixelAndTheFolder)
{
    struct Case {
        float winW, winH, designW, designH;
        int pixel;
        const char* folder;
        bool hd, is16x9, small;
    };
    // The design width picks the pixel: 420 gives 1, 1024 and 1280 give 2, 1920 gives 4. The shape
    // comes from the design size too, as the 1000 x 750 window still counts as 16:9. 420 / 236 is
    // about 1.780, not 1.778, so that check needs some tolerance.
    const Case cases[] = {
        {1920, 1080, 420, 236, 1, "SD", false, true, false},
        {1920, 1080, 420, 315, 1, "SD", false, false, false},  // 4:3
        {1920, 1080, 1024, 576, 2, "HD", true, true, false},
        {1920, 1080, 1920, 1080, 4, "HDR", true, true, false},
        {1280, 720, 420, 236, 1, "SD", false, true, true},
        {1000, 750, 420, 236, 1, "SD", false, true, false},     // 750 is not below 750
        {1280, 720, 0, 0, 2, "HD", true, true, true},           // no design size: the window's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.winW << "x" << c.winH << " design " << c.designW << "x" << c.designH);
        window(c.winW, c.winH);
        init(c.designW, c.designH);
        EXPECT_EQ(Kit::pixel(), c.pixel);
        EXPECT_FLOAT_EQ(Kit::pixelInverse(), 1.0f / static_cast<float>(c.pixel));
        EXPECT_EQ(Kit::getAssetSubdir(), c.folder);
        EXPECT_EQ(Kit::isHD(), c.hd);
        EXPECT_EQ(Kit::is16x9(), c.is16x9);
        EXPECT_EQ(Kit::isSmallScreen(), c.small);
        const gx::Size design = gx::Director::getInstance()->getOpenGLView()->getDesignResolutionSize();
        EXPECT_EQ(design.width, c.designW > 0 ? c.designW : c.winW);
        // The folder is stored with a trailing slash, so a search for the bare name "HD" would not
        // find it.
        const auto& order = gx::FileUtils::getInstance()->getSearchResolutionsOrder();
        EXPECT_NE(std::find(order.begin(), order.end(), std::string(c.folder) + "/"), order.end());
    }
}

TEST_F(KitDisplay, AlignSnapsToWholeGamePixelsHalvesAwayFromZero)
{
    struct Case {
        float designW, designH;
        float x, y, ax, ay;
    };
    // Snapping is round(value * pixel) / pixel. At pixel 2, 10.3 becomes 20.6, then 21, then 10.5.
    // At pixel 4, -1.125 becomes -4.5, then -5, then -1.25.
    const Case cases[] = {
        {1024, 576, 10.3f, 4.5f, 10.5f, 4.5f},
        {420, 236, 10.3f, 4.5f, 10, 5},
        {420, 236, -2.5f, -0.4f, -3, 0},
        {1920, 1080, 1.1f, -1.125f, 1.0f, -1.25f},
    };
    window(1920, 1080);
    for (const Case& c : cases) {
        init(c.designW, c.designH);
        const gx::Vec2 snapped = Kit::align(c.x, c.y);
        EXPECT_FLOAT_EQ(snapped.x, c.ax) << c.x << " at pixel " << Kit::pixel();
        EXPECT_FLOAT_EQ(snapped.y, c.ay) << c.y << " at pixel " << Kit::pixel();
        EXPECT_EQ(Kit::align(gx::Vec2(c.x, c.y)), snapped);
    }
}

TEST_F(KitDisplay, FrameBufferSizeAndLetterBoxOffset)
{
    window(1280, 720);
    // No size: the window's frame.
    Kit::setFramebufferSize(gx::Size::ZERO);
    EXPECT_EQ(Kit::getFramebufferSize().width, 1280);
    EXPECT_EQ(Kit::getFramebufferSize().height, 720);
    EXPECT_EQ(Kit::getFramebufferSizeVec2(), gx::Vec2(1280, 720));
    EXPECT_EQ(Kit::getFramebufferOffset(), gx::Vec2(0, 0));

    // A 420 x 236 buffer on a 16:9 window lacks 0.25 of a row: no offset;
    // a 420 x 200 one lacks 36.25 rows, half of them above.
    Kit::setFramebufferSize(gx::Size(420, 236));
    EXPECT_EQ(Kit::getFramebufferOffset(), gx::Vec2(0, 0));
    Kit::setFramebufferSize(gx::Size(420, 200));
    EXPECT_EQ(Kit::getFramebufferOffset(), gx::Vec2(0, 18));
    // Never more than a quarter of its height, never negative.
    Kit::setFramebufferSize(gx::Size(420, 40));
    // The full height would be 420 * 720 / 1280 = 236.25, so half the lacking rows is about 98;
    // the cap of 40 / 4 = 10 decides.
    EXPECT_EQ(Kit::getFramebufferOffset(), gx::Vec2(0, 10));
    Kit::setFramebufferSize(gx::Size(420, 400));
    EXPECT_EQ(Kit::getFramebufferOffset(), gx::Vec2(0, 0));
}

TEST_F(KitDisplay, InterfaceLengthsDoubleOnHD)
{
    window(1920, 1080);
    init(420, 236);
    EXPECT_EQ(Kit::scale(10), 10);
    // The point is scaled, then added to half the design size: 210 + 10 and 118 - 4 here, 512 + 20
    // and 288 - 8 on HD.
    EXPECT_EQ(Kit::centralize(gx::Vec2(10, -4)), gx::Vec2(220, 114));
    init(1024, 576);
    EXPECT_EQ(Kit::scale(10), 20);
    EXPECT_EQ(Kit::centralize(gx::Vec2(10, -4)), gx::Vec2(532, 280));
    EXPECT_FALSE(Kit::isRetina());
    EXPECT_EQ(Kit::getInverseContentScale(), 1.0f);
}

}  // namespace
