/*
 * Moves the hero through one or two timed steps, each blending his position, sight and banking
 * from where the step began to a stored goal. A caller sets the step count, which also rewinds to
 * step 0, fills a slot for each step, then calls the start function, which records the starting
 * pose and installs the orient track. That track runs once a frame, chains to the next slot when a
 * step's time is up, and after the last one hands over to another track. All of this passes
 * through stored variables and step arrays, so the slots must be filled before the start call
 * reads them. Separate helpers fit an animation to a duration, ease the hero towards slot 0's
 * position, and finish a walk.
 */
#include "GameScripts/Hero/TarvoOrient.h"

#include <cmath>

#include "GameScripts/Hero/TarvoTransitionSupport.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

namespace {

constexpr int32_t kMaxSteps = 2;
constexpr uint32_t kOrientTrackKey = Tarvo_C_Key_trk_OrientToObject;
constexpr uint32_t kWallRunTrackKey = Tarvo_C_Key_trk_WallRun;
constexpr uint32_t kMovementTrackKey = Tarvo_C_Key_trk_Movement;

// The procedures' cache.
enum ProcRef { kOrientTrack, kProcRefCount };
const AI_tdst_KeyRef kProcRefs[kProcRefCount] = {{AI_REF_Function, kOrientTrackKey}};
AI_tdst_RefCache<kProcRefCount> g_proc{kProcRefs, {}};
uint32_t g_proc_stamp = 0xFFFFFFFFu;

// Refreshes the cached track reference and tells whether there is a current instance. Callers that
// use the stored variables return at once when it is false.
bool Enter() {
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    return AI_gpst_CurrentInstance != nullptr;
}

// The orient track's cache.
enum TrackRef { kWallRunTrack, kMovementTrack, kTrackRefCount };
const AI_tdst_KeyRef kTrackRefs[kTrackRefCount] = {
    {AI_REF_Function, kWallRunTrackKey},
    {AI_REF_Function, kMovementTrackKey},
};
AI_tdst_RefCache<kTrackRefCount> g_track{kTrackRefs, {}};

const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

// These accessors return references into the stored arrays, so a write through them lasts beyond
// the frame. The track relies on this to turn its goals in place. Callers keep the index at 0 or
// 1.
MATH_tdst_Vector& TargetPos(int32_t i) { return Elem<MATH_tdst_Vector>(Tarvo_mav_OrientTargetPos_Data, i); }
MATH_tdst_Vector& TargetSight(int32_t i) { return Elem<MATH_tdst_Vector>(Tarvo_mv_TurnTargetSight_Data, i); }
MATH_tdst_Vector& TargetBanking(int32_t i) { return Elem<MATH_tdst_Vector>(Tarvo_mav_OrientTargetBanking_Data, i); }
float& Duration(int32_t i) { return Elem<float>(Tarvo_maf_TurnDurations_Data, i); }
uint32_t& EndTrack(int32_t i) { return Elem<uint32_t>(Tarvo_mak_OrientEndTracks_Data, i); }

// The count the steps run with: 1 or 2 whatever was stored.
int32_t StepCount() {
    // Clamping on reading too keeps the track inside the two slots: a stored 0 counts as 1, a
    // stored 5 as 2.
    const int32_t n = Var<int32_t>(Tarvo_mi_OrientStepCount);
    return n < 1 ? 1 : n > kMaxSteps ? kMaxSteps : n;
}

MATH_tdst_Vector Rotated(const MATH_tdst_Vector& v, float angle) {
    MATH_tdst_Vector axis = kUp, out{};
    AI_EvalFunc_MATHVecRotateAround_C(&v, &axis, angle, &out);
    return out;
}
MATH_tdst_Vector Blend(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float t) {
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHVecBlend_C(&a, &b, t, &out);
    return out;
}
MATH_tdst_Vector Turned(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float t) {
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHVecSlerp_C(&a, &b, t, &out);
    return out;
}

// The running track ends on `f` (the movement track when the step names
// none, so that the hero never stays in a finished orient) and starts it
// from its beginning next frame.
int32_t EndOn(AI_Function* f) {
    if (!f) f = CachedFunction(g_track.aul_Values[kMovementTrack], kMovementTrackKey);
    if (f) AI_EvalFunc_AITrackCurChange_C(f);
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
AI_Function* StoredTrack(int32_t i) {
    // A stored 0 means no track was named, and EndOn then falls back on the movement track.
    const uint32_t word = EndTrack(i);
    return word ? static_cast<AI_Function*>(plat::FromEngineAddress(word)) : nullptr;
}

// Move 1051 (a run at a wall): a wall of kind 0x10000 drops the hero;
// after the step's time a wall faced (or turned from) enough starts the
// wall run at once. *code gets the code to return when the track must end.
bool WallChecks(OBJ_tdst_GameObject* hero, int32_t i, int32_t* code) {
    constexpr int32_t kWallReport = 0x80;
    const bool wall = AI_EvalFunc_COLReportTest_C(hero, kWallReport) != 0;
    if (wall && (AI_EvalFunc_COLReportElementWordGet_C(hero, kWallReport) & 0x10000)) {
        // The caller returns as soon as this branch reports true, so the step's blend no longer
        // sets the position of a hero who has just been sent into the air.
        Var<int32_t>(Tarvo_mb_WallRunEntryAllowed) = 0;
        Tarvo_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 0);
        *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
        *code = AI_C_CodeCompiledEnd;
        return true;
    }
    if (Var<int32_t>(Tarvo_mi_CurrentAction) == 47) {
        // The time is stamped again on each frame spent in action 47, so the wait below counts
        // from the last such frame and not from the start of the step.
        Var<float>(Tarvo_mf_WallCheckTime) = Now();
        return false;
    }
    if (!wall || !AI_EvalFunc_TIMEElapsed_C(Var<float>(Tarvo_mf_WallCheckTime), Duration(i))) return false;
    MATH_tdst_Vector n{};
    AI_EvalFunc_COLReportNormalGet_C(hero, kWallReport, &n);
    n = FlatUnit(n);
    const MATH_tdst_Vector& d = Var<MATH_tdst_Vector>(Tarvo_mv_WallCheckDir);
    // The sign is flipped because the normal points out of the wall: with d (1,0,0) and n
    // (-1,0,0), c is 1. The limit 0.866 is the cosine of 30 degrees. Without the away flag the
    // wall run needs c below it, with the flag c above it, so that c of 1 passes only with the
    // flag, and c of 0 only without.
    const float c = -(d.x * n.x + d.y * n.y + d.z * n.z);
    const bool away = Var<int32_t>(Tarvo_mb_WallCheckAway) != 0;
    if ((!away && c < 0.866f) || (away && c > 0.866f)) {
        AI_Function* wall_run = CachedFunction(g_track.aul_Values[kWallRunTrack], kWallRunTrackKey);
        const int32_t r = AI_EvalFunc_AITrackCurChangeNow_C(wall_run);
        if (r != AI_C_CodeCompiledEnd) {
            *code = r;
            return true;
        }
    }
    return false;
}

}  // namespace

