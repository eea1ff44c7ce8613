/*
 * Sums 16-bit inputs into one output buffer and holds the set-up half of the resamplers. A pull on
 * MixerSource::GetData picks a routine by the number of inputs; each routine reads its inputs
 * through ReadInput, which also folds their status codes into one answer for the whole mix. The
 * scratch and accumulator buffers grow on demand and are reused between calls. ResamplerBase takes
 * a single input and derives its step from pitch and rate ratio, so its own format must be set
 * before an input is connected.
 */
#include "MixerSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "VoiceStages.h"
#include "../sndpc.h"
#include "../sndreal.h"

// ---------------------------------------------------------------- primitives

// Plain loops over the whole count: the compiler vectorises them, and the
// rule is the same for every sample.
void SND_fn_vMixAdd16(int16_t* dst, const int16_t* src, uint32_t bytes) {
    // The sum is formed as int before the clamp, so it cannot wrap: 30000 + 10000 gives 40000 and
    // is stored as 32767.
    for (uint32_t i = 0; i < bytes / 2; ++i)
        dst[i] = static_cast<int16_t>(std::clamp(dst[i] + src[i], -32768, 32767));
}

void SND_fn_vMixAccumulate16(int32_t* acc, const int16_t* src, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i) acc[i] += src[i];
}

void SND_fn_vMixExpand16(int32_t* acc, const int16_t* src, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i) acc[i] = src[i];
}

void SND_fn_vMixClamp32(int16_t* dst, const int32_t* acc, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i) dst[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
}

// ---------------------------------------------------------------- mixer

bool MixerSource::IsInputFormatSupported(const SoundFormat* f) {
    // The channel count is not compared here; the mixing routines answer C_ERROR when they meet an
    // input whose count differs.
    return f && f->ulKind == m_stFormat.ulKind && f->uwBits == m_stFormat.uwBits && f->ulRate == m_stFormat.ulRate;
}

int32_t MixerSource::SetFormat(const SoundFormat* format) {
    if (!AudioStage::SetFormat(format) || format->uwBits != 16) return 0;
    m_ulChannels = format->uwChannels;
    m_ulBytesPerFrame = m_ulChannels * 2;
    return 1;
}

int32_t MixerSource::Connect(AudioStage* input) {
    if (!input) return -1;
    SoundFormat f{};
    input->GetFormat(&f);
    if (!IsInputFormatSupported(&f)) return -1;
    // The mix goes by this copy of the format, so a change in the stage's own format is not seen
    // until it is connected again.
    m_Inputs.push_back({input, m_lNextHandle, f});
    m_ulInputCount = static_cast<uint32_t>(m_Inputs.size());
    return m_lNextHandle++;
}

// Swaps the stage behind a handle, keeping the handle and the place in the list. The new stage is
// checked first, so a refusal leaves the old one connected.
int32_t MixerSource::Reconnect(AudioStage* input, int32_t handle) {
    for (Node& n : m_Inputs) {
        if (n.lHandle != handle) continue;
        if (!input) return 0;
        SoundFormat f{};
        input->GetFormat(&f);
        if (!IsInputFormatSupported(&f)) return 0;
        n.pStage = input;
        n.stFormat = f;
        return 1;
    }
    return 0;
}

int32_t MixerSource::Disconnect(int32_t handle) {
    auto it = std::find_if(m_Inputs.begin(), m_Inputs.end(), [&](const Node& n) { return n.lHandle == handle; });
    if (it == m_Inputs.end()) return 0;
    m_Inputs.erase(it);
    m_ulInputCount = static_cast<uint32_t>(m_Inputs.size());
    return 1;
}

// Pulls one input and folds its code into the merged one; false means its buffer holds nothing to
// mix. The merge starts at C_PAUSED, and one running input is enough to keep the mix alive:
// C_ENDED followed by C_OK gives C_OK, and C_OK followed by C_ENDED stays C_OK. A paused input
// counts as running.
bool MixerSource::ReadInput(Node& node, AudioRequest* request, uint32_t* frames, int32_t* merged) {
    *frames = 0;
    int32_t code = node.pStage->GetData(request, frames, this);
    // The callers size their clears and additions by this count, so more frames than asked for
    // would run past their buffers.
    if (*frames > request->ulCount) *frames = request->ulCount;
    switch (code) {
    case C_OK:
    case C_PAUSED:
        if (*merged != C_PREFETCH && *merged != C_ERROR) *merged = C_OK;
        return true;
    case C_ENDED:
        if (*merged == C_PAUSED) *merged = C_ENDED;
        return true;
    case C_SILENCE: *merged = C_OK; return false;
    case C_END_OF_STREAM:
        if (*merged == C_PAUSED || *merged == C_ENDED) *merged = C_END_OF_STREAM;
        return true;
    case C_PREFETCH: *merged = C_PREFETCH; return true;
    case C_NOT_READY:
        if (*merged == C_PAUSED) *merged = C_NOT_READY;
        return true;
    case C_END_OF_SILENCE:
        if (*merged == C_PAUSED || *merged == C_ENDED) *merged = C_END_OF_STREAM;
        return false;
    case C_PREFETCH_SILENCE: *merged = C_PREFETCH; return false;
    case C_ERROR: *merged = C_ERROR; return true;
    default: return true;
    }
}

