// The characters of NPC tiles, chosen anew at each build from the place,
// the story so far (hero 0's inventory) and the transition running, and the
// store's vending machine.
#include <cmath>
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/ValTree.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "play/AreaTiles.h"
#include "play/GameScene.h"
#include "world/AreaPatterns.h"
#include "world/World.h"

namespace {

// Decides who stands on an NPC tile, builds that character and fits it to its spot.
// chooseCharacter only reads state and gives a name; createNPCTile passes the name to autoEntity
// and then advances npcCount. The ship's bridge and observation patterns use that count as an
// index, so the order in which tiles are built decides who stands where. The vending machine takes
// no part in this and is made from its own template.
constexpr ItemType kPeopleVozDead = 85;
constexpr int kPeopleShipLevel = -2;

const char* byCount(const std::vector<const char*>& names, int k)
{
    // An index past the list gives an empty name instead of reading beyond it: with three names, a
    // count of 3 yields nobody.
    return k >= 0 && k < static_cast<int>(names.size()) ? names[static_cast<size_t>(k)] : "";
}

// Which character stands on NPC tile (x, y) of the area; empty for none.
std::string chooseCharacter(const Area& area, int x)
{
    const GearComponent& gear = firstHeroGear();
    const int smith = gear.count(kItemDroidsmith);
    const bool outro = Flux::getType() == kFluxOutro;
    const int z = area.pos.z;
    if (z == 0) {
        switch (area.pattern) {
        case kPatternHome:
            // Tested first, so the smith takes the place at home even when the line below would
            // also hold.
            if (smith == 5) {
                return "SmithWorker2";
            }
            return gear.count(kPeopleVozDead) == 1 || outro ? "VozDead" : "";
        case kPatternOverworldSecret1:
            return "ShyDrobthGuitar";
        case kPatternRockface1:
            return "rockface1";
        case kPatternRockface2:
            return "rockface2";
        case kPatternRockface3:
            return "rockface3";
        case kPatternRockface4:
            return "rockface4";
        case kPatternBrutus:
            return "Brutus";
        case kPatternBikeCrash1:
            return "scout1";
        default:
            return "";
        }
    }
    if (z == kPeopleShipLevel) {
        switch (area.pattern) {
        case kPatternShipBridge:
            // A count of 0 gives npcSystems, 1 gives CaptainTusk and 2 gives npcNavigation.
            return byCount({"npcSystems", "CaptainTusk", "npcNavigation"}, area.npcCount);
        case kPatternShipObservation:
            return byCount({"bunny", "stasheGuy", "tallSmokingLady", "georgeTurtle", "sanic", "pizza"},
                           area.npcCount);
        case kPatternShipSmith:
            if (x == area.centerX) {
                // Before the outro the smith is here only up to a count of 1; from 2 on the centre
                // tile stays empty.
                return outro ? "SmithWorker2" : (smith <= 1 ? "SmithWorker0" : "");
            }
            return x < area.centerX ? "CaptainTusk" : "";
        default:
            return "";
        }
    }
    // The area's item is checked before the pattern, so an amber area shows the trex whatever its
    // pattern.
    if (area.getItem() == kItemAmber) {
        return "trex";
    }
    switch (area.pattern) {
    case kPatternFoeCryo:
        return Constants::getLevelZ(z) == 1 && Constants::getExtra(z) == 5 ? "drobthCryo" : "velleEmpty";
    case kPatternShipSystems:
        return outro ? "SmithWorker3" : (smith == 3 ? "SmithWorker1" : "");
    case kPatternBeforeBoss8:
        return outro ? "VozDead3" : "";
    case kPatternVelleVelle:
        return gear.count(kItemVelle) <= 0 ? "velleFloating" : "";
    default:
        return "";
    }
}

}  // namespace

void Area::createNPCTile(int x, int y)
{
    const std::string name = chooseCharacter(*this, x);
    const uint32_t eid = autoEntity(name, tilePoint(x, y));
    // Counted after the choice has read it and before the test for 0, so a tile that stays empty
    // still uses up its place in the list.
    ++npcCount;
    if (eid == 0) {
        return;
    }
    std::vector<uint32_t> children;
    NameComponent::findAll(children, "", eid, 0);
    if (Entity::getComponent(PositionComponent::cid, eid) == nullptr) {
        return;
    }
    PositionComponent& p = Entity::getWritable<PositionComponent>(eid);
    // Stands the character on the highest ground at its position, and lastPos.z follows so that no
    // vertical step remains between the two.
    p.pos.z = static_cast<float>(getTileMaxZClamped(p.pos));
    p.lastPos.z = p.pos.z;
    // A copy, so the branches below do not depend on p while they write to or create other
    // entities.
    const V3f at = p.pos;
    if (name.find("rockface") != std::string::npos) {
        // A rock face looks into the area from whichever side it stands on.
        const bool face = x < centerX;
        // Faces left of the centre column are flipped, and the children below get the same side
        // and height so the parts stay together.
        flipSprite(eid, face);
        for (const uint32_t child : children) {
            if (Entity::getComponent(PositionComponent::cid, child) != nullptr) {
                PositionComponent& c = Entity::getWritable<PositionComponent>(child);
                c.pos.z = at.z;
                c.lastPos.z = at.z;
            }
            flipSprite(child, face);
        }
    } else if (name == "SmithWorker2") {
        // The smith works beside the fallen companion.
        const bool outro = Flux::getType() == kFluxOutro;
        const char* beside = nullptr;
        if (!outro) {
            beside = "VozDead";
        } else if (pattern == kPatternShipSmith) {
            // In the outro the ship's smith pattern has its own figure. Elsewhere in the outro a
            // count of at least 5 is needed, otherwise the smith works alone.
            beside = "VozDead2";
        } else if (firstHeroGear().count(kItemDroidsmith) >= 5) {
            beside = "VozDead";
        }
        if (beside != nullptr) {
            autoEntity(beside, at);
        }
    } else if (name == "Brutus") {
        // He faces the hero.
        const float heroX = System::Ent::getPosition(GameScene::hero(0)->eid).pos.x;
        // Undoes the half tile by which a column's centre is offset: a hero at 7.9 tiles gives
        // 7.4, which rounds to column 7. The flip happens only when that column is left of this
        // tile.
        const int column = static_cast<int>(std::lround(heroX / blockSize.x - 0.5f));
        flipSprite(eid, column < x);
    }
}

void Area::createVendingTile(int x, int y)
{
    const ValTree& vendor = World::getEntityData("vendor");
    if (vendor.isNull()) {
        return;
    }
    // The machine is placed one tile height lower in y than the tile's own point.
    const uint32_t eid = createEntity(vendor, tilePoint(x, y) - V3f(0, blockSize.y, 0), true);
    if (eid != 0) {
        entities.push_back(eid);
    }
}
