// The game's pooled sprites and node factories on a real context: the pool's
// hand-outs, reclaims and returns, corner colours read back from the window,
// shaders by name, and what the factories build and where they put it.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "look/DrawNode.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "PixelWindow.h"
#include "GLStateFixture.h"
#include "look/Sprites.h"
#include "actions/GXActionInterval.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "platform/GXImage.h"
#include "scene/GXLayer.h"
#include "scene/GXRenderTexture.h"
#include "scene/GXSpriteBatchNode.h"
#include "renderer/GXTextureAtlas.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/AllocationCounter.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"

namespace {

// Fixture for sprite tests on a real GL context, built round one piece of shared state: the sprite
// pool is static, so whatever a test leaves in it would reach the next one. Pool tests build it
// through pool(), which also attaches the sprites to a layer kept by the fixture, and TearDown
// empties it again. Other tests make their sprites and nodes directly and check colours in the
// window, in a batch's quads or in a render texture's image. The node walk at the end needs no
// pool and runs on another fixture.
class GameSpritesTest : public gltest::GLStateFixture {
protected:
    // Order matters: the pool is emptied while the layer holding its sprites is still alive, then
    // the layer goes, and the base fixture comes last. Without the dealloc the next test's alloc
    // would change nothing, since an existing pool is kept.
    void TearDown() override
    {
        Sprites::dealloc(true);
        // Tests that never called pool() have no layer to release.
        if (_layer != nullptr) {
            _layer->release();
        }
        GLStateFixture::TearDown();
    }
    // A pool of count sprites attached to a layer of the test's own.
    gx::Layer* pool(unsigned count)
    {
        // The sprites must exist before addChildren can attach them. Call this once per test: a
        // second call would overwrite _layer and lose the reference held on the first one.
        Sprites::alloc(count);
        _layer = gx::Layer::create();
        // This reference is the one TearDown gives back; it keeps the layer alive for the whole
        // test.
        _layer->retain();
        Sprites::addChildren(_layer);
        return _layer;
    }

