// The boss drone's message intake, its behaviour loop, the reaction check
// that lets it counter, parry or dodge the player's attack, and the start
// of its fight.

#include <cmath>

#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace oskarnboss;

namespace {

constexpr int32_t kDead = 64;

// What a behaviour procedure takes this frame: the order, else the event.
struct Taken {
    // At most one of the two flags is set. With both false nothing was waiting, and type and id
    // stay 0, so procedures test the flag before they compare the pair.
    bool order = false;
    bool event = false;
    int32_t type = 0;
    int32_t id = 0;
    bool Is(int32_t t, int32_t i) const { return type == t && id == i; }
    // Needs an order, not an event, whose type and id are both the wait-over constant, which is
    // how Oskarn_Boss_fn_PostWaitOver fills the slot.
    bool WaitOver() const { return order && Is(Oskarn_Boss_C_WaitOver, Oskarn_Boss_C_WaitOver); }
};

// Empties one slot by lowering its flag and copying out type and id. If both slots are full, the
// order is taken and the event flag stays up, so the event is read by the next call unless a newer
// one has replaced it.
Taken Take() {
    Taken t;
    if (Int(Oskarn_Boss_mb_Order)) {
        Int(Oskarn_Boss_mb_Order) = 0;
        const AI_Message& m = Msg(Oskarn_Boss_ms_Order);
        t.order = true;
        t.type = m.i_Type;
        t.id = m.i_Id;
    } else if (Int(Oskarn_Boss_mb_Event)) {
        Int(Oskarn_Boss_mb_Event) = 0;
        const AI_Message& m = Msg(Oskarn_Boss_ms_Event);
        t.event = true;
        t.type = m.i_Type;
        t.id = m.i_Id;
    }
    return t;
}

// The limit is compared with TargetDist2() as it stands, so callers must pass it in that same
// measure. The test is strict: a value equal to n is not near.
bool Near(float n) { return TargetDist2() < n; }
// Matches two exact strengths, not a range: 225 or 240 does not count.
bool PlayerGuardBreaker() {
    const int32_t s = Int(Oskarn_Boss_mi_PlayerStrength);
    return s == 220 || s == 230;
}

// These helpers keep each behaviour number paired with its own track key, so a caller cannot mix
// the two up.
void ToWait(OBJ_tdst_GameObject* d) { Switch(d, Oskarn_Boss_C_Bhv_Wait, Oskarn_Boss_C_Key_trk_Wait); }
void ToReposition(OBJ_tdst_GameObject* d) { Switch(d, Oskarn_Boss_C_Bhv_Reposition, Oskarn_Boss_C_Key_trk_Reposition); }
void ToCloseAttack(OBJ_tdst_GameObject* d) { Switch(d, Oskarn_Boss_C_Bhv_CloseAttack, Oskarn_Boss_C_Key_trk_CloseAttack); }
void ToStrafe(OBJ_tdst_GameObject* d) { Switch(d, Oskarn_Boss_C_Bhv_Strafe, Oskarn_Boss_C_Key_trk_Strafe); }
void ToSidestep(OBJ_tdst_GameObject* d) { Switch(d, Oskarn_Boss_C_Bhv_Sidestep, Oskarn_Boss_C_Key_trk_Sidestep); }
void ToRecoil(OBJ_tdst_GameObject* d) { Switch(d, Oskarn_Boss_C_Bhv_Recoil, Oskarn_Boss_C_Key_trk_Recoil); }
void ToNav(OBJ_tdst_GameObject* d) { Switch(d, Oskarn_Boss_C_Bhv_NavToTarget, Oskarn_Boss_C_Key_trk_NavToTarget); }
// After a finished counter or parry: strafe away from a guard breaker, else close in again.
void StrafeOrReposition(OBJ_tdst_GameObject* d) {
    if (PlayerGuardBreaker())
        ToStrafe(d);
    else
        ToReposition(d);
}
// An order that brings the drone within n of the target attacks, else it closes in.
void AttackOrReposition(OBJ_tdst_GameObject* d, float n) {
    if (Near(n))
        ToCloseAttack(d);
    else
        ToReposition(d);
}

// The chance shrinks by its step, never below 0.
void Shrink(int32_t chance, int32_t step) {
    // Both arguments name variables, not amounts. A chance of 30 with a step of 10 becomes 20;
    // with a step of 40 it would be -10 and is stored as 0.
    int32_t& c = Int(chance);
    c = c - Int(step) < 0 ? 0 : c - Int(step);
}
// A window closes: no reaction for about 2 seconds.
void CloseWindow() {
    // The raised count makes Oskarn_Boss_fn_bReact return early until it resets the count. The
    // time is kept in whole seconds, so the pause varies: closing at 10.4 stores 10 and ends at
    // 12.0, after 1.6 seconds, while closing at 10.6 stores 11 and ends at 13.0, after 2.4.
    Int(Oskarn_Boss_mi_ReactionsInWindow) += 1;
    Int(Oskarn_Boss_mi_ReactionTime) = int32_t(std::lround(Now()));
}
// The count must stay two below a tenth of the chance, and the draw below the chance.
bool Allowed(int32_t count, int32_t chance, int32_t r) {
    // The division drops the remainder. A chance of 50 gives 5, so counts 0 to 2 pass and 3 fails,
    // since 3 + 2 is not below 5. A chance under 30 gives at most 2 and refuses even a count of 0,
    // whatever the draw.
    return Int(count) + 2 < Int(chance) / 10 && r < Int(chance);
}

// Arms a parry for the next attack message.
void ArmParry(int32_t count) {
    // No behaviour switch happens here. The raised flag also keeps ReactToPlainAttack from drawing
    // again while the parry is pending.
    Int(Oskarn_Boss_mb_ParryNext) = 1;
    Int(Oskarn_Boss_mb_ReactionsEnabled) = 0;
    Int(count) += 1;
}

// The player's walling attack or interaction: a counter, or a wait.
int32_t ReactToHeavyAttack(OBJ_tdst_GameObject* d) {
    // A heavy attack during a running counter breaks it off into a wait, without a draw and
    // without touching count, chance or window. The 0 lets the behaviour track go on to a
    // procedure in the same frame.
    const int32_t behaviour = Int(Oskarn_Boss_mi_Behaviour);
    if (behaviour == Oskarn_Boss_C_Bhv_Counter) {
        ToWait(d);
        return 0;
    }
    const int32_t r = AI_EvalFunc_MATHRandInt_C(0, 100);
    if (Allowed(Oskarn_Boss_mi_CounterCount, Oskarn_Boss_mi_CounterChance, r)) {
        Switch(d, Oskarn_Boss_C_Bhv_Counter, Oskarn_Boss_C_Key_trk_Counter);
        // Lowered again by Oskarn_Boss_bhv_Counter once the action reports that it is done.
        Int(Oskarn_Boss_mb_ReactionUsed) = 1;
        Int(Oskarn_Boss_mi_CounterCount) += 1;
        // Success also costs chance, so repeated counters tighten both limits: from chance 100 and
        // step 20, the first counter leaves chance 80 and count 1, and the next must pass 1 + 2 <
        // 8 and a draw below 80.
        Shrink(Oskarn_Boss_mi_CounterChance, Oskarn_Boss_mi_CounterStep);
        return 1;
    }
    // A refused counter is charged only when it changes the behaviour. A drone that is already
    // waiting keeps its chance and count and leaves the window open, so the next check may draw
    // again.
    if (behaviour != Oskarn_Boss_C_Bhv_Wait) {
        ToWait(d);
        Shrink(Oskarn_Boss_mi_CounterChance, Oskarn_Boss_mi_CounterMissStep);
        Int(Oskarn_Boss_mi_CounterCount) = 0;
        CloseWindow();
    }
    return 0;
}

// A plain attack while the drone guards (parry behaviour).
int32_t ReactInGuard(OBJ_tdst_GameObject* d) {
    // The parry is tried first, and the dodge gets a fresh draw only if the parry is refused.
    // Success leaves the chances alone; when both fail, both shrink by the same step, both counts
    // restart and the window closes.
    const int32_t r = AI_EvalFunc_MATHRandInt_C(0, 100);
    if (Allowed(Oskarn_Boss_mi_GuardParryCount, Oskarn_Boss_mi_GuardParryChance, r)) {
        ArmParry(Oskarn_Boss_mi_GuardParryCount);
        return 1;
    }
    const int32_t r2 = AI_EvalFunc_MATHRandInt_C(0, 100);
    if (Allowed(Oskarn_Boss_mi_GuardDodgeCount, Oskarn_Boss_mi_GuardDodgeChance, r2)) {
        Switch(d, Oskarn_Boss_C_Bhv_Dodge, Oskarn_Boss_C_Key_trk_Dodge);
        Int(Oskarn_Boss_mi_GuardDodgeCount) += 1;
        Int(Oskarn_Boss_mb_ReactionUsed) = 1;
        return 1;
    }
    Shrink(Oskarn_Boss_mi_GuardParryChance, Oskarn_Boss_mi_GuardStep);
    Shrink(Oskarn_Boss_mi_GuardDodgeChance, Oskarn_Boss_mi_GuardStep);
    Int(Oskarn_Boss_mi_GuardParryCount) = 0;
    Int(Oskarn_Boss_mi_GuardDodgeCount) = 0;
    CloseWindow();
    return 0;
}

// A plain attack otherwise.
int32_t ReactToPlainAttack(OBJ_tdst_GameObject* d) {
    // A dodge under way or a parry already armed is reaction enough. Returning 0 keeps the current
    // behaviour procedure running.
    if (Int(Oskarn_Boss_mi_Behaviour) == Oskarn_Boss_C_Bhv_Dodge || Int(Oskarn_Boss_mb_ParryNext)) return 0;
    const int32_t r = AI_EvalFunc_MATHRandInt_C(0, 100);
    if (Allowed(Oskarn_Boss_mi_ParryCount, Oskarn_Boss_mi_ParryChance, r)) {
        ArmParry(Oskarn_Boss_mi_ParryCount);
        return 1;
    }
    // The dodge does not reuse the parry's draw. With both counts at 0, a parry chance of 40 and a
    // draw of 45 refuse the parry, while a dodge chance of 60 and a second draw of 30 allow the
    // dodge.
    const int32_t r2 = AI_EvalFunc_MATHRandInt_C(0, 100);
    if (Allowed(Oskarn_Boss_mi_DodgeCount, Oskarn_Boss_mi_DodgeChance, r2)) {
        Switch(d, Oskarn_Boss_C_Bhv_Dodge, Oskarn_Boss_C_Key_trk_Dodge);
        Int(Oskarn_Boss_mi_DodgeCount) += 1;
        return 1;
    }
    // One step serves both chances here, so a double miss lowers parry and dodge alike.
    Shrink(Oskarn_Boss_mi_DodgeChance, Oskarn_Boss_mi_DodgeStep);
    Shrink(Oskarn_Boss_mi_ParryChance, Oskarn_Boss_mi_DodgeStep);
    Int(Oskarn_Boss_mi_DodgeCount) = 0;
    Int(Oskarn_Boss_mi_ParryCount) = 0;
    CloseWindow();
    return 0;
}

// Opening and closing pass the same two values in swapped places. Without a weapon object the
// collision call is skipped, but the trails and the window flag still follow.
void BladeWindow(int32_t open) {
    if (OBJ_tdst_GameObject* blade = Kept(Oskarn_Boss_mo_Weapon)) {
        if (open)
            AI_EvalFunc_COLZDEActiveSet_C(blade, -1, 0);
        else
            AI_EvalFunc_COLZDEActiveSet_C(blade, 0, -1);
    }
    Trails(open);
    Int(Oskarn_Boss_mb_AttackWindow) = open;
}

}  // namespace

