#pragma once
// Breaking into a debugger on request.

namespace plat {

// True when a debugger is attached to the process.
bool IsDebuggerPresent();

// Stops in the debugger when one is attached; without one the request is
// noted on the debugger output and the program goes on. Thread safe.
void DebugBreak();

}  // namespace plat
