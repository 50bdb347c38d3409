// The GL state layer against the same work sent straight to GL, in one run:
// - a draw's built-in uniforms with the lighting block, unchanged since the
//   last draw (the cached path must reach no GL at all), against uploading
//   the same values directly;
// - 1,000 redundant state-cache calls against the same 1,000 GL calls.
// Needs a display: run under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdint>

#include "platform/GXGLViewImpl-desktop.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXMat4.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"

namespace {

namespace GL = gx::GL;
using gx::GLProgram;

// The GX_ uniforms are used here without being declared, so their declarations have to be added
// before the shader compiles. Every one of them feeds v_light or gl_Position, because a GLSL
// linker may drop a uniform that cannot affect the result, and its upload would then cost nothing.
// The loop bound is constant and the live count is tested inside it.
const char* const kLitVertex =
    "attribute vec4 a_position;\nvarying vec4 v_light;\n"
    "void main() {\n"
    "    vec4 sum = GX_res + GX_llld + GX_csnt;\n"
    "    for (int i = 0; i < 32; ++i) {\n"
    "        if (i < GX_numLights) { sum += GX_lights[i]; }\n"
    "    }\n"
    "    v_light = sum;\n"
    "    gl_Position = GX_MVPMatrix * a_position;\n}\n";
// Multiplying all four samples together keeps all four samplers in use, so none of the texture
// uniforms can be optimised away.
const char* const kLitFragment =
    "varying vec4 v_light;\n"
    "void main() {\n"
    "    vec2 c = vec2(0.5);\n"
    "    gl_FragColor = v_light * texture2D(GX_tex0, c) * texture2D(GX_tex1, c) * texture2D(GX_tex2, c)"
    " * texture2D(GX_tex3, c);\n}\n";

// One window and one lit program for the whole run.
struct Context {
    // Stays null when the window or the program could not be made; ready() tests exactly this.
    GLProgram* program = nullptr;
    GLProgram::UniformsHalvaron block;
    GLuint textures[4] = {0, 0, 0, 0};
    gx::Mat4 modelView;

