/*
 * Runs a puzzle in which two levers raise, lower and turn a column, and handles pass four rods
 * between its sockets and fixed pedestals. trk_Messages reads the message box by phase; an
 * accepted request writes Step and puts trk_Move on track 2, which advances the motion a frame at
 * a time and then reopens the levers. The tracks share one block of variables reached by offset,
 * so Puzzle() has to succeed before any of it is touched. UpdateLeverLimits decides how the levers
 * may turn and also recognises the solved layout. Just the phase is saved; trk_Restore rebuilds
 * the late phases from it and has to run after trk_Init, which resets the phase.
 */
#include "GameScripts/LevelContent/GP13_MoonRods.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace enemybrain;

// Diagnostic texts handed to the save and load selection together with the owner key.
const char* const GP13_MoonRods_sz_NoKeySave = "Key not set.  Can't SAVE GP13 puzzle state.";
const char* const GP13_MoonRods_sz_NoKeyLoad = "Key not set.  Can't LOAD GP13 puzzle state.";
// Indexed by arm number, so the order has to match kArms: 0 new, 1 crescent, 2 half, 3 full.
const char* const GP13_MoonRods_sz_NoZone[4] = {
    "Invalid collision zone where NEW_MOON_ROD is.  Make sure that the ZDE is correctly loaded",
    "Invalid collision zone where CRESCENT_MOON_ROD is.  Make sure that the ZDE is correctly loaded",
    "Invalid collision zone where HALF_MOON_ROD is.  Make sure that the ZDE is correctly loaded",
    "Invalid collision zone where FULL_MOON_ROD is.  Make sure that the ZDE is correctly loaded",
};

// Optional hook, null by default. Say calls it with the same speaker, line, mode and delay just
// before the voice is played.
void (*GP13_MoonRods_gpfn_VoiceWatch)(OBJ_tdst_GameObject*, int32_t, int32_t, int32_t, float) = nullptr;

namespace {

using T = AI_LayoutType;
// Start value for an integer variable; the vector part stays zero. Used with -1 where 0 would pass
// for a real id or key.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// Builds a table row whose name and offset come from the same token, so the two cannot drift
// apart.
#define MOON_VAR(name, type) {#name, GP13_MoonRods_##name, T::type}
// Spreads an array of four words over four rows, 4 bytes apart, with the suffixes _0 to _3.
#define MOON_WORDS4(name, type)                                                                              \
    {#name "_0", GP13_MoonRods_##name, T::type}, {#name "_1", GP13_MoonRods_##name + 4, T::type},           \
        {#name "_2", GP13_MoonRods_##name + 8, T::type}, {                                                  \
        #name "_3", GP13_MoonRods_##name + 12, T::type                                                       \
    }
// A beam id starts at -1, which DestroyBeam takes as "no effect"; a start value of 0 would be
// passed to the engine as an id.
#define MOON_BEAM(i) {"mi_Beam_" #i, GP13_MoonRods_mi_Beams + 4 * (i), T::Int, 0, 0, Init(-1)}

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    MOON_VAR(mf_TurnDone, Float), MOON_VAR(mi_IntroFlag, Int), MOON_VAR(mi_SaidLine5, Int),
    MOON_VAR(mf_BeamLength, Float), MOON_VAR(mi_MoveRunning, Int), MOON_VAR(mi_LeverWord, Int),
    MOON_VAR(mi_RodsInColumn, Int), MOON_VAR(mi_SaidLine22, Int), MOON_VAR(mi_HintsSaid, Int),
    MOON_VAR(mi_Level, Int), MOON_VAR(mi_HintSituation, Int), MOON_VAR(mf_TimerLength, Float),
    MOON_VAR(mi_Phase, Int), MOON_WORDS4(mi_RodFlags, Int), MOON_VAR(mi_SpeakerStep, Int),
    MOON_VAR(mf_TimerStart, Float), MOON_VAR(mi_ReleaseAllowed, Int), MOON_VAR(mi_SaidLine8, Int),
    MOON_VAR(mf_RestoreMark, Float), MOON_VAR(mf_TargetLength, Float), MOON_VAR(mi_BeamsShown, Int),
    MOON_VAR(mi_SaidLine6, Int), MOON_VAR(mi_Arm, Int), MOON_VAR(mi_SaidLine10, Int), MOON_VAR(mi_SaidLine9, Int),
    MOON_VAR(mf_Progress, Float), MOON_VAR(mi_SaidLine28, Int), MOON_VAR(mi_LeverTurning, Int),
    MOON_VAR(mi_Step, Int),
    {"mf_SlideDistance", GP13_MoonRods_mf_SlideDistance, T::Float, 4},
    MOON_VAR(mi_SaidLine21, Int), MOON_VAR(mi_SaidLine7, Int), MOON_VAR(mi_ReleaseAsked, Int),
    MOON_VAR(mi_RelayItemStart, Int), MOON_VAR(mi_HandleOn, Int), MOON_VAR(mo_FinalA, Object),
    MOON_VAR(ms_LowerStart, SoundEvent), MOON_VAR(mo_Relay0, Object), MOON_VAR(mo_Holder, Object),
    MOON_VAR(mo_Zone2a, Object), MOON_VAR(ms_LowerStop, SoundEvent), MOON_VAR(mi_RelayItemEnd, Int),
    MOON_VAR(mo_ColumnPartE0, Object), MOON_VAR(mo_Notified2, Object), MOON_VAR(mo_Socket0, Object),
    MOON_VAR(mo_Speaker, Object), MOON_VAR(mo_Ignored, Object), MOON_VAR(mo_Second2, Object),
    MOON_VAR(mo_Rod1, Object), MOON_VAR(mo_Notified3, Object), MOON_VAR(mo_Pedestal3, Object),
    MOON_VAR(mo_Door, Object), MOON_VAR(mo_IntroAnimated, Object), MOON_VAR(mo_Sparks, Object),
    MOON_VAR(ms_TransferStart, SoundEvent), MOON_VAR(mo_Relay2, Object), MOON_VAR(mo_ColumnPart11C, Object),
    MOON_VAR(mo_ParticleStart2, Object), MOON_VAR(mo_Bone12, Object), MOON_VAR(mi_ReceptorItemStart, Int),
    MOON_VAR(mo_OnSolved, Object), MOON_VAR(mo_OnBeams, Object), MOON_VAR(mf_FinalDelay, Float),
    MOON_VAR(mo_Lamp, Object), MOON_VAR(mo_Handle2, Object), MOON_VAR(mo_ParticleEnd2, Object),
    MOON_VAR(mi_FullCharge, Int), MOON_VAR(mo_Lift, Object), MOON_VAR(mo_ColumnPart14C, Object),
    MOON_VAR(mo_ColumnPart150, Object), MOON_VAR(mo_Pedestal2, Object), MOON_VAR(mo_Zone2b, Object),
    MOON_VAR(mf_LastSparks, Float), MOON_VAR(mo_ColumnPart160, Object), MOON_VAR(mo_Second0, Object),
    MOON_VAR(mo_Pedestal1, Object), MOON_VAR(mo_Bone11, Object), MOON_VAR(mo_LeverA, Object),
    MOON_VAR(mo_Zone2c, Object), MOON_VAR(mf_SlideInterval, Float), MOON_VAR(mi_LampItemStart, Int),
    MOON_VAR(ms_RaiseStart, SoundEvent), MOON_VAR(mo_Handle1, Object), MOON_VAR(mo_ColumnPart188, Object),
    MOON_VAR(mo_LeverB, Object), MOON_VAR(mo_Zone3, Object), MOON_VAR(mo_BeamAnimated, Object),
    MOON_VAR(ms_RaiseStop, SoundEvent), MOON_VAR(ms_TransferEnd, SoundEvent), MOON_VAR(mo_ParticleStart1, Object),
    MOON_VAR(mo_Pedestal0, Object), MOON_VAR(mo_Zone1, Object), MOON_VAR(mo_Heckler, Object),
    MOON_VAR(mv_StartSight, Vector), MOON_VAR(mi_LampItemSolved, Int), MOON_VAR(ms_TurnStart, SoundEvent),
    MOON_VAR(ms_TurnStop, SoundEvent), MOON_VAR(mo_Second3, Object), MOON_VAR(mo_ParticleEnd1, Object),
    MOON_VAR(mo_Notified1, Object), MOON_VAR(mo_Bone10, Object), MOON_VAR(mo_Zone0, Object),
    MOON_VAR(mo_Column, Object),
    {"mi_LoopSound", GP13_MoonRods_mi_LoopSound, T::Int, 0, 0, Init(-1)},
    MOON_VAR(ms_ForeignStart, SoundEvent), MOON_VAR(mo_Handle0, Object), MOON_VAR(mo_Second1, Object),
    MOON_VAR(mo_Rod3, Object), MOON_VAR(mo_ColumnPart23C, Object), MOON_VAR(mo_Commenter, Object),
    {"mk_owner", GP13_MoonRods_mk_owner, T::Int, 0, 0, Init(-1)},
    MOON_VAR(ms_BeamsEnd, SoundEvent), MOON_VAR(mo_Socket3, Object), MOON_VAR(mf_ChargeRate, Float),
    MOON_BEAM(0), MOON_BEAM(1), MOON_BEAM(2), MOON_BEAM(3), MOON_BEAM(4), MOON_BEAM(5), MOON_BEAM(6),
    MOON_BEAM(7), MOON_BEAM(8), MOON_BEAM(9), MOON_BEAM(10), MOON_BEAM(11), MOON_BEAM(12),
    MOON_VAR(ms_FirstBeam, SoundEvent), MOON_VAR(mo_Relay3, Object), MOON_VAR(mo_ParticleStart0, Object),
    MOON_VAR(mo_ParticleStart3, Object), MOON_VAR(mo_Receptor, Object), MOON_VAR(mo_OnOpening, Object),
    MOON_VAR(mf_SlideDelay, Float), MOON_VAR(mo_Hero, Object), MOON_VAR(mo_Relay1, Object),
    MOON_VAR(mi_HandleOff, Int), MOON_VAR(mo_ColumnPart2B4, Object), MOON_VAR(mo_Rod0, Object),
    MOON_VAR(mo_Rod2, Object), MOON_VAR(mo_ParticleEnd0, Object), MOON_VAR(mo_ParticleEnd3, Object),
    MOON_VAR(mo_Bone13, Object), MOON_VAR(mo_Handle3, Object), MOON_VAR(mo_Notified0, Object),
    MOON_VAR(mo_Socket1, Object), MOON_VAR(mo_Socket2, Object), MOON_VAR(mo_FinalB, Object),
};
// clang-format on
#undef MOON_VAR
#undef MOON_WORDS4
#undef MOON_BEAM

// A quarter turn in radians. It is the angle of one column turn and also the limit given to an
// open lever direction; -1 is the value for a closed one.
constexpr float kQuarter = 1.570796f;
// Length of an arm's stroke. bStepArm covers it at one unit per second, so it takes 1.64 seconds
// out and as long back.
constexpr float kStroke = 1.64f;

// Cached and SetTrack index this table by position through the moonrods constants: five objects
// first, then the functions. A new entry or a changed order needs the constants changed with it.
const AI_tdst_KeyRef kRefs[moonrods::kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_GameObject, 0xCC000403u},
    {AI_REF_GameObject, PadRumbleManager_C_ObjectKey},
    {AI_REF_GameObject, GP13_MoonRods_C_Obj_BeamTexture},
    {AI_REF_Function, GP13_MoonRods_C_Key_trk_Intro},
    {AI_REF_Function, GP13_MoonRods_C_Key_trk_SlideRods},
    {AI_REF_Function, GP13_MoonRods_C_Key_trk_Beams},
    {AI_REF_Function, GP13_MoonRods_C_Key_trk_Move},
    {AI_REF_Function, GP13_MoonRods_C_Key_trk_SpeakerActions},
    {AI_REF_Function, GP13_MoonRods_C_Key_trk_FinishWhenInputBack},
    {AI_REF_Function, GP13_MoonRods_C_Key_trk_Hints},
};
// Resolved values of kRefs. Puzzle() refreshes them, so Cached and SetTrack rely on it having run.
AI_tdst_RefCache<moonrods::kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

