// The antagonist's per-frame watch over the drones and the hero, the
// intro (state 0), the last drone fight (state 5), the vulnerable state
// (6), the skip button and the speaker's cue.

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Enemies/OskarnAccess.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

using namespace oskarn;
using enemybrain::Now;
using enemybrain::Position;
using enemybrain::Sight;
using enemybrain::Sub;

namespace {

constexpr float kGlowHeight = 1.5f;
constexpr float kVulnerableSeconds = 15.0f;
// Seconds before the first taunt of a vulnerable spell; later gaps are drawn at random with the
// bounds 3 and 5.
constexpr float kFirstTaunt = 2.0f;
constexpr int32_t kSkipButton = 12;

// Returns a reference into the current instance's variables, so an assignment to Phase() or
// State() is stored at once and seen by the other tracks.
int32_t& Phase() { return Int(Oskarn_mi_Phase); }
int32_t& State() { return Int(Oskarn_mi_State); }
OBJ_tdst_GameObject* Target() { return Obj(Oskarn_mo_Player); }

void SetAttackerValue(int32_t value) {
    OBJ_tdst_GameObject* director = BoundObject(kDirector);
    OBJ_tdst_GameObject* target = Target();
    if (!director || !target) return;
    int32_t out = 0;
    ActorDirector_fn_SetAttackerValue(director, &out, target, value);
}

// Only reports the mismatch. The calling track still goes on with its phase.
void CheckState(int32_t state) {
    if (State() == state) return;
    ReportWrongState();
    ReportWrongState();
}

// Takes the offsets of two float variables, not the times themselves: where the start is stored
// and where the duration is stored.
bool Elapsed(int32_t start, int32_t duration) {
    return AI_EvalFunc_TIMEElapsed_C(Float(start), Float(duration)) != 0;
}

// After a reaction has played: the fighting state's opening action, and its
// track back on track 3 where its phase stood.
void ResumeState() {
    // The phase is left alone, so the track carries on at the step the reaction interrupted. In
    // other states only the reacting flag is cleared.
    switch (State()) {
    case 1: Act(94); SetTrack(3, kFnState1); break;
    case 3: Act(95); SetTrack(3, kFnState3); break;
    case 5: Act(96); SetTrack(3, kFnPhase5); break;
    default: break;
    }
    Int(Oskarn_mb_Reacting) = 0;
}

// A dead drone ends the fighting state: its track jumps to its end phase.
void EndStateOnKill() {
    // The phase is written along with the track, so the track enters at that step when it next
    // runs. For state 5 this is phase 1, the step that tests Oskarn_mb_DroneKilled.
    switch (State()) {
    case 1: Phase() = 16; SetTrack(3, kFnState1); break;
    case 3: Phase() = 10; SetTrack(3, kFnState3); break;
    case 5: Phase() = 1; SetTrack(3, kFnPhase5); break;
    default: break;
    }
}

void HideAtEnd(int32_t offset) {
    if (OBJ_tdst_GameObject* o = Obj(offset)) {
        AI_EvalFunc_OBJStatusFlag200000Set_C(o, 1);
        AI_EvalFunc_COLCobFlagsSet_C(o, 0, 0xFF);
    }
}

}  // namespace

// Refreshes the stored positions and sights first, because Oskarn_fn_bTurnTo and the choice of hit
// action work from these copies and not from the objects. After that it turns him, starts or ends
// reactions and moves the glows.
int32_t Oskarn_trk_Frame() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Vec(Oskarn_mv_Pos) = Position(me);
    Vec(Oskarn_mv_Sight) = Sight(me);
    if (OBJ_tdst_GameObject* target = Target()) {
        Vec(Oskarn_mv_TargetPos) = Position(target);
        Vec(Oskarn_mv_TargetSight) = Sight(target);
    }
    OBJ_tdst_GameObject* drone = Obj(Oskarn_mo_Drone);
    if (drone) {
        Vec(Oskarn_mv_DronePos) = Position(drone);
        Vec(Oskarn_mv_DroneSight) = Sight(drone);
    }
    // He faces his drone while there is one and the hero otherwise. With neither object, the last
    // stored hero position is used.
    const MATH_tdst_Vector look = drone ? Vec(Oskarn_mv_DronePos) : Vec(Oskarn_mv_TargetPos);
    int32_t done = 0;
    Oskarn_fn_bTurnTowards(me, &done, &look, 1.0f);

    // Reactions are considered only while a state allows them. A drone's attack, special or hurt
    // flag goes before its death, and a death during a reaction waits until the reaction's action
    // has ended and the flag is cleared.
    if (Int(Oskarn_mb_CanReact)) {
        if (!Int(Oskarn_mb_Reacting)) {
            if (Int(Oskarn_mb_DroneCloseAttack) || Int(Oskarn_mb_DroneSpecial) || Int(Oskarn_mb_DroneHurt)) {
                SetTrack(3, kFnReact);
            } else if (Int(Oskarn_mb_DroneKilled)) {
                EndStateOnKill();
            }
        } else if (LayerEnd()) {
            ResumeState();
        }
    }

    MATH_tdst_Vector above = Vec(Oskarn_mv_Pos);
    above.z += kGlowHeight;
    for (const int32_t glow : {Oskarn_mo_Glow1, Oskarn_mo_Glow2})
        if (OBJ_tdst_GameObject* o = Obj(glow)) AI_EvalFunc_OBJPosSet_C(o, &above);
    return AI_C_CodeCompiledEnd;
}

