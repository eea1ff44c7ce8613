/*
 * Runs the sound manager: it builds the output chain, starts and stops sounds, and queues calls to
 * be run later. Audio flows from the software voices into the mixer, through the master resampler
 * and on to the renderer. Each started sound has a record in the manager's linked list, and the
 * record's address is the handle callers get. Software records own a voice object connected to the
 * mixer, while the others hold a handle into the voice groups. Update and playing queries free the
 * record once its sound has ended, so a handle must not be used after they return 0.
 */
#include "sndmanager.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "../MixerSource.h"
#include "../PartVoices.h"
#include "../sndxdtool.h"
#include "../ToolVoices.h"
#include "../Renderers/RDSound3D/RDSound3D.h"
#include "../../sndldbin.h"
#include "../../sndmicro.h"
#include "../../sndpc.h"
#include "../../sndthrd.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr int32_t kErrorTheme = 32;

int32_t g_lOutputMode = 1;
// The mode last accepted by SND_fn_bSetOutputMode, kept apart from g_lOutputMode because the
// renderer may report another one than was asked for.
int32_t g_lRequestedMode = 1;
// Follows the output mode: 0 for mode 1 and 2 for mode 3.
int32_t g_lPanMode = 0;
// Set once the warning about a 3D sound without a microphone has been given, so that it is not
// repeated for each sound.
bool g_bMicroWarning = false;

SoundRenderer* Renderer() { return RDSound3D_gpoInstance; }

// ---------------------------------------------------------------- deferred calls

struct DeferredCall {
    DeferredCall* pNext;
    DeferredCall* pPrevious;
    void (*pfnFunction)(void*);
    void* pArgument;
};
// First-in, first-out list of calls. The flush edits it under the sound lock while the queue and
// cancel functions take no lock themselves, so their callers need to hold it.
struct DeferredQueue {
    DeferredCall* pFirst = nullptr;
    DeferredCall* pLast = nullptr;
    uint32_t ulCount = 0;
};
DeferredQueue g_Deferred;
// The number of queued calls, read by the renderer's tick before it waits for
// the sound lock.
std::atomic<uint32_t> g_ulDeferredCount{0};

// Takes a call out of the list without freeing it. A missing neighbour means the call was at that
// end, so the queue's own pointer moves instead. Both counts go down together, since the atomic
// one mirrors ulCount for readers without the lock.
void UnlinkCall(DeferredCall* c) {
    if (c->pPrevious) c->pPrevious->pNext = c->pNext;
    else g_Deferred.pFirst = c->pNext;
    if (c->pNext) c->pNext->pPrevious = c->pPrevious;
    else g_Deferred.pLast = c->pPrevious;
    --g_Deferred.ulCount;
    --g_ulDeferredCount;
}

// ---------------------------------------------------------------- instance records

SoundManager* Manager() { return SND_gpoManager; }

// Allocates a zeroed record and appends it to the manager's list, before any voice exists for it.
// A caller whose voice then fails must hand the record to SND_fn_vRemoveToolVoice. The manager
// must exist, as it is not checked here.
SND_tdst_ToolVoice* AddToolVoice(uint32_t software, uint32_t looping, uint32_t kind) {
    SoundManager* m = Manager();
    auto* r = static_cast<SND_tdst_ToolVoice*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_ToolVoice)));
    if (!r) {
        SND_fn_vDisplayError(SND_ERR_MEMORY, "Out of Memory!");
        return nullptr;
    }
    std::memset(r, 0, sizeof *r);
    // The kind selects the cast and the destroy function in DestroyVoiceObject, so it has to match
    // the class stored in pVoice: 2 for TransitionVoice, 1 for LoopingVoice, 0 for ToolVoice.
    r->ulKind = kind == 2 ? 2 : (looping ? 1 : 0);
    r->ulSoftware = software;
    // For software records this is a flag, 0 until the voice is built and then 1. For the others
    // it is the voice group handle, where -1 means none.
    r->hStarted = software ? 0 : -1;
    r->lMixerHandle = -1;
    r->pList = m;
    r->pPrevious = m->m_pLast;
    if (m->m_pLast) m->m_pLast->pNext = r;
    else m->m_pFirst = r;
    m->m_pLast = r;
    ++m->m_ulCount;
    return r;
}

