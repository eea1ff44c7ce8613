#pragma once
// Records of the texture module: the entries of the global texture and
// palette lists, the working record of one texture file, the shared texture
// description and the frames of an animated texture. Indices are signed
// 16-bit numbers, -1 for none; an entry never moves, so its position is its
// index.

#include <cstdint>

#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABlist.h"

// ------------------------------------------------------------------ list entries

// TextureListEntry::uw_Flags
constexpr uint16_t TEX_C_Description = 0x20;  // palette and linked fields hold the description's address
constexpr uint16_t TEX_C_Paletted = 0x40;
constexpr uint16_t TEX_C_Animated = 0x80;
constexpr uint16_t TEX_C_OwnPalette = 0x100;  // made by TEX_DuplicateWithOwnPalette

// ul_State of texture and palette entries
constexpr uint32_t TEX_C_CountMask = 0x1FFFFFFFu;
constexpr uint32_t TEX_C_InUse = 0x20000000u;
constexpr uint32_t TEX_C_Marked = 0x40000000u;    // used by the world being prepared
constexpr uint32_t TEX_C_Uploaded = 0x80000000u;  // the display driver holds it

struct TextureListEntry {
    BIG_KEY ul_Key;
    // Palettised: the palette. True colour: the width as uploaded.
    int16_t w_Palette;
    // Palettised: the texture holding the raw pixels (itself for native
    // palettised textures). Animated: the current frame. True colour: the
    // height as uploaded.
    int16_t w_Linked;
    uint16_t uw_Flags;
    int16_t w_Index;    // own position, written when the entry is taken
    uint32_t ul_State;  // count (bits 0-28), in use, marked, uploaded
    uint32_t ul_Size;   // bytes uploaded, written by the world texture pass
};

// PaletteListEntry::uw_Flags
constexpr uint16_t TEX_C_Pal16 = 0x01;        // 16 colours, else 256
constexpr uint16_t TEX_C_PalAlpha = 0x02;     // the file carried alpha
constexpr uint16_t TEX_C_PalNoData = 0x04;    // the file had none of the known sizes
constexpr uint16_t TEX_C_PalRead = 0x08;
constexpr uint16_t TEX_C_PalKeep = 0x10;      // keep the colours after upload, free them with the entry
constexpr uint16_t TEX_C_PalLarge = 0x40;     // the larger block sizes of TEX_PaletteSize

struct PaletteListEntry {
    BIG_KEY ul_Key;
    uint32_t* pul_Colors;  // 16 or 256 colours of 32 bits, or none
    uint16_t uw_Flags;
    int16_t w_Index;
    uint32_t ul_State;
};

// ------------------------------------------------------------------ texture files

// Trailer types.
enum : uint8_t {
    TEX_C_Tga = 1,
    TEX_C_Bmp = 2,
    TEX_C_Jpeg = 3,
    TEX_C_Desc = 4,
    TEX_C_Procedural = 5,
    TEX_C_Raw = 6,
    TEX_C_PalettedRef = 7,
    TEX_C_AnimatedList = 9,
    TEX_C_Native = 10,
};

// Pixel-format codes (trailer byte 7).
enum : uint8_t {
    TEX_C_Fmt32 = 16,
    TEX_C_Fmt24 = 32,
    TEX_C_Fmt1555 = 48,
    TEX_C_Fmt4444 = 49,
    TEX_C_Fmt8 = 64,
    TEX_C_Fmt4 = 80,
    TEX_C_FmtDxt1 = 96,
    TEX_C_FmtDxt3 = 112,
    TEX_C_FmtDxt5 = 128,
};

// Trailer flags.
constexpr uint16_t TEX_C_FlagMipmaps = 0x08;
constexpr uint16_t TEX_C_FlagFont = 0x40;
constexpr uint16_t TEX_C_FlagKeepPalette = 0x100;
constexpr uint16_t TEX_C_FlagAlternative = 0x200;

// Trailer marks, in this order at trailer offsets 20, 24 and 28.
constexpr uint32_t TEX_C_Mark1 = 0xCAD01234u;
constexpr uint32_t TEX_C_Mark2 = 0x00FF00FFu;
constexpr uint32_t TEX_C_Mark3 = 0xC0DEC0DEu;
constexpr uint32_t TEX_C_TrailerSize = 32;

