#pragma once
// The fight stance: the hero with the sword drawn keeps a target, picks his
// attacks, guards and strafes with directional blending, turns to the
// target or the stick, starts the time strike on full power and leaves the
// fight when the sword goes away or nothing is left to fight.

#include <cstdint>

int32_t Tarvo_trk_FightStance();

// The weights of blend channels 1-4 of the strafe for the signed angle
// `alpha` from the strafe direction to the sight and the strafe strength m
// (at most 1); index 0 is channel 1.
struct Tarvo_StrafeWeights {
    float channel[4];
};
Tarvo_StrafeWeights Tarvo_FightStanceStrafeWeights(float alpha, float m);
