/*
 * Tries the zone's placement candidates in turn, notes which are usable and where each one puts
 * the camera, then runs the chosen one a final time so that the camera's variables hold its
 * result.
 */
#include "GameScripts/Camera/CAMtransitionPlacement.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraPlace.h"

using namespace camaccess;

void Camera_fn_ForcePlacementCandidate(OBJ_tdst_GameObject* camera, int32_t candidate, int32_t own_curve,
                                       int32_t store, int32_t* ok) {
    Camera_TryPlacementCandidate(camera, candidate, own_curve, store, true, ok);
}

void Camera_fn_iChooseZonePlacement(OBJ_tdst_GameObject* camera, int32_t* index) {
    *index = 0;
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    bool valid[Camera_C_PlacementCandidates] = {};
    MATH_tdst_Vector place[Camera_C_PlacementCandidates] = {};
    bool any = false;
    for (int32_t i = 0; i < Camera_C_PlacementCandidates; ++i) {
        int32_t usable = 0;
        Camera_fn_bTryPlacement(camera, i, 0, 1, &usable);
        valid[i] = usable != 0;
        place[i] = Vec(cam, Camera_mv_Position);
        any = any || valid[i];
    }
    // With no usable candidate the forced pass runs from 0 upwards and the first one that reports
    // success is kept, its stored values already in place. If none does, *index stays 0.
    if (!any) {
        for (int32_t i = 0; i < Camera_C_PlacementCandidates; ++i) {
            int32_t ok = 0;
            Camera_fn_ForcePlacementCandidate(camera, i, 0, 1, &ok);
            if (ok) {
                *index = i;
                return;
            }
        }
        return;
    }
    // The short way: heights do not count.
    const MATH_tdst_Vector here = PositionOf(camera);
    // -1 marks that nothing is chosen yet, so the first valid candidate is taken whatever its
    // distance.
    int32_t best = -1;
    float nearest = 0.0f;
    for (int32_t i = 0; i < Camera_C_PlacementCandidates; ++i) {
        if (!valid[i]) continue;
        const float d = DistanceXY(here, place[i]);
        if (best < 0 || d < nearest) {
            best = i;
            nearest = d;
        }
    }
    int32_t usable = 0;
    // Each storing try writes the same camera variables, so after the loop they reflect the later
    // tries. With best 2, the tries of 3 to 7 came after it, hence the repeat.
    Camera_fn_bTryPlacement(camera, best, 0, 1, &usable);
    *index = best;
}
