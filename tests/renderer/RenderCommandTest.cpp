// Render commands and textures as records, without a GL context: the vertex
// layout the batches rely on, material ids, whole triangles, 3D depth, the
// group-id stack, and what a texture knows before any upload.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderCommand.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXCamera.h"
#include "scene/GXNode.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"

namespace {

using gx::BlendFunc;
using gx::GLProgram;
using gx::GLProgramState;
using gx::Mat4;
using gx::QuadCommand;
using gx::TrianglesCommand;
using gx::V3F_C4B_T2F;
using gx::V3F_C4B_T2F_Quad;
using testsupport::Owned;

// The batches hand these straight to GL as attribute arrays.
static_assert(sizeof(V3F_C4B_T2F) == 24 && offsetof(V3F_C4B_T2F, colors) == 12 &&
                  offsetof(V3F_C4B_T2F, texCoords) == 16,
              "position at 0, colour at 12, texture coordinate at 16");
// The corners follow each other at 24 bytes apiece, so bl at 24 is the second and br at 72 the
// fourth.
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96 && offsetof(V3F_C4B_T2F_Quad, bl) == 24 &&
                  offsetof(V3F_C4B_T2F_Quad, br) == 72,
              "top-left, bottom-left, top-right, bottom-right");
static_assert(std::is_trivially_copyable_v<V3F_C4B_T2F_Quad>, "quads are copied as bytes");
static_assert(!std::is_copy_constructible_v<gx::GroupCommand> && !std::is_copy_constructible_v<gx::Texture2D> &&
                  !std::is_copy_constructible_v<gx::Renderer> && !std::is_copy_constructible_v<GLProgramState>,
              "commands that own a queue, textures, renderers and program states are never copied");

using RenderCommands = testsupport::DirectorFixture;

// The blend factors are hashed by value, so they are spelled out as the numbers that went into the
// expected hashes below.
constexpr uint32_t kOne = 0x0001;
constexpr uint32_t kSrcAlpha = 0x0302;
constexpr uint32_t kOneMinusSrcAlpha = 0x0303;

// A program that was never built has GL name 0 and no uniforms, so its
// material ids depend only on the texture and the blend factors.
TEST_F(RenderCommands, MaterialIdsAreTheXxHashOfTheirFourWords)
{
    Owned<GLProgram> program(new GLProgram());
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    // The expected hashes hold only for a state without uniforms, so there is no point in going on
    // with any.
    ASSERT_EQ(state->getUniformCount(), 0);

    // Computed once with `xxhsum -H32` over the 16 little-endian bytes
    // (program 0, texture, source, destination).
    struct Case {
        uint32_t texture;
        BlendFunc blend;
        uint32_t xxhsum;
    };
    // The input for the first row is the bytes 00 00 00 00, 05 00 00 00, 01 00 00 00, 03 03 00 00.
    // The second row changes the texture and the source factor.
    const Case cases[] = {
        {5, {kOne, kOneMinusSrcAlpha}, 0x878d6987u},
        {7, {kSrcAlpha, kOneMinusSrcAlpha}, 0x56bb06edu},
    };
    // Left unset on purpose of the check: vertex contents play no part in the material id.
    V3F_C4B_T2F_Quad quad;
    for (const Case& c : cases) {
        // The free function and both kinds of command must agree on the id, so that equal
        // materials are recognised whichever command carries them.
        EXPECT_EQ(gx::makeMaterialID(state, c.texture, c.blend), c.xxhsum) << "texture " << c.texture;
        QuadCommand command;
        command.init(0, c.texture, state, c.blend, &quad, 1, Mat4::IDENTITY, 0);
        EXPECT_EQ(command.getMaterialID(), c.xxhsum);
        EXPECT_FALSE(command.isSkipBatching());
        TrianglesCommand triangles;
        // Empty geometry gives the same id as the quad above, so the id describes the material
        // alone.
        triangles.init(0, c.texture, state, c.blend, TrianglesCommand::Triangles(), Mat4::IDENTITY, 0);
        EXPECT_EQ(triangles.getMaterialID(), c.xxhsum);
    }
    // Without a program state there is nothing to hash, and the id is 0 whatever the texture and
    // blend factors are.
    EXPECT_EQ(gx::makeMaterialID(nullptr, 5, BlendFunc::ALPHA_PREMULTIPLIED), 0u);
}

