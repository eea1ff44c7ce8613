#pragma once
// The audio device of the platform layer: sound buffers with play and write
// cursors, volume, pan, frequency and 3D parameters, mixed by our own mixer to
// 16-bit stereo at the output rate and sent to a sink. Its shape follows the
// calls the sound renderer makes: a device object, buffers, a 3D extension of
// a buffer, the listener of the primary buffer and a property set, each
// reference counted. Buffers and their interfaces share one count: a buffer
// lives while any of its interfaces holds a reference.
//
// Sinks: SDL2's audio output; the clock sink, a thread on the monotonic clock
// that consumes the output at its rate (no display, QAR_HEADLESS or CI set);
// and the stepped clock of headless runs and tests, which advances the device
// and the timer service together by a number of frames (a headless game steps
// it with its fixed clock). QAR_AUDIO_CAPTURE=path also writes
// the mixed output to a WAV file whose header is brought up to date every
// second and at close.
//
// Thread safety: every method may be called from any thread; the device's
// mixer runs on the sink's thread.

#include <cstdint>

namespace plat::audio {

using HResult = int32_t;

// Result codes, with the values the callers test for.
constexpr HResult kOk = 0;
constexpr HResult kNoVirtualization = 0x0878000A;
constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult kFail = static_cast<HResult>(0x80004005u);
constexpr HResult kNoAggregation = static_cast<HResult>(0x80040110u);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
constexpr HResult kAllocated = static_cast<HResult>(0x8878000Au);
constexpr HResult kControlUnavailable = static_cast<HResult>(0x8878001Eu);
constexpr HResult kInvalidCall = static_cast<HResult>(0x88780032u);
constexpr HResult kPriorityLevelNeeded = static_cast<HResult>(0x88780046u);
constexpr HResult kBadFormat = static_cast<HResult>(0x88780064u);
constexpr HResult kNoDriver = static_cast<HResult>(0x88780078u);
constexpr HResult kAlreadyInitialised = static_cast<HResult>(0x88780082u);
constexpr HResult kBufferLost = static_cast<HResult>(0x88780096u);
constexpr HResult kOtherAppHasPriority = static_cast<HResult>(0x887800A0u);
constexpr HResult kUninitialised = static_cast<HResult>(0x887800AAu);
constexpr HResult kObjectNotFound = static_cast<HResult>(0x88781161u);

// Buffer description flags.
enum : uint32_t {
    kCapsPrimaryBuffer = 0x1,
    kCapsStatic = 0x2,
    kCapsLocHardware = 0x4,
    kCapsLocSoftware = 0x8,
    kCapsCtrl3D = 0x10,
    kCapsCtrlFrequency = 0x20,
    kCapsCtrlPan = 0x40,
    kCapsCtrlVolume = 0x80,
    kCapsGlobalFocus = 0x8000,
};
// Play flags.
enum : uint32_t { kPlayLooping = 0x1, kPlayLocHardware = 0x2, kPlayLocSoftware = 0x4 };
// Status bits.
enum : uint32_t { kStatusPlaying = 0x1, kStatusBufferLost = 0x2, kStatusLooping = 0x4,
                  kStatusLocHardware = 0x8, kStatusLocSoftware = 0x10, kStatusTerminated = 0x20 };
// 3D settings: at once, or at CommitDeferredSettings.
enum : uint32_t { kApplyImmediate = 0, kApplyDeferred = 1 };
enum : uint32_t { kMode3DNormal = 0, kMode3DHeadRelative = 1, kMode3DDisable = 2 };
constexpr uint32_t kCooperativePriority = 2;
constexpr int32_t kVolumeMin = -10000, kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000, kPanRight = 10000;
constexpr uint32_t kFrequencyMin = 100, kFrequencyMax = 200000;
constexpr float kSpeedOfSound = 343.0f;

struct Guid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
// The three 3D algorithms all select the device's one spatialisation.
extern const Guid kAlgorithmNoVirtualization, kAlgorithmHrtfFull, kAlgorithmHrtfLight;

#pragma pack(push, 2)
struct WaveFormat {
    uint16_t wFormatTag;  // 1: PCM
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)

struct BufferDesc {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    const WaveFormat* lpwfxFormat;
    Guid guid3DAlgorithm;
};

struct Vector3 {
    float x, y, z;
};

struct Listener3D {
    uint32_t dwSize;
    Vector3 vPosition, vVelocity, vOrientFront, vOrientTop;
    float flDistanceFactor, flRolloffFactor, flDopplerFactor;
};

class SoundBuffer;

// Reference-counted interface base.
class Unknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~Unknown() = default;
};

