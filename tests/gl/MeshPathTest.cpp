// The mesh render path on Mesa: buffers filled and read back, vertex streams
// and index ranges as GL sees them, mesh and primitive commands drawn by the
// renderer (pixels read back, draws counted), and the pass and binding rules.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "GLCallLog.h"
#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXMaterial.h"
#include "renderer/GXMeshCommand.h"
#include "renderer/GXPass.h"
#include "renderer/GXPrimitive.h"
#include "renderer/GXPrimitiveCommand.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXVertexAttribBinding.h"
#include "renderer/GXVertexIndexBuffer.h"
#include "renderer/GXVertexIndexData.h"
#include "runtime/GXDirector.h"
#include "support/Owned.h"

namespace {

using gltest::GLCallLog;
using gx::GLProgram;
using gx::GLProgramState;
using gx::IndexBuffer;
using gx::Mat4;
using gx::V3F_C4B_T2F;
using gx::VertexBuffer;
using testsupport::Owned;

using gltest::pixelAt;
using gltest::Rgba;

// A 64 x 64 window with an identity projection: positions are clip space.
class MeshPath : public gltest::GLStateFixture {
protected:
    // Every test starts from the same point: identity projection, one vertex layout, a white
    // texture, a black window and draw counters at zero. The expected pixels and counts below
    // depend on all of these.
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on to make GL calls with no usable context.
        if (HasFatalFailure()) {
            return;
        }
        gx::Director* director = gx::Director::getInstance();
        director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        _renderer = director->getRenderer();
        ASSERT_TRUE(_renderer->isGLViewAssigned());
        // Only the program is taken from this state. The fixture takes no reference to it, so
        // TearDown releases just _state and _white.
        _program = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)
                       ->getGLProgram();
        // A state of its own, pointed at a buffer of whole vertices.
        _state = GLProgramState::create(_program);
        // Keeps the state alive for the whole test; TearDown gives this reference back.
        _state->retain();
        // One vertex is 24 bytes: three position floats at 0, four colour bytes at 12 and two
        // texture floats at 16. The pointers below and the streams in the tests repeat these
        // offsets, so a change to the layout has to reach them all.
        const int stride = sizeof(V3F_C4B_T2F);
        _state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        // GL_TRUE scales the colour bytes to 0..1, so 255 arrives in the shader as 1.0.
        _state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                       reinterpret_cast<void*>(12));
        _state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                       reinterpret_cast<void*>(16));
        // With a single white texel the texture leaves the vertex colour as it is, which lets the
        // tests compare pixels with the exact colours given to quads().
        const unsigned char white[4] = {255, 255, 255, 255};
        _white = new gx::Texture2D();
        ASSERT_TRUE(_white->initWithData(white, 4, gx::Texture2D::PixelFormat::RGBA8888, 1, 1, gx::Size()));
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        _renderer->clearDrawStats();
    }
    void TearDown() override
    {
        // Both objects go before the base class tears down. The macro accepts null, which matters
        // when SetUp stopped before creating them.
        GX_SAFE_RELEASE(_state);
        GX_SAFE_RELEASE(_white);
        GLStateFixture::TearDown();
    }

    // Quads x0..x1 (full height) in one colour, four vertices each.
    static std::vector<V3F_C4B_T2F> quads(const std::vector<std::pair<float, float>>& spans, gx::Color4B colour)
    {
        std::vector<V3F_C4B_T2F> v;
        for (const auto& span : spans) {
            // The corners run bottom left, bottom right, top left, top right. The index pattern 0
            // 1 2, 3 2 1 used by the tests turns them into two triangles that share the edge
            // between corners 1 and 2.
            v.push_back({gx::Vec3(span.first, -1, 0), colour, {0, 0}});
            v.push_back({gx::Vec3(span.second, -1, 0), colour, {1, 0}});
            v.push_back({gx::Vec3(span.first, 1, 0), colour, {0, 1}});
            v.push_back({gx::Vec3(span.second, 1, 0), colour, {1, 1}});
        }
        return v;
    }
    gx::Renderer* _renderer = nullptr;
    GLProgram* _program = nullptr;
    GLProgramState* _state = nullptr;
    gx::Texture2D* _white = nullptr;
};

// Reads the first words * 4 bytes of a buffer back from GL as 32-bit values. The buffer must be at
// least that long, and the target is left with nothing bound afterwards.
std::vector<uint32_t> readBuffer(GLenum target, GLuint name, size_t words)
{
    std::vector<uint32_t> out(words);
    glBindBuffer(target, name);
    glGetBufferSubData(target, 0, GLsizeiptr(words * 4), out.data());
    glBindBuffer(target, 0);
    return out;
}

