/*
 * Drives the hero's visual effects: distortion on his bones, the glow, wear marks, aura, flash,
 * fade, sparks, trails and the dust of steps and landings. The procedures open a context for the
 * given object first and then refresh the shared reference cache, stopping if there is no current
 * instance. Levels, states and start times live in the hero's variables: setters write them, and
 * update procedures, meant to be called once a frame, move them by the frame time and pass them on
 * to materials and modifiers. Effect objects that are not loaded are skipped.
 */
#include "GameScripts/Hero/TarvoBody.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

using namespace tarvo;

namespace {

// Indexes the table below, so the two must stay in the same order.
enum RefId {
    kGlow,
    kAura,
    kSpark,
    kGlobal,
    kDebris,
    kSplash,
    kGameState,
    kTrail0,
    kTrail1,
    kTrail2,
    kTrail3,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_SecondWeaponPart},  // the glow
    {AI_REF_GameObject, Tarvo_C_Obj_Overlay},  // the aura
    {AI_REF_GameObject, Tarvo_C_Obj_Event269Visual},  // the sparks
    {AI_REF_GameObject, Tarvo_C_Obj_Global},  // the global object (particles)
    {AI_REF_GameObject, Tarvo_C_Obj_Splash},  // debris of a landing on brittle ground
    {AI_REF_GameObject, Tarvo_C_Obj_ObjectFootstep},  // splashes on marked objects
    {AI_REF_GameObject, Tarvo_C_Obj_GameState},  // the game state
    {AI_REF_GameObject, 0x2E010525u},  // the four weapon-trail effects
    {AI_REF_GameObject, 0x2E01051Bu},
    {AI_REF_GameObject, 0x2E010528u},
    {AI_REF_GameObject, 0x2E01051Cu},
};
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Call it after the procedure context is built, since the instance it checks is the one that
// context makes current.
bool Enter() {
    AI_ProcedureRefresh(g_cache, g_stamp);
    return AI_gpst_CurrentInstance != nullptr;
}
OBJ_tdst_GameObject* Cached(RefId r) { return CachedObject(g_cache.aul_Values[r]); }

// The four bones that carry the distortion. Fading and stopping both go through this list, so a
// bone added here is handled by both.
constexpr int32_t kNoiseBones[4] = {3, 21, 16, 17};
constexpr uint32_t kNoiseEffectType = 23;
constexpr int32_t kNoiseAmountParameter = 10;
constexpr int32_t kMarks = 6;
constexpr uint32_t kFirstMarkMaterial = 12;
constexpr int32_t kPelvisBone = 3;
// Actions of a power move.
constexpr int32_t kPowerMoveActions[5] = {42, 60, 460, 469, 474};
// Selector of the ground report.
constexpr int32_t kGroundReport = 64;

void SetNoiseAmount(OBJ_tdst_GameObject* hero, float amount) {
    for (int32_t bone : kNoiseBones)
        AI_EvalFunc_MDFNoiseEffectParamSet_C(AI_EvalFunc_ANIBoneObjectGet_C(hero, bone), 0, kNoiseAmountParameter,
                                             amount);
}
void NoiseModifiersOff(OBJ_tdst_GameObject* hero) {
    for (int32_t bone : kNoiseBones)
        AI_EvalFunc_MDFFlagSet_C(AI_EvalFunc_ANIBoneObjectGet_C(hero, bone), kNoiseEffectType, 0, 1);
}

// Shows mark i at its level: the layer's step value is the level truncated.
void ShowMark(OBJ_tdst_GameObject* hero, int32_t i, bool switch_layer) {
    OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIBoneObjectGet_C(hero, kPelvisBone);
    const float level = Elem<float>(Tarvo_af_EquipmentWear_Data, i);
    // Going by its use here, 1 makes the layer visible and 0 hides it, whatever the call's name
    // suggests. Mark i sits on material 12 + i, so the six marks use 12 to 17. A level of 0.4
    // shows the layer at step 0.
    if (switch_layer) AI_EvalFunc_MTLLayerOffSet_C(pelvis, kFirstMarkMaterial + i, 0, level != 0.0f ? 1 : 0);
    AI_EvalFunc_MTLLayerStepValueSet_C(pelvis, kFirstMarkMaterial + i, 0, static_cast<int32_t>(level));
}

void VisualEntry(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& at) {
    // Callers may pass a cached object without checking it; one that is not loaded simply shows
    // nothing.
    if (!object) return;
    const MATH_tdst_Vector zero = V(0, 0, 0);
    AI_EvalFunc_OBJVisualEntryAdd_C(object, &at, &zero, &zero, &zero, nullptr);
}

