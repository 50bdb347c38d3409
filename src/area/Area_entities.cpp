// What the area's scene owns: its entities, its loose nodes, its masks and
// the sprites it keeps for later visits; deleting them now, later or all at
// once when the scene ends.
//
// Entity ids are reused at once, lowest first, so every call queued for
// later remembers the entity's stamp (Entity::getStamp) and does nothing
// when another entity has taken the id in between.
#include "area/Area.h"

#include <algorithm>
#include <cmath>

#include "world/AreaPatterns.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "services/Kit_sound.h"
#include "look/Sprites.h"
#include "entity/System.h"
#include "play/Tick.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

namespace {

constexpr size_t kMaxSavedSprites = 1024;

// Destroys the entity before the next step, unless the id has been taken
// by another entity by then.
void destroyBeforeNextTick(uint32_t eid)
{
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [eid, stamp]() {
            if (stamp != 0 && Entity::getStamp(eid) == stamp) {
                System::Ent::destroyNow(eid);
            }
        },
        0.0f);
}

}  // namespace

// ---- deleting entities -------------------------------------------------------------------

bool Area::releaseEntity(uint32_t eid)
{
    const auto it = std::find(entities.begin(), entities.end(), eid);
    if (it != entities.end()) {
        entities.erase(it);
    } else if (System::Ent::getName(eid).owner == 0) {
        return false;
    }
    destroyBeforeNextTick(eid);
    return true;
}

bool Area::deleteEntity(uint32_t eid)
{
    return eid != 0 && releaseEntity(eid);
}

void Area::deleteEntity(uint32_t eid, float delay)
{
    if (eid == 0) {
        return;
    }
    const V3i scenePos = pos;
    const int sceneTick = createdTick;
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [eid, scenePos, sceneTick, stamp]() {
            Area& current = Area::area();
            // Only the scene that asked, and only the entity it meant.
            if (current.pos != scenePos || current.createdTick != sceneTick || stamp == 0 ||
                Entity::getStamp(eid) != stamp) {
                return;
            }
            current.deleteEntity(eid);
        },
        delay);
}

bool Area::deleteChildren(uint32_t eid)
{
    if (eid == 0) {
        return false;
    }
    std::vector<uint32_t> children;
    NameComponent::findAll(children, "", eid, 0);
    bool any = false;
    for (uint32_t child : children) {
        any = releaseEntity(child) || any;
    }
    return any;
}

// ---- tearing the scene down -------------------------------------------------------------

void Area::deleteEntities()
{
    if (!active) {
        return;
    }
    active = false;
    // The player's buttons follow the area being left: at the smith the
    // saved slots come back; elsewhere what no longer works comes off and
    // the bench gives its ingredients back.
    GearComponent& gear = Entity::getWritable<GearComponent>(Game::getMyPlayerEid(0));
    if (gear.full()) {
        if (pattern == kPatternShipSmith) {
            gear.loadEquipment(Area::area());
            for (int slot = 0; slot < 6; ++slot) {
                GameScene::setItemImage(slot, gear.equipped[static_cast<size_t>(slot)]);
            }
        } else {
            for (int slot = 0; slot < 6; ++slot) {
                gear.autoUnequipItem(slot);
            }
            gear.reEquipCrafting(0);
            gear.reEquipCrafting(1);
        }
    }
    const std::vector<unsigned> owned = std::move(entities);
    entities.clear();
    for (unsigned eid : owned) {
        System::Ent::destroyNow(eid);
    }
    if (ambienceId >= 0) {
        Kit::stopSound(ambienceId);
        ambienceId = -1;
    }
    clearSprites();
    deleteMasks();
}

void Area::clearSprites()
{
    void* const key = reinterpret_cast<void*>(static_cast<uintptr_t>(pos.hashVP()));
    std::vector<gx::Node*> found;
    for (gx::Node* parent : {static_cast<gx::Node*>(GameScene::getMainScene()),
                             static_cast<gx::Node*>(GameScene::getMainLayer())}) {
        if (parent == nullptr) {
            continue;
        }
        for (gx::Node* child : parent->getChildren()) {
            if (child->getUserData() == key) {
                found.push_back(child);
            }
        }
    }
    for (gx::Node* node : found) {
        // Pooled sprites go back to the pool and stay attached; anything
        // else leaves the scene.
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (sprite != nullptr && sprite->getSpritesIndex() != 0) {
            Sprites::unget(sprite);
        } else {
            node->removeFromParentAndCleanup(true);
        }
    }
}

void Area::deleteMasks()
{
    bool released = false;
    for (gx::Node** mask : {&reflectionMask, &shadowMask}) {
        if (*mask != nullptr) {
            (*mask)->removeFromParentAndCleanup(true);
            (*mask)->release();
            *mask = nullptr;
            released = true;
        }
    }
    groundTex.clear();
    gx::Director* director = gx::Director::getInstance();
    if (released && director != nullptr && director->getTextureCache() != nullptr) {
        director->getTextureCache()->removeUnusedTextures();
    }
}

void Area::invalidateCollisionComponents()
{
    for (unsigned eid : entities) {
        CollisionComponent* collision =
            static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
        if (collision != nullptr) {
            collision->category = 0;
            collision->mask = 0;
            collision->size = V3f();
        }
    }
}

// ---- finding entities -------------------------------------------------------------------

void Area::getEntities(std::vector<unsigned>& out, const V3f& p) const
{
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        const PositionComponent& position = System::Ent::getPosition(eid);
        const RenderComponent& render = System::Ent::getRender(eid);
        if (position.empty() && render.empty()) {
            continue;
        }
        // Without a position the sprite tells where the entity stands, in x
        // and y only.
        V3f at(p.x, p.y, p.z);
        PositionComponent::get(position, render, at);
        if (at.x == p.x && at.y == p.y && at.z == p.z) {
            out.push_back(eid);
        }
    }
}

void Area::getEntities(std::vector<unsigned>& out, int x, int y) const
{
    const gx::Vec2 tile = getTilePos(x, y);
    getEntities(out, V3f(tile.x, tile.y, 0.0f));
}

// ---- remembered sprites -----------------------------------------------------------------

void Area::pushSavedSprite(const SavedSprite& s)
{
    if (savedSprites.size() >= kMaxSavedSprites || size.x <= 0 || size.y <= 0) {
        return;
    }
    const float across = std::fabs(s.position.x - size.x / 2) / size.x;
    const float up = s.position.y / size.y;
    if (across <= 0.5f && up >= 0.0f && up <= 1.0f) {
        savedSprites.push_back(s);
    }
}