using moonrods::Obj;
using moonrods::kArms;

// Decides which messages trk_Messages accepts, and is the one value SaveState stores.
int32_t& Phase() { return Int(GP13_MoonRods_mi_Phase); }
// Selects the motion in trk_Move: 0 raise, 1 lower, 2 and 3 turn, 4 and 5 first stroke of a
// transfer, 20 and 21 its return stroke. Values 30 and 40 are set when the sliding and lighting
// phases begin.
int32_t& Step() { return Int(GP13_MoonRods_mi_Step); }
// 1 while the arm's rod is out on its pedestal, 0 while it counts as in the column. EndOfTransfer
// flips it.
int32_t& RodFlag(int32_t arm) { return Int(kArms[arm].flag); }
// Distance covered so far by a lift or an arm stroke; it must be 0 when one starts. The sliding
// and lighting code stores a start time here instead.
float& Progress() { return Float(GP13_MoonRods_mf_Progress); }

// Wraps the procedure, which reports through a pointer, so that it can be used in a condition.
// Null objects give false.
bool Aligned(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    int32_t out = 0;
    GP13_MoonRods_fn_bIsAligned(AI_gpst_CurrentGameObject, &out, a, b);
    return out != 0;
}

// Sets how far a lever may turn in its two directions. For LeverA the first value belongs to
// raising the column and the second to lowering it.
void Limits(int32_t lever, float first, float second) {
    if (OBJ_tdst_GameObject* o = Obj(lever)) IO_RotatingLever_fn_SetTurnLimits(o, first, second);
}

// Says a comment line once: its flag variable remembers it.
void SayOnce(int32_t flag, int32_t line, int32_t mode, float delay) {
    // The flag is set after Say even if Say found no speaker, so a line without a speaker still
    // counts as said.
    if (Int(flag)) return;
    moonrods::Say(line, mode, delay);
    Int(flag) = 1;
}

// Locks or frees both levers together; a transfer holds them locked from TransferRequest until
// EndOfTransfer.
void Lock(int32_t flag) { GP13_MoonRods_fn_LockLevers(AI_gpst_CurrentGameObject, flag); }

// The arm whose handle sent the message; -1 for none.
int32_t ArmOfHandle(const OBJ_tdst_GameObject* sender) {
    // Without this test a null sender would equal the null that Obj gives for an unset handle and
    // be taken for that arm.
    if (!sender) return -1;
    for (int32_t k = 0; k < 4; ++k)
        if (Obj(kArms[k].handle) == sender) return k;
    return -1;
}

// The null test comes first for the same reason as in ArmOfHandle: an unset lever would otherwise
// match a missing sender.
bool FromLever(const OBJ_tdst_GameObject* sender) {
    return sender && (sender == Obj(GP13_MoonRods_mo_LeverA) || sender == Obj(GP13_MoonRods_mo_LeverB));
}

// Picks the spoken comment for a rod about to enter the column. It runs before EndOfTransfer
// raises the counter, so n is the number of rods already inside: n = 0 means this is the first.
void CommentRodIn(int32_t arm) {
    const int32_t n = Int(GP13_MoonRods_mi_RodsInColumn);
    if (arm == 3) {
        // Arm 3 is the expected first rod. When it comes later, no line about the order is spoken.
        if (n == 0) SayOnce(GP13_MoonRods_mi_SaidLine6, 6, 0, 1.0f);
    } else {
        // NEW, HALF and CRESCENT rods are welcome as the second, third and
        // fourth rod.
        static const struct {
            // Indexed by arm 0 to 2; "expected" is the number of rods that should already be in
            // the column.
            int32_t expected, line, flag;
        } kOrder[3] = {{1, 7, GP13_MoonRods_mi_SaidLine7},
                       {3, 9, GP13_MoonRods_mi_SaidLine9},
                       {2, 8, GP13_MoonRods_mi_SaidLine8}};
        const auto& o = kOrder[arm];
        if (n == o.expected && !Int(o.flag)) {
            SayOnce(o.flag, o.line, 2, 1.0f);
        } else if (n == 0 && !Int(GP13_MoonRods_mi_SaidLine22)) {
            SayOnce(GP13_MoonRods_mi_SaidLine22, 22, 2, 1.0f);
        } else if (n != o.expected) {
            moonrods::Say(26, 2, 1.0f);
        }
    }
    // Follows whichever line was chosen above, but just for the first rod that is put in.
    SayOnce(GP13_MoonRods_mi_SaidLine28, 28, 0, 1.0f);
}

