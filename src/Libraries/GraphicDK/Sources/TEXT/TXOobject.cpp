// Text objects: the records, the type's slots, the module display object, the
// global strings that escapes insert and the table of text keys.

#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

namespace {

// Owns the life of text objects, the setters of their entries and the module's shared strings and
// keys. Setters that take a game object follow it through its visual to the text record and then
// to a bounds-checked entry; when a step fails they do nothing. Fonts are found through one module
// display object: TXO_UseMaterialOf puts a text owner's material on it and TXO_GetFontDesc reads
// fonts from there, so the first must run before the second. The global strings and the key table
// are file-wide and belong to no single text.
OBJ_tdst_GameObject* g_module_object = nullptr;
char g_global[TXO_C_NbGlobalStrings][TXO_C_GlobalStringSize];
uint32_t g_key_count = 0;
uint32_t g_keys[TXO_C_MaxKeys];

// The slot is taken as its low byte.
char* GlobalSlot(int32_t slot) {
    // A slot of 256 wraps to 0, while -1 becomes 255 and is refused with null.
    const uint32_t s = static_cast<uint32_t>(slot) & 0xFFu;
    return s < TXO_C_NbGlobalStrings ? g_global[s] : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ module

void TXO_InitModule() {
    GraphicObjectType& type = GraphicObjectTypeTable[GOBJ_C_Type_Text];
    type.pfn_Load = TXO_Load;
    type.pfn_Release = TXO_Release;
    type.pfn_MarkUsedTextures = TXO_MarkUsedTextures;
    type.pfn_Prepare = TXO_Prepare;
    type.pfn_Render = TXO_Render;
    type.pfn_Reset = TXO_Reset;
    // A second call keeps the existing display object, though the fonts and global strings are
    // still emptied below.
    if (!g_module_object) {
        g_module_object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        OBJ_tdst_Visual* v = g_module_object->pst_Base->pst_Visual;
        v->ul_DrawMask = (v->ul_DrawMask & ~0x10000u) | 0x800u;
    }
    TEX_FreeFontDescs();
    for (auto& s : g_global) s[0] = 0;
}

void TXO_CloseModule() {
    if (g_module_object) {
        // The visual borrows its material and mesh without taking a reference, so both pointers
        // are cleared before the object is removed.
        g_module_object->pst_Base->pst_Visual->pst_Material = nullptr;
        g_module_object->pst_Base->pst_Visual->pst_GO = nullptr;
        OBJ_GameObject_Remove(g_module_object, 0);
        g_module_object = nullptr;
    }
    TEX_FreeFontDescs();
}

OBJ_tdst_GameObject* TXO_GetModuleObject() { return g_module_object; }

TextObject2D* TXO_Create() {
    auto* t = OBJ_New<TextObject2D>();
    GOBJ_InitHeader(&t->st_Header, GOBJ_C_Type_Text);
    t->uc_NbEntries = TXO_C_NbEntries;
    t->dst_Entry = OBJ_NewArray<TextEntry>(TXO_C_NbEntries);
    t->uc_NbEffects = 0;
    t->uc_MaxEffects = TXO_C_MaxEffects;
    t->uw_ScreenWidth = 640;
    t->uw_ScreenHeight = 480;
    // -1 stands for no cached font, because 0 is a valid font number.
    t->w_FontCache = -1;
    return t;
}

GraphicObject* TXO_Load(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t) {
    // The data holds just a character count; the characters are filled in later. A null or
    // reversed range becomes a zero-length reader. On a damaged file the caller's cursor stays
    // where it was.
    const bool ok = cursor && *cursor && end && end >= *cursor;
    OBJ_tdst_Reader r(ok ? *cursor : nullptr, ok ? static_cast<uint32_t>(end - *cursor) : 0);
    uint32_t count = r.Long();
    if (r.Failed()) {
        PC_DebugPrintf("TXO_Load: file 0x%08X is damaged: %s (byte %u)\n", LOA_GetCurrentRefKey(), r.Error(),
                       r.ErrorOffset());
        return nullptr;
    }
    // Entries address characters with 16-bit offsets.
    if (count > TXO_C_MaxChars) count = TXO_C_MaxChars;
    TextObject2D* t = TXO_Create();
    t->ul_NbChars = count;
    if (count) t->dst_Char = OBJ_NewArray<TextChar>(count);
    *cursor = r.Position();
    return &t->st_Header;
}

// Drops one reference: a count of 2 returns 1 and keeps the record, a count of 1 frees it and
// returns 0. A null or foreign object also returns 0, so 0 alone does not prove that something was
// freed.
int32_t TXO_Release(GraphicObject* go) {
    if (!go || GOBJ_GetTypeNumber(go) != GOBJ_C_Type_Text) return 0;
    auto* t = reinterpret_cast<TextObject2D*>(go);
    if (go->l_RefCount-- > 1) return go->l_RefCount;
    // The current effect may point into this record's own array, so it is forgotten while that
    // memory still exists.
    TXO_ForgetCurrentEffectOf(t);
    if (t->ul_NbChars && t->dst_Char) OBJ_Free(t->dst_Char);
    if (t->uc_NbEntries && t->dst_Entry) OBJ_Free(t->dst_Entry);
    OBJ_ForgetLoadedAddress(go);
    OBJ_Free(t);
    return 0;
}

void TXO_MarkUsedTextures(GraphicObject*, uint8_t* table, GraphicObject* material) {
    if (material) MTL_MarkUsedTextures(material, table);
}

uint32_t TXO_Prepare(OBJ_tdst_Visual*, uint32_t* out) {
    if (out) *out = 0;
    return 1;
}

// Zeroes the entries and drops the effects but keeps the character array and its size. Old
// characters remain in memory, though no entry reaches them once its count is 0.
void TXO_Reset(GraphicObject* go) {
    if (!go || GOBJ_GetTypeNumber(go) != GOBJ_C_Type_Text) return;
    auto* t = reinterpret_cast<TextObject2D*>(go);
    if (t->dst_Entry) std::memset(t->dst_Entry, 0, sizeof(TextEntry) * t->uc_NbEntries);
    t->uc_NbEffects = 0;
    TXO_ForgetCurrentEffectOf(t);
}

// ------------------------------------------------------------------ objects and entries

TextObject2D* TXO_GetFromObject(const OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) || !o->pst_Base || !o->pst_Base->pst_Visual)
        return nullptr;
    // A visual can hold other kinds of graphic object, so the type number is checked before the
    // cast.
    GraphicObject* go = o->pst_Base->pst_Visual->pst_GO;
    return go && GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Text ? reinterpret_cast<TextObject2D*>(go) : nullptr;
}

