/*
 * Moves and turns her over a short chain of timed steps, and switches her between walking and
 * being in the air. The caller sets the step count, which also rewinds to step 0, fills in each
 * step and then starts the transition. Starting records where she stands and puts the transition
 * on track 1, which interpolates from there to the step's target. When a step is over it starts
 * the next itself or, after the last, installs that step's track on track 2 and clears track 1.
 * Jumps, falls and the return to walking set track 2 directly.
 */
#include "GameScripts/Companion/NALtransition.h"

#include <algorithm>

#include "GameScripts/Companion/NALaccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

using namespace nalith;

namespace {

// The running step, kept inside the arrays whatever the count says.
int32_t Step() { return std::clamp(Int(Nalith_mi_TransStep), 0, Nalith_C_MaxTransitionSteps - 1); }

// One element per step in each of these parallel arrays. Callers pass Step() or an index already
// checked against C_MaxTransitionSteps.
MATH_tdst_Vector& TransPos(int32_t s) { return Elem<MATH_tdst_Vector>(Nalith_Data(Nalith_mv_TransPos), s); }
MATH_tdst_Vector& TransSight(int32_t s) { return Elem<MATH_tdst_Vector>(Nalith_Data(Nalith_mv_TransSight), s); }
MATH_tdst_Vector& TransBanking(int32_t s) { return Elem<MATH_tdst_Vector>(Nalith_Data(Nalith_mv_TransBanking), s); }
float& TransTime(int32_t s) { return Elem<float>(Nalith_Data(Nalith_mf_TransTime), s); }
int32_t& StartAction(int32_t s) { return Elem<int32_t>(Nalith_Data(Nalith_mi_TransStartAction), s); }
int32_t& Fit(int32_t s) { return Elem<int32_t>(Nalith_Data(Nalith_mi_TransFit), s); }
int32_t& EndAction(int32_t s) { return Elem<int32_t>(Nalith_Data(Nalith_mi_TransEndAction), s); }
uint32_t& TransTrack(int32_t s) { return Elem<uint32_t>(Nalith_Data(Nalith_mk_TransTrack), s); }

MATH_tdst_Vector AxisZ(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(o, &z);
    return z;
}

void StopSpeed() { AI_EvalFunc_DYNSpeedSet_C(Me(), &kNull); }

}  // namespace

void Nalith_fn_SetNbBhv_OrientToObjectTransitions(OBJ_tdst_GameObject* companion, int32_t n) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    if (n < 1 || n > Nalith_C_MaxTransitionSteps) {
        AI_DiagError(
            "Nalith->fn_SetNbBhv_OrientToObjectTransitions : i_NbTransitions > 0 && i_NbTransitions <= "
            "C_MaxTransitionSteps");
        // The arrays hold one step: a count beyond them would run off their end.
        n = std::clamp(n, 1, Nalith_C_MaxTransitionSteps);
    }
    Int(Nalith_mi_TransCount) = n;
    Int(Nalith_mi_TransStep) = 0;
}

// Fills in one step without starting it. A null position, sight or banking is stored as kNone and
// leaves that part of her placement as it is; an action of -1 means no change of action.
void Nalith_fn_TransitionToBhv_OrientToObject(OBJ_tdst_GameObject* companion, int32_t step,
                                              const MATH_tdst_Vector* position, const MATH_tdst_Vector* sight,
                                              const MATH_tdst_Vector* banking, float time, int32_t start_action,
                                              int32_t fit, AI_Function* track, int32_t end_action) {
    AI_ProcedureContext context(companion);
    if (!Mine() || step < 0 || step >= Nalith_C_MaxTransitionSteps) return;
    // A step of no time is over on its first frame (t = 1) rather than
    // dividing by 0.
    if (!(time > 0.0f)) AI_DiagError("Nalith->fn_TransitionToBhv_OrientToObject : f_Time <= 0.0.");
    MATH_tdst_Vector p = position ? *position : kNone;
    // On a support the target is kept as an offset from it, so that it moves along with the
    // support. kNone must not be shifted, or it would no longer be recognised.
    if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(Me()); father && !IsNone(p))
        p = Sub(p, Position(father));
    TransPos(step) = p;
    TransSight(step) = sight ? *sight : kNone;
    TransBanking(step) = banking ? *banking : kNone;
    TransTime(step) = time;
    StartAction(step) = start_action;
    Fit(step) = fit;
    TransTrack(step) = track ? plat::ToEngineAddress(track) : 0u;
    EndAction(step) = end_action;
}

