// The game's baked bitmap fonts on a real context: a label in each of the
// nine fonts lays its letters out on the rectangles of the .fnt file, and
// the window shows exactly the ink of those rectangles (nearest filtering,
// scale 1), so no glyph comes out blank or shifted.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "halvaron_assets/FontBaker.h"
#include "platform/GXImage.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "runtime/gxUTF8.h"
#include "support/Owned.h"
#include "support/TestSupport.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontFNT.h"
#include "text/GXLabel.h"

namespace {

const std::string kSource = HALVARON_SOURCE_DIR;

class BakedFonts : public gltest::GLStateFixture {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<testsupport::TempDir>();
        std::vector<assets::FontReport> reports;
        std::string error;
        ASSERT_TRUE(assets::buildFonts(kSource + "/assets/fonts/fonts.txt", kSource + "/assets/data", s_dir->path(),
                                       reports, error))
            << error;
        for (const assets::FontReport& report : reports) {
            s_names.push_back(report.name);
        }
    }
    static void TearDownTestSuite()
    {
        s_dir.reset();
        s_names.clear();
    }
    void TearDown() override
    {
        for (gx::Ref* held : _held) {
            held->release();
        }
        _held.clear();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        gx::FontFNT::purgeCachedData();
        GLStateFixture::TearDown();
    }
    template <typename T>
    T* hold(T* object)
    {
        if (object != nullptr) {
            object->retain();
            _held.push_back(object);
        }
        return object;
    }

    static std::unique_ptr<testsupport::TempDir> s_dir;
    static std::vector<std::string> s_names;
    std::vector<gx::Ref*> _held;
};

std::unique_ptr<testsupport::TempDir> BakedFonts::s_dir;
std::vector<std::string> BakedFonts::s_names;

TEST_F(BakedFonts, ALabelInEachFontDrawsTheInkOfItsGlyphRectangles)
{
    ASSERT_EQ(s_names.size(), 9u);
    // Candidates for the sample line, the first that a font holds, as many as fit.
    const std::u16string candidates = u"HgЖéあ字ア?W.Ab";
    for (const std::string& name : s_names) {
        SCOPED_TRACE(name);
        const std::string file = s_dir->file(name + ".fnt");
        gx::BMFontConfiguration* configuration = hold(gx::BMFontConfiguration::create(file));
        ASSERT_NE(configuration, nullptr);
        std::map<uint32_t, gx::_BMFontDef> defs;
        for (const gx::_BMFontDef& def : configuration->getFontDefs()) {
            defs[def.code] = def;
        }
        std::u16string sample;
        int width = 0;
        for (char16_t c : candidates) {
            const auto def = defs.find(c);
            if (def != defs.end() && def->second.rect.size.width > 0 && width + def->second.xAdvance <= 56) {
                sample += c;
                width += def->second.xAdvance;
            }
        }
        ASSERT_GE(sample.size(), name.rfind("ume_32", 0) == 0 || name == "source_han_sans_32" ? 1u : 3u);
        std::string text;
        ASSERT_TRUE(gx::StringUtils::UTF16ToUTF8(sample, text));

        gx::Label* label = hold(gx::Label::createWithBMFont(file, text));
        ASSERT_NE(label, nullptr);
        label->setAnchorPoint(gx::Vec2::ZERO);
        label->setPosition(4, 4);
        ASSERT_NE(label->getFontAtlas(), nullptr);
        for (const auto& page : label->getFontAtlas()->getTextures()) {
            page.second->setAliasTexParameters();
        }
        label->getContentSize();  // lays the text out
        ASSERT_EQ(label->getPageAtlases().size(), 1u);
        gx::TextureAtlas* atlas = label->getPageAtlases()[0];
        ASSERT_EQ(atlas->getTotalQuads(), static_cast<ssize_t>(sample.size()));

        testsupport::Owned<gx::Image> page(new gx::Image());
        ASSERT_TRUE(page->initWithImageFile(configuration->getImageFileName()));
        ASSERT_EQ(page->getDataLen(), page->getWidth() * page->getHeight() * 4);
        const float pageW = static_cast<float>(page->getWidth());
        const float pageH = static_cast<float>(page->getHeight());

        gltest::drawInWindow(label);
        // Neighbouring glyphs may overlap (a shadow under the next letter's
        // edge): only pixels inside one quad are compared.
        auto quadsOver = [&](int wx, int wy) {
            int count = 0;
            for (ssize_t q = 0; q < atlas->getTotalQuads(); ++q) {
                const gx::V3F_C4B_T2F_Quad& other = atlas->getQuads()[q];
                count += wx >= 4 + other.bl.vertices.x && wx < 4 + other.br.vertices.x &&
                                 wy >= 4 + other.bl.vertices.y && wy < 4 + other.tl.vertices.y
                             ? 1
                             : 0;
            }
            return count;
        };
        int pen = 0;
        for (size_t i = 0; i < sample.size(); ++i) {
            const gx::_BMFontDef& def = defs.at(sample[i]);
            const gx::V3F_C4B_T2F_Quad& quad = atlas->getQuads()[i];
            // The quad samples the glyph's rectangle (texture coordinates
            // are floats: a thousandth of a pixel is the same texel) and stands where the
            // pen and the offsets put it.
            EXPECT_NEAR(quad.tl.texCoords.u * pageW, def.rect.origin.x, 1e-3) << i;
            EXPECT_NEAR(quad.tl.texCoords.v * pageH, def.rect.origin.y, 1e-3) << i;
            EXPECT_NEAR((quad.br.texCoords.u - quad.tl.texCoords.u) * pageW, def.rect.size.width, 1e-3) << i;
            EXPECT_NEAR((quad.br.texCoords.v - quad.tl.texCoords.v) * pageH, def.rect.size.height, 1e-3) << i;
            EXPECT_FLOAT_EQ(quad.bl.vertices.x, static_cast<float>(pen + def.xOffset)) << i;
            EXPECT_FLOAT_EQ(quad.tl.vertices.y - quad.bl.vertices.y, def.rect.size.height) << i;
            EXPECT_FLOAT_EQ(quad.br.vertices.x - quad.bl.vertices.x, def.rect.size.width) << i;
            pen += def.xAdvance;

            // Window pixel by pixel against the page: lit exactly where the
            // glyph has its (white) ink.
            const int left = 4 + static_cast<int>(quad.bl.vertices.x);
            const int top = 4 + static_cast<int>(quad.tl.vertices.y) - 1;
            int ink = 0, wrong = 0;
            for (int y = 0; y < static_cast<int>(def.rect.size.height); ++y) {
                for (int x = 0; x < static_cast<int>(def.rect.size.width); ++x) {
                    const size_t at = (static_cast<size_t>(def.rect.origin.y + y) * page->getWidth() +
                                       static_cast<size_t>(def.rect.origin.x + x)) * 4;
                    const bool white = page->getData()[at + 3] == 255 && page->getData()[at] == 255;
                    ink += white ? 1 : 0;
                    if (quadsOver(left + x, top - y) != 1) {
                        continue;
                    }
                    const bool lit = gltest::pixelAt(left + x, top - y)[0] > 128;
                    wrong += white != lit ? 1 : 0;
                }
            }
            EXPECT_GT(ink, 0) << "U+" << std::hex << int(sample[i]) << " has no ink";
            EXPECT_EQ(wrong, 0) << "U+" << std::hex << int(sample[i]);
        }
    }
}

}  // namespace
