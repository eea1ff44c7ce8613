/*
 * Tells whether an object runs this brain by comparing the engine address of its AI model with two
 * cached key lookups, which are refreshed before the comparison.
 */
#include "GameScripts/Enemies/EnemyBrainIdentity.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

const AI_tdst_KeyRef kRefs[2] = {
    {AI_REF_Model, EnemyBrain_C_ModelKey},
    {AI_REF_Model, EnemyBrain_C_ModelKeyOther},
};
AI_tdst_RefCache<2> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

}  // namespace

bool EnemyBrain_IsBrainObject(const OBJ_tdst_GameObject* o) {
    const AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    if (!instance || !instance->pst_Model) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    const uint32_t model = plat::ToEngineAddress(instance->pst_Model);
    // A key the load did not know resolves to itself, which names nothing.
    for (int i = 0; i < 2; ++i) {
        const uint32_t cached = g_refs.aul_Values[i];
        // Both the unresolved-key test and the address floor come before the match, so a leftover
        // key or a small number cannot pass for a model.
        if (cached != kRefs[i].ul_Key && cached >= plat::kEngineAddressBase && cached == model) return true;
    }
    return false;
}
