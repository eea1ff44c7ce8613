/*
 * Turns one hurt message into what the enemy does about it. iProcessHurtMessage turns away hits
 * that cannot count and passes the rest to Process, whose numbered steps refuse, counter, block,
 * stagger, slow, damage or kill. ReadHurtMessage fills the hit variables that the later steps, the
 * block tests and the choice of action read, so it must run before them. The chosen action code
 * goes back to React, which starts it once Process is done. AdvanceEventFlags keeps the attack
 * sequence as bits in one word, and the tests compare it with the enemy's ability bits.
 */
#include "GameScripts/Enemies/EnemyBrainHurt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GameScripts/Director/Spawner.h"
#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/ActorDirectorTargetChoice.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainInteractions.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainChoice.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainShortTracks.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/Enemies/EnemyBrainUpkeep.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "GameScripts/Enemies/EnemyBrainPerceptionTrack.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using ebd::Elem;
using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

// These index kRefs and the cached values alike, so the order here and in kRefs must stay the
// same.
enum : int {
    kModelCompanionShot,  // a projectile that counts as the companion's
    kModelPlayerProxy,    // an object that counts as the player while actions are blocked
    kModelKeepsState,     // an attacker whose hits leave a special state alone
    kVcr,
    kSndCounter,
    kSndStagger,
    kCount
};
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Model, 0x32000f85u},
    {AI_REF_Model, 0x057ccbb2u},
    {AI_REF_Model, 0x32002491u},
    {AI_REF_GameObject, EnemyBrain_C_Obj_VcrManager},
    {AI_REF_SoundEvent, 0xf00300ecu},
    {AI_REF_SoundEvent, 0xf00300ebu},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr float kUntilReleased = 1e8f;
constexpr int32_t kHurtMessageTrail = 559;

bool Enter() {
    if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

// Whether the object runs the model a cached key names.
bool RunsModel(OBJ_tdst_GameObject* o, int ref) {
    const AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    const uint32_t cached = g_refs.aul_Values[ref];
    // A cached value equal to its own key was not resolved, and one below the engine's address
    // base is no address; both answer false.
    if (!instance || !instance->pst_Model || cached == kRefs[ref].ul_Key || cached < plat::kEngineAddressBase)
        return false;
    return plat::ToEngineAddress(instance->pst_Model) == cached;
}

uint32_t RefOf(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }
OBJ_tdst_GameObject* Me() { return ebd::Live(Ref(EnemyBrain_mo_Me)); }
OBJ_tdst_GameObject* Player() { return AI_EvalFunc_AIMainActorGet_C(0); }
OBJ_tdst_GameObject* Companion() { return AI_EvalFunc_AIMainActorGet_C(1); }
// The null test comes first because a missing main actor is null too, and two nulls would
// otherwise compare as the same actor.
bool IsPlayer(OBJ_tdst_GameObject* o) { return o && o == Player(); }
bool IsCompanion(OBJ_tdst_GameObject* o) { return o && o == Companion(); }
bool IsMainActor(OBJ_tdst_GameObject* o) { return IsPlayer(o) || IsCompanion(o); }
// Two references name the same object (0 names none).
bool Same(uint32_t a, uint32_t b) {
    // Two zeros count as the same here, so the callers test for 0 themselves before they ask.
    if (a == b) return true;
    OBJ_tdst_GameObject* x = ebd::Live(a);
    return x && x == ebd::Live(b);
}

bool DirectorBlocks() {
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return false;
    int32_t blocked = 0;
    ActorDirector_fn_bIsActionBlocked(director, &blocked);
    return blocked != 0;
}

// The director's answer whether the actor's state differs from the team's.
bool StateDiffers(OBJ_tdst_GameObject* actor) {
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director || !actor) return false;
    int32_t differs = 0;
    ActorDirector_fn_bActorStateDiffers(director, &differs, actor, Int(EnemyBrain_mi_Team));
    return differs != 0;
}

void RaiseRewindLock(float seconds) {
    if (DirectorBlocks()) return;
    if (OBJ_tdst_GameObject* vcr = ebd::Live(g_refs.aul_Values[kVcr])) VCR_Manager_fn_RaiseRewindLock(vcr, seconds);
}

void PlaySound(int ref) {
    if (OBJ_tdst_GameObject* me = Me()) AI_EvalFunc_SNDEventPlay_C(me, 0, g_refs.aul_Values[ref]);
}

void ClearHit(OBJ_tdst_GameObject* o) { EnemyBrain_fn_ClearHurtResult(o); }

// The attacker slot the enemy holds on its target is released.
void FlagAttacker() {
    OBJ_tdst_GameObject* target = ebd::Target();
    OBJ_tdst_GameObject* director = ebd::Director();
    if (target && director) ActorDirector_fn_SetAttackerFlag(director, Me(), target, 0);
}

// One bit of the mask is enough; the same holds for Ability, so a mask such as 0x810000 asks for
// either of its two bits.
bool Events(int32_t mask) { return (Int(EnemyBrain_mi_EventFlags) & mask) != 0; }
bool Ability(uint32_t mask) { return (uint32_t(Int(EnemyBrain_mi_BlockAbility)) & mask) != 0; }

bool Answer(void (*test)(OBJ_tdst_GameObject*, int32_t*), OBJ_tdst_GameObject* o) {
    int32_t r = 0;
    test(o, &r);
    return r != 0;
}

bool NextItemHas(OBJ_tdst_GameObject* o, int32_t flag) { return AI_EvalFunc_ACTNextItemFlagsTest_C(o, flag) != 0; }

bool HasTimeSegments() { return Int(EnemyBrain_mi_TimeSegmentCount) >= 1; }

// A counter attack: an attack of the counter mask started at once.
void StartCounter(OBJ_tdst_GameObject* o) {
    int32_t attack = -1;
    EnemyBrain_fn_iChooseAttackAction(o, &attack, Int(EnemyBrain_mi_ActionRequest), 0, 0x200);
    if (attack != -1) EnemyBrain_fn_StartAction(o, attack, 1, 0);
}

void SetTargetSlotTimes() {
    OBJ_tdst_GameObject* director = ebd::Director();
    OBJ_tdst_GameObject* target = ebd::Target();
    if (director && target) MatrixLayout_SetSlotTimes(director, target, 3.5f);
}

