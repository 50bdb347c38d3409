// The menu widget's gear mode: moving through the gear screen's groups of
// entries and over its map, and what a selection there redraws.
#include <algorithm>
#include <vector>

#include "area/Area.h"
#include "base/Kit_directions.h"
#include "base/Kit_shapes.h"
#include "flow/Flux.h"
#include "front/Interface.h"
#include "front/Interfaces.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "systems/InputSystem.h"
#include "world/World.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXLayer.h"

namespace {

// Works out where a direction leads on the gear screen and redraws what depends on the selection.
// Both functions read choices as consecutive ranges: equipped items, other active items, passive
// items, and map markers from index T on, so the entries must be pushed in that order. gearMove
// only computes an index; gearSelected expects selection and the cursor's position to be set
// already, and then updates map, cursor, opacities and warp marker.
constexpr int kEquippedColumns = 6;
constexpr int kItemColumns = 11;
constexpr int kWarpMarkerTag = 13;
constexpr int kSlotMarkersFrom = 100;
constexpr int kGearShipLevel = -2;

// The low bound wins when high lies below it, so a column clamped to an empty row (0 to -1) gives
// 0.
int clampTo(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

// The position is parsed from the node's name, its parts separated by blanks; an entry without a
// node gives INVALID, so test isValid before using z.
V3i choicePos(const Choice& choice)
{
    return choice.node != nullptr ? V3i(choice.node->getName(), ' ') : V3i::INVALID;
}

}  // namespace

int Interface::gearMove(bool up, bool down, bool left, bool right)
{
    const int n = static_cast<int>(choices.size());
    const int s = selection;
    if (n == 0 || s < 0 || s >= n || !(up || down || left || right)) {
        return s;
    }
    // Only the first pressed direction counts.
    down = down && !up;
    left = left && !up && !down;
    right = right && !up && !down && !left;
    const int A = Interfaces::getActiveGearCount();
    // Capping E at A keeps the ranges in order: equipped 0 to E-1, active E to A-1, passive A to
    // T-1.
    const int E = std::min(Interfaces::getEquippedGearCount(), A);
    const int T = A + Interfaces::getPassiveGearCount();

    if (s < T) {
        const bool equipped = s < E;
        const bool active = !equipped && s < A;
        const int start = equipped ? 0 : (active ? E : A);
        const int end = equipped ? E - 1 : (active ? A - 1 : T - 1);
        const int c = equipped ? kEquippedColumns : kItemColumns;
        const int col = s - start;
        int to = s;
        if (up && equipped) {
            to = T;
        } else if (up) {
            // With E = 6 and A = 20, up from 19 stays in the active range and gives 8; up from 8
            // (column 2) would give -3, so it enters the equipped row at 2.
            if (s - kItemColumns >= start) {
                to = s - kItemColumns;
            } else {
                const bool toActive = !active && A > E;
                const int first = toActive ? E : 0;
                const int count = toActive ? A - E : E;
                const int w = std::min(count, c);
                to = first + clampTo(col, 0, w - 1);
            }
        } else if (down) {
            if (s + c <= end) {
                to = s + c;
            } else {
                const bool toActive = equipped && A > E;
                const int count = toActive ? A - E : T - A;
                const int w = std::min(c, count);
                // Below the last passive row there is no further group, so the clamp to T - 1
                // lands on the last item: with A = 20 and T = 25, down from 21 gives 24.
                to = clampTo(end + 1 + clampTo(col, 0, w - 1), 0, T - 1);
            }
        } else if (left) {
            to = col % c == 0 ? s : s - 1;
        } else if (right) {
            // The right edge of a row, or the last entry of a group, leads to T, the first map
            // marker.
            to = col % c == c - 1 || s == E - 1 || s == A - 1 || s == T - 1 ? T : s + 1;
        }
        // Without markers T equals n, so a move towards the map is refused here and the selection
        // stays.
        return to >= 0 && to < n ? to : s;
    }

    // From the upper part of the map, up leaves the markers for the first entry.
    if (up && choices[static_cast<size_t>(s)].position.y >= 0.7f) {
        return 0;
    }
    const CompassDir dir = up ? kCompassN : (down ? kCompassS : (left ? kCompassW : kCompassE));
    const gx::Vec2 v = vectorFromCompassDirection(dir);
    const gx::Vec2 from = choices[static_cast<size_t>(s)].position;
    // Probes ever farther in the pressed direction and takes the first marker other than s that is
    // closest to a probe. The divisors turn units into fractions of the screen: for a unit vector
    // east, step 1 reaches 10/420 (about 0.024) and step 8 reaches 80/420 (about 0.19).
    for (int j = 1; j <= 8; ++j) {
        const gx::Vec2 probe = from + gx::Vec2(10.0f * static_cast<float>(j) * v.x / 420,
                                               8.0f * static_cast<float>(j) * v.y / 240);
        int index = -1;
        (void)findClosestChoice(probe, index);
        if (index >= T && index != s) {
            return index;
        }
    }
    // Left with no marker found leaves the map for the last equipped item.
    if (dir == kCompassW && E >= 1) {
        return E - 1;
    }
    return s;
}

void Interface::gearSelected(int old)
{
    const int n = static_cast<int>(choices.size());
    if (selection < 0 || selection >= n) {
        return;
    }
    const int T = Interfaces::getActiveGearCount() + Interfaces::getPassiveGearCount();
    const bool isItem = selection < T;
    // True when the selection crossed between items and markers, in either direction.
    const bool switched = (selection < T) != (old < T);
    const V3i loc = choicePos(choices[static_cast<size_t>(selection)]);
    const V3i first = T < n ? choicePos(choices[static_cast<size_t>(T)]) : V3i::INVALID;
    // The first marker's level stands for the level of the whole map.
    const bool sameLevel = loc.isValid() && first.isValid() && loc.z == first.z;
    const V3i cur = World::getPos();
    std::vector<V3i> dests;
    World::getTeleportDestinations(dests, sameLevel ? loc : cur);
    const bool canWarp = loc.isValid() && loc != cur && loc != Area::area(cur).exitDest &&
                         std::find(dests.begin(), dests.end(), loc) != dests.end() && InputSystem::canUseTeleport() &&
                         InputSystem::canTeleport(cur, loc);
    // A marker on the parent level of the first one counts neither as the same level nor as
    // another, so it keeps the plain map cursor.
    const bool otherLevel = loc.isValid() && first.isValid() && loc.z != first.z &&
                            World::getParentPos(first).z != loc.z;

    Flux::setString("");
    GameScene::setMapZoom(isItem ? 1.0f : 1.5f);
    // A move among the items redraws no map; returning from the markers to the items draws the
    // current position again.
    if (sameLevel) {
        GameScene::drawMap(loc);
    } else if (switched) {
        GameScene::drawMap(cur);
    }

    if (cursor != nullptr) {
        if (otherLevel) {
            const bool ship = loc.z == kGearShipLevel;
            cursor->setSpriteFrame(ship ? "HudWarpSelectorShip.png" : "HudWarpSelectorExt.png");
            cursor->setAnchorPoint(Kit::anchorOffset(cursor, ship ? gx::Vec2(7, -6) : gx::Vec2(0, -4)));
        } else if (isItem) {
            cursor->setSpriteFrame("HudGearSelector.png");
            cursor->setAnchorPoint(gx::Vec2(0.5f, 1));
        } else {
            cursor->setSpriteFrame("HudMapSelector.png");
            cursor->setAnchorPoint(gx::Vec2::ANCHOR_MIDDLE);
        }
        if (!isItem) {
            // The size is read after the frame was chosen because it depends on it. The shift adds
            // to the present position, so the cursor must be placed anew before each call or it
            // would drift.
            const gx::Size size = cursor->getContentSize();
            cursor->setPosition(cursor->getPosition() + gx::Vec2(size.width / 2, size.height / 2));
        }
        if (gx::Node* scene = GameScene::getMainScene()) {
            Sprite* target = cursor;
            const bool big = old == 0 || switched;
            const float size = big ? 8.0f : 1.2f;
            const double duration = big ? (isItem ? 0.3 : 0.5) : 0.2;
            // Dropping the pending locator first lets only the latest of several quick moves play.
            scene->unschedule("gearSelectLocator");
            scene->scheduleOnce(
                [target, size, duration](float) {
                    // The cursor may have been replaced or cleared before this runs; the pointer
                    // is compared first and used only while it is still the widget's cursor.
                    if (Interface::get()->cursor == target) {
                        Anims::positionLocator(target, size, duration);
                    }
                },
                old == 0 ? 0.618f : 0.0f, "gearSelectLocator");
        }
    }

    const uint8_t opacity = isItem ? 255 : 108;
    auto dim = [opacity](gx::Node& node) {
        // A node in the middle of an action keeps its opacity, as a running fade would overwrite
        // the value anyway.
        if (node.getNumberOfRunningActions() == 0) {
            node.setOpacity(opacity);
        }
    };
    for (Choice& choice : choices) {
        if (choice.key > 0 && choice.node != nullptr) {
            Kit::forAllChildren(choice.node, true, dim);
        }
    }
    for (gx::Node* item : extraItems) {
        if (item != nullptr && item->getTag() >= kSlotMarkersFrom) {
            Kit::forAllChildrenAndSelf(item, true, dim);
        }
    }

    gx::Node* warp = findExtraItem(kWarpMarkerTag);
    if (warp != nullptr && cursor != nullptr) {
        gx::Vec2 at = cursor->getPosition() - gx::Vec2(17, 16);
        if (otherLevel) {
            at -= gx::Vec2(5, 7);
        }
        warp->setPosition(at);
        Kit::forAllChildrenAndSelf(warp, true, [](gx::Node& node) {
            // A fade left from the previous selection would raise the opacity again after it is
            // set to 0, so actions stop first.
            node.stopAllActions();
            node.setOpacity(0);
        });
        if (canWarp && !otherLevel) {
            Kit::forAllChildrenAndSelf(warp, true,
                                       [](gx::Node& node) { node.runAction(gx::FadeTo::create(0.618f, 128)); });
        }
    }
}
