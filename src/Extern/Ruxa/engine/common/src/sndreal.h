#pragma once
// 16.16 arithmetic and string helpers of the sound engine. No locks; pure.

#include <cstdint>

#include "sndtypes.h"

// floor(|a| x |b| / 65536) from the 16-bit halves, negated when exactly one is
// negative.
SndReal SND_fn_rMulRealRealSnd(SndReal a, SndReal b);
// (a >> 8) x (b >> 8): fast, loses the low 8 bits of each.
SndReal SND_fn_rMulRealRealQuickSnd(SndReal a, SndReal b);
// a / b in floating point, truncated. A divisor of 0 or a quotient beyond 32
// bits saturates (sample rates and lengths come from data).
SndReal SND_fn_rDivRealRealSnd(SndReal a, SndReal b);
// Integer-only division by ranges of the dividend; a zero divisor (also after
// the shift of the middle ranges) and INT_MIN / -1 saturate.
SndReal SND_fn_rDivRealRealQuickSnd(SndReal a, SndReal b);
SndReal SND_fn_rAbsRealSnd(SndReal a);
SndReal SND_fn_rPseudoNormeRealSnd(SndReal x, SndReal y, SndReal z);
SndRealTwin SND_fn_rtSndRealToSndRealTwin(SndReal a, SndReal b);
void SND_fn_vSndRealTwinToSndReal(SndRealTwin twin, SndReal* out1, SndReal* out2);

int32_t SND_fn_lStriCmp(const char* a, const char* b);
int32_t SND_fn_lStrLwr(char* s);
// Copies at most n - 1 characters and always ends with a NUL; warns when cut.
void SND_fn_vStrncpy(char* dst, const char* src, uint32_t n);
int32_t SND_fn_lParseDecimal(const char* s);

// The engine version and the version word files carry: (major << 16) + minor.
constexpr const char* SND_C_VERSION_STRING = "10.4.2";
uint32_t SND_fn_ulGetEngineVersionWord();
