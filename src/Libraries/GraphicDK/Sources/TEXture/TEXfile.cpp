/*
 * Loads one texture file from the archive into a TextureFileDesc. TEX_LoadFile fetches the bytes
 * through TEX_ReadFile, splits off the trailer and hands the body to the reader of its type. The
 * work runs in two passes over the same record: the info pass fills sizes, depth, masks and keys,
 * and the data pass relies on those fields to allocate and fill the pixels. Types without pixels
 * of their own leave addresses, keys or counts in the record's value words instead. Descriptions
 * are shared through one global list that no lock guards, and TEX_ResolvePaletted afterwards turns
 * palette and pixel keys into list indices.
 */
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXupload.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAread.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"

namespace {

constexpr uint32_t kTgaHeader = 18;
// The 14-byte file header plus the classic 40-byte information header, the least a BMP can have
// before its pixels.
constexpr uint32_t kBmpPixels = 54;
// The last field TEX_GetDescription reads ends here: three 32-bit words from offset 52 end at 64.
constexpr uint32_t kDescriptionSize = 64;
// A 32-bit header size, then four 16-bit words: flags, width, height and kind.
constexpr uint32_t kProceduralHeader = 12;
// Five 32-bit words: version, format, width, height and mip count. Version 3 and above add one
// more.
constexpr uint32_t kNativeHeader = 20;
// A count that the record's byte cannot hold is no real mip chain.
constexpr uint32_t kMaxMipLevels = 255;

constexpr uint32_t kMaskA32 = 0xFF000000u, kMaskR32 = 0x00FF0000u, kMaskG32 = 0x0000FF00u, kMaskB32 = 0x000000FFu;

// Copies through memcpy because file fields may lie at odd addresses, where a cast pointer would
// be undefined. The bytes are taken in the machine's own order, so the files' little-endian fields
// need a little-endian machine.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void SetMasks(TextureFileDesc* r, uint32_t a, uint32_t red, uint32_t g, uint32_t b) {
    r->ul_AlphaMask = a;
    r->ul_RedMask = red;
    r->ul_GreenMask = g;
    r->ul_BlueMask = b;
}

// 16 bits means 1-5-5-5 here. An 8-bit image gets zero masks, as its pixels are indices and not
// channels.
void SetMasksByDepth(TextureFileDesc* r, uint8_t depth) {
    if (depth == 32) SetMasks(r, kMaskA32, kMaskR32, kMaskG32, kMaskB32);
    else if (depth == 24) SetMasks(r, 0, kMaskR32, kMaskG32, kMaskB32);
    else if (depth == 16) SetMasks(r, 0x8000, 0x7C00, 0x03E0, 0x001F);
    else SetMasks(r, 0, 0, 0, 0);
}

// A side of 0 passes, so a pass that needs pixels has to refuse an empty picture itself.
bool SideOk(uint32_t side) { return side <= TEX_C_MaxSide; }

// A zeroed pixel block of the main game allocator, replacing any block the
// record holds.
uint8_t* NewPixels(TextureFileDesc* r, uint64_t bytes) {
    // The old block goes first and the record is cleared before the new allocation, so the record
    // never points at freed memory if MallocOrThrow throws.
    FreeToOwner(r->puc_Pixels);
    r->puc_Pixels = nullptr;
    r->ul_PixelBytes = 0;
    // With nothing to hold, the record stays without a block and the caller gets null, so a copy
    // must be skipped or the size checked beforehand.
    if (bytes == 0) return nullptr;
    auto* p = static_cast<uint8_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(bytes)));
    std::memset(p, 0, static_cast<size_t>(bytes));
    r->puc_Pixels = p;
    r->ul_PixelBytes = static_cast<uint32_t>(bytes);
    return p;
}

// Bytes of w x h pixels at a depth; 64-bit so that no product wraps.
uint64_t ImageBytes(uint32_t w, uint32_t h, uint32_t depth) { return uint64_t{w} * h * depth / 8; }

// The buffer of a data pass: room for the pixels read and for the target
// depth the upload converts to in place.
uint64_t BufferBytes(const TextureFileDesc* r) {
    // An 8-bit 64 x 64 picture bound for 32 bits reads 4096 bytes but gets 16384, so that it can
    // grow inside its own buffer.
    const uint32_t depth = std::max<uint32_t>(r->uc_Depth, r->uc_TargetDepth);
    return ImageBytes(r->uw_Width, r->uw_Height, depth);
}

// The whole-byte depths the TGA and BMP passes accept. Row flipping and mirroring divide by 8 and
// depend on this.
bool DepthOk(uint8_t depth) { return depth == 8 || depth == 16 || depth == 24 || depth == 32; }

// ------------------------------------------------------------------ TGA and BMP layouts

// Where a TGA's parts lie and how its rows run, from its header, checked
// against the body. Forms the texture pixels cannot hold (grey-scale images,
// interleaved rows, colour-mapped pixels other than 8-bit indices) are
// refused rather than read as something else.
struct TgaLayout {
    uint16_t width = 0, height = 0;
    uint8_t depth = 0;
    bool rle = false;
    bool top_down = false;       // first stored row is the top one
    bool right_to_left = false;  // first stored pixel of a row is its right end
    uint64_t map_at = 0;         // colour map, after the image-ID field
    uint64_t pixels_at = 0;      // pixels, after the colour map
};

// Fills the layout and returns true only if the pixels start inside the body or at its very end.
// Whether enough bytes follow is left to TEX_LoadTga, since run-length data has no size known in
// advance.
bool ReadTgaLayout(const uint8_t* body, uint32_t length, TgaLayout* t) {
    if (length < kTgaHeader) return false;
    const uint8_t id_length = body[0], map_type = body[1], image_type = body[2];
    const uint16_t map_length = Load16(body + 5);
    const uint8_t map_entry = body[7];
    const uint8_t descriptor = body[17];
    t->width = Load16(body + 12);
    t->height = Load16(body + 14);
    t->depth = body[16];
    // The run-length types are the plain ones plus 8: 9 for colour-mapped and 10 for true colour.
    t->rle = image_type > 8;
    t->top_down = (descriptor & 0x20) != 0;
    t->right_to_left = (descriptor & 0x10) != 0;
    if (descriptor & 0xC0) return false;  // interleaved rows
    // Map fields beside a map type of 0 leave the pixels' place in doubt.
    if (map_type > 1 || (map_type == 0 && map_length != 0)) return false;
    // Dropping bit 3 brings a plain type and its run-length twin to one case: 9 becomes 1 and 10
    // becomes 2.
    switch (image_type & ~8u) {
        case 1:  // colour-mapped: 8-bit indices
            if (image_type != 1 && image_type != 9) return false;
            if (map_type != 1 || t->depth != 8) return false;
            if (map_length != 0 && map_entry != 15 && map_entry != 16 && map_entry != 24 && map_entry != 32)
                return false;
            break;
        case 2:  // true colour
            if (image_type != 2 && image_type != 10) return false;
            if (t->depth != 16 && t->depth != 24 && t->depth != 32) return false;
            break;
        default: return false;  // no image, grey scale, or a compression of another kind
    }
    if (!SideOk(t->width) || !SideOk(t->height)) return false;
    // Entry bits round up to whole bytes: a 15-bit entry takes (15 + 7) / 8 = 2 bytes, so 256 of
    // them take 512. A true-colour file may carry a map too, and it is skipped in the same way.
    const uint64_t map_bytes = uint64_t{map_length} * ((map_entry + 7u) / 8u);
    t->map_at = kTgaHeader + uint64_t{id_length};
    t->pixels_at = t->map_at + map_bytes;
    return t->pixels_at <= length;
}

