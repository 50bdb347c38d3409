// Outline fonts, label effects and system-font labels on a real context:
// pages filled on demand by a large font (cells inside their page, never on
// top of each other), atlas sharing by configuration, the program each
// effect installs, a shadowed bitmap-font label and an outlined outline-font
// label read back, and system-font labels drawn through their text sprite.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "runtime/gxUTF8.h"
#include "support/TestSupport.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontAtlasCache.h"
#include "text/GXFontFNT.h"
#include "text/GXFontFreeType.h"
#include "text/GXLabel.h"

namespace {

using gx::FontAtlas;
using gx::FontAtlasCache;
using gx::Label;
using gx::LabelEffect;
using gx::TTFConfig;
using gltest::Rgba;
using gltest::pixelAt;

// Loaded by path, so the outline-font tests need this file installed; the system-font test asks
// for the same face by its family name instead.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One white 10 x 10 glyph "A" on a 16 x 16 page, line height 10.
const char* const kWhiteFont =
    "info face=\"White\" size=10 padding=0,0,0,0\n"
    "common lineHeight=10 base=10 scaleW=16 scaleH=16 pages=1\n"
    "page id=0 file=\"white.png\"\n"
    "chars count=1\n"
    "char id=65 x=0 y=0 width=10 height=10 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";

// Printable ASCII, Latin-1 and Latin Extended-A: more than one page at 60 pixels.
std::string manyGlyphs()
{
    // The ranges leave out the space, the control codes and the no-break space at 0xA0, none of
    // which would draw anything. They give 94 characters (0x21 to 0x7E) and 223 (0xA1 to 0x17F),
    // 317 in all.
    std::u16string text;
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        text += c;
    }
    for (char16_t c = 0xA1; c <= 0x17F; ++c) {
        text += c;
    }
    std::string utf8;
    // An ASSERT cannot be used in a function that returns a value, so a failed conversion is
    // recorded here and the caller carries on.
    EXPECT_TRUE(gx::StringUtils::UTF16ToUTF8(text, utf8));
    return utf8;
}

// Writes a one-glyph bitmap font into a temporary directory for each test and keeps the labels the
// tests make alive until TearDown. Tests pass new labels through held(), draw them with
// drawCounted() and then look at the window with pixelAt() or lit().
class TextEffects : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before going on without a usable context.
        if (HasFatalFailure()) {
            return;
        }
        // 16 x 16 pixels of four bytes, all 255: opaque white, so a drawn glyph shows exactly the
        // colour the label gives it. The size has to match scaleW and scaleH in kWhiteFont.
        std::vector<unsigned char> white(16 * 16 * 4, 255);
        ASSERT_TRUE(gltest::savePng(_dir.file("white.png"), white, 16, 16));
        // The font names its page as plain "white.png", so both files go into the same directory.
        testsupport::writeFile(_dir.file("White.fnt"), kWhiteFont);
    }
    void TearDown() override
    {
        // The order matters: the fixture's own references go first, then the pool gives up those
        // left by the create functions, then the cached bitmap-font data is dropped. The base
        // TearDown comes last, because labels and fonts own GL objects that should be freed while
        // the context is there.
        for (Label* label : _labels) {
            label->release();
        }
        _labels.clear();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        gx::FontFNT::purgeCachedData();
        GLStateFixture::TearDown();
    }
    // Takes a reference of the fixture's own, so the label outlives any clearing of the
    // autorelease pool during the test. A null label is reported as a failure but not listed,
    // which keeps TearDown's loop free of null checks.
    Label* held(Label* label)
    {
        EXPECT_NE(label, nullptr);
        if (label != nullptr) {
            label->retain();
            _labels.push_back(label);
        }
        return label;
    }
    static bool uses(Label* label, const char* program)
    {
        // Compares pointers: the cache hands out one shared program per name, so the same object
        // means the same program.
        return label->getGLProgram() == gx::GLProgramCache::getInstance()->getGLProgram(program);
    }
    static uint64_t drawCounted(gx::Node* node)
    {
        gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
        // Clearing the counters first makes the result the batches of this one draw. The picture
        // stays in the window for the pixel checks that follow.
        renderer->clearDrawStats();
        gltest::drawInWindow(node);
        return renderer->getDrawnBatches();
    }
    // Counts the pixels with a colour channel above 100 in a rectangle whose upper bounds are
    // excluded. The colour does not matter, and faint antialiased edges are not counted.
    static int lit(int fromX, int fromY, int toX, int toY)
    {
        int count = 0;
        for (int y = fromY; y < toY; ++y) {
            for (int x = fromX; x < toX; ++x) {
                const Rgba p = pixelAt(x, y);
                count += (p[0] > 100 || p[1] > 100 || p[2] > 100) ? 1 : 0;
            }
        }
        return count;
    }

    testsupport::TempDir _dir;
    // Each entry carries the one reference taken in held().
    std::vector<Label*> _labels;
};

