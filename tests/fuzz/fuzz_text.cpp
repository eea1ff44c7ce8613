// Feeds arbitrary bytes as texts (they come from text banks and scripts) to
// the content operations of a screen text of 512 characters whose material
// has two fonts: setting and inserting text, deleting, the range setters and
// the layout. The first bytes choose the entry, the start and the length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "MeshWriter.h"
#include "TextParticleWriter.h"

namespace {

// One game object is built at setup, with a text and a two-part material as its visual, and is
// kept for the whole run. Each input picks an entry, a range and an operation, edits the text
// through either the owner or the text itself, queries the result and then checks the entry table.
// Nothing clears the text between inputs, so an edit works on whatever earlier inputs left in the
// other entries.
OBJ_tdst_GameObject* g_owner = nullptr;
// The same text the owner's visual refers to, so calls taking g_owner and calls taking g_text act
// on the same entries.
TextObject2D* g_text = nullptr;

// The local header only serves to find the type's loader. Parsing resumes right after the bytes
// the header used, and the loader's result is the object to keep. The file must name a known type,
// as pst_Type is used without a test.
GraphicObject* Load(const std::vector<uint8_t>& file) {
    GraphicObject header{};
    uint32_t version = 0;
    const uint32_t used = GOBJ_ReadHeader(&header, file.data(), file.size(), &version);
    const uint8_t* cursor = file.data() + used;
    return header.pst_Type->pfn_Load(&header, &cursor, file.data() + file.size(), 0, version);
}

GraphicObject* FontMaterial(uint32_t key) {
    // The texture is listed before the material that names its key is loaded, and the font
    // description is then attached to that same key.
    TEX_AddTexture(key, 0, 0);
    meshtools::MaterialDesc d;
    d.layers = {{0, 0x10, 0, 0, 0, key}};
    GraphicObject* m = Load(meshtools::BuildSingleMaterial(d));
    TextureFileDesc r{};
    r.uw_Width = 64;
    r.uw_Height = 64;
    TEX_FontDescAdd(key, &r);
    return m;
}

// Reads a byte as -128 to 127, so that 0xFF becomes -1 and ranges can start or end before the
// text.
int32_t Signed(const uint8_t* p) { return static_cast<int8_t>(*p); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    MATH_InitModule();
    DSP_InitModules();
    MultiMaterial* multi = MTL_NewMulti();
    // The count is set first, since the two slots written below must exist.
    MTL_SetSubCount(multi, 2);
    multi->dpst_SubMaterial[0] = GOBJ_CallAddRef(FontMaterial(0x7000));
    multi->dpst_SubMaterial[1] = GOBJ_CallAddRef(FontMaterial(0x7001));
    g_text = reinterpret_cast<TextObject2D*>(Load(gobjtools::BuildTextObjectFile(512)));
    g_owner = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    g_owner->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&g_text->st_Header);
    g_owner->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(&multi->st_Header);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int32_t entry = data[0] % 66;  // a few indices past the 64 entries
    const int32_t start = Signed(data + 1), length = Signed(data + 2);
    const uint8_t op = data[3], flags = data[4];
    const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
    TXO_SetEntryFlags(g_text, entry, flags & 1 ? TXO_C_Entry_FontCheck : 0);
    switch (op % 4) {
        case 0: TXO_SetEntryText(g_owner, entry, text.c_str()); break;
        case 1:
            // Filling the neighbouring entry first puts other characters in the shared storage, so
            // the insertion has to keep them in place. The modulo keeps the neighbour valid: entry
            // 63 gives 0, entry 65 gives 2.
            TXO_SetEntryText(g_owner, (entry + 1) % 64, "AB\nCD");
            TXO_SetEntryTextAt(g_owner, entry, start, text.c_str());
            break;
        case 2:
            TXO_SetEntryText(g_owner, entry, text.c_str());
            TXO_DeleteChars(g_owner, entry, start, length);
            break;
        default:
            TXO_SetEntryText(g_owner, entry, text.c_str());
            TXO_SetSelection(g_owner, entry, start, length);
            // The low two bits of op chose this case; the six left give 0 to 63, far more than the
            // material's two fonts.
            TXO_SetCharsFont(g_text, entry, start, length, op >> 2, Signed(data + 4) * 4);
            // Dividing by 64 gives sizes from -2 to just under 2, so zero and negative sizes are
            // tried too.
            TXO_SetCharsSize(g_owner, entry, start, length, Signed(data + 1) / 64.0f, Signed(data + 2) / 64.0f);
            TXO_SetCharsPosition(g_owner, entry, start, length, 0.25f, 0.5f);
            TXO_ShowLines(g_owner, entry, start, length);
            TXO_ShowPages(g_owner, entry, start, length);
            TXO_Layout(g_text, entry, start, length);
            break;
    }
    int32_t mn[2], mx[2];
    TXO_GetRangeBounds(g_text, entry, start, length, mn, mx);
    TXO_GetLineExtent(g_text, entry, start, length, mn, mx, start);
    // Larger than the text's 512 characters, which leaves room for a terminator.
    char buffer[600];
    TXO_GetChars(g_owner, entry, start, length, buffer);
    TXO_CountFlaggedChars(g_owner, entry, -2, -2);
    // Entries stay packed inside the capacity.
    uint32_t end = 0;
    for (uint32_t i = 0; i < TXO_C_NbEntries; ++i) {
        const TextEntry& e = g_text->dst_Entry[i];
        if (e.uw_First + e.uw_Count > g_text->ul_NbChars) __builtin_trap();
        // A filled entry must start where the one before it ended: after an entry at 0 with 3
        // characters, the next filled one starts at 3. An empty entry's start is not compared, but
        // it becomes the start expected of the next.
        if (e.uw_Count && e.uw_First != end) __builtin_trap();
        end = e.uw_First + e.uw_Count;
    }
    return 0;
}
