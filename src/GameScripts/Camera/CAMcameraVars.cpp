/*
 * Turns kept references into live objects, script variables or function records, answering null as
 * soon as a check fails. Lookups by reference find the live object first and then share the size
 * test used for an object in hand, so both follow the same rules.
 */
#include "GameScripts/Camera/CAMcameraVars.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Platform/Kernel/VirtualMemory.h"

AI_Instance* CAM_pst_VarsOf(uint32_t reference, uint32_t bytes) {
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(reference);
    return o ? CAM_pst_OwnVars(o, bytes) : nullptr;
}

AI_Instance* CAM_pst_OwnVars(OBJ_tdst_GameObject* o, uint32_t bytes) {
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    // Each pointer is tested before the next is followed through it, down to the variable set
    // whose size is read below.
    if (!instance || !instance->pc_VarsBuffer || !instance->pst_Model || !instance->pst_Model->pst_VarSet) {
        return nullptr;
    }
    return instance->pst_Model->pst_VarSet->ul_SizeBufferInit >= bytes ? instance : nullptr;
}

OBJ_tdst_GameObject* CAM_pst_ObjectOf(uint32_t reference, uint32_t bytes) {
    return CAM_pst_VarsOf(reference, bytes) ? AI_pst_LiveObject(reference) : nullptr;
}

bool CAM_b_SameObject(uint32_t a, uint32_t b) { return AI_MainActorResolve(a) == AI_MainActorResolve(b); }

AI_Function* CAM_pst_FunctionRef(uint32_t value, uint32_t key) {
    // An unknown key resolves to itself; a file not loaded gives no address.
    if (value == key || value < plat::kEngineAddressBase || value == 0xFFFFFFFFu) return nullptr;
    return static_cast<AI_Function*>(plat::FromEngineAddress(value));
}

OBJ_tdst_GameObject* CAM_pst_ObjectRef(uint32_t value) { return AI_pst_LiveObject(value); }

int32_t CAM_i_FloatSwitch(float value) {
    // Written as a negated comparison so that NaN, which fails every comparison, also returns 0.
    // The limit is the largest float below 2^31, so the rounded value fits: 2.5 gives 3 and -2.5
    // gives -3.
    if (!(std::fabs(value) <= 2147483520.0f)) return 0;
    return static_cast<int32_t>(std::lround(value));
}
