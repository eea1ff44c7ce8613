/*
 * Implements the stages a voice's audio passes through and the VoiceChain that owns and wires
 * them. Data is pulled from the end: the fader asks the gain stage, which asks the resampler,
 * which asks the decoder, and each result code travels back up the same way. The fader also works
 * out the current level and hands it to the gain stage before each pull. Configure() checks the
 * formats and builds the chain; Rebuild() takes the links apart for new formats and needs a
 * Build() afterwards to join them again.
 */
#include "VoiceStages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "Managers/sndmanager.h"
#include "../sndmaths.h"
#include "../sndpc.h"
#include "../sndreal.h"

namespace {
// Clamps to the 16-bit range but stays 32 bits wide, so the later cast to int16_t cannot wrap.
int32_t Sat16(int32_t v) { return std::clamp(v, -32768, 32767); }
}  // namespace

// Linear interpolation with f as a 12-bit fraction from 0 to 4095. For a = 100, b = 200, f = 1024
// the step is 102400 >> 12 = 25, giving 125. The result stays between a and b, so the cast needs
// no clamp.
int16_t SND_fn_wInterpolateExact(int16_t a, int16_t b, uint32_t f) {
    return static_cast<int16_t>(a + (((b - a) * static_cast<int32_t>(f)) >> 12));
}

// A coarser form of the same interpolation: the product loses 16 bits and is then doubled, so the
// amount added to a is always even. For a = 0, b = 100, f = 1024 it gives 819200 >> 16 = 12,
// doubled to 24, where the exact rule gives 25. The difference is clamped first, so a jump above
// 32767 counts as 32767.
int16_t SND_fn_wInterpolatePacked(int16_t a, int16_t b, uint32_t f) {
    return static_cast<int16_t>(Sat16(a + 2 * ((Sat16(b - a) * static_cast<int32_t>(8 * f)) >> 16)));
}

// ---------------------------------------------------------------- resampler

void Resampler::LoadScratchForTests(const int16_t* frames, uint32_t count, uint32_t phase, int32_t step,
                                    int32_t fast) {
    // The count is in frames, not samples. The interpolating kernels read the frame after the one
    // they stand on, so the data must include that extra frame.
    m_Scratch.assign(frames, frames + count * m_ulChannels);
    m_ulPhase = phase;
    m_lStep = step;
    m_lFast = fast;
}

// Picks whole input frames without interpolating, which is valid because RunKernel sends it work
// only at phase 0 with a step that is a multiple of 4096. A step of 8192 takes frames 0, 2, 4 and
// so on.
uint32_t Resampler::CopyIntegerStep(AudioRequest* request) {
    auto* out = static_cast<int16_t*>(request->pBuffer);
    const uint32_t ch = m_ulChannels;
    for (uint32_t i = 0; i < request->ulCount; ++i) {
        uint32_t j = (m_ulPhase + i * static_cast<uint32_t>(m_lStep)) >> 12;
        for (uint32_t c = 0; c < ch; ++c) out[i * ch + c] = m_Scratch[j * ch + c];
    }
    // Only the fraction is kept. The whole frames are accounted for by Carry(), which places the
    // next pull's first frame at index 0 of the scratch buffer.
    m_ulPhase = (m_ulPhase + request->ulCount * static_cast<uint32_t>(m_lStep)) & 4095;
    return request->ulCount;
}

