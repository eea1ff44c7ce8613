/*
 * Shows on screen what happens to an enemy when it is hit, lands, appears or dies, and in the two
 * kill calls also takes its life to 0. Each entry point opens a procedure context on the object it
 * is given, then calls Enter, and reads the enemy's variables and the cached objects only after
 * that succeeds. The value EnemyBrain_mf_AltBodyEffects picks between one hit mark and two, and
 * between an appearance action and a plain status flag. The palette work hangs on a switch of its
 * own, EnemyBrain_mi_PaletteFx.
 */
#include "GameScripts/Enemies/EnemyBrainPresentation.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

constexpr uint32_t kNoiseEffect = 23;  // the modifier type of the noise effects
constexpr int32_t kGroundContact = 64;
constexpr int32_t kShapeChannelCount = 25;
constexpr int32_t kMaxNoiseEffects = 256;

// These values index kRefs and the resolved values in g_refs, so their order must match the rows
// below: kMarkPlain is 4 and names the fifth row. A new entry goes before kCount, at the same
// place in both lists.
enum : int { kPlayer, kGlobal, kMarkA, kMarkB, kMarkPlain, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_Player},
    {AI_REF_GameObject, EnemyBrain_C_Obj_Global},
    {AI_REF_GameObject, 0x2e004ed2u},
    {AI_REF_GameObject, 0x2e004edbu},
    {AI_REF_GameObject, 0x33000baau},
};
// One cache and one stamp serve every enemy that runs this code, so nothing that belongs to a
// single enemy may be kept here.
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Takes no object: it tests the variables of the current procedure context, so the caller must
// have opened its context first. On false neither the variables nor the cache may be read.
bool Enter() {
    if (!HasVarsOfSize(EnemyBrain_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}
// The cache holds reference values, not pointers, and the object is looked up again at each call.
// The result can be null; AddMark and the ground particles test for it.
OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
OBJ_tdst_GameObject* Pelvis() { return AI_pst_LiveObject(Ref(EnemyBrain_mk_Pelvis)); }

// The player's effect object, which the death palette effect is given; null
// without a player of the hero's model.
OBJ_tdst_GameObject* PlayerEffectObject() {
    AI_Instance* player = CachedInstance(g_refs.aul_Values[kPlayer]);
    // The size test guards the read below: the variable's place is that of the hero's layout, and
    // in another model's block it would hold something unrelated.
    if (!player || !AI_b_InstanceHasBlock(player, Tarvo_C_VarBufferSize)) return nullptr;
    return AI_pst_LiveObject(Var<uint32_t>(player, Tarvo_mo_SecondWeapon));
}

// Both kill variants end here. The palette part depends on its conditions, but the trail fades and
// the loss of life happen for any enemy that passes Enter, with or without a pelvis.
void Kill(OBJ_tdst_GameObject* o, bool soft) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (Float(EnemyBrain_mf_AltBodyEffects) > 0.0f && Int(EnemyBrain_mi_PaletteFx)) {
        if (OBJ_tdst_GameObject* pelvis = Pelvis()) {
            // The soft variant sets its flag before the trigger and gives no object; the other
            // triggers first and then hands over the player's effect object, which may be null.
            if (soft) AI_EvalFunc_MDFPaletteFxFlagsSet_C(pelvis, 0, 2, 1);
            AI_EvalFunc_MDFPaletteFxTrigger_C(pelvis, 0, 0);
            if (!soft) AI_EvalFunc_MDFPaletteFxObjectSet_C(pelvis, 0, 0, PlayerEffectObject());
        }
    }
    EnemyBrain_fn_StartTrailFades(o);
    // EnemyBrain_fn_bIsLifeless tests this variable alone, so it answers 1 from here on.
    Int(EnemyBrain_mi_Life) = 0;
    Int(EnemyBrain_mi_LifeReserve) = 0;
}

// One hit mark on an effect object, 1 above the enemy, turned by the action
// (the hurt's side: the hit from behind and the two flanks).
void AddMark(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* effect, int32_t action) {
    // A missing effect object skips just its own mark, so of the two alternative marks one can
    // still appear without the other.
    if (!effect) return;
    MATH_tdst_Vector x{}, z{};
    AI_EvalFunc_OBJAxisXGet_C(o, &x);
    AI_EvalFunc_OBJAxisZGet_C(o, &z);
    const MATH_tdst_Vector facing = Vec(EnemyBrain_mv_Facing);
    // With x = (1,0,0) and facing = (0,1,0), the default pair is (1,0,0), (0,1,0). Actions 24, 124
    // and 125 negate both, a half turn; 27 swaps them to (0,1,0), (1,0,0); 28 swaps and negates
    // them. The z axis stays the object's own in each case.
    MATH_tdst_Vector first = x, second = facing;
    switch (action) {
        case 24:
        case 124:
        case 125:
            first = Scale(x, -1.0f);
            second = Scale(facing, -1.0f);
            break;
        case 27:
            first = facing;
            second = x;
            break;
        case 28:
            first = Scale(facing, -1.0f);
            second = Scale(x, -1.0f);
            break;
        default: break;
    }
    MATH_tdst_Vector at = Vec(EnemyBrain_mv_Position);
    at.z += 1.0f;
    AI_EvalFunc_OBJVisualEntryAdd_C(effect, &at, &first, &second, &z, nullptr);
}

void SetNoiseModifiers(OBJ_tdst_GameObject* pelvis, int32_t flag) {
    AI_EvalFunc_MDFFlagSet_C(pelvis, kNoiseEffect, 9, flag);
    AI_EvalFunc_MDFFlagSet_C(pelvis, kNoiseEffect, 10, flag);
}

}  // namespace

