/*
 * Collects text in one fixed buffer and passes it to the debug output when the buffer fills or the
 * stream is flushed, as its destructor also does. The same buffer serves every stream position, so
 * GetBlock ignores the position and starts again at the front. Full and part-filled blocks both
 * leave through the source's Flush.
 */
#include "Extern/Base/common/src/base/debuggerstream.h"

#include "Extern/Base/common/src/base/instancemanager.h"
#include "Platform/Debug/DebugOutput.h"

namespace zun {

void* DebuggerBlockSource::GetBlock(uint32_t, uint8_t*& cursor, uint8_t*& end) {
    cursor = reinterpret_cast<uint8_t*>(m_szBuffer);
    end = cursor + kRoom;
    return m_szBuffer;
}

// The terminator goes at `end`, at most index 1023, the byte kept beyond the 1023 that GetBlock
// lends.
void DebuggerBlockSource::Flush(void*, uint8_t* end) {
    *end = 0;
    plat::DebugOutput(m_szBuffer);
    plat::SleepMs(1);
}

void DebuggerBlockSource::ReleaseBlock(void* block) { Flush(block, reinterpret_cast<uint8_t*>(m_szBuffer) + kRoom); }

std::atomic<DebuggerStream*> DebuggerStream::s_pInstance{nullptr};

namespace {
zun_detail::StaticSlot<DebuggerStream> g_storage;
bool g_initialised = false;
void DestroyDebuggerStream() {
    zun_detail::SingletonDestroy(DebuggerStream::s_pInstance, [](DebuggerStream* s) { s->~DebuggerStream(); });
}
}  // namespace

DebuggerStream* DebuggerStream::GetInstance() {
    return zun_detail::SingletonGetInstance(
        s_pInstance, g_initialised, "zun::DebuggerStream",
        [] {
            // The output closes at exit after the stream's last flush.
            plat::CloseDebugOutputAtExit();
            return new (g_storage.get()) DebuggerStream;
        },
        DestroyDebuggerStream);
}

}  // namespace zun

zun::DebuggerStream* GetDebuggerStream() {
    if (zun::DebuggerStream* s = zun::DebuggerStream::s_pInstance.load(std::memory_order_acquire)) return s;
    return zun::DebuggerStream::GetInstance();
}
