#pragma once
// Creatures in a hard-coded mood on the hand-stepped fight clock, run by the
// AI step after the fight's systems; player 1 is hero 0, standing somewhere
// in the fixture's area.
#include <set>
#include <utility>
#include <vector>

#include "fx/Anims.h"
#include "game/systems/CombatFixture.h"
#include "fx/Lens.h"
#include "look/Sprites.h"
#include "components/ProfileComponent.h"
#include "scene/GXNode.h"
#include "systems/AISystem.h"
#include "systems/AISystem_testing.h"
#include "systems/StorySystem.h"


class MoodFixture : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        tickDrive().aiTick = &AISystem::tick;
        StorySystem::clear();
        Lens::clearAll();
        Anims::takeEffects();
        _stage = gx::Node::create();
        _stage->retain();
        // Player 1 is hero 0.
        _player = Game::getMyPlayerEid(0);
        attach(_player, new PositionComponent(V3f(20.0f, 20.0f, 0.0f)));
        attach(_player, new HealthComponent(12, 12, 0.0, 0, 0));
        auto* gear = new GearComponent();
        gear->active = true;
        attach(_player, gear);
        System::Ent hero(_player);
        GameScene::addHero(hero);
    }

    void TearDown() override
    {
        CombatFixture::TearDown();
        _stage->release();
        Lens::clearAll();
        StorySystem::clear();
        Anims::takeEffects();
    }

    // A creature of the area in that mood at pos.
    uint32_t creature(MoodType mood, const V3f& pos)
    {
        const uint32_t eid = Entity::create();
        attach(eid, new PositionComponent(pos));
        attach(eid, new AIComponent(mood));
        Area::area().entities.push_back(eid);
        return eid;
    }
    // A sprite of w by h for the entity, standing in a tree so that it counts
    // as shown.
    Sprite* drawn(uint32_t eid, float w, float h)
    {
        Sprite* sprite = new Sprite();
        sprite->setContentSize(gx::Size(w, h));
        _stage->addChild(sprite);
        auto* render = new RenderComponent();
        render->sprite = sprite;
        render->flags = RenderComponent::kAnimOverridable;
        attach(eid, render);
        return sprite;
    }
    GearComponent& playerGear() { return *static_cast<GearComponent*>(Entity::getComponent(GearComponent::cid, _player)); }
    void putPlayer(const V3f& pos) { System::Ent(_player).position->pos = pos; }
    static AIComponent& ai(uint32_t eid) { return *static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, eid)); }
    static MoveComponent& move(uint32_t eid)
    {
        return *static_cast<MoveComponent*>(Entity::getComponent(MoveComponent::cid, eid));
    }
    static PositionComponent& position(uint32_t eid)
    {
        return *static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
    }
    // The kinds of the effects asked for since the last call.
    static std::vector<std::string> effects()
    {
        std::vector<std::string> kinds;
        for (const Anims::Effect& e : Anims::takeEffects()) {
            kinds.emplace_back(e.kind);
        }
        return kinds;
    }

    uint32_t _player = 0;
    gx::Node* _stage = nullptr;
};
