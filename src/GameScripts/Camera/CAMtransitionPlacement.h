#pragma once
// Where the transition camera puts the view in a zone when it goes the
// short way: the free placement candidate nearest to the camera, or, when
// every candidate is blocked, the first one pulled in front of its
// obstacle. Procedures of the Camera model: the camera object first,
// results through the last pointer. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// *index: the candidate (0-7) taken; mv_Position and mf_DistanceOffset are
// that candidate's afterwards. Valid candidates are compared by horizontal
// distance from the camera, ties to the lower index; with none valid,
// candidate 0 forced.
void Camera_fn_iChooseZonePlacement(OBJ_tdst_GameObject* camera, int32_t* index);
// Candidate i as fn_bTryPlacement tries it (own_curve 0 the zone's curve,
// 1 the camera's), except that a hit never fails it: with `store` the
// distance offset becomes the hit's horizontal distance less the radius and
// the base distance, without lower bound. *ok 1.
void Camera_fn_ForcePlacementCandidate(OBJ_tdst_GameObject* camera, int32_t candidate, int32_t own_curve,
                                       int32_t store, int32_t* ok);
