#pragma once
// Basic types of the sound engine: its 16.16 fixed-point real, handles and the
// error codes every module reports with.

#include <cstdint>

// Signed 16.16 fixed point: 1.0 is 0x10000. Levels are decibels, floored at
// -96 dB.
using SndReal = int32_t;
// Two signed 8.8 reals in one word: the first in the high half.
using SndRealTwin = uint32_t;

constexpr SndReal SND_C_ONE = 0x10000;
constexpr SndReal SND_C_MINUS_ONE = -0x10000;
constexpr SndReal SND_C_MIN_DB = static_cast<SndReal>(0xFFA00000u);  // -96 dB

// Whole and fractional values as 16.16 (compile-time helper).
constexpr SndReal SndRealFrom(double v) { return static_cast<SndReal>(v * 65536.0); }
constexpr double SndRealTo(SndReal r) { return r / 65536.0; }

// The timer handle meaning "no timer".
constexpr intptr_t SND_C_NO_TIMER = -2;
// The file handle meaning "none".
constexpr intptr_t SND_C_INVALID_HANDLE = -1;

// Error codes of the sound engine's reports.
enum : int32_t {
    SND_ERR_MISUSE = 0,
    SND_ERR_LOCK_WAIT = 2,
    SND_ERR_NOT_INIT = 4,
    SND_ERR_WARNING = 8,
    SND_ERR_BANK_VERSION = 9,
    SND_ERR_MEMORY = 10,
    SND_ERR_FILE_NOT_FOUND = 12,
    SND_ERR_DAMAGED_FILE = 13,
    SND_ERR_DEBUG_LIBRARY = 17,
    SND_ERR_NOT_LOADED = 20,
    SND_ERR_EVENT_KIND = 22,
    SND_ERR_NO_VOICE_SLOT = 23,
    SND_ERR_NO_HANDLER = 24,
    SND_ERR_SATURATION = 30,
    SND_ERR_NO_LOCK = 31,
    SND_ERR_DIRECTORY = 47,
};
