// Camera actions: the spherical position of the eye, the matrix they give
// their node (about its anchor point), and orbits forwards and backwards.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "actions/ActionTestSupport.h"
#include "actions/GXActionCamera.h"
#include "renderer/GXMat4.h"
#include "support/Owned.h"

namespace {

using gx::ActionCamera;
using gx::Mat4;
using gx::OrbitCamera;
using gx::Vec3;

constexpr float kPi = 3.1415927f;
// Passed to an orbit in place of a radius or an angle, it asks for that value to be taken from the
// current eye.
const float kNaN = std::nanf("");

// Compares element by element with an absolute tolerance and names the element in the message, so
// a failure shows which part of the matrix differs.
void expectMatNear(const Mat4& actual, const Mat4& expected, const char* what)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << what << " element " << i;
    }
}

// What the node's transform is with the camera matrix `m` about its anchor `a`.
Mat4 withCamera(const Mat4& base, const Mat4& m, float ax, float ay)
{
    // The product is base, translation to the anchor, `m`, translation back, in that order, which
    // makes the anchor the origin for the camera matrix. With the anchor at the origin both
    // translations fall away and base times `m` is left.
    Mat4 result = base;
    if (ax != 0.0f || ay != 0.0f) {
        Mat4 t;
        Mat4::createTranslation(ax, ay, 0.0f, &t);
        result.multiply(t);
    }
    result.multiply(m);
    if (ax != 0.0f || ay != 0.0f) {
        Mat4 t;
        Mat4::createTranslation(-ax, -ay, 0.0f, &t);
        result.multiply(t);
    }
    return result;
}

class CameraActionTest : public actiontest::ActionFixture {
protected:
    // An orbit camera whose eye is set (it is one, so its sphericalRadius applies).
    struct Spherical {
        // Both angles are in radians, while OrbitCamera::create takes degrees.
        float radius, zenith, azimuth;
    };
    Spherical sphericalOf(const Vec3& eye)
    {
        OrbitCamera* camera = OrbitCamera::create(1, 0, 0, 0, 0, 0, 0);
        camera->startWithTarget(node);
        // The eye is set after the start, so nothing that starting does to it can affect the
        // result.
        camera->setEye(eye);
        Spherical s{};
        camera->sphericalRadius(&s.radius, &s.zenith, &s.azimuth);
        return s;
    }
};

TEST_F(CameraActionTest, TheEyeInSphericalTerms)
{
    struct Case {
        const char* what;
        Vec3 eye;
        float radius, zenith, azimuth;
    };
    // The radius is the eye's distance divided by FLT_EPSILON, so the default eye at that tiny
    // distance has radius 1. An eye at (-2, 0, 0) gives 2 / FLT_EPSILON, which is 16777216.
    const Case cases[] = {
        {"default eye", Vec3(0, 0, FLT_EPSILON), 1.0f, 0.0f, 0.0f},
        {"negative x", Vec3(-2, 0, 0), 2.0f / FLT_EPSILON, kPi / 2, kPi},
        {"positive x", Vec3(2, 0, 0), 2.0f / FLT_EPSILON, kPi / 2, 0.0f},
        {"up the y axis", Vec3(0, 3, 0), 3.0f / FLT_EPSILON, kPi / 2, kPi / 2},
        {"below", Vec3(0, 0, -1), 1.0f / FLT_EPSILON, kPi, 0.0f},
    };
    for (const Case& c : cases) {
        const Spherical s = sphericalOf(c.eye);
        // The radius is compared as a ratio because its values run from 1 to about 25 million,
        // where neighbouring floats are 2 apart and an absolute tolerance of 1e-5 would mean
        // nothing.
        EXPECT_NEAR(s.radius / c.radius, 1.0f, 1e-5f) << c.what;
        EXPECT_NEAR(s.zenith, c.zenith, 1e-5f) << c.what;
        EXPECT_NEAR(s.azimuth, c.azimuth, 1e-5f) << c.what;
    }
    // Negative x with positive y must land in the second quadrant, so the azimuth is only checked
    // to lie between a quarter and a half turn.
    const Spherical upperLeft = sphericalOf(Vec3(-1, 1, 0));
    EXPECT_GT(upperLeft.azimuth, kPi / 2);
    EXPECT_LT(upperLeft.azimuth, kPi);
}

