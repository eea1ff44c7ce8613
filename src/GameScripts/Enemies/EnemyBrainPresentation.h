#pragma once
// The visible side of a hit and of an enemy's death: the hit marks, the
// ground particles, the shape channels, the pelvis modifiers and palette
// effects, the appearance, and the death palette with its life gone.

#include <cstdint>

struct OBJ_tdst_GameObject;

// The hit marks of a hurt: the plain presentation, or with armour the
// palette presentation's two marks. The action picks the marks' axes.
void EnemyBrain_fn_AddHurtVisuals(OBJ_tdst_GameObject* o, int32_t action);
void EnemyBrain_fn_AddHitVisual(OBJ_tdst_GameObject* o, int32_t action);
void EnemyBrain_fn_AddHitVisualsAlt(OBJ_tdst_GameObject* o, int32_t action);
// Particles of the ground's material where the enemy touches it this frame
// (the contact is used up), with more bursts the stronger the impact.
void EnemyBrain_fn_GroundImpactParticles(OBJ_tdst_GameObject* o, float strength, float spread);
// The owner's bones named by the shape channels take the source's visual.
void EnemyBrain_fn_ApplyShapeChannels(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* owner,
                                      OBJ_tdst_GameObject* source);
// Pelvis modifiers 9 and 10 (noise effects) set; or set by the action set.
void EnemyBrain_fn_SetPelvisModifiers(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_SwitchPelvisModifiers(OBJ_tdst_GameObject* o);
// The body state reset after a fall or a counter: the pelvis modifiers
// follow the action set.
inline void EnemyBrain_fn_ResetBodyState(OBJ_tdst_GameObject* o) { EnemyBrain_fn_SwitchPelvisModifiers(o); }
// With re-evaluation on, the body's noise modifiers 9 and 10 show the
// stance: 9 off and 10 on while engaged, the reverse otherwise.
void EnemyBrain_fn_UpdateEngagedModifiers(OBJ_tdst_GameObject* o);
// The palette hurt effect on an object (the pelvis, or a sliced half).
void EnemyBrain_fn_StartHitPaletteEffect(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* target);
// The pelvis palette ended and the enemy's time back to normal.
void EnemyBrain_fn_ResetPaletteShape(OBJ_tdst_GameObject* o);
// Shows a spawned enemy: its appearance action with armour, else it is
// simply made visible.
void EnemyBrain_fn_Appear(OBJ_tdst_GameObject* o);
// Clears the side tracks 1, 2 and 4.
void EnemyBrain_fn_StopBrainTracks(OBJ_tdst_GameObject* o);

// The death palette effect, given the player's effect object, then the
// trail fades; life and reserve 0.
void EnemyBrain_fn_KillPaletteEffects(OBJ_tdst_GameObject* o);
// The same with the palette's fade flag instead of the object.
void EnemyBrain_fn_KillPaletteEffectsSoft(OBJ_tdst_GameObject* o);