// Empties the message box in one run and sorts by sender first, then by type. The order and event
// slots hold one message each, so of several in a run the one read last stays.
int32_t Oskarn_Boss_trk_Messages() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(o, &m)) {
        // A dead drone reads no more; what is left stays in the box.
        if (Int(Oskarn_Boss_mi_ActionKind) == kDead) return AI_C_CodeCompiledEnd;
        // Sender and manager are both resolved to their main actor before they are compared. The
        // test for 0 keeps an unset manager out of the comparison.
        const uint32_t sender = AI_MainActorResolve(m.pst_Sender.address());
        const uint32_t manager = Ref(Oskarn_Boss_mo_CombatManager);
        if (manager != 0 && sender == AI_MainActorResolve(manager)) {
            Msg(Oskarn_Boss_ms_Order) = m;
            Int(Oskarn_Boss_mb_Order) = 1;
        } else if (sender == RefOf(o) && m.i_Type != 2) {
            // The drone's own messages become events, except type 2, which goes on to the switch
            // below. A type 2 message from the manager never gets there, as it has already been
            // stored as an order.
            Msg(Oskarn_Boss_ms_Event) = m;
            Int(Oskarn_Boss_mb_Event) = 1;
        } else if (m.i_Type == 110) {
            Oskarn_Boss_fn_StartFight(o);
        } else if (m.i_Type == 2) {
            switch (m.i_Id) {
                case 213: BladeWindow(1); break;
                case 214: BladeWindow(0); break;
                case 200: Int(Oskarn_Boss_mb_ReactionsEnabled) = 0; break;
                case 201: Int(Oskarn_Boss_mb_ReactionsEnabled) = 1; break;
                default: break;
            }
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Sets out to 1 when a reaction takes over the frame, which makes the behaviour track skip its
// procedure. It stays 0 on each early return and also when the guard is raised.
void Oskarn_Boss_fn_bReact(OBJ_tdst_GameObject* drone, int32_t* out) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars()) return;
    Refresh();
    // Runs on each call once the last closed window is two seconds old, so it reopens the window
    // and raises the reactions switch together.
    if (Now() - float(Int(Oskarn_Boss_mi_ReactionTime)) >= 2.0f) {
        Int(Oskarn_Boss_mi_ReactionsInWindow) = 0;
        Int(Oskarn_Boss_mb_ReactionsEnabled) = 1;
    }
    if (Int(Oskarn_Boss_mi_ReactionsInWindow) || Int(Oskarn_Boss_mb_HitThisFrame) ||
        !Int(Oskarn_Boss_mb_ReactionsEnabled) || !Int(Oskarn_Boss_mb_PlayerAttacking) || !Near(9.0f))
        return;
    switch (Int(Oskarn_Boss_mi_PlayerAttackClass)) {
        case 2:
        case 3: *out = ReactToHeavyAttack(drone); break;
        case 4:
            // This class raises the guard without a draw or a cost in chance. Later plain attacks
            // are then handled by ReactInGuard, with its own chances.
            if (Int(Oskarn_Boss_mi_Behaviour) != Oskarn_Boss_C_Bhv_Parry) {
                Switch(drone, Oskarn_Boss_C_Bhv_Parry, Oskarn_Boss_C_Key_trk_Parry);
                Int(Oskarn_Boss_mb_ReactionUsed) = 1;
            }
            break;
        default:
            *out = Int(Oskarn_Boss_mi_Behaviour) == Oskarn_Boss_C_Bhv_Parry ? ReactInGuard(drone)
                                                                            : ReactToPlainAttack(drone);
            break;
    }
}

