/*
 * Keeps two meters in the enemy's variables, one for acting and one for attacking, and derives a
 * ready flag from each; it also times the switch in and out of the engaged stance. The facing
 * class sets bonuses, the rate updates turn bonuses into meter rates, and the Add functions put
 * one rate on a meter at each period tick. The two meters are read differently: the act meter must
 * reach 100, while the attack meter shortens the delay since the last attack. The accessors take
 * no object, so a function opens its context on the enemy and checks the variable buffer before it
 * touches a value.
 */
#include "GameScripts/Enemies/EnemyBrainReadiness.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"

using namespace enemybrain;

namespace {

enum : int { kAttackPlay, kCombat, kCount };
// The order must match the enum above, because TrackRuns uses the enum value as index into the
// resolved references.
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Function, EnemyBrain_C_Key_trk_AttackPlay},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Combat},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }

// Compares the function now set on the track with the one the key resolves to in this model. The
// null test comes first so that an empty track does not count as running a function the model
// lacks.
bool TrackRuns(int track, int ref) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    AI_Function* f = ModelFunction(g_refs.aul_Values[ref]);
    return f && AI_gpst_CurrentInstance->apst_Tracks[track] == f;
}

// Both arguments are variable indices, not times; the values are read here.
bool Passed(int32_t start, int32_t length) { return AI_EvalFunc_TIMEElapsed_C(Float(start), Float(length)) != 0; }

// A meter that reached 100 goes on from its remainder.
void Wrap(int32_t meter) {
    // Runs before the next rate is added, so a full meter stays readable until the following tick.
    // At 105 the enemy is ready; the next tick wraps to 5, adds a rate of 10 and gives 15, which
    // is not ready.
    float& m = Float(meter);
    if (m >= 100.0f) m = std::fmod(m, 100.0f);
}

float NewDelay(OBJ_tdst_GameObject* enemy) {
    float delay = 0.0f;
    EnemyBrain_fn_fGetReevaluateDelay(enemy, &delay);
    return delay;
}

// The rest behaviour when the stance changes by choice.
void StartRestBehaviour(OBJ_tdst_GameObject* enemy) {
    int32_t state = 0;
    ActorDirector_fn_iGetStateValue(ebd::Director(), &state);
    int32_t waiting = 0;
    EnemyBrain_fn_bIsLinkWaiting(enemy, &waiting);
    // The conditional binds last, so either a nonzero director state or a waiting link picks 16,
    // and 0 needs both to be absent.
    const int32_t rest = state != 0 || waiting ? 16 : 0;
    int32_t code = -1;
    EnemyBrain_fn_iGetActionCode(enemy, &code, rest);
    int32_t current = code;
    EnemyBrain_fn_DispatchBehavior(enemy, &current, code);
    // Keeps just the top byte of what the dispatch left in current; the lower 24 bits are dropped.
    Int(EnemyBrain_mi_ActionStatus) = int32_t(uint32_t(current) & 0xff000000u);
}

}  // namespace

