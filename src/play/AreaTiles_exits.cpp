// The area's way to another level: a stair hole, cave mouth, wall door,
// door light at the screen's edge, secret hole or dungeon teleporter, with
// the ground, glow, rock, light and blockers that go with it. The exit
// component on it starts the transition when the hero steps on.
#include <cmath>
#include <cstdlib>
#include <string>

#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_shapes.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/LightComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "fx/Particles.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/GameScene.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World.h"

namespace {

// An exit is built in two stages. First createStairsTile fills an ExitLook with destination, flux,
// frames, box and extras, where a later decision overwrites an earlier one, so the order of the
// branches matters. Only when the destination proves valid are entities made from it: the exit
// itself, then ground, rock, beam and blockers as the look asks for them. On the way
// settleTeleporter may swap the destination or call the exit off, and exitFlux then reads the
// result. What addEntity makes goes on the area's list at once.
constexpr FluxType kExitDownstairs = 2;
constexpr FluxType kExitUpstairs = 3;
constexpr FluxType kExitTeleport = 4;
constexpr FluxType kExitDownToSwordless = 24;
constexpr unsigned kMapVisitedMark = 2;
constexpr uint64_t kCatchesFire = 0x800000;
// Two bits, 0x80000 and 0x40000, that are set together.
constexpr uint64_t kCatchesBombs = 0xc0000;
// Seconds for one direction, so a full swell and fade takes 4.96 seconds.
constexpr float kGlowPulse = 2.48f;

// What one stairs exit looks like and does, settled before anything is made.
struct ExitLook {
    // Starts as the area's own exit; settleTeleporter may replace it.
    V3i dest;
    FluxType flux = kExitDownstairs;
    bool teleporter = false;
    // The box that triggers the exit. The teleporter makes it 24 deep, edge lights make it three
    // blocks wide.
    V3f size{20, 6, 30};
    std::string main, ground, glow, rock;
    gx::Color3B mainColor = gx::Color3B::WHITE;
    gx::Color3B otherColor = gx::Color3B::WHITE;
    float depth = 1;
    ZOrderLayer layer = kZOrderMid;
    float offset = 0.1f;
    float groundOffset = 0;
    bool light = false;
    LightComponent lightValues{V3f(0.05f, 0.05f, 0), V3f(0, 0, 0), gx::Color4F(1, 1, 1, 1),
                               LightComponent::kCastShadows | LightComponent::kBeingAdded};
    gx::Vec2 anchorShift{0, 0};
    // While this is false the sprite's shader is reset once it is made. The wall and mountain
    // doors set it.
    bool keepBlend = false;
    bool sparkle = false;
    bool beam = false;
    bool entranceExtras = false;
    // Counts on the overworld only; elsewhere no blockers are made whatever it says.
    bool blockers = true;
    float blockerDepth = 6;
    // Kept one above blockerDepth, in the defaults as in the teleporter's 24 and 25; the blocker
    // behind the mouth relies on that.
    float blockerLift = 7;
};

// Reads the area tile by tile and stops at the first match, so a kind that is absent costs a full
// scan.
bool holdsTile(const Area& area, TileType t)
{
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            if (Blocks::get(area.pos, x, y) == t) {
                return true;
            }
        }
    }
    return false;
}

// Where a dungeon exit leads, and whether it is the teleporter to or from
// the room before the boss; false when it must not be made at all.
bool settleTeleporter(const Area& area, int y, int level, ExitLook& look)
{
    // Here the look is left alone and true means an ordinary exit. This covers the bottom row,
    // places that are no level, and underground entrances.
    if (y < 1 || !Constants::isLevel(level) || Constants::isUndergroundEntrance(area.pos.z)) {
        return true;
    }
    // The search runs only for the two rooms that can be linked. Elsewhere the target stays
    // invalid.
    const V3i target = (area.flags & (kFlagEntrance | kFlagBeforeBoss)) != 0 ? World::findBeforeBoss(area.pos.z)
                                                                                 : V3i::INVALID;
    // The goal room's teleporter keeps the destination it already has.
    if ((area.flags & kFlagGoal) != 0) {
        look.teleporter = true;
    } else if ((area.flags & kFlagEntrance) != 0) {
        if (target.isValid()) {
            // The entrance gets its teleporter only after the room before the boss has been
            // visited. Until then nothing is made on the tile, not even an ordinary exit. If the
            // level has no such room, the exit stays ordinary.
            if (!GameScene::hasMapPos(target, kMapVisitedMark)) {
                return false;
            }
            look.dest = target;
            look.teleporter = true;
        }
    } else if ((area.flags & kFlagBeforeBoss) != 0 && target.isValid()) {
        // The way back: from the room before the boss to the level's entrance.
        look.dest = World::findFlag(level, kFlagEntrance);
        look.teleporter = true;
    }
    // In a swordless area the teleporter is refused as soon as the hero holds the sword. Ordinary
    // exits are not affected by this.
    return !(look.teleporter && (area.flags & kFlagSwordless) != 0 && firstHeroGear().count(kItemSword) >= 1);
}

