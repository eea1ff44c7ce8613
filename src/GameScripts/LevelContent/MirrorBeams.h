#pragma once
// The mirror beam puzzle: up to fourteen elements, one of them the source
// whose beam is always on, the others mirrors that send a beam on,
// reflected about their normal, while a beam falls on their front. Beams
// are rays of at most 100 units; orientations are read every frame. Four
// receptors fade their look in when a beam reaches them, tell up to eight
// listeners each and play an event through the object registry; one marked
// for it goes out again 0.25 s after the last beam left it. The state is
// kept under the owner key. Element, receptor and listener slots hold
// 32-bit engine words. Procedures take the puzzle's object first. Main
// thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Keys of the functions (entries 233-239).
constexpr uint32_t MirrorBeams_C_Key_trk_Init = 0x32002B82u;
constexpr uint32_t MirrorBeams_C_Key_trk_Messages = 0x32002B88u;
constexpr uint32_t MirrorBeams_C_Key_trk_Start = 0x32002B83u;
constexpr uint32_t MirrorBeams_C_Key_trk_SaveAndRemoveBeams = 0x32002B84u;
constexpr uint32_t MirrorBeams_C_Key_trk_Main = 0x32002B89u;
constexpr uint32_t MirrorBeams_C_Key_trk_DrawBeams = 0x32016862u;
constexpr uint32_t MirrorBeams_C_Key_trk_Save = 0x32040AA0u;
// The object whose visual textures the beams.
constexpr uint32_t MirrorBeams_C_Obj_BeamTexture = 0x32002E5Du;

constexpr int32_t MirrorBeams_C_Elements = 14;
constexpr int32_t MirrorBeams_C_Receptors = 4;
constexpr int32_t MirrorBeams_C_Listeners = 8;
constexpr float MirrorBeams_C_BeamLength = 100.0f;
// Game-material flag of a reflecting surface.
constexpr int32_t MirrorBeams_C_Reflecting = 0x100000;

// clang-format off
// Plain word tables (element k at offset + 4 k) and array values of the
// interpreter (dimension words first; their _Data offset is element 0).
constexpr int32_t MirrorBeams_mi_Lit = 0x004;              // 14 words
constexpr int32_t MirrorBeams_mi_Active = 0x040;           // 4 words
constexpr int32_t MirrorBeams_mv_Incoming = 0x050;         // array of 14 vectors
constexpr int32_t MirrorBeams_mv_Incoming_Data = 0x054;
constexpr int32_t MirrorBeams_mi_Started = 0x0FC;
constexpr int32_t MirrorBeams_mv_Normal = 0x100;           // array of 14 vectors
constexpr int32_t MirrorBeams_mv_Normal_Data = 0x104;
constexpr int32_t MirrorBeams_mi_StopRequested = 0x1AC;
constexpr int32_t MirrorBeams_mf_LastHit = 0x1B0;          // array of 4 floats
constexpr int32_t MirrorBeams_mf_LastHit_Data = 0x1B4;
constexpr int32_t MirrorBeams_mf_FadeStart = 0x1C4;        // array of 4 floats
constexpr int32_t MirrorBeams_mf_FadeStart_Data = 0x1C8;
constexpr int32_t MirrorBeams_mi_Hit = 0x1DC;              // 4 words
constexpr int32_t MirrorBeams_mi_FadeState = 0x1F0;        // 4 words
constexpr int32_t MirrorBeams_mi_Target = 0x204;           // 14 words, -1 none
constexpr int32_t MirrorBeams_mf_Delay = 0x23C;            // array [8][4] floats (listener j, receptor e)
constexpr int32_t MirrorBeams_mf_Delay_Data = 0x244;
constexpr int32_t MirrorBeams_mo_Elements = 0x2C8;         // 14 words
constexpr int32_t MirrorBeams_mo_Listeners = 0x300;        // array [8][4] objects
constexpr int32_t MirrorBeams_mo_Listeners_Data = 0x308;
constexpr int32_t MirrorBeams_mi_GoesOut = 0x38C;          // 4 words
constexpr int32_t MirrorBeams_mi_MessageKind = 0x39C;      // array [8][4] ints
constexpr int32_t MirrorBeams_mi_MessageKind_Data = 0x3A4;
constexpr int32_t MirrorBeams_mi_Action = 0x428;           // 14 words
constexpr int32_t MirrorBeams_mi_Event = 0x464;            // 4 words, -1 none
constexpr int32_t MirrorBeams_mi_Sends = 0x478;            // 4 words
constexpr int32_t MirrorBeams_mi_AutoStart = 0x488;
constexpr int32_t MirrorBeams_mi_NormalAxisX = 0x490;      // 14 words
constexpr int32_t MirrorBeams_mf_NormalAngle = 0x4C8;      // array of 14 floats
constexpr int32_t MirrorBeams_mf_NormalAngle_Data = 0x4CC;
constexpr int32_t MirrorBeams_mf_BeamWidth = 0x504;
constexpr int32_t MirrorBeams_mo_Source = 0x508;
constexpr int32_t MirrorBeams_mk_owner = 0x50C;
constexpr int32_t MirrorBeams_mo_Receptors = 0x514;        // 4 words
constexpr int32_t MirrorBeams_mi_FadeMaterial = 0x524;     // array [2][4] ints
constexpr int32_t MirrorBeams_mi_FadeMaterial_Data = 0x52C;
constexpr int32_t MirrorBeams_mi_Effect = 0x550;           // 14 words, -1 none
constexpr int32_t MirrorBeams_mv_Origin = 0x588;           // array of 14 vectors
constexpr int32_t MirrorBeams_mv_Origin_Data = 0x58C;
constexpr uint32_t MirrorBeams_C_BufferSize = 0x634;
// clang-format on

