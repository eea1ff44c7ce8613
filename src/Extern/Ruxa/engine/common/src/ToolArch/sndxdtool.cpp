/*
 * Puts a null test and the tool lock in front of the sound manager's functions, then passes the
 * arguments on. SND_fn_bInitRenderer has to run first because it fills SND_gpoManager; until then
 * the guarded entries return neutral answers such as -1, 0 or SND_C_MINUS_ONE. Voices travel as
 * integer handles and become record pointers again just before the forwarded call. Apart from the
 * loader calls, the resource half needs no manager: it fills SND_tdst_BinRes records from stored
 * words and answers questions by reading their fields.
 */
#include "sndxdtool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Managers/sndmanager.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "PartVoices.h"
#include "Renderers/RDSound3D/RDSound3D.h"
#include "../snddata.h"
#include "../sndpc.h"
#include "../sndreal.h"
#include "../sndthrd.h"

// Null until SND_fn_bInitRenderer succeeds. Entries test it before they take the lock, so start
// and stop have to be kept apart from calls on other threads.
SoundManager* SND_gpoManager = nullptr;

namespace {

constexpr char kFile[] = "sndxdtool";

// Turns a voice handle back into its record. Both -1, the answer of a play entry without a
// manager, and 0 become null; any other value is taken as an address as it stands, so a caller
// must pass a handle that still names a record.
SND_tdst_ToolVoice* Rec(intptr_t v) {
    return v == -1 || v == 0 ? nullptr : reinterpret_cast<SND_tdst_ToolVoice*>(v);
}

// Runs `f` under the tool lock.
template <class F>
auto Locked(int line, F f) {
    EnterCriticalSectionTool_();
    MouchardThreadTool(kFile, line);
    // The destructor releases the lock after the result of f has been computed, and also when f
    // leaves by an exception.
    struct Leave {
        ~Leave() { QuitCriticalSectionTool(); }
    } leave;
    return f();
}
// A macro rather than a direct call, so that __LINE__ is the line of the entry that takes the
// lock. A body with a top-level comma needs its own parentheses, or the preprocessor would count
// two arguments.
#define SND_M_TOOL(body) Locked(__LINE__, [&] { return body; })

}  // namespace

// ---------------------------------------------------------------- start, stop

bool SND_fn_bInitRenderer(const void* settings) {
    // The format used when the options name no usable rate.
    SoundFormat format{1, 16, 2, 44100};
    char value[8];
    if (SND_fn_bGetOptions("Renderer options", "Output frequency", value, sizeof value)) {
        int rate = 0;
        // Only a positive number replaces the default: "22050" gives 22050, while "abc" or "0"
        // leaves 44100. The buffer holds seven characters and the terminator, enough for the
        // "None" that SND_fn_bGetOptions compares against.
        if (std::sscanf(value, "%d", &rate) == 1 && rate > 0) format.ulRate = static_cast<uint32_t>(rate);
    }
    SND_fn_bInitMicrophones();
    RDSound3D_Settings window{nullptr};
    // The settings record is copied, so the caller's one is read only here; without one the window
    // stays null.
    if (settings) window = *static_cast<const RDSound3D_Settings*>(settings);
    // Success needs both a zero result and a manager pointer that was really set, since the other
    // entries rely on that pointer alone.
    return SND_M_TOOL(SND_fn_lCreateManager(&SND_gpoManager, &format, &window) == 0 && SND_gpoManager != nullptr);
}

void SND_fn_vDesInitManagerTool() {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vDestroyManager(&SND_gpoManager), 0));
}

int32_t SND_fn_bOnProjectLoadedTool() {
    // Without a manager this answers 1, so loading a project counts as done even when there is no
    // sound.
    if (!SND_gpoManager) return 1;
    return SND_M_TOOL(SND_fn_bOnProjectLoaded() ? 1 : 0);
}

void SND_fn_vOnProjectUnloadedTool() {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vOnProjectUnloaded(), 0));
}

