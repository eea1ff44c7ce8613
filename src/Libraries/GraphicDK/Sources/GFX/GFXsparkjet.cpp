/*
 * Throws sparks from a point into a cone, ages and moves them, and draws each as a flat streak
 * turned to the camera. A render call first fits the array to the maximum, then emits unless
 * stopped, then moves the sparks, which leaves two end points, a width and a colour per spark in
 * the shared temporary mesh. The render reads these back and widens them into quads, so the mesh
 * must be sized before the move and not be used by others in between. Live sparks fill the front
 * of the array without gaps.
 */
#include "Libraries/GraphicDK/Sources/GFX/GFXsparkjet.h"

#include <bit>
#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr float kFixedStep = 1.0f / 60.0f;
constexpr float kLongestPartial = 1.0f / 30.0f;
constexpr float kTwoPi = 6.2831855f;
// The temporary mesh's point indices are 16-bit: four points a spark.
constexpr int32_t kMaxSparks = 0x10000 / 4;

float Random01() { return static_cast<float>(MATH_rand()) / 32767.0f; }
float Random(float lo, float hi) { return lo + Random01() * (hi - lo); }

MATH_tdst_Vector Lin(const MATH_tdst_Vector& a, float fa, const MATH_tdst_Vector& b, float fb) {
    return {a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb};
}

// Gives (velocity + acceleration * dt) * f_Keep. The keep factor applies once per call, not per
// second: 3 upward with -2 over 1/60 s and a factor of 0.9 becomes about 2.67.
void Accelerate(SparkJetEffect* j, Spark& s, float dt) {
    s.st_Velocity = Lin(s.st_Velocity, j->f_Keep, j->st_Accel, dt * j->f_Keep);
}

void EmitOne(SparkJetEffect* j, Spark& s) {
    MATH_tdst_Vector s1, s2;
    MATH_CrossProduct(&s1, &j->st_Dir, &MATH_gst_AxisZ);
    // A direction exactly along Z, as set at creation, has no cross product with Z, so Y is taken
    // instead to get a side vector.
    if (s1.x == 0.0f && s1.y == 0.0f && s1.z == 0.0f) MATH_CrossProduct(&s1, &j->st_Dir, &MATH_gst_AxisY);
    MATH_CrossProduct(&s2, &s1, &j->st_Dir);
    MATH_NormalizeVector(&s1, &s1);
    MATH_NormalizeVector(&s2, &s2);
    const float theta = Random(-j->f_Cone, j->f_Cone);
    const float phi = Random01() * kTwoPi;
    const float speed = Random(j->f_SpeedMin, j->f_SpeedMax);
    const float st = MATH_fFastSin(theta), ct = MATH_fFastCos(theta);
    const MATH_tdst_Vector side = Lin(s1, st * MATH_fFastCos(phi), s2, st * MATH_fFastSin(phi));
    // Tilts the direction by theta towards a side turned by phi. The result has the drawn speed
    // only if st_Dir has length 1, as it is not normalized here.
    s.st_Velocity = Lin(side, speed, j->st_Dir, ct * speed);
    s.st_Pos = j->st_Pos;
    s.ul_Flags = 0;
    s.f_InvFade = 0.0f;
    s.f_Life = Random(j->f_LifeMin, j->f_LifeMax);
}

}  // namespace

void* GFX_CreateSparkJet() {
    auto* j = OBJ_New<SparkJetEffect>();
    j->st_Dir = {0.0f, 0.0f, 1.0f};
    j->st_Accel = {0.0f, 0.0f, -2.0f};
    j->f_SpeedMin = 2.0f;
    j->f_SpeedMax = 4.0f;
    j->f_Keep = 0.9f;
    j->f_MaxWidth = 2.0f;
    j->f_LifeMin = 1.0f;
    j->f_LifeMax = 2.0f;
    j->f_TailFactor = 1.0f;
    j->f_EmitInterval = 0.1f;
    j->ul_Color = 0xFFFFFFFFu;
    return j;
}

// Frees the sparks but not the effect; with the counts at 0, GFX_ResizeSparkJet can allocate anew
// later.
void GFX_FreeSparkJet(SparkJetEffect* j) {
    OBJ_Free(j->dst_Spark);
    j->dst_Spark = nullptr;
    j->l_Allocated = 0;
    j->l_Live = 0;
}

