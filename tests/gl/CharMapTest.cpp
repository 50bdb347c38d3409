// Char maps on a real context: the letter table a grid image gives, atlas
// labels mapping bytes to cells (with wrapping below the first character),
// their growth, colour and drawing read back, char-map labels, and the
// director's statistics lines built from the glyph image compiled into the
// program.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "platform/GXImage.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXScene.h"
#include "support/Owned.h"
#include "support/TestSupport.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontAtlasCache.h"
#include "text/GXFontCharMap.h"
#include "text/GXLabel.h"
#include "text/GXLabelAtlas.h"

namespace {

using gx::Color3B;
using gx::FontAtlas;
using gx::FontAtlasCache;
using gx::FontLetterDefinition;
using gx::LabelAtlas;
using gx::Texture2D;
using gltest::Rgba;
using gltest::pixelAt;
using testsupport::Owned;

// Each atlas a test obtains counts one reference for it. Tests pass atlases through held(), and
// TearDown gives the references back before the base fixture tears down.
class CharMaps : public gltest::GLStateFixture {
protected:
    void TearDown() override
    {
        // An atlas fetched twice stands in the list twice and is released twice, which matches the
        // count of 2 that the sharing test sees.
        for (FontAtlas* atlas : _atlases) {
            FontAtlasCache::releaseFontAtlas(atlas);
        }
        GLStateFixture::TearDown();
    }

    // A w x h RGBA grid of cells; cell n (row by row) is filled with the
    // colour `colourOf(n)`, opaque. Premultiplied like images from files.
    template <typename ColourOf>
    Texture2D* gridTexture(const std::string& key, int w, int h, int cellW, int cellH, ColourOf colourOf)
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4), 0);
        // Whole cells per row. The width should be a multiple of cellW, or the left-over columns
        // would take the number of the next row's first cell.
        const int across = w / cellW;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // On a 32 x 8 grid of 8 x 8 cells, pixel (20, 4) gives 0 * 4 + 2, so cell 2.
                const Rgba colour = colourOf((y / cellH) * across + x / cellW);
                std::copy(colour.begin(), colour.end(), bytes.begin() + (y * w + x) * 4);
            }
        }
        Owned<gx::Image> image(new gx::Image());
        // The last argument marks the pixels as premultiplied, which the opacity test depends on.
        // Opaque colours have the same bytes either way, so nothing needs multiplying here.
        EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8, true));
        return gx::Director::getInstance()->getTextureCache()->addImage(image, key);
    }
    Texture2D* plainTexture(int w, int h)
    {
        // The cell is as large as the image, so every pixel belongs to cell 0 and the fill does
        // not depend on the cell size a test later cuts the map into.
        return gridTexture("plain", w, h, w, h, [](int) { return Rgba{255, 255, 255, 255}; });
    }

    // Notes one reference for TearDown and hands the atlas straight back. Null passes through
    // unrecorded, so the caller's own check can report it.
    FontAtlas* held(FontAtlas* atlas)
    {
        if (atlas != nullptr) {
            _atlases.push_back(atlas);
        }
        return atlas;
    }

    // One entry for each reference taken, not for each distinct atlas.
    std::vector<FontAtlas*> _atlases;
    testsupport::TempDir _dir;
};

