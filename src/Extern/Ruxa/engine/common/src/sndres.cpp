/*
 * Loads sound resources and plays them through a fixed table of voice slots, sending each
 * operation to the code for the resource's type. A play call takes a slot, starts the voice and
 * hands out the slot's address as the voice handle; later calls turn the handle back into the slot
 * and find the handlers through the type of its record. Loads and memory transfers follow a
 * start-then-poll pattern in which 2 means still running and any other answer ends the handle.
 * SND_fn_lInitSoundManager has to run first, because it marks the slots free.
 */
#include "sndres.h"

#include <cstdio>
#include <cstring>

#include "ToolArch/Managers/sndmanager.h"
#include "ToolArch/sndxdtool.h"
#include "sndldbin.h"
#include "sndmaths.h"
#include "sndparams.h"
#include "sndpc.h"
#include "sndreal.h"

namespace {

// Voice handles are addresses of entries in this array. A freed entry is handed out again by a
// later play, so a caller must drop its handle once a call has released the slot.
SND_tdst_VoiceSlot g_ast_Slots[SND_C_VOICE_SLOTS];
bool g_bInitialised = false;
// 1 when the renderer started; SND_fn_vDesInitSoundManager closes the tool manager only in that
// case.
int32_t g_lRendererResult = 0;
// Counts slot allocations, so a higher stamp means a later start; a freed slot's stamp goes back
// to 0.
uint32_t g_ulStamp = 0;

constexpr uint32_t kNoFlagsType = 0x4C4B400;  // the flags of a type without handlers

void Report(int32_t code, const char* text) { SND_fn_vDisplayError(code, text); }

// The format must hold exactly one %x conversion, which receives the id as unsigned. Text beyond
// 255 characters is cut.
void ReportId(int32_t code, const char* format, int32_t id) {
    char text[256];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(id));
    Report(code, text);
}

// Both 0 and SND_C_NO_VOICE mean no voice. Any other value is taken as a slot address as it
// stands, so callers may pass only what a play function returned.
SND_tdst_VoiceSlot* Slot(SND_tdhVoice v) {
    if (v == SND_C_NO_VOICE || v == 0) return nullptr;
    return reinterpret_cast<SND_tdst_VoiceSlot*>(v);
}

// Leaves the voice, record and activity fields as they were: other code has to test ulFree before
// it relies on them.
void FreeSlot(SND_tdst_VoiceSlot* s) {
    s->ulFree = 1;
    s->ulStamp = 0;
}

// ---------------------------------------------------------------- the type table

// Samples, multitracks and silences: the tool layer's handlers.
int32_t ToolUpdate(intptr_t v, const SND_tdst_SoundParams* p, const void*) { return SND_fn_bUpdateVoiceTool(v, p); }
// Filled by position, so the entries must stay in the order of the struct's fields: pause, resume,
// update, stop, value, playing.
const SND_tdst_ResTypeHandlers kToolHandlers = {
    &SND_fn_vPauseVoiceTool, &SND_fn_vResumeVoiceTool, &ToolUpdate,
    &SND_fn_vStopVoiceTool,  &SND_fn_lGetVoicePositionTool, &SND_fn_bIsVoicePlayingTool,
};

