/*
 * Loads the text banks of a list for the current language and hands out single strings by index. A
 * list file resolves to an array of banks, each bank picks one pair of offsets and text files, and
 * four callbacks build these blocks while the loader works through its queue. Two global arrays
 * hold the result, one for the list in use and one for the common list, and banks are counted by
 * reference so that both may hold the same one. The language has to be set before a load, because
 * it is read while the banks resolve.
 */
#include "Libraries/ENGine/Sources/Text/TEXTload.h"

#include <cstring>

#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"
#include "PCShell/PClocalsettings.h"

// Numbered in bank order, not as in the settings. It selects the pair in a bank and goes into the
// stream key.
int32_t TEXT_gi_Language = 0;
BIG_KEY TEXT_gul_CurrentListKey = BIG_C_InvalidKey;
// Both arrays own one reference per bank. A slot stays null when its list entry was not a usable
// bank, so every walk tests it.
TEXT_tdst_Bank** TEXT_gdpst_CommonBanks = nullptr;
int32_t TEXT_gi_NbCommonBanks = 0;
TEXT_tdst_Bank** TEXT_gdpst_ListBanks = nullptr;
int32_t TEXT_gi_NbListBanks = 0;

namespace {

constexpr const char* kSource = "Libraries\\ENGine\\Sources\\Text\\TEXTload";
constexpr uint32_t kListEntrySize = 8;
constexpr uint32_t kBankEntrySize = 16;
constexpr uint32_t kTypeTxg = 0x6778742Eu;  // ".txg"
constexpr uint32_t kTypeBra = 0x6172622Eu;  // ".bra"

// Where the list callback stores the count of the list being resolved.
int32_t* g_count_destination = nullptr;

// Copies bytewise because the source need not be aligned; the value keeps the machine's byte
// order.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool IsKey(BIG_KEY key) { return key != 0 && key != BIG_C_InvalidKey; }

void Forget(const void* block) { OBJ_ForgetLoadedAddress(block); }

const uint8_t* ReadResolvedFile(uint32_t locator, uint32_t* length) {
    return OBJ_pc_ReadReferencedFile(locator, length, "TEXTload");
}

// Releases every bank of an array and frees the array, unless the other
// array is the same block (a list that is also the common list).
void FreeBankArray(TEXT_tdst_Bank**& array, int32_t& count, TEXT_tdst_Bank** other) {
    for (int32_t i = 0; array && i < count; ++i) {
        if (array[i]) TEXT_ReleaseBank(array[i]);
    }
    // When both arrays are one block, the first pass only drops its pointer. TEXT_FreeAllBanks(1)
    // then passes null as the other array on the second pass, which frees the block once.
    if (array && array != other) {
        Forget(array);
        OBJ_Free(array);
    }
    array = nullptr;
    count = 0;
}

void AddReferences(TEXT_tdst_Bank** array, int32_t count) {
    for (int32_t i = 0; array && i < count; ++i) {
        if (array[i]) ++array[i]->l_RefCount;
    }
}

// The loader's callback receives only a locator, so the address for the count travels in a global.
// It must stay set until LOA_Resolve has returned, and calls must not be nested.
void QueueList(BIG_KEY key, TEXT_tdst_Bank*** array, int32_t* count) {
    g_count_destination = count;
    LOA_MakeFileRef(key, reinterpret_cast<void**>(array), TEXT_ul_CallbackLoadList, LOA_C_MustExist);
    LOA_Resolve();
    g_count_destination = nullptr;
}

}  // namespace

// Language 2 and index 0x15 give 0xFD300015. The fields stay apart only while the index is below
// 0x100000.
BIG_KEY TEXT_ul_StreamKey(BIG_KEY list_key, int32_t language) {
    return 0xFD000000u | (static_cast<uint32_t>(language + 1) << 20) | LOA_GetBinKeyIndex(list_key);
}

// Clears the pointers without releasing anything, so no banks may be loaded at this point.
void TEXT_InitLanguage() {
    TEXT_gdpst_CommonBanks = nullptr;
    TEXT_gi_NbCommonBanks = 0;
    TEXT_gdpst_ListBanks = nullptr;
    TEXT_gi_NbListBanks = 0;
    TEXT_gul_CurrentListKey = 0;
    // The settings count English, French, German, Spanish, Italian; the text
    // banks keep German last.
    // Without local settings (tools, tests) the texts are English.
    PCLocalSettings* settings = PC_GetLocalSettings();
    switch (settings ? settings->GetLanguage() : 0) {
        case 1: TEXT_gi_Language = 1; break;
        case 3: TEXT_gi_Language = 2; break;
        case 4: TEXT_gi_Language = 3; break;
        case 2: TEXT_gi_Language = 4; break;
        default: TEXT_gi_Language = 0; break;
    }
}

int32_t TEXT_GetCurrentLanguage() { return TEXT_gi_Language; }

int32_t TEXT_GetLanguageCount() { return TEXT_C_LanguageCount; }

