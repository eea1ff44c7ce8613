#pragma once
// Script loading tests: script files are built with the script writers,
// packed into a temporary archive (or a speed-mode stream of it) and loaded
// through the loader as the object loader and the universe do. The archive's
// and the script loaders' fatal errors throw here; the tear down frees what
// the test left loaded and closes the archive and the loader tables.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/streamreader.h"
#include "GameScripts/AIkeytable.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "ScriptWriter.h"
#include "archive/ArchiveWriter.h"
#include "fixtures/TestSupport.h"

namespace scripttest {

using scripttools::Bytes;
using scripttools::Form;

struct Fatal {
    std::string message;
    std::string detail;
};

inline void ThrowFatal(const char*, int, const char*, const char* message, const char* detail) {
    throw Fatal{message ? message : "", detail ? detail : ""};
}

inline scripttools::Node N(uint8_t category, int16_t param = 0, int32_t value = 0) {
    scripttools::Node n;
    n.category = category;
    n.param = param;
    n.value = value;
    return n;
}
inline scripttools::Node End() { return N(31); }

// Compiled test functions bound by key through the test table.
inline int32_t CompiledA() { return 1000; }
inline int32_t CompiledB() { return 1000; }

class ScriptTest : public testing::Test {
protected:
    void SetUp() override {
        BIG_CreateStreamReader();
        BIG_SetFailureHandler(ThrowFatal);
        AI_SetLoadFailureHandler(ThrowFatal);
        LOA_SetRedirectIndex(4);
        LOA_InitTables();
        TAB_InitRegistry();
        AI_ResetDynAIFunctions();
        AI_ClearDynAINodeStacks();
    }

    void TearDown() override {
        for (AI_Instance* i : instances_) AI_FreeInstance(i, 0);
        if (LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
        LOA_gb_DynamicLoading = 0;
        LOA_gul_CurrentStreamKey = 0;
        LOA_InitKeyIndexTable(0);
        BIG_Close();
        ENG_gb_Quit = 1;
        BIG_FreeGlobalBuffers();
        ENG_gb_Quit = 0;
        LOA_FreeTables();
        TAB_CloseRegistry();
        AI_ResetDynAIFunctions();
        AI_ClearDynAINodeStacks();
        AI_gpst_TestKeyToNativeCode = nullptr;
        BIG_SetFailureHandler(nullptr);
        AI_SetLoadFailureHandler(nullptr);
    }

public:
    void Add(uint32_t key, Bytes data) { files_[key] = std::move(data); }

protected:

    // Writes the archive with every file added and opens it; with stream set
    // the files also go, in the given order, into the speed-mode stream of
    // the first key.
    void Open(const std::vector<uint32_t>& stream = {}) {
        archive::ArchiveWriter writer;
        for (auto& [key, data] : files_) writer.AddFile(key, data);
        if (!stream.empty()) {
            archive::StreamWriter s;
            for (uint32_t key : stream) s.AddFile(key, streamed_.count(key) ? streamed_[key] : files_[key]);
            writer.AddStream(0xFF000000u | LOA_GetBinKeyIndex(stream[0]), s.Finish());
        }
        dir_.Write("test.bf", writer.Build());
        BIG_Open((dir_ / "test.bf").c_str());
    }

    // Loads an instance as the universe does; the tear down frees it.
    AI_Instance* Load(uint32_t key) {
        AI_Instance* i = AI_pst_LoadInstance(key);
        if (i) instances_.push_back(i);
        return i;
    }

    // The same from the speed-mode stream opened for the key.
    AI_Instance* LoadStreamed(uint32_t key) {
        LOA_gb_DynamicLoading = 1;
        LOA_BeginSpeedMode(key, 0);
        EXPECT_TRUE(LOA_IsSpeedModeReading());
        AI_Instance* i = nullptr;
        try {
            i = Load(key);
        } catch (...) {
            LOA_EndSpeedMode();
            LOA_gb_DynamicLoading = 0;
            throw;
        }
        LOA_EndSpeedMode();
        LOA_gb_DynamicLoading = 0;
        return i;
    }

    // Loads one file through its callback, as a reference does.
    template <class T>
    T* LoadFile(uint32_t key, LOA_tdpfnul_Callback callback) {
        T* p = nullptr;
        LOA_MakeFileRef(key, reinterpret_cast<void**>(&p), callback, LOA_C_MustExist);
        LOA_Resolve();
        return p;
    }

    // The message of the fatal error that f ends in, "" when it ends well.
    static std::string FatalOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Fatal& e) {
            return e.message + (e.detail.empty() ? "" : " (" + e.detail + ")");
        }
        return "";
    }

    std::map<uint32_t, Bytes> files_;
    // Stream-form files that replace the archive form in the stream.
    std::map<uint32_t, Bytes> streamed_;
    std::vector<AI_Instance*> instances_;
    testsupport::TempDir dir_;
};

}  // namespace scripttest
