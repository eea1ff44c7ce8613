#pragma once
// The sound renderer: the only code that talks to the audio device. It owns
// the device, the primary buffer with the 3D listener and one looping tool
// buffer that the software path's output is streamed into, and keeps that
// buffer filled from a 10 ms timer chain kept alive by a thread of its own.
// The sound manager reaches it only through its virtual operations, under the
// tool lock; the timer tick takes the tool lock and the renderer's mutex.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "../../AudioStage.h"
#include "../../../sndldbin.h"
#include "../../../sndres.h"
#include "../../../sndvoicepri.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Kernel/Kernel.h"

// The listener record of the tool layer: position, velocity, front and side,
// each three 16.16 values.
struct SND_tdst_ListenerRecord {
    SND_tdst_Vector stPosition, stVelocity, stFront, stSide;
};

// The EAX 3.0 listener property record (112 bytes).
struct EaxListener {
    uint32_t ulEnvironment;
    float flEnvironmentSize, flEnvironmentDiffusion;
    int32_t lRoom, lRoomHF, lRoomLF;
    float flDecayTime, flDecayHFRatio, flDecayLFRatio;
    int32_t lReflections;
    float flReflectionsDelay;
    float vReflectionsPan[3];
    int32_t lReverb;
    float flReverbDelay;
    float vReverbPan[3];
    float flEchoTime, flEchoDepth, flModulationTime, flModulationDepth, flAirAbsorptionHF, flHFReference,
        flLFReference, flRoomRolloffFactor;
    uint32_t ulFlags;
};
static_assert(sizeof(EaxListener) == 112);

// Interpolates two listener records at a ratio in 0..1.
void SND_fn_vEaxListenerInterpolate(const EaxListener* start, const EaxListener* finish, float ratio,
                                    EaxListener* result);
// The preset that switches the reverb off.
EaxListener SND_fn_stEaxDisabledPreset();

// Passes a device result on; false (with the report) for a failure.
int32_t SND_fn_bCheckDirectSound(plat::audio::HResult result, const char* call);

// The abstract renderer of the sound manager.
class SoundRenderer : public AudioStage {
public:
    virtual bool SetOutputMode(int32_t) { return false; }
    virtual bool IsOutputModeSupported(int32_t) { return false; }
    virtual int32_t GetOutputMode() { return 1; }
    virtual const int32_t* GetVoicePools(int32_t* count) = 0;
    virtual SndReal GetLatency() { return 0; }
    virtual SndReal GetToolBufferTime() { return GetLatency(); }
    virtual SndReal GetDecodeAheadTime() = 0;
    virtual int32_t GetNbAudibleVoices() = 0;
    virtual void SetNbAudibleVoices(int32_t) {}
    virtual void Synchronize() = 0;
    virtual void SetDefaultRollOff(const SND_tdst_RollOff* roll_off) = 0;
    virtual void SetDopplerFactor(SndReal factor) = 0;
    virtual void ActivateListener(const SND_tdst_ListenerRecord* record) = 0;
    virtual void SetListener(const SND_tdst_ListenerRecord* record) = 0;
    virtual void DeactivateListener() = 0;
    virtual bool OnProjectLoaded() = 0;
    virtual void OnProjectUnloaded() = 0;
    virtual void SetReverb(uint32_t id) = 0;
    virtual bool IsProjectSupported(const void* record) = 0;
    virtual bool Init(const SoundFormat* format) = 0;

protected:
    int32_t m_lOutputMode = 1;
};

struct RDSound3D_Settings {
    void* hWindow;
};

// One buffer of the device with its interfaces.
struct DSBufferEx {
    uint32_t ul3DCapable;
    uint32_t ul3DOn;  // 1: 3D processing normal, 0: disabled
    uint32_t ulEaxRoom;
    plat::audio::SoundBuffer* m_lpDSBuffer8;
    plat::audio::Buffer3D* m_lpDSBuffer3D8;
    plat::audio::PropertySet* m_lpEAXBuffer;
};

