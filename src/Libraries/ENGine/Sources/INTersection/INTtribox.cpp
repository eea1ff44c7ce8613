// Triangle against axis-aligned box, by outcodes: face planes, edge bevels
// and corner bevels reject most disjoint triangles at once; the triangle's
// edges against the faces and the box's diagonals against the triangle
// settle the rest.
#include <cmath>

#include "Libraries/ENGine/Sources/INTersection/INT.h"

namespace {

// Returns 1 when a triangle touches a box and 0 when it does not, running the cheap tests first.
// Box is filled once from the two corners, and each vertex is then coded against planes that the
// box touches but never crosses. A bit shared by all three vertices therefore puts the whole
// triangle beyond one plane. EdgeThroughFace needs edges whose ends share no bit, so the caller
// skips the others first. The diagonal test comes last because it relies on no edge having met the
// box.
struct Box {
    float mn[3], mx[3], c[3], h[3];
};

// Bit 2k means beyond the maximum of axis k and bit 2k+1 below its minimum, the order
// EdgeThroughFace decodes. The comparisons are strict, so a point exactly on a face counts as
// inside.
uint32_t FaceCode(const Box& b, const float* p) {
    uint32_t code = 0;
    if (p[0] > b.mx[0]) code |= 0x01;
    if (p[0] < b.mn[0]) code |= 0x02;
    if (p[1] > b.mx[1]) code |= 0x04;
    if (p[1] < b.mn[1]) code |= 0x08;
    if (p[2] > b.mx[2]) code |= 0x10;
    if (p[2] < b.mn[2]) code |= 0x20;
    return code;
}

// Each bit is a plane laid at 45 degrees along one of the twelve box edges. With half sizes 1, 1,
// 1 and an offset of (1.5, 1, 0), dx + dy is 2.5, above hxy = 2, so only 0x001 is set.
uint32_t BevelCode(const Box& b, const float* p) {
    const float dx = p[0] - b.c[0], dy = p[1] - b.c[1], dz = p[2] - b.c[2];
    const float hxy = b.h[0] + b.h[1], hxz = b.h[0] + b.h[2], hyz = b.h[1] + b.h[2];
    uint32_t code = 0;
    if (dx + dy > hxy) code |= 0x001;
    if (dx - dy > hxy) code |= 0x002;
    if (-dx + dy > hxy) code |= 0x004;
    if (-dx - dy > hxy) code |= 0x008;
    if (dx + dz > hxz) code |= 0x010;
    if (dx - dz > hxz) code |= 0x020;
    if (-dx + dz > hxz) code |= 0x040;
    if (-dx - dz > hxz) code |= 0x080;
    if (dy + dz > hyz) code |= 0x100;
    if (dy - dz > hyz) code |= 0x200;
    if (-dy + dz > hyz) code |= 0x400;
    if (-dy - dz > hyz) code |= 0x800;
    return code;
}

// Each bit is a plane through one corner, with the sum of the half sizes as its limit. For half
// sizes 1, 1, 1 the offset (1.5, 1, 1) sums to 3.5, above 3, and sets 0x01 alone.
uint32_t CornerCode(const Box& b, const float* p) {
    const float dx = p[0] - b.c[0], dy = p[1] - b.c[1], dz = p[2] - b.c[2];
    const float g = b.h[0] + b.h[1] + b.h[2];
    uint32_t code = 0;
    if (dx + dy + dz > g) code |= 0x01;
    if (dx + dy - dz > g) code |= 0x02;
    if (dx - dy + dz > g) code |= 0x04;
    if (dx - dy - dz > g) code |= 0x08;
    if (-dx + dy + dz > g) code |= 0x10;
    if (-dx + dy - dz > g) code |= 0x20;
    if (-dx - dy + dz > g) code |= 0x40;
    if (-dx - dy - dz > g) code |= 0x80;
    return code;
}

// The edge a-b meets a face of the box inside the face.
bool EdgeThroughFace(const Box& b, const float* a, const float* e, uint32_t code_a, uint32_t code_b) {
    // All six face bits except the face's own: rounding can leave the computed point slightly
    // beyond the plane it was placed on.
    static const uint32_t kOthers[6] = {0x3E, 0x3D, 0x3B, 0x37, 0x2F, 0x1F};
    const uint32_t faces = code_a | code_b;
    for (int f = 0; f < 6; ++f) {
        if (!(faces & (1u << f))) continue;
        const int axis = f / 2;
        const float plane = (f & 1) ? b.mn[axis] : b.mx[axis];
        // The ends share no face bit, so exactly one of them lies strictly beyond this plane and
        // the divisor is not zero. From 3 to -1 against a maximum of 1, t is 2 / 4 = 0.5.
        const float t = (a[axis] - plane) / (a[axis] - e[axis]);
        const float p[3] = {a[0] + t * (e[0] - a[0]), a[1] + t * (e[1] - a[1]), a[2] + t * (e[2] - a[2])};
        if (!(FaceCode(b, p) & kOthers[f])) return true;
    }
    return false;
}

}  // namespace