// Gives null for a type without handlers. Callers then skip the operation, answer SND_C_MINUS_ONE
// for a value, or treat the voice as ended and free its slot.
const SND_tdst_ResTypeHandlers* Handlers(uint32_t type) {
    switch (type) {
    case SND_C_TYPE_SAMPLE:
    case SND_C_TYPE_MULTITRACK:
    case SND_C_TYPE_SILENCE: return &kToolHandlers;
    case SND_C_TYPE_SEQUENCE: return &SND_gst_SequenceHandlers;
    case SND_C_TYPE_SWITCH: return &SND_gst_SwitchHandlers;
    case SND_C_TYPE_RANDOM: return &SND_gst_RandomHandlers;
    case SND_C_TYPE_THEME: return &SND_gst_ThemeHandlers;
    case SND_C_TYPE_MULTILAYER: return &SND_gst_MultiLayerHandlers;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- loading

struct LoadHandle {
    // Receives ulLoaded when a stepped load ends, so the record must outlive the handle.
    SND_tdst_BinRes* pRecord;
    intptr_t hRenderer;
    // 1 when the load was already complete at the start; hRenderer then stays -1 and is never
    // stepped.
    uint32_t ulImmediate;
};

// Prepares the types that load in one call. The result goes into ulLoaded, so 0 means failure;
// multitracks and silences give a plain 1. Samples are absent because they go through the tool's
// stepped loader.
uintptr_t LoadByType(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan area) {
    switch (record->ulType) {
    case SND_C_TYPE_SEQUENCE: return SND_fn_bPrepareSequence(stored, record, area);
    case SND_C_TYPE_SWITCH: return SND_fn_bPrepareSwitch(stored, record, area);
    case SND_C_TYPE_RANDOM: return SND_fn_bPrepareRandom(stored, record, area);
    case SND_C_TYPE_THEME: return SND_fn_bPrepareTheme(stored, record, area);
    case SND_C_TYPE_MULTILAYER: return SND_fn_bPrepareMultiLayer(stored, record, area);
    case SND_C_TYPE_MULTITRACK: return SND_fn_bPrepareMultiTrackTool(stored, record, area) ? 1 : 0;
    case SND_C_TYPE_SILENCE: return SND_fn_bPrepareSilenceTool(stored, record) ? 1 : 0;
    default: Report(SND_ERR_NO_HANDLER, ""); return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- start and stop

int32_t SND_fn_lInitSoundManager(const void* start_record) {
    // Slots must be marked free before anything plays, as AllocVoiceSlot takes only entries with
    // ulFree set.
    for (SND_tdst_VoiceSlot& s : g_ast_Slots) {
        s = {};
        s.ulFree = 1;
        s.hVoice = -1;
    }
    g_lRendererResult = SND_fn_bInitRenderer(start_record) ? 1 : 0;
    SND_tdst_RollOff roll;
    // Hands the engine's default roll-off to the tool layer, which is set separately, so that both
    // start from the same one.
    SND_fn_vGetDefaultRollOff(&roll);
    SND_fn_vSetDefaultRollOffTool(&roll);
    SND_fn_vInitThemes();
    SND_fn_vInitMultiLayers();
    // Set even when the renderer failed to start; only the return value tells the caller about
    // that.
    g_bInitialised = true;
    return g_lRendererResult;
}

void SND_fn_vDesInitSoundManager() {
    // Themes are closed while the tool manager is still up.
    SND_fn_vCloseThemes();
    if (g_lRendererResult == 1) SND_fn_vDesInitManagerTool();
    g_lRendererResult = 0;
    g_bInitialised = false;
}

bool SND_fn_bSoundManagerInitialised() { return g_bInitialised; }

// The engine and the tool layer are each given the roll-off. Setting it through here keeps the two
// in step; the Doppler factor below works the same way.
void SND_fn_vSetDefaultRollOffAll(const SND_tdst_RollOff* roll_off) {
    SND_fn_vSetDefaultRollOff(roll_off);
    SND_fn_vSetDefaultRollOffTool(roll_off);
}

void SND_fn_vSetDopplerFactorAll(SndReal factor) {
    SND_fn_vSetDopplerFactor(factor);
    SND_fn_vSetDopplerFactorTool(factor);
}

// ---------------------------------------------------------------- resource loads

intptr_t SND_fn_pStartResourceLoad(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan block,
                                   SND_tdst_DataSpan area) {
    // Returns -1 when nothing was started, otherwise a handle that has to be polled until it ends,
    // since the poll is what frees it. This holds even for the types that are fully loaded on
    // return.
    if (!stored || !record) return -1;
    auto* h = static_cast<LoadHandle*>(SND_fn_pvMallocSnd(sizeof(LoadHandle)));
    if (!h) {
        Report(SND_ERR_MEMORY, "Problem while Allocating memory.");
        return -1;
    }
    *h = {record, -1, 0};
    uint32_t type = SND_fn_ulStoredWord(stored, 4);
    // Cleared first so that the record counts as not loaded, and cannot be played, until the load
    // has succeeded.
    record->ulLoaded = 0;
    if (type == SND_C_TYPE_SAMPLE) {
        record->ulType = SND_C_TYPE_SAMPLE;
        // Only creates the loader; ulLoaded is set by the poll that sees it finish.
        h->hRenderer = SND_fn_hCreateResourceLoaderTool(stored, record, 0, block, area);
        if (h->hRenderer == -1) {
            SND_fn_vFreeSnd(h);
            return -1;
        }
        return reinterpret_cast<intptr_t>(h);
    }
    record->ulType = type;
    uintptr_t loaded = LoadByType(stored, record, area);
    record->ulLoaded = loaded;
    if (!loaded) {
        SND_fn_vFreeSnd(h);
        return -1;
    }
    // The work is done already, so the first poll just frees the handle and answers 3.
    h->ulImmediate = 1;
    return reinterpret_cast<intptr_t>(h);
}

// Answers 2 while the load runs and 3 when it succeeded; other values mean failure. Any answer but
// 2 for a real handle has freed it, so it must not be polled again.
int32_t SND_fn_lPollResourceLoad(intptr_t handle) {
    if (handle == 0 || handle == -1) return 0;
    auto* h = reinterpret_cast<LoadHandle*>(handle);
    if (h->ulImmediate) {
        SND_fn_vFreeSnd(h);
        return 3;
    }
    int32_t answer = SND_fn_lStepResourceLoaderTool(h->hRenderer);
    if (answer == 2) return 2;
    // Written before the handle is freed, since the record is reached through it. Only 3 marks the
    // record as loaded.
    h->pRecord->ulLoaded = answer == 3 ? 1 : 0;
    SND_fn_vFreeSnd(h);
    return answer;
}

// Blocks the calling thread: it polls in a tight loop, without sleeping, for as long as the answer
// is 2.
bool SND_fn_bLoadResource(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan block,
                          SND_tdst_DataSpan area) {
    intptr_t h = SND_fn_pStartResourceLoad(stored, record, block, area);
    if (h == -1) return false;
    int32_t answer;
    while ((answer = SND_fn_lPollResourceLoad(h)) == 2) {
    }
    return answer == 3;
}

void SND_fn_vUnLoadResBinarySnd(SND_tdst_BinRes* record) {
    if (!record) return;
    // Only samples and multitracks are given back to the tool layer; for the other types just the
    // two fields are cleared. The clearing comes last because this test reads both.
    if (record->ulLoaded && (record->ulType == SND_C_TYPE_SAMPLE || record->ulType == SND_C_TYPE_MULTITRACK))
        SND_fn_bUnloadResourceTool(record);
    // Voices find their handlers through the record's type, so those still playing it have to be
    // stopped before this point, as SND_fn_vStopBeforeUnLoadResSnd does.
    record->ulLoaded = 0;
    record->ulType = 0;
}

void SND_fn_vStopBeforeUnLoadResSnd(SND_tdst_BinRes* record) {
    if (!g_bInitialised || !record) return;
    for (SND_tdst_VoiceSlot& s : g_ast_Slots) {
        // Passes over free slots, other records, voices already stopped and transition voices,
        // whose ulKind is 1.
        if (s.ulFree || s.pResource != record || !s.ulActive || s.ulKind != 0) continue;
        ReportId(SND_ERR_WARNING,
                 "WARNING: Resource 0x%x needed to be stopped because a load needs to be done. The gamedata should "
                 "be modified so that never happens again.",
                 record->lId);
        if (const SND_tdst_ResTypeHandlers* t = Handlers(record->ulType)) t->pfn_vStop(s.hVoice);
        // The slot is made inactive but not free, because its owner still holds the handle.
        // Freeing it now would let a new voice take the slot under that handle; the owner's next
        // update, playing query or stop releases it.
        s.ulActive = 0;
    }
}

// ---------------------------------------------------------------- voices

namespace {

// Takes the first free entry, or reports and gives null when all are in use. The caller must pass
// the slot on to FillVoiceSlot, which either completes it or gives it back.
SND_tdst_VoiceSlot* AllocVoiceSlot() {
    for (SND_tdst_VoiceSlot& s : g_ast_Slots) {
        if (!s.ulFree) continue;
        s.ulFree = 0;
        s.ulActive = 1;
        // Marks a voice that is still being started; FillVoiceSlot clears it.
        s.ulStart = 1;
        s.ulStamp = ++g_ulStamp;
        s.hVoice = -1;
        return &s;
    }
    Report(SND_ERR_NO_VOICE_SLOT, "");
    return nullptr;
}

// Ends each play: a voice of -1 means the start failed, so the slot is freed and no handle is
// given. Kind 0 is an ordinary voice, 1 a transition.
SND_tdhVoice FillVoiceSlot(SND_tdst_VoiceSlot* s, intptr_t voice, SND_tdst_BinRes* record, uint32_t kind) {
    if (voice == -1) {
        FreeSlot(s);
        return SND_C_NO_VOICE;
    }
    s->hVoice = voice;
    s->pResource = record;
    s->ulActive = 1;
    s->ulKind = kind;
    s->ulStart = 0;
    s->ulPaused = 0;
    return reinterpret_cast<SND_tdhVoice>(s);
}

}  // namespace

SND_tdhVoice SND_fn_hPlayResourceByType(SND_tdst_BinRes* record, intptr_t argument1,
                                        const SND_tdst_SoundParams* params, intptr_t argument3,
                                        const void* argument4) {
    if (!record) return SND_C_NO_VOICE;
    if (!record->ulLoaded) {
        ReportId(SND_ERR_WARNING, "The sound resource 0x%x is not loaded.", record->lId);
        return SND_C_NO_VOICE;
    }
    // The slot is reserved before the voice starts, so a full table never leaves a sound running
    // without a handle to stop it.
    SND_tdst_VoiceSlot* s = AllocVoiceSlot();
    if (!s) return SND_C_NO_VOICE;
    // The tool's players take argument3 as a 32-bit priority; the other types receive it at full
    // width.
    auto priority = static_cast<int32_t>(argument3);
    intptr_t voice = -1;
    switch (record->ulType) {
    case SND_C_TYPE_SAMPLE: voice = SND_fn_hPlaySampleTool(record, params, priority); break;
    case SND_C_TYPE_SEQUENCE: voice = SND_fn_hPlaySequence(record, params, argument3); break;
    case SND_C_TYPE_SWITCH: voice = SND_fn_hPlaySwitch(argument1, record, params, argument3, argument4); break;
    case SND_C_TYPE_RANDOM: voice = SND_fn_hPlayRandom(argument1, record, params, argument3, argument4); break;
    case SND_C_TYPE_THEME: voice = SND_fn_hPlayThemeSequence(argument1, record, params, argument3); break;
    case SND_C_TYPE_MULTITRACK: voice = SND_fn_hPlayMultiTrackTool(record, params, priority); break;
    case SND_C_TYPE_MULTILAYER: voice = SND_fn_hPlayMultiLayer(record, params, argument3, argument4); break;
    case SND_C_TYPE_SILENCE: voice = SND_fn_hPlaySilenceTool(record, params, priority); break;
    // voice is still -1 here, so FillVoiceSlot returns the slot to the table.
    default: Report(SND_ERR_NO_HANDLER, ""); break;
    }
    return FillVoiceSlot(s, voice, record, 0);
}

SND_tdhVoice SND_fn_hPlayTransitionVoice(SND_tdst_BinRes* record, SND_tdst_BinRes* next,
                                         const SND_tdst_SoundParams* params, intptr_t argument1, intptr_t argument2) {
    if (!record || !record->ulLoaded) {
        ReportId(SND_ERR_WARNING, "Play fails, first resource 0x%x of transition voice is not loaded.",
                 record ? record->lId : 0);
        return SND_C_NO_VOICE;
    }
    // A null next is allowed and means that no follower is known yet; only a given one has to be
    // loaded.
    if (next && !next->ulLoaded) {
        ReportId(SND_ERR_WARNING, "Play fails, next resource 0x%x of transition voice is not loaded.", next->lId);
        return SND_C_NO_VOICE;
    }
    // Only the types handled by the tool layer can be transition voices.
    if (record->ulType != SND_C_TYPE_SAMPLE && record->ulType != SND_C_TYPE_MULTITRACK &&
        record->ulType != SND_C_TYPE_SILENCE) {
        Report(SND_ERR_NO_HANDLER, "");
        return SND_C_NO_VOICE;
    }
    SND_tdst_VoiceSlot* s = AllocVoiceSlot();
    if (!s) return SND_C_NO_VOICE;
    intptr_t voice = SND_fn_hPlayTransitionTool(record, next, params, static_cast<int32_t>(argument1),
                                                reinterpret_cast<void*>(argument2));
    // Kind 1 keeps SND_fn_vStopBeforeUnLoadResSnd from stopping this voice.
    return FillVoiceSlot(s, voice, record, 1);
}

int32_t SetNextTransition(SND_tdhVoice voice, SND_tdst_BinRes* next) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    // From here on each path makes next the slot's record, even when the change is refused or next
    // is null. After a null, further calls stop at this test and return 0.
    if (!s || s->ulFree || !s->pResource) return 0;
    SND_tdst_BinRes* current = s->pResource;
    switch (current->ulType) {
    case SND_C_TYPE_SAMPLE:
    case SND_C_TYPE_SILENCE: break;
    case SND_C_TYPE_MULTITRACK:
        // A different channel only brings a warning; the request still goes on to the tool.
        if (next && next->ulType == SND_C_TYPE_MULTITRACK && next->stMulti.ulChannelId != current->stMulti.ulChannelId)
            ReportId(SND_ERR_WARNING,
                     "SetNextTransition fails, next resource 0x%x does not have the same Multitrack Channel than the "
                     "current one.",
                     next->lId);
        break;
    default:
        Report(SND_ERR_NO_HANDLER, "");
        s->pResource = next;
        return 0;
    }
    if (!next || !next->ulLoaded) {
        ReportId(SND_ERR_WARNING, "SetNextTransition fails, next resource 0x%x is not loaded.", next ? next->lId : 0);
        s->pResource = next;
        return 0;
    }
    int32_t r = SND_fn_bSetNextTransitionTool(s->hVoice, next);
    s->pResource = next;
    return r;
}

// Advances a transition voice. A result of 0 means that it has ended and its slot is free, so the
// handle must be dropped.
int32_t SND_fn_pStepTransition(SND_tdhVoice voice, const SND_tdst_SoundParams* params) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree) return 0;
    if (!s->ulActive) {
        FreeSlot(s);
        return 0;
    }
    int32_t r = SND_fn_bUpdateTransitionTool(s->hVoice, params);
    if (r == 0) FreeSlot(s);
    return r;
}

// Frees the slot whether or not the voice was active, so the handle is finished after this call.
void SND_fn_vStopTransition(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree) return;
    if (s->ulActive) SND_fn_vStopTransitionTool(s->hVoice);
    FreeSlot(s);
}

