#pragma once
// Materials: graphic object type 5, the single material (a colour, flags and
// a list of layers, one texture pass each), and type 4, the multi-material
// (a list of sub-materials chosen per mesh element). Loader and engine
// threads (never both at once).

#include <cstdint>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct MeshRecord;
struct MeshElement;
struct MeshSpriteList;

// Layer flag bits (ul_Flags of a layer).
enum : uint32_t {
    MTL_C_Layer_Transparent = 0x40,
    MTL_C_Layer_DrawTwice = 0x100,
    MTL_C_Layer_DepthBiased = 0x200,
    MTL_C_Layer_ConstantAlpha = 0x400,
    MTL_C_Layer_Disabled = 0x800,
    MTL_C_Layer_SecondTexture = 0x1000,
    MTL_C_Layer_ColorSourceShift = 13,
    MTL_C_Layer_BlendShift = 16,
    MTL_C_Layer_UVModeShift = 20,
    MTL_C_Layer_ScrollU = 0x40000000,
    MTL_C_Layer_ScrollV = 0x80000000,
};

// Material flag bits (ul_Flags of a single material).
enum : uint32_t {
    MTL_C_Flag_DepthBiased = 0x40,
    // Takes the shadows cast on it: render flag 0x80 without the
    // transparency bit 0x40, the mark the shadow receivers pass draws.
    MTL_C_Flag_ReceivesShadows = 0x80,
    MTL_C_Flag_Duplicate = 0x100,
};

struct MaterialLayer {
    int16_t w_Texture;  // -1 for none
    uint16_t uw_Alpha;  // high byte: constant alpha; bits 4-10: generated UV parameters
    uint32_t ul_Flags;
    uint32_t ul_UVScaleOffsetU;  // 0: no UV transform
    uint32_t ul_UVScaleOffsetV;
    uint32_t ul_Anim;  // 0-14 rotation speed, 15 animated, 16-19 frame stamp, 24-31 alpha reference
    float f_ScrollU;
    float f_ScrollV;
    float f_Angle;
    MaterialLayer* pst_Next;
};

struct SingleMaterial {
    GraphicObject st_Header;
    uint32_t ul_Color;
    uint32_t ul_Flags;
    MaterialLayer* pst_FirstLayer;
    uint32_t ul_RenderFlags;
};

struct MultiMaterial {
    GraphicObject st_Header;
    int32_t l_NumberOfSubMaterials;
    GraphicObject** dpst_SubMaterial;
    uint32_t ul_Flags;
};

extern SingleMaterial MTL_gst_DefaultMaterial;
// The length of the graphic object file last read by GOBJ_LoadFromKey.
extern uint32_t GOBJ_gul_LastFileLength;

void MTL_InitModule();
GraphicObject* MTL_CreateSingle(uint32_t type = GOBJ_C_Type_SingleMaterial);
GraphicObject* MTL_CreateMulti(uint32_t type = GOBJ_C_Type_MultiMaterial);
MultiMaterial* MTL_NewMulti();
void MTL_SetSubCount(MultiMaterial* multi, int32_t count);
SingleMaterial* MTL_CopySingle(const SingleMaterial* single);
GraphicObject* MTL_Duplicate(GraphicObject* material);
void MTL_ComputeRenderFlags(SingleMaterial* single);
GraphicObject* MTL_LoadSingle(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t world,
                              uint32_t version);
GraphicObject* MTL_LoadMulti(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t world,
                             uint32_t version);
