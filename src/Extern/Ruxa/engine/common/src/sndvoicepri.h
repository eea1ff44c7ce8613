#pragma once
// The audible-voice manager, which gives the renderer's limited voices to the
// most important of the voices asked for (priority, then loudness, then age)
// and keeps the others waiting silent; and the renderer's list of released
// sound buffers kept as a cache. Callers hold the tool lock.

#include <cstdint>

#include "sndparams.h"

namespace plat::audio {
class SoundBuffer;
}

struct SND_tdst_BinRes;

// The renderer's operations, in table order, and the optional group function.
struct SND_tdst_VoiceOperations {
    int32_t (*pfn_lStart)(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority);
    int32_t (*pfn_bUpdate)(int32_t voice, const SND_tdst_SoundParams* params);  // 0: ended
    void (*pfn_vPause)(int32_t voice);
    int32_t (*pfn_lResume)(int32_t voice);
    void (*pfn_vStop)(int32_t voice);
    SndReal (*pfn_rValue)(int32_t voice);
    int32_t (*pfn_bStillPlaying)(int32_t voice);  // 0: ended
    uint32_t (*pfn_ulGroup)(SND_tdst_BinRes* resource);  // may be null
};

struct SND_tdst_VoiceGroup {
    uint32_t ulLimit;
    uint32_t ulUsed;
};

struct SND_tdst_ManagedVoice {
    uint32_t ulCost;
    int32_t lVoice;  // -1: silent, waiting
    SndReal rLoudness;
    int32_t lPriority;
    uint32_t ulSequence;
    SND_tdst_BinRes* pResource;
    SND_tdst_SoundParams stParams;
    uint32_t ulGroup;
    uint32_t ulPaused;
    uint32_t ulDead;
    SND_tdst_ManagedVoice* pNext;
    SND_tdst_ManagedVoice* pPrevious;
    void* pList;
};

struct SND_tdst_VoicePriorityManager {
    uint32_t ulReady;
    SND_tdst_ManagedVoice* pFirst;
    SND_tdst_ManagedVoice* pLast;
    uint32_t ulCount;
    uint32_t ulSequence;
    uint32_t ulBudget;
    SND_tdst_VoiceOperations stOps;
    SND_tdst_VoiceGroup* pGroups;
    uint32_t ulGroupCount;
};

// A managed voice handle is the entry; -1 for none.
using SND_tdhManagedVoice = intptr_t;

bool SND_fn_bInitVoicePriorityManager(SND_tdst_VoicePriorityManager* m, const SND_tdst_VoiceOperations* ops,
                                      uint32_t budget, const uint32_t* limits, uint32_t count);
bool SND_fn_bInitVoicePriorityManagerOneGroup(SND_tdst_VoicePriorityManager* m,
                                              const SND_tdst_VoiceOperations* ops, uint32_t budget);
bool SND_fn_bSetVoiceGroups(SND_tdst_VoicePriorityManager* m, uint32_t budget, const uint32_t* limits,
                            uint32_t count);
void SND_fn_vFreeVoiceGroups(SND_tdst_VoicePriorityManager* m);
SND_tdhManagedVoice SND_fn_hAddManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdst_BinRes* resource,
                                            const SND_tdst_SoundParams* params, int32_t priority);
bool SND_fn_bUpdateManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice v,
                                const SND_tdst_SoundParams* params);
bool SND_fn_bIsManagedVoiceAlive(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice v);
void SND_fn_vRemoveManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice v);
void SND_fn_vPauseManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice v);
int32_t SND_fn_lResumeManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice v);
SndReal SND_fn_lGetManagedVoiceValue(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice v);
void SND_fn_vArbitrateVoices(SND_tdst_VoicePriorityManager* m);
void SND_fn_vSortManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdst_ManagedVoice* v);

// Two record initialisers of the tool layer.
void SND_fn_vInitSevenWords(uint32_t* record, uint32_t a, uint32_t b, uint32_t c, uint32_t object, uint32_t value,
                            uint32_t value2);
void SND_fn_vClearNineWords(uint32_t* record);

// ---------------------------------------------------------------- buffer cache

struct SND_tdst_CachedBuffer {
    uint32_t ulInUse;
    uint32_t ulPreallocated;
    uint32_t ulSize;
    uint32_t ulTag;
    uintptr_t ulKey;
    plat::audio::SoundBuffer* apObjects[2];
};

struct SND_tdst_CacheNode {
    SND_tdst_CacheNode* pNext;
    SND_tdst_CacheNode* pPrevious;
    SND_tdst_CachedBuffer* pBuffer;
};

struct SND_tdst_BufferCache {
    uint32_t ulActive;
    uint32_t ulCapacity;
    uint32_t ulUsed;
    SND_tdst_CacheNode* pFirst;  // newest first
    SND_tdst_CacheNode* pLast;
    uint32_t ulCount;
};

void SND_fn_vInitBufferCache(SND_tdst_BufferCache* cache, uint32_t capacity);
bool SND_fn_bBufferFitsCache(const SND_tdst_BufferCache* cache, const SND_tdst_CachedBuffer* buffer);
void SND_fn_vCacheInsertByTag(SND_tdst_BufferCache* cache, SND_tdst_CachedBuffer* buffer);
SND_tdst_CachedBuffer* SND_fn_pCacheTakeOldest(SND_tdst_BufferCache* cache);
SND_tdst_CachedBuffer* SND_fn_pCacheTakeByKey(SND_tdst_BufferCache* cache, uintptr_t key);
// Unlinks every node (the buffers stay with the caller's cleanup).
void SND_fn_vEmptyBufferCache(SND_tdst_BufferCache* cache);
void SND_fn_vEnableBufferCache(SND_tdst_BufferCache* cache, bool on);
void SND_fn_vStopCachedBuffer(SND_tdst_CachedBuffer* buffer);
void SND_fn_vDestroyCachedBuffer(SND_tdst_CachedBuffer* buffer);
