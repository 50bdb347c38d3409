// Particle boxes stepped as a busy area steps them: 8 nodes of 4,096 motes
// each (four of smoke, four of rain with splashes), every mote moved and
// its six vertices written, per frame of 1/60 s. Reported: the median and
// 99th percentile of one frame's step of all eight (goal: 1 ms), and the
// bytes the eight draws upload per frame. The baseline in the same run
// copies as many vertex bytes as the step writes, the least any step that
// fills those buffers could cost.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "BenchArea.h"
#include "base/Kit_random.h"
#include "fx/Particles.h"
#include "StepTimes.h"

namespace {

constexpr int kParticleNodes = 8;
constexpr float kParticleFrame = 1.0f / 60;

std::vector<Particles*> makeParticleNodes()
{
    benchsupport::freshArea();
    seedDrands(5);
    Kit::seedDeterministicRand(5);
    const gx::Color3B pale(200, 220, 255);
    std::vector<Particles*> nodes;
    for (int i = 0; i < kParticleNodes; ++i) {
        const int kind = i % 2 == 0 ? 1 : 4;
        // 64 tiles of 16 units each way at density 1: 4,096 motes.
        Particles* node = Particles::create(kind, 1024, 1024, gx::Vec2(0.2f, -1), 2, 1, 1, 1, 62, 85, 128, pale,
                                            pale, pale, nullptr);
        node->retain();
        node->createMotes();
        node->update(0);
        nodes.push_back(node);
    }
    return nodes;
}

void releaseParticleNodes(std::vector<Particles*>& nodes)
{
    for (Particles* node : nodes) {
        node->release();
    }
    nodes.clear();
}

void BM_ParticlesStep(benchmark::State& state)
{
    std::vector<Particles*> nodes = makeParticleNodes();
    size_t motes = 0;
    size_t upload = 0;
    for (Particles* node : nodes) {
        motes += node->getMotes().size();
        upload += node->getUploadBytes();
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (Particles* node : nodes) {
            node->update(kParticleFrame);
        }
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(nodes.front()->getVertices());
    }
    reportStepTimes(state, times);
    state.counters["motes"] = static_cast<double>(motes);
    state.counters["upload_bytes"] = static_cast<double>(upload);
    releaseParticleNodes(nodes);
}
BENCHMARK(BM_ParticlesStep);

// The baseline: the same vertex bytes copied, nothing computed.
void BM_ParticlesVertexCopy(benchmark::State& state)
{
    std::vector<Particles*> nodes = makeParticleNodes();
    std::vector<std::vector<Particles::Vertex>> copies;
    for (Particles* node : nodes) {
        copies.emplace_back(static_cast<size_t>(node->getVertexCount()));
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < nodes.size(); ++i) {
            std::memcpy(copies[i].data(), nodes[i]->getVertices(), copies[i].size() * sizeof(Particles::Vertex));
        }
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(copies.front().data());
    }
    reportStepTimes(state, times);
    releaseParticleNodes(nodes);
}
BENCHMARK(BM_ParticlesVertexCopy);

}  // namespace