// Where a BMP's pixels lie and how its rows run. Only the forms whose pixels
// are the texture's own layouts are taken: uncompressed rows of 8, 16
// (1-5-5-5), 24 or 32 (8-8-8-8) bits, with any of the Windows information
// headers; channel masks, where the file gives them, must be those layouts.
struct BmpLayout {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0;
    bool top_down = false;
    bool opaque = false;  // the masks say the alpha bits are unused
    uint64_t pixels_at = 0;
    uint64_t stride = 0;  // bytes a stored row takes, padding included
};

// Checks everything TEX_LoadBmp relies on, including that the last row ends inside the body, so
// the copy loop there needs no bounds test of its own.
bool ReadBmpLayout(const uint8_t* body, uint32_t length, BmpLayout* b) {
    constexpr uint32_t kFileHeader = 14;
    // The 54 bytes cover each fixed field read below, the last of which ends at offset 34.
    if (length < kBmpPixels || body[0] != 'B' || body[1] != 'M') return false;
    const uint32_t offset = Load32(body + 10);
    const uint32_t header = Load32(body + 14);
    // 40: the classic header; 52, 56: with masks; 108, 124: the V4 and V5
    // headers. The core header (12) and the OS/2 one (64) lay their fields
    // out otherwise.
    if (header != 40 && header != 52 && header != 56 && header != 108 && header != 124) return false;
    const auto width = static_cast<int32_t>(Load32(body + 18));
    const auto height = static_cast<int32_t>(Load32(body + 22));
    const uint16_t planes = Load16(body + 26);
    const uint16_t depth = Load16(body + 28);
    const uint32_t compression = Load32(body + 30);
    // A negative height marks rows stored top first. INT32_MIN has no positive counterpart, so
    // negating it below would overflow.
    if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN) return false;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
    b->width = static_cast<uint32_t>(width);
    b->height = static_cast<uint32_t>(height < 0 ? -height : height);
    b->top_down = height < 0;
    b->depth = static_cast<uint8_t>(depth);
    if (!SideOk(b->width) || !SideOk(b->height)) return false;
    uint64_t after_header = uint64_t{kFileHeader} + header;
    b->opaque = false;
    if (compression == 3 || compression == 6) {
        // Channel masks: inside the longer headers, after the classic one.
        if (depth != 16 && depth != 32) return false;
        // Compression 6 brings four masks. Compression 3 brings three, and the alpha mask is there
        // only if the header is long enough to include it.
        const bool alpha_given = compression == 6 || header >= 56;
        const uint32_t masks_bytes = alpha_given ? 16 : 12;
        // Behind a classic header the masks are extra bytes, so pixels can start no earlier than
        // 14 + 40 + 12 = 66, or 70 with an alpha mask. The longer headers already count them in
        // their own size.
        if (header == 40) after_header += masks_bytes;
        if (kFileHeader + 40 + uint64_t{masks_bytes} > length || after_header > length) return false;
        const uint8_t* m = body + kFileHeader + 40;
        const uint32_t red = Load32(m), green = Load32(m + 4), blue = Load32(m + 8);
        const uint32_t alpha = alpha_given ? Load32(m + 12) : 0;
        const bool wide = depth == 32;
        if (red != (wide ? kMaskR32 : 0x7C00u) || green != (wide ? kMaskG32 : 0x03E0u) ||
            blue != (wide ? kMaskB32 : 0x001Fu))
            return false;
        // A zero alpha mask is accepted, but the alpha bits then hold nothing usable, so
        // TEX_LoadBmp sets them.
        if (alpha != 0 && alpha != (wide ? kMaskA32 : 0x8000u)) return false;
        b->opaque = alpha == 0;
    } else if (compression != 0) {
        return false;  // run-length, JPEG or PNG pixels
    }
    // The pixels may not overlap the headers or masks. A gap is allowed, which is where an 8-bit
    // file has its palette.
    if (offset < after_header || offset > length) return false;
    b->pixels_at = offset;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes for 15 of data.
    b->stride = (uint64_t{b->width} * depth + 31) / 32 * 4;
    // The last row may go without its padding.
    const uint64_t last_row = uint64_t{b->width} * depth / 8;
    return b->pixels_at + b->stride * (b->height - 1) + last_row <= length;
}

// Puts rows stored top first into the order of the usual bottom-up files, so
// that one picture gives the same pixels whichever way its file runs.
void FlipRows(uint8_t* p, uint32_t width, uint32_t height, uint32_t depth) {
    // Rows are tightly packed at the file's depth, so this has to run before any widening of the
    // buffer.
    const size_t row = size_t{width} * depth / 8;
    std::vector<uint8_t> hold(row);
    // Swaps rows from the outside in and leaves the middle row of an odd height alone: with 5
    // rows, 0 trades with 4 and 1 with 3.
    for (uint32_t y = 0; y < height / 2; ++y) {
        uint8_t* a = p + size_t{y} * row;
        uint8_t* b = p + size_t{height - 1 - y} * row;
        std::memcpy(hold.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, hold.data(), row);
    }
}

// Reverses the pixels of each row but not the bytes within a pixel, so the channel order survives.
// It needs a depth of whole bytes, and the middle pixel of an odd width stays put.
void MirrorRows(uint8_t* p, uint32_t width, uint32_t height, uint32_t depth) {
    const uint32_t bytes = depth / 8;
    const size_t row = size_t{width} * bytes;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* r = p + size_t{y} * row;
        for (uint32_t x = 0; x < width / 2; ++x)
            std::swap_ranges(r + size_t{x} * bytes, r + size_t{x + 1} * bytes, r + size_t{width - 1 - x} * bytes);
    }
}

