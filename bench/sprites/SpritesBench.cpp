// Frame time of many moving sprites of one texture in a 1280 x 720 window,
// drawn three ways in interleaved rounds of one run, so a busy machine slows
// all three alike:
//   floor   - a bare loop and nothing more: one GLSL program, one vertex
//             buffer of the engine's own 24-byte vertices made once at its
//             full size, one static 32-bit index buffer, the same texture and
//             the same blending. All of that is set up before timing (and
//             bound again at the start of each of its rounds, not per frame);
//             a frame only writes the quads (position, white, texture
//             corners), streams them with one glBufferSubData and draws them
//             with one glDrawElements.
//   sprites - Sprites under one node, each queueing its own command; the
//             renderer batches them.
//   batch   - the same sprites in SpriteBatchNodes, one per atlas's worth.
// Every frame moves every sprite, clears, draws and waits for GL to finish
// (vsync off, nothing swapped), so the times include the software
// rasteriser. Two workloads: 10,000 sprites of 32 px (the rasteriser's
// fill decides) and 50,000 sprites of 4 px (vertices and the CPU decide).
//
// The first table gives the median ms per frame of each way, the engine's
// ratio to the floor, the heap allocations of 100 steady frames of each
// engine way (0 expected), the process's minor page faults per timed frame
// of each way (the driver's own included), and the lit pixels of each, which
// must agree. The second gives the same frames' processor time, of the main
// thread (the engine, and the driver's vertex work, which runs there) and of
// the whole process (the rasteriser's threads too): on a shared machine the
// wall clock also counts the waits for a core. The third runs the 50,000 case
// again at 2 and at 8 rasteriser threads: the rasteriser reads LP_NUM_THREADS
// once per process, so each is a child run of this program ("--one COUNT SIDE
// ROUNDS" prints one line of times).
//
// Usage (Release build; the first tables use the LP_NUM_THREADS given):
//   scripts/with-xvfb.sh env LIBGL_ALWAYS_SOFTWARE=1
//   ./halvaron_sprites_bench [ROUNDS]        (one command line)
// One way alone, to profile it (perf record, valgrind --tool=callgrind):
//   ./halvaron_sprites_bench --way floor|sprites|batch COUNT SIDE ROUNDS

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "platform/GXGLViewImpl-desktop.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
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
constexpr int kWarmup = 5;
constexpr int kFramesPerRound = 10;
constexpr int kDefaultRounds = 9;
constexpr int kCountedFrames = 100;

struct Workload {
    int count;
    int side;
};

// Where sprite i of `count` is in frame f: a grid spread over the window,
// each sprite circling its own place.
struct Placement {
    int count;
    int columns;
    int rows;

    explicit Placement(int n) : count(n)
    {
        columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(n * static_cast<double>(kWidth) / kHeight))));
        rows = (n + columns - 1) / columns;
    }

    void at(int i, int f, float* x, float* y) const
    {
        const float baseX = 16.0f + static_cast<float>(i % columns) * (kWidth - 32) / static_cast<float>(columns);
        const float baseY = 16.0f + static_cast<float>(i / columns) * (kHeight - 32) / static_cast<float>(rows);
        const float angle = static_cast<float>(f) * 0.05f + static_cast<float>(i);
        *x = baseX + 8.0f * std::cos(angle);
        *y = baseY + 8.0f * std::sin(angle);
    }
};

// Pixels of the window that are not black: every way must cover the same.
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

// Minor page faults of the whole process so far (the driver's threads too).
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Processor time of a clock in ms: on a shared machine it wanders far less
// than the wall clock.
double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double median(std::vector<double> times)
{
    if (times.empty()) {
        return 0.0;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One way of drawing: `begin` binds what it needs before a round, `frame`
// draws frame f, `end` leaves GL as the others expect it.
struct Way {
    std::function<void()> begin;
    std::function<void(int)> frame;
    std::function<void()> end;
    std::vector<double> times;
    std::vector<double> mainCpu;     // the calling thread's processor time
    std::vector<double> processCpu;  // every thread's, the rasteriser's too
    long allocations = 0;
    long lit = 0;
    long faults = 0;  // minor page faults of the timed frames
    int nextFrame = 0;

    void run(int frames, bool timed)
    {
        const long faultsBefore = minorFaults();
        for (int k = 0; k < frames; ++k) {
            const double threadStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            const double processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
            const auto start = std::chrono::steady_clock::now();
            frame(nextFrame++);
            glFinish();
            const auto stop = std::chrono::steady_clock::now();
            if (timed) {
                times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
                mainCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadStart);
                processCpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart);
            }
        }
        if (timed) {
            faults += minorFaults() - faultsBefore;
        }
    }
};