// One spark of the size at the bone's position.
void Spark(OBJ_tdst_GameObject* hero, int32_t bone, float size) {
    OBJ_tdst_GameObject* spark = Cached(kSpark);
    OBJ_tdst_GameObject* b = AI_EvalFunc_ANIBoneObjectGet_C(hero, bone);
    if (!spark || !b) return;
    // The parameters are written to the one shared spark object, so they must be set right before
    // its entry is added. Parameter 23 takes the hero's height, not the bone's.
    AI_EvalFunc_OBJVisualParamSet_C(spark, 23, Position(hero).z);
    AI_EvalFunc_OBJVisualParamSet_C(spark, 1, size);
    VisualEntry(spark, Position(b));
}

// Whether sparks are due: within 10 s of `since`, once more than
// 0.2 + 0.8 (elapsed / 10) s have passed since the last emission.
bool SparkDue(float since, float& last) {
    const float now = Now(), elapsed = now - since;
    if (elapsed < 0.0f || elapsed > 10.0f) return false;
    // The gap widens as the effect ages: 0.2 s at the start, 0.6 s after 5 s and 1 s at the end.
    // The last time moves on only when a spark is due, so refused calls do not delay the next one.
    if (now - last <= 0.2f + 0.8f * (elapsed / 10.0f)) return false;
    last = now;
    return true;
}

// The extra puffs by speed: how many and how far they spread.
struct Puffs {
    int n;
    float spread;
};
// Lower bounds are inclusive: a speed of exactly 2 gives two extra puffs, 5 gives four and 8 or
// more gives six.
Puffs PuffsAt(float speed) {
    if (speed < 2.0f) return {0, 0.0f};
    if (speed < 5.0f) return {2, 0.4f};
    if (speed < 8.0f) return {4, 0.6f};
    return {6, 0.8f};
}
MATH_tdst_Vector Scattered(const MATH_tdst_Vector& p, float spread) {
    // The two horizontal offsets are drawn separately, so puffs fill a square around the point at
    // its own height.
    return Add(p, V(AI_EvalFunc_MATHRandFloat_C(-spread, spread), AI_EvalFunc_MATHRandFloat_C(-spread, spread), 0));
}

}  // namespace

// ------------------------------------------------------------------ distortion

void Tarvo_fn_FadeNoiseEffect(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    float& level = Float(Tarvo_mf_TimeFxNoise);
    if (!(level > 0.0f)) return;
    // Falls by 2 per second, so a level of 1 is gone in half a second. The floor makes it land on
    // exactly 0, which the test below relies on to switch the modifiers off once; later calls
    // leave at the check above.
    level = std::max(level - 2.0f * FrameTime(), 0.0f);
    SetNoiseAmount(o, level);
    if (level == 0.0f) NoiseModifiersOff(o);
}

void Tarvo_fn_StopNoiseEffect(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Ends the distortion at once, whatever its level, without waiting for the fade.
    Float(Tarvo_mf_TimeFxNoise) = 0.0f;
    SetNoiseAmount(o, 0.0f);
    NoiseModifiersOff(o);
}

// ------------------------------------------------------------------ glow

void Tarvo_fn_SetGlowEnabled(OBJ_tdst_GameObject* o, int32_t enabled) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Int(Tarvo_mb_GlowEnabled) = enabled;
    // The update does nothing while the glow is disabled, so without this the last brightness
    // would stay on the material.
    if (!enabled) Tarvo_fn_SetGlowLevel(o, 0.0f);
}

void Tarvo_fn_RaiseGlowHold(OBJ_tdst_GameObject* o, float value) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(Tarvo_mb_GlowEnabled)) return;
    // Requests can raise the target but not lower it, so a weak one does not cut a strong one
    // short. The update lets it sink again.
    Float(Tarvo_mf_GlowTarget) = std::max(Float(Tarvo_mf_GlowTarget), value);
}

void Tarvo_fn_UpdateGlow(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(Tarvo_mb_GlowEnabled)) return;
    if (!(Float(Tarvo_mf_GlowTarget) > 0.0f || Float(Tarvo_mf_GlowLevel) > 0.0f)) return;
    const float dt = FrameTime();
    // The shown level closes on the target by a share of the gap: with a frame of 0.02 s, a fifth
    // of the way.
    const float level = AI_EvalFunc_MATHLerp_C(Float(Tarvo_mf_GlowLevel), Float(Tarvo_mf_GlowTarget), 10.0f * dt);
    Float(Tarvo_mf_GlowLevel) = level;
    Tarvo_fn_SetGlowLevel(o, level);
    // The target drops by 1 per second. Since the brightness is capped at 1, a larger value works
    // as a hold: 3 stays at full glow for about two seconds before it starts to dim.
    Float(Tarvo_mf_GlowTarget) = std::max(Float(Tarvo_mf_GlowTarget) - dt, 0.0f);
}

