// Shader programs and the program cache on Mesa: what GL compiled and linked,
// the uniform values it holds, the traffic it took, and pixels drawn with the
// built-in programs.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXMat4.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXDirector.h"
#include "support/Owned.h"

namespace {

using gx::GLProgram;
using gx::GLProgramCache;
using testsupport::Owned;
namespace GL = gx::GL;

using GLPrograms = gltest::GLStateFixture;
using gltest::boundTexture;

// Asks the driver itself, not the wrapper. The status starts as GL_FALSE, so a name GL rejects
// reads as not linked.
GLint linkStatus(GLuint program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status;
}

// Reads one uniform, or one array element, from the program object, which needn't be in use for
// that. An element past the first must be named with its index, as in "u_arr[1]", since GL returns
// a single element per query.
std::vector<float> floatsOf(const GLProgram* program, const char* name, size_t count)
{
    // GL writes as many floats as the uniform's type has and takes no buffer size. 16 covers a
    // mat4, the largest type, so count must not exceed 16. Slots GL leaves alone keep -1, which
    // shows up in a comparison.
    std::vector<float> values(16, -1.0f);
    glGetUniformfv(program->getProgram(), program->getUniformLocationForName(name), values.data());
    values.resize(count);
    return values;
}

// Integer and sampler counterpart of floatsOf. It starts from -1, a value none of the callers
// expect, so a query that wrote nothing fails the check.
GLint intOf(const GLProgram* program, const char* name)
{
    GLint value = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocationForName(name), &value);
    return value;
}

// This pair uses no "GX_" name, so although every stage is given the prelude's declarations, the
// linker drops those uniforms. The lighting test relies on that for its program that takes
// nothing.
const char* const kPlainVertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";
const char* const kPlainFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