// ------------------------------------------------------------------ description cache

struct DescNode {
    DescNode* next;
    BIG_KEY key;
    TextureDescription* desc;
};
// Head of the list of descriptions, one node for each key. The list owns both nodes and
// descriptions, and records only hold their addresses.
DescNode* g_descriptions = nullptr;

// A reference-counted object behind a description's ul_CachedObject. Bit 0 of uc_Flags says the
// data block must outlive the object; TEX_ReleaseDescCache then frees the object alone.
struct CachedObject {
    uint16_t uw_Word;
    uint8_t uc_Count;
    uint8_t uc_Flags;
    uint32_t ul_Data;  // engine address of its data block
};

// Turns the description's base key into an index of the texture list, adding an entry if the key
// has none, and takes a reference on it. Each call with a valid key takes one more reference.
void TakeBase(TextureDescription* d) {
    if (d->ul_BaseKey == BIG_C_InvalidKey) {
        d->w_BaseIndex = -1;
        return;
    }
    TextureListEntry* e = TEX_FindByKey(d->ul_BaseKey);
    const int16_t index = e ? e->w_Index : TEX_AddTexture(d->ul_BaseKey, 0, 0);
    d->w_BaseIndex = index;
    TEX_AddRef(index);
}

void SetDefaults(TextureDescription* d) {
    // Whatever is not set below stays 0, including aul_Params[3] and [4], aul_Params2[2] and the
    // cached object.
    std::memset(d, 0, sizeof *d);
    d->ul_Word0 = 0xC0DE1999u;
    d->ul_Word1 = 0xC0DE2000u;
    d->ul_BaseKey = BIG_C_InvalidKey;
    d->w_BaseIndex = -1;
    // Stores a float's bit pattern in an integer field: 1.0f becomes 0x3F800000, where a plain
    // conversion would store 1.
    auto f = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    };
    d->aul_Params[0] = f(1.0f);        // 16
    d->aul_Params[1] = 0;              // 20
    d->aul_Params[2] = 0x80000000u;    // 24
    d->aul_Params[5] = f(1.0f);        // 36
    d->aul_Params[6] = f(1.2f);        // 40
    d->aul_Params[7] = 0xFFFFFFFFu;    // 44
    d->aul_Params2[0] = f(1.0f);       // 52
    d->aul_Params2[1] = 0;             // 56
}

// ------------------------------------------------------------------ archive access

int TypeReader(BIG_KEY key, const uint8_t* body, uint32_t length, TextureFileDesc* r, bool speed) {
    // uc_Type must already be set from the trailer. A result of 0 makes TEX_LoadFile fail, as for
    // an unknown type.
    switch (r->uc_Type) {
        case TEX_C_Tga: return TEX_LoadTga(body, length, r);
        case TEX_C_Bmp: return TEX_LoadBmp(body, length, r);
        case TEX_C_Jpeg:
            PC_DebugPrintf("TEX_LoadFile: JPEG textures are no longer supported\n");
            return 0;
        case TEX_C_Desc: return TEX_LoadDescription(key, body, length, r);
        case TEX_C_Procedural: return TEX_LoadProceduralFile(body, length, r);
        case TEX_C_Raw: return TEX_LoadRaw(body, length, r);
        case TEX_C_PalettedRef: return TEX_LoadPalettedRef(body, length, r);
        case TEX_C_AnimatedList: return TEX_LoadAnimated(body, length, r, speed);
        case TEX_C_Native: return TEX_LoadNative(body, length, r);
        default: return 0;
    }
}

}  // namespace

// ------------------------------------------------------------------ load

const uint8_t* TEX_ReadFile(BIG_KEY key, uint32_t* length) {
    // Returns a pointer into the buffer of BIG_pc_ReadFileInGlobalBuffer, which the caller does
    // not own. Null with a length of 0 means that the key, or its record in the stream, was not
    // found.
    uint32_t position = 0;
    *length = 0;
    if (!BIG_b_FindKey(key, &position)) return nullptr;
    // Both stream settings hold for the reads below and are put back before returning. The failed
    // lookup above leaves earlier, so it has nothing to undo.
    LOA_SetExpectedStreamKey(key);
    LOA_SetAcceptAnyStreamKey(1);
    uint32_t n = 0;
    const uint8_t* p = nullptr;
    if (LOA_IsSpeedModeReading()) {
        const uint8_t* found = nullptr;
        // In speed mode records are read one after another until one starts with the wanted key.
        // Records passed over on the way are dropped, so the order of requests matters.
        while (!found && !BIG_SpeedMode_AtEnd()) {
            p = BIG_pc_ReadFileInGlobalBuffer(position, &n, 1);
            if (n >= 4 && Load32(p) == key) found = p;
        }
        if (found) {
            // The leading key belongs to the stream and not to the file, so the caller gets the
            // bytes after it.
            p = found + 4;
            n -= 4;
        } else {
            p = nullptr;
            n = 0;
        }
    } else {
        p = BIG_pc_ReadFileInGlobalBuffer(position, &n, 1);
    }
    LOA_SetExpectedStreamKey(BIG_C_InvalidKey);
    LOA_SetAcceptAnyStreamKey(0);
    *length = n;
    return p;
}

