#pragma once
// A stage with at most one input, connected the way decoders, resamplers, the
// gain stage, the fader and the multitrack reader all connect theirs.

#include "AudioStage.h"

class InputStage : public AudioStage {
public:
    int32_t Connect(AudioStage* input) override {
        if (m_ulInputCount || !input) return -1;
        SoundFormat f{};
        input->GetFormat(&f);
        if (!IsInputFormatSupported(&f)) return -1;
        m_pInput = input;
        m_ulInputCount = 1;
        return 0;
    }
    int32_t Reconnect(AudioStage* input, int32_t handle) override {
        AudioStage* old = m_pInput;
        if (!Disconnect(handle)) return 0;
        if (Connect(input) == 0) return 1;
        Connect(old);
        return 0;
    }
    int32_t Disconnect(int32_t handle) override {
        if (!m_ulInputCount || handle != 0) return 0;
        m_ulInputCount = 0;
        m_pInput = nullptr;
        return 1;
    }
    AudioStage* Input() const { return m_pInput; }

protected:
    AudioStage* m_pInput = nullptr;
};