TEST_F(GLPrograms, EveryStageIsThePreludeThenTheDefineLinesThenItsSource)
{
    const char* const expectedPrelude =
        "uniform mat4 GX_PMatrix;\nuniform mat4 GX_MVMatrix;\nuniform mat4 GX_MVPMatrix;\n"
        "uniform mat3 GX_NormalMatrix;\nuniform vec4 GX_Time;\nuniform vec4 GX_SinTime;\n"
        "uniform vec4 GX_CosTime;\nuniform vec4 GX_Random01;\nuniform sampler2D GX_Texture0;\n"
        "uniform sampler2D GX_Texture1;\nuniform sampler2D GX_Texture2;\nuniform sampler2D GX_Texture3;\n"
        "uniform vec4 GX_res;\nuniform sampler2D GX_tex0;\nuniform sampler2D GX_tex1;\n"
        "uniform sampler2D GX_tex2;\nuniform sampler2D GX_tex3;\nuniform vec4 GX_llld;\n"
        "uniform vec4 GX_csnt;\nuniform int GX_numLights;\nuniform vec4 GX_lights[32];\n"
        "//GX INCLUDES END\n\n";
    EXPECT_STREQ(GLProgram::PRELUDE, expectedPrelude);
    EXPECT_EQ(std::strlen(GLProgram::PRELUDE), 576u);

    // Each defined name selects one half of the colour; both are needed to link
    // a program that uses both.
    const char* const fragment =
        "#if defined(RED) && defined(ALPHA)\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n#endif\n";
    // Built by hand instead of through createWithByteArrays, which also links. Here init and link
    // are separate steps, and the shader sources are read back between the two.
    Owned<GLProgram> program(new GLProgram());
    ASSERT_TRUE(program->initWithByteArrays(kPlainVertex, fragment, "RED;ALPHA"));
    GLuint shaders[2] = {0, 0};
    GLsizei attached = 0;
    // GL promises no order for the attached shaders, so the loop asks each for its type before
    // choosing the source to compare with.
    glGetAttachedShaders(program->getProgram(), 2, &attached, shaders);
    ASSERT_EQ(attached, 2);
    // "RED;ALPHA" is split at the semicolon into one define line per name, in the given order, and
    // both stages get the same lines.
    const std::string defines = "#define RED\n#define ALPHA\n";
    for (GLuint shader : shaders) {
        GLint type = 0;
        glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        // Must hold the whole text with its terminator: 576 characters of prelude, 26 of defines,
        // then the source. GL cuts a longer text short without an error, and the comparison would
        // then fail for the wrong reason.
        std::vector<char> text(4096, '\0');
        glGetShaderSource(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        const char* source = type == GL_VERTEX_SHADER ? kPlainVertex : fragment;
        EXPECT_EQ(std::string(text.data()), expectedPrelude + defines + source);
    }
    EXPECT_TRUE(program->link());
    EXPECT_EQ(linkStatus(program->getProgram()), GL_TRUE);

    // With RED alone the #if removes main() from the fragment stage, so no program can be linked
    // and the factory returns null.
    EXPECT_EQ(GLProgram::createWithByteArrays(kPlainVertex, fragment, "RED"), nullptr);
    // The failed build above logs, so its output is dropped here and doesn't count against later
    // checks.
    forgetLines();

    // The light counts of the configuration, as the lit built-ins see them.
    EXPECT_EQ(GLProgramCache::getInstance()->getShaderMacrosForLight(),
              "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n\n"
              "#define MAX_SPOT_LIGHT_NUM 1 \n");
}

TEST_F(GLPrograms, AttributeNamesAreBoundToTheFixedIndicesBeforeLinking)
{
    // Declared in an order GL would not pick by itself.
    const char* const vertex =
        "attribute vec3 a_normal;\nattribute vec2 a_texCoord3;\nattribute vec2 a_texCoord2;\n"
        "attribute vec2 a_texCoord1;\nattribute vec2 a_texCoord;\nattribute vec4 a_color;\n"
        "attribute vec4 a_position;\nattribute float a_blendWeight;\nvarying vec4 v;\n"
        "void main() {\n"
        "    v = a_color + vec4(a_normal, a_blendWeight) + vec4(a_texCoord + a_texCoord1, a_texCoord2 + a_texCoord3);\n"
        "    gl_Position = a_position;\n}\n";
    // Every attribute feeds gl_Position or v, and the fragment stage reads v. An unused attribute
    // would be dropped by the linker and report location -1, whatever index had been bound to it.
    GLProgram* program =
        GLProgram::createWithByteArrays(vertex, "varying vec4 v;\nvoid main() { gl_FragColor = v; }\n");
    ASSERT_NE(program, nullptr);
    // The position in this list is the expected index: a_position is 0, a_color 1, the texture
    // coordinates 2 to 5 and a_normal 6. Vertex pointers are set by these numbers for any program,
    // so reordering the list changes what is tested.
    const std::vector<std::string> names = {"a_position", "a_color",    "a_texCoord", "a_texCoord1",
                                            "a_texCoord2", "a_texCoord3", "a_normal"};
    for (size_t index = 0; index < names.size(); ++index) {
        EXPECT_EQ(program->getAttribLocation(names[index]), static_cast<GLint>(index)) << names[index];
        const gx::VertexAttrib* attribute = program->getVertexAttrib(names[index]);
        ASSERT_NE(attribute, nullptr) << names[index];
        EXPECT_EQ(attribute->index, index) << names[index];
    }
    // A name outside the table gets what the linker chose, and is listed all the same.
    const gx::VertexAttrib* weight = program->getVertexAttrib("a_blendWeight");
    // Checked before the fields are read, since an unlisted name gives null, as the last line of
    // the test shows.
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(static_cast<GLint>(weight->index), program->getAttribLocation("a_blendWeight"));
    EXPECT_EQ(weight->type, static_cast<GLenum>(GL_FLOAT));
    EXPECT_EQ(program->getVertexAttrib("a_missing"), nullptr);
}

TEST_F(GLPrograms, TheCacheHoldsTheBuiltInsEachLinkedByGL)
{
    // Keys are spelled out as literals, so a changed constant in the program class fails here.
    // There are 28 of them, and the size checks below depend on the list being complete.
    const std::vector<std::string> keys = {
        "ShaderPositionTextureColor", "ShaderPositionTextureColor_noMVP", "ShaderPositionTextureColorAlphaTest",
        "ShaderPositionTextureColorAlphaTest_NoMV", "ShaderPositionColor", "ShaderPositionColorTexAsPointsize",
        "ShaderPositionColor_noMVP", "ShaderPositionTexture", "ShaderPositionTexture_uColor",
        "ShaderPositionTextureA8Color", "ShaderPosition_uColor", "ShaderPositionLengthTextureColor",
        "ShaderLabelDFNormal", "ShaderLabelDFGlow", "ShaderUIGrayScale", "ShaderLabelNormal", "ShaderLabelOutline",
        "Shader3DPosition", "Shader3DPositionTexture", "Shader3DSkinPositionTexture", "Shader3DPositionNormal",
        "Shader3DPositionNormalTexture", "Shader3DSkinPositionNormalTexture", "Shader3DParticleColor",
        "Shader3DParticleTexture", "Shader3DSkybox", "Shader3DTerrain", "ShaderCameraClear"};
    // A new cache holds none of them: each is built when first asked for.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->getPrograms().empty());
    std::vector<GLuint> names;
    for (const std::string& key : keys) {
        // The size is taken before the lookup so that growth by exactly one shows that asking for
        // a key builds that program and no other.
        const size_t before = cache->getPrograms().size();
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_EQ(cache->getPrograms().size(), before + 1) << key;
        EXPECT_EQ(cache->getGLProgram(key), program) << key << " asked again is the same program";
        EXPECT_EQ(linkStatus(program->getProgram()), GL_TRUE) << key;
        EXPECT_EQ(program->getKey(), key);
        // GL names from before the reload, in the order of keys, to be compared index by index
        // afterwards.
        names.push_back(program->getProgram());
    }
    EXPECT_EQ(lines(), std::vector<std::string>{}) << "building the built-ins logged";

    // Built-in samplers are set to units 0 to 3; "GX_alpha_value" is a built-in name.
    GLProgram* alphaTest = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    EXPECT_EQ(intOf(alphaTest, "GX_Texture0"), 0);
    // A built-in name has a location like any other, but it is left out of the user uniforms:
    // getUniform gives null for it and the user list stays empty.
    EXPECT_NE(alphaTest->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), -1);
    EXPECT_EQ(alphaTest->getUniform(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), nullptr);
    EXPECT_TRUE(alphaTest->getUserUniforms().empty());
    GLProgram* terrain = cache->getGLProgram(GLProgram::SHADER_3D_TERRAIN);
    const gx::Uniform* detail = terrain->getUniform("u_detailSize");
    ASSERT_NE(detail, nullptr);  // listed without its "[0]"
    EXPECT_EQ(detail->size, 4);
    // The bare array name and the listed entry must lead to the same place, the location of
    // element 0.
    EXPECT_EQ(detail->location, terrain->getUniformLocation("u_detailSize"));

    // An unknown kind leaves a program untouched.
    {
        Owned<GLProgram> untouched(new GLProgram());
        // The list above has 28 keys, so counting from 0 the number 28 is the first one past the
        // end, and -1 lies just below the start. Both must be refused before any GL program is
        // made, hence the 0 from getProgram.
        EXPECT_FALSE(cache->loadDefaultGLProgram(untouched, 28));
        EXPECT_FALSE(cache->loadDefaultGLProgram(untouched, -1));
        EXPECT_EQ(untouched->getProgram(), 0u);
    }

    // After a lost context every built-in is rebuilt in place: the same objects,
    // new GL programs, linked.
    GLProgram* first = cache->getGLProgram(keys[0]);
    cache->reloadDefaultGLPrograms();
    EXPECT_EQ(cache->getPrograms().size(), keys.size());
    EXPECT_EQ(cache->getGLProgram(keys[0]), first);
    for (size_t i = 0; i < keys.size(); ++i) {
        GLProgram* program = cache->getGLProgram(keys[i]);
        ASSERT_NE(program, nullptr) << keys[i];
        // The names were noted before the reload, so a different one shows that the object was
        // given a newly created GL program.
        EXPECT_NE(program->getProgram(), names[i]) << keys[i];
        EXPECT_EQ(linkStatus(program->getProgram()), GL_TRUE) << keys[i];
    }
    // A new cache after the old one is destroyed builds new objects, again
    // only those asked for.
    GLProgramCache::destroyInstance();
    // The pointer has to be fetched again, because destroyInstance ended the life of the cache it
    // referred to.
    cache = GLProgramCache::getInstance();
    EXPECT_TRUE(cache->getPrograms().empty());
    // findGLProgram builds a missing built-in just as getGLProgram does, which the size of 1 on
    // the next line confirms.
    ASSERT_NE(cache->findGLProgram(keys[1]), nullptr);
    EXPECT_EQ(cache->getPrograms().size(), 1u);
    // Loading everything fills in the other 27 and adds no second entry for the one already there,
    // so the total is again the number of keys.
    cache->loadDefaultGLPrograms();
    EXPECT_EQ(cache->getPrograms().size(), keys.size());
}

