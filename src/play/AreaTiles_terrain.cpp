// Walls, rocks and mountains, bushes and trees with what they hide, the big
// tree, regrowing plants, wall debris and the plain scenery of the deserts.
//
// Sections: walls; rocks; mountains; bushes and trees; the rest.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/Game.h"
#include "renderer/GXGeometry.h"
#include "actions/GXAnimation.h"
#include "world/Blocks.h"
#include "world/Maze.h"
#include "world/World.h"

namespace {

// A default V3i means the area has no hidden stairs. Without that test, such an area would match
// at whatever tile the default value names.
bool isStairsTile(const Area& area, int x, int y)
{
    return !(area.hiddenStairs == V3i()) && area.hiddenStairs.x == x && area.hiddenStairs.y == y;
}

// The tile wrapped into the area, as the stairs position is kept.
bool isStairsTileWrapped(const Area& area, int x, int y)
{
    // Adding the size first keeps the remainder from going negative for a margin tile: with width
    // 16, x = -1 becomes 15 and x = 16 becomes 0. The max keeps an area of size zero from dividing
    // by zero.
    return isStairsTile(area, (x + area.width) % std::max(area.width, 1), (y + area.height) % std::max(area.height, 1));
}

}  // namespace

// ---- walls -------------------------------------------------------------------------------

void Area::createWallTile(int x, int y)
{
    // Picks the picture first, because the entity is created with it, and then adjusts height,
    // secrets, stairs and scale on the finished entity. Without the wall template nothing is made.
    const ValTree& tmpl = World::getEntityData("wall");
    if (tmpl.isNull()) {
        return;
    }
    const int r1 = Blocks::getRand1(pos, x, y);
    // Both the secret test and the door are looked up for every wall, but door is used only when
    // secretDoor holds.
    const bool secretDoor = isSecretDoor(x, y);
    const DungeonDoor& door = getDoor(getSecretDir(x, y, -1, -1));
    int frame = 0;
    bool southFace = false;
    // The door frames apply only in the upper half of the area, and they win over the neighbour
    // frame. A door two rows south gives 20, one three or four rows south gives 21.
    if (y >= height / 2 && Blocks::get(pos, x, y - 2) == kTileDoor) {
        frame = 20;  // the lintel over a north door
    } else if (y >= height / 2 && (Blocks::get(pos, x, y - 3) == kTileDoor || Blocks::get(pos, x, y - 4) == kTileDoor)) {
        frame = 21;
    } else {
        const int c = getFrameWithCorners(x, y, kTileWall);
        // Frames 0 to 2 are the plain south faces, picked by the tile's random byte; r1 = 200
        // gives 200 % 3 = 2. A nonzero neighbour frame moves up by 2 and so starts at 3, clear of
        // them.
        if (c != 0) {
            frame = c + 2;
        } else {
            frame = r1 % 3;
            southFace = true;
        }
    }
    std::string image = tmpl.query("images.base").getStr();
    format(image, frame);
    const uint32_t eid = createEntity(tmpl, image, tilePoint(x, y), true);
    if (eid == 0) {
        return;
    }
    // An entity from createEntity is put on the area's list by hand here, as for rocks and
    // growback plants; tiles built through autoEntity are not pushed in these methods.
    entities.push_back(eid);
    if (southFace && Entity::getComponent(PositionComponent::cid, eid) != nullptr) {
        PositionComponent& p = Entity::getWritable<PositionComponent>(eid);
        // Only sunken ground counts, and by one step at most: a Z of 6 gives 0, a Z of -4 gives
        // -1.
        p.pos.z = static_cast<float>(clampi(Blocks::getZ(pos, x, y), -1, 0));
        p.lastPos.z = p.pos.z;
    }
    const bool hasStairs = !(hiddenStairs == V3i());
    // The distance is counted in steps along rows and columns, so a wall two across and one up
    // from the stairs (2 + 1 = 3) is still near and keeps its full height.
    const bool nearStairs = hasStairs && (flags & (kFlagDownstairs | kFlagUpstairs)) != 0 &&
                            std::abs(x - hiddenStairs.x) + std::abs(y - hiddenStairs.y) <= 3;
    // A short wall has a wall to its south or lies on the bottom row, and has fewer than two walls
    // in a row to its north. In a thick block of walls above the bottom row, this shortens the two
    // northernmost rows.
    const bool isShort = !nearStairs && (y == 0 || Blocks::get(pos, x, y - 1) == kTileWall) &&
                         !(Blocks::get(pos, x, y + 1) == kTileWall && Blocks::get(pos, x, y + 2) == kTileWall);
    if (secretDoor) {
        // A wall gets its secret from one source only: the door's type when it hides a door,
        // otherwise whatever makeSecretPath decides.
        Entity::addComponent(SecretComponent::cid, eid, new SecretComponent(door.type));
    } else {
        makeSecretPath(*this, eid, x, y, true);
    }
    // The wall over the stairs moves up by half a tile and one more, and its collision box is
    // halved in height. With stairs flags set, the sprite is shifted back by all but 2 of that:
    // for a tile 20 high, lift is 11 and the shift is -9.
    if (isStairsTile(*this, x, y)) {
        const float lift = 0.5f * blockSize.y + 1.0f;
        if (Entity::getComponent(PositionComponent::cid, eid) != nullptr) {
            PositionComponent& p = Entity::getWritable<PositionComponent>(eid);
            p.pos.y += lift;
            p.lastPos.y += lift;
        }
        if (Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
            Entity::getWritable<CollisionComponent>(eid).size.y *= 0.5f;
        }
        if ((flags & (kFlagDownstairs | kFlagUpstairs)) != 0) {
            shiftSprite(eid, 0.0f, 2.0f - lift);
        }
    }
    Sprite* sprite = spriteOf(eid);
    if (isShort && sprite != nullptr) {
        // Multiplies the present scale instead of setting 0.6, so a scale the sprite already has
        // is kept.
        sprite->setScaleY(sprite->getScaleY() * 0.6f);
    }
    if (x <= 2 && (frame == 20 || frame == 21)) {
        flipSprite(eid, true);
    }
}

