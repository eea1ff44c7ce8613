#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"

namespace {
thread_local uint32_t tl_ul_RandState = 1;
}

void MATH_srand(uint32_t ul_Seed) {
    tl_ul_RandState = ul_Seed;
}

int MATH_rand() {
    // Unsigned arithmetic wraps modulo 2^32, as the run-time's does.
    tl_ul_RandState = tl_ul_RandState * 214013u + 2531011u;
    return static_cast<int>((tl_ul_RandState >> 16) & 0x7FFFu);
}