// Each program the screens draw with, built when first asked for in a new
// cache, draws what its sources say: a quad over the whole window in one
// colour, read back from its middle.
TEST_F(GLPrograms, BuiltInsFirstAskedForDrawRight)
{
    // One row of the drawing test. A null colourUniform means the colour comes from the vertices
    // or the texture.
    struct Case {
        const char* key;
        const char* colourUniform;  // set to kUniform when given
        uint32_t expected;          // RGBA bytes read back
    };
    // These components land on whole bytes, 0.2 x 255 = 51 and 0.6 x 255 = 153, so the pixel can
    // be compared exactly without a tolerance.
    constexpr float kVertex[4] = {0.2f, 0.6f, 1.0f, 1.0f};  // (51, 153, 255)
    constexpr float kUniform[4] = {1.0f, 0.4f, 0.0f, 1.0f};  // (255, 102, 0)
    // The four bytes are read into a uint32_t on a little-endian machine, so red is the lowest
    // byte: 51, 153, 255, 255 become 0x33, 0x99, 0xff, 0xff and read as 0xffff9933.
    const uint32_t vertexColour = 0xffff9933;
    const uint32_t uniformColour = 0xff0066ff;
    // The texel is opaque white, so a program that multiplies by it returns the vertex colour
    // unchanged, and the plain texture program, which ignores vertex colours, returns white. The
    // label row multiplies both colours: green is 0.6 x 0.4 = 0.24, which is 61.2 of 255 and is
    // stored as 61, or 0x3d.
    const Case cases[] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, nullptr, vertexColour},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, nullptr, vertexColour},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, nullptr, vertexColour},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, nullptr, vertexColour},
        {GLProgram::SHADER_NAME_POSITION_COLOR, nullptr, vertexColour},
        {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, nullptr, vertexColour},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE, nullptr, 0xffffffff},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, "u_color", uniformColour},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, nullptr, vertexColour},
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, "u_color", uniformColour},
        {GLProgram::SHADER_NAME_LABEL_NORMAL, "u_textColor", 0xff003d33},  // (0.2, 0.6 x 0.4, 0)
    };
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_TRUE(cache->getPrograms().empty());

    // One white texel, opaque.
    GLuint texture = 0;
    // From here the test calls GL directly and bypasses the state cache, whose record of programs
    // and textures goes out of date. The invalidation at the end of the test makes up for that.
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Four xyzw corners in strip order: bottom left, bottom right, top left, top right. With
    // identity matrices they are clip coordinates and cover the whole viewport.
    const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    const float coords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    float colours[16];
    // Repeats the same colour for all four corners, so interpolation gives exactly that colour in
    // the middle as well.
    for (int i = 0; i < 16; ++i) {
        colours[i] = kVertex[i % 4];
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With blending on, the pixel would be a mix with the cleared background instead of the
    // fragment's own output.
    glDisable(GL_BLEND);
    glViewport(0, 0, 64, 64);
    for (const Case& c : cases) {
        const size_t before = cache->getPrograms().size();
        GLProgram* program = cache->getGLProgram(c.key);
        ASSERT_NE(program, nullptr) << c.key;
        EXPECT_EQ(cache->getPrograms().size(), before + 1) << c.key << ": built by this ask alone";
        // Clearing to zero for every program means that a draw which produces nothing reads back
        // as 0 and can't pass on the colour left by the row before.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program->getProgram());
        // Programs differ in which matrix they read, and one they don't read has location -1. A
        // matrix that is read must be set, because GL starts uniforms at zero and a zero matrix
        // would collapse the quad to nothing.
        for (const char* matrix : {"GX_MVPMatrix", "GX_PMatrix"}) {
            const GLint at = glGetUniformLocation(program->getProgram(), matrix);
            if (at >= 0) {
                glUniformMatrix4fv(at, 1, GL_FALSE, identity);
            }
        }
        const GLint sampler = glGetUniformLocation(program->getProgram(), "GX_Texture0");
        if (sampler >= 0) {
            glUniform1i(sampler, 0);
        }
        if (c.colourUniform != nullptr) {
            glUniform4fv(glGetUniformLocation(program->getProgram(), c.colourUniform), 1, kUniform);
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        // The last argument is an address in client memory, which holds only while no buffer is
        // bound to GL_ARRAY_BUFFER; otherwise GL takes it as an offset. GL reads the arrays at the
        // draw call, so they must still be alive then.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 4, GL_FLOAT, GL_FALSE, 0, positions);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colours);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        uint32_t pixel = 0;
        // Reads the middle of the 64 x 64 viewport, away from the quad's edges. The call waits for
        // the draw to finish.
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        EXPECT_EQ(pixel, c.expected) << c.key << std::hex << ": read 0x" << pixel;
    }
    // The pointers refer to local arrays that end with this test. Left enabled, they would let a
    // later draw read dead memory.
    for (GLuint index : {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR,
                         GLProgram::VERTEX_ATTRIB_TEX_COORD}) {
        glDisableVertexAttribArray(index);
    }
    glUseProgram(0);
    glDeleteTextures(1, &texture);
    // Makes the cache forget what it believed before the direct calls, so that the next request
    // for a program or texture reaches GL again.
    gx::GL::invalidateStateCache();
}

TEST_F(GLPrograms, GameProgramsAreHeldByKeyWithOneReferenceEach)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* a = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment, gx::EMPTY_DEFINE, "Glow");
    GLProgram* b = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment, gx::EMPTY_DEFINE, "Glow");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // The test keeps its own reference to both programs, so their counts can still be read after
    // the cache has let go of them.
    const auto heldA = testsupport::retained(a);
    const auto heldB = testsupport::retained(b);
    // Counts are compared with this baseline, not with fixed numbers, because other holders may
    // have a share in them at this point.
    const unsigned aHeld = a->getReferenceCount();
    const unsigned bHeld = b->getReferenceCount();

    cache->addGLProgram(a, "Glow");
    EXPECT_EQ(cache->getGLProgram("Glow"), a);
    EXPECT_EQ(a->getReferenceCount(), aHeld + 1);
    // Adding the program already held under the key must leave the count alone. One more retain
    // here would be a leak, and a release before the retain could free the program.
    cache->addGLProgram(a, "Glow");
    EXPECT_EQ(a->getReferenceCount(), aHeld + 1);
    // Replacing moves the cache's single reference: b gains one and a returns to its baseline.
    cache->addGLProgram(b, "Glow");
    EXPECT_EQ(cache->getGLProgram("Glow"), b);
    EXPECT_EQ(a->getReferenceCount(), aHeld);
    EXPECT_EQ(b->getReferenceCount(), bHeld + 1);
    // Adding null empties the key and releases what it held.
    cache->addGLProgram(nullptr, "Glow");
    EXPECT_EQ(cache->getGLProgram("Glow"), nullptr);
    EXPECT_EQ(b->getReferenceCount(), bHeld);
    // A key that is neither built in nor added gives null; nothing is built for it.
    EXPECT_EQ(cache->getGLProgram("Never added"), nullptr);
}

