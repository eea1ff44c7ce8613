#include "Libraries/ENGine/Sources/MoDiFier/MDFpalettefx.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using mdfload::Data;

namespace {

constexpr uint8_t kVariantMasks[5] = {0x0F, 0x04, 0x08, 0x01, 0x02};
constexpr uint8_t kActive = 0x1;

MDF_tdst_PaletteFxDissolve* Dissolve(MDF_tdst_PaletteFx* d) { return d && d->ul_Mode == 0 ? &d->st_Dissolve : nullptr; }

float* ParamField(MDF_tdst_PaletteFxDissolve* s, int32_t param) {
    switch (param) {
        case 0: return &s->f_MainDuration;
        case 1: return &s->f_EndDuration;
        case 2: return &s->f_PaletteFade;
        case 3: return &s->f_PaletteHold;
        case 4: return &s->f_SpareDuration;
        case 6: return &s->f_FadeOutDuration;
        case 7: return &s->f_GlowSpeed;
        case 8: return &s->f_GlowAmplitude;
        case 9: return &s->f_GlowPhaseOffset;
        case 10: return &s->f_FadeInDuration;
        case 11: return &s->f_PaletteRatio;
        default: return nullptr;
    }
}

// Attached matrix t of the object; none when the object has no such entry.
const MATH_tdst_Matrix* Attached(const OBJ_tdst_GameObject* o, uint32_t t) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) || !o->pst_Base) return nullptr;
    const OBJ_tdst_AttachedMatrices* a = o->pst_Base->pst_AddMatrix;
    if (!a || !a->p_Entries || t >= a->ul_Count) return nullptr;
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) {
        const OBJ_tdst_GameObject* bone = static_cast<const OBJ_tdst_AttachedObject*>(a->p_Entries)[t].pst_Object;
        return bone && bone->pst_Matrices ? &bone->pst_Matrices[0] : nullptr;
    }
    return &static_cast<const MATH_tdst_Matrix*>(a->p_Entries)[t];
}

// The row a track without successor runs along: 0x20 J, 0x40 K, else I.
MATH_tdst_Vector MaskRow(const MATH_tdst_Matrix& A, uint8_t mask) {
    if (mask & 0x20) return MATH_GetRowJ(&A);
    if (mask & 0x40) return MATH_GetRowK(&A);
    return MATH_GetRowI(&A);
}

bool Usable(const MDF_tdst_PaletteFxDissolve* s, uint32_t t) {
    // A variant outside the table uses no track.
    const uint8_t mask = s->ul_Variant < 5 ? kVariantMasks[s->ul_Variant] : 0;
    return t < s->ul_TrackCount && (s->dst_Tracks[t].uc_Mask & mask);
}

void End(MDF_tdst_PaletteFxTrackState& st) { st.uc_Flags &= static_cast<uint8_t>(~(kActive | 0x6)); }

void AdvanceTrack(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* o, MDF_tdst_PaletteFxTrackState& st, float time) {
    MDF_tdst_PaletteFxDissolve* s = &d->st_Dissolve;
    const MDF_tdst_PaletteFxTrack* T = s->dst_Tracks;
    const uint32_t n = s->ul_TrackCount;
    // A state naming a track or successor the array lacks ends.
    auto known = [n](uint32_t t) { return t < n; };
    if (!known(st.uc_Current) || (st.uc_Next != MDF_C_PaletteFxNoTrack && !known(st.uc_Next))) return End(st);
    float end = st.uc_Next == MDF_C_PaletteFxNoTrack ? T[st.uc_Current].f_EndTime : T[st.uc_Next].f_StartTime;
    while (time > end) {
        if (st.uc_Next == MDF_C_PaletteFxNoTrack) return End(st);
        const uint8_t next = st.uc_Next;
        if (Usable(s, next))
            for (uint32_t b = 1; b < 7; ++b)
                if (T[next].auc_Next[b] != MDF_C_PaletteFxNoTrack) MDF_PaletteFx_StartTrack(d, o, next, b);
        st.uc_Current = next;
        st.uc_Flags &= static_cast<uint8_t>(~0x6);
        st.uc_Next = T[next].auc_Next[0];
        if (st.uc_Next == MDF_C_PaletteFxNoTrack) {
            end = T[next].f_EndTime;
        } else if (Usable(s, st.uc_Next)) {
            end = T[st.uc_Next].f_StartTime;
        } else {
            return End(st);
        }
    }
    const MDF_tdst_PaletteFxTrack& cur = T[st.uc_Current];
    const MATH_tdst_Matrix* A = Attached(o, st.uc_Current);
    if (!A) return End(st);  // the track's matrix is missing
    MATH_tdst_Vector segment;
    if (st.uc_Next == MDF_C_PaletteFxNoTrack) {
        st.st_Direction = MaskRow(*A, cur.uc_Mask);
        segment = {st.st_Direction.x * cur.f_Length, st.st_Direction.y * cur.f_Length, st.st_Direction.z * cur.f_Length};
    } else {
        const MATH_tdst_Matrix* B = Attached(o, st.uc_Next);
        if (!B) return End(st);
        st.st_Direction = MATH_GetRowI(A);
        segment = {B->T.x - A->T.x, B->T.y - A->T.y, B->T.z - A->T.z};
    }
    const float span = end - cur.f_StartTime;
    const float f = span != 0.0f ? (time - cur.f_StartTime) / span : 1.0f;
    const uint32_t slot = (st.uc_Flags >> 1) & 3;
    st.f_Value = cur.af_Start[slot] + (cur.af_End[slot] - cur.af_Start[slot]) * f;
    st.st_Position = {A->T.x + segment.x * f, A->T.y + segment.y * f, A->T.z + segment.z * f};
}

}  // namespace

