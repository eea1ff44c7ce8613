#pragma once
// The display record: one per game window. Engine code draws only through
// the record's driver table; the renderer fills the table. The record also
// carries the camera, the matrix stack, the frame's lights, the drawing
// workspace of the graphic objects, the texture-upload settings and the
// attached world.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct DisplayRecord;
struct WOR_tdst_World;
struct OBJ_tdst_GameObject;
struct GraphicObject;
struct TextureListEntry;
struct TextureFileDesc;
struct PaletteListEntry;

// ------------------------------------------------------------------ driver table
// The 24 doors of the renderer. The comment on each slot says what the
// callers rely on; nothing else of the driver is known to the engine.
struct DisplayDriverTable {
    // 0: makes the driver's data for the display; kept in the record.
    void* (*pfn_CreateData)(DisplayRecord* display);
    // 1: releases what slot 0 made.
    void (*pfn_ReleaseData)(void* driver_data);
    // 2: opens the device on the window; negative on failure.
    int32_t (*pfn_Init)(void* window, DisplayRecord* display);
    // 3: closes the device.
    int32_t (*pfn_Close)(DisplayRecord* display);
    // 4: the window was attached; non-zero when the driver took it (the
    // world is then attached again).
    int32_t (*pfn_WindowAttached)(void* window, DisplayRecord* display);
    // 5: clears: bit 0 colour, bit 1 depth and stencil; engine colour.
    void (*pfn_Clear)(uint32_t flags, uint32_t color);
    // 6: a 2D rectangle: x, y, width, height as fractions of the screen,
    // engine colour, blend mode number.
    void (*pfn_DrawRect2D)(float x, float y, float width, float height, uint32_t color, uint32_t blend);
    // 7: shows the frame.
    void (*pfn_Flip)();
    // 8: the world matrix.
    void (*pfn_SetWorldMatrix)(const MATH_tdst_Matrix* matrix);
    // 9: the camera.
    void (*pfn_SetCamera)(struct DisplayCamera* camera);
    // 10: draws an element with the point and texture-coordinate arrays; the
    // display's current graphic object gives the normals.
    void (*pfn_DrawElement)(void* element, MATH_tdst_Vector* points, void* uvs, uint32_t count);
    // 11: a request by id (1: fog, with the fog record); answers 0.
    uint32_t (*pfn_Request)(uint32_t request, uintptr_t parameter);
    // 12: blend state: texture index (-1 none), blend word, alpha reference
    // in the top byte.
    void (*pfn_SetBlendMode)(int32_t texture, uint32_t blend, uint32_t alpha);
    // 13: sprites over a point array.
    void (*pfn_DrawSprites)(void* sprites, MATH_tdst_Vector* points, uint32_t count);
    // 14: after the device init, with the texture and palette capacities.
    int32_t (*pfn_AfterInit)(DisplayRecord* display, uint32_t textures, uint32_t palettes);
    // 15: creates a texture from its description.
    void (*pfn_TextureCreate)(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* desc,
                              int32_t index);
    // 16: the alternative path; non-zero when it handled the texture (slot
    // 15 is then skipped).
    int32_t (*pfn_TextureCreateAlt)(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* desc,
                                    int32_t index);
    // 17: sets a palette.
    void (*pfn_PaletteSet)(DisplayRecord* display, PaletteListEntry* palette, int32_t index);
    // 18: binds a palette to a palettised texture.
    void (*pfn_TextureSetPalette)(DisplayRecord* display, int32_t texture, int32_t linked, int32_t palette,
                                  int32_t source);
    // 19: reserved.
    void (*pfn_Reserved)();
    // 20, 21: deletes a texture, a palette.
    void (*pfn_TextureDelete)(DisplayRecord* display, int32_t texture);
    void (*pfn_PaletteDelete)(DisplayRecord* display, int32_t palette);
    // 22: render target: a shadow texture index, or -1 for the back buffer.
    void (*pfn_SetRenderTarget)(int32_t texture, int32_t clear);
    // 23: the world matrix (second entry).
    void (*pfn_SetWorldMatrix2)(const MATH_tdst_Matrix* matrix);
};
constexpr uint32_t DSP_C_DriverSlots = 24;
static_assert(sizeof(DisplayDriverTable) == DSP_C_DriverSlots * sizeof(void*));

// ------------------------------------------------------------------ camera
enum : uint32_t {
    DSP_C_CameraFlag_Perspective = 0x1,
};