// An attack buffer (the sample's start plus 0.2 s of its loop, played once)
// and a loop buffer (the loop part, played looping). The cache's record comes
// first: its tag is the frame the pair was last used, its key the sample.
struct DSBufferPair {
    SND_tdst_CachedBuffer stCache;
    DSBufferEx* pAttack;  // null when the attack length is 0
    DSBufferEx* pLoop;    // null without loop part
};

// A hardware voice (its handle is its engine address).
struct SND_tdst_HardVoice {
    uint32_t ulState;  // 1 stopped, 2 waiting to start, 3 playing
    uint32_t ulSwitched;
    uint32_t ulPaused;
    int32_t lPriority;
    SND_tdst_BinRes* pResource;
    DSBufferPair* pPair;
    SND_tdst_SoundParams stParams;
    SndReal rPausePosition;
    SND_tdst_HardVoice* pNext;
    SND_tdst_HardVoice* pPrevious;
    void* pList;
};

// The pan of a pan byte (0..128) in hundredths of a decibel.
int32_t SND_fn_lPanTable(uint32_t pan);
// Byte counts the pair of a sample gets: the attack buffer (0 without one)
// and the loop buffer (0 without loop part).
void SND_fn_vPairSizes(const SND_tdst_BinRes* sample, uint32_t* attack, uint32_t* loop);

// The sound manager's hardware callbacks (their records are engine addresses).
int32_t SND_fn_lHardPlay(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority);
int32_t SND_fn_bHardUpdate(int32_t record, const SND_tdst_SoundParams* params);
void SND_fn_vHardPause(int32_t record);
int32_t SND_fn_lHardResume(int32_t record);
void SND_fn_vHardStop(int32_t record);
SndReal SND_fn_lHardGetPosition(int32_t record);
int32_t SND_fn_bHardIsPlaying(int32_t record);
uint32_t SND_fn_ulHardGroup(SND_tdst_BinRes* resource);

class RDSound3D final : public SoundRenderer {
public:
    RDSound3D();
    ~RDSound3D() override;

    // AudioStage
    int32_t Connect(AudioStage* input) override;
    int32_t Reconnect(AudioStage* input, int32_t handle) override;
    int32_t Disconnect(int32_t handle) override;
    bool IsInputFormatSupported(const SoundFormat* format) override;

    // SoundRenderer
    bool SetOutputMode(int32_t mode) override;
    bool IsOutputModeSupported(int32_t mode) override;
    int32_t GetOutputMode() override { return m_lOutputMode; }
    const int32_t* GetVoicePools(int32_t* count) override;
    SndReal GetLatency() override;
    SndReal GetToolBufferTime() override { return SndRealFrom(0.4); }
    SndReal GetDecodeAheadTime() override { return SndRealFrom(0.4); }
    int32_t GetNbAudibleVoices() override;
    void SetNbAudibleVoices(int32_t n) override;
    void Synchronize() override;
    void SetDefaultRollOff(const SND_tdst_RollOff* roll_off) override;
    void SetDopplerFactor(SndReal factor) override;
    void ActivateListener(const SND_tdst_ListenerRecord* record) override;
    void SetListener(const SND_tdst_ListenerRecord* record) override;
    void DeactivateListener() override;
    bool OnProjectLoaded() override { return true; }
    void OnProjectUnloaded() override {}
    void SetReverb(uint32_t id) override;
    bool IsProjectSupported(const void*) override { return true; }
    int32_t QueryResource(void*, void*, void*, void*) { return 0; }
    bool Init(const SoundFormat* format) override;

