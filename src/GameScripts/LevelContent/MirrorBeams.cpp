/*
 * Runs a light-beam puzzle: a lit element casts a ray, a ray that meets the front of a reflecting
 * element lights it, and the reflected direction becomes that element's own beam. The main track
 * walks the elements by index, so light reaches a higher index within the run and a lower one in
 * the next; after that it releases receptors no longer hit and steps their fades. The accessors
 * work on the current instance's block, so the procedures open a context on the puzzle before
 * using them. Init has to come first, as it resets the effect ids and turns the beam origins.
 */
#include "GameScripts/LevelContent/MirrorBeams.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

// Optional hook, null when nobody listens: it gets the receptor and the value at each fade step,
// after the materials have been set.
void (*MirrorBeams_gpfn_FadeWatch)(OBJ_tdst_GameObject*, int32_t) = nullptr;

namespace {

using T = AI_LayoutType;
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }
constexpr int32_t kE = MirrorBeams_C_Elements;
constexpr int32_t kR = MirrorBeams_C_Receptors;
constexpr int32_t kL = MirrorBeams_C_Listeners;
constexpr uint32_t kSoundEvents = 15;
// Serves twice: as the length of a receptor's fade and as the time without a hit after which a
// receptor may be released.
constexpr float kFadeTime = 0.25f;
constexpr int32_t kFadeFull = 115;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Lit", MirrorBeams_mi_Lit - 4, T::Int, kE},
    {"mi_Active", MirrorBeams_mi_Active - 4, T::Int, kR},
    {"mv_Incoming", MirrorBeams_mv_Incoming, T::Vector, kE},
    {"mi_Started", MirrorBeams_mi_Started, T::Int},
    {"mv_Normal", MirrorBeams_mv_Normal, T::Vector, kE},
    {"mi_StopRequested", MirrorBeams_mi_StopRequested, T::Int},
    {"mf_LastHit", MirrorBeams_mf_LastHit, T::Float, kR},
    {"mf_FadeStart", MirrorBeams_mf_FadeStart, T::Float, kR},
    {"mi_Hit", MirrorBeams_mi_Hit - 4, T::Int, kR},
    {"mi_FadeState", MirrorBeams_mi_FadeState - 4, T::Int, kR},
    {"mi_Target", MirrorBeams_mi_Target - 4, T::Int, kE, 0, Init(-1)},
    {"mf_Delay", MirrorBeams_mf_Delay, T::Float, kL, kR},
    {"mo_Elements", MirrorBeams_mo_Elements - 4, T::Object, kE},
    {"mo_Listeners", MirrorBeams_mo_Listeners, T::Object, kL, kR},
    {"mi_GoesOut", MirrorBeams_mi_GoesOut - 4, T::Int, kR},
    {"mi_MessageKind", MirrorBeams_mi_MessageKind, T::Int, kL, kR},
    {"mi_Action", MirrorBeams_mi_Action - 4, T::Int, kE},
    {"mi_Event", MirrorBeams_mi_Event - 4, T::Int, kR, 0, Init(-1)},
    {"mi_Sends", MirrorBeams_mi_Sends - 4, T::Int, kR},
    {"mi_AutoStart", MirrorBeams_mi_AutoStart, T::Int},
    {"mi_NormalAxisX", MirrorBeams_mi_NormalAxisX - 4, T::Int, kE},
    {"mf_NormalAngle", MirrorBeams_mf_NormalAngle, T::Float, kE},
    {"mf_BeamWidth", MirrorBeams_mf_BeamWidth, T::Float, 0, 0, {0, {0.2f, 0.0f, 0.0f}}},
    {"mo_Source", MirrorBeams_mo_Source, T::Object},
    {"mk_owner", MirrorBeams_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mo_Receptors", MirrorBeams_mo_Receptors - 4, T::Object, kR},
    {"mi_FadeMaterial", MirrorBeams_mi_FadeMaterial, T::Int, 2, kR},
    {"mi_Effect", MirrorBeams_mi_Effect - 4, T::Int, kE, 0, Init(-1)},
    {"mv_Origin", MirrorBeams_mv_Origin, T::Vector, kE},
};
// clang-format on

