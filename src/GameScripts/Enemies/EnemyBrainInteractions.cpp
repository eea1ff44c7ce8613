/*
 * Decides how an enemy answers something done to it, such as a counter, a wall attack or a
 * retrieve, and carries out the block, evade or reaction that follows. A numbered request passes
 * the entry checks, makes sure the enemy has a target or an order, and reaches a switch that
 * accepts or refuses it. The entry points share the object's variables, above all the sense flags,
 * hit state, block roll and counters. Each one sets up the object's context and then calls Enter()
 * before it touches those variables or the cached references. Results go out through pointers,
 * which get a default first, so an early return still leaves a valid answer.
 */
#include "GameScripts/Enemies/EnemyBrainInteractions.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainChoice.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainHurt.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainKnockDown.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"

using namespace enemybrain;

namespace {

constexpr int32_t kCounterUnderWay = 0x2000;
// A standing retrieve sets this bit together with kRetrieve, while a ground retrieve sets
// kRetrieve alone; code telling them apart has to look at this one.
constexpr int32_t kStandingRetrieve = 0x8000;
constexpr int32_t kRetrieve = 0x40000;
constexpr int32_t kGroundContact = 64;
// A block starts when the block roll reaches 100, and spends that much.
constexpr float kBlockCost = 100.0f;
// The attack bit of the counters, as a staggered enemy's counter in the hurt
// handling chooses it.
constexpr int32_t kCounterBits = 0x200;

// These are indexes into kRefs and the cache, so both lists must keep the same order.
enum : int { kDirector, kPlayer, kCamera, kVcr, kCombat, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
    {AI_REF_GameObject, EnemyBrain_C_Obj_Player},
    {AI_REF_GameObject, EnemyBrain_C_Obj_CombatCamera},
    {AI_REF_GameObject, EnemyBrain_C_Obj_VcrManager},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Combat},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Must succeed before variables or Cached() are used: the size test guards the offsets, and the
// refresh brings the resolved keys up to date. On false, callers return with the default answer
// they have already written.
bool Enter() {
    if (!HasVarsOfSize(EnemyBrain_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}
// Looks the object up again on each use instead of keeping a pointer, and the result can be null,
// so callers test it.
OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
OBJ_tdst_GameObject* Self() { return AI_pst_LiveObject(Ref(EnemyBrain_mk_Self)); }
OBJ_tdst_GameObject* Target() { return AI_pst_LiveObject(Ref(EnemyBrain_mk_Target)); }
OBJ_tdst_GameObject* Pelvis() { return AI_pst_LiveObject(Ref(EnemyBrain_mk_Pelvis)); }
OBJ_tdst_GameObject* GroupDirector() { return AI_pst_LiveObject(Ref(EnemyBrain_mk_Director)); }

// Returns a reference, so callers can set and clear bits directly in the variable.
int32_t& Sense() { return Int(EnemyBrain_mi_SenseFlags); }
bool StackEmpty() { return Int(EnemyBrain_mi_TimeFactorCount) <= 0; }
// True only if all bits of the mask are set, not just one of them.
bool HasBehaviourFlags(int32_t mask) { return (Int(EnemyBrain_mi_BehaviourFlags) & mask) == mask; }
// Without a director, owner stays 0 and the object counts as not owning the effect.
bool TimeEffectOwner(OBJ_tdst_GameObject* o) {
    int32_t owner = 0;
    if (OBJ_tdst_GameObject* director = Cached(kDirector)) ActorDirector_fn_bIsTimeEffectOwner(director, &owner, o);
    return owner == 1;
}
// An enemy of the kind that defends against a standing retrieve, idle and
// not slowed.
bool StandsItsGround() {
    // Needs no running time effect, the model bit 0x80000 and hit state 0; a missing one of the
    // three makes it false.
    return StackEmpty() && (Int(EnemyBrain_mi_ModelFlags) & 0x80000) && Int(EnemyBrain_mi_HitState) == 0;
}

// Ends the weapon's trails and active state, so that an interrupted attack does not carry on into
// the action that replaces it.
void Close(OBJ_tdst_GameObject* o) {
    EnemyBrain_fn_SwitchAllTrails(o, 0);
    EnemyBrain_fn_ClearWeaponActive(o);
}

// The camera's next action shot forced when this is the last enemy of its
// group.
void CameraShot() {
    OBJ_tdst_GameObject* group = GroupDirector();
    if (!group) return;
    int32_t remaining = 0;
    ActorDirector_fn_iGetRemainingCount(group, &remaining);
    if (remaining == 1)
        if (OBJ_tdst_GameObject* camera = Cached(kCamera)) Camera_fn_ForceNextShot(camera);
}

// A free place for the enemy 1.5 beyond itself as seen from the actor.
void FindPlaceAwayFrom(OBJ_tdst_GameObject* actor) {
    OBJ_tdst_GameObject* director = Cached(kDirector);
    if (!director || !actor) return;
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    const MATH_tdst_Vector away = Normalised(Sub(here, Position(actor)));
    // With the enemy at (4, 0, 0) and the actor at (1, 0, 0), the direction is (1, 0, 0) and the
    // point asked for is (5.5, 0, 0).
    const MATH_tdst_Vector point{here.x + 1.5f * away.x, here.y + 1.5f * away.y, here.z + 1.5f * away.z};
    ActorDirector_fn_vFindFreePlaceNear(director, actor, &point, 2.0f, Self());
}

// Sets the action code and plays its action, as a reaction does.
void PlayCode(OBJ_tdst_GameObject* o, int32_t code) {
    int32_t word = code;
    // The dispatch gets a pointer to word and may change it, so the flags and the action are taken
    // from word afterwards. The top byte becomes the flags and the low 16 bits the action:
    // 0x04000054 gives flags 0x04000000 and action 84. Bits 16 to 23 are dropped.
    EnemyBrain_fn_DispatchBehavior(o, &word, code);
    Int(EnemyBrain_mi_ActionFlags) = int32_t(uint32_t(word) & 0xff000000u);
    EnemyBrain_fn_SetAction(o, word & 0xffff);
    EnemyBrain_fn_ResetBodyState(o);
    EnemyBrain_fn_SetTurnTime(o, 0.0f);
}

// A cancelled retrieve: while the alternative body lasts the enemy is
// forced down (then, after a standing retrieve, its action 121), else it
// dies softly.
void CancelRetrieve(OBJ_tdst_GameObject* o, bool standing) {
    if (Float(EnemyBrain_mf_AltBodyEffectsLeft) > 0.0f) {
        // ForceAction also zeroes life and the life reserve, so this branch too leaves the enemy
        // with no life. Action 121 has to be set after it, or 88 would replace it.
        EnemyBrain_fn_ForceAction(o, 88);
        if (standing) EnemyBrain_fn_SetAction(o, 121);
    } else {
        EnemyBrain_fn_KillPaletteEffectsSoft(o);
    }
}
int32_t CancelGroundRetrieve(OBJ_tdst_GameObject* o) {
    // Tests the configured amount, not what is left of it; an enemy configured without alternative
    // body effects refuses, and its hold is not touched.
    if (Float(EnemyBrain_mf_AltBodyEffects) <= 0.0f) return 0;
    CancelRetrieve(o, false);
    EnemyBrain_fn_ClearRetrieveHold(o);
    return 1;
}
int32_t CancelStandingRetrieve(OBJ_tdst_GameObject* o) {
    CancelRetrieve(o, true);
    EnemyBrain_fn_ClearStandingRetrieveHold(o);
    return 1;
}

// The pelvis palette's vectors from the player's sword: its position, then
// two of its axes in the order given, then its Z axis.
void SwordVectors(bool sight_first) {
    OBJ_tdst_GameObject* pelvis = Pelvis();
    AI_Instance* player = CachedInstance(g_refs.aul_Values[kPlayer]);
    // The size test comes before the sword is read from the player's variables, since that read
    // uses a fixed offset into the block. If the pelvis, player or sword is missing, the palette
    // keeps its old vectors.
    if (!pelvis || !player || !AI_b_InstanceHasBlock(player, Tarvo_C_VarBufferSize)) return;
    OBJ_tdst_GameObject* sword = AI_pst_LiveObject(Var<uint32_t>(player, Tarvo_mk_Sword));
    if (!sword) return;
    const MATH_tdst_Vector at = Position(sword);
    const MATH_tdst_Vector sight = enemybrain::Sight(sword);
    MATH_tdst_Vector x{}, z{};
    AI_EvalFunc_OBJAxisXGet_C(sword, &x);
    AI_EvalFunc_OBJAxisZGet_C(sword, &z);
    if (sight_first)
        AI_EvalFunc_MDFPaletteFxVectorsSet_C(pelvis, 0, 0, &at, &sight, &x, &z);
    else
        AI_EvalFunc_MDFPaletteFxVectorsSet_C(pelvis, 0, 0, &at, &x, &sight, &z);
}

// The enemy's current action, 150 lower in the alternative set.
bool CurrentActionIs(OBJ_tdst_GameObject* o, int32_t wanted) {
    int32_t is = 0;
    EnemyBrain_fn_bIsAction(o, &is, AI_EvalFunc_ACTCurrentActionGet_C(o), wanted);
    return is != 0;
}

// Expects the caller to have set up the context and passed Enter(). The result becomes the
// caller's answer: 0 means refused, and 1 is the usual sign of acceptance.
int32_t Interact(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* actor, int32_t number) {
    switch (number) {
        case EnemyBrain_C_Interaction_Counter:
            Close(o);
            EnemyBrain_fn_StartCounter(o);
            EnemyBrain_fn_ResetWeaponFlag(o);
            EnemyBrain_fn_ClearTeleportRequest(o);
            return 1;
        case EnemyBrain_C_Interaction_WallingAttack: {
            Close(o);
            EnemyBrain_fn_ClearTeleportRequest(o);
            const int32_t state = Int(EnemyBrain_mi_HitState);
            // The trails and the teleport request are already cleared by this point, so a refusal
            // because of the hit state still interrupts the enemy's attack.
            if (state != 0 && state != 1) return 0;
            EnemyBrain_fn_UpdateTargetData(o, RefOf(actor));
            int32_t answer = 0;
            EnemyBrain_fn_iAnswerWallAttack(o, &answer);
            if (answer == 1) {
                Int(EnemyBrain_mi_BlockCount) = 0;
                FindPlaceAwayFrom(actor);
            }
            return answer;
        }
        case EnemyBrain_C_Interaction_Retrieve:
            if (Float(EnemyBrain_mf_AltBodyEffects) <= 0.0f) return 0;
            Close(o);
            EnemyBrain_fn_StartGroundRetrieve(o);
            return 1;
        case EnemyBrain_C_Interaction_RetrieveRequest: {
            OBJ_tdst_GameObject* player = Cached(kPlayer);
            if (!AI_EvalFunc_COLReportTest_C(o, kGroundContact) || !player) return 0;
            // Only height counts here, and the limit is exclusive: heights 2.0 and 3.4 pass, 2.0
            // and 3.5 do not.
            if (!(std::fabs(Position(o).z - Position(player).z) < 1.5f)) return 0;
            Float(EnemyBrain_mf_KnockDownTime) = Now();
            // Two situations allow the request: hit state 2 with alternative body effects
            // configured, or action bit 256 while no action block is held. The knock-down time
            // above is renewed even if neither applies.
            const bool down = Float(EnemyBrain_mf_AltBodyEffects) > 0.0f && Int(EnemyBrain_mi_HitState) == 2;
            const bool dying = Int(EnemyBrain_mi_ActionBit) == 256 && !Int(EnemyBrain_mi_ActionBlockHeld);
            if (!down && !dying) return 0;
            CameraShot();
            EnemyBrain_fn_SetRetrieveHold(o);
            return 1;
        }
        case EnemyBrain_C_Interaction_RetrieveCancel:
            if (Sense() & kRetrieve) return CancelGroundRetrieve(o);
            if (Sense() & kStandingRetrieve) return CancelStandingRetrieve(o);
            return 0;
        case EnemyBrain_C_Interaction_FrozenStatus:
            // Passes on the held value itself, but only while a time effect is running.
            return StackEmpty() ? 0 : Int(EnemyBrain_mi_ActionBlockHeld);
        case EnemyBrain_C_Interaction_RetrieveStanding: {
            if (Float(EnemyBrain_mf_AltBodyEffects) <= 0.0f) {
                // Event flag 4 goes with both refusals of this request, here and after the block
                // below; flag 2 is raised once the first test is passed.
                EnemyBrain_fn_AdvanceEventFlags(o, 4);
                return 0;
            }
            Float(EnemyBrain_mf_KnockDownTime) = Now();
            EnemyBrain_fn_AdvanceEventFlags(o, 2);
            const int32_t model = Int(EnemyBrain_mi_ModelFlags);
            // The model bit and the behaviour bit must come from the same pair. Model bit 0x80000
            // with behaviour bit 0x800000 alone does not resist, while 0x80000 with 0x40000 does.
            const bool resists = StackEmpty() && Int(EnemyBrain_mi_HitState) == 0 && !TimeEffectOwner(o) &&
                                 (((model & 0x80000) && HasBehaviourFlags(0x40000)) ||
                                  ((model & 0x400000) && HasBehaviourFlags(0x800000)));
            if (resists) {
                // Must be set before StartBlock, which picks its second action from the blow kind;
                // 5 is neither 1 nor 2 and so leads to action 60.
                Int(EnemyBrain_mi_BlowKind) = 5;
                EnemyBrain_fn_StartBlock(o);
                EnemyBrain_fn_AdvanceEventFlags(o, 4);
                return 0;
            }
            EnemyBrain_fn_UpdateTargetData(o, RefOf(actor));
            if (Int(EnemyBrain_mi_PaletteFx))
                if (OBJ_tdst_GameObject* pelvis = Pelvis()) AI_EvalFunc_MDFPaletteFxParamSet_C(pelvis, 0, 0, 0.75f);
            Close(o);
            EnemyBrain_fn_StartStandingRetrieve(o);
            CameraShot();
            return 1;
        }
        case EnemyBrain_C_Interaction_RetrieveStandingCancel:
            // The standing bit is tested first because a standing retrieve has both bits set; in
            // the other order it would be cancelled as a ground retrieve and never get action 121.
            if (Sense() & kStandingRetrieve) return CancelStandingRetrieve(o);
            if (Sense() & kRetrieve) return CancelGroundRetrieve(o);
            // With no retrieve to cancel, the enemy may still block, but the answer stays 0.
            if (StandsItsGround()) {
                EnemyBrain_fn_UpdateTargetData(o, RefOf(actor));
                Int(EnemyBrain_mi_BlowKind) = 5;
                EnemyBrain_fn_StartBlock(o);
            }
            return 0;
        case 9: {
            int32_t aside = 0;
            EnemyBrain_fn_bStepAside(o, &aside);
            // A place is looked for only if the enemy really stepped aside, since a refused step
            // leaves it where it is.
            if (aside == 1) FindPlaceAwayFrom(actor);
            return aside;
        }
        case 10:
            if (!(Sense() & kStandingRetrieve) || StandsItsGround()) return 0;
            SwordVectors(true);
            Close(o);
            EnemyBrain_fn_ClearStandingRetrieveHold(o);
            return 1;
        case 11:
            if (Float(EnemyBrain_mf_AltBodyEffects) <= 0.0f) return 0;
            if (Int(EnemyBrain_mi_PaletteFx)) SwordVectors(false);
            EnemyBrain_fn_ClearWeaponActive(o);
            EnemyBrain_fn_ClearRetrieveHold(o);
            return 1;
        case 12: {
            if (!(Sense() & kRetrieve)) return 0;
            // Checks that the action playing is the one the matching start function asked for, 96
            // standing or 84 on the ground. A mismatch is only reported, and the request goes on.
            if (Sense() & kStandingRetrieve) {
                if (!CurrentActionIs(o, 96)) AI_DiagError("ERROR: NOT a Retrieve Standing Action");
            } else if (!CurrentActionIs(o, 84)) {
                AI_DiagError("ERROR: NOT a Ground Retrieve Action");
            }
            // This refusal has to come before the lines below, which take away all life and the
            // remaining body effects.
            if (StandsItsGround()) return 0;
            Int(EnemyBrain_mi_Life) = 0;
            Int(EnemyBrain_mi_LifeReserve) = 0;
            Float(EnemyBrain_mf_AltBodyEffectsLeft) = 0.0f;
            if (OBJ_tdst_GameObject* vcr = Cached(kVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, 3.0f);
            EnemyBrain_fn_KillPaletteEffects(o);
            return 1;
        }
        default: return 0;
    }
}

}  // namespace

// Entry point for requests from outside. A dead enemy, one without a live group director, and one
// whose action bit is 64 all leave the answer at 0. Otherwise it prepares the group and the target
// or order, and only then lets Interact() decide.
void EnemyBrain_fn_iActionInteraction(OBJ_tdst_GameObject* o, int32_t* out, OBJ_tdst_GameObject* actor,
                                      int32_t number) {
    // The variable accessors take no object, so they rely on the current instance; the context for
    // o must therefore exist before Enter() and the reads after it.
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    if (Int(EnemyBrain_mi_Dead)) {
        AI_DiagError("AI Error: DEAD MAN - Message");
        return;
    }
    if (Ref(EnemyBrain_mk_Director) == 0) AI_DiagError("AI Error: The object is NOT yet ready to interact with");
    OBJ_tdst_GameObject* group = GroupDirector();
    if (!group || Int(EnemyBrain_mi_ActionBit) == 64) return;
    int32_t mode = 0;
    ActorDirector_fn_iGetMode(group, &mode);
    if (mode == 0 && ebd::TargetIsPlayer()) ActorDirector_fn_SetMode(group, 1);
    Int(EnemyBrain_mi_IgnoreFrontWall) = 0;
    EnemyBrain_fn_ClearFlag(o);
    OBJ_tdst_GameObject* director = Cached(kDirector);
    // An enemy with a target only has its attack time noted. One without gets an order built
    // around the actor, which is queued, taken and promoted at once, so that it is handled before
    // the interaction rather than after it. A message of type 0 is empty and is not queued.
    if (OBJ_tdst_GameObject* target = Target()) {
        if (director) ActorDirector_fn_MarkAttackTime(director, target);
    } else if (director) {
        AI_Message order{};
        fn_MakeOrderMessage3(director, &order, actor);
        if (order.i_Type != 0) {
            EnemyBrain_fn_QueueOrder(o, &order);
            EnemyBrain_fn_TakeNextOrder(o, 0, 1);
            EnemyBrain_fn_PromotePendingOrder(o);
        }
    }
    *out = Interact(o, actor, number);
}

void EnemyBrain_fn_StartCounter(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // The bit is up only while the reaction is chosen and played, and no path between here and the
    // end returns early, so it cannot be left set. If no reaction is found, nothing is played.
    Sense() |= kCounterUnderWay;
    EnemyBrain_fn_AdvanceEventFlags(o, 0x20000000);
    int32_t code = -1;
    EnemyBrain_fn_iChooseReactionAction(o, &code);
    if (code != -1) PlayCode(o, code);
    Sense() &= ~kCounterUnderWay;
}

// Always answers 1, whether the enemy takes the hit or evades it; the difference lies only in the
// action played and the counters.
void EnemyBrain_fn_iAnswerWallAttack(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 1;
    if (!Enter()) return;
    EnemyBrain_fn_AdvanceEventFlags(o, 0x40000000);
    // Any one of these makes the enemy take the hit. The evade limit is an equality test: with a
    // maximum of 2, two evades succeed and the third attack gets through.
    const bool gives_in = !StackEmpty() || !(Int(EnemyBrain_mi_ModelFlags) & 0x20000) ||
                          Int(EnemyBrain_mi_EvadeCount) == Int(EnemyBrain_mi_EvadeMax) || TimeEffectOwner(o) ||
                          Int(EnemyBrain_mi_HitState) != 0;
    int32_t action = -1;
    if (gives_in) {
        // Also sets the evade count back to 0, so after a hit the enemy can evade again up to its
        // maximum.
        EnemyBrain_fn_PauseDefense(o, 0.0f);
        EnemyBrain_fn_iChooseWallHitAction(o, &action);
    } else {
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        if (OBJ_tdst_GameObject* target = Target())
            EnemyBrain_fn_SendAttackMessage(o, target, 5, 2, 5, 4, 2, Int(EnemyBrain_mi_EvadeParam), 5.0f, &none, 0.25f);
        // Moves the start of the wait back by its whole length, so a wait counted from it is
        // already over: start 10 with a wait of 3 becomes 7.
        Float(EnemyBrain_mf_AttackWaitStart) -= Float(EnemyBrain_mf_AttackWait);
        Int(EnemyBrain_mi_EvadeCount) += 1;
        EnemyBrain_fn_iGetActionCode(o, &action, 46);
        EnemyBrain_fn_AdvanceEventFlags(o, 4);
    }
    if (action != -1) EnemyBrain_fn_StartAction(o, action, 1, 0);
}

void EnemyBrain_fn_StartGroundRetrieve(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Set before the action is looked up, so it stays set even if action 84 is not available; the
    // cancel requests go by this bit.
    Sense() |= kRetrieve;
    int32_t code = -1;
    EnemyBrain_fn_iGetActionCode(o, &code, 84);
    if (code != -1) PlayCode(o, code);
}

void EnemyBrain_fn_StartStandingRetrieve(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    // Enter() has to stay first, because the other two tests read variables it has checked.
    // Returning here leaves both retrieve bits unset.
    if (!Enter() || !Int(EnemyBrain_mi_StandingRetrieveOK) || Float(EnemyBrain_mf_AltBodyEffects) == 0.0f) return;
    Sense() |= kRetrieve | kStandingRetrieve;
    int32_t code = -1;
    EnemyBrain_fn_iGetActionCode(o, &code, 96);
    if (code != -1) PlayCode(o, code);
}

void EnemyBrain_fn_bStepAside(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    int32_t defending = 0;
    // The 100.0f has no effect, since bIsDefending ignores its last parameter.
    EnemyBrain_fn_bIsDefending(o, &defending, 100.0f);
    if (!defending) return;
    EnemyBrain_fn_StartAction(o, 128, 0, 1);
    EnemyBrain_fn_AdvanceEventFlags(o, 0x10000000);
    // Ends the block state and puts the block end time one block delay ahead.
    EnemyBrain_fn_PauseDefense(o, Float(EnemyBrain_mf_BlockDelay));
    *out = 1;
}

void EnemyBrain_fn_bCanBeEngaged(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter() || Int(EnemyBrain_mi_Dead)) return;
    EnemyBrain_fn_bCanEngage(o, out, Target(), Int(EnemyBrain_mi_LayoutSlot));
}

// ------------------------------------------------------------------ defence
void EnemyBrain_fn_SpendBlockCost(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    float& roll = Float(EnemyBrain_mf_BlockRoll);
    // Never goes below zero: a roll of 130 leaves 30, and one of 70 leaves 0. Interactions can
    // start a block at any roll, so the second case does occur.
    roll = std::max(0.0f, roll - kBlockCost);
}

void EnemyBrain_fn_iChooseReactionAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!Enter()) return;
    // Starts from the requested action and passes the counter bit as its filter; out stays -1 if
    // Enter() fails.
    EnemyBrain_fn_iChooseAttackAction(o, out, Int(EnemyBrain_mi_ActionRequest), 0, kCounterBits);
}