// The events an attacker's sequence may hold that the ability can make
// unblockable, with their bits.
struct EventBit {
    int32_t event;
    uint32_t ability;
};
// A single pair whose two bits are both present refuses the block. Event 0x20 stands here twice,
// so either ability bit 0x4 or 0x100 is enough for it.
constexpr EventBit kUnblockable[] = {
    {0x40000, 0x1},     {0x80000, 0x2},      {0x20, 0x4},    {0x800000, 0x8}, {0x8000000, 0x10},
    {0x1000000, 0x20},  {0x10000, 0x40},     {0x20, 0x100},  {0x2000, 0x200},
};
// Events of the attacker's sequence that the ability allows to block
// outright (the two counter-block events are handled apart).
constexpr EventBit kBlockable[] = {
    {0x80000, 0x1000000}, {0x40000, 0x80000}, {0x10000, 0x4000000}, {0x2000, 0x100000}, {0x20, 0x200000},
};

// The target's blocks of the counter-block events, within their limit.
bool CounterBlock() {
    const int32_t limit = Int(EnemyBrain_mi_MaxCounterBlocks);
    int32_t& blocks = Int(EnemyBrain_mi_CounterBlocks);
    // -1 means no limit. Otherwise the count is tested before it is raised: with a limit of 2 the
    // calls at 0, 1 and 2 succeed, the next one answers false and sets the count back to 0, and a
    // new series can begin.
    if (limit == -1) return true;
    if (blocks <= limit) {
        blocks += 1;
        return true;
    }
    blocks = 0;
    return false;
}

bool PlainBlock(OBJ_tdst_GameObject* o) {
    // Refusals come first, so an unblockable event, or a hit of kind 0 or power 2, gets through
    // even in the states that block on their own below.
    for (const EventBit& e : kUnblockable)
        if (Events(e.event) && Ability(e.ability)) return false;
    if (Int(EnemyBrain_mi_HitKind) == 0) return false;
    if (Int(EnemyBrain_mi_HitPower) == 2) return false;
    const int32_t special = Int(EnemyBrain_mi_SpecialState);
    if (Int(EnemyBrain_mi_BehaviorState) == 80 || special == 3 || (NextItemHas(o, 0x8000) && !DirectorBlocks()))
        return true;
    if (special != 0) return false;
    if (Answer(EnemyBrain_fn_bShouldCounterBlock, o) || Answer(EnemyBrain_fn_bWantsAnswer, o)) return true;
    return !Answer(EnemyBrain_fn_bMustStagger, o) && Int(EnemyBrain_mb_ActReady) != 0;
}

bool TimeEffectOwner() {
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return false;
    int32_t owner = 0;
    ActorDirector_fn_bIsTimeEffectOwner(director, &owner, Player());
    return owner != 0;
}

// The counter-block events of the attacker's own sequence.
int32_t SequenceBlock(OBJ_tdst_GameObject* o) {
    // In these cases the answer is no at once, without falling back on PlainBlock as the end of
    // this function does.
    if (Int(EnemyBrain_mi_SpecialState) != 0 || HasTimeSegments() || DirectorBlocks() || TimeEffectOwner()) return 0;
    if ((Events(0x8000000) && Ability(0x10000000)) || (Events(0x4000000) && Ability(0x8000000))) return 1;
    // These two pairs are rationed by CounterBlock, unlike the two above them, which block each
    // time. A refusal by the limit is final: the table and PlainBlock are not tried.
    if ((Events(0x1000000) && Ability(0x810000)) || (Events(0x800000) && Ability(0x410000)))
        return CounterBlock() ? 1 : 0;
    for (const EventBit& e : kBlockable)
        if (Events(e.event) && Ability(e.ability)) return 1;
    return PlainBlock(o) ? 1 : 0;
}

// The director's partner of an actor, and its choice between two actors.
OBJ_tdst_GameObject* Partner(OBJ_tdst_GameObject* actor) {
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return nullptr;
    OBJ_tdst_GameObject* partner = nullptr;
    ActorDirector_fn_oGetPartner(director, &partner, actor);
    return partner;
}
// Without a director the first actor wins, so callers pass the one to fall back on first: the
// current target, or the player before the companion.
uint32_t DirectorChoice(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return RefOf(a);
    OBJ_tdst_GameObject* chosen = nullptr;
    ActorDirector_fn_oChooseActor(director, &chosen, a, b);
    return RefOf(chosen);
}

// The state word tests of step 2: refused while a bit of 0x38000 is set.
constexpr int32_t kRefusingStateFlags = 0x38000;

