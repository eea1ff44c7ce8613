/*
 * Decides when the holders of a target's slots may strike, and keeps the timers, scores and wave
 * state behind that decision in the director's variable block. Each procedure reaches the block
 * through Vars and leaves early, with its output at the default, when the block does not fit. In
 * the ordinary path a holder's slot is flagged ready, MatrixLayout_FindActor picks the best-scored
 * one, MatrixLayout_StartAttackTimer records the attack, and UpdateTimers later frees the timer
 * and recomputes the permission. The wave attack is a state machine that advances over successive
 * calls and shares the same slots and permission. Its slot index is only meaningful while the
 * holders stay put, so procedures that free slots also reset the wave.
 */
#include "GameScripts/Director/ActorDirectorAttacks.h"

#include <cmath>

#include "GameScripts/Director/ActorDirectorAccess.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Enemies/EnemyBrainHurt.h"
#include "GameScripts/Enemies/EnemyBrainInteractions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace actordirector;

namespace {

// Added to a timer's stored time before UpdateTimers frees it. MatrixLayout_SetSlotTimes subtracts
// the same constant, so both must keep using one value or its pause would end at the wrong moment.
constexpr float kRecoveryTime = 1.75f;
constexpr float kNear = 4.0f;

float Distance(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    MATH_tdst_Vector pa{}, pb{};
    AI_EvalFunc_OBJPosGet_C(a, &pa);
    AI_EvalFunc_OBJPosGet_C(b, &pb);
    const float dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Holder 0 is what marks a slot as empty. ClaimTime is left as it was, which does no harm while
// the slot is empty because ActorDirector_fn_ReleaseStaleSlots skips empty slots.
void FreeSlot(const Vars& d, int32_t s, int32_t t) {
    d.Holder(s, t) = 0;
    d.Score(s, t) = 0;
    d.Ready(s, t) = 0;
    d.ReadyTime(s, t) = 0.0f;
}

// Slot -1 tells state 1 of ActorDirector_fn_UpdateWaveAttack that no slot has been chosen yet, so
// it searches for one instead of moving on from an old index.
void ResetWave(const Vars& d) {
    d.I(ActorDirector_mi_WaveState) = 0;
    d.I(ActorDirector_mi_WaveSlot) = -1;
    d.I(ActorDirector_mi_WaveCount) = 0;
}

// A holder that counts: set, not the director's reservation.
bool RealHolder(const Vars& d, uint32_t holder) { return holder != 0 && !Same(holder, d.SelfRef()); }

// Counts holders at a distance of 4 or less, the limit included. A holder only has to exist: one
// that is not active still counts, while empty slots and the director's reservations do not. A
// target that has gone gives 0.
int32_t HoldersNear(const Vars& d, int32_t t) {
    OBJ_tdst_GameObject* target = Live(d.Target(t));
    if (!target) return 0;
    int32_t n = 0;
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
        const uint32_t holder = d.Holder(s, t);
        if (!RealHolder(d, holder)) continue;
        if (OBJ_tdst_GameObject* o = Live(holder); o && Distance(o, target) <= kNear) ++n;
    }
    return n;
}

// Frees finished timers, then derives each target's permission from those still running, and last
// lets old ready flags expire. It overwrites whatever permission other procedures set since the
// previous call.
void UpdateTimers(const Vars& d) {
    d.F(ActorDirector_mf_RecoveryTime) = kRecoveryTime;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        int32_t running = 0;
        for (int32_t i = 0; i < ActorDirector_C_Timers; ++i) {
            float& timer = d.Timer(i, t);
            // 0 means a free timer, so it is neither tested nor counted as running.
            if (timer == 0.0f) continue;
            // The stored time is the planned end of the attack, so the rest comes on top of it. An
            // attack of 2 s started at time 10 stores 12 and keeps its timer until 13.75.
            if (AI_EvalFunc_TIMEElapsed_C(timer, d.F(ActorDirector_mf_RecoveryTime))) {
                timer = 0.0f;
            } else {
                ++running;
            }
        }
        // With a limit of 2, one running timer leaves attacks allowed and two forbid them. A limit
        // of 0 never allows any here.
        d.Allowed(t) = running < d.Limit(t) ? 1 : 0;
        for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
            if (!IsActiveRef(d.Holder(s, t)) || d.Ready(s, t) == 0) continue;
            // A ready time of 0 means the flag does not expire, which is how
            // ActorDirector_fn_SetAttackerReady keeps a slot ready. Only flags stamped by
            // ActorDirector_fn_SetAttackerFlag run out after a second.
            if (d.ReadyTime(s, t) != 0.0f && AI_EvalFunc_TIMEElapsed_C(d.ReadyTime(s, t), 1.0f)) d.Ready(s, t) = 0;
        }
    }
}