void EnemyBrain_fn_StartBlock(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    const float now = Now();
    Int(EnemyBrain_mi_Blocking) = 1;
    Int(EnemyBrain_mi_BlockCount) += 1;
    Int(EnemyBrain_mi_HitCount) = 0;
    // Puts the end time one delay in the past, the opposite of PauseDefense, which puts it ahead:
    // at time 20 with a delay of 3 this stores 17.
    Float(EnemyBrain_mf_BlockEndTime) = now - Float(EnemyBrain_mf_BlockDelay);
    Float(EnemyBrain_mf_BlockTime) = now;
    EnemyBrain_fn_SpendBlockCost(o);
    int32_t block = -1;
    EnemyBrain_fn_iGetActionCode(o, &block, 30);
    if (block == -1) AI_DiagError("AI Error: Unable To Block");
    OBJ_tdst_GameObject* target = Target();
    if (!target) AI_DiagError("AI Error: No Target Available To Block. Why?");
    // Only a missing block action stops here; a missing target just means the enemy does not turn.
    // The counters, times and roll cost above have already been applied.
    if (block == -1) return;
    int32_t word = block;
    EnemyBrain_fn_DispatchBehavior(o, &word, block);
    Int(EnemyBrain_mi_ActionFlags) = 0x4000000;
    const int32_t blow = Int(EnemyBrain_mi_BlowKind);
    int32_t item = -1;
    // Blow kind 1 selects action 59, 2 selects 58 and everything else 60. The action is passed on
    // with its top bit set, so 59 goes out as 0x8000003B.
    EnemyBrain_fn_iGetActionCode(o, &item, blow == 1 ? 59 : blow == 2 ? 58 : 60);
    if (item != -1) EnemyBrain_fn_SetAction(o, int32_t(uint32_t(item & 0xffff) | 0x80000000u));
    if (target) {
        const MATH_tdst_Vector at = Position(target);
        EnemyBrain_fn_FacePoint(o, &at);
    }
}

