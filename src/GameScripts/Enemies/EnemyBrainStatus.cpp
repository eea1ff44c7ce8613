/*
 * Answers questions about an actor by reading words of its script variables at fixed byte offsets,
 * and stores a few such words. Nearly every function first enters a procedure context on the
 * object it is given, so that the reads through the running instance reach that object's
 * variables. Most getters then check the size of the variable buffer and give 0 when the object
 * belongs to a smaller model; the setters leave such an object untouched. Results go out through
 * the pointer argument.
 */
#include "GameScripts/Enemies/EnemyBrainStatus.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"

namespace {

// Variables of the other models these getters read.
constexpr int32_t kOskarnBossStatus = 88;
constexpr int32_t kDrellKomodoState = 24;
constexpr int32_t kDrellKomodoFlags = 80;
constexpr int32_t kDrellBirdStatus = 176;
constexpr int32_t kDrellBirdLife = 76;

// Whether the running instance's buffer holds a word at the offset.
bool Fits(int32_t offset) {
    const AI_Instance* i = AI_gpst_CurrentInstance;
    if (!i || !i->pc_VarsBuffer || !i->pst_Model || !i->pst_Model->pst_VarSet) return false;
    // The whole four-byte word has to lie inside the buffer: the life at offset 76 needs a buffer
    // of at least 80 bytes.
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
    // State 7 is the only one that looks at the flags: with bit 8 set it reports 128, without it
    // 2. An object without these variables reads as state 0 and so reports 0.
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

void EnemyBrain_fn_iGetStatusValue(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize)) return;
    const int32_t s = ebd::Int(EnemyBrain_mi_ActionBit);
    // The order of the tests decides. An action bit of 256 with no block held gives 2 even at
    // priority 80; with the block held, the same bit at priority 80 gives 512, and at another
    // priority 256 itself.
    if (AI_MainActorResolve(ebd::Ref(EnemyBrain_mk_Director)) == 0 || ebd::Int(EnemyBrain_mi_TrailsAvailable) == 0 ||
        ebd::Int(EnemyBrain_mi_InCombat) == 0 || ebd::Int(EnemyBrain_mi_BodyState) != 2) {
        *out = 64;
    } else if (s == 256 && ebd::Int(EnemyBrain_mi_ActionBlockHeld) == 0) {
        *out = 2;
    } else if (s != 512 && ebd::Int(EnemyBrain_mi_ActionPriority) == 80) {
        *out = 512;
    } else {
        *out = s;
    }
}

void ActorDirector_fn_SetMode(OBJ_tdst_GameObject* o, int32_t value) {
    AI_ProcedureContext context(o);
    // An object whose buffer ends before this word is left as it is, and the getter below then
    // reports 0 for it.
    if (Fits(Spawner_mi_Activity)) ebd::Int(Spawner_mi_Activity) = value;
}

void Spawner_fn_iGetMode(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = Read(Spawner_mi_Activity);
}

// ------------------------------------------------------------------
namespace {

// An enemy-brain variable of the object, 0 for an object of a smaller model.
int32_t BrainInt(int32_t offset) {
    // The whole enemy block is required, not just the one word, because in a smaller model the
    // same offset could belong to a different variable.
    return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize) ? ebd::Int(offset) : 0;
}

}  // namespace

void EnemyBrain_fn_iGetMainLife(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = BrainInt(EnemyBrain_mi_Life);
}

void EnemyBrain_fn_iGetTargetSelectMode(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = BrainInt(EnemyBrain_mi_TargetSelectMode);
}

void EnemyBrain_fn_iGetSpecialMode(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = BrainInt(EnemyBrain_mi_SpecialMode);
}

void EnemyBrain_fn_bIsActionBlockHeld(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = BrainInt(EnemyBrain_mi_ActionBlockHeld);
}

void EnemyBrain_fn_bAlwaysTrue(OBJ_tdst_GameObject*, int32_t* out) { *out = 1; }

void EnemyBrain_fn_bIsAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t wanted) {
    AI_ProcedureContext context(o);
    // With the alternative set, a current action of 244 becomes 94 and matches a wanted 94. The
    // wanted number is not shifted, so callers pass the base number.
    if (BrainInt(EnemyBrain_mi_AltActionSet) && (current == 113 || current == 114 || current >= 150)) current -= 150;
    *out = current == wanted ? 1 : 0;
}

void EnemyBrain_fn_bBackLedgeTest(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    const bool gate = BrainInt(EnemyBrain_mi_FallAheadGate) != 0;
    const int32_t priority = BrainInt(EnemyBrain_mi_ActionPriority);
    // The gate is needed either way. With the sense bit set, every priority but 13 passes; without
    // it, only priority 14 does, and only while the current action is not 6.
    if (BrainInt(EnemyBrain_mi_SenseFlags) & 0x800000) {
        *out = gate && priority != 13;
    } else {
        *out = gate && priority == 14 && AI_EvalFunc_ACTCurrentActionGet_C(o) != 6;
    }
}

void EnemyBrain_fn_ClearFlag(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize)) ebd::Int(EnemyBrain_mi_ClearedFlag) = 0;
}

void EnemyBrain_fn_bDirectorHasOthers(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    // An object of a smaller model reads as flags 0 and leaves here, before its director reference
    // is read.
    if (!(BrainInt(EnemyBrain_mi_ModelFlags) & 0x2000000)) return;
    OBJ_tdst_GameObject* director = ebd::Live(ebd::Ref(EnemyBrain_mk_Director));
    if (!director) return;
    // The count includes this enemy, so 1 means it is alone; without an answer the 0 also gives no
    // others.
    int32_t remaining = 0;
    ActorDirector_fn_iGetRemainingCount(director, &remaining);
    *out = remaining > 1 ? 1 : 0;
}

// Not-a-number and infinite values give 0, and the clamp keeps the conversion inside the range of
// a 32-bit integer. A life of 2.5 gives 2, and 3.5 gives 4.
void DrellBird_fn_iGetLife(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    if (!Fits(kDrellBirdLife)) {
        *out = 0;
        return;
    }
    // The default rounding mode sends halves to the even neighbour.
    const float life = ebd::Float(kDrellBirdLife);
    *out = std::isfinite(life) ? static_cast<int32_t>(std::nearbyint(std::clamp(life, -2.0e9f, 2.0e9f))) : 0;
}

// ------------------------------------------------------------------
void EnemyBrain_fn_bWantsCombatMusic(OBJ_tdst_GameObject* o, int32_t* out) {
    *out = 0;
    {
        // The inner scope closes the context before the engagement test is called; the reads after
        // it therefore go through the object's instance explicitly.
        AI_ProcedureContext context(o);
        if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize) || ebd::Int(EnemyBrain_mb_Dead))
            return;
    }
    AI_Instance* instance = AI_pst_GetInstance(o);
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(aivars::Ref(instance, EnemyBrain_mo_Target));
    EnemyBrain_fn_bCanEngage(o, out, target, aivars::Int(instance, EnemyBrain_mi_LayoutSlot));
}

void EnemyBrain_fn_SetSpawnValues(OBJ_tdst_GameObject* o, float a, float b) {
    AI_ProcedureContext context(o);
    if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize)) return;
    ebd::Float(EnemyBrain_mf_NodeBandLow) = a;
    ebd::Float(EnemyBrain_mf_NodeBandHigh) = b;
}
