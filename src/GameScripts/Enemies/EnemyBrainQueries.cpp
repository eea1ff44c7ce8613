/*
 * Answers the questions the enemy's decision code asks: what it sees, whether it can reach,
 * approach or attack its target, and whether it may move. Each function opens a procedure context
 * on the enemy and gives its answer through out, with a default when the variables are missing: 0
 * for most, 1 for EnemyBrain_fn_bCanMove, 0x800 for the select flags. The helpers at the top read
 * the variables of the current context, so they may be called only after ebd::HasVars has
 * succeeded. The reach and attack questions share the same conditions on layout slot, availability
 * and height band. Only EnemyBrain_fn_bPeriodicCheck writes an enemy variable here.
 */
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"

#include <cmath>

#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "GameScripts/Director/ActorDirectorTargetState.h"

using ebd::Elem;
using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

// The director object the enemy answers to (its spawner), when loaded.
OBJ_tdst_GameObject* DirectorObject() { return ebd::Live(Ref(EnemyBrain_mo_Spawner)); }

// Its mode; 0 also when there is none.
int32_t DirectorMode() {
    OBJ_tdst_GameObject* d = DirectorObject();
    // A spawner that is named but not loaded therefore counts as mode 0. In
    // EnemyBrain_fn_bCanEngage that holds the enemy to its leash, while an enemy with no spawner
    // at all is not held.
    if (!d) return 0;
    int32_t mode = 0;
    ActorDirector_fn_iGetMode(d, &mode);
    return mode;
}

// True while the link wait is set. The link flags are consulted in this code only while this
// holds.
bool Airborne() { return Int(EnemyBrain_mb_LinkWait) != 0; }
bool Held() { return Int(EnemyBrain_mi_HeldByActor) != 0; }

bool Unavailable(OBJ_tdst_GameObject* actor) {
    OBJ_tdst_GameObject* director = ebd::Director();
    // Without a director or an actor the answer is false, that is, available. A caller that needs
    // the director has to test for it separately, as EnemyBrain_fn_bShouldAttack does.
    if (!director || !actor) return false;
    int32_t r = 0;
    ActorDirector_fn_bIsActorUnavailable(director, &r, actor);
    return r != 0;
}

// The own height inside the band about the goal object's height (no goal
// object: outside).
bool InBand() {
    OBJ_tdst_GameObject* goal = ebd::Live(Ref(EnemyBrain_mo_NavNode));
    if (!goal) return false;
    const float z = ebd::Position(goal).z;
    const float h = Vec(EnemyBrain_mv_Position).z;
    // Both limits are offsets from the goal object's height and both ends count as inside. With
    // the object at 10 and offsets -1 and 2, heights from 9 to 12 pass.
    return z + Float(EnemyBrain_mf_NodeBandLow) <= h && h <= z + Float(EnemyBrain_mf_NodeBandHigh);
}

bool TeleportBusy(OBJ_tdst_GameObject* o) {
    int32_t r = 0;
    EnemyBrain_fn_bIsTeleportBusy(o, &r);
    return r != 0;
}

// Passes without a target, with any armour other than 0, or with a height difference of at most
// 2.0. No absolute value is taken, so a negative difference passes however large.
bool HeightAllows() {
    return Ref(EnemyBrain_mo_Target) == 0 || Float(EnemyBrain_mf_Armour) != 0.0f ||
           !(Float(EnemyBrain_mf_TargetHeightDiff) > 2.0f);
}

bool InReach(int32_t loose) {
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target || Held()) return false;
    const int32_t state = Int(EnemyBrain_mi_BehaviorState);
    // A nonzero loose makes the test stricter, not wider, as do states 11, 12 and 90: 0.5 comes
    // off the reach. With reach 3.0 and range 2.7 the test passes at d = 0 and fails at d = 0.5,
    // since 2.5 is below 2.7. The two reasons do not add up.
    const float d = loose || state == 11 || state == 12 || state == 90 ? 0.5f : 0.0f;
    return Float(EnemyBrain_mf_AttackReach) - d >= Float(EnemyBrain_mf_TargetRange) &&
           Int(EnemyBrain_mi_LayoutSlot) == 0 && !Unavailable(target) && InBand();
}

