#include "GameScripts/Enemies/EnemyBrainWeapons.h"

#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "Interim/EnemyHooks.h"

using ebd::Elem;
using ebd::Int;

namespace {

constexpr int32_t kSlots = 3;

bool Enter() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize); }
bool SlotPresent(int32_t i) { return Elem<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, i) != 0; }

}  // namespace

void EnemyBrain_fn_ClearHitHistory(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    for (int32_t i = 0; i < EnemyBrain_C_HitHistorySize; ++i) Elem<uint32_t>(EnemyBrain_ai_HitHistory_Data, i) = 0;
}

void EnemyBrain_fn_ClearContactList(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    for (int32_t i = 0; i < EnemyBrain_C_ContactListSize; ++i) Elem<uint32_t>(EnemyBrain_ai_ContactList_Data, i) = 0;
}

void EnemyBrain_fn_ClearWeaponActive(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    for (int32_t i = 0; i < kSlots; ++i)
        if (SlotPresent(i)) Elem<int32_t>(EnemyBrain_mab_WeaponActive_Data, i) = 0;
}

void EnemyBrain_fn_SetWeaponSlotsActive(OBJ_tdst_GameObject* o, int32_t on) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mb_DebugChecks) || !Int(EnemyBrain_mb_Hurtable)) return;
    for (int32_t i = 0; i < kSlots; ++i)
        if (SlotPresent(i)) EnemyBrain_fn_SetWeaponSlotMode(o, i, on ? 1 : 2);
}