// ---- rocks -------------------------------------------------------------------------------

void Area::createRockTile(int x, int y)
{
    // Only at level 0. The wrapped test also catches a margin tile that stands for the stairs tile
    // on the opposite side.
    if (pos.z == 0 && !exitHidden && isStairsTileWrapped(*this, x, y)) {
        return;  // the rock over revealed stairs is gone
    }
    const ValTree& tmpl = World::getEntityData("rock");
    if (tmpl.isNull()) {
        return;
    }
    const int r1 = Blocks::getRand1(pos, x, y);
    const int r2 = Blocks::getRand2(pos, x, y);
    const int r3 = Blocks::getRand3(pos, x, y);
    const bool north = Blocks::get(pos, x, y + 1) == kTileRock;
    // The neighbours go in as north, south, west, east; swapping them would pick frames that face
    // the wrong way.
    int frame = getFrame(north, Blocks::get(pos, x, y - 1) == kTileRock, Blocks::get(pos, x - 1, y) == kTileRock,
                         Blocks::get(pos, x + 1, y) == kTileRock);
    // Frame 8 has a second picture, 17, taken when r2 is in the lower half of its range.
    if (frame == 8 && r2 <= 127) {
        frame = 17;
    }
    std::string image = tmpl.query("images.format").getStr();
    format(image, frame);
    const uint32_t eid = createEntity(tmpl, image, tilePoint(x, y), true);
    if (eid == 0) {
        return;
    }
    entities.push_back(eid);
    std::string splotch = tmpl.query("images.splotch").getStr();
    Sprite* sprite = spriteOf(eid);
    // The parity test works like a chessboard, so two rocks side by side never both carry a
    // splotch. A rock also needs another rock to its north and a low r3.
    if (!splotch.empty() && north && (x + y) % 2 == 0 && r3 <= 33 && sprite != nullptr) {
        format(splotch, r1);
        Kit::spriteBlend(nullptr, splotch, true, gx::Vec2(0, 0), gx::Vec2(0, 0), sprite, 1.0f, gx::Color3B::WHITE);
    }
}

// ---- mountains ---------------------------------------------------------------------------

namespace {

// One drawn layer of a mountain: a sprite entity at height z.
uint32_t addMountainLayer(Area& area, const V3f& at, const std::string& image, const gx::Color3B& color, bool flip)
{
    // Position and render are attached before setDataWithPos gets the id. A result of 0 means no
    // entity was made and nothing was added to the area.
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
    Entity::addComponent(RenderComponent::cid, eid, new RenderComponent(image, 1.0f, color, gx::Vec2(0, 0), flip));
    area.entities.push_back(eid);
    RenderComponent::setDataWithPos(eid, ValTree::null(), at, area);
    return eid;
}

}  // namespace