struct DisplayCamera {
    uint32_t ul_Flags;  // bit 0 perspective, else orthographic
    float f_Near;
    float f_Far;
    float f_FieldOfView;  // full angle, radians
    float f_PixelAspect;
    float f_FocalX, f_FocalY;    // pixels per camera unit at depth 1
    float f_CenterX, f_CenterY;  // screen centre in pixels
    float f_Width, f_Height;     // fitted picture size in pixels
    float f_ViewportOffsetX, f_ViewportOffsetY;  // fractions of the screen
    float f_ViewportScaleX, f_ViewportScaleY;    // fraction of the fitted size used
    int32_t l_ViewportX, l_ViewportY;            // written by the renderer's camera slot
    float f_OrthoSize;
    float f_OrthoScale;
    MATH_tdst_Vector ast_Planes[4];  // top, bottom, left, right, in camera space
    float af_Spare[3];
    MATH_tdst_Matrix st_Matrix;      // camera placement in the world
    MATH_tdst_Matrix st_ViewMatrix;  // its inverse
    MATH_tdst_Matrix st_ThirdMatrix;
};

enum : uint32_t {
    DSP_C_FitInside = 0x1,
    DSP_C_FitCover = 0x2,
    DSP_C_FitWidthFromHeight = 0x4,
};

struct DSP_tdst_ScreenFit {
    uint32_t ul_Flags;
    float f_PixelFactor;
    float f_FallbackAspect;
    uint32_t aul_Spare[5];
    int32_t l_AspectIndex;
};

// ------------------------------------------------------------------ matrix stack
constexpr uint16_t DSP_C_MatrixStackCapacity = 16;

struct DSP_tdst_MatrixStack {
    MATH_tdst_Matrix ast_Matrix[DSP_C_MatrixStackCapacity];  // [0] is the base
    MATH_tdst_Matrix* pst_Top;
    uint16_t uw_Capacity;  // 16 open, 0 closed
    uint16_t uw_Depth;     // matrices pushed above the base
    uint16_t uw_SavedDepth;
};

// ------------------------------------------------------------------ lights, lines, fog
constexpr uint32_t DSP_C_MaxLights = 100;

// A list of light objects with a fixed capacity (LGT_InitList).
struct DSP_tdst_LightList {
    int32_t l_Max;
    int32_t l_Count;
    OBJ_tdst_GameObject** dpst_Object;
};
// The ambient sources the vertex lighting looks for in the frame.
constexpr uint32_t DSP_C_MaxAmbientZones = 16;

// The lights chosen for the object being drawn (at most three).
struct DSP_tdst_SelectedLights {
    int32_t l_Count;
    int32_t l_Count2;
    OBJ_tdst_GameObject** dpst_Light;  // points at apst_Table
    OBJ_tdst_GameObject* apst_Table[3];
};

// The debug overlay's line list.
struct DSP_tdst_LineList {
    uint32_t ul_Count;
    uint32_t ul_Max;
    MATH_tdst_Vector* dst_Points;  // two per line
};

// The argument of driver request 1; the fog volumes of the world display
// pass keep their fog in the same record.
struct DSP_tdst_FogRecord {
    uint8_t uc_Byte0;
    uint8_t uc_Flags;  // 0x1 fog on; 0x4 the volume's fog is not blended
    uint8_t auc_Spare[2];
    float f_Start;
    float f_End;
    uint32_t ul_Color;  // engine colour
    float f_Density;
};
static_assert(sizeof(DSP_tdst_FogRecord) == 20);

// ------------------------------------------------------------------ work buffer
constexpr uint32_t DSP_C_WorkVertices = 15000;

struct DSP_tdst_WorkBuffer {
    uint32_t ul_Flags;  // bit 0 cleared by the render-list flush before every deferred object
    uint32_t ul_ConstantColor;
    uint32_t aul_Scratch[16];
    uint32_t aul_Colors[DSP_C_WorkVertices];
    uint32_t* pul_Colors;  // the colour array in use
    uint32_t aul_Colors2[DSP_C_WorkVertices];
    uint32_t* pul_VertexColors;  // per-vertex colours of the current draw; null: the constant colour
    MATH_tdst_Vector ast_Points[DSP_C_WorkVertices];
    MATH_tdst_Vector ast_Vectors1[DSP_C_WorkVertices];
    MATH_tdst_Vector ast_Vectors2[DSP_C_WorkVertices];
    float af_UVs[DSP_C_WorkVertices][2];
    float (*paf_UVs)[2];  // the texture-coordinate array in use
    uint32_t ul_ColorXorMask;
    MATH_tdst_Matrix st_ScratchMatrix;
};