TEST_F(RenderCommands, TrianglesCommandsKeepOnlyWholeTriangles)
{
    V3F_C4B_T2F vertices[3];
    // Two triangles and one stray index.
    unsigned short indices[7] = {0, 1, 2, 0, 2, 1, 0};
    // The count is rounded down to a multiple of three: 7 keeps 6, and 2 keeps none.
    const struct {
        ssize_t given;
        ssize_t kept;
    } cases[] = {{7, 6}, {6, 6}, {2, 0}, {0, 0}};
    for (const auto& c : cases) {
        TrianglesCommand command;
        command.init(0, 0, nullptr, BlendFunc::DISABLE, {vertices, indices, 3, c.given}, Mat4::IDENTITY, 0);
        EXPECT_EQ(command.getIndexCount(), c.kept) << c.given << " indices";
        // Dropping indices leaves the vertex count alone, even when no triangle remains.
        EXPECT_EQ(command.getVertexCount(), 3);
    }
}

TEST_F(RenderCommands, ATrianglesCommandKeepsTheCallersMatrixOnlyWhenAskedTo)
{
    V3F_C4B_T2F vertices[3];
    unsigned short indices[3] = {0, 1, 2};
    Mat4 callers;
    Mat4::createTranslation(1, 2, 3, &callers);
    TrianglesCommand command;
    // The command refers to the caller's matrix instead of copying it, so that matrix must stay
    // alive and in place for as long as the command uses it.
    command.initKeepingTransform(0, 0, nullptr, BlendFunc::DISABLE, {vertices, indices, 3, 3}, callers, 0);
    // Compares addresses, since equal contents would not tell a reference from a copy.
    EXPECT_EQ(&command.getModelView(), &callers);
    EXPECT_EQ(command.getIndexCount(), 3);
    // A plain init copies again, and the caller's matrix is left alone.
    command.init(0, 0, nullptr, BlendFunc::DISABLE, {vertices, indices, 3, 3}, callers, 0);
    // Changed after init, so a command still tied to the caller's matrix would now read 7 and 9
    // instead of 1 and 3.
    Mat4::createTranslation(7, 8, 9, &callers);
    EXPECT_NE(&command.getModelView(), &callers);
    // Elements 12 to 14 hold the translation.
    EXPECT_EQ(command.getModelView().m[12], 1.0f);
    EXPECT_EQ(command.getModelView().m[14], 3.0f);
}

TEST_F(RenderCommands, AKeptCommandRefilledTakesEveryChangeAsAFreshOneWould)
{
    // The two vertex arrays matter only by their addresses, which tell the "vertices" fill from
    // the one before it.
    V3F_C4B_T2F first[4];
    V3F_C4B_T2F second[4];
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    // Both matrices are default-constructed, so a refill that compared contents instead of
    // addresses would miss the change from one to the other.
    Mat4 here;
    Mat4 there;
    struct Fill {
        const char* what;
        float order;
        uint32_t texture;
        V3F_C4B_T2F* vertices;
        ssize_t indexCount;
        const Mat4* modelView;
        uint32_t flags;
    };
    // One command refilled with each in turn, every fill but the first
    // changing one thing (or nothing) from the one before.
    const Fill fills[] = {
        {"start", 0, 7, first, 6, &here, 0},           {"the same again", 0, 7, first, 6, &here, 0},
        {"negative zero order", -0.0f, 7, first, 6, &here, 0}, {"order", 2, 7, first, 6, &here, 0},
        {"texture", 2, 8, first, 6, &here, 0},         {"vertices", 2, 8, second, 6, &here, 0},
        {"index count", 2, 8, second, 4, &here, 0},    {"matrix", 2, 8, second, 4, &there, 0},
        {"as 3D", 2, 8, second, 4, &there, gx::FLAGS_RENDER_AS_3D},
        {"2D again", 2, 8, second, 4, &there, 0},
    };
    // Lives across the whole loop and so carries over whatever the last fill left, which is where
    // a forgotten update would show.
    TrianglesCommand refilled;
    for (const Fill& f : fills) {
        const TrianglesCommand::Triangles triangles{f.vertices, indices, 4, f.indexCount};
        refilled.initKeepingTransform(f.order, f.texture, nullptr, BlendFunc::DISABLE, triangles, *f.modelView, f.flags);
        // The reference: with no earlier fill behind it, it can hold nothing stale.
        TrianglesCommand fresh;
        fresh.initKeepingTransform(f.order, f.texture, nullptr, BlendFunc::DISABLE, triangles, *f.modelView, f.flags);
        // 0.0f == -0.0f is true, so the comparison on the next line cannot see a refill that kept
        // the old sign.
        EXPECT_EQ(std::signbit(refilled.getGlobalOrder()), std::signbit(fresh.getGlobalOrder())) << f.what;
        EXPECT_EQ(refilled.getGlobalOrder(), fresh.getGlobalOrder()) << f.what;
        // The last two fills turn the 3D flag on and off again, so it has to be cleared as well as
        // set.
        EXPECT_EQ(refilled.is3D(), fresh.is3D()) << f.what;
        EXPECT_EQ(refilled.getDepth(), fresh.getDepth()) << f.what;
        EXPECT_EQ(refilled.getTextureID(), fresh.getTextureID()) << f.what;
        EXPECT_EQ(refilled.getMaterialID(), fresh.getMaterialID()) << f.what;
        EXPECT_EQ(refilled.getVertices(), fresh.getVertices()) << f.what;
        EXPECT_EQ(refilled.getIndices(), fresh.getIndices()) << f.what;
        EXPECT_EQ(refilled.getVertexCount(), fresh.getVertexCount()) << f.what;
        EXPECT_EQ(refilled.getIndexCount(), fresh.getIndexCount()) << f.what;
        // The reference returned must be the very matrix of this fill, not an equal one from an
        // earlier fill.
        EXPECT_EQ(&refilled.getModelView(), &fresh.getModelView()) << f.what;
    }
}

