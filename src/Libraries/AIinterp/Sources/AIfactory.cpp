/*
 * Keeps live entries in a map by key over an array of fixed-size records in AI_gac_SaveBuffer,
 * each record being a key and a payload. Setters and getters work on the live entry alone.
 * AI_FACTCommit copies its payload out to the record, and a later lookup or AI_FACTRestoreAll
 * copies it back. Lookups rely on g_record_count, which AI_FACTStoreSize writes into the buffer
 * and AI_FACTReloadRecords takes from it, so the size has to be stored before the buffer is saved
 * and the records reloaded after it is filled.
 */
#include "Libraries/AIinterp/Sources/AIfactory.h"

#include <cstring>
#include <map>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

#define AI_C_SrcFactory "Libraries\\AIinterp\\Sources\\AIfactory"

// Payload copies start at aul_Values and run on over uc_Flag and auc_Pad: 7 * 4 + 4 = 32 bytes. A
// field added in between would shift what the records hold.
static_assert(sizeof(AI_FactoryData::aul_Values) + 4 == 32);

namespace {

// Owns the entries; AI_FACTFreeAll deletes them, which ends the life of every pointer handed out
// by a lookup.
std::map<uint32_t, AI_FactoryData*> g_entries;
// Records 0 to g_record_count - 1 are in use. The count may exceed the map's size, because
// AI_FACTFreeAll(0) drops entries and keeps their records.
uint32_t g_record_count = 0;

uint8_t* Record(uint32_t i) {
    return AI_gac_SaveBuffer + AI_C_SaveFactoryOffset + i * AI_C_FactoryRecordSize;
}

// The 32 bytes after a record's key and the entry's payload.
constexpr uint32_t kPayload = AI_C_FactoryRecordSize - 4;
uint8_t* Payload(AI_FactoryData* e) { return reinterpret_cast<uint8_t*>(e->aul_Values); }

void Need(const void* entry) {
    if (!entry) AI_RunFail(AI_C_SrcFactory, __LINE__, "_pst_FactoryData", "No Factory Data allocated. See an engineer");
}

void NeedOffset(int32_t index) {
    if (index < 0 || index > 6) {
        AI_RunFail(AI_C_SrcFactory, __LINE__, "((_i_Offset >= 0) && (_i_Offset <= 6))", "Incorrect offset");
    }
}

void NeedKey(uint32_t key) {
    if (key == 0xFFFFFFFFu) AI_RunFail(AI_C_SrcFactory, __LINE__, "ul_Key != -1", "Invalid Key used");
}

void ClearSelections(const TAB_tdst_PFTable& t) {
    for (const TAB_tdst_PFElem* e = t.p_Table; t.p_Table && e < t.p_NextElem; ++e) {
        if (!e->p_Pointer || TAB_IsFreeSlot(e->p_Pointer)) continue;
        AI_FACTDetach(AI_pst_GetInstance(static_cast<const OBJ_tdst_GameObject*>(e->p_Pointer)));
    }
}

}  // namespace

// Creating an entry still returns 0, so a caller tells "new" from "known" by the result and not by
// *out.
int AI_FactoryGetEntry(uint32_t key, AI_FactoryData** out, int create) {
    if (auto it = g_entries.find(key); it != g_entries.end()) {
        *out = it->second;
        return 1;
    }
    for (uint32_t i = 0; i < g_record_count; ++i) {
        uint8_t* r = Record(i);
        uint32_t k;
        std::memcpy(&k, r, 4);
        if (k != key) continue;
        auto* e = new AI_FactoryData{};
        e->pc_Record = r;
        // The flag byte comes along with the values, so an entry read from a committed record is
        // itself marked committed.
        std::memcpy(Payload(e), r + 4, kPayload);
        g_entries[key] = e;
        *out = e;
        return 1;
    }
    if (!create) {
        *out = nullptr;
        return 0;
    }
    auto* e = new AI_FactoryData{};
    // Once the records run out the entry is made without one; it works while live, but committing
    // it saves nothing.
    if (g_record_count < AI_C_FactoryMaxRecords) {
        uint8_t* r = Record(g_record_count++);
        // A record reserved but not yet committed has to read as zeros, without leftovers of
        // earlier buffer contents.
        std::memset(r, 0, AI_C_FactoryRecordSize);
        std::memcpy(r, &key, 4);
        e->pc_Record = r;
    }
    g_entries[key] = e;
    *out = e;
    return 0;
}

int AI_FactoryGetOrCreate(uint32_t key, AI_FactoryData** out) {
    NeedKey(key);
    return AI_FactoryGetEntry(key, out, 1);
}

int AI_FactoryFind(uint32_t key, AI_FactoryData** out) {
    NeedKey(key);
    return AI_FactoryGetEntry(key, out, 0);
}

void AI_FACTPositionSet(AI_FactoryData* entry, const MATH_tdst_Vector* v) {
    Need(entry);
    std::memcpy(&entry->aul_Values[0], v, 12);
    entry->uc_Flag |= AI_C_FactPosition;
}

