#include "GameScripts/EventChannels/ChannelShared.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

int32_t EventChannel_trk_Idle() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(o);
    AI_EvalFunc_AISortPrioritySet_C(o, EventChannel_C_ScriptOrder);
    return AI_C_CodeCompiledEnd;
}

int32_t EventChannel_trk_RaiseGameFlag1() {
    if (OBJ_tdst_GameObject* global = EventChannel_pst_Global()) Global_fn_ChangeGameFlags(global, 1, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t EventChannel_trk_SetChannelNumber8() {
    // The game state is looked up again after every world load, never kept
    // as an address across one.
    EventChannel_SetGameState(EventChannel_GameState_mi_ChannelNumber, 8);
    return AI_C_CodeCompiledEnd;
}
