#pragma once
// gx::Camera: a node that looks at its scene. It holds a projection, derives its
// view from its own place in the tree, and carries what the scene's render loop
// uses per camera: a flag matched against node camera masks, a depth and an
// optional frame buffer that set the rendering order, and a viewport.

#include <cstdint>

#include "renderer/GXFrameBuffer.h"
#include "renderer/GXFrustum.h"
#include "scene/GXNode.h"

namespace gx {

class AABB;
class CameraBackgroundBrush;
class Scene;

enum class CameraFlag : unsigned short {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

class Camera : public Node {
public:
    enum class Type { PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };

    // The camera whose pass is running (null outside the scene's render loop).
    static Camera* _visitingCamera;
    // The window's viewport in pixels, set by the GL view.
    static experimental::Viewport _defaultViewport;

    static Camera* create();
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);
    static Camera* getVisitingCamera() { return _visitingCamera; }
    static const experimental::Viewport& getDefaultViewport() { return _defaultViewport; }
    static void setDefaultViewport(const experimental::Viewport& vp) { _defaultViewport = vp; }
    // The running scene's default camera, or null.
    static Camera* getDefaultCamera();

    Camera();
    ~Camera() override;

    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return _type; }
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;
    void setAdditionalProjection(const Mat4& mat);

    // World point to window coordinates, Y down / Y up.
    Vec2 project(const Vec3& src) const;
    Vec2 projectGL(const Vec3& src) const;
    Vec3 unproject(const Vec3& src) const;
    Vec3 unprojectGL(const Vec3& src) const;
    void unproject(const Size& size, const Vec3* src, Vec3* dst) const;
    void unprojectGL(const Size& size, const Vec3* src, Vec3* dst) const;
    float getDepthInView(const Mat4& transform) const;
    // False when the box lies wholly outside the view volume; the planes are
    // rebuilt first when the view or the projection changed.
    bool isVisibleInFrustum(const AABB* aabb) const;

    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3::UNIT_Y);

    void setDepth(int8_t depth);
    int8_t getDepth() const { return _depth; }
    int getRenderOrder() const;

    float getFOV() const { return _fieldOfView; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    void setFrameBufferObject(experimental::FrameBuffer* fbo);
    experimental::FrameBuffer* getFrameBufferObject() const { return _fbo; }
    void setViewport(const experimental::Viewport& vp) { _viewport = vp; }
    const experimental::Viewport& getViewport() const { return _viewport; }
    void applyFrameBufferObject();
    void applyViewport();
    void apply();
    // Draws the background brush over the applied viewport, before the
    // camera's nodes. A new camera has a depth brush of depth 1.
    void clearBackground();
    // Retained; null draws nothing before the nodes.
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }

    void setScene(Scene* scene);
    Scene* getOwnerScene() const { return _scene; }

    void onEnter() override;
    void onExit() override;

protected:
    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    Vec3 _up;
    Type _type = Type::PERSPECTIVE;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    unsigned short _cameraFlag = 1;
    mutable Frustum _frustum;
    mutable bool _frustumDirty = true;
    int8_t _depth = -1;
    CameraBackgroundBrush* _clearBrush = nullptr;
    experimental::Viewport _viewport;
    experimental::FrameBuffer* _fbo = nullptr;
};

}  // namespace gx
