/*
 * Keeps a camera's projection and, on request, derives the view from the node's world transform,
 * then builds from both the combined matrix, the window mappings and the culling planes. Nothing
 * tells the camera that it or a parent moved: getViewMatrix finds out by comparison and sets the
 * dirty flags, so the cached results are read only after calling it. Entering the tree lists the
 * camera with its scene, leaving removes it, and a new depth or frame buffer asks the scene to
 * sort again. For a pass, apply comes first and clearBackground after it.
 */
#include "scene/GXCamera.h"

#include <cstring>

#include <GL/glew.h>

#include "renderer/GXAABB.h"
#include "renderer/GXGLCheck.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"
#include "scene/GXCameraBackgroundBrush.h"
#include "scene/GXScene.h"

namespace gx {

Camera* Camera::_visitingCamera = nullptr;
experimental::Viewport Camera::_defaultViewport;

Camera::Camera()
{
    // The factory returns an autoreleased brush, so the retain below is what keeps it alive until
    // the destructor or setBackgroundBrush lets go.
    _clearBrush = CameraBackgroundBrush::createDepthBrush(1.0f);
    GX_SAFE_RETAIN(_clearBrush);
}

Camera::~Camera()
{
    GX_SAFE_RELEASE_NULL(_fbo);
    GX_SAFE_RELEASE_NULL(_clearBrush);
}

Camera* Camera::create()
{
    auto* camera = new Camera();
    camera->initDefault();
    camera->autorelease();
    // The other two factories leave the depth at its initial -1, so for the same target their
    // cameras have a lower render order than this one.
    camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    auto* camera = new Camera();
    camera->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    auto* camera = new Camera();
    camera->initOrthographic(zoomX, zoomY, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera* Camera::getDefaultCamera()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene != nullptr ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initDefault()
{
    Director* director = Director::getInstance();
    Size size = director->getWinSize();
    switch (director->getProjection()) {
    case Director::Projection::_2D:
        // One world unit is one window point, with the origin at the window's bottom-left corner.
        initOrthographic(size.width, size.height, -1024, 1024);
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    case Director::Projection::_3D: {
        float zeye = director->getZEye();
        // The far plane lies half a window height behind the z = 0 plane: with a height of 640 and
        // an eye at 554 it is 874 away, so content below z = -320 is cut off.
        initPerspective(60, size.width / size.height, 10, zeye + size.height / 2.0f);
        Vec3 eye(size.width / 2, size.height / 2.0f, zeye);
        Vec3 center(size.width / 2, size.height / 2, 0.0f);
        Vec3 up(0.0f, 1.0f, 0.0f);
        // The position has to be set first, because lookAt reads it to find the direction.
        setPosition3D(eye);
        lookAt(center, up);
        break;
    }
    default:
        break;
    }
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
    _type = Type::PERSPECTIVE;
    // getViewMatrix notices only movement, so a new projection has to mark the combined matrix and
    // the planes itself.
    _viewProjectionDirty = true;
    _frustumDirty = true;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    // The zoom values are the width and height of the visible area. It starts at 0 rather than
    // being centred, so the camera's position is its lower-left corner.
    Mat4::createOrthographicOffCenter(0, _zoom[0], 0, _zoom[1], _nearPlane, _farPlane, &_projection);
    _type = Type::ORTHOGRAPHIC;
    _viewProjectionDirty = true;
    _frustumDirty = true;
    return true;
}

const Mat4& Camera::getViewMatrix() const
{
    Mat4 viewInv(getNodeToWorldTransform());
    // The cached inverse view is simply the last world transform seen. An exact byte comparison
    // means the inversion is paid for only after a change.
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewProjectionDirty = true;
        _frustumDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    // Must run before the flag is tested, since a moved camera sets the flag in there.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& mat)
{
    // Multiplied from the left, so mat acts after the existing projection. Repeated calls
    // accumulate until one of the projection inits replaces the matrix.
    _projection = mat * _projection;
    _viewProjectionDirty = true;
    getViewProjectionMatrix();
}

// Builds an orthonormal basis and stores it as the node's rotation. The target is in the same
// space as getPosition3D, must differ from that position, and up must not be parallel to the line
// of sight, or a cross product has no direction to give.
void Camera::lookAt(const Vec3& lookAtPos, const Vec3& up)
{
    Vec3 upv = up;
    upv.normalize();
    Vec3 zaxis;
    // A camera looks down its own negative z axis, so z points from the target back to the camera.
    // From (0, 0, 5) towards the origin z is (0, 0, 1), x becomes (1, 0, 0) and the rotation is
    // the identity.
    Vec3::subtract(getPosition3D(), lookAtPos, &zaxis);
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    // Up is only a hint: y is recomputed here so that it is perpendicular to both other axes even
    // when up was tilted.
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // The matrix is stored by columns, so each axis fills one group of four.
    Mat4 rotation;
    rotation.m[0] = xaxis.x;
    rotation.m[1] = xaxis.y;
    rotation.m[2] = xaxis.z;
    rotation.m[3] = 0;
    rotation.m[4] = yaxis.x;
    rotation.m[5] = yaxis.y;
    rotation.m[6] = yaxis.z;
    rotation.m[7] = 0;
    rotation.m[8] = zaxis.x;
    rotation.m[9] = zaxis.y;
    rotation.m[10] = zaxis.z;
    rotation.m[11] = 0;
    rotation.m[12] = 0;
    rotation.m[13] = 0;
    rotation.m[14] = 0;
    rotation.m[15] = 1;

    Quaternion quaternion;
    Quaternion::createFromRotationMatrix(rotation, &quaternion);
    quaternion.normalize();
    setRotationQuat(quaternion);
}

namespace {
// A world point's window position in 0..1 of each axis, Y up.
Vec2 projectToUnit(const Mat4& viewProjection, const Vec3& src)
{
    Vec4 clipPos;
    viewProjection.transformVector(Vec4(src.x, src.y, src.z, 1.0f), &clipPos);
    // Dividing by w gives -1..1 inside the view; 0.5 becomes 0.75. Points outside the view are not
    // clamped.
    return Vec2((clipPos.x / clipPos.w + 1.0f) * 0.5f, (clipPos.y / clipPos.w + 1.0f) * 0.5f);
}
}  // namespace

Vec2 Camera::project(const Vec3& src) const
{
    Size viewport = Director::getInstance()->getWinSize();
    Vec2 unit = projectToUnit(getViewProjectionMatrix(), src);
    // Flips y for a top-left origin: 0.75 in a window 640 high gives 160.
    return Vec2(unit.x * viewport.width, (1.0f - unit.y) * viewport.height);
}

Vec2 Camera::projectGL(const Vec3& src) const
{
    Size viewport = Director::getInstance()->getWinSize();
    Vec2 unit = projectToUnit(getViewProjectionMatrix(), src);
    return Vec2(unit.x * viewport.width, unit.y * viewport.height);
}

namespace {
// Window point (x, y, depth in -1..1 after mapping) back to world space.
void unprojectWith(const Mat4& viewProjection, const Size& viewport, float x, float yFromBottom, float z, Vec3* dst)
{
    Vec4 screen(x / viewport.width, yFromBottom / viewport.height, z, 1.0f);
    screen.x = screen.x * 2.0f - 1.0f;
    screen.y = screen.y * 2.0f - 1.0f;
    // Depth comes in as 0 at the near plane and 1 at the far plane.
    screen.z = screen.z * 2.0f - 1.0f;
    viewProjection.getInversed().transformVector(screen, &screen);
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    dst->set(screen.x, screen.y, screen.z);
}
}  // namespace

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const
{
    unprojectWith(getViewProjectionMatrix(), viewport, src->x, viewport.height - src->y, src->z, dst);
}

void Camera::unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const
{
    unprojectWith(getViewProjectionMatrix(), viewport, src->x, src->y, src->z, dst);
}

Vec3 Camera::unproject(const Vec3& src) const
{
    Vec3 dst;
    unproject(Director::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

Vec3 Camera::unprojectGL(const Vec3& src) const
{
    Vec3 dst;
    unprojectGL(Director::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

float Camera::getDepthInView(const Mat4& transform) const
{
    Mat4 camWorldMat = getNodeToWorldTransform();
    const Mat4& viewMat = camWorldMat.getInversed();
    // The third row of the view matrix applied to the transform's translation, negated so that
    // depth grows in front of the camera. An unrotated camera at z = 5 gives 5 for a node at the
    // origin.
    float depth = -(viewMat.m[2] * transform.m[12] + viewMat.m[6] * transform.m[13] +
                    viewMat.m[10] * transform.m[14] + viewMat.m[14]);
    return depth;
}

void Camera::setDepth(int8_t depth)
{
    if (_depth != depth) {
        _depth = depth;
        if (_scene != nullptr) {
            _scene->setCameraOrderDirty();
        }
    }
}

// Packs the target above the depth, so cameras sharing a target get neighbouring numbers: buffer 3
// with depth 2 gives 770, the window with depth 0 gives 32512. The 256 possible depths exactly
// fill one step, so different targets never overlap.
int Camera::getRenderOrder() const
{
    if (_fbo != nullptr) {
        return (_fbo->getFID() << 8) + _depth;
    }
    return (127 << 8) + _depth;
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* fbo)
{
    // Retaining before releasing keeps the buffer alive when the same one is set again.
    GX_SAFE_RETAIN(fbo);
    GX_SAFE_RELEASE(_fbo);
    _fbo = fbo;
    if (_scene != nullptr) {
        _scene->setCameraOrderDirty();
    }
}

void Camera::applyFrameBufferObject()
{
    if (_fbo != nullptr) {
        _fbo->applyFBO();
    } else {
        experimental::FrameBuffer::applyDefaultFBO();
    }
}

void Camera::applyViewport()
{
    // Without a GL context (before the window exists) there is nothing to set.
    if (!Director::getInstance()->getRenderer()->isGLViewAssigned()) {
        return;
    }
    if (_fbo == nullptr) {
        GX_GL_CHECK(glViewport(static_cast<GLint>(_defaultViewport._left),
                               static_cast<GLint>(_defaultViewport._bottom),
                               static_cast<GLsizei>(_defaultViewport._width),
                               static_cast<GLsizei>(_defaultViewport._height)));
    } else {
        // For a frame buffer the camera's viewport is in fractions of its size: a width of 0.5 on
        // a buffer 512 wide is 256 pixels. The window branch uses pixels as they are.
        float width = static_cast<float>(_fbo->getWidth());
        float height = static_cast<float>(_fbo->getHeight());
        GX_GL_CHECK(glViewport(static_cast<GLint>(_viewport._left * width),
                               static_cast<GLint>(_viewport._bottom * height),
                               static_cast<GLsizei>(_viewport._width * width),
                               static_cast<GLsizei>(_viewport._height * height)));
    }
}

void Camera::apply()
{
    applyFrameBufferObject();
    applyViewport();
}

void Camera::clearBackground()
{
    // Brushes draw with GL: without a context (headless views) there is nothing to clear, and GL
    // refuses to draw into an incomplete frame buffer (which its apply has reported).
    if (_clearBrush != nullptr && Director::getInstance()->getRenderer()->isGLViewAssigned() &&
        (_fbo == nullptr || _fbo->isComplete())) {
        _clearBrush->drawBackground(this);
    }
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush)
{
    // Retain first, so that setting the current brush again cannot destroy it.
    GX_SAFE_RETAIN(brush);
    GX_SAFE_RELEASE(_clearBrush);
    _clearBrush = brush;
}

bool Camera::isVisibleInFrustum(const AABB* aabb) const
{
    getViewMatrix();  // marks the frustum dirty when the camera moved since
    if (_frustumDirty) {
        _frustum.initFrustum(this);
        _frustumDirty = false;
    }
    return !_frustum.isOutOfFrustum(*aabb);
}

void Camera::setScene(Scene* scene)
{
    if (_scene == scene) {
        return;
    }
    if (_scene != nullptr) {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) {
            cameras.erase(it);
        }
        _scene = nullptr;
    }
    if (scene != nullptr) {
        _scene = scene;
        auto& cameras = _scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            // The camera was appended at the end whatever its depth, so the list needs sorting.
            _scene->setCameraOrderDirty();
        }
    }
}

void Camera::onEnter()
{
    // A scene given earlier through setScene is kept; otherwise the one found through the tree is
    // used.
    if (_scene == nullptr) {
        if (Scene* scene = getScene()) {
            setScene(scene);
        }
    }
    Node::onEnter();
}

void Camera::onExit()
{
    // Also drops a scene that was set by hand; on the next entry the tree decides.
    setScene(nullptr);
    Node::onExit();
}

}  // namespace gx
