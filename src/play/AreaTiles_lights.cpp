// Lit and standing things: lava lamps, lamps, fires, sconces, heat vents,
// bone arches, skeletons, gargoyles, the ship's consoles, statues, and the
// one-off pieces a pattern puts on its misc tiles.
//
// Sections: lights; standing pieces; statues; misc pieces.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/LightComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World.h"

namespace {

// Builds the lit and standing pieces of an area, with one function per tile kind that is handed a
// column and a row. The lava lamp, the sconce and the ordinary statue make their own entities and
// add them to entities here; the other pieces come from autoEntity and are then adjusted in
// sprite, height or components. Chance details are drawn through Blocks from the area position and
// the tile. The misc pieces run in two steps: miscName turns the pattern into a name, and
// createMiscTile builds that name and applies what the hero's gear has changed about it.
constexpr uint32_t kLightCastShadows = 1;
constexpr uint32_t kLightFlicker = 2;
constexpr uint32_t kLightBeingAdded = 4;

// The sprite mixed towards black by amount, kept as the entity's own colour.
void darkenSprite(uint32_t eid, float amount)
{
    // Callers need no checks of their own: an entity without a render component, or without a
    // sprite yet, is left as it is.
    if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
    if (render.sprite == nullptr) {
        return;
    }
    // The mix starts from the sprite's present colour, so a second call darkens further. An amount
    // of 0.25 takes a white channel from 255 to about 191.
    const gx::Color3B dark = mix(render.sprite->getColor(), gx::Color3B::BLACK, amount);
    render.sprite->setColor(dark);
    // The sprite and baseColor must hold the same colour, or the darkening would be lost when the
    // entity goes back to its base colour.
    render.baseColor = dark;
}

void setSkin(uint32_t eid, const char* skin)
{
    if (Entity::getComponent(RenderComponent::cid, eid) != nullptr) {
        Entity::getWritable<RenderComponent>(eid).skin = skin;
    }
}

void runForever(Sprite* sprite, const char* pattern, float delay)
{
    // The repeated action has no end of its own, so it runs for as long as the sprite keeps it.
    if (sprite != nullptr) {
        sprite->runAction(gx::RepeatForever::create(gx::Animate::create(Kit::anim(pattern, delay))));
    }
}

}  // namespace

// ---- lights ------------------------------------------------------------------------------

void Area::createLavaLampTile(int x, int y)
{
    if (!isValidPos(x, y)) {
        return;
    }
    // One colour serves both the light and the blur. The light wants parts of 1, so 243, 200 and
    // 72 become about 0.95, 0.78 and 0.28.
    const gx::Color3B c(243, 200, 72);
    const V3f at = tilePoint(x, y);
    const uint32_t light = Entity::create();
    // The light is an entity apart from the lamp, so a failure here still lets the lamp be built.
    if (light != 0) {
        Entity::addComponent(PositionComponent::cid, light, new PositionComponent(at.x, at.y + 50.0f, at.z));
        Entity::addComponent(LightComponent::cid, light,
                             new LightComponent(V3f(0.25f, 0.25f, 0), V3f(), gx::Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f),
                                                kLightCastShadows | kLightFlicker | kLightBeingAdded));
        entities.push_back(light);
    }
    const uint32_t lamp = Entity::create();
    if (lamp == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, lamp, new PositionComponent(at));
    Entity::addComponent(RenderComponent::cid, lamp,
                         new RenderComponent("Lavalamp0.png", 1.0f, gx::Color3B::WHITE, gx::Vec2(0, 0), x > width / 2));
    entities.push_back(lamp);
    Sprite* sprite = spriteOf(lamp);
    if (sprite == nullptr) {
        return;
    }
    // Integer division decides the side: with a width of 15 the limit is 7, so columns 8 and up
    // are mirrored and the middle column is not.
    sprite->setFlippedX(x > width / 2);
    runForever(sprite, "Lavalamp#.png", 0.25f);
    const gx::Size content = sprite->getContentSize();
    // The blur is attached to the lamp's sprite at half its content size with a centred anchor,
    // which lays it exactly over the middle of the lamp.
    Sprite* blur = Kit::sprite(nullptr, "LavalampBlur0.png", true, gx::Vec2(content.width * 0.5f, content.height * 0.5f),
                               gx::Vec2(0.5f, 0.5f), sprite, 1.0f, gx::Color3B::WHITE);
    if (blur != nullptr) {
        // Additive blending adds the tint to what is behind it, so the blur brightens the lamp
        // instead of covering it.
        blur->setBlendFunc(gx::BlendFunc::ADDITIVE);
        blur->setColor(c);
        blur->setOpacity(200);
        // The same delay as the lamp's own loop makes both change frames at the same pace.
        runForever(blur, "LavalampBlur#.png", 0.25f);
    }
}