// The first of the hero's slots whose holder is an active enemy brain ready
// for a wave; -1 none.
int32_t FindWaveAttacker(const Vars& d, int32_t t) {
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
        const uint32_t holder = d.Holder(s, t);
        if (!RealHolder(d, holder)) continue;
        OBJ_tdst_GameObject* o = Live(holder);
        if (!IsActive(o) || !IsBrain(o)) continue;
        int32_t ready = 0;
        EnemyBrain_fn_bIsReadyForWave(o, &ready);
        if (ready) return s;
    }
    return -1;
}

// Every slot of the ring holds an active enemy brain that joins the wave.
bool WaveMayStart(const Vars& d, int32_t t) {
    const int32_t slots = d.SlotCount(t);
    for (int32_t s = 0; s < slots && s < ActorDirector_C_Slots; ++s) {
        const uint32_t holder = d.Holder(s, t);
        if (!RealHolder(d, holder)) return false;
        OBJ_tdst_GameObject* o = Live(holder);
        if (!IsActive(o)) return false;
        if (!IsBrain(o)) {
            AI_DiagError("AI Error: object not supported in a wave Attack");
            return false;
        }
        int32_t joins = 0;
        EnemyBrain_fn_bMayJoinWave(o, &joins);
        if (!joins) return false;
    }
    return true;
}

// Steps round the ring and wraps at its end: with 3 slots, 2 leads to 0, and the unset index -1
// also leads to 0. The bound keeps the result inside the slot table when the slot count is larger,
// and the early return avoids a remainder by zero.
int32_t NextSlot(const Vars& d, int32_t t, int32_t s) {
    const int32_t slots = d.SlotCount(t);
    if (slots <= 0) return 0;
    const int32_t bound = slots < ActorDirector_C_Slots ? slots : ActorDirector_C_Slots;
    return (s + 1) % bound;
}

}  // namespace

// ------------------------------------------------------------------ permission
void MatrixLayout_FindActor(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target,
                            OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) {
        AI_DiagError("Invalid actor. Not found in MAtrixLayout");
        return;
    }
    // Permission is checked before any score is touched, so a refused request leaves the scores
    // alone. A granted one takes no timer: the attack counts against the limit only once
    // MatrixLayout_StartAttackTimer is called.
    if (d.Allowed(t) == 0) return;
    int32_t best = -1;
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
        if (!IsActiveRef(d.Holder(s, t)) || d.Ready(s, t) == 0) continue;
        // The strict comparison keeps the earlier slot on a tie. With ready slots scored 4, 7 and
        // 7, slot 1 wins and the holder of slot 2 is refused.
        if (best < 0 || d.Score(s, t) > d.Score(best, t)) best = s;
    }
    if (best < 0 || !Same(d.Holder(best, t), RefOf(actor))) return;
    *out = 1;
    d.Score(best, t) = 0;
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
        const uint32_t holder = d.Holder(s, t);
        if (RealHolder(d, holder) && IsActiveRef(holder)) {
            d.Score(s, t) += AI_EvalFunc_MATHRandInt_C(3, 5);
        } else {
            // Empty slots, reservations and inactive holders lose their score, so a later holder
            // of the slot does not inherit a lead built up by someone else.
            d.Score(s, t) = 0;
        }
    }
}

