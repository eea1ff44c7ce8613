#include "Libraries/GraphicDK/Sources/DISplay/DSPtextures.h"

#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXupload.h"

bool DSP_UploadPalettedTexture(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* desc,
                               TextureFileDesc* raw_desc) {
    TEX_FreeFileBuffers(desc);
    const TextureListEntry* raw = TEX_GetTexture(desc->l_RawKey);
    const PaletteListEntry* palette = TEX_GetPalette(desc->l_PaletteKey);
    if (!raw || !raw_desc) return false;
    // A palettised copy of a font shows its glyphs: the font's record learns its key.
    if (raw_desc->uw_Flags & TEX_C_FlagFont) TEX_QueueFontKeyAlias(raw->ul_Key, entry->ul_Key);
    bool prepared = false;
    if (TEX_LoadFileData(raw->ul_Key, raw_desc)) {
        const bool swap = (display->aul_UploadSettings[0] & DSP_C_Upload_SwapColors) != 0;
        prepared = TEX_ExpandPaletted(desc, raw_desc, palette, swap);
    }
    TEX_FreeFileBuffers(raw_desc);
    return prepared;
}
