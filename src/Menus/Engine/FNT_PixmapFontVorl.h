#pragma once
// The engine's pixmap font: a .mft file's glyph table and alpha atlas, the
// atlas made a white texture, and text drawn as one quad per glyph.

#include <cstdint>
#include <span>

#include "Menus/Common/FNT_Font.h"

struct PCNamedTexture;

class FNT_CPixmapFontVorl : public FNT_CPixmapFont {
public:
    static constexpr uint32_t kHeaderSize = 5248;  // everything before the atlas

    ~FNT_CPixmapFontVorl() override;
    bool Load(const std::string& path, const char* name) override;
    void DrawText(const char16_t* text, int x, int y, float scale, uint32_t colour, bool bold, bool italic,
                  bool underlined, int length) override;
    // Reads a .mft image: every field only when enough bytes remain; an
    // atlas of width or height 0, or larger than the bytes left, fails.
    bool Parse(std::span<const uint8_t> bytes);
    PCNamedTexture* GetTexture() const { return m_hTexture; }

private:
    void ReleaseTexture();
    PCNamedTexture* m_hTexture = nullptr;
};
