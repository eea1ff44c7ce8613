#pragma once
// Moving the camera between zones. The zone change is a cut: the camera
// stands at once at the new zone's waypoint, looks at its target and hands
// track 2 to the camera of the zone's type. The zone switcher runs on track
// 3 while the camera is in zones: it picks the active zone to follow (the
// highest priority, the earliest slot on a tie), holds the zone just left
// for its minimum stay, and carries the change out by the relation of the
// two zones (1 cut, 2 the left zone's cinematic, 3 a blended move). After
// a rewind it brings the camera back to a zone. Procedures take the camera
// object first; zone results are references. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Function;

constexpr uint32_t Camera_C_Key_trk_ZoneChange = 0xb60025bdu;
constexpr uint32_t Camera_C_Key_trk_ZoneSwitcher = 0x08000010u;

int32_t Camera_trk_ZoneChange();
int32_t Camera_trk_ZoneSwitcher();

// The camera function of the current zone's type (the waypoint camera for
// type 3, the Freecam-zone camera for type 4, else the zone camera); the
// zone camera without a zone; none without a followed actor.
void Camera_fn_oGetZoneTrack(OBJ_tdst_GameObject* camera, AI_Function** function);
// The active zone to follow; zones the followed actor left are taken out
// on the way (not after a rewind). 0 for none.
void Camera_fn_oChooseActiveZone(OBJ_tdst_GameObject* camera, uint32_t* zone);
// The first active zone whose priority is above `priority`, else 0.
void Camera_fn_oFindHigherPriorityZone(OBJ_tdst_GameObject* camera, uint32_t* zone, int32_t priority);
// The zone to come back to after a rewind: the active zone the history
// names last, else the newest Freecam zone of the history, else the
// manager's first Freecam zone.
void Camera_fn_oFindReturnZone(OBJ_tdst_GameObject* camera, uint32_t* zone);
// 1 while the player hangs (move state 1092) in an action that must not be
// cut (253-255, 261-267).
void Camera_fn_bHoldZoneSwitch(OBJ_tdst_GameObject* camera, int32_t* hold);
void Camera_fn_iCountActiveZones(OBJ_tdst_GameObject* camera, int32_t* count);
// Empties the active slots whose zones (detection kinds 0 and 1) the
// followed actor no longer touches.
void Camera_fn_DropUntouchedZones(OBJ_tdst_GameObject* camera);
// 1 when the current and the alternative zone film alike (distances, Z
// shift, set-up switches and view yaw), so that no blend is needed.
void Camera_fn_bSameZoneSettings(OBJ_tdst_GameObject* camera, int32_t* same);

// Within a camera track: the zone switcher goes on track 3 while the
// camera has an active zone.
void Camera_WatchActiveZones(OBJ_tdst_GameObject* camera);

void CameraZone_fn_iGetPriority(OBJ_tdst_GameObject* zone, int32_t* priority);
void CameraZone_fn_fGetMinStayTime(OBJ_tdst_GameObject* zone, float* seconds);
