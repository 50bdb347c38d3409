/*
 * Checks how LayerSystem::tick passes a time step to the layers directly under a scene, and how a
 * new layer is set up. Layers that write their name and step to a shared trace show who was
 * updated and in what order. One of them changes the scene's children during its own update, which
 * shows that a pass works on the children it started with.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXNode.h"
#include "systems/LayerSystem.h"
#include "support/DirectorFixture.h"

namespace {

using Trace = std::vector<std::string>;

// A layer that notes its updates and may change its parent's children.
class NotingLayer : public gx::Layer {
public:
    static NotingLayer* create(Trace* trace, const std::string& name)
    {
        auto* layer = new NotingLayer(trace, name);
        layer->init();
        layer->autorelease();
        return layer;
    }
    void update(float dt) override
    {
        // Written before the callback runs, so a layer that removes itself there is still in the
        // trace. std::to_string prints six decimals, hence "0.500000" for a step of 0.5.
        _trace->push_back(_name + " " + std::to_string(dt));
        if (onUpdate) {
            onUpdate();
        }
    }
    std::function<void()> onUpdate;

private:
    NotingLayer(Trace* trace, std::string name) : _trace(trace), _name(std::move(name)) {}
    Trace* _trace;
    std::string _name;
};

// A plain node: not an interface layer, so it gets no step update.
class NotingNode : public gx::Node {
public:
    explicit NotingNode(Trace* trace) : _trace(trace) {}
    void update(float) override { _trace->push_back("node"); }
    Trace* _trace;
};

using LayerSystemTest = testsupport::DirectorFixture;

TEST_F(LayerSystemTest, UpdatesTheLayersUnderTheSceneInChildOrder)
{
    Trace trace;
    gx::Node* scene = gx::Node::create();
    auto* first = NotingLayer::create(&trace, "first");
    auto* second = NotingLayer::create(&trace, "second");
    auto* last = NotingLayer::create(&trace, "last");
    auto* plain = new NotingNode(&trace);
    plain->autorelease();
    scene->addChild(first);
    scene->addChild(plain);
    scene->addChild(second);
    scene->addChild(last);
    auto* late = NotingLayer::create(&trace, "late");
    // Runs in the middle of the pass: it removes a layer whose turn is still to come, then the
    // layer being updated, and adds a new one at the end.
    first->onUpdate = [&] {
        scene->removeChild(second, true);
        scene->removeChild(first, true);
        scene->addChild(late);
    };

    LayerSystem::tick(0.5, scene);
    EXPECT_EQ(trace, (Trace{"first 0.500000", "second 0.500000", "last 0.500000"}))
        << "removed layers finish the pass, added ones wait";
    trace.clear();
    // The scene has let go of first by now, so this line relies on the autorelease reference from
    // create not having been dropped yet.
    first->onUpdate = nullptr;
    LayerSystem::tick(0.25, scene);
    EXPECT_EQ(trace, (Trace{"last 0.250000", "late 0.250000"}));

    trace.clear();
    LayerSystem::tick(0.25, nullptr);
    LayerSystem::tick(0.25);
    EXPECT_TRUE(trace.empty()) << "no scene runs here";
}

TEST_F(LayerSystemTest, ALayerCoversTheWindow)
{
    gx::Layer* layer = gx::Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getContentSize().equals(gx::Director::getInstance()->getWinSize()));
    // The anchor is the middle, but it is ignored for positioning, so a layer placed at the origin
    // covers the window instead of being centred on its corner.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    layer->setTag(3);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 3>");
}

}  // namespace
