// Named spots of the finished layout that creature behaviour looks for by
// name, and the area's harmless creatures: squirrel, butterfly, flies,
// hoppers, the crow and rings of birds. Every choice reads the bytes
// stored with the tiles, so a scene built again shows the same ones.
#include "area/Area.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "components/AIComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "systems/MoveSystem.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// All 64 bits set, so the position searches that get it are not narrowed to certain tiles.
constexpr uint64_t kEveryMask = ~0ULL;
// The one depth at which createNPCs makes no flies.
constexpr int kShipZ = -2;
constexpr MoodType kCrowMood = 7;
constexpr MoodType kBirdMood = 8;

// An invisible entity of a position and a name only.
void createPlace(Area& area, const char* name, int x, int y)
{
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    // The half is added to x alone, which puts the place in the middle of its column but on the
    // line of its row.
    Entity::addComponent(PositionComponent::cid, eid,
                         new PositionComponent((static_cast<float>(x) + 0.5f) * Area::blockSize.x,
                                               static_cast<float>(y) * Area::blockSize.y, 0));
    Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
    area.entities.push_back(eid);
}

// A strip of sky two tiles wide beside three walkable tiles, on either side.
bool isSkyEdge(const Area& area, int x, int y)
{
    const V3i& at = area.pos;
    const int n = area.wallThickness + 1;
    // Leaves out rows beyond quarterY + centerY + 1. Outside style T the tile must also keep clear
    // of the walls: a wallThickness of 2 makes n 3, and in an area 20 wide x may run from 4 to 15.
    if (y > area.quarterY + area.centerY + 1 ||
        !(area.styleChar == 'T' || (n < x && x < area.width - 1 - n && n <= y && y < area.height - n - 2))) {
        return false;
    }
    // Tries the ground on the right first, then on the left. Column k must be open while x and the
    // column behind it are sky, in the tile's own row and the ones before and after it.
    for (const int s : {1, -1}) {
        const int k = x + s;
        const int f = x - s;
        bool match = true;
        for (int dy = -1; dy <= 1 && match; ++dy) {
            match = Blocks::is(at, k, y + dy, *kTilesOpen) && Blocks::is(at, x, y + dy, kTileSky) &&
                    Blocks::is(at, f, y + dy, kTileSky);
        }
        if (match) {
            return true;
        }
    }
    return false;
}

int countOf(const Area& area, TileType t)
{
    // A tile type without an entry counts as zero; find is used so that the lookup adds nothing to
    // the map.
    const auto it = area.tileCounts.find(t);
    return it != area.tileCounts.end() ? it->second : 0;
}

void tintSquirrel(const Area& area, uint32_t eid)
{
    const RenderComponent& render = System::Ent::getRender(eid);
    if (!render.full() || render.sprite == nullptr) {
        return;
    }
    const gx::Color3B c = render.sprite->getColor();
    // The first matching style decides, and a squirrel in other styles keeps its colour.
    if (isStyleDark(area.style)) {
        render.sprite->setColor(mix(c, gx::Color3B(0, 0, 0), 0.9));
    } else if (isStyleMountain(area.style)) {
        render.sprite->setColor(mix(c, gx::Color3B(127, 127, 127), 0.6));
    } else if (isStyleSand(area.style)) {
        render.sprite->setColor(mix(c, rgb(0xE6C657), 0.9));
    }
}

void setSpriteColour(uint32_t eid, const gx::Color3B& colour)
{
    const RenderComponent& render = System::Ent::getRender(eid);
    if (render.full() && render.sprite != nullptr) {
        render.sprite->setColor(colour);
    }
}

