/*
 * Keeps the lasting state of an enemy: its target and what is measured from it, the sight it
 * wants, cinematics, combat mode, death, slowed time, requests and histories. The functions open
 * an AI_ProcedureContext on the enemy and call Enter before they touch Vec, Int or Ref, which then
 * reach that enemy's variables. Separate calls meet through those variables: one stores a
 * cinematic, another starts it and a third ends it. Functions that answer through an out pointer
 * write a default first, so that pointer must not be null.
 */
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/Enemies/EnemyBrainReadiness.h"

#include <cmath>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainKnockDown.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"

using namespace enemybrain;

namespace {

enum : int { kGameState, kDirector, kRumble, kCorpse, kCombat, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
    {AI_REF_GameObject, EnemyBrain_C_Obj_PadRumbleManager},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Corpse},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Combat},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The procedure's context over an enemy with variables, its cache fresh.
bool Enter() {
    if (!HasVars()) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

OBJ_tdst_GameObject* Director() { return AI_pst_LiveObject(g_refs.aul_Values[kDirector]); }

// A kept reference's object (1 and 2 the main actors); null for none and for
// one whose object went.
OBJ_tdst_GameObject* Live(uint32_t reference) { return reference ? AI_pst_LiveObject(reference) : nullptr; }

constexpr MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

// The status byte of a code, in place (bits 24-31).
int32_t StatusOf(int32_t code) { return static_cast<int32_t>(static_cast<uint32_t>(code) & 0xFF000000u); }

// Dispatches the code of action 130 and sets the cinematic action: the
// cinematic track goes on track 3.
void PlayCinematicAction(OBJ_tdst_GameObject* o) {
    int32_t code = -1;
    EnemyBrain_fn_iGetActionCode(o, &code, 130);
    // The dispatcher gets a copy to write to, and the status is taken from that copy, so it
    // reflects the dispatched code.
    int32_t dispatched = code;
    EnemyBrain_fn_DispatchBehavior(o, &dispatched, code);
    Int(EnemyBrain_mi_ActionStatus) = StatusOf(dispatched);
    EnemyBrain_fn_SetAction(o, Int(EnemyBrain_mi_CinematicAction));
}

void StopTurningAndMoving(OBJ_tdst_GameObject* o) {
    Float(EnemyBrain_mf_TurnBoostTime) = 0.0f;
    Float(EnemyBrain_mf_TurnSpeed) = 0.0f;
    AI_EvalFunc_DYNSpeedSet_C(o, &kNull);
}

// Whether the code's action number is one of the enemy's attacks.
bool IsAttack(int32_t code) {
    const int32_t action = code & 0xFFFF;
    for (int32_t i = 0; i < EnemyBrain_C_AttackCount; ++i) {
        // Zero marks an empty slot; without the test an action number of 0 would match it and
        // count as an attack.
        const int32_t attack = Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, i);
        if (attack != 0 && attack == action) return true;
    }
    return false;
}

// True only for a pending request with id 6235 while mi_SightMode is on, once the enemy is within
// 0.15 of the look-at point.
bool Reached() {
    const AI_Message& m = Msg(EnemyBrain_mm_SideStepRequest);
    if (m.i_Type == 0 || m.i_Id != 6235 || Int(EnemyBrain_mi_SightMode) == 0) return false;
    // Only the ground plane counts.
    MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    MATH_tdst_Vector point = Vec(EnemyBrain_mv_LookAtPoint);
    here.z = 0.0f;
    point.z = 0.0f;
    return AI_EvalFunc_MATHVecEqual_C(&here, &point, 0.15f) != 0;
}

// Zeroing i_Type is enough to retire the message, since Reached takes type 0 as no request; the
// other fields keep their old contents.
void ClearSideStep() {
    Int(EnemyBrain_mb_RequestPending) = 0;
    Int(EnemyBrain_mi_SightMode) = 0;
    Msg(EnemyBrain_mm_SideStepRequest).i_Type = 0;
}

}  // namespace

