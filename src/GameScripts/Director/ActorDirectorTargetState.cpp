#include "GameScripts/Director/ActorDirectorTargetState.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"

using namespace enemybrain;

namespace {

constexpr uint32_t kBlockNeeded = ActorDirector_mk_Targets + 4 * ActorDirector_C_Targets;

// The state word the director keeps for the target, 0 when the target is
// none of its two.
int32_t TargetWord(OBJ_tdst_GameObject* target) {
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!target || !AI_b_InstanceHasBlock(self, kBlockNeeded)) return 0;
    for (int32_t i = 0; i < ActorDirector_C_Targets; ++i) {
        const uint32_t held = Elem<uint32_t>(self, ActorDirector_mk_Targets, i);
        if (held && AI_pst_LiveObject(held) == target) return Elem<int32_t>(self, ActorDirector_mi_TargetCellValue, i);
    }
    return 0;
}

}  // namespace

void ActorDirector_fn_bIsTargetReserved(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    const int32_t word = TargetWord(target);
    *out = (word & 0x18) == 0x18 || word == 16 ? 1 : 0;
}

void ActorDirector_fn_bIsTargetLocked(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(director);
    // The word is read all the same; no state of it locks a target.
    static_cast<void>(TargetWord(target));
    *out = 0;
}
