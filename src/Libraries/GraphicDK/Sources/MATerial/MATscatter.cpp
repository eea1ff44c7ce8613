// The scatter layer mode: a layer whose texture is a texture description
// covers its element's triangles with one small quad per texel of a 32 x 32
// grid over the texture coordinates, placed on the surface, jittered by fixed
// tables, sized by the description and faded with the distance from the
// camera. The quads go to the driver one by one (requests 18, 19, 20).
// Everything lives on the stack or in static tables: no allocation.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

namespace {

// Turns one textured element into small quads, working in the space of the mesh points.
// MTL_ScatterLayer moves the camera into that space, fills a context on the stack and feeds it
// triangle by triangle to MTL_ScatterTriangle. That function builds three vertices in the
// context's pool, solves for the texel gradients, cuts the triangle with MTL_SplitPolygon and
// passes the pieces to MTL_ScatterRasterise, which finds both ends of each grid row for
// MTL_ScatterSpan to emit. Gradients, quad size and pool slots in the context belong to the
// current triangle, so the later stages rely on the earlier ones having run. The static tables
// must be filled before the first triangle.
constexpr int kGrid = 32;
constexpr float kNearest = 0.01f;

// Description flags.
enum : uint16_t {
    // Without this bit the far vertices still get their weight, but it then shows only through
    // kSizeByWeight.
    kFadeColour = 0x01,
    kSizeByWeight = 0x02,
    kSizeByAlpha = 0x08,
    kPremultiplied = 0x10,
    // A mask rather than a single flag: it covers kSizeByAlpha, kPremultiplied and bit 0x20, and
    // one of them is enough to let a nearly transparent triangle be dropped.
    kAlphaSkips = 0x38,
    kUnscaledSize = 0x40,
    kInSurface = 0x100,
};
// Layer flags that lift the clamps of rows and columns.
constexpr uint32_t kFreeRows = 0x01, kFreeColumns = 0x02;

// T1 and T2 hold values from -0.05 to 0.05 and shift a quad, T3 holds -0.5 to 0.5 and varies its
// size, and Byte maps 0-255 to 0-1.
float T1[256], T2[256], T3[256], Byte[256];
bool g_TablesFilled = false;

// Runs once per process. The jitter must not change between frames, or the quads would jump about,
// so the random values are drawn a single time and looked up afterwards.
void FillTables() {
    if (g_TablesFilled) return;
    g_TablesFilled = true;
    for (int k = 0; k < 128; ++k) {
        T1[k] = (static_cast<float>(std::rand() & 0xFF) / 255.0f - 0.5f) * 0.1f;
        T2[k] = (static_cast<float>(std::rand() & 0xFF) / 255.0f - 0.5f) * 0.1f;
        T3[k] = static_cast<float>(std::rand() & 0xFF) / 255.0f - 0.5f;
    }
    // The upper half mirrors the lower one: entry 128 copies 127 and entry 255 copies 0. Any index
    // from 0 to 255 is therefore valid.
    for (int k = 0; k < 128; ++k) {
        T1[128 + k] = T1[127 - k];
        T2[128 + k] = T2[127 - k];
        T3[128 + k] = T3[127 - k];
    }
    for (int k = 0; k < 256; ++k) Byte[k] = static_cast<float>(k) / 255.0f;
}

// The description keeps its parameters as 32-bit words holding float bits, so the bits are
// reinterpreted, not converted.
float Param(const uint32_t& word) { return std::bit_cast<float>(word); }

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged, which avoids a division by zero.
MATH_tdst_Vector Unit(const MATH_tdst_Vector& v) {
    const float n = std::sqrt(Dot(v, v));
    return n > 0.0f ? Scale(v, 1.0f / n) : v;
}
// Views the first three floats of a vertex as a vector, so f_X, f_Y and f_Z must stay adjacent and
// in this order.
MATH_tdst_Vector& Position(MTL_tdst_ScatterVertex& v) { return *reinterpret_cast<MATH_tdst_Vector*>(&v.f_X); }

// The colour of one vertex as the description and blend mode want it.
void SetColour(MTL_tdst_ScatterVertex& v, uint32_t argb, bool premultiply) {
    const float a = static_cast<float>(argb >> 24);
    float r = static_cast<float>((argb >> 16) & 0xFF), g = static_cast<float>((argb >> 8) & 0xFF),
          b = static_cast<float>(argb & 0xFF);
    const float m = premultiply ? Byte[argb >> 24] : 1.0f;
    v.f_Red = r * m * 0.9f + 0.05f;
    v.f_Green = g * m * 0.9f + 0.05f;
    v.f_Blue = b * m * 0.9f + 0.05f;
    v.f_Alpha = a * 0.9f + 0.05f;
}

// Interpolated channels may stray slightly outside the byte range, so they are clamped before the
// fraction is cut off.
uint8_t ToByte(float c) { return static_cast<uint8_t>(std::clamp(c, 0.0f, 255.0f)); }

}  // namespace

