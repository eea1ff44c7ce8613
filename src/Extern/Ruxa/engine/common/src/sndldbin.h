#pragma once
// The sound project: its file "<name>.SP0" in the master directory, with the
// project-wide tables, the six default pairs, the default roll-off and the
// SNDTOC that tells the resolver which data files are localised. One project
// is loaded at a time. Loading, unloading and the localised reload take the
// sound lock; the lookups take none (their callers hold it).

#include <cstdint>

#include "sndtypes.h"

struct SND_tdst_BinEvent;
struct SND_tdst_BinRes;

// The header at the start of the file: 40 little-endian words. The table
// pairs hold {offset in the data block, count} in the file and {engine
// address, count} once relocated.
struct SND_tdst_ProjectHeader {
    uint32_t ulVersion;
    char acLoadKind[4];
    uint32_t ulLoadKindEnd;
    uint32_t ulLocalised;
    uint32_t ulSetting10;
    uint32_t ulStreamCap;
    uint32_t ulSetting18;
    uint32_t ulSetting1C;
    uint32_t ulDataOffset;
    uint32_t ulDataSize;
    uint32_t ulStreamSetting;
    uint32_t aul_Reverb[2];
    uint32_t aul_MttChannels[2];
    uint32_t aul_BankSets[2];
    uint32_t aul_SndToc[2];  // {size in bytes, offset}
    uint32_t ulRendererMode;
    uint32_t aul_RendererTable1[2];
    uint32_t aul_RendererTable2[2];
    uint32_t aul_DefaultFirst[6];
    uint32_t aul_DefaultSecond[6];
    SndReal ar_RollOff[4];
};
static_assert(sizeof(SND_tdst_ProjectHeader) == 160);

// Record sizes of the project's tables.
constexpr uint32_t SND_C_REVERB_SIZE = 236;
constexpr uint32_t SND_C_MTT_CHANNEL_SIZE = 260;
constexpr uint32_t SND_C_BANK_SET_SIZE = 48;
constexpr uint32_t SND_C_BANK_REF_SIZE = 20;
constexpr uint32_t SND_C_SNDTOC_ENTRY_SIZE = 44;
constexpr uint32_t SND_C_SNDTOC_NAME_SIZE = 40;
constexpr uint32_t SND_C_SNDTOC_BUCKETS = 256;

// The multitrack channel of an id.
struct SND_tdst_MttChannel {
    uint32_t ulId;
    char szName[256];
    uint32_t aul_State[2];  // kept by the tool layer for the multitrack voices
};

// The roll-off record: DistSatur, clamp, TransitLinear, DistInaudible.
struct SND_tdst_RollOff {
    SndReal rDistSatur;
    SndReal rClamp;
    SndReal rTransitLinear;
    SndReal rDistInaudible;
};

bool SND_fn_bLoadProject(const char* name);
bool SND_fn_bUnloadProject();
SND_tdst_BinRes* SND_fn_pGetBinRes(int32_t id);
SND_tdst_BinEvent* SND_fn_pGetBinEvent(int32_t id);
uint32_t SND_fn_hGetSoundEventHandleFromEditorId(uint32_t editor_id);
SND_tdst_BinRes* SND_fn_pstGetResFromEdIdSnd(uint32_t editor_id);
void SND_fn_vReloadLocalisedMaps();
// Resolves the references of an event record (100 bytes) after it was read:
// ids become the engine addresses of the records they name, and the block of
// kind 11 an engine address inside `data_area`. False for a kind outside 1..11.
bool SND_fn_bInitBinEvent(SND_tdst_BinEvent* event, uint8_t* data_area);
constexpr uint32_t SND_C_BIN_EVENT_SIZE = 100;

// The key of a file name (0..255), -1 for a null name or a byte outside 0..127.
int32_t SND_fn_lGenerateSndTocKey(const char* name);
// 0 no SNDTOC (or no key); 1 listed and localised; 2 listed; 3 not listed.
int32_t SND_fn_lFindInSndToc(const char* name);
bool SND_fn_bInitSndToc();
void SND_fn_vFreeSndToc();

bool SND_fn_bSetReverbEffects(const uint32_t* pair);
const uint8_t* SND_fn_pFindReverbEffect(uint32_t id);
bool SND_fn_bAllocMttChannelIdList(const uint32_t* pair);
SND_tdst_MttChannel* SND_fn_pGetMttChannel(uint32_t id);
uint32_t SND_fn_ulGetStreamCap();
uint32_t SND_fn_ulGetStreamSetting();
uint32_t SND_fn_ulGetDefaultPairFirst(uint32_t pair);
uint32_t SND_fn_ulGetDefaultPairSecond(uint32_t pair);

namespace snd {
int32_t LoadMode();  // SND_gl_LoadMode: 0 banks, 1 maps, -1 none yet
bool ProjectLoaded();
const SND_tdst_ProjectHeader& ProjectHeader();
// Clears every project state back to the engine's start (tests).
void ResetProjectForTests();
}  // namespace snd
