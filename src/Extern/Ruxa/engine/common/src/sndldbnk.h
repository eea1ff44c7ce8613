#pragma once
// Banks of a "BANK" project: the bank files "<bank>.SB0" with their events and
// resources, the bank loader and unloader (state machines doing a small piece
// of work per step), the request queue, bank sets and the bank manager that
// the engine steps once a frame. Public functions take the sound lock.

#include <cstdint>

#include "sndres.h"

struct SND_tdst_BinEvent;

// The head of a bank file, as the file holds it (little-endian words).
struct SND_tdst_BankHeader {
    uint32_t ulVersion;  // (10 << 16) + 4
    uint32_t ulEventCount;
    uint32_t ulResourceCount;
    uint32_t ulSubBlockCount;
    uint32_t ulDataAreaSize;
    uint32_t aulNotRead[2];
};
static_assert(sizeof(SND_tdst_BankHeader) == 28);
constexpr uint32_t SND_C_BANK_HEADER_SIZE = sizeof(SND_tdst_BankHeader);
constexpr uint32_t SND_C_BANK_CHUNK = 0x8000;

// Bank status.
enum : uint32_t {
    SND_C_BANK_LOAD_REQUESTED = 1,
    SND_C_BANK_LOADING = 2,
    SND_C_BANK_LOADED = 3,
    SND_C_BANK_FAILED = 4,
    SND_C_BANK_UNLOAD_REQUESTED = 5,
    SND_C_BANK_UNLOADING = 6,
    SND_C_BANK_UNLOADING_RELOAD = 7,
    SND_C_BANK_UNLOADED = 8,
};

struct SND_tdst_LoadedSubBlock {
    int32_t lKind;
    uint32_t ulMemory;  // the size while it is read from the table, then the engine address of its memory
};

struct SND_tdst_Bank {
    uint32_t ulLoaded;
    int32_t lPending;
    uint32_t ulRefCount;
    char szName[12];
    SND_tdst_BankHeader* pHeader;
    SND_tdst_BinEvent* pEvents;
    SND_tdst_BinRes* pResources;
    SND_tdst_LoadedSubBlock* pSubBlocks;
    uint8_t* pDataArea;
    uint32_t ulStatus;
    // Counts of the header, kept in native form.
    uint32_t ulEventCount, ulResourceCount, ulSubBlockCount, ulDataSize;
};

// A bank set as the project's table gives it (48 bytes), and its references.
struct SND_tdst_BankSet {
    char szName[36];
    uint32_t ulState;
    uint32_t ulRefs;  // engine address of the references
    uint32_t ulRefCount;
};
static_assert(sizeof(SND_tdst_BankSet) == 48);

struct SND_tdst_BankRef {
    char szName[12];
    uint32_t ulLoadHandle;    // engine address of the bank, 0 none
    uint32_t ulUnloadHandle;
};
static_assert(sizeof(SND_tdst_BankRef) == 20);

// Bank set states.
enum : uint32_t {
    SND_C_SET_INVALID = 0,
    SND_C_SET_LOADING = 1,
    SND_C_SET_LOADED = 2,
    SND_C_SET_FAILED = 3,
    SND_C_SET_UNLOADING = 4,
    SND_C_SET_UNLOADED = 5,
};

// The loader and the unloader.
struct SND_tdst_BankLoader;
struct SND_tdst_BankUnloader;
SND_tdst_BankLoader* SND_fn_pBankLoaderCreate();
SND_tdst_BankUnloader* SND_fn_pBankUnloaderCreate();
void SND_fn_vBankLoaderDestroy(SND_tdst_BankLoader* loader);
void SND_fn_vBankUnloaderDestroy(SND_tdst_BankUnloader* unloader);
void SND_fn_vStartBankLoader(SND_tdst_BankLoader* loader, SND_tdst_Bank* bank);
void SND_fn_vStepBankFile(SND_tdst_BankLoader* loader);
// 0 idle, 1 busy, 2 failed, 3 done (the last two make it idle).
int32_t SND_fn_lGetBankLoaderStatus(SND_tdst_BankLoader* loader);
void SND_fn_vAbortBankLoader(SND_tdst_BankLoader* loader);
SND_tdst_Bank* SND_fn_pGetLoaderBank(const SND_tdst_BankLoader* loader);
void SND_fn_vStartBankUnloader(SND_tdst_BankUnloader* unloader, SND_tdst_Bank* bank);
void SND_fn_vStepBankUnloader(SND_tdst_BankUnloader* unloader);
int32_t SND_fn_lGetBankUnloaderStatus(SND_tdst_BankUnloader* unloader);

// The bank manager.
void SND_fn_vFreeQueue(void* list);
bool SND_fn_bInitBankMode();
void SND_fn_vSetBankSets(const uint32_t* table);
void SND_fn_vFreeBankSets();
SND_tdst_Bank* SND_fn_bRequestBankLoad(const char* name);
SND_tdst_Bank* SND_fn_bRequestBankUnload(const char* name);
int32_t SND_fn_bCheckBankHandle(SND_tdst_Bank* bank);
int32_t SND_fn_lGetBankUnloadStatus(SND_tdst_Bank* bank);
SND_tdst_BankSet* SND_fn_pRequestBankSetLoad(const char* name, int32_t mode);
SND_tdst_BankSet* SND_fn_pRequestBankSetUnload(const char* name, int32_t mode);
void SND_fn_vCommitBankSetRequests();
int32_t SND_fn_lGetBankSetLoadState(SND_tdst_BankSet* set);
int32_t SND_fn_lGetBankSetUnloadState(SND_tdst_BankSet* set);
bool SND_fn_bLoadBankSetSync(const char* name);
bool SND_fn_bUnloadBankSetSync(const char* name);
void SND_fn_vUpdateBankManager();
bool SND_fn_bIsBankManagerBusy();
bool SND_fn_bUnloadProjectBanks();
void SND_fn_vStepBankRequests();
void SND_fn_vStepBankManagerMode2();
SND_tdst_Bank* SND_fn_pFindOrCreateBank(const char* name, bool create);

// Lookups of the project.
SND_tdst_BinEvent* SND_fn_pFindBankEventByEditorId(uint32_t editor_id);
SND_tdst_BinRes* SND_fn_pFindBankResByEditorId(uint32_t editor_id);
SND_tdst_BinEvent* SND_fn_pGetLoadingBankEvent(int32_t index);
SND_tdst_BinRes* SND_fn_pGetLoadingBankRes(int32_t index);

namespace snd {
// The loader's progress (tests): state, failure sub-state, the buffer indices
// of the chunk being read and copied.
struct BankLoaderView {
    uint32_t ulIdle, ulState, ulFailureState;
    int32_t lReadIndex, lCopyIndex;
    SND_tdst_Bank* pBank;
};
BankLoaderView ViewBankLoader();
// Called with (buffer index, bytes) for every chunk read and every chunk copied.
extern void (*g_pfnChunkRead)(int32_t buffer, uint32_t bytes);
extern void (*g_pfnChunkCopied)(int32_t buffer, uint32_t bytes);
int32_t BankManagerMode();
SND_tdst_BankSet* FindBankSet(const char* name);
uint32_t BankRequestCount();
void ResetBanksForTests();
}  // namespace snd
