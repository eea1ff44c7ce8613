// makegame: builds a game folder from the sample manifests.
//
//   makegame [--programs DIR] MANIFEST_DIR GAME_DIR
//
// reads the manifests of MANIFEST_DIR (data/sample) and writes Tarvo.BF,
// QARData.BF, the sound packs, Hardware.INI and Sound/RUXA.INI into GAME_DIR, with
// copies of the programs QAR and TarvoOfOstrel from DIR (by default the
// folder of makegame itself, where the build puts all programs).

#include <cstdio>
#include <exception>
#include <string>

#include "Platform/Kernel/Kernel.h"
#include "SampleGame.h"

int main(int argc, char** argv) {
    plat::SetCommandLine(argc, argv);
    std::string programs = plat::ProgramFolder();
    int at = 1;
    if (at + 1 < argc && std::string(argv[at]) == "--programs") {
        programs = argv[at + 1];
        at += 2;
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: makegame [--programs DIR] MANIFEST_DIR GAME_DIR\n");
        return 2;
    }
    try {
        samplegame::BuildGameFolder(argv[at], argv[at + 1], programs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makegame: %s\n", e.what());
        return 1;
    }
    return 0;
}