TEST_F(CharMaps, AGridGivesOneDefinitionPerCellInReadingOrder)
{
    Texture2D* texture = plainTexture(128, 64);
    ASSERT_NE(texture, nullptr);
    // 128 / 16 gives 8 cells across and 64 / 32 gives 2 down, so 16 letters with the codes 48 to
    // 63.
    FontAtlas* atlas = held(FontAtlasCache::getFontAtlasCharMap(texture, 16, 32, 48));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 16u);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 32.0f);
    EXPECT_EQ(atlas->getTexture(0), texture);
    for (int code = 48; code <= 63; ++code) {
        FontLetterDefinition letter;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(static_cast<char16_t>(code), letter)) << code;
        const int cell = code - 48;
        // Places are in pixels of the texture, not fractions. Code 59 is cell 11: column 3, row 1,
        // so u is 48 and v is 32.
        EXPECT_FLOAT_EQ(letter.u, static_cast<float>(16 * (cell % 8))) << code;
        EXPECT_FLOAT_EQ(letter.v, static_cast<float>(32 * (cell / 8))) << code;
        EXPECT_FLOAT_EQ(letter.width, 16.0f);
        EXPECT_FLOAT_EQ(letter.height, 32.0f);
        EXPECT_EQ(letter.xAdvance, 16);
    }
    FontLetterDefinition none;
    // '@' is 64, or 48 + 16, the first code past the grid. The next check asks for one well beyond
    // it.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'@', none));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'@' + 17, none));

    // The same map is shared; no kerning.
    FontAtlas* again = held(FontAtlasCache::getFontAtlasCharMap(texture, 16, 32, 48));
    EXPECT_EQ(again, atlas);
    // Each getFontAtlasCharMap call adds a reference even when it returns an atlas that already
    // exists, so the second result has to be held as well.
    EXPECT_EQ(atlas->getReferenceCount(), 2u);
    // Any value that is not a plausible result would do. Finding 7 again afterwards shows that a
    // font without kerning leaves the count untouched.
    int letters = 7;
    EXPECT_EQ(atlas->getFont()->getHorizontalKerningForTextUTF16(u"01", letters), nullptr);
    EXPECT_EQ(letters, 7);
}

TEST_F(CharMaps, UnusableMapsGiveNoAtlas)
{
    Texture2D* texture = plainTexture(32, 32);
    // These results skip held(), since null is expected and there is no reference to give back.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(texture, 0, 32, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(texture, 16, 0, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(nullptr, 16, 16, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(_dir.file("missing.png"), 16, 16, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(_dir.file("missing.plist")), nullptr);
    EXPECT_EQ(gx::Label::createWithCharMap(texture, 0, 0, 0), nullptr);

    // Made with new rather than create(), so the test owns the node and Owned lets go of it.
    Owned<LabelAtlas> node(new LabelAtlas());
    EXPECT_FALSE(node->initWithString("12", texture, 0, 16, '0'));
    // The cast gives the null pointer the texture's type, so the overload taking a Texture2D is
    // the one tested.
    EXPECT_FALSE(node->initWithString("12", static_cast<Texture2D*>(nullptr), 16, 16, '0'));
}

TEST_F(CharMaps, APlistNamesItsImageBesideItAndMissingKeysReadAsZero)
{
    // 32 x 16: two 16 x 16 cells.
    std::vector<unsigned char> bytes(32 * 16 * 4, 255);
    ASSERT_TRUE(gltest::savePng(_dir.file("cells.png"), bytes, 32, 16));
    // The dictionary has no entry for the first character, so the map starts at code 0, and its
    // two cells answer to codes 0 and 1.
    testsupport::writeFile(_dir.file("map.plist"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\"><dict>\n"
                           "<key>textureFilename</key><string>cells.png</string>\n"
                           "<key>itemWidth</key><integer>16</integer>\n"
                           "<key>itemHeight</key><integer>16</integer>\n"
                           "</dict></plist>\n");
    FontAtlas* atlas = held(FontAtlasCache::getFontAtlasCharMap(_dir.file("map.plist")));
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition letter;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(0, letter));
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(1, letter));
    // The letter still holds what the lookup of code 1 wrote: the second cell, one cell width in.
    EXPECT_FLOAT_EQ(letter.u, 16.0f);
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(2, letter));

    // The length is given because the text contains a zero byte. Built from the bare literal, the
    // string would end after its first byte and the label would be 16 wide, not 32.
    LabelAtlas* label = LabelAtlas::create(std::string("\x01\x00", 2), _dir.file("map.plist"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().width, 32.0f);
}

// Texture coordinates of quad i: (left, top) of its cell, in cells.
std::pair<int, int> cellOf(LabelAtlas* label, ssize_t i, int cellW, int cellH, int texW, int texH)
{
    // Texture coordinates are fractions of the texture. Times its size they are pixels, and
    // divided by the cell size they are cells; the added half rounds to the nearest. With u = 0.1
    // on a 120 wide map of 12 wide cells this gives 1.5, cut to 1.
    const gx::V3F_C4B_T2F_Quad& quad = label->getTextureAtlas()->getQuads()[i];
    return {static_cast<int>(quad.tl.texCoords.u * texW / cellW + 0.5f),
            static_cast<int>(quad.tl.texCoords.v * texH / cellH + 0.5f)};
}