uint32_t Resampler::Interpolate(AudioRequest* request) {
    auto* out = static_cast<int16_t*>(request->pBuffer);
    const uint32_t ch = m_ulChannels, m = request->ulCount;
    // Groups of four mono outputs or two stereo frames take the packed rule;
    // the outputs left over at the end the exact one.
    const uint32_t group = ch == 1 ? 4 : 2;
    // For example, 10 mono outputs give 8 grouped ones and 2 that use the exact rule.
    const uint32_t grouped = m / group * group;
    for (uint32_t i = 0; i < m; ++i) {
        // The position is in 1/4096 of an input frame. With phase 1024 and step 6144, output 1
        // stands at 7168: frame 1, fraction 3072.
        uint32_t p = m_ulPhase + i * static_cast<uint32_t>(m_lStep), j = p >> 12, f = p & 4095;
        for (uint32_t c = 0; c < ch; ++c) {
            int16_t a = m_Scratch[j * ch + c], b = m_Scratch[(j + 1) * ch + c];
            out[i * ch + c] = i < grouped ? SND_fn_wInterpolatePacked(a, b, f) : SND_fn_wInterpolateExact(a, b, f);
        }
    }
    m_ulPhase = (m_ulPhase + m * static_cast<uint32_t>(m_lStep)) & 4095;
    return m;
}

// Handles steps 2048 and 1024, where the fraction inside a group can only be a quarter multiple
// and shifts replace the multiplication.
uint32_t Resampler::InterpolateHalfQuarter(AudioRequest* request) {
    auto* out = static_cast<int16_t*>(request->pBuffer);
    const uint32_t ch = m_ulChannels, m = request->ulCount, step = static_cast<uint32_t>(m_lStep);
    // Leading outputs use the exact rule until one lands on a frame boundary. With phase 2048 and
    // step 1024 the positions are 2048, 3072, 4096, so i0 is 2. If none lands there, i0 reaches m
    // and the whole request is done exactly.
    uint32_t i0 = 0;
    while (i0 < m && ((m_ulPhase + i0 * step) & 4095) != 0) ++i0;
    const uint32_t per_frame = 4096 / step;  // 2 or 4 outputs per input frame
    const uint32_t group = per_frame * (ch == 1 ? 4 : 1);
    // Only complete groups are shortened. In mono at step 1024 a group is 16 outputs, so 40
    // outputs with i0 = 2 have their groups end at 34 and the last 6 go the exact way.
    const uint32_t grouped_end = i0 + (m - i0) / group * group;
    for (uint32_t i = 0; i < m; ++i) {
        uint32_t p = m_ulPhase + i * step, j = p >> 12, f = p & 4095;
        for (uint32_t c = 0; c < ch; ++c) {
            int16_t a = m_Scratch[j * ch + c], b = m_Scratch[(j + 1) * ch + c];
            int16_t v;
            if (i < i0 || i >= grouped_end) {
                v = SND_fn_wInterpolateExact(a, b, f);
            } else {
                int32_t d = Sat16(b - a);
                switch (f) {
                case 0: v = a; break;
                case 1024: v = static_cast<int16_t>(Sat16(a + (d >> 2))); break;
                case 2048: v = static_cast<int16_t>(Sat16(a + (d >> 1))); break;
                // Three quarters is built from two separately truncated shifts, so it can fall
                // below the exact rule: a difference of 7 gives 1 + 3 = 4, not 5.
                default: v = static_cast<int16_t>(Sat16(Sat16((d >> 2) + (d >> 1)) + a)); break;
                }
            }
            out[i * ch + c] = v;
        }
    }
    m_ulPhase = (m_ulPhase + m * step) & 4095;
    return m;
}

// Chooses the cheapest kernel that fits. Whole steps need phase 0, as any fraction would call for
// interpolation; the half and quarter kernel deals with a starting phase itself. With m_lFast at
// zero the general kernel does all the work.
uint32_t Resampler::RunKernel(AudioRequest* request) {
    if (m_ulPhase == 0 && m_lStep % 4096 == 0 && m_lFast) return CopyIntegerStep(request);
    if ((m_lStep == 2048 || m_lStep == 1024) && m_lFast) return InterpolateHalfQuarter(request);
    return Interpolate(request);
}