// Returns 1 on success and 0 on failure. A failure can come after fields, or even a pixel block,
// have been set, so the caller still has to release the record's buffers.
int TEX_LoadFile(BIG_KEY key, TextureFileDesc* r) {
    if (r->uw_Options & TEX_C_OptInfo) {
        const uint16_t options = r->uw_Options;
        // The info pass starts from an empty record and keeps only the options. Pointers are wiped
        // without being freed, so a record that still holds blocks must go through
        // TEX_FreeFileBuffers first.
        std::memset(r, 0, sizeof *r);
        r->uw_Options = options;
    }
    uint32_t length = 0;
    const bool speed = LOA_IsSpeedModeReading();
    const uint8_t* data = TEX_ReadFile(key, &length);
    if (!data) return 0;
    if (length < TEX_C_TrailerSize) return 0;

    // Normally the trailer ends the file; a stream puts it first.
    const uint8_t* trailer = speed ? data : data + length - TEX_C_TrailerSize;
    const uint8_t* body = speed ? data + TEX_C_TrailerSize : data;
    const uint32_t body_length = length - TEX_C_TrailerSize;

    r->ul_Word0 = Load32(trailer);
    r->uw_Flags = Load16(trailer + 4);
    r->uc_Type = trailer[6];
    r->uc_Format = trailer[7];
    r->uw_TrailerWidth = Load16(trailer + 8);
    r->uw_TrailerHeight = Load16(trailer + 10);
    r->ul_Word3 = Load32(trailer + 12);
    r->ul_ValueA = Load32(trailer + 16);
    r->ul_ValueB = Load32(trailer + 20);
    r->ul_ValueC = Load32(trailer + 24);
    r->ul_Mark3 = Load32(trailer + 28);

    // Judged now, because several readers put their own results into ul_ValueB and ul_ValueC,
    // where two of the marks lie.
    const bool marks = r->ul_ValueB == TEX_C_Mark1 && r->ul_ValueC == TEX_C_Mark2 && r->ul_Mark3 == TEX_C_Mark3;
    if (marks) {
        // For these types the facts an info pass wants lie in the body, so a request for the
        // trailer alone is widened to run the reader.
        switch (r->uc_Type) {
            case TEX_C_Desc:
            case TEX_C_Procedural:
            case TEX_C_PalettedRef:
            case TEX_C_AnimatedList:
            case TEX_C_Native: r->uw_Options &= ~TEX_C_OptInfoOnly; break;
            default: break;
        }
    } else {
        // Without the marks the trailer is of the short kind, with flags in the low 16 bits of the
        // first word and the type in the top 4: 0x20000003 gives type 2 and flags 3. It names no
        // size or format, so the reader must run.
        r->uw_Flags = static_cast<uint16_t>(r->ul_Word0 & 0xFFFF);
        r->uc_Type = static_cast<uint8_t>(r->ul_Word0 >> 28);
        r->uc_Format = 0;
        r->ul_Word3 = Load32(trailer + 4);
        r->uw_Options &= ~TEX_C_OptInfoOnly;
    }
    // The whole flag word is replaced, not just its low three bits.
    if ((r->uw_Flags & 7) == 4 && !(r->uw_Flags & (TEX_C_FlagAlternative | TEX_C_FlagFont))) r->uw_Flags = 6;

    if (r->uw_Options & TEX_C_OptInfo) {
        // The trailer's values go in first, so that a reader which finds better ones in the body
        // can overwrite them.
        TEX_SetFormatFromTrailer(r);
        if (r->uw_Options & TEX_C_OptInfoOnly) return 1;
    }
    if (!TypeReader(key, body, body_length, r, speed)) return 0;
    // Only after the reader has succeeded, and only in the data pass, so that a font is not
    // registered on the info pass as well.
    if ((r->uw_Options & TEX_C_OptData) && (r->uw_Flags & TEX_C_FlagFont)) TEX_FontDescAdd(key, r);
    // A short trailer gave no format or size, so they are filled from what the reader found. This
    // has to follow the reader, which sets the depth and sides.
    if (!marks) {
        r->uc_Format = r->uc_Depth == 32 ? TEX_C_Fmt32 : TEX_C_Fmt24;
        r->uw_TrailerWidth = r->uw_Width;
        r->uw_TrailerHeight = r->uw_Height;
    }
    return 1;
}

// Wipes the record but for its options, then fills it. With info_only the body is left alone where
// the trailer suffices; TEX_LoadFile drops that request for types and trailers where it does not.
int TEX_LoadFileInfo(BIG_KEY key, TextureFileDesc* r, bool info_only) {
    r->uw_Options = static_cast<uint16_t>((r->uw_Options | TEX_C_OptInfo) & ~(TEX_C_OptData | TEX_C_OptInfoOnly));
    if (info_only) r->uw_Options |= TEX_C_OptInfoOnly;
    return TEX_LoadFile(key, r);
}

// Needs the record as an info pass left it, since the readers check or use its width, height and
// depth. The trailer is read again and overwrites ul_ValueA to ul_ValueC, so results an info pass
// put there have to be taken out first.
int TEX_LoadFileData(BIG_KEY key, TextureFileDesc* r) {
    r->uw_Options = static_cast<uint16_t>((r->uw_Options | TEX_C_OptData) & ~(TEX_C_OptInfo | TEX_C_OptInfoOnly));
    return TEX_LoadFile(key, r);
}

// Sets size, depth and masks from the trailer alone. An unknown format keeps the record's depth,
// which is 0 after the info pass has wiped it, until a reader sets it.
void TEX_SetFormatFromTrailer(TextureFileDesc* r) {
    r->uw_Width = r->uw_TrailerWidth;
    r->uw_Height = r->uw_TrailerHeight;
    uint8_t depth = 0;
    switch (r->uc_Format) {
        case TEX_C_Fmt32: depth = 32; SetMasks(r, kMaskA32, kMaskR32, kMaskG32, kMaskB32); break;
        case TEX_C_Fmt24: depth = 24; SetMasks(r, 0, kMaskR32, kMaskG32, kMaskB32); break;
        case TEX_C_Fmt1555: depth = 16; SetMasks(r, 0x8000, 0x7C00, 0x03E0, 0x001F); break;
        case TEX_C_Fmt4444: depth = 16; SetMasks(r, 0xF000, 0x0F00, 0x00F0, 0x000F); break;
        case TEX_C_Fmt8: depth = 8; break;
        case TEX_C_Fmt4: depth = 4; break;
        default: r->uc_TargetDepth = r->uc_Depth; return;
    }
    r->uc_Depth = depth;
    r->uc_TargetDepth = depth;
}

// Frees both blocks and clears pointers and sizes, so the record can take another data pass. The
// pointers into the file are left as they are, because the record does not own those bytes.
void TEX_FreeFileBuffers(TextureFileDesc* r) {
    FreeToOwner(r->puc_Pixels);
    FreeToOwner(r->puc_SecondBlock);
    r->puc_Pixels = nullptr;
    r->puc_SecondBlock = nullptr;
    r->ul_PixelBytes = 0;
    r->ul_SecondBlockBytes = 0;
}

// ------------------------------------------------------------------ readers

