/*
 * Does matrix and vector arithmetic on raw float arrays in one of two builds picked by the
 * preprocessor. With __SSE__ a matrix is loaded as four column registers, worked on and stored
 * back; otherwise scalar loops do the work, through a temporary array where entries are read more
 * than once. The functions after the last kernel #endif serve both builds, multiplyScaleTranslate
 * with a branch for each. No state is kept between calls, and pointers and counts are not checked.
 * A change to the order of a sum in one half must be repeated in the other, or their rounding
 * differs.
 */
#include "renderer/GXMathUtil.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#define GX_MATH_SSE 1
#endif

namespace gx {

#if GX_MATH_SSE

namespace {

// c[i] holds floats 4i to 4i + 3 of the matrix, so the translation, m[12] to m[14], sits in c[3].
struct Columns {
    __m128 c[4];
};

inline Columns loadColumns(const float* m)
{
    // Unaligned loads, since a plain float pointer promises no 16-byte alignment; the stores are
    // unaligned for the same reason.
    return {{_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)}};
}

inline void storeColumns(const Columns& cols, float* dst)
{
    _mm_storeu_ps(dst, cols.c[0]);
    _mm_storeu_ps(dst + 4, cols.c[1]);
    _mm_storeu_ps(dst + 8, cols.c[2]);
    _mm_storeu_ps(dst + 12, cols.c[3]);
}

// m applied to (x, y, z, w), summed column by column in order.
inline __m128 combine(const Columns& m, __m128 x, __m128 y, __m128 z, __m128 w)
{
    __m128 r = _mm_mul_ps(m.c[0], x);
    r = _mm_add_ps(r, _mm_mul_ps(m.c[1], y));
    r = _mm_add_ps(r, _mm_mul_ps(m.c[2], z));
    return _mm_add_ps(r, _mm_mul_ps(m.c[3], w));
}

// Copies component i of v into all four lanes. The switch is needed because the shuffle mask must
// be a compile-time constant.
inline __m128 lane(__m128 v, int i)
{
    switch (i) {
    case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}

// Runs op on each column in turn. op must work lane by lane, as it is not told which column it
// gets.
template <typename Op>
inline void eachColumn(const float* m, float* dst, Op op)
{
    Columns a = loadColumns(m);
    for (auto& c : a.c) {
        c = op(c);
    }
    storeColumns(a, dst);
}

template <typename Op>
inline void eachColumn(const float* m1, const float* m2, float* dst, Op op)
{
    Columns a = loadColumns(m1);
    const Columns b = loadColumns(m2);
    for (int i = 0; i < 4; ++i) {
        a.c[i] = op(a.c[i], b.c[i]);
    }
    storeColumns(a, dst);
}

}  // namespace

void MathUtil::addMatrix(const float* m, float scalar, float* dst)
{
    const __m128 s = _mm_set1_ps(scalar);
    eachColumn(m, dst, [s](__m128 c) { return _mm_add_ps(c, s); });
}

void MathUtil::addMatrix(const float* m1, const float* m2, float* dst)
{
    eachColumn(m1, m2, dst, [](__m128 a, __m128 b) { return _mm_add_ps(a, b); });
}

void MathUtil::subtractMatrix(const float* m1, const float* m2, float* dst)
{
    eachColumn(m1, m2, dst, [](__m128 a, __m128 b) { return _mm_sub_ps(a, b); });
}

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    const __m128 s = _mm_set1_ps(scalar);
    eachColumn(m, dst, [s](__m128 c) { return _mm_mul_ps(c, s); });
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    const Columns a = loadColumns(m1);
    Columns b = loadColumns(m2);
    for (auto& c : b.c) {
        // All four lanes of the old column are taken before it is overwritten, and no column needs
        // another column of b, so b can be updated in place. Example: if m1 only moves x by 5, the
        // column (2, 0, 0, 1) becomes (2 + 5 * 1, 0, 0, 1) = (7, 0, 0, 1).
        c = combine(a, lane(c, 0), lane(c, 1), lane(c, 2), lane(c, 3));
    }
    storeColumns(b, dst);
}

void MathUtil::negateMatrix(const float* m, float* dst)
{
    // Flipping the sign bit negates zeros too, as scalar negation does.
    const __m128 sign = _mm_set1_ps(-0.0f);
    eachColumn(m, dst, [sign](__m128 c) { return _mm_xor_ps(c, sign); });
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    Columns a = loadColumns(m);
    _MM_TRANSPOSE4_PS(a.c[0], a.c[1], a.c[2], a.c[3]);
    storeColumns(a, dst);
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    const __m128 p = _mm_loadu_ps(v);
    _mm_storeu_ps(dst, combine(loadColumns(m), lane(p, 0), lane(p, 1), lane(p, 2), lane(p, 3)));
}

// The stride counts floats, not bytes: a stride of 6 visits the points at floats 0, 6, 12 and so
// on. A count of 0 touches nothing.
void MathUtil::transformPoints(const float* m, float* points, size_t count, size_t stride)
{
    const Columns a = loadColumns(m);
    for (size_t i = 0; i < count; ++i, points += stride) {
        // The translation column is added as it is: m[12] * 1 is m[12].
        __m128 r = _mm_mul_ps(a.c[0], _mm_set1_ps(points[0]));
        r = _mm_add_ps(r, _mm_mul_ps(a.c[1], _mm_set1_ps(points[1])));
        r = _mm_add_ps(r, _mm_mul_ps(a.c[2], _mm_set1_ps(points[2])));
        r = _mm_add_ps(r, a.c[3]);
        // The store writes four floats, so it goes to a local array first; storing straight to
        // points would overwrite points[3], which belongs to the caller's other vertex data.
        float out[4];
        _mm_storeu_ps(out, r);
        points[0] = out[0];
        points[1] = out[1];
        points[2] = out[2];
    }
}