// ------------------------------------------------------------------ target
void EnemyBrain_fn_SetTarget(OBJ_tdst_GameObject* enemy, uint32_t target) {
    // A reference that is 0 or whose object has gone wipes the target and the vectors measured
    // from it; a live one has them measured afresh. The enemy's own place comes from mv_Position,
    // so that must be current before the call.
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    OBJ_tdst_GameObject* t = Live(target);
    if (!t) target = 0;
    if (!t) {
        AI_Instance* gs = CachedInstance(g_refs.aul_Values[kGameState]);
        OBJ_tdst_GameObject* old = Live(Ref(EnemyBrain_mo_Target));
        // The director is told while mo_Target still holds the old reference, which is cleared
        // further down.
        if (gs && Var<int32_t>(gs, GameState_mb_DirectorBusy) && Ref(EnemyBrain_mo_Target) != 0) {
            if (OBJ_tdst_GameObject* director = Director())
                ActorDirector_fn_RemoveAttackerOf(director, old, AI_pst_LiveObject(Ref(EnemyBrain_mo_Me)));
        }
        for (int32_t offset : {EnemyBrain_mv_TargetPosition, EnemyBrain_mv_TargetSight, EnemyBrain_mv_TargetOffset,
                               EnemyBrain_mv_ToTargetXY, EnemyBrain_mv_TargetDirection, EnemyBrain_mv_AwayFromTarget,
                               EnemyBrain_mv_AwayFromTargetXY, EnemyBrain_mv_AwayFromTargetDir,
                               EnemyBrain_mv_PrevTargetCell, EnemyBrain_mv_TargetCell})
            Vec(offset) = kNull;
        Int(EnemyBrain_mi_FacingClass) = 0;
        Ref(EnemyBrain_mo_Target) = 0;
        return;
    }
    const MATH_tdst_Vector position = Position(t);
    Vec(EnemyBrain_mv_TargetPosition) = position;
    Vec(EnemyBrain_mv_TargetSight) = Sight(t);
    // A target on the enemy's own spot leaves the directions null.
    const MATH_tdst_Vector offset = Sub(position, Vec(EnemyBrain_mv_Position));
    Vec(EnemyBrain_mv_TargetOffset) = offset;
    Vec(EnemyBrain_mv_ToTargetXY) = Normalised(Horizontal(offset));
    Vec(EnemyBrain_mv_TargetDirection) = Normalised(offset);
    const MATH_tdst_Vector away = Sub(Vec(EnemyBrain_mv_Position), position);
    Vec(EnemyBrain_mv_AwayFromTarget) = away;
    Vec(EnemyBrain_mv_AwayFromTargetXY) = Normalised(Horizontal(away));
    Vec(EnemyBrain_mv_AwayFromTargetDir) = Normalised(away);
    const MATH_tdst_Vector target_sight = Vec(EnemyBrain_mv_TargetSight);
    const MATH_tdst_Vector away_xy = Vec(EnemyBrain_mv_AwayFromTargetXY);
    int32_t facing = 0;
    EnemyBrain_fn_ClassifyFacing(enemy, &facing, &target_sight, &away_xy);
    Int(EnemyBrain_mi_FacingClass) = facing;
    // Compared as resolved actors, so that naming the same main actor in two ways isn't taken for
    // a new target. Only a real change gives up the layout slot. This has to come before the new
    // target is stored.
    if (AI_MainActorResolve(target) != AI_MainActorResolve(Ref(EnemyBrain_mo_Target))) {
        Vec(EnemyBrain_mv_LayoutDestination) = kNull;
        Int(EnemyBrain_mi_LayoutSlot) = -1;
    }
    Vec(EnemyBrain_mv_PrevTargetCell) = Vec(EnemyBrain_mv_TargetCell);
    // Without a grid there is no cell to snap to: the position stands for it.
    MATH_tdst_Vector cell = position;
    if (AI_EvalFunc_GRIDCountGet_C() > 0) AI_EvalFunc_GRIDCellCenterSnap_C(&position, &cell);
    Vec(EnemyBrain_mv_TargetCell) = cell;
    Ref(EnemyBrain_mo_Target) = target;
}

