/*
 * Keeps the numbered textures, palettes, shadow targets and named textures of the renderer and
 * binds them to device stages. A numbered texture is a pair: a system-memory copy that gets
 * written and a default-pool copy that is drawn. Palettised textures keep their indices, and
 * BindTexture turns these into colours when the dirty flag is set, so palette changes cost nothing
 * until the next use. Around a device reset ReleaseForReset drops the drawn copies and
 * RestoreAfterReset refills them from system memory. The slot functions at the end check device
 * and index, then forward to the one global manager.
 */
#include "Source/PCTextureMgr/PCTextureMgr.h"

#include <algorithm>
#include <cstring>

#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXconvert.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "Source/PCGraphics/PCD3DError.h"

PCTextureMgr g_TextureMgr;

namespace {

constexpr uint32_t kPaletteColors = 256;
constexpr const char* kSource = "Source\\PCTextureMgr";
constexpr int kShadowAssertLine = 834;

// Engine colours hold red in the low byte; the device's A8R8G8B8 holds blue there.
uint32_t SwapRB(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

// A side stops at 1, as in a mipmap chain, where the longer side goes on shrinking alone.
uint32_t Half(uint32_t v) { return v > 1 ? v / 2 : 1; }

// Counts the levels down to 1 x 1, the first included: 8 x 2, 4 x 1, 2 x 1 and 1 x 1 make 4.
uint32_t FullChain(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    while (w > 1 || h > 1) {
        w = Half(w);
        h = Half(h);
        ++n;
    }
    return n;
}

// How the pixels of a description reach the device.
struct UploadFormat {
    // Stays unknown for a depth that ChooseFormat doesn't handle; Upload then creates nothing.
    uint32_t format = gfx::FMT_UNKNOWN;
    uint32_t source_bits = 0;   // bits a texel in the description (uncompressed)
    uint32_t block_bytes = 0;   // DXT: bytes of a 4 x 4 block
    bool palettised = false;
};

UploadFormat ChooseFormat(const TextureFileDesc* desc) {
    UploadFormat f;
    // The compressed formats are decided by the format field alone; the depth counts only for the
    // rest.
    switch (desc->uc_Format) {
        case TEX_C_FmtDxt1: f.format = gfx::FMT_DXT1; f.block_bytes = 8; return f;
        case TEX_C_FmtDxt3: f.format = gfx::FMT_DXT3; f.block_bytes = 16; return f;
        case TEX_C_FmtDxt5: f.format = gfx::FMT_DXT5; f.block_bytes = 16; return f;
        default: break;
    }
    f.source_bits = desc->uc_Depth;
    switch (desc->uc_Depth) {
        case 4:
        // Indices are expanded to full colours on the processor, so the device texture is 32-bit
        // even for 4-bit sources.
        case 8: f.format = gfx::FMT_A8R8G8B8; f.palettised = true; break;
        case 24:
        case 32: f.format = gfx::FMT_A8R8G8B8; break;
        // 16-bit pixels keep their layout: 1-5-5-5 or 4-4-4-4 by the alpha mask.
        case 16: f.format = desc->ul_AlphaMask == 0xF000u ? gfx::FMT_A4R4G4B4 : gfx::FMT_A1R5G5B5; break;
        default: break;
    }
    return f;
}

// Bytes of one level in the description's layout. DXT levels count whole
// 4 x 4 blocks, so levels under 4 texels keep one block.
uint64_t SourceLevelBytes(const UploadFormat& f, uint32_t w, uint32_t h) {
    // A 10 x 6 DXT1 level has 3 x 2 blocks of 8 bytes, 48 in all. An uncompressed level is rounded
    // up to whole bytes: 5 x 3 texels of 4 bits are 60 bits, so 8 bytes.
    if (f.block_bytes) return uint64_t{(w + 3) / 4} * ((h + 3) / 4) * f.block_bytes;
    return (uint64_t{w} * h * f.source_bits + 7) / 8;
}

// Copies one level from the description into a locked level of the device.
void CopyLevel(const UploadFormat& f, const uint8_t* src, uint32_t w, uint32_t h, const gfx::LockedRect& lr) {
    auto* dst = static_cast<uint8_t*>(lr.bits);
    if (f.block_bytes) {
        const size_t row = size_t{(w + 3) / 4} * f.block_bytes;
        for (uint32_t y = 0; y < (h + 3) / 4; ++y) std::memcpy(dst + size_t(y) * lr.pitch, src + y * row, row);
        return;
    }
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* out = dst + size_t(y) * lr.pitch;
        if (f.source_bits == 32) {
            const uint8_t* in = src + size_t(y) * w * 4;
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t c;
                std::memcpy(&c, in + 4 * x, 4);
                c = SwapRB(c);
                std::memcpy(out + 4 * x, &c, 4);
            }
        } else if (f.source_bits == 24) {
            const uint8_t* in = src + size_t(y) * w * 3;
            for (uint32_t x = 0; x < w; ++x) {
                // The source stores red first and the device blue first; the missing alpha becomes
                // opaque.
                out[4 * x] = in[3 * x + 2];
                out[4 * x + 1] = in[3 * x + 1];
                out[4 * x + 2] = in[3 * x];
                out[4 * x + 3] = 255;
            }
        } else {
            std::memcpy(out, src + size_t(y) * w * 2, size_t(w) * 2);
        }
    }
}

