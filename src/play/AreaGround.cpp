// The ground under an area's tiles, by the style's ground word: the
// painted dirt texture with rocks, grass and puddle shapes and lily pads
// with frogs; a floor piece per tile that may crumble in; one whole image;
// or one image cut into tile pieces. And the floor piece of one tile.
#include "area/AreaCreation.h"

#include <cmath>
#include <string>
#include <vector>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "systems/CollisionSystem.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// Whole-image grounds sit on this layer and loose rocks one step above it on kRockZ. Floor pieces,
// shapes and lily pads take their order from RenderComponent::getZOrder instead.
constexpr float kImageZ = -999;
constexpr float kRockZ = -998;
constexpr ColorType kGroundDirt = 0;
constexpr ColorType kGroundGrass = 1;
constexpr ColorType kGroundRock = 2;
constexpr ColorType kGroundPlant = 3;
constexpr ColorType kGroundWater = 4;
constexpr int kShipLevel = -2;
constexpr uint64_t kRockBlockers = 270;  // static, water, sky and exit

// Gives the middle of a tile's bottom edge, not its centre: tile (2, 3) lies at 2.5 tile widths
// and 3 tile heights. Code that needs the true centre has to add half a tile height itself.
// Negative tiles work too, which the margin tiles rely on.
V3f tileWorld(int x, int y)
{
    return V3f((static_cast<float>(x) + 0.5f) * Area::blockSize.x, static_cast<float>(y) * Area::blockSize.y, 0);
}

gx::Color3B listColour(const Area& area, size_t type)
{
    // An area may carry a short colour list. White stands in for a missing entry, and as a tint it
    // leaves the sprite's own colours unchanged.
    return type < area.colors.size() ? area.colors[type] : gx::Color3B::WHITE;
}

// An owned entity of a frame at a world point (scene point pixel times it).
RenderComponent* groundSprite(Area& area, const std::string& frame, float z, const gx::Color3B& colour,
                              const V3f& at, bool flip)
{
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return nullptr;
    }
    const float pixel = static_cast<float>(Kit::pixel());
    auto* render = new RenderComponent(frame, z, colour, gx::Vec2(at.x * pixel, at.y * pixel), flip);
    Entity::addComponent(RenderComponent::cid, eid, render);
    // The id joins the area's list even when the sprite is missing, so the area still owns the
    // entity. After a non-null return, area.entities.back() is the new entity, and callers use
    // that to add more components.
    area.entities.push_back(eid);
    // Null covers both failures, no entity and no sprite, so a caller holding a result may use
    // render->sprite without another test.
    return render->sprite != nullptr ? render : nullptr;
}

// The rock colour at a tile, less saturated.
gx::Color3B rockColour(const Area& area, int x, int y)
{
    ColorHSV c(area.getColorMix(kGroundRock, x, y));
    // Only the saturation is scaled: 0.5 becomes 0.309, while hue and brightness stay those of the
    // area's rock mix.
    c.s *= 0.618f;
    return c.toRGB();
}

std::string rockFrame(int r)
{
    // Wraps a random number onto the frames Rocks0.png to Rocks6.png: 9 gives Rocks2.png. The
    // number must not be negative, or the name would contain a minus sign.
    return "Rocks" + std::to_string(r % 7) + ".png";
}

