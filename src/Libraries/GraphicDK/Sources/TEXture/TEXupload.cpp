/*
 * Works out what each texture costs on the display and turns a read file record into pixels the
 * driver can take. The TextureFileDesc carries everything between the steps: TEX_PlanTarget writes
 * its target size and depth, which the memory plan counts and TEX_PrepareUpload later converts to,
 * so planning has to come before uploading. TEX_UploadTexture runs the preparation and hands the
 * record to the driver. Type 7 textures skip the data pass there, so their pixels must already be
 * in the record; TEX_ExpandPaletted makes such pixels from raw indices and the colours
 * TEX_LoadPalette read.
 */
#include "Libraries/GraphicDK/Sources/TEXture/TEXupload.h"

#include <algorithm>
#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXconvert.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"

uint32_t TEX_gul_TextureMemory = 0;

namespace {

uint32_t* NewColors(uint32_t count) {
    return static_cast<uint32_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), count * 4));
}

// The product is formed in 64 bits because two 16-bit sides times a depth of 32 can pass 32 bits.
// Dividing last keeps depths below a byte exact: 8 x 8 at 4 bits gives 32 bytes.
uint64_t ImageBytes(uint32_t w, uint32_t h, uint32_t depth) { return uint64_t{w} * h * depth / 8; }

}  // namespace

bool TEX_LoadPalette(PaletteListEntry* palette, bool exchange) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // The old colours go before the read, so a palette whose file is missing or of unknown length
    // ends with none rather than stale ones.
    FreeToOwner(palette->pul_Colors);
    palette->pul_Colors = nullptr;
    uint32_t count = 0, each = 0;
    uint16_t flags = 0;
    data = TEX_ReadFile(palette->ul_Key, &length);
    if (data) {
        switch (length) {
            case 48: count = 16; each = 3; flags = TEX_C_Pal16; break;
            case 64: case 256: count = 16; each = 4; flags = TEX_C_Pal16 | TEX_C_PalAlpha; break;
            case 768: count = 256; each = 3; break;
            case 1024: case 2176: count = 256; each = 4; flags = TEX_C_PalAlpha; break;
            default: break;
        }
    }
    // Only the three flags that the file's length decides are reset; the others keep their earlier
    // values.
    palette->uw_Flags &= ~(TEX_C_Pal16 | TEX_C_PalAlpha | TEX_C_PalNoData);
    if (!count) {
        palette->uw_Flags |= TEX_C_PalNoData;
        return false;
    }
    uint32_t* colors = NewColors(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* c = data + i * each;
        // With exchange, a three-byte colour 10, 20, 30 is stored as 30, 20, 10, 255; the alpha
        // byte never moves.
        uint8_t b[4] = {c[0], c[1], c[2], each == 4 ? c[3] : uint8_t{255}};
        if (exchange) std::swap(b[0], b[2]);
        std::memcpy(&colors[i], b, 4);
    }
    palette->pul_Colors = colors;
    palette->uw_Flags |= flags | TEX_C_PalRead | TEX_C_PalKeep;
    return true;
}

void TEX_PlanTarget(uint32_t flags, TextureFileDesc* r) {
    r->uw_TargetWidth = r->uw_Width;
    r->uw_TargetHeight = r->uw_Height;
    r->uc_TargetDepth = r->uc_Depth;
    if ((r->uc_Depth == 24 && !(flags & TEX_C_Dsp24)) || (r->uc_Depth == 16 && !(flags & TEX_C_Dsp16)) ||
        ((r->uc_Depth == 8 || r->uc_Depth == 4) && r->uc_Type == TEX_C_PalettedRef)) {
        r->uc_TargetDepth = 32;
    }
}

void TEX_PlanTextureMemory(uint32_t* settings, TextureFileDesc* records, int32_t count, int set) {
    const uint32_t flags = settings[0];
    // A reference into the settings, so the sum builds up directly in the display's own word.
    uint32_t& used = set == 0 ? settings[4] : settings[6];
    used = 0;
    int16_t cursor;
    TEX_ResetCursor(&cursor);
    while (TextureListEntry* e = TEX_NextTexture(&cursor)) {
        // An entry's index is also its place in the records array, so textures beyond count have
        // no record to plan.
        if (e->w_Index < 0 || e->w_Index >= count) continue;
        TextureFileDesc* r = &records[e->w_Index];
        if (r->uw_Options & TEX_C_OptNoUpload) continue;
        // A texture flagged for the alternative set counts in set 0 when the display has no such
        // set, so it belongs to exactly one of the two.
        const int belongs = (r->uw_Flags & TEX_C_FlagAlternative) && (flags & TEX_C_DspAlternative) ? 1 : 0;
        if (belongs != set) continue;
        // Besides giving the size to sum, this leaves the target fields in the record for
        // TEX_PrepareUpload.
        TEX_PlanTarget(flags, r);
        used += TEX_TextureMemorySize(r);
    }
    if (set == 0) settings[3] = settings[2] - used;
    else settings[7] = settings[5] - used;
}

