#pragma once
// Video textures: procedural kind 3, whose pixels are the pictures of an
// MPEG-1 or MPEG-2 video file of the archive, one picture per frame step,
// looping at the end. Main thread only.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/MPEG/MPEGdecoder.h"

struct ProceduralTexture;

struct VideoTextureState {
    uint32_t ul_VideoKey;       // -1 when the kind data was missing or did not match
    int32_t l_Position;         // archive position of the video file; -1: no stream
    uint32_t ul_ReadPosition;   // next archive offset to read
    uint32_t ul_EndPosition;    // just past the file's data
    MpegDecoderInput st_Input;
};

// The video texture whose stream the decoder's read and rewind take.
extern VideoTextureState* TEX_gpst_CurrentVideo;

// Kind data: length word (equal to the length given), the video file's key.
// A stream that cannot be decoded leaves the texture without one (its update
// reports no change) and names its key on the debugger output.
void* TEX_VideoCreate(const uint8_t* data, uint32_t length, uint16_t width, uint16_t height);
uint32_t TEX_VideoRead(uint8_t* buffer);
void TEX_VideoRewind();
// Decodes the next picture and scales it into the texture's pixels; 0 for
// a texture without a stream.
int32_t TEX_VideoUpdate(ProceduralTexture* texture);
void TEX_VideoDestroy(ProceduralTexture* texture);
