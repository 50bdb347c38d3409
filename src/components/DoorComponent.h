#pragma once
// A door on the side of a dungeon room: what opens it, how far the player
// must come, how it slides and its state. The record, built from entity
// data; the doors' behaviour belongs to the door system.

#include <cstdint>

#include "base/Constants.h"
#include "entity/Entity.h"
#include "base/KitTypes.h"

class Area;
class ValTree;
namespace gx {
struct Color3B;
}

class DoorComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 14;

    DoorComponent();  // blank: the data form of an empty tree
    explicit DoorComponent(const ValTree& tree);

    // Blank while it has no opening distance.
    bool empty() const override;
    bool operator==(const DoorComponent& other) const;

    // Door flags (Words::kDoorFlags).
    enum : uint32_t {
        kStayOpen = 1,  // never closes
        kShake = 2,     // opening shakes the screen
    };

    // Per placement: the key or switch that opens it, from the area's door
    // on its side (the nearest straight side when the data gives none); a
    // switch door is locked until the hero holds the switch and is tinted
    // from the switch's colour turned half a circle.
    static void setDataWithPos(uint32_t eid, const ValTree& tree, const V3f& pos, Area& area);
    // The tint of a door: key doors from the key's colour, less saturated
    // while locked; others from the area's rock colour.
    static gx::Color3B getColor(const Area& area, ItemType item, bool locked);

    ItemType item = 0;          // the key or switch item that opens it; 0 ordinary
    bool locked = false;        // "locked"
    bool open = false;          // "open"
    CompassDir dir = kCompassNone;  // "dir": the side of the area it stands on
    float openDistance = 0;     // "openDistance": the player must be nearer
    float closeDistance = 0;    // "closeDistance": it closes at this distance
    V3f movement;               // "movement": closed to open
    V3f placePos;
    V3f basePos;                // the closed position, set at its first step
    double timer = 0;           // seconds left of a running movement
    double duration = 0;        // "duration" of an opening or closing
    bool lockReported = false;
    uint32_t flags = 0;         // "flags", Words::kDoorFlags
    uint64_t categoryOpened = 0;  // "categoryOpened", Words::kFilters
};
