#pragma once
// The camera's own view of the camera zones: the zone it follows, up to
// eight zones it is in or uses, the last ten zones it followed (oldest
// first), the zone it cut away from and the actor it follows; and the change
// of zone, a cut or a hand-over to the zone switcher. Zone and actor
// arguments are references as the scripts keep them; a kept zone that no
// longer names a loaded object counts as none. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Changes zone: a cut when the old zone's relation to the new one is 1 or
// the change is forced, else (or without an old zone) the zone switcher.
void Camera_fn_ChangeZone(OBJ_tdst_GameObject* camera, uint32_t new_zone, uint32_t old_zone, int32_t forced);
void Camera_fn_SetCurrentZone(OBJ_tdst_GameObject* camera, uint32_t zone);
// Appends to the history; the eleventh zone drops the oldest.
void Camera_fn_PushZoneHistory(OBJ_tdst_GameObject* camera, uint32_t zone);
// Takes the zone's first history entry out.
void Camera_fn_ForgetZone(OBJ_tdst_GameObject* camera, uint32_t zone);
// Forgets the zone as the current, alternative and cut-from zone (all
// non-zero) and as an active zone (its first entry only).
void Camera_fn_RemoveZoneReferences(OBJ_tdst_GameObject* camera, uint32_t zone, int32_t all);
// *added 1 when the zone joined the active zones; 0 for the current zone, one
// already there, or when all eight are used.
void Camera_fn_AddActiveZone(OBJ_tdst_GameObject* camera, uint32_t zone, int32_t* added);
void Camera_fn_bHasActiveZone(OBJ_tdst_GameObject* camera, int32_t* result);
void Camera_fn_SetFollowedActor(OBJ_tdst_GameObject* camera, uint32_t actor);