    // Owned reference, null until pool() has run.
    gx::Layer* _layer = nullptr;
};

TEST_F(GameSpritesTest, APoolOfTwoHandsOutReclaimsAndRunsOut)
{
    gx::Layer* layer = pool(2);
    ASSERT_EQ(Sprites::size(), 2u);
    ASSERT_EQ(layer->getChildrenCount(), 2);

    // The flags run opposite ways: get(true) asks for a reclaimable sprite, while count(true)
    // counts the important ones.
    Sprite* first = Sprites::get(true);
    Sprite* second = Sprites::get(true);
    // Indices start at 1, because 0 marks a sprite that is not handed out.
    EXPECT_EQ(first->getSpritesIndex(), 1u);
    EXPECT_EQ(second->getSpritesIndex(), 2u);
    EXPECT_TRUE(first->isVisible());
    // A reclaimable request never takes a sprite from another holder, and the answer is a blank
    // sprite rather than null.
    EXPECT_TRUE(Sprites::get(true)->isBlank()) << "a full pool gives the blank sprite";
    EXPECT_EQ(Sprites::count(false), 2u);

    // An important request takes back the lowest reclaimable slot.
    first->setPosition(5, 6);
    first->setTag(12);
    // After the reclaim the pointer and the index are the same as before, so this number is all
    // that tells the old holder from the new one.
    const uint32_t firstHolder = first->getHandout();
    Sprite* important = Sprites::get(false);
    ASSERT_EQ(important, first);
    EXPECT_EQ(important->getSpritesIndex(), 1u);
    EXPECT_TRUE(important->isVisible());
    EXPECT_EQ(important->getPosition(), gx::Vec2::ZERO) << "cleared on the way";
    EXPECT_EQ(important->getTag(), -1);
    EXPECT_EQ(Sprites::count(true), 1u);
    EXPECT_EQ(Sprites::count(false), 1u);

    // The first holder's hand-back no longer touches the new holder's sprite.
    EXPECT_FALSE(first->isHandout(firstHolder));
    Sprites::unget(first, firstHolder);
    EXPECT_EQ(first->getSpritesIndex(), 1u);
    EXPECT_TRUE(first->isVisible());

    // Both sprites are now important, which leaves an important request nothing to take back.
    Sprites::setImportant(second, true);
    EXPECT_EQ(Sprites::count(true), 2u);
    EXPECT_TRUE(Sprites::get(false)->isBlank()) << "nothing reclaimable left";
    EXPECT_EQ(Sprites::count(true) + Sprites::count(false), 2u);

    // Back to the pool: invisible, index 0, still a child of the layer.
    Sprites::unget(second, second->getHandout());
    EXPECT_EQ(second->getSpritesIndex(), 0u);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(second->getParent(), layer);
    EXPECT_EQ(Sprites::count(true) + Sprites::count(false), 1u);
    Sprites::unget(second);  // not handed out: ignored
    // Changing the importance of a sprite that is back in the pool must not make it count as
    // handed out.
    Sprites::setImportant(second, false);
    EXPECT_EQ(Sprites::count(false), 0u);

    // Removing a handed-out sprite returns it to the pool instead.
    first->removeFromParentAndCleanup(true);
    EXPECT_EQ(first->getParent(), layer);
    EXPECT_EQ(first->getSpritesIndex(), 0u);
    EXPECT_EQ(Sprites::count(true) + Sprites::count(false), 0u);
}

TEST_F(GameSpritesTest, HandOutsAndReturnsAllocateNothingOnceThePoolIsBuilt)
{
    // Without counting, a result of zero would prove nothing, so the test is skipped.
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted only in the sanitized build";
    }
    pool(64);
    std::vector<Sprite*> held;
    held.reserve(64);
    auto churn = [&held] {
        for (int i = 0; i < 48; ++i) {
            // Of the 48 requests 16 are reclaimable (i = 0, 3, ... 45) and 32 are important.
            held.push_back(Sprites::get(i % 3 == 0));
        }
        // Leaves 8 of the 48 handed out. The returned pointers stay in held.
        for (int i = 0; i < 40; ++i) {
            Sprite* sprite = held[static_cast<size_t>(i)];
            Sprites::unget(sprite, sprite->getHandout());
        }
        for (int i = 0; i < 40; ++i) {
            held.push_back(Sprites::get(false));  // reclaims once the free slots run out
        }
        // A sprite can be listed twice here, once from before its return and once from a later
        // hand-out. The second hand-back finds it already in the pool and is ignored.
        for (Sprite* sprite : held) {
            Sprites::unget(sprite);
        }
        held.clear();
    };
    // held grows to 48 + 40 = 88 entries, past the 64 reserved. That growth happens in this round,
    // and clear() keeps the capacity, so the vector allocates nothing in the counted one.
    churn();  // warm-up
    testsupport::AllocationCount count;
    churn();
    EXPECT_EQ(count.allocations(), 0u);
    EXPECT_EQ(Sprites::count(true) + Sprites::count(false), 0u);
}

TEST_F(GameSpritesTest, PoolSizesAreBoundedAndBuiltOnce)
{
    Sprites::alloc(3);
    EXPECT_EQ(Sprites::size(), 3u);
    Sprites::alloc(5);
    EXPECT_EQ(Sprites::size(), 3u) << "a second alloc changes nothing";
    Sprites::dealloc(false);
    EXPECT_EQ(Sprites::size(), 0u);
    EXPECT_TRUE(Sprites::get(false)->isBlank()) << "no pool: every request gives the blank";
    // An oversized request is cut down to kMaxSize, not refused.
    Sprites::alloc(100000);
    EXPECT_EQ(Sprites::size(), Sprites::kMaxSize);
}

TEST_F(GameSpritesTest, DeallocWithoutDetachLeavesAttachedSpritesToTheirParent)
{
    gx::Layer* layer = pool(2);
    // The pointer stays valid after the dealloc because the layer still holds the sprite as its
    // child.
    Sprite* sprite = Sprites::get(false);
    Sprites::dealloc(false);
    ASSERT_EQ(layer->getChildrenCount(), 2) << "the layer still holds its children";
    EXPECT_EQ(sprite->getSpritesIndex(), 0u);
    // While the pool existed, removal only returned the sprite to it; now it really leaves the
    // layer, so the count drops from 2 to 1.
    sprite->removeFromParentAndCleanup(true);  // an ordinary sprite now
    EXPECT_EQ(layer->getChildrenCount(), 1);
}

