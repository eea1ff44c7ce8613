/*
 * Makes an enemy's weapon objects on its bones, hides or destroys them, switches their trails,
 * deals body blows and takes the enemy out of its managers. The procedures that work on the
 * enemy's variables open a context on it and then call Enter, which checks the variable buffer and
 * refreshes the shared references. The weapon slots link the parts: drawing fills them, putting
 * away reads and empties them. Removal runs through the spawner notice, the grid cell and the
 * weapons before the director and registry entries, and drops the target last because the director
 * step still needs it.
 */
#include "GameScripts/Enemies/EnemyBrainArms.h"

#include <algorithm>

#include "GameScripts/Director/Spawner.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainIdentity.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

// Also the number of trail slots, so the weapon and trail arrays share the index range 0 to 2.
constexpr int32_t kChannels = 3;
// The body list keeps the first 25 bodies collected.
constexpr int32_t kBodyListSize = 25;

// The enumerators index both kRefs and the cached values, so a new reference must take the same
// place in the two lists.
enum : int { kGameState, kDirector, kRegistry, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Call it after the procedure context is opened, because the size test reads the running instance.
// On false the cache is left as it was and the caller must return without touching the enemy's
// variables.
bool Enter() {
    if (!HasVarsOfSize(EnemyBrain_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

OBJ_tdst_GameObject* Me() { return AI_pst_LiveObject(Ref(EnemyBrain_mo_Me)); }
OBJ_tdst_GameObject* Director() { return AI_pst_LiveObject(g_refs.aul_Values[kDirector]); }
uint32_t& Slot(int32_t i) { return Elem<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, i); }

// The game state's flag at the offset (0 without a game state).
int32_t GameStateFlag(int32_t offset) {
    // The flag lies in the game state's instance, not the enemy's, hence the separate instance
    // argument to Var.
    AI_Instance* gs = CachedInstance(g_refs.aul_Values[kGameState]);
    return gs ? Var<int32_t>(gs, offset) : 0;
}

void ClearDirectorSlots() {
    if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_ClearAttackerSlots(director, Me());
}

// Makes the weapon of one channel on its bone.
void MakeWeapon(OBJ_tdst_GameObject* template_object, int32_t i) {
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(AI_gpst_CurrentGameObject,
                                                                Elem<int32_t>(EnemyBrain_mai_WeaponBones_Data, i));
    if (!bone) {
        // Nothing to hang it on: the channel stays empty.
        AI_DiagError("Shape Channel is not set");
        return;
    }
    OBJ_tdst_GameObject* me = Me();
    MATH_tdst_Vector at = Position(bone);
    OBJ_tdst_GameObject* weapon = AI_EvalFunc_OBJCreateCopy_C(template_object, &at, me);
    if (!weapon) return;
    // Stored as soon as the copy exists, so that DrawWeapons and PutAwayWeapons find the weapon
    // from here on.
    Slot(i) = RefOf(weapon);
    AI_EvalFunc_OBJPosSet_C(weapon, &at);
    // The previous collision position gets the same point as the current one, so the new weapon
    // starts without a distance between the two.
    AI_EvalFunc_COLPrevMatrixPosSet_C(weapon, &at);
    if (me) AI_EvalFunc_OBJWorldCopy_C(weapon, me);
    AI_EvalFunc_OBJWorldReset_C(weapon);
    MATH_tdst_Vector x{}, z{};
    AI_EvalFunc_OBJAxisXGet_C(bone, &x);
    AI_EvalFunc_OBJAxisZGet_C(bone, &z);
    // The weapon takes the bone's X and Z axes before it is attached, so it starts lined up with
    // the bone that carries it.
    AI_EvalFunc_OBJBankingSightSet_C(weapon, &x, &z);
    AI_EvalFunc_OBJFatherSet_C(weapon, bone);
    AI_EvalFunc_COLZDEActiveSet_C(weapon, 0, 8);
    // This is the flag PutAwayWeapons sets to hide a weapon; a new one starts with it cleared.
    AI_EvalFunc_OBJStatusFlag200000Set_C(weapon, 0);
    if (Int(EnemyBrain_mb_DebugChecks)) AI_EvalFunc_MDFMotionTrailActivate_C(weapon, 0, 0);
}

}  // namespace

void EnemyBrain_fn_DrawWeapons(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // PutAwayWeapons does nothing while this is 0. It is set before the loop, so it holds even
    // when no channel has a template.
    Int(EnemyBrain_mb_Hurtable) = 1;
    for (int32_t i = 0; i < kChannels; ++i) {
        OBJ_tdst_GameObject* template_object = AI_pst_LiveObject(Elem<uint32_t>(EnemyBrain_mao_WeaponTemplates_Data, i));
        // A slot whose reference no longer leads to a live object counts as empty, and its weapon
        // is made again.
        if (!template_object || AI_pst_LiveObject(Slot(i))) continue;
        MakeWeapon(template_object, i);
    }
}

void EnemyBrain_fn_PutAwayWeapons(OBJ_tdst_GameObject* o, int32_t destroy) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mb_Hurtable)) return;
    for (int32_t i = 0; i < kChannels; ++i) {
        OBJ_tdst_GameObject* weapon = AI_pst_LiveObject(Slot(i));
        if (!weapon) continue;
        // Cleared for hidden and destroyed weapons alike.
        Elem<int32_t>(EnemyBrain_mab_WeaponActive_Data, i) = 0;
        if (destroy) {
            AI_DiagError("Destroy Weapon");
            AI_EvalFunc_OBJFatherSet_C(weapon, nullptr);
            // The slot is emptied before the object goes, so that no word
            // names a destroyed weapon.
            Slot(i) = 0;
            // A hold ends the procedure with the drawn flag still set, so a later call gets past
            // the test at the top and goes on with the remaining channels; the slot just emptied
            // is skipped then.
            if (AI_EvalFunc_OBJDestroy_C(weapon) == AI_C_CodeHold) return;
        } else {
            AI_DiagError("Hide Weapon");
            AI_EvalFunc_OBJStatusFlag200000Set_C(weapon, 1);
        }
    }
    // Hiding leaves the flag set, so that weapons hidden first can still be destroyed by a later
    // call, such as the one from Unregister.
    if (destroy) Int(EnemyBrain_mb_Hurtable) = 0;
}

