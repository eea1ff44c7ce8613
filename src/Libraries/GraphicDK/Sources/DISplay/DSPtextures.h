#pragma once
// The display's side of the texture upload. Engine thread (the world loader
// thread runs it while the main thread waits).

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

// The texture pass, when a world is attached or loaded: the textures of the
// texture list that wait for an upload and that the world uses are read,
// planned against the display's texture memory and handed to the driver
// (slots 15 to 18), with the palettes they show; procedural textures get
// their pixel buffers; the list's new-textures flag is cleared. Nothing
// happens without a display.
void DSP_LoadWorldTextures(DisplayRecord* display, WOR_tdst_World* world);
// While the archive is read as a stream, skips stream files up to the one
// that starts with the texture end marker 0x0FF7C0DE.
void DSP_SkipTextureStream();

// Expands a raw-with-palette texture to 32 bits before its upload: the raw
// pixels of the description's linked texture (read now through raw_desc,
// which the information pass filled) through the description's palette,
// into width x height pixels of the description, red first or, with the
// display's colour exchange, blue first. A raw texture that is a font
// queues the alias of this texture's key. False, with no pixels prepared,
// when the raw file cannot be read, its pixels do not cover the
// description, or the palette has no colour data: the texture is then not
// to be uploaded.
bool DSP_UploadPalettedTexture(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* desc,
                               TextureFileDesc* raw_desc);