bool FullSizeTextures() {
    const GameSettingsMgr* settings = PC_GetGameSettings();
    // Without settings, textures keep their full size.
    return !settings || settings->m.st_Video.al_Option[GSM_OPT_FULL_TEXTURES] != 0;
}

}  // namespace

// ------------------------------------------------------------------ PCTexture

gfx::Result PCTexture::Create(gfx::Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                              uint32_t format, uint32_t pool) {
    // Old references go first, so a failed creation leaves the entry without its former picture.
    ReleaseTextures();
    gfx::Result r = gfx::S_OK;
    // Asking for system memory yields the pair: this texture to write to, and below it a
    // default-pool texture of the same size, format and level count, as UpdateTexture needs
    // matching textures.
    if (pool == gfx::POOL_SYSTEMMEM) {
        r = device->CreateTexture(width, height, levels, usage, format, gfx::POOL_SYSTEMMEM, &mp_SysTexture);
        if (gfx::Failed(r)) {
            PCGraphics_ReportD3DError("PCTexture::Create", "IDirect3DDevice9::CreateTexture", r);
            return r;
        }
        // The drawn copy takes the level count the first one got (0 asks for the chain).
        levels = mp_SysTexture->GetLevelCount();
        pool = gfx::POOL_DEFAULT;
    }
    r = device->CreateTexture(width, height, levels, usage, format, pool, &mp_Texture);
    if (gfx::Failed(r)) PCGraphics_ReportD3DError("PCTexture::Create", "IDirect3DDevice9::CreateTexture", r);
    return r;
}

void PCTexture::ReleaseTextures() {
    if (mp_Texture) mp_Texture->Release();
    if (mp_SysTexture) mp_SysTexture->Release();
    mp_Texture = nullptr;
    mp_SysTexture = nullptr;
    // The flag describes the textures just dropped. The indices and the palette number are kept.
    ml_OwnColors = 0;
}

void PCTexture::Free() {
    ReleaseTextures();
    mauc_Indices.clear();
    mauc_Indices.shrink_to_fit();
}