// Returns true when the track must return at once.
bool TransferRequest(OBJ_tdst_GameObject* sender) {
    // Starts moving the rod of the arm whose handle sent the message. The handle works in both
    // directions: a rod out on the pedestal goes into the column, a rod in the column goes out.
    const int32_t k = ArmOfHandle(sender);
    if (k < 0) {
        AI_DiagError("GP13_MoonRods : the sender is no handle of the puzzle");
        return true;
    }
    const moonrods::Arm& a = kArms[k];
    // The stroke moves socket and pedestal along their own sight directions, which fits together
    // only when both stand at the same height and face the same way.
    if (!Aligned(Obj(a.socket), Obj(a.pedestal))) {
        if (RodFlag(k) == 0 && AI_EvalFunc_SNDVoiceQueueIsEmpty_C()) moonrods::Say(25, 2, 1.0f);
        // No transfer will follow, so the handle may be released: a 250 message is then answered
        // at once instead of waiting for EndOfTransfer.
        Int(GP13_MoonRods_mi_ReleaseAllowed) = 1;
        return true;
    }
    if (const uint32_t start = static_cast<uint32_t>(Int(GP13_MoonRods_ms_TransferStart)))
        AI_EvalFunc_SNDEventPlay_C(AI_gpst_CurrentGameObject, 2, start);
    moonrods::Burst(a.particle_start);
    moonrods::Burst(a.particle_end);
    // trk_Move reads the arm from here in later frames, so it must be stored before the track is
    // set.
    Int(GP13_MoonRods_mi_Arm) = k;
    // The socket is a child of the column. It is released so that the stroke can move it alone;
    // EndOfTransfer attaches it again.
    moonrods::Detach(a.socket);
    if (RodFlag(k) == 1) {
        // Step 5 brings the rod into the column and step 4 puts it out on the pedestal. The same
        // number is later handed to bStepArm as the kind of handover.
        Step() = 5;
        CommentRodIn(k);
    } else {
        Step() = 4;
    }
    moonrods::SendTo(a.notified, 110, 0);
    // The column must not move while a socket is detached from it. MoveRunning stays 0 during a
    // transfer, so a 250 message still gets through the check in trk_Messages and is remembered.
    Lock(1);
    moonrods::SetTrack(2, moonrods::kFnMove);
    return false;
}

// Starts a column move from a lever message. Two things now run side by side, the lever's turn and
// the column's motion, and each clears its own flag when it ends.
void LeverTurn(int32_t id, OBJ_tdst_GameObject* sender) {
    if (!Int(GP13_MoonRods_mi_SaidLine5) && AI_EvalFunc_SNDVoiceQueueIsEmpty_C()) {
        moonrods::Say(5, 0, 0.0f);
        Int(GP13_MoonRods_mi_SaidLine5) = 1;
    }
    // The move takes the arms away from their pedestals, so the handles and the second objects are
    // switched off first. ActivateAlignedArm switches on the arm that lines up afterwards.
    for (const auto& a : kArms) moonrods::ItemValue(a.handle, a.action, 0, Int(GP13_MoonRods_mi_HandleOff));
    for (int32_t o : {GP13_MoonRods_mo_Handle0, GP13_MoonRods_mo_Handle1, GP13_MoonRods_mo_Handle2,
                      GP13_MoonRods_mo_Handle3, GP13_MoonRods_mo_Second0, GP13_MoonRods_mo_Second1,
                      GP13_MoonRods_mo_Second2, GP13_MoonRods_mo_Second3})
        moonrods::SendTo(o, 111, 0);
    const bool lever_a = sender && sender == Obj(GP13_MoonRods_mo_LeverA);
    // 239 from LeverA raises (0) and 240 lowers (1); from the other lever 239 gives step 3 and 240
    // gives step 2, the two turning directions.
    Step() = id == 239 ? (lever_a ? 0 : 3) : (lever_a ? 1 : 2);
    GP13_MoonRods_fn_MechanismFeedback(AI_gpst_CurrentGameObject, 1, Step() == 0, Step() == 1);
    // Both flags go up before the track starts. Whichever of EndOfMove and OnLeverAtLimit comes
    // second finds the other flag cleared and activates the arm.
    Int(GP13_MoonRods_mi_LeverTurning) = 1;
    Int(GP13_MoonRods_mi_MoveRunning) = 1;
    moonrods::SetTrack(2, moonrods::kFnMove);
}

// Answers a handle's wish to be released with a type 207 message and clears both flags, so the
// next 250 needs a fresh permission. With no target the flags are still cleared.
void ReplyRelease(OBJ_tdst_GameObject* to) {
    if (to) {
        AI_Message m = LevelObj_Message(207, 0, AI_gpst_CurrentGameObject);
        LevelObj_Send(plat::ToEngineAddress(to), m);
    }
    Int(GP13_MoonRods_mi_ReleaseAsked) = 0;
    Int(GP13_MoonRods_mi_ReleaseAllowed) = 0;
}

// Phase 4: a lever's message makes the track return (true); a type 110 of
// the commenter makes the speaker comment; any other type-2 message of no
// handle starts the beams.
bool BeamMessage(const AI_Message& m, OBJ_tdst_GameObject* sender) {
    if (FromLever(sender)) return true;
    if (m.i_Type == 110) {
        if (sender && sender == Obj(GP13_MoonRods_mo_Commenter)) {
            moonrods::Say(14, 0, 0.0f, moonrods::Cached(moonrods::kHero));
            moonrods::Say(15, 0, 0.5f);
            moonrods::Say(16, 0, 8.0f);
            moonrods::StartTimer(5.0f);
            Int(GP13_MoonRods_mi_SpeakerStep) = 6;
            moonrods::SetTrack(3, moonrods::kFnSpeakerActions);
        }
        return false;
    }
    if (m.i_Type != 2 || ArmOfHandle(sender) >= 0) return false;
    if (const uint32_t s = static_cast<uint32_t>(Int(GP13_MoonRods_ms_ForeignStart)))
        AI_EvalFunc_SNDEventPlay_C(AI_gpst_CurrentGameObject, 2, s);
    // Tracks 3 and 4 may still hold speaker actions and hints from earlier. They are cleared
    // before track 3 gets its new step, otherwise the clearing would remove that too.
    AI_EvalFunc_AITrackClear_C(3);
    AI_EvalFunc_AITrackClear_C(4);
    moonrods::Say(17, 2, 0.1f);
    moonrods::Say(18, 0, 3.0f);
    moonrods::Say(19, 0, 5.0f);
    moonrods::StartTimer(0.1f);
    Int(GP13_MoonRods_mi_SpeakerStep) = 8;
    moonrods::SetTrack(3, moonrods::kFnSpeakerActions);
    // Here Progress is the time at which the beams begin, not a distance.
    Progress() = Now();
    moonrods::SendTo(GP13_MoonRods_mo_OnBeams, 110, 0);
    moonrods::SetTrack(2, moonrods::kFnBeams);
    return false;
}

// Common end of a lift (kind 0 up, 1 down) or a turn (kind 2). Track 2 is cleared first because
// ActivateAlignedArm may find the puzzle solved and put the rod sliding on that same track;
// clearing afterwards would drop it.
void EndOfMove(int32_t kind) {
    Int(GP13_MoonRods_mi_MoveRunning) = 0;
    AI_EvalFunc_AITrackCurClear_C();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // If the lever is still turning, nothing is opened here; OnLeverAtLimit does it when the lever
    // arrives.
    if (!Int(GP13_MoonRods_mi_LeverTurning)) {
        GP13_MoonRods_fn_ActivateAlignedArm(me);
        Lock(0);
    }
    // Kind 2 makes both conditions false, which selects the turning sound.
    GP13_MoonRods_fn_MechanismFeedback(me, 0, kind == 0, kind == 1);
}