void Oskarn_Boss_fn_RestartAction(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (DroneVars()) Phase() = 1;
}

void Oskarn_Boss_fn_EnableReactions(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    // Raises the same switch as message 201. A closed window is not reopened by it and still
    // blocks reactions until its time is up.
    if (DroneVars()) Int(Oskarn_Boss_mb_ReactionsEnabled) = 1;
}

void Oskarn_Boss_fn_PostWaitOver(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const int32_t b = Int(Oskarn_Boss_mi_Behaviour);
    // These are the behaviours whose procedures act on a wait-over order; elsewhere it would be
    // consumed without effect.
    if (b != Oskarn_Boss_C_Bhv_Wait && b != Oskarn_Boss_C_Bhv_Strafe && b != Oskarn_Boss_C_Bhv_Sidestep) return;
    // The time must be past the sum: a mark of 10 and a delay of 2.5 post nothing at exactly 12.5.
    if (!(Float(Oskarn_Boss_mf_TimeMark) + Float(Oskarn_Boss_mf_WaitDelay) < Now())) return;
    // Written straight into the order slot instead of being sent, so it replaces a manager's order
    // still waiting there.
    AI_Message& m = Msg(Oskarn_Boss_ms_Order);
    AI_EvalFunc_MSGClear_C(&m);
    m.pst_Sender = drone;
    m.i_Type = Oskarn_Boss_C_WaitOver;
    m.i_Id = Oskarn_Boss_C_WaitOver;
    Int(Oskarn_Boss_mb_Order) = 1;
}