TEST_F(TextEffects, ALargeFontFillsPagesWithCellsThatNeverOverlap)
{
    Label* label = held(Label::createWithTTF(TTFConfig(kDejaVuSans, 60), manyGlyphs()));
    ASSERT_NE(label, nullptr);
    // Lays the text out now, so the pages and letter definitions read below are complete.
    label->updateContent();
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // Fatal, because with a single page the rest would pass without testing anything about later
    // pages.
    ASSERT_GE(atlas->getPageCount(), 2) << "these glyphs at 60 pixels need more than one page";
    EXPECT_EQ(label->getPageAtlases().size(), static_cast<size_t>(atlas->getPageCount()));

    struct Cell {
        int page;
        gx::Rect rect;
    };
    std::vector<Cell> cells;
    for (const auto& entry : atlas->getLetterDefinitions()) {
        const gx::FontLetterDefinition& d = entry.second;
        // A glyph the font lacks, or one without width, takes up no cell and would only confuse
        // the overlap check.
        if (!d.valid || d.width == 0) {
            continue;
        }
        EXPECT_GE(d.u, 0);
        EXPECT_GE(d.v, 0);
        // u and v are in pixels here, not fractions of the page, so a cell must end by 512, the
        // page's side. The cast prints the character as its code.
        EXPECT_LE(d.u + d.width, 512.0f) << static_cast<int>(entry.first);
        EXPECT_LE(d.v + d.height, 512.0f) << static_cast<int>(entry.first);
        cells.push_back({d.textureIndex, gx::Rect(d.u, d.v, d.width, d.height)});
    }
    // Of the 317 characters asked for, some may be skipped above; the bound leaves room for that
    // but still fails if many glyphs are missing.
    EXPECT_GT(cells.size(), 250u);
    int overlaps = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Starting at i + 1 visits each pair once and never compares a cell with itself.
        for (size_t j = i + 1; j < cells.size(); ++j) {
            const gx::Rect& a = cells[i].rect;
            const gx::Rect& b = cells[j].rect;
            // Cells overlap only on the same page and in both directions. The comparisons are
            // strict, so neighbours that share an edge pass: with x from 0 to 10 and 10 to 20, 10
            // < 10 is false.
            if (cells[i].page == cells[j].page && a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() &&
                a.getMinY() < b.getMaxY() && b.getMinY() < a.getMaxY()) {
                ++overlaps;
            }
        }
    }
    EXPECT_EQ(overlaps, 0);
    // Letters of later pages are laid out and drawn from their own page.
    EXPECT_GE(drawCounted(label), 2u);
}

TEST_F(TextEffects, AtlasesAreSharedByConfigurationAndAnOutlineDropsTheField)
{
    // Asks for a distance field and an outline of 2 together. The outline wins, so clearing the
    // flag afterwards describes the same atlas and the second request must return the first one's
    // object.
    TTFConfig outlined(kDejaVuSans, 24, gx::GlyphCollection::DYNAMIC, nullptr, true, 2);
    FontAtlas* a = FontAtlasCache::getFontAtlasTTF(&outlined);
    outlined.distanceFieldEnabled = false;
    FontAtlas* b = FontAtlasCache::getFontAtlasTTF(&outlined);
    TTFConfig field(kDejaVuSans, 24, gx::GlyphCollection::DYNAMIC, nullptr, true, 0);
    FontAtlas* c = FontAtlasCache::getFontAtlasTTF(&field);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The outlined atlas has two channels per pixel, the distance field only one.
    EXPECT_EQ(a->getTexture(0)->getPixelFormat(), gx::Texture2D::PixelFormat::AI88);
    EXPECT_EQ(c->getTexture(0)->getPixelFormat(), gx::Texture2D::PixelFormat::A8);
    auto* font = static_cast<gx::FontFreeType*>(c->getFont());
    EXPECT_TRUE(font->isDistanceFieldEnabled());
    // Every successful request took a reference, so a and b are released separately although they
    // are the same atlas.
    FontAtlasCache::releaseFontAtlas(a);
    FontAtlasCache::releaseFontAtlas(b);
    FontAtlasCache::releaseFontAtlas(c);

    // A font that cannot be opened gives null from the cache, and the label's create function
    // passes that on instead of returning an empty label.
    TTFConfig missing("/no/such.ttf", 24);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&missing), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", "/no/such.ttf", 12), nullptr);
}