// Big rocks spread over the open floor, away from the doors and from each
// other.
void createLargeRocks(Area& area)
{
    // Between 4 and 9 rocks are tried: a draw of 17 leaves 5 and so gives 9. The draws depend on
    // the area's position, which is why the same area gets the same rocks at each build.
    const int count = Blocks::getRand2(area.pos, 4, 4) % 6 + 4;
    const V3f box(32, 32, 0);
    const bool corridor = (area.flags & kFlagCorridor) != 0;
    const float doorDist = corridor ? 80.0f : 40.0f;
    // Ordinary rooms keep rocks 16 units apart and 40 from the doors. Corridors let them stand 8
    // apart but hold them 80 from the doors.
    const float spacing = std::max(box.x, box.y) * (corridor ? 0.25f : 0.5f);
    const gx::Rect inside = Kit::rect(area.size.x, area.size.y, 0.05f);
    std::vector<gx::Vec2> placed;
    CollisionSystem::clearCache();
    for (int i = 0; i < count; ++i) {
        // The list is gathered anew for each rock, because every rock placed rules out the tiles
        // within its spacing.
        std::vector<gx::Vec2> candidates;
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                const V3f p = tileWorld(x, y);
                if (!inside.containsPoint(gx::Vec2(p.x, p.y))) {
                    continue;
                }
                bool ok = true;
                for (const DungeonDoor& door : area.doors) {
                    // A tile must be clear of every door, so a single near one turns ok off for
                    // good. The rocks already placed are tested in the same way below.
                    ok = ok && area.getDoorPos(door).distance(gx::Vec2(p.x, p.y)) > doorDist;
                }
                for (const gx::Vec2& q : placed) {
                    ok = ok && q.distance(gx::Vec2(p.x, p.y)) >= spacing;
                }
                if (ok && CollisionSystem::getCollision(0, kRockBlockers, p, box) == 0) {
                    candidates.emplace_back(p.x, p.y);
                }
            }
        }
        // With no tile left this rock is dropped. Nothing was added to placed, so the later rounds
        // face the same spacing tests.
        if (candidates.empty()) {
            continue;
        }
        const int k = static_cast<int>(placed.size());
        const float f = Blocks::getRand1f(area.pos, k % area.width, k / area.height);
        // Scaling by size minus one keeps the index inside the list even when the fraction is 1:
        // with 11 candidates, 0.5 picks index 5 and 1 picks index 10.
        const gx::Vec2 at = candidates[static_cast<size_t>(lroundf(f * static_cast<float>(candidates.size() - 1)))];
        placed.push_back(at);
        int tx = 0;
        int ty = 0;
        // The candidate list holds world points only, so the tile is worked out again for the
        // colour lookup.
        Area::getTilePos(V3f(at.x, at.y, 0), tx, ty);
        groundSprite(area, rockFrame(Blocks::getRand1(area.pos, i % area.width, i / area.width)), kRockZ,
                     rockColour(area, tx, ty), V3f(at.x, at.y, 0), false);
    }
}

// Small stones along the overworld's paths, denser towards the edges.
void createRockDecorations(Area& area)
{
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // Only empty tiles that also have flag bit 4 set may carry stones.
            if (!Blocks::is(area.pos, x, y, kTileEmpty) || (Blocks::getFlags(area.pos, x, y) & 4) == 0) {
                continue;
            }
            // The mean of the horizontal and vertical distance from the centre, each as a share of
            // the half size: 0 in the middle, 1 in a far corner. With a centre of (10, 5), tile
            // (15, 5) gives (0.5 + 0) / 2 = 0.25.
            const float c = clampf01((std::fabs(static_cast<float>(x - area.centerX)) / static_cast<float>(area.centerX) +
                                      std::fabs(static_cast<float>(y - area.centerY)) / static_cast<float>(area.centerY)) /
                                     2);
            // The distance becomes a chance of up to about 71 percent. The 0.25 of the example
            // leaves roughly 18 percent, and the centre tile never gets a stone.
            if (Blocks::getRand2f(area.pos, x, y) >= c * 0.707f) {
                continue;
            }
            const int r1 = Blocks::getRand1(area.pos, x, y);
            const int r3 = Blocks::getRand3(area.pos, x, y);
            // Each stone is moved by -3 to 3 units on both axes to break up the grid: a draw of 12
            // leaves 5 and so moves it by 2. The vertical shift and the frame come from the same
            // draw, so a given rock image has the same vertical shift everywhere.
            const V3f at((static_cast<float>(x) + 0.5f) * Area::blockSize.x + static_cast<float>(r3 % 7 - 3),
                         static_cast<float>(y) * Area::blockSize.y + static_cast<float>(r1 % 7 - 3), 0);
            groundSprite(area, rockFrame(r1), kRockZ, rockColour(area, x, y), at, false);
        }
    }
}

