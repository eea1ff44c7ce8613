/*
 * Carries a thrown weapon from the throw message to its impact. Messages on track 0 store the
 * throw in the weapon's variables and put Launch on track 2, which then passes to Flight, to one
 * of two impact tracks and to Expire. Flight runs straight, as a physics jump or along a curve,
 * until the weapon meets a character, a surface or its range. The impact time is shared state:
 * zero means not yet struck. Launch clears neither it nor the distance travelled, so a weapon kept
 * for another throw must go through Reset or Stop first.
 */
#include "GameScripts/Enemies/ThrownWeapon.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

// Optional hook, called by Play just before a sound event goes out; null means nobody listens.
void (*ThrownWeapon_gpfn_SoundWatch)(OBJ_tdst_GameObject* o, int32_t family, uint32_t event) = nullptr;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mo_AimObject", ThrownWeapon_mo_AimObject, T::Object},
    {"mf_LaunchTime", ThrownWeapon_mf_LaunchTime, T::Float},
    {"mi_ThrowFlags", ThrownWeapon_mi_ThrowFlags, T::Int},
    {"mv_ControlPoint", ThrownWeapon_mv_ControlPoint, T::Vector},
    {"mf_FlightDistance", ThrownWeapon_mf_FlightDistance, T::Float},
    {"mf_Travelled", ThrownWeapon_mf_Travelled, T::Float},
    {"mv_StartPosition", ThrownWeapon_mv_StartPosition, T::Vector},
    {"mb_DestroyLater", ThrownWeapon_mb_DestroyLater, T::Int},
    {"mf_ImpactTime", ThrownWeapon_mf_ImpactTime, T::Float},
    {"mv_TargetPoint", ThrownWeapon_mv_TargetPoint, T::Vector},
    {"mf_FlightSpeed", ThrownWeapon_mf_FlightSpeed, T::Float},
    {"mv_LocalTarget", ThrownWeapon_mv_LocalTarget, T::Vector},
    {"mv_LastPosition", ThrownWeapon_mv_LastPosition, T::Vector},
    {"mo_Thrower", ThrownWeapon_mo_Thrower, T::Object},
    {"mo_MarkHolder", ThrownWeapon_mo_MarkHolder, T::Object},
    {"mai_ShowBones", ThrownWeapon_mai_ShowBones - 4, T::Int, 2},
    {"mf_StraightRange", ThrownWeapon_mf_StraightRange, T::Float},
    {"mi_HitTime", ThrownWeapon_mi_HitTime, T::Int},
    {"mai_VisualBones", ThrownWeapon_mai_VisualBones - 4, T::Int, 2},
    {"mf_MaxRange", ThrownWeapon_mf_MaxRange, T::Float},
    {"mf_SpreadMin", ThrownWeapon_mf_SpreadMin, T::Float},
    {"mf_ArcHeight", ThrownWeapon_mf_ArcHeight, T::Float},
    {"mf_SpreadMax", ThrownWeapon_mf_SpreadMax, T::Float},
    {"mb_Trail", ThrownWeapon_mb_Trail, T::Int},
    {"mi_SoundFamily", ThrownWeapon_mi_SoundFamily, T::Int},
    {"mf_Gravity", ThrownWeapon_mf_Gravity, T::Float},
    {"mv_AimOffset", ThrownWeapon_mv_AimOffset, T::Vector},
    {"mk_ImpactSound", ThrownWeapon_mk_ImpactSound, T::SoundEvent},
    {"mi_FlightMode", ThrownWeapon_mi_FlightMode, T::Int},
    {"mf_ThrowSpeed", ThrownWeapon_mf_ThrowSpeed, T::Float},
    {"mb_ImpactMark", ThrownWeapon_mb_ImpactMark, T::Int},
    {"mk_LaunchSound", ThrownWeapon_mk_LaunchSound, T::SoundEvent},
    {"mb_CameraImpact", ThrownWeapon_mb_CameraImpact, T::Int},
    {"mo_VisualHolder", ThrownWeapon_mo_VisualHolder, T::Object},
    {"mk_ImpactSound2", ThrownWeapon_mk_ImpactSound2, T::SoundEvent},
};
// clang-format on

