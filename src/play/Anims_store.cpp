// The store's price panels: they open, and the item's stand glows, while
// the hero stands before an item and no transition but the purchase
// question runs. They read the transition, which stands above the effects,
// so they live with the play scene that owns the panels.
#include "fx/Anims.h"

#include <string>
#include <vector>

#include "components/ItemComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXLayer.h"

namespace {

constexpr FluxType kStoreFluxBuyConfirm = 13;
// The glow child of a shop stand's sprite.
constexpr int kStandGlowTag = 2;

// The panel of a store slot on the play scene; null when there is none.
gx::Node* itemInfoPanel(int slot)
{
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr || slot < 0 || slot >= Anims::kStoreSlots) {
        return nullptr;
    }
    return scene->getChildByTag(Anims::kItemInfoTag + slot);
}

// The name of a store slot's stand, "ItemSwitch" and the slot; made once,
// as the panels are looked up every step.
const std::string& standName(int slot)
{
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (int n = 0; n < Anims::kStoreSlots; ++n) {
            names.push_back("ItemSwitch" + std::to_string(n));
        }
        return names;
    }();
    return kNames[static_cast<size_t>(slot)];
}

// The glow child of a store slot's stand; null when there is none.
gx::Node* standGlow(int slot)
{
    const uint32_t standEid = NameComponent::find(standName(slot), 0, 0);
    Sprite* standSprite = standEid != 0 ? System::Ent::getRender(standEid).sprite : nullptr;
    return standSprite != nullptr ? standSprite->getChildByTag(kStandGlowTag) : nullptr;
}

}  // namespace

void Anims::showItemInfo(uint32_t eid, float rangeX, float rangeY)
{
    const RenderComponent& render = System::Ent::getRender(eid);
    if (render.empty() || render.sprite == nullptr) {
        return;
    }
    gx::Node* panel = itemInfoPanel(render.sprite->getTag());
    System::Ent* hero = GameScene::hero(0);
    if (panel == nullptr || hero == nullptr) {
        return;
    }
    const V3f& at = System::Ent::getPosition(eid).pos;
    const V3f& stand = hero->position->pos;
    const bool open = System::Ent::getItem(eid).type != 0 && std::abs(at.x - stand.x) <= rangeX &&
                      std::abs(at.y - stand.y) <= rangeY && (!Flux::isFluxing() || Flux::getType() == kStoreFluxBuyConfirm);
    // The stand under the item glows while its panel shows.
    if (gx::Node* glow = standGlow(render.sprite->getTag())) {
        glow->setVisible(open);
    }
    if (open == panel->isVisible()) {
        return;
    }
    if (open) {
        Profile::get(kCommon)->playSound("dialogueOpen", false, 0, false);
    }
    panel->setVisible(open);
}

V2f Anims::getItemInfoSize()
{
    for (int slot = 0; slot < kStoreSlots; ++slot) {
        auto* panel = dynamic_cast<gx::LayerColor*>(itemInfoPanel(slot));
        if (panel != nullptr && panel->isVisible()) {
            return V2f(panel->getContentSize().width, panel->getContentSize().height);
        }
    }
    return V2f();
}

float Anims::purchaseItem(int slot)
{
    constexpr float kPurchaseSeconds = 1.2f;
    if (slot < 0 || slot >= kStoreSlots) {
        return kPurchaseSeconds;
    }
    const uint32_t standEid = NameComponent::find(standName(slot), 0, 0);
    const uint32_t holderEid = NameComponent::find("ItemHolder" + std::to_string(slot), 0, 0);
    if (standEid != 0) {
        System::Ent(standEid).setAnimation("sink", 0);
    }
    if (holderEid != 0) {
        System::Ent holder(holderEid);
        holder.setAnimation("retract", 0);
        if (holder.profile->full() && holder.profile->profile != nullptr) {
            (void)holder.profile->profile->playSound("retract", false, holderEid, false);
        }
    }
    const RenderComponent& stand = System::Ent::getRender(standEid);
    if (stand.full() && stand.sprite != nullptr) {
        stand.sprite->scheduleOnce(
            [standEid](float) {
                const RenderComponent& render = System::Ent::getRender(standEid);
                gx::Node* item = render.full() && render.sprite != nullptr ? render.sprite->getChildByTag(1) : nullptr;
                if (item != nullptr) {
                    item->runAction(gx::Sequence::create(
                        gx::EaseSineIn::create(gx::MoveBy::create(0.44f, gx::Vec2(0, -80))), gx::RemoveSelf::create(),
                        nullptr));
                }
            },
            0.6f, "dropItem");
    }
    if (gx::Node* glow = standGlow(slot)) {
        glow->stopAllActions();
        glow->runAction(gx::Sequence::create(gx::FadeTo::create(0.2f, 0), gx::RemoveSelf::create(), nullptr));
        glow->setTag(0);
    }
    if (auto* panel = dynamic_cast<gx::LayerColor*>(itemInfoPanel(slot))) {
        panel->stopAllActions();
        panel->runAction(gx::Sequence::create(gx::FadeTo::create(0.1f, 0), gx::RemoveSelf::create(), nullptr));
    }
    return kPurchaseSeconds;
}