// One list of grass or puddle shapes on open floor, spread apart.
void createShapes(Area& area, const ValTree& list)
{
    if (list.isNull()) {
        return;
    }
    const std::string& format = list.getChild("format").getStr();
    V3f amount;
    // The amount is a range written with a dash, so "2-5" puts 2 in x and 5 in y. A single number
    // leaves y at 0.
    amount.set(list.getChild("amount").getStr(), '-');
    // Without an image pattern, or with an amount of nothing but zeros, the list is switched off.
    if (format.empty() || (amount.x == 0 && amount.y == 0 && amount.z == 0)) {
        return;
    }
    // The style gives opacity as a fraction. It is cut to a whole byte, so 0.5 becomes 127, and
    // the clamp stops values outside 0 to 1 from wrapping when narrowed later.
    const int opacity = clampi(static_cast<int>(list.getChild("opacity").getFloat() * 255), 0, 255);
    const std::string& typeWords = list.getChild("colorType").getStr();
    const auto type = typeWords.empty() ? kGroundGrass
                                        : static_cast<ColorType>(Kit::parseFlags(typeWords, *Words::kColorTypes));
    const gx::Color3B colour = listColour(area, static_cast<size_t>(type));
    // The character sum of the image pattern shifts the random picks, so that grass and puddles in
    // one area don't follow the same sequence. The signed cast gives the same sum on platforms
    // where char is unsigned.
    int seed = 0;
    for (const char c : format) {
        seed += static_cast<signed char>(c);
    }
    std::vector<gx::Vec2> candidates;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // Shapes stay well inside the area: in one of 20 by 15 tiles, x runs from 4 to 15 and
            // y from 5 to 9. The 3 by 3 test also keeps them off anything but open floor.
            if (3 < x && x < area.width - 4 && 4 < y && y < area.height - 5 &&
                Blocks::areAll(area.pos, V3i(x, y, 0), 3, 3, *kTilesNone, 0)) {
                // These are true tile centres, half a tile higher than tileWorld gives, and they
                // match the centred anchor set on the sprite below.
                candidates.emplace_back((static_cast<float>(x) + 0.5f) * Area::blockSize.x,
                                        (static_cast<float>(y) + 0.5f) * Area::blockSize.y);
            }
        }
    }
    // A range of no width (or one running backwards) makes the low count
    // alone rather than dividing by nothing.
    const long spread = lround(amount.y - amount.x + 1);
    const long low = lround(amount.x);
    // For "2-5" the spread is 4, so the count is 2 plus a draw from 0 to 3. A lone "3" gives a
    // spread of -2 and therefore exactly 3.
    const long count = spread > 0 ? low + Blocks::getRand2(area.pos, 5, 5) % spread : std::max(0L, low);
    const float minDist = 1.5f * Area::blockSize.x;
    // The count is an upper limit. Spacing may use up the candidates first, and the emptiness test
    // also keeps a pick from being drawn out of nothing.
    for (long j = 0; j < count && !candidates.empty(); ++j) {
        const unsigned pick = Blocks::getRand(area.pos, static_cast<unsigned>(j + seed),
                                              static_cast<unsigned>(candidates.size()));
        const gx::Vec2 p = candidates[pick];
        // Keeps only points at least 1.5 tile widths from the pick. The pick itself is at distance
        // 0 and drops out too, so no spot is used twice. The next tile to the side goes, and the
        // one after it stays.
        std::vector<gx::Vec2> rest;
        for (const gx::Vec2& q : candidates) {
            if (squared(q.x - p.x) + squared(q.y - p.y) >= minDist * minDist) {
                rest.push_back(q);
            }
        }
        candidates.swap(rest);
        // k and m serve only as inputs for the random image and flips below. They don't move the
        // shape.
        const int k = static_cast<int>(lround(p.x / Area::blockSize.x - 0.5f));
        const int m = static_cast<int>(lround(p.y / Area::blockSize.y));
        // Works on a copy, since the pattern with its placeholders is needed again for the next
        // shape.
        std::string name = format;
        World::formatStyle(name, area.pos.z);
        Kit::formatImage(name, Blocks::getRand2(area.pos, k, m));
        const float z = RenderComponent::getZOrder(kZOrderLow, 1, V3f(p.x, p.y, 0));
        RenderComponent* render = groundSprite(area, name, z, colour, V3f(p.x, p.y, 0),
                                               Blocks::getRand3f(area.pos, k, m) < 0.5f);
        if (render == nullptr) {
            continue;
        }
        render->sprite->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
        render->sprite->setOpacity(static_cast<uint8_t>(opacity));
        render->sprite->setFlippedY(Blocks::getRand1f(area.pos, k, m) < 0.5f);
    }
}