bool SND_fn_bIsProjectSupportedTool(const void* project) {
    if (!SND_gpoManager) return false;
    return SND_M_TOOL(SND_fn_bIsProjectSupported(project));
}

bool SND_fn_bSetOutputModeTool(int32_t mode) {
    if (!SND_gpoManager) return false;
    return SND_M_TOOL(SND_fn_bSetOutputMode(mode));
}

void SND_fn_vSynchroTool() {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vSynchroManager(), 0));
    // Runs after the tool lock has been released, as the temporary guard ends with the statement
    // above. Without a manager the early return skips it too.
    SND_fn_vUpdateThemes();
}

int32_t SND_fn_lGetOutputMode() {
    if (!SND_gpoManager) return 1;
    return SND_M_TOOL(SND_fn_lGetRequestedOutputMode());
}

bool SND_fn_bIsEaxSupported() {
    if (!SND_gpoManager) return false;
    return SND_M_TOOL(SND_fn_bIsEaxCompatible());
}

bool SND_fn_bSetEax(bool on) {
    if (!SND_gpoManager) return false;
    return SND_M_TOOL(SND_fn_bEnableEax(on));
}

void SND_fn_vSetSoundOption(int32_t flag) { RDSound3D_gl3DAudioOff = flag; }

void SND_fn_vSet3DAlgorithm(int32_t index) { RDSound3D_vSet3DAlgorithm(index); }

plat::audio::SoundDevice* SND_fn_pGetDirectSound() {
    return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->Device() : nullptr;
}

bool SND_fn_bSetProjectMode(uint32_t, const void*, const void*) { return true; }

void SND_fn_vInitMttChannelStateTool(uint32_t* state) { state[0] = state[1] = 0; }

void SND_fn_vReleaseMttChannelStateTool(uint32_t* state) {
    // The first word holds the channel's value table (an engine address).
    if (state[0]) SND_fn_vFreeSnd(plat::FromEngineAddress(state[0]));
    // Clearing both words makes a second release harmless: it finds 0 in the first word and frees
    // nothing.
    state[0] = state[1] = 0;
}

// ---------------------------------------------------------------- listener

SND_tdst_Microphone* SND_fn_hCreateMicroTool(const SND_tdst_MicroVectors* record) {
    if (!SND_gpoManager) return nullptr;
    // The microphone is made before the lock is taken. The manager's listener is then set from the
    // same vectors, not from the new microphone, so the two are kept in step by passing one record
    // to both.
    SND_tdst_Microphone* m = SND_fn_pNewMicrophone(record);
    SND_M_TOOL((SND_fn_vActivateListenerManager(record), 0));
    return m;
}

void SND_fn_vSetMicroTool(SND_tdst_Microphone* micro, const SND_tdst_MicroVectors* record) {
    if (!SND_gpoManager) return;
    SND_fn_vSetMicrophone(micro, record);
    SND_M_TOOL((SND_fn_vSetListenerManager(record), 0));
}

void SND_fn_vDeleteMicroTool(SND_tdst_Microphone* micro) {
    if (!SND_gpoManager) return;
    SND_fn_vDeleteMicrophone(micro);
    SND_M_TOOL((SND_fn_vDeactivateListenerManager(), 0));
}

void SND_fn_vSetDefaultRollOffTool(const SND_tdst_RollOff* roll_off) {
    // Roll-off and Doppler go straight to the manager functions; no tool lock is taken here.
    if (!SND_gpoManager) return;
    SND_fn_vSetRollOffManager(roll_off);
}

void SND_fn_vSetDopplerFactorTool(SndReal factor) {
    if (!SND_gpoManager) return;
    SND_fn_vSetDopplerManager(factor);
}

void SND_fn_vSetReverbTool(uint32_t id) {
    if (!SND_gpoManager) {
        // The one entry that reports a missing manager instead of returning silently.
        SND_fn_vDisplayError(SND_ERR_WARNING, "Cannot set effect until Manager has been initialized.");
        return;
    }
    SND_M_TOOL(SND_fn_bSetToolEffect(id));
}

