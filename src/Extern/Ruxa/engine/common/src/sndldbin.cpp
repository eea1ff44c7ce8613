/*
 * Loads a sound project: a header and one data block are read from a file, checked as a whole, and
 * turned into a reverb table, multitrack channels, bank sets, the SNDTOC name index and a few kept
 * settings. The header then picks map or bank mode, and later lookups of events and resources go
 * to the map or the bank code by that mode. SND_fn_bInitSndToc has to run before a load, because
 * without it the channels and the SNDTOC are left unfilled. Load, unload and the reload of
 * localised maps run under the sound lock; the lookups here do not take it.
 */
#include "sndldbin.h"

#include <cstdio>
#include <cstring>

#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sndobjtp.h"
#include "ToolArch/sndxdtool.h"
#include "sndldbnk.h"
#include "sndldmap.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "snddata.h"
#include "sndpc.h"
#include "sndreal.h"
#include "sndthrd.h"

namespace {

constexpr char kFile[] = "sndldbin";
// The load adds four characters, so "ABC" becomes "ABC.SP0". A name of 29 characters passes this
// limit but makes a file name of 33, which the next limit refuses; 28 is the longest that passes
// both.
constexpr uint32_t kMaxProjectName = 36;  // characters before the extension
constexpr uint32_t kMaxProjectFile = 32;  // characters of the name with it
constexpr uint32_t kKeyCopy = 37;         // the key reads 36 characters at most

// Permutation of the SNDTOC key.
constexpr uint8_t kSndTocKey[256] = {
    0, 61, 166, 19, 71, 94, 66, 252, 84, 238, 45, 219, 9, 3, 161, 127,
    73, 205, 25, 118, 167, 248, 171, 202, 144, 12, 225, 20, 79, 251, 22, 6,
    8, 147, 134, 169, 186, 102, 100, 10, 230, 57, 220, 141, 245, 160, 98, 241,
    62, 133, 60, 227, 99, 109, 191, 92, 101, 55, 24, 153, 177, 115, 210, 13,
    173, 68, 193, 216, 46, 195, 114, 107, 39, 135, 123, 129, 28, 214, 226, 145,
    132, 30, 91, 187, 2, 37, 29, 229, 32, 85, 165, 174, 130, 93, 206, 113,
    7, 59, 217, 106, 194, 97, 244, 188, 126, 203, 104, 192, 121, 181, 53, 90,
    34, 200, 1, 152, 209, 157, 136, 49, 143, 35, 122, 207, 117, 235, 213, 253,
    255, 5, 86, 232, 211, 75, 15, 254, 40, 164, 21, 76, 111, 116, 240, 231,
    204, 112, 182, 16, 70, 125, 81, 131, 78, 17, 146, 103, 148, 87, 58, 233,
    67, 224, 222, 221, 33, 184, 69, 168, 26, 89, 239, 249, 159, 110, 51, 11,
    52, 175, 41, 156, 74, 142, 137, 96, 201, 50, 197, 208, 247, 48, 236, 185,
    72, 176, 243, 189, 140, 23, 199, 128, 31, 212, 138, 158, 234, 47, 162, 18,
    154, 163, 190, 150, 223, 172, 64, 228, 44, 80, 54, 77, 95, 250, 82, 149,
    63, 242, 83, 215, 88, 183, 65, 179, 178, 151, 42, 218, 120, 105, 108, 170,
    27, 38, 119, 56, 139, 4, 198, 155, 124, 237, 246, 196, 43, 36, 14, 180,
};

// Has the layout of the stored entry, because whole runs of entries are copied from the file in
// one memcpy. Changing a field changes the file format.
struct SndTocEntry {
    char szName[SND_C_SNDTOC_NAME_SIZE];
    uint32_t ulLocalised;
};
static_assert(sizeof(SndTocEntry) == SND_C_SNDTOC_ENTRY_SIZE);

// Owns its entries. The array is null while the count is 0, and the count is set only once the
// entries are copied.
struct SndTocBucket {
    uint32_t ulCount;
    SndTocEntry* pEntries;
};

// `initialised` says the buckets may be used and `loaded` that a whole table was copied in; a
// search needs both.
struct SndToc {
    SndTocBucket buckets[SND_C_SNDTOC_BUCKETS];
    bool initialised;
    bool loaded;
};

// Stays readable after a load, but its reverb, channel, bank set and SNDTOC pairs are zeroed by
// then, since they pointed into a block that is freed.
SND_tdst_ProjectHeader g_stHeader;
bool SND_gb_ProjectLoaded = false;
// 1 for maps, 0 for banks, -1 before any load has chosen. Unloading does not set it back, so it
// alone does not tell that a project is loaded.
int32_t SND_gl_LoadMode = -1;
SndToc g_stSndToc;
// The copy of the reverb table.
uint32_t g_ulReverbCount = 0;
uint8_t* g_pReverbs = nullptr;
// The multitrack channels.
uint32_t g_ulMttCount = 0;
// Owned array; each element also holds a state that must be released before the array is freed.
SND_tdst_MttChannel* g_pMttChannels = nullptr;
// The kept settings.
struct Settings {
    // Channel lists are refused while this is false. `stream_cap_stored` is separate: it turns
    // true only when a load has filled in the values.
    bool initialised = false;
    bool stream_cap_stored = false;
    uint32_t stream_cap = 0, stream_setting = 0, setting10 = 0, setting18 = 0, setting1C = 0;
    uint32_t first[6] = {}, second[6] = {};
};
Settings g_Settings;

// Builds the word byte by byte, so the address needs no alignment and the byte order of the
// machine does not matter. Bytes 10 02 00 00 (hex) give 0x210, that is 528.
uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Report(int32_t code, const char* text) { SND_fn_vDisplayError(code, text); }

// A text field must end with a NUL inside its bytes.
bool EndsInside(const uint8_t* field, uint32_t size) { return std::memchr(field, 0, size) != nullptr; }

// {offset, count} of records of `size` bytes lies inside the data block.
bool TableFits(const uint32_t* pair, uint32_t record_size, uint32_t data_size) {
    // An empty table fits whatever its offset says, because nothing will read through that offset.
    if (pair[1] == 0) return true;
    // The sum is taken in 64 bits, so a huge offset or count cannot wrap round to a small one.
    // Offset 100 with 3 records of 40 bytes ends at 220: it fits a block of 220 bytes and not one
    // of 219.
    return uint64_t{pair[0]} + uint64_t{pair[1]} * record_size <= data_size;
}

// Every table the header names must lie inside the data block, with its names
// ended inside their fields, before anything is relocated or copied.
bool ValidateData(const SND_tdst_ProjectHeader& h, const uint8_t* data, uint32_t size) {
    // With no data block `data` is null and `size` is 0. A table with records then fails its size
    // check before `data` is read, so only empty tables get through.
    if (!TableFits(h.aul_Reverb, SND_C_REVERB_SIZE, size)) return false;
    if (!TableFits(h.aul_MttChannels, SND_C_MTT_CHANNEL_SIZE, size)) return false;
    if (h.aul_MttChannels[1] != 0) {
        for (uint32_t i = 0; i < h.aul_MttChannels[1]; ++i) {
            // The 32-bit product cannot overflow here: the check above has shown that all the
            // records lie inside a block whose size is itself 32 bits.
            if (!EndsInside(data + h.aul_MttChannels[0] + i * SND_C_MTT_CHANNEL_SIZE, 256)) return false;
        }
    }
    if (!TableFits(h.aul_BankSets, SND_C_BANK_SET_SIZE, size)) return false;
    if (h.aul_BankSets[1] != 0) {
        for (uint32_t i = 0; i < h.aul_BankSets[1]; ++i) {
            const uint8_t* set = data + h.aul_BankSets[0] + i * SND_C_BANK_SET_SIZE;
            if (!EndsInside(set, 36)) return false;
            // Each bank set carries a table of its own, the offset at byte 40 and the count at
            // byte 44, so the nested list needs the same check as the outer one.
            uint32_t list[2] = {ReadLE32(set + 40), ReadLE32(set + 44)};
            if (!TableFits(list, SND_C_BANK_REF_SIZE, size)) return false;
            for (uint32_t k = 0; k < list[1]; ++k) {
                if (!EndsInside(data + list[0] + k * SND_C_BANK_REF_SIZE, 12)) return false;
            }
        }
    }
    // This pair is laid out differently from the others: first the size in bytes, then the offset.
    // A size of 0 passes here, but the load refuses it later.
    if (h.aul_SndToc[0] != 0) {
        uint64_t begin = h.aul_SndToc[1];
        uint64_t end = begin + h.aul_SndToc[0];
        if (end > size) return false;
        uint64_t at = begin;
        // Walks the buckets as LoadSndToc will: a count word, then that many entries. LoadSndToc
        // has no bounds checks of its own, so both walks must stay in step. An empty bucket still
        // takes its 4 bytes.
        for (uint32_t b = 0; b < SND_C_SNDTOC_BUCKETS; ++b) {
            if (at + 4 > end) return false;
            uint32_t count = ReadLE32(data + at);
            at += 4;
            // Compares with the room left after the count word; `end - at` cannot go below zero,
            // since the test above left at least those 4 bytes.
            if (uint64_t{count} * SND_C_SNDTOC_ENTRY_SIZE > end - at) return false;
            for (uint32_t k = 0; k < count; ++k) {
                if (!EndsInside(data + at + uint64_t{k} * SND_C_SNDTOC_ENTRY_SIZE, SND_C_SNDTOC_NAME_SIZE))
                    return false;
            }
            at += uint64_t{count} * SND_C_SNDTOC_ENTRY_SIZE;
        }
    }
    if (h.ulRendererMode == 2) {
        // The renderer's records are not read here; only their place is checked.
        if (!TableFits(h.aul_RendererTable1, 1, size) || !TableFits(h.aul_RendererTable2, 1, size)) return false;
    }
    return true;
}

// {offset, count} becomes {engine address, count}; none for an empty table.
void Relocate(uint32_t* pair, uint8_t* data) {
    // Needs an offset that has been checked, and must run once per pair: a second call would add
    // the block's address to an address.
    if (pair[1] != 0 && data) pair[0] = plat::ToEngineAddress(data + pair[0]);
    else pair[0] = 0;
}

uint8_t* Pointer(uint32_t address) { return static_cast<uint8_t*>(plat::FromEngineAddress(address)); }

void ClearTablePairs() {
    std::memset(g_stHeader.aul_Reverb, 0, sizeof g_stHeader.aul_Reverb);
    std::memset(g_stHeader.aul_MttChannels, 0, sizeof g_stHeader.aul_MttChannels);
    std::memset(g_stHeader.aul_BankSets, 0, sizeof g_stHeader.aul_BankSets);
    std::memset(g_stHeader.aul_SndToc, 0, sizeof g_stHeader.aul_SndToc);
}

// Also runs on buckets that were never filled, so it relies on SND_fn_vFreeSnd accepting null.
void EmptySndToc() {
    for (SndTocBucket& b : g_stSndToc.buckets) {
        SND_fn_vFreeSnd(b.pEntries);
        b = {};
    }
    g_stSndToc.loaded = false;
}

// Copies the SNDTOC out of the data block (already checked to fit).
void LoadSndToc(const uint8_t* toc) {
    // Without SND_fn_bInitSndToc the table is skipped silently, and later searches answer 0.
    if (!g_stSndToc.initialised) return;
    EmptySndToc();
    const uint8_t* at = toc;
    for (SndTocBucket& b : g_stSndToc.buckets) {
        uint32_t count = ReadLE32(at);
        at += 4;
        if (count != 0) {
            b.pEntries = static_cast<SndTocEntry*>(SND_fn_pvMallocSnd(count * SND_C_SNDTOC_ENTRY_SIZE));
            // Leaves `loaded` false, so a half-filled table is never searched. The buckets already
            // filled keep their memory until the next EmptySndToc.
            if (!b.pEntries) return;
            std::memcpy(b.pEntries, at, size_t{count} * SND_C_SNDTOC_ENTRY_SIZE);
            b.ulCount = count;
        }
        at += size_t{count} * SND_C_SNDTOC_ENTRY_SIZE;
    }
    g_stSndToc.loaded = true;
}

void FreeMttChannels() {
    // The states go first, because they are reached through the array that is freed next.
    for (uint32_t i = 0; i < g_ulMttCount; ++i) SND_fn_vReleaseMttChannelStateTool(g_pMttChannels[i].aul_State);
    SND_fn_vFreeSnd(g_pMttChannels);
    g_pMttChannels = nullptr;
    g_ulMttCount = 0;
}

// All bits set is a mark for -1 and must not be scaled as a number; any other word passes through
// as its value.
SndReal RollOffWord(uint32_t w) { return w == 0xFFFFFFFFu ? SND_C_MINUS_ONE : static_cast<SndReal>(w); }

}  // namespace

