#pragma once
// The drawing side of the display driver: clear, flip, camera and world
// matrix, geometry elements, sprites, screen rectangles and requests; the 2D
// quads of the menus and movies; the ribbon strips of the water surface.
// Geometry is written each draw into the per-format rings of the buffer
// manager and drawn with the render-state cache and the blend stage. Engine
// colours have red in the low byte; every colour handed to the device has
// red and blue exchanged. Main thread; without a device every entry does
// nothing.

#include <cstdint>

#include "Platform/Graphics/GfxDevice.h"

struct DisplayCamera;
struct MATH_tdst_Matrix;
struct MATH_tdst_Vector;
class PCIndexBuffer;
struct PCNamedTexture;

// ------------------------------------------------------------------ records read here

// A shared index buffer of an element: three 16-bit indices a triangle,
// drawn from the stream the caller selected.
class PCIndexBufferRef {
public:
    // Takes a buffer of count x 3 indices and copies them in (sent at the
    // first draw).
    void Init(int32_t count, const uint16_t* indices);
    void Release();
    // Sends the indices when they changed and draws the triangles; false
    // when the device refuses the draw.
    bool Draw(gfx::Device* device);
    // The same after the state flush and the blend stage of the display's
    // current draw flags.
    bool FlushAndDraw(gfx::Device* device);

    PCIndexBuffer* mp_Buffer = nullptr;
    int32_t ml_Count = 0;  // triangles
};

// A triangle of an element: point indices, texture-coordinate indices.
struct PCElementTriangle {
    uint16_t auw_Index[3];
    uint16_t auw_UV[3];
    uint32_t ul_Spare;
};
static_assert(sizeof(PCElementTriangle) == 16);

struct PCElementStrip {
    int32_t l_NbVertices;
    uint16_t (*dauw_Pairs)[2];  // (point index, texture-coordinate index)
};

struct PCElementStripSet {
    uint32_t ul_Flags;  // bit 0: strips present
    int32_t l_NbStrips;
    PCElementStrip* dst_Strip;
};

// The mesh's element as the driver reads it.
struct PCElement {
    int32_t l_NbTriangles;
    int32_t l_MaterialId;
    PCElementTriangle* dst_Triangle;
    PCElementStripSet* pst_Strip;
    PCIndexBufferRef* pst_IndexBuffer;
};

// A sprite list: each entry's low 16 bits index its centre point, and the
// whole word read as a float is its scale.
struct PCSpriteList {
    int32_t l_NbSprites;
    int32_t l_Spare;
    uint32_t* pul_Entries;
    float f_Size;
    float f_Ratio;
};

// The ribbons of the water surface: pairs of points walked from two starts.
struct PCRibbonStrip {
    int32_t l_NbVertices;
    int32_t l_First;   // i
    int32_t l_Second;  // k
};
struct PCRibbonStripSet {
    uint32_t ul_Flags;  // bit 0: strips present
    int32_t l_NbStrips;
    PCRibbonStrip* dst_Strip;
};

// A flat quad: x0, x1, y0, y1 and the four corners' z.
struct PCQuadRecord {
    float x0, x1, y0, y1;
    float z[4];
};

// ------------------------------------------------------------------ driver slots
// Slot 5: bit 0 the colour target, bit 1 depth and stencil.
void Xbox_v_Clear(uint32_t flags, uint32_t color);
// Slot 6: x, y in pixels; width and height fractions of the back buffer.
void Xbox_v_DrawRect2D(float x, float y, float width, float height, uint32_t color, uint32_t blend);
// Slot 7: ends the scene, presents, begins the next, and gives the rings a
// new frame.
void Xbox_v_Flip();
// Slots 8 and 23.
void Xbox_v_SetWorldMatrix(const MATH_tdst_Matrix* matrix);
// Slot 9: projection and viewport of the camera.
void Xbox_v_SetCamera(DisplayCamera* camera);
// Slot 10: an element (PCElement) over the display's current points; the
// texture coordinates are float pairs (none allowed). The count is the
// caller's point count (not needed here).
void Xbox_l_DrawElement(void* element, MATH_tdst_Vector* points, void* uvs, uint32_t count);
// Slot 11: 1 fog, 22 palette copy, 31, 32, 35 nothing; others warn. Answers 0.
uint32_t Xbox_l_Request(uint32_t request, uintptr_t parameter);
// Slot 13: a sprite list (PCSpriteList) over the point array.
void Xbox_l_DrawSprites(void* sprites, MATH_tdst_Vector* points, uint32_t count);
// Slot 22: a shadow texture (-1: the back buffer again), cleared on request.
void Xbox_v_SetRenderTarget(int32_t texture, int32_t clear);

// ------------------------------------------------------------------ other entries
// One textured screen quad turned by `angle` about its centre, for the menus
// and the movie player, with a named texture of the texture manager.
void PCGraphics_DrawQuads2D(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
                            uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float angle, uint32_t blend,
                            const PCNamedTexture* texture);
// The water surface's ribbons (a PCRibbonStripSet) over the point array.
void PCGraphics_DrawRibbonStrips(const void* strips, const MATH_tdst_Vector* points);
void PCGraphics_DrawQuad(const PCQuadRecord* quad);
// Sends the element ring's batch and draws it from its start vertex.
void PCRender_DrawDynamic(uint32_t primitive, uint32_t count);
