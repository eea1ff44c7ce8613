#pragma once
// The script factory: a small record of values per key (position, sight, an
// integer, free slots) that survives checkpoints, world reloads and saved
// games. Live entries are kept by key; committing copies an entry into its
// checkpoint record in the save-game script buffer, which is saved with the
// game. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct AI_Instance;

constexpr uint8_t AI_C_FactCommitted = 0x02;
constexpr uint8_t AI_C_FactPosition = 0x08;
constexpr uint8_t AI_C_FactSight = 0x10;
constexpr uint8_t AI_C_FactInt = 0x20;
constexpr int AI_C_FactSlots = 7;

// A live entry: its checkpoint record in the save buffer (null when it has
// none), then the 32 bytes a record holds after its key.
struct AI_FactoryData {
    uint8_t* pc_Record;
    uint32_t aul_Values[AI_C_FactSlots];  // 0-2 position, 3-5 sight, 6 integer
    uint8_t uc_Flag;
    uint8_t auc_Pad[3];
};

// The live entry of the key, or a copy of its checkpoint record, or (with
// create) a new zeroed entry with a new record while fewer than 1000 are in
// use. 1 when the key had an entry or a record, else 0.
int AI_FactoryGetEntry(uint32_t key, AI_FactoryData** out, int create);
// Both stop the program for the key -1.
int AI_FactoryGetOrCreate(uint32_t key, AI_FactoryData** out);
int AI_FactoryFind(uint32_t key, AI_FactoryData** out);

// Entry operations; a null entry stops the program.
void AI_FACTPositionSet(AI_FactoryData* entry, const MATH_tdst_Vector* v);
void AI_FACTSightSet(AI_FactoryData* entry, const MATH_tdst_Vector* v);
void AI_FACTIntSet(AI_FactoryData* entry, int32_t value);
void AI_FACTValueSet(AI_FactoryData* entry, int32_t index, int32_t value);
void AI_FACTFloatSet(AI_FactoryData* entry, int32_t index, float value);
void AI_FACTPositionGet(const AI_FactoryData* entry, MATH_tdst_Vector* out);
void AI_FACTSightGet(const AI_FactoryData* entry, MATH_tdst_Vector* out);
int32_t AI_FACTIntGet(const AI_FactoryData* entry);
int32_t AI_FACTValueGet(const AI_FactoryData* entry, int32_t index);
float AI_FACTFloatGet(const AI_FactoryData* entry, int32_t index);
// Marks the entry committed and copies it into its record (nothing without one).
void AI_FACTCommit(AI_FactoryData* entry);

// Frees every live entry (and with forget_records the records are
// forgotten); every instance's selection is cleared.
void AI_FACTFreeAll(int forget_records);
void AI_FACTCommitAll();
// Checkpoint restart: committed entries take their record back, the others
// become zero.
void AI_FACTRestoreAll();
// Forgets everything, then takes the record count from the save buffer.
void AI_FACTReloadRecords();
void AI_FACTStoreSize();
void AI_FACTDetach(AI_Instance* instance);

// Records in use and live entries (tests).
uint32_t AI_FactoryRecordCount();
uint32_t AI_FactoryEntryCount();
