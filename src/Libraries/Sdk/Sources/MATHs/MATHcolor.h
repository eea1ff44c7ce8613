#pragma once
// Arithmetic on packed ARGB colours: every operation works on the four bytes
// of a word at once with shifted halves, so the results are exact words that
// tests can compare (factors have five to seven bits of precision).

#include <cstdint>

// x x 256 rounded to the nearest integer, as the low byte of x + 49152.0
// (one unit of the last place is 1/256 there). Meaningful for 0 < x < 1.
uint32_t MATH_ColorFactorByte(float x);
// c scaled by x: c from 0.98, 0 up to 0.02, else five bits of the factor.
uint32_t MATH_ScaleColor(uint32_t c, float x);
// a at x up to 0.02, b from 0.98, else seven bits of blend per channel.
uint32_t MATH_BlendColor(uint32_t a, uint32_t b, float x);
// Per channel destination + c, stopping at 0xFF.
uint32_t MATH_AddColorSat(uint32_t destination, uint32_t c);
// Per channel destination - c, stopping at 0.
uint32_t MATH_SubColorSat(uint32_t destination, uint32_t c);
// destination[i] = source[i] + c (saturating) for count colours.
void MATH_AddColorArraySat(uint32_t c, const uint32_t* source, uint32_t count, uint32_t* destination);
// out[i] = per channel (a[i] x b[i]) >> 8.
void MATH_ModulateColors(const uint32_t* a, const uint32_t* b, uint32_t count, uint32_t* out);
