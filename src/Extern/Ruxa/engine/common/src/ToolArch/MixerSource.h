#pragma once
// The software mixer: a pull stage that sums any number of inputs (16-bit
// saturating additions for two inputs, a 32-bit accumulator saturated once for
// three or more), and the abstract resampler (step, pitch, rate ratio and the
// fast-path rule) that every resampler of the software path builds on. Read on
// the renderer's tick under the tool lock; inputs come and go under the same
// lock; no locks of their own.

#include <cstdint>
#include <vector>

#include "InputStage.h"

// The sample primitives; counts in bytes of 16-bit samples.
void SND_fn_vMixAdd16(int16_t* dst, const int16_t* src, uint32_t bytes);
void SND_fn_vMixAccumulate16(int32_t* acc, const int16_t* src, uint32_t bytes);
void SND_fn_vMixExpand16(int32_t* acc, const int16_t* src, uint32_t bytes);
void SND_fn_vMixClamp32(int16_t* dst, const int32_t* acc, uint32_t bytes);

class MixerSource final : public AudioStage {
public:
    // A handle (1, 2, 3 ... never reused), or -1.
    int32_t Connect(AudioStage* input) override;
    int32_t Reconnect(AudioStage* input, int32_t handle) override;
    int32_t Disconnect(int32_t handle) override;
    bool IsInputFormatSupported(const SoundFormat* format) override;
    int32_t SetFormat(const SoundFormat* format) override;
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    uint32_t InputCount() const { return static_cast<uint32_t>(m_Inputs.size()); }

private:
    struct Node {
        AudioStage* pStage;
        int32_t lHandle;
        SoundFormat stFormat;
    };
    bool ReadInput(Node& node, AudioRequest* request, uint32_t* frames, int32_t* merged);
    int32_t MixOne(AudioRequest* request, uint32_t* delivered);
    int32_t MixTwo(AudioRequest* request, uint32_t* delivered);
    int32_t MixMany(AudioRequest* request, uint32_t* delivered);

    std::vector<Node> m_Inputs;
    uint32_t m_ulChannels = 0;
    uint32_t m_ulBytesPerFrame = 0;
    int32_t m_lNextHandle = 1;
    std::vector<int16_t> m_Scratch;
    std::vector<int32_t> m_Accumulator;
};

class ResamplerBase : public InputStage {
public:
    ResamplerBase() = default;
    int32_t Connect(AudioStage* input) override;
    int32_t Reconnect(AudioStage* input, int32_t handle) override;
    bool IsInputFormatSupported(const SoundFormat* format) override;
    int32_t SetFormat(const SoundFormat* format) override;
    void SetGain(SndReal) override {}
    void SetPosByte(uint32_t) override {}
    SndReal GetPosByte() override { return C_NO_POSITION; }
    void SetPos(SndReal seconds) override {
        if (m_pInput) m_pInput->SetPos(seconds);
    }
    SndReal GetPos() override { return m_pInput ? m_pInput->GetPos() : C_NO_POSITION; }
    int32_t GetDataByte(AudioRequest*, uint32_t* delivered, AudioStage*) override {
        if (delivered) *delivered = 0;
        return C_ERROR;
    }
    // For 1: whether (ratio x step) >> 16 is 1024, 2048 or a multiple of 4096;
    // other flags are stored and answer true.
    bool SetFastPath(int32_t flag);
    void SetInterpolation(int32_t flag) { m_lInterpolate = flag; }
    // The pitch in 16.16; non-zero when the step is no longer 4096.
    int32_t SetDynamicPitch(SndReal pitch);

    int32_t Step() const { return m_lStep; }
    int32_t Pitch() const { return m_lPitch; }
    SndReal Ratio() const { return m_rRatio; }
    int32_t FastPath() const { return m_lFast; }

protected:
    int32_t m_lStep = 4096;   // 20.12
    int32_t m_lPitch = 4096;  // 20.12
    SndReal m_rRatio = 0x10000;
    uint32_t m_ulChannels = 0;
    uint32_t m_ulPhase = 0;
    int32_t m_lFast = 1;
    int32_t m_lPassThrough = 1;
    uint32_t m_ulBytesPerFrame = 0;
    int32_t m_lInterpolate = 1;
};

class Resampler;
// 0 with the mixer (formatted), or -1.
int32_t SND_fn_lCreateMixer(MixerSource** out, const SoundFormat* format);
int32_t SND_fn_lCreateResampler(Resampler** out, const SoundFormat* format);
