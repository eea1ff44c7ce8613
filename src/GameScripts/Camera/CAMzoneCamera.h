#pragma once
// The zone camera of mode 1 in zones that are not Freecam zones: each frame
// it places the camera from the current zone's offsets around the followed
// actor (directly, or by the position blend), lets the camera stick orbit
// it where the zone allows, eases the field of view and turns the sight to
// the zone's target point or to the actor's focus. With it, the zone
// getters the zone cameras read. Procedures take their object first and
// give results through pointers; a zone reference that names no loaded
// zone gives 0 and the none vector. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t Camera_C_Key_trk_ZoneCamera = 0xb6002512u;

// Mode 1 on track 2 outside Freecam zones.
int32_t Camera_trk_ZoneCamera();

// Moves the camera towards `target`: by the running position blend while
// one runs (its speed growing by the zone's acceleration), else straight.
// *position the camera's new place.
void Camera_fn_vMoveTo(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* position, const MATH_tdst_Vector* target);
// The camera stick turns the orbit angle within the zone's limits; the
// camera's offset from the followed actor is turned by that angle.
void Camera_fn_OrbitWithStick(OBJ_tdst_GameObject* camera);
// *requested 1 while the manager's requested state is the zone state (1).
void CAM_Manager_fn_bIsZoneStateRequested(OBJ_tdst_GameObject* manager, int32_t* requested);

// ------------------------------------------------------------------ zone getters
void CameraZone_fn_vGetQuickFollow(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* follow);
void CameraZone_fn_fGetQuickAccel(OBJ_tdst_GameObject* zone, float* acceleration);
// The settled follow vector; a zone that gives none (0, 0, 0) follows at
// its follow scale on every axis.
void CameraZone_fn_vGetSettledFollow(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* follow);
void CameraZone_fn_fGetSettledAccel(OBJ_tdst_GameObject* zone, float* acceleration);
// The zone's value when it gives one (non-zero; the sight rate above 0),
// else `fallback`.
void CameraZone_fn_fGetFocusBlendTime(OBJ_tdst_GameObject* zone, float* seconds, float fallback);
void CameraZone_fn_fGetFollowScale(OBJ_tdst_GameObject* zone, float* scale, float fallback);
void CameraZone_fn_fGetSightRate(OBJ_tdst_GameObject* zone, float* rate, float fallback);
void CameraZone_fn_fGetTurnRate(OBJ_tdst_GameObject* zone, float* rate);
void CameraZone_fn_bLooksAtFocus(OBJ_tdst_GameObject* zone, int32_t* looks);
void CameraZone_fn_oGetWaypoint(OBJ_tdst_GameObject* zone, uint32_t* waypoint);
// The waypoint's position for zones of types 2, 3 and 4; else (0, 0, 0).
void CameraZone_fn_vGetWaypointPosition(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* position);
// For zones of types 2, 3 and 4 the point with the axes the zone's lock
// names taken from its waypoint, in the waypoint's own axes; else (0, 0, 0).
void CameraZone_fn_vConstrainToWaypoint(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out,
                                        const MATH_tdst_Vector* point);
// In the frame object's axes, the coordinates `lock` names come from
// `reference` and the others from `point` (0: x, y, z; 1: y, z; 2: x, z;
// 3: x, y; 4: z; 5: x; 6: y; other: none). Without a frame object the
// point comes back unchanged, reported.
void CameraZone_fn_vLockAxes(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out, uint32_t frame,
                             const MATH_tdst_Vector* point, const MATH_tdst_Vector* reference, int32_t lock);

// The sight `from` turned towards `to` along the great circle by the
// fraction (0..1); both unit vectors.
MATH_tdst_Vector Camera_TurnSightTowards(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to, float fraction);
// The focus offset the zone cameras look by: the last frame's focus
// blended towards `focus` over the zone's focus blend time since the
// change began (at once on a restart); the blend's end makes `focus` the
// last focus.
MATH_tdst_Vector Camera_BlendedFocus(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& focus, bool restart);
