// Bitmap fonts on a real context: atlases built from .fnt files and shared by
// reference count, labels laid out on a small fixture font (letter positions,
// line widths, content size per alignment, wrapping, clipping), letter
// sprites, colours, and "AB" drawn from solid-colour glyphs and read back.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/gxUTF8.h"
#include "support/TestSupport.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontAtlasCache.h"
#include "text/GXFontFNT.h"
#include "text/GXLabel.h"

namespace {

using gx::FontAtlas;
using gx::FontAtlasCache;
using gx::Label;
using gx::Size;
using gx::TextHAlignment;
using gx::TextVAlignment;
using gx::Vec2;
using gltest::pixelAt;
using gltest::Rgba;

// Glyph cells on a 32 x 16 page, all 10 high, yoffset 2, line height 20:
// A red 10 wide (advance 10), B green 8 wide (xoffset 1, advance 10),
// V blue 10 wide (advance 10), space empty (advance 6), hiragana "a" 4 wide
// (advance 5); A then V kerns by -2.
const char* const kLayoutFont =
    "info face=\"Fixture\" size=10 padding=0,0,0,0\n"
    "common lineHeight=20 base=16 scaleW=32 scaleH=16 pages=1\n"
    "page id=0 file=\"glyphs.png\"\n"
    "chars count=5\n"
    "char id=65 x=0 y=0 width=10 height=10 xoffset=0 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=66 x=10 y=0 width=8 height=10 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=86 x=18 y=0 width=10 height=10 xoffset=0 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
    "char id=12354 x=28 y=0 width=4 height=10 xoffset=0 yoffset=2 xadvance=5 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2\n";

// Each test gets its own folder with the glyph page and the layout font on disk. Labels made
// through label() are owned by the fixture, and TearDown checks that the number of cached atlases
// is back where it was, so a test that takes an atlas itself must give it back.
class LabelFixture : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is asked for
        // here before anything that needs the context runs.
        if (HasFatalFailure()) {
            return;
        }
        // Tests compare against this count rather than against zero, so an atlas that was already
        // cached does not upset them.
        _atlasesBefore = FontAtlasCache::getAtlasCount();
        writeGlyphImage(_dir.file("glyphs.png"));
        testsupport::writeFile(_dir.file("Layout.fnt"), kLayoutFont);
        _font = _dir.file("Layout.fnt");
    }
    void TearDown() override
    {
        // The order matters: the fixture's references go first, then the pool drops those left
        // from creation. Only then are the labels gone and their atlases given back, which the
        // count below relies on.
        for (Label* label : _labels) {
            label->release();
        }
        _labels.clear();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(FontAtlasCache::getAtlasCount(), _atlasesBefore) << "an atlas outlived its labels";
        gx::FontFNT::purgeCachedData();
        GLStateFixture::TearDown();
    }

    // Fills the top ten rows of the page: columns 0 to 9 red, 10 to 17 green and 18 to 27 blue,
    // matching the cells of A, B and V in the font text. The rest, the hiragana's cell included,
    // stays transparent, so that glyph serves layout tests but would show nothing when drawn.
    static void writeGlyphImage(const std::string& path)
    {
        const int w = 32, h = 16;
        std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4), 0);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 28; ++x) {
                unsigned char* p = &bytes[static_cast<size_t>((y * w + x) * 4)];
                // Picks the colour channel from the column: x = 12 is not below 10 but is below
                // 18, so channel 1, green, is set.
                p[x < 10 ? 0 : x < 18 ? 1 : 2] = 255;
                p[3] = 255;
            }
        }
        ASSERT_TRUE(gltest::savePng(path, bytes, w, h));
    }

    // A label of the fixture font held by the test.
    Label* label(const std::string& text)
    {
        Label* made = Label::createWithBMFont(_font, text);
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // here and null is returned. Callers check for null themselves before using the label.
        EXPECT_NE(made, nullptr);
        if (made != nullptr) {
            // The extra reference keeps the label alive when a test clears the pool. It is paired
            // with the release in TearDown through the entry in _labels.
            made->retain();
            _labels.push_back(made);
        }
        return made;
    }

    // Returns a copy of the quads on the label's first page, so a result taken earlier keeps its
    // old values when the label changes. Call it again to see the new state.
    static std::vector<gx::V3F_C4B_T2F_Quad> quads(Label* label)
    {
        label->getContentSize();  // lays the text out
        gx::TextureAtlas* atlas = label->getPageAtlases().at(0);
        // The two pointers are taken as the start and end of a range, not as two elements, since a
        // pointer does not convert to a quad.
        return {atlas->getQuads(), atlas->getQuads() + atlas->getTotalQuads()};
    }

    // Draws the label with its points as the window's pixels, its transform
    // marked changed as a parent that moved would mark it.
    static void drawInWindow(gx::Node* node) { gltest::drawInWindow(node, gx::FLAGS_TRANSFORM_DIRTY); }

    testsupport::TempDir _dir;
    std::string _font;
    // Holds one reference per entry. A test that releases a label by hand must clear this list
    // first, or TearDown would release the label a second time.
    std::vector<Label*> _labels;
    size_t _atlasesBefore = 0;
};

