// The antagonist's fight states 1-4 with their dialogue, the defeat, the
// reaction to what a drone reports, the drones' notifications and the
// model-independent message sender; the shared kit of his units.

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Enemies/OskarnAccess.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

// Optional hook that Say calls with a line's own arguments just before it plays; while it is null
// the line is simply played.
void (*Oskarn_gpfn_VoiceWatch)(OBJ_tdst_GameObject*, int32_t, int32_t, int32_t, float) = nullptr;

namespace {

// Bound picks from this table by position, so the entries must stand in the order of the constants
// passed to it (kDirector, kVcr, kFnState2 and so on). Swapping two rows would set the wrong track
// or address the wrong object without any error.
const AI_tdst_KeyRef kRefs[oskarn::kBoundCount] = {
    {AI_REF_GameObject, ActorDirector_C_ObjectKey},  {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},  {AI_REF_GameObject, Oskarn_C_Obj_Partner},
    {AI_REF_GameObject, Oskarn_C_Obj_Shield},        {AI_REF_GameObject, Oskarn_C_Obj_Weapon2},
    {AI_REF_GameObject, Oskarn_C_Obj_BladeTemplate}, {AI_REF_GameObject, Oskarn_C_Obj_PartnerWeapon},
    {AI_REF_Function, Oskarn_C_Key_trk_Messages},    {AI_REF_Function, Oskarn_C_Key_trk_Defeat},
    {AI_REF_Function, Oskarn_C_Key_trk_Frame},       {AI_REF_Function, Oskarn_C_Key_trk_Intro},
    {AI_REF_Function, Oskarn_C_Key_trk_State1},      {AI_REF_Function, Oskarn_C_Key_trk_State2},
    {AI_REF_Function, Oskarn_C_Key_trk_State3},      {AI_REF_Function, Oskarn_C_Key_trk_State4},
    {AI_REF_Function, Oskarn_C_Key_trk_Phase5},      {AI_REF_Function, Oskarn_C_Key_trk_Phase6},
    {AI_REF_Function, Oskarn_C_Key_trk_React},
};
AI_tdst_RefCache<oskarn::kBoundCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

}  // namespace

namespace oskarn {

// Refreshes the cache before reading it, so callers may ask at any time. The index is not checked
// and must be below kBoundCount.
uint32_t Bound(int which) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return g_refs.aul_Values[which];
}

// If the reference gives no function, the track is left as it was.
void SetTrack(int track, int function) {
    if (AI_Function* f = enemybrain::ModelFunction(Bound(function))) AI_EvalFunc_AITrackSet_C(track, f);
}

// A null speaker drops the line, which is why the states can pass Partner() or Player() without
// testing them first.
void Say(OBJ_tdst_GameObject* speaker, int32_t line, int32_t mode, float delay) {
    if (!speaker) return;
    if (Oskarn_gpfn_VoiceWatch) Oskarn_gpfn_VoiceWatch(speaker, Oskarn_C_VoiceBank, line, mode, delay);
    AI_EvalFunc_SNDVoicePlay_C(speaker, Oskarn_C_VoiceBank, line, mode, delay);
}

// The query takes no speaker, so a phase that waits on it waits for the shared queue and not for
// one character's line.
bool QueueEmpty() { return AI_EvalFunc_SNDVoiceQueueIsEmpty_C() == 1; }
bool LayerEnd() { return AI_EvalFunc_ANILayerEndFlagGet_C(Me()) == 1; }
void Act(int32_t action) { AI_EvalFunc_ACTActionSet_C(Me(), action); }

// Blocked stays 0 when there is no director, so a missing director does not prevent the lock. The
// opening phases call this on each pass until their layer ends, which keeps renewing the lock.
void Lock(float seconds) {
    int32_t blocked = 0;
    if (OBJ_tdst_GameObject* director = BoundObject(kDirector)) ActorDirector_fn_bIsActionBlocked(director, &blocked);
    if (blocked == 1) return;
    if (OBJ_tdst_GameObject* vcr = BoundObject(kVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, seconds);
}

void ReportWrongState() { AI_DiagError(""); }

}  // namespace oskarn

using namespace oskarn;

