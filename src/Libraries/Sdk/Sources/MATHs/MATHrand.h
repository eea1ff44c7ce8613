#pragma once
// The engine's pseudo-random generator. Noise tables, random tables and the
// scripts depend on its exact sequence, so the engine never calls the C
// library's rand: this is the classic linear congruential run-time generator
// (state = state * 214013 + 2531011, result bits 16-30).
//
// Thread safety: the state is per thread, as in the multi-threaded run-time
// the data were made with; every thread starts with the seed 1.

#include <cstdint>

inline constexpr int MATH_RAND_MAX = 32767;

// Sets the calling thread's state to the seed.
void MATH_srand(uint32_t ul_Seed);
// Advances the calling thread's state; returns 0 to MATH_RAND_MAX.
int MATH_rand();
