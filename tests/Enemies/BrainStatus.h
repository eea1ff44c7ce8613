#pragma once
// An enemy brain set up to report a status value: ready to fight (a
// director, its trails available, in combat, standing) in an action of that
// bit and priority, and held by a block, so that its own status answer is
// the bit itself (512 for priority 80).

#include <cstdint>

#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace enemytest {

inline void SetBrainStatus(OBJ_tdst_GameObject* brain, OBJ_tdst_GameObject* director, int32_t bit,
                           int32_t priority = 0) {
    AI_Instance* i = AI_pst_GetInstance(brain);
    aivars::Ref(i, EnemyBrain_mk_Director) = plat::ToEngineAddress(director);
    aivars::Int(i, EnemyBrain_mi_TrailsAvailable) = 1;
    aivars::Int(i, EnemyBrain_mi_InCombat) = 1;
    aivars::Int(i, EnemyBrain_mi_BodyState) = 2;
    aivars::Int(i, EnemyBrain_mi_ActionBit) = bit;
    aivars::Int(i, EnemyBrain_mi_ActionPriority) = priority;
    aivars::Int(i, EnemyBrain_mi_ActionBlockHeld) = 1;
}

}  // namespace enemytest
