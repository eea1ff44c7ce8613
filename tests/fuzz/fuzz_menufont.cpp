// Pixmap font files (.mft): any bytes are loaded through the font's own
// reader (from a file of the work folder, as a package's font is), then the
// glyphs are measured and drawn, characters without a glyph among them.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Engine/FNT_PixmapFontVorl.h"
#include "Menus/Engine/MNU_Renderer.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

namespace {
void QuietAssert(const char*, const char*, int) {}

PCNamedTexture g_texture;
float g_sink = 0.0f;

void Draw(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2, uint32_t, uint32_t,
          uint32_t, uint32_t, float, uint32_t, const PCNamedTexture*) {
    g_sink += x1 + y1 + x2 + y2 + tu1 + tv1 + tu2 + tv2;
}
PCNamedTexture* Create(const char*, const void* data, uint32_t size, uint32_t) {
    // Read the image the font made, to the last byte.
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) g_sink += bytes[i];
    ++g_texture.l_RefCount;
    return &g_texture;
}
PCNamedTexture* Find(const char*) { return nullptr; }
void Release(PCNamedTexture*) { --g_texture.l_RefCount; }
uint32_t Width() { return 1280; }
uint32_t Height() { return 960; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    MNU_SetAssertHandler(QuietAssert);
    // A texture record the menus only hand on.
    g_texture.p_Texture = reinterpret_cast<gfx::Texture*>(static_cast<uintptr_t>(0x1000));
    MNU_gst_Renderer = {Draw, Create, Find, Release, Width, Height};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out("Fuzz.mft", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FNT_CPixmapFontVorl font;
    if (!font.Load("", "Fuzz")) return 0;
    std::u16string text;
    for (char16_t c = 0; c < 300; ++c) text += c;
    text += u"\t\x20AC\xFFFF\n@";
    g_sink += static_cast<float>(font.TextWidth(text.c_str()) + font.TextWidth(text.c_str() + 40));
    for (char16_t c : text) g_sink += static_cast<float>(font.GlyphWidth(c));
    font.DrawText(text.c_str(), 10, 20, 1.5f, 0xFFFFFFFFu, true, true, false, static_cast<int>(text.size()));
    return 0;
}
