/*
 * Advances and draws three kinds of particle list, each held in an array that its effect record
 * owns. Scripts size the arrays through the int setters, which also add puffs and sparks, while
 * wake squares are dropped by the wake's own render function. Each render function moves and ages
 * its entries and writes them as coloured triangles into the shared temporary mesh, which is then
 * drawn. That mesh has to be set up for the current count before its points and colours are
 * fetched. An entry count must stay within its array, so a setter that shrinks an array also cuts
 * the count.
 */
#include "Libraries/GraphicDK/Sources/GFX/GFXlists.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

// Puff motion runs in fixed steps of 1/60 s, so the slowdown per step does not depend on the frame
// rate.
constexpr float kStepsPerSecond = 60.0f;
// The temporary mesh's point indices are 16-bit: four points a square.
constexpr int32_t kMaxQuads = 0x10000 / 4;
// Sparks use three points each: 65536 / 3 gives 21845 triangles, whose last point index is 65534.
constexpr int32_t kMaxTriangles = 0x10000 / 3;

// Weighted sum of two vectors. With fb = 0 it simply scales a, and the second vector is passed
// only to fill the parameter.
MATH_tdst_Vector Lin(const MATH_tdst_Vector& a, float fa, const MATH_tdst_Vector& b, float fb) {
    return {a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb};
}

// Quads share the four corner UVs: (n, n+1, n+2) and (n+2, n+3, n).
void QuadMesh(int32_t quads) {
    // Four points and two triangles a quad, but only four UVs in total, because the triangles
    // index points and UVs separately.
    GFX_InitTempMesh(4 * quads, 4, 2 * quads, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return;
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::memcpy(m->dst_UV, kUV, sizeof kUV);
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    for (int32_t q = 0; q < quads; ++q) {
        // Fits 16 bits only while quads is at most kMaxQuads: the last quad starts at 4 * 16383 =
        // 65532 and ends at point 65535. The capacity setters enforce that limit.
        const auto n = static_cast<uint16_t>(4 * q);
        t[2 * q] = {{n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2)}, {0, 1, 2}, 0};
        t[2 * q + 1] = {{static_cast<uint16_t>(n + 2), static_cast<uint16_t>(n + 3), n}, {2, 3, 0}, 0};
    }
}

// An effect without an owner counts as shown; one with an owner is hidden while the owner's uc_LOD
// is 0.
bool OwnerShown(const OBJ_tdst_GameObject* owner) { return !owner || owner->uc_LOD != 0; }

// Resizes an owned array of `T` to `count` entries; 0 or less frees it.
template <class T>
void Fit(T** array, int32_t* capacity, int32_t count) {
    // Callers keep their own live count, so after a shrink they must cut it to the new capacity.
    // The block may move, so no pointer to an entry may be held across this call.
    if (count <= 0) {
        OBJ_Free(*array);
        *array = nullptr;
        *capacity = 0;
        return;
    }
    if (count == *capacity && *array) return;
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    *array = static_cast<T*>(*array ? OBJ_p_Realloc(*array, bytes) : OBJ_p_AllocZero(bytes));
    *capacity = count;
}

}  // namespace

// ------------------------------------------------------------------ puff list (type 6)

void* GFX_CreatePuffList() {
    // No puff can be added until a script sets index 6100, which allocates the array.
    auto* p = OBJ_New<PuffListEffect>();
    p->f_Life = 2.0f;
    p->f_Keep = 0.9f;
    p->f_SizeStart = 0.5f;
    p->f_SizeEnd = 2.0f;
    p->ul_ColorStart = 0xFFFFFFFFu;
    p->ul_ColorEnd = 0;
    return p;
}

// Releases only the array. The record itself is freed afterwards by GFX_FreeData in the effect
// manager.
void GFX_FreePuffList(PuffListEffect* p) {
    OBJ_Free(p->dst_Puff);
    p->dst_Puff = nullptr;
    p->l_Capacity = p->l_Count = 0;
}

