/*
 * Turns a call of an unbuilt script function into a script failure that names its id.
 */
#include "Interim/ScriptFunctionHooks.h"

#include <cstdio>

#include "Libraries/AIinterp/Sources/AIengine.h"

AI_Node* AI_EvalFunc_NotBuiltYet(AI_Node* node) {
    const int index = node->w_Param;
    // An index outside the function table is reported as -1.
    const int id = index >= 0 && index < AI_C_NbFunctions ? static_cast<int>(AI_gast_Functions[index].ul_Id) : -1;
    char message[64];
    std::snprintf(message, sizeof message, "script function %d is not built yet", id);
    AI_RunFail("Interim\\ScriptFunctionHooks", __LINE__, "0", message);
}
