/*
 * Empties the running object's message box in a single run, with no delay and no resume point.
 */
#include "GameScripts/AIdrainmessages.h"

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

// The loop relies on each take lowering the count by one; a message is removed without its record
// being looked at.
int32_t AI_trk_DropMessages() {
    // The object is read once from the context, so the count and the take are sure to work on the
    // same box.
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    while (AI_EvalFunc_MSGCount_C(o) != 0) AI_EvalFunc_MSGTakeLast_C(o);
    // Reports the end of the track within the same run, so the node needs no resume label.
    return AI_C_CodeCompiledEnd;
}
