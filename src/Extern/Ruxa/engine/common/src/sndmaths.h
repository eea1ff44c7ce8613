#pragma once
// Sound maths: decibels and amplitudes through tables of linear segments, the
// twelve volume curves, the distance roll-off, Doppler, pan and Dolby
// surround, and a random real. Pure computations on their arguments and two
// globals (the default roll-off and the Doppler word); no locks.

#include <cstdint>

#include "sndldbin.h"
#include "sndtypes.h"
#include "sndvect.h"

SndReal SND_fn_rDbToAmplitude(SndReal level);
int32_t SND_fn_lDbToAmplitudeBits(SndReal level, int32_t bits);
// Entry t >> 9 of a curve (entry 0 for a negative t, 127 from 1.0 on);
// curves above 11 give -96 dB.
SndReal SND_fn_rGetCurveDb(SndReal t, uint32_t curve);
SndReal SND_fn_rBlendDbOnCurve(SndReal t, uint32_t curve, SndReal from, SndReal to);
// The decibel value of an amplitude in percent (16.16), floored at -96 dB.
SndReal SND_fn_rPercentToDb(SndReal percent);

void SND_fn_vSetDefaultRollOff(const SND_tdst_RollOff* roll_off);
void SND_fn_vGetDefaultRollOff(SND_tdst_RollOff* out);
SndReal SND_fn_rDistanceToVolume(SndReal distance);
SndReal SND_fn_rDistanceToVolumeEx(SndReal distance, const SND_tdst_RollOff* roll_off);
SndReal SND_fn_rDistanceCurveDb(SndReal distance, SndReal dist_satur);

void SND_fn_vSetDopplerFactor(SndReal factor);
SndReal SND_fn_rGetDopplerFactor();
SndReal SND_fn_rDopplerPitch(const SND_tdst_Vector* source, const SND_tdst_Vector* source_velocity,
                             const SND_tdst_Vector* microphone, const SND_tdst_Vector* microphone_velocity);

// Results 0..128: 0 full left (or front), 64 centre, 128 full right (or back).
uint8_t SND_fn_ucPositionToPan(const SND_tdst_Vector* source, const SND_tdst_Vector* microphone, uint32_t ignored,
                               const SND_tdst_Vector* side);
uint8_t SND_fn_ucPositionToDolby(const SND_tdst_Vector* source, const SND_tdst_Vector* microphone,
                                 const SND_tdst_Vector* front);
// Pans outside 0..128 are clamped first.
void SND_fn_vVolPanToVolLR(SndReal volume, int32_t pan, uint32_t ignored, SndReal* left, SndReal* right);
// Angles outside 0..719 are clamped first.
float SND_fn_fGetDolbyLtCoef(int32_t angle);
float SND_fn_fGetDolbyRtCoef(int32_t angle);
int32_t SND_fn_lSoundAngleToDolbyAngle(int32_t previous, int32_t target);

// Seeds the engine's generator of the calling thread with the time.
void SND_fn_vSeedRandom();
SndReal SND_fn_rRandomReal(SndReal bound);

namespace snd {
// Back to the initial roll-off {0.5, -1, -1, -1} and Doppler factor 1.0.
void ResetMathsForTests();
}  // namespace snd