// This and the three functions below walk the vertex as a plain array of its first 11 floats, so
// position, weight, colour, texture coordinates and distance change together and ul_Spare is left
// as it was. A field added before ul_Spare needs MTL_C_ScatterFloats to follow. Since each element
// is read before it is written, out may be the same vertex as an input.
void MTL_VertexAxpy(MTL_tdst_ScatterVertex* out, const MTL_tdst_ScatterVertex* a, float t,
                    const MTL_tdst_ScatterVertex* b) {
    const float* pa = &a->f_X;
    const float* pb = &b->f_X;
    float* po = &out->f_X;
    for (int i = 0; i < MTL_C_ScatterFloats; ++i) po[i] = pa[i] * t + pb[i];
}

void MTL_VertexSlope(MTL_tdst_ScatterVertex* out, const MTL_tdst_ScatterVertex* a, const MTL_tdst_ScatterVertex* b,
                     float t) {
    const float* pa = &a->f_X;
    const float* pb = &b->f_X;
    float* po = &out->f_X;
    for (int i = 0; i < MTL_C_ScatterFloats; ++i) po[i] = (pb[i] - pa[i]) * t;
}

// For one float with a = 2, b = 6, t = 0.5, c = 1 and s = 3 the result is (4 - 1) x 3 = 9.
void MTL_VertexLerpOffset(MTL_tdst_ScatterVertex* out, const MTL_tdst_ScatterVertex* a,
                          const MTL_tdst_ScatterVertex* b, float t, const MTL_tdst_ScatterVertex* c, float s) {
    const float* pa = &a->f_X;
    const float* pb = &b->f_X;
    const float* pc = &c->f_X;
    float* po = &out->f_X;
    for (int i = 0; i < MTL_C_ScatterFloats; ++i) po[i] = (pa[i] + (pb[i] - pa[i]) * t - pc[i]) * s;
}

void MTL_VertexLerp(MTL_tdst_ScatterVertex* out, const MTL_tdst_ScatterVertex* a, const MTL_tdst_ScatterVertex* b,
                    float t) {
    const float* pa = &a->f_X;
    const float* pb = &b->f_X;
    float* po = &out->f_X;
    for (int i = 0; i < MTL_C_ScatterFloats; ++i) po[i] = pa[i] + (pb[i] - pa[i]) * t;
}

