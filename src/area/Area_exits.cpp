// The exits locking when the area's fight starts and opening when it is
// won: below ground the stone door of the way up slides shut or open; on
// the overworld wooden spikes rise from the edge tiles and sink again.
#include "area/Area.h"

#include <algorithm>
#include <string>

#include "area/AreaCreation.h"
#include "fx/Anims.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "base/Kit_numbers.h"
#include "flow/Flux.h"
#include "play/GameScene.h"
#include "look/Kit_sprites.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"

namespace {

// Spikes are made under this profile and later recognised by its title alone, so animateCloseExits
// and animateOpenExits must keep using the same string.
constexpr const char* kSpikeProfile = "WoodSpike";
constexpr PatternType kPatternEntranceU3b = 85;
constexpr ColorType kColorRock = 2;
constexpr float kSpikeRemovalDelay = 1.0f;

// The sound of hero 0 and a shake of the camera.
void announce(const std::string& sound, double shakeDuration)
{
    GameScene::hero(0)->profile->profile->playSound(sound, false, 0, false);
    Lens::pushEffect(new Lens::Shake(shakeDuration, 1.25f));
}

// Below ground the way up is a stone door: its frames run backwards to open
// and forwards to close.
void animateStoneDoor(bool open)
{
    const uint32_t exit = ExitComponent::find(V3i::INVALID, kFluxUpstairs);
    auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, exit));
    // Without a drawn way up nothing happens at all: the sound and the shake are skipped along
    // with the animation.
    if (render == nullptr) {
        return;
    }
    Anims::animate(render->sprite, Kit::anim("DoorLightSClose#.png", 0.2f, false, open), 0);
    announce(open ? "stoneExitOpen" : "stoneExitClose", 4.0);
}

// Takes a component off before the next step, from the entity that held it
// when asked (eids are reused at once).
void removeBeforeNextStep(uint32_t eid, uint32_t cid)
{
    const uint64_t stamp = Entity::getStamp(eid);
    // The removal is queued, so component pointers the caller still holds are not pulled away in
    // the middle of its pass.
    Tick::scheduleBeforeTick(
        [eid, cid, stamp] {
            if (Entity::getStamp(eid) == stamp) {
                Entity::removeComponent(cid, eid);
            }
        },
        0.0f);
}

}  // namespace

void Area::animateCloseExits()
{
    if (pos.z < 0) {
        animateStoneDoor(false);
        return;
    }
    if (pos.z > 0) {
        return;
    }
    const std::vector<TileType>& spikeTiles = kTilesExitSpikes.get();
    int made = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Spikes stand only on the outermost ring of tiles. This test comes first in the
            // condition below, so inner tiles are skipped without reading their type.
            const bool edge = x == 0 || x == width - 1 || y == 0 || y == height - 1;
            if (!edge ||
                std::find(spikeTiles.begin(), spikeTiles.end(), Blocks::get(pos, x, y)) == spikeTiles.end()) {
                continue;
            }
            const uint32_t eid = Entity::create();
            // Id 0 means no entity was made; this tile goes without a spike and the remaining ones
            // are still tried.
            if (eid == 0) {
                continue;
            }
            // Middle of the tile in x and its lower edge in y, shifted by up to 2 units in x and 1
            // in y. The shift comes from the tile's stored bytes, so a spike returns to the same
            // spot each time. With blocks 16 wide, tile 3 gives 56 plus or minus 2.
            const V3f at((static_cast<float>(x) + 0.5f) * blockSize.x + (Blocks::getRand1f(pos, x, y) - 0.5f) * 4.0f,
                         static_cast<float>(y) * blockSize.y + (Blocks::getRand2f(pos, x, y) - 0.5f) * 2.0f, 0.0f);
            auto* render = new RenderComponent(kSpikeProfile, 1.0f, gx::Color3B::WHITE, gx::Vec2::ZERO, false);
            auto* shadow = new ShadowComponent();
            shadow->enabled = true;
            Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(std::string(kSpikeProfile)));
            Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
            Entity::addComponent(RenderComponent::cid, eid, render);
            Entity::addComponent(ShadowComponent::cid, eid, shadow);
            render->setAnimation("emerge", 0, "idle", -1);
            // Being listed here ties the spike to the scene: deleteEntities destroys whatever is
            // still in the list when the area is left.
            entities.push_back(eid);
            ++made;
        }
    }
    // One sound and one shake serve all the spikes together; an area that got none stays silent.
    if (made > 0) {
        announce("exitSpikes", 0.707);
    }
}