// ------------------------------------------------------------------ display record
constexpr uint32_t DSP_C_DefaultDrawFlags = 0x0D22557F;

// Display flags (per-draw switches of the drawing code).
enum : uint32_t {
    DSP_C_DisplayFlag_DrawAtOnce = 0x4,
    DSP_C_DisplayFlag_ClearAfterObject = 0x400,
    DSP_C_DisplayFlag_ScreenEffects = 0x800,
    DSP_C_DisplayFlag_Deferred = 0x1000,
    DSP_C_DisplayFlag_FromFlush = 0x10000,
    DSP_C_DisplayFlag_KeptByDraw = 0x10804,
};

// Global flags.
enum : uint32_t {
    DSP_C_GlobalFlag_DefaultPrepareDraws = 0x20,
    DSP_C_GlobalFlag_NoFrames = 0x80,
    DSP_C_GlobalFlag_ClearBits = 0x100 | 0x20000,  // cleared after every drawn object
    DSP_C_GlobalFlag_SkipFlip = 0x200000,
    DSP_C_GlobalFlag_DepthClearOnly = 0x400000,
    DSP_C_GlobalFlag_NoScreenEffects = 0x4000000,
    DSP_C_GlobalFlag_EffectPostPass = 0x20000000,
};

// Texture-upload settings, word 0.
enum : uint32_t {
    DSP_C_Upload_Base = 0x0090710D,
    DSP_C_Upload_SwapColors = 0x100000,
    DSP_C_Upload_AltPath = 0x200000,
    DSP_C_Upload_KeepPalettes = 0x800000,
};

struct DisplayRecord {
    DisplayDriverTable st_Driver;
    void* h_Window;
    uint32_t ul_DefaultDrawFlags;
    uint32_t ul_DisplayFlags;
    MATH_tdst_Vector* pst_CurrentPoints;
    uint32_t ul_CurrentDrawFlags;
    uint32_t ul_OverlayColor;
    float f_ScreenScale;  // 255 / max(width, height)
    uint32_t* pul_CurrentColors;
    OBJ_tdst_GameObject* pst_CurrentGO;
    GraphicObject* pst_CurrentGraphicObject;
    void* p_CurrentObjectWord;  // last word of the drawn object's base record
    int32_t l_Width, l_Height;
    DSP_tdst_ScreenFit st_ScreenFit;
    DisplayCamera st_Camera;
    MATH_tdst_Matrix* pst_SavedCurrentMatrix;
    DSP_tdst_LightList st_LightList;
    DSP_tdst_MatrixStack st_MatrixStack;
    DSP_tdst_WorkBuffer* pst_WorkBuffer;
    DSP_tdst_FogRecord st_Fog;
    uint32_t aul_UploadSettings[10];
    int32_t al_UploadedCounts[2];  // main path, alternative path
    uint32_t ul_AmbientColor;
    uint32_t ul_GlobalFlags;
    void* p_DriverData;
    WOR_tdst_World* pst_AttachedWorld;
    DSP_tdst_LineList* pst_LineList;
    float f_FadeValue;
    uint32_t ul_FrameCounter;  // frames that cleared the screen
    uint8_t uc_ShadowFlag;     // the object being drawn casts a shadow
    uint8_t uc_WorldDrawing;   // set while the world display pass draws
    uint8_t uc_SecondView;     // drawing the second view
    GraphicObject* pst_CurrentMaterial;  // the single material an element draws with
    GraphicObject* pst_OverlayMaterial;  // drawn again over meshes with dynamic lights
    OBJ_tdst_GameObject* pst_LightingObject;  // the object whose lights a part shares
    DSP_tdst_SelectedLights st_SelectedLights;
    DSP_tdst_LightList st_AmbientZones;  // switched-on ambient lights (kind 5) of the view
    OBJ_tdst_GameObject* pst_FogZoneObject;  // the fog zone the lighting of the current mesh found
    GraphicObject* pst_CoarseLevel;  // the last level of the selector being drawn
};

// The display that drawing code works on; every display entry point makes
// its display current first.
extern DisplayRecord* CurrentDisplay;