// Splits a mountain into one invisible base, which carries collision, health and any secret, and a
// stack of picture layers from bottom to top. The layers are made even when the base is left out.
void Area::createMountainTile(int x, int y)
{
    // ox and oy belong to owner, the area that the tile falls in, while x and y stay in this
    // area's coordinates. Random bytes and stairs are read with the first pair, heights and
    // neighbours with the second.
    int ox = x;
    int oy = y;
    Area& owner = area(ox, oy);
    bool makeBase = true;
    // Over revealed stairs the base is left out, so nothing blocks the way. The layers are still
    // drawn if the exit was open at setup or the mountain is tall; otherwise the tile stays empty.
    if (!owner.exitHidden && isStairsTile(owner, ox, oy)) {
        if (!owner.exitHiddenAtSetup) {
            makeBase = false;
        } else if (owner.isTallMountain(x, y)) {
            makeBase = false;
        } else {
            return;
        }
    }
    const ValTree& tmpl = World::getEntityData("mountain");
    const bool outdoors = outdoorness > 0.0f;
    const gx::Color3B color = getColorMix(kTileColorRock, x, y);
    const int r1 = Blocks::getRand1(owner.pos, ox, oy);
    const int r2 = Blocks::getRand2(owner.pos, ox, oy);
    const int r3 = Blocks::getRand3(owner.pos, ox, oy);
    const int h = Blocks::getHeight(pos, x, y);
    const int hSouth = Blocks::getHeight(pos, x, y - 1);
    const std::string& formatKey = tmpl.query("images.format").getStr();
    const std::string& tallKey = tmpl.query("images.tall").getStr();
    const std::string& bushKey = tmpl.query("images.bush").getStr();
    const std::string& topKey = tmpl.query("images.top").getStr();

    const int bs = static_cast<int>(blockSize.y);
    // Heights are turned into whole block levels; a block size of zero gives level 0 instead of a
    // division by zero.
    const int levels = bs > 0 ? h / bs : 0;
    const int southLevels = bs > 0 ? hSouth / bs : 0;
    const int top = clampi(levels - 1, 0, 6);
    const int southTop = clampi(southLevels - 1, 0, 6);
    // Draws at least one layer below the top and at most three, as far as the south neighbour
    // leaves the face visible, and never below 0. With levels 4 and southLevels 2, top is 3,
    // southTop is 1 and bottom is 1, so layers 1, 2 and 3 are made.
    int bottom = clampi(top - clampi(top - southTop, 1, 3), 0, 6);
    const bool stairsSouth = !(owner.hiddenStairs == V3i()) && owner.hiddenStairs.x == ox &&
                             owner.hiddenStairs.y == oy - 1;
    // At the bottom row, in the margins beyond it and above the top row, and right behind the
    // stairs, the stack goes down to layer 0 whatever the south height is.
    if (y <= 0 || y >= height || stairsSouth) {
        bottom = 0;
    }
    const bool southOpen = Blocks::is(pos, x, y - 1, *kTilesOpen);
    const bool westOpen = Blocks::is(pos, x - 1, y, *kTilesOpen);
    const bool eastOpen = Blocks::is(pos, x + 1, y, *kTilesOpen);
    const bool secretDoor = isSecretDoor(x, y);
    const DungeonDoor& door = getDoor(getSecretDir(x, y, -1, -1));
    const V3f at = tilePoint(x, y);

    if (makeBase) {
        const uint32_t base = Entity::create();
        if (base != 0) {
            Entity::addComponent(PositionComponent::cid, base, new PositionComponent(at.x, at.y, 0));
            Entity::addComponent(CollisionComponent::cid, base, new CollisionComponent(tmpl.getChild("collision")));
            Entity::addComponent(HealthComponent::cid, base, new HealthComponent(tmpl.getChild("health")));
            Entity::addComponent(ProfileComponent::cid, base, new ProfileComponent(tmpl.getChild("profile").getStr()));
            Entity::addComponent(RenderComponent::cid, base,
                                 new RenderComponent("Empty.png", 0.0f, gx::Color3B::WHITE, gx::Vec2(0, 0), false));
            entities.push_back(base);
            // A tall mountain's box grows with its layers: top = 3 makes it three times as high.
            // With top = 0 the template's height stays, since multiplying would flatten it to
            // nothing.
            if (top > 0) {
                Entity::getWritable<CollisionComponent>(base).size.z *= static_cast<float>(top);
            }
            if (secretDoor || (exitHidden && isStairsTile(*this, x, y))) {
                Entity::addComponent(SecretComponent::cid, base, new SecretComponent(door.type));
            } else {
                makeSecretPath(*this, base, x, y, true);
            }
        }
    }

    // Without stairs the distance is huge, so the tests below that keep decoration away from
    // stairs all pass.
    const float stairsDist = owner.hiddenStairs == V3i() ? 1e9f : getTileDist(ox, oy, owner.hiddenStairs.x, owner.hiddenStairs.y);
    for (int j = bottom; j <= top; ++j) {
        const int remaining = top - j;
        // The top layer asks for the frame at the full height h, and each layer below it at one
        // block less.
        const int f = getHeightFrame(x, y, static_cast<int>(std::floor(static_cast<float>(h - remaining * bs))));
        const bool cap = f >= 9;
        const int frame = cap ? f - 9 : f;
        int index = 0;
        if (cap) {
            // Caps use f or f + 18, plain faces f, f + 18 or f + 36. A cap with f = 12 becomes 12
            // or 30, a face with f = 4 becomes 22, 40 or 4. As r2 does not change with j, a tile
            // draws all its faces from the same set.
            index = r2 <= 127 ? frame + 9 : frame + 27;
        } else {
            index = r2 <= 84 ? f + 18 : (r2 <= 169 ? f + 36 : f);
        }
        std::string image = formatKey;
        format(image, index);
        // Higher layers get a slightly larger tone factor: 1.0 at layer 0 and about 1.049 at layer
        // 3.
        const gx::Color3B toned = applyTone(color, 1.0f + 0.01618f * static_cast<float>(j));
        if (j < top && levels - southLevels > 1 && !cap && (frame == 0 || frame == 1 || frame == 7)) {
            // The tall faces of a cliff over lower ground, lettered by how
            // far below the top they stand.
            image = tallKey;
            // One layer below the top gives B, two give C, three or more give D. The letter
            // replaces each * in the template name and the index each #.
            const char letter = static_cast<char>('B' + clampi(remaining - 1, 0, 2));
            std::string digits = std::to_string(index);
            std::string filled;
            for (char ch : image) {
                if (ch == '*') {
                    filled += letter;
                } else if (ch == '#') {
                    filled += digits;
                } else {
                    filled += ch;
                }
            }
            image = filled;
        }
        // The peak replaces the picture chosen above, with its own variant from r3 and mirroring
        // from r2.
        const bool peak = cap && frame == 8 && j == top;
        bool flip = false;
        if (peak) {
            image = topKey;
            format(image, r3);
            flip = r2 <= 127;
        }
        const uint32_t layer = addMountainLayer(*this, V3f(at.x, at.y, 12.0f * static_cast<float>(j)), image, toned, flip);
        if (layer == 0) {
            continue;
        }
        // Rubble lies only at the foot of the stack and only where the side the frame faces is
        // open. Frames 0, 2 and 6 look south, west and east; frames 1 and 7 look at the southwest
        // and southeast corners. Tiles on or right beside the stairs stay clear.
        if (j == bottom && r2 <= 127 && stairsDist > 1.0f && isValidPos(x, y)) {
            const int sw = Blocks::get(pos, x - 1, y - 1);
            const int se = Blocks::get(pos, x + 1, y - 1);
            if (!cap && frame == 0 && southOpen) {
                createRubble(x, y, layer, gx::Vec2(0.5f * blockSize.x, -4), false);
            } else if (!cap && frame == 2 && westOpen) {
                createRubble(x, y, layer, gx::Vec2(-4, 0), false);
            } else if (!cap && frame == 6 && eastOpen) {
                createRubble(x, y, layer, gx::Vec2(24, 0), true);
            } else if (!cap && frame == 1 && sw == kTileEmpty) {
                createRubble(x, y, layer, gx::Vec2(3, 0), false);
            } else if (!cap && frame == 7 && se == kTileEmpty) {
                createRubble(x, y, layer, gx::Vec2(blockSize.x - 3, 0), false);
            }
        }
        if (stairsDist > 2.0f && j == top && !cap && outdoors && frame != 1 && frame != 7 && r3 <= 107 &&
            (frame != 4 || (x > 0 && x < width - 1))) {
            // A bush needs r2 above 127 and rubble needs 127 or less, so one tile never gets both.
            if (r2 > 127 && !bushKey.empty()) {
                const int v = r1 <= 127 ? 10 + r1 % 2 : r1 % 6;
                // Two names are kept: bushName still has its frame number open, as requestWind is
                // given it, while shown has frame 1 filled in for the still picture. Filling the
                // frame into bushName itself would leave the wind only one picture name.
                std::string bushName = bushKey;
                World::formatRand(bushName, v);
                std::string shown = bushName;
                World::formatFrame(shown, 1);
                const V3f bushAt(at.x + static_cast<float>(r2 % 6 - 3), at.y + 1.0f,
                                 static_cast<float>((j + 1) * bs + r3 % 3 + 4));
                const uint32_t bush = Entity::create();
                if (bush != 0) {
                    Entity::addComponent(RenderComponent::cid, bush,
                                         new RenderComponent(shown, 1.0f, gx::Color3B::WHITE, gx::Vec2(0, 0), false));
                    Entity::addComponent(PositionComponent::cid, bush, new PositionComponent(bushAt));
                    entities.push_back(bush);
                    requestWind(*this, x, y, bush, bushName);
                    if (spriteOf(bush) != nullptr) {
                        spriteOf(bush)->setColor(getPlantColor(x, y));
                    }
                }
            }
            // The plant or bush on the top stands in front of the layer.
            if (!entities.empty() && Entity::getComponent(RenderComponent::cid, entities.back()) != nullptr) {
                Entity::getWritable<RenderComponent>(entities.back()).zOffset = 2.0f;
            }
        }
    }
}