void DeathShards() {
    OBJ_tdst_GameObject* anchor = ebd::Live(Ref(EnemyBrain_mo_ShardAnchor));
    const MATH_tdst_Vector origin{0.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    for (int32_t offset : {EnemyBrain_mo_DeathShard0, EnemyBrain_mo_DeathShard1, EnemyBrain_mo_DeathShard2}) {
        OBJ_tdst_GameObject* shard = ebd::Live(Ref(offset));
        if (shard) AI_EvalFunc_OBJVisualEntryAdd_C(shard, &origin, &x, &y, &z, anchor);
    }
}

// Step 23: dispatch the reaction and set its action.
void React(OBJ_tdst_GameObject* o, int32_t code) {
    // -1 means that there is no action to start here; the deadly paths of Process have set theirs
    // already, and ignored hits leave the running one alone.
    if (code == -1) return;
    int32_t current = code;
    EnemyBrain_fn_DispatchBehavior(o, &current, code);
    const int32_t status = ebd::StatusByte(current);
    if (status == 0) AI_DiagError("AI Error: Invalid Action Status");
    Int(EnemyBrain_mi_ActionStatus) = status;
    const bool restart = NextItemHas(o, 1);
    EnemyBrain_fn_SetAction(o, ebd::ActionNumber(current) | (restart ? ebd::kRestart : 0));
}

// Steps 15: the hit is blocked.
int32_t Blocked(OBJ_tdst_GameObject* o, int32_t* reaction) {
    // No rule of kEventRules answers event 4, so this clears the whole sequence word.
    EnemyBrain_fn_AdvanceEventFlags(o, 4);
    Int(EnemyBrain_mb_ActReady) = 1;
    FlagAttacker();
    // Puts the start of the act pause so far back that it is already over: at 10 s with a pause of
    // 2 s it is set to 8 s.
    Float(EnemyBrain_mf_ActPauseTime) = ebd::Now() - Float(EnemyBrain_mf_ActPause);
    const int32_t special = Int(EnemyBrain_mi_SpecialState);
    // In special state 3 and behaviour state 80 the enemy blocks without choosing a new target,
    // and the reaction stays -1, so React leaves its action alone.
    if (special != 3 && Int(EnemyBrain_mi_BehaviorState) != 80) {
        if (Ref(EnemyBrain_mo_Attacker) == 0) AI_DiagError("AI Error: AI Invalid Attacker");
        uint32_t t = 0;
        EnemyBrain_fn_oChooseAttacker(o, &t, Ref(EnemyBrain_mo_Attacker));
        // The target changes only towards the player; a choice that falls on anyone else leaves it
        // as it was.
        if (t != 0 && !Same(t, Ref(EnemyBrain_mo_Target)) && IsPlayer(ebd::Live(t))) {
            EnemyBrain_fn_SetTarget(o, t);
            if (Ref(EnemyBrain_mo_Target) == 0) AI_DiagError("AI Error: Invalid Hurt Message Target");
        }
        if (Answer(EnemyBrain_fn_bShouldCounterBlock, o))
            Int(EnemyBrain_mi_BlockCount) = 0;
        else if (Answer(EnemyBrain_fn_bWantsAnswer, o))
            Int(EnemyBrain_mi_UnansweredHits) = 0;
        EnemyBrain_fn_iGetBlockDirectionAction(o, reaction);
    }
    // Runs after the reset above, so a counter block leaves the count at 1, not 0.
    Int(EnemyBrain_mi_BlockCount) += 1;
    Int(EnemyBrain_mi_UnansweredHits) = 0;
    Float(EnemyBrain_mf_HurtTime) = ebd::Now();
    // When the attacker's state does not differ from the team's, three quarters of the recovery
    // count as gone: with a recovery of 2 s the hurt time lies 1.5 s back.
    if (!StateDiffers(ebd::Live(Ref(EnemyBrain_mo_Attacker))))
        Float(EnemyBrain_mf_HurtTime) -= 0.75f * Float(EnemyBrain_mf_HurtRecovery);
    ClearHit(o);
    EnemyBrain_fn_DelayActMeter(o);
    // 0.707107 is the cosine of 45 degrees: an enemy looking away from its target, within 45
    // degrees of the opposite direction, has its sight snapped to it.
    if (ebd::Dot(Vec(EnemyBrain_mv_Sight), Vec(EnemyBrain_mv_AwayFromTarget)) > 0.707107f)
        EnemyBrain_fn_SnapSightToActor(o, Ref(EnemyBrain_mo_Target), 1.0f, 0);
    return EnemyBrain_C_HurtBlocked;
}

// Step 22 for kinds 4 and 6: whom to answer.
void AnswerAttacker(OBJ_tdst_GameObject* o) {
    const uint32_t attacker = Ref(EnemyBrain_mo_Attacker);
    const uint32_t target = Ref(EnemyBrain_mo_Target);
    if (attacker == 0 || Same(attacker, target)) {
        if (target == 0) AI_DiagError("AI Error: Cannot have a hurt without any target");
        return;
    }
    OBJ_tdst_GameObject* attackerObject = ebd::Live(attacker);
    if (Int(EnemyBrain_mi_SpecialState) != 0) {
        if (RunsModel(attackerObject, kModelKeepsState) || !IsPlayer(attackerObject)) ClearHit(o);
        return;
    }
    uint32_t t = 0;
    EnemyBrain_fn_oChooseAttacker(o, &t, attacker);
    if (t != 0 && !Same(t, target)) {
        // The order is queued and taken before the target is set, and the target is then read back
        // from the variable, so it is whatever NextTarget holds by that time.
        Ref(EnemyBrain_mo_NextTarget) = t;
        Int(EnemyBrain_mi_AnswerMark) = 0;
        if (OBJ_tdst_GameObject* director = ebd::Director()) {
            AI_Message order{};
            fn_MakeOrderMessage2(director, &order, ebd::Live(t));
            EnemyBrain_fn_QueueOrder(o, &order);
        }
        EnemyBrain_fn_TakeNextOrder(o, 0, 0);
        EnemyBrain_fn_SetTarget(o, Ref(EnemyBrain_mo_NextTarget));
    } else if (Ref(EnemyBrain_mo_Target) == 0) {
        EnemyBrain_fn_SetTarget(o, RefOf(Player()));
    }
}

int32_t Process(OBJ_tdst_GameObject* o, const AI_Message* message, int32_t* reaction) {
    // 1. The spawner must be there and free.
    OBJ_tdst_GameObject* spawner = ebd::Live(Ref(EnemyBrain_mo_Spawner));
    if (!spawner) return EnemyBrain_C_HurtIgnored;
    int32_t free = 0;
    fn_bIsPathFree(spawner, &free);
    if (!free) return EnemyBrain_C_HurtIgnored;

    // 2. States in which nothing hurts.
    const int32_t special = Int(EnemyBrain_mi_SpecialState);
    if (ebd::CinematicRuns() || Int(EnemyBrain_mb_Dead) || Int(EnemyBrain_mb_Hurtable) == 0 || special == 8 ||
        special == 10 || special == 11 || (Int(EnemyBrain_mi_StateFlags) & kRefusingStateFlags)) {
        // An ignored hit still releases the attacker slot here, unlike in steps 1 and 3.
        FlagAttacker();
        return EnemyBrain_C_HurtIgnored;
    }

    // 3. While the director blocks actions only the player hurts.
    AI_Message m = *message;
    if (DirectorBlocks()) {
        if (m.pst_Sender.address() == 0) return EnemyBrain_C_HurtIgnored;
        if (!IsPlayer(ebd::Live(m.pst_Sender.address()))) {
            if (!RunsModel(ebd::Live(m.pst_Sender.address()), kModelPlayerProxy)) return EnemyBrain_C_HurtIgnored;
            // Only the copy m is changed; the steps below read it, so the proxy's hit counts as
            // the player's.
            m.pst_Sender = Player();
        }
    }

    // 4. A disintegrating body dies at once.
    if (Int(EnemyBrain_mb_DisintegrationCheck)) {
        OBJ_tdst_GameObject* body = ebd::Live(Ref(EnemyBrain_mo_Body));
        if (body && AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 12) != 0.0f) {
            // Dies with 1 where the deadly hits below pass 0; the return comes before the message
            // is decoded, so React has no reaction to start.
            EnemyBrain_fn_Die(o, 1);
            return EnemyBrain_C_HurtIgnored;
        }
    }

    // 5. An item that blocks everything.
    if (NextItemHas(o, 4)) return EnemyBrain_C_HurtBlocked;

    // 6. The enemy's own attack stops.
    EnemyBrain_fn_ClearHitHistory(o);
    // This runs before the hit is judged, so even a hit that is blocked or countered further down
    // ends the enemy's own attack.
    EnemyBrain_fn_ClearWeaponActive(o);
    EnemyBrain_fn_SetWeaponSlotsActive(o, 0);
    EnemyBrain_fn_ClearSideStepRequest(o);
    EnemyBrain_fn_ClearContactTimes(o);
    Int(EnemyBrain_mb_HurtSeen) = 1;

    // 7. The director learns of the attack, or the enemy finds whom to fight.
    if (OBJ_tdst_GameObject* target = ebd::Target()) {
        if (OBJ_tdst_GameObject* director = ebd::Director()) {
            ActorDirector_fn_MarkAttackTime(director, target);
            ActorDirector_fn_CountAttack(director, target);
        }
    } else {
        Vec(EnemyBrain_mv_LayoutDestination) = {0.0f, 0.0f, 0.0f};
        AI_Message order{};
        EnemyBrain_fn_BuildHurtOrder(o, &order, &m);
        if (order.i_Type != 0) {
            EnemyBrain_fn_QueueOrder(o, &order);
            EnemyBrain_fn_TakeNextOrder(o, 0, 1);
            EnemyBrain_fn_PromotePendingOrder(o);
        }
        EnemyBrain_fn_CheckTimeEffect(o);
    }

    // 8. A pending contact closes.
    if (Answer(EnemyBrain_fn_bIsFlag24Set, o)) EnemyBrain_fn_ClosePendingContact(o);

    // 9. Decode and extend the attacker's sequence.
    EnemyBrain_fn_ReadHurtMessage(o, &m);
    // The hit variables hold this message from here on; before ReadHurtMessage they would still
    // belong to an earlier hit.
    const int32_t param0 = Int(EnemyBrain_mi_HitParam0);
    if (param0 == 1 || param0 == 2)
        EnemyBrain_fn_AdvanceEventFlags(o, 0x20);
    else
        EnemyBrain_fn_AdvanceEventFlags(o, Int(EnemyBrain_mi_HitKind) == 6 ? 3 : 1);

    // 10. A slowed enemy takes the finishing class.
    if (Int(EnemyBrain_mb_TimeSlowed) && Int(EnemyBrain_mi_HitClass) != 7 &&
        (Events(0x8000000 | 0x20 | 0x2000) || (Int(EnemyBrain_mi_HitParam2) & 1)))
        Int(EnemyBrain_mi_HitClass) = 7;

    // 11. A power-1 hit keeps its power only for the kinds the ability names.
    if (Int(EnemyBrain_mi_HitPower) == 1) {
        // Parameter 1 names the ability bit that the power needs: 2 needs 0x400, 3 needs 0x800, 1
        // needs 0x1000. Without that bit the power falls to 0, so the hit can be blocked and no
        // longer staggers by its power. Other values of the parameter keep power 1.
        const int32_t p1 = Int(EnemyBrain_mi_HitParam1);
        if ((p1 == 2 && !Ability(0x400)) || (p1 == 3 && !Ability(0x800)) || (p1 == 1 && !Ability(0x1000)))
            Int(EnemyBrain_mi_HitPower) = 0;
    }

    const int32_t kind = Int(EnemyBrain_mi_HitKind);
    // 12. A deadly hit.
    if (kind == 1) {
        RaiseRewindLock(0.3f);
        // Armour chooses the death action, 95 with some left and 87 with none. The action is set
        // here directly, so the reaction stays -1 and React does nothing.
        if (Float(EnemyBrain_mf_Armour) > 0.0f) {
            EnemyBrain_fn_SetAction(o, 95);
            EnemyBrain_fn_KillPaletteEffectsSoft(o);
        } else {
            EnemyBrain_fn_SetAction(o, 87);
        }
        ClearHit(o);
        EnemyBrain_fn_Die(o, 0);
        return EnemyBrain_C_HurtTaken;
    }

    // 13. Down, or in action 95 at normal speed.
    if (Int(EnemyBrain_mi_SpecialState) == 2 || Int(EnemyBrain_mi_SpecialState) == 3 ||
        (Int(EnemyBrain_mi_BehaviorKind) == 256 && !Int(EnemyBrain_mb_TimeSlowed))) {
        ClearHit(o);
        return EnemyBrain_C_HurtIgnored;
    }

    // 14. A counter under event 0x80000.
    const int32_t maxCounters2 = Int(EnemyBrain_mi_MaxCounters2);
    // Here -1 switches the counter off, while in CounterBlock -1 lifts the limit. With a maximum
    // of 2 the enemy counters twice; the next such hit passes on to the block test and, if it is
    // not blocked, to step 16, which sets the count back to 0.
    if (Ability(0x80000000u) && Events(0x80000) && maxCounters2 != -1 &&
        Int(EnemyBrain_mi_EventCounterCount) < maxCounters2) {
        StartCounter(o);
        ClearHit(o);
        EnemyBrain_fn_AdvanceEventFlags(o, 4);
        SetTargetSlotTimes();
        Int(EnemyBrain_mi_EventCounterCount) += 1;
        PlaySound(kSndCounter);
        return EnemyBrain_C_HurtCountered;
    }

    // 15. A block.
    if (Answer(EnemyBrain_fn_bBlocksHit, o)) return Blocked(o, reaction);

    // 16. Staggered?
    int32_t result = EnemyBrain_C_HurtTaken;
    // Only an enemy that was ready to act is staggered, here and below; the ready flag is cleared
    // last, because both tests still read it.
    if (Int(EnemyBrain_mi_HitPower) == 1 && Int(EnemyBrain_mb_ActReady)) Int(EnemyBrain_mb_Stagger) = 1;
    // The used-up counters end the sequence. This must come before the next test, which then sees
    // an empty event word and so leaves the decision to bMustStagger.
    if (Events(0x80000) && Int(EnemyBrain_mi_EventCounterCount) > 0) {
        Int(EnemyBrain_mi_EventCounterCount) = 0;
        EnemyBrain_fn_AdvanceEventFlags(o, 4);
    }
    if (Int(EnemyBrain_mb_ActReady) &&
        ((Events(0x20) && Ability(0x100)) || (Events(0x2000) && Ability(0x200)) ||
         (!Events(int32_t(0x80000000u)) && Answer(EnemyBrain_fn_bMustStagger, o))))
        Int(EnemyBrain_mb_Stagger) = 1;
    Int(EnemyBrain_mb_ActReady) = 0;

    // 17. A staggered enemy counters while it may, else it stays staggered.
    if (Int(EnemyBrain_mb_Stagger)) {
        // As in step 14, -1 means no counter. A stagger that is not countered sets the maximum to
        // 0, so later staggers find the test false until something raises it again.
        const int32_t maxCounters = Int(EnemyBrain_mi_MaxCounters);
        if (Ability(0x40000000) && maxCounters != -1 && Int(EnemyBrain_mi_CounterCount) < maxCounters) {
            StartCounter(o);
            EnemyBrain_fn_AdvanceEventFlags(o, 4);
            SetTargetSlotTimes();
            Int(EnemyBrain_mi_CounterCount) += 1;
            PlaySound(kSndCounter);
            ClearHit(o);
            return EnemyBrain_C_HurtCountered;
        }
        Int(EnemyBrain_mi_MaxCounters) = 0;
        PlaySound(kSndStagger);
        EnemyBrain_fn_AdvanceEventFlags(o, 4);
        EnemyBrain_fn_DelayAfterStagger(o, Float(EnemyBrain_mf_ActPause));
        result = EnemyBrain_C_HurtStaggered;
    }

    // 18.
    FlagAttacker();

    // 19. Time-slowing hits.
    if (kind == 2 || kind == 6) {
        const int32_t s = Int(EnemyBrain_mi_SpecialState);
        if (!((s == 0 || s == 1) && Float(EnemyBrain_mf_Armour) > 0.0f)) {
            ClearHit(o);
            return EnemyBrain_C_HurtIgnored;
        }
        EnemyBrain_fn_AdvanceEventFlags(o, 3);
        OBJ_tdst_GameObject* body = ebd::Live(Ref(EnemyBrain_mo_Body));
        if (kind == 2) {
            OBJ_tdst_GameObject* player = Player();
            const MATH_tdst_Vector p = player ? ebd::Position(player) : Vec(EnemyBrain_mv_Position);
            EnemyBrain_fn_SetSlowFxByDistance(o, &p);
            // The full freeze starts only when the proximity factor is exactly 0;
            // SetProximityFactor gives 0 from about 4.18 units on.
            if (Float(EnemyBrain_mf_ProximityFactor) == 0.0f) {
                EnemyBrain_fn_SetSlowFxParams(o, body, kUntilReleased);
                EnemyBrain_fn_StartFrozen(o, kUntilReleased);
            }
        } else if (!Int(EnemyBrain_mb_TimeSlowed)) {
            // An enemy already slowed is not slowed anew, so a second hit of kind 6 does not
            // restart the freeze.
            const float d = Float(EnemyBrain_mf_SlowHitDuration);
            EnemyBrain_fn_SetSlowFxParamsFor(o, body, d);
            EnemyBrain_fn_StartFrozen(o, d);
        }
    }

    // 20. The hit lands by the special state.
    switch (Int(EnemyBrain_mi_SpecialState)) {
        case 0:
        case 1:
            // A staggered enemy shows the hit but loses no life by it.
            if (!Int(EnemyBrain_mb_Stagger)) EnemyBrain_fn_ApplyHitDamage(o);
            EnemyBrain_fn_AddHurtVisuals(o, Int(EnemyBrain_mi_HitDirection));
            break;
        case 9:
            // In state 9 a player's hit of more than 10 damage, of a kind other than 2 and 6,
            // passes on to the later steps without ApplyHitDamage; the rest are dropped.
            if (IsPlayer(ebd::Live(Ref(EnemyBrain_mo_Attacker))) && kind != 2 && kind != 6 &&
                Float(EnemyBrain_mf_HitDamage) > 10.0f)
                break;
            ClearHit(o);
            return EnemyBrain_C_HurtIgnored;
        default:
            ClearHit(o);
            return EnemyBrain_C_HurtIgnored;
    }

    // 21. Death.
    int32_t fatal = 0;
    EnemyBrain_fn_bIsFatalHit(o, &fatal, Float(EnemyBrain_mf_HitDamage));
    if (fatal) {
        RaiseRewindLock(1.0f);
        if (Float(EnemyBrain_mf_Armour) > 0.0f) {
            EnemyBrain_fn_StartAction(o, 95, 1, 1);
            EnemyBrain_fn_StopNoiseSlots(o);
            EnemyBrain_fn_KillPaletteEffectsSoft(o);
            if (Int(EnemyBrain_mb_LifeCounts)) DeathShards();
        } else {
            EnemyBrain_fn_SetAction(o, 87);
        }
        EnemyBrain_fn_SetDeathFlags(o);
        ClearHit(o);
        EnemyBrain_fn_Die(o, 0);
        return EnemyBrain_C_HurtTaken;
    }

    // 22. Survived.
    EnemyBrain_fn_DelayActMeter(o);
    EnemyBrain_fn_SetTurnBoost(o, 0.0f);
    EnemyBrain_fn_SetTurnSpeed(o, 0.0f);
    if (!Int(EnemyBrain_mb_Stagger) && kind == 4 && Int(EnemyBrain_mi_HitSubKind) == 1) EnemyBrain_fn_MarkWeakHit(o);
    if (StateDiffers(ebd::Live(Ref(EnemyBrain_mo_Attacker)))) Int(EnemyBrain_mi_UnansweredHits) += 1;
    // Comes before the choice of action, because it may change the target, and iChooseHurtAction
    // reads which way the enemy faces its target.
    if (kind == 4 || kind == 6) AnswerAttacker(o);
    if (OBJ_tdst_GameObject* companion = Companion(); companion && ebd::Target() == companion)
        AI_EvalFunc_MSGSendId_C(companion, 2, 334);
    // 0 means that no act pause is running; a time already set, such as the one from a stagger, is
    // kept.
    if (Float(EnemyBrain_mf_ActPauseTime) == 0.0f) Float(EnemyBrain_mf_ActPauseTime) = ebd::Now();
    EnemyBrain_fn_iChooseHurtAction(o, reaction);
    ClearHit(o);
    return result;
}

