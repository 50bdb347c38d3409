// Textures from files shared through the cache, nine-patch marks, sprite
// frames and sprites: their corners, texture coordinates and colours, and
// what they draw, read back from a real window.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "renderer/GXNinePatchImageParser.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXPolygonInfo.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "support/Owned.h"
#include "support/TestSupport.h"

namespace {

using gx::Rect;
using gx::Size;
using gx::Sprite;
using gx::SpriteFrame;
using gx::Texture2D;
using gx::Vec2;
using gltest::pixelAt;
using gltest::Rgba;
using testsupport::Owned;

// One pixel as bytes in the order makeImage lays them out. It describes what goes into an image,
// while gltest::Rgba holds what is read back from the window.
struct RGBA {
    unsigned char r, g, b, a;
};

// An RGBA8888 image of w x h pixels, each from `at(x, y)` (row 0 on top).
template <typename At>
Owned<gx::Image> makeImage(int w, int h, At at)
{
    // Rows are packed with no padding, so pixel (x, y) starts at byte (y * w + x) * 4. In an 8 x 8
    // image, pixel (1, 2) starts at byte 68.
    std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const RGBA c = at(x, y);
            unsigned char* p = &bytes[static_cast<size_t>((y * w + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    auto* image = new gx::Image();
    // The trailing arguments are 8 bits per channel and the premultiplied flag. With false the
    // image counts as straight alpha, which later decides how a sprite applies its opacity.
    EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8, false));
    return Owned<gx::Image>(image);
}

// Red top-left, green top-right, blue bottom-left, white bottom-right.
RGBA quadrant(int x, int y, int w, int h)
{
    // The halves split by integer division, so in an 8 x 8 image columns 0-3 are left and 4-7
    // right. Coordinates are not checked against the image; callers filter out pixels that lie
    // outside it.
    const bool right = x >= w / 2;
    const bool bottom = y >= h / 2;
    if (!bottom) {
        return right ? RGBA{0, 255, 0, 255} : RGBA{255, 0, 0, 255};
    }
    return right ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 255, 255};
}

class SpriteFixture : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        // An ASSERT that fails inside the base SetUp only returns from that function, so the
        // failure has to be checked here before the director is used.
        GLStateFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        gx::FileUtils::getInstance()->addSearchPath(_dir.path(), true);
        _cache = gx::Director::getInstance()->getTextureCache();
        ASSERT_NE(_cache, nullptr);
    }

    // Saves a w x h four-quadrant PNG under the name and returns its path.
    std::string quadrantPng(const std::string& name, int w, int h)
    {
        // The lambda captures w and h by reference, which holds because makeImage calls it before
        // returning.
        const Owned<gx::Image> image = makeImage(w, h, [&](int x, int y) { return quadrant(x, y, w, h); });
        const std::string path = _dir.file(name);
        EXPECT_TRUE(image->saveToFile(path, false));
        return path;
    }

    // A zero-filled texture for tests that look at rectangles, corners or reference counts and
    // never at its pixels. It is autoreleased, so a caller that needs it beyond the pool's hold
    // must retain it.
    Texture2D* blankTexture(int w, int h)
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4), 0);
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()),
                                          Texture2D::PixelFormat::RGBA8888, w, h, Size(w, h)));
        texture->autorelease();
        return texture;
    }

    // Draws the sprite over the whole 64 x 64 window (clip space through an
    // identity projection) and returns the centres of the four quadrants:
    // top-left, top-right, bottom-left, bottom-right.
    std::vector<Rgba> drawQuadrants(Sprite* sprite)
    {
        gx::Director* director = gx::Director::getInstance();
        director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The content size is a divisor below, so the sprite must have a width and height above
        // zero. One made by Sprite::create() without arguments has a zero size and cannot be drawn
        // through this helper.
        const Size size = sprite->getContentSize();
        gx::Mat4 toClip;
        gx::Mat4::createTranslation(-1, -1, 0, &toClip);
        gx::Mat4 scale;
        gx::Mat4::createScale(2 / size.width, 2 / size.height, 1, &scale);
        // The scale applies first and the translation second: for an 8 x 8 sprite, x = 0 goes to
        // -1 and x = 8 to 8 * 0.25 - 1 = 1. The matrix goes straight to draw(), so the sprite's
        // own position and anchor play no part, unlike in a visit.
        sprite->draw(director->getRenderer(), toClip * scale, 0);
        // Drawing only queues commands with the renderer; the pixels are there to read once
        // render() has run.
        director->getRenderer()->render();
        // Window pixels count from the bottom left, so the top row is read at y = 48 and the
        // bottom one at y = 16. These points lie 16 pixels from the quadrant borders, clear of any
        // blending between neighbouring colours.
        return {pixelAt(16, 48), pixelAt(48, 48), pixelAt(16, 16), pixelAt(48, 16)};
    }

    testsupport::TempDir _dir;
    gx::TextureCache* _cache = nullptr;
};

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// ---- texture cache ----------------------------------------------------------------------