// ---------------------------------------------------------------- voices

intptr_t SND_fn_hPlaySampleTool(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority) {
    if (!SND_gpoManager) return -1;
    return SND_M_TOOL(SND_fn_hPlayResource(resource, params, priority));
}

intptr_t SND_fn_hPlayMultiTrackTool(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params,
                                    int32_t priority) {
    // Multitracks and silences share the sample's path, so the manager test, the lock and the -1
    // answer all come from there. The resource itself is what tells the kinds apart.
    return SND_fn_hPlaySampleTool(resource, params, priority);
}

intptr_t SND_fn_hPlaySilenceTool(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority) {
    return SND_fn_hPlaySampleTool(resource, params, priority);
}

void SND_fn_vPauseVoiceTool(intptr_t voice) {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vPauseToolVoice(Rec(voice)), 0));
}

void SND_fn_vResumeVoiceTool(intptr_t voice) {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vResumeToolVoice(Rec(voice)), 0));
}

int32_t SND_fn_bUpdateVoiceTool(intptr_t voice, const SND_tdst_SoundParams* params) {
    if (!SND_gpoManager) return 0;
    return SND_M_TOOL(SND_fn_bUpdateToolVoice(Rec(voice), params));
}

void SND_fn_vStopVoiceTool(intptr_t voice) {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vStopToolVoice(Rec(voice)), 0));
}

SndReal SND_fn_lGetVoicePositionTool(intptr_t voice) {
    if (!SND_gpoManager) return SND_C_MINUS_ONE;
    return SND_M_TOOL(SND_fn_lGetToolVoicePosition(Rec(voice)));
}

int32_t SND_fn_bIsVoicePlayingTool(intptr_t voice) {
    if (!SND_gpoManager) return 0;
    return SND_M_TOOL(SND_fn_bIsToolVoicePlaying(Rec(voice)));
}

intptr_t SND_fn_hPlayTransitionTool(SND_tdst_BinRes* first, SND_tdst_BinRes* next, const SND_tdst_SoundParams* params,
                                    int32_t priority, void* tag) {
    if (!SND_gpoManager) return -1;
    return SND_M_TOOL(SND_fn_hPlayTransition(first, next, params, priority, tag));
}

int32_t SND_fn_bSetNextTransitionTool(intptr_t voice, SND_tdst_BinRes* next) {
    if (!SND_gpoManager) return 0;
    return SND_M_TOOL(SND_fn_bSetTransitionNext(Rec(voice), next));
}

int32_t SND_fn_bUpdateTransitionTool(intptr_t voice, const SND_tdst_SoundParams* params) {
    if (!SND_gpoManager) return 0;
    return SND_M_TOOL(SND_fn_bUpdateTransition(Rec(voice), params));
}

SndReal SND_fn_lGetTransitionPositionTool(intptr_t voice) {
    // Position, pause and resume of a transition go to the soft-voice functions, whereas the plain
    // voice entries above use the tool-voice ones. The two sets of entries are therefore not
    // interchangeable for a handle.
    if (!SND_gpoManager) return SND_C_MINUS_ONE;
    return SND_M_TOOL(SND_fn_lGetSoftVoicePosition(Rec(voice)));
}

void SND_fn_vStopTransitionTool(intptr_t voice) {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vStopManagerTransition(Rec(voice)), 0));
}

void SND_fn_vPauseTransitionTool(intptr_t voice) {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vPauseSoftVoice(Rec(voice)), 0));
}

void SND_fn_vResumeTransitionTool(intptr_t voice) {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vResumeSoftVoice(Rec(voice)), 0));
}

// Both notification setters work without a manager and take no lock here, so they can be called
// before the renderer starts.
void SND_fn_vSetTransitionNotifyTool(void (*function)(void*)) { SND_fn_vSetNextPartCallback(function); }
void SND_fn_vSetTransitionNotify2Tool(void (*function)(void*)) { SND_fn_vSetPartAudibleCallback(function); }

