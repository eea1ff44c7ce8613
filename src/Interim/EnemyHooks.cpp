/*
 * Records the object, the current action and the mode; neither number affects the answer, which
 * falls back to -1.
 */
#include "Interim/EnemyHooks.h"

// ------------------------------------------------------------------ the engagement track
void EnemyBrain_fn_iChooseNextAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t mode) {
    Interim_StandInRecord("EnemyBrain_fn_iChooseNextAction", {Interim_StandInObject(o), double(current), double(mode)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_iChooseNextAction", 0, -1);
}
