#pragma once
// Geometric intersection and contact tests between points, rays, segments,
// spheres, boxes, rectangles, planes, cones, vertical cylinders and triangles.
//
// Every test is a pure function of its arguments: no state, no allocation.
// Conventions the collision code relies on:
// - the world is z up; a vertical cylinder spans centre.z - half height to
//   centre.z + half height;
// - tests answer 1 (overlap, hit) or 0 unless a comment says otherwise;
// - optional outputs are written only through non-null pointers;
// - a ray that starts inside a volume reports the distance -1;
// - distances are in units of the direction's length, segment parameters run
//   from 0 at the start to 1 at the end.
// Main thread (the collision step, queries and ray casts); nothing here
// touches shared data, so any thread may call it.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// Axis-aligned box record: minimum corner, then maximum corner.
struct INT_tdst_Box {
    MATH_tdst_Vector st_Min;
    MATH_tdst_Vector st_Max;
};
static_assert(sizeof(INT_tdst_Box) == 24);

// Oriented box record: centre, three unit axes, half extents along them.
struct INT_tdst_OrientedBox {
    MATH_tdst_Vector st_Center;
    MATH_tdst_Vector st_Axis1;
    MATH_tdst_Vector st_Axis2;
    MATH_tdst_Vector st_Axis3;
    MATH_tdst_Vector st_HalfExtents;
};
static_assert(sizeof(INT_tdst_OrientedBox) == 60);

// Rectangle record: corner, plane normal, two edges from the corner (taken as
// perpendicular).
struct INT_tdst_Rectangle {
    MATH_tdst_Vector st_Corner;
    MATH_tdst_Vector st_Normal;
    MATH_tdst_Vector st_Edge1;
    MATH_tdst_Vector st_Edge2;
};
static_assert(sizeof(INT_tdst_Rectangle) == 48);

// Plane record: the points p with normal . p = distance.
struct INT_tdst_Plane {
    float f_Nx, f_Ny, f_Nz;
    float f_Distance;
};

// Sphere record: centre, radius.
struct INT_tdst_Sphere {
    MATH_tdst_Vector st_Center;
    float f_Radius;
};
static_assert(sizeof(INT_tdst_Sphere) == 16);

// Triangle contact flags: face, edges, and an edge's flag plus 1 for a corner
// found on that edge.
inline constexpr uint32_t INT_Cul_ContactFace = 1;
inline constexpr uint32_t INT_Cul_ContactEdge01 = 2;  // V0 to V1, edge index 0
inline constexpr uint32_t INT_Cul_ContactEdge12 = 8;  // V1 to V2, edge index 1
inline constexpr uint32_t INT_Cul_ContactEdge20 = 4;  // V2 to V0, edge index 2

// Flag words of the moving-sphere tests: shape in the high bits (0x100
// sphere, 0x200 box, 0x400 cylinder), way of contact in the low bits (0x10
// reached along the path of the centre, 0x20 static overlap).
inline constexpr uint32_t INT_Cul_BoxAlongPath = 0x210;
inline constexpr uint32_t INT_Cul_BoxOverlap = 0x220;
inline constexpr uint32_t INT_Cul_Cylinder = 0x420;

// ---------------------------------------------------------------------------
// Points and boxes

// Bounds inclusive.
int INT_PointInBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                   const MATH_tdst_Vector* pst_Point);
// The point transformed by M, then tested against the box.
int INT_PointInTransformedBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                              const MATH_tdst_Vector* pst_Point, const MATH_tdst_Matrix* M);
// The point brought into M's frame (inverse transform), then tested.
int INT_PointInOrientedBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                           const MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Point);
// Strictly closer than the radius (a point on the surface is outside).
int INT_PointInSphere(const MATH_tdst_Vector* pst_Center, float f_Radius,
                      const MATH_tdst_Vector* pst_Point);
// Touching boxes overlap.
int INT_AABBoxesOverlap(const MATH_tdst_Vector* pst_MinA, const MATH_tdst_Vector* pst_MaxA,
                        const MATH_tdst_Vector* pst_MinB, const MATH_tdst_Vector* pst_MaxB);
