// The sound's per-frame cost: one Kit::soundUpdate with 64 one-shots and 16
// loops playing, with 8 fades against none (the baseline), and starting an
// effect among them (where the channel registry is tidied). The sounds are
// made once with oggenc in a temporary folder; no sound device is opened and
// the layer's clock stands still, so nothing ends during a run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entity/Entity.h"
#include "base/Kit.h"
#include "components/CollisionComponent.h"
#include "components/PositionComponent.h"
#include "base/ValTree.h"
#include "look/Profile.h"
#include "components/AIComponent.h"
#include "components/HealthComponent.h"
#include "components/ProfileComponent.h"
#include "fmod/FmodStandIn.h"
#include "systems/MusicSystem.h"
#include "systems/MusicSystem_testing.h"
#include "platform/GXFileUtils.h"
#include "renderer/GXVec2.h"

namespace {

namespace fs = std::filesystem;

double _now = 1000.0;

double benchClock()
{
    return _now;
}

struct Fixture {
    std::string folder;

    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "halvaron-bench-sound-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            fail("mkdtemp");
        }
        folder = pattern;
        encode("Step.ogg", 1, 0.5);
        encode("Wind.ogg", 1, 1.0);
        encode("SilenceStereo.ogg", 2, 0.2);
        std::ofstream(folder + "/Master.bank") << "halvaron-bank 1\nevent:/Music/Boss 60000\nevent:/Boss 60000\n";
        // Four stems, each answering to a parameter the way music does.
        std::ofstream(folder + "/Music.bank") << "halvaron-bank 2\nevent:/Music/Four 1000 loop 0 1000\n"
                                                 "stem Wind.ogg\nstem Wind.ogg Intensity\n"
                                                 "stem Wind.ogg Muffle\nstem Wind.ogg Note1=0\n";
        gx::FileUtils::getInstance()->setSearchPaths({folder});
        FMOD::StandIn::allowDevice(false);
        FMOD::StandIn::useManualClock(true);
        Kit::setTimeSource(benchClock);
    }
    ~Fixture()
    {
        Kit::endSoundEngine();
        fs::remove_all(folder);
    }

    static void fail(const std::string& what)
    {
        std::fprintf(stderr, "bench set-up failed: %s\n", what.c_str());
        std::exit(1);
    }

    void encode(const std::string& name, int channels, double seconds)
    {
        const int rate = 44100;
        const std::string raw = folder + "/" + name + ".raw";
        {
            std::ofstream out(raw, std::ios::binary);
            for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
                const auto sample = static_cast<int16_t>(8000 * std::sin(i * 0.06));
                for (int c = 0; c < channels; ++c) {
                    out.write(reinterpret_cast<const char*>(&sample), 2);
                }
            }
        }
        const std::string command = "oggenc -Q -r -B 16 -R 44100 -C " + std::to_string(channels) + " -o '" +
                                    folder + "/" + name + "' '" + raw + "'";
        if (std::system(command.c_str()) != 0) {
            fail(command);
        }
        fs::remove(raw);
    }

    // A fresh engine with oneShots one-shots, 16 loops (the silent one among
    // them) and fades fades: half follow an entity, half fade in for ever.
    static void fill(int oneShots, int fades)
    {
        Kit::endSoundEngine();
        Kit::startSoundEngine();
        for (int i = 0; i < oneShots; ++i) {
            _now += 1.0;
            Kit::playSound("Step.wav", false, 1.0f, 0.0f, false);
        }
        int firstLoop = -1;
        for (int i = 0; i < 15; ++i) {
            const int id = Kit::playSound("Wind.wav", true, 0.5f, 0.0f, false);
            firstLoop = firstLoop < 0 ? id : firstLoop;
        }
        Entity::destroyAll();
        for (int i = 0; i < fades; ++i) {
            const unsigned eid = Entity::create();
            Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(i * 20.0f, 40.0f, 0.0f));
            Entity::addComponent(CollisionComponent::cid, eid,
                                 new CollisionComponent(i % 4 == 0 ? 0x40 : 0x10, 0, V3f(), 0, 0));
            Kit::fadeSound(firstLoop + i, i % 2 == 0 ? kFadeFollow : kFadeIn, 1e9, eid);
        }
    }
};

