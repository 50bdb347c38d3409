// The slide to the next area: the scene being left moves one screen away from
// the way the hero goes, so the next area can be built where this one stood
// while the camera glides across. It touches the heroes, the free entities,
// the scene's loose nodes and the ambient loops, so it lives with the play
// scene.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "base/Kit_directions.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/DoorComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

namespace {

// The design screen is 420 by 240: a vertical slide moves the design height.
constexpr float kSlideHeightRatio = 0.5714286f;

// The key of Words::kBackgroundStyles that restacks (the ground ones are Area.h's).
constexpr BackgroundStyle kBackgroundFog1 = 3;

// One slide's walk: who owns whom, read once, and who has moved already.
struct SlideRun {
    Area& area;
    CompassDir dir;
    gx::Vec2 d;
    // (owner, owned) pairs sorted by owner.
    std::vector<std::pair<uint32_t, uint32_t>> owned;
    std::vector<uint32_t> moved;  // sorted
};

bool markMoved(SlideRun& s, uint32_t eid)
{
    const auto it = std::lower_bound(s.moved.begin(), s.moved.end(), eid);
    if (it != s.moved.end() && *it == eid) {
        return false;
    }
    s.moved.insert(it, eid);
    return true;
}

bool namedAs(const System::Ent& e, const char* name)
{
    return e.name().full() && e.name().name == name;
}

void moveEntity(SlideRun& s, uint32_t eid)
{
    // An entity owned twice over, or listed and owned, still moves once.
    if (eid == 0 || !markMoved(s, eid)) {
        return;
    }
    Area& area = s.area;
    System::Ent e(eid);
    const CompassDir dir = s.dir;
    const gx::Vec2& d = s.d;
    Sprite* sprite = e.render->sprite;

    if (e.ai->full() && e.health->hp > 0) {
        area.saveName(e, false);
    }
    // A foe that reaches over the edge would show in the incoming area.
    if (sprite != nullptr && e.ai->full() && (e.collision->baseCategory & CollisionComponent::kFoe) != 0 &&
        !area.isWithinMargin(e.position->pos, e.collision->size) && !GameScene::isFreeEid(eid)) {
        sprite->setVisible(false);
    }
    // The margin cells on the side the new area comes in from.
    if (sprite != nullptr && e.position->full() && e.ai->empty() && !GameScene::isHero(eid) &&
        !GameScene::isFreeEid(eid)) {
        int tx = 0;
        int ty = 0;
        Area::getTilePos(e.position->pos, tx, ty);
        const bool ahead = (dir == kCompassW && tx >= -Area::tileMarginX0 && tx <= -1) ||
                           (dir == kCompassE && tx >= area.width && tx <= area.width + Area::tileMarginX1 - 1) ||
                           (dir == kCompassS && ty >= -Area::tileMarginY0 && ty <= -1) ||
                           (dir == kCompassN && ty >= area.height && ty <= area.height + Area::tileMarginY1 - 1);
        if (ahead) {
            sprite->setVisible(false);
        }
    }
    if (e.position->full()) {
        // Both, so nothing is interpolated across the jump.
        e.position->pos += V3f(d.x, d.y, 0);
        e.position->lastPos = e.position->pos;
    } else if (sprite != nullptr) {
        sprite->setPosition(sprite->getPosition() + d);
    }
    if (e.door().full()) {
        e.door().basePos += V3f(d.x, d.y, 0);
    }
    if (e.dialogue().full() && e.dialogue().layer != nullptr) {
        e.dialogue().layer->setPosition(e.dialogue().layer->getPosition() + d);
    }
    if (sprite != nullptr) {
        // The incoming area's ground must draw above the outgoing one's.
        if (area.groundStyle == kGroundTiles1 && d.y != 0 && sprite->getGlobalZOrder() < 0) {
            sprite->setGlobalZOrder(sprite->getGlobalZOrder() + (d.y > 0 ? -0.1f : 0.1f));
        } else if ((area.groundStyle == kGroundImage1 || area.groundStyle == kGroundImage2) && d.y != 0 &&
                   namedAs(e, "Ground")) {
            sprite->setGlobalZOrder(sprite->getGlobalZOrder() - 0.1f);
        } else if (area.groundStyle == kGroundDirt1 && namedAs(e, "Ground")) {
            sprite->setGlobalZOrder(sprite->getGlobalZOrder() - 1.0f);
        }
        if (area.bgStyle == kBackgroundFog1 && namedAs(e, "BgGradients")) {
            Kit::forAllChildren(sprite, true,
                                [](gx::Node& n) { n.setGlobalZOrder(n.getGlobalZOrder() - 1.0f); });
        }
    }
    const auto first = std::lower_bound(s.owned.begin(), s.owned.end(), std::make_pair(eid, 0u));
    // Recursion may grow `moved` but never `owned`, so the range stays valid.
    for (auto it = first; it != s.owned.end() && it->first == eid; ++it) {
        moveEntity(s, it->second);
    }
}

}  // namespace

void Area::moveEntities(CompassDir dir, float duration)
{
    if (dir == kCompassNone) {
        dir = kCompassN;
    }
    const gx::Vec2 v = vectorFromCompassDirection(oppositeCompassDirection(dir));
    const float w = gx::Director::getInstance()->getWinSize().width;
    SlideRun s{*this, dir, gx::Vec2(v.x * w, v.y * w * kSlideHeightRatio), {}, {}};
    for (uint32_t eid : Entity::getAll(NameComponent::cid)) {
        const auto* name = static_cast<const NameComponent*>(Entity::getComponent(NameComponent::cid, eid));
        if (name != nullptr && name->owner != 0) {
            s.owned.emplace_back(name->owner, eid);
        }
    }
    std::sort(s.owned.begin(), s.owned.end());
    s.moved.reserve(entities.size() + GameScene::_heroEids.size() + GameScene::_freeEids.size() + s.owned.size());

    // Saving names may not touch these lists, but copies keep the walk safe.
    const std::vector<unsigned> owned = entities;
    for (uint32_t eid : owned) {
        moveEntity(s, eid);
    }
    const std::vector<uint32_t> heroes = GameScene::_heroEids;
    for (uint32_t eid : heroes) {
        moveEntity(s, eid);
    }
    const std::vector<uint32_t> frees = GameScene::_freeEids;
    for (uint32_t eid : frees) {
        moveEntity(s, eid);
    }
    if (gx::Node* layer = GameScene::getMainLayer()) {
        for (gx::Node* child : layer->getChildren()) {
            if (child->getUserData() != nullptr) {
                child->setPosition(child->getPosition() + s.d);
            }
        }
    }
    for (gx::Node* mask : {reflectionMask, shadowMask}) {
        if (mask != nullptr) {
            mask->setPosition(mask->getPosition() + s.d);
        }
    }
    // The camera starts where the old scene now stands, so nothing jumps on
    // screen, and glides back over the new area; the outside camera's own
    // lean is undone over the same time, from the next frame on.
    Lens::pushEffect(new Lens::Slide(duration, V3f(s.d.x, s.d.y, 1), V3f(0, 0, 1), 0));
    const V3f& c = Lens::getCameraPos();
    const V3f nudge(v.x != 0 ? 2 * c.x : 0, v.y != 0 ? 2 * c.y : 0, 0);
    Tick::scheduleAfterUpdate(
        [duration, nudge] { Lens::pushEffect(new Lens::NudgeOutside(duration, nudge, V3f(0, 0, 0), 0)); });
    Anims::fadeEntities(*this, duration);
    GameScene::moveLoops(s.d);
}
