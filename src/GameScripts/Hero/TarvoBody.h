#pragma once
// The visual effects of the hero's body: the time-power distortion, the
// glow, the marks on his clothes, the aura, the flash, the fade value,
// sparks, the weapon trail and the dust and splashes of his steps and
// landings. Procedures: the object first, results through the pointer that
// follows it. Main thread, script pass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ distortion
// Fades the distortion by 2 a second; at 0 its modifiers go quiet.
void Tarvo_fn_FadeNoiseEffect(OBJ_tdst_GameObject* o);
// Ends the distortion at once.
void Tarvo_fn_StopNoiseEffect(OBJ_tdst_GameObject* o);
inline void Tarvo_fn_FadeTimeFx(OBJ_tdst_GameObject* o) { Tarvo_fn_FadeNoiseEffect(o); }
inline void Tarvo_fn_ResetTimeFx(OBJ_tdst_GameObject* o) { Tarvo_fn_StopNoiseEffect(o); }

// ------------------------------------------------------------------ glow
void Tarvo_fn_SetGlowEnabled(OBJ_tdst_GameObject* o, int32_t enabled);
// Holds the glow at least at the value (it decays by 1 a second).
void Tarvo_fn_RaiseGlowHold(OBJ_tdst_GameObject* o, float value);
void Tarvo_fn_UpdateGlow(OBJ_tdst_GameObject* o);
// Shows the glow at the level (0..1).
void Tarvo_fn_SetGlowLevel(OBJ_tdst_GameObject* o, float level);
// The light on the second weapon is the glow object: its level is the glow's.
inline void Tarvo_fn_SetAccessoryLevel(OBJ_tdst_GameObject* o, float level) { Tarvo_fn_SetGlowLevel(o, level); }

// ------------------------------------------------------------------ marks
// Every mark grows (raise) or fades by a random amount.
void Tarvo_fn_ChangeMarkLevels(OBJ_tdst_GameObject* o, int32_t raise);
// Mark `index` (0..5) fades by the amount; another index changes nothing.
void Tarvo_fn_LowerMarkLevel(OBJ_tdst_GameObject* o, int32_t index, float amount);
void Tarvo_fn_ClearMarkLevels(OBJ_tdst_GameObject* o);
void Tarvo_fn_bHasMarkAbove50(OBJ_tdst_GameObject* o, int32_t* result);
inline void Tarvo_fn_RaiseWearValues(OBJ_tdst_GameObject* o, int32_t raise) { Tarvo_fn_ChangeMarkLevels(o, raise); }
inline void Tarvo_fn_LowerWearValue(OBJ_tdst_GameObject* o, int32_t index, float amount) {
    Tarvo_fn_LowerMarkLevel(o, index, amount);
}
inline void Tarvo_fn_ResetEquipmentWear(OBJ_tdst_GameObject* o) { Tarvo_fn_ClearMarkLevels(o); }

// ------------------------------------------------------------------ aura, flash, fade
// Fades the aura in (on) or out, over the duration.
void Tarvo_fn_SetAuraEffect(OBJ_tdst_GameObject* o, int32_t on, float duration);
void Tarvo_fn_StopAuraEffect(OBJ_tdst_GameObject* o);
inline void Tarvo_fn_SetOverlayFade(OBJ_tdst_GameObject* o, int32_t on, float duration) {
    Tarvo_fn_SetAuraEffect(o, on, duration);
}
// The overlay on the second weapon is the aura: its reset ends it at once.
inline void Tarvo_fn_ResetOverlay(OBJ_tdst_GameObject* o) { Tarvo_fn_StopAuraEffect(o); }
// One frame of the flash: rise over 1 s, hold 0.5 s, fall over 1 s.
void Tarvo_fn_UpdateFlash(OBJ_tdst_GameObject* o);
// Moves the fade value towards its target by 1000 a second.
void Tarvo_fn_UpdateFadeValue(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ sparks, trails, dust
void Tarvo_fn_EmitPowerSparks(OBJ_tdst_GameObject* o);
void Tarvo_fn_EmitFootSparks(OBJ_tdst_GameObject* o);
// Puts the weapon-trail effects at the second hand-held object's edge.
void Tarvo_fn_PlaceWeaponTrail(OBJ_tdst_GameObject* o);
inline void Tarvo_fn_PlaceWeaponEffects(OBJ_tdst_GameObject* o) { Tarvo_fn_PlaceWeaponTrail(o); }
// Dust of a step at the point, more puffs the faster he goes.
void Tarvo_fn_EmitFootstepDust(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, float speed);
// Debris, dust or splashes of a landing at the speed.
void Tarvo_fn_EmitLandingEffects(OBJ_tdst_GameObject* o, float speed);
inline void Tarvo_fn_LandingDust(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, float speed) {
    Tarvo_fn_EmitFootstepDust(o, point, speed);
}
inline void Tarvo_fn_LandingSplash(OBJ_tdst_GameObject* o, float speed) { Tarvo_fn_EmitLandingEffects(o, speed); }
// Resolves the game state and does nothing else.
void Tarvo_fn_DebugGameState(OBJ_tdst_GameObject* o);