// Where the birds land: beside a waterfall's pool, or two rings around one
// open spot of a bird area.
std::vector<V3f> birdSpots(const Area& area, int weather)
{
    std::vector<V3f> spots;
    const V3i& at = area.pos;
    // A waterfall has its own spots and returns early, so neither the bird flag nor the weather
    // matters there.
    if (area.pattern == kPatternWaterfall) {
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                // An empty tile with water in the row before it. The stored bytes move the bird by
                // -5 to 5 across and by -4 to 0 along y, towards that water, and do so alike each
                // time the scene is built.
                if (Blocks::is(at, x, y, kTileEmpty) && Blocks::is(at, x, y - 1, kTileWater)) {
                    spots.emplace_back((static_cast<float>(x) + 0.5f) * Area::blockSize.x +
                                           static_cast<float>(Blocks::getRand2(at, x, y) % 11 - 5),
                                       static_cast<float>(y) * Area::blockSize.y +
                                           static_cast<float>(Blocks::getRand3(at, x, y) % 5 - 4),
                                       0);
                }
            }
        }
        return spots;
    }
    if ((area.flags & kFlagBirds) == 0 || weather == 3 || weather == 4) {
        return spots;
    }
    std::vector<gx::Vec2> taken;
    // Without a free position there are no birds, and back() is reached only after a successful
    // search.
    if (!area.getEvenlySpacedPosition(taken, kEveryMask, V3f(42, 42, 0), 0.15f)) {
        return spots;
    }
    const gx::Vec2 c = taken.back();
    for (int i = 0; i < 16; ++i) {
        const float r = Blocks::getRand1f(at, i, 0);
        const double radius = i < 8 ? 8 : 16;
        // Each step is about an eighth of a full circle, as the result is multiplied by pi. For i
        // 3 and r 0.5 it is 2.005 * 0.5 = 1.0025, just past half a circle.
        const float turn = (r * 0.01f + 2) * (0.125f * static_cast<float>(i + 1));
        const double angle = static_cast<double>(turn) * M_PI;
        // The stored value moves the bird up to one unit in or out from its ring of radius 8 or
        // 16.
        const double d = radius + (2.0 * static_cast<double>(r) - 1);
        spots.emplace_back(static_cast<float>(c.x + std::cos(angle) * d), static_cast<float>(c.y + std::sin(angle) * d), 0);
    }
    return spots;
}

void createBird(Area& area, V3f p)
{
    // Turns the point back into a tile to read the ground's height, undoing the half added to x:
    // 5.5 blocks across give tile 5. The point is taken by value, so the caller's copy keeps its
    // own height.
    p.z = static_cast<float>(Blocks::getZ(area.pos, static_cast<int>(lroundf(p.x / Blocks::blockSizeX - 0.5f)),
                                          static_cast<int>(lroundf(p.y / Blocks::blockSizeY))));
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent("Bird"));
    // The bird looks as its profile says; the bare name stands when the
    // profile names no picture.
    std::string look = "Bird";
    if (const Profile* profile = Profile::get("Bird"); profile != nullptr && !profile->empty()) {
        const std::string image = profile->getAttribute("render.image").getStr();
        if (!image.empty()) {
            look = image;
        }
    }
    Entity::addComponent(RenderComponent::cid, eid, new RenderComponent(look, 1.0f, gx::Color3B::WHITE, gx::Vec2(0, 0), false));
    Entity::addComponent(ShadowComponent::cid, eid, new ShadowComponent(true, 0));
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(p.x, p.y, p.z));
    Entity::addComponent(InputComponent::cid, eid, new InputComponent(0, 0));
    // The pointer is kept because the flag is set on the same component at the end, after the
    // entity has taken it.
    auto* ai = new AIComponent(kBirdMood);
    Entity::addComponent(AIComponent::cid, eid, ai);
    Entity::addComponent(MoveComponent::cid, eid, new MoveComponent(0, gx::Vec2(141, 87.138f), 1.0, 0.3));
    area.entities.push_back(eid);
    ai->flags |= AIComponent::kRunWhilePaused;
}

}  // namespace

// Gives a tile at most one place. The tests run in a fixed order and a later match replaces the
// name found before it, so the boss places win over the general ones.
void Area::createNamedPlaces()
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const char* name = nullptr;
            // Only odd columns and rows are tested, a quarter of the tiles, which keeps the number
            // of entities down where water is wide.
            if (y > 4 && x % 2 != 0 && y % 2 != 0 && Blocks::areAll(pos, V3i(x, y, 0), 3, 3, *kTilesWater, 1)) {
                name = "OpenWater";
            }
            // Sky edges are looked for in every column of the odd rows, open ground only in the
            // odd columns.
            if (y % 2 != 0) {
                if (isSkyEdge(*this, x, y)) {
                    name = "SkyEdge";
                }
                if (y > 4 && x % 2 != 0 && Blocks::areAll(pos, V3i(x, y, 0), 3, 3, *kTilesOpen, 1)) {
                    name = "OpenGround";
                }
            }
            if (pattern == kPatternBossB) {
                // Just one tile can meet this, so the boss area gets a single place to hover.
                if (x == centerX && y == quarterY + centerY - 2) {
                    name = "MetatronHovering";
                } else if (3 < y && y < centerY && !Blocks::areAny(pos, V3i(x, y, 0), 3, 3, *kTilesMetatronLanding, 0)) {
                    name = "MetatronLanding";
                }
            }
            if (name != nullptr) {
                createPlace(*this, name, x, y);
            }
        }
    }
}

