// The music's per-frame pass: a clock in quarter bars of the zone's tempo
// on whose steps pending music starts, the parameters fed to the current
// event, the faders, the unloading of banks no longer needed, the sound
// layer's update and the debug read-out.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "services/Kit_sound.h"
#include "entity/System.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/PositionComponent.h"
#include "systems/MusicSystem.h"
#include "systems/MusicSystem_local.h"
#include "systems/StorySystem.h"

using namespace musicsystem;

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
// The distance at which the boss music is calmest, and the one at which
// its pan reaches a side.
constexpr float kBossNear = 210.0f;
constexpr float kBossSide = 339.36f;

// -1 until the first frame decides whether music runs at all.
int enabled = -1;
bool (*pauseClockQuery)() = nullptr;

// Feeds the boss music the boss's nearness and health, or without a boss
// the area's completion.
void bossRule(const Area& area)
{
    if (!MusicSystem::isMusicFile("event:/Boss") && !MusicSystem::isMusicFile("event:/Miniboss")) {
        return;
    }
    const uint32_t boss = System::Ent::findBoss();
    if (boss == 0) {
        const float c = area.getCompletionFactor();
        MusicSystem::setParameter("Intensity", c);
        MusicSystem::setParameter("Index", c * 3.0f);
        MusicSystem::setParameter("Rand1", 0.5f);
        return;
    }
    const V3f& b = Entity::get<PositionComponent>(boss).pos;
    const System::Ent* hero = GameScene::hero(0);
    const V3f p = hero != nullptr && hero->position != nullptr ? hero->position->pos : V3f(0, 0, 0);
    const float near = clampf01((squared(b.x - p.x) + squared(b.y - p.y)) / squared(kBossNear));
    const float life = clampf01(Entity::get<HealthComponent>(boss).getHPPercent());
    MusicSystem::setParameter("Intensity", 1.0f - near);
    MusicSystem::setParameter("Index", (1.0f - life) * 3.0f);
    MusicSystem::setParameter("Rand1", clampf((b.x - p.x) / kBossSide, -1.0f, 1.0f) * 0.5f + 0.5f);
}

// In a goal room the music is intense until the hero holds its item.
void goalRule(const Area& area)
{
    if ((area.flags & kFlagGoal) == 0) {
        return;
    }
    float intensity = 0.0f;
    if (!area.getItems().empty()) {
        const ItemType item = area.getItem();
        if (item == 0) {
            intensity = 1.0f;
        } else {
            const System::Ent* hero = GameScene::hero(0);
            const bool held = hero != nullptr && hero->gear != nullptr && hero->gear->count(item) > 0;
            intensity = held ? 0.0f : 1.0f;
        }
    }
    MusicSystem::setParameter("Intensity", intensity);
}

void clock(double dt)
{
    const Area& area = Area::area();
    const double before = silenceTimer;
    silenceTimer -= dt;
    if (silenceTimer < 0) {
        if (before > 0) {
            // The silence is over: story waiting for the music goes on, and
            // the place's own music comes back.
            StorySystem::onMusicCompletion();
            MusicSystem::setMusicFile(area.ambienceFilename);
        }
        silenceTimer = 0;
    }
    const double step = 60.0 / bpm * bpb * 0.25;
    accumulator += dt;
    setParameters(oldMusicFile);
    if (accumulator > step) {
        accumulator -= step;
        beatIndex += 1;
        if (beatIndex % 4 == 0) {
            barIndex += 1;
            beatIndex = 0;
        }
        // A paused game starts no music, unless the story pauses it to wait
        // for the player.
        if (!Game::isPaused() || StorySystem::isWaitingForInput()) {
            MusicSystem::play();
        }
        MusicSystem::setParameter("Rand1", drandf01());
        MusicSystem::setParameter("Rand2", drandf01());
        MusicSystem::setParameter("Rand3", drandf01());
        if (!oldMusicFile.empty() && isPositioned(oldMusicFile)) {
            const double p = Kit::getSoundPosition(oldMusicFile);
            positions[oldMusicFile] = p;
            oldParameters["Position"] = static_cast<float>(p);
        }
    }
    bossRule(area);
    goalRule(area);
}