// Destroys the voice object by its real class and clears pVoice, so a second call does nothing.
// The record stays in the list, and the mixer connection has to be dropped beforehand with
// DisconnectToolVoice.
void DestroyVoiceObject(SND_tdst_ToolVoice* r) {
    if (!r->pVoice) return;
    switch (r->ulKind) {
    case 1: {
        auto* v = static_cast<LoopingVoice*>(r->pVoice);
        SND_fn_vDestroyLoopingVoice(&v);
        break;
    }
    case 2: {
        auto* v = static_cast<TransitionVoice*>(r->pVoice);
        // Queued calls that carry this tag as their argument must not run once the transition is
        // gone.
        SND_fn_vCancelDeferredCalls(r->pTag);
        SND_fn_vDestroyTransitionVoice(&v);
        break;
    }
    default: {
        auto* v = static_cast<ToolVoice*>(r->pVoice);
        SND_fn_vDestroyToolVoice(&v);
        break;
    }
    }
    r->pVoice = nullptr;
}

// Plugs the voice's output into the mixer and keeps the mixer's handle for the later disconnect.
// False leaves the voice object alive, so the caller has to destroy it.
bool ConnectToolVoice(SND_tdst_ToolVoice* r) {
    SoundManager* m = Manager();
    if (!m->m_poMixer || !r->pVoice) return false;
    r->lMixerHandle = m->m_poMixer->Connect(r->pVoice->GetOutput());
    return r->lMixerHandle != -1;
}

// Resetting the handle to -1 makes a repeated call harmless, which the stop and end-of-sound paths
// rely on.
void DisconnectToolVoice(SND_tdst_ToolVoice* r) {
    SoundManager* m = Manager();
    if (m && m->m_poMixer && r->lMixerHandle != -1) m->m_poMixer->Disconnect(r->lMixerHandle);
    r->lMixerHandle = -1;
}

// A null resource is not a hard sample, so a transition without a next part passes this test.
bool IsHardSample(const SND_tdst_BinRes* r) {
    return r && r->ulType == SND_C_TYPE_SAMPLE && !r->stSample.ulSoftware;
}

// The format must take two integers, the resource and then the group. They are packed in lId as
// the low and high 16 bits: 0x00030007 is reported as resource 7 from the group 3. The cast to
// unsigned before the shift keeps a negative id from giving a negative group.
void ReportHardPart(const char* format, const SND_tdst_BinRes* r) {
    char text[256];
    std::snprintf(text, sizeof text, format, r->lId & 0xFFFF, static_cast<uint32_t>(r->lId) >> 16);
    SND_fn_vDisplayError(kErrorTheme, text);
}

}  // namespace

// ---------------------------------------------------------------- start and stop