// ---- bushes and trees --------------------------------------------------------------------

void Area::createBushTile(int x, int y)
{
    // The owner is checked for a zero size as well as for null, because the wrapped stairs test
    // below depends on its width and height.
    const Area* owner = getArea(x, y);
    if (owner == nullptr || owner->width == 0 || owner->height == 0) {
        return;
    }
    if (!owner->exitHidden && isStairsTileWrapped(*owner, x, y)) {
        return;
    }
    const int r1 = Blocks::getRand1(pos, x, y);
    const int r2 = Blocks::getRand2(pos, x, y);
    const int r3 = Blocks::getRand3(pos, x, y);
    // Tiny bushes occur only at level 0, and only they can be mirrored.
    const bool tiny = r1 <= 60 && pos.z == 0;
    const bool mirrored = tiny && r2 <= 127;
    const float dx = static_cast<float>(r2 % 6 - 3);
    const float dy = static_cast<float>(r3 % 6 - 3);
    const float chance = static_cast<float>(r3) / 255.0f;
    // Under a dungeon's entrance the probability handed to addJostleItem is 1 instead of 0.05;
    // chance is the tile's own value from 0 to 1 that goes with it.
    const float probability = Constants::isUndergroundEntrance(pos.z) ? 1.0f : 0.05f;
    // A bush with bushes both north and south of it casts no shadow; one at either end of a column
    // does.
    const bool shadowed = !(Blocks::get(pos, x, y - 1) == kTileBush && Blocks::get(pos, x, y + 1) == kTileBush);
    const float lift = static_cast<float>(Blocks::getZ(pos, x, y)) * 0.5f;

    const uint32_t bush = autoEntity(tiny ? "bushTiny" : "bush", tilePoint(x, y));
    if (bush == 0) {
        return;
    }
    if (shadowed) {
        castShadow(bush);
    }
    shiftSprite(bush, dx, dy);
    if (Entity::getComponent(RenderComponent::cid, bush) != nullptr) {
        // Takes the vertical shift off the depth offset again: a bush moved by 2 gets 2 less, one
        // moved by -3 gets 3 more.
        Entity::getWritable<RenderComponent>(bush).zOffset -= dy;
    }
    if (lift > 0.0f) {
        raiseZ(bush, lift);
    }
    const RenderComponent& render = System::Ent::getRender(bush);
    requestWind(*this, x, y, bush, render.format);
    addJostleItem(*this, x, y, bush, chance, probability);
    if (isStyleDark(owner->style) && render.sprite != nullptr) {
        const gx::Size size = render.sprite->getTextureRect().size;
        addFogSprite(*this, System::Ent::getPosition(bush).pos, V3f(size.width, size.height, 0), 0.5f, 0.25f,
                         getColorMix(kTileColorWater, x, y), static_cast<float>(r1) / 255.0f,
                         static_cast<float>(r2) / 255.0f, chance);
    }
    // Compares the plain, unwrapped position in this area, so a margin copy of the bush does not
    // receive the secret.
    if (exitHidden && isStairsTile(*this, x, y)) {
        Entity::addComponent(SecretComponent::cid, bush, new SecretComponent(kDoorSpirit));
    }
    if ((flags & (kFlagSecret | kFlagSwordless)) != 0) {
        makeSecretPath(*this, bush, x, y, true);
    }
    // What hangs from the bush follows it; the bush has its lift already.
    if (shadowed || mirrored) {
        std::vector<uint32_t> parts;
        NameComponent::findAll(parts, "", bush, 0);
        // The bush itself joins the list so that mirroring reaches it too; the tests against bush
        // below keep it from being raised or shadowed a second time.
        parts.push_back(bush);
        for (uint32_t part : parts) {
            if (Entity::getComponent(RenderComponent::cid, part) == nullptr) {
                continue;
            }
            if (lift > 0.0f && part != bush) {
                raiseZ(part, lift);
            }
            Sprite* s = spriteOf(part);
            if (mirrored && s != nullptr) {
                // Mirrors the anchor within the sprite: an anchor at 0.25 moves to 0.75, and one
                // at 0.5 stays put.
                s->setAnchorPoint(gx::Vec2(1.0f - s->getAnchorPoint().x, s->getAnchorPoint().y));
            }
            if (shadowed && part != bush) {
                castShadow(part);
            }
        }
    }
    createDeepFog(*this, bush, x, y);
}