void SND_fn_vBroadcastVoiceParamTool(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vBroadcastVoiceParam(a, b, c, d, e), 0));
}

void SND_fn_vSetChannelValueTool(SndReal value, SndReal b, uint32_t c, int32_t channel, uint32_t table) {
    if (!SND_gpoManager) return;
    SND_M_TOOL((SND_fn_vSetChannelValue(value, b, c, channel, table), 0));
}

// ---------------------------------------------------------------- resources

intptr_t SND_fn_hCreateResourceLoaderTool(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* resource,
                                          uintptr_t argument, SND_tdst_DataSpan data, SND_tdst_DataSpan) {
    RDSound3D* r = RDSound3D_gpoInstance;
    // Creating a loader needs the manager as well as the renderer, while stepping one needs the
    // renderer alone. Neither takes the tool lock here.
    if (!SND_gpoManager || !r) return -1;
    return r->CreateResourceLoader(stored, resource, argument, data);
}

int32_t SND_fn_lStepResourceLoaderTool(intptr_t loader) {
    RDSound3D* r = RDSound3D_gpoInstance;
    if (!r) return 0;
    return r->StepResourceLoader(loader);
}

// Builds a streamed multitrack resource from its stored record. All tests come before the first
// write, so a refused record leaves the resource as it was.
bool SND_fn_bPrepareMultiTrackTool(const SND_tdst_StoredRes* st, SND_tdst_BinRes* resource, SND_tdst_DataSpan area) {
    auto w = [st](uint32_t at) { return SND_fn_ulStoredWord(st, at); };
    // Both words come from stored data and are checked before use. A count of 0 is refused because
    // track 0 is read below. The sum is formed in 64 bits: an offset of 0xFFFFFFFC with one record
    // would wrap to a small number in 32 bits and pass. The alignment test covers the offset only,
    // so the area itself must start suitably aligned.
    uint32_t offset = w(12), count = w(32);
    // The track table must lie inside the data area.
    if (count == 0 || !area.pData ||
        uint64_t{offset} + uint64_t{count} * sizeof(SND_tdst_TrackRecord) > area.ulSize ||
        offset % alignof(SND_tdst_TrackRecord) != 0)
        return false;
    SND_tdst_MultiTrackRes& m = resource->stMulti;
    // Fields of the multitrack part that are not set below read as 0.
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    resource->lId = static_cast<int32_t>(w(0));
    resource->ulType = SND_C_TYPE_MULTITRACK;
    resource->rVolume = static_cast<SndReal>(w(20));
    m.ulChannelId = w(8);
    m.ulTrackCount = count;
    m.ulLoop = w(24);
    // The table is not copied. The resource points into the data area, which must stay in place as
    // long as the resource is used.
    m.pTracks = reinterpret_cast<const SND_tdst_TrackRecord*>(area.pData + offset);
    m.ulTrackRecordCount = count;
    SND_tdst_SampleDescriptor& d = m.stDesc;
    d.ulStreamed = 1;
    // Copies a fixed 37 bytes and adds the terminator itself, so a stored name that fills its
    // field is still a valid string.
    std::memcpy(d.szFileName, st->aucBytes + 80, 37);
    d.szFileName[37] = 0;
    d.ulOffset = w(16);
    d.ulBufferSize = w(64);
    d.ulSize = w(60);
    // The first track stands for the whole resource, here and in SND_fn_lGetMultiTrackLengthTool.
    d.ulLength = m.pTracks[0].ulLength;
    return true;
}

bool SND_fn_bPrepareSilenceTool(const SND_tdst_StoredRes* st, SND_tdst_BinRes* resource) {
    resource->lId = static_cast<int32_t>(SND_fn_ulStoredWord(st, 0));
    resource->ulType = SND_C_TYPE_SILENCE;
    resource->rVolume = static_cast<SndReal>(SND_fn_ulStoredWord(st, 20));
    // Word 24, the loop word of a multitrack, holds the duration of a silence. It is taken over as
    // a raw SndReal without conversion.
    resource->stSilence.rDuration = static_cast<SndReal>(SND_fn_ulStoredWord(st, 24));
    return true;
}

