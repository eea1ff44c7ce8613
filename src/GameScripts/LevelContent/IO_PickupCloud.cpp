/*
 * Runs a floating, pulsing pickup whose mode decides its amount and its look. Mode 2 is the
 * elaborate case: it builds five visual copies, fades them in, can be taken by a message, and
 * saves whether it was taken. Its track 2 passes from appearing to vanishing to a removal timer,
 * while track 0 reads messages. The taken time is shared by these stages: zero means not taken,
 * and otherwise it is the start of the current stage's clock. The first initialisation must run
 * before the normal one, since it zeroes the taken time that loading may then fill.
 */
#include "GameScripts/LevelContent/IO_PickupCloud.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Init fills the integer part of a default and leaves the floats at 0; InitF fills the first float
// and leaves the integer at 0.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }
constexpr AI_tdst_LayoutInit InitF(float f) { return {0, {f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_ActionItem", IO_PickupCloud_mi_ActionItem, T::Int},
    {"mi_Claimed", IO_PickupCloud_mi_Claimed, T::Int},
    {"mf_AppearTime", IO_PickupCloud_mf_AppearTime, T::Float},
    {"mi_Removed", IO_PickupCloud_mi_Removed, T::Int},
    {"mf_TakenTime", IO_PickupCloud_mf_TakenTime, T::Float},
    {"mf_Phase", IO_PickupCloud_mf_Phase, T::Float},
    {"mo_TellAtEnd", IO_PickupCloud_mo_TellAtEnd, T::Object},
    {"mf_Pulse", IO_PickupCloud_mf_Pulse, T::Float},
    {"mf_ScaleTo", IO_PickupCloud_mf_ScaleTo, T::Float},
    {"mf_ScaleFrom", IO_PickupCloud_mf_ScaleFrom, T::Float},
    {"mo_Forward", IO_PickupCloud_mo_Forward, T::Object},
    {"mi_Mode", IO_PickupCloud_mi_Mode, T::Int},
    {"mi_Cleared", IO_PickupCloud_mi_Cleared, T::Int},
    {"mo_Copy0", IO_PickupCloud_mo_Copies, T::Object},
    {"mo_Copy1", IO_PickupCloud_mo_Copies + 4, T::Object},
    {"mo_Copy2", IO_PickupCloud_mo_Copies + 8, T::Object},
    {"mo_Copy3", IO_PickupCloud_mo_Copies + 12, T::Object},
    {"mo_Copy4", IO_PickupCloud_mo_Copies + 16, T::Object},
    {"mf_HalfPeriod", IO_PickupCloud_mf_HalfPeriod, T::Float, 0, 0, InitF(1.0f)},
    {"mf_Amount", IO_PickupCloud_mf_Amount, T::Float},
    {"mf_BobDivisor", IO_PickupCloud_mf_BobDivisor, T::Float, 0, 0, InitF(10.0f)},
    {"mk_owner", IO_PickupCloud_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mv_Base", IO_PickupCloud_mv_Base, T::Vector},
    {"mi_VanishSteps", IO_PickupCloud_mi_VanishSteps, T::Int},
};
// clang-format on

constexpr int32_t kPickupType = ObjectRegistry_C_Type_Pickup;
constexpr uint32_t kHiddenStatus = 0x200000u;
constexpr uint32_t kCopyHidden = 0x40000u;
constexpr uint32_t kCopyGlow = 64u;
constexpr uint32_t kCopyUnitFlag = 0x4000u;  // extended flag of clouds that do not appear
constexpr int32_t kNoiseId = -3;
constexpr int32_t kSoundEventsModifier = 15;
// At this rate the phase limits used in the vanish track, 0.3 and 0.6, fall 0.75 s and 1.5 s after
// the taking, and the end at 2.5 s.
constexpr float kVanishRate = 0.4f;  // the vanishing takes 1 / 0.4 s
constexpr float kRemovalDelay = 2.0f;

// The order must match the rows of kRefs, and the five copy entries must stay consecutive because
// MakeCopies indexes them as kCopy0 + i.
enum : int {
    kRegistry,
    kGameState,
    kCamera,
    kCopy0,
    kCopy1,
    kCopy2,
    kCopy3,
    kCopy4,
    kMessages,
    kRemove,
    kAppear,
    kVanish,
    kRemovalTimer,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, IO_PickupCloud_C_Obj_CameraManager},
    {AI_REF_GameObject, IO_PickupCloud_C_Obj_Copy0},
    {AI_REF_GameObject, IO_PickupCloud_C_Obj_Copy1},
    {AI_REF_GameObject, IO_PickupCloud_C_Obj_Copy2},
    {AI_REF_GameObject, IO_PickupCloud_C_Obj_Copy3},
    {AI_REF_GameObject, IO_PickupCloud_C_Obj_Copy4},
    {AI_REF_Function, IO_PickupCloud_C_Key_trk_Messages},
    {AI_REF_Function, IO_PickupCloud_C_Key_trk_Remove},
    {AI_REF_Function, IO_PickupCloud_C_Key_trk_Appear},
    {AI_REF_Function, IO_PickupCloud_C_Key_trk_Vanish},
    {AI_REF_Function, IO_PickupCloud_C_Key_trk_RemovalTimer},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The running instance when it is a cloud's.
bool IsCloud() {
    // The refresh comes first because the helpers below read g_refs without refreshing it. Entry
    // points therefore call IsCloud before they use a cached object or function.
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_b_InstanceCarriesLayout(AI_gpst_CurrentInstance, IO_PickupCloud_gst_Layout);
}

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

uint32_t& CopyRef(int32_t i) { return Elem<uint32_t>(IO_PickupCloud_mo_Copies, i); }
// The stored word is checked again at each use, so a copy that is gone gives null, and callers
// test for that.
OBJ_tdst_GameObject* Copy(int32_t i) { return AI_pst_LiveObject(CopyRef(i)); }

bool Taken() { return Float(IO_PickupCloud_mf_TakenTime) != 0.0f; }

void Hide(OBJ_tdst_GameObject* o, bool hidden) {
    AI_EvalFunc_OBJStatusFlagsSet_C(o, hidden ? kHiddenStatus : 0u, hidden ? 0u : kHiddenStatus);
}

// With only_when_alive set, the removal is skipped unless the game state object passes the alive
// check. Taking and removing ask for that check, while the end of the vanishing does not.
void LeaveRegistry(OBJ_tdst_GameObject* me, bool only_when_alive) {
    if (only_when_alive && !LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) return;
    if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) ObjectRegistry_fn_RemoveTyped(registry, kPickupType, me);
}

void SetScale(OBJ_tdst_GameObject* o, float s) {
    const MATH_tdst_Vector v{s, s, s};
    OBJ_SetScaleVector(o, &v);
}

// The second group of the first copy's noise: the two colours of the look.
void LookColours(OBJ_tdst_GameObject* first, int32_t alpha0, int32_t green2, int32_t alpha2) {
    AI_EvalFunc_MDFNoiseEffectParam2Set_C(first, kNoiseId, 0, AI_EvalFunc_COLORPack_C(176, 168, 146, alpha0));
    AI_EvalFunc_MDFNoiseEffectParam2Set_C(first, kNoiseId, 2, AI_EvalFunc_COLORPack_C(176, green2, 146, alpha2));
}

void Save(OBJ_tdst_GameObject* me) {
    const uint32_t owner = static_cast<uint32_t>(Int(IO_PickupCloud_mk_owner));
    // Clouds without an owner key, and generated ones, have no saved state.
    if (owner == LevelObj_C_NoOwner || AI_EvalFunc_OBJIdentityFlagsTest_C(me, OBJ_C_IdentityFlag_Generated)) return;
    if (!LevelObj_bSaveSelect(owner, nullptr)) return;
    // One integer is written, and in mode 2 only. Load reads back the same single value, so the
    // two must change together.
    if (Int(IO_PickupCloud_mi_Mode) == 2) LevelObj_StoreInt(Taken() ? 1 : 0);
}

void Load() {
    if (Int(IO_PickupCloud_mi_Mode) != 2) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_PickupCloud_mk_owner)), nullptr)) return;
    int32_t taken = 0;
    // The time of the load replaces the original moment of taking. What matters is that the value
    // is no longer zero, which makes Taken() true.
    if (LevelObj_bReadInt(&taken) && taken == 1) Float(IO_PickupCloud_mf_TakenTime) = Now();
}

