/*
 * Reads track list files into memory and manages the tracks afterwards: preparing them for play,
 * cloning, freeing, recording into ring tracks and giving access to key data. The load callback
 * has TrackReader check and unpack a whole file, then queues the objects it names. Resolving
 * follows as a separate step, which replaces mirrored references with addresses and converts
 * script nodes, once per shared data. An event's ul_Data ties the parts together: it is zero, the
 * address of a block with a 4-byte header, or an odd word that holds size and type while the
 * payload lies in the track's block. Shared data is counted in l_NbRefs and freed with the last
 * reference.
 */
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

namespace {

constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
// Packing bits of a track's flag word. They say what the file shortens or leaves out: durations of
// one byte, and flags, type or size taken from the first event. They are used while reading and
// are not kept in the track.
constexpr uint16_t kEncInline = 0x0100, kEncByteDuration = 0x0200, kEncSharedFlags = 0x0800,
                   kEncSharedType = 0x1000, kEncOneSize = 0x2000;
constexpr uint16_t kCompactRecord = 0x8000;
// Nodes are copied from the file as raw bytes, so the layout of AI_Node is also the file's layout
// and cannot change alone.
constexpr uint32_t kNodeBytes = sizeof(AI_Node);
// Each track record takes at least its flags, bone, data size and count.
constexpr uint32_t kMinTrackRecord = 12;
constexpr float kShortScale = 32767.0f;

// While this is null, Report writes to the log.
EVE_tdpfnv_LoadReport g_report = nullptr;

// A size of 0 still allocates one byte, so the caller gets a real pointer. The allocator takes 32
// bits, so callers must keep larger sizes out, as ReadTrackEvents does.
void* AllocZero(uint64_t size) {
    void* p = zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(size ? size : 1));
    std::memset(p, 0, size ? size : 1);
    return p;
}

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
uint64_t Align8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }

// A key with both bits counts as a matrix key, so the compressed forms below never apply to it.
bool Rotation(uint16_t type) { return (type & EVE_C_Key_Rotation) && !(type & EVE_C_Key_Matrix); }
bool CompressedRotation(uint16_t type) { return Rotation(type) && (type & 0x0780); }
bool CompressedPosition(uint16_t type) {
    return (type & EVE_C_Key_Vectors) && (type & 0xF800) && !CompressedRotation(type);
}

