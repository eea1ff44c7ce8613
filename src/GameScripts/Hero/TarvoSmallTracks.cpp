/*
 * Per-frame tracks that see a passing state through and then hand control on. Three of them run on
 * the hero: they read his variables, move or turn him while an animation or a timer lasts, and
 * leave through a transition, a fight entry or a change of track. The fourth runs on a trigger
 * object and polls the hero until he is free, then sends one message and clears itself. Each run
 * starts with Ready(), because the variables are reached through the current instance's buffer.
 */
#include "GameScripts/Hero/TarvoSmallTracks.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/Hero/TarvoAirUpdate.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "GameScripts/Camera/CAMcameraTime.h"

using namespace tarvomove;

namespace {

constexpr int32_t kGroundReport = 0x40;
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool WallBump(OBJ_tdst_GameObject* me) {
    int32_t bumped = 0;
    Tarvo_fn_bWallBump(me, &bumped);
    return bumped != 0;
}
// The fall out of a hurt in the air.
int32_t FallOut(OBJ_tdst_GameObject* me) {
    Tarvo_fn_TransitionToJump(me, 59, 0, 0, 59, 16, 4, 1);
    // Cleared after the transition, so no direction wished for before the hurt steers the fall.
    Vec(Tarvo_mv_DesiredDir) = kZero;
    return EndFrame();
}
MATH_tdst_Vector AxisZOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(o, &z);
    return z;
}

AI_tdst_KeyRef const kMountRefs[] = {{AI_REF_Function, Tarvo_C_Key_trk_ClimbPipe}};
AI_tdst_RefCache<1> g_mount{kMountRefs, {}};
// The order here fixes the indices used in Tarvo_trk_TimedTurn: 0 is the camera, 1 the airborne
// track.
AI_tdst_KeyRef const kTurnRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_Camera}, {AI_REF_Function, Tarvo_C_Key_trk_Airborne}};
AI_tdst_RefCache<2> g_turn{kTurnRefs, {}};
AI_tdst_KeyRef const kNotifyRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_Hero}};
AI_tdst_RefCache<1> g_notify{kNotifyRefs, {}};

}  // namespace

// Works in two phases kept in the move id. 1801 plays the hurt up to a set share of its frames,
// and 1802 waits for the layer to end before choosing fight or movement. Any other id leaves the
// track idle.
int32_t Tarvo_trk_HurtRecover() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const bool ground = AI_EvalFunc_COLReportTest_C(me, kGroundReport) != 0;
    switch (Int(Tarvo_mi_MoveId)) {
        case 1801: {
            if (ground && WallBump(me)) return EndFrame();
            if (AI_EvalFunc_ACTCurrentItemGet_C(me) != 1) return AI_C_CodeCompiledEnd;
            // The blend value is a share of the animation: with 40 frames and 0.75, the phase
            // lasts until frame 30. Loss of ground is tested only after that, whereas 1802 reacts
            // to it at once.
            const float until = float(AI_EvalFunc_ANIFrameCountGet_C(me, 0)) * Float(Tarvo_mf_HurtBlend);
            if (AI_EvalFunc_ANIFrameGet_C(me, 0) < until) return AI_C_CodeCompiledEnd;
            if (!ground) return FallOut(me);
            const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
            // These four actions are each followed by the next number, so 409 continues as 410.
            // Other actions keep playing, and only the move id moves on.
            if (action == 409 || action == 411 || action == 413 || action == 415) {
                AI_EvalFunc_ACTActionSet_C(me, action + 1);
            }
            Int(Tarvo_mi_MoveId) = 1802;
            return AI_C_CodeCompiledEnd;
        }
        case 1802:
            if (!ground) return FallOut(me);
            if (WallBump(me)) return EndFrame();
            if (!AI_EvalFunc_ANILayerEndFlagGet_C(me)) return AI_C_CodeCompiledEnd;
            if (Int(Tarvo_mb_WeaponDrawn)) {
                Tarvo_fn_EnterFight(me, 450);
            } else {
                Tarvo_fn_TransitionToMovement(me, 0, -2, 0, 0);
            }
            return EndFrame();
        default: return AI_C_CodeCompiledEnd;
    }
}

