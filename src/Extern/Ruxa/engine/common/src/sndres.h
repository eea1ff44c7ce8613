#pragma once
// The in-memory resource records that the voices play: the record every
// resource kind shares, with the fields of samples (1), multitracks (13) and
// silences (15), and the sample data descriptor that sources copy when they
// open. Native records: the stored 128-byte form is the loaders' business.

#include <cstdint>

#include "sndtypes.h"

enum : uint32_t {
    SND_C_TYPE_SAMPLE = 1,
    SND_C_TYPE_MULTITRACK = 13,
    SND_C_TYPE_SILENCE = 15,
};

// Where a part's bytes are: a file of the sound packs (streamed) or memory.
struct SND_tdst_SampleDescriptor {
    uint32_t ulStreamed;
    char szFileName[40];
    const uint8_t* pData;  // a resource in memory: its bytes
    uint32_t ulOffset;     // of the data in the file
    uint32_t ulBufferSize; // stream buffer size in bytes
    uint32_t ulSize;       // data size in bytes
    uint32_t ulLength;     // in frames
};

// One track of a multitrack resource (20 bytes as the data area holds it).
struct SND_tdst_TrackRecord {
    uint32_t ulRate;
    uint16_t uwBits;
    uint16_t uwChannels;
    uint32_t ulDecoderType;
    SndReal rLevel;  // dB
    uint32_t ulLength;
};
static_assert(sizeof(SND_tdst_TrackRecord) == 20);

struct SND_tdst_SampleRes {
    uint32_t ulPanAllowed;
    uint32_t ulReverb;
    uint32_t ul3D;
    uint32_t ulLoop;
    uint32_t ulSoftware;
    uint32_t ulLoopStartBytes;  // the attack's length
    uint32_t ulLoopStartFrames;
    uint32_t ulRate;
    uint16_t uwBits;
    uint16_t uwChannels;
    SND_tdst_SampleDescriptor stDesc;
    uint32_t ulDecoderType;  // the encoding: 1 PCM, 2 ADPCM, 3 IMA-ADPCM
};

struct SND_tdst_MultiTrackRes {
    uint32_t ulChannelId;
    uint32_t ulTrackCount;
    uint32_t ulLoop;
    SND_tdst_SampleDescriptor stDesc;
    const SND_tdst_TrackRecord* pTracks;
    uint32_t ulTrackRecordCount;
};

struct SND_tdst_SilenceRes {
    SndReal rDuration;  // seconds
};

struct SND_tdst_BinRes {
    int32_t lId;
    uint32_t ulType;
    SndReal rVolume;  // the resource's own volume offset, dB
    uintptr_t ulLoaded;
    union {
        SND_tdst_SampleRes stSample;
        SND_tdst_MultiTrackRes stMulti;
        SND_tdst_SilenceRes stSilence;
    };
};

// The highest rate and the channel counts a voice accepts from a record; other
// values would reach a division or a frame size of the chains.
constexpr uint32_t SND_C_MAX_RATE = 192000;
inline bool SND_fn_bIsPlayableLayout(uint32_t rate, uint32_t channels) {
    return rate != 0 && rate <= SND_C_MAX_RATE && (channels == 1 || channels == 2);
}
