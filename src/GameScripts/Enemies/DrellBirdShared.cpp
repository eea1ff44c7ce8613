/*
 * Gives the bird's procedures and tracks their common ground: resolved keys, access to the running
 * instance, the hero's state, track switching and the vectors for flight. A call normally starts
 * with Enter, which refreshes the key cache and proves that the running instance has the bird's
 * layout; only then may the variable accessors be used. Objects and functions are looked up again
 * at each use, and a lookup that fails gives null, a null vector or -1, which the callers take as
 * nothing to do. Bank and SightTowardPlayer read the position, sight and velocities that the
 * tracks stored earlier.
 */
#include "GameScripts/Enemies/DrellBirdShared.h"

#include <algorithm>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace drellbird {

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kActorManagerKey = 0x080003b6u;
constexpr uint32_t kVcrManagerKey = 0x0a000411u;

// The Key enum indexes this table, so both must keep the same order. A key inserted in only one of
// them makes each later name resolve to its neighbour's entry.
const AI_tdst_KeyRef kRefs[kKeyCount] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, ActorDirector_C_ObjectKey},
    {AI_REF_GameObject, kActorManagerKey},
    {AI_REF_GameObject, kVcrManagerKey},
    {AI_REF_GameObject, 0x2e004ed2u},
    {AI_REF_GameObject, 0x2e004edbu},
    {AI_REF_GameObject, 0x2e005831u},
    {AI_REF_SoundEvent, 0xf0030024u},
    {AI_REF_Model, DrellBird_C_ModelKey},
    {AI_REF_Model, DrellBird_C_HandlerModelKey},
    {AI_REF_Function, DrellBird_C_Key_trk_Patrol},
    {AI_REF_Function, DrellBird_C_Key_trk_PerchIdle},
    {AI_REF_Function, DrellBird_C_Key_trk_Fall},
    {AI_REF_Function, DrellBird_C_Key_trk_Dying},
    {AI_REF_Function, DrellBird_C_Key_trk_Messages},
    {AI_REF_Function, DrellBird_C_Key_trk_Chase},
    {AI_REF_Function, DrellBird_C_Key_trk_Charge},
    {AI_REF_Function, DrellBird_C_Key_trk_Approach},
    {AI_REF_Function, DrellBird_C_Key_trk_Destroy},
    {AI_REF_Function, DrellBird_C_Key_trk_PerchWait},
    {AI_REF_Function, DrellBird_C_Key_trk_Strike},
    {AI_REF_Function, DrellBird_C_Key_trk_FacePlayer},
    {AI_REF_Function, DrellBird_C_Key_trk_HurtEnd},
    {AI_REF_Function, DrellBird_C_Key_trk_Recover},
    {AI_REF_Function, DrellBird_C_Key_trk_Stunned},
    {AI_REF_Function, DrellBird_C_Key_trk_DieAtAnimEnd},
    {AI_REF_Function, DrellBird_C_Key_trk_RecoverAtAnimEnd},
    {AI_REF_Function, DrellBird_C_Key_trk_Repulsed},
    {AI_REF_Function, DrellBird_C_Key_trk_DieAtAnimEnd2},
    {AI_REF_Function, DrellBird_C_Key_trk_AttackEnd},
    {AI_REF_Function, DrellBird_C_Key_trk_Fading},
    {AI_REF_Function, DrellBird_C_Key_trk_LeaveRemains},
    {AI_REF_Function, DrellBird_C_Key_trk_CloseAttack},
    {AI_REF_Function, DrellBird_C_Key_trk_FollowPlayer},
    {AI_REF_Function, DrellBird_C_Key_trk_PerchLook},
    {AI_REF_Function, DrellBird_C_Key_trk_PerchNudge},
    {AI_REF_Function, DrellBird_C_Key_trk_PerchRepeat},
    {AI_REF_Function, DrellBird_C_Key_trk_PerchTurn},
};
AI_tdst_RefCache<kKeyCount> g_refs{kRefs, {}};
// The stamp belongs to g_refs: Cached and Enter pass the two together to the refresh.
uint32_t g_stamp = 0xFFFFFFFFu;

}  // namespace

