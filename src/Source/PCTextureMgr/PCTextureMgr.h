#pragma once
// The renderer's textures: the device textures of the engine's texture list
// by index, the palettes of palettised textures, the 16 render textures of the
// shadows and a cache of textures made from image files in memory (menu
// pictures), shared by name. Palettised textures keep their 8-bit indices and
// are expanded through their palette into the drawn texture only when they
// are bound after the palette or the pixels changed. Every list texture is
// made twice: a system-memory copy that takes the pixels and a default-pool
// copy that is drawn, refilled from the first after a device reset.
//
// Main thread, or the world loader thread while the main thread waits (the
// texture pass); the device serialises its own calls. Without a device
// (Init not run, or the device failed) every entry point does nothing.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Graphics/GfxDevice.h"

struct DisplayRecord;
struct TextureListEntry;
struct TextureFileDesc;
struct PaletteListEntry;

// One entry of the texture table (or of the shadow table).
struct PCTexture {
    gfx::Texture* mp_Texture = nullptr;     // drawn: default pool
    std::vector<uint8_t> mauc_Indices;      // palettised: the indices of every level, else empty
    int32_t ml_Palettised = 0;
    int32_t ml_Palette = -1;
    int32_t ml_Dirty = 1;                   // the drawn texture waits for its palette expansion
    gfx::Texture* mp_SysTexture = nullptr;  // system-memory copy, the source of UpdateTexture
    int32_t ml_GenerateMips = 0;            // palettised: levels below the first are filtered after expansion
    int32_t ml_OwnColors = 0;               // request 37 made this pair the entry's own, of one level

    // Request 37: width x height engine colours become the texels (a pair of
    // that size and one level is made first when the entry has none of its
    // own); the entry no longer shows a palette.
    void ReplaceColors(gfx::Device* device, const uint32_t* colors, uint32_t width, uint32_t height);

    // Releases both textures (and makes the pair anew for the system-memory
    // pool, else only the drawn one in that pool). Failures are reported.
    gfx::Result Create(gfx::Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       uint32_t format, uint32_t pool);
    void ReleaseTextures();
    // Both textures and the index copy.
    void Free();
    // The pixels of a texture description into new textures.
    void Upload(gfx::Device* device, const TextureFileDesc* desc);
    // Expands the index copy through 256 engine colours into every level.
    void ApplyPalette(gfx::Device* device, const uint32_t* colors);
    void RestoreAfterReset(gfx::Device* device);
    // Palettised source: a new pair with the same first level and a copy of
    // its indices; otherwise the source's two textures, shared.
    void CopyFrom(gfx::Device* device, const PCTexture& source);
};

// A texture made from an image file in memory, shared by name.
struct PCNamedTexture {
    int32_t l_RefCount = 1;
    std::string s_Name;
    gfx::Texture* p_Texture = nullptr;  // none when the image could not be made
    int32_t l_Width = 0, l_Height = 0;  // of its first level; 0 x 0 without a texture
};

class PCTextureMgr {
public:
    static constexpr uint32_t MaxShadows = 16;
    // Bound texture numbers with this bit address the shadow textures.
    static constexpr uint32_t kShadowBit = 0x80000000u;

    PCTextureMgr() = default;
    ~PCTextureMgr();
    PCTextureMgr(const PCTextureMgr&) = delete;
    PCTextureMgr& operator=(const PCTextureMgr&) = delete;

    // Takes the device and sizes the tables (entries empty and dirty,
    // palettes none); rebuilds what a reset left and makes the shadow textures.
    void Init(gfx::Device* device, uint32_t textures, uint32_t palettes);
    // Frees everything; the manager has no device afterwards.
    void Close();
    // The shadow render textures of the size the settings ask for (none with
    // shadows off). The render target, depth surface and viewport in use
    // before are set back afterwards.
    void CreateShadowTextures();
    void FreeShadowTextures();
    // Before a device reset: the shadow textures and every drawn texture go;
    // the system-memory copies are marked wholly dirty.
    void ReleaseForReset();
    // After it: the drawn textures again from their copies, then the shadows.
    void RestoreAfterReset();

