// packfile: writes a pack file pair from files on disk.
//
//   packfile OUT_BASE [NAME=]FILE...
//
// writes OUT_BASE.BIG and OUT_BASE.FAT. Each entry is named NAME, or the FILE
// path as given ('\' turned into '/') when no name is given.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PackFileWriter.h"
#include "Platform/Kernel/Files.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: packfile OUT_BASE [NAME=]FILE...\n");
        return 2;
    }
    qartools::PackFileWriter writer;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        std::string name = eq == std::string::npos ? arg : arg.substr(0, eq);
        std::string path = eq == std::string::npos ? arg : arg.substr(eq + 1);
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        std::vector<uint8_t> bytes;
        // An entry's size is one 32-bit word of the index.
        if (!plat::ReadWholeFile(path, bytes, UINT32_MAX)) {
            std::fprintf(stderr, "packfile: cannot read %s\n", path.c_str());
            return 1;
        }
        writer.Add(name, std::move(bytes));
    }
    std::string error;
    if (!writer.Write(argv[1], &error)) {
        std::fprintf(stderr, "packfile: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
