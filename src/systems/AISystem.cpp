// Creature behaviour: the step, waking, counting and killing creatures.
#include "systems/AISystem.h"

#include <cmath>
#include <cstdlib>

#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem_local.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"
#include "systems/RenderSystem.h"

namespace AIBehave {

VozState& vozState()
{
    static VozState state;
    return state;
}

}  // namespace AIBehave

namespace {

// Drops the tiles of the path that the creature has reached: it may cut
// straight to the second tile when the line is clear, and a tile within one
// tile of it is reached together with every tile before it.
void trimPath(System::Ent& ent, AIComponent& ai, const Area& area)
{
    auto& path = ai.path;
    if (ai.pathArea.isValid() && ai.pathArea != area.pos) {
        path.clear();
        return;
    }
    const V3f& pos = ent.position->pos;
    if (path.size() >= 2) {
        const gx::Vec2 second = Area::getTilePos(path[1].first, path[1].second);
        if (CollisionSystem::isClearLine(ent, pos, V3f(second.x, second.y, 0.0f))) {
            path.erase(path.begin());
        }
    }
    const V3f& block = Area::blockSize;
    bool trimmed = true;
    while (trimmed && !path.empty()) {
        trimmed = false;
        for (size_t i = 0; i < path.size(); ++i) {
            const gx::Vec2 centre = Area::getTilePos(path[i].first, path[i].second);
            if (std::fabs(centre.x - pos.x) <= block.x && std::fabs(centre.y - pos.y) <= block.y) {
                path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                trimmed = true;
                break;
            }
        }
    }
}

// The hard-coded minds by mood number. Each family wires its own line in.
void runMood(System::Ent& ent, MoodType mood)
{
    switch (mood) {
    case kMoodAlert: AIBehave::moodAlert(ent); break;
    case kMoodOffscreen: AIBehave::moodOffscreen(ent); break;
    case kMoodExplode: AIBehave::moodExplode(ent); break;
    case kMoodBoomerang: AIBehave::moodBoomerang(ent); break;
    case kMoodBoomerangIn: AIBehave::moodBoomerangIn(ent); break;
    case kMoodCrow: AIBehave::moodCrow(ent); break;
    case kMoodBirds: AIBehave::moodBirds(ent); break;
    case kMoodScan: AIBehave::moodScan(ent); break;
    case kMoodVoz:
        AIBehave::moodVoz(ent);
        break;
    default:
        Kit::log("No mood function defined: %d", mood);
        break;
    }
}

// Runs one creature for the step (the tick's per-creature part).
void runCreature(double dt, System::Ent& ent, const Area& area, int verbosity)
{
    AIComponent& ai = *ent.ai;
    const int dirBefore = ai.dir;

    ai.elapsed += dt;
    if (ai.delay == 0 && ai.timer >= 0) {
        ai.timer -= dt;
        if (ai.timer < 0) {
            ai.timer = AIComponent::kTimerRanOut;
        }
    }
    ai.spawnCount = 0;
    if (ai.target != 0 && !Entity::exists(ai.target)) {
        ai.target = 0;
    }
    if (!ai.path.empty()) {
        trimPath(ent, ai, area);
    }

    if ((ai.flags & AIComponent::kDormant) == 0) {
        if (ai.mood != kMoodTree) {
            runMood(ent, ai.mood);
        } else if (ai.behavior->isValid()) {
            ai.delay -= dt;
            if (ai.delay <= 0) {
                ai.delay = 0;
                AIBehave::behave(dt, ent, *ai.behavior, verbosity, "root");
            }
        }
    }

    AISystem::applyInput(ent, dirBefore != kCompassNone);
}

}  // namespace

void AISystem::tick(double step)
{
    const bool paused = Game::isPaused();
    const int verbosity = RenderSystem::getVerbosity();
    const Area& area = Area::area();

    const int age = std::max(0, Tick::getTick() - area.createdTick);
    const int tileRand = Blocks::empty() ? 0 : Blocks::getRand1(area.pos, 0, 0);
    // The creatures draw by the area's age; the world's sequence is kept.
    const Kit::DrandIndexGuard keep(static_cast<unsigned>(age + tileRand));

    // A creature's step may add or remove creatures (spawns, removals):
    // walk by index over the live list and re-read its size every time.
    const auto& eids = Entity::getAll(AIComponent::cid);
    for (size_t i = 0; i < eids.size(); ++i) {
        System::Ent ent(eids[i]);
        if (ent.ai->empty() || ent.position->empty()) {
            continue;
        }
        if (paused && (ent.ai->flags & AIComponent::kRunWhilePaused) == 0) {
            continue;
        }
        runCreature(step, ent, area, verbosity);
    }
}