void GFX_ResizeSparkJet(SparkJetEffect* j) {
    // Scripts set the maximum freely: no negative array, nor one whose
    // streaks 16-bit point indices cannot reach.
    if (j->l_Max < 0) j->l_Max = 0;
    if (j->l_Max > kMaxSparks) j->l_Max = kMaxSparks;
    if (j->l_Allocated == j->l_Max) return;
    if (j->l_Max == 0) {
        GFX_FreeSparkJet(j);
        return;
    }
    const size_t bytes = static_cast<size_t>(j->l_Max) * sizeof(Spark);
    // Slots gained by growing need no clearing, because EmitOne fills a slot before l_Live takes
    // it in.
    j->dst_Spark = static_cast<Spark*>(j->dst_Spark ? OBJ_p_Realloc(j->dst_Spark, bytes) : OBJ_p_AllocZero(bytes));
    j->l_Allocated = j->l_Max;
    // Sparks beyond a lowered maximum are dropped.
    if (j->l_Live > j->l_Max) j->l_Live = j->l_Max;
}

// The timer carries what is left over: from 0, a frame of 0.25 s at an interval of 0.1 emits three
// sparks and leaves 0.05. While all slots are full it sinks further, so freed slots are refilled
// at once.
void GFX_EmitSparks(SparkJetEffect* j) {
    j->f_EmitTimer -= TIM_gf_FrameTime;
    while (j->f_EmitTimer < 0.0f && j->l_Live < j->l_Max && j->l_Live < j->l_Allocated) {
        j->f_EmitTimer += j->f_EmitInterval;
        EmitOne(j, j->dst_Spark[j->l_Live]);
        ++j->l_Live;
        // An interval of 0 or less would never bring the timer back: the slots limit the loop.
    }
}

void GFX_MoveSparks(SparkJetEffect* j) {
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return;
    const float dt = TIM_gf_FrameTime;
    for (int32_t k = 0; k < j->l_Live;) {
        Spark& s = j->dst_Spark[k];
        s.f_Life -= dt;
        if (s.f_Life < 0.0f) {
            bool remove = !(j->ul_Mode & GFX_C_SparkJet_Fade) || (s.ul_Flags & 1);
            if (!remove) {
                // The first end of life starts a fade of random length, marked by flag 1; the
                // second end removes the spark. With d 0.5 the factor is about 2, so 0.25 s before
                // the end the colour is scaled by about a half.
                const float d = Random(j->f_FadeMin, j->f_FadeMax);
                if (d <= 0.0f) {
                    remove = true;
                } else {
                    s.f_Life += d;
                    s.f_InvFade = MATH_fFastInv(d);
                    s.ul_Flags |= 1;
                }
            }
            if (remove) {
                // The last spark fills the gap, and k stays put so that this one is handled too.
                // The order of sparks is not kept.
                j->dst_Spark[k] = j->dst_Spark[j->l_Live - 1];
                --j->l_Live;
                continue;
            }
        }
        float g = dt;
        // A frame of 0.06 s takes two fixed steps and leaves about 0.027. The streak spans only
        // this last part, so a long frame does not draw an overlong streak.
        while (g >= kLongestPartial) {
            s.st_Pos = Lin(s.st_Pos, 1.0f, s.st_Velocity, kFixedStep);
            Accelerate(j, s, kFixedStep);
            g -= kFixedStep;
        }
        MATH_tdst_Vector head = s.st_Pos;
        s.st_Pos = Lin(s.st_Pos, 1.0f, s.st_Velocity, g);
        MATH_tdst_Vector tail = s.st_Pos;
        Accelerate(j, s, g);

        const MATH_tdst_Vector d = Lin(head, 1.0f, tail, -1.0f);
        const float f = j->f_TailFactor;
        float length2 = MATH_fSqrNormVector(&d);
        // d points from the new position back to the old one. Mode 0 lengthens the streak ahead, 2
        // behind, 1 half at each end, and 3 ignores the factor. A factor of 1 changes nothing.
        switch (j->ul_Mode & GFX_C_SparkJet_TailMask) {
        case 0: tail = Lin(tail, 1.0f, d, 1.0f - f); break;
        case 1:
            head = Lin(head, 1.0f, d, (f - 1.0f) / 2.0f);
            tail = Lin(tail, 1.0f, d, -(f - 1.0f) / 2.0f);
            break;
        case 2: head = Lin(head, 1.0f, d, f - 1.0f); break;
        default: break;
        }
        if ((j->ul_Mode & GFX_C_SparkJet_TailMask) != 3) length2 *= f;
        // Squares are compared, so the root is taken only below the width limit.
        const float width =
            length2 < j->f_MaxWidth * j->f_MaxWidth ? MATH_fFastSqrt(length2) : j->f_MaxWidth;
        const uint32_t color = (s.ul_Flags & 1) ? MATH_ScaleColor(j->ul_Color, s.f_InvFade * s.f_Life) : j->ul_Color;
        m->dst_Point[4 * k] = head;
        // The second point is no position: it carries the width and the raw colour bits to
        // GFX_RenderSparkJet. Arithmetic on y would destroy the colour.
        m->dst_Point[4 * k + 1] = {width, std::bit_cast<float>(color), 0.0f};
        m->dst_Point[4 * k + 2] = tail;
        Accelerate(j, s, dt);
        ++k;
    }
}

