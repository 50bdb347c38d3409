#pragma once
// Where an entity is in the current area: its position in world units, its
// position at the end of the previous step (drawing interpolates between
// the two; systems compare them to know whether it moved), the area it was
// placed in, and the entities it carries along at fixed offsets.

#include <cstdint>
#include <vector>

#include "entity/Entity.h"
#include "base/KitTypes.h"

class Area;
class RenderComponent;
class ValTree;
namespace gx {
class Vec2;
}

class PositionComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 3;

    // A carried entity, kept at the owner's position plus offset. Links are
    // the same link when their eids are equal, whatever their offsets.
    struct Chain {
        Chain(uint32_t eid) : eid(eid) {}
        Chain(uint32_t eid, const V3f& offset) : eid(eid), offset(offset) {}
        bool operator==(const Chain& other) const { return eid == other.eid; }
        bool operator!=(const Chain& other) const { return eid != other.eid; }
        bool operator==(uint32_t other) const { return eid == other; }
        bool operator!=(uint32_t other) const { return eid != other; }

        uint32_t eid;  // 0: a link that is skipped
        V3f offset;
    };

    PositionComponent();  // blank: x is -9876
    // The tree's value text as x,y,z; a number ending in "b" counts tiles.
    explicit PositionComponent(const ValTree& tree);
    explicit PositionComponent(const V3f& pos);
    PositionComponent(float x, float y, float z);
    explicit PositionComponent(const gx::Vec2& pos);

    bool empty() const override;
    bool operator==(const PositionComponent& other) const;

    // Places an entity built from a template: one without a position gets
    // one at the origin, then the placement is added (a template's
    // "position" is an offset from it), the area recorded, z put on the
    // tile's height when that "position" text says "ground", and its sprite
    // drawn at the order of the new place. Nothing for eid 0.
    static void setDataWithPos(uint32_t eid, const ValTree& tmpl, const V3f& placement, Area& area);

    // The entity's position; for an entity without one, the x and y of its
    // sprite in game pixels, with z left as it was.
    static void get(uint32_t eid, V3f& out);
    static void get(const PositionComponent& position, const RenderComponent& render, V3f& out);
    // The eid of the list whose x,y lies nearest the point, the first on a
    // tie; 0 when the list is empty or nothing is nearer than 9999.
    static uint32_t findClosest(const std::vector<uint32_t>& eids, const V3f& point);
    // The entities standing exactly on the point, in attachment order.
    static uint32_t findEid(const V3f& point);
    static void findEids(const V3f& point, std::vector<uint32_t>& out);

    V3f pos;
    V3f lastPos;
    std::vector<Chain> chain;
    V3i area;
};