void EnemyBrain_fn_PauseDefense(OBJ_tdst_GameObject* o, float duration) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Int(EnemyBrain_mi_Blocking) = 0;
    // Clears the block, hit and evade state together; a duration of 0 makes the end time the
    // present moment.
    Int(EnemyBrain_mi_HitCount) = 0;
    Int(EnemyBrain_mi_EvadeCount) = 0;
    Float(EnemyBrain_mf_BlockEndTime) = Now() + duration;
}

void EnemyBrain_fn_iGetDefenseHelp(OBJ_tdst_GameObject* o, int32_t* out, int32_t bits) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    int32_t code = -1;
    // Chooses from the current action with the caller's bits. If nothing fits, the enemy's state
    // is left alone and the answer stays 0.
    EnemyBrain_fn_iChooseAttackAction(o, &code, Int(EnemyBrain_mi_Action), 0, bits);
    if (code == -1) {
        AI_DiagError("AI Anim Error: Actor cannot be of any help for this defense");
        return;
    }
    int32_t word = code;
    EnemyBrain_fn_DispatchBehavior(o, &word, code);
    // Unlike PlayCode, this takes flags and action from the chosen code, so a change the dispatch
    // makes to word is not used here.
    Int(EnemyBrain_mi_ActionFlags) = int32_t(uint32_t(code) & 0xff000000u);
    EnemyBrain_fn_SetAction(o, code & 0xffff);
    if (OBJ_tdst_GameObject* target = Target()) {
        const MATH_tdst_Vector at = Position(target);
        EnemyBrain_fn_FacePoint(o, &at);
    }
    Int(EnemyBrain_mi_DefenseHelpActive) = 1;
    *out = 1;
}