// Measures a target without adopting it. SetTarget does most of the work but overwrites mo_Target,
// so the kept reference is put back afterwards, and the distance, height difference and dot
// product are added here.
void EnemyBrain_fn_UpdateTargetData(OBJ_tdst_GameObject* enemy, uint32_t target) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    // The data are measured as SetTarget measures them; the target itself,
    // the layout place and its slot stay what they were.
    const uint32_t kept_target = Ref(EnemyBrain_mo_Target);
    const MATH_tdst_Vector place = Vec(EnemyBrain_mv_LayoutPosition);
    const int32_t slot = Int(EnemyBrain_mi_LayoutSlot);
    EnemyBrain_fn_SetTarget(enemy, target);
    // Asked between SetTarget and the restore: here mo_Target tells whether the given target was
    // live, while afterwards it holds the kept one again.
    const bool measured = Live(Ref(EnemyBrain_mo_Target)) != nullptr;
    Ref(EnemyBrain_mo_Target) = kept_target;
    Vec(EnemyBrain_mv_LayoutPosition) = place;
    Int(EnemyBrain_mi_LayoutSlot) = slot;
    if (!measured) {
        Float(EnemyBrain_mf_TargetDistance) = 0.0f;
        Float(EnemyBrain_mf_TargetHeightDiff) = 0.0f;
        Float(EnemyBrain_mf_TargetDot) = 0.0f;
        Vec(EnemyBrain_mv_TargetFacing) = kNull;
        return;
    }
    const MATH_tdst_Vector at = Vec(EnemyBrain_mv_TargetPosition);
    Float(EnemyBrain_mf_TargetDistance) = Length(Vec(EnemyBrain_mv_FromTarget));
    Float(EnemyBrain_mf_TargetHeightDiff) = std::fabs(at.z - Vec(EnemyBrain_mv_Position).z);
    Vec(EnemyBrain_mv_TargetFacing) = Vec(EnemyBrain_mv_TargetSight);
    // The product is the cosine between two ground directions to the target, one from the layout
    // place and one from the enemy: 1 when both see it from the same side, -1 from opposite sides,
    // 0 when either direction is null.
    const MATH_tdst_Vector from_place = Normalised(Horizontal(Sub(at, Vec(EnemyBrain_mv_LayoutPosition))));
    Float(EnemyBrain_mf_TargetDot) = Dot(from_place, Vec(EnemyBrain_mv_ToTargetXY));
}

// ------------------------------------------------------------------ sight
void EnemyBrain_fn_SetWantedSight(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* direction,
                                  int32_t only_if_changed) {
    // With only_if_changed set, a direction within 0.01 of the wanted one on each axis is ignored:
    // with (1, 0, 0) wanted, (1, 0.005, 0) changes nothing and (0.995, 0.1, 0) is taken. A null
    // direction can be stored, but it leaves the turn angle as it was.
    AI_ProcedureContext context(enemy);
    if (!Enter() || !direction) return;
    const MATH_tdst_Vector d = *direction;
    if (only_if_changed) {
        MATH_tdst_Vector wanted = Vec(EnemyBrain_mv_WantedSight);
        if (std::fabs(wanted.x - d.x) <= 0.01f && std::fabs(wanted.y - d.y) <= 0.01f &&
            std::fabs(wanted.z - d.z) <= 0.01f)
            return;
    }
    Vec(EnemyBrain_mv_WantedSight) = d;
    if (!IsNull(d)) Float(EnemyBrain_mf_TurnAngleLeft) = std::fabs(AngleAboutZ(Vec(EnemyBrain_mv_Sight), d));
}

void EnemyBrain_fn_FacePoint(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(enemy);
    if (!Enter() || !point) return;
    Vec(EnemyBrain_mv_FacePoint) = *point;
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    const MATH_tdst_Vector h{point->x - here.x, point->y - here.y, 0.0f};
    if (IsNull(h)) {
        // Straight above or below: no direction to take from the point.
        Vec(EnemyBrain_mv_WantedSight) =
            Ref(EnemyBrain_mo_Target) ? Vec(EnemyBrain_mv_AwayFromTarget) : Vec(EnemyBrain_mv_Sight);
        return;
    }
    Vec(EnemyBrain_mv_WantedSight) = Normalised(h);
    Float(EnemyBrain_mf_TurnAngleLeft) = std::fabs(AngleAboutZ(Vec(EnemyBrain_mv_Sight), h));
}

