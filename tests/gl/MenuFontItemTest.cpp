// The text menu items: system-font items with the process-wide defaults
// (fontconfig picks a family for a name the system lacks), and an atlas-font
// item showing its text from a char map, read back.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXTexture2D.h"
#include "support/TestSupport.h"
#include "text/GXLabel.h"
#include "text/GXLabelAtlas.h"
#include "text/GXMenuItemFont.h"

namespace {

using gx::MenuItemFont;
using gltest::Rgba;
using gltest::pixelAt;

// Both tests share a temporary directory and the GL context of the base fixture. The font defaults
// are static state of MenuItemFont, so they outlive a test and have to be put back by hand.
class MenuFontItems : public gltest::GLStateFixture {
protected:
    void TearDown() override
    {
        // 32 and "Marker Felt" are the values the first test expects before it sets anything, so a
        // size left at 24 would fail it if it ran again in the same process.
        MenuItemFont::setFontSize(32);
        MenuItemFont::setFontName("Marker Felt");
        GLStateFixture::TearDown();
    }
    testsupport::TempDir _dir;
};

TEST_F(MenuFontItems, FontItemsTakeTheDefaultsInForceWhenMade)
{
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    int calls = 0;
    MenuItemFont* first = MenuItemFont::create("Play", [&](gx::Ref*) { ++calls; });
    ASSERT_NE(first, nullptr);
    // This pointer is read again after the size and name setters below, so the checks there also
    // need the item to keep the same label object.
    auto* label = dynamic_cast<gx::Label*>(first->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Marker Felt");
    EXPECT_EQ(label->getSystemFontSize(), 32.0f);
    EXPECT_GT(first->getContentSize().width, 0.0f) << "a substitute family draws the text";
    EXPECT_GT(first->getContentSize().height, 0.0f);
    first->activate();
    EXPECT_EQ(calls, 1);

    MenuItemFont::setFontSize(24);
    MenuItemFont* second = MenuItemFont::create("Play");
    EXPECT_EQ(second->getFontSizeObj(), 24);
    // The new default of 24 reaches only the item made after it; the first keeps the 32 it was
    // created with.
    EXPECT_EQ(first->getFontSizeObj(), 32);
    EXPECT_LT(second->getContentSize().height, first->getContentSize().height);

    // An item's own size relays the text and the item takes the new size.
    first->setFontSizeObj(12);
    EXPECT_EQ(label->getSystemFontSize(), 12.0f);
    EXPECT_FLOAT_EQ(first->getContentSize().height, label->getContentSize().height);
    EXPECT_LT(first->getContentSize().height, second->getContentSize().height);
    first->setFontNameObj("DejaVu Sans Mono");
    EXPECT_EQ(label->getSystemFontName(), "DejaVu Sans Mono");
}

TEST_F(MenuFontItems, AnAtlasFontItemShowsItsTextFromTheCharMap)
{
    // Cells of 8 x 8 from '0': '0' red, '1' green.
    const int w = 16;
    const int h = 8;
    std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows are packed without padding, four bytes a pixel: x 9, y 1 starts at byte (16 +
            // 9) * 4 = 100.
            unsigned char* p = &bytes[static_cast<size_t>((y * w + x) * 4)];
            // Byte 0 is red and byte 1 green, so columns 0-7 become the '0' cell and 8-15 the '1'
            // cell.
            p[x < 8 ? 0 : 1] = 255;
            p[3] = 255;
        }
    }
    ASSERT_TRUE(gltest::savePng(_dir.file("digits.png"), bytes, w, h));

    gx::MenuItemAtlasFont* item = gx::MenuItemAtlasFont::create("10", _dir.file("digits.png"), 8, 8, '0');
    ASSERT_NE(item, nullptr);
    auto* label = dynamic_cast<gx::LabelAtlas*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "10");
    // Two characters of 8 pixels each.
    EXPECT_FLOAT_EQ(item->getContentSize().width, 16.0f);
    item->setAnchorPoint(gx::Vec2::ZERO);
    gltest::drawInWindow(item);
    // x 4 falls in the first character, '1', and x 12 in the second, '0', so green comes before
    // red although the map has red first.
    EXPECT_EQ(pixelAt(4, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(12, 4), (Rgba{255, 0, 0, 255}));

    // Swapping the digits keeps the width, so the same pixel turns red only if the glyph quads
    // were rebuilt.
    item->setString("01");
    gltest::drawInWindow(item);
    EXPECT_EQ(pixelAt(4, 4), (Rgba{255, 0, 0, 255}));
}

}  // namespace
