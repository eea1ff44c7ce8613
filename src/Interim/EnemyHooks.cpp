#include "Interim/EnemyHooks.h"

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// ---------------------------------------------------------------- herotrans54
void Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                                  int32_t group, OBJ_tdst_GameObject* searcher,
                                                  OBJ_tdst_GameObject* excluded, const MATH_tdst_Vector* direction,
                                                  float angle, float range, int32_t mode) {
    Interim_StandInRecord("Actor_Manager_fno_GetBestActorForMultiTarget",
                          {Interim_StandInObject(manager), double(group), Interim_StandInObject(searcher),
                           Interim_StandInObject(excluded), direction->x, direction->y, direction->z, angle, range,
                           double(mode)});
    *out = Interim_StandInAnswerObject("Actor_Manager_fno_GetBestActorForMultiTarget", 0);
}

// ------------------------------------------------------------------ heromove54
void Actor_Manager_fn_oGetNearestActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out, int32_t group,
                                       OBJ_tdst_GameObject* actor, float range) {
    Interim_StandInRecord("Actor_Manager_fn_oGetNearestActor",
                          {Interim_StandInObject(manager), double(group), Interim_StandInObject(actor), range});
    *out = Interim_StandInAnswerObject("Actor_Manager_fn_oGetNearestActor", 0);
}

// ------------------------------------------------------------------ enemy59a
void EnemyBrain_fn_StartPush(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* direction, float duration,
                             float speed) {
    Interim_StandInRecord("EnemyBrain_fn_StartPush", {Interim_StandInObject(enemy), direction->x, direction->y,
                                                      direction->z, duration, speed});
}
