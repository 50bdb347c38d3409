// The player's starting place in the current area.
#include "world/World.h"

#include "area/Area.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "systems/InputSystem.h"
#include "systems/MoveSystem.h"

namespace {

// Puts the player on a standing place in the current area and sets up the waking scene. A tile
// position is the first guess; area flags, the pattern and playback mode shift it before
// MoveSystem settles the spot and the floor height is read there. A player who wakes lying down
// gets the matching pose, and the entity named "Voz" then wakes too, with a mood change scheduled
// for later.
constexpr PatternType kPatternEntrance02 = 73;
constexpr uint32_t kInputLyingDown = 512;
constexpr uint32_t kRenderAnimOverridable = 4;

bool hasAllFlags(const Area& area, uint64_t flags)
{
    return (area.flags & flags) == flags;
}

}  // namespace

// Three separate reasons suffice: an area that is neither the start nor a refill area, a negative
// level except -2, or an extra level. So z = -3 qualifies even with the refill flag.
bool World::playbackStartsLower(const Area& area)
{
    const bool atStart = area.pos == getStartPos(area.pos.z);
    return (!atStart && !hasAllFlags(area, kFlagRefill)) || (area.pos.z < 0 && area.pos.z != -2) ||
           Constants::isExtraLevel(area.pos.z);
}

void World::setValidPlayerPosition(System::Ent& e)
{
    Area& area = Area::area();
    const gx::Vec2 middle = Area::getTilePos(10, 9);
    V3f q(middle.x, middle.y, 0);
    const bool wakesInEntrance = hasAllFlags(area, kFlagSwordless | kFlagEntrance);
    if (hasAllFlags(area, kFlagRefill)) {
        q.y -= 32;
    } else if (wakesInEntrance) {
        q.x -= 12;
        q.y -= 5 * Area::blockSize.y;
    } else if (area.pattern == kPatternEntrance02) {
        q.y -= 78;
    }
    // Adds to the shift chosen above: an area with kPatternEntrance02 ends up 78 + 78 = 156 lower
    // in y than the middle tile.
    if (InputSystem::getPlaybackMode() == kPlaybackPlay && playbackStartsLower(area)) {
        q.y -= 78;
    }
    if (e.position->empty()) {
        return;
    }
    e.position->pos.x = q.x;
    e.position->pos.y = q.y;
    MoveSystem::setAnyValidPosition(e.eid, e.move->mask | CollisionComponent::kFoe, false, V3f(0, 0, 0));
    // Read after the position search, because the height must belong to the final x and y. Setting
    // lastPos.z too leaves no vertical step between the two positions.
    const float top = static_cast<float>(area.getTileMaxZ(e.position->pos));
    e.position->pos.z = top;
    e.position->lastPos.z = top;

    const bool lyingDown =
        wakesInEntrance || (hasAllFlags(area, kFlagHome) && GameScene::getMapPositions().size() <= 1);
    if (lyingDown) {
        if (e.input->full()) {
            e.input->flags |= kInputLyingDown;
        }
        if (e.render->full()) {
            e.render->setAnimation("lyingDown", 0, "", 0);
        }
        if (e.shadow().full()) {
            e.shadow().offsetY = 9;
        }
    }

    const uint32_t voz = NameComponent::find("Voz", 0, 0);
    System::Ent companion(voz);
    if (voz == 0 || companion.position->empty()) {
        return;
    }
    if (companion.render->full()) {
        companion.render->flipX = false;
    }
    if (!lyingDown) {
        return;
    }
    if (companion.ai->full()) {
        companion.ai->setMood(kMoodTree);
    }
    if (companion.render->full()) {
        companion.render->setAnimation("wake", 0, "idle", -1);
        companion.render->flags &= ~kRenderAnimOverridable;
    }
    // The callback holds the id and stamp instead of a component reference, and changes the mood
    // only if the stamp still matches when it runs.
    const uint64_t stamp = Entity::getStamp(voz);
    Tick::scheduleBeforeTick(
        [voz, stamp] {
            AIComponent& ai = Entity::getWritable<AIComponent>(voz);
            if (Entity::getStamp(voz) == stamp && ai.full()) {
                ai.setMood(kMoodVoz);
            }
        },
        5.0f);
}
