// The renderer on Mesa: the order commands are drawn in, how quads and
// triangles are merged into draw calls (counted by the renderer and by a log
// of the GL calls themselves), where batches are flushed, and the pixels that
// come out.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "GLCallLog.h"
#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderCommand.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXVec4.h"
#include "runtime/GXDirector.h"
#include "scene/GXCamera.h"
#include "support/AllocationCounter.h"
#include "support/Owned.h"

namespace {

using gltest::GLCall;
using gltest::GLCallLog;
using gx::BlendFunc;
using gx::GLProgramState;
using gx::Mat4;
using gx::QuadCommand;
using gx::Renderer;
using gx::Texture2D;
using gx::TrianglesCommand;
using gx::V3F_C4B_T2F;
using gx::V3F_C4B_T2F_Quad;
using testsupport::Owned;

using gltest::pixelAt;
using gltest::Rgba;

// A 64 x 64 window whose projection is the identity, so quad corners are
// given in clip space (-1 .. 1) and drawn with the program that takes
// positions as the batch transformed them.
class RendererFixture : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        gx::Director* director = gx::Director::getInstance();
        director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        _renderer = director->getRenderer();
        ASSERT_TRUE(_renderer->isGLViewAssigned());
        _state = GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(_state, nullptr);
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        _renderer->clearDrawStats();
    }
    void TearDown() override
    {
        for (Texture2D* texture : _textures) {
            texture->release();
        }
        GLStateFixture::TearDown();
    }

    // A 1 x 1 texture of one colour.
    Texture2D* solid(unsigned char r, unsigned char g, unsigned char b)
    {
        const unsigned char pixel[4] = {r, g, b, 255};
        auto* texture = new Texture2D();
        _textures.emplace_back(texture);
        EXPECT_TRUE(texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, gx::Size()));
        return texture;
    }

    // The rectangle x0..x1, y0..y1 in clip space, white, the whole texture.
    static V3F_C4B_T2F_Quad quad(float x0, float y0, float x1, float y1)
    {
        const gx::Color4B white(255, 255, 255, 255);
        V3F_C4B_T2F_Quad q;
        q.tl = {gx::Vec3(x0, y1, 0), white, {0, 0}};
        q.bl = {gx::Vec3(x0, y0, 0), white, {0, 1}};
        q.tr = {gx::Vec3(x1, y1, 0), white, {1, 0}};
        q.br = {gx::Vec3(x1, y0, 0), white, {1, 1}};
        return q;
    }

    void queueQuads(QuadCommand& command, Texture2D* texture, V3F_C4B_T2F_Quad* quads, ssize_t count,
                    GLProgramState* state = nullptr, float order = 0)
    {
        command.init(order, texture->getName(), state != nullptr ? state : _state, BlendFunc::DISABLE, quads, count,
                     Mat4::IDENTITY);
        _renderer->addCommand(&command);
    }

    Renderer* _renderer = nullptr;
    GLProgramState* _state = nullptr;
    std::vector<Texture2D*> _textures;  // released by the teardown
};

using RendererDraws = RendererFixture;

// ---- order ------------------------------------------------------------------------------------

TEST_F(RendererDraws, GroupsAreDrawnInOrderAndSortedWithinThemselves)
{
    std::string drawn;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    gx::CustomCommand commands[8];
    struct Case {
        char name;
        float order;
        float z;  // 0: a 2D command; else a transparent 3D one at that distance
    };
    // Queued in this order.
    const Case cases[] = {{'a', 3, 0},  {'b', -1, 0}, {'c', 0, 0}, {'d', 2, 0},
                          {'e', nan, 0}, {'f', 0, 1},  {'g', 0, 5}, {'h', 0, 3}};
    Owned<gx::Camera> camera(new gx::Camera());  // at the origin, looking down -z
    gx::Camera::_visitingCamera = camera;
    for (size_t i = 0; i < 8; ++i) {
        const Case& c = cases[i];
        Mat4 away;
        Mat4::createTranslation(0, 0, -c.z, &away);
        commands[i].init(c.order, away, c.z != 0 ? static_cast<uint32_t>(gx::FLAGS_RENDER_AS_3D) : 0u);
        commands[i].func = [&drawn, name = c.name] { drawn += name; };
        _renderer->addCommand(&commands[i]);
    }
    gx::CustomCommand opaque;
    opaque.init(0, Mat4::IDENTITY, gx::FLAGS_RENDER_AS_3D);
    opaque.setTransparent(false);
    opaque.func = [&drawn] { drawn += 'o'; };
    _renderer->addCommand(&opaque);
    gx::Camera::_visitingCamera = nullptr;

    _renderer->render();
    // Negative, opaque 3D, transparent 3D far to near, zero (NaN among them,
    // in queue order), positive by order.
    EXPECT_EQ(drawn, "boghfceda");

    drawn.clear();
    _renderer->render();  // nothing survives a frame
    EXPECT_EQ(drawn, "");
}