// ---- the floor ------------------------------------------------------------------------------

const char* const kVertex =
    "uniform mat4 u_projection;\nattribute vec4 a_position;\nattribute vec4 a_color;\nattribute vec2 a_texCoord;\n"
    "varying vec4 v_color;\nvarying vec2 v_texCoord;\n"
    "void main() { gl_Position = u_projection * a_position; v_color = a_color; v_texCoord = a_texCoord; }\n";
const char* const kFragment =
    "uniform sampler2D u_texture;\nvarying vec4 v_color;\nvarying vec2 v_texCoord;\n"
    "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";

GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

struct Floor {
    Placement placement;
    float half;
    GLuint texture;
    GLuint program = 0;
    GLuint buffers[2] = {0, 0};
    std::vector<gx::V3F_C4B_T2F> vertices;

    Floor(const Placement& p, int side, GLuint textureName)
        : placement(p), half(static_cast<float>(side) / 2.0f), texture(textureName)
    {
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, kVertex));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragment));
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 1, "a_color");
        glBindAttribLocation(program, 2, "a_texCoord");
        glLinkProgram(program);
        glUseProgram(program);
        const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection);
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

        const auto count = static_cast<size_t>(p.count);
        std::vector<GLuint> indices(count * 6);
        for (size_t k = 0; k < count; ++k) {
            const auto first = static_cast<GLuint>(k * 4);
            const GLuint six[6] = {first, first + 1, first + 2, first + 3, first + 2, first + 1};
            std::copy(six, six + 6, &indices[k * 6]);
        }
        vertices.resize(count * 4);
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(gx::V3F_C4B_T2F)), nullptr,
                     GL_DYNAMIC_DRAW);
        unbind();
    }

    ~Floor()
    {
        glDeleteBuffers(2, buffers);
        glDeleteProgram(program);
    }

    void bind()
    {
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The state the engine draws 2D with: blending on, no depth test.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        for (GLuint a = 0; a < 3; ++a) {
            glEnableVertexAttribArray(a);
        }
        const auto stride = static_cast<GLsizei>(sizeof(gx::V3F_C4B_T2F));
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
    }

    void frame(int f)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        const gx::Color4B white(255, 255, 255, 255);
        for (int i = 0; i < placement.count; ++i) {
            float x, y;
            placement.at(i, f, &x, &y);
            gx::V3F_C4B_T2F* q = &vertices[static_cast<size_t>(i) * 4];
            q[0] = {gx::Vec3(x - half, y + half, 0), white, {0, 0}};  // top-left
            q[1] = {gx::Vec3(x - half, y - half, 0), white, {0, 1}};  // bottom-left
            q[2] = {gx::Vec3(x + half, y + half, 0), white, {1, 0}};  // top-right
            q[3] = {gx::Vec3(x + half, y - half, 0), white, {1, 1}};  // bottom-right
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(gx::V3F_C4B_T2F)),
                        vertices.data());
        glDrawElements(GL_TRIANGLES, placement.count * 6, GL_UNSIGNED_INT, nullptr);
    }

    void unbind()
    {
        for (GLuint a = 0; a < 3; ++a) {
            glDisableVertexAttribArray(a);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        // The engine's GL cache no longer knows what is bound; forgetting it
        // resets the director's matrices too, so the 2D projection is set again.
        gx::GL::invalidateStateCache();
        gx::Director::getInstance()->setProjection(gx::Director::Projection::_2D);
    }
};

// ---- the engine's two ways ------------------------------------------------------------------

struct EngineScene {
    gx::Node* root = nullptr;
    std::vector<gx::Sprite*> sprites;
    Placement placement;

