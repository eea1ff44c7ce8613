#pragma once
// The hero's weapon strikes: each frame the active hit zones of his three
// weapon slots are tested against walls (the blade rebounds) and turned
// into attack messages to the objects along them, delivered through the
// actor director, whose answers throw him back or count his hits.

#include <cstdint>

struct OBJ_tdst_GameObject;

void Tarvo_fn_ProcessWeaponStrikes(OBJ_tdst_GameObject* hero);
