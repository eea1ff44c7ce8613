#pragma once
// The director's attack rules: which holder of a protagonist's ring may
// strike next, how many attacks may run at once on one protagonist, the
// rest between attacks, the coordinated wave attack on the hero, and the
// choice of a target for an enemy. The rings' slot holders are the enemies
// the rings gave places to. Procedures run on the director's object; main
// thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// *out 1 when the actor may attack the target now: the target's attacks are
// allowed and the actor holds the ready slot of the highest score (the lower
// slot on equal scores). A yes turns the scores: the striker's to 0, every
// other active holder's up by 3 or 4.
void MatrixLayout_FindActor(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target,
                            OBJ_tdst_GameObject* actor);
// An attack of `length` seconds starts on the target: it takes a free timer
// of the four, and attacks stay allowed while fewer than the limit run.
void MatrixLayout_StartAttackTimer(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target, float length);
// No new attack on the target for `length` seconds: its four timers run as
// if attacks had started that end then.
void MatrixLayout_SetSlotTimes(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target, float length);
// The ready flag of the actor's slot on the target: a flag set now expires
// after 1 s; 0 clears it.
void ActorDirector_fn_SetAttackerFlag(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                      OBJ_tdst_GameObject* target, int32_t flag);
// The actor's slot on the target becomes ready for good, and attacks on the
// target are allowed.
void ActorDirector_fn_SetAttackerReady(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                       OBJ_tdst_GameObject* target);
void ActorDirector_fn_IncrementSlotScore(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                         OBJ_tdst_GameObject* target);
// Frees every slot of both rings the actor holds.
void ActorDirector_fn_ClearAttackerSlots(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor);
// Frees the slots of the target's ring the actor holds.
void MatrixLayout_ReleaseActorSlots(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                    OBJ_tdst_GameObject* actor);
// Wave state 0, wave slot -1, wave count 0.
void ActorDirector_fn_ResetAttackState(OBJ_tdst_GameObject* director);

// *out 1 when the target has a ring and 2 s passed since its last marked attack.
void ActorDirector_fn_bMayAttackTarget(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target);
// The target's last marked attack is now.
void ActorDirector_fn_MarkAttackerTime(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target);
// The protagonist engages now when it is less than 10 from the point.
void ActorDirector_fn_CountAttackNear(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                      const MATH_tdst_Vector* point);
void ActorDirector_fn_MarkAttackTime(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor);
void ActorDirector_fn_StampCombatTimes(OBJ_tdst_GameObject* director);
void ActorDirector_fn_CountAttack(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target);
void ActorDirector_fn_bWasTargetAttacked(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target);
void ActorDirector_fn_SetAttackerValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target,
                                       int32_t value);
// n more enemies fight (a sum above 999 is reported and kept).
void ActorDirector_fn_AddDamage(OBJ_tdst_GameObject* director, int32_t n);

// Holders of the target's ring (the director's reservations aside) within
// 4 of it; slots free or held by the actor; the crowding of the target.
void ActorDirector_fn_iCountHoldersNear(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target);
void ActorDirector_fn_iCountFreeOrOwnSlots(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target,
                                           OBJ_tdst_GameObject* actor);
// The enemies' names for the free-or-own slot count and the 2-s rest after
// a marked attack.
inline void ActorDirector_fn_iCountFreeAttackerSlots(OBJ_tdst_GameObject* director, int32_t* out,
                                                     OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* actor) {
    ActorDirector_fn_iCountFreeOrOwnSlots(director, out, target, actor);
}
inline void ActorDirector_fn_bAttackCooldownOver(OBJ_tdst_GameObject* director, int32_t* out,
                                                 OBJ_tdst_GameObject* target) {
    ActorDirector_fn_bMayAttackTarget(director, out, target);
}
void ActorDirector_fn_fGetCrowdFactor(OBJ_tdst_GameObject* director, float* out, OBJ_tdst_GameObject* target,
                                      int32_t action_value);
inline void ActorDirector_fn_fGetAttackPressure(OBJ_tdst_GameObject* director, float* out,
                                                OBJ_tdst_GameObject* target, int32_t attack_value) {
    ActorDirector_fn_fGetCrowdFactor(director, out, target, attack_value);
}
// The attacker's attack on the target is over: its slot is ready again and
// attacks on the target allowed.
inline void ActorDirector_fn_EndAttack(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* attacker,
                                       OBJ_tdst_GameObject* target) {
    ActorDirector_fn_SetAttackerReady(director, attacker, target);
}
inline void ActorDirector_fn_RemoveAttackerOf(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                              OBJ_tdst_GameObject* actor) {
    MatrixLayout_ReleaseActorSlots(director, target, actor);
}
// *out: 1 when the target's ring is taken (the companion's by one holder,
// the hero's by all); 255 for a target index outside 0-1 or layout -1.
void ActorDirector_fn_bIsTargetSaturated(OBJ_tdst_GameObject* director, int32_t* out, int32_t target_index,
                                         int32_t layout);

// The per-frame work of a fight frame and of a calm one.
void ActorDirector_fn_UpdateAttackTimers(OBJ_tdst_GameObject* director);
void ActorDirector_fn_UpdateTargetCountdowns(OBJ_tdst_GameObject* director);
void ActorDirector_fn_UpdateWaveAttack(OBJ_tdst_GameObject* director);
void ActorDirector_fn_ShuffleSlotScores(OBJ_tdst_GameObject* director);
void ActorDirector_fn_ReleaseStaleSlots(OBJ_tdst_GameObject* director);
void ActorDirector_fn_ResetAttackCounts(OBJ_tdst_GameObject* director);