// A path point comes before the target: with an index of 0 to 99 the enemy faces that point and
// the target isn't looked at. Another index, such as -1, falls through to the target.
void EnemyBrain_fn_CombatUpkeep(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    const int32_t index = Int(EnemyBrain_mi_PathIndex);
    if (index >= 0 && index < 100) {
        const MATH_tdst_Vector point = Elem<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, index);
        EnemyBrain_fn_FacePoint(enemy, &point);
        return;
    }
    if (!Live(Ref(EnemyBrain_mo_Target))) return;
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position), there = Vec(EnemyBrain_mv_TargetPosition);
    const MATH_tdst_Vector h{there.x - here.x, there.y - here.y, 0.0f};
    // On the target itself there is no way to face: the sight stays.
    if (IsNull(h)) return;
    const MATH_tdst_Vector d = Normalised(h);
    EnemyBrain_fn_SetWantedSight(enemy, &d, 1);
}

// Turns the body at once in the ground plane, carries its speed round with it and sets the wanted
// sight to the same direction, so no turn is left to do. An actor straight above or below gives no
// direction, and the present sight is used.
void EnemyBrain_fn_SnapSightToActor(OBJ_tdst_GameObject* enemy, uint32_t actor, float factor, int32_t flip) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    OBJ_tdst_GameObject* a = Live(actor);
    if (!a) return;
    const MATH_tdst_Vector sight = Vec(EnemyBrain_mv_Sight);
    MATH_tdst_Vector d = Sub(Position(a), Vec(EnemyBrain_mv_Position));
    if (AI_EvalFunc_MATHIsZero_C(d.x) && AI_EvalFunc_MATHIsZero_C(d.y)) {
        d = sight;
    } else {
        d = Normalised(Horizontal(d));
    }
    // With flip the enemy takes the nearer end of the line through the actor: looking along (1, 0)
    // with the actor toward (-1, 0), it keeps (1, 0) and has its back to the actor.
    if (flip && Dot(d, sight) < 0.0f) d = Scale(d, -1.0f);
    if (factor != 1.0f) {
        // Turned back toward the current sight by the fraction of the angle.
        const float f = factor > 0.0f ? (factor < 1.0f ? factor : 1.0f) : 0.0f;
        d = Normalised(Horizontal(d));
        // With a factor of 0.25 and an actor 80 degrees off the sight, the direction comes back by
        // 20 degrees and the body turns 60.
        const float turn = f * AngleAboutZ(d, sight);
        const float c = std::cos(turn), s = std::sin(turn);
        d = {d.x * c - d.y * s, d.x * s + d.y * c, 0.0f};
    }
    MATH_tdst_Vector speed{};
    // The speed is put into the body's own axes before the turn and taken back to world axes after
    // it, so an enemy moving forward still moves forward along the new sight. With both
    // conversions on one side of the turn it would keep its old world direction.
    AI_EvalFunc_DYNSpeedGet_C(enemy, &speed);
    MATH_tdst_Vector local{};
    AI_EvalFunc_MATHVecGlobalToLocal_C(enemy, &speed, &local);
    d = Normalised(Horizontal(d));
    if (d.z < 0.0f) AI_DiagError("AI Error: Worst Error - The Z Should always be Positive, otherwise we can get a bad sight");
    // A sight with no horizontal part gives no orientation: the body keeps
    // the one it has.
    if (!IsNull(d)) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(enemy, &d, &up);
        MATH_tdst_Vector turned{};
        AI_EvalFunc_MATHVecLocalToGlobal_C(enemy, &local, &turned);
        AI_EvalFunc_DYNSpeedSet_C(enemy, &turned);
    }
    Vec(EnemyBrain_mv_Sight) = Sight(enemy);
    EnemyBrain_fn_SetWantedSight(enemy, &d, 0);
    Float(EnemyBrain_mf_TurnBoostTime) = 0.0f;
    Float(EnemyBrain_mf_TurnSpeed) = 0.0f;
}

void EnemyBrain_fn_SetTurnBoost(OBJ_tdst_GameObject* enemy, float seconds) {
    AI_ProcedureContext context(enemy);
    if (Enter()) Float(EnemyBrain_mf_TurnBoostTime) = seconds;
}

