// The GL state cache and state blocks in a real context: what GL ends up with,
// and how many calls it took (the state layer's own call count).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "GLStateFixture.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXRenderState.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "support/Owned.h"

namespace {

using gx::RenderState;
using Block = gx::RenderState::StateBlock;
namespace GL = gx::GL;

using GLStateCache = gltest::GLStateFixture;
using testsupport::Owned;
using gltest::boundTexture;
using gltest::integer;

// Puts these states back to their defaults in GL and clears their bits, so a
// test starts from a default block that agrees with GL. (Blending is left
// alone: the blend cache records (ONE, ZERO) as blending off.)
constexpr int64_t kCullAndDepthBits = Block::BIT_CULL_FACE | Block::BIT_CULL_FACE_SIDE | Block::BIT_FRONT_FACE |
                                      Block::BIT_DEPTH_TEST | Block::BIT_DEPTH_WRITE | Block::BIT_DEPTH_FUNC;

TEST_F(GLStateCache, BlendingSendsOnlyChangesAndMirrorsIntoTheDefaultBlock)
{
    Block* defaults = Block::_defaultState;
    ASSERT_NE(defaults, nullptr);

    EXPECT_EQ(callsDuring([] { GL::blendFunc(GL_ONE, GL_ZERO); }), 1u);  // glDisable alone
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(defaults->getBlend());
    EXPECT_EQ(callsDuring([] { GL::blendFunc(GL_ONE, GL_ZERO); }), 0u);

    EXPECT_EQ(callsDuring([] { GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }), 2u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(defaults->getBlend());
    EXPECT_EQ(defaults->getBlendSrc(), GL_SRC_ALPHA);
    EXPECT_EQ(defaults->getBlendDst(), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(callsDuring([] { GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }), 0u);

    // Changed behind the cache's back, then put back from the cache.
    glBlendFunc(GL_ONE, GL_ONE);
    GL::blendResetToCache();
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(GLStateCache, ATextureAlreadyOnItsUnitCostsNothingNotEvenAUnitChange)
{
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    const GLuint t = textures[0];

    EXPECT_EQ(callsDuring([&] { GL::bindTexture2DN(0, t); }), 2u);  // unit 0, then the bind
    EXPECT_EQ(callsDuring([&] { GL::bindTexture2DN(1, t); }), 2u);
    EXPECT_EQ(callsDuring([&] { GL::bindTexture2D(t); }), 0u);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), t);
    EXPECT_EQ(boundTexture(GL_TEXTURE1), t);

    // Deleting forgets the texture on every unit that held it.
    GL::deleteTexture(t);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), 0u);  // GL unbinds a deleted texture
    const GLuint u = textures[1];
    EXPECT_EQ(callsDuring([&] { GL::bindTexture2DN(1, u); }), 1u);
    EXPECT_EQ(callsDuring([&] { GL::bindTexture2DN(0, 0); }), 2u);
    EXPECT_EQ(boundTexture(GL_TEXTURE1), u);

    // A unit past the cached ones is bound all the same.
    if (integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) > GL::kMaxCachedTextureUnits) {
        EXPECT_EQ(callsDuring([&] { GL::bindTexture2DN(GL::kMaxCachedTextureUnits, u); }), 2u);
        EXPECT_EQ(boundTexture(GL_TEXTURE0 + GL::kMaxCachedTextureUnits), u);
    }
    GL::deleteTexture(u);
}

TEST_F(GLStateCache, VertexAttributeMasksTouchOnlyTheChangedBits)
{
    const auto enabled = [](GLuint index) {
        GLint on = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    EXPECT_EQ(callsDuring([] { GL::enableVertexAttribs(5); }), 2u);
    EXPECT_EQ(callsDuring([] { GL::enableVertexAttribs(7); }), 1u);
    EXPECT_TRUE(enabled(0) && enabled(1) && enabled(2));
    EXPECT_FALSE(enabled(3));
    EXPECT_EQ(callsDuring([] { GL::enableVertexAttribs(7); }), 0u);
    EXPECT_EQ(callsDuring([] { GL::enableVertexAttribs(0); }), 3u);
    EXPECT_FALSE(enabled(0) || enabled(1) || enabled(2));
    // Without shareable vertex array objects binding one does nothing.
    EXPECT_EQ(callsDuring([] { GL::bindVAO(1); }), 0u);
}

TEST_F(GLStateCache, InvalidationMakesTheNextRequestReachGL)
{
    gx::GLProgram* linked = gx::GLProgram::createWithByteArrays(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(linked, nullptr);
    const GLuint program = linked->getProgram();
    GL::useProgram(0);
    EXPECT_EQ(callsDuring([&] { GL::useProgram(program); }), 1u);
    EXPECT_EQ(callsDuring([&] { GL::useProgram(program); }), 0u);
    GL::invalidateStateCache();
    EXPECT_EQ(callsDuring([&] { GL::useProgram(program); }), 1u);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
    GL::useProgram(0);

    // A new context starts on unit 0, whatever unit the old one had active.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::activeTexture(GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE0);
    GL::invalidateStateCache();
    GL::bindTexture2DN(3, texture);
    EXPECT_EQ(boundTexture(GL_TEXTURE3), texture);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), 0u);
    GL::deleteTexture(texture);
}