enum : int {
    // Each value is the index of its key in kRefs and of the cached value in g_refs, so both lists
    // have to keep the same order.
    kRelease,
    kLaunch,
    kMessages,
    kFlight,
    kImpact,
    kImpactMark,
    kExpire,
    kDefaultMark,
    kCamera,
    kBrainModel,
    kCompanionModel,
    kCount
};
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Function, ThrownWeapon_C_Key_trk_Release},
    {AI_REF_Function, ThrownWeapon_C_Key_trk_Launch},
    {AI_REF_Function, ThrownWeapon_C_Key_trk_Messages},
    {AI_REF_Function, ThrownWeapon_C_Key_trk_Flight},
    {AI_REF_Function, ThrownWeapon_C_Key_trk_Impact},
    {AI_REF_Function, ThrownWeapon_C_Key_trk_ImpactMark},
    {AI_REF_Function, ThrownWeapon_C_Key_trk_Expire},
    {AI_REF_GameObject, ThrownWeapon_C_Obj_DefaultMark},
    {AI_REF_GameObject, ThrownWeapon_C_Obj_Camera},
    {AI_REF_Model, ThrownWeapon_C_Model_EnemyBrain},
    {AI_REF_Model, ThrownWeapon_C_Model_Companion},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr uint32_t kHidden = 0x200000u;
constexpr uint32_t kVisualOff = 0x40000u;
// COLZDEActiveSet takes the zones to switch on, then those to switch off: (kAllZones, 0) arms the
// weapon and (0, kAllZones) disarms it.
constexpr int32_t kAllZones = 0xFFFF;
constexpr uint32_t kTrailModifier = 9;
// A curve whose target lies less than this ahead (or behind) has no length
// to divide by: it is flown straight.
constexpr float kShortestCurve = 0.0001f;

// Has to succeed before any variable is read or written: it refreshes the cached references, then
// checks that the current object's variable buffer has this model's size. On false the caller
// returns at once, because the offsets would not fit the buffer.
bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(ThrownWeapon_C_VarBufferSize);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
AI_Function* Fn(int ref) { return ModelFunction(g_refs.aul_Values[ref]); }
OBJ_tdst_GameObject* CachedObject(int ref) { return AI_pst_LiveObject(g_refs.aul_Values[ref]); }
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The sender runs the model the cached key names (a key the load did not
// know names none).
bool RunsModel(OBJ_tdst_GameObject* o, int ref) {
    const uint32_t cached = g_refs.aul_Values[ref];
    if (!o || cached == kRefs[ref].ul_Key || cached < plat::kEngineAddressBase) return false;
    return AI_EvalFunc_AIModelIs_C(o, static_cast<const AI_Model*>(plat::FromEngineAddress(cached))) != 0;
}

// Event 0 stands for no sound and is dropped before the hook sees it, so callers can pass unset
// sound variables.
void Play(OBJ_tdst_GameObject* o, int32_t family, uint32_t event) {
    if (event == 0) return;
    if (ThrownWeapon_gpfn_SoundWatch) ThrownWeapon_gpfn_SoundWatch(o, family, event);
    AI_EvalFunc_SNDEventPlay_C(o, family, event);
}

// A function that cannot be found leaves track 2 running what it had.
void SetTrack2(int ref) {
    if (AI_Function* f = Fn(ref)) AI_EvalFunc_AITrackSet_C(2, f);
}

// The weapon's forward direction is its local -Y axis, hence the minus sign: a speed of 20 becomes
// (0, -20, 0) locally and is then turned into world axes.
void SetSpeedAlongSight(OBJ_tdst_GameObject* me, float speed) {
    const MATH_tdst_Vector local{0.0f, -speed, 0.0f};
    MATH_tdst_Vector world{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(me, &local, &world);
    AI_EvalFunc_DYNSpeedSet_C(me, &world);
}

// Takes the pull as a positive number downwards: 9.8 gives (0, 0, -9.8), and 0 lets the weapon fly
// flat.
void SetGravity(OBJ_tdst_GameObject* me, float down) {
    const MATH_tdst_Vector g{0.0f, 0.0f, -down};
    AI_EvalFunc_DYNGravitySet_C(me, &g);
}

// A particle entry on `holder` at the centre of the weapon's zone 0, with
// the weapon's X axis, its negated sight and its Z axis.
void LeaveMark(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* holder) {
    if (!holder) return;
    MATH_tdst_Vector centre{}, x{}, z{};
    AI_EvalFunc_COLZDECenterGet_C(me, 0, &centre);
    AI_EvalFunc_OBJAxisXGet_C(me, &x);
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    const MATH_tdst_Vector back = Scale(Sight(me), -1.0f);
    AI_EvalFunc_OBJVisualEntryAdd_C(holder, &centre, &x, &back, &z, nullptr);
}

// The weapon's own holder comes first, then the default one. The result can still be null, which
// LeaveMark accepts.
OBJ_tdst_GameObject* MarkHolder() {
    OBJ_tdst_GameObject* holder = AI_pst_LiveObject(Ref(ThrownWeapon_mo_MarkHolder));
    return holder ? holder : CachedObject(kDefaultMark);
}

// The first sound always goes out in family 2, the second in the weapon's own family; either one
// may be unset.
void PlayImpactSounds(OBJ_tdst_GameObject* me) {
    Play(me, 2, Ref(ThrownWeapon_mk_ImpactSound));
    Play(me, Int(ThrownWeapon_mi_SoundFamily), Ref(ThrownWeapon_mk_ImpactSound2));
}

void TrailsOffAfterImpact(OBJ_tdst_GameObject* me) {
    if (Int(ThrownWeapon_mb_Trail) == 0) return;
    AI_EvalFunc_MDFFlagSet_C(me, kTrailModifier, -1, 1);
    AI_EvalFunc_MDFMotionTrailActivate_C(me, 0, 0);
}

// Ending a flight: zones off and the impact with its mark.
int32_t EndFlight(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, kAllZones);
    SetTrack2(kImpactMark);
    return AI_C_CodeCompiledEnd;
}

// Impact time and distance 0, detached, trail and zones off, track 2 empty.
void Halt(OBJ_tdst_GameObject* me) {
    Float(ThrownWeapon_mf_ImpactTime) = 0.0f;
    Float(ThrownWeapon_mf_Travelled) = 0.0f;
    AI_EvalFunc_OBJFatherDetach_C(me);
    if (Int(ThrownWeapon_mb_Trail) != 0) AI_EvalFunc_MDFMotionTrailActivate_C(me, 0, 0);
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, kAllZones);
    AI_EvalFunc_AITrackClear_C(2);
}