// The reach tests of the decision loops: the mean distance to the target
// against the attack reach with `extra` added to it.
bool WithinAttackRange(float extra) {
    // Unlike InReach, this measures by the mean distance and refuses an enemy in the zone rather
    // than a held one. A negative extra shortens the reach.
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target || Int(EnemyBrain_mb_InZone)) return false;
    return Float(EnemyBrain_mf_MeanTargetDistance) <= Float(EnemyBrain_mf_AttackReach) + extra &&
           Int(EnemyBrain_mi_LayoutSlot) == 0 && !Unavailable(target) && InBand();
}

// The amount the range questions take off the reach, in the same states in which InReach does so.
float StateSlack() {
    const int32_t state = Int(EnemyBrain_mi_BehaviorState);
    return state == 11 || state == 12 || state == 90 ? 0.5f : 0.0f;
}

// The attack test past its gate: the first attack reaching `a` decides.
bool AttackReaches(float a, float b, float c) {
    // Here a is a distance, b a height and c a roll, as the public callers pass them. All
    // conditions must hold; the cheap tests on the enemy's own variables come before the director
    // is asked.
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target) return false;
    if (!(Float(EnemyBrain_mf_AttackMinHeight) <= b && b <= Float(EnemyBrain_mf_AttackMaxHeight))) return false;
    // A positive product means the sight points along the direction away from the target. A right
    // angle gives 0 and still passes.
    if (ebd::Dot(Vec(EnemyBrain_mv_Sight), Vec(EnemyBrain_mv_AwayFromTargetDir)) > 0.0f) return false;
    bool some = false;
    // An attack slot with action 0 is empty and its reach is ignored. With a = 2.5 and reaches 2.0
    // and 3.0, the second slot settles it and the loop stops.
    for (int32_t i = 0; i < ebd::kAttackCount && !some; ++i)
        some = Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, i) != 0 &&
               Elem<float>(EnemyBrain_maf_AttackReach_Data, i) >= a;
    if (!some) return false;
    OBJ_tdst_GameObject* director = ebd::Director();
    // Stays 0 without a director, so the enemy can attack only while the director's layout finds
    // it for this target.
    int32_t held = 0;
    if (director) MatrixLayout_FindActor(director, &held, target, ebd::Live(Ref(EnemyBrain_mo_Me)));
    // Both comparisons are strict: a roll equal to the chance fails, and so does a distance equal
    // to the overall reach.
    return held && Float(EnemyBrain_mf_AttackChance) > c && a < Float(EnemyBrain_mf_AttackReach);
}

bool AttackInRange(float a, float b, float c) {
    OBJ_tdst_GameObject* target = ebd::Target();
    // This gate refuses a held enemy and needs the attack gate set. EnemyBrain_fn_bCanAttack puts
    // other conditions in front of the same AttackReaches test.
    if (!target || Held() || !Int(EnemyBrain_mi_AttackGate)) return false;
    return AttackReaches(a, b, c);
}

}  // namespace

void EnemyBrain_fn_GetSightVector(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(o);
    *out = {0.0f, 0.0f, 0.0f};
    if (!ebd::HasVars()) return;
    const MATH_tdst_Vector facing = Vec(EnemyBrain_mv_Sight);
    const float sight = Float(EnemyBrain_mf_OrderRange);
    // The enemy's own order range counts when ability bit 2 is set, when it has no spawner, or
    // when the director's mode is 0. A range of 20 gives 20 on the ground and 10 while airborne.
    if ((Int(EnemyBrain_mi_AbilityFlags) & 2) || Ref(EnemyBrain_mo_Spawner) == 0 || DirectorMode() == 0) {
        *out = ebd::Scale(facing, Airborne() ? sight * 0.5f : sight);
    } else if (Airborne()) {
        // Bit 0x80 wins over 0x40 when both are set. With neither, the vector stays null and the
        // enemy sees nothing during the link.
        const int32_t flags = Int(EnemyBrain_mi_LinkFlags);
        if (flags & 0x80)
            *out = ebd::Scale(facing, 100.0f);
        else if (flags & 0x40)
            *out = ebd::Scale(facing, sight * 0.5f);
    } else {
        *out = ebd::Scale(facing, 100.0f);
    }
}

