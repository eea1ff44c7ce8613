#pragma once
// The processing chain of a software voice: decoder -> Resampler (rate and
// pitch) -> GainStage (mono to stereo, left and right gains) -> FaderStage
// (the gain stage's master level along fades). VoiceChain builds, re-formats
// and parameterises it. All stages run on the renderer's tick and are changed
// by the sound manager, both under the tool lock.

#include <cstdint>
#include <vector>

#include "Decoders.h"
#include "MixerSource.h"
#include "../sndparams.h"

// The two interpolation rules the kernels compute, per channel, at fraction
// f (0..4095) between samples a and b.
int16_t SND_fn_wInterpolateExact(int16_t a, int16_t b, uint32_t f);
int16_t SND_fn_wInterpolatePacked(int16_t a, int16_t b, uint32_t f);

class Resampler final : public ResamplerBase {
public:
    Resampler() { m_lInterpolate = 0; }
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    // The kernels: each reads the scratch from phase on and returns the
    // frames it wrote.
    uint32_t CopyIntegerStep(AudioRequest* request);
    uint32_t InterpolateHalfQuarter(AudioRequest* request);
    uint32_t Interpolate(AudioRequest* request);
    // Frames the last read asked of the input (tests).
    uint32_t LastInputRequest() const { return m_ulLastAsked; }
    uint32_t Phase() const { return m_ulPhase; }
    // Puts frames into the scratch as though they had been read (tests).
    void LoadScratchForTests(const int16_t* frames, uint32_t count, uint32_t phase, int32_t step, int32_t fast);

private:
    uint32_t RunKernel(AudioRequest* request);
    void Carry(uint32_t frames_in_scratch, uint32_t c);

    std::vector<int16_t> m_Scratch;
    bool m_bCarryEmpty = true;
    int16_t m_awNewer[2] = {}, m_awOlder[2] = {};
    uint32_t m_ulLastAsked = 0;
};

class GainStageBase : public InputStage {
public:
    // The effective gains (master x left, master x right) as last computed.
    void GetEffectiveGains(SndReal* left, SndReal* right) const {
        *left = m_rEffLeft;
        *right = m_rEffRight;
    }
    void SetGainsLR(SndReal left, SndReal right) {
        m_rLeft = left;
        m_rRight = right;
    }
    void GetGainsLR(SndReal* left, SndReal* right) const {
        *left = m_rLeft;
        *right = m_rRight;
    }

protected:
    uint32_t m_ulInputBytesPerFrame = 0;
    uint32_t m_ulBytesPerFrame = 0;
    uint32_t m_ulInputChannels = 1;
    SndReal m_rMaster = 0x10000;
    SndReal m_rEffLeft = 0x10000, m_rEffRight = 0x10000;
    int32_t m_lLeft14 = 0x4000, m_lRight14 = 0x4000;
    SndReal m_rLeft = 0x10000, m_rRight = 0x10000;
};

class GainStage final : public GainStageBase {
public:
    int32_t Connect(AudioStage* input) override;
    bool IsInputFormatSupported(const SoundFormat* format) override;
    int32_t SetFormat(const SoundFormat* format) override;
    void SetGain(SndReal db) override;
    void SetPos(SndReal seconds) override {
        if (m_pInput) m_pInput->SetPos(seconds);
    }
    SndReal GetPos() override { return m_pInput ? m_pInput->GetPos() : C_NO_POSITION; }
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;

private:
    std::vector<int16_t> m_Scratch;
};

// What SaveFadeState and RestoreFadeState carry.
struct SND_tdst_FadeState {
    int32_t lRemaining;
    SndReal rTarget;
    int32_t lFading;
    SndReal rCurrent;
};

class FaderStage final : public InputStage {
public:
    bool IsInputFormatSupported(const SoundFormat*) override { return true; }
    void SetGain(SndReal offset) override { m_rOffset = offset; }
    SndReal GetPos() override { return m_pInput ? m_pInput->GetPos() : C_NO_POSITION; }
    void SetPos(SndReal seconds) override {
        if (m_pInput) m_pInput->SetPos(seconds);
    }
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    void Fade(SndReal duration, uint32_t curve, SndReal target);
    void SetLevel(SndReal level);
    void SaveFadeState(SND_tdst_FadeState* out) const;
    void RestoreFadeState(const SND_tdst_FadeState* in);
    bool Fading() const { return m_lFading != 0; }
    SndReal CurrentLevel() const { return m_rCurrent; }
    SndReal Target() const { return m_rTarget; }

private:
    SndReal m_rOffset = 0;
    int32_t m_lRemaining = 0;
    SndReal m_rTarget = 0;
    int32_t m_lFading = 0;
    SndReal m_rDuration = 0;
    uint32_t m_ulCurve = 0;
    SndReal m_rStart = 0;
    SndReal m_rCurrent = 0;
};

int32_t SND_fn_lCreateGainStage(GainStage** out, const SoundFormat* format);
int32_t SND_fn_lCreateFaderStage(FaderStage** out, const SoundFormat* format);

struct VoiceChain {
    SoundFormat stDecoded{};
    SoundFormat stOutput{};
    int32_t lDecoderType = 0;
    TDecoder* pDecoder = nullptr;
    Resampler* pResampler = nullptr;
    GainStage* pGain = nullptr;
    FaderStage* pFader = nullptr;
    int32_t lFaderHandle = -1, lResamplerHandle = -1, lGainHandle = -1;
    int32_t lDolbyAngle = 0;
    SndReal rLatency = 0;

    bool Configure(const SoundFormat* decoded, const SoundFormat* output, int32_t type, void* owner);
    bool Build(void* owner);
    bool Rebuild(const SoundFormat* decoded, const SoundFormat* output, int32_t type, void* owner);
    int32_t SetParams(SndReal pitch, SndReal volume, uint32_t pan_mode, uint32_t pan);
    void SetPos(SndReal seconds);
    SndReal GetPos();
    void GetGains(SndReal* left, SndReal* right) const;
    void Fade(SndReal duration, uint32_t curve, SndReal target);
    void SetLevel(SndReal level);
    void SaveFadeState(SND_tdst_FadeState* out) const;
    void RestoreFadeState(const SND_tdst_FadeState* in);
    void Pause();
    void Resume();
    int32_t ConnectDecoder(AudioStage* source);
    int32_t DisconnectDecoder(int32_t handle);
    AudioStage* GetOutput() const;
    uint32_t GetDecoderBytesNeeded();
    void DestroyStages();
};

int32_t SND_fn_bCreateVoiceChain(VoiceChain** out, const SoundFormat* decoded, const SoundFormat* output,
                                 int32_t type, void* owner);
void SND_fn_vDestroyVoiceChain(VoiceChain** holder);
