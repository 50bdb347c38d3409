// The area's share of the music: the notes of its level's key and the
// index the music event plays its variations by.
#include "area/Area.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "world/Blocks.h"
#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "components/HealthComponent.h"
#include "systems/MusicSystem.h"

namespace {

constexpr int kShipLevel = -2;
constexpr int kShipDungeon = 10;

}  // namespace

// Key, drum note and stored bytes are looked up by level, not by area, so areas of one level
// differ here only through their attributes, flags and a tower boss's health.
void Area::setMusicParams() const
{
    const int lz = Constants::getLevelZ(pos.z == kShipLevel ? kShipDungeon : pos.z);
    const V3i start = World::getStartPos(lz);
    const int key = World::getRootKey(lz);
    const NoteType drum = Constants::getDrumNote(key);
    const bool towerBoss = (flags & kFlagBoss) != 0 && styleChar == 'T' && outdoorness > 0.5f;

    std::vector<NoteType> notes;
    Constants::getMusicKey(key, notes);

    const std::string& direction = attributes->query("music.direction").getStr();
    // Any other text, including an empty one, leaves mode 0, the choice by stored byte.
    int mode = direction == "up" ? 1 : direction == "down" ? 2 : 0;
    if ((flags & (kFlagBeforeBoss | kFlagBoss | kFlagGoal)) != 0 || towerBoss) {
        mode = 1;
    }
    // Takes one note out of the key: climbing, falling from the top, or
    // where the level's stored byte points; the first is always the root.
    auto pick = [&](int i, float x) -> NoteType {
        if (notes.empty()) {
            return 0;
        }
        // With seven notes numbered 0 to 6, climbing gives 0, 1, 2, 3 and falling gives 0, 6, 5,
        // 4.
        size_t at = 0;
        if (mode == 1 || i == 0) {
            at = 0;
        } else if (mode == 2) {
            at = notes.size() - 1;
        } else {
            const int n = static_cast<int>(notes.size());
            // The clamp keeps x = 1 inside the list: with six notes left, 0.5 gives index 3, and
            // 1.0 would give 6 but is held at 5.
            at = static_cast<size_t>(std::clamp(static_cast<int>(std::floor(x * static_cast<float>(n))), 0, n - 1));
        }
        const NoteType note = notes[at];
        // Erasing keeps later picks off this entry, so the order of the calls matters; once the
        // list runs out, pick returns 0.
        notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(at));
        return note;
    };

    // As the tower's boss weakens, the lowest notes drop out.
    if (towerBoss) {
        const uint32_t boss = System::Ent::findBoss();
        if (boss != 0) {
            const auto& health = Entity::get<HealthComponent>(boss);
            const float f = static_cast<float>(health.hp) / static_cast<float>(health.maxHp);
            // At 20 of 100 health, f is 0.2 and both tests pass, so two notes are gone before
            // note1 is picked; at 40 only one is.
            if (f < 0.25f) {
                pick(1, 0);
            }
            if (f < 0.5f) {
                pick(1, 0);
            }
        }
    }

    const NoteType note1 = pick(0, Blocks::getRand1f(start, 0, 0));
    const NoteType note2 = pick(1, Blocks::getRand2f(start, 0, 0));
    const NoteType note3 = pick(2, Blocks::getRand3f(start, 0, 0));
    const NoteType note4 = pick(3, Blocks::getRand3f(start, 0, 1));
    MusicSystem::setParameter("Note1", static_cast<float>(note1));
    MusicSystem::setParameter("Note2", static_cast<float>(note2));
    MusicSystem::setParameter("Note3", static_cast<float>(note3));
    MusicSystem::setParameter("Note4", static_cast<float>(note4));
    MusicSystem::setParameter("DrumNote", static_cast<float>(drum));
}

void Area::setMusicIndexParam(float value) const
{
    MusicSystem::setParameter("Index", value);
}

float Area::getIntensity() const
{
    if (names.empty()) {
        return 0.0f;
    }
    // The sine makes the fall slow at first: completion 0 gives 1, 0.5 gives about 0.71, and 1
    // gives 0.
    const double c = clampf(1.0f - getCompletionFactor(), 0.0f, 1.0f);
    return static_cast<float>(std::sin(c * M_PI / 2));
}