TEST_F(GameSpritesTest, CornerColoursFadeAcrossTheSpriteWhileTheNodeOpacityStays)
{
    auto* sprite = new Sprite();
    sprite->autorelease();
    ASSERT_TRUE(sprite->initWithTexture(gltest::whiteTexture()));
    // A 2 x 2 rectangle scaled by 32 gives 64 x 64, which fills the window from its lower left
    // corner.
    sprite->setTextureRect(gx::Rect(0, 0, 2, 2), false, gx::Size(2, 2));
    sprite->setScale(32);
    sprite->setAnchorPoint(gx::Vec2::ZERO);
    const gx::Color3B white = gx::Color3B::WHITE;
    // The corners are given in the order bottom right, bottom left, top left, top right.
    sprite->setColor(gx::Color4B(255, 255, 255, 0), gx::Color4B(255, 255, 255, 64), gx::Color4B(255, 255, 255, 128),
                     gx::Color4B(255, 255, 255, 255));
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_EQ(sprite->getColor(), white);
    gltest::drawInWindow(sprite);
    struct Case {
        int x, y, alpha;
        const char* corner;
    };
    const Case cases[] = {{62, 1, 0, "bottom right"},
                          {1, 1, 64, "bottom left"},
                          {1, 62, 128, "top left"},
                          {62, 62, 255, "top right"}};
    for (const Case& c : cases) {
        const gltest::Rgba pixel = gltest::pixelAt(c.x, c.y);
        // White over the black window reads back as its alpha. The samples lie 1.5 pixels inside
        // the edges, so blending towards the other corners shifts them, by up to about 9 at the
        // top right; hence the tolerance of 10.
        EXPECT_NEAR(pixel[0], c.alpha, 10) << c.corner;
        EXPECT_NEAR(pixel[1], c.alpha, 10) << c.corner;
    }

    // One opacity for all corners; a parent's tint does not reach the corners.
    sprite->setOpacity(128);
    EXPECT_EQ(sprite->getCornerColor(Sprite::kBottomRight).a, 128);
    sprite->setColor(gx::Color3B(255, 0, 0));
    // A plain colour replaces red, green and blue in the corners but keeps the alpha of 128 set
    // before.
    EXPECT_EQ(sprite->getCornerColor(Sprite::kTopLeft), gx::Color4B(255, 0, 0, 128));
    gltest::drawInWindow(sprite);
    const gltest::Rgba pixel = gltest::pixelAt(32, 32);
    EXPECT_NEAR(pixel[0], 128, 6);
    EXPECT_EQ(pixel[1], 0);
}

TEST_F(GameSpritesTest, ABatchedSpriteWritesItsCornersIntoTheBatchAtlas)
{
    gx::Texture2D* texture = gltest::whiteTexture();
    gx::SpriteBatchNode* batch = Kit::batchNode(nullptr, texture, gx::Vec2::ZERO, gx::Vec2::ZERO, 0);
    auto* sprite = new Sprite();
    sprite->autorelease();
    ASSERT_TRUE(sprite->initWithTexture(texture));
    batch->addChild(sprite);
    // The index is used to address the quads below, so the test must stop here if the batch gave
    // none.
    ASSERT_NE(sprite->getAtlasIndex(), gx::Sprite::INDEX_NOT_INITIALIZED);
    // Twelve different values, so that a swapped corner or channel shows. The quad is read without
    // drawing: setColor itself must have written it.
    sprite->setColor(gx::Color4B(1, 2, 3, 255), gx::Color4B(4, 5, 6, 255), gx::Color4B(7, 8, 9, 255),
                     gx::Color4B(10, 11, 12, 255));
    const gx::V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[sprite->getAtlasIndex()];
    EXPECT_EQ(quad.br.colors, gx::Color4B(1, 2, 3, 255));
    EXPECT_EQ(quad.bl.colors, gx::Color4B(4, 5, 6, 255));
    EXPECT_EQ(quad.tl.colors, gx::Color4B(7, 8, 9, 255));
    EXPECT_EQ(quad.tr.colors, gx::Color4B(10, 11, 12, 255));
}

