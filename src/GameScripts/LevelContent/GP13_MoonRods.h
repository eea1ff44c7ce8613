#pragma once
// The moon-rod puzzle: a column that two turn levers raise, lower and turn,
// four rods handed between the column's sockets and four pedestals, the
// solution (every rod in the column, the column at its top level and its
// first socket facing the holder's first bone) with its sliding rods and
// light beams, a speaker that comments with voice lines, and the phase kept
// under the owner key. Procedures take the puzzle's object first. Main
// thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Keys of the functions (entries 240-251).
constexpr uint32_t GP13_MoonRods_C_Key_trk_Init = 0x700001E0u;
constexpr uint32_t GP13_MoonRods_C_Key_trk_Messages = 0x700001E7u;
constexpr uint32_t GP13_MoonRods_C_Key_trk_Intro = 0x700001EBu;
constexpr uint32_t GP13_MoonRods_C_Key_trk_SlideRods = 0x700001FDu;
constexpr uint32_t GP13_MoonRods_C_Key_trk_Beams = 0x700001FEu;
constexpr uint32_t GP13_MoonRods_C_Key_trk_Move = 0x7000020Cu;
constexpr uint32_t GP13_MoonRods_C_Key_trk_SpeakerActions = 0x70000439u;
constexpr uint32_t GP13_MoonRods_C_Key_trk_Restore = 0x70000507u;
constexpr uint32_t GP13_MoonRods_C_Key_trk_FinishWhenInputBack = 0x70000509u;
constexpr uint32_t GP13_MoonRods_C_Key_trk_Hints = 0x70005013u;
constexpr uint32_t GP13_MoonRods_C_Key_trk_StopLoopSound = 0x70005DAAu;
constexpr uint32_t GP13_MoonRods_C_Key_trk_DestroyBeams = 0x70005DADu;

// The object whose visual textures the beams.
constexpr uint32_t GP13_MoonRods_C_Obj_BeamTexture = 0x32002E5Du;
// The speaker's voice bank.
constexpr int32_t GP13_MoonRods_C_VoiceBank = 130101;