void createLampTile(Area& area, int x, int y)
{
    // Looking two rows up bridges a gap of one tile: with lamps in rows 4 and 6, the lamp in row 4
    // still counts as covered.
    const bool lampAbove = Blocks::get(area.pos, x, y + 1) == kTileLamp || Blocks::get(area.pos, x, y + 2) == kTileLamp;
    const uint32_t lamp = area.autoEntity("lamp", tilePoint(x, y));
    if (lamp == 0) {
        return;
    }
    // A lamp with no health left loses its light too, but keeps its children; those go only when
    // another lamp stands above.
    if (Entity::getComponent(LightComponent::cid, lamp) != nullptr &&
        (System::Ent::getHealth(lamp).hp <= 0 || lampAbove)) {
        Entity::removeComponent(LightComponent::cid, lamp);
        if (lampAbove) {
            area.deleteChildren(lamp);  // a stack glows from its top lamp only
        }
    }
    // Both halves must hold: the dungeon has the double boss flag, and this area is the boss room
    // or the one before it. Lamps there are not made jostle items.
    const bool doubleBoss = (World::getDungeon(area.pos.z).getFlags() & kDungeonDoubleBossRoom) != 0 &&
                            (area.flags & (kFlagBeforeBoss | kFlagBoss)) != 0;
    if (!doubleBoss) {
        addJostleItem(area, x, y, lamp, Blocks::getRand3f(area.pos, x, y), 0.5f);
    }
}

void createLightTile(Area& area, int x, int y)
{
    constexpr PatternType kPatternRoast = 143;
    const V3f at = tilePoint(x, y);
    area.autoEntity("light", at);
    // The additions are independent and share one point, so a light tile on level 0 with the roast
    // pattern yields three entities.
    if (area.pos.z == 0) {
        area.autoEntity("logs", at);
    }
    if (area.pattern == kPatternRoast) {
        area.autoEntity("roast", at);
    }
}

void Area::createLightSconceTile(int x, int y)
{
    if (!isValidPos(x, y)) {
        return;
    }
    // The template depends on the area's style character; a style without a sconce entry leaves
    // the tile bare.
    const ValTree& tmpl = World::getAnyEntityData("sconce", styleChar);
    if (tmpl.isNull()) {
        return;
    }
    std::string image = tmpl.query("images.format").getStr();
    format(image, Blocks::getRand1(pos, x, y));
    V3f at = tilePoint(x, y);
    // The height is half of what Blocks::getZ gives, so a value of 40 puts the sconce at 20.
    at.z = static_cast<float>(Blocks::getZ(pos, x, y)) * 0.5f;
    const uint32_t eid = createEntity(tmpl, image, at, true);
    if (eid != 0) {
        entities.push_back(eid);
    }
}

void createHeatTile(Area& area, int x, int y)
{
    const uint32_t eid = area.autoEntity("heat", tilePoint(x, y));
    // The heat entity already exists at this point; only the light is held back. In a column over
    // rows 2 to 4, row 2 alone gets one.
    if (eid == 0 || Blocks::get(area.pos, x, y - 1) == kTileHeat) {
        return;  // a column of heat glows from its lowest tile
    }
    Entity::addComponent(LightComponent::cid, eid,
                         new LightComponent(V3f(0.05f, 0.05f, 0), V3f(0, 12, 0), gx::Color4F(1.0f, 0.84f, 0.64f, 0.5f),
                                            kLightFlicker | kLightBeingAdded));
}

