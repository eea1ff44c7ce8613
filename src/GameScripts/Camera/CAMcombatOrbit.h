#pragma once
// The combat orbit camera: while the player fights, the camera orbits a
// point above the followed actor at 8 plus the distance offset. The camera
// stick turns it round the actor and pulls it in and out; with the stick
// at rest the automatic framing (CAMautoFrame) turns and zooms it, and
// special moves cut to action shots (CAMactionShot). A view that stays
// blocked re-places it through the transition camera; when the fight ends
// it gives the camera back to the requested mode. Track function of the
// Camera model (track 2) and the two procedures only it uses; they take
// the camera object first. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr uint32_t Camera_C_Key_trk_CombatOrbit = 0x5500003eu;

// The base distance of the orbit (the Y of the offset (0, 8, 2)).
constexpr float Camera_C_CombatBaseDistance = 8.0f;
// A stick axis below this rests.
constexpr float Camera_C_CombatDeadZone = 0.3f;
// Distance offset units per real second at full vertical stick.
constexpr float Camera_C_CombatZoomSpeed = 5.0f;
// Seconds the orbit point's view of the camera may stay blocked.
constexpr float Camera_C_CombatBlockedDelay = 0.75f;
// Seconds after the last stick push that the player is still steering.
constexpr float Camera_C_CombatSteerHold = 7.0f;

int32_t Camera_trk_CombatOrbit();

// Follows a change of zone while the fight goes on: a zone of higher
// priority the actor is in, or the active zone chosen, becomes current
// when it asks for its alternative field of view.
void Camera_fn_CheckCombatZoneChange(OBJ_tdst_GameObject* camera);
// Sets the four wall flags from rays of length 8 + the least distance
// offset out of the actor anchor (raised by 2) along +x, -y, -x and +y.
void Camera_fn_ProbeWallsAroundTarget(OBJ_tdst_GameObject* camera);

// A stick axis in use (|v| at 0.3 or more).
bool Camera_CombatStickUsed(float v);
