#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "runtime/GXDirector.h"
#include "runtime/gxUtils.h"
#include "scene/GXNode.h"
#include "support/DirectorFixture.h"

namespace {

TEST(Utils, AtofKeepsSevenDecimals)
{
    EXPECT_DOUBLE_EQ(gx::utils::atof("3.14159265358979"), 3.1415926);
    EXPECT_DOUBLE_EQ(gx::utils::atof("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(gx::utils::atof(nullptr), 0.0);
    // The cut removes the exponent along with the surplus digits.
    EXPECT_DOUBLE_EQ(gx::utils::atof("1.2345678e3"), 1.2345678);
    EXPECT_DOUBLE_EQ(gx::utils::atof("1.5e3"), 1500.0);
    EXPECT_DOUBLE_EQ(gx::utils::atof("-12"), -12.0);
    EXPECT_DOUBLE_EQ(gx::utils::atof("abc"), 0.0);
    EXPECT_DOUBLE_EQ(gx::utils::atof("  7.25x"), 7.25);
}

TEST(Utils, AtofOfLongTextStaysInsideItsBuffer)
{
    // 300 digits: the buffer keeps what fits, still a large finite number.
    const std::string digits(300, '9');
    EXPECT_GT(gx::utils::atof(digits.c_str()), 1e250);
    // A point past the buffer's end cuts nothing.
    const std::string late = std::string(250, '1') + ".123456789";
    EXPECT_GT(gx::utils::atof(late.c_str()), 1e249);
}

TEST(Utils, NextPowerOfTwo)
{
    const struct {
        int in;
        int out;
    } cases[] = {
        {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1000, 1024}, {1024, 1024}, {1025, 2048},
        {1 << 30, 1 << 30}, {0, 0}, {-5, 0}, {INT_MIN + 1, 0},
        {(1 << 30) + 1, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gx::gxNextPOT(c.in), c.out) << "for " << c.in;
    }
}

TEST(Utils, ClockReadingsAgreeWithTheSystemClock)
{
    const double seconds = gx::utils::gettime();
    const int64_t milliseconds = gx::utils::getTimeInMilliseconds();
    const int64_t system = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    EXPECT_NEAR(seconds * 1000.0, static_cast<double>(system), 1000.0);
    EXPECT_NEAR(static_cast<double>(milliseconds), static_cast<double>(system), 1000.0);
    // Sub-second precision: the reading is not cut to whole seconds.
    double later = seconds;
    while (later == seconds) {
        later = gx::utils::gettime();
    }
    EXPECT_LT(later - seconds, 0.5);
}

class NodeQueries : public testsupport::DirectorFixture {
protected:
    static gx::Node* node(float x, float y, float width, float height, bool visible = true)
    {
        gx::Node* n = gx::Node::create();
        n->setPosition(x, y);
        n->setContentSize(gx::Size(width, height));
        n->setVisible(visible);
        return n;
    }
};

TEST_F(NodeQueries, CascadeBoundingBoxCountsVisibleChildrenAndOwnContent)
{
    // Parent at (10, 20) with no content; boxes are in world space.
    gx::Node* parent = node(10, 20, 0, 0);
    EXPECT_TRUE(gx::utils::getCascadeBoundingBox(parent).equals(gx::Rect::ZERO));

    gx::Node* shown = node(1, 2, 4, 6);
    parent->addChild(shown);
    EXPECT_TRUE(gx::utils::getCascadeBoundingBox(parent).equals(gx::Rect(11, 22, 4, 6)));

    // A hidden child and everything under it count for nothing.
    gx::Node* hidden = node(-50, -50, 100, 100, false);
    hidden->addChild(node(200, 200, 5, 5));
    parent->addChild(hidden);
    // An empty visible child still passes on its own children.
    gx::Node* empty = node(0, 0, 0, 0);
    empty->addChild(node(30, 40, 2, 2));
    parent->addChild(empty);
    EXPECT_TRUE(gx::utils::getCascadeBoundingBox(parent).equals(gx::Rect(11, 22, 31, 40)));

    // The parent's own content counts even when it is hidden itself; a scale reaches the children.
    parent->setContentSize(gx::Size(1, 1));
    parent->setVisible(false);
    parent->setScale(2);
    EXPECT_TRUE(gx::utils::getCascadeBoundingBox(parent).equals(gx::Rect(10, 20, 64, 84)));
}

TEST_F(NodeQueries, FindChildrenListsMatchesInEnumerationOrder)
{
    gx::Node* root = gx::Node::create();
    std::vector<gx::Node*> made;
    for (const char* name : {"door", "wall", "door"}) {
        gx::Node* child = gx::Node::create();
        child->setName(name);
        root->addChild(child);
        made.push_back(child);
    }
    EXPECT_EQ(gx::utils::findChildren(*root, "door"), (std::vector<gx::Node*>{made[0], made[2]}));
    EXPECT_EQ(gx::utils::findChildren(*root, "wall"), std::vector<gx::Node*>{made[1]});
    EXPECT_TRUE(gx::utils::findChildren(*root, "window").empty());
}

}  // namespace
