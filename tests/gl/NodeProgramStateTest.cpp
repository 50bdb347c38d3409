// A node's program state: shared per program, retained while the node holds
// it, released when it is replaced or the node goes.
#include <gtest/gtest.h>

#include "GLStateFixture.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramState.h"
#include "scene/GXNode.h"
#include "runtime/GXAutoreleasePool.h"
#include "support/Owned.h"

namespace {

using gx::GLProgram;
using gx::GLProgramState;
using gx::Node;
using NodeProgramState = gltest::GLStateFixture;

GLProgram* builtIn(const char* key)
{
    return gx::GLProgramCache::getInstance()->getGLProgram(key);
}

// A node only the caller holds.
Node* newNode()
{
    // After the retain the count is 2, one of them the autorelease pool's; clearing the pool
    // brings it to 1. Without the retain, the clear would destroy the node before it is returned.
    Node* node = Node::create();
    node->retain();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    return node;
}

TEST_F(NodeProgramState, SetGLProgramSharesTheStateAndKeepsItForTheSameProgram)
{
    testsupport::Owned<Node> node(newNode());
    GLProgram* colour = builtIn(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    GLProgram* texture = builtIn(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_EQ(node->getGLProgram(), nullptr);

    node->setGLProgram(colour);
    GLProgramState* state = node->getGLProgramState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state, GLProgramState::getOrCreateWithGLProgram(colour));
    EXPECT_EQ(node->getGLProgram(), colour);
    state->setUniformVec4("u_color", gx::Vec4(1, 0, 0, 1));
    // Read once the node has the state, so it counts the node's reference along with those of any
    // other holder. The checks below compare with it instead of with a fixed number.
    const unsigned int held = state->getReferenceCount();
    const ssize_t uniforms = state->getUniformCount();

    node->setGLProgram(colour);  // the same program: state and uniforms stay
    EXPECT_EQ(node->getGLProgramState(), state);
    EXPECT_EQ(state->getReferenceCount(), held);
    EXPECT_EQ(state->getUniformCount(), uniforms);

    node->setGLProgram(texture);
    // Only the node's own reference goes. The shared state outlives the swap, so its count can
    // still be read.
    EXPECT_EQ(state->getReferenceCount(), held - 1);
    EXPECT_EQ(node->getGLProgram(), texture);
}

TEST_F(NodeProgramState, SetGLProgramStateRetainsReleasesAndBindsTheNode)
{
    // Made with create, not getOrCreateWithGLProgram, so no sharing adds to the counts and they
    // can be checked as exact numbers: 1 for the test alone, 2 while the node holds one too.
    auto mine = testsupport::retained(GLProgramState::create(builtIn(GLProgram::SHADER_NAME_POSITION_U_COLOR)));
    auto other = testsupport::retained(GLProgramState::create(builtIn(GLProgram::SHADER_NAME_POSITION_COLOR)));
    gx::PoolManager::getInstance()->getCurrentPool()->clear();  // only the test holds them now
    {
        testsupport::Owned<Node> node(newNode());
        node->setGLProgramState(mine);
        EXPECT_EQ(mine->getReferenceCount(), 2u);
        node->setGLProgramState(mine);
        EXPECT_EQ(mine->getReferenceCount(), 2u) << "the same state is not retained twice";
        node->setGLProgramState(other);
        EXPECT_EQ(mine->getReferenceCount(), 1u);
        EXPECT_EQ(other->getReferenceCount(), 2u);
        node->setGLProgramState(nullptr);
        EXPECT_EQ(other->getReferenceCount(), 1u);
        EXPECT_EQ(node->getGLProgram(), nullptr);
        // Leaves the node holding a state as the block ends, so its destruction has a reference to
        // give back: 2 here, 1 after the brace.
        node->setGLProgramState(other);
    }
    EXPECT_EQ(other->getReferenceCount(), 1u) << "the node released its state when it went";
}

}  // namespace