// ---- batching ---------------------------------------------------------------------------------

TEST_F(RendererDraws, QuadsOfOneMaterialShareOneDrawAndOneUpload)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* blue = solid(0, 0, 255);
    V3F_C4B_T2F_Quad quads[11];
    for (int i = 0; i < 11; ++i) {
        quads[i] = quad(-1, -1, 1, 1);
    }
    QuadCommand commands[11];

    {
        GLCallLog log;
        for (int i = 0; i < 10; ++i) {
            queueQuads(commands[i], red, &quads[i], 1);
        }
        _renderer->render();
        ASSERT_EQ(log.draws().size(), 1u);
        EXPECT_EQ(log.draws()[0].count, 60);
        EXPECT_EQ(log.draws()[0].offset, 0);
        EXPECT_EQ(log.draws()[0].bufferBound, _renderer->getQuadBuffers()[1]);
        // Into the buffer's own storage: the driver takes no fresh memory.
        EXPECT_EQ(log.vertexUploads().size(), 0u);
        ASSERT_EQ(log.subUploads(GL_ARRAY_BUFFER).size(), 1u);
        EXPECT_EQ(log.subUploads(GL_ARRAY_BUFFER)[0].count, 10 * 96);
        EXPECT_EQ(log.subUploads(GL_ELEMENT_ARRAY_BUFFER).size(), 0u);
        EXPECT_EQ(_renderer->getDrawnBatches(), 1u);
        EXPECT_EQ(_renderer->getDrawnVertices(), 60u);
    }

    // Another material in the middle: before, itself, after; still one upload.
    _renderer->clearDrawStats();
    GLCallLog log;
    for (int i = 0; i < 11; ++i) {
        queueQuads(commands[i], i == 5 ? blue : red, &quads[i], 1);
    }
    _renderer->render();
    std::vector<int64_t> counts;
    std::vector<int64_t> offsets;
    for (const GLCall& draw : log.draws()) {
        counts.push_back(draw.count);
        offsets.push_back(draw.offset);
    }
    EXPECT_EQ(counts, (std::vector<int64_t>{30, 6, 30}));
    EXPECT_EQ(offsets, (std::vector<int64_t>{0, 120, 144}));  // bytes into the 32-bit quad index pattern
    EXPECT_EQ(log.subUploads(GL_ARRAY_BUFFER).size(), 1u);
    EXPECT_EQ(_renderer->getDrawnBatches(), 3u);
    EXPECT_EQ(_renderer->getDrawnVertices(), 66u);
}

TEST_F(RendererDraws, AStateHoldingUniformValuesIsDrawnOnItsOwnWithItsValues)
{
    // The built-in program has no uniforms of its own; this one has a tint.
    const char* const vertex =
        "attribute vec4 a_position;\nattribute vec4 a_color;\nvarying vec4 v_color;\n"
        "void main() { gl_Position = GX_PMatrix * a_position; v_color = a_color; }\n";
    const char* const fragment =
        "uniform vec4 u_tint;\nvarying vec4 v_color;\nvoid main() { gl_FragColor = v_color * u_tint; }\n";
    gx::GLProgram* program = gx::GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    GLProgramState* tinted = GLProgramState::create(program);
    ASSERT_NE(tinted, nullptr);
    tinted->setUniformVec4("u_tint", gx::Vec4(0, 1, 0, 1));
    EXPECT_GT(tinted->getUniformCount(), 0);

    Texture2D* red = solid(255, 0, 0);
    V3F_C4B_T2F_Quad quads[3] = {quad(-1, -1, 1, 1), quad(-1, -1, 0, 1), quad(0, -1, 1, 1)};
    QuadCommand commands[3];
    GLCallLog log;
    queueQuads(commands[0], red, &quads[0], 1);
    queueQuads(commands[1], red, &quads[1], 1, tinted);
    queueQuads(commands[2], red, &quads[2], 1);
    EXPECT_EQ(commands[1].getMaterialID(), 0u);
    EXPECT_TRUE(commands[1].isSkipBatching());
    EXPECT_NE(commands[0].getMaterialID(), 0u);
    EXPECT_EQ(commands[0].getMaterialID(), commands[2].getMaterialID());
    _renderer->render();
    EXPECT_EQ(log.draws().size(), 3u);  // its neighbours share its texture and blend, yet not its draw
    EXPECT_EQ(pixelAt(16, 32), (Rgba{0, 255, 0, 255}));  // white tinted green
    EXPECT_EQ(pixelAt(48, 32), (Rgba{255, 0, 0, 255}));
}