// ---------------------------------------------------------------- SNDTOC

int32_t SND_fn_lGenerateSndTocKey(const char* name) {
    // The key is the bucket number, 0 to 255, or -1 for null or a character above 127. The name is
    // lowered first, so names that differ only in case share a bucket.
    if (!name) return -1;
    char copy[kKeyCopy];
    SND_fn_vStrncpy(copy, name, sizeof copy);
    SND_fn_lStrLwr(copy);
    for (const char* c = copy; *c; ++c) {
        if (static_cast<unsigned char>(*c) > 127) {
            char text[128];
            std::snprintf(text, sizeof text, "Filename %s contains an invalid character for SNDTOC.", copy);
            Report(SND_ERR_FILE_NOT_FOUND, text);
            return -1;
        }
    }
    // The first character seeds the hash and each later one goes through the permutation. "a"
    // alone gives 97 + 1 = 98, and an empty name gives 1.
    uint32_t h = static_cast<unsigned char>(copy[0]) + 1u;
    if (copy[0] == 0) return static_cast<int32_t>(h);
    for (const char* c = copy + 1; *c; ++c) h = kSndTocKey[(h ^ static_cast<unsigned char>(*c)) & 0xFF];
    return static_cast<int32_t>(h);
}

int32_t SND_fn_lFindInSndToc(const char* name) {
    // Answers 0 when there is no usable table or key, 1 for a localised file, 2 for one that is
    // not, and 3 when the table is good but lacks the name.
    if (!g_stSndToc.initialised || !g_stSndToc.loaded) return 0;
    int32_t key = SND_fn_lGenerateSndTocKey(name);
    if (key < 0) return 0;
    const SndTocBucket& b = g_stSndToc.buckets[key & 0xFF];
    for (uint32_t i = 0; i < b.ulCount; ++i) {
        // The key only picks the bucket; the name itself is compared without regard to case, and
        // the first match wins.
        if (SND_fn_lStriCmp(b.pEntries[i].szName, name) == 0) return b.pEntries[i].ulLocalised ? 1 : 2;
    }
    return 3;
}