enum : int { kMain, kMessages, kTexture, kRegistry, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, MirrorBeams_C_Key_trk_Main},
    {AI_REF_Function, MirrorBeams_C_Key_trk_Messages},
    {AI_REF_GameObject, MirrorBeams_C_Obj_BeamTexture},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Called before anything else in a track or procedure, because Function and the reads of g_refs
// rely on the refresh and the accessors below rely on the size test.
AI_Instance* Puzzle() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(MirrorBeams_C_BufferSize);
}
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

bool ValidElement(int32_t k) { return k >= 0 && k < kE; }
// The constant names element 0 itself, while the layout table enters the array four bytes earlier;
// element 3 is thus 12 bytes past the constant. The same holds for the other arrays reached by
// adding 4 * k.
int32_t& Lit(int32_t k) { return Int(MirrorBeams_mi_Lit + 4 * k); }
int32_t& Target(int32_t k) { return Int(MirrorBeams_mi_Target + 4 * k); }
int32_t& Effect(int32_t k) { return Int(MirrorBeams_mi_Effect + 4 * k); }
int32_t Action(int32_t k) { return Int(MirrorBeams_mi_Action + 4 * k); }
// Null for an index out of range as well as for an object that is not live, so a target of -1 may
// be passed in unchecked.
OBJ_tdst_GameObject* Element(int32_t k) {
    return ValidElement(k) ? AI_pst_LiveObject(Ref(MirrorBeams_mo_Elements + 4 * k)) : nullptr;
}
OBJ_tdst_GameObject* Source() { return AI_pst_LiveObject(Ref(MirrorBeams_mo_Source)); }
MATH_tdst_Vector& Incoming(int32_t k) { return Elem<MATH_tdst_Vector>(MirrorBeams_mv_Incoming_Data, k); }
MATH_tdst_Vector& Normal(int32_t k) { return Elem<MATH_tdst_Vector>(MirrorBeams_mv_Normal_Data, k); }
MATH_tdst_Vector& Origin(int32_t k) { return Elem<MATH_tdst_Vector>(MirrorBeams_mv_Origin_Data, k); }
int32_t& Active(int32_t e) { return Int(MirrorBeams_mi_Active + 4 * e); }
int32_t& Hit(int32_t e) { return Int(MirrorBeams_mi_Hit + 4 * e); }
int32_t& FadeState(int32_t e) { return Int(MirrorBeams_mi_FadeState + 4 * e); }
float& LastHit(int32_t e) { return Elem<float>(MirrorBeams_mf_LastHit_Data, e); }
float& FadeStart(int32_t e) { return Elem<float>(MirrorBeams_mf_FadeStart_Data, e); }
OBJ_tdst_GameObject* Receptor(int32_t e) { return AI_pst_LiveObject(Ref(MirrorBeams_mo_Receptors + 4 * e)); }
OBJ_tdst_GameObject* Listener(int32_t j, int32_t e) {
    return AI_pst_LiveObject(aivars::Elem2<uint32_t>(MirrorBeams_mo_Listeners_Data, kL, j, e));
}
int32_t FadeMaterial(int32_t i, int32_t e) { return aivars::Elem2<int32_t>(MirrorBeams_mi_FadeMaterial_Data, 2, i, e); }

// Objects without identity flag 0x2000 are left alone, so callers need not test their elements
// first.
void SetSoundsQuiet(OBJ_tdst_GameObject* o, int32_t quiet) {
    if (AI_EvalFunc_OBJIdentityFlagsTest_C(o, 0x2000)) AI_EvalFunc_MDFFlagSet_C(o, kSoundEvents, -1, quiet);
}

void SetFadeValue(int32_t e, int32_t value) {
    OBJ_tdst_GameObject* r = Receptor(e);
    if (!r) return;
    // A material of 0 marks an unused slot; a receptor can fade two materials, one or none.
    for (int32_t i = 0; i < 2; ++i)
        if (const int32_t m = FadeMaterial(i, e); m != 0) AI_EvalFunc_MTLLayerStepValueSet_C(r, uint32_t(m), 0, value);
    if (MirrorBeams_gpfn_FadeWatch) MirrorBeams_gpfn_FadeWatch(r, value);
}