int32_t SND_fn_lCreateManager(SoundManager** out, const SoundFormat* format, const RDSound3D_Settings* settings) {
    if (!settings || !out) return -1;
    auto* m = new (std::nothrow) SoundManager;
    if (!m) return -1;
    g_lOutputMode = g_lRequestedMode = 1;
    g_lPanMode = 0;
    // The voice groups reach the hardware voices through this table, so it has to be filled before
    // they are initialised with its address below.
    m->m_stHardOps = {&SND_fn_lHardPlay,     &SND_fn_bHardUpdate,      &SND_fn_vHardPause,    &SND_fn_lHardResume,
                      &SND_fn_vHardStop,     &SND_fn_lHardGetPosition, &SND_fn_bHardIsPlaying, &SND_fn_ulHardGroup};
    // The renderer is created inside, and the chain built behind it.
    RDSound3D* renderer = RDSound3D_gpoInstance;
    // Undoes a partial start from whichever step failed, and returns -1 so that callers can leave
    // with it directly. The stages go before the renderer they feed.
    auto fail = [&] {
        SND_fn_vDestroyStage(reinterpret_cast<AudioStage**>(&m->m_poMixer));
        SND_fn_vDestroyStage(reinterpret_cast<AudioStage**>(&m->m_poMasterResampler));
        if (renderer) RDSound3D_Destroy(&renderer);
        SND_fn_vFreeVoiceGroups(&m->m_stVoices);
        delete m;
        return -1;
    };
    // A renderer that already exists is reused, and only a missing one is created.
    if (!renderer && RDSound3D_Create(&renderer, format, settings) != 0) return fail();
    int32_t n = renderer->GetNbAudibleVoices();
    // Zero voices is only a warning: the setup goes on, and software voices do not draw on this
    // number.
    if (n == 0) SND_fn_vDisplayErrorEx(SND_ERR_WARNING, "Number of voices is set to \"0\" in your .ini file!", 3);
    if (!SND_fn_bInitVoicePriorityManagerOneGroup(&m->m_stVoices, &m->m_stHardOps, static_cast<uint32_t>(n)))
        return fail();
    m->m_ulRate = format->ulRate;
    // The mixer, the master resampler and later the software voices are all created with the
    // renderer's format, not the one passed in.
    renderer->GetFormat(&m->m_stFormat);
    if (SND_fn_lCreateResampler(&m->m_poMasterResampler, &m->m_stFormat) != 0) return fail();
    if (SND_fn_lCreateMixer(&m->m_poMixer, &m->m_stFormat) != 0) return fail();
    // The chain is linked from the output backwards: the renderer pulls in the master resampler,
    // which in turn takes the mixer as its input.
    m->m_lMasterHandle = renderer->Connect(m->m_poMasterResampler);
    if (m->m_lMasterHandle == -1 || m->m_poMasterResampler->Connect(m->m_poMixer) == -1) return fail();
    // The renderer's actual mode sets the pan mode, while the requested mode stays at 1 until
    // SND_fn_bSetOutputMode changes it.
    SND_fn_bApplyOutputMode(renderer->GetOutputMode());
    *out = m;
    return 0;
}

// Tears down in the reverse direction of the audio path. Stopping a voice goes through the global
// manager pointer, so SND_gpoManager must still refer to this manager during the loop, and the
// holder is cleared last. The loop ends because each stop removes the first record from the list.
void SND_fn_vDestroyManager(SoundManager** holder) {
    if (!holder || !*holder) return;
    SoundManager* m = *holder;
    while (m->m_pFirst) SND_fn_vStopToolVoice(m->m_pFirst);
    RDSound3D* renderer = RDSound3D_gpoInstance;
    // The renderer must let go of the master resampler before that stage is destroyed.
    if (renderer && m->m_lMasterHandle != -1) renderer->Disconnect(m->m_lMasterHandle);
    SND_fn_vDestroyStage(reinterpret_cast<AudioStage**>(&m->m_poMixer));
    SND_fn_vDestroyStage(reinterpret_cast<AudioStage**>(&m->m_poMasterResampler));
    if (renderer) RDSound3D_Destroy(&renderer);
    SND_fn_vFreeVoiceGroups(&m->m_stVoices);
    delete m;
    *holder = nullptr;
}

// Sizes the voice groups again from the renderer's current number of audible voices, then passes
// the event on. Needs both the manager and the renderer.
bool SND_fn_bOnProjectLoaded() {
    SoundManager* m = Manager();
    SoundRenderer* r = Renderer();
    if (!m || !r) return false;
    int32_t count = 0;
    r->GetVoicePools(&count);
    int32_t n = r->GetNbAudibleVoices();
    if (n == 0) SND_fn_vDisplayErrorEx(SND_ERR_WARNING, "Number of voices is set to \"0\" in your .ini file!", 3);
    uint32_t limit = 0xFFFFFFFFu;
    SND_fn_bSetVoiceGroups(&m->m_stVoices, static_cast<uint32_t>(n), &limit, 1);
    return r->OnProjectLoaded();
}

void SND_fn_vOnProjectUnloaded() {
    if (SoundRenderer* r = Renderer()) r->OnProjectUnloaded();
}

// Arbitration comes first, so that what it changes among the voices is already in place when the
// renderer synchronizes.
void SND_fn_vSynchroManager() {
    SoundManager* m = Manager();
    if (m) SND_fn_vArbitrateVoices(&m->m_stVoices);
    if (SoundRenderer* r = Renderer()) r->Synchronize();
}