MDF_tdst_Modifier* MDF_PaletteFx_Find(OBJ_tdst_GameObject* o, uint32_t key) {
    if (!o || !o->pst_Extended) return nullptr;
    for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
        if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_PaletteFx && m->p_Data &&
            Data<MDF_tdst_PaletteFx>(m)->ul_Key == key)
            return m;
    return nullptr;
}

void MDF_PaletteFx_SetParam(MDF_tdst_PaletteFx* d, int32_t param, float value) {
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(d))
        if (float* f = ParamField(s, param)) *f = value;
}

float MDF_PaletteFx_GetParam(const MDF_tdst_PaletteFx* d, int32_t param) {
    MDF_tdst_PaletteFxDissolve* s = Dissolve(const_cast<MDF_tdst_PaletteFx*>(d));
    const float* f = s ? ParamField(s, param) : nullptr;
    return f ? *f : 0.0f;
}

void MDF_PaletteFx_SetVariant(MDF_tdst_PaletteFx* d, uint32_t variant) {
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(d)) s->ul_Variant = variant;
}

void MDF_PaletteFx_SetFlags(MDF_tdst_PaletteFx* d, int32_t which, int32_t on) {
    MDF_tdst_PaletteFxDissolve* s = Dissolve(d);
    const uint32_t bit = which == 0 ? 0x2u : which == 1 ? 0x8u : which == 2 ? 0x1u : 0u;
    if (!s || !bit) return;
    if (on) s->ul_Options |= bit;
    else s->ul_Options &= ~bit;
}

void MDF_PaletteFx_SetTargetObject(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* target) {
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(d)) s->pst_Target = target;
}

void MDF_PaletteFx_SetTargetMatrix(MDF_tdst_PaletteFx* d, const MATH_tdst_Matrix* matrix) {
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(d); s && matrix) s->st_TargetMatrix = *matrix;
}

void MDF_PaletteFx_Trigger(MDF_tdst_PaletteFx* d, int32_t which) {
    if (!d) return;
    if (d->ul_Mode == 1) {
        d->st_Burst.ul_Trigger = 1;
        return;
    }
    MDF_tdst_PaletteFxDissolve* s = Dissolve(d);
    if (!s) return;
    switch (which) {
        case 0: s->ul_MainState = 1; break;
        case 1: s->ul_PaletteState = 1; break;
        case 2: s->ul_FadeState = 1; break;
        case 3: s->ul_FadeState = 3; break;
        case 4: s->ul_PaletteState = 4; break;
        default: break;
    }
}

void MDF_PaletteFx_Reinit(MDF_tdst_Modifier* m) {
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(Data<MDF_tdst_PaletteFx>(m))) s->ul_Options &= ~MDF_C_PaletteFxDone;
}

void MDF_PaletteFx_StartTrack(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* o, uint32_t t, uint32_t b) {
    MDF_tdst_PaletteFxDissolve* s = Dissolve(d);
    if (!s || !s->dst_Tracks || t >= s->ul_TrackCount || b >= 7) return;
    const MATH_tdst_Matrix* A = Attached(o, t);
    if (!A) return;  // a track without its matrix starts nothing
    MDF_tdst_PaletteFxTrackState* st = std::find_if(std::begin(s->ast_States), std::end(s->ast_States),
                                                    [](const MDF_tdst_PaletteFxTrackState& x) { return !(x.uc_Flags & kActive); });
    if (st == std::end(s->ast_States)) return;  // all 15 run: dropped
    const MDF_tdst_PaletteFxTrack& track = s->dst_Tracks[t];
    st->uc_Current = static_cast<uint8_t>(t);
    st->st_Position = A->T;
    st->uc_Flags = static_cast<uint8_t>(kActive | ((b & 3) << 1));
    st->f_Value = track.af_Start[b];
    st->uc_Next = track.auc_Next[b];
    st->st_Direction = st->uc_Next == MDF_C_PaletteFxNoTrack ? MaskRow(*A, track.uc_Mask) : MATH_GetRowI(A);
}

void MDF_PaletteFx_AdvanceTracks(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* o, float time) {
    MDF_tdst_PaletteFxDissolve* s = Dissolve(d);
    if (!s || !s->dst_Tracks) return;
    for (MDF_tdst_PaletteFxTrackState& st : s->ast_States)
        if (st.uc_Flags & kActive) AdvanceTrack(d, o, st, time);
}

void MDF_PaletteFx_StepGlow(MDF_tdst_PaletteFx* d, float dt, float w) {
    MDF_tdst_PaletteFxDissolve* s = Dissolve(d);
    if (!s) return;
    if (s->ul_Options & MDF_C_PaletteFxDone) {
        s->f_GlowValue = 0.0f;
        return;
    }
    if (s->f_GlowPhase <= 0.0f) s->f_GlowDirection = 1.0f;
    if (s->f_GlowPhase >= 60.0f) s->f_GlowDirection = -1.0f;
    s->f_GlowPhase += dt * s->f_GlowSpeed * s->f_GlowDirection;
    const float n = MDF_PerlinNoise1D(s->f_GlowPhase + s->f_GlowPhaseOffset);
    s->f_GlowValue = std::max(0.0f, 1.0f - std::fabs(n * s->f_GlowAmplitude)) * w;
}

void MDF_FillPaletteFxTypeEntries(MDF_tdst_ModifierDesc* t) { t[MDF_C_Type_PaletteFx].pfn_Reinit = MDF_PaletteFx_Reinit; }