const Rgba kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

// ---- atlases ----------------------------------------------------------------------------

TEST_F(LabelFixture, AtlasHoldsTheFileGlyphsUnderTheirUTF16Codes)
{
    // The second glyph's code does not fit in 16 bits: it is kept under 70000 - 65536 = 4464. Its
    // line also leaves out the page and channel, which must not stop it from loading.
    testsupport::writeFile(_dir.file("Codes.fnt"),
                           "common lineHeight=14\npage id=0 file=\"glyphs.png\"\n"
                           "char id=65 x=10 y=20 width=8 height=12 xoffset=-1 yoffset=3 xadvance=9 page=0 chnl=15\n"
                           "char id=70000 x=1 y=2 width=3 height=4 xoffset=0 yoffset=0 xadvance=5\n"
                           "char id=66 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=0\n");
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(_dir.file("Codes.fnt"));
    ASSERT_NE(atlas, nullptr);
    gx::FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_EQ(a.u, 10);
    EXPECT_EQ(a.v, 20);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.height, 12);
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 3);
    EXPECT_EQ(a.xAdvance, 9);
    EXPECT_EQ(a.textureIndex, 0);
    EXPECT_TRUE(a.valid);
    gx::FontLetterDefinition cut;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(static_cast<char16_t>(4464), cut));  // 70000 & 0xFFFF
    EXPECT_EQ(cut.xAdvance, 5);
    gx::FontLetterDefinition untouched;
    // A value no glyph here has, so the check below shows that a failed lookup leaves the caller's
    // definition as it was.
    untouched.xAdvance = 77;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'Z', untouched));
    EXPECT_EQ(untouched.xAdvance, 77);
    EXPECT_EQ(atlas->getLineHeight(), 14);
    ASSERT_EQ(atlas->getPageCount(), 1);
    // Adding the same path again gives the texture already cached, so equal pointers mean the
    // atlas uses the shared texture and not a copy of its own.
    EXPECT_EQ(atlas->getTexture(0), gx::Director::getInstance()->getTextureCache()->addImage(_dir.file("glyphs.png")));
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"AZ"));

    atlas->setAliasTexParameters();
    EXPECT_FALSE(atlas->isAntialiased());
    GLint filter = 0;
    // The filter is read from whatever texture is bound, so the atlas's page is bound directly
    // through GL. The engine's record of the bound texture does not see this, which is why that
    // record is invalidated once the binding is undone.
    glBindTexture(GL_TEXTURE_2D, atlas->getTexture(0)->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    atlas->setAntiAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    gx::GL::invalidateStateCache();
    // No label stands behind this atlas: the reference came from the direct request above and has
    // to be returned here, or the count in TearDown would be one too high.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

TEST_F(LabelFixture, FontsThatCannotBeUsedGiveNoAtlas)
{
    // Each font written here has one flaw: no line height, an image that is not there, or no
    // glyphs. The fourth name in the loop is never written at all.
    testsupport::writeFile(_dir.file("NoHeight.fnt"),
                           "common lineHeight=0\npage id=0 file=\"glyphs.png\"\nchar id=65 xadvance=1\n");
    testsupport::writeFile(_dir.file("NoImage.fnt"),
                           "common lineHeight=9\npage id=0 file=\"absent.png\"\nchar id=65 xadvance=1\n");
    testsupport::writeFile(_dir.file("NoGlyphs.fnt"), "common lineHeight=9\npage id=0 file=\"glyphs.png\"\n");
    for (const char* name : {"NoHeight.fnt", "NoImage.fnt", "NoGlyphs.fnt", "Missing.fnt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(_dir.file(name)), nullptr);
        // Checked on each round, so a load that fails halfway cannot leave an entry in the cache
        // unnoticed.
        EXPECT_EQ(FontAtlasCache::getAtlasCount(), _atlasesBefore);
    }
    forgetLines();  // the texture cache names the absent image
}

TEST_F(LabelFixture, ImageIsLoadedBesideARelativeFntName)
{
    std::filesystem::create_directories(_dir.file("fonts/sub"));
    writeGlyphImage(_dir.file("fonts/sub/Font.png"));
    // The page name is relative to the folder of the .fnt file, not to the search path: "fonts/"
    // and "sub/Font.png" give fonts/sub/Font.png, the full path under which the texture is looked
    // up below.
    testsupport::writeFile(_dir.file("fonts/Main.fnt"),
                           "common lineHeight=9\npage id=0 file=\"sub/Font.png\"\nchar id=65 xadvance=1\n");
    gx::FileUtils::getInstance()->addSearchPath(_dir.path(), true);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT("fonts/Main.fnt");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(0),
              gx::Director::getInstance()->getTextureCache()->getTextureForKey(_dir.file("fonts/sub/Font.png")));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

TEST_F(LabelFixture, LabelsOfOneFontShareOneAtlasUntilTheLastGoes)
{
    Label* first = label("AB");
    Label* second = label("BA");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    FontAtlas* atlas = first->getFontAtlas();
    EXPECT_EQ(second->getFontAtlas(), atlas);
    EXPECT_EQ(atlas->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _atlasesBefore + 1);
    // Another offset for the same file gets the atlas made with the first.
    FontAtlas* again = FontAtlasCache::getFontAtlasFNT(_font, Vec2(5, 5));
    EXPECT_EQ(again, atlas);
    // The request above took a reference even though the atlas existed, raising the count from 2
    // to 3. This returns it, so the two labels are again the only holders when the releases are
    // counted.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(again));
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));

    // From here the test releases the labels itself, so the fixture must forget them. The pool is
    // cleared as well, since a reference left in it would keep a label, and with it the atlas,
    // alive past release().
    _labels.clear();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    first->release();
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    second->release();
    // The second release destroyed the atlas, so the pointer to it must not be used any more. The
    // cache's count is asked instead.
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _atlasesBefore);
    // The next label builds a fresh atlas.
    Label* third = label("A");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getFontAtlas()->getReferenceCount(), 1u);
}

