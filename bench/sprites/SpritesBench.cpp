// Frame time of N moving sprites of one 32 px texture in a 1280 x 720 window,
// drawn three ways in one run:
//   floor   - a bare shader and an indexed-quad GL loop: the same quads
//             computed and uploaded by hand, one draw;
//   sprites - self-rendering sprites under one node (the renderer batches
//             their triangles commands);
//   batch   - the same sprites as children of a SpriteBatchNode.
// Each frame moves every sprite, draws, and waits for GL to finish (vsync
// off; nothing is swapped), so the times include the software rasteriser.
// It prints the median ms per frame of each, its ratio to the floor, and the
// heap allocations of one steady frame.
//
// Usage (Release build), N sprites per run (default 1000 and 10000):
//   xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=4
//   ./halvaron_sprites_bench [N ...]

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/GXGLViewImpl-desktop.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteBatchNode.h"

// ---- allocation counting ----------------------------------------------------------------

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// The counting new above takes its memory from malloc, so free gives it back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSide = 32;
constexpr int kWarmup = 10;
constexpr int kFrames = 60;

// Where sprite i is in frame f: a grid spread over the window, each sprite
// circling its own place.
void placeOf(int i, int f, float* x, float* y)
{
    const int columns = 100;
    const float baseX = 16.0f + static_cast<float>(i % columns) * (kWidth - 32) / columns;
    const float baseY = 16.0f + static_cast<float>((i / columns) % 100) * (kHeight - 32) / 100.0f;
    const float angle = static_cast<float>(f) * 0.05f + static_cast<float>(i);
    *x = baseX + 8.0f * std::cos(angle);
    *y = baseY + 8.0f * std::sin(angle);
}

// Pixels of the window that are not black: both ways must cover the same.
long litPixels()
{
    static std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
    }
    return lit;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs `frame` (given the frame number) warm-up + measured times; the median
// ms, and the allocations of the last frame.
template <typename Frame>
double measure(Frame frame, long* allocations, long* lit)
{
    std::vector<double> times;
    for (int f = 0; f < kWarmup + kFrames; ++f) {
        const long before = g_allocations.load();
        const auto start = std::chrono::steady_clock::now();
        frame(f);
        glFinish();
        const auto stop = std::chrono::steady_clock::now();
        *allocations = g_allocations.load() - before;
        if (f >= kWarmup) {
            times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        }
    }
    *lit = litPixels();
    return median(times);
}

// ---- the floor: a bare shader and one indexed draw --------------------------------------

const char* const kVertex =
    "uniform mat4 u_projection;\nattribute vec2 a_position;\nattribute vec4 a_color;\nattribute vec2 a_texCoord;\n"
    "varying vec4 v_color;\nvarying vec2 v_texCoord;\n"
    "void main() { gl_Position = u_projection * vec4(a_position, 0.0, 1.0); v_color = a_color; "
    "v_texCoord = a_texCoord; }\n";
const char* const kFragment =
    "uniform sampler2D u_texture;\nvarying vec4 v_color;\nvarying vec2 v_texCoord;\n"
    "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";

struct Vertex {
    float x, y;
    unsigned char rgba[4];
    float u, v;
};

GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

double floorFrame(int count, GLuint texture, long* lit)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragment));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);

    std::vector<unsigned short> indices(static_cast<size_t>(count) * 6);
    for (int k = 0; k < count; ++k) {
        const auto first = static_cast<unsigned short>(k * 4);
        const unsigned short six[6] = {first, static_cast<unsigned short>(first + 1),
                                       static_cast<unsigned short>(first + 2), static_cast<unsigned short>(first + 3),
                                       static_cast<unsigned short>(first + 2), static_cast<unsigned short>(first + 1)};
        std::copy(six, six + 6, &indices[static_cast<size_t>(k) * 6]);
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    std::vector<Vertex> vertices(static_cast<size_t>(count) * 4);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);

    glUseProgram(program);
    const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The same state the engine draws 2D with: blending on, no depth test.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
    }
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));

    long allocations = 0;
    const double ms = measure(
        [&](int f) {
            glClear(GL_COLOR_BUFFER_BIT);
            for (int i = 0; i < count; ++i) {
                float x, y;
                placeOf(i, f, &x, &y);
                const float h = kSide / 2.0f;
                Vertex* q = &vertices[static_cast<size_t>(i) * 4];
                q[0] = {x - h, y + h, {255, 255, 255, 255}, 0, 0};  // top-left
                q[1] = {x - h, y - h, {255, 255, 255, 255}, 0, 1};  // bottom-left
                q[2] = {x + h, y + h, {255, 255, 255, 255}, 1, 0};  // top-right
                q[3] = {x + h, y - h, {255, 255, 255, 255}, 1, 1};  // bottom-right
            }
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                            vertices.data());
            glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
        },
        &allocations, lit);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glDeleteProgram(program);
    glUseProgram(0);
    return ms;
}