void runFaders(double dt)
{
    for (size_t i = 0; i < fades.size();) {
        Fader& fader = fades[i];
        fader.timer += static_cast<float>(dt);
        // A fade of no length ends at once: a fade-out silences and stops
        // its sound, a fade-in brings it to full volume, instead of the
        // fader leaving a forgotten music playing at full volume.
        const double r = fader.duration <= 0 ? 1.0 : fader.timer / fader.duration;
        double v = std::sin(clampd01(r) * kHalfPi);
        if (!fader.fadeIn) {
            v = 1.0 - v;
        }
        if (fader.id == -1) {
            Kit::setVolumeOfMusicEffect(fader.name, static_cast<float>(v));
        } else {
            Kit::setVolumeOfMusicEffect(fader.id, static_cast<float>(v));
        }
        // Silence ends a fade-out; a fade-in begins at silence and goes on.
        if (v <= 0 && !fader.fadeIn) {
            if (fader.id == -1) {
                Kit::stopSoundEvent(fader.name, true);
            } else {
                Kit::stopSound(fader.id);
            }
        }
        if (verbosity > 2) {
            Kit::log("[%d] MusicSystem: fading sound id %d, event %s, volume %.2f, timer %.2f / %.2f", Tick::getTick(),
                     fader.id, fader.name.c_str(), v, fader.timer, fader.duration);
        }
        if (fader.timer >= fader.duration) {
            fades.erase(fades.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Banks the zone left behind go once nothing plays from them.
void unloadOldBanks()
{
    if (oldBanks.empty() || silenceTimer > 0 || !fades.empty()) {
        return;
    }
    for (size_t i = 0; i < oldBanks.size();) {
        const std::string bank = oldBanks[i];
        if (Kit::isBankInUse(bank) || std::find(currentBanks.begin(), currentBanks.end(), bank) != currentBanks.end()) {
            ++i;
            continue;
        }
        if (Kit::isPartOfBank(bank, oldMusicFile)) {
            oldMusicFile.clear();
        }
        Kit::unloadBank(bank);
        oldBanks.erase(oldBanks.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// "12.34": a whole part and the hundredths.
std::string hundredths(double value)
{
    const double whole = std::floor(value);
    return std::to_string(static_cast<int64_t>(whole)) + "." + std::to_string(x100(value - whole));
}

}  // namespace

std::string musicsystem::clockText()
{
    if (verbosity >= 2) {
        return "";
    }
    std::ostringstream text;
    text << "bpm " << hundredths(bpm) << "\n";
    text << "bar " << (barIndex + 1) << "." << (beatIndex + 1) << "\n";
    if (silenceTimer > 0) {
        text << "silence " << hundredths(silenceTimer) << "\n";
    }
    text << oldMusicFile << "\n";
    for (const Fader& fader : fades) {
        text << "fade ";
        if (fader.id == -1) {
            text << fader.name;
        } else {
            text << fader.id;
        }
        text << " " << x100(fader.timer) << " / " << x100(fader.duration) << "\n";
    }
    for (const auto& parameter : oldParameters) {
        text << parameter.first << " " << parameter.second;
        if (parameter.first.find("Note") != std::string::npos) {
            text << " " << Words::reverseLookup(Words::kNotes, std::lround(parameter.second));
        }
        text << "\n";
    }
    return text.str();
}

void MusicSystem::animate(double frameTime, double alpha)
{
    (void)alpha;
    if (enabled == -1) {
        enabled = Game::getBoolSetting("noMusic", false) ? 0 : 1;
    }
    if (enabled == 0) {
        return;
    }
    // The pause transition stops the clock and the pending music waits,
    // except on the sound settings, where the music is being listened to.
    const bool pauseHolds = Flux::getType() == kFluxPause && (pauseClockQuery == nullptr || !pauseClockQuery());
    if (!paused && !pauseHolds) {
        clock(frameTime);
    }
    runFaders(frameTime);
    unloadOldBanks();
    Kit::soundUpdate(frameTime, listenerPos);
    if (verbosity >= 1) {
        GameScene::setTickLabel(clockText(), 255);
        std::ostringstream state;
        Kit::logSound(state);
        GameScene::setCameraLabel(state.str(), 255);
    }
}

void MusicSystem::setPauseClockQuery(bool (*query)())
{
    pauseClockQuery = query;
}

double MusicSystem::getBar()
{
    return barIndex + 0.25 * beatIndex;
}

void MusicSystem::setParameter(const std::string& name, float value)
{
    if (!name.empty()) {
        queueParameter(name, value);
    }
}

float MusicSystem::getParameter(const std::string& name)
{
    const auto found = oldParameters.find(name);
    return found == oldParameters.end() ? 0.0f : found->second;
}

void MusicSystem::setBpm(double value)
{
    bpm = value;
}

double MusicSystem::getBpm()
{
    return bpm;
}