// clang-format off
constexpr int32_t GP13_MoonRods_mf_TurnDone = 0x000;
constexpr int32_t GP13_MoonRods_mi_IntroFlag = 0x004;
constexpr int32_t GP13_MoonRods_mi_SaidLine5 = 0x008;
constexpr int32_t GP13_MoonRods_mf_BeamLength = 0x00C;
constexpr int32_t GP13_MoonRods_mi_MoveRunning = 0x010;
constexpr int32_t GP13_MoonRods_mi_LeverWord = 0x014;
constexpr int32_t GP13_MoonRods_mi_RodsInColumn = 0x018;
constexpr int32_t GP13_MoonRods_mi_SaidLine22 = 0x01C;
constexpr int32_t GP13_MoonRods_mi_HintsSaid = 0x020;
constexpr int32_t GP13_MoonRods_mi_Level = 0x024;
constexpr int32_t GP13_MoonRods_mi_HintSituation = 0x028;
constexpr int32_t GP13_MoonRods_mf_TimerLength = 0x02C;
constexpr int32_t GP13_MoonRods_mi_Phase = 0x030;
constexpr int32_t GP13_MoonRods_mi_RodFlags = 0x038;        // 4 words, rod k at + 4 k
constexpr int32_t GP13_MoonRods_mi_SpeakerStep = 0x048;
constexpr int32_t GP13_MoonRods_mf_TimerStart = 0x04C;
constexpr int32_t GP13_MoonRods_mi_ReleaseAllowed = 0x050;
constexpr int32_t GP13_MoonRods_mi_SaidLine8 = 0x054;
constexpr int32_t GP13_MoonRods_mf_RestoreMark = 0x058;
constexpr int32_t GP13_MoonRods_mf_TargetLength = 0x05C;
constexpr int32_t GP13_MoonRods_mi_BeamsShown = 0x060;
constexpr int32_t GP13_MoonRods_mi_SaidLine6 = 0x064;
constexpr int32_t GP13_MoonRods_mi_Arm = 0x068;
constexpr int32_t GP13_MoonRods_mi_SaidLine10 = 0x070;
constexpr int32_t GP13_MoonRods_mi_SaidLine9 = 0x074;
constexpr int32_t GP13_MoonRods_mf_Progress = 0x078;
constexpr int32_t GP13_MoonRods_mi_SaidLine28 = 0x090;
constexpr int32_t GP13_MoonRods_mi_LeverTurning = 0x094;
constexpr int32_t GP13_MoonRods_mi_Step = 0x098;
constexpr int32_t GP13_MoonRods_mf_SlideDistance = 0x09C;   // array of 4 floats (header word first)
constexpr int32_t GP13_MoonRods_mi_SaidLine21 = 0x0B0;
constexpr int32_t GP13_MoonRods_mi_SaidLine7 = 0x0B4;
constexpr int32_t GP13_MoonRods_mi_ReleaseAsked = 0x0B8;
constexpr int32_t GP13_MoonRods_mi_RelayItemStart = 0x0BC;
constexpr int32_t GP13_MoonRods_mi_HandleOn = 0x0C0;
constexpr int32_t GP13_MoonRods_mo_FinalA = 0x0C4;
constexpr int32_t GP13_MoonRods_ms_LowerStart = 0x0C8;
constexpr int32_t GP13_MoonRods_mo_Relay0 = 0x0CC;
constexpr int32_t GP13_MoonRods_mo_Holder = 0x0D0;
constexpr int32_t GP13_MoonRods_mo_Zone2a = 0x0D4;
constexpr int32_t GP13_MoonRods_ms_LowerStop = 0x0D8;
constexpr int32_t GP13_MoonRods_mi_RelayItemEnd = 0x0DC;
constexpr int32_t GP13_MoonRods_mo_ColumnPartE0 = 0x0E0;
constexpr int32_t GP13_MoonRods_mo_Notified2 = 0x0E4;
constexpr int32_t GP13_MoonRods_mo_Socket0 = 0x0E8;
constexpr int32_t GP13_MoonRods_mo_Speaker = 0x0EC;
constexpr int32_t GP13_MoonRods_mo_Ignored = 0x0F0;
constexpr int32_t GP13_MoonRods_mo_Second2 = 0x0F4;
constexpr int32_t GP13_MoonRods_mo_Rod1 = 0x0F8;
constexpr int32_t GP13_MoonRods_mo_Notified3 = 0x0FC;
constexpr int32_t GP13_MoonRods_mo_Pedestal3 = 0x100;
constexpr int32_t GP13_MoonRods_mo_Door = 0x104;
constexpr int32_t GP13_MoonRods_mo_IntroAnimated = 0x108;
constexpr int32_t GP13_MoonRods_mo_Sparks = 0x110;
constexpr int32_t GP13_MoonRods_ms_TransferStart = 0x114;
constexpr int32_t GP13_MoonRods_mo_Relay2 = 0x118;
constexpr int32_t GP13_MoonRods_mo_ColumnPart11C = 0x11C;
constexpr int32_t GP13_MoonRods_mo_ParticleStart2 = 0x120;
constexpr int32_t GP13_MoonRods_mo_Bone12 = 0x124;
constexpr int32_t GP13_MoonRods_mi_ReceptorItemStart = 0x128;
constexpr int32_t GP13_MoonRods_mo_OnSolved = 0x12C;
constexpr int32_t GP13_MoonRods_mo_OnBeams = 0x130;
constexpr int32_t GP13_MoonRods_mf_FinalDelay = 0x134;
constexpr int32_t GP13_MoonRods_mo_Lamp = 0x138;
constexpr int32_t GP13_MoonRods_mo_Handle2 = 0x13C;
constexpr int32_t GP13_MoonRods_mo_ParticleEnd2 = 0x140;
constexpr int32_t GP13_MoonRods_mi_FullCharge = 0x144;
constexpr int32_t GP13_MoonRods_mo_Lift = 0x148;
constexpr int32_t GP13_MoonRods_mo_ColumnPart14C = 0x14C;
constexpr int32_t GP13_MoonRods_mo_ColumnPart150 = 0x150;
constexpr int32_t GP13_MoonRods_mo_Pedestal2 = 0x154;
constexpr int32_t GP13_MoonRods_mo_Zone2b = 0x158;
constexpr int32_t GP13_MoonRods_mf_LastSparks = 0x15C;
constexpr int32_t GP13_MoonRods_mo_ColumnPart160 = 0x160;
constexpr int32_t GP13_MoonRods_mo_Second0 = 0x164;
constexpr int32_t GP13_MoonRods_mo_Pedestal1 = 0x168;
constexpr int32_t GP13_MoonRods_mo_Bone11 = 0x16C;
constexpr int32_t GP13_MoonRods_mo_LeverA = 0x170;
constexpr int32_t GP13_MoonRods_mo_Zone2c = 0x174;
constexpr int32_t GP13_MoonRods_mf_SlideInterval = 0x178;
constexpr int32_t GP13_MoonRods_mi_LampItemStart = 0x17C;
constexpr int32_t GP13_MoonRods_ms_RaiseStart = 0x180;
constexpr int32_t GP13_MoonRods_mo_Handle1 = 0x184;
constexpr int32_t GP13_MoonRods_mo_ColumnPart188 = 0x188;
constexpr int32_t GP13_MoonRods_mo_LeverB = 0x18C;
constexpr int32_t GP13_MoonRods_mo_Zone3 = 0x190;
constexpr int32_t GP13_MoonRods_mo_BeamAnimated = 0x194;
constexpr int32_t GP13_MoonRods_ms_RaiseStop = 0x198;
constexpr int32_t GP13_MoonRods_ms_TransferEnd = 0x19C;
constexpr int32_t GP13_MoonRods_mo_ParticleStart1 = 0x1A0;
constexpr int32_t GP13_MoonRods_mo_Pedestal0 = 0x1A4;
constexpr int32_t GP13_MoonRods_mo_Zone1 = 0x1A8;
constexpr int32_t GP13_MoonRods_mo_Heckler = 0x1AC;
constexpr int32_t GP13_MoonRods_mv_StartSight = 0x1B0;
constexpr int32_t GP13_MoonRods_mi_LampItemSolved = 0x1BC;
constexpr int32_t GP13_MoonRods_ms_TurnStart = 0x1C0;
constexpr int32_t GP13_MoonRods_ms_TurnStop = 0x1C4;
constexpr int32_t GP13_MoonRods_mo_Second3 = 0x1C8;
constexpr int32_t GP13_MoonRods_mo_ParticleEnd1 = 0x1CC;
constexpr int32_t GP13_MoonRods_mo_Notified1 = 0x1D0;
constexpr int32_t GP13_MoonRods_mo_Bone10 = 0x1D4;
constexpr int32_t GP13_MoonRods_mo_Zone0 = 0x1D8;
constexpr int32_t GP13_MoonRods_mo_Column = 0x224;
constexpr int32_t GP13_MoonRods_mi_LoopSound = 0x228;
constexpr int32_t GP13_MoonRods_ms_ForeignStart = 0x22C;
constexpr int32_t GP13_MoonRods_mo_Handle0 = 0x230;
constexpr int32_t GP13_MoonRods_mo_Second1 = 0x234;
constexpr int32_t GP13_MoonRods_mo_Rod3 = 0x238;
constexpr int32_t GP13_MoonRods_mo_ColumnPart23C = 0x23C;
constexpr int32_t GP13_MoonRods_mo_Commenter = 0x240;
constexpr int32_t GP13_MoonRods_mk_owner = 0x244;
constexpr int32_t GP13_MoonRods_ms_BeamsEnd = 0x248;
constexpr int32_t GP13_MoonRods_mo_Socket3 = 0x24C;
constexpr int32_t GP13_MoonRods_mf_ChargeRate = 0x250;
constexpr int32_t GP13_MoonRods_mi_Beams = 0x258;           // 13 words
constexpr int32_t GP13_MoonRods_ms_FirstBeam = 0x28C;
constexpr int32_t GP13_MoonRods_mo_Relay3 = 0x290;
constexpr int32_t GP13_MoonRods_mo_ParticleStart0 = 0x294;
constexpr int32_t GP13_MoonRods_mo_ParticleStart3 = 0x298;
constexpr int32_t GP13_MoonRods_mo_Receptor = 0x29C;
constexpr int32_t GP13_MoonRods_mo_OnOpening = 0x2A0;
constexpr int32_t GP13_MoonRods_mf_SlideDelay = 0x2A4;
constexpr int32_t GP13_MoonRods_mo_Hero = 0x2A8;
constexpr int32_t GP13_MoonRods_mo_Relay1 = 0x2AC;
constexpr int32_t GP13_MoonRods_mi_HandleOff = 0x2B0;
constexpr int32_t GP13_MoonRods_mo_ColumnPart2B4 = 0x2B4;
constexpr int32_t GP13_MoonRods_mo_Rod0 = 0x2B8;
constexpr int32_t GP13_MoonRods_mo_Rod2 = 0x2BC;
constexpr int32_t GP13_MoonRods_mo_ParticleEnd0 = 0x2C0;
constexpr int32_t GP13_MoonRods_mo_ParticleEnd3 = 0x2C4;
constexpr int32_t GP13_MoonRods_mo_Bone13 = 0x2C8;
constexpr int32_t GP13_MoonRods_mo_Handle3 = 0x2CC;
constexpr int32_t GP13_MoonRods_mo_Notified0 = 0x2D0;
constexpr int32_t GP13_MoonRods_mo_Socket1 = 0x2D4;
constexpr int32_t GP13_MoonRods_mo_Socket2 = 0x2D8;
constexpr int32_t GP13_MoonRods_mo_FinalB = 0x2DC;
constexpr uint32_t GP13_MoonRods_C_BufferSize = 0x2E0;
constexpr int32_t GP13_MoonRods_C_NbBeams = 13;
// clang-format on