// One rule of the event-flag tree: flags that must be set and clear, the
// event it answers, and the flags it leaves (`keep` adds to the old ones).
struct EventRule {
    uint32_t set;
    uint32_t clear;
    uint32_t event;
    bool keep;
    uint32_t value;
};
// The first matching rule wins, so the order matters. From 0x90000000 event 1 gives 0x90002000, a
// second gives 0x90002400, and the third matches the rule {0x10002000, 0, 1}, which clears the
// word. Were that rule above {0x2000, 0x400, 1}, the second event would already end the sequence.
constexpr EventRule kEventRules[] = {
    {0x80000, 0x10000, 1, true, 0x10000},
    {0, 0x20000000, 0x20000000, false, 0xa0000000},
    {0x20000000, 0x80000, 1, true, 0x80000},
    {0x20000000, 0x40000, 2, true, 0x40000},
    {0x8000000, 0x1000000, 1, true, 0x1000000},
    {0x8000000, 0x800000, 2, true, 0x800000},
    {0x4000000, 0x200000, 1, true, 0x200000},
    {0, 0x40000000, 0x40000000, false, 0xc0000000},
    {0x40000000, 0x8000000, 1, true, 0x8000000},
    {0x40000000, 0x4000000, 3, true, 0x4000000},
    {0x40000000, 0, 0x40000000, false, 0xc0000000},
    {0x2000, 0x400, 1, true, 0x400},
    {0x2000, 0x200, 2, true, 0x200},
    {0x1000, 0x80, 1, true, 0x80},
    {0x10000000, 0x2000, 1, true, 0x2000},
    {0x10002000, 0, 1, false, 0},
    {0x10000000, 0x1000, 3, true, 0x1000},
    {0x10001000, 0, 3, false, 0},
    {0, 0x10000000, 0x10000000, false, 0x90000000},
    {0, 0x20, 0x20, false, 0x80000020},
};

}  // namespace

