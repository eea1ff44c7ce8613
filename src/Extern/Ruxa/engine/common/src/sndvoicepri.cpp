/*
 * Shares a fixed budget of renderer voices among more requests than fit, and keeps a tag-ordered
 * list of sound buffers for reuse. Requests sit in one list sorted by priority, loudness and
 * sequence; adding one arbitrates at once, while an update moves it and leaves arbitration to the
 * caller. Looping sounds that lose out wait silent; others are marked dead but stay allocated
 * while their owner holds a handle. The buffer list owns its nodes and hands the buffers back to
 * the caller.
 */
#include "sndvoicepri.h"

#include <cstring>

#include "ToolArch/sndxdtool.h"
#include "Platform/Audio/AudioDevice.h"
#include "sndmicro.h"
#include "sndpc.h"

namespace {

constexpr SndReal kInaudible = -48 * SND_C_ONE;  // at or below: no renderer voice
// Renumbering by a fixed drop keeps the order: 0x0FFFFFFF becomes 0x07FFFFFF and the next voice
// gets 0x8000000, just above it. Entries at or below the drop all become 0 and lose their age
// order among themselves.
constexpr uint32_t kSequenceLimit = 0x0FFFFFFF;
constexpr uint32_t kSequenceDrop = 0x8000000;

SND_tdst_ManagedVoice* AsVoice(SND_tdhManagedVoice h) {
    return h == -1 || h == 0 ? nullptr : reinterpret_cast<SND_tdst_ManagedVoice*>(h);
}

void Unlink(SND_tdst_VoicePriorityManager* m, SND_tdst_ManagedVoice* v) {
    if (v->pPrevious) v->pPrevious->pNext = v->pNext;
    else m->pFirst = v->pNext;
    if (v->pNext) v->pNext->pPrevious = v->pPrevious;
    else m->pLast = v->pPrevious;
    v->pNext = v->pPrevious = nullptr;
    --m->ulCount;
}

void LinkBefore(SND_tdst_VoicePriorityManager* m, SND_tdst_ManagedVoice* v, SND_tdst_ManagedVoice* at) {
    v->pList = m;
    ++m->ulCount;
    if (!at) {
        v->pPrevious = m->pLast;
        v->pNext = nullptr;
        if (m->pLast) m->pLast->pNext = v;
        else m->pFirst = v;
        m->pLast = v;
        return;
    }
    v->pNext = at;
    v->pPrevious = at->pPrevious;
    if (at->pPrevious) at->pPrevious->pNext = v;
    else m->pFirst = v;
    at->pPrevious = v;
}

// Does not stop the renderer voice; callers stop it first or know that it has ended.
void Free(SND_tdst_VoicePriorityManager* m, SND_tdst_ManagedVoice* v) {
    Unlink(m, v);
    SND_fn_vFreeSnd(v);
}

// A looping sound may lose its renderer voice and get one later; any other is marked dead when it
// does not fit.
bool CanWait(SND_tdst_ManagedVoice* v) { return SND_fn_lIsSampleLoopingTool(v->pResource) != 0; }

// A group number past the table gives null, which leaves the voice bound by the overall budget
// alone.
SND_tdst_VoiceGroup* GroupOf(SND_tdst_VoicePriorityManager* m, SND_tdst_ManagedVoice* v) {
    return v->ulGroup < m->ulGroupCount ? &m->pGroups[v->ulGroup] : nullptr;
}

}  // namespace

bool SND_fn_bInitVoicePriorityManager(SND_tdst_VoicePriorityManager* m, const SND_tdst_VoiceOperations* ops,
                                      uint32_t budget, const uint32_t* limits, uint32_t count) {
    if (!m || !ops || !ops->pfn_lStart || !ops->pfn_bUpdate || !ops->pfn_vPause || !ops->pfn_lResume ||
        !ops->pfn_vStop || !ops->pfn_rValue || !ops->pfn_bStillPlaying)
        return false;
    // Cleared before the groups are set, because SND_fn_bSetVoiceGroups frees pGroups and refuses
    // to run unless ulCount is 0.
    std::memset(m, 0, sizeof *m);
    m->stOps = *ops;
    if (!SND_fn_bSetVoiceGroups(m, budget, limits, count)) return false;
    m->ulReady = 1;
    return true;
}

bool SND_fn_bInitVoicePriorityManagerOneGroup(SND_tdst_VoicePriorityManager* m,
                                              const SND_tdst_VoiceOperations* ops, uint32_t budget) {
    return SND_fn_bInitVoicePriorityManager(m, ops, budget, &budget, 1);
}