// Walks the outline once, so both lists keep the corner order. The lists hold pointers, not
// copies: a weight written here is seen through every list sharing that vertex. The output lists
// must not be the input list, and the counts in l_NbNear and l_NbFar are overwritten by the next
// call.
void MTL_SplitPolygon(MTL_tdst_ScatterContext* c, MTL_tdst_ScatterVertex** near_list,
                      MTL_tdst_ScatterVertex** far_list, MTL_tdst_ScatterVertex** vertices, int count, float threshold,
                      float fade) {
    int n_near = 0, n_far = 0;
    for (int i = 0; i < count; ++i) {
        MTL_tdst_ScatterVertex* a = vertices[i];
        MTL_tdst_ScatterVertex* b = vertices[(i + 1) % count];
        const bool a_near = a->f_Distance <= threshold;
        if (a_near) {
            if (n_near < MTL_C_ScatterPolygon) near_list[n_near++] = a;
        } else {
            // With a fade of 0 this resets the weight to 1, which is what the pure clipping calls
            // want.
            a->f_Weight = 1.0f - fade * (a->f_Distance - threshold);
            if (n_far < MTL_C_ScatterPolygon) far_list[n_far++] = a;
        }
        const bool b_near = b->f_Distance <= threshold;
        // The two ends lie on different sides of the threshold, so their distances differ and the
        // division below cannot be by zero.
        if (a_near != b_near) {
            // The crossing joins both parts; spare vertices cycle through the
            // upper half of the pool.
            MTL_tdst_ScatterVertex* x = &c->ast_Pool[c->l_NextSpare];
            // A convex polygon yields at most two crossings per split, and a triangle passes
            // through at most seven splits, so 14 of the 16 spare slots suffice and no crossing
            // still in use is overwritten.
            c->l_NextSpare = c->l_NextSpare >= 31 ? 16 : c->l_NextSpare + 1;
            const float t = (threshold - a->f_Distance) / (b->f_Distance - a->f_Distance);
            MTL_VertexLerp(x, a, b, t);
            // Set exactly, because rounding in the interpolation could leave the crossing a little
            // off the threshold and a later split reads this distance again.
            x->f_Distance = threshold;
            x->f_Weight = 1.0f;
            if (n_near < MTL_C_ScatterPolygon) near_list[n_near++] = x;
            if (n_far < MTL_C_ScatterPolygon) far_list[n_far++] = x;
        }
    }
    c->l_NbNear = n_near;
    c->l_NbFar = n_far;
}

