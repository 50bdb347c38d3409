// Sprites drawn through a batch node: their places in the atlas (drawing
// order, removal, growth and its cap), their quads in batch space, and what
// one batch command draws, read back from a real window.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "GLCallLog.h"
#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "runtime/GXDirector.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteBatchNode.h"
#include "support/AllocationCounter.h"
#include "support/Owned.h"

namespace {

using gx::Sprite;
using gx::SpriteBatchNode;
using gx::Vec2;
using gx::Vec3;
using gltest::pixelAt;

class BatchFixture : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        _texture = gltest::whiteTexture();
        ASSERT_NE(_texture, nullptr);
    }

    // A sprite of the white texture, w x h points, centred at (x, y).
    Sprite* sprite(float x, float y, float w = 2, float h = 2)
    {
        Sprite* s = Sprite::createWithTexture(_texture);
        EXPECT_NE(s, nullptr);
        s->setScale(w / 2, h / 2);
        s->setPosition(x, y);
        return s;
    }

    // The batch's descendants in atlas order, by tag, checking each sits at
    // its own index with its own quad there.
    static std::vector<int> atlasOrder(SpriteBatchNode* batch)
    {
        std::vector<int> tags;
        const gx::V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
        const auto& all = batch->getDescendants();
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), static_cast<ssize_t>(all.size()));
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->getAtlasIndex(), static_cast<ssize_t>(i));
            EXPECT_EQ(std::memcmp(&quads[i], &all[i]->getQuad(), sizeof(quads[i])), 0) << "quad " << i;
            tags.push_back(all[i]->getTag());
        }
        return tags;
    }

    gx::Texture2D* _texture = nullptr;
};

TEST_F(BatchFixture, ChildrenTakeAtlasPlacesInDrawingOrder)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    for (int z : {3, -1, 0}) {
        batch->addChild(sprite(static_cast<float>(10 + z), 10), z, z);
    }
    gltest::drawInWindow(batch);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{-1, 0, 3}));

    // A batched sprite's own children go below (z < 0) or above it.
    Sprite* parent = sprite(20, 20);
    batch->addChild(parent, 7, 7);
    parent->addChild(sprite(1, 1), 5, 75);
    parent->addChild(sprite(2, 2), -2, 72);
    gltest::drawInWindow(batch);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{-1, 0, 3, 72, 7, 75}));

    parent->reorderChild(parent->getChildByTag(72), 9);
    gltest::drawInWindow(batch);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{-1, 0, 3, 7, 75, 72}));

    batch->removeChild(batch->getChildByTag(0), true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{-1, 3, 7, 75, 72}));
    parent->removeChild(parent->getChildByTag(75), true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{-1, 3, 7, 72}));

    auto former = testsupport::retained(static_cast<Sprite*>(batch->getChildByTag(3)));
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(former->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    EXPECT_EQ(former->getBatchNode(), nullptr);
    EXPECT_EQ(former->getTextureAtlas(), nullptr);
}

TEST_F(BatchFixture, TheAtlasGrowsByAThirdUpToItsCap)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture, 0);
    gx::TextureAtlas* atlas = batch->getTextureAtlas();
    std::vector<ssize_t> capacities{atlas->getCapacity()};
    for (int i = 0; i < 98; ++i) {
        batch->addChild(sprite(1, 1));
        if (atlas->getCapacity() != capacities.back()) {
            capacities.push_back(atlas->getCapacity());
        }
    }
    EXPECT_EQ(capacities, (std::vector<ssize_t>{29, 40, 54, 73, 98}));

    // A batch whose atlas is full at its cap refuses more, and says so.
    SpriteBatchNode* full = SpriteBatchNode::createWithTexture(_texture, gx::TextureAtlas::kMaxQuads);
    full->getTextureAtlas()->increaseTotalQuadsWith(gx::TextureAtlas::kMaxQuads);
    Sprite* extra = sprite(1, 1);
    full->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_TRUE(logged("1 more sprites would pass the 16384 a batch can draw"));
    full->insertQuadFromSprite(extra, gx::TextureAtlas::kMaxQuads);
    EXPECT_TRUE(logged("no room for a quad at 16384"));
    EXPECT_EQ(full->getTextureAtlas()->getTotalQuads(), gx::TextureAtlas::kMaxQuads);

    batch->addChild(gx::Node::create());
    EXPECT_TRUE(logged("only sprites can be children of a batch"));
    forgetLines();
}

