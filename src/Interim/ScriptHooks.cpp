#include "Interim/ScriptHooks.h"

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

void EVE_EventRestoreTrackStates(EVE_Event*) { HOOK(EVE_EventRestoreTrackStates); }
void EVE_PlaySpecialEvent(EVE_Event*, EVE_TrackState*) { HOOK(EVE_PlaySpecialEvent); }
void EVE_PreallocSpecialEvent(EVE_Track*, EVE_TrackState*, uint16_t, OBJ_tdst_GameObject*) {
    HOOK(EVE_PreallocSpecialEvent);
}

std::vector<Interim_tdst_StoreCall> Interim_gst_StoreCalls;
namespace {
void Store(const char* name, EVE_Event* e, OBJ_tdst_GameObject* o) {
    Interim_Trace(name);
    Interim_gst_StoreCalls.push_back({name, e, o});
}
}  // namespace
void EVE_EventStoreAnimation(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreAnimation", e, o); }
void EVE_EventStoreSecondaryAction(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreSecondaryAction", e, o); }
void EVE_EventStoreFather(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreFather", e, o); }
void EVE_EventStoreShape(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreShape", e, o); }
void EVE_EventStoreModifier29(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreModifier29", e, o); }
void EVE_EventStoreScriptState(EVE_Event* e, OBJ_tdst_GameObject* o, EVE_Event*, uint64_t) {
    Store("EVE_EventStoreScriptState", e, o);
}
void EVE_EventStoreObjectRecord(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreObjectRecord", e, o); }
void EVE_EventStoreTrackStates(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreTrackStates", e, o); }
void EVE_EventStoreLink20(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreLink20", e, o); }
void EVE_EventStoreModifier31(EVE_Event* e, OBJ_tdst_GameObject* o) { Store("EVE_EventStoreModifier31", e, o); }
void EVE_EventResetAnim(EVE_Event* e) { Store("EVE_EventResetAnim", e, nullptr); }
void EVE_EventPlayAnim(EVE_Event* e, OBJ_tdst_GameObject* o, float) { Store("EVE_EventPlayAnim", e, o); }
