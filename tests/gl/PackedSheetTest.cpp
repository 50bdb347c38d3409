// Sheets made by the asset tool's packer, loaded through the engine's frame
// cache: sprites of trimmed and untrimmed frames draw exactly as their
// untrimmed source pictures drawn alone, and a repeating tile scaled up
// with linear filtering shows its own edge colours, never the page's gaps.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetPacker.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXDirector.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/TestSupport.h"

namespace {

// Frames with transparent borders on uneven sides (trimmed, some with
// half-pixel offsets), one without (kept whole), translucent pixels and a
// repeating tile.
const char* const kArt =
    "palette\n"
    "r #e03020\n"
    "g #20c040\n"
    "b #2040e0\n"
    "w #ffffff\n"
    "h #ff000080\n"
    "s #10204040\n"
    "\n"
    "frame Trimmed.png\n"
    "..........\n"
    "...rrg.g..\n"
    "...rhhb...\n"
    "....ssb...\n"
    "..........\n"
    "..........\n"
    "..........\n"
    "\n"
    "frame Whole.png\n"
    "rgbw\n"
    "hsrg\n"
    "bbww\n"
    "\n"
    "frame Corner.png\n"
    ".......\n"
    ".......\n"
    "......g\n"
    "\n"
    "frame Tile.png repeat\n"
    "rrgg\n"
    "rwwg\n"
    "bwwh\n"
    "bbhh\n";

class PackedSheets : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        assets::PaletteLibrary palettes(_dir.file("palettes"));
        std::string error;
        ASSERT_TRUE(assets::parseArt(kArt, "Fixture.art", palettes, _frames, error)) << error;
        assets::PackedSheet sheet;
        ASSERT_TRUE(assets::packSheet("Fixture", _frames, sheet, error)) << error;
        std::string png;
        ASSERT_TRUE(assets::encodePng(sheet.page, png, error)) << error;
        testsupport::writeFile(_dir.file("Fixture.png"), png);
        testsupport::writeFile(_dir.file("Fixture.plist"), assets::sheetPlist(sheet));
        // Each source picture alone, as a texture of its own.
        for (const assets::ArtFrame& frame : _frames) {
            ASSERT_TRUE(assets::encodePng(frame.picture, png, error)) << error;
            testsupport::writeFile(_dir.file("alone-" + frame.name), png);
        }
        gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_dir.file("Fixture.plist"));
        for (const assets::PackedFrame& frame : sheet.frames) {
            _trimmed |= frame.name == "Trimmed.png" && frame.width < frame.sourceWidth && frame.doubledOffsetX % 2 != 0;
        }
    }
    void TearDown() override
    {
        gx::SpriteFrameCache::destroyInstance();
        GLStateFixture::TearDown();
    }

    // The whole window after drawing the sprite with its lower left corner at
    // (x, y), scaled.
    static std::vector<unsigned char> drawn(gx::Sprite* sprite, float x, float y, float scale)
    {
        std::vector<unsigned char> pixels(64 * 64 * 4);
        if (sprite == nullptr) {
            return pixels;
        }
        sprite->setAnchorPoint(gx::Vec2(0, 0));
        sprite->setPosition(gx::Vec2(x, y));
        sprite->setScale(scale);
        gltest::drawInWindow(sprite);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static size_t lit(const std::vector<unsigned char>& pixels)
    {
        size_t count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            count += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
        }
        return count;
    }

    testsupport::TempDir _dir;
    std::vector<assets::ArtFrame> _frames;
    bool _trimmed = false;
};

TEST_F(PackedSheets, FramesDrawAsTheirSourcesDrawnAlone)
{
    EXPECT_TRUE(_trimmed) << "the fixture must hold a frame trimmed to a half-pixel offset";
    for (const assets::ArtFrame& frame : _frames) {
        gx::SpriteFrame* packed = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame.name);
        ASSERT_NE(packed, nullptr) << frame.name;
        EXPECT_EQ(packed->getOriginalSizeInPixels().width, float(frame.picture.width)) << frame.name;
        EXPECT_EQ(packed->getOriginalSizeInPixels().height, float(frame.picture.height)) << frame.name;
        for (const gx::Vec2& at : {gx::Vec2(0, 0), gx::Vec2(13, 21)}) {
            const std::vector<unsigned char> fromSheet = drawn(gx::Sprite::createWithSpriteFrame(packed), at.x, at.y, 1);
            const std::vector<unsigned char> alone = drawn(gx::Sprite::create(_dir.file("alone-" + frame.name)), at.x, at.y, 1);
            EXPECT_GT(lit(alone), 0u) << frame.name;
            EXPECT_EQ(fromSheet, alone) << frame.name << " at " << at.x << "," << at.y;
        }
    }
}

TEST_F(PackedSheets, ScaledTileKeepsItsOwnEdges)
{
    gx::SpriteFrame* tile = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("Tile.png");
    ASSERT_NE(tile, nullptr);
    // A texture clamps at its edges, so the tile alone, scaled, is what a
    // seamless tile looks like; the sheet's extended edges must give the same.
    const std::vector<unsigned char> fromSheet = drawn(gx::Sprite::createWithSpriteFrame(tile), 3, 5, 7.5f);
    const std::vector<unsigned char> alone = drawn(gx::Sprite::create(_dir.file("alone-Tile.png")), 3, 5, 7.5f);
    EXPECT_EQ(lit(alone), 30u * 30u);
    EXPECT_EQ(fromSheet, alone);
}

}  // namespace
