#pragma once
// The antagonist of the final fight (model key 0x6C0000D0). He never fights
// with the blade himself: he calls up drones, talks to the hero and the
// partner while they fight, reacts to what the drones report, and is open
// to the hero's blow only in state 6. The fight is a state machine in
// mi_State (0 intro, 1-5 drone fights and interludes, 6 vulnerable, 7 the
// decisive blow, 8 over), each state a track on track 3 that steps through
// mi_Phase; track 1 watches the drones, track 2 waits for the defeat, track
// 0 takes his messages, and trk_Effects dresses the fight with timed
// effects. Procedures take the antagonist's object first; main thread only.

#include <cstdint>

struct AI_Message;
struct MATH_tdst_Vector;
struct OBJ_tdst_GameObject;

// Function keys of his tracks.
constexpr uint32_t Oskarn_C_Key_trk_Effects = 0x700013F1u;     // entry 502
constexpr uint32_t Oskarn_C_Key_trk_Init = 0x6C0000CDu;        // entry 503
constexpr uint32_t Oskarn_C_Key_trk_Defeat = 0x6C00010Du;      // entry 504
constexpr uint32_t Oskarn_C_Key_trk_Disable = 0x6C0000CEu;     // entry 505
constexpr uint32_t Oskarn_C_Key_trk_React = 0x700013E0u;       // entry 506
constexpr uint32_t Oskarn_C_Key_trk_Phase6 = 0x6C0000DDu;      // entry 507
constexpr uint32_t Oskarn_C_Key_trk_Messages = 0x6C000104u;    // entry 508
constexpr uint32_t Oskarn_C_Key_trk_SkipButton = 0x6C000107u;  // entry 509
constexpr uint32_t Oskarn_C_Key_trk_Intro = 0x7000138Du;       // entry 510
constexpr uint32_t Oskarn_C_Key_trk_State1 = 0x7000138Eu;      // entry 511
constexpr uint32_t Oskarn_C_Key_trk_State2 = 0x7000138Fu;      // entry 512
constexpr uint32_t Oskarn_C_Key_trk_State3 = 0x70001390u;      // entry 513
constexpr uint32_t Oskarn_C_Key_trk_State4 = 0x70001391u;      // entry 514
constexpr uint32_t Oskarn_C_Key_trk_Phase5 = 0x70001392u;      // entry 515
constexpr uint32_t Oskarn_C_Key_trk_Frame = 0x70001394u;       // entry 516

// Objects he binds by key.
constexpr uint32_t Oskarn_C_Obj_Partner = 0x64001CD3u;
constexpr uint32_t Oskarn_C_Obj_Shield = 0x66015891u;
constexpr uint32_t Oskarn_C_Obj_Weapon2 = 0x1A0030D1u;
constexpr uint32_t Oskarn_C_Obj_BladeTemplate = 0x6C0003F6u;
constexpr uint32_t Oskarn_C_Obj_PartnerWeapon = 0x1A00262Bu;
// Every line of the fight comes from this voice bank.
constexpr int32_t Oskarn_C_VoiceBank = 910100;

int32_t Oskarn_trk_Effects();
int32_t Oskarn_trk_Init();
int32_t Oskarn_trk_Defeat();
int32_t Oskarn_trk_Disable();
int32_t Oskarn_trk_React();
int32_t Oskarn_trk_Phase6();
int32_t Oskarn_trk_Messages();
int32_t Oskarn_trk_SkipButton();
int32_t Oskarn_trk_Intro();
int32_t Oskarn_trk_State1();
int32_t Oskarn_trk_State2();
int32_t Oskarn_trk_State3();
int32_t Oskarn_trk_State4();
int32_t Oskarn_trk_Phase5();
int32_t Oskarn_trk_Frame();

// ------------------------------------------------------------------ what the drones tell him
// Each takes the antagonist and the calling drone.
void Oskarn_fn_NotifyCloseAttack(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject* drone);
void Oskarn_fn_NotifySpecial(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject* drone);
// A drone's blade reached the hero: line 38 over a queued line of the
// hero's, and line 2 once when the dialogue asked for it.
void Oskarn_fn_NotifyDroneHit(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject* drone);
// A drone plays a hit reaction: the noise flash on it (effect 12).
void Oskarn_fn_NotifyDroneHurt(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject* drone);
// A drone died: the partner and the hero forget it, it fades out (effect
// 6), and the running state moves on.
void Oskarn_fn_NotifyDroneKilled(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject* drone);

// A cleared message from o (sender) with the type and id to the target, a
// reference as kept (1 and 2: the main actors); nothing for a target gone.
void fn_SendMessageToObject(OBJ_tdst_GameObject* o, uint32_t target, int32_t type, int32_t id);