// Lily pads on still water, grass along it, and frogs on the pads.
void createLilyPads(Area& area)
{
    // Waterfall areas never get pads. Of the rest, only depth 0, swordless areas and underground
    // entrances do.
    if ((area.flags & kFlagWaterfall) != 0 ||
        !(area.pos.z == 0 || (area.flags & kFlagSwordless) != 0 || Constants::isUndergroundEntrance(area.pos.z))) {
        return;
    }
    const V3i& at = area.pos;
    std::vector<V3f> spots;
    for (int y = area.height - 3; y >= 0; --y) {
        // The pad belongs to row g, the row above y. The loop stops short of the top because the
        // water test below looks further up from g.
        const int g = y + 1;
        for (int x = 1; x <= area.width - 2; ++x) {
            const int r1 = Blocks::getRand1(at, x, g);
            const int r2 = Blocks::getRand2(at, x, g);
            if (Blocks::is(at, x, y, kTileWater)) {
                // Calls createGrass once per world unit over a block of one tile's size, which
                // starts at the middle of column x, one row above the water tile. The cost
                // therefore grows with the tile's area for every water tile.
                for (int py = 0; py < static_cast<int>(Area::blockSize.y); ++py) {
                    for (int px = 0; px < static_cast<int>(Area::blockSize.x); ++px) {
                        area.createGrass(V2f((static_cast<float>(x) + 0.5f) * Area::blockSize.x + static_cast<float>(px),
                                             static_cast<float>(g) * Area::blockSize.y + static_cast<float>(py)));
                    }
                }
            }
            // A pad needs a low draw here and a high one on its left. Since a tile with a pad has
            // a low draw, its right neighbour fails the test, so two pads never touch side by
            // side.
            const bool open = r1 <= 60 && Blocks::getRand1(at, x - 1, g) > 60;
            if (!open) {
                continue;
            }
            // The pad's tile, both side neighbours, two tiles above and one below must all be
            // water, which keeps pads away from the shore.
            const int water[6][2] = {{x, g}, {x - 1, g}, {x + 1, g}, {x, g + 1}, {x, g + 2}, {x, y}};
            bool allWater = true;
            for (const auto& w : water) {
                allWater = allWater && Blocks::is(at, w[0], w[1], kTileWater);
            }
            if (!allWater || area.isSecretPath(x, g) || area.isSecretPath(x - 1, g) || area.isSecretPath(x + 1, g) ||
                area.isSecretPath(x, y) || area.isSecretPath(x, g + 1)) {
                continue;
            }
            const int v = r1 % 8;
            std::string name = "LilyPad*#.png";
            World::format(name, 0, v, 0);
            const V3f p((static_cast<float>(x) + 0.5f) * Area::blockSize.x, static_cast<float>(y) * Area::blockSize.y, 0);
            // The row adds a small step to the order, so pads of different rows don't share one
            // value: row 10 gives 4.1 and row 11 gives 4.11.
            const float z = RenderComponent::getZOrder(kZOrderLow, 4 + static_cast<float>(g) * 0.01f, p);
            RenderComponent* render = groundSprite(area, name, z, gx::Color3B::WHITE, p, r2 <= 127);
            if (render != nullptr) {
                // Relies on groundSprite having just appended this entity. Nothing may be added to
                // the list in between.
                Entity::addComponent(NameComponent::cid, area.entities.back(), new NameComponent("LilyPad"));
                std::string pattern = "LilyPad*#.png";
                World::formatRand(pattern, v);
                Anims::wind(area, x, g, render->sprite, pattern, Game::getWindVector().x);
                ColorHSV plant(area.getColorMix(kGroundPlant, x, g));
                const float r3 = Blocks::getRand3f(at, x, g);
                // The outer bands must be tested before the wider ones they lie in: 0.03 gives
                // -0.2, 0.2 gives -0.1, 0.5 no shift, 0.8 gives 0.1 and 0.97 gives 0.2.
                const float shift = r3 < 0.05f ? -0.2f : r3 < 0.333f ? -0.1f : r3 >= 0.95f ? 0.2f : r3 >= 0.667f ? 0.1f : 0;
                plant.h = std::fmod(plant.h + shift, 1.0f);
                // Blends the plant colour with the water colour of the same tile, so the tint
                // varies with both.
                render->sprite->setColor(mix(plant.toRGB(), area.getColorMix(kGroundWater, x, g), 0.618));
            }
            // The spot is kept even if the pad's sprite could not be made. It uses row g, while
            // the sprite itself was placed at row y.
            spots.emplace_back((static_cast<float>(x) + 0.5f) * Area::blockSize.x, static_cast<float>(g) * Area::blockSize.y, 0);
        }
    }
    // This setting holds back the frogs only. Pads and grass have been made by now.
    if (Game::getBoolSetting("onlyFoes", true)) {
        return;
    }
    const int frogs = Blocks::getRand1(at, 3, 2) % 2 + 3;
    for (int j = 0; j < frogs && !spots.empty(); ++j) {
        // Three or four frogs are placed. Spots are reused and the modulo keeps the index in
        // range, so with few pads several frogs may share one.
        const V3f& spot = spots[static_cast<size_t>(Blocks::getRand1(at, j, 0)) % spots.size()];
        // Shifts the frog sideways by -4 to 3 units: a draw of 13 leaves 5 and so moves it by 1.
        V3f v(spot.x + static_cast<float>(Blocks::getRand2(at, j, 0) % 8) - 4, spot.y + 4, 0);
        // Starts the frog at the height of the tile beneath it, held between one tile height below
        // ground and 60 above, so an extreme tile can't put it far away.
        v.z += static_cast<float>(static_cast<int>(
            clampf(static_cast<float>(area.getTileMaxZ(v)), -Area::blockSize.y, 60)));
        const uint32_t frog = area.createBeing("Frog", v, true, 1, 0, 0);
        if (frog != 0) {
            area.entities.push_back(frog);
        }
    }
}

