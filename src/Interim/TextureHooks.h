#pragma once
// Interim stand-ins for what the texture module uses of its neighbours: the
// display record's current display, its texture-upload settings and its
// texture driver slots (the display issue replaces these), the procedural
// kinds' create and the animated-texture release (the moving-pictures issue).
// Driver slots record their calls so that tests can check them.

#include <cstdint>
#include <vector>

struct DisplayRecord;
struct GraphicObject;
struct TextureListEntry;
struct PaletteListEntry;
struct TextureFileDesc;

// The display that drawing code works on (the display module's).
extern DisplayRecord* CurrentDisplay;
// The display's ten texture-upload settings words.
uint32_t* DSP_GetTextureUploadSettings(DisplayRecord* display);
// Driver slots 15, 16, 17, 18, 20 and 21 of the display.
void DSP_DriverTextureCreate(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* record,
                             int16_t index);
int DSP_DriverTextureCreateAlternative(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* record,
                                       int16_t index);
void DSP_DriverPaletteSet(DisplayRecord* display, PaletteListEntry* palette, int16_t index);
void DSP_DriverTextureSetPalette(DisplayRecord* display, int16_t texture, int16_t linked, int16_t palette,
                                 int16_t source);
void DSP_DriverTextureDelete(DisplayRecord* display, int16_t index);
void DSP_DriverPaletteDelete(DisplayRecord* display, int16_t index);

// The procedural kind's create: state for (kind data, length, width,
// height) as an engine address; 0 for no state.
uint32_t TEX_ProcKindCreate(uint16_t kind, const uint8_t* data, uint32_t length, uint16_t width,
                            uint16_t height);
// Releases an animated texture's record and its frame textures.
void TEX_AnimatedRelease(int16_t index);

// ------------------------------------------------------------------ test support
struct Interim_tdst_DriverCall {
    int slot;
    int16_t a, b, c, d;            // indices the slot was given (unused ones -1)
    const void* entry;             // entry or palette given
    std::vector<uint8_t> pixels;   // slot 15 and 16: the record's pixel bytes
    uint16_t width, height;
    uint8_t depth;
};
extern std::vector<Interim_tdst_DriverCall> Interim_gst_DriverCalls;
extern uint32_t Interim_gaul_TextureSettings[10];  // what DSP_GetTextureUploadSettings gives
extern int Interim_gi_AlternativeAnswer;            // what slot 16 answers
