// Contact tests: where and how a sphere, a segment or a ray meets a triangle,
// a box or a vertical cylinder (face, edge or corner, contact point, normal).

#include <cmath>
#include <initializer_list>

#include "Libraries/ENGine/Sources/INTersection/INT.h"

namespace {

// These helpers repeat those of INTbasic.cpp; the unnamed namespace gives each source file its own
// copy without a clash at link time.
inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline MATH_tdst_Vector AddScale(const MATH_tdst_Vector& a, const MATH_tdst_Vector& v, float f) {
    return {a.x + v.x * f, a.y + v.y * f, a.z + v.z * f};
}

inline float Component(const MATH_tdst_Vector& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// Contact flag of each edge index.
constexpr uint32_t aul_EdgeFlag[3] = {INT_Cul_ContactEdge01, INT_Cul_ContactEdge12,
                                      INT_Cul_ContactEdge20};

// Distance from C to the line through Q along the unit direction D.
float DistanceToLine(const MATH_tdst_Vector& C, const MATH_tdst_Vector& Q,
                     const MATH_tdst_Vector& D) {
    // D must be a unit vector, as the dot product is used directly as the length along the line.
    const MATH_tdst_Vector st_Foot = AddScale(Q, D, Dot(Sub(C, Q), D));
    const MATH_tdst_Vector st_Off = Sub(st_Foot, C);
    return MATH_fNormVector(&st_Off);
}

}  // namespace

// P must already lie in the plane of the triangle, since its offset from the plane is not checked.
// N must be a unit vector that agrees with the winding V0, V1, V2; with a reversed normal, points
// inside would fail.
int INT_PointInTriangle(const MATH_tdst_Vector* P, const MATH_tdst_Vector* V0,
                        const MATH_tdst_Vector* V1, const MATH_tdst_Vector* V2,
                        const MATH_tdst_Vector* N, uint8_t* puc_FailingEdge) {
    // Project on the plane across the normal's dominant axis.
    int i_Axis;
    float f_Ref;
    // The threshold is 1 / sqrt(3). The squares of a unit normal sum to 1, so if neither x nor y
    // exceeds it, z is at least that large and its sign is reliable.
    if (std::fabs(N->x) > 0.57735026f) {
        i_Axis = 0;
        f_Ref = N->x;
    } else if (std::fabs(N->y) > 0.57735026f) {
        i_Axis = 1;
        f_Ref = N->y;
    } else {
        i_Axis = 2;
        f_Ref = N->z;
    }
    // V0 is repeated so that edge e always runs from entry e to entry e + 1.
    const MATH_tdst_Vector* apst_V[4] = {V0, V1, V2, V0};
    for (int e = 0; e < 3; ++e) {
        const MATH_tdst_Vector a = Sub(*apst_V[e], *P);
        const MATH_tdst_Vector b = Sub(*apst_V[e + 1], *P);
        // One component of the cross product of the vectors from P to both ends of the edge; it
        // shares the sign of the normal when P is on the inner side. For V0 = (0,0,0), V1 =
        // (1,0,0), V2 = (0,1,0) and P = (1,1,0), edge 0 gives +1 but edge 1 gives -1, so edge 1 is
        // reported.
        float c;
        if (i_Axis == 0) {
            c = a.y * b.z - a.z * b.y;
        } else if (i_Axis == 1) {
            c = a.z * b.x - a.x * b.z;
        } else {
            c = a.x * b.y - a.y * b.x;
        }
        // Signs compare by sign bit, so +0 on an edge counts as positive.
        if (std::signbit(c) != std::signbit(f_Ref)) {
            // Names the first failing edge in index order, although P may be outside two of them.
            // It is left untouched when P is inside.
            if (puc_FailingEdge) *puc_FailingEdge = static_cast<uint8_t>(e);
            return 0;
        }
    }
    return 1;
}

int INT_SegmentTriangle(const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                        const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                        const MATH_tdst_Vector* V2, const MATH_tdst_Vector* N,
                        MATH_tdst_Vector* pst_Cross, uint8_t* puc_FailingEdge) {
    const MATH_tdst_Vector AB = Sub(*B, *A);
    const float f_Den = Dot(AB, *N);
    // The segment is nearly parallel to the plane, so t would be huge or undefined.
    if (f_Den > -0.00001f && f_Den < 0.00001f) return 0;
    const float t = Dot(Sub(*V0, *A), *N) / f_Den;
    // Written in negated form so that a NaN is rejected too. Ends lying exactly on the plane do
    // not count.
    if (!(t > 0.0f && t < 1.0f)) return 0;
    const MATH_tdst_Vector X = AddScale(*A, AB, t);
    // Stored before the inside test, so it can hold a point of the plane outside the triangle when
    // 0 is returned.
    if (pst_Cross) *pst_Cross = X;
    return INT_PointInTriangle(&X, V0, V1, V2, N, puc_FailingEdge);
}

int INT_RayTriangle(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                    const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                    const MATH_tdst_Vector* V2, float* pf_Dist, MATH_tdst_Vector* pst_Hit,
                    int b_SkipDistance) {
    // Solves for the hit as weights of the corners, without needing a normal: u belongs to V1, v
    // to V2 and the rest to V0. For the origin (0.25,0.25,1), direction (0,0,-1) and a triangle
    // (0,0,0), (1,0,0), (0,1,0): f_Det = 1, u = v = 0.25 and t = 1.
    const MATH_tdst_Vector E1 = Sub(*V1, *V0), E2 = Sub(*V2, *V0);
    const MATH_tdst_Vector P = Cross(*pst_Dir, E2);
    const float f_Det = Dot(E1, P);
    // Just the size of the determinant is tested, not its sign, so both sides of the triangle can
    // be hit.
    if (f_Det > -0.00001f && f_Det < 0.00001f) return 0;
    const MATH_tdst_Vector T = Sub(*pst_Origin, *V0);
    const float u = Dot(T, P) / f_Det;
    if (u < 0.0f || u > 1.0f) return 0;
    const MATH_tdst_Vector Q = Cross(T, E1);
    const float v = Dot(*pst_Dir, Q) / f_Det;
    if (v < 0.0f || u + v > 1.0f) return 0;
    if (pst_Hit) {
        const float w = 1.0f - u - v;
        *pst_Hit = {V0->x * w + V1->x * u + V2->x * v, V0->y * w + V1->y * u + V2->y * v,
                    V0->z * w + V1->z * u + V2->z * v};
    }
    // Leaves before t is known, so a triangle behind the origin counts as well and pf_Dist is not
    // written.
    if (b_SkipDistance) return 1;
    const float t = Dot(E2, Q) / f_Det;
    // Measured in lengths of pst_Dir, and stored even when negative and therefore a miss.
    if (pf_Dist) *pf_Dist = t;
    return t >= 0.0f;
}

int INT_SphereTriangle(const MATH_tdst_Vector* pst_Center, float f_Radius,
                       const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                       const MATH_tdst_Vector* V2) {
    // A corner within the radius settles the result at once, with touching included.
    const float f_R2 = f_Radius * f_Radius;
    for (const MATH_tdst_Vector* V : {V0, V1, V2}) {
        const MATH_tdst_Vector D = Sub(*V, *pst_Center);
        if (Dot(D, D) <= f_R2) return 1;
    }

    // Closest point V0 + s E0 + t E1 by regions of the (s, t) plane.
    const MATH_tdst_Vector E0 = Sub(*V2, *V0), E1 = Sub(*V1, *V0);
    // E0 leads to V2 and E1 to V1, so s moves towards V2 and t towards V1; mixing them up breaks
    // the region logic below.
    const MATH_tdst_Vector st_D = Sub(*V0, *pst_Center);
    // Coefficients of the squared distance a*s*s + 2*b*s*t + c*t*t + 2*d*s + 2*e*t, plus a
    // constant, which the code below minimises over the triangle.
    const float a = Dot(E0, E0), b = Dot(E0, E1), c = Dot(E1, E1);
    const float d = Dot(E0, st_D), e = Dot(E1, st_D);
    const float f_Det = a * c - b * b;
    // Collinear corners span no area and would lead to a division by zero, so for them only the
    // corner test above counts.
    if (f_Det == 0.0f) return 0;
    // Both values are still multiplied by f_Det. The regions are told apart by comparing with 0
    // and f_Det, which postpones the division until it is needed.
    float s = b * e - c * d;
    float t = b * d - a * e;

    if (s + t <= f_Det) {
        if (s < 0.0f) {
            if (t < 0.0f) {
                // Corner region: the edge along t first.
                if (e < 0.0f) {
                    s = 0.0f;
                    t = (-e >= c) ? 1.0f : -e / c;
                } else {
                    t = 0.0f;
                    s = (d >= 0.0f) ? 0.0f : ((-d >= a) ? 1.0f : -d / a);
                }
            } else {
                // The minimum along s = 0 is at t = -e / c, clamped to 0..1 so that it stays
                // between V0 and V1.
                s = 0.0f;
                t = (e >= 0.0f) ? 0.0f : ((-e >= c) ? 1.0f : -e / c);
            }
        } else if (t < 0.0f) {
            t = 0.0f;
            s = (d >= 0.0f) ? 0.0f : ((-d >= a) ? 1.0f : -d / a);
        } else {
            // The projection falls inside the triangle, so only the postponed division remains.
            const float f_Inv = 1.0f / f_Det;
            s *= f_Inv;
            t *= f_Inv;
        }
    } else {
        if (s < 0.0f) {
            // Half the slopes at V1 in s and in t. If tmp1 is larger, moving from V1 towards V2
            // reduces the distance and the minimum is on the edge between them; otherwise it is on
            // the edge from V0 to V1.
            const float tmp0 = b + d, tmp1 = c + e;
            if (tmp1 > tmp0) {
                const float f_Num = tmp1 - tmp0, f_Den = a - 2.0f * b + c;
                s = (f_Num >= f_Den) ? 1.0f : f_Num / f_Den;
                t = 1.0f - s;
            } else {
                s = 0.0f;
                t = (tmp1 <= 0.0f) ? 1.0f : ((e >= 0.0f) ? 0.0f : -e / c);
            }
        } else if (t < 0.0f) {
            // Mirror image of the case above, taken from V2: either the edge to V1 or the one to
            // V0 holds the minimum.
            const float tmp0 = b + e, tmp1 = a + d;
            if (tmp1 > tmp0) {
                const float f_Num = tmp1 - tmp0, f_Den = a - 2.0f * b + c;
                t = (f_Num >= f_Den) ? 1.0f : f_Num / f_Den;
                s = 1.0f - t;
            } else {
                t = 0.0f;
                s = (tmp1 <= 0.0f) ? 1.0f : ((d >= 0.0f) ? 0.0f : -d / a);
            }
        } else {
            // Minimum along s + t = 1, where f_Den is the squared length of the edge from V1 to
            // V2. Zero or less means that V1 is the closest point.
            const float f_Num = c + e - b - d;
            if (f_Num <= 0.0f) {
                s = 0.0f;
            } else {
                const float f_Den = a - 2.0f * b + c;
                s = (f_Num >= f_Den) ? 1.0f : f_Num / f_Den;
            }
            t = 1.0f - s;
        }
    }

    const MATH_tdst_Vector st_Closest = AddScale(AddScale(*V0, E0, s), E1, t);
    const MATH_tdst_Vector st_Off = Sub(st_Closest, *pst_Center);
    return f_R2 > Dot(st_Off, st_Off);
}

// Separating axis test over the plane of the triangle, the three box axes and the nine cross
// products of box axes with edges. The vertices are taken relative to the box centre, so each box
// projection is symmetric around 0.
int INT_TriangleAABBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                       const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                       const MATH_tdst_Vector* V2) {
    const MATH_tdst_Vector st_Center{(pst_Min->x + pst_Max->x) * 0.5f,
                                     (pst_Min->y + pst_Max->y) * 0.5f,
                                     (pst_Min->z + pst_Max->z) * 0.5f};
    const float h[3] = {(pst_Max->x - pst_Min->x) * 0.5f, (pst_Max->y - pst_Min->y) * 0.5f,
                        (pst_Max->z - pst_Min->z) * 0.5f};
    const MATH_tdst_Vector v[3] = {Sub(*V0, st_Center), Sub(*V1, st_Center),
                                   Sub(*V2, st_Center)};
    const MATH_tdst_Vector ast_Edge[3] = {Sub(*V1, *V0), Sub(*V2, *V0), Sub(*V2, *V1)};

    // Plane of the triangle.
    const MATH_tdst_Vector N = Cross(ast_Edge[0], ast_Edge[1]);
    // Reach of the box along N. N is not normalised, but its length scales both sides of the
    // comparison alike.
    const float f_PlaneRadius =
        std::fabs(N.x) * h[0] + std::fabs(N.y) * h[1] + std::fabs(N.z) * h[2];
    if (std::fabs(Dot(N, v[0])) > f_PlaneRadius) return 0;

    // Box axes; skipped when the first vertex projects within 0.00001 of 0.
    for (int i = 0; i < 3; ++i) {
        const float p0 = Component(v[0], i), p1 = Component(v[1], i), p2 = Component(v[2], i);
        if (std::fabs(p0) <= 0.00001f) continue;
        // The triangle is rejected only if all three vertices are beyond the same face; touching
        // it is not enough.
        if (p0 > h[i] && p1 > h[i] && p2 > h[i]) return 0;
        if (p0 < -h[i] && p1 < -h[i] && p2 < -h[i]) return 0;
    }

    // Box axis i crossed with each edge. Two vertices share a projection: the
    // ones tested are V0 and the vertex off the edge (V1 for the edge V2 - V1).
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        for (int ie = 0; ie < 3; ++ie) {
            const MATH_tdst_Vector& E = ast_Edge[ie];
            // axis = e_i x E: component j is -E_k, component k is E_j.
            const float ej = Component(E, j), ek = Component(E, k);
            auto Project = [&](const MATH_tdst_Vector& p) {
                return -Component(p, j) * ek + Component(p, k) * ej;
            };
            const float f_P0 = Project(v[0]);
            // The two ends of an edge project to one value, so two projections cover all three
            // vertices: V2 completes the first edge, V1 the others.
            const float f_P1 = Project(ie == 0 ? v[2] : v[1]);
            if (std::fabs(f_P0) <= 0.00001f) continue;
            // The axis has no component along i, so h[i] does not contribute to the reach of the
            // box.
            const float f_Rad = h[j] * std::fabs(ek) + h[k] * std::fabs(ej);
            if (f_P0 > f_Rad && f_P1 > f_Rad) return 0;
            if (f_P0 < -f_Rad && f_P1 < -f_Rad) return 0;
        }
    }
    return 1;
}