// A file's float can be anything: NaN becomes 0 and the rest saturates, since
// converting an out-of-range float to an integer is undefined.
int32_t ScaledToInt(float v) {
    const float s = v * kShortScale + 0.5f;
    // NaN is the one value that differs from itself. It has to be caught first, because both
    // comparisons below are false for it.
    if (!(s == s)) return 0;
    // This is the largest float below 2^31; INT32_MAX itself has no exact float.
    if (s >= 2147483520.0f) return INT32_MAX;
    if (s <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(s);
}

// The clamp comes before the narrowing cast, so 2.0, scaled to 65534, becomes 32767 instead of
// wrapping to -2.
int16_t ToShort(float v) { return static_cast<int16_t>(std::clamp(ScaledToInt(v), -32768, 32767)); }

// Frees a track's block, and its events array when it has one of its own
// (no block, or a ring track, whose events are apart from their slices).
void FreeTrack(EVE_Track& t) {
    FreeToOwner(t.p_DataBlock);
    // With a block and no ring flag the events lie inside the block just freed, so freeing them
    // separately would pass an inner pointer to the allocator.
    if (!t.p_DataBlock || (t.uw_Flags & EVE_C_Track_Ring)) FreeToOwner(t.pst_AllEvents);
    t.p_DataBlock = nullptr;
    t.pst_AllEvents = nullptr;
}

void FreeData(EVE_TrackData* data) {
    if (!data) return;
    // The array may be missing when reading failed early. Tracks not reached yet are all zero, so
    // the same loop serves half-read data.
    for (uint16_t i = 0; data->pst_AllTracks && i < data->uw_NumTracks; ++i) FreeTrack(data->pst_AllTracks[i]);
    FreeToOwner(data->pst_AllTracks);
    LOA_DeleteAddress(plat::ToEngineAddress(data));
    FreeToOwner(data);
}

// One file's reading: a bounded cursor and the track being filled.
class TrackReader {
public:
    TrackReader(const uint8_t* data, uint32_t size) : r_(data, size) {}

    // Returns the finished data, which then belongs to the caller, or null after freeing all that
    // was built. Meant to run once per reader, as cursor and faults are not reset.
    EVE_TrackData* Read() {
        const uint16_t first = r_.Short();
        uint32_t version = 0, count = first;
        // A first word with the top bit set is a version and the count follows; otherwise it is
        // the count itself. So 0x0005 means version 0 with 5 tracks, while 0x8001 is a version.
        if (first >= 0x8000) {
            version = first;
            count = r_.Short();
        }
        const uint16_t flags = r_.Short();
        if (r_.Failed()) return nullptr;
        // Tests the count against the bytes left before anything is allocated for it: 100 tracks
        // need at least 1200 bytes.
        if (uint64_t{count} * kMinTrackRecord > r_.Remaining()) return Fail("track count runs past the end");
        data_ = static_cast<EVE_TrackData*>(AllocZero(sizeof(EVE_TrackData)));
        data_->uw_Flags = flags & ~0x8002u;
        data_->uw_NumTracks = static_cast<uint16_t>(count);
        if (count) data_->pst_AllTracks = static_cast<EVE_Track*>(AllocZero(uint64_t{count} * sizeof(EVE_Track)));
        keys_.assign(count, 0);
        for (uint32_t i = 0; i < count; ++i) {
            // No text is passed because the failing step has already recorded its fault, here or
            // in the cursor.
            if (!ReadTrack(data_->pst_AllTracks[i], version, &keys_[i])) return Fail(nullptr);
        }
        // Has to wait until the last track is read, as a reference may name a later track.
        if (!CheckReferences()) return Fail(nullptr);
        return data_;
    }

    // Queues the tracks' objects once the whole file has been read.
    void QueueObjects() const {
        for (uint16_t i = 0; i < data_->uw_NumTracks; ++i) {
            // The address of pst_GO is handed to the loader, so the track array must stay where it
            // is. Queueing only after a successful Read means no request points into data that
            // Fail has freed. Keys of 0 and BIG_C_InvalidKey name no object.
            if (keys_[i] && keys_[i] != BIG_C_InvalidKey) {
                LOA_MakeFileRef(keys_[i], reinterpret_cast<void**>(&data_->pst_AllTracks[i].pst_GO),
                                OBJ_ul_CallbackLoadGameObject, 0);
            }
        }
    }

    // A fault found by this class comes first; without one the cursor's own error is given. Both
    // functions choose the same way, so text and offset belong together.
    const char* Fault() const { return fault_ ? fault_ : r_.Error(); }
    uint32_t FaultOffset() const { return fault_ ? fault_offset_ : r_.ErrorOffset(); }

private:
    // Drops what was made; the file gives no data.
    EVE_TrackData* Fail(const char* fault) {
        // The first fault is kept, and a cursor error counts as one, so later faults that merely
        // follow from it do not hide the cause.
        if (fault && !fault_ && !r_.Failed()) {
            fault_ = fault;
            fault_offset_ = r_.Offset();
        }
        FreeData(data_);
        data_ = nullptr;
        return nullptr;
    }
    // Records a fault and returns false so that checks can return it directly. It frees nothing;
    // Read does that through Fail.
    bool Bad(const char* fault) {
        if (!fault_ && !r_.Failed()) {
            fault_ = fault;
            fault_offset_ = r_.Offset();
        }
        return false;
    }

    bool ReadTrack(EVE_Track& t, uint32_t version, uint32_t* key) {
        const uint16_t flags = r_.Short();
        // A file cannot set the ring flag. FreeTrack would otherwise free the events apart from
        // the block that contains them.
        t.uw_Flags = static_cast<uint16_t>(flags & ~EVE_C_Track_Ring & 0x40FF);
        const uint16_t encoding = flags & 0x3F00;
        t.uw_Gizmo = r_.Short();
        const uint32_t data_size = r_.Long();
        // A full record holds an object key and 16 more bytes. A compact one has neither; it holds
        // one extra word when no packing bit is set, and nothing when one is.
        if (!(flags & kCompactRecord)) {
            *key = r_.Long();
            r_.Skip(16, kAbsent);
        } else if (encoding == 0) {
            t.uw_Extra = static_cast<uint16_t>(r_.Long());
        }
        if (r_.Failed()) return false;
        return ReadTrackEvents(t, encoding, data_size, version);
    }

    bool ReadTrackEvents(EVE_Track& t, uint16_t encoding, uint32_t data_size, uint32_t version) {
        // The flag is rebuilt from the events actually read, so the file's own value does not
        // decide whether the track is resolved.
        t.uw_Flags &= ~EVE_C_Track_HasReferences;
        const uint32_t count = r_.Long() & 0xFFFF;
        if (r_.Failed()) return false;
        // A track without events is valid and keeps its null pointers.
        if (!count) return true;
        const uint32_t duration_bytes = (encoding & kEncByteDuration) ? 1 : 2;
        // Every event takes at least its duration, so this bounds the allocation below by the size
        // of the file.
        if (uint64_t{count} * duration_bytes > r_.Remaining()) return Bad("event count runs past the end");
        // No event's block exceeds its 16-bit size: a larger data size than
        // the events can take is not allocated.
        uint64_t part = std::min<uint64_t>(data_size, uint64_t{count} * 0xFFFF);
        uint32_t slot = 0;  // S - 4 with encoding 0x2000
        if (encoding & kEncOneSize) {
            // The first event's size and type word, behind its duration and flags.
            const uint32_t at = duration_bytes + (version ? 4 : 2);
            if (r_.Remaining() < at + 4) return Bad("first event runs past the end");
            uint16_t size, type;
            std::memcpy(&size, r_.Position() + at, 2);
            std::memcpy(&type, r_.Position() + at + 2, 2);
            uint32_t s = size;
            if ((type & EVE_C_Key_Rotation) && !(type & EVE_C_Key_Matrix)) {
                s = 12;
            } else if ((type & EVE_C_Key_Vectors) && (type & 0xF800)) {
                s = 16;
            }
            if (s < 4) return Bad("event block smaller than its header");
            // Payloads of one size are stored without headers. A rotation key of size 12 takes a
            // slot of 8 bytes, so 100 events take 800.
            slot = s - 4;
            part = uint64_t{count} * slot;
            if (part > data_size) return Bad("events need more than the track's data size");
        }
        // Blocks of their own start on 4-byte boundaries in memory (nodes and
        // floats are read in place), whatever sizes the file packs them by:
        // room for that padding follows the data.
        const uint64_t events_at = data_size ? Align8(part + 3 * uint64_t{count}) : 0;
        const uint64_t total = events_at + uint64_t{count} * sizeof(EVE_Event);
        // AllocZero passes 32 bits to the allocator, so a larger total would be cut to a smaller
        // block.
        if (total > 0xFFFFFFFFu) return Bad("track data too large");
        uint8_t* block = static_cast<uint8_t*>(AllocZero(total));
        if (data_size) {
            t.p_DataBlock = block;
            t.pst_AllEvents = reinterpret_cast<EVE_Event*>(block + events_at);
        } else {
            // Without data the events are an allocation of their own; the null p_DataBlock tells
            // FreeTrack so.
            t.pst_AllEvents = reinterpret_cast<EVE_Event*>(block);
        }
        t.uw_NumEvents = static_cast<uint16_t>(count);
        // Covers the file's data without the padding, because `used` counts by the file's packing
        // as well.
        block_size_ = data_size ? part : 0;
        pad_ = 0;

        uint64_t used = 0;
        for (uint32_t i = 0; i < count; ++i) {
            EVE_Event& e = t.pst_AllEvents[i];
            e.uw_NumFrames = duration_bytes == 1 ? r_.Char() : r_.Short();
            uint32_t flags;
            // Later events take the first one's flags without bit 0x0004; the first always brings
            // its own.
            if ((encoding & kEncSharedFlags) && i > 0) {
                flags = t.pst_AllEvents[0].uw_Flags & ~0x0004u;
            } else {
                flags = version ? (r_.Long() & 0xFFFF) : r_.Short();
            }
            flags &= ~0x0002u;
            e.uw_Flags = static_cast<uint16_t>(flags);
            e.ul_Data = 0;
            // Marks the track so that EVE_ResolveTrackNodes goes through its events; without the
            // flag it returns at once.
            if (flags & EVE_C_EventFlag_Mirrored) t.uw_Flags |= EVE_C_Track_HasReferences;
            if (r_.Failed()) return false;
            const uint32_t type = flags & EVE_C_EventTypeMask;
            if (type == EVE_C_EventType_Nodes) {
                uint32_t size = 0;
                if (!ReadEventNodes(e, t, used, &size)) return false;
                if (size) t.uw_Flags |= EVE_C_Track_HasReferences;
                used += size;
            } else if (type == EVE_C_EventType_Keys) {
                // A mirrored key stores just a reference, the track in the low 16 bits and the
                // event in the high 16, and takes no room in the block.
                if (flags & EVE_C_EventFlag_Mirrored) {
                    e.ul_Data = r_.Long();
                    if (r_.Failed()) return false;
                    continue;
                }
                // The first event always reads its own size and type, as there is nothing to share
                // yet. In a one-size track it is still stored inline like the rest.
                const uint32_t mode = i == 0 ? ((encoding & kEncOneSize) ? kEncInline : 0) : encoding;
                uint32_t size = 0;
                if (!ReadKeyEventData(e, i ? &t.pst_AllEvents[i - 1] : nullptr, t, used, mode, &size)) return false;
                // One-size payloads advance by the fixed slot, so event i lies at i * slot, which
                // is how EVE_EventBlock finds it again.
                used += (encoding & kEncOneSize) ? slot : size;
            }
        }
        return true;
    }

    // The node list of a script event into the block at `used`.
    bool ReadEventNodes(EVE_Event& e, EVE_Track& t, uint64_t used, uint32_t* size) {
        const uint32_t n = r_.Long();
        if (r_.Failed()) return false;
        *size = 0;
        // An empty list is valid: ul_Data stays 0 and the returned size of 0 leaves the track
        // unmarked.
        if (!n) return true;
        const uint64_t bytes = 4 + uint64_t{n} * kNodeBytes;
        // The block's header stores its size in 16 bits.
        if (bytes > 0xFFFF) return Bad("node list too long");
        if (uint64_t{n} * kNodeBytes > r_.Remaining()) return Bad("node list runs past the end");
        if (used + bytes > block_size_) return Bad("event data runs past the track's data size");
        uint8_t* dst = Aligned(t, used);
        // The same header as a key block, with the type word 0.
        const uint16_t header[2] = {static_cast<uint16_t>(bytes), 0};
        std::memcpy(dst, header, 4);
        r_.Bytes(dst + 4, n * kNodeBytes);
        const auto* nodes = reinterpret_cast<const AI_Node*>(dst + 4);
        bool ended = false;
        for (uint32_t k = 0; k < n && !ended; ++k) ended = nodes[k].uc_Category == AI_C_Category_End;
        // Running the list depends on an end node; without one a walk could go past the block.
        if (!ended) return Bad("node list has no end node");
        // The block starts at a multiple of 4, so the low bit of the address is clear and cannot
        // be taken for the inline mark.
        e.ul_Data = reinterpret_cast<uintptr_t>(dst);
        *size = static_cast<uint32_t>(bytes);
        return true;
    }

    // Unpacks one key event into the form the accessors read. Size and type come from the file or
    // the first event, compressed rotations and positions are expanded, and ul_Data is set last,
    // once the payload has been written and the cursor has not failed.
    bool ReadKeyEventData(EVE_Event& e, const EVE_Event* previous, EVE_Track& t, uint64_t used, uint32_t mode,
                          uint32_t* out_size) {
        const EVE_Event& first = t.pst_AllEvents[0];
        const bool size_read = !(mode & kEncOneSize);
        const bool type_read = !(mode & kEncSharedType);
        // The first event of a one-size track is inline, so its size is in the low half of
        // ul_Data, above the mark bit.
        uint32_t size = size_read ? r_.Short() : static_cast<uint32_t>((first.ul_Data & 0xFFFF) >> 1);
        uint16_t type = type_read ? r_.Short() : EVE_EventTypeGet(&t, &first);
        if (r_.Failed()) return false;
        const uint32_t start = r_.Offset();
        if (!r_.SpeedMode() && Rotation(type)) {
            // Outside speed mode the file holds a rotation as four floats. Memory holds four
            // shorts, hence 4 bytes of header plus 8.
            if (size_read) size = 12;
            if (type_read) type |= EVE_C_Key_Rot16;
        }
        // Compressed keys take a block of their own size in memory.
        if (size_read && CompressedRotation(type)) {
            size = 12;
        } else if (size_read && CompressedPosition(type)) {
            size = 16;
        }
        if (size < 4) return Bad("key block smaller than its header");
        const bool inline_data = mode & (kEncOneSize | kEncInline);
        // Where the payload goes and how much it may take.
        const uint64_t header = inline_data ? 0 : 4;
        // A block of its own lies whole in the track's block.
        if (used + (inline_data ? 0 : size) > block_size_) return Bad("event data runs past the track's data size");
        uint8_t* dst = inline_data ? t.p_DataBlock + used : Aligned(t, used);
        uint64_t room = block_size_ - used - header;
        // The payload gets what its own size leaves after the header, or what the track's block
        // still holds if that is less.
        if (room > size - 4) room = size - 4;
        uint8_t* payload = dst + header;
        uint64_t written = 0;
        // Appends to the payload and refuses data that would pass its end, so no branch below can
        // overwrite a neighbouring event.
        auto put = [&](const void* p, uint64_t n) {
            if (written + n > room) return Bad("key data runs past its block");
            std::memcpy(payload + written, p, n);
            written += n;
            return true;
        };

        if (CompressedRotation(type)) {
            int32_t v[3];
            if (type & 0x0080) {
                for (int32_t& c : v) c = static_cast<int16_t>(r_.Short());
            } else {
                if (!previous || !(EVE_EventTypeGet(&t, previous) & EVE_C_Key_Rotation) || !EventHasData(t, *previous)) {
                    return Bad("delta rotation without a previous key");
                }
                float q[4];
                EVE_EventQuaternionGet(q, &t, previous);
                // q and -q are the same rotation. The fourth component is rebuilt below as a
                // positive root, so the first three must belong to the form where it is not
                // negative.
                if (q[3] < 0) {
                    for (int c = 0; c < 3; ++c) q[c] = -q[c];
                }
                for (int c = 0; c < 3; ++c) v[c] = std::clamp(ScaledToInt(q[c]), -65536, 65536);
                // One component has a 16-bit difference and the other two have 8 bits, so the key
                // takes 4 bytes; the type bits say which one is wide.
                const int wide = (type & 0x0100) ? 0 : (type & 0x0200) ? 1 : 2;
                for (int c = 0; c < 3; ++c) {
                    v[c] += c == wide ? static_cast<int16_t>(r_.Short()) : static_cast<int8_t>(r_.Char());
                }
            }
            float f[3];
            float sum = 0;
            for (int c = 0; c < 3; ++c) {
                f[c] = static_cast<float>(v[c]) / kShortScale;
                sum += f[c] * f[c];
            }
            // The fourth component follows from unit length: 19660, 0, 0 is about 0.6, the root of
            // 1 - 0.36 is 0.8, and 26214 is stored. If rounding brings the sum to 1 or more, 0 is
            // stored and no negative root is taken.
            const int16_t stored[4] = {ToShort(f[0]), ToShort(f[1]), ToShort(f[2]),
                                       ToShort(sum < 1.0f ? std::sqrt(1.0f - sum) : 0.0f)};
            // Records the format now in memory, so EVE_EventQuaternionGet reads shorts.
            type |= EVE_C_Key_Rot16;
            if (!put(stored, sizeof stored)) return false;
        } else if (CompressedPosition(type)) {
            int32_t v[3];
            int wide = -1;
            if (type & 0x2000) wide = 0;
            else if (type & 0x4000) wide = 1;
            else if (type & 0x8000) wide = 2;
            for (int c = 0; c < 3; ++c) {
                // Without a wide bit all three components are shorts; with one, the other two are
                // signed bytes. These are full values, not differences.
                v[c] = (wide < 0 || c == wide) ? static_cast<int16_t>(r_.Short()) : static_cast<int8_t>(r_.Char());
            }
            // Fixed point with 10 fraction bits: 1536 becomes 1.5.
            const float f[3] = {v[0] / 1024.0f, v[1] / 1024.0f, v[2] / 1024.0f};
            if (!put(f, sizeof f)) return false;
        } else if (type & 0x0017) {
            if (!ReadPrimary(type, put)) return false;
            if ((type & EVE_C_Key_EndValue) && !ReadPrimary(type, put)) return false;
            const uint32_t limit = size - (size_read ? 0 : 2) - (type_read ? 0 : 2);
            if ((type & EVE_C_Key_TimeCurve) && r_.Offset() - start + 4 < limit + 4 &&
                r_.Offset() - start < limit) {
                const uint32_t n = r_.Long();
                if (r_.Failed()) return false;
                if (!put(&n, 4)) return false;
                if (n) {
                    // The first pair has no time of its own, since the count takes its place. For
                    // n = 3 five words follow the count, and the six together fill three pairs of
                    // 8 bytes.
                    const uint64_t words = 2 * uint64_t{n} - 1;
                    if (words * 4 > r_.Remaining()) return Bad("time curve runs past the end");
                    for (uint64_t k = 0; k < words; ++k) {
                        const uint32_t w = r_.Long();
                        if (!put(&w, 4)) return false;
                    }
                }
            }
        }
        // Checked before ul_Data is set, so an event never names data from a failed read.
        if (r_.Failed()) return false;
        if (inline_data) {
            // Size 12 gives 25 in the low half, from which a shift right by one recovers 12. The
            // low bit marks the word as inline, and the type sits from bit 16 up.
            e.ul_Data = (uintptr_t{size} * 2 + 1) | (uintptr_t{type} << 16);
            if (!(mode & kEncOneSize) && used + size - 4 > block_size_) return Bad("event data runs past the track's data size");
        } else {
            const uint16_t h[2] = {static_cast<uint16_t>(size), type};
            std::memcpy(dst, h, 4);
            e.ul_Data = reinterpret_cast<uintptr_t>(dst);
        }
        *out_size = size;
        return true;
    }

    // The primary value of a key: its vectors; without them the matrix or
    // the rotation.
    template <class Put>
    bool ReadPrimary(uint16_t type, Put& put) {
        if (const uint32_t n = type & EVE_C_Key_Vectors) {
            // Room for three vectors, the most the vector bits may count.
            float v[9];
            if (!r_.Bytes(v, n * 12)) return false;
            return put(v, n * 12);
        }
        if (type & EVE_C_Key_Matrix) {
            uint8_t m[68];
            if (!r_.Bytes(m, sizeof m)) return false;
            return put(m, sizeof m);
        }
        if (type & EVE_C_Key_Rotation) {
            int16_t q[4];
            if (r_.SpeedMode()) {
                if (!r_.Bytes(q, sizeof q)) return false;
            } else {
                // Four floats in the file become four shorts here, so a stored rotation has one
                // form whichever mode the file uses.
                float f[4];
                if (!r_.Bytes(f, sizeof f)) return false;
                for (int c = 0; c < 4; ++c) q[c] = ToShort(f[c]);
            }
            return put(q, sizeof q);
        }
        return true;
    }

    static bool EventHasData(const EVE_Track& t, const EVE_Event& e) {
        uint16_t size = 0;
        return EVE_EventBlock(&t, &e, &size) != nullptr;
    }

    // Every mirrored reference names a key event with data of its own in an
    // existing track.
    bool CheckReferences() {
        for (uint16_t i = 0; i < data_->uw_NumTracks; ++i) {
            const EVE_Track& t = data_->pst_AllTracks[i];
            for (uint16_t k = 0; k < t.uw_NumEvents; ++k) {
                const EVE_Event& e = t.pst_AllEvents[k];
                if (!(e.uw_Flags & EVE_C_EventFlag_Mirrored)) continue;
                if ((e.uw_Flags & EVE_C_EventTypeMask) != EVE_C_EventType_Keys) continue;
                // 0x00030001 names event 3 of track 1.
                const uint32_t ref = static_cast<uint32_t>(e.ul_Data);
                const uint32_t track = ref & 0xFFFF, event = ref >> 16;
                if (track >= data_->uw_NumTracks) return Bad("mirrored reference to a missing track");
                const EVE_Track& target = data_->pst_AllTracks[track];
                if (event >= target.uw_NumEvents) return Bad("mirrored reference to a missing event");
                const EVE_Event& to = target.pst_AllEvents[event];
                // The target may not be mirrored, so resolving is a single step in any track
                // order; this is tested first because a mirrored ul_Data is no address. An inline
                // target is refused since its payload is found from its own place in its own
                // track, which the copied word would lose.
                if ((to.uw_Flags & EVE_C_EventFlag_Mirrored) || !EventHasData(target, to) || (to.ul_Data & 1)) {
                    return Bad("mirrored reference to an event without data of its own");
                }
            }
        }
        return true;
    }

    // Where a block of its own that the file places at `used` goes in
    // memory: on the next 4-byte boundary after the padding so far.
    uint8_t* Aligned(EVE_Track& t, uint64_t used) {
        // pad_ grows with every block, so this must be called once per block and in file order. A
        // block at 10 gets 2 bytes and starts at 12; the next, at 17 in the file, is at 19 with
        // that padding and moves to 20.
        pad_ += (4 - ((used + pad_) & 3)) & 3;
        return t.p_DataBlock + used + pad_;
    }

    OBJ_tdst_Reader r_;
    // Owned by the reader until Read returns it; Fail frees it and clears the pointer.
    EVE_TrackData* data_ = nullptr;
    uint64_t pad_ = 0;
    // Object keys by track index, held here until the whole file has proved readable.
    std::vector<uint32_t> keys_;
    uint64_t block_size_ = 0;
    // Points to a string literal and is never freed.
    const char* fault_ = nullptr;
    uint32_t fault_offset_ = 0;
};

void Report(uint32_t key, const char* fault, uint32_t offset) {
    // An installed handler takes the place of the log line. The fault can be null here and is
    // passed on as it is.
    if (g_report) {
        g_report(key, fault, offset);
        return;
    }
    PC_LogPrintf("EVE_ul_CallbackLoadTrackList: key %08X: %s (byte %u)\r\n", key, fault ? fault : "damaged",
                 offset);
}

}  // namespace

