#pragma once
// The small graphic object types: the level-of-detail selector (type 8),
// which draws one of up to six graphic objects by the drawn object's detail
// value; the triangle list (type 12), its own triangles over the points of a
// shared mesh; the type 6 and type 13 records, loaded and never drawn; and
// type 7, whose objects are never freed. Loader and engine threads (never
// both at once); drawing on the engine thread only.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"

struct MeshElement;
struct MeshRecord;

constexpr uint32_t LOD_C_MaxLevels = 6;

struct LodRecord {
    GraphicObject st_Header;
    uint8_t uc_NbLevels;
    uint8_t uc_LastValue;  // the detail value of the last prepare
    uint8_t auc_Threshold[LOD_C_MaxLevels];
    GraphicObject* apst_Level[LOD_C_MaxLevels];  // finest first
};

struct TriangleListRecord {
    GraphicObject st_Header;
    MeshRecord* pst_Geometry;  // shared, held through the loader's reference
    uint32_t ul_Value;
    MeshElement* dst_Element;
    int32_t l_NbElements;
};

struct Type6Record {
    GraphicObject st_Header;
    uint32_t aul_Value[4];
};

struct Type13Record {
    GraphicObject st_Header;
    uint32_t ul_Zero0;
    uint32_t ul_Value1;
    uint32_t aul_Value2_7[6];
    uint32_t ul_Value8;
    uint32_t aul_Value9_12[4];
    uint32_t aul_Value13_16[4];
    uint32_t ul_Value17;
    float f_Value18;
    float f_Value19;
    float f_Value20;
    float f_Value21;
    uint32_t ul_Zero1;
    int16_t w_Texture1;
    int16_t w_Texture2;
};

// The camera record of screen-space drawing.
extern DisplayCamera DSP_gst_DefaultCamera;
// The object bound to type 7 at start-up.
extern GraphicObject GOBJ_gst_Type7Object;

void GOBJ_InitType6();
void GOBJ_InitType7();
void LOD_InitModule();
void GOBJ_InitType12();
void GOBJ_InitType13();

// The first index below n - 1 whose threshold lies below the value, else n - 1.
uint32_t LOD_ChooseLevel(const LodRecord* lod, uint8_t value);
// The finest level of a selector, or null.
GraphicObject* LOD_GetFirstLevel(const GraphicObject* lod);

GraphicObject* LOD_Load(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t world,
                        uint32_t version);
int32_t LOD_Release(GraphicObject* lod);
GraphicObject* LOD_AddRef(GraphicObject* lod);
void LOD_MarkUsedTextures(GraphicObject* lod, uint8_t* table, GraphicObject* material);
uint32_t LOD_Prepare(OBJ_tdst_Visual* visual, uint32_t* out);
void LOD_Render(OBJ_tdst_GameObject* o);

GraphicObject* TRL_Load(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t world,
                        uint32_t version);
int32_t TRL_Release(GraphicObject* trl);
uint32_t TRL_Prepare(OBJ_tdst_Visual* visual, uint32_t* out);
void TRL_Render(OBJ_tdst_GameObject* o);

GraphicObject* T6_Load(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t world,
                       uint32_t version);
int32_t T6_Release(GraphicObject* object);
uint32_t T6_Prepare(OBJ_tdst_Visual* visual, uint32_t* out);

GraphicObject* T13_Load(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t world,
                        uint32_t version);
int32_t T13_Release(GraphicObject* object);
void T13_MarkUsedTextures(GraphicObject* object, uint8_t* table, GraphicObject* material);
uint32_t T13_Prepare(OBJ_tdst_Visual* visual, uint32_t* out);
