// makegame: builds a game folder from the sample manifests.
//
//   makegame [--programs DIR] [--universe-model KEY] MANIFEST_DIR GAME_DIR
//
// reads the manifests of MANIFEST_DIR (data/sample) and writes Tarvo.BF,
// QARData.BF, the sound packs, Hardware.INI and Sound/RUXA.INI into GAME_DIR, with
// copies of the programs QAR and TarvoOfOstrel from DIR (by default the
// folder of makegame itself, where the build puts all programs).
// --universe-model gives the universe's instance another model than Tarvo.txt
// names (the tests' folders start in the harbour that way).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Platform/Kernel/Kernel.h"
#include "SampleGame.h"

int main(int argc, char** argv) {
    plat::SetCommandLine(argc, argv);
    std::string programs = plat::ProgramFolder();
    uint32_t universe_model = 0;
    int at = 1;
    bool usage = false;
    while (at + 1 < argc && std::string(argv[at]).starts_with("--")) {
        const std::string option = argv[at];
        if (option == "--programs") {
            programs = argv[at + 1];
        } else if (option == "--universe-model") {
            char* end = nullptr;
            const unsigned long long key = std::strtoull(argv[at + 1], &end, 0);
            usage = usage || *end != '\0' || key == 0 || key > 0xFFFFFFFFull;
            universe_model = static_cast<uint32_t>(key);
        } else {
            usage = true;
        }
        at += 2;
    }
    if (usage || argc - at != 2) {
        std::fprintf(stderr, "usage: makegame [--programs DIR] [--universe-model KEY] MANIFEST_DIR GAME_DIR\n");
        return 2;
    }
    try {
        samplegame::BuildGameFolder(argv[at], argv[at + 1], programs, universe_model);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makegame: %s\n", e.what());
        return 1;
    }
    return 0;
}