// Applies the mode the renderer reports after the change, not the one asked for. If 3 is requested
// and the renderer answers 1, the pan mode becomes 0 while the requested mode is stored as 3. On
// failure the previous request is kept.
bool SND_fn_bSetOutputMode(int32_t mode) {
    SoundRenderer* r = Renderer();
    if (!r || !r->SetOutputMode(mode) || !SND_fn_bApplyOutputMode(r->GetOutputMode())) return false;
    g_lRequestedMode = mode;
    return true;
}

// Only modes 1 and 3 are accepted. Another value falls back to the settings of mode 1 and returns
// false, so the globals still hold a valid pair.
bool SND_fn_bApplyOutputMode(int32_t mode) {
    if (mode == 1) {
        g_lOutputMode = 1;
        g_lPanMode = 0;
        return true;
    }
    if (mode == 3) {
        g_lOutputMode = 3;
        g_lPanMode = 2;
        return true;
    }
    g_lOutputMode = 1;
    g_lPanMode = 0;
    return false;
}

int32_t SND_fn_lGetRequestedOutputMode() { return g_lRequestedMode; }
int32_t SND_fn_lGetPanMode() { return g_lPanMode; }

SndReal SND_fn_lGetRendererLatency() {
    SoundRenderer* r = Renderer();
    return r ? r->GetLatency() : 0;
}

// The decoders size their reads by it; without a renderer they read as far
// ahead as the renderer would ask.
SndReal SND_fn_lGetDecodeAheadTime() {
    SoundRenderer* r = Renderer();
    return r ? r->GetDecodeAheadTime() : SndRealFrom(0.4);
}

SoundRenderer* SND_fn_pGetManagerRenderer() { return Renderer(); }

void SND_fn_vSetRollOffManager(const SND_tdst_RollOff* roll_off) {
    if (SoundRenderer* r = Renderer()) r->SetDefaultRollOff(roll_off);
}
void SND_fn_vSetDopplerManager(SndReal factor) {
    if (SoundRenderer* r = Renderer()) r->SetDopplerFactor(factor);
}
void SND_fn_vActivateListenerManager(const void* record) {
    if (SoundRenderer* r = Renderer()) r->ActivateListener(static_cast<const SND_tdst_ListenerRecord*>(record));
}
void SND_fn_vSetListenerManager(const void* record) {
    if (SoundRenderer* r = Renderer()) r->SetListener(static_cast<const SND_tdst_ListenerRecord*>(record));
}
void SND_fn_vDeactivateListenerManager() {
    if (SoundRenderer* r = Renderer()) r->DeactivateListener();
}
bool SND_fn_bSetToolEffect(uint32_t id) {
    SoundRenderer* r = Renderer();
    if (!r) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "Cannot set effect until Renderer has been initialized.");
        return false;
    }
    r->SetReverb(id);
    return true;
}
bool SND_fn_bIsProjectSupported(const void* record) {
    SoundRenderer* r = Renderer();
    return r && r->IsProjectSupported(record);
}
bool SND_fn_bIsEaxCompatible() { return RDSound3D_gpoInstance && RDSound3D_gpoInstance->IsEaxCompatible(); }
bool SND_fn_bEnableEax(bool on) { return RDSound3D_gpoInstance && RDSound3D_gpoInstance->EnableEax(on); }

// ---------------------------------------------------------------- instances