int64_t TEX_DecodeTgaRle(uint8_t depth, uint8_t* dst, uint64_t output_bytes, const uint8_t* src,
                         uint64_t source_bytes) {
    // A packet's pixel is as wide as the image's pixels.
    const uint32_t pixel = depth == 24 ? 3 : depth == 32 ? 4 : depth == 16 ? 2 : 1;
    // in never passes source_bytes and out never passes output_bytes, which keeps the unsigned
    // subtractions below from wrapping. The result is the number of source bytes used, or -1 if
    // the source ends too soon.
    uint64_t out = 0, in = 0;
    while (out < output_bytes) {
        if (in >= source_bytes) return -1;
        const uint8_t packet = src[in++];
        // The low 7 bits hold the count less one: at 24 bits, packet 0x82 repeats one 3-byte pixel
        // 3 times, so 4 source bytes give 9, while 0x02 is followed by 9 literal bytes.
        const uint64_t count = (packet & 0x7Fu) + 1;
        if (packet & 0x80) {
            if (source_bytes - in < pixel) return -1;
            for (uint64_t i = 0; i < count && out < output_bytes; ++i) {
                // A packet may run past the end of the picture; the surplus is cut off and not
                // written.
                const uint64_t n = std::min<uint64_t>(pixel, output_bytes - out);
                std::memcpy(dst + out, src + in, n);
                out += n;
            }
            in += pixel;
        } else {
            const uint64_t bytes = count * pixel;
            // A literal packet must be present in full, even if the picture needs only part of it.
            if (source_bytes - in < bytes) return -1;
            const uint64_t n = std::min<uint64_t>(bytes, output_bytes - out);
            std::memcpy(dst + out, src + in, n);
            out += n;
            in += bytes;
        }
    }
    return static_cast<int64_t>(in);
}

// Runs for either pass and reads the header again each time, so the data pass can compare the file
// with the record before it copies.
int TEX_LoadTga(const uint8_t* body, uint32_t length, TextureFileDesc* r) {
    TgaLayout t;
    if (!ReadTgaLayout(body, length, &t)) return 0;
    if (r->uw_Options & TEX_C_OptInfo) {
        r->uw_Width = t.width;
        r->uw_Height = t.height;
        r->uw_ColorMapLength = Load16(body + 5);
        r->uc_ColorMapEntrySize = body[7];
        r->uc_Depth = r->uc_TargetDepth = t.depth;
        // Points into the read buffer and not into memory of the record, so it lasts no longer
        // than that buffer's contents.
        r->puc_PixelsInFile = body + t.pixels_at;
        if (t.depth == 8) r->puc_ColorMapInFile = body + t.map_at;
        SetMasksByDepth(r, t.depth);
        if (r->uw_Flags & TEX_C_FlagMipmaps) r->uw_LoaderFlags |= 0x10;
    }
    if (r->uw_Options & TEX_C_OptData) {
        if (uint64_t{r->uw_Width} * r->uw_Height == 0 || !DepthOk(r->uc_Depth)) return 0;
        if (!SideOk(r->uw_Width) || !SideOk(r->uw_Height) || r->uc_TargetDepth > 32) return 0;
        // A record sized otherwise (by the trailer alone) would read the
        // pixels as another picture.
        if (r->uw_Width != t.width || r->uw_Height != t.height || r->uc_Depth != t.depth) return 0;
        const uint64_t bytes = ImageBytes(t.width, t.height, t.depth);
        uint8_t* p = nullptr;
        if (t.rle) {
            p = NewPixels(r, BufferBytes(r));
            // On failure the half-filled block stays in the record, for TEX_FreeFileBuffers or the
            // next NewPixels to release. The subtraction cannot wrap, as ReadTgaLayout has checked
            // that pixels_at is within length.
            if (TEX_DecodeTgaRle(t.depth, p, bytes, body + t.pixels_at, length - t.pixels_at) < 0) return 0;
        } else {
            // Tested before NewPixels, so a file that is too short leaves the block the record
            // already holds untouched.
            if (t.pixels_at + bytes > length) return 0;
            p = NewPixels(r, BufferBytes(r));
            std::memcpy(p, body + t.pixels_at, static_cast<size_t>(bytes));
        }
        // Both steps use the file's own depth, as the pixels still lie packed at the front of a
        // buffer that may be larger.
        if (t.top_down) FlipRows(p, t.width, t.height, t.depth);
        if (t.right_to_left) MirrorRows(p, t.width, t.height, t.depth);
    }
    return 1;
}

int TEX_LoadBmp(const uint8_t* body, uint32_t length, TextureFileDesc* r) {
    BmpLayout b;
    if (!ReadBmpLayout(body, length, &b)) return 0;
    if (r->uw_Options & TEX_C_OptInfo) {
        r->uw_Width = static_cast<uint16_t>(b.width);
        r->uw_Height = static_cast<uint16_t>(b.height);
        r->uc_Depth = r->uc_TargetDepth = b.depth;
        SetMasksByDepth(r, b.depth);
        r->puc_PixelsInFile = body + b.pixels_at;
        if (r->uw_Flags & TEX_C_FlagMipmaps) r->uw_LoaderFlags |= 0x10;
    }
    if (r->uw_Options & TEX_C_OptData) {
        if (uint64_t{r->uw_Width} * r->uw_Height == 0 || !DepthOk(r->uc_Depth)) return 0;
        if (!SideOk(r->uw_Width) || !SideOk(r->uw_Height) || r->uc_TargetDepth > 32) return 0;
        if (r->uw_Width != b.width || r->uw_Height != b.height || r->uc_Depth != b.depth) return 0;
        uint8_t* p = NewPixels(r, BufferBytes(r));
        // Rows without their padding, bottom row first as the usual files
        // store them.
        const size_t row = size_t{b.width} * b.depth / 8;
        for (uint32_t y = 0; y < b.height; ++y) {
            // A top-down file has its rows turned round during the copy: with 4 rows, stored row 0
            // lands in row 3.
            const uint32_t to = b.top_down ? b.height - 1 - y : y;
            std::memcpy(p + size_t{to} * row, body + b.pixels_at + b.stride * y, row);
        }
        // Set only where masks were given, so the depth is 16 or 32. Alpha is the top byte of a
        // 32-bit pixel and the top bit of a 16-bit one: 0x7C00 becomes 0xFC00.
        if (b.opaque) {
            const uint64_t pixels = uint64_t{b.width} * b.height;
            for (uint64_t i = 0; i < pixels; ++i) {
                if (b.depth == 32) p[i * 4 + 3] = 0xFF;
                else p[i * 2 + 1] |= 0x80;
            }
        }
    }
    return 1;
}

// All the work belongs to the info pass, and the data pass just succeeds. The description stays
// the property of the global list; the record gets only its address.
int TEX_LoadDescription(BIG_KEY key, const uint8_t* body, uint32_t length, TextureFileDesc* r) {
    if (!(r->uw_Options & TEX_C_OptInfo)) return 1;
    // An empty body is valid and gives a new description the default values, but one of 1 to 63
    // bytes is refused as cut short.
    if (length != 0 && length < kDescriptionSize) return 0;
    TextureDescription* d = TEX_GetDescription(key, body, length);
    r->ul_ValueA = plat::ToEngineAddress(d);
    return 1;
}