TEST_F(GameSpritesTest, ShadersAreChosenByNameAndUnknownNamesChangeNothing)
{
    auto* sprite = new Sprite();
    sprite->autorelease();
    sprite->init();
    // Kept to check that failed lookups leave this program in place and that resetShader returns
    // to it.
    gx::GLProgram* engineDefault = sprite->getGLProgramState()->getGLProgram();
    sprite->setShader("NoSuchShader");
    EXPECT_EQ(sprite->getShader(), "");
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), engineDefault);

    sprite->setShader(gx::GLProgram::SHADER_NAME_POSITION_COLOR);
    EXPECT_EQ(sprite->getShader(), gx::GLProgram::SHADER_NAME_POSITION_COLOR);
    EXPECT_NE(sprite->getGLProgramState()->getGLProgram(), engineDefault);
    sprite->setShader("NoSuchShader");
    // A failed lookup keeps the last shader chosen; it does not fall back to the default.
    EXPECT_EQ(sprite->getShader(), gx::GLProgram::SHADER_NAME_POSITION_COLOR);
    sprite->resetShader();
    EXPECT_EQ(sprite->getShader(), "");
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), engineDefault);

    EXPECT_EQ(Kit::getShader("NoSuchShader"), nullptr);
    EXPECT_NE(Kit::getShader(gx::GLProgram::SHADER_NAME_POSITION_COLOR), nullptr);
}

TEST_F(GameSpritesTest, SpriteFactoryPlacesOnTheParentOrTakesFromThePool)
{
    gx::Node* parent = gx::Node::create();
    parent->setContentSize(gx::Size(100, 50));
    // A missing frame still yields a usable sprite, not the blank one.
    Sprite* sprite = Kit::sprite("NoSuchFrame.png", parent, 3.7f);
    ASSERT_FALSE(sprite->isBlank());
    // The middle of the parent: 100 / 2 and 50 / 2.
    EXPECT_EQ(sprite->getPosition(), gx::Vec2(50, 25));
    EXPECT_EQ(sprite->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->getColor(), gx::Color3B::WHITE);
    EXPECT_FLOAT_EQ(sprite->getScale(), static_cast<float>(Kit::pixel()));
    EXPECT_EQ(sprite->getParent(), parent);
    // The local order is an integer, so 3.7 is cut to 3, while the global order keeps the
    // fraction.
    EXPECT_EQ(sprite->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(sprite->getGlobalZOrder(), 3.7f);
    EXPECT_EQ(sprite->getSpritesIndex(), 0u);
    EXPECT_EQ(sprite->getReferenceCount(), 1u) << "the parent keeps the only reference";

    // A named frame of the frame cache is shown.
    gx::SpriteFrameCache::getInstance()->addSpriteFrame(
        gx::SpriteFrame::createWithTexture(gltest::whiteTexture(), gx::Rect(0, 0, 2, 1)), "FactoryFrame.png");
    Sprite* framed = Kit::sprite("FactoryFrame.png", parent, 0);
    EXPECT_TRUE(framed->getTextureRect().size.equals(gx::Size(2, 1)));
    // The frame cache is shared, so the name is taken out again for later tests.
    gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName("FactoryFrame.png");

    // On the play scene's main layer the sprite comes from the pool.
    ASSERT_TRUE(GameScene::createScene(0));
    gx::Layer* main = GameScene::getMainLayer();
    ASSERT_NE(main, nullptr);
    Sprite* pooled = Kit::sprite("NoSuchFrame.png", main, 2.0f);
    EXPECT_NE(pooled->getSpritesIndex(), 0u);
    EXPECT_EQ(Sprites::count(false), 1u) << "reclaimable";
    EXPECT_EQ(pooled->getLocalZOrder(), 0) << "keeps its place among the pool";
    EXPECT_FLOAT_EQ(pooled->getGlobalZOrder(), 2.0f);
    // The pool's sprites are detached before the scene that holds them is left. The dealloc in
    // TearDown then finds no pool.
    Sprites::dealloc(true);
    GameScene::onExit();
}

TEST_F(GameSpritesTest, OtherFactoriesPlaceTheirNodes)
{
    gx::Node* parent = gx::Node::create();
    const gx::Size window = gx::Director::getInstance()->getWinSize();
    gx::LayerColor* full = Kit::layerColor(parent, gx::Color4B(1, 2, 3, 4), 0, 20, gx::Vec2(1, 1), 2);
    // The height of 20 is ignored as well when the width is 0.
    EXPECT_TRUE(full->getContentSize().equals(window)) << "width 0 covers the window";
    gx::LayerColor* sized = Kit::layerColor(parent, gx::Color4B(1, 2, 3, 4), 10, 20, gx::Vec2(1, 1), 2);
    EXPECT_TRUE(sized->getContentSize().equals(gx::Size(10, 20)));
    EXPECT_EQ(sized->getCameraMask(), Kit::getCameraFlag());

    DrawNode* rect = Kit::solidRect(parent, gx::Vec2(4, 4), gx::Vec2(0, 0), gx::Vec2(8, 8), gx::Color3B(255, 0, 0),
                                    255, 1);
    // With no triangles the loop below would check nothing and still pass.
    ASSERT_GT(rect->getTriangleCount(), 0);
    rect->setOpacity(128);
    for (int i = 0; i < rect->getTriangleCount(); ++i) {
        EXPECT_EQ(rect->getTriangles()[i].colors.a, 128);
    }
    EXPECT_EQ(rect->getOpacity(), 128);
    // Two layers and the rectangle: each factory attached its node to the parent.
    EXPECT_EQ(parent->getChildrenCount(), 3);
}

TEST_F(GameSpritesTest, RenderTextureHoldsItsContentWhenMade)
{
    gx::Node* parent = gx::Node::create();
    // Content: the left half red, the right half clear.
    gx::LayerColor* content = gx::LayerColor::create(gx::Color4B(255, 0, 0, 255), 4, 8);
    // The image is cut to 8 whole pixels, yet the position is half the size as asked: 8.9 / 2 =
    // 4.45.
    gx::RenderTexture* texture = Kit::renderTexture(parent, gx::Size(8.9f, 8), content);
    ASSERT_EQ(texture->getParent(), parent);
    EXPECT_EQ(texture->getAnchorPoint(), gx::Vec2::ZERO);
    EXPECT_EQ(texture->getPosition(), gx::Vec2(4.45f, 4));
    EXPECT_EQ(content->getParent(), nullptr) << "the content is not attached";
    testsupport::Owned<gx::Image> image(texture->newImage(false));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(image->getWidth(), 8) << "whole pixels";
    const unsigned char* data = image->getData();
    const size_t row = static_cast<size_t>(image->getWidth()) * 4;
    // Row 4 at four bytes a pixel: column 1 lies in the red half (columns 0 to 3), column 6 in the
    // clear half.
    const unsigned char* left = data + 4 * row + 1 * 4;
    const unsigned char* right = data + 4 * row + 6 * 4;
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[3], 255);
    EXPECT_EQ(right[3], 0) << "cleared to transparent";
}

