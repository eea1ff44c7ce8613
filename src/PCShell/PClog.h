#pragma once
// The game's text log QAR.LOG, the debugger trace output and the fatal
// assertion dialog.

#include <cstdarg>

// Deletes "ERRasser.log", opens QAR.LOG anew and writes the engine banner.
void PC_OpenLog();
// Closes the log; later log calls do nothing.
void PC_CloseLog();
bool PC_IsLogOpen();
// Formats (cut to 2047 characters) and writes the text as it is, flushed at
// once; the caller supplies level, class and line end. Nothing happens while
// the log is closed. Callable from the main and the loader thread.
void PC_LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats the same way and sends the text to the debugger output only.
void PC_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The engine's fatal assertion: shows the message (and " (detail)") in a
// message box captioned "Error detected" (selector 0) when show is non-zero,
// then ends the process with status -1. Never returns.
[[noreturn]] void ERR_AssertFailed(int caption_selector, const char* file, int line,
                                   const char* expression, const char* message,
                                   const char* detail, int show);

// Builds the text that ERR_AssertFailed shows (exposed for its users' tests).
void ERR_FormatAssertText(char* out, unsigned size, const char* message, const char* detail);
