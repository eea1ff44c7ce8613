#pragma once
// The debugger stream: text written to it reaches the debugger output in
// pieces of up to 1023 characters.

#include <atomic>

#include "Extern/Base/common/src/base/bytestream.h"

namespace zun {

class DebuggerBlockSource : public ByteBlockSource {
public:
    static constexpr uint32_t kRoom = 1023;
    void* GetBlock(uint32_t position, uint8_t*& cursor, uint8_t*& end) override;
    void Flush(void* block, uint8_t* end) override;
    void ReleaseBlock(void* block) override;

private:
    char m_szBuffer[kRoom + 1];
};

class DebuggerStream : public ByteStreamWriter {
public:
    DebuggerStream() : ByteStreamWriter(&m_Source) {}
    ~DebuggerStream() override { Flush(); }

    // Singleton in static storage, created on first use. Thread safe.
    static DebuggerStream* GetInstance();
    static std::atomic<DebuggerStream*> s_pInstance;

private:
    DebuggerBlockSource m_Source;
};

}  // namespace zun

// The debugger stream: its instance slot, or the getter while the slot is null.
zun::DebuggerStream* GetDebuggerStream();
