/*
 * Splits one byte source, whose chunks each hold a part for every track, into a separate stream
 * per track. GetDataByte tells the tracks apart by the calling stage, so Associate must have bound
 * that stage first. Initialise checks the header and sizes a ring of chunk slots; a track then
 * gets its information block, followed by its part of each chunk. The tracks share the ring:
 * whichever needs a chunk first reads it from the source, and a slot is not refilled while another
 * track still has bytes to take from it.
 */
#include "MultiTrackReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "../sndpc.h"

namespace {

// Paces the initialisation of all readers: one track at a time starts it.
uint32_t g_ulRetry = 0;

// Limits on what a file may make the reader allocate.
constexpr uint32_t kMaxRing = 8u << 20;
constexpr uint32_t kMaxInfo = 1u << 20;

// Reads little-endian on any platform. The top byte is widened before its shift, since as an int a
// value of 0x80 or more would run into the sign bit.
uint32_t Word(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

MultiTrackReader::MultiTrackReader(uint32_t tracks) : m_ulTracks(tracks), m_Tracks(tracks) {
    m_stFormat.ulKind = 2;
}

int32_t SND_fn_bCreateMultiTrackReader(MultiTrackReader** out, uint32_t tracks) {
    *out = nullptr;
    if (tracks == 0) return -1;
    *out = new (std::nothrow) MultiTrackReader(tracks);
    return *out ? 0 : -1;
}

// Counts only the chunk bytes handed to track 0; its information block is not included.
SndReal MultiTrackReader::GetPosByte() {
    if (m_pInput && m_pInput->GetPosByte() == C_ENDED_POSITION) return C_ENDED_POSITION;
    return static_cast<SndReal>(m_ulDelivered0);
}

int32_t MultiTrackReader::Associate(AudioStage* key, uint32_t track) {
    if (!key || track >= m_ulTracks || m_Tracks[track].pKey) return 0;
    m_Tracks[track].pKey = key;
    return 1;
}

int32_t MultiTrackReader::Dissociate(AudioStage* key) {
    for (Track& t : m_Tracks) {
        if (t.pKey != key) continue;
        t.pKey = nullptr;
        return 1;
    }
    return 0;
}

// The new track records have no stages, so each must be associated again. The ring and the header
// words stay until Initialise fills them anew.
int32_t MultiTrackReader::Reinit(uint32_t tracks) {
    if (tracks < 2) return 0;
    m_ulTracks = tracks;
    m_Tracks.assign(tracks, Track{});
    m_Spans.clear();
    m_bInitialised = m_bFirstChunk = m_bHeaderRead = m_bFailed = false;
    m_bNotReady = m_bDeferredPrefetch = false;
    m_lNotReadyTrack = -1;
    m_ulDelivered0 = 0;
    m_lState = 0;
    return 1;
}

// Makes the failure permanent until Reinit. GetDataByte tests the flag before the state, so later
// calls answer C_ERROR and not the ended state set here.
int32_t MultiTrackReader::Fail() {
    m_bFailed = true;
    m_lState = 2;
    return C_ERROR;
}

uint32_t MultiTrackReader::ChunkId(uint32_t slot) const {
    return Word(m_Ring.data() + static_cast<size_t>(slot) * m_aulHeader[5]);
}

int32_t MultiTrackReader::Initialise() {
    // A failed reader answers -1 for good, without holding up the others.
    if (m_bFailed) return C_ERROR;
    if (g_ulRetry != 0) {
        // The count is shared by the readers. After an attempt that was not ready it stands at 1,
        // and with 4 tracks the next three calls take it to 2, 3 and 0 before the fourth tries
        // again.
        g_ulRetry = g_ulRetry + 1 >= m_ulTracks ? 0 : g_ulRetry + 1;
        return C_NOT_READY;
    }
    g_ulRetry = 1;
    int32_t code = C_OK;
    const uint32_t n = m_ulTracks;
    uint32_t* h = m_aulHeader;
    if (!m_bHeaderRead) {
        uint8_t head[32];
        AudioRequest r{32, head};
        uint32_t got = 0;
        code = m_pInput->GetDataByte(&r, &got, this);
        if (code == C_NOT_READY) {
            m_bNotReady = true;
            return C_NOT_READY;
        }
        if (code == C_ERROR) {
            SND_fn_vDisplayError(SND_ERR_WARNING, "Initialize : Problem getting data from source!");
            return C_ERROR;
        }
        if (got < 32) return Fail();
        // A stream gives its one prefetch notice as its part starts, with the
        // header: the tracks get it with their first data.
        if (code == C_PREFETCH) m_bDeferredPrefetch = true;
        for (int i = 0; i < 8; ++i) h[i] = Word(head + 4 * i);
        if (h[0] != 4) {
            SND_fn_vDisplayError(SND_ERR_DAMAGED_FILE, "You have an old MultiTrack version. Rebuild your MultiTrack files!");
            return Fail();
        }
        // Word 3 is the id of the last chunk and word 4 the size of a chunk's header: three words
        // and one count per track, so 24 bytes for 3 tracks. Word 5 is the size of a chunk, word 7
        // that of the information block. Word 6 is a divisor further down, so zero must be ruled
        // out here.
        if (h[1] != n || h[2] <= 32 || h[3] == 0 || h[4] != 12 + 4 * n || h[5] == 0 || h[6] == 0 || h[7] == 0)
            return Fail();
        // The chunk must hold its header; the sizes table must fit its block.
        if (h[5] < h[4] || h[7] < 4 * n || h[7] > kMaxInfo || h[5] > kMaxRing) return Fail();
        // Remembered so that an attempt cut short at the information block does not take 32 more
        // bytes of the stream for a header.
        m_bHeaderRead = true;
    }
    m_Info.assign(h[7], 0);
    AudioRequest r{h[7], m_Info.data()};
    uint32_t got = 0;
    code = m_pInput->GetDataByte(&r, &got, this);
    if (code == C_NOT_READY) {
        m_bNotReady = true;
        return C_NOT_READY;
    }
    if (code == C_ERROR) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "Initialize : Problem getting data from source!");
        return C_ERROR;
    }
    if (got < h[7]) return Fail();
    if (code == C_PREFETCH) m_bDeferredPrefetch = true;
    m_InfoStart.assign(n, 0);
    m_InfoSize.assign(n, 0);
    // The block opens with one size per track and the data follow in track order. For 2 tracks
    // with sizes 10 and 20 the data start at 8 and 18, and the block must hold 38 bytes. The sum
    // is kept in 64 bits so that large sizes cannot wrap it past the check.
    uint64_t at = 4ull * n;
    for (uint32_t i = 0; i < n; ++i) {
        m_InfoSize[i] = Word(m_Info.data() + 4 * i);
        m_InfoStart[i] = static_cast<uint32_t>(std::min<uint64_t>(at, h[7]));
        at += m_InfoSize[i];
    }
    if (at > h[7]) return Fail();
    const uint32_t a = m_ulDecodeAhead, b = h[6];
    // Twice the quotient rounded up: 2500 over 1000 gives 4 + 2 = 6 slots. At least two are kept,
    // so that a track has a next slot to move to.
    uint64_t slots = 2ull * (a / b) + (a % b ? 2 : 0);
    slots = std::max<uint64_t>(slots, 2);
    if (slots * h[5] > kMaxRing) return Fail();
    m_ulSlotCount = static_cast<uint32_t>(slots);
    m_Ring.assign(static_cast<size_t>(slots) * h[5], 0);
    m_Spans.assign(m_ulSlotCount, std::vector<Span>(n));
    for (Track& t : m_Tracks) {
        t.ulSlot = 0;
        t.bFinished = false;
    }
    m_bInitialised = true;
    g_ulRetry = 0;
    return code;
}

