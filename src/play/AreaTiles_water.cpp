// Water and what crosses or falls into it: water tiles shaded by depth,
// moorings, bridges with the water under them, and the waterfall of an
// area's north edge.
//
// Sections: water; bridges; the waterfall.
#include <cstdint>
#include <cstdio>
#include <string>

#include "actions/GXActionInstant.h"
#include "actions/GXAnimate.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// Bridges and moorings count as water here, so a water tile beside one picks a frame that joins it
// and no shore edge appears where the water runs on underneath.
bool isWaterLike(TileType t)
{
    return t == kTileWater || t == kTileBridgeH || t == kTileBridgeV || t == kTileMooring;
}

// The four corners of a water sprite darkened by the depth of the water
// around the tile (x, y).
void shadeWaterCorners(const Area& area, Sprite* sprite, int x, int y)
{
    // A null sprite is accepted, so callers can pass an entity's sprite straight in without
    // testing it first.
    if (sprite == nullptr) {
        return;
    }
    const float d = Area::waterDepth;
    float depths[4];
    Blocks::getCornerDepths(area.pos, x, y, d, depths);
    // Read once before the loop, so the four corners are toned from the same colour.
    const gx::Color3B base = sprite->getColor();
    gx::Color3B corner[4];
    for (int i = 0; i < 4; ++i) {
        // A corner depth of -d gives a factor of exactly 1 and keeps the base colour; lower values
        // darken it. With d = 0.2, a depth of -0.5 gives 1 - 0.5 + 0.2 = 0.7. The clamp keeps the
        // factor within 0 to 1, so no corner turns brighter than the base.
        corner[i] = applyTone(base, clampf01(1.0f + depths[i] + d));
    }
    sprite->setColor(corner[0], corner[1], corner[2], corner[3]);
}

// Builds one water entity from the "water" template, lists it in area.entities and returns its id,
// or 0 when none could be made. Plain water and moorings both come through here; a mooring uses
// the id to turn its tile into a gate.
uint32_t buildWaterTile(Area& area, int x, int y)
{
    const ValTree& tmpl = World::getEntityData("water");
    const bool north = isWaterLike(Blocks::get(area.pos, x, y + 1));
    const bool south = isWaterLike(Blocks::get(area.pos, x, y - 1));
    const bool west = isWaterLike(Blocks::get(area.pos, x - 1, y));
    const bool east = isWaterLike(Blocks::get(area.pos, x + 1, y));
    // A tile with no water-like neighbour takes frame 17 directly; getFrame is asked only when at
    // least one side joins.
    const int frame = (north || south || west || east) ? area.getFrame(north, south, west, east) : 17;
    std::string image = tmpl.query("images.format").getStr();
    Kit::formatImage(image, frame);
    const uint32_t eid = area.createEntity(tmpl, image, tilePoint(x, y), true);
    if (eid == 0) {
        return 0;
    }
    // Listed before the optional steps below, so the area holds the entity whichever of them
    // apply.
    area.entities.push_back(eid);
    if (area.pos.z != 0) {
        shiftSprite(eid, 0.0f, 1.0f);
    }
    // Either flag is enough to make the tile part of a secret path.
    if ((area.flags & (kFlagSecret | kFlagSwordless)) != 0) {
        makeSecretPath(area, eid, x, y, true);
    }
    // Tiles on the area's outer ring are left out: in an area 12 wide, only x from 1 to 10 passes.
    // The rest also need an open tile found by the 5 by 5 search.
    if (x > 0 && x < area.width - 1 && y > 0 && y < area.height - 1 &&
        Blocks::areAny(area.pos, V3i(x, y), 5, 5, *kTilesOpen, 0)) {
        if (Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
            Entity::getWritable<CollisionComponent>(eid).mask |= CollisionComponent::kIce;
            if ((area.flags & kFlagRewardItem) != 0 && area.hiddenKind == 3) {
                Entity::getWritable<CollisionComponent>(eid).flags |= CollisionComponent::kActivatePuzzle;
            }
        }
        const ItemType item = area.getItem();
        // The hidden item goes on one tile only, the one at hiddenPos, and only while the first
        // hero's gear holds none of it. An item of 0 means there is nothing to place.
        if (area.hiddenKind == 3 && area.hiddenPos.x == x && area.hiddenPos.y == y && item != 0 &&
            firstHeroGear().count(item) <= 0) {
            Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(item, 0));
        }
    }
    // Shading has to wait until the entity exists, since it recolours the sprite created with it.
    shadeWaterCorners(area, System::Ent::getRender(eid).sprite, x, y);
    createDeepFog(area, eid, x, y);
    return eid;
}

}  // namespace