void INT_ClosestPointOnTriangle(const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                                const MATH_tdst_Vector* V2, const MATH_tdst_Vector* N,
                                const MATH_tdst_Vector* X, MATH_tdst_Vector* pst_Out,
                                uint32_t* pul_Flag) {
    // X must lie in the plane of the triangle. If it is inside, it is its own closest point.
    if (INT_PointInTriangle(X, V0, V1, V2, N, nullptr)) {
        *pst_Out = *X;
        *pul_Flag = INT_Cul_ContactFace;
        return;
    }
    // Squared distances are enough for choosing the farthest vertex.
    const MATH_tdst_Vector D0 = Sub(*V0, *X), D1 = Sub(*V1, *X), D2 = Sub(*V2, *X);
    const float f_D0 = Dot(D0, D0), f_D1 = Dot(D1, D1), f_D2 = Dot(D2, D2);
    // The edge opposite the farthest vertex (ties keep the earlier vertex).
    const MATH_tdst_Vector *A = V1, *B = V2;
    uint32_t ul_Flag = INT_Cul_ContactEdge12;
    float f_Far = f_D0;
    if (f_D1 > f_Far) {
        f_Far = f_D1;
        A = V0;
        B = V2;
        ul_Flag = INT_Cul_ContactEdge20;
    }
    if (f_D2 > f_Far) {
        A = V0;
        B = V1;
        ul_Flag = INT_Cul_ContactEdge01;
    }
    // INT_ClosestPointOnSegment expects this difference ready made. It clamps to the ends, so the
    // result can be a corner while the flag still names the edge.
    const MATH_tdst_Vector st_AMinusP = Sub(*A, *X);
    INT_ClosestPointOnSegment(X, A, B, &st_AMinusP, pst_Out);
    *pul_Flag = ul_Flag;
}