void SND_fn_vPauseTransition(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree || !s->ulActive) return;
    // Only records the state; the tool call below does the pausing.
    s->ulPaused = 1;
    SND_fn_vPauseTransitionTool(s->hVoice);
}

void SND_fn_vResumeTransition(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree || !s->ulActive) return;
    s->ulPaused = 0;
    SND_fn_vResumeTransitionTool(s->hVoice);
}

SndReal SND_fn_lGetTransitionValue(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    // Unlike the step function, this query leaves an inactive slot in place.
    if (!s || s->ulFree || !s->ulActive) return SND_C_MINUS_ONE;
    return SND_fn_lGetTransitionPositionTool(s->hVoice);
}

// Passes the update to the handler of the record's type. Transition voices go through
// SND_fn_pStepTransition instead.
int32_t SND_fn_lUpdateVoice(SND_tdhVoice voice, const SND_tdst_SoundParams* params, const void* extra) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree) return 0;
    // The voice was stopped for a load, which left the slot reserved; its owner learns of it here
    // through the 0, and the slot is released.
    if (!s->ulActive) {
        FreeSlot(s);
        return 0;
    }
    // A slot without a record is looked up as type 0, as in the functions below.
    const SND_tdst_ResTypeHandlers* t = Handlers(s->pResource ? s->pResource->ulType : 0);
    int32_t r = t ? t->pfn_lUpdate(s->hVoice, params, extra) : 0;
    if (r == 0) FreeSlot(s);
    return r;
}