void Area::createWaterTile(int x, int y)
{
    // The id can be dropped, since the entity is already listed in the area.
    buildWaterTile(*this, x, y);
}

void Area::createMooringTile(int x, int y)
{
    // The mooring's own water: with none made, nothing is a gate here.
    const uint32_t eid = buildWaterTile(*this, x, y);
    if (eid == 0) {
        return;
    }
    Entity::addComponent(NameComponent::cid, eid, new NameComponent("Gate2"));
    if (Entity::getComponent(RenderComponent::cid, eid) != nullptr) {
        Entity::getWritable<RenderComponent>(eid).flags |= 0x2000u | RenderComponent::kNoZOrderOnDeath;
    }
    if (Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
        CollisionComponent& box = Entity::getWritable<CollisionComponent>(eid);
        box.flags |= CollisionComponent::kActivateSwitch | 0x10000u;  // noRemove
        // Takes back the kIce bit that buildWaterTile may have set. The cast comes before the
        // inversion because an inverted 32-bit unsigned value would widen with zeros and clear the
        // upper half of a 64-bit mask.
        box.mask &= ~static_cast<uint64_t>(CollisionComponent::kIce);
    }
    if (Entity::getComponent(HealthComponent::cid, eid) != nullptr) {
        HealthComponent& health = Entity::getWritable<HealthComponent>(eid);
        health.hp = 1;
        health.maxHp = 1;
        // Assigned rather than or-ed, unlike the flags above, so whatever health flags the
        // template gave are replaced.
        health.flags = HealthComponent::kStoreHP;
        // Called after hp, maxHp and flags are set, so it works on the gate's values and not on
        // the template's.
        HealthComponent::setDataWithPos(eid, ValTree::null(), System::Ent::getPosition(eid).pos, *this);
    }
}

// ---- bridges -----------------------------------------------------------------------------