TEST_F(SpriteFixture, TwoNamesOfOneFileShareOneEntryAndUnusedOnesGo)
{
    // The same file is asked for by its short name and by its full path. Both must lead to one
    // entry, whose recorded file path is the full one, so the count reaches 2 only through
    // other.png.
    const std::string full = quadrantPng("hero.png", 8, 8);
    quadrantPng("other.png", 4, 4);
    Texture2D* byName = _cache->addImage("hero.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(_cache->addImage(full), byName);
    EXPECT_EQ(_cache->getTextureForKey("hero.png"), byName);
    EXPECT_EQ(_cache->getTextureFilePath(byName), full);
    ASSERT_NE(_cache->addImage("other.png"), nullptr);
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 2>");

    {
        // The extra reference lasts until the end of this block. While it does, the purge may drop
        // other.png, which only the cache holds, but must spare hero.png.
        auto held = testsupport::retained(byName);  // a sprite's hold
        _cache->removeUnusedTextures();
        EXPECT_EQ(_cache->getTextureForKey("hero.png"), byName);
        EXPECT_EQ(_cache->getTextureForKey("other.png"), nullptr);
    }
    // The hold ended with the block, so this purge takes the last entry too. From here on byName
    // no longer points to a live texture and must not be used.
    _cache->removeUnusedTextures();
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

// Covers two ways to fail: a name with no file behind it, and a file that exists but cannot be
// decoded. Neither may leave an entry behind, as the count of 0 shows.
TEST_F(SpriteFixture, FilesThatGiveNoTextureAreNotCached)
{
    testsupport::writeFile(_dir.file("broken.png"), "not an image at all");
    EXPECT_EQ(_cache->addImage("missing.png"), nullptr);
    EXPECT_EQ(_cache->addImage("broken.png"), nullptr);
    EXPECT_TRUE(logged("broken.png: cannot decode the image"));
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 0>");
    forgetLines();
}

TEST_F(SpriteFixture, TheListingCountsBitsAndKilobytes)
{
    EXPECT_EQ(_cache->getCachedTextureInfo(), "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n");
    // 64 x 64 pixels at 32 bits are 16384 bytes, hence 16 KB; 16 / 1024 is 0.0156, which prints as
    // 0.02 MB.
    const Owned<gx::Image> image = makeImage(64, 64, [](int, int) { return RGBA{1, 2, 3, 4}; });
    Texture2D* texture = _cache->addImage(image, "square");
    ASSERT_NE(texture, nullptr);
    const std::string info = _cache->getCachedTextureInfo();
    // A texture added from an image is held by the cache and, until the pool drains, by the pool
    // as well, so the listing shows a count of 2.
    EXPECT_NE(info.find("\"square\" rc=2 id="), std::string::npos) << info;  // the pool still holds one
    EXPECT_NE(info.find(" 64 x 64 @ 32 bpp => 16 KB\n"), std::string::npos) << info;
    EXPECT_NE(info.find("TextureCache dumpDebugInfo: 1 textures, for 16 KB (0.02 MB)\n"), std::string::npos) << info;
}

TEST_F(SpriteFixture, ReloadingKeepsTheTextureObject)
{
    quadrantPng("hero.png", 8, 8);
    Texture2D* texture = _cache->addImage("hero.png");
    ASSERT_NE(texture, nullptr);
    // Overwrites the file with a wider picture under the same name. Reloading must bring the new
    // width into the existing object, so that whoever already holds the pointer sees the new
    // pixels without asking the cache again.
    quadrantPng("hero.png", 16, 8);
    EXPECT_TRUE(_cache->reloadTexture("hero.png"));
    EXPECT_EQ(_cache->addImage("hero.png"), texture);
    EXPECT_EQ(texture->getPixelsWide(), 16);
    EXPECT_FALSE(_cache->reloadTexture("missing.png"));
}

// ---- nine-patch -------------------------------------------------------------------------

TEST_F(SpriteFixture, NinePatchMarksGiveCapInsets)
{
    // Top row opaque at 5-14, left column at 8-11.
    const Owned<gx::Image> image = makeImage(20, 20, [](int x, int y) {
        // The run in the top row gives the horizontal inset and the run in the left column the
        // vertical one. Columns 5 to 14 make x = 5 and width 10; rows 8 to 11 make y = 8 and
        // height 4.
        const bool mark = (y == 0 && x >= 5 && x <= 14) || (x == 0 && y >= 8 && y <= 11);
        return RGBA{0, 0, 0, static_cast<unsigned char>(mark ? 255 : 0)};
    });
    gx::NinePatchImageParser parser(image);
    const Rect insets = parser.parseCapInset();
    EXPECT_TRUE(insets.equals(Rect(5, 8, 10, 4))) << insets.origin.x << "," << insets.origin.y << ","
                                                  << insets.size.width << "," << insets.size.height;

    // Frames that leave the image, are empty or hold numbers no int holds
    // read nothing (each was a read outside the pixels before).
    const float huge = 3.0e9f;
    // The image is 20 x 20, so a frame from 10 with side 20 would end at 30, and one starting at
    // row 20 is already past the last row, 19. A turned frame swaps its sides in the sheet, so a
    // height of 0 means no stored width. 3.0e9 exceeds the largest 32-bit int, 2147483647, and
    // converting such a float, an infinity or a NaN to int is undefined in C++.
    const struct {
        const char* name;
        Rect frame;
        bool rotated;
    } refused[] = {
        {"past the far edges", Rect(10, 10, 20, 20), false},
        {"before the near edge", Rect(-1, 0, 5, 5), false},
        {"no height at the bottom", Rect(0, 20, 5, 0), false},
        {"no width, turned, at the left", Rect(0, 0, 5, 0), true},
        {"no width", Rect(3, 3, 0, 5), false},
        {"origin beyond int", Rect(huge, 0, 5, 5), false},
        {"side beyond int", Rect(0, 0, huge, 5), false},
        {"negative side beyond int", Rect(0, 0, 5, -huge), true},
        {"not a number", Rect(0, std::nanf(""), 5, 5), false},
        {"infinite", Rect(0, 0, std::numeric_limits<float>::infinity(), 5), false},
    };
    for (const auto& c : refused) {
        parser.setSpriteFrameInfo(image, c.frame, c.rotated);
        EXPECT_TRUE(parser.parseCapInset("sheet.plist").equals(Rect())) << c.name;
        EXPECT_TRUE(logged("sheet.plist: the frame lies outside the image")) << c.name;
        // The same message is expected for each case, so the recorded lines are dropped between
        // them; otherwise a later case could pass on the line an earlier one logged.
        forgetLines();
    }

    // Marks that run to the frame's last pixel end at its edge, upright and
    // turned (the turned frame's top row runs down the stored left column).
    const Owned<gx::Image> edge = makeImage(6, 6, [](int x, int y) {
        // Both marks touch the far edge of the 6 x 6 image: columns 3 to 5 give x = 3 and width 3,
        // rows 4 and 5 give y = 4 and height 2. The end of a run must therefore also be found
        // where no unmarked pixel follows it.
        const bool mark = (y == 0 && x >= 3) || (x == 0 && y >= 4);
        return RGBA{0, 0, 0, static_cast<unsigned char>(mark ? 255 : 0)};
    });
    parser.setSpriteFrameInfo(edge, Rect(0, 0, 6, 6), false);
    Rect toEdge = parser.parseCapInset();
    EXPECT_TRUE(toEdge.equals(Rect(3, 4, 3, 2))) << toEdge.origin.x << "," << toEdge.origin.y << ","
                                                 << toEdge.size.width << "," << toEdge.size.height;
    // Same pixels, now read as a frame stored a quarter turn clockwise: upright (x, y) lies at
    // stored (5 - y, x). The upright top row is stored column 5, marked only at row 0, giving x =
    // 0 and width 1. The upright left column is stored row 0, where columns 5, 4 and 3 are y = 0,
    // 1 and 2, giving y = 0 and height 3.
    parser.setSpriteFrameInfo(edge, Rect(0, 0, 6, 6), true);
    toEdge = parser.parseCapInset();
    // The stored right column (the upright top row) has its mark at the top
    // only; the stored top row's mark (the upright left column) runs from
    // 3 to the edge, 6.
    EXPECT_TRUE(toEdge.equals(Rect(0, 0, 1, 3))) << toEdge.origin.x << "," << toEdge.origin.y << ","
                                                 << toEdge.size.width << "," << toEdge.size.height;

    struct Case {
        const char* path;
        bool ninePatch;
    } cases[] = {{"a.9.png", true}, {".9.png", false}, {"a.9.PNG", false}, {"a.png", false}};
    // The ending must be exactly .9.png in lower case and must have at least one character before
    // it.
    for (const Case& c : cases) {
        EXPECT_EQ(gx::NinePatchImageParser::isNinePatchImage(c.path), c.ninePatch) << c.path;
    }
}

TEST_F(SpriteFixture, ANinePatchFileRecordsItsInsetsOnTheTexture)
{
    const Owned<gx::Image> image = makeImage(20, 20, [](int x, int y) {
        const bool mark = (y == 0 && x >= 5 && x <= 14) || (x == 0 && y >= 8 && y <= 11);
        return RGBA{0, 0, 0, static_cast<unsigned char>(mark ? 255 : 0)};
    });
    ASSERT_TRUE(image->saveToFile(_dir.file("panel.9.png"), false));
    // No parser is called here: loading a file with the nine-patch ending is enough for the cache
    // to read the marks and store the insets with the texture.
    Texture2D* texture = _cache->addImage("panel.9.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isContain9PatchInfo());
    // With no frame given, the insets are those of the texture as a whole.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(Rect(5, 8, 10, 4)));
}

// ---- polygon info -----------------------------------------------------------------------

TEST_F(SpriteFixture, PolygonInfoBorrowsAQuadAndCopiesDeep)
{
    gx::V3F_C4B_T2F_Quad quad{};
    quad.tl.vertices = gx::Vec3(0, 20, 0);
    quad.bl.vertices = gx::Vec3(0, 0, 0);
    quad.tr.vertices = gx::Vec3(10, 20, 0);
    quad.br.vertices = gx::Vec3(10, 0, 0);
    gx::PolygonInfo info;
    // The info points at the caller's quad instead of holding its own vertices, so the quad must
    // outlive it. The four corners form two triangles over a 10 x 20 area, which gives 200.
    info.setQuad(&quad);
    EXPECT_EQ(info.getVertCount(), 4);
    EXPECT_EQ(info.getTriaglesCount(), 2);
    EXPECT_FLOAT_EQ(info.getArea(), 200);

    // Copying a borrower makes an owner: the copy gets its own vertex array and no longer depends
    // on the quad.
    gx::PolygonInfo copy(info);
    EXPECT_TRUE(copy.isVertsOwner);
    EXPECT_NE(copy.triangles.verts, info.triangles.verts);
    quad.tr.vertices.x = 30;  // seen by the borrower only
    // Index 2 is the top-right corner, as the vertices run tl, bl, tr, br. The change to the quad
    // shows through the borrower, while the copy keeps 10.
    EXPECT_EQ(info.triangles.verts[2].vertices.x, 30);
    EXPECT_EQ(copy.triangles.verts[2].vertices.x, 10);
    const gx::PolygonInfo& itself = copy;  // assigned to itself through another name
    // An assignment that released its own arrays before copying from the source would read freed
    // memory here. The last of the six indices must still be 1 afterwards.
    copy = itself;
    EXPECT_EQ(copy.triangles.indices[5], 1);
}

// ---- sprite frames ----------------------------------------------------------------------

TEST_F(SpriteFixture, FramesKeepPixelsAndPointsAndShareTheirTexture)
{
    Texture2D* texture = blankTexture(4, 4);
    // At scale 2 a point is two pixels, so the rect given in points doubles in pixels, and the
    // offset of (3, 5) pixels set below halves to (1.5, 2.5) points.
    gx::Director::getInstance()->setContentScaleFactor(2);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(10, 20, 30, 40));
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(20, 40, 60, 80)));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(Size(60, 80)));
    EXPECT_TRUE(frame->getOriginalSize().equals(Size(30, 40)));
    frame->setOffsetInPixels(Vec2(3, 5));
    EXPECT_EQ(frame->getOffset(), Vec2(1.5f, 2.5f));
    // The scale belongs to the shared director and must go back to 1. The checks before it are
    // EXPECTs, which do not leave the test, so this line is reached even when one of them fails.
    gx::Director::getInstance()->setContentScaleFactor(1);

    gx::PolygonInfo mesh;
    gx::V3F_C4B_T2F_Quad quad{};
    mesh.setQuad(&quad);
    frame->setPolygonInfo(mesh);
    EXPECT_TRUE(frame->hasPolygonInfo());
    // Taken after the original frame has its texture, so the difference shows what the clone adds:
    // exactly one reference. Setting the same texture again must leave the count alone, neither
    // leaking a reference nor dropping one. The mesh is not carried over to the clone.
    const unsigned int before = texture->getReferenceCount();
    SpriteFrame* copy = frame->clone();
    EXPECT_FALSE(copy->hasPolygonInfo());
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), before + 1);
    copy->setTexture(texture);
    EXPECT_EQ(texture->getReferenceCount(), before + 1);

    EXPECT_EQ(SpriteFrame::create("", Rect(0, 0, 1, 1))->getTexture(), nullptr);
}