// ------------------------------------------------------------------ messages and set-up
// Type 7: id 2 arms him (once) and halts him; id 3 starts the fight, then
// shows the shield and arms the defeat track. *out 1 when taken.
void Oskarn_fn_iProcessSetupMessage(OBJ_tdst_GameObject* oskarn, int32_t* out, const AI_Message* message);
// The hero's blow: *out 2 deflected (inactive), 1 taken.
void Oskarn_fn_iReceiveAttack(OBJ_tdst_GameObject* oskarn, int32_t* out, const AI_Message* message);
// Type 2: the animation's requests (effects, a drone). *out 1 only for the
// id-550 values he knows.
void Oskarn_fn_iProcessEventMessage(OBJ_tdst_GameObject* oskarn, int32_t* out, const AI_Message* message);
void Oskarn_fn_Halt(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_iStartFight(OBJ_tdst_GameObject* oskarn, int32_t* out);
// A copy of the drone template facing the hero, on the ground below the
// spawn point, told its master and index; it becomes mo_Drone (0 when the
// copy failed).
void Oskarn_fn_SpawnDrone(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject* point, int32_t index);
// 1: shown with his weapons, in the actor registry's group 1 and counted as
// a fighter; 0: hidden and taken out again.
void Oskarn_fn_SetEnabled(OBJ_tdst_GameObject* oskarn, int32_t on);
inline void Oskarn_fn_SetInFight(OBJ_tdst_GameObject* oskarn, int32_t on) { Oskarn_fn_SetEnabled(oskarn, on); }
// Whether blows reach him (0 deflects them).
void Oskarn_fn_SetActive(OBJ_tdst_GameObject* oskarn, int32_t value);
inline void Oskarn_fn_SetVulnerable(OBJ_tdst_GameObject* oskarn, int32_t value) { Oskarn_fn_SetActive(oskarn, value); }
// Moves him to spawn point `index`; nothing for an index outside the
// points or an empty one.
void Oskarn_fn_PlaceAtPoint(OBJ_tdst_GameObject* oskarn, int32_t index);
inline void Oskarn_fn_MoveToAnchor(OBJ_tdst_GameObject* oskarn, int32_t index) { Oskarn_fn_PlaceAtPoint(oskarn, index); }
// His stance flags: A exposed (vulnerable phase), B guarded.
void Oskarn_fn_SetStateFlagsA(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_SetStateFlagsB(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_iGetStatus(OBJ_tdst_GameObject* oskarn, int32_t* out);
// The actor director's interaction request: *out 1 when accepted.
void Oskarn_fni_Action_ActionInterraction(OBJ_tdst_GameObject* oskarn, int32_t* out, int32_t code);
// Turns his sight toward the point by a share of the angle (frame time x
// 2.356194 x factor, at most all of it); *out 1 once within 0.017453 rad
// (the sight then points at it exactly) or when the point is where he is.
void Oskarn_fn_bTurnTo(OBJ_tdst_GameObject* oskarn, int32_t* out, const MATH_tdst_Vector* point, float factor);
inline void Oskarn_fn_bTurnTowards(OBJ_tdst_GameObject* oskarn, int32_t* out, const MATH_tdst_Vector* point,
                                   float factor) {
    Oskarn_fn_bTurnTo(oskarn, out, point, factor);
}

// ------------------------------------------------------------------ effects
void Oskarn_fn_SetupEffects(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_fDistance(OBJ_tdst_GameObject* oskarn, float* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
// Each starts (or restarts) its sequence at phase 0.
void Oskarn_fn_StartEffect1(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect2(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect3(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect4(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect5(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect6(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect7(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect9(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect10(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect11(OBJ_tdst_GameObject* oskarn);
void Oskarn_fn_StartEffect12(OBJ_tdst_GameObject* oskarn);

// ------------------------------------------------------------------ the speaker
// Starts a speaker object's mouth cue on its own words: the start time,
// the rate by its mode word (1.0 for mode 0, 0.5 for mode 4, else 0) and
// the running flag. Nothing for an object without those words.
void fn_CueSpeaker(OBJ_tdst_GameObject* speaker);
// The speaker's words.
constexpr int32_t Speaker_mi_Mode = 36;
constexpr int32_t Speaker_mf_CueStart = 40;
constexpr int32_t Speaker_mf_CueRate = 44;
constexpr int32_t Speaker_mb_CueRunning = 48;

// Tests may watch the voice lines he plays (the voice layer keeps nothing
// of a line it cannot play): while set, each line is handed to it. Null
// (the default) for none; the game never sets it.
extern void (*Oskarn_gpfn_VoiceWatch)(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t mode,
                                      float delay);
