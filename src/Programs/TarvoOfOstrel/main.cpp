// The launcher: holds the mutex the game looks for, starts the game from its
// own folder with the same arguments, and reports how it ended.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"

// The exit status tells the caller how it went: 1 when the mutex or the game cannot be had, 128
// plus the signal number after a signal, otherwise the game's own status.
int main(int argc, char** argv) {
    bool existed = false;
    auto mutex = plat::NamedMutex::Create("QAR_Launcher", existed);
    if (!mutex) {
        std::string problem;
        if (plat::RuntimeFolder(&problem).empty()) {
            std::fprintf(stderr, "TarvoOfOstrel: cannot create the launcher mutex: unsafe runtime folder %s\n",
                         problem.c_str());
        } else {
            std::fprintf(stderr, "TarvoOfOstrel: cannot create the launcher mutex\n");
        }
        return 1;
    }
    std::string folder = plat::ProgramFolder();
    std::string game = folder + "/QAR";
    std::vector<std::string> args(argv + 1, argv + argc);
    int signal = 0;
    int status = plat::RunProgramAndWait(game, args, &signal);
    // Tested before the status, so a game ended by a signal is reported that way whatever status
    // came with it; signal 11 makes the launcher return 139.
    if (signal != 0) {
        std::fprintf(stderr, "TarvoOfOstrel: the game was ended by signal %d (%s)\n", signal,
                     plat::SignalName(signal).c_str());
        return 128 + signal;
    }
    if (status < 0) {
        std::fprintf(stderr, "TarvoOfOstrel: the game could not be started (%s)\n", game.c_str());
        return 1;
    }
    if (status != 0) {
        std::vector<uint8_t> bytes;
        if (plat::ReadWholeFile(folder + "/QARError.DAT", bytes, 4) && bytes.size() == 4) {
            // The four bytes are read lowest first: EA 03 00 00 gives 1002. The top byte is
            // widened to unsigned before its shift, because a value of 128 or more would not fit a
            // signed int there.
            int32_t code = static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                                (static_cast<uint32_t>(bytes[3]) << 24));
            std::fprintf(stderr, "TarvoOfOstrel: the game stopped with error code %d\n", code);
        } else {
            std::fprintf(stderr, "TarvoOfOstrel: the game stopped with status %d\n", status);
        }
    }
    return status;
}