void EnemyBrain_fn_AddHurtVisuals(OBJ_tdst_GameObject* o, int32_t action) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Exactly 0 gives the single mark and any other value the pair, while Kill and Appear test for
    // above 0. The tests agree as long as the value is not negative.
    if (Float(EnemyBrain_mf_AltBodyEffects) == 0.0f)
        EnemyBrain_fn_AddHitVisual(o, action);
    else
        EnemyBrain_fn_AddHitVisualsAlt(o, action);
}

void EnemyBrain_fn_AddHitVisual(OBJ_tdst_GameObject* o, int32_t action) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    AddMark(o, Cached(kMarkPlain), action);
}

void EnemyBrain_fn_AddHitVisualsAlt(OBJ_tdst_GameObject* o, int32_t action) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    AddMark(o, Cached(kMarkA), action);
    AddMark(o, Cached(kMarkB), action);
}

void EnemyBrain_fn_GroundImpactParticles(OBJ_tdst_GameObject* o, float strength, float spread) {
    AI_ProcedureContext context(o);
    if (!Enter() || !AI_EvalFunc_COLReportTest_C(o, kGroundContact)) return;
    // The order matters: the material has to be read before the next call uses the contact up. The
    // contact is spent even when the material is -1 or the global object is missing.
    const int32_t material = AI_EvalFunc_COLReportElementByteGet_C(o, kGroundContact);
    AI_EvalFunc_COLReportOtherObjectGet_C(o, kGroundContact);  // uses the contact up
    if (material == -1) return;
    OBJ_tdst_GameObject* global = Cached(kGlobal);
    if (!global) return;
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    Global_fn_GenerateFootStepParticles(global, 0, material, &here, &down);
    // A weak impact stops here with the one burst at the enemy's position. Strength 6 with spread
    // 1.5 goes on with factor 0.6 and r = 0.9, giving four more bursts and five in all.
    if (strength < 2.0f) return;
    const float factor = strength < 5.0f ? 0.4f : strength < 8.0f ? 0.6f : 0.8f;
    const int bursts = strength < 5.0f ? 2 : strength < 8.0f ? 4 : 6;
    const float r = factor * spread;
    for (int i = 0; i < bursts; ++i) {
        // Each burst starts again from the enemy's position, so the offsets do not add up. Both
        // axes are drawn separately, which spreads the bursts over a square of side 2r rather than
        // a disc.
        MATH_tdst_Vector at = here;
        at.x += AI_EvalFunc_MATHRandFloat_C(-r, r);
        at.y += AI_EvalFunc_MATHRandFloat_C(-r, r);
        Global_fn_GenerateFootStepParticles(global, 0, material, &at, &down);
    }
}

void EnemyBrain_fn_ApplyShapeChannels(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* owner,
                                      OBJ_tdst_GameObject* source) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    for (int32_t i = 0; i < kShapeChannelCount; ++i) {
        const int32_t channel = Elem<int32_t>(EnemyBrain_mi_ShapeChannels_Data, i);
        // A channel of 0 or below marks an unused slot and is passed over without an error.
        if (channel <= 0) continue;
        // Without an owner each used slot ends in the error below. One missing bone does not stop
        // the slots after it.
        OBJ_tdst_GameObject* bone = owner ? AI_EvalFunc_ANIBoneObjectGet_C(owner, channel) : nullptr;
        if (!bone) {
            AI_DiagError("AI Error: The Shape doed not owned the channel wanted");
            continue;
        }
        AI_EvalFunc_OBJVisualDataCopy_C(bone, source);
    }
}