    // The view comes first because compiling the program and making textures need a current GL
    // context. Either early return leaves program null.
    Context()
    {
        gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron bench", gx::Rect(0, 0, 64, 64), 1.0f);
        if (view == nullptr) {
            return;
        }
        gx::Director::getInstance()->setOpenGLView(view);
        program = GLProgram::createWithByteArrays(kLitVertex, kLitFragment, gx::EMPTY_DEFINE, "BenchLit");
        if (program == nullptr) {
            return;
        }
        // Nothing here gives this reference back, so the program lasts for the whole run.
        program->retain();
        glGenTextures(4, textures);
        block.res = gx::Vec4(420, 240, 2, 1);
        block.llld = gx::Vec4(0.25f, 0.5f, 0.75f, 1);
        block.csnt = gx::Vec4(1, 2, 3, 4);
        // The shader adds lights 0 to 11 and skips the rest, though the loop below fills every
        // slot.
        block.numLights = 12;
        for (int i = 0; i < GLProgram::kMaxHalvaronLights; ++i) {
            block.lights[i] = gx::Vec4(static_cast<float>(i), 1, 2, 3);
        }
        for (int i = 0; i < 4; ++i) {
            block.tex[i] = textures[i];
        }
        gx::Mat4::createTranslation(10, 20, 0, &modelView);
        // Sends every value once, so that the cached benchmark starts with nothing left to upload.
        program->use();
        program->setHalvaronUniforms(block);
        program->setUniformsForBuiltins(modelView);  // everything current
    }
};

Context& context()
{
    // Built on the first call and shared by every benchmark after it.
    static Context c;
    return c;
}

bool ready(benchmark::State& state)
{
    // The first call also creates the window and compiles the program, which keeps that cost
    // outside the timed loops.
    if (context().program == nullptr) {
        state.SkipWithError("no GL context (run under scripts/with-xvfb.sh)");
        return false;
    }
    return true;
}

void BM_BuiltinsWithLightingBlock_Cached(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Context& c = context();
    c.program->use();
    // Read after use(), so a program switch made there is not counted against the loop.
    const uint64_t before = GL::getCallCount();
    for (auto _ : state) {
        // The game hands the block over each frame; here every frame's block is the same.
        c.program->setHalvaronUniforms(c.block);
        c.program->setUniformsForBuiltins(c.modelView);
    }
    const uint64_t calls = GL::getCallCount() - before;
    state.counters["gl_calls"] = static_cast<double>(calls);
    // The difference covers all iterations together, so a single GL call in any of them marks the
    // run as failed.
    if (calls != 0) {
        state.SkipWithError("an unchanged block reached GL");
    }
}
BENCHMARK(BM_BuiltinsWithLightingBlock_Cached);

// What the draw would cost sending every value straight to GL.
void BM_BuiltinsWithLightingBlock_Direct(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Context& c = context();
    const GLProgram* p = c.program;
    glUseProgram(p->getProgram());
    const gx::Mat4& projection = gx::Director::getInstance()->getMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    for (auto _ : state) {
        gx::Mat4 mvp;
        gx::Mat4::multiply(projection, c.modelView, &mvp);
        glUniformMatrix4fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), 1, GL_FALSE, mvp.m);
        // Passing the address of x hands GL four consecutive floats, which relies on x, y, z and w
        // lying side by side.
        glUniform4fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_RES), 1, &c.block.res.x);
        for (int i = 0; i < 4; ++i) {
            // Sampler and binding must name the same unit: for i = 2 the sampler is set to 6 and
            // the texture is bound on GL_TEXTURE4 + 2, which is unit 6. UNIFORM_TEX0 + i needs the
            // four enumerators to be consecutive.
            glUniform1i(p->getBuiltinUniformLocation(GLProgram::UNIFORM_TEX0 + i), 4 + i);
            glActiveTexture(GL_TEXTURE4 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, c.block.tex[i]);
        }
        glUniform4fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_LLLD), 1, &c.block.llld.x);
        glUniform4fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_CSNT), 1, &c.block.csnt.x);
        glUniform1i(p->getBuiltinUniformLocation(GLProgram::UNIFORM_NUM_LIGHTS), c.block.numLights);
        // Uploads the whole array, not just the 12 lights in use.
        glUniform4fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_LIGHTS), GLProgram::kMaxHalvaronLights,
                     &c.block.lights[0].x);
    }
    // Leave GL as the cache believes it is.
    GL::invalidateStateCache();
    // The loop ends with unit 7 active (4 + 3), so unit 0 is selected again.
    glActiveTexture(GL_TEXTURE0);
}
BENCHMARK(BM_BuiltinsWithLightingBlock_Direct);

// Keep this a multiple of 4: the loops make 1000 / 4 = 250 rounds of four calls, while the item
// count uses the full figure. With 1002 they would still make only 1,000 calls but report 1,002.
constexpr int kCallsPerIteration = 1000;

// 1,000 requests for state GL already has: program, blending, texture, attributes.
void BM_RedundantStateCacheCalls(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Context& c = context();
    const GLuint program = c.program->getProgram();
    const GLuint texture = c.textures[0];
    // These four requests put the state in place before the count is read, so that every request
    // in the loop is a repeat.
    GL::useProgram(program);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::bindTexture2DN(0, texture);
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const uint64_t before = GL::getCallCount();
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration / 4; ++i) {
            GL::useProgram(program);
            GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            GL::bindTexture2DN(0, texture);
            GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        }
    }
    const uint64_t calls = GL::getCallCount() - before;
    state.counters["gl_calls"] = static_cast<double>(calls);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    if (calls != 0) {
        state.SkipWithError("a redundant request reached GL");
    }
    // Switches the attribute arrays off through the cache, leaving none enabled for the next
    // benchmark.
    GL::enableVertexAttribs(0);
}
BENCHMARK(BM_RedundantStateCacheCalls);

// The same 1,000 requests made straight to GL.
void BM_SameCallsDirect(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Context& c = context();
    const GLuint program = c.program->getProgram();
    const GLuint texture = c.textures[0];
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration / 4; ++i) {
            glUseProgram(program);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnableVertexAttribArray(0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    // Undoes the loop's enable with a raw call, since the cache never saw it.
    glDisableVertexAttribArray(0);
    // The program, blending and texture were also set behind the cache's back; without this it
    // could skip a later call that GL really needs.
    GL::invalidateStateCache();
}
BENCHMARK(BM_SameCallsDirect);

}  // namespace