// The removal function's body: save, leave the registry, destroy the copies.
void Remove(OBJ_tdst_GameObject* me) {
    // Saving comes first, while the cloud's state is still whole. Both the removal timer and the
    // removal callback lead here, and zeroing each copy reference lets a second call pass without
    // destroying anything twice.
    Save(me);
    LeaveRegistry(me, true);
    for (int32_t i = 0; i < IO_PickupCloud_C_CopyCount; ++i) {
        if (OBJ_tdst_GameObject* copy = Copy(i)) AI_EvalFunc_OBJDestroy_C(copy);
        CopyRef(i) = 0;
    }
}

void Take(OBJ_tdst_GameObject* me) {
    LeaveRegistry(me, true);
    for (int32_t i = 0; i < IO_PickupCloud_C_CopyCount; ++i) {
        OBJ_tdst_GameObject* copy = Copy(i);
        // The modifier flag is touched only on copies that carry the extended object identity
        // flag.
        if (copy && AI_EvalFunc_OBJIdentityFlagsTest_C(copy, OBJ_C_IdentityFlag_ExtendedObject))
            AI_EvalFunc_MDFFlagSet_C(copy, kSoundEventsModifier, -1, 0);
    }
    // The time must be written before the vanish track starts, since that track measures its
    // progress from it. Setting track 2 also replaces the appearing if it is still running.
    Float(IO_PickupCloud_mf_TakenTime) = Now();
    if (AI_Function* vanish = Function(kVanish)) AI_EvalFunc_AITrackSet_C(2, vanish);
}

