#pragma once
// The in-memory resource records that the voices play: the record every
// resource kind shares, with the fields of samples (1), multitracks (13) and
// silences (15), and the sample data descriptor that sources copy when they
// open. Native records: the stored 128-byte form is the loaders' business.

#include <cstdint>

#include "sndtypes.h"

struct DSBufferPair;
struct SND_tdst_VoicePriorityManager;

enum : uint32_t {
    SND_C_TYPE_SAMPLE = 1,
    SND_C_TYPE_SEQUENCE = 4,
    SND_C_TYPE_SWITCH = 8,
    SND_C_TYPE_RANDOM = 10,
    SND_C_TYPE_THEME = 12,
    SND_C_TYPE_MULTITRACK = 13,
    SND_C_TYPE_MULTILAYER = 14,
    SND_C_TYPE_SILENCE = 15,
};

// The stored form of a resource in maps and bank files: +0 its editor id,
// +4 its type, +20 its volume offset; the rest belongs to the type. Its words
// are read by byte offset (SND_fn_ulStoredWord).
struct SND_tdst_StoredRes {
    uint8_t aucBytes[128];
};
static_assert(sizeof(SND_tdst_StoredRes) == 128);
constexpr uint32_t SND_C_STORED_RES_SIZE = sizeof(SND_tdst_StoredRes);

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
    // A hardware sample: its data, its preallocated buffer pairs, its
    // instance limit (-1 none) and, when limited, its own voice manager.
    const uint8_t* pHardData;
    DSBufferPair** ppPairs;
    uint32_t ulPairCount;
    int32_t lInstanceLimit;
    SND_tdst_VoicePriorityManager* pOwnManager;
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

// Composite records. Their tables stay in the data area they came with; the
// resource ids in them are replaced, in place, by the 32-bit engine addresses
// of the resource records (0 for none).
struct SND_tdst_SequenceRes {
    uint32_t ulLoopEnabled;
    uint32_t ulLoopStart;
    uint32_t ulLoopEnd;
    uint32_t ulLoopCount;  // 0: for ever
    uint32_t ulToPlay;
    SndReal rLength;
    uint32_t ulUnread;
    uint32_t* pElements;  // one word each
    uint32_t ulCount;
};

struct SND_tdst_SwitchRes {
    uint32_t* pElements;  // {resource, key}
    uint32_t ulCount;
    uint32_t ulCount2;
    uint32_t ulSlot;
    uint32_t ulDefaultKey;  // -1: none
    uint32_t ulDynamic;
};

struct SND_tdst_RandomRes {
    uint32_t ulCount;
    SndReal rSilenceWeight;
    uint32_t ulSilenceTwice;
    int32_t lCurrent;  // -2 none yet, -1 silence
    int32_t lLast;
    uint32_t* pElements;  // {resource, weight, repeat allowed}
    uint32_t ulCount2;
};

struct SND_tdst_ThemeRes {
    uint32_t ulOne;
    uint32_t ulLoopIndex;
    uint32_t ulPartCount;
    uint32_t* pEnding;  // a part entry, or null
    uint32_t ulNoLoop;
    SndReal rLength;
    uint32_t ulUnread;
    uint32_t ulTrackMask;
    uint32_t ulTransitionMode;
    SndReal rFadeIn;
    uint32_t ulFadeInCurve;
    SndReal rFadeOut;
    uint32_t ulFadeOutCurve;
    uint32_t ulImmediateFade;
    uint32_t* pParts;  // {resource, group, group end, repeat count, unread}
    uint32_t ulPartCount2;
};

struct SND_tdst_MultiLayerRes {
    uint32_t* pLayers;  // 7 words each
    uint32_t ulCount;
    uint32_t ulCount2;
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
        SND_tdst_SequenceRes stSequence;
        SND_tdst_SwitchRes stSwitch;
        SND_tdst_RandomRes stRandom;
        SND_tdst_ThemeRes stTheme;
        SND_tdst_MultiLayerRes stMultiLayer;
    };
};

// The highest rate and the channel counts a voice accepts from a record; other
// values would reach a division or a frame size of the chains.
constexpr uint32_t SND_C_MAX_RATE = 192000;
inline bool SND_fn_bIsPlayableLayout(uint32_t rate, uint32_t channels) {
    return rate != 0 && rate <= SND_C_MAX_RATE && (channels == 1 || channels == 2);
}

// ---------------------------------------------------------------- resources
// Loading by type, the 256 voice slots and the resource type table. Callers
// hold the sound lock; the handlers take the tool lock themselves.

struct SND_tdst_SoundParams;

// Bytes with their size: a data area or a sub-block. Every offset a stored
// record gives into one is checked against the size.
struct SND_tdst_DataSpan {
    uint8_t* pData;
    uint32_t ulSize;
};

// A voice handle is the address of its slot; -1 none.
using SND_tdhVoice = intptr_t;
constexpr SND_tdhVoice SND_C_NO_VOICE = -1;
constexpr uint32_t SND_C_VOICE_SLOTS = 256;

struct SND_tdst_VoiceSlot {
    uint32_t ulFree;
    uint32_t ulActive;
    uint32_t ulStart;
    uint32_t ulKind;  // 0 voice, 1 transition voice
    uint32_t ulStamp;
    intptr_t hVoice;  // the type module's handle, -1 none
    SND_tdst_BinRes* pResource;
    uint32_t ulPaused;
};