TEST_F(LabelFixture, PurgesLeaveBitmapFontAtlasesInPlaceForListeningLabels)
{
    Label* text = label("AB");
    ASSERT_NE(text, nullptr);
    FontAtlas* atlas = text->getFontAtlas();
    // Lays the text out before the events are sent, so there are two quads that a purge could
    // lose.
    text->getContentSize();
    // Only fonts that render on demand answer a purge; a bitmap-font label
    // keeps its atlas and its quads when the pair of events goes by.
    gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchCustomEvent(FontAtlas::CMD_PURGE_FONTATLAS, atlas);
    dispatcher->dispatchCustomEvent(FontAtlas::CMD_RESET_FONTATLAS, atlas);
    gx::Director::getInstance()->purgeCachedData();
    EXPECT_EQ(text->getFontAtlas(), atlas);
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _atlasesBefore + 1);
    EXPECT_EQ(text->getPageAtlases().at(0)->getTotalQuads(), 2);
    forgetLines();  // the purge lists the texture cache
}

TEST_F(LabelFixture, LabelOutlivesADirectorResetOfItsListeners)
{
    Label* text = label("AB");
    ASSERT_NE(text, nullptr);
    gx::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
    // As the label is released by hand below, the fixture's entry and the pool's reference have to
    // go first, so that the release really destroys it.
    _labels.clear();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    text->release();  // removes listeners the dispatcher already dropped
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _atlasesBefore);
}

// ---- layout -----------------------------------------------------------------------------

struct Placed {
    // Positions are measured from the top left of the text, with y going down as negative numbers.
    // B at the start of the second line is at x = 1, its xoffset, and y = -(20 + 2) = -22, one
    // line height plus its yoffset.
    float x, y;
    int line;
};

