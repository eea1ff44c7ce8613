#pragma once
// Maps of a "MAP " project: the maps files "MAPS.SM0" (plain) and "MAPS.LM0"
// (localised), each a table of descriptors and the maps' data blocks. One map
// and one map fix are loaded at a time, each with its SubMap fix and at most
// one further SubMap whose sub-blocks hold the data of its samples. Every map
// and SubMap operation runs on the plain half and, in a localised project, on
// the localised half. Only SND_fn_bChangeSubMap takes the sound lock; the
// others run inside a locked caller.

#include <cstdint>

#include "sndldbnk.h"

struct SND_tdst_BinEvent;
struct SND_tdst_BinRes;

constexpr uint32_t SND_C_MAPS_VERSION = (10u << 16) + 4;
constexpr uint32_t SND_C_MAPS_HEADER_SIZE = 12;
constexpr uint32_t SND_C_MAP_DESCRIPTOR_SIZE = 52;
constexpr uint32_t SND_C_MAP_NAME_SIZE = 36;
constexpr uint32_t SND_C_MAP_HEADER_SIZE = 36;
constexpr uint32_t SND_C_SUBMAP_SIZE = 20;
constexpr uint32_t SND_C_SUBMAP_REF_SIZE = 8;
constexpr uint32_t SND_C_SUBBLOCK_DESC_SIZE = 16;
constexpr int32_t SND_C_SUBMAP_FIX = -1;
constexpr int32_t SND_C_MAP_NONE = -2;

struct SND_tdst_MapDescriptor {
    uint32_t ulFix;
    uint32_t ulMapId;
    uint32_t ulOffset;
    uint32_t ulSize;
    char szName[SND_C_MAP_NAME_SIZE];
};
static_assert(sizeof(SND_tdst_MapDescriptor) == SND_C_MAP_DESCRIPTOR_SIZE);

// One half (plain or localised) of a loaded map.
struct SND_tdst_MapSlot {
    int32_t lMapId;     // -2 none
    int32_t lSubMapId;  // -2 none
    uint32_t ulSubMapFixLoaded;
    uint8_t* pBlock;  // the data block, its table offsets relocated to engine addresses
    SND_tdst_BinRes* pResources;
    uint32_t ulResourceCount;
    SND_tdst_LoadedSubBlock* pFixBlocks;
    uint32_t ulFixBlockCount;
    SND_tdst_LoadedSubBlock* pSubBlocks;
    uint32_t ulSubBlockCount;
    uint32_t ulBlockSize;  // of pBlock, for the bounds of its tables
};

struct SND_tdst_MapRecord {
    SND_tdst_MapSlot ast_Half[2];
    uint32_t ulLoaded;
    char szName[SND_C_MAP_NAME_SIZE];
};

bool SND_fn_bInitMapMode();
bool SND_fn_bLoadMapByName(const char* name, uint8_t* kept_block, uint32_t kept_size, uint8_t* kept_localised_block,
                           uint32_t kept_localised_size);
bool SND_fn_bUnloadMapByName(const char* name, bool keep);
bool SND_fn_bUnloadCurrentMap();
bool SND_fn_bUnloadMapFix(bool keep);
bool SND_fn_bUnloadProjectMaps();
bool SND_fn_bLoadSubMapById(int32_t id, bool fix_record);
bool SND_fn_bUnloadSubMapById(int32_t id, bool fix_record);
bool SND_fn_bChangeSubMap(int32_t id);
void SND_fn_vStopAllMapSounds();
void SND_fn_vReloadLocalisedMapData();

// Lookups of the project: ids with bit 31 for the map fix, bit 30 for the
// localised half and the index in the low 16 bits.
SND_tdst_BinEvent* SND_fn_pGetMapEvent(int32_t id);
SND_tdst_BinRes* SND_fn_pGetMapRes(int32_t id);
SND_tdst_BinEvent* SND_fn_pFindMapEventByEditorId(uint32_t editor_id);

// Internal steps, open to tests.
bool SND_fn_bBuildMapsFileName(char* out, bool localised);
SND_tdst_MapDescriptor* SND_fn_pReadMapsDescriptors(bool localised);
SND_tdst_MapDescriptor* SND_fn_pFindMapDescriptor(const char* name, bool localised);
bool SND_fn_bLoadMapData(const SND_tdst_MapDescriptor* descriptor, bool localised, uint8_t* kept_block,
                         uint32_t kept_size);
bool SND_fn_bUnloadMapData(const SND_tdst_MapDescriptor* descriptor, bool localised, bool keep);
bool SND_fn_bLoadSubMapData(int32_t id, bool fix_record, bool localised);
bool SND_fn_bUnloadSubMapData(int32_t id, bool fix_record, bool localised);
void SND_fn_vStopSubMapSounds(int32_t id, bool fix_record, bool localised);
void SND_fn_vStopMapSounds(bool fix_record, bool localised);

namespace snd {
// The map (false) or map fix (true) record as it stands (tests).
const SND_tdst_MapRecord& MapRecord(bool fix);
bool MapModeInitialised();
// The descriptors the cache of a maps file holds (0 when it is empty).
uint32_t MapsDescriptorCount(bool localised);
// Counts of maps-file opens and closes since the last reset (tests).
uint32_t MapsFileOpens();
uint32_t MapsFileCloses();
void ResetMapsForTests();
}  // namespace snd
