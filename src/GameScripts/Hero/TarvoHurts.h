#pragma once
// The hero hit by a melee weapon: counters, parries and deflections, the
// hurt reactions and their damage, and the fall off a beam.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Message;

void Tarvo_fn_ProcessMeeleeWeaponHits(OBJ_tdst_GameObject* hero, const AI_Message* message);
// hurt_action: with its top bit set to force it, -2 for none.
void Tarvo_fn_ApplyMeleeDamage(OBJ_tdst_GameObject* hero, float damage, int32_t hurt_action, int32_t death_action);
void Tarvo_fn_FallFromBeam(OBJ_tdst_GameObject* hero, float angle, float damage);
// Takes every pending weapon-activation event (type 2, id 213) out of the
// hero's box; the other messages stay in their order.
void Tarvo_fn_PurgeSwingEvents(OBJ_tdst_GameObject* hero);
// The hurt action for a blow: by its strength, else by the angle of the
// attacker from the sight and the attack direction.
int32_t Tarvo_HurtAction(int32_t strength, int32_t direction, float angle);