intptr_t SND_fn_hPlayResource(SND_tdst_BinRes* res, const SND_tdst_SoundParams* params, int32_t priority) {
    SoundManager* m = Manager();
    if (!m || !res || !params) return -1;
    uint32_t looping = 0, software = 0;
    switch (res->ulType) {
    case SND_C_TYPE_SAMPLE:
        looping = res->stSample.ulLoop;
        // A streamed sample is mixed in software even when its own software flag is not set.
        software = res->stSample.ulSoftware || res->stSample.stDesc.ulStreamed ? 1 : 0;
        break;
    case SND_C_TYPE_MULTITRACK:
        looping = res->stMulti.ulLoop;
        software = 1;
        break;
    case SND_C_TYPE_SILENCE:
    case SND_C_TYPE_THEME: software = 1; break;
    default: break;
    }
    SND_tdst_ToolVoice* r = AddToolVoice(software, looping != 0, 0);
    if (!r) return -1;
    // The missing microphone is reported once and the sound is started all the same.
    if (!(params->ulFlags & SND_C_PARAM_2D) && SND_fn_lGetNumberOfMicrophones() == 0 && !g_bMicroWarning) {
        g_bMicroWarning = true;
        SND_fn_vDisplayError(SND_ERR_WARNING, "You are playing a 3D sound and there is no micro");
    }
    bool ok = false;
    if (software) {
        const SND_tdst_SampleDescriptor* d = SND_fn_pPartDescriptor(res);
        // Both creation functions answer 0 for success, despite the prefix of their names.
        if (looping && res->ulType != SND_C_TYPE_SILENCE) {
            LoopingVoice* v = nullptr;
            if (SND_fn_bCreateLoopingVoice(&v, d, &m->m_stFormat, res, params) == 0) r->pVoice = v;
        } else {
            ToolVoice* v = nullptr;
            if (SND_fn_bCreateToolVoice(&v, d, &m->m_stFormat, res, params) == 0) r->pVoice = v;
        }
        if (r->pVoice) {
            r->hStarted = 1;
            ok = ConnectToolVoice(r);
            // The voice was built but the mixer refused it. It has to go here, because removing
            // the record below does not destroy the object.
            if (!ok) DestroyVoiceObject(r);
        }
    } else {
        r->hStarted = SND_fn_hAddManagedVoice(&m->m_stVoices, res, params, priority);
        ok = r->hStarted != -1;
    }
    if (!ok) {
        SND_fn_vRemoveToolVoice(r);
        return -1;
    }
    return reinterpret_cast<intptr_t>(r);
}

// Only software voices keep their paused state in the record; for the others the voice groups
// handle it.
void SND_fn_vPauseToolVoice(SND_tdst_ToolVoice* r) {
    if (!r) return;
    if (!r->ulSoftware) {
        SND_fn_vPauseManagedVoice(&Manager()->m_stVoices, r->hStarted);
    } else if (r->pVoice) {
        r->pVoice->Pause();
        r->ulPaused = 1;
    }
}

void SND_fn_vResumeToolVoice(SND_tdst_ToolVoice* r) {
    if (!r) return;
    if (!r->ulSoftware) {
        SND_fn_lResumeManagedVoice(&Manager()->m_stVoices, r->hStarted);
    } else if (r->pVoice) {
        r->pVoice->Resume();
        r->ulPaused = 0;
    }
}

SndReal SND_fn_lGetToolVoicePosition(SND_tdst_ToolVoice* r) {
    if (!r) return SND_C_MINUS_ONE;
    if (!r->ulSoftware) return SND_fn_lGetManagedVoiceValue(&Manager()->m_stVoices, r->hStarted);
    return r->pVoice ? r->pVoice->GetPos() : SND_C_MINUS_ONE;
}

// This query also cleans up: when the sound has ended the record is freed, and the caller must
// drop its handle on a 0 answer.
int32_t SND_fn_bIsToolVoicePlaying(SND_tdst_ToolVoice* r) {
    if (!r) return 0;
    int32_t playing = !r->ulSoftware ? SND_fn_bIsManagedVoiceAlive(&Manager()->m_stVoices, r->hStarted)
                                     : SND_fn_bIsSoftVoicePlaying(r);
    if (!playing) SND_fn_vRemoveToolVoice(r);
    return playing;
}

// When the voice has ended, this disconnects and destroys it but keeps the record, which the
// callers here then remove. A later call finds pVoice null and simply answers 0.
int32_t SND_fn_bIsSoftVoicePlaying(SND_tdst_ToolVoice* r) {
    if (!r || !r->ulSoftware) return 0;
    if (r->hStarted && r->pVoice && !r->pVoice->IsEnded()) return 1;
    if (r->pVoice) {
        DisconnectToolVoice(r);
        if (r->hStarted) DestroyVoiceObject(r);
    }
    return 0;
}

// Passes new parameters to a living sound. As with the playing query, a 0 answer means the record
// has been freed.
int32_t SND_fn_bUpdateToolVoice(SND_tdst_ToolVoice* r, const SND_tdst_SoundParams* params) {
    if (!r) return 0;
    int32_t answer = 0;
    if (r->ulSoftware) {
        answer = SND_fn_bIsSoftVoicePlaying(r);
        if (answer) r->pVoice->SetParams(params);
    } else {
        answer = SND_fn_bUpdateManagedVoice(&Manager()->m_stVoices, r->hStarted, params);
    }
    if (!answer) SND_fn_vRemoveToolVoice(r);
    return answer;
}

