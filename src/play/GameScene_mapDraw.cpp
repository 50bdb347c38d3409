// The map of the current level: the small map of the head-up display, made
// of pooled nodes so that its frequent redraws make none, and the whole
// level in the gear menu. Rooms and their door joins and locks, points of
// note, the hero, teleport destinations and a located boss.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Dungeon.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/GameScene_local.h"
#include "base/Kit_directions.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "look/Kit_sprites.h"
#include "base/Kit_text.h"
#include "world/Maze.h"
#include "look/Sprites.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "components/DoorComponent.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "scene/GXLayer.h"
#include "systems/InputSystem.h"
#include "text/GXLabel.h"

using namespace GameSceneLocal;

namespace {

// Null means the map is drawn for the head-up display, anything else that it is drawn into that
// node. It is not retained, so it has to outlive its use here or be replaced through setMap.
gx::Node* mapParent = nullptr;
gx::Vec2 mapCenter;
gx::Vec2 mapRadius;
float mapZoom = 1.0f;
// Valid once the locator has been started for the present bossPos, which keeps later redraws from
// starting another. It holds the cell as drawn, clamped to the window.
V3i mapShownBossPos = V3i::INVALID;

// The head-up display's nodes by draw index; only ever grow.
std::map<unsigned, Sprite*> mapSprites;
// The next pool entry to use. It goes back to 0 at each redraw, so the same nodes are handed out
// again in the same order.
unsigned mapSpriteIndex = 0;
std::map<unsigned, gx::Label*> mapLabels;
unsigned mapLabelIndex = 0;

const gx::Vec2 kDefaultCenter(47, 14);
const gx::Vec2 kDefaultRadius(5, 2);
// Global draw order, independent of the order of creation: blanks, rooms, hero frame, figures,
// boss. Joins and locks lie tenths above their room, and a room's marker one whole step above it.
constexpr float kBlankZ = 10001;
constexpr float kRoomZ = 10002;
constexpr float kHeroZ = 10003;
constexpr float kFigureZ = 10004;
constexpr float kBossZ = 10011;
constexpr float kMinZoom = 0.5f;
constexpr float kMaxZoom = 2.0f;
constexpr int kShipZ = -2;
// drawMap has two places for these icons; a third would fall on the second one's place.
constexpr int kMaxTeleportIcons = 2;

const gx::Color3B kWhite(255, 255, 255);
const gx::Color3B kBossGreen(0, 255, 0);
const gx::Color3B kRed(255, 0, 0);

// Everything a redraw reads of its mode (head-up display or gear menu) and
// its scale (small or large).
struct Mode {
    // The two flags are set independently: hud follows from a null parent, large from a radius
    // other than zero.
    bool hud = true;
    bool large = false;
    gx::Node* parent = nullptr;
    uint8_t opacity = 255;
    float blinkStep = 0.75f;   // the current room's colour step
    float blinkUnit = 3.0f;    // blinks of the boss and the locks
    float toneDistance = 3;
    uint16_t cameraMask = 1;
    float pixel = 1;
    // Distance between neighbouring cells in map pixels, before scaling by pixel.
    gx::Vec2 pitch{7, 5};
    gx::Vec2 marker{3, 2};
    float labelRise = 1;
    std::string roomSuffix;
    std::string joinSuffix = ".png";
    std::string heroFrame = "HudAnts0.png";
    std::string heroPattern = "HudAnts#.png";
    std::string bossFrame = "HudCurrentRoom.png";
    // The cell drawn at the centre, and the centre.
    V3i middle;
    gx::Vec2 center;
    gx::Vec2 radius;
    V3i parentPos;  // the cell of the level that holds the shown cell