TEST_F(LabelFixture, LayoutPlacesLettersBreaksLinesAndSizesTheContent)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::function<void(Label*)> setUp;
        // Indices count UTF-16 units of the text. Line breaks, a CR and characters the font lacks
        // are skipped, but a space counts as placed: "A\r\nB" gives 0 and 3.
        std::vector<int> valid;  // indices of placed letters, in order
        std::vector<Placed> placed;
        // One entry per line, measured to the right edge of the last glyph and not to the pen:
        // "AB" is 11 + 8 = 19, though the advances add up to 20. A space has no width but moves
        // that edge to its own position, so "AB " is 20.
        std::vector<float> widths;
        Size content;
    };
    auto none = [](Label*) {};
    // In the kerning case V starts at 10 - 2 = 8 and ends at 18. An additional kerning of -2 puts
    // B at 10 - 2 + 1 = 9, so that line ends at 17.
    const std::vector<Case> cases = {
        {"two letters", u"AB", none, {0, 1}, {{0, -2, 0}, {11, -2, 0}}, {19}, Size(19, 20)},
        {"kerning pulls V to A", u"AV", none, {0, 1}, {{0, -2, 0}, {8, -2, 0}}, {18}, Size(18, 20)},
        {"additional kerning", u"AB", [](Label* l) { l->setAdditionalKerning(-2); }, {0, 1},
         {{0, -2, 0}, {9, -2, 0}}, {17}, Size(17, 20)},
        {"newline", u"A\nB", none, {0, 2}, {{0, -2, 0}, {1, -22, 1}}, {10, 9}, Size(10, 40)},
        {"trailing newline adds a line", u"AB\n", none, {0, 1}, {{0, -2, 0}, {11, -2, 0}}, {19, 0}, Size(19, 40)},
        {"CR before LF takes no room", u"A\r\nB", none, {0, 3}, {{0, -2, 0}, {1, -22, 1}}, {10, 9}, Size(10, 40)},
        {"a missing glyph takes no room", u"AzB", none, {0, 2}, {{0, -2, 0}, {11, -2, 0}}, {19}, Size(19, 20)},
        {"line spacing", u"A\nB", [](Label* l) { l->setLineSpacing(5); }, {0, 2}, {{0, -2, 0}, {1, -27, 1}},
         {10, 9}, Size(10, 45)},
        {"word wrap moves the word that does not fit", u"AB AB", [](Label* l) { l->setMaxLineWidth(25); },
         {0, 1, 2, 3, 4}, {{0, -2, 0}, {11, -2, 0}, {20, 0, 0}, {0, -22, 1}, {11, -22, 1}}, {20, 19}, Size(20, 40)},
        {"an over-long word stands alone and sticks out", u"B AAAA", [](Label* l) { l->setMaxLineWidth(15); },
         {0, 1, 2, 3, 4, 5}, {{1, -2, 0}, {10, 0, 0}, {0, -22, 1}, {10, -22, 1}, {20, -22, 1}, {30, -22, 1}},
         {10, 40}, Size(40, 40)},
        {"character wrap breaks inside a word",
         u"AAAA",
         [](Label* l) {
             l->setMaxLineWidth(25);
             // Without this, the four letters would be one word too long for the line and would
             // stick out, as in the case above. With it, the third A, which would end at 30, goes
             // to the next line.
             l->setLineBreakWithoutSpace(true);
         },
         {0, 1, 2, 3}, {{0, -2, 0}, {10, -2, 0}, {0, -22, 1}, {10, -22, 1}}, {20, 20}, Size(20, 40)},
        {"CJK breaks between characters in word mode", u"\u3042\u3042\u3042\u3042",
         [](Label* l) { l->setMaxLineWidth(12); }, {0, 1, 2, 3},
         {{0, -2, 0}, {5, -2, 0}, {0, -22, 1}, {5, -22, 1}}, {9, 9}, Size(9, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string utf8;
        ASSERT_TRUE(gx::StringUtils::UTF16ToUTF8(c.text, utf8));
        Label* text = label(utf8);
        ASSERT_NE(text, nullptr);
        c.setUp(text);
        // Asking for the size runs the layout. The line widths, line count and letter records read
        // below are its results, so this has to come first.
        EXPECT_EQ(text->getContentSize().width, c.content.width);
        EXPECT_EQ(text->getContentSize().height, c.content.height);
        EXPECT_EQ(text->getLineWidths(), c.widths);
        EXPECT_EQ(text->getStringNumLines(), static_cast<int>(c.widths.size()));
        std::vector<int> valid;
        std::vector<Placed> placed;
        for (int i = 0; i < text->getStringLength(); ++i) {
            const Label::LetterInfo& info = text->getLetterInfos()[static_cast<size_t>(i)];
            if (info.valid) {
                valid.push_back(i);
                placed.push_back({info.positionX, info.positionY, info.lineIndex});
            }
        }
        EXPECT_EQ(valid, c.valid);
        // Stops here when the counts differ, because the loop reads both lists with one index.
        ASSERT_EQ(placed.size(), c.placed.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].x, c.placed[i].x) << "letter " << i;
            EXPECT_EQ(placed[i].y, c.placed[i].y) << "letter " << i;
            EXPECT_EQ(placed[i].line, c.placed[i].line) << "letter " << i;
        }
    }
}