// Picks format and level count, creates the pair and fills it. Palettised pixels are only stored
// as indices here; the colours follow at the first bind with a stored palette.
void PCTexture::Upload(gfx::Device* device, const TextureFileDesc* desc) {
    ml_Palettised = 0;
    ml_GenerateMips = 0;
    mauc_Indices.clear();
    const UploadFormat f = ChooseFormat(desc);
    uint32_t w = desc->uw_Width, h = desc->uw_Height;
    if (f.format == gfx::FMT_UNKNOWN || w == 0 || h == 0) return;

    uint32_t levels = 1;
    bool generate = false;
    uint64_t offset = 0;  // where the first level used starts in the description
    if (desc->uw_Flags & TEX_C_FlagMipmaps) {
        const uint32_t mips = desc->uc_MipLevels;
        if (mips == 0) {
            // No levels in the file: the whole chain, filtered from the first.
            levels = 0;
            generate = true;
        } else {
            // The field counts the levels after the first. With reduced textures the largest level
            // is skipped if at least two smaller ones exist: 256 x 256 with 3 mips in 8 bits
            // starts at byte 65536 with 128 x 128 and has 3 levels instead of 4.
            levels = mips + 1;
            if (mips >= 2 && !FullSizeTextures()) {
                offset = SourceLevelBytes(f, w, h);
                levels = mips;
                w = Half(w);
                h = Half(h);
            }
            // The file may claim more levels than the size allows: 4 x 4 with 5 mips would ask for
            // 6, but its chain has 3.
            levels = std::min(levels, FullChain(w, h));
        }
    }
    if (gfx::Failed(Create(device, w, h, levels, 0, f.format, gfx::POOL_SYSTEMMEM))) return;
    // A request for 0 levels lets the device choose the count, so the real one is read back.
    levels = mp_SysTexture->GetLevelCount();

    const uint8_t* pixels = desc->puc_Pixels;
    const uint64_t have = pixels ? desc->ul_PixelBytes : 0;
    if (f.palettised) {
        // Indices of every level, one byte each; what the description lacks stays 0.
        uint64_t total = 0;
        // The levels lie one after another, largest first; ApplyPalette walks them in the same
        // order.
        for (uint32_t i = 0, lw = w, lh = h; i < levels; ++i, lw = Half(lw), lh = Half(lh)) total += uint64_t{lw} * lh;
        mauc_Indices.assign(total, 0);
        std::vector<uint8_t> unpacked;
        const uint8_t* indices = pixels;
        uint64_t count = have;
        if (f.source_bits == 4 && pixels) {
            unpacked.resize(have * 2);
            TEX_Unpack4To8(unpacked.data(), pixels, static_cast<uint32_t>(have));
            indices = unpacked.data();
            count = have * 2;
            // The offset was in packed bytes; after unpacking, each byte is two indices.
            offset *= 2;
        }
        if (indices && offset < count) {
            // Bounded on both sides: extra data in the description is ignored, and short data
            // leaves the rest at index 0.
            std::memcpy(mauc_Indices.data(), indices + offset, std::min<uint64_t>(total, count - offset));
        }
        ml_Palettised = 1;
        ml_Dirty = 1;
        ml_GenerateMips = generate ? 1 : 0;
        return;
    }

    // When the chain is generated only the first level is copied, as the filter makes the others.
    for (uint32_t i = 0, lw = w, lh = h; i < levels && !(generate && i > 0); ++i, lw = Half(lw), lh = Half(lh)) {
        const uint64_t bytes = SourceLevelBytes(f, lw, lh);
        // Stops at the first level that the description doesn't hold in full, so nothing is read
        // past its pixels.
        if (!pixels || offset + bytes > have) break;
        gfx::LockedRect lr;
        if (gfx::Failed(mp_SysTexture->LockRect(i, lr, nullptr, 0))) break;
        CopyLevel(f, pixels + offset, lw, lh, lr);
        mp_SysTexture->UnlockRect(i);
        offset += bytes;
    }
    if (generate && levels > 1) device->FilterTexture(mp_SysTexture);
    device->UpdateTexture(mp_SysTexture, mp_Texture);
}

// Turns the stored indices into colours in the system copy and sends it to the drawn one. The
// palette must have 256 entries, since an index can be any byte value; StorePalette allocates that
// many even for 16 colours.
void PCTexture::ApplyPalette(gfx::Device* device, const uint32_t* colors) {
    if (!mp_SysTexture) return;
    // With a generated chain only the first level comes from indices. The filter has to run again
    // after each palette change, because the smaller levels are blends of the old colours.
    const uint32_t levels = ml_GenerateMips ? 1 : mp_SysTexture->GetLevelCount();
    size_t at = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        gfx::SurfaceDesc d;
        gfx::LockedRect lr;
        if (gfx::Failed(mp_SysTexture->GetLevelDesc(i, d)) || gfx::Failed(mp_SysTexture->LockRect(i, lr, nullptr, 0))) {
            break;
        }
        for (uint32_t y = 0; y < d.height; ++y) {
            auto* out = reinterpret_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch;
            for (uint32_t x = 0; x < d.width; ++x, ++at) {
                // The running position spans all levels. A texel without a stored index takes
                // colour 0.
                const uint32_t c = SwapRB(at < mauc_Indices.size() ? colors[mauc_Indices[at]] : colors[0]);
                std::memcpy(out + 4 * size_t(x), &c, 4);
            }
        }
        mp_SysTexture->UnlockRect(i);
    }
    if (ml_GenerateMips && mp_SysTexture->GetLevelCount() > 1) device->FilterTexture(mp_SysTexture);
    if (mp_Texture) device->UpdateTexture(mp_SysTexture, mp_Texture);
    ml_Dirty = 0;
}