void createDirt1Ground(Area& area)
{
    const ValTree& ground = area.data->getChild("ground");
    // The texture is all that the ship level gets, so it has to come before the early return.
    area.createGroundTexture(ground.getChild("texture"));
    if (area.pos.z == kShipLevel) {
        return;
    }
    // Big rocks appear off depth 0 or in mountain styles, but never at entrances. A mountain area
    // at depth 0 gets both these and the small stones.
    if ((area.pos.z != 0 || isStyleMountain(area.style)) && (area.flags & kFlagEntrance) == 0) {
        createLargeRocks(area);
    }
    if (area.pos.z == 0) {
        createRockDecorations(area);
    }
    createShapes(area, ground.getChild("grassShapes"));
    createShapes(area, ground.getChild("puddleShapes"));
    createLilyPads(area);
}

// Once, a second after a first visit's tiles begin to fall: the rumble of
// the floor arriving.
void scheduleSkyShake()
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return;
    }
    // The callback captures nothing, so it remains valid even if the area that asked for it is
    // gone when it runs.
    layer->scheduleOnce(
        [](float) {
            Lens::pushEffect(new Lens::Shake(2, 0.75f));
            Profile::get("Common")->playSound("tileFall", false, 0, false);
            Input::rumbleController(0, 2.7f, 0.1f, 1.7f, 0.45f, 0.9f);
        },
        1, "skyShake");
}

void createTiles1Ground(Area& area)
{
    const bool falls = area.doTilesFall();
    // Walks the margins around the area as well, from the top row down, so the floor continues
    // past the area's own edges.
    for (int y = area.height + Area::tileMarginY1 - 1; y >= -Area::tileMarginY0; --y) {
        for (int x = -Area::tileMarginX0; x <= area.width + Area::tileMarginX1 - 1; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < area.width && y < area.height;
            // A sky tile normally gets no floor. When the floor falls, the inside sky tiles get
            // one all the same, because those are the pieces that createGroundTile lets drop.
            if ((inside && falls) || !Blocks::is(area.pos, x, y, *kTilesSky)) {
                area.createGroundTile(x, y, falls, false);
            }
        }
    }
    // Only sky tiles drop, so an area without them stays quiet even when falls is set.
    if (falls && Blocks::count(area.pos, 0, area.width - 1, 0, area.height - 1, kTileSky) > 0) {
        scheduleSkyShake();
    }
    // This puzzle room has its own tinted cross, laid out by floorColour, and gets no grass or
    // puddle shapes on top.
    if (area.pattern != kPatternPuzzleOneDot) {
        const ValTree& ground = area.data->getChild("ground");
        createShapes(area, ground.getChild("grassShapes"));
        createShapes(area, ground.getChild("puddleShapes"));
    }
}

void createImage1Ground(Area& area)
{
    const std::string& image = area.data->query("ground.image").getStr();
    if (!image.empty()) {
        const uint32_t eid = Entity::create();
        if (eid != 0) {
            const float pixel = static_cast<float>(Kit::pixel());
            // The image is placed at the area's middle, which fits only together with the centred
            // anchor set below.
            auto* render = new RenderComponent(image, kImageZ, gx::Color3B::WHITE,
                                               gx::Vec2(area.size.x / 2 * pixel, area.size.y / 2 * pixel), false);
            Entity::addComponent(RenderComponent::cid, eid, render);
            Entity::addComponent(NameComponent::cid, eid, new NameComponent("Ground"));
            area.entities.push_back(eid);
            if (render->sprite != nullptr) {
                render->sprite->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
            }
            // Lily pads depend on the ground image here: without one, or without an entity for it,
            // none are made.
            createLilyPads(area);
        }
    }
    const std::string& overlay = area.data->getChild("overlay").getChild("image").getStr();
    // The overlay doesn't depend on the ground image. It stands at the middle of the bottom edge,
    // on a layer far above the ground's -999.
    if (!overlay.empty()) {
        groundSprite(area, overlay, 2000, gx::Color3B::WHITE, V3f(area.size.x / 2, 0, 0), false);
    }
}