// Saves the last two input frames so that the next pull can continue between them. At least one
// frame must be in the scratch buffer, because the short case reads frame 0.
void Resampler::Carry(uint32_t frames, uint32_t c) {
    const uint32_t ch = m_ulChannels;
    if (c < 2 || frames < 2) {
        // The newer frame has to move to the older slot before it is overwritten on the next line.
        std::memcpy(m_awOlder, m_awNewer, sizeof m_awOlder);
        for (uint32_t k = 0; k < ch; ++k) m_awNewer[k] = m_Scratch[k];
    } else {
        for (uint32_t k = 0; k < ch; ++k) {
            m_awNewer[k] = m_Scratch[(frames - 1) * ch + k];
            m_awOlder[k] = m_Scratch[(frames - 2) * ch + k];
        }
    }
    m_bCarryEmpty = false;
}

int32_t Resampler::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    // States 1 and 2 double as result codes: they are returned as they are, with nothing delivered
    // and the input left untouched.
    if (m_lState == 1 || m_lState == 2) return m_lState;
    if (!m_pInput) return C_ERROR;
    const uint32_t n = request->ulCount;
    // A step of 4096 is one input frame per output, so the request goes straight to the input. No
    // copy of those frames is kept, hence the carry is marked empty for the time the step changes
    // again.
    if (m_lStep == 4096) {
        m_bCarryEmpty = true;
        m_ulLastAsked = n;
        return m_pInput->GetData(request, delivered, this);
    }
    const uint32_t ch = m_ulChannels, step = static_cast<uint32_t>(m_lStep);
    const uint64_t total = static_cast<uint64_t>(n) * step + m_ulPhase;
    // Counts the input frames up to the position where the next pull starts, plus one more if that
    // falls between two frames. Four outputs at step 6144 from phase 0 advance 24576, or 6 frames,
    // so 7 are needed; from phase 1024 they end at 6.25 and need 8.
    const uint32_t c = static_cast<uint32_t>(total / 4096 + 1 + (total % 4096 ? 1 : 0));
    if (m_Scratch.size() < static_cast<size_t>(c) * ch) m_Scratch.resize(static_cast<size_t>(c) * ch);
    uint32_t pre = 0;
    if (!m_bCarryEmpty) {
        // A non-zero phase lies between the two carried frames, so both go in front of the new
        // data. At phase 0 the position is exactly on the newer frame and the older one is no
        // longer needed.
        if (m_ulPhase != 0) {
            for (uint32_t k = 0; k < ch; ++k) m_Scratch[k] = m_awOlder[k];
            pre = 1;
        }
        for (uint32_t k = 0; k < ch; ++k) m_Scratch[pre * ch + k] = m_awNewer[k];
        ++pre;
    }
    int32_t code = C_OK;
    uint32_t got = 0, asked = 0;
    if (m_bCarryEmpty || c > 1) {
        asked = c > pre ? c - pre : 0;
        AudioRequest r{asked, m_Scratch.data() + pre * ch};
        code = m_pInput->GetData(&r, &got, this);
        // Guards the frame count against an input that reports more than it was asked for.
        if (got > asked) got = asked;
    }
    m_ulLastAsked = asked;
    const uint32_t frames = pre + got;
    // An input answering C_OK or C_PREFETCH must have filled the whole request: the kernel then
    // runs over all c frames without checking got. An end of stream takes this path only when it
    // was complete.
    if (code == C_OK || code == C_PREFETCH || (code == C_END_OF_STREAM && got == asked)) {
        Carry(c, c);
        AudioRequest out{n, request->pBuffer};
        *delivered = RunKernel(&out);
        return code;
    }
    if (code == C_PAUSED || code == C_ENDED || code == C_END_OF_STREAM || code == C_NOT_READY) {
        if (frames == 0) return code;
        // Reduces the output to what the frames at hand can feed, at most n. Five frames at step
        // 6144 from phase 0 give 20480 / 6144 = 3, less one, so 2 outputs.
        int64_t m = (static_cast<int64_t>(frames) * 4096 - m_ulPhase) / step;
        if (m > 0) --m;
        if (m < 0) m = 0;
        if (static_cast<uint64_t>(m) > n) m = n;
        Carry(frames, c);
        AudioRequest out{static_cast<uint32_t>(m), request->pBuffer};
        *delivered = RunKernel(&out);
        return code;
    }
    // Other codes deliver nothing the caller could use beyond its request.
    *delivered = std::min(frames, n);
    return code;
}