// ApplyHitDamage uses it to turn a life with a fraction back into whole points: 6.5 gives 6 and
// 7.5 gives 8.
int32_t EnemyBrain_RoundHalfEven(float x) {
    // The default rounding mode of the float unit sends halves to the even
    // neighbour.
    return int32_t(std::nearbyint(x));
}

void EnemyBrain_fn_AdvanceEventFlags(OBJ_tdst_GameObject* o, int32_t event) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Float(EnemyBrain_mf_EventFlagsTime) = ebd::Now();
    const uint32_t v = uint32_t(Int(EnemyBrain_mi_EventFlags));
    // Stays 0 when no rule matches: an event that does not fit the sequence ends it, and callers
    // pass 4, which has no rule, to end it outright.
    uint32_t next = 0;
    for (const EventRule& r : kEventRules) {
        // The bits of set must all be there, while a single bit of clear already rules the line
        // out.
        if (uint32_t(event) != r.event || (v & r.set) != r.set || (v & r.clear) != 0) continue;
        next = r.keep ? (v | r.value) : r.value;
        break;
    }
    Int(EnemyBrain_mi_EventFlags) = int32_t(next);
}

void EnemyBrain_fn_ReadHurtMessage(OBJ_tdst_GameObject* o, const AI_Message* message) {
    AI_ProcedureContext context(o);
    if (!Enter() || !message) return;
    const uint32_t sender = message->pst_Sender.address();
    if (sender != 0 && Same(sender, Ref(EnemyBrain_mo_Me))) return;
    const AI_tdst_AttackId id = AI_st_UnpackAttackId(message->i_Id);
    const AI_tdst_AttackParam p = AI_st_UnpackAttackParam(message->i_Param);
    Int(EnemyBrain_mi_HitKind) = id.i_Category;
    Int(EnemyBrain_mi_HitSubKind) = id.i_SubKind;
    Int(EnemyBrain_mi_HitClass) = id.i_Strength;
    Int(EnemyBrain_mi_HitPower) = id.i_BlockType;
    Int(EnemyBrain_mi_HitParam0) = p.i_Param0;
    Int(EnemyBrain_mi_HitParam1) = p.i_Param1;
    Int(EnemyBrain_mi_HitParam2) = p.i_Param2;
    Int(EnemyBrain_mi_HitParam3) = p.i_Strength;
    int32_t direction = id.i_Direction;
    // 0 names no direction. With 3 in its place iChooseHurtAction ends on its plain actions 23 and
    // 24, since it singles out only directions 1 and 2.
    if (direction == 0) {
        AI_DiagError("AI ERROR: No Direction found in Attack Message");
        direction = 3;
    }
    Int(EnemyBrain_mi_HitDirection) = direction;

    uint32_t attacker = sender;
    OBJ_tdst_GameObject* senderObject = ebd::Live(sender);
    // The companion's projectile is credited to the companion, if there is one, so that the enemy
    // answers the shooter and not the shot.
    if (RunsModel(senderObject, kModelCompanionShot) && Companion()) attacker = RefOf(Companion());
    Ref(EnemyBrain_mo_Attacker) = attacker;
    OBJ_tdst_GameObject* attackerObject = ebd::Live(attacker);
    const MATH_tdst_Vector at = attackerObject ? ebd::Position(attackerObject) : Vec(EnemyBrain_mv_Position);
    Vec(EnemyBrain_mv_AttackerPosition) = at;
    // An attacker at the enemy's own place gives no direction (never a NaN).
    Vec(EnemyBrain_mv_ToAttacker) = ebd::Normalised(ebd::Sub(at, Vec(EnemyBrain_mv_Position)));
    Float(EnemyBrain_mf_HitDamage) = AI_f_AttackDamage(*message);
    EnemyBrain_fn_SetHitMarkPending(o);

    // Class 3 takes all life in ApplyHitDamage, so for actors other than the player and the
    // companion it is checked here: a parameter 3 below the enemy's AttackParam lowers the class
    // to 0. With 4 against 5 the class is 0; with 5 against 5 it stays 3, or becomes 6 on a slowed
    // enemy.
    if (Int(EnemyBrain_mi_HitClass) == 3 && !IsMainActor(attackerObject)) {
        if (Int(EnemyBrain_mi_HitParam3) < Int(EnemyBrain_mi_AttackParam))
            Int(EnemyBrain_mi_HitClass) = 0;
        else if (Int(EnemyBrain_mb_TimeSlowed))
            Int(EnemyBrain_mi_HitClass) = 6;
    }
}