void MatrixLayout_StartAttackTimer(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target, float length) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) {
        AI_DiagError("Invalid actor. Not found in MAtrixLayout");
        return;
    }
    // Takes the first free timer. When all are running, nothing changes, not even the permission.
    for (int32_t i = 0; i < ActorDirector_C_Timers; ++i) {
        if (d.Timer(i, t) != 0.0f) continue;
        d.Timer(i, t) = AI_EvalFunc_TIMEGet_C() + length;
        // Closes the permission at once rather than at the next UpdateTimers, so a second attacker
        // asking in between is already refused. With a limit of 2 and no timer running, the first
        // attack gives 1 < 2 and stays open, the second gives 2 < 2 and closes it.
        d.Allowed(t) = i + 1 < d.Limit(t) ? 1 : 0;
        return;
    }
}

void MatrixLayout_SetSlotTimes(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target, float length) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) return;
    // A timer is freed once the recovery time has passed since it.
    const float until = AI_EvalFunc_TIMEGet_C() + length - kRecoveryTime;
    // Running timers are overwritten too, so the pause replaces their remaining time, even when
    // that was longer. The permission itself follows at the next UpdateTimers.
    for (int32_t i = 0; i < ActorDirector_C_Timers; ++i) d.Timer(i, t) = until;
}

void ActorDirector_fn_SetAttackerFlag(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                      OBJ_tdst_GameObject* target, int32_t flag) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    const int32_t s = t < 0 ? -1 : HeldSlot(d, t, RefOf(actor));
    if (s < 0) return;
    d.Ready(s, t) = flag;
    // The stamp starts the one-second expiry in UpdateTimers. Clearing the flag also clears the
    // stamp, so no old time is left behind.
    d.ReadyTime(s, t) = flag != 0 ? AI_EvalFunc_TIMEGet_C() : 0.0f;
}

void ActorDirector_fn_SetAttackerReady(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                       OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || !actor || !target) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    const int32_t s = t < 0 ? -1 : HeldSlot(d, t, RefOf(actor));
    if (s < 0) return;
    d.Ready(s, t) = 1;
    d.ReadyTime(s, t) = 0.0f;
    // Opens the target even if its limit of running timers is reached. This lasts until
    // UpdateTimers next counts the timers and decides again.
    d.Allowed(t) = 1;
}

// Raises the actor's standing in the next choice by MatrixLayout_FindActor. An actor without a
// slot on the target has nothing to raise and is ignored.
void ActorDirector_fn_IncrementSlotScore(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                         OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    const int32_t s = t < 0 ? -1 : HeldSlot(d, t, RefOf(actor));
    if (s >= 0) d.Score(s, t) += 1;
}

void ActorDirector_fn_ClearAttackerSlots(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    // Reference 0 is also the mark of an empty slot, so a missing actor is turned away before any
    // comparison with the holders.
    const uint32_t ref = RefOf(actor);
    if (ref == 0) {
        AI_DiagError("Invalid Actor");
        return;
    }
    bool cleared = false;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
            if (d.Holder(s, t) == 0 || !Same(d.Holder(s, t), ref)) continue;
            FreeSlot(d, s, t);
            cleared = true;
        }
    }
    // The wave is disturbed only if a slot really changed hands, so calling this for an actor that
    // holds nothing does not interrupt a running wave.
    if (cleared) ResetWave(d);
}

void MatrixLayout_ReleaseActorSlots(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                    OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    if (!target) {
        AI_DiagError("Invalid Actor Target");
        return;
    }
    if (!actor) {
        AI_DiagError("Invalid Actor");
        return;
    }
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) {
        AI_DiagError("AI Error: Invalid Layout");
        return;
    }
    // Unlike ActorDirector_fn_ClearAttackerSlots, this resets the wave even when the actor turns
    // out to hold no slot. It then clears the holder alone; score and ready flag stay in the
    // table, but an empty slot cannot be chosen by MatrixLayout_FindActor.
    ResetWave(d);
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s)
        if (d.Holder(s, t) != 0 && Same(d.Holder(s, t), RefOf(actor))) d.Holder(s, t) = 0;
}

