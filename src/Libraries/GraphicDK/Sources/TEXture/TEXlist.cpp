#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"

#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "PCShell/PClog.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"

TEX_tdst_List TEX_gst_GlobalTexList;

namespace {

constexpr const char* kSource = "Libraries\\GraphicDK\\Sources\\TEXture\\TEXlist";
constexpr const char* kTooMany = "Too many referenced textures, check your multi-materials for unused textures";

template <typename T>
T* AllocZeroed(int32_t count) {
    const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(T);
    void* p = zun::Allocator::MallocOrThrow(GetMainGameAllocator(), bytes);
    std::memset(p, 0, bytes);
    return static_cast<T*>(p);
}

uint32_t Count(uint32_t state) { return state & TEX_C_CountMask; }
bool InUse(uint32_t state) { return (state & TEX_C_InUse) != 0; }

// Lookup by index: the entry at that position when it carries the index,
// else any entry in use that does (positions and indices agree in practice).
template <typename T>
T* Get(T* array, int32_t capacity, int32_t index) {
    if (!array || index < 0 || index >= capacity) return nullptr;
    T* e = &array[index];
    if (InUse(e->ul_State) && e->w_Index == index) return e;
    for (int32_t i = 0; i < capacity; ++i) {
        if (InUse(array[i].ul_State) && array[i].w_Index == index) return &array[i];
    }
    return nullptr;
}

template <typename T>
T* FindKey(T* array, int32_t capacity, BIG_KEY key) {
    if (!array) return nullptr;
    for (int32_t i = 0; i < capacity; ++i) {
        if (InUse(array[i].ul_State) && array[i].ul_Key == key) return &array[i];
    }
    return nullptr;
}

// Takes the first free position; the hint moves to the next free one after
// it, or stays when there is none (the array is then full).
template <typename T>
int32_t Take(T* array, int32_t capacity, int32_t* first_free) {
    int32_t position = *first_free;
    // The hint may point at an entry in use after a private add filled it.
    while (position < capacity && InUse(array[position].ul_State)) ++position;
    if (position >= capacity) {
        position = 0;
        while (position < capacity && InUse(array[position].ul_State)) ++position;
    }
    for (int32_t i = position + 1; i < capacity; ++i) {
        if (!InUse(array[i].ul_State)) {
            *first_free = i;
            return position;
        }
    }
    return position;
}

}  // namespace

int TEX_ComparePendingKeys(LST_tdst_Node* new_node, LST_tdst_Node* node) {
    const BIG_KEY a = *static_cast<const BIG_KEY*>(new_node->p_Data);
    const BIG_KEY b = *static_cast<const BIG_KEY*>(node->p_Data);
    return a < b ? -1 : 1;
}

void TEX_InitList() {
    TEX_tdst_List& l = TEX_gst_GlobalTexList;
    std::memset(&l, 0, sizeof l);
    l.l_NumberMaxOfTextures = TEX_C_MaxTextures;
    l.l_NumberMaxOfPalettes = TEX_C_MaxPalettes;
    l.dst_Texture = AllocZeroed<TextureListEntry>(TEX_C_MaxTextures);
    l.dst_Palette = AllocZeroed<PaletteListEntry>(TEX_C_MaxPalettes);
    LST_InitSortedList(&l.st_PendingTextures, TEX_ComparePendingKeys);
    LST_InitSortedList(&l.st_PendingPalettes, TEX_ComparePendingKeys);
}

void TEX_CloseList() {
    TEX_tdst_List& l = TEX_gst_GlobalTexList;
    FreeToOwner(l.dst_Texture);
    if (l.dst_Palette) {
        for (int32_t i = 0; i < l.l_NumberMaxOfPalettes; ++i) {
            if (InUse(l.dst_Palette[i].ul_State)) FreeToOwner(l.dst_Palette[i].pul_Colors);
        }
    }
    FreeToOwner(l.dst_Palette);
    LST_FreeList(&l.st_PendingTextures);
    LST_FreeList(&l.st_PendingPalettes);
    TEX_FreeDescriptions();
    TEX_FreeFontDescs();
    std::memset(&l, 0, sizeof l);
}

