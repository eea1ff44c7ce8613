#pragma once
// The guided post path: the hero crosses a passage along a fixed order of
// posts. The calling post's loop sound is heard only near it; the right one
// of seventeen triggers walks him on to the next post (the ropes between the
// two columns pulled taut), a wrong one sends him back to the start with a
// remark of his; at chosen steps he and the post hold a dialogue. After the
// last step an end object is told, and its answer places the hero at the
// final point. Object words are 32-bit engine words. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Keys of the functions (entries 252-260).
constexpr uint32_t GuidedPostPath_C_Key_trk_Messages = 0x70000315u;
constexpr uint32_t GuidedPostPath_C_Key_trk_RestorePoses = 0x70001F6Bu;
constexpr uint32_t GuidedPostPath_C_Key_trk_Init = 0x70000318u;
constexpr uint32_t GuidedPostPath_C_Key_trk_Step = 0x7000031Du;
constexpr uint32_t GuidedPostPath_C_Key_trk_RestartLines = 0x700004D1u;
constexpr uint32_t GuidedPostPath_C_Key_trk_FindHero = 0x700004D3u;
constexpr uint32_t GuidedPostPath_C_Key_trk_Dialogue = 0x700004D5u;
constexpr uint32_t GuidedPostPath_C_Key_trk_CallAndAnswer = 0x700004DAu;
constexpr uint32_t GuidedPostPath_C_Key_trk_PostSound = 0x700023AEu;
// The hero's object, which takes the walk orders.
constexpr uint32_t GuidedPostPath_C_Obj_Hero = 0xCC000431u;

constexpr int32_t GuidedPostPath_C_RemarkBank = 760100;
constexpr int32_t GuidedPostPath_C_CallBank = 760101;
constexpr int32_t GuidedPostPath_C_Columns = 17;
constexpr int32_t GuidedPostPath_C_Rows = 5;
constexpr int32_t GuidedPostPath_C_MaxSteps = 8;

// clang-format off
constexpr int32_t GuidedPostPath_mi_Step = 0x000;           // -1 after a wrong trigger
constexpr int32_t GuidedPostPath_mi_Walking = 0x004;
constexpr int32_t GuidedPostPath_mi_Finished = 0x008;
constexpr int32_t GuidedPostPath_mi_DialogueSet = 0x00C;
constexpr int32_t GuidedPostPath_mi_StepsRemain = 0x010;
constexpr int32_t GuidedPostPath_mi_RemarkCounter = 0x014;
constexpr int32_t GuidedPostPath_mf_LastRestart = 0x018;
constexpr int32_t GuidedPostPath_mo_Columns = 0x01C;        // objects [5][17], two dimension words first
constexpr int32_t GuidedPostPath_mo_Columns_Data = 0x024;
constexpr int32_t GuidedPostPath_mi_Expected = 0x17C;       // 9 words
constexpr int32_t GuidedPostPath_ms_Loop = 0x1A0;
constexpr int32_t GuidedPostPath_mo_RestartTargetEnd = 0x1A4;
constexpr int32_t GuidedPostPath_mi_LoopEnabled = 0x1A8;
constexpr int32_t GuidedPostPath_ms_Restart = 0x1AC;
constexpr int32_t GuidedPostPath_mi_StepCount = 0x1B0;
constexpr int32_t GuidedPostPath_ms_End = 0x1B8;
constexpr int32_t GuidedPostPath_mo_RestartPlace = 0x1BC;
constexpr int32_t GuidedPostPath_mo_FinalPlace = 0x1C0;
constexpr int32_t GuidedPostPath_mi_Target = 0x1C8;         // 8 words
constexpr int32_t GuidedPostPath_mo_EndObject = 0x1EC;
constexpr int32_t GuidedPostPath_mi_LoopHandle = 0x1F0;
constexpr int32_t GuidedPostPath_mo_RestartPlaceEnd = 0x1F4;
constexpr int32_t GuidedPostPath_mo_DialogueTrigger = 0x1F8;
constexpr int32_t GuidedPostPath_mo_RestartTarget = 0x1FC;
constexpr int32_t GuidedPostPath_mo_Hero = 0x200;
constexpr uint32_t GuidedPostPath_C_BufferSize = 0x204;
// clang-format on

extern const AI_tdst_ModelLayout GuidedPostPath_gst_Layout;

// Tests may watch the voice lines and the loop sound's volume.
extern void (*GuidedPostPath_gpfn_VoiceWatch)(OBJ_tdst_GameObject* o, int32_t bank, int32_t line, int32_t mode,
                                              float delay);
extern void (*GuidedPostPath_gpfn_VolumeWatch)(OBJ_tdst_GameObject* post, float db);
// ... and the pair each rope is given (its length along the first vector).
extern void (*GuidedPostPath_gpfn_RopeWatch)(OBJ_tdst_GameObject* rope, float first, float second);

void GuidedPostPath_fn_WalkHeroTo(OBJ_tdst_GameObject* path, OBJ_tdst_GameObject* target, int32_t parameter);
void GuidedPostPath_fn_ResetRopes(OBJ_tdst_GameObject* path, int32_t from);
void GuidedPostPath_fn_PullRopes(OBJ_tdst_GameObject* path, int32_t step);
void GuidedPostPath_fn_RestorePoses(OBJ_tdst_GameObject* path);

int32_t GuidedPostPath_trk_Messages();
int32_t GuidedPostPath_trk_RestorePoses();
int32_t GuidedPostPath_trk_Init();
int32_t GuidedPostPath_trk_Step();
int32_t GuidedPostPath_trk_RestartLines();
int32_t GuidedPostPath_trk_FindHero();
int32_t GuidedPostPath_trk_Dialogue();
int32_t GuidedPostPath_trk_CallAndAnswer();
int32_t GuidedPostPath_trk_PostSound();