// Index 6100 sets the capacity. Index 6103 adds a puff and ignores value: the puff copies the
// position and velocity stored in the record, so scripts set those first. A full list drops the
// request.
void GFX_SetPuffListInt(void* data, int32_t index, int32_t value) {
    auto* p = static_cast<PuffListEffect*>(data);
    if (index == 6100) {
        Fit(&p->dst_Puff, &p->l_Capacity, value > kMaxQuads ? kMaxQuads : value);
        // No live puff is left outside the array.
        if (p->l_Count > p->l_Capacity) p->l_Count = p->l_Capacity;
    } else if (index == 6103 && p->l_Count < p->l_Capacity) {
        p->dst_Puff[p->l_Count] = {p->st_Pos, p->st_Velocity, 0.0f};
        ++p->l_Count;
    }
}

bool GFX_RenderPuffList(PuffListEffect* p) {
    // Time left over from whole steps is carried to the next frame. A frame of 0.025 s holds 1.5
    // steps: one runs now and about 0.0083 s waits in f_StepRest.
    const float t = TIM_gf_FrameTime + p->f_StepRest;
    const auto steps = static_cast<int32_t>(t * kStepsPerSecond);
    p->f_StepRest = t - static_cast<float>(steps) / kStepsPerSecond;
    if (steps > 0) {
        const float stepped = static_cast<float>(steps) / kStepsPerSecond;
        for (int32_t i = 0; i < p->l_Count;) {
            Puff& q = p->dst_Puff[i];
            q.f_Age += stepped;
            if (q.f_Age >= p->f_Life) {
                // The last puff takes the freed slot and i stays put, so the moved puff still gets
                // its own update in this frame.
                q = p->dst_Puff[p->l_Count - 1];
                --p->l_Count;
                continue;
            }
            for (int32_t s = 0; s < steps; ++s) {
                // The position uses the velocity from before the slowdown. f_Keep applies per
                // step, not per second: at 0.9 about 0.18% of the speed is left after 60 steps.
                q.st_Pos = Lin(q.st_Pos, 1.0f, q.st_Velocity, 1.0f / kStepsPerSecond);
                q.st_Velocity = Lin(q.st_Velocity, p->f_Keep, q.st_Velocity, 0.0f);
            }
            ++i;
        }
    }
    DisplayRecord* d = CurrentDisplay;
    const OBJ_tdst_GameObject* owner = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr;
    // Tested after the update, so puffs of a hidden owner keep moving and ageing without being
    // drawn.
    if (!d || p->l_Count == 0 || !OwnerShown(owner)) return true;
    QuadMesh(p->l_Count);
    MeshRecord* m = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (!m || !colors) return true;
    const MATH_tdst_Vector r = MATH_GetRowI(&d->st_Camera.st_Matrix), u = MATH_GetRowJ(&d->st_Camera.st_Matrix);
    const float inv_life = p->f_Life != 0.0f ? 1.0f / p->f_Life : 0.0f;
    for (int32_t i = 0; i < p->l_Count; ++i) {
        const Puff& q = p->dst_Puff[i];
        const float k = q.f_Age * inv_life;
        const uint32_t c = MATH_BlendColor(p->ul_ColorStart, p->ul_ColorEnd, k);
        // Half the edge length, since the corners lie h to either side of the centre. With sizes
        // 0.5 and 2.0 at half life: (0.5 + 1.5 * 0.5) / 2 = 0.625.
        const float h = (p->f_SizeStart + (p->f_SizeEnd - p->f_SizeStart) * k) / 2.0f;
        MATH_tdst_Vector* pt = &m->dst_Point[4 * i];
        // The corners go round the square in the order of the UVs in QuadMesh; changing one order
        // alone would twist the texture.
        pt[0] = Lin(Lin(q.st_Pos, 1.0f, r, -h), 1.0f, u, h);
        pt[1] = Lin(Lin(q.st_Pos, 1.0f, r, h), 1.0f, u, h);
        pt[2] = Lin(Lin(q.st_Pos, 1.0f, r, h), 1.0f, u, -h);
        pt[3] = Lin(Lin(q.st_Pos, 1.0f, r, -h), 1.0f, u, -h);
        for (int c4 = 0; c4 < 4; ++c4) colors[4 * i + c4] = c;
    }
    GFX_DrawTempMeshFlat();
    return true;
}