void EnemyBrain_fn_ApplyHitDamage(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    int32_t& life = Int(EnemyBrain_mi_Life);
    int32_t& knock = Int(EnemyBrain_mi_KnockHits);
    const float damage = Float(EnemyBrain_mf_HitDamage);
    switch (Int(EnemyBrain_mi_HitKind)) {
        case 1:
            life = 0;
            knock = 0;
            break;
        case 4:
            // An enemy that does not lose life is set back to KnockLife and KnockHitsInit by each
            // hit of this kind, so damage does not add up.
            if (Int(EnemyBrain_mb_LosesLife) == 0) {
                life = Int(EnemyBrain_mi_KnockLife);
                knock = Int(EnemyBrain_mi_KnockHitsInit);
            } else if (Int(EnemyBrain_mi_HitClass) == 3 || damage == 1000.0f) {
                life = 0;
                knock = 0;
            } else if (life > 0) {
                // Life stops at 0: 10 points less 3.5 leave 6.5, rounded to 6, and 10 less 12
                // leave 0. The blow that empties life does not touch the knock hits.
                life = EnemyBrain_RoundHalfEven(std::max(0.0f, float(life) - damage));
            } else if (damage > 0.0f) {
                // Life is already gone, so further damage takes the knock hits too; a hit of 0
                // damage changes nothing.
                knock = 0;
            }
            break;
        // Other kinds, the slowing kinds 2 and 6 among them, cost no life.
        default:
            break;
    }
}