// TextureFileDesc::uw_Options
constexpr uint16_t TEX_C_OptInfo = 0x01;      // information pass: reset, fill from the trailer
constexpr uint16_t TEX_C_OptData = 0x02;      // data pass: read the pixels
constexpr uint16_t TEX_C_OptInfoOnly = 0x04;  // stop after the trailer
constexpr uint16_t TEX_C_OptNoUpload = 0x10;  // set and cleared by the world texture pass
constexpr uint16_t TEX_C_OptNoPixels = 0x20;  // procedural and animated: the upload makes an empty buffer

// Sides above this are refused by every reader.
constexpr uint32_t TEX_C_MaxSide = 4096;

// The working record of one texture through the world texture pass and the
// upload. Pixel blocks come from the main game allocator and are freed with
// TEX_FreeFileBuffers.
struct TextureFileDesc {
    uint16_t uw_Options;
    uint16_t uw_LoaderFlags;  // bit 4: the TGA or BMP trailer asks for mipmaps
    uint16_t uw_Width, uw_Height;
    uint16_t uw_TargetWidth, uw_TargetHeight;
    uint8_t uc_Depth;
    uint8_t uc_TargetDepth;
    uint8_t uc_ColorMapEntrySize;
    uint16_t uw_ColorMapLength;
    uint32_t ul_RedMask, ul_GreenMask, ul_BlueMask, ul_AlphaMask;
    uint8_t* puc_Pixels;
    uint8_t* puc_SecondBlock;  // native format 12
    // Places in the read buffer noted by the information pass; valid only
    // until the next archive read.
    const uint8_t* puc_ColorMapInFile;
    const uint8_t* puc_PixelsInFile;
    int32_t l_TrueColorKey;  // type 7: key of the true-colour stand-by, then its index
    int32_t l_RawKey;        // type 7: key of the raw pixels, then its index
    int32_t l_PaletteKey;    // types 7 and 10: key of the palette, then its index
    uint32_t ul_Resolution;  // 1, 2 or 5, plus 4 (see TEX_ResolvePaletted)
    uint32_t ul_Word0;
    uint16_t uw_Flags;
    uint8_t uc_Type;
    uint8_t uc_Format;
    uint16_t uw_TrailerWidth, uw_TrailerHeight;
    uint32_t ul_Word3;
    // Trailer word 4 and the marks, then per type (addresses are engine
    // addresses; see the accessors in TEXfile.h):
    //   description: A its TextureDescription;
    //   procedural: A kind, B the kind's state, C procedural flags;
    //   palettised reference: A raw index, B palette index, C true-colour index;
    //   animated: A frame count, B the frame array, C animation flags.
    uint32_t ul_ValueA, ul_ValueB, ul_ValueC;
    uint32_t ul_Mark3;
    uint8_t uc_MipLevels;  // native: levels below the full image
    // Bytes held at puc_Pixels and puc_SecondBlock; every conversion stays
    // inside them.
    uint32_t ul_PixelBytes;
    uint32_t ul_SecondBlockBytes;
};

// Native formats with a fixed palette key.
constexpr BIG_KEY TEX_C_NativePalette3 = 0x24001BFEu;
constexpr BIG_KEY TEX_C_NativePalette4 = 0x24001BFFu;
constexpr BIG_KEY TEX_C_NativePalette8 = 0x24002029u;
constexpr BIG_KEY TEX_C_NativePalette9 = 0x2400202Bu;
constexpr BIG_KEY TEX_C_NativePalette10 = 0x24002028u;
constexpr BIG_KEY TEX_C_NativePalette11 = 0x2400202Au;

// The 64-byte description of a texture (type-4 body), shared by file key.
struct TextureDescription {
    uint32_t ul_Word0;  // 0xC0DE1999 by default
    uint32_t ul_Word1;  // 0xC0DE2000 by default
    BIG_KEY ul_BaseKey;
    uint16_t uw_Word12;
    int16_t w_BaseIndex;        // list index of the base texture, set on loading
    uint32_t aul_Params[8];     // offsets 16-44, read by the material layer
    uint32_t ul_CachedObject;   // engine address of a cached object, cleared on loading
    uint32_t aul_Params2[3];    // offsets 52-60
};
static_assert(sizeof(TextureDescription) == 64);

// One frame of an animated texture.
struct TEX_tdst_AnimFrame {
    BIG_KEY ul_Key;
    int16_t w_Duration;  // ticks of 1/60 s
    int16_t w_Index;     // -1 until the world texture pass references it
};