// Rewrites the texture in place when the entry already owns a one-level pair of this size, which
// spares a creation for repeated updates; otherwise a new pair is made.
void PCTexture::ReplaceColors(gfx::Device* device, const uint32_t* colors, uint32_t width, uint32_t height) {
    gfx::SurfaceDesc d;
    const bool fits = ml_OwnColors && mp_SysTexture && gfx::Succeeded(mp_SysTexture->GetLevelDesc(0, d)) &&
                      d.width == width && d.height == height;
    if (!fits) {
        // Textures shared with another entry (a copy's) are never written:
        // the entry gets a pair of its own (Create drops its references).
        if (gfx::Failed(Create(device, width, height, 1, 0, gfx::FMT_A8R8G8B8, gfx::POOL_SYSTEMMEM))) return;
        // Must follow Create, whose ReleaseTextures clears the flag.
        ml_OwnColors = 1;
    }
    // The entry now holds plain colours. Left palettised, the next bind could paint the palette
    // over them.
    ml_Palettised = 0;
    ml_GenerateMips = 0;
    ml_Dirty = 0;
    mauc_Indices.clear();
    gfx::LockedRect lr;
    if (gfx::Failed(mp_SysTexture->LockRect(0, lr, nullptr, 0))) return;
    for (uint32_t y = 0; y < height; ++y) {
        auto* out = static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = SwapRB(colors[size_t(y) * width + x]);
            std::memcpy(out + 4 * size_t(x), &c, 4);
        }
    }
    mp_SysTexture->UnlockRect(0);
    if (mp_Texture) device->UpdateTexture(mp_SysTexture, mp_Texture);
}

// Needs the system copy, which outlives a reset; an entry without one is skipped. Size, usage,
// format and level count are read back from it, so nothing else has to be remembered.
void PCTexture::RestoreAfterReset(gfx::Device* device) {
    if (!mp_SysTexture) return;
    gfx::SurfaceDesc d;
    if (gfx::Failed(mp_SysTexture->GetLevelDesc(0, d))) return;
    const uint32_t levels = mp_SysTexture->GetLevelCount();
    if (mp_Texture) mp_Texture->Release();
    mp_Texture = nullptr;
    const gfx::Result r = device->CreateTexture(d.width, d.height, levels, d.usage, d.format, gfx::POOL_DEFAULT,
                                                &mp_Texture);
    if (gfx::Failed(r)) {
        PCGraphics_ReportD3DError("PCTexture::RestoreAfterReset", "IDirect3DDevice9::CreateTexture", r);
        return;
    }
    device->UpdateTexture(mp_SysTexture, mp_Texture);
    // Has effect only for palettised textures, which get their colours again at the next bind.
    ml_Dirty = 1;
}

void PCTexture::CopyFrom(gfx::Device* device, const PCTexture& source) {
    // A self-copy would release the very textures it is about to read.
    if (&source == this) return;
    // A palettised copy needs textures of its own, because its palette may differ from the
    // source's; only the indices are duplicated. Plain textures can be shared by reference.
    if (source.ml_Palettised) {
        ReleaseTextures();
        gfx::SurfaceDesc d;
        if (source.mp_SysTexture && gfx::Succeeded(source.mp_SysTexture->GetLevelDesc(0, d))) {
            Create(device, d.width, d.height, source.mp_SysTexture->GetLevelCount(), 0, d.format,
                   gfx::POOL_SYSTEMMEM);
        }
        mauc_Indices = source.mauc_Indices;
    } else {
        // Take the references before dropping ours: the two may be the same textures.
        if (source.mp_Texture) source.mp_Texture->AddRef();
        if (source.mp_SysTexture) source.mp_SysTexture->AddRef();
        ReleaseTextures();
        mp_Texture = source.mp_Texture;
        mp_SysTexture = source.mp_SysTexture;
        mauc_Indices.clear();
    }
    ml_Palettised = source.ml_Palettised;
    ml_Palette = source.ml_Palette;
    ml_GenerateMips = source.ml_GenerateMips;
    ml_Dirty = 1;
}

// ------------------------------------------------------------------ manager

PCTextureMgr::~PCTextureMgr() { Close(); }

// Can be called again with other table sizes: entries inside the new counts survive, those beyond
// are freed first. Resizing the palette table alone would lose the blocks, as it holds bare
// pointers. The last step recreates the drawn copies on the given device.
void PCTextureMgr::Init(gfx::Device* device, uint32_t textures, uint32_t palettes) {
    mp_Device = device;
    for (size_t i = textures; i < mast_Textures.size(); ++i) mast_Textures[i].Free();
    mast_Textures.resize(textures);
    for (size_t i = palettes; i < mapul_Palettes.size(); ++i) delete[] mapul_Palettes[i];
    mapul_Palettes.resize(palettes, nullptr);
    RestoreAfterReset();
}