// Separating axes (15); touching boxes do not overlap.
int INT_AABBoxOrientedBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                          const MATH_tdst_Vector* pst_Center, const MATH_tdst_Vector* pst_Axis1,
                          const MATH_tdst_Vector* pst_Axis2, const MATH_tdst_Vector* pst_Axis3,
                          const MATH_tdst_Vector* pst_HalfExtents);
// The second box (local min and max) placed by M, scale factors included.
int INT_AABBoxTransformedBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                             const MATH_tdst_Vector* pst_LocalMin,
                             const MATH_tdst_Vector* pst_LocalMax, const MATH_tdst_Matrix* M);

// ---------------------------------------------------------------------------
// Spheres and cylinders

// Strict: spheres that exactly touch do not overlap.
int INT_SphereSphere(const MATH_tdst_Vector* pst_CenterA, float f_RadiusA,
                     const MATH_tdst_Vector* pst_CenterB, float f_RadiusB);
// Against the box grown by the radius per axis (corners included).
int INT_SphereAABBoxOverlap(const MATH_tdst_Vector* pst_Center, float f_Radius,
                            const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max);
// True distance: radius^2 strictly greater than the squared distance to the box.
int INT_SphereAABBox(const MATH_tdst_Vector* pst_Center, float f_Radius,
                     const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max);
// As INT_SphereAABBox; the closest box point is written also on a miss.
int INT_SphereAABBoxClosest(const MATH_tdst_Vector* pst_Center, float f_Radius,
                            const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                            MATH_tdst_Vector* pst_Closest);
// Sphere against the infinite cone of apex, unit axis and half angle (radians).
int INT_SphereCone(const MATH_tdst_Vector* pst_Center, float f_Radius,
                   const MATH_tdst_Vector* pst_Apex, const MATH_tdst_Vector* pst_Axis,
                   float f_Unused, float f_HalfAngle);
int INT_CylinderCylinder(const MATH_tdst_Vector* pst_CenterA, float f_RadiusA,
                         float f_HalfHeightA, const MATH_tdst_Vector* pst_CenterB,
                         float f_RadiusB, float f_HalfHeightB);
int INT_CylinderSphere(const MATH_tdst_Vector* pst_CylCenter, float f_CylRadius,
                       float f_CylHalfHeight, const MATH_tdst_Vector* pst_SphCenter,
                       float f_SphRadius);
// Vertical cylinder against a box. The vertical limit bounds the distance
// between the cylinder's centre and the box's middle height; callers pass the
// cylinder's half height.
int INT_CylinderAABBox(const MATH_tdst_Vector* pst_Center, float f_Radius, float f_VerticalLimit,
                       const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max);

// ---------------------------------------------------------------------------
// Rays, segments, planes

// 0 miss; 1 origin inside (hit point = origin, distance -1); else 1 + the
// entry face's axis (2 x, 3 y, 4 z). The distance may be written on a miss
// found at the last step.
int INT_RayAABBox(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                  const INT_tdst_Box* pst_Box, MATH_tdst_Vector* pst_Hit, float f_MaxDist,
                  float* pf_Dist);
// Unit direction. Origin inside: 1 with distance -1 and no hit point. The
// distance is written before the maximum is applied.
int INT_RaySphere(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                  const INT_tdst_Sphere* pst_Sphere, MATH_tdst_Vector* pst_Hit, float f_MaxDist,
                  float* pf_Dist);
// First entry of the ray into the infinite cylinder of the unit axis through
// the base point, accepted when its axial coordinate lies within +-half
// height. A ray along the axis or starting inside never hits. The hit point is
// cleared first; distance and hit point are written before the height check.
int INT_RayCylinder(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                    const MATH_tdst_Vector* pst_Base, const MATH_tdst_Vector* pst_Axis,
                    float f_Radius, float f_HalfHeight, float f_MaxDist, float* pf_Dist,
                    MATH_tdst_Vector* pst_Hit, float* pf_Axial);
// The same with the cylinder spanning 0..height from the base point.
int INT_RayCylinderFromBase(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                            const MATH_tdst_Vector* pst_Base, const MATH_tdst_Vector* pst_Axis,
                            float f_Radius, float f_Height, float f_MaxDist, float* pf_Dist,
                            MATH_tdst_Vector* pst_Hit, float* pf_Axial);
