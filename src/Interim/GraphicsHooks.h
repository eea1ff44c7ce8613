#pragma once
// Interim stand-ins for the graphic object kinds (meshes, materials, lights,
// level-of-detail selectors, 2D texts, particles, effects) as the world,
// object and display code uses them. The kinds are registered in the real
// type table by the interim module starts; each object is the header and the
// few values those callers read, which tests set. The graphics issues
// replace this file.

#include <cstdint>
#include <vector>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct WOR_tdst_World;
struct DisplayRecord;
struct DisplayCamera;

// ------------------------------------------------------------------ light record
// A link of a fog volume toward another volume: the linked volume, a point
// of the passage between them and its depth.
struct LGT_tdst_FogLink {
    OBJ_tdst_GameObject* pst_Volume;
    MATH_tdst_Vector st_Point;
    float f_Depth;
};

// A sub-box of a fog volume, taken into the box's space by its matrix.
struct LGT_tdst_SubBox {
    MATH_tdst_Matrix st_Matrix;
    MATH_tdst_Vector st_Min, st_Max;
};

enum : uint32_t {
    LGT_C_Kind_Fog = 3,
    LGT_C_Kind_5 = 5,
    LGT_C_Flag_Exclusive = 0x4000,  // a fog volume whose fog is not blended
    LGT_C_Flag_Paint = 0x200,
    LGT_C_Flag_On = 0x200000,
};

// The fields of the light record that the display pass reads and writes.
struct LGT_tdst_Light {
    GraphicObject st_Header;
    uint32_t ul_Flags;  // kind in the low nibble
    uint32_t ul_Color;
    float f_Start;
    float f_End;
    float f_Density;
    uint32_t ul_NbLinks;
    LGT_tdst_FogLink* dst_Links;
    uint32_t ul_NbSubBoxes;
    LGT_tdst_SubBox* dst_SubBoxes;
    uint8_t uc_VolumeIndex;
    uint8_t uc_Inside;  // bit 0: the camera is in the volume
};

// ------------------------------------------------------------------ module starts
// Each registers its kind in the type table: 2, 8, 6, 7, 10, 11, 12.
void LGT_InitModule();
void LOD_InitModule();
void GOBJ_InitType6();
void GOBJ_InitType7();
void TXO_InitModule();
void PART_InitModule();
void GOBJ_InitType12();
void TXO_CloseModule();

// ------------------------------------------------------------------ visual parts
// The shared record's own release.
void GOBJ_ReleaseSharedRecord(void* record);

// ------------------------------------------------------------------ kinds
GraphicObject* LOD_GetFirstLevel(const GraphicObject* lod);
// Light kind: the low nibble of the light's flags.
uint32_t LGT_GetKind(const GraphicObject* light);
float LGT_GetRadius(const GraphicObject* light);
// The object itself when it is a light (identity 0x10) of that kind, else null.
OBJ_tdst_GameObject* LGT_FindOfKind(WOR_tdst_World* world, OBJ_tdst_GameObject* o, uint32_t kind);
void PART_CreateInstance(OBJ_tdst_Visual* visual);
// A particle generator of its own for a copied object; until generators exist,
// the same generator (the caller counts the new reference).
GraphicObject* PART_Duplicate(GraphicObject* generator, int a, int b);
void PART_FreeInstanceSystems(void* instance);

// ------------------------------------------------------------------ lights and fog of a frame
void LGT_ResetList(DisplayRecord* display);
// Appends while the list has room.
void LGT_AddToList(DisplayRecord* display, OBJ_tdst_GameObject* light);
// Distances the display pass adds to a fog volume's start and end (tests set them).
extern float Interim_gf_BoxInfluence;
extern float Interim_gf_SphereInfluence;
float LGT_TestBoxInfluence(DisplayCamera* camera, OBJ_tdst_GameObject* volume);
float LGT_TestSphereInfluence(DisplayCamera* camera, OBJ_tdst_GameObject* volume);

// ------------------------------------------------------------------ vertex lighting of a mesh
// Until vertex lighting is built: no light set is ready, no ambient source
// is found (black ambient), no light is selected or applied.
void* MESH_GetReadyLightSet(OBJ_tdst_GameObject* lighting_object);
uint32_t MESH_ComputeLighting(OBJ_tdst_GameObject* o, OBJ_tdst_Visual* ambient_state, OBJ_tdst_GameObject* reference,
                              uint32_t visual_flags, OBJ_tdst_GameObject** lighting_object,
                              OBJ_tdst_GameObject** ambient_source);
struct DSP_tdst_LightList;
void LGT_SelectForObject(DSP_tdst_LightList* lights, OBJ_tdst_GameObject* o, void* selected);
void MESH_ApplyLights(void* selected, OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ effects and drawing
// The end-of-frame occlusion test of a flare (types 4 and 5), until flares are drawn.
struct FlareEffect;
void GFX_FlarePostTest(FlareEffect* flare);

// ------------------------------------------------------------------ test support
// Interim graphic objects of the kinds above (not meshes or materials) that
// tests build: a header of a type with a reference count of 0 and the values
// the callers above read.
GraphicObject* Interim_GOBJ_Create(uint32_t type);
int32_t Interim_GOBJ_RefCount(const GraphicObject* go);
void Interim_GOBJ_SetKindFirstWord(GraphicObject* go, uint32_t word);
// What the prepare slot answers (1 at creation).
void Interim_GOBJ_SetPrepare(GraphicObject* go, uint32_t answer);
// The render slot defers the object into the render lists (as transparent
// meshes are) instead of drawing it.
void Interim_GOBJ_SetDeferred(GraphicObject* go, bool deferred);
// The textures the mark slot marks.
void Interim_GOBJ_SetTextures(GraphicObject* go, const int16_t* textures, uint32_t count);
void Interim_LGT_Set(GraphicObject* light, uint32_t kind, float radius);
void Interim_LGT_SetLinks(GraphicObject* light, const LGT_tdst_FogLink* links, uint32_t count);
void Interim_LGT_SetSubBoxes(GraphicObject* light, const LGT_tdst_SubBox* boxes, uint32_t count);
void Interim_LOD_SetFirstLevel(GraphicObject* lod, GraphicObject* level);
// The objects the interim render slots drew, in order (flush: drawn by the
// render-list flush).
struct Interim_tdst_Drawn {
    OBJ_tdst_GameObject* pst_Object;
    bool b_FromFlush;
};
std::vector<Interim_tdst_Drawn>& Interim_DrawnObjects();