// Closes a transfer once the return stroke is done. The counter and the rod flag must be right
// before UpdateLeverLimits runs, since it reads the flags to find the rods in the column.
void EndOfTransfer(int32_t arm, bool into_column) {
    const moonrods::Arm& a = kArms[arm];
    // Undoes the Detach of TransferRequest; without it the socket would stay behind at the next
    // column move.
    moonrods::Attach(a.socket, GP13_MoonRods_mo_Column);
    moonrods::SendTo(a.notified, 111, 0);
    Progress() = 0.0f;
    Int(GP13_MoonRods_mi_RodsInColumn) += into_column ? 1 : -1;
    RodFlag(arm) = into_column ? 0 : 1;
    // Cleared before the limits are computed, because a solved puzzle sets a new track 2 in that
    // call.
    AI_EvalFunc_AITrackCurClear_C();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    GP13_MoonRods_fn_UpdateLeverLimits(me);
    Lock(0);
    moonrods::Play(GP13_MoonRods_ms_TransferEnd);
    Int(GP13_MoonRods_mi_ReleaseAllowed) = 1;
    // A release asked for during the strokes was only noted; it is answered now that the rod has
    // arrived.
    if (Int(GP13_MoonRods_mi_ReleaseAsked)) ReplyRelease(Obj(a.handle));
}

}  // namespace

namespace moonrods {

// clang-format off
const Arm kArms[4] = {
    {GP13_MoonRods_mo_Rod0, GP13_MoonRods_mo_Socket0, GP13_MoonRods_mo_Pedestal0, GP13_MoonRods_mo_Handle0, 60,
     GP13_MoonRods_mo_Second0, GP13_MoonRods_mo_Notified0,
     {{GP13_MoonRods_mo_Zone0, 12, 13}, {0, 0, 0}, {0, 0, 0}}, 1,
     GP13_MoonRods_mo_ParticleStart0, GP13_MoonRods_mo_ParticleEnd0, GP13_MoonRods_mi_RodFlags},
    {GP13_MoonRods_mo_Rod1, GP13_MoonRods_mo_Socket1, GP13_MoonRods_mo_Pedestal1, GP13_MoonRods_mo_Handle1, 52,
     GP13_MoonRods_mo_Second1, GP13_MoonRods_mo_Notified1,
     {{GP13_MoonRods_mo_Zone1, 14, 15}, {0, 0, 0}, {0, 0, 0}}, 1,
     GP13_MoonRods_mo_ParticleStart1, GP13_MoonRods_mo_ParticleEnd1, GP13_MoonRods_mi_RodFlags + 4},
    {GP13_MoonRods_mo_Rod2, GP13_MoonRods_mo_Socket2, GP13_MoonRods_mo_Pedestal2, GP13_MoonRods_mo_Handle2, 59,
     GP13_MoonRods_mo_Second2, GP13_MoonRods_mo_Notified2,
     {{GP13_MoonRods_mo_Zone2a, 0, 2}, {GP13_MoonRods_mo_Zone2b, 11, 15}, {GP13_MoonRods_mo_Zone2c, 7, 15}}, 3,
     GP13_MoonRods_mo_ParticleStart2, GP13_MoonRods_mo_ParticleEnd2, GP13_MoonRods_mi_RodFlags + 8},
    {GP13_MoonRods_mo_Rod3, GP13_MoonRods_mo_Socket3, GP13_MoonRods_mo_Pedestal3, GP13_MoonRods_mo_Handle3, 58,
     GP13_MoonRods_mo_Second3, GP13_MoonRods_mo_Notified3,
     {{GP13_MoonRods_mo_Zone3, 2, 10}, {0, 0, 0}, {0, 0, 0}}, 1,
     GP13_MoonRods_mo_ParticleStart3, GP13_MoonRods_mo_ParticleEnd3, GP13_MoonRods_mi_RodFlags + 12},
};
// clang-format on

AI_Instance* Puzzle() {
    // The refresh fills g_refs for Cached and SetTrack, so it has to come before either. The
    // result is null when there are no variables to work on, and callers must then leave.
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(GP13_MoonRods_C_BufferSize);
}

// Turns the reference stored at a variable's offset into an object. The result may be null, so
// test it before use.
OBJ_tdst_GameObject* Obj(int32_t offset) { return AI_pst_LiveObject(Ref(offset)); }
OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }

// Puts a cached function on a track. If the function does not resolve, the track keeps what it
// had.
void SetTrack(int track, int which) {
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[which])) AI_EvalFunc_AITrackSet_C(track, f);
}

// Plays a line of the puzzle's voice bank on the given object, or on the puzzle's speaker when
// none is given. With neither, the line is dropped without a diagnostic.
void Say(int32_t line, int32_t mode, float delay, OBJ_tdst_GameObject* on) {
    OBJ_tdst_GameObject* speaker = on ? on : Obj(GP13_MoonRods_mo_Speaker);
    if (!speaker) return;
    if (GP13_MoonRods_gpfn_VoiceWatch) GP13_MoonRods_gpfn_VoiceWatch(speaker, GP13_MoonRods_C_VoiceBank, line, mode, delay);
    AI_EvalFunc_SNDVoicePlay_C(speaker, GP13_MoonRods_C_VoiceBank, line, mode, delay);
}

// A sound variable of 0 means no sound is set.
void Play(int32_t sound_offset) {
    if (const uint32_t event = static_cast<uint32_t>(Int(sound_offset)))
        AI_EvalFunc_SNDEventPlay_C(AI_gpst_CurrentGameObject, 2, event);
}

void Action(int32_t object_offset, int32_t action) {
    if (OBJ_tdst_GameObject* o = Obj(object_offset)) AI_EvalFunc_ACTActionSet_C(o, action);
}

// The middle two arguments select what is changed on the object's material, the last is the value.
// Arms use it to light their handles.
void ItemValue(int32_t object_offset, int32_t action, int32_t item, int32_t value) {
    if (OBJ_tdst_GameObject* o = Obj(object_offset))
        AI_EvalFunc_MTLLayerStepValueSet_C(o, static_cast<uint32_t>(action), item, value);
}

// The target is checked first because the message is sent to the stored reference, not to the
// object pointer.
void SendTo(int32_t object_offset, int32_t type, int32_t id) {
    const uint32_t target = Ref(object_offset);
    if (!AI_pst_LiveObject(target)) return;
    LevelObj_Send(target, LevelObj_Message(type, id, AI_gpst_CurrentGameObject));
}

// Does nothing unless both objects exist, so a child keeps its old father when the new one is
// missing.
void Attach(int32_t child_offset, int32_t father_offset) {
    OBJ_tdst_GameObject* child = Obj(child_offset);
    OBJ_tdst_GameObject* father = Obj(father_offset);
    if (child && father) AI_EvalFunc_OBJFatherSet_C(child, father);
}

void Detach(int32_t offset) {
    if (OBJ_tdst_GameObject* o = Obj(offset)) AI_EvalFunc_OBJFatherDetach_C(o);
}

