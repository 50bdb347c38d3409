// Program states on Mesa: one shared state per program, values recorded and
// sent once, samplers given their units, and the cache letting go.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "GLStateFixture.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXGLProgramStateCache.h"
#include "renderer/GXMat4.h"
#include "renderer/GXVec4.h"
#include "renderer/gxGLStateCache.h"
#include "support/Owned.h"

namespace {

using gltest::boundTexture;
using gx::GLProgram;
using gx::GLProgramState;
using gx::GLProgramStateCache;

using ProgramStates = gltest::GLStateFixture;

const char* const kVertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";
// Both samplers feed the output colour, so the linker keeps them active; an unused uniform may be
// dropped and have no location.
const char* const kFragment =
    "uniform vec4 u_tint;\nuniform sampler2D u_first;\nuniform sampler2D u_second;\n"
    "void main() { gl_FragColor = u_tint * texture2D(u_first, vec2(0.5)) * texture2D(u_second, vec2(0.5)); }\n";

GLint samplerUnit(const GLProgram* program, const char* name)
{
    // Stays -1 if the query fails, which matches no unit a test expects. A sampler's value is its
    // unit number, so 4 stands for GL_TEXTURE4.
    GLint unit = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocationForName(name), &unit);
    return unit;
}

// Uniform values live in the GL program, while each state keeps its own record of them. The test
// therefore gives two states of one program different tints and reads the program back after each
// is applied.
TEST_F(ProgramStates, TheSharedStateHoldsOneValueForEveryHolderAndSendsItOnce)
{
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(program);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(program), shared);
    GLProgramState* own = GLProgramState::create(program);
    EXPECT_NE(own, shared);

    // Quarters are exact in binary floating point, so the values read back can be compared with
    // EXPECT_EQ.
    shared->setUniformVec4("u_tint", gx::Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    own->setUniformVec4("u_tint", gx::Vec4(1, 1, 1, 1));
    shared->setUniformVec4("u_no_such_uniform", gx::Vec4(1, 1, 1, 1));  // ignored
    EXPECT_EQ(shared->getUniformValue("u_no_such_uniform"), nullptr);

    // Looked up again instead of using the pointer at hand, to show that a value set through one
    // holder is sent through another. The program is applied first because glUniform calls write
    // to the program in use.
    GLProgramState::getOrCreateWithGLProgram(program)->applyGLProgram(gx::Mat4::IDENTITY);
    GLProgramState::getOrCreateWithGLProgram(program)->applyUniforms();
    GLfloat tint[4] = {};
    glGetUniformfv(program->getProgram(), program->getUniformLocationForName("u_tint"), tint);
    EXPECT_EQ(tint[0], 0.25f);
    EXPECT_EQ(tint[2], 0.75f);

    // Unchanged values cost no GL call the second time.
    EXPECT_EQ(callsDuring([&] { shared->applyUniforms(); }), 0u);
    // The private state's own value does reach GL.
    EXPECT_GT(callsDuring([&] { own->applyUniforms(); }), 0u);
    // The same location held 0.25 until the private state was applied, so 1.0 can only be that
    // state's value.
    glGetUniformfv(program->getProgram(), program->getUniformLocationForName("u_tint"), tint);
    EXPECT_EQ(tint[0], 1.0f);
}

// Expects a new state to hand out units from 4 upwards, one per sampler name, and to count from 1
// once it is given another program.
TEST_F(ProgramStates, SamplersTakeUnitsInTheOrderTheyAreFirstSet)
{
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    GLuint textures[3] = {};
    glGenTextures(3, textures);

    state->setUniformTexture("u_first", textures[0]);
    state->setUniformTexture("u_second", textures[1]);
    // Three calls but two names: u_first stays on unit 4 and only its texture changes, from
    // textures[0] to textures[2], while u_second keeps unit 5.
    state->setUniformTexture("u_first", textures[2]);  // keeps its unit
    state->apply(gx::Mat4::IDENTITY);
    EXPECT_EQ(samplerUnit(program, "u_first"), 4);
    EXPECT_EQ(samplerUnit(program, "u_second"), 5);
    EXPECT_EQ(boundTexture(GL_TEXTURE4), textures[2]);
    EXPECT_EQ(boundTexture(GL_TEXTURE5), textures[1]);

    // Another program starts over at unit 1 for names not seen before.
    GLProgram* other = GLProgram::createWithByteArrays(
        kVertex, "uniform sampler2D u_third;\nvoid main() { gl_FragColor = texture2D(u_third, vec2(0.5)); }\n");
    ASSERT_NE(other, nullptr);
    // The same state object moves to the other program, so the unit 1 expected below comes from
    // the switch and not from a new state.
    state->setGLProgram(other);
    state->setUniformTexture("u_third", textures[0]);
    state->apply(gx::Mat4::IDENTITY);
    EXPECT_EQ(samplerUnit(other, "u_third"), 1);
    for (GLuint texture : textures) {
        gx::GL::deleteTexture(texture);
    }
}

// Two states go into the cache and only one is retained outside it; after the purge the retained
// one must come back as the same object and the other must be gone.
TEST_F(ProgramStates, TheCacheDropsOnlyTheStatesNobodyElseHolds)
{
    // The sources are equal but the program objects differ, so each gets its own cached state.
    GLProgram* kept = GLProgram::createWithByteArrays(kVertex, kFragment);
    GLProgram* dropped = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    auto held = testsupport::retained(cache->getGLProgramState(kept));
    GLProgramState* unheld = cache->getGLProgramState(dropped);
    // Leaves red 1 in the GL program itself, so the 0 read at the end must have been sent by the
    // new state and cannot be a leftover.
    unheld->setUniformVec4("u_tint", gx::Vec4(1, 0, 0, 1));
    unheld->apply(gx::Mat4::IDENTITY);

    // The unheld pointer must not be used after this call, as the cache had the last hold on that
    // state.
    cache->removeUnusedGLProgramState();
    EXPECT_EQ(cache->getGLProgramState(kept), held.get());
    // One reference is the cache's and the other is held's; looking the state up again adds none.
    EXPECT_EQ(held->getReferenceCount(), 2u);
    // A fresh state for the dropped program: the old value went with the old one.
    GLProgramState* fresh = cache->getGLProgramState(dropped);
    // Starts at 9 so that a query that writes nothing fails the check instead of passing as 0.
    GLfloat tint[4] = {9, 9, 9, 9};
    fresh->apply(gx::Mat4::IDENTITY);
    glGetUniformfv(dropped->getProgram(), dropped->getUniformLocationForName("u_tint"), tint);
    EXPECT_EQ(tint[0], 0.0f);
}

}  // namespace
