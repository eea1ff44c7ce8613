#pragma once
// The graphic effects manager: short-lived effects that scripts, menus and the
// game flow create at run time, kept in the world's three effect lists and
// addressed by 16-bit id (0-1023 screen list, 1024-2047 scene list, 2048 and
// above late list). Each effect holds its type's data record; the manager
// creates and removes effects, sets and reads their parameters by index, and
// draws every list once per frame through one shared temporary mesh. Main
// thread only: the lookup cache and the temporary mesh are plain globals.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;
struct GraphicObject;
struct MeshRecord;
struct MATH_tdst_Vector;

// Effect flags (uw_Flags); scripts may set and clear any bit 0-15.
enum : uint16_t {
    GFX_Flag_Active = 0x0001,
    GFX_Flag_DrawAlt = 0x0002,
    GFX_Flag_DrawSelect = 0x0004,
    GFX_Flag_AutoRemove = 0x0008,
    GFX_Flag_Finished = 0x0080,
};

constexpr uint32_t GFX_C_NumberOfTypes = 26;
constexpr uint16_t GFX_C_FirstSceneId = 1024;
constexpr uint16_t GFX_C_FirstLateId = 2048;
// Bits of the created lifetime: it never runs out unless a script sets it.
constexpr uint32_t GFX_C_EndlessLifeBits = 0x7F7FFFF8;

struct EffectRecord {
    uint8_t uc_Type;
    uint16_t uw_Flags;
    uint16_t uw_Id;
    void* p_Data;                     // the type's record, owned
    GraphicObject* pst_Material;      // drawn with while the effect renders; not owned
    OBJ_tdst_GameObject* pst_Owner;   // given at creation; not owned
    EffectRecord* pst_Next;
    float f_LifeTime;                 // seconds left
};

// One row of the type table. The create hook takes the owner and the flare
// variant (0 or 1); the render hook answers false when the effect has ended.
struct GFX_tdst_Type {
    void* (*pfn_Create)(OBJ_tdst_GameObject* owner, int32_t variant);
    bool (*pfn_Render)(EffectRecord* effect);
    void (*pfn_Free)(EffectRecord* effect);
    uint16_t uw_InitialFlags;
    uint8_t b_ScreenListOnly;
    uint8_t b_ResultUsed;
    // Own setters of the kinds (null: the type has none).
    void (*pfn_SetFloat)(void* data, int32_t index, uint32_t bits);
    void (*pfn_SetInt)(void* data, int32_t index, int32_t value);
    void (*pfn_SetVector)(void* data, int32_t index, const MATH_tdst_Vector* value);
};

// Indexed by type number; entry 0 is unused. Tests may swap a row for a probe.
extern GFX_tdst_Type GFX_gast_Types[GFX_C_NumberOfTypes + 1];

// Parameter descriptor bits: the low 12 bits locate the field.
enum : uint16_t {
    GFX_C_Desc_OffsetMask = 0x0FFF,
    GFX_C_Desc_Byte = 0x1000,
    GFX_C_Desc_Word = 0x2000,
    GFX_C_Desc_Own = 0x4000,
};

// ------------------------------------------------------------------ module state
extern EffectRecord* GFX_gpst_CurrentEffect;
extern EffectRecord** GFX_gppst_RenderList;
extern uint16_t GFX_guw_NextSceneId;
extern uint16_t GFX_guw_NextLateId;
extern OBJ_tdst_GameObject* GFX_gpst_TempObject;
extern MeshRecord* GFX_gpst_TempMesh;

// Capacities of the temporary mesh (they only grow).
struct GFX_tdst_TempCapacity {
    int32_t l_Points, l_UVs, l_Elements, l_Colors;
    int32_t al_Triangles[64];
};
extern GFX_tdst_TempCapacity GFX_gst_TempCapacity;
constexpr int32_t GFX_C_MaxTempElements = 64;

