#pragma once
// Voices that play a sequence of parts without a gap: the LoopingVoice (an
// attack part once, then its loop part over and over) and the TransitionVoice
// (one resource, then seamlessly the next one its owner names). Both wrap a
// software voice and a PartSequencer, which watches the read results flowing
// through it and reports the end of a part's data, the prefetch point and the
// moment the switch becomes audible. The callbacks run on the renderer's tick
// inside the mix (tool lock); the owner's notifications are only queued as
// deferred calls.

#include <cstdint>

#include "InputStage.h"
#include "ToolVoices.h"

class PartSequencer final : public AudioStage {
public:
    using Callback = void (*)(void* argument);
    PartSequencer();
    int32_t Connect(AudioStage* input) override;
    int32_t Reconnect(AudioStage*, int32_t) override { return 0; }
    int32_t Disconnect(int32_t) override;
    bool IsInputFormatSupported(const SoundFormat* format) override;
    int32_t SetFormat(const SoundFormat* format) override;
    SndReal GetPos() override;
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    void Reset() override {
        AudioStage::Reset();
        m_pInput = nullptr;
        m_ulInputCount = 0;
    }
    void SetEndOfPartCallback(Callback f, void* a) { m_EndOfPart = {f, a}; }
    void SetStopCallback(Callback f, void* a) { m_Stop = {f, a}; }
    void SetPrefetchCallback(Callback f, void* a) { m_Prefetch = {f, a}; }
    void SetAudibleCallback(Callback f, void* a) { m_Audible = {f, a}; }
    void ArmStop(SndReal seconds);
    void SetNoLatency(bool on) { m_bNoLatency = on; }
    AudioStage* Input() const { return m_pInput; }

private:
    struct Slot {
        Callback f = nullptr;
        void* a = nullptr;
        void operator()() const {
            if (f) f(a);
        }
    };
    int32_t LatencyFrames() const;

    AudioStage* m_pInput = nullptr;
    bool m_bNoLatency = false;
    Slot m_EndOfPart, m_Stop, m_Prefetch, m_Audible;
    bool m_bStopArmed = false;
    int32_t m_lStopLength = 0, m_lStopCounter = 0;
    bool m_bInputEnded = false;
    bool m_bInTransition = false;
    bool m_bPrefetchDeferred = false;
    int32_t m_lTransitionFrames = 0;
    uint32_t m_ulBytesPerFrame = 0;
    int32_t m_lFramesHeard = 0;
    int32_t m_lLatencyCountdown = 0;
    bool m_bLatencyActive = true;
    SndReal m_rLatency = 0;
};

int32_t SND_fn_bCreatePartSequencer(PartSequencer** out, const SoundFormat* format);

class LoopingVoice final : public SoundVoice {
public:
    ~LoopingVoice() override;
    bool Create(const SND_tdst_SampleDescriptor* d, const SoundFormat* f, SND_tdst_BinRes* r,
                const SND_tdst_SoundParams* p);
    void Pause() override;
    void Resume() override;
    void SetPos(SndReal seconds) override;
    void Fade(SndReal, uint32_t, SndReal, void*, void*) override {}
    void SetLevel(SndReal) override {}
    SndReal GetPos() override;
    void GetOutputGains(SndReal* left, SndReal* right) override;
    AudioStage* GetOutput() override { return m_pSequencer; }
    bool IsEnded() override { return m_pSequencer && m_pSequencer->IsEnded(); }
    void SetParams(const SND_tdst_SoundParams* params) override;
    void FadeTrack(SndReal target, SndReal duration, uint32_t curve, uint32_t track, uint32_t channel) override;
    void FadeTrackLevel(SndReal target, SndReal duration, uint32_t curve, uint32_t track, uint32_t channel) override;
    bool InLoop() const { return m_bInLoop; }
    ToolVoice* Inner() const { return m_pInner; }

private:
    static void OnPrefetch(void* self);
    static void OnEndOfPart(void* self);
    SND_tdst_SampleDescriptor m_stAttack{}, m_stLoop{};
    ToolVoice* m_pInner = nullptr;
    PartSequencer* m_pSequencer = nullptr;
    int32_t m_lHandle = -1;
    bool m_bInLoop = false;
    SndReal m_rLoopStart = 0;
    bool m_bNotified = false;
    SND_tdst_SoundParams m_stParams{};
};

