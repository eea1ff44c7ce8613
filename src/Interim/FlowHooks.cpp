#include "Interim/FlowHooks.h"

void Global_fn_OpenInterfaceMenu(OBJ_tdst_GameObject* global) {
    Interim_StandInRecord("Global_fn_OpenInterfaceMenu", {Interim_StandInObject(global)});
}

void VCR_Manager_fn_StartRewind(OBJ_tdst_GameObject* manager, int32_t* started, float max_seconds, int32_t value1,
                                int32_t value2) {
    Interim_StandInRecord("VCR_Manager_fn_StartRewind", {Interim_StandInObject(manager), max_seconds, double(value1),
                                                          double(value2)});
    *started = Interim_StandInAnswerInt("VCR_Manager_fn_StartRewind", 0);
}