bool SND_fn_bSetVoiceGroups(SND_tdst_VoicePriorityManager* m, uint32_t budget, const uint32_t* limits,
                            uint32_t count) {
    // Refused while voices are listed, as their ulGroup values index the table about to be
    // replaced. If the allocation below fails, the old table is already gone and the old budget
    // remains.
    if (!m || m->ulCount != 0) return false;
    SND_fn_vFreeVoiceGroups(m);
    if (count && limits) {
        m->pGroups = static_cast<SND_tdst_VoiceGroup*>(SND_fn_pvMallocSnd(count * sizeof(SND_tdst_VoiceGroup)));
        if (!m->pGroups) return false;
        for (uint32_t i = 0; i < count; ++i) m->pGroups[i] = {limits[i], 0};
        m->ulGroupCount = count;
    }
    m->ulBudget = budget;
    return true;
}

void SND_fn_vFreeVoiceGroups(SND_tdst_VoicePriorityManager* m) {
    if (!m) return;
    SND_fn_vFreeSnd(m->pGroups);
    m->pGroups = nullptr;
    m->ulGroupCount = 0;
}

void SND_fn_vSortManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdst_ManagedVoice* v) {
    Unlink(m, v);
    SND_tdst_ManagedVoice* at = m->pFirst;
    for (; at; at = at->pNext) {
        if (at->lPriority < v->lPriority) break;
        if (at->lPriority == v->lPriority && at->rLoudness < v->rLoudness) break;
        if (at->lPriority == v->lPriority && at->rLoudness == v->rLoudness && at->ulSequence < v->ulSequence) break;
    }
    LinkBefore(m, v, at);
}

SND_tdhManagedVoice SND_fn_hAddManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdst_BinRes* resource,
                                            const SND_tdst_SoundParams* params, int32_t priority) {
    if (!m || !params) return -1;
    auto* v = static_cast<SND_tdst_ManagedVoice*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_ManagedVoice)));
    if (!v) return -1;
    std::memset(v, 0, sizeof *v);
    // Linked at the tail so that the later sort has something to unlink; the real place is found
    // once priority, loudness and sequence are set.
    LinkBefore(m, v, nullptr);
    v->lVoice = -1;
    v->ulCost = static_cast<uint32_t>(SND_fn_bResourceToolTrue(resource));
    v->rLoudness = SND_fn_rGetNormeSxd(params);
    if (m->ulSequence > kSequenceLimit) {
        for (SND_tdst_ManagedVoice* p = m->pFirst; p; p = p->pNext)
            p->ulSequence = p->ulSequence > kSequenceDrop ? p->ulSequence - kSequenceDrop : 0;
        m->ulSequence = kSequenceDrop;
    }
    v->ulSequence = m->ulSequence++;
    v->lPriority = priority;
    v->pResource = resource;
    v->stParams = *params;
    v->ulGroup = m->stOps.pfn_ulGroup ? m->stOps.pfn_ulGroup(resource) : 0;
    SND_fn_vSortManagedVoice(m, v);
    SND_fn_vArbitrateVoices(m);
    // A sound that cannot wait has no use for a later voice. If arbitration marked it dead, it is
    // freed before the caller sees a handle; if the second pass stopped short of it, it is marked
    // here and freed by the caller's next update or alive test.
    if (v->lVoice == -1 && !CanWait(v)) {
        if (v->ulDead) {
            Free(m, v);
            return -1;
        }
        v->ulDead = 1;
    }
    return reinterpret_cast<SND_tdhManagedVoice>(v);
}