int16_t TEX_AddTexture(BIG_KEY key, uint32_t, uint8_t no_share) {
    TEX_tdst_List& l = TEX_gst_GlobalTexList;
    if (key == BIG_C_InvalidKey) return -1;
    if (!no_share) {
        l.b_Changed = 1;
        if (l.l_NumberOfTextures > 0) {
            if (TextureListEntry* e = TEX_FindByKey(key)) return e->w_Index;
        }
    }
    if (l.l_NumberOfTextures >= l.l_NumberMaxOfTextures) {
        ERR_AssertFailed(0, kSource, 218,
                         "(TEX_gst_GlobalTexList.l_NumberOfTextures < TEX_gst_GlobalTexList.l_NumberMaxOfTextures)",
                         kTooMany, nullptr, 1);
    }
    const int32_t position = Take(l.dst_Texture, l.l_NumberMaxOfTextures, &l.l_FirstFreeTexture);
    l.l_NumberOfTextures += 1;
    TextureListEntry* e = &l.dst_Texture[position];
    std::memset(e, 0, sizeof *e);
    e->w_Index = static_cast<int16_t>(position);
    e->ul_Key = key;
    e->ul_State = TEX_C_InUse;
    if (!no_share) LST_InsertSorted(&l.st_PendingTextures, e);
    return e->w_Index;
}

int16_t TEX_AddPalette(BIG_KEY key, uint8_t no_share) {
    TEX_tdst_List& l = TEX_gst_GlobalTexList;
    if (key == BIG_C_InvalidKey) return -1;
    if (!no_share && l.l_NumberOfPalettes > 0) {
        if (PaletteListEntry* e = TEX_FindPaletteByKey(key)) return e->w_Index;
    }
    if (l.l_NumberOfPalettes >= l.l_NumberMaxOfPalettes) {
        ERR_AssertFailed(0, kSource, 506,
                         "(TEX_gst_GlobalTexList.l_NumberOfPalettes < TEX_gst_GlobalTexList.l_NumberMaxOfPalettes)",
                         kTooMany, nullptr, 1);
    }
    const int32_t position = Take(l.dst_Palette, l.l_NumberMaxOfPalettes, &l.l_FirstFreePalette);
    l.l_NumberOfPalettes += 1;
    PaletteListEntry* e = &l.dst_Palette[position];
    std::memset(e, 0, sizeof *e);
    e->w_Index = static_cast<int16_t>(position);
    e->ul_Key = key;
    e->ul_State = TEX_C_InUse;
    if (!no_share) LST_InsertSorted(&l.st_PendingPalettes, e);
    return e->w_Index;
}

TextureListEntry* TEX_GetTexture(int32_t index) {
    const TEX_tdst_List& l = TEX_gst_GlobalTexList;
    return Get(l.dst_Texture, l.l_NumberMaxOfTextures, index);
}

PaletteListEntry* TEX_GetPalette(int32_t index) {
    const TEX_tdst_List& l = TEX_gst_GlobalTexList;
    return Get(l.dst_Palette, l.l_NumberMaxOfPalettes, index);
}

bool TEX_Exists(int32_t index) { return TEX_GetTexture(index) != nullptr; }

TextureListEntry* TEX_FindByKey(BIG_KEY key) {
    const TEX_tdst_List& l = TEX_gst_GlobalTexList;
    return FindKey(l.dst_Texture, l.l_NumberMaxOfTextures, key);
}

PaletteListEntry* TEX_FindPaletteByKey(BIG_KEY key) {
    const TEX_tdst_List& l = TEX_gst_GlobalTexList;
    return FindKey(l.dst_Palette, l.l_NumberMaxOfPalettes, key);
}

TextureListEntry* TEX_AddRef(int32_t index) {
    TextureListEntry* e = TEX_GetTexture(index);
    if (e) e->ul_State = (e->ul_State & ~TEX_C_CountMask) | ((Count(e->ul_State) + 1) & TEX_C_CountMask);
    return e;
}

TextureListEntry* TEX_Link(int32_t texture, int32_t target) {
    TextureListEntry* t = TEX_GetTexture(texture);
    TextureListEntry* g = TEX_GetTexture(target);
    if (!t || !g) return nullptr;
    t->w_Linked = static_cast<int16_t>(target);
    return TEX_AddRef(target);
}

void TEX_SetPalette(int32_t texture, int32_t palette) {
    TextureListEntry* t = TEX_GetTexture(texture);
    PaletteListEntry* p = TEX_GetPalette(palette);
    if (!t || !p) return;
    t->w_Palette = static_cast<int16_t>(palette);
    p->ul_State = (p->ul_State & ~TEX_C_CountMask) | ((Count(p->ul_State) + 1) & TEX_C_CountMask);
}