void ActorDirector_fn_ResetAttackState(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    if (const Vars d(director); d) ResetWave(d);
}

// ------------------------------------------------------------------ timing and counting
void ActorDirector_fn_bMayAttackTarget(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    *out = t >= 0 && AI_EvalFunc_TIMEElapsed_C(d.Marked(t), 2.0f) ? 1 : 0;
}

void ActorDirector_fn_MarkAttackerTime(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t >= 0) d.Marked(t) = AI_EvalFunc_TIMEGet_C();
}

// The actor here is the protagonist, not an attacker: it must be one of the director's targets.
// The stamp it leaves holds off ActorDirector_fn_ShuffleSlotScores for that target for 5 s.
void ActorDirector_fn_CountAttackNear(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                      const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || !actor || !point) return;
    const int32_t t = TargetIndex(d, RefOf(actor));
    if (t < 0) return;
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(actor, &at);
    const float dx = at.x - point->x, dy = at.y - point->y, dz = at.z - point->z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 10.0f) d.Engaged(t) = AI_EvalFunc_TIMEGet_C();
}

void ActorDirector_fn_MarkAttackTime(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    OBJ_tdst_GameObject* hero = Hero();
    // Only the hero counts; a call for the companion or an enemy changes nothing.
    if (d && hero && actor == hero) d.F(ActorDirector_mf_CombatStamp2) = AI_EvalFunc_TIMEGet_C();
}

void ActorDirector_fn_StampCombatTimes(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    d.F(ActorDirector_mf_CombatStamp) = now;
    d.F(ActorDirector_mf_CombatStamp2) = now;
}

void ActorDirector_fn_CountAttack(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    d.AttackCount(t) += 1;
    d.F(ActorDirector_mf_LastCountedAttack) = now;
    // 0 means no attack has been counted yet, so the time of the first one is kept through later
    // attacks until ActorDirector_fn_ResetAttackCounts sets it back to 0.
    if (d.F(ActorDirector_mf_FirstAttackTime) == 0.0f) d.F(ActorDirector_mf_FirstAttackTime) = now;
}

void ActorDirector_fn_bWasTargetAttacked(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    *out = t >= 0 && (d.AttackCount(t) >= 1 || d.I(ActorDirector_mi_AttackerValue) != 0) ? 1 : 0;
}

// The target only serves as a check that the director knows it. The value is a single one for the
// whole director, so a nonzero value makes ActorDirector_fn_bWasTargetAttacked answer 1 for either
// target. The output stays 0 even when the value is stored.
void ActorDirector_fn_SetAttackerValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target,
                                       int32_t value) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (d && TargetIndex(d, RefOf(target)) >= 0) d.I(ActorDirector_mi_AttackerValue) = value;
}

void ActorDirector_fn_AddDamage(OBJ_tdst_GameObject* director, int32_t n) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    // Bound by reference, so the sum goes straight into the director's variable. A negative n
    // lowers it, with no floor at 0.
    int32_t& count = d.I(ActorDirector_mi_FightCount);
    count += n;
    if (count > 999) AI_DiagError("AI Error: Too much actor. Call is Probably looping");
}

// ------------------------------------------------------------------ crowding
void ActorDirector_fn_iCountHoldersNear(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t >= 0) *out = HoldersNear(d, t);
}

void ActorDirector_fn_iCountFreeOrOwnSlots(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target,
                                           OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) return;
    // The clamped count keeps the loop inside the slot table whatever the level data says: 0 is
    // read as 1 slot and 9 as 5.
    const int32_t slots = d.RingSlots();
    for (int32_t s = 0; s < slots; ++s) {
        const uint32_t holder = d.Holder(s, t);
        // A slot reserved by the director is neither free nor the actor's own. In a ring of three
        // with the actor, an empty slot and another enemy, the result is 2; without an actor only
        // the empty slot counts.
        if (holder == 0 || (actor && Same(holder, RefOf(actor)))) ++*out;
    }
}