void MTL_ScatterSpan(MTL_tdst_ScatterContext* c, int row, const MTL_tdst_ScatterVertex* left,
                     const MTL_tdst_ScatterVertex* right) {
    const TextureDescription* d = c->pst_Description;
    const uint16_t flags = d->uw_Word12;
    const float jitter = Param(d->aul_Params[3]);
    const float variation = Param(d->aul_Params[4]);
    const float normal_jitter = Param(d->aul_Params2[1]);
    int first = static_cast<int>(std::ceil(left->f_U));
    int last = static_cast<int>(std::floor(right->f_U));
    // Unless the layer lifts it, the clamp keeps columns 0 to 32; both borders of the grid count.
    if (!(c->ul_LayerFlags & kFreeColumns)) {
        first = std::max(first, 0);
        last = std::min(last, kGrid);
    }
    const float width = right->f_U - left->f_U;
    for (int u = first; u <= last; ++u) {
        MTL_tdst_ScatterVertex v;
        // A span of zero width, as where a row only touches a corner, takes the left end as it is.
        MTL_VertexLerp(&v, left, right, width > 0.0f ? (static_cast<float>(u) - left->f_U) / width : 0.0f);
        // The index depends on row and column alone, so a texel keeps its jitter from frame to
        // frame. Row 5, column 3 gives 32 + 2 + 1 + 3 = 38, and 38 xor 5 = 35. The final mask
        // keeps the index within the tables, also for negative columns.
        const int index = (((1 << (row & 15)) + ((row >> 1) & 15) + ((row >> 2) & 7) + u) ^ (row & 0xFF)) & 0xFF;
        MATH_tdst_Vector centre = Position(v);
        // The gradients are the steps of one texel, so the shift scales with the mapping: a jitter
        // of 1 moves the quad by at most 0.05 texel along each direction.
        centre = Add(centre, Scale(c->st_GradV, T1[index] * jitter));
        centre = Add(centre, Scale(c->st_GradU, T2[index] * jitter));
        // The absolute value makes the push along the normal take the sign of the parameter for
        // every quad, so they do not scatter to both sides of the surface.
        centre = Add(centre, Scale(c->st_FirstNormal, std::fabs(T2[index]) * normal_jitter));
        float size = c->f_QuadSize;
        if (flags & kSizeByWeight) size *= v.f_Weight;
        if (flags & kSizeByAlpha) size *= v.f_Alpha / 255.0f;
        // T3 reaches 0.5 either way, so a variation of 1 gives sizes from half to one and a half
        // times the nominal one.
        size *= T3[index] * variation + 1.0f;
        if (size == 0.0f) continue;
        MTL_tdst_ScatterQuad q;
        q.ul_Color = uint32_t{ToByte(v.f_Alpha)} << 24 | uint32_t{ToByte(v.f_Red)} << 16 |
                     uint32_t{ToByte(v.f_Green)} << 8 | ToByte(v.f_Blue);
        // The camera axes have unit length, so there size is half the quad's side in point units;
        // the gradients are not normalised, so in the surface size counts in texel steps.
        const MATH_tdst_Vector a = (flags & kInSurface) ? c->st_GradU : c->st_Right;
        const MATH_tdst_Vector b = (flags & kInSurface) ? c->st_GradV : c->st_Up;
        // The corners run around the outline: a + b, a - b, -a - b, -a + b.
        q.ast_Corner[0] = Add(centre, Scale(Add(a, b), size));
        q.ast_Corner[1] = Add(centre, Scale(Sub(a, b), size));
        q.ast_Corner[2] = Sub(centre, Scale(Add(a, b), size));
        q.ast_Corner[3] = Add(centre, Scale(Sub(b, a), size));
        // The quad lives on this loop's stack, so the driver has to use or copy it before the
        // request returns.
        c->pst_Display->st_Driver.pfn_Request(MTL_C_Request_ScatterQuad, reinterpret_cast<uintptr_t>(&q));
        ++c->l_NbQuads;
    }
}

// Scans whole rows from the smallest to the largest V, with the same 0 to 32 clamp as the columns.
// The polygon must be convex, since each row is drawn as a single span.
void MTL_ScatterRasterise(MTL_tdst_ScatterContext* c, MTL_tdst_ScatterVertex** polygon, int count) {
    if (count < 3) return;
    float top = polygon[0]->f_V, bottom = polygon[0]->f_V;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, polygon[i]->f_V);
        bottom = std::max(bottom, polygon[i]->f_V);
    }
    int first = static_cast<int>(std::ceil(top));
    int last = static_cast<int>(std::floor(bottom));
    if (!(c->ul_LayerFlags & kFreeRows)) {
        first = std::max(first, 0);
        last = std::min(last, kGrid);
    }
    for (int row = first; row <= last; ++row) {
        const float v = static_cast<float>(row);
        // The polygon is convex: the row meets its outline at a left and a
        // right end, found on the edges that span the row.
        MTL_tdst_ScatterVertex ends[2];
        int found = 0;
        for (int i = 0; i < count; ++i) {
            const MTL_tdst_ScatterVertex* a = polygon[i];
            const MTL_tdst_ScatterVertex* b = polygon[(i + 1) % count];
            // Edges lying along a row are skipped; they would divide by zero, and their neighbours
            // supply the same end points.
            if (a->f_V == b->f_V || v < std::min(a->f_V, b->f_V) || v > std::max(a->f_V, b->f_V)) continue;
            MTL_tdst_ScatterVertex step, at;
            MTL_VertexSlope(&step, a, b, (v - a->f_V) / (b->f_V - a->f_V));
            MTL_VertexAxpy(&at, a, 1.0f, &step);
            // A row through a corner meets two edges at the same point. Later hits therefore widen
            // the pair instead of being ignored, and the swap keeps ends[0] on the left, as the
            // span expects.
            if (found < 2) {
                ends[found++] = at;
            } else if (at.f_U < ends[0].f_U) {
                ends[0] = at;
            } else if (at.f_U > ends[1].f_U) {
                ends[1] = at;
            }
            if (found == 2 && ends[1].f_U < ends[0].f_U) std::swap(ends[0], ends[1]);
        }
        if (found == 2) MTL_ScatterSpan(c, row, &ends[0], &ends[1]);
    }
}

