/*
 * Turns the texture list's pending entries that a world uses into driver textures, in fixed
 * stages: choose entries, read descriptions, load palettes, settle which palettised textures share
 * another entry's pixels, plan memory, upload, bind palettes. The stages share one Pass, whose
 * descriptions are indexed by texture index, and the option TEX_C_OptNoUpload, which an early
 * stage sets to keep a texture out of the upload loop. Binding comes after both uploads because it
 * names textures and palettes by index. The stream is skipped to its end marker even when there is
 * nothing to upload.
 */
#include "Libraries/GraphicDK/Sources/DISplay/DSPtextures.h"

#include <cstring>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXupload.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"

// A missing raw entry or raw description ends the call before any file is read. Otherwise the raw
// pixels live only from the load to the expansion, and their buffers are freed whether or not
// either step succeeded.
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

namespace {

constexpr uint32_t kTextureEndMarker = 0x0FF7C0DEu;

// Copies the bytes instead of casting the pointer, so the file data needs no particular alignment.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two forms count as palettised: a reference to raw pixels plus a palette, and a native texture in
// one of the two indexed formats.
bool IsPalettised(const TextureFileDesc* r) {
    return r->uc_Type == TEX_C_PalettedRef ||
           (r->uc_Type == TEX_C_Native && (r->uc_Format == TEX_C_Fmt8 || r->uc_Format == TEX_C_Fmt4));
}

// The pass's work lists: one description per texture index (every index the
// list can hand out, so frames added during the pass find theirs), the
// textures kept and the palettes read, in order.
struct Pass {
    // Sized once for the whole index range and never grown, so pointers into it stay valid while
    // more textures are kept.
    std::vector<TextureFileDesc> descs;
    std::vector<int16_t> kept;
    // One flag per texture index, so that Keep refuses a duplicate without searching the list.
    std::vector<uint8_t> in_kept;
    std::vector<int16_t> palettes;

    // Ignores -1, an index beyond the table and a repeat: keeping 7 twice leaves a single 7, so no
    // texture is uploaded twice.
    void Keep(int16_t index) {
        if (index < 0 || static_cast<size_t>(index) >= in_kept.size() || in_kept[index]) return;
        in_kept[index] = 1;
        kept.push_back(index);
    }
    // Frees the file buffers on each way out of the pass, the early return included.
    ~Pass() {
        for (TextureFileDesc& d : descs) TEX_FreeFileBuffers(&d);
    }
};

// May append to pass.kept, so the caller must loop by position. The no-upload option is set as
// soon as the information is read and is taken back only for textures that are not descriptions.
void Prepare(uint32_t flags, Pass& pass, int16_t index) {
    TextureListEntry* entry = TEX_GetTexture(index);
    TextureFileDesc* r = &pass.descs[index];
    if (!entry || !TEX_LoadFileInfo(entry->ul_Key, r, true)) return;
    r->uw_Options |= TEX_C_OptNoUpload;
    if (r->uc_Type == TEX_C_Desc) {
        // A description shows its base texture; it is not uploaded itself.
        entry->uw_Flags |= TEX_C_Description;
        TextureDescription* d = TEX_RecordDescription(r);
        TEX_SetEntryDescription(entry, d);
        if (d) pass.Keep(d->w_BaseIndex);
        return;
    }
    r->uw_Options &= ~TEX_C_OptNoUpload;
    if (r->uc_Type == TEX_C_Procedural) {
        TEX_ProcAdd(index, static_cast<uint16_t>(r->ul_ValueA), static_cast<uint16_t>(r->ul_ValueC), r->ul_ValueB);
    } else if (r->uc_Type == TEX_C_AnimatedList) {
        TEX_tdst_AnimFrame* frames = TEX_RecordFrames(r);
        const uint32_t count = r->ul_ValueA;
        for (uint32_t i = 0; frames && i < count; ++i) {
            // An index of -1 marks a frame that is not in the texture list yet: it is added and
            // referenced here, then kept so that this same pass loads it.
            if (frames[i].w_Index == -1) {
                frames[i].w_Index = TEX_AddTexture(frames[i].ul_Key, 0, 0);
                TEX_AddRef(frames[i].w_Index);
            }
            pass.Keep(frames[i].w_Index);
        }
        entry->uw_Flags |= TEX_C_Animated;
        TEX_AnimatedAdd(index, static_cast<uint8_t>(count), static_cast<uint16_t>(r->ul_ValueC), frames);
        // The animated record owns the frames now.
        r->ul_ValueB = 0;
    } else if (IsPalettised(r)) {
        entry->uw_Flags |= TEX_C_Paletted;
        pass.Keep(TEX_ResolvePaletted(flags, r, index));
    }
}

}  // namespace