extern const AI_tdst_ModelLayout MirrorBeams_gst_Layout;
// Tests may watch the values a receptor's fade gives its look.
extern void (*MirrorBeams_gpfn_FadeWatch)(OBJ_tdst_GameObject* receptor, int32_t value);

// The direction a beam of direction d leaves a mirror of normal n; the
// normal itself for a null d.
MATH_tdst_Vector MirrorBeams_Reflect(const MATH_tdst_Vector& d, const MATH_tdst_Vector& n);

void MirrorBeams_fn_UpdateNormal(OBJ_tdst_GameObject* puzzle, int32_t k);
void MirrorBeams_fn_GetBeamDirection(OBJ_tdst_GameObject* puzzle, MATH_tdst_Vector* out, int32_t k);
void MirrorBeams_fn_DrawBeam(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject** hit, int32_t k, int32_t on);
void MirrorBeams_fn_bHitsFront(OBJ_tdst_GameObject* puzzle, int32_t* out, int32_t k, int32_t m);
void MirrorBeams_fn_iFindElement(OBJ_tdst_GameObject* puzzle, int32_t* out, OBJ_tdst_GameObject* o);
void MirrorBeams_fn_SetElementLitFlag(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* o, int32_t material,
                                      int32_t flag);
void MirrorBeams_fn_PlayReceptorEvent(OBJ_tdst_GameObject* puzzle, int32_t e);
void MirrorBeams_fn_StartReceptorFade(OBJ_tdst_GameObject* puzzle, int32_t e, int32_t in);
void MirrorBeams_fn_UpdateReceptorFade(OBJ_tdst_GameObject* puzzle, int32_t e);
void MirrorBeams_fn_SaveState(OBJ_tdst_GameObject* puzzle);
void MirrorBeams_fn_LoadState(OBJ_tdst_GameObject* puzzle);

int32_t MirrorBeams_trk_Init();
int32_t MirrorBeams_trk_Messages();
int32_t MirrorBeams_trk_Start();
int32_t MirrorBeams_trk_SaveAndRemoveBeams();
int32_t MirrorBeams_trk_Main();
int32_t MirrorBeams_trk_DrawBeams();
int32_t MirrorBeams_trk_Save();