// One way for a program to fail. The factory call is wrapped in a function so that rows can build
// from source or from files, and so that it runs after the log has been cleared.
struct Broken {
    const char* name;
    std::function<GLProgram*()> create;
    const char* expected;  // the logged line starts with this
};

TEST_F(GLPrograms, ABrokenProgramIsNullWithOneLogLineNamingItsKey)
{
    const char* const writesVec3 =
        "attribute vec4 a_position;\nvarying vec3 v_tint;\n"
        "void main() { v_tint = vec3(1.0); gl_Position = a_position; }\n";
    const std::vector<Broken> cases = {
        {"fragment stage",
         [] {
             return GLProgram::createWithByteArrays(kPlainVertex, "void main() { gl_FragColor = missing; }\n",
                                                    gx::EMPTY_DEFINE, "Water");
         },
         "GLProgram: Water: fragment shader failed to compile: "},
        {"vertex stage",
         [] {
             return GLProgram::createWithByteArrays("void main() { gl_Position = ; }\n", kPlainFragment,
                                                    gx::EMPTY_DEFINE, "Fog");
         },
         "GLProgram: Fog: vertex shader failed to compile: "},
        {"stages that disagree",
         [writesVec3] {
             // Each stage compiles by itself. The varying is a vec3 in one and a vec4 in the
             // other, so the fault appears when they are linked, and the message names no stage.
             return GLProgram::createWithByteArrays(
                 writesVec3, "varying vec4 v_tint;\nvoid main() { gl_FragColor = v_tint; }\n", gx::EMPTY_DEFINE,
                 "Tint");
         },
         "GLProgram: Tint: failed to link: "},
        {"a file that is not there",
         [] { return GLProgram::createWithFilenames("NoSuchShader.vsh", "NoSuchShader.fsh"); },
         "GLProgram: NoSuchShader.vsh+NoSuchShader.fsh: cannot read the shader file: "},
    };
    for (const Broken& c : cases) {
        // Clears the row before, so the count of one below belongs to this failure alone.
        forgetLines();
        EXPECT_EQ(c.create(), nullptr) << c.name;
        // Stops the test if the count is wrong, since the lines after it read the first entry.
        ASSERT_EQ(lines().size(), 1u) << c.name;
        // rfind with position 0 tests for a prefix: it returns 0 on a match and npos otherwise.
        EXPECT_EQ(lines()[0].rfind(c.expected, 0), 0u) << c.name << ": " << lines()[0];
        // GL's own message follows, on the same line.
        EXPECT_GT(lines()[0].size(), std::strlen(c.expected) + 1) << c.name;
        // The first newline must also be the last character, so a compiler message of several
        // lines has to be joined into one.
        EXPECT_EQ(lines()[0].find('\n'), lines()[0].size() - 1) << c.name;
    }
    forgetLines();
}

