#pragma once
// The global texture list and the palette list beside it. Every user of a
// texture (materials, 2D texts, modifiers, menus) names it by its index here;
// entries added for sharing are found by archive key and wait on a pending
// list until the world texture pass uploads them. Main thread only (and the
// loader thread while the main thread waits); no locks.
//
// Taking a texture by key: TEX_FindByKey, else TEX_AddTexture(key, 0, 0);
// then TEX_AddRef on the index; give it back with TEX_Release.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

constexpr int32_t TEX_C_MaxTextures = 500;
constexpr int32_t TEX_C_MaxPalettes = 150;

struct TEX_tdst_List {
    int32_t l_NumberMaxOfTextures;
    int32_t l_NumberOfTextures;
    TextureListEntry* dst_Texture;
    uint32_t b_Changed;  // a shared texture was added since the last world texture pass
    int32_t l_FirstFreeTexture;
    int32_t l_FirstFreePalette;
    int32_t l_NumberMaxOfPalettes;
    int32_t l_NumberOfPalettes;
    PaletteListEntry* dst_Palette;
    LST_tdst_List st_PendingTextures;  // ascending by key
    LST_tdst_List st_PendingPalettes;
};
extern TEX_tdst_List TEX_gst_GlobalTexList;

// Graphics start-up and close (DSP_InitModules, DSP_CloseModules).
void TEX_InitList();
// Frees both arrays, the colours of every palette in use and the shared
// descriptions; the record is zeroed.
void TEX_CloseList();

// Index of the entry for the key; key -1 gives -1. Without no_share an entry
// with the key is reused (no reference added) and the changed flag rises; a
// new shared entry joins the pending list. A full list is a fatal assertion.
// The second argument is ignored.
int16_t TEX_AddTexture(BIG_KEY key, uint32_t ignored, uint8_t no_share);
int16_t TEX_AddPalette(BIG_KEY key, uint8_t no_share);

// The entry in use with that index, else null.
TextureListEntry* TEX_GetTexture(int32_t index);
PaletteListEntry* TEX_GetPalette(int32_t index);
bool TEX_Exists(int32_t index);
// The lowest entry in use with that key, else null.
TextureListEntry* TEX_FindByKey(BIG_KEY key);
PaletteListEntry* TEX_FindPaletteByKey(BIG_KEY key);

// One more reference; null when absent.
TextureListEntry* TEX_AddRef(int32_t index);
// texture's linked field = target, which gains a reference; returns the target.
TextureListEntry* TEX_Link(int32_t texture, int32_t target);
// texture's palette field = palette, which gains a reference.
void TEX_SetPalette(int32_t texture, int32_t palette);
// Drops a reference; at 0 the entry is freed (the driver deletes an uploaded
// one while a display is current). A palettised texture linked to itself is
// freed when its count falls to 1.
void TEX_Release(int32_t index);
void TEX_ReleasePalette(int32_t index);

// State bit 30. Callers pass indices that exist.
void TEX_MarkUsed(int32_t index);
void TEX_MarkPaletteUsed(int32_t index);
// State bit 31, and the entry leaves its pending list.
void TEX_MarkUploaded(int32_t index);
void TEX_MarkPaletteUploaded(int32_t index);

bool TEX_HasChanged();
void TEX_ClearChanged();
int32_t TEX_GetMaxTextures();
int32_t TEX_GetMaxPalettes();

// Walk of the textures in use in position order: each call returns the next
// entry in use at or after the cursor and moves the cursor one past it; null
// at the end.
void TEX_ResetCursor(int16_t* cursor);
TextureListEntry* TEX_NextTexture(int16_t* cursor);

// Walk of a pending list from its head (palettes: the palette list). The
// cursor already points past the returned entry, so the caller may mark it
// uploaded (which unlinks it) before asking for the next.
void TEX_ResetPendingCursor(LST_tdst_Node** cursor, bool palettes);
TextureListEntry* TEX_NextPendingTexture(LST_tdst_Node** cursor);
PaletteListEntry* TEX_NextPendingPalette(LST_tdst_Node** cursor);
// Order of the pending lists: ascending by key (before when the new key is lower).
int TEX_ComparePendingKeys(LST_tdst_Node* new_node, LST_tdst_Node* node);

// The width and height of a true-colour texture as the world texture pass
// left them in its palette and linked fields; false for a palettised,
// animated or description entry (those fields name other entries) and for an
// entry without a size yet.
bool TEX_GetSize(int32_t index, int32_t* width, int32_t* height);

// Bytes of a palette's colour block by its flags 0x41: 1024, 0x40 1152,
// 0x41 192, 0x01 64.
uint32_t TEX_PaletteSize(const PaletteListEntry* palette);

// A new private texture showing the same pixels through a private copy of
// the palette (driver slots 17 and 18); the index given when the texture is
// not palettised or the lists lack room.
int16_t TEX_DuplicateWithOwnPalette(int32_t index);
