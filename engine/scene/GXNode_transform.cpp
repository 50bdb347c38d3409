// Node transforms: the node-to-parent matrix from position, rotation, scale,
// skew and anchor, its cached inverse, the model-view upkeep of the visit and
// the conversions between node and world space.

#include <cmath>
#include <cstring>

#include "renderer/GXMathBase.h"
#include "renderer/GXMathUtil.h"
#include "scene/GXNode.h"
#include "scene/GXCamera.h"

namespace gx {

// The three flags are cleared at different times, so one could not stand for all:
// _transformUpdated by the next visit, which tells the children, _transformDirty when the cached
// matrix is rebuilt, and _inverseDirty when the inverse is.
void Node::markTransformChanged()
{
    _transformUpdated = true;
    _transformDirty = true;
    _inverseDirty = true;
}

// ---- setters --------------------------------------------------------------------------

void Node::setPosition(float x, float y)
{
    // Setting the same position each frame therefore costs no matrix rebuild.
    if (_position.x == x && _position.y == y) {
        return;
    }
    _position.x = x;
    _position.y = y;
    markTransformChanged();
    // A position in points ends the tie to the parent's size; otherwise processParentFlags() would
    // overwrite x and y at the parent's next resize.
    _usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionZ(float positionZ)
{
    if (positionZ == _positionZ) {
        return;
    }
    _positionZ = positionZ;
    markTransformChanged();
}

void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setNormalizedPosition(const Vec2& position)
{
    if (_normalizedPosition.equals(position)) {
        return;
    }
    // Only the fraction is stored. _position keeps its old value until processParentFlags() can
    // measure the parent: (0.5, 0.25) in a parent of 400 x 200 then becomes (200, 50).
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformChanged();
}

void Node::setScale(float scale)
{
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformChanged();
}

void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    // Z scale is left alone here, while the one-value overload sets all three axes.
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformChanged();
}

void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markTransformChanged();
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markTransformChanged();
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    markTransformChanged();
}

void Node::setSkewX(float skewX)
{
    if (_skewX == skewX) {
        return;
    }
    _skewX = skewX;
    markTransformChanged();
}

void Node::setSkewY(float skewY)
{
    if (_skewY == skewY) {
        return;
    }
    _skewY = skewY;
    markTransformChanged();
}

void Node::setAnchorPoint(const Vec2& point)
{
    if (point.equals(_anchorPoint)) {
        return;
    }
    _anchorPoint = point;
    // The anchor in points is always the content size times the fraction: (0.5, 0.5) of 200 x 100
    // is (100, 50). setContentSize() repeats this product, and code that changes either factor has
    // to do the same.
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformChanged();
}

void Node::setContentSize(const Size& size)
{
    if (size.equals(_contentSize)) {
        return;
    }
    _contentSize = size;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformChanged();
    // The next visit turns this into FLAGS_CONTENT_SIZE_DIRTY, which makes children with
    // normalized positions place themselves again.
    _contentSizeDirty = true;
}

void Node::ignoreAnchorPointForPosition(bool ignore)
{
    if (ignore == _ignoreAnchorPointForPosition) {
        return;
    }
    // When set, the anchor in points is added to the position, which then names the unscaled lower
    // left corner. Scale and rotation still work around the anchor.
    _ignoreAnchorPointForPosition = ignore;
    markTransformChanged();
}

void Node::setRotation(float rotation)
{
    if (_rotationZ_X == rotation) {
        return;
    }
    // Equal Z angles mean a true rotation, which the quaternion carries.
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformChanged();
    updateRotationQuat();
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationZ_X == rotationX) {
        return;
    }
    _rotationZ_X = rotationX;
    markTransformChanged();
    // Needed even though only one angle changed: the quaternion gains or loses its Z part as the
    // two angles become equal or different.
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationZ_Y == rotationY) {
        return;
    }
    _rotationZ_Y = rotationY;
    markTransformChanged();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    markTransformChanged();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_Y = _rotationZ_X = rotation.z;
    updateRotationQuat();
}