// Element k's previous target goes dark, unless it is the source; the
// target index stays.
void UnlightPrevious(OBJ_tdst_GameObject* puzzle, int32_t k) {
    const int32_t t = Target(k);
    if (!ValidElement(t)) return;
    OBJ_tdst_GameObject* o = Element(t);
    // The source is spared because it is the element Init lights: with it dark, no first beam
    // would be cast.
    if (o && o == Source()) return;
    // A target whose object is no longer live still gets here; the call ignores the null object
    // and the lit word is cleared all the same.
    MirrorBeams_fn_SetElementLitFlag(puzzle, o, Action(t), 0);
    Lit(t) = 0;
}

// The listener message type chosen last in this frame (0: none yet).
int32_t g_last_type = 0;

void ReceptorHit(OBJ_tdst_GameObject* puzzle, int32_t e) {
    // Messages, event and fade belong to the change from inactive to active. While the beam rests
    // on the receptor only the hit time and the hit word are renewed, and the fresh time is what
    // holds off the release in the main track.
    if (!Active(e)) {
        int32_t& type = g_last_type;
        for (int32_t j = 0; j < kL; ++j) {
            OBJ_tdst_GameObject* listener = Listener(j, e);
            if (!listener) continue;
            const int32_t kind = aivars::Elem2<int32_t>(MirrorBeams_mi_MessageKind_Data, kL, j, e);
            // Any other kind reuses the type of the listener before it, even one of an earlier
            // receptor in the same run: kinds 0 and then 5 send 110 twice. Missing listeners are
            // skipped before this and do not change the type.
            if (kind == 0) type = 110;
            else if (kind == 1) type = 111;
            // A kind that names no type and no type set before: nothing to send.
            if (!Int(MirrorBeams_mi_Sends + 4 * e) || type == 0) continue;
            const AI_Message m = LevelObj_Message(type, 0, puzzle);
            LevelObj_Send(RefOf(listener), m, aivars::Elem2<float>(MirrorBeams_mf_Delay_Data, kL, j, e));
        }
        MirrorBeams_fn_PlayReceptorEvent(puzzle, e);
        MirrorBeams_fn_StartReceptorFade(puzzle, e, 1);
        Active(e) = 1;
    }
    LastHit(e) = Now();
    Hit(e) = 1;
}

}  // namespace

const AI_tdst_ModelLayout MirrorBeams_gst_Layout = {"MirrorBeams", 0, MirrorBeams_C_BufferSize, kVars};

// Computes u - 2(u.v)v on unit vectors. A beam (1, 0, 0) on the normal (-0.707, 0, 0.707) has a
// dot product of -0.707 and leaves as (0, 0, 1). A null d gives n back, so an element without an
// incoming beam shines along its normal.
MATH_tdst_Vector MirrorBeams_Reflect(const MATH_tdst_Vector& d, const MATH_tdst_Vector& n) {
    if (IsNull(d)) return n;
    const MATH_tdst_Vector u = Normalised(d), v = Normalised(n);
    const float dn = Dot(u, v);
    return {u.x - 2.0f * dn * v.x, u.y - 2.0f * dn * v.y, u.z - 2.0f * dn * v.z};
}

void MirrorBeams_fn_UpdateNormal(OBJ_tdst_GameObject* puzzle, int32_t k) {
    AI_ProcedureContext context(puzzle);
    if (!Puzzle()) return;
    OBJ_tdst_GameObject* o = Element(k);
    if (!o) return;
    // The normal is the element's sight vector turned by the configured angle about its own X or Z
    // axis, the axis being taken to world space first. The main track does this before drawing, so
    // an element that has been turned bends its beam in the same run.
    const MATH_tdst_Vector local = Int(MirrorBeams_mi_NormalAxisX + 4 * k) ? MATH_tdst_Vector{1.0f, 0.0f, 0.0f}
                                                                             : MATH_tdst_Vector{0.0f, 0.0f, 1.0f};
    MATH_tdst_Vector axis{}, turned{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(o, &local, &axis);
    const MATH_tdst_Vector sight = Sight(o);
    AI_EvalFunc_MATHVecRotateAround_C(&sight, &axis, Elem<float>(MirrorBeams_mf_NormalAngle_Data, k), &turned);
    Normal(k) = Normalised(turned);
}

void MirrorBeams_fn_GetBeamDirection(OBJ_tdst_GameObject* puzzle, MATH_tdst_Vector* out, int32_t k) {
    AI_ProcedureContext context(puzzle);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Puzzle() || !ValidElement(k)) return;
    // A reference, not a copy: the incoming direction and the normal are normalised in place, so
    // asking for the direction also writes to the puzzle's variables.
    MATH_tdst_Vector& d = Incoming(k);
    if (!IsNull(d)) {
        Normal(k) = Normalised(Normal(k));
        d = Normalised(d);
    }
    *out = MirrorBeams_Reflect(d, Normal(k));
}

