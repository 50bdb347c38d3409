// Outline fonts without a GL context: metrics and kerning of DejaVu Sans
// checked against FreeType asked directly, the character size at a content
// scale, the shared font bytes, the distance field of a square, the gradient
// of the distance transform, and GB2312 codes checked against iconv.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <string>
#include <vector>

#include "runtime/GXDirector.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontCharMap.h"
#include "text/GXFontFreeType.h"

namespace {

using gx::FontFreeType;
using gx::GlyphCollection;
using testsupport::Owned;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Expected metrics come from a second, separate FreeType library and not from fixed numbers, so
// they follow whatever release of the font is installed.
class OutlineFonts : public testsupport::DirectorFixture {
protected:
    // The Director is a singleton, so a scale of 2 left behind would double the size of fonts made
    // by later tests.
    void TearDown() override
    {
        gx::Director::getInstance()->setContentScaleFactor(1.0f);
        DirectorFixture::TearDown();
    }

    // The font as FreeType alone opens it at `pixels` per em.
    struct Direct {
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        // The checks are EXPECT and not ASSERT because gtest's fatal assertions cannot be used in
        // a constructor.
        explicit Direct(int pixels)
        {
            EXPECT_EQ(FT_Init_FreeType(&library), 0);
            EXPECT_EQ(FT_New_Face(library, kDejaVuSans, 0, &face), 0);
            // Sizes are in 1/64 point, and at 72 dpi a point is one pixel: 24 * 64 = 1536 gives 24
            // pixels per em.
            EXPECT_EQ(FT_Set_Char_Size(face, pixels * 64, pixels * 64, 72, 72), 0);
        }
        ~Direct()
        {
            // The face goes first, since closing the library also destroys the faces it still has.
            FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
        // FreeType kerns glyph indices, not characters, so both are looked up first. The result is
        // in 1/64 pixel: -128 >> 6 is -2. If the call fails, the zeroed vector gives 0.
        int kerning(char16_t a, char16_t b) const
        {
            FT_Vector k{};
            FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_DEFAULT, &k);
            return static_cast<int>(k.x >> 6);
        }
    };
};

TEST_F(OutlineFonts, MetricsAndKerningMatchFreeTypeAskedDirectly)
{
    Owned<FontFreeType> font(FontFreeType::create(kDejaVuSans, 24, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(font.get(), nullptr);
    Direct direct(24);
    EXPECT_EQ(font->getFontMaxHeight(), static_cast<int>(direct.face->size->metrics.height >> 6));
    EXPECT_EQ(font->getFontAscender(), static_cast<int>(direct.face->size->metrics.ascender >> 6));

    int count = 0;
    // Entry i belongs to the pair of letters i - 1 and i, so four letters give four entries and
    // the first is 0.
    std::unique_ptr<int[]> kernings = font->getHorizontalKerningForTextUTF16(u"AVTo", count);
    ASSERT_NE(kernings, nullptr);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(kernings[0], 0);
    EXPECT_EQ(kernings[1], direct.kerning(u'A', u'V'));
    // Without this, the comparison above would also pass if both sides found no kerning at all.
    EXPECT_LT(kernings[1], 0) << "DejaVu Sans kerns A and V";
    EXPECT_EQ(kernings[2], direct.kerning(u'V', u'T'));
    EXPECT_EQ(kernings[3], direct.kerning(u'T', u'o'));

    kernings = font->getHorizontalKerningForTextUTF16(u"A", count);
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(kernings[0], 0);
    // A value that the call has to overwrite, so that an untouched count shows.
    count = 9;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(OutlineFonts, TheSizeIsPointsTimesTheContentScale)
{
    // Set before the font is created, because the face is inspected right after creation.
    gx::Director::getInstance()->setContentScaleFactor(2.0f);
    Owned<FontFreeType> font(FontFreeType::create(kDejaVuSans, 12, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(font.get(), nullptr);
    // 12 points x 64 x 2 = 1536 in 26.6 at 72 dpi: 24 pixels per em.
    EXPECT_EQ(font->getFace()->size->metrics.x_ppem, 24);
    EXPECT_EQ(font->getFace()->size->metrics.y_ppem, 24);
    Direct direct(24);
    EXPECT_EQ(font->getFontMaxHeight(), static_cast<int>(direct.face->size->metrics.height >> 6));
}

// Two sizes of one file count as two users of a single entry; each font that goes takes one user
// away, and the count reaches 0 with the last.
TEST_F(OutlineFonts, FontsOfOneFileShareItsBytes)
{
    Owned<FontFreeType> first(FontFreeType::create(kDejaVuSans, 10, GlyphCollection::DYNAMIC, nullptr));
    Owned<FontFreeType> second(FontFreeType::create(kDejaVuSans, 30, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(FontFreeType::getCachedFontDataUsers(kDejaVuSans), 2);
    first.reset();
    EXPECT_EQ(FontFreeType::getCachedFontDataUsers(kDejaVuSans), 1);
    second.reset();
    EXPECT_EQ(FontFreeType::getCachedFontDataUsers(kDejaVuSans), 0);

    // A failed load must not leave an entry behind.
    EXPECT_EQ(FontFreeType::create("/no/such/font.ttf", 10, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_EQ(FontFreeType::getCachedFontDataUsers("/no/such/font.ttf"), 0);
    // The CUSTOM collection takes its glyphs from the caller, so a null list is refused.
    EXPECT_EQ(FontFreeType::create(kDejaVuSans, 10, GlyphCollection::CUSTOM, nullptr), nullptr);
}

TEST_F(OutlineFonts, GlyphsOutliveALibraryThatClosedAndOpenedAgain)
{
    Owned<FontFreeType> font(FontFreeType::create(kDejaVuSans, 10, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(font.get(), nullptr);
    // The library closes while the font still holds a face made by it.
    FontFreeType::shutdownFreeType();
    ASSERT_TRUE(FontFreeType::initFreeType());
    // The old face died with the old library; the font must not free it
    // again in the new one (AddressSanitizer watches).
    font.reset();
    FontFreeType::shutdownFreeType();
}

TEST_F(OutlineFonts, AGlyphImageCarriesItsRectangleAndAdvance)
{
    Owned<FontFreeType> font(FontFreeType::create(kDejaVuSans, 40, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(font.get(), nullptr);
    Direct direct(40);
    // The flags affect hinting and so the bitmap size and advance; the comparisons below need both
    // sides to load the glyph alike.
    ASSERT_EQ(FT_Load_Char(direct.face, 'H', FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT), 0);
    long width = 0;
    long height = 0;
    gx::Rect rect;
    int advance = 0;
    const unsigned char* pixels = font->getGlyphBitmap('H', width, height, rect, advance);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, static_cast<long>(direct.face->glyph->bitmap.width));
    EXPECT_EQ(height, static_cast<long>(direct.face->glyph->bitmap.rows));
    EXPECT_EQ(advance, static_cast<int>(direct.face->glyph->metrics.horiAdvance >> 6));
    // The rectangle's y runs downwards from the baseline, while FreeType's bearing runs upwards: a
    // top edge 29 pixels above the baseline gives -29.
    EXPECT_EQ(rect.origin.y, -static_cast<float>(direct.face->glyph->metrics.horiBearingY >> 6));
    // The left stem of the H is solid.
    EXPECT_EQ(pixels[(height / 2) * width + width / 8], 255);

    // Either a null bitmap or a width of 0 is accepted for a space.
    EXPECT_EQ(font->getGlyphBitmap(' ', width, height, rect, advance) != nullptr && width > 0, false);
    EXPECT_GT(advance, 0) << "a space still advances";

    // An outline: two channels over the union of glyph and ring.
    Owned<FontFreeType> outlined(FontFreeType::create(kDejaVuSans, 40, GlyphCollection::DYNAMIC, nullptr, false, 2));
    ASSERT_NE(outlined.get(), nullptr);
    long ow = 0;
    long oh = 0;
    gx::Rect orect;
    pixels = outlined->getGlyphBitmap('H', ow, oh, orect, advance);
    ASSERT_NE(pixels, nullptr);
    EXPECT_GE(ow, width + 4);
    EXPECT_GE(oh, height + 4);
    EXPECT_EQ(orect.size.width, static_cast<float>(ow));
    int ring = 0;
    int glyph = 0;
    // The loop counts pixels, each with two bytes: the outline at the even index, the glyph at the
    // odd one. Fully covered pixels are counted in each channel.
    for (long i = 0; i < ow * oh; ++i) {
        ring += pixels[i * 2] == 255 ? 1 : 0;
        glyph += pixels[i * 2 + 1] == 255 ? 1 : 0;
    }
    EXPECT_GT(ring, glyph) << "the ring covers the glyph and more";
    EXPECT_GT(glyph, 0);
}

// The map adds 3 pixels on each side, so 10 x 12 becomes 16 x 18 and the square covers x 3 to 12
// and y 3 to 14. The level 128 separates inside from outside.
TEST_F(OutlineFonts, ASquaresDistanceFieldSitsThreePixelsInOnEverySide)
{
    const std::vector<unsigned char> square(10 * 12, 255);
    const std::unique_ptr<unsigned char[]> map = gx::makeDistanceMap(square.data(), 10, 12);
    const int w = 16;
    const int h = 18;
    // The cast to int makes a failed check print a number and not a character.
    auto at = [&](int x, int y) { return static_cast<int>(map[static_cast<size_t>(y * w + x)]); };
    for (int y = 3; y < 15; ++y) {
        for (int x = 3; x < 13; ++x) {
            EXPECT_GT(at(x, y), 128) << x << "," << y;
        }
    }
    for (int x = 0; x < w; ++x) {
        EXPECT_LT(at(x, 0), 128) << "top border " << x;
        EXPECT_LT(at(x, h - 1), 128) << "bottom border " << x;
    }
    // Symmetric: the glyph is centred in its border, up and down alike.
    for (int y = 0; y < h; ++y) {
        // Rows are mirrored about the middle: 0 against 17, 3 against 14. The next line does the
        // same for columns 1 and 14.
        EXPECT_EQ(at(8, y), at(8, h - 1 - y)) << y;
        EXPECT_EQ(at(1, y), at(w - 2, y)) << y;
    }
    // Deeper inside is further from the edge; further out is lower.
    EXPECT_GT(at(8, 9), at(8, 4));
    EXPECT_GT(at(8, 2), at(8, 0));
}

TEST_F(OutlineFonts, TheGradientOfAVerticalEdgePointsAcrossIt)
{
    // Coverage rising from left to right: the edge runs up and down.
    const int w = 5;
    const int h = 5;
    std::vector<double> img(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The values run from 0.1 to 0.9, strictly between empty and full, so each pixel
            // counts as partly covered.
            img[static_cast<size_t>(y * w + x)] = 0.1 + 0.2 * x;
        }
    }
    // These vectors share a name with the namespace, but the lookup before :: ignores variables,
    // so gx::computegradient still resolves.
    std::vector<double> gx(img.size(), 0.0);
    std::vector<double> gy(img.size(), 0.0);
    gx::computegradient(img.data(), w, h, gx.data(), gy.data());
    // Index 2 * 5 + 2 = 12 is the centre pixel, which has neighbours on all sides. The result is a
    // unit vector: 1.0, although coverage rises by 0.2 per pixel.
    EXPECT_NEAR(gx[2 * w + 2], 1.0, 1e-9);
    EXPECT_NEAR(gy[2 * w + 2], 0.0, 1e-9);

    // Rising downwards: the other way round.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img[static_cast<size_t>(y * w + x)] = 0.1 + 0.2 * y;
        }
    }
    gx::computegradient(img.data(), w, h, gx.data(), gy.data());
    EXPECT_NEAR(gx[2 * w + 2], 0.0, 1e-9);
    EXPECT_NEAR(gy[2 * w + 2], 1.0, 1e-9);

    // For a straight edge the distance is 0.5 minus the coverage: 0.5 - 0.25 = 0.25. A
    // half-covered pixel has the edge through its centre, so the diagonal case gives 0.
    EXPECT_DOUBLE_EQ(gx::edgedf(0.0, 1.0, 0.25), 0.25);
    EXPECT_NEAR(gx::edgedf(1.0, 1.0, 0.5), 0.0, 1e-12);
}

// The GB2312 code of one UTF-16 unit as the system's iconv gives it, or 0 if there is no two-byte
// code.
uint32_t gb2312ByIconv(char16_t unit)
{
    iconv_t cd = iconv_open("GB2312", "UTF-16LE");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Low byte first, as UTF-16LE asks: 0x4E2D becomes 2D 4E.
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char out[4] = {};
    char* ip = in;
    char* op = out;
    size_t il = 2;
    size_t ol = 4;
    const size_t result = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // Two of the four output bytes must be left, meaning that two were written. An ASCII letter
    // writes one, leaves three and gives 0.
    if (result == static_cast<size_t>(-1) || ol != 2) {
        return 0;
    }
    // The casts to unsigned char stop bytes above 0x7F from being sign-extended: D6 and D0 join to
    // 0xD6D0.
    return (static_cast<uint32_t>(static_cast<unsigned char>(out[0])) << 8) | static_cast<unsigned char>(out[1]);
}

TEST_F(OutlineFonts, GB2312CodesFollowEachUnitEvenAfterLatinOne)
{
    // The atlas needs some font to refer to; one with a null texture is enough for the conversion.
    // It is declared first, so it is destroyed after the atlas.
    Owned<gx::FontCharMap> font(new gx::FontCharMap(nullptr, 1, 1, 0));
    Owned<gx::FontAtlas> atlas(new gx::FontAtlas(*font.get()));
    // A Latin-1 unit first: the units after it must keep their own codes.
    const std::u16string text = u"\u00e9\u4e2dA\u6587\u00b7\U0001F600";
    const std::vector<uint32_t> codes = atlas->conversionU16TOGB2312(text);
    // One code per UTF-16 unit: five single units and a surrogate pair make seven.
    ASSERT_EQ(codes.size(), text.size());
    EXPECT_EQ(codes[0], 0xE9u);
    EXPECT_EQ(codes[1], gb2312ByIconv(u'\u4e2d'));
    // The fixed number guards against both conversions failing alike and agreeing on 0.
    EXPECT_EQ(codes[1], 0xD6D0u);
    EXPECT_EQ(codes[2], static_cast<uint32_t>('A'));
    EXPECT_EQ(codes[3], gb2312ByIconv(u'\u6587'));
    EXPECT_EQ(codes[4], 0xB7u) << "below 256: the unit itself";
    EXPECT_EQ(codes[5], 0u) << "half a surrogate pair has no code";
    EXPECT_EQ(codes[6], 0u);
}

}  // namespace
