#pragma once
// Shared by the sound tests: the reports of the sound engine's error hooks, and
// a game folder holding tool-built sound packs.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Extern/Ruxa/engine/common/src/snddata.h"
#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndldmap.h"
#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "PackFileWriter.h"
#include "Platform/Kernel/Kernel.h"
#include "fixtures/TestSupport.h"

namespace soundtest {

// A resource record as the writers build it, in the engine's stored form.
inline const SND_tdst_StoredRes* AsStoredRes(const std::array<uint8_t, sizeof(SND_tdst_StoredRes)>& record) {
    return reinterpret_cast<const SND_tdst_StoredRes*>(record.data());
}

// Collects every report while alive.
class ErrorLog {
public:
    ErrorLog() {
        Current() = this;
        snd::g_pfnErrorObserver = [](int32_t code, const char* text) {
            if (Current()) Current()->entries.emplace_back(code, text);
        };
    }
    ~ErrorLog() {
        snd::g_pfnErrorObserver = nullptr;
        Current() = nullptr;
    }
    bool Has(int32_t code, const std::string& text) const {
        for (const auto& e : entries)
            if (e.first == code && e.second == text) return true;
        return false;
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (const auto& e : entries) n += e.second == text;
        return n;
    }
    std::vector<std::pair<int32_t, std::string>> entries;

private:
    static ErrorLog*& Current() {
        static ErrorLog* current = nullptr;
        return current;
    }
};

// A temporary game folder made current, with the sound engine's state reset
// around each test. Packs are written with WritePacks.
class SoundFolder {
public:
    SoundFolder() {
        previous_ = plat::CurrentFolder();
        plat::SetCurrentFolder(dir_.path());
        Reset();
    }
    ~SoundFolder() {
        Reset();
        plat::SetCurrentFolder(previous_);
    }
    static void Reset() {
        snd::ClosePacks();
        snd::ResetBanksForTests();
        snd::ResetMapsForTests();
        snd::ResetProjectForTests();
        snd::ResetDirectoriesForTests();
        snd::ResetMathsForTests();
    }
    void WritePacks(const qartools::PackFileWriter& main, const qartools::PackFileWriter* local = nullptr) {
        main.Write(dir_.path() + "/Sound/Sound");
        if (local) local->Write(dir_.path() + "/Sound/SoundLocal");
        snd::ClosePacks();
    }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
    std::string previous_;
};

}  // namespace soundtest