    // Samples: loading into buffer pairs, and the pairs' reuse.
    intptr_t CreateResourceLoader(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* sample, uintptr_t value,
                                  SND_tdst_DataSpan data);
    int32_t StepResourceLoader(intptr_t loader);
    // A sample at once: PrepareResource makes it from data in memory (none
    // for a streamed one); LoadResource first reads its data from the file
    // its record names. 1 when the sample is ready, 0 otherwise.
    int32_t LoadResource(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* sample);
    int32_t PrepareResource(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* sample, SND_tdst_DataSpan data);
    int32_t UnloadResource(SND_tdst_BinRes* sample, int32_t free_data);
    DSBufferPair* AcquirePair(SND_tdst_BinRes* sample, const SND_tdst_SoundParams* params);
    void RecyclePair(DSBufferPair* pair);
    uint32_t CachedBytes() const { return m_stCache.ulUsed; }
    uint32_t CachedPairs() const { return m_stCache.ulCount; }
    uint32_t BuffersCreated() const { return m_ulBuffersCreated; }

    // Hardware voices.
    int32_t PlayVoice(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority);
    int32_t UpdateVoice(int32_t voice, const SND_tdst_SoundParams* params);
    void PauseVoice(int32_t voice);
    int32_t ResumeVoice(int32_t voice);
    void StopVoice(int32_t voice);
    SndReal GetVoicePosition(int32_t voice);
    int32_t IsVoicePlaying(int32_t voice);
    void UpdateVoices();        // the tick: attack-to-loop switches
    void StartWaitingVoices();  // Synchronize: voices waiting to start
    void AdjustParams(const SND_tdst_BinRes* resource, SND_tdst_SoundParams* params);
    bool SetupVoiceBuffers(DSBufferEx* attack, DSBufferEx* loop, const SND_tdst_SoundParams* params,
                           int32_t priority, uint32_t rate);
    void SetParam(DSBufferEx* buffer, const SND_tdst_SoundParams* params, uint32_t rate);
    bool PlayBuffer(DSBufferEx* attack, DSBufferEx* loop, int32_t priority);
    void SwitchToLoop(SND_tdst_HardVoice* voice);

    // EAX
    bool CreateDummyListenerBuffer();
    bool IsEaxSupported();
    bool IsEaxCompatible();
    bool EnableEax(bool on);
    void SetReverbRecord(const uint8_t* effect);
    void SetReverbTransition();
    // The 3D algorithm new hardware 3D buffers are created with.
    static void GetAlgorithmGuid(plat::audio::Guid* out);

    // Start-up and the tick's work (internal; public for the timer callback).
    int32_t StartThread(const SoundFormat* format, void* window);
    bool InitDirectSound(const SoundFormat* format, void* window);
    void StopToolBuffer();
    void RefillToolBuffer();
    void MixBlocks(uint32_t blocks);
    bool ClearToolBuffer();

    // What tests look at.
    uint32_t ToolBufferSize() const { return m_ulToolBufferSize; }
    uint32_t WantedLead() const { return m_ulLead; }
    uint32_t NextWriteOffset() const { return m_ulNextWrite; }
    uint32_t FrameCounter() const { return m_ulFrameCounter; }
    float DefaultMinDistance() const { return m_fMinDistance; }
    float DefaultMaxDistance() const { return m_fMaxDistance; }
    plat::audio::SoundDevice* Device() const { return m_lpDSObject8; }
    plat::audio::SoundBuffer* ToolBuffer() const { return m_lpDSSecondBuff8; }
    plat::audio::SoundBuffer* DummyListenerBuffer() const { return m_pDummyListenerSecondaryBuffer; }
    plat::audio::PropertySet* EaxListenerSet() const { return m_lpEAXListener; }
    const plat::audio::Listener3D& LastListener() const { return m_stListener3D; }
    float LastDopplerFactor() const { return m_fDopplerApplied; }
    int32_t ActiveListener() const { return m_lActiveListener; }
    uint32_t CacheCapacity() const { return m_stCache.ulCapacity; }

    static void ThreadProc(void* self);

private:
    friend void RDSound3D_Destroy(RDSound3D** renderer);
    friend void RDSound3D_TimerTick(uint32_t id, void* renderer);
    void ArmTimer();
    void SendListener(EaxListener* record);