void EnemyBrain_fn_bBlocksHit(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    // The order of the tests decides: a hit of kind 1 is never blocked, reinforcements block
    // whatever else comes, and only after that does power 1 break through.
    if (Int(EnemyBrain_mi_HitKind) == 1) return;
    if (Answer(EnemyBrain_fn_bHasReinforcements, o)) {
        *out = 1;
        return;
    }
    if (Int(EnemyBrain_mi_HitPower) == 1) return;
    // Once an event counter was made, the next hit is not blocked past this line, so that it can
    // reach step 16, where the count goes back to 0.
    if (Int(EnemyBrain_mi_MaxCounters2) != -1 && Int(EnemyBrain_mi_EventCounterCount) >= 1) return;
    const uint32_t attacker = Ref(EnemyBrain_mo_Attacker);
    // The rules that open a sequence also set bit 31, so SequenceBlock judges only hits that the
    // current target lands within a sequence; others get PlainBlock.
    if (attacker != 0 && Same(attacker, Ref(EnemyBrain_mo_Target)) && Events(int32_t(0x80000000u))) {
        *out = SequenceBlock(o);
        return;
    }
    *out = PlainBlock(o) ? 1 : 0;
}

void EnemyBrain_fn_iChooseHurtAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!Enter()) return;
    auto code = [o](int32_t action) {
        int32_t c = -1;
        EnemyBrain_fn_iGetActionCode(o, &c, action);
        return c;
    };
    const int32_t hitClass = Int(EnemyBrain_mi_HitClass);
    const int32_t special = Int(EnemyBrain_mi_SpecialState);
    const bool byPlayer = IsPlayer(ebd::Live(Ref(EnemyBrain_mo_Attacker)));
    // These first classes and states decide alone: when their conditions fail, the answer stays -1
    // and no other action is tried.
    if (hitClass == 6) {
        if (Int(EnemyBrain_mb_Action95Allowed) && HasTimeSegments() && (special == 0 || special == 1))
            *out = code(95);
        return;
    }
    if (special == 9) {
        if (Int(EnemyBrain_mb_FinisherAllowed) && byPlayer) *out = code(74);
        return;
    }
    if (hitClass == 7) {
        if (Int(EnemyBrain_mb_FinisherAllowed) && byPlayer && Int(EnemyBrain_mb_TimeSlowed)) *out = code(76);
        return;
    }
    const int32_t life = Int(EnemyBrain_mi_Life);
    if (life > 0 && Answer(EnemyBrain_fn_bMustStagger, o)) {
        *out = code(126);
        return;
    }
    if (life > 0) {
        OBJ_tdst_GameObject* target = ebd::Target();
        // Below 0 the enemy faces its target; without a target -1 makes it the front case.
        const float k = target ? ebd::Dot(Vec(EnemyBrain_mv_Sight), Vec(EnemyBrain_mv_AwayFromTargetDir)) : -1.0f;
        const int32_t d = Int(EnemyBrain_mi_HitDirection);
        if (k < 0.0f) {
            // Directions 1 and 2 give 28 and 27 while the enemy faces its target, and the pair is
            // swapped to 27 and 28 below when it faces away.
            int32_t action = d == 1 ? 28 : d == 2 ? 27 : 23;
            if (action == 23 && target) {
                const int32_t current = AI_EvalFunc_ACTCurrentActionGet_C(target);
                if (current == 450 || current == 451) action = 122;
            }
            *out = code(action);
        } else {
            *out = code(d == 1 ? 27 : d == 2 ? 28 : 24);
        }
        return;
    }
    // Life is used up from here on. Knock hits that are left lead to a knockdown instead of one of
    // the ending actions further down.
    const int32_t knock = Int(EnemyBrain_mi_KnockHits);
    if (knock >= 1) {
        EnemyBrain_fn_iGetKnockdownAction(o, out);
        return;
    }
    if (hitClass == 7) {
        AI_DiagError("Should Ignore All Hurt Message");
        return;
    }
    if (special == 9) {
        *out = code(74);
    } else if (hitClass == 3 || special == 2) {
        // The first such hit gives 87; one that comes while 87 or 88 runs gives 88, so the action
        // does not start over from 87.
        const int32_t current = AI_EvalFunc_ACTCurrentActionGet_C(o);
        *out = code(current == 88 || current == 87 ? 88 : 87);
    } else if (special == 1 && knock == 0 && !(Float(EnemyBrain_mf_Armour) > 0.0f)) {
        *out = code(121);
    } else if (special == 0 || special == 1) {
        EnemyBrain_fn_iGetKnockdownAction(o, out);
    }
}

void EnemyBrain_fn_oChooseAttacker(OBJ_tdst_GameObject* o, uint32_t* out, uint32_t candidate) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    const uint32_t target = Ref(EnemyBrain_mo_Target);
    *out = target;
    if (candidate == 0 || Same(candidate, target)) return;
    OBJ_tdst_GameObject* c = ebd::Live(candidate);
    if (!StateDiffers(c)) {
        // An actor whose state does not differ from the team's is passed over for its partner; if
        // the partner fails the same test, the current target stays the answer.
        c = Partner(c);
        if (!c || !StateDiffers(c)) return;
    }
    *out = DirectorChoice(ebd::Live(target), c);
}

void EnemyBrain_fn_BuildHurtOrder(OBJ_tdst_GameObject* o, AI_Message* out, const AI_Message* hurt) {
    AI_ProcedureContext context(o);
    // Type 0 means no order, which Process tests, so the memory is cleared before the first
    // return.
    std::memset(static_cast<void*>(out), 0, sizeof(AI_Message));
    if (!Enter() || !hurt) return;
    OBJ_tdst_GameObject* director = ebd::Director();
    OBJ_tdst_GameObject* player = Player();
    if (!director) return;
    // This ability flag makes the order name the player whoever sent the hit, even for a message
    // without a sender.
    if (Int(EnemyBrain_mi_AbilityFlags) & 0x800) {
        fn_MakeOrderMessage3(director, out, player);
        return;
    }
    OBJ_tdst_GameObject* sender = ebd::Live(hurt->pst_Sender.address());
    // Without that flag only the player and the companion's projectile lead to an order; a hit
    // from anyone else leaves type 0.
    if (sender && sender == player) {
        fn_MakeOrderMessage3(director, out, player);
    } else if (RunsModel(sender, kModelCompanionShot)) {
        fn_MakeOrderMessage3(director, out, ebd::Live(DirectorChoice(player, Companion())));
    }
}

void EnemyBrain_fn_DelayActMeter(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Float(EnemyBrain_mf_ActMeterTickTime) -= Float(EnemyBrain_mf_ActMeterPeriod);
}