int32_t SND_fn_bCreateLoopingVoice(LoopingVoice** out, const SND_tdst_SampleDescriptor* descriptor,
                                   const SoundFormat* format, SND_tdst_BinRes* resource,
                                   const SND_tdst_SoundParams* params);
void SND_fn_vDestroyLoopingVoice(LoopingVoice** holder);

class TransitionVoice final : public SoundVoice {
public:
    using EndCallback = void (*)(void* argument);
    ~TransitionVoice() override;
    bool Create(const SoundFormat* f, SND_tdst_BinRes* first, SND_tdst_BinRes* next, const SND_tdst_SoundParams* p);
    void Pause() override;
    void Resume() override;
    void SetPos(SndReal seconds) override;
    // The end callback and its argument come as the last two arguments.
    void Fade(SndReal duration, uint32_t curve, SndReal target, void* end_callback, void* end_argument) override;
    void SetLevel(SndReal) override {}
    SndReal GetPos() override { return m_pSequencer ? m_pSequencer->GetPos() : C_NO_POSITION; }
    void GetOutputGains(SndReal* left, SndReal* right) override;
    AudioStage* GetOutput() override { return m_pSequencer; }
    bool IsEnded() override { return m_pSequencer && m_pSequencer->IsEnded(); }
    void SetParams(const SND_tdst_SoundParams* params) override;
    void FadeTrack(SndReal target, SndReal duration, uint32_t curve, uint32_t track, uint32_t channel) override;
    void FadeTrackLevel(SndReal target, SndReal duration, uint32_t curve, uint32_t track, uint32_t channel) override;
    void SetOwnerHandle(void* handle) { m_pOwnerHandle = handle; }
    // The next part (through the sound manager's SetNextTransition); 1, or 0
    // when a voice for it cannot be made.
    int32_t AddPart(SND_tdst_BinRes* resource);
    SND_tdst_BinRes* CurrentPart() const { return m_pCurrent; }
    SND_tdst_BinRes* NextPart() const { return m_pNext; }
    SND_tdst_BinRes* FollowingPart() const { return m_pFollowing; }
    ToolVoice* CurrentVoice() const { return m_pVoice; }
    ToolVoice* SeparateNextVoice() const { return m_pNextVoice; }

private:
    static void OnPrefetch(void* self);
    static void OnEndOfPart(void* self);
    static void OnAudible(void* self);
    static void OnStop(void* self);
    void QueueNextPart();
    bool ConnectVoice();

    void* m_pOwnerHandle = nullptr;
    PartSequencer* m_pSequencer = nullptr;
    int32_t m_lHandle = -1;
    ToolVoice* m_pVoice = nullptr;
    ToolVoice* m_pNextVoice = nullptr;
    SND_tdst_BinRes *m_pCurrent = nullptr, *m_pNext = nullptr, *m_pFollowing = nullptr;
    bool m_bNotified = false;
    bool m_bStopArmed = false;
    EndCallback m_pfnEnd = nullptr;
    void* m_pEndArgument = nullptr;
    SND_tdst_SoundParams m_stParams{};
};

int32_t SND_fn_bCreateTransitionVoice(TransitionVoice** out, const SoundFormat* format, SND_tdst_BinRes* first,
                                      SND_tdst_BinRes* next, const SND_tdst_SoundParams* params);
void SND_fn_vDestroyTransitionVoice(TransitionVoice** holder);

// The owner's notifications, each given the owner handle; set by the sound
// manager.
using SND_tdpfn_PartNotice = void (*)(void* owner_handle);
void SND_fn_vSetNextPartCallback(SND_tdpfn_PartNotice callback);
void SND_fn_vSetPartAudibleCallback(SND_tdpfn_PartNotice callback);

// The descriptor that plays a part: a sample's or a multitrack's.
const SND_tdst_SampleDescriptor* SND_fn_pPartDescriptor(const SND_tdst_BinRes* resource);