TEST_F(SpriteFixture, AFrameOfAFileAsksTheCacheEachTime)
{
    quadrantPng("hero.png", 8, 8);
    // A frame made from a file name looks its texture up by that name and takes no reference. This
    // differs from one made with createWithTexture, whose clone above adds to the count.
    SpriteFrame* frame = SpriteFrame::create("hero.png", Rect(0, 0, 4, 4));
    Texture2D* texture = frame->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, _cache->getTextureForKey("hero.png"));
    EXPECT_EQ(texture->getReferenceCount(), 1u);  // the cache's alone
}

// ---- sprites ----------------------------------------------------------------------------

TEST_F(SpriteFixture, AnEmptySpriteShowsTheSharedWhiteTextureWithStraightAlpha)
{
    Sprite* a = Sprite::create();
    Sprite* b = Sprite::create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Sprites without an image share one cached white texture. It has straight alpha, so the blend
    // function is the non-premultiplied one and opacity leaves the colour channels alone.
    EXPECT_EQ(a->getTexture(), b->getTexture());
    EXPECT_EQ(a->getTexture(), _cache->getTextureForKey("/gx_2x2_white_image"));
    EXPECT_TRUE(a->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(a->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(a->isOpacityModifyRGB());
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
}

TEST_F(SpriteFixture, TextureCoordinatesFollowTheRectAndItsTurn)
{
    // Upright, the rect covers 16/64 to 32/64 across and 8/32 to 16/32 down. Turned, the same rect
    // takes 8 x 16 texels of the sheet, so u runs from 0.25 to 24/64 = 0.375 and v from 0.25 to
    // 24/32 = 0.75. The upright top-left corner is then the stored top-right one, (0.375, 0.25).
    Texture2D* texture = blankTexture(64, 32);
    struct Case {
        bool rotated;
        float tl[2], bl[2], tr[2], br[2];
    } cases[] = {
        {false, {0.25f, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.25f}, {0.5f, 0.5f}},
        {true, {0.375f, 0.25f}, {0.25f, 0.25f}, {0.375f, 0.75f}, {0.25f, 0.75f}},
    };
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(16, 8, 16, 8), c.rotated);
        ASSERT_NE(sprite, nullptr);
        const gx::V3F_C4B_T2F_Quad& q = sprite->getQuad();
        // Both arrays list the corners as tl, bl, tr, br, the order of the fields in Case, so the
        // index in a failure message names the same corner in each.
        const gx::Tex2F got[4] = {q.tl.texCoords, q.bl.texCoords, q.tr.texCoords, q.br.texCoords};
        const float* want[4] = {c.tl, c.bl, c.tr, c.br};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(got[i].u, want[i][0]) << "rotated " << c.rotated << " corner " << i;
            EXPECT_FLOAT_EQ(got[i].v, want[i][1]) << "rotated " << c.rotated << " corner " << i;
        }
    }
}