void* TEXT_ul_CallbackLoadList(uint32_t locator) {
    uint32_t length;
    const uint8_t* data = ReadResolvedFile(locator, &length);
    const uint32_t n = data ? length / kListEntrySize : 0;
    // An empty list still yields a one-slot array with a null in it. The pointer is then not null,
    // which keeps TEXT_LoadList from asking for an empty common list again.
    if (n < 1) return OBJ_p_AllocZero(sizeof(TEXT_tdst_Bank*));

    auto** banks = static_cast<TEXT_tdst_Bank**>(OBJ_p_AllocZero(n * sizeof(TEXT_tdst_Bank*)));
    // Counts all entries, skipped ones included, so that the count matches the array. A 20-byte
    // file gives 2; the 4 odd bytes are ignored.
    if (g_count_destination) *g_count_destination = static_cast<int32_t>(n);
    // Read every entry before queueing: the queue does not read files, but
    // keep the entries independent of the shared buffer anyway.
    for (uint32_t i = 0; i < n; ++i) {
        const BIG_KEY key = Load32(data + i * kListEntrySize);
        const uint32_t type = Load32(data + i * kListEntrySize + 4);
        if ((type == kTypeTxg || type == kTypeBra) && IsKey(key)) {
            LOA_MakeFileRef(key, reinterpret_cast<void**>(&banks[i]), TEXT_ul_CallbackLoadBank,
                            LOA_C_MustExist);
        }
    }
    return banks;
}

// Builds the bank at once but only queues its two files; the loader fills pul_Offsets and puc_Text
// later.
void* TEXT_ul_CallbackLoadBank(uint32_t locator) {
    auto* bank = static_cast<TEXT_tdst_Bank*>(OBJ_p_AllocZero(sizeof(TEXT_tdst_Bank)));
    bank->ul_Key = LOA_GetCurrentRefKey();

    uint32_t length;
    const uint8_t* data = ReadResolvedFile(locator, &length);
    const bool stream = LOA_IsSpeedModeReading();
    uint32_t area = data ? length : 0;
    uint32_t stream_length = 0;
    // In speed mode the last word of the file is not part of the table: it holds the length of the
    // offsets file, which is otherwise looked up by key.
    if (stream && area >= 4) {
        area -= 4;
        stream_length = Load32(data + area);
    } else if (stream) {
        area = 0;
    }

    BIG_KEY offsets_key = 0, text_key = 0;
    bool have_default = false, have_language = false;
    int32_t valid = 0;
    for (uint32_t at = 0; at + kBankEntrySize <= area; at += kBankEntrySize) {
        const BIG_KEY o = Load32(data + at);
        if (!IsKey(o)) continue;
        const BIG_KEY t = Load32(data + at + 8);
        if (!have_default) {
            offsets_key = o;
            text_key = t;
            have_default = true;
        }
        // Counts valid entries, not positions. For language 2 and the entries valid, invalid,
        // valid, valid, the fourth is taken. With too few valid entries the first valid one stays
        // chosen.
        if (valid == TEXT_gi_Language) {
            offsets_key = o;
            text_key = t;
            have_language = true;
            break;
        }
        ++valid;
    }
    (void)have_language;

    uint32_t offsets_length = 0;
    if (stream) {
        offsets_length = stream_length;
    } else if (IsKey(offsets_key)) {
        uint32_t position;
        if (BIG_b_FindKey(offsets_key, &position)) offsets_length = BIG_ul_GetLengthFile(position);
    }
    bank->ul_NbEntries = offsets_length / TEXT_C_OffsetRecordSize;

    LOA_MakeFileRef(offsets_key, reinterpret_cast<void**>(&bank->pul_Offsets),
                    TEXT_ul_CallbackLoadOffsets, LOA_C_MustExist | 0x10);
    LOA_MakeFileRef(text_key, reinterpret_cast<void**>(&bank->puc_Text), TEXT_ul_CallbackLoadText,
                    LOA_C_MustExist | 0x10);
    return bank;
}

void* TEXT_ul_CallbackLoadOffsets(uint32_t locator) {
    uint32_t length;
    const uint8_t* data = ReadResolvedFile(locator, &length);
    if (!data) ERR_AssertFailed(0, kSource, 67, "0", "DOH", nullptr, 1);
    if (length < 4) ERR_AssertFailed(0, kSource, 64, "0", "DOH", nullptr, 1);

    const bool stream = LOA_IsSpeedModeReading();
    // Speed mode data has bare 4-byte offsets; otherwise only the first word of each record is
    // kept. Twelve bytes in speed mode give the block 3, o0, o1, o2.
    const uint32_t record = stream ? 4 : TEXT_C_OffsetRecordSize;
    const uint32_t n = length / record;
    // One word more than the offsets: the count the file really held.
    auto* block = static_cast<uint32_t*>(OBJ_p_Alloc(length + 4));
    block[0] = n;
    for (uint32_t i = 0; i < n; ++i) block[1 + i] = Load32(data + i * record);
    return block;
}

