#include "renderer/GXVec4.h"

namespace gx {

void Vec4::clamp(const Vec4& min, const Vec4& max)
{
    x = clampComponent(x, min.x, max.x);
    y = clampComponent(y, min.y, max.y);
    z = clampComponent(z, min.z, max.z);
    w = clampComponent(w, min.w, max.w);
}

void Vec4::clamp(const Vec4& v, const Vec4& min, const Vec4& max, Vec4* dst)
{
    *dst = v;
    dst->clamp(min, max);
}

void Vec4::normalize()
{
    float factor;
    if (normalizingFactor(lengthSquared(), &factor)) {
        scale(factor);
    }
}

Vec4 Vec4::getNormalized() const
{
    Vec4 v(*this);
    v.normalize();
    return v;
}

float Vec4::angle(const Vec4& u, const Vec4& v)
{
    // The vector part of the quaternion-style product of u and v: its length
    // is the sine term, the four-component dot product the cosine term.
    const float dx = u.w * v.x - u.x * v.w - u.y * v.z + u.z * v.y;
    const float dy = u.w * v.y - u.y * v.w - u.z * v.x + u.x * v.z;
    const float dz = u.w * v.z - u.z * v.w - u.x * v.y + u.y * v.x;
    const double magnitude =
        std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)) + kMathAngleBias;
    return std::atan2(static_cast<float>(magnitude), u.dot(v));
}

Vec4 Vec4::fromColor(unsigned int color)
{
    return Vec4((color >> 24) / 255.0f, ((color >> 16) & 0xFF) / 255.0f,
                ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f);
}

}  // namespace gx
