#include "Interim/TextureHooks.h"


#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

#define HOOK(name) Interim_Trace(#name)

std::vector<Interim_tdst_DriverCall> Interim_gst_DriverCalls;
uint32_t Interim_gaul_TextureSettings[10] = {0x0090710D, 1024, 0x1000000, 0, 0, 0x80000, 0, 0, 0, 0};
int Interim_gi_AlternativeAnswer = 0;

namespace {

Interim_tdst_DriverCall Call(int slot, int16_t a, int16_t b = -1, int16_t c = -1, int16_t d = -1,
                             const void* entry = nullptr) {
    return Interim_tdst_DriverCall{slot, a, b, c, d, entry, {}, 0, 0, 0};
}

Interim_tdst_DriverCall Upload(int slot, TextureListEntry* entry, TextureFileDesc* record, int16_t index) {
    Interim_tdst_DriverCall call = Call(slot, index, -1, -1, -1, entry);
    if (record) {
        if (record->puc_Pixels) call.pixels.assign(record->puc_Pixels, record->puc_Pixels + record->ul_PixelBytes);
        call.width = record->uw_Width;
        call.height = record->uw_Height;
        call.depth = record->uc_Depth;
    }
    return call;
}

}  // namespace

uint32_t* DSP_GetTextureUploadSettings(DisplayRecord*) { return Interim_gaul_TextureSettings; }

void DSP_DriverTextureCreate(DisplayRecord*, TextureListEntry* entry, TextureFileDesc* record, int16_t index) {
    HOOK(DSP_DriverTextureCreate);
    Interim_gst_DriverCalls.push_back(Upload(15, entry, record, index));
}

int DSP_DriverTextureCreateAlternative(DisplayRecord*, TextureListEntry* entry, TextureFileDesc* record,
                                       int16_t index) {
    HOOK(DSP_DriverTextureCreateAlternative);
    Interim_gst_DriverCalls.push_back(Upload(16, entry, record, index));
    return Interim_gi_AlternativeAnswer;
}

void DSP_DriverPaletteSet(DisplayRecord*, PaletteListEntry* palette, int16_t index) {
    HOOK(DSP_DriverPaletteSet);
    Interim_gst_DriverCalls.push_back(Call(17, index, -1, -1, -1, palette));
}

void DSP_DriverTextureSetPalette(DisplayRecord*, int16_t texture, int16_t linked, int16_t palette, int16_t source) {
    HOOK(DSP_DriverTextureSetPalette);
    Interim_gst_DriverCalls.push_back(Call(18, texture, linked, palette, source));
}

void DSP_DriverTextureDelete(DisplayRecord*, int16_t index) {
    HOOK(DSP_DriverTextureDelete);
    Interim_gst_DriverCalls.push_back(Call(20, index));
}

void DSP_DriverPaletteDelete(DisplayRecord*, int16_t index) {
    HOOK(DSP_DriverPaletteDelete);
    Interim_gst_DriverCalls.push_back(Call(21, index));
}

uint32_t TEX_ProcKindCreate(uint16_t, const uint8_t*, uint32_t, uint16_t, uint16_t) {
    HOOK(TEX_ProcKindCreate);
    return 0;
}

void TEX_AnimatedRelease(int16_t) { HOOK(TEX_AnimatedRelease); }
