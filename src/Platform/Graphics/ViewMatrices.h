#pragma once
// The right-handed view and projection matrices the shadow pass builds on the
// CPU: a look-at view and an orthographic projection. Row-vector convention
// (a point is a row multiplied on the left), the translation in row 3, and a
// projected depth from 0 at the near plane to 1 at the far plane, as the
// device's transforms take them. Pure computations; any thread.

namespace gfx {

struct Vec3f {
    float x, y, z;
};

struct Matrix4f {
    float m[4][4];
};

// View from `eye` towards `at`, `up` giving the vertical: the eye lands at the
// origin and looks down the negative z axis.
Matrix4f MatrixLookAtRH(const Vec3f& eye, const Vec3f& at, const Vec3f& up);

// Orthographic projection of a width x height box centred on the view axis,
// between the near and far distances zn and zf in front of the eye.
Matrix4f MatrixOrthoRH(float width, float height, float zn, float zf);

}  // namespace gfx