namespace {

// Both directions count, so a horizontal and a vertical bridge side by side are treated as joined.
bool isBridge(const Area& area, int x, int y)
{
    const TileType t = Blocks::get(area.pos, x, y);
    return t == kTileBridgeH || t == kTileBridgeV;
}

// The water under a bridge takes its shading from the nearest water tile,
// one then two tiles away, south, west, north and east.
void shadeBridgeWater(const Area& area, Sprite* sprite, int x, int y)
{
    static const int kSteps[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    // Distance is the outer loop, so a closer tile wins over an earlier direction: with water two
    // tiles south and one tile east, the east one is used. With no plain water within two tiles
    // the sprite keeps the colour it was made with.
    for (int distance = 1; distance <= 2; ++distance) {
        for (const auto& step : kSteps) {
            const int tx = x + step[0] * distance;
            const int ty = y + step[1] * distance;
            if (Blocks::get(area.pos, tx, ty) == kTileWater) {
                // The depths are taken at the water tile found, not at the bridge's own tile.
                shadeWaterCorners(area, sprite, tx, ty);
                return;
            }
        }
    }
}

// The piece of a bridge: 0 1 2 west to east, 3 4 5 south to north; -1
// makes nothing (the inner tiles of bridges longer than three).
void buildBridge(Area& area, int x, int y, int piece)
{
    // Leaving here skips the water sprite as well as the bridge.
    if (piece < 0) {
        return;
    }
    const V3f at = tilePoint(x, y);
    const bool overworld = area.pos.z == 0;
    const char* base = overworld ? "OverworldBridge" : "Platform1Bridge";
    gx::Color3B bridgeColor = gx::Color3B::WHITE;
    // Copies go to getAreaXY, so x and y stay as given for the lookups further down.
    int ox = x;
    int oy = y;
    const Area* owner = area.getAreaXY(ox, oy);
    if (owner != nullptr && isStyleDark(owner->style)) {
        bridgeColor = applyTone(bridgeColor, 0.707f);
    }
    char name[48];
    // Gives names such as "OverworldBridgeWater03.png", 26 characters, well inside the buffer;
    // snprintf would cut a longer name rather than overrun.
    std::snprintf(name, sizeof name, "%sWater%d%d.png", base, 0, piece);
    const uint32_t water = Entity::create();
    // Water and bridge are separate entities, and failing to make the water does not stop the
    // bridge.
    if (water != 0) {
        Entity::addComponent(PositionComponent::cid, water, new PositionComponent(at));
        Entity::addComponent(RenderComponent::cid, water,
                             new RenderComponent(name, -998.0f, area.getColorMix(kTileColorWater, x, y),
                                                 gx::Vec2(at.x, at.y), false));
        area.entities.push_back(water);
        shadeBridgeWater(area, System::Ent::getRender(water).sprite, x, y);
    }
    std::snprintf(name, sizeof name, "%s%d%d.png", base, 0, piece);
    const uint32_t bridge = Entity::create();
    if (bridge == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, bridge, new PositionComponent(at));
    Entity::addComponent(RenderComponent::cid, bridge,
                         new RenderComponent(name, RenderComponent::getZOrder(kZOrderLow, 3.0f, at), bridgeColor,
                                             gx::Vec2(at.x, at.y), false));
    area.entities.push_back(bridge);
    Sprite* sprite = System::Ent::getRender(bridge).sprite;
    // Piece 3 is the south end of a vertical bridge. It alone gets a static collision box, one
    // block wide and 4 units deep in y.
    if (piece == 3) {
        Entity::addComponent(CollisionComponent::cid, bridge,
                             new CollisionComponent(CollisionComponent::kStatic, 0,
                                                    V3f(Area::blockSize.x, 4, Area::blockSize.z), 0, 0));
        if (!overworld && GameScene::getMainLayer() != nullptr) {
            const float pixel = static_cast<float>(Kit::pixel());
            // Hangs from its top centre at the tile point, at an order below the water's -998. It
            // is a child of the main layer and not an entity, so its position is scaled by the
            // pixel size here and area.entities does not cover it.
            Sprite* end = Kit::spriteBlend(nullptr, "Platform1Vertical00.png", true, gx::Vec2(at.x * pixel, at.y * pixel),
                                           gx::Vec2(0.5f, 1.0f), GameScene::getMainLayer(), -1001.0f, bridgeColor);
            if (end != nullptr) {
                // Cleared with the area's other loose sprites.
                end->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(area.pos.hashVP())));
            }
        }
    }
    if (!overworld || sprite == nullptr) {
        return;
    }
    // Where a bridge meets the land its side rail shows.
    const bool vertical = piece >= 3;
    // Looks across the bridge's run, not along it: east and west for a vertical piece, north and
    // south for a horizontal one. With bridge on both sides the plain frame stays.
    const bool through = vertical ? (isBridge(area, x + 1, y) && isBridge(area, x - 1, y))
                                  : (isBridge(area, x, y + 1) && isBridge(area, x, y - 1));
    if (through) {
        return;
    }
    // The first digit changes from 0 to 1 for the railed frame, as in "OverworldBridge14.png".
    std::snprintf(name, sizeof name, "%s%d%d.png", base, 1, piece);
    if (Entity::getComponent(RenderComponent::cid, bridge) != nullptr) {
        System::Ent ent(bridge);
        Entity::getWritable<RenderComponent>(bridge).setFrame(ent, Kit::getSpriteFrame(std::string(name)));
    }
    if (vertical) {
        // The sprite pointer was fetched before setFrame, so this relies on setFrame changing the
        // frame of the same sprite. Bridge on the west only leaves the rail frame unflipped;
        // bridge on the east only, or on neither side, flips it.
        sprite->setFlippedX(!isBridge(area, x - 1, y));
    } else {
        sprite->setFlippedY(!isBridge(area, x, y + 1));
    }
}

}  // namespace

