/*
 * Pulls bytes from an input stage and hands 16-bit frames to the caller, with a factory that
 * builds the decoder for a type number. PCM goes straight into the caller's buffer. IMA ADPCM is
 * read into a private buffer and expanded there, so its predictors, step indexes and one left-over
 * sample must survive from one request to the next. The format has to be set before data is asked
 * for, since the channel count decides how many bytes a frame takes. Both decoders share the stage
 * state, which stops reads once paused or ended.
 */
#include "Decoders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "AdpcmDecoder.h"
#include "Managers/sndmanager.h"
#include "SoundSource.h"
#include "../sndpc.h"

namespace {

// Step sizes by step index; DecodeNibble keeps the index within 0 to 88, the bounds of this table.
const int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Index change by code magnitude: small codes shrink the step slowly, large ones grow it quickly.
// The sign bit is masked off before the lookup.
const int8_t kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr uint32_t kImaHeader = 28;

}  // namespace

// The time is 16.16 seconds, so the product needs 64 bits: one second at 44100 is already 65536 x
// 44100, beyond a signed 32-bit value.
uint32_t SND_fn_ulDecodeAheadFrames(uint32_t rate) {
    return static_cast<uint32_t>((static_cast<int64_t>(SND_fn_lGetDecodeAheadTime()) * rate) >> 16);
}

// ---------------------------------------------------------------- PCM

int32_t PcmDecoder::SetFormat(const SoundFormat* format) {
    if (!AudioStage::SetFormat(format) || format->uwBits != 16) return 0;
    // The channel count doubles as the shift from frames to bytes: mono 1 gives 2 bytes, stereo 2
    // gives 4. This holds only because the base class admits no more than two channels.
    m_ulShift = format->uwChannels;
    return 1;
}

void PcmDecoder::SetPos(SndReal seconds) {
    // For example 1.5 seconds (0x18000) at 44100 is frame 66150, which in stereo becomes byte
    // 264600. Shifting whole frames keeps the position on a frame boundary.
    uint32_t frames = static_cast<uint32_t>((static_cast<int64_t>(seconds) * m_stFormat.ulRate) >> 16);
    if (m_pInput) m_pInput->SetPosByte(frames << m_ulShift);
}

SndReal PcmDecoder::GetPos() {
    if (m_lState == 2) return C_ENDED_POSITION;
    if (!m_pInput || !m_stFormat.ulRate) return C_NO_POSITION;
    SndReal bytes = m_pInput->GetPosByte();
    // Negative values are the special positions, not byte counts, and pass through unscaled.
    if (bytes < 0) return bytes;
    uint32_t frames = static_cast<uint32_t>(bytes) >> m_ulShift;
    return static_cast<SndReal>((static_cast<int64_t>(frames) << 16) / m_stFormat.ulRate);
}

int32_t PcmDecoder::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    // States 1 and 2 have the same numbers as C_PAUSED and C_ENDED, so the state serves as the
    // result.
    if (m_lState == 1 || m_lState == 2) return m_lState;
    if (!m_pInput) return C_ERROR;
    AudioRequest bytes{request->ulCount << m_ulShift, request->pBuffer};
    uint32_t got = 0;
    int32_t code = m_pInput->GetDataByte(&bytes, &got, this);
    *delivered = got >> m_ulShift;
    return code;
}

uint32_t PcmDecoder::GetBytesNeeded() {
    return SND_fn_ulDecodeAheadFrames(m_stFormat.ulRate) * m_stFormat.uwChannels * 2;
}

// ---------------------------------------------------------------- IMA

int32_t TImaAdpcm::SetFormat(const SoundFormat* format) {
    if (!AudioStage::SetFormat(format) || format->uwBits != 16) return 0;
    m_ulChannels = format->uwChannels;
    m_bStereo = m_ulChannels != 1;
    return 1;
}

SndReal TImaAdpcm::GetPos() {
    if (m_lState == 2) return C_ENDED_POSITION;
    if (!m_stFormat.ulRate) return C_NO_POSITION;
    return static_cast<SndReal>((static_cast<int64_t>(m_ulPosition) << 16) / m_stFormat.ulRate);
}

// Detaches the input without destroying it and zeroes the channel count, so GetData returns
// C_ERROR until a format is set and an input attached again. The next stream starts with its
// header and ten raw frames.
void TImaAdpcm::Reset() {
    m_lState = 0;
    m_pInput = nullptr;
    m_ulInputCount = 0;
    m_ulChannels = 0;
    m_ulPosition = 0;
    m_bSaved = false;
    m_bFinalPending = false;
    m_bHeaderRead = false;
    m_ulRawLeft = 10;
}

uint32_t TImaAdpcm::GetBytesNeeded() {
    return SND_fn_ulDecodeAheadFrames(m_stFormat.ulRate) * m_stFormat.uwChannels * 2 / 4 + 1;
}