void createImage2Ground(Area& area)
{
    const std::string& image = area.data->query("ground.image").getStr();
    gx::SpriteFrame* frame =
        image.empty() ? nullptr : gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(image);
    // The frame is needed to cut the pieces, so an unknown or empty image name leaves the area
    // without this ground.
    if (frame == nullptr) {
        return;
    }
    const float tw = Area::blockSize.x;
    const float th = Area::blockSize.y;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // Sky tiles are left out, which leaves holes in the picture there.
            if (Blocks::is(area.pos, x, y, *kTilesSky)) {
                continue;
            }
            const V3f p = tileWorld(x, y);
            RenderComponent* render = groundSprite(area, image, kImageZ, gx::Color3B::WHITE, p, false);
            if (render == nullptr) {
                continue;
            }
            Entity::addComponent(PositionComponent::cid, area.entities.back(), new PositionComponent(p.x, p.y, 0));
            gx::Rect piece = frame->getRect();
            piece.origin.x += static_cast<float>(x) * tw;
            // Rows count upwards but texture coordinates run down, so the row is turned round:
            // with 10 rows, row 9 takes the top strip at offset 0 and row 0 the one at 9 tile
            // heights.
            piece.origin.y += static_cast<float>(area.height - 1 - y) * th;
            piece.size = gx::Size(tw, th);
            // groundSprite set up the sprite with the full image, and this narrows it to the
            // tile's own cut.
            render->sprite->setTextureRect(piece);
        }
    }
}

// ---- the floor piece of one tile -----------------------------------------------------------------

bool inDisc(int u, int v, int cx, int cy, double radius)
{
    // Tiles exactly on the rim count as inside. With radius 2, an offset of (2, 0) is in and (2,
    // 1), at about 2.24, is out.
    return static_cast<float>(std::sqrt(static_cast<double>((u - cx) * (u - cx) + (v - cy) * (v - cy)))) <=
           static_cast<float>(radius);
}

// The grass tint of special paths and rooms, else the dirt colour there;
// the underground entrance's grey middle above every other rule.
gx::Color3B floorColour(const Area& area, const Area& owner, int u, int v, bool inner)
{
    // The rules below run in order and a later match overwrites an earlier one, so their sequence
    // sets the priority. u and v are tiles of the owner, which need not be the area being built.
    gx::Color3B colour = owner.getColorMix(kGroundDirt, u, v);
    const gx::Color3B grass = listColour(owner, 1);
    const int cx = owner.centerX;
    const int cy = owner.centerY;
    const V3i& at = owner.pos;
    if ((owner.flags & kFlagCorridor) != 0 && !owner.doors.empty()) {
        // The first door decides the corridor's direction: sharing the owner's y means it runs
        // east to west. The tinted strip is three tiles wide along the centre line and stops short
        // of both ends.
        const bool eastWest = owner.doors.front().pos.y == owner.pos.y;
        if (eastWest ? (v >= cy - 1 && v <= cy + 1 && 1 < u && u < owner.width - 2)
                     : (u >= cx - 1 && u <= cx + 1 && 1 < v && v < owner.height - 4)) {
            colour = grass;
        }
    }
    // The odd sum tints every other tile, giving a chequered floor wherever the 3 by 3 test holds.
    if (inner && (owner.flags & kFlagBossSwitch) != 0 && Blocks::areAll(at, V3i(u, v, 0), 3, 3, *kTilesNone, 0) &&
        (u + v) % 2 != 0) {
        colour = grass;
    }
    if (inner && (owner.flags & (kFlagBeforeBoss | kFlagBoss)) != 0 &&
        Blocks::areAll(at, V3i(u, v, 0), 3, 3, *kTilesBossNone, 0)) {
        colour = grass;
    }
    if (owner.pattern == kPatternTowerBrain) {
        colour = grass;
    }
    // A disc of radius 6 around the centre, except the four side neighbours of the tile just below
    // the centre. Those keep their dirt colour and form a ring around it.
    if (inner && (owner.flags & kFlagGoal) != 0 && std::abs(cx - u) + std::abs(cy - 1 - v) != 1 &&
        inDisc(u, v, cx, cy, 6) && Blocks::is(at, u, v, *kTilesGoalNone)) {
        colour = grass;
    }
    if (owner.pattern == kPatternPuzzleOneDot) {
        int qx = 0;
        int qy = 0;
        Blocks::findClosest(at, *kTilesPushPillar, cx, cy, qx, qy);
        // The tile found is checked again, so nothing is drawn when it holds no push pillar. For a
        // pillar at (8, 9) the cross is column 8 from row 3 to 7, with a bar across columns 7 to 9
        // on row 6.
        if (Blocks::is(at, qx, qy, *kTilesPushPillar) &&
            ((u == qx && v >= qy - 6 && v <= qy - 2) || (v == qy - 3 && u >= qx - 1 && u <= qx + 1))) {
            colour = grass;
        }
    }
    if (owner.pattern == kPatternFoeCryo && (u == cx || inDisc(u, v, cx, cy - 1, 2))) {
        colour = grass;
    }
    if (Constants::isUndergroundEntrance(owner.pos.z) && u >= cx - 1 && u <= cx + 1) {
        colour = applyTone(gx::Color3B::WHITE, 0.2618f);
    }
    (void)area;
    return colour;
}