// ---- standing pieces ---------------------------------------------------------------------

void createBoneArchTile(Area& area, int x, int y)
{
    const uint32_t eid = area.autoEntity("boneArch", tilePoint(x, y));
    if (eid == 0) {
        return;
    }
    if (spriteOf(eid) != nullptr) {
        // The arch moves further out the further its row is from the middle, up to three rows.
        // With a height of 11 the middle is row 5: row 5 gives -22, row 7 gives -30, and row 8 or
        // beyond gives -34.
        float dx = -22.0f - 4.0f * static_cast<float>(clampi(std::abs(y - area.height / 2), 0, 3));
        if (x > area.width / 2) {
            flipSprite(eid, true);
            // The right half mirrors the picture, so the shift has to change sign as well: -30
            // becomes 30.
            dx = -dx;
        }
        shiftSprite(eid, dx, 0.0f);
    }
    raiseZ(eid, static_cast<float>(Blocks::getZ(area.pos, x, y)) * 0.5f);
}

void Area::createSkeletonTile(int x, int y)
{
    if (styleChar == '8') {
        return;
    }
    // Any nonzero data in the tile above turns this tile's data into 1, which hands the mark down
    // a column. It is written before the skeleton is built, and only where the position is valid.
    if (Blocks::getData(pos, x, y + 1) != 0 && Blocks::isValid(pos, x, y)) {
        Blocks::setData(pos, x, y, 1);
    }
    autoEntity("skeleton", tilePoint(x, y));
}

void createGargoyleTile(Area& area, int x, int y)
{
    const uint32_t eid = area.autoEntity("gargoyle", tilePoint(x, y));
    if (eid == 0) {
        return;
    }
    raiseZ(eid, static_cast<float>(Blocks::getZ(area.pos, x, y)) * 0.5f);
    if (isStyleDark(area.style)) {
        darkenSprite(eid, 0.25f);
    }
}

void createSystemTile(Area& area, int x, int y)
{
    constexpr PatternType kPatternShipSystems = 140;
    const uint32_t eid = area.autoEntity("system", tilePoint(x, y));
    if (eid == 0 || area.pattern != kPatternShipSystems) {
        return;
    }
    Sprite* sprite = spriteOf(eid);
    if (sprite != nullptr) {
        // Multiplying the present scale keeps what the template set, including a negative sign
        // from mirroring: -2 becomes -1.5.
        sprite->setScale(sprite->getScaleX() * 0.75f, sprite->getScaleY() * 0.75f);
    }
    if (Entity::getComponent(NameComponent::cid, eid) != nullptr) {
        // The two halves get different names so they can be told apart. The middle column belongs
        // to Ship2: with a width of 15, columns 0 to 6 are Ship1 and 7 to 14 are Ship2.
        Entity::getWritable<NameComponent>(eid).name = x < area.width / 2 ? "Ship1" : "Ship2";
    }
}

// ---- statues -----------------------------------------------------------------------------