// Phases (mi_Phase).
enum : int32_t {
    GP13_MoonRods_C_Waiting = 0,
    GP13_MoonRods_C_Opening = 1,
    GP13_MoonRods_C_Playing = 2,
    GP13_MoonRods_C_Sliding = 3,
    GP13_MoonRods_C_Lighting = 4,
    GP13_MoonRods_C_Done = 5,
};

// Texts of the owner-key and zone reports.
extern const char* const GP13_MoonRods_sz_NoKeySave;
extern const char* const GP13_MoonRods_sz_NoKeyLoad;
extern const char* const GP13_MoonRods_sz_NoZone[4];

extern const AI_tdst_ModelLayout GP13_MoonRods_gst_Layout;

// Tests may watch the voice lines the puzzle plays (the voice layer keeps
// nothing of a line it cannot play): while set, each line is handed to it.
// Null (the default) for none; the game never sets it.
extern void (*GP13_MoonRods_gpfn_VoiceWatch)(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t mode,
                                             float delay);

// Procedures: the moves and the state.
void GP13_MoonRods_fn_bIsAligned(OBJ_tdst_GameObject* puzzle, int32_t* out, OBJ_tdst_GameObject* a,
                                 OBJ_tdst_GameObject* b);
void GP13_MoonRods_fn_LockLevers(OBJ_tdst_GameObject* puzzle, int32_t locked);
void GP13_MoonRods_fn_bLiftColumn(OBJ_tdst_GameObject* puzzle, int32_t* done, int32_t up, float distance,
                                  float factor);
