#pragma once
// The engine's own ADPCM: a predictive codec with 4-bit codes (two poles,
// four zeros, adaptive step) and a simpler 6-bit codec. The stream is cut into
// blocks; groups of blocks are preceded by decoder-state records from which
// decoding starts after a start or a seek. Runs on the renderer's tick.

#include <cstdint>
#include <vector>

#include "Decoders.h"

// One channel's state: the 13 words of a state record.
struct AdpcmChannelState {
    int32_t y;            // step scale
    int32_t zh1, zh2;     // zero-predictor outputs of the last two samples
    int16_t a1, a2;       // pole coefficients
    int16_t b[4];         // zero coefficients
    int16_t sr1, sr2;     // reconstructed history
    int16_t dq[5];        // difference history
    int32_t s6, dq6;      // the 6-bit codec: previous output and difference
    void Fresh();
    // From and to the 52-byte record form.
    void Load(const uint8_t* record);
    void Store(uint8_t* record, uint32_t bits) const;
};

constexpr uint32_t ADPCM_C_RECORD_SIZE = 52;
constexpr uint32_t ADPCM_C_STREAM_HEAD = 56;  // 8 skipped bytes + the 48-byte header

// The per-sample rules, shared with the encoder of the tools.
int16_t SND_fn_wAdpcmDecode4(AdpcmChannelState& s, uint32_t code);
int16_t SND_fn_wAdpcmDecode6(AdpcmChannelState& s, uint32_t code);
// Codes of one block from its bytes (32-bit little-endian words, most
// significant bits first); `bytes` holds at least count x bits / 8 + 8 bytes.
void SND_fn_vAdpcmUnpack(const uint8_t* bytes, uint32_t count, uint32_t bits, uint32_t* codes);

class AdpcmDecoder final : public TDecoder {
public:
    int32_t SetFormat(const SoundFormat* format) override;
    void SetPos(SndReal seconds) override;
    SndReal GetPos() override;
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    void Reset() override;
    uint32_t GetBytesNeeded() override { return 1153; }

private:
    int32_t ReadHeader();
    bool DecodeBlock(uint32_t codes);
    int32_t Fail(int32_t code);
    int32_t Read(uint8_t* into, uint32_t bytes, uint32_t* got);

    // The stream parameters.
    uint32_t m_ulVersion = 0, m_ulMode = 0, m_ulChannels = 0, m_ulJoint = 0, m_ulBits = 0, m_ulCodesPerBlock = 0,
             m_ulBlocksPerGroup = 0;
    uint32_t m_aulHeader[12] = {};
    std::vector<AdpcmChannelState> m_States;
    std::vector<uint8_t> m_Block;
    std::vector<uint32_t> m_Codes;
    std::vector<int16_t> m_Decoded;  // frames of the last block
    uint32_t m_ulWaitFirst = 0, m_ulWaitCount = 0;  // frames waiting in m_Decoded
    uint32_t m_ulSizedFor = 0;
    uint32_t m_ulBytesPerFrame = 0;
    bool m_bParamsReady = false;
    bool m_bStateLoaded = false;
    bool m_bGroupStart = true;
    uint32_t m_ulBlockIndex = 0;
    uint32_t m_ulBlocksSinceRecord = 0;
    std::vector<uint8_t> m_Carry;
    uint32_t m_ulCarryFill = 0;
    uint32_t m_ulPosition = 0;
    bool m_bSeekPending = false;
    uint32_t m_ulSeekTarget = 0;
    uint32_t m_ulSkip = 0;
    bool m_bEndSeen = false;
    int16_t m_awRemembered[6] = {};
    bool m_bRemembered = false;
};