void Area::createStatueTile(int x, int y)
{
    V3i p = pos;
    int tx = x;
    int ty = y;
    // Works on copies, so pos, x and y keep their meaning below. The area found this way supplies
    // the flag number and the style, which matters for a statue tile beyond this area's edge.
    adjustPos(p, tx, ty);
    Area& owner = area(p);
    const V3f at = tilePoint(x, y);
    const GearComponent& gear = firstHeroGear();
    // The counts are compared with exactly 2, so a hero with one or three of an item does not
    // bring about the falling statue.
    const bool falls = Constants::isUndergroundEntrance(pos.z) && pos.y == 0 && isValidPos(x, y) &&
                       (gear.count(kItemVoz) == 2 || gear.count(kItemVelle) == 2);
    uint32_t eid = 0;
    if (falls) {
        eid = autoEntity("statueFalls", at);
    } else {
        const bool level = Constants::isLevel(pos.z) || Constants::isExtraLevel(pos.z);
        const ValTree& tmpl = level ? World::getAnyEntityData("statueDungeon", styleChar) : World::getEntityData("statue");
        // On level 0 the picture follows the owning area's flag number; elsewhere the level number
        // itself is used.
        const int flagNumber = pos.z == 0 ? owner.getFlagNumber() : pos.z;
        const int r3 = Blocks::getRand3(pos, x, y);
        std::string image = tmpl.query("images.format").getStr();
        World::formatStyle(image, flagNumber);
        World::formatRand(image, r3);
        // A style without pictures of its own uses the fallback name, filled with the same r3, so
        // the choice stays tied to the tile.
        if (Kit::countSpriteframes(image) < 1) {
            image = tmpl.query("images.fallback").getStr();
            World::formatRand(image, r3);
        }
        eid = createEntity(tmpl, image, at, true);
        if (eid != 0) {
            entities.push_back(eid);
        }
    }
    if (eid == 0) {
        return;
    }
    raiseZ(eid, static_cast<float>(Blocks::getZ(pos, x, y)) * 0.5f);
    if (spriteOf(eid) != nullptr) {
        flipSprite(eid, x > width / 2);
        const int r2 = Blocks::getRand2(pos, x, y);
        // A small nudge breaks up rows of statues: -1 to 1 sideways and 0 or 1 upwards. An r2 of 5
        // gives 1 and 1.
        shiftSprite(eid, static_cast<float>(r2 % 3 - 1), static_cast<float>(r2 % 2));
        // Style '9' is exempt from the darkening even when its area counts as dark.
        if (World::getStyleChar(owner.getFlagNumber()) != '9' && isStyleDark(owner.style)) {
            darkenSprite(eid, 0.38f);
        }
    }
    if (!falls) {
        return;
    }
    // While the statue has health, a trigger is set in the middle column four rows up. At zero
    // health no trigger is made, and the collision box is widened instead.
    if (System::Ent::getHealth(eid).hp != 0) {
        autoEntity("triggerStatueFalls", tilePoint(width / 2, y + 4));
    } else if (Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
        Entity::getWritable<CollisionComponent>(eid).size.x *= 5.0f;  // fallen across the way
    }
}

// ---- misc pieces -------------------------------------------------------------------------

namespace {

// The piece a pattern puts on its misc tiles; null for none.
const char* miscName(const Area& area, int x, int y)
{
    // Level -2 is settled before the switch, so patterns 125 and 126 name a piece on that level
    // only, and the switch patterns do nothing there.
    if (area.pos.z == -2) {
        return area.pattern == 125 ? "shipSmith" : (area.pattern == 126 ? "shipBridge" : nullptr);
    }
    switch (area.pattern) {
    case 17:
        return "lorePillar";
    case 43:
        return "spike";
    case 56:
        return "GoalContainer";
    case 88:
        return "swordlessDais";
    case 119:
        return "velleChamber";
    case 120:
        return "velleWarrior";
    case 121:
        return "velleEmpty";
    case 129:
        return "shipSystemsTargets";
    case 130:
        return "shipEngine";
    case 136:
        // The middle column counts as right: with a width of 15, column 7 is BrainR.
        return x < area.width / 2 ? "BrainL" : "BrainR";
    case 139:
    case 152:
        return "bench1";
    case 145:
        return "archway1";
    case 149:
        return "memorial1";
    case 155:
        return Blocks::isValid(area.pos, x, y) ? "zeroShipL" : nullptr;
    case 156:
        return Blocks::isValid(area.pos, x, y) ? "zeroShipR" : nullptr;
    default:
        return nullptr;
    }
}

void placeGoalContainer(Area& area, uint32_t e, int x, int y)
{
    if (Entity::getComponent(AIComponent::cid, e) == nullptr) {
        return;
    }
    AIComponent& ai = Entity::getWritable<AIComponent>(e);
    // The quarters are measured from a point two rows below the middle: an area of 15 by 11 gives
    // column 7, row 3. A container on that column counts as left, and one on that row as south.
    const int refX = area.width / 2;
    const int refY = area.height / 2 - 2;
    const bool north = y > refY;
    if (x > refX) {
        ai.mode = north ? 4 : 1;
        flipSprite(e, true);
    } else {
        ai.mode = north ? 3 : 2;
    }
    if (north) {
        setSkin(e, "-N");
    }
    if (Entity::getComponent(RenderComponent::cid, e) != nullptr) {
        Entity::getWritable<RenderComponent>(e).setAnimation("idle", -1);
    }
    const ItemType item = area.getItem();
    // Owning the area's item overrides the mode chosen by quarter.
    if (item != 0 && firstHeroGear().count(item) > 0 && Entity::getComponent(PositionComponent::cid, e) != nullptr) {
        ai.mode = 9;  // opened: standing back from the middle
        PositionComponent& p = Entity::getWritable<PositionComponent>(e);
        // Stretches the distance from the reference point 2.5 times. With refX 7, column 9 lands
        // at 2 * 2.5 + 7 + 0.5 = 12.5 tiles; the half aims at a column's centre.
        p.pos.x = ((static_cast<float>(x - refX)) * 2.5f + static_cast<float>(refX) + 0.5f) * Area::blockSize.x;
        p.pos.y = ((static_cast<float>(y - refY)) * 2.5f + static_cast<float>(refY)) * Area::blockSize.y;
        // Both positions change together, so the jump leaves no difference that could pass for
        // movement.
        p.lastPos = p.pos;
    }
}

}  // namespace

