#pragma once
// The hero's three weapon hit-zone switches as the fighting code leaves
// them (ab_WeaponActive): tests arm them all, run the code, and count how
// many are still on.

#include <cstdint>

#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"

namespace heroslots {

inline int32_t* WeaponSlots(OBJ_tdst_GameObject* hero) {
    AI_Instance* instance = AI_pst_GetInstance(hero);
    return reinterpret_cast<int32_t*>(instance->pc_VarsBuffer + Tarvo_ab_WeaponActive_Data);
}
// Every slot on, as after a swing.
inline void ArmWeaponSlots(OBJ_tdst_GameObject* hero) {
    for (int i = 0; i < 3; ++i) WeaponSlots(hero)[i] = 1;
}
inline int WeaponSlotsOn(OBJ_tdst_GameObject* hero) {
    int on = 0;
    for (int i = 0; i < 3; ++i) on += WeaponSlots(hero)[i] != 0;
    return on;
}

}  // namespace heroslots
