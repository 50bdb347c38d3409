#pragma once
// Creatures in a small real area: a 21 x 20 area of 16-unit tiles at level
// 1 is the current one, and creatures are put together from the components
// the behaviour reads, with trees written as tree text. Nothing runs by
// itself: tests call the interpreter or the AI step directly.
#include <gtest/gtest.h>

#include <string>

#include "area/Area.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_random.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "game/AreaTestSupport.h"
#include "systems/AISystem.h"
#include "systems/AISystem_testing.h"
#include "systems/CollisionSystem.h"
#include "systems/RenderSystem.h"

class AIFixture : public ::testing::Test {
protected:
    static constexpr uint64_t kFoe = CollisionComponent::kFoe;
    static constexpr uint64_t kFriend = CollisionComponent::kFriend;
    static constexpr uint64_t kStatic = CollisionComponent::kStatic;
    static constexpr double kStep = Tick::kStep;

    void SetUp() override
    {
        reset();
        gametest::setBlockSize(V3f(16, 16, 16));
        area = &gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = area->pos;
        seedDrands(11);
    }
    void TearDown() override { reset(); }

    static void reset()
    {
        gametest::clearEntities();
        AIComponent::purge();
        RenderSystem::setVerbosity(0);
        while (Game::isPaused()) {
            Game::setPaused(false, "test");
        }
    }

    template <class T>
    static T& attach(uint32_t eid, T* component)
    {
        Entity::addComponent(T::cid, eid, component);
        return *component;
    }
    template <class T>
    static T& get(uint32_t eid)
    {
        return *static_cast<T*>(Entity::getComponent(T::cid, eid));
    }

    static ValTree tree(const std::string& text)
    {
        ValTree node;
        node.parseData(text);
        return node;
    }

    // A parsed node from tree text (its first line is the node).
    static AIComponent::Behavior node(const std::string& text)
    {
        AIComponent::Behavior parsed;
        parsed.parse(tree(text).getFirstChild());
        return parsed;
    }

    // A thing in the area: a 10-unit box of that category at pos.
    static uint32_t thing(const V3f& pos, uint64_t category, uint64_t mask = 0)
    {
        const uint32_t eid = Entity::create();
        attach(eid, new PositionComponent(pos));
        attach(eid, new CollisionComponent(category, mask, V3f(10, 10, 10), 0, 0));
        CollisionSystem::clearCache();
        return eid;
    }
    // A foe with hit points and a move component.
    static uint32_t foe(const V3f& pos, int hp = 8)
    {
        const uint32_t eid = thing(pos, kFoe, kStatic);
        attach(eid, new HealthComponent(hp, hp, 0.0, 0, 0));
        attach(eid, new MoveComponent(kStatic, gx::Vec2(60, 60), 0.1, 0.1));
        return eid;
    }
    // A creature running the tree (lines of the behaviour subtree, the root
    // indented once; the tree is cached under its own text) or, with an
    // empty text, no tree. It walks with input in every direction.
    static uint32_t creature(const std::string& treeText, const V3f& pos = V3f(160, 160, 0))
    {
        const uint32_t eid = foe(pos, 6);
        get<HealthComponent>(eid).maxHp = 16;
        InputComponent* input = new InputComponent();
        input->active = true;
        input->flags = kCompassAll;
        attach(eid, input);
        if (treeText.empty()) {
            AIComponent* ai = new AIComponent(kMoodTree);
            ai->active = true;
            attach(eid, ai);
        } else {
            attach(eid, new AIComponent(treeText, tree("behavior\n" + treeText).getFirstChild(), ValTree()));
        }
        return eid;
    }
    static AIComponent& ai(uint32_t eid) { return get<AIComponent>(eid); }

    Area* area = nullptr;
};