void createMiscTile(Area& area, int x, int y)
{
    constexpr FluxType kFluxOutro = 21;
    const char* name = miscName(area, x, y);
    if (name == nullptr) {
        return;
    }
    const uint32_t e = area.autoEntity(name, tilePoint(x, y));
    // A string makes the comparisons below go by text; comparing the char pointers would compare
    // addresses.
    const std::string which(name);
    const GearComponent& gear = firstHeroGear();
    if (which == "shipEngine") {
        Anims::shipEngine(e);
    } else if (which == "shipSmith" && Flux::getType() != kFluxOutro) {
        // The oil is a separate entity looked up by name. If it is not there, or has no sprite,
        // nothing happens.
        const uint32_t oil = NameComponent::find("DroidsmithOil", 0, 0);
        if (oil != 0 && spriteOf(oil) != nullptr) {
            spriteOf(oil)->setOpacity(255);
        }
    } else if (which == "GoalContainer") {
        placeGoalContainer(area, e, x, y);
    } else if (which == "velleChamber" && gear.count(kItemVelle) > 0) {
        // Once the hero has the item, the chamber is shown as already emptied, and its collision
        // and particles are removed to match.
        const uint32_t back = NameComponent::find("CryoBeamBack", 0, 0);
        if (Entity::getComponent(RenderComponent::cid, back) != nullptr) {
            Entity::getWritable<RenderComponent>(back).setAnimation("alreadyEmpty", 0);
        }
        area.deleteEntity(NameComponent::find("CryoCollision", 0, 0));
        area.deleteEntity(NameComponent::find("CryoParticles", 0, 0));
    } else if (which == "lorePillar" && gear.count(Constants::getSariraItem(area.styleChar)) > 0) {
        Sprite* pillar = spriteOf(e);
        if (pillar != nullptr) {
            // The glow stands on the middle of the pillar's lower edge and is ordered 15 above the
            // pillar, so it draws over it.
            Sprite* glow = Kit::sprite(nullptr, "0LoreGlow0.png", true,
                                       gx::Vec2(0.5f * pillar->getContentSize().width, 0), gx::Vec2(0.5f, 0.0f), pillar,
                                       pillar->getGlobalZOrder() + 15.0f, gx::Color3B::WHITE);
            if (glow != nullptr) {
                glow->setBlendFunc(gx::BlendFunc::ADDITIVE);
                Anims::Effect pulse("glow", e, tilePoint(x, y), 0, 1.618f);
                pulse.value = 0.5f;
                pulse.value2 = 1.0f;
                Anims::request(pulse);
            }
        }
    } else if (which == "BrainL") {
        // The left brain needs two of the ending item to appear alive, while the right one gets
        // that skin whatever the gear.
        setSkin(e, gear.count(kItemEnding) >= 2 ? "-alive" : "");
    } else if (which == "BrainR") {
        setSkin(e, "-alive");
    }
}
