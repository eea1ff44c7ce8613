/*
 * Drives a modifier whose mode selects one of three per-frame effects: a dissolve, a particle
 * burst that later hides its owner, or a tint from the light reaching the owner. The dissolve runs
 * three small state machines, for the main dissolve, the palette and the glow fade; a trigger call
 * only sets a starting state, and the next Apply acts on it. The main timer becomes a position
 * from 0 to 255 that drives both the alpha test and the tracks along which particles are emitted.
 * Palette fades are computed from a copy saved beforehand, so repeated frames do not add up. Each
 * state may set the glow weight, the last one to do so wins, and the glow is written at the end.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFpalettefx.h"

#include <algorithm>
#include <cmath>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTvertex.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "PCShell/PCtimer.h"

using mdfload::Data;

namespace {

// Indexed by variant and matched against the low bits of a track's mask. Variant 0 accepts any of
// the four bits, the others one each: a track with mask 0x21 is used by variants 0 and 3.
constexpr uint8_t kVariantMasks[5] = {0x0F, 0x04, 0x08, 0x01, 0x02};
// Bit 0 of a track state's flags. Bits 1 and 2 hold the slot of start and end values in use.
constexpr uint8_t kActive = 0x1;

// Gate for the setters and track functions: a null pointer or another mode gives null, and those
// calls then do nothing.
MDF_tdst_PaletteFxDissolve* Dissolve(MDF_tdst_PaletteFx* d) { return d && d->ul_Mode == 0 ? &d->st_Dissolve : nullptr; }

// Shared by the setter and the getter, so both agree on the numbering. Number 5 has no field and
// is treated like an unknown one.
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
    // The flag decides how the entries are laid out: records pointing to objects, or the matrices
    // themselves. Reading one as the other would yield garbage, so it is tested before any entry
    // is touched.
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

// Clearing the active bit also frees the state for MDF_PaletteFx_StartTrack.
void End(MDF_tdst_PaletteFxTrackState& st) { st.uc_Flags &= static_cast<uint8_t>(~(kActive | 0x6)); }

// Moves one state along its chain of tracks to the given time, then interpolates its value and
// position there. A track lasts until its successor's start time, or until its own end time when
// it has no successor.
void AdvanceTrack(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* o, MDF_tdst_PaletteFxTrackState& st, float time) {
    MDF_tdst_PaletteFxDissolve* s = &d->st_Dissolve;
    const MDF_tdst_PaletteFxTrack* T = s->dst_Tracks;
    const uint32_t n = s->ul_TrackCount;
    // A state naming a track or successor the array lacks ends.
    auto known = [n](uint32_t t) { return t < n; };
    if (!known(st.uc_Current) || (st.uc_Next != MDF_C_PaletteFxNoTrack && !known(st.uc_Next))) return End(st);
    float end = st.uc_Next == MDF_C_PaletteFxNoTrack ? T[st.uc_Current].f_EndTime : T[st.uc_Next].f_StartTime;
    // A loop, because one long frame can pass several short tracks.
    while (time > end) {
        if (st.uc_Next == MDF_C_PaletteFxNoTrack) return End(st);
        const uint8_t next = st.uc_Next;
        // Successor 0 is followed by this same state, while entries 1 to 6 branch off as states of
        // their own. This state is still active, so none of them can take its place. A branch
        // placed later in the array is advanced in this same frame, an earlier one in the next.
        if (Usable(s, next))
            for (uint32_t b = 1; b < 7; ++b)
                if (T[next].auc_Next[b] != MDF_C_PaletteFxNoTrack) MDF_PaletteFx_StartTrack(d, o, next, b);
        st.uc_Current = next;
        // From the second track of a chain on, the values come from slot 0, whatever slot the
        // chain began with.
        st.uc_Flags &= static_cast<uint8_t>(~0x6);
        st.uc_Next = T[next].auc_Next[0];
        if (st.uc_Next == MDF_C_PaletteFxNoTrack) {
            // The new end is compared with the time again. A successor the variant does not use
            // ends the state here; Usable also checks its index before its start time is read.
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
    // A track from 10 to 60 at time 35 gives 0.5. One with no duration goes straight to its end
    // instead of dividing by zero.
    const float f = span != 0.0f ? (time - cur.f_StartTime) / span : 1.0f;
    // Flags of 0x5, for example, mean active with slot 2.
    const uint32_t slot = (st.uc_Flags >> 1) & 3;
    st.f_Value = cur.af_Start[slot] + (cur.af_End[slot] - cur.af_Start[slot]) * f;
    st.st_Position = {A->T.x + segment.x * f, A->T.y + segment.y * f, A->T.z + segment.z * f};
}

}  // namespace

// Several of these modifiers may sit on one object; the key tells them apart, and the first match
// in the list is returned.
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

// An unknown number or another mode reads as 0, which cannot be told from a field that holds 0.
// The const_cast serves to share the lookup; nothing is written.
float MDF_PaletteFx_GetParam(const MDF_tdst_PaletteFx* d, int32_t param) {
    MDF_tdst_PaletteFxDissolve* s = Dissolve(const_cast<MDF_tdst_PaletteFx*>(d));
    const float* f = s ? ParamField(s, param) : nullptr;
    return f ? *f : 0.0f;
}

// Stored unchecked: a value outside the mask table is handled in Usable.
void MDF_PaletteFx_SetVariant(MDF_tdst_PaletteFx* d, uint32_t variant) {
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(d)) s->ul_Variant = variant;
}

void MDF_PaletteFx_SetFlags(MDF_tdst_PaletteFx* d, int32_t which, int32_t on) {
    MDF_tdst_PaletteFxDissolve* s = Dissolve(d);
    // Selector 0 chooses the alpha-weighted palette fade, 1 takes the floor off the first two
    // generators at the start, and 2 lets the third generator's particles drift instead of
    // swirling to the target. Other selectors change nothing.
    const uint32_t bit = which == 0 ? 0x2u : which == 1 ? 0x8u : which == 2 ? 0x1u : 0u;
    if (!s || !bit) return;
    if (on) s->ul_Options |= bit;
    else s->ul_Options &= ~bit;
}

void MDF_PaletteFx_SetTargetObject(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* target) {
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(d)) s->pst_Target = target;
}

void MDF_PaletteFx_SetTargetMatrix(MDF_tdst_PaletteFx* d, const MATH_tdst_Matrix* matrix) {
    // A null matrix keeps the previous one. A stored matrix with a non-zero type takes precedence
    // over the target object's own.
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(d); s && matrix) s->st_TargetMatrix = *matrix;
}

// Records the request without doing any work. In the dissolve, 0 starts the main run, 1 and 4 fade
// the palette in and back, and 2 and 3 fade the glow out and in.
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
    MDF_tdst_PaletteFx* d = Data<MDF_tdst_PaletteFx>(m);
    // While the done bit is set StepGlow holds the glow at 0, so it has to be cleared before the
    // glow can show again.
    if (MDF_tdst_PaletteFxDissolve* s = Dissolve(d)) s->ul_Options &= ~MDF_C_PaletteFxDone;
    // The burst's owner is drawn again.
    if (d && d->ul_Mode == 1 && m->pst_GO)
        if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(m->pst_GO)) v->ul_DrawMask |= 0x8;
}

// Claims a free state and places it at the start of track t. Branch b selects both the starting
// value and the successor.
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

// The time is on the dissolve's scale of 0 to 255, the same as the tracks' start and end times.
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
    // The phase runs back and forth between about 0 and 60. It may overshoot by one step, and the
    // direction is then turned before the next.
    if (s->f_GlowPhase <= 0.0f) s->f_GlowDirection = 1.0f;
    if (s->f_GlowPhase >= 60.0f) s->f_GlowDirection = -1.0f;
    s->f_GlowPhase += dt * s->f_GlowSpeed * s->f_GlowDirection;
    const float n = MDF_PerlinNoise1D(s->f_GlowPhase + s->f_GlowPhaseOffset);
    // Noise of 0.5 with an amplitude of 0.6 gives 1 - 0.3 = 0.7, and a weight of 0.5 halves that
    // to 0.35. Strong noise stops at 0 rather than going negative.
    s->f_GlowValue = std::max(0.0f, 1.0f - std::fabs(n * s->f_GlowAmplitude)) * w;
}

namespace {

constexpr uint32_t kDrawnBit = 0x8;  // the visual's flag that lets the display draw it
constexpr uint32_t kLayerAlphaTest = 0x10;
constexpr uint32_t kLayerGlow = 0x8;
constexpr uint32_t kSubMaterialOwnPalette = 0x100;
// Every palette layout fits in this many colours (the larger 256-colour block).
constexpr uint32_t kSavedColours = 288;
constexpr uint32_t kMotionSwirl = 1;

// The type is checked before the cast. An owner with a single material gives null, and the
// dissolve then leaves its material alone.
MultiMaterial* Multi(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    GraphicObject* g = v ? v->pst_Material : nullptr;
    return g && g->pst_Type && g->pst_Type->ul_Type == GOBJ_C_Type_MultiMaterial ? reinterpret_cast<MultiMaterial*>(g)
                                                                                 : nullptr;
}

// An index out of range gives null, so a negative index can mean that no sub-material is set.
SingleMaterial* Sub(MultiMaterial* M, int32_t i) {
    if (!M || !M->dpst_SubMaterial || i < 0 || i >= M->l_NumberOfSubMaterials) return nullptr;
    GraphicObject* g = M->dpst_SubMaterial[i];
    return g && g->pst_Type && g->pst_Type->ul_Type == GOBJ_C_Type_SingleMaterial ? reinterpret_cast<SingleMaterial*>(g)
                                                                                   : nullptr;
}

MaterialLayer* FirstLayer(SingleMaterial* e) { return e ? e->pst_FirstLayer : nullptr; }

// The level is the first layer's alpha reference: the alpha test lets less
// of the texture through as it rises.
void SetLevels(MultiMaterial* M, const MDF_tdst_PaletteFxDissolve& s, uint8_t level, uint32_t flags) {
    auto set = [&](int32_t i) {
        if (MaterialLayer* l = FirstLayer(Sub(M, i))) {
            // The level takes the top byte; the lower 24 bits hold other data and are kept.
            l->ul_Anim = (l->ul_Anim & 0x00FFFFFFu) | (uint32_t{level} << 24);
            l->ul_Flags |= kLayerAlphaTest | flags;
        }
    };
    // Covers every sub-material from 0 up to three past l_SubMaterial: with l_SubMaterial at 2
    // this is 0 to 5, or 0 to 3 if there are just four. The second sub-material may lie outside
    // that range and is set separately.
    const int32_t last = M ? std::min(s.l_SubMaterial + 3, M->l_NumberOfSubMaterials - 1) : -1;
    for (int32_t i = 0; i <= last; ++i) set(i);
    if (M && s.l_SubMaterial2 >= 0 && s.l_SubMaterial2 < M->l_NumberOfSubMaterials) set(s.l_SubMaterial2);
}

ParticleGenerator* Generator(OBJ_tdst_GameObject* o) { return o ? PART_GetGenerator(o) : nullptr; }

// A duration of 0 (or less) is over at once.
float Ratio(float t, float duration) { return duration > 0.0f ? t / duration : 1.0f; }

OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o) {
    return o && o->pst_Base && o->pst_Base->pst_Hierarchy ? o->pst_Base->pst_Hierarchy->pst_Father : nullptr;
}

// The height of the owner's topmost animated ancestor: the particles' floor.
float AncestorFloor(const OBJ_tdst_GameObject* owner) {
    OBJ_tdst_GameObject* top = Father(owner);
    if (!top) return 0.0f;
    // Bounded: a damaged hierarchy may loop.
    for (int depth = 0; depth < 64; ++depth) {
        OBJ_tdst_GameObject* next = Father(top);
        const ANI_tdst_Data* a = next ? OBJ_pst_GetAnimData(next) : nullptr;
        // The climb stops at the first ancestor without an action kit, so an animated one above
        // such a gap is not found. The direct father is used whether or not it is animated.
        if (!a || !a->pst_ActionKit) break;
        top = next;
    }
    return top->pst_Matrices ? top->pst_Matrices[0].T.z : 0.0f;
}

void Start(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* owner, OBJ_tdst_GameObject* cur, ParticleGenerator* const G[3],
           const MDF_tdst_Shadow* S, float dt) {
    MDF_tdst_PaletteFxDissolve& s = d->st_Dissolve;
    s.ul_MainState = 2;
    // The running state adds dt later in this same frame, so the timer really begins at 0. The
    // other timers here are started the same way.
    s.f_MainTimer = -dt;
    // Emptied before the start track is launched, so that states left from an earlier run cannot
    // take up places.
    for (MDF_tdst_PaletteFxTrackState& st : s.ast_States) st = {};
    if (s.dst_Tracks && s.ul_StartTrack < s.ul_TrackCount)
        for (uint32_t b = 0; b < 7; ++b)
            if (s.dst_Tracks[s.ul_StartTrack].auc_Next[b] != MDF_C_PaletteFxNoTrack)
                MDF_PaletteFx_StartTrack(d, cur, s.ul_StartTrack, b);
    constexpr uint32_t kDriven = PART_C_Limited | PART_C_NoStep | PART_C_Surface;
    if (G[0] || G[1]) {
        const float h = AncestorFloor(owner);
        for (int i = 0; i < 2; ++i) {
            if (!G[i]) continue;
            // The end of a run sets the limited flag, so a new run has to lift it again.
            G[i]->ul_Flags &= ~kDriven;
            G[i]->af_Param[23] = h;
            if (s.ul_Options & 0x8) G[i]->ul_Flags &= ~PART_C_Floor;
        }
    }
    if (G[2]) {
        G[2]->ul_Flags &= ~kDriven;
        if (s.ul_Options & 0x1) {
            // The third generator's particles drift off slowly and fall a little.
            G[2]->af_Param[4] = 0.5f;
            G[2]->af_Param[5] = 0.9f;
            G[2]->af_Param[6] = 0.0f;
            G[2]->af_Param[7] = 0.0f;
            G[2]->af_Param[21] = -0.3f;
            G[2]->ul_Flags &= ~(PART_C_Attached | PART_C_Drag);
        }
    }
    // Kept because the fade overwrites the shadow's colour each frame and must scale from the
    // original alpha.
    if (S) s.ul_SavedShadowAlpha = S->ul_Param4 >> 24;
}

// Particles along every running track, each generator placed on the track's
// point in the frame of its matrix.
void EmitOnTracks(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* cur, ParticleGenerator* const G[3], float dt) {
    MDF_tdst_PaletteFxDissolve& s = d->st_Dissolve;
    if (!cur || !cur->pst_Matrices) return;
    const OBJ_tdst_AttachedMatrices* am = cur->pst_Base ? cur->pst_Base->pst_AddMatrix : nullptr;
    const bool bones = (cur->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) && am && am->ul_Count == 0;
    const MATH_tdst_Matrix& C = bones ? MATH_gst_IdentityMatrix : cur->pst_Matrices[0];
    for (const MDF_tdst_PaletteFxTrackState& st : s.ast_States) {
        if (!(st.uc_Flags & kActive)) continue;
        const MATH_tdst_Matrix* A = Attached(cur, st.uc_Current);
        if (!A) continue;
        MATH_tdst_Matrix E = MATH_gst_IdentityMatrix;
        const MATH_tdst_Vector i = MATH_GetRowJ(A), j0 = MATH_GetRowI(A), k = MATH_GetRowK(A);
        const MATH_tdst_Vector j{-j0.x, -j0.y, -j0.z};
        MATH_SetRowI(&E, &i);
        MATH_SetRowJ(&E, &j);
        MATH_SetRowK(&E, &k);
        E.Sx = E.Sy = E.Sz = 1.0f;
        E.T = st.st_Position;
        E.ul_Type = MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation;
        for (int g = 0; g < 3; ++g) {
            OBJ_tdst_GameObject* P = s.apst_Particles[g];
            if (!G[g] || !P || !P->pst_Matrices) continue;
            MATH_MulMatrixMatrix(&P->pst_Matrices[0], &E, &C);
            G[g]->f_EmitRate = st.f_Value;
            if (g < 2) {
                G[g]->ul_Flags |= PART_C_NoEmission;
            } else {
                G[g]->ul_Flags |= (d->ul_CopyFlags & MDF_C_PaletteFxCopy) ? PART_C_NoEmission
                                                                          : PART_C_NoEmission | PART_C_Attached;
                G[g]->pst_SourceObject = cur;
                MATH_tdst_Matrix ic, ia, em;
                MATH_InvertMatrix(&ic, &C);
                MATH_InvertMatrix(&ia, A);
                // Undoes the displayed object's matrix first and the track's second, which takes a
                // world position into the track's frame.
                MATH_MulMatrixMatrix(&em, &ic, &ia);
                PART_SetEmitterMatrix(&em, st.uc_Current);
            }
            // Rendered inside the loop, because the next running track reuses the same generator
            // and overwrites its matrix and rate.
            PART_Render(P, G[g], PART_GetInstance(P), dt, 0, true);
        }
    }
}

// The blocks run from the main state to the palette and then the glow fade, and several states can
// pass in one frame because each block tests the state the previous one may have set. The weight w
// starts at 1 and later blocks override earlier ones.
void DissolveApply(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_PaletteFx>(m);
    MDF_tdst_PaletteFxDissolve& s = d->st_Dissolve;
    if (m->ul_Flags & MDF_C_Frozen) return;
    const float dt = TIM_gf_FrameTime;
    OBJ_tdst_GameObject* owner = m->pst_GO;
    // Tracks and shadow belong to the object being displayed, which need not be the owner, while
    // the materials are taken from the owner.
    OBJ_tdst_GameObject* cur = CurrentDisplay && CurrentDisplay->pst_CurrentGO ? CurrentDisplay->pst_CurrentGO : owner;
    MultiMaterial* M = Multi(owner);
    ParticleGenerator* const G[3] = {Generator(s.apst_Particles[0]), Generator(s.apst_Particles[1]),
                                     Generator(s.apst_Particles[2])};
    float w = 1.0f;
    MDF_tdst_Shadow* S = nullptr;
    if (s.ul_MainState == 1 || s.ul_MainState == 2)
        if (MDF_tdst_Modifier* sm = MDF_FindModifier(cur, MDF_C_Type_Shadow, 0, MDF_C_FindByPosition))
            S = Data<MDF_tdst_Shadow>(sm);
    if (s.ul_MainState == 1) Start(d, owner, cur, G, S, dt);
    if (s.ul_MainState == 2) {
        s.f_MainTimer += dt;
        const float p = std::min(Ratio(s.f_MainTimer, s.f_MainDuration), 1.0f);
        // The product with 0x01010101 repeats the byte in all four channels: a saved alpha of 200
        // at p of 0.25 gives 150, or 0x96969696.
        if (S) S->ul_Param4 = static_cast<uint32_t>(static_cast<float>(s.ul_SavedShadowAlpha) * (1.0f - p)) * 0x01010101u;
        // With a duration of 2 and the timer at 0.5, p is 0.25 and L is 63.75, so the alpha
        // reference is 63. An offset of 20 puts the tracks ahead of it, at 83.75.
        const float L = p * 255.0f;
        const float time = std::min(L + static_cast<float>(s.ul_TrackTimeOffset), 255.0f);
        MDF_PaletteFx_AdvanceTracks(d, cur, time);
        EmitOnTracks(d, cur, G, dt);
        if (M && L >= 0.0f) SetLevels(M, s, static_cast<uint8_t>(L), 0);
        // The motion flag is set below, so this happens once per run.
        if (L + static_cast<float>(s.ul_TrackTimeOffset) >= 255.0f && !(s.ul_Options & 0x1) && G[2] &&
            !(G[2]->ul_Flags & PART_C_Motion) && s.pst_Target) {
            // The third generator's particles now swirl toward the target.
            G[2]->uc_MotionMode = kMotionSwirl;
            G[2]->ul_Flags |= PART_C_Motion;
            G[2]->pst_CentreObject = s.pst_Target;
            G[2]->st_WorkMatrix = s.st_TargetMatrix.ul_Type != 0 || !s.pst_Target->pst_Matrices
                                      ? s.st_TargetMatrix
                                      : s.pst_Target->pst_Matrices[0];
            G[2]->af_MotionParam[0] = G[2]->af_MotionParam[1] = 0.0f;
            PART_Update(&G[2]->st_Header, PART_GetInstance(s.apst_Particles[2]), 1);
            G[2]->ul_Flags &= ~PART_C_Attached;
        }
        // Tests last frame's glow: once it has reached 0 the weight stays 0, and the noise cannot
        // relight it unless a later block sets its own weight.
        w = s.f_GlowValue == 0.0f ? 0.0f : std::max(0.0f, 1.0f - Ratio(s.f_MainTimer, s.f_FadeOutDuration));
        if (p >= 1.0f) s.ul_MainState = 3;
    }
    if (s.ul_MainState == 3) {
        // Beyond the highest alpha reference the layers are switched off altogether.
        if (M) SetLevels(M, s, 255, MTL_C_Layer_Disabled);
        for (int g = 0; g < 3; ++g) {
            if (!G[g]) continue;
            // Stops new particles; the generators themselves stay for the end phase.
            G[g]->ul_Flags |= PART_C_Limited | PART_C_NoEmission;
            if (g < 2) G[g]->pst_SourceObject = nullptr;
        }
        s.ul_MainState = 4;
        s.f_EndTimer = -dt;
        w = 0.0f;
    }
    if (s.ul_MainState == 4) {
        s.ul_Options |= MDF_C_PaletteFxDone;
        s.f_EndTimer += dt;
        // A duration of 0 gives 2, which passes the test for q > 1 and ends the phase in this
        // frame.
        const float q = s.f_EndDuration > 0.0f ? s.f_EndTimer / s.f_EndDuration : 2.0f;
        if (G[2]) {
            // The swirl builds up quickly and then settles: at q of 0.1 the values are 2.5 and
            // 1.5, just below 0.15 they near 3.75 and 2.25, and from there on they hold 2.5 and
            // 1.5.
            G[2]->af_MotionParam[0] = q < 0.15f ? q * 25.0f : 2.5f;
            G[2]->af_MotionParam[1] = q < 0.15f ? q * 15.0f : 1.5f;
        }
        w = 0.0f;
        if (q > 1.0f) {
            s.ul_MainState = 0;
            if (G[2]) G[2]->ul_Flags &= ~PART_C_Motion;
            if (d->ul_CopyFlags & MDF_C_PaletteFxCopy)
                for (OBJ_tdst_GameObject* P : s.apst_Particles) {
                    if (!P) continue;
                    RLIST_ForgetObject(nullptr, P);
                    P->uc_ControlFlags |= 0x08;
                }
        }
    }
    // Placed after the end phase so that these fixed values replace its ramp.
    if (G[2] && (s.ul_Options & 0x1) && s.apst_Particles[2] && (G[2]->ul_Flags & PART_C_Motion)) {
        G[2]->af_MotionParam[0] = -2.0f;
        G[2]->af_MotionParam[1] = -0.2f;
    }
    SingleMaterial* E1 = Sub(M, s.l_SubMaterial);
    SingleMaterial* E2 = Sub(M, s.l_SubMaterial2);
    // Must come before any fade below, which would otherwise change the colours first. The slot
    // stays null when the texture has no palette, and the attempt is repeated in the next frame.
    if (!s.apul_SavedPalettes[0]) {
        MDF_PaletteFx_SavePalette(E1, M, &s.apul_SavedPalettes[0]);
        // Saved once: a second copy would lose the first.
        if (E2 && !s.apul_SavedPalettes[1]) MDF_PaletteFx_SavePalette(E2, M, &s.apul_SavedPalettes[1]);
    }
    const int weighted = (s.ul_Options & 0x2) ? 1 : 0;
    // The weighting of the first palette is passed in; the second follows option 0x2 in both
    // directions.
    auto fade = [&](float a, int weighted_first) {
        if (s.apul_SavedPalettes[0])
            MDF_PaletteFx_FadePalette(E1, a, weighted_first, s.f_Softness, s.apul_SavedPalettes[0], s.ul_Tint);
        if (s.apul_SavedPalettes[1])
            MDF_PaletteFx_FadePalette(E2, a, weighted, s.f_Softness, s.apul_SavedPalettes[1], s.ul_Tint);
    };
    if (s.ul_PaletteState == 1) s.ul_PaletteState = 2;
    if (s.ul_PaletteState == 2) {
        // Progress is not reset by the trigger, so a fade started while the palette is still
        // fading back continues from the point reached.
        s.f_PaletteProgress += s.f_PaletteFade > 0.0f ? dt / s.f_PaletteFade : 1.0f;
        // Equals 1 minus the elapsed time over f_PaletteRatio: with a fade of 2 seconds, a ratio
        // of 0.5 and progress 0.1, 0.2 seconds have passed and the weight is 0.6.
        w = s.f_PaletteRatio != 0.0f ? std::max(0.0f, 1.0f - (s.f_PaletteFade / s.f_PaletteRatio) * s.f_PaletteProgress)
                                     : 0.0f;
        if (s.f_PaletteProgress >= 1.0f) {
            s.ul_PaletteState = 3;
            s.f_PaletteProgress = 1.0f;
            s.f_PaletteHoldTimer = -dt;
        }
        fade(s.f_PaletteProgress, weighted);
    }
    if (s.ul_PaletteState == 3) {
        s.f_PaletteHoldTimer += dt;
        w = 0.0f;
        if (Ratio(s.f_PaletteHoldTimer, s.f_PaletteHold) >= 1.0f) s.ul_PaletteState = 4;
    }
    if (s.ul_PaletteState == 4) {
        // Runs on the same duration as the fade in. A progress of exactly 0 is passed to the last
        // fade, which brings the unweighted colours back to the saved ones.
        s.f_PaletteProgress -= s.f_PaletteFade > 0.0f ? dt / s.f_PaletteFade : 1.0f;
        if (s.f_PaletteProgress < 0.0f) {
            s.f_PaletteProgress = 0.0f;
            s.ul_PaletteState = 0;
        }
        w = 1.0f - s.f_PaletteProgress;
        // Each saved palette fades back on its own, as it faded in.
        fade(s.f_PaletteProgress, 0);
    }
    if (s.ul_FadeState == 1) {
        s.ul_FadeState = 2;
        s.f_FadeTimer = -dt;
    }
    // This state does not end by itself: the weight stays at 0 until a fade in is triggered.
    if (s.ul_FadeState == 2) {
        s.f_FadeTimer += dt;
        w = std::max(0.0f, 1.0f - Ratio(s.f_FadeTimer, s.f_FadeOutDuration));
    }
    if (s.ul_FadeState == 3) {
        s.ul_FadeState = 4;
        s.f_FadeTimer = -dt;
    }
    if (s.ul_FadeState == 4) {
        s.f_FadeTimer += dt;
        w = std::min(Ratio(s.f_FadeTimer, s.f_FadeInDuration), 1.0f);
        // Leaving the state causes no jump, since w starts at 1 in the next frame anyway.
        if (w >= 1.0f) s.ul_FadeState = 0;
    }
    MDF_PaletteFx_StepGlow(d, dt, w);
    MDF_PaletteFx_SetGlow(s.f_GlowValue, M);
}

}  // namespace

// Writes each colour as a blend of its saved value and a tinted target. The saved copy must have
// the layout of the palette, including the entries skipped in a large one.
void MDF_PaletteFx_FadePalette(SingleMaterial* e, float a, int weighted, float c, const uint32_t* saved,
                               uint32_t tint) {
    const MaterialLayer* l = FirstLayer(e);
    const TextureListEntry* t = l ? TEX_GetTexture(l->w_Texture) : nullptr;
    if (!t || !(t->uw_Flags & TEX_C_Paletted) || !saved) return;
    PaletteListEntry* pal = TEX_GetPalette(t->w_Palette);
    if (!pal || !pal->pul_Colors) return;
    const uint32_t skip = (pal->uw_Flags & TEX_C_PalLarge) ? 24 : 0;
    const uint32_t have = TEX_PaletteSize(pal) / 4;
    // A palette no longer than the skipped part gives 0 entries; the plain subtraction would wrap
    // around.
    const uint32_t n = have > skip ? std::min<uint32_t>(256, have - skip) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t sc = saved[skip + i];
        float f;
        if (weighted) {
            // Entries with low saved alpha go first. With c and a both 0.5 the threshold is 1.5 *
            // 0.5 - 0.5 = 0.25: an alpha up to 0.25 is fully faded, 0.5 is half way, and 0.75 or
            // more is untouched. At a of 1 the threshold is 1 and everything has faded.
            const float num = static_cast<float>(sc >> 24) / 255.0f - ((c + 1.0f) * a - c);
            // A softness of 0 makes the weighted fade a hard step.
            const float x = c != 0.0f ? num / c : (num > 0.0f ? 1.0f : 0.0f);
            f = x <= 0.0f ? 1.0f : 1.0f - std::min(x, 1.0f);
        } else {
            f = (c + 1.0f) * a;
        }
        const float g = static_cast<float>((sc & 0xFF) + ((sc >> 8) & 0xFF) + ((sc >> 16) & 0xFF)) / 765.0f;
        // Brightness 0 gives 0 and 0.5 already gives 0.9375, so black entries stay black while mid
        // tones come close to the full tint.
        const float k = 1.0f - std::pow(1.0f - g, 4.0f);
        const uint32_t target = MATH_BlendColor(0, tint, k);
        pal->pul_Colors[skip + i] = (MATH_BlendColor(sc, target, f) & 0x00FFFFFFu) | (sc & 0xFF000000u);
    }
    if (CurrentDisplay) DSP_DriverRequest(CurrentDisplay, 22, static_cast<uintptr_t>(t->w_Palette));
}

void MDF_PaletteFx_SavePalette(SingleMaterial* e, MultiMaterial* M, uint32_t** out) {
    MaterialLayer* l = FirstLayer(e);
    const TextureListEntry* t = l ? TEX_GetTexture(l->w_Texture) : nullptr;
    if (!t || !(t->uw_Flags & TEX_C_Paletted) || !out) return;
    // The fade writes into the palette itself, so a sub-material marked this way gets a private
    // texture and palette; other users of the shared one keep their colours.
    if (e->ul_Flags & kSubMaterialOwnPalette) {
        if (t->uw_Flags & TEX_C_OwnPalette) return;
        const int16_t old = l->w_Texture;
        const int16_t own = TEX_DuplicateWithOwnPalette(old);
        if (own == old) return;  // no room for a private copy
        for (int32_t i = 0; M && i < M->l_NumberOfSubMaterials; ++i) {
            MaterialLayer* x = FirstLayer(Sub(M, i));
            // Each layer of M that used the old texture moves to the copy, and its reference moves
            // with it, so both counts stay in step.
            if (!x || x->w_Texture != old) continue;
            x->w_Texture = own;
            TEX_AddRef(own);
            TEX_Release(old);
        }
        l->w_Texture = own;  // also when the sub-material is not one of M's
        t = TEX_GetTexture(own);
        if (!t) return;
    }
    const PaletteListEntry* pal = TEX_GetPalette(t->w_Palette);
    if (!pal || !pal->pul_Colors) return;
    // Room for every layout, so that a fade never reads past the copy.
    auto* copy = OBJ_NewArray<uint32_t>(kSavedColours);
    // A shorter palette fills just the front of the array. The fade bounds its loop by the real
    // palette size and does not reach the rest.
    std::copy_n(pal->pul_Colors, std::min<uint32_t>(TEX_PaletteSize(pal) / 4, kSavedColours), copy);
    *out = copy;
}

// Sub-material 0 is left out, and so is any layer without the glow flag.
void MDF_PaletteFx_SetGlow(float v, MultiMaterial* M) {
    for (int32_t i = 1; M && i < M->l_NumberOfSubMaterials; ++i) {
        MaterialLayer* l = FirstLayer(Sub(M, i));
        if (!l || !(l->ul_Flags & kLayerGlow)) continue;
        const float level = v * 31.0f;
        if (level < 0.0f) continue;
        l->ul_Flags |= MTL_C_Layer_ConstantAlpha;
        // The glow is a 5-bit value in the top bits, with the lower 11 kept: 0.5 becomes 15.5, is
        // cut to 15 and stored as 0x7800. Values above 1 stop at 31.
        const auto bits = static_cast<uint16_t>((std::min(static_cast<uint32_t>(level), 31u)) << 11);
        l->uw_Alpha = static_cast<uint16_t>((l->uw_Alpha & 0x07FFu) | bits);
    }
}

void MDF_PaletteFx_Burst(MDF_tdst_Modifier* m) {
    MDF_tdst_PaletteFxBurst& b = Data<MDF_tdst_PaletteFx>(m)->st_Burst;
    OBJ_tdst_GameObject* owner = m->pst_GO;
    if (!owner || !owner->pst_Matrices) return;
    if (b.ul_Trigger) {
        b.ul_Trigger = 0;
        const MATH_tdst_Vector& T = owner->pst_Matrices[0].T;
        for (auto& e : b.ast_Emitters) {
            ParticleGenerator* g = Generator(e.pst_Object);
            if (!g) continue;
            // The offset is added along the world axes, so the owner's rotation does not turn it.
            const MATH_tdst_Vector at{T.x + e.st_Offset.x, T.y + e.st_Offset.y, T.z + e.st_Offset.z};
            PART_AddInstance(g, e.pst_Object, &at, nullptr, nullptr, nullptr, nullptr);
        }
        b.f_TriggerTime = AI_EvalFunc_TIMEGet_C();
    }
    // A trigger time of 0 means that nothing is pending. It is set back to 0 after hiding, so the
    // draw bit is cleared once per burst, and Reinit sets it again.
    if (b.f_TriggerTime > 0.0f && AI_EvalFunc_TIMEGet_C() - b.f_TriggerTime > b.f_HideDelay) {
        if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(owner)) v->ul_DrawMask &= ~kDrawnBit;
        b.f_TriggerTime = 0.0f;
    }
}

void MDF_PaletteFx_LitTint(MDF_tdst_Modifier* m) {
    MDF_tdst_PaletteFxLitTint& t = Data<MDF_tdst_PaletteFx>(m)->st_LitTint;
    OBJ_tdst_GameObject* owner = m->pst_GO;
    OBJ_tdst_Visual* V = owner ? OBJ_pst_GetVisual(owner) : nullptr;
    if (!V || !owner->pst_Matrices) return;
    OBJ_tdst_GameObject* lighting = nullptr;
    OBJ_tdst_GameObject* source = nullptr;
    const uint32_t light = MESH_ComputeLighting(owner, &V->st_Ambient, V->pst_RefObject1, V->ul_DrawMask, &lighting, &source);
    // Without a reference object the stored light mask is left as it is. With one, the source's
    // mask is preferred and the owner's is the fallback.
    if (V->pst_RefObject1) {
        const OBJ_tdst_Visual* sv = source ? OBJ_pst_GetVisual(source) : nullptr;
        t.uc_LightMask = sv ? sv->uc_Byte18 : V->uc_Byte18;
    }
    const OBJ_tdst_AmbientState* data = &V->st_Ambient;
    // The ambient state comes from the animation data of the lighting object, then from its
    // visual, and otherwise from the owner.
    if (lighting) {
        if (const ANI_tdst_Data* a = OBJ_pst_GetAnimData(lighting)) data = &a->st_Ambient;
        else if (const OBJ_tdst_Visual* lv = OBJ_pst_GetVisual(lighting)) data = &lv->st_Ambient;
    }
    const uint32_t colour = MESH_ApplyLightToColors(&owner->pst_Matrices[0].T, nullptr, light,
                                                    data->uc_State & OBJ_C_Ambient_Flag, t.uc_LightMask);
    GraphicObject* g = V->pst_Material;
    if (!g || !g->pst_Type) return;
    SingleMaterial* target = nullptr;
    if (g->pst_Type->ul_Type == GOBJ_C_Type_MultiMaterial) target = Sub(reinterpret_cast<MultiMaterial*>(g), t.l_SubMaterial);
    else if (g->pst_Type->ul_Type == GOBJ_C_Type_SingleMaterial) target = reinterpret_cast<SingleMaterial*>(g);
    // Starts from the stored base colour rather than the material's current one, so the tint does
    // not darken further with each frame.
    if (target) MATH_ModulateColors(&colour, &t.ul_BaseColor, 1, &target->ul_Color);
}

// The null check here covers all three handlers, which use the data without testing it again. Mode
// 2 has no per-frame work.
void MDF_PaletteFx_Apply(MDF_tdst_Modifier* m, void*) {
    const auto* d = Data<MDF_tdst_PaletteFx>(m);
    if (!d) return;
    switch (d->ul_Mode) {
        case 0: DissolveApply(m); break;
        case 1: MDF_PaletteFx_Burst(m); break;
        case 3: MDF_PaletteFx_LitTint(m); break;
        default: break;
    }
}

void MDF_FillPaletteFxTypeEntries(MDF_tdst_ModifierDesc* t) {
    t[MDF_C_Type_PaletteFx].pfn_Reinit = MDF_PaletteFx_Reinit;
    t[MDF_C_Type_PaletteFx].pfn_Apply = MDF_PaletteFx_Apply;
}