void AI_FACTSightSet(AI_FactoryData* entry, const MATH_tdst_Vector* v) {
    Need(entry);
    std::memcpy(&entry->aul_Values[3], v, 12);
    entry->uc_Flag |= AI_C_FactSight;
}

void AI_FACTIntSet(AI_FactoryData* entry, int32_t value) {
    Need(entry);
    entry->aul_Values[6] = static_cast<uint32_t>(value);
    entry->uc_Flag |= AI_C_FactInt;
}

void AI_FACTValueSet(AI_FactoryData* entry, int32_t index, int32_t value) {
    Need(entry);
    NeedOffset(index);
    // Unlike the typed setters, this and AI_FACTFloatSet raise no flag.
    entry->aul_Values[index] = static_cast<uint32_t>(value);
}

void AI_FACTFloatSet(AI_FactoryData* entry, int32_t index, float value) {
    Need(entry);
    NeedOffset(index);
    // The bits are copied, not converted: 1.5 is stored as 0x3FC00000, where a cast would leave 1.
    std::memcpy(&entry->aul_Values[index], &value, 4);
}

void AI_FACTPositionGet(const AI_FactoryData* entry, MATH_tdst_Vector* out) {
    Need(entry);
    std::memcpy(out, &entry->aul_Values[0], 12);
}

void AI_FACTSightGet(const AI_FactoryData* entry, MATH_tdst_Vector* out) {
    Need(entry);
    std::memcpy(out, &entry->aul_Values[3], 12);
}

int32_t AI_FACTIntGet(const AI_FactoryData* entry) {
    Need(entry);
    return static_cast<int32_t>(entry->aul_Values[6]);
}

int32_t AI_FACTValueGet(const AI_FactoryData* entry, int32_t index) {
    Need(entry);
    NeedOffset(index);
    return static_cast<int32_t>(entry->aul_Values[index]);
}

float AI_FACTFloatGet(const AI_FactoryData* entry, int32_t index) {
    Need(entry);
    NeedOffset(index);
    float f;
    std::memcpy(&f, &entry->aul_Values[index], 4);
    return f;
}

void AI_FACTCommit(AI_FactoryData* entry) {
    if (!entry) return;
    // Set before the copy so that the record carries the mark too.
    entry->uc_Flag |= AI_C_FactCommitted;
    if (entry->pc_Record) std::memcpy(entry->pc_Record + 4, Payload(entry), kPayload);
}

void AI_FACTFreeAll(int forget_records) {
    for (auto& [key, e] : g_entries) delete e;
    g_entries.clear();
    if (forget_records) g_record_count = 0;
    // Every selection goes, not only those of the current world: an instance
    // elsewhere must not keep a freed entry.
    TAB_tdst_PFTable& worlds = WOR_gst_WorldTable;
    for (const TAB_tdst_PFElem* w = worlds.p_Table; worlds.p_Table && w < worlds.p_NextElem; ++w) {
        if (!w->p_Pointer || TAB_IsFreeSlot(w->p_Pointer)) continue;
        ClearSelections(static_cast<WOR_tdst_World*>(w->p_Pointer)->st_AllWorldObjects);
    }
    // Detaching an instance twice has no further effect, so this world may already have been
    // walked above.
    if (WOR_gpst_CurrentWorld) ClearSelections(WOR_gpst_CurrentWorld->st_AllWorldObjects);
    AI_FACTDetach(AI_gpst_GlobalInstance);
}

void AI_FACTCommitAll() {
    for (auto& [key, e] : g_entries) AI_FACTCommit(e);
    // The records stay, so the next lookup of a key rebuilds its entry from what was just
    // committed.
    AI_FACTFreeAll(0);
}

void AI_FACTRestoreAll() {
    for (auto& [key, e] : g_entries) {
        if ((e->uc_Flag & AI_C_FactCommitted) && e->pc_Record) {
            // Flags return to their committed state together with the values.
            std::memcpy(Payload(e), e->pc_Record + 4, kPayload);
        } else {
            std::memset(Payload(e), 0, kPayload);
        }
    }
}

void AI_FACTReloadRecords() {
    AI_FACTFreeAll(1);
    uint32_t size;
    std::memcpy(&size, AI_gac_SaveBuffer + AI_C_SaveFactorySizeOffset, 4);
    // With 36-byte records a stored size of 72 gives 2 records; 70 is no whole number of them and
    // gives 0.
    const bool whole = size % AI_C_FactoryRecordSize == 0 && size <= AI_C_FactoryMaxRecords * AI_C_FactoryRecordSize;
    g_record_count = whole ? size / AI_C_FactoryRecordSize : 0;
}

void AI_FACTStoreSize() {
    const uint32_t size = g_record_count * AI_C_FactoryRecordSize;
    std::memcpy(AI_gac_SaveBuffer + AI_C_SaveFactorySizeOffset, &size, 4);
}

void AI_FACTDetach(AI_Instance* instance) {
    if (instance) instance->pst_FactoryData = nullptr;
}

uint32_t AI_FactoryRecordCount() { return g_record_count; }
uint32_t AI_FactoryEntryCount() { return static_cast<uint32_t>(g_entries.size()); }
