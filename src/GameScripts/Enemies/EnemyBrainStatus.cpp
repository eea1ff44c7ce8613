#include "GameScripts/Enemies/EnemyBrainStatus.h"

#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"

namespace {

// Variables of the other models these getters read.
constexpr int32_t kOskarnBossStatus = 88;
constexpr int32_t kDrellKomodoState = 24;
constexpr int32_t kDrellKomodoFlags = 80;
constexpr int32_t kDrellBirdStatus = 176;

// Whether the running instance's buffer holds a word at the offset.
bool Fits(int32_t offset) {
    const AI_Instance* i = AI_gpst_CurrentInstance;
    if (!i || !i->pc_VarsBuffer || !i->pst_Model || !i->pst_Model->pst_VarSet) return false;
    return uint32_t(offset) + 4u <= i->pst_Model->pst_VarSet->ul_SizeBufferInit;
}

// The variable at an offset of the object's instance; 0 for an object
// without variables (or too few of them).
int32_t Read(int32_t offset) {
    return Fits(offset) ? ebd::Int(offset) : 0;
}

}  // namespace

void EnemyBrain_fn_iGetLife(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? ebd::Int(EnemyBrain_mi_KnockHits) + ebd::Int(EnemyBrain_mi_Life) : 0;
}

void Oskarn_Boss_fn_iGetStatus(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = Read(kOskarnBossStatus);
}

void DrellKomodo_fn_iGetStatus(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    switch (Read(kDrellKomodoState)) {
        case 7: *out = (Read(kDrellKomodoFlags) & 8) ? 128 : 2; break;
        case 8: *out = 4; break;
        case 9: *out = 64; break;
        default: *out = 0; break;
    }
}

void DrellBird_fn_iGetStatus(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = Read(kDrellBirdStatus);
}

void ActorDirector_fn_SetMode(OBJ_tdst_GameObject* o, int32_t value) {
    AI_ProcedureContext context(o);
    if (Fits(Spawner_mi_Activity)) ebd::Int(Spawner_mi_Activity) = value;
}