// Deletes named textures whatever their reference count, so pointers that callers still hold are
// invalid afterwards. A second call, such as the destructor's after an explicit close, finds empty
// tables.
void PCTextureMgr::Close() {
    for (uint32_t*& block : mapul_Palettes) {
        delete[] block;
        block = nullptr;
    }
    mapul_Palettes.clear();
    FreeShadowTextures();
    for (PCTexture& t : mast_Textures) t.Free();
    mast_Textures.clear();
    for (auto& [name, named] : mo_Names) {
        if (named->p_Texture) named->p_Texture->Release();
        delete named;
    }
    mo_Names.clear();
    mp_Device = nullptr;
}

void PCTextureMgr::CreateShadowTextures() {
    if (!mp_Device) return;
    mul_ShadowSize = 0;
    if (const GameSettingsMgr* settings = PC_GetGameSettings(); settings && (settings->m.ul_Capabilities2 & 1)) {
        const int32_t quality = settings->m.st_Video.al_Quality[3];
        // A quality of 0 or less means no shadows, 1 means 128 texels a side, and higher values
        // 256. Without the capability bit the size stays 0.
        mul_ShadowSize = quality < 1 ? 0 : quality == 1 ? 128 : 256;
    }
    if (mul_ShadowSize == 0) return;

    gfx::Surface* previous_target = nullptr;
    gfx::Surface* depth = nullptr;
    gfx::Viewport previous_viewport;
    // The two getters hand out references, which are given back once the old targets are set
    // again.
    mp_Device->GetRenderTarget(0, &previous_target);
    mp_Device->GetDepthStencilSurface(&depth);
    mp_Device->GetViewport(previous_viewport);

    mast_Shadows.resize(MaxShadows);
    mp_Device->SetViewport({0, 0, mul_ShadowSize, mul_ShadowSize, 0.0f, 1.0f});
    for (PCTexture& shadow : mast_Shadows) {
        shadow.ReleaseTextures();
        const gfx::Result r = mp_Device->CreateTexture(mul_ShadowSize, mul_ShadowSize, 1, gfx::USAGE_RENDERTARGET,
                                                       gfx::FMT_R5G6B5, gfx::POOL_DEFAULT, &shadow.mp_Texture);
        if (gfx::Failed(r)) {
            PCGraphics_ReportD3DError("PCTexture::Create", "IDirect3DDevice9::CreateTexture", r);
            // The slot stays without a texture: BindTexture then binds none, and SetShadowTarget
            // ignores the index.
            continue;
        }
        gfx::Surface* surface = nullptr;
        if (gfx::Succeeded(shadow.mp_Texture->GetSurfaceLevel(0, &surface))) {
            mp_Device->SetRenderTarget(0, surface);
            // The clear touches colour only, so no depth surface is needed, and the previous one
            // need not fit the shadow size.
            mp_Device->SetDepthStencilSurface(nullptr);
            mp_Device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
            surface->Release();
        }
    }
    // What drew before draws on: a change of the shadow settings between
    // frames must not leave the frame in a shadow texture.
    if (previous_target) {
        mp_Device->SetRenderTarget(0, previous_target);
        previous_target->Release();
    }
    mp_Device->SetDepthStencilSurface(depth);
    if (depth) depth->Release();
    // Comes last because setting a render target in Direct3D 9 resets the viewport to the whole
    // target.
    mp_Device->SetViewport(previous_viewport);
}

void PCTextureMgr::FreeShadowTextures() {
    for (PCTexture& shadow : mast_Shadows) shadow.Free();
    mast_Shadows.clear();
}

// Direct3D 9 refuses a reset while default-pool resources exist, so the shadow targets and each
// entry's drawn copy go. The system copies stay as the source for RestoreAfterReset.
void PCTextureMgr::ReleaseForReset() {
    FreeShadowTextures();
    for (PCTexture& t : mast_Textures) {
        if (t.mp_Texture) t.mp_Texture->Release();
        t.mp_Texture = nullptr;
        // UpdateTexture copies only regions marked dirty. The recreated texture starts without
        // contents, so the whole system copy is marked.
        if (t.mp_SysTexture) t.mp_SysTexture->AddDirtyRect(nullptr);
    }
}

