// archiveseeds DIR: writes small archives, built with the archive writer, as
// the seed corpus of the archive fuzz target (DIR/archive/).

#include <cstdio>
#include <filesystem>
#include <string>

#include "archive/ArchiveWriter.h"

namespace {

using archive::Bytes;

// Copies the characters only, with no ending zero, so "plain" becomes a file of five bytes.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    // Each value fills five bytes before the next, so the data has short runs. Pattern(600, 1)
    // goes from 1 up to 599 / 5 + 1 = 120; a larger index would wrap at 256 through the cast.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i / 5 + seed);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: archiveseeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "archive";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const archive::ArchiveWriter& w) {
        w.Write((dir / name).string());
    };

    {
        archive::ArchiveWriter w({.universe_key = 0x3D000001u});
        w.AddFile(0x10, Text("plain"));
        w.AddFile(0x11, {});
        w.AddRedirect(0x12, {0x10, 0x11});
        // This redirect lists its own key, unlike 0x12, which leads to two files.
        w.AddRedirect(0x13, {0x13});
        write("files.bf", w);
    }
    {
        archive::ArchiveWriter w({.descriptor_size = 2, .jumps = {false, true}});
        for (uint32_t k = 0; k < 5; ++k) w.AddFile(0x20 + k, Text(std::to_string(k)));
        w.AddEmptyEntry();
        write("chain.bf", w);
    }
    struct StreamSeed {
        const char* name;
        archive::StreamOptions options;
    } streams[] = {
        {"stream_fast.bf", {}},
        {"stream_twice.bf", {.packed_twice = true}},
        {"stream_stored.bf", {.compression = archive::Compression::Store}},
    };
    for (const StreamSeed& s : streams) {
        archive::StreamWriter stream(s.options);
        stream.AddFile(0x30, Pattern(600, 1));
        stream.AddFiller();
        stream.AddFile(0x31, Text("stream file"));
        archive::ArchiveWriter w;
        // Key 0x30 is in the archive and in the stream with different bytes, so what a read
        // returns shows where it came from.
        w.AddFile(0x30, Text("archive form"));
        w.AddStream(0xFD000030u, stream.Finish());
        write(s.name, w);
    }
    {
        archive::StreamWriter stream({.raw_blocks = true});
        stream.AddFile(0x40, Pattern(100, 2));
        archive::ArchiveWriter w;
        // 0xFF400040 lies in the range 0xFF4xxxxx, for which tools/bigfile passes false when it
        // opens a stream.
        w.AddStream(0xFF400040u, stream.Finish(), false);
        write("stream_raw.bf", w);
    }
    return 0;
}