const Fixture& fixture()
{
    static Fixture made;
    return made;
}

void BM_SoundUpdate(benchmark::State& state)
{
    fixture();
    Fixture::fill(64, static_cast<int>(state.range(0)));
    const gx::Vec2 listener(100.0f, 50.0f);
    for (auto _ : state) {
        Kit::soundUpdate(1.0 / 60.0, listener);
    }
}
BENCHMARK(BM_SoundUpdate)->Arg(0)->Arg(8)->ArgName("fades");

void BM_PlayAmongEighty(benchmark::State& state)
{
    fixture();
    Fixture::fill(63, 8);
    for (auto _ : state) {
        _now += 1.0;
        const int id = Kit::playSound("Step.wav", false, 1.0f, 0.0f, false);
        Kit::stopSound(id);
    }
}
BENCHMARK(BM_PlayAmongEighty);

// Mixing 10 ms of 16 loops, alone (the baseline) and with a four-stem event
// playing among them.
void BM_MixLoops(benchmark::State& state)
{
    fixture();
    Fixture::fill(0, 0);
    if (state.range(0) > 0) {
        Kit::loadBank("Music.bank");
        Kit::startSoundEvent("event:/Music/Four");
        Kit::setSoundParameter("event:/Music/Four", "Muffle", 0.5f);
    }
    std::vector<float> block(2 * 480);
    for (auto _ : state) {
        FMOD::StandIn::render(block.data(), 480);
        benchmark::DoNotOptimize(block.data());
    }
    // Now, while the sound state lives: the fixture ends the engine again at
    // exit, after the state's own statics are gone.
    Kit::endSoundEngine();
}
BENCHMARK(BM_MixLoops)->Arg(0)->Arg(4)->ArgName("stems");

// The music's frame pass with boss music playing against a boss, and four
// faders of old music running (they never end: their fades are long); a
// quarter-bar step falls every 30 frames, so both kinds of frame are in.
// The baseline is the pass without faders or boss.
void BM_MusicAnimate(benchmark::State& state)
{
    fixture();
    Fixture::fill(0, 0);
    MusicSystem::clear();
    Kit::loadBank("Music.bank");
    const bool busy = state.range(0) > 0;
    if (busy) {
        ValTree tree;
        tree.parseData("attributes\n\thealth\n\t\texplosionsSize  2\n");
        Profile::get("BenchBoss", tree);
        const unsigned boss = Entity::create();
        Entity::addComponent(PositionComponent::cid, boss, new PositionComponent(120.0f, 40.0f, 0.0f));
        Entity::addComponent(ProfileComponent::cid, boss, new ProfileComponent("BenchBoss"));
        Entity::addComponent(AIComponent::cid, boss, new AIComponent());
        Entity::addComponent(HealthComponent::cid, boss, new HealthComponent(8, 10, 0, 0, 0));
        for (int i = 0; i < 4; ++i) {
            musicsystem::fades.push_back(musicsystem::Fader{-1, "event:/Music/Four", 0.0f, 1e9f, i % 2 == 0});
        }
    }
    MusicSystem::setMusicFile(busy ? "event:/Boss" : "event:/Music/Four");
    MusicSystem::play();
    for (auto _ : state) {
        MusicSystem::animate(1.0 / 60.0, 0);
    }
    MusicSystem::stop();
    MusicSystem::clear();
    Entity::destroyAll();
    Kit::endSoundEngine();
}
BENCHMARK(BM_MusicAnimate)->Arg(0)->Arg(1)->ArgName("faders_and_boss");

}  // namespace