// Works in two passes so that voices are given up before new ones start. With a budget of 2 and
// three entries of cost 1, the first silent and the others playing, the first pass counts two and
// stops the third; the second pass then starts the first. Dead entries stay linked, as their
// owners still hold the handles.
void SND_fn_vArbitrateVoices(SND_tdst_VoicePriorityManager* m) {
    if (!m) return;
    for (uint32_t g = 0; g < m->ulGroupCount; ++g) m->pGroups[g].ulUsed = 0;
    uint32_t total = 0;
    for (SND_tdst_ManagedVoice* v = m->pFirst; v; v = v->pNext) {
        if (v->ulDead) continue;
        SND_tdst_VoiceGroup* g = GroupOf(m, v);
        bool over = total + v->ulCost > m->ulBudget || (g && g->ulUsed + v->ulCost > g->ulLimit) ||
                    v->rLoudness <= kInaudible;
        if (over) {
            if (v->lVoice != -1) {
                m->stOps.pfn_vStop(v->lVoice);
                v->lVoice = -1;
            }
            if (!CanWait(v)) v->ulDead = 1;
        } else {
            if (g) g->ulUsed += v->ulCost;
            total += v->ulCost;
        }
    }
    for (uint32_t g = 0; g < m->ulGroupCount; ++g) m->pGroups[g].ulUsed = 0;
    total = 0;
    for (SND_tdst_ManagedVoice* v = m->pFirst; v; v = v->pNext) {
        if (v->ulDead) continue;
        // The first entry over the whole budget ends the pass; one over its group limit is merely
        // skipped, because later entries may belong to other groups.
        if (total + v->ulCost > m->ulBudget) break;
        SND_tdst_VoiceGroup* g = GroupOf(m, v);
        if ((g && g->ulUsed + v->ulCost > g->ulLimit) || v->rLoudness <= kInaudible) continue;
        if (v->lVoice == -1 && !v->ulPaused) {
            v->lVoice = m->stOps.pfn_lStart(v->pResource, &v->stParams, v->lPriority);
            // A refused start kills even a looping entry, so it is not tried again.
            if (v->lVoice == -1) {
                v->ulDead = 1;
                continue;
            }
        }
        if (v->lVoice != -1) {
            if (g) g->ulUsed += v->ulCost;
            total += v->ulCost;
        }
    }
}

// Stores the new parameters and re-sorts, but starting and stopping voices waits for the next
// SND_fn_vArbitrateVoices. When an ended or dead voice gives false, the entry has been freed and
// the handle must be dropped.
bool SND_fn_bUpdateManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice h,
                                const SND_tdst_SoundParams* params) {
    SND_tdst_ManagedVoice* v = AsVoice(h);
    if (!m || !v || !params) return false;
    if (!v->ulDead && (v->lVoice == -1 || m->stOps.pfn_bUpdate(v->lVoice, params))) {
        v->stParams = *params;
        v->rLoudness = SND_fn_rGetNormeSxd(params);
        SND_fn_vSortManagedVoice(m, v);
        return true;
    }
    v->lVoice = -1;
    Free(m, v);
    return false;
}

// Not a pure query: a dead or ended voice is freed here and its handle becomes invalid. A silent
// waiting voice counts as alive.
bool SND_fn_bIsManagedVoiceAlive(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice h) {
    SND_tdst_ManagedVoice* v = AsVoice(h);
    if (!m || !v) return false;
    if (!v->ulDead && (v->lVoice == -1 || m->stOps.pfn_bStillPlaying(v->lVoice))) return true;
    v->lVoice = -1;
    Free(m, v);
    return false;
}

void SND_fn_vRemoveManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice h) {
    SND_tdst_ManagedVoice* v = AsVoice(h);
    if (!m || !v) return;
    if (v->lVoice != -1) m->stOps.pfn_vStop(v->lVoice);
    Free(m, v);
}

void SND_fn_vPauseManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice h) {
    SND_tdst_ManagedVoice* v = AsVoice(h);
    if (!m || !v) return;
    // A playing entry keeps its renderer voice and its share of the budget while paused; the flag
    // keeps a silent one from being started.
    v->ulPaused = 1;
    if (v->lVoice != -1) m->stOps.pfn_vPause(v->lVoice);
}

// For a silent entry this clears the flag and returns -1; the next arbitration may start it.
int32_t SND_fn_lResumeManagedVoice(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice h) {
    SND_tdst_ManagedVoice* v = AsVoice(h);
    if (!m || !v) return -1;
    v->ulPaused = 0;
    return v->lVoice != -1 ? m->stOps.pfn_lResume(v->lVoice) : -1;
}

SndReal SND_fn_lGetManagedVoiceValue(SND_tdst_VoicePriorityManager* m, SND_tdhManagedVoice h) {
    SND_tdst_ManagedVoice* v = AsVoice(h);
    if (!m || !v || v->lVoice == -1) return SND_C_MINUS_ONE;
    return m->stOps.pfn_rValue(v->lVoice);
}

void SND_fn_vInitSevenWords(uint32_t* r, uint32_t a, uint32_t b, uint32_t c, uint32_t object, uint32_t value,
                            uint32_t value2) {
    r[0] = 0;
    r[1] = a;
    r[2] = b + c;
    r[3] = 0;
    r[4] = object;
    r[5] = value;
    r[6] = value2;
}