void* TEXT_ul_CallbackLoadText(uint32_t locator) {
    uint32_t length;
    const uint8_t* data = ReadResolvedFile(locator, &length);
    if (!data) return nullptr;
    // The length in front and a zero behind, so that no text runs past the data.
    auto* block = static_cast<uint8_t*>(OBJ_p_Alloc(length + 5));
    std::memcpy(block, &length, 4);
    std::memcpy(block + 4, data, length);
    block[4 + length] = 0;
    return block;
}

// The result points into the bank's own block and is valid only until that bank is freed. Null
// means no such text or a bank without its data.
const char* TEXT_pc_GetText(const TEXT_tdst_Bank* bank, uint32_t index) {
    if (!bank || !bank->pul_Offsets || !bank->puc_Text) return nullptr;
    // The first limit comes from the length noted for the bank, the second from the offsets really
    // read; the smaller one decides.
    if (index >= bank->ul_NbEntries || index >= bank->pul_Offsets[0]) return nullptr;
    uint32_t text_length;
    std::memcpy(&text_length, bank->puc_Text, 4);
    const uint32_t offset = bank->pul_Offsets[1 + index];
    // With 10 bytes of text, offset 9 is the last one accepted, and the added zero ends that
    // string.
    if (offset >= text_length) return nullptr;
    return reinterpret_cast<const char*>(bank->puc_Text + 4 + offset);
}

void TEXT_LoadList(BIG_KEY list_key) {
    QueueList(list_key, &TEXT_gdpst_ListBanks, &TEXT_gi_NbListBanks);
    // The common list is loaded once and survives list changes; only TEXT_FreeAllBanks with a
    // nonzero argument drops it.
    if (!TEXT_gdpst_CommonBanks && TEXT_gi_NbCommonBanks == 0) {
        uint32_t position;
        // Without dynamic loading the common list is optional: it is requested only if its key is
        // found.
        if (LOA_gb_DynamicLoading || BIG_b_FindKey(TEXT_C_CommonListKey, &position)) {
            QueueList(TEXT_C_CommonListKey, &TEXT_gdpst_CommonBanks, &TEXT_gi_NbCommonBanks);
            AddReferences(TEXT_gdpst_CommonBanks, TEXT_gi_NbCommonBanks);
        }
    }
    // Banks start at zero references and exist only after QueueList has resolved them, so counting
    // comes last. A bank held by both arrays ends at 2.
    AddReferences(TEXT_gdpst_ListBanks, TEXT_gi_NbListBanks);
}

// An invalid key leaves the loaded texts alone. Otherwise the old list goes first, while the
// common banks stay.
void TEXT_LoadListTexts(BIG_KEY list_key) {
    if (list_key == BIG_C_InvalidKey) return;
    TEXT_FreeAllBanks(0);
    if (LOA_gb_DynamicLoading) {
        LOA_BeginSpeedMode(TEXT_ul_StreamKey(list_key, TEXT_gi_Language), 0);
        TEXT_LoadList(list_key);
        LOA_EndSpeedMode();
    } else {
        TEXT_LoadList(list_key);
    }
}

// An out-of-range language becomes 0, and the current one returns without a reload.
// TEXT_gul_CurrentListKey must already name the list to load again.
void TEXT_SetLanguage(int32_t language) {
    if (language < 0 || language >= TEXT_C_LanguageCount) language = 0;
    if (language == TEXT_gi_Language) return;
    // The common banks go too, since each bank holds the text of one language only.
    TEXT_FreeAllBanks(1);
    // Must precede the load: TEXT_ul_CallbackLoadBank reads it to choose the pair.
    TEXT_gi_Language = language;
    LOA_BeginSpeedMode(TEXT_ul_StreamKey(TEXT_gul_CurrentListKey, language), 0);
    TEXT_LoadList(TEXT_gul_CurrentListKey);
    LOA_EndSpeedMode();
    RUXA_SetLanguage();
}

void TEXT_FreeAllBanks(int all) {
    if (all) FreeBankArray(TEXT_gdpst_CommonBanks, TEXT_gi_NbCommonBanks, TEXT_gdpst_ListBanks);
    FreeBankArray(TEXT_gdpst_ListBanks, TEXT_gi_NbListBanks, TEXT_gdpst_CommonBanks);
}

void TEXT_ReleaseBank(TEXT_tdst_Bank* bank) {
    if (!bank) return;
    // Frees on the step from 1 to 0. A bank has to be counted by AddReferences first: from 0 it
    // would fall to -1 and stay allocated.
    if (bank->l_RefCount-- != 1) return;
    Forget(bank->pul_Offsets);
    OBJ_Free(bank->pul_Offsets);
    Forget(bank->puc_Text);
    OBJ_Free(bank->puc_Text);
    Forget(bank);
    OBJ_Free(bank);
}

void TEXT_Close() { TEXT_FreeAllBanks(1); }