void AISystem::applyInput(System::Ent& ent, bool force)
{
    if (ent.input->empty() || ent.ai->empty() || (ent.ai->flags & AIComponent::kVectorMovement) != 0) {
        return;
    }
    AIComponent& ai = *ent.ai;
    ai.dir = ent.input->adjustDir(static_cast<CompassDir>(ai.dir));
    if (ai.dir != kCompassNone || force) {
        ent.input->setButtonDown(static_cast<CompassDir>(ai.dir), true);
    }
}

namespace {

// The wake-up's end: the creature runs again and its blocker goes.
void finishWaking(uint32_t eid)
{
    auto* ai = static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, eid));
    if (ai == nullptr || ai->empty()) {
        return;
    }
    ai->flags &= ~AIComponent::kDormant;
    Area::area().deleteEntity(ai->target);
    ai->target = 0;
}

}  // namespace

bool AISystem::wakeDormant(System::Ent& ent)
{
    if (ent.ai->empty() || (ent.ai->flags & AIComponent::kDormant) == 0) {
        return false;
    }
    Sprite* sprite = ent.render->sprite;
    const uint32_t eid = ent.eid;
    if (sprite != nullptr) {
        if (sprite->getNumberOfRunningActions() != 0 || sprite->isScheduled("wakeDormant")) {
            return true;
        }
        // On the sprite's own scheduler: dropped together with the sprite.
        sprite->scheduleOnce([eid](float) { finishWaking(eid); }, 1.0f, "wakeDormant");
        return true;
    }
    // Without a sprite the clock keeps the wake-up, for this very entity (a
    // second touch meanwhile only queues the same harmless end again).
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [eid, stamp]() {
            if (Entity::getStamp(eid) == stamp) {
                finishWaking(eid);
            }
        },
        1.0f);
    return true;
}

bool AISystem::isAlive(const System::Ent& ent)
{
    if ((ent.health->flags & HealthComponent::kNoLock) != 0) {
        return false;
    }
    return ent.health->empty() || ent.health->hp > 0;
}

bool AISystem::isAliveAndActive(const System::Ent& ent)
{
    if (ent.health->empty() || (ent.ai->flags & AIComponent::kDormant) != 0) {
        return false;
    }
    if ((ent.health->flags & (HealthComponent::kInstantRecharge | HealthComponent::kNoLock)) != 0) {
        return false;
    }
    if ((ent.collision->flags & CollisionComponent::kUntargetable) != 0) {
        return false;
    }
    return ent.health->hp > 0;
}

int AISystem::countLive(uint64_t mask)
{
    int live = 0;
    for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
        const HealthComponent& health = System::Ent::getHealth(eid);
        if ((System::Ent::getCollision(eid).baseCategory & mask) == 0 ||
            (health.flags & HealthComponent::kNoLock) != 0) {
            continue;
        }
        if (health.empty() || health.hp > 0) {
            ++live;
        }
    }
    return live;
}

void AISystem::killAll(uint64_t mask, uint32_t except)
{
    // Deaths remove entities and may spawn others: walk a copy.
    const std::vector<uint32_t> eids = Entity::getAll(AIComponent::cid);
    for (uint32_t eid : eids) {
        if (eid == except || !Entity::exists(eid)) {
            continue;
        }
        const HealthComponent& health = System::Ent::getHealth(eid);
        auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
        if (health.empty() || health.hp <= 0 || collision == nullptr || (collision->baseCategory & mask) == 0 ||
            (health.flags & HealthComponent::kNoLock) != 0) {
            continue;
        }
        collision->flags &= ~CollisionComponent::kNoRemove;
        HealthSystem::forceChangeHP(eid, -health.hp, 0);
    }
}

uint32_t AISystem::findStrongest(uint64_t mask)
{
    uint32_t strongest = 0;
    int32_t best = 0;
    for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
        const HealthComponent& health = System::Ent::getHealth(eid);
        if (health.hp <= 0 || (System::Ent::getCollision(eid).baseCategory & mask) == 0) {
            continue;
        }
        if (strongest == 0 || health.maxHp > best) {
            strongest = eid;
            best = health.maxHp;
        }
    }
    return strongest;
}

void AISystem::clear()
{
    AIBehave::VozState& voz = AIBehave::vozState();
    voz.debug = nullptr;  // the scene owns it
    voz.path.clear();
    voz.pathAreaPos = V3i(0, 0, 0);
}