#else  // plain floats, same sums in the same order

void MathUtil::addMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i) {
        dst[i] = m[i] + scalar;
    }
}

void MathUtil::addMatrix(const float* m1, const float* m2, float* dst)
{
    for (int i = 0; i < 16; ++i) {
        dst[i] = m1[i] + m2[i];
    }
}

void MathUtil::subtractMatrix(const float* m1, const float* m2, float* dst)
{
    for (int i = 0; i < 16; ++i) {
        dst[i] = m1[i] - m2[i];
    }
}

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i) {
        dst[i] = m[i] * scalar;
    }
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    // Each entry of m1 and m2 is used for several results, so writing to dst directly would spoil
    // later sums when dst is one of the inputs.
    float product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            product[4 * c + r] = m1[r] * m2[4 * c] + m1[4 + r] * m2[4 * c + 1] +
                                 m1[8 + r] * m2[4 * c + 2] + m1[12 + r] * m2[4 * c + 3];
        }
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = product[i];
    }
}

void MathUtil::negateMatrix(const float* m, float* dst)
{
    for (int i = 0; i < 16; ++i) {
        dst[i] = -m[i];
    }
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    // With dst equal to m, writing dst[1] = m[4] at once would lose the m[1] that dst[4] still
    // needs.
    float t[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            t[4 * c + r] = m[4 * r + c];
        }
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = t[i];
    }
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    // Copied out first because every row needs all four components, and dst may be v.
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    for (int r = 0; r < 4; ++r) {
        dst[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    }
}

void MathUtil::transformPoints(const float* m, float* points, size_t count, size_t stride)
{
    for (size_t i = 0; i < count; ++i, points += stride) {
        const float x = points[0], y = points[1], z = points[2];
        points[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
        points[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        points[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
}

#endif

// The scale acts before the move, and m after both: with m the identity, sx = 2 and tx = 5, a
// point at x = 3 lands at 3 * 2 + 5 = 11.
void MathUtil::multiplyScaleTranslate(const float* m, float sx, float sy, float sz, float tx, float ty, float tz,
                                      float* dst)
{
#if GX_MATH_SSE
    // The zeros are multiplied and added as the full product does, so a
    // zero's sign and an infinity's NaN come out the same.
    const Columns a = loadColumns(m);
    const __m128 zero = _mm_setzero_ps();
    Columns r;
    r.c[0] = combine(a, _mm_set1_ps(sx), zero, zero, zero);
    r.c[1] = combine(a, zero, _mm_set1_ps(sy), zero, zero);
    r.c[2] = combine(a, zero, zero, _mm_set1_ps(sz), zero);
    r.c[3] = combine(a, _mm_set1_ps(tx), _mm_set1_ps(ty), _mm_set1_ps(tz), _mm_set1_ps(1.0f));
    storeColumns(r, dst);
#else
    const float scaleTranslate[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, tx, ty, tz, 1};
    multiplyMatrix(m, scaleTranslate, dst);
#endif
}

// The fourth component is neither computed nor divided by. Passing w = 1 includes the translation
// column, as for a point; w = 0 leaves it out, as for a direction.
void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst)
{
    const float rx = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const float ry = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    const float rz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    dst[0] = rx;
    dst[1] = ry;
    dst[2] = rz;
}

// The locals keep u and v intact until all three components are known. Order matters: (1, 0, 0) x
// (0, 1, 0) gives (0, 0, 1), and swapping the two flips the sign.
void MathUtil::crossVec3(const float* u, const float* v, float* dst)
{
    const float x = u[1] * v[2] - u[2] * v[1];
    const float y = u[2] * v[0] - u[0] * v[2];
    const float z = u[0] * v[1] - u[1] * v[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

void MathUtil::smooth(float* x, float target, float elapsedTime, float responseTime)
{
    // The test also keeps 0 / 0 out when both times are zero. Example: x = 0, target 10, elapsed 1
    // and response 3 move x by 10 * 1 / 4 = 2.5; a response of 0 covers the whole distance in one
    // step.
    if (elapsedTime > 0.0f) {
        *x += (target - *x) * elapsedTime / (elapsedTime + responseTime);
    }
}

void MathUtil::smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime)
{
    if (elapsedTime > 0.0f) {
        // The sign of the remaining distance picks the response time, so it is taken before x
        // changes. A zero delta uses fallTime and adds nothing.
        const float delta = target - *x;
        *x += delta * elapsedTime / (elapsedTime + (delta > 0.0f ? riseTime : fallTime));
    }
}

// alpha is not clamped, so values outside 0 to 1 extrapolate: from 10 to 20 at 1.5 gives -5 + 30 =
// 25. For finite inputs, alpha 0 and 1 give the two ends exactly, as one product is then zero.
float MathUtil::lerp(float from, float to, float alpha)
{
    return from * (1.0f - alpha) + to * alpha;
}

}  // namespace gx