TEST_F(RendererDraws, ABatchThatWouldOverflowIsDrawnAndTheNextStartsAtVertexZero)
{
    Texture2D* red = solid(255, 0, 0);
    // Two triangles commands of 40,000 vertices each: 80,000 do not fit 65,536.
    const int vertices = 40000;
    std::vector<V3F_C4B_T2F> verts(vertices);
    for (int i = 0; i < vertices; ++i) {
        verts[static_cast<size_t>(i)].vertices = gx::Vec3(static_cast<float>(i % 3) * 0.1f - 1.0f, -1, 0);
    }
    std::vector<unsigned short> indices(static_cast<size_t>(vertices - 1) / 3 * 3);
    for (size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<unsigned short>(i);
    }
    const TrianglesCommand::Triangles triangles{verts.data(), indices.data(), vertices,
                                                static_cast<ssize_t>(indices.size())};
    TrianglesCommand first;
    TrianglesCommand second;
    first.init(0, red->getName(), _state, BlendFunc::DISABLE, triangles, Mat4::IDENTITY);
    second.init(0, red->getName(), _state, BlendFunc::DISABLE, triangles, Mat4::IDENTITY);
    ASSERT_EQ(first.getMaterialID(), second.getMaterialID());
    _renderer->addCommand(&first);
    _renderer->addCommand(&second);

    // The index buffer holds the second batch's indices after the frame:
    // offset from vertex 0, not from 40,000.
    std::vector<unsigned short> lastIndices(indices.size());
    GLCallLog log;
    _renderer->render();
    ASSERT_EQ(log.draws().size(), 2u);
    for (const GLCall& draw : log.draws()) {
        EXPECT_EQ(draw.count, static_cast<int64_t>(indices.size()));
        EXPECT_EQ(draw.offset, 0);
    }
    std::vector<int64_t> uploads;
    for (const GLCall& upload : log.subUploads(GL_ARRAY_BUFFER)) {
        uploads.push_back(upload.count);
    }
    EXPECT_EQ(uploads, (std::vector<int64_t>{vertices * 24, vertices * 24}));
    EXPECT_EQ(log.subUploads(GL_ELEMENT_ARRAY_BUFFER).size(), 2u);
    EXPECT_EQ(log.vertexUploads().size(), 0u);
    const GLuint indexBuffer = log.draws()[1].bufferBound;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(lastIndices.size() * 2),
                       lastIndices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(lastIndices, indices);
}