int32_t MixerSource::MixOne(AudioRequest* request, uint32_t* delivered) {
    int32_t merged = C_PAUSED;
    auto* out = static_cast<uint8_t*>(request->pBuffer);
    const uint32_t bytes = request->ulCount * m_ulBytesPerFrame;
    for (Node& n : m_Inputs) {
        if (!n.pStage) continue;
        if (n.stFormat.uwChannels != m_ulChannels) return C_ERROR;
        uint32_t frames = 0;
        if (!ReadInput(n, request, &frames, &merged)) {
            std::memset(out, 0, bytes);
            *delivered = frames;
            return C_OK;
        }
        std::memset(out + frames * m_ulBytesPerFrame, 0, bytes - frames * m_ulBytesPerFrame);
        *delivered = frames;
    }
    return merged;
}

int32_t MixerSource::MixTwo(AudioRequest* request, uint32_t* delivered) {
    const uint32_t bytes = request->ulCount * m_ulBytesPerFrame;
    // Bytes are rounded up to whole groups of four samples: 12 bytes give 8 samples, that is 16
    // bytes.
    if (m_Scratch.size() * 2 < bytes) m_Scratch.resize((bytes + 7) / 8 * 4);
    int32_t merged = C_PAUSED;
    auto* out = static_cast<int16_t*>(request->pBuffer);
    bool first = true;
    uint32_t largest = 0;
    for (Node& n : m_Inputs) {
        if (!n.pStage) continue;
        if (n.stFormat.uwChannels != m_ulChannels) return C_ERROR;
        uint32_t frames = 0;
        // The first input is read straight into the output and the next goes through the scratch
        // buffer. As long as nothing has been mixed, the following input reuses the output and
        // overwrites what a silent one left there.
        AudioRequest r{request->ulCount, first ? request->pBuffer : m_Scratch.data()};
        bool mixable = ReadInput(n, &r, &frames, &merged);
        if (!mixable || frames == 0) continue;
        largest = std::max(largest, frames);
        if (first) {
            // The addition below may run longer than this input, so the tail has to hold zeros and
            // not the caller's old bytes.
            std::memset(out + frames * m_ulChannels, 0, bytes - frames * m_ulBytesPerFrame);
            first = false;
        } else {
            SND_fn_vMixAdd16(out, m_Scratch.data(), frames * m_ulBytesPerFrame);
        }
    }
    if (first) std::memset(out, 0, bytes);
    *delivered = largest;
    return merged;
}

int32_t MixerSource::MixMany(AudioRequest* request, uint32_t* delivered) {
    const uint32_t bytes = request->ulCount * m_ulBytesPerFrame;
    const uint32_t samples = request->ulCount * m_ulChannels;
    if (m_Scratch.size() * 2 < bytes) m_Scratch.resize((bytes + 7) / 8 * 4);
    if (m_Accumulator.size() < samples) m_Accumulator.resize((samples + 3) / 4 * 4);
    int32_t merged = C_PAUSED;
    auto* out = static_cast<int16_t*>(request->pBuffer);
    bool first = true;
    uint32_t largest = 0;
    for (Node& n : m_Inputs) {
        if (!n.pStage) continue;
        if (n.stFormat.uwChannels != m_ulChannels) return C_ERROR;
        uint32_t frames = 0;
        AudioRequest r{request->ulCount, m_Scratch.data()};
        bool mixable = ReadInput(n, &r, &frames, &merged);
        if (!mixable || frames == 0) continue;
        largest = std::max(largest, frames);
        if (first) {
            SND_fn_vMixExpand16(m_Accumulator.data(), m_Scratch.data(), frames * m_ulBytesPerFrame);
            std::fill(m_Accumulator.begin() + frames * m_ulChannels, m_Accumulator.begin() + samples, 0);
            first = false;
        } else {
            // Summing in 32 bits makes the result independent of the order of the inputs: 30000 +
            // 30000 - 30000 gives 30000 here, where a clamp after each addition would leave 2767.
            SND_fn_vMixAccumulate16(m_Accumulator.data(), m_Scratch.data(), frames * m_ulBytesPerFrame);
        }
    }
    SND_fn_vMixClamp32(out, m_Accumulator.data(), largest * m_ulBytesPerFrame);
    std::memset(out + largest * m_ulChannels, 0, bytes - largest * m_ulBytesPerFrame);
    *delivered = largest;
    return merged;
}