// The first rule that fits wins, so the special cases must stay above the general ones.
FluxType exitFlux(const Area& area, const V3i& dest, bool stairsEntrance)
{
    const int z = area.pos.z;
    // The same pair of stairs seen from both ends: up when leaving the level, down when entering
    // from outside.
    if (stairsEntrance) {
        return Constants::isLevel(z) ? kExitUpstairs : kExitDownstairs;
    }
    // Has to come before the test for levels below, which would turn this case into a plain way
    // downstairs.
    if (Constants::isUndergroundEntrance(z) && Constants::isLevel(dest.z) && World::isSwordless(dest.z)) {
        return kExitDownToSwordless;
    }
    if (Constants::isExtraLevel(z) || Constants::isWorldTunnel(z)) {
        return kExitUpstairs;
    }
    if (Constants::isExtraLevel(dest.z) || Constants::isLevel(dest.z)) {
        return kExitDownstairs;
    }
    // With no special level involved the heights decide, and a destination at the same z counts as
    // up.
    return dest.z >= z ? kExitUpstairs : kExitDownstairs;
}

// Gives the entity a position and nothing else. The result is 0 when none could be created, so
// callers test it before adding components.
uint32_t addEntity(Area& area, const V3f& at)
{
    const uint32_t eid = Entity::create();
    if (eid != 0) {
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        area.entities.push_back(eid);
    }
    return eid;
}

// An invisible wall beside the exit.
void addBlocker(Area& area, const V3f& at, const V3f& size)
{
    const uint32_t eid = addEntity(area, at);
    if (eid != 0) {
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kStatic, 0, size, 0, 0));
    }
}

void pulseGlow(Sprite* main, const std::string& frame)
{
    // Hung on the main sprite and ordered 0.1 below it, so the glow shows from behind.
    Sprite* glow = Kit::sprite(frame, main, main->getGlobalZOrder() - 0.1f);
    if (glow == nullptr) {
        return;
    }
    // Starts at the opacity each round ends with, so the loop begins without a jump.
    glow->setOpacity(128);
    glow->runAction(gx::RepeatForever::create(
        gx::Sequence::create(gx::EaseSineOut::create(gx::FadeTo::create(kGlowPulse, 255)),
                             gx::EaseSineOut::create(gx::FadeTo::create(kGlowPulse, 128)), nullptr)));
}

void dressTeleporter(Area& area, uint32_t eid, const V3f& at)
{
    Sprite* sprite = spriteOf(eid);
    if (sprite != nullptr) {
        sprite->setOpacity(198);
        sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
        sprite->setFlippedX(true);
        sprite->setAnchorPoint(Kit::anchorOffset(sprite, gx::Vec2(0, 1)));
        const gx::Size& content = sprite->getContentSize();
        const gx::Color3B ember(0xff, 0xa6, 0x5b);
        // Made with the field as parent, which then holds the motes.
        Particles::create(0, 0.618f * content.width, content.height, gx::Vec2(0, 1), 0.3f, 1.618f, 1.0f, 1.0f, 0, 128,
                          255, ember, ember, ember, sprite);
    }
    // The waves are centred 31 units above the exit's point, not on the point itself.
    Lens::pushEffect(new Lens::CubeWaves(-1, gx::Vec2(at.x, at.y + 31), 50.8f));
    // Works on the light of this entity, so the LightComponent must already be attached. The goal
    // room passes a value ten times that of the other rooms.
    Anims::fadeLight(eid, (area.flags & kFlagGoal) != 0 ? 9.0f : 0.9f, true);
}

}  // namespace