void Tarvo_fn_SetGlowLevel(OBJ_tdst_GameObject* o, float level) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Clamped before scaling so that the cast stays within a byte: 0.5 becomes 127, and 3 becomes
    // 255.
    const float scaled = std::clamp(level, 0.0f, 1.0f) * 255.0f;
    const int32_t v = static_cast<uint8_t>(static_cast<int32_t>(scaled));
    if (OBJ_tdst_GameObject* glow = Cached(kGlow)) {
        for (uint32_t m = 0; m < 2; ++m) {
            for (int32_t n = 0; n < 2; ++n) {
                AI_EvalFunc_MTLLayerStepValueSet_C(glow, m, n, v);
                AI_EvalFunc_MTLLayerOffSet_C(glow, m, n, scaled != 0.0f ? 1 : 0);
            }
        }
    }
    // An exact zero also forgets the target, otherwise the next update would climb back towards
    // it.
    if (level == 0.0f) {
        Float(Tarvo_mf_GlowLevel) = 0.0f;
        Float(Tarvo_mf_GlowTarget) = 0.0f;
    }
}

// ------------------------------------------------------------------ marks

void Tarvo_fn_ChangeMarkLevels(OBJ_tdst_GameObject* o, int32_t raise) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    for (int32_t i = 0; i < kMarks; ++i) {
        float& level = Elem<float>(Tarvo_af_EquipmentWear_Data, i);
        // The six marks draw their own random change: up to 70 more when raising, up to 50 less
        // when lowering. The clamp holds them in the 0 to 255 range of the layer's step.
        const float change = raise ? AI_EvalFunc_MATHRandFloat_C(0.0f, 70.0f) : AI_EvalFunc_MATHRandFloat_C(-50.0f, 0.0f);
        level = std::clamp(level + change, 0.0f, 255.0f);
        ShowMark(o, i, true);
    }
}

void Tarvo_fn_LowerMarkLevel(OBJ_tdst_GameObject* o, int32_t index, float amount) {
    AI_ProcedureContext context(o);
    // Six marks: another index would write past them.
    if (!Enter() || index < 0 || index >= kMarks) return;
    float& level = Elem<float>(Tarvo_af_EquipmentWear_Data, index);
    level = std::max(level - amount, 0.0f);
    // Passes false, so the step value follows the new level but the layer's visibility stays as it
    // was, even at 0.
    ShowMark(o, index, false);
}

void Tarvo_fn_ClearMarkLevels(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    for (int32_t i = 0; i < kMarks; ++i) {
        Elem<float>(Tarvo_af_EquipmentWear_Data, i) = 0.0f;
        // With the level at 0 this hides the layer as well as resetting its step.
        ShowMark(o, i, true);
    }
}

void Tarvo_fn_bHasMarkAbove50(OBJ_tdst_GameObject* o, int32_t* result) {
    *result = 0;
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    for (int32_t i = 0; i < kMarks; ++i)
        if (Elem<float>(Tarvo_af_EquipmentWear_Data, i) > 50.0f) *result = 1;
}

// ------------------------------------------------------------------ aura, flash, fade

void Tarvo_fn_SetAuraEffect(OBJ_tdst_GameObject* o, int32_t on, float duration) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Float(Tarvo_mf_AuraDuration) = duration;
    int32_t& state = Int(Tarvo_mi_AuraState);
    if (on) {
        // State 2 is left running, so repeated calls do not restart the aura. From the other
        // states, including the ending state 3, it goes to 1 with its layer shown.
        if (state != 2) {
            if (OBJ_tdst_GameObject* aura = Cached(kAura)) AI_EvalFunc_MTLLayerOffSet_C(aura, 0, 0, 1);
            state = 1;
        }
        // The start time is renewed when a duration is given, which also extends an aura that is
        // already running. Without one the old time stays.
        if (duration > 0.0f) Float(Tarvo_mf_AuraStart) = Now();
    } else if (state != 0) {
        // Asks for an ending through state 3 and leaves the level alone. An aura already off stays
        // at 0.
        state = 3;
    }
}

