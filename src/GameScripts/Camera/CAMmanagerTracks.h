#pragma once
// The camera manager's tracks: its message track (track 0), the four state
// tracks of track 2 (zone, idle, cinematic, the wait after a cinematic),
// the hold track, its start-up and its removal callback; the touched-zone
// scan that feeds the camera its active zones; and the small questions the
// manager asks of the camera and of a cinematic. Track functions run on the
// manager object and return 1000; procedures take the object first and
// give results through pointers. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Keys of the manager's track functions (the three state keys of
// CAMmanager.h besides).
enum : uint32_t {
    CAM_Manager_C_Key_Messages = 0xb60024f7u,
    CAM_Manager_C_Key_Hold = 0xb60024f8u,
    CAM_Manager_C_Key_Init = 0x32000454u,
    CAM_Manager_C_Key_Start = 0x32000455u,
    CAM_Manager_C_Key_OnRemoved = 0x32002f96u,
    CAM_Manager_C_Key_AfterCinematic = 0x55000124u,
};

// The camera manager object's key.
constexpr uint32_t CAM_Manager_C_ObjectKey = 0xb60024edu;

// ------------------------------------------------------------------ tracks
int32_t CAM_Manager_trk_Messages();
int32_t CAM_Manager_trk_Hold();
int32_t CAM_Manager_trk_ZoneState();
int32_t CAM_Manager_trk_IdleState();
int32_t CAM_Manager_trk_CinematicState();
int32_t CAM_Manager_trk_AfterCinematic();
int32_t CAM_Manager_trk_Init();
int32_t CAM_Manager_trk_Start();
int32_t CAM_Manager_trk_OnRemoved();

// ------------------------------------------------------------------ procedures
// The int word at `offset` of GameState, whose key resolved to `cached`
// (the universe's global instance or an object); null when it is not
// loaded or its block is too short.
int32_t* CAM_pi_GameStateWord(uint32_t cached, int32_t offset);
// The zone's detection kind: 0 its volume touches the actor's, 1 its
// collision element 2 touches the actor's element 2; other kinds never
// touch. The zone carries the zone's variables.
bool CAM_b_ZoneTouches(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* zone);
// Tests the registered zones against the followed actor, from index 0 up,
// and hands the touched ones to the camera as active zones; the first one
// touched becomes the selected zone when none is.
void CAM_Manager_fn_ScanTouchedZones(OBJ_tdst_GameObject* manager);
// The camera's current zone while it runs its zone mode (mode 1), else 0.
void Camera_fn_oGetZoneIfZoneMode(OBJ_tdst_GameObject* camera, uint32_t* zone);
// 0 until the cinematic has been played, 1 after.
void Cinematic_fn_iGetState(OBJ_tdst_GameObject* cinematic, int32_t* state);
// 1 when the cinematic is enabled, active and not yet played.
void Cinematic_fn_bIsStartable(OBJ_tdst_GameObject* cinematic, int32_t* startable);
// The zone debug display: lines from the zone to the zones it names, handed
// to the diagnostic hook (nothing is drawn).
void CameraZone_fn_DrawDebug(OBJ_tdst_GameObject* zone);
// The line colour of a relation type (1 cut, 2 cinematic, 3 blended move).
void CameraZone_fn_iDebugColour(OBJ_tdst_GameObject* zone, int32_t* colour, int32_t relation);
