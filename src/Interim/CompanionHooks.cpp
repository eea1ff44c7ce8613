/*
 * Records the call with the companion under the procedure's name, then writes the answer kept
 * under that name to out, which must point to storage.
 */
#include "Interim/CompanionHooks.h"

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// ------------------------------------------------------------------ companion65
namespace {
int32_t Started(const char* name, OBJ_tdst_GameObject* companion) {
    Interim_StandInRecord(name, {Interim_StandInObject(companion)});
    return Interim_StandInAnswerInt(name, 0, 0);
}
}  // namespace

void Nalith_fn_bStartInteraction(OBJ_tdst_GameObject* companion, int32_t* out) {
    *out = Started("Nalith_fn_bStartInteraction", companion);
}
