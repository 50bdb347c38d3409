/*
 * Exercises the scene tree on small trees built by hand: draw order, parent links, transforms,
 * enter and exit, name search, cascaded opacity and colour, and cameras. In the drawing checks,
 * logging nodes append their labels to a list owned by the test, the fixture's visit walks the
 * tree, and the list shows who drew and in what order. A visit also sorts children, resolves
 * normalized positions and refreshes model-view matrices, so those are checked after one. Messages
 * are checked through the director's console, whose pending lines are emptied before the calls
 * under test.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "actions/GXAction.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXCamera.h"
#include "scene/GXNode.h"
#include "scene/GXScene.h"
#include "support/DirectorFixture.h"
#include "support/TestGLView.h"

namespace {

using gx::Node;
using gx::Vec2;

// A node that records its draw calls in a shared list.
class DrawNode : public Node {
public:
    // The list is borrowed and not owned, so it must outlive every visit to the node. The node
    // itself is autoreleased and lives on through its parent or the pool.
    static DrawNode* create(std::vector<std::string>* out, const std::string& name)
    {
        auto* node = new DrawNode(out, name);
        node->autorelease();
        return node;
    }
    // Leaves the renderer and the matrix untouched: the order of the labels is all that the tests
    // read.
    void draw(gx::Renderer*, const gx::Mat4&, uint32_t) override { _out->push_back(_label); }

private:
    DrawNode(std::vector<std::string>* out, std::string label) : _out(out), _label(std::move(label)) {}
    std::vector<std::string>* _out;
    std::string _label;
};

class NodeTest : public testsupport::DirectorFixture {
protected:
    // Starts the walk as a root would, with an identity parent matrix and no flags, so any matrix
    // that gets refreshed is refreshed because of the nodes' own changes.
    void visit(Node* node) { node->visit(gx::Director::getInstance()->getRenderer(), gx::Mat4::IDENTITY, 0); }
};

TEST_F(NodeTest, VisitDrawsNegativeChildrenThenSelfThenTheRestInArrivalOrder)
{
    std::vector<std::string> drawn;
    auto* root = DrawNode::create(&drawn, "root");
    root->addChild(DrawNode::create(&drawn, "z5"), 5);
    root->addChild(DrawNode::create(&drawn, "m1a"), -1);
    root->addChild(DrawNode::create(&drawn, "z0"), 0);
    root->addChild(DrawNode::create(&drawn, "m1b"), -1);
    // Before a visit the list keeps insertion order.
    EXPECT_EQ(root->getChildren().at(0)->getLocalZOrder(), 5);
    visit(root);
    // Children with equal z keep the order in which they were added: m1a before m1b, although z5
    // came between root and them.
    EXPECT_EQ(drawn, (std::vector<std::string>{"m1a", "m1b", "root", "z0", "z5"}));
    // The visit sorted the child list itself, not a copy, so an index into the children may name
    // another node afterwards.
    EXPECT_EQ(root->getChildren().at(0)->getLocalZOrder(), -1);
}

TEST_F(NodeTest, AChildWithAParentIsRefusedWithTheAdviceToRemoveItFirst)
{
    std::vector<std::string> drawn;
    auto* first = DrawNode::create(&drawn, "first");
    auto* second = DrawNode::create(&drawn, "second");
    auto* child = DrawNode::create(&drawn, "child");
    first->addChild(child);
    // Taken after the one valid add, to show that a refused add does not retain the child.
    const unsigned int references = child->getReferenceCount();
    gx::Console* console = gx::Director::getInstance()->getConsole();
    console->setForwarding(true);
    // Drops whatever was logged before, so that the comparison below sees the two refused calls
    // only.
    console->takePendingLines();
    // The two calls cover both overloads, with a tag and with a name, and both cases: a different
    // parent and the parent it already has.
    second->addChild(child, 1, 7);
    first->addChild(child, 2, "again");
    EXPECT_EQ(console->takePendingLines(),
              std::vector<std::string>(2, "Node: addChild: node already has a parent: remove it first\n"));
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(first->getChildrenCount(), 1);
    EXPECT_EQ(second->getChildrenCount(), 0);
    EXPECT_EQ(child->getReferenceCount(), references);
    // The braces make a temporary int, so EXPECT_EQ, which takes its arguments by reference, does
    // not bind to the class constant. The value shows that the refused tag 7 was not stored.
    EXPECT_EQ(child->getTag(), int{Node::INVALID_TAG});
    visit(first);
    // The child is drawn once, under its first parent; a second entry in the list would draw it
    // twice.
    EXPECT_EQ(drawn, (std::vector<std::string>{"first", "child"}));
}

TEST_F(NodeTest, ReorderingToTheSameZMovesBehindSiblings)
{
    std::vector<std::string> drawn;
    auto* root = Node::create();
    auto* a = DrawNode::create(&drawn, "a");
    auto* b = DrawNode::create(&drawn, "b");
    root->addChild(a, 3);
    root->addChild(b, 3);
    int arrival = a->getOrderOfArrival();
    a->setLocalZOrder(3);  // unchanged: nothing at all
    EXPECT_EQ(a->getOrderOfArrival(), arrival);
    a->setLocalZOrder(4);
    // The z is 3 again, but each real change gives the node a new order of arrival, so a now sorts
    // after b.
    a->setLocalZOrder(3);
    visit(root);
    EXPECT_EQ(drawn, (std::vector<std::string>{"b", "a"}));
}

TEST_F(NodeTest, HiddenNodesAndCameraMasks)
{
    std::vector<std::string> drawn;
    auto* root = DrawNode::create(&drawn, "root");
    auto* hidden = DrawNode::create(&drawn, "hidden");
    hidden->addChild(DrawNode::create(&drawn, "under-hidden"));
    // Hiding a node stops the walk there, so its child is not drawn either, although that child is
    // itself visible.
    hidden->setVisible(false);
    root->addChild(hidden);
    auto* masked = DrawNode::create(&drawn, "mask1");
    auto* child2 = DrawNode::create(&drawn, "mask2");
    masked->addChild(child2);
    // Only the child gets mask 2, set after it was added; its parent keeps the default mask.
    child2->setCameraMask(2);
    root->addChild(masked);

    visit(root);  // no camera visiting: every visible node draws
    EXPECT_EQ(drawn, (std::vector<std::string>{"root", "mask1", "mask2"}));

    drawn.clear();
    auto* camera = gx::Camera::create();
    camera->setCameraFlag(2);
    // This pointer is static and shared by every visit in the process. It is reset straight after
    // the walk, or later visits would be filtered by this camera too.
    gx::Camera::_visitingCamera = camera;
    visit(root);
    gx::Camera::_visitingCamera = nullptr;
    // A node whose mask does not match skips its own drawing but still visits its children, so
    // mask2 draws below a parent that does not.
    EXPECT_EQ(drawn, (std::vector<std::string>{"mask2"}));
}

TEST_F(NodeTest, TransformsMapLocalPointsAsSpecified)
{
    auto* node = Node::create();
    node->setPosition(100, 50);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setContentSize(gx::Size(40, 20));
    node->setScale(2);
    struct Case {
        Vec2 local;
        Vec2 parent;
    };
    // The anchor lies at local (20, 10) and lands on the position. Local (0, 0) is 20 and 10 away
    // from it, doubled by the scale: 100 - 40 = 60 and 50 - 20 = 30. Each pair is also checked
    // backwards.
    for (const Case& c : {Case{{20, 10}, {100, 50}}, Case{{0, 0}, {60, 30}}, Case{{40, 20}, {140, 70}}}) {
        Vec2 p = node->convertToWorldSpace(c.local);
        EXPECT_NEAR(p.x, c.parent.x, 1e-4);
        EXPECT_NEAR(p.y, c.parent.y, 1e-4);
        Vec2 back = node->convertToNodeSpace(c.parent);
        EXPECT_NEAR(back.x, c.local.x, 1e-4);
        EXPECT_NEAR(back.y, c.local.y, 1e-4);
    }
    // Now the position places the unscaled lower left corner, while scaling still goes about the
    // anchor: 100 + 20 - 40 = 80 and 50 + 10 - 20 = 40.
    node->ignoreAnchorPointForPosition(true);
    Vec2 origin = node->convertToWorldSpace(Vec2(0, 0));
    EXPECT_NEAR(origin.x, 80, 1e-4);
    EXPECT_NEAR(origin.y, 40, 1e-4);

    auto* turned = Node::create();
    // A positive rotation turns clockwise with y up, so the x axis ends up pointing down.
    turned->setRotation(90);
    Vec2 x = turned->convertToWorldSpace(Vec2(1, 0));
    EXPECT_NEAR(x.x, 0, 1e-6);
    EXPECT_NEAR(x.y, -1, 1e-6);

    auto* skewed = Node::create();
    // Skewing by 30 degrees leaves the x axis alone and tilts the y axis to (sin 30, cos 30) =
    // (0.5, 0.866).
    skewed->setRotationSkewX(30);
    Vec2 ax = skewed->convertToWorldSpace(Vec2(1, 0));
    Vec2 ay = skewed->convertToWorldSpace(Vec2(0, 1));
    EXPECT_NEAR(ax.x, 1, 1e-5);
    EXPECT_NEAR(ax.y, 0, 1e-5);
    EXPECT_NEAR(ay.x, 0.5f, 1e-5);
    EXPECT_NEAR(ay.y, 0.8660254f, 1e-5);

    // Uses the first node, whose anchor is still ignored for the position: the box starts at 80
    // and is 40 * 2 = 80 wide.
    gx::Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 80, 1e-4);
    EXPECT_NEAR(box.size.width, 80, 1e-4);
}

// A node only moved and scaled takes a short way to its matrix; an identity
// extra transform sends its twin down the full composition, which must give
// the very same entries (saved positions and pixel tests depend on them).
TEST_F(NodeTest, AMovedAndScaledNodeGetsTheMatrixOfTheFullComposition)
{
    struct Case {
        const char* name;
        Vec2 position;
        float z;
        Vec2 anchor;
        gx::Size size;
        float scaleX, scaleY, scaleZ;
        bool ignoreAnchor;
    };
    const Case cases[] = {
        {"plain", {10, 20}, 0, {0, 0}, {0, 0}, 1, 1, 1, false},
        {"centred sprite", {100.1f, 50.3f}, 0, {0.5f, 0.5f}, {33, 17}, 1, 1, 1, false},
        {"scaled about its anchor", {-33.3f, 7.7f}, 0, {0.25f, 0.75f}, {40, 20}, 2.5f, 0.3f, 1, false},
        {"mirrored", {640.7f, 360.2f}, 0, {0.5f, 0.5f}, {31, 29}, -1, -1.5f, 1, false},
        {"far away", {1e7f, -3e6f}, 0, {0.5f, 0.5f}, {3, 5}, 1.1f, 0.9f, 1, false},
        {"anchor ignored", {12.5f, 8.25f}, 0, {0.5f, 0.5f}, {40, 20}, 2, 3, 1, true},
        {"deep and scaled in z", {1, 2}, 4.5f, {0.5f, 0.5f}, {10, 10}, 1, 1, 7, false},
    };
    // And many more made up, where a sum taken in another order would round
    // differently somewhere.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // A fixed seed repeats the same cases on every run with a given standard library, so a failure
    // can be reproduced.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> wide(-5000.0f, 5000.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> scale(-4.0f, 4.0f);
    // Scales may be negative, which covers mirrored nodes as well, and every seventh case ignores
    // the anchor. The z scale stays at 1 here; the last row of the table covers another value.
    for (int k = 0; k < 500; ++k) {
        all.push_back({"made up", {wide(random), wide(random)}, unit(random), {unit(random), unit(random)},
                       {unit(random) * 300, unit(random) * 300}, scale(random), scale(random), 1, k % 7 == 0});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        gx::Mat4 matrices[2];
        // Two nodes get identical settings, the first left to the short way and the second pushed
        // on to the full one. A new setter belongs inside this loop, so that both receive it.
        for (int full = 0; full < 2; ++full) {
            auto* node = Node::create();
            node->setContentSize(c.size);
            node->setAnchorPoint(c.anchor);
            node->ignoreAnchorPointForPosition(c.ignoreAnchor);
            node->setPosition(c.position);
            node->setPositionZ(c.z);
            node->setScaleX(c.scaleX);
            node->setScaleY(c.scaleY);
            node->setScaleZ(c.scaleZ);
            if (full == 1) {
                node->setAdditionalTransform(&gx::Mat4::IDENTITY);
            }
            matrices[full] = node->getNodeToParentTransform();
        }
        for (int k = 0; k < 16; ++k) {
            // Compares exactly, without a tolerance, because a difference in the last bit is just
            // what this test looks for. Only 0 and -0 count as equal.
            EXPECT_EQ(matrices[0].m[k], matrices[1].m[k]) << "entry " << k;
        }
    }
}

// The visit makes a moved and scaled child's matrix itself; its model-view
// must be the parent's times the child's own matrix, entry for entry, also
// when the child moves again after a visit.
TEST_F(NodeTest, AVisitGivesMovedChildrenTheirParentsModelViewTimesTheirOwnMatrix)
{
    std::vector<std::string> drawn;
    auto* root = Node::create();
    // The parent is moved, rotated and scaled, so the product with a child's matrix mixes the axes
    // and a wrong order of multiplication would show.
    root->setPosition(300.25f, -20.5f);
    root->setRotation(33);
    root->setScale(1.7f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wide(-900.0f, 900.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Node*> children;
    for (int k = 0; k < 50; ++k) {
        auto* child = DrawNode::create(&drawn, "c");
        child->setContentSize(gx::Size(unit(random) * 64, unit(random) * 64));
        child->setAnchorPoint(Vec2(unit(random), unit(random)));
        child->setPosition(wide(random), wide(random));
        // The scale runs from -1.5 to 1.5, so mirrored children are among them.
        child->setScale(unit(random) * 3 - 1.5f);
        root->addChild(child);
        children.push_back(child);
    }
    auto expectProducts = [&](const char* when) {
        SCOPED_TRACE(when);
        for (Node* child : children) {
            // Parent on the left, as the visit multiplies. Both matrices are read after the visit,
            // so the root's model-view is the one the children were drawn with.
            const gx::Mat4 expected = root->getModelViewTransform() * child->getNodeToParentTransform();
            for (int k = 0; k < 16; ++k) {
                // ASSERT leaves only this lambda, which is why it returns nothing; the test itself
                // carries on with the second visit.
                ASSERT_EQ(child->getModelViewTransform().m[k], expected.m[k]) << "entry " << k;
            }
        }
    };
    visit(root);
    expectProducts("first visit");
    for (Node* child : children) {
        // Moves each child without touching the root, so the second visit has to notice the
        // children's own changes. A matrix kept from the first visit would fail the comparison.
        child->setPosition(child->getPosition() + Vec2(wide(random), 0.5f));
    }
    visit(root);
    expectProducts("after the children moved");
    // Fifty children over two visits; the root is a plain node and logs nothing.
    EXPECT_EQ(drawn.size(), 100u);
}

TEST_F(NodeTest, ChildTransformsFollowTheirParentInTheVisit)
{
    std::vector<std::string> drawn;
    auto* root = Node::create();
    auto* child = DrawNode::create(&drawn, "c");
    root->addChild(child);
    child->setPosition(10, 0);
    visit(root);
    // The matrices are stored by columns, so entries 12 and 13 hold the x and y translation.
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 10);
    root->setPosition(5, 7);
    visit(root);
    // Only the root moved, yet the child's matrix has to follow: 10 + 5 = 15 in x and 0 + 7 = 7 in
    // y.
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 15);
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[13], 7);
}

TEST_F(NodeTest, NormalizedPositionFollowsTheParentsContentSize)
{
    auto* child = Node::create();
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    visit(child);  // drawn on its own: no parent to place it in, and no crash
    EXPECT_EQ(child->getPosition(), Vec2::ZERO);

    auto* parent = Node::create();
    parent->setContentSize(gx::Size(200, 100));
    parent->addChild(child);
    visit(parent);
    // The normalized position is a fraction of the parent's size, half of 200 by 100, and the
    // visit writes the result into the ordinary position.
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));
    parent->setContentSize(gx::Size(40, 20));
    visit(parent);
    // Resizing the parent is enough: nothing was set on the child, and the next visit places it
    // anew.
    EXPECT_EQ(child->getPosition(), Vec2(20, 10));
    // The matrix made in this same visit already uses the new position, so placing has to come
    // before the transform.
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 20);
}

// An action that never reports itself done, so it goes on running until something removes it. A
// drop in the number of running actions therefore means a removal, not an ending.
class Forever : public gx::Action {
public:
    static Forever* create()
    {
        auto* action = new Forever();
        action->autorelease();
        return action;
    }
    bool isDone() const override { return false; }
};

TEST_F(NodeTest, EnterExitAndCleanupReachTheSubtree)
{
    auto* scene = gx::Scene::create();
    auto* parent = Node::create();
    auto* child = Node::create();
    parent->addChild(child);
    child->runAction(Forever::create());
    int ticks = 0;
    child->schedule([&](float) { ++ticks; }, "tick");
    // The node is not in a running scene yet, so its work is registered but paused until it
    // enters.
    EXPECT_TRUE(gx::Director::getInstance()->getScheduler()->isTargetPaused(child));

    scene->addChild(parent);
    // Entering the scene reaches the grandchild through its parent, which sets it running and
    // resumes its scheduled work.
    scene->onEnter();
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(gx::Director::getInstance()->getScheduler()->isTargetPaused(child));
    EXPECT_EQ(parent->getScene(), scene);
    EXPECT_EQ(scene->getScene(), nullptr);

    // Without cleanup the child leaves the running tree but keeps its work.
    parent->removeAllChildrenWithCleanup(false);
    // Leaving a running parent makes the child exit even without cleanup; its action and its timer
    // stay registered.
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->getNumberOfRunningActions(), 1);
    EXPECT_TRUE(child->isScheduled("tick"));
    // Cleanup is the step that drops the actions and the scheduled callbacks, and it can be called
    // on a node without a parent.
    child->cleanup();
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(child->isScheduled("tick"));
    // Pairs with onEnter above, so the scene is no longer running when it is destroyed.
    scene->onExit();
}

TEST_F(NodeTest, TagsNamesAndDescriptions)
{
    auto* root = Node::create();
    auto* tagged = Node::create();
    root->addChild(tagged, 0, 7);
    auto* named = Node::create();
    named->setName("hero");
    root->addChild(named);
    EXPECT_EQ(root->getChildByTag(7), tagged);
    EXPECT_EQ(root->getChildByName("hero"), named);
    EXPECT_EQ(root->getChildByName(""), nullptr);  // the tagged node's name hash stays 0
    EXPECT_EQ(tagged->getDescription(), "<Node | Tag = 7");

    std::vector<Node*> found;
    // This child shares its parent's name one level down. The search with a leading // must find
    // both, and answering false keeps it going after the first.
    named->addChild(Node::create(), 0, "hero");
    root->enumerateChildren("//hero", [&](Node* n) {
        found.push_back(n);
        return false;
    });
    EXPECT_EQ(found.size(), 2u);
    root->removeChildByTag(7);
    EXPECT_EQ(root->getChildByTag(7), nullptr);
}

struct NameSearch {
    const char* pattern;
    std::vector<std::string> found;  // paths of the nodes met, in order
    // True when the pattern must produce one console line; otherwise the console has to stay
    // silent.
    bool logsABadPattern;
};

TEST_F(NodeTest, NameSearchFollowsEachPartOfThePatternAndRefusesOneThatDoesNotCompile)
{
    // root: hero (hero, sword), orc1 (sword), orc2 (axe)
    std::map<Node*, std::string> paths;
    auto* root = Node::create();
    auto add = [&](Node* parent, const std::string& name) {
        auto* node = Node::create();
        node->setName(name);
        parent->addChild(node);
        // The path is built from the parent's entry in the map, so a parent must be added before
        // its children. The root has no entry and adds no prefix.
        paths[node] = parent == root ? name : paths[parent] + "/" + name;
        return node;
    };
    Node* hero = add(root, "hero");
    add(hero, "hero");
    add(hero, "sword");
    add(add(root, "orc1"), "sword");
    add(add(root, "orc2"), "axe");

    const std::vector<NameSearch> cases = {
        {"hero", {"hero"}, false},
        {"orc[0-9]", {"orc1", "orc2"}, false},
        {"orc.*/sword", {"orc1/sword"}, false},
        {".*/sword", {"hero/sword", "orc1/sword"}, false},
        {"//hero", {"hero", "hero/hero"}, false},
        {"//sword", {"hero/sword", "orc1/sword"}, false},
        {"sword/..", {"hero/sword", "orc1/sword"}, false},
        {"nobody", {}, false},
        {"[unclosed", {}, true},
        {"hero/(", {}, true},
        {"//orc(", {}, true},
    };
    gx::Console* console = gx::Director::getInstance()->getConsole();
    console->setForwarding(true);
    for (const NameSearch& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Clears lines left by an earlier case, so that each case is judged by its own output.
        console->takePendingLines();
        std::vector<std::string> found;
        root->enumerateChildren(c.pattern, [&](Node* n) {
            found.push_back(paths[n]);
            // Answering false asks for the next match, so the list collects all of them in the
            // order met.
            return false;
        });
        EXPECT_EQ(found, c.found);
        const std::vector<std::string> lines = console->takePendingLines();
        if (c.logsABadPattern) {
            // Stops here if the count is wrong, because lines[0] is read next. One line is right
            // even for "//orc(", whose search would otherwise go through the whole tree.
            ASSERT_EQ(lines.size(), 1u);
            // rfind with position 0 tests whether the line starts with the text. The rest of the
            // line is left open, so it may hold details that vary between standard libraries.
            EXPECT_EQ(lines[0].rfind(std::string("Node: enumerateChildren: bad name pattern \"") + c.pattern + "\"", 0),
                      0u)
                << lines[0];
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{});
        }
    }
    // Turns forwarding off again, since the search that follows checks no console output.
    console->setForwarding(false);

    // A callback that answers true ends the search at once.
    std::vector<std::string> found;
    // The pattern matches every name. The search ends at orc1 without having met hero's children,
    // so the matches on one level are reported before those below.
    root->enumerateChildren("//.*", [&](Node* n) {
        found.push_back(paths[n]);
        return paths[n] == "orc1";
    });
    EXPECT_EQ(found, (std::vector<std::string>{"hero", "orc1"}));
}

