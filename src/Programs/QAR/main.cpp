// The game program.
#include "PCShell/PCcrash.h"
#include "PCShell/PCmain.h"

// Built before every other static object of the program, so that a fault
// during the rest of start-up is reported too.
__attribute__((init_priority(101))) CrashReporter g_CrashReporter("Tarvo of Ostrel", "Crash.log");

int main(int argc, char** argv) {
    return PC_WinMain(argc, argv);
}