// ------------------------------------------------------------------ spark list (type 10)

void* GFX_CreateSparkList() { return OBJ_New<SparkListEffect>(); }

void GFX_FreeSparkList(SparkListEffect* s) {
    OBJ_Free(s->dst_Streak);
    s->dst_Streak = nullptr;
    s->l_Count = 0;
    s->l_Allocated = 0;
}

// Index 10102 adds a spark and 10103 colours the last one. The capacity, index 10100, is written
// straight into the record, so the array is only fitted to it here, on the next addition.
void GFX_SetSparkListInt(void* data, int32_t index, int32_t value) {
    auto* s = static_cast<SparkListEffect*>(data);
    if (index == 10102) {
        const int32_t capacity = s->l_Capacity > kMaxTriangles ? kMaxTriangles : s->l_Capacity;
        if (s->l_Count < capacity) {
            // A capacity raised after the first addition grows the array.
            if (s->l_Allocated < capacity) {
                const int32_t old = s->l_Allocated;
                Fit(&s->dst_Streak, &s->l_Allocated, capacity);
                // Only the entries beyond the old size are cleared; the live sparks before them
                // keep their values.
                std::memset(s->dst_Streak + old, 0, static_cast<size_t>(capacity - old) * sizeof(SparkStreak));
            }
            // A new entry starts from nothing, not from what its slot held.
            s->dst_Streak[s->l_Count] = {};
            ++s->l_Count;
        }
        // When the list is full no entry is added, but the last spark's age restarts, and the
        // setters that follow overwrite that spark.
        if (s->l_Count > 0) s->dst_Streak[s->l_Count - 1].f_Age = 0.0f;
    } else if (index == 10103 && s->l_Count > 0) {
        s->dst_Streak[s->l_Count - 1].ul_Color = static_cast<uint32_t>(value);
    }
}

// Changes the last spark only, so a script sets these values right after index 10102. A later
// render may remove sparks and move another one into or out of the last place.
void GFX_SetSparkListFloat(void* data, int32_t index, uint32_t bits) {
    auto* s = static_cast<SparkListEffect*>(data);
    if (s->l_Count <= 0) return;
    SparkStreak& e = s->dst_Streak[s->l_Count - 1];
    const float v = std::bit_cast<float>(bits);
    switch (index) {
    case 10000: e.f_Life = v; break;
    case 10001: e.f_LengthStart = v; break;
    case 10002: e.f_LengthEnd = v; break;
    case 10003: e.f_Width = v; break;
    default: break;
    }
}

void GFX_SetSparkListVector(void* data, int32_t index, const MATH_tdst_Vector* v) {
    auto* s = static_cast<SparkListEffect*>(data);
    if (s->l_Count <= 0 || !v) return;
    SparkStreak& e = s->dst_Streak[s->l_Count - 1];
    if (index == 10200) e.st_Pos = *v;
    if (index == 10201) e.st_Velocity = *v;
}