TEST_F(SpriteFixture, ATrimmedFrameSitsAtItsOffsetAndFlipsMirrorIt)
{
    Texture2D* texture = blankTexture(32, 32);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10), false, Vec2(2, -3), Size(20, 20));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // The trimmed 10 x 10 rect is centred in the original 20 x 20 and then moved by the offset: 2
    // + (20 - 10) / 2 = 7 and -3 + 5 = 2.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(7, 2));
    EXPECT_EQ(sprite->getQuad().bl.vertices.x, 7);

    sprite->setFlippedX(true);
    sprite->setFlippedX(true);  // once only
    // The quad spans x = 7 to 17 and its mirror image in a width of 20 spans 3 to 13. Flipping
    // swaps the sides, so the bl corner now lies on the right at 20 - 7 = 13. If the second
    // identical call mirrored again, it would be back at 7.
    EXPECT_EQ(sprite->getQuad().bl.vertices.x, 13);
    sprite->setSpriteFrame(frame);
    // Setting the frame while flipped negates the x offset before centring: -2 + 5 = 3. The y
    // offset is untouched by a horizontal flip.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(3, 2));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
}

TEST_F(SpriteFixture, OpacityPremultipliesOnlyForPremultipliedTextures)
{
    const std::vector<unsigned char> bytes(16, 0xFF);
    Owned<gx::Image> image(new gx::Image());
    // Four white pixels of 4 bytes make the 16 bytes; the final true marks the image as
    // premultiplied, and the texture made from it takes that over.
    ASSERT_TRUE(image->initWithRawData(bytes.data(), 16, 2, 2, 8, true));
    Texture2D* premultiplied = _cache->addImage(image, "premultiplied");
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());

    // Opacity 128 on white gives 255 * 128 / 255 = 128 in the colour channels when they are
    // premultiplied. With straight alpha they stay at 255 and only alpha changes.
    struct Case {
        Sprite* sprite;
        gx::Color4B colour;
    } cases[] = {{Sprite::createWithTexture(premultiplied), gx::Color4B(128, 128, 128, 128)},
                 {Sprite::create(), gx::Color4B(255, 255, 255, 128)}};  // the straight white texture
    for (const Case& c : cases) {
        c.sprite->setOpacity(128);
        const gx::V3F_C4B_T2F_Quad& q = c.sprite->getQuad();
        for (const gx::Color4B& got : {q.tl.colors, q.bl.colors, q.tr.colors, q.br.colors}) {
            EXPECT_EQ(got, c.colour) << int(got.r) << " " << int(got.a);
        }
    }
}