// Adds a single entry of the effect at the place where the particle object itself stands.
void Burst(int32_t particle_offset) {
    OBJ_tdst_GameObject* p = Obj(particle_offset);
    if (!p) return;
    const MATH_tdst_Vector at = Position(p), zero{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJVisualEntryAdd_C(p, &at, &zero, &zero, &zero, nullptr);
}

// There is one timer for the whole puzzle: starting it replaces a timer that is still running.
void StartTimer(float seconds) {
    Float(GP13_MoonRods_mf_TimerStart) = Now();
    Float(GP13_MoonRods_mf_TimerLength) = seconds;
}

// True once more than the set length has passed; at exactly the end it is still false.
bool TimerRan() { return Now() > Float(GP13_MoonRods_mf_TimerStart) + Float(GP13_MoonRods_mf_TimerLength); }

void RaiseRewindLock() {
    if (OBJ_tdst_GameObject* vcr = Cached(kVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, 1.0f);
}

// Skips -1, the mark for a beam that does not exist, so callers can pass the stored ids unchecked.
void DestroyBeam(int32_t id) {
    if (id != -1) AI_EvalFunc_GFXDestroy_C(AI_gpst_CurrentGameObject, id);
}

}  // namespace moonrods

const AI_tdst_ModelLayout GP13_MoonRods_gst_Layout = {"GP13_MoonRods", 0, GP13_MoonRods_C_BufferSize, kVars};

// ------------------------------------------------------------------ procedures

void GP13_MoonRods_fn_bIsAligned(OBJ_tdst_GameObject* puzzle, int32_t* out, OBJ_tdst_GameObject* a,
                                 OBJ_tdst_GameObject* b) {
    // Two objects are aligned when their heights differ by less than one unit and their sights
    // agree within 0.1. Horizontal distance is not looked at.
    AI_ProcedureContext context(puzzle);
    *out = 0;
    if (!a || !b) return;
    // Heights 10.0 and 10.9 pass, 10.0 and 11.0 do not. One column level is 5 units, so
    // neighbouring levels are told apart. Written as a negated "less than", the test also rejects
    // a height that is not a number.
    if (!(std::fabs(Position(a).z - Position(b).z) < 1.0f)) return;
    const MATH_tdst_Vector sa = Sight(a), sb = Sight(b);
    *out = AI_EvalFunc_MATHVecEqual_C(&sa, &sb, 0.1f) ? 1 : 0;
}

// Handles the levers separately, so a missing one does not keep the other from being locked.
void GP13_MoonRods_fn_LockLevers(OBJ_tdst_GameObject* puzzle, int32_t locked) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    if (OBJ_tdst_GameObject* b = Obj(GP13_MoonRods_mo_LeverB)) IO_RotatingLever_fn_SetLocked(b, locked);
    if (OBJ_tdst_GameObject* a = Obj(GP13_MoonRods_mo_LeverA)) IO_RotatingLever_fn_SetLocked(a, locked);
}

// Moves the column and the lift by one frame's share and sets *done on the frame that reaches the
// distance. The caller must zero Progress before the next move.
void GP13_MoonRods_fn_bLiftColumn(OBJ_tdst_GameObject* puzzle, int32_t* done, int32_t up, float distance,
                                  float factor) {
    AI_ProcedureContext context(puzzle);
    *done = 0;
    if (!moonrods::Puzzle()) return;
    // 2.5 / 1.570796 gives about 1.59 units per second, so 5 units take about 3.14 seconds, as
    // long as a quarter turn at 0.5 radians per second.
    float s = AI_EvalFunc_TIMEFrameGet_C() * 2.5f / kQuarter * factor;
    if (Progress() + s >= distance) {
        // The last step is cut to what is left, so the column lands exactly on its level and no
        // error builds up over many moves. Progress is not raised here and stays short of the
        // distance.
        s = distance - Progress();
        *done = 1;
    } else {
        Progress() += s;
    }
    const float dz = up ? s : -s;
    // Both objects get the same change in height, which keeps the distance between them.
    for (int32_t o : {GP13_MoonRods_mo_Column, GP13_MoonRods_mo_Lift}) {
        if (OBJ_tdst_GameObject* x = Obj(o)) {
            MATH_tdst_Vector p = Position(x);
            p.z += dz;
            AI_EvalFunc_OBJPosSet_C(x, &p);
        }
    }
}

// The same lift with a factor of 1.
void GP13_MoonRods_fn_bLiftColumnAtNormalSpeed(OBJ_tdst_GameObject* puzzle, int32_t* done, int32_t up,
                                               float distance) {
    GP13_MoonRods_fn_bLiftColumn(puzzle, done, up, distance, 1.0f);
}

// Turns the column about the world's vertical axis by one frame's share, with the angle so far
// kept in mf_TurnDone. The caller resets that angle after *done.
void GP13_MoonRods_fn_bTurnColumn(OBJ_tdst_GameObject* puzzle, int32_t* done, int32_t positive, float limit) {
    AI_ProcedureContext context(puzzle);
    *done = 0;
    if (!moonrods::Puzzle()) return;
    GP13_MoonRods_fn_EmitSparks(puzzle);
    float s = AI_EvalFunc_TIMEFrameGet_C() * 0.5f;
    float& turned = Float(GP13_MoonRods_mf_TurnDone);
    if (turned + s > limit) {
        // Only the missing angle is turned on the last frame. With 1.565 already done and a step
        // of 0.01, s becomes about 0.0058, so four turns add up to a full circle.
        s = limit - turned;
        *done = 1;
    } else {
        turned += s;
    }
    if (OBJ_tdst_GameObject* column = Obj(GP13_MoonRods_mo_Column))
        AI_EvalFunc_OBJRotateWorldZ_C(column, positive ? s : -s);
}

// Adds a spark at a random point on a circle of radius 4.8 around the column, 22.25 above its
// position. It may be called each frame: entries less than 0.05 seconds apart are held back here.
void GP13_MoonRods_fn_EmitSparks(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    OBJ_tdst_GameObject* sparks = Obj(GP13_MoonRods_mo_Sparks);
    if (!sparks || !AI_EvalFunc_TIMEElapsed_C(Float(GP13_MoonRods_mf_LastSparks), 0.05f)) return;
    MATH_tdst_Vector d{AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), 0.0f};
    // A zero vector has no direction to scale. Leaving before the time is stored lets the next
    // call try again at once.
    if (d.x == 0.0f && d.y == 0.0f) return;
    AI_EvalFunc_MATHVecScaleTo_C(&d, 4.8f);
    Float(GP13_MoonRods_mf_LastSparks) = Now();
    OBJ_tdst_GameObject* column = Obj(GP13_MoonRods_mo_Column);
    const MATH_tdst_Vector base = column ? Position(column) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector at{base.x + d.x, base.y + d.y, base.z + 22.25f};
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJVisualEntryAdd_C(sparks, &at, &x, &y, &z, nullptr);
}

// Does one part of a rod transfer for an arm from 0 to 3. Kinds 6 and 7 are the stroke and its
// return and need several frames; kinds 4 and 5 hand the rod over at once, to the pedestal or to
// the socket.
void GP13_MoonRods_fn_bStepArm(OBJ_tdst_GameObject* puzzle, int32_t* done, int32_t arm, int32_t kind) {
    AI_ProcedureContext context(puzzle);
    *done = 1;
    // *done is already 1 here, so bad input ends the step instead of leaving the caller waiting
    // for it.
    if (!moonrods::Puzzle() || arm < 0 || arm > 3) return;
    const moonrods::Arm& a = kArms[arm];
    if (kind == 6 || kind == 7) {
        // The frame time is used directly as a distance, which makes the speed one unit per
        // second.
        float s = AI_EvalFunc_TIMEFrameGet_C();
        if (Progress() + s >= kStroke) {
            // Cut to the remainder so that the stroke is exactly 1.64 long. The return stroke then
            // brings both parts back to where they started.
            s = kStroke - Progress();
        } else {
            Progress() += s;
            *done = 0;
        }
        // The sign is opposite for socket and pedestal. As their sights agree when aligned, kind 6
        // moves the socket backwards and the pedestal forwards, and kind 7 reverses both.
        const float d = kind == 6 ? -1.0f : 1.0f;
        if (OBJ_tdst_GameObject* socket = Obj(a.socket)) {
            const MATH_tdst_Vector p = Position(socket), v = Sight(socket);
            const MATH_tdst_Vector to{p.x + d * s * v.x, p.y + d * s * v.y, p.z + d * s * v.z};
            AI_EvalFunc_OBJPosSet_C(socket, &to);
        }
        if (OBJ_tdst_GameObject* pedestal = Obj(a.pedestal)) {
            const MATH_tdst_Vector p = Position(pedestal), v = Sight(pedestal);
            const MATH_tdst_Vector to{p.x - d * s * v.x, p.y - d * s * v.y, p.z - d * s * v.z};
            AI_EvalFunc_OBJPosSet_C(pedestal, &to);
        }
        return;
    }
    if (kind == 4 || kind == 5) {
        // These zone values are what UpdateLeverLimits later reads under the rods, so moving a rod
        // changes which lever turns are open.
        for (int32_t z = 0; z < a.zone_count; ++z) {
            if (OBJ_tdst_GameObject* zone = Obj(a.zones[z].object))
                AI_EvalFunc_COLZDEValueSet_C(zone, 2, kind == 4 ? a.zones[z].on_pedestal : a.zones[z].in_column);
        }
        // The rod changes its father between the two strokes, so the return stroke carries it
        // along with its new holder.
        moonrods::Attach(a.rod, kind == 4 ? a.pedestal : a.socket);
    }
}

