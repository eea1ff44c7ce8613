#pragma once
// Decoders: the stages that sit on a byte source (or the multitrack reader)
// and deliver interleaved signed 16-bit frames. Raw PCM, an IMA-ADPCM stream
// with a header of its own, and the engine's own ADPCM (AdpcmDecoder.h).
// Run on the renderer's tick under the tool lock; no lock of their own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "InputStage.h"

class TDecoder : public InputStage {
public:
    // Takes a byte stream (kind 2).
    bool IsInputFormatSupported(const SoundFormat* format) override { return format && format->ulKind == 2; }
    // The encoded bytes one decode-ahead period needs.
    virtual uint32_t GetBytesNeeded() = 0;
};

// The decode-ahead period of the renderer in frames of a rate.
uint32_t SND_fn_ulDecodeAheadFrames(uint32_t rate);

class PcmDecoder final : public TDecoder {
public:
    int32_t SetFormat(const SoundFormat* format) override;
    void SetPos(SndReal seconds) override;
    SndReal GetPos() override;
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    uint32_t GetBytesNeeded() override;

private:
    uint32_t m_ulShift = 1;  // log2 of the bytes per frame
};

class TImaAdpcm final : public TDecoder {
public:
    int32_t SetFormat(const SoundFormat* format) override;
    SndReal GetPos() override;
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    void Reset() override;
    uint32_t GetBytesNeeded() override;
    // The input buffer's size as grown so far (tests).
    size_t InputBufferSize() const { return m_Input.size(); }

private:
    friend int32_t Create_TDecoder(TDecoder** out, const SoundFormat* format, int32_t type, void* owner);
    int16_t DecodeNibble(uint32_t channel, uint32_t nibble);

    uint32_t m_ulChannels = 0;
    uint32_t m_ulPosition = 0;
    uint32_t m_ulRawLeft = 10;
    std::vector<uint8_t> m_Input;
    int16_t m_awPredictor[2] = {};
    uint8_t m_aucIndex[2] = {};
    bool m_bStereo = false;
    uint8_t m_aucHeader[28] = {};
    int16_t m_wSaved = 0;
    bool m_bSaved = false;
    bool m_bHeaderRead = false;
    bool m_bFinalPending = false;
};

// 1 PCM, 2 ADPCM, 3 IMA-ADPCM; 4 fails without a message, others with one.
// 0 with the decoder (owner set, formatted), or -1.
int32_t Create_TDecoder(TDecoder** out, const SoundFormat* format, int32_t type, void* owner);
