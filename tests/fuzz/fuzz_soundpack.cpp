// The sound packs: arbitrary bytes as a pack's index and data files, read the
// way the sound engine reads them: the index when the packs open, then named
// entries as whole files (reads, seeks from the start and from the end) and
// as asynchronous streams, both the all-or-nothing kind and the partial kind.
// Input: [flags, index length (u16, little-endian)], the index, the data.
// Flags bit 0 makes the input the localised pack beside a sound pack of one
// entry (streams look there when the sound pack lacks the name); bit 1 asks
// for partial streams. The names tried are a few fixed ones and the names the
// index itself holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "FuzzSupport.h"
#include "PackFileWriter.h"

namespace {

// Zero-terminated runs of printable bytes in the index: the names it holds.
std::vector<std::string> NamesIn(const uint8_t* index, size_t size) {
    std::vector<std::string> names;
    std::string run;
    for (size_t i = 0; i < size && names.size() < 6; ++i) {
        const uint8_t c = index[i];
        if (c >= 0x20 && c < 0x7F) {
            run.push_back(static_cast<char>(c));
        } else {
            if (c == 0 && !run.empty()) names.push_back(run);
            run.clear();
        }
    }
    return names;
}

uint8_t g_buffer[4096];

void ReadAsFile(const std::string& name) {
    std::vector<char> n(name.begin(), name.end());
    n.push_back(0);
    const intptr_t f = SND_fn_hOpenFileReadSnd(n.data());
    if (f == SND_C_INVALID_HANDLE) return;
    // Reads until the entry (or the 8 kB looked at) ends.
    uint32_t total = 0;
    for (uint32_t got = 1; got && total < 8192; total += got) got = SND_fn_ulReadFileSnd(f, 1000, g_buffer);
    SND_fn_ulSeekFileSnd(f, 16, 2);
    SND_fn_ulReadFileSnd(f, 32, g_buffer);
    SND_fn_ulSeekFileSnd(f, 3, 0);
    SND_fn_ulReadFileSnd(f, 7, g_buffer);
    SND_fn_ulSeekFileSnd(f, 0xFFFFFFF0u, 0);
    SND_fn_ulReadFileSnd(f, 7, g_buffer);
    SND_fn_vCloseFileSnd(f);
}

void ReadAsStream(const std::string& name, bool partial) {
    std::vector<char> n(name.begin(), name.end());
    n.push_back(0);
    const intptr_t s = SND_fn_hCreateStreamAsyncSnd(n.data(), partial ? -2 : 2048);
    if (s == SND_C_INVALID_HANDLE) return;
    const uint32_t size = snd::StreamEntrySize(s);
    SND_fn_vStartStreamAsyncSnd(s, size > 8 ? 8 : 0, 6000);
    for (int step = 0; step < 64; ++step) {
        uint32_t received = 0;
        const int32_t r = SND_fn_eSynchStreamAsyncSnd(s, 700, g_buffer, &received);
        if (received > 700) __builtin_trap();
        if (r == 1 || r == 3) break;
        // The request thread delivers the blocks: wait for them rather
        // than spin.
        if (r == 4 || r == 2) snd::WaitForStreamReads(2000);
    }
    // A restart from the middle, given up before its end.
    SND_fn_vStartStreamAsyncSnd(s, size / 2, size);
    SND_fn_vAbortLastStreamAsyncSnd(s);
    SND_fn_bIsLastStreamAsyncDoneSnd(s);
    SND_fn_vDestroyStreamAsyncSnd(s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    size_t index_size = data[1] | (size_t{data[2]} << 8);
    data += 3;
    size -= 3;
    if (index_size > size) index_size = size;
    // The packs live in "Sound" beside the work folder's other files.
    static const bool folder = std::filesystem::create_directories("Sound") || true;
    (void)folder;
    if (flags & 1) {
        static const qartools::PackFileWriter main = [] {
            qartools::PackFileWriter w;
            w.Add("a", std::vector<uint8_t>(100, 7));
            return w;
        }();
        static const std::vector<uint8_t> main_index = main.BuildIndex(), main_data = main.BuildData();
        fuzzsupport::WriteFile("Sound/Sound.FAT", main_index.data(), main_index.size());
        fuzzsupport::WriteFile("Sound/Sound.BIG", main_data.data(), main_data.size());
        fuzzsupport::WriteFile("Sound/SoundLocal.FAT", data, index_size);
        fuzzsupport::WriteFile("Sound/SoundLocal.BIG", data + index_size, size - index_size);
    } else {
        fuzzsupport::WriteFile("Sound/Sound.FAT", data, index_size);
        fuzzsupport::WriteFile("Sound/Sound.BIG", data + index_size, size - index_size);
        std::error_code ec;
        std::filesystem::remove("Sound/SoundLocal.FAT", ec);
        std::filesystem::remove("Sound/SoundLocal.BIG", ec);
    }
    snd::ClosePacks();
    std::vector<std::string> names = {"a", "sound/gamesnd.sp0", "sound/harbour.sb0"};
    for (std::string& n : NamesIn(data, index_size)) names.push_back(std::move(n));
    for (const std::string& n : names) {
        std::vector<char> copy(n.begin(), n.end());
        copy.push_back(0);
        SND_fn_bTestFileExistSnd(copy.data());
        if (!(flags & 1)) ReadAsFile(n);
        ReadAsStream(n, flags & 2);
    }
    snd::ClosePacks();
    return 0;
}
