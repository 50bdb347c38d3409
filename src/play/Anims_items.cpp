// Items shown off: the icon that hops over whoever picks something up, the
// purchase of a store slot, and the platform that brings a reward down when
// a puzzle is solved. Steps run on the step clock and look their entities up
// again; the icon's holder is an entity of its own chained to the picker.
#include "fx/Anims.h"

#include <algorithm>
#include <memory>
#include <string>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "components/DialogueComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "services/Kit_sound.h"
#include "world/World.h"

namespace {

constexpr float kPlatformTop = 157.5f;

// Gives null for both a missing and an emptied component. The scheduled steps call it every time
// instead of keeping a pointer, because the entity can be gone by the next tick.
PositionComponent* livePosition(uint32_t eid)
{
    auto* position = static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
    return position != nullptr && !position->empty() ? position : nullptr;
}

}  // namespace

// Without an entity, an item or a sprite frame for the item it leaves before requesting the effect
// or creating anything.
void Anims::itemGotten(uint32_t eid, ItemType item, float duration, bool jump)
{
    if (eid == 0 || item == 0) {
        return;
    }
    gx::SpriteFrame* frame = Kit::getSpriteFrame(Constants::getItemSpriteFrameName(item));
    if (frame == nullptr) {
        return;
    }
    Effect record("itemGotten", eid, System::Ent::getPosition(eid).pos, static_cast<int>(item), duration);
    record.value = jump ? 1.0f : 0.0f;
    request(record);
    // Keys share their sprite's look through a tint; other items keep their own colours.
    const gx::Color3B color = Constants::isKey(item) ? Constants::getItemColor(item) : gx::Color3B::WHITE;

    // The icon hangs on a holder of its own that moves with the entity.
    const uint32_t holder = Entity::create();
    if (holder == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, holder, new PositionComponent(0.0f, 0.0f, 0.0f));
    auto* holderRender = new RenderComponent("Empty.png", 0, gx::Color3B::WHITE, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, holder, holderRender);
    if (holderRender->sprite != nullptr) {
        holderRender->sprite->setCameraMask(GameScene::getLastCameraFlag(), true);
    }
    holderRender->flags |= RenderComponent::kInterpolate;
    // Being on the picker's chain is what makes the holder move along with it.
    if (PositionComponent* position = livePosition(eid)) {
        position->chain.emplace_back(holder);
    }
    // The holder always goes by its own id, whether or not the entity it
    // followed still has a position to unchain it from.
    const uint64_t stamp = Entity::getStamp(holder);
    // Scheduled before the sprite check below, so the holder is destroyed even when it has no
    // sprite to show. The extra 0.01 s lets the icon's own sequence finish first.
    Tick::scheduleBeforeTick(
        [eid, holder, stamp] {
            if (PositionComponent* position = livePosition(eid)) {
                auto& chain = position->chain;
                chain.erase(std::remove(chain.begin(), chain.end(), holder), chain.end());
            }
            // Entity ids can be used again. The stamp taken at creation makes sure that only this
            // holder is destroyed, not a later entity with the same id.
            if (Entity::getStamp(holder) == stamp) {
                System::Ent::destroyNow(holder);
            }
        },
        duration + 0.01f);

    if (holderRender->sprite == nullptr) {
        return;
    }
    const float h = System::Ent::getDialogue(eid).height;
    gx::Vec2 at(0, h - 4);
    gx::Vec2 hop(0, 0);
    // A jumping icon starts lower and hops 20 to a random side, ending 10 higher. With a height of
    // 40 it starts at 6 instead of 36.
    if (jump) {
        hop = gx::Vec2(drandf01() <= 0.5f ? -20.0f : 20.0f, 10.0f);
        at.y -= 0.75f * h;
    }
    const RenderComponent& render = System::Ent::getRender(eid);
    // Uses the picker's own z, so the icon is drawn at the picker's depth and not at the holder's.
    const float z = render.empty() ? 0.0f : render.sprite->getGlobalZOrder();
    Sprite* icon = Kit::spriteBlend(frame, "", true, at, gx::Vec2(0.5f, 0), holderRender->sprite, z,
                                    gx::Color3B::WHITE);
    icon->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP())));
    icon->setColor(color);
    icon->setScale(0.75f);
    icon->setOpacity(0);
    icon->runAction(gx::JumpBy::create(duration, hop, 8, 1));
    // A quarter of the duration in, half held and a quarter out add up to the length of the jump,
    // so the icon is removed as the hop ends.
    icon->runAction(gx::Sequence::create(Kit::ease(1, gx::FadeTo::create(duration / 4, 255)),
                                         gx::DelayTime::create(duration / 2),
                                         Kit::ease(2, gx::FadeTo::create(duration / 4, 0)), gx::RemoveSelf::create(),
                                         nullptr));
}

