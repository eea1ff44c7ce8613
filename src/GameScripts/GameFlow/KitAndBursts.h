#pragma once
// Models beside the actor director: one that lends its action kit to the
// hero and takes it back, one that gives the hero an equipment state, and
// two one-shot screen effects, an expanding shock ring and a burst of
// rings, that drive post effects 17 and 18. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t ActionKitGiver_C_Key_trk_Give = 0x7B00142Eu;
constexpr uint32_t ActionKitGiver_C_Key_trk_Take = 0x7B00142Fu;
constexpr uint32_t EquipmentApplier_C_Key_trk_Apply = 0x3300108Du;
constexpr uint32_t ShockRingEffect_C_Key_trk_Wait = 0x0E000898u;
constexpr uint32_t ShockRingEffect_C_Key_trk_Grow = 0x0E000899u;
constexpr uint32_t BurstEffect_C_Key_trk_Start = 0x057CCBAFu;
constexpr uint32_t BurstEffect_C_Key_trk_Play = 0x057CCBB0u;
constexpr uint32_t BurstEffect_C_Key_trk_End = 0x33000154u;
// The ring every burst copies, and its second piece.
constexpr uint32_t BurstEffect_C_RingKey = 0x0E00101Au;
constexpr uint32_t BurstEffect_C_SecondPieceKey = 0x0E00101Bu;

// clang-format off
constexpr int32_t EquipmentApplier_mi_Remove = 0x1c;   // the equipment state to take off
constexpr uint32_t EquipmentApplier_C_BufferSize = 0x20;

constexpr int32_t ShockRingEffect_mf_Clock = 0x00;
constexpr int32_t ShockRingEffect_mf_Param5 = 0x04;   // of post effect 17
constexpr int32_t ShockRingEffect_mf_Growth = 0x08;
constexpr int32_t ShockRingEffect_mi_Alpha = 0x0c;
constexpr int32_t ShockRingEffect_mb_Trigger = 0x10;
constexpr int32_t ShockRingEffect_mf_Start = 0x14;
constexpr int32_t ShockRingEffect_mf_Param7 = 0x18;
constexpr int32_t ShockRingEffect_mf_Scale = 0x1c;
constexpr int32_t ShockRingEffect_mf_Param6 = 0x20;
constexpr uint32_t ShockRingEffect_C_BufferSize = 0x24;

constexpr int32_t BurstEffect_mf_SecondScale = 0x00;  // and the size of collision zone 3
constexpr int32_t BurstEffect_mo_Ring = 0x04;
constexpr int32_t BurstEffect_mo_Copy0 = 0x08;
constexpr int32_t BurstEffect_mo_Copy1 = 0x0c;
constexpr int32_t BurstEffect_mf_RingScale = 0x10;
constexpr int32_t BurstEffect_mo_Copy2 = 0x14;
constexpr int32_t BurstEffect_mf_Copy0Scale = 0x18;
constexpr int32_t BurstEffect_mo_Copy3 = 0x1c;
constexpr int32_t BurstEffect_mf_Copy1Scale = 0x20;
constexpr int32_t BurstEffect_mf_Copy2Scale = 0x24;
constexpr int32_t BurstEffect_mf_Copy3Scale = 0x28;
constexpr int32_t BurstEffect_mv_Screen = 0x2c;
constexpr int32_t BurstEffect_mf_Elapsed = 0x38;
constexpr uint32_t BurstEffect_C_BufferSize = 0x3c;
// clang-format on

extern const AI_tdst_ModelLayout EquipmentApplier_gst_Layout;
extern const AI_tdst_ModelLayout ShockRingEffect_gst_Layout;
extern const AI_tdst_ModelLayout BurstEffect_gst_Layout;

// Every action of its own kit into the hero's kit; every slot it has out of his.
int32_t ActionKitGiver_trk_Give();
int32_t ActionKitGiver_trk_Take();
// Takes the equipment state of +0x1c off the hero.
int32_t EquipmentApplier_trk_Apply();

// Waits for the trigger, then starts the ring at the hero.
int32_t ShockRingEffect_trk_Wait();
// Grows and fades the ring for 1 s, then waits again.
int32_t ShockRingEffect_trk_Grow();

// A generated effect makes its rings; any other clears its track.
int32_t BurstEffect_trk_Start();
// The distortion ramps and the pieces' shrink and fade, for 1.05 s.
int32_t BurstEffect_trk_Play();
// Hides and destroys the pieces and the effect.
int32_t BurstEffect_trk_End();
