// Built-in programs draw what their keys promise: one full-window quad each,
// read back at the centre and in a corner.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXMat4.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"

namespace {

using gx::GLProgram;
namespace GL = gx::GL;

using BuiltInShaders = gltest::GLStateFixture;

struct Rgb {
    int r;
    int g;
    int b;
};

// One row of the test's table. The uniforms function may be empty, which means the program needs
// nothing beyond the built-in uniforms. Centre and corner differ only for the program whose output
// depends on the texture coordinate.
struct DrawCase {
    const char* key;
    float color[4];     // every vertex's colour
    // With 0 every vertex has coordinate (0, 0). With 2 the coordinate is near 0 at the centre,
    // while pixel (1, 1) has its middle at -1 + 2 * 1.5 / 64 = -0.953, so its coordinate is about
    // -1.91 on both axes, well outside the unit circle.
    float texExtent;    // texture coordinates run from -extent to +extent
    std::function<void(GLProgram*)> uniforms;
    Rgb centre;
    Rgb corner;
};

// The program must already be in use, because GL uniform calls write to the current program. The
// test loop calls use() before it runs a case's uniforms.
void setColor(GLProgram* program, const char* name, float r, float g, float b, float a)
{
    program->setUniformLocationWith4f(program->getUniformLocation(name), r, g, b, a);
}

// The tolerance of 2 absorbs rounding: half intensity is 127.5 and may read back as 127 or 128.
// Alpha is not compared.
void expectNear(const gltest::Rgba& actual, const Rgb& expected, const char* where)
{
    EXPECT_LE(std::abs(actual[0] - expected.r), 2) << where << " red " << actual[0];
    EXPECT_LE(std::abs(actual[1] - expected.g), 2) << where << " green " << actual[1];
    EXPECT_LE(std::abs(actual[2] - expected.b), 2) << where << " blue " << actual[2];
}

// A strip covering the window: position, colour and texture coordinate, fed
// from client memory at the program's own attribute indices.
void drawQuad(GLProgram* program, const DrawCase& c)
{
    struct Vertex {
        float x, y;
        float color[4];
        float u, v;
    };
    const float e = c.texExtent;
    // Strip order is bottom left, bottom right, top left, top right, which gives two triangles
    // covering the viewport. Positions are already clip coordinates, so they need identity
    // matrices.
    std::vector<Vertex> quad = {{-1, -1, {}, -e, -e}, {1, -1, {}, e, -e}, {-1, 1, {}, -e, e}, {1, 1, {}, e, e}};
    for (Vertex& vertex : quad) {
        std::copy(c.color, c.color + 4, vertex.color);
    }
    // The one program with a texture coordinate outside the fixed names.
    const gx::VertexAttrib* lower = program->getVertexAttrib("a_texcoord");
    // The same index must serve both the enable bit and the pointer below, or the program would
    // read a texture coordinate from a disabled array.
    const GLuint texIndex = lower != nullptr ? lower->index : GLuint{GLProgram::VERTEX_ATTRIB_TEX_COORD};

    // With no array buffer bound, GL takes the pointers below as client addresses. With one bound
    // it would read them as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION | GLProgram::VERTEX_ATTRIB_FLAG_COLOR | (1u << texIndex));
    const GLsizei stride = sizeof(Vertex);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride, &quad[0].x);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, stride, quad[0].color);
    glVertexAttribPointer(texIndex, 2, GL_FLOAT, GL_FALSE, stride, &quad[0].u);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The enabled arrays point into quad, which is freed on return, so they are switched off
    // before a later draw could read them.
    GL::enableVertexAttribs(0);
}

TEST_F(BuiltInShaders, DrawWhatTheirKeysPromise)
{
    // One opaque red texel: with nearest filtering and GL's default repeat wrap, every coordinate
    // from -2 to 2 samples the same red.
    const uint8_t red[4] = {255, 0, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2D(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);

    // Vertex colours are picked to expose a program that uses the wrong input: the grayscale case
    // has blue vertices and the u_color cases white ones. Pure red has luminance 0.2126 * 255,
    // about 54, and white at alpha 0.5 premultiplies to 128.
    const std::vector<DrawCase> cases = {
        {GLProgram::SHADER_NAME_POSITION_COLOR, {1, 0, 0, 1}, 0, nullptr, {255, 0, 0}, {255, 0, 0}},
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, {1, 1, 1, 1}, 0,
         [](GLProgram* p) { setColor(p, "u_color", 0, 1, 0, 1); }, {0, 255, 0}, {0, 255, 0}},
        // Texture red times half-grey vertices.
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, {0.5f, 0.5f, 0.5f, 1}, 0, nullptr, {128, 0, 0}, {128, 0, 0}},
        // Luminance of pure red.
        {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, {0, 0, 1, 1}, 0, nullptr, {54, 54, 54}, {54, 54, 54}},
        // The text colour with the texture's alpha.
        {GLProgram::SHADER_NAME_LABEL_NORMAL, {1, 1, 1, 1}, 0,
         [](GLProgram* p) { setColor(p, "u_textColor", 0, 0, 1, 1); }, {0, 0, 255}, {0, 0, 255}},
        // Premultiplied inside the unit circle of the texture coordinate, nothing outside.
        {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, {1, 1, 1, 0.5f}, 2, nullptr, {128, 128, 128},
         {0, 0, 0}},
        {GLProgram::SHADER_3D_POSITION, {1, 1, 1, 1}, 0, [](GLProgram* p) { setColor(p, "u_color", 1, 0, 1, 1); },
         {255, 0, 255}, {255, 0, 255}},
        {GLProgram::SHADER_CAMERA_CLEAR, {0, 1, 1, 1}, 0,
         [](GLProgram* p) { p->setUniformLocationWith1f(p->getUniformLocation("depth"), 0.5f); }, {0, 255, 255},
         {0, 255, 255}},
    };

    // An identity projection lets the quad's corners at -1 and 1 land on the viewport's edges. The
    // push is matched by the pop after the loop.
    gx::Director* director = gx::Director::getInstance();
    director->pushMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    glViewport(0, 0, 64, 64);
    glDisable(GL_DEPTH_TEST);
    // The source replaces the destination, so the pixels read back are the program's own output,
    // not a mix with the clear colour.
    GL::blendFunc(GL_ONE, GL_ZERO);
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.key);
        GLProgram* program = gx::GLProgramCache::getInstance()->getGLProgram(c.key);
        ASSERT_NE(program, nullptr);
        glClearColor(0, 0, 0, 1);
        // No case expects black at the centre, so a program that draws nothing fails there instead
        // of passing on the previous case's pixels.
        glClear(GL_COLOR_BUFFER_BIT);
        program->use();
        program->setUniformsForBuiltins(gx::Mat4());
        // Calling an empty std::function throws, and several cases pass nullptr here.
        if (c.uniforms) {
            c.uniforms(program);
        }
        drawQuad(program, c);
        expectNear(gltest::pixelAt(32, 32), c.centre, "centre");
        expectNear(gltest::pixelAt(1, 1), c.corner, "corner");
    }
    director->popMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    GL::deleteTexture(texture);
}

}  // namespace