TEST_F(RenderCommands, TheThreeDFlagTakesTheDepthFromTheVisitingCamera)
{
    // Five units in front of a camera that sits at the origin and looks down -z.
    Mat4 away;
    Mat4::createTranslation(0, 0, -5, &away);
    gx::CustomCommand command;

    command.init(2, away, gx::FLAGS_RENDER_AS_3D);  // no camera visiting: the depth stays
    EXPECT_TRUE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
    // The 3D flag does not disturb the global order.
    EXPECT_EQ(command.getGlobalOrder(), 2.0f);

    Owned<gx::Camera> camera(new gx::Camera());  // at the origin, looking down -z
    gx::Camera::_visitingCamera = camera;
    command.init(0, away, gx::FLAGS_RENDER_AS_3D);
    // The pointer is static, so left set it would outlive this test's camera and affect later
    // commands.
    gx::Camera::_visitingCamera = nullptr;
    // Depth counts forward from the camera, so z = -5 gives +5.
    EXPECT_FLOAT_EQ(command.getDepth(), 5.0f);

    // Reusing the command without the flag must also drop the depth of 5 from the last init.
    command.init(0, away, 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST_F(RenderCommands, GroupIdsAreRecycledLastGivenBackFirstAndNeverTheMainQueue)
{
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    // Measured rather than assumed, since the renderer already has queues of its own. The sums
    // below also need the stack of returned ids to be empty at this point.
    const size_t queuesBefore = renderer->getRenderQueueCount();
    // Plain pointers, because the order of the two deletes decides the order of reuse.
    auto* a = new gx::GroupCommand();
    auto* b = new gx::GroupCommand();
    const int idA = a->getRenderQueueID();
    const int idB = b->getRenderQueueID();
    // Id 0 is the main queue, which a group must never receive.
    EXPECT_GT(idA, 0);
    EXPECT_NE(idA, idB);
    // Init sets the order but keeps the id, which the group holds from construction until it is
    // destroyed.
    a->init(4);
    EXPECT_EQ(a->getRenderQueueID(), idA);
    EXPECT_EQ(a->getGlobalOrder(), 4.0f);

    // B goes back first and A second, which leaves A on top of the stack.
    delete b;
    delete a;
    gx::GroupCommand first;   // takes A's id back: it was given back last
    gx::GroupCommand second;  // then B's
    gx::GroupCommand third;   // a new queue
    EXPECT_EQ(first.getRenderQueueID(), idA);
    EXPECT_EQ(second.getRenderQueueID(), idB);
    EXPECT_EQ(static_cast<size_t>(third.getRenderQueueID()), queuesBefore + 2);
    // Four groups after the first two needed only three queues in all, because recycled ids bring
    // their old queues with them.
    EXPECT_EQ(renderer->getRenderQueueCount(), queuesBefore + 3);
}

TEST_F(RenderCommands, AFreshTextureDescribesItselfAndKeepsItsCapInsets)
{
    Owned<gx::Texture2D> texture(new gx::Texture2D());
    // Before any upload there is no GL name, so the description shows 0 for it and for the sizes.
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>");
    EXPECT_FALSE(texture->isContain9PatchInfo());

    auto* frame = reinterpret_cast<gx::SpriteFrame*>(0x10);  // a key only: never read
    const gx::Rect whole(1, 2, 3, 4);
    const gx::Rect own(5, 6, 7, 8);
    // The null key stores the inset for the whole texture, which serves frames that have none of
    // their own.
    texture->addSpriteFrameCapInset(nullptr, whole);
    texture->addSpriteFrameCapInset(frame, own);
    EXPECT_TRUE(texture->isContain9PatchInfo());
    // A frame's own entry wins over the one for the whole texture.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frame).equals(own));
    texture->removeSpriteFrameCapInset(frame);
    // With its entry gone the frame falls back from (5, 6, 7, 8) to the whole texture's (1, 2, 3,
    // 4).
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frame).equals(whole));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(whole));
}

}  // namespace