// Number of crossings (0, 1, 2) of segment AB with the sphere's surface. With
// two, the first is the exit and the second the entry; with one it is the
// crossing inside the segment.
int INT_SegmentSphere(const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                      const MATH_tdst_Vector* pst_Center, float f_Radius, float* pf_T1,
                      float* pf_T2, MATH_tdst_Vector* pst_P1, MATH_tdst_Vector* pst_P2);
// Segment from start along vector (end - start) against an oriented box.
int INT_SegmentOrientedBox(const MATH_tdst_Vector* pst_Start, const MATH_tdst_Vector* pst_Vec,
                           const INT_tdst_OrientedBox* pst_Box);
// Crossing of the rectangle: the corner's two edges count, the far two do not.
int INT_SegmentRectangle(const MATH_tdst_Vector* pst_Start, const MATH_tdst_Vector* pst_Vec,
                         const INT_tdst_Rectangle* pst_Rect);
// Segment from A along d against the plane through P of normal n; ends included.
int INT_SegmentPlaneHit(const MATH_tdst_Vector* A, const MATH_tdst_Vector* d,
                        const MATH_tdst_Vector* P, const MATH_tdst_Vector* n,
                        MATH_tdst_Vector* pst_Hit);
// The segment from start along dir against the plane: the hit parameter in
// 0..1, or -1 when the segment does not reach the plane or runs along it.
float INT_SegmentPlane(const MATH_tdst_Vector* start, const MATH_tdst_Vector* dir, const INT_tdst_Plane* plane);
// Point of segment AB nearest to P (A for a zero-length segment); pst_AMinusP
// is A - P, which callers have at hand.
void INT_ClosestPointOnSegment(const MATH_tdst_Vector* P, const MATH_tdst_Vector* A,
                               const MATH_tdst_Vector* B, const MATH_tdst_Vector* pst_AMinusP,
                               MATH_tdst_Vector* pst_Out);

// ---------------------------------------------------------------------------
// Box helpers

// Corner k = centre + s1 e1 u1 + s2 e2 u2 + s3 e3 u3 with signs (-,-,-),
// (+,-,-), (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+).
void INT_OrientedBoxCorners(MATH_tdst_Vector* pst_Corners, const INT_tdst_OrientedBox* pst_Box);
// Axis-aligned bounds written MAXIMUM corner first, minimum corner second.
void INT_OrientedBoxBounds(MATH_tdst_Vector* pst_Bounds, const INT_tdst_OrientedBox* pst_Box);
void INT_RectangleBounds(MATH_tdst_Vector* pst_Bounds, const INT_tdst_Rectangle* pst_Rect);

// ---------------------------------------------------------------------------
// Triangles (normal N: the stored unit face normal, never recomputed)

// The point (assumed in the plane) lies inside; on 0 the index of the failing
// edge (0 V0V1, 1 V1V2, 2 V2V0) is written. A point on an edge is inside when
// the normal's dominant component is positive.
int INT_PointInTriangle(const MATH_tdst_Vector* P, const MATH_tdst_Vector* V0,
                        const MATH_tdst_Vector* V1, const MATH_tdst_Vector* V2,
                        const MATH_tdst_Vector* N, uint8_t* puc_FailingEdge);
// Segment AB crossing the plane strictly between its ends, at a point inside
// the triangle. The crossing point is written whenever the plane is crossed.
int INT_SegmentTriangle(const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                        const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                        const MATH_tdst_Vector* V2, const MATH_tdst_Vector* N,
                        MATH_tdst_Vector* pst_Cross, uint8_t* puc_FailingEdge);
// Two-sided. With b_SkipDistance set the distance is not computed and a
// triangle behind the origin counts; otherwise it must lie ahead (no maximum:
// callers compare the distance with their own).
int INT_RayTriangle(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                    const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                    const MATH_tdst_Vector* V2, float* pf_Dist, MATH_tdst_Vector* pst_Hit,
                    int b_SkipDistance);
