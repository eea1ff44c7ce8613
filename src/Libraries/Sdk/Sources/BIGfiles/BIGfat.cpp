/*
 * Loads the archive's key table at the open and then answers which file position belongs to a key.
 * BIG_ReadHeader has to run first, because its counts drive BIG_ReadFat, which reads the
 * descriptors from the file position the header read leaves. BIG_ReadFat then walks each
 * descriptor's file table in batches, appends the pairs to BIG_gst.st_KeyTable and sorts once. The
 * lookups work on that sorted table until BIG_FreeKeyPosTable drops it. Read errors and impossible
 * counts end in BIG_Fail, which does not return, so the code after a check can rely on it.
 */
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"

#include <algorithm>
#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"

namespace {

// Entries per read, and the size of the shared batch buffer: a table of 250 entries is read as
// 100, 100 and 50.
constexpr uint32_t kFileTableBatch = 100;
constexpr int32_t kKeyTableGrowStep = 200;

// Inserts append while the FAT is read and are sorted once at the end; the
// switch comes back on however the read ends.
struct AppendingInserts {
    AppendingInserts() { TAB_gb_SortedInsert = 0; }
    ~AppendingInserts() { TAB_gb_SortedInsert = 1; }
};

void ReadOrFail(void* buffer, uint32_t n, int line, const char* expression) {
    if (BIG_fread(buffer, n) != 1) {
        BIG_Fail(BIG_C_SrcFat, line, expression, "Error while reading file");
    }
}

void SeekOrFail(uint32_t position, int line) {
    if (BIG_fseek(position) != 0) {
        BIG_Fail(BIG_C_SrcFat, line, "BIG_fseek((BIG_gst.h_CLibFileHandle), _ul_Pos, 0) == 0",
                 "fseek error");
    }
}

[[noreturn]] void Corrupt(int line, const char* expression) {
    BIG_Fail(BIG_C_SrcFat, line, expression, "Big file corrupt");
}

}  // namespace

// Reads from the current file position, so the file must stand at 0. The magic test covers all
// four bytes, including the closing zero.
void BIG_ReadHeader() {
    ReadOrFail(&BIG_gst.st_ToSave, sizeof BIG_gst.st_ToSave, __LINE__,
               "BIG_fread((UCHAR *) &BIG_gst.st_ToSave, sizeof(BIG_tdst_ToSave), "
               "(BIG_gst.h_CLibFileHandle)) == 1");
    static const char kMagic[4] = {'B', 'I', 'G', '\0'};
    if (std::memcmp(BIG_gst.st_ToSave.ac_Def, kMagic, sizeof kMagic) != 0) {
        Corrupt(__LINE__, "L_strcmp(BIG_gst.st_ToSave.ac_Def, \"BIG\") == 0");
    }
}

