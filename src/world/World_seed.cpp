// The six-letter world seed and the number that seeds the random table.
//
// Saved games keep only the seed, so the text-to-number rule and the way a
// short text is completed must never change: the same text and salt give
// the same world on every machine.
#include <ctime>

#include "play/Game.h"
#include "base/Kit_log.h"
#include "base/Kit_random.h"
#include "world/World.h"
#include "world/World_local.h"

using namespace worldstate;

namespace {

constexpr size_t kSeedLength = 6;
constexpr uint32_t kSeedBase = 279061952u;
// 13 x 26^i: each letter weighs 26 times the one before it.
constexpr uint32_t kSeedWeights[kSeedLength] = {13u, 338u, 8788u, 228488u, 5940688u, 154457888u};

}  // namespace

uint32_t World::getSeedAsLong()
{
    const int64_t forced = Game::getIntSetting("seed", true);
    if (forced != 0) {
        return static_cast<uint32_t>(forced);
    }
    uint32_t number = kSeedBase;
    const std::string& text = world.seedText;
    for (size_t i = 0; i < text.size() && i < kSeedLength; ++i) {
        // C's remainder keeps the sign: lower-case letters land six letters
        // on, digits and punctuation count negatively.
        const int value = (static_cast<int>(static_cast<signed char>(text[i])) - 65) % 26;
        number += static_cast<uint32_t>(value) * kSeedWeights[i];
    }
    return number;
}

void World::setSeed(const std::string& text)
{
    world.seedText = text;
    if (world.seedText.size() < kSeedLength) {
        if (verbosity > 1) {
            Kit::log("Generating %d mega seed characters", static_cast<int>(kSeedLength - world.seedText.size()));
        }
        const uint32_t start = world.seedText.empty() ? static_cast<uint32_t>(std::time(nullptr)) : getSeedAsLong();
        seedDrands(start);
        while (world.seedText.size() < kSeedLength) {
            world.seedText += static_cast<char>('A' + drandu(26));
        }
    }
    if (world.seedText.size() > kSeedLength) {
        world.seedText.resize(kSeedLength);
    }
}

void World::seed(const std::string& text, unsigned salt)
{
    setSeed(text.size() == kSeedLength ? text : Game::getSaveGameKeyVal("megaSeed"));
    const uint32_t number = getSeedAsLong();
    if (verbosity >= 0) {
        Kit::log("Mega seed: %s (%llu + %llu)", world.seedText.c_str(), static_cast<unsigned long long>(number),
                 static_cast<unsigned long long>(salt));
    }
    seedDrands(number + salt);
}

std::string World::getSeed(SeedType type)
{
    const std::string savedFiltered = Game::getSaveGameKeyVal("megaSeed_Filtered");
    const std::string savedSeed = Game::getSaveGameKeyVal("megaSeed");
    if (type == SeedType::filtered && !savedFiltered.empty()) {
        return savedFiltered;
    }
    if (type != SeedType::current && !savedSeed.empty()) {
        return savedSeed;
    }
    return world.seedText;
}
