// State blocks without GL: the setters' difference bits, the text form, copies
// and the parent chain. Binding against GL is in tests/gl/GLStateCacheTest.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "renderer/GXRenderState.h"
#include "support/Owned.h"

namespace {

using gx::RenderState;
using Block = gx::RenderState::StateBlock;

static_assert(!std::is_copy_constructible_v<Block> && !std::is_copy_constructible_v<RenderState>,
              "state blocks are shared by reference, never copied");

// The values a block holds, compared as one record.
struct Values {
    bool blend;
    GLenum src;
    GLenum dst;
    bool cull;
    GLenum side;
    GLenum front;
    bool depthTest;
    bool depthWrite;
    GLenum depthFunc;
    // Marks the states that differ from the defaults, not the ones that were set.
    int64_t bits;

    // A field added to the record must be compared here too, and added to valuesOf, kDefaults and
    // the printer, or the tests will pass over it.
    bool operator==(const Values& o) const
    {
        return blend == o.blend && src == o.src && dst == o.dst && cull == o.cull && side == o.side &&
               front == o.front && depthTest == o.depthTest && depthWrite == o.depthWrite &&
               depthFunc == o.depthFunc && bits == o.bits;
    }
};

Values valuesOf(const Block* b)
{
    // Filled by position, so this order must match the fields. Two GLenum values that changed
    // places would still compile.
    return {b->getBlend(),      b->getBlendSrc(),   b->getBlendDst(),   b->getCullFace(),
            b->getCullFaceSide(), b->getFrontFace(), b->getDepthTest(), b->getDepthWrite(),
            b->getDepthFunction(), b->getBits()};
}

// GoogleTest picks this up to print a readable record when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Values& v)
{
    // The GL constants and bits print in hex. The stream keeps that setting, so it is put back to
    // decimal at the end.
    return out << "blend " << v.blend << " " << std::hex << v.src << "/" << v.dst << " cull " << v.cull << " side "
               << v.side << " front " << v.front << " depth " << v.depthTest << v.depthWrite << " func "
               << v.depthFunc << " bits " << v.bits << std::dec;
}

// Blending is on, but the factors ONE and ZERO make source * 1 + destination * 0, which is the
// source itself. No bit is set, since nothing differs.
const Values kDefaults = {true, GL_ONE, GL_ZERO, false, GL_BACK, GL_CCW, true, false, GL_LESS, 0};

// Starts from the defaults, so a case names only what should change, and every field it leaves out
// is checked to have stayed put.
Values with(std::function<void(Values&)> change)
{
    Values v = kDefaults;
    change(v);
    return v;
}

struct SetterCase {
    const char* name;
    // Runs on a new block, so each case may assume the defaults as its starting point.
    std::function<void(Block*)> apply;
    Values expected;
};

TEST(StateBlock, EachSetterMarksExactlyTheStatesThatDifferFromTheDefaults)
{
    // Setting a value back to its default must clear its bit again, as in turning blending off and
    // on. Source and destination factors share BIT_BLEND_FUNC: with SRC_ALPHA and then ZERO the
    // destination equals its default, but the source does not, so the bit stays set.
    const std::vector<SetterCase> cases = {
        {"nothing set", [](Block*) {}, kDefaults},
        {"blending off", [](Block* b) { b->setBlend(false); },
         with([](Values& v) { v.blend = false; v.bits = Block::BIT_BLEND; })},
        {"blending off and on again", [](Block* b) { b->setBlend(false); b->setBlend(true); }, kDefaults},
        {"factors (ONE, ZERO) are the default pair",
         [](Block* b) { b->setBlendFunc({GL_ONE, GL_ZERO}); }, kDefaults},
        {"any other pair",
         [](Block* b) { b->setBlendFunc({GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}); },
         with([](Values& v) { v.src = GL_SRC_ALPHA; v.dst = GL_ONE_MINUS_SRC_ALPHA; v.bits = Block::BIT_BLEND_FUNC; })},
        {"the pair decides, not the last factor set",
         [](Block* b) { b->setBlendSrc(RenderState::BLEND_SRC_ALPHA); b->setBlendDst(RenderState::BLEND_ZERO); },
         with([](Values& v) { v.src = GL_SRC_ALPHA; v.bits = Block::BIT_BLEND_FUNC; })},
        {"back to the default pair clears the bit",
         [](Block* b) { b->setBlendSrc(RenderState::BLEND_DST_COLOR); b->setBlendSrc(RenderState::BLEND_ONE); }, kDefaults},
        {"culling on", [](Block* b) { b->setCullFace(true); },
         with([](Values& v) { v.cull = true; v.bits = Block::BIT_CULL_FACE; })},
        {"front faces culled", [](Block* b) { b->setCullFaceSide(RenderState::CULL_FACE_SIDE_FRONT); },
         with([](Values& v) { v.side = GL_FRONT; v.bits = Block::BIT_CULL_FACE_SIDE; })},
        {"clockwise winding", [](Block* b) { b->setFrontFace(RenderState::FRONT_FACE_CW); },
         with([](Values& v) { v.front = GL_CW; v.bits = Block::BIT_FRONT_FACE; })},
        {"depth test off", [](Block* b) { b->setDepthTest(false); },
         with([](Values& v) { v.depthTest = false; v.bits = Block::BIT_DEPTH_TEST; })},
        {"depth test off and on again", [](Block* b) { b->setDepthTest(false); b->setDepthTest(true); }, kDefaults},
        {"depth writes on", [](Block* b) { b->setDepthWrite(true); },
         with([](Values& v) { v.depthWrite = true; v.bits = Block::BIT_DEPTH_WRITE; })},
        {"depth function", [](Block* b) { b->setDepthFunction(RenderState::DEPTH_GEQUAL); },
         with([](Values& v) { v.depthFunc = GL_GEQUAL; v.bits = Block::BIT_DEPTH_FUNC; })},
        {"several at once",
         [](Block* b) {
             // Three unrelated states, to show that each setter adds its own bit and leaves the
             // others standing.
             b->setCullFace(true);
             b->setDepthWrite(true);
             b->setBlend(false);
         },
         with([](Values& v) {
             v.cull = true;
             v.depthWrite = true;
             v.blend = false;
             v.bits = Block::BIT_CULL_FACE | Block::BIT_DEPTH_WRITE | Block::BIT_BLEND;
         })},
    };
    for (const SetterCase& c : cases) {
        // A new block each time keeps the bits of one case out of the next.
        Block* block = Block::create();
        c.apply(block);
        EXPECT_EQ(valuesOf(block), c.expected) << c.name;
    }
}

struct TextCase {
    const char* key;
    const char* value;
    // What a new block holds after this one key and value.
    Values expected;
};

TEST(StateBlock, TheTextFormMatchesKeysExactlyAndWordsInAnyCase)
{
    // Unknown words end differently by kind of key. On a new block a bad depthFunc or frontFace
    // leaves the defaults, a bad blend factor becomes GL_ONE, and any flag text other than "true"
    // turns the flag off. So "TRUE" switches blending off and sets its bit.
    const std::vector<TextCase> cases = {
        {"depthFunc", "lequal", with([](Values& v) { v.depthFunc = GL_LEQUAL; v.bits = Block::BIT_DEPTH_FUNC; })},
        {"depthFunc", "NotEqual",
         with([](Values& v) { v.depthFunc = GL_NOTEQUAL; v.bits = Block::BIT_DEPTH_FUNC; })},
        {"depthFunc", "sometimes", kDefaults},
        // A flag is on only for exactly "true".
        {"blend", "TRUE", with([](Values& v) { v.blend = false; v.bits = Block::BIT_BLEND; })},
        {"blend", "true", kDefaults},
        {"depthTest", "yes", with([](Values& v) { v.depthTest = false; v.bits = Block::BIT_DEPTH_TEST; })},
        {"depthWrite", "true", with([](Values& v) { v.depthWrite = true; v.bits = Block::BIT_DEPTH_WRITE; })},
        {"cullFace", "true", with([](Values& v) { v.cull = true; v.bits = Block::BIT_CULL_FACE; })},
        {"cullFaceSide", "front_and_back",
         with([](Values& v) { v.side = GL_FRONT_AND_BACK; v.bits = Block::BIT_CULL_FACE_SIDE; })},
        {"frontFace", "cw", with([](Values& v) { v.front = GL_CW; v.bits = Block::BIT_FRONT_FACE; })},
        {"frontFace", "widdershins", kDefaults},
        {"blendSrc", "src_alpha", with([](Values& v) { v.src = GL_SRC_ALPHA; v.bits = Block::BIT_BLEND_FUNC; })},
        {"blendDst", "ONE_MINUS_CONSTANT_ALPHA",
         with([](Values& v) { v.dst = GL_ONE_MINUS_CONSTANT_ALPHA; v.bits = Block::BIT_BLEND_FUNC; })},
        // An unknown factor means GL_ONE: (ONE, ONE) differs from the default pair.
        {"blendDst", "half", with([](Values& v) { v.dst = GL_ONE; v.bits = Block::BIT_BLEND_FUNC; })},
        // Keys are case-sensitive; an unknown key changes nothing.
        {"DepthFunc", "ALWAYS", kDefaults},
        {"stencil", "true", kDefaults},
    };
    for (const TextCase& c : cases) {
        Block* block = Block::create();
        block->setState(c.key, c.value);
        EXPECT_EQ(valuesOf(block), c.expected) << c.key << " = " << c.value;
    }

    // A word that is not a side returns a changed side to the default.
    Block* block = Block::create();
    // Moves the side away from its default first, since on a new block a reset could not be told
    // from a word that was ignored.
    block->setState("cullFaceSide", "FRONT");
    block->setState("cullFaceSide", "sideways");
    // The bit must be cleared along with the side, as the whole record is compared.
    EXPECT_EQ(valuesOf(block), kDefaults);
}

TEST(StateBlock, CloneCopiesEveryValueAndTheBits)
{
    // Changes states of several kinds, through the text form, so the copy has more than one bit to
    // carry over.
    Block* source = Block::create();
    source->setState("blendSrc", "DST_ALPHA");
    source->setState("cullFace", "true");
    source->setState("frontFace", "CW");
    source->setState("depthTest", "false");
    Block* copy = Block::create();
    copy->setDepthWrite(true);  // overwritten, not merged
    // Replaces the bits as well as the values. If they were merged, the copy would keep
    // BIT_DEPTH_WRITE, which the source does not have.
    source->cloneInto(copy);
    EXPECT_EQ(valuesOf(copy), valuesOf(source));
}

TEST(RenderState, TheTopmostStateIsFoundWalkingUpToTheGivenStateOrTheRoot)
{
    // Declared parent first, and locals are destroyed in reverse, so the leaf is let go before the
    // states above it.
    testsupport::Owned<RenderState> root(new RenderState());
    testsupport::Owned<RenderState> middle(new RenderState());
    testsupport::Owned<RenderState> leaf(new RenderState());
    // Init links a state to its parent. The root is never given one, which makes it the end of the
    // upward walk.
    ASSERT_TRUE(middle->init(root));
    ASSERT_TRUE(leaf->init(middle));
    // Binding walks down the chain by asking for the topmost state below the last one.
    EXPECT_EQ(leaf->getTopmost(nullptr), root.get());
    // The answer is the state just below the given one on the way to the leaf. Passing each answer
    // back in visits root, middle and leaf in that order.
    EXPECT_EQ(leaf->getTopmost(root), middle.get());
    EXPECT_EQ(leaf->getTopmost(middle), leaf.get());
    // Nothing lies below the leaf, so null ends the walk. Null also asks for the root, so a loop
    // must stop here or it would start over.
    EXPECT_EQ(leaf->getTopmost(leaf), nullptr);
    // A state without a parent is its own topmost state.
    EXPECT_EQ(root->getTopmost(nullptr), root.get());
    // Each state makes its own block.
    EXPECT_NE(leaf->getStateBlock(), nullptr);
    // Separate blocks mean that a change to the leaf's block leaves its parent's alone.
    EXPECT_NE(leaf->getStateBlock(), middle->getStateBlock());
}

TEST(RenderState, TheDefaultBlockIsMadeOnceAndFreedByFinalize)
{
    // The director made it at its start, or this test makes it.
    RenderState::initialize();
    Block* made = Block::_defaultState;
    ASSERT_NE(made, nullptr);
    // A mark that differs from the defaults, to show below whether the block was kept or made
    // again.
    made->setCullFace(true);
    RenderState::initialize();
    // A second call must keep the block that is already there.
    EXPECT_EQ(Block::_defaultState, made);
    // The address alone could match a new block placed in the same spot; the surviving mark rules
    // that out.
    EXPECT_TRUE(Block::_defaultState->getCullFace());

    // From here on the pointer held in made must not be used.
    RenderState::finalize();
    EXPECT_EQ(Block::_defaultState, nullptr);
    // Makes a new block and also leaves one in place for whatever runs after this test.
    RenderState::initialize();
    ASSERT_NE(Block::_defaultState, nullptr);
    // The culling mark is gone, so this block was built from the defaults and not revived.
    EXPECT_EQ(valuesOf(Block::_defaultState), kDefaults);
}

}  // namespace
