#pragma once
// The debugger output: trace text that never reaches the game's log, and that a
// player never sees. It goes nowhere unless the developer setting QAR_DEBUG_LOG
// asks for it: "-" sends it to standard error, any other value names a file it
// is appended to.
//
// The allocators report to it from their at-exit destroyers, so it must
// outlive them: its state is never destroyed, and it is closed by an at-exit
// handler registered before the first allocator's (handlers run in reverse).
// Once closed it writes nothing.

#include <string_view>

namespace plat {

// Writes the text as it is, unless the output is closed. Thread safe.
void DebugOutput(std::string_view text);
// Closes the file and ends the output for the rest of the process. Thread
// safe.
void CloseDebugOutput();
// Registers CloseDebugOutput at exit, once: every at-exit handler registered
// after this call runs while the output is still open. Thread safe.
void CloseDebugOutputAtExit();

}  // namespace plat