// Releases the voice first and the record last, since the record holds the handles needed to do
// so.
void SND_fn_vStopToolVoice(SND_tdst_ToolVoice* r) {
    if (!r) return;
    if (!r->ulSoftware) {
        SND_fn_vRemoveManagedVoice(&Manager()->m_stVoices, r->hStarted);
    } else {
        DisconnectToolVoice(r);
        DestroyVoiceObject(r);
    }
    SND_fn_vRemoveToolVoice(r);
}

// Unlinks and frees the record only. The voice object, the mixer connection or the managed voice
// must be released before, as their handles are lost here.
void SND_fn_vRemoveToolVoice(SND_tdst_ToolVoice* r) {
    if (!r) return;
    SoundManager* m = static_cast<SoundManager*>(r->pList);
    if (m) {
        if (r->pPrevious) r->pPrevious->pNext = r->pNext;
        else m->m_pFirst = r->pNext;
        if (r->pNext) r->pNext->pPrevious = r->pPrevious;
        else m->m_pLast = r->pPrevious;
        --m->m_ulCount;
    }
    SND_fn_vFreeSnd(r);
}

// ---------------------------------------------------------------- transitions

intptr_t SND_fn_hPlayTransition(SND_tdst_BinRes* first, SND_tdst_BinRes* next, const SND_tdst_SoundParams* params,
                                int32_t, void* tag) {
    SoundManager* m = Manager();
    if (!m || !first) return -1;
    if (IsHardSample(first)) {
        ReportHardPart("Theme only support resource part using tool software mixing, hardware resources are not "
                       "supported.(resource %d from the group %d)",
                       first);
        return -1;
    }
    if (IsHardSample(next)) {
        ReportHardPart("Theme only support resource part using tool software mixing, hardware resources are not "
                       "supported. (resource %d from the group %d)",
                       next);
        return -1;
    }
    SND_tdst_ToolVoice* r = AddToolVoice(1, 0, 2);
    if (!r) return -1;
    TransitionVoice* v = nullptr;
    if (SND_fn_bCreateTransitionVoice(&v, &m->m_stFormat, first, next, params) == 0) {
        v->SetOwnerHandle(tag);
        // The tag is stored before connecting, so that if the mixer refuses the voice,
        // DestroyVoiceObject cancels the calls that belong to it.
        r->pTag = tag;
        r->pVoice = v;
        r->hStarted = 1;
        if (ConnectToolVoice(r)) return reinterpret_cast<intptr_t>(r);
        DestroyVoiceObject(r);
    }
    SND_fn_vRemoveToolVoice(r);
    return -1;
}

// Hands a further part to the running transition and returns the voice's answer. A hard sample is
// refused with 0 and leaves the transition as it was.
int32_t SND_fn_bSetTransitionNext(SND_tdst_ToolVoice* r, SND_tdst_BinRes* next) {
    if (!r) return SND_C_MINUS_ONE;
    if (IsHardSample(next)) {
        ReportHardPart("Theme only support resource part using tool software mixing, hardware resources are not "
                       "supported. (resource %d from the group %d)",
                       next);
        return 0;
    }
    auto* v = static_cast<TransitionVoice*>(r->pVoice);
    return v ? v->AddPart(next) : 0;
}

// Returns 1 while the transition lives. Once it has ended, it is taken down completely and the
// handle is no longer valid.
int32_t SND_fn_bUpdateTransition(SND_tdst_ToolVoice* r, const SND_tdst_SoundParams* params) {
    if (!r) return 0;
    if (r->pVoice && !r->pVoice->IsEnded()) {
        r->pVoice->SetParams(params);
        return 1;
    }
    // DestroyVoiceObject returns early without a voice object, so the queued calls are cancelled
    // here to cover that case too.
    SND_fn_vCancelDeferredCalls(r->pTag);
    DisconnectToolVoice(r);
    DestroyVoiceObject(r);
    SND_fn_vRemoveToolVoice(r);
    return 0;
}