void EnemyBrain_fn_GetSelectFlags(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0x800;
    if (!ebd::HasVars()) return;
    // Worked on in a copy, so the stored flags do not change. Stored flags 3 without a spawner
    // give 0x807. Under a director in another mode, with armour and without ability bit 2, bits 2
    // and 1 both go and 0x800 is left.
    int32_t flags = Int(EnemyBrain_mi_SelectFlags);
    if (Ref(EnemyBrain_mo_Spawner) == 0 || DirectorMode() == 0) {
        flags |= 4;
    } else {
        if (Float(EnemyBrain_mf_Armour) > 0.0f) flags &= ~2;
        if (!(Int(EnemyBrain_mi_AbilityFlags) & 2)) flags &= ~1;
    }
    *out = flags | 0x800;
}

void EnemyBrain_fn_bCanSee(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    // On the ground the answer is 1. Airborne it takes link flag 0x40 or 0x80, the same two that
    // give a sight vector under a director with a nonzero mode.
    if (!ebd::HasVars()) return;
    *out = !Airborne() || (Int(EnemyBrain_mi_LinkFlags) & 0xc0) ? 1 : 0;
}

void EnemyBrain_fn_bWantsNewTarget(OBJ_tdst_GameObject* o, int32_t* out, float chance) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars()) return;
    const int32_t state = Int(EnemyBrain_mi_BehaviorState);
    if (state == 13 || state == 14) return;
    // The lock holds only when it is both enabled and set; either one alone does not stop a change
    // of target.
    if (Int(EnemyBrain_mi_TargetLockEnabled) && Int(EnemyBrain_mi_TargetLocked)) return;
    if (Held() || Float(EnemyBrain_mf_NewTargetChance) < chance || !ebd::Target()) return;
    const MATH_tdst_Vector from = Vec(EnemyBrain_mv_AwayFromTarget);
    // Compares squared lengths, so the limit is a distance of 10. An offset of (6, 8, 0) gives
    // exactly 100 and passes; (6, 7, 0) gives 85 and is refused.
    if (ebd::Dot(from, from) < 100.0f) return;
    *out = 1;
}

void EnemyBrain_fn_bTargetInReach(OBJ_tdst_GameObject* o, int32_t* out, int32_t loose) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && InReach(loose) ? 1 : 0;
}

void EnemyBrain_fn_bShouldApproach(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars()) return;
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target || !(Int(EnemyBrain_mi_StateFlags) & 0x1000)) return;
    if (ebd::CinematicRuns() || Airborne() || Held() || Int(EnemyBrain_mi_LayoutSlot) != 0 || Unavailable(target))
        return;
    // The order range limits only an enemy without a spawner or with a director in mode 0. In
    // other modes the target may be at any distance.
    if (Ref(EnemyBrain_mo_Spawner) == 0 || DirectorMode() == 0) {
        const MATH_tdst_Vector d = ebd::Sub(Vec(EnemyBrain_mv_TargetPosition), Vec(EnemyBrain_mv_Position));
        if (std::sqrt(ebd::Dot(d, d)) > Float(EnemyBrain_mf_OrderRange)) return;
    }
    *out = InBand() ? 1 : 0;
}

void EnemyBrain_fn_bCanEngage(OBJ_tdst_GameObject* o, int32_t* out, OBJ_tdst_GameObject* actor, int32_t count) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars() || !actor || Int(EnemyBrain_mb_Dead)) return;
    const MATH_tdst_Vector d = ebd::Sub(ebd::Position(actor), Vec(EnemyBrain_mv_Position));
    // The leash applies only to an enemy that has a spawner in mode 0, and it is measured to the
    // actor asked about, not to the current target.
    const bool far = std::sqrt(ebd::Dot(d, d)) > Float(EnemyBrain_mf_LeashDistance) &&
                     Ref(EnemyBrain_mo_Spawner) != 0 && DirectorMode() == 0;
    if (far || count != 0) return;
    // HeightAllows looks at the stored target and its height difference, not at actor, so the two
    // can concern different objects.
    if (ebd::CinematicRuns() || Airborne() || Held() || Unavailable(actor) || !HeightAllows()) return;
    *out = InBand() ? 1 : 0;
}