// Leaves without drawing on an index out of range, a nearly invisible triangle, a degenerate or
// overly stretched mapping, or a triangle wholly outside the view or the distance bands.
void MTL_ScatterTriangle(MTL_tdst_ScatterContext* c, const uint16_t points[3], const uint16_t uvs[3]) {
    const TextureDescription* d = c->pst_Description;
    const uint16_t flags = d->uw_Word12;
    const MeshRecord* m = c->pst_Mesh;
    DSP_tdst_WorkBuffer* w = c->pst_Display->pst_WorkBuffer;
    const uint32_t blend = (c->ul_LayerFlags >> MTL_C_Layer_BlendShift) & 0xF;
    const bool premultiply = (flags & kPremultiplied) && blend >= 4;
    // Lifts the points along their normals before anything is measured, so gradients, clipping and
    // distances all refer to the lifted surface.
    const float push = Param(d->aul_Params[1]) * 0.1f;
    uint32_t colours_or = 0;
    c->l_NextSpare = 16;
    for (int k = 0; k < 3; ++k) {
        const uint16_t p = points[k];
        if (p >= m->l_NbPoints) return;
        MTL_tdst_ScatterVertex& v = c->ast_Pool[k];
        Position(v) = Add(c->pst_Points[p], Scale(m->dst_PointNormal[p], push));
        v.f_Weight = 1.0f;
        // Vertex colours come first, then the work buffer's constant colour, then opaque white
        // when there is no work buffer.
        const uint32_t argb = w && w->pul_VertexColors ? w->pul_VertexColors[p] : (w ? w->ul_ConstantColor : 0xFFFFFFFFu);
        colours_or |= argb;
        SetColour(v, argb, premultiply);
        const uint16_t t = uvs[k];
        if (!c->paf_UVs || t >= c->l_NbUVs) return;
        v.f_U = c->paf_UVs[t][0] * kGrid;
        v.f_V = c->paf_UVs[t][1] * kGrid;
        v.f_Distance = 0.0f;
        v.ul_Spare = 0;
    }
    // The masks ignore the two low bits of a channel: with blend values from 4 up the triangle
    // goes when all colour channels are below 4, and with a kAlphaSkips bit when all three alphas
    // are.
    if ((!(colours_or & 0xFCFCFC) && blend >= 4) || (!(colours_or & 0xFC000000u) && (flags & kAlphaSkips))) return;

    // Texel gradients: the position moves by gu per unit of u and gv per unit
    // of v across the triangle.
    MTL_tdst_ScatterVertex* s[3] = {&c->ast_Pool[0], &c->ast_Pool[1], &c->ast_Pool[2]};
    // Only the pointers are sorted; the pool keeps the triangle's own corner order, which the
    // clipping below starts from.
    std::sort(s, s + 3, [](const MTL_tdst_ScatterVertex* a, const MTL_tdst_ScatterVertex* b) {
        return a->f_U != b->f_U ? a->f_U < b->f_U : a->f_V < b->f_V;
    });
    const float u_min = s[0]->f_U, u_max = s[2]->f_U;
    const float v_min = std::min({s[0]->f_V, s[1]->f_V, s[2]->f_V}), v_max = std::max({s[0]->f_V, s[1]->f_V, s[2]->f_V});
    if (std::lround(u_max) == std::lround(u_min) || std::lround(v_max) == std::lround(v_min)) return;
    const float du1 = s[1]->f_U - s[0]->f_U, dv1 = s[1]->f_V - s[0]->f_V;
    const float du2 = s[2]->f_U - s[0]->f_U, dv2 = s[2]->f_V - s[0]->f_V;
    // Each edge satisfies dp = gu x du + gv x dv. The two edges from s[0] form a 2 x 2 system
    // solved by Cramer's rule; a zero determinant means the texture coordinates lie on one line
    // and no gradient exists.
    const float det = du1 * dv2 - du2 * dv1;
    if (det == 0.0f) return;
    const MATH_tdst_Vector dp1 = Sub(Position(*s[1]), Position(*s[0])), dp2 = Sub(Position(*s[2]), Position(*s[0]));
    c->st_GradU = Scale(Sub(Scale(dp1, dv2), Scale(dp2, dv1)), 1.0f / det);
    c->st_GradV = Scale(Sub(Scale(dp2, du1), Scale(dp1, du2)), 1.0f / det);
    MATH_tdst_Vector cross;
    MATH_CrossProduct(&cross, &c->st_GradV, &c->st_GradU);
    // The cross product's length is the area of one texel on the surface, and its root the side of
    // a square of that area. Perpendicular gradients of lengths 2 and 8 give area 16 and side 4.
    const float texel = std::sqrt(std::sqrt(Dot(cross, cross)));
    const float longest = std::sqrt(std::max(Dot(c->st_GradU, c->st_GradU), Dot(c->st_GradV, c->st_GradV)));
    // Limits the stretch of the mapping: in the example above the longest gradient is 8 against a
    // side of 4, so a parameter below 2 drops the triangle.
    if (longest > texel * Param(d->aul_Params[6])) return;
    c->st_FirstNormal = m->dst_PointNormal[points[0]];

    const float base = Param(d->aul_Params[0]) * 0.01f;
    const float texel_scale = texel * 200.0f;
    // Scaled sizes follow the texel: parameter 0.25 with a texel side of 4 gives 0.0025 x 800 = 2.
    // Unscaled ones stay at 0.0025 whatever the mapping.
    c->f_QuadSize = (flags & kUnscaledSize) ? base : base * texel_scale;
    const float margin = (flags & kUnscaledSize) ? base * 0.1f + texel_scale * 0.03f / 200.0f
                                                 : base * texel_scale * 0.03f / 200.0f;

    // Clipped against the four side planes, each pushed out by the margin.
    MTL_tdst_ScatterVertex* lists[2][MTL_C_ScatterPolygon];
    MTL_tdst_ScatterVertex* scratch[MTL_C_ScatterPolygon];
    MTL_tdst_ScatterVertex** polygon = lists[0];
    for (int k = 0; k < 3; ++k) polygon[k] = &c->ast_Pool[k];
    int count = 3;
    // The two lists swap roles after each plane, since a split cannot write into the list it
    // reads.
    for (int p = 0; p < 4 && count >= 3; ++p) {
        for (int i = 0; i < count; ++i)
            polygon[i]->f_Distance = c->af_PlaneDistance[p] - Dot(c->ast_Plane[p], Position(*polygon[i]));
        MTL_tdst_ScatterVertex** inside = polygon == lists[0] ? lists[1] : lists[0];
        MTL_SplitPolygon(c, inside, scratch, polygon, count, margin, 0.0f);
        polygon = inside;
        count = c->l_NbNear;
    }
    if (count < 3) return;

    // Distance bands: nothing nearer than 0.01 or beyond W1; between W2 and
    // W1 the quads fade out.
    const float band = Param(d->aul_Params[5]) * texel_scale * c->f_Cotangent;
    // A band of 100 gives w1 = 80 and w2 = 12.5; a vertex at distance 46.25 lies halfway and gets
    // weight 0.5.
    const float w1 = band * 0.8f, w2 = band * 0.125f;
    float nearest = 1e30f, farthest = -1e30f;
    for (int i = 0; i < count; ++i) {
        MTL_tdst_ScatterVertex& v = *polygon[i];
        // Depth along the view direction, measured from the camera. It replaces the plane
        // distances and serves all the splits below, as crossings carry their own.
        v.f_Distance = Dot(c->st_View, Position(v)) - c->f_ViewDistance;
        nearest = std::min(nearest, v.f_Distance);
        farthest = std::max(farthest, v.f_Distance);
    }
    if (farthest < kNearest || nearest > w1) return;
    MTL_tdst_ScatterVertex* a[MTL_C_ScatterPolygon];
    MTL_tdst_ScatterVertex* b[MTL_C_ScatterPolygon];
    if (nearest < kNearest) {
        // Here the far list is the part to keep; the near one goes to scratch.
        MTL_SplitPolygon(c, scratch, a, polygon, count, kNearest, 0.0f);
        count = c->l_NbFar;
        polygon = a;
    }
    if (count < 3) return;
    if (farthest > w1) {
        MTL_SplitPolygon(c, b, scratch, polygon, count, w1, 0.0f);
        count = c->l_NbNear;
        polygon = b;
    }
    if (count < 3) return;
    // The second test keeps the fade factor finite and positive.
    if (farthest > w2 && w1 > w2) {
        MTL_tdst_ScatterVertex* near_part[MTL_C_ScatterPolygon];
        MTL_tdst_ScatterVertex* far_part[MTL_C_ScatterPolygon];
        MTL_SplitPolygon(c, near_part, far_part, polygon, count, w2, 1.0f / (w1 - w2));
        const int n_near = c->l_NbNear, n_far = c->l_NbFar;
        if (flags & kFadeColour) {
            for (int i = 0; i < n_far; ++i) {
                MTL_tdst_ScatterVertex& v = *far_part[i];
                // Rounding at the w1 edge could leave a weight just below zero.
                v.f_Weight = std::max(v.f_Weight, 0.0f);
                // Blend values below 4 fade through alpha, the others through colour. Taking off
                // 0.05 and adding it back keeps the offset from SetColour, and the crossings with
                // weight 1 match the near part.
                if (blend < 4) {
                    v.f_Alpha = (v.f_Alpha - 0.05f) * v.f_Weight + 0.05f;
                } else {
                    v.f_Red = (v.f_Red - 0.05f) * v.f_Weight + 0.05f;
                    v.f_Green = (v.f_Green - 0.05f) * v.f_Weight + 0.05f;
                    v.f_Blue = (v.f_Blue - 0.05f) * v.f_Weight + 0.05f;
                }
            }
        }
        // The far part goes first, so within a triangle the more distant band is handed over
        // before the nearer one.
        MTL_ScatterRasterise(c, far_part, n_far);
        MTL_ScatterRasterise(c, near_part, n_near);
        return;
    }
    MTL_ScatterRasterise(c, polygon, count);
}

