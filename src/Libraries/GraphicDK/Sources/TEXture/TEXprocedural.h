#pragma once
// Textures that change while the game runs. Procedural textures (file type
// 5) compute their pixels every frame through their kind: a water ripple
// height field, a heat diffusion image or a decoded video. Animated textures
// (file type 9) show a list of frame textures in turn, each for its number
// of ticks of 1/60 s. The world texture pass registers both; the frame step
// updates them. Main thread only.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

struct DisplayRecord;
struct ProceduralTexture;

// ------------------------------------------------------------------ kinds

struct ProceduralKind {
    uint16_t uw_Kind;
    // State for (kind data, its length, width, height); null for none.
    void* (*pfn_Create)(const uint8_t* data, uint32_t length, uint16_t width, uint16_t height);
    void (*pfn_Destroy)(ProceduralTexture* texture);
    void (*pfn_Step)(ProceduralTexture* texture);
    // Non-zero when the pixels changed.
    int32_t (*pfn_Update)(ProceduralTexture* texture);
};
constexpr uint32_t TEX_C_ProcKinds = 4;
extern ProceduralKind ProceduralKindTable[TEX_C_ProcKinds];

// Fills the kind table (graphics start-up).
void TEX_ProcInitKinds();
// The kind's create for a procedural texture file: the state's engine
// address, 0 for none (kind 0, or a kind the table lacks).
uint32_t TEX_ProcKindCreate(uint16_t kind, const uint8_t* data, uint32_t length, uint16_t width,
                            uint16_t height);

// ------------------------------------------------------------------ records

// ProceduralTexture::uw_Flags bit 0: on a display with the alternative
// texture path the pixel buffer is the driver's and is never sent to it. Once
// the resources are made the bit names the buffer's owner: a record that had
// to make its own buffer has it cleared.
constexpr uint16_t TEX_C_ProcDriverPixels = 0x1;

struct ProceduralTexture {
    int16_t w_Index;
    uint16_t uw_Flags;
    uint32_t* pul_Pixels;  // width x height colours
    uint16_t uw_Width, uw_Height;
    ProceduralKind* pst_Kind;
    void* p_State;
};

// The argument of driver request 12: new pixels of a texture.
struct TEX_tdst_ProcUpload {
    uint32_t* pul_Pixels;
    int16_t w_Index;
};
constexpr uint32_t TEX_C_RequestProcUpload = 12;
constexpr uint32_t TEX_C_RequestProcPixels = 34;

// Appends a record for a list entry (width and height from the entry, no
// pixels). The state is the engine address the kind's create gave.
void TEX_ProcAdd(int16_t index, uint16_t kind, uint16_t flags, uint32_t state);
// Pixel buffers of every record (end of the world texture pass); a buffer
// that cannot be had throws the memory exception.
void TEX_ProcCreateResources(DisplayRecord* display);
// Steps and updates every record; a change is sent to the display with
// request 12 unless the driver owns the pixels.
void TEX_ProcUpdateAll(DisplayRecord* display);
// Destroys every record's state and pixels and empties the list: on a world
// or window detach with its display, and at engine close with none, for the
// records no display detached (a world loaded but never shown). Pixels the
// driver lent stay the driver's, whatever the display.
void TEX_ProcFreeForDisplay(DisplayRecord* display);
ProceduralTexture* TEX_ProcFind(int16_t index);
// Frees a ripple or diffusion state with its two buffers.
void TEX_ProcFreeBuffers(ProceduralTexture* texture);
// Records registered now (tests and tools).
uint32_t TEX_ProcCount();
ProceduralTexture* TEX_ProcGet(uint32_t position);

// ------------------------------------------------------------------ ripple

struct TEX_tdst_RippleState {
    int16_t* pw_Current;
    int16_t* pw_Previous;
    uint32_t aul_Colors[256];  // entry 128 + s for a signed step s
    uint16_t uw_Width, uw_Height;  // size of the height fields
};

// The wandering drops and the step counter shared by every ripple texture.
struct TEX_tdst_RippleGlobals {
    uint32_t ul_Step;
    float af_Heading[2];
    float af_X[2];
    float af_Y[2];
};
extern TEX_tdst_RippleGlobals TEX_gst_Ripple;

void* TEX_RippleCreate(const uint8_t* data, uint32_t length, uint16_t width, uint16_t height);
void TEX_RippleStep(ProceduralTexture* texture);
int32_t TEX_RippleUpdate(ProceduralTexture* texture);
// Colour n of the ripple table.
uint32_t TEX_RippleColor(uint32_t n);

// ------------------------------------------------------------------ diffusion

struct TEX_tdst_DiffusionState {
    uint8_t* puc_Source;
    uint8_t* puc_Target;
    uint32_t aul_Colors[256];
    uint32_t ul_Mode;  // 0 spreads downwards, 1 rises in place, others hold
    uint16_t uw_Width, uw_Height;
};

void* TEX_DiffusionCreate(const uint8_t* data, uint32_t length, uint16_t width, uint16_t height);
int32_t TEX_DiffusionUpdate(ProceduralTexture* texture);
uint32_t TEX_DiffusionColor(uint32_t n);

// ------------------------------------------------------------------ animated textures

struct AnimatedTexture {
    int16_t w_Index;  // -1: free record
    uint16_t uw_Flags;
    uint8_t uc_FrameCount;
    uint8_t uc_Current;  // 255 without frames
    int16_t w_TimeLeft;  // ticks before the next frame
    TEX_tdst_AnimFrame* dst_Frames;
};

// Takes the frame array (an engine block freed with the record); the entry
// shows frame 0's texture, or -1 without frames.
AnimatedTexture* TEX_AnimatedAdd(int16_t index, uint8_t count, uint16_t flags, TEX_tdst_AnimFrame* frames);
AnimatedTexture* TEX_AnimatedFind(int16_t index);
// Frees the record of the entry, its frame array, and releases its frames.
void TEX_AnimatedRelease(int16_t index);
// Advances every animated texture by the frame time (frame step).
void TEX_AnimatedUpdateAll();
// The frame-time accumulator back to 0 (tests).
void TEX_AnimatedResetClock();