void PCTextureMgr::RestoreAfterReset() {
    if (!mp_Device) return;
    for (PCTexture& t : mast_Textures) t.RestoreAfterReset(mp_Device);
    CreateShadowTextures();
}

void PCTextureMgr::UploadTexture(int32_t index, const TextureFileDesc* desc) {
    if (!mp_Device || !desc || !HasTexture(index)) return;
    PCTexture& t = mast_Textures[index];
    // Upload can return before creating anything, for example on an unknown depth; the entry then
    // has no texture instead of the old one. The palette number survives, so a new upload keeps
    // its palette.
    t.ReleaseTextures();
    t.Upload(mp_Device, desc);
}

void PCTextureMgr::DeleteTexture(int32_t index) {
    // Later binds of this number set no texture until a new upload.
    if (HasTexture(index)) mast_Textures[index].ReleaseTextures();
}

void PCTextureMgr::StorePalette(int32_t index, const PaletteListEntry* palette) {
    if (!HasPalette(index) || !palette || !palette->pul_Colors || (palette->uw_Flags & TEX_C_PalNoData)) return;
    uint32_t*& block = mapul_Palettes[index];
    // The block starts zeroed, so entries after the first 16 are defined even if only a 16-colour
    // palette is ever stored.
    if (!block) block = new uint32_t[kPaletteColors]();
    const uint32_t count = (palette->uw_Flags & TEX_C_Pal16) ? 16 : kPaletteColors;
    for (uint32_t i = 0; i < count; ++i) {
        // Without the alpha flag the colour is made opaque: 0x00332211 is stored as 0xFF332211.
        block[i] = (palette->uw_Flags & TEX_C_PalAlpha) ? palette->pul_Colors[i] : palette->pul_Colors[i] | 0xFF000000u;
    }
    for (PCTexture& t : mast_Textures) {
        // Only marks the users; the conversion waits for BindTexture, so several changes between
        // two binds cost one.
        if (t.ml_Palettised && t.ml_Palette == index) t.ml_Dirty = 1;
    }
}

void PCTextureMgr::DeletePalette(int32_t index) {
    if (!HasPalette(index)) return;
    delete[] mapul_Palettes[index];
    mapul_Palettes[index] = nullptr;
    for (PCTexture& t : mast_Textures) {
        // Textures coloured by this palette are dropped with it. They keep its number, but storing
        // the palette again doesn't bring them back without a new upload.
        if (t.ml_Palettised && t.ml_Palette == index) t.ReleaseTextures();
    }
}

void PCTextureMgr::SetTexturePalette(int32_t index, int32_t palette, int32_t source) {
    if (!mp_Device || !HasTexture(index) || !HasPalette(palette) || (source != -1 && !HasTexture(source))) return;
    PCTexture& t = mast_Textures[index];
    // A source of -1 keeps the entry's own pixels. The copy also takes over the source's palette
    // number, so the requested one is set after it.
    if (source != -1) t.CopyFrom(mp_Device, mast_Textures[source]);
    t.ml_Palette = palette;
    t.ml_Dirty = 1;
}

void PCTextureMgr::ReplaceColors(int32_t index, const uint32_t* colors, uint32_t width, uint32_t height) {
    if (!mp_Device || !HasTexture(index) || !colors || width == 0 || height == 0) return;
    mast_Textures[index].ReplaceColors(mp_Device, colors, width, height);
}

void PCTextureMgr::BindTexture(uint32_t stage, int32_t number) {
    if (!mp_Device) return;
    // Has to be tested before the shadow bit, since -1 has every bit set.
    if (number == -1) {
        mp_Device->SetTexture(stage, nullptr);
        return;
    }
    uint32_t n = static_cast<uint32_t>(number);
    if (n & kShadowBit) {
        n &= ~kShadowBit;
        if (n >= MaxShadows) {
            ERR_AssertFailed(0, kSource, kShadowAssertLine, "dwTextureNum < MaxShadows",
                             "PCTextureMgr::BindTexture(): Maximum number of shadows exceeded", nullptr, 1);
        }
        // The bound is checked again after the assertion, against the shadows that exist, so an
        // unusable number binds no texture.
        mp_Device->SetTexture(stage, n < mast_Shadows.size() ? mast_Shadows[n].mp_Texture : nullptr);
        return;
    }
    // An animated texture has no pixels of its own: its list entry's linked
    // field names the frame to show, moved on by the animated texture update.
    if (const TextureListEntry* e = TEX_GetTexture(number); e && (e->uw_Flags & TEX_C_Animated) && e->w_Linked >= 0)
        n = static_cast<uint32_t>(e->w_Linked);
    // Negative numbers other than -1 without the shadow bit also end here, because they turn into
    // large unsigned values.
    if (n >= mast_Textures.size()) {
        PC_DebugPrintf("PCTextureMgr::BindTexture(): texture %d is outside the table of %u\n", number,
                       GetTextureCount());
        mp_Device->SetTexture(stage, nullptr);
        return;
    }
    PCTexture& t = mast_Textures[n];
    // Without a stored palette the texture is bound with what it holds and stays dirty, so the
    // conversion happens at a bind after the palette arrives.
    if (t.ml_Palettised && t.ml_Dirty && t.ml_Palette >= 0 && static_cast<uint32_t>(t.ml_Palette) < mapul_Palettes.size() &&
        mapul_Palettes[t.ml_Palette]) {
        t.ApplyPalette(mp_Device, mapul_Palettes[t.ml_Palette]);
    }
    mp_Device->SetTexture(stage, t.mp_Texture);
}