// Not a pure query: when the voice has ended it also frees the slot, so a handle that got 0 must
// not be used again.
int32_t SND_fn_bIsVoiceStillPlaying(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree) return 0;
    if (!s->ulActive) {
        FreeSlot(s);
        return 0;
    }
    const SND_tdst_ResTypeHandlers* t = Handlers(s->pResource ? s->pResource->ulType : 0);
    int32_t r = t ? t->pfn_bPlaying(s->hVoice) : 0;
    if (r == 0) FreeSlot(s);
    return r;
}

void SND_fn_vStopVoice(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree) return;
    // An inactive voice has had its stop call already, so only the slot is left to free.
    if (s->ulActive) {
        if (const SND_tdst_ResTypeHandlers* t = Handlers(s->pResource ? s->pResource->ulType : 0))
            t->pfn_vStop(s->hVoice);
    }
    FreeSlot(s);
}

void SND_fn_vPauseVoice(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree || !s->ulActive) return;
    s->ulPaused = 1;
    if (const SND_tdst_ResTypeHandlers* t = Handlers(s->pResource ? s->pResource->ulType : 0))
        t->pfn_vPause(s->hVoice);
}

void SND_fn_vResumeVoice(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree || !s->ulActive) return;
    s->ulPaused = 0;
    if (const SND_tdst_ResTypeHandlers* t = Handlers(s->pResource ? s->pResource->ulType : 0))
        t->pfn_vResume(s->hVoice);
}

