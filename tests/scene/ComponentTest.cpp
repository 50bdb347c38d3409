// Components on nodes: their hooks in order through a real scene's enter,
// the scheduler's frame update and exit, names that clash, removal and what
// it does to references and to the node's frame update.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXComponent.h"
#include "scene/GXNode.h"
#include "scene/GXScene.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"

namespace {

using gx::Component;
using gx::Node;
using Log = std::vector<std::string>;

// Logs every hook as "name.hook" (with the owner's tag or the delta).
class Recording : public Component {
public:
    static Recording* create(const std::string& name, Log* log)
    {
        auto* component = new Recording(log);
        component->setName(name);
        component->autorelease();
        return component;
    }
    void setOwner(Node* owner) override
    {
        _log->push_back(_name + ".owner(" + (owner != nullptr ? std::to_string(owner->getTag()) : "none") + ")");
        Component::setOwner(owner);
    }
    void update(float delta) override
    {
        _log->push_back(_name + ".update(" + std::to_string(static_cast<int>(delta * 10)) + ")");
        if (onUpdate) {
            onUpdate();
        }
    }
    void onEnter() override { _log->push_back(_name + ".enter"); }
    void onExit() override { _log->push_back(_name + ".exit"); }
    void onAdd() override { _log->push_back(_name + ".add"); }
    void onRemove() override { _log->push_back(_name + ".remove"); }

    std::function<void()> onUpdate;

private:
    explicit Recording(Log* log) : _log(log) {}
    Log* _log;
};

// A node that counts its frame updates and how many of its kind are alive.
class CountingNode : public Node {
public:
    static CountingNode* create(int* alive)
    {
        auto* node = new CountingNode(alive);
        node->init();
        node->setTag(7);
        node->autorelease();
        return node;
    }
    ~CountingNode() override { --*_alive; }
    void update(float delta) override
    {
        ++updates;
        Node::update(delta);
    }
    int updates = 0;

private:
    explicit CountingNode(int* alive) : _alive(alive) { ++*_alive; }
    int* _alive;
};

class ComponentTest : public testsupport::DirectorFixture {
protected:
    void TearDown() override
    {
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(alive, 0) << "a node outlived the test";
        DirectorFixture::TearDown();
    }
    void frame(float dt) { gx::Director::getInstance()->getScheduler()->update(dt); }

    Log log;
    int alive = 0;
};

TEST_F(ComponentTest, HooksFollowTheNodeThroughASceneInOrder)
{
    auto scene = testsupport::retained(gx::Scene::create());
    CountingNode* node = CountingNode::create(&alive);
    auto a = testsupport::retained(Recording::create("a", &log));

    EXPECT_TRUE(node->addComponent(a));
    EXPECT_EQ(node->getComponent("a"), a.get());
    EXPECT_EQ(a->getOwner(), node);
    frame(0.1f);  // not running: its update waits
    scene->addChild(node);
    scene->onEnter();
    frame(0.5f);
    scene->onExit();
    frame(0.1f);
    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2u);  // this test and the pool: the node let go
    EXPECT_EQ(log, (Log{"a.owner(7)", "a.add", "a.enter", "a.update(5)", "a.exit", "a.remove", "a.owner(none)"}));
    EXPECT_FALSE(node->removeComponent("a"));
    EXPECT_EQ(node->getComponent("a"), nullptr);
}

TEST_F(ComponentTest, ANameIsHeldOnce)
{
    CountingNode* node = CountingNode::create(&alive);
    EXPECT_EQ(node->getComponent("a"), nullptr);  // no container yet
    EXPECT_FALSE(node->removeComponent("a"));
    node->removeAllComponents();

    Recording* first = Recording::create("a", &log);
    Recording* second = Recording::create("a", &log);
    ASSERT_TRUE(node->addComponent(first));
    log.clear();
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(second->getReferenceCount(), 1u);  // the pool's alone
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_TRUE(log.empty());

    // Removing by object goes by its name: the one held under it goes.
    EXPECT_TRUE(node->removeComponent(second));
    EXPECT_EQ(node->getComponent("a"), nullptr);
    EXPECT_EQ(log, (Log{"a.remove", "a.owner(none)"}));
    EXPECT_EQ(first->getOwner(), nullptr);
}

TEST_F(ComponentTest, RemovingAllStopsTheFrameUpdateOnlyWhenSomethingWasHeld)
{
    CountingNode* node = CountingNode::create(&alive);
    node->onEnter();  // running, so its update is stepped
    ASSERT_TRUE(node->addComponent(Recording::create("a", &log)));
    ASSERT_TRUE(node->removeComponent("a"));
    node->removeAllComponents();  // nothing held: the update stays
    frame(0.1f);
    EXPECT_EQ(node->updates, 1);

    ASSERT_TRUE(node->addComponent(Recording::create("a", &log)));
    ASSERT_TRUE(node->addComponent(Recording::create("b", &log)));
    log.clear();
    node->removeAllComponents();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"a.owner(none)", "a.remove", "b.owner(none)", "b.remove"}));
    frame(0.1f);
    EXPECT_EQ(node->updates, 1);
    node->onExit();
}

TEST_F(ComponentTest, AComponentThatDropsItsOwnerFinishesTheWalkFirst)
{
    CountingNode* node = CountingNode::create(&alive);
    node->retain();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the test's reference is the last
    auto a = testsupport::retained(Recording::create("a", &log));
    a->onUpdate = [&] {
        Node* owner = a->getOwner();
        owner->release();
        log.push_back("owner tag " + std::to_string(owner->getTag()));  // still there
    };
    ASSERT_TRUE(node->addComponent(a));
    node->update(0.1f);
    EXPECT_EQ(alive, 0);  // gone once the walk ended, its components removed
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2u);  // this test and the pool
    EXPECT_EQ(log.back(), "a.owner(none)");
}

TEST_F(ComponentTest, AHookMayRemoveComponentsDuringAWalk)
{
    CountingNode* node = CountingNode::create(&alive);
    Recording* a = Recording::create("a", &log);
    Recording* b = Recording::create("b", &log);
    // Whichever runs first removes the other; the other is then not updated.
    a->onUpdate = [&] { node->removeComponent("b"); };
    b->onUpdate = [&] { node->removeComponent("a"); };
    ASSERT_TRUE(node->addComponent(a));
    ASSERT_TRUE(node->addComponent(b));
    log.clear();
    node->update(0.1f);
    const auto updates = std::count_if(log.begin(), log.end(),
                                       [](const std::string& line) { return line.find(".update") != std::string::npos; });
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(node->getComponent("a") != nullptr, node->getComponent("b") == nullptr);
}

}  // namespace
