/*
 * Feeds one mixed stream into a looping DirectSound buffer and keeps the device, the 3D listener
 * and an optional EAX reverb. RDSound3D_Create builds the renderer, and a helper thread arms a
 * timer event. Each tick takes the tool lock, updates the voices, pulls blocks from the connected
 * input into staging memory, copies them into the ring ahead of the write cursor, and arms the
 * next event. Listener and reverb changes are sent by the caller's side, chiefly through
 * Synchronize. RDSound3D_Destroy must lower the running flag, join the thread and wait out the
 * ticks before memory is freed.
 */
#include "RDSound3D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>

#include "../../Managers/sndmanager.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Debug/DebugOutput.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "../../../snddata.h"
#include "../../../sndpc.h"
#include "../../../sndreal.h"
#include "../../../sndthrd.h"

namespace audio = plat::audio;

// Set by RDSound3D_Create before the device exists, so it can point to a renderer that is still
// starting. The destructor clears it only if it still names that renderer.
RDSound3D* RDSound3D_gpoInstance = nullptr;
std::atomic<int32_t> RDSound3D_gl3DAudioOff{0};

namespace {
// Process-wide, like the 3D-audio-off flag: it outlives renderers, so an
// option chosen before sound starts still holds once it has.
std::atomic<int32_t> g_l3DAlgorithm{2};
}  // namespace

// An index outside 0 to 2 is ignored and the earlier choice stays.
void RDSound3D_vSet3DAlgorithm(int32_t index) {
    if (index >= 0 && index <= 2) g_l3DAlgorithm = index;
}

void RDSound3D::GetAlgorithmGuid(audio::Guid* out) {
    if (!out) return;
    switch (g_l3DAlgorithm.load()) {
    case 0: *out = audio::kAlgorithmHrtfFull; break;
    case 1: *out = audio::kAlgorithmHrtfLight; break;
    default: *out = audio::kAlgorithmNoVirtualization; break;
    }
}

