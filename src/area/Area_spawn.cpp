// Entities the area makes while the game runs: the fires that burning things
// leave, and creatures made from their profiles.
#include "area/Area.h"

#include <string>

#include "world/Blocks.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "base/Kit_numbers.h"
#include "world/Maze.h"
#include "look/Profile.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"

uint32_t Area::createFire(const V3f& at, int damage, uint64_t category)
{
    const uint32_t eid = autoEntity("FireSmart", at);
    auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
    if (collision != nullptr) {
        collision->category = category;
        collision->baseCategory = category;
        collision->damage = damage;
        collision->baseDamage = damage;
    }
    return eid;
}

uint32_t Area::createAI(const std::string& name, const V3f& at, bool place, uint32_t spawner, int index,
                        float intelligence, float difficulty, float drop)
{
    (void)drop;
    if (name.empty()) {
        return 0;
    }
    Profile* profile = Profile::get(name);
    if (profile == nullptr || profile->empty()) {
        return 0;
    }
    const int level = Constants::getLevelZ(pos.z);
    if (intelligence < 0) {
        intelligence = pos.z == 0 ? World::getMaze(0).getDifficulty(pos.x, pos.y) : static_cast<float>(level) / 10.0f;
    }
    if (difficulty < 0) {
        difficulty = pos.z == 0 ? intelligence : static_cast<float>(level - 1) / 9.0f;
    }
    intelligence = clampf01(intelligence);
    difficulty = clampf01(difficulty);

    // The skin differs from one creature of a kind to the next.
    const float skinRandom = width > 0 ? Blocks::getRand1f(pos, index % width, index / width + 1) : 0.0f;
    const uint32_t eid = createBeing(name, at, place, intelligence, difficulty, skinRandom);
    if (eid == 0) {
        return 0;
    }
    System::Ent being(eid);
    if (being.ai->full() && (System::Ent::getAI(spawner).flags & AIComponent::kRunWhilePaused) != 0) {
        being.ai->flags |= AIComponent::kRunWhilePaused;
    }

    if (being.profile->getInt("eid.free", 0) == 1) {
        GameScene::addFreeEid(eid);
    } else {
        entities.push_back(eid);
    }
    if (place && (being.move->flags & MoveComponent::kNoGravity) == 0 && being.position->pos.z == 0.0f) {
        being.position->pos.z = static_cast<float>(getTileMaxZ(being.position->pos));
        being.position->lastPos = being.position->pos;
    }
    if (!being.attack->empty()) {
        being.attack->createCollision(spawner);
    }
    ++createdNames[name];
    return eid;
}
