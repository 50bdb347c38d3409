// The store's price panels: they open, and the item's stand glows, while
// the hero stands before an item and no transition but the purchase
// question runs. They read the transition, which stands above the effects,
// so they live with the play scene that owns the panels.
#include "fx/Anims.h"

#include <string>

#include "components/ItemComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"

namespace {

constexpr FluxType kStoreFluxBuyConfirm = 13;
// The glow child of a shop stand's sprite.
constexpr int kStandGlowTag = 2;

// The panel of a store slot on the play scene; null when there is none.
gx::Node* itemInfoPanel(int slot)
{
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr || slot < 0 || slot > 2) {
        return nullptr;
    }
    return scene->getChildByTag(Anims::kItemInfoTag + slot);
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
    static const std::string kStands[3] = {"ItemSwitch0", "ItemSwitch1", "ItemSwitch2"};
    const uint32_t standEid = NameComponent::find(kStands[render.sprite->getTag()], 0, 0);
    Sprite* standSprite = standEid != 0 ? System::Ent::getRender(standEid).sprite : nullptr;
    gx::Node* glow = standSprite != nullptr ? standSprite->getChildByTag(kStandGlowTag) : nullptr;
    if (glow != nullptr) {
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
    for (int slot = 0; slot < 3; ++slot) {
        auto* panel = dynamic_cast<gx::LayerColor*>(itemInfoPanel(slot));
        if (panel != nullptr && panel->isVisible()) {
            return V2f(panel->getContentSize().width, panel->getContentSize().height);
        }
    }
    return V2f();
}