void EnemyBrain_fn_SetTurnSpeed(OBJ_tdst_GameObject* enemy, float speed) {
    AI_ProcedureContext context(enemy);
    if (Enter()) Float(EnemyBrain_mf_TurnSpeed) = speed;
}

// ------------------------------------------------------------------ cinematics
void EnemyBrain_fn_StoreCinematicRequest(OBJ_tdst_GameObject* enemy, const AI_Message* message) {
    // Only files the request; StartCinematic or StartTimedCinematic acts on it later, and a second
    // request overwrites the first. The action time is still a duration at this stage.
    AI_ProcedureContext context(enemy);
    if (!Enter() || !message) return;
    Int(EnemyBrain_mb_CinematicRequested) = 1;
    Float(EnemyBrain_mf_CinematicActionTime) = message->f_Value1;
    Int(EnemyBrain_mi_CinematicCode) = message->i_Param;
    Float(EnemyBrain_mf_CinematicFrequency) = message->f_Value2;
    Vec(EnemyBrain_mv_CinematicPosition) = message->st_Vector2;
    // A value that names no action number counts as none.
    const float x = message->st_Vector1.x;
    // Rounded to the nearest whole number, so 12.6 gives 13. The bound of 2.0e9 keeps the result
    // inside int32_t, which ends at 2147483647; infinities and NaN become -1.
    Int(EnemyBrain_mi_CinematicAction) =
        std::isfinite(x) && std::fabs(x) < 2.0e9f ? static_cast<int32_t>(std::lround(x)) : -1;
}

void EnemyBrain_fn_bIsNotInTimedCinematic(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (Enter()) *out = Int(EnemyBrain_mb_InTimedCinematic) == 0 ? 1 : 0;
}

void EnemyBrain_fn_StartCinematic(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    StopTurningAndMoving(enemy);
    if (Int(EnemyBrain_mi_Mode) == 2) {
        int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(enemy);
        if (action > 150) action -= 150;
        Int(EnemyBrain_mi_ResumeAction) = action;
    }
    EnemyBrain_fn_EnterCombatMode(enemy);
    PlayCinematicAction(enemy);
}

void EnemyBrain_fn_StartTimedCinematic(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    Int(EnemyBrain_mb_InTimedCinematic) = 1;
    // Turns the stored duration into an end time: 4 seconds asked for at time 100 become 104. A
    // second call for the same request would add the clock again.
    Float(EnemyBrain_mf_CinematicActionTime) += Now();
    StopTurningAndMoving(enemy);
    if (Int(EnemyBrain_mi_Mode) != 2) Int(EnemyBrain_mi_ResumeAction) = AI_EvalFunc_ACTCurrentActionGet_C(enemy);
    EnemyBrain_fn_EnterCombatMode(enemy);
    PlayCinematicAction(enemy);
}

// Lets the enemy decide for itself again. A saved action is resumed and its slot set to -1, so it
// isn't resumed twice; without one, the director's state and the link choose between action
// numbers 0 and 16.
void EnemyBrain_fn_EndCinematic(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    Int(EnemyBrain_mb_InTimedCinematic) = 0;
    Int(EnemyBrain_mb_DecisionAllowed) = 1;
    EnemyBrain_fn_StampReevaluation(enemy);
    const int32_t resume = Int(EnemyBrain_mi_ResumeAction);
    if (resume != -1) {
        EnemyBrain_fn_StartAction(enemy, resume, 0, 1);
        Int(EnemyBrain_mi_ResumeAction) = -1;
        return;
    }
    int32_t state = 0;
    if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_iGetStateValue(director, &state);
    int32_t waiting = 0;
    EnemyBrain_fn_bIsLinkWaiting(enemy, &waiting);
    int32_t code = -1;
    EnemyBrain_fn_iGetActionCode(enemy, &code, state == 0 && waiting == 0 ? 0 : 16);
    if (code != -1) EnemyBrain_fn_StartAction(enemy, code, 1, 0);
    if (!(Int(EnemyBrain_mi_ActionStatus) & 0x10000)) Int(EnemyBrain_mi_ActionStatus) = 0x8000000;
}