TEST_F(CameraActionTest, SettersGiveTheLookAtMatrixAboutTheAnchor)
{
    struct Case {
        const char* what;
        gx::Size size;
        gx::Vec2 anchor;
    };
    // With a size of 100 by 60, the second case puts the anchor at (50, 30) in points, so both
    // translations in withCamera() come into play.
    const Case cases[] = {
        {"anchor at the origin: the matrix alone", gx::Size(100, 60), gx::Vec2(0, 0)},
        {"anchor in the middle", gx::Size(100, 60), gx::Vec2(0.5f, 0.5f)},
    };
    for (const Case& c : cases) {
        node->setContentSize(c.size);
        node->setAnchorPoint(c.anchor);
        node->setPosition(30, 40);
        // Both cases share the node. Without this, the camera matrix of the first case would still
        // be part of `base` in the second.
        node->setAdditionalTransform(nullptr);
        const Mat4 base = node->getNodeToParentTransform();

        testsupport::Owned<ActionCamera> camera(new ActionCamera());
        camera->startWithTarget(node);
        expectMatNear(node->getNodeToParentTransform(), base, "a start alone changes nothing");
        camera->setEye(Vec3(10, 20, 300));
        camera->setCenter(Vec3(5, 0, 0));
        Mat4 lookAt;
        // The up vector is never set on the camera, so the expected matrix uses (0, 1, 0) for it.
        Mat4::createLookAt(Vec3(10, 20, 300), Vec3(5, 0, 0), Vec3(0, 1, 0), &lookAt);
        const gx::Vec2 a = node->getAnchorPointInPoints();
        expectMatNear(node->getNodeToParentTransform(), withCamera(base, lookAt, a.x, a.y), c.what);
    }
}

TEST_F(CameraActionTest, APlainCameraRunChangesNothing)
{
    node->setContentSize(gx::Size(10, 10));
    const Mat4 base = node->getNodeToParentTransform();
    {
        testsupport::Owned<ActionCamera> camera(new ActionCamera());  // the manager holds it once it runs
        camera->setDuration(0.5f);
        run(camera.get());
    }
    // The first step only brings the action to time 0, so four steps reach 0.6 s and pass the 0.5
    // s duration.
    for (int i = 0; i < 4; ++i) {
        step(0.2f);
    }
    EXPECT_FALSE(running());
    expectMatNear(node->getNodeToParentTransform(), base, "after the run");
}

TEST_F(CameraActionTest, NaNsAreTakenFromTheEyeAtStart)
{
    node->setContentSize(gx::Size(40, 40));
    node->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    // Radius, zenith and azimuth are NaN and their changes are 0. The eye must therefore stay
    // where it began, at (0, 0, FLT_EPSILON), throughout the run.
    OrbitCamera* orbit = run(OrbitCamera::create(1.0f, kNaN, 0, kNaN, 0, kNaN, 0));
    for (int i = 0; i < 3; ++i) {
        step(0.5f);
        EXPECT_FLOAT_EQ(orbit->getEye().x, 0.0f);
        EXPECT_FLOAT_EQ(orbit->getEye().y, 0.0f);
        EXPECT_FLOAT_EQ(orbit->getEye().z, FLT_EPSILON);
    }
    // Its clone carries the values derived: radius 1, angles 0.
    OrbitCamera* copy = orbit->clone();
    // The clone is driven by hand, without the manager: started once, then taken straight to its
    // end.
    copy->startWithTarget(node);
    copy->update(1.0f);
    EXPECT_FLOAT_EQ(copy->getEye().z, FLT_EPSILON);
    EXPECT_FALSE(std::isnan(copy->getEye().x));
}

TEST_F(CameraActionTest, AnOrbitMovesTheEyeAndItsReversePlaysItBackwards)
{
    // Zenith 0 to 90 degrees at azimuth 0, twice the default distance.
    OrbitCamera* orbit = OrbitCamera::create(1.0f, 2, 0, 0, 90, 0, 0);
    orbit->startWithTarget(node);
    orbit->update(1.0f);
    // At 90 degrees of zenith the whole distance lies along x: 2 * FLT_EPSILON in x and nearly 0
    // in z. The tolerance is 1e-12 because the distance itself is only about 2.4e-7.
    EXPECT_NEAR(orbit->getEye().x, 2 * FLT_EPSILON, 1e-12f);
    EXPECT_NEAR(orbit->getEye().z, 0.0f, 1e-12f);
    // Going from 1 back to 0.25 works because update() takes an absolute time: the eye is computed
    // from the start values, not from its last position.
    orbit->update(0.25f);
    const Mat4 forwardAtQuarter = node->getNodeToParentTransform();

    // A second node, so that the matrix of the reversed orbit is not mixed with the one the first
    // orbit set.
    auto* other = gx::Node::create();
    gx::ActionInterval* back = OrbitCamera::create(1.0f, 2, 0, 0, 90, 0, 0)->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 1.0f);
    back->startWithTarget(other);
    // Backwards, 0.75 stands for 1 - 0.75 = 0.25 of the forward orbit, so the zenith is 22.5
    // degrees in both.
    back->update(0.75f);
    expectMatNear(other->getNodeToParentTransform(), forwardAtQuarter, "reverse at 0.75 = forward at 0.25");

    // A plain camera's reverse is a default camera, played backwards.
    auto* plain = new ActionCamera();
    plain->autorelease();
    EXPECT_NE(plain->reverse(), nullptr);
}

}  // namespace
