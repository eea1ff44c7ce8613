#pragma once
// The beam carrier device: when it runs, a cross of nine beams lights up
// around a centre object, an object plays its animation once, and each of
// four carriers picks up its load, carries it along an event track, lets it
// go and returns along a second track. Its owner-key entry holds no value:
// a reload brings the device back in its initial state. Procedures take the
// device's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Keys of the functions (entries 224-227).
constexpr uint32_t BeamCarrierDevice_C_Key_trk_Messages = 0x32002A6Cu;  // track 0
constexpr uint32_t BeamCarrierDevice_C_Key_trk_Init = 0x32002A6Du;
constexpr uint32_t BeamCarrierDevice_C_Key_trk_Start = 0x32002A6Eu;
constexpr uint32_t BeamCarrierDevice_C_Key_trk_Run = 0x32002A6Fu;      // track 2
// The object whose visual textures the beams.
constexpr uint32_t BeamCarrierDevice_C_Obj_BeamTexture = 0x32002E5Du;

// clang-format off
constexpr int32_t BeamCarrierDevice_mi_Beams = 0x04;          // 9 words
constexpr int32_t BeamCarrierDevice_mf_LightFrom = 0x2C;      // the beams light up 2 s after it
constexpr int32_t BeamCarrierDevice_mi_NoMessageTrack = 0x34;
constexpr int32_t BeamCarrierDevice_mi_BeamsMade = 0x3C;
constexpr int32_t BeamCarrierDevice_mi_States = 0x6C;         // 4 words: 0 to start, 1 carrying, 2 returning
constexpr int32_t BeamCarrierDevice_mo_Carriers = 0x98;       // 2-D array (row, carrier), 4 x 4
constexpr int32_t BeamCarrierDevice_mo_Carriers_Data = 0xA0;
constexpr int32_t BeamCarrierDevice_mi_RunOnStart = 0xE0;
constexpr int32_t BeamCarrierDevice_mk_owner = 0x12C;
constexpr int32_t BeamCarrierDevice_mi_AnimState = 0x134;
constexpr int32_t BeamCarrierDevice_mi_TrackPair = 0x138;
constexpr int32_t BeamCarrierDevice_mo_Centre = 0x140;
constexpr int32_t BeamCarrierDevice_mo_Animated = 0x144;
constexpr uint32_t BeamCarrierDevice_C_BufferSize = 0x148;
// clang-format on

// Rows of the carrier array.
enum : int32_t {
    BeamCarrierDevice_C_RowCarrier = 0,
    BeamCarrierDevice_C_RowLoad = 1,
    BeamCarrierDevice_C_RowLit = 2,   // given a private visual; flagged when the beams light up
    BeamCarrierDevice_C_RowSender = 3,
};

extern const AI_tdst_ModelLayout BeamCarrierDevice_gst_Layout;

void BeamCarrierDevice_fn_SaveState(OBJ_tdst_GameObject* device);
void BeamCarrierDevice_fn_LoadState(OBJ_tdst_GameObject* device);
void BeamCarrierDevice_fn_iFindCarrier(OBJ_tdst_GameObject* device, int32_t* index, OBJ_tdst_GameObject* sender);
void BeamCarrierDevice_fn_CreateBeam(OBJ_tdst_GameObject* device, int32_t* id, const MATH_tdst_Vector* a,
                                     const MATH_tdst_Vector* b, float width);
void BeamCarrierDevice_fn_ShowBeamCross(OBJ_tdst_GameObject* device);
void BeamCarrierDevice_fn_bAnimateOnce(OBJ_tdst_GameObject* device, int32_t* done);
void BeamCarrierDevice_fn_StepCarrier(OBJ_tdst_GameObject* device, int32_t* finished, int32_t i);
void BeamCarrierDevice_fn_StartCarrierTrack(OBJ_tdst_GameObject* device, OBJ_tdst_GameObject* carrier,
                                            int32_t second);
void BeamCarrierDevice_fn_Attach(OBJ_tdst_GameObject* device, OBJ_tdst_GameObject* father,
                                 OBJ_tdst_GameObject* child);
void BeamCarrierDevice_fn_Detach(OBJ_tdst_GameObject* device, OBJ_tdst_GameObject* object);

int32_t BeamCarrierDevice_trk_Messages();
int32_t BeamCarrierDevice_trk_Init();
int32_t BeamCarrierDevice_trk_Start();
int32_t BeamCarrierDevice_trk_Run();