    // Where the node of cell x goes.
    gx::Vec2 at(int x, int y) const
    {
        // With centre (47,14), pitch (7,5) and middle cell (10,8), cell (12,7) goes to (61,9),
        // then times pixel. So middle must be set before this is called.
        return gx::Vec2((center.x + static_cast<float>(x - middle.x) * pitch.x) * pixel,
                        (center.y + static_cast<float>(y - middle.y) * pitch.y) * pixel);
    }
    // 1 on the hero's cell, else fading from 0.618 to 0.25 at toneDistance.
    float tone(int x, int y) const
    {
        const float dx = static_cast<float>(x - parentPos.x);
        const float dy = static_cast<float>(y - parentPos.y);
        const float d = std::sqrt(dx * dx + dy * dy);
        // Cells are whole numbers, so below 0.5 means exactly the hero's cell. At toneDistance 3,
        // a cell one step away gets cos(30 degrees) = 0.866 and so a tone of about 0.57.
        if (d < 0.5f) {
            return 1.0f;
        }
        return mixf(0.25f, 0.618f, std::cos(clampf01(d / toneDistance) * static_cast<float>(M_PI) / 2));
    }
};

void finish(const Mode& mode, gx::Node* node)
{
    // Pooled nodes were hidden at the start of the redraw, so those in use have to be shown again.
    node->setVisible(true);
    node->setCameraMask(mode.cameraMask, true);
    node->setOpacity(mode.opacity);
}

// A sprite of the redraw: the pooled one of this draw index in the head-up
// display's map, else a new one.
Sprite* mapSprite(const Mode& mode, const std::string& frame, const gx::Vec2& position, float z,
                  const gx::Color3B& color = kWhite, bool centred = false)
{
    Sprite* sprite = nullptr;
    // In the gear menu the lookup is skipped and end() is used, which leads to the branch that
    // makes a new sprite.
    auto pooled = mode.hud ? mapSprites.find(mapSpriteIndex) : mapSprites.end();
    if (pooled != mapSprites.end()) {
        sprite = pooled->second;
        Kit::setSpriteFrame(sprite, Kit::hasSpriteframe(frame) ? frame : std::string("Pixel.png"));
        sprite->setPosition(position);
        sprite->setGlobalZOrder(z);
        sprite->setScale(mode.pixel);
        sprite->stopAllActions();
    } else {
        sprite = Kit::spriteBlend(nullptr, frame, true, position, gx::Vec2::ZERO, mode.parent, z, kWhite);
        if (mode.hud) {
            mapSprites[mapSpriteIndex] = sprite;
        }
    }
    ++mapSpriteIndex;
    sprite->setAnchorPoint(centred ? gx::Vec2(0.5f, 0.5f) : gx::Vec2::ZERO);
    sprite->setColor(color);
    finish(mode, sprite);
    sprite->setShader("");
    return sprite;
}

// The text counterpart of mapSprite, with its own pool and index. It does not reset the colour, so
// the caller must set it or a pooled label shows its earlier one.
gx::Label* mapLabel(const Mode& mode, const std::string& text, const gx::Vec2& position, float z)
{
    gx::Label* label = nullptr;
    auto pooled = mode.hud ? mapLabels.find(mapLabelIndex) : mapLabels.end();
    if (pooled != mapLabels.end()) {
        label = pooled->second;
        label->setString(text);
        label->setPosition(position);
        label->setAnchorPoint(gx::Vec2::ZERO);
        label->setGlobalZOrder(z);
        label->stopAllActions();
    } else {
        label = Kit::label(mode.parent, kFontSmall, text, position, gx::Vec2::ZERO, z);
        if (mode.hud) {
            mapLabels[mapLabelIndex] = label;
        }
    }
    ++mapLabelIndex;
    finish(mode, label);
    return label;
}

gx::Action* blinkForever(float seconds)
{
    return gx::RepeatForever::create(gx::Blink::create(seconds, 1));
}

Mode currentMode(const V3i& parentPos, int width)
{
    Mode mode;
    mode.hud = mapParent == nullptr;
    mode.large = mapRadius != gx::Vec2::ZERO;
    mode.parentPos = parentPos;
    mode.pixel = static_cast<float>(Kit::pixel());
    if (mode.hud) {
        mode.parent = mapLayer;
        Sprite* firstHeart = GameScene::getHudHeart(0, false);
        // The map takes over the opacity of the first heart, so it matches the rest of the display
        // as of this redraw.
        mode.opacity = firstHeart != nullptr ? firstHeart->getOpacity() : 255;
        mode.cameraMask = 1;
    } else {
        mode.parent = mapParent;
        mode.opacity = 255;
        mode.blinkStep = 0.5f;
        mode.blinkUnit = 2.0f;
        mode.toneDistance = 7;
        mode.cameraMask = Game::getStringSetting("language", false) == "en" ? mapParent->getCameraMask() : 1;
    }
    if (mode.large) {
        mode.pitch = gx::Vec2(10, 7);
        mode.marker = gx::Vec2(4, 3);
        mode.labelRise = 2;
        mode.roomSuffix = "2";
        mode.joinSuffix = "2.png";
        mode.heroFrame = "HudAntsB0.png";
        mode.heroPattern = "HudAntsB#.png";
        mode.bossFrame = "HudCurrentRoom2.png";
    }
    // A zero vector counts as not given, so a centre of exactly (0,0) cannot be asked for.
    mode.center = mapCenter == gx::Vec2::ZERO ? kDefaultCenter : mapCenter;
    mode.radius = mapRadius == gx::Vec2::ZERO ? kDefaultRadius : mapRadius;
    // A level of at most 8 columns is drawn one cell further left. drawMap adds one column to the
    // teleport icons in the same case, so that those do not move with it.
    if (width <= 8) {
        mode.center.x -= mode.pitch.x;
    }
    return mode;
}

// The cell drawn at the centre: the hero's cell in a level too small for the
// window, the level's middle in the large scale, else a window that follows
// the hero and stops at the level's edge.
V3i middleCell(const Mode& mode, const V3i& p, int w, int h)
{
    const int R = static_cast<int>(mode.radius.x);
    const int Ry = static_cast<int>(mode.radius.y);
    // With the default radius (5,2), a level under 10 columns or under 4 rows is drawn around the
    // hero's cell.
    if (mode.hud && (w < 2 * R || h < 2 * Ry)) {
        return p;
    }
    if (mode.large) {
        return V3i(w >> 1, h >> 1, p.z);
    }
    auto follow = [](int pos, int size, int radius) {
        // For size 16 and radius 5, position 2 gives middle 5 (window 0 to 10), position 7 gives
        // 7, and position 14 gives 10 (window 5 to 15). The hero thus leaves the centre only near
        // an edge.
        return pos < size / 2 ? pos + clampi(radius - pos, 0, radius) : pos - radius + clampi(size - 1 - pos, 0, radius);
    };
    return V3i(follow(p.x, w, R), follow(p.y, h, Ry), p.z);
}

void drawHero(const Mode& mode, const V3i& cur)
{
    const gx::Vec2 h = mode.at(cur.x, cur.y);
    Sprite* ants = mapSprite(mode, mode.heroFrame, h, kHeroZ);
    // Without an animation the hero's frame stays a still picture. With one, its delay is replaced
    // by blinkStep, the same step the current room's colour uses in drawMap.
    if (gx::Animation* animation = Kit::anim(mode.heroPattern, 0.1f, false, false, -1, -1)) {
        animation->setDelayPerUnit(mode.blinkStep);
        Anims::animate(ants, animation, -1);
    }
    if (!mode.large) {
        return;
    }
    // The large scale needs a second hero with a name, since the name picks the figure drawn
    // beside the first.
    const std::string& companion = GameScene::hero(1)->name().name;
    // With a second figure to show, the first one stands two units further left to make room.
    const float dx = companion == "Voz" || companion == "Velle" ? -7.0f : -5.0f;
    mapSprite(mode, "VodIdleS0.png", h + gx::Vec2(dx, -2), kFigureZ)->setScale(0.4f);
    if (companion == "Voz") {
        mapSprite(mode, "VozIdle0.png", h + gx::Vec2(dx + 8, -2), kFigureZ)->setScale(0.4f);
    } else if (companion == "Velle") {
        mapSprite(mode, "VelleIdle0.png", h + gx::Vec2(dx + 5, -2), kFigureZ)->setScale(0.4f);
    }
}

void drawBoss(const Mode& mode)
{
    // Works on a copy, because clamping below must not change the real boss position.
    V3i b = GameScene::bossPos;
    if (!b.isValid() || b.z != mode.parentPos.z) {
        return;
    }
    if (mode.hud) {
        // A boss outside the window is marked on the nearest edge cell.
        b.x = clampi(b.x, static_cast<int>(static_cast<float>(mode.middle.x) - mode.radius.x),
                     static_cast<int>(static_cast<float>(mode.middle.x) + mode.radius.x));
        // With middle row 8 and radius 2, a boss in row 20 is marked in row 10.
        b.y = clampi(b.y, static_cast<int>(static_cast<float>(mode.middle.y) - mode.radius.y),
                     static_cast<int>(static_cast<float>(mode.middle.y) + mode.radius.y));
    }
    Sprite* marker = mapSprite(mode, mode.bossFrame, mode.at(b.x, b.y), kBossZ, kBossGreen, true);
    const gx::Size size = marker->getContentSize();
    // The cell's position is its lower left corner while this sprite is anchored at its middle, so
    // it moves by half its scaled size: a 9 by 7 frame at scale 2 moves by (9,7).
    const gx::Vec2 final = marker->getPosition() + gx::Vec2(size.width, size.height) * (0.5f * marker->getScale());
    marker->setPosition(final);
    marker->runAction(blinkForever(mode.blinkUnit * 0.5f));

    // While the display is hidden the position is not noted as shown, so a later redraw can still
    // start the locator.
    if (mapShownBossPos.isValid() || !GameScene::isHudVisible()) {
        return;
    }
    mapShownBossPos = b;
    // Seconds before the locator plays, chosen by the flux type at the time of this redraw.
    float wait = 2.0f;
    switch (Flux::getType()) {
    case 8:  // elevator up
        wait = 3.0f;
        break;
    case 9:  // elevator down
        wait = 6.0f;
        break;
    case 25:  // segue
        wait = 1.0f;
        break;
    default:
        break;
    }
    // Made apart from the pool: a redraw before it has played must not cut
    // it short. It goes once it has played.
    Sprite* locator = Kit::spriteBlend(nullptr, mode.bossFrame, true, final, gx::Vec2(0.5f, 0.5f), mode.parent,
                                       kBossZ, kBossGreen);
    locator->setShader("");
    locator->setCameraMask(1, true);
    locator->setOpacity(mode.opacity);
    constexpr float kLocatorScale = 8;
    constexpr double kLocatorTime = 0.6;
    locator->runAction(gx::Sequence::create(
        gx::DelayTime::create(wait), gx::CallFuncN::create([](gx::Node* node) {
            // Visibility is asked again because the display may have been hidden during the wait.
            // The delay that follows is as long as the locator's own movement, so the node is
            // removed just after it.
            if (GameScene::isHudVisible()) {
                Anims::positionLocator(node, kLocatorScale, kLocatorTime);
            } else {
                node->setVisible(false);
            }
        }),
        gx::DelayTime::create(static_cast<float>(kLocatorTime)), gx::RemoveSelf::create(true), nullptr));
}

// Compares exact coordinates: a cell in its known form, with x complemented, does not match its
// plain form.
bool contains(const std::vector<V3i>& list, const V3i& cell)
{
    return std::find(list.begin(), list.end(), cell) != list.end();
}

// One side of a room in the forms drawDoors needs: the compass value for finding doors, the
// direction for steps and gates, and the part of the frame name shared by opposite sides.
struct Side {
    CompassDir compass;
    Dir dir;
    const char* text;
};
const Side kSides[4] = {{kCompassN, kDirNorth, "NS"}, {kCompassS, kDirSouth, "NS"}, {kCompassE, kDirEast, "EW"},
                        {kCompassW, kDirWest, "EW"}};

// The joins of a room's four sides, and the locks of its shut doors.
void drawDoors(const Mode& mode, const Area& area, const V3i& cell, const gx::Vec2& s, bool visited, float tone,
               float z, const GearComponent& gear)
{
    const int level = Constants::getLevelZ(cell.z);
    for (const Side& side : kSides) {
        const DungeonDoor& door = area.getDoor(side.compass);
        // Bombable, spirit and secret doors get the same join as a side without a door, so the map
        // does not give them away.
        const bool shown = door.isValid() && door.type != kDoorBombable && door.type != kDoorKilobombable &&
                           door.type != kDoorSpirit && door.type != kDoorSecretPath;
        std::string text = std::string(side.text) + mode.joinSuffix;
        if (!shown) {
            // Replaces the ending, so NS.png becomes NSb.png and NS2.png becomes NS2b.png. Every
            // join suffix must therefore end in a four-character extension.
            text.replace(text.size() - 4, 4, "b.png");
        }
        gx::Vec2 at = s;
        // South and west joins sit at the room's own corner. The north join goes one pitch up,
        // which is where the south join of the room above is drawn; east and west pair up
        // likewise.
        if (side.dir == kDirNorth) {
            at.y += mode.pitch.y * mode.pixel;
        } else if (side.dir == kDirEast) {
            at.x += mode.pitch.x * mode.pixel;
        }
        mapSprite(mode, std::string(visited ? "HudRoomJoinVisited" : "HudRoomJoin") + text, at, z + 0.1f,
                  applyTone(kWhite, tone));
        if (!shown) {
            continue;
        }
        const ItemType key = Constants::getItemTypeForDungeonKey(level, door.condition);
        // True for a door that depends on a switch whose item is not in the gear.
        const bool missing = Constants::isSwitch(key) && door.condition >= 1 && gear.count(key) == 0;
        bool grey = false;
        if (cell.z == 0) {
            // On the overworld a side is grey when its gate is shut here or, failing that, when
            // the neighbour's gate on the same border is shut.
            if (door.condition >= 1 && !area.isGateOpen(side.dir)) {
                grey = true;
            } else {
                const V3i next(addDirX(side.dir, cell.x), addDirY(side.dir, cell.y), cell.z);
                const Area& neighbour = Area::area(next);
                const DungeonDoor& back = neighbour.getDoor(oppositeCompassDirection(side.compass));
                // Adding 2 modulo 4 gives the opposite side only while opposite directions are two
                // apart in Dir.
                grey = back.condition >= 1 && !neighbour.isGateOpen(static_cast<Dir>((side.dir + 2) % 4));
            }
        }
        if (!grey && door.type != kDoorLocked && !missing) {
            continue;
        }
        if (side.dir == kDirEast) {
            at.x -= 1;
        } else if (side.dir == kDirNorth) {
            at.y -= 1;
        }
        // Grey takes precedence over the door's own colour, even if the door is also locked.
        const gx::Color3B base = grey ? rgb(0xc7c7c7) : DoorComponent::getColor(area, key, true);
        Sprite* lock = mapSprite(mode, std::string(visited ? "HudRoomLockVisited" : "HudRoomLock") + text, at,
                                 z + 0.2f, applyTone(base, (missing ? 1.0f : 0.85f) * tone));
        // A missing switch blinks faster than the other locks: about 1 second against 1.5 in the
        // head-up display, 0.67 against 1 in the menu.
        lock->runAction(blinkForever(mode.blinkUnit * (missing ? 0.333f : 0.5f)));
    }
}

}  // namespace