// ================================================================== loading
void EVE_SetLoadReportHandler(EVE_tdpfnv_LoadReport handler) { g_report = handler; }

void* EVE_ul_CallbackLoadTrackList(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* file = OBJ_pc_ReadReferencedFile(locator, &length, "EVE_ul_CallbackLoadTrackList");
    // A missing or empty file gives no data and no report.
    if (!file || length == 0) return nullptr;
    TrackReader reader(file, length);
    EVE_TrackData* data = reader.Read();
    if (!data) {
        Report(LOA_GetCurrentRefKey(), reader.Fault(), reader.FaultOffset());
        return nullptr;
    }
    // Comes after the test above, as it walks the tracks of the finished data.
    reader.QueueObjects();
    return data;
}

// ================================================================== resolution
void EVE_TrackListResolve(OBJ_tdst_GameObject* o, int add_reference) {
    EVE_TrackList* list = o && o->pst_Extended ? o->pst_Extended->pst_Events : nullptr;
    if (!list || !list->pst_SharedData) return;
    EVE_TrackData* data = list->pst_SharedData;
    if (data->uw_NumTracks) EVE_TrackListSetData(list, data);
    // Conversion is done once for shared data, however many objects use it, while the list's own
    // state is reset on each call.
    EVE_TrackListLoadShared(data);
    EVE_TrackListResetAll(list);
    if (add_reference) ++data->l_NbRefs;
}