// ---- the engine's two ways --------------------------------------------------------------

double engineFrame(int count, gx::Texture2D* texture, bool batched, long* allocations, long* lit)
{
    gx::Director* director = gx::Director::getInstance();
    gx::Renderer* renderer = director->getRenderer();
    gx::Node* root = batched ? static_cast<gx::Node*>(gx::SpriteBatchNode::createWithTexture(texture, count))
                             : gx::Node::create();
    root->retain();
    std::vector<gx::Sprite*> sprites;
    for (int i = 0; i < count; ++i) {
        gx::Sprite* sprite = gx::Sprite::createWithTexture(texture);
        root->addChild(sprite);
        sprites.push_back(sprite);
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    director->setProjection(gx::Director::Projection::_2D);

    const double ms = measure(
        [&](int f) {
            for (int i = 0; i < count; ++i) {
                float x, y;
                placeOf(i, f, &x, &y);
                sprites[static_cast<size_t>(i)]->setPosition(x, y);
            }
            renderer->clear();
            root->visit(renderer, gx::Mat4::IDENTITY, 0);
            renderer->render();
        },
        allocations, lit);
    root->release();
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) {
        counts = {1000, 10000};
    }

    gx::Director* director = gx::Director::getInstance();
    gx::GLViewImpl* view = gx::GLViewImpl::createWithRect(
        "Halvaron sprites bench", gx::Rect(0, 0, kWidth, kHeight), 1.0f);
    if (view == nullptr) {
        std::fprintf(stderr, "no GL window (run under xvfb-run)\n");
        return 1;
    }
    director->setOpenGLView(view);
    glfwSwapInterval(0);
    glViewport(0, 0, kWidth, kHeight);

    std::vector<unsigned char> pixels(kSide * kSide * 4, 200);
    auto* texture = new gx::Texture2D();
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), gx::Texture2D::PixelFormat::RGBA8888,
                               kSide, kSide, gx::Size(kSide, kSide))) {
        std::fprintf(stderr, "no texture\n");
        return 1;
    }

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("window %dx%d, %d px sprites, LP_NUM_THREADS=%s, median of %d frames\n", kWidth, kHeight, kSide,
                threads != nullptr ? threads : "(unset)", kFrames);
    std::printf("%8s %10s %10s %7s %10s %7s %14s %13s %s\n", "sprites", "floor ms", "sprites ms", "ratio", "batch ms",
                "ratio", "sprite allocs", "batch allocs", "lit pixels floor/sprites/batch");
    for (int count : counts) {
        if (count <= 0 || count > 16384) {
            std::fprintf(stderr, "%d: give 1 to 16384 sprites\n", count);
            continue;
        }
        long spriteAllocations = 0;
        long batchAllocations = 0;
        long lit[3] = {0, 0, 0};
        const double floorMs = floorFrame(count, texture->getName(), &lit[0]);
        gx::GL::invalidateStateCache();
        const double spriteMs = engineFrame(count, texture, false, &spriteAllocations, &lit[1]);
        const double batchMs = engineFrame(count, texture, true, &batchAllocations, &lit[2]);
        std::printf("%8d %10.2f %10.2f %6.2fx %10.2f %6.2fx %14ld %13ld %ld/%ld/%ld\n", count, floorMs, spriteMs,
                    spriteMs / floorMs, batchMs, batchMs / floorMs, spriteAllocations, batchAllocations, lit[0],
                    lit[1], lit[2]);
    }
    texture->release();
    return 0;
}