// ---- modes -------------------------------------------------------------------------------------

void GameScene::setMap(gx::Node* parent, const gx::Vec2& center, const gx::Vec2& radius)
{
    // Changes the target only; nothing is drawn until drawMap runs. Going back to the head-up
    // display with a null parent also resets the zoom.
    mapParent = parent;
    mapCenter = center;
    mapRadius = radius;
    if (parent == nullptr) {
        mapZoom = 1.0f;
    }
}

void GameScene::setMapZoom(float zoom)
{
    // Keeps the zoom within 0.5 to 2. drawMap does not scale by it and only tests whether it is
    // exactly 1, for the room colours.
    mapZoom = clampf(zoom, kMinZoom, kMaxZoom);
}

float GameScene::getMapZoom()
{
    return mapZoom;
}

gx::Node* GameScene::getMapParent()
{
    return mapParent;
}

void GameSceneLocal::clearMap()
{
    if (mapLayer != nullptr) {
        mapLayer->removeAllChildrenWithCleanup(true);
    }
    // The pools hold bare pointers to nodes of mapLayer, so they have to be emptied together with
    // it; otherwise the next redraw would use freed sprites.
    mapSprites.clear();
    mapLabels.clear();
    mapSpriteIndex = 0;
    mapLabelIndex = 0;
    mapShownBossPos = V3i::INVALID;
}

