#pragma once
// The data records of the effect types and their create, render and free
// operations (the rows of the manager's type table).

#include <cstdint>

#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OverlayElement;

// ------------------------------------------------------------------ flares (types 4 and 5)
// Type 4 uses the record up to the two colours; type 5 reads its ring tables
// and writes its spare floats over those colours.
constexpr int32_t GFX_C_FlareRings = 9;
struct FlareEffect {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Offset;
    float f_Size;
    uint32_t ul_Mode;
    float f_Intensity;
    float f_FadeTime;
    float f_SampleRadius;
    float f_Visible;
    int32_t l_RemoveMark;
    MATH_tdst_Vector st_LastPos;
    int32_t l_Material;
    union {
        struct {
            uint32_t ul_Color;
            uint32_t ul_FadeColor;
        };
        float af_Spare[GFX_C_FlareRings];
    };
    float af_RingSize[GFX_C_FlareRings];
    int32_t al_RingMaterial[GFX_C_FlareRings];
    uint32_t aul_RingColor[GFX_C_FlareRings];
};
enum : uint32_t {
    GFX_C_FlareMode_SizeByIntensity = 0x1,
    GFX_C_FlareMode_ColorByIntensity = 0x2,
    GFX_C_FlareMode_WorldSize = 0x4,
    GFX_C_FlareMode_Occlusion = 0x8,
    GFX_C_FlareMode_NoJumpTest = 0x10,
    GFX_C_FlareMode_DeferredRemoval = 0x20,
    GFX_C_FlareMode_SampleMask = 0x300,
    GFX_C_FlareMode_Hidden = 0x1000000,
    GFX_C_FlareMode_Rings = 0x2000000,
    GFX_C_FlareMode_RemovalRequested = 0x4000000,
    GFX_C_FlareMode_PostHidden = 0x8000000,
};
// The scene depth the occlusion samples are compared with (nothing writes it:
// with the test on, every sample in front of the camera counts as hidden).
extern float GFX_gf_OcclusionDepth;
struct DisplayRecord;
// The camera viewport clipped to the display holds the screen point.
bool GFX_ScreenRectHolds(const DisplayRecord* d, const MATH_tdst_Vector& p);

// variant 0: type 4, 1: type 5.
void* GFX_CreateFlare(int32_t variant);
void GFX_RenderFlare(FlareEffect* flare);
// 1 when hidden, 0 when visible.
int32_t GFX_TestFlare(FlareEffect* flare);
// The end-of-frame test of the effect being visited (GFX_gpst_CurrentEffect).
void GFX_FlarePostTest(FlareEffect* flare);

// ------------------------------------------------------------------ screen fades and wipes
struct ScreenFadeEffect {  // type 25
    uint32_t ul_Color;      // the alpha byte is rewritten every frame
    float f_FadeIn;
    float f_Hold;
    float f_FadeOut;
    float f_Time;
};

struct ColourFadeEffect {  // type 11
    uint32_t ul_ColorA;
    uint32_t ul_ColorB;
    float af_Phase[5];  // hold A, A to B, hold B, B to A, hold A
    float f_Time;
    float f_Depth;  // stored only
};

struct ShutterWipeEffect {  // type 15
    uint32_t ul_Color;
    float af_Phase[4];  // open, closing, closed, reopening
    float f_Time;
};

void* GFX_CreateScreenFade();
void* GFX_CreateColourFade();
void* GFX_CreateShutterWipe();
bool GFX_RenderScreenFade(ScreenFadeEffect* data);
bool GFX_RenderColourFade(ColourFadeEffect* data);
bool GFX_RenderShutterWipe(ShutterWipeEffect* data);

// ------------------------------------------------------------------ screen filter (type 26)
struct ScreenFilterEffect {
    float f_Intensity;
    int32_t i_Command;  // consumed by every render
    int32_t i_Mode;
    float f_AmpA;
    float f_AmpB;
    float f_Angle;
    float f_Time;
    int32_t i_State;  // 0 rising, 1 running, 2 falling, 3 end burst
    uint32_t ul_Pulses;
    float f_PulseTime;
    float f_ShortTime;
    // The two object parameters have fields of their own, apart from the
    // pulse words of mode 2.
    OBJ_tdst_GameObject* apst_Objects[2];
};

// The renderer's post-effect calls the filter makes (tests put a recorder here).
struct GFX_tdst_PostEffects {
    void (*pfn_Enable)(uint32_t index, bool on);
    void (*pfn_SetParam)(uint32_t index, uint32_t parameter, float value);
    float (*pfn_GetParam)(uint32_t index, uint32_t parameter);
};
extern GFX_tdst_PostEffects GFX_gst_PostEffects;

void* GFX_CreateScreenFilter();
bool GFX_RenderScreenFilter(ScreenFilterEffect* data);
bool GFX_StepRewindFilter(ScreenFilterEffect* data);
bool GFX_StepFilterMode1(ScreenFilterEffect* data);
bool GFX_StepFilterMode2(ScreenFilterEffect* data);
void GFX_ResetPostEffect17();
void GFX_FreeScreenFilter(ScreenFilterEffect* data);

// ------------------------------------------------------------------ screen panel (type 23)
struct ScreenPanelEffect {
    float f_X, f_Y, f_W, f_H;
    float f_Level;
    float f_Alpha;
    int32_t i_Material;
    int32_t i_Mode;
    OBJ_tdst_GameObject* pst_Owner;
};

