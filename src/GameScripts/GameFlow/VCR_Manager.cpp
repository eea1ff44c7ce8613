#include "GameScripts/GameFlow/VCR_Manager.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "Interim/DirectorHooks.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kDirectorKey = 0x08002717u;

// Below this much lock the hero may rewind already, while the recorder is
// still emptied.
constexpr float kLockedAbove = 0.2f;
// More than the recorder ever keeps: spending it empties the recorder.
constexpr float kSpendAll = 15.0f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kDirectorKey},
};
enum { kRefPlayer, kRefDirector, kRefCount };

AI_tdst_RefCache<kRefCount> g_proc{kRefs, {}};
uint32_t g_proc_stamp = ~0u;

AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    if (!self || !self->pc_VarsBuffer || !self->pst_Model || !self->pst_Model->pst_VarSet ||
        self->pst_Model->pst_VarSet->ul_SizeBufferInit < VCR_Manager_C_BufferSize) {
        return nullptr;
    }
    return self;
}

float& Lock(AI_Instance* self) {
    return *reinterpret_cast<float*>(self->pc_VarsBuffer + VCR_Manager_mf_RewindLock);
}

void CancelPlayerTimeEffects() {
    if (OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_proc.aul_Values[kRefPlayer])) {
        Tarvo_fn_CancelTimeEffects(player, 0);
    }
}

}  // namespace

int32_t VCR_Manager_trk_UpdateLock() {
    VCR_Manager_fn_UpdateRewindLock(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

void VCR_Manager_fn_bIsRewindLocked(OBJ_tdst_GameObject* manager, int32_t* locked) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    *locked = 0;
    AI_Instance* self = Self(manager);
    if (self && Lock(self) > kLockedAbove) {
        *locked = 1;
        return;
    }
    if (OBJ_tdst_GameObject* director = AI_pst_LiveObject(g_proc.aul_Values[kRefDirector])) {
        ActorDirector_fn_bIsActionBlocked(director, locked);
    }
}

void VCR_Manager_fn_SetRewindLock(OBJ_tdst_GameObject* manager, float seconds) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    CancelPlayerTimeEffects();
    AI_Instance* self = Self(manager);
    if (!self) return;
    if (seconds < 0.0f) AI_DiagError("AI VCR Error: NO Negative time available");
    Lock(self) = seconds;
}

void VCR_Manager_fn_RaiseRewindLock(OBJ_tdst_GameObject* manager, float seconds) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    CancelPlayerTimeEffects();
    AI_Instance* self = Self(manager);
    if (!self || seconds == 0.0f || !(seconds > Lock(self))) return;
    Lock(self) = seconds;
    AI_EvalFunc_VCRRecordedTimeSpend_C(kSpendAll);
}

void VCR_Manager_fn_UpdateRewindLock(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* self = Self(manager);
    if (!self || !(Lock(self) > 0.0f)) return;
    float lock = Lock(self) - AI_EvalFunc_TIMEFrameGet_C();
    if (lock < 0.0f) lock = 0.0f;
    Lock(self) = lock;
    if (lock > 0.0f) AI_EvalFunc_VCRRecordedTimeSpend_C(kSpendAll);
}