void PCTextureMgr::BindTextureObject(uint32_t stage, const PCNamedTexture* named) {
    if (mp_Device) mp_Device->SetTexture(stage, named ? named->p_Texture : nullptr);
}

// Draws that follow go into the shadow texture without a depth surface. The former targets aren't
// saved here, so the caller has to put them back.
void PCTextureMgr::SetShadowTarget(uint32_t index) {
    if (!mp_Device || index >= mast_Shadows.size() || !mast_Shadows[index].mp_Texture) return;
    gfx::Surface* surface = nullptr;
    if (gfx::Failed(mast_Shadows[index].mp_Texture->GetSurfaceLevel(0, &surface))) return;
    mp_Device->SetRenderTarget(0, surface);
    mp_Device->SetDepthStencilSurface(nullptr);
    surface->Release();
}

PCNamedTexture* PCTextureMgr::CreateTextureFromMemory(const char* name, const void* data, uint32_t size,
                                                      uint32_t mip_levels) {
    const std::string key = name ? name : "";
    // A known name returns the existing object with one more reference; data, size and level count
    // are then ignored. A null name counts as the empty one.
    if (PCNamedTexture* cached = FindNamedTexture(key.c_str())) return cached;
    gfx::Texture* texture = nullptr;
    const gfx::Result r = mp_Device && data ? mp_Device->CreateTextureFromFileInMemory(data, size, mip_levels, &texture)
                                            : gfx::D3DERR_INVALIDCALL;
    if (gfx::Failed(r)) {
        PCGraphics_ReportD3DError("PCTextureMgr::CreateTextureFromMemory", "D3DXCreateTextureFromFileInMemoryEx", r);
        texture = nullptr;
    }
    // An object is made even if creation failed. It has no texture and is cached too, so the same
    // name isn't tried again until its last reference is released.
    auto* named = new PCNamedTexture;
    named->s_Name = key;
    named->p_Texture = texture;
    gfx::SurfaceDesc d;
    if (texture && gfx::Succeeded(texture->GetLevelDesc(0, d))) {
        named->l_Width = static_cast<int32_t>(d.width);
        named->l_Height = static_cast<int32_t>(d.height);
    }
    mo_Names[key] = named;
    return named;
}

PCNamedTexture* PCTextureMgr::FindNamedTexture(const char* name) {
    auto it = mo_Names.find(name ? name : "");
    if (it == mo_Names.end()) return nullptr;
    // Each successful lookup must be matched by one ReleaseTexture.
    ++it->second->l_RefCount;
    return it->second;
}

void PCTextureMgr::ReleaseTexture(PCNamedTexture* named) {
    if (!named) return;
    if (named->l_RefCount == 1) {
        auto it = mo_Names.find(named->s_Name);
        // The name is removed only if it still leads to this object, so an entry of the same name
        // that belongs to another one is left alone.
        if (it != mo_Names.end() && it->second == named) mo_Names.erase(it);
    }
    // The last reference frees object and texture; earlier releases only count down.
    if (named->l_RefCount-- != 1) return;
    if (named->p_Texture) named->p_Texture->Release();
    delete named;
}

bool PCTextureMgr::HasTexture(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < mast_Textures.size();
}

bool PCTextureMgr::HasPalette(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < mapul_Palettes.size();
}

const PCTexture* PCTextureMgr::GetTexture(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < mast_Textures.size() ? &mast_Textures[index] : nullptr;
}