TEST_F(GLPrograms, AUniformGoesUpOnlyWhenItsBytesChange)
{
    const char* const vertex =
        "attribute vec4 a_position;\nuniform float u_f;\nuniform vec2 u_arr[3];\nuniform mat4 u_m;\n"
        "uniform int u_i;\nvarying vec4 v;\n"
        "void main() {\n"
        "    v = vec4(u_f, u_arr[0].x + u_arr[1].y + u_arr[2].x, float(u_i), 1.0);\n"
        "    gl_Position = u_m * a_position;\n}\n";
    const char* const fragment = "varying vec4 v;\nvoid main() { gl_FragColor = v; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    // Uniform calls act on the program in use, so it must be current before any value is set.
    program->use();
    const GLint f = program->getUniformLocation("u_f");
    const GLint arr = program->getUniformLocation("u_arr");
    const GLint m = program->getUniformLocation("u_m");
    const GLint i = program->getUniformLocation("u_i");
    // All four uniforms feed an output, which keeps the linker from dropping them. A -1 here would
    // make the counts below 0 for the wrong reason.
    ASSERT_TRUE(f != -1 && arr != -1 && m != -1 && i != -1);

    // An array is listed under its bare name with its length.
    ASSERT_NE(program->getUniform("u_arr"), nullptr);
    EXPECT_EQ(program->getUniform("u_arr")->size, 3);
    EXPECT_EQ(program->getUniform("u_arr[0]"), nullptr);

    const gx::Mat4 scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    const float pair[4] = {1, 2, 3, 4};
    // A step is one setter call and the number of GL calls it may cost. The steps run in order and
    // each relies on the values left by those before it.
    struct Step {
        const char* name;
        std::function<void()> set;
        uint64_t calls;
    };
    // The array rows show how bytes are compared. (1, 2) is sent first; (1, 2, 3, 4) starts with
    // the same 8 bytes but is longer, so it goes up; (1, 2) again matches the start of the 16
    // stored bytes and is skipped.
    const std::vector<Step> steps = {
        {"a first float", [&] { program->setUniformLocationWith1f(f, 0.5f); }, 1},
        {"the same float", [&] { program->setUniformLocationWith1f(f, 0.5f); }, 0},
        {"another float", [&] { program->setUniformLocationWith1f(f, 0.25f); }, 1},
        {"an int", [&] { program->setUniformLocationWith1i(i, 7); }, 1},
        {"the same int", [&] { program->setUniformLocationWith1i(i, 7); }, 0},
        {"a matrix", [&] { program->setUniformLocationWithMatrix4fv(m, scale.m, 1); }, 1},
        {"the same matrix", [&] { program->setUniformLocationWithMatrix4fv(m, scale.m, 1); }, 0},
        {"8 bytes", [&] { program->setUniformLocationWith2f(arr, 1, 2); }, 1},
        {"16 bytes starting with the same 8", [&] { program->setUniformLocationWith2fv(arr, pair, 2); }, 1},
        {"the same 16 bytes", [&] { program->setUniformLocationWith2fv(arr, pair, 2); }, 0},
        {"8 bytes that match the first 8 sent", [&] { program->setUniformLocationWith2f(arr, 1, 2); }, 0},
        {"location -1", [&] { program->setUniformLocationWith4f(-1, 1, 2, 3, 4); }, 0},
        {"location -1 again", [&] { program->setUniformLocationWith4f(-1, 1, 2, 3, 4); }, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(callsDuring(step.set), step.calls) << step.name;
    }
    EXPECT_FALSE(program->updateUniformLocation(-1, pair, sizeof(pair)));
    EXPECT_EQ(floatsOf(program, "u_f", 1), std::vector<float>({0.25f}));
    EXPECT_EQ(intOf(program, "u_i"), 7);
    EXPECT_EQ(floatsOf(program, "u_m", 16), std::vector<float>(scale.m, scale.m + 16));
    // The short write that was skipped left the second element as it was, floats 3 and 4 of pair.
    EXPECT_EQ(floatsOf(program, "u_arr[1]", 2), std::vector<float>({3, 4}));

    // Rebuilt after a lost context, the program sends every value again.
    program->reset();
    // After reset the program has to be initialised, linked and given its uniforms again, in this
    // order, before locations can be asked for.
    ASSERT_TRUE(program->initWithByteArrays(vertex, fragment));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    program->use();
    // 0.25 was the last value sent before the reset, so a call here proves that the remembered
    // bytes were dropped. The location is looked up again because the old one belonged to the old
    // GL program.
    EXPECT_EQ(callsDuring([&] { program->setUniformLocationWith1f(program->getUniformLocation("u_f"), 0.25f); }),
              1u);
}

// Reads every value of the lighting block back from GL.
void expectBlockInGL(const GLProgram* program, const GLProgram::UniformsHalvaron& block)
{
    EXPECT_EQ(floatsOf(program, "GX_res", 4), std::vector<float>({block.res.x, block.res.y, block.res.z, block.res.w}));
    EXPECT_EQ(floatsOf(program, "GX_llld", 4),
              std::vector<float>({block.llld.x, block.llld.y, block.llld.z, block.llld.w}));
    EXPECT_EQ(floatsOf(program, "GX_csnt", 4),
              std::vector<float>({block.csnt.x, block.csnt.y, block.csnt.z, block.csnt.w}));
    EXPECT_EQ(intOf(program, "GX_numLights"), block.numLights);
    // Samples the first and last lights and number 17, the one the test changes later.
    for (int light : {0, 17, 31}) {
        const std::string name = "GX_lights[" + std::to_string(light) + "]";
        const gx::Vec4& v = block.lights[light];
        EXPECT_EQ(floatsOf(program, name.c_str(), 4), std::vector<float>({v.x, v.y, v.z, v.w})) << name;
    }
    for (int i = 0; i < 4; ++i) {
        const std::string sampler = "GX_tex" + std::to_string(i);
        // These samplers use units 4 to 7, clear of units 0 to 3 that the GX_Texture samplers
        // have.
        EXPECT_EQ(intOf(program, sampler.c_str()), 4 + i) << sampler;
        EXPECT_EQ(gltest::boundTexture(GL_TEXTURE4 + static_cast<GLenum>(i)), block.tex[i])
            << "unit " << 4 + i;
    }
}

TEST_F(GLPrograms, TheLightingBlockGoesUpWithTheBuiltInsAndOnlyWhenItChanged)
{
    const char* const vertex =
        "attribute vec4 a_position;\nvarying vec4 v_light;\n"
        "void main() {\n"
        "    vec4 sum = GX_res + GX_llld + GX_csnt;\n"
        "    for (int i = 0; i < 32; ++i) {\n"
        "        if (i < GX_numLights) { sum += GX_lights[i]; }\n"
        "    }\n"
        "    v_light = sum;\n"
        "    gl_Position = GX_MVPMatrix * a_position;\n}\n";
    const char* const fragment =
        "varying vec4 v_light;\n"
        "void main() {\n"
        "    vec2 c = vec2(0.5);\n"
        "    gl_FragColor = v_light * texture2D(GX_tex0, c) * texture2D(GX_tex1, c) * texture2D(GX_tex2, c)"
        " * texture2D(GX_tex3, c);\n}\n";
    // Names are enough here: nothing is drawn, so the textures need no image. The first bind makes
    // each one a texture object.
    GLuint textures[4] = {0, 0, 0, 0};
    glGenTextures(4, textures);
    GLProgram::UniformsHalvaron block;
    block.res = gx::Vec4(420, 240, 2, 1);
    block.llld = gx::Vec4(0.25f, 0.5f, 0.75f, 1);
    block.csnt = gx::Vec4(-1, -2, -3, -4);
    block.numLights = 3;
    for (int light = 0; light < GLProgram::kMaxHalvaronLights; ++light) {
        // The light's own index is its first component, so a light stored in the wrong slot is
        // noticed.
        block.lights[light] = gx::Vec4(static_cast<float>(light), 1, 2, 3);
    }
    std::copy(textures, textures + 4, block.tex);

    // A program that uses no "GX_" name takes nothing of the block.
    GLProgram* plain = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment);
    ASSERT_NE(plain, nullptr);
    plain->use();
    plain->setHalvaronUniforms(block);
    // Handing over the block is outside the count; setUniformsForBuiltins is where it would be
    // sent. The textures must be left unbound too, as the loop below checks.
    EXPECT_EQ(callsDuring([&] { plain->setUniformsForBuiltins(gx::Mat4()); }), 0u);
    for (GLenum unit = GL_TEXTURE4; unit <= GL_TEXTURE7; ++unit) {
        EXPECT_EQ(boundTexture(unit), 0u);
    }

    GLProgram* lit = GLProgram::createWithByteArrays(vertex, fragment, gx::EMPTY_DEFINE, "Lit");
    ASSERT_NE(lit, nullptr);
    lit->use();
    lit->setHalvaronUniforms(block);
    // The matrix, five block values, four sampler units, and four binds each
    // on a unit of its own (the unit, then the texture).
    const uint64_t everything = 1 + 5 + 4 + 4 * 2;
    EXPECT_EQ(callsDuring([&] { lit->setUniformsForBuiltins(gx::Mat4()); }), everything);
    expectBlockInGL(lit, block);

    // Handed again unchanged: nothing reaches GL.
    lit->setHalvaronUniforms(block);
    EXPECT_EQ(callsDuring([&] { lit->setUniformsForBuiltins(gx::Mat4()); }), 0u);

    // One light changed: one upload, all 32 lights in it.
    block.lights[17].w = 9;
    // The block is handed over again after every change. The matrix stays the same identity, so it
    // adds nothing to the counts that follow.
    lit->setHalvaronUniforms(block);
    EXPECT_EQ(callsDuring([&] { lit->setUniformsForBuiltins(gx::Mat4()); }), 1u);
    // Texture 0 unbinds its unit (the unit, then the bind); the sampler stays.
    block.tex[1] = 0;
    lit->setHalvaronUniforms(block);
    EXPECT_EQ(callsDuring([&] { lit->setUniformsForBuiltins(gx::Mat4()); }), 2u);
    expectBlockInGL(lit, block);

    // After a reset everything goes up again.
    lit->reset();
    ASSERT_TRUE(lit->initWithByteArrays(vertex, fragment, gx::EMPTY_DEFINE, "Lit"));
    ASSERT_TRUE(lit->link());
    lit->updateUniforms();
    // Without this the cache would still know the textures on units 4 to 7 and skip their binds,
    // and the total would fall short of 18. It comes before use(), since it also forgets the
    // current program.
    GL::invalidateStateCache();
    lit->use();
    // The block isn't handed over again after the reset, so the program must have kept its values
    // and forgotten only that they were sent.
    EXPECT_EQ(callsDuring([&] { lit->setUniformsForBuiltins(gx::Mat4()); }), everything);
    expectBlockInGL(lit, block);
    glDeleteTextures(4, textures);
}

}  // namespace