void ActorDirector_fn_fGetCrowdFactor(OBJ_tdst_GameObject* director, float* out, OBJ_tdst_GameObject* target,
                                      int32_t action_value) {
    AI_ProcedureContext context(director);
    *out = 0.0f;
    const Vars d(director);
    if (!d) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) return;
    const int32_t per_ring = d.I(ActorDirector_mi_SlotsPerRing);
    // The division is between whole numbers, so the factor moves in whole steps: with 3 slots per
    // ring, 2 holders near give 0 and 3 give 1. The raw slot count is used here, not the clamped
    // one, hence the test for 0 before dividing.
    float factor = per_ring != 0 ? float(HoldersNear(d, t) / per_ring) : 0.0f;
    // These two action values ease the crowding by half a step, so 1 becomes 0.5. A factor of 0
    // would turn negative and is held at 0 below.
    if (action_value == 220 || action_value == 230) factor -= 0.5f;
    *out = factor < 0.0f ? 0.0f : factor;
}

void ActorDirector_fn_bIsTargetSaturated(OBJ_tdst_GameObject* director, int32_t* out, int32_t target_index,
                                         int32_t layout) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    // Only two targets have slot tables: any other index is a bad one.
    if (target_index < 0 || target_index >= ActorDirector_C_Targets || layout == -1) {
        *out = 255;
        return;
    }
    // Every nonempty slot counts as taken, the director's own reservations included, unlike in
    // HoldersNear. Distance plays no part either.
    int32_t held = 0;
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s)
        if (d.Holder(s, target_index) != 0) ++held;
    OBJ_tdst_GameObject* companion = Companion();
    if (companion && Same(d.Target(target_index), RefOf(companion))) {
        *out = held >= 1 ? 1 : 0;
    } else {
        *out = held == d.I(ActorDirector_mi_SlotsPerRing) ? 1 : 0;
    }
}

// ------------------------------------------------------------------ per frame
void ActorDirector_fn_UpdateAttackTimers(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    if (const Vars d(director); d) UpdateTimers(d);
}

void ActorDirector_fn_UpdateTargetCountdowns(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        float& left = d.Countdown(t);
        // Stops at exactly 0 instead of passing below it: 0.05 left with a frame of 0.03 becomes
        // 0.02, and the next such frame gives 0. Values already at 0 or below are not touched.
        if (left > 0.0f) left = left - dt > 0.0f ? left - dt : 0.0f;
    }
}

void ActorDirector_fn_ShuffleSlotScores(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        // Acts only on a target that is set and has had no engagement stamp for 5 s, so scores are
        // not redrawn in the middle of a fight near it.
        if (d.Target(t) == 0 || !AI_EvalFunc_TIMEElapsed_C(d.Engaged(t), 5.0f)) continue;
        for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
            if (d.Holder(s, t) == 0) continue;
            // Without a stamp UpdateTimers no longer expires the slot's ready flag; a flag that is
            // set at this point stays set until something clears it.
            d.ReadyTime(s, t) = 0.0f;
            d.Score(s, t) = AI_EvalFunc_MATHRandInt_C(0, 3);
        }
    }
}

void ActorDirector_fn_ReleaseStaleSlots(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    bool freed = false;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
            // The director's reservations are skipped and survive however old they are. Other
            // holders lose the slot once 5 s have passed since its claim time, unless that time is
            // renewed.
            if (!RealHolder(d, d.Holder(s, t)) || !AI_EvalFunc_TIMEElapsed_C(d.ClaimTime(s, t), 5.0f)) continue;
            FreeSlot(d, s, t);
            freed = true;
        }
    }
    if (freed) ResetWave(d);
}

void ActorDirector_fn_ResetAttackCounts(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) d.AttackCount(t) = 0;
    d.F(ActorDirector_mf_FirstAttackTime) = 0.0f;
}

