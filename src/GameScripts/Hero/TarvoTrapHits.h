#pragma once
// Trap hurts on the hero: which reaction and which death each trap type
// leads to, which way he faces, the damage and the reaction itself.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Message;

// *taken 1 when the trap hit was taken.
void Tarvo_fn_bProcessTrapMessages(OBJ_tdst_GameObject* hero, int32_t* taken, const AI_Message* message);
// Takes the damage and starts the reaction (hurt action with bit 31 forced,
// -2 none) or the death; *died 1 when he died.
void Tarvo_fn_ApplyTrapDamage(OBJ_tdst_GameObject* hero, int32_t* died, float damage, int32_t hurt, int32_t death);
