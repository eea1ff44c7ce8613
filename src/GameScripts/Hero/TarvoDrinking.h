#pragma once
// Drinking: from the water he stands in (ground element 53) or from a
// source whose line events carry 0x200000 and that keeps a reserve; and the
// three timed moves of a life upgrade. Main thread, script pass.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Turns the hero to the water or the nearest source and hands track 2 to
// the drinking track; *started 1 when it did.
void Tarvo_fn_bStartDrinking(OBJ_tdst_GameObject* hero, int32_t* started);
inline void Tarvo_fn_bStartHealInteraction(OBJ_tdst_GameObject* hero, int32_t* started) {
    Tarvo_fn_bStartDrinking(hero, started);
}

// Track 2 while drinking: a sip at each end of the drinking action, again
// while button 5 is held, life is missing and the source is not empty.
int32_t Tarvo_trk_Drinking();
// Track 2 during a life upgrade (moves 2401 to 2403, 4.5 s in all).
int32_t Tarvo_trk_LifeUpgrade();
