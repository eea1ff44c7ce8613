#pragma once
// Texture files of the archive: a body whose layout depends on the type and
// a 32-byte trailer (type, pixel format, size, flags, marks). TEX_LoadFile
// runs twice per texture: an information pass that fills sizes, depths and
// references, and a data pass that reads the pixels. Every size the file
// gives is checked against the body before anything is read or allocated;
// a refusal is the load's failure (0), like the format's own failures.
// Main thread, or the loader thread while the main thread waits.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

// 0 on failure. The record's options say what to do (TEX_C_Opt...). Buffers
// left in the record after a failure are freed by TEX_FreeFileBuffers.
int TEX_LoadFile(BIG_KEY key, TextureFileDesc* record);
// Information pass (reset the record, fill from the trailer and the header);
// with info_only set stop after the trailer (types 4, 5, 7, 9 and 10 and files
// without marks still run their reader).
int TEX_LoadFileInfo(BIG_KEY key, TextureFileDesc* record, bool info_only);
// Data pass over a record filled by the information pass.
int TEX_LoadFileData(BIG_KEY key, TextureFileDesc* record);

// A file of the archive for the texture readers, in the shared read buffer:
// by position normally, or the next stream file carrying the key as its first
// word in speed mode (the key word dropped). Null when the archive lacks the
// key or the stream ends first.
const uint8_t* TEX_ReadFile(BIG_KEY key, uint32_t* length);

// Width, height, depth, target depth and masks from the trailer's size and
// pixel-format code.
void TEX_SetFormatFromTrailer(TextureFileDesc* record);
// Frees the pixels and the second block and clears them.
void TEX_FreeFileBuffers(TextureFileDesc* record);

// Readers by type over the body (the file less its trailer). Each fills the
// header fields with the information option and reads pixels with the data
// option; 0 on failure.
// TGA: colour-mapped 8-bit and true-colour 16, 24 and 32-bit images, raw or
// run-length, after any image-ID field and colour map; BMP: uncompressed 8,
// 16 (1-5-5-5), 24 and 32-bit rows under any Windows information header,
// padding dropped. Whichever way a file runs, the pixels come bottom row
// first, left to right, as the usual files store them. Other forms (grey
// scale, other channel masks, compressed BMP rows, the OS/2 headers), and a
// data pass whose record disagrees with the header, fail rather than read
// the pixels as another picture.
int TEX_LoadTga(const uint8_t* body, uint32_t length, TextureFileDesc* record);
int TEX_LoadBmp(const uint8_t* body, uint32_t length, TextureFileDesc* record);
int TEX_LoadDescription(BIG_KEY key, const uint8_t* body, uint32_t length, TextureFileDesc* record);
int TEX_LoadProceduralFile(const uint8_t* body, uint32_t length, TextureFileDesc* record);
int TEX_LoadRaw(const uint8_t* body, uint32_t length, TextureFileDesc* record);
int TEX_LoadPalettedRef(const uint8_t* body, uint32_t length, TextureFileDesc* record);
// speed: the frames of a speed-mode stream (6 bytes each, no padding).
int TEX_LoadAnimated(const uint8_t* body, uint32_t length, TextureFileDesc* record, bool speed);
int TEX_LoadNative(const uint8_t* body, uint32_t length, TextureFileDesc* record);

// TGA run-length decoding of output_bytes bytes, a packet's pixel being as
// wide as the depth gives (1, 2, 3 or 4 bytes). Returns the source bytes used, or -1
// when the source ends before the image is full. A packet that would run past
// the image is cut there.
int64_t TEX_DecodeTgaRle(uint8_t depth, uint8_t* destination, uint64_t output_bytes, const uint8_t* source,
                         uint64_t source_bytes);

// The shared description of a type-4 file with that key (made from the body,
// or with the defaults when length is 0); its base texture gains a
// reference at every call.
TextureDescription* TEX_GetDescription(BIG_KEY key, const uint8_t* body, uint32_t length);
// Frees every shared description (at list close).
void TEX_FreeDescriptions();
// Drops a reference of a cached object of the material layer (8-bit count in
// its third byte, flags in its fourth, then its data block's engine address).
void TEX_ReleaseDescCache(uint32_t cached_object);

// Resolves a palettised texture (type 7, or type 10 of format 64 or 80) into
// its palette and raw-pixel textures; display_flags are texture-upload
// settings word 0 (palettes when all of 0x7000 are set). Returns the index of
// the texture whose pixels are loaded next, -1 for other textures.
int16_t TEX_ResolvePaletted(uint32_t display_flags, TextureFileDesc* record, int16_t index);

// Values A and B by type, as typed pointers.
TextureDescription* TEX_RecordDescription(const TextureFileDesc* record);
TEX_tdst_AnimFrame* TEX_RecordFrames(const TextureFileDesc* record);
// The description a description entry (flag TEX_C_Description) points to.
TextureDescription* TEX_EntryDescription(const TextureListEntry* entry);
void TEX_SetEntryDescription(TextureListEntry* entry, TextureDescription* description);

// Bytes of a native pixel block: the full image and the mip levels, at the
// bytes per texel of the format (see TEX_MipChainSize). 64-bit: callers check
// it against the body.
uint64_t TEX_NativeDataSize(uint32_t format, uint32_t width, uint32_t height, uint32_t mip_levels);