// Stores a curve throw but does not start it; the caller sets Launch afterwards. This is the only
// throw message that writes the throw flags, so the other throws fly with whatever flags are
// already stored.
void HandleCurveThrow(OBJ_tdst_GameObject* me, const AI_Message& m) {
    Float(ThrownWeapon_mf_ArcHeight) = m.f_Value2;
    Float(ThrownWeapon_mf_Gravity) = m.f_Value1;
    Int(ThrownWeapon_mi_FlightMode) = ThrownWeapon_C_Curve;
    Vec(ThrownWeapon_mv_TargetPoint) = m.st_Vector2;
    OBJ_tdst_GameObject* sender = m.pst_Sender;
    Ref(ThrownWeapon_mo_Thrower) = RefOf(sender);
    // Only a weapon thrown by one of these two models is destroyed after its impact; for any other
    // sender it stays in the world for another throw.
    Int(ThrownWeapon_mb_DestroyLater) = RunsModel(sender, kBrainModel) || RunsModel(sender, kCompanionModel) ? 1 : 0;
    Int(ThrownWeapon_mi_ThrowFlags) = m.i_Param;
    const MATH_tdst_Vector at = Position(me);
    MATH_tdst_Vector& target = Vec(ThrownWeapon_mv_TargetPoint);
    float& distance = Float(ThrownWeapon_mf_FlightDistance);
    distance = Length(Sub(target, at));
    // Keeps the target at least 10 units away by pushing it out along the same line: a target 4
    // units off moves to 10 units in the same direction.
    if (distance < 10.0f) {
        target = Add(at, Scale(Normalised(Sub(target, at)), 10.0f));
        distance = 10.0f;
    }
    // An arc height of 0 asks for a default that grows with the root of the distance: 100 units
    // give 0.2 * 10 = 2. It has to follow the clamp above, so that it uses the corrected distance.
    if (Float(ThrownWeapon_mf_ArcHeight) == 0.0f) Float(ThrownWeapon_mf_ArcHeight) = 0.2f * std::sqrt(distance);
    // Zero in the message means no change: the range and the speed keep the values they already
    // have.
    if (m.st_Vector1.x != 0.0f) Float(ThrownWeapon_mf_MaxRange) = m.st_Vector1.x;
    if (m.st_Vector1.y != 0.0f) Float(ThrownWeapon_mf_FlightSpeed) = m.st_Vector1.y;
}

}  // namespace

// In kVars the two bone arrays are entered 4 bytes before their constants, because the constants
// name the first element, which is where Elem starts counting.
const AI_tdst_ModelLayout ThrownWeapon_gst_Layout = {"ThrownWeapon", 0, ThrownWeapon_C_VarBufferSize, kVars};

