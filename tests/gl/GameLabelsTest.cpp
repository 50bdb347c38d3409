// Labels made by the toolkit on a real context: fonts applied from a font
// description, alignment by anchor point, letters spread and tightened, and
// the spacing suggested for long labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "renderer/GXTexture2D.h"
#include "support/TestSupport.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontFNT.h"
#include "text/GXLabel.h"

namespace {

// a, b and c 4 wide with advance 5; a blank advances 5.
const char* const kFont =
    "common lineHeight=8 base=6 scaleW=16 scaleH=8 pages=1\n"
    "page id=0 file=\"letters.png\"\n"
    "chars count=4\n"
    "char id=97 x=0 y=0 width=4 height=6 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
    "char id=98 x=4 y=0 width=4 height=6 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
    "char id=99 x=8 y=0 width=4 height=6 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n";

// Each test works with a font built on the spot: a white page and its description go into the
// test's own folder, and labels made from them hang under one parent node. Since every letter of
// that font has the same size and advance, the positions and widths expected below can be worked
// out by hand.
class GameLabelsTest : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so without this
        // check the set-up would go on with no window.
        if (HasFatalFailure()) {
            return;
        }
        // Four bytes a pixel for 16 by 8 pixels, the page size that kFont declares; the file name
        // below must match its page line too.
        const std::vector<unsigned char> white(16 * 8 * 4, 255);
        ASSERT_TRUE(gltest::savePng(_dir.file("letters.png"), white, 16, 8));
        testsupport::writeFile(_dir.file("Letters.fnt"), kFont);
        _file = _dir.file("Letters.fnt");
        _parent = gx::Node::create();
        // Our own reference, so that clearing the autorelease pool can't free the parent during a
        // test.
        _parent->retain();
    }
    void TearDown() override
    {
        // Still null when the set-up stopped early.
        if (_parent != nullptr) {
            _parent->release();
        }
        // The base teardown clears the pool as well, but only after the purge below; doing it here
        // lets go of autoreleased labels before the cached font data.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        gx::FontFNT::purgeCachedData();
        GLStateFixture::TearDown();
    }
    FontDesc font(float scale, bool antiAlias) const { return FontDesc{_file, scale, 0, 0, antiAlias, false}; }
    gx::Label* make(const std::string& text, const gx::Vec2& anchor)
    {
        // The one depth of 2.5 is expected back as global order 2.5 and local order 2.
        return Kit::label(_parent, font(1, false), text, gx::Vec2(3, 4), anchor, 2.5f);
    }
    // Each letter's x, by UTF-16 index (NaN where there is no letter).
    static std::vector<float> letterXs(gx::Label* label, int count)
    {
        std::vector<float> xs;
        for (int i = 0; i < count; ++i) {
            gx::Sprite* letter = label->getLetter(i);
            // -999 marks an index without a letter; the spacing test skips such entries by
            // comparing with the same number.
            xs.push_back(letter != nullptr ? letter->getPositionX() : -999.0f);
        }
        return xs;
    }

    testsupport::TempDir _dir;
    std::string _file;
    gx::Node* _parent = nullptr;
};