// ---------------------------------------------------------------- gain stage

bool GainStage::IsInputFormatSupported(const SoundFormat* f) {
    // The channel count may differ from the output's, since GetData converts between mono and
    // stereo; rate, kind and sample width must match because it does not convert those.
    return f && f->ulKind == m_stFormat.ulKind && f->uwBits == m_stFormat.uwBits && f->ulRate == m_stFormat.ulRate &&
           (f->uwChannels == 1 || f->uwChannels == 2);
}

// The input's channel count is read once, here, and later sizes the scratch buffer. The input must
// therefore have its final format before it is connected.
int32_t GainStage::Connect(AudioStage* input) {
    int32_t r = InputStage::Connect(input);
    if (r != 0) return r;
    SoundFormat f{};
    input->GetFormat(&f);
    m_ulInputChannels = f.uwChannels;
    m_ulInputBytesPerFrame = f.uwChannels * 2u;
    return 0;
}

int32_t GainStage::SetFormat(const SoundFormat* format) {
    if (!AudioStage::SetFormat(format)) return 0;
    m_ulBytesPerFrame = format->uwChannels * 2u;
    return 1;
}

void GainStage::SetGain(SndReal db) { m_rMaster = SND_fn_rDbToAmplitude(db); }

int32_t GainStage::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    if (m_lState == 1 || m_lState == 2) return m_lState;
    if (!m_pInput) return C_ERROR;
    // The master gain multiplies both sides; at unity, 0x10000, the multiplication is skipped.
    if (m_rMaster == 0x10000) {
        m_rEffLeft = m_rLeft;
        m_rEffRight = m_rRight;
    } else {
        m_rEffLeft = SND_fn_rMulRealRealSnd(m_rLeft, m_rMaster);
        m_rEffRight = SND_fn_rMulRealRealSnd(m_rRight, m_rMaster);
    }
    // Turns 16.16 gains into 14-bit fractions, so unity becomes 0x4000.
    m_lLeft14 = m_rEffLeft >> 2;
    m_lRight14 = m_rEffRight >> 2;
    const uint32_t n = request->ulCount, in_ch = m_ulInputChannels;
    if (m_Scratch.size() < static_cast<size_t>(n) * in_ch) m_Scratch.resize(static_cast<size_t>(n) * in_ch);
    AudioRequest r{n, m_Scratch.data()};
    uint32_t got = 0;
    int32_t code = m_pInput->GetData(&r, &got, this);
    if (got > n) got = n;
    // The end is remembered, but the frames that came with it are still processed and delivered
    // below. The next pull returns the state at once.
    if (code == C_END_OF_STREAM || code == C_ENDED) m_lState = 2;
    auto* out = static_cast<int16_t*>(request->pBuffer);
    const int16_t* s = m_Scratch.data();
    const int32_t gl = m_lLeft14, gr = m_lRight14;
    const bool unity = gl == 0x4000 && gr == 0x4000;
    // Groups of four mono samples (and all stereo samples) drop the low bits
    // before the last two; the mono tail keeps them.
    // A bank may ask for gains far above unity: the products are taken in 64
    // bits and clipped to the sample range rather than wrapping.
    auto clip = [](int64_t v) {
        return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
    };
    // Shows the difference between the two rules at half gain, 0x2000: a sample of 1003 gives 125
    // * 4 = 500 here and 501 with the tail rule.
    auto scaled = [clip](int32_t v, int32_t g) { return clip(((int64_t{v} * g) >> 16) * 4); };
    auto tail = [clip](int32_t v, int32_t g) { return clip((int64_t{v} * g) >> 14); };
    if (m_stFormat.uwChannels == 2) {
        if (in_ch == 1) {
            const uint32_t grouped = got / 4 * 4;
            for (uint32_t i = 0; i < got; ++i) {
                if (unity) {
                    out[2 * i] = out[2 * i + 1] = s[i];
                } else if (i < grouped) {
                    out[2 * i] = scaled(s[i], gl);
                    out[2 * i + 1] = scaled(s[i], gr);
                } else {
                    out[2 * i] = tail(s[i], gl);
                    out[2 * i + 1] = tail(s[i], gr);
                }
            }
        } else if (unity) {
            std::memcpy(out, s, got * 4u);
        } else {
            for (uint32_t i = 0; i < got; ++i) {
                out[2 * i] = scaled(s[2 * i], gl);
                out[2 * i + 1] = scaled(s[2 * i + 1], gr);
            }
        }
    } else {
        // A mono output holds one sample a frame: the left gain, and the two
        // channels of a stereo input averaged.
        for (uint32_t i = 0; i < got; ++i) {
            // The sum is taken in int, so two full-scale channels cannot overflow before they are
            // halved.
            int32_t v = in_ch == 1 ? s[i] : (s[2 * i] + s[2 * i + 1]) / 2;
            out[i] = unity ? static_cast<int16_t>(v) : tail(v, gl);
        }
    }
    *delivered = got;
    return code;
}