// SND_C_MINUS_ONE stands for no value: no voice, an inactive one or a type without handlers. The
// slot is never freed here.
SndReal SND_fn_lGetVoiceValue(SND_tdhVoice voice) {
    SND_tdst_VoiceSlot* s = Slot(voice);
    if (!s || s->ulFree || !s->ulActive) return SND_C_MINUS_ONE;
    const SND_tdst_ResTypeHandlers* t = Handlers(s->pResource ? s->pResource->ulType : 0);
    return t ? t->pfn_rValue(s->hVoice) : SND_C_MINUS_ONE;
}

// ---------------------------------------------------------------- per-type queries

int32_t SND_fn_lGetResourceLoopKind(const SND_tdst_BinRes* r) {
    if (!r) return 0;
    // For the types answered directly, 2 means looping and 1 playing once; 0 is left for a null
    // record or an unknown type.
    switch (r->ulType) {
    case SND_C_TYPE_SAMPLE:
    case SND_C_TYPE_MULTITRACK: return SND_fn_lGetLoopKindTool(r);
    case SND_C_TYPE_SEQUENCE: return r->stSequence.ulLoopEnabled ? 2 : 1;
    case SND_C_TYPE_SWITCH:
    case SND_C_TYPE_RANDOM:
    case SND_C_TYPE_MULTILAYER: return SND_fn_lCompositeLoopKind(r);
    // The theme's flag is inverted compared with the sequence's: 0 means that it loops.
    case SND_C_TYPE_THEME: return r->stTheme.ulNoLoop == 0 ? 2 : 1;
    case SND_C_TYPE_SILENCE: return 1;
    default: Report(SND_ERR_NO_HANDLER, ""); return 0;
    }
}