TEST_F(GameLabelsTest, LabelsTakeTheFontAndAlignByTheirAnchorPoint)
{
    struct Case {
        gx::Vec2 anchor;
        gx::TextHAlignment h;
        gx::TextVAlignment v;
    };
    // Between them the three anchors use 0, 0.5 and 1 once on each axis, so three labels cover
    // every expected alignment.
    const Case cases[] = {
        {gx::Vec2(1, 0.5f), gx::TextHAlignment::RIGHT, gx::TextVAlignment::CENTER},
        {gx::Vec2(0, 0), gx::TextHAlignment::LEFT, gx::TextVAlignment::BOTTOM},
        {gx::Vec2(0.5f, 1), gx::TextHAlignment::CENTER, gx::TextVAlignment::TOP},
    };
    for (const Case& c : cases) {
        gx::Label* label = make("abc", c.anchor);
        EXPECT_EQ(label->getHorizontalAlignment(), c.h) << c.anchor.x;
        EXPECT_EQ(label->getVerticalAlignment(), c.v) << c.anchor.y;
        EXPECT_EQ(label->getString(), "abc");
        EXPECT_EQ(label->getPosition(), gx::Vec2(3, 4));
        EXPECT_EQ(label->getParent(), _parent);
        EXPECT_EQ(label->getLocalZOrder(), 2);
        EXPECT_FLOAT_EQ(label->getGlobalZOrder(), 2.5f);
        EXPECT_EQ(label->getCameraMask(), Kit::getCameraFlag());
        ASSERT_NE(label->getFontAtlas(), nullptr);
    }

    gx::Label* smooth = Kit::label(_parent, font(2, true), "ab", gx::Vec2::ZERO, gx::Vec2::ZERO, 0);
    EXPECT_FLOAT_EQ(smooth->getScale(), 2.0f);
    for (const auto& page : smooth->getFontAtlas()->getTextures()) {
        EXPECT_TRUE(page.second->isAntialiased());
    }
    // Same file, now without smoothing: the pages must be switched back. This also leaves the
    // scale at 1, which the last check relies on.
    Kit::setFont(smooth, font(1, false));
    for (const auto& page : smooth->getFontAtlas()->getTextures()) {
        EXPECT_FALSE(page.second->isAntialiased());
    }

    // A font file that does not exist leaves the label as it was.
    const FontDesc missing{"NoSuchFont.fnt", 3, 0, 0, true, false};
    gx::Label* plain = Kit::label(_parent, missing, "", gx::Vec2::ZERO, gx::Vec2::ZERO, 0);
    EXPECT_EQ(plain->getFontAtlas(), nullptr);
    EXPECT_FLOAT_EQ(plain->getScale(), 1.0f);
    // The missing font asks for scale 3, so a scale still at 1 shows that nothing of it was
    // applied.
    Kit::setFont(smooth, missing);
    EXPECT_FLOAT_EQ(smooth->getScale(), 1.0f);
}

TEST_F(GameLabelsTest, SpacingMovesLettersAwayFromTheAnchoredEnd)
{
    struct Case {
        const char* text;
        float anchorX;
        float spacing;
        std::vector<float> moves;  // per UTF-16 index; blanks have no letter
    };
    // With spacing 2, c in "abc" moves 4, but b in "a b" moves 6, as a blank widens by twice the
    // spacing. Anchored right, the last letter stays and a moves by -4. Each line starts afresh:
    // after the break b stays and c moves by -1.
    const std::vector<Case> cases = {
        {"abc", 0, 2, {0, 2, 4}},
        {"a b", 0, 2, {0, 0, 6}},
        {"abc", 1, 2, {-4, -2, 0}},
        {"ab\nbc", 0, -1, {0, -1, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        gx::Label* label = make(c.text, gx::Vec2(c.anchorX, 0));
        const int n = static_cast<int>(c.moves.size());
        // Read before the spacing changes; only differences are compared, so where the label first
        // placed its letters doesn't matter.
        const std::vector<float> before = letterXs(label, n);
        Kit::changeSpacing(label, c.spacing);
        const std::vector<float> after = letterXs(label, n);
        for (int i = 0; i < n; ++i) {
            if (before[i] == -999.0f) {
                continue;
            }
            EXPECT_FLOAT_EQ(after[i] - before[i], c.moves[i]) << c.text << " letter " << i;
        }
    }
}

// The advances add up to 15, 30 and 45 points, about 23, 47 and 70 percent of the window's width.
TEST_F(GameLabelsTest, LongLabelsGetTighterSpacing)
{
    // The test window is 64 points wide; each letter advances 5.
    EXPECT_FLOAT_EQ(Kit::suggestSpacing(make("abc", gx::Vec2::ZERO)), 0.0f);
    EXPECT_FLOAT_EQ(Kit::suggestSpacing(make("abcabc", gx::Vec2::ZERO)), -1.0f);
    EXPECT_FLOAT_EQ(Kit::suggestSpacing(make("abcabcabc", gx::Vec2::ZERO)), -1.5f);
}

}  // namespace