// ------------------------------------------------------------------ combat mode, death
void EnemyBrain_fn_EnterCombatMode(OBJ_tdst_GameObject* enemy) {
    // A dead enemy is refused, so a late call can't put it back into mode 2 or show a body that
    // Die has hidden. The calls at the end take away what an earlier state left running, such as
    // time segments and the pelvis pulse.
    AI_ProcedureContext context(enemy);
    if (!Enter() || Int(EnemyBrain_mb_Dead)) return;
    Int(EnemyBrain_mi_Mode) = 2;
    Int(EnemyBrain_mb_DecisionAllowed) = 1;
    AI_EvalFunc_OBJStatusFlag200000Set_C(enemy, 0);
    EnemyBrain_fn_ClearTimeSegments(enemy);
    EnemyBrain_fn_StopPelvisPulse(enemy);
    EnemyBrain_fn_StopNoiseSlots(enemy);
    EnemyBrain_fn_EndEffectFade(enemy);
}

// Starts the dying but leaves mb_Dead alone; Die sets that. The action number is the low 16 bits
// of the code, so 0x0100004A plays action 74.
void EnemyBrain_fn_StartDeathAction(OBJ_tdst_GameObject* enemy, int32_t code) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    int32_t dispatched = code;
    EnemyBrain_fn_DispatchBehavior(enemy, &dispatched, code);
    Int(EnemyBrain_mi_ActionStatus) = StatusOf(dispatched);
    EnemyBrain_fn_SetAction(enemy, code & 0xFFFF);
    Int(EnemyBrain_mi_KnockHits) = 0;
    Int(EnemyBrain_mi_Life) = 0;
    EnemyBrain_fn_ClearWeaponActive(enemy);
}

// Takes the enemy out of play: collision goes off, it is unregistered, and of tracks 0 to 4 only
// track 2 is given something to run, the corpse function, if the model has one. An instant death
// skips the hiding of the body.
void EnemyBrain_fn_Die(OBJ_tdst_GameObject* enemy, int32_t instant) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    // Set first, so that code reached from the calls below already finds the enemy dead and
    // EnterCombatMode refuses it.
    Int(EnemyBrain_mb_Dead) = 1;
    if (AI_EvalFunc_OBJIdentityFlagsTest_C(enemy, 4)) AI_EvalFunc_DYNGravitySet_C(enemy, &kNull);
    AI_EvalFunc_COLZDEActiveSet_C(enemy, 0, -1);
    AI_EvalFunc_COLCobFlagsSet_C(enemy, 0, -1);
    if (!Int(EnemyBrain_mb_KeepBody) && !instant) AI_EvalFunc_OBJStatusFlag200000Set_C(enemy, 1);
    AI_EvalFunc_MDFFlagSet_C(enemy, 6, -1, 1);
    EnemyBrain_fn_Unregister(enemy, instant);
    EnemyBrain_fn_DestroyEffectObjects(enemy);
    Int(EnemyBrain_mi_BehaviorKind) = 64;
    Int(EnemyBrain_mi_BehaviorState) = 64;
    Int(EnemyBrain_mi_SpecialState) = 6;
    // An instant death is dated 15 seconds back: at time 100 it is stored as 85, so a wait counted
    // from the death is that much further on.
    Float(EnemyBrain_mf_DeathTime) = instant ? Now() - 15.0f : Now();
    // The caller may itself be running on one of these tracks, as the slice death does on track 3.
    for (int32_t track : {3, 1, 0, 4}) AI_EvalFunc_AITrackClear_C(track);
    if (AI_Function* corpse = ModelFunction(g_refs.aul_Values[kCorpse])) {
        AI_EvalFunc_AITrackSet_C(2, corpse);
    } else {
        AI_EvalFunc_AITrackClear_C(2);
    }
}

