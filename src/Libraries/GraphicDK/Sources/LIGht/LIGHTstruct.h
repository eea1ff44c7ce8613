#pragma once
// The light graphic object (type 2): omni, directional and spot lights that
// the vertex lighting reads from the display's light list, and fog zones from
// which the world display builds the frame's fog. Lights are never drawn
// themselves. Loader and engine threads (never both at once); the list and
// influence operations on the engine thread only.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;
struct DisplayCamera;
struct LOA_tdst_Handle;

enum : uint32_t {
    LGT_C_KindMask = 0xF,
    LGT_C_Kind_Omni = 0,
    LGT_C_Kind_Directional = 1,
    LGT_C_Kind_Spot = 2,
    LGT_C_Kind_Fog = 3,
    LGT_C_Kind_Skipped = 4,  // skipped by the vertex lighting
    LGT_C_Kind_5 = 5,        // never put into the light list

    LGT_C_Flag_NoSurface = 0x10,       // lights whatever the surface faces
    LGT_C_Flag_Subtract = 0x80,        // its colour is taken away
    LGT_C_Flag_Old = 0x100,            // set for every file before version 3
    LGT_C_Flag_Paint = 0x200,          // dynamic: goes into the display's light list
    LGT_C_Flag_DistanceDir = 0x2000,   // omni lighting as a directional light with falloff
    LGT_C_Flag_Exclusive = 0x4000,     // fog zone of mode 5
    LGT_C_Flag_Kept = 0x8000,          // kept while the ambient asks for fewer lights
    LGT_C_Flag_FromObject = 0x100000,  // omni direction and distance taken once at the object
    LGT_C_Flag_On = 0x200000,
    LGT_C_DefaultFlags = 0x200100,
};

// The fog-zone lists hold 8 entries (their blocks have 8 slots).
constexpr uint32_t LGT_C_FogListSlots = 8;

// Links of a fog zone towards other zones: the linked zone's handle, a point
// of the passage and its depth.
struct LGT_tdst_FogObjectList {
    uint32_t ul_Count;
    LOA_tdst_Handle* apst_Handle[LGT_C_FogListSlots];
    MATH_tdst_Vector ast_Point[LGT_C_FogListSlots];
    float af_Depth[LGT_C_FogListSlots];
};

// Boxes of a fog zone: the camera is inside when its position, taken by a
// box's matrix, lies between that box's corners.
struct LGT_tdst_FogBoxList {
    MATH_tdst_Matrix ast_Matrix[LGT_C_FogListSlots];
    MATH_tdst_Vector ast_Corner[LGT_C_FogListSlots][2];
    uint32_t ul_Count;
};

struct LightRecord {
    GraphicObject st_Header;
    uint32_t ul_Flags;  // kind in the low nibble
    uint32_t ul_Color;
    float f_Near;    // fog zones: fog start
    float f_Far;     // fog zones: fog end
    float f_ParamA;  // spot: inner cone angle; fog zones: density
    float f_ParamB;  // spot: outer cone angle
    float f_ParamC;
    uint8_t uc_FogSlot;   // the fog record built for the zone this frame
    uint8_t uc_FogState;  // bit 0: the camera is inside the zone
    uint8_t auc_Spare[2];
    // Fog zones only, owned by the light (kept apart from the floats).
    LGT_tdst_FogObjectList* pst_ObjectList;
    LGT_tdst_FogBoxList* pst_BoxList;
};

inline uint32_t LGT_Kind(const LightRecord* l) { return l->ul_Flags & LGT_C_KindMask; }

// The light of an object (identity 0x10 with an extended record), or null.
LightRecord* LGT_GetLight(const OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ type slots
void LGT_InitModule();
GraphicObject* LGT_Create(uint32_t type);
GraphicObject* LGT_Load(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t world,
                        uint32_t version);
// Only lights are touched; the last reference frees a fog zone's lists.
int32_t LGT_Release(GraphicObject* light);
uint32_t LGT_Prepare(OBJ_tdst_Visual* visual, uint32_t* out);

// ------------------------------------------------------------------ light lists
// A list of object pointers with a fixed capacity (the display's holds 100).
using LGT_tdst_List = DSP_tdst_LightList;
void LGT_InitList(LGT_tdst_List* list, int32_t max);
void LGT_FreeList(LGT_tdst_List* list);
void LGT_ResetList(LGT_tdst_List* list);
// Appended while the count is below the maximum, else ignored.
void LGT_AddToList(LGT_tdst_List* list, OBJ_tdst_GameObject* light);

// The object when it has a light of that kind, else null.
OBJ_tdst_GameObject* LGT_FindOfKind(WOR_tdst_World* ignored, OBJ_tdst_GameObject* o, uint32_t kind);

// Distance along the camera's sight from the camera to where the ray towards
// the object meets its world box.
float LGT_TestBoxInfluence(const DisplayCamera* camera, const OBJ_tdst_GameObject* o);
// Distance from the camera to where the ray from 1000 units ahead back
// towards the camera meets the object's world box.
float LGT_TestSphereInfluence(const DisplayCamera* camera, const OBJ_tdst_GameObject* o);