// The info pass creates the texture's procedural object and stores kind, object and flags in the
// value words. No pixels come from the file, which TEX_C_OptNoPixels tells the caller after either
// pass.
int TEX_LoadProceduralFile(const uint8_t* body, uint32_t length, TextureFileDesc* r) {
    if (!(r->uw_Options & TEX_C_OptInfo)) {
        r->uw_Options |= TEX_C_OptNoPixels;
        return 1;
    }
    // An empty body stands for kind 0 at 128 x 128 with no flags.
    uint16_t flags = 0, w = 128, h = 128, kind = 0;
    const uint8_t* data = nullptr;
    uint32_t data_length = 0;
    if (length != 0) {
        if (length < kProceduralHeader) return 0;
        const uint32_t header = Load32(body);
        if (header < kProceduralHeader || header > length) return 0;
        flags = Load16(body + 4);
        w = Load16(body + 6);
        h = Load16(body + 8);
        kind = Load16(body + 10);
        data = body + kProceduralHeader;
        data_length = length - header;
    }
    // Checked before TEX_ProcKindCreate, so that nothing has been created when the size is
    // refused.
    if (!SideOk(w) || !SideOk(h)) return 0;
    r->uw_Options |= TEX_C_OptNoPixels;
    r->uw_Width = w;
    r->uw_Height = h;
    r->uc_Depth = r->uc_TargetDepth = 32;
    SetMasks(r, kMaskA32, kMaskR32, kMaskG32, kMaskB32);
    if (flags & 1) r->uw_Flags |= TEX_C_FlagAlternative;
    r->ul_ValueA = kind;
    r->ul_ValueB = TEX_ProcKindCreate(kind, data, data_length, w, h);
    r->ul_ValueC = flags;
    return 1;
}

// The body is bare pixels with no header, so size and depth come entirely from the record. Bytes
// beyond the picture are ignored, and too few make it fail.
int TEX_LoadRaw(const uint8_t* body, uint32_t length, TextureFileDesc* r) {
    if (!(r->uw_Options & TEX_C_OptData)) return 1;
    if (uint64_t{r->uw_Width} * r->uw_Height == 0) return 0;
    if (!SideOk(r->uw_Width) || !SideOk(r->uw_Height) || r->uc_Depth > 32 || r->uc_TargetDepth > 32) return 0;
    // The file holds the pixels at their own depth; the buffer has room for
    // the target depth.
    const uint64_t bytes = ImageBytes(r->uw_Width, r->uw_Height, r->uc_Depth);
    if (bytes > length) return 0;
    uint8_t* p = NewPixels(r, BufferBytes(r));
    // A tiny picture at a low depth can round down to 0 bytes, and the buffer pointer may then be
    // null.
    if (bytes) std::memcpy(p, body, static_cast<size_t>(bytes));
    return 1;
}

// Reads the keys of the pixels, the palette and, in the 12-byte form, a true-colour version. Any
// other length still succeeds with the three keys at -1, which TEX_ResolvePaletted takes as
// absent.
int TEX_LoadPalettedRef(const uint8_t* body, uint32_t length, TextureFileDesc* r) {
    if (!(r->uw_Options & TEX_C_OptInfo)) return 1;
    r->l_RawKey = r->l_PaletteKey = r->l_TrueColorKey = -1;
    if (length == 8 || length == 12) {
        r->l_RawKey = static_cast<int32_t>(Load32(body));
        r->l_PaletteKey = static_cast<int32_t>(Load32(body + 4));
        if (length == 12) r->l_TrueColorKey = static_cast<int32_t>(Load32(body + 8));
    }
    r->ul_ValueA = static_cast<uint32_t>(r->l_RawKey);
    r->ul_ValueB = static_cast<uint32_t>(r->l_PaletteKey);
    r->ul_ValueC = static_cast<uint32_t>(r->l_TrueColorKey);
    return 1;
}

int TEX_LoadAnimated(const uint8_t* body, uint32_t length, TextureFileDesc* r, bool speed) {
    // Set before the pass is looked at, so that both passes report a texture without pixels.
    r->uw_Options |= TEX_C_OptNoPixels;
    if (!(r->uw_Options & TEX_C_OptInfo)) return 1;
    r->ul_ValueA = r->ul_ValueB = r->ul_ValueC = 0;
    if (length == 0) return 1;
    // The stream form drops the padding: 3 frames take 7 + 3 x 6 = 25 bytes there and 8 + 3 x 8 =
    // 32 in a file.
    const uint32_t header = speed ? 7 : 8;
    const uint32_t each = speed ? 6 : 8;
    if (length < header) return 0;
    const uint16_t flags = Load16(body + 4);
    const uint8_t count = body[6];
    if (uint64_t{count} * each > length - header) return 0;
    TEX_tdst_AnimFrame* frames = nullptr;
    if (count) {
        // The array passes to whoever holds the record, through ul_ValueB. TEX_FreeFileBuffers
        // does not release it.
        frames = static_cast<TEX_tdst_AnimFrame*>(
            zun::Allocator::MallocOrThrow(GetMainGameAllocator(), count * sizeof(TEX_tdst_AnimFrame)));
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* f = body + header + i * each;
            frames[i].ul_Key = Load32(f);
            frames[i].w_Duration = static_cast<int16_t>(Load16(f + 4));
            frames[i].w_Index = -1;
        }
    }
    r->ul_ValueA = count;
    r->ul_ValueB = plat::ToEngineAddress(frames);
    r->ul_ValueC = flags;
    return 1;
}

// Bytes of the full-size picture plus its mip chain. The block-compressed formats count 4 x 4
// blocks: 64 x 64 in format 5 has 16 x 16 blocks of 8 bytes, 2048 for the top level. An unknown
// format gives 0, which TEX_LoadNative treats as a failure.
uint64_t TEX_NativeDataSize(uint32_t format, uint32_t w, uint32_t h, uint32_t mips) {
    const uint64_t area = uint64_t{w} * h;
    switch (format) {
        case 0: return area * 4 + TEX_MipChainSize(w, h, 4.0f, mips);
        case 1: case 3: case 4: case 10: return area + TEX_MipChainSize(w, h, 1.0f, mips);
        case 2: case 8: case 9: case 11: return area / 2 + TEX_MipChainSize(w, h, 0.5f, mips);
        case 5: case 12: return uint64_t{w / 4} * (h / 4) * 8 + TEX_MipChainSize(w, h, 0.5f, mips);
        case 6: case 7: return uint64_t{w / 4} * (h / 4) * 16 + TEX_MipChainSize(w, h, 1.0f, mips);
        default: return 0;
    }
}

