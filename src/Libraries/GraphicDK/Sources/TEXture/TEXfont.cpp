#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"

#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"

FontDescriptor* TEX_gdst_FontDesc = nullptr;
int32_t TEX_gl_NumberOfFontDesc = 0;

namespace {

constexpr int kMaxAliases = 16;
constexpr uint32_t kEndWord = 0xFFFFFFFFu;
constexpr uint32_t kEntrySize = 20;
constexpr uint32_t kFirstEntry = 12;

struct Alias {
    BIG_KEY font, paletted;
};
Alias g_aliases[kMaxAliases];
int g_alias_count = 0;

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float LoadFloat(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

FontDescriptor* Append() {
    const auto bytes = static_cast<uint32_t>((TEX_gl_NumberOfFontDesc + 1) * sizeof(FontDescriptor));
    TEX_gdst_FontDesc = static_cast<FontDescriptor*>(
        TEX_gdst_FontDesc ? zun::Allocator::ReallocOrThrow(GetMainGameAllocator(), TEX_gdst_FontDesc, bytes)
                          : zun::Allocator::MallocOrThrow(GetMainGameAllocator(), bytes));
    FontDescriptor* f = &TEX_gdst_FontDesc[TEX_gl_NumberOfFontDesc++];
    std::memset(f, 0, sizeof *f);
    f->ul_TextureKey = BIG_C_InvalidKey;
    f->ul_SecondKey = BIG_C_InvalidKey;
    return f;
}

}  // namespace

void TEX_FontDescAdd(BIG_KEY key, const TextureFileDesc* record) {
    FontDescriptor* f = nullptr;
    for (int32_t i = 0; i < TEX_gl_NumberOfFontDesc && !f; ++i) {
        if (TEX_gdst_FontDesc[i].ul_TextureKey == key) f = &TEX_gdst_FontDesc[i];
    }
    if (!f) {
        f = Append();
        f->ul_TextureKey = key;
    }
    f->uw_Width = record->uw_Width;
    f->uw_Height = record->uw_Height;
    std::memset(f->af_Glyph, 0, sizeof f->af_Glyph);
    if (record->ul_ValueA != 0) TEX_LoadFontDesc(f, record->ul_ValueA);
}

bool TEX_LoadFontDesc(FontDescriptor* font, BIG_KEY key) {
    uint32_t length = 0;
    const uint8_t* data = TEX_ReadFile(key, &length);
    if (!data || length < kFirstEntry || std::memcmp(data, "FONTDESC", 8) != 0) return false;
    if (length < kFirstEntry + 4 || Load32(data + length - 4) != kEndWord) return false;
    // The glyph offsets divide by the texture's size: a font texture without
    // one is as damaged as its file.
    if (font->uw_Width == 0 || font->uw_Height == 0) return false;
    const uint32_t end = length - 4;
    uint32_t at = kFirstEntry;
    const float half_w = 0.5f / static_cast<float>(font->uw_Width);
    const float half_h = 0.5f / static_cast<float>(font->uw_Height);
    while (at < end) {
        // An entry running into the end word is not a whole entry.
        if (end - at < kEntrySize) return false;
        const uint32_t code = Load32(data + at);
        if (code < TEX_C_FirstGlyph || code >= TEX_C_FirstGlyph + TEX_C_GlyphCount) return false;
        const float c0 = LoadFloat(data + at + 4), c1 = LoadFloat(data + at + 8);
        const float c2 = LoadFloat(data + at + 12), c3 = LoadFloat(data + at + 16);
        float* g = font->af_Glyph[code - TEX_C_FirstGlyph];
        g[0] = c0 + half_w;
        g[1] = c2;
        g[2] = c1 + half_h;
        g[3] = c3;
        at += kEntrySize;
    }
    return at == end;
}

FontDescriptor* TEX_GetFontDesc(GraphicObject* material, int32_t sub_material) {
    if (material && GOBJ_GetTypeNumber(material) == GOBJ_C_Type_MultiMaterial) {
        GraphicObject* entry = sub_material >= 0 ? MTL_GetMultiEntry(material, static_cast<uint32_t>(sub_material)) : nullptr;
        if (!entry) entry = MTL_GetMultiEntry(material, 0);
        // A multi-material without entries keeps a record of its own.
        if (entry) material = entry;
    }
    if (material && GOBJ_GetTypeNumber(material) == GOBJ_C_Type_SingleMaterial) {
        TextureListEntry* t = TEX_GetTexture(MTL_GetFirstLayerTexture(material));
        if (t && (t->uw_Flags & TEX_C_Paletted)) t = TEX_GetTexture(t->w_Linked);
        if (t) {
            for (int32_t i = 0; i < TEX_gl_NumberOfFontDesc; ++i) {
                FontDescriptor* f = &TEX_gdst_FontDesc[i];
                if (f->ul_TextureKey == t->ul_Key || f->ul_SecondKey == t->ul_Key) return f;
            }
        }
    }
    // Only a record made for a material answers for it: the records of font
    // textures hold no material either.
    for (int32_t i = 0; i < TEX_gl_NumberOfFontDesc; ++i) {
        const FontDescriptor& f = TEX_gdst_FontDesc[i];
        if (f.b_ForMaterial && f.pst_Material == material) return &TEX_gdst_FontDesc[i];
    }
    FontDescriptor* f = Append();
    f->pst_Material = material;
    f->b_ForMaterial = true;
    for (auto& g : f->af_Glyph) g[3] = 1.0f;
    return f;
}

void TEX_QueueFontKeyAlias(BIG_KEY font_key, BIG_KEY paletted_key) {
    if (g_alias_count >= kMaxAliases) return;
    g_aliases[g_alias_count++] = {font_key, paletted_key};
}

void TEX_ApplyFontKeyAliases() {
    for (int a = 0; a < g_alias_count; ++a) {
        for (int32_t i = 0; i < TEX_gl_NumberOfFontDesc; ++i) {
            if (TEX_gdst_FontDesc[i].ul_TextureKey != g_aliases[a].font) continue;
            TEX_gdst_FontDesc[i].ul_SecondKey = g_aliases[a].paletted;
            break;
        }
    }
    g_alias_count = 0;
}

void TEX_FreeFontDescs() {
    FreeToOwner(TEX_gdst_FontDesc);
    TEX_gdst_FontDesc = nullptr;
    TEX_gl_NumberOfFontDesc = 0;
    g_alias_count = 0;
}