// 20,000 quads, more than 16-bit indices reach, as sprites queued one by one
// and as one quad command: one draw each. All but two are specks at the
// window's centre; quad 16,384 (the first that 16 bits could not address)
// covers the left quarter, the last the right quarter.
TEST_F(RendererDraws, MoreQuadsThanSixteenBitsReachDrawInOneBatch)
{
    Texture2D* red = solid(255, 0, 0);
    constexpr int kQuads = 20000;
    constexpr int kBorder = 16384;
    static_assert(kQuads <= Renderer::QUAD_CAPACITY && kQuads * 4 > 65536, "past 16 bits, within one batch");
    std::vector<V3F_C4B_T2F_Quad> quads(kQuads, quad(0, 0, 0, 0));
    quads[kBorder] = quad(-1, -1, -0.5f, 1);
    quads[kQuads - 1] = quad(0.5f, -1, 1, 1);
    auto expectQuartersOnly = [] {
        EXPECT_EQ(pixelAt(8, 32), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixelAt(56, 32), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixelAt(24, 10), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(pixelAt(40, 50), (Rgba{0, 0, 0, 255}));
    };

    {
        SCOPED_TRACE("sprites, one triangles command each");
        unsigned short pattern[6] = {0, 1, 2, 3, 2, 1};
        std::vector<TrianglesCommand> sprites(kQuads);
        for (int i = 0; i < kQuads; ++i) {
            sprites[static_cast<size_t>(i)].init(0, red->getName(), _state, BlendFunc::DISABLE,
                                                 {&quads[static_cast<size_t>(i)].tl, pattern, 4, 6}, Mat4::IDENTITY);
            _renderer->addCommand(&sprites[static_cast<size_t>(i)]);
        }
        GLCallLog log;
        _renderer->render();
        ASSERT_EQ(log.draws().size(), 1u);
        EXPECT_EQ(log.draws()[0].count, kQuads * 6);
        EXPECT_EQ(log.draws()[0].bufferBound, _renderer->getQuadBuffers()[1]);
        EXPECT_EQ(log.subUploads(GL_ELEMENT_ARRAY_BUFFER).size(), 0u);
        expectQuartersOnly();
    }

    glClear(GL_COLOR_BUFFER_BIT);
    {
        SCOPED_TRACE("one quad command");
        QuadCommand all;
        GLCallLog log;
        queueQuads(all, red, quads.data(), kQuads);
        _renderer->render();
        ASSERT_EQ(log.draws().size(), 1u);
        EXPECT_EQ(log.draws()[0].count, kQuads * 6);
        expectQuartersOnly();
    }
    EXPECT_TRUE(lines().empty());
}

TEST_F(RendererDraws, ACommandLargerThanABatchIsRefusedWithOneLogLine)
{
    Texture2D* red = solid(255, 0, 0);
    std::vector<V3F_C4B_T2F_Quad> quads(Renderer::QUAD_CAPACITY + 1, quad(-1, -1, 1, 1));
    QuadCommand tooMany;
    QuadCommand fine;
    V3F_C4B_T2F_Quad one = quad(-1, -1, 0, 1);
    GLCallLog log;
    for (int frame = 0; frame < 2; ++frame) {
        queueQuads(tooMany, red, quads.data(), static_cast<ssize_t>(quads.size()));
        queueQuads(fine, red, &one, 1);
        _renderer->render();
    }
    ASSERT_EQ(log.draws().size(), 2u);  // the small one, each frame
    EXPECT_EQ(log.draws()[0].count, 6);
    int refusals = 0;
    for (const std::string& line : lines()) {
        refusals += line.find("does not fit a batch") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(refusals, 1);
    forgetLines();
}

TEST_F(RendererDraws, TrianglesAndQuadsFlushEachOtherToKeepQueueOrder)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* green = solid(0, 255, 0);
    // A red quad over the whole window, then green triangles over the left
    // half, then a red quad over the left quarter: each must be drawn over the
    // one before.
    V3F_C4B_T2F_Quad whole = quad(-1, -1, 1, 1);
    V3F_C4B_T2F_Quad quarter = quad(-1, -1, -0.5f, 1);
    V3F_C4B_T2F_Quad left = quad(-1, -1, 0, 1);
    V3F_C4B_T2F corners[4] = {left.tl, left.bl, left.tr, left.br};
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    QuadCommand first;
    TrianglesCommand middle;
    QuadCommand last;
    queueQuads(first, red, &whole, 1);
    middle.init(0, green->getName(), _state, BlendFunc::DISABLE, {corners, indices, 4, 6}, Mat4::IDENTITY);
    _renderer->addCommand(&middle);
    queueQuads(last, red, &quarter, 1);
    _renderer->render();
    EXPECT_EQ(_renderer->getDrawnBatches(), 3u);
    EXPECT_EQ(pixelAt(8, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(24, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(48, 32), (Rgba{255, 0, 0, 255}));
}

TEST_F(RendererDraws, TrianglesThatAreQuadsDrawWithTheQuadPatternUntilOtherTrianglesJoin)
{
    Texture2D* red = solid(255, 0, 0);
    // Two one-quad triangles commands (left and right quarters) in the quad
    // pattern, as sprites queue them.
    V3F_C4B_T2F_Quad leftQuarter = quad(-1, -1, -0.5f, 1);
    V3F_C4B_T2F_Quad rightQuarter = quad(0.5f, -1, 1, 1);
    V3F_C4B_T2F leftCorners[4] = {leftQuarter.tl, leftQuarter.bl, leftQuarter.tr, leftQuarter.br};
    V3F_C4B_T2F rightCorners[4] = {rightQuarter.tl, rightQuarter.bl, rightQuarter.tr, rightQuarter.br};
    unsigned short pattern[6] = {0, 1, 2, 3, 2, 1};
    TrianglesCommand quads[2];
    {
        GLCallLog log;
        quads[0].init(0, red->getName(), _state, BlendFunc::DISABLE, {leftCorners, pattern, 4, 6}, Mat4::IDENTITY);
        quads[1].init(0, red->getName(), _state, BlendFunc::DISABLE, {rightCorners, pattern, 4, 6}, Mat4::IDENTITY);
        _renderer->addCommand(&quads[0]);
        _renderer->addCommand(&quads[1]);
        _renderer->render();
        ASSERT_EQ(log.draws().size(), 1u);
        EXPECT_EQ(log.draws()[0].count, 12);
        EXPECT_EQ(log.draws()[0].bufferBound, _renderer->getQuadBuffers()[1]);
        EXPECT_EQ(log.subUploads(GL_ELEMENT_ARRAY_BUFFER).size(), 0u);
        EXPECT_EQ(log.subUploads(GL_ARRAY_BUFFER).size(), 1u);
        EXPECT_EQ(pixelAt(8, 32), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixelAt(56, 32), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixelAt(32, 32), (Rgba{0, 0, 0, 255}));
    }

    // The same quads with one command of other triangles between them (the
    // middle, wound the other way round): the batch's indices are written
    // out for all three and go up once.
    glClear(GL_COLOR_BUFFER_BIT);
    V3F_C4B_T2F_Quad middle = quad(-0.25f, -1, 0.25f, 1);
    V3F_C4B_T2F middleCorners[4] = {middle.tl, middle.bl, middle.tr, middle.br};
    unsigned short otherWay[6] = {2, 1, 0, 1, 2, 3};
    TrianglesCommand between;
    GLCallLog log;
    quads[0].init(0, red->getName(), _state, BlendFunc::DISABLE, {leftCorners, pattern, 4, 6}, Mat4::IDENTITY);
    between.init(0, red->getName(), _state, BlendFunc::DISABLE, {middleCorners, otherWay, 4, 6}, Mat4::IDENTITY);
    quads[1].init(0, red->getName(), _state, BlendFunc::DISABLE, {rightCorners, pattern, 4, 6}, Mat4::IDENTITY);
    _renderer->addCommand(&quads[0]);
    _renderer->addCommand(&between);
    _renderer->addCommand(&quads[1]);
    _renderer->render();
    ASSERT_EQ(log.draws().size(), 1u);
    EXPECT_EQ(log.draws()[0].count, 18);
    const GLuint indexBuffer = log.draws()[0].bufferBound;
    EXPECT_EQ(indexBuffer, _renderer->getTriangleBuffers()[1]);
    ASSERT_EQ(log.subUploads(GL_ELEMENT_ARRAY_BUFFER).size(), 1u);
    EXPECT_EQ(log.subUploads(GL_ELEMENT_ARRAY_BUFFER)[0].count, 18 * 2);
    std::vector<unsigned short> drawn(18);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 18 * 2, drawn.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(drawn, (std::vector<unsigned short>{0, 1, 2, 3, 2, 1, 6, 5, 4, 5, 6, 7, 8, 9, 10, 11, 10, 9}));
    EXPECT_EQ(pixelAt(8, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(32, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(56, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(20, 32), (Rgba{0, 0, 0, 255}));
}

// ---- quads staged as they are queued --------------------------------------------------------

// One-quad triangles commands in the quad pattern, as sprites queue them: the
// renderer transforms each into its staging array when it is queued.
class StagedQuads : public RendererFixture {
protected:
    struct Corners {
        V3F_C4B_T2F v[4];
    };
    static Corners corners(float x0, float y0, float x1, float y1)
    {
        const V3F_C4B_T2F_Quad q = quad(x0, y0, x1, y1);
        return {{q.tl, q.bl, q.tr, q.br}};
    }
    void queue(TrianglesCommand& command, Texture2D* texture, Corners& at, const Mat4& modelView = Mat4::IDENTITY)
    {
        command.init(0, texture->getName(), _state, BlendFunc::DISABLE, {at.v, _pattern, 4, 6}, modelView);
        _renderer->addCommand(&command);
    }
    unsigned short _pattern[6] = {0, 1, 2, 3, 2, 1};
};

TEST_F(StagedQuads, AQuadIsDrawnAsItWasWhenQueued)
{
    Texture2D* red = solid(255, 0, 0);
    Corners left = corners(-1, -1, -0.5f, 1);
    TrianglesCommand command;
    Mat4 moved;
    Mat4::createTranslation(0.25f, 0, 0, &moved);
    command.initKeepingTransform(0, red->getName(), _state, BlendFunc::DISABLE, {left.v, _pattern, 4, 6}, moved, 0);
    _renderer->addCommand(&command);
    EXPECT_EQ(_renderer->getStagedQuadCount(), 1);
    // Moved after it was queued: the frame shows where it was queued, with
    // the matrix it was queued with.
    left = corners(0.5f, -1, 1, 1);
    Mat4::createTranslation(-0.5f, 0, 0, &moved);
    _renderer->render();
    EXPECT_EQ(pixelAt(14, 32), (Rgba{255, 0, 0, 255}));   // -1 .. -0.5, moved by 0.25
    EXPECT_EQ(pixelAt(4, 32), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(40, 32), (Rgba{0, 0, 0, 255}));    // the later place, moved back
    EXPECT_EQ(_renderer->getStagedQuadCount(), 0);
}

TEST_F(StagedQuads, ACommandQueuedTwiceDrawsItsLastFillingAtBothPlaces)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* blue = solid(0, 0, 255);
    Corners left = corners(-1, -1, -0.5f, 1);
    Corners right = corners(0.5f, -1, 1, 1);
    TrianglesCommand twice;
    TrianglesCommand between;
    Corners middle = corners(-0.25f, -1, 0.25f, 1);
    GLCallLog log;
    queue(twice, red, left);
    queue(between, blue, middle);
    queue(twice, red, right);
    _renderer->render();
    EXPECT_EQ(pixelAt(8, 32), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(32, 32), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(56, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(log.draws().size(), 3u);
}

TEST_F(StagedQuads, ACommandTakingLastFramesPlaceOfAnotherLeavesThatOneStaged)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* green = solid(0, 255, 0);
    Corners left = corners(-1, -1, -0.5f, 1);
    Corners right = corners(0.5f, -1, 1, 1);
    TrianglesCommand a;
    TrianglesCommand b;
    queue(a, red, left);
    queue(b, green, right);
    _renderer->render();
    // The next frame queues them the other way round: b takes a's record
    // of the frame before, and a queued after it is not a second queueing
    // of b. b then moves after it was queued: it is drawn where it was.
    glClear(GL_COLOR_BUFFER_BIT);
    queue(b, green, right);
    queue(a, red, left);
    right = corners(-0.25f, -1, 0.25f, 1);
    _renderer->render();
    EXPECT_EQ(pixelAt(56, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(32, 32), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(8, 32), (Rgba{255, 0, 0, 255}));
}

TEST_F(StagedQuads, ABatchAfterAFlushGoesUpFromItsOwnPlaceInTheStaging)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* green = solid(0, 255, 0);
    Corners left = corners(-1, -1, -0.5f, 1);
    Corners right = corners(0.5f, -1, 1, 1);
    Corners farRight = corners(0.75f, -1, 1, 1);
    TrianglesCommand first;
    TrianglesCommand second;
    TrianglesCommand third;
    gx::CustomCommand custom;
    int customRuns = 0;
    custom.func = [&customRuns] { ++customRuns; };
    custom.init(0);
    GLCallLog log;
    queue(first, red, left);
    _renderer->addCommand(&custom);
    queue(second, green, right);
    // Moved by its matrix on the way into the staging array.
    Mat4 up;
    Mat4::createTranslation(0, 0.5f, 0, &up);
    queue(third, red, farRight, up);
    _renderer->render();
    EXPECT_EQ(customRuns, 1);
    ASSERT_EQ(log.draws().size(), 3u);
    EXPECT_EQ(log.subUploads(GL_ARRAY_BUFFER).size(), 2u);
    EXPECT_EQ(pixelAt(8, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(52, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(60, 8), (Rgba{0, 255, 0, 255}));    // below the raised quad
    EXPECT_EQ(pixelAt(60, 56), (Rgba{255, 0, 0, 255}));   // its top, over the green
}

TEST_F(StagedQuads, AZeroGroupReorderedAfterQueueingDrawsInItsNewOrder)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* green = solid(0, 255, 0);
    Corners whole = corners(-1, -1, 1, 1);
    Corners again = corners(-1, -1, 1, 1);
    TrianglesCommand under;
    TrianglesCommand over;
    queue(under, red, whole);
    queue(over, green, again);
    std::vector<gx::RenderCommand*>& zero =
        _renderer->getRenderQueue(Renderer::DEFAULT_RENDER_QUEUE).getSubQueue(gx::RenderQueue::GLOBALZ_ZERO);
    ASSERT_EQ(zero.size(), 2u);
    std::swap(zero[0], zero[1]);
    _renderer->render();
    EXPECT_EQ(pixelAt(32, 32), (Rgba{255, 0, 0, 255}));
}

TEST_F(StagedQuads, QuadsOfTwoTexturesInARowEachDrawWithTheirOwn)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* green = solid(0, 255, 0);
    Corners left = corners(-1, -1, 0, 1);
    Corners right = corners(0, -1, 1, 1);
    TrianglesCommand first;
    TrianglesCommand second;
    GLCallLog log;
    queue(first, red, left);
    queue(second, green, right);
    _renderer->render();
    EXPECT_EQ(pixelAt(16, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(48, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(log.draws().size(), 2u);
}

TEST_F(StagedQuads, ACommandQueuedAgainWithinARunOfOneTextureDrawsOnlyItsLastFilling)
{
    Texture2D* red = solid(255, 0, 0);
    Corners left = corners(-1, -1, -0.5f, 1);
    Corners middle = corners(-0.25f, -1, 0.25f, 1);
    Corners right = corners(0.5f, -1, 1, 1);
    TrianglesCommand twice;
    TrianglesCommand between;
    GLCallLog log;
    queue(twice, red, left);
    queue(between, red, middle);
    queue(twice, red, right);
    _renderer->render();
    EXPECT_EQ(pixelAt(8, 32), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(32, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(56, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(log.draws().size(), 1u);
}

TEST_F(StagedQuads, ARunPastTheBatchsRoomGoesOnInTheNextBatch)
{
    // Triangles with indices of their own first: the batch then holds
    // VERTEX_CAPACITY vertices, and the staged quads after them take 16-bit
    // indices too.
    Texture2D* red = solid(255, 0, 0);
    Corners own = corners(-1, -1, -0.5f, 1);
    unsigned short ownIndices[6] = {1, 3, 2, 2, 0, 1};
    TrianglesCommand first;
    first.init(0, red->getName(), _state, BlendFunc::DISABLE, {own.v, ownIndices, 4, 6}, Mat4::IDENTITY);
    _renderer->addCommand(&first);
    const int staged = Renderer::VERTEX_CAPACITY / 4;  // one more than the batch has room for
    std::vector<Corners> places(static_cast<size_t>(staged), corners(-0.25f, -1, 0.25f, 1));
    places.back() = corners(0.5f, -1, 1, 1);
    std::vector<TrianglesCommand> commands(places.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        queue(commands[i], red, places[i]);
    }
    EXPECT_EQ(_renderer->getStagedQuadCount(), staged);
    GLCallLog log;
    _renderer->render();
    ASSERT_EQ(log.draws().size(), 2u);
    EXPECT_EQ(log.draws()[0].count, Renderer::VERTEX_CAPACITY / 4 * 6);
    EXPECT_EQ(log.draws()[1].count, 6);
    EXPECT_EQ(pixelAt(8, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(32, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(56, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(20, 32), (Rgba{0, 0, 0, 255}));
}

TEST_F(StagedQuads, PastTheStagingArraysRoomQuadsAreCopiedAsTheyAreDrawn)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* blue = solid(0, 0, 255);
    const int room = Renderer::STAGING_CAPACITY / 4;
    std::vector<Corners> places(static_cast<size_t>(room) + 1, corners(-1, -1, 0, 1));
    places.back() = corners(0, -1, 1, 1);
    std::vector<TrianglesCommand> commands(places.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        queue(commands[i], i + 1 < commands.size() ? red : blue, places[i]);
    }
    EXPECT_EQ(_renderer->getStagedQuadCount(), room);
    _renderer->render();
    EXPECT_EQ(pixelAt(16, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(48, 32), (Rgba{0, 0, 255, 255}));
}

// ---- pixels -----------------------------------------------------------------------------------

TEST_F(RendererDraws, TwoTexturedQuadsShowTheirOwnTexturesTintedAndMoved)
{
    Texture2D* red = solid(255, 0, 0);
    // 2 x 1: white on the left, blue on the right, sampled exactly.
    const unsigned char pixels[8] = {255, 255, 255, 255, 0, 0, 255, 255};
    Texture2D* twoTone = new Texture2D();
    _textures.emplace_back(twoTone);
    ASSERT_TRUE(twoTone->initWithData(pixels, 8, Texture2D::PixelFormat::RGBA8888, 2, 1, gx::Size()));
    twoTone->setAliasTexParameters();

    // The left quad is given at the right and moved left by its model view.
    V3F_C4B_T2F_Quad left = quad(0, -1, 1, 1);
    V3F_C4B_T2F_Quad right = quad(0, -1, 1, 1);
    const gx::Color4B halfGreen(0, 128, 0, 255);
    right.tl.colors = right.bl.colors = right.tr.colors = right.br.colors = halfGreen;
    Mat4 toTheLeft;
    Mat4::createTranslation(-1, 0, 0, &toTheLeft);
    QuadCommand a;
    QuadCommand b;
    a.init(0, red->getName(), _state, BlendFunc::DISABLE, &left, 1, toTheLeft);
    b.init(0, twoTone->getName(), _state, BlendFunc::DISABLE, &right, 1, Mat4::IDENTITY);
    _renderer->addCommand(&a);
    _renderer->addCommand(&b);
    _renderer->render();

    EXPECT_EQ(pixelAt(10, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(40, 32), (Rgba{0, 128, 0, 255}));  // white times the tint
    EXPECT_EQ(pixelAt(56, 32), (Rgba{0, 0, 0, 255}));    // blue times the tint
    // The caller's quads are never changed by the transform.
    EXPECT_EQ(left.tl.vertices.x, 0.0f);
}

TEST_F(RendererDraws, AGroupCommandDrawsItsQueueAtItsPlace)
{
    Texture2D* red = solid(255, 0, 0);
    Texture2D* green = solid(0, 255, 0);
    Texture2D* blue = solid(0, 0, 255);
    V3F_C4B_T2F_Quad whole = quad(-1, -1, 1, 1);
    V3F_C4B_T2F_Quad inside = quad(-1, -1, 1, 1);
    V3F_C4B_T2F_Quad rightHalf = quad(0, -1, 1, 1);
    QuadCommand before;
    QuadCommand grouped;
    QuadCommand after;
    gx::GroupCommand group;
    group.init(0);

    queueQuads(before, red, &whole, 1);
    _renderer->addCommand(&group);
    _renderer->pushGroup(group.getRenderQueueID());
    queueQuads(grouped, green, &inside, 1);
    _renderer->popGroup();
    queueQuads(after, blue, &rightHalf, 1);
    _renderer->render();

    // Red first, covered by the group's green, then blue on the right only.
    EXPECT_EQ(pixelAt(16, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(48, 32), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(_renderer->getDrawnBatches(), 3u);
}

// ---- steady frames ----------------------------------------------------------------------------

TEST_F(RendererDraws, ASteadyFrameAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    Texture2D* textures[2] = {solid(255, 0, 0), solid(0, 0, 255)};
    std::vector<V3F_C4B_T2F_Quad> quads(200, quad(-1, -1, 1, 1));
    std::vector<QuadCommand> commands(200);
    V3F_C4B_T2F corners[4] = {quads[0].tl, quads[0].bl, quads[0].tr, quads[0].br};
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    TrianglesCommand triangles;
    gx::CustomCommand custom;
    int customRuns = 0;
    custom.func = [&customRuns] { ++customRuns; };
    gx::GroupCommand group;

    auto frame = [&] {
        for (size_t i = 0; i < commands.size(); ++i) {
            queueQuads(commands[i], textures[(i / 50) % 2], &quads[i], 1, nullptr, static_cast<float>(i % 3) - 1.0f);
        }
        triangles.init(0, textures[0]->getName(), _state, BlendFunc::DISABLE, {corners, indices, 4, 6},
                       Mat4::IDENTITY);
        _renderer->addCommand(&triangles);
        custom.init(1);
        _renderer->addCommand(&custom);
        group.init(0);
        _renderer->addCommand(&group);
        _renderer->pushGroup(group.getRenderQueueID());
        _renderer->addCommand(&custom);
        _renderer->popGroup();
        _renderer->render();
    };
    frame();  // the first frame may size the queues
    // Mesa allocates inside every upload and draw: those reach the log only.
    GLCallLog driverless(GLCallLog::PassOn::NO);
    testsupport::AllocationCount count;
    frame();
    frame();
    EXPECT_EQ(count.allocations(), 0u);
    EXPECT_GT(driverless.draws().size(), 4u);
    EXPECT_EQ(customRuns, 6);
}

}  // namespace