// ------------------------------------------------------------------ lists
// Every list argument is the address of one of the world's three list heads.
// Creates in the screen list with the caller's id (below 1024); -1 when
// refused or the id is in use.
int32_t GFX_CreateWithId(EffectRecord** list, int32_t type, int32_t id, OBJ_tdst_GameObject* owner);
// Create with the next scene (1024-2047) or late (2048 and above) id; -1 when
// refused or every id of the range is in use.
int32_t GFX_CreateInPool2(EffectRecord** list, int32_t type, OBJ_tdst_GameObject* owner);
int32_t GFX_CreateInPool3(EffectRecord** list, int32_t type, OBJ_tdst_GameObject* owner);
// Plain walk: the cache is neither read nor changed.
EffectRecord* GFX_FindById(EffectRecord** list, int32_t id);
// The cached lookup: the effect becomes GFX_gpst_CurrentEffect (null when absent).
EffectRecord* GFX_SelectById(EffectRecord** list, int32_t id);
void GFX_Unlink(EffectRecord** list, int32_t id);
// 1 when a flare that removes itself was only told to end, else 0.
int32_t GFX_Destroy(EffectRecord** list, EffectRecord* effect);
// Mode 20 keeps the effects whose owner lacks status 0x4000000.
void GFX_RemoveAll(EffectRecord** list, uint32_t mode);
void GFX_ClearType16Refs(EffectRecord** list);
EffectRecord* GFX_SetFlag(EffectRecord** list, int32_t id, int32_t bit, int32_t on);
void GFX_SetTextureFromObject(EffectRecord** list, int32_t id, GraphicObject* material);
// The empty create hook: every argument gives 0.
void* GFX_CreateNone(OBJ_tdst_GameObject* owner, int32_t variant);
void GFX_FreeData(EffectRecord* effect);
// The list that an id-only caller means: screen below 1024, scene below 2048, else late.
EffectRecord** GFX_ListOfId(EffectRecord** scene, EffectRecord** screen, EffectRecord** late, int32_t id);

// ------------------------------------------------------------------ parameters
float GFX_GetFloatParam(EffectRecord** list, int32_t id, int32_t index);
void GFX_SetFloatParam(EffectRecord** list, int32_t id, int32_t index, uint32_t bits);
int32_t GFX_GetIntParam(EffectRecord** list, int32_t id, int32_t index);
void GFX_SetIntParam(EffectRecord** list, int32_t id, int32_t index, int32_t value);
MATH_tdst_Vector* GFX_GetRefParam(EffectRecord** list, int32_t id, int32_t index);
void GFX_SetRefParam(EffectRecord** list, int32_t id, int32_t index, const MATH_tdst_Vector* value);
void GFX_SetObjectParam(EffectRecord** list, int32_t id, int32_t index, OBJ_tdst_GameObject* object);

// ------------------------------------------------------------------ frame passes
// Mode 0 scene (before the render lists are flushed), 1 screen, 2 late.
void GFX_RenderAll(EffectRecord** list, int32_t mode);
// End of the frame: the flares' second occlusion test.
void GFX_PostPass(EffectRecord** list);

// ------------------------------------------------------------------ temporary mesh
void GFX_EnsureTempMesh(int32_t points, int32_t uvs, int32_t elements, int32_t triangles, int32_t with_colors);
// The same with one element.
void GFX_InitTempMesh(int32_t points, int32_t uvs, int32_t triangles, int32_t with_colors);
void GFX_SetTempElement(int32_t element, int32_t triangles);
// The colours of the temporary mesh (the block's colour words), null without.
uint32_t* GFX_TempColors();
// Draws the temporary mesh through its render slot with the temporary object.
void GFX_DrawTempMesh();
// The common draw of the effect types: element 0 with material index 0, the
// current draw flags without dynamic lights and ambient and with 0x800.
void GFX_DrawTempMeshFlat();
// Releases the temporary object and the colour block.
void GFX_CloseModule();

// ------------------------------------------------------------------ screen helpers
// The display's screen frame in pixels: scale (viewport width and height) and
// origin (the viewport's top-left pixel).
struct GFX_tdst_Screen {
    float sx, sy, ox, oy;
};
GFX_tdst_Screen GFX_GetScreen();
// Opacity byte of a 0..1 value: 0 at or below 0, 255 at or above 1, else truncated x 255.
uint32_t GFX_AlphaByte(float alpha);