// Gives camera, pad and sound feedback at the start or the end of a column move. Raise wins over
// lower, and with neither the turning sounds are used.
void GP13_MoonRods_fn_MechanismFeedback(OBJ_tdst_GameObject* puzzle, int32_t start, int32_t raise, int32_t lower) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    if (OBJ_tdst_GameObject* camera = moonrods::Cached(moonrods::kCamera))
        CAM_Manager_fn_RegisterCombatTarget(camera, 0.5f, 0.3f, 0.5f, 1, 0.0f, 0.0f);
    if (OBJ_tdst_GameObject* rumble = moonrods::Cached(moonrods::kRumble))
        PadRumbleManager_fn_AddPulse(rumble, 1, 0.5f, 140.0f, 140.0f);
    const int32_t sound = raise   ? (start ? GP13_MoonRods_ms_RaiseStart : GP13_MoonRods_ms_RaiseStop)
                          : lower ? (start ? GP13_MoonRods_ms_LowerStart : GP13_MoonRods_ms_LowerStop)
                                  : (start ? GP13_MoonRods_ms_TurnStart : GP13_MoonRods_ms_TurnStop);
    const uint32_t event = static_cast<uint32_t>(Int(sound));
    if (event == 0) return;
    // A start sound is kept by its id so that trk_StopLoopSound can end it; a stop sound is played
    // without keeping one.
    if (start) Int(GP13_MoonRods_mi_LoopSound) = AI_EvalFunc_SNDEventPlayKeep_C(AI_gpst_CurrentGameObject, 2, event);
    else AI_EvalFunc_SNDEventPlay_C(AI_gpst_CurrentGameObject, 2, event);
}

// Works out which lever directions are open, from the level and from the zones under the rods in
// the column. At level 5, the top, it also checks for the solution and then starts the sliding
// phase itself.
void GP13_MoonRods_fn_UpdateLeverLimits(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    if (Int(GP13_MoonRods_mi_Level) == 5) {
        bool rod_out = false;
        for (int32_t k = 0; k < 4; ++k) rod_out = rod_out || RodFlag(k) != 0;
        // Solved means no rod is out on a pedestal and the first socket is aligned with bone 10 of
        // the holder.
        if (rod_out || !Aligned(Obj(GP13_MoonRods_mo_Socket0), Obj(GP13_MoonRods_mo_Bone10))) {
            // At the top the column can only go down.
            Limits(GP13_MoonRods_mo_LeverB, -1.0f, -1.0f);
            Limits(GP13_MoonRods_mo_LeverA, -1.0f, kQuarter);
            return;
        }
        Lock(1);
        Phase() = GP13_MoonRods_C_Sliding;
        Step() = 30;
        // From here on Progress is the start time of the sliding.
        Progress() = Now();
        moonrods::SendTo(GP13_MoonRods_mo_OnSolved, 110, 0);
        moonrods::Say(11, 2, 1.0f);
        moonrods::SetTrack(2, moonrods::kFnSlideRods);
        // EndOfMove and EndOfTransfer unlock the levers right after this call returns, so the lock
        // above would not last for them. With both limits closed the levers still cannot be
        // turned.
        Limits(GP13_MoonRods_mo_LeverB, -1.0f, -1.0f);
        Limits(GP13_MoonRods_mo_LeverA, -1.0f, -1.0f);
        moonrods::StartTimer(0.7f);
        Int(GP13_MoonRods_mi_SpeakerStep) = 5;
        return;
    }
    // -1 has all bits set and stands for "no zone read yet": the first word replaces it, later
    // ones are combined with AND, so a direction stays open only if every rod that found a zone
    // permits it.
    int32_t w = -1;
    for (int32_t k = 0; k < 4; ++k) {
        // A rod out on its pedestal does not travel with the column and sets no limit.
        if (RodFlag(k) != 0) continue;
        OBJ_tdst_GameObject* rod = Obj(kArms[k].rod);
        uint32_t found[AI_C_MaxCollected] = {};
        // The first collected object is used. A missing rod counts as finding nothing and ends in
        // the same diagnostic.
        const int32_t n = rod ? AI_EvalFunc_COLObjectsCollect_C(rod, found, 2, 2, -1, 0, 0) : 0;
        OBJ_tdst_GameObject* zone = n > 0 ? AI_pst_LiveObject(found[0]) : nullptr;
        if (!zone) {
            // A rod over no zone adds nothing: the other rods still decide.
            AI_DiagError(GP13_MoonRods_sz_NoZone[k]);
            continue;
        }
        const int32_t word = AI_EvalFunc_COLZDEValueGet_C(zone, 2);
        w = w == -1 ? word : (w & word);
    }
    Int(GP13_MoonRods_mi_LeverWord) = w;
    if (w < 0) {
        // With no zone word to go by, all directions are open except lowering at level 0, the
        // bottom.
        Limits(GP13_MoonRods_mo_LeverA, kQuarter, Int(GP13_MoonRods_mi_Level) == 0 ? -1.0f : kQuarter);
        Limits(GP13_MoonRods_mo_LeverB, kQuarter, kQuarter);
        return;
    }
    // Bits 0x2 and 0x1 open LeverA's two directions, 0x4 and 0x8 those of LeverB. Words 13 and 14
    // combine to 12, so LeverB turns both ways and LeverA not at all.
    Limits(GP13_MoonRods_mo_LeverA, (w & 0x2) ? kQuarter : -1.0f, (w & 0x1) ? kQuarter : -1.0f);
    Limits(GP13_MoonRods_mo_LeverB, (w & 0x4) ? kQuarter : -1.0f, (w & 0x8) ? kQuarter : -1.0f);
}

// Run when a column move has ended: refreshes the lever limits, then switches on the first arm
// whose socket faces its pedestal. At most one arm is switched on per call.
void GP13_MoonRods_fn_ActivateAlignedArm(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    // While the lever or the column still moves, the rods are between zones and the limits would
    // be read at the wrong place.
    if (!Int(GP13_MoonRods_mi_LeverTurning) && !Int(GP13_MoonRods_mi_MoveRunning))
        GP13_MoonRods_fn_UpdateLeverLimits(puzzle);
    for (int32_t k = 0; k < 4; ++k) {
        const moonrods::Arm& a = kArms[k];
        if (!Aligned(Obj(a.socket), Obj(a.pedestal))) continue;
        moonrods::ItemValue(a.handle, a.action, 0, k == 0 ? 255 : Int(GP13_MoonRods_mi_HandleOn));
        moonrods::SendTo(a.handle, 110, 0);
        // With the rod out on the pedestal, the hero's pad input is switched off and the arm's
        // second object is told as well.
        if (RodFlag(k) == 1) {
            if (OBJ_tdst_GameObject* hero = Obj(GP13_MoonRods_mo_Hero)) Tarvo_fn_SetPadInputEnabled(hero, 0);
            moonrods::SendTo(a.second, 110, 0);
        }
        return;
    }
}

// Counterpart of EndOfMove for the lever. If the column is still moving, the levers are locked
// until EndOfMove frees them; otherwise the column finished first and the arm is activated here.
void GP13_MoonRods_fn_OnLeverAtLimit(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* /*lever*/) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    Int(GP13_MoonRods_mi_LeverTurning) = 0;
    if (Int(GP13_MoonRods_mi_MoveRunning)) Lock(1);
    else GP13_MoonRods_fn_ActivateAlignedArm(puzzle);
}

// Stores the phase alone. Places, flags and level are not in the record, so LoadState has to
// rebuild what a phase needs.
void GP13_MoonRods_fn_SaveState(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(GP13_MoonRods_mk_owner)), GP13_MoonRods_sz_NoKeySave)) return;
    LevelObj_StoreInt(Phase());
}