int32_t SND_fn_bUnloadResourceTool(SND_tdst_BinRes* resource) { return SND_fn_bUnloadResourceByType(resource); }

SndReal SND_fn_lGetSampleLengthTool(const SND_tdst_BinRes* r) {
    if (!r || r->ulType != SND_C_TYPE_SAMPLE || r->stSample.ulRate == 0) return SND_C_MINUS_ONE;
    // Seconds in 16.16 fixed point. The widening comes before the shift because a length of 65536
    // already overflows 32 bits once shifted. A length of 441000 at rate 44100 gives 0xA0000,
    // which is 10.0.
    return static_cast<SndReal>((static_cast<uint64_t>(r->stSample.stDesc.ulLength) << 16) / r->stSample.ulRate);
}

SndReal SND_fn_lGetMultiTrackLengthTool(const SND_tdst_BinRes* r) {
    if (!r || r->ulType != SND_C_TYPE_MULTITRACK || !r->stMulti.pTracks) return SND_C_MINUS_ONE;
    // Length and rate are plain integers passed as raw reals; their common scale cancels in the
    // division. A length of 88200 at rate 44100 gives 0x20000, which is 2.0.
    return SND_fn_rDivRealRealSnd(static_cast<SndReal>(r->stMulti.pTracks[0].ulLength),
                                  static_cast<SndReal>(r->stMulti.pTracks[0].ulRate));
}

SndReal SND_fn_lGetSilenceLengthTool(const SND_tdst_BinRes* r) {
    return r && r->ulType == SND_C_TYPE_SILENCE ? r->stSilence.rDuration : SND_C_MINUS_ONE;
}

// 2 for a looping resource, 1 for one that does not loop; there is no 0 answer.
int32_t SND_fn_lGetLoopKindTool(const SND_tdst_BinRes* r) { return SND_fn_bIsLoopingResource(r) ? 2 : 1; }

void SND_fn_pGetResourceFlagsTool(const SND_tdst_BinRes* r, uint32_t* flags) { SND_fn_pGetResourceFlags(r, flags); }

void SND_fn_pGetMultiTrackFlagsTool(const SND_tdst_BinRes* r, uint32_t* flags) { SND_fn_pGetResourceFlags(r, flags); }

int32_t SND_fn_lIsSampleLoopingTool(const SND_tdst_BinRes* r) {
    return r && r->ulType == SND_C_TYPE_SAMPLE ? static_cast<int32_t>(r->stSample.ulLoop) : 0;
}

// Answers the sample's channel count, and 0 for null or any other type.
uint16_t SND_fn_uwGetSampleShiftTool(const SND_tdst_BinRes* r) {
    return r && r->ulType == SND_C_TYPE_SAMPLE ? r->stSample.uwChannels : 0;
}

uint16_t SND_fn_uwGetMaxTrackTool(const SND_tdst_BinRes* r) {
    if (!r || r->ulType != SND_C_TYPE_MULTITRACK || !r->stMulti.pTracks) return 0;
    // Finds the largest channel count among the tracks, not the number of tracks: tracks with 1, 2
    // and 1 channels give 2.
    uint16_t most = 0;
    for (uint32_t i = 0; i < r->stMulti.ulTrackRecordCount; ++i)
        most = std::max(most, r->stMulti.pTracks[i].uwChannels);
    return most;
}

int32_t SND_fn_lIsSampleStreamedTool(const SND_tdst_StoredRes* stored) {
    // Reads the stored record rather than the built resource, so it can be asked before a resource
    // has been prepared.
    return stored ? static_cast<int32_t>(SND_fn_ulStoredWord(stored, 36)) : 0;
}

int32_t SND_fn_bResourceToolTrue(const SND_tdst_BinRes*) { return 1; }
int32_t SND_fn_bResourceToolTrue2(const SND_tdst_BinRes*) { return 1; }
