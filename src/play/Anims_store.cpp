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
// The item picture and the glow children of a shop stand's sprite.
constexpr int kStandItemTag = 1;
constexpr int kStandGlowTag = 2;
// The closing fades run under this tag, so a close asked every frame does
// not start them again.
constexpr int kClosingTag = 1;

// The panel of a store slot on the play scene; null when there is none.
gx::Node* itemInfoPanel(int slot)
{
    // The range test keeps kItemInfoTag + slot within the tags of the store panels, so a stray
    // slot cannot pick up another child of the scene.
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr || slot < 0 || slot >= Anims::kStoreSlots) {
        return nullptr;
    }
    return scene->getChildByTag(Anims::kItemInfoTag + slot);
}

// The stand ("ItemSwitch" and its slot) of a store slot; 0 when none. The
// names are made once, as the panels are looked up every step.
uint32_t standOf(int slot)
{
    // Built on the first call and kept, with one name per slot in slot order, so the slot serves
    // directly as the index below once its range is checked.
    static const std::vector<std::string> kStands = [] {
        std::vector<std::string> names;
        for (int n = 0; n < Anims::kStoreSlots; ++n) {
            names.push_back("ItemSwitch" + std::to_string(n));
        }
        return names;
    }();
    return slot >= 0 && slot < Anims::kStoreSlots ? NameComponent::find(kStands[static_cast<size_t>(slot)], 0, 0) : 0;
}

Sprite* standSprite(uint32_t stand)
{
    // An empty render gives null, so callers can hand over the result of standOf without testing
    // it first.
    const RenderComponent& render = System::Ent::getRender(stand);
    return render.full() ? render.sprite : nullptr;
}

void openItemInfo(gx::Node& item, ItemType type, gx::Node& glow, gx::Node& panel)
{
    // Visibility is the gate that lets this be called every step: the glow and the panel are each
    // started only from hidden. A glow still fading out counts as visible, so it reopens only
    // after its closing action has hidden it.
    if (!glow.isVisible()) {
        // Old children go first, so repeated openings do not pile up glows on the item.
        item.removeAllChildren();
        Anims::itemGlow(item, type);
        glow.stopAllActions();
        glow.setOpacity(0);
        glow.setVisible(true);
        // The first rise goes from 0 to 255; after that the glow pulses between 128 and 255, one
        // round taking 0.618 + 1.236 = 1.854 s.
        glow.runAction(gx::RepeatForever::create(
            gx::Sequence::createWithTwoActions(gx::FadeTo::create(0.618f, 255), gx::FadeTo::create(1.236f, 128))));
    }
    if (!panel.isVisible()) {
        Profile::get(kCommon)->playSound("dialogueOpen", false, 0, false);
        panel.stopAllActions();
        // Starts wide and almost flat, then unfolds to its normal size in 0.2 s. The closing fold
        // ends at the same shape.
        panel.setScale(2.5f, 0.01f);
        panel.setVisible(true);
        panel.runAction(gx::EaseExponentialOut::create(gx::ScaleTo::create(0.2f, 1.0f, 1.0f)));
    }
}

void closeItemInfo(gx::Node& item, gx::Node& glow, gx::Node& panel)
{
    if (glow.isVisible()) {
        item.removeAllChildren();
        if (glow.getActionByTag(kClosingTag) == nullptr) {
            // The endless pulse has to stop first, or it would go on changing the opacity against
            // the fade. The Hide at the end is what allows openItemInfo to start again.
            glow.stopAllActions();
            gx::Action* fade = gx::Sequence::createWithTwoActions(gx::FadeTo::create(0.808f, 0), gx::Hide::create());
            fade->setTag(kClosingTag);
            glow.runAction(fade);
        }
    }
    // The panel has its own check, as its fold takes 0.05 s against 0.808 s for the glow, and it
    // can be finished while the glow still fades.
    if (panel.isVisible() && panel.getActionByTag(kClosingTag) == nullptr) {
        panel.stopAllActions();
        gx::Action* fold = gx::Sequence::createWithTwoActions(
            gx::EaseExponentialOut::create(gx::ScaleTo::create(0.05f, 2.5f, 0.01f)), gx::Hide::create());
        fold->setTag(kClosingTag);
        panel.runAction(fold);
    }
}

}  // namespace

