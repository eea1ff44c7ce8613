#include "Interim/LevelHooks.h"

// ----
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

void LevelObject_fn_fGetObjectState(OBJ_tdst_GameObject* object, float* state) {
    Interim_StandInRecord("LevelObject_fn_fGetObjectState", {Interim_StandInObject(object)});
    *state = Interim_StandInAnswerFloat("LevelObject_fn_fGetObjectState", 0);
}

// ------------------------------------------------------------------
void LevelObject_fn_fTakeReserve(OBJ_tdst_GameObject* source, float* taken, float amount) {
    Interim_StandInRecord("LevelObject_fn_fTakeReserve", {Interim_StandInObject(source), amount});
    *taken = Interim_StandInAnswerFloat("LevelObject_fn_fTakeReserve", 0);
}

void LevelObject_fn_fGetReserve(OBJ_tdst_GameObject* source, float* reserve) {
    Interim_StandInRecord("LevelObject_fn_fGetReserve", {Interim_StandInObject(source)});
    *reserve = Interim_StandInAnswerFloat("LevelObject_fn_fGetReserve", 0);
}

// ------------------------------------------------------------------ hero55loco
void LevelObject_fn_Wake(OBJ_tdst_GameObject* object) {
    Interim_StandInRecord("LevelObject_fn_Wake", {Interim_StandInObject(object)});
}

// ------------------------------------------------------------------
void ObjectRegistry_fn_HitObjectsAlongPath(OBJ_tdst_GameObject* registry, const MATH_tdst_Vector* from,
                                           const MATH_tdst_Vector* to) {
    Interim_StandInRecord("ObjectRegistry_fn_HitObjectsAlongPath",
                          {Interim_StandInObject(registry), from->x, from->y, from->z, to->x, to->y, to->z});
}