void SND_fn_vClearNineWords(uint32_t* r) { std::memset(r, 0, 9 * sizeof(uint32_t)); }

// ---------------------------------------------------------------- buffer cache

namespace {
void UnlinkNode(SND_tdst_BufferCache* c, SND_tdst_CacheNode* n) {
    if (n->pPrevious) n->pPrevious->pNext = n->pNext;
    else c->pFirst = n->pNext;
    if (n->pNext) n->pNext->pPrevious = n->pPrevious;
    else c->pLast = n->pPrevious;
    --c->ulCount;
    // The size is read through the buffer, so a listed buffer must stay allocated with an
    // unchanged ulSize, or ulUsed drifts.
    c->ulUsed -= n->pBuffer->ulSize;
}

SND_tdst_CachedBuffer* TakeNode(SND_tdst_BufferCache* c, SND_tdst_CacheNode* n) {
    SND_tdst_CachedBuffer* b = n->pBuffer;
    UnlinkNode(c, n);
    SND_fn_vFreeSnd(n);
    return b;
}
}  // namespace

void SND_fn_vInitBufferCache(SND_tdst_BufferCache* cache, uint32_t capacity) {
    std::memset(cache, 0, sizeof *cache);
    cache->ulActive = 1;
    cache->ulCapacity = capacity;
}

// One buffer may take at most half the capacity: with 1000, a size of 500 fits and 501 does not.
// The space already used is not looked at.
bool SND_fn_bBufferFitsCache(const SND_tdst_BufferCache* cache, const SND_tdst_CachedBuffer* buffer) {
    return cache && buffer && cache->ulActive && cache->ulCapacity / 2 >= buffer->ulSize;
}

// Tags fall from head to tail, and a new buffer goes before those with an equal tag: 7 into 9, 7,
// 4 lands right after 9. Capacity is not checked, so making room is up to the caller; a failed
// allocation leaves the buffer uncached without a sign.
void SND_fn_vCacheInsertByTag(SND_tdst_BufferCache* cache, SND_tdst_CachedBuffer* buffer) {
    auto* n = static_cast<SND_tdst_CacheNode*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_CacheNode)));
    if (!n) return;
    n->pBuffer = buffer;
    SND_tdst_CacheNode* at = cache->pFirst;
    while (at && at->pBuffer->ulTag > buffer->ulTag) at = at->pNext;
    n->pNext = at;
    n->pPrevious = at ? at->pPrevious : cache->pLast;
    if (n->pPrevious) n->pPrevious->pNext = n;
    else cache->pFirst = n;
    if (at) at->pPrevious = n;
    else cache->pLast = n;
    ++cache->ulCount;
    cache->ulUsed += buffer->ulSize;
}

// The tail holds the lowest tag. The node is freed and the buffer passes to the caller.
SND_tdst_CachedBuffer* SND_fn_pCacheTakeOldest(SND_tdst_BufferCache* cache) {
    if (!cache || !cache->ulActive || !cache->pLast) return nullptr;
    return TakeNode(cache, cache->pLast);
}

SND_tdst_CachedBuffer* SND_fn_pCacheTakeByKey(SND_tdst_BufferCache* cache, uintptr_t key) {
    if (!cache || !cache->ulActive) return nullptr;
    for (SND_tdst_CacheNode* n = cache->pFirst; n; n = n->pNext) {
        if (n->pBuffer->ulKey == key) return TakeNode(cache, n);
    }
    return nullptr;
}

void SND_fn_vEmptyBufferCache(SND_tdst_BufferCache* cache) {
    while (cache && cache->pFirst) TakeNode(cache, cache->pFirst);
}

// Switching off keeps the listed buffers; the two take calls return null until it is on again.
void SND_fn_vEnableBufferCache(SND_tdst_BufferCache* cache, bool on) {
    if (cache) cache->ulActive = on ? 1 : 0;
}

void SND_fn_vStopCachedBuffer(SND_tdst_CachedBuffer* buffer) {
    for (plat::audio::SoundBuffer* b : buffer->apObjects) {
        if (b) b->Stop();
    }
}

void SND_fn_vDestroyCachedBuffer(SND_tdst_CachedBuffer* buffer) {
    // Taken by reference so that the pointers are cleared in the record and a second call releases
    // nothing.
    for (plat::audio::SoundBuffer*& b : buffer->apObjects) {
        if (b) b->Release();
        b = nullptr;
    }
}