    // The driver slots' work (and request 22's palette store); an index
    // outside the tables does nothing.
    void UploadTexture(int32_t index, const TextureFileDesc* desc);
    void DeleteTexture(int32_t index);
    // A palette entry without colour data stores nothing.
    void StorePalette(int32_t index, const PaletteListEntry* palette);
    void DeletePalette(int32_t index);
    void SetTexturePalette(int32_t index, int32_t palette, int32_t source);
    void ReplaceColors(int32_t index, const uint32_t* colors, uint32_t width, uint32_t height);

    // -1 none; kShadowBit | n the shadow texture n (above 15 the program
    // stops with an assertion); else the texture table, converted first when
    // its palette or pixels changed. A number past the table binds none.
    void BindTexture(uint32_t stage, int32_t number);
    void BindTextureObject(uint32_t stage, const PCNamedTexture* named);
    // Shadow texture [index] becomes render target 0, without depth-stencil.
    void SetShadowTarget(uint32_t index);

    // The named texture for an image file in memory (TGA, DDS, BMP) with that
    // many mip levels (0 the full chain); a name already made is shared with
    // one more reference. A failed creation still makes and caches the
    // record, without a texture and of size 0 x 0.
    PCNamedTexture* CreateTextureFromMemory(const char* name, const void* data, uint32_t size, uint32_t mip_levels);
    // The cached record with one more reference, or null.
    PCNamedTexture* FindNamedTexture(const char* name);
    // Drops a reference; the last one frees the texture and the record.
    void ReleaseTexture(PCNamedTexture* named);

    gfx::Device* GetDevice() const { return mp_Device; }
    uint32_t GetTextureCount() const { return static_cast<uint32_t>(mast_Textures.size()); }
    uint32_t GetPaletteCount() const { return static_cast<uint32_t>(mapul_Palettes.size()); }
    uint32_t GetShadowSize() const { return mul_ShadowSize; }
    // For tests: an entry, a shadow entry, a palette block (null when absent).
    const PCTexture* GetTexture(int32_t index) const;
    const PCTexture* GetShadow(uint32_t index) const;
    const uint32_t* GetPalette(int32_t index) const;

private:
    bool HasTexture(int32_t index) const;
    bool HasPalette(int32_t index) const;

    gfx::Device* mp_Device = nullptr;
    std::vector<PCTexture> mast_Textures;
    std::vector<uint32_t*> mapul_Palettes;  // 256 engine colours each, or none
    std::map<std::string, PCNamedTexture*> mo_Names;
    std::vector<PCTexture> mast_Shadows;
    uint32_t mul_ShadowSize = 0;
};

// The renderer's instance.
extern PCTextureMgr g_TextureMgr;

// ------------------------------------------------ driver slots
// Texture indices are checked against the texture table and palette indices
// against the palette table; one outside is ignored with a debugger line.
// Slot 15: the description's pixels into entry [index].
void Xbox_l_TextureCreate(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* desc, int32_t index);
// Slot 17: stores the palette's colours as palette [index].
void Xbox_l_PaletteSet(DisplayRecord* display, PaletteListEntry* palette, int32_t index);
// Slot 18: entry [index] (first a copy of entry [source] unless source is -1)
// shows palette [palette]; the linked index is not used.
void Xbox_l_TextureSetPalette(DisplayRecord* display, int32_t index, int32_t linked, int32_t palette,
                              int32_t source);
// Request 37 (DSP_tdst_TextureColors): the colours become entry [index]'s
// texels; an entry outside the table, no colours or a size of 0 do nothing.
void Xbox_l_TextureReplaceColors(const void* record);
// Slot 20: the textures of entry [index] go.
void Xbox_l_TextureDelete(DisplayRecord* display, int32_t index);
// Slot 21: palette [index] goes, and the textures of every palettised entry
// that shows it.
void Xbox_l_PaletteDelete(DisplayRecord* display, int32_t index);

// The settings' shadow switch and the blend stage and render target of the
// drawing code reach the manager through these.
void PCTextureMgr_FreeShadowTextures();
void PCTextureMgr_CreateShadowTextures();
// A texture number (-1 none, bit 31 a shadow texture) or a named texture
// record (PCNamedTexture) to a sampler stage.
void PCTextureMgr_BindTexture(uint32_t stage, int32_t number);
void PCTextureMgr_BindTextureObject(uint32_t stage, void* record);
// The shadow textures' side in pixels (0: none) and the shadow target.
uint32_t PCTextureMgr_GetShadowTextureSize();
void PCTextureMgr_SetShadowTarget(uint32_t index);