namespace {

// The ring size is cut to a multiple of this, so a block that starts on a block boundary ends at
// or before the end of the ring and needs no split while mixing.
constexpr uint32_t kBlock = 1024;           // the unit of mixing and copying
constexpr uint32_t kToolBufferMs = 400;
// Counted from the end of one tick's work to the next event, because the tick arms its successor
// last; the real period is a little longer.
constexpr uint32_t kTickMs = 10;
constexpr uint32_t kStackSize = 128000;
constexpr uint32_t kDefaultCacheSize = 2097152;
constexpr int32_t kDefaultAudibleVoices = 20;
constexpr char kFile[] = "RDSound3D";

// The running flag of the renderer thread and the ticks under way: a tick
// that finds the flag cleared does nothing, and destruction waits for the
// ticks under way before it frees anything.
std::atomic<bool> g_bRunning{false};
// Raised before the tick looks at the flag, while destruction lowers the flag before it reads this
// count. Whichever comes first, either the tick sees the flag down or the destroyer sees the tick.
std::atomic<int32_t> g_lTicksInFlight{0};
// Guards the flag against the arming of the next event.
std::mutex g_ArmLock;

// SndReal is 16.16 fixed point: 98304 becomes 1.5.
float ToFloat(SndReal r) { return static_cast<float>(r) / 65536.0f; }

// The reverb's listener and buffer property sets; property 1 of each is the
// one the renderer needs to get and to set.
const audio::Guid kEaxListenerSet = {0xA8FA6882, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
const audio::Guid kEaxBufferSet = {0xA8FA6881, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
constexpr uint32_t kSupportGetSet = 0x3;

// Also displays the warning, so a caller need only act on the result.
bool Failed(audio::HResult r, const char* call) { return SND_fn_bCheckDirectSound(r, call) == 0; }

// Takes the pointer by reference and nulls it, so a teardown can run again over members that are
// already released.
template <class T>
void ReleaseInterface(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- result check

int32_t SND_fn_bCheckDirectSound(audio::HResult result, const char* call) {
    // kNoVirtualization counts as success: the buffer exists, only without the 3D algorithm asked
    // for.
    if (result == audio::kOk || result == audio::kNoVirtualization) return 1;
    const char* text = nullptr;
    switch (result) {
    case audio::kNotImplemented: text = "Direct Sound : Unsupported function called"; break;
    case audio::kNoInterface: text = "Direct Sound : The requested COM interface is not available. "; break;
    case audio::kFail: text = "Direct Sound : Undetermined error"; break;
    case audio::kNoAggregation: text = "Direct Sound : Object does not support aggregation"; break;
    case audio::kOutOfMemory: text = "Direct Sound : Out of memory"; break;
    case audio::kInvalidArg: text = "Direct Sound : Invalid parameters passed to object"; break;
    case audio::kAllocated: text = "Direct Sound : Requested resources already in use"; break;
    case audio::kControlUnavailable: text = "Direct Sound : Control requested not available"; break;
    case audio::kInvalidCall: text = "Direct Sound : Invalid call for object's current state"; break;
    case audio::kPriorityLevelNeeded: text = "Direct Sound : Caller does not have required priority level"; break;
    case audio::kBadFormat: text = "Direct Sound : Wave format not supported"; break;
    case audio::kNoDriver: text = "Direct Sound : No sound driver available"; break;
    case audio::kAlreadyInitialised: text = "Direct Sound : Object already initialized"; break;
    case audio::kBufferLost: text = "Direct Sound : Buffer lost and must be restored"; break;
    case audio::kOtherAppHasPriority:
        text = "Direct Sound : Another application has a higher priority level, preventing this call from "
               "succeeding.";
        break;
    case audio::kUninitialised:
        text = "Direct Sound : The IDirectSound::Initialize method has not been called or has not been called "
               "successfully before other methods were called.";
        break;
    default: break;
    }
    char buffer[1024];
    // Codes absent from the switch take the other branch, which prints the raw number.
    if (text) {
        std::snprintf(buffer, sizeof buffer, "%s\non calling\n%s", text, call ? call : "");
    } else {
        char undetermined[64];
        std::snprintf(undetermined, sizeof undetermined, "Direct Sound : Undetermined error (%d)", result);
        std::snprintf(buffer, sizeof buffer, "%s\non calling\n%s", undetermined, call ? call : "");
    }
    SND_fn_vDisplayError(SND_ERR_WARNING, buffer);
    return 0;
}

// ---------------------------------------------------------------- EAX records

EaxListener SND_fn_stEaxDisabledPreset() {
    // The decay, echo and modulation times and the decay ratios must stay above zero: the
    // interpolation takes their logarithm. The two delays may be 0 because they are blended with a
    // bias.
    EaxListener p{};
    p.ulEnvironment = 0;
    p.flEnvironmentSize = 100.0f;
    p.flEnvironmentDiffusion = 0.0f;
    p.lRoom = p.lRoomHF = p.lRoomLF = -10000;
    p.flDecayTime = p.flDecayHFRatio = p.flDecayLFRatio = 0.1f;
    p.lReflections = -10000;
    p.flReflectionsDelay = 0.0f;
    p.lReverb = -10000;
    p.flReverbDelay = 0.0f;
    p.flEchoTime = 0.075f;
    p.flEchoDepth = 0.0f;
    p.flModulationTime = 0.04f;
    p.flModulationDepth = 0.0f;
    p.flAirAbsorptionHF = -30.0f;
    p.flHFReference = 4000.0f;
    p.flLFReference = 250.0f;
    p.flRoomRolloffFactor = 0.0f;
    p.ulFlags = 63;
    return p;
}

namespace {
// Blends on a logarithmic scale, so equal steps of ratio multiply the value by equal factors: 1
// and 4 at 0.5 give 2, not 2.5. The bias makes an end of 0 usable: 0 and 0.1 at 0.5 with bias
// 0.0001 give about 0.0032.
float Geometric(float a, float b, float ratio, float bias = 0.0f) {
    return std::exp((1.0f - ratio) * std::log(a + bias) + ratio * std::log(b + bias));
}
float Linear(float a, float b, float ratio) { return (1.0f - ratio) * a + ratio * b; }
// The cast cuts toward zero: -10 and -5 at 0.5 give -7.5, stored as -7.
int32_t LinearInt(int32_t a, int32_t b, float ratio) {
    return static_cast<int32_t>((1.0f - ratio) * static_cast<float>(a) + ratio * static_cast<float>(b));
}
// Works on copies, so the callers' records stay as they are. A vector longer than 1 is first
// scaled to length 1: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). Shorter ones keep their
// length.
void Pan(const float* a, const float* b, float ratio, float* out) {
    float ca[3], cb[3];
    std::memcpy(ca, a, sizeof ca);
    std::memcpy(cb, b, sizeof cb);
    for (float* v : {ca, cb}) {
        float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l > 1.0f)
            for (int i = 0; i < 3; ++i) v[i] /= l;
    }
    for (int i = 0; i < 3; ++i) out[i] = a[i] == b[i] ? a[i] : ratio * cb[i] + (1.0f - ratio) * ca[i];
}
}  // namespace

// The result is built in a local record and written last, so r may be the same record as s or f.
// At or beyond either end the matching record is copied whole.
void SND_fn_vEaxListenerInterpolate(const EaxListener* s, const EaxListener* f, float ratio, EaxListener* r) {
    if (ratio >= 1.0f) {
        *r = *f;
        return;
    }
    if (ratio <= 0.0f) {
        *r = *s;
        return;
    }
    EaxListener o = *s;
// Equal ends are copied and not computed. This keeps the value exact and avoids the logarithm of 0
// when both ends are 0.
#define GEO(m) o.m = s->m == f->m ? s->m : Geometric(s->m, f->m, ratio)
#define GEO_BIAS(m) o.m = s->m == f->m ? s->m : Geometric(s->m, f->m, ratio, 0.0001f)
#define LIN(m) o.m = s->m == f->m ? s->m : Linear(s->m, f->m, ratio)
#define LIN_INT(m) o.m = s->m == f->m ? s->m : LinearInt(s->m, f->m, ratio)
    // A mix of two different environments gets 26, the same number SetReverbRecord gives to the
    // project's effects.
    o.ulEnvironment = s->ulEnvironment == f->ulEnvironment ? s->ulEnvironment : 26;
    GEO(flEnvironmentSize);
    GEO(flDecayTime);
    GEO(flDecayHFRatio);
    GEO(flDecayLFRatio);
    GEO(flEchoTime);
    GEO(flModulationTime);
    GEO(flHFReference);
    GEO(flLFReference);
    GEO_BIAS(flReflectionsDelay);
    GEO_BIAS(flReverbDelay);
    LIN(flEnvironmentDiffusion);
    LIN(flEchoDepth);
    LIN(flModulationDepth);
    LIN(flAirAbsorptionHF);
    LIN(flRoomRolloffFactor);
    LIN_INT(lRoom);
    LIN_INT(lRoomHF);
    LIN_INT(lRoomLF);
    LIN_INT(lReflections);
    LIN_INT(lReverb);
#undef GEO
#undef GEO_BIAS
#undef LIN
#undef LIN_INT
    Pan(s->vReflectionsPan, f->vReflectionsPan, ratio, o.vReflectionsPan);
    Pan(s->vReverbPan, f->vReverbPan, ratio, o.vReverbPan);
    // A flag survives only if both ends have it: 63 and 31 leave 31.
    o.ulFlags = s->ulFlags & f->ulFlags;
    // The bias inside Geometric can lift a delay slightly above both ends. Reverb delays of 0.1
    // and 0.0999 at ratio 0.1 give about 0.10009, which the cap brings back to 0.1.
    o.flReflectionsDelay = std::min(o.flReflectionsDelay, 0.3f);
    o.flReverbDelay = std::min(o.flReverbDelay, 0.1f);
    *r = o;
}

// ---------------------------------------------------------------- construction

RDSound3D::RDSound3D() {
    m_lOutputMode = 1;
    char value[256];
    int64_t cache = kDefaultCacheSize;
    if (SND_fn_bGetOptions("Renderer DS3D Options", "DS3D_CACHE_SIZE", value, sizeof value)) {
        // Parsed in 64 bits so that a huge setting is compared with the arena before it is
        // narrowed. Text without a leading number reads as 0, which passes the check.
        cache = std::atoll(value);
        // A size the arena cannot hold, or a negative one, is a damaged setting.
        uint64_t arena = plat::VmArenaSize();
        // The arena may not be reserved yet, in which case its size is 0. If reserving fails it
        // stays 0, and a positive setting then falls back to the default.
        if (arena == 0 && plat::VmReserveArena()) arena = plat::VmArenaSize();
        if (cache < 0 || static_cast<uint64_t>(cache) > arena) {
            plat::DebugOutput("RUXA.INI: DS3D_CACHE_SIZE out of range, 2097152 used\n");
            cache = kDefaultCacheSize;
        }
    } else {
        SND_fn_vSetOptions("Renderer DS3D Options", "DS3D_CACHE_SIZE", "2097152");
    }
    SND_fn_vInitBufferCache(&m_stCache, static_cast<uint32_t>(cache));
    // Must be filled before InitDirectSound runs, which may call SetReverbRecord(nullptr) and copy
    // this preset.
    m_EAXDisabledPreset = SND_fn_stEaxDisabledPreset();
}

RDSound3D::~RDSound3D() {
    // Idle buffer pairs of the cache are released with it.
    while (SND_tdst_CachedBuffer* b = SND_fn_pCacheTakeOldest(&m_stCache))
        ReleasePair(reinterpret_cast<DSBufferPair*>(b));
    // Comes after the cached pairs are released, because this call lets go of the device itself.
    StopToolBuffer();
    if (RDSound3D_gpoInstance == this) RDSound3D_gpoInstance = nullptr;
}

bool RDSound3D::Init(const SoundFormat* format) {
    if (!SetFormat(format)) return false;
    // For 16-bit stereo at 44100 this is 2 * 16 / 8 * 44100 = 176400. GetLatency and the minimum
    // lead in RefillToolBuffer depend on it.
    m_fBytesPerSecond = static_cast<float>(format->uwChannels * format->uwBits / 8u * format->ulRate);
    return true;
}

// ---------------------------------------------------------------- inputs

int32_t RDSound3D::Connect(AudioStage* input) {
    // There is room for one input. A second one is refused until Disconnect; the 0 returned on
    // success is the only handle Disconnect accepts.
    if (!input || m_pInput) return -1;
    SoundFormat f;
    input->GetFormat(&f);
    if (!IsInputFormatSupported(&f)) return -1;
    m_pInput = input;
    m_ulInputCount = 1;
    return 0;
}

// Returns 1 for success and 0 for failure, unlike Connect. If the new input is refused, the
// previous one is connected again.
int32_t RDSound3D::Reconnect(AudioStage* input, int32_t handle) {
    AudioStage* previous = m_pInput;
    if (!Disconnect(handle)) return 0;
    if (Connect(input) == 0) return 1;
    Connect(previous);
    return 0;
}

int32_t RDSound3D::Disconnect(int32_t handle) {
    if (!m_pInput || handle != 0) return 0;
    m_pInput = nullptr;
    m_ulInputCount = 0;
    return 1;
}

// The format must match exactly, since the input writes straight into the staging memory and
// nothing here converts it.
bool RDSound3D::IsInputFormatSupported(const SoundFormat* format) { return format && *format == m_stFormat; }

bool RDSound3D::SetOutputMode(int32_t mode) {
    if (!IsOutputModeSupported(mode)) return false;
    m_lOutputMode = mode;
    return true;
}

bool RDSound3D::IsOutputModeSupported(int32_t mode) { return mode == 1 || mode == 3; }

// The returned array is a member that the next call overwrites. It has a single entry.
const int32_t* RDSound3D::GetVoicePools(int32_t* count) {
    m_alVoicePools[0] = GetNbAudibleVoices();
    if (count) *count = 1;
    return m_alVoicePools;
}

SndReal RDSound3D::GetLatency() {
    if (m_fBytesPerSecond <= 0.0f) return 0;
    // Turns the byte distance noted by the last refill into fixed-point seconds: 17640 bytes at
    // 176400 bytes a second are 0.1 s, stored as 6553.
    return static_cast<SndReal>(static_cast<float>(m_ulLatency) / m_fBytesPerSecond * 65536.0f);
}

// Reads the option anew on each call, so a changed setting counts from the next call. A missing
// one is stored with its default, and text that is not a number reads as 0.
int32_t RDSound3D::GetNbAudibleVoices() {
    char value[256];
    if (!SND_fn_bGetOptions("Sound Manager Options", "NB_AUDIBLE_VOICES", value, sizeof value)) {
        SND_fn_vSetOptions("Sound Manager Options", "NB_AUDIBLE_VOICES", "20");
        return kDefaultAudibleVoices;
    }
    int32_t n = std::atoi(value);
    if (n < 0) {
        plat::DebugOutput("RUXA.INI: NB_AUDIBLE_VOICES is negative, 0 used\n");
        return 0;
    }
    return n;
}

// Changes only the stored option, which GetNbAudibleVoices reads back; a negative number would
// come back as 0.
void RDSound3D::SetNbAudibleVoices(int32_t n) {
    char value[16];
    std::snprintf(value, sizeof value, "%d", n);
    SND_fn_vSetOptions("Sound Manager Options", "NB_AUDIBLE_VOICES", value);
}

// ---------------------------------------------------------------- listener

void RDSound3D::Synchronize() {
    // Listener and Doppler changes are made with kApplyDeferred and take effect together here.
    // Waiting voices are started afterwards, so they begin against the new listener.
    if (m_lpListener3D) m_lpListener3D->CommitDeferredSettings();
    SetReverbTransition();
    StartWaitingVoices();
    ++m_ulFrameCounter;
}

void RDSound3D::SetDefaultRollOff(const SND_tdst_RollOff* r) {
    if (!r) return;
    m_fMinDistance = ToFloat(r->rDistSatur);
    // The test is on the raw value -1, not on fixed-point -1.0, which would be -65536. It stands
    // for no far limit and gives a distance of one billion.
    m_fMaxDistance = r->rTransitLinear == -1 ? 1.0e9f : ToFloat(r->rDistInaudible);
}

void RDSound3D::SetDopplerFactor(SndReal factor) {
    if (!m_lpListener3D) return;
    // DirectSound accepts Doppler factors from 0 to 10. The change is heard only after the next
    // Synchronize.
    float f = std::clamp(ToFloat(factor), 0.0f, 10.0f);
    m_fDopplerApplied = f;
    m_lpListener3D->SetDopplerFactor(f, audio::kApplyDeferred);
}

void RDSound3D::ActivateListener(const SND_tdst_ListenerRecord* record) {
    if (!m_lpListener3D || m_lActiveListener != -1) return;
    // Must be set before the call below, because SetListener returns at once while this is -1. A
    // second activation is ignored until DeactivateListener.
    m_lActiveListener = 1;
    SetListener(record);
}

void RDSound3D::SetListener(const SND_tdst_ListenerRecord* record) {
    if (!m_lpListener3D || m_lActiveListener == -1) return;
    audio::Listener3D l{};
    // The size DirectSound expects for its listener record: the size field, four vectors of 12
    // bytes and three factors, 4 + 48 + 12 = 64.
    l.dwSize = 64;
    l.flDistanceFactor = l.flRolloffFactor = l.flDopplerFactor = 1.0f;
    if (record) {
        m_stListener = *record;
        // Converts fixed point to float and turns z round, because DirectSound uses left-handed
        // axes: (1, 2, 3) becomes (1, 2, -3).
        auto v = [](const SND_tdst_Vector& s) { return audio::Vector3{ToFloat(s.x), ToFloat(s.y), -ToFloat(s.z)}; };
        l.vPosition = v(record->stPosition);
        l.vVelocity = v(record->stVelocity);
        l.vOrientFront = v(record->stFront);
        // The top is worked out from side and front in the project's own axes, and only the
        // finished vector has its z turned. Doing the product on turned vectors would reverse its
        // direction.
        SND_tdst_Vector top;
        SND_fn_vProduitVectorSnd(&record->stSide, &record->stFront, &top);
        l.vOrientTop = v(top);
    } else {
        // Without a record the listener stands still at the origin. Front and top must still be
        // set, as zero vectors give no orientation.
        m_stListener = {};
        l.vOrientFront = {1, 0, 0};
        l.vOrientTop = {0, 0, 1};
    }
    // Kept after the conversion, so these are in DirectSound's axes, not the project's.
    m_afListenerVelocity[0] = l.vVelocity.x;
    m_afListenerVelocity[1] = l.vVelocity.y;
    m_afListenerVelocity[2] = l.vVelocity.z;
    m_stListener3D = l;
    m_lpListener3D->SetAllParameters(&l, audio::kApplyDeferred);
}

// Sends nothing to the device; later SetListener calls are ignored until the listener is activated
// again.
void RDSound3D::DeactivateListener() { m_lActiveListener = -1; }

// ---------------------------------------------------------------- EAX

void RDSound3D::SendListener(EaxListener* record) {
    // A failed set is reported; the reverb state goes on as if it had worked.
    if (!m_lpEAXListener) return;
    SND_fn_bCheckDirectSound(
        m_lpEAXListener->Set(kEaxListenerSet, 1, nullptr, 0, record, sizeof(EaxListener)),
        "m_lpEAXListener->Set(DSPROPSETID_EAX_ListenerProperties, DSPROPERTY_EAXLISTENER_ALLPARAMETERS|"
        "DSPROPERTY_EAXLISTENER_IMMEDIATE, NULL,0,&m_lCurrentEAXReverb,sizeof(EAXLISTENERPROPERTIES))");
}

// On failure the objects made so far stay in their members, and StopToolBuffer releases them
// later.
bool RDSound3D::CreateDummyListenerBuffer() {
    // The reverb is a property of the listener, reached through a small 3D
    // buffer that never plays.
    audio::WaveFormat wf{};
    wf.wFormatTag = 1;
    // DirectSound wants 3D buffers to be mono. One 16-bit channel makes 2 bytes a frame and 11025
    // * 2 = 22050 bytes a second.
    wf.nChannels = 1;
    wf.nSamplesPerSec = 11025;
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = 2;
    wf.nAvgBytesPerSec = 22050;
    audio::BufferDesc desc{};
    desc.dwSize = 36;
    desc.dwFlags = audio::kCapsCtrl3D;
    desc.dwBufferBytes = 1024;
    desc.lpwfxFormat = &wf;
    if (Failed(m_lpDSObject8->CreateSoundBuffer(&desc, &m_pDummyListenerSecondaryBuffer, nullptr),
               "m_lpDSObject8->CreateSoundBuffer( &dsbdsecondary, &m_pDummyListenerSecondaryBuffer, NULL )"))
        return false;
    if (Failed(m_pDummyListenerSecondaryBuffer->QueryBuffer3D(&m_pDummy3DBuffer),
               "m_pDummyListenerSecondaryBuffer->QueryInterface(IID_IDirectSound3DBuffer, (LPVOID *)&m_pDummy3DBuffer)"))
        return false;
    return !Failed(m_pDummyListenerSecondaryBuffer->QueryPropertySet(&m_lpEAXListener),
                   "m_pDummyListenerSecondaryBuffer->QueryInterface( IID_IKsPropertySet, (void**)&m_lpEAXListener)");
}

bool RDSound3D::IsEaxSupported() {
    if (!m_lpEAXListener) return false;
    // Both property sets must allow both get and set; a single missing bit rules EAX out.
    for (const audio::Guid* set : {&kEaxListenerSet, &kEaxBufferSet}) {
        uint32_t support = 0;
        if (Failed(m_lpEAXListener->QuerySupport(*set, 1, &support), "m_lpEAXListener->QuerySupport") ||
            (support & kSupportGetSet) != kSupportGetSet)
            return false;
    }
    return true;
}

bool RDSound3D::IsEaxCompatible() {
    if (!m_bDSCreated) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "Cannot check if EAX is compatible, DirectSound object is not created yet");
        return false;
    }
    // Answers from the result found at start-up and does not query the device again.
    return m_bEaxSupported;
}

bool RDSound3D::EnableEax(bool on) {
    if (!m_bDSCreated) {
        SND_fn_vDisplayError(SND_ERR_MISUSE, "Cannot enable EAX, DirectSound object is not created yet");
        return false;
    }
    if (on) {
        if (!m_bEaxSupported) {
            SND_fn_vDisplayError(SND_ERR_MISUSE, "Cannot enable EAX, EAX is not supported on this sound card");
            return false;
        }
        // While EAX is off, SetReverbRecord writes new effects straight to the current record, so
        // sending it here brings in the latest choice. If EAX is already on, the record has been
        // sent and a running transition is left alone.
        if (!m_bEaxEnabled) SendListener(&m_lCurrentEAXReverb);
        m_bEaxEnabled = true;
        return true;
    }
    if (m_bEaxSupported && m_bEaxEnabled) {
        SendListener(&m_EAXDisabledPreset);
        m_bEaxEnabled = false;
        return false;
    }
    return true;
}

void RDSound3D::SetReverbRecord(const uint8_t* effect) {
    if (!m_bEaxSupported) return;
    if (effect) {
        // 27 values from byte 128 of the project's record.
        const uint8_t* v = effect + 128;
        // memcpy avoids assuming that the record is aligned. The index counts 4-byte values:
        // i32(7) reads from byte 128 + 28 = 156. The last index, 26, ends at byte 236, so the
        // record must be at least that long.
        auto i32 = [&](int k) {
            int32_t x;
            std::memcpy(&x, v + 4 * k, 4);
            return x;
        };
        auto f32 = [&](int k) {
            float x;
            std::memcpy(&x, v + 4 * k, 4);
            return x;
        };
        EaxListener t{};
        t.ulEnvironment = 26;
        t.lRoom = i32(0);
        t.lRoomHF = i32(1);
        t.lRoomLF = i32(2);
        t.flRoomRolloffFactor = f32(3);
        t.flDecayTime = f32(4);
        t.flDecayHFRatio = f32(5);
        t.flDecayLFRatio = f32(6);
        t.lReflections = i32(7);
        t.flReflectionsDelay = f32(8);
        for (int k = 0; k < 3; ++k) t.vReflectionsPan[k] = f32(9 + k);
        t.lReverb = i32(12);
        t.flReverbDelay = f32(13);
        for (int k = 0; k < 3; ++k) t.vReverbPan[k] = f32(14 + k);
        t.flEnvironmentSize = f32(17);
        t.flEnvironmentDiffusion = f32(18);
        t.flEchoTime = f32(19);
        t.flEchoDepth = f32(20);
        t.flModulationTime = f32(21);
        t.flModulationDepth = f32(22);
        t.flHFReference = f32(23);
        t.flLFReference = f32(24);
        t.flAirAbsorptionHF = f32(25);
        t.ulFlags = static_cast<uint32_t>(i32(26));
        m_TargetEAXReverb = t;
    } else {
        m_TargetEAXReverb = m_EAXDisabledPreset;
        // At start-up both ends of the transition are the disabled preset, so the device is
        // brought to a known silent state and not blended from an unset record.
        if (m_bInitialReverbPending) m_lCurrentEAXReverb = m_EAXDisabledPreset;
    }
    // With EAX off there is nothing to fade, so the target becomes the current record at once and
    // waits for EnableEax.
    if (m_bEaxEnabled || m_bInitialReverbPending) {
        m_bTransitionRestart = m_bTransitionRunning = true;
    } else {
        m_lCurrentEAXReverb = m_TargetEAXReverb;
    }
}

// Advances at most one step per call and is driven by Synchronize, so a slow caller stretches the
// fade.
void RDSound3D::SetReverbTransition() {
    if (!m_bEaxSupported || !m_bTransitionRunning) return;
    // Shared by all calls, but set anew at each restart before they are used.
    static SndReal s_start = 0, s_step = 0;
    // The first call after a new target only notes the start time; nothing is sent until a later
    // one.
    if (m_bTransitionRestart) {
        s_start = SND_fn_rGetCurrentTime(m_lEaxTimer);
        s_step = SND_C_ONE;
        m_bTransitionRestart = false;
        return;
    }
    SndReal elapsed = SND_fn_rGetCurrentTime(m_lEaxTimer) - s_start;
    // 0x1999 is about 0.1 in fixed point, so step 3 is due once the elapsed time passes roughly
    // 0.3.
    if (SND_fn_rMulRealRealSnd(0x1999, s_step) >= elapsed) return;
    if (elapsed < 1000 * SND_C_ONE && s_step < 11 * SND_C_ONE) {
        // Steps 1 to 10 give ratios 0.1 to 1.0. Step 11 fails the test above, and the target then
        // becomes the current record, is sent once more and ends the transition.
        float ratio = ToFloat(SND_fn_rDivRealRealSnd(s_step, 10 * SND_C_ONE));
        SND_fn_vEaxListenerInterpolate(&m_lCurrentEAXReverb, &m_TargetEAXReverb, ratio, &m_lTransitingEAXReverb);
        SendListener(&m_lTransitingEAXReverb);
        s_step += SND_C_ONE;
    } else {
        m_lCurrentEAXReverb = m_TargetEAXReverb;
        SendListener(&m_lCurrentEAXReverb);
        m_bTransitionRunning = false;
    }
}

// Id 0 turns to the disabled preset. An unknown id gives a warning and leaves the reverb as it
// was.
void RDSound3D::SetReverb(uint32_t id) {
    if (id == 0) {
        SetReverbRecord(nullptr);
        return;
    }
    const uint8_t* effect = SND_fn_pFindReverbEffect(id);
    if (!effect) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "Invalid reverb effect Id.");
        return;
    }
    SetReverbRecord(effect);
}