// The caller's pointer is set only once the stage has accepted its format. Running out of memory
// or a rejected format gives -1 and a null pointer.
int32_t SND_fn_lCreateGainStage(GainStage** out, const SoundFormat* format) {
    *out = nullptr;
    auto* g = new (std::nothrow) GainStage;
    if (!g) return -1;
    if (!g->SetFormat(format)) {
        delete g;
        return -1;
    }
    *out = g;
    return 0;
}

// ---------------------------------------------------------------- fader

int32_t FaderStage::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    if (m_lState == 1 || m_lState == 2) return m_lState;
    if (!m_pInput) return C_ERROR;
    SndReal level;
    if (m_lFading) {
        // The level is computed once per request and holds for all of it. At 48000 Hz a two-second
        // fade is 96000 frames long; with 24000 left, x is 0.25 and the curve is read at 0.75. The
        // length check avoids a division by zero.
        double length = static_cast<double>(m_stFormat.ulRate) * (m_rDuration / 65536.0);
        SndReal x = length > 0 ? static_cast<SndReal>(m_lRemaining / length * 65536.0) : 0;
        level = SND_fn_rBlendDbOnCurve(SND_C_ONE - x, m_ulCurve, m_rStart, m_rTarget);
        m_rCurrent = level;
        m_lRemaining -= static_cast<int32_t>(request->ulCount);
        // Exactly zero frames left keeps the fade active for one more request, which then plays at
        // the end of the curve. After that the target is used directly.
        if (m_lRemaining < 0) m_lFading = 0;
    } else {
        level = m_rTarget;
    }
    // Must come before the pull, because the gain stage reads its master gain at the start of
    // GetData. Level and offset are both in decibels, so they add.
    m_pInput->SetGain(level + m_rOffset);
    int32_t code = m_pInput->GetData(request, delivered, this);
    if (code == C_END_OF_STREAM || code == C_ENDED) m_lState = 2;
    return code;
}