const PCTexture* PCTextureMgr::GetShadow(uint32_t index) const {
    return index < mast_Shadows.size() ? &mast_Shadows[index] : nullptr;
}

// Null means either a number outside the table or a slot that holds no palette.
const uint32_t* PCTextureMgr::GetPalette(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < mapul_Palettes.size() ? mapul_Palettes[index] : nullptr;
}

// ------------------------------------------------------------------ driver slots

namespace {

// Slots reach the tables only with an index inside them.
bool TextureInTable(const char* slot, int32_t index) {
    // The sign is tested before the cast, which would turn a negative number into a large one.
    if (index >= 0 && static_cast<uint32_t>(index) < g_TextureMgr.GetTextureCount()) return true;
    PC_DebugPrintf("%s(): texture %d is outside the table of %u, ignored\n", slot, index,
                   g_TextureMgr.GetTextureCount());
    return false;
}

bool PaletteInTable(const char* slot, int32_t index) {
    if (index >= 0 && static_cast<uint32_t>(index) < g_TextureMgr.GetPaletteCount()) return true;
    PC_DebugPrintf("%s(): palette %d is outside the table of %u, ignored\n", slot, index,
                   g_TextureMgr.GetPaletteCount());
    return false;
}

}  // namespace

void Xbox_l_TextureCreate(DisplayRecord*, TextureListEntry*, TextureFileDesc* desc, int32_t index) {
    // The device is tested first, so calls made before Init or after Close return without a log
    // line.
    if (!g_TextureMgr.GetDevice() || !desc || !TextureInTable("Xbox_l_TextureCreate", index)) return;
    g_TextureMgr.UploadTexture(index, desc);
}

void Xbox_l_PaletteSet(DisplayRecord*, PaletteListEntry* palette, int32_t index) {
    if (!g_TextureMgr.GetDevice() || !PaletteInTable("Xbox_l_PaletteSet", index)) return;
    g_TextureMgr.StorePalette(index, palette);
}

void Xbox_l_TextureSetPalette(DisplayRecord*, int32_t index, int32_t, int32_t palette, int32_t source) {
    if (!g_TextureMgr.GetDevice() || !TextureInTable("Xbox_l_TextureSetPalette", index) ||
        !PaletteInTable("Xbox_l_TextureSetPalette", palette) ||
        (source != -1 && !TextureInTable("Xbox_l_TextureSetPalette", source))) {
        return;
    }
    g_TextureMgr.SetTexturePalette(index, palette, source);
}

void Xbox_l_TextureReplaceColors(const void* record) {
    // The untyped record must be a DSP_tdst_TextureColors. Its colour array has to hold width
    // times height entries, since ReplaceColors reads that many.
    const auto* r = static_cast<const DSP_tdst_TextureColors*>(record);
    if (!r || !g_TextureMgr.GetDevice() || !TextureInTable("Xbox_l_Request", r->l_Texture)) return;
    g_TextureMgr.ReplaceColors(r->l_Texture, r->pul_Colors, r->uw_Width, r->uw_Height);
}

void Xbox_l_TextureDelete(DisplayRecord*, int32_t index) {
    if (!g_TextureMgr.GetDevice() || !TextureInTable("Xbox_l_TextureDelete", index)) return;
    g_TextureMgr.DeleteTexture(index);
}

void Xbox_l_PaletteDelete(DisplayRecord*, int32_t index) {
    if (!g_TextureMgr.GetDevice() || !PaletteInTable("Xbox_l_PaletteDelete", index)) return;
    g_TextureMgr.DeletePalette(index);
}

void PCTextureMgr_FreeShadowTextures() { g_TextureMgr.FreeShadowTextures(); }
void PCTextureMgr_CreateShadowTextures() { g_TextureMgr.CreateShadowTextures(); }
void PCTextureMgr_BindTexture(uint32_t stage, int32_t number) { g_TextureMgr.BindTexture(stage, number); }
void PCTextureMgr_BindTextureObject(uint32_t stage, void* record) {
    // The cast is unchecked: the record must be null or a PCNamedTexture that hasn't been
    // released.
    g_TextureMgr.BindTextureObject(stage, static_cast<const PCNamedTexture*>(record));
}
uint32_t PCTextureMgr_GetShadowTextureSize() { return g_TextureMgr.GetShadowSize(); }
void PCTextureMgr_SetShadowTarget(uint32_t index) { g_TextureMgr.SetShadowTarget(index); }