// The caller must initialise *flags, because an unknown type adds its bits to those already there.
void SND_fn_vGetResourceFlags(const SND_tdst_BinRes* r, uint32_t* flags) {
    if (!r || !flags) return;
    switch (r->ulType) {
    case SND_C_TYPE_SAMPLE:
    case SND_C_TYPE_SILENCE: SND_fn_pGetResourceFlagsTool(r, flags); break;
    case SND_C_TYPE_MULTITRACK: SND_fn_pGetMultiTrackFlagsTool(r, flags); break;
    case SND_C_TYPE_SEQUENCE:
    case SND_C_TYPE_SWITCH:
    case SND_C_TYPE_RANDOM:
    case SND_C_TYPE_THEME:
    case SND_C_TYPE_MULTILAYER: SND_fn_vCompositeFlags(r, flags); break;
    default:
        Report(SND_ERR_NO_HANDLER, "");
        *flags |= kNoFlagsType;
        break;
    }
}

SndReal SND_fn_lGetResourceLength(const SND_tdst_BinRes* r) {
    if (!r) return SND_C_MINUS_ONE;
    switch (r->ulType) {
    case SND_C_TYPE_SAMPLE: return SND_fn_lGetSampleLengthTool(r);
    case SND_C_TYPE_SEQUENCE: return r->stSequence.rLength;
    case SND_C_TYPE_SWITCH:
    // No fixed length is given for these two types, whatever the record holds.
    case SND_C_TYPE_RANDOM: return SND_C_MINUS_ONE;
    case SND_C_TYPE_THEME: return r->stTheme.rLength;
    case SND_C_TYPE_MULTITRACK: return SND_fn_lGetMultiTrackLengthTool(r);
    case SND_C_TYPE_MULTILAYER: {
        // Only a multilayer with a single layer has a length, namely that of the layer's resource,
        // found by calling this function again. With two layers the answer is SND_C_MINUS_ONE.
        if (r->stMultiLayer.ulCount != 1 || !r->stMultiLayer.pLayers) return SND_C_MINUS_ONE;
        return SND_fn_lGetResourceLength(SND_fn_pLayerResource(r, 0));
    }
    case SND_C_TYPE_SILENCE: return SND_fn_lGetSilenceLengthTool(r);
    default: Report(SND_ERR_NO_HANDLER, ""); return SND_C_MINUS_ONE;
    }
}