TEST_F(CharMaps, AtlasLabelBytesPickCellsFromTheFirstCharacter)
{
    // Ten 12 x 32 cells per row, two rows.
    Texture2D* texture = plainTexture(120, 64);
    LabelAtlas* label = LabelAtlas::create();
    // '.' is 46, so '9' (57) is cell 11, '.' is cell 0 and '5' (53) is cell 7. With ten cells
    // across, cell 11 is column 1 of row 1.
    ASSERT_TRUE(label->initWithString("9.5", texture, 12, 32, '.'));
    EXPECT_EQ(label->getItemsAcross(), 10);
    EXPECT_EQ(cellOf(label, 0, 12, 32, 120, 64), std::make_pair(1, 1));  // cell 11
    EXPECT_EQ(cellOf(label, 1, 12, 32, 120, 64), std::make_pair(0, 0));  // cell 0
    EXPECT_EQ(cellOf(label, 2, 12, 32, 120, 64), std::make_pair(7, 0));  // cell 7
    const gx::V3F_C4B_T2F_Quad& third = label->getTextureAtlas()->getQuads()[2];
    // Letters stand side by side from x = 0, one cell width each, so the third spans 2 * 12 to 3 *
    // 12.
    EXPECT_FLOAT_EQ(third.bl.vertices.x, 24.0f);
    EXPECT_FLOAT_EQ(third.tr.vertices.x, 36.0f);
    EXPECT_FLOAT_EQ(third.tr.vertices.y, 32.0f);

    // Below the first character the byte wraps: with '0' first, a space is
    // cell 240, row 24 of ten across.
    ASSERT_TRUE(label->initWithString(" ", texture, 12, 32, '0'));
    // 32 - 48 is -16, which as an unsigned byte is 240. The map has just two rows, so the texture
    // coordinate lies far beyond 1; the label does not clamp it.
    EXPECT_EQ(cellOf(label, 0, 12, 32, 120, 64), std::make_pair(0, 24));

    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = ' '>");
}

TEST_F(CharMaps, AtlasLabelsGrowForLongerTextAndDrawOnlyTheirLength)
{
    Texture2D* texture = plainTexture(120, 64);
    LabelAtlas* label = LabelAtlas::create();
    // Without a map the text is dropped, not kept for later, so initWithString has to come before
    // the first setString.
    label->setString("ignored before it has a map");
    EXPECT_EQ(label->getString(), "");
    ASSERT_TRUE(label->initWithString("12", texture, 12, 32, '.'));
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 2);

    label->setString("12345");
    // The atlas had room for two quads and must grow before five can be written.
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 5);
    EXPECT_EQ(label->getQuadsToDraw(), 5);
    EXPECT_TRUE(label->getContentSize().equals(gx::Size(60, 32)));

    label->setString("1");
    // Shorter text does not shrink the atlas: the quads of the old letters stay in it. The number
    // to draw is what keeps them off the screen, so the two counts must not be taken for each
    // other.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 5);
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    EXPECT_TRUE(label->getContentSize().equals(gx::Size(12, 32)));
}

TEST_F(CharMaps, OpacityIsMultipliedIntoTheColourOfPremultipliedMaps)
{
    Texture2D* premultiplied = plainTexture(120, 64);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("12", premultiplied, 12, 32, '.'));
    EXPECT_EQ(label->getBlendFunc(), gx::BlendFunc::ALPHA_PREMULTIPLIED);
    label->setOpacity(128);
    // Opacity shows in the displayed colour, 255 * 128 / 255 = 128, while getColor still returns
    // the colour that was set.
    EXPECT_EQ(label->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
    // The quad's colour is the displayed 128 scaled by the opacity once more: 128 * 128 / 255 is
    // 64.25, stored as 64. The alpha is the opacity itself.
    const gx::Color4B quadColour = label->getTextureAtlas()->getQuads()[1].tl.colors;
    EXPECT_EQ(quadColour, gx::Color4B(64, 64, 64, 128));

    // A map without premultiplied alpha blends by alpha and keeps its colour.
    Owned<Texture2D> straight(new Texture2D());
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    ASSERT_TRUE(straight->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                                       Texture2D::PixelFormat::RGBA8888, 4, 4, gx::Size(4, 4)));
    LabelAtlas* plain = LabelAtlas::create();
    ASSERT_TRUE(plain->initWithString("1", straight, 2, 2, '1'));
    EXPECT_EQ(plain->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    plain->setOpacity(128);
    EXPECT_EQ(plain->getDisplayedColor(), Color3B::WHITE);
    // Only the alpha carries the opacity here. Darkening the colour as well would apply it twice,
    // as this blend function already multiplies by alpha.
    EXPECT_EQ(plain->getTextureAtlas()->getQuads()[0].tl.colors, gx::Color4B(255, 255, 255, 128));
}