void GP13_MoonRods_fn_bLiftColumnAtNormalSpeed(OBJ_tdst_GameObject* puzzle, int32_t* done, int32_t up,
                                               float distance);
void GP13_MoonRods_fn_bTurnColumn(OBJ_tdst_GameObject* puzzle, int32_t* done, int32_t positive, float limit);
void GP13_MoonRods_fn_EmitSparks(OBJ_tdst_GameObject* puzzle);
// kind 6 and 7 strokes (out and back), 4 the rod onto its pedestal, 5 into
// the column's socket.
void GP13_MoonRods_fn_bStepArm(OBJ_tdst_GameObject* puzzle, int32_t* done, int32_t arm, int32_t kind);
void GP13_MoonRods_fn_MechanismFeedback(OBJ_tdst_GameObject* puzzle, int32_t start, int32_t raise, int32_t lower);
void GP13_MoonRods_fn_UpdateLeverLimits(OBJ_tdst_GameObject* puzzle);
void GP13_MoonRods_fn_ActivateAlignedArm(OBJ_tdst_GameObject* puzzle);
void GP13_MoonRods_fn_OnLeverAtLimit(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* lever);
void GP13_MoonRods_fn_SaveState(OBJ_tdst_GameObject* puzzle);
void GP13_MoonRods_fn_LoadState(OBJ_tdst_GameObject* puzzle);
void GP13_MoonRods_fn_PlaceRodsSolved(OBJ_tdst_GameObject* puzzle);