void BIG_ReadFat() {
    const BIG_tdst_ToSave& header = BIG_gst.st_ToSave;
    const uint64_t size = BIG_gst.ull_FileSize;

    // Every descriptor and every key takes room in the file: counts that the
    // file cannot hold would only make the reader allocate for them.
    const uint64_t room = size > sizeof(BIG_tdst_ToSave) ? size - sizeof(BIG_tdst_ToSave) : 0;
    // The product is taken in 64 bits: 0x10000000 descriptors of 24 bytes would wrap to 0x80000000
    // in 32 bits and could pass the test.
    if (uint64_t{header.ul_NumFat} * sizeof(BIG_tdst_FatDes) > room) {
        Corrupt(__LINE__, "BIG_gst.st_ToSave.ul_NumFat * sizeof(BIG_tdst_FatDes) <= file size");
    }
    // The key count only sizes the key table at first (it grows as keys
    // come): a count the file cannot hold is cut to what it can.
    const uint32_t initial_keys = static_cast<uint32_t>(
        std::min<uint64_t>(header.ul_NumKeys, room / sizeof(BIG_tdst_File)));

    BIG_gst.dst_FatTable = static_cast<BIG_tdst_FatDes*>(
        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), header.ul_NumFat * static_cast<uint32_t>(sizeof(BIG_tdst_FatDes))));
    uint64_t entries = 0;
    for (uint32_t i = 0; i < header.ul_NumFat; ++i) {
        BIG_tdst_FatDes* des = &BIG_gst.dst_FatTable[i];
        ReadOrFail(des, sizeof *des, __LINE__,
                   "BIG_fread((UCHAR *) &BIG_gst.dst_FatTable[i], sizeof(BIG_tdst_FatDes), "
                   "(BIG_gst.h_CLibFileHandle)) == 1");
        // The stored position lies 24 bytes past the descriptor it leads to: 1024 means a seek to
        // 1000. With the marker no seek is needed, as the read just done ends where the next
        // descriptor starts.
        if (des->ul_NextPosFat != BIG_C_NextFatFollows) {
            SeekOrFail(des->ul_NextPosFat - static_cast<uint32_t>(sizeof(BIG_tdst_FatDes)),
                       __LINE__);
        }
        entries += des->ul_NumEntries;
    }
    // Empty entries count too, since they take up room in the file like the others.
    if (entries * sizeof(BIG_tdst_File) > room) {
        Corrupt(__LINE__, "total FAT entries * sizeof(BIG_tdst_File) <= file size");
    }

    // One batch buffer serves all descriptors. BIG_ReadFileTable fills it again and again, and it
    // is released once the last table is in.
    BIG_gst.dst_FileTable = static_cast<BIG_tdst_File*>(
        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), kFileTableBatch * static_cast<uint32_t>(sizeof(BIG_tdst_File))));
    // The extra slot keeps the capacity above 0 even when the header announces no keys.
    TAB_KeyArrayInit(&BIG_gst.st_KeyTable, static_cast<int32_t>(initial_keys + 1));
    BIG_gst.st_KeyTable.i_GrowStep = kKeyTableGrowStep;

    BIG_gst.st_ToSave.ul_Word4 = 0;
    {
        AppendingInserts appending;
        for (uint32_t i = 0; i < header.ul_NumFat; ++i) BIG_ReadFileTable(&BIG_gst.dst_FatTable[i]);
    }
    // Has to follow the block above, whose end switches sorted inserts back on, and has to come
    // before the first lookup.
    TAB_KeyArraySort(&BIG_gst.st_KeyTable);

    FreeToOwner(BIG_gst.dst_FileTable);
    BIG_gst.dst_FileTable = nullptr;
}

// Needs the batch buffer that BIG_ReadFat allocates, so it only works while that function runs. A
// descriptor without entries returns before the seek, and its position is never used.
void BIG_ReadFileTable(const BIG_tdst_FatDes* descriptor) {
    uint32_t left = descriptor->ul_NumEntries;
    if (left == 0) return;
    SeekOrFail(descriptor->ul_PosFat, __LINE__);
    while (left) {
        uint32_t ul_NumRead = std::min(kFileTableBatch, left);
        ReadOrFail(BIG_gst.dst_FileTable, ul_NumRead * static_cast<uint32_t>(sizeof(BIG_tdst_File)),
                   __LINE__,
                   "BIG_fread((UCHAR *) BIG_gst.dst_FileTable, ul_NumRead * sizeof(BIG_tdst_File), "
                   "(BIG_gst.h_CLibFileHandle)) == 1");
        for (uint32_t i = 0; i < ul_NumRead; ++i) {
            const BIG_tdst_File& f = BIG_gst.dst_FileTable[i];
            if (f.ul_Key != BIG_C_InvalidKey) BIG_AddKeyPos(f.ul_Key, f.ul_Pos);
        }
        left -= ul_NumRead;
    }
}

void BIG_AddKeyPos(BIG_KEY key, uint32_t position) {
    TAB_KeyArrayInsert(key, position, &BIG_gst.st_KeyTable);
}

void BIG_FreeKeyPosTable() {
    TAB_KeyArrayFree(&BIG_gst.st_KeyTable);
    BIG_gst.st_KeyTable = {};
    FreeToOwner(BIG_gst.dst_FatTable);
    BIG_gst.dst_FatTable = nullptr;
}

// The value returned by the search can't tell a missing key from a found one, so the element
// itself is checked. LOA_gpst_LastSearch is taken as the element before the match, null meaning
// the match would be the first. With keys 5, 9 and 12, a search for 9 leaves the hint at 5 and the
// next element matches; for 7 the element there has another key and the result is false. The hint
// must be read before another search changes it. On false, position stays untouched.
bool BIG_b_FindKey(BIG_KEY key, uint32_t* position) {
    TAB_tdst_KeyArray* table = &BIG_gst.st_KeyTable;
    uint32_t value = TAB_KeyArraySearch(key, table);
    TAB_tdst_KeyArrayElem* at = LOA_gpst_LastSearch ? LOA_gpst_LastSearch + 1 : table->p_Pairs;
    if (!at || at >= table->p_Pairs + table->i_Count || at->ul_Key != key) return false;
    if (position) *position = value;
    return true;
}

uint32_t BIG_ul_SearchKeyToPos(BIG_KEY key) {
    uint32_t position;
    return BIG_b_FindKey(key, &position) ? position : key;
}