// ---------------------------------------------------------------- start-up

bool RDSound3D::InitDirectSound(const SoundFormat* format, void* window) {
    // Only a device made by the reverb library may use EAX; that library is
    // missing here, so the plain way is the usual one.
    const bool from_eax_library = audio::CreateDeviceEax(&m_lpDSObject8) == audio::kOk;
    if (!from_eax_library && audio::CreateDevice(&m_lpDSObject8) != audio::kOk) {
        m_lpDSObject8 = nullptr;
        return false;
    }
    // Releases whatever has been made so far, so StartThread can call this method again from the
    // beginning.
    auto fail = [&] {
        StopToolBuffer();
        return false;
    };
    // The priority level has to be set before the primary buffer's SetFormat below, which
    // DirectSound refuses at the normal level.
    if (Failed(m_lpDSObject8->SetCooperativeLevel(window, audio::kCooperativePriority),
               "m_lpDSObject8->SetCooperativeLevel(hwnd, DSSCL_PRIORITY)"))
        return fail();
    m_lDSPrimBufferDesc = {};
    m_lDSPrimBufferDesc.dwSize = 36;
    // The 3D control flag is what lets the listener be queried from the primary buffer. Size and
    // format stay zero in the description, as DirectSound requires for this kind of buffer.
    m_lDSPrimBufferDesc.dwFlags = audio::kCapsPrimaryBuffer | audio::kCapsCtrl3D;
    if (Failed(m_lpDSObject8->CreateSoundBuffer(&m_lDSPrimBufferDesc, &m_lpDSPrimBuff, nullptr),
               "m_lpDSObject8->CreateSoundBuffer(&m_lDSPrimBufferDesc, &m_lpDSPrimBuff, NULL)"))
        return fail();
    if (Failed(m_lpDSPrimBuff->QueryListener(&m_lpListener3D),
               "m_lpDSPrimBuff->QueryInterface(IID_IDirectSound3DListener8, (LPVOID*)&m_lpListener3D)"))
        return fail();
    audio::WaveFormat& wf = m_stWaveFormat;
    wf = {};
    wf.wFormatTag = 1;
    wf.nChannels = format->uwChannels;
    wf.nSamplesPerSec = format->ulRate;
    wf.wBitsPerSample = format->uwBits;
    wf.nBlockAlign = static_cast<uint16_t>(format->uwBits / 8 * format->uwChannels);
    wf.nAvgBytesPerSec = wf.nBlockAlign * format->ulRate;
    m_lpDSPrimBuff->SetFormat(&wf);
    // At 176400 bytes a second, 400 ms are 70560 bytes. Cut to whole blocks that is 68 * 1024 =
    // 69632, already a whole number of 4-byte frames, so the next rounding leaves it alone.
    uint32_t size = wf.nAvgBytesPerSec * kToolBufferMs / 1000;
    size = size / kBlock * kBlock;
    size = (size + wf.nBlockAlign - 1) / wf.nBlockAlign * wf.nBlockAlign;
    m_lDSSecondBufferDesc = {};
    m_lDSSecondBufferDesc.dwSize = 36;
    // Global focus keeps the sound going when the window is not in front.
    m_lDSSecondBufferDesc.dwFlags = audio::kCapsGlobalFocus | audio::kCapsCtrlVolume | audio::kCapsCtrlPan |
                                    audio::kCapsCtrlFrequency | audio::kCapsLocSoftware;
    m_lDSSecondBufferDesc.dwBufferBytes = size;
    m_lDSSecondBufferDesc.lpwfxFormat = &m_stWaveFormat;
    if (Failed(m_lpDSObject8->CreateSoundBuffer(&m_lDSSecondBufferDesc, &m_lpDSSecondBuff, nullptr),
               "m_lpDSObject8->CreateSoundBuffer(&m_lDSSecondBufferDesc, &m_lpDSSecondBuff, NULL)"))
        return fail();
    m_ulToolBufferSize = m_lDSSecondBufferDesc.dwBufferBytes;
    if (Failed(m_lpDSSecondBuff->QueryBuffer(&m_lpDSSecondBuff8),
               "m_lpDSSecondBuff->QueryInterface(IID_IDirectSoundBuffer8, (LPVOID*)&m_lpDSSecondBuff8)"))
        return fail();
    // Must come before Play, or whatever the new buffer memory holds would be heard.
    if (!ClearToolBuffer()) return fail();
    if (Failed(m_lpDSSecondBuff8->Play(0, 0, audio::kPlayLooping), "m_lpDSSecondBuff8->Play(0, 0, DSBPLAY_LOOPING)"))
        return fail();
    // In DirectSound 0 is full volume, as values below it attenuate, and pan 0 is the centre.
    SND_fn_bCheckDirectSound(m_lpDSSecondBuff8->SetVolume(0), "m_lpDSSecondBuff8->SetVolume(0)");
    SND_fn_bCheckDirectSound(m_lpDSSecondBuff8->SetPan(0), "m_lpDSSecondBuff8->SetPan(0)");
    m_bEaxSupported = false;
    if (from_eax_library && CreateDummyListenerBuffer() && IsEaxSupported()) {
        // Has to be true before the next call, because SetReverbRecord returns at once without
        // EAX.
        m_bEaxSupported = true;
        SetReverbRecord(nullptr);
        m_bInitialReverbPending = false;
    }
    m_bDSCreated = true;
    return true;
}

