/*
 * Puts a reference to one object, as an engine address, into the first free slot of another
 * object's variables and reports through *out whether it was stored.
 */
#include "GameScripts/Camera/CAMslotPair.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "Platform/Kernel/VirtualMemory.h"

void fn_RegisterInSlotPair(OBJ_tdst_GameObject* object, int32_t* out, OBJ_tdst_GameObject* other) {
    AI_ProcedureContext context(object);
    *out = 0;
    AI_Instance* self = object ? AI_pst_GetInstance(object) : nullptr;
    // The size asked for, 0x170, reaches to the end of the second slot.
    if (!AI_b_InstanceHasBlock(self, CAM_C_SlotPairSecond + 4)) return;
    for (int32_t offset : {CAM_C_SlotPairFirst, CAM_C_SlotPairSecond}) {
        uint32_t& slot = aivars::Ref(self, offset);
        // A main-actor reference whose actor is gone counts as empty.
        const bool empty = slot == 0 || ((slot == 1 || slot == 2) && !AI_MainActorObject(slot));
        if (!empty) continue;
        slot = other ? plat::ToEngineAddress(other) : 0u;
        *out = 1;
        return;
    }
}