// A vertex on the surface counts; a closest edge or face point exactly at the
// radius does not. A degenerate triangle with no vertex inside answers 0.
int INT_SphereTriangle(const MATH_tdst_Vector* pst_Center, float f_Radius,
                       const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                       const MATH_tdst_Vector* V2);
int INT_TriangleAABBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                       const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                       const MATH_tdst_Vector* V2);
// X in the triangle's plane: X itself with the face flag when inside, else the
// nearest point of the edge opposite the vertex farthest from X, with that
// edge's flag (not always the true nearest edge).
void INT_ClosestPointOnTriangle(const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                                const MATH_tdst_Vector* V2, const MATH_tdst_Vector* N,
                                const MATH_tdst_Vector* X, MATH_tdst_Vector* pst_Out,
                                uint32_t* pul_Flag);
// 0 no contact; 1 a point inside the segment (the foot from the centre);
// 2 the start point; 3 the end point.
int INT_SegmentSphereClosest(const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                             const MATH_tdst_Vector* pst_Center, float f_Radius,
                             MATH_tdst_Vector* pst_Out);
// When the spheres overlap: normal from B's centre towards A's (null when the
// centres coincide), contact point on B's surface along it.
int INT_SphereSphereContact(const MATH_tdst_Vector* pst_CenterA, float f_RadiusA,
                            const MATH_tdst_Vector* pst_CenterB, float f_RadiusB,
                            MATH_tdst_Vector* pst_Normal, MATH_tdst_Vector* pst_Contact);
// Face contact (flag 1) where the diameter along N crosses the triangle, else
// the first touching edge, starting with the edge that failed the face test
// (its flag, plus 1 at a corner). On 0 the flag is left as it was.
int INT_SphereTriangleContact(const MATH_tdst_Vector* pst_Center, float f_Radius,
                              const MATH_tdst_Vector* V0, const MATH_tdst_Vector* V1,
                              const MATH_tdst_Vector* V2, const MATH_tdst_Vector* N,
                              MATH_tdst_Vector* pst_Contact, uint32_t* pul_Flag);
// Sphere of radius r now at C, moving along unit D; M and R bound the whole
// movement. Contact point and flag are those of the last triangle point
// examined, written on both answers.
int INT_SweptSphereTriangle(const MATH_tdst_Vector* M, float R, const MATH_tdst_Vector* C,
                            float r, const MATH_tdst_Vector* D, const MATH_tdst_Vector* V0,
                            const MATH_tdst_Vector* V1, const MATH_tdst_Vector* V2,
                            const MATH_tdst_Vector* N, MATH_tdst_Vector* pst_Contact,
                            uint32_t* pul_Flag);
// Sphere moved from P to C along unit D (null when still). Contact where the
// path of the centre enters the box (flag word 0x210), else the static overlap
// (0x220) unless the centre lies inside the box. When the path starts inside
// the box the normal may be left as the caller set it.
int INT_MovingSphereAABBox(const MATH_tdst_Vector* C, float f_Radius,
                           const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                           const MATH_tdst_Vector* P, const MATH_tdst_Vector* D,
                           MATH_tdst_Vector* pst_Normal, MATH_tdst_Vector* pst_Contact,
                           uint32_t* pul_Flags);
// Sphere moved from P to C along unit D against a vertical cylinder (flag word
// 0x420). An entry found along the path always has a horizontal normal.
int INT_MovingSphereCylinder(const MATH_tdst_Vector* C, float f_SphereRadius,
                             const MATH_tdst_Vector* pst_CylCenter, float f_CylRadius,
                             float f_CylHalfHeight, const MATH_tdst_Vector* P,
                             const MATH_tdst_Vector* D, MATH_tdst_Vector* pst_Normal,
                             MATH_tdst_Vector* pst_Contact, uint32_t* pul_Flags);

// The triangle P, Q, R touches the axis-aligned box (boundary included): the
// outcode triangle-cube test, taken from the unit cube to the box.
int INT_TriangleBoxClassify(const MATH_tdst_Vector* P, const MATH_tdst_Vector* Q, const MATH_tdst_Vector* R,
                            const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max);
