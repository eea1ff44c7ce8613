#include "Interim/DirectorHooks.h"

void ActorDirector_fn_bAddActor(OBJ_tdst_GameObject* director, int32_t* added, int32_t type,
                                OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("ActorDirector_fn_bAddActor",
                          {Interim_StandInObject(director), double(type), Interim_StandInObject(actor)});
    *added = Interim_StandInAnswerInt("ActorDirector_fn_bAddActor", 0);
}