// Begins a new sequence by setting the step back to 0. The slots keep their old contents, so with
// a count of 2 both need filling before the start. A count out of range is reported and clamped, 0
// to 1 and 3 to 2.
void Tarvo_fn_SetNbBhv_OrientToObjectTransitions(OBJ_tdst_GameObject* hero, int32_t count) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    if (count <= 0 || count > kMaxSteps) {
        AI_DiagError("Tarvo->fn_SetNbBhv_OrientToObjectTransitions : i_NbTransitions > 0 && i_NbTransitions <= "
                     "C_MaxTransitionSteps");
        count = count <= 0 ? 1 : kMaxSteps;
    }
    Var<int32_t>(Tarvo_mi_OrientStepCount) = count;
    Var<int32_t>(Tarvo_mi_OrientStep) = 0;
}

// Fills one slot and starts nothing. Some values mean "leave alone": a far position, sight or
// banking is not blended, and -2 for either action keeps the current one. An end action of -1
// picks the action from the stick when the step ends.
void Tarvo_fn_TransitionToBhv_OrientToObject(OBJ_tdst_GameObject* hero, int32_t index,
                                             const MATH_tdst_Vector* position, const MATH_tdst_Vector* sight,
                                             const MATH_tdst_Vector* banking, float duration, int32_t action,
                                             int32_t fit, AI_Function* end_track, int32_t end_action) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    // The arrays have two steps: another index has nowhere to go.
    if (index < 0 || index >= kMaxSteps) return;
    // A duration of 0 or less is reported but still stored. The track then takes the blend as
    // complete on its first frame.
    if (duration <= 0.0f) AI_DiagError("Tarvo->fn_TransitionToBhv_OrientToObject : f_Time <= 0.0.");
    MATH_tdst_Vector p = *position;
    // Under a father the goal is kept as an offset from him: father at (10,0,0) and goal (12,0,0)
    // store (2,0,0). A far position is left as it is, since it marks that there is no goal.
    if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(hero); father && !IsFar(p)) {
        p = Sub(p, PositionOf(father));
    }
    TargetPos(index) = p;
    TargetSight(index) = *sight;
    TargetBanking(index) = *banking;
    Duration(index) = duration;
    Elem<int32_t>(Tarvo_mai_OrientStartActions_Data, index) = action;
    Elem<int32_t>(Tarvo_mai_OrientFitFlags_Data, index) = fit;
    EndTrack(index) = plat::ToEngineAddress(end_track);
    Elem<int32_t>(Tarvo_mai_OrientEndActions_Data, index) = end_action;
}