void FaderStage::Fade(SndReal duration, uint32_t curve, SndReal target) {
    // A zero duration is a jump: it drops a running fade, and the new level applies from the next
    // request.
    if (duration == 0) {
        m_rTarget = target;
        m_lFading = 0;
        return;
    }
    m_ulCurve = curve;
    m_rDuration = duration;
    // m_rCurrent is refreshed only while fading, so at rest the real level is the old target. It
    // must be read before m_rTarget is replaced. A fade that interrupts another starts from the
    // level last reached.
    if (!m_lFading) m_rCurrent = m_rTarget;
    m_rStart = m_rCurrent;
    // Converts 16.16 seconds to frames: 0x8000 at 48000 Hz gives 24000. The product needs 64 bits,
    // as two seconds at that rate already exceed 32.
    m_lRemaining = static_cast<int32_t>((static_cast<int64_t>(duration) * m_stFormat.ulRate) >> 16);
    m_rTarget = target;
    m_lFading = 1;
}

void FaderStage::SetLevel(SndReal level) {
    m_rTarget = level;
    m_lFading = 0;
}

// The remaining time is saved as a frame count, so it stands for the same duration only in a stage
// running at the same rate.
void FaderStage::SaveFadeState(SND_tdst_FadeState* out) const {
    *out = {m_lRemaining, m_rTarget, m_lFading, m_rCurrent};
}

void FaderStage::RestoreFadeState(const SND_tdst_FadeState* in) {
    m_lRemaining = in->lRemaining;
    m_rTarget = in->rTarget;
    m_lFading = in->lFading;
    m_rCurrent = in->rCurrent;
}

int32_t SND_fn_lCreateFaderStage(FaderStage** out, const SoundFormat* format) {
    *out = nullptr;
    auto* f = new (std::nothrow) FaderStage;
    if (!f) return -1;
    if (!f->SetFormat(format)) {
        delete f;
        return -1;
    }
    *out = f;
    return 0;
}

// ---------------------------------------------------------------- chain

namespace {
bool ChainFormatOk(const SoundFormat* f) {
    return f && f->ulKind == 1 && f->uwBits == 16 && (f->uwChannels == 1 || f->uwChannels == 2) && f->ulRate != 0;
}
// Clearing the pointer matters: Build() creates a stage where the slot is null and reuses it
// otherwise.
template <class T>
void Destroy(T*& p) {
    delete p;
    p = nullptr;
}
}  // namespace

void VoiceChain::DestroyStages() {
    Destroy(pDecoder);
    Destroy(pResampler);
    Destroy(pGain);
    Destroy(pFader);
    lFaderHandle = lResamplerHandle = lGainHandle = -1;
}

// Both formats are checked before anything is stored, so a rejected call leaves the chain as it
// was.
bool VoiceChain::Configure(const SoundFormat* decoded, const SoundFormat* output, int32_t type, void* owner) {
    if (!ChainFormatOk(decoded) || !ChainFormatOk(output)) return false;
    stDecoded = *decoded;
    stOutput = *output;
    lDecoderType = type;
    return Build(owner);
}

// Reuses the stages that survived Rebuild() and creates the missing ones, going on only while each
// step succeeds.
bool VoiceChain::Build(void* owner) {
    bool ok = true;
    if (pDecoder) ok = pDecoder->SetFormat(&stDecoded);
    else ok = Create_TDecoder(&pDecoder, &stDecoded, lDecoderType, owner) == 0;
    // The resampler works at the output rate but with the decoder's channel count; the gain stage
    // changes the channels afterwards. Mono input for a stereo output thus stays mono until the
    // gain stage.
    SoundFormat rf = stOutput;
    rf.uwChannels = stDecoded.uwChannels;
    if (ok) {
        if (pResampler) ok = pResampler->SetFormat(&rf);
        else ok = SND_fn_lCreateResampler(&pResampler, &rf) == 0;
    }
    if (ok) {
        if (pGain) ok = pGain->SetFormat(&stOutput);
        else ok = SND_fn_lCreateGainStage(&pGain, &stOutput) == 0;
    }
    if (ok) {
        if (pFader) ok = pFader->SetFormat(&stOutput);
        else ok = SND_fn_lCreateFaderStage(&pFader, &stOutput) == 0;
    }
    if (ok) {
        for (AudioStage* s : {static_cast<AudioStage*>(pDecoder), static_cast<AudioStage*>(pResampler),
                              static_cast<AudioStage*>(pGain), static_cast<AudioStage*>(pFader)})
            s->SetOwner(owner);
        // Linking waits until all formats are set, because the gain stage reads its input's
        // channel count while connecting. A handle of 0 means success.
        lFaderHandle = pFader->Connect(pGain);
        lGainHandle = pGain->Connect(pResampler);
        lResamplerHandle = pResampler->Connect(pDecoder);
        ok = lFaderHandle == 0 && lGainHandle == 0 && lResamplerHandle == 0;
    }
    // All or nothing: a failure also destroys stages that existed before the call.
    if (!ok) DestroyStages();
    return ok;
}

