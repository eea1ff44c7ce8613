#pragma once
// Text tests: the graphics modules started (the text module makes its
// display object), texts loaded from files the writer builds, owner objects
// showing them, and a font material whose glyphs the tests choose.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "TextParticleWriter.h"
#include "fixtures/MeshFiles.h"

namespace texttest {

constexpr uint32_t kFontKey = 0x7100;

class TextTest : public testing::Test {
protected:
    void SetUp() override {
        MATH_InitModule();
        DSP_InitModules();
    }
    void TearDown() override {
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        DSP_CloseModules();
    }

    static TextObject2D* Load(uint32_t capacity) {
        return reinterpret_cast<TextObject2D*>(
            testsupport::LoadGraphicObjectFile(gobjtools::BuildTextObjectFile(capacity)));
    }
    // An object whose visual shows the text with the material (references taken).
    OBJ_tdst_GameObject* Owner(TextObject2D* t, GraphicObject* material = nullptr) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        o->pst_Base->pst_Visual->pst_GO = t ? GOBJ_CallAddRef(&t->st_Header) : nullptr;
        o->pst_Base->pst_Visual->pst_Material = material ? GOBJ_CallAddRef(material) : nullptr;
        objects_.push_back(o);
        return o;
    }
    // A material whose texture has a font record of 64 x 32 pixels; every
    // glyph spans u 0..0.25 and v 0.5..1 unless a test changes it.
    static GraphicObject* FontMaterial(uint32_t key = kFontKey) {
        TEX_AddTexture(key, 0, 0);
        GraphicObject* m = &testsupport::LoadTestMaterial(0x10, key)->st_Header;
        TextureFileDesc r{};
        r.uw_Width = 64;
        r.uw_Height = 32;
        TEX_FontDescAdd(key, &r);
        for (auto& g : Font(key)->af_Glyph) {
            g[0] = 0.0f;
            g[1] = 0.25f;
            g[2] = 0.5f;
            g[3] = 1.0f;
        }
        return m;
    }
    static FontDescriptor* Font(uint32_t key = kFontKey) {
        for (int32_t i = 0; i < TEX_gl_NumberOfFontDesc; ++i) {
            if (TEX_gdst_FontDesc[i].ul_TextureKey == key) return &TEX_gdst_FontDesc[i];
        }
        return nullptr;
    }

    // The codes of an entry, '|' after a character that ends its line.
    static std::string Text(TextObject2D* t, int32_t index) {
        std::string s;
        const TextEntry& e = t->dst_Entry[index];
        for (uint32_t i = 0; i < e.uw_Count; ++i) {
            const TextChar& c = t->dst_Char[e.uw_First + i];
            s += static_cast<char>(c.ul_Word & 0xFF);
            if (c.ul_Word & TXO_C_Char_LineEnd) s += '|';
        }
        return s;
    }
    static const TextChar& Char(TextObject2D* t, int32_t index, int32_t i) {
        return t->dst_Char[t->dst_Entry[index].uw_First + i];
    }

    std::vector<OBJ_tdst_GameObject*> objects_;
};

}  // namespace texttest
