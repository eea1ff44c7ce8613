// bigfile: writes, lists and extracts engine archives. Listing and reading go
// through the engine's own archive code, so the tool sees an archive exactly
// as the game does; a damaged archive gives the game's message and status 1.
//
//   bigfile create OUT [--universe KEY] [--descriptor-size N]
//                      [--stream STREAMKEY=KEY,KEY,...] [--stream-packed-twice]
//                      KEY=PATH | KEY=@KEY2,KEY3 ...
//   bigfile list ARCHIVE
//   bigfile cat ARCHIVE KEY [--redirect-index N]
//   bigfile stream ARCHIVE STREAMKEY [--extract DIR]

#include <cstdint>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/Files.h"
#include "archive/ArchiveWriter.h"

namespace {

constexpr int32_t kGameRedirectIndex = 4;

int Usage() {
    std::fputs(
        "usage: bigfile create OUT [--universe KEY] [--descriptor-size N]\n"
        "                          [--stream STREAMKEY=KEY,KEY,...] [--stream-packed-twice]\n"
        "                          KEY=PATH | KEY=@KEY2,KEY3 ...\n"
        "       bigfile list ARCHIVE\n"
        "       bigfile cat ARCHIVE KEY [--redirect-index N]\n"
        "       bigfile stream ARCHIVE STREAMKEY [--extract DIR]\n",
        stderr);
    return 2;
}

// Ends at once: what the archive code holds is the system's to take back, and
// the allocators' reports of blocks still in use would only bury the message.
[[noreturn]] void Fail(const char* text) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::_Exit(1);
}

[[noreturn]] void Die(const std::string& text) {
    Fail(("bigfile: " + text).c_str());
}

// The archive code's fatal errors end here instead of in the game's dialog.
void PrintAndExit(const char*, int, const char*, const char* message, const char* detail) {
    char text[2048];
    ERR_FormatAssertText(text, sizeof text, message, detail);
    Fail(text);
}

// Gives back everything the archive code allocated.
void CloseArchive() {
    LOA_EndSpeedMode();
    BIG_Close();
    WOR_FreeWorldListIndex();  // the open reads it
    LOA_InitKeyIndexTable(0);
    ENG_gb_Quit = 1;  // the shared read buffer is only freed when quitting
    BIG_FreeGlobalBuffers();
}

std::optional<uint32_t> ParseNumber(std::string_view s, int base) {
    if (base == 16 && (s.starts_with("0x") || s.starts_with("0X"))) s.remove_prefix(2);
    if (s.empty() || s.size() > (base == 16 ? 8u : 10u)) return std::nullopt;
    std::string text(s);
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, base);
    if (*end || v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(v);
}

uint32_t Key(std::string_view s) {
    auto k = ParseNumber(s, 16);
    if (!k) Die("not a hexadecimal key: " + std::string(s));
    return *k;
}