// Cuts the aura off at once, going straight to state 0 instead of through the ending state 3.
void Tarvo_fn_StopAuraEffect(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (OBJ_tdst_GameObject* aura = Cached(kAura)) {
        AI_EvalFunc_MTLLayerStepValueSet_C(aura, 0, 0, 0);
        AI_EvalFunc_MTLLayerOffSet_C(aura, 0, 0, 0);
    }
    Float(Tarvo_mf_AuraLevel) = 0.0f;
    Float(Tarvo_mf_AuraDuration) = 0.0f;
    Int(Tarvo_mi_AuraState) = 0;
    Float(Tarvo_mf_AuraStart) = Now();
}

void Tarvo_fn_UpdateFlash(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    OBJ_tdst_GameObject* flash = AI_pst_KeptObject(&Ref(Tarvo_mo_FlashObject));
    int32_t& state = Int(Tarvo_mi_FlashState);
    float& level = Float(Tarvo_mf_FlashLevel);
    const float dt = FrameTime();
    // Rises for one second, holds for half a second and falls for one second, 2.5 seconds in all,
    // then rests in state 0. Nothing here leaves state 0, so whoever wants a flash sets state 1.
    // The states advance even without a flash object, and just the drawing is skipped.
    switch (state) {
        case 1:
            level += dt;
            if (level >= 1.0f) {
                // Pinned to 1 so that the byte below does not pass 255 after a long frame.
                level = 1.0f;
                state = 2;
                Float(Tarvo_mf_FlashHoldStart) = Now();
            }
            if (flash) {
                AI_EvalFunc_MTLLayerStepValueSet_C(flash, 1, 0, static_cast<int32_t>(level * 255.0f));
                AI_EvalFunc_MTLLayerOffSet_C(flash, 1, 0, 1);
            }
            break;
        case 2:
            if (Now() - Float(Tarvo_mf_FlashHoldStart) >= 0.5f) state = 3;
            break;
        case 3:
            level -= dt;
            if (level <= 0.0f) {
                level = 0.0f;
                state = 0;
                // Hidden on the frame the level reaches 0, since state 0 does not touch the
                // material again.
                if (flash) AI_EvalFunc_MTLLayerOffSet_C(flash, 1, 0, 0);
            }
            if (flash) AI_EvalFunc_MTLLayerStepValueSet_C(flash, 1, 0, static_cast<int32_t>(level * 255.0f));
            break;
        default:
            break;
    }
}

void Tarvo_fn_UpdateFadeValue(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    float& value = Float(Tarvo_mf_FadeValue);
    const float target = std::clamp(Float(Tarvo_mf_FadeTarget), 0.0f, 255.0f);
    const float step = 1000.0f * FrameTime();
    // Moves by 1000 per second, so the full range takes about a quarter of a second. The min and
    // max stop it at the target: from 250 towards 255 with a step of 16 it ends on 255, not 266.
    value = value < target ? std::min(value + step, target) : std::max(value - step, target);
    value = std::clamp(value, 0.0f, 255.0f);
}

// ------------------------------------------------------------------ sparks, trails, dust

void Tarvo_fn_EmitPowerSparks(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    const int32_t action = Int(Tarvo_mi_CurrentAction);
    // While one of the listed actions plays in the alternative stance, the start time is renewed
    // on each call, which keeps the sparks at their fastest rate. The ten seconds of thinning out
    // begin when the action ends.
    if (Int(Tarvo_mb_AltStance) && std::find(std::begin(kPowerMoveActions), std::end(kPowerMoveActions), action) !=
                                        std::end(kPowerMoveActions)) {
        Float(Tarvo_mf_PowerMoveStart) = Now();
    }
    if (!SparkDue(Float(Tarvo_mf_PowerMoveStart), Float(Tarvo_mf_PowerSparkTime))) return;
    static constexpr int32_t kFirst[4] = {10, 20, 11, 12};
    static constexpr int32_t kSecond[4] = {16, 17, 1, 1};
    // One draw indexes both tables, giving a fixed pair of bones: 2 means bones 11 and 1. The
    // clamp keeps the index inside the arrays.
    const int32_t r = std::clamp(AI_EvalFunc_MATHRandInt_C(0, 3), 0, 3);
    Spark(o, kFirst[r], 0.1f);
    Spark(o, kSecond[r], 0.1f);
}

