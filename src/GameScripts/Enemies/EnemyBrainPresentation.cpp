#include "GameScripts/Enemies/EnemyBrainPresentation.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"

using namespace enemybrain;

namespace {

enum : int { kPlayer, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {{AI_REF_GameObject, EnemyBrain_C_Obj_Player}};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The player's effect object, which the death palette effect is given; null
// without a player of the hero's model.
OBJ_tdst_GameObject* PlayerEffectObject() {
    AI_Instance* player = CachedInstance(g_refs.aul_Values[kPlayer]);
    if (!player || !AI_b_InstanceHasBlock(player, Tarvo_C_VarBufferSize)) return nullptr;
    return AI_pst_LiveObject(Var<uint32_t>(player, Tarvo_mo_SecondWeapon));
}

void Kill(OBJ_tdst_GameObject* o, bool soft) {
    AI_ProcedureContext context(o);
    if (!HasVarsOfSize(EnemyBrain_C_VarBufferSize)) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (Float(EnemyBrain_mf_AltBodyEffects) > 0.0f && Int(EnemyBrain_mi_PaletteFx)) {
        if (OBJ_tdst_GameObject* pelvis = AI_pst_LiveObject(Ref(EnemyBrain_mk_Pelvis))) {
            if (soft) AI_EvalFunc_MDFPaletteFxFlagsSet_C(pelvis, 0, 2, 1);
            AI_EvalFunc_MDFPaletteFxTrigger_C(pelvis, 0, 0);
            if (!soft) AI_EvalFunc_MDFPaletteFxObjectSet_C(pelvis, 0, 0, PlayerEffectObject());
        }
    }
    EnemyBrain_fn_StartTrailFades(o);
    Int(EnemyBrain_mi_Life) = 0;
    Int(EnemyBrain_mi_LifeReserve) = 0;
}

}  // namespace

void EnemyBrain_fn_KillPaletteEffects(OBJ_tdst_GameObject* o) { Kill(o, false); }

void EnemyBrain_fn_KillPaletteEffectsSoft(OBJ_tdst_GameObject* o) { Kill(o, true); }