// Reads the phase back and rebuilds the rods for the two late phases. Without a usable key or a
// stored value the puzzle is left as it is.
void GP13_MoonRods_fn_LoadState(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(GP13_MoonRods_mk_owner)), GP13_MoonRods_sz_NoKeyLoad)) return;
    int32_t phase = 0;
    if (!LevelObj_bReadInt(&phase)) return;
    // The record comes back from saved games: a phase the puzzle does not
    // have restores the initial layout.
    if (phase < GP13_MoonRods_C_Waiting || phase > GP13_MoonRods_C_Done) phase = GP13_MoonRods_C_Waiting;
    Phase() = phase;
    if (phase == GP13_MoonRods_C_Lighting) {
        // In this phase the rods already stand in their final places, so they are put there
        // directly and the lamp shows its solved value; step 40 resumes the lighting.
        GP13_MoonRods_fn_PlaceRodsSolved(puzzle);
        moonrods::ItemValue(GP13_MoonRods_mo_Lamp, 1, 0, Int(GP13_MoonRods_mi_LampItemSolved));
        Phase() = GP13_MoonRods_C_Lighting;
        Step() = 40;
        moonrods::RaiseRewindLock();
    } else if (phase == GP13_MoonRods_C_Done) {
        // The rods are placed before the final beams are shown, so the beams find the finished
        // layout.
        GP13_MoonRods_fn_PlaceRodsSolved(puzzle);
        GP13_MoonRods_fn_ShowFinalBeams(puzzle);
    }
}

// Puts the four rods at their final places and hangs them on the holder's bones. The bone
// references are looked up in trk_Init; where one is missing, the rod keeps its own height and is
// not attached.
void GP13_MoonRods_fn_PlaceRodsSolved(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    static const struct {
        int32_t rod, bone;
        float x, y;
    } kPlaces[4] = {
        {GP13_MoonRods_mo_Rod0, GP13_MoonRods_mo_Bone10, 46.8571f, 55.8715f},
        {GP13_MoonRods_mo_Rod3, GP13_MoonRods_mo_Bone13, 23.2077f, 55.8905f},
        {GP13_MoonRods_mo_Rod1, GP13_MoonRods_mo_Bone11, 46.8409f, 32.1747f},
        {GP13_MoonRods_mo_Rod2, GP13_MoonRods_mo_Bone12, 23.1621f, 32.1481f},
    };
    for (const auto& p : kPlaces) {
        OBJ_tdst_GameObject* rod = Obj(p.rod);
        OBJ_tdst_GameObject* bone = Obj(p.bone);
        if (!rod) continue;
        const MATH_tdst_Vector at{p.x, p.y, bone ? Position(bone).z : Position(rod).z};
        AI_EvalFunc_OBJPosSet_C(rod, &at);
    }
    // The first rod has to face the other way. The turn is relative to its present sight, so a
    // second call would turn it back again.
    if (OBJ_tdst_GameObject* rod = Obj(GP13_MoonRods_mo_Rod0)) {
        const MATH_tdst_Vector s = Sight(rod);
        const MATH_tdst_Vector back{-s.x, -s.y, -s.z};
        AI_EvalFunc_OBJSightSet_C(rod, &back);
    }
    moonrods::Attach(GP13_MoonRods_mo_Rod0, GP13_MoonRods_mo_Bone10);
    moonrods::Attach(GP13_MoonRods_mo_Rod1, GP13_MoonRods_mo_Bone11);
    moonrods::Attach(GP13_MoonRods_mo_Rod3, GP13_MoonRods_mo_Bone13);
    moonrods::Attach(GP13_MoonRods_mo_Rod2, GP13_MoonRods_mo_Bone12);
}

// ------------------------------------------------------------------ tracks