TEST_F(BatchFixture, QuadsAreInBatchSpaceAndHiddenOnesCollapse)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    Sprite* s = sprite(10, 20, 8, 4);
    batch->addChild(s);
    Sprite* child = sprite(0, 0);  // at its parent's lower-left corner
    s->addChild(child);
    gltest::drawInWindow(batch);
    EXPECT_EQ(s->getQuad().bl.vertices, Vec3(6, 18, 0));
    EXPECT_EQ(s->getQuad().tr.vertices, Vec3(14, 22, 0));
    // The child: (-1, -1) .. (1, 1) in its parent's units, scaled by 4 x 2 and
    // placed at the parent's lower-left corner.
    EXPECT_EQ(child->getQuad().bl.vertices, Vec3(2, 16, 0));
    EXPECT_EQ(child->getQuad().tr.vertices, Vec3(10, 20, 0));

    s->setFlippedX(true);
    gltest::drawInWindow(batch);
    EXPECT_EQ(s->getQuad().bl.vertices, Vec3(14, 18, 0));

    s->setVisible(false);
    gltest::drawInWindow(batch);
    for (const Sprite* hidden : {s, child}) {
        EXPECT_EQ(hidden->getQuad().tl.vertices, Vec3(0, 0, 0));
        EXPECT_EQ(hidden->getQuad().br.vertices, Vec3(0, 0, 0));
    }
    EXPECT_EQ(atlasOrder(batch).size(), 2u);  // both keep their places

    // A batched sprite draws with its batch's texture, whatever it is given.
    gx::Texture2D* own = s->getTexture();
    s->setTexture(static_cast<gx::Texture2D*>(nullptr));
    EXPECT_EQ(s->getTexture(), own);
}

TEST_F(BatchFixture, ASpriteWithoutChildrenIsPlacedAsThroughItsMatrix)
{
    // Each case twice in one batch: once alone, once with a child, which
    // places the sprite through its matrix to the batch; the corners agree
    // to the bit.
    struct Case {
        float x, y, scaleX, scaleY, z;
        Vec2 anchor;
        bool ignoreAnchor, flipX, flipY;
    };
    const Case cases[] = {
        {10, 20, 4, 2, 0, {0.5f, 0.5f}, false, false, false},
        {-3.25f, 7.5f, -1.5f, 3, 0, {0, 0}, false, false, false},
        {0.1f, 0.2f, 0.3f, 0.7f, 2, {1, 0.25f}, false, true, false},
        {100, -40, 1, -2, -1, {0.5f, 0.5f}, true, false, true},
    };
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    std::vector<std::pair<Sprite*, Sprite*>> pairs;
    for (const Case& c : cases) {
        Sprite* alone = Sprite::createWithTexture(_texture);
        Sprite* withChild = Sprite::createWithTexture(_texture);
        for (Sprite* s : {alone, withChild}) {
            s->setAnchorPoint(c.anchor);
            s->ignoreAnchorPointForPosition(c.ignoreAnchor);
            s->setScale(c.scaleX, c.scaleY);
            s->setPositionZ(c.z);
            s->setFlippedX(c.flipX);
            s->setFlippedY(c.flipY);
            batch->addChild(s);
        }
        withChild->addChild(sprite(0, 0));
        pairs.emplace_back(alone, withChild);
    }
    for (int frame = 0; frame < 2; ++frame) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            const Case& c = cases[i];
            for (Sprite* s : {pairs[i].first, pairs[i].second}) {
                s->setPosition(c.x + static_cast<float>(frame), c.y);
            }
        }
        gltest::drawInWindow(batch);
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(std::memcmp(&pairs[i].first->getQuad(), &pairs[i].second->getQuad(), sizeof(gx::V3F_C4B_T2F_Quad)),
                      0)
                << "case " << i << ", frame " << frame;
        }
    }
    EXPECT_EQ(pairs[0].first->getQuad().bl.vertices, Vec3(7, 18, 0));  // 4 x 2 about (11, 20)
}