int TEX_LoadNative(const uint8_t* body, uint32_t length, TextureFileDesc* r) {
    if (length < 4) return 0;
    const uint32_t version = Load32(body);
    // Version 0 counts as success but leaves the record as it was, and so does a format above 12
    // further down.
    if (version == 0) return 1;
    const uint32_t header = kNativeHeader + (version >= 3 ? 4 : 0);
    if (length < header) return 0;
    const uint32_t format = Load32(body + 4);
    const uint32_t w = Load32(body + 8), h = Load32(body + 12), mips = Load32(body + 16);
    if (format > 12) return 1;
    const bool keyed = format == 1 || format == 2;
    // Formats 1 and 2 have a palette key between header and pixels: at version 3, format 1 has its
    // key at 24 and its pixels at 28.
    const uint32_t start = header + (keyed ? 4 : 0);
    if (length < start) return 0;
    // Bounding the mip count here lets the data pass store it in a single byte without loss.
    if (!SideOk(w) || !SideOk(h) || mips > kMaxMipLevels) return 0;

    if (r->uw_Options & TEX_C_OptInfo) {
        r->uw_Width = static_cast<uint16_t>(w);
        r->uw_Height = static_cast<uint16_t>(h);
        r->puc_PixelsInFile = body + start;
        r->puc_ColorMapInFile = nullptr;
        r->uw_ColorMapLength = 0;
        uint8_t depth = 0;
        BIG_KEY palette = BIG_C_InvalidKey;
        // Depth is the average cost of a pixel, also for block formats: 8 bytes for 16 pixels is 4
        // bits. uc_Format changes only for the compressed formats; the others keep the one from
        // the trailer, which TEX_ResolvePaletted tests later.
        switch (format) {
            case 0: depth = 32; break;
            case 1: depth = 8; palette = Load32(body + header); break;
            case 2: depth = 4; palette = Load32(body + header); break;
            case 3: depth = 8; palette = TEX_C_NativePalette3; break;
            case 4: depth = 8; palette = TEX_C_NativePalette4; break;
            case 5: depth = 4; r->uc_Format = TEX_C_FmtDxt1; break;
            case 6: depth = 8; r->uc_Format = TEX_C_FmtDxt3; break;
            case 7: depth = 8; r->uc_Format = TEX_C_FmtDxt5; break;
            case 8: depth = 4; palette = TEX_C_NativePalette8; break;
            case 9: depth = 4; palette = TEX_C_NativePalette9; break;
            case 10: depth = 8; palette = TEX_C_NativePalette10; break;
            case 11: depth = 4; palette = TEX_C_NativePalette11; break;
            case 12: depth = 4; r->uc_Format = TEX_C_FmtDxt1; break;
            default: break;
        }
        r->uc_Depth = r->uc_TargetDepth = depth;
        // Formats 1 and 2 take the palette key from the file and the others use a fixed one. It
        // stays a key until TEX_ResolvePaletted replaces it with a palette index.
        const bool paletted = format == 1 || format == 2 || format == 3 || format == 4 || (format >= 8 && format <= 11);
        if (paletted) {
            SetMasks(r, 0, 0, 0, 0);
            r->uc_ColorMapEntrySize = 32;
            r->l_PaletteKey = static_cast<int32_t>(palette);
            r->l_TrueColorKey = -1;
            r->l_RawKey = -1;
        } else {
            SetMasks(r, kMaskA32, kMaskR32, kMaskG32, kMaskB32);
        }
    }
    if (r->uw_Options & TEX_C_OptData) {
        r->uc_MipLevels = static_cast<uint8_t>(mips);
        const uint64_t size = TEX_NativeDataSize(format, w, h, mips);
        if (size == 0) return 0;
        // Format 12 stores two blocks of equal size one after the other, and both must fit in the
        // body.
        const uint64_t blocks = format == 12 ? 2 : 1;
        if (start + size * blocks > length) return 0;
        // Room for a target depth above the stored one (the upload widens in
        // place), never less than the block.
        const uint64_t room = std::max<uint64_t>(size, BufferBytes(r));
        uint8_t* p = NewPixels(r, room);
        std::memcpy(p, body + start, static_cast<size_t>(size));
        if (format == 11) {
            // Inverting a byte turns both 4-bit indices i into 15 - i: 0x3A becomes 0xC5. The loop
            // covers the mip levels too, as size includes them.
            for (uint64_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(~p[i]);
        }
        if (format == 12) {
            // The second block may be left from an earlier pass, so it is freed before being
            // replaced, as NewPixels does for the first.
            FreeToOwner(r->puc_SecondBlock);
            r->puc_SecondBlock = static_cast<uint8_t*>(
                zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(size)));
            std::memcpy(r->puc_SecondBlock, body + start + size, static_cast<size_t>(size));
            r->ul_SecondBlockBytes = static_cast<uint32_t>(size);
        }
    }
    return 1;
}

// ------------------------------------------------------------------ descriptions

TextureDescription* TEX_GetDescription(BIG_KEY key, const uint8_t* body, uint32_t length) {
    // A key already in the list gives back the same description, and the new body is not read. Its
    // base is looked up again, and the cached object is let go so that it is not used with a stale
    // base.
    for (DescNode* n = g_descriptions; n; n = n->next) {
        if (n->key != key) continue;
        TextureDescription* d = n->desc;
        if (d->ul_BaseKey != BIG_C_InvalidKey) TakeBase(d);
        if (d->ul_CachedObject) TEX_ReleaseDescCache(d->ul_CachedObject);
        d->ul_CachedObject = 0;
        return d;
    }
    auto* d = static_cast<TextureDescription*>(
        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), sizeof(TextureDescription)));
    auto* n = static_cast<DescNode*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), sizeof(DescNode)));
    n->next = g_descriptions;
    n->key = key;
    n->desc = d;
    // The node is linked before the description is filled, so both paths below must set every
    // field: the memory does not come zeroed.
    g_descriptions = n;
    if (length == 0 || !body) {
        SetDefaults(d);
        return d;
    }
    d->ul_Word0 = Load32(body);
    d->ul_Word1 = Load32(body + 4);
    d->ul_BaseKey = Load32(body + 8);
    d->uw_Word12 = Load16(body + 12);
    // This value does not last: TakeBase replaces it with a current index, or with -1 if there is
    // no base key.
    d->w_BaseIndex = static_cast<int16_t>(Load16(body + 14));
    for (int i = 0; i < 8; ++i) d->aul_Params[i] = Load32(body + 16 + 4 * i);
    // These words start at 52, so bytes 48 to 51 of the body are passed over. The cached object
    // starts as none.
    for (int i = 0; i < 3; ++i) d->aul_Params2[i] = Load32(body + 52 + 4 * i);
    d->ul_CachedObject = 0;
    TakeBase(d);
    return d;
}