void EVE_TrackListLoadShared(void* p) {
    auto* data = static_cast<EVE_TrackData*>(p);
    // A second pass would do damage: mirrored events then hold addresses, which would be read as
    // track and event numbers, and the nodes would be converted twice.
    if (!data || (data->uw_Flags & EVE_C_Data_Resolved)) return;
    data->uw_Flags |= EVE_C_Data_Resolved;
    for (uint16_t i = 0; i < data->uw_NumTracks; ++i) EVE_ResolveTrackNodes(data, &data->pst_AllTracks[i]);
}

void EVE_ResolveTrackNodes(EVE_TrackData* data, EVE_Track* track) {
    if (!track->pst_AllEvents || !(track->uw_Flags & EVE_C_Track_HasReferences)) return;
    for (uint16_t k = 0; k < track->uw_NumEvents; ++k) {
        EVE_Event& e = track->pst_AllEvents[k];
        if (e.uw_Flags & EVE_C_EventFlag_Mirrored) {
            const uint32_t ref = static_cast<uint32_t>(e.ul_Data);
            const uint32_t t = ref & 0xFFFF, n = ref >> 16;
            // The reader checked the reference; in-memory lists are trusted.
            if (t < data->uw_NumTracks && n < data->pst_AllTracks[t].uw_NumEvents) {
                // Copies the address, not the data, so both events use one block that still
                // belongs to the target's track.
                e.ul_Data = data->pst_AllTracks[t].pst_AllEvents[n].ul_Data;
            }
        } else if ((e.uw_Flags & EVE_C_EventTypeMask) == EVE_C_EventType_Nodes) {
            EVE_ConvertEventNodes(&e);
        }
    }
}

