// Whether the hero may teleport, and between which areas.
#include "area/Area.h"
#include "base/Constants.h"
#include "play/GameScene.h"
#include "base/KitTypes.h"
#include "components/GearComponent.h"
#include "systems/InputSystem.h"

namespace {
constexpr int kShipZ = -2;
constexpr int kLastLevel = 10;
constexpr int kEndingLevel = 9;

}  // namespace

// Looks at the hero's gear and the current area only; whether a given pair of areas may be joined
// is judged separately by canTeleport.
bool InputSystem::canUseTeleport()
{
    const GearComponent& gear = *GameScene::hero(0)->gear;
    const Area& area = Area::area();
    if (gear.count(kItemTeleport) <= 0) {
        return false;
    }
    // Away from z -2 the area must be complete: a factor of 0.99 still refuses, 1.0 passes.
    if (area.pos.z != kShipZ && area.getCompletionFactor() < 1.0f) {
        return false;
    }
    const int level = Constants::getLevelZ(area.pos.z);
    // Level 10 refuses whatever the hero holds, level 9 only once kItemEnding is in the gear.
    return level != kLastLevel && !(level == kEndingLevel && gear.count(kItemEnding) > 0);
}

bool InputSystem::canTeleport(const V3i& from, const V3i& to)
{
    if (!from.isValid() || !to.isValid() || from == to) {
        return false;
    }
    const bool fromLevel = Constants::isLevel(Constants::getLevelZ(from.z));
    const bool toLevel = Constants::isLevel(Constants::getLevelZ(to.z));
    // An overworld refill area is never joined with a dungeon level.
    if (from.z == 0 && to.z != 0) {
        // The refill test runs only when exactly one end has z 0; two areas at z 0, or two
        // elsewhere, pass.
        return !(toLevel && (Area::area(from).flags & kFlagRefill) != 0);
    }
    if (to.z == 0 && from.z != 0) {
        return !(fromLevel && (Area::area(to).flags & kFlagRefill) != 0);
    }
    return true;
}