TEST_F(MeshPath, UpdatesAreClampedToTheBuffer)
{
    // A zero vertex size, vertex count or index count gives no buffer at all rather than an empty
    // one.
    EXPECT_EQ(VertexBuffer::create(0, 10), nullptr);
    EXPECT_EQ(VertexBuffer::create(4, 0), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 0), nullptr);

    VertexBuffer* buffer = VertexBuffer::create(4, 10);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getSize(), 40);
    // Zeros go in first so that the words the later updates leave alone have a known value when
    // the buffer is read back.
    const std::vector<uint32_t> zeros(10, 0);
    ASSERT_TRUE(buffer->updateVertices(zeros.data(), 10, 0));
    const std::vector<uint32_t> values = {1, 2, 3, 4, 5};
    // A negative start is moved up to 0 and the count stays 3, so words 0 to 2 become 1, 2, 3.
    EXPECT_TRUE(buffer->updateVertices(values.data(), 3, -3));  // from vertex 0
    // Starting at 8 of 10 leaves room for 10 - 8 = 2 vertices, so just the values 1 and 2 are
    // written, and the call still reports success.
    EXPECT_TRUE(buffer->updateVertices(values.data(), 5, 8));   // only 2 fit
    // An empty update and a null source are refused, unlike a range that merely has to be cut.
    EXPECT_FALSE(buffer->updateVertices(values.data(), 0, 0));
    EXPECT_FALSE(buffer->updateVertices(nullptr, 1, 0));
    EXPECT_EQ(readBuffer(GL_ARRAY_BUFFER, buffer->getVBO(), 10),
              (std::vector<uint32_t>{1, 2, 3, 0, 0, 0, 0, 0, 1, 2}));

    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 4);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->getSize(), 8);
    const uint16_t shorts[4] = {7, 8, 9, 10};
    // The start is counted in indices, not bytes: 7 and 8 land in places 2 and 3, while 9 and 10
    // are dropped.
    EXPECT_TRUE(indices->updateIndices(shorts, 4, 2));  // 2 of them fit
    const std::vector<uint32_t> words = readBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->getVBO(), 2);
    // Word 1 holds indices 2 and 3, the lower one in the low half on a little-endian machine. Word
    // 0 was never written, so its content is not checked.
    EXPECT_EQ(words[1], 7u | (8u << 16));
}