void SND_fn_vStopManagerTransition(SND_tdst_ToolVoice* r) {
    if (!r) return;
    SND_fn_vCancelDeferredCalls(r->pTag);
    DisconnectToolVoice(r);
    DestroyVoiceObject(r);
    SND_fn_vRemoveToolVoice(r);
}

SndReal SND_fn_lGetSoftVoicePosition(SND_tdst_ToolVoice* r) {
    return r && r->pVoice ? r->pVoice->GetPos() : SND_C_MINUS_ONE;
}
// Unlike SND_fn_vPauseToolVoice, this leaves ulPaused alone.
void SND_fn_vPauseSoftVoice(SND_tdst_ToolVoice* r) {
    if (r && r->pVoice) r->pVoice->Pause();
}
void SND_fn_vResumeSoftVoice(SND_tdst_ToolVoice* r) {
    if (r && r->pVoice) r->pVoice->Resume();
}

// Stores one value of a channel's table, then passes it to the software voices of the manager. The
// stored copy is what SND_fn_rGetMttChannelValue reads later, even if no voice was playing at the
// time.
void SND_fn_vSetChannelValue(SndReal value, SndReal b, uint32_t c, int32_t index, uint32_t channel_key) {
    SoundManager* m = Manager();
    SND_tdst_MttChannel* channel = SND_fn_pGetMttChannel(channel_key);
    if (!m || !channel || index < 0 || index > 255) return;
    // The channel's state words: {engine address of the value table, entries}.
    uint32_t count = channel->aul_State[1];
    auto* table = static_cast<SndReal*>(channel->aul_State[0] ? plat::FromEngineAddress(channel->aul_State[0]) : nullptr);
    // The table grows to just fit the index. With 3 entries and index 5, a table of 6 is
    // allocated, entries 0 to 2 are copied, 3 to 5 start at 0, and entry 5 then takes the value.
    // If the allocation fails, the old table stays and the voices are not told.
    if (static_cast<uint32_t>(index) >= count) {
        auto* grown = static_cast<SndReal*>(SND_fn_pvMallocSnd((static_cast<uint32_t>(index) + 1) * sizeof(SndReal)));
        if (!grown) return;
        for (uint32_t i = 0; i <= static_cast<uint32_t>(index); ++i) grown[i] = i < count ? table[i] : 0;
        SND_fn_vFreeSnd(table);
        table = grown;
        // The address and the count are updated together, because readers check the index against
        // the count before they follow the address.
        channel->aul_State[0] = plat::ToEngineAddress(table);
        channel->aul_State[1] = static_cast<uint32_t>(index) + 1;
    }
    table[index] = value;
    for (SND_tdst_ToolVoice* r = m->m_pFirst; r; r = r->pNext) {
        if (r->ulSoftware && r->pVoice) r->pVoice->FadeTrack(value, b, c, static_cast<uint32_t>(index), channel_key);
    }
}

// A value that was never set reads as 0, as does an unknown channel or an index past the table.
SndReal SND_fn_rGetMttChannelValue(uint32_t channel_key, uint32_t index) {
    const SND_tdst_MttChannel* channel = SND_fn_pGetMttChannel(channel_key);
    if (!channel || index >= channel->aul_State[1] || !channel->aul_State[0]) return 0;
    return static_cast<const SndReal*>(plat::FromEngineAddress(channel->aul_State[0]))[index];
}

void SND_fn_vBroadcastVoiceParam(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    SoundManager* m = Manager();
    if (!m) return;
    for (SND_tdst_ToolVoice* r = m->m_pFirst; r; r = r->pNext) {
        if (r->ulSoftware && r->pVoice)
            r->pVoice->FadeTrackLevel(static_cast<SndReal>(a), static_cast<SndReal>(b), c, d, e);
    }
}

// ---------------------------------------------------------------- resource helpers

int32_t SND_fn_bUnloadResourceByType(SND_tdst_BinRes* r) {
    if (!r) return 1;
    switch (r->ulType) {
    case SND_C_TYPE_SAMPLE: {
        // The renderer must see the sample before pData and the type are cleared.
        int32_t answer = RDSound3D_gpoInstance ? RDSound3D_gpoInstance->UnloadResource(r, 0) : 0;
        r->stSample.stDesc.pData = nullptr;
        r->ulType = 0;
        return answer;
    }
    case SND_C_TYPE_MULTITRACK:
        r->stMulti.ulTrackCount = 0;
        r->ulType = 0;
        return 0;
    case SND_C_TYPE_SILENCE: r->ulType = 0; return 0;
    default: return 1;
    }
}