void Area::animateOpenExits()
{
    if (pos.z < 0) {
        animateStoneDoor(true);
        return;
    }
    int found = 0;
    // The loop runs over its own copy of the ids, picking out spikes by profile, as no separate
    // list of them is kept.
    const std::vector<uint32_t> drawn = Entity::getAll(RenderComponent::cid);
    for (uint32_t eid : drawn) {
        if (System::Ent::getProfile(eid).profile->getTitle() != kSpikeProfile) {
            continue;
        }
        auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
        render->setAnimation("release", 0);
        ++found;
        if (render->sprite == nullptr) {
            continue;
        }
        // The spike goes a second later, unless it went already and its id
        // was taken by another entity.
        const uint64_t stamp = Entity::getStamp(eid);
        // The timer hangs on the spike's own sprite, so the release animation has a second to show
        // before the entity goes.
        render->sprite->scheduleOnce(
            [eid, stamp](float) {
                if (Entity::getStamp(eid) == stamp) {
                    // The area is looked up when the timer fires, not captured. deleteEntity only
                    // queues the destruction, so the sprite is not destroyed from inside its own
                    // callback.
                    Area::area().deleteEntity(eid);
                }
            },
            kSpikeRemovalDelay, "removeEntity");
    }
    if (found > 0) {
        announce("exitSpikes", 0.707);
    }
}

void Area::openSecretStairs()
{
    // Three things must hold: a place for the stairs is set, it is still covered by mountain or
    // bush, and the exit has not been revealed. The last makes repeated calls harmless, since
    // opening clears exitHidden.
    const TileType cover = Blocks::get(pos, hiddenStairs.x, hiddenStairs.y);
    if (hiddenStairs == V3i::ZERO || (cover != kTileMountain && cover != kTileBush) || !exitHidden) {
        return;
    }
    const std::vector<uint32_t> eids = Entity::getAll(RenderComponent::cid);
    for (const uint32_t eid : eids) {
        System::Ent ent(eid);
        // Anything with an AI is passed over, so a creature standing on the tile is not taken for
        // its cover.
        if (ent.render->empty() || ent.ai->full()) {
            continue;
        }
        if (ent.exit().full()) {
            // The way down shows only faintly until its own reveal.
            ent.render->sprite->setOpacity(1);
            continue;
        }
        int tx = 0;
        int ty = 0;
        getTilePos(ent.position->pos, tx, ty);
        if (tx != hiddenStairs.x || ty != hiddenStairs.y) {
            continue;
        }
        // False for ground three blocks high or more, for one particular pattern and for tall
        // mountains. It decides whether the frame picked below is kept and whether loose
        // decoration on the tile loses its sprite.
        const bool open = Blocks::getZ(pos, tx, ty) < 3.0f * blockSize.z && pattern != kPatternEntranceU3b &&
                          !isTallMountain(tx, ty);
        if (ent.collision->full() && (ent.collision->category & CollisionComponent::kStatic) != 0) {
            // The covering block becomes the opening.
            std::string frame = "GroundSecret.png";
            float offset = -0.5f * blockSize.y;
            // The first match wins: a raised block, then a tall mountain, then a mountain with
            // another one directly north of it. The height must be tested here, because it is set
            // to zero further down.
            if (ent.position->pos.z != 0.0f) {
                frame = "RockStairsTop.png";
                offset = 0.1f;
            } else if (cover != kTileBush && isTallMountain(tx, ty)) {
                frame = "MountainCaveDoorGround.png";
                offset = 0.101f;
            } else if (cover != kTileBush && Blocks::get(pos, tx, ty + 1) == kTileMountain) {
                frame = "MountainSecret.png";
                offset = 0.1f;
            }
            // Only the frame is replaced; the offset chosen above stays.
            if (!open) {
                frame = "MountainCaveDoorGround.png";
            }
            // The height has to be zero before the draw order is computed from the position below.
            ent.position->pos.z = 0.0f;
            Sprite* sprite = ent.render->sprite;
            sprite->setOpacity(255);
            sprite->setColor(getColorMix(kColorRock, tx, ty));
            sprite->stopAllActions();
            Kit::setSpriteFrame(sprite, frame);
            ent.render->zLayer = kZOrderMid;
            ent.render->zOffset = offset;
            sprite->setGlobalZOrder(RenderComponent::getZOrder(kZOrderMid, offset, ent.position->pos));
            // The component itself leaves only before the next step, so its category is cleared
            // now to stop it counting as static in the meantime.
            ent.collision->category = 0;
            removeBeforeNextStep(eid, CollisionComponent::cid);
            exitHidden = false;
            GameScene::addMapPos(exitDest, true);
            GameScene::drawMap(pos);
            Anims::itemParticles(eid, 64, 180);
        } else if (open && ent.collision->empty()) {
            // Sprites on the tile that have no collision would cover the opening. They lose only
            // their render component; the entity lives on.
            removeBeforeNextStep(eid, RenderComponent::cid);
        }
    }
}
