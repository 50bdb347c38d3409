#pragma once
// Thresholds and the one normalisation rule shared by the vectors, matrices
// and quaternions.

#include <cmath>

namespace gx {

// Below this a length counts as zero: normalising leaves the vector alone and
// a matrix with a smaller determinant or scale counts as singular.
constexpr float kMathTinyLength = 2e-37f;
// Added to a cross-product magnitude so unsigned angles of parallel vectors
// come out near 0 instead of dividing by zero.
constexpr float kMathAngleBias = 1e-37f;
// Tolerance of quaternion normalisation and of the rotation-axis and trace tests.
constexpr float kMathTolerance = 1e-6f;
// Pi rounded to the nearest float, and the angle conversions.
constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = 0.017453292f;  // pi / 180
constexpr float kRadiansToDegrees = 57.29578f;     // 180 / pi

// Scale factor that normalises a vector whose squared length is n. False when
// the vector should be left exactly as it is: already unit length (so it stays
// bit-identical) or too short to have a direction.
inline bool normalizingFactor(float n, float* factor)
{
    if (n == 1.0f) {
        return false;
    }
    const float len = std::sqrt(n);
    if (len < kMathTinyLength) {
        return false;
    }
    *factor = 1.0f / len;
    return true;
}

// Clamps one component: the lower bound first, so max wins when the bounds cross.
inline float clampComponent(float value, float min, float max)
{
    if (value < min) {
        value = min;
    }
    if (value > max) {
        value = max;
    }
    return value;
}

}  // namespace gx
