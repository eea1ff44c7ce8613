#include "Interim/ScriptFunctionHooks.h"

#include <cstdio>

#include "Libraries/AIinterp/Sources/AIengine.h"

#include "Interim/Trace.h"
#include "PCShell/PCtimer.h"

float Interim_gaf_GFXType25Args[4] = {};
uint32_t Interim_gul_GFXType25Calls = 0;

void AI_EvalFunc_GFXType25Create_C(float a, float b, float c, float d) {
    Interim_Trace("AI_EvalFunc_GFXType25Create_C");
    Interim_gaf_GFXType25Args[0] = a;
    Interim_gaf_GFXType25Args[1] = b;
    Interim_gaf_GFXType25Args[2] = c;
    Interim_gaf_GFXType25Args[3] = d;
    ++Interim_gul_GFXType25Calls;
}

AI_Node* AI_EvalFunc_NotBuiltYet(AI_Node* node) {
    const int index = node->w_Param;
    const int id = index >= 0 && index < AI_C_NbFunctions ? static_cast<int>(AI_gast_Functions[index].ul_Id) : -1;
    char message[64];
    std::snprintf(message, sizeof message, "script function %d is not built yet", id);
    AI_RunFail("Interim\\ScriptFunctionHooks", __LINE__, "0", message);
}