bool GFX_RenderSparkJet(SparkJetEffect* j) {
    GFX_ResizeSparkJet(j);
    if (!j->dst_Spark) return true;
    if (j->ul_Mode & GFX_C_SparkJet_Stopped) {
        // The mesh is sized here too: it may have been released since the last emission.
        if (j->l_Live > 0) GFX_InitTempMesh(4 * j->l_Live, 4, 2 * j->l_Live, 1);
        GFX_MoveSparks(j);
        // The only path that returns false: emission has stopped and the last spark is gone.
        if (j->l_Live == 0) return false;
    } else {
        GFX_EmitSparks(j);
        // A one-shot jet stops for good once all slots have been filled at the same time.
        if (j->l_Live >= j->l_Max && (j->ul_Mode & GFX_C_SparkJet_OneShot)) j->ul_Mode |= GFX_C_SparkJet_Stopped;
        GFX_InitTempMesh(4 * j->l_Live, 4, 2 * j->l_Live, 1);
        GFX_MoveSparks(j);
    }
    const OBJ_tdst_GameObject* owner = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr;
    // Returns after the move, so sparks keep ageing while the owner has uc_LOD 0.
    if (owner && owner->uc_LOD == 0) return true;
    // With no spark alive there is nothing to show, and the mesh would keep another effect's counts.
    if (j->l_Live == 0) return true;
    const int32_t n = j->l_Live;
    // Sized again because sparks may have died in the move. The points written there are read
    // below, so this call has to leave them in place.
    GFX_InitTempMesh(4 * n, 4, 2 * n, 1);
    DisplayRecord* d = CurrentDisplay;
    MeshRecord* m = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (!d || !m || !colors) return true;
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::memcpy(m->dst_UV, kUV, sizeof kUV);
    const MATH_tdst_Vector eye = d->st_Camera.st_Matrix.T;
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    for (int32_t k = 0; k < n; ++k) {
        // Copied out first, since the quad's corners overwrite these same points.
        const MATH_tdst_Vector h = m->dst_Point[4 * k];
        const MATH_tdst_Vector t = m->dst_Point[4 * k + 2];
        const float w = m->dst_Point[4 * k + 1].x;
        const uint32_t c = std::bit_cast<uint32_t>(m->dst_Point[4 * k + 1].y);
        const MATH_tdst_Vector along = Lin(t, 1.0f, h, -1.0f), view = Lin(t, 1.0f, eye, -1.0f);
        MATH_tdst_Vector side;
        // At right angles to both the streak and the line of sight, so the quad shows its full
        // width to the eye.
        MATH_CrossProduct(&side, &along, &view);
        MATH_NormalizeVector(&side, &side);
        side = Lin(side, w / 2.0f, side, 0.0f);
        m->dst_Point[4 * k] = Lin(h, 1.0f, side, 1.0f);
        m->dst_Point[4 * k + 1] = Lin(t, 1.0f, side, 1.0f);
        m->dst_Point[4 * k + 2] = Lin(t, 1.0f, side, -1.0f);
        m->dst_Point[4 * k + 3] = Lin(h, 1.0f, side, -1.0f);
        for (int i = 0; i < 4; ++i) colors[4 * k + i] = c;
        const auto b = static_cast<uint16_t>(4 * k);
        tri[2 * k] = {{b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)}, {0, 1, 2}, 0};
        tri[2 * k + 1] = {{static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b}, {2, 3, 0}, 0};
    }
    GFX_DrawTempMeshFlat();
    return true;
}