// Also refuses when there is no character array, so a caller that gets an entry may index dst_Char
// without testing it.
TextEntry* TXO_GetEntry(TextObject2D* t, int32_t index) {
    if (!t || !t->dst_Char || index < 0 || index >= t->uc_NbEntries) return nullptr;
    return &t->dst_Entry[index];
}

// Returns -1 for a bad index, which keeps it apart from 0, an empty entry.
int32_t TXO_GetEntryCharCount(TextObject2D* t, int32_t index) {
    if (!t || index < 0 || index >= static_cast<int32_t>(TXO_C_NbEntries) || !t->dst_Entry) return -1;
    return t->dst_Entry[index].uw_Count;
}

float* TXO_GetEntryPositionPtr(TextObject2D* t, int32_t index) {
    TextEntry* e = TXO_GetEntry(t, index);
    return e ? &e->f_X : nullptr;
}

// Replaces the whole flag word, alignment included. To change one flag, read the word first and
// write it back; nothing is laid out again here.
void TXO_SetEntryFlags(TextObject2D* t, int32_t index, uint32_t flags) {
    if (TextEntry* e = TXO_GetEntry(t, index)) e->uw_Flags = static_cast<uint16_t>(flags);
}

uint32_t TXO_GetEntryFlags(TextObject2D* t, int32_t index) {
    const TextEntry* e = TXO_GetEntry(t, index);
    return e ? e->uw_Flags : 0;
}