// Returns 0 for no contact, 1 for the foot of the perpendicular from the centre, 2 for A when it
// is inside the sphere, and 3 for B when the centre projects beyond it. INT_SphereTriangleContact
// relies on 2 and 3 meaning an end point.
int INT_SegmentSphereClosest(const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                             const MATH_tdst_Vector* pst_Center, float f_Radius,
                             MATH_tdst_Vector* pst_Out) {
    const MATH_tdst_Vector AB = Sub(*B, *A);
    const float L = MATH_fNormVector(&AB);
    MATH_tdst_Vector u;
    MATH_NormalizeVector(&u, &AB);
    const MATH_tdst_Vector AC = Sub(*pst_Center, *A);
    const float m = Dot(AC, u);
    const float f_R2 = f_Radius * f_Radius;
    const float f_A2 = Dot(AC, AC);
    const bool b_AOutside = f_A2 > f_R2;

    // The centre is behind A and A is outside, so moving towards B only leads away from the
    // sphere.
    if (m < 0.0f && b_AOutside) return 0;
    const float d2 = f_A2 - m * m;
    if (d2 > f_R2) return 0;
    // The sphere is entered only after B, so the segment stops short of it.
    if (m - std::sqrt(f_R2 - d2) > L) return 0;
    if (m > L) {
        *pst_Out = *B;
        return 3;
    }
    // With A inside, A itself is the answer, even if the foot of the perpendicular lies further
    // along the segment.
    if (b_AOutside) {
        *pst_Out = AddScale(*A, u, m);
        return 1;
    }
    *pst_Out = *A;
    return 2;
}

