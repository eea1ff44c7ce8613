#pragma once
// Saved games: one file per save in the current profile's folder, named
// "Save<n>.SAV", holding the scripts' save buffer behind a 36-byte header
// (little-endian): "SAV4", u32 save point, u32 game seconds, the local date
// and time as eight u16 (year, month, day of week, day, hour, minute, second,
// milliseconds), u32 CRC-32 of the data, u32 data size. Main thread.

#include <cstdint>

#include "Platform/Kernel/Kernel.h"

constexpr uint32_t PCHD_SAVE_MAGIC = 0x34564153;  // "SAV4"
constexpr uint32_t PCHD_SAVE_HEADER_SIZE = 36;
constexpr uint32_t PCHD_SAVE_DATA_SIZE = 36220;  // the scripts' save buffer

// Lists the saves of the current profile when no list exists.
void PCHD_ListSaves();
// Lists a file when its header is whole, says "SAV4" and a data size of 36220.
void PCHD_AddSaveFileCallback(const char* path);
uint32_t PCHD_GetSaveCount();
// Save point, game seconds and date of a listed save; false for no such save.
bool PCHD_GetSaveInfo(uint32_t index, uint32_t& save_point, uint32_t& game_seconds,
                      plat::LocalTime& date);
void PCHD_DeleteSave(uint32_t index);
void PCHD_FreeSaveEntry(uint32_t index);
void PCHD_FreeSaveList();

// Writes a save: index -1 takes the first free number, another index
// overwrites that listed save. The old file stays whole until the new one is
// (written beside it, then moved over it). True when written.
bool PCHD_SaveGame(int32_t index, uint32_t save_point, const void* data, uint32_t size);
// Reads a listed save into `buffer` (size bytes, the expected data size). The
// buffer changes only when the save passed every test.
bool PCHD_LoadGame(uint32_t index, void* buffer, uint32_t size);

void PCHD_ClearSaveFlags();
void PCHD_SetSaveSlotState(uint32_t index, bool succeeded);
uint32_t PCHD_GetSaveSlotState(uint32_t index);
void PCHD_SetCurrentSaveSlot(uint32_t slot);
uint32_t PCHD_GetCurrentSaveSlot();
