/*
 * Loads a bitmap font from a .mft file and draws strings with it. Load reads the file, lets Parse
 * fill the glyph table and alpha pixels, then wraps those pixels in an in-memory TGA image for the
 * renderer. DrawText needs the texture that a successful Load leaves behind and draws nothing
 * after a failed one. Texture and drawing calls go through the MNU_gst_Renderer table, and
 * positions are scaled from menu units to screen pixels.
 */
#include "Menus/Engine/FNT_PixmapFontVorl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Menus/Engine/MNU_MenuSystem.h"
#include "Menus/Engine/MNU_Renderer.h"
#include "PCShell/PClog.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

namespace {

// Little-endian fields that never read past the end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Comparing n with the bytes left, rather than adding it to pos_, cannot wrap round, because
    // pos_ never passes the end.
    bool Skip(size_t n) {
        if (bytes_.size() - pos_ < n) return false;
        pos_ += n;
        return true;
    }
    bool Bytes(void* out, size_t n) {
        if (bytes_.size() - pos_ < n) return false;
        std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    // T must be 1, 2 or 4 bytes wide. Shifting makes the result independent of the host's byte
    // order: bytes 2C 01 give 0x012C, or 300. The memcpy keeps the bits as they are, so floats can
    // be read too.
    template <class T>
    bool Get(T& v) {
        uint8_t raw[sizeof(T)];
        if (!Bytes(raw, sizeof raw)) return false;
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(raw[i]) << (8 * i);
        if constexpr (sizeof(T) == 4) {
            uint32_t b32 = static_cast<uint32_t>(bits);
            std::memcpy(&v, &b32, 4);
        } else if constexpr (sizeof(T) == 2) {
            uint16_t b16 = static_cast<uint16_t>(bits);
            std::memcpy(&v, &b16, 2);
        } else {
            uint8_t b8 = static_cast<uint8_t>(bits);
            std::memcpy(&v, &b8, 1);
        }
        return true;
    }
    size_t Remaining() const { return bytes_.size() - pos_; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

}  // namespace

FNT_CPixmapFontVorl::~FNT_CPixmapFontVorl() { ReleaseTexture(); }

void FNT_CPixmapFontVorl::ReleaseTexture() {
    if (m_hTexture) MNU_gst_Renderer.pfn_ReleaseTexture(m_hTexture);
    m_hTexture = nullptr;
}

bool FNT_CPixmapFontVorl::Parse(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    // The extra byte stays zero, so a name that fills all 64 bytes is still terminated.
    char name[65] = {};
    if (!r.Skip(15) || !r.Bytes(name, 64)) return false;
    uint8_t size = 0;
    if (!r.Get(size) || !r.Skip(4)) return false;
    FNT_SGlyph glyphs[NB_GLYPHS];
    for (FNT_SGlyph& g : glyphs) {
        if (!r.Get(g.code) || !r.Get(g.width) || !r.Get(g.height) || !r.Get(g.x_offset) || !r.Get(g.y_offset) ||
            !r.Get(g.advance) || !r.Get(g.tu0) || !r.Get(g.tv0) || !r.Get(g.tu1) || !r.Get(g.tv1)) {
            return false;
        }
    }
    int32_t unused[2];
    uint16_t w = 0, h = 0;
    if (!r.Get(unused[0]) || !r.Get(unused[1]) || !r.Get(w) || !r.Get(h)) return false;
    const size_t atlas = static_cast<size_t>(w) * h;
    // Tested before the allocation, so a short file that claims a huge atlas fails without
    // reserving memory for it.
    if (atlas == 0 || r.Remaining() < atlas) return false;
    std::vector<uint8_t> pixels(atlas);
    if (!r.Bytes(pixels.data(), atlas)) return false;
    // Members change only from here on, so a failed parse leaves the previous font data whole.
    SetName(name);
    m_FontSize = size;
    std::memcpy(m_Glyphs, glyphs, sizeof glyphs);
    m_Unused[0] = unused[0], m_Unused[1] = unused[1];
    m_AtlasWidth = w, m_AtlasHeight = h;
    m_Pixels = std::move(pixels);
    return true;
}

bool FNT_CPixmapFontVorl::Load(const std::string& path, const char* name) {
    SetName(name);
    m_LoadPath = path;
    char file[256];
    std::snprintf(file, sizeof file, "%s%s.mft", path.c_str(), name ? name : "");
    // Released before the first possible failure, so a failed reload cannot go on drawing with the
    // old atlas.
    ReleaseTexture();
    auto fail = [&] {
        PC_LogPrintf("[Error] FNT_CPixmapFontVorl::Load() - Unable to load '%s%s.mft\n", path.c_str(), name ? name : "");
        return false;
    };
    // The package names the font: it may not lead out of the game folder.
    if (!MNU_IsSafeDataPath(file)) return fail();
    std::vector<uint8_t> bytes;
    if (!MNU_ReadMenuFile(file, "[Error] FNT_CPixmapFontVorl::LoadFileFromDisk() - Font file", bytes)) return fail();
    if (!Parse(bytes)) return fail();
    // The atlas as a white image with the texels' alpha, top row first.
    std::vector<uint8_t> tga(18 + m_Pixels.size() * 4, 0);
    // An 18-byte TGA header: uncompressed true colour, 32 bits per pixel, origin at the top left.
    // Sizes are stored low byte first, so a width of 300 becomes 0x2C, 0x01.
    tga[2] = 2;
    tga[12] = static_cast<uint8_t>(m_AtlasWidth & 0xFF);
    tga[13] = static_cast<uint8_t>(m_AtlasWidth >> 8);
    tga[14] = static_cast<uint8_t>(m_AtlasHeight & 0xFF);
    tga[15] = static_cast<uint8_t>(m_AtlasHeight >> 8);
    tga[16] = 32;
    tga[17] = 0x20;
    for (size_t i = 0; i < m_Pixels.size(); ++i) {
        uint8_t* p = &tga[18 + i * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = m_Pixels[i];
    }
    m_hTexture = MNU_gst_Renderer.pfn_CreateTextureFromMemory(name, tga.data(), static_cast<uint32_t>(tga.size()), 1);
    // A handle without an image behind it is given back here, so it ends in the same failure as a
    // null one.
    if (m_hTexture && !m_hTexture->p_Texture) ReleaseTexture();
    if (!m_hTexture) return fail();
    return true;
}

void FNT_CPixmapFontVorl::DrawText(const char16_t* text, int x, int y, float scale, uint32_t colour, bool bold,
                                   bool italic, bool, int length) {
    if (!text || !m_hTexture) return;
    const float sx = MNU_ScaleX(), sy = MNU_ScaleY();
    const float page_h = static_cast<float>(g_MenuPageHeight);
    const FNT_SGlyph* at = FindGlyph(u'@');
    // Italic moves both x edges by the same amount: an '@' 16 units wide at sx 2 gives 8 pixels.
    const float o = italic && at ? static_cast<float>(at->width) * sx * 0.25f : 0.0f;
    float pen = static_cast<float>(x);
    for (int i = 0; i < length && text[i]; ++i) {
        const FNT_SGlyph* g = FindGlyph(text[i]);
        if (!g) continue;  // no glyph: nothing drawn, no advance
        const float left = (static_cast<float>(g->x_offset) * scale + pen) * sx;
        const float right = left + static_cast<float>(g->width) * scale * sx;
        // Menu y counts upwards here, so it is flipped against the page height. With page height
        // 480, y 100, y_offset 20, scale 1 and sy 2, top is (480 - 120) * 2 = 720.
        const float top = (page_h - (static_cast<float>(y) + static_cast<float>(g->y_offset) * scale)) * sy;
        const float bottom = top + static_cast<float>(g->height) * scale * sy;
        const float x0 = std::floor(left) - 0.5f + o, y0 = std::floor(top) - 0.5f;
        const float x1 = std::ceil(right) - 0.5f + o, y1 = std::ceil(bottom) - 0.5f;
        MNU_gst_Renderer.pfn_DrawQuads2D(x0, y0, x1, y1, g->tu0, g->tv0, g->tu1, g->tv1, colour, colour, colour,
                                         colour, 0.0f, 1, m_hTexture);
        // Bold draws the glyph again, one scaled menu unit to the right; the advance stays the
        // same.
        if (bold) {
            const float shift = scale * sx;
            MNU_gst_Renderer.pfn_DrawQuads2D(x0 + shift, y0, x1 + shift, y1, g->tu0, g->tv0, g->tu1, g->tv1, colour,
                                             colour, colour, colour, 0.0f, 1, m_hTexture);
        }
        pen += static_cast<float>(g->advance) * scale;
    }
}