// The two boss rooms whose floor the fight breaks name the tiles it takes.
const char* floorName(const Area& owner, int u, int v)
{
    const int cx = owner.centerX;
    const int cy = owner.centerY;
    if (owner.pattern == kPatternBossB) {
        const char* name = nullptr;
        // Three groups: rows 5, 7 and 9 six columns either side of the centre; five tiles on the
        // row two above the centre; and empty tiles higher up, on odd rows at first and on every
        // row further up.
        if ((std::abs(u - cx) == 6 && v % 2 != 0 && v >= 4 && v <= 10) ||
            (u >= cx - 3 && u <= cx + 3 && std::abs(u - cx) != 2 && v == cy + 2) ||
            (v > cy + 2 && (v % 2 != 0 || v > cy + owner.quarterY + 1) && Blocks::is(owner.pos, u, v, kTileEmpty))) {
            name = "MetatronGroundFall";
        }
        // Takes rows 4, 6, 8 and 10 five columns from the centre. It runs second, so it wins where
        // both tests match.
        if (std::abs(u - cx) == 5 && v % 2 == 0 && v >= 4 && v <= 10) {
            name = "MetatronGroundFall2";
        }
        return name;
    }
    // Leaves the 13 tiles within two steps of the tile below the centre unnamed.
    if (owner.pattern == kPatternTowerBrain && Blocks::is(owner.pos, u, v, kTileEmpty) &&
        manhattanDist(u, v, cx, cy - 1) > 2) {
        return "BrainGroundFall";
    }
    return nullptr;
}

}  // namespace

