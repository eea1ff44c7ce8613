#pragma once
// From a read texture file to the display driver: target sizes and depths,
// the texture memory plan, palette files, and the upload of one texture
// (TEX_UploadTexture, driver slots 15 and 16). Pixel blocks come from the
// main game allocator. Main thread, or the loader thread while the main
// thread waits.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

struct DisplayRecord;

// Texture-upload settings word 0 (capabilities of the display).
constexpr uint32_t TEX_C_DspPow2 = 0x4;
constexpr uint32_t TEX_C_DspMipmaps = 0x8;
constexpr uint32_t TEX_C_Dsp24 = 0x200;
constexpr uint32_t TEX_C_Dsp16 = 0x400;
constexpr uint32_t TEX_C_DspPalettes = 0x7000;  // all three bits
constexpr uint32_t TEX_C_DspSwap = 0x100000;
constexpr uint32_t TEX_C_DspAlternative = 0x200000;
constexpr uint32_t TEX_C_DspKeepPalettes = 0x800000;
// What the renderer's display sets.
constexpr uint32_t TEX_C_DspRenderer = 0x0090710D;

// Bytes of the uploaded textures, summed by the world texture pass.
extern uint32_t TEX_gul_TextureMemory;

// Reads the palette file of the entry's key into a new block of 32-bit
// colours (16 or 256) chosen by the file's length: 48 and 768 bytes without
// alpha (alpha 255), 64 or 256 and 1024 or 2176 with it (the first 64 or 1024
// bytes); any other length, or a key the archive lacks, only sets flag 0x04.
// exchange: the first and third bytes of every colour are exchanged. Every
// read also sets flags 0x08 and 0x10. True when colours were read.
bool TEX_LoadPalette(PaletteListEntry* palette, bool exchange);

// Target size and depth of one texture on a display with these flags: the
// record's own, with 32 bits for 24-bit textures without 0x200, 16-bit ones
// without 0x400 and 8- or 4-bit ones of type 7.
void TEX_PlanTarget(uint32_t display_flags, TextureFileDesc* record);
// The memory plan of one set (0 main, 1 alternative) over the textures in
// use; records are indexed by texture index (count of them). settings are
// the display's ten texture-upload words: word 0 the flags, then set 0
// budget, remaining, used and set 1 budget, used, remaining.
void TEX_PlanTextureMemory(uint32_t* settings, TextureFileDesc* records, int32_t count, int set);
// Target depth x width x height / 8, plus the mip chain with trailer flag 0x08.
uint32_t TEX_TextureMemorySize(const TextureFileDesc* record);
// Bytes of the levels below the full image: each level halves each side
// above 8, then adds side x side x bytes per texel (truncated running total).
uint32_t TEX_MipChainSize(uint32_t width, uint32_t height, float bytes_per_texel, uint32_t levels);
// The smallest power of two not below n, at most 2 to the 30th.
uint32_t TEX_NextPowerOfTwo(uint32_t n);

// Steps of the upload before the driver: an empty buffer for textures
// without pixels, the data pass (not for type 7, whose pixels the world
// texture pass prepared), the target size (power-of-two conversion or
// resampling), 24 to 32 bits, the colour order, the uploaded size in the
// entry (not for types 7 and 10), the mip flag. False when nothing is to be
// uploaded (the data pass failed); the record's buffers then stay for
// TEX_FreeFileBuffers.
bool TEX_PrepareUpload(uint32_t display_flags, TextureListEntry* entry, TextureFileDesc* record);
// One texture's upload: TEX_PrepareUpload, then driver slot 16 when the
// texture belongs to the alternative set of a display that has one, else (or
// when slot 16 declines) slot 15, TEX_MarkUploaded and the buffers freed.
void TEX_UploadTexture(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* record, int16_t index);

// The palette expansion of a raw-with-palette texture: the record gets
// width x height 32-bit pixels (its own width and height) from the raw
// record's 8- or 4-bit pixels through the palette's colours (Swap forms with
// swap), and depth 32. False, with the record left without pixels, when the
// palette has no colours or the raw pixels are missing, too few, or of another
// depth. Indices beyond the palette's colours give colour 0.
bool TEX_ExpandPaletted(TextureFileDesc* record, const TextureFileDesc* raw, const PaletteListEntry* palette,
                        bool swap);