// ------------------------------------------------------------------ procedures
void ThrownWeapon_fn_vBezierPoint(OBJ_tdst_GameObject* weapon, MATH_tdst_Vector* out, const MATH_tdst_Vector* p0,
                                  const MATH_tdst_Vector* p1, const MATH_tdst_Vector* p2, float t) {
    (void)weapon;
    // With a null pointer the result is left unwritten, so the caller should give it a value
    // beforehand.
    if (!out || !p0 || !p1 || !p2) return;
    // Quadratic curve in expanded form, p0 + 2t(p1 - p0) + t²(p0 - 2p1 + p2). It gives p0 at t = 0
    // and p2 at t = 1, while p1 only pulls the path towards itself. With 0, 6.5 and 10 on one
    // axis, t = 0.5 gives 0 + 6.5 - 0.75 = 5.75. t is not clamped here; Flight calls it only below
    // 1.
    const MATH_tdst_Vector a = Scale(Sub(*p1, *p0), 2.0f * t);
    const MATH_tdst_Vector b = Scale(Add(Sub(*p0, Scale(*p1, 2.0f)), *p2), t * t);
    *out = Add(Add(*p0, a), b);
}

// Also answers 1 for a weapon that has not been launched yet, since only the impact stamp is
// tested. The answer is 0 when the variables do not fit.
void ThrownWeapon_fn_bNotImpacted(OBJ_tdst_GameObject* weapon, int32_t* out) {
    AI_ProcedureContext context(weapon);
    *out = 0;
    if (!Enter()) return;
    *out = Float(ThrownWeapon_mf_ImpactTime) == 0.0f ? 1 : 0;
}

// Gives null once the thrower is no longer a live object, even though its reference is still
// stored.
void ThrownWeapon_fn_oGetThrower(OBJ_tdst_GameObject* weapon, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(weapon);
    *out = nullptr;
    if (!Enter()) return;
    *out = AI_pst_LiveObject(Ref(ThrownWeapon_mo_Thrower));
}

// Does what Projectile_fn_Stop does and hides the weapon as well.
void ThrownWeapon_fn_Reset(OBJ_tdst_GameObject* weapon) {
    AI_ProcedureContext context(weapon);
    if (!Enter()) return;
    Halt(weapon);
    ThrownWeapon_fn_ShowBones(weapon, 0);
}

// Switches the hidden status flag on the named bones. Only when both entries are 0 is the weapon
// itself switched instead; a bone that is named but not found still counts as named, so the weapon
// is then left alone.
void ThrownWeapon_fn_ShowBones(OBJ_tdst_GameObject* weapon, int32_t show) {
    AI_ProcedureContext context(weapon);
    if (!Enter()) return;
    const uint32_t set = show ? 0u : kHidden;
    const uint32_t clear = show ? kHidden : 0u;
    bool named = false;
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t bone = Elem<int32_t>(ThrownWeapon_mai_ShowBones, i);
        if (bone == 0) continue;
        named = true;
        if (OBJ_tdst_GameObject* o = AI_EvalFunc_ANIBoneObjectGet_C(weapon, bone))
            AI_EvalFunc_OBJStatusFlagsSet_C(o, set, clear);
    }
    if (!named) AI_EvalFunc_OBJStatusFlagsSet_C(weapon, set, clear);
}

// Works on the visual flags rather than the object status, and has no fallback: with no bone above
// 0 in the list nothing changes.
void ThrownWeapon_fn_ShowVisuals(OBJ_tdst_GameObject* weapon, int32_t show) {
    AI_ProcedureContext context(weapon);
    if (!Enter()) return;
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t bone = Elem<int32_t>(ThrownWeapon_mai_VisualBones, i);
        if (bone <= 0) continue;
        if (OBJ_tdst_GameObject* o = AI_EvalFunc_ANIBoneObjectGet_C(weapon, bone))
            AI_EvalFunc_OBJVisualFlagsSet_C(o, show ? 0u : kVisualOff, show ? kVisualOff : 0u);
    }
}

// Reads the same stamp as ThrownWeapon_fn_bNotImpacted, the other way round. A copy that was never
// thrown has no stamp and so does not count as idle.
void Projectile_fn_bIsIdle(OBJ_tdst_GameObject* copy, int32_t* out) {
    AI_ProcedureContext context(copy);
    *out = 0;
    if (!copy || !Enter()) return;
    // A weapon comes to rest at its impact, which stamps +0x30; the stop
    // clears the stamp again for the next launch.
    *out = Float(ThrownWeapon_mf_ImpactTime) != 0.0f ? 1 : 0;
}

void Projectile_fn_Stop(OBJ_tdst_GameObject* copy) {
    AI_ProcedureContext context(copy);
    if (!copy || !Enter()) return;
    Halt(copy);
}