TEST_F(BatchFixture, AChildJoiningAStillSpriteIsPlacedThroughIt)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    Sprite* s = sprite(10, 20, 8, 4);
    batch->addChild(s);
    gltest::drawInWindow(batch);
    // The sprite has not moved since it was drawn without children.
    Sprite* child = sprite(0, 0);
    s->addChild(child);
    gltest::drawInWindow(batch);
    EXPECT_EQ(child->getQuad().bl.vertices, Vec3(2, 16, 0));
    EXPECT_EQ(child->getQuad().tr.vertices, Vec3(10, 20, 0));
}

TEST_F(BatchFixture, OneCommandDrawsTheWholeBatchInOrder)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    Sprite* red = sprite(32, 32, 64, 64);
    red->setColor(gx::Color3B::RED);
    Sprite* green = sprite(32, 32, 64, 64);
    green->setColor(gx::Color3B::GREEN);
    Sprite* blue = sprite(16, 32, 32, 64);
    blue->setColor(gx::Color3B::BLUE);
    batch->addChild(red, 3);
    batch->addChild(green, -1);  // added later but drawn first
    batch->addChild(blue, 5);
    for (int i = 0; i < 97; ++i) {
        batch->addChild(sprite(-10, -10), -5);  // off the window
    }

    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    renderer->clearDrawStats();
    gltest::GLCallLog log;
    gltest::drawInWindow(batch);
    EXPECT_EQ(pixelAt(16, 32), (gltest::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(48, 32), (gltest::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(log.draws().size(), 1u);
    EXPECT_EQ(log.draws()[0].count, 600);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);

    // An invisible batch neither sorts nor draws; an empty one queues nothing.
    log.clear();
    batch->reorderChild(blue, -9);
    batch->setVisible(false);
    gltest::drawInWindow(batch);
    EXPECT_EQ(log.draws().size(), 0u);
    EXPECT_EQ(blue->getAtlasIndex(), 99);
    batch->setVisible(true);
    batch->removeAllChildrenWithCleanup(true);
    gltest::drawInWindow(batch);
    EXPECT_EQ(log.draws().size(), 0u);
}

// The sprite benchmark's count: a hundred frames of moving sprites, each
// queueing its own command or all of them in batch nodes, allocate nothing
// of ours once the first frame has sized the queues (the driver's own
// allocations inside each draw aside).
TEST_F(BatchFixture, AHundredFramesOfMovingSpritesAllocateNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    constexpr int kSprites = 600;  // more than one batch node's atlas holds
    int lit[2] = {0, 0};
    for (const bool batched : {false, true}) {
        auto root = testsupport::retained(gx::Node::create());
        std::vector<Sprite*> sprites;
        gx::Node* parent = root.get();
        for (int i = 0; i < kSprites; ++i) {
            if (batched && i % 256 == 0) {
                parent = SpriteBatchNode::createWithTexture(_texture, 256);
                root->addChild(parent);
            }
            sprites.push_back(sprite(0, 0));
            parent->addChild(sprites.back());
        }
        const auto frame = [&sprites](int f) {
            for (size_t i = 0; i < sprites.size(); ++i) {
                // Ten columns 7 pixels apart, walking right a pixel a frame.
                sprites[i]->setPosition(static_cast<float>((i / 64 * 7 + static_cast<size_t>(f)) % 64),
                                        static_cast<float>(i % 64));
            }
        };
        frame(0);
        gltest::drawInWindow(root.get());
        const testsupport::ProgramAllocationCount count;
        for (int f = 1; f <= 100; ++f) {
            frame(f);
            gltest::drawInWindow(root.get());
        }
        EXPECT_EQ(count.allocations(), 0u) << (batched ? "batched" : "one command a sprite") << ", the first by\n"
                                           << count.firstAllocation();
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                lit[batched ? 1 : 0] += pixelAt(x, y)[0] != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(lit[0], 1000) << "about 1,200 pixels: the ten columns two pixels wide";
    EXPECT_EQ(lit[1], lit[0]) << "both ways draw the same";
}

}  // namespace