TEST_F(CharMaps, AtlasLabelDrawsItsCellsInOneCall)
{
    // Cells: 0 red, 1 green, 2 blue, 3 white; 8 x 8 each on a 32 x 8 map.
    const std::vector<Rgba> colours = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    Texture2D* texture = gridTexture("cells", 32, 8, 8, 8, [&](int n) { return colours[static_cast<size_t>(n)]; });
    LabelAtlas* label = LabelAtlas::create();
    // With 'A' as cell 0, "CAB" picks cells 2, 0 and 1: blue, red, green. The order differs from
    // the map's, so drawing the map straight through would fail.
    ASSERT_TRUE(label->initWithString("CAB", texture, 8, 8, 'A'));
    // Cleared right before drawing, so that the count below covers this draw alone.
    gx::Director::getInstance()->getRenderer()->clearDrawStats();
    gltest::drawInWindow(label);
    EXPECT_EQ(gx::Director::getInstance()->getRenderer()->getDrawnBatches(), 1u);
    // The points are the middles of 8 pixel wide letters: x = 4, 12 and 20. x = 28 would be a
    // fourth letter and has to show the black background.
    EXPECT_EQ(pixelAt(4, 4), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(12, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(20, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(28, 4), (Rgba{0, 0, 0, 255}));
}

TEST_F(CharMaps, CharMapLabelsLayOutOnTheBatchedPath)
{
    const std::vector<Rgba> colours = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    Texture2D* texture = gridTexture("cells", 32, 8, 8, 8, [&](int n) { return colours[static_cast<size_t>(n)]; });
    gx::Label* label = gx::Label::createWithCharMap(texture, 8, 8, 'A');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelKind(), gx::Label::LabelKind::CHARMAP);
    EXPECT_EQ(label->getGLProgram(),
              gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    // 'B' is cell 1, green, and 'D' is cell 3, white. Skipping 'C' shows that letters are looked
    // up, not taken in sequence.
    label->setString("BD");
    EXPECT_TRUE(label->getContentSize().equals(gx::Size(16, 8)));
    // Anchored at its bottom left corner, the text begins at the window's corner, so x = 4 and x =
    // 12 are the middles of its two letters. Another anchor would shift it away from the points
    // read below.
    label->setAnchorPoint(gx::Vec2::ZERO);
    gltest::drawInWindow(label);
    EXPECT_EQ(pixelAt(4, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(12, 4), (Rgba{255, 255, 255, 255}));
}

// ---- the director's statistics lines ------------------------------------------------------

class Statistics : public gltest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // frame() and litIn() have this size written into them, as the area read and as the row
        // length, so the three must change together.
        ASSERT_NE(openAttached(256, 128), nullptr);
        gltest::keepGLDriverLoaded();
    }
    void TearDown() override
    {
        // The clock is set on the class, not on one director, so it would otherwise stay in place
        // for later tests.
        gx::Director::setClock(nullptr);
        // Lets go of autoreleased objects before the base fixture tears down.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        GLFixture::TearDown();
    }
    // Runs one frame with the clock `step` seconds on, reading the window
    // after the draw.
    std::vector<unsigned char> frame(double step)
    {
        // Moved on before the main loop runs, so that this very frame sees the step.
        s_now += step;
        std::vector<unsigned char> pixels(256 * 128 * 4);
        gx::Director* director = gx::Director::getInstance();
        auto* listener = director->getEventDispatcher()->addCustomEventListener(
            gx::Director::EVENT_AFTER_DRAW,
            [&](gx::EventCustom*) { glReadPixels(0, 0, 256, 128, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); });
        director->mainLoop();
        // The listener refers to the local pixels, so it must be gone before this function
        // returns; a later frame would otherwise write through a dead reference.
        director->getEventDispatcher()->removeEventListener(listener);
        return pixels;
    }
    static bool fakeClock(struct timeval* now)
    {
        // Whole seconds go to tv_sec and the rest, in millionths, to tv_usec: 1000.25 becomes 1000
        // and 250000.
        now->tv_sec = static_cast<time_t>(s_now);
        now->tv_usec = static_cast<suseconds_t>((s_now - static_cast<double>(now->tv_sec)) * 1e6);
        return true;
    }
    // Lit pixels inside the 12 x 32 cell `index` of the line whose bottom is
    // at y.
    static int litIn(const std::vector<unsigned char>& pixels, int index, int y)
    {
        int lit = 0;
        // Rows count upwards, as glReadPixels gives the bottom row first. The second condition
        // stops a line that reaches above the window from being read past the end of the pixels.
        for (int row = y; row < y + 32 && row < 128; ++row) {
            for (int x = 12 * index; x < 12 * index + 12; ++x) {
                // Tests the red byte alone, the first of the pixel's four. Anything above 64
                // counts as lit.
                lit += pixels[static_cast<size_t>((row * 256 + x) * 4)] > 64 ? 1 : 0;
            }
        }
        return lit;
    }
    static double s_now;
};

// Shared by the tests of this fixture and not set back between them, so tests should rely on
// steps, not on absolute times.
double Statistics::s_now = 1000.0;

TEST_F(Statistics, TheBuiltInGlyphImageIsTheRealPng)
{
    unsigned char* data = nullptr;
    ssize_t length = 0;
    gx::Director::getFPSImageData(&data, &length);
    ASSERT_NE(data, nullptr);
    Owned<gx::Image> image(new gx::Image());
    ASSERT_TRUE(image->initWithImageData(data, length));
    EXPECT_EQ(image->getWidth(), 999);
    EXPECT_EQ(image->getHeight(), 54);
    // Every cell of '.' to '~' holds ink in the top 32 rows; nothing is
    // drawn below them or past the last cell.
    ASSERT_EQ(image->getDataLen(), 999 * 54 * 4);
    const unsigned char* rgba = image->getData();
    // Each pixel has four bytes with alpha last, hence the 3.
    auto alphaAt = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * 999 + static_cast<size_t>(x)) * 4 + 3]; };
    // '~' is 126 and '.' is 46, which makes 81 cells. At 12 pixels each they fill 972 of the 999
    // columns, and the remaining 27 must be empty.
    for (int cell = 0; cell < '~' - '.' + 1; ++cell) {
        int ink = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 12 * cell; x < 12 * cell + 12; ++x) {
                ink += alphaAt(x, y) > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 0) << "no glyph for '" << static_cast<char>('.' + cell) << "'";
    }
    int stray = 0;
    for (int y = 0; y < 54; ++y) {
        for (int x = 0; x < 999; ++x) {
            stray += (y >= 32 || x >= 12 * 81) && alphaAt(x, y) > 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(stray, 0);
    // The PNG ends with its IEND chunk: the length covers the whole file.
    ASSERT_GT(length, 12);
    // A PNG's last chunk has no data and is 12 bytes long: a length, the name and a checksum of
    // four bytes each. The name therefore starts 8 bytes before the end. The check above keeps
    // that offset inside the data.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data) + length - 8, 4), "IEND");
}

TEST_F(Statistics, ThreeLinesStackInTheBottomLeftAndShowTheirTexts)
{
    gx::Director* director = gx::Director::getInstance();
    // Installed before the first frame, so no real time enters the gathered total.
    gx::Director::setClock(fakeClock);
    director->setDisplayStats(true);
    director->runWithScene(gx::Scene::create());
    std::vector<unsigned char> pixels = frame(0.05);

    gx::LabelAtlas* fps = director->getFPSLabel();
    gx::LabelAtlas* calls = director->getDrawnBatchesLabel();
    gx::LabelAtlas* verts = director->getDrawnVerticesLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(verts, nullptr);
    EXPECT_EQ(fps->getPosition(), gx::Vec2(0, 0));
    EXPECT_EQ(calls->getPosition(), gx::Vec2(0, 22));
    EXPECT_EQ(verts->getPosition(), gx::Vec2(0, 44));
    Texture2D* glyphs = director->getTextureCache()->getTextureForKey("/gx_fps_images");
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(fps->getTexture(), glyphs);

    // The empty scene draws nothing: the counts stay at their starting texts
    // until they change, the rate waits for a tenth of a second.
    EXPECT_EQ(fps->getString(), "00.0");
    EXPECT_EQ(calls->getString(), "000");
    // The lines cover each other where they overlap (22 apart, 32 high); the
    // top line's upper cells and the lowest line's lower cells show.
    EXPECT_GT(litIn(pixels, 0, 44 + 10), 0) << "vertex line, first '0'";
    EXPECT_GT(litIn(pixels, 4, 44 + 10), 0) << "vertex line, last '0'";
    EXPECT_EQ(litIn(pixels, 6, 44 + 10), 0) << "past the vertex line";
    // Cell 3 starts at x = 36, where the three characters of the calls line have ended, and rows 0
    // to 31 lie below the vertex line. Ink here can come only from the rate.
    EXPECT_GT(litIn(pixels, 3, 0), 0) << "frame-rate line, the '0' after the point";

    // The rate text changes once more than a tenth of a second has gathered:
    // with frames 0.04 s apart, every third frame.
    for (int i = 0; i < 5 && fps->getString() == "00.0"; ++i) {
        frame(0.04);
    }
    ASSERT_NE(fps->getString(), "00.0");
    // A marker the director would not write itself: as long as it stands, no update has happened.
    // Two frames gather 0.08 s, too little; the third makes 0.12 s and replaces it.
    fps->setString("x");
    frame(0.04);
    frame(0.04);
    EXPECT_EQ(fps->getString(), "x");
    frame(0.04);
    const std::string shown = fps->getString();
    ASSERT_NE(shown, "x");
    double rate = 0;
    double seconds = 0;
    char tail = 0;
    // The two numbers are all that may be found. Any character after the second would fill the
    // tail and make the result 3.
    EXPECT_EQ(std::sscanf(shown.c_str(), "%lf / %lf%c", &rate, &seconds, &tail), 2) << shown;
    EXPECT_GT(rate, 0.0) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4, 1), ".") << "three decimals: " << shown;
}