// Rebuilds one sample from a sign bit and three magnitude bits, then adapts the step for the next.
// With step 7, code 7 gives (15 x 7) >> 3 = 13 and moves the index from 0 to 8. Summing separately
// shifted steps would give 11, so the two forms are not interchangeable.
int16_t TImaAdpcm::DecodeNibble(uint32_t channel, uint32_t nibble) {
    int32_t step = kImaSteps[m_aucIndex[channel]];
    int32_t diff = ((2 * static_cast<int32_t>(nibble & 7) + 1) * step) >> 3;
    int32_t p = m_awPredictor[channel];
    p = (nibble & 8) ? p - diff : p + diff;
    p = std::clamp(p, -32768, 32767);
    m_awPredictor[channel] = static_cast<int16_t>(p);
    int32_t index = m_aucIndex[channel] + kImaIndex[nibble & 7];
    m_aucIndex[channel] = static_cast<uint8_t>(std::clamp(index, 0, 88));
    return static_cast<int16_t>(p);
}

int32_t TImaAdpcm::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    if (m_lState == 1 || m_lState == 2) return m_lState;
    uint32_t n = request->ulCount;
    if (n == 0) return C_OK;
    if (!m_pInput || !m_ulChannels) return C_ERROR;
    auto* out = static_cast<int16_t*>(request->pBuffer);
    const uint32_t ch = m_ulChannels;
    const int16_t trailing = static_cast<int16_t>(m_aucHeader[26] | (m_aucHeader[27] << 8));
    uint32_t written = 0;  // frames

    // The header's trailing sample is one mono frame; a stereo stream gets it
    // on both channels.
    auto put_frame = [&](int16_t v) {
        for (uint32_t c = 0; c < ch; ++c) out[written * ch + c] = v;
        ++written;
    };
    // The input has already ended; only the saved sample and the trailing one remain. With room
    // for one frame, the second waits for another call.
    if (m_bFinalPending) {
        if (m_bSaved) {
            put_frame(m_wSaved);
            m_bSaved = false;
        }
        if (m_aucHeader[24] == 1) {
            if (written >= n) {
                *delivered = written;
                m_ulPosition += written;
                return C_OK;
            }
            put_frame(trailing);
            m_aucHeader[24] = 0;
        }
        m_bFinalPending = false;
        m_lState = 2;
        *delivered = written;
        m_ulPosition += written;
        return C_END_OF_STREAM;
    }

    // Frames that must come from codes, after the saved sample and raw frames. Mono packs two
    // samples in a byte, so an odd count is rounded up: a first request for 101 frames needs 91,
    // rounded to 92, hence 28 + 20 + 46 = 94 bytes.
    int64_t d = static_cast<int64_t>(n) - (m_bSaved ? 1 : 0) - m_ulRawLeft;
    if (d < 0) d = 0;
    bool extra = ch == 1 && (d & 1);
    if (extra) ++d;
    uint32_t r = std::min(m_ulRawLeft, n);
    uint32_t header_bytes = m_bHeaderRead ? 0 : kImaHeader;
    uint32_t raw_bytes = r * ch * 2;
    uint32_t nibble_bytes = static_cast<uint32_t>(d) * ch / 2;
    uint32_t ask = header_bytes + raw_bytes + nibble_bytes;
    // Grown only as far as one request needs.
    if (m_Input.size() < ask) m_Input.resize(ask);
    if (m_Input.empty()) {
        SND_fn_vDisplayErrorEx(SND_ERR_MEMORY, "IMA input buffer is not valid.", 0);
        m_lState = 2;
        return C_ERROR;
    }
    AudioRequest bytes{ask, m_Input.data()};
    uint32_t got = 0;
    int32_t code = m_pInput->GetDataByte(&bytes, &got, this);
    // C_NOT_READY leaves the state running, so a later call can ask again; other results outside
    // the three accepted ones end the decoder.
    if (code != C_OK && code != C_END_OF_STREAM && code != C_PREFETCH) {
        if (code != C_NOT_READY) m_lState = 2;
        return code;
    }
    const uint8_t* p = m_Input.data();
    uint32_t left = std::min(got, ask);
    if (!m_bHeaderRead) {
        char text[128];
        int32_t id = SND_fn_lOwnerResId(m_pOwner);
        if (left < kImaHeader) {
            // A stream shorter than its header gives nothing.
            m_lState = 2;
            return C_ERROR;
        }
        std::memcpy(m_aucHeader, p, kImaHeader);
        uint32_t version = m_aucHeader[0] | (m_aucHeader[1] << 8) | (m_aucHeader[2] << 16) |
                           (static_cast<uint32_t>(m_aucHeader[3]) << 24);
        if (version != 5) {
            std::snprintf(text, sizeof text, "TImaAdpcm: IMA-ADPCM version seems to be too old (res id 0x%x).",
                          static_cast<uint32_t>(id));
            SND_fn_vDisplayErrorEx(SND_ERR_WARNING, text, 0);
            m_lState = 2;
            return C_ERROR;
        }
        // Byte 12 must be 1 for stereo and 0 for mono. The second test catches values such as 2,
        // which would otherwise pass as mono.
        if ((m_aucHeader[12] == 1) != m_bStereo || m_aucHeader[12] > 1) {
            std::snprintf(text, sizeof text, "TImaAdpcm: Incoherency in IMA-ADPCM resource header (res id 0x%x).",
                          static_cast<uint32_t>(id));
            SND_fn_vDisplayErrorEx(SND_ERR_WARNING, text, 0);
            m_lState = 2;
            return C_ERROR;
        }
        // Raw frames are copied without touching this state, so the first code builds on the
        // header's values.
        m_awPredictor[0] = static_cast<int16_t>(m_aucHeader[16] | (m_aucHeader[17] << 8));
        m_awPredictor[1] = static_cast<int16_t>(m_aucHeader[20] | (m_aucHeader[21] << 8));
        // The step index indexes a table: a damaged header cannot take it past.
        m_aucIndex[0] = std::min<uint8_t>(m_aucHeader[18], 88);
        m_aucIndex[1] = std::min<uint8_t>(m_aucHeader[22], 88);
        m_bHeaderRead = true;
        p += kImaHeader;
        left -= kImaHeader;
    }
    uint32_t raw_frames = std::min(left / (ch * 2), r);
    for (uint32_t i = 0; i < raw_frames * ch; ++i) out[i] = static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    written = raw_frames;
    m_ulRawLeft -= raw_frames;
    p += raw_frames * ch * 2;
    left -= std::min(left, raw_frames * ch * 2);
    if (code == C_END_OF_STREAM) m_lState = 2;

    if (m_bSaved && written < n) {
        put_frame(m_wSaved);
        m_bSaved = false;
    }
    if (ch == 1) {
        for (uint32_t i = 0; i < left && written < n; ++i) {
            int16_t a = DecodeNibble(0, p[i] >> 4);
            int16_t b = DecodeNibble(0, p[i] & 15);
            out[written++] = a;
            if (written < n) {
                out[written++] = b;
            } else {
                // The byte's second sample has no room in this request; it is kept and goes out
                // first next time.
                m_wSaved = b;
                m_bSaved = true;
            }
        }
    } else {
        // In stereo one byte is one frame, high half for the first channel, so nothing is left
        // over.
        for (uint32_t i = 0; i < left && written < n; ++i) {
            out[written * 2] = DecodeNibble(0, p[i] >> 4);
            out[written * 2 + 1] = DecodeNibble(1, p[i] & 15);
            ++written;
        }
    }
    if (code == C_END_OF_STREAM) {
        if (m_bSaved) {
            if (written < n) {
                put_frame(m_wSaved);
                m_bSaved = false;
            }
        }
        bool trailing_left = m_aucHeader[24] == 1;
        if (!m_bSaved && trailing_left && written < n) {
            put_frame(trailing);
            m_aucHeader[24] = 0;
            trailing_left = false;
        }
        // Samples still waiting undo the ended state and hide the end code; otherwise the next
        // call would return before delivering them.
        if (m_bSaved || trailing_left) {
            m_lState = 0;
            m_bFinalPending = true;
            m_ulPosition += written;
            *delivered = written;
            return C_OK;
        }
    }
    m_ulPosition += written;
    *delivered = written;
    return code;
}

// ---------------------------------------------------------------- factory

int32_t Create_TDecoder(TDecoder** out, const SoundFormat* format, int32_t type, void* owner) {
    *out = nullptr;
    TDecoder* d = nullptr;
    switch (type) {
    case 1: d = new (std::nothrow) PcmDecoder; break;
    case 2: d = new (std::nothrow) AdpcmDecoder; break;
    case 3: d = new (std::nothrow) TImaAdpcm; break;
    case 4: return -1;
    default: SND_fn_vDisplayError(SND_ERR_NO_HANDLER, "Create_TDecoder : Invalid decoder type"); return -1;
    }
    if (!d) return -1;
    d->SetOwner(owner);
    if (!d->SetFormat(format)) {
        delete d;
        return -1;
    }
    if (type == 3) {
        auto* ima = static_cast<TImaAdpcm*>(d);
        // Done after SetFormat, which sets the channel count: 512 bytes for mono, 1024 for stereo.
        // GetData enlarges it when a request needs more.
        ima->m_Input.resize((1024u << ima->m_ulChannels) / 4);
    }
    *out = d;
    return 0;
}
