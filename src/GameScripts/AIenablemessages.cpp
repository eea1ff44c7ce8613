/*
 * Switches on the running object's message box and ends the track in the same run.
 */
#include "GameScripts/AIenablemessages.h"

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

// Works on the context's current object, so that global must be set before the call, as it is for
// a running track.
int32_t AI_trk_EnableMessages() {
    AI_EvalFunc_MSGBoxEnable_C(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
