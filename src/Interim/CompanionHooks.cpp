#include "Interim/CompanionHooks.h"

// ------------------------------------------------------------------ director66
void Nalith_fn_ForgetActor(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("Nalith_fn_ForgetActor", {Interim_StandInObject(companion), Interim_StandInObject(actor)});
}
