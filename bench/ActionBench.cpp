// One ActionManager step over 2,000 nodes with three actions each (a
// Sequence, a RepeatForever and an eased FadeTo), with and without churn:
// 10 % of the actions removed and replaced by fresh ones every frame, and the
// frame's autorelease pool cleared as the director does.

#include <benchmark/benchmark.h>

#include <vector>

#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXActionManager.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "scene/GXNode.h"

namespace {

const int kNodes = 2000;
const int kKinds = 3;

// Long enough that nothing finishes while the benchmark runs.
gx::Action* makeAction(int kind)
{
    switch (kind) {
        case 0:
            return gx::Sequence::create(gx::MoveBy::create(1e6f, gx::Vec2(50, 0)), gx::DelayTime::create(1),
                                        gx::FadeTo::create(1, 0), nullptr);
        case 1: {
            // A bob up and down, the game's most common endless effect after
            // frame animation. (A RotateBy here makes the step about 1.4 times as
            // long, nearly all of that in the node's rotation quaternion.)
            auto* up = gx::MoveBy::create(0.5f, gx::Vec2(0, 4));
            return gx::RepeatForever::create(gx::Sequence::create(up, up->reverse(), nullptr));
        }
        default:
            return gx::EaseSineInOut::create(gx::FadeTo::create(1e6f, 0));
    }
}

void BM_ActionStep(benchmark::State& state)
{
    const int churnNodes = static_cast<int>(state.range(0));  // nodes whose 3 actions are replaced per frame
    gx::Director::getInstance();
    auto* manager = new gx::ActionManager();
    std::vector<gx::Node*> nodes;
    std::vector<gx::Action*> actions(kNodes * kKinds);
    for (int n = 0; n < kNodes; ++n) {
        gx::Node* node = gx::Node::create();
        node->retain();
        nodes.push_back(node);
        for (int k = 0; k < kKinds; ++k) {
            actions[n * kKinds + k] = makeAction(k);
            manager->addAction(actions[n * kKinds + k], node, false);
        }
    }
    gx::AutoreleasePool* pool = gx::PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    manager->update(1.0f / 60);

    int next = 0;
    for (auto _ : state) {
        for (int i = 0; i < churnNodes; ++i) {
            int n = next;
            next = (next + 1) % kNodes;
            for (int k = 0; k < kKinds; ++k) {
                manager->removeAction(actions[n * kKinds + k]);
                actions[n * kKinds + k] = makeAction(k);
                manager->addAction(actions[n * kKinds + k], nodes[n], false);
            }
        }
        manager->update(1.0f / 60);
        pool->clear();
    }
    state.counters["actions"] = kNodes * kKinds;

    manager->release();
    for (gx::Node* node : nodes) {
        node->release();
    }
    pool->clear();
}
// 0: no churn; 200: 600 of the 6,000 actions replaced every frame.
BENCHMARK(BM_ActionStep)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
