// The inventory's work each step.
#include "systems/GearSystem.h"

#include "Constants.h"
#include "GameScene.h"
#include "Profile.h"
#include "System.h"
#include "components/GearComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"

namespace {

constexpr ItemType kItemSword = 9;

}  // namespace

void GearSystem::tick(double step) {}

bool GearSystem::sheathSword()
{
    System::Ent& hero = *GameScene::hero(0);
    GearComponent& gear = *hero.gear;
    const int slot = gear.getEquipIndex(kItemSword);
    if (!Constants::isValidEquipIndex(slot) || !gear.ready[static_cast<size_t>(slot)]) {
        return false;
    }
    RenderComponent& render = *hero.render;
    if (render.empty() || gear.empty()) {
        return false;
    }
    gear.ready[static_cast<size_t>(slot)] = false;
    hero.profile->profile->playSound("sheath", false, hero.eid, false);
    GameScene::setHeroStates();
    render.setAnimation("sheath", 0, kIdle, -1);
    render.flags &= ~uint32_t(RenderComponent::kAnimOverridable);
    render.flags |= RenderComponent::kAnimInputLocked;
    return true;
}