int32_t GP13_MoonRods_trk_Init() {
    // Brings the puzzle to its starting state and opens the message box. The phase becomes
    // Waiting, so a saved phase must be loaded after this track, not before.
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    // Missing objects are only reported. The start-up goes on, since the helpers skip references
    // that are not set.
    for (int32_t o : {GP13_MoonRods_mo_ColumnPart11C, GP13_MoonRods_mo_ColumnPart2B4, GP13_MoonRods_mo_ColumnPart160,
                      GP13_MoonRods_mo_ColumnPart188, GP13_MoonRods_mo_Second0, GP13_MoonRods_mo_Second1,
                      GP13_MoonRods_mo_Second2, GP13_MoonRods_mo_Second3})
        if (Ref(o) == 0) AI_DiagError("GP13_MoonRods : an object of the column or an arm is not set");
    Phase() = GP13_MoonRods_C_Waiting;
    moonrods::Action(GP13_MoonRods_mo_Holder, 0);
    if (OBJ_tdst_GameObject* holder = Obj(GP13_MoonRods_mo_Holder)) {
        static const struct {
            int32_t bone, offset;
        } kBones[4] = {{10, GP13_MoonRods_mo_Bone10},
                       {11, GP13_MoonRods_mo_Bone11},
                       {13, GP13_MoonRods_mo_Bone13},
                       {12, GP13_MoonRods_mo_Bone12}};
        // Stores the holder's bones as references; UpdateLeverLimits needs bone 10 for the
        // solution check and PlaceRodsSolved needs all four.
        for (const auto& b : kBones) Ref(b.offset) = RefOf(AI_EvalFunc_ANIBoneObjectGet_C(holder, b.bone));
    }
    moonrods::ItemValue(GP13_MoonRods_mo_Relay0, 25, 2, Int(GP13_MoonRods_mi_RelayItemStart));
    for (const auto& a : kArms) moonrods::ItemValue(a.handle, a.action, 0, Int(GP13_MoonRods_mi_HandleOff));
    moonrods::ItemValue(GP13_MoonRods_mo_Lamp, 1, 0, Int(GP13_MoonRods_mi_LampItemStart));
    for (int32_t m = 0; m < 8; ++m)
        moonrods::ItemValue(GP13_MoonRods_mo_Receptor, m, 2, Int(GP13_MoonRods_mi_ReceptorItemStart));
    moonrods::Attach(GP13_MoonRods_mo_Rod3, GP13_MoonRods_mo_Pedestal3);
    moonrods::Attach(GP13_MoonRods_mo_Rod0, GP13_MoonRods_mo_Pedestal0);
    if (OBJ_tdst_GameObject* column = Obj(GP13_MoonRods_mo_Column)) Vec(GP13_MoonRods_mv_StartSight) = Sight(column);
    Int(GP13_MoonRods_mi_RodsInColumn) = 0;
    moonrods::Action(GP13_MoonRods_mo_BeamAnimated, 0);
    // The levers start locked. Their messages would be ignored anyway until the phase is Playing.
    Lock(1);
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_Messages() {
    // Empties the message box and acts on each message according to the phase. "continue" goes on
    // to the next message, while "return" ends this run of the track.
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        OBJ_tdst_GameObject* sender = AI_MainActorObject(m.pst_Sender.address());
        if (Phase() == GP13_MoonRods_C_Done) {
            // A checkpoint after the beams keeps the finished puzzle: without
            // it a reload would bring back an earlier phase with nothing to
            // run it.
            if (m.i_Type == 7 && m.i_Id == 1) GP13_MoonRods_fn_SaveState(me);
            return AI_C_CodeCompiledEnd;
        }
        // Checked ahead of the phases, so this sender gets its answer in each phase except Done.
        if (sender && sender == Obj(GP13_MoonRods_mo_Heckler)) {
            moonrods::Say(29, 2, 0.0f);
            continue;
        }
        // Type 7 with id 1 is the checkpoint that saves the phase; other ids of this type are
        // dropped here in every phase.
        if (m.i_Type == 7) {
            if (m.i_Id == 1) GP13_MoonRods_fn_SaveState(me);
            continue;
        }
        switch (Phase()) {
        case GP13_MoonRods_C_Waiting:
            if (m.i_Type == 110) {
                // The phase changes at once, so a second start message falls into the Opening case
                // and cannot start the intro again.
                Phase() = GP13_MoonRods_C_Opening;
                Step() = 0;
                moonrods::SetTrack(4, moonrods::kFnHints);
                moonrods::SetTrack(2, moonrods::kFnIntro);
            }
            continue;
        case GP13_MoonRods_C_Opening:
        case GP13_MoonRods_C_Sliding: continue;
        case GP13_MoonRods_C_Playing: {
            if (m.i_Type == 2 && m.i_Id == 207 && FromLever(sender)) return AI_C_CodeCompiledEnd;
            // A message that arrives while something moves is lost.
            if (Int(GP13_MoonRods_mi_LeverTurning) || Int(GP13_MoonRods_mi_MoveRunning)) return AI_C_CodeCompiledEnd;
            if (m.i_Type != 2) continue;
            // 206 asks for a rod transfer, 239 and 240 are lever turns, and 250 asks to let go of
            // a handle.
            switch (m.i_Id) {
            case 206:
                if (TransferRequest(sender)) return AI_C_CodeCompiledEnd;
                continue;
            case 207: return AI_C_CodeCompiledEnd;
            case 239:
            case 240: LeverTurn(m.i_Id, sender); continue;
            case 250:
                // Noted first, then answered if permission is already there; otherwise the note
                // waits for EndOfTransfer.
                Int(GP13_MoonRods_mi_ReleaseAsked) = 1;
                if (Int(GP13_MoonRods_mi_ReleaseAllowed)) ReplyRelease(sender);
                continue;
            default:
                AI_DiagError("GP13_MoonRods : unknown message");
                AI_DiagError("GP13_MoonRods : message ignored");
                return AI_C_CodeCompiledEnd;
            }
        }
        case GP13_MoonRods_C_Lighting:
            if (BeamMessage(m, sender)) return AI_C_CodeCompiledEnd;
            continue;
        default: continue;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_Move() {
    // Advances the current step by one frame. The step procedures report through done, and until
    // it is 1 the track stays set and carries on in the next frame.
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    int32_t done = 0;
    const int32_t level = Int(GP13_MoonRods_mi_Level);
    const int32_t arm = Int(GP13_MoonRods_mi_Arm);
    switch (Step()) {
    case 0:
        // Levels are 5 units apart, but between 3 and 5 the column goes 10 units in one move at
        // double speed. Both kinds of move take about 3.14 seconds, and level 4 is never stored.
        GP13_MoonRods_fn_bLiftColumn(me, &done, 1, level == 3 ? 10.0f : 5.0f, level == 3 ? 2.0f : 1.0f);
        if (!done) break;
        // The lift leaves Progress just short of the distance on its last frame; without the reset
        // the next move would end almost at once.
        Progress() = 0.0f;
        Float(GP13_MoonRods_mf_TurnDone) = 0.0f;
        Int(GP13_MoonRods_mi_Level) = level == 3 ? 5 : level + 1;
        if (Int(GP13_MoonRods_mi_Level) == 5) {
            const int32_t rods = Int(GP13_MoonRods_mi_RodsInColumn);
            // Reaching the top with four rods or with one to three has a comment of its own, said
            // once; an empty column gets none.
            if (rods == 4 && !Int(GP13_MoonRods_mi_SaidLine10)) SayOnce(GP13_MoonRods_mi_SaidLine10, 10, 2, 0.0f);
            else if (rods >= 1 && rods <= 3) SayOnce(GP13_MoonRods_mi_SaidLine21, 21, 2, 0.0f);
        }
        EndOfMove(0);
        break;
    case 1:
        GP13_MoonRods_fn_bLiftColumn(me, &done, 0, level == 5 ? 10.0f : 5.0f, level == 5 ? 2.0f : 1.0f);
        if (!done) break;
        Progress() = 0.0f;
        Float(GP13_MoonRods_mf_TurnDone) = 0.0f;
        // Mirrors the way up: from 5 the column drops straight to 3, otherwise by one level.
        Int(GP13_MoonRods_mi_Level) = level == 5 ? 3 : level - 1;
        EndOfMove(1);
        break;
    case 2:
    case 3:
        // Step 2 turns in the positive direction and step 3 in the negative one, a quarter turn
        // each.
        GP13_MoonRods_fn_bTurnColumn(me, &done, Step() == 2, kQuarter);
        if (!done) break;
        Progress() = 0.0f;
        Float(GP13_MoonRods_mf_TurnDone) = 0.0f;
        EndOfMove(2);
        break;
    case 4:
    case 5:
        GP13_MoonRods_fn_bStepArm(me, &done, arm, 6);
        if (!done) break;
        // The step number itself, 4 or 5, is the handover kind: 4 gives the rod to the pedestal, 5
        // to the socket.
        GP13_MoonRods_fn_bStepArm(me, &done, arm, Step());
        // Zeroed so that the return stroke runs its full length.
        Progress() = 0.0f;
        Step() = Step() == 4 ? 20 : 21;
        break;
    case 20:
    case 21:
        GP13_MoonRods_fn_bStepArm(me, &done, arm, 7);
        // Step 21 follows step 5, so the rod went into the column; step 20 follows step 4 and
        // means it went out.
        if (done) EndOfTransfer(arm, Step() == 21);
        break;
    // A step that belongs to another phase ends the track instead of running on without effect.
    default: AI_EvalFunc_AITrackCurClear_C(); break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_Restore() {
    // Puts references and state back after a reload: handles off, particle objects and hero looked
    // up anew, then the saved phase. The references come first so that they are set when LoadState
    // rebuilds the puzzle.
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    for (int32_t o : {GP13_MoonRods_mo_Handle0, GP13_MoonRods_mo_Handle1, GP13_MoonRods_mo_Handle2,
                      GP13_MoonRods_mo_Handle3})
        moonrods::SendTo(o, 111, 0);
    Float(GP13_MoonRods_mf_RestoreMark) = 0.063662f;
    // Rows are listed by variable, not by arm number: the objects of arm 3 stand before those of
    // arm 2.
    static const struct {
        int32_t offset;
        uint32_t key;
    } kParticles[8] = {
        {GP13_MoonRods_mo_ParticleStart0, 0x87005394u}, {GP13_MoonRods_mo_ParticleEnd0, 0x87005396u},
        {GP13_MoonRods_mo_ParticleStart1, 0x87005398u}, {GP13_MoonRods_mo_ParticleEnd1, 0x870098EDu},
        {GP13_MoonRods_mo_ParticleStart3, 0x8700538Eu}, {GP13_MoonRods_mo_ParticleEnd3, 0x87005390u},
        {GP13_MoonRods_mo_ParticleStart2, 0x870098EBu}, {GP13_MoonRods_mo_ParticleEnd2, 0x870053A2u},
    };
    for (const auto& p : kParticles) {
        uint32_t value = 0;
        const AI_tdst_KeyRef ref{AI_REF_GameObject, p.key};
        AI_ResolveRefs(&ref, &value, 1);
        Ref(p.offset) = RefOf(AI_pst_LiveObject(value));
    }
    Ref(GP13_MoonRods_mo_Hero) = RefOf(AI_EvalFunc_AIMainActorGet_C(0));
    GP13_MoonRods_fn_LoadState(me);
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_StopLoopSound() {
    // Ends the sound that MechanismFeedback kept at the start of a move. The id is set to -1
    // afterwards, so a second run does not try to stop it again.
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    if (!Int(GP13_MoonRods_mi_LeverTurning)) AI_DiagError("GP13_MoonRods : the mechanism sound stops");
    if (Int(GP13_MoonRods_mi_LoopSound) != -1) RUXA_StopSound(Int(GP13_MoonRods_mi_LoopSound), 0.0f);
    Int(GP13_MoonRods_mi_LoopSound) = -1;
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_DestroyBeams() {
    // Removes the beams and marks their ids as free, so running it twice, or with only some beams
    // present, destroys nothing a second time.
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    for (int32_t b = 0; b < GP13_MoonRods_C_NbBeams; ++b) {
        int32_t& id = Int(GP13_MoonRods_mi_Beams + 4 * b);
        moonrods::DestroyBeam(id);
        id = -1;
    }
    return AI_C_CodeCompiledEnd;
}