// Prepares an existing chain for another part, keeping the stages that still fit. On success the
// stages are left unconnected until Build() runs. The decoder's own input is not touched here;
// DisconnectDecoder() handles that link.
bool VoiceChain::Rebuild(const SoundFormat* decoded, const SoundFormat* output, int32_t type, void* owner) {
    bool ok = true;
    // Links are undone before any stage is deleted, so none keeps a pointer to a deleted input.
    // All three are attempted even if one fails.
    if (pResampler && lResamplerHandle != -1) ok &= pResampler->Disconnect(lResamplerHandle) != 0;
    if (pGain && lGainHandle != -1) ok &= pGain->Disconnect(lGainHandle) != 0;
    if (pFader && lFaderHandle != -1) ok &= pFader->Disconnect(lFaderHandle) != 0;
    if (!ok) {
        DestroyStages();
        return false;
    }
    lFaderHandle = lResamplerHandle = lGainHandle = -1;
    for (AudioStage* s : {static_cast<AudioStage*>(pDecoder), static_cast<AudioStage*>(pResampler),
                          static_cast<AudioStage*>(pGain), static_cast<AudioStage*>(pFader)}) {
        if (!s) continue;
        s->Reset();
        s->SetOwner(owner);
    }
    if (type != lDecoderType) Destroy(pDecoder);
    // A resampler is tied to its channel count, so it is replaced when that changes. A null format
    // also drops it, before the check below returns false.
    if (!decoded || decoded->uwChannels != stDecoded.uwChannels) Destroy(pResampler);
    if (!ChainFormatOk(decoded) || !ChainFormatOk(output)) return false;
    stDecoded = *decoded;
    stOutput = *output;
    lDecoderType = type;
    return true;
}

int32_t VoiceChain::SetParams(SndReal pitch, SndReal volume, uint32_t pan_mode, uint32_t pan) {
    if (pGain) {
        SndReal left = 0, right = 0;
        // Mode 0 turns volume and pan into decibels per side and then into amplitudes. A mode
        // other than 0 and 2 leaves both sides at zero, which is silence.
        if (pan_mode == 0) {
            SndReal l = 0, r = 0;
            SND_fn_vVolPanToVolLR(volume, static_cast<int32_t>(pan), stDecoded.uwChannels == 1, &l, &r);
            left = SND_fn_rDbToAmplitude(l);
            right = SND_fn_rDbToAmplitude(r);
        } else if (pan_mode == 2) {
            // The new angle is derived from the previous one, which is why the chain keeps it
            // between calls.
            lDolbyAngle = SND_fn_lSoundAngleToDolbyAngle(lDolbyAngle, static_cast<int32_t>(pan));
            SndReal g = SND_fn_rDbToAmplitude(volume);
            left = SND_fn_rMulRealRealSnd(static_cast<SndReal>(SND_fn_fGetDolbyLtCoef(lDolbyAngle) * 65536.0f), g);
            right = SND_fn_rMulRealRealSnd(static_cast<SndReal>(SND_fn_fGetDolbyRtCoef(lDolbyAngle) * 65536.0f), g);
        }
        pGain->SetGainsLR(left, right);
    }
    return pResampler ? pResampler->SetDynamicPitch(pitch) : 0;
}