// A chain of steps, each waiting for the spoken line or the running action to end before it starts
// the next. The numbering goes from 1 to 4, so phases 2 and 3 would fall to the default and stay
// there.
int32_t Oskarn_trk_Intro() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    CheckState(0);
    OBJ_tdst_GameObject* me = Me();
    switch (Phase()) {
    case 0: {
        Lock(1.0f);
        Int(Oskarn_mb_CanReact) = 0;
        Oskarn_fn_MoveToAnchor(me, 0);
        if (OBJ_tdst_GameObject* target = Target()) {
            const MATH_tdst_Vector sight = Sub(Position(target), Position(me));
            // If he stands exactly on the hero the difference is null and gives no direction, so
            // his old sight is kept.
            if (!enemybrain::IsNull(sight)) AI_EvalFunc_OBJSightSet_C(me, &sight);
        }
        Oskarn_fn_SetInFight(me, 1);
        Int(Oskarn_mi_Status) = 128;
        Say(me, 1, 2, 1.0f);
        Phase() = 1;
        break;
    }
    case 1:
        if (QueueEmpty()) {
            AI_EvalFunc_SNDMusicStatePlay_C(3);
            Act(36);
            Oskarn_fn_SetStateFlagsB(me);
            Int(Oskarn_mi_IntroDone) = 1;
            Phase() = 4;
        }
        break;
    case 4:
        if (LayerEnd()) {
            SetAttackerValue(1);
            Say(me, 16, 2, 0.5f);
            Act(89);
            Phase() = 5;
        }
        break;
    case 5:
        if (LayerEnd()) {
            Act(71);
            Phase() = 6;
        }
        break;
    case 6:
        if (LayerEnd()) {
            Act(84);
            Phase() = 7;
        }
        break;
    case 7:
        // Track, state and phase change together: the track of state 1 is to find its own state
        // number and start from phase 0.
        SetTrack(3, kFnState1);
        State() = 1;
        Phase() = 0;
        break;
    default:
        break;
    }
    return AI_C_CodeCompiledEnd;
}

// Waits for the action left over from the previous state, allows reactions, then stays in phase 1
// until the drone is dead.
int32_t Oskarn_trk_Phase5() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    CheckState(5);
    switch (Phase()) {
    case 0:
        Lock(1.0f);
        if (LayerEnd()) {
            Int(Oskarn_mb_CanReact) = 1;
            Act(96);
            Phase() = 1;
        }
        break;
    case 1:
        if (Int(Oskarn_mb_DroneKilled)) {
            // Reactions are closed before state 6. Otherwise a drone flag still set could make
            // Oskarn_trk_Frame put the reaction track over this state's track.
            Int(Oskarn_mb_CanReact) = 0;
            SetTrack(3, kFnPhase6);
            Act(58);
            Int(Oskarn_mi_Status) = 8;
            State() = 6;
            Phase() = 0;
        }
        break;
    default:
        break;
    }
    return AI_C_CodeCompiledEnd;
}

