// Reads arbitrary bytes as texture data inside a tool-built archive. The
// first byte chooses what the rest is:
//   0  a texture file, taken through the information and data passes of
//      TEX_LoadFile, the palettised resolution and expansion, and the upload
//      conversions (the second byte, when not 0, asks for another target
//      size, so that halving, doubling and resampling run);
//   1  a palette file;
//   2  the FONTDESC file of a font texture.
// The archive also holds a 16 x 16 raw texture of palette indices and a
// palette under the keys a palettised reference may name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "FuzzSupport.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXconvert.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXupload.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "TextureWriter.h"
#include "archive/ArchiveWriter.h"

namespace {

namespace tt = texturetools;

constexpr uint32_t kTexture = 0x24000001, kRaw = 0x24000002, kPalette = 0x24000003, kFontDesc = 0x24000004;
// A 4096 x 4096 texture of 32 bits.
constexpr uint64_t kLargestTextureBytes = uint64_t{4096} * 4096 * 4;

struct Fatal {};
void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }

// A display whose texture slots take what they are given and keep nothing.
DisplayRecord* FuzzDisplay() {
    static DisplayRecord display = [] {
        DisplayRecord d{};
        d.aul_UploadSettings[0] = TEX_C_DspRenderer;
        d.st_Driver.pfn_TextureCreate = [](DisplayRecord*, TextureListEntry*, TextureFileDesc*, int32_t) {};
        d.st_Driver.pfn_TextureCreateAlt = [](DisplayRecord*, TextureListEntry*, TextureFileDesc*, int32_t) {
            return int32_t{0};
        };
        return d;
    }();
    return &display;
}

void FreeRecord(TextureFileDesc* r, bool animated) {
    if (animated) FreeToOwner(TEX_RecordFrames(r));
    TEX_FreeFileBuffers(r);
}

void Texture(uint8_t target) {
    const uint32_t flags = TEX_C_DspRenderer;
    const int16_t index = TEX_AddTexture(kTexture, 0, 0);
    TextureFileDesc r{};
    if (!TEX_LoadFileInfo(kTexture, &r, false)) return;
    const bool animated = r.uc_Type == TEX_C_AnimatedList;
    if (r.uc_Type == TEX_C_Desc || animated) {
        FreeRecord(&r, animated);
        return;
    }
    if (r.uc_Type == TEX_C_PalettedRef || r.uc_Type == TEX_C_Native) {
        const int16_t raw_index = TEX_ResolvePaletted(flags, &r, index);
        TextureListEntry* raw_entry = TEX_GetTexture(raw_index);
        PaletteListEntry* palette = TEX_GetPalette(r.l_PaletteKey);
        if (palette) TEX_LoadPalette(palette, true);
        if (r.uc_Type == TEX_C_PalettedRef && raw_entry && palette && raw_entry->ul_Key != kTexture) {
            TextureFileDesc raw{};
            if (TEX_LoadFileInfo(raw_entry->ul_Key, &raw, false) && TEX_LoadFileData(raw_entry->ul_Key, &raw)) {
                TEX_ExpandPaletted(&r, &raw, palette, true);
            }
            FreeRecord(&raw, raw.uc_Type == TEX_C_AnimatedList);
        }
    }
    TEX_PlanTarget(flags, &r);
    if (target) {
        r.uw_TargetWidth = static_cast<uint16_t>(1u << (target & 7));
        r.uw_TargetHeight = static_cast<uint16_t>((target & 0x80) ? 3 * (1u << ((target >> 3) & 7)) : 1u << ((target >> 3) & 7));
    }
    TextureFileDesc copy = r;
    copy.puc_Pixels = nullptr;
    copy.ul_PixelBytes = 0;
    copy.puc_SecondBlock = nullptr;
    copy.ul_SecondBlockBytes = 0;
    TEX_UploadTexture(FuzzDisplay(), TEX_GetTexture(index), &r, index);
    FreeRecord(&r, false);
    // Nearest scaling of what a 32-bit load gives, to the target size.
    if (TEX_LoadFileData(kTexture, &copy) && copy.uc_Depth == 32) {
        TextureFileDesc scaled = copy;
        scaled.uw_Width = copy.uw_TargetWidth;
        scaled.uw_Height = copy.uw_TargetHeight;
        const uint64_t bytes = uint64_t{scaled.uw_Width} * scaled.uw_Height * 4;
        // A file may name any size up to 65535 x 65535; past the largest
        // texture the display takes the engine's own heap refuses it, and a
        // buffer of the harness's would only exhaust the fuzzer's memory.
        if (bytes > kLargestTextureBytes) {
            FreeRecord(&copy, false);
            return;
        }
        std::vector<uint8_t> out(static_cast<size_t>(bytes));
        scaled.puc_Pixels = out.data();
        scaled.ul_PixelBytes = static_cast<uint32_t>(bytes);
        scaled.puc_SecondBlock = nullptr;
        TEX_ScaleNearest32(&copy, &scaled);
    }
    FreeRecord(&copy, false);
}

struct Files {
    std::vector<uint8_t> raw, palette, font, fontDesc;
};

Files BuildFixedFiles() {
    Files f;
    tt::Trailer raw = {};
    raw.type = tt::kRaw;
    raw.format = tt::kFmt8;
    raw.width = raw.height = 16;
    f.raw = tt::BuildTextureFile(raw, tt::Checker(16, 16, 8, 3, 250, 2));
    std::vector<uint32_t> colors(256);
    for (uint32_t i = 0; i < 256; ++i) colors[i] = 0xFF000000u | i * 0x010101u;
    f.palette = tt::BuildPalette(colors, 1024);
    tt::Trailer font = {};
    font.type = tt::kTga;
    font.format = tt::kFmt32;
    font.flags = tt::kFlagFont;
    font.width = font.height = 8;
    font.word4 = kFontDesc;
    f.font = tt::BuildTextureFile(font, tt::BuildTga(8, 8, 32, tt::Bytes(256, 1), false));
    f.fontDesc = tt::BuildFontDesc(tt::GridGlyphs(32, 224, 16, 14));
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    BIG_SetFailureHandler(Throw);
    LOA_SetRedirectIndex(4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int which = data[0] % 3;
    const std::vector<uint8_t> input(data + 2, data + size);
    // The files around the input are the same for every input: built once.
    static const Files fixed = BuildFixedFiles();
    archive::ArchiveWriter writer;
    writer.AddFile(kRaw, fixed.raw);
    writer.AddFile(kPalette, which == 1 ? input : fixed.palette);
    writer.AddFile(kTexture, which == 0 ? input : fixed.font);
    writer.AddFile(kFontDesc, which == 2 ? input : fixed.fontDesc);
    const std::string path = (fuzzsupport::EnterWorkFolder() / "textures.bf").string();
    const archive::Bytes bytes = writer.Build();
    fuzzsupport::WriteFile(path, bytes.data(), bytes.size());

    try {
        BIG_Open(path.c_str());
        TEX_InitList();
        if (which == 1) {
            PaletteListEntry* p = TEX_GetPalette(TEX_AddPalette(kPalette, 0));
            TEX_LoadPalette(p, data[1] & 1);
        } else {
            Texture(which == 0 ? data[1] : 0);
        }
        TEX_CloseList();
    } catch (const Fatal&) {
        TEX_CloseList();
    }
    BIG_Close();
    return 0;
}