// Keeps one effect per element for the whole puzzle. Switching a beam off does not destroy the
// effect but pulls its end back to its origin, so it can be stretched again at once.
void MirrorBeams_fn_DrawBeam(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject** hit, int32_t k, int32_t on) {
    AI_ProcedureContext context(puzzle);
    *hit = nullptr;
    if (!Puzzle()) return;
    OBJ_tdst_GameObject* element = Element(k);
    if (!element) return;
    // Init has already turned the origin to world directions, so it is simply added to the
    // position; it follows a moving element but does not turn with it later.
    const MATH_tdst_Vector at = Position(element), offset = Origin(k);
    const MATH_tdst_Vector o{at.x + offset.x, at.y + offset.y, at.z + offset.z};
    if (IsNull(o)) AI_DiagError("Math Error");
    MATH_tdst_Vector d{};
    MirrorBeams_fn_GetBeamDirection(puzzle, &d, k);
    // The effect is made on the first call for the element, lit or not. If creation fails the id
    // stays -1 and the next call tries again.
    if (Effect(k) == -1) {
        const int32_t made = AI_EvalFunc_GFXCreate3_C(puzzle, 1);
        Effect(k) = made;
        if (made != -1) {
            AI_EvalFunc_GFXFlagsSet_C(puzzle, made, 0, 1);
            AI_EvalFunc_GFXFlagsSet_C(puzzle, made, 2, 1);
            // Parameter 1201 is the beam's end and 1200 its start; with the end at the origin a
            // new beam has no length until it is stretched below.
            AI_EvalFunc_GFXVectorParamSet_C(puzzle, made, 1201, &o);
            AI_EvalFunc_GFXFloatParamSet_C(puzzle, made, 1000, Float(MirrorBeams_mf_BeamWidth));
            AI_EvalFunc_GFXFloatParamSet_C(puzzle, made, 1001, 2.0f);
            AI_EvalFunc_GFXIntParamSet_C(puzzle, made, 1100, 0x4C9B8474);
            if (OBJ_tdst_GameObject* texture = AI_pst_LiveObject(g_refs.aul_Values[kTexture]))
                AI_EvalFunc_GFXTextureFromObjectSet_C(puzzle, made, texture, 0);
        }
    }
    const int32_t id = Effect(k);
    AI_EvalFunc_GFXVectorParamSet_C(puzzle, id, 1200, &o);
    if (on) {
        MATH_tdst_Vector end{o.x + MirrorBeams_C_BeamLength * d.x, o.y + MirrorBeams_C_BeamLength * d.y,
                             o.z + MirrorBeams_C_BeamLength * d.z};
        // The ray is cast through the main actor. Without one there is no ray: the beam is drawn
        // at full length and *hit stays null.
        if (OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0)) {
            // The actor's flags are changed for this one cast only, so the whole word is kept and
            // put back before the result is looked at, whether or not something was struck.
            const int32_t saved = AI_EvalFunc_COLZDEFlagsGet_C(hero);
            AI_EvalFunc_COLZDEFlagsSet_C(hero, 0x20, 0);
            OBJ_tdst_GameObject* struck =
                AI_EvalFunc_COLRayCastDir_C(hero, &o, &d, MirrorBeams_C_BeamLength, -1, 0, 0, 1);
            AI_EvalFunc_COLZDEFlagsWordSet_C(hero, saved);
            if (struck) {
                MATH_tdst_Vector p{};
                AI_EvalFunc_COLRayHitPointGet_C(hero, &p);
                // The drawn end lies 0.25 past the hit point so that the beam reaches into the
                // surface: a hit at x = 10 with direction (1, 0, 0) ends at 10.25.
                end = {p.x + 0.25f * d.x, p.y + 0.25f * d.y, p.z + 0.25f * d.z};
                *hit = struck;
            }
        }
        AI_EvalFunc_GFXVectorParamSet_C(puzzle, id, 1201, &end);
        SetSoundsQuiet(element, 0);
    } else {
        SetSoundsQuiet(element, 1);
        AI_EvalFunc_GFXVectorParamSet_C(puzzle, id, 1201, &o);
    }
}