void Nalith_fn_StartTransition(OBJ_tdst_GameObject* companion, int32_t stop_now, int32_t stop_each_frame) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    const int32_t s = Step();
    Int(Nalith_mi_Flags) |= Nalith_C_Flag_Transition;
    Float(Nalith_mf_TransStart) = Now();
    const MATH_tdst_Vector here = Position(me);
    if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(me)) {
        Vec(Nalith_mv_TransStartPos) = Sub(here, Position(father));
        Vec(Nalith_mv_TransFatherSight) = Sight(father);
    } else {
        Vec(Nalith_mv_TransStartPos) = here;
    }
    Vec(Nalith_mv_TransStartSight) = Sight(me);
    Vec(Nalith_mv_TransStartAxisZ) = AxisZ(me);
    // The action comes before the fit, because SetActionDuration measures whichever action is
    // current; with -1 it fits the one already running.
    if (StartAction(s) != -1) SetAction(StartAction(s));
    if (Fit(s)) Nalith_fn_SetActionDuration(me, TransTime(s));
    if (stop_now == 1) StopSpeed();
    Int(Nalith_mi_TransStopSpeed) = stop_each_frame;
    SetTrack(1, Nalith_C_Key_trk_Transition);
}

int32_t Nalith_trk_Transition() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const int32_t s = Step();
    const float time = TransTime(s);
    const float elapsed = Now() - Float(Nalith_mf_TransStart);
    // Half a second into a step of 2 seconds gives 0.25. The clamp puts her on the target itself
    // in the last frame, even when that frame overruns the time.
    const float t = time > 0.0f ? std::clamp(elapsed / time, 0.0f, 1.0f) : 1.0f;
    const MATH_tdst_Vector target_sight = TransSight(s);
    const MATH_tdst_Vector target_banking = TransBanking(s);
    MATH_tdst_Vector sight = Sight(me);
    MATH_tdst_Vector banking =
        IsNone(target_banking) ? AxisZ(me) : TurnTowards(Vec(Nalith_mv_TransStartAxisZ), target_banking, t);
    if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(me)) {
        // She keeps her place on a turning support: the start and the target
        // turn with it.
        const MATH_tdst_Vector father_sight = Sight(father);
        // This is the support's turn since the last frame only, which is why the turned start and
        // targets are stored back. If the support turns 10 degrees, both ends of the movement turn
        // 10 degrees before t is applied between them.
        const float a = AngleAboutZ(Vec(Nalith_mv_TransFatherSight), father_sight);
        if (!IsNone(TransPos(s))) {
            Vec(Nalith_mv_TransStartPos) = TurnAboutZ(Vec(Nalith_mv_TransStartPos), a);
            TransPos(s) = TurnAboutZ(TransPos(s), a);
            const MATH_tdst_Vector from = Vec(Nalith_mv_TransStartPos);
            // With a start offset of (2, 0, 0), a target offset of (0, 2, 0) and t = 0.25 she
            // stands (1.5, 0.5, 0) from the support.
            const MATH_tdst_Vector p = Add(Position(father), Add(from, Scale(Sub(TransPos(s), from), t)));
            AI_EvalFunc_OBJPosSet_C(me, &p);
        }
        if (!IsNone(target_sight)) {
            Vec(Nalith_mv_TransStartSight) = TurnAboutZ(Vec(Nalith_mv_TransStartSight), a);
            TransSight(s) = TurnAboutZ(target_sight, a);
            sight = TurnTowards(Vec(Nalith_mv_TransStartSight), TransSight(s), t);
        }
        // Without this the same turn would be added again in the next frame.
        Vec(Nalith_mv_TransFatherSight) = father_sight;
    } else {
        if (!IsNone(TransPos(s))) {
            const MATH_tdst_Vector from = Vec(Nalith_mv_TransStartPos);
            const MATH_tdst_Vector p = Add(from, Scale(Sub(TransPos(s), from), t));
            AI_EvalFunc_OBJPosSet_C(me, &p);
        }
        if (!IsNone(target_sight)) sight = TurnTowards(Vec(Nalith_mv_TransStartSight), target_sight, t);
    }
    SetSightBanking(sight, banking);
    if (Int(Nalith_mi_TransStopSpeed)) StopSpeed();
    if (!(elapsed < time)) {
        if (EndAction(s) != -1) SetAction(EndAction(s));
        const uint32_t track = TransTrack(s);
        Int(Nalith_mi_TransStep) += 1;
        // The next step starts from where this one left her and keeps the per-frame stop setting.
        // A track given to an earlier step is not installed, just the one of the last step.
        if (Int(Nalith_mi_TransStep) < std::min(Int(Nalith_mi_TransCount), Nalith_C_MaxTransitionSteps)) {
            Nalith_fn_StartTransition(me, 0, Int(Nalith_mi_TransStopSpeed));
        } else {
            Int(Nalith_mi_Flags) &= ~Nalith_C_Flag_Transition;
            if (AI_Function* f = enemybrain::ModelFunction(track)) AI_EvalFunc_AITrackSet_C(2, f);
            AI_EvalFunc_AITrackClear_C(1);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// A w of -1 sets the action outright; any other value is handed on with b1 and b2 to an action
// change with a transition. A compute_jump of 0 leaves that flag as it was.
void Nalith_fn_StartJumpOrFall(OBJ_tdst_GameObject* companion, int32_t action, int32_t jump, int32_t compute_jump,
                               int32_t w, int32_t b1, int32_t b2) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_COLZDEActiveSet_C(me, 1, 0);
    if (compute_jump) Int(Nalith_mi_Flags) |= Nalith_C_Flag_ComputeJump;
    Int(Nalith_mi_Flags) &= ~Nalith_C_Flag_Descending;
    Vec(Nalith_mv_AirStartPos) = Position(me);
    Float(Nalith_mf_FallStartZ) = 0.0f;
    Float(Nalith_mf_AirStartTime) = Now();
    Int(Nalith_mi_State) = 2;
    if (jump) {
        SetTrack(2, Nalith_C_Key_trk_Jump);
    } else {
        // A fall breaks her tie to any support, while a jump leaves it alone here. BackToWalk
        // passes the same flag bit in the other argument, so the two calls have to be changed
        // together.
        AI_EvalFunc_OBJFatherDetach_C(me);
        AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
        SetTrack(2, Nalith_C_Key_trk_Fall);
    }
    if (w == -1) {
        SetAction(action);
    } else {
        AI_EvalFunc_ACTActionSetWithTransition_C(me, action, w, b1, b2);
    }
    // This writes the time of step 0 in the transition arrays, so steps must be filled in after
    // this call, or the first could last 0.1 seconds instead of its own time.
    if (AI_EvalFunc_ACTIsInTransition_C(me)) TransTime(0) = 0.1f;
}

// Ends the air state: State goes back to 1 and the main track replaces the jump or fall on track
// 2. She is not attached to a support again here.
void Nalith_fn_BackToWalk(OBJ_tdst_GameObject* companion, int32_t action) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    AI_EvalFunc_DYNGravitySet_C(me, &gravity);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    Int(Nalith_mi_MoveAction) = action;
    Int(Nalith_mi_State) = 1;
    Int(Nalith_mi_SubState) = 1000;
    SetAction(action);
    SetTrack(2, Nalith_C_Key_trk_Main);
}

void Nalith_fn_SetActionDuration(OBJ_tdst_GameObject* companion, float seconds) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    // No time, or a negative one, leaves the frequency as it is.
    if (!(seconds > 0.0f)) return;
    OBJ_tdst_GameObject* me = Me();
    const float item = AI_EvalFunc_ACTItemDurationGet_C(me, Action(), AI_EvalFunc_ACTCurrentItemGet_C(me));
    const float frequency = AI_EvalFunc_ANILayerFrequencyGet_C(me, 0);
    // Scales the layer's frequency by the ratio of the two lengths: at 30, an item of 2 seconds
    // wanted in 1 second gives 60. Because of the cap, very short times are not reached: 0.1
    // seconds would need 600 and gets 255.
    AI_EvalFunc_ANILayerFrequencySet_C(me, 0, std::min(frequency * item / seconds, 255.0f));
}