TEST_F(LabelFixture, ContentScaleHalvesPenPositionsButNotSpacingOrWidth)
{
    gx::Director::getInstance()->setContentScaleFactor(2);
    Label* text = label("A\nB");
    ASSERT_NE(text, nullptr);
    text->setLineSpacing(3);
    // A width equal to the limit does not wrap: 0.5 + 4 is exactly 4.5. A, 5 points wide, is over
    // the limit but stands first on its line, so it stays and the text keeps two lines.
    text->setMaxLineWidth(4.5f);  // in points: B (at 0.5, 4 wide) still fits
    text->getContentSize();
    const auto& infos = text->getLetterInfos();
    // pen pixels / 2: A at (0, -2 / 2); B after a line step of 20 + 3 * 2 pixels
    EXPECT_EQ(infos[0].positionX, 0);
    EXPECT_EQ(infos[0].positionY, -1);
    EXPECT_EQ(infos[2].positionX, 0.5f);
    EXPECT_EQ(infos[2].positionY, -14);
    EXPECT_EQ(text->getStringNumLines(), 2);
    // 2 lines of 20 pixels in points, plus one spacing in points
    EXPECT_EQ(text->getTextHeight(), 23);
    EXPECT_EQ(text->getLineWidths(), (std::vector<float>{5, 4.5f}));
}

TEST_F(LabelFixture, AlignmentOffsetsFollowTheBoxAndTheText)
{
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        // The room left beside a line is 100 - 40 = 60, of which left takes none, centre half and
        // right all.
        float lineOffset;
        // The height of the text's top edge above the bottom of the box: 100 at the top, (100 +
        // 40) / 2 = 70 in the middle, and 40, the text's own height, at the bottom. A letter's top
        // is its yoffset of 2 below that.
        float letterOffsetY;
    };
    // Two lines 40 wide and 40 high in all, in a 100 x 100 box.
    for (const Case& c : {Case{TextHAlignment::LEFT, TextVAlignment::TOP, 0, 100},
                          Case{TextHAlignment::CENTER, TextVAlignment::CENTER, 30, 70},
                          Case{TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 60, 40}}) {
        SCOPED_TRACE(static_cast<int>(c.h));
        Label* text = label("AAAA\nAAAA");
        ASSERT_NE(text, nullptr);
        text->setDimensions(100, 100);
        text->setAlignment(c.h, c.v);
        EXPECT_TRUE(text->getContentSize().equals(Size(100, 100)));
        EXPECT_EQ(text->getTextHeight(), 40);
        EXPECT_EQ(text->getLineOffsetsX(), (std::vector<float>{c.lineOffset, c.lineOffset}));
        EXPECT_EQ(text->getLetterOffsetY(), c.letterOffsetY);
        const auto all = quads(text);
        ASSERT_EQ(all.size(), 8u);
        EXPECT_EQ(all[0].tl.vertices.x, c.lineOffset);
        EXPECT_EQ(all[0].tl.vertices.y, c.letterOffsetY - 2);
    }
    // Without a box, lines centre within the longest one.
    Label* ragged = label("AAAA\nB");
    ragged->setAlignment(TextHAlignment::CENTER);
    EXPECT_EQ(ragged->getLineOffsetsX().size(), 0u);  // nothing laid out yet
    const auto all = quads(ragged);
    // The second line is 9 wide in a text 40 wide, so it is moved by (40 - 9) / 2 = 15.5. B's quad
    // then starts one further right, at 16.5, because of its xoffset.
    EXPECT_EQ(ragged->getLineOffsetsX(), (std::vector<float>{0, 15.5f}));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[4].bl.vertices.x, 16.5f);
}