void Area::createTreeTile(int x, int y)
{
    const Area* owner = getArea(x, y);
    // Where no area owns the tile, this area's style decides between fog, leaves and neither.
    const StyleType ownerStyle = owner != nullptr ? owner->style : style;
    const int r1 = Blocks::getRand1(pos, x, y);
    const int r2 = Blocks::getRand2(pos, x, y);
    const int r3 = Blocks::getRand3(pos, x, y);
    const bool treeSouth = Blocks::get(pos, x, y - 1) == kTileTree;
    const float lift = static_cast<float>(Blocks::getZ(pos, x, y)) * 0.5f;
    const uint32_t tree = autoEntity("tree", tilePoint(x, y));
    if (tree == 0) {
        return;
    }
    raiseZ(tree, lift);
    shiftSprite(tree, 0.0f, static_cast<float>(r2 % 5));
    // A tree with another directly to its south casts no shadow, so in a column only the
    // southernmost does.
    if (!treeSouth) {
        castShadow(tree);
    }
    addJostleItem(*this, x, y, tree, static_cast<float>(r3) / 255.0f, 0.05f);
    Sprite* sprite = spriteOf(tree);
    if (isStyleDark(ownerStyle)) {
        if (sprite != nullptr) {
            // The tone runs from 0.5 for r2 = 0 to 0.75 for r2 = 255, so neighbouring dark trees
            // differ a little.
            sprite->setColor(applyTone(gx::Color3B::WHITE, static_cast<float>(r2) / 255.0f * 0.25f + 0.5f));
            const gx::Size size = sprite->getTextureRect().size;
            addFogSprite(*this, System::Ent::getPosition(tree).pos, V3f(size.width, size.height, 0), 1.0f, 0.38f,
                             getColorMix(kTileColorWater, x, y), static_cast<float>(r1) / 255.0f,
                             static_cast<float>(r2) / 255.0f, static_cast<float>(r3) / 255.0f);
        }
    } else if (ownerStyle != kStyleSand) {
        const uint32_t leaves = autoEntity("treeLeaves", x, y);
        if (leaves != 0) {
            if (Entity::getComponent(PositionComponent::cid, tree) != nullptr) {
                // The leaves are a separate entity; the chain in the tree's position component
                // ties them to the trunk.
                Entity::getWritable<PositionComponent>(tree).chain.emplace_back(leaves);
            }
            // The r2 % 5 repeats the trunk's own upward shift, so the leaves stay within -2 to 1
            // of it vertically. Changing one shift without the other would pull them apart.
            shiftSprite(leaves, static_cast<float>(r2 % 4 - 2), static_cast<float>(r3 % 4 - 2 + r2 % 5));
            raiseZ(leaves, lift);
            requestWind(*this, x, y, leaves, System::Ent::getRender(leaves).format);
        }
    }
    createDeepFog(*this, tree, x, y);
}