void Tarvo_fn_EmitFootSparks(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    // Foot sparks are held back in the alternative stance, where the power sparks have their
    // trigger.
    if (!Enter() || Int(Tarvo_mb_AltStance)) return;
    if (!SparkDue(Float(Tarvo_mf_WaterContactTime), Float(Tarvo_mf_FootSparkTime))) return;
    // One of bones 13 and 14 at random, with sparks twice the size of the power sparks.
    Spark(o, AI_EvalFunc_MATHRandInt_C(0, 1) == 0 ? 14 : 13, 0.2f);
}

void Tarvo_fn_PlaceWeaponTrail(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    OBJ_tdst_GameObject* second = AI_pst_KeptObject(&Ref(Tarvo_mo_SecondWeapon));
    if (!second) return;
    // A fixed spot in the second weapon's own space. Converted to world space, it follows the
    // weapon as it moves and turns.
    const MATH_tdst_Vector local = V(-0.022f, -0.088f, 0.1f);
    MATH_tdst_Vector at{};
    AI_EvalFunc_MATHPointLocalToGlobal_C(second, &local, &at);
    for (RefId r : {kTrail0, kTrail1, kTrail2, kTrail3}) {
        OBJ_tdst_GameObject* trail = Cached(r);
        // A trail that is not loaded is passed over, so the others still appear.
        if (!trail) continue;
        AI_EvalFunc_OBJPosSet_C(trail, &at);
        VisualEntry(trail, at);
    }
}

void Tarvo_fn_EmitFootstepDust(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, float speed) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    const int32_t material = Int(Tarvo_mi_ProbedMaterial);
    OBJ_tdst_GameObject* global = Cached(kGlobal);
    // A material of -1 gives no particles at all, so the probe that fills this variable has to run
    // before the call.
    if (material == -1 || !global) return;
    const MATH_tdst_Vector down = V(0, 0, -1);
    Global_fn_GenerateFootStepParticles(global, 0, material, point, &down);
    Global_fn_GenerateFootStepParticles(global, 2, material, point, &down);
    const Puffs puffs = PuffsAt(speed);
    // The step itself makes kinds 0 and 2 at the exact point. Speed adds more of kind 0 around it:
    // at 6, four extra puffs up to 0.6 away along both axes.
    for (int i = 0; i < puffs.n; ++i) {
        const MATH_tdst_Vector at = Scattered(*point, puffs.spread);
        Global_fn_GenerateFootStepParticles(global, 0, material, &at, &down);
    }
}

void Tarvo_fn_EmitLandingEffects(OBJ_tdst_GameObject* o, float speed) {
    AI_ProcedureContext context(o);
    // Without a ground report there is no surface to read, so a landing that has none shows
    // nothing.
    if (!Enter() || !AI_EvalFunc_COLReportTest_C(o, kGroundReport)) return;
    const MATH_tdst_Vector here = Position(o);
    // Ground with this bit gets a copy of the debris object a quarter unit above his position in
    // place of the dust, whatever the speed.
    if (AI_EvalFunc_COLReportElementWordGet_C(o, kGroundReport) & 0x10) {
        if (OBJ_tdst_GameObject* debris = Cached(kDebris)) {
            const MATH_tdst_Vector at = Add(here, V(0, 0, 0.25f));
            if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(debris, &at, o)) AI_EvalFunc_OBJWorldReset_C(copy);
        }
        return;
    }
    const int32_t material = AI_EvalFunc_COLReportElementByteGet_C(o, kGroundReport);
    OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportOtherObjectGet_C(o, kGroundReport);
    const bool marked = other && AI_EvalFunc_OBJExtFlagsTest_C(other, 4);
    OBJ_tdst_GameObject* global = Cached(kGlobal);
    OBJ_tdst_GameObject* splash = Cached(kSplash);
    const MATH_tdst_Vector down = V(0, 0, -1);
    // Dust and splash are decided separately, so a marked object still splashes when its material
    // is -1 or the global object is not loaded. The splash is placed half a unit below the puff.
    const auto puff = [&](const MATH_tdst_Vector& at) {
        if (material != -1 && global) Global_fn_GenerateFootStepParticles(global, 0, material, &at, &down);
        if (marked) VisualEntry(splash, Sub(at, V(0, 0, 0.5f)));
    };
    // One puff at his own position whatever the speed, then the scattered ones for faster
    // landings.
    puff(here);
    const Puffs puffs = PuffsAt(speed);
    for (int i = 0; i < puffs.n; ++i) puff(Scattered(here, puffs.spread));
}

void Tarvo_fn_DebugGameState(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    // Refreshes the references and ignores the result; no hero variable is changed here.
    Enter();
}