TEST_F(LabelFixture, QuadsSpanTheGlyphsAndAFixedHeightClipsThem)
{
    Label* text = label("AB");
    ASSERT_NE(text, nullptr);
    const auto two = quads(text);
    ASSERT_EQ(two.size(), 2u);
    // A: x 0..10, y 8..18, texture (0, 0)-(10/32, 10/16).
    EXPECT_EQ(two[0].bl.vertices.x, 0);
    EXPECT_EQ(two[0].bl.vertices.y, 8);
    EXPECT_EQ(two[0].tr.vertices.x, 10);
    EXPECT_EQ(two[0].tr.vertices.y, 18);
    EXPECT_FLOAT_EQ(two[0].tl.texCoords.u, 0);
    EXPECT_FLOAT_EQ(two[0].tl.texCoords.v, 0);
    EXPECT_FLOAT_EQ(two[0].br.texCoords.u, 10.0f / 32);
    EXPECT_FLOAT_EQ(two[0].br.texCoords.v, 10.0f / 16);
    EXPECT_EQ(two[1].bl.vertices.x, 11);
    EXPECT_FLOAT_EQ(two[1].bl.texCoords.u, 10.0f / 32);

    struct Case {
        const char* name;
        float height;
        TextVAlignment v;
        float bottom, top, vTop, vBottom;  // of the one quad left
    };
    // In a box 25 high the second A reaches from 3 down to -7, so 3 of its 10 rows stay. With a
    // height of 15 it starts at -7 and is dropped. Aligned to the bottom, the first A lies at 28
    // to 38 and is dropped, while the second, at 8 to 18, loses its top 3 rows, so its texture
    // starts at 3/16.
    for (const Case& c : {Case{"the lower letter is cut at the bottom", 25, TextVAlignment::TOP, 0, 3, 0, 3.0f / 16},
                          Case{"a letter entirely below gets no quad", 15, TextVAlignment::TOP, 3, 13, 0, 10.0f / 16},
                          Case{"letters above are cut at the top", 15, TextVAlignment::BOTTOM, 8, 15, 3.0f / 16,
                               10.0f / 16}}) {
        SCOPED_TRACE(c.name);
        Label* clipped = label("A\nA");
        clipped->setDimensions(50, c.height);
        clipped->setVerticalAlignment(c.v);
        auto left = quads(clipped);
        if (c.bottom == 0) {  // both letters stay, the second cut
            ASSERT_EQ(left.size(), 2u);
            left.erase(left.begin());
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].bl.vertices.y, c.bottom);
        EXPECT_EQ(left[0].tl.vertices.y, c.top);
        EXPECT_FLOAT_EQ(left[0].tl.texCoords.v, c.vTop);
        EXPECT_FLOAT_EQ(left[0].bl.texCoords.v, c.vBottom);
    }
}

TEST_F(LabelFixture, PagesGrowForLongTextsAndLettersFollow)
{
    Label* text = label(std::string(100, 'A'));
    ASSERT_NE(text, nullptr);
    const auto all = quads(text);
    // Each capacity is the one before plus one, times 4/3, rounded down: (40 + 1) * 4 / 3 = 54.
    // The pages have to grow several times within one layout without losing the quads already
    // written.
    ASSERT_EQ(all.size(), 100u);  // capacity 29 -> 40 -> 54 -> 73 -> 98 -> 132
    EXPECT_EQ(text->getPageAtlases().at(0)->getCapacity(), 132);
    EXPECT_EQ(all[99].bl.vertices.x, 990);
    gx::Sprite* last = text->getLetter(99);
    ASSERT_NE(last, nullptr);
    // The letter was made after the growth, so its opacity must land in the quad at index 99 of
    // the enlarged page and leave its neighbour alone.
    last->setOpacity(0);
    EXPECT_EQ(quads(text)[99].tl.colors.a, 0);
    EXPECT_EQ(quads(text)[98].tl.colors.a, 255);
}

// ---- label model ------------------------------------------------------------------------

TEST_F(LabelFixture, TextIsKeptAsSetAndRefusedWhenNotUTF8)
{
    Label* text = label("AB");
    ASSERT_NE(text, nullptr);
    text->setTag(7);
    text->setString("Hi");
    EXPECT_EQ(text->getDescription(), "<Label | Tag = 7, Label = >Hi");

    text->setString("AB");
    EXPECT_EQ(text->getStringLength(), 2);
    EXPECT_EQ(text->getContentSize().width, 19);
    // The byte 0xFF cannot occur in UTF-8. The whole string is refused, not just the bad byte, so
    // both the text and its width of 19 stay.
    text->setString("A\xFF");
    EXPECT_EQ(text->getString(), "AB");
    EXPECT_EQ(text->getContentSize().width, 19);
    EXPECT_TRUE(logged("not valid UTF-8"));
    forgetLines();

    // Astral characters count two units.
    text->setString("\xF0\x9F\x98\x80");
    EXPECT_EQ(text->getStringLength(), 2);

    text->setString("");
    // An empty text has no size at all, not the height of one empty line.
    EXPECT_TRUE(text->getContentSize().equals(Size::ZERO));
}