void Tarvo_fn_StartOrientToObject(OBJ_tdst_GameObject* hero, int32_t stop, int32_t hold) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    // The time, position, sight and banking taken here are the fixed start of the blend. The track
    // interpolates from them and not from last frame's pose, so progress follows the clock evenly.
    Var<float>(Tarvo_mf_MoveStartTime) = Now();
    const MATH_tdst_Vector p = PositionOf(hero);
    if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(hero)) {
        // The start must be an offset from the father just as the stored goal is, because the
        // track blends the two before adding his position.
        Var<MATH_tdst_Vector>(Tarvo_mv_TurnPivot) = Sub(p, PositionOf(father));
        Var<MATH_tdst_Vector>(Tarvo_mv_FatherPrevSight) = SightOf(father);
    } else {
        Var<MATH_tdst_Vector>(Tarvo_mv_TurnPivot) = p;
    }
    Var<MATH_tdst_Vector>(Tarvo_mv_TurnStartSight) = SightOf(hero);
    Var<MATH_tdst_Vector>(Tarvo_mv_OrientStartBanking) = AxisZOf(hero);
    const int32_t i = Var<int32_t>(Tarvo_mi_OrientStep);
    if (i >= 0 && i < kMaxSteps) {
        const int32_t action = Elem<int32_t>(Tarvo_mai_OrientStartActions_Data, i);
        // The action has to be set before the fit below, which measures whatever action and item
        // are current.
        if (action != -2) AI_EvalFunc_ACTActionSet_C(hero, action);
        if (Elem<int32_t>(Tarvo_mai_OrientFitFlags_Data, i)) Tarvo_fn_FitActionToDuration(hero, 0, Duration(i));
    }
    // This stops the hero once, at the start, while hold makes the track clear his speed again on
    // each frame.
    if (stop == 1) AI_EvalFunc_DYNSpeedSet_C(hero, &kNull);
    Var<int32_t>(Tarvo_mb_OrientStopSpeed) = hold;
    if (AI_Function* f = CachedFunction(g_proc.aul_Values[kOrientTrack], kOrientTrackKey)) {
        AI_EvalFunc_AITrackSet_C(2, f);
    }
}