void Node::setRotationQuat(const Quaternion& quat)
{
    // The quaternion is kept as given, without being normalized, and the angles are derived from
    // it. Both Z angles come out equal, so an earlier rotation-skew is lost.
    _rotationQuat = quat;
    updateRotation3D();
    markTransformChanged();
}

void Node::updateRotationQuat()
{
    // An unequal pair of Z angles contributes no Z rotation here: the matrix
    // build applies it as a rotation-skew instead.
    float halfRadx = _rotationX * 0.5f * kDegreesToRadians;
    float halfRady = _rotationY * 0.5f * kDegreesToRadians;
    // A positive angle turns clockwise with y pointing up, hence the minus: 90 degrees gives a
    // half angle of -45, so z is about -0.707 and w about 0.707.
    float halfRadz = _rotationZ_X == _rotationZ_Y ? -(_rotationZ_X * 0.5f * kDegreesToRadians) : 0.0f;
    float coshalfRadx = static_cast<float>(std::cos(static_cast<double>(halfRadx)));
    float sinhalfRadx = static_cast<float>(std::sin(static_cast<double>(halfRadx)));
    float coshalfRady = static_cast<float>(std::cos(static_cast<double>(halfRady)));
    float sinhalfRady = static_cast<float>(std::sin(static_cast<double>(halfRady)));
    float coshalfRadz = static_cast<float>(std::cos(static_cast<double>(halfRadz)));
    float sinhalfRadz = static_cast<float>(std::sin(static_cast<double>(halfRadz)));
    // The product of the three axis rotations, with X applied to a point first, then Y, then Z.
    // updateRotation3D() takes the angles apart in the same order, so the two have to change
    // together.
    _rotationQuat.x = sinhalfRadx * coshalfRady * coshalfRadz - coshalfRadx * sinhalfRady * sinhalfRadz;
    _rotationQuat.y = coshalfRadx * sinhalfRady * coshalfRadz + sinhalfRadx * coshalfRady * sinhalfRadz;
    _rotationQuat.z = coshalfRadx * coshalfRady * sinhalfRadz - sinhalfRadx * sinhalfRady * coshalfRadz;
    _rotationQuat.w = coshalfRadx * coshalfRady * coshalfRadz + sinhalfRadx * sinhalfRady * sinhalfRadz;
}

void Node::updateRotation3D()
{
    float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2.f * (w * x + y * z), 1.f - 2.f * (x * x + y * y));
    float sy = 2.f * (w * y - z * x);
    // Rounding can push the sine slightly past 1 or -1, where asin would return NaN.
    sy = std::max(-1.0f, std::min(1.0f, sy));
    _rotationY = std::asin(sy);
    _rotationZ_X = std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (y * y + z * z));

    _rotationX = _rotationX * kRadiansToDegrees;
    _rotationY = _rotationY * kRadiansToDegrees;
    // Undoes the sign of updateRotationQuat(): for z of -0.707 and w of 0.707 atan2 gives -90
    // degrees, which is stored as 90.
    _rotationZ_X = _rotationZ_Y = -_rotationZ_X * kRadiansToDegrees;
}

void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    if (additionalTransform == nullptr) {
        _useAdditionalTransform = false;
    } else {
        // The matrix is copied, so the caller's pointer need not outlive the call; the affine
        // overload relies on this when it passes a local.
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    }
    markTransformChanged();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    Mat4 tmp;
    CGAffineToGL(additionalTransform, tmp.m);
    setAdditionalTransform(&tmp);
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    _transform = transform;
    // A clean flag makes the given matrix stand in for position, scale and the rest, which keep
    // their values. The next setter that marks the transform changed has the matrix built from
    // those fields again.
    _transformDirty = false;
    _transformUpdated = true;
}

// ---- matrices ----------------------------------------------------------------------------

