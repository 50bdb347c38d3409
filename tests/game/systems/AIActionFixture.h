#pragma once
// Creatures on the fight's hand-stepped clock (CombatFixture: one empty 21 x
// 20 area, 336 x 320 world units), and single behaviour-tree nodes made from
// tree text and run on them.
#include <gtest/gtest.h>

#include <string>

#include "game/systems/CombatFixture.h"
#include "base/ValTree.h"
#include "systems/AISystem_testing.h"

class AIActionFixture : public CombatFixture {
protected:
    using Node = AIComponent::Behavior;

    // One node from one line of tree text ("dir rand", "target named Vod").
    static Node node(const std::string& line)
    {
        ValTree tree;
        tree.parseData(line + "\n");
        Node parsed;
        parsed.parse(tree.getFirstChild());
        return parsed;
    }

    // A creature at pos: a box of 10 x 10 x 10 of that category, stopped by
    // static things, free to face every way, running a tree.
    uint32_t creature(const V3f& pos, uint64_t category = kFoe)
    {
        const uint32_t eid = Entity::create();
        attach(eid, new PositionComponent(pos));
        attach(eid, new CollisionComponent(category, 0, V3f(10.0f, 10.0f, 10.0f), 0, 0));
        attach(eid, new MoveComponent(CollisionComponent::kStatic, gx::Vec2(60.0f, 60.0f), 0.1, 0.1)).active = true;
        auto& input = attach(eid, new InputComponent());
        input.active = true;
        input.flags = kCompassAll;
        attach(eid, new AIComponent()).active = true;
        return eid;
    }

    static AIComponent& ai(uint32_t eid) { return Entity::getWritable<AIComponent>(eid); }
    static MoveComponent& move(uint32_t eid) { return Entity::getWritable<MoveComponent>(eid); }
    static PositionComponent& position(uint32_t eid) { return Entity::getWritable<PositionComponent>(eid); }

    // Runs the node on the creature through the action families; fails the
    // test when no family knows the node's word.
    static bool run(uint32_t eid, const Node& n)
    {
        System::Ent ent(eid);
        bool answer = false;
        const bool handled = AIBehave::moveAction(Tick::kStep, ent, n, 0, "root", answer) ||
                             AIBehave::spawnAction(Tick::kStep, ent, n, 0, "root", answer);
        EXPECT_TRUE(handled) << n.key.unparse();
        return answer;
    }
    static bool run(uint32_t eid, const std::string& line) { return run(eid, node(line)); }
};
