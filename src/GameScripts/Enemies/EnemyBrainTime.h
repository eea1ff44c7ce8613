#pragma once
// The enemy's slow motion: a stack of at most six time-factor entries (a
// duration, its start and a factor; the top one is in force and the
// enemy's time factor glides to it), the frozen state that the player's
// time powers and some hits put the enemy in, and the timing of the
// palette effect that shows it.

#include <cstdint>

struct OBJ_tdst_GameObject;

// A duration that marks an entry held until it is released.
constexpr float EnemyBrain_C_TimeFactorHeld = 1e8f;

// Each frame: drops the entries that ran out and moves the factor.
void EnemyBrain_fn_UpdateTimeFactor(OBJ_tdst_GameObject* o);
// Adds an entry starting now; a seventh is refused.
void EnemyBrain_fn_PushTimeFactor(OBJ_tdst_GameObject* o, float duration, float factor);
// Writes entry i (0-5) starting now; another index writes nothing.
void EnemyBrain_fn_SetTimeFactorEntry(OBJ_tdst_GameObject* o, int32_t i, float duration, float factor);
// Shortens entry i by the amount (and, on top, by the time it ran).
void EnemyBrain_fn_ShortenTimeFactor(OBJ_tdst_GameObject* o, int32_t i, float amount);
// Empties the stack; the object's time factor becomes 1.
void EnemyBrain_fn_ClearTimeFactor(OBJ_tdst_GameObject* o);
// Empties the stack and glides back to normal speed in 0.1 s.
void EnemyBrain_fn_ResetTimeFactorsToNormal(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_bHasTimeFactor(OBJ_tdst_GameObject* o, int32_t* out);
// Slows the enemy to 0.1 for the duration (gliding in and out).
void EnemyBrain_fn_StartFrozen(OBJ_tdst_GameObject* o, float duration);
// Counts the proximity countdown down; at 0 the enemy freezes.
void EnemyBrain_fn_UpdateProximitySlowMotion(OBJ_tdst_GameObject* o);
// Seconds the stack still holds the enemy.
void EnemyBrain_fn_fGetSlowMotionRemaining(OBJ_tdst_GameObject* o, float* out);
// The palette effect's fade-in, hold and fade-out for a total time.
void EnemyBrain_fn_SetPaletteFxTiming(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* palette, float total);
// The same, the hold never below 0.
void EnemyBrain_fn_SetPaletteFxTimingClamped(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* palette, float total);
// Fades the palette effect out at once.
void EnemyBrain_fn_EndPaletteFx(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* palette);

// The names the decision code knows them by.
inline void EnemyBrain_fn_PushTimeSegment(OBJ_tdst_GameObject* o, float duration, float factor) {
    EnemyBrain_fn_PushTimeFactor(o, duration, factor);
}
inline void EnemyBrain_fn_SetTimeSegment(OBJ_tdst_GameObject* o, int32_t i, float duration, float factor) {
    EnemyBrain_fn_SetTimeFactorEntry(o, i, duration, factor);
}
inline void EnemyBrain_fn_ShortenTimeSegment(OBJ_tdst_GameObject* o, int32_t i, float seconds) {
    EnemyBrain_fn_ShortenTimeFactor(o, i, seconds);
}
inline void EnemyBrain_fn_ClearTimeSegments(OBJ_tdst_GameObject* o) { EnemyBrain_fn_ClearTimeFactor(o); }
inline void EnemyBrain_fn_ResetTimeSegments(OBJ_tdst_GameObject* o) { EnemyBrain_fn_ResetTimeFactorsToNormal(o); }
inline void EnemyBrain_fn_SlowTime(OBJ_tdst_GameObject* o, float duration) { EnemyBrain_fn_StartFrozen(o, duration); }
inline void EnemyBrain_fn_SetSlowFxParams(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* body, float duration) {
    EnemyBrain_fn_SetPaletteFxTiming(o, body, duration);
}
inline void EnemyBrain_fn_SetSlowFxParamsFor(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* body, float duration) {
    EnemyBrain_fn_SetPaletteFxTimingClamped(o, body, duration);
}
inline void EnemyBrain_fn_ClearSlowFxParams(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* body) {
    EnemyBrain_fn_EndPaletteFx(o, body);
}
// The director's fast-forward block is off: an enemy with the body palette
// check fades its palette effect out and glides back to normal speed.
void EnemyBrain_fn_ResumeAfterFastForward(OBJ_tdst_GameObject* o);
