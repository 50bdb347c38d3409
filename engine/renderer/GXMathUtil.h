#pragma once
// Numeric kernels behind Mat4 and a few scalar helpers.
//
// Matrices are sixteen floats in column-major order. Every kernel reads all of
// its inputs before it writes, so dst may be one of the inputs. On x86 the
// matrix kernels run on whole columns as SSE four-lane vectors; elsewhere they
// run the same sums in the same order on plain floats, so the results agree
// to the bit.

#include <cstddef>

namespace gx {

class MathUtil {
public:
    static void addMatrix(const float* m, float scalar, float* dst);
    static void addMatrix(const float* m1, const float* m2, float* dst);
    static void subtractMatrix(const float* m1, const float* m2, float* dst);
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 x m2: column c of dst is m1 applied to column c of m2.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    // dst = m x the matrix that scales by (sx, sy, sz) and then moves by
    // (tx, ty, tz): the entries multiplyMatrix gives with that matrix written
    // out, bit for bit, without writing it.
    static void multiplyScaleTranslate(const float* m, float sx, float sy, float sz, float tx, float ty, float tz,
                                       float* dst);
    static void negateMatrix(const float* m, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // dst (four floats) = m x v (four floats).
    static void transformVec4(const float* m, const float* v, float* dst);
    // dst (three floats) = the first three components of m x (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // Maps `count` points in place, `stride` floats apart: the first three
    // floats of each become those of m x (x, y, z, 1), summed in the same
    // order as transformVec4. The floats between the points stay as they are
    // (a vertex's colour and texture coordinates).
    static void transformPoints(const float* m, float* points, size_t count, size_t stride);
    // dst (three floats) = u x v.
    static void crossVec3(const float* u, const float* v, float* dst);

    // Moves x toward target by elapsedTime / (elapsedTime + responseTime) of
    // the way; nothing happens unless elapsedTime > 0.
    static void smooth(float* x, float target, float elapsedTime, float responseTime);
    // As above, with separate response times for rising and falling.
    static void smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime);
    static float lerp(float from, float to, float alpha);

    // The engine runs on desktop x86 and never takes the ARM paths.
    static bool isNeon32Enabled() { return false; }
    static bool isNeon64Enabled() { return false; }
};

}  // namespace gx
