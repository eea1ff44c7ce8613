/*
 * Scatters sprites over the triangles of the mesh being drawn. MDF_SurfaceSprites_Unapply decides
 * by fade and display pass whether to draw. MDF_SurfaceSprites_Draw then walks the triangles,
 * EmitTriangle lays a grid of points on each, and EmitPoint collects them in batches of 256.
 * DrawLists hands a batch to the material code as four interleaved layers. The batch arrays are
 * shared globals, so one draw has to finish before another starts. In path mode the triangles are
 * first draped over a chain of network waypoints.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFsprites.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Source/PCGraphics/PCBlendState.h"

using mdfload::Data;

// One more than a batch holds: EmitPoint reads entries k and k + 1 with k up to 255. Draw sets the
// last one to zero.
float MDF_gaf_SpriteRandom[257];

namespace {

constexpr uint32_t kBuffer = 256;
constexpr uint32_t kPerLayer = kBuffer / 4;
constexpr uint32_t kMaxIndex = 0x10000;  // sprite entries name their point in 16 bits
constexpr uint32_t kSorted = 0x1;
// Makes Draw divide the sprite size by the owner's X scale, so that scaling the owner does not
// scale its sprites.
constexpr uint32_t kUnscaled = 0x4;
constexpr uint32_t kSortedPass = 0x4;  // display flag: drawing the sorted list
constexpr float kDepthBias = -0.000002f;

// The points of a batch are vertices m to m + 255 of the mesh being drawn:
// they and their colours live at those indexes here, so that the sprite
// entries index them as the mesh's own vertices.
MATH_tdst_Vector g_vertices[kMaxIndex];
uint32_t g_colours[kMaxIndex];
// An entry holds the point's index in its low 16 bits and the top half of a float size factor in
// the high ones.
uint32_t g_entries[4][kPerLayer];
MeshSpriteList g_lists[4];

// The fraction bits keep small colour steps from rounding to nothing, and the sign lets a step go
// down.
struct Colour {
    int32_t c[4];  // 8.7 fixed point per channel
};
Colour Unpack(uint32_t x) {
    return {{static_cast<int32_t>(x & 0xFF) << 7, static_cast<int32_t>((x >> 8) & 0xFF) << 7,
             static_cast<int32_t>((x >> 16) & 0xFF) << 7, static_cast<int32_t>(x >> 24) << 7}};
}
// The clamp absorbs what repeated rounded steps overshoot at either end of the range.
uint32_t Pack(const Colour& c) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= (static_cast<uint32_t>(std::clamp(c.c[i] >> 7, 0, 255))) << (8 * i);
    return out;
}
// The change per step when 2^s steps lead from a to b. From 0 to 255 with s = 3 it is 32640 >> 3 =
// 4080, and eight of those give 32640 again.
Colour Step(const Colour& a, const Colour& b, int32_t s) {
    Colour out;
    for (int i = 0; i < 4; ++i) out.c[i] = (b.c[i] - a.c[i]) >> s;
    return out;
}
Colour Add(Colour a, const Colour& d, int32_t times = 1) {
    for (int i = 0; i < 4; ++i) a.c[i] += d.c[i] * times;
    return a;
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Length2(const MATH_tdst_Vector& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

// One draw: the mesh, its material, and the batch being filled.
struct Batch {
    MeshRecord* mesh;
    GraphicObject* material;
    uint32_t m;      // the mesh's point count: index of the batch's first point
    uint32_t count;  // points in the batch
    MATH_tdst_Vector X, Y;  // jitter axes of the triangle being emitted
    float jitter;
    const MATH_tdst_Matrix* W;  // path mode: the owner's space to the world, and back
    const MATH_tdst_Matrix* Winv;
};

// Point i of a batch belongs to layer i & 3, so the first n & 3 layers get one sprite more: 10
// points give 3, 3, 2 and 2. The display's point and colour arrays are replaced during the calls,
// because the entries index the batch arrays, and are put back for the rest of the mesh's drawing.
void DrawLists(Batch& b, uint32_t n, bool skip_second) {
    DisplayRecord* d = CurrentDisplay;
    MATH_tdst_Vector* points = d->pst_CurrentPoints;
    uint32_t* colours = d->pul_CurrentColors;
    d->pst_CurrentPoints = g_vertices;
    d->pul_CurrentColors = g_colours;
    for (uint32_t j = 0; j < 4; ++j) {
        g_lists[j].l_NbSprites = static_cast<int32_t>(n / 4 + (j < (n & 3) ? 1 : 0));
        if (g_lists[j].l_NbSprites == 0 || (skip_second && j == 1)) continue;
        MTL_DrawElementLayers(b.mesh, b.material, &g_lists[j]);
    }
    d->pst_CurrentPoints = points;
    d->pul_CurrentColors = colours;
}

// A full batch: 64 sprites of each layer.
void FlushBatch(Batch& b) {
    // Can happen in the middle of a triangle; the emission goes on at slot 0.
    DrawLists(b, kBuffer, false);
    b.count = 0;
}

// The jitter depends on the slot in the batch and not on time. Triangles emitted in the same order
// get the same offsets in each draw, so sprites do not jump about.
void EmitPoint(Batch& b, const MATH_tdst_Vector& p, const Colour& c) {
    const uint32_t k = b.count;
    const float* R = MDF_gaf_SpriteRandom;
    g_vertices[b.m + k] = Add(p, Add(Scale(b.X, R[k]), Scale(b.Y, R[k + 1])));
    g_colours[b.m + k] = Pack(c);
    if (++b.count == kBuffer) FlushBatch(b);
}

// n points from `from`, each one step further.
void EmitRun(Batch& b, MATH_tdst_Vector from, Colour c, const MATH_tdst_Vector& step, const Colour& cstep,
             int32_t n) {
    // Steps before emitting, so the starting point itself gets no sprite.
    for (int32_t i = 0; i < n; ++i) {
        from = Add(from, step);
        c = Add(c, cstep);
        EmitPoint(b, from, c);
    }
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Path mode drapes the triangle over the path: each corner's height is the
// path's height under the centroid plus a wave along y.
void Drape(const Batch& b, const MDF_tdst_SurfaceSprites* d, MATH_tdst_Vector P[3]) {
    MATH_tdst_Vector w[3];
    for (int k = 0; k < 3; ++k) MATH_TransformVertex(&w[k], b.W, &P[k]);
    const MATH_tdst_Vector centre = Scale(Add(Add(w[0], w[1]), w[2]), 1.0f / 3.0f);
    // One height for all three corners, taken under the centroid, so what slope is left comes from
    // the wave.
    const float r = MDF_SurfaceSprites_PathHeight(d, &centre) + d->f_ShellOffset;
    for (int k = 0; k < 3; ++k) {
        w[k].z = MATH_fFastCos(w[k].y * d->f_WaveFrequency + d->f_WavePhase) * d->f_WaveAmplitude + r;
        MATH_TransformVertex(&P[k], b.Winv, &w[k]);
    }
}

void EmitTriangle(Batch& b, const MDF_tdst_SurfaceSprites* d, MATH_tdst_Vector P[3], const uint32_t colours[3],
                  uint32_t edges) {
    // Draping moves the corners, so it has to come before the edges are measured for the
    // subdivision level.
    if (d->ul_PathMode && b.W) Drape(b, d, P);
    const int32_t S = MDF_SurfaceSprites_SubdivLevel(&P[0], &P[1], &P[2], d->f_SubdivDistance, d->l_MaxLevel);
    // Level 0 gives the triangle no sprites at all.
    if (S <= 0) return;
    // Each side is cut into N = 2^S parts. With S = 2, N is 4: three points inside, up to three on
    // each side, and none on the corners.
    const int32_t N = 1 << S;
    const float inv = 1.0f / static_cast<float>(N);
    const MATH_tdst_Vector u = Scale(Sub(P[1], P[0]), inv), v = Scale(Sub(P[2], P[0]), inv);
    const MATH_tdst_Vector w = Scale(Sub(P[2], P[1]), inv);
    const Colour c0 = Unpack(colours[0]), c1 = Unpack(colours[1]), c2 = Unpack(colours[2]);
    const Colour cu = Step(c0, c1, S), cv = Step(c0, c2, S), cw = Step(c1, c2, S);
    // The jitter is a fraction of the grid step, so it shrinks as the subdivision gets finer.
    b.X = Scale(u, d->f_Jitter);
    b.Y = Scale(v, d->f_Jitter);
    // Row r starts on the first side and runs parallel to the third. It stops after N - 1 - r
    // points, one short of the second side, so points on the sides come just from the runs below.
    for (int32_t r = 1; r <= N - 1; ++r)
        EmitRun(b, Add(P[0], Scale(u, static_cast<float>(r))), Add(c0, cu, r), v, cv, N - 1 - r);
    if (edges & 0x1) EmitRun(b, P[0], c0, u, cu, N - 1);
    if (edges & 0x2) EmitRun(b, P[1], c1, w, cw, N - 1);
    if (edges & 0x4) EmitRun(b, P[0], c0, v, cv, N - 1);
}

}  // namespace

// Counts how often the shorter of the two edges at p0 can be halved while staying longer than the
// distance. Squared lengths are compared, hence the quarter. Edges of 8 and 10 with distance 1
// give 64, 16, 4 and stop at level 2, a spacing of 2. A distance of zero asks for the maximum.
int32_t MDF_SurfaceSprites_SubdivLevel(const MATH_tdst_Vector* p0, const MATH_tdst_Vector* p1,
                                       const MATH_tdst_Vector* p2, float distance, int32_t max) {
    if (distance == 0.0f) return max;
    float L = std::min(Length2(Sub(*p1, *p0)), Length2(Sub(*p2, *p0)));
    const float D = distance * distance;
    int32_t S = 0;
    while (S < max && L * 0.25f > D) {
        L *= 0.25f;
        ++S;
    }
    return S;
}

// Collects the waypoints' positions and the unit directions between them. A negative count means
// not built yet and 0 means no usable path, so a failed build is not repeated. A network set later
// is not picked up until the count is negative again.
void MDF_SurfaceSprites_BuildPath(MDF_tdst_SurfaceSprites* d) {
    if (d->l_PathCount >= 0) return;  // built once
    auto* network = static_cast<NET_tdst_Network*>(d->pst_Network);
    int32_t n = 0;
    OBJ_tdst_GameObject* o = network ? network->pst_Root : nullptr;
    // Padded to 4 x ceil(n / 4) + 1 points, which 48 points at most fit.
    constexpr int32_t kMostPoints = static_cast<int32_t>(MDF_C_SpritePathPoints) - 1;
    while (o && o->pst_Matrices && n < kMostPoints) {
        // A network that loops ends the path at the first object met twice; otherwise the walk
        // would run on to the point limit.
        if (std::find(d->apst_PathObjects, d->apst_PathObjects + n, o) != d->apst_PathObjects + n) break;
        d->apst_PathObjects[n] = o;
        d->ast_PathPoints[n++] = o->pst_Matrices[0].T;
        const NET_tdst_Entry* e = NET_FindWaypointNetwork(o, network);
        // At a fork the first link is followed.
        o = e && e->dst_Links && e->ul_NbLinks ? e->dst_Links[0].pst_Target : nullptr;
    }
    // A single point has no segment to project on.
    if (n < 2) n = 0;
    d->l_PathCount = n;
    if (!n) return;
    // Rounds up to a multiple of four segments by repeating the last point: 5 points give 8, so
    // slots 5 to 8 are filled.
    const int32_t padded = 4 * ((n + 3) / 4);
    for (int32_t k = n; k <= padded; ++k) {
        d->ast_PathPoints[k] = d->ast_PathPoints[n - 1];
        d->apst_PathObjects[k] = d->apst_PathObjects[n - 1];
    }
    for (int32_t k = 0; k < padded; ++k) {
        const MATH_tdst_Vector step = Sub(d->ast_PathPoints[k + 1], d->ast_PathPoints[k]);
        VEC_NormalizeSafe(&d->ast_PathDirections[k], &step);
    }
}

// Averages the heights of the point's projections on the segments it falls within, and takes the
// nearest waypoint's height when there is none. Without a path the point's own height comes back.
float MDF_SurfaceSprites_PathHeight(const MDF_tdst_SurfaceSprites* d, const MATH_tdst_Vector* p) {
    if (d->l_PathCount <= 0) return p->z;
    float sum = 0.0f;
    int32_t hits = 0;
    // The path's own segments; the padding copies add none.
    for (int32_t k = 0; k + 1 < d->l_PathCount; ++k) {
        const MATH_tdst_Vector& a = d->ast_PathPoints[k];
        const MATH_tdst_Vector& b = d->ast_PathPoints[k + 1];
        const MATH_tdst_Vector& dir = d->ast_PathDirections[k];
        const MATH_tdst_Vector q = Add(a, Scale(dir, Dot(Sub(*p, a), dir)));
        // Negative when q lies outside the segment, as the two vectors then point opposite ways:
        // on a segment from 0 to 10, q = 12 gives 12 * -2. The ends count as inside.
        if (Dot(Sub(q, a), Sub(b, q)) < 0.0f) continue;
        sum += q.z;
        ++hits;
    }
    if (hits) return sum / static_cast<float>(hits);
    int32_t nearest = 0;
    for (int32_t k = 1; k < d->l_PathCount; ++k)
        if (Length2(Sub(d->ast_PathPoints[k], *p)) < Length2(Sub(d->ast_PathPoints[nearest], *p))) nearest = k;
    return d->ast_PathPoints[nearest].z;
}

void MDF_SurfaceSprites_Draw(MDF_tdst_Modifier* m, MeshRecord* mesh, const MATH_tdst_Vector* points, float f,
                             const MATH_tdst_Vector* shift) {
    auto* d = Data<MDF_tdst_SurfaceSprites>(m);
    DisplayRecord* disp = CurrentDisplay;
    if (!d || !mesh || !points || !disp) return;
    d->l_MaxLevel = std::clamp(d->l_MaxLevel, 0, 8);
    const uint32_t n = static_cast<uint32_t>(std::max(mesh->l_NbPoints, 0));
    // The batch's points take indexes n to n + 255, which must fit 16 bits.
    if (n + kBuffer > kMaxIndex) return;
    float correction = 1.0f;
    const OBJ_tdst_GameObject* o = m->pst_GO;
    if ((d->ul_Flags & kUnscaled) && o && o->pst_Matrices && (o->pst_Matrices[0].ul_Type & MATH_Ci_TypeScale) &&
        o->pst_Matrices[0].Sx != 0.0f)
        correction = 1.0f / o->pst_Matrices[0].Sx;
    // The value that the last point of a full batch uses for its second jitter axis.
    MDF_gaf_SpriteRandom[256] = 0.0f;
    for (uint32_t j = 0; j < 4; ++j) {
        const MDF_tdst_SpriteLayer& L = d->ast_Layers[j];
        MeshSpriteList& list = g_lists[j];
        list.l_NbSprites = static_cast<int32_t>(kPerLayer);
        list.l_MaterialId = static_cast<int32_t>(L.ul_Material & 0xFF);
        list.pst_Sprites = g_entries[j];
        list.f_Size = L.f_Size * d->f_SizeScale * correction * f;
        list.f_Ratio = L.f_Value * d->f_ValueScale;
        for (uint32_t g = 0; g < kPerLayer; ++g) {
            // The index takes the place of the float's low 16 bits, which costs it some precision.
            // For a factor of 1.0 the high half is 0x3F80; with n = 100, g = 2 and j = 1 the low
            // half is 109. The spacing by four must match the split in DrawLists.
            const uint32_t bits = std::bit_cast<uint32_t>(1.0f - MDF_gaf_SpriteRandom[g] * L.f_SizeJitter);
            g_entries[j][g] = (bits & 0xFFFF0000u) | (n + 4 * g + j);
        }
    }
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    Batch b{mesh, d->pst_Material ? d->pst_Material : v ? v->pst_Material : nullptr, n, 0, {}, {}, d->f_Jitter,
            nullptr, nullptr};
    MATH_tdst_Matrix W, Winv;
    if (d->ul_PathMode && disp->st_MatrixStack.pst_Top) {
        MATH_MulMatrixMatrix(&W, disp->st_MatrixStack.pst_Top, &disp->st_Camera.st_Matrix);
        MATH_InvertMatrix(&Winv, &W);
        b.W = &W;
        b.Winv = &Winv;
    }
    // Points at the mesh's own colours, read before DrawLists first swaps the display's arrays.
    // Without any, corners are full white.
    const uint32_t* lit = disp->pul_CurrentColors;
    if (d->l_MaxLevel != 0) {
        for (int32_t e = 0; e < mesh->l_NbElements; ++e) {
            const MeshElement& el = mesh->dst_Element[e];
            // Material ids share the mask's 32 bits: id 33 is tested by bit 1.
            if (!(d->ul_ElementMask & (1u << (static_cast<uint32_t>(el.l_MaterialId) & 31)))) continue;
            auto triangle = [&](uint32_t i0, uint32_t i1, uint32_t i2) {
                const uint32_t idx[3] = {i0, i1, i2};
                // A triangle naming a point the mesh lacks is skipped.
                if (i0 >= n || i1 >= n || i2 >= n) return;
                // A side gets points when it runs from a higher to a lower index. Two neighbours
                // wound the same way run their common side in opposite directions, so one of them
                // fills it: for (0, 1, 2) and (2, 1, 3), the second one does.
                const uint32_t edges = (i1 < i0 ? 0x1u : 0u) | (i2 < i1 ? 0x2u : 0u) | (i0 < i2 ? 0x4u : 0u);
                MATH_tdst_Vector P[3];
                uint32_t c[3];
                for (int k = 0; k < 3; ++k) {
                    P[k] = points[idx[k]];
                    if (mesh->dst_PointNormal) P[k] = Add(P[k], Scale(mesh->dst_PointNormal[idx[k]], d->f_ShellOffset));
                    if (shift) P[k] = Add(P[k], *shift);
                    c[k] = lit ? lit[idx[k]] : 0xFFFFFFFFu;
                }
                EmitTriangle(b, d, P, c, edges);
            };
            // The strips are used when the element has no triangle list of its own.
            if (const MeshStripSet* set = el.pst_Strip; set && set->dst_Strip && !el.dst_Triangle) {
                // Triangle i of a strip is its entries i, i + 1 and i + 2.
                for (int32_t k = 0; k < set->l_NbStrips; ++k) {
                    const MeshStrip& strip = set->dst_Strip[k];
                    for (int32_t i = 0; strip.dauw_Pairs && i + 2 < strip.l_NbVertices; ++i)
                        triangle(strip.dauw_Pairs[i][0], strip.dauw_Pairs[i + 1][0], strip.dauw_Pairs[i + 2][0]);
                }
            } else {
                for (int32_t t = 0; el.dst_Triangle && t < el.l_NbTriangles; ++t) {
                    const uint16_t* idx = el.dst_Triangle[t].auw_Index;
                    triangle(idx[0], idx[1], idx[2]);
                }
            }
        }
    }
    // Up to 255 points are left after the last full batch and would otherwise be lost.
    if (b.count) DrawLists(b, b.count, d->ul_PathMode != 0);
    // The phases advance per draw, not by elapsed time.
    d->f_WavePhase += d->f_PhaseSpeed;
    d->f_SecondPhase += d->f_SecondPhaseSpeed;
}

void MDF_SurfaceSprites_Unapply(MDF_tdst_Modifier* m, void* geometry) {
    auto* d = Data<MDF_tdst_SurfaceSprites>(m);
    DisplayRecord* disp = CurrentDisplay;
    OBJ_tdst_GameObject* o = m->pst_GO;
    if (!d || !disp || !o || GOBJ_GetTypeNumber(static_cast<GraphicObject*>(geometry)) != GOBJ_C_Type_Mesh) return;
    // The squared fade must reach 0.5, so about 0.71 before squaring. With f_Fade at 1, an uc_LOD
    // of 45 gives 0.70 and draws nothing, while 46 gives 0.72 and draws.
    float f = std::clamp(static_cast<float>(o->uc_LOD) * d->f_Fade * 4.0f / 256.0f, 0.0f, 1.0f);
    f *= f;
    if (f < 0.5f) return;
    const bool sorted_pass = (disp->ul_DisplayFlags & kSortedPass) != 0;
    // A sorted surface queues its owner in the ordinary pass and draws when the sorted list does;
    // an unsorted one draws in the ordinary pass alone. Each would appear twice without these
    // returns.
    if (d->ul_Flags & kSorted) {
        if (!sorted_pass) {
            RLIST_AddCurrentObject(disp, o);
            return;
        }
    } else if (sorted_pass) {
        return;
    }
    MATH_tdst_Vector shift{0, 0, 0};
    if (d->f_CameraPush != 0.0f) shift = Scale(MATH_GetRowK(&disp->st_Camera.st_Matrix), d->f_CameraPush);
    if (d->ul_PathMode) {
        // Seen edge-on or face-on, the material takes the matching alpha.
        const MATH_tdst_Matrix* M = disp->st_MatrixStack.pst_Top;
        const float h = M ? std::fabs(M->Kz) : 1.0f;
        const float q = std::clamp(d->f_EdgeAlpha + h * (d->f_FaceAlpha - d->f_EdgeAlpha), 0.0f, 1.0f);
        // A level from 0 to 31 for the top five bits of the layer's alpha word; the low eleven are
        // kept. For q = 0.5 it is 15, or 0x7800 once shifted.
        const auto level = static_cast<uint16_t>(static_cast<uint32_t>(q * 31.0f) << 11);
        OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
        GraphicObject* material = d->pst_Material ? d->pst_Material : v ? v->pst_Material : nullptr;
        // Writes into the material itself, so the level outlasts this draw and applies wherever
        // the material is shared.
        auto set = [level](GraphicObject* g) {
            if (GOBJ_GetTypeNumber(g) != GOBJ_C_Type_SingleMaterial) return;
            for (MaterialLayer* l = reinterpret_cast<SingleMaterial*>(g)->pst_FirstLayer; l; l = l->pst_Next)
                l->uw_Alpha = static_cast<uint16_t>((l->uw_Alpha & 0x07FFu) | level);
        };
        if (material && GOBJ_GetTypeNumber(material) == GOBJ_C_Type_MultiMaterial) {
            const auto* multi = reinterpret_cast<const MultiMaterial*>(material);
            for (int32_t i = 0; i < multi->l_NumberOfSubMaterials; ++i)
                if (multi->dpst_SubMaterial[i]) set(multi->dpst_SubMaterial[i]);
        } else if (material) {
            set(material);
        }
        // Has to precede the draw, where Drape asks for the path's height.
        MDF_SurfaceSprites_BuildPath(d);
    }
    g_BlendState.SetDepthBias(0.0f, kDepthBias);
    MDF_SurfaceSprites_Draw(m, reinterpret_cast<MeshRecord*>(geometry), disp->pst_CurrentPoints, f, &shift);
    // Puts the bias back so that later draws are not shifted in depth.
    g_BlendState.SetDepthBias(0.0f, 0.0f);
}

// With a multi-material, marks the sub-materials that the layers name in the low byte of
// ul_Material, the same byte Draw uses as the list's material id. Indexes past the end and empty
// slots are passed over.
void MDF_SurfaceSprites_MarkTextures(MDF_tdst_Modifier* m, uint8_t* used) {
    const auto* d = Data<MDF_tdst_SurfaceSprites>(m);
    const OBJ_tdst_Visual* v = m->pst_GO ? OBJ_pst_GetVisual(m->pst_GO) : nullptr;
    GraphicObject* material = v ? v->pst_Material : nullptr;
    if (!d || !material || !used) return;
    if (GOBJ_GetTypeNumber(material) != GOBJ_C_Type_MultiMaterial) {
        MTL_MarkUsedTextures(material, used);
        return;
    }
    const auto* multi = reinterpret_cast<const MultiMaterial*>(material);
    for (const MDF_tdst_SpriteLayer& L : d->ast_Layers) {
        const int32_t i = static_cast<int32_t>(L.ul_Material & 0xFF);
        if (i < multi->l_NumberOfSubMaterials && multi->dpst_SubMaterial[i])
            MTL_MarkUsedTextures(multi->dpst_SubMaterial[i], used);
    }
}

// Just stores the pointer. BuildPath later reads it as a NET_tdst_Network, so it must be one and
// has to stay valid until then.
void MDF_SurfaceSprites_SetPath(MDF_tdst_Modifier* m, void* network) {
    if (auto* d = Data<MDF_tdst_SurfaceSprites>(m)) d->pst_Network = network;
}

// The table is indexed by modifier type and must reach this one; the entry's other members are
// left as they were.
void MDF_FillSpriteTypeEntries(MDF_tdst_ModifierDesc* t) {
    MDF_tdst_ModifierDesc& e = t[MDF_C_Type_SurfaceSprites];
    e.pfn_Unapply = MDF_SurfaceSprites_Unapply;
    e.pfn_MarkTextures = MDF_SurfaceSprites_MarkTextures;
}