bool SND_fn_bInitSndToc() {
    // A second call keeps a table that is already loaded.
    if (!g_stSndToc.initialised) {
        std::memset(g_stSndToc.buckets, 0, sizeof g_stSndToc.buckets);
        g_stSndToc.initialised = true;
        g_stSndToc.loaded = false;
    }
    // Sets only `initialised` and leaves the rest at their defaults. SND_fn_vFreeSndToc does not
    // touch the settings, so they outlive a free followed by a new init.
    if (!g_Settings.initialised) g_Settings = Settings{true};
    return true;
}

void SND_fn_vFreeSndToc() {
    EmptySndToc();
    g_stSndToc.initialised = false;
}

// ---------------------------------------------------------------- tables

bool SND_fn_bSetReverbEffects(const uint32_t* pair) {
    // The old copy goes first, so a null or empty pair simply clears the table and counts as
    // success. If the allocation fails, the table stays empty.
    SND_fn_vFreeSnd(g_pReverbs);
    g_pReverbs = nullptr;
    g_ulReverbCount = 0;
    if (!pair || pair[0] == 0 || pair[1] == 0) return true;
    g_pReverbs = static_cast<uint8_t*>(SND_fn_pvMallocSnd(pair[1] * SND_C_REVERB_SIZE));
    if (!g_pReverbs) return false;
    // The pair must already hold an engine address, not a file offset. The copy is what lets the
    // caller free the data block afterwards.
    std::memcpy(g_pReverbs, Pointer(pair[0]), size_t{pair[1]} * SND_C_REVERB_SIZE);
    g_ulReverbCount = pair[1];
    return true;
}