// x and y are fractions of the screen, so x 0.5 on a 640-wide screen starts at pixel 320; z feeds
// the drawing depth.
void TXO_SetEntryPosition(TextObject2D* t, int32_t index, const MATH_tdst_Vector* v) {
    TextEntry* e = TXO_GetEntry(t, index);
    if (!e || !v) return;
    e->f_X = v->x;
    e->f_Y = v->y;
    e->f_Z = v->z;
}

namespace {
TextEntry* EntryOf(OBJ_tdst_GameObject* o, int32_t index) { return TXO_GetEntry(TXO_GetFromObject(o), index); }
}  // namespace

void TXO_SetEntryBoxGlyph(OBJ_tdst_GameObject* o, int32_t index, int32_t font, int32_t glyph) {
    if (TextEntry* e = EntryOf(o, index)) {
        e->uc_BoxGlyph = static_cast<uint8_t>(glyph);
        e->uc_BoxFont = static_cast<uint8_t>(font);
    }
}

// Edges are screen fractions relative to the entry's position, and z is ignored. With
// TXO_C_Entry_FitBox set, TXO_Render overwrites them from the text's bounds.
void TXO_SetEntryBox(OBJ_tdst_GameObject* o, int32_t index, const MATH_tdst_Vector* min, const MATH_tdst_Vector* max) {
    TextEntry* e = EntryOf(o, index);
    if (!e || !min || !max) return;
    e->f_BoxLeft = min->x;
    e->f_BoxTop = min->y;
    e->f_BoxRight = max->x;
    e->f_BoxBottom = max->y;
}

void TXO_SetEntryBoxMargin(OBJ_tdst_GameObject* o, int32_t index, float margin) {
    if (TextEntry* e = EntryOf(o, index)) e->f_BoxMargin = margin;
}

void TXO_SetEntryBoxColor(OBJ_tdst_GameObject* o, int32_t index, uint32_t color) {
    TXO_SetEntryBoxColors(o, index, color, color, color, color);
}

void TXO_SetEntryBoxColors(OBJ_tdst_GameObject* o, int32_t index, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
    if (TextEntry* e = EntryOf(o, index)) {
        e->aul_BoxColor[0] = c0;
        e->aul_BoxColor[1] = c1;
        e->aul_BoxColor[2] = c2;
        e->aul_BoxColor[3] = c3;
    }
}

void TXO_SetEntryAlign(OBJ_tdst_GameObject* o, int32_t index, uint8_t horizontal, uint8_t vertical) {
    if (TextEntry* e = EntryOf(o, index)) {
        // Horizontal 2 with vertical 1 gives 2 | 4 = 6; the entry's other flags are kept.
        const auto align = static_cast<uint16_t>((horizontal & 3) | ((vertical & 3) << 2));
        e->uw_Flags = static_cast<uint16_t>((e->uw_Flags & ~(TXO_C_Entry_HAlignMask | TXO_C_Entry_VAlignMask)) | align);
    }
}

void TXO_SetEntryWrap(OBJ_tdst_GameObject* o, int32_t index, float wrap) {
    TextEntry* e = EntryOf(o, index);
    if (!e) return;
    e->f_Wrap = wrap;
    TextObject2D* t = TXO_GetFromObject(o);
    if (!(e->uw_Flags & TXO_C_Entry_NoLayout)) {
        // The owner's material must be in place before the layout, which otherwise would work with
        // the fonts of whichever object used the module last.
        TXO_UseMaterialOf(t, o);
        TXO_Layout(t, index, 0, 0);
    }
}

void TXO_SetEntryScale(OBJ_tdst_GameObject* o, int32_t index, uint32_t scale) {
    if (TextEntry* e = EntryOf(o, index)) {
        // A value of 0x04030201 is stored as 1, 2, 3, 4.
        for (int k = 0; k < 4; ++k) e->auc_Scale[k] = static_cast<uint8_t>(scale >> (8 * k));
    }
}

