// The exits locking when the area's fight starts and opening when it is
// won: below ground the stone door of the way up slides shut or open; on
// the overworld wooden spikes rise from the edge tiles and sink again.
#include "Area.h"

#include <algorithm>
#include <string>

#include "AreaCreation.h"
#include "Anims.h"
#include "Blocks.h"
#include "Entity.h"
#include "Flux.h"
#include "GameScene.h"
#include "Kit_sprites.h"
#include "Lens.h"
#include "Profile.h"
#include "Sprites.h"
#include "components/ExitComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"

namespace {

constexpr const char* kSpikeProfile = "WoodSpike";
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
    if (render == nullptr) {
        return;
    }
    Anims::animate(render->sprite, Kit::anim("DoorLightSClose#.png", 0.2f, false, open), 0);
    announce(open ? "stoneExitOpen" : "stoneExitClose", 4.0);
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
            const bool edge = x == 0 || x == width - 1 || y == 0 || y == height - 1;
            if (!edge ||
                std::find(spikeTiles.begin(), spikeTiles.end(), Blocks::get(pos, x, y)) == spikeTiles.end()) {
                continue;
            }
            const uint32_t eid = Entity::create();
            if (eid == 0) {
                continue;
            }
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
            entities.push_back(eid);
            ++made;
        }
    }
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
        render->sprite->scheduleOnce(
            [eid, stamp](float) {
                if (Entity::getStamp(eid) == stamp) {
                    Area::area().deleteEntity(eid);
                }
            },
            kSpikeRemovalDelay, "removeEntity");
    }
    if (found > 0) {
        announce("exitSpikes", 0.707);
    }
}
