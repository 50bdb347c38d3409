// The named creatures of an area: what its `names` table remembers, built
// again at every visit, alive where they were left or as they fell. It reads
// settings, the map, the clock's countdown and the transition, so it lives
// with the scene build.
#include <string>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_text.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "systems/AISystem.h"
#include "systems/RenderSystem.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// A level won and its boss gone: the living of some rooms are forgotten.
constexpr ItemType kItemBossKey = 364;

// One key of the names table, taken apart. A key is either a bare name or a name followed by
// state, x, y and flip, separated by commas.
struct Record {
    std::string name;
    bool alive = true;
    V3f pos;
    bool flip = false;
};

Record parseRecord(const std::string& key)
{
    Record r;
    // A bare name says nothing about place or state, so the defaults hold: alive, at the origin,
    // not flipped.
    if (key.find(',') == std::string::npos) {
        r.name = key;
        return r;
    }
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = key.find(',', start);
        fields.push_back(key.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Missing fields read as 0.
    fields.resize(5);
    r.name = fields[0];
    // Anything without "dead" in it counts as alive, even a missing field. "Frog,dead,40,56,1" is
    // a fallen frog at (40, 56), turned round.
    r.alive = fields[1].find("dead") == std::string::npos;
    r.pos = V3f(static_cast<float>(std::atof(fields[2].c_str())), static_cast<float>(std::atof(fields[3].c_str())), 0);
    r.flip = std::atoi(fields[4].c_str()) > 0;
    return r;
}

}  // namespace

// Rebuilds the creatures in the names table and returns how many living ones were counted. Along
// the way it drops records the area should forget, may give one creature the area's item, and
// finally turns records with a place back into bare names.
int Area::createNames()
{
    if (Game::getBoolSetting("noFoes", false)) {
        return 0;
    }
    const auto empties = tileCounts.find(kTileEmpty);
    // At most three quarters of the empty tiles: 40 allow 30 creatures. Only the living count
    // towards it, but once it is reached the dead are no longer built either, and with no empty
    // tiles nothing is.
    const int limit = empties != tileCounts.end() ? static_cast<int>(0.75f * static_cast<float>(empties->second)) : 0;
    createdNames.clear();
    foePositions.clear();

    const ItemType first = getItem();
    const bool ownsFirst = first != 0 && firstHeroGear().count(first) > 0;
    const bool known = (exitDest.isValid() && GameScene::hasMapPos(exitDest, 2)) || (flags & kFlagSwordless) != 0;
    const int level = Constants::getLevelZ(pos.z);
    const bool countdown = RenderSystem::hasCountdown();
    float intelligence = -1;
    float difficulty = -1;
    World::getIntelligence(*this, intelligence, difficulty);
    const bool bossBeaten = World::getBossStatus(level) == BossStatus::defeated;
    int created = 0;
    bool carrierChosen = false;
    std::vector<std::pair<std::string, std::string>> livingRecords;

    // The table changes while it is walked (forgotten rooms): walk a copy.
    const std::map<std::string, int> records = names;
    for (const auto& [key, count] : records) {
        const Record r = parseRecord(key);
        if (key.find(',') != std::string::npos && r.alive) {
            livingRecords.emplace_back(key, r.name);
        }
        // During a countdown the living stay away, while the fallen are still shown.
        if ((r.alive && countdown) || (r.name == "Thief" && pattern == kPatternSphere1)) {
            continue;
        }
        if (r.name == "ShyDrobth" &&
            (!RenderSystem::isNight() ||
             (Flux::getType() == kFluxSlide && Area::area(World::findPattern(0, kPatternOverworldSecret1)).visited))) {
            continue;
        }
        // Forgetting touches only living creatures in levels whose name isn't exempted by
        // isNoLock.
        if (r.alive && Constants::isLevel(level) && !isNoLock(r.name)) {
            const bool forget = ((flags & kFlagBoss) != 0 && bossBeaten && first != kItemBossKey) ||
                                ((flags & kFlagBeforeBoss) != 0 && styleChar == '5' && bossBeaten) ||
                                ((flags & kFlagBossSwitch) != 0 && ownsFirst) ||
                                ((flags & flagNumberBit(1)) != 0 && (flags & kFlagDownstairs) != 0 && known);
            if (forget) {
                // Erases from the real table while the loop walks the copy, so the iteration stays
                // valid.
                names.erase(key);
                continue;
            }
        }
        for (int i = 0; i < count && created < limit; ++i) {
            // The running count picks the random tile, so each living creature gets its own draw.
            // The size test avoids dividing by zero.
            const float rand = width > 0 && height > 0 ? Blocks::getRand3f(pos, created % width, created / height) : 0;
            const uint32_t eid = createAI(r.name, r.pos, r.alive, 0, i, intelligence, difficulty, rand);
            System::Ent ent(eid);
            if (!r.alive) {
                if (ent.render->full()) {
                    ent.render->setFlipX(r.flip);
                }
            } else {
                ++created;
            }
            if (eid == 0 || carrierChosen || ownsFirst || !doHideItemInFoe()) {
                continue;
            }
            // Outside boss rooms any creature may carry the item. In one it must be a boss whose
            // explosion size is zero.
            const bool qualifies = (flags & kFlagBoss) == 0 ||
                                   (ent.profile->getInt("boss", 0) != 0 &&
                                    ent.profile->getVec2("health.explosionsSize", gx::Vec2::ZERO) == gx::Vec2::ZERO);
            if (qualifies) {
                if (AISystem::isAlive(ent)) {
                    ent.health->flags |= HealthComponent::kImportantItem;
                    ent.health->spawnItem = first;
                }
                // Set even if the chosen creature is dead, so the item doesn't pass on to another
                // one.
                carrierChosen = true;
            }
        }
    }
    // Done last, since the positions were needed above. "Frog,alive,40,56,0" goes down by one and
    // plain "Frog" goes up by one, so the old place isn't used again.
    for (const auto& [record, name] : livingRecords) {
        addName(record, -1);
        addName(name, 1);
    }
    return created;
}