// Procedures: the sequences.
void GP13_MoonRods_fn_bSlideRods(OBJ_tdst_GameObject* puzzle, int32_t* done);
// A beam from a to b of that width; *id the effect's id (-1 when none could
// be made).
void GP13_MoonRods_fn_CreateBeam(OBJ_tdst_GameObject* puzzle, int32_t* id, const MATH_tdst_Vector* a,
                                 const MATH_tdst_Vector* b, float width);
void GP13_MoonRods_fn_SetReceptorLevel(OBJ_tdst_GameObject* puzzle, int32_t value);
void GP13_MoonRods_fn_ShowFinalBeams(OBJ_tdst_GameObject* puzzle);

int32_t GP13_MoonRods_trk_Init();
int32_t GP13_MoonRods_trk_Messages();
int32_t GP13_MoonRods_trk_Intro();
int32_t GP13_MoonRods_trk_SlideRods();
int32_t GP13_MoonRods_trk_Beams();
int32_t GP13_MoonRods_trk_Move();
int32_t GP13_MoonRods_trk_SpeakerActions();
int32_t GP13_MoonRods_trk_Restore();
int32_t GP13_MoonRods_trk_FinishWhenInputBack();
int32_t GP13_MoonRods_trk_Hints();
int32_t GP13_MoonRods_trk_StopLoopSound();
int32_t GP13_MoonRods_trk_DestroyBeams();

// What the two source files of the model share.
namespace moonrods {

// One arm: its rod, socket, pedestal, handle (with the handle's action),
// second and notified objects, zone objects with their words on the
// pedestal and in the column, particle objects and rod flag.
struct Arm {
    int32_t rod, socket, pedestal, handle, action, second, notified;
    struct Zone {
        int32_t object, on_pedestal, in_column;
    } zones[3];
    int32_t zone_count;
    int32_t particle_start, particle_end, flag;
};
extern const Arm kArms[4];

// The running puzzle's block (refreshing the cached keys); null without one.
AI_Instance* Puzzle();
OBJ_tdst_GameObject* Obj(int32_t offset);
OBJ_tdst_GameObject* Cached(int which);
enum : int {
    kHero, kVcr, kCamera, kRumble, kBeamTexture,
    kFnIntro, kFnSlideRods, kFnBeams, kFnMove, kFnSpeakerActions, kFnFinishWhenInputBack, kFnHints,
    kRefCount
};
void SetTrack(int track, int which);
void Say(int32_t line, int32_t mode, float delay, OBJ_tdst_GameObject* on = nullptr);
void Play(int32_t sound_offset);
void Action(int32_t object_offset, int32_t action);
void ItemValue(int32_t object_offset, int32_t action, int32_t item, int32_t value);
void SendTo(int32_t object_offset, int32_t type, int32_t id);
void Attach(int32_t child_offset, int32_t father_offset);
void Detach(int32_t offset);
void Burst(int32_t particle_offset);
void StartTimer(float seconds);
bool TimerRan();
void RaiseRewindLock();
void DestroyBeam(int32_t id);

}  // namespace moonrods