// ------------------------------------------------------------------ slowed state
void EnemyBrain_fn_EnterSlowedState(OBJ_tdst_GameObject* enemy) {
    // The segments are reset first so that the two pushed here don't pile up on older ones, and
    // LeaveSlowedState undoes them by the same reset. The hit history and the active weapon are
    // cleared on the way in and not given back.
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    EnemyBrain_fn_ClearHitHistory(enemy);
    EnemyBrain_fn_ClearWeaponActive(enemy);
    EnemyBrain_fn_ResetTimeSegments(enemy);
    EnemyBrain_fn_PushTimeSegment(enemy, 1e8f, 0.1f);
    EnemyBrain_fn_PushTimeSegment(enemy, 0.1f, 0.1f);
    // mb_TimeSlowed keeps the effect from being triggered again when the state is entered twice;
    // the time segments are renewed all the same.
    if (Int(EnemyBrain_mb_SlowedFx) && Int(EnemyBrain_mb_TimeSlowed) == 0) {
        OBJ_tdst_GameObject* body = Live(Ref(EnemyBrain_mo_Body));
        EnemyBrain_fn_SetSlowFxParams(enemy, body, 1e8f);
        if (body) AI_EvalFunc_MDFPaletteFxTrigger_C(body, 0, 1);
        Int(EnemyBrain_mb_TimeSlowed) = 1;
    }
}

void EnemyBrain_fn_LeaveSlowedState(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    EnemyBrain_fn_ResetTimeSegments(enemy);
    if (Int(EnemyBrain_mb_SlowedFx)) {
        Int(EnemyBrain_mb_TimeSlowed) = 0;
        OBJ_tdst_GameObject* body = Live(Ref(EnemyBrain_mo_Body));
        EnemyBrain_fn_ClearSlowFxParams(enemy, body);
        if (body) AI_EvalFunc_MDFPaletteFxTrigger_C(body, 0, 4);
    }
}

// ------------------------------------------------------------------ side-step request
void EnemyBrain_fn_StoreSideStepRequest(OBJ_tdst_GameObject* enemy, const AI_Message* message) {
    // Taken only while mi_SpecialState is 0. The mode is switched on and the message copied before
    // the test, because Reached needs both; a request already met is dropped at once.
    AI_ProcedureContext context(enemy);
    if (!Enter() || !message) return;
    if (Int(EnemyBrain_mi_SpecialState) != 0) return;
    Int(EnemyBrain_mi_SightMode) = 1;
    std::memcpy(&Msg(EnemyBrain_mm_SideStepRequest), message, sizeof(AI_Message));
    if (Reached()) ClearSideStep();
}

void EnemyBrain_fn_bReachedLookAtPoint(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (Enter()) *out = Reached() ? 1 : 0;
}

void EnemyBrain_fn_UpdateSideStepRequest(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (Enter() && Reached()) ClearSideStep();
}

void EnemyBrain_fn_ClearSideStepRequest(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (Enter()) ClearSideStep();
}

// ------------------------------------------------------------------ spawner link
void EnemyBrain_fn_LeaveSpawner(OBJ_tdst_GameObject* enemy) {
    // Only the spawner is told here; mo_Spawner keeps its reference until ClearSpawner sets it to
    // 0.
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    if (OBJ_tdst_GameObject* spawner = Live(Ref(EnemyBrain_mo_Spawner)))
        Spawner_fn_ForgetChild(spawner, Ref(EnemyBrain_mo_Me));
}

// Busy means both that the spawner holds an actor and that its path is not free. A missing spawner
// or one that holds nobody counts as not busy.
void EnemyBrain_fn_bIsSpawnerBusy(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!Enter()) return;
    OBJ_tdst_GameObject* spawner = Live(Ref(EnemyBrain_mo_Spawner));
    if (!spawner) return;
    int32_t holds = 0;
    fn_bHoldsActor(spawner, &holds);
    if (!holds) return;
    int32_t free = 1;
    fn_bIsPathFree(spawner, &free);
    *out = free == 0 ? 1 : 0;
}

void EnemyBrain_fn_ClearSpawner(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (Enter()) Ref(EnemyBrain_mo_Spawner) = 0;
}

void EnemyBrain_fn_SetHeightBand(OBJ_tdst_GameObject* enemy, float low, float high) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    Float(EnemyBrain_mf_NodeBandLow) = low;
    Float(EnemyBrain_mf_NodeBandHigh) = high;
}