void Area::createNPCs()
{
    // The setting counts as on when it is absent, so creatures appear only where it has been
    // switched off.
    if (Game::getBoolSetting("onlyFoes", true)) {
        return;
    }
    const int weather = World::getWeatherType();
    createZeroNPC();
    const float bx = blockSize.x;
    const float by = blockSize.y;

    // The parity of a stored byte decides, so an area at z 0 either has its squirrel each time or
    // not at all.
    if (pos.z == 0 && Blocks::getRand3(pos, 3, 0) % 2 == 0) {
        // Keeps two tiles free at each side: a width of 20 gives columns 2 to 17. Small areas use
        // the centre, which also keeps the remainder from being taken by zero.
        const int tx = width > 4 ? Blocks::getRand2(pos, 0, 3) % (width - 4) + 2 : centerX;
        const int ty = height > 4 ? Blocks::getRand3(pos, 0, 3) % (height - 4) + 2 : centerY;
        const uint32_t squirrel = createAI("Squirrel", V3f((static_cast<float>(tx) + 0.5f) * bx, static_cast<float>(ty) * by, 0),
                                           true, 0, 0, 1.0f, 1.0f, 1.0f);
        if (squirrel != 0) {
            // The spot chosen above may be blocked, so the squirrel is moved to one its own move
            // mask allows.
            MoveSystem::setAnyValidPosition(squirrel, System::Ent::getMove(squirrel).mask, false, V3f());
            tintSquirrel(*this, squirrel);
        }
    }

    const float hue = Blocks::getRand1f(pos, 0, 0);
    const uint32_t butterfly = createAI("Butterfly", -1, -1);
    if (butterfly != 0) {
        // Black away from z 0; there the stored value picks the hue at a fixed saturation and full
        // brightness.
        setSpriteColour(butterfly, pos.z != 0 ? gx::Color3B(0, 0, 0) : ColorHSV::toRGB(hue, 0.618f, 1.0f));
    }

    if (pos.z != kShipZ) {
        int flies = ambienceStyle == 1 ? 21 : 7;
        // Replaces the number from the ambience instead of adding to it: more than 16 water tiles
        // at an underground entrance give 32 flies.
        if (Constants::isUndergroundEntrance(pos.z) && countOf(*this, kTileWater) > 16) {
            flies = 32;
        }
        for (int i = 0; i < flies; ++i) {
            createAI("Fly", i, -1);
        }
    }

    if (pos.z == 0) {
        const int hoppers = pattern == kPatternWaterfall ? 128 : 8;
        for (int i = 0; i < hoppers; ++i) {
            createAI("Hopper", i, -1);
        }
        // The number of water hoppers up to which they are placed freely: 30 water tiles give 15,
        // and from 48 on it stays at 24.
        const int half = clampi(countOf(*this, kTileWater), 0, 48) >> 1;
        int placed = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!Blocks::is(pos, x, y, *kTilesWater)) {
                    continue;
                }
                const float r = Blocks::getRand3f(pos, x, y);
                int k = 0;
                // The lowest values give two hoppers at any time. Up to 0.707 gives one while
                // fewer than half are placed, after that only below 0.2. A value of 0.5 thus gives
                // one early in the scan and none later.
                if (r < 0.111f) {
                    k = 2;
                } else if ((r < 0.707f && placed < half) || (r < 0.2f && placed >= half)) {
                    k = 1;
                }
                // Spreads the hoppers within their tile instead of lining them up. Both hoppers of
                // a pair get the same point.
                const V3f at((static_cast<float>(x) + 0.5f) * bx + (Blocks::getRand2f(pos, x, y) - 0.5f) * bx,
                             static_cast<float>(y) * by + Blocks::getRand3f(pos, x, y) * by, 0);
                for (int j = 0; j < k; ++j) {
                    createAI("Hopper", at, true, 0, 0, 0.0f, 0.0f, 0.0f);
                    ++placed;
                }
            }
        }
    }

    if ((flags & kFlagCrow) != 0) {
        const uint32_t crow = createBeing("Crow", V3f(size.x * 0.15f, size.y * 0.5f, 0), true, 1.0f, 0.0f, 0.0f);
        if (crow != 0) {
            // The crow comes from createBeing, so its place in the area's list and its behaviour
            // are added here by hand.
            entities.push_back(crow);
            Entity::addComponent(AIComponent::cid, crow, new AIComponent(kCrowMood));
            MoveSystem::setAnyValidPosition(crow, kEveryMask, false, V3f());
            auto* position = static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, crow));
            if (position != nullptr) {
                // The height is read last, because it depends on the tile the crow was moved to.
                position->pos.z = static_cast<float>(getTileMaxZ(position->pos));
            }
        }
    }

    // Stops only the birds; the creatures made above stay during the outro.
    if (Flux::is(kFluxOutro)) {
        return;
    }
    for (const V3f& p : birdSpots(*this, weather)) {
        createBird(*this, p);
    }
}