void Oskarn_Boss_fn_StartFight(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    Refresh();
    OBJ_tdst_GameObject* player = AI_EvalFunc_AIMainActorGet_C(0);
    Ref(Oskarn_Boss_mo_Target) = RefOf(player);
    // Set directly, without Switch. The behaviour track turns this start value into a reposition
    // on a later pass.
    Int(Oskarn_Boss_mi_Behaviour) = Oskarn_Boss_C_Bhv_Start;
    if (AI_Function* f = TrackFunction(Oskarn_Boss_C_Key_trk_Perception)) AI_EvalFunc_AITrackSet_C(0, f);
    if (AI_Function* f = TrackFunction(Oskarn_Boss_C_Key_trk_Behaviour)) AI_EvalFunc_AITrackSet_C(2, f);
    // The previous values begin at the present ones, so a first comparison sees no jump. Without a
    // player they keep what they held.
    if (player) {
        Vec(Oskarn_Boss_mv_TargetPrevPos) = enemybrain::Position(player);
        Vec(Oskarn_Boss_mv_TargetPrevSight) = enemybrain::Sight(player);
    }
    Vec(Oskarn_Boss_mv_Sight) = enemybrain::Sight(drone);
    Vec(Oskarn_Boss_mv_Pos) = enemybrain::Position(drone);
}