void Tarvo_fn_FitActionToDuration(OBJ_tdst_GameObject* hero, int32_t layer, float duration) {
    AI_ProcedureContext context(hero);
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(hero);
    const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(hero);
    // Scales the current frequency by the item's length over the wanted one: a frequency of 30 and
    // an item of 2 fitted into 0.5 give 120. Fitted into 0.1 they would give 600, which is held at
    // 255.
    float frequency = AI_EvalFunc_ANILayerFrequencyGet_C(hero, layer) *
                      AI_EvalFunc_ACTItemDurationGet_C(hero, action, item) / duration;
    // A duration near or below 0 would give an endless or negative speed.
    if (!(duration > 0.0f) || !std::isfinite(frequency) || frequency > 255.0f) {
        AI_DiagError("Frequency was too high !!! clamped to 255. Possibly because used in orient behaviour and "
                     "distance was near 0");
        frequency = 255.0f;
    }
    AI_EvalFunc_ANILayerFrequencySet_C(hero, layer, frequency);
}

// Works only during the action's first item. Each call closes a share of the gap that remains: a
// frame of 0.02 at rate 10 covers 0.2 of it, so the pull slows as he nears. The clamp makes a long
// frame land on the target and not overshoot it. Height is pulled only in action 405.
void Tarvo_fn_PullToAnchor(OBJ_tdst_GameObject* hero, float rate) {
    AI_ProcedureContext context(hero);
    if (!Enter() || AI_EvalFunc_ACTCurrentItemGet_C(hero) != 0) return;
    float t = AI_EvalFunc_TIMEFrameGet_C() * rate;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    MATH_tdst_Vector p = PositionOf(hero);
    const MATH_tdst_Vector& target = TargetPos(0);
    p.x = AI_EvalFunc_MATHLerp_C(p.x, target.x, t);
    p.y = AI_EvalFunc_MATHLerp_C(p.y, target.y, t);
    if (Var<int32_t>(Tarvo_mi_CurrentAction) == 405) p.z = AI_EvalFunc_MATHLerp_C(p.z, target.z, t);
    AI_EvalFunc_OBJPosSet_C(hero, &p);
}