// Up to the test of the destination only the look is changed, so the returns before it leave no
// half-built exit behind.
void Area::createStairsTile(int x, int y)
{
    const float bw = blockSize.x;
    const float bh = blockSize.y;
    const float bd = blockSize.z;
    const V3f at((static_cast<float>(x) + 0.5f) * bw, static_cast<float>(y) * bh, 0);
    const bool overworld = pos.z == 0;

    ExitLook look;
    look.dest = exitDest;
    // On the overworld the level is the one the exit leads to, elsewhere the one it stands in.
    // Style and dungeon flags below therefore belong to the dungeon in question on both sides of
    // its entrance.
    const int level = Constants::getLevelZ(overworld ? exitDest.z : pos.z);
    const char style = World::getStyleChar(level);
    const uint64_t dungeonFlags = World::getDungeon(level).getFlags();
    const bool stairsEntrance = (dungeonFlags & kDungeonEntranceStairs) != 0 && (flags & kFlagEntrance) != 0;
    const bool tall = isTallMountain(x, y);
    // Must run before the flux is chosen, because it can change the destination the flux is read
    // from.
    if (!settleTeleporter(*this, y, level, look)) {
        return;
    }
    look.flux = exitFlux(*this, look.dest, stairsEntrance);
    // Below level 0, apart from -2, the trigger is five blocks wide and 15 deep.
    if (!(pos.z >= 0 || pos.z == -2)) {
        look.size = V3f(5 * bw, 15, 30);
    }
    look.groundOffset = -0.5f * bh - 0.1f;
    const gx::Color3B rockColor = getColorMix(kTileColorRock, x, y);

    // How it shows.
    const bool edgeLight = (pos.z < 0 && pos.y == 0) || Constants::isExtraLevel(pos.z) ||
                           (stairsEntrance && Constants::isLevel(pos.z));
    if (edgeLight) {
        // In an area 16 tiles wide an exit up to 4 columns from the centre gets the door light.
        // One further out gets an empty frame, and the beam made at the end shows the way.
        if (std::abs(x - centerX) <= width / 4) {
            look.main = "DoorLightS.png";
            // Makes up for screens taller than 240: at 270 the shift is half of the extra 30 plus
            // 2, so -17.
            look.anchorShift = gx::Vec2(0, -0.5f * (Kit::getFramebufferSize().height - 240) - 2);
            look.light = true;
        } else {
            look.main = "Empty.png";
            look.beam = true;
        }
        look.size.x = 3 * bw;
        look.depth = 2000;
        look.layer = kZOrderHigh;
    } else if (look.teleporter) {
        // The teleporter's frame is chosen further down, after the branches that would overwrite
        // it.
        look.depth = 1;
    } else {
        look.mainColor = look.otherColor = rockColor;
        look.keepBlend = true;
        if (Constants::isLevel(pos.z) || Constants::isLevel(look.dest.z)) {
            // A secret exit draws no door but keeps the ground in front of it.
            look.main = (flags & kFlagSecret) != 0 ? "Empty.png" : "@WallDoor.png";
            look.ground = "@WallDoorGround.png";
            // Both frames are styled by the level the exit stands in, not the one it leads to.
            World::formatStyle(look.main, pos.z);
            World::formatStyle(look.ground, pos.z);
        } else if (tall && (flags & (kFlagHome | kFlagInterest)) == 0) {
            // This frame serves as the main picture here, so no ground is named and no second
            // entity is made for it.
            look.main = "MountainCaveDoorGround.png";
        } else {
            look.main = "MountainCaveDoor.png";
            look.ground = "MountainCaveDoorGround.png";
            look.groundOffset = 0.1f;
        }
    }

    // A secret way down on the overworld is a hole to find, not a door.
    if (overworld && (flags & (kFlagSecret | kFlagWaterfall)) != 0) {
        if (tall && !exitHidden) {
            look.main = "MountainCaveDoorGround.png";
            // A hair above the usual 0.1, as the 0.099 below is a hair under it, which settles the
            // drawing order against things at the same spot.
            look.offset = 0.101f;
        } else if (Blocks::get(pos, x, y + 1) == kTileMountain) {
            look.main = "MountainSecret.png";
            look.offset = 0.099f;
        } else {
            look.main = "GroundSecret.png";
            look.offset = -bh - 0.01f;
            look.sparkle = true;
        }
        // An empty name means that no ground entity is made.
        look.ground.clear();
        look.blockers = false;
    } else {
        look.offset = 0.1f;
    }

    // Overrides the picture chosen so far, that of a secret hole included. Left out are
    // teleporters and the stairs seen from inside the level, which show the edge light.
    if ((flags & kFlagEntrance) != 0 && !look.teleporter && !(stairsEntrance && Constants::isLevel(pos.z))) {
        if ((dungeonFlags & kDungeonEntranceUnderground) != 0 && style == '2') {
            look.main = "02Entrance.png";
            look.mainColor = gx::Color3B(0xe8, 0xe0, 0xcb);
            look.ground = "MountainCaveDoorGround.png";
            look.rock = "02EntranceRock.png";
            look.glow = "02EntranceGlow.png";
            look.otherColor = rockColor;
            look.entranceExtras = true;
        } else {
            look.main = "MountainCaveDoorGroundRunes.png";
        }
    }

    // Comes after the other pictures because the field has to win over them. It also undoes an
    // anchor shift from the edge light and replaces the flux worked out earlier.
    if (look.teleporter) {
        look.main = "TeleportField#.png";
        look.size.y = 24;
        look.ground.clear();
        look.light = true;
        look.lightValues = LightComponent(V3f(0.4f, 0.3f, 0), V3f(0, 20, 0),
                                          gx::Color4F(0x62 / 255.0f, 0x4d / 255.0f, 0xae / 255.0f, 0.907f),
                                          LightComponent::kCastShadows | LightComponent::kBeingAdded);
        look.anchorShift = gx::Vec2(0, 0);
        look.flux = kExitTeleport;
        look.blockerDepth = 24;
        look.blockerLift = 25;
    }

    // The bridge of the wrecked ship keeps its way out bare.
    if (pattern == kPatternZeroShip1 && holdsTile(*this, kTileMisc)) {
        look.main = "Empty.png";
        look.ground = "Empty.png";
    }

    // Tested this late because settleTeleporter may have supplied a valid destination in place of
    // the area's own.
    if (!look.dest.isValid()) {
        return;
    }
    const uint32_t eid = addEntity(*this, at);
    if (eid == 0) {
        return;
    }
    // The pointer is still used after the component is handed over, to set layer, offset and flags
    // on the very object the entity holds.
    auto* render = new RenderComponent(look.main, look.depth, look.mainColor, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(CollisionComponent::kExit, 0, look.size, 0, 0));
    Entity::addComponent(ExitComponent::cid, eid, new ExitComponent(look.dest, look.flux));
    if (look.entranceExtras) {
        Entity::addComponent(ShadowComponent::cid, eid, new ShadowComponent(true, 0));
    }
    if (look.light) {
        Entity::addComponent(LightComponent::cid, eid,
                             new LightComponent(look.lightValues.size, look.lightValues.offset,
                                                look.lightValues.color, look.lightValues.flags));
    }
    render->zLayer = look.layer;
    render->zOffset = look.offset;
    Sprite* sprite = render->sprite;
    if (sprite != nullptr) {
        // Replaces the depth passed to the constructor with an order worked out from layer, offset
        // and position.
        sprite->setGlobalZOrder(RenderComponent::getZOrder(look.layer, look.offset, at));
        if (!look.keepBlend) {
            sprite->resetShader();
        }
        if (look.entranceExtras) {
            render->flags |= RenderComponent::kInterpolate;
        }
    }
    if (exitHidden) {
        // Hidden until found: fire finds one under a bush, bombs any other.
        if (sprite != nullptr) {
            sprite->setVisible(false);
        }
        const bool bush = Blocks::get(pos, x, y) == kTileBush;
        // Added to the mask, so the bits already in it stay. Only the picture was hidden; the box
        // and the exit are on the entity from the start.
        Entity::getWritable<CollisionComponent>(eid).mask |= bush ? kCatchesFire : kCatchesBombs;
    }
    if (sprite != nullptr && !(look.anchorShift == gx::Vec2(0, 0))) {
        sprite->setAnchorPoint(Kit::anchorOffset(sprite, look.anchorShift));
    }
    if (sprite != nullptr && !look.glow.empty()) {
        pulseGlow(sprite, look.glow);
    }
    // A frame that does not exist just means no ground; the exit works without it.
    if (!look.ground.empty() && Kit::getSpriteFrame(look.ground) != nullptr) {
        const uint32_t ground = addEntity(*this, at);
        if (ground != 0) {
            // The ground is an entity of its own with its own offset, so it can sort apart from
            // the door.
            auto* floor = new RenderComponent(look.ground, RenderComponent::getZOrder(kZOrderMid, look.groundOffset, at),
                                              look.otherColor, gx::Vec2(at.x, at.y), false);
            Entity::addComponent(RenderComponent::cid, ground, floor);
            floor->zLayer = kZOrderMid;
            floor->zOffset = look.groundOffset;
        }
    }
    if (look.teleporter) {
        dressTeleporter(*this, eid, at);
    }
    if (!look.rock.empty()) {
        // Placed 1 unit left of the mouth, with a shadow of its own.
        const uint32_t rock = addEntity(*this, V3f(at.x - 1, at.y, 0));
        if (rock != 0) {
            Entity::addComponent(RenderComponent::cid, rock,
                                 new RenderComponent(look.rock, look.depth, look.otherColor, gx::Vec2(0, 0), false));
            Entity::addComponent(ShadowComponent::cid, rock, new ShadowComponent(true, 0));
        }
    }
    if (look.sparkle) {
        Anims::itemParticles(eid, 64, 180);
    }
    if (look.beam) {
        const bool right = x > centerX;
        // The height is a fraction of the area: row 6 in an area 17 high gives 8/16 - 0.25, so
        // 0.25.
        const float fy = static_cast<float>(y + 2) / static_cast<float>(height - 1) - 0.25f;
        // The beam starts a tenth of the width beyond the side on which the exit lies and leans
        // the opposite way on the other side.
        const uint32_t beam =
            createLightBeam(right ? 1.1f : -0.1f, fy, right ? 85.0f : -85.0f, 0.8f, 0.5f, gx::Color3B(0xff, 0xff, 0xf0));
        if (Sprite* shaft = spriteOf(beam)) {
            // Anchored at the middle of its top edge, so the scaling below shrinks the shaft
            // towards that point.
            shaft->setAnchorPoint(gx::Vec2(0.5f, 1.0f));
            shaft->setScaleX(shaft->getScaleX() * 0.8f);
            shaft->setScaleY(0.45f);
            shaft->removeAllChildren();
        }
    }
    if (overworld && look.blockers) {
        // Walls round the mouth so that it is entered from the south only.
        const float lift = look.blockerLift;
        // The lift is one more than the depth, so lift and height together come to three block
        // heights: 7 + 3bh - 7, or 25 + 3bh - 25 for the teleporter.
        addBlocker(*this, V3f(at.x, at.y + lift, 0), V3f(3 * bw, 3 * bh - look.blockerDepth - 1, 2 * bd));
        // One block on each side of the tile, which leaves the exit's own column open.
        addBlocker(*this, V3f(at.x - bw, at.y, 0), V3f(bw, bh, bd));
        addBlocker(*this, V3f(at.x + bw, at.y, 0), V3f(bw, bh, bd));
        if (look.entranceExtras) {
            // Thin strips just outside the side blocks: centred at 1.625 block widths and 0.25
            // wide, they reach from 1.5, where those blocks end, to 1.75.
            addBlocker(*this, V3f(at.x - 1.625f * bw, at.y, 0), V3f(0.25f * bw, 2 * bh, 2 * bd));
            addBlocker(*this, V3f(at.x + 1.625f * bw, at.y, 0), V3f(0.25f * bw, 2 * bh, 2 * bd));
        }
    }
}