// The beam meets the front when it runs against m's normal: direction (1, 0, 0) and normal (-1, 0,
// 0) answer 1, while a beam at a right angle to the normal answers 0. In the main track an element
// later in the order still has the normal of the run before.
void MirrorBeams_fn_bHitsFront(OBJ_tdst_GameObject* puzzle, int32_t* out, int32_t k, int32_t m) {
    AI_ProcedureContext context(puzzle);
    *out = 0;
    if (!Puzzle() || !ValidElement(k) || !ValidElement(m)) return;
    MATH_tdst_Vector d{};
    MirrorBeams_fn_GetBeamDirection(puzzle, &d, k);
    *out = -Dot(d, Normal(m)) > 0.0f ? 1 : 0;
}

void MirrorBeams_fn_iFindElement(OBJ_tdst_GameObject* puzzle, int32_t* out, OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(puzzle);
    *out = -1;
    // Null has to be refused here, because an empty element slot also yields null and would count
    // as a match.
    if (!Puzzle() || !o) return;
    for (int32_t k = 0; k < kE; ++k)
        if (Element(k) == o) {
            *out = k;
            return;
        }
}

// Changes only the look of the object; the lit word that decides whether it casts a beam is left
// to the caller. A null object is allowed.
void MirrorBeams_fn_SetElementLitFlag(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* o, int32_t material,
                                      int32_t flag) {
    AI_ProcedureContext context(puzzle);
    if (!o || !AI_EvalFunc_OBJIdentityFlagsTest_C(o, 0x4000)) return;
    // The layer's "off" bit (0x800) follows the flag: a lit element's layer 0 is off.
    AI_EvalFunc_MTLLayerOffSet_C(o, uint32_t(material), 0, flag ? 0 : 1);
}

void MirrorBeams_fn_PlayReceptorEvent(OBJ_tdst_GameObject* puzzle, int32_t e) {
    AI_ProcedureContext context(puzzle);
    if (!Puzzle() || e < 0 || e >= kR) return;
    const int32_t event = Int(MirrorBeams_mi_Event + 4 * e);
    // An event of -1 means the receptor has none. Otherwise the number travels in the message's
    // parameter, through the registry, to whoever listens there.
    if (event == -1) return;
    OBJ_tdst_GameObject* registry = AI_pst_LiveObject(g_refs.aul_Values[kRegistry]);
    if (!registry) return;
    AI_Message m = LevelObj_Message(2, 352, puzzle);
    m.i_Param = event;
    ObjectRegistry_fn_NotifyListeners(registry, &m);
}

void MirrorBeams_fn_StartReceptorFade(OBJ_tdst_GameObject* puzzle, int32_t e, int32_t in) {
    AI_ProcedureContext context(puzzle);
    if (!Puzzle() || e < 0 || e >= kR) return;
    // Only files a request: the next UpdateReceptorFade takes the start time. A request replaces a
    // fade that is still running, and the new one starts from its own end of the range, 0 or 115.
    FadeState(e) = in ? 1 : 4;
}