// ------------------------------------------------------------------ tracks
int32_t ThrownWeapon_trk_Start() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_DYNActivate_C(me);
    AI_EvalFunc_AISortPrioritySet_C(me, 128);
    AI_EvalFunc_COLZDEValueSet_C(me, 3, 16);
    if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, 1)) {
        constexpr uint32_t kDrawFlags = 0x8000000u | 0x10000000u;
        AI_EvalFunc_OBJStatusFlagsSet_C(bone, 0, kDrawFlags);
        AI_EvalFunc_OBJStatusFlagsSet_C(me, 0, kDrawFlags);
    }
    if (Int(ThrownWeapon_mi_UseTrail) != 0) AI_EvalFunc_MDFMotionTrailActivate_C(me, 0, 0);
    return AI_C_CodeCompiledEnd;
}

// Puts the message handler on track 0 and ties event 6 to Release, so that the event detaches the
// weapon from its father.
int32_t ThrownWeapon_trk_Init() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    if (AI_Function* messages = Fn(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (AI_Function* release = Fn(kRelease)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, release);
    return AI_C_CodeCompiledEnd;
}

int32_t ThrownWeapon_trk_Release() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_OBJFatherDetach_C(Me());
    return AI_C_CodeCompiledEnd;
}

int32_t ThrownWeapon_trk_Messages() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    // Empties the box in one run. If it holds several throws, each one taken overwrites the stored
    // values of the one before, and Launch works from what is left at the end.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110) {
            OBJ_tdst_GameObject* aim = m.pst_Object2;
            // A missing aim object is reported, but the launch goes ahead: the target point
            // already stored is then used. The flight mode is not touched by this message either.
            if (!aim) AI_DiagError("ThrownWeapon : no object to aim at");
            Ref(ThrownWeapon_mo_AimObject) = RefOf(aim);
            SetTrack2(kLaunch);
        } else if (m.i_Type == 2 && m.i_Id == 500) {
            // Straight throw: vector 1 carries the speed in x, the gravity in y and, in z, the
            // distance flown flat before that gravity sets in.
            Float(ThrownWeapon_mf_StraightRange) = m.st_Vector1.z;
            Int(ThrownWeapon_mi_FlightMode) = ThrownWeapon_C_Straight;
            Float(ThrownWeapon_mf_ThrowSpeed) = m.st_Vector1.x;
            Float(ThrownWeapon_mf_Gravity) = m.st_Vector1.y;
            Ref(ThrownWeapon_mo_Thrower) = RefOf(m.pst_Sender);
            Int(ThrownWeapon_mb_DestroyLater) = 1;
            SetTrack2(kLaunch);
        } else if (m.i_Type == 2 && m.i_Id == 501) {
            // Jump throw: the weapon is sent to a point in an arc of the given height, where -1
            // lets Launch choose the height.
            Float(ThrownWeapon_mf_Gravity) = m.f_Value1;
            Float(ThrownWeapon_mf_ArcHeight) = m.f_Value2;
            Int(ThrownWeapon_mi_FlightMode) = ThrownWeapon_C_Jump;
            Vec(ThrownWeapon_mv_TargetPoint) = m.st_Vector2;
            Ref(ThrownWeapon_mo_Thrower) = RefOf(m.pst_Sender);
            Int(ThrownWeapon_mb_DestroyLater) = 1;
            SetTrack2(kLaunch);
        } else if (m.i_Type == 2 && m.i_Id == 502) {
            HandleCurveThrow(me, m);
            SetTrack2(kLaunch);
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            AI_Function* release = Fn(kRelease);
            if (!release) continue;
            // The callback is removed before Release is run by hand, so event 6 does not run it a
            // second time.
            AI_EvalFunc_AIEventCallbackRemove_C(me, me, 6, release);
            const int32_t code = AI_EvalFunc_AIExecute_C(release);
            if (code != AI_C_CodeCompiledEnd) return code;
        } else if (m.i_Type == 7 && m.i_Id == 7) {
            // Ends the weapon without an impact: no mark and no sound. The stamp is still needed,
            // because Expire counts from it and the idle query tests it.
            ThrownWeapon_fn_ShowBones(me, 0);
            ThrownWeapon_fn_ShowVisuals(me, 0);
            if (Int(ThrownWeapon_mb_Trail) != 0) AI_EvalFunc_MDFFlagSet_C(me, kTrailModifier, -1, 0);
            Float(ThrownWeapon_mf_ImpactTime) = Now();
            SetTrack2(kExpire);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ThrownWeapon_trk_Launch() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // Held by reference so that the change to straight flight further down is stored and Flight
    // sees it.
    int32_t& mode = Int(ThrownWeapon_mi_FlightMode);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x20004, 0);
    if (mode == ThrownWeapon_C_Straight) {
        SetSpeedAlongSight(me, Float(ThrownWeapon_mf_ThrowSpeed));
        SetGravity(me, 0.0f);
    } else if (mode == ThrownWeapon_C_Curve) {
        SetGravity(me, 0.0f);
    } else if (mode == ThrownWeapon_C_Jump) {
        SetGravity(me, Float(ThrownWeapon_mf_Gravity));
    }
    AI_EvalFunc_OBJFatherDetach_C(me);
    AI_EvalFunc_DYNFrictionSet_C(me, 0.0f);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0xC60, 0);
    if (Int(ThrownWeapon_mb_Trail) != 0) AI_EvalFunc_MDFMotionTrailActivate_C(me, 0, 1);

    const MATH_tdst_Vector start = Position(me);
    Vec(ThrownWeapon_mv_StartPosition) = start;
    Vec(ThrownWeapon_mv_LastPosition) = start;
    MATH_tdst_Vector& target = Vec(ThrownWeapon_mv_TargetPoint);
    // A live aim object wins over a target point stored by the message; otherwise that stored
    // point stands.
    if (OBJ_tdst_GameObject* aim = AI_pst_LiveObject(Ref(ThrownWeapon_mo_AimObject)))
        target = Add(Position(aim), Vec(ThrownWeapon_mv_AimOffset));
    // Each axis gets its own random shift. This matters for jumps and curves only, since a
    // straight throw follows the weapon's sight and never reads the target.
    if (!(Int(ThrownWeapon_mi_ThrowFlags) & ThrownWeapon_C_NoSpread)) {
        const float lo = Float(ThrownWeapon_mf_SpreadMin), hi = Float(ThrownWeapon_mf_SpreadMax);
        target.x += AI_EvalFunc_MATHRandFloat_C(lo, hi);
        target.y += AI_EvalFunc_MATHRandFloat_C(lo, hi);
        target.z += AI_EvalFunc_MATHRandFloat_C(lo, hi);
    }

    if (mode == ThrownWeapon_C_Jump) {
        Float(ThrownWeapon_mf_FlightDistance) = Length(Sub(start, Add(target, Vec(ThrownWeapon_mv_AimOffset))));
        float& height = Float(ThrownWeapon_mf_ArcHeight);
        // With -1 the arc is a twentieth of the distance, so 40 units give a height of 2. The
        // result replaces the -1 in the variable.
        if (height == -1.0f) height = Length(Sub(start, target)) / 20.0f;
        const MATH_tdst_Vector goal = target;
        AI_EvalFunc_DYNJumpCompute_C(me, &goal, height);
    } else if (mode == ThrownWeapon_C_Curve) {
        const MATH_tdst_Vector offset = Sub(target, start);
        MATH_tdst_Vector& local = Vec(ThrownWeapon_mv_LocalTarget);
        AI_EvalFunc_MATHVecGlobalToLocal_C(me, &offset, &local);
        // The length of the curve is the part of the offset along the weapon's Y axis, not the
        // full distance, and it is negative for a target ahead; Flight takes its absolute value. A
        // target 12 ahead and 5 to the side stores -12.
        Float(ThrownWeapon_mf_FlightDistance) = local.y;
        // The control point lies 65% of the way along and is raised by the arc height. The path
        // itself rises only half as much above the straight line, at t = 0.5: an arc height of 2
        // lifts it by 1.
        MATH_tdst_Vector control = Add(start, Scale(offset, 0.65f));
        control.z += Float(ThrownWeapon_mf_ArcHeight);
        Vec(ThrownWeapon_mv_ControlPoint) = control;
        Float(ThrownWeapon_mf_LaunchTime) = Now();
        // A target straight to the side has no distance ahead to fly the
        // curve over: the weapon goes straight instead.
        if (std::fabs(local.y) < kShortestCurve) {
            mode = ThrownWeapon_C_Straight;
            SetSpeedAlongSight(me, Float(ThrownWeapon_mf_ThrowSpeed));
        }
    }

    if (OBJ_tdst_GameObject* holder = AI_pst_LiveObject(Ref(ThrownWeapon_mo_VisualHolder))) {
        const MATH_tdst_Vector at{0.0f, 0.0f, 0.0f};
        const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJVisualEntryAdd_C(holder, &at, &x, &y, &z, me);
    }
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t bone = Elem<int32_t>(ThrownWeapon_mai_VisualBones, i);
        if (bone <= 0) continue;
        if (OBJ_tdst_GameObject* o = AI_EvalFunc_ANIBoneObjectGet_C(me, bone))
            AI_EvalFunc_OBJGraphicObjectRecreate_C(o);
    }
    // The zones are switched on only now, when the start point, target and speed are ready for the
    // first flight step.
    AI_EvalFunc_COLZDEActiveSet_C(me, kAllZones, 0);
    ThrownWeapon_fn_ShowBones(me, 1);
    ThrownWeapon_fn_ShowVisuals(me, 1);
    Play(me, Int(ThrownWeapon_mi_SoundFamily), Ref(ThrownWeapon_mk_LaunchSound));
    SetTrack2(kFlight);
    return AI_C_CodeCompiledEnd;
}