TEST_F(NodeTest, OpacityCascadesOnlyAcrossEnabledNodes)
{
    auto* parent = Node::create();
    auto* child = Node::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    child->setOpacity(128);
    // Opacities multiply as fractions of 255: 128 * 128 / 255 = 64.25, kept as 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setCascadeOpacityEnabled(false);
    // The child's own opacity was never overwritten, so it shows at full value again as soon as
    // the parent stops cascading.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    parent->setColor(gx::Color3B(255, 128, 0));
    child->setColor(gx::Color3B(128, 255, 255));
    // Each channel multiplies on its own: 255 * 128 / 255 = 128, 128 * 255 / 255 = 128, and 0
    // stays 0. Colour has its own switch, apart from the one for opacity.
    EXPECT_EQ(child->getDisplayedColor(), gx::Color3B(128, 128, 0));
}

TEST_F(NodeTest, SceneKeepsItsDefaultCameraAndOrdersCameras)
{
    auto* scene = gx::Scene::create();
    // The one child of a new scene is its default camera. It joins the list of cameras only when
    // the scene is entered.
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_TRUE(scene->getCameras().empty());
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
    scene->onEnter();
    ASSERT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(scene->getCameras()[0]->getRenderOrder(), 32512);

    auto* late = new gx::Camera();
    late->autorelease();
    // A camera made by hand gets an order one below the default camera's, so it sorts ahead of it
    // although it was added later.
    EXPECT_EQ(late->getRenderOrder(), 32511);
    scene->addChild(late);
    EXPECT_EQ(scene->getCameras()[0], late);  // lower order first

    // Removes the added camera from the children and from the camera list but spares the default
    // camera, so the scene can still be drawn.
    scene->removeAllChildren();
    EXPECT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(scene->getCameras()[0], scene->getDefaultCamera());
    scene->onExit();
}

