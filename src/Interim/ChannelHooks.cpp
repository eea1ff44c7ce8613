#include "Interim/ChannelHooks.h"

// ------------------------------------------------------------------
void EventChannel_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy, uint32_t model) {
    Interim_StandInRecord("EventChannel_fn_bIsBusy", {Interim_StandInObject(channel), double(model)});
    *busy = Interim_StandInAnswerInt("EventChannel_fn_bIsBusy", 0);
}