bool RDSound3D::ClearToolBuffer() {
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // A lost buffer is restored and the lock tried once more; a second failure is reported and
    // stops the start-up.
    audio::HResult r = m_lpDSSecondBuff8->Lock(0, m_ulToolBufferSize, &p1, &n1, &p2, &n2, 0);
    if (r == audio::kBufferLost) {
        m_lpDSSecondBuff8->Restore();
        r = m_lpDSSecondBuff8->Lock(0, m_ulToolBufferSize, &p1, &n1, &p2, &n2, 0);
    }
    if (Failed(r, "m_lpDSSecondBuff8->Lock(0, m_dwToolBufferSize, &p1, &n1, &p2, &n2, 0)")) return false;
    std::memset(p1, 0, n1);
    if (p2) std::memset(p2, 0, n2);
    m_lpDSSecondBuff8->Unlock(p1, n1, p2, n2);
    return true;
}

// Works on a half-built device and may run twice, since each pointer is tested and nulled. The
// objects go before the device that made them.
void RDSound3D::StopToolBuffer() {
    if (m_lEaxTimer != SND_C_NO_TIMER) SND_fn_vDestroyTimer(m_lEaxTimer);
    m_lEaxTimer = SND_C_NO_TIMER;
    ReleaseInterface(m_pDummy3DBuffer);
    ReleaseInterface(m_pDummyListenerSecondaryBuffer);
    ReleaseInterface(m_lpEAXListener);
    if (m_lpDSSecondBuff8) SND_fn_bCheckDirectSound(m_lpDSSecondBuff8->Stop(), "m_lpDSSecondBuff8->Stop()");
    ReleaseInterface(m_lpDSSecondBuff8);
    ReleaseInterface(m_lpDSSecondBuff);
    ReleaseInterface(m_lpListener3D);
    ReleaseInterface(m_lpDSPrimBuff);
    ReleaseInterface(m_lpDSObject8);
    m_bDSCreated = false;
}