const uint8_t* SND_fn_pFindReverbEffect(uint32_t id) {
    // The id is the first word of a record, and the first match wins. The pointer leads into the
    // copy, so it dies with the next SND_fn_bSetReverbEffects.
    for (uint32_t i = 0; i < g_ulReverbCount; ++i) {
        const uint8_t* r = g_pReverbs + size_t{i} * SND_C_REVERB_SIZE;
        if (ReadLE32(r) == id) return r;
    }
    return nullptr;
}

bool SND_fn_bAllocMttChannelIdList(const uint32_t* pair) {
    if (!g_Settings.initialised) return false;
    FreeMttChannels();
    if (!pair || pair[1] < 1 || pair[0] == 0) return true;
    g_pMttChannels = static_cast<SND_tdst_MttChannel*>(SND_fn_pvMallocSnd(pair[1] * sizeof(SND_tdst_MttChannel)));
    if (!g_pMttChannels) {
        Report(SND_ERR_MEMORY, "Cannot allocate memory for MTT Channel ID List.");
        return false;
    }
    const uint8_t* stored = Pointer(pair[0]);
    for (uint32_t i = 0; i < pair[1]; ++i) {
        SND_tdst_MttChannel& c = g_pMttChannels[i];
        const uint8_t* rec = stored + size_t{i} * SND_C_MTT_CHANNEL_SIZE;
        // A stored record has the name in its first 256 bytes and the id right after, unlike the
        // order the fields are filled here.
        c.ulId = ReadLE32(rec + 256);
        std::memcpy(c.szName, rec, sizeof c.szName);
        SND_fn_vInitMttChannelStateTool(c.aul_State);
    }
    g_ulMttCount = pair[1];
    return true;
}

SND_tdst_MttChannel* SND_fn_pGetMttChannel(uint32_t id) {
    // The pointer returned is into the owned array, so it must not be kept across a load or an
    // unload.
    for (uint32_t i = 0; i < g_ulMttCount; ++i) {
        if (g_pMttChannels[i].ulId == id) return &g_pMttChannels[i];
    }
    return nullptr;
}