void EnemyBrain_fn_SetHitMarkPending(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (Enter()) Int(EnemyBrain_mi_HitMarkPending) = 1;
}

void EnemyBrain_fn_ClearHitCount(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (Enter()) Int(EnemyBrain_mi_HitCount) = 0;
}

void EnemyBrain_fn_bHitsReached(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = Enter() && Int(EnemyBrain_mi_HitCount) >= Int(EnemyBrain_mi_HitsToStagger) ? 1 : 0;
}

void EnemyBrain_fn_bCanBeHelped(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter() || Int(EnemyBrain_mi_SpecialMode) == 2) return;
    switch (Int(EnemyBrain_mi_HitState)) {
        case 0: {
            const int32_t priority = Int(EnemyBrain_mi_ActionPriority);
            // In hit state 0 every condition down to the combat track must hold: no time effect,
            // priority neither 13 nor 14, actions not blocked and the target near enough.
            // Differences of exactly 3.0 in height and 6.0 in distance still pass.
            if (!StackEmpty() || priority == 13 || priority == 14) return;
            int32_t blocked = 0;
            if (OBJ_tdst_GameObject* director = Cached(kDirector)) ActorDirector_fn_bIsActionBlocked(director, &blocked);
            if (blocked || TimeEffectOwner(o)) return;
            if (Float(EnemyBrain_mf_TargetHeightDiff) > 3.0f || Float(EnemyBrain_mf_TargetDistance) > 6.0f) return;
            // The last condition is that track 2 is running the combat function; if that function
            // cannot be resolved, the answer is 0.
            AI_Function* combat = ModelFunction(g_refs.aul_Values[kCombat]);
            *out = combat && AI_gpst_CurrentInstance->apst_Tracks[2] == combat ? 1 : 0;
            return;
        }
        case 1:
        // Stricter than bHitsReached: with a limit of 3, that one is true at 3 hits, this one only
        // at 4.
        case 2: *out = Int(EnemyBrain_mi_HitsToStagger) < Int(EnemyBrain_mi_HitCount) ? 1 : 0; return;
        default: return;
    }
}