void* GFX_CreateScreenPanel(OBJ_tdst_GameObject* owner);
bool GFX_RenderScreenPanel(ScreenPanelEffect* data);
int32_t GFX_BuildPanelQuad(ScreenPanelEffect* data, float x, float y, float w, float h, float depth);
int32_t GFX_BuildPanelGauge(ScreenPanelEffect* data, float x, float y, float w, float h, float depth);
int32_t GFX_BuildPanelLevel(ScreenPanelEffect* data, float x, float y, float w, float h, float depth);
int32_t GFX_BuildPanelBand(ScreenPanelEffect* data, float x, float y, float w, float h, float depth);
int32_t GFX_BuildPanelFrame(ScreenPanelEffect* data, float cx, float cy, float sx, float sy, float depth, float e,
                            float f);
// Fades (restore false) or restores the layers of the owner's material;
// returns the number of layers saved.
int32_t GFX_FadePanelLayers(ScreenPanelEffect* data, uint16_t* saved, int32_t capacity, bool restore);
int32_t GFX_FadeMaterialLayers(GraphicObject* single, float opacity, uint16_t* saved, int32_t capacity,
                               int32_t position, bool restore);

// ------------------------------------------------------------------ overlay host (type 24)
constexpr int32_t GFX_C_OverlaySlots = 64;
struct OverlayHostEffect {
    MATH_tdst_Vector st_Position;  // x, y virtual screen; z the depth of object elements
    float f_Param;                 // stored only
    float f_Alpha;
    OverlayElement* apst_Elements[GFX_C_OverlaySlots];
};

void* GFX_CreateOverlayHost();
bool GFX_RenderOverlayHost(OverlayHostEffect* data);
void GFX_FreeOverlayHost(OverlayHostEffect* data);

// ------------------------------------------------------------------ map display (type 16)
struct MapDisplayEffect {
    MATH_tdst_Vector st_Corner0;
    MATH_tdst_Vector st_Corner1;
    MATH_tdst_Vector st_WorldOrigin;
    MATH_tdst_Vector st_WorldSize;
    MATH_tdst_Vector st_IconOffset;
    MATH_tdst_Vector st_FixedCorner0;
    MATH_tdst_Vector st_FixedCorner1;
    float f_Zoom;
    float f_BlinkPeriod;
    float f_OpenTime;
    float f_OpenLeft;
    int8_t c_PulseRegion;
    int8_t c_FixedTurn;
    uint32_t ul_RegionMask;
    uint32_t ul_WrittenMask;
    OBJ_tdst_GameObject* apst_Markers[16];
    int32_t al_MarkerValues[16];
    int32_t al_IconTextures[16];
    int32_t l_MarkerCount;
    uint32_t aul_PaletteSets[3][8];
    float f_BlinkTimer;
    float f_PulseTimer;
    uint32_t ul_MapFlags;
};
enum : uint32_t {
    GFX_C_Map_Saved = 0x1,
    GFX_C_Map_Blink = 0x2,
    GFX_C_Map_Hidden = 0x4,
    GFX_C_Map_Opening = 0x8,
    GFX_C_Map_Closing = 0x10,
    GFX_C_Map_PairAC = 0x20,
    GFX_C_Map_Fixed = 0x40,
};

void* GFX_CreateMapDisplay();
bool GFX_RenderMapDisplay(MapDisplayEffect* data, GraphicObject* material, OBJ_tdst_GameObject* owner);
void GFX_FreeMapDisplay(MapDisplayEffect* data, GraphicObject* material);
void GFX_SetMapDisplayInt(void* data, int32_t index, int32_t value);
void GFX_WriteMapPalette(MapDisplayEffect* data, int32_t map_texture);
void GFX_SetMapMarker(EffectRecord** list, int32_t id, OBJ_tdst_GameObject* object, int32_t mode, int32_t value);

// ------------------------------------------------------------------ sun rays (type 18)
constexpr int32_t GFX_C_MaxSunRays = 128;
struct SunRay {
    float f_Cos, f_Sin;
    float f_Length, f_Width;
    float f_Frac;
    uint8_t uc_Sector, uc_Next;
};
// The parameter fields come first so that their offsets fit the descriptors;
// the ray table ends the record.
struct SunRaysEffect {
    MATH_tdst_Vector st_Pos;
    float f_LongJitter;
    float f_LongLenMin, f_LongLenMax;
    float f_LongWidthMin, f_LongWidthMax;
    float f_ShortJitter;
    float f_ShortLenMin, f_ShortLenMax;
    float f_ShortWidthMin, f_ShortWidthMax;
    float f_Reach;
    float f_SampleRadius;
    float f_AdaptTime;
    float f_Distance;
    int32_t l_Rays;
    uint32_t ul_Color;
    uint32_t ul_Mode;
    uint8_t uc_ForceHidden;
    float af_Sector[8];
    uint32_t ul_Occlusion;
    MATH_tdst_Vector st_PrevPos;
    SunRay ast_Ray[GFX_C_MaxSunRays];
};
enum : uint32_t {
    GFX_C_SunRays_AtPos = 0x4,
    GFX_C_SunRays_Occlusion = 0x8,
    GFX_C_SunRays_Behind = 0x1000000,
};

void* GFX_CreateSunRays();
bool GFX_RenderSunRays(SunRaysEffect* data);
void GFX_MakeSunRays(SunRaysEffect* data);
void GFX_TestSunRays(SunRaysEffect* data);
void GFX_SetSunRaysInt(void* data, int32_t index, int32_t value);