// Mode 2's look: five copies at the base, in the default world.
void MakeCopies() {
    // Setup has to store the base position before this is called, as the copies and the last
    // copy's height parameter are derived from it.
    const MATH_tdst_Vector base = Vec(IO_PickupCloud_mv_Base);
    for (int32_t i = 0; i < IO_PickupCloud_C_CopyCount; ++i) {
        OBJ_tdst_GameObject* source = Cached(kCopy0 + i);
        OBJ_tdst_GameObject* copy = source ? AI_EvalFunc_OBJCreateCopy_C(source, &base, nullptr) : nullptr;
        if (copy) AI_EvalFunc_OBJWorldReset_C(copy);
        CopyRef(i) = RefOf(copy);
    }
    if (OBJ_tdst_GameObject* first = Copy(0)) {
        AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, 10, 1.0f);
        // Parameters 0, 3 and 4 start at zero because the appear track raises them from there. The
        // two colours are cleared for the same reason.
        for (int32_t n : {0, 3, 4}) AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, n, 0.0f);
        for (int32_t n : {2, 0}) AI_EvalFunc_MDFNoiseEffectParam2Set_C(first, kNoiseId, n, 0);
    }
    for (int32_t i = 1; i < IO_PickupCloud_C_CopyCount; ++i)
        if (OBJ_tdst_GameObject* copy = Copy(i)) AI_EvalFunc_OBJGraphicObjectRecreate_C(copy);
    for (int32_t i = 1; i < 4; ++i)
        if (OBJ_tdst_GameObject* copy = Copy(i)) AI_EvalFunc_OBJVisualFlagsSet_C(copy, 0u, kCopyHidden);
    if (OBJ_tdst_GameObject* last = Copy(4)) {
        AI_EvalFunc_OBJVisualFlagsSet_C(last, 0u, kCopyGlow);
        AI_EvalFunc_OBJGraphicParamSet_C(last, 0, RefOf(last));
        // The parameter lies 0.16 below the base height: a base at z = 2 gives 1.84.
        AI_EvalFunc_OBJVisualParamSet_C(last, 23, base.z - 0.16f);
    }
}

}  // namespace