int32_t ThrownWeapon_trk_Flight() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const int32_t mode = Int(ThrownWeapon_mi_FlightMode);
    const bool curved = mode == ThrownWeapon_C_Curve;
    MATH_tdst_Vector& last = Vec(ThrownWeapon_mv_LastPosition);
    if (curved) {
        const float speed = Float(ThrownWeapon_mf_FlightSpeed);
        // Share of the curve flown, linear in time: with a stored distance of -12 and a speed of
        // 24, half a unit of time brings t to 1. Launch has already turned near-zero distances
        // into straight throws, so the division holds.
        const float t = (Now() - Float(ThrownWeapon_mf_LaunchTime)) * speed /
                        std::fabs(Float(ThrownWeapon_mf_FlightDistance));
        if (t < 1.0f) {
            MATH_tdst_Vector point{};
            const MATH_tdst_Vector p0 = Vec(ThrownWeapon_mv_StartPosition);
            const MATH_tdst_Vector p1 = Vec(ThrownWeapon_mv_ControlPoint);
            const MATH_tdst_Vector p2 = Vec(ThrownWeapon_mv_TargetPoint);
            ThrownWeapon_fn_vBezierPoint(me, &point, &p0, &p1, &p2, t);
            AI_EvalFunc_OBJPosSet_C(me, &point);
            const MATH_tdst_Vector sight = Normalised(Sub(point, last));
            // On a step without movement, such as one at t = 0, there is no direction to face and
            // the old orientation is kept.
            if (!IsNull(sight)) {
                const MATH_tdst_Vector banking{0.0f, -1.0f, 0.0f};
                AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &banking);
            }
            last = point;
        } else {
            // Past the end of the curve the weapon flies on in the direction it last faced, at the
            // same speed, until it meets something or its range runs out.
            const MATH_tdst_Vector step{0.0f, -AI_EvalFunc_TIMEFrameGet_C() * speed, 0.0f};
            AI_EvalFunc_OBJMove_C(me, &step);
        }
    }
    const MATH_tdst_Vector at = Position(me);
    // Sums the path flown since the last step. On the curve the last position has just been set to
    // the new point, so the sum starts to grow only beyond the curve's end.
    Float(ThrownWeapon_mf_Travelled) += Length(Sub(last, at));

    uint32_t found[AI_C_MaxCollected] = {};
    const int32_t n = AI_EvalFunc_COLObjectsCollect_C(me, found, 3, 2, 3, 0, 1);
    if (n > 0) {
        // With this flag the first contact ends the flight at once: no hit message is sent, and
        // the thrower is not excepted.
        if (Int(ThrownWeapon_mi_ThrowFlags) & ThrownWeapon_C_StopAtCharacter) return EndFlight(me);
        const uint32_t thrower = Ref(ThrownWeapon_mo_Thrower);
        for (int32_t i = 0; i < n && i < int32_t(AI_C_MaxCollected); ++i) {
            OBJ_tdst_GameObject* o = AI_pst_LiveObject(found[i]);
            // Skips dead objects and the thrower, which may still be within reach just after the
            // launch. Without a stored thrower nobody is excepted.
            if (!o || (thrower != 0 && RefOf(o) == thrower)) continue;
            const int32_t value = AI_EvalFunc_COLZDEValueGet_C(o, 2);
            if (value == 4 || value == 8) continue;
            AI_Message hit{};
            hit.pst_Sender = me;
            hit.i_Type = 1;
            hit.i_Id = ThrownWeapon_C_HitId;
            hit.f_Value1 = float(Int(ThrownWeapon_mi_HitTime));
            hit.st_Vector1 = at;
            // Only the first object that passes the tests is hit, because the flight ends here.
            // The message carries the hit time as a float and the weapon's position.
            AI_EvalFunc_MSGSend_C(o, &hit);
            return EndFlight(me);
        }
    }

    // A straight throw starts to fall once it has passed its straight range: with a straight range
    // of 15 and a maximum of 40 it flies flat to 15, drops from there and ends at 40.
    if (mode == ThrownWeapon_C_Straight && Float(ThrownWeapon_mf_Travelled) > Float(ThrownWeapon_mf_StraightRange))
        SetGravity(me, Float(ThrownWeapon_mf_Gravity));
    if (Float(ThrownWeapon_mf_Travelled) >= Float(ThrownWeapon_mf_MaxRange)) return EndFlight(me);

    int32_t report = 0;
    if (AI_EvalFunc_COLReportTest_C(me, 64)) {
        report = 64;
    } else if (AI_EvalFunc_COLReportTest_C(me, 128)) {
        OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportOtherObjectGet_C(me, 128);
        // A contact of kind 128 with the thrower is ignored; one of kind 64 is tested first and
        // has no such exception.
        if (!other || RefOf(other) != Ref(ThrownWeapon_mo_Thrower)) report = 128;
    }
    if (report != 0) {
        MATH_tdst_Vector normal{};
        AI_EvalFunc_COLReportNormalGet_C(me, report, &normal);
        AI_EvalFunc_OBJWorldCopy_C(me, AI_EvalFunc_COLReportOtherObjectGet_C(me, report));
        // A report without a normal does not count as an impact, and the flight goes on.
        if (!IsNull(normal)) {
            AI_EvalFunc_COLZDEActiveSet_C(me, 0, kAllZones);
            // Both tracks leave a mark. The marking one also hides the bones and can drive the
            // camera, while the plain one leaves the weapon's bones in view.
            SetTrack2(Int(ThrownWeapon_mb_ImpactMark) != 0 ? kImpactMark : kImpact);
            return AI_C_CodeCompiledEnd;
        }
    }

    if (!curved) {
        MATH_tdst_Vector speed{};
        AI_EvalFunc_DYNSpeedGet_C(me, &speed);
        // Turns the weapon into its direction of movement only while it is level or falling; on
        // the way up it keeps its orientation. The last position must still be that of the
        // previous step here.
        if (at.z <= last.z && !IsNull(speed)) {
            const MATH_tdst_Vector sight = Normalised(speed);
            const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
            if (!IsNull(sight)) AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &up);
        }
    }
    // Has to come last, since the distance sum and the falling test above compare against the
    // previous step.
    last = Position(me);
    return AI_C_CodeCompiledEnd;
}