// Lays the tracks' spans end to end after the chunk's header: with 2 tracks the header takes 20
// bytes, and counts of 100 and 50 give 20 to 120 and 120 to 170. Offsets are cut at the chunk
// size, so none points outside the slot even when the answer is false.
bool MultiTrackReader::SetOffsets(uint32_t slot) {
    const uint8_t* chunk = m_Ring.data() + static_cast<size_t>(slot) * m_aulHeader[5];
    uint64_t at = m_aulHeader[4];
    for (uint32_t t = 0; t < m_ulTracks; ++t) {
        uint32_t count = Word(chunk + 12 + 4 * t);
        Span& s = m_Spans[slot][t];
        s.ulStart = s.ulRead = static_cast<uint32_t>(std::min<uint64_t>(at, m_aulHeader[5]));
        at += count;
        s.ulEnd = static_cast<uint32_t>(std::min<uint64_t>(at, m_aulHeader[5]));
    }
    // The tracks' bytes must fit the chunk after its header.
    return at <= m_aulHeader[5];
}

// A track needs the slot when it has unread bytes there and is either on that chunk or still on an
// earlier one. Finished tracks and the reader that asks are left out.
bool MultiTrackReader::SlotStillNeeded(uint32_t slot, uint32_t reader) const {
    const uint32_t id = ChunkId(slot);
    for (uint32_t t = 0; t < m_ulTracks; ++t) {
        const Track& other = m_Tracks[t];
        const Span& span = m_Spans[slot][t];
        if (t == reader || other.bFinished) continue;
        if (other.ulSlot == slot && other.ulChunk == id && span.ulRead < span.ulEnd) return true;
        if (other.ulChunk < id && span.ulRead < span.ulEnd) return true;
    }
    return false;
}