int32_t RDSound3D::StartThread(const SoundFormat* format, void* window) {
    m_ulBytesPerFrame = format->uwChannels * format->uwBits / 8u;
    m_ulNextWrite = m_ulPrevWrite = m_ulMixPos = m_ulCopyPos = 0;
    m_hWindow = window;
    m_bMutexCreated = true;
    // Repeats the whole set-up for as long as the busy call answers 2; another answer gives up
    // with -1.
    while (!InitDirectSound(format, window)) {
        if (SND_fn_iSoundDriverBusy(46) != 2) {
            m_bMutexCreated = false;
            return -1;
        }
    }
    // As large as the ring, so one offset is valid in both and the copy needs no translation.
    m_pStaging = static_cast<uint8_t*>(SND_fn_pvMallocSnd(m_ulToolBufferSize));
    std::memset(m_pStaging, 0, m_ulToolBufferSize);
    m_bExit = false;
    m_bFirstArmDone = false;
    if (!m_Thread.Start(&RDSound3D::ThreadProc, this, kStackSize, plat::ThreadPriority::AboveNormal)) {
        StopToolBuffer();
        m_bMutexCreated = false;
        SND_fn_vFreeSnd(m_pStaging);
        // RDSound3D_Destroy also frees this pointer, so it must be null here or the block would be
        // freed twice.
        m_pStaging = nullptr;
        return -1;
    }
    // The first tick is due a period after the thread arms it: waiting for
    // the arm makes that time the start's, not the thread's, so that a
    // clock stepped by the game (headless runs) ticks at the same times in
    // every run.
    {
        std::unique_lock<std::mutex> lock(m_ExitLock);
        // The condition is a stored flag, so a signal sent before this wait is not lost. The
        // thread sets it even when arming failed, so the start cannot hang here.
        m_ExitSignal.wait(lock, [this] { return m_bFirstArmDone; });
    }
    m_lEaxTimer = SND_fn_lCreateTimer();
    return 0;
}