TEST_F(NodeTest, SceneReleasedAfterItsDirectorIsGoneDiesCleanly)
{
    // Counts its destructions through a pointer, since the object itself is gone by the time the
    // test looks.
    struct CountedScene : gx::Scene {
        explicit CountedScene(int* gone) : _gone(gone) {}
        ~CountedScene() override { ++*_gone; }
        int* _gone;
    };
    int gone = 0;
    // Not autoreleased: the test holds the creating reference itself, so the scene outlives the
    // director and dies at the release below.
    gx::Scene* scene = new CountedScene(&gone);
    scene->init();
    // end() only asks for the shutdown; the next mainLoop carries it out, so both calls are needed
    // before the scene is released.
    gx::Director::getInstance()->end();
    gx::Director::getInstance()->mainLoop();  // the director is destroyed here
    // The scene's tear-down must not reach for the destroyed director.
    scene->release();
    EXPECT_EQ(gone, 1);
}

TEST_F(NodeTest, DefaultCameraProjectsTheWindowCentreToTheCentre)
{
    auto* view = testsupport::TestGLView::create(-1, 420, 240);
    gx::Director::getInstance()->setOpenGLView(view);
    // Created after the view is set, because the default camera takes its projection from the
    // window's size.
    auto* camera = gx::Camera::create();  // the default 3D camera over the window
    // Both calls project the same point and differ only in where y starts: project counts from the
    // top of the window, projectGL from the bottom.
    gx::Vec2 down = camera->project(gx::Vec3(210, 240, 0));
    gx::Vec2 up = camera->projectGL(gx::Vec3(210, 240, 0));
    EXPECT_NEAR(down.x, 210, 0.5);
    EXPECT_NEAR(up.x, 210, 0.5);
    // The top edge of the scene: Y down gives the window's top, Y up its height.
    EXPECT_NEAR(down.y, 0, 0.5);
    // The point at y = 240 is the upper edge of a window 240 high. Half a unit of tolerance is
    // allowed at the edge, while the centre below must match to 0.001.
    EXPECT_NEAR(up.y, 240, 0.5);
    gx::Vec2 centre = camera->projectGL(gx::Vec3(210, 120, 0));
    EXPECT_NEAR(centre.x, 210, 1e-3);
    EXPECT_NEAR(centre.y, 120, 1e-3);
}

}  // namespace
