/*
 * Loads maps and their SubMaps from the maps files, and unloads them again. A descriptor table
 * read from the file finds a map by name; the map's data block is read whole, checked, has its
 * offsets turned into addresses in place, and its events and resources are then set up from it.
 * Two records, the map and the map fix, each hold a plain and a localised half, and a SubMap adds
 * sample memory to a half whose block is already in. SND_fn_bInitMapMode must run first, the fix
 * goes in before the map and out after it, and a step that fails gives back what it had loaded.
 */
#include "sndldmap.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/Kernel/VirtualMemory.h"
#include "snddata.h"
#include "sndldbin.h"
#include "sndpc.h"
#include "sndreal.h"
#include "sndres.h"
#include "sndthrd.h"
#include "sound3d.h"

namespace {

constexpr char kFile[] = "sndldmap";
constexpr uint32_t kPathSize = 256;
constexpr uint32_t kVersionNone = 0xFFFFFFFEu;  // -2: no header read

// Words of a map's data block (SND_tdst_MapHeader), each pair {offset, count}
// in the file and {engine address, count} once relocated.
enum : uint32_t { kEvents = 4, kStored = 12, kSubMaps = 20, kArea = 28 };
// Words of a SubMap record.
enum : uint32_t { kSubMapId = 0, kRefs = 4, kSubBlocks = 12 };

// The loaded flag is kept apart from the table pointer because a file with no maps is a valid
// read: its table stays null and its count 0, yet it must not be read again or taken for a
// failure.
struct MapsCache {
    bool loaded;
    uint32_t version;
    SND_tdst_MapDescriptor* table;
    uint32_t count;
};

// A half counts as loaded from the moment its lMapId is set, but a record's ulLoaded is set only
// when its halves and the SubMap fix are all in. Code that works on one half tests lMapId and
// pBlock; the operations by name test ulLoaded.
SND_tdst_MapRecord g_astRecords[2];  // the map, the map fix
MapsCache g_astCaches[2];            // plain, localised
bool SND_gb_MapModeInitialised = false;
// Counts successful opens and the closes that match them, so the two are equal whenever no maps
// file is held open.
uint32_t g_ulOpens = 0, g_ulCloses = 0;

void Report(int32_t code, const char* text) { SND_fn_vDisplayError(code, text); }

// The format must take two ints: the low 16 bits of the id, then the high 16 bits. An id of
// 0x00030005 is printed as resource 5 of group 3.
void ReportResource(int32_t code, const char* format, uint32_t id) {
    char text[128];
    std::snprintf(text, sizeof text, format, static_cast<int>(id & 0xFFFF), static_cast<int>(id >> 16));
    Report(code, text);
}

uint32_t Word(const uint8_t* p, uint32_t at) { return SND_fn_ulStoredWord(p, at); }
uint32_t Word(const SND_tdst_StoredRes* r, uint32_t at) { return SND_fn_ulStoredWord(r, at); }
void SetWord(uint8_t* p, uint32_t at, uint32_t v) { std::memcpy(p + at, &v, 4); }
// The words of a block are 32 bits wide, so a pointer is stored in them as an engine address and
// turned back here when it is used. Address maps null to 0, which the tables use for "none".
uint8_t* Pointer(uint32_t address) { return static_cast<uint8_t*>(plat::FromEngineAddress(address)); }
uint32_t Address(const void* p) { return p ? plat::ToEngineAddress(p) : 0; }
// Counts are signed in the file: a count below 1 is no table.
uint32_t Count(const uint8_t* p, uint32_t at) {
    // The parameter at names the first word of a pair and the count lies 4 bytes further on: for
    // kEvents, which is 4, it is read at byte 8. A stored 0xFFFFFFFF is -1 and gives 0 rather than
    // four billion records.
    int32_t n = static_cast<int32_t>(Word(p, at + 4));
    return n < 1 ? 0 : static_cast<uint32_t>(n);
}

bool Localised() { return snd::ProjectLoaded() && snd::ProjectHeader().ulLocalised != 0; }
// Loops run h from 0 to this number and pass h == 1 as the localised flag. With no project loaded,
// the plain half is the only one visited.
int Halves() { return Localised() ? 2 : 1; }

SND_tdst_MapRecord& RecordOf(bool fix) { return g_astRecords[fix ? 1 : 0]; }
SND_tdst_MapSlot& SlotOf(bool fix, bool localised) { return RecordOf(fix).ast_Half[localised ? 1 : 0]; }

// Overwrites the fields and frees nothing, so whatever the slot owned must have been released
// before. The two ids are set by hand because the value for "none" is SND_C_MAP_NONE, not the
// result of clearing to zero by intent.
void ClearSlot(SND_tdst_MapSlot& s) {
    s = {};
    s.lMapId = SND_C_MAP_NONE;
    s.lSubMapId = SND_C_MAP_NONE;
}

// Reports nothing on failure; the caller gives the message. A handle from here has been counted
// and must go back through CloseMaps to keep the two counters in step.
intptr_t OpenMaps(bool localised) {
    char name[16];
    if (!SND_fn_bBuildMapsFileName(name, localised)) return SND_C_INVALID_HANDLE;
    char path[kPathSize];
    SND_fn_vResolveFileName(name, path, sizeof path);
    intptr_t f = SND_fn_hOpenFileReadSnd(path);
    if (f != SND_C_INVALID_HANDLE) ++g_ulOpens;
    return f;
}
// Takes the handle by reference and invalidates it, so a second call does nothing. The failure
// paths rely on this, since they close the file whether or not it was opened.
void CloseMaps(intptr_t& f) {
    if (f == SND_C_INVALID_HANDLE) return;
    SND_fn_vCloseFileSnd(f);
    ++g_ulCloses;
    f = SND_C_INVALID_HANDLE;
}
// Seeks to the end, takes the position reached as the size, and puts the file back at its start,
// where the header is read next.
uint32_t FileSize(intptr_t f) {
    uint32_t size = SND_fn_ulSeekFileSnd(f, 0, 2);
    SND_fn_ulSeekFileSnd(f, 0, 0);
    return size;
}

// Frees the table, so a descriptor pointer obtained from SND_fn_pFindMapDescriptor must not be
// used after this. The next lookup reads the file again.
void EmptyCache(MapsCache& c) {
    SND_fn_vFreeSnd(c.table);
    c = {false, kVersionNone, nullptr, 0};
}
void EmptyCaches() {
    for (MapsCache& c : g_astCaches) EmptyCache(c);
}

// ---------------------------------------------------------------- the data block's tables

bool Fits(uint64_t offset, uint64_t count, uint32_t record, uint32_t size) {
    // The sum is made in 64 bits so that it cannot wrap. With offset 0xFFFFFFF0, count 2 and
    // record 16 it is 0x100000010 and is refused; in 32 bits it would be 0x10 and pass.
    return offset + count * record <= size;
}

// Every table of a map's data block, and every list of its SubMaps, must lie
// inside the block before the offsets become addresses; a sub-block is never
// stored larger than the memory it is read into.
bool BlockIsSound(const uint8_t* b, uint32_t size) {
    // This comes first because the reads below take words of the header, and a block shorter than
    // the header does not hold them.
    if (size < SND_C_MAP_HEADER_SIZE) return false;
    if (Count(b, kEvents) && !Fits(Word(b, kEvents), Count(b, kEvents), SND_C_BIN_EVENT_SIZE, size)) return false;
    if (Count(b, kStored) && !Fits(Word(b, kStored), Count(b, kStored), SND_C_STORED_RES_SIZE, size)) return false;
    const uint32_t maps = Count(b, kSubMaps);
    if (maps && !Fits(Word(b, kSubMaps), maps, SND_C_SUBMAP_SIZE, size)) return false;
    if (Word(b, kArea + 4) != 0 && !Fits(Word(b, kArea), Word(b, kArea + 4), 1, size)) return false;
    // The offsets become addresses in place and events are written when
    // they are resolved: the header, the events and the SubMap records must
    // not share bytes, or one would overwrite what another is read from.
    struct Span {
        uint64_t begin, end;
    };
    // Spans are half open: two tables that merely touch do not overlap, and an empty table
    // overlaps nothing wherever its offset points.
    auto overlap = [](Span a, Span c) { return a.begin < a.end && c.begin < c.end && a.begin < c.end && c.begin < a.end; };
    const Span header{0, SND_C_MAP_HEADER_SIZE};
    const Span events{Word(b, kEvents), Word(b, kEvents) + uint64_t{Count(b, kEvents)} * SND_C_BIN_EVENT_SIZE};
    const Span records{Word(b, kSubMaps), Word(b, kSubMaps) + uint64_t{maps} * SND_C_SUBMAP_SIZE};
    if (overlap(header, events) || overlap(header, records) || overlap(events, records)) return false;
    // A switch event's {editor id, value} pairs lie in the data area.
    const uint32_t area = Word(b, kArea + 4);
    // The offset in word 20 counts from the start of the data area, not of the block, so it is
    // checked against the area's size. Three pairs at offset 16 need an area of at least 16 + 3 *
    // 8 = 40 bytes.
    for (uint32_t i = 0; i < Count(b, kEvents); ++i) {
        const uint8_t* e = b + Word(b, kEvents) + uint64_t{i} * SND_C_BIN_EVENT_SIZE;
        if (Word(e, 4) == 11 && Word(e, 24) != 0 && area != 0 && !Fits(Word(e, 20), Word(e, 24), 8, area))
            return false;
    }
    for (uint32_t i = 0; i < maps; ++i) {
        // The lists of a SubMap have offsets that count from the SubMap table, not from the block,
        // so the table's own offset is added before the test. RelocateBlock uses the same base,
        // and the two must stay in agreement.
        const uint64_t table = Word(b, kSubMaps);
        const uint8_t* m = b + table + uint64_t{i} * SND_C_SUBMAP_SIZE;
        if (Count(m, kRefs) && !Fits(table + Word(m, kRefs), Count(m, kRefs), SND_C_SUBMAP_REF_SIZE, size))
            return false;
        const uint32_t blocks = Count(m, kSubBlocks);
        if (!blocks) continue;
        if (!Fits(table + Word(m, kSubBlocks), blocks, SND_C_SUBBLOCK_DESC_SIZE, size)) return false;
        const uint8_t* d = b + table + Word(m, kSubBlocks);
        for (uint32_t k = 0; k < blocks; ++k, d += SND_C_SUBBLOCK_DESC_SIZE)
            if (Word(d, 8) > Word(d, 4)) return false;
    }
    return true;
}

// {offset, count} becomes {engine address, count}; none below a count of 1.
void Relocate(uint8_t* pair_at, uint8_t* base) {
    // When the count is below 1 the address becomes 0 and the count is left as it was, which Count
    // still reads as 0. The base is the block for the header's pairs and the SubMap table for
    // those of a SubMap.
    const int32_t count = static_cast<int32_t>(Word(pair_at, 4));
    SetWord(pair_at, 0, count < 1 ? 0 : Address(base + Word(pair_at, 0)));
}

// Must run once for each read of a block, and after BlockIsSound: a second run would take the
// addresses for offsets. The SubMap count and table are fetched at the top, while the header still
// holds the table's offset.
void RelocateBlock(uint8_t* b) {
    const uint32_t maps = Count(b, kSubMaps);
    uint8_t* table = b + Word(b, kSubMaps);
    for (uint32_t i = 0; i < maps; ++i) {
        uint8_t* m = table + size_t{i} * SND_C_SUBMAP_SIZE;
        Relocate(m + kRefs, table);
        Relocate(m + kSubBlocks, table);
    }
    Relocate(b + kEvents, b);
    Relocate(b + kStored, b);
    Relocate(b + kSubMaps, b);
    const uint32_t area = Word(b, kArea + 4);
    SetWord(b, kArea, area == 0 ? 0 : Address(b + Word(b, kArea)));
}

// The relocated tables of a loaded block.
uint8_t* EventAt(const uint8_t* b, uint32_t i) { return Pointer(Word(b, kEvents)) + size_t{i} * SND_C_BIN_EVENT_SIZE; }
const SND_tdst_StoredRes* StoredAt(const uint8_t* b, uint32_t i) {
    return reinterpret_cast<const SND_tdst_StoredRes*>(Pointer(Word(b, kStored))) + i;
}
SND_tdst_DataSpan AreaOf(const uint8_t* b) {
    const uint32_t size = Word(b, kArea + 4);
    return size == 0 ? SND_tdst_DataSpan{nullptr, 0} : SND_tdst_DataSpan{Pointer(Word(b, kArea)), size};
}
// Needs a relocated block. The first record with the id is taken; null means that the map has no
// such SubMap.
const uint8_t* FindSubMap(const uint8_t* b, int32_t id) {
    const uint32_t maps = Count(b, kSubMaps);
    const uint8_t* table = Pointer(Word(b, kSubMaps));
    for (uint32_t i = 0; i < maps; ++i) {
        const uint8_t* m = table + size_t{i} * SND_C_SUBMAP_SIZE;
        if (static_cast<int32_t>(Word(m, kSubMapId)) == id) return m;
    }
    return nullptr;
}

// A stored resource that loads with its map rather than with a SubMap.
bool LivesWithMap(const SND_tdst_StoredRes* stored) {
    // These resources are loaded without any sub-block memory. The remaining samples and
    // multitracks wait for a SubMap that refers to them, since their data lies in its sub-blocks.
    const uint32_t type = Word(stored, 4);
    return (type != SND_C_TYPE_SAMPLE && type != SND_C_TYPE_MULTITRACK) || SND_fn_bIsResourceStreamed(stored);
}
bool IsSampleLike(const SND_tdst_StoredRes* stored) {
    const uint32_t type = Word(stored, 4);
    return type == SND_C_TYPE_SAMPLE || type == SND_C_TYPE_MULTITRACK;
}

// Reaches the events through the block's relocated table, so it has to run before the block is
// freed or the pairs in its header are zeroed.
void ClearEventFlags(uint8_t* b) {
    for (uint32_t i = 0; i < Count(b, kEvents); ++i) SetWord(EventAt(b, i), 72, 0);
}

// Leaves the array itself allocated; the caller frees it afterwards. Records never loaded are
// passed over, so it also serves a load that stopped half way.
void UnloadLoaded(SND_tdst_MapSlot& s) {
    for (uint32_t i = 0; i < s.ulResourceCount; ++i)
        if (s.pResources[i].ulLoaded) SND_fn_vUnLoadResBinarySnd(&s.pResources[i]);
}

// An entry whose ulMemory is 0 is skipped: it is one that a failed load never reached, or one of
// kind 2 already given back. The slot's pointer and count are reset through the references, so
// calling it twice does no harm.
void FreeBlockList(SND_tdst_LoadedSubBlock*& list, uint32_t& count) {
    for (uint32_t i = 0; i < count && list; ++i)
        if (list[i].ulMemory) SND_fn_vFreeSubBlock(Pointer(list[i].ulMemory), list[i].lKind);
    SND_fn_vFreeSnd(list);
    list = nullptr;
    count = 0;
}

bool Initialised() {
    if (SND_gb_MapModeInitialised) return true;
    Report(SND_ERR_WARNING, "ERROR: Project has not been initialized yet.");
    return false;
}

// The descriptor pair of a name; false (with the message) when a half lacks it.
bool FindBoth(const char* name, const SND_tdst_MapDescriptor*& plain, const SND_tdst_MapDescriptor*& localised,
              bool name_localised_file) {
    // On success a null localised pointer means that the project has no localised half, and
    // callers test it for that. Both pointers lead into the caches and die when these are emptied.
    // The last parameter only chooses the wording of a message.
    plain = SND_fn_pFindMapDescriptor(name, false);
    localised = nullptr;
    if (!plain) {
        Report(SND_ERR_WARNING, "ERROR: Cannot load map, can't find map in Maps BigFile.");
        return false;
    }
    if (Localised()) {
        localised = SND_fn_pFindMapDescriptor(name, true);
        if (!localised) {
            Report(SND_ERR_WARNING, name_localised_file
                                        ? "ERROR: Cannot load map, can't find map in localised Maps BigFile."
                                        : "ERROR: Cannot load map, can't find map in Maps BigFile.");
            return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- maps files

bool SND_fn_bBuildMapsFileName(char* out, bool localised) {
    // Gives "MAPS.SM0" for the plain file and "MAPS.LM0" for the localised one. The buffer must
    // hold 16 bytes, the limit given to snprintf.
    if (!out) return false;
    std::snprintf(out, 16, "MAPS.%cM%c", localised ? 'L' : 'S', '0');
    return true;
}

// Reads the table once and then answers from the cache until it is emptied. A null result is not
// an error by itself: a file with no maps also gives null, with the loaded flag set.
SND_tdst_MapDescriptor* SND_fn_pReadMapsDescriptors(bool localised) {
    MapsCache& c = g_astCaches[localised ? 1 : 0];
    if (c.loaded) return c.table;
    intptr_t f = SND_C_INVALID_HANDLE;
    // Frees a table that was allocated but not fully read and puts the cache back to unread, so
    // that a later call tries the file again instead of finding half a table.
    auto fail = [&](int32_t code, const char* text) -> SND_tdst_MapDescriptor* {
        Report(code, text);
        EmptyCache(c);
        CloseMaps(f);
        return nullptr;
    };
    char name[16];
    if (!SND_fn_bBuildMapsFileName(name, localised))
        return fail(SND_ERR_FILE_NOT_FOUND, "ERROR: Cannot open maps file, maps file name invalid.");
    char path[kPathSize];
    SND_fn_vResolveFileName(name, path, sizeof path);
    f = SND_fn_hOpenFileReadSnd(path);
    if (f == SND_C_INVALID_HANDLE) {
        char text[kPathSize + 40];
        std::snprintf(text, sizeof text, "ERROR: Cannot open maps file %s.", path);
        return fail(SND_ERR_FILE_NOT_FOUND, text);
    }
    ++g_ulOpens;
    const uint32_t file_size = FileSize(f);
    uint8_t header[SND_C_MAPS_HEADER_SIZE];
    if (SND_fn_ulReadFileSnd(f, sizeof header, header) != sizeof header) {
        char text[kPathSize + 64];
        std::snprintf(text, sizeof text, "ERROR: Error reading, project file is corrupted %s.", path);
        return fail(SND_ERR_DAMAGED_FILE, text);
    }
    // The other words of the header are used only after the version matches, since their layout
    // holds for this version alone.
    if (Word(header, 0) != SND_C_MAPS_VERSION)
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Invalid Maps BigFile version number.");
    const uint32_t offset = Word(header, 4), count = Word(header, 8);
    // The table must lie in the file before its size is allocated.
    if (!Fits(offset, count, SND_C_MAP_DESCRIPTOR_SIZE, file_size))
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Maps file is corrupted.");
    if (count != 0) {
        // The product cannot wrap here: Fits has just shown that it is no larger than the file
        // size, which is itself a 32-bit number.
        c.table = static_cast<SND_tdst_MapDescriptor*>(SND_fn_pvMallocSnd(count * SND_C_MAP_DESCRIPTOR_SIZE));
        if (!c.table)
            return fail(SND_ERR_MEMORY, "ERROR: Cannot get maps descriptors, memory allocation failed.");
    }
    if (SND_fn_ulSeekFileSnd(f, offset, 0) != offset) return fail(SND_ERR_DAMAGED_FILE, "ERROR: Maps file is corrupted.");
    if (count != 0 && SND_fn_ulReadFileSnd(f, count * SND_C_MAP_DESCRIPTOR_SIZE, c.table) !=
                          count * SND_C_MAP_DESCRIPTOR_SIZE)
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Error reading, project file is corrupted.");
    // Names are compared and copied as strings later, so a name without its ending zero inside the
    // field would be read past its end. One such name rejects the whole table.
    for (uint32_t i = 0; i < count; ++i)
        if (!std::memchr(c.table[i].szName, 0, SND_C_MAP_NAME_SIZE))
            return fail(SND_ERR_DAMAGED_FILE, "ERROR: Maps file is corrupted.");
    CloseMaps(f);
    c.version = SND_C_MAPS_VERSION;
    c.count = count;
    c.loaded = true;
    return c.table;
}

// The result points into the cache and stays valid only until EmptyCache runs, so callers that may
// empty the caches in between must look the name up again.
SND_tdst_MapDescriptor* SND_fn_pFindMapDescriptor(const char* name, bool localised) {
    if (!name) return nullptr;
    // A null table alone may mean an empty file, so the loaded flag is asked as well: only a table
    // that could not be read gives the message, while an empty one simply finds nothing.
    if (!SND_fn_pReadMapsDescriptors(localised) && !g_astCaches[localised ? 1 : 0].loaded) {
        Report(SND_ERR_WARNING, "ERROR: Cannot get Map description, Maps description list is invalid.");
        return nullptr;
    }
    const MapsCache& c = g_astCaches[localised ? 1 : 0];
    for (uint32_t i = 0; i < c.count; ++i)
        if (SND_fn_lStriCmp(c.table[i].szName, name) == 0) return &c.table[i];
    return nullptr;
}

// ---------------------------------------------------------------- one half of a map

bool SND_fn_bLoadMapData(const SND_tdst_MapDescriptor* descriptor, bool localised, uint8_t* kept_block,
                         uint32_t kept_size) {
    // Loads one half. The order is fixed: read, check, relocate, create the resource records, set
    // up the events, load the resources that live with the map. The map id is stored last, so a
    // half that failed on the way never counts as loaded.
    if (!descriptor) {
        Report(SND_ERR_WARNING, "ERROR: Cannot find map in project.");
        return false;
    }
    // The descriptor, not the caller, decides which record is filled: a map marked as fix goes to
    // the second record.
    const bool fix = descriptor->ulFix != 0;
    SND_tdst_MapSlot& s = SlotOf(fix, localised);
    if (fix && s.lMapId != SND_C_MAP_NONE) {
        Report(SND_ERR_WARNING, "ERROR: Map fix is already loaded.");
        return false;
    }
    if (s.lMapId != SND_C_MAP_NONE) {
        Report(SND_ERR_WARNING, "ERROR: A map is already loaded, cannot load more than one map at a time.");
        return false;
    }
    const uint32_t size = descriptor->ulSize;
    intptr_t f = SND_C_INVALID_HANDLE;
    uint8_t* block = nullptr;
    // A failure puts this copy back into the slot. It must therefore never name a block that has
    // been freed, which is why the code below clears before.pBlock whenever it gives a block back.
    SND_tdst_MapSlot before = s;
    // The variable block stays null until the data has been checked, so the clean-up through its
    // tables runs only on a relocated block. A kept block is not freed here: the slot goes on
    // holding it, and the reload releases it at the end.
    auto fail = [&](int32_t code, const char* text) {
        Report(code, text);
        if (block) {
            ClearEventFlags(block);
            UnloadLoaded(s);
            SND_fn_vFreeSnd(s.pResources);
        }
        if (block && block != kept_block) SND_fn_vFreeSnd(block);
        s = before;
        CloseMaps(f);
        return false;
    };
    // The block is read only when the file holds it.
    char name[16];
    if (!SND_fn_bBuildMapsFileName(name, localised))
        return fail(SND_ERR_FILE_NOT_FOUND, "ERROR: Cannot open maps file, maps file name invalid.");
    f = OpenMaps(localised);
    if (f == SND_C_INVALID_HANDLE) return fail(SND_ERR_FILE_NOT_FOUND, "ERROR: Cannot open maps file.");
    // The size is tested against the file before it is used for an allocation, and it must cover
    // at least the header.
    if (!Fits(descriptor->ulOffset, size, 1, FileSize(f)) || size < SND_C_MAP_HEADER_SIZE)
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Maps file is corrupted.");
    // A kept block of another size (the language's data differs) is given
    // back and a block of the new size taken, so that the map still loads.
    uint8_t* data = kept_block && kept_size == size ? kept_block : nullptr;
    if (kept_block && !data) {
        // The slot and the saved copy both have to forget the block before it is freed, or a later
        // failure would restore a pointer to freed memory.
        if (s.pBlock == kept_block) s.pBlock = before.pBlock = nullptr;
        SND_fn_vFreeSnd(kept_block);
        kept_block = nullptr;
    }
    if (!data) data = static_cast<uint8_t*>(SND_fn_pvMallocSnd(size));
    if (!data) return fail(SND_ERR_MEMORY, "ERROR: Cannot allocate sufficient memory to load map descriptor.");
    if (SND_fn_ulSeekFileSnd(f, descriptor->ulOffset, 0) != descriptor->ulOffset ||
        SND_fn_ulReadFileSnd(f, size, data) != size || !BlockIsSound(data, size)) {
        // The variable block is not set yet, so fail would not release this memory; it is freed
        // here unless it belongs to the kept block.
        if (data != kept_block) SND_fn_vFreeSnd(data);
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Maps file is corrupted.");
    }
    // A block left behind by a reload that did not take it is replaced.
    if (s.pBlock && s.pBlock != data) {
        SND_fn_vFreeSnd(s.pBlock);
        before.pBlock = nullptr;
        before.ulBlockSize = 0;
    }
    // From here on fail owns the block and undoes the work through its tables. No step that can
    // fail lies between this line and the end of the relocation.
    block = data;
    RelocateBlock(block);
    s.pBlock = block;
    s.ulBlockSize = size;
    s.pResources = nullptr;
    s.ulResourceCount = 0;

    const uint32_t stored_count = Count(block, kStored);
    if (stored_count != 0) {
        s.pResources = static_cast<SND_tdst_BinRes*>(SND_fn_pvMallocSnd(stored_count * sizeof(SND_tdst_BinRes)));
        if (!s.pResources) return fail(SND_ERR_MEMORY, "ERROR: Cannot load map information, memory allocation failed.");
        // Zeroed records have ulLoaded at 0, so a failure in the loop below unloads just the
        // resources that were reached.
        std::memset(static_cast<void*>(s.pResources), 0, size_t{stored_count} * sizeof(SND_tdst_BinRes));
        // Each record gets its id now, even a sample that waits for a SubMap, because the unload
        // of a SubMap names resources in its messages by this field.
        for (uint32_t i = 0; i < stored_count; ++i)
            s.pResources[i].lId = static_cast<int32_t>(Word(StoredAt(block, i), 0));
        s.ulResourceCount = stored_count;
    }
    const SND_tdst_DataSpan area = AreaOf(block);
    for (uint32_t i = 0; i < Count(block, kEvents); ++i)
        SND_fn_bInitBinEvent(reinterpret_cast<SND_tdst_BinEvent*>(EventAt(block, i)), area.pData);
    // Record i always belongs to stored resource i; the SubMap code and the lookups index both
    // arrays with the same number. The empty span says that no sub-block memory comes with these
    // resources.
    for (uint32_t i = 0; i < stored_count; ++i) {
        const SND_tdst_StoredRes* stored = StoredAt(block, i);
        if (!LivesWithMap(stored)) continue;
        if (!SND_fn_bLoadResource(stored, &s.pResources[i], {nullptr, 0}, area)) {
            ReportResource(SND_ERR_WARNING, "ERROR: Resource %d from the group %d cannot be loaded.",
                           Word(stored, 0));
            return fail(SND_ERR_WARNING, "ERROR: Cannot load map.");
        }
    }
    CloseMaps(f);
    s.lMapId = static_cast<int32_t>(descriptor->ulMapId);
    return true;
}

// Stops the sounds first, then releases the sub-blocks, the resources and the block. With keep
// set, the block stays allocated in the slot while the map id becomes none, so that a later load
// can read new data into the same memory.
bool SND_fn_bUnloadMapData(const SND_tdst_MapDescriptor* descriptor, bool localised, bool keep) {
    if (!descriptor) {
        Report(SND_ERR_WARNING, "ERROR: Cannot find map in project.");
        return false;
    }
    SND_tdst_MapSlot& s = SlotOf(descriptor->ulFix != 0, localised);
    if (s.lMapId == SND_C_MAP_NONE || !s.pBlock) {
        Report(SND_ERR_WARNING, "ERROR: Can't unload Map, map Id specified is invalid.");
        return false;
    }
    uint8_t* b = s.pBlock;
    // Samples of a SubMap that could not be unloaded go with the map too.
    for (uint32_t i = 0; i < s.ulResourceCount; ++i)
        if (s.pResources[i].ulLoaded) SND_fn_vStopBeforeUnLoadResSnd(&s.pResources[i]);
    FreeBlockList(s.pFixBlocks, s.ulFixBlockCount);
    FreeBlockList(s.pSubBlocks, s.ulSubBlockCount);
    s.ulSubMapFixLoaded = 0;
    s.lSubMapId = SND_C_MAP_NONE;
    // No instance may keep an event of a block that goes.
    for (uint32_t i = 0; i < Count(b, kEvents); ++i)
        SND_fn_vStopInstancesOfResource(reinterpret_cast<SND_tdst_BinEvent*>(EventAt(b, i)));
    // This and the loop above it need the event table, so they come before the block is freed or
    // its header is zeroed.
    ClearEventFlags(b);
    UnloadLoaded(s);
    SND_fn_vFreeSnd(s.pResources);
    s.pResources = nullptr;
    s.ulResourceCount = 0;
    if (keep) {
        // A kept block must not show its old tables. With the counts at 0, loops over them do
        // nothing and SND_fn_pGetMapEvent finds no event, until the next load fills the block
        // again.
        for (uint32_t at : {uint32_t{kEvents}, uint32_t{kStored}, uint32_t{kSubMaps}, uint32_t{kArea}}) {
            SetWord(b, at, 0);
            SetWord(b, at + 4, 0);
        }
    } else {
        SND_fn_vFreeSnd(b);
        s.pBlock = nullptr;
        s.ulBlockSize = 0;
    }
    s.lMapId = SND_C_MAP_NONE;
    return true;
}

// ---------------------------------------------------------------- one half of a SubMap

bool SND_fn_bLoadSubMapData(int32_t id, bool fix_record, bool localised) {
    // Needs the map's block in the same half. It reads the sub-blocks into memory first and then
    // loads each sample the SubMap refers to from its place in them; the SubMap is marked as
    // loaded only at the end.
    SND_tdst_MapSlot& s = SlotOf(fix_record, localised);
    // The two notions of fix are independent: fix_record chooses the record, while this id chooses
    // the SubMap that stays in beside another one. A map of either record can have both, each with
    // its own list of sub-blocks.
    const bool sub_fix = id == SND_C_SUBMAP_FIX;
    if (sub_fix && s.ulSubMapFixLoaded) {
        Report(SND_ERR_WARNING, "ERROR: Submap fix of map already loaded.");
        return false;
    }
    if (!sub_fix && s.lSubMapId != SND_C_MAP_NONE) {
        Report(SND_ERR_WARNING, "ERROR: A SubMap is already loaded.");
        return false;
    }
    if (!s.pBlock || s.lMapId == SND_C_MAP_NONE) {
        Report(SND_ERR_WARNING, "ERROR: Invalid Map header.");
        return false;
    }
    const uint8_t* m = FindSubMap(s.pBlock, id);
    if (!m) {
        Report(SND_ERR_WARNING, "ERROR: Cannot find SubMap.");
        return false;
    }
    // These are references to the slot's own fields, so what is allocated below is at once owned
    // by the slot, and fail resets the fields when it frees the list.
    SND_tdst_LoadedSubBlock*& list = sub_fix ? s.pFixBlocks : s.pSubBlocks;
    uint32_t& list_count = sub_fix ? s.ulFixBlockCount : s.ulSubBlockCount;
    const uint32_t blocks = Count(m, kSubBlocks);
    const uint8_t* descs = Pointer(Word(m, kSubBlocks));
    const uint32_t refs = Count(m, kRefs);
    const uint8_t* ref = Pointer(Word(m, kRefs));
    intptr_t f = SND_C_INVALID_HANDLE;
    std::vector<SND_tdst_BinRes*> loaded;
    auto fail = [&](int32_t code, const char* text) {
        Report(code, text);
        // Samples loaded from these sub-blocks would keep pointers into them.
        for (SND_tdst_BinRes* r : loaded) SND_fn_vUnLoadResBinarySnd(r);
        FreeBlockList(list, list_count);
        CloseMaps(f);
        return false;
    };
    if (blocks != 0) {
        list = static_cast<SND_tdst_LoadedSubBlock*>(SND_fn_pvMallocSnd(blocks * sizeof(SND_tdst_LoadedSubBlock)));
        if (!list) return fail(SND_ERR_MEMORY, "ERROR: Allocation problem.");
        // The zeroed entries let a failure part way through free the list: sub-blocks not yet
        // allocated have a ulMemory of 0 and are skipped.
        std::memset(static_cast<void*>(list), 0, size_t{blocks} * sizeof(SND_tdst_LoadedSubBlock));
        list_count = blocks;
    }
    char name[16];
    if (!SND_fn_bBuildMapsFileName(name, localised))
        return fail(SND_ERR_FILE_NOT_FOUND, "ERROR: Cannot load submap, maps file name invalid.");
    f = OpenMaps(localised);
    if (f == SND_C_INVALID_HANDLE) return fail(SND_ERR_FILE_NOT_FOUND, "ERROR: Cannot open maps file.");
    const uint32_t file_size = FileSize(f);
    for (uint32_t i = 0; i < blocks; ++i) {
        const uint8_t* d = descs + size_t{i} * SND_C_SUBBLOCK_DESC_SIZE;
        const int32_t kind = static_cast<int32_t>(Word(d, 0));
        // Memory is the size to allocate, stored the bytes to read from the file, and at their
        // position there. BlockIsSound has compared the two sizes already; the file's size is
        // known only here.
        const uint32_t memory = Word(d, 4), stored = Word(d, 8), at = Word(d, 12);
        // What is read must lie in the file, and no memory larger than the
        // file is taken for it.
        if (memory > file_size || stored > memory || !Fits(at, stored, 1, file_size))
            return fail(SND_ERR_DAMAGED_FILE, "ERROR: Maps file is corrupted.");
        // A kind outside 0 to 2 allocates nothing and ends in the same failure as a lack of
        // memory.
        void* p = kind >= 0 && kind <= 2 ? SND_fn_pAllocSubBlock(memory, nullptr, kind) : nullptr;
        if (!p) return fail(SND_ERR_MEMORY, "ERROR: Cannot load submap, memory allocation failed.");
        // Entered in the list before the read, so that a read that fails still has its memory
        // freed by fail.
        list[i] = {kind, Address(p)};
        if (SND_fn_ulSeekFileSnd(f, at, 0) != at || SND_fn_ulReadSubBlock(f, stored, p, kind) != stored)
            return fail(SND_ERR_DAMAGED_FILE, "ERROR: Maps file is corrupted.");
    }
    const SND_tdst_DataSpan area = AreaOf(s.pBlock);
    for (uint32_t k = 0; k < refs; ++k, ref += SND_C_SUBMAP_REF_SIZE) {
        const int32_t rid = static_cast<int32_t>(Word(ref, 0));
        if (rid == SND_C_MAP_NONE) continue;
        // The low 16 bits of the id are the index into the stored table and the records;
        // 0x80000005 gives 5. The higher bits are not looked at here, since the half is already
        // chosen.
        const uint32_t index = static_cast<uint32_t>(rid) & 0xFFFF;
        if (index >= s.ulResourceCount) return fail(SND_ERR_WARNING, "ERROR: Cannot find block resource memory");
        if (index >= Count(s.pBlock, kStored)) return fail(SND_ERR_WARNING, "ERROR: Cannot find block resource disk");
        const SND_tdst_StoredRes* stored = StoredAt(s.pBlock, index);
        if (!IsSampleLike(stored)) continue;
        const int32_t kind = SND_fn_lGetStreamMode(stored);
        // The count of blocks serves as "not found" and also ends the search. The reference names
        // no sub-block; the first one whose kind equals the resource's stream mode is taken.
        uint32_t at = blocks;
        for (uint32_t i = 0; i < blocks && at == blocks; ++i)
            if (list[i].lKind == kind) at = i;
        if (at == blocks) return fail(SND_ERR_WARNING, "ERROR: Cannot find SubBlock in SubMap list.");
        const uint32_t memory = Word(descs + size_t{at} * SND_C_SUBBLOCK_DESC_SIZE, 4);
        const uint32_t offset = Word(ref, 4);
        SND_tdst_BinRes* record = &s.pResources[index];
        // The offset is compared first, because memory - offset would wrap if it were larger. With
        // 0x1000 bytes of memory and an offset of 0x400, the sample is given the remaining 0xC00
        // bytes.
        if (offset > memory ||
            !SND_fn_bLoadResource(stored, record, {Pointer(list[at].ulMemory) + offset, memory - offset}, area)) {
            ReportResource(SND_ERR_WARNING, "ERROR: Resource %d from the group %d cannot be loaded.",
                           Word(stored, 0));
            return fail(SND_ERR_WARNING, "ERROR: Cannot load submap.");
        }
        loaded.push_back(record);
    }
    // Kind 2 holds data the loads have copied.
    for (uint32_t i = 0; i < blocks; ++i) {
        if (list[i].lKind != 2) continue;
        SND_fn_vFreeSubBlock(Pointer(list[i].ulMemory), 2);
        // The cleared entry keeps its place in the list, and FreeBlockList later skips it instead
        // of freeing the memory a second time.
        list[i] = {};
    }
    CloseMaps(f);
    if (sub_fix) s.ulSubMapFixLoaded = 1;
    else s.lSubMapId = id;
    return true;
}

// Stops no sounds itself; SND_fn_bUnloadSubMapById does that for both halves before calling here.
bool SND_fn_bUnloadSubMapData(int32_t id, bool fix_record, bool localised) {
    SND_tdst_MapSlot& s = SlotOf(fix_record, localised);
    const bool sub_fix = id == SND_C_SUBMAP_FIX;
    if (sub_fix) {
        // The SubMap fix is the last to go: while it is loaded, any other SubMap of this half has
        // to be unloaded before it.
        if (s.ulSubMapFixLoaded && s.lSubMapId != SND_C_MAP_NONE) {
            Report(SND_ERR_WARNING, "ERROR: Can't unload SubMapFix because another SubMap is loaded.");
            return false;
        }
    } else {
        if (id == SND_C_MAP_NONE) {
            Report(SND_ERR_WARNING, "ERROR: Can't unload SubMap, SubMap Id specified is invalid.");
            return false;
        }
        if (id != s.lSubMapId) {
            Report(SND_ERR_WARNING, s.lSubMapId == SND_C_MAP_NONE
                                        ? "ERROR: Can't unload SubMap, there's no SubMap currently loaded."
                                        : "ERROR: Can't unload SubMap, another SubMap is loaded.");
            return false;
        }
    }
    if (!s.pBlock || s.lMapId == SND_C_MAP_NONE) {
        Report(SND_ERR_WARNING, "ERROR: Invalid Map header.");
        return false;
    }
    const uint8_t* m = FindSubMap(s.pBlock, id);
    if (!m) {
        Report(SND_ERR_WARNING, "ERROR: Cannot find SubMap.");
        return false;
    }
    if (sub_fix) FreeBlockList(s.pFixBlocks, s.ulFixBlockCount);
    else FreeBlockList(s.pSubBlocks, s.ulSubBlockCount);
    // From here on an error no longer ends the unload. It makes the result false, but the
    // remaining references are still handled and the SubMap ends up marked as unloaded.
    bool result = true;
    const uint8_t* ref = Pointer(Word(m, kRefs));
    for (uint32_t k = 0; k < Count(m, kRefs); ++k, ref += SND_C_SUBMAP_REF_SIZE) {
        const int32_t rid = static_cast<int32_t>(Word(ref, 0));
        if (rid == SND_C_MAP_NONE) continue;
        const uint32_t index = static_cast<uint32_t>(rid) & 0xFFFF;
        if (index >= Count(s.pBlock, kStored) || !IsSampleLike(StoredAt(s.pBlock, index))) continue;
        if (index >= s.ulResourceCount) {
            Report(SND_ERR_WARNING, "ERROR: Cannot find block resource memory");
            result = false;
            continue;
        }
        SND_tdst_BinRes* record = &s.pResources[index];
        if (record->ulLoaded) {
            SND_fn_vUnLoadResBinarySnd(record);
        } else {
            char text[128];
            std::snprintf(text, sizeof text, "ERROR: Can't unload resource %d from %d group which is not loaded.",
                          static_cast<int>(record->lId & 0xFFFF), static_cast<int>(static_cast<uint32_t>(record->lId) >> 16));
            Report(SND_ERR_WARNING, text);
            result = false;
        }
    }
    if (sub_fix) s.ulSubMapFixLoaded = 0;
    else s.lSubMapId = SND_C_MAP_NONE;
    return result;
}

// ---------------------------------------------------------------- stopping

void SND_fn_vStopSubMapSounds(int32_t id, bool fix_record, bool localised) {
    // Finds the sounds through the SubMap's references and stops those whose record is loaded.
    // Nothing is unloaded, so the records stay usable.
    SND_tdst_MapSlot& s = SlotOf(fix_record, localised);
    if (!s.pBlock || s.lMapId == SND_C_MAP_NONE) {
        Report(SND_ERR_WARNING, "ERROR: Cannot stop sounds of SubMap, invalid Map header.");
        return;
    }
    const uint8_t* m = FindSubMap(s.pBlock, id);
    if (!m) {
        Report(SND_ERR_WARNING, "ERROR: Cannot stop sounds of SubMap, SubMap not found.");
        return;
    }
    const uint8_t* ref = Pointer(Word(m, kRefs));
    for (uint32_t k = 0; k < Count(m, kRefs); ++k, ref += SND_C_SUBMAP_REF_SIZE) {
        const int32_t rid = static_cast<int32_t>(Word(ref, 0));
        const uint32_t index = static_cast<uint32_t>(rid) & 0xFFFF;
        if (rid != SND_C_MAP_NONE && index < s.ulResourceCount && s.pResources[index].ulLoaded)
            SND_fn_vStopBeforeUnLoadResSnd(&s.pResources[index]);
    }
}

// Samples are reached through the SubMaps that hold them, the other resources through the map's
// own table. A half without a map is passed over without a message, unlike in
// SND_fn_vStopSubMapSounds.
void SND_fn_vStopMapSounds(bool fix_record, bool localised) {
    SND_tdst_MapSlot& s = SlotOf(fix_record, localised);
    if (!s.pBlock || s.lMapId == SND_C_MAP_NONE) return;
    if (s.lSubMapId != SND_C_MAP_NONE) SND_fn_vStopSubMapSounds(s.lSubMapId, fix_record, localised);
    if (s.ulSubMapFixLoaded) SND_fn_vStopSubMapSounds(SND_C_SUBMAP_FIX, fix_record, localised);
    for (uint32_t i = 0; i < s.ulResourceCount; ++i)
        if (s.pResources[i].ulLoaded && LivesWithMap(StoredAt(s.pBlock, i)))
            SND_fn_vStopBeforeUnLoadResSnd(&s.pResources[i]);
}

void SND_fn_vStopAllMapSounds() {
    for (bool fix : {false, true}) {
        for (int h = 0; h < Halves(); ++h) SND_fn_vStopMapSounds(fix, h == 1);
        SynchroSound();
    }
}

// ---------------------------------------------------------------- public operations

bool SND_fn_bInitMapMode() {
    // Whatever was loaded has to be unloaded before this runs, since the slots are overwritten and
    // not freed. Emptying the caches makes the first lookup read the tables of the project now in
    // use.
    for (SND_tdst_MapRecord& r : g_astRecords) {
        for (SND_tdst_MapSlot& s : r.ast_Half) ClearSlot(s);
        r.ulLoaded = 0;
        r.szName[0] = 0;
    }
    EmptyCaches();
    SND_gb_MapModeInitialised = true;
    return true;
}

// Both halves are loaded or neither: if the localised half fails, the plain half is unloaded again
// so that the two never hold different SubMaps.
bool SND_fn_bLoadSubMapById(int32_t id, bool fix_record) {
    if (!Initialised()) return false;
    if (!SND_fn_bLoadSubMapData(id, fix_record, false)) return false;
    if (Localised() && !SND_fn_bLoadSubMapData(id, fix_record, true)) {
        SND_fn_bUnloadSubMapData(id, fix_record, false);
        return false;
    }
    return true;
}

// The sounds of both halves are stopped before either gives up its memory. The plain half is
// unloaded even when the localised one failed, because its call stands on the left of the &&.
bool SND_fn_bUnloadSubMapById(int32_t id, bool fix_record) {
    if (!Initialised()) return false;
    for (int h = 0; h < Halves(); ++h) SND_fn_vStopSubMapSounds(id, fix_record, h == 1);
    SynchroSound();
    bool ok = true;
    if (Localised()) ok = SND_fn_bUnloadSubMapData(id, fix_record, true);
    return SND_fn_bUnloadSubMapData(id, fix_record, false) && ok;
}

// Goes from the inside out: the current SubMap, the SubMap fix, then the data of each half. Each
// call stands before "&& ok", so an early failure spoils the result but skips no later step. The
// record's ulLoaded is left for the caller to clear.
bool SND_fn_bUnloadMapByName(const char* name, bool keep) {
    if (!Initialised()) return false;
    const SND_tdst_MapDescriptor *plain, *localised;
    if (!FindBoth(name, plain, localised, false)) {
        EmptyCaches();
        return false;
    }
    const bool fix = plain->ulFix != 0;
    const SND_tdst_MapSlot& s = SlotOf(fix, false);
    bool ok = true;
    if (s.lSubMapId != SND_C_MAP_NONE) ok = SND_fn_bUnloadSubMapById(s.lSubMapId, fix) && ok;
    ok = SND_fn_bUnloadSubMapById(SND_C_SUBMAP_FIX, fix) && ok;
    ok = SND_fn_bUnloadMapData(plain, false, keep) && ok;
    if (localised) ok = SND_fn_bUnloadMapData(localised, true, keep) && ok;
    return ok;
}

bool SND_fn_bUnloadCurrentMap() {
    if (!Initialised()) return false;
    SND_tdst_MapRecord& r = RecordOf(false);
    if (!r.ulLoaded) return true;
    const bool ok = SND_fn_bUnloadMapByName(r.szName, false);
    // Cleared even when the unload failed, so the map is then treated as gone and a second call
    // returns true at once. Having no map loaded counts as success as well.
    r.ulLoaded = 0;
    if (!ok) Report(SND_ERR_WARNING, "ERROR: Error while unloading current map.");
    return ok;
}

// Refuses while a map is loaded, since the fix must outlive it. A fix that is not loaded gives
// true without doing anything.
bool SND_fn_bUnloadMapFix(bool keep) {
    if (!Initialised()) return false;
    if (RecordOf(false).ulLoaded) {
        Report(SND_ERR_WARNING, "ERROR: Cannot unload Map Fix, Current Map must be unloaded first.");
        return false;
    }
    SND_tdst_MapRecord& r = RecordOf(true);
    if (!r.ulLoaded) return true;
    const bool ok = SND_fn_bUnloadMapByName(r.szName, keep);
    r.ulLoaded = 0;
    if (!ok) Report(SND_ERR_WARNING, "ERROR: Error while unloading map fix.");
    return ok;
}

// The kept blocks and their sizes come from a reload and may be null and 0. Asking for a map or
// fix that is already in returns true without loading; another current map is unloaded first.
bool SND_fn_bLoadMapByName(const char* name, uint8_t* kept_block, uint32_t kept_size, uint8_t* kept_localised_block,
                           uint32_t kept_localised_size) {
    if (!Initialised() || !name) return false;
    SND_tdst_MapRecord& map = RecordOf(false);
    // The descriptor has not been looked up yet, so just the name can tell the fix apart here;
    // further down its ulFix decides. Asking again for the current map therefore still stops its
    // sounds.
    if (SND_fn_lStriCmp(name, "Fix") != 0 && map.ulLoaded) {
        for (int h = 0; h < Halves(); ++h) SND_fn_vStopMapSounds(false, h == 1);
        SynchroSound();
    }
    // Emptying the caches makes the plain and localised pointers invalid, so this has to be the
    // last thing done on a failure, after any unload that needs them.
    auto fail = [] {
        EmptyCaches();
        return false;
    };
    const SND_tdst_MapDescriptor *plain, *localised;
    if (!FindBoth(name, plain, localised, true)) return fail();
    const bool fix = plain->ulFix != 0;
    SND_tdst_MapRecord& r = RecordOf(fix);
    if (fix) {
        if (r.ulLoaded) return true;
        // The fix can be loaded only while no map is in, which keeps the order fix first, map
        // second.
        if (map.ulLoaded) {
            Report(SND_ERR_WARNING, "ERROR: Cannot load Map Fix, another Map is already loaded.");
            return fail();
        }
    } else if (map.ulLoaded) {
        if (SND_fn_lStriCmp(map.szName, name) == 0) return true;
        if (!SND_fn_bUnloadCurrentMap()) {
            Report(SND_ERR_WARNING, "ERROR: Cannot unload current Map.");
            return fail();
        }
        // The unload may have read the tables again.
        if (!FindBoth(name, plain, localised, true)) return fail();
    }
    if (!SND_fn_bLoadMapData(plain, false, kept_block, kept_size)) return fail();
    if (localised && !SND_fn_bLoadMapData(localised, true, kept_localised_block, kept_localised_size)) {
        SND_fn_bUnloadMapData(plain, false, false);
        return fail();
    }
    // A map must have a SubMap with this id in each half in use, for without it the load fails
    // here. SND_fn_bLoadSubMapById undoes its own work, so just the data of the halves is left to
    // unload.
    if (!SND_fn_bLoadSubMapById(SND_C_SUBMAP_FIX, fix)) {
        SND_fn_bUnloadMapData(plain, false, false);
        if (localised) SND_fn_bUnloadMapData(localised, true, false);
        return fail();
    }
    r.ulLoaded = 1;
    // The name is kept as the table spells it, since the caches may be emptied while the map stays
    // loaded and the unload looks it up again.
    SND_fn_vStrncpy(r.szName, plain->szName, SND_C_MAP_NAME_SIZE);
    return true;
}

bool SND_fn_bChangeSubMap(int32_t id) {
    SND_M_EnterSnd(kFile);
    bool result = false;
    // Works on the map when one is loaded and otherwise on the map fix. The reload counts on this
    // when it restores the fix's SubMap before the map is in.
    const bool fix = !RecordOf(false).ulLoaded;
    if (!RecordOf(false).ulLoaded && !RecordOf(true).ulLoaded) {
        Report(SND_ERR_WARNING, "No map is currenlty loaded; cannot change SubMap.");
    } else {
        // The plain half stands for both, as they change together. With SubMap 3 loaded, asking
        // for 3 returns true at once, while asking for 5 unloads 3 and then loads 5; if the unload
        // fails, nothing new is loaded.
        const int32_t current = SlotOf(fix, false).lSubMapId;
        if (id == current && id != SND_C_MAP_NONE) result = true;
        else if (current == SND_C_MAP_NONE || SND_fn_bUnloadSubMapById(current, fix))
            result = SND_fn_bLoadSubMapById(id, fix);
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
    return result;
}

bool SND_fn_bUnloadProjectMaps() {
    if (!SND_gb_MapModeInitialised) {
        Report(SND_ERR_WARNING, "ERROR: Cannot unload project, project has not been initialized yet.");
        return false;
    }
    // The map goes before the fix, and the fix is tried only if the map came out without error.
    // Whatever the result, the caches are emptied and the mode ends, so a new initialisation is
    // needed before the next load.
    bool ok = SND_fn_bUnloadCurrentMap();
    if (ok) ok = SND_fn_bUnloadMapFix(false);
    EmptyCaches();
    SND_gb_MapModeInitialised = false;
    return ok;
}

// Unloads what is loaded but keeps the blocks, drops the descriptor tables and loads the same maps
// and SubMaps again by name, reusing a block when its size still fits.
void SND_fn_vReloadLocalisedMapData() {
    if (!SND_gb_MapModeInitialised) return;
    SND_fn_vStopAllMapSounds();
    // Holds what the unload wipes from the records: the SubMap id is reset there, and the sizes
    // come from tables that are emptied before the load.
    struct Saved {
        uint8_t* block[2];
        uint32_t size[2];
        bool loaded;
        char name[SND_C_MAP_NAME_SIZE];
        int32_t sub_map;
    } saved[2] = {};
    for (int k = 0; k < 2; ++k) {
        SND_tdst_MapRecord& r = g_astRecords[k];
        Saved& v = saved[k];
        v.loaded = r.ulLoaded != 0;
        std::memcpy(v.name, r.szName, sizeof v.name);
        v.sub_map = r.ast_Half[0].lSubMapId;
        for (int h = 0; h < 2; ++h) {
            v.block[h] = r.ast_Half[h].pBlock;
            // The sizes are looked up before the caches are emptied, so that they describe the
            // blocks being kept. A half without a descriptor gets 0, which never equals the size
            // of a valid map, so its block is replaced instead of reused.
            const SND_tdst_MapDescriptor* d = v.loaded && h < Halves() ? SND_fn_pFindMapDescriptor(v.name, h == 1) : nullptr;
            v.size[h] = d ? d->ulSize : 0;
        }
    }
    if (saved[0].loaded) {
        SND_fn_bUnloadMapByName(saved[0].name, true);
        // SND_fn_bUnloadMapByName does not touch this flag, and with it still set the load below
        // would return true without loading.
        g_astRecords[0].ulLoaded = 0;
    }
    if (saved[1].loaded) {
        SND_fn_bUnloadMapByName(saved[1].name, true);
        g_astRecords[1].ulLoaded = 0;
    }
    // Without this the lookups below would be answered from the old tables, with the old offsets
    // and sizes.
    EmptyCaches();
    // The fix has index 1 and goes first, because it is refused once a map is loaded. It also
    // makes SND_fn_bChangeSubMap act on the right record: the fix in the first pass, the map in
    // the second.
    for (int k : {1, 0}) {
        const Saved& v = saved[k];
        if (!v.loaded) continue;
        if (SND_fn_bLoadMapByName(v.name, v.block[0], v.size[0], v.block[1], v.size[1]) &&
            v.sub_map != SND_C_MAP_NONE)
            SND_fn_bChangeSubMap(v.sub_map);
    }
    // Blocks kept for a map that did not load again are given back.
    for (SND_tdst_MapRecord& r : g_astRecords) {
        for (SND_tdst_MapSlot& s : r.ast_Half) {
            if (s.lMapId != SND_C_MAP_NONE || !s.pBlock) continue;
            SND_fn_vFreeSnd(s.pBlock);
            s.pBlock = nullptr;
            s.ulBlockSize = 0;
        }
    }
}

// ---------------------------------------------------------------- lookups

SND_tdst_BinEvent* SND_fn_pGetMapEvent(int32_t id) {
    // Bit 31 of the id chooses the map fix, bit 30 the localised half, and the low 16 bits are the
    // index: 0xC0000002 is event 2 of the fix's localised half. An index past the end gives null
    // without a message.
    if (!SND_gb_MapModeInitialised) return nullptr;
    const uint32_t u = static_cast<uint32_t>(id);
    const SND_tdst_MapSlot& s = SlotOf((u & 0x80000000u) != 0, (u & 0x40000000u) != 0);
    if (!s.pBlock || Count(s.pBlock, kEvents) == 0) {
        Report(SND_ERR_WARNING, "ERROR: Cannot find block event.");
        return nullptr;
    }
    const uint32_t index = u & 0xFFFF;
    if (index >= Count(s.pBlock, kEvents)) return nullptr;
    return reinterpret_cast<SND_tdst_BinEvent*>(EventAt(s.pBlock, index));
}

// Reads the id in the same way as SND_fn_pGetMapEvent. A record is returned even while its
// resource is not loaded, as with a sample whose SubMap is out, so the caller has to look at
// ulLoaded.
SND_tdst_BinRes* SND_fn_pGetMapRes(int32_t id) {
    if (!SND_gb_MapModeInitialised) return nullptr;
    const uint32_t u = static_cast<uint32_t>(id);
    const SND_tdst_MapSlot& s = SlotOf((u & 0x80000000u) != 0, (u & 0x40000000u) != 0);
    const uint32_t index = u & 0xFFFF;
    return index < s.ulResourceCount ? &s.pResources[index] : nullptr;
}

// Searches the map before the fix, and the plain half before the localised one; the first event
// whose first word equals the id is returned. Blocks merely kept for a reload are passed over.
SND_tdst_BinEvent* SND_fn_pFindMapEventByEditorId(uint32_t editor_id) {
    if (!SND_gb_MapModeInitialised) return nullptr;
    for (const SND_tdst_MapRecord& r : g_astRecords) {
        for (const SND_tdst_MapSlot& s : r.ast_Half) {
            if (!s.pBlock || s.lMapId == SND_C_MAP_NONE) continue;
            for (uint32_t i = 0; i < Count(s.pBlock, kEvents); ++i)
                if (Word(EventAt(s.pBlock, i), 0) == editor_id)
                    return reinterpret_cast<SND_tdst_BinEvent*>(EventAt(s.pBlock, i));
        }
    }
    return nullptr;
}

namespace snd {
const SND_tdst_MapRecord& MapRecord(bool fix) { return RecordOf(fix); }
bool MapModeInitialised() { return SND_gb_MapModeInitialised; }
uint32_t MapsDescriptorCount(bool localised) { return g_astCaches[localised ? 1 : 0].count; }
uint32_t MapsFileOpens() { return g_ulOpens; }
uint32_t MapsFileCloses() { return g_ulCloses; }
// Tears the slots down directly, without messages and without stopping sounds. The resources are
// unloaded while their array still exists, and ClearSlot then drops the freed pointers, so that
// the next test starts from nothing.
void ResetMapsForTests() {
    for (SND_tdst_MapRecord& r : g_astRecords) {
        for (SND_tdst_MapSlot& s : r.ast_Half) {
            FreeBlockList(s.pFixBlocks, s.ulFixBlockCount);
            FreeBlockList(s.pSubBlocks, s.ulSubBlockCount);
            UnloadLoaded(s);
            SND_fn_vFreeSnd(s.pResources);
            SND_fn_vFreeSnd(s.pBlock);
            ClearSlot(s);
        }
        r.ulLoaded = 0;
        r.szName[0] = 0;
    }
    EmptyCaches();
    SND_gb_MapModeInitialised = false;
    g_ulOpens = g_ulCloses = 0;
}
}  // namespace snd
