// Planes and the camera's view volume, on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "renderer/GXAABB.h"
#include "renderer/GXFrustum.h"
#include "renderer/GXOBB.h"
#include "renderer/GXPlane.h"
#include "scene/GXCamera.h"
#include "support/DirectorFixture.h"

namespace {

using gx::AABB;
using gx::Frustum;
using gx::OBB;
using gx::Plane;
using gx::PlaneSide;
using gx::Vec3;

// The distance gets a looser tolerance than the normal, because distances here reach 100, where
// neighbouring floats already lie about 7.6e-6 apart. The name tells which table row failed.
void expectPlane(const Plane& plane, const Vec3& normal, float dist, const std::string& name)
{
    EXPECT_NEAR(plane.getNormal().x, normal.x, 1e-6f) << name;
    EXPECT_NEAR(plane.getNormal().y, normal.y, 1e-6f) << name;
    EXPECT_NEAR(plane.getNormal().z, normal.z, 1e-6f) << name;
    EXPECT_NEAR(plane.getDist(), dist, 1e-4f) << name;
}

TEST(PlaneTest, ConstructionNormalisesAndMeasures)
{
    struct Case {
        const char* name;
        Plane plane;
        Vec3 normal;
        float dist;
    };
    Plane fromNormalAndDist;
    // A normal of length 2 is scaled to length 1 and the distance is divided by the same length,
    // so 4 is stored as 2.
    fromNormalAndDist.initPlane(Vec3(0, 0, 2), 4.0f);
    // The order of three points decides the facing: the first triple turns towards +z, the
    // reversed one at z = 3 towards -z, with distance -3. Collinear points span no plane and must
    // give a zero normal, not NaN. From a normal and a point the distance is their dot product,
    // (0, 1, 0) with (7, 5, -2) giving 5.
    const std::vector<Case> cases = {
        {"default", Plane(), Vec3(0, 0, 1), 0},
        {"three points", Plane(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0)), Vec3(0, 0, 1), 0},
        {"three points, reversed", Plane(Vec3(1, 1, 3), Vec3(1, 0, 3), Vec3(0, 0, 3)), Vec3(0, 0, -1), -3},
        {"collinear points", Plane(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2)), Vec3(0, 0, 0), 0},
        {"normal and distance", fromNormalAndDist, Vec3(0, 0, 1), 2},
        {"normal and point", Plane(Vec3(0, 3, 0), Vec3(7, 5, -2)), Vec3(0, 1, 0), 5},
    };
    for (const Case& c : cases) {
        expectPlane(c.plane, c.normal, c.dist, c.name);
    }

    const Plane plane(Vec3(0, 0, 1), 2.0f);
    // The distance is signed: the normal's dot product with the point, less the plane's own
    // distance, here 5 - 2 = 3.
    EXPECT_FLOAT_EQ(plane.dist2Plane(Vec3(0, 0, 5)), 3.0f);
    EXPECT_EQ(plane.getSide(Vec3(4, -9, 2)), PlaneSide::ON);
    EXPECT_EQ(plane.getSide(Vec3(0, 0, 2.5f)), PlaneSide::FRONT);
    EXPECT_EQ(plane.getSide(Vec3(0, 0, 1.5f)), PlaneSide::BEHIND);
}

// An orthographic camera at the origin looking down -z: it sees x and y from
// 0 to 100 and z from -1 (near) to -10 (far).
class FrustumTest : public testsupport::DirectorFixture {
protected:
    // The initialiser runs in the fixture's constructor, after the base class's constructor and
    // before SetUp.
    gx::Camera* camera = gx::Camera::createOrthographic(100, 100, 1, 10);
};

TEST_F(FrustumTest, PlanesComeFromTheViewProjection)
{
    Frustum frustum;
    ASSERT_TRUE(frustum.initFrustum(camera));
    // The normals point out of the volume, so being in front of a single plane means outside. For
    // the near plane z = 5 gives 5 - (-1) = 6, in front; for the far plane z = -20 gives 20 - 10 =
    // 10, also in front.
    const Vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float dists[6] = {0, 100, 0, 100, -1, 10};
    const char* names[6] = {"left", "right", "bottom", "top", "near", "far"};
    for (int i = 0; i < 6; ++i) {
        expectPlane(frustum.getPlane(i), normals[i], dists[i], names[i]);
    }
}