// Falls in a straight line from the top to 0. Step 15 of 60 gives 157.5 * 0.75 = 118.125. Steps
// past the end stay at 0, and a step count of 0 or less gives 0 instead of dividing by it.
float Anims::platformHeight(int step, int steps)
{
    return steps <= 0 ? 0.0f : kPlatformTop * clampf01(1.0f - static_cast<float>(step) / static_cast<float>(steps));
}

void Anims::itemPlatform(ItemType item, float duration)
{
    request(Effect{"itemPlatform", 0, V3f(), item, duration});
    Area& area = Area::area();
    const V3f p(area.size.x / 2, area.size.y / 2, kPlatformTop);
    const uint32_t shown = area.createItem(item, p, false, V3f(), 1);
    if (const RenderComponent* render = Anims::liveRender(shown)) {
        // Kept hidden until the first step has put it at its height; that step makes it visible.
        render->sprite->setVisible(false);
    }
    const uint32_t platform = area.createItemPlatform(p, true);
    addLightBeam(rgb(0xA1F108), 0.618f, 1);
    Kit::playSound("Elevate2.wav", false, 1, 0, false);

    // Whole frames of the duration (a hair over for float rounding: 1 s is 60).
    const int steps = static_cast<int>(duration * 60.0 + 1e-3);
    // The counter is shared, so copies of the callback still count the same run of steps.
    auto done = std::make_shared<int>(0);
    Tick::scheduleBeforeTick(
        [shown, platform, steps, done] {
            const int i = (*done)++;
            const float z = platformHeight(i, steps);
            if (PositionComponent* position = livePosition(shown)) {
                // pos and lastPos get the same z, so the scripted descent leaves no difference
                // between them.
                position->pos.z = z;
                position->lastPos.z = z;
            }
            if (const RenderComponent* render = Anims::liveRender(shown)) {
                render->sprite->setVisible(true);
            }
            // Looked up apart from the item, so the reward still comes down if the platform is
            // gone. The landing below needs the platform's position.
            PositionComponent* position = livePosition(platform);
            if (position == nullptr) {
                return;
            }
            position->pos.z = z;
            position->lastPos.z = z;
            // The count starts at 0, so with 60 steps the landing runs when i is 59.
            if (i != steps - 1) {
                return;
            }
            // Landed: it sinks into the floor, which rises under it.
            if (RenderComponent* render = Anims::liveRender(platform)) {
                render->zLayer = kZOrderLow;
                render->zOffset = 10;
                gx::Animation* settle = Kit::anim("ItemPlatform#.png", 0.1f, false, false, -1, -1);
                // A missing or zero-length animation is skipped; the platform still changes layer
                // and the tile still rises.
                if (settle != nullptr && settle->getTotalDelayUnits() > 0) {
                    animate(render->sprite, settle, 0);
                }
            }
            Area::area().addTileZ(V2f(position->pos.x, position->pos.y), 2, 0, 4);
            removeLightBeam();
        },
        0, 1.0f / 60, steps);
}