namespace {

OBJ_tdst_GameObject* Player() { return Obj(Oskarn_mo_Player); }
OBJ_tdst_GameObject* Partner() { return Obj(Oskarn_mo_Partner); }
// Phase and State return references into the model's variables, so an assignment stores the value.
// The state tracks share the one phase word, and whoever sets the next track must also put it back
// to 0.
int32_t& Phase() { return Int(Oskarn_mi_Phase); }
int32_t& State() { return Int(Oskarn_mi_State); }
bool Killed() { return Int(Oskarn_mb_DroneKilled) != 0; }

// The player says a line of the dialogue; a drone's hit may talk over it.
void PlayerLine(int32_t line, int32_t mode, float delay) {
    // Raised before the line is queued; Oskarn_fn_NotifyDroneHit reads the flag to decide whether
    // to interrupt the player, and WaitLine drops it once the queue is empty.
    Int(Oskarn_mb_PlayerLine) = 1;
    Say(Player(), line, mode, delay);
}

// Phases that wait for the queue: a kill jumps to the end phase instead.
void WaitLine(int32_t end, int32_t next) {
    // The kill is tested first, so the jump happens even while lines are still queued.
    if (Killed()) {
        Phase() = end;
    } else if (QueueEmpty()) {
        Int(Oskarn_mb_PlayerLine) = 0;
        Phase() = next;
    }
}

// The start of a fighting state: at layer end reactions may start.
void OpenFight(int32_t action, int32_t next) {
    // The lock comes before the layer test so that it also covers the passes on which the previous
    // action is still playing.
    Lock(1.0f);
    if (!LayerEnd()) return;
    Int(Oskarn_mb_CanReact) = 1;
    Act(action);
    Phase() = next;
}

// Only reports the mismatch; the calling track still runs its phase.
void CheckState(int32_t state) {
    if (State() != state) ReportWrongState();
}

}  // namespace

int32_t Oskarn_trk_State1() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    CheckState(1);
    OBJ_tdst_GameObject* me = Me();
    switch (Phase()) {
    case 0:
        OpenFight(94, 2);
        break;
    case 2:
        if (Int(Oskarn_mb_DroneHitPlayer) || Killed()) {
            Say(Partner(), 4, 2, 2.0f);
            Say(me, 5, 0, 0.5f);
            Phase() = 3;
        }
        break;
    case 3:
        // Unlike WaitLine this leaves the player-line flag alone, because the lines waited for
        // belong to the partner and to Oskarn himself.
        if (Killed()) {
            Phase() = 16;
        } else if (QueueEmpty()) {
            Phase() = 4;
        }
        break;
    case 4:
        PlayerLine(6, 2, 2.0f);
        Phase() = 5;
        break;
    case 5:
        WaitLine(16, 6);
        break;
    case 6:
        PlayerLine(7, 2, 2.0f);
        Phase() = 7;
        break;
    case 7:
        WaitLine(16, 8);
        break;
    case 8:
        Say(me, 8, 2, 2.0f);
        Phase() = 9;
        break;
    case 9:
        if (Killed()) {
            Phase() = 16;
        } else if (QueueEmpty()) {
            Phase() = 10;
        }
        break;
    case 10:
        PlayerLine(11, 2, 2.0f);
        Phase() = 11;
        break;
    case 11:
        WaitLine(16, 12);
        break;
    case 12:
        PlayerLine(12, 0, 0.0f);
        Phase() = 13;
        break;
    case 13:
        WaitLine(16, 14);
        break;
    case 14:
        PlayerLine(13, 0, 0.0f);
        Phase() = 15;
        break;
    case 15:
        // Both ways lead to 16; the empty queue also marks the player's line as finished.
        if (Killed()) {
            Phase() = 16;
        } else if (QueueEmpty()) {
            Int(Oskarn_mb_PlayerLine) = 0;
            Phase() = 16;
        }
        break;
    case 16:
        // The gate of the state: with the dialogue over, nothing moves on until the drone is dead.
        // Track, State and Phase change together, because state 2's track checks for State 2 and
        // has to begin at phase 0.
        if (Killed()) {
            Int(Oskarn_mb_CanReact) = 0;
            Act(68);
            SetTrack(3, kFnState2);
            State() = 2;
            Phase() = 0;
        }
        break;
    default:
        break;
    }
    return AI_C_CodeCompiledEnd;
}

// A scripted passage between two fights. It never looks at the kill flag and advances only on the
// end of the voice queue or of the animation layer.
int32_t Oskarn_trk_State2() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    CheckState(2);
    OBJ_tdst_GameObject* me = Me();
    switch (Phase()) {
    case 0:
        Lock(1.0f);
        if (LayerEnd()) {
            Act(91);
            Say(me, 15, 2, 2.0f);
            Phase() = 1;
        }
        break;
    case 1:
        if (QueueEmpty()) {
            Act(65);
            Phase() = 2;
        }
        break;
    case 2:
        if (LayerEnd()) {
            Say(me, 16, 2, 0.5f);
            Say(Partner(), 17, 0, 3.0f);
            Act(71);
            Phase() = 3;
        }
        break;
    case 3:
        if (LayerEnd()) {
            Act(85);
            Phase() = 4;
        }
        break;
    case 4:
        // Hands over without waiting for action 85 to end; OpenFight in state 3 does that waiting
        // in its phase 0.
        SetTrack(3, kFnState3);
        State() = 3;
        Phase() = 0;
        break;
    default:
        break;
    }
    return AI_C_CodeCompiledEnd;
}