void EnemyBrain_fn_SetPelvisModifiers(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_PelvisModifiers)) return;
    SetNoiseModifiers(Pelvis(), 1);
}

void EnemyBrain_fn_SwitchPelvisModifiers(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_PelvisModifiers)) return;
    // The sense is reversed: a nonzero action set value turns both modifiers off, and 0 turns them
    // on.
    SetNoiseModifiers(Pelvis(), Int(EnemyBrain_mi_AltActionSet) ? 0 : 1);
}

void EnemyBrain_fn_UpdateEngagedModifiers(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mb_ReevaluateOn)) return;
    OBJ_tdst_GameObject* body = AI_pst_LiveObject(Ref(EnemyBrain_mo_Body));
    if (!body) return;
    // Brought to exactly 0 or 1, because the value is also used as 1 - engaged; a raw 2 would give
    // -1 there.
    const int32_t engaged = Int(EnemyBrain_mb_Engaged) ? 1 : 0;
    AI_EvalFunc_MDFFlagSet_C(body, kNoiseEffect, 9, 1 - engaged);
    AI_EvalFunc_MDFFlagSet_C(body, kNoiseEffect, 10, engaged);
}

void EnemyBrain_fn_StartHitPaletteEffect(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(o);
    if (!Enter() || !target) return;
    // The noise range and the palette are separate parts: a target without identity flag 0x2000
    // misses the first but can still get the second.
    const int32_t first = Int(EnemyBrain_mi_NoiseFirst);
    const int32_t last = Int(EnemyBrain_mi_NoiseLast);
    if (Int(EnemyBrain_mi_NoiseEffects) && last >= first && AI_EvalFunc_OBJIdentityFlagsTest_C(target, 0x2000)) {
        // The range comes from the model's data: a negative index would name
        // every noise effect at once, and no chain holds more than
        // kMaxNoiseEffects of them, so the range is kept within both.
        for (int32_t i = std::max(first, 0); i <= std::min(last, kMaxNoiseEffects - 1); ++i)
            AI_EvalFunc_MDFFlagSet_C(target, kNoiseEffect, i, 1);
    }
    if (!Int(EnemyBrain_mi_PaletteFx)) return;
    // Runs after the loop, so modifier 0 ends up off even when the range has just switched it on.
    AI_EvalFunc_MDFFlagSet_C(target, kNoiseEffect, 0, 0);
    // Built anew at each call because parameter 9 is random between 0 and 2; the other values are
    // fixed.
    const struct {
        int32_t parameter;
        float value;
    } parameters[] = {{0, 0.5f}, {1, 10.0f}, {7, 1.8f},  {8, 2.7f},  {9, AI_EvalFunc_MATHRandFloat_C(0.0f, 2.0f)},
                      {6, 3.0f}, {5, 7.0f},  {10, 0.3f}, {11, 2.5f}};
    for (const auto& p : parameters) AI_EvalFunc_MDFPaletteFxParamSet_C(target, 0, p.parameter, p.value);
    AI_EvalFunc_MDFPaletteFxFlagsSet_C(target, 0, 0, 1);
    EnemyBrain_fn_SetPaletteFxTiming(o, target, 10.2f);
    AI_EvalFunc_ACTItemFlagSet_C(target, 1, 0, 1);
}

void EnemyBrain_fn_ResetPaletteShape(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    // With the palette switch at 0 nothing happens at all, so the time factors are left as they
    // are too.
    if (!Enter() || !Int(EnemyBrain_mi_PaletteFx)) return;
    EnemyBrain_fn_EndPaletteFx(o, Pelvis());
    EnemyBrain_fn_ResetTimeFactorsToNormal(o);
}

void EnemyBrain_fn_Appear(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (Float(EnemyBrain_mf_AltBodyEffects) > 0.0f)
        EnemyBrain_fn_StartAction(o, 94, 1, 1);
    else
        AI_EvalFunc_OBJStatusFlag200000Set_C(o, 0);
}

void EnemyBrain_fn_StopBrainTracks(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // These calls name no object and act on the current procedure context, so the context opened
    // on o decides whose tracks are cleared. Track 3 is left alone.
    AI_EvalFunc_AITrackClear_C(1);
    AI_EvalFunc_AITrackClear_C(2);
    AI_EvalFunc_AITrackClear_C(4);
}

void EnemyBrain_fn_KillPaletteEffects(OBJ_tdst_GameObject* o) { Kill(o, false); }

void EnemyBrain_fn_KillPaletteEffectsSoft(OBJ_tdst_GameObject* o) { Kill(o, true); }