int32_t Tarvo_trk_OrientToObject() {
    AI_TrackRefresh(g_track);
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!AI_gpst_CurrentInstance || !hero) return AI_C_CodeCompiledEnd;
    const int32_t count = StepCount();
    const int32_t i = Var<int32_t>(Tarvo_mi_OrientStep);
    // A step outside the steps stored ends the behaviour as the last would.
    if (i < 0 || i >= count) return EndOn(StoredTrack(count - 1));

    if (Var<int32_t>(Tarvo_mi_MoveId) == 1051) {
        int32_t code = AI_C_CodeCompiledEnd;
        if (WallChecks(hero, i, &code)) return code;
    }

    const float duration = Duration(i);
    const float start = Var<float>(Tarvo_mf_MoveStartTime);
    // With a start of 10, a duration of 0.5 and the time at 10.2, t is 0.4. A late frame is
    // clamped to 1, so the blend ends exactly on the goal.
    float t = duration > 0.0f ? (Now() - start) / duration : 1.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;

    MATH_tdst_Vector& target = TargetPos(i);
    MATH_tdst_Vector& target_sight = TargetSight(i);
    MATH_tdst_Vector& pivot = Var<MATH_tdst_Vector>(Tarvo_mv_TurnPivot);
    MATH_tdst_Vector& start_sight = Var<MATH_tdst_Vector>(Tarvo_mv_TurnStartSight);
    const bool has_target = !IsFar(target);
    const bool has_sight = !IsFar(target_sight);
    // This stays as the sight to set when the step has no goal for it.
    MATH_tdst_Vector sight = SightOf(hero);

    if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(hero)) {
        // The father turned since last frame: the step's points and sights
        // turn with him.
        MATH_tdst_Vector& prev = Var<MATH_tdst_Vector>(Tarvo_mv_FatherPrevSight);
        const MATH_tdst_Vector father_sight = SightOf(father);
        // The angle is measured about the vertical, so the step follows the father's turning but
        // not his tilt.
        const float a = AI_EvalFunc_MATHVecAngleSigned_C(&prev, &father_sight, &kUp);
        if (has_target) {
            // Start and goal are turned by the same angle and stored back, so the turns add up
            // over the frames. Adding the father's present position then carries the hero along as
            // the father moves.
            pivot = Rotated(pivot, a);
            target = Rotated(target, a);
            const MATH_tdst_Vector p = Add(PositionOf(father), Blend(pivot, target, t));
            AI_EvalFunc_OBJPosSet_C(hero, &p);
        }
        if (has_sight) {
            start_sight = Rotated(start_sight, a);
            target_sight = Rotated(target_sight, a);
            sight = Turned(start_sight, target_sight, t);
        }
        // Must be updated on each frame under a father, even with no goals, or the next frame
        // would apply the same turn again.
        prev = father_sight;
    } else {
        if (has_target) {
            const MATH_tdst_Vector p = Blend(pivot, target, t);
            AI_EvalFunc_OBJPosSet_C(hero, &p);
        }
        if (has_sight) sight = Turned(start_sight, target_sight, t);
    }
    const MATH_tdst_Vector& target_banking = TargetBanking(i);
    const MATH_tdst_Vector banking = IsFar(target_banking)
                                         ? AxisZOf(hero)
                                         : Turned(Var<MATH_tdst_Vector>(Tarvo_mv_OrientStartBanking), target_banking, t);
    AI_EvalFunc_OBJSightBankingSet_C(hero, &sight, &banking);

    if (Var<int32_t>(Tarvo_mb_OrientStopSpeed)) AI_EvalFunc_DYNSpeedSet_C(hero, &kNull);

    // Tested after the pose is set, so the final pose is in place before the end action and the
    // next step or track take over.
    if (!AI_EvalFunc_TIMEElapsed_C(start, duration)) return AI_C_CodeCompiledEnd;
    const int32_t end_action = Elem<int32_t>(Tarvo_mai_OrientEndActions_Data, i);
    if (end_action == -1) {
        int32_t cls = 0;
        Tarvo_fn_iGetMovementActionBasedOnJoy(hero, &cls, Var<float>(Tarvo_mf_StickMagnitude));
        AI_EvalFunc_ACTActionSet_C(hero, cls);
    } else if (end_action != -2) {
        AI_EvalFunc_ACTActionSet_C(hero, end_action);
    }
    // The new index is stored first because the start function reads it from there. With a count
    // of 2, finishing step 0 gives 1 and starts the second slot, whose start action, unless -2,
    // replaces the end action just set. Finishing step 1 gives 2 and ends the sequence.
    const int32_t next = ++Var<int32_t>(Tarvo_mi_OrientStep);
    if (next < count) {
        Tarvo_fn_StartOrientToObject(hero, 0, Var<int32_t>(Tarvo_mb_OrientStopSpeed));
        return AI_C_CodeCompiledEnd;
    }
    // Only the last step gets here, so an end track stored for the first of two steps is not used.
    return EndOn(StoredTrack(i));
}

// Finishes a walk in a single run, with nothing to wait for: it marks the walk done, drops the
// held object reference, sets action 1 and zero speed, and clears the current track. Without an
// instance or a hero it changes nothing, and the walk stays unfinished.
int32_t Tarvo_trk_WalkToEnd() {
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!AI_gpst_CurrentInstance || !hero) return AI_C_CodeCompiledEnd;
    Var<int32_t>(Tarvo_mb_WalkToObject) = 0;
    Var<int32_t>(Tarvo_mb_WalkToDone) = 1;
    Var<uint32_t>(Tarvo_mo_HeldObject) = 0;
    const int32_t flags = Var<int32_t>(Tarvo_mi_WalkToFlags);
    // Only walks carrying this flag end the secondary action and snap the sword.
    if (flags & 0x10) {
        AI_EvalFunc_ACTSecondaryActionEnd_C(hero, 0);
        Tarvo_fn_SnapSword(hero, 0, 3);
    }
    if (flags & 2) AI_EvalFunc_AITrackCurClear_C();
    Var<int32_t>(Tarvo_mi_PrevMoveClass) = 0;
    Var<int32_t>(Tarvo_mi_MoveClass) = 0;
    AI_EvalFunc_ACTActionSet_C(hero, 1);
    AI_EvalFunc_DYNSpeedSet_C(hero, &kNull);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}
