#include "Interim/EnemyHooks.h"

void Actor_Manager_fn_AddActor(OBJ_tdst_GameObject* manager, int32_t group, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("Actor_Manager_fn_AddActor",
                          {Interim_StandInObject(manager), double(group), Interim_StandInObject(actor)});
}