using GameNodeWalk = testsupport::DirectorFixture;

TEST_F(GameNodeWalk, CountsWalksAndEases)
{
    gx::Node* root = gx::Node::create();
    gx::Node* a = gx::Node::create();
    gx::Node* b = gx::Node::create();
    root->addChild(a);
    root->addChild(b);
    for (int i = 0; i < 3; ++i) {
        a->addChild(gx::Node::create());
    }
    // The root, its two children and the three below a.
    EXPECT_EQ(Kit::countNode(root), 6);
    EXPECT_EQ(Kit::countNode(nullptr), 0);
    std::vector<gx::Node*> order;
    Kit::forAllChildrenAndSelf(root, true, [&order](gx::Node& node) { order.push_back(&node); });
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], root);
    EXPECT_EQ(order[1], a);
    // Indices 2 to 4 are a's children, so b comes last.
    EXPECT_EQ(order[5], b) << "each child's subtree right after it";
    order.clear();
    // With false the walk stops at the direct children, and this variant leaves out the root
    // itself.
    Kit::forAllChildren(root, false, [&order](gx::Node& node) { order.push_back(&node); });
    EXPECT_EQ(order, (std::vector<gx::Node*>{a, b}));

    gx::ActionInterval* action = gx::DelayTime::create(1);
    // Types outside 1 to 6, tried at both ends with 0 and 7, hand back the same action unwrapped.
    EXPECT_EQ(Kit::ease(0, action), action);
    EXPECT_EQ(Kit::ease(7, action), action);
    for (int type = 1; type <= 6; ++type) {
        gx::ActionInterval* eased = Kit::ease(type, action);
        EXPECT_NE(eased, action) << type;
    }
}

}  // namespace