void TEX_Release(int32_t index) {
    TEX_tdst_List& l = TEX_gst_GlobalTexList;
    TextureListEntry* e = TEX_GetTexture(index);
    if (!e || Count(e->ul_State) == 0) return;
    const uint32_t count = Count(e->ul_State) - 1;
    e->ul_State = (e->ul_State & ~TEX_C_CountMask) | count;
    if (count > 0) {
        // The last reference of a native palettised texture is its own link.
        const bool self_link = count == 1 && (e->uw_Flags & TEX_C_Paletted) && e->w_Linked == e->w_Index;
        if (!self_link) return;
    }
    const int32_t position = static_cast<int32_t>(e - l.dst_Texture);
    if (position < l.l_FirstFreeTexture) l.l_FirstFreeTexture = position;
    if (CurrentDisplay && (e->ul_State & TEX_C_Uploaded)) {
        CurrentDisplay->st_Driver.pfn_TextureDelete(CurrentDisplay, e->w_Index);
    } else if (!(e->ul_State & TEX_C_Uploaded)) {
        LST_RemoveData(&l.st_PendingTextures, e);
    }
    e->ul_State &= ~TEX_C_Uploaded;
    if (e->uw_Flags & TEX_C_Animated) TEX_AnimatedRelease(e->w_Index);
    if (e->uw_Flags & TEX_C_Paletted) {
        TEX_ReleasePalette(e->w_Palette);
        e->uw_Flags &= ~TEX_C_Paletted;
        // A self-link finds the entry without the paletted flag and drops
        // its own last reference, which counts the entry out already.
        TEX_Release(e->w_Linked);
        if (!InUse(e->ul_State)) return;
    }
    l.l_NumberOfTextures -= 1;
    e->ul_State &= ~TEX_C_InUse;
}

void TEX_ReleasePalette(int32_t index) {
    TEX_tdst_List& l = TEX_gst_GlobalTexList;
    PaletteListEntry* p = TEX_GetPalette(index);
    if (!p || Count(p->ul_State) == 0) return;
    const uint32_t count = Count(p->ul_State) - 1;
    p->ul_State = (p->ul_State & ~TEX_C_CountMask) | count;
    if (count > 0) return;
    const int32_t position = static_cast<int32_t>(p - l.dst_Palette);
    if (position < l.l_FirstFreePalette) l.l_FirstFreePalette = position;
    if (CurrentDisplay && (p->ul_State & TEX_C_Uploaded)) CurrentDisplay->st_Driver.pfn_PaletteDelete(CurrentDisplay, p->w_Index);
    if ((p->uw_Flags & TEX_C_PalKeep) && p->pul_Colors) {
        FreeToOwner(p->pul_Colors);
        p->pul_Colors = nullptr;
    }
    if (!(p->ul_State & TEX_C_Uploaded)) LST_RemoveData(&l.st_PendingPalettes, p);
    p->ul_State &= ~TEX_C_InUse;
    l.l_NumberOfPalettes -= 1;
}

void TEX_MarkUsed(int32_t index) {
    if (TextureListEntry* e = TEX_GetTexture(index)) e->ul_State |= TEX_C_Marked;
}

void TEX_MarkPaletteUsed(int32_t index) {
    if (PaletteListEntry* p = TEX_GetPalette(index)) p->ul_State |= TEX_C_Marked;
}

void TEX_MarkUploaded(int32_t index) {
    if (TextureListEntry* e = TEX_GetTexture(index)) {
        e->ul_State |= TEX_C_Uploaded;
        LST_RemoveData(&TEX_gst_GlobalTexList.st_PendingTextures, e);
    }
}

void TEX_MarkPaletteUploaded(int32_t index) {
    if (PaletteListEntry* p = TEX_GetPalette(index)) {
        p->ul_State |= TEX_C_Uploaded;
        LST_RemoveData(&TEX_gst_GlobalTexList.st_PendingPalettes, p);
    }
}

bool TEX_HasChanged() { return TEX_gst_GlobalTexList.b_Changed != 0; }
void TEX_ClearChanged() { TEX_gst_GlobalTexList.b_Changed = 0; }
int32_t TEX_GetMaxTextures() { return TEX_C_MaxTextures; }
int32_t TEX_GetMaxPalettes() { return TEX_C_MaxPalettes; }

void TEX_ResetCursor(int16_t* cursor) { *cursor = 0; }