// ---- the rest ----------------------------------------------------------------------------

void Area::createTreeInterestTile(int x, int y)
{
    // The mirrored tree is a profile of its own, so it is chosen before the entity is made and not
    // flipped afterwards.
    const bool flipped = Blocks::getRand1f(pos, x, y) < 0.5f;
    const uint32_t eid = autoEntity(flipped ? "bigTreeFlipped" : "bigTree", tilePoint(x, y));
    Sprite* sprite = spriteOf(eid);
    if (eid != 0 && isStyleDark(style) && sprite != nullptr) {
        sprite->setColor(applyTone(sprite->getColor(), 0.4f));
    }
}

void Area::createGrowbackTile(int x, int y)
{
    if (!isValidPos(x, y)) {
        return;
    }
    // Applies only to gate areas at level 0 in a permadeath run, within two areas of the maze's
    // start along each axis, a square of five by five.
    if (pos.z == 0 && (flags & kFlagGate) != 0 && Game::isPermadeath()) {
        int sx = 0;
        int sy = 0;
        World::getMaze(0).getStart(sx, sy);
        if (std::abs(pos.x - sx) <= 2 && std::abs(pos.y - sy) <= 2) {
            return;  // a permadeath run keeps the way from the start open
        }
    }
    V3f at = tilePoint(x, y);
    at.z = static_cast<float>(Blocks::getZ(pos, x, y)) * 0.5f;
    const uint32_t eid = createEntity("Growback", at, true);
    if (eid == 0) {
        return;
    }
    entities.push_back(eid);
    const int r1 = Blocks::getRand1(pos, x, y);
    // Moves the plant by -3 to 3 sideways and -4 to 4 vertically, which breaks up the grid; only
    // the sprite is shifted, and the entity's position stays on the tile.
    shiftSprite(eid, static_cast<float>(Blocks::getRand2(pos, x, y) % 7 - 3),
                static_cast<float>(Blocks::getRand3(pos, x, y) % 9 - 4));
    flipSprite(eid, r1 % 2 == 0);
}

