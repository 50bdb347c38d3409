/*
 * Keeps where an entity stands and finds entities by place. A template's position is first read on
 * its own and later shifted to its placement in an area, which also settles height, last position
 * and drawing order. Reads through get fall back to the sprite when there is no position, and the
 * closest search relies on that; the exact searches look at position components alone.
 */
#include "components/PositionComponent.h"

#include <algorithm>

#include "area/Area.h"
#include "base/Constants.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "base/Kit_text.h"
#include "components/RenderComponent.h"
#include "renderer/GXVec2.h"

PositionComponent::PositionComponent()
    : pos(V3f::INVALID), lastPos(V3f::INVALID), area(V3i::INVALID)
{
}

PositionComponent::PositionComponent(const ValTree& tree) : area(V3i::ZERO)
{
    Constants::parseBlockSize(tree.getStr(), pos);
    lastPos = pos;
}

PositionComponent::PositionComponent(const V3f& pos) : pos(pos), lastPos(pos), area(V3i::INVALID)
{
}

PositionComponent::PositionComponent(float x, float y, float z) : PositionComponent(V3f(x, y, z))
{
}

PositionComponent::PositionComponent(const gx::Vec2& pos) : PositionComponent(V3f(pos.x, pos.y, 0.0f))
{
}

bool PositionComponent::empty() const
{
    // Only x is tested, so code that sets y or z alone leaves the component empty.
    return pos.x == V3f::INVALID.x;
}

void PositionComponent::setDataWithPos(uint32_t eid, const ValTree& tmpl, const V3f& placement, Area& area)
{
    if (eid == 0) {
        return;
    }
    // A missing or blank position becomes the origin first, since the placement is added to it
    // below and must not be added to the invalid marker.
    if (Entity::get<PositionComponent>(eid).empty()) {
        Entity::addComponent(cid, eid, new PositionComponent(V3f::ZERO));
    }
    auto* position = static_cast<PositionComponent*>(Entity::getComponent(cid, eid));
    if (position == nullptr || position->empty()) {
        return;  // a dead eid refuses the component
    }
    // The position already held acts as an offset: (8, 0, 0) placed at (100, 50, 0) gives (108,
    // 50, 0). A second call would therefore add its placement on top of the first.
    position->pos = position->pos + placement;
    position->area = area.pos;
    // Must follow the shift, because the tile height is looked up at the final place, and must
    // precede the copy to lastPos, or the jump in z would look like movement. It replaces any z
    // from the template or the placement.
    if (contains(tmpl.getChild("position").getStr(), "ground")) {
        position->pos.z = static_cast<float>(area.getTileMaxZClamped(position->pos));
    }
    // No movement seen in the first step.
    position->lastPos = position->pos;
    const RenderComponent& render = Entity::get<RenderComponent>(eid);
    if (render.full() && render.sprite != nullptr) {
        render.sprite->setGlobalZOrder(RenderComponent::getZOrder(render.zLayer, render.zOffset, position->pos));
    }
}

bool PositionComponent::operator==(const PositionComponent& other) const
{
    // The sizes are compared first because this form of std::equal reads as many links from the
    // other chain as this one has.
    return pos == other.pos && lastPos == other.lastPos && area == other.area &&
           chain.size() == other.chain.size() &&
           std::equal(chain.begin(), chain.end(), other.chain.begin(),
                      [](const Chain& a, const Chain& b) { return a.eid == b.eid && a.offset == b.offset; });
}

void PositionComponent::get(uint32_t eid, V3f& out)
{
    get(Entity::get<PositionComponent>(eid), Entity::get<RenderComponent>(eid), out);
}

void PositionComponent::get(const PositionComponent& position, const RenderComponent& render, V3f& out)
{
    if (position.full()) {
        out = position.pos;
        return;
    }
    // Without a position the sprite tells where the entity stands (in game
    // units); a render component without a sprite stands at the origin. z is
    // left as it was.
    if (render.sprite == nullptr) {
        out.x = 0.0f;
        out.y = 0.0f;
        return;
    }
    // Sprite positions are scaled by the pixel factor: with a factor of 3, a sprite at x 300
    // stands at 100.
    const float pixel = static_cast<float>(Kit::pixel());
    out.x = render.sprite->getPosition().x / pixel;
    out.y = render.sprite->getPosition().y / pixel;
}

uint32_t PositionComponent::findClosest(const std::vector<uint32_t>& eids, const V3f& point)
{
    uint32_t closest = 0;
    // Also the search's reach: entities 9999 or more units away are never chosen, and the answer
    // is then 0. On a tie the earlier eid in the list wins.
    float best = 9999.0f;
    for (uint32_t eid : eids) {
        V3f at;
        get(eid, at);
        // Height is ignored, so an entity straight above the point has distance 0.
        const float distance = gx::Vec2(at.x - point.x, at.y - point.y).length();
        if (distance < best) {
            best = distance;
            closest = eid;
        }
    }
    return closest;
}

uint32_t PositionComponent::findEid(const V3f& point)
{
    for (uint32_t eid : Entity::getAll(cid)) {
        // Compares for equality with no search radius, so the point should be one taken from a
        // position, not a nearby estimate.
        if (Entity::get<PositionComponent>(eid).pos == point) {
            return eid;
        }
    }
    return 0;
}

void PositionComponent::findEids(const V3f& point, std::vector<uint32_t>& out)
{
    for (uint32_t eid : Entity::getAll(cid)) {
        if (Entity::get<PositionComponent>(eid).pos == point) {
            out.push_back(eid);
        }
    }
}
