#pragma once
// Deaths, mechanisms and completion on a hand-stepped clock: the fight's
// fixture with a hero (player 0, with gear), tiles under the area, the
// achievements registered, and fresh story, music, countdown and effect
// records. Entities get sprites standing in one stage node, so they count
// as shown.
#include "fx/Anims.h"
#include "world/Blocks.h"
#include "game/systems/CombatFixture.h"
#include "play/Game_testing.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/ItemComponent.h"
#include "components/ProfileComponent.h"
#include "systems/ExitSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_testing.h"

class MechanismFixture : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        _stage = gx::Node::create();
        _stage->retain();
        Blocks::alloc(0, 1, 1, 21, 20);
        GameLocal::registeredAchievements.clear();
        for (int type = 0; type < 32; ++type) {
            GameLocal::registeredAchievements.push_back(type);
        }
        StorySystem::clear();
        MusicSystem::clear();
        RenderSystem::setCountdown(0);
        ExitSystem::lockExits(false);
        Anims::takeEffects();
        area().active = true;
        _hero = fighter(12, kFriend, kFoe, V3f(40.0f, 40.0f, 0.0f));
        auto& gear = attach(_hero, new GearComponent());
        gear.active = true;
        attach(_hero, new MoveComponent(CollisionComponent::kStatic, gx::Vec2(90.0f, 90.0f), 0.1, 0.5));
        attach(_hero, new InputComponent());
        Game::setMyPlayerEid(_hero, 0);
        System::Ent hero(_hero);
        GameScene::addHero(hero);
    }

    void TearDown() override
    {
        Anims::takeEffects();
        Lens::clearAll();
        StorySystem::clear();
        MusicSystem::clear();
        RenderSystem::setCountdown(0);
        ExitSystem::lockExits(false);
        GameLocal::registeredAchievements.clear();
        CombatFixture::TearDown();
        Blocks::dealloc();
        _stage->release();
    }

    static Area& area() { return Area::area(); }

    // A sprite that counts as shown. Such an entity must have no health
    // while the clock steps: the health step restyles the sprites of
    // entities with health, which takes a GL context.
    RenderComponent& show(uint32_t eid)
    {
        auto& render = attach(eid, new RenderComponent());
        Sprite* sprite = new Sprite();
        _stage->addChild(sprite);
        render.sprite = sprite;
        return render;
    }
    // A profile of that name from tree text (attributes, animations, sounds).
    static void profile(uint32_t eid, const std::string& name, const std::string& text)
    {
        ValTree tree;
        tree.parseData(text);
        Profile::get(name, tree);
        Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(name));
    }
    static void name(uint32_t eid, const std::string& text, uint32_t parent = 0)
    {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(text, parent, 0));
    }
    static uint64_t& flags(uint32_t eid) { return collision(eid).flags; }
    static GearComponent& gear(uint32_t eid)
    {
        return *static_cast<GearComponent*>(Entity::getComponent(GearComponent::cid, eid));
    }
    static bool granted(const char* achievement) { return World::getValue(achievement) > 0; }
    // A creature built as a foe: AI, health, a box.
    uint32_t foe(int hp, const V3f& pos = V3f(200.0f, 200.0f, 0.0f))
    {
        const uint32_t eid = fighter(hp, kFoe, 0, pos);
        attach(eid, new AIComponent(kMoodAlert));
        return eid;
    }
    static void kill(uint32_t eid) { HealthSystem::forceChangeHP(eid, -hp(eid), 0); }

    gx::Node* _stage = nullptr;
    uint32_t _hero = 0;
};