void DSP_SkipTextureStream() {
    // A break leaves only the loop, so the accept-any-key setting is switched off again on each
    // path that switched it on.
    if (!LOA_IsSpeedModeReading()) return;
    LOA_SetAcceptAnyStreamKey(1);
    while (!BIG_SpeedMode_AtEnd()) {
        uint32_t length = 0;
        const uint8_t* file = LOA_FetchFile(&length);
        if (!file || (length >= 4 && Load32(file) == kTextureEndMarker)) break;
    }
    LOA_SetAcceptAnyStreamKey(0);
}

void DSP_LoadWorldTextures(DisplayRecord* display, WOR_tdst_World* world) {
    if (!display) return;
    CurrentDisplay = display;
    uint32_t* settings = display->aul_UploadSettings;
    // A copy taken once: the later stages test the same word even though the planner receives the
    // settings by pointer.
    const uint32_t flags = settings[0];
    const int32_t n = TEX_GetMaxTextures();

    Pass pass;
    pass.descs.assign(n, TextureFileDesc{});
    pass.in_kept.assign(n, 0);
    uint8_t* used = GOBJ_CollectUsedTextures(display, static_cast<uint32_t>(n), world);
    LST_tdst_Node* cursor = nullptr;
    TEX_ResetPendingCursor(&cursor, false);
    while (TextureListEntry* e = TEX_NextPendingTexture(&cursor)) {
        if (e->w_Index >= 0 && used[e->w_Index]) pass.Keep(e->w_Index);
    }
    OBJ_Free(used);
    if (pass.kept.empty()) {
        TEX_ClearChanged();
        DSP_SkipTextureStream();
        return;
    }

    // The size is read again on each turn because Prepare can append. With kept = {3} and texture
    // 3 animated over frames 8 and 9, the list becomes {3, 8, 9} and the loop runs three times.
    for (size_t i = 0; i < pass.kept.size(); ++i) {
        Prepare(flags, pass, pass.kept[i]);
        TEX_MarkUsed(pass.kept[i]);
    }

    TEX_ResetPendingCursor(&cursor, true);
    // Runs after the descriptions are read, so that a palette which became pending meanwhile is
    // loaded too.
    while (PaletteListEntry* p = TEX_NextPendingPalette(&cursor)) {
        TEX_LoadPalette(p, (flags & DSP_C_Upload_SwapColors) != 0);
        TEX_MarkPaletteUsed(p->w_Index);
        pass.palettes.push_back(p->w_Index);
    }
    TEX_ClearChanged();

    for (int16_t index : pass.kept) {
        TextureFileDesc* r = &pass.descs[index];
        TextureListEntry* entry = TEX_GetTexture(index);
        if (!entry || (r->uw_Options & TEX_C_OptNoUpload) || !IsPalettised(r)) continue;
        // Bit 1 selects the true-colour copy: the entry links to it with no palette and is not
        // uploaded itself. The key fields hold list indices at this point.
        if (r->ul_Resolution & 2) {
            entry->w_Linked = static_cast<int16_t>(r->l_TrueColorKey);
            entry->w_Palette = -1;
            r->uw_Options |= TEX_C_OptNoUpload;
            continue;
        }
        entry->w_Linked = static_cast<int16_t>(r->l_RawKey);
        entry->w_Palette = static_cast<int16_t>(r->l_PaletteKey);
        // Bit 2 selects the raw indices. If texture 12 uses raw texture 5, then 5 is not uploaded
        // and 12 takes over its format and size. A texture that is its own raw source uploads as
        // it is, and a raw index out of range cancels the upload.
        if (r->ul_Resolution & 4) {
            if (r->l_RawKey < 0 || r->l_RawKey >= n) {
                r->uw_Options |= TEX_C_OptNoUpload;
            } else if (r->l_RawKey != index) {
                TextureFileDesc* raw = &pass.descs[r->l_RawKey];
                raw->uw_Options |= TEX_C_OptNoUpload;
                r->uc_Format = raw->uc_Format;
                r->uw_Width = raw->uw_Width;
                r->uw_Height = raw->uw_Height;
                // The raw pixels are never uploaded themselves: their entry
                // still tells their size, as an uploaded texture's does.
                TextureListEntry* raw_entry = TEX_GetTexture(r->l_RawKey);
                if (raw_entry && !(raw_entry->uw_Flags & (TEX_C_Description | TEX_C_Paletted | TEX_C_Animated))) {
                    raw_entry->w_Palette = static_cast<int16_t>(raw->uw_Width);
                    raw_entry->w_Linked = static_cast<int16_t>(raw->uw_Height);
                }
            }
        } else if (r->uc_Type == TEX_C_PalettedRef) {
            r->uw_Options |= TEX_C_OptNoUpload;
        }
    }

    TEX_PlanTextureMemory(settings, pass.descs.data(), n, 0);
    TEX_PlanTextureMemory(settings, pass.descs.data(), n, 1);

    for (int16_t index : pass.kept) {
        TextureFileDesc* r = &pass.descs[index];
        TextureListEntry* entry = TEX_GetTexture(index);
        if (!entry || (r->uw_Options & TEX_C_OptNoUpload) || (entry->uw_Flags & TEX_C_Animated)) continue;
        // The alternative path needs both the texture's own flag and the display's setting.
        const bool alternative = (r->uw_Flags & TEX_C_FlagAlternative) && (flags & DSP_C_Upload_AltPath);
        display->al_UploadedCounts[alternative ? 1 : 0] += 1;
        if (r->uc_Type == TEX_C_PalettedRef) {
            TextureFileDesc* raw = r->l_RawKey >= 0 && r->l_RawKey < n ? &pass.descs[r->l_RawKey] : nullptr;
            if (!DSP_UploadPalettedTexture(display, entry, r, raw)) continue;
            // Planned after the expansion and before the upload; the size stored below is computed
            // from these target fields.
            TEX_PlanTarget(flags, r);
        }
        TEX_UploadTexture(display, entry, r, index);
        // Depth is in bits, hence the division: 32 x 256 x 128 / 8 gives 131072 bytes. The product
        // is formed in 64 bits so that large sizes do not overflow before it.
        entry->ul_Size = static_cast<uint32_t>(uint64_t{r->uc_TargetDepth} * r->uw_TargetWidth * r->uw_TargetHeight / 8);
    }

    for (int16_t index : pass.palettes) {
        PaletteListEntry* p = TEX_GetPalette(index);
        if (!p) continue;
        display->st_Driver.pfn_PaletteSet(display, p, index);
        TEX_MarkPaletteUploaded(index);
    }

    for (int16_t index : pass.kept) {
        const TextureFileDesc* r = &pass.descs[index];
        const TextureListEntry* entry = TEX_GetTexture(index);
        if (!entry || r->uc_Depth > 8 || !(entry->uw_Flags & TEX_C_Paletted)) continue;
        // A texture whose indices another entry holds starts as a copy of it,
        // so that the driver has pixels to show through this palette.
        const int32_t source = entry->w_Linked != index ? entry->w_Linked : -1;
        display->st_Driver.pfn_TextureSetPalette(display, index, entry->w_Linked, entry->w_Palette, source);
    }

    TEX_ProcCreateResources(display);

    for (int16_t index : pass.palettes) {
        PaletteListEntry* p = TEX_GetPalette(index);
        if (!p || (p->uw_Flags & TEX_C_PalKeep) || (flags & DSP_C_Upload_KeepPalettes)) continue;
        // The colours can go only now: the expansion read them and the driver has been given them.
        // The list entry stays, with a null pointer.
        FreeToOwner(p->pul_Colors);
        p->pul_Colors = nullptr;
    }
    TEX_ApplyFontKeyAliases();
    DSP_SkipTextureStream();

    // Recounts the whole texture list, not only this pass. Descriptions and animated entries are
    // left out unless they are also palettised.
    uint32_t total = 0;
    int16_t walk;
    TEX_ResetCursor(&walk);
    while (const TextureListEntry* e = TEX_NextTexture(&walk)) {
        if ((e->uw_Flags & TEX_C_Paletted) || !(e->uw_Flags & (TEX_C_Description | TEX_C_Animated))) total += e->ul_Size;
    }
    TEX_gul_TextureMemory = total;
}