    void ReleasePair(DSBufferPair* pair);
    SND_tdst_BufferCache m_stCache{};
    uint32_t m_ulBuffersCreated = 0;
    int32_t m_lActiveListener = -1;
    SND_tdst_ListenerRecord m_stListener{};
    plat::audio::Listener* m_lpListener3D = nullptr;
    float m_afListenerVelocity[3] = {};
    float m_fMinDistance = 1.0f, m_fMaxDistance = 1.0e9f;
    plat::audio::SoundDevice* m_lpDSObject8 = nullptr;
    plat::audio::SoundBuffer* m_lpDSPrimBuff = nullptr;
    plat::audio::SoundBuffer* m_lpDSSecondBuff = nullptr;
    plat::audio::SoundBuffer* m_lpDSSecondBuff8 = nullptr;
    plat::audio::SoundBuffer* m_pDummyListenerSecondaryBuffer = nullptr;
    plat::audio::Buffer3D* m_pDummy3DBuffer = nullptr;
    plat::audio::BufferDesc m_lDSPrimBufferDesc{};
    plat::audio::BufferDesc m_lDSSecondBufferDesc{};
    plat::audio::WaveFormat m_stWaveFormat{};
    uint32_t m_ulToolBufferSize = 0;
    // Tool-buffer cursor state.
    uint32_t m_ulNextWrite = 0, m_ulPrevWrite = 0, m_ulLead = 0, m_ulRawAdvance = 0, m_ulAdvance = 0,
             m_ulTickCounter = 0, m_ulLatency = 0;
    float m_fSmoothAdvance = 0.0f, m_fJitter = 0.0f;
    AudioStage* m_pInput = nullptr;
    uint32_t m_ulBytesPerFrame = 0;
    plat::Thread m_Thread;
    uint32_t m_uiTimerId = 0;
    bool m_bDSCreated = false, m_bEaxEnabled = false, m_bEaxSupported = false;
    // EAX
    EaxListener m_EAXDisabledPreset{}, m_lCurrentEAXReverb{}, m_TargetEAXReverb{}, m_lTransitingEAXReverb{};
    plat::audio::PropertySet* m_lpEAXListener = nullptr;
    bool m_bInitialReverbPending = true, m_bTransitionRunning = false, m_bTransitionRestart = false;
    intptr_t m_lEaxTimer = SND_C_NO_TIMER;
    // Staging.
    uint32_t m_ulMixPos = 0, m_ulCopyPos = 0, m_ulMixedNotCopied = 0;
    uint8_t* m_pStaging = nullptr;
    void* m_hWindow = nullptr;
    std::mutex m_Mutex;  // the renderer mutex
    bool m_bMutexCreated = false;
    float m_fBytesPerSecond = 0.0f;
    uint32_t m_ulFrameCounter = 0;
    plat::audio::Listener3D m_stListener3D{};
    float m_fDopplerApplied = 1.0f;
    int32_t m_alVoicePools[1] = {0};
    // The thread's exit signal.
    std::mutex m_ExitLock;
    std::condition_variable m_ExitSignal;
    bool m_bExit = false;
    // The thread has armed its first tick (or failed to): under m_ExitLock.
    bool m_bFirstArmDone = false;
};

// Creates the renderer and starts its thread and timer chain; 0 with the
// renderer in *out (and in RDSound3D_gpoInstance), or -1.
int32_t RDSound3D_Create(RDSound3D** out, const SoundFormat* format, const RDSound3D_Settings* settings);
// Stops the thread and the timer chain (no tick does work afterwards),
// releases everything and clears the pointer.
void RDSound3D_Destroy(RDSound3D** renderer);

extern RDSound3D* RDSound3D_gpoInstance;
// While set, hardware voice buffers play in software.
extern std::atomic<int32_t> RDSound3D_gl3DAudioOff;
// Selects the 3D algorithm of new hardware 3D buffers: 0 full HRTF, 1 light
// HRTF, 2 no virtualisation (the start value); other values change nothing.
void RDSound3D_vSet3DAlgorithm(int32_t index);

// The timer tick (on the timer service's thread, or the stepped clock's).
void RDSound3D_TimerTick(uint32_t id, void* renderer);