TEST_F(SpriteFixture, AVisitDrawsASpriteAloneOrWithChildrenAndNothingOfAHiddenOne)
{
    auto solid = [](unsigned char r, unsigned char g) {
        // Starts from 255 throughout so that alpha stays opaque; the loop below overwrites only
        // red, green and blue.
        const std::vector<unsigned char> bytes(4 * 4 * 4, 255);
        std::vector<unsigned char> pixels = bytes;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = 0;
        }
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
        texture->autorelease();
        return texture;
    };
    gx::Director* director = gx::Director::getInstance();
    director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    glViewport(0, 0, 64, 64);
    // The 4 x 4 sprite over the whole window in clip space.
    gx::Mat4 toClip;
    gx::Mat4::createTranslation(-1, -1, 0, &toClip);
    gx::Mat4 scale;
    // 0.5 is 2 / 4 for the 4-unit sprite, so 4 * 0.5 - 1 = 1 reaches the far edge of clip space.
    gx::Mat4::createScale(0.5f, 0.5f, 1, &scale);
    const gx::Mat4 window = toClip * scale;
    Sprite* sprite = Sprite::createWithTexture(solid(255, 0));
    ASSERT_NE(sprite, nullptr);
    // Paired with the release at the end of the test. A check that returns early, such as an
    // ASSERT, would skip that release if placed in between.
    sprite->retain();
    // A visit applies the sprite's own transform as well as the window matrix. With the anchor at
    // the origin, its lower-left corner stays on that of the window.
    sprite->setAnchorPoint(gx::Vec2::ZERO);
    auto visit = [&] {
        // Clearing before each visit keeps an earlier picture from showing through when a hidden
        // sprite draws nothing.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        sprite->visit(director->getRenderer(), window, gx::FLAGS_TRANSFORM_DIRTY);
        director->getRenderer()->render();
        return std::vector<Rgba>{pixelAt(16, 16), pixelAt(48, 48)};
    };
    const Rgba black{0, 0, 0, 255};
    EXPECT_EQ(visit(), (std::vector<Rgba>{kRed, kRed}));
    sprite->setVisible(false);
    EXPECT_EQ(visit(), (std::vector<Rgba>{black, black}));

    // A child over the bottom-left quarter, drawn after its parent.
    sprite->setVisible(true);
    Sprite* child = Sprite::createWithTexture(solid(0, 255));
    child->setAnchorPoint(gx::Vec2::ZERO);
    // Half of 4 units is 2, which the window matrix takes to 2 * 0.5 - 1 = 0, the middle of the
    // window. The child covers pixel (16, 16) but not (48, 48), where the parent's red remains.
    child->setScale(0.5f);
    sprite->addChild(child, 1);
    EXPECT_EQ(visit(), (std::vector<Rgba>{kGreen, kRed}));
    // Only the parent is hidden; the child's own flag is untouched, yet it must vanish too.
    sprite->setVisible(false);
    EXPECT_EQ(visit(), (std::vector<Rgba>{black, black}));
    sprite->release();
}