int32_t ThrownWeapon_trk_Impact() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    LeaveMark(me, MarkHolder());
    ThrownWeapon_fn_ShowVisuals(me, 0);
    TrailsOffAfterImpact(me);
    // The stamp must be set before Expire takes over this track, as Expire measures the weapon's
    // remaining life from it.
    Float(ThrownWeapon_mf_ImpactTime) = Now();
    PlayImpactSounds(me);
    if (AI_Function* expire = Fn(kExpire)) AI_EvalFunc_AITrackCurChange_C(expire);
    return AI_C_CodeCompiledEnd;
}

int32_t ThrownWeapon_trk_ImpactMark() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    LeaveMark(me, MarkHolder());
    ThrownWeapon_fn_ShowBones(me, 0);
    ThrownWeapon_fn_ShowVisuals(me, 0);
    if (Int(ThrownWeapon_mb_CameraImpact) != 0)
        if (OBJ_tdst_GameObject* camera = CachedObject(kCamera))
            CAM_Manager_fn_RegisterCombatTarget(camera, 0.5f, 0.2f, 0.4f, 0, 0.0f, 0.0f);
    PlayImpactSounds(me);
    TrailsOffAfterImpact(me);
    Float(ThrownWeapon_mf_ImpactTime) = Now();
    if (AI_Function* expire = Fn(kExpire)) AI_EvalFunc_AITrackCurChange_C(expire);
    return AI_C_CodeCompiledEnd;
}

