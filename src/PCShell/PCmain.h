#pragma once
// Process entry of the game: working folder, start-up checks, main loop and
// shutdown. Main thread.

#include <cstdint>
#include <string>

class FileManager;

extern uint8_t PC_gb_SafeMode;
extern char PC_gac_MoviePrefix[7];

// Runs the game and returns the process exit code (PC_gi_ExitCode).
int PC_WinMain(int argc, char** argv);
void PC_Startup();
void PC_Shutdown();
// The base library's file manager; the start-up's presence checks go
// through it.
FileManager* PC_GetFileManager();
// Presence checks of the data files and creation of the data pack.
void PC_CheckDataFiles();
// True when the crash marker of an earlier run is present.
bool PC_LastRunCrashed();
bool PC_IsSafeMode();
void PC_ClearSafeMode();
// The working folder without a trailing separator (empty for the root).
const char* PC_GetCurrentDir();