int32_t MTL_ReleaseSingle(GraphicObject* material);
int32_t MTL_ReleaseMulti(GraphicObject* material);
GraphicObject* MTL_AddRefMulti(GraphicObject* material);
uint32_t MTL_GetRenderFlags(GraphicObject* material, int32_t element);
uint32_t MTL_GetMultiFlags(GraphicObject* material, int32_t element);
uint32_t MTL_GetElementFlags(GraphicObject* material, int element, GraphicObject* mesh);
bool MTL_IsTransparent(GraphicObject* material, int32_t element, uint32_t ignored, GraphicObject* mesh);
void MTL_MarkUsedTextures(GraphicObject* material, uint8_t* table);
// Out-pointer to the single material's {colour, flags, first layer, render
// flags}, or null.
void MTL_GetMaterialParams(GraphicObject* material, SingleMaterial** out, int32_t element);
void MTL_GetLayer(GraphicObject* material, MaterialLayer** out, int32_t element, int32_t layer);
// Sub-material `index` of a multi-material, null when there is no such entry.
GraphicObject* MTL_GetMultiEntry(GraphicObject* multi, uint32_t index);
// The texture index of a single material's first layer, -1 for none.
int16_t MTL_GetFirstLayerTexture(GraphicObject* material);
// The material an element draws with: the sub-material min(index, count - 1)
// of a multi-material, the default material for none.
SingleMaterial* MTL_ResolveForElement(GraphicObject* material, int32_t index);

// ------------------------------------------------------------------ layers
void MTL_SetLayerUVScale(uint32_t* word, uint32_t float_bits);
void MTL_SetLayerUVOffset(uint32_t* word, uint32_t float_bits);
void MTL_SetLayerUVRotation(uint32_t* u_word, uint32_t* v_word, float turns);
float MTL_GetLayerUVRotation(uint32_t u_word, uint32_t v_word);
float MTL_GetLayerScale(uint32_t word);
float MTL_GetLayerOffset(uint32_t word);
bool MTL_IsIdentityUV(const MaterialLayer* layer);
// {m00, m01, m10, m11, tu, tv}; advances scroll and animated rotation once
// per display frame.
void MTL_GetLayerUVTransform(MaterialLayer* layer, float out[6]);

// Screen projection with a camera record: out x, y in pixels and 1 / z
// (through the base library's reciprocal table). Camera-space points, or
// world points taken through the camera's world-to-camera matrix first; a
// world point at or behind the eye of a perspective camera lands at
// (2147483648.0, 2147483648.0) and keeps its z.
struct DisplayCamera;
struct MATH_tdst_Vector;
void MTL_ProjectCameraPoints(MATH_tdst_Vector* out, const MATH_tdst_Vector* points, uint32_t count,
                             const DisplayCamera* camera);
void MTL_ProjectPoints(MATH_tdst_Vector* out, const MATH_tdst_Vector* points, uint32_t count,
                       const DisplayCamera* camera);
extern const float MTL_gaf_Sin16[16];

// ------------------------------------------------------------------ scatter layers
// A layer whose texture is a texture description covers its element with
// one small quad per texel of a 32 x 32 grid, handed to the driver between
// a begin and an end request.
enum : uint32_t {
    MTL_C_Request_ScatterBegin = 18,
    MTL_C_Request_ScatterQuad = 19,  // parameter: the MTL_tdst_ScatterQuad
    MTL_C_Request_ScatterEnd = 20,
};
constexpr int MTL_C_ScatterFloats = 11;    // the values the vertex arithmetic works on
constexpr int MTL_C_ScatterPolygon = 16;   // corners a clipped triangle may have

struct MTL_tdst_ScatterVertex {
    float f_X, f_Y, f_Z;
    float f_Weight;  // 1, or the fade towards the far band's edge
    float f_Blue, f_Green, f_Red, f_Alpha;  // 0-255
    float f_U, f_V;  // texture coordinates times 32
    float f_Distance;  // per clipping or banding step
    uint32_t ul_Spare;
};

struct MTL_tdst_ScatterQuad {
    MATH_tdst_Vector ast_Corner[4];
    uint32_t ul_Color;  // ARGB
};