void EnemyBrain_fn_iGetWeaponChannel(OBJ_tdst_GameObject* o, int32_t* out, int32_t bone) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!Enter()) return;
    for (int32_t i = 0; i < kChannels; ++i) {
        // The first channel with that bone wins. The message below is reached when no channel has
        // it, and the answer stays -1.
        if (Elem<int32_t>(EnemyBrain_mai_WeaponBones_Data, i) == bone) {
            *out = i;
            return;
        }
    }
    AI_DiagError("AI Error: Enemy is trying to use a invalid Weapon channel");
}

void EnemyBrain_fn_bHitBodiesAround(OBJ_tdst_GameObject* o, int32_t* out, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter() || !object) return;
    uint32_t found[AI_C_MaxCollected] = {};
    // Zone 2, the zone test, every custom bit accepted.
    const int32_t got = AI_EvalFunc_COLObjectsCollect_C(object, found, 2, 2, 0, 0, 11);
    if (got <= 0) return;
    if (got > kBodyListSize - 1) AI_DiagError("AI Error: Too many body collision for the AI");
    // With 30 bodies collected the message is given and the first 25 are still gone through.
    const int32_t n = std::min(got, kBodyListSize);
    const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* body = AI_pst_LiveObject(found[i]);
        // Bodies that are not enemy brains are passed over, yet the answer is 1 even if none of
        // those collected was struck.
        if (!body || !EnemyBrain_IsBrainObject(body)) continue;
        EnemyBrain_fn_SendAttackMessage(o, body, 0, 2, 5, 4, 2, Int(EnemyBrain_mi_AttackParam), 9999.0f, &null, 0.0f);
    }
    *out = 1;
}

void EnemyBrain_fn_SetSpecialDuration(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Float(EnemyBrain_mf_SpecialDuration) = 7.0f;
}

