#pragma once
// The pushable box: the hero grabs, pushes and pulls it, shoves it aside when
// he runs into it, and a tipping box falls over ledges. It registers in the
// object registry as type 1, marks the navigation grid under it, leaves a
// drag mark while it moves, breaks small objects in its way with the crush
// hit, and keeps its position under its owner key. Procedures take the
// box's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// The model's key (other models test an object's model against it).
constexpr uint32_t IO_Box_C_ModelKey = 0xB6002471u;

// Function keys of the tracks (entries 836-844).
constexpr uint32_t IO_Box_C_Key_trk_Init = 0xB6002469u;
constexpr uint32_t IO_Box_C_Key_trk_Messages = 0xB600246Au;
constexpr uint32_t IO_Box_C_Key_trk_Land = 0xB600246Bu;
constexpr uint32_t IO_Box_C_Key_trk_Hold = 0xB600246Cu;
constexpr uint32_t IO_Box_C_Key_trk_Remove = 0x32001160u;
constexpr uint32_t IO_Box_C_Key_trk_Fall = 0x7B01B361u;
constexpr uint32_t IO_Box_C_Key_trk_PlaceLineEvents = 0x7B01B374u;
constexpr uint32_t IO_Box_C_Key_trk_DelayedDrop = 0x7B029981u;
constexpr uint32_t IO_Box_C_Key_trk_Save = 0x32054729u;
// The script function message 105 starts (no compiled body).
constexpr uint32_t IO_Box_C_Key_Scripted105 = 0xB600246Eu;

// clang-format off
constexpr int32_t IO_Box_mf_HoldLength = 0x00;
constexpr int32_t IO_Box_mo_DistanceTarget = 0x10;
constexpr int32_t IO_Box_mv_SetupPosition = 0x14;
constexpr int32_t IO_Box_mi_State = 0x20;            // 0 resting or held, 1 tipping, 2 falling, 3 landed
constexpr int32_t IO_Box_mv_SetupSight = 0x24;
constexpr int32_t IO_Box_mi_Settled = 0x30;
constexpr int32_t IO_Box_mo_Contacts = 0x38;         // 6 slots: +S, -S, +X, -X, +Z, -Z
constexpr int32_t IO_Box_mf_DropStart = 0x5C;
constexpr int32_t IO_Box_mv_LastPosition = 0x60;
constexpr int32_t IO_Box_mv_SetupSight2 = 0x6C;
constexpr int32_t IO_Box_mf_EventObject_Length_A = 0x78;
constexpr int32_t IO_Box_mv_SetupSight3 = 0x7C;
constexpr int32_t IO_Box_mf_EventObject_Length_B = 0x88;
constexpr int32_t IO_Box_mf_NudgeStep = 0xA8;
constexpr int32_t IO_Box_ms_Release = 0xC8;
constexpr int32_t IO_Box_mv_LocalMax = 0xCC;
constexpr int32_t IO_Box_mi_Id = 0xD8;
constexpr int32_t IO_Box_ms_HoldStart = 0xDC;
constexpr int32_t IO_Box_mi_LoseWhenFar = 0xE4;
constexpr int32_t IO_Box_mf_LoseDistance = 0xE8;
constexpr int32_t IO_Box_mi_FootprintShape = 0xEC;
constexpr int32_t IO_Box_mf_SettleTime = 0xF0;
constexpr int32_t IO_Box_mi_MarksGrid = 0xF8;
constexpr int32_t IO_Box_mi_Tipping = 0xFC;
constexpr int32_t IO_Box_mv_GridPosition = 0x100;
constexpr int32_t IO_Box_mv_NudgeDirection = 0x10C;
constexpr int32_t IO_Box_mi_GrabValue = 0x120;
constexpr int32_t IO_Box_mo_DustCopy = 0x124;
constexpr int32_t IO_Box_mo_Linked = 0x12C;          // 2 slots
constexpr int32_t IO_Box_mk_owner = 0x134;
constexpr int32_t IO_Box_mi_Nudging = 0x138;
constexpr int32_t IO_Box_mi_DistanceSense = 0x13C;
constexpr int32_t IO_Box_mv_InitialPosition = 0x140;
constexpr int32_t IO_Box_mf_DropDelay = 0x14C;
constexpr int32_t IO_Box_mf_NudgeCovered = 0x150;
constexpr int32_t IO_Box_mf_DistanceThreshold = 0x154;
constexpr int32_t IO_Box_mv_GridCornerA = 0x158;
constexpr int32_t IO_Box_ms_HoldLoop = 0x164;
constexpr int32_t IO_Box_mv_GridCornerB = 0x168;
constexpr int32_t IO_Box_mi_GridValue = 0x178;
constexpr uint32_t IO_Box_C_BufferSize = 0x17C;
// clang-format on

extern const AI_tdst_ModelLayout IO_Box_gst_Layout;

// Starts a hold and matches the grabbed edge's length (from the registry)
// with a side; *out the hold length.
void IO_Box_fn_CheckLength(OBJ_tdst_GameObject* box, float* out);
// *out 0 for a tipping box that is not resting, else 1.
void IO_Box_fn_bCanBeGrabbed(OBJ_tdst_GameObject* box, int32_t* out);
// *out the side length other than `length`.
void IO_Box_fn_fGetOtherLength(OBJ_tdst_GameObject* box, float length, float* out);
// *out 1 when the contact slot facing the direction is empty.
void IO_Box_fn_bIsSideFree(OBJ_tdst_GameObject* box, const MATH_tdst_Vector* direction, int32_t* out);
// A resting box moves 0.3 along the direction, then stays dynamic 2 s.
void IO_Box_fn_Nudge(OBJ_tdst_GameObject* box, const MATH_tdst_Vector* direction);
// The hero let go of the box.
void IO_Box_fn_OnReleased(OBJ_tdst_GameObject* box);
void IO_Box_fn_iGetHoldSound(OBJ_tdst_GameObject* box, int32_t* out);
void IO_Box_fn_iGetHoldLoopSound(OBJ_tdst_GameObject* box, int32_t* out);
void IO_Box_fn_iGetReleaseSound(OBJ_tdst_GameObject* box, int32_t* out);
void IO_Box_fn_SavePosition(OBJ_tdst_GameObject* box);
void IO_Box_fn_RestorePosition(OBJ_tdst_GameObject* box);
// Tells the linked objects and the registry's listeners that the box moved.
void IO_Box_fn_NotifyMoved(OBJ_tdst_GameObject* box);
void IO_Box_fn_ClearContacts(OBJ_tdst_GameObject* box);
// Runs on the splash copy: scales the five vectors of its array at +0x38.
void IO_Box_fn_ScaleSplash(OBJ_tdst_GameObject* splash, float factor);
// The grid footprint: gives the value back from the old rectangle and adds
// it to the new one when the box moved; refills the cells now and then.
void IO_Box_fn_UpdateGridFootprint(OBJ_tdst_GameObject* box);

int32_t IO_Box_trk_Init();
int32_t IO_Box_trk_Messages();
int32_t IO_Box_trk_Land();
int32_t IO_Box_trk_Hold();
int32_t IO_Box_trk_Remove();
int32_t IO_Box_trk_Fall();
int32_t IO_Box_trk_PlaceLineEvents();
int32_t IO_Box_trk_DelayedDrop();
int32_t IO_Box_trk_Save();