TEST_F(GLStateCache, StateBlocksSendOnlyWhatDiffersFromWhatGLHas)
{
    Block* defaults = Block::_defaultState;
    ASSERT_NE(defaults, nullptr);

    // The same values as GL has: no call, yet the bits are marked.
    Block* same = Block::create();
    same->setDepthTest(defaults->getDepthTest());
    EXPECT_EQ(callsDuring([&] { same->bindNoRestore(); }), 0u);
    EXPECT_EQ(defaults->getBits() & Block::BIT_DEPTH_TEST, same->getBits() & Block::BIT_DEPTH_TEST);

    Block::invalidate(kCullAndDepthBits);
    Block* culling = Block::create();
    culling->setCullFace(true);
    culling->setCullFaceSide(RenderState::CULL_FACE_SIDE_FRONT);
    culling->setFrontFace(RenderState::FRONT_FACE_CW);
    culling->setDepthFunction(RenderState::DEPTH_GREATER);
    culling->setDepthWrite(true);
    EXPECT_EQ(callsDuring([&] { culling->bind(); }), 5u);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(defaults->getBits(), culling->getBits());
    EXPECT_EQ(callsDuring([&] { culling->bind(); }), 0u);
    // Restoring with the bits the default block already has changes nothing.
    EXPECT_EQ(callsDuring([&] { Block::restore(defaults->getBits()); }), 0u);

    // Restoring with 0 puts every marked state back and leaves no bit.
    EXPECT_EQ(callsDuring([] { Block::restore(0); }), 5u);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_EQ(defaults->getBits(), 0);

    // Blend factors go back through the blend cache, which switches blending off.
    Block* blending = Block::create();
    blending->setBlendFunc(gx::BlendFunc::ADDITIVE);
    blending->bind();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    Block::restore(0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(defaults->getBlendSrc(), GL_ONE);
    EXPECT_EQ(defaults->getBlendDst(), GL_ZERO);
}

TEST_F(GLStateCache, ARenderStateBindsItsChainTheLowerBlockWinning)
{
    Block::invalidate(kCullAndDepthBits);
    Owned<RenderState> parent(new RenderState());
    Owned<RenderState> child(new RenderState());
    ASSERT_TRUE(child->init(parent));
    parent->getStateBlock()->setState("depthFunc", "ALWAYS");
    parent->getStateBlock()->setState("cullFace", "true");
    child->getStateBlock()->setState("depthFunc", "EQUAL");
    child->bind(nullptr);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_EQUAL);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    // The parent alone: the child's states it does not set go back to default.
    parent->getStateBlock()->setState("cullFace", "false");
    parent->bind(nullptr);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    Block::restore(0);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
}

TEST_F(GLStateCache, ARenderStateBindsItsTextureOnUnitZeroAndHoldsIt)
{
    const unsigned char pixel[4] = {255, 0, 0, 255};
    Owned<gx::Texture2D> texture(new gx::Texture2D());
    ASSERT_TRUE(texture->initWithData(pixel, sizeof(pixel), gx::Texture2D::PixelFormat::RGBA8888, 1, 1, gx::Size(1, 1)));
    const GLuint name = texture->getName();
    ASSERT_NE(name, 0u);

    Owned<RenderState> state(new RenderState());
    state->setTexture(texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    state->setTexture(texture);  // the same one again: no second retain
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_EQ(state->getTexture(), texture.get());

    // Bind a state without a texture until its blocks cost nothing (the
    // restore of the blend factors takes two binds to settle), so what the
    // texture costs shows alone.
    Owned<RenderState> bare(new RenderState());
    GL::bindTexture2DN(1, 0);
    GL::bindTexture2DN(0, 0);
    for (int i = 0; i < 3; ++i) {
        bare->bind(nullptr);
    }
    ASSERT_EQ(callsDuring([&] { bare->bind(nullptr); }), 0u);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), 0u);  // no texture: units left alone

    EXPECT_EQ(callsDuring([&] { state->bind(nullptr); }), 1u);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), name);
    EXPECT_EQ(boundTexture(GL_TEXTURE1), 0u);
    EXPECT_EQ(callsDuring([&] { state->bind(nullptr); }), 0u);  // already there: the cache skips it

    // Unit 0 whatever unit is active.
    GL::bindTexture2DN(0, 0);
    GL::bindTexture2DN(1, 0);
    state->bind(nullptr);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), name);
    EXPECT_EQ(boundTexture(GL_TEXTURE1), 0u);

    // A clone holds the texture too, until it goes.
    {
        Owned<RenderState> copy(new RenderState());
        state->cloneInto(copy);
        EXPECT_EQ(copy->getTexture(), texture.get());
        EXPECT_EQ(texture->getReferenceCount(), 3u);

        state->setTexture(nullptr);
        EXPECT_EQ(state->getTexture(), nullptr);
        EXPECT_EQ(texture->getReferenceCount(), 2u);
    }
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

}  // namespace