// The meaning depends on the type: a shift for samples, a track maximum for multitracks, and 0 for
// everything else.
uint16_t SND_fn_uwGetResourceWidth(const SND_tdst_BinRes* r) {
    if (!r) return 0;
    if (r->ulType == SND_C_TYPE_SAMPLE) return SND_fn_uwGetSampleShiftTool(r);
    if (r->ulType == SND_C_TYPE_MULTITRACK) return SND_fn_uwGetMaxTrackTool(r);
    return 0;
}

// Works on the stored form, so it can be asked before loading. A multitrack always counts as
// streamed, while a sample is decided by the tool layer.
bool SND_fn_bIsResourceStreamed(const SND_tdst_StoredRes* stored) {
    if (!stored) return false;
    uint32_t type = SND_fn_ulStoredWord(stored, 4);
    if (type == SND_C_TYPE_SAMPLE) return SND_fn_lIsSampleStreamedTool(stored) != 0;
    return type == SND_C_TYPE_MULTITRACK;
}

// For samples, multitracks and silences this is just the loaded flag 1, not an address; for other
// types it is what their prepare function returned.
uintptr_t SND_fn_pGetResourceData(const SND_tdst_BinRes* r) { return r ? r->ulLoaded : 0; }

// ---------------------------------------------------------------- sub-blocks

bool SND_fn_bSubBlockIsData(int32_t kind) {
    if (kind == 0 || kind == 1) return false;
    if (kind == 2) return true;
    Report(SND_ERR_MISUSE, "ERROR: Invalid SubBlock Id.");
    return false;
}

// The kind is only checked for its range of 0 to 3: each comes from the same allocator, and the
// second argument is ignored.
void* SND_fn_pAllocSubBlock(uint32_t size, const void*, int32_t kind) {
    if (kind < 0 || kind > 3) return nullptr;
    return SND_fn_pvMallocSnd(size);
}

void SND_fn_vFreeSubBlock(void* memory, int32_t kind) {
    if (kind < 0 || kind > 3 || !memory) return;
    SND_fn_vFreeSnd(memory);
}

// A file of -1 or a kind out of range reads nothing and gives 0, leaving the memory untouched.
uint32_t SND_fn_ulReadSubBlock(intptr_t file, uint32_t count, void* memory, int32_t kind) {
    if (kind < 0 || kind > 3 || file == -1) return 0;
    return SND_fn_ulReadFileSnd(file, count, memory);
}

// Gives a mode of 0, 1 or 2, or -2 with a report when the record is refused. There is no null test
// here, so the caller must have a stored record.
int32_t SND_fn_lGetStreamMode(const SND_tdst_StoredRes* stored) {
    uint32_t type = SND_fn_ulStoredWord(stored, 4);
    if (type == SND_C_TYPE_SAMPLE) {
        if (SND_fn_ulStoredWord(stored, 36) != 0) {
            Report(SND_ERR_NO_HANDLER, "\nResource must not be streamed!\n");
            return -2;
        }
        // Tested before words 120 and 124, so a nonzero word 44 gives 1 whatever those two hold.
        if (SND_fn_ulStoredWord(stored, 44) != 0) return 1;
        uint32_t w124 = SND_fn_ulStoredWord(stored, 124);
        if (w124 == SND_fn_ulStoredWord(stored, 120) || w124 == 1) return 2;
        return 0;
    }
    if (type == SND_C_TYPE_MULTITRACK) {
        if (SND_fn_ulStoredWord(stored, 44) == 0) return 1;
        Report(SND_ERR_NO_HANDLER, "\nResource must not be streamed!\n");
        return -2;
    }
    Report(SND_ERR_NO_HANDLER, "");
    return -2;
}