void EnemyBrain_fn_ForceAction(OBJ_tdst_GameObject* o, int32_t action) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    int32_t registered = -1;
    EnemyBrain_fn_iGetActionCode(o, &registered, action & 0xffff);  // only reports an unregistered one
    int32_t word = action;
    EnemyBrain_fn_DispatchBehavior(o, &word, action);
    // The flags come from word, which the dispatch may have changed, but the action comes from the
    // caller's own value.
    Int(EnemyBrain_mi_ActionFlags) = int32_t(uint32_t(word) & 0xff000000u);
    EnemyBrain_fn_SetAction(o, action & 0xffff);
    // Life and reserve both go to zero, so use this only where the enemy is meant to have none
    // left.
    Int(EnemyBrain_mi_LifeReserve) = 0;
    Int(EnemyBrain_mi_Life) = 0;
    EnemyBrain_fn_ClearWeaponActive(o);
}

void EnemyBrain_fn_bIsDefending(OBJ_tdst_GameObject* o, int32_t* out, float) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    // Judged only by the priority of the current action, not by the Blocking variable that
    // StartBlock sets.
    switch (Int(EnemyBrain_mi_ActionPriority)) {
        case 10:
        case 11:
        case 12:
        case 15:
        case 90:
        case 120: *out = 1; break;
        default: break;
    }
}