void EVE_ConvertEventNodes(EVE_Event* event) {
    // Events without a node list have nothing to convert, and an odd word is not an address.
    if (!event->ul_Data || (event->ul_Data & 1)) return;
    auto* block = reinterpret_cast<uint8_t*>(event->ul_Data);
    uint16_t size;
    std::memcpy(&size, block, 2);
    // The list is converted as a script function's: jumps checked against it.
    AI_Function f{};
    f.pst_Nodes = reinterpret_cast<AI_Node*>(block + 4);
    // The node count comes from the block's size without its 4-byte header.
    f.ul_NbNodes = size >= 4 ? (size - 4u) / kNodeBytes : 0;
    AI_Function* slot[1] = {&f};
    // A temporary model with this list as its only function gives AI_ResolveNodeList the bounds
    // for jumps. It lives on the stack and is gone on return.
    AI_Model one{};
    one.ppst_Functions = slot;
    one.ul_NbFunctions = 1;
    AI_ResolveNodeList(f.pst_Nodes, &one, 0);
}

// ================================================================== lists
void EVE_AllocObjectTrackList(OBJ_tdst_GameObject* o) {
    // An existing list is left alone, so calling this twice does not lose the first one.
    if (!o->pst_Extended || o->pst_Extended->pst_Events) return;
    auto* list = static_cast<EVE_TrackList*>(AllocZero(sizeof(EVE_TrackList)));
    list->pst_SharedData = static_cast<EVE_TrackData*>(AllocZero(sizeof(EVE_TrackData)));
    list->pst_SharedData->l_NbRefs = 1;
    o->pst_Extended->pst_Events = list;
}

void EVE_FreeObjectTrackList(OBJ_tdst_GameObject* o) {
    EVE_TrackList* list = o && o->pst_Extended ? o->pst_Extended->pst_Events : nullptr;
    if (!list) return;
    FreeToOwner(list->p_States);
    // Gives up one reference; other lists with the same data keep it alive. The states belong to
    // this list alone and are freed outright.
    EVE_FreeTrackData(list->pst_SharedData);
    FreeToOwner(list);
    o->pst_Extended->pst_Events = nullptr;
}

void EVE_FreeTrackData(void* p) {
    auto* data = static_cast<EVE_TrackData*>(p);
    if (!data) return;
    // During quit a count above 1000000 is lowered by that amount: 1000001 becomes 1, the next
    // line takes it to 0, and the data is freed.
    if (ENG_gb_Quit && data->l_NbRefs > 1000000) data->l_NbRefs -= 1000000;
    if (--data->l_NbRefs > 0) return;
    FreeData(data);
}