// Reads 0 until a load has stored its values; unloading leaves them in place.
uint32_t SND_fn_ulGetStreamCap() { return g_Settings.stream_cap_stored ? g_Settings.stream_cap : 0; }
uint32_t SND_fn_ulGetStreamSetting() { return g_Settings.stream_cap_stored ? g_Settings.stream_setting : 0; }
// The pairs are numbered 0 to 5; any other number reads as 0 and does not touch the array.
uint32_t SND_fn_ulGetDefaultPairFirst(uint32_t pair) { return pair < 6 ? g_Settings.first[pair] : 0; }
uint32_t SND_fn_ulGetDefaultPairSecond(uint32_t pair) { return pair < 6 ? g_Settings.second[pair] : 0; }

// ---------------------------------------------------------------- loading

bool SND_fn_bLoadProject(const char* name) {
    SND_M_EnterSnd(kFile);
    intptr_t file = SND_C_INVALID_HANDLE;
    uint8_t* temp = nullptr;
    uint8_t* data = nullptr;
    // The failure exit for every step: it reports, frees both buffers, closes the file and leaves
    // the lock. The success path therefore has to reset `temp`, `data` and `file` as soon as it
    // releases them, or a later failure would release them twice. A null text gives only the
    // general message.
    auto fail = [&](int32_t code, const char* text) {
        if (text) Report(code, text);
        SND_gb_ProjectLoaded = false;
        Report(SND_ERR_WARNING, "ERROR: Cannot initialize project.");
        SND_fn_vFreeSnd(temp);
        SND_fn_vFreeSnd(data);
        std::memset(g_stHeader.aul_Reverb, 0, sizeof g_stHeader.aul_Reverb);
        std::memset(g_stHeader.aul_MttChannels, 0, sizeof g_stHeader.aul_MttChannels);
        std::memset(g_stHeader.aul_SndToc, 0, sizeof g_stHeader.aul_SndToc);
        if (file != SND_C_INVALID_HANDLE) SND_fn_vCloseFileSnd(file);
        SND_fn_vQuitCriticalSectionThreadSnd();
        return false;
    };

    // 1. The name and the file name.
    if (!name || std::strlen(name) > kMaxProjectName)
        return fail(SND_ERR_FILE_NOT_FOUND, "ERROR: Project name length is too long.");
    char file_name[64];
    // The name is at most 36 characters here, so with its extension it makes 40 and fits the
    // buffer uncut.
    std::snprintf(file_name, sizeof file_name, "%s.SP%c", name, '0');
    if (std::strlen(file_name) > kMaxProjectFile) return fail(SND_ERR_WARNING, "ERROR: Filename is too long.");

    // 2. Open it in the master directory.
    char path[256];
    SND_fn_vGetMasterFileName(file_name, path, sizeof path);
    file = SND_fn_hOpenFileReadSnd(path);
    if (file == SND_C_INVALID_HANDLE) return fail(SND_ERR_FILE_NOT_FOUND, "ERROR: Cannot open project file.");

    // 3. The header.
    temp = static_cast<uint8_t*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_ProjectHeader)));
    if (!temp) return fail(SND_ERR_MEMORY, "ERROR: Cannot allocate sufficient memory to load project file.");
    if (SND_fn_ulReadFileSnd(file, sizeof(SND_tdst_ProjectHeader), temp) != sizeof(SND_tdst_ProjectHeader))
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Error reading, project file is corrupted.");
    std::memcpy(&g_stHeader, temp, sizeof g_stHeader);
    SND_fn_vFreeSnd(temp);
    temp = nullptr;

    // 4. Version.
    if (g_stHeader.ulVersion != SND_fn_ulGetEngineVersionWord())
        return fail(SND_ERR_DAMAGED_FILE,
                    "ERROR: Obsolet project file; RUXA's version and project's version doesn't match.");

    // 5. The data block's place.
    if (SND_fn_ulSeekFileSnd(file, g_stHeader.ulDataOffset, 0) != g_stHeader.ulDataOffset)
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Error seeking, project file is corrupted.");

    // 6. Localised data needs a language.
    if (g_stHeader.ulLocalised != 0 && SND_fn_szGetCurrentLangDirectory()[0] == 0)
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: This project is localised and you have not set any language.");

    // 7. The data block, checked whole before anything points into it.
    if (g_stHeader.ulDataSize != 0) {
        // The size comes from the file: a block the file cannot hold is a
        // damaged file, found before anything is allocated.
        uint32_t file_size = SND_fn_ulSeekFileSnd(file, 0, 2);
        // The sum is taken in 64 bits so it cannot wrap. Measuring the size moved the file
        // position to the end, so the second half seeks back before the data is read.
        if (uint64_t{g_stHeader.ulDataOffset} + g_stHeader.ulDataSize > file_size ||
            SND_fn_ulSeekFileSnd(file, g_stHeader.ulDataOffset, 0) != g_stHeader.ulDataOffset)
            return fail(SND_ERR_DAMAGED_FILE, "ERROR: Error reading, project file is corrupted.");
        data = static_cast<uint8_t*>(SND_fn_pvMallocSnd(g_stHeader.ulDataSize));
        if (!data) return fail(SND_ERR_MEMORY, "ERROR: Cannot allocate sufficient memory to load project file.");
        if (SND_fn_ulReadFileSnd(file, g_stHeader.ulDataSize, data) != g_stHeader.ulDataSize)
            return fail(SND_ERR_DAMAGED_FILE, "ERROR: Error reading, project file is corrupted.");
    }
    if (!ValidateData(g_stHeader, data, g_stHeader.ulDataSize))
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Error reading, project file is corrupted.");

    // 8. Relocate the tables.
    if (data && g_stHeader.aul_BankSets[1] != 0) {
        // The nested lists are done first, while the header's bank set pair is still an offset
        // from `data`. Once that pair is relocated below, this sum would be wrong.
        for (uint32_t i = 0; i < g_stHeader.aul_BankSets[1]; ++i) {
            uint8_t* set = data + g_stHeader.aul_BankSets[0] + i * SND_C_BANK_SET_SIZE;
            uint32_t list[2] = {ReadLE32(set + 40), ReadLE32(set + 44)};
            Relocate(list, data);
            std::memcpy(set + 40, list, sizeof list);
        }
    }
    Relocate(g_stHeader.aul_Reverb, data);
    Relocate(g_stHeader.aul_MttChannels, data);
    Relocate(g_stHeader.aul_BankSets, data);
    if (g_stHeader.aul_SndToc[0] == 0)
        return fail(SND_ERR_DAMAGED_FILE, "ERROR: Error reading, Size of SndToc is 0.");
    const uint8_t* toc = data + g_stHeader.aul_SndToc[1];
    // The address goes into the second word, because this pair keeps its size in the first.
    g_stHeader.aul_SndToc[1] = plat::ToEngineAddress(toc);
    if (g_stHeader.ulRendererMode == 2) {
        Relocate(g_stHeader.aul_RendererTable1, data);
        Relocate(g_stHeader.aul_RendererTable2, data);
    }

    // 9. Apply the tables and the kept settings.
    g_Settings.stream_setting = g_stHeader.ulStreamSetting;
    // The calls from here on take engine addresses, so they must follow the relocation and come
    // before the data block is freed.
    SND_fn_bSetReverbEffects(g_stHeader.aul_Reverb);
    SND_fn_bAllocMttChannelIdList(g_stHeader.aul_MttChannels);
    SND_fn_vSetBankSets(g_stHeader.aul_BankSets);
    LoadSndToc(toc);
    g_Settings.setting18 = g_stHeader.ulSetting18;
    g_Settings.setting1C = g_stHeader.ulSetting1C;
    g_Settings.stream_cap = g_stHeader.ulStreamCap;
    // From here the stream getters answer with the project's values instead of 0.
    g_Settings.stream_cap_stored = true;
    g_Settings.setting10 = g_stHeader.ulSetting10;

    // 10. The tool layer takes the renderer's part.
    if (!SND_fn_bSetProjectMode(g_stHeader.ulRendererMode, Pointer(g_stHeader.aul_RendererTable1[0]),
                                Pointer(g_stHeader.aul_RendererTable2[0])))
        return fail(SND_ERR_WARNING, nullptr);
    // The pairs hold addresses inside the data block, so they are wiped before it is freed.
    ClearTablePairs();
    for (int k = 0; k < 6; ++k) {
        g_Settings.first[k] = g_stHeader.aul_DefaultFirst[k];
        g_Settings.second[k] = g_stHeader.aul_DefaultSecond[k];
    }
    float roll[4];
    // The roll-off values are 16.16 fixed point: 98304 / 65536 gives 1.5. This first one has no
    // special mark, while the other three may hold the -1 mark, which is passed on as -1.0.
    roll[0] = static_cast<float>(g_stHeader.ar_RollOff[0]) / 65536.0f;
    for (int k = 1; k < 4; ++k) {
        SndReal w = RollOffWord(static_cast<uint32_t>(g_stHeader.ar_RollOff[k]));
        roll[k] = w == SND_C_MINUS_ONE ? -1.0f : static_cast<float>(w) / 65536.0f;
    }
    SND_fn_vSetDefaultRollOffParams(roll[0], roll[1], roll[2], roll[3]);
    SND_fn_vFreeSnd(data);
    data = nullptr;

    // 11. The load kind.
    char kind[5] = {};
    // The field is four characters with no NUL; the fifth, zeroed byte ends the string. The blank
    // in "MAP " is part of the match.
    std::memcpy(kind, g_stHeader.acLoadKind, 4);
    if (SND_fn_lStriCmp(kind, "MAP ") == 0) {
        SND_gl_LoadMode = 1;
        SND_fn_bInitMapMode();
    } else if (SND_fn_lStriCmp(kind, "BANK") == 0) {
        SND_gl_LoadMode = 0;
        if (!SND_fn_bInitBankMode()) return fail(SND_ERR_WARNING, nullptr);
    } else {
        return fail(SND_ERR_DAMAGED_FILE, nullptr);
    }

    // 12. Close, and the tool layer's word.
    SND_fn_vCloseFileSnd(file);
    file = SND_C_INVALID_HANDLE;
    if (SND_fn_bOnProjectLoadedTool() != 1) return fail(SND_ERR_WARNING, nullptr);
    // Set last, once the mode is ready and the tool layer has agreed, because the lookups by id
    // refuse to work without it.
    SND_gb_ProjectLoaded = true;
    SND_fn_vQuitCriticalSectionThreadSnd();
    return true;
}