// The checks form a priority list: the first that applies sets the flag and returns, and the meter
// is reached when none did. Moving a check changes which condition wins, for example
// reinforcements beat a director block because they are asked first.
void EnemyBrain_fn_UpdateActReadiness(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    int32_t& ready = Int(EnemyBrain_mb_ActReady);
    int32_t reserve = 0;
    EnemyBrain_fn_bHasReinforcements(enemy, &reserve);
    if (reserve) {
        ready = 1;
        return;
    }
    if (Ref(EnemyBrain_mo_Target) == 2) {
        ready = 0;
        return;
    }
    OBJ_tdst_GameObject* director = ebd::Director();
    int32_t owner = 0, blocked = 0;
    ActorDirector_fn_bIsTimeEffectOwner(director, &owner, enemy);
    ActorDirector_fn_bIsActionBlocked(director, &blocked);
    // With a base of zero, just the reinforcement answer above can still raise the flag.
    if (Int(EnemyBrain_mi_SpecialState) || owner || blocked || Float(EnemyBrain_mf_ActMeterBase) == 0.0f) {
        ready = 0;
        return;
    }
    if (Int(EnemyBrain_mi_AbilityFlags) & 0x20000) {
        ready = 1;
        return;
    }
    if (TrackRuns(3, kAttackPlay)) {
        ready = 0;
        return;
    }
    if (AI_EvalFunc_ACTNextItemFlagsTest_C(enemy, 0x8000)) {
        ready = 1;
        return;
    }
    if (Int(EnemyBrain_mi_TimeSegmentCount) >= 1 || !Passed(EnemyBrain_mf_ActPauseTime, EnemyBrain_mf_ActPause)) {
        ready = 0;
        return;
    }
    // Reached after the pause has run out, so a pause still running keeps its start time.
    Float(EnemyBrain_mf_ActPauseTime) = 0.0f;
    // A freshly hurt enemy may answer at once.
    if (!Passed(EnemyBrain_mf_HurtTime, EnemyBrain_mf_HurtRecovery)) {
        // Returning before the tick leaves the act meter standing still during hurt recovery. The
        // attack side treats the same recovery the other way and clears its flag.
        ready = 1;
        return;
    }
    // Between two ticks nothing is written, so the flag keeps the value it last got.
    if (Passed(EnemyBrain_mf_ActMeterTickTime, EnemyBrain_mf_ActMeterPeriod)) {
        Wrap(EnemyBrain_mf_ActMeter);
        EnemyBrain_fn_AddActMeter(enemy);
        ready = Float(EnemyBrain_mf_ActMeter) >= 100.0f ? 1 : 0;
        Float(EnemyBrain_mf_ActMeterTickTime) = Now();
    }
}

// Adds one tick's rate without an upper bound; the readiness update wraps the meter before it
// calls this.
void EnemyBrain_fn_AddActMeter(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (BrainVars()) Float(EnemyBrain_mf_ActMeter) += Float(EnemyBrain_mf_ActMeterRate);
}

// While one of the conditions below fails, the flag is 0 and the meter neither fills nor empties,
// so it resumes from its old value.
void EnemyBrain_fn_UpdateAttackReadiness(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    int32_t& ready = Int(EnemyBrain_mb_AttackReady);
    if (!Int(EnemyBrain_mb_AttackMeterOn) || Ref(EnemyBrain_mo_Target) == 0 || Int(EnemyBrain_mi_SpecialState) ||
        Int(EnemyBrain_mi_LayoutSlot) != 0 || !TrackRuns(2, kCombat) ||
        !Passed(EnemyBrain_mf_HurtTime, EnemyBrain_mf_HurtRecovery)) {
        ready = 0;
        return;
    }
    if (!Passed(EnemyBrain_mf_AttackMeterTickTime, EnemyBrain_mf_AttackMeterPeriod)) return;
    Wrap(EnemyBrain_mf_AttackMeter);
    EnemyBrain_fn_AddAttackMeter(enemy);
    float pressure = 0.0f;
    ActorDirector_fn_fGetAttackPressure(ebd::Director(), &pressure, AI_pst_LiveObject(Ref(EnemyBrain_mo_Target)),
                                        Int(EnemyBrain_mi_TargetAttackValue));
    const float base = Float(EnemyBrain_mf_BaseAttackDelay);
    // Each meter point takes 0.02 s off the base delay and the pressure takes off its share of the
    // base. With base 4, meter 50 and pressure 0.25 this is 4 - 1 - 1 = 2 s since the last attack.
    // The lower bound of 0 stops high pressure from giving a negative delay.
    const float delay = std::max(0.0f, base - 0.02f * Float(EnemyBrain_mf_AttackMeter) - pressure * base);
    ready = AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_LastAttackTime), delay) ? 1 : 0;
    // Stamped with the present time, not the old stamp plus the period, so a late call moves the
    // following ticks back too.
    Float(EnemyBrain_mf_AttackMeterTickTime) = Now();
}

void EnemyBrain_fn_AddAttackMeter(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (BrainVars()) Float(EnemyBrain_mf_AttackMeter) += Float(EnemyBrain_mf_AttackMeterRate);
}

