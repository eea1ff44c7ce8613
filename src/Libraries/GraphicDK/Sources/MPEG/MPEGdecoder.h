#pragma once
// MPEG-1 and MPEG-2 video for video textures. libmpeg2 decodes the video
// (its sequence values and its pictures in display order); around it this
// module supplies the input in 2048-byte pieces, the program-stream system
// layer (packs and packets, only video stream 0xE0 is passed on), the
// restart at the end of the stream, and the output stage that dithers each
// picture through a 224-colour table into 32-bit texture pixels. Main thread
// only; one decoder per input record.

#include <cstdint>

struct MpegDecoder;

// MpegDecoderInput::ul_Options
constexpr uint32_t MPEG_C_BottomUp = 0x400;  // the picture's first row goes to the buffer's last
constexpr uint32_t MPEG_C_SwapRB = 0x800;    // red and blue exchanged
constexpr uint32_t MPEG_C_BufferSize = 2048;

struct MpegDecoderInput {
    uint32_t ul_Options;
    uint32_t ul_CodedWidth, ul_CodedHeight;  // macroblock-aligned size, set by the start
    uint32_t ul_PictureCount;                // next-picture requests since the start
    // Fills a buffer of 2048 bytes; the count (0 at the end).
    uint32_t (*pfn_Read)(uint8_t* buffer);
    // Returns the stream to its first byte.
    void (*pfn_Rewind)();
    uint32_t* pul_FramePixels;  // the last stored picture, coded size; null until one is stored
    MpegDecoder* pst_Decoder;   // the decoder working on this input
};

// Starts a decoder on the input: rewinds it, tells an elementary video
// stream (first start code 0x1B3) from a program stream (0x1BA or 0x1E0),
// reads the headers up to the first picture and sets up the sequence. False
// (and no decoder) for a transport stream, any other first start code, or a
// stream without a sequence header.
bool MPEG_InitDecoder(MpegDecoderInput* input);
// One picture: 1 when the stream had ended and the decoder started again
// instead (no picture stored), 0 otherwise; -1 when the stream turned out
// undecodable (the decoder is closed). An interlaced frame takes two
// requests: the first shows its first field, the second its second field.
int32_t MPEG_DecodeNextPicture(MpegDecoderInput* input);
// Frees the decoder with its output buffers; nothing without one.
void MPEG_CloseDecoder(MpegDecoderInput* input);

// Reads 2048 bytes through the input; when fewer come, the rest is zero up
// to the next multiple of 4 and then sequence end codes (00 00 01 B7), so
// that the end of the data ends the sequence. Returns the count read.
uint32_t MPEG_FillBuffer(MpegDecoderInput* input, uint8_t* buffer);

// ------------------------------------------------------------------ output stage

// The colour-table entry of a sample triple at a picture position.
uint32_t MPEG_DitherIndex(uint32_t y, uint32_t cb, uint32_t cr, uint32_t row, uint32_t column);
// The 256-entry colour table for a matrix_coefficients value and the options.
void MPEG_InitDither(uint32_t* table, uint32_t matrix_coefficients, uint32_t options);
// The matrix_coefficients value the decoder's stream gave (5 without a
// sequence display extension); 0 without a decoder.
uint32_t MPEG_MatrixCoefficients(const MpegDecoderInput* input);