TEST_F(Statistics, ANewScaleRebuildsTheLinesKeepingTheirTexts)
{
    gx::Director* director = gx::Director::getInstance();
    director->setDisplayStats(true);
    director->runWithScene(gx::Scene::create());
    // The lines are made while a frame runs, so one has to pass before the labels can be asked
    // for.
    frame(0.02);
    gx::LabelAtlas* before = director->getFPSLabel();
    ASSERT_NE(before, nullptr);
    // Set by hand to a text the empty scene would not produce, so finding it after the rebuild
    // proves that it was carried over.
    director->getDrawnBatchesLabel()->setString("GL calls:     7");

    director->setContentScaleFactor(1.0f);
    frame(0.02);
    EXPECT_EQ(director->getFPSLabel(), before) << "the same factor rebuilds nothing";

    director->setContentScaleFactor(2.0f);
    // The new factor just marks the lines as out of date; the next frame rebuilds them and clears
    // the mark. Afterwards the labels are fetched from the director again, as pointers from before
    // the rebuild may no longer hold.
    EXPECT_TRUE(director->statsLabelsNeedUpdate());
    frame(0.02);
    EXPECT_FALSE(director->statsLabelsNeedUpdate());
    ASSERT_NE(director->getDrawnBatchesLabel(), nullptr);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "GL calls:     7");
    // Twice the factor halves both scale and spacing: 1 / 2 = 0.5, and the calls line moves from
    // 22 to 11.
    EXPECT_FLOAT_EQ(director->getFPSLabel()->getScale(), 0.5f);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), gx::Vec2(0, 11));
    // The director is shared through getInstance(), so the factor is put back for whatever runs
    // next.
    director->setContentScaleFactor(1.0f);
}

}  // namespace