TEST_F(TextEffects, EachEffectInstallsItsProgram)
{
    Label* bitmap = held(Label::createWithBMFont(_dir.file("White.fnt"), "A"));
    // Starts from a label without effects. For a bitmap font only the shadow changes the program;
    // the outline below changes just the recorded effect type.
    bitmap->disableEffect(LabelEffect::ALL);
    EXPECT_TRUE(uses(bitmap, gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    bitmap->enableShadow(gx::Color4B::BLUE, gx::Size(2, -2));
    EXPECT_TRUE(uses(bitmap, gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    bitmap->enableOutline(gx::Color4B::RED, 3);
    EXPECT_TRUE(uses(bitmap, gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)) << "bitmap fonts only record it";
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::OUTLINE);
    bitmap->enableGlow(gx::Color4B::RED);
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::OUTLINE) << "no glow without an outline font";
    // The outline is still recorded at this point, yet the program goes back to the plain one,
    // since only the shadow had changed it.
    bitmap->disableEffect(LabelEffect::SHADOW);
    EXPECT_TRUE(uses(bitmap, gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

    Label* outline = held(Label::createWithTTF("Hi", kDejaVuSans, 24));
    EXPECT_EQ(outline->getLabelKind(), Label::LabelKind::TTF);
    EXPECT_TRUE(uses(outline, gx::GLProgram::SHADER_NAME_LABEL_NORMAL));
    // The outline is part of the font configuration, so switching it on or off also changes
    // outlineSize, between 2 and 0 here.
    outline->enableOutline(gx::Color4B::BLUE, 2);
    EXPECT_TRUE(uses(outline, gx::GLProgram::SHADER_NAME_LABEL_OUTLINE));
    EXPECT_EQ(outline->getTTFConfig().outlineSize, 2);
    outline->disableEffect(LabelEffect::OUTLINE);
    EXPECT_TRUE(uses(outline, gx::GLProgram::SHADER_NAME_LABEL_NORMAL));
    EXPECT_EQ(outline->getTTFConfig().outlineSize, 0);
    // The glow is drawn from a distance field, so enabling it turns the field on in the
    // configuration.
    outline->enableGlow(gx::Color4B::YELLOW);
    EXPECT_TRUE(uses(outline, gx::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    EXPECT_TRUE(outline->getTTFConfig().distanceFieldEnabled);
    // Removing the glow leaves the distance field on, so the label ends with the field's normal
    // program and not the one it started with.
    outline->disableEffect(LabelEffect::GLOW);
    EXPECT_TRUE(uses(outline, gx::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
}

TEST_F(TextEffects, AShadowedBitmapLabelDrawsTheShadowFirstThenTheText)
{
    Label* label = held(Label::createWithBMFont(_dir.file("White.fnt"), "A"));
    // With the anchor in the corner, the 10 x 10 glyph covers 20 to 30 in x and y, so (25, 25) is
    // inside it.
    label->setAnchorPoint(gx::Vec2::ZERO);
    label->setPosition(20, 20);
    EXPECT_EQ(drawCounted(label), 1u);
    EXPECT_EQ(pixelAt(25, 25), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(lit(35, 5, 45, 15), 0);

    // Blue, offset (15, -15) and overlapping the text by (5, -5).
    label->enableShadow(gx::Color4B(0, 0, 255, 255), gx::Size(5, -5));
    // Two batches, shadow and text. Moved by (5, -5), the shadow covers x 25 to 35 and y 15 to 25:
    // (27, 17) is in the shadow only, (22, 28) in the text only and (27, 23) in both, where white
    // proves that the text came second.
    EXPECT_EQ(drawCounted(label), 2u);
    EXPECT_EQ(pixelAt(27, 17), (Rgba{0, 0, 255, 255})) << "the shadow where the text is not";
    EXPECT_EQ(pixelAt(22, 28), (Rgba{255, 255, 255, 255})) << "the text, alone";
    EXPECT_EQ(pixelAt(27, 23), (Rgba{255, 255, 255, 255})) << "the text over its shadow";
    EXPECT_EQ(label->getDisplayedColor(), gx::Color3B::WHITE) << "the label's colour comes back";

    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_EQ(drawCounted(label), 1u);
    // The spot shows the black background again, so nothing of the earlier frame is left.
    EXPECT_EQ(pixelAt(27, 17), (Rgba{0, 0, 0, 255}));
}

TEST_F(TextEffects, AnOutlinedLabelDrawsEachPageTwice)
{
    Label* label = held(Label::createWithTTF("H", kDejaVuSans, 40));
    label->setAnchorPoint(gx::Vec2::ZERO);
    label->setTextColor(gx::Color4B::RED);
    EXPECT_EQ(drawCounted(label), 1u);
    const int red = lit(0, 0, 64, 64);
    EXPECT_GT(red, 50) << "the H is drawn in the text colour";
    // lit() accepts any colour, so this looks for one nearly pure red pixel and stops at the
    // first.
    bool anyRed = false;
    for (int x = 0; x < 64 && !anyRed; ++x) {
        for (int y = 0; y < 64 && !anyRed; ++y) {
            const Rgba p = pixelAt(x, y);
            anyRed = p[0] > 200 && p[1] < 50 && p[2] < 50;
        }
    }
    EXPECT_TRUE(anyRed);

    label->enableOutline(gx::Color4B::BLUE, 2);
    // The single page is now drawn once for the ring and once for the letter. Red text cannot
    // satisfy the search below, which wants little red.
    EXPECT_EQ(drawCounted(label), 2u);
    bool anyBlue = false;
    for (int x = 0; x < 64 && !anyBlue; ++x) {
        for (int y = 0; y < 64 && !anyBlue; ++y) {
            const Rgba p = pixelAt(x, y);
            anyBlue = p[2] > 200 && p[0] < 50;
        }
    }
    EXPECT_TRUE(anyBlue) << "the ring shows in the outline colour";
}

TEST_F(TextEffects, PurgedPagesAreRebuiltForTheirLabels)
{
    Label* label = held(Label::createWithTTF(TTFConfig(kDejaVuSans, 60), manyGlyphs()));
    label->updateContent();
    FontAtlas* before = label->getFontAtlas();
    ASSERT_NE(before, nullptr);
    ASSERT_GE(before->getPageCount(), 2);
    // Kept to check that the rebuild reuses the letter's sprite, so a pointer a caller holds stays
    // good.
    gx::Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);

    FontAtlasCache::purgeCachedData();
    FontAtlas* after = label->getFontAtlas();
    ASSERT_NE(after, nullptr);
    // Exactly one reference: the label owns its atlas, and the purge has neither leaked a
    // reference nor dropped one too many.
    EXPECT_EQ(after->getReferenceCount(), 1u);
    label->updateContent();
    EXPECT_GE(after->getPageCount(), 2);
    EXPECT_EQ(label->getLetter(0), letter);
    EXPECT_GE(drawCounted(label), 2u);
}

TEST_F(TextEffects, SystemFontLabelsDrawThroughATextSprite)
{
    Label* two = held(Label::createWithSystemFont("a\nb", "DejaVu Sans", 20));
    EXPECT_EQ(two->getStringNumLines(), 2);
    // A newline at the end does not start another line. The text is one texture, so there are no
    // letter sprites to hand out either.
    Label* one = held(Label::createWithSystemFont("a\n", "DejaVu Sans", 20));
    EXPECT_EQ(one->getStringNumLines(), 1);
    EXPECT_EQ(one->getLetter(0), nullptr);

    Label* label = held(Label::createWithSystemFont("HH", "DejaVu Sans", 30));
    // A copy, to compare with the size after the font shrinks.
    const gx::Size size = label->getContentSize();
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_EQ(label->getLabelKind(), Label::LabelKind::STRING_TEXTURE);
    EXPECT_GT(size.width, 20.0f);
    EXPECT_GT(size.height, 20.0f);
    label->setAnchorPoint(gx::Vec2::ZERO);
    // Only the pixels matter here, so the batch count is ignored.
    drawCounted(label);
    EXPECT_GT(lit(0, 0, 64, 64), 50);

    // A new size lays the text out again before its size is read.
    label->setSystemFontSize(15);
    EXPECT_LT(label->getContentSize().width, size.width);

    // A shadow makes a second sprite at the offset.
    label->enableShadow(gx::Color4B::BLUE, gx::Size(3, -3));
    ASSERT_NE(label->getShadowSprite(), nullptr);
    EXPECT_EQ(label->getShadowSprite()->getPosition(), gx::Vec2(3, -3));
}

}  // namespace