    EngineScene(const Placement& p, gx::Texture2D* texture, bool batched) : placement(p)
    {
        root = gx::Node::create();
        root->retain();
        gx::Node* parent = root;
        for (int i = 0; i < p.count; ++i) {
            if (batched && i % gx::TextureAtlas::kMaxQuads == 0) {
                const ssize_t room = std::min<ssize_t>(gx::TextureAtlas::kMaxQuads, p.count - i);
                parent = gx::SpriteBatchNode::createWithTexture(texture, room);
                root->addChild(parent);
            }
            gx::Sprite* sprite = gx::Sprite::createWithTexture(texture);
            parent->addChild(sprite);
            sprites.push_back(sprite);
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    ~EngineScene() { root->release(); }

    void frame(int f)
    {
        gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
        for (int i = 0; i < placement.count; ++i) {
            float x, y;
            placement.at(i, f, &x, &y);
            sprites[static_cast<size_t>(i)]->setPosition(x, y);
        }
        renderer->clear();
        root->visit(renderer, gx::Mat4::IDENTITY, 0);
        renderer->render();
    }
};

// Per way, in the order floor, sprites, batch.
struct Result {
    double wallMs[3] = {0, 0, 0};
    double mainCpuMs[3] = {0, 0, 0};
    double processCpuMs[3] = {0, 0, 0};
    long allocations[3] = {0, 0, 0};
    long lit[3] = {0, 0, 0};
    long faultsPerFrame[3] = {0, 0, 0};
};

const char* const kWayNames[3] = {"floor", "sprites", "batch"};

// Runs the ways whose bit is set in `mask` (1 floor, 2 sprites, 4 batch) in
// interleaved rounds, then `counted` frames of each for the allocation count;
// with one way alone it is a steady loop to profile.
Result measure(const Workload& work, int rounds, unsigned mask = 7, int counted = kCountedFrames)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(work.side) * work.side * 4, 200);
    auto* texture = new gx::Texture2D();
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), gx::Texture2D::PixelFormat::RGBA8888,
                               work.side, work.side, gx::Size(work.side, work.side))) {
        std::fprintf(stderr, "no texture\n");
        std::exit(1);
    }
    const Placement placement(work.count);
    Floor floor(placement, work.side, texture->getName());
    EngineScene single(placement, texture, false);
    EngineScene batched(placement, texture, true);
    gx::Director::getInstance()->setProjection(gx::Director::Projection::_2D);

    Way ways[3];
    ways[0].begin = [&] { floor.bind(); };
    ways[0].frame = [&](int f) { floor.frame(f); };
    ways[0].end = [&] { floor.unbind(); };
    ways[1].frame = [&](int f) { single.frame(f); };
    ways[2].frame = [&](int f) { batched.frame(f); };
    for (Way& way : ways) {
        if (!way.begin) {
            way.begin = [] {};
            way.end = [] {};
        }
    }
    auto each = [&](const std::function<void(Way&)>& step) {
        for (int k = 0; k < 3; ++k) {
            if ((mask & (1u << k)) != 0) {
                step(ways[k]);
            }
        }
    };
    each([](Way& way) {
        way.begin();
        way.run(kWarmup, false);
        way.end();
    });
    for (int round = 0; round < rounds; ++round) {
        each([](Way& way) {
            way.begin();
            way.run(kFramesPerRound, true);
            way.end();
        });
    }
    each([counted](Way& way) {
        way.begin();
        const long before = g_allocations.load();
        way.run(counted, false);
        way.allocations = g_allocations.load() - before;
        way.lit = litPixels();
        way.end();
    });

    Result result;
    for (int k = 0; k < 3; ++k) {
        const Way& way = ways[k];
        result.wallMs[k] = median(way.times);
        result.mainCpuMs[k] = median(way.mainCpu);
        result.processCpuMs[k] = median(way.processCpu);
        result.allocations[k] = way.allocations;
        result.lit[k] = way.lit;
        result.faultsPerFrame[k] = way.faults / std::max<long>(1, static_cast<long>(way.times.size()));
    }
    texture->release();
    return result;
}

bool openWindow()
{
    gx::Director* director = gx::Director::getInstance();
    gx::GLViewImpl* view =
        gx::GLViewImpl::createWithRect("Halvaron sprites bench", gx::Rect(0, 0, kWidth, kHeight), 1.0f);
    if (view == nullptr) {
        std::fprintf(stderr, "no GL window (run under xvfb-run)\n");
        return false;
    }
    director->setOpenGLView(view);
    glfwSwapInterval(0);
    glViewport(0, 0, kWidth, kHeight);
    return true;
}

// The child run of the second table: one line of times.
int runOne(int count, int side, int rounds)
{
    const Result r = measure({count, side}, rounds);
    std::printf("times %.3f %.3f %.3f\n", r.wallMs[0], r.wallMs[1], r.wallMs[2]);
    return 0;
}

// One way alone, for a profiler: "--way NAME COUNT SIDE ROUNDS".
int runWay(const char* name, int count, int side, int rounds)
{
    for (int k = 0; k < 3; ++k) {
        if (std::strcmp(name, kWayNames[k]) == 0) {
            const Result r = measure({count, side}, rounds, 1u << k, 1);
            std::printf("%s: %d sprites of %d px, median ms per frame: wall %.3f, main thread %.3f, process %.3f\n",
                        name, count, side, r.wallMs[k], r.mainCpuMs[k], r.processCpuMs[k]);
            return 0;
        }
    }
    std::fprintf(stderr, "no way named %s (floor, sprites, batch)\n", name);
    return 2;
}