void EnemyBrain_fn_bLayoutBeyondTarget(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars() || TeleportBusy(o) || Int(EnemyBrain_mi_LayoutSlot) == -1) return;
    const MATH_tdst_Vector layout = Vec(EnemyBrain_mv_LayoutDestination);
    // A null destination stands for no place to go to, so a place exactly at the world's origin
    // would count as none.
    if (ebd::IsZero(layout)) return;
    *out = 1;
    // The answer stays 1 unless the enemy is already well placed: no event pending, turned enough
    // to the target and in the shortened reach. Only then does the side decide. InReach needs
    // layout slot 0, so any other slot keeps the 1.
    if (Int(EnemyBrain_mi_EventPending) == 0 && Float(EnemyBrain_mf_TargetDot) >= 0.825467f && InReach(1)) {
        // A place or position on the target has no side: the null direction
        // answers 0.
        const MATH_tdst_Vector t = Vec(EnemyBrain_mv_TargetPosition);
        const MATH_tdst_Vector a = ebd::Normalised(ebd::Sub(layout, t));
        const MATH_tdst_Vector b = ebd::Normalised(ebd::Sub(Vec(EnemyBrain_mv_Position), t));
        *out = ebd::Dot(a, b) < 0.0f ? 1 : 0;
    }
}

void EnemyBrain_fn_bShouldReposition(OBJ_tdst_GameObject* o, int32_t* out, float, float) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars() || TeleportBusy(o) || Int(EnemyBrain_mi_LayoutSlot) == -1) return;
    const MATH_tdst_Vector layout = Vec(EnemyBrain_mv_LayoutDestination);
    if (ebd::IsZero(layout)) return;
    // The reverse of the usual gate: a bad approach or a set sight mode is reason enough to move,
    // before reach is looked at. The two unnamed float parameters play no part.
    if (Int(EnemyBrain_mi_SightMode) != 0 || Float(EnemyBrain_mf_SlotApproachDot) < 0.825467f) {
        *out = 1;
        return;
    }
    int32_t in_range = 0;
    // Margin 1 takes 0.5 off the reach in whatever state the enemy is, so it must be clearly
    // inside before it may stay. A nonzero layout slot also fails here and leads to a move.
    EnemyBrain_fn_bIsInAttackRange(o, &in_range, 1);
    if (!in_range) {
        *out = 1;
        return;
    }
    // The place lies beyond the target: a null direction has no side.
    const MATH_tdst_Vector t = Vec(EnemyBrain_mv_TargetPosition);
    // Both directions start at the target. With the target at the origin and the enemy at (2,0,0),
    // a place at (-3,0,0) gives -1 and the answer 1; a place at (4,0,0) gives 1 and the answer 0.
    const MATH_tdst_Vector a = ebd::Normalised(ebd::Sub(layout, t));
    const MATH_tdst_Vector b = ebd::Normalised(ebd::Sub(Vec(EnemyBrain_mv_Position), t));
    *out = ebd::Dot(a, b) < 0.0f ? 1 : 0;
}

void EnemyBrain_fn_bShouldAttack(OBJ_tdst_GameObject* o, int32_t* out, const MATH_tdst_Vector* point, float limit) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars() || !Int(EnemyBrain_mi_Active) || (Int(EnemyBrain_mi_AbilityFlags) & 0x400)) return;
    const int32_t n = ebd::ActionNumber(Int(EnemyBrain_mi_ActionRequest));
    // While one of these actions is requested no new attack may start.
    if (n == 23 || n == 24 || n == 27 || n == 28 || n == 25 || n == 46 || n == 84 || n == 96 || n == 122) return;
    const int32_t state = Int(EnemyBrain_mi_BehaviorState);
    if (TeleportBusy(o) || state == 13 || state == 14) return;
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target || Int(EnemyBrain_mi_LayoutSlot) != 0 || Unavailable(target)) return;
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return;
    int32_t free_slots = 0;
    // The director counts the free slots for this target and is told which enemy asks. With none
    // free the cooldown no longer matters.
    ActorDirector_fn_iCountFreeAttackerSlots(director, &free_slots, target, ebd::Live(Ref(EnemyBrain_mo_Me)));
    if (free_slots <= 0) return;
    int32_t ready = 0;
    ActorDirector_fn_bAttackCooldownOver(director, &ready, target);
    const float direct = Float(EnemyBrain_mf_DirectAttackRange);
    // With a direct range above limit the answer rests on the cooldown alone and point is not
    // read. A range of 0 turns this route off.
    if (direct > 0.0f && direct > limit && Int(EnemyBrain_mi_DirectAttack) == 0) {
        *out = ready ? 1 : 0;
        return;
    }
    // From 8.5 away the cooldown alone decides. Nearer, the layout destination must also lie more
    // than 1.5 above the enemy: with point 5 away, heights of 3 and 1 differ by 2 and pass. point
    // must be valid, since this path depends on the enemy's state.
    const MATH_tdst_Vector d = ebd::Sub(*point, Vec(EnemyBrain_mv_Position));
    if (std::sqrt(ebd::Dot(d, d)) >= 8.5f)
        *out = ready ? 1 : 0;
    else
        *out = ready && Vec(EnemyBrain_mv_LayoutDestination).z - Vec(EnemyBrain_mv_Position).z > 1.5f ? 1 : 0;
}