namespace {
// Each block of a transfer carries its own stamp, which is checked before the block is used and
// zeroed before it is freed.
constexpr uint32_t kTransferStamp = 0x11223344, kCopyStamp = 0x112233, kWrapStamp = 0x99887766;
struct CopyTransfer {
    const void* pSource;
    void* pDestination;
    uint32_t ulSize;
    uint32_t ulStamp;
};
// Extra level between a Transfer and its copy, used for each kind but 1.
struct WrappedTransfer {
    uint32_t ulStamp;
    CopyTransfer* pCopy;
};
struct Transfer {
    uint32_t ulStamp;
    int32_t lKind;
    // A CopyTransfer for kind 1, otherwise a WrappedTransfer; lKind decides the cast.
    void* pInner;
};

// Stores the pointers and moves no data, so source and destination must stay valid until the
// transfer is polled.
CopyTransfer* CreateCopyTransfer(const void* source, void* destination, uint32_t size) {
    auto* c = static_cast<CopyTransfer*>(SND_fn_pvMallocSnd(sizeof(CopyTransfer)));
    if (c) *c = {source, destination, size, kCopyStamp};
    return c;
}

// Does the whole copy at once and frees the block, so it answers 3 or, for a bad handle, 0.
int32_t RunCopy(CopyTransfer* c) {
    if (!c || c->ulStamp != kCopyStamp) {
        Report(SND_ERR_WARNING, "Invalid sound transfer handle.");
        return 0;
    }
    // memmove lets source and destination overlap.
    std::memmove(c->pDestination, c->pSource, c->ulSize);
    c->ulStamp = 0;
    SND_fn_vFreeSnd(c);
    return 3;
}
}  // namespace

void* SND_fn_pCreateTransfer(const void* source, void* destination, uint32_t size, int32_t kind) {
    if (kind < 0 || kind > 3) return nullptr;
    auto* t = static_cast<Transfer*>(SND_fn_pvMallocSnd(sizeof(Transfer)));
    CopyTransfer* c = t ? CreateCopyTransfer(source, destination, size) : nullptr;
    WrappedTransfer* w = nullptr;
    if (c && kind != 1) {
        w = static_cast<WrappedTransfer*>(SND_fn_pvMallocSnd(sizeof(WrappedTransfer)));
        if (w) *w = {kWrapStamp, c};
    }
    // The wrapper is always null in this branch, so only t and c are given back. Either may be
    // null too, which SND_fn_vFreeSnd has to accept.
    if (!t || !c || (kind != 1 && !w)) {
        Report(SND_ERR_MEMORY, "Problem while Allocating memory.");
        SND_fn_vFreeSnd(t);
        SND_fn_vFreeSnd(c);
        return nullptr;
    }
    *t = {kTransferStamp, kind, kind == 1 ? static_cast<void*>(c) : static_cast<void*>(w)};
    return t;
}

// The copy itself happens here, on the first poll. Since RunCopy never answers 2, that poll also
// ends the transfer, and the handle must not be used afterwards.
int32_t SND_fn_lPollTransfer(void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    if (!t || t->ulStamp != kTransferStamp) {
        Report(SND_ERR_WARNING, "Invalid sound transfer handle.");
        return 0;
    }
    int32_t r = 0;
    if (t->lKind == 1) {
        r = RunCopy(static_cast<CopyTransfer*>(t->pInner));
    } else if (t->lKind >= 0 && t->lKind <= 3) {
        auto* w = static_cast<WrappedTransfer*>(t->pInner);
        if (!w || w->ulStamp != kWrapStamp) {
            Report(SND_ERR_WARNING, "Invalid sound transfer handle.");
        } else {
            r = RunCopy(w->pCopy);
            // 0, 1 and 3 are final answers; any other would keep the blocks for a further poll.
            if (r == 0 || r == 1 || r == 3) {
                w->ulStamp = 0;
                SND_fn_vFreeSnd(w);
            }
        }
    }
    if (r == 0 || r == 1 || r == 3) {
        t->ulStamp = 0;
        SND_fn_vFreeSnd(t);
    }
    return r;
}

namespace snd {
const SND_tdst_VoiceSlot* VoiceSlots() { return g_ast_Slots; }
// Resets the slots as the start does, but without touching the renderer, themes or multilayers.
// The stamp counter runs on.
void ResetResourcesForTests() {
    for (SND_tdst_VoiceSlot& s : g_ast_Slots) {
        s = {};
        s.ulFree = 1;
        s.hVoice = -1;
    }
    g_bInitialised = false;
    g_lRendererResult = 0;
}
}  // namespace snd
