// The shadow pass's right-handed look-at and orthographic matrices.
#include <gtest/gtest.h>

#include "Platform/Graphics/ViewMatrices.h"

using namespace gfx;

namespace {

// Row vector (x, y, z, 1) times the matrix.
void Transform(const Matrix4f& m, Vec3f p, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
}

void ExpectPoint(const Matrix4f& m, Vec3f p, float x, float y, float z) {
    float out[4];
    Transform(m, p, out);
    EXPECT_NEAR(out[0], x, 1e-5f) << p.x << "," << p.y << "," << p.z;
    EXPECT_NEAR(out[1], y, 1e-5f) << p.x << "," << p.y << "," << p.z;
    EXPECT_NEAR(out[2], z, 1e-5f) << p.x << "," << p.y << "," << p.z;
    EXPECT_NEAR(out[3], 1.0f, 1e-6f);
}

TEST(ViewMatrices, LookAtPutsTheEyeAtTheOriginLookingDownNegativeZ) {
    // The shadow caster's light: eye 10 below the caster along z, up along y.
    const Vec3f caster{3.0f, -2.0f, 7.0f};
    const Vec3f eye{caster.x, caster.y, caster.z - 10.0f};
    const Matrix4f view = MatrixLookAtRH(eye, caster, {0.0f, 1.0f, 0.0f});
    ExpectPoint(view, eye, 0.0f, 0.0f, 0.0f);
    ExpectPoint(view, caster, 0.0f, 0.0f, -10.0f);
    // Up stays up; looking along +z with y up, +x of the world is to the view's left.
    ExpectPoint(view, {caster.x, caster.y + 2.0f, caster.z}, 0.0f, 2.0f, -10.0f);
    ExpectPoint(view, {caster.x + 1.0f, caster.y, caster.z}, -1.0f, 0.0f, -10.0f);
}

TEST(ViewMatrices, LookAtWithAnUpNotAtRightAnglesIsOrthonormal) {
    const Matrix4f view = MatrixLookAtRH({1.0f, 2.0f, 3.0f}, {4.0f, -1.0f, 0.5f}, {0.3f, 1.0f, 0.2f});
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            float dot = 0.0f;
            for (int r = 0; r < 3; ++r) dot += view.m[r][a] * view.m[r][b];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f) << a << "," << b;
        }
    }
    ExpectPoint(view, {1.0f, 2.0f, 3.0f}, 0.0f, 0.0f, 0.0f);
}

TEST(ViewMatrices, OrthoMapsTheBoxToTheUnitSquareAndDepthZeroToOne) {
    const float w = 6.0f, h = 4.0f, zn = 0.5f, zf = 8.0f;
    const Matrix4f proj = MatrixOrthoRH(w, h, zn, zf);
    ExpectPoint(proj, {w / 2, h / 2, -zn}, 1.0f, 1.0f, 0.0f);
    ExpectPoint(proj, {-w / 2, -h / 2, -zf}, -1.0f, -1.0f, 1.0f);
    ExpectPoint(proj, {0.0f, 0.0f, -(zn + zf) / 2}, 0.0f, 0.0f, 0.5f);
}

}  // namespace