// Runs this program again with the given rasteriser threads; false when the
// child gives no line.
bool runChild(int threads, const Workload& work, int rounds, double out[3])
{
    char command[512];
    std::snprintf(command, sizeof command, "LP_NUM_THREADS=%d /proc/%d/exe --one %d %d %d", threads,
                  static_cast<int>(getpid()), work.count, work.side, rounds);
    FILE* child = popen(command, "r");
    if (child == nullptr) {
        return false;
    }
    // The window's set-up prints lines of its own before the times.
    char line[256];
    int read = 0;
    while (std::fgets(line, sizeof line, child) != nullptr) {
        if (read != 3) {
            read = std::sscanf(line, "times %lf %lf %lf", &out[0], &out[1], &out[2]);
        }
    }
    const int status = pclose(child);
    return read == 3 && status == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    auto number = [&](int k, int fallback) { return argc > k && std::atoi(argv[k]) > 0 ? std::atoi(argv[k]) : fallback; };
    if (argc == 5 && std::strcmp(argv[1], "--one") == 0) {
        return openWindow() ? runOne(std::atoi(argv[2]), std::atoi(argv[3]), number(4, 1)) : 1;
    }
    if (argc == 6 && std::strcmp(argv[1], "--way") == 0) {
        return openWindow() ? runWay(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), number(5, 1)) : 1;
    }
    const int rounds = number(1, kDefaultRounds);
    if (!openWindow()) {
        return 1;
    }

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("window %dx%d, LP_NUM_THREADS=%s, median of %d rounds x %d frames, interleaved\n", kWidth, kHeight,
                threads != nullptr ? threads : "(unset)", rounds, kFramesPerRound);
    std::printf("%8s %5s %9s %10s %7s %9s %7s %13s %12s %-22s %s\n", "sprites", "px", "floor ms", "sprites ms",
                "ratio", "batch ms", "ratio", "sprite allocs", "batch allocs", "faults/frame f/s/b",
                "lit pixels floor/sprites/batch");
    const Workload workloads[] = {{10000, 32}, {50000, 4}};
    Result results[2];
    for (int w = 0; w < 2; ++w) {
        const Workload& work = workloads[w];
        const Result& r = results[w] = measure(work, rounds);
        char faults[64];
        std::snprintf(faults, sizeof faults, "%ld/%ld/%ld", r.faultsPerFrame[0], r.faultsPerFrame[1],
                      r.faultsPerFrame[2]);
        std::printf("%8d %5d %9.2f %10.2f %6.2fx %9.2f %6.2fx %13ld %12ld %-22s %ld/%ld/%ld\n", work.count, work.side,
                    r.wallMs[0], r.wallMs[1], r.wallMs[1] / r.wallMs[0], r.wallMs[2], r.wallMs[2] / r.wallMs[0],
                    r.allocations[1], r.allocations[2], faults, r.lit[0], r.lit[1], r.lit[2]);
        std::fflush(stdout);
    }

    std::printf("\nthe same frames in processor time, median ms (main thread / whole process)\n");
    std::printf("%8s %5s %15s %15s %13s %15s %13s\n", "sprites", "px", "floor", "sprites", "ratio", "batch", "ratio");
    for (int w = 0; w < 2; ++w) {
        const Result& r = results[w];
        char cells[3][32];
        for (int k = 0; k < 3; ++k) {
            std::snprintf(cells[k], sizeof cells[k], "%.2f / %.2f", r.mainCpuMs[k], r.processCpuMs[k]);
        }
        char ratios[2][32];
        for (int k = 1; k < 3; ++k) {
            std::snprintf(ratios[k - 1], sizeof ratios[k - 1], "%.2fx / %.2fx", r.mainCpuMs[k] / r.mainCpuMs[0],
                          r.processCpuMs[k] / r.processCpuMs[0]);
        }
        std::printf("%8d %5d %15s %15s %13s %15s %13s\n", workloads[w].count, workloads[w].side, cells[0], cells[1],
                    ratios[0], cells[2], ratios[1]);
    }
    std::fflush(stdout);

    std::printf("\n50000 sprites of 4 px by rasteriser threads (allocations over %d frames above)\n", kCountedFrames);
    std::printf("%8s %9s %10s %7s %9s %7s\n", "threads", "floor ms", "sprites ms", "ratio", "batch ms", "ratio");
    for (int count : {2, 8}) {
        double ms[3];
        if (!runChild(count, workloads[1], rounds, ms)) {
            std::printf("%8d   (the child run failed)\n", count);
            continue;
        }
        std::printf("%8d %9.2f %10.2f %6.2fx %9.2f %6.2fx\n", count, ms[0], ms[1], ms[1] / ms[0], ms[2],
                    ms[2] / ms[0]);
        std::fflush(stdout);
    }
    return 0;
}