void GameSceneLocal::forgetShownBossPos()
{
    mapShownBossPos = V3i::INVALID;
}

// ---- drawing -------------------------------------------------------------------------------------

void GameScene::drawMap(const V3i& pos)
{
    if (mapLayer == nullptr) {
        return;
    }
    // The parent cell p decides which level is shown, while cur is the hero's real position and
    // may lie on another level.
    const V3i p = World::getParentPos(pos);
    const V3i cur = World::getPos();

    mapSpriteIndex = 0;
    mapLabelIndex = 0;
    if (mapParent == nullptr) {
        for (auto& [index, sprite] : mapSprites) {
            // Nodes that this redraw does not reach stay hidden, which is how the pool copes with
            // fewer rooms than last time.
            sprite->setVisible(false);
            sprite->stopAllActions();
        }
        for (auto& [index, label] : mapLabels) {
            label->setVisible(false);
            label->stopAllActions();
        }
    } else {
        // Removes all children of the parent, so that node must hold nothing besides the map.
        mapParent->removeAllChildren();
    }
    // Tested after the old picture is cleared, so that without a valid cell no stale map remains.
    if (!p.isValid()) {
        return;  // no world: nothing to show
    }

    int w = 0;
    int h = 0;
    if (Constants::isLevel(p.z)) {
        const Dungeon& dungeon = World::getDungeon(p.z);
        w = dungeon.pathfindWidth();
        h = dungeon.getHeight();
    } else {
        const Maze& maze = World::getMaze(p.z);
        w = maze.getSizeX();
        h = maze.getSizeY();
    }
    Mode mode = currentMode(p, w);
    const bool teleportable = InputSystem::canUseTeleport();
    std::vector<V3i> destinations;
    // In the head-up display the list stays empty, so no room there counts as a destination.
    if (!mode.hud) {
        World::getTeleportDestinations(destinations, p);
    }
    const GearComponent& gear = playerGear();
    // Needs the radius and scale from currentMode, and must come before anything is placed with
    // at() or clamped to the window.
    mode.middle = middleCell(mode, p, w, h);
    const V3i& o = mode.middle;
    const float rx = mode.radius.x;
    const float ry = mode.radius.y;

    if (mode.hud) {
        const int R = static_cast<int>(rx);
        const int Ry = static_cast<int>(ry);
        // The default radius gives 5 rows of 11, so these 55 blanks take pool entries 0 to 54 at
        // each redraw of that size.
        for (int yi = -Ry; static_cast<float>(yi) <= ry; ++yi) {
            for (int xi = -R; static_cast<float>(xi) <= rx; ++xi) {
                mapSprite(mode, "HudBlankRoom" + mode.roomSuffix + ".png", mode.at(o.x + xi, o.y + yi), kBlankZ,
                          applyTone(kWhite, 0.75f * mode.tone(o.x + xi, o.y + yi)));
            }
        }
    }
    if (cur.z == p.z) {
        drawHero(mode, cur);
    }
    drawBoss(mode);

    // The rooms to draw: the level's cell of the hero first, then the
    // explored cells of the level, then one destination of each other level.
    std::vector<V3i> rooms{p};
    // The shown cell p is already in the list, so it is drawn even if the record lacks it.
    for (const V3i& entry : getMapPositions()) {
        if (entry.z == p.z && entry != p) {
            rooms.push_back(entry);
        }
    }
    std::vector<int> levelsOffered;
    for (const V3i& d : destinations) {
        if (d.z == p.z || contains(rooms, d) || std::find(levelsOffered.begin(), levelsOffered.end(), d.z) !=
                                                    levelsOffered.end()) {
            continue;
        }
        rooms.push_back(d);
        levelsOffered.push_back(d.z);
    }

    int icons = 0;
    for (const V3i& entry : rooms) {
        // A destination on another level is shown as an icon. One on the level of pos, when that
        // is not the shown level, gets no icon and is dropped further down.
        const bool teleportIcon = !mode.hud && contains(destinations, entry) && entry.z != p.z && entry.z != pos.z;
        bool visited = true;
        V3i cell = entry;
        V3i iconCell;
        if (teleportIcon) {
            if (icons >= kMaxTeleportIcons) {
                continue;
            }
            // The first icon goes right of the middle and the second left of it, both seven rows
            // up.
            iconCell = icons == 0 ? V3i(o.x + 3, o.y + 7, o.z) : V3i(o.x - 5, o.y + 7, o.z);
            if (w <= 8) {
                iconCell.x += 1;
            }
            ++icons;
        } else if (entry.z == p.z) {
            visited = entry.x >= 0;
            if (!visited) {
                // Undoes the known form: a stored x of -5 is column 4.
                cell.x = ~entry.x;
            }
            if (!World::hasPos(cell) || std::abs(static_cast<float>(cell.x - o.x)) > rx ||
                std::abs(static_cast<float>(cell.y - o.y)) > ry) {
                continue;
            }
        } else {
            continue;
        }
        // From here on, place says where to draw and cell which room to describe; they differ for
        // teleport icons alone.
        const V3i& place = teleportIcon ? iconCell : cell;
        gx::Vec2 s = mode.at(place.x, place.y);
        const Area& area = Area::area(cell);
        const bool isDest = contains(destinations, entry);
        const bool reachable = InputSystem::canTeleport(cur, entry);
        float t = mode.tone(place.x, place.y);
        // Destinations get a fixed tone in place of the one by distance, so far ones are not
        // dimmed. The shown cell is a little brighter.
        if (isDest) {
            t = cell == p ? 0.62f : 0.5f;
        }
        // Rooms further up and right lie slightly higher: a sum of 64 adds 0.1, as much as a join
        // lies above its own room.
        const float z = kRoomZ + (s.x + s.y) * 0.03125f * 0.05f;

        std::string frame;
        gx::Color3B color = kWhite;
        gx::Vec2 offset;
        if (!teleportIcon) {
            frame = std::string(visited ? "HudRoomVisited" : "HudRoom") + mode.roomSuffix + ".png";
            color = rgb(isDest ? 0xfffd7c : (visited ? 0xfd7cff : 0x7ab0ff));
        } else if (entry.z == 0) {
            frame = "HudMapOverworld.png";
            offset = gx::Vec2(-2, 0);
        } else if (entry.z == kShipZ) {
            frame = "HudMapShip.png";
            offset = gx::Vec2(12, -1);
        } else {
            frame = "HudMapLastLocation.png";
            offset = gx::Vec2(-2, 0);
        }
        if (teleportIcon) {
            s.y += 8;
        }
        Sprite* icon = mapSprite(mode, frame, s, z);
        icon->setAnchorPoint(Kit::anchorOffset(icon, offset));
        icon->setTag(kMapRoomTag);
        // The name is built from the plain cell, also for a room that is merely known.
        icon->setName(cell.desc());
        // Must come before the blink below is set up, which returns to this colour between its red
        // phases.
        if (!mode.hud && mapZoom == 1.0f) {
            color = ColorHSV::saturate(color, 0.5f);
        }
        // Compared with the hero's real cell, so no room blinks while the hero is on another level
        // than the one shown.
        const bool current = !teleportIcon && cell == cur;
        if (current) {
            const gx::Color3B before = color;
            color = kRed;
            // Tints of zero duration switch at once, giving one blinkStep of red and one of the
            // room's colour in turn.
            icon->runAction(gx::RepeatForever::create(
                gx::Sequence::create(gx::DelayTime::create(mode.blinkStep), gx::TintTo::create(0, before),
                                     gx::DelayTime::create(mode.blinkStep), gx::TintTo::create(0, kRed), nullptr)));
        }

        gx::Color3B mc = applyTone(rgb(0xe3e3e3), t);
        gx::Color3B highlight(0, 0, 0);
        float weight = 0;
        // Notes a colour and its share for the final mix of the room; without a call the share
        // stays 0 and the room keeps its colour.
        auto highlightWith = [&highlight, &weight](unsigned c, float w) {
            highlight = rgb(c);
            weight = w;
        };
        // Teleport icons carry a text of their own instead, and in the menu the hero's current
        // room gets no marker.
        if (!teleportIcon && !(current && !mode.hud)) {
            std::string text;
            char ch = ' ';
            World::describePos(cell, text, ch);
            const gx::Vec2 m = mode.marker;
            if (ch == 'X') {
                const std::vector<ItemType>& items = area.getItems();
                const bool entrance = (area.flags & kFlagEntrance) != 0;
                const int number = area.getFlagNumber();
                const bool swordless = entrance && World::isSwordless(number);
                // This picture remains for a visited room without items that is no entrance, and
                // for one whose single item is already in the gear. Rooms with several items are
                // not checked against the gear.
                std::string item = "HudMapItem2.png";
                if (items.size() == 1 && gear.count(items[0]) >= 1) {
                    item = "HudMapItem2.png";
                } else if (!visited || entrance || !items.empty()) {
                    // A swordless entrance changes its picture once the boss of its number is
                    // defeated.
                    item = swordless && World::getBossStatus(number) == BossStatus::defeated ? "HudMapItem2.png"
                                                                                              : "HudMapItem.png";
                }
                mapSprite(mode, item, s + m, z + 1, mc);
                if (visited && entrance && !swordless) {
                    highlightWith(0x88ff7c, 0.99f);
                }
            } else if (ch == 'R') {
                // Drawn in full white, whatever the tone of its room.
                mapSprite(mode, "HudMapSave.png", s + gx::Vec2(m.x - 1, m.y), z + 1);
            } else {
                if (ch == 'v' || ch == '#' || ch == 'B' || (ch >= '0' && ch <= '9')) {
                    // A share of 0.99 all but replaces the room's colour, while 0.2666 merely
                    // tints it.
                    highlightWith(0x88ff7c, 0.99f);
                } else if (ch == 'E' || ch == '+' || ch == 't') {
                    highlightWith(0x0000ff, 0.2666f);
                }
                if (!mode.hud && isDest) {
                    mc = kWhite;
                }
                gx::Vec2 at(s.x + m.x - 1, s.y + mode.labelRise);
                if (ch == '1' || ch == ':') {
                    at.x = s.x + m.x;
                } else if (ch == '#') {
                    at.x = s.x + m.x - 2;
                }
                if (ch == ':') {
                    at.y += 1;
                } else if (ch == '+') {
                    at.y = s.y + m.y;
                }
                gx::Label* label = mapLabel(mode, std::string(1, ch), at, z + 1);
                // Has to be set at each use, since a pooled label still has the colour of its last
                // one.
                label->setColor(mc);
                label->setHorizontalAlignment(gx::TextHAlignment::CENTER);
            }
        }
        if (teleportIcon) {
            if (!mode.hud && isDest) {
                mc = kWhite;
            }
            std::string text;
            if (entry.z == kShipZ) {
                text = Game::getLocalizedString("menuTeleportOtherZShip");
            } else {
                const int l = Constants::getLevelZ(entry.z);
                // Level 3 gives '3' and level 10 gives 'A'; a single character is all there is for
                // levels above 9.
                text = Game::getLocalizedString("menuTeleportOtherZMap") + static_cast<char>(l <= 9 ? '0' + l : 'A');
            }
            gx::Label* label = mapLabel(mode, text, gx::Vec2(s.x, s.y + 1 - mode.pitch.y), z + 1);
            label->setHorizontalAlignment(gx::TextHAlignment::CENTER);
            Kit::changeSpacing(label, -2);
            const gx::Size size = label->getContentSize();
            // The tighter spacing takes 2 from each character, so the size is cut to match: 5
            // characters make it 10 narrower.
            label->setContentSize(gx::Size(size.width - 2.0f * static_cast<float>(label->getStringLength()), size.height));
            label->setColor(mc);
            // Uses the width just corrected, so it must follow that step: a label 40 wide moves 5
            // to the left.
            label->setPositionX(label->getPositionX() - 0.125f * label->getContentSize().width);
        }

        float finalTone = t;
        // When teleporting is possible, brightness tells whether a destination can be reached, and
        // the highlight is dropped so that the destination colour stays readable.
        if (!mode.hud && teleportable && isDest) {
            finalTone = reachable ? 1.0f : 0.5f;
            weight = 0;
        }
        // The highlight is mixed in first and the tone dims the result. A current room starts out
        // red and then follows its blink.
        icon->setColor(applyTone(mix(current ? kRed : color, highlight, weight), finalTone));
        if (!teleportIcon) {
            // Uses the tone t, not the final one, so reachability brightens the room but not its
            // joins and locks.
            drawDoors(mode, area, cell, s, visited, t, z, gear);
        }
    }
}
