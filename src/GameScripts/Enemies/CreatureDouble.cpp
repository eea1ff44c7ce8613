/*
 * Runs a copied creature from its start message to its destruction. The message track stores the
 * sender's values, sets the pace, action and frame, and hands track 2 to the play track; that one
 * steps the time-factor stack on each run until the animation layer ends, then hands over to the
 * expiry track, which waits 15 seconds and destroys the object. The tracks share their state
 * through the instance's variable block, and Enter has to succeed before that block or the cached
 * keys are used.
 */
#include "GameScripts/Enemies/CreatureDouble.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

constexpr AI_tdst_LayoutInit Flt(float f) { return {0, {f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_Value", CreatureDouble_mf_Value, T::Float},
    {"mf_TimeFactor", CreatureDouble_mf_TimeFactor, T::Float, 0, 0, Flt(1.0f)},
    {"mf_StartTime", CreatureDouble_mf_StartTime, T::Float},
    {"mf_EndTime", CreatureDouble_mf_EndTime, T::Float},
    {"mf_Extra", CreatureDouble_mf_Extra, T::Float},
    {"mi_Frame", CreatureDouble_mi_Frame, T::Int},
    {"mo_Pelvis", CreatureDouble_mo_Pelvis, T::Object},
    {"mi_StackCount", CreatureDouble_mi_StackCount, T::Int},
    {"mb_Flash", CreatureDouble_mb_Flash, T::Int},
    {"maf_StackDurations", CreatureDouble_maf_StackDurations, T::Float, CreatureDouble_C_StackSize},
    {"maf_StackStarts", CreatureDouble_maf_StackStarts, T::Float, CreatureDouble_C_StackSize},
    {"mo_Source", CreatureDouble_mo_Source, T::Object},
    {"maf_StackFactors", CreatureDouble_maf_StackFactors, T::Float, CreatureDouble_C_StackSize},
};
// clang-format on

enum : int { kBrainModel, kBirdModel, kMessages, kPlay, kExpire, kCount };
// The order has to follow the enum above, whose values index both this list and the resolved words
// in g_refs.
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Model, EnemyBrain_C_ModelKey},
    {AI_REF_Model, DrellBird_C_ModelKey},
    {AI_REF_Function, CreatureDouble_C_Key_trk_Messages},
    {AI_REF_Function, CreatureDouble_C_Key_trk_Play},
    {AI_REF_Function, CreatureDouble_C_Key_trk_Expire},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr uint32_t kHidden = 0x200000u;
constexpr int32_t kPelvisBone = 3;

}  // namespace

const AI_tdst_ModelLayout CreatureDouble_gst_Layout = {"CreatureDouble", 0, CreatureDouble_C_VarBufferSize, kVars};