void TXO_SetEntryScaleXY(OBJ_tdst_GameObject* o, int32_t index, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (TextEntry* e = EntryOf(o, index)) {
        const int32_t v[4] = {a, b, c, d};
        for (int k = 0; k < 4; ++k) e->auc_Scale[k] = static_cast<uint8_t>(v[k]);
    }
}

void TXO_ClearAll(OBJ_tdst_GameObject* o) {
    if (TextObject2D* t = TXO_GetFromObject(o)) TXO_Reset(&t->st_Header);
}

// ------------------------------------------------------------------ global strings and keys

void TXO_SetGlobalString(int32_t slot, const char* text) {
    char* s = GlobalSlot(slot);
    if (!s) return;
    // Copies at most 31 characters and always ends with a zero; a null text leaves n at 0 and so
    // empties the slot.
    size_t n = 0;
    if (text) {
        while (n < TXO_C_GlobalStringSize - 1 && text[n]) ++n;
        std::memcpy(s, text, n);
    }
    s[n] = 0;
}

void TXO_SetGlobalStringChar(int32_t slot, int32_t position, char c) {
    char* s = GlobalSlot(slot);
    if (!s) return;
    // The last byte is forced to zero and positions stop at 30, so the slot stays terminated
    // whatever is written. A character put beyond the current end stays invisible until the gap
    // before it is filled.
    s[TXO_C_GlobalStringSize - 1] = 0;
    if (position >= 0 && position < static_cast<int32_t>(TXO_C_GlobalStringSize - 1)) s[position] = c;
}

const char* TXO_GetGlobalString(int32_t slot) { return GlobalSlot(slot); }

int32_t TXO_GetGlobalStringLength(int32_t slot) {
    const char* s = GlobalSlot(slot);
    return s ? static_cast<int32_t>(strnlen(s, TXO_C_GlobalStringSize)) : 0;
}

void TXO_ResetKeyTable() { g_key_count = 0; }

// Registering 7, 9, 7 in an empty table returns 0, 1, 0: a known key gets its old slot back.
int32_t TXO_RegisterKey(uint32_t key) {
    if (g_key_count >= TXO_C_MaxKeys) return 0;
    for (uint32_t i = 0; i < g_key_count; ++i) {
        if (g_keys[i] == key) return static_cast<int32_t>(i);
    }
    g_keys[g_key_count] = key;
    return static_cast<int32_t>(g_key_count++);
}

// ------------------------------------------------------------------ fonts

void TXO_UseMaterialOf(TextObject2D* t, const OBJ_tdst_GameObject* o) {
    if (g_module_object) {
        const OBJ_tdst_Visual* v = o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) && o->pst_Base
                                       ? o->pst_Base->pst_Visual
                                       : nullptr;
        g_module_object->pst_Base->pst_Visual->pst_Material = v ? v->pst_Material : nullptr;
    }
    if (t) {
        // A cached font number refers to the previous material, so it cannot outlive the change.
        t->w_FontCache = -1;
        t->pst_FontDesc = nullptr;
    }
}

FontDescriptor* TXO_GetFontDesc(TextObject2D* t, int32_t font) {
    // No early answer from the cache: the font table moves its records when
    // it grows, so a kept pointer may be stale.
    if (!t) return nullptr;
    // The search uses the module's material; t merely receives the result, and a failed search
    // leaves its cached fields as they were.
    GraphicObject* material = g_module_object ? g_module_object->pst_Base->pst_Visual->pst_Material : nullptr;
    if (!material) return nullptr;
    FontDescriptor* f = TEX_GetFontDesc(material, font);
    // The font table answers a material without a font with a blank record
    // made for it; a text has no font there.
    if (!f || f->pst_Material) return nullptr;
    t->w_FontCache = static_cast<int16_t>(font);
    t->pst_FontDesc = f;
    return f;
}
