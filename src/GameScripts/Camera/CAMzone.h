#pragma once
// The CameraZone model: a level object whose box tells the camera how to
// film the part of the level it covers. Its tracks register it with the
// camera manager and compute its box at start-up; its procedures answer the
// camera's and the triggers' questions. Procedures take the zone object
// first and give their results through pointers; a zone reference that
// names no loaded zone gives the safe answers (0, the none vector). Object
// arguments are references as the scripts keep them (0 none, 1 and 2 the
// main actors). Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Zone types and what a zone is used as.
enum : int32_t {
    CameraZone_C_TypeWaypoint = 2,  // needs its waypoint
    CameraZone_C_TypeTarget = 3,    // a waypoint when it has one
    CameraZone_C_TypeFreecam = 4,
    CameraZone_C_UsedAsAlternative = 2,  // never registered with the manager
};

// Keys of the model's track functions.
enum : uint32_t {
    CameraZone_C_Key_Start = 0xb60024e6u,
    CameraZone_C_Key_Messages = 0xb60024e7u,
    CameraZone_C_Key_InitBox = 0x3200000fu,
    CameraZone_C_Key_SwitchedOn = 0x32000010u,
    CameraZone_C_Key_SwitchedOff = 0x32000f3fu,
    CameraZone_C_Key_Unregister = 0x32001f8au,
    CameraZone_C_Key_ClearTrack2 = 0x32000268u,
};

// ------------------------------------------------------------------ tracks
int32_t CameraZone_trk_Start();
int32_t CameraZone_trk_Messages();
int32_t CameraZone_trk_InitBox();
int32_t CameraZone_trk_SwitchedOn();
int32_t CameraZone_trk_SwitchedOff();
int32_t CameraZone_trk_Unregister();
int32_t CameraZone_trk_ClearTrack2();

// ------------------------------------------------------------------ getters
void CameraZone_fn_iGetType(OBJ_tdst_GameObject* zone, int32_t* type);
void CameraZone_fn_iGetZoneUsedAs(OBJ_tdst_GameObject* zone, int32_t* used_as);
void CameraZone_fn_oGetZoneActor(OBJ_tdst_GameObject* zone, uint32_t* actor);
void CameraZone_fn_fGetFov(OBJ_tdst_GameObject* zone, float* fov);
// The alternative field of view when the zone asks for it and it is above 0.
void CameraZone_fn_fGetActiveFov(OBJ_tdst_GameObject* zone, float* fov);
void CameraZone_fn_fGetFovSpeed(OBJ_tdst_GameObject* zone, float* speed);
void CameraZone_fn_fGetBlendAcceleration(OBJ_tdst_GameObject* zone, float* acceleration);
void CameraZone_fn_fGetZShiftExponent(OBJ_tdst_GameObject* zone, float* exponent);
void CameraZone_fn_fGetZShiftSoftness(OBJ_tdst_GameObject* zone, float* softness);
void CameraZone_fn_GetAimOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* offset);
void CameraZone_fn_GetTargetOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* offset);
void CameraZone_fn_fGetBlendStart(OBJ_tdst_GameObject* zone, float* start);

// ------------------------------------------------------------------ relations and geometry
// 1 when the object is one of the zone's alternative zones.
void CameraZone_fn_bIsAlternative(OBJ_tdst_GameObject* zone, uint32_t object, int32_t* result);
// The relation type towards another zone: its entry when the zone lists it,
// else the zone's default (1 cut, 2 cinematic, 3 blended move).
void CameraZone_fn_iGetRelation(OBJ_tdst_GameObject* zone, uint32_t other, int32_t* relation);
// The point the zone's camera looks at; (1, 1, 1) when the zone has none.
void CameraZone_fn_GetTargetPoint(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* point);
// The point clamped into the zone's box widened by its margin, axis by axis,
// when the zone clamps; else the point unchanged.
void CameraZone_fn_ClampToZone(OBJ_tdst_GameObject* zone, const MATH_tdst_Vector* point, MATH_tdst_Vector* out);
// The camera offset for the camera's present distance offset.
void CameraZone_fn_GetOffsetForDistance(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* offset);
// A Freecam zone's height for a distance (-1: measured from the camera); 0
// for other zones.
void CameraZone_fn_fGetHeightForDistance(OBJ_tdst_GameObject* zone, float distance, int32_t use_position,
                                         float* height);

// ------------------------------------------------------------------ triggers
// A camera trigger forces this zone (trigger 0: none).
void CameraZone_fn_ActivateForTrigger(OBJ_tdst_GameObject* zone, uint32_t trigger, int32_t no_cut);
// A camera trigger releases this zone.
void CameraZone_fn_ReleaseForTrigger(OBJ_tdst_GameObject* zone, uint32_t trigger, int32_t keep, int32_t no_change);