// Every description address held by a record or list entry is invalid after this call. The head
// moves on before its node is freed, so the list stays whole at each step.
void TEX_FreeDescriptions() {
    while (DescNode* n = g_descriptions) {
        g_descriptions = n->next;
        FreeToOwner(n->desc);
        FreeToOwner(n);
    }
}

uint32_t TEX_gl_NumberOfCachedObjects = 0;
// Engine addresses of the live cached objects, packed into the first TEX_gl_NumberOfCachedObjects
// slots in no lasting order.
uint32_t* TEX_gdul_CachedObjects = nullptr;

// Drops one reference and, once none is left, frees the object and takes its address out of the
// table. An address of no object is ignored.
void TEX_ReleaseDescCache(uint32_t cached_object) {
    auto* o = static_cast<CachedObject*>(plat::FromEngineAddress(cached_object));
    if (!o) return;
    if (o->uc_Count > 0) o->uc_Count -= 1;
    if (o->uc_Count != 0) return;
    if (!(o->uc_Flags & 1)) FreeToOwner(plat::FromEngineAddress(o->ul_Data));
    FreeToOwner(o);
    // Only the address is compared here, as the object itself has just been freed.
    for (uint32_t i = 0; i < TEX_gl_NumberOfCachedObjects; ++i) {
        if (TEX_gdul_CachedObjects[i] != cached_object) continue;
        // The last entry fills the hole: releasing A from {A, B, C} leaves {C, B}. An index into
        // this table is therefore not stable.
        TEX_gdul_CachedObjects[i] = TEX_gdul_CachedObjects[--TEX_gl_NumberOfCachedObjects];
        break;
    }
}

// ------------------------------------------------------------------ palettised textures

int16_t TEX_ResolvePaletted(uint32_t display_flags, TextureFileDesc* r, int16_t index) {
    // All bits of the mask must be set; a display with only some of them counts as having no
    // palettes.
    const bool palettes = (display_flags & TEX_C_DspPalettes) == TEX_C_DspPalettes;
    auto keep = [&](int16_t palette) {
        if (!(r->uw_Flags & TEX_C_FlagKeepPalette)) return;
        if (PaletteListEntry* p = TEX_GetPalette(palette)) p->uw_Flags |= TEX_C_PalRead | TEX_C_PalKeep;
    };
    if (r->uc_Type == TEX_C_PalettedRef) {
        // The indexed pixels are used if both keys exist and the display has palettes, or if there
        // is no true-colour version to fall back on.
        if (r->l_RawKey != -1 && r->l_PaletteKey != -1 && (r->l_TrueColorKey == -1 || palettes)) {
            const int16_t palette = TEX_AddPalette(static_cast<BIG_KEY>(r->l_PaletteKey), 0);
            const int16_t raw = TEX_AddTexture(static_cast<BIG_KEY>(r->l_RawKey), 0, 0);
            TEX_SetPalette(index, palette);
            TEX_Link(index, raw);
            // The 4 added when the display has no palettes appears here as 1 + 4 = 5, and the
            // native branch adds it likewise.
            r->ul_Resolution = palettes ? 1 : 5;
            keep(palette);
            // The key fields hold list indices from here on, so a record may be resolved only
            // once: a second call would look the indices up as keys.
            r->l_RawKey = raw;
            r->l_PaletteKey = palette;
            r->ul_ValueA = static_cast<uint32_t>(raw);
            r->ul_ValueB = static_cast<uint32_t>(palette);
            return raw;
        }
        // The fallback is the true-colour texture. Without one, index and result are -1.
        int16_t stand_by = -1;
        if (r->l_TrueColorKey != -1) stand_by = TEX_AddTexture(static_cast<BIG_KEY>(r->l_TrueColorKey), 0, 0);
        r->ul_Resolution = 2;
        r->l_TrueColorKey = stand_by;
        r->ul_ValueC = static_cast<uint32_t>(stand_by);
        return stand_by;
    }
    if (r->uc_Type == TEX_C_Native && (r->uc_Format == TEX_C_Fmt8 || r->uc_Format == TEX_C_Fmt4)) {
        const int16_t palette = TEX_AddPalette(static_cast<BIG_KEY>(r->l_PaletteKey), 0);
        TEX_SetPalette(index, palette);
        // A native texture has its indexed pixels in its own file, so the entry is linked to
        // itself and not to a second texture.
        TEX_Link(index, index);
        if (!palettes) r->ul_Resolution += 4;
        keep(palette);
        r->l_RawKey = index;
        r->l_PaletteKey = palette;
        r->ul_ValueA = static_cast<uint32_t>(index);
        r->ul_ValueB = static_cast<uint32_t>(palette);
        return index;
    }
    // The record needs no resolving, as it is neither a paletted reference nor a native file with
    // 8- or 4-bit indices.
    return -1;
}

// Valid only for a record whose ul_ValueA was set by TEX_LoadDescription; for other types the word
// is a count, kind or key.
TextureDescription* TEX_RecordDescription(const TextureFileDesc* r) {
    return static_cast<TextureDescription*>(plat::FromEngineAddress(r->ul_ValueA));
}

// Valid only after an info pass by TEX_LoadAnimated. An empty list has no array, and ul_ValueA
// holds the number of frames.
TEX_tdst_AnimFrame* TEX_RecordFrames(const TextureFileDesc* r) {
    return static_cast<TEX_tdst_AnimFrame*>(plat::FromEngineAddress(r->ul_ValueB));
}

// Joins the address that TEX_SetEntryDescription split over two 16-bit fields. The casts through
// uint16_t matter: a low half of 0x8765 is negative as int16_t and would otherwise fill the high
// half with ones.
TextureDescription* TEX_EntryDescription(const TextureListEntry* e) {
    const uint32_t address = static_cast<uint16_t>(e->w_Palette) | (uint32_t{static_cast<uint16_t>(e->w_Linked)} << 16);
    return static_cast<TextureDescription*>(plat::FromEngineAddress(address));
}

// Splits the address: 0x12348765 puts 0x8765 in w_Palette and 0x1234 in w_Linked. Such an entry
// must not have these fields read as palette and link indices.
void TEX_SetEntryDescription(TextureListEntry* e, TextureDescription* d) {
    const uint32_t address = plat::ToEngineAddress(d);
    e->w_Palette = static_cast<int16_t>(address & 0xFFFF);
    e->w_Linked = static_cast<int16_t>(address >> 16);
}