const AI_tdst_ModelLayout IO_PickupCloud_gst_Layout = {"IO_PickupCloud", 0, IO_PickupCloud_C_BufferSize, kVars};

// ================================================================== procedures
void IO_PickupCloud_fn_fGetObjectState(OBJ_tdst_GameObject* cloud, float* state) {
    AI_ProcedureContext context(cloud);
    *state = cloud && IsCloud() ? static_cast<float>(Int(IO_PickupCloud_mi_Mode)) : 0.0f;
}

void IO_PickupCloud_fn_iGetClaimed(OBJ_tdst_GameObject* cloud, int32_t* claimed) {
    AI_ProcedureContext context(cloud);
    *claimed = cloud && IsCloud() ? Int(IO_PickupCloud_mi_Claimed) : 0;
}

void IO_PickupCloud_fn_Wake(OBJ_tdst_GameObject* cloud) {
    AI_ProcedureContext context(cloud);
    // Only 0 turns into 1, so a cloud that already holds another value keeps it.
    if (cloud && IsCloud() && Int(IO_PickupCloud_mi_Claimed) == 0) Int(IO_PickupCloud_mi_Claimed) = 1;
}

void IO_PickupCloud_fn_fGetAmount(OBJ_tdst_GameObject* cloud, float* amount) {
    AI_ProcedureContext context(cloud);
    *amount = cloud && IsCloud() ? Float(IO_PickupCloud_mf_Amount) : 0.0f;
}

void IO_PickupCloud_fn_fTakeAmount(OBJ_tdst_GameObject* cloud, float* taken, float wanted) {
    AI_ProcedureContext context(cloud);
    *taken = 0.0f;
    if (!cloud || !IsCloud()) return;
    float& amount = Float(IO_PickupCloud_mf_Amount);
    const float before = amount;
    // The amount stops at zero and the caller is told what was really there. From 50, asking for
    // 20 returns 20 and leaves 30; asking for 40 next returns 30 and leaves 0.
    amount = std::max(amount - wanted, 0.0f);
    *taken = before - amount;
}