uint32_t TEX_TextureMemorySize(const TextureFileDesc* r) {
    uint64_t c = ImageBytes(r->uw_TargetWidth, r->uw_TargetHeight, r->uc_TargetDepth);
    uint64_t total = c;
    if (r->uw_Flags & TEX_C_FlagMipmaps) {
        uint32_t m = std::min(r->uw_TargetWidth, r->uw_TargetHeight);
        // While both sides can halve, each level takes a quarter of the bytes; after that only the
        // longer side shrinks, so each level takes half. For 64 x 16 at 32 bits: 4096 + 1024 + 256
        // + 64 + 16, then 8 + 4, in all 5468.
        while (m >= 2) {
            c /= 4;
            total += c;
            m /= 2;
        }
        while (c > 4) {
            c /= 2;
            total += c;
        }
    }
    return static_cast<uint32_t>(total);
}

uint32_t TEX_MipChainSize(uint32_t width, uint32_t height, float bytes_per_texel, uint32_t levels) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        // Sides stop shrinking once they are 8 or less. Three levels below 32 x 16 at one byte per
        // texel are 16 x 8, 8 x 8 and 8 x 8, in all 256 bytes.
        if (width > 8) width /= 2;
        if (height > 8) height /= 2;
        total = static_cast<uint32_t>(static_cast<double>(total) +
                                      static_cast<double>(width) * height * static_cast<double>(bytes_per_texel));
    }
    return total;
}

// 0 and 1 give 1, and 5 gives 8. Without the limit in the loop, a very large n would shift p to
// zero and the loop would not end.
uint32_t TEX_NextPowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < (1u << 30)) p <<= 1;
    return p;
}

bool TEX_PrepareUpload(uint32_t flags, TextureListEntry* entry, TextureFileDesc* r) {
    if (r->uw_Options & TEX_C_OptNoPixels) {
        TEX_FreeFileBuffers(r);
        const uint64_t bytes = ImageBytes(r->uw_TargetWidth, r->uw_TargetHeight, r->uc_TargetDepth);
        if (bytes) {
            r->puc_Pixels = static_cast<uint8_t*>(
                zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(bytes)));
            std::memset(r->puc_Pixels, 0, static_cast<size_t>(bytes));
            r->ul_PixelBytes = static_cast<uint32_t>(bytes);
        }
    } else {
        if (r->uc_Type != TEX_C_PalettedRef && !TEX_LoadFileData(entry->ul_Key, r)) return false;
        if (r->uw_Width != r->uw_TargetWidth || r->uw_Height != r->uw_TargetHeight) {
            if (!((flags & TEX_C_DspPow2) && TEX_ConvertPixels(r))) {
                // The copy inherits formats, masks and flags but must drop the block pointers, or
                // freeing the source record below would also free blocks the copy still names.
                TextureFileDesc copy = *r;
                copy.puc_Pixels = nullptr;
                copy.puc_SecondBlock = nullptr;
                copy.ul_PixelBytes = copy.ul_SecondBlockBytes = 0;
                copy.uw_Width = r->uw_TargetWidth;
                copy.uw_Height = r->uw_TargetHeight;
                // Sized for the deeper of the two depths so that the later widening fits in place:
                // a 100 x 100 image going from 24 to 32 bits gets 40000 bytes, not 30000.
                const uint64_t bytes = ImageBytes(copy.uw_Width, copy.uw_Height,
                                                  std::max(r->uc_TargetDepth, r->uc_Depth));
                if (bytes) {
                    copy.puc_Pixels = static_cast<uint8_t*>(
                        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(bytes)));
                    copy.ul_PixelBytes = static_cast<uint32_t>(bytes);
                }
                TEX_Resample(r, &copy);
                TEX_FreeFileBuffers(r);
                *r = copy;
            }
        }
        const uint64_t pixels = uint64_t{r->uw_Width} * r->uw_Height;
        if (r->uc_Depth == 24 && r->uc_TargetDepth == 32) {
            // Widened in place: the buffer was made for the target depth.
            if (r->puc_Pixels && pixels * 4 <= r->ul_PixelBytes) {
                if (flags & TEX_C_DspSwap) TEX_Expand24To32Swap(r->puc_Pixels, r->puc_Pixels, static_cast<uint32_t>(pixels));
                else TEX_Expand24To32(r->puc_Pixels, r->puc_Pixels, static_cast<uint32_t>(pixels));
                // Depth and alpha mask change only when the widening ran; with too small a buffer
                // the record keeps describing 24-bit pixels.
                r->uc_Depth = 32;
                r->ul_AlphaMask = 0xFF000000u;
            }
        } else if (r->uc_Depth == 32 && r->uc_TargetDepth == 32 && (flags & TEX_C_DspSwap)) {
            if (r->puc_Pixels && pixels * 4 <= r->ul_PixelBytes) TEX_SwapRedBlue32(r->puc_Pixels, static_cast<uint32_t>(pixels));
        }
    }
    // For these two types the entry's fields hold the palette and raw texture indices, which a
    // size would overwrite.
    if (r->uc_Type != TEX_C_PalettedRef && r->uc_Type != TEX_C_Native) {
        entry->w_Palette = static_cast<int16_t>(r->uw_TargetWidth);
        entry->w_Linked = static_cast<int16_t>(r->uw_TargetHeight);
    }
    if (!(flags & TEX_C_DspMipmaps)) r->uw_Flags &= ~TEX_C_FlagMipmaps;
    return true;
}