// ------------------------------------------------------------------ histories and counters
void EnemyBrain_fn_ResetTargetSpeedHistory(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* v) {
    // All five entries and the mean get the same value, so the mean matches the history at once
    // and older samples no longer weigh in it.
    AI_ProcedureContext context(enemy);
    if (!Enter() || !v) return;
    for (int32_t i = 0; i < 5; ++i) Elem<MATH_tdst_Vector>(EnemyBrain_mav_TargetSpeedHistory_Data, i) = *v;
    Vec(EnemyBrain_mv_MeanTargetSpeed) = *v;
}

void EnemyBrain_fn_ResetTargetOffsetHistory(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* v) {
    AI_ProcedureContext context(enemy);
    if (!Enter() || !v) return;
    for (int32_t i = 0; i < 5; ++i) Elem<MATH_tdst_Vector>(EnemyBrain_mav_TargetOffsetHistory_Data, i) = *v;
    Vec(EnemyBrain_mv_MeanTargetOffset) = *v;
    Float(EnemyBrain_mf_MeanTargetDistance) = Length(*v);
}

void EnemyBrain_fn_vGetMeanTargetSpeed(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(enemy);
    *out = kNull;
    if (Enter()) *out = Vec(EnemyBrain_mv_MeanTargetSpeed);
}

// Counts the calls since each of the kinds 0 to 2 last came up. With counters 4, 2, 0 and kind 1
// they become 5, 0, 1; a kind outside that range raises all three.
void EnemyBrain_fn_CountBehaviorKinds(OBJ_tdst_GameObject* enemy, int32_t kind) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    for (int32_t k = 0; k < 3; ++k) {
        int32_t& counter = Elem<int32_t>(EnemyBrain_mai_BehaviorsSince_Data, k);
        counter = k == kind ? 0 : counter + 1;
    }
}

void EnemyBrain_fn_fGetReevaluateDelay(OBJ_tdst_GameObject* enemy, float* out) {
    AI_ProcedureContext context(enemy);
    *out = 0.0f;
    if (!Enter()) return;
    const bool engaged = Int(EnemyBrain_mb_Engaged) != 0;
    AI_Function* combat = ModelFunction(g_refs.aul_Values[kCombat]);
    // Without the null test an empty track 2 would equal a combat function that the model doesn't
    // have.
    const bool fighting = combat && AI_gpst_CurrentInstance->apst_Tracks[2] == combat;
    float low, high;
    // An enemy that isn't engaged gets 2 to 4 while the combat function is on track 2 and 35 to 60
    // otherwise; an engaged one gets 35 to 40 or 25 to 40.
    if (!engaged) {
        low = fighting ? 2.0f : 35.0f;
        high = fighting ? 4.0f : 60.0f;
    } else {
        low = fighting ? 35.0f : 25.0f;
        high = 40.0f;
    }
    *out = AI_EvalFunc_MATHRandFloat_C(low, high);
}

void EnemyBrain_fn_ClearReevaluateDelay(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (Enter()) Float(EnemyBrain_mf_ReevaluateDelay) = 0.0f;
}

void EnemyBrain_fn_SendRumbleMessage(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    AI_Message m;
    AI_EvalFunc_MSGClear_C(&m);
    m.i_Type = 8;
    m.i_Id = 22;
    m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(Ref(EnemyBrain_mo_Me));
    m.st_Vector1 = {0.0f, 0.0f, 0.4f};
    m.f_Value1 = 2.0f;
    if (OBJ_tdst_GameObject* rumble = Live(g_refs.aul_Values[kRumble])) AI_EvalFunc_MSGSend_C(rumble, &m);
}

// Reports and no more: nothing is stopped or changed. The target is tested as a kept reference,
// not as a live object.
void EnemyBrain_fn_CheckAttackHasTarget(OBJ_tdst_GameObject* enemy, int32_t code) {
    AI_ProcedureContext context(enemy);
    if (Enter() && IsAttack(code) && Ref(EnemyBrain_mo_Target) == 0)
        AI_DiagError("AI Error: Attack Wanted in a BAD behavior. See an engineer");
}

// The stricter check: an attack is reported here with or without a target.
void EnemyBrain_fn_CheckNotAttack(OBJ_tdst_GameObject* enemy, int32_t code) {
    AI_ProcedureContext context(enemy);
    if (Enter() && IsAttack(code)) AI_DiagError("AI Error: Attack Wanted in a BAD behavior. See an engineer");
}
