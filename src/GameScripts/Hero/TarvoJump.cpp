/*
 * Runs each frame of the take-off: it turns the hero towards a pending sight until the action's
 * transition ends, then lifts him off the ground once and hands him on. Leaving the ground records
 * place and time and sets the airborne state before the next track is chosen. A pole jump goes
 * through a short orienting move first; other jumps switch directly to the airborne track and are
 * counted.
 */
#include "GameScripts/Hero/TarvoJump.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace tarvomove;

namespace {

enum : int { kRefAirborne, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {{AI_REF_Function, Tarvo_C_Key_trk_Airborne}};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

constexpr int32_t kWallFlag = 0x40000000;
// Jumps closer together than this count as one run of quick jumps; the
// companion hears of the fifth.
constexpr float kQuickJumpGap = 2.0f;
constexpr int32_t kQuickJumpsTold = 4;
constexpr int32_t kMsgQuickJumps = 333;

}  // namespace

int32_t Tarvo_trk_JumpTakeOff() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);
    const float now = Now();
    const MATH_tdst_Vector up = V(0.0f, 0.0f, 1.0f);

    // 1. The jump-turn towards the pending sight.
    MATH_tdst_Vector& pending = Vec(Tarvo_mv_PendingSight);
    if (!IsNull(pending)) {
        const float duration = Elem<float>(Tarvo_maf_TurnDurations_Data, 0);
        // A turn of 0.4 s begun 0.1 s ago gives 0.25. A zero duration, a finished turn or a value
        // that is not a number gives 1, the full pending sight.
        float t = duration > 0.0f ? (now - Float(Tarvo_mf_OrientStartTime)) / duration : 1.0f;
        if (!(t < 1.0f)) t = 1.0f;
        MATH_tdst_Vector sight{};
        AI_EvalFunc_MATHVecBlend_C(&Vec(Tarvo_mv_SightFrom), &pending, t, &sight);
        AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &up);
    }
    // 2. Nothing more while the take-off's transition plays.
    if (AI_EvalFunc_ACTIsInTransition_C(me)) return AI_C_CodeCompiledEnd;

    // 3. Off the ground.
    pending = V(0.0f, 0.0f, 0.0f);
    // Reached only after the transition, so the take-off below happens once and the pending sight,
    // now cleared, is not blended again.
    AI_EvalFunc_DYNFlagsSet_C(me, 0, kWallFlag);
    Tarvo_fn_SetFootIKMode(me, 0, 10.0f, 0.0f);
    if (!Int(Tarvo_mi_KeepFather)) AI_EvalFunc_OBJFatherDetach_C(me);
    Vec(Tarvo_mv_TakeOffPos) = Position(me);
    Float(Tarvo_mf_AirStartTime) = now;
    if (Int(Tarvo_mi_AirborneParam) != 0) {
        AI_EvalFunc_DYNJumpCompute_C(me, &Vec(Tarvo_mv_PoleGrabPoint), Float(Tarvo_mf_JumpHeight));
    }
    Int(Tarvo_mi_BhvState) = 4;
    Int(Tarvo_mi_ActionId) = 1042;
    Tarvo_fn_PlayAccessoryActionB(me, 0, 0.5f);

    AI_Function* airborne = ModelFunction(g_refs.aul_Values[kRefAirborne]);
    if (Int(Tarvo_mi_PoleGrabArmed)) {
        // 4. A jump at a pole: a short turn to face it, then the air.
        const MATH_tdst_Vector nowhere = V(100000.0f, 100000.0f, 100000.0f);
        // The grab direction is reversed to make him face the pole.
        const MATH_tdst_Vector sight = Scale(Vec(Tarvo_mv_PoleGrabDir), -1.0f);
        Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
        Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &nowhere, &sight, &up, 0.1f, -2, 0, airborne, -2);
        Tarvo_fn_StartOrientToObject(me, 0, 0);
        *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
        // Pole jumps leave here, so they neither count as quick jumps nor renew the last jump
        // time.
        return AI_C_CodeCompiledEnd;
    }

    // 5. Quick jumps in a row.
    int32_t& count = Int(Tarvo_mi_JumpCount);
    // The first jump after a pause sets the count to 0, the next four bring it to 4, and the sixth
    // in a row makes 5, which tells the companion and starts over. A gap of exactly 2 s breaks the
    // run.
    if (now - Float(Tarvo_mf_LastJumpTime) >= kQuickJumpGap) {
        count = 0;
    } else if (++count > kQuickJumpsTold) {
        Tarvo_fn_NotifyCompanion(me, kMsgQuickJumps, nullptr);
        count = 0;
    }
    Float(Tarvo_mf_LastJumpTime) = now;
    if (airborne) AI_EvalFunc_AITrackCurChange_C(airborne);
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
