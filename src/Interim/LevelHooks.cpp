#include "Interim/LevelHooks.h"


// ---- heropad54
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

void ObjectRegistry_fn_oFindBest(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject** best, int32_t filters,
                                 int32_t kind, const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction,
                                 float distance, float cosine, float height_min, float height_max) {
    Interim_StandInRecord("ObjectRegistry_fn_oFindBest",
                          {Interim_StandInObject(registry), double(filters), double(kind), position->x, position->y,
                           position->z, direction->x, direction->y, direction->z, distance, cosine, height_min,
                           height_max});
    *best = Interim_StandInAnswerObject("ObjectRegistry_fn_oFindBest", 0);
}

void LevelObject_fn_fGetObjectState(OBJ_tdst_GameObject* object, float* state) {
    Interim_StandInRecord("LevelObject_fn_fGetObjectState", {Interim_StandInObject(object)});
    *state = Interim_StandInAnswerFloat("LevelObject_fn_fGetObjectState", 0);
}