int INT_TriangleBoxClassify(const MATH_tdst_Vector* P, const MATH_tdst_Vector* Q, const MATH_tdst_Vector* R,
                            const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max) {
    Box b;
    const float mn[3] = {pst_Min->x, pst_Min->y, pst_Min->z};
    const float mx[3] = {pst_Max->x, pst_Max->y, pst_Max->z};
    for (int i = 0; i < 3; ++i) {
        b.mn[i] = mn[i];
        b.mx[i] = mx[i];
        b.h[i] = (mx[i] - mn[i]) * 0.5f;
        b.c[i] = mn[i] + b.h[i];
    }
    const float v[3][3] = {{P->x, P->y, P->z}, {Q->x, Q->y, Q->z}, {R->x, R->y, R->z}};

    uint32_t face[3];
    for (int i = 0; i < 3; ++i) {
        face[i] = FaceCode(b, v[i]);
        if (!face[i]) return 1;
    }
    if (face[0] & face[1] & face[2]) return 0;
    uint32_t full[3];
    uint32_t bevel[3], corner[3];
    for (int i = 0; i < 3; ++i) {
        bevel[i] = BevelCode(b, v[i]);
        corner[i] = CornerCode(b, v[i]);
        // Packs the codes without overlap: faces in bits 0-5, bevels in 8-19, corners in 24-31.
        full[i] = face[i] | (bevel[i] << 8) | (corner[i] << 24);
    }
    if (bevel[0] & bevel[1] & bevel[2]) return 0;
    if (corner[0] & corner[1] & corner[2]) return 0;

    static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& e : kEdges) {
        if (full[e[0]] & full[e[1]]) continue;
        if (EdgeThroughFace(b, v[e[0]], v[e[1]], face[e[0]], face[e[1]])) return 1;
    }

    // The box's diagonals against the triangle.
    MATH_tdst_Vector qp{Q->x - P->x, Q->y - P->y, Q->z - P->z};
    MATH_tdst_Vector rp{R->x - P->x, R->y - P->y, R->z - P->z};
    MATH_tdst_Vector n{qp.y * rp.z - qp.z * rp.y, qp.z * rp.x - qp.x * rp.z, qp.x * rp.y - qp.y * rp.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A triangle with no area has no normal to divide by, and its edges have already been tested
    // against the faces.
    if (!(len > 0.0f)) return 0;
    const MATH_tdst_Vector unit{n.x / len, n.y / len, n.z / len};
    const float diag[4][2][3] = {
        {{mn[0], mn[1], mn[2]}, {mx[0], mx[1], mx[2]}},
        {{mn[0], mx[1], mn[2]}, {mx[0], mn[1], mx[2]}},
        {{mx[0], mx[1], mn[2]}, {mn[0], mn[1], mx[2]}},
        {{mx[0], mn[1], mn[2]}, {mn[0], mx[1], mx[2]}},
    };
    // With no edge meeting the box, the triangle's plane cuts the box either wholly inside the
    // triangle or wholly outside it. Any plane that cuts the box crosses a diagonal, so one
    // crossing point inside the triangle decides.
    for (const auto& d : diag) {
        const float ab[3] = {d[1][0] - d[0][0], d[1][1] - d[0][1], d[1][2] - d[0][2]};
        const float den = n.x * ab[0] + n.y * ab[1] + n.z * ab[2];
        if (den == 0.0f) continue;
        // The length of n cancels between numerator and divisor, so the unnormalised normal serves
        // here.
        const float t = (n.x * (P->x - d[0][0]) + n.y * (P->y - d[0][1]) + n.z * (P->z - d[0][2])) / den;
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        const MATH_tdst_Vector x{d[0][0] + t * ab[0], d[0][1] + t * ab[1], d[0][2] + t * ab[2]};
        if (INT_PointInTriangle(&x, P, Q, R, &unit, nullptr)) return 1;
    }
    return 0;
}