Sprite* getItemSwitchGlowSprite(int slot)
{
    Sprite* stand = standSprite(standOf(slot));
    return stand != nullptr ? dynamic_cast<Sprite*>(stand->getChildByTag(kStandGlowTag)) : nullptr;
}

void Anims::showItemInfo(uint32_t eid, float rangeX, float rangeY)
{
    const RenderComponent& render = System::Ent::getRender(eid);
    if (render.empty() || render.sprite == nullptr) {
        return;
    }
    // The item's sprite carries its store slot as its tag; the stand, glow and panel are all found
    // from that number.
    const int slot = render.sprite->getTag();
    const uint32_t stand = standOf(slot);
    Sprite* standNode = standSprite(stand);
    gx::Node* item = standNode != nullptr ? standNode->getChildByTag(kStandItemTag) : nullptr;
    gx::Node* glow = getItemSwitchGlowSprite(slot);
    gx::Node* panel = itemInfoPanel(slot);
    // This also ends the handling of a sold slot: purchaseItem takes the glow's tag away, so the
    // lookup fails and the running removal is left undisturbed.
    if (item == nullptr || glow == nullptr || panel == nullptr) {
        return;
    }
    const ItemType type = System::Ent::getItem(eid).type;
    const V3f& at = System::Ent::getPosition(stand).pos;
    const System::Ent* hero = GameScene::hero(0);
    // A box around the stand, not around the item entity, with its edges included: at stand x 300
    // and rangeX 60, the first hero is near from 240 to 360.
    const bool near = hero != nullptr && std::abs(at.x - hero->position->pos.x) <= rangeX &&
                      std::abs(at.y - hero->position->pos.y) <= rangeY;
    // Type 0 means there is nothing to describe, so the panel closes even with the hero in front
    // of it.
    const bool open = type != 0 && near && (!Flux::isFluxing() || Flux::getType() == kStoreFluxBuyConfirm);
    if (open) {
        openItemInfo(*item, type, *glow, *panel);
    } else {
        closeItemInfo(*item, *glow, *panel);
    }
}

V2f Anims::getItemInfoSize()
{
    // The lowest visible slot wins. The content size leaves out the scale, so a panel still
    // unfolding reports its full size; with none visible a default V2f comes back.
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
    // Returned for an invalid slot too, so the caller's wait is the same. It outlasts the longest
    // step timed here, the item's drop, which ends at 0.6 + 0.44 = 1.04 s.
    constexpr float kPurchaseSeconds = 1.2f;
    if (slot < 0 || slot >= kStoreSlots) {
        return kPurchaseSeconds;
    }
    const uint32_t standEid = standOf(slot);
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
        // Scheduled on the stand's sprite, 0.6 s after the sinking starts. The callback keeps only
        // the entity id and finds the sprite and item again, as either may have gone by then.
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
    if (gx::Node* glow = getItemSwitchGlowSprite(slot)) {
        // Ends the endless pulse, which would otherwise keep raising the opacity during the fade.
        glow->stopAllActions();
        glow->runAction(gx::Sequence::create(gx::FadeTo::create(0.2f, 0), gx::RemoveSelf::create(), nullptr));
        // Without its tag the glow is no longer found, so showItemInfo returns early and cannot
        // stop the actions that remove the glow and the panel.
        glow->setTag(0);
    }
    if (auto* panel = dynamic_cast<gx::LayerColor*>(itemInfoPanel(slot))) {
        // Clears any unfolding or folding still under way, including a closing fold whose Hide
        // would come before the removal.
        panel->stopAllActions();
        panel->runAction(gx::Sequence::create(gx::FadeTo::create(0.1f, 0), gx::RemoveSelf::create(), nullptr));
    }
    return kPurchaseSeconds;
}

