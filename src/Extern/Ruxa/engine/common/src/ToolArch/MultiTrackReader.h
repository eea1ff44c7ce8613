#pragma once
// The multitrack reader: between the one byte source of a multitrack voice and
// its per-track decoders. Every decoder connects to the same reader and reads
// its own track's bytes through it, naming itself as the caller; the reader
// keeps a ring of chunk slots in which the tracks progress independently.
// Runs on the renderer's tick under the tool lock; the pacing counter is
// shared by all readers.

#include <cstdint>
#include <vector>

#include "InputStage.h"

class MultiTrackReader final : public InputStage {
public:
    explicit MultiTrackReader(uint32_t tracks);
    bool IsInputFormatSupported(const SoundFormat* format) override { return format && format->ulKind == 2; }
    SndReal GetPosByte() override;
    int32_t GetDataByte(AudioRequest* request, uint32_t* delivered, AudioStage* key) override;
    // 1 when the key took the free track, else 0.
    int32_t Associate(AudioStage* key, uint32_t track);
    int32_t Dissociate(AudioStage* key);
    // 2 or more tracks; forgets the file read so far and every association.
    int32_t Reinit(uint32_t tracks);
    void SetDecodeAheadBytes(uint32_t bytes) { m_ulDecodeAhead = bytes; }
    uint32_t SlotCount() const { return m_ulSlotCount; }
    uint32_t RingSize() const { return static_cast<uint32_t>(m_Ring.size()); }
    uint32_t TrackCount() const { return m_ulTracks; }

private:
    struct Track {
        AudioStage* pKey = nullptr;
        uint32_t ulSlot = 0;
        uint32_t ulChunk = 0;  // the id of the chunk it reads
        bool bFinished = false;
        bool bInfoDone = false;
        uint32_t ulInfoSent = 0;
    };
    struct Span {
        uint32_t ulRead = 0, ulStart = 0, ulEnd = 0;
    };
    int32_t Initialise();
    int32_t ReadChunk(uint32_t slot);
    bool SetOffsets(uint32_t slot);
    bool SlotStillNeeded(uint32_t slot, uint32_t reader) const;
    uint32_t ChunkId(uint32_t slot) const;
    int32_t Fail();

    uint32_t m_ulTracks;
    std::vector<Track> m_Tracks;
    std::vector<std::vector<Span>> m_Spans;  // per slot, per track
    bool m_bInitialised = false, m_bFirstChunk = false, m_bHeaderRead = false, m_bFailed = false;
    uint32_t m_ulSlotCount = 0;
    uint32_t m_ulDecodeAhead = 0;
    uint32_t m_ulDelivered0 = 0;
    int32_t m_lNotReadyTrack = -1;
    bool m_bNotReady = false;
    bool m_bDeferredPrefetch = false;
    uint32_t m_aulHeader[8] = {};
    std::vector<uint8_t> m_Info;
    std::vector<uint32_t> m_InfoStart, m_InfoSize;
    std::vector<uint8_t> m_Ring;
};

// 0 with the reader, or -1 for no tracks.
int32_t SND_fn_bCreateMultiTrackReader(MultiTrackReader** out, uint32_t tracks);

namespace snd {
void ResetMultiTrackForTests();
}  // namespace snd