void EnemyBrain_fn_CheckHurtMessage(OBJ_tdst_GameObject* o, const AI_Message* message) {
    AI_ProcedureContext context(o);
    if (!Enter() || !message || message->i_Id != kHurtMessageTrail || !Int(EnemyBrain_mb_DebugChecks)) return;
    // The search answers the message's index, -1 when none is there.
    if (AI_EvalFunc_MSGFind_C(o, 2, 558) < 0) AI_DiagError("EnemyBrain->fn_CheckHurtMessage : no trail message 558");
}

void EnemyBrain_fn_iProcessHurtMessage(OBJ_tdst_GameObject* o, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(o);
    *out = EnemyBrain_C_HurtIgnored;
    if (!Enter() || !message) return;
    // A hit the enemy sent itself is no hit.
    const uint32_t sender = message->pst_Sender.address();
    if (sender != 0 && Same(sender, Ref(EnemyBrain_mo_Me))) return;
    // A sender that names a gone object cannot be answered.
    if (sender != 0 && !ebd::Live(sender)) return;
    int32_t reaction = -1;
    *out = Process(o, message, &reaction);
    // Started after Process has returned, when its changes to the target and the order queue are
    // complete.
    React(o, reaction);
    // Repeated for the early returns of Process that do not clear the hit themselves.
    ClearHit(o);
}

// ------------------------------------------------------------------ blocking tests
void EnemyBrain_fn_bShouldBlock(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    if (IsCompanion(ebd::Target())) return;
    // A maximum of 0 or less means no limit; with 3, the enemy stops blocking after the third
    // block. Within the limit it blocks once HitCount has reached HitsBeforeBlock, while HitState
    // is 0 and no time segment exists, unless bit 31 of the behaviour flags forbids it.
    const int32_t max = Int(EnemyBrain_mi_BlockCountMax);
    if (max > 0 && Int(EnemyBrain_mi_BlockCount) >= max) return;
    *out = !(uint32_t(Int(EnemyBrain_mi_BehaviourFlags)) & 0x80000000u) &&
                   Int(EnemyBrain_mi_HitCount) >= Int(EnemyBrain_mi_HitsBeforeBlock) &&
                   Int(EnemyBrain_mi_HitState) == 0 && !HasTimeSegments()
               ? 1
               : 0;
}

void EnemyBrain_fn_bBlockLimitReached(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    if (Int(EnemyBrain_mi_AlwaysBlockLimit)) {
        *out = 1;
        return;
    }
    if (Int(EnemyBrain_mi_HurtKind) == 3) return;
    const int32_t max = Int(EnemyBrain_mi_BlockCountMax);
    *out = max >= 1 && Int(EnemyBrain_mi_BlockCount) >= max ? 1 : 0;
}

void EnemyBrain_fn_bCanCounter(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter()) return;
    if (IsCompanion(ebd::Target())) return;
    // Right after action 39 this ability allows the counter whatever the enemy does now and
    // whether it blocks or not.
    if (Ability(0x1000000u) && ebd::ActionNumber(Int(EnemyBrain_mi_PreviousAction)) == 39) {
        *out = 1;
        return;
    }
    // Either the enemy's own ability or the director's flag is needed; after that the enemy must
    // also be waiting or in action 19, 20 or 21, and the answer is then the Blocking word itself.
    if (!Ability(0x40000u) && !(uint32_t(Int(EnemyBrain_mi_DirectorFlags)) & 0x20000u)) return;
    const int32_t n = ebd::ActionNumber(Int(EnemyBrain_mi_Action));
    if (!ebd::IsWait(n) && n != 19 && n != 20 && n != 21) return;
    *out = Int(EnemyBrain_mi_Blocking);
}

// ------------------------------------------------------------------ small steps
void EnemyBrain_fn_MarkWeakHit(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (Enter()) Int(EnemyBrain_mb_WeakHit) = 1;
}

// With a pause of 2 s at time 10 and an ActPause of 3 s, the start is set to 9, and 9 + 3 ends at
// 12.
void EnemyBrain_fn_DelayAfterStagger(OBJ_tdst_GameObject* o, float pause) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Int(EnemyBrain_mb_ActReady) = 0;
    Int(EnemyBrain_mi_UnansweredHits) = 0;
    // The act pause counts from a time that makes it end `pause` seconds
    // after the stagger.
    Float(EnemyBrain_mf_ActPauseTime) = ebd::Now() + pause - Float(EnemyBrain_mf_ActPause);
}

void EnemyBrain_fn_SetDeathFlags(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mb_ReevaluateOn)) return;
    OBJ_tdst_GameObject* body = ebd::Live(Ref(EnemyBrain_mo_Body));
    if (!body) return;
    AI_EvalFunc_MDFFlagSet_C(body, 23, 9, 1);
    AI_EvalFunc_MDFFlagSet_C(body, 23, 10, 1);
}

void EnemyBrain_fn_SetProximityFactor(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(o);
    if (!Enter() || !point) return;
    // Works on the squared distance, so no root is needed: at the point itself the factor is 0.35,
    // at 3 units it is 0.35 - 9 / 50 = 0.17, and from about 4.18 units on it stays 0.
    const MATH_tdst_Vector d = ebd::Sub(*point, Vec(EnemyBrain_mv_Position));
    Float(EnemyBrain_mf_ProximityFactor) = std::max(0.0f, 0.35f - ebd::Dot(d, d) / 50.0f);
}

// ------------------------------------------------------------------ defence help
void EnemyBrain_fn_SetDefenseReady(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // The three words are written together, here and in the two functions below, so that no mix of
    // an old and a new stage remains.
    Int(EnemyBrain_mi_DefenseReady) = 1;
    Int(EnemyBrain_mi_DefenseHelpDone) = 0;
    Int(EnemyBrain_mi_DefenseHelpActive) = 0;
}

void EnemyBrain_fn_MarkDefenseHelpDone(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Ready stays set, but the done mark makes bIsDefenseReady answer no, which tells this stage
    // from the reset one, where both are 0.
    Int(EnemyBrain_mi_DefenseReady) = 1;
    Int(EnemyBrain_mi_DefenseHelpDone) = 1;
    Int(EnemyBrain_mi_DefenseHelpActive) = 0;
}

void EnemyBrain_fn_ResetDefenseHelp(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Int(EnemyBrain_mi_DefenseReady) = 0;
    Int(EnemyBrain_mi_DefenseHelpDone) = 0;
    Int(EnemyBrain_mi_DefenseHelpActive) = 0;
}

void EnemyBrain_fn_bIsDefenseReady(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = Enter() && Int(EnemyBrain_mi_DefenseReady) && !Int(EnemyBrain_mi_DefenseHelpDone) ? 1 : 0;
}

void EnemyBrain_fn_bIsDefenseHelpActive(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = Enter() && Int(EnemyBrain_mi_DefenseHelpActive) != 0 ? 1 : 0;
}