void EnemyBrain_fn_bCanAttackFromHere(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars() || !Int(EnemyBrain_mi_AttackFromHereGate)) return;
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target || Held()) return;
    // The full bonus is added in every state: reach 3 with bonus 1 accepts a range up to and
    // including 4.
    if (Float(EnemyBrain_mf_ReachBonus) + Float(EnemyBrain_mf_AttackReach) < Float(EnemyBrain_mf_TargetRange)) return;
    if (Int(EnemyBrain_mi_LayoutSlot) != 0 || Unavailable(target) || !HeightAllows()) return;
    *out = InBand() ? 1 : 0;
}

void EnemyBrain_fn_bAttackInRange(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height, float chance) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && AttackInRange(distance, height, chance) ? 1 : 0;
}

void EnemyBrain_fn_bCanAttackWithBits(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height,
                                      float chance) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars()) return;
    OBJ_tdst_GameObject* global = ebd::GlobalObject();
    int32_t flag = 0;
    // Without the global object the flag stays 0 and the answer is no.
    if (global) Global_fn_bTestGameFlags(global, &flag, 1);
    if (!flag || !AttackInRange(distance, height, chance)) return;
    // Any filled attack slot with flag bit 1 will do; it need not be the one that met the distance
    // in AttackInRange.
    for (int32_t i = 0; i < ebd::kAttackCount; ++i) {
        if (Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, i) != 0 &&
            (Elem<int32_t>(EnemyBrain_mai_AttackFlags_Data, i) & 1)) {
            *out = 1;
            return;
        }
    }
}

void EnemyBrain_fn_bCanMove(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 1;
    // Missing variables and the airborne state both leave the answer at 1, so the wall test below
    // concerns only an enemy on the ground.
    if (!ebd::HasVars() || Airborne()) return;
    if (TeleportBusy(o)) {
        *out = 0;
        return;
    }
    const int32_t cell = Int(EnemyBrain_mi_WaypointCell);
    // A wall in front stops the enemy only if it has no path, or if its waypoint cell has both
    // bits of 0x18 or bit 0x20. On a path with cell 0x08 it may go on; with 0x18 it may not.
    if (Int(EnemyBrain_mi_IgnoreFrontWall) == 0 && (Int(EnemyBrain_mi_CellFront) & 0x20) &&
        (Int(EnemyBrain_mi_PathIndex) == -1 || (cell & 0x18) == 0x18 || (cell & 0x20)))
        *out = 0;
}

void EnemyBrain_fn_bFreeAheadWhileFalling(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars() || !Int(EnemyBrain_mi_FallAheadGate) || !(Int(EnemyBrain_mi_StateFlags) & 0x400000)) return;
    const int32_t state = Int(EnemyBrain_mi_BehaviorState);
    if (state == 150 || state == 14 || Int(EnemyBrain_mi_SpecialState) != 0) return;
    // Airborne, the cell in front is not looked at. On the ground any bit in it counts as blocked,
    // not just the 0x20 that EnemyBrain_fn_bCanMove tests.
    if (Airborne()) {
        *out = 1;
        return;
    }
    *out = Int(EnemyBrain_mi_CellFront) == 0 && !TeleportBusy(o) ? 1 : 0;
}

void EnemyBrain_fn_bIsRecovering(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars() || !Airborne()) return;
    const int32_t flags = Int(EnemyBrain_mi_LinkFlags);
    // The times of all set bits add up: 0x400 with 0x1000 gives 10. With no bit set t is 0 and the
    // answer is 0 even at the moment the link begins.
    float t = 0.0f;
    if (flags & 0x400) t += 2.0f;
    if (flags & 0x800) t += 5.0f;
    if (flags & 0x1000) t += 8.0f;
    if (flags & 0x2000) t += 11.0f;
    *out = ebd::Now() - Float(EnemyBrain_mf_LinkTime) < t ? 1 : 0;
}