void RDSound3D::ArmTimer() {
    m_uiTimerId = audio::TimeSetEvent(kTickMs, 0, &RDSound3D_TimerTick, this);
}

void RDSound3D::ThreadProc(void* self) {
    auto* r = static_cast<RDSound3D*>(self);
    if (!r) return;
    {
        // The flag goes up before the event is armed, or the first tick could find it down, do
        // nothing and end the chain.
        std::lock_guard<std::mutex> g(g_ArmLock);
        g_bRunning = true;
        r->ArmTimer();
        if (r->m_uiTimerId == 0) g_bRunning = false;
    }
    std::unique_lock<std::mutex> lock(r->m_ExitLock);
    r->m_bFirstArmDone = true;
    r->m_ExitSignal.notify_all();
    if (!g_bRunning.load()) return;
    // Waits for the exit signal instead of a message queue.
    r->m_ExitSignal.wait(lock, [r] { return r->m_bExit; });
    g_bRunning = false;
}

// ---------------------------------------------------------------- the tick

void RDSound3D_TimerTick(uint32_t, void* user) {
    auto* r = static_cast<RDSound3D*>(user);
    if (!r) return;
    ++g_lTicksInFlight;
    // Lowers the count on each way out. It is declared before the lock guard at the end, so it is
    // destroyed after it, and the renderer is not touched once the count has dropped.
    struct Leave {
        ~Leave() { --g_lTicksInFlight; }
    } leave;
    if (!g_bRunning.load()) return;
    // Tries and sleeps in place of blocking, so a tick can give up when the flag falls. A
    // destroyer that held the tool lock while waiting for ticks would otherwise wait forever.
    while (!snd::TryEnterCriticalSectionTool()) {
        if (!g_bRunning.load()) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    MouchardThreadTool(kFile, __LINE__);
    // Looked at again because destruction may have begun while this tick was getting the lock.
    // Voices are updated first so that the blocks mixed next use their new state.
    if (g_bRunning.load()) {
        std::lock_guard<std::mutex> g(r->m_Mutex);
        r->UpdateVoices();
        r->RefillToolBuffer();
    }
    QuitCriticalSectionTool();
    // Runs after the tool lock is released, so the queued notifications do not hold up other users
    // of that lock.
    if (g_bRunning.load()) SND_fn_vFlushDeferredCalls([] { return g_bRunning.load(); });
    // Testing the flag and arming happen under the lock that destruction takes to lower it, so no
    // event can be armed after that.
    std::lock_guard<std::mutex> g(g_ArmLock);
    if (g_bRunning.load()) r->ArmTimer();
}

void RDSound3D::RefillToolBuffer() {
    const uint32_t B = m_ulToolBufferSize;
    if (!m_lpDSSecondBuff8 || B == 0) return;
    uint32_t P = 0, W = 0;
    if (Failed(m_lpDSSecondBuff8->GetCurrentPosition(&P, &W),
               "m_lpDSSecondBuff8->GetCurrentPosition(&dwPlayPos, &dwWritePos)"))
        return;
    // The bytes from play to write cursor, which must not be written. Across the ring's end: with
    // B = 69632, P = 69000 and W = 1000 it is 1000 + 69632 - 69000 = 1632.
    uint32_t gap = W >= P ? W - P : W + B - P;
    if (W == m_ulPrevWrite) return;
    uint32_t advance = W >= m_ulPrevWrite ? W - m_ulPrevWrite : W + B - m_ulPrevWrite;
    m_ulRawAdvance = W - m_ulPrevWrite;
    m_ulAdvance = advance;
    // The first advance is taken as it is, then each new one counts 2 percent: an average of 1764
    // and an advance of 3528 give about 1799. The jitter below is smoothed in the same way.
    m_fSmoothAdvance = m_fSmoothAdvance == 0.0f ? static_cast<float>(advance)
                                                : 0.02f * static_cast<float>(advance) + 0.98f * m_fSmoothAdvance;
    float d = std::fabs(static_cast<float>(advance) - std::trunc(m_fSmoothAdvance));
    m_fJitter = m_fJitter == 0.0f ? d : 0.02f * d + 0.98f * m_fJitter;
    ++m_ulTickCounter;
    uint32_t O = m_ulNextWrite;
    // The write cursor has reached the place of the next copy, so the queue has run dry: last W
    // 1000, O 2048 and W 3000, for instance.
    bool overtaken = (m_ulPrevWrite < O && O <= W) || O == W;
    m_ulPrevWrite = W;
    // Three average advances plus five times the jitter: 1764 and 200 give 5292 + 1000 = 6292
    // bytes.
    float target = 3.0f * m_fSmoothAdvance + 5.0f * m_fJitter;
    m_ulLead = std::max(m_ulLead, static_cast<uint32_t>(target));
    // A lead below one advance would run dry before the next tick. Restarting the counter also
    // puts off the shrinking below.
    if (m_ulLead < advance) {
        m_ulLead = advance;
        m_ulTickCounter = 0;
    }
    // Keeps at least 75 ms queued, 13230 bytes at 176400 a second. The next line caps the lead so
    // that it does not run round the ring into the protected gap.
    m_ulLead = std::max(m_ulLead, static_cast<uint32_t>(m_fBytesPerSecond * 0.075f));
    m_ulLead = std::min(m_ulLead, B - gap);
    // The steps above mostly raise the lead, so this lets it come down to the target after more
    // than 1000 ticks in which the cursor moved.
    if (m_ulTickCounter > 1000) {
        if (static_cast<float>(m_ulLead) > target) m_ulLead = static_cast<uint32_t>(target);
        m_ulTickCounter = 0;
    }
    int64_t queued;
    if (overtaken) {
        char line[128];
        std::snprintf(line, sizeof line, "Lag in RDSound3D tool buffer Driver:%d, Renderer:%d\n",
                      static_cast<int32_t>(advance), static_cast<int32_t>(m_ulLead));
        plat::DebugOutput(line);
        // Starts again on the block boundary at or below the write cursor: 5000 becomes 4096. All
        // positions meet there, so nothing counts as queued and a whole lead is mixed.
        uint32_t at = (W / kBlock * kBlock) % B;
        m_ulNextWrite = m_ulMixPos = m_ulCopyPos = m_ulPrevWrite = at;
        m_ulMixedNotCopied = 0;
        queued = 0;
    } else {
        queued = m_ulCopyPos >= W ? m_ulCopyPos - W : m_ulCopyPos + B - W;
    }
    int64_t need = int64_t{m_ulLead} - queued;
    if (need < 0) return;
    int64_t room = int64_t{B} - queued - gap;
    // Rounds down to whole blocks but asks for at least one. A lead of 13230 with 9000 queued
    // needs 4230 bytes, so 4 blocks or 4096 bytes; the rest waits for a later tick.
    int64_t blocks = std::max<int64_t>(need / kBlock, 1);
    if (blocks * kBlock > room) blocks = room / kBlock;
    if (blocks <= 0) return;
    uint32_t bytes = static_cast<uint32_t>(blocks) * kBlock;
    // Mixed before the lock, so the device buffer is held only for the copy.
    MixBlocks(static_cast<uint32_t>(blocks));
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    audio::HResult lr = m_lpDSSecondBuff8->Lock(m_ulNextWrite, bytes, &p1, &n1, &p2, &n2, 0);
    if (lr == audio::kBufferLost) {
        m_lpDSSecondBuff8->Restore();
        lr = m_lpDSSecondBuff8->Lock(m_ulNextWrite, bytes, &p1, &n1, &p2, &n2, 0);
    }
    if (Failed(lr, "m_lpDSSecondBuff8->Lock(m_dwNextWriteOffset, dwBytes, &p1, &n1, &p2, &n2, 0)")) return;
    // When the locked range wraps, the second part is the start of the ring, so it is copied from
    // the start of the staging memory.
    std::memcpy(p1, m_pStaging + m_ulNextWrite, n1);
    if (p2 && n2) std::memcpy(p2, m_pStaging, n2);
    m_ulNextWrite = (m_ulNextWrite + bytes) % B;
    m_ulCopyPos = (m_ulCopyPos + bytes) % B;
    m_ulMixedNotCopied = m_ulMixPos == m_ulNextWrite
                             ? 0
                             : (m_ulMixPos > m_ulNextWrite ? m_ulMixPos - m_ulNextWrite : m_ulMixPos + B - m_ulNextWrite);
    // Measured from the play cursor, not the write cursor, because it is the delay until the
    // newest mixed sound is heard.
    m_ulLatency = m_ulMixPos >= P ? m_ulMixPos - P : m_ulMixPos + B - P;
    m_lpDSSecondBuff8->Unlock(p1, n1, p2, n2);
}

void RDSound3D::MixBlocks(uint32_t blocks) {
    const uint32_t B = m_ulToolBufferSize;
    for (uint32_t i = 0; i < blocks; ++i) {
        uint8_t* block = m_pStaging + m_ulMixPos;
        uint32_t frames = kBlock / m_ulBytesPerFrame;
        uint32_t delivered = 0;
        // Without an input this value stands, and the block is filled with silence.
        int32_t result = C_ENDED;
        if (m_pInput) {
            AudioRequest request{frames, block};
            result = m_pInput->GetData(&request, &delivered, this);
        }
        if (result == C_PAUSED || result == C_ENDED || result == C_END_OF_STREAM || result == C_NOT_READY) {
            // Frames that did arrive are kept and the rest is cleared, so old ring contents are
            // not replayed. With 4-byte frames, 100 of 256 delivered keep 400 bytes and clear 624.
            uint32_t kept = std::min(delivered, frames) * m_ulBytesPerFrame;
            std::memset(block + kept, 0, kBlock - kept);
        }
        m_ulMixPos = (m_ulMixPos + kBlock) % B;
        // A block has just been added, so equal positions mean a full ring, hence B. After the
        // copy in RefillToolBuffer equal positions mean empty, hence 0.
        m_ulMixedNotCopied = m_ulMixPos == m_ulCopyPos
                                 ? B
                                 : (m_ulMixPos > m_ulCopyPos ? m_ulMixPos - m_ulCopyPos : m_ulMixPos + B - m_ulCopyPos);
    }
}

// ---------------------------------------------------------------- create, destroy

int32_t RDSound3D_Create(RDSound3D** out, const SoundFormat* format, const RDSound3D_Settings* settings) {
    if (!out) return -1;
    *out = nullptr;
    RDSound3D_gl3DAudioOff = 0;
    auto* r = new RDSound3D;
    RDSound3D_gpoInstance = r;
    // Any failure goes through RDSound3D_Destroy, which copes with a renderer whose thread or
    // staging memory was never made. The caller's pointer is set only after full success.
    if (!format || !r->Init(format) || r->StartThread(format, settings ? settings->hWindow : nullptr) != 0) {
        RDSound3D_Destroy(&r);
        return -1;
    }
    *out = r;
    return 0;
}

void RDSound3D_Destroy(RDSound3D** renderer) {
    if (!renderer || !*renderer) return;
    RDSound3D* r = *renderer;
    {
        // Waits for an arming under way, so its event id is stored before it is cancelled below.
        std::lock_guard<std::mutex> g(g_ArmLock);
        g_bRunning = false;
    }
    if (r->m_Thread.Running()) {
        {
            // The flag is set under the lock the thread waits with, so the thread cannot miss it
            // between its test and its sleep.
            std::lock_guard<std::mutex> g(r->m_ExitLock);
            r->m_bExit = true;
        }
        r->m_ExitSignal.notify_all();
        r->m_Thread.Join();
    }
    // No event is armed once the flag is down; the one left is cancelled, and
    // a tick already under way (waiting for the tool lock, or finishing) is
    // waited for: it does no work now.
    audio::TimeKillEvent(r->m_uiTimerId);
    while (g_lTicksInFlight.load() != 0) std::this_thread::yield();
    // Only now can no tick be mixing into this memory. The destructor that follows releases the
    // device.
    SND_fn_vFreeSnd(r->m_pStaging);
    r->m_pStaging = nullptr;
    delete r;
    *renderer = nullptr;
}