int32_t MultiTrackReader::ReadChunk(uint32_t slot) {
    uint8_t* chunk = m_Ring.data() + static_cast<size_t>(slot) * m_aulHeader[5];
    AudioRequest r{m_aulHeader[5], chunk};
    uint32_t got = 0;
    int32_t code = m_pInput->GetDataByte(&r, &got, this);
    // The clear below subtracts this count, so it must not exceed the chunk size. The padding
    // keeps the rest of the slot's former chunk from passing for data of a short one.
    got = std::min(got, m_aulHeader[5]);
    if (code != C_NOT_READY && code != C_ERROR) std::memset(chunk + got, 0, m_aulHeader[5] - got);
    return code;
}

int32_t MultiTrackReader::GetDataByte(AudioRequest* request, uint32_t* delivered, AudioStage* key) {
    *delivered = 0;
    // A reader that failed answers -1 for good.
    if (m_bFailed) return C_ERROR;
    if (m_lState == 1 || m_lState == 2) return m_lState;
    if (!m_pInput) return C_ERROR;
    if (!m_bInitialised) {
        int32_t code = Initialise();
        if (code == C_ERROR || code == C_NOT_READY) return code;
    }
    uint32_t ti = 0;
    while (ti < m_ulTracks && (m_Tracks[ti].pKey != key || !key)) ++ti;
    if (ti == m_ulTracks) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "Problem associating tracks!");
        return C_ERROR;
    }
    // While one track waits for the source the others are held back too, so the interrupted read
    // is repeated by the track that began it before anything else is taken from the stream.
    if (m_bNotReady && m_lNotReadyTrack != -1 && m_lNotReadyTrack != static_cast<int32_t>(ti)) return C_NOT_READY;
    Track& track = m_Tracks[ti];
    auto* out = static_cast<uint8_t*>(request->pBuffer);
    const uint32_t n = request->ulCount;
    uint32_t done = 0;
    // What a "not ready" read gives back: this call's progress of the track.
    Track saved_track = track;
    std::vector<Span> saved_spans;
    for (auto& s : m_Spans) saved_spans.push_back(s[ti]);
    const uint32_t saved_delivered0 = m_ulDelivered0;
    bool prefetch = false;
    // Slots this call filled with a new chunk: the chunk stays read.
    std::vector<bool> refilled(m_Spans.size(), false);
    // The call reports no bytes, so chunk bytes it had already copied must be given again; the
    // track's slot, chunk id and offsets therefore go back. A prefetch notice met on the way is
    // kept for a later answer.
    auto not_ready = [&]() {
        track = saved_track;
        // The track's data in a slot refilled by this call is all still to
        // come; elsewhere its offsets go back to where the call began.
        for (size_t s = 0; s < m_Spans.size(); ++s) {
            if (refilled[s]) m_Spans[s][ti].ulRead = m_Spans[s][ti].ulStart;
            else m_Spans[s][ti] = saved_spans[s];
        }
        m_ulDelivered0 = saved_delivered0;
        m_bNotReady = true;
        m_lNotReadyTrack = static_cast<int32_t>(ti);
        *delivered = 0;
        if (prefetch) m_bDeferredPrefetch = true;
        return C_NOT_READY;
    };
    if (!track.bInfoDone) {
        // The information goes out first, over as many requests as it takes.
        uint32_t k = std::min(n, m_InfoSize[ti] - track.ulInfoSent);
        std::memcpy(out, m_Info.data() + m_InfoStart[ti] + track.ulInfoSent, k);
        track.ulInfoSent += k;
        done = k;
        if (track.ulInfoSent == m_InfoSize[ti]) track.bInfoDone = true;
        bool all = std::all_of(m_Tracks.begin(), m_Tracks.end(), [](const Track& t) { return t.bInfoDone; });
        if (all) {
            m_Info.clear();
            m_Info.shrink_to_fit();
        }
        if (done == n) {
            *delivered = done;
            return C_OK;
        }
    }
    int32_t last = C_OK;
    // Whichever track comes here first reads the first chunk for all of them.
    if (!m_bFirstChunk) {
        int32_t code = ReadChunk(0);
        if (code == C_ERROR) {
            SND_fn_vDisplayError(SND_ERR_WARNING, "First chunk : Problem getting data from source!");
            return C_ERROR;
        }
        if (code == C_NOT_READY) return not_ready();
        if (!SetOffsets(0)) return Fail();
        for (uint32_t t = 0; t < m_ulTracks; ++t) {
            m_Tracks[t].ulSlot = 0;
            m_Tracks[t].ulChunk = ChunkId(0);
        }
        m_bFirstChunk = true;
        // A later "not ready" in this call goes back to the first chunk, not
        // to before it.
        saved_track.ulSlot = 0;
        saved_track.ulChunk = ChunkId(0);
        refilled[0] = true;
        prefetch |= code == C_PREFETCH;
        // The source's end comes with the last chunk; a track ends only when
        // it has used up its part of it.
        last = code == C_END_OF_STREAM || code == C_PREFETCH ? C_OK : code;
        if (code == C_ENDED) m_lState = 2;
    }
    m_bNotReady = false;
    m_lNotReadyTrack = -1;
    const uint32_t last_id = m_aulHeader[3];
    if (track.ulChunk == last_id && track.bFinished) {
        *delivered = done;
        return C_END_OF_STREAM;
    }
    auto copy = [&](Span& s, uint32_t k) {
        std::memcpy(out + done, m_Ring.data() + static_cast<size_t>(track.ulSlot) * m_aulHeader[5] + s.ulRead, k);
        s.ulRead += k;
        done += k;
        if (ti == 0) m_ulDelivered0 += k;
    };
    while (done < n && m_lState != 2) {
        Span& s = m_Spans[track.ulSlot][ti];
        // A slot refilled under a track that had used up its chunk holds
        // nothing more for it.
        const bool stale = ChunkId(track.ulSlot) != track.ulChunk;
        uint32_t rest = stale ? 0 : s.ulEnd - s.ulRead, wanted = n - done;
        // A request may span chunks: with 1000 bytes wanted and 300 left, the 300 are copied and
        // the other 700 are sought in the next slot.
        if (rest < wanted) {
            copy(s, rest);
            uint32_t current = track.ulChunk;
            if (current != last_id) {
                uint32_t next = (track.ulSlot + 1) % m_ulSlotCount;
                // Ids are taken to rise along the stream, so one not above the current id marks a
                // slot still to be refilled. On chunk 5 with 4 in the next slot, this track reads
                // chunk 6 there; another track leaving chunk 5 then finds 6 in place and reads
                // nothing.
                if (ChunkId(next) <= current) {
                    // A track ahead of the others (one whose data has ended)
                    // waits rather than refill a slot whose chunk another
                    // track has still to read.
                    if (SlotStillNeeded(next, ti)) break;
                }
                // Moved only after the wait check, so a track that waits stays on its old slot and
                // tries the same step again at its next call.
                track.ulSlot = next;
                if (ChunkId(next) <= current) {

                    int32_t code = ReadChunk(next);
                    if (code == C_NOT_READY) return not_ready();
                    if (code == C_ERROR) {
                        SND_fn_vDisplayError(SND_ERR_WARNING, "GetDataByte : Problem getting data from source!");
                        last = C_ERROR;
                        break;
                    }
                    last = code == C_END_OF_STREAM ? C_OK : code;
                    prefetch |= code == C_PREFETCH;
                    const uint8_t* chunk = m_Ring.data() + static_cast<size_t>(next) * m_aulHeader[5];
                    char text[128];
                    if (Word(chunk + 8) != 3) {
                        std::snprintf(text, sizeof text,
                                      "Current chunk (ID = %d) is not valid, invalid data taken from source",
                                      static_cast<int32_t>(current));
                        SND_fn_vDisplayError(SND_ERR_WARNING, text);
                    }
                    uint32_t id = Word(chunk);
                    if (id == last_id && code != C_END_OF_STREAM)
                        SND_fn_vDisplayError(SND_ERR_WARNING,
                                             "Problem found with stream source, C_END_OF_STREAM never returned!!");
                    if (code == C_END_OF_STREAM && id != last_id)
                        SND_fn_vDisplayError(SND_ERR_WARNING,
                                             "Incoherency found with Last Chunk ID when getting C_END_OF_STREAM from "
                                             "source");
                    // A chunk whose counts overrun it fails the reader for good.
                    if (!SetOffsets(next)) {
                        *delivered = done;
                        return Fail();
                    }
                    refilled[next] = true;
                    if (code == C_ENDED) m_lState = 2;
                }
                track.ulChunk = ChunkId(next);
                Span& ns = m_Spans[track.ulSlot][ti];
                copy(ns, std::min(n - done, ns.ulEnd - ns.ulRead));
            }
        } else {
            copy(s, wanted);
        }
        Span& cs = m_Spans[track.ulSlot][ti];
        if (track.ulChunk == last_id && cs.ulRead == cs.ulEnd) {
            track.bFinished = true;
            // Tracks that finish early go on getting C_END_OF_STREAM; the last one ends the
            // reader, and calls after that answer with state 2.
            if (std::all_of(m_Tracks.begin(), m_Tracks.end(), [](const Track& t) { return t.bFinished; }))
                m_lState = 2;
            *delivered = done;
            return C_END_OF_STREAM;
        }
    }
    *delivered = done;
    if (prefetch) last = C_PREFETCH;
    // A notice put off earlier goes out with the first answer that would have been C_OK.
    if (last == C_OK && m_bDeferredPrefetch) {
        m_bDeferredPrefetch = false;
        return C_PREFETCH;
    }
    return last;
}

namespace snd {
// Lets the next reader start its initialisation on the first call, whatever count an earlier one
// left behind.
void ResetMultiTrackForTests() { g_ulRetry = 0; }
}  // namespace snd