bool Node::plainTranslation(float* tx, float* ty) const
{
    // Exact comparison is intended: only the precise identity rotation qualifies, and a node that
    // misses it by a rounding error simply takes the full composition.
    if (_skewX != 0.0f || _skewY != 0.0f || _useAdditionalTransform || _rotationZ_X != _rotationZ_Y ||
        _rotationQuat.x != 0.0f || _rotationQuat.y != 0.0f || _rotationQuat.z != 0.0f || _rotationQuat.w != 1.0f) {
        return false;
    }
    // The entries the full composition below gives such a node (the unit
    // rotation and the zeros change no sum), written straight, so every
    // visit of a moving node does not pay for three 4 x 4 products.
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    // With position 100, anchor 20 points and scale 2, the scaled anchor is 40 and the result 60,
    // so the node's point 20 lands on 60 + 2 * 20 = 100. The anchor is added and taken off again
    // below to follow the full composition's arithmetic, rounding included.
    const Vec2 anchorPoint(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    if (!_anchorPointInPoints.isZero()) {
        x -= anchorPoint.x;
        y -= anchorPoint.y;
    }
    *tx = (x + anchorPoint.x) - anchorPoint.x;
    *ty = (y + anchorPoint.y) - anchorPoint.y;
    return true;
}

bool Node::writePlainTransform(Mat4* out) const
{
    float tx;
    float ty;
    if (!plainTranslation(&tx, &ty)) {
        return false;
    }
    *out = Mat4::IDENTITY;
    // Matrices are column-major: scale sits on the diagonal, translation in entries 12 to 14. When
    // false is returned, the output has not been touched.
    out->m[0] = _scaleX;
    out->m[5] = _scaleY;
    out->m[10] = _scaleZ;
    out->m[12] = tx;
    out->m[13] = ty;
    out->m[14] = _positionZ;
    return true;
}

const Mat4& Node::getNodeToParentTransform() const
{
    // Const, yet it fills the cache. The reference points to the cached member, so a caller that
    // needs the value beyond later changes to the node must copy it.
    if (!_transformDirty) {
        return _transform;
    }
    if (writePlainTransform(&_transform)) {
        _transformDirty = false;
        return _transform;
    }

    float x = _position.x;
    float y = _position.y;
    float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    bool needsSkewMatrix = _skewX != 0.0f || _skewY != 0.0f;
    Vec2 anchorPoint(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);

    // Without skew the anchor shift folds into the translation.
    if (!needsSkewMatrix && !_anchorPointInPoints.isZero()) {
        x -= anchorPoint.x;
        y -= anchorPoint.y;
    }

    // The product built below is translation, rotation, shift by minus the scaled anchor, scale,
    // skew and then the additional matrix; a point meets them from right to left. Without skew,
    // the anchor is moved to the origin before the rotation and lands on the position whatever the
    // angle.
    Mat4 translation;
    Mat4::createTranslation(x + anchorPoint.x, y + anchorPoint.y, z, &translation);
    Mat4::createRotation(_rotationQuat, &_transform);

    if (_rotationZ_X != _rotationZ_Y) {
        // Rotation-skew: X and Y axes turned by different angles.
        float radiansX = -_rotationZ_X * kDegreesToRadians;
        float radiansY = -_rotationZ_Y * kDegreesToRadians;
        float cx = static_cast<float>(std::cos(static_cast<double>(radiansX)));
        float sx = static_cast<float>(std::sin(static_cast<double>(radiansX)));
        float cy = static_cast<float>(std::cos(static_cast<double>(radiansY)));
        float sy = static_cast<float>(std::sin(static_cast<double>(radiansY)));

        // The old entries are copied first because each new row mixes both old ones. The x axis
        // turns by _rotationZ_Y and the y axis by _rotationZ_X: with angles 0 for X and 90 for Y,
        // the x axis points down and the y axis stays.
        float m0 = _transform.m[0], m1 = _transform.m[1], m4 = _transform.m[4], m5 = _transform.m[5];
        float m8 = _transform.m[8], m9 = _transform.m[9];
        _transform.m[0] = cy * m0 - sx * m1;
        _transform.m[4] = cy * m4 - sx * m5;
        _transform.m[8] = cy * m8 - sx * m9;
        _transform.m[1] = sy * m0 + cx * m1;
        _transform.m[5] = sy * m4 + cx * m5;
        _transform.m[9] = sy * m8 + cx * m9;
    }
    _transform = translation * _transform;
    _transform.translate(-anchorPoint.x, -anchorPoint.y, 0);

    // Scaling the columns in place equals multiplying by a scale matrix on the right. The
    // translation column must stay out of it, or the position would be scaled too.
    if (_scaleX != 1.f) {
        _transform.m[0] *= _scaleX;
        _transform.m[1] *= _scaleX;
        _transform.m[2] *= _scaleX;
    }
    if (_scaleY != 1.f) {
        _transform.m[4] *= _scaleY;
        _transform.m[5] *= _scaleY;
        _transform.m[6] *= _scaleY;
    }
    if (_scaleZ != 1.f) {
        _transform.m[8] *= _scaleZ;
        _transform.m[9] *= _scaleZ;
        _transform.m[10] *= _scaleZ;
    }

    if (needsSkewMatrix) {
        // Stored by columns, so the second entry tilts the x axis and the fifth the y axis. A
        // _skewX of 45 degrees has a tangent of 1 and moves the point (0, 10) to (10, 10).
        float skewMatArray[16] = {1,
                                  static_cast<float>(std::tan(static_cast<double>(_skewY * kDegreesToRadians))),
                                  0,
                                  0,
                                  static_cast<float>(std::tan(static_cast<double>(_skewX * kDegreesToRadians))),
                                  1,
                                  0,
                                  0,
                                  0,
                                  0,
                                  1,
                                  0,
                                  0,
                                  0,
                                  0,
                                  1};
        Mat4 skewMatrix(skewMatArray);
        _transform = _transform * skewMatrix;
        if (!_anchorPointInPoints.isZero()) {
            // A translation by minus the anchor, multiplied in on the right. It uses the unscaled
            // anchor because the matrix already contains the scale.
            _transform.m[12] += _transform.m[0] * -_anchorPointInPoints.x + _transform.m[4] * -_anchorPointInPoints.y;
            _transform.m[13] += _transform.m[1] * -_anchorPointInPoints.x + _transform.m[5] * -_anchorPointInPoints.y;
        }
    }

    if (_useAdditionalTransform) {
        // On the right, so it acts on the node's points before the node's own transform does.
        _transform = _transform * _additionalTransform;
    }
    _transformDirty = false;
    return _transform;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const
{
    Mat4 t(getNodeToParentTransform());
    // Each parent goes on the left, as it acts after its child. The ancestor's own matrix is left
    // out; with null, or a node that is not above this one, the walk runs through the root.
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->getParent()) {
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform ret;
    GLToCGAffine(getNodeToParentTransform().m, &ret);
    return ret;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const
{
    AffineTransform t(getNodeToParentAffineTransform());
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->getParent()) {
        // The concatenation takes the transform applied first as its first argument, so the order
        // reads opposite to the matrix product above.
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

const Mat4& Node::getParentToNodeTransform() const
{
    if (_inverseDirty) {
        // Kept apart from the forward matrix, so nodes that are only drawn do not pay for an
        // inversion.
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform ret;
    GLToCGAffine(getParentToNodeTransform().m, &ret);
    return ret;
}

Mat4 Node::getNodeToWorldTransform() const
{
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    return getNodeToParentAffineTransform(nullptr);
}

Mat4 Node::getWorldToNodeTransform() const
{
    // Computed on every call: an ancestor that moves does not mark its descendants, so a cached
    // world matrix could go stale unnoticed.
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Mat4 Node::transform(const Mat4& parentTransform)
{
    return parentTransform * getNodeToParentTransform();
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    // A detached root (a tree drawn on its own) has no parent to measure against yet.
    if (_usingNormalizedPosition && _parent != nullptr &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) != 0 || _normalizedPositionDirty)) {
        // Has to come before the flags are gathered, so that the new position counts as a change
        // in this same visit.
        const Size& parentSize = _parent->getContentSize();
        _position.x = _normalizedPosition.x * parentSize.width;
        _position.y = _normalizedPosition.y * parentSize.height;
        markTransformChanged();
        _normalizedPositionDirty = false;
    }

    // The result goes on to the children: a parent's change stays set and this node's own are
    // added, so everything below a moved node is recomputed.
    uint32_t flags = parentFlags;
    if (_transformUpdated) {
        flags |= FLAGS_TRANSFORM_DIRTY;
    }
    if (_contentSizeDirty) {
        flags |= FLAGS_CONTENT_SIZE_DIRTY;
    }

    if ((flags & FLAGS_DIRTY_MASK) != 0) {
        // A moved and scaled node's own matrix is not written at all when it
        // changed: the parent's is multiplied by its scale and translation
        // straight, and the node's cached copy, one cache line less to write
        // for every moving sprite of a frame, is made again when asked for.
        float tx;
        float ty;
        // A clean matrix has to go through transform() instead, as it may come from
        // setNodeToParentTransform() and then not match the fields. After the short way
        // _transformDirty stays set, and getNodeToParentTransform() builds the copy later.
        if (_transformDirty && plainTranslation(&tx, &ty)) {
            MathUtil::multiplyScaleTranslate(parentTransform.m, _scaleX, _scaleY, _scaleZ, tx, ty, _positionZ,
                                             _modelViewTransform.m);
        } else {
            _modelViewTransform = this->transform(parentTransform);
        }
    }
    // Cleared only after the flags were taken, or the children would miss the change.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::updateTransform()
{
    for (Node* child : _children) {
        child->updateTransform();
    }
}

// ---- conversions ---------------------------------------------------------------------------

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    Mat4 tmp = getWorldToNodeTransform();
    Vec3 ret;
    // A w of 1 makes this a point, so translation applies to it; the z of the result is dropped.
    tmp.transformVector(worldPoint.x, worldPoint.y, 0.0f, 1.0f, &ret);
    return Vec2(ret.x, ret.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    Mat4 tmp = getNodeToWorldTransform();
    Vec3 ret;
    tmp.transformVector(nodePoint.x, nodePoint.y, 0.0f, 1.0f, &ret);
    return Vec2(ret.x, ret.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    // Subtracted after the conversion because the anchor is measured in node space: a point that
    // converts to (20, 10) with the anchor at (20, 10) gives (0, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Rect Node::getBoundingBox() const
{
    Rect rect(0, 0, _contentSize.width, _contentSize.height);
    // An upright box in the parent's space, from the content size alone, without the children: 100
    // x 50 turned by 90 degrees gives 50 x 100.
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// Casts a ray through the screen point and tests where it meets the rect's plane. The hit point is
// written to out even when it lies outside the rect, but not when the function gives up earlier,
// so callers should read it only after checking the result.
bool isScreenPointInRect(const Vec2& pt, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* out)
{
    if (camera == nullptr || rect.size.width <= 0.0f || rect.size.height <= 0.0f) {
        return false;
    }
    // The ray through the point from the near plane to the far one, in the node's space.
    Vec3 nearP = camera->unprojectGL(Vec3(pt.x, pt.y, -1.0f));
    Vec3 farP = camera->unprojectGL(Vec3(pt.x, pt.y, 1.0f));
    worldToLocal.transformVector(nearP.x, nearP.y, nearP.z, 1.0f, &nearP);
    worldToLocal.transformVector(farP.x, farP.y, farP.z, 1.0f, &farP);
    const Vec3 e(farP.x - nearP.x, farP.y - nearP.y, farP.z - nearP.z);
    const Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 b(rect.size.width, 0.0f, 0.0f);
    const Vec3 c(0.0f, rect.size.height, 0.0f);
    Vec3 n;
    // The rect's two edges give the normal of its plane. Its length does not matter, as it cancels
    // in the division below.
    Vec3::cross(b, c, &n);
    const float d = n.dot(e);
    // Zero means the ray runs parallel to the plane, and the division would have no result.
    if (d == 0.0f) {
        return false;
    }
    // The fraction of the way from near to far at which the plane is met: with near z at 10 and
    // far z at -30, t is 0.25 and the hit has z 0.
    const float t = (n.dot(a) - n.dot(nearP)) / d;
    const Vec3 p(nearP.x + e.x * t, nearP.y + e.y * t, nearP.z + e.z * t);
    if (out != nullptr) {
        *out = p;
    }
    return rect.containsPoint(Vec2(p.x, p.y));
}

}  // namespace gx
