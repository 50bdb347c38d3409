// One frame of the batching renderer: fill and queue N quad commands, sort,
// batch and draw them, for 2,000 and 10,000 quads over 1 to 4 textures (the
// textures alternate in runs of N / textures quads, as sprites of one sheet
// do). The baseline is the same frame with every quad drawn on its own, by a
// program state that holds a uniform value. Each run reports draw calls per
// frame. The quads are a pixel wide, so rasterising costs little; Mesa's
// software driver still shades every vertex and copies every upload on this
// thread, so the "EngineOnly" runs keep the draws and uploads from the driver
// (they are only logged) and measure what the engine itself spends. Needs a
// display: run under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <vector>

#include "gl/GLCallLog.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderCommand.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"

namespace {

using gx::QuadCommand;
using gx::V3F_C4B_T2F_Quad;

const char* const kTintVertex =
    "attribute vec4 a_position;\nattribute vec4 a_color;\nvarying vec4 v_color;\n"
    "void main() { gl_Position = GX_PMatrix * a_position; v_color = a_color; }\n";
const char* const kTintFragment =
    "uniform vec4 u_tint;\nvarying vec4 v_color;\nvoid main() { gl_FragColor = v_color * u_tint; }\n";

struct Scene {
    gx::Renderer* renderer = nullptr;
    gx::GLProgramState* shared = nullptr;  // no uniform values: batched
    gx::GLProgramState* tinted = nullptr;  // a uniform value: never batched
    gx::Texture2D* textures[4] = {};

    Scene()
    {
        gx::Director* director = gx::Director::getInstance();
        if (director->getOpenGLView() == nullptr) {
            gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron bench", gx::Rect(0, 0, 64, 64), 1.0f);
            if (view == nullptr) {
                return;
            }
            director->setOpenGLView(view);
        }
        director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        shared = gx::GLProgramState::getOrCreateWithGLProgramName(
            gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        gx::GLProgram* program = gx::GLProgram::createWithByteArrays(kTintVertex, kTintFragment);
        if (shared == nullptr || program == nullptr) {
            return;
        }
        tinted = gx::GLProgramState::create(program);
        tinted->retain();
        tinted->setUniformVec4("u_tint", gx::Vec4(1, 1, 1, 1));
        for (int i = 0; i < 4; ++i) {
            const unsigned char pixel[4] = {static_cast<unsigned char>(60 * i), 128, 255, 255};
            textures[i] = new gx::Texture2D();
            if (!textures[i]->initWithData(pixel, 4, gx::Texture2D::PixelFormat::RGBA8888, 1, 1, gx::Size())) {
                return;
            }
        }
        renderer = director->getRenderer();
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

V3F_C4B_T2F_Quad pixelQuad(int i)
{
    // One pixel of the 64 x 64 window, in clip space, walking the window.
    const float x = static_cast<float>(i % 64) / 32.0f - 1.0f;
    const float y = static_cast<float>(i / 64 % 64) / 32.0f - 1.0f;
    const float d = 1.0f / 32.0f;
    const gx::Color4B white(255, 255, 255, 255);
    V3F_C4B_T2F_Quad q;
    q.tl = {gx::Vec3(x, y + d, 0), white, {0, 0}};
    q.bl = {gx::Vec3(x, y, 0), white, {0, 1}};
    q.tr = {gx::Vec3(x + d, y + d, 0), white, {1, 0}};
    q.br = {gx::Vec3(x + d, y, 0), white, {1, 1}};
    return q;
}

void frame(benchmark::State& state, bool batched, gltest::GLCallLog::PassOn driver)
{
    Scene& s = scene();
    if (s.renderer == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    // After the scene: the log swaps an entry point that GLEW fills in.
    gltest::GLCallLog log(driver);
    const int count = static_cast<int>(state.range(0));
    const int textures = static_cast<int>(state.range(1));
    std::vector<V3F_C4B_T2F_Quad> quads(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        quads[static_cast<size_t>(i)] = pixelQuad(i);
    }
    std::vector<QuadCommand> commands(static_cast<size_t>(count));
    const int run = count / textures;
    gx::GLProgramState* programState = batched ? s.shared : s.tinted;
    gx::Mat4 modelView;
    gx::Mat4::createTranslation(0.001f, 0, 0, &modelView);

    uint64_t draws = 0;
    for (auto _ : state) {
        log.clear();
        s.renderer->clearDrawStats();
        for (int i = 0; i < count; ++i) {
            const gx::Texture2D* texture = s.textures[i / run];
            auto& command = commands[static_cast<size_t>(i)];
            command.init(0, texture->getName(), programState, gx::BlendFunc::ALPHA_PREMULTIPLIED,
                         &quads[static_cast<size_t>(i)], 1, modelView);
            s.renderer->addCommand(&command);
        }
        s.renderer->render();
        draws = s.renderer->getDrawnBatches();
    }
    state.counters["draws"] = static_cast<double>(draws);
}

using PassOn = gltest::GLCallLog::PassOn;

void BM_RenderQuadsBatched(benchmark::State& state)
{
    frame(state, true, PassOn::YES);
}

// The baseline: the same frame, one draw call per quad.
void BM_RenderQuadsOneDrawEach(benchmark::State& state)
{
    frame(state, false, PassOn::YES);
}

void BM_RenderQuadsBatchedEngineOnly(benchmark::State& state)
{
    frame(state, true, PassOn::NO);
}

void BM_RenderQuadsOneDrawEachEngineOnly(benchmark::State& state)
{
    frame(state, false, PassOn::NO);
}

void quadsAndTextures(benchmark::internal::Benchmark* b)
{
    for (int count : {2000, 10000}) {
        for (int textures : {1, 2, 4}) {
            b->Args({count, textures});
        }
    }
}

BENCHMARK(BM_RenderQuadsBatched)->Apply(quadsAndTextures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderQuadsOneDrawEach)->Apply(quadsAndTextures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderQuadsBatchedEngineOnly)->Apply(quadsAndTextures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderQuadsOneDrawEachEngineOnly)->Apply(quadsAndTextures)->Unit(benchmark::kMicrosecond);

}  // namespace
