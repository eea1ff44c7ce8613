/*
 * Puts an enemy's variables and engine settings into their starting state in one pass, then hands
 * track 1 over to the message function. The steps share the object's variable block, and some
 * depend on earlier ones: the position read for the grid cell is used again to reserve that cell,
 * and the pelvis found among the bones is used again for the visual. Problems such as missing life
 * or bones are reported, but the pass still runs to its end. Only a missing variable block stops
 * it early.
 */
#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainPerception.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainTracks.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"

using namespace enemybrain;

namespace {

enum : int { kMessages, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Function, EnemyBrain_C_Key_trk_Messages},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};

// The grid value that marks a cell as held; step 18 both looks for it and writes it.
constexpr int32_t kMarkedCell = 32;

// Here data is the variable offset of the array's first element; a count of zero or less writes
// nothing.
void ZeroFloats(int32_t data, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Elem<float>(data, i) = 0.0f;
}
void ZeroInts(int32_t data, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Elem<int32_t>(data, i) = 0;
}

}  // namespace

int32_t EnemyBrain_trk_Init() {
    AI_TrackRefresh(g_refs);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // Everything below writes through the variable block, so without one the track ends at once,
    // with the same code as a normal finish.
    if (!HasVars()) return AI_C_CodeCompiledEnd;
    // 1. Update order and messages.
    AI_EvalFunc_AISortPrioritySet_C(me, 0x80);
    AI_EvalFunc_MSGBoxEnable_C(me);
    // 2. Dynamics.
    const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
    // Passed as the script vector only; gravity and speed are both set to the zero vector above.
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNActivate_C(me);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000004, 0);
    AI_EvalFunc_DYNMassSet_C(me, 1.0f);
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    AI_EvalFunc_DYNScriptValueSet_C(me, 0.5f);
    AI_EvalFunc_DYNGravitySet_C(me, &null);
    AI_EvalFunc_DYNSpeedSet_C(me, &null);
    // 3. Collision and status.
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x1C40, 0);
    AI_EvalFunc_OBJStatusFlag200000Set_C(me, 0);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 2, 0);
    // 4. Times.
    Float(EnemyBrain_mf_WaitUntil) = Now() + AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    Float(EnemyBrain_mf_GroundTime) = Now();
    // The random range is mostly negative: with Now() at 100 the stored time falls between 90 and
    // 103, so it is usually already past, and enemies started together get different times.
    Float(EnemyBrain_mf_LastCheckTime) = Now() + AI_EvalFunc_MATHRandFloat_C(-10.0f, 3.0f);
    Int(EnemyBrain_mi_InCombat) = 0;
    Float(EnemyBrain_mf_IdleCheckTime) = Now() + AI_EvalFunc_MATHRandFloat_C(-10.0f, 3.0f);
    // 5. Itself, and no target yet.
    Ref(EnemyBrain_mk_Self) = RefOf(me);
    EnemyBrain_fn_UpdateSelf(me);
    EnemyBrain_fn_UpdateTargetData(me, 0);
    // 6. Facing, range, movement; the zone value of the selection mode.
    Vec(EnemyBrain_mv_DesiredFacing) = {1.0f, 1.0f, 1.0f};
    Float(EnemyBrain_mf_TargetRange) = 0.001f;
    Int(EnemyBrain_mi_MoveFlags) = 3;
    // The mode must be read here, because step 11 overwrites it with 1. The numbers cross over:
    // mode 1 gives zone value 2, mode 2 gives zone value 1, and another mode leaves the zone value
    // alone.
    if (Int(EnemyBrain_mi_TargetSelectMode) == 1) {
        AI_EvalFunc_COLZDEValueSet_C(me, 2, 2);
    } else if (Int(EnemyBrain_mi_TargetSelectMode) == 2) {
        AI_EvalFunc_COLZDEValueSet_C(me, 2, 1);
    }
    // 7. Orders.
    Int(EnemyBrain_mi_OrderCount) = 0;
    Int(EnemyBrain_mi_OrderCode) = 0;
    for (int32_t i = 0; i < EnemyBrain_C_OrderQueueSize; ++i)
        AI_EvalFunc_MSGClear_C(&Elem<AI_Message>(EnemyBrain_ma_OrderQueue_Data, i));
    for (int32_t offset : {EnemyBrain_mm_NextOrder, EnemyBrain_mm_CurrentOrder, EnemyBrain_mm_PreviousOrder,
                           EnemyBrain_mm_EventMessage})
        AI_EvalFunc_MSGClear_C(&Msg(offset));
    // 8. Goal and actions.
    Ref(EnemyBrain_mk_GoalObject) = 0;
    // Copied from a separate starting value, which stays unchanged while the working copy may move
    // on; life and its reserve are handled the same way in step 12.
    Int(EnemyBrain_mi_LoopAction) = Int(EnemyBrain_mi_LoopActionInit);
    Int(EnemyBrain_mi_ActionFlags) = 0;
    Int(EnemyBrain_mi_Action) = -1;
    Int(EnemyBrain_mi_PreviousAction) = 0;
    Int(EnemyBrain_mi_ActionBeforePrevious) = 0;
    // 9. The cell here, no path.
    // A world without grids has no cell values (asking would stop the game).
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    const int32_t grids = AI_EvalFunc_GRIDCountGet_C();
    // The same count decides in step 18 whether a cell may be reserved, so keep both tests in
    // agreement.
    const int32_t cell = grids > 0 ? AI_EvalFunc_GRIDCellGet_C(&here) : 0;
    Int(EnemyBrain_mi_CellHere) = cell;
    Int(EnemyBrain_mi_SavedCell) = cell;
    Int(EnemyBrain_mi_PathIndex) = -1;
    Int(EnemyBrain_mi_Moving) = 0;
    // 10-11.
    EnemyBrain_fn_MarkGridCell(me);
    Int(EnemyBrain_mi_TargetSelectMode) = 1;
    // Its fixed actions, its waits and one entry per attack.
    EnemyBrain_fn_BuildActionList(me);
    // 12. Life.
    Int(EnemyBrain_mi_Life) = Int(EnemyBrain_mi_LifeMax);
    if (Int(EnemyBrain_mi_Life) == 0) AI_DiagError("EnemyBrain->trk_Init : no life");
    Int(EnemyBrain_mi_LifeReserve) = Int(EnemyBrain_mi_LifeReserveInit);
    Float(EnemyBrain_mf_AltBodyEffectsLeft) = Float(EnemyBrain_mf_AltBodyEffects);
    // 13. Bones.
    OBJ_tdst_GameObject* head = AI_EvalFunc_ANIBoneObjectGet_C(me, 30);
    OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIBoneObjectGet_C(me, Int(EnemyBrain_mi_PelvisBone));
    Ref(EnemyBrain_mk_HeadBone) = RefOf(head);
    Ref(EnemyBrain_mk_Pelvis) = RefOf(pelvis);
    Ref(EnemyBrain_mk_Bone2) = RefOf(AI_EvalFunc_ANIBoneObjectGet_C(me, 2));
    // These reports do not stop the setup, so pelvis can be null from here on; step 19 tests it
    // before copying its visual.
    if (!head) AI_DiagError("EnemyBrain->trk_Init : no head bone");
    if (!pelvis) AI_DiagError("EnemyBrain->trk_Init : no pelvis bone");
    Int(EnemyBrain_mi_WasHurt) = 0;
    Float(EnemyBrain_mf_AttackWaitStart) = 0.0f;
    // 14. Reach of the enabled attacks, less a margin.
    float reach = 0.0f;
    // Only attacks with a nonzero action count. With enabled reaches 2.0 and 3.5 and a disabled
    // one of 5.0, reach becomes 3.5 and the stored value 3.0. A reach of 0.3 would give -0.2 and
    // is stored as 0.
    for (int32_t i = 0; i < EnemyBrain_C_AttackCount; ++i) {
        if (Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, i) != 0)
            reach = std::max(reach, Elem<float>(EnemyBrain_maf_AttackReach_Data, i));
    }
    if (!(reach > 0.0f)) AI_DiagError("EnemyBrain->trk_Init : no attack reach");
    Float(EnemyBrain_mf_AttackReach) = std::max(0.0f, reach - 0.5f);
    // 15. Trigger rolls and the last hurt.
    Float(EnemyBrain_mf_AttackRoll) = AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f);
    Float(EnemyBrain_mf_AttackRollBonus) = 0.0f;
    // The bonus was just zeroed, so the step starts equal to its base value, or 0 if the base is
    // negative.
    Float(EnemyBrain_mf_AttackRollStep) =
        std::max(0.0f, Float(EnemyBrain_mf_AttackRollBase) + Float(EnemyBrain_mf_AttackRollBonus));
    Int(EnemyBrain_mi_HurtResult) = 0;
    Int(EnemyBrain_mi_HurtKind) = 0;
    Float(EnemyBrain_mf_HurtDamage) = 0.0f;
    Int(EnemyBrain_mi_BlowKind) = 0;
    Vec(EnemyBrain_mv_AttackerPosition) = null;
    Vec(EnemyBrain_mv_SliceDirection) = null;
    // A block needs a roll of 100, so a random start varies how much each enemy still has to gain:
    // one starting at 60 lacks 40.
    Float(EnemyBrain_mf_BlockRoll) = AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f);
    Float(EnemyBrain_mf_BlockRollBonus) = 0.0f;
    Float(EnemyBrain_mf_BlockRollStep) =
        std::max(0.0f, Float(EnemyBrain_mf_BlockRollBase) + Float(EnemyBrain_mf_BlockRollBonus));
    Float(EnemyBrain_mf_BlockEndTime) = 0.0f;
    Int(EnemyBrain_mi_HurtLatch) = 0;
    // 16-17. Weapon trails, damage factor, selection flags.
    ZeroFloats(EnemyBrain_mf_TrailTime_Data, 3);
    ZeroInts(EnemyBrain_mi_TrailMode_Data, 3);
    ZeroInts(EnemyBrain_mi_TrailProbeOn_Data, 3);
    Float(EnemyBrain_mf_SideDamageFactor) = 1.0f;
    Int(EnemyBrain_mi_SelectFlags) = 4363;
    // 18. The cell reserved at start.
    Int(EnemyBrain_mi_GridMarking) = grids ? 1 : 0;
    if (Int(EnemyBrain_mi_GridMarking) == 1 && grids > 0) {
        Vec(EnemyBrain_mv_HeldCell) = here;
        Vec(EnemyBrain_mv_StartCell) = here;
        // The hold flag is set only when this enemy writes the mark itself. If the cell already
        // carries it, the flag is left as it was, though both cell positions above are stored
        // either way.
        if (AI_EvalFunc_GRIDCellGet_C(&here) != kMarkedCell) {
            AI_EvalFunc_GRIDCellSet_C(&here, kMarkedCell);
            Int(EnemyBrain_mi_HoldsGridCell) = 1;
        }
    }
    // 19. Normal body; the pelvis's own visual on the shape channels.
    Int(EnemyBrain_mi_BodyState) = 2;
    Float(EnemyBrain_mf_PostEffectTimer) = 0.5f;
    if (pelvis) AI_EvalFunc_OBJVisualCopy_C(pelvis);
    EnemyBrain_fn_ApplyShapeChannels(me, me, pelvis);
    // 20. Time factor.
    Float(EnemyBrain_mf_TimeFactor) = 1.0f;
    // A count of zero is what makes the stack of time effects empty, and the interaction code
    // tests that before it lets the enemy resist or evade.
    Int(EnemyBrain_mi_TimeFactorCount) = 0;
    ZeroFloats(EnemyBrain_mf_TimeFactorDuration_Data, EnemyBrain_C_TimeFactorCount);
    ZeroFloats(EnemyBrain_mf_TimeFactorStart_Data, EnemyBrain_C_TimeFactorCount);
    ZeroFloats(EnemyBrain_mf_TimeFactorValue_Data, EnemyBrain_C_TimeFactorCount);
    AI_EvalFunc_OBJTimeFactorSet_C(me, Float(EnemyBrain_mf_TimeFactor));
    // 21-22.
    ZeroInts(EnemyBrain_mi_NoiseSlotState_Data, 6);
    Ref(EnemyBrain_mk_AttachedEffect) = 0;
    Int(EnemyBrain_mi_LandingPending) = 1;
    Float(EnemyBrain_mf_NoActionTime) = 0.0f;
    Float(EnemyBrain_mf_LieDuration) = 7.0f;
    AI_EvalFunc_COLZDEActiveSet_C(me, 3, 4);
    // 23. The message track takes over track 1.
    AI_Function* messages = ModelFunction(g_refs.aul_Values[kMessages]);
    // If this code is itself running on track 1, the current track is changed in place and its
    // node word replaced; from another track, track 1 is set from outside. Without a message
    // function, the first case clears the track and the second leaves track 1 untouched.
    if (AI_gi_CurrentTrack == 1) {
        if (messages) {
            AI_EvalFunc_AITrackCurChange_C(messages);
        } else {
            AI_EvalFunc_AITrackCurClear_C();
        }
        *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    } else if (messages) {
        AI_EvalFunc_AITrackSet_C(1, messages);
    }
    return AI_C_CodeCompiledEnd;
}
