#pragma once
// The engine's 32-bit address space. The engine keeps all of its own memory in
// one arena reserved at first use (2 GiB unless configured otherwise), so that
// every engine block has a 32-bit engine address: its offset from the arena
// base plus kEngineAddressBase. 0, 1, 2 and 0xFFFFFFFF therefore never name a
// block. Runs are committed and released inside the arena only.

#include <cstddef>
#include <cstdint>

namespace plat {

constexpr uint32_t kEngineAddressBase = 0x10000;  // engine address of the arena base
constexpr uint32_t kVmPageSize = 4096;
constexpr uint32_t kVmGranularity = 0x10000;      // runs start and end on this
constexpr uint64_t kVmDefaultArenaSize = 0x80000000ull;
constexpr uint64_t kVmMaxArenaSize = 0xFFFE0000ull;  // keeps every address below 2^32

// Chooses the arena size before the arena exists (rounded up to the
// granularity, at most kVmMaxArenaSize). Without a call, the setting
// QAR_ARENA_MB (megabytes) or the default applies. False once reserved.
bool VmSetArenaSize(uint64_t bytes);

// Reserves the arena if needed; false when the system refuses the reservation.
// Thread safe.
bool VmReserveArena();
uint8_t* VmArenaBase();  // null while no arena is reserved
uint64_t VmArenaSize();  // 0 while no arena is reserved

// Lowest and highest application address the engine sees, as engine
// addresses: the arena's first byte and its last byte.
uint32_t VmLowestAppAddress();
uint32_t VmHighestAppAddress();

// What a committed run holds at first: zeros, or (for a range released a
// while ago and kept committed) whatever it held then.
enum class VmFill { Zero, Any };

// Commits a run of at least `bytes` (rounded up to the granularity) at an
// address of the arena's choosing, readable and writable. Null when the arena
// has no room left. Thread safe.
void* VmAlloc(uint64_t bytes, VmFill fill = VmFill::Zero);
// Releases a whole run given by VmAlloc; its range may be committed again by a
// later VmAlloc. Released ranges stay committed and serve later commits of any
// size that fits, so that the frequent release and reuse of metapages neither
// remaps nor faults pages every time. Once more than the keep budget lies
// committed but free, ranges are given back to the system in a batch, largest
// first, until at most half the budget remains; they then read as zeros when
// committed again. False (nothing done) for anything that is not a run.
// Thread safe.
//
// The arena asks the system for large pages (2 MB): a commit opens the whole
// large-page spans around its run (the rest of each span still counts as
// uncommitted and reads as zeros), whole spans are given back first, and a
// span whose large page a partial give-back split is collapsed again when a
// commit next lands in it. Where the system has no large pages, nothing else
// changes.
bool VmFree(void* run);

// The budget of committed-but-free bytes. Without a call, the setting
// QAR_ARENA_KEEP_MB (megabytes) or the default: 64 MB, at most an eighth of
// the arena. Lowering it gives memory back at once. Thread safe.
constexpr uint64_t kVmDefaultKeepBudget = uint64_t{64} << 20;
void VmSetKeepBudget(uint64_t bytes);
uint64_t VmKeepBudget();
// Bytes released by VmFree and still committed.
uint64_t VmCommittedFreeBytes();
// Bytes of the arena without backing. Takes no lock, so that a crash report
// can ask while another thread holds it; the answer may be a moment old.
uint64_t VmUncommittedBytesUnlocked();

// True when the pointer lies inside the reserved arena.
bool VmInArena(const void* p);

namespace detail {
extern uint8_t* g_vmArenaBase;
extern uint64_t g_vmArenaSize;
[[noreturn]] void BadEngineAddress(const void* p);
}  // namespace detail

// Engine address of an arena pointer; 0 for null. A pointer outside the arena
// has no engine address and ends the process.
inline uint32_t ToEngineAddress(const void* p) {
    if (!p) return 0;
    uint64_t off = static_cast<uint64_t>(static_cast<const uint8_t*>(p) - detail::g_vmArenaBase);
    if (off >= detail::g_vmArenaSize) detail::BadEngineAddress(p);
    return static_cast<uint32_t>(off) + kEngineAddressBase;
}

// Pointer of an engine address; null for 0. No check: engine addresses come
// from the engine's own records.
inline void* FromEngineAddress(uint32_t a) {
    return a ? detail::g_vmArenaBase + (a - kEngineAddressBase) : nullptr;
}

// A 32-bit link to an object in the arena, for records whose layout keeps
// 32-bit address words.
template <class T>
class EnginePtr {
public:
    EnginePtr() = default;
    EnginePtr(T* p) : a_(ToEngineAddress(p)) {}  // NOLINT: converts like a pointer
    EnginePtr& operator=(T* p) {
        a_ = ToEngineAddress(p);
        return *this;
    }
    T* get() const { return static_cast<T*>(FromEngineAddress(a_)); }
    operator T*() const { return get(); }  // NOLINT
    T* operator->() const { return get(); }
    uint32_t address() const { return a_; }
    static EnginePtr FromAddress(uint32_t a) {
        EnginePtr p;
        p.a_ = a;
        return p;
    }

private:
    uint32_t a_ = 0;
};
static_assert(sizeof(EnginePtr<int>) == 4);

}  // namespace plat