TextureListEntry* TEX_NextTexture(int16_t* cursor) {
    const TEX_tdst_List& l = TEX_gst_GlobalTexList;
    if (!l.dst_Texture) return nullptr;
    for (int32_t i = *cursor; i >= 0 && i < l.l_NumberMaxOfTextures; ++i) {
        if (InUse(l.dst_Texture[i].ul_State)) {
            *cursor = static_cast<int16_t>(i + 1);
            return &l.dst_Texture[i];
        }
    }
    *cursor = static_cast<int16_t>(l.l_NumberMaxOfTextures);
    return nullptr;
}

void TEX_ResetPendingCursor(LST_tdst_Node** cursor, bool palettes) {
    const TEX_tdst_List& l = TEX_gst_GlobalTexList;
    *cursor = palettes ? l.st_PendingPalettes.pst_First : l.st_PendingTextures.pst_First;
}

TextureListEntry* TEX_NextPendingTexture(LST_tdst_Node** cursor) {
    LST_tdst_Node* n = *cursor;
    if (!n) return nullptr;
    *cursor = n->pst_Next;
    return static_cast<TextureListEntry*>(n->p_Data);
}

PaletteListEntry* TEX_NextPendingPalette(LST_tdst_Node** cursor) {
    LST_tdst_Node* n = *cursor;
    if (!n) return nullptr;
    *cursor = n->pst_Next;
    return static_cast<PaletteListEntry*>(n->p_Data);
}

bool TEX_GetSize(int32_t index, int32_t* width, int32_t* height) {
    const TextureListEntry* e = TEX_GetTexture(index);
    if (!e || (e->uw_Flags & (TEX_C_Description | TEX_C_Paletted | TEX_C_Animated))) return false;
    // The fields hold 16-bit sizes.
    const int32_t w = static_cast<uint16_t>(e->w_Palette), h = static_cast<uint16_t>(e->w_Linked);
    if (w == 0 || h == 0) return false;
    *width = w;
    *height = h;
    return true;
}

uint32_t TEX_PaletteSize(const PaletteListEntry* palette) {
    switch (palette->uw_Flags & (TEX_C_PalLarge | TEX_C_Pal16)) {
        case 0: return 1024;
        case TEX_C_PalLarge: return 1152;
        case TEX_C_PalLarge | TEX_C_Pal16: return 192;
        default: return 64;
    }
}

int16_t TEX_DuplicateWithOwnPalette(int32_t index) {
    TEX_tdst_List& l = TEX_gst_GlobalTexList;
    TextureListEntry* source = TEX_GetTexture(index);
    if (!source || !(source->uw_Flags & TEX_C_Paletted) || l.l_NumberOfTextures + 2 >= l.l_NumberMaxOfTextures ||
        l.l_NumberOfPalettes + 1 >= l.l_NumberMaxOfPalettes) {
        return static_cast<int16_t>(index);
    }
    const BIG_KEY key = source->ul_Key;
    const uint16_t flags = source->uw_Flags;
    const int16_t source_palette = source->w_Palette;
    const int16_t source_linked = source->w_Linked;
    const int16_t a = TEX_AddTexture(key, 0, 1);
    const int16_t b = TEX_AddTexture(key, 0, 1);
    TEX_GetTexture(a)->uw_Flags = flags | TEX_C_OwnPalette;

    PaletteListEntry* from = TEX_GetPalette(source_palette);
    const int16_t p = TEX_AddPalette(from ? from->ul_Key : BIG_C_InvalidKey, 1);
    TEX_SetPalette(a, p);
    TEX_Link(a, b);
    PaletteListEntry* own = TEX_GetPalette(p);
    if (own && from) {
        own->uw_Flags = static_cast<uint16_t>((own->uw_Flags & 0xFF00) | (from->uw_Flags & 0xFF));
        if (from->pul_Colors) {
            const uint32_t size = TEX_PaletteSize(own);
            // The source block holds TEX_PaletteSize(from) bytes; never copy more.
            const uint32_t have = TEX_PaletteSize(from);
            own->pul_Colors = static_cast<uint32_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), size));
            std::memset(own->pul_Colors, 0, size);
            std::memcpy(own->pul_Colors, from->pul_Colors, size < have ? size : have);
        }
    }
    if (CurrentDisplay) {
        if (own) CurrentDisplay->st_Driver.pfn_PaletteSet(CurrentDisplay, own, p);
        CurrentDisplay->st_Driver.pfn_TextureSetPalette(CurrentDisplay, a, b, p, source_linked);
    }
    TEX_MarkPaletteUploaded(p);
    TEX_MarkUploaded(b);
    return a;
}