// Builds one floor piece and returns its entity id, or 0 if none could be made. Position comes
// from x and y in this area, while colour, variant, height and tile kind come from the area that
// owns the tile, so margin tiles match their neighbour. The image names come from this area's own
// style.
uint32_t Area::createGroundTile(int x, int y, bool falls, bool noGlow)
{
    int u = x;
    int v = y;
    const Area* found = getAreaXY(u, v);
    const Area& owner = found != nullptr ? *found : *this;
    const V3f p = tileWorld(x, y);
    const int variant = Blocks::getRand1(owner.pos, u, v) % 9;
    const int tileZ = Blocks::getZ(owner.pos, u, v);
    const float z = RenderComponent::getZOrder(kZOrderLow, 0, p);
    const int wt = owner.wallThickness;
    // The ring taken by the walls is cut off, with one more tile at the sides and two at the top.
    // With walls 2 thick in an area of 20 by 15, u runs from 3 to 16 and v from 2 to 10.
    const bool inner = wt < u && u < owner.width - 1 - wt && wt <= v && v < owner.height - wt - 2;
    const bool sky = Blocks::is(owner.pos, u, v, *kTilesSky);
    // A tile outside the owner's grid never falls, whatever the caller asked for.
    if (u < 0 || u >= owner.width || v < 0 || v >= owner.height) {
        falls = false;
    }
    const gx::Color3B colour = floorColour(*this, owner, u, v, inner);

    const ValTree& ground = data->getChild("ground");
    std::string tileName = ground.query("tiles.images.tile").getStr();
    std::string glowName = ground.query("tiles.images.glow").getStr();
    World::formatStyle(tileName, pos.z);
    World::formatStyle(glowName, pos.z);
    const std::string number = std::to_string(variant);
    for (std::string* name : {&tileName, &glowName}) {
        // Replaces every '#' with the variant, 0 to 8. The search goes on after the inserted
        // digits, so it can't loop over its own output.
        for (size_t at = name->find('#'); at != std::string::npos; at = name->find('#', at + number.size())) {
            name->replace(at, 1, number);
        }
    }

    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    auto* render = new RenderComponent(tileName, z, colour, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    entities.push_back(eid);
    Sprite* sprite = render->sprite;
    const float pixel = static_cast<float>(Kit::pixel());
    const float th = blockSize.y;
    if (sprite != nullptr) {
        const float frameHeight = sprite->getContentSize().height;
        // Offsets the anchor by the height a frame has beyond one tile: a frame 24 high on a 16
        // high tile gives -8, and a frame of exactly tile height gives 0.
        sprite->setAnchorPoint(Kit::anchorOffset(sprite, gx::Vec2(0, -(frameHeight - th))));
        sprite->setPosition(pixel * p.x, pixel * (p.y + static_cast<float>(tileZ)));
        gx::SpriteFrame* glowFrame =
            noGlow || glowName.empty() ? nullptr : gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(glowName);
        if (glowFrame != nullptr) {
            // The glow is a child of the tile's sprite, one step behind it in order.
            Sprite* glow = Kit::sprite(glowFrame, glowName, true, gx::Vec2(-blockSize.x, frameHeight), gx::Vec2(0, 1),
                                       sprite, z - 1, gx::Color3B::WHITE);
            if (glow != nullptr) {
                glow->setColor(applyTone(listColour(owner, 4), 1.0f));
                glow->setOpacity(32);
                // After the first fade from 32, the glow swings between 61 and 255 for as long as
                // it lives, one round taking 6.33 seconds.
                glow->runAction(gx::RepeatForever::create(
                    gx::Sequence::create(gx::EaseSineOut::create(gx::FadeTo::create(3.0f, 61)),
                                         gx::EaseSineIn::create(gx::FadeTo::create(3.33f, 255)), nullptr)));
            }
        }
    }
    if (!falls) {
        // Only tiles that aren't part of a fall get a position. With falls set, a tile that isn't
        // sky stays still but has no PositionComponent either.
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(p.x, p.y, static_cast<float>(tileZ)));
    } else if (sky && sprite != nullptr) {
        // The tile crumbles away: the northern rows first, within 1 to 3 s.
        const float t = static_cast<float>(owner.height - v) / static_cast<float>(owner.height) + 1 +
                        Blocks::getRand1f(owner.pos, u, v);
        // With 10 rows, the wait t is 1.1 seconds plus a random part for the top row and 2 plus
        // that part for the bottom row. Deletion, drop and fade below are all timed from t.
        sprite->setColor(applyTone(sprite->getColor(), 1.333f));
        sprite->setPosition(pixel * p.x, pixel * p.y);
        // Matches the end of the drop, t plus 2.618 seconds. Changing the length of the fall means
        // changing this, the fade and the reorder step together.
        deleteEntity(eid, t + 2.618f);
        // Higher rows fall a little less far: with tiles 16 high in an area 160 high, the bottom
        // row drops 160 and a tile at height 80 drops 144.
        const gx::Vec2 drop(0, 2 * th * p.y / size.y - size.y);
        sprite->runAction(gx::Sequence::create(gx::DelayTime::create(t),
                                               gx::EaseExponentialIn::create(MoveByInt::create(2.618f, drop)), nullptr));
        // Runs beside the drop, so the tile fades during its last 0.4 seconds and is invisible as
        // it is deleted.
        sprite->runAction(gx::Sequence::create(gx::DelayTime::create(t + 2.618f - 0.4f), gx::FadeTo::create(0.4f, 0),
                                               nullptr));
        // Sink below its neighbours just before it goes; an id handed on to
        // another entity meanwhile is left alone.
        const uint64_t stamp = Entity::getStamp(eid);
        const V3i where = owner.pos;
        sprite->runAction(gx::Sequence::create(
            gx::DelayTime::create(t + 2.25f), gx::CallFunc::create([eid, stamp, z, where]() {
                // Everything is captured by value, and both the current area and the entity's
                // stamp must still match before the id is used.
                if (!(World::getPos() == where) || Entity::getStamp(eid) != stamp) {
                    return;
                }
                const RenderComponent& live = System::Ent::getRender(eid);
                if (live.full() && live.sprite != nullptr) {
                    live.sprite->setGlobalZOrder(z - 3);
                }
            }),
            nullptr));
    }
    // Names go only to tiles inside the walls, including falling ones.
    if (inner) {
        if (const char* name = floorName(owner, u, v)) {
            Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
        }
    }
    return eid;
}

// Maps the number of a ground word to its builder. The builders are local to this file, so this
// table is the way in, and a new kind of ground needs an entry here. The static inside the
// function is built on first use, independent of the start-up order of other globals.
const Lazy<std::map<int, AreaLayerFunc>> kGroundFuncs{[]() -> const std::map<int, AreaLayerFunc>& {
    static const std::map<int, AreaLayerFunc> table{
        {1, &createDirt1Ground},   // dirt1
        {2, &createTiles1Ground},  // tiles1
        {3, &createImage1Ground},  // image1
        {4, &createImage2Ground},  // image2
    };
    return table;
}};