int32_t MixerSource::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    if (m_Inputs.empty()) return C_PAUSED;
    if (m_lState == 2) return C_ENDED;
    if (m_lState == 1) return C_PAUSED;
    switch (m_Inputs.size()) {
    case 1: return MixOne(request, delivered);
    case 2: return MixTwo(request, delivered);
    default: return MixMany(request, delivered);
    }
}

int32_t SND_fn_lCreateMixer(MixerSource** out, const SoundFormat* format) {
    *out = nullptr;
    auto* m = new (std::nothrow) MixerSource;
    if (!m) return -1;
    if (!m->SetFormat(format)) {
        delete m;
        return -1;
    }
    *out = m;
    return 0;
}

// ---------------------------------------------------------------- resampler base

bool ResamplerBase::IsInputFormatSupported(const SoundFormat* f) {
    return f && f->ulKind == m_stFormat.ulKind && f->uwBits == m_stFormat.uwBits &&
           f->uwChannels == m_stFormat.uwChannels;
}

int32_t ResamplerBase::SetFormat(const SoundFormat* format) {
    if (!AudioStage::SetFormat(format) || format->uwBits != 16) return 0;
    m_ulChannels = format->uwChannels;
    m_ulBytesPerFrame = m_ulChannels * 2;
    return 1;
}

int32_t ResamplerBase::Connect(AudioStage* input) {
    if (m_ulInputCount || !input) return -1;
    SoundFormat f{};
    input->GetFormat(&f);
    if (!IsInputFormatSupported(&f) || !m_stFormat.ulRate) return -1;
    m_pInput = input;
    m_ulInputCount = 1;
    // Input rate over output rate in 16.16: 22050 into 44100 gives 0x8000. Quarter, half and whole
    // ratios qualify for the fast path; at normal pitch, 4096, that half ratio makes the step
    // 2048.
    m_rRatio = SND_fn_rDivRealRealSnd(static_cast<SndReal>(f.ulRate), static_cast<SndReal>(m_stFormat.ulRate));
    m_lFast = (m_rRatio == 0x4000 || m_rRatio == 0x8000 || (m_rRatio & 0xFFFF) == 0) ? 1 : 0;
    m_lStep = SND_fn_rMulRealRealSnd(m_lPitch, m_rRatio);
    return 0;
}

int32_t ResamplerBase::Reconnect(AudioStage* input, int32_t handle) {
    // The old input has to go first, as Connect refuses a second one; it is connected again if the
    // new one is refused.
    AudioStage* old = m_pInput;
    if (!Disconnect(handle)) return 0;
    if (Connect(input) == 0) return 1;
    Connect(old);
    return 0;
}

int32_t ResamplerBase::SetDynamicPitch(SndReal pitch) {
    double x = pitch / 65536.0;
    if (x >= 128.0 || x <= 0.008) {
        SND_fn_vDisplayError(29, "Dynamic Pitch is too high or too low.");
        x = 1.0;
    }
    // Rounded to the nearest 1/4096: a pitch of 1.5, 0x18000, becomes 6144.
    m_lPitch = static_cast<int32_t>(x * 4096.0 + 0.5);
    m_lStep = SND_fn_rMulRealRealSnd(m_lPitch, m_rRatio);
    if (m_lStep != 4096) m_lFast = 0;
    return m_lStep != 4096;
}

bool ResamplerBase::SetFastPath(int32_t flag) {
    if (flag != 1) {
        m_lFast = flag;
        return true;
    }
    // Taken in 64 bits because a ratio of 0x10000 times a step of 32768 already exceeds a signed
    // 32-bit value. A ratio of 0x8000 with a step of 2048 gives 1024 and passes.
    int64_t v = (static_cast<int64_t>(m_rRatio) * m_lStep) >> 16;
    if (v == 1024 || v == 2048 || v % 4096 == 0) {
        m_lFast = 1;
        return true;
    }
    m_lFast = 0;
    return false;
}

int32_t SND_fn_lCreateResampler(Resampler** out, const SoundFormat* format) {
    *out = nullptr;
    auto* r = new (std::nothrow) Resampler;
    if (!r) return -1;
    if (!r->SetFormat(format)) {
        delete r;
        return -1;
    }
    *out = r;
    return 0;
}
