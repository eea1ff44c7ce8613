/*
 * Builds a view matrix from an orthonormal eye basis and an orthographic projection from a box,
 * with three local vector helpers behind the first.
 */
#include "Platform/Graphics/ViewMatrices.h"

#include <cmath>

namespace gfx {

namespace {

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f Cross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3f Normalize(const Vec3f& v) {
    const float length = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged, so an eye equal to its target gives zero axes, not NaNs.
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Matrix4f MatrixLookAtRH(const Vec3f& eye, const Vec3f& at, const Vec3f& up) {
    const Vec3f z = Normalize(Sub(eye, at));
    const Vec3f x = Normalize(Cross(up, z));
    const Vec3f y = Cross(z, x);
    return {{{x.x, y.x, z.x, 0.0f},
             {x.y, y.y, z.y, 0.0f},
             {x.z, y.z, z.z, 0.0f},
             {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f}}};
}

Matrix4f MatrixOrthoRH(float width, float height, float zn, float zf) {
    // With zn 1 and zf 101 the depth scale and offset are both -0.01: z -1 maps to 0, z -101 to 1.
    return {{{2.0f / width, 0.0f, 0.0f, 0.0f},
             {0.0f, 2.0f / height, 0.0f, 0.0f},
             {0.0f, 0.0f, 1.0f / (zn - zf), 0.0f},
             {0.0f, 0.0f, zn / (zn - zf), 1.0f}}};
}

}  // namespace gfx
