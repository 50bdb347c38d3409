/*
 * Implements the larger three-component operations; angle() builds on cross(), and the cross
 * product itself is left to MathUtil.
 */
#include "renderer/GXVec3.h"

#include "renderer/GXMathUtil.h"

namespace gx {

void Vec3::clamp(const Vec3& min, const Vec3& max)
{
    x = clampComponent(x, min.x, max.x);
    y = clampComponent(y, min.y, max.y);
    z = clampComponent(z, min.z, max.z);
}

void Vec3::clamp(const Vec3& v, const Vec3& min, const Vec3& max, Vec3* dst)
{
    *dst = v;
    dst->clamp(min, max);
}

void Vec3::normalize()
{
    float factor;
    if (normalizingFactor(lengthSquared(), &factor)) {
        x *= factor;
        y *= factor;
        z *= factor;
    }
}

Vec3 Vec3::getNormalized() const
{
    Vec3 v(*this);
    v.normalize();
    return v;
}

void Vec3::cross(const Vec3& u, const Vec3& v, Vec3* dst)
{
    // Passes each vector as a pointer to its first float, so x, y and z must stay adjacent and in
    // this order.
    MathUtil::crossVec3(&u.x, &v.x, &dst->x);
}

float Vec3::angle(const Vec3& u, const Vec3& v)
{
    Vec3 c;
    cross(u, v, &c);
    const double magnitude = std::sqrt(static_cast<double>(c.lengthSquared())) + kMathAngleBias;
    return std::atan2(static_cast<float>(magnitude), u.dot(v));
}

Vec3 Vec3::fromColor(unsigned int color)
{
    // 0xFF8000 gives 1, 128 / 255 (about 0.502) and 0.
    return Vec3(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                (color & 0xFF) / 255.0f);
}

// An elapsed time of 0.1 against a response time of 0.3 covers 0.1 / 0.4, a quarter of the way; a
// response time of 0 lands on the target.
void Vec3::smooth(const Vec3& target, float elapsedTime, float responseTime)
{
    if (elapsedTime > 0.0f) {
        *this += (target - *this) * (elapsedTime / (elapsedTime + responseTime));
    }
}

}  // namespace gx