// While the animation runs, he is eased to a rung height; when it ends, he is set at a fixed
// distance from the column and passed to the climbing track. Without a held column the track just
// waits.
int32_t Tarvo_trk_ColumnMount() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_mount);
    OBJ_tdst_GameObject* column = AI_pst_KeptObject(&Var<uint32_t>(Tarvo_mo_HeldObject));
    if (!column) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector origin = Position(column);
    const MATH_tdst_Vector axis = AxisZOf(column);
    MATH_tdst_Vector pos = Position(me);
    if (!AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
        // Toward the nearest rung: the height along the column rounded to 0.5.
        // Only the local z changes: the offset keeps its parts across the
        // column's other (orthonormal) axes.
        const MATH_tdst_Vector offset = Sub(pos, origin);
        const float z = Dot(offset, axis);
        const MATH_tdst_Vector world = Add(offset, Scale(axis, AI_EvalFunc_MATHRound_C(z, 0.5f) - z));
        const MATH_tdst_Vector s = Add(origin, world);
        MATH_tdst_Vector next{};
        // The share grows with frame time: 0.02 s covers a fifth of the remaining way. The clamp
        // makes a frame longer than 0.1 s land on the target instead of overshooting.
        AI_EvalFunc_MATHVecBlend_C(&pos, &s, Clamp(10.0f * FrameTime(), 0.0f, 1.0f), &next);
        AI_EvalFunc_OBJPosSet_C(me, &next);
        const MATH_tdst_Vector focus = Add(origin, Scale(axis, Dot(Sub(next, origin), axis)));
        Tarvo_fn_SetFocusVector(me, &focus);
        return AI_C_CodeCompiledEnd;
    }
    const MATH_tdst_Vector sight = Sight(me);
    const MATH_tdst_Vector q = Add(pos, Scale(sight, 0.55f));
    // The point 0.55 ahead of him is taken as lying on the column. With the origin at 0, sight
    // (1,0,0) and position (-0.55,0,2.1), the length 2.1 rounds to 2.0 and he ends at
    // (-0.55,0,2.0).
    const float d = AI_EvalFunc_MATHRound_C(Length(Sub(q, origin)), 0.5f);
    const MATH_tdst_Vector end = Add(Sub(origin, Scale(sight, 0.55f)), Scale(AxisZOf(me), d));
    AI_EvalFunc_OBJPosSet_C(me, &end);
    AI_EvalFunc_ACTActionSetWithTransition_C(me, 285, 311, 80, 10);
    if (AI_Function* f = ModelFunction(g_mount.aul_Values[0])) AI_EvalFunc_AITrackCurChange_C(f);
    return EndFrame();
}

int32_t Tarvo_trk_TimedTurn() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_turn);
    const float duration = Elem<float>(Tarvo_maf_TurnDurations_Data, 0);
    const float elapsed = Now() - Float(Tarvo_mf_MoveStartTime);
    // A duration of zero or less gives the full turn at once, which also avoids the division. At
    // 0.1 s of 0.4 s the share is 0.25.
    const float f = duration > 0.0f ? Clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    MATH_tdst_Vector facing{};
    AI_EvalFunc_MATHVecSlerp_C(&Vec(Tarvo_mv_TurnStartSight), &Elem<MATH_tdst_Vector>(Tarvo_mv_TurnTargetSight_Data, 0),
                               f, &facing);
    facing = Normalised(Horizontal(facing));
    if (!IsNull(facing)) AI_EvalFunc_OBJSightBankingSet_C(me, &facing, &kUp);
    // He stays 0.7 behind the pivot along his facing, so turning the facing swings him around it.
    // This runs before the end test, so the last frame still places him at the full turn.
    const MATH_tdst_Vector at = Sub(Vec(Tarvo_mv_TurnPivot), Scale(facing, 0.7f));
    AI_EvalFunc_OBJPosSet_C(me, &at);
    if (!(elapsed >= duration)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_OBJFatherDetach_C(me);
    Tarvo_fn_SetFocusVector(me, &kZero);
    if (OBJ_tdst_GameObject* camera = Loaded(g_turn.aul_Values[0])) Camera_fn_SetRequestFlag(camera, 0);
    if (AI_Function* air = ModelFunction(g_turn.aul_Values[1])) AI_EvalFunc_AITrackCurChange_C(air);
    return EndFrame();
}

int32_t WalkToTrigger_trk_NotifyWhenFree() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_notify);
    OBJ_tdst_GameObject* hero = AI_MainActorObject(g_notify.aul_Values[0]);
    hero = hero ? AI_pst_LiveObject(plat::ToEngineAddress(hero)) : nullptr;
    if (!hero) return AI_C_CodeCompiledEnd;
    int32_t free = 0;
    Tarvo_fn_bIsFreeToAct(hero, &free);
    if (!free) return AI_C_CodeCompiledEnd;
    // A target that is gone loses the message, but the track is cleared all the same, so the
    // notice is tried only once.
    if (OBJ_tdst_GameObject* target = AI_pst_LiveObject(Var<uint32_t>(WalkToTrigger_mo_NotifyTarget))) {
        AI_Message m{};
        m.pst_Sender = AI_EvalFunc_AIMe_C();
        m.i_Type = 110;
        AI_EvalFunc_MSGSend_C(target, &m);
    }
    AI_EvalFunc_AITrackCurClear_C();
    return EndFrame();
}