TEST_F(FrustumTest, BoxesInsideOutsideAndOnThePlanes)
{
    struct Case {
        const char* name;
        AABB box;
        bool outside;          // with clip Z
        bool outsideWithoutZ;  // only the side planes
    };
    // A box is outside only when it lies wholly in front of some plane. Its right edge at x = 0 is
    // at distance 0 from the left plane and still counts as inside; at -0.001 the distance is
    // 0.001 and it is out.
    const std::vector<Case> cases = {
        {"inside", AABB(Vec3(10, 10, -5), Vec3(20, 20, -4)), false, false},
        {"across the right plane", AABB(Vec3(90, 10, -5), Vec3(120, 20, -4)), false, false},
        {"left of it", AABB(Vec3(-20, 10, -5), Vec3(-10, 20, -4)), true, true},
        {"above it", AABB(Vec3(10, 110, -5), Vec3(20, 120, -4)), true, true},
        {"touching the left plane", AABB(Vec3(-10, 10, -5), Vec3(0, 20, -4)), false, false},
        {"a hair left of it", AABB(Vec3(-10, 10, -5), Vec3(-0.001f, 20, -4)), true, true},
        {"beyond the far plane", AABB(Vec3(10, 10, -30), Vec3(20, 20, -20)), true, false},
        {"behind the camera", AABB(Vec3(10, 10, 5), Vec3(20, 20, 6)), true, false},
    };
    Frustum frustum;
    for (const Case& c : cases) {
        EXPECT_FALSE(frustum.isOutOfFrustum(c.box)) << c.name << ": an uninitialised frustum holds every box";
    }
    frustum.initFrustum(camera);
    for (const Case& c : cases) {
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.outside) << c.name;
    }
    // Switching the Z planes off takes effect on the frustum as built, with no second initFrustum.
    frustum.setClipZ(false);
    for (const Case& c : cases) {
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.outsideWithoutZ) << c.name << " (no clip Z)";
    }
}

TEST_F(FrustumTest, OrientedBoxesUseTheirCornerDeepestBehindEachPlane)
{
    Frustum frustum;
    frustum.initFrustum(camera);
    // With r squared = 0.5, the turned axes x and y have length 1, so the half extents stay true
    // lengths.
    const float r = std::sqrt(0.5f);
    const Vec3 x(r, r, 0);
    const Vec3 y(-r, r, 0);
    const Vec3 z(0, 0, 1);
    // Turned 45 degrees, half extents 10: its corners reach 10 * sqrt(2) = 14.14 along x.
    EXPECT_FALSE(frustum.isOutOfFrustum(OBB(Vec3(-14, 50, -5), x, y, z, Vec3(10, 10, 1))));
    // The rightmost corner is at -14.3 + 14.14 = -0.16, still left of x = 0; with the centre at
    // -14 above, it reached 0.14.
    EXPECT_TRUE(frustum.isOutOfFrustum(OBB(Vec3(-14.3f, 50, -5), x, y, z, Vec3(10, 10, 1))));
    EXPECT_TRUE(frustum.isOutOfFrustum(OBB(Vec3(50, 50, -20), x, y, z, Vec3(10, 10, 1))));
    EXPECT_FALSE(Frustum().isOutOfFrustum(OBB(Vec3(5000, 0, 0), x, y, z, Vec3(1, 1, 1))));
}

TEST_F(FrustumTest, TheCameraRebuildsItsFrustumWhenItMoves)
{
    const AABB box(Vec3(10, 10, -5), Vec3(20, 20, -4));
    EXPECT_TRUE(camera->isVisibleInFrustum(&box));
    camera->setPosition3D(Vec3(500, 0, 0));
    // The volume now spans x from 500 to 600, so the box at 10 to 20 is left of it. A frustum kept
    // from the first query would still report it visible.
    EXPECT_FALSE(camera->isVisibleInFrustum(&box));
    camera->setPosition3D(Vec3(0, 0, 0));
    EXPECT_TRUE(camera->isVisibleInFrustum(&box));
    camera->initOrthographic(5, 5, 1, 10);  // a smaller volume, same place
    // The view is now 5 wide and 5 high, and the box starts at 10. A change of projection must
    // therefore refresh the frustum just as a move does.
    EXPECT_FALSE(camera->isVisibleInFrustum(&box));
}

}  // namespace