// ================================================================== tracks
int32_t IO_PickupCloud_trk_FirstInit() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!IsCloud()) return AI_C_CodeCompiledEnd;
    Float(IO_PickupCloud_mf_TakenTime) = 0.0f;
    // The references are dropped without destroying what they named, so this must not run while
    // the cloud still owns live copies.
    for (int32_t i = 0; i < IO_PickupCloud_C_CopyCount; ++i) CopyRef(i) = 0;
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsCloud()) return AI_C_CodeCompiledEnd;
    // Loading must come before the test below, because it is what marks a saved cloud as taken. A
    // taken cloud is hidden, stays out of the registry and loses track 2.
    Load();
    if (!Taken()) {
        Hide(me, false);
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) ObjectRegistry_fn_AddTyped(registry, kPickupType, me);
    } else {
        Hide(me, true);
        AI_EvalFunc_AITrackClear_C(2);
    }
    // Messages are installed for taken clouds too, so a hidden cloud still answers a save request.
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (AI_Function* remove = Function(kRemove)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, remove);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_Setup() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsCloud()) return AI_C_CodeCompiledEnd;
    Vec(IO_PickupCloud_mv_Base) = Position(me);
    Float(IO_PickupCloud_mf_ScaleFrom) = 0.8f;
    Float(IO_PickupCloud_mf_ScaleTo) = 1.2f;
    // A full pulse makes the first pass of the float track finish a half period at once: it shows
    // scale 1.2, swaps the two ends and then shrinks towards 0.8.
    Float(IO_PickupCloud_mf_Pulse) = 1.0f;
    Int(IO_PickupCloud_mi_VanishSteps) = 0;
    switch (Int(IO_PickupCloud_mi_Mode)) {
    case 0:
        Float(IO_PickupCloud_mf_Amount) = 50.0f;
        break;
    case 1:
        Float(IO_PickupCloud_mf_Amount) = -1.0f;
        break;
    case 2:
        MakeCopies();
        Float(IO_PickupCloud_mf_Amount) = 1.0f;
        Int(IO_PickupCloud_mi_Cleared) = 0;
        // The appear track counts its three seconds from this time, so it is set before the track
        // starts. Mode 2 then returns early, because the code after the switch would clear track 2
        // again.
        Float(IO_PickupCloud_mf_AppearTime) = Now();
        if (AI_Function* appear = Function(kAppear)) AI_EvalFunc_AITrackSet_C(2, appear);
        return AI_C_CodeCompiledEnd;
    case 3:
        Float(IO_PickupCloud_mf_Amount) = 1.0f;
        Int(IO_PickupCloud_mi_Cleared) = 0;
        break;
    default:
        break;
    }
    AI_EvalFunc_OBJExtFlagsSet_C(me, kCopyUnitFlag, 0u);
    AI_EvalFunc_AITrackClear_C(2);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsCloud()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // The loop runs until no message is left, so types it does not know are discarded.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 111) {
            Int(IO_PickupCloud_mi_Removed) = 1;
            if (OBJ_tdst_GameObject* registry = Cached(kRegistry))
                ObjectRegistry_fn_RemoveTyped(registry, kPickupType, me);
            // The cloud's own script stops with it.
            return AI_EvalFunc_OBJDestroy_C(me);
        }
        if (m.i_Type == 7 && m.i_Id == 1) {
            Save(me);
        } else if (m.i_Type == 2 && m.i_Id == 215) {
            // The taken test makes a repeated 215 harmless: it cannot restart the vanishing or
            // move the taken time.
            if (Int(IO_PickupCloud_mi_Mode) == 2 && !Taken()) Take(me);
        } else if (m.i_Type == 2 && (m.i_Id == 206 || m.i_Id == 207)) {
            const uint32_t forward = Ref(IO_PickupCloud_mo_Forward);
            // Without a forward target there is nobody to tell and no actor for the camera zone,
            // so both steps are skipped.
            if (forward == 0) continue;
            LevelObj_Send(forward, LevelObj_Message(2, m.i_Id, me));
            if (OBJ_tdst_GameObject* camera = Cached(kCamera)) CAM_Manager_fn_SelectZoneForActor(camera, forward, 0);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_Float() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsCloud()) return AI_C_CodeCompiledEnd;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    float& phase = Float(IO_PickupCloud_mf_Phase);
    phase += dt;
    // A divisor of 0 would send the cloud to infinity: it then stays at its base.
    const float divisor = Float(IO_PickupCloud_mf_BobDivisor);
    // With the default divisor of 10 the cloud strays at most 0.1 from its base on each axis. X
    // and Y share a period of about 20.9 s and Z takes about 12.6 s, so the path does not look
    // like a plain circle.
    const MATH_tdst_Vector offset =
        divisor != 0.0f ? MATH_tdst_Vector{std::sin(0.3f * phase) / divisor, std::cos(0.3f * phase) / divisor,
                                           std::sin(0.5f * phase) / divisor}
                        : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector base = Vec(IO_PickupCloud_mv_Base);
    // The position is computed from the base each time, not added to the last one, so the bobbing
    // cannot drift away.
    const MATH_tdst_Vector at{base.x + offset.x, base.y + offset.y, base.z + offset.z};
    AI_EvalFunc_OBJPosSet_C(me, &at);
    for (int32_t i = 0; i < IO_PickupCloud_C_CopyCount; ++i)
        if (OBJ_tdst_GameObject* copy = Copy(i)) AI_EvalFunc_OBJPosSet_C(copy, &at);
    // The pulse; a half period that is not above 0 completes at once.
    const float half = Float(IO_PickupCloud_mf_HalfPeriod);
    float& progress = Float(IO_PickupCloud_mf_Pulse);
    // With a half period of 1 s, a 0.02 s frame adds 0.02.
    progress = std::min(progress + (half > 0.0f ? dt / half : 1.0f), 1.0f);
    const float p = std::clamp(progress, 0.0f, 1.0f);
    // A plain blend between the two ends: from 0.8 to 1.2, p = 0.25 gives 0.6 + 0.3 = 0.9.
    const float s = (1.0f - p) * Float(IO_PickupCloud_mf_ScaleFrom) + p * Float(IO_PickupCloud_mf_ScaleTo);
    // Swapping the ends reverses the pulse. The scale was worked out before the swap, so this
    // frame still shows the end value exactly.
    if (progress >= 1.0f) {
        std::swap(Float(IO_PickupCloud_mf_ScaleFrom), Float(IO_PickupCloud_mf_ScaleTo));
        progress = 0.0f;
    }
    SetScale(me, s);
    for (int32_t i = 0; i < IO_PickupCloud_C_CopyCount; ++i)
        if (OBJ_tdst_GameObject* copy = Copy(i)) SetScale(copy, s);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_Appear() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsCloud()) return AI_C_CodeCompiledEnd;
    const float now = Now();
    if (Int(IO_PickupCloud_mi_Mode) == 2) {
        // The ramp lasts three seconds and is capped at 1. After 1.5 s, t is 0.5, which gives
        // noise parameter 3 a value of 0.1 and the two colours alphas of 64 and 50.
        const float t = std::min((now - Float(IO_PickupCloud_mf_AppearTime)) / 3.0f, 1.0f);
        if (OBJ_tdst_GameObject* first = Copy(0)) {
            AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, 0, 5.232796f * t);
            AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, 3, 0.2f * t);
            AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, 4, 0.1f * t);
            LookColours(first, static_cast<int32_t>(128.0f * t), 169, static_cast<int32_t>(100.0f * t));
        }
        // The track clears itself only after the values for t = 1 have been written, so the look
        // ends at its full strength.
        if (t >= 1.0f) AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    if (now - Float(IO_PickupCloud_mf_AppearTime) < 0.5f) return AI_C_CodeCompiledEnd;
    // Outside mode 2 the appear time is reused as the time of the last layer change, which spaces
    // the changes at least half a second apart.
    Float(IO_PickupCloud_mf_AppearTime) = now;
    int32_t& item = Int(IO_PickupCloud_mi_ActionItem);
    AI_EvalFunc_MTLLayerOffSet_C(me, 0, item, 1);
    // The index runs 0, 1, 2, 3 and back to 0. The remainder keeps the sign in C++, so a stored -3
    // gives -2 and is put back to 0 by the next line.
    item = (item + 1) % 4;
    if (item < 0) item = 0;
    AI_EvalFunc_MTLLayerOffSet_C(me, 0, item, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_Vanish() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsCloud()) return AI_C_CodeCompiledEnd;
    const float t = (Now() - Float(IO_PickupCloud_mf_TakenTime)) * kVanishRate;
    if (t >= 1.0f) {
        Hide(me, true);
        LeaveRegistry(me, false);
        if (const uint32_t tell = Ref(IO_PickupCloud_mo_TellAtEnd); tell != 0)
            LevelObj_Send(tell, LevelObj_Message(2, 223, me));
        // The clock starts again here so that the removal timer counts its two seconds from the
        // end of the vanishing, about 4.5 s after the taking. The value stays non-zero, so the
        // cloud still counts as taken.
        Float(IO_PickupCloud_mf_TakenTime) = Now();
        if (AI_Function* timer = Function(kRemovalTimer)) AI_EvalFunc_AITrackSet_C(2, timer);
        return AI_C_CodeCompiledEnd;
    }
    // Bits 1 and 2 record which one-off changes have been made, since this track passes through
    // each phase many times.
    int32_t& steps = Int(IO_PickupCloud_mi_VanishSteps);
    OBJ_tdst_GameObject* first = Copy(0);
    OBJ_tdst_GameObject* last = Copy(4);
    if (t < 0.3f) {
        if (!(steps & 1)) {
            steps |= 1;
            for (int32_t i = 1; i < 4; ++i)
                if (OBJ_tdst_GameObject* copy = Copy(i)) AI_EvalFunc_OBJVisualFlagsSet_C(copy, kCopyHidden, 0u);
            if (last) AI_EvalFunc_OBJVisualFlagsSet_C(last, kCopyGlow, 0u);
        }
    } else if (t < 0.6f) {
        if (first) {
            AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, 2, 20.0f);
            AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, 1, 12.0f);
        }
    } else {
        // The fade runs from 1 at t = 0.6 to 0 at t = 0.8. At t = 0.7 it is 0.5, giving alphas of
        // 64 and 100 and a noise parameter 1 of 6. From 0.8 on the colours are simply cleared.
        const float e = 1.0f - 5.0f * (t - 0.6f);
        if (first) {
            if (e > 0.0f) {
                LookColours(first, static_cast<int32_t>(128.0f * e), 168, static_cast<int32_t>(200.0f * e));
                AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, 0, 5.232796f * e);
                AI_EvalFunc_MDFNoiseEffectParamSet_C(first, kNoiseId, 1, 12.0f * e);
            } else {
                for (int32_t n : {2, 0}) AI_EvalFunc_MDFNoiseEffectParam2Set_C(first, kNoiseId, n, 0);
            }
        }
        if (last) {
            if (!(steps & 2)) {
                steps |= 2;
                AI_EvalFunc_OBJVisualFlagsSet_C(last, kCopyHidden, 0u);
                // The cloud's current position is used, as the float track may have carried it
                // away from its base.
                const MATH_tdst_Vector at = Position(me);
                const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
                AI_EvalFunc_OBJGraphicMatrixSet_C(last, &at, &x, &y, &z);
                AI_EvalFunc_OBJVisualParamSet_C(last, 32, 1.0f);
                AI_EvalFunc_OBJVisualParamSet_C(last, 33, 0.0f);
                AI_EvalFunc_OBJVisualParamSet_C(last, 34, 0.2f);
                AI_EvalFunc_OBJGraphicReset_C(last);
            }
            // This grows from 0 at t = 0.6 towards 1.2 as t nears 1, so it must follow the one-off
            // block, which resets the parameter to 0.
            AI_EvalFunc_OBJVisualParamSet_C(last, 33, 3.0f * (t - 0.6f));
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_RemovalTimer() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsCloud()) return AI_C_CodeCompiledEnd;
    if (Now() - Float(IO_PickupCloud_mf_TakenTime) < kRemovalDelay) return AI_C_CodeCompiledEnd;
    // This destroys the copies but not the cloud itself, which stays hidden; clearing the track
    // afterwards keeps the removal from repeating.
    Remove(me);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // Init registers this function as the cloud's callback for event 6, so a removal that bypasses
    // the timer also saves the state and destroys the copies.
    if (IsCloud()) Remove(me);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PickupCloud_trk_Save() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (IsCloud()) Save(me);
    return AI_C_CodeCompiledEnd;
}