void TEX_UploadTexture(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* r, int16_t index) {
    if (!display) return;
    const uint32_t flags = display->aul_UploadSettings[0];
    if (!TEX_PrepareUpload(flags, entry, r)) return;
    // The alternative slot is asked only if both the texture and the display have the flag. A
    // non-zero answer ends the upload here, without the mark or the free below; zero falls through
    // to the ordinary slot with the same prepared record.
    if ((r->uw_Flags & TEX_C_FlagAlternative) && (flags & TEX_C_DspAlternative) &&
        display->st_Driver.pfn_TextureCreateAlt(display, entry, r, index)) {
        return;
    }
    display->st_Driver.pfn_TextureCreate(display, entry, r, index);
    TEX_MarkUploaded(index);
    TEX_FreeFileBuffers(r);
}

bool TEX_ExpandPaletted(TextureFileDesc* r, const TextureFileDesc* raw, const PaletteListEntry* palette, bool swap) {
    if (!palette || !palette->pul_Colors || (palette->uw_Flags & TEX_C_PalNoData)) return false;
    if (!raw || !raw->puc_Pixels) return false;
    const uint64_t pixels = uint64_t{r->uw_Width} * r->uw_Height;
    // With both sides at most 4096, the output is at most 67108864 bytes, so the narrowing casts
    // below lose nothing.
    if (pixels == 0 || r->uw_Width > TEX_C_MaxSide || r->uw_Height > TEX_C_MaxSide) return false;
    if (raw->uc_Depth == 8) {
        if (pixels > raw->ul_PixelBytes) return false;
    } else if (raw->uc_Depth == 4) {
        // Two pixels share a byte and an odd count is rounded up: 5 pixels need 3 bytes.
        if ((pixels + 1) / 2 > raw->ul_PixelBytes) return false;
    } else {
        return false;
    }
    const uint32_t count = (palette->uw_Flags & TEX_C_Pal16) ? 16 : 256;
    // The raw pixels are read after this free, so raw must not share its buffer with r.
    TEX_FreeFileBuffers(r);
    r->puc_Pixels = static_cast<uint8_t*>(
        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(pixels * 4)));
    r->ul_PixelBytes = static_cast<uint32_t>(pixels * 4);
    const auto n = static_cast<uint32_t>(pixels);
    if (raw->uc_Depth == 8) {
        (swap ? TEX_Palette8To32Swap : TEX_Palette8To32)(r->puc_Pixels, raw->puc_Pixels, n, palette->pul_Colors, count);
    } else {
        (swap ? TEX_Palette4To32Swap : TEX_Palette4To32)(r->puc_Pixels, raw->puc_Pixels, n, palette->pul_Colors, count);
    }
    r->uc_Depth = 32;
    return true;
}