int32_t Oskarn_Boss_trk_Behaviour() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    int32_t reacted = 0;
    // The reaction check comes before the procedure. When it takes the frame, the waiting order
    // and event are not read and remain for a later frame.
    Oskarn_Boss_fn_bReact(o, &reacted);
    if (reacted) return AI_C_CodeCompiledEnd;
    switch (Int(Oskarn_Boss_mi_Behaviour)) {
        case Oskarn_Boss_C_Bhv_Start: ToReposition(o); break;
        case Oskarn_Boss_C_Bhv_CloseAttack: Oskarn_Boss_bhv_Close_Attack(o); break;
        case Oskarn_Boss_C_Bhv_DodgeFollow: Oskarn_Boss_bhv_Dodge_Follow(o); break;
        case Oskarn_Boss_C_Bhv_Recoil: Oskarn_Boss_bhv_Recoil(o); break;
        case Oskarn_Boss_C_Bhv_Counter: Oskarn_Boss_bhv_Counter(o); break;
        case Oskarn_Boss_C_Bhv_Parry: Oskarn_Boss_bhv_Parry(o); break;
        case Oskarn_Boss_C_Bhv_Dodge: Oskarn_Boss_bhv_Dodge(o); break;
        case Oskarn_Boss_C_Bhv_Hit: Oskarn_Boss_bhv_Hit(o); break;
        case Oskarn_Boss_C_Bhv_Stagger: Oskarn_Boss_bhv_Stagger(o); break;
        case Oskarn_Boss_C_Bhv_Wait: Oskarn_Boss_bhv_Wait(o); break;
        case Oskarn_Boss_C_Bhv_Strafe: Oskarn_Boss_bhv_Strafe(o); break;
        case Oskarn_Boss_C_Bhv_Reposition: Oskarn_Boss_bhv_Reposition(o); break;
        case Oskarn_Boss_C_Bhv_NavToTarget: Oskarn_Boss_bhv_Nav_To_Attack_Close(o); break;
        case Oskarn_Boss_C_Bhv_Sidestep: Oskarn_Boss_bhv_Sidestep(o); break;
        case Oskarn_Boss_C_Bhv_Idle: Oskarn_Boss_bhv_Idle(o); break;
        default: break;  // death, and the numbers without a procedure
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ behaviour procedures
// Each takes at most one of the waiting order and event per frame, the
// order first; what it does not list is consumed and lost.

void Oskarn_Boss_bhv_Close_Attack(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (!t.event) return;
    if (t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone)) {
        // The guard breaker test comes first, so strength 220 or 230 leads to a strafe even when
        // the player is dead.
        if (PlayerGuardBreaker())
            ToStrafe(drone);
        else if (Int(Oskarn_Boss_mb_PlayerDead))
            Switch(drone, Oskarn_Boss_C_Bhv_Idle, Oskarn_Boss_C_Key_trk_Idle);
        else
            ToSidestep(drone);
    } else if (t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdFar)) {
        ToReposition(drone);
    } else if (t.Is(Oskarn_Boss_C_EvGuarded, Oskarn_Boss_C_IdHit)) {
        ToRecoil(drone);
    }
}