// Phases 0 and 1 open him to blows, phase 2 is the timed window, and phases 3 to 5 play his
// recovery. The window ends either in state 7 after a hit or, when time runs out, back in state 5
// for another drone.
int32_t Oskarn_trk_Phase6() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    CheckState(6);
    OBJ_tdst_GameObject* me = Me();
    switch (Phase()) {
    case 0:
        Lock(1.0f);
        Oskarn_fn_SetStateFlagsA(me);
        Oskarn_fn_SetVulnerable(me, 1);
        Phase() = 1;
        break;
    case 1:
        if (LayerEnd()) {
            Act(43);
            // Both clocks start only once the opening action has ended, so its length is not taken
            // from the 15 seconds.
            Float(Oskarn_mf_PhaseTimer) = Now();
            Float(Oskarn_mf_PhaseLimit) = kVulnerableSeconds;
            Float(Oskarn_mf_TauntTime) = Now();
            Float(Oskarn_mf_TauntInterval) = kFirstTaunt;
            Phase() = 2;
        }
        break;
    case 2:
        // Tested before the time limit, so a blow that lands on the frame the window runs out
        // still counts.
        if (Int(Oskarn_mb_FinalHit)) {
            if (OBJ_tdst_GameObject* target = Target()) Tarvo_fn_SetPadInputEnabled(target, 0);
            if (const uint32_t notify = Ref(Oskarn_mo_EndNotify)) fn_SendMessageToObject(me, notify, 110, 0);
            HideAtEnd(Oskarn_mo_EndHideA);
            HideAtEnd(Oskarn_mo_EndHideB);
            Int(Oskarn_mi_Status) = 0;
            SetAttackerValue(0);
            AI_EvalFunc_AITrackClear_C(3);
            Phase() = 0;
            Int(Oskarn_mb_FinalHit) = 0;
            State() = 7;
        } else if (Elapsed(Oskarn_mf_PhaseTimer, Oskarn_mf_PhaseLimit)) {
            Phase() = 3;
            // With this at 0, Oskarn_fn_iReceiveAttack turns blows away during the recovery.
            Int(Oskarn_mb_Active) = 0;
            Int(Oskarn_mb_FinalHit) = 0;
        } else if (LayerEnd()) {
            // Checked only when an action has ended, so a taunt can come later than its interval.
            // With a taunt at 12 s and a gap of 3, the next comes at the first action end once 15
            // s is reached; until then action 43 is repeated.
            if (Elapsed(Oskarn_mf_TauntTime, Oskarn_mf_TauntInterval)) {
                Say(me, 30, 2, 0.5f);
                Act(44);
                Float(Oskarn_mf_TauntTime) = Now();
                Float(Oskarn_mf_TauntInterval) = static_cast<float>(AI_EvalFunc_MATHRandInt_C(3, 5));
            } else {
                Act(43);
            }
        }
        break;
    case 3:
        if (LayerEnd()) {
            Oskarn_fn_SetStateFlagsB(me);
            Act(59);
            Int(Oskarn_mi_Status) = 0;
            Phase() = 4;
        }
        break;
    case 4:
        if (LayerEnd()) {
            Say(me, 14, 2, 0.5f);
            Act(71);
            Phase() = 5;
        }
        break;
    case 5:
        if (LayerEnd()) {
            Act(86);
            Phase() = 6;
        }
        break;
    // Phase 6 ends here, and so would any unexpected value, which leads back to the drone fight
    // and not to a standstill.
    default:
        SetTrack(3, kFnPhase5);
        Phase() = 0;
        State() = 5;
        break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_trk_SkipButton() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    // He sends message 110 to himself and puts the frame track on track 1, the slot
    // Oskarn_fn_iStartFight also gives it.
    if (AI_EvalFunc_INOButtonJustPressed_C(0, kSkipButton)) {
        OBJ_tdst_GameObject* me = Me();
        fn_SendMessageToObject(me, enemybrain::RefOf(me), 110, 0);
        SetTrack(1, kFnFrame);
    }
    return AI_C_CodeCompiledEnd;
}

void fn_CueSpeaker(OBJ_tdst_GameObject* speaker) {
    AI_ProcedureContext context(speaker);
    // The accessors below work on the speaker's variables through the context above. The size test
    // makes sure the block reaches past the four bytes of the running flag before anything is
    // written.
    if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Speaker_mb_CueRunning + 4)) return;
    Float(Speaker_mf_CueStart) = Now();
    const int32_t mode = Int(Speaker_mi_Mode);
    // Mode 0 gives the rate 1, mode 4 gives 0.5, and other modes give 0.
    Float(Speaker_mf_CueRate) = mode == 0 ? 1.0f : mode == 4 ? 0.5f : 0.0f;
    Int(Speaker_mb_CueRunning) = 1;
}