bool GFX_RenderSparkList(SparkListEffect* s) {
    if (s->l_Count <= 0 || !s->dst_Streak) return true;
    // The mesh is sized for the count at the start. Each pass of the loop draws one spark and then
    // either advances i or shortens the list, so exactly n triangles are filled. If the first of
    // three sparks expires, the drawing order is 0, 2, 1.
    const int32_t n = s->l_Count;
    GFX_InitTempMesh(3 * n, 3, n, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (!m || !colors) return true;
    static constexpr float kUV[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    std::memcpy(m->dst_UV, kUV, sizeof kUV);
    const float dt = TIM_gf_FrameTime;
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    int32_t t = 0;
    for (int32_t i = 0; i < s->l_Count && t < n;) {
        SparkStreak& e = s->dst_Streak[i];
        // Ageing comes after drawing, so a new spark is first drawn at k = 0, with its start
        // length and full colour.
        const float k = e.f_Age / e.f_Life;
        const uint32_t c = MATH_BlendColor(e.ul_Color, 0, k);
        const float length = e.f_LengthStart + (e.f_LengthEnd - e.f_LengthStart) * k;
        e.st_Pos.x += dt * e.st_Velocity.x;
        e.st_Pos.y += dt * e.st_Velocity.y;
        // Without a velocity there is no direction to stretch along: the triangle stays a point.
        const float speed = std::sqrt(e.st_Velocity.x * e.st_Velocity.x + e.st_Velocity.y * e.st_Velocity.y +
                                      e.st_Velocity.z * e.st_Velocity.z);
        // Points against the velocity and has the wanted length. Velocity (3, 0, 4) has speed 5,
        // so a length of 10 gives (-6, 0, -8).
        const MATH_tdst_Vector w = speed > 0.0f ? Lin(e.st_Velocity, -length / speed, up, 0.0f) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
        // Half a length ahead of the position; back then lies half a length behind it, so the
        // streak is centred on the spark.
        const MATH_tdst_Vector front = Lin(e.st_Pos, 1.0f, w, -0.5f);
        const MATH_tdst_Vector back = Lin(front, 1.0f, w, 1.0f);
        MATH_tdst_Vector side;
        // The cross product with the vertical is as long as the horizontal part of w, so f_Width
        // is a factor on that length and not an absolute width. A vertical spark gets no width at
        // all.
        MATH_CrossProduct(&side, &w, &up);
        side = Lin(side, e.f_Width, side, 0.0f);
        m->dst_Point[3 * t] = Lin(front, 1.0f, side, 1.0f);
        m->dst_Point[3 * t + 1] = Lin(back, 1.0f, side, 1.0f);
        m->dst_Point[3 * t + 2] = back;
        for (int c3 = 0; c3 < 3; ++c3) colors[3 * t + c3] = c;
        const auto b = static_cast<uint16_t>(3 * t);
        m->dst_Element[0].dst_Triangle[t] = {{b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)}, {0, 1, 2}, 0};
        ++t;
        e.f_Age += dt;
        if (e.f_Age > e.f_Life) {
            e = s->dst_Streak[s->l_Count - 1];
            --s->l_Count;
        } else {
            ++i;
        }
    }
    GFX_DrawTempMeshFlat();
    return true;
}

// ------------------------------------------------------------------ wake (type 20)

void* GFX_CreateWake(OBJ_tdst_GameObject* owner) {
    // The null result makes the manager's creation call fail, so a wake needs an owner with
    // matrices from the start.
    if (!owner || !owner->pst_Matrices) return nullptr;
    auto* w = OBJ_New<WakeEffect>();
    const MATH_tdst_Matrix& m = owner->pst_Matrices[0];
    w->st_Pos = m.T;
    w->st_Axis1 = Lin(MATH_GetRowJ(&m), -1.0f, m.T, 0.0f);
    w->st_Axis2 = MATH_GetRowK(&m);
    // With these defaults a square lives 5 s and one is dropped every 0.2 s, so about 25 are alive
    // at once if the capacity allows it.
    w->f_Life = 5.0f;
    w->f_Grow = 1.0f;
    w->f_Interval = 0.2f;
    w->f_Drift = 1.0f;
    w->ul_ColorBirth = 0xFFFFFFFFu;
    w->ul_ColorEnd = 0;
    return w;
}

void GFX_FreeWake(WakeEffect* w) {
    OBJ_Free(w->dst_Square);
    w->dst_Square = nullptr;
    w->l_Capacity = w->l_Count = 0;
}

void GFX_SetWakeInt(void* data, int32_t index, int32_t value) {
    if (index != 20100) return;
    auto* w = static_cast<WakeEffect*>(data);
    // Has to be caught before the resize, which would treat -1 as a request to free the array and
    // lose the squares still fading out.
    if (value == -1) {
        w->ul_State |= 1;
        return;
    }
    Fit(&w->dst_Square, &w->l_Capacity, value > kMaxQuads ? kMaxQuads : value);
    // No live square is left outside the array.
    if (w->l_Count > w->l_Capacity) w->l_Count = w->l_Capacity;
}

// Returns false only once a script has stopped the wake and its last square is gone; the manager
// then marks the effect finished.
bool GFX_RenderWake(WakeEffect* w, OBJ_tdst_GameObject* owner) {
    const float dt = TIM_gf_FrameTime;
    if (w->f_Interval >= 0.0f && !(w->ul_State & 1) && owner && owner->pst_Matrices) {
        w->f_SpawnTime += dt;
        if (w->f_SpawnTime > w->f_Interval) {
            const MATH_tdst_Matrix& m = owner->pst_Matrices[0];
            // Catches up after a long frame: with an interval of 0.2 and 0.5 s gathered, two
            // squares are dropped and 0.1 s stays. They share the owner's current position.
            while (w->l_Count < w->l_Capacity) {
                WakeSquare& q = w->dst_Square[w->l_Count];
                q.f_Left = w->f_Life;
                q.st_Pos = m.T;
                q.st_Axis1 = Lin(MATH_GetRowJ(&m), -1.0f, m.T, 0.0f);
                q.st_Axis2 = MATH_GetRowK(&m);
                ++w->l_Count;
                if (w->f_Interval == 0.0f) {
                    // A negative interval blocks the spawn test above from the next frame on.
                    w->f_Interval = -1.0f;  // one square only
                    break;
                }
                w->f_SpawnTime -= w->f_Interval;
                if (!(w->f_SpawnTime > w->f_Interval)) break;
            }
        }
    }
    for (int32_t i = 0; i < w->l_Count;) {
        WakeSquare& q = w->dst_Square[i];
        q.f_Left -= dt;
        if (q.f_Left < 0.0f) {
            q = w->dst_Square[w->l_Count - 1];
            --w->l_Count;
            continue;
        }
        // Each square drifts along the axis it stored when it was dropped, so later turns of the
        // owner do not bend its path.
        q.st_Pos = Lin(q.st_Pos, 1.0f, q.st_Axis1, dt * w->f_Drift);
        ++i;
    }
    if (w->l_Count == 0) return !(w->ul_State & 1);
    if (!owner || owner->uc_LOD == 0) return true;
    QuadMesh(w->l_Count);
    MeshRecord* m = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (!m || !colors) return true;
    const float inv_life = w->f_Life != 0.0f ? MATH_fFastInv(w->f_Life) : 0.0f;
    for (int32_t i = 0; i < w->l_Count; ++i) {
        const WakeSquare& q = w->dst_Square[i];
        // The edge grows with age: with a life of 5, 3 s left and a growth of 1, b is 2. A square
        // therefore starts at almost no size.
        const float b = (w->f_Life - q.f_Left) * w->f_Grow;
        const MATH_tdst_Vector v = Lin(q.st_Axis2, b, q.st_Axis2, 0.0f);
        MATH_tdst_Vector nrm;
        // The square is spanned by v and this vector, both at right angles to st_Axis1, so it
        // faces along its drift.
        MATH_CrossProduct(&nrm, &q.st_Axis1, &v);
        MATH_tdst_Vector* pt = &m->dst_Point[4 * i];
        pt[0] = Lin(Lin(q.st_Pos, 1.0f, v, -0.5f), 1.0f, nrm, 0.5f);
        pt[1] = Lin(Lin(q.st_Pos, 1.0f, v, 0.5f), 1.0f, nrm, 0.5f);
        pt[2] = Lin(Lin(q.st_Pos, 1.0f, v, 0.5f), 1.0f, nrm, -0.5f);
        pt[3] = Lin(Lin(q.st_Pos, 1.0f, v, -0.5f), 1.0f, nrm, -0.5f);
        // The weight is the share of life left, so the blend starts from the end colour, the
        // reverse of the puffs' order.
        const uint32_t c = MATH_BlendColor(w->ul_ColorEnd, w->ul_ColorBirth, q.f_Left * inv_life);
        for (int c4 = 0; c4 < 4; ++c4) colors[4 * i + c4] = c;
    }
    GFX_DrawTempMeshFlat();
    return true;
}