bool SND_fn_bUnloadProject() {
    SND_M_EnterSnd(kFile);
    bool unloaded = false;
    // With no project loaded the answer is false, though the tool layer is still told below.
    if (SND_gb_ProjectLoaded) {
        if (SND_gl_LoadMode == 1) unloaded = SND_fn_bUnloadProjectMaps();
        else if (SND_gl_LoadMode == 0) unloaded = SND_fn_bUnloadProjectBanks();
        else Report(SND_ERR_MISUSE, "ERROR: Cannot get binary event, load mode is not valid.");
        // The tables go only when the map or bank code did unload; the loaded mark is dropped
        // either way. The SNDTOC is not emptied here and stays until the next load or
        // SND_fn_vFreeSndToc.
        if (unloaded && SND_gb_ProjectLoaded) {
            SND_fn_bSetReverbEffects(nullptr);
            FreeMttChannels();
            SND_fn_vFreeBankSets();
        }
    }
    SND_gb_ProjectLoaded = false;
    SND_fn_vOnProjectUnloadedTool();
    SND_fn_vQuitCriticalSectionThreadSnd();
    return unloaded;
}

// ---------------------------------------------------------------- lookups

SND_tdst_BinRes* SND_fn_pGetBinRes(int32_t id) {
    if (!SND_gb_ProjectLoaded) {
        Report(SND_ERR_MISUSE, "ERROR: Cannot get binary resource, project has not been initialized yet.");
        return nullptr;
    }
    // In map mode -2 yields null without a lookup and without an error report.
    if (SND_gl_LoadMode == 1) return id == -2 ? nullptr : SND_fn_pGetMapRes(id);
    if (SND_gl_LoadMode == 0) return SND_fn_pGetLoadingBankRes(id);
    Report(SND_ERR_MISUSE, "ERROR: Cannot get binary resource, load mode is not valid.");
    return nullptr;
}