std::vector<uint32_t> KeyList(std::string_view s) {
    std::vector<uint32_t> keys;
    while (true) {
        size_t comma = s.find(',');
        keys.push_back(Key(s.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return keys;
}

// Regular files only: a folder, a FIFO or a device is refused at once rather
// than read for ever. A file's length is one 32-bit word of the archive.
archive::Bytes ReadFile(const std::string& path) {
    archive::Bytes bytes;
    if (!plat::ReadWholeFile(path, bytes, UINT32_MAX)) Die("cannot read " + path + " (not a readable file)");
    return bytes;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f) Die("cannot write " + path);
}

int Create(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    const std::string out = args[0];
    archive::ArchiveOptions options;
    bool packed_twice = false;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> streams;
    std::map<uint32_t, archive::Bytes> contents;
    std::vector<std::pair<uint32_t, std::string>> files;  // in the order given

    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) Die(a + " needs a value");
            return args[++i];
        };
        if (a == "--universe") {
            options.universe_key = Key(value());
        } else if (a == "--descriptor-size") {
            auto n = ParseNumber(value(), 10);
            if (!n || *n == 0) Die("--descriptor-size takes a positive number");
            options.descriptor_size = *n;
        } else if (a == "--stream") {
            const std::string& v = value();
            size_t eq = v.find('=');
            if (eq == std::string::npos) Die("--stream takes STREAMKEY=KEY,KEY,...");
            streams.emplace_back(Key(std::string_view(v).substr(0, eq)),
                                 KeyList(std::string_view(v).substr(eq + 1)));
        } else if (a == "--stream-packed-twice") {
            packed_twice = true;
        } else {
            size_t eq = a.find('=');
            if (eq == std::string::npos || a.starts_with("--")) return Usage();
            const uint32_t key = Key(std::string_view(a).substr(0, eq));
            // The file table marks its empty entries with this key: a file
            // under it would vanish from the archive.
            if (key == BIG_C_InvalidKey) Die("key FFFFFFFF cannot name a file");
            files.emplace_back(key, a.substr(eq + 1));
        }
    }

    archive::ArchiveWriter writer(options);
    for (const auto& [key, what] : files) {
        if (writer.Has(key)) Die("key given twice");
        if (what.starts_with("@")) {
            writer.AddRedirect(key, KeyList(std::string_view(what).substr(1)));
        } else {
            contents[key] = ReadFile(what);
            writer.AddFile(key, contents[key]);
        }
    }
    archive::StreamOptions stream_options;
    stream_options.packed_twice = packed_twice;
    for (const auto& [stream_key, keys] : streams) {
        if (writer.Has(stream_key)) Die("key given twice");
        archive::StreamWriter stream(stream_options);
        for (uint32_t key : keys) {
            auto it = contents.find(key);
            if (it == contents.end()) Die("a stream names a key that is not a file");
            stream.AddFile(key, it->second);
        }
        writer.AddStream(stream_key, stream.Finish());
    }
    try {
        writer.Write(out);
    } catch (const std::exception& e) {
        Die(e.what());
    }
    return 0;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage();
    BIG_Open(args[0].c_str());
    const TAB_tdst_KeyArray& table = BIG_gst.st_KeyTable;
    for (int32_t i = 0; i < table.i_Count; ++i) {
        const TAB_tdst_KeyArrayElem pair = table.p_Pairs[i];
        uint32_t word;
        BIG_ReadAt(pair.ul_Value, &word, sizeof word);
        // Read whole, so that a file the archive cannot hold fails as in the game.
        uint32_t length = 0;
        BIG_pc_ReadFileInGlobalBuffer(pair.ul_Value, &length, 0);
        std::printf("%08X %08X %08X%s\n", pair.ul_Key, pair.ul_Value, length,
                    (word & BIG_C_RedirectFlag) ? " R" : "");
    }
    CloseArchive();
    return 0;
}

int Cat(const std::vector<std::string>& args) {
    if (args.size() != 2 && args.size() != 4) return Usage();
    int32_t index = kGameRedirectIndex;
    if (args.size() == 4) {
        if (args[2] != "--redirect-index") return Usage();
        char* end = nullptr;
        long v = std::strtol(args[3].c_str(), &end, 10);
        if (*end || args[3].empty()) Die("--redirect-index takes a number");
        index = static_cast<int32_t>(v);
    }
    uint32_t key = Key(args[1]);
    LOA_SetRedirectIndex(index);
    BIG_Open(args[0].c_str());
    uint32_t position;
    if (!BIG_b_FindKey(key, &position)) Die("the archive has no key " + args[1]);
    uint32_t length = 0;
    uint8_t* data = BIG_pc_ReadFileInGlobalBuffer(position, &length, 1);
    std::fwrite(data, 1, length, stdout);
    CloseArchive();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Stream(const std::vector<std::string>& args) {
    if (args.size() != 2 && args.size() != 4) return Usage();
    std::string extract;
    if (args.size() == 4) {
        if (args[2] != "--extract") return Usage();
        extract = args[3];
    }
    uint32_t stream_key = Key(args[1]);
    BIG_Open(args[0].c_str());
    if (!BIG_b_FindKey(stream_key, nullptr)) Die("the archive has no key " + args[1]);
    LOA_gb_DynamicLoading = 1;
    LOA_SetAcceptAnyStreamKey(1);
    BIG_SpeedMode_OpenStream(stream_key, (stream_key & 0xFFF00000u) != 0xFF400000u);
    while (!BIG_SpeedMode_AtEnd()) {
        LOA_tdst_StreamFileHeader header;
        LOA_ReadStreamFileHeader(&header);
        uint8_t* data;
        BIG_SpeedMode_freadStream(&data, header.ul_Length);
        std::printf("%08X %08X\n", header.ul_Key, header.ul_Length);
        if (!extract.empty()) {
            char name[16];
            std::snprintf(name, sizeof name, "%08X", header.ul_Key);
            WriteFile(extract + "/" + name, data, header.ul_Length);
        }
    }
    CloseArchive();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    BIG_SetFailureHandler(PrintAndExit);
    BIG_CreateStreamReader();
    std::string_view command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "create") return Create(args);
        if (command == "list") return List(args);
        if (command == "cat") return Cat(args);
        if (command == "stream") return Stream(args);
    } catch (const zun::Exception& e) {
        // The file manager's and the allocators' failures.
        Fail(e.GetMessage());
    } catch (const std::exception& e) {
        Die(e.what());
    }
    return Usage();
}
