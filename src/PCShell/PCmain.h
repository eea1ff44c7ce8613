#pragma once
// Process entry of the game: working folder, start-up, main loop, shutdown.

// Runs the game and returns the process exit code (PC_gi_ExitCode).
int PC_WinMain(int argc, char** argv);