TEST_F(MeshPath, StreamsEnableTheirSlotsInSemanticOrder)
{
    VertexBuffer* shared = VertexBuffer::create(sizeof(V3F_C4B_T2F), 4);
    gx::VertexData* data = gx::VertexData::create();
    EXPECT_FALSE(data->setStream(nullptr, gx::VertexStreamAttribute()));
    gx::VertexStreamAttribute texCoord;
    texCoord.semantic = 2;
    texCoord.size = 2;
    texCoord.offset = 16;
    gx::VertexStreamAttribute position;
    position.semantic = 0;
    position.size = 3;
    // The texture coordinate goes in before the position, so the slots cannot simply follow the
    // order of the calls.
    ASSERT_TRUE(data->setStream(shared, texCoord));
    ASSERT_TRUE(data->setStream(shared, position));
    EXPECT_EQ(data->getVertexStreamCount(), 2);
    EXPECT_EQ(data->getStreamBuffer(2), shared);
    data->use();
    for (GLuint slot : {0u, 1u, 2u}) {
        GLint enabled = 0;
        GLint bound = 0;
        glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &bound);
        // Semantic numbers serve as attribute slots. Slot 1 has no stream here and must be off, or
        // a draw would read an array nobody supplied.
        EXPECT_EQ(enabled != 0, slot != 1) << slot;
        if (slot != 1) {
            EXPECT_EQ(GLuint(bound), shared->getVBO()) << slot;
        }
    }
    void* offset = nullptr;
    // While a buffer is bound to the slot, GL reports the pointer as a byte offset into it, so
    // this is the 16 set on texCoord.
    glGetVertexAttribPointerv(2, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    EXPECT_EQ(reinterpret_cast<intptr_t>(offset), 16);
    data->removeStream(2);
    EXPECT_EQ(data->getStreamAttribute(2), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(MeshPath, PrimitiveCommandDrawsAWideIndexRangeFromItsByteOffset)
{
    // Quads 0..2 across the window, red; a 32-bit index list whose first 6
    // indices draw the left quad and the next 12 the other two.
    const std::vector<V3F_C4B_T2F> verts =
        quads({{-1.0f, -1.0f / 3}, {-1.0f / 3, 1.0f / 3}, {1.0f / 3, 1.0f}}, gx::Color4B(255, 0, 0, 255));
    VertexBuffer* vb = VertexBuffer::create(sizeof(V3F_C4B_T2F), int(verts.size()));
    ASSERT_TRUE(vb->updateVertices(verts.data(), int(verts.size()), 0));
    std::vector<uint32_t> list;
    for (uint32_t q = 0; q < 3; ++q) {
        // Each quad's indices are shifted by its four vertices: quad 1 gives 4, 5, 6, 7, 6, 5.
        list.insert(list.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3, 4 * q + 2, 4 * q + 1});
    }
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, int(list.size()));
    ASSERT_TRUE(ib->updateIndices(list.data(), int(list.size()), 0));
    gx::VertexData* data = gx::VertexData::create();
    data->setStream(vb, {false, 0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3});
    data->setStream(vb, {true, 12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4});
    data->setStream(vb, {false, 16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2});
    EXPECT_EQ(gx::Primitive::create(nullptr, ib, GL_TRIANGLES), nullptr);
    gx::Primitive* primitive = gx::Primitive::create(data, ib, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    // The start is in indices. Skipping 6 indices of 4 bytes each gives the byte offset 24 that
    // the draw log must show below.
    primitive->setStart(6);
    primitive->setCount(12);

    gx::PrimitiveCommand command;
    command.init(0, _white->getName(), _state, gx::BlendFunc::DISABLE, primitive, Mat4::IDENTITY);
    GLCallLog log;
    // The renderer is handed the command's address, so the command has to live until render() has
    // run.
    _renderer->addCommand(&command);
    _renderer->render();
    ASSERT_EQ(log.draws().size(), 1u);
    EXPECT_EQ(log.draws()[0].count, 12);
    EXPECT_EQ(log.draws()[0].offset, 24);
    EXPECT_EQ(_renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(_renderer->getDrawnVertices(), 12u);
    // Each quad covers a third of the 64 pixels, about 21. Pixel 5 lies in the skipped left quad
    // and stays black, while 32 and 60 lie in the two that are drawn.
    EXPECT_EQ(pixelAt(5, 32), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(32, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(60, 32), (Rgba{255, 0, 0, 255}));
}

TEST_F(MeshPath, MeshCommandsOfOneMaterialShareTheirBatch)
{
    // A green mesh on the left and a blue one on the right, each in its own
    // vertex buffer.
    const std::vector<V3F_C4B_T2F> left = quads({{-1.0f, 0.0f}}, gx::Color4B(0, 255, 0, 255));
    const std::vector<V3F_C4B_T2F> right = quads({{0.0f, 1.0f}}, gx::Color4B(0, 0, 255, 255));
    const uint16_t list[6] = {0, 1, 2, 3, 2, 1};
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    ASSERT_TRUE(ib->updateIndices(list, 6, 0));
    VertexBuffer* leftBuffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), 4);
    VertexBuffer* rightBuffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), 4);
    ASSERT_TRUE(leftBuffer->updateVertices(left.data(), 4, 0));
    ASSERT_TRUE(rightBuffer->updateVertices(right.data(), 4, 0));
    gx::RenderState::StateBlock* block = gx::RenderState::StateBlock::create();

    gx::MeshCommand first;
    gx::MeshCommand second;
    // The command is set up with its own vertex buffer, but its material id is made from idFrom's.
    // That lets a test give two commands equal ids although their buffers differ.
    auto queue = [&](gx::MeshCommand& command, VertexBuffer* buffer, VertexBuffer* idFrom) {
        command.init(0, _white->getName(), _state, block, buffer->getVBO(), ib->getVBO(), GL_TRIANGLES,
                     GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY, 0);
        command.genMaterialID(_white->getName(), _state, idFrom->getVBO(), ib->getVBO(), gx::BlendFunc::DISABLE);
        command.setTransparent(false);
        _renderer->addCommand(&command);
    };

    // Equal material ids: the batch keeps the buffers the first bound, so the
    // second draws the left mesh again and the right half stays black.
    GLCallLog log;
    queue(first, leftBuffer, leftBuffer);
    queue(second, rightBuffer, leftBuffer);
    EXPECT_TRUE(first.is3D());
    EXPECT_EQ(first.getMaterialID(), second.getMaterialID());
    _renderer->render();
    // Sharing a batch saves the binding, not the draw: there are still two draws of 6 indices, and
    // each counts as a drawn batch.
    EXPECT_EQ(log.draws().size(), 2u);
    EXPECT_EQ(_renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(_renderer->getDrawnVertices(), 12u);
    EXPECT_EQ(pixelAt(10, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(54, 32), (Rgba{0, 0, 0, 255}));

    // Another id closes the batch and opens one with the second's buffers.
    queue(first, leftBuffer, leftBuffer);
    // The window is not cleared before this round. That does no harm, as the right half was still
    // black and can turn blue only from the second mesh's own buffer.
    queue(second, rightBuffer, rightBuffer);
    EXPECT_NE(first.getMaterialID(), second.getMaterialID());
    _renderer->render();
    EXPECT_EQ(pixelAt(54, 32), (Rgba{0, 0, 255, 255}));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);  // the group's end closed the batch

    // Skipping batching draws alone with its own buffers.
    glClear(GL_COLOR_BUFFER_BIT);
    queue(first, leftBuffer, leftBuffer);
    // The ids are equal again, as in the first round, so only the skip flag can make the right
    // half blue this time.
    queue(second, rightBuffer, leftBuffer);
    // The flag is set after the command was queued but before render(), and it still takes effect
    // because the queue refers to this same object.
    second.setSkipBatching(true);
    _renderer->render();
    EXPECT_EQ(pixelAt(54, 32), (Rgba{0, 0, 255, 255}));
}