// The six operations of a type on the type module's voice handle.
struct SND_tdst_ResTypeHandlers {
    void (*pfn_vPause)(intptr_t voice);
    void (*pfn_vResume)(intptr_t voice);
    int32_t (*pfn_lUpdate)(intptr_t voice, const SND_tdst_SoundParams* params, const void* extra);  // 0: ended
    void (*pfn_vStop)(intptr_t voice);
    SndReal (*pfn_rValue)(intptr_t voice);
    int32_t (*pfn_bPlaying)(intptr_t voice);  // 0: ended
};

// A little-endian word of a stored record or table.
inline uint32_t SND_fn_ulStoredWord(const uint8_t* p, uint32_t offset) {
    return uint32_t{p[offset]} | uint32_t{p[offset + 1]} << 8 | uint32_t{p[offset + 2]} << 16 |
           uint32_t{p[offset + 3]} << 24;
}
inline uint32_t SND_fn_ulStoredWord(const SND_tdst_StoredRes* r, uint32_t offset) {
    return SND_fn_ulStoredWord(r->aucBytes, offset);
}

int32_t SND_fn_lInitSoundManager(const void* start_record);
void SND_fn_vDesInitSoundManager();
bool SND_fn_bSoundManagerInitialised();
void SND_fn_vSetDefaultRollOffAll(const struct SND_tdst_RollOff* roll_off);
void SND_fn_vSetDopplerFactorAll(SndReal factor);

// A load handle, or -1.
intptr_t SND_fn_pStartResourceLoad(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan block,
                                   SND_tdst_DataSpan area);
// 3 loaded, 2 still running, other values failed.
int32_t SND_fn_lPollResourceLoad(intptr_t handle);
bool SND_fn_bLoadResource(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan block,
                          SND_tdst_DataSpan area);
void SND_fn_vUnLoadResBinarySnd(SND_tdst_BinRes* record);
void SND_fn_vStopBeforeUnLoadResSnd(SND_tdst_BinRes* record);

SND_tdhVoice SND_fn_hPlayResourceByType(SND_tdst_BinRes* record, intptr_t argument1,
                                        const SND_tdst_SoundParams* params, intptr_t argument3,
                                        const void* argument4);
SND_tdhVoice SND_fn_hPlayTransitionVoice(SND_tdst_BinRes* record, SND_tdst_BinRes* next,
                                         const SND_tdst_SoundParams* params, intptr_t argument1, intptr_t argument2);
int32_t SetNextTransition(SND_tdhVoice voice, SND_tdst_BinRes* next);
int32_t SND_fn_pStepTransition(SND_tdhVoice voice, const SND_tdst_SoundParams* params);
void SND_fn_vStopTransition(SND_tdhVoice voice);
void SND_fn_vPauseTransition(SND_tdhVoice voice);
void SND_fn_vResumeTransition(SND_tdhVoice voice);
SndReal SND_fn_lGetTransitionValue(SND_tdhVoice voice);

int32_t SND_fn_lUpdateVoice(SND_tdhVoice voice, const SND_tdst_SoundParams* params, const void* extra);
int32_t SND_fn_bIsVoiceStillPlaying(SND_tdhVoice voice);
void SND_fn_vStopVoice(SND_tdhVoice voice);
void SND_fn_vPauseVoice(SND_tdhVoice voice);
void SND_fn_vResumeVoice(SND_tdhVoice voice);
SndReal SND_fn_lGetVoiceValue(SND_tdhVoice voice);

int32_t SND_fn_lGetResourceLoopKind(const SND_tdst_BinRes* record);
void SND_fn_vGetResourceFlags(const SND_tdst_BinRes* record, uint32_t* flags);
SndReal SND_fn_lGetResourceLength(const SND_tdst_BinRes* record);
uint16_t SND_fn_uwGetResourceWidth(const SND_tdst_BinRes* record);
bool SND_fn_bIsResourceStreamed(const SND_tdst_StoredRes* stored);
uintptr_t SND_fn_pGetResourceData(const SND_tdst_BinRes* record);

// ---------------------------------------------------------------- sub-blocks

bool SND_fn_bSubBlockIsData(int32_t kind);
void* SND_fn_pAllocSubBlock(uint32_t size, const void* header, int32_t kind);
void SND_fn_vFreeSubBlock(void* memory, int32_t kind);
uint32_t SND_fn_ulReadSubBlock(intptr_t file, uint32_t count, void* memory, int32_t kind);
// The kind of the sub-block that holds a stored sample's or multitrack's data,
// -2 for none.
int32_t SND_fn_lGetStreamMode(const SND_tdst_StoredRes* stored);
// A transfer handle, or null.
void* SND_fn_pCreateTransfer(const void* source, void* destination, uint32_t size, int32_t kind);
// 3 done, 2 running, 0 or 1 ended otherwise.
int32_t SND_fn_lPollTransfer(void* transfer);

namespace snd {
// The slots as they stand (tests).
const SND_tdst_VoiceSlot* VoiceSlots();
void ResetResourcesForTests();
}  // namespace snd