// 3D extension of a buffer (shares the buffer's count).
class Buffer3D : public Unknown {
public:
    virtual HResult SetMode(uint32_t mode, uint32_t apply) = 0;
    virtual HResult SetMinDistance(float d, uint32_t apply) = 0;
    virtual HResult SetMaxDistance(float d, uint32_t apply) = 0;
    virtual HResult SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual HResult SetVelocity(float x, float y, float z, uint32_t apply) = 0;

protected:
    ~Buffer3D() = default;
};

// The listener of the primary buffer.
class Listener : public Unknown {
public:
    virtual HResult SetAllParameters(const Listener3D* params, uint32_t apply) = 0;
    // 0 (no Doppler) to 10.
    virtual HResult SetDopplerFactor(float factor, uint32_t apply) = 0;
    virtual HResult CommitDeferredSettings() = 0;

protected:
    ~Listener() = default;
};

// Property sets: nothing is supported.
class PropertySet : public Unknown {
public:
    virtual HResult QuerySupport(const Guid& set, uint32_t id, uint32_t* support) = 0;
    virtual HResult Set(const Guid& set, uint32_t id, void* instance, uint32_t instance_size, void* data,
                        uint32_t data_size) = 0;

protected:
    ~PropertySet() = default;
};

class SoundBuffer : public Unknown {
public:
    // Another reference to the same buffer (its 8-form), or its extensions.
    virtual HResult QueryBuffer(SoundBuffer** out) = 0;
    virtual HResult QueryBuffer3D(Buffer3D** out) = 0;
    virtual HResult QueryListener(Listener** out) = 0;  // primary buffer only
    virtual HResult QueryPropertySet(PropertySet** out) = 0;

    // One or two regions split at the buffer's end; a range past the size is
    // refused.
    virtual HResult Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                         uint32_t flags) = 0;
    virtual HResult Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) = 0;
    virtual HResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    // Keeps the position.
    virtual HResult Stop() = 0;
    virtual HResult SetCurrentPosition(uint32_t offset) = 0;
    virtual HResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    virtual HResult GetStatus(uint32_t* status) = 0;
    // Hundredths of a decibel, -10000..0.
    virtual HResult SetVolume(int32_t volume) = 0;
    // -10000 (left) .. 10000 (right), hundredths of a decibel taken off the
    // other side.
    virtual HResult SetPan(int32_t pan) = 0;
    virtual HResult SetFrequency(uint32_t hz) = 0;
    virtual HResult SetFormat(const WaveFormat* format) = 0;  // primary: accepted, ignored
    virtual HResult AcquireResources(uint32_t flags, uint32_t count, void* results) = 0;
    virtual HResult Restore() = 0;

protected:
    ~SoundBuffer() = default;
};

class SoundDevice : public Unknown {
public:
    // Accepts the window and does nothing else.
    virtual HResult SetCooperativeLevel(void* window, uint32_t level) = 0;
    virtual HResult CreateSoundBuffer(const BufferDesc* desc, SoundBuffer** out, void* outer) = 0;

protected:
    ~SoundDevice() = default;
};

// Creates the device on the sink the environment calls for. A failing output
// (SDL cannot open it, with a display) answers kNoDriver.
HResult CreateDevice(SoundDevice** out);

// The reverb library's creation function. The library is missing here, so it
// answers kNotImplemented and callers make their device with CreateDevice; a
// test can make it present, when it makes the same device (whose property
// sets still support nothing).
HResult CreateDeviceEax(SoundDevice** out);

// The output rate of the device's mix.
constexpr uint32_t kOutputRate = 44100;

// True when an output sink can be opened now (the clock sinks always can).
bool OutputAvailable();

// ---------------------------------------------------------------- test seams

// Makes every output fail (device creation answers kNoDriver) while on.
void SetOutputFailureForTests(bool fail);

// Makes the reverb library's creation function present while on.
void SetEaxLibraryForTests(bool present);

// The stepped clock: while on, new devices use no thread; Step advances every
// device and the timer service by `frames` output frames, in order of time.
void UseSteppedClock(bool on);
bool SteppedClockOn();
void Step(uint32_t frames);

// The mixer alone, for benchmarks: mixes the device's playing buffers into
// `frames` stereo frames at the output rate.
void MixInto(SoundDevice* device, int16_t* out, uint32_t frames);

}  // namespace plat::audio
