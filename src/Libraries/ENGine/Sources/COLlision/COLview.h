#pragma once
// View-volume tests: the camera's viewing axis and four side planes turned
// into a world-space volume once (COL_SetupFrustum), then boxes, spheres and
// objects tested against it. Every test answers 1 when the volume lies
// wholly outside. Main thread only: the volume is one shared record, and the
// tests run against whatever the last setup stored.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct DisplayCamera;
struct OBJ_tdst_GameObject;

struct COL_tdst_ViewVolume {
    MATH_tdst_Vector st_Axis;  // viewing axis, world space
    // 0 for a perspective camera; minus the orthographic half size otherwise.
    float f_Offset;
    MATH_tdst_Vector st_Eye;
    MATH_tdst_Vector ast_Normal[4];  // the camera's side normals, world space, record order
    // Per component of the axis, then of normals 1 to 4: 1 when above 0.
    uint8_t auc_Sign[15];
};
extern COL_tdst_ViewVolume COL_gst_ViewVolume;

// Clip flags of COL_BoxOutsideView.
enum : uint8_t {
    COL_C_Clip_BehindEye = 0x01,  // the box reaches behind the viewing-axis plane
    COL_C_Clip_Side = 0x02,       // the box crosses a side plane
};

void COL_SetupFrustum(const DisplayCamera* camera);
// Box corners in world space; the clip flags (or null) are cleared first.
int COL_BoxOutsideView(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max, uint8_t* clip);
// Box corners relative to the camera position.
int COL_RelativeBoxOutsideView(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max);
// Only the side planes, with offset 0: a sphere behind the camera is kept.
int COL_SphereOutsideView(const MATH_tdst_Vector* centre, float radius);
// 0 for an object without bounding volume. The box form writes its clip flags
// into the animation data's clip byte, else the visual's.
int COL_ObjectOutsideView(OBJ_tdst_GameObject* o);
int COL_ObjectOutsideViewNoFlag(OBJ_tdst_GameObject* o);
// A box given by two opposite corners in the object's space, placed by the
// object matrix and tested in the camera's own space (without the stored
// volume): wholly behind the camera, or wholly outside a side plane.
int COL_LocalBoxOutsideView(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Matrix* object,
                            const DisplayCamera* camera);

// ------------------------------------------------------------------ portals
// Level objects declare volumes of their world and portals shared by two
// worlds (the VolumeRegistration modifier). Each frame, with the camera
// inside exactly one volume, the portal pass hides the drawable objects of
// the neighbouring worlds (status flag 0x20000) but those seen through a
// portal in view. Main thread only.

struct LOA_tdst_Handle;
struct WOR_tdst_World;

constexpr int32_t COL_C_MaxVolumes = 16;
constexpr int32_t COL_C_MaxPortals = 64;
constexpr int32_t COL_C_MaxVolumeLinks = 11;
// In one pass: neighbouring worlds, and portals towards each.
constexpr int32_t COL_C_MaxNeighbours = 8;
constexpr int32_t COL_C_MaxNeighbourPortals = 8;
constexpr uint32_t COL_C_StatusFlag_Hidden = 0x20000;

// An entry points into its registering object (bounding volume, position):
// it remembers the object, and only that object's removal takes it out.
struct COL_tdst_WorldVolume {
    LOA_tdst_Handle* pst_Handle;
    const float* pst_BV;
    const MATH_tdst_Vector* pst_Position;
    OBJ_tdst_GameObject* pst_Owner;
    uint8_t uc_NbLinks;
    uint8_t auc_Link[COL_C_MaxVolumeLinks];
};
struct COL_tdst_PortalVolume {
    LOA_tdst_Handle* pst_HandleA;
    LOA_tdst_Handle* pst_HandleB;
    const float* pst_BV;
    const MATH_tdst_Vector* pst_Position;
    OBJ_tdst_GameObject* pst_Owner;
};
struct COL_tdst_VolumeRegistry {
    COL_tdst_WorldVolume ast_Volume[COL_C_MaxVolumes];
    int32_t l_NbVolumes;
    COL_tdst_PortalVolume ast_Portal[COL_C_MaxPortals];
    int32_t l_NbPortals;
    LOA_tdst_Handle* pst_CurrentRoom;
};
extern COL_tdst_VolumeRegistry COL_gst_VolumeRegistry;

// A world's drawable objects, built once on first use by the portal pass and
// kept in the world record.
struct COL_tdst_DrawableList {
    OBJ_tdst_GameObject** dpst_Object;
    int32_t l_NbObjects;
};

// Registrations beyond the tables are refused with a debugger-output line.
void COL_VolumeRegistry_Add(uint32_t key, OBJ_tdst_GameObject* owner);
void COL_VolumeRegistry_AddPair(uint32_t key_a, uint32_t key_b, OBJ_tdst_GameObject* owner);
// Remove the entry with the key(s) that this owner registered.
void COL_VolumeRegistry_Remove(uint32_t key, OBJ_tdst_GameObject* owner);
void COL_VolumeRegistry_RemovePair(uint32_t key_a, uint32_t key_b, OBJ_tdst_GameObject* owner);
// Empties the registry (handles released).
void COL_VolumeRegistry_Reset();
// The portal pass, after COL_SetupFrustum; the view volume is the camera's
// again when it returns.
void COL_FindCameraVolumes(DisplayCamera* camera, WOR_tdst_World* world);
// Frees a drawable list's object array (the world frees the list record).
void COL_FreeWorldDrawables(COL_tdst_DrawableList* list);
