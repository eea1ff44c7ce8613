/*
 * Records level object calls and gives nothing back; no object is woken or struck by this code.
 */
#include "Interim/LevelHooks.h"

// ----
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// ------------------------------------------------------------------ hero55loco
void LevelObject_fn_Wake(OBJ_tdst_GameObject* object) {
    Interim_StandInRecord("LevelObject_fn_Wake", {Interim_StandInObject(object)});
}

// ------------------------------------------------------------------
void ObjectRegistry_fn_HitObjectsAlongPath(OBJ_tdst_GameObject* registry, const MATH_tdst_Vector* from,
                                           const MATH_tdst_Vector* to) {
    // The path is passed as six numbers after the registry, so both vectors must be valid during
    // the call.
    Interim_StandInRecord("ObjectRegistry_fn_HitObjectsAlongPath",
                          {Interim_StandInObject(registry), from->x, from->y, from->z, to->x, to->y, to->z});
}
