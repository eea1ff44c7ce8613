#pragma once
// The debugger output: trace text that never reaches the game's log, and that a
// player never sees. It goes nowhere unless the developer setting QAR_DEBUG_LOG
// asks for it: "-" sends it to standard error, any other value names a file it
// is appended to.

#include <string_view>

namespace plat {

// Writes the text as it is. Thread safe.
void DebugOutput(std::string_view text);

}  // namespace plat