namespace {

// The running instance is a double's: other models' objects handed to its
// procedures are left alone.
bool Enter() {
    // Refreshed before the layout test, so that Fn and RunsModel read current words once Enter has
    // returned true.
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_gpst_CurrentInstance && AI_b_InstanceCarriesLayout(AI_gpst_CurrentInstance, CreatureDouble_gst_Layout);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
AI_Function* Fn(int ref) { return ModelFunction(g_refs.aul_Values[ref]); }

// A key that resolves to no function clears the track, so the track that was there does not run on
// in its place.
void SetTrack(int32_t track, int ref) {
    if (AI_Function* f = Fn(ref)) {
        AI_EvalFunc_AITrackSet_C(track, f);
    } else {
        AI_EvalFunc_AITrackClear_C(track);
    }
}

bool RunsModel(OBJ_tdst_GameObject* o, int ref) {
    const uint32_t word = g_refs.aul_Values[ref];
    const AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    return instance && word >= plat::kEngineAddressBase && plat::ToEngineAddress(instance->pst_Model) == word;
}

// The _Data offsets lie past the dimension word, and nothing here checks the index: callers keep
// it within 0 to 3.
float& Duration(int32_t i) { return Elem<float>(CreatureDouble_maf_StackDurations_Data, i); }
float& Start(int32_t i) { return Elem<float>(CreatureDouble_maf_StackStarts_Data, i); }
float& Factor(int32_t i) { return Elem<float>(CreatureDouble_maf_StackFactors_Data, i); }

void ApplyTimeFactor(float f) {
    Float(CreatureDouble_mf_TimeFactor) = f;
    AI_EvalFunc_OBJTimeFactorSet_C(Me(), f);
}

// The time factor the sender of the start message gives: an enemy brain's
// copy pace, a bird's own factor, else the message's value.
float SenderTimeFactor(OBJ_tdst_GameObject* sender, float value) {
    if (RunsModel(sender, kBrainModel)) {
        if (AI_Instance* i = VarsOf(sender); i && AI_b_InstanceHasBlock(i, EnemyBrain_C_VarBufferSize))
            return Float(i, EnemyBrain_mf_CopyTimeFactor);
    } else if (RunsModel(sender, kBirdModel)) {
        if (AI_Instance* i = VarsOf(sender); i && AI_b_InstanceHasBlock(i, DrellBird_C_VarBufferSize))
            return Float(i, DrellBird_mf_TimeFactor);
    } else {
        AI_DiagError("CreatureDouble: time factor from a sender of an unknown model");
    }
    // Also reached by a sender of a known model whose variable block is absent or too small; only
    // an unknown model is reported.
    return value;
}

// The message packs the action number in x of its first vector, the start time in y, where 0 means
// now, and the extra value in z, where 0 keeps the one already held.
void TakeStart(const AI_Message& m) {
    OBJ_tdst_GameObject* me = Me();
    Float(CreatureDouble_mf_Value) = m.f_Value1;
    Float(CreatureDouble_mf_StartTime) = m.st_Vector1.y == 0.0f ? Now() : m.st_Vector1.y;
    if (m.st_Vector1.z != 0.0f) Float(CreatureDouble_mf_Extra) = m.st_Vector1.z;
    const float factor = SenderTimeFactor(AI_pst_LiveObject(m.pst_Sender.address()), m.f_Value2);
    // A factor of 0 would freeze the copy for good and a negative one has
    // no meaning: the copy keeps the pace it has.
    if (factor > 0.0f) {
        ApplyTimeFactor(factor);
    } else {
        AI_DiagError("CreatureDouble: the time factor must be above 0");
    }
    // The new action starts at the frame the copy showed.
    Int(CreatureDouble_mi_Frame) = int32_t(std::lround(AI_EvalFunc_ANIFrameGet_C(me, 0)));
    AI_EvalFunc_ACTActionSet_C(me, int32_t(m.st_Vector1.x));
    // Has to come after the action change, because the frame was read before it. The frame is
    // rounded to a whole number: a copy showing 17.6 goes on from 18.
    AI_EvalFunc_ANIFrameSet_C(me, 0, float(Int(CreatureDouble_mi_Frame)), 3);
    if (Int(CreatureDouble_mb_Flash)) {
        OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIBoneObjectGet_C(me, kPelvisBone);
        Ref(CreatureDouble_mo_Pelvis) = RefOf(pelvis);
        if (pelvis) {
            AI_EvalFunc_MDFPaletteFxTrigger_C(pelvis, 0, 0);
            AI_EvalFunc_MDFPaletteFxParamSet_C(pelvis, 0, 0, 1.0f);
        }
    }
    SetTrack(2, kPlay);
}

}  // namespace

// ------------------------------------------------------------------ procedures
void CreatureDouble_fn_SetTimeFactor(OBJ_tdst_GameObject* copy, float value) {
    // Enter tests the running instance, so the copy's context has to be in place before it is
    // called.
    AI_ProcedureContext context(copy);
    if (!copy || !Enter()) return;
    Float(CreatureDouble_mf_TimeFactor) = value;
}

void CreatureDouble_fn_UpdateTimeFactor(OBJ_tdst_GameObject* copy) {
    AI_ProcedureContext context(copy);
    if (!copy || !Enter()) return;
    const float now = Now();
    int32_t& count = Int(CreatureDouble_mi_StackCount);
    // The arrays hold no more entries than their size, whatever the count says.
    if (count > CreatureDouble_C_StackSize) count = CreatureDouble_C_StackSize;
    // Passed entries are popped from the top down. With two entries of 3 s and 1 s, the upper
    // started at 10.0 and the lower last restarted at 10.9, a step at 11.5 pops the upper (1.5 is
    // not below 1) and keeps the lower (0.6 is below 3).
    for (int32_t i = count - 1; i >= 0; --i) {
        if (now - Start(i) < Duration(i)) {
            // Only the top entry ages: the one under it starts when it goes.
            if (i > 0) Start(i - 1) = now;
            break;
        }
        --count;
        // The blend may have stopped short of the target on the last step, so a passed entry
        // leaves its exact factor behind.
        ApplyTimeFactor(Factor(i));
    }
    // An empty stack keeps the factor of the entry popped last; a negative count ends here too,
    // the loop having been skipped.
    if (count <= 0) return;
    const int32_t top = count - 1;
    const float target = Factor(top);
    if (Float(CreatureDouble_mf_TimeFactor) == target) return;
    // A top entry that has not passed has a positive duration, unless its
    // start lies ahead: such an entry is taken as reached.
    float t = Duration(top) > 0.0f ? (now - Start(top)) / Duration(top) : 1.0f;
    if (t > 1.0f) t = 1.0f;
    const float f = Float(CreatureDouble_mf_TimeFactor);
    // Blends from the current factor, not from the one at the entry's start, so steps build on
    // each other: from 1.0 toward 0.5, t = 0.2 gives 0.9 and a next step at t = 0.4 gives 0.74.
    ApplyTimeFactor(f + (target - f) * t);
}

// ------------------------------------------------------------------ tracks
int32_t CreatureDouble_trk_Messages() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(Me(), &m)) {
        if (m.i_Type != 2) continue;
        if (m.i_Id == CreatureDouble_C_MsgSource) {
            Ref(CreatureDouble_mo_Source) = m.pst_Object2.address();
        } else if (m.i_Id == CreatureDouble_C_MsgStart) {
            TakeStart(m);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Leaves track 2 alone: the copy stays with action 0 until a start message or the start track puts
// the play track there.
int32_t CreatureDouble_trk_Init() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_AISortPrioritySet_C(me, 128);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJTimeFactorSet_C(me, 1.0f);
    OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIBoneObjectGet_C(me, kPelvisBone);
    Ref(CreatureDouble_mo_Pelvis) = RefOf(pelvis);
    if (pelvis) {
        // Its flash must not light the creature it was copied from.
        AI_EvalFunc_OBJVisualCopy_C(pelvis);
    } else {
        AI_DiagError("Graphic object (Pelvis) is invalid");
    }
    AI_EvalFunc_ACTActionSet_C(me, 0);
    SetTrack(0, kMessages);
    return AI_C_CodeCompiledEnd;
}

// Plays without a message: no pace, frame or flash is set up, and action 0 runs from here.
int32_t CreatureDouble_trk_Start() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    SetTrack(0, kMessages);
    AI_EvalFunc_ACTActionSet_C(Me(), 0);
    SetTrack(2, kPlay);
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureDouble_trk_Play() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    CreatureDouble_fn_UpdateTimeFactor(me);
    if (!AI_EvalFunc_ANILayerEndFlagGet_C(me)) return AI_C_CodeCompiledEnd;
    // The expiry track measures its 15 seconds from this time, so it is written before the
    // hand-over.
    Float(CreatureDouble_mf_EndTime) = Now();
    if (!Int(CreatureDouble_mb_Flash)) AI_EvalFunc_OBJStatusFlagsSet_C(me, kHidden, 0);
    SetTrack(2, kExpire);
    return AI_C_CodeCompiledEnd;
}

int32_t CreatureDouble_trk_Expire() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_MSGBoxEmpty_C(me);
    if (Now() - Float(CreatureDouble_mf_EndTime) < 15.0f) return AI_C_CodeCompiledEnd;
    // Destruction comes last and its result is returned directly: no variable of the copy is read
    // after it.
    return AI_EvalFunc_OBJDestroy_C(me);
}
