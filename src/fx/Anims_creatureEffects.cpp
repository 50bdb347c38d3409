// The effects creatures set off from their behaviour: scaling what they own,
// fading their sprite, flashes, explosions, trails, scans and the moments of
// particular creatures. Fades and scaling run as engine actions on the
// sprites; the others wait on the effect list for the play scene to draw.
#include "fx/Anims.h"

#include <vector>

#include "base/Kit_shapes.h"
#include "look/Sprites.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Profile.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXActionEase.h"
#include "actions/GXPropertyActions.h"
#include "components/NameComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "renderer/GXVec2.h"

void Anims::enableShield(uint32_t eid, bool on)
{
    auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
    if (render == nullptr || render->empty() || render->extraSprites.empty()) {
        return;
    }
    if (on) {
        const ProfileComponent& profile = System::Ent::getProfile(eid);
        if (profile.profile != nullptr) {
            profile.profile->playSound("shieldEnable", false, 0, false);
        }
    }
    gx::SpriteFrame* frame = render->sprite != nullptr ? render->sprite->getSpriteFrame() : nullptr;
    const bool flipped = render->sprite != nullptr && render->sprite->isFlippedX();
    for (Sprite* shield : render->extraSprites) {
        if (shield == nullptr || shield->getTag() != kShieldTag) {
            continue;
        }
        if (frame != nullptr) {
            shield->setSpriteFrame(frame);
        }
        shield->setFlippedX(flipped);
        shield->stopAllActions();
        if (on) {
            shield->setVisible(true);
            fade(shield, 0.0f, 0.618f, 170, 90, true);
        } else {
            shield->runAction(gx::Sequence::create(gx::FadeTo::create(0.1f, 0), gx::Hide::create(), nullptr));
        }
    }
}

void Anims::scaleChildren(unsigned eid, float duration, float factor)
{
    std::vector<uint32_t> owned;
    NameComponent::findAll(owned, "", eid, 0);
    for (uint32_t child : owned) {
        const RenderComponent& render = System::Ent::getRender(child);
        if (render.empty()) {
            continue;
        }
        render.sprite->runAction(gx::EaseSineIn::create(gx::ScaleBy::create(duration, factor)));
    }
}