void MirrorBeams_fn_UpdateReceptorFade(OBJ_tdst_GameObject* puzzle, int32_t e) {
    AI_ProcedureContext context(puzzle);
    if (!Puzzle() || e < 0 || e >= kR) return;
    // The states are 0 idle, 1 fade-in requested, 2 fading in, 3 fully in, 4 fade-out requested, 5
    // fading out and 6 fully out, which returns to 0 on the next call. A request state moves on
    // and makes its first step in the same call.
    int32_t& s = FadeState(e);
    // Capped at 1, so a late frame still ends exactly on 115 or 0.
    auto ratio = [&]() { return std::min((Now() - FadeStart(e)) / kFadeTime, 1.0f); };
    if (s == 1) {
        FadeStart(e) = Now();
        s = 2;
    }
    if (s == 4) {
        FadeStart(e) = Now();
        s = 5;
    }
    if (s == 2) {
        const float c = ratio();
        // Halfway through, 0.5 * 115 = 57.5 is floored to 57; the fade-out passes through the same
        // 57.
        SetFadeValue(e, int32_t(std::floor(c * float(kFadeFull))));
        if (c >= 1.0f) s = 3;
    } else if (s == 5) {
        const float c = ratio();
        SetFadeValue(e, int32_t(std::floor(float(kFadeFull) - c * float(kFadeFull))));
        if (c >= 1.0f) s = 6;
    } else if (s == 6) {
        s = 0;
    }
}

void MirrorBeams_fn_SaveState(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!Puzzle()) return;
    // A puzzle without an owner key saves nothing, and silently so; the start track is where the
    // unset key is reported.
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(MirrorBeams_mk_owner)), nullptr)) return;
    // Bit 31 is started, bit 30 stop requested, bit 21 - k lit element k, bit 7 - e hit and bit 3
    // - e active receptor e. A started puzzle with elements 0 and 2 lit gives 0x80280000. There is
    // room for 14 elements and 4 receptors before the ranges overlap, and LoadState must use the
    // same bits.
    uint32_t value = 0;
    if (Int(MirrorBeams_mi_Started)) value |= 1u << 31;
    if (Int(MirrorBeams_mi_StopRequested)) value |= 1u << 30;
    for (int32_t k = 0; k < kE; ++k)
        if (Lit(k)) value |= 1u << (21 - k);
    for (int32_t e = 0; e < kR; ++e) {
        if (Hit(e)) value |= 1u << (7 - e);
        if (Active(e)) value |= 1u << (3 - e);
    }
    LevelObj_StoreInt(static_cast<int32_t>(value));
}

void MirrorBeams_fn_LoadState(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!Puzzle()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(MirrorBeams_mk_owner)), nullptr)) return;
    int32_t saved = 0;
    // With no entry, or one without an integer, the variables keep the values they had before the
    // call.
    if (!LevelObj_bReadInt(&saved)) return;
    const uint32_t v = static_cast<uint32_t>(saved);
    if (v & (1u << 31)) {
        Int(MirrorBeams_mi_Started) = 1;
        // An auto-start puzzle is left out here because the start track installs its main track
        // anyway.
        if (!Int(MirrorBeams_mi_AutoStart))
            if (AI_Function* f = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, f);
    } else {
        Int(MirrorBeams_mi_Started) = 0;
    }
    Int(MirrorBeams_mi_StopRequested) = (v >> 30) & 1;
    // Bits only switch elements on, so the source that Init lit stays lit even when its bit is
    // clear. Targets are not saved; the main track finds them again from the rays.
    for (int32_t k = 0; k < kE; ++k)
        if (v & (1u << (21 - k))) Lit(k) = 1;
    for (int32_t e = 0; e < kR; ++e) {
        if (v & (1u << (7 - e))) Hit(e) = 1;
        if (v & (1u << (3 - e))) Active(e) = 1;
    }
    // A restored active receptor gets a fresh hit time, so it is not released before the beams
    // have been cast again, and it fades in once more. Its listeners hear nothing new, since
    // ReceptorHit sends only to an inactive one.
    for (int32_t e = 0; e < kR; ++e) {
        if (!Receptor(e) || !Active(e)) continue;
        LastHit(e) = Now();
        FadeState(e) = 1;
    }
}