// The kept class is read here but not written, so the caller has to store the class it gets in
// *out; until then the same facing applies its parameters again.
void EnemyBrain_fn_ClassifyFacing(OBJ_tdst_GameObject* enemy, int32_t* out, const MATH_tdst_Vector* target_sight,
                                  const MATH_tdst_Vector* away) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars() || !target_sight || !away) return;
    const MATH_tdst_Vector& a = *target_sight;
    const MATH_tdst_Vector& b = *away;
    const float dot = Dot(a, b);
    // For horizontal unit vectors the dot is the cosine and this the sine of the angle between
    // them. Sight (1,0) with away (0.8,0.6) gives dot 0.8 and cz 0.6, class 1; away (0,1) gives
    // dot 0, class 2; away (-1,0) gives dot -1, class 3.
    const float cz = a.x * b.y - a.y * b.x;
    const bool level = -0.785398f <= cz && cz <= 0.785398f;
    int32_t facing = 0;
    if (dot >= 0.707107f && level) {
        facing = 1;
    } else if (dot < -0.707107f && level) {
        facing = 3;
    } else if (-0.707107f <= dot && dot <= 0.707107f) {
        facing = 2;
    }
    // Class 0 remains when the dot is beyond the side range but the cross test failed, as longer
    // vectors can cause; the old parameters then stay in force.
    if (facing == 0 || facing == Int(EnemyBrain_mi_FacingClass)) return;
    *out = facing;
    // These tables hold variable indices in the order front, side, back, so the class less 1
    // selects the entry.
    const int32_t act_bonus[] = {EnemyBrain_mf_ActBonusFront, EnemyBrain_mf_ActBonusSide, EnemyBrain_mf_ActBonusBack};
    const int32_t damage[] = {EnemyBrain_mf_DamageFront, EnemyBrain_mf_DamageSide, EnemyBrain_mf_DamageBack};
    const int32_t attack_bonus[] = {EnemyBrain_mf_AttackBonusFront, EnemyBrain_mf_AttackBonusSide,
                                    EnemyBrain_mf_AttackBonusBack};
    const int32_t i = facing - 1;
    Float(EnemyBrain_mf_FacingBonusAct) = Int(EnemyBrain_mi_BehaviorKind) == 512 ? Float(act_bonus[i]) : 0.0f;
    Float(EnemyBrain_mf_AttackDamage) = Float(damage[i]);
    Float(EnemyBrain_mf_FacingBonusAttack) = Float(attack_bonus[i]);
    // The meters add the stored rates, not the bonuses, so the rates must be rebuilt after the
    // bonuses change.
    EnemyBrain_fn_UpdateActMeterRate(enemy);
    EnemyBrain_fn_UpdateAttackMeterRate(enemy);
}

void EnemyBrain_fn_UpdateActMeterRate(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    // The bound at 0 means a large negative bonus can halt the meter but not drain it: base 5 with
    // bonus -8 gives 0.
    if (BrainVars())
        Float(EnemyBrain_mf_ActMeterRate) =
            std::max(0.0f, Float(EnemyBrain_mf_ActMeterBase) + Float(EnemyBrain_mf_FacingBonusAct));
}

void EnemyBrain_fn_UpdateAttackMeterRate(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (BrainVars())
        Float(EnemyBrain_mf_AttackMeterRate) =
            std::max(0.0f, Float(EnemyBrain_mf_AttackMeterBase) + Float(EnemyBrain_mf_FacingBonusAttack));
}

void EnemyBrain_fn_UpdateEventFlags(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    const int32_t flags = Int(EnemyBrain_mi_EventFlags);
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(EnemyBrain_mo_Target));
    // A missing target makes the flags stale at once, which also keeps the report test below from
    // running on a null object.
    bool stale = AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_EventFlagsTime), 3.0f) || !target;
    // Within the three seconds, a target that passes the report test drops the flags early if
    // 0x40000000 is set without 0x8000000.
    if (!stale && AI_EvalFunc_COLReportTest_C(target, 64))
        stale = (flags & 0x40000000) && !(flags & 0x8000000);
    if (!stale) return;
    Int(EnemyBrain_mi_EventFlags) = 0;
    Float(EnemyBrain_mf_EventFlagsTime) = Now();
    Int(EnemyBrain_mi_EventCounterCount) = 0;
}

