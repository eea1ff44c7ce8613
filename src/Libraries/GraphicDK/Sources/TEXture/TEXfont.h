#pragma once
// Font descriptors: the rectangle of every character (32 to 255) of a font
// texture, read from the FONTDESC file its trailer names. 2D texts and text
// effects ask for the descriptor of a material's texture. Main thread only.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

struct GraphicObject;

constexpr int TEX_C_FirstGlyph = 32;
constexpr int TEX_C_GlyphCount = 224;

struct FontDescriptor {
    BIG_KEY ul_TextureKey;
    BIG_KEY ul_SecondKey;          // a palettised texture showing the font's pixels
    GraphicObject* pst_Material;   // made for a material no key matched
    // Per character: first coordinate + 0.5 / width, third, second + 0.5 /
    // height, fourth.
    float af_Glyph[TEX_C_GlyphCount][4];
    uint16_t uw_Width, uw_Height;
    bool b_ForMaterial;            // made for pst_Material (which may be null), not for a texture key
};

// The font table (grown one record at a time; records move when it grows).
extern FontDescriptor* TEX_gdst_FontDesc;
extern int32_t TEX_gl_NumberOfFontDesc;

// After a data pass of a font texture: the record of that key (made when
// missing) takes the record's size, its glyphs are zeroed and read again from
// the FONTDESC file named by value A when it is not 0.
void TEX_FontDescAdd(BIG_KEY key, const TextureFileDesc* record);
// True when the file was read whole: at least 12 bytes, "FONTDESC" first and
// 0xFFFFFFFF last; entries from offset 12 until the end word; a code outside
// 32-255 stops with false (entries read stay).
bool TEX_LoadFontDesc(FontDescriptor* font, BIG_KEY key);
// The descriptor of a material's font; never null (a record with glyphs
// (0, 0, 0, 1) is made for a material without one).
FontDescriptor* TEX_GetFontDesc(GraphicObject* material, int32_t sub_material);
// Up to 16 (font texture key, palettised texture key) pairs; more are dropped.
void TEX_QueueFontKeyAlias(BIG_KEY font_key, BIG_KEY paletted_key);
// Each queued pair names its palettised key as the second key of the font's
// record; the queue empties.
void TEX_ApplyFontKeyAliases();
// Frees the font table and empties the alias queue (graphics close).
void TEX_FreeFontDescs();