// Attaches the data and gives each track a cleared state. It does not touch l_NbRefs, so the
// caller keeps the count right.
void EVE_TrackListSetData(EVE_TrackList* list, EVE_TrackData* data) {
    list->pst_SharedData = data;
    const uint32_t n = data ? data->uw_NumTracks : 0;
    // The state array only grows, so ul_NbStates can be larger than the number of tracks.
    if (!list->p_States || list->ul_NbStates < n) {
        FreeToOwner(list->p_States);
        list->p_States = n ? static_cast<EVE_TrackState*>(AllocZero(uint64_t{n} * sizeof(EVE_TrackState))) : nullptr;
        list->ul_NbStates = n;
    }
    if (list->p_States) std::memset(list->p_States, 0, list->ul_NbStates * sizeof(EVE_TrackState));
}

EVE_TrackList* EVE_TrackListClone(const EVE_TrackList* list) {
    if (!list) return nullptr;
    auto* copy = static_cast<EVE_TrackList*>(AllocZero(sizeof(EVE_TrackList)));
    *copy = *list;
    if (list->p_States && list->ul_NbStates) {
        copy->p_States = static_cast<EVE_TrackState*>(AllocZero(list->ul_NbStates * sizeof(EVE_TrackState)));
        std::memcpy(copy->p_States, list->p_States, list->ul_NbStates * sizeof(EVE_TrackState));
    }
    const EVE_TrackData* src = list->pst_SharedData;
    if (!src) return copy;
    auto* data = static_cast<EVE_TrackData*>(AllocZero(sizeof(EVE_TrackData)));
    *data = *src;
    // The clone is a new owner with a count of its own. The copied flags still include
    // EVE_C_Data_Resolved, so nodes converted in the source are not converted again.
    data->l_NbRefs = 1;
    // The struct copy brought over the source's pointer. It is cleared before the early return
    // below, or freeing the clone would free the source's tracks.
    data->pst_AllTracks = nullptr;
    copy->pst_SharedData = data;
    if (!src->uw_NumTracks || !src->pst_AllTracks) return copy;
    data->pst_AllTracks = static_cast<EVE_Track*>(AllocZero(uint64_t{src->uw_NumTracks} * sizeof(EVE_Track)));
    for (uint16_t i = 0; i < src->uw_NumTracks; ++i) {
        const EVE_Track& s = src->pst_AllTracks[i];
        EVE_Track& d = data->pst_AllTracks[i];
        d = s;
        d.p_DataBlock = nullptr;
        d.pst_AllEvents = nullptr;
        if (!s.pst_AllEvents || !s.uw_NumEvents || (s.uw_Flags & EVE_C_Track_Ring)) {
            // Ring tracks live in the recorder, which never clones them.
            d.uw_NumEvents = 0;
            continue;
        }
        const uint64_t events = uint64_t{s.uw_NumEvents} * sizeof(EVE_Event);
        if (s.p_DataBlock) {
            // The block holds the data, then the events: one copy of both.
            const uint64_t events_at = reinterpret_cast<const uint8_t*>(s.pst_AllEvents) - s.p_DataBlock;
            d.p_DataBlock = static_cast<uint8_t*>(AllocZero(events_at + events));
            std::memcpy(d.p_DataBlock, s.p_DataBlock, events_at + events);
            d.pst_AllEvents = reinterpret_cast<EVE_Event*>(d.p_DataBlock + events_at);
            // Data that pointed into the source block points into the copy.
            for (uint16_t k = 0; k < s.uw_NumEvents; ++k) {
                EVE_Event& e = d.pst_AllEvents[k];
                // Inline words hold size and type, not an address, so they are right in the copy
                // as they are.
                if (!e.ul_Data || (e.ul_Data & 1)) continue;
                const auto* at = reinterpret_cast<const uint8_t*>(e.ul_Data);
                if (at >= s.p_DataBlock && at < s.p_DataBlock + events_at) {
                    // Keeps the distance from the block's start: data 40 bytes into the source
                    // lies 40 bytes into the copy.
                    e.ul_Data = reinterpret_cast<uintptr_t>(d.p_DataBlock + (at - s.p_DataBlock));
                }
            }
        } else {
            d.pst_AllEvents = static_cast<EVE_Event*>(AllocZero(events));
            std::memcpy(d.pst_AllEvents, s.pst_AllEvents, events);
        }
    }
    return copy;
}

void EVE_TrackListCopy(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* copy, int) {
    const EVE_TrackList* list = source && source->pst_Extended ? source->pst_Extended->pst_Events : nullptr;
    if (!copy->pst_Extended) return;
    if (!list) {
        // A source without a list still gives the copy an empty one.
        EVE_AllocObjectTrackList(copy);
        return;
    }
    copy->pst_Extended->pst_Events = EVE_TrackListClone(list);
}

// ================================================================== ring tracks
EVE_TrackList* EVE_AllocTrackList(uint32_t count_a, uint32_t capacity_a, uint32_t count_b, uint32_t capacity_b) {
    const uint64_t count = uint64_t{count_a} + count_b;
    auto* list = static_cast<EVE_TrackList*>(AllocZero(sizeof(EVE_TrackList)));
    auto* data = static_cast<EVE_TrackData*>(AllocZero(sizeof(EVE_TrackData)));
    data->l_NbRefs = 1;
    // The count is kept in 16 bits, so both groups together must stay below 65536.
    data->uw_NumTracks = static_cast<uint16_t>(count);
    list->pst_SharedData = data;
    if (!count) return list;
    data->pst_AllTracks = static_cast<EVE_Track*>(AllocZero(count * sizeof(EVE_Track)));
    list->p_States = static_cast<EVE_TrackState*>(AllocZero(count * sizeof(EVE_TrackState)));
    list->ul_NbStates = static_cast<uint32_t>(count);
    for (uint64_t i = 0; i < count; ++i) {
        // The first count_a tracks take capacity_a, the rest capacity_b. Every track starts with
        // no events counted and its ring at 0; key data is added later by EVE_AllocEventData.
        const uint32_t capacity = i < count_a ? capacity_a : capacity_b;
        EVE_Track& t = data->pst_AllTracks[i];
        t.uw_Flags = EVE_C_Track_Ring;
        t.uw_Gizmo = 0xFFFF;
        t.pst_AllEvents = static_cast<EVE_Event*>(AllocZero(uint64_t{capacity} * sizeof(EVE_Event)));
        list->p_States[i].uw_RingSize = static_cast<uint16_t>(capacity);
    }
    return list;
}