void EnemyBrain_fn_bTestEventFlags(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t mask) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    // All bits of the mask must be set: flags 2 against mask 6 give 0. A mask of 0 gives 1.
    if (BrainVars()) *out = (Int(EnemyBrain_mi_EventFlags) & mask) == mask ? 1 : 0;
}

void EnemyBrain_fn_Reevaluate(OBJ_tdst_GameObject* enemy, int32_t choose, int32_t mode) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    if (ebd::CinematicRuns() || !Int(EnemyBrain_mb_ReevaluateOn) || Int(EnemyBrain_mb_NoReevaluate)) return;
    // Mode 2 is resolved to 0 or 1 here, since the branches below know just those two.
    if (mode == 2) {
        if (Int(EnemyBrain_mi_SpecialState)) {
            mode = 1;
        } else if (Int(EnemyBrain_mb_OnSpecialGround) == 1) {
            mode = 0;
        } else {
            int32_t in_range = 0;
            EnemyBrain_fn_bIsInAttackRange(enemy, &in_range, 0);
            mode = in_range ? 0 : 1;
        }
    }
    // EnemyBrain_mf_ReappearDelay holds the start time of the wait, not a length. Returning here
    // leaves it untouched, so the wait goes on.
    if (!Passed(EnemyBrain_mf_ReappearDelay, EnemyBrain_mf_ReevaluateDelay)) return;
    const bool engaged = Int(EnemyBrain_mb_Engaged) != 0;
    if (engaged && mode == 1) {
        Int(EnemyBrain_mb_Engaged) = 0;
        Float(EnemyBrain_mf_ReevaluateDelay) = NewDelay(enemy);
        if (choose) {
            StartRestBehaviour(enemy);
            EnemyBrain_fn_SetAction(enemy, 113);
        }
        EnemyBrain_fn_UpdateEngagedModifiers(enemy);
    } else if (!engaged && mode == 0) {
        if (choose) {
            StartRestBehaviour(enemy);
            EnemyBrain_fn_SetAction(enemy, 114);
        }
        // Raised after the rest behaviour and action have started, so those run with the flag at
        // 0, just as they do when leaving the stance. The new delay is drawn after the flag
        // changes in both directions.
        Int(EnemyBrain_mb_Engaged) = 1;
        Float(EnemyBrain_mf_ReevaluateDelay) = NewDelay(enemy);
        EnemyBrain_fn_UpdateEngagedModifiers(enemy);
    } else {
        // The stance already fits, yet a new delay is drawn and stamped below, so the next check
        // waits its full length.
        Float(EnemyBrain_mf_ReevaluateDelay) = NewDelay(enemy);
    }
    Float(EnemyBrain_mf_ReappearDelay) = Now();
}

void EnemyBrain_fn_RestartReevaluation(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !Int(EnemyBrain_mb_ReevaluateOn)) return;
    if (Int(EnemyBrain_mb_Engaged)) {
        EnemyBrain_fn_ClearReevaluateDelay(enemy);
        // With choose 0 the stance is left without a rest behaviour or action 113. Reevaluate
        // still applies its own conditions, so a running cinematic leaves the stance as it is.
        EnemyBrain_fn_Reevaluate(enemy, 0, 1);
    } else {
        Float(EnemyBrain_mf_ReappearDelay) = Now();
    }
    Float(EnemyBrain_mf_ReevaluateDelay) = NewDelay(enemy);
}

// Pushes the next check back by the current delay without drawing a new one or touching the
// stance.
void EnemyBrain_fn_StampReevaluation(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (BrainVars() && Int(EnemyBrain_mb_ReevaluateOn)) Float(EnemyBrain_mf_ReappearDelay) = Now();
}