int INT_SphereSphereContact(const MATH_tdst_Vector* pst_CenterA, float f_RadiusA,
                            const MATH_tdst_Vector* pst_CenterB, float f_RadiusB,
                            MATH_tdst_Vector* pst_Normal, MATH_tdst_Vector* pst_Contact) {
    if (!INT_SphereSphere(pst_CenterA, f_RadiusA, pst_CenterB, f_RadiusB)) return 0;
    // The normal points from B to A and the contact lies on the surface of B. With B at the
    // origin, A at (3,0,0) and both radii 2, the contact is (2,0,0). Neither output is touched on
    // a miss.
    const MATH_tdst_Vector st_BA = Sub(*pst_CenterA, *pst_CenterB);
    MATH_tdst_Vector st_N;
    MATH_NormalizeVector(&st_N, &st_BA);
    if (pst_Normal) *pst_Normal = st_N;
    if (pst_Contact) *pst_Contact = AddScale(*pst_CenterB, st_N, f_RadiusB);
    return 1;
}

int INT_SphereTriangleContact(const MATH_tdst_Vector* pst_Center, float f_Radius,
                              const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                              const MATH_tdst_Vector* V2, const MATH_tdst_Vector* N,
                              MATH_tdst_Vector* pst_Contact, uint32_t* pul_Flag) {
    // Face: the diameter along the normal crosses the triangle.
    const MATH_tdst_Vector st_Top = AddScale(*pst_Center, *N, f_Radius);
    // N must be a unit vector, so that the segment between the two points is exactly one diameter
    // long.
    const MATH_tdst_Vector st_Bottom = AddScale(*pst_Center, *N, -f_Radius);
    // The face test may fail without naming an edge, for instance when the plane is out of reach;
    // 0 then keeps the edge order valid.
    uint8_t uc_Failing = 0;
    if (INT_SegmentTriangle(&st_Top, &st_Bottom, V0, V1, V2, N, pst_Contact, &uc_Failing)) {
        *pul_Flag = INT_Cul_ContactFace;
        return 1;
    }

    // Edges, starting with the one the face test failed on.
    static constexpr int ai_Order[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
    const MATH_tdst_Vector* apst_V[4] = {V0, V1, V2, V0};
    for (int i : ai_Order[uc_Failing]) {
        MATH_tdst_Vector st_Point;
        const int i_Res =
            INT_SegmentSphereClosest(apst_V[i], apst_V[i + 1], pst_Center, f_Radius, &st_Point);
        // The first edge in contact wins, even if another is closer. For contact at an end of the
        // edge, the flag becomes the edge constant plus one.
        if (i_Res) {
            *pst_Contact = st_Point;
            *pul_Flag = aul_EdgeFlag[i] + (i_Res >= 2 ? 1u : 0u);
            return 1;
        }
    }
    return 0;
}

// The movement is centred on M and reaches R to either side along D, while r is the radius around
// the line through C along D. D and N must be unit vectors. Contact and flag describe the last
// point tried, even when 0 is returned.
int INT_SweptSphereTriangle(const MATH_tdst_Vector* M, float R, const MATH_tdst_Vector* C,
                            float r, const MATH_tdst_Vector* D, const MATH_tdst_Vector* V0,
                            const MATH_tdst_Vector* V1, const MATH_tdst_Vector* V2,
                            const MATH_tdst_Vector* N, MATH_tdst_Vector* pst_Contact,
                            uint32_t* pul_Flag) {
    const MATH_tdst_Vector S = AddScale(*M, *D, -R);
    const MATH_tdst_Vector E = AddScale(*M, *D, R);
    const MATH_tdst_Vector SE = Sub(E, S);
    const float f_NSE = Dot(*N, SE);
    // True when the movement runs against the normal; only the first of the two attempts requires
    // it.
    const bool b_Approaching = f_NSE < 0.0f && std::fabs(f_NSE) >= 0.00001f;

    MATH_tdst_Vector Q;
    uint32_t ul_Flag;
    if (f_NSE != 0.0f) {
        const float t = Dot(*N, Sub(*V0, S)) / f_NSE;
        // There is no upper limit on t here, since the distance of Q from M is checked against R
        // below.
        if (t > 0.0f) {
            // Where the line of the movement crosses the plane.
            const MATH_tdst_Vector X = AddScale(S, SE, t);
            INT_ClosestPointOnTriangle(V0, V1, V2, N, &X, &Q, &ul_Flag);
            *pst_Contact = Q;
            *pul_Flag = ul_Flag;
            const MATH_tdst_Vector QM = Sub(Q, *M);
            // DistanceToLine runs the line through Q, but as the direction is the same, this
            // equals the distance from Q to the line through C. On failure the second attempt
            // below still gets its chance.
            if (MATH_fNormVector(&QM) <= R && DistanceToLine(*C, Q, *D) <= r && b_Approaching) {
                return 1;
            }
        }
    }

    // The middle of the movement projected on the plane.
    const MATH_tdst_Vector X = AddScale(*M, *N, Dot(Sub(*V0, *M), *N));
    INT_ClosestPointOnTriangle(V0, V1, V2, N, &X, &Q, &ul_Flag);
    *pst_Contact = Q;
    *pul_Flag = ul_Flag;
    const MATH_tdst_Vector QM = Sub(Q, *M);
    // A point beyond R from the middle is out of reach of the movement, whatever its distance from
    // the line.
    if (MATH_fNormVector(&QM) > R) return 0;
    return DistanceToLine(*C, Q, *D) <= r;
}

int INT_MovingSphereAABBox(const MATH_tdst_Vector* C, float f_Radius,
                           const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                           const MATH_tdst_Vector* P, const MATH_tdst_Vector* D,
                           MATH_tdst_Vector* pst_Normal, MATH_tdst_Vector* pst_Contact,
                           uint32_t* pul_Flags) {
    if (D->x != 0.0f || D->y != 0.0f || D->z != 0.0f) {
        // The path of the centre against the box itself (not grown).
        const INT_tdst_Box st_Box{*pst_Min, *pst_Max};
        // The distance from P to C limits the ray, so D must be a unit vector for the path to end
        // at C.
        const MATH_tdst_Vector st_Path = Sub(*C, *P);
        MATH_tdst_Vector st_Hit;
        if (INT_RayAABBox(P, D, &st_Box, &st_Hit, MATH_fNormVector(&st_Path), nullptr)) {
            *pst_Contact = st_Hit;
            if (pul_Flags) *pul_Flags = INT_Cul_BoxAlongPath;
            // The face the point lies on; the last matching face wins.
            const struct {
                float f_Coord, f_Plane;
                MATH_tdst_Vector st_Normal;
            } ast_Faces[6] = {
                {st_Hit.x, pst_Max->x, {1.0f, 0.0f, 0.0f}},
                {st_Hit.y, pst_Max->y, {0.0f, 1.0f, 0.0f}},
                {st_Hit.z, pst_Max->z, {0.0f, 0.0f, 1.0f}},
                {st_Hit.x, pst_Min->x, {-1.0f, 0.0f, 0.0f}},
                {st_Hit.y, pst_Min->y, {0.0f, -1.0f, 0.0f}},
                {st_Hit.z, pst_Min->z, {0.0f, 0.0f, -1.0f}},
            };
            for (const auto& st_Face : ast_Faces) {
                // On a shared edge several faces match. The later entries win, so minimum faces
                // take precedence over maximum ones, and z over y over x.
                if (std::fabs(st_Face.f_Coord - st_Face.f_Plane) <= 0.00001f) {
                    *pst_Normal = st_Face.st_Normal;
                }
            }
            return 1;
        }
    }

    // Fallback when the path finds nothing: does the sphere at C overlap the box? The closest
    // point is written to pst_Contact even on a miss.
    if (!INT_SphereAABBoxClosest(C, f_Radius, pst_Min, pst_Max, pst_Contact)) return 0;
    if (pul_Flags) *pul_Flags = INT_Cul_BoxOverlap;
    *pst_Normal = Sub(*C, *pst_Contact);
    // A centre inside the box is its own closest point, so no direction exists and 0 is returned,
    // with contact and flag already written.
    if (MATH_IsNullVector(pst_Normal)) return 0;
    MATH_NormalizeVector(pst_Normal, pst_Normal);
    return 1;
}

int INT_MovingSphereCylinder(const MATH_tdst_Vector* C, float s, const MATH_tdst_Vector* K,
                             float k, float h, const MATH_tdst_Vector* P,
                             const MATH_tdst_Vector* D, MATH_tdst_Vector* pst_Normal,
                             MATH_tdst_Vector* pst_Contact, uint32_t* pul_Flags) {
    static const MATH_tdst_Vector st_Up{0.0f, 0.0f, 1.0f};
    // The path from P to C limits the ray, as in INT_MovingSphereAABBox, and K is the middle of an
    // upright cylinder. The cylinder is not grown by s, so this finds the centre's own crossing.
    const MATH_tdst_Vector st_Path = Sub(*C, *P);
    if (INT_RayCylinder(P, D, K, &st_Up, k, h, MATH_fNormVector(&st_Path), nullptr, pst_Contact,
                        nullptr)) {
        // Entry along the path: horizontal normal from the axis.
        const MATH_tdst_Vector st_Side{pst_Contact->x - K->x, pst_Contact->y - K->y, 0.0f};
        if (MATH_IsNullVector(&st_Side)) {
            *pst_Normal = st_Up;
        } else {
            MATH_NormalizeVector(pst_Normal, &st_Side);
        }
    } else {
        // Without a crossing, the position at C is tested by height and by horizontal distance. On
        // these misses pst_Contact may already have been changed by INT_RayCylinder.
        if (std::fabs(C->z - K->z) > s + h) return 0;
        const float dx = C->x - K->x, dy = C->y - K->y;
        const float f_Horiz = std::sqrt(dx * dx + dy * dy);
        if (f_Horiz > s + k) return 0;

        // A centre on the axis has no horizontal direction, and f_Horiz would be a zero divisor in
        // the next branch. The normal is vertical instead, pointing down when both heights are
        // equal.
        if (dx == 0.0f && dy == 0.0f) {
            const float f_Sign = C->z > K->z ? 1.0f : -1.0f;
            *pst_Normal = {0.0f, 0.0f, f_Sign};
            *pst_Contact = {K->x, K->y, C->z + k * f_Sign};
        } else if (C->z >= K->z - h && C->z <= K->z + h) {
            // Beside the side, at the centre's height.
            *pst_Normal = {dx / f_Horiz, dy / f_Horiz, 0.0f};
            *pst_Contact = {K->x + k * pst_Normal->x, K->y + k * pst_Normal->y, C->z};
        } else {
            // Above or below: towards the rim of the nearer end.
            const float Z = C->z > K->z ? K->z + h : K->z - h;
            const MATH_tdst_Vector st_End{K->x, K->y, Z};
            // The normal runs from the centre of the end to C, and its horizontal part leads to
            // the rim. With K at the origin, k = 2, h = 1, s = 2 and C = (2,0,3), the normal is
            // (0.707,0,0.707) and the contact (2,0,1).
            const MATH_tdst_Vector st_ToC = Sub(*C, st_End);
            MATH_NormalizeVector(pst_Normal, &st_ToC);
            MATH_tdst_Vector st_Horiz{pst_Normal->x, pst_Normal->y, 0.0f};
            // The horizontal part cannot be null here, as a centre on the axis was handled above.
            MATH_NormalizeVector(&st_Horiz, &st_Horiz);
            *pst_Contact = AddScale(st_End, st_Horiz, k);
        }
    }
    if (pul_Flags) *pul_Flags = INT_Cul_Cylinder;
    return 1;
}