void EnemyBrain_fn_Unregister(OBJ_tdst_GameObject* o, int32_t destroy_weapons) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // The notice comes first and keeps its own once-only flag, so a spawner already told is not
    // told again from here.
    EnemyBrain_fn_NotifySpawnerOfDeath(o, AI_pst_LiveObject(Ref(EnemyBrain_mo_Spawner)));
    EnemyBrain_fn_ReleaseGridCell(o);
    EnemyBrain_fn_PutAwayWeapons(o, destroy_weapons);
    OBJ_tdst_GameObject* me = Me();
    if (GameStateFlag(GameState_mb_DirectorBusy)) {
        if (OBJ_tdst_GameObject* director = Director()) {
            // The attacker flag is kept per target, so this must run while the target reference is
            // still set; it is cleared at the end.
            if (Ref(EnemyBrain_mo_Target) != 0)
                ActorDirector_fn_SetAttackerFlag(director, me, AI_pst_LiveObject(Ref(EnemyBrain_mo_Target)), 0);
            ActorDirector_fn_ClearAttackerSlots(director, me);
            ActorDirector_fn_RemoveActor(director, Int(EnemyBrain_mi_Team), me);
        }
    }
    if (GameStateFlag(GameState_mi_ActorManagerPresent)) {
        if (OBJ_tdst_GameObject* registry = AI_pst_LiveObject(g_refs.aul_Values[kRegistry]))
            Actor_Manager_fn_RemoveActor(registry, 1, Ref(EnemyBrain_mo_Me));
    }
    Ref(EnemyBrain_mo_Target) = 0;
    EnemyBrain_fn_SetTarget(o, 0);
}

void EnemyBrain_fn_NotifySpawnerOfDeath(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* spawner) {
    AI_ProcedureContext context(o);
    if (!Enter() || Int(EnemyBrain_mb_SpawnerNotified)) return;
    if (!spawner) {
        // The notified flag stays clear on this path, so a later call that does have a spawner can
        // still tell it.
        ClearDirectorSlots();
        return;
    }
    // The spawner counts a child inside its zone as living while it is told.
    const int32_t life = Int(EnemyBrain_mi_Life);
    if (Int(EnemyBrain_mb_InZone)) Int(EnemyBrain_mi_Life) = 1;
    Spawner_ChildActorKilled(spawner, Me());
    // The true life goes back once the spawner has been told: an enemy in the zone with life 0
    // reads as 1 during the call and as 0 after it.
    Int(EnemyBrain_mi_Life) = life;
    Int(EnemyBrain_mb_SpawnerNotified) = 1;
}

void EnemyBrain_fn_SetTrailMode(OBJ_tdst_GameObject* o, int32_t slot, int32_t mode) {
    AI_ProcedureContext context(o);
    if (!Enter() || slot < 0 || slot >= kChannels) return;
    if (!Int(EnemyBrain_mi_TrailsEnabled) || !Int(EnemyBrain_mi_TrailsAvailable)) return;
    int32_t& current = Elem<int32_t>(EnemyBrain_mi_TrailMode_Data, slot);
    float& changed = Elem<float>(EnemyBrain_mf_TrailTime_Data, slot);
    OBJ_tdst_GameObject* trail = AI_pst_LiveObject(Elem<uint32_t>(EnemyBrain_mk_TrailObject_Data, slot));
    // The trail is activated on a change to mode 1, not when mode 1 is asked for again. A missing
    // trail object skips the activation, but the mode is recorded all the same.
    if (mode == 1 && mode != current) {
        if (trail) AI_EvalFunc_MDFMotionTrailActivate_C(trail, 0, 1);
    } else if (mode == 2 && current == 0) {
        // A trail never switched on has nothing to fade.
        current = mode;
        return;
    }
    // The time is renewed even when the mode stays the same. On a change from 1 to 2 it marks the
    // moment the fading began.
    changed = Now();
    current = mode;
}

void EnemyBrain_fn_SwitchAllTrails(OBJ_tdst_GameObject* o, int32_t on) {
    for (int32_t slot = 0; slot < kChannels; ++slot) EnemyBrain_fn_SetTrailMode(o, slot, on ? 1 : 2);
}
