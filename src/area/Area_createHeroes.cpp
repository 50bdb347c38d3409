// Beings built from their profiles and fitted to a difficulty, the player's
// hero and the companions the inventory earns.
#include "area/Area.h"

#include <string>
#include <vector>

#include "fx/Anims.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "look/Sprites.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"

namespace {

// A profile value "a-b" read at t (kept within 0..1); 0, which keeps the
// template's value, for a missing one or one without '-'.
float rangeAt(const ProfileComponent& profile, const std::string& path, float t)
{
    return Kit::parseRange(0.0f, profile.getString(path, ""), clampf01(t));
}

// Companions of a human second player are left to that player.

V3f tilePosition(int x, int y)
{
    return V3f((static_cast<float>(x) + 0.5f) * Area::blockSize.x, static_cast<float>(y) * Area::blockSize.y, 0);
}

// Hero slot i is free while fewer heroes come before it, or its hero is gone.
bool isHeroSlotFree(int i)
{
    return GameScene::_heroes.size() <= static_cast<size_t>(i) || !Entity::exists(GameScene::hero(i)->eid);
}

// Companions are found by name: one whose profile names it otherwise would
// be made again at every call.
void giveName(uint32_t eid, const std::string& name)
{
    if (Entity::get<NameComponent>(eid).name.empty()) {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
    }
}

}  // namespace

uint32_t Area::createBeing(const std::string& name, const V3f& at, bool alive, float smartness, float difficulty,
                           float skinRandom)
{
    const uint32_t eid = createEntity(name, at, alive);
    if (eid == 0) {
        return 0;
    }
    // Harder beings may wear the skins kept for higher levels.
    RenderComponent::chooseSkin(eid, difficulty, skinRandom);
    System::Ent being(eid);
    if (being.ai->full()) {
        being.ai->intelligence = being.profile->getInt("smart", 0) > 0 ? 1.0 : smartness;
    }
    const float hp = rangeAt(*being.profile, "health.hp", difficulty);
    if (being.health->full() && hp > 0) {
        being.health->hp = being.health->maxHp = Constants::hp(hp);
    }
    const float damage = rangeAt(*being.profile, "collision.damage", difficulty);
    if (being.collision->full() && damage > 0) {
        being.collision->damage = being.collision->baseDamage = Constants::hp(damage);
    }
    const float attackDamage = rangeAt(*being.profile, "attack.damage", difficulty);
    if (being.attack->full() && attackDamage > 0) {
        being.attack->damage = Constants::hp(attackDamage);
    }
    if (being.move->full()) {
        std::vector<std::string> speeds;
        split(being.profile->getString("move.speed", ""), '-', speeds, true);
        if (speeds.size() == 2) {
            V3f slow;
            V3f fast;
            slow.set(speeds[0], ',');
            fast.set(speeds[1], ',');
            // Not clamped: a difficulty past 1 walks faster than the range.
            being.move->speed = slow + (fast - slow) * difficulty;
        }
    }
    if (!alive) {
        Anims::death(eid, false);
    }
    return eid;
}

void Area::createMainHero(int x, int y)
{
    if (NameComponent::find("Vod", 0, 0) != 0) {
        return;
    }
    const uint32_t eid = area().createBeing("Vod", tilePosition(x, y), true, 0, 0, 0);
    if (eid == 0) {
        return;
    }
    Entity::addComponent(GearComponent::cid, eid, new GearComponent("Vod"));
    Entity::addComponent(NameComponent::cid, eid, new NameComponent("Vod"));
    Game::setMyPlayerEid(eid, 0);
    System::Ent hero(eid);
    if (hero.attack->full()) {
        hero.attack->createCollision(eid);
    }
    GameScene::addHero(hero);
    Anims::createShieldSprites(eid);
}

void Area::createHeroes(int x, int y)
{
    Area& current = area();
    V3f at = tilePosition(x, y);
    const GearComponent& gear = System::Ent::getGear(GameScene::hero(0)->eid);
    const bool swordless = (current.flags & kFlagSwordless) != 0;
    const bool voz = !swordless && gear.count(kItemVoz) == 2;
    const bool velle = !swordless && !voz && gear.count(kItemVelle) == 2;
    const int droidsmith = gear.count(kItemDroidsmith);
    const bool smith = !swordless && (droidsmith == 2 || droidsmith == 4);

    const uint32_t vozEid = NameComponent::find("Voz", 0, 0);
    if (vozEid == 0 && voz && isHeroSlotFree(1)) {
        // The companions come in a little behind the hero.
        at = at + V3f(-60, -20, 0);
        const uint32_t eid = current.createBeing("Voz", at, true, 0, 0, 0);
        if (eid != 0) {
            Game::setMyPlayerEid(eid, 1);
            if (Entity::get<AIComponent>(eid).empty()) {
                Entity::addComponent(AIComponent::cid, eid, new AIComponent(kMoodVoz));
            }
            Entity::addComponent(NameComponent::cid, eid, new NameComponent("Voz"));
            System::Ent companion(eid);
            companion.ai->setMood(kMoodVoz);
            companion.ai->flags |= AIComponent::kRunWhilePaused;
            GameScene::addHero(companion);
            // Dressed (its light among it) as it joins: a loaded game
            // dresses the heroes before the companions are made.
            GameScene::setHeroState(companion);
            Anims::createShieldSprites(eid);
            if (companion.render->full()) {
                companion.setAnimation(kIdle, -1);
                if (Game::isPermadeath() && companion.render->sprite != nullptr) {
                    companion.render->sprite->setColor(gx::Color3B(254, 216, 216));
                }
            }
        }
    } else if (!voz && vozEid != 0) {
        GameScene::destroyAnyEid(vozEid);
    }

    const uint32_t velleEid = NameComponent::find("Velle", 0, 0);
    if (velle && velleEid == 0 && (smith || isHeroSlotFree(1))) {
        const uint32_t eid = current.createBeing("Velle", at, true, 0, 0, 0);
        if (eid != 0) {
            giveName(eid, "Velle");
            auto* velleGear = new GearComponent("Velle");
            velleGear->equipped[0] = kItemPalm;
            Entity::addComponent(GearComponent::cid, eid, velleGear);
            Game::setMyPlayerEid(eid, 1);
            System::Ent companion(eid);
            if (companion.ai->full()) {
                companion.ai->mode = Input::isHuman(1) ? AIComponent::kModeHuman : 0;
            }
            GameScene::addHero(companion);
            GameScene::setHeroState(companion);
            Anims::createShieldSprites(eid);
        }
    } else if (!velle && velleEid != 0) {
        GameScene::destroyAnyEid(velleEid);
    }

    const uint32_t smithEid = NameComponent::find("Smith", 0, 0);
    if (smithEid == 0 && smith && isHeroSlotFree(2)) {
        const uint32_t eid = current.createBeing("Smith", at, true, 0, 0, 0);
        if (eid != 0) {
            giveName(eid, "Smith");
            System::Ent companion(eid);
            GameScene::addHero(companion);
            GameScene::setHeroState(companion);
            Anims::createShieldSprites(eid);
        }
    } else if (!smith && smithEid != 0) {
        GameScene::destroyAnyEid(smithEid);
    }
}
