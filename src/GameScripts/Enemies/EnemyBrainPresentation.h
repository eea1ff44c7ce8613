#pragma once
// The visible side of an enemy's death: the palette effects of its pelvis
// ended, its weapon trails faded and its life gone.

struct OBJ_tdst_GameObject;

// The death palette effect, given the player's effect object, then the
// trail fades; life and reserve 0.
void EnemyBrain_fn_KillPaletteEffects(OBJ_tdst_GameObject* o);
// The same with the palette's fade flag instead of the object.
void EnemyBrain_fn_KillPaletteEffectsSoft(OBJ_tdst_GameObject* o);