// Waits on track 2 until the life after impact has passed, then destroys the weapon and hands on
// the code of that call. A weapon not marked for destruction stays as it is until Reset or Stop
// clears the track.
int32_t ThrownWeapon_trk_Expire() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    if (Int(ThrownWeapon_mb_DestroyLater) != 1) return AI_C_CodeCompiledEnd;
    if (!AI_EvalFunc_TIMEElapsed_C(Float(ThrownWeapon_mf_ImpactTime), ThrownWeapon_C_LifeAfterImpact))
        return AI_C_CodeCompiledEnd;
    return AI_EvalFunc_OBJDestroy_C(Me());
}

// Derives bones, visuals and zones from one fact, whether track 2 holds Flight, so that they agree
// with each other. If Flight cannot be found the weapon counts as not flying and is hidden and
// disarmed.
int32_t ThrownWeapon_trk_SyncVisibility() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Function* flight = Fn(kFlight);
    const int32_t flying = flight && AI_EvalFunc_AITrackGet_C(2) == flight ? 1 : 0;
    ThrownWeapon_fn_ShowBones(me, flying);
    ThrownWeapon_fn_ShowVisuals(me, flying);
    AI_EvalFunc_COLZDEActiveSet_C(me, flying ? kAllZones : 0, flying ? 0 : kAllZones);
    return AI_C_CodeCompiledEnd;
}