// Advances the wave on the hero by one step, as a rule, per call: 0 waits for a full ring, 1 sends
// the next striker, 2 watches that striker, 3 closes the wave. Without a hero among the targets it
// does nothing.
void ActorDirector_fn_UpdateWaveAttack(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    OBJ_tdst_GameObject* hero = Hero();
    if (!d || !hero) return;
    const int32_t t = TargetIndex(d, RefOf(hero));
    if (t < 0) return;
    // These are references into the director's variables, so every assignment below is what the
    // next call resumes from.
    int32_t& state = d.I(ActorDirector_mi_WaveState);
    int32_t& slot = d.I(ActorDirector_mi_WaveSlot);
    int32_t& count = d.I(ActorDirector_mi_WaveCount);
    // The wave slot can be -1 and a holder can vanish between calls, so each lookup goes through
    // this range check and may give null.
    auto holder_at = [&](int32_t s) { return s >= 0 && s < ActorDirector_C_Slots ? Live(d.Holder(s, t)) : nullptr; };

    if (state == 0) {
        // Enough holders must be near the hero, at least one must be ready, and the whole ring
        // must be willing to join. The first striker goes only on the next call, in state 1.
        if (HoldersNear(d, t) >= d.I(ActorDirector_mi_SlotsPerRing) && FindWaveAttacker(d, t) >= 0 &&
            WaveMayStart(d, t))
            state = 1;
        return;
    }
    if (state == 1) {
        if (slot == -1) slot = FindWaveAttacker(d, t);
        // The step is taken after the search too, so the slot following the first ready one
        // strikes first: if slot 0 is found in a ring of 3, slot 1 begins. When the search finds
        // nothing, -1 leads to slot 0.
        slot = NextSlot(d, t, slot);
        int32_t hero_value = 0;
        Tarvo_fn_iGetActionValue(hero, &hero_value);
        const int32_t category = hero_value == 220 || hero_value == 230 ? 64 : 32;
        OBJ_tdst_GameObject* o = holder_at(slot);
        if (o && IsActive(o) && IsBrain(o)) {
            EnemyBrain_fn_ClearAttackFlags(o);
            int32_t started = 0;
            EnemyBrain_fn_iGetDefenseHelp(o, &started, category);
        } else {
            AI_DiagError("NOT supported");
            AI_DiagError("AI Error: Actor Type NOT supported");
        }
        // The turn counts even if the slot had no usable striker, so a bad slot cannot hold the
        // wave in state 1 for ever.
        ++count;
        state = 2;
        return;
    }
    if (state == 2) {
        // UpdateTimers may have opened the hero to ordinary attacks again since the last call, so
        // the permission is closed on each pass while the wave striker is watched.
        d.Allowed(t) = 0;
        OBJ_tdst_GameObject* o = holder_at(slot);
        if (o && IsActive(o) && IsBrain(o)) {
            int32_t attacking = 0;
            EnemyBrain_fn_bIsAttacking(o, &attacking);
            if (attacking) return;
        }
        int32_t engaged = 0;
        if (o && !IsActive(o) && IsBrain(o)) EnemyBrain_fn_bIsEngaged(o, &engaged);
        if (o && !IsActive(o) && engaged) {
            // The count already includes the striker being watched. With 3 slots, counts 1 and 2
            // go back to state 1 and count 3 moves to state 3, which then runs within this same
            // call.
            state = count >= d.SlotCount(t) ? 3 : 1;
            if (state == 1) return;
        } else {
            // State 2 forced the permission to 0 above. Recomputing it here lets ordinary attacks
            // resume at once if the running timers permit.
            UpdateTimers(d);
            state = 0;
            return;
        }
    }
    if (state == 3) {
        slot = NextSlot(d, t, slot);
        OBJ_tdst_GameObject* o = holder_at(slot);
        if (o && IsActive(o)) EnemyBrain_fn_ClearWaveReadiness(o);
        // Hands the permission back to the timer count as the wave closes, since state 2 had shut
        // it.
        UpdateTimers(d);
        state = 0;
    }
}