void Oskarn_Boss_bhv_Dodge_Follow(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (t.event && t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone)) ToReposition(drone);
}

void Oskarn_Boss_bhv_Recoil(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (!t.event || !t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone)) return;
    // Uses the same limit as the reaction check: a drone still in reaction range steps aside, one
    // farther off waits.
    if (Near(9.0f))
        ToSidestep(drone);
    else
        ToWait(drone);
}

void Oskarn_Boss_bhv_Counter(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (!t.event || !t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone)) return;
    Int(Oskarn_Boss_mb_ReactionUsed) = 0;
    StrafeOrReposition(drone);
}

void Oskarn_Boss_bhv_Parry(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (!t.event) return;
    if (t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone))
        StrafeOrReposition(drone);
    else if (t.Is(Oskarn_Boss_C_EvGuarded, Oskarn_Boss_C_IdHit))
        ToRecoil(drone);
}

void Oskarn_Boss_bhv_Dodge(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (!t.event) return;
    // A hit during the dodge leads into the follow-up; a dodge that ends without one closes in
    // again.
    if (t.Is(Oskarn_Boss_C_EvHitWhileAttacking, Oskarn_Boss_C_IdHit))
        Switch(drone, Oskarn_Boss_C_Bhv_DodgeFollow, Oskarn_Boss_C_Key_trk_DodgeFollow);
    else if (t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone))
        ToReposition(drone);
}

void Oskarn_Boss_bhv_Hit(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (t.event && t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone)) ToReposition(drone);
}

void Oskarn_Boss_bhv_Stagger(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (t.event && t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone)) ToReposition(drone);
}

void Oskarn_Boss_bhv_Wait(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (t.WaitOver()) {
        // The attack limit differs by behaviour: 15 here, 16 from a strafe, 14 from a sidestep. At
        // 15.5 a strafing drone attacks, while a waiting or sidestepping one repositions.
        AttackOrReposition(drone, 15.0f);
    } else if (t.event) {
        if (t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdFar))
            ToReposition(drone);
        else if (t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdClose))
            ToNav(drone);
    }
}

// Has two ways out: a wait-over order ends it in an attack or a reposition, while a strafe that
// simply finishes goes to the wait behaviour.
void Oskarn_Boss_bhv_Strafe(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (t.WaitOver())
        AttackOrReposition(drone, 16.0f);
    else if (t.event && t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone))
        ToWait(drone);
}

// Works in a loop with navigation: a blocked way switches to navigation, whose end returns here,
// and only a finished reposition leads on to the close attack.
void Oskarn_Boss_bhv_Reposition(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (!t.event) return;
    if (t.Is(Oskarn_Boss_C_EvBlocked, Oskarn_Boss_C_IdNavigate))
        ToNav(drone);
    else if (t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone))
        ToCloseAttack(drone);
}

void Oskarn_Boss_bhv_Nav_To_Attack_Close(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (!t.event) return;
    // Either watchdog searches the way again.
    if (t.Is(Oskarn_Boss_C_EvNav, Oskarn_Boss_C_IdFar) || t.Is(Oskarn_Boss_C_EvNav, Oskarn_Boss_C_IdLineLost))
        ToNav(drone);
    else if (t.Is(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone))
        ToReposition(drone);
}

void Oskarn_Boss_bhv_Sidestep(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    const Taken t = Take();
    if (t.WaitOver()) {
        AttackOrReposition(drone, 14.0f);
    } else if (t.event) {
        if (t.Is(Oskarn_Boss_C_EvSidestep, Oskarn_Boss_C_IdNoPoint))
            ToReposition(drone);
        else if (t.Is(Oskarn_Boss_C_EvSidestep, Oskarn_Boss_C_IdTargetMoves))
            ToStrafe(drone);
    }
}

void Oskarn_Boss_bhv_Idle(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    // The result is dropped on purpose of emptying a slot: no order or event leads out of idling,
    // and none is left over for a later behaviour.
    Take();
}
