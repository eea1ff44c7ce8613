#pragma once
// The hero's fighting outside the fight stance, each a track function of
// his behaviour track: the sword attacks from a rope or column, a hang, a
// beam and a ledge (the source track draws the sword and hands over; these
// attack again, idle with the sword drawn, or put it away and hand back),
// the crouch after a landing or a hurt with its block and attacks, and the
// charged strike of the secondary weapon.

#include <cstdint>

int32_t Tarvo_trk_HoldAttack();
int32_t Tarvo_trk_HangAttack();
int32_t Tarvo_trk_BeamAttack();
int32_t Tarvo_trk_LedgeAttack();
int32_t Tarvo_trk_Crouch();
int32_t Tarvo_trk_SecondaryCharge();
