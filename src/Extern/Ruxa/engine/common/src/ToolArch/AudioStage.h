#pragma once
// The records and the stage interface of the software sound path: audio is
// pulled, the renderer asks its one input for frames, every stage asks its own
// input, and a source at the far end reads the bytes. Stages have no lock of
// their own: they are created and controlled under the tool lock and read on
// the renderer's tick, which holds it too.

#include <cstdint>

#include "../sndtypes.h"

// kind 1: interleaved signed 16-bit PCM frames; 2: a byte stream of encoded
// data; 0: none.
struct SoundFormat {
    uint32_t ulKind;
    uint16_t uwBits;
    uint16_t uwChannels;
    uint32_t ulRate;
};

inline bool operator==(const SoundFormat& a, const SoundFormat& b) {
    return a.ulKind == b.ulKind && a.uwBits == b.uwBits && a.uwChannels == b.uwChannels && a.ulRate == b.ulRate;
}

// Read results.
enum : int32_t {
    C_ERROR = -1,
    C_OK = 0,
    C_PAUSED = 1,
    C_ENDED = 2,
    C_SILENCE = 3,
    C_END_OF_STREAM = 4,
    C_PREFETCH = 5,
    C_NOT_READY = 6,
    C_END_OF_SILENCE = 7,
    C_PREFETCH_SILENCE = 8,
};

// A read request: bytes for GetDataByte, frames for GetData.
struct AudioRequest {
    uint32_t ulCount;
    void* pBuffer;
};

// Positions: 16.16 seconds, -1.0 for none and -2.0 once ended.
constexpr SndReal C_NO_POSITION = -0x10000;
constexpr SndReal C_ENDED_POSITION = -0x20000;

class AudioStage {
public:
    AudioStage() = default;
    virtual ~AudioStage() = default;
    AudioStage(const AudioStage&) = delete;
    AudioStage& operator=(const AudioStage&) = delete;

    // Attaches the input; the handle 0, or -1.
    virtual int32_t Connect(AudioStage* input) = 0;
    // 1 on success; on failure the old input is connected again and 0.
    virtual int32_t Reconnect(AudioStage* input, int32_t handle) = 0;
    // 1 when the input of the handle was detached, else 0.
    virtual int32_t Disconnect(int32_t handle) = 0;
    virtual bool IsInputFormatSupported(const SoundFormat* format) = 0;
    virtual bool IsFormatSupported(const SoundFormat* format) {
        return format && format->ulKind != 0 && format->uwBits == 16 &&
               (format->uwChannels == 1 || format->uwChannels == 2);
    }
    virtual int32_t SetFormat(const SoundFormat* format) {
        if (!IsFormatSupported(format)) return 0;
        m_stFormat = *format;
        return 1;
    }
    virtual void SetGain(SndReal) {}
    virtual void SetPosByte(uint32_t) {}
    virtual SndReal GetPosByte() { return C_NO_POSITION; }
    virtual void SetPos(SndReal) {}
    virtual SndReal GetPos() { return C_NO_POSITION; }
    virtual int32_t ReservedQuery() { return 0; }
    virtual bool IsEnded() { return m_lState == 2; }
    virtual int32_t GetDataByte(AudioRequest*, uint32_t* delivered, AudioStage*) {
        if (delivered) *delivered = 0;
        return C_ERROR;
    }
    virtual int32_t GetData(AudioRequest*, uint32_t* delivered, AudioStage*) {
        if (delivered) *delivered = 0;
        return C_ERROR;
    }
    virtual void Reset() { m_lState = 0; }

    // The previous state; a running stage becomes paused.
    int32_t Pause() {
        int32_t previous = m_lState;
        if (m_lState == 0) m_lState = 1;
        return previous;
    }
    void Resume() {
        if (m_lState == 1) m_lState = 0;
    }
    void GetFormat(SoundFormat* out) const {
        if (out) *out = m_stFormat;
    }
    // The resource record or voice on whose behalf the stage runs (messages).
    void SetOwner(void* owner) { m_pOwner = owner; }
    void* GetOwner() const { return m_pOwner; }
    int32_t GetState() const { return m_lState; }

protected:
    void* m_pOwner = nullptr;
    int32_t m_lState = 0;  // 0 running, 1 paused, 2 ended
    uint32_t m_ulInputCount = 0;
    SoundFormat m_stFormat{};
};

// Destroys a stage through its destructor and clears the holder.
inline void SND_fn_vDestroyStage(AudioStage** holder) {
    if (!holder || !*holder) return;
    delete *holder;
    *holder = nullptr;
}
