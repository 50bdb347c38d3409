#pragma once
// A door on the side of a dungeon room: what opens it, how far the player
// must come, how it slides and its state. The record, built from entity
// data; the doors' behaviour belongs to the door system.

#include <cstdint>

#include "Constants.h"
#include "Entity.h"
#include "KitTypes.h"

class ValTree;

class DoorComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 14;

    DoorComponent();  // blank: the data form of an empty tree
    explicit DoorComponent(const ValTree& tree);

    // Blank while it has no opening distance.
    bool empty() const override;
    bool operator==(const DoorComponent& other) const;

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