// Built like state 1, but the phase numbers jump from 1 to 6, and no step leads to 2 through 5.
// Waiting phases 1, 7 and 8 send a kill straight to the gate at 10.
int32_t Oskarn_trk_State3() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    CheckState(3);
    OBJ_tdst_GameObject* me = Me();
    switch (Phase()) {
    case 0:
        OpenFight(95, 1);
        break;
    case 1:
        if (Killed()) {
            Phase() = 10;
        } else if (QueueEmpty()) {
            Say(Partner(), 18, 2, 5.0f);
            Say(me, 19, 0, 0.5f);
            Phase() = 6;
        }
        break;
    case 6:
        Say(me, 22, 0, 2.0f);
        Say(me, 23, 0, 0.5f);
        Say(me, 24, 0, 2.0f);
        Phase() = 7;
        break;
    case 7:
        if (Killed()) {
            Phase() = 10;
        } else if (QueueEmpty()) {
            PlayerLine(25, 2, 1.0f);
            Phase() = 8;
        }
        break;
    case 8:
        if (Killed()) {
            Phase() = 10;
        } else if (QueueEmpty()) {
            Int(Oskarn_mb_PlayerLine) = 0;
            Say(me, 26, 2, 2.0f);
            Phase() = 9;
        }
        break;
    case 9:
        // Reached only when the whole dialogue was played. It arms a single remark for the next
        // hit on the player, which Oskarn_fn_NotifyDroneHit speaks and disarms; a kill during the
        // dialogue skips this phase.
        Int(Oskarn_mb_LineOnNextHit) = 1;
        Phase() = 10;
        break;
    case 10:
        if (Killed()) {
            Int(Oskarn_mb_CanReact) = 0;
            Act(69);
            SetTrack(3, kFnState4);
            State() = 4;
            Phase() = 0;
        }
        break;
    default:
        break;
    }
    return AI_C_CodeCompiledEnd;
}

// A scripted passage like state 2. Phase 4 has no case of its own: the default branch does the
// handover to phase 5, so any value outside 0 to 3 ends the state.
int32_t Oskarn_trk_State4() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    CheckState(4);
    OBJ_tdst_GameObject* me = Me();
    switch (Phase()) {
    case 0:
        Lock(1.0f);
        if (LayerEnd()) {
            // The sound is optional, and a zero reference skips it. It plays once, because the
            // phase moves on in the same pass.
            if (const uint32_t sound = Ref(Oskarn_mk_State4Sound)) AI_EvalFunc_SNDEventPlay_C(me, 0, sound);
            Act(92);
            Say(me, 28, 2, 2.0f);
            Say(Player(), 29, 0, 2.0f);
            Phase() = 1;
        }
        break;
    case 1:
        if (QueueEmpty()) {
            Act(66);
            Phase() = 2;
        }
        break;
    case 2:
        if (LayerEnd()) {
            Say(me, 14, 2, 0.5f);
            Act(71);
            Phase() = 3;
        }
        break;
    case 3:
        if (LayerEnd()) {
            Act(86);
            Phase() = 4;
        }
        break;
    default:
        SetTrack(3, kFnPhase5);
        State() = 5;
        Phase() = 0;
        break;
    }
    return AI_C_CodeCompiledEnd;
}

// The defeat keeps its own step: the state tracks' phase word may stand
// anywhere when it is armed, and must not end the fight at once.
int32_t Oskarn_trk_Defeat() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // A reference, so the assignments below are kept for the next pass. Step 0 waits for the final
    // hit, step 1 for the end of action 45, and the step after that closes the fight.
    int32_t& step = Int(Oskarn_mi_DefeatStep);
    switch (step) {
    case 0:
        if (Int(Oskarn_mb_FinalHit)) {
            Say(me, 31, 2, 0.5f);
            Act(45);
            step = 1;
        }
        break;
    case 1:
        if (LayerEnd()) {
            // If the target is no longer alive nothing is sent, yet the step still advances, so
            // the defeat cannot hang here.
            fn_SendMessageToObject(me, Ref(Oskarn_mo_DefeatTarget), 110, 0);
            step = 2;
        }
        break;
    default:
        // The track removes itself, so State is set to 8 and Phase to 0 once.
        AI_EvalFunc_AITrackClear_C(AI_gi_CurrentTrack);
        State() = 8;
        Phase() = 0;
        break;
    }
    return AI_C_CodeCompiledEnd;
}

