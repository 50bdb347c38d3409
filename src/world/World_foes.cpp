// Foe placement: each area of the overworld and of the dungeons gets at most
// one foe kind of "Foes.txt", spread over its level: kinds not yet used on
// the level first, no kind beside a close relative of itself, kinds capped
// per level, and no boss kind of the dungeon before repeated.
//
// One draw when a kind is chosen, none otherwise.
#include <cmath>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "world/World.h"
#include "world/World_local.h"

using namespace worldstate;

namespace {

// The name recorded for the area at (x, y) of level z; empty for none.
const std::string& recordedName(int z, int x, int y)
{
    static const std::string none;
    auto level = world.foeKindNames.find(z);
    if (level == world.foeKindNames.end()) {
        return none;
    }
    auto row = level->second.find(y);
    if (row == level->second.end()) {
        return none;
    }
    auto cell = row->second.find(x);
    return cell == row->second.end() ? none : cell->second;
}

// A kind whose name, less its last letter, is recorded in the area or one
// of its four neighbours: the kind stays away from its own relatives.
bool hasRelativeNearby(const V3i& pos, const std::string& ruleName)
{
    const std::string stem = ruleName.substr(0, ruleName.size() - 1);
    const V3i around[] = {pos, pos + V3i(-1, 0, 0), pos + V3i(1, 0, 0), pos + V3i(0, -1, 0), pos + V3i(0, 1, 0)};
    for (const V3i& at : around) {
        if (contains(recordedName(at.z, at.x, at.y), stem)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void worldstate::addFoes(Area& area, float difficulty)
{
    const int z = area.pos.z;
    const int levelZ = Constants::getLevelZ(z);
    if (!(z == 0 || (Constants::isLevel(levelZ) && !Constants::isUndergroundEntrance(z)))) {
        return;
    }
    std::map<std::string, int>& counts = world.foeKindCounts[levelZ];
    const bool bossRoom = levelZ > 1 && Constants::isLevel(levelZ) && (area.flags & kFlagBoss);

    std::vector<const FoeKind*> possible;
    for (const FoeKind& kind : kFoes) {
        if (!kind.fits(area, difficulty)) {
            continue;
        }
        if (kind.maxUses != 0 && counts[kind.ruleName] >= kind.maxUses) {
            continue;
        }
        if (kind.ruleName.size() > 1 && hasRelativeNearby(area.pos, kind.ruleName)) {
            continue;
        }
        if (bossRoom && world.foeKindCounts[levelZ - 1][kind.ruleName] != 0) {
            continue;
        }
        possible.push_back(&kind);
    }

    // Keep only the most specific kinds: those that ask for flags (unless
    // some ask for a pattern), those that ask for this pattern, and those of
    // the highest priority.
    bool anyFlags = false;
    bool anyPattern = false;
    int top = 0;
    for (const FoeKind* kind : possible) {
        anyFlags = anyFlags || kind->requiredFlags != 0;
        anyPattern = anyPattern || kind->hasRequiredPattern;
        top = std::max(top, kind->rulePriority);
    }
    std::vector<const FoeKind*> kept;
    for (const FoeKind* kind : possible) {
        const bool flagsMiss = anyFlags && !anyPattern &&
                               (kind->requiredFlags == 0 || (area.flags & kind->requiredFlags) != kind->requiredFlags);
        const bool patternMiss = anyPattern && kind->requiredPattern != area.pattern;
        if (!flagsMiss && !patternMiss && kind->rulePriority >= top) {
            kept.push_back(kind);
        }
    }
    std::vector<const FoeKind*> fresh;
    for (const FoeKind* kind : kept) {
        if (counts[kind->ruleName] == 0) {
            fresh.push_back(kind);
        }
    }
    const std::vector<const FoeKind*>& list = fresh.empty() ? kept : fresh;
    if (list.empty()) {
        if (verbosity > 4) {
            Kit::log("%s has no possible foe kinds", area.pos.desc().c_str());
        }
        return;
    }
    const FoeKind& kind = *list[static_cast<size_t>(drand(list.size()))];

    const float a = clampf01((difficulty - 0.2f) * 1.25f);
    const float b = clampf01(static_cast<float>(levelZ - 1) / 9.0f);
    const float amount = (area.flags & (kFlagBossSwitch | kFlagBoss)) ? b : mixf(a, b, 0.5f);
    std::string added;
    for (const auto& entry : kind.foeCounts) {
        if (entry.first.empty()) {
            continue;
        }
        const float low = entry.second.x;
        const float high = entry.second.y;
        const int n = static_cast<int>(floorf((high - low) * amount + low));
        if (n > 0) {
            area.addName(entry.first, n);
            added += (added.empty() ? "" : ", ") + std::to_string(n) + " x " + entry.first;
        }
    }
    if (!kind.ruleName.empty()) {
        if (kind.flagsToSet != 0) {
            area.addFlags(kind.flagsToSet);
        }
        if (kind.flagsToClear != 0) {
            area.clearFlags(kind.flagsToClear);
        }
        if (kind.itemToSet != 0) {
            area.setItems({Constants::getItemTypeForZ(kind.itemToSet, levelZ)});
        }
        if (kind.hasPatternToSet) {
            area.setPattern(kind.patternToSet);
        }
    }
    counts[kind.ruleName] += 1;
    world.foeKindNames[z][area.pos.y][area.pos.x] = kind.ruleName;
    if (verbosity > 4) {
        Kit::log("%s has foe kind %s, amount %.2f, difficulty %.2f, %s", area.pos.desc().c_str(),
                 kind.ruleName.c_str(), static_cast<double>(amount), static_cast<double>(difficulty),
                 added.c_str());
    }
    if (verbosity > 5) {
        std::string text = "  possible was: ";
        for (const FoeKind* k : kept) {
            text += k->ruleName + ", ";
        }
        if (!fresh.empty()) {
            text += "\n  fresh was: ";
            for (const FoeKind* k : fresh) {
                text += k->ruleName + ", ";
            }
        }
        Kit::log("%s", text.c_str());
    }
}