SND_tdst_BinEvent* SND_fn_pGetBinEvent(int32_t id) {
    if (!SND_gb_ProjectLoaded) {
        Report(SND_ERR_MISUSE, "ERROR: Cannot get binary event, project has not been initialized yet.");
        return nullptr;
    }
    if (SND_gl_LoadMode == 1) return id == -2 ? nullptr : SND_fn_pGetMapEvent(id);
    if (SND_gl_LoadMode == 0) return SND_fn_pGetLoadingBankEvent(id);
    Report(SND_ERR_MISUSE, "ERROR: Cannot get binary event, load mode is not valid.");
    return nullptr;
}

uint32_t SND_fn_hGetSoundEventHandleFromEditorId(uint32_t editor_id) {
    if (!SND_gb_ProjectLoaded) {
        Report(SND_ERR_MISUSE,
               "ERROR: Cannot resolve event pointer with editor Id, project has not been initialized yet.");
        return 0;
    }
    SND_tdst_BinEvent* e = nullptr;
    if (SND_gl_LoadMode == 1) e = SND_fn_pFindMapEventByEditorId(editor_id);
    else if (SND_gl_LoadMode == 0) e = SND_fn_pFindBankEventByEditorId(editor_id);
    else Report(SND_ERR_MISUSE, "ERROR: Cannot resolve event pointer with editor Id, load mode is not valid.");
    // The handle is the engine address of the event record, so it is good only as long as that
    // record stays in place; 0 means not found.
    return e ? plat::ToEngineAddress(e) : 0;
}