void Area::createDebrisTile(int x, int y)
{
    if (y < 0) {
        return;
    }
    // The debris animation is not played: only its last frame is shown, as if the wall had already
    // fallen. If no animation comes back, no entity is made.
    gx::Animation* debris = SecretComponent::getDebrisAnim(pos.z, Blocks::getRand1(pos, x, y));
    if (debris == nullptr) {
        return;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    const gx::Color3B third = colors.size() > 2 ? colors[2] : gx::Color3B::WHITE;
    Entity::addComponent(RenderComponent::cid, eid,
                         new RenderComponent("Empty.png", -997.0f, ColorHSV::saturate(third, 0.123f), gx::Vec2(0, 0), false));
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(tilePoint(x, y)));
    entities.push_back(eid);
    Sprite* sprite = spriteOf(eid);
    gx::SpriteFrame* last = Kit::getSpriteFrame(debris, -1);
    // If either the sprite or the frame is absent, the entity keeps its empty picture.
    if (sprite != nullptr && last != nullptr) {
        System::Ent ent(eid);
        Entity::getWritable<RenderComponent>(eid).setFrame(ent, last);
    }
}

// Like the scenery functions below it, this leaves everything to the profile and ignores the
// returned id, because nothing is adjusted afterwards.
void createCactusBigTile(Area& area, int x, int y)
{
    area.autoEntity("cactusBig", tilePoint(x, y));
}

void createCactusSmallTile(Area& area, int x, int y)
{
    area.autoEntity("cactusSmall", tilePoint(x, y));
}

void createWigglyGrassTile(Area& area, int x, int y)
{
    area.autoEntity("wigglyGrass", tilePoint(x, y));
}

void createWigglyGrassBigTile(Area& area, int x, int y)
{
    area.autoEntity("wigglyGrassBig", tilePoint(x, y));
}

void createRedRockTile(Area& area, int x, int y)
{
    area.autoEntity("redRock", tilePoint(x, y));
}

void createRedTowerTile(Area& area, int x, int y)
{
    area.autoEntity("redTower", tilePoint(x, y));
}
