/*
 * Draws objects again at matrices set by script, and deforms a mesh at draw time by adding
 * weighted target offsets to its vertices. MDF_ScriptedPose_SetCount has to make room first; the
 * per-entry functions then reach the list through one bounds check, and the apply hook reads it
 * once per slot. The morph hook lets its timers move the channel positions before it turns each
 * position into a blend of at most two targets. The table fill at the end installs both hooks.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFpose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "PCShell/PCtimer.h"

using mdfload::Data;

// ------------------------------------------------------------------ 31 ScriptedPose

namespace {

// Returns null outside the smaller of count and capacity, so the accessors turn a bad index into a
// no-op or a 0. With a count of 5 and a capacity of 3, index 3 is already refused.
MDF_tdst_ScriptedPoseEntry* Entry(MDF_tdst_Modifier* m, int32_t i) {
    auto* d = m ? Data<MDF_tdst_ScriptedPose>(m) : nullptr;
    if (!d || !d->dst_Entries || i < 0 || i >= std::min(d->l_Count, d->l_Capacity)) return nullptr;
    return &d->dst_Entries[i];
}

}  // namespace

void MDF_ScriptedPose_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_ScriptedPose>(m);
    if (!d || (m->ul_Flags & MDF_C_Frozen) || d->l_Count <= 0 || !d->dst_Entries) return;
    const int32_t count = std::min(d->l_Count, d->l_Capacity);
    const bool rewinding = EventTrackPlayerManager::IsRewinding();
    // Going by slot rather than by entry means the callbacks and the saved matrix are handled once
    // per object, however many entries draw it.
    for (int32_t s = 0; s < 5; ++s) {
        OBJ_tdst_GameObject* o = d->apst_Slots[s];
        if (!o || !OBJ_pst_GetAnimData(o) || !o->pst_Matrices) continue;
        if (CurrentDisplay) CurrentDisplay->p_CurrentObjectWord = o->pst_Base->pst_MaterialOverride;
        if (!rewinding) AI_RunEventCallbacks(o, 0);
        // A copy taken after the first callbacks, so the object returns to where they left it once
        // the entries have moved it about.
        const MATH_tdst_Matrix saved = o->pst_Matrices[0];
        for (int32_t i = 0; i < count; ++i) {
            const MDF_tdst_ScriptedPoseEntry& e = d->dst_Entries[i];
            if (!e.l_Active || e.l_Slot != s) continue;
            OBJ_SetMatrix(o, &e.st_Matrix);
            ANI_DrawSkeletonBones(o);
        }
        OBJ_SetMatrix(o, &saved);
        if (!rewinding) AI_RunEventCallbacks(o, 1);
    }
}

MDF_tdst_Modifier* MDF_ScriptedPose_Find(OBJ_tdst_GameObject* o) {
    return o && o->pst_Extended ? MDF_FindModifier(o, MDF_C_Type_ScriptedPose, 0, 0) : nullptr;
}

// Shrinking keeps the leading entries; growing from 2 to 5 clears entries 2 to 4 and leaves 0 and
// 1 alone. Entry pointers held across the call may be stale, as the block can move.
void MDF_ScriptedPose_SetCount(MDF_tdst_Modifier* m, int32_t n) {
    auto* d = m ? Data<MDF_tdst_ScriptedPose>(m) : nullptr;
    if (!d) return;
    d->l_Count = n;
    if (n < 1) {
        OBJ_Free(d->dst_Entries);
        d->dst_Entries = nullptr;
        d->l_Count = d->l_Capacity = 0;
        return;
    }
    const int32_t old = d->dst_Entries ? d->l_Capacity : 0;
    d->dst_Entries = static_cast<MDF_tdst_ScriptedPoseEntry*>(
        OBJ_p_Realloc(d->dst_Entries, static_cast<size_t>(n) * sizeof(MDF_tdst_ScriptedPoseEntry)));
    if (n > old)
        std::memset(static_cast<void*>(d->dst_Entries + old), 0,
                    static_cast<size_t>(n - old) * sizeof(MDF_tdst_ScriptedPoseEntry));
    d->l_Capacity = n;
}

// Writes the matrix alone. An entry fresh from MDF_ScriptedPose_SetCount is zeroed, so it belongs
// to slot 0 and is not drawn until MDF_ScriptedPose_SetEntryActive gives it a nonzero value.
void MDF_ScriptedPose_SetEntry(MDF_tdst_Modifier* m, int32_t i, const MATH_tdst_Vector* position,
                               const MATH_tdst_Vector* axis_i, const MATH_tdst_Vector* axis_j,
                               const MATH_tdst_Vector* axis_k) {
    MDF_tdst_ScriptedPoseEntry* e = Entry(m, i);
    if (!e) return;
    const MATH_tdst_Vector unit = {1.0f, 1.0f, 1.0f};
    MATH_MakeMatrix(&e->st_Matrix, axis_i, axis_j, axis_k, position, &unit, 0.0f, 6);
}

// A slot above 4 is stored but matches no pass of the apply loop, so its entry is not drawn.
void MDF_ScriptedPose_SetEntrySlot(MDF_tdst_Modifier* m, int32_t i, int32_t slot) {
    if (MDF_tdst_ScriptedPoseEntry* e = Entry(m, i); e && slot >= 0) e->l_Slot = slot;
}

int32_t MDF_ScriptedPose_GetEntrySlot(MDF_tdst_Modifier* m, int32_t i) {
    const MDF_tdst_ScriptedPoseEntry* e = Entry(m, i);
    return e ? e->l_Slot : 0;
}

void MDF_ScriptedPose_SetEntryActive(MDF_tdst_Modifier* m, int32_t i, int32_t value) {
    if (MDF_tdst_ScriptedPoseEntry* e = Entry(m, i)) e->l_Active = value;
}

int32_t MDF_ScriptedPose_GetEntryActive(MDF_tdst_Modifier* m, int32_t i) {
    const MDF_tdst_ScriptedPoseEntry* e = Entry(m, i);
    return e ? e->l_Active : 0;
}

OBJ_tdst_GameObject* MDF_ScriptedPose_GetObject(MDF_tdst_Modifier* m, int32_t slot) {
    auto* d = m ? Data<MDF_tdst_ScriptedPose>(m) : nullptr;
    return d && slot >= 0 && slot <= 4 ? d->apst_Slots[slot] : nullptr;
}

// Stops when the bounds check returns null, which also gives 0 for a null modifier.
int32_t MDF_ScriptedPose_CountActive(MDF_tdst_Modifier* m) {
    int32_t n = 0;
    for (int32_t i = 0; Entry(m, i); ++i) n += Entry(m, i)->l_Active != 0;
    return n;
}

// ------------------------------------------------------------------ 4 Morph

namespace {

constexpr double kPi = 3.141592654;
constexpr double kHalfPi = 1.570796327;

// The soft step of the sweep, s the softness.
float SoftStep(float x, float s) {
    // Half a sine wave: x = -s gives 0 and x = 1 gives 1. With s = 0, x = 0.5 gives 0.5; with s =
    // 0.5, x = 0 already gives 0.25.
    return static_cast<float>((std::sin((x + s) / (s + 1.0f) * kPi - kHalfPi) + 1.0) / 2.0);
}

// Limits long frames so that a stall does not make the animation leap: a delta of 100000
// microseconds is 0.1 s, above a cap of 0.0333, and yields the replacement.
float FrameSeconds(float cap, float replacement) {
    const float dt = static_cast<float>(static_cast<double>(TIM_gull_FrameDelta) * 0.000001);
    return dt > cap ? replacement : dt;
}

void Sweep(MDF_tdst_Morph* d) {
    d->f_Time += FrameSeconds(0.0333f, 0.033f);
    if (d->f_Time > d->f_SweepDuration) d->f_Time -= d->f_SweepDuration;
    const float s = d->f_Softness;
    const int32_t L = d->l_ChannelCount;
    float m = 2.0f * static_cast<float>(L) * d->f_Time / d->f_SweepDuration;
    if (m <= static_cast<float>(L)) {
        for (int32_t c = 0; c < L; ++c) {
            d->dst_Channels[c].f_Position = m >= 1.0f ? 1.0f : m <= -s ? 0.0f : SoftStep(m, s);
            m -= 1.0f;
        }
    } else {
        m -= static_cast<float>(L);
    }
    // Both branches leave m counted from the middle of the sweep, so channel 0 can begin to fall
    // within the last s of the rising half.
    if (m >= -s) {
        for (int32_t c = 0; c < L; ++c) {
            if (m >= 1.0f) {
                d->dst_Channels[c].f_Position = 0.0f;
            } else {
                if (m <= -s) break;
                d->dst_Channels[c].f_Position = 1.0f - SoftStep(m, s);
            }
            m -= 1.0f;
        }
    }
    // Near the end of the cycle channel 0 starts to rise again ahead of the wrap; otherwise its
    // soft start would jump when the time returns to 0.
    if (L > 1 && m >= -s) d->dst_Channels[0].f_Position = SoftStep(m, s);
}

// Channel 0 walks its targets over a period that noise varies within bounds.
void TimeChannelZero(MDF_tdst_Morph* d, MDF_tdst_MorphChannel& c) {
    const auto n = static_cast<float>(c.l_Count);
    d->f_Time += FrameSeconds(0.0333f, 0.0333f);
    if (d->f_Period == 0.0f) d->f_Period = d->f_MinPeriod;
    c.f_Position = n * d->f_Time / d->f_Period;
    if (c.f_Position > n) {
        // The old period comes off before noise changes it, so the leftover time carries into the
        // next round.
        d->f_Time -= d->f_Period;
        const float clock = static_cast<float>(static_cast<double>(AI_TimeGetMicroseconds()) * 0.000001);
        d->f_Period += MDF_PerlinNoise1D(clock * d->f_NoiseFrequency) * (d->f_MaxPeriod - d->f_MinPeriod) *
                       d->f_NoiseAmount;
        // The upper bound is never below the minimum, since std::clamp needs ordered bounds.
        d->f_Period = std::clamp(d->f_Period, d->f_MinPeriod, std::max(d->f_MinPeriod, d->f_MaxPeriod));
        c.f_Position -= n;
    }
}

void AddTarget(const MDF_tdst_MorphTarget& t, float k, MATH_tdst_Vector* v, uint32_t nb_points) {
    if (!t.pul_Indices || !t.dst_Offsets) return;
    for (int32_t e = 0; e < t.l_Count; ++e) {
        // An entry naming a vertex the mesh lacks is skipped.
        const uint32_t i = t.pul_Indices[e];
        if (i >= nb_points) continue;
        v[i].x += k * t.dst_Offsets[e].x;
        v[i].y += k * t.dst_Offsets[e].y;
        v[i].z += k * t.dst_Offsets[e].z;
    }
}

}  // namespace

void MDF_Morph_Apply(MDF_tdst_Modifier* m, void* geometry) {
    auto* d = Data<MDF_tdst_Morph>(m);
    if (!d || d->l_ChannelCount <= 0 || !d->dst_Channels || d->ul_VertexCount == 0) return;
    auto* go = static_cast<GraphicObject*>(geometry);
    MeshRecord* mesh = go && GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Mesh ? reinterpret_cast<MeshRecord*>(go) : nullptr;
    MATH_tdst_Vector* v = MDF_CopyDrawnVertices(mesh);
    if (!v) return;
    const auto nb_points = static_cast<uint32_t>(mesh->l_NbPoints);
    if (d->f_SweepDuration > 0.0f) Sweep(d);
    // Cast directly, a negative count would become a huge unsigned limit and let bad indexes
    // through.
    const auto targets = static_cast<uint32_t>(std::max(d->l_TargetCount, 0));
    for (int32_t ci = 0; ci < d->l_ChannelCount; ++ci) {
        MDF_tdst_MorphChannel& c = d->dst_Channels[ci];
        const int32_t n = c.l_Count;
        const float w = c.f_Weight;
        // A zero weight on channel 0 also keeps its timer below from advancing.
        if (n <= 0 || !c.pul_Targets || w == 0.0f) continue;
        if (ci == 0 && d->f_MinPeriod > 0.0f) TimeChannelZero(d, c);
        const float p = c.f_Position;
        // A negative position adds nothing whatever the entries (and NaN too).
        if (!(p > 0.0f)) continue;
        auto valid = [&](int32_t e) { return d->dst_Targets && c.pul_Targets[e] < targets; };
        // Position k means entry k - 1 in full, and positions between whole numbers blend two
        // entries. Invalid entries are stepped over on both sides, so the blend spans the gap.
        int32_t upper = -1, lower = -1;
        if (p < static_cast<float>(n)) {
            const auto j = static_cast<int32_t>(p);
            for (int32_t e = j; e < n && upper < 0; ++e)
                if (valid(e)) upper = e;
            for (int32_t e = j - 1; e >= 0 && lower < 0; --e)
                if (valid(e)) lower = e;
        }
        if (upper >= 0) {
            // At p = 2.25 with valid entries, upper is 2, lower is 1 and t is 0.25. If entry 1 is
            // invalid, p = 1.5 blends entries 0 and 2, again with t = 0.25. With no lower entry,
            // lower stays -1 and p = 0.5 gives half of entry 0.
            const float t = (p - static_cast<float>(lower) - 1.0f) / static_cast<float>(upper - lower);
            if (t > 0.0f) AddTarget(d->dst_Targets[c.pul_Targets[upper]], t * w, v, nb_points);
            if (lower >= 0) AddTarget(d->dst_Targets[c.pul_Targets[lower]], (1.0f - t) * w, v, nb_points);
        } else {
            // At or past the last valid entry: that entry fully (an invalid one is never read).
            for (int32_t e = n - 1; e >= 0; --e) {
                if (!valid(e)) continue;
                AddTarget(d->dst_Targets[c.pul_Targets[e]], w, v, nb_points);
                break;
            }
        }
    }
}

MDF_tdst_Morph* MDF_Morph_GetData(OBJ_tdst_GameObject* o) {
    MDF_tdst_Modifier* m = o && o->pst_Extended ? MDF_FindModifier(o, MDF_C_Type_Morph, 0, 0) : nullptr;
    return m ? Data<MDF_tdst_Morph>(m) : nullptr;
}

void MDF_FillPoseTypeEntries(MDF_tdst_ModifierDesc* t) {
    t[MDF_C_Type_ScriptedPose].pfn_Apply = MDF_ScriptedPose_Apply;
    t[MDF_C_Type_Morph].pfn_Apply = MDF_Morph_Apply;
}