TEST_F(SpriteFixture, APngDrawsUprightAndFlipped)
{
    quadrantPng("quadrants.png", 8, 8);
    Sprite* sprite = Sprite::create("quadrants.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(drawQuadrants(sprite), (std::vector<Rgba>{kRed, kGreen, kBlue, kWhite}));

    sprite->setFlippedX(true);
    // Sets the rect the sprite already has, so the corners are worked out again with the flip on.
    // The flip must survive that and not be undone by a second mirroring.
    sprite->setTextureRect(sprite->getTextureRect());
    EXPECT_EQ(drawQuadrants(sprite), (std::vector<Rgba>{kGreen, kRed, kWhite, kBlue}));

    // The horizontal flip is taken back first, so the next picture shows the rows swapped and the
    // columns in place.
    sprite->setFlippedX(false);
    sprite->setFlippedY(true);
    sprite->setTextureRect(sprite->getTextureRect());
    EXPECT_EQ(drawQuadrants(sprite), (std::vector<Rgba>{kBlue, kWhite, kRed, kGreen}));
}

TEST_F(SpriteFixture, ARotatedSheetFrameDrawsUpright)
{
    // The 8 x 8 quadrant image stored turned a quarter turn clockwise at
    // (4, 2) of a 16 x 12 sheet: upright (x, y) sits at (4 + 7 - y, 2 + x).
    const Owned<gx::Image> sheet = makeImage(16, 12, [](int x, int y) {
        // The inverse of the placement above: from a sheet pixel back to upright (u, v). Sheet
        // (11, 2) gives (0, 0), the red corner, and sheet (4, 2) gives (0, 7), the blue one.
        const int u = y - 2;
        const int v = 7 - (x - 4);
        // quadrant() would colour pixels outside the frame as well, so the margin is made
        // transparent here. A frame read from the wrong place would then pick up empty pixels.
        if (x < 4 || x >= 12 || y < 2 || y >= 10) {
            return RGBA{0, 0, 0, 0};
        }
        return quadrant(u, v, 8, 8);
    });
    ASSERT_TRUE(sheet->saveToFile(_dir.file("sheet.png"), false));
    Texture2D* texture = _cache->addImage("sheet.png");
    ASSERT_NE(texture, nullptr);
    // The original size equals the rect and the offset is zero, so the sprite fills its content
    // size and drawQuadrants can stretch it over the whole window.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(4, 2, 8, 8), true, Vec2::ZERO, Size(8, 8));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // The same order as for the upright PNG, which shows that the turned texture coordinates undo
    // the quarter turn in the sheet.
    EXPECT_EQ(drawQuadrants(sprite), (std::vector<Rgba>{kRed, kGreen, kBlue, kWhite}));
}

}  // namespace