// Runs for a single pass and answers one report. A close attack goes before a special, and that
// before a hurt; only the flag that was answered is cleared, so a second report stays pending. A
// special in state 3, for example, plays action 81.
int32_t Oskarn_trk_React() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    // The action of each report by the fighting state (1, 3, 5); none in another.
    auto act = [](int32_t a1, int32_t a3, int32_t a5) {
        switch (State()) {
        case 1: Act(a1); break;
        case 3: Act(a3); break;
        case 5: Act(a5); break;
        default: break;
        }
    };
    if (Int(Oskarn_mb_DroneCloseAttack)) {
        act(76, 77, 78);
        Int(Oskarn_mb_DroneCloseAttack) = 0;
    } else if (Int(Oskarn_mb_DroneSpecial)) {
        act(80, 81, 82);
        Int(Oskarn_mb_DroneSpecial) = 0;
    } else {
        // The fallback tests no flag, so running this track without a report also plays the hurt
        // action.
        act(72, 73, 74);
        Int(Oskarn_mb_DroneHurt) = 0;
    }
    Int(Oskarn_mb_Reacting) = 1;
    AI_EvalFunc_AITrackClear_C(AI_gi_CurrentTrack);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ notifications
void Oskarn_fn_NotifyCloseAttack(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject*) {
    // Notifications come from other objects' scripts, so the context must make Oskarn the current
    // object before Mine and Int look at his variables.
    AI_ProcedureContext context(oskarn);
    if (Mine()) Int(Oskarn_mb_DroneCloseAttack) = 1;
}

void Oskarn_fn_NotifySpecial(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject*) {
    AI_ProcedureContext context(oskarn);
    if (Mine()) Int(Oskarn_mb_DroneSpecial) = 1;
}

void Oskarn_fn_NotifyDroneHurt(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject*) {
    {
        // This first context serves only the model check and closes before the effect starts.
        // Without the check, the effect would be started on an object of another model.
        AI_ProcedureContext context(oskarn);
        if (!Mine()) return;
    }
    Oskarn_fn_StartEffect12(oskarn);
    AI_ProcedureContext context(oskarn);
    Int(Oskarn_mb_DroneHurt) = 1;
}

void Oskarn_fn_NotifyDroneHit(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject*) {
    AI_ProcedureContext context(oskarn);
    if (!Mine()) return;
    // The drone's hit talks over a player line still marked as running.
    if (Int(Oskarn_mb_PlayerLine)) Say(oskarn, 38, 2, 0.0f);
    // This is what lets state 1 leave phase 2 and begin its dialogue.
    Int(Oskarn_mb_DroneHitPlayer) = 1;
    if (Int(Oskarn_mb_LineOnNextHit)) {
        // Disarmed at once, so the remark is made for one hit only.
        Int(Oskarn_mb_LineOnNextHit) = 0;
        Say(oskarn, 2, 2, 1.0f);
    }
}

void Oskarn_fn_NotifyDroneKilled(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject* drone) {
    {
        AI_ProcedureContext context(oskarn);
        if (!Mine()) return;
        if (OBJ_tdst_GameObject* partner = Partner()) ActorDirector_fn_SetMode(partner, 0);
        // Both objects are needed: the player is told to forget this particular drone.
        if (OBJ_tdst_GameObject* player = Player(); player && drone) Tarvo_fn_ForgetActor(player, drone);
        // The state tracks poll this flag; it is what opens the gates at the end of states 1 and
        // 3.
        Int(Oskarn_mb_DroneKilled) = 1;
    }
    Oskarn_fn_StartEffect6(oskarn);
}

// Has no model check, so any object can send through it. The target is a reference that is
// resolved here, and a dead or missing one makes the call do nothing.
void fn_SendMessageToObject(OBJ_tdst_GameObject* o, uint32_t target, int32_t type, int32_t id) {
    AI_ProcedureContext context(o);
    OBJ_tdst_GameObject* to = AI_pst_LiveObject(target);
    if (!to) return;
    AI_Message m{};
    // The fields are filled in after the clear, which would otherwise wipe them.
    AI_EvalFunc_MSGClear_C(&m);
    m.pst_Sender = o;
    m.i_Type = type;
    m.i_Id = id;
    AI_EvalFunc_MSGSend_C(to, &m);
}