TEST_F(LabelFixture, SettersMarkTheContentOnlyWhenSomethingChanges)
{
    Label* text = label("AB");
    ASSERT_NE(text, nullptr);
    text->setLineHeight(30);
    text->setString("A\nB");
    EXPECT_EQ(text->getContentSize().height, 60);
    // The same font keeps the line height; the layout was done once.
    ASSERT_TRUE(text->setBMFontFilePath(_font));
    EXPECT_EQ(text->getLineHeight(), 30);

    // The width of the box becomes the wrapping limit, and the content is then as wide as the box,
    // 40, although the widest line is only 10.
    text->setDimensions(40, 0);
    EXPECT_EQ(text->getMaxLineWidth(), 40);
    text->setMaxLineWidth(10);  // ignored while the box has a width
    EXPECT_EQ(text->getMaxLineWidth(), 40);
    EXPECT_EQ(text->getContentSize().width, 40);
}

TEST_F(LabelFixture, FailedFontLeavesAnEmptyPlainLabel)
{
    Label* text = label("AB");
    ASSERT_NE(text, nullptr);
    // Alignment and a child are set to something other than the defaults first, so the checks
    // below can tell that a failed font resets the whole label and not only its text.
    text->setAlignment(TextHAlignment::RIGHT, TextVAlignment::BOTTOM);
    text->addChild(gx::Node::create());
    EXPECT_FALSE(text->setBMFontFilePath(_dir.file("Missing.fnt")));
    EXPECT_TRUE(logged("Missing.fnt"));
    forgetLines();
    EXPECT_EQ(text->getString(), "");
    EXPECT_EQ(text->getFontAtlas(), nullptr);
    EXPECT_EQ(text->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(text->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_EQ(text->getChildrenCount(), 0);
    EXPECT_EQ(Label::createWithBMFont(_dir.file("Missing.fnt"), "x"), nullptr);
    forgetLines();
}

TEST_F(LabelFixture, LetterSpritesReachTheirQuads)
{
    Label* text = label("A\nB");
    ASSERT_NE(text, nullptr);
    // A letter sprite exists only for a character with a glyph: a line break, an index past the
    // end and a negative index all give null.
    EXPECT_EQ(text->getLetter(1), nullptr);  // the newline
    EXPECT_EQ(text->getLetter(3), nullptr);
    EXPECT_EQ(text->getLetter(-1), nullptr);
    gx::Sprite* b = text->getLetter(2);
    ASSERT_NE(b, nullptr);
    // The sprite is made on the first request and kept as a child of the label, so asking again
    // gives the same one.
    EXPECT_EQ(text->getLetter(2), b);
    EXPECT_EQ(b->getParent(), text);
    // the centre of B's quad: x 1..9, y 8..18 of a 40-high label
    EXPECT_EQ(b->getPosition(), Vec2(5, 40 - 22 - 5));

    b->setPosition(b->getPosition() + Vec2(20, 10));
    b->setOpacity(0);  // at once
    EXPECT_EQ(quads(text)[1].tl.colors.a, 0);
    EXPECT_EQ(quads(text)[1].bl.vertices.x, 1);  // moves wait for the draw
    drawInWindow(text);
    const auto moved = quads(text);
    EXPECT_EQ(moved[1].bl.vertices.x, 21);
    EXPECT_EQ(moved[1].bl.vertices.y, 18);

    // A shorter text drops letters past its end and repoints the others.
    gx::Sprite* a = text->getLetter(0);
    ASSERT_NE(a, nullptr);
    text->setString("B");
    EXPECT_EQ(text->getLetter(0), a);
    // The sprite for index 2 was dropped with the shorter text, so b is no longer a letter of this
    // label. The one for index 0 stays and now shows B, whose cell starts at x = 10 on the page.
    EXPECT_EQ(text->getChildrenCount(), 1);
    EXPECT_FLOAT_EQ(a->getTextureRect().origin.x, 10);
    // A letter whose index now holds a line break keeps no quad, and its
    // record from the older text (line 2 of 3) names a line the new layout
    // (2 lines) lacks.
    text->setString("A\n\nB");
    gx::Sprite* d = text->getLetter(3);
    ASSERT_NE(d, nullptr);
    text->setString("ABC\n");
    // Centring gives each line its own offset, looked up by a letter's line index, so the outdated
    // record would matter here if it were still used.
    text->setAlignment(TextHAlignment::CENTER);
    EXPECT_EQ(text->getLetter(3), nullptr);
    EXPECT_EQ(text->getStringNumLines(), 2);
    EXPECT_EQ(static_cast<gx::LabelLetter*>(d)->getLetterAtlas(), nullptr);
    EXPECT_EQ(d->getParent(), text);
}

TEST_F(LabelFixture, ColourAndOpacityRecolourEveryQuad)
{
    Label* text = label("AB");
    ASSERT_NE(text, nullptr);
    text->getContentSize();
    // Whether colours are multiplied by the opacity depends on how the image was loaded, so the
    // expected values follow the texture.
    const bool premultiplied = text->getFontAtlas()->getTexture(0)->hasPremultipliedAlpha();
    EXPECT_EQ(text->isOpacityModifyRGB(), premultiplied);
    text->setColor(gx::Color3B(200, 100, 50));
    text->setOpacity(128);
    // When premultiplied, 128 / 255 is about 0.502, and the casts below cut the fraction off: 200
    // gives 100, 100 gives 50 and 50 gives 25. Rounding instead could differ by one.
    const float f = premultiplied ? 128.0f / 255 : 1.0f;
    for (const auto& quad : quads(text)) {
        for (const gx::V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            EXPECT_EQ(corner->colors.r, static_cast<uint8_t>(200 * f));
            EXPECT_EQ(corner->colors.g, static_cast<uint8_t>(100 * f));
            EXPECT_EQ(corner->colors.b, static_cast<uint8_t>(50 * f));
            EXPECT_EQ(corner->colors.a, 128);
        }
    }
    // A letter's own colour goes over its quad at once; the label's colour,
    // when it next changes, reaches the letter and multiplies with it.
    gx::Sprite* b = text->getLetter(1);
    ASSERT_NE(b, nullptr);
    b->setColor(gx::Color3B(255, 0, 255));
    EXPECT_EQ(quads(text)[1].tl.colors.r, static_cast<uint8_t>(255 * f));
    EXPECT_EQ(quads(text)[1].tl.colors.g, 0);
    // The letter's colour of 255, 0, 255 is multiplied with the label's, channel by channel: red
    // stays 200, green becomes 0 and blue stays 50, before the opacity factor. The first letter
    // has no colour of its own and takes the label's.
    text->setColor(gx::Color3B(200, 100, 50));
    const auto after = quads(text);
    EXPECT_EQ(after[0].tl.colors.g, static_cast<uint8_t>(100 * f));
    EXPECT_EQ(after[1].tl.colors.r, static_cast<uint8_t>(200 * f));
    EXPECT_EQ(after[1].tl.colors.g, 0);
    EXPECT_EQ(after[1].tl.colors.b, static_cast<uint8_t>(50 * f));
}

// ---- drawing ----------------------------------------------------------------------------

TEST_F(LabelFixture, DrawsABFromTheGlyphRectangles)
{
    Label* text = label("AB");
    ASSERT_NE(text, nullptr);
    // Puts the label's bottom left corner at the window's origin, so quad positions and pixel
    // positions are the same numbers.
    text->setAnchorPoint(Vec2::ZERO);
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    renderer->clearDrawStats();
    drawInWindow(text);
    // A fills x 0..10 and B x 11..19, both y 8..18.
    EXPECT_EQ(pixelAt(5, 13), kRed);
    EXPECT_EQ(pixelAt(15, 13), kGreen);
    EXPECT_EQ(pixelAt(15, 30), kBlack);
    EXPECT_EQ(pixelAt(40, 13), kBlack);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);

    // Moving a letter moves what is drawn.
    text->getLetter(0)->setPosition(Vec2(45, 40));
    drawInWindow(text);
    EXPECT_EQ(pixelAt(5, 13), kBlack);
    EXPECT_EQ(pixelAt(45, 40), kRed);
    EXPECT_EQ(pixelAt(15, 13), kGreen);
}

TEST_F(LabelFixture, LabelsOfOneFontDrawInOneCall)
{
    gx::Node* root = gx::Node::create();
    for (int i = 0; i < 100; ++i) {
        // These labels are not made through label(): the root node owns them, and they go with it
        // when TearDown clears the pool, before the atlases are counted.
        Label* text = Label::createWithBMFont(_font, i % 2 ? "AB" : "BVA");
        ASSERT_NE(text, nullptr);
        text->setPosition(Vec2(static_cast<float>(i % 10) * 6, static_cast<float>(i / 10) * 6));
        root->addChild(text);
    }
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    renderer->clearDrawStats();
    drawInWindow(root);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // Six vertices are drawn per letter: fifty labels of two letters give 600 and fifty of three
    // give 900. The total shows that no label was left out of the single batch.
    EXPECT_EQ(renderer->getDrawnVertices(), 50u * 6 * 2 + 50u * 6 * 3);
}

}  // namespace