// Returns 0 before touching the driver when an input or the texture description is absent. Past
// that point nothing returns early, so the begin request is matched by an end request even if no
// quad is emitted.
int32_t MTL_ScatterLayer(DisplayRecord* display, MeshRecord* mesh, const MaterialLayer* layer, MeshElement* element) {
    if (!display || !mesh || !layer || !element || !mesh->dst_PointNormal || !display->pst_CurrentPoints) return 0;
    const TextureListEntry* entry = layer->w_Texture >= 0 ? TEX_GetTexture(layer->w_Texture) : nullptr;
    const TextureDescription* description = entry ? TEX_EntryDescription(entry) : nullptr;
    if (!description) return 0;

    MTL_tdst_ScatterContext c{};
    c.pst_Display = display;
    c.pst_Mesh = mesh;
    c.ul_LayerFlags = layer->ul_Flags;
    c.pst_Description = description;
    c.pst_Points = display->pst_CurrentPoints;
    c.paf_UVs = display->pst_WorkBuffer ? display->pst_WorkBuffer->paf_UVs : mesh->dst_UV;
    if (!c.paf_UVs) c.paf_UVs = mesh->dst_UV;
    // The limit has to match the chosen array, because MTL_ScatterTriangle checks every UV index
    // against it.
    c.l_NbUVs = c.paf_UVs == mesh->dst_UV ? mesh->l_NbUVs : static_cast<int32_t>(DSP_C_WorkVertices);

    // The camera in the space of the points: the matrix stack's top takes
    // them to camera space.
    const DisplayCamera& cam = display->st_Camera;
    MATH_tdst_Matrix to_points;
    MATH_InvertMatrix(&to_points, display->st_MatrixStack.pst_Top ? display->st_MatrixStack.pst_Top
                                                                   : &display->st_MatrixStack.ast_Matrix[0]);
    const MATH_tdst_Vector origin = {0.0f, 0.0f, 0.0f};
    MATH_tdst_Vector eye;
    MATH_TransformVertex(&eye, &to_points, &origin);
    auto axis = [&](MATH_tdst_Vector v) {
        MATH_tdst_Vector out;
        MATH_TransformVector(&out, &to_points, &v);
        // The inverse matrix may carry a scale; normalising lets sizes and distances be measured
        // in point units.
        return Unit(out);
    };
    c.f_Cotangent = MATH_fFastInv(std::tan(cam.f_FieldOfView * 0.5f));
    c.st_Right = axis({-1.0f, 0.0f, 0.0f});
    c.st_Up = axis({0.0f, 1.0f, 0.0f});
    c.st_View = axis({0.0f, 0.0f, 1.0f});
    c.f_ViewDistance = Dot(c.st_View, eye);
    for (int p = 0; p < 4; ++p) {
        c.ast_Plane[p] = axis(cam.ast_Planes[p]);
        // The side planes pass through the camera's position, so its projection on the normal is
        // the plane's offset.
        c.af_PlaneDistance[p] = Dot(c.ast_Plane[p], eye);
    }

    display->st_Driver.pfn_SetBlendMode(description->w_BaseIndex, layer->ul_Flags, layer->ul_Anim);
    display->st_Driver.pfn_Request(MTL_C_Request_ScatterBegin, 0);
    FillTables();

    const bool per_point_uv = display->ul_DisplayFlags & 0x2;
    // With display flag 0x2 the coordinates are stored per point, so the point indices replace the
    // UV indices.
    auto triangle = [&](const uint16_t p[3], const uint16_t uv[3]) {
        MTL_ScatterTriangle(&c, p, per_point_uv ? p : uv);
    };
    if (element->pst_Strip && (element->pst_Strip->ul_Flags & 1)) {
        for (int32_t s = 0; s < element->pst_Strip->l_NbStrips; ++s) {
            const MeshStrip& strip = element->pst_Strip->dst_Strip[s];
            if (strip.l_NbVertices <= 2 || !strip.dauw_Pairs) continue;
            // Each vertex from the third on closes a triangle with the two before it: five
            // vertices give three triangles. The alternating winding needs no correction, as
            // neither the gradients nor the texel size depend on it.
            for (int32_t j = 0; j + 2 < strip.l_NbVertices; ++j) {
                const uint16_t p[3] = {strip.dauw_Pairs[j][0], strip.dauw_Pairs[j + 1][0], strip.dauw_Pairs[j + 2][0]};
                const uint16_t uv[3] = {strip.dauw_Pairs[j][1], strip.dauw_Pairs[j + 1][1], strip.dauw_Pairs[j + 2][1]};
                triangle(p, uv);
            }
        }
    } else if (element->dst_Triangle) {
        for (int32_t t = 0; t < element->l_NbTriangles; ++t)
            triangle(element->dst_Triangle[t].auw_Index, element->dst_Triangle[t].auw_UV);
    }
    display->st_Driver.pfn_Request(MTL_C_Request_ScatterEnd, 0);
    return c.l_NbQuads;
}