void Area::createBridgeHTile(int x, int y)
{
    const TileType t = kTileBridgeH;
    int piece = 1;
    // The west end is tested first, so a single tile is piece 0 and two tiles are 0 and 2. Three
    // give 0, 1, 2. In a run of four, each inner tile finds bridge two steps away on one side and
    // gets -1, leaving only the ends to be built.
    if (Blocks::get(pos, x - 1, y) != t) {
        piece = 0;
    } else if (Blocks::get(pos, x + 1, y) != t) {
        piece = 2;
    } else if (Blocks::get(pos, x - 2, y) == t || Blocks::get(pos, x + 2, y) == t) {
        piece = -1;
    }
    buildBridge(*this, x, y, piece);
}

void Area::createBridgeVTile(int x, int y)
{
    const TileType t = kTileBridgeV;
    int piece = 4;
    // Same scheme as the horizontal bridge, counted from the south: a run of three gives 3, 4, 5,
    // and longer runs keep only 3 and 5.
    if (Blocks::get(pos, x, y - 1) != t) {
        piece = 3;
    } else if (Blocks::get(pos, x, y + 1) != t) {
        piece = 5;
    } else if (Blocks::get(pos, x, y - 2) == t || Blocks::get(pos, x, y + 2) == t) {
        piece = -1;
    }
    buildBridge(*this, x, y, piece);
}

// ---- the waterfall -----------------------------------------------------------------------

namespace {

// Foam at the foot of the fall: count bubbles in a box of the size.
void requestFoam(uint32_t anchor, int count, int frames, float delay, float size, const V3f& box,
                 const gx::Color3B& color, float z)
{
    Anims::Effect e("foam", anchor, V3f(), count, delay);
    e.value = static_cast<float>(frames);
    e.value2 = z;
    // The third component carries the bubble size, so box.z is not used.
    e.extent = V3f(box.x, box.y, size);
    // Packs the colour as 0xRRGGBB: red 18, green 52, blue 86 becomes 0x123456.
    e.color = (static_cast<unsigned>(color.r) << 16) | (static_cast<unsigned>(color.g) << 8) | color.b;
    Anims::request(e);
}

// A cliff face of the fall: one half of the frame, standing at x.
void addCliffFace(Area& area, const V3f& at, bool rightHalf, float x, const gx::Color3B& color)
{
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
    Entity::addComponent(RenderComponent::cid, eid, new RenderComponent("CliffFace0.png", 1.0f, color, gx::Vec2(0, 0), false));
    area.entities.push_back(eid);
    RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
    if (render.sprite == nullptr) {
        return;
    }
    gx::Rect rect = render.sprite->getTextureRect();
    const float half = rect.size.width * 0.5f;
    if (rightHalf) {
        rect.origin.x += half;
    }
    rect.size.width = half;
    // The part of at.y above half the framebuffer height is trimmed from the frame. With at.y =
    // 130 and a height of 224, cut is 18: the origin moves by 18 and the height shrinks by 18, so
    // the far edge of the rectangle stays put.
    const float cut = at.y - 0.5f * Kit::getFramebufferSize().height;
    if (cut > 0.0f) {
        rect.origin.y += cut;
        rect.size.height -= cut;
    }
    render.sprite->setTextureRect(rect);
    PositionComponent& position = Entity::getWritable<PositionComponent>(eid);
    // Only the sign of x matters: negative means the area's right edge, anything else the left.
    // With a half of 32 in an area 256 wide, the centre lands at 240 or 16.
    position.pos.x = x < 0.0f ? area.size.x - half * 0.5f : half * 0.5f;
    // Keeping lastPos equal stops the shift from looking like a movement since the last position.
    position.lastPos = position.pos;
    render.flags |= RenderComponent::kShadowMask;
    RenderComponent::setZOrder(eid, kZOrderMid, -3.5f * Area::blockSize.y);
}

}  // namespace