void VoiceChain::SetPos(SndReal seconds) {
    if (pDecoder) pDecoder->SetPos(seconds);
}

SndReal VoiceChain::GetPos() {
    if (!pDecoder) return C_NO_POSITION;
    SndReal p = pDecoder->GetPos();
    // The two marker values are returned before the latency is subtracted, which would otherwise
    // turn them into ordinary-looking positions.
    if (p == C_NO_POSITION || p == C_ENDED_POSITION) return p;
    p -= rLatency;
    // At the start the latency can exceed the decoder's position; the result is held at zero until
    // it catches up.
    return p < 0 ? 0 : p;
}

void VoiceChain::GetGains(SndReal* left, SndReal* right) const {
    if (pGain) {
        pGain->GetEffectiveGains(left, right);
    } else {
        *left = *right = SND_C_ONE;
    }
}

void VoiceChain::Fade(SndReal duration, uint32_t curve, SndReal target) {
    if (pFader) pFader->Fade(duration, curve, target);
}

void VoiceChain::SetLevel(SndReal level) {
    if (pFader) pFader->SetLevel(level);
}

void VoiceChain::SaveFadeState(SND_tdst_FadeState* out) const {
    if (pFader) pFader->SaveFadeState(out);
}

void VoiceChain::RestoreFadeState(const SND_tdst_FadeState* in) {
    if (pFader) pFader->RestoreFadeState(in);
}

// Each stage keeps its own state, so all of them are told; empty slots are skipped.
void VoiceChain::Pause() {
    for (AudioStage* s : {static_cast<AudioStage*>(pDecoder), static_cast<AudioStage*>(pResampler),
                          static_cast<AudioStage*>(pGain), static_cast<AudioStage*>(pFader)})
        if (s) s->Pause();
}

void VoiceChain::Resume() {
    for (AudioStage* s : {static_cast<AudioStage*>(pDecoder), static_cast<AudioStage*>(pResampler),
                          static_cast<AudioStage*>(pGain), static_cast<AudioStage*>(pFader)})
        if (s) s->Resume();
}

int32_t VoiceChain::ConnectDecoder(AudioStage* source) { return pDecoder ? pDecoder->Connect(source) : -1; }

// Returns 0 without a decoder, the value Rebuild() treats as a failed disconnect.
int32_t VoiceChain::DisconnectDecoder(int32_t handle) { return pDecoder ? pDecoder->Disconnect(handle) : 0; }

// Gives the last stage present, which after a successful Build() is the fader. An empty chain
// gives null.
AudioStage* VoiceChain::GetOutput() const {
    if (pFader) return pFader;
    if (pGain) return pGain;
    return pDecoder;
}

uint32_t VoiceChain::GetDecoderBytesNeeded() { return pDecoder ? pDecoder->GetBytesNeeded() : 0; }

int32_t SND_fn_bCreateVoiceChain(VoiceChain** out, const SoundFormat* decoded, const SoundFormat* output,
                                 int32_t type, void* owner) {
    *out = nullptr;
    auto* c = new (std::nothrow) VoiceChain;
    if (!c) return -1;
    c->rLatency = SND_fn_lGetRendererLatency();
    // A failed Configure leaves no stages behind, since Build() destroys its own on failure, so
    // deleting the chain is enough.
    if (!c->Configure(decoded, output, type, owner)) {
        delete c;
        return -1;
    }
    *out = c;
    return 0;
}

// Accepts a null holder or an already empty one. The stages are destroyed before the chain that
// points to them, and the holder is cleared so that a second call does nothing.
void SND_fn_vDestroyVoiceChain(VoiceChain** holder) {
    if (!holder || !*holder) return;
    (*holder)->DestroyStages();
    delete *holder;
    *holder = nullptr;
}