void EnemyBrain_fn_bPeriodicCheck(OBJ_tdst_GameObject* o, int32_t* out, float x) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars()) return;
    float& last = Float(EnemyBrain_mf_LastCheckTime);
    // The time is restarted only when both tests pass, so a failed roll can be tried again at the
    // next call instead of waiting for another period.
    if (AI_EvalFunc_TIMEElapsed_C(last, Float(EnemyBrain_mf_CheckPeriod)) && Float(EnemyBrain_mf_CheckThreshold) > x) {
        last = ebd::Now();
        *out = 1;
    }
}

void EnemyBrain_fn_bRecentlyChecked(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && ebd::Now() - Float(EnemyBrain_mf_LastSecondTime) < 1.0f ? 1 : 0;
}

void EnemyBrain_fn_bRecentCharContact(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars()) return;
    // A time of 0 means no contact, as EnemyBrain_fn_ClearContactTimes leaves it. Without that
    // test a cleared contact would count as recent while the clock is still below 1.
    const float at = Float(EnemyBrain_mf_CharContactTime);
    *out = at != 0.0f && ebd::Now() - at < 1.0f ? 1 : 0;
}

void EnemyBrain_fn_bValueAbove(OBJ_tdst_GameObject* o, int32_t* out, float x) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && Float(EnemyBrain_mf_ValueThreshold) > x ? 1 : 0;
}

void EnemyBrain_fn_bIsDefeated(OBJ_tdst_GameObject* o, int32_t* out, float x) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!ebd::HasVars()) return;
    // With life counted, knock hits left over keep the enemy undefeated: 2 hits and life 0 give 0.
    // Otherwise only an x of exactly 1000 can give 1, and only while the enemy is not ready to
    // act.
    if (Int(EnemyBrain_mb_LifeCounts))
        *out = Int(EnemyBrain_mi_KnockHits) + Int(EnemyBrain_mi_Life) == 0 ? 1 : 0;
    else
        *out = x == 1000.0f && Int(EnemyBrain_mb_ActReady) == 0 ? 1 : 0;
}

void EnemyBrain_fn_bBlockFacesTarget(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && Int(EnemyBrain_mb_ActReady) && Int(EnemyBrain_mi_PelvisModifiers) == 0 &&
                   ebd::Dot(Vec(EnemyBrain_mv_Sight), Vec(EnemyBrain_mv_TargetFacing)) < 0.0f
               ? 1
               : 0;
}

// Needs no variable block: it goes by the object's current action and whether its layer has ended.
void EnemyBrain_fn_bInAction51(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = AI_EvalFunc_ACTCurrentActionGet_C(o) == 51 && !ebd::LayerEnded(o) ? 1 : 0;
}

void EnemyBrain_fn_bIsLifeless(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && Int(EnemyBrain_mi_Life) == 0 ? 1 : 0;
}

void EnemyBrain_fn_bIsInAttackRange(OBJ_tdst_GameObject* o, int32_t* out, int32_t margin) {
    AI_ProcedureContext context(o);
    *out = 0;
    // With reach 3 and mean distance 2.8, margin 0 passes in an ordinary state, but margin 1 or
    // state 11 shortens the reach to 2.5 and fails.
    if (!ebd::HasVars()) return;
    *out = WithinAttackRange(-(margin ? 0.5f : StateSlack())) ? 1 : 0;
}

void EnemyBrain_fn_bIsNearAttackRange(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    // The bonus widens the reach and the state slack narrows it again: reach 3 with bonus 1
    // accepts up to 4, or 3.5 in states 11, 12 and 90.
    if (!ebd::HasVars()) return;
    *out = WithinAttackRange(Float(EnemyBrain_mf_ReachBonus) - StateSlack()) ? 1 : 0;
}

void EnemyBrain_fn_bCanAttack(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height, float roll) {
    AI_ProcedureContext context(o);
    *out = 0;
    // Being held does not matter to this gate; it asks about the zone and attack readiness
    // instead, then leaves the rest to AttackReaches.
    if (!ebd::HasVars() || !ebd::Target() || Int(EnemyBrain_mb_InZone) || !Int(EnemyBrain_mb_AttackReady)) return;
    *out = AttackReaches(distance, height, roll) ? 1 : 0;
}
