#pragma once
// Shared by the software sound tests: descriptors over bytes in memory, a
// stage that plays given frames with given result codes, and measures of a
// captured signal.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/SoundSource.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"

namespace softsound {

inline SND_tdst_SampleDescriptor MemoryDescriptor(const std::vector<uint8_t>& bytes, uint32_t buffer_size = 0) {
    SND_tdst_SampleDescriptor d{};
    d.pData = bytes.data();
    d.ulSize = static_cast<uint32_t>(bytes.size());
    d.ulBufferSize = buffer_size;
    return d;
}

// Plays its frames; each read answers the next scripted code (C_OK once the
// script is used up), and C_END_OF_STREAM with the last frames.
class FrameStage final : public AudioStage {
public:
    FrameStage(const SoundFormat& f, std::vector<int16_t> samples) : samples_(std::move(samples)) { SetFormat(&f); }
    int32_t Connect(AudioStage*) override { return -1; }
    int32_t Reconnect(AudioStage*, int32_t) override { return 0; }
    int32_t Disconnect(int32_t) override { return 0; }
    bool IsInputFormatSupported(const SoundFormat*) override { return false; }
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) override {
        const uint32_t ch = m_stFormat.uwChannels;
        asked.push_back(request->ulCount);
        int32_t code = C_OK;
        if (!script.empty()) {
            code = script.front();
            script.pop_front();
        }
        if (code == C_SILENCE || code == C_PREFETCH_SILENCE || code == C_END_OF_SILENCE || code == C_NOT_READY ||
            code == C_ERROR) {
            *delivered = code == C_NOT_READY || code == C_ERROR ? 0 : request->ulCount;
            return code;
        }
        size_t frames_left = samples_.size() / ch - position_;
        uint32_t k = static_cast<uint32_t>(std::min<size_t>(request->ulCount, frames_left));
        if (k) std::memcpy(request->pBuffer, samples_.data() + position_ * ch, k * ch * 2);
        position_ += k;
        *delivered = k;
        if (position_ * ch == samples_.size() && code == C_OK) return C_END_OF_STREAM;
        return code;
    }
    std::deque<int32_t> script;
    std::vector<uint32_t> asked;

private:
    std::vector<int16_t> samples_;
    size_t position_ = 0;
};

// Reads a stage until it stops delivering, in requests of `block` frames.
inline std::vector<int16_t> Drain(AudioStage& stage, uint32_t channels, uint32_t block, size_t limit_frames,
                                  std::vector<int32_t>* codes = nullptr) {
    std::vector<int16_t> out;
    std::vector<int16_t> buf(block * channels);
    for (int guard = 0; guard < 100000 && out.size() / channels < limit_frames; ++guard) {
        AudioRequest r{block, buf.data()};
        uint32_t got = 0;
        int32_t code = stage.GetData(&r, &got, nullptr);
        if (codes) codes->push_back(code);
        out.insert(out.end(), buf.begin(), buf.begin() + got * channels);
        if (code != C_OK && code != C_PREFETCH && code != C_NOT_READY) break;
    }
    return out;
}

// The largest difference of two signals over their common length, from `from`.
inline int MaxError(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from = 0) {
    int e = 0;
    for (size_t i = from; i < std::min(a.size(), b.size()); ++i) e = std::max(e, std::abs(a[i] - b[i]));
    return e;
}

inline double RmsError(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    double sum = 0;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) sum += double(a[i] - b[i]) * (a[i] - b[i]);
    return n ? std::sqrt(sum / n) : 0;
}

struct SignalMeasure {
    int peak = 0;
    int crossings = 0;
    int max_step = 0;
};
// One channel of interleaved frames.
inline SignalMeasure Measure(const std::vector<int16_t>& s, uint32_t channels, uint32_t channel, size_t from,
                             size_t frames) {
    SignalMeasure m;
    for (size_t i = from; i < from + frames && (i * channels + channel) < s.size(); ++i) {
        int v = s[i * channels + channel];
        m.peak = std::max(m.peak, std::abs(v));
        if (i > from) {
            int prev = s[(i - 1) * channels + channel];
            m.max_step = std::max(m.max_step, std::abs(v - prev));
            m.crossings += (prev < 0) != (v < 0);
        }
    }
    return m;
}

}  // namespace softsound