// Gives the event to write at `index` with its duration cleared. In a ring this also moves the
// count or the start, so it is to be called once per key added; in other tracks it just reuses an
// existing event.
EVE_Event* EVE_AddKeyEvent(EVE_Track* track, EVE_TrackState* state, uint32_t index) {
    const bool ring = (track->uw_Flags & EVE_C_Track_Ring) && state && state->uw_RingSize;
    if (!ring) {
        if (index >= track->uw_NumEvents) return nullptr;
        track->pst_AllEvents[index].uw_NumFrames = 0;
        return &track->pst_AllEvents[index];
    }
    // In a full ring of 4 with start 1, index 4 gives slot (4 + 1) % 4 = 1, the oldest event. The
    // start then moves to 2, so the indexes of the remaining events drop by one.
    EVE_Event* e = &track->pst_AllEvents[(uint64_t{index} + state->uw_RingStart) % state->uw_RingSize];
    e->uw_NumFrames = 0;
    if (track->uw_NumEvents < state->uw_RingSize) {
        ++track->uw_NumEvents;
    } else {
        state->uw_RingStart = static_cast<uint16_t>((state->uw_RingStart + 1) % state->uw_RingSize);
    }
    return e;
}

EVE_Event* EVE_GetKeyEvent(EVE_Track* track, const EVE_TrackState* state, uint32_t index) {
    if ((track->uw_Flags & EVE_C_Track_Ring) && state && state->uw_RingSize) {
        // The index is compared with the ring's size and not with the events recorded so far, so
        // slots still to be filled are returned as well.
        if (index >= state->uw_RingSize) return nullptr;
        return &track->pst_AllEvents[(index + state->uw_RingStart) % state->uw_RingSize];
    }
    return index < track->uw_NumEvents ? &track->pst_AllEvents[index] : nullptr;
}

uint32_t EVE_KeyBlockSize(uint16_t key_type) {
    const uint32_t vectors = key_type & EVE_C_Key_Vectors;
    const bool matrix = key_type & EVE_C_Key_Matrix, rotation = key_type & EVE_C_Key_Rotation;
    // Counts 16 bytes for a rotation whatever its format, so the block also has room for the
    // shorter ones. One vector takes 4 + 12 = 16 bytes, or 28 with an end value.
    uint32_t b = 4 + 12 * vectors + (rotation ? 16 : 0) + (matrix ? 68 : 0);
    if (key_type & EVE_C_Key_EndValue) b += (vectors ? 12 : 0) + (matrix ? 68 : 0) + (rotation ? 16 : 0);
    return b;
}

// Gives each ring slot a fixed slice with its header already written, so recording needs no
// allocation. Earlier key data of the track is freed. Does nothing without a ring size.
void EVE_AllocEventData(EVE_Track* track, const EVE_TrackState* state, uint16_t event_type, uint16_t key_type) {
    const uint32_t n = state ? state->uw_RingSize : 0;
    if (!n || !track->pst_AllEvents) return;
    const uint32_t b = EVE_KeyBlockSize(key_type);
    FreeToOwner(track->p_DataBlock);
    track->p_DataBlock = static_cast<uint8_t*>(AllocZero(uint64_t{n} * b));
    for (uint32_t i = 0; i < n; ++i) {
        // Block sizes are multiples of 4, so slice addresses are even and are read as blocks, not
        // inline words.
        uint8_t* slice = track->p_DataBlock + uint64_t{i} * b;
        const uint16_t header[2] = {static_cast<uint16_t>(b), key_type};
        std::memcpy(slice, header, 4);
        track->pst_AllEvents[i].uw_Flags = event_type;
        track->pst_AllEvents[i].ul_Data = reinterpret_cast<uintptr_t>(slice);
    }
}

void EVE_FreeTrackListEvents(EVE_TrackList* list) {
    if (!list) return;
    if (EVE_TrackData* data = list->pst_SharedData) {
        // The reference count is not looked at, so the data must belong to this list alone, as
        // EVE_AllocTrackList makes it.
        for (uint16_t i = 0; data->pst_AllTracks && i < data->uw_NumTracks; ++i) FreeTrack(data->pst_AllTracks[i]);
        FreeToOwner(data->pst_AllTracks);
        FreeToOwner(data);
    }
    FreeToOwner(list->p_States);
    FreeToOwner(list);
}

// ================================================================== accessors
const uint8_t* EVE_EventBlock(const EVE_Track* track, const EVE_Event* event, uint16_t* size) {
    *size = 0;
    if (!event->ul_Data) return nullptr;
    // An even value is the address of a block whose first two bytes are its size, header included.
    if (!(event->ul_Data & 1)) {
        const auto* block = reinterpret_cast<const uint8_t*>(event->ul_Data);
        std::memcpy(size, block, 2);
        return block;
    }
    // Inline: the payload lies in the track's block; no header.
    if (!track || !track->p_DataBlock || !track->pst_AllEvents) return nullptr;
    const uint32_t s = static_cast<uint32_t>((event->ul_Data & 0xFFFF) >> 1);
    // The place in the array decides where an inline payload lies, so the event must be the
    // track's own element and not a copy of it.
    const ptrdiff_t index = event - track->pst_AllEvents;
    if (s < 4 || index < 0 || index >= track->uw_NumEvents) return nullptr;
    // Size 12 means 8 bytes per event, so event 3 starts at byte 24.
    const uint64_t at = uint64_t(s - 4) * uint64_t(index);
    const uint64_t block = reinterpret_cast<const uint8_t*>(track->pst_AllEvents) - track->p_DataBlock;
    // The events begin where the data ends, so their distance from the block's start is the limit
    // for payloads.
    if (at + (s - 4) > block) return nullptr;
    *size = static_cast<uint16_t>(s);
    // Points at the payload itself, although the size still counts a header of 4. Callers skip the
    // header only when the low bit of ul_Data is clear.
    return track->p_DataBlock + at;
}

uint16_t EVE_EventTypeGet(const EVE_Track* track, const EVE_Event* event) {
    // An event without data has type 0, so tests for a key bit fail on it without a separate
    // check.
    if (!event->ul_Data) return 0;
    if (event->ul_Data & 1) return static_cast<uint16_t>(event->ul_Data >> 16);
    uint16_t size;
    const uint8_t* block = EVE_EventBlock(track, event, &size);
    uint16_t type = 0;
    if (block) std::memcpy(&type, block + 2, 2);
    return type;
}