uint32_t Cached(Key k) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return g_refs.aul_Values[k];
}

OBJ_tdst_GameObject* CachedObject(Key k) { return Live(Cached(k)); }

// Searches the running model's function table and returns its own pointer. A key that belongs to
// another model gives null even if it resolved.
AI_Function* CachedFunction(Key k) {
    // Only a function of the running model: an unresolved key is no address.
    const uint32_t word = Cached(k);
    const AI_Instance* instance = AI_gpst_CurrentInstance;
    const AI_Model* model = instance ? instance->pst_Model : nullptr;
    if (!model || word < plat::kEngineAddressBase) return nullptr;
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
        if (plat::ToEngineAddress(model->ppst_Functions[i]) == word) return model->ppst_Functions[i];
    return nullptr;
}

bool RunsModel(OBJ_tdst_GameObject* o, Key model) {
    const uint32_t word = Cached(model);
    if (!o || word < plat::kEngineAddressBase) return false;
    const AI_Instance* instance = AI_pst_GetInstance(o);
    return instance && plat::ToEngineAddress(instance->pst_Model) == word;
}

bool Enter() {
    const AI_Instance* instance = AI_gpst_CurrentInstance;
    // The size test comes first because the model pointer is read from the instance below; it also
    // has to turn down a null instance.
    if (!AI_b_InstanceHasBlock(instance, DrellBird_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    // Callers hand over whatever a list holds: only a bird's block is the
    // bird's layout.
    const uint32_t model = g_refs.aul_Values[kBirdModel];
    return model >= plat::kEngineAddressBase && instance->pst_Model &&
           plat::ToEngineAddress(instance->pst_Model) == model;
}

float FrameTime() { return AI_EvalFunc_TIMEFrameGet_C(); }

MATH_tdst_Vector Normalised(const MATH_tdst_Vector& a) {
    const float n = Length(a);
    // Written as a negation so that a NaN length fails too. Components near 1e20 overflow when
    // squared, and the infinite length gives null as well. Otherwise (3, 0, 4) has length 5 and
    // gives (0.6, 0, 0.8).
    if (!(n > 1e-20f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f};
    return Scale(a, 1.0f / n);
}

float AngleAboutZ(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    // The cross and dot products of the horizontal parts: a = (1, 0) and b = (0, 1) give c = 1 and
    // d = 0, a quarter turn of about +1.571.
    const float c = a.x * b.y - a.y * b.x;
    const float d = a.x * b.x + a.y * b.y;
    if (c == 0.0f && d == 0.0f) return 0.0f;
    return std::atan2(c, d);
}

// No object gives the origin, so a caller that must tell the two apart has to test the object
// itself.
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    if (o) AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
OBJ_tdst_GameObject* Live(uint32_t reference) { return reference ? AI_pst_LiveObject(reference) : nullptr; }
uint32_t RefOf(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

OBJ_tdst_GameObject* Player() { return CachedObject(kPlayer); }

namespace {
AI_Instance* PlayerVars() {
    OBJ_tdst_GameObject* p = Player();
    AI_Instance* instance = p ? AI_pst_GetInstance(p) : nullptr;
    return AI_b_InstanceHasBlock(instance, Tarvo_C_VarBufferSize) ? instance : nullptr;
}
}  // namespace

int32_t PlayerBehaviour() {
    AI_Instance* vars = PlayerVars();
    // The -1 matches none of the states the bird tests, so a hero without variables counts as not
    // busy.
    return vars ? aivars::Int(vars, Tarvo_mi_BehaviourState) : -1;
}

bool PlayerBusy() {
    const int32_t s = PlayerBehaviour();
    return s == 7 || s == 8 || s == 9 || s == 15;
}

OBJ_tdst_GameObject* PlayerSecondWeapon() {
    AI_Instance* vars = PlayerVars();
    return vars ? Live(aivars::Ref(vars, Tarvo_mo_SecondWeapon)) : nullptr;
}

// An unknown function clears track 2 here, while ChangeCurrent leaves the running track as it is.
void SetTrack2(Key k) {
    if (AI_Function* f = CachedFunction(k)) {
        AI_EvalFunc_AITrackSet_C(2, f);
    } else {
        AI_EvalFunc_AITrackClear_C(2);
    }
}

void ChangeCurrent(Key k) {
    if (AI_Function* f = CachedFunction(k)) AI_EvalFunc_AITrackCurChange_C(f);
}

bool AnimEnded(OBJ_tdst_GameObject* o) { return o && AI_EvalFunc_ANILayerEndFlagGet_C(o) != 0; }
float Layer0Frame(OBJ_tdst_GameObject* o) { return o ? AI_EvalFunc_ANIFrameGet_C(o, 0) : 0.0f; }
void SetAction(OBJ_tdst_GameObject* o, int32_t action) {
    if (o) AI_EvalFunc_ACTActionSet_C(o, action);
}

bool PutOnGround(OBJ_tdst_GameObject* o, float length) {
    if (!o) return false;
    const MATH_tdst_Vector p = PositionOf(o);
    // With the object at height 10 and a length of 5 the ray runs from 11 to 6, so it finds ground
    // up to 1 above and 4 below. On a miss the object is not moved.
    const MATH_tdst_Vector from{p.x, p.y, p.z + 1.0f};
    const MATH_tdst_Vector ray{0.0f, 0.0f, -length};
    if (!AI_EvalFunc_COLRayCast_C(o, &from, &ray, -1, 0, 0, 1)) return false;
    MATH_tdst_Vector hit{};
    AI_EvalFunc_COLRayHitPointGet_C(o, &hit);
    AI_EvalFunc_OBJPosSet_C(o, &hit);
    return true;
}

void RaiseRewindLock(float seconds) {
    if (OBJ_tdst_GameObject* vcr = CachedObject(kVcrManager)) VCR_Manager_fn_RaiseRewindLock(vcr, seconds);
}

void LeaveLists(OBJ_tdst_GameObject* o) {
    if (OBJ_tdst_GameObject* director = CachedObject(kDirector)) ActorDirector_fn_RemoveActor(director, 1, o);
    if (OBJ_tdst_GameObject* manager = CachedObject(kActorManager)) Actor_Manager_fn_RemoveActor(manager, 1, RefOf(o));
}

MATH_tdst_Vector Bank(float gain, float t, bool unit_velocity) {
    MATH_tdst_Vector& kept = Vec(DrellBird_mv_Velocity);
    MATH_tdst_Vector copy = kept;
    MATH_tdst_Vector& velocity = unit_velocity ? kept : copy;
    // The limit is 45 degrees. Turning from (1, 0) to (0, 1) gives an angle of about -1.571, times
    // 10 is -15.71, clamped to -0.785398; straight flight gives 0 and lets the bank level out.
    const float target = std::clamp(gain * AngleAboutZ(velocity, Vec(DrellBird_mv_PreviousVelocity)), -0.785398f,
                                    0.785398f);
    // Callers pass up to ten times the frame time; the clamp stops a long frame from carrying the
    // bank past its target.
    const float k = std::clamp(t, 0.0f, 1.0f);
    float& bank = Float(DrellBird_mf_BankAngle);
    bank = (1.0f - k) * bank + k * target;
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    MATH_tdst_Vector out{};
    // The turn normalises its axis in place: with `unit_velocity` the kept
    // velocity leaves as a unit vector and the next frame steers from it.
    AI_EvalFunc_MATHVecRotateAround_C(&up, &velocity, bank, &out);
    return out;
}

MATH_tdst_Vector SightTowardPlayer(float t) {
    MATH_tdst_Vector to = Sub(PositionOf(Player()), Vec(DrellBird_mv_Position));
    to.z = 0.0f;
    // The offset to the hero is not normalised, so a distant hero pulls harder. With sight (1, 0,
    // 0) and t = 0.1, an offset of (0, 10, 0) turns the sight by about 48 degrees, one of (0, 1,
    // 0) by about 6.
    return Normalised(Blend(Vec(DrellBird_mv_Sight), to, t));
}

}  // namespace drellbird
