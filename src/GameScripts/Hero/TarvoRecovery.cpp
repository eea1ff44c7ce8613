/*
 * Runs two short tracks that end by handing the hero back to a general state. One waits for an
 * anchored move's animation to end, then picks ground or air from the collision report. The other
 * sets a fixed speed each frame until its time is up or a wall stops it.
 */
#include "GameScripts/Hero/TarvoRecovery.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWallEdgeClimb.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "GameScripts/Hero/TarvoAirUpdate.h"

using namespace tarvomove;

namespace {

constexpr int32_t kGroundReport = 0x40;
constexpr int32_t kWallReport = 0x80;

int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}

}  // namespace

int32_t Tarvo_trk_AnchoredMoveEnd() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    // The pull and the stop run on each frame of their action, before the end test, so they also
    // act on the last frame.
    if (action == 385) Tarvo_fn_PullToAnchor(me, 2.0f);
    if (action == 388) {
        const MATH_tdst_Vector still{};
        AI_EvalFunc_DYNSpeedSet_C(me, &still);
    }
    if (!AI_EvalFunc_ANILayerEndFlagGet_C(me)) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJBankingSet_C(me, &up);
    int32_t slips = 0;
    const bool ground = AI_EvalFunc_COLReportTest_C(me, kGroundReport) != 0;
    // Slipping is asked only on the ground. If he slips, he takes the air branch although the
    // ground report is set.
    if (ground) Tarvo_fn_bSlipOffOnLanding(me, &slips);
    if (ground && !slips) {
        Tarvo_fn_TransitionToMovement(me, 0, -2, 0, 0);
    } else {
        // Options 1: the take-off position of the pull is kept.
        Tarvo_fn_TransitionToAir(me, 399, 0, 0, -2, 0, 0, 1);
        Vec(Tarvo_mv_PendingSight) = {0.0f, 0.0f, 0.0f};
    }
    return EndFrame();
}

int32_t Tarvo_trk_DashAlong() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const MATH_tdst_Vector direction = Vec(Tarvo_mv_DesiredDir);
    // The dash lasts 0.25 seconds, about 1.25 units at speed 5 along a unit direction.
    bool stop = Now() - Float(Tarvo_mf_VaultStartTime) >= 0.25f;
    if (!stop && AI_EvalFunc_COLReportTest_C(me, kWallReport)) {
        MATH_tdst_Vector normal{};
        AI_EvalFunc_COLReportNormalGet_C(me, kWallReport, &normal);
        // 0.766044 is the cosine of 40 degrees, so only a wall whose normal lies that close to the
        // direction counts. It stops the dash only when the edge climb fails.
        if (Dot(Normalised(normal), Normalised(direction)) >= 0.766044f) {
            int32_t climbs = 0;
            Tarvo_fn_bClimbWallEdge(me, &climbs, 0x40101);
            stop = climbs == 0;
        }
    }
    if (stop) {
        Tarvo_fn_TransitionToMovement(me, 0, -2, 0, 0);
        return EndFrame();
    }
    const MATH_tdst_Vector speed = Scale(direction, 5.0f);
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
    return AI_C_CodeCompiledEnd;
}