SND_tdst_BinRes* SND_fn_pstGetResFromEdIdSnd(uint32_t editor_id) {
    // Checks only the mode, not whether a project is loaded. Map mode has no such search and
    // yields null without a report.
    if (SND_gl_LoadMode == 0) return SND_fn_pFindBankResByEditorId(editor_id);
    if (SND_gl_LoadMode == 1) return nullptr;
    Report(SND_ERR_MISUSE, "ERROR: Cannot resolve event pointer with editor Id, load mode is not valid.");
    return nullptr;
}

namespace {
// `at` is a byte offset into the record. The memcpy avoids any demand on alignment or on the
// declared type of the field.
uint32_t Word(const SND_tdst_BinEvent* e, uint32_t at) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(e) + at, 4);
    return w;
}
void SetWord(SND_tdst_BinEvent* e, uint32_t at, uint32_t w) {
    std::memcpy(reinterpret_cast<uint8_t*>(e) + at, &w, 4);
}
// A reference word: -1 stays none, any other id becomes its record.
void ResolveRes(SND_tdst_BinEvent* e, uint32_t at) {
    // The id is overwritten by the address in the same word, so a second pass would take the
    // address for an id. The lookup also refuses while no project is loaded, so events can be
    // resolved only after the load has finished.
    int32_t id = static_cast<int32_t>(Word(e, at));
    SetWord(e, at, id == -1 ? 0 : plat::ToEngineAddress(SND_fn_pGetBinRes(id)));
}
void ResolveEvent(SND_tdst_BinEvent* e, uint32_t at) {
    int32_t id = static_cast<int32_t>(Word(e, at));
    SetWord(e, at, id == -1 ? 0 : plat::ToEngineAddress(SND_fn_pGetBinEvent(id)));
}
}  // namespace

bool SND_fn_bInitBinEvent(SND_tdst_BinEvent* event, uint8_t* data_area) {
    if (!event) return false;
    // The word at byte 4 chooses which words are references: a resource or an event at byte 8, a
    // second event at 12 for kind 4, and an event at 16 for kind 11. It must run just once per
    // event.
    uint32_t kind = Word(event, 4);
    switch (kind) {
    case 1: case 5: case 6: case 7: case 9: ResolveRes(event, 8); break;
    case 2: ResolveEvent(event, 8); break;
    case 4:
        ResolveEvent(event, 8);
        ResolveEvent(event, 12);
        break;
    case 11:
        // Here byte 20 holds an offset into the data area: 64 becomes the address of `data_area +
        // 64`. When the word at byte 24 is 0 or there is no area, it becomes 0, so no bare offset
        // is left behind.
        if (Word(event, 24) != 0 && data_area) SetWord(event, 20, plat::ToEngineAddress(data_area + Word(event, 20)));
        else SetWord(event, 20, 0);
        ResolveEvent(event, 16);
        break;
    // These kinds have no reference to resolve and are simply marked as ready.
    case 3: case 8: case 10: break;
    default:
        Report(SND_ERR_EVENT_KIND, "ERROR: Cannot init binary event, unknown event type.");
        SetWord(event, 72, 0);
        return false;
    }
    // The word at byte 72 records the outcome: 1 for a known kind, 0 for an unknown one. It does
    // not tell whether each reference was found.
    SetWord(event, 72, 1);
    return true;
}

void SND_fn_vReloadLocalisedMaps() {
    SND_M_EnterSnd(kFile);
    if (SND_gl_LoadMode == 1) {
        // A project without localised data has nothing that depends on the language. Bank mode
        // does nothing here, and a mode not yet chosen is reported.
        if (g_stHeader.ulLocalised != 0) SND_fn_vReloadLocalisedMapData();
    } else if (SND_gl_LoadMode != 0) {
        Report(SND_ERR_MISUSE, "ERROR: Cannot resolve event pointer with editor Id, load mode is not valid.");
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

namespace snd {
int32_t LoadMode() { return SND_gl_LoadMode; }
bool ProjectLoaded() { return SND_gb_ProjectLoaded; }
// A reference to the live header, so its contents change with the next load.
const SND_tdst_ProjectHeader& ProjectHeader() { return g_stHeader; }
void ResetProjectForTests() {
    EmptySndToc();
    g_stSndToc.initialised = false;
    SND_fn_bSetReverbEffects(nullptr);
    FreeMttChannels();
    g_stHeader = {};
    SND_gb_ProjectLoaded = false;
    SND_gl_LoadMode = -1;
    // Also clears `initialised`, so SND_fn_bInitSndToc must run again before another load can fill
    // the channels.
    g_Settings = Settings{};
}
}  // namespace snd