// Builds the whole fall in one call: cliff faces, rubble for the entire area, the water sprites
// and the effects. The width comes from the top row and not from x, so a second call in the same
// area would stack a second fall on the first.
void Area::createWaterfallTile(int x, int y)
{
    const V3f at = tilePoint(x, y);
    int n = 0;
    for (int tx = 0; tx < width; ++tx) {
        // Only plain water counts towards the width; bridges and moorings in the top row do not.
        n += Blocks::get(pos, tx, height - 1) == kTileWater ? 1 : 0;
    }
    const gx::Color3B rock = getColorMix(kTileColorRock, width / 2, height - 1);
    // The right half of the frame goes to the left edge and the left half to the right edge.
    addCliffFace(*this, at, true, 1.0f, rock);
    addCliffFace(*this, at, false, -1.0f, rock);

    const bool mirrored = x > width / 2;
    for (int ty = 0; ty < height; ++ty) {
        for (int tx = 0; tx < width; ++tx) {
            const TileType above = Blocks::get(pos, tx, ty + 1);
            // Rubble goes on empty tiles directly below a static one, and is left out where the
            // tile's random value reaches 0.909.
            if (Blocks::get(pos, tx, ty) == kTileEmpty && (above == kTileStatic || above == kTileStaticTop) &&
                Blocks::getRand1f(pos, tx, ty) < 0.909f) {
                const gx::Vec2 p = getTilePos(tx, ty);
                createRubble(tx, ty, 0, gx::Vec2(p.x, p.y + 6.0f), mirrored);
            }
        }
    }

    const V3f v(0.5f * size.x, at.y + blockSize.y, 0);
    // Above three tiles the fall is half a block narrower than its water: with blocks 16 wide,
    // five tiles give 72, while three give the full 48.
    const gx::Size s(n > 3 ? blockSize.x * (static_cast<float>(n) - 0.5f) : blockSize.x * static_cast<float>(n),
                     size.y - at.y);
    const float zW = RenderComponent::getZOrder(kZOrderMid, 0.0f, v);
    // The anchor's sprite is the parent of the fall's sprites, and its id is what the spray and
    // foam effects attach to. Without it the cliff faces and rubble already made remain.
    const uint32_t anchor = Entity::create();
    if (anchor == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, anchor, new PositionComponent(v));
    Entity::addComponent(RenderComponent::cid, anchor,
                         new RenderComponent("Empty.png", 1.0f, gx::Color3B::WHITE, gx::Vec2(0, 0), false));
    entities.push_back(anchor);
    Sprite* host = System::Ent::getRender(anchor).sprite;
    if (host == nullptr) {
        return;
    }
    const gx::Color3B water = getColorMix(kTileColorWater, x, y);
    // Serves as both position and anchor point, so each piece stands on its bottom centre and
    // widens evenly to both sides.
    const gx::Vec2 mid(0.5f, 0.0f);
    Sprite* bg = Kit::spriteBlend(nullptr, "WaterfallBg.png", true, mid, mid, host, zW, gx::Color3B::WHITE);
    // The width is used directly as the scale, so a source one unit wide ends up s.width - 8 wide,
    // 64 for a fall of 72.
    bg->setScaleX(s.width - 8.0f);
    // Drawing order from back to front is background at zW, falling water +1, spray +2, splash +3
    // and rock +4.
    Sprite* fall = Kit::spriteBlend(nullptr, "Waterfall.png", true, mid, mid, host, zW + 1.0f, water);
    Sprite* partner = Kit::spriteBlend(nullptr, "Waterfall.png", true, mid, mid, host, zW + 1.0f, water);
    const float frameWidth = fall->getContentSize().width;
    const float frameHeight = fall->getContentSize().height;
    // Guards the division. Both copies need the same scale or their edges would not line up as
    // they scroll.
    if (frameWidth > 0.0f) {
        fall->setScaleX((s.width + 2.0f) / frameWidth);
        partner->setScaleX(fall->getScaleX());
    }
    if (RenderSystem::getVerbosity() == 3) {
        fall->setOpacity(128);
        partner->setOpacity(128);
    }
    if (frameHeight > 0.0f) {
        // The two copies scroll down one frame height in 2 s and jump back,
        // the second a frame above the first, so the water has no seam.
        partner->setPosition(mid.x, mid.y + frameHeight);
        for (Sprite* piece : {fall, partner}) {
            const gx::Vec2 from = piece->getPosition();
            // Place returns to a stored position instead of moving back by the same amount, so
            // rounding cannot build up over many loops.
            piece->runAction(gx::RepeatForever::create(gx::Sequence::createWithTwoActions(
                gx::MoveBy::create(2.0f, gx::Vec2(0, -frameHeight)), gx::Place::create(from))));
        }
    }
    const float r1 = Blocks::getRand1f(pos, x, y);
    const float r2 = Blocks::getRand2f(pos, x, y);
    if (Blocks::getRand3f(pos, x, y) < 0.5f) {
        // Keeps the rock in the middle half of the fall and the lower third above 32, on whole
        // units. For a fall 72 by 128, x runs from about -17 to 18 and y from 32 to just under 64.
        const gx::Vec2 rockAt(static_cast<float>(static_cast<int>(0.5f - 0.25f * s.width + r1 * s.width * 0.5f)),
                              static_cast<float>(static_cast<int>(32.0f + r2 * (s.height - 32.0f) * 0.333f)));
        Kit::spriteBlend(nullptr, "WaterfallRock.png", true, rockAt, mid, host, zW + 4.0f, getColorMix(kTileColorRock, x, y));
        Sprite* splash = Kit::spriteBlend(nullptr, "WaterfallRockSplash0.png", true, rockAt, mid, host, zW + 3.0f, water);
        splash->runAction(gx::RepeatForever::create(gx::Animate::create(Kit::anim("WaterfallRockSplash#.png", 0.1f))));
    }
    // Spray over the fall, drawn by the play scene's particles.
    Anims::Effect spray("waterfallSpray", anchor, v, 2, 0);
    // The third component is the drawing order here, not a size as in the foam request.
    spray.extent = V3f(0.9f * s.width, s.height, zW + 2.0f);
    const gx::Color3B sprayColor = applyTone(water, 0.707f);
    spray.color = (static_cast<unsigned>(sprayColor.r) << 16) | (static_cast<unsigned>(sprayColor.g) << 8) | sprayColor.b;
    Anims::request(spray);

    const gx::Color3B foam = applyTone(water, 1.11f);
    const V3f box(s.width + blockSize.x, s.height, 0);
    // The opening burst has no delay and grows with the width: one water tile gives 14, raised to
    // 24; five give 70; nineteen give 266, cut to 256.
    requestFoam(anchor, clampi(14 * n, 24, 256), 121, 0.0f, 2.0f, box, foam, zW);
    // An entity id alone could later belong to something else; the stamp taken now lets the
    // callback tell the difference.
    const uint64_t stamp = Entity::getStamp(anchor);
    // Later bursts are smaller: two tiles give 10, raised to 16, five give 25, and thirteen give
    // 65, cut to 64.
    const int renew = clampi(5 * n, 16, 64);
    // Tops up the foam every 0.1 s for as long as the host sprite runs its actions. The values are
    // captured by copy because this function's locals are gone when the callback runs, and the
    // Area itself is not captured, so the callback does not depend on it.
    host->runAction(gx::RepeatForever::create(gx::Sequence::createWithTwoActions(
        gx::DelayTime::create(0.1f), gx::CallFunc::create([anchor, stamp, renew, box, foam, zW]() {
            // Only while the fall's anchor is still the one this scene made.
            if (Entity::getStamp(anchor) != stamp || System::Ent::getRender(anchor).empty()) {
                return;
            }
            requestFoam(anchor, renew, 61, 0.618f, 2.0f, box, foam, zW);
        }))));
}
