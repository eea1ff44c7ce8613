#pragma once
// The process exit code and QARError.DAT.

#include <cstdint>

// Exit codes of fatal conditions.
enum : int32_t {
    PC_EXIT_ALREADY_RUNNING = 100,
    PC_EXIT_NO_LAUNCHER = 101,
    PC_EXIT_NO_ENGINE_ARCHIVE = 200,
    PC_EXIT_NO_DATA_PACK = 300,
    PC_EXIT_DATA_PACK_DAMAGED = 301,
    PC_EXIT_MENU_MISSING = 302,
    PC_EXIT_NO_SOUND_ARCHIVE = 400,
    PC_EXIT_NO_LOCAL_SOUND_ARCHIVE = 401,
    PC_EXIT_SETTINGS_OR_INPUT = 1000,
    PC_EXIT_NO_DISPLAY_MODE = 1001,
    PC_EXIT_NO_DEVICE_BUFFER = 1002,
    // An exception of the base library (no memory left, a file that cannot
    // be opened) that reached the shell; the engine's fatal status.
    PC_EXIT_FATAL = -1,
};

extern int32_t PC_gi_ExitCode;

// Stores the code; a non-zero code is also written to QARError.DAT (4 bytes,
// little-endian) in the working folder. Main thread.
void PC_SetExitCode(int32_t code);
int32_t PC_GetExitCode();