int32_t MirrorBeams_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Puzzle()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    for (int32_t k = 0; k < kE; ++k) {
        OBJ_tdst_GameObject* o = Element(k);
        if (!o) continue;
        Target(k) = -1;
        Effect(k) = -1;
        // The source is the one element that starts lit; the others wait for a beam to reach them.
        Lit(k) = o == Source() ? 1 : 0;
        // The origin is converted in place, hence the copy as input. Running this twice on the
        // same variables would turn the offset a second time.
        const MATH_tdst_Vector local = Origin(k);
        AI_EvalFunc_MATHVecLocalToGlobal_C(o, &local, &Origin(k));
        if (AI_EvalFunc_OBJIdentityFlagsTest_C(o, 0x4000)) {
            AI_EvalFunc_OBJVisualCopy_C(o);
            MirrorBeams_fn_SetElementLitFlag(me, o, Action(k), 0);
        }
        SetSoundsQuiet(o, 1);
    }
    for (int32_t e = 0; e < kR; ++e) {
        Active(e) = 0;
        Hit(e) = 0;
        if (OBJ_tdst_GameObject* r = Receptor(e)) {
            for (int32_t i = 0; i < 2; ++i)
                if (const int32_t m = FadeMaterial(i, e); m != 0) AI_EvalFunc_MTLLayerStepValueSet_C(r, uint32_t(m), 0, 0);
            FadeStart(e) = 0.0f;
            FadeState(e) = 0;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t MirrorBeams_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Puzzle()) return AI_C_CodeCompiledEnd;
    MirrorBeams_fn_LoadState(me);
    if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x1000)) AI_DiagError("MirrorBeams : extended flag 0x1000 is not set");
    if (static_cast<uint32_t>(Int(MirrorBeams_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("MirrorBeams : mk_owner is not set");
    MirrorBeams_fn_LoadState(me);
    // Comes after the load, so an auto-start puzzle runs even when the saved state says it had not
    // been started.
    if (Int(MirrorBeams_mi_AutoStart)) {
        Int(MirrorBeams_mi_Started) = 1;
        if (AI_Function* f = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, f);
    }
    // Messages are handled in track 0 and the beams in track 2, so installing one does not replace
    // the other.
    if (AI_Function* f = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, f);
    return AI_C_CodeCompiledEnd;
}

int32_t MirrorBeams_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Puzzle()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // The started word decides whether 110 or 111 counts, so a repeated 110 does not install
        // the main track again.
        if (m.i_Type == 110 && !Int(MirrorBeams_mi_Started)) {
            Int(MirrorBeams_mi_Started) = 1;
            if (AI_Function* f = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, f);
        } else if (m.i_Type == 111 && Int(MirrorBeams_mi_Started)) {
            Int(MirrorBeams_mi_StopRequested) = 1;
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            MirrorBeams_fn_SaveState(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t MirrorBeams_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Puzzle()) return AI_C_CodeCompiledEnd;
    // Cleared for each run, so that a listener kind without a type of its own cannot pick up one
    // from an earlier run.
    g_last_type = 0;
    for (int32_t i = 0; i < kE; ++i) {
        OBJ_tdst_GameObject* element = Element(i);
        if (!element) continue;
        MirrorBeams_fn_UpdateNormal(me, i);
        // Read at the element's turn: one that a lower index has just lit already casts its beam
        // in this run.
        if (Lit(i)) {
            OBJ_tdst_GameObject* h = nullptr;
            MirrorBeams_fn_DrawBeam(me, &h, i, 1);
            // The game material of the surface the beam's ray met.
            OBJ_tdst_GameObject* caster = AI_EvalFunc_AIMainActorGet_C(0);
            // Asked of the same actor that cast the ray, and before the next element's beam casts
            // another through it.
            const int32_t w = h && caster ? AI_EvalFunc_COLReportElementWordGet_C(caster, 0xffff) : 0;
            if (h && h == element) AI_DiagError("MirrorBeams : a beam hits its own element");
            // Receptors are tested before the element search, so one object can be both a receptor
            // and a mirror. The test of h matters because absent receptors are null too.
            for (int32_t e = 0; h && e < kR; ++e)
                if (Receptor(e) == h) ReceptorHit(me, e);
            if (!h) {
                UnlightPrevious(me, i);
                continue;
            }
            int32_t k = -1;
            MirrorBeams_fn_iFindElement(me, &k, h);
            // The beam ended on something that is not an element, so whatever it lit before goes
            // dark.
            if (k == -1) {
                UnlightPrevious(me, i);
            } else if (w & MirrorBeams_C_Reflecting) {
                int32_t front = 0;
                MirrorBeams_fn_bHitsFront(me, &front, i, k);
                if (!front) continue;  // the mirror's back: nothing changes
                const int32_t t = Target(i);
                if (ValidElement(t)) {
                    Lit(t) = 0;
                    MirrorBeams_fn_SetElementLitFlag(me, Element(t), Action(t), 0);
                }
                // For an unchanged target Lit(k) has just been cleared above, so the block runs
                // again and the mirror's incoming direction keeps up with an element that turns.
                if (k != t || Lit(k) != 1) {
                    MirrorBeams_fn_SetElementLitFlag(me, h, Action(k), 1);
                    Target(i) = k;
                    Lit(k) = 1;
                    // Element i's outgoing direction is written straight into k's incoming one;
                    // this is the link that carries the beam from mirror to mirror.
                    MirrorBeams_fn_GetBeamDirection(me, &Incoming(k), i);
                }
            } else {
                // A surface without the reflecting bit stops the beam: the former target goes dark
                // and the struck element is shown as unlit.
                UnlightPrevious(me, i);
                MirrorBeams_fn_SetElementLitFlag(me, h, Action(k), 0);
            }
        } else {
            const int32_t t = Target(i);
            OBJ_tdst_GameObject* none = nullptr;
            // An element that goes dark takes its target with it, so darkness runs down the chain.
            // The target is then set to -1, so this happens once and does not keep putting out an
            // element that another beam lights later.
            if (ValidElement(t)) {
                MirrorBeams_fn_SetElementLitFlag(me, Element(t), Action(t), 0);
                MirrorBeams_fn_DrawBeam(me, &none, i, 0);
                Lit(t) = 0;
            } else {
                MirrorBeams_fn_DrawBeam(me, &none, i, 0);
            }
            Target(i) = -1;
        }
    }
    for (int32_t e = 0; e < kR; ++e) {
        if (!Receptor(e)) continue;
        // A receptor whose goes-out word is 0 stays active once hit. On release each live listener
        // gets 111 at once; its kind, its delay and the sends word play no part here.
        if (Int(MirrorBeams_mi_GoesOut + 4 * e) && Active(e) && AI_EvalFunc_TIMEElapsed_C(LastHit(e), kFadeTime)) {
            for (int32_t j = 0; j < kL; ++j)
                if (OBJ_tdst_GameObject* l = Listener(j, e)) LevelObj_Send(RefOf(l), LevelObj_Message(111, 0, me));
            MirrorBeams_fn_StartReceptorFade(me, e, 0);
            Active(e) = 0;
        }
        // Runs after the release, so a fade-out requested just above makes its first step in this
        // run.
        MirrorBeams_fn_UpdateReceptorFade(me, e);
    }
    return AI_C_CodeCompiledEnd;
}

// Redraws the beams from the lit words alone: what a ray strikes is ignored, so lights, targets
// and receptors do not change, and the normals are those computed last.
int32_t MirrorBeams_trk_DrawBeams() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Puzzle()) return AI_C_CodeCompiledEnd;
    for (int32_t k = 0; k < kE; ++k) {
        if (!Element(k)) continue;
        OBJ_tdst_GameObject* h = nullptr;
        MirrorBeams_fn_DrawBeam(me, &h, k, Lit(k) == 1 ? 1 : 0);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t MirrorBeams_trk_SaveAndRemoveBeams() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Puzzle()) return AI_C_CodeCompiledEnd;
    MirrorBeams_fn_SaveState(me);
    // The saved integer holds no effect ids; after a reload Init sets them to -1 and the first
    // draw makes new effects.
    for (int32_t k = 0; k < kE; ++k)
        if (Effect(k) != -1) AI_EvalFunc_GFXDestroy_C(me, Effect(k));
    return AI_C_CodeCompiledEnd;
}

int32_t MirrorBeams_trk_Save() {
    // No test of the block is needed here, as the procedure makes it itself.
    MirrorBeams_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
