#pragma once
// Helpers shared by the maths tests: comparisons with a stated tolerance and
// double-precision references built independently of the code under test.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace mathtest {

inline MATH_tdst_Vector V(float x, float y, float z) {
    return {x, y, z};
}

inline ::testing::AssertionResult VecNear(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b,
                                          double tol) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
        std::fabs(a.z - b.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z
                                         << ") vs (" << b.x << ", " << b.y << ", " << b.z
                                         << ") beyond " << tol;
}

// Affine map in double precision: p' = p L + t, L the effective 3x3 (rows
// already multiplied by their scale factors).
struct Affine {
    std::array<std::array<double, 3>, 3> L{};
    std::array<double, 3> t{};

    static Affine Identity() {
        Affine a;
        for (int i = 0; i < 3; ++i) a.L[i][i] = 1.0;
        return a;
    }

    // What an engine matrix means, read from its fields by the documented
    // convention (not through the code under test).
    static Affine Of(const MATH_tdst_Matrix& M) {
        Affine a;
        if (!(M.ul_Type & MATH_Ci_Type33Mask)) {
            a = Identity();
        } else {
            const bool b_Scale = M.ul_Type & MATH_Ci_TypeScale;
            const double s[3] = {b_Scale ? M.Sx : 1.0, b_Scale ? M.Sy : 1.0,
                                 b_Scale ? M.Sz : 1.0};
            const float r[3][3] = {{M.Ix, M.Iy, M.Iz}, {M.Jx, M.Jy, M.Jz}, {M.Kx, M.Ky, M.Kz}};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) a.L[i][j] = s[i] * r[i][j];
        }
        a.t = {M.T.x, M.T.y, M.T.z};
        return a;
    }

    std::array<double, 3> Apply(const std::array<double, 3>& p) const {
        std::array<double, 3> o = t;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) o[j] += p[i] * L[i][j];
        return o;
    }

    // This, then b.
    Affine Then(const Affine& b) const {
        Affine r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double s = 0;
                for (int k = 0; k < 3; ++k) s += L[i][k] * b.L[k][j];
                r.L[i][j] = s;
            }
        r.t = b.Apply(t);
        return r;
    }
};

inline ::testing::AssertionResult AffineNear(const Affine& a, const Affine& b, double tol) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (std::fabs(a.L[i][j] - b.L[i][j]) > tol) {
                return ::testing::AssertionFailure()
                       << "L[" << i << "][" << j << "] " << a.L[i][j] << " vs " << b.L[i][j];
            }
        }
        if (std::fabs(a.t[i] - b.t[i]) > tol) {
            return ::testing::AssertionFailure() << "t[" << i << "] " << a.t[i] << " vs " << b.t[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Rotation by angle about a unit axis (Rodrigues), as rows acting on row
// vectors: p' = p R turns p counter-clockwise about the axis.
inline Affine Rodrigues(double x, double y, double z, double angle) {
    const double c = std::cos(angle), s = std::sin(angle), C = 1 - c;
    Affine a;
    // Column-vector matrix, transposed for the row convention.
    const double m[3][3] = {{c + x * x * C, x * y * C - z * s, x * z * C + y * s},
                            {y * x * C + z * s, c + y * y * C, y * z * C - x * s},
                            {z * x * C - y * s, z * y * C + x * s, c + z * z * C}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.L[i][j] = m[j][i];
    return a;
}

// An engine matrix from rows, translation, scale (0 scale means none) and the
// type word, filled field by field.
inline MATH_tdst_Matrix Make(MATH_tdst_Vector I, MATH_tdst_Vector J, MATH_tdst_Vector K,
                             MATH_tdst_Vector T, MATH_tdst_Vector S, uint32_t type) {
    MATH_tdst_Matrix M;
    M.Ix = I.x, M.Iy = I.y, M.Iz = I.z, M.Sx = S.x;
    M.Jx = J.x, M.Jy = J.y, M.Jz = J.z, M.Sy = S.y;
    M.Kx = K.x, M.Ky = K.y, M.Kz = K.z, M.Sz = S.z;
    M.T = T;
    M.w = 1.0f;
    M.ul_Type = type;
    return M;
}

inline MATH_tdst_Matrix FromAffineRows(const Affine& a, MATH_tdst_Vector T, uint32_t type) {
    return Make(V(float(a.L[0][0]), float(a.L[0][1]), float(a.L[0][2])),
                V(float(a.L[1][0]), float(a.L[1][1]), float(a.L[1][2])),
                V(float(a.L[2][0]), float(a.L[2][1]), float(a.L[2][2])), T, V(0, 0, 0), type);
}

inline std::array<double, 3> D3(const MATH_tdst_Vector& v) {
    return {v.x, v.y, v.z};
}

inline MATH_tdst_Vector F3(const std::array<double, 3>& d) {
    return {float(d[0]), float(d[1]), float(d[2])};
}

}  // namespace mathtest