// Adds bits to the caller's flags without clearing them, so they should be initialised first. A
// sample in memory gives 4, a streamed one gives 1 if it is software and 2 if not; a multitrack
// gives 1 when streamed and 4 otherwise.
void SND_fn_pGetResourceFlags(const SND_tdst_BinRes* r, uint32_t* flags) {
    if (!r || !flags) return;
    if (!r->ulLoaded) {
        char text[96];
        std::snprintf(text, sizeof text, "The resource %d is not currently loaded in the project", r->lId);
        SND_fn_vDisplayError(SND_ERR_NOT_LOADED, text);
        *flags |= 80000000u;
        return;
    }
    if (r->ulType == SND_C_TYPE_SAMPLE) {
        if (r->stSample.stDesc.ulStreamed) *flags |= r->stSample.ulSoftware ? 1u : 2u;
        else *flags |= 4u;
    } else if (r->ulType == SND_C_TYPE_MULTITRACK) {
        *flags |= r->stMulti.stDesc.ulStreamed ? 1u : 4u;
    }
}

int32_t SND_fn_bIsLoopingResource(const SND_tdst_BinRes* r) {
    if (!r) return 0;
    if (r->ulType == SND_C_TYPE_SAMPLE) return static_cast<int32_t>(r->stSample.ulLoop);
    if (r->ulType == SND_C_TYPE_MULTITRACK) return static_cast<int32_t>(r->stMulti.ulLoop);
    return 0;
}

// ---------------------------------------------------------------- deferred calls

void SND_fn_vQueueDeferredCall(void (*function)(void*), void* argument) {
    auto* c = static_cast<DeferredCall*>(SND_fn_pvMallocSnd(sizeof(DeferredCall)));
    if (!c) return;
    *c = {nullptr, g_Deferred.pLast, function, argument};
    if (g_Deferred.pLast) g_Deferred.pLast->pNext = c;
    else g_Deferred.pFirst = c;
    g_Deferred.pLast = c;
    ++g_Deferred.ulCount;
    ++g_ulDeferredCount;
}

// Removes every queued call with this argument, whatever its function. The next pointer is read
// first, because the call may be freed in the loop.
void SND_fn_vCancelDeferredCalls(void* argument) {
    for (DeferredCall* c = g_Deferred.pFirst; c;) {
        DeferredCall* next = c->pNext;
        if (c->pArgument == argument) {
            UnlinkCall(c);
            SND_fn_vFreeSnd(c);
        }
        c = next;
    }
}

// Runs the queued calls under the sound lock. An empty queue is noticed from the atomic count,
// without touching the lock. While another thread holds it, this retries every 200 microseconds or
// so until keep_waiting answers false; with no such function it waits as long as needed. Giving up
// leaves the queue intact.
void SND_fn_vFlushDeferredCalls(bool (*keep_waiting)()) {
    if (g_ulDeferredCount.load() == 0) return;
    while (!snd::TryEnterCriticalSectionThreadSnd()) {
        if (keep_waiting && !keep_waiting()) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The call is unlinked and freed before its function runs, so the function may itself queue or
    // cancel calls. The head is read again each time, so a call queued meanwhile runs in this same
    // pass.
    while (DeferredCall* c = g_Deferred.pFirst) {
        UnlinkCall(c);
        void (*f)(void*) = c->pfnFunction;
        void* a = c->pArgument;
        SND_fn_vFreeSnd(c);
        f(a);
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

uint32_t SND_fn_ulDeferredCallCount() { return g_ulDeferredCount.load(); }

namespace snd {
// Drops the queued calls without running them and puts the file's globals back to their starting
// values. The manager and the renderer are not touched.
void ResetManagerForTests() {
    while (DeferredCall* c = g_Deferred.pFirst) {
        UnlinkCall(c);
        SND_fn_vFreeSnd(c);
    }
    g_lOutputMode = g_lRequestedMode = 1;
    g_lPanMode = 0;
    g_bMicroWarning = false;
}
bool MicroWarningGiven() { return g_bMicroWarning; }
}  // namespace snd