TEST_F(MeshPath, PassesHashTheirProgramAndShareBindings)
{
    gx::Material* material = gx::Material::create();
    gx::Technique* technique = gx::Technique::create(material);
    material->addTechnique(technique);
    gx::Pass* pass = gx::Pass::createWithGLProgramState(technique, _state);
    technique->addPass(pass);
    // With no texture set, the texture's part of the hash is -1, that is 0xFFFFFFFF. The parts are
    // joined by exclusive or, so the order does not matter.
    EXPECT_EQ(pass->getHash(), 0xFFFFFFFFu ^ 0x12345678u ^ _program->getProgram());
    // A texture on the pass's render state takes the place of the -1.
    Owned<gx::Texture2D> texture(new gx::Texture2D());
    const unsigned char pixel[4] = {0, 0, 0, 255};
    ASSERT_TRUE(texture->initWithData(pixel, sizeof(pixel), gx::Texture2D::PixelFormat::RGBA8888, 1, 1, gx::Size(1, 1)));
    pass->setTexture(texture);
    EXPECT_EQ(pass->getHash(), texture->getName() ^ 0x12345678u ^ _program->getProgram());
    // Takes the texture off again, so the pass brings none of its own to the draw at the end of
    // the test.
    pass->setTexture(nullptr);
    EXPECT_EQ(pass->getTechnique(), technique);

    VertexBuffer* vb = VertexBuffer::create(sizeof(V3F_C4B_T2F), 4);
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    gx::MeshIndexData* mesh = gx::MeshIndexData::create(
        vb, ib, {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12}, {4, GL_UNSIGNED_BYTE, GLProgram::VERTEX_ATTRIB_COLOR, 4},
                 {2, GL_FLOAT, GLProgram::VERTEX_ATTRIB_TEX_COORD, 8}, {3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_NORMAL, 12}});
    gx::VertexAttribBinding* binding = gx::VertexAttribBinding::create(mesh, _state);
    ASSERT_NE(binding, nullptr);
    // Asking again with the same mesh and state returns the existing binding, not a second one.
    EXPECT_EQ(gx::VertexAttribBinding::create(mesh, _state), binding);
    // The program has no normal: only its three attributes are flagged.
    EXPECT_EQ(binding->getVertexAttribsFlags(), 7u);
    EXPECT_EQ(gx::VertexAttribBinding::create(mesh, nullptr), nullptr);

    // A material command draws each pass through the binding.
    const std::vector<V3F_C4B_T2F> verts = quads({{-1.0f, 1.0f}}, gx::Color4B(255, 255, 0, 255));
    ASSERT_TRUE(vb->updateVertices(verts.data(), 4, 0));
    const uint16_t list[6] = {0, 1, 2, 3, 2, 1};
    ASSERT_TRUE(ib->updateIndices(list, 6, 0));
    pass->setVertexAttribBinding(binding);
    gx::MeshCommand command;
    command.init(0, material, vb->getVBO(), ib->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY, 0);
    command.setSkipBatching(true);
    // The pass has no texture now, so the draw samples whatever is bound. Binding the white one
    // keeps the vertex colour unchanged.
    gx::GL::bindTexture2D(_white->getName());
    _renderer->addCommand(&command);
    _renderer->render();
    // The material has one technique with one pass, so one command makes one draw.
    EXPECT_EQ(_renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(pixelAt(32, 32), (Rgba{255, 255, 0, 255}));

    gx::Pass* copy = pass->clone();
    // A clone gets a program state of its own, so changes to its uniforms do not reach the
    // original, while the vertex binding is shared by both.
    EXPECT_NE(copy->getGLProgramState(), pass->getGLProgramState());
    EXPECT_EQ(copy->getVertexAttributeBinding(), binding);
}

}  // namespace
