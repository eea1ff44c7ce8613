#pragma once
// The debugger output: trace text that never reaches the game's log. It goes to
// standard error, or to the file named by the harness setting QAR_DEBUG_LOG.

#include <string_view>

namespace plat {

// Writes the text as it is. Thread safe.
void DebugOutput(std::string_view text);

}  // namespace plat