struct TextureDescription;
struct MTL_tdst_ScatterContext {
    struct DisplayRecord* pst_Display;
    const MeshRecord* pst_Mesh;
    uint32_t ul_LayerFlags;
    const TextureDescription* pst_Description;
    const MATH_tdst_Vector* pst_Points;
    const float (*paf_UVs)[2];
    int32_t l_NbUVs;
    MATH_tdst_Vector st_Right, st_Up;  // the camera's, in the points' space
    MATH_tdst_Vector ast_Plane[4];     // side planes of the view volume, normals inwards
    float af_PlaneDistance[4];         // of the camera's position along each normal
    MATH_tdst_Vector st_View;
    float f_ViewDistance;
    float f_Cotangent;  // of half the field of view
    MATH_tdst_Vector st_GradU, st_GradV;  // texel gradients of the current triangle
    MATH_tdst_Vector st_FirstNormal;      // normal of the triangle's first point
    float f_QuadSize;
    MTL_tdst_ScatterVertex ast_Pool[32];  // 0-2 the triangle; 16-31 crossings
    int32_t l_NextSpare;
    int32_t l_NbNear, l_NbFar;
    int32_t l_NbQuads;
};

// Draws the layer over the element's triangles; answers the quads emitted.
int32_t MTL_ScatterLayer(struct DisplayRecord* display, MeshRecord* mesh, const MaterialLayer* layer,
                         MeshElement* element);
void MTL_ScatterTriangle(MTL_tdst_ScatterContext* context, const uint16_t points[3], const uint16_t uvs[3]);
// Splits the polygon at the threshold of the vertices' distances: nearer
// ones (and the crossings) to the near list, farther ones (and the
// crossings) to the far list, their weight 1 - fade x (distance - threshold).
void MTL_SplitPolygon(MTL_tdst_ScatterContext* context, MTL_tdst_ScatterVertex** near_list,
                      MTL_tdst_ScatterVertex** far_list, MTL_tdst_ScatterVertex** vertices, int count,
                      float threshold, float fade);
void MTL_ScatterRasterise(MTL_tdst_ScatterContext* context, MTL_tdst_ScatterVertex** polygon, int count);
void MTL_ScatterSpan(MTL_tdst_ScatterContext* context, int row, const MTL_tdst_ScatterVertex* left,
                     const MTL_tdst_ScatterVertex* right);
// On the first 11 floats: out = a t + b; out = (b - a) t;
// out = (a + (b - a) t - c) s; out = a + (b - a) t.
void MTL_VertexAxpy(MTL_tdst_ScatterVertex* out, const MTL_tdst_ScatterVertex* a, float t,
                    const MTL_tdst_ScatterVertex* b);
void MTL_VertexSlope(MTL_tdst_ScatterVertex* out, const MTL_tdst_ScatterVertex* a, const MTL_tdst_ScatterVertex* b,
                     float t);
void MTL_VertexLerpOffset(MTL_tdst_ScatterVertex* out, const MTL_tdst_ScatterVertex* a,
                          const MTL_tdst_ScatterVertex* b, float t, const MTL_tdst_ScatterVertex* c, float s);
void MTL_VertexLerp(MTL_tdst_ScatterVertex* out, const MTL_tdst_ScatterVertex* a, const MTL_tdst_ScatterVertex* b,
                    float t);
void MTL_SetForElement(MeshRecord* mesh, GraphicObject* material, MeshElement* element);
void MTL_DrawElementLayers(MeshRecord* mesh, GraphicObject* material, MeshSpriteList* sprites);
// The handler of a UV mode (0-15) by number.
using MTL_tdpfn_UVMode = void (*)(struct DisplayRecord* display, MeshRecord* mesh, MeshElement* element,
                                  uint16_t alpha, int32_t variant);
extern MTL_tdpfn_UVMode MTL_gapfn_UVModes[16];
// Colour source and alpha of a layer for an element (sprites: true).
void MTL_SetLayerColors(const SingleMaterial* material, const MaterialLayer* layer, bool sprites);