namespace {

// Where a key's parts lie in its payload.
struct KeyLayout {
    uint32_t matrix, rotation, end, curve, end_size;
};

// The parts follow each other as vectors, matrix, rotation, end value and time curve, and absent
// ones take no room. One vector with an end value and a curve gives end 12, end_size 12 and curve
// 24.
KeyLayout Layout(uint16_t type) {
    const uint32_t vectors = 12 * (type & EVE_C_Key_Vectors);
    const uint32_t matrix = (type & EVE_C_Key_Matrix) ? 68 : 0;
    const uint32_t slot = (type & EVE_C_Key_Rotation) ? ((type & EVE_C_Key_Rot16) ? 8 : 16) : 0;
    KeyLayout l{};
    l.matrix = vectors;
    l.rotation = vectors + matrix;
    l.end = l.rotation + slot;
    l.end_size = vectors ? 12 : matrix ? 68 : slot;
    l.curve = l.end + ((type & EVE_C_Key_EndValue) ? l.end_size : 0);
    return l;
}

// The payload of a key and its size; null without one.
const uint8_t* KeyPayload(const EVE_Track* track, const EVE_Event* event, uint32_t* room, uint16_t* type) {
    uint16_t size;
    const uint8_t* block = EVE_EventBlock(track, event, &size);
    if (!block || size < 4) return nullptr;
    *type = EVE_EventTypeGet(track, event);
    *room = size - 4u;
    // Inline data has no header, so the block is already the payload.
    return (event->ul_Data & 1) ? block : block + 4;
}

}  // namespace

const float* EVE_EventDataGet(const EVE_Track* track, const EVE_Event* event) {
    uint32_t room;
    uint16_t type;
    const uint8_t* p = KeyPayload(track, event, &room, &type);
    // All the vectors the type announces must fit in the block. The result points into the block
    // and lasts as long as the track's data.
    if (!p || type == 0xFFFF || !(type & EVE_C_Key_Vectors) || 12u * (type & EVE_C_Key_Vectors) > room) return nullptr;
    return reinterpret_cast<const float*>(p);
}

const uint8_t* EVE_EventMatrixGet(const EVE_Track* track, const EVE_Event* event) {
    uint32_t room;
    uint16_t type;
    const uint8_t* p = KeyPayload(track, event, &room, &type);
    if (!p || !(type & EVE_C_Key_Matrix)) return nullptr;
    const KeyLayout l = Layout(type);
    return l.matrix + 68 <= room ? p + l.matrix : nullptr;
}

const uint8_t* EVE_EventEndValueGet(const EVE_Track* track, const EVE_Event* event) {
    uint32_t room;
    uint16_t type;
    const uint8_t* p = KeyPayload(track, event, &room, &type);
    if (!p || !(type & EVE_C_Key_EndValue)) return nullptr;
    const KeyLayout l = Layout(type);
    // An end_size of 0 means the key has no value part that could have an end.
    return l.end_size && l.end + l.end_size <= room ? p + l.end : nullptr;
}

const uint8_t* EVE_EventTimeCurveGet(const EVE_Track* track, const EVE_Event* event) {
    uint32_t room;
    uint16_t type;
    const uint8_t* p = KeyPayload(track, event, &room, &type);
    if (!p || !(type & EVE_C_Key_TimeCurve)) return nullptr;
    const KeyLayout l = Layout(type);
    // Only the count is sure to fit; whoever reads the pairs must bound them, as EVE_EventTimeWarp
    // does.
    return l.curve + 4 <= room ? p + l.curve : nullptr;
}

// Maps t through a curve of constant rates by adding up the time covered in each stretch. With
// rate 0.5 up to time 0.5 and 1.5 after it, t = 0.75 gives 0.25 + 0.25 * 1.5 = 0.625. Without a
// usable curve t comes back unchanged.
float EVE_EventTimeWarp(const EVE_Track* track, const EVE_Event* event, float t) {
    const uint8_t* curve = EVE_EventTimeCurveGet(track, event);
    if (!curve) return t;
    uint32_t room = 0;
    uint16_t type = 0;
    const uint8_t* payload = KeyPayload(track, event, &room, &type);
    // Pairs (time, rate), the first time's place holding the count; only
    // the pairs the block holds are read.
    uint32_t n;
    std::memcpy(&n, curve, 4);
    // Counts the whole pairs between the curve's start and the payload's end, so a count too large
    // for the block is cut down.
    const uint64_t fits = (room - static_cast<uint32_t>(curve - payload)) / 8;
    if (n > fits) n = static_cast<uint32_t>(fits);
    if (!n) return t;
    auto time_at = [&](uint32_t i) {
        float v = 0.0f;
        // Index 0 keeps time 0, because those four bytes hold the count.
        if (i) std::memcpy(&v, curve + 8 * i, 4);
        return v;
    };
    auto rate_at = [&](uint32_t i) {
        float v;
        std::memcpy(&v, curve + 8 * i + 4, 4);
        return v;
    };
    float warped = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const float start = time_at(i);
        // A stretch that t has passed adds its full length times its rate; the last one has no end
        // and takes all the remaining time.
        if (i + 1 < n && t >= time_at(i + 1)) {
            warped += (time_at(i + 1) - start) * rate_at(i);
            continue;
        }
        return warped + (t - start) * rate_at(i);
    }
    return warped;
}

void EVE_EventQuaternionGet(float out[4], const EVE_Track* track, const EVE_Event* event) {
    // The identity rotation is set first, so each early return leaves a valid quaternion.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    uint16_t size;
    const uint8_t* block = EVE_EventBlock(track, event, &size);
    if (!block) return;
    const uint16_t type = EVE_EventTypeGet(track, event);
    const bool inline_data = event->ul_Data & 1;
    const uint8_t* payload = inline_data ? block : block + 4;
    const uint32_t room = size - 4;
    // The rotation lies behind the vectors and the matrix, the same place Layout computes.
    uint32_t at = 12 * (type & EVE_C_Key_Vectors) + ((type & EVE_C_Key_Matrix) ? 68 : 0);
    if (type & EVE_C_Key_Rot16) {
        if (at + 8 > room) return;
        int16_t q[4];
        std::memcpy(q, payload + at, 8);
        for (int c = 0; c < 4; ++c) out[c] = q[c] / kShortScale;
    } else if (type & EVE_C_Key_Rot8) {
        if (at + 4 > room) return;
        // Signed bytes, where 127 comes out as 1.
        for (int c = 0; c < 4; ++c) out[c] = static_cast<int8_t>(payload[at + c]) * 0.007874016f;
    } else if (type & EVE_C_Key_Rot24) {
        if (at + 12 > room) return;
        for (int c = 0; c < 4; ++c) {
            const uint8_t* b = payload + at + 3 * c;
            const uint32_t w = b[0] | (b[1] << 8) | (uint32_t{b[2]} << 16);
            // Sign and magnitude, not two's complement: the low 23 bits are the size and bit 23
            // the sign, so 0xC00000 gives about -0.5.
            const float m = static_cast<float>(w & 0x7FFFFF) * 1.1920930376163597e-07f;
            out[c] = (w & 0x800000) ? -m : m;
        }
    } else {
        if (at + 16 > room) return;
        // Without a format bit the rotation is four plain floats.
        std::memcpy(out, payload + at, 16);
    }
}
