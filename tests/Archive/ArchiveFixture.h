#pragma once
// Archive tests: archives are built with the writer library into a temporary
// folder and opened with the engine's reader. The archive code's fatal errors
// throw Fatal here, so that a test can see the message and go on; the tear
// down closes whatever was opened.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "PCShell/PClog.h"
#include "archive/ArchiveWriter.h"
#include "fixtures/TestSupport.h"

namespace archivetest {

using archive::Bytes;

struct Fatal {
    std::string message;
    std::string detail;
};

inline void ThrowFatal(const char*, int, const char*, const char* message, const char* detail) {
    throw Fatal{message ? message : "", detail ? detail : ""};
}

inline Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Bytes that LZO packs well, different for every seed.
inline Bytes Pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i / 7 + seed * 31) % 251);
    return b;
}

// Bytes that LZO cannot pack.
inline Bytes Noise(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<uint8_t>(x);
    }
    return b;
}

inline uint32_t Load32(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

inline void Store32(Bytes& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

class ArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        BIG_CreateStreamReader();
        BIG_SetFailureHandler(ThrowFatal);
        LOA_SetRedirectIndex(4);
    }

    void TearDown() override {
        LOA_gb_DynamicLoading = 1;
        LOA_EndSpeedMode();
        LOA_gb_DynamicLoading = 0;
        LOA_SetAcceptAnyStreamKey(0);
        LOA_SetExpectedStreamKey(BIG_C_InvalidKey);
        LOA_gul_CurrentStreamKey = 0;
        LOA_InitKeyIndexTable(0);
        BIG_Close();
        ENG_gb_Quit = 1;
        BIG_FreeGlobalBuffers();
        ENG_gb_Quit = 0;
        BIG_SetFailureHandler(nullptr);
    }

    std::string Path() const { return dir_ / "test.bf"; }

    void OpenBytes(const Bytes& bytes) {
        dir_.Write("test.bf", bytes);
        BIG_Open(Path().c_str());
    }

    void Open(const archive::ArchiveWriter& writer) { OpenBytes(writer.Build()); }

    // The message of the fatal error that f ends in, "" when it ends well.
    static std::string FatalOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Fatal& e) {
            return e.message;
        }
        return "";
    }

    // Position of a key, failing the test when the archive lacks it.
    static uint32_t Pos(BIG_KEY key) {
        uint32_t position = 0;
        EXPECT_TRUE(BIG_b_FindKey(key, &position)) << std::hex << key;
        return position;
    }

    static Bytes ReadGlobal(BIG_KEY key, uint32_t* length = nullptr, int follow = 1) {
        uint32_t n = 0;
        uint8_t* p = BIG_pc_ReadFileInGlobalBuffer(Pos(key), &n, follow);
        if (length) *length = n;
        return Bytes(p, p + n);
    }

    testsupport::TempDir dir_;
};

}  // namespace archivetest
