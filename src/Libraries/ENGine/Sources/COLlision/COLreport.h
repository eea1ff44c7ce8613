#pragma once
// Collision reports: one contact between a zone of a moving object A and a
// cob of an object B, with where, along which normal, how far A must move to
// leave B, on which game material and of which class. The world holds the
// frame's reports until its next collision step. The collision context is the
// one record that the collision step, the narrow phase and the zone pass
// share; none of them may run at the same time as another. Main thread only.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// Room of a world's report array.
constexpr uint32_t COL_C_NbReports = 1000;
// Objects queued for another pass of one step.
constexpr uint32_t COL_C_MaxRequeue = 50;

enum : uint32_t {
    COL_C_Report_Face = 0x1,
    COL_C_Report_Edge01 = 0x2,
    COL_C_Report_Edge20 = 0x4,
    COL_C_Report_Edge12 = 0x8,
    COL_C_Report_Edges = 0xE,
    COL_C_Report_Swept = 0x10,
    COL_C_Report_Overlap = 0x20,
    COL_C_Report_Ground = 0x40,
    COL_C_Report_Wall = 0x80,
    COL_C_Report_SphereCob = 0x100,
    COL_C_Report_BoxCob = 0x200,
    COL_C_Report_CylinderCob = 0x400,
    COL_C_Report_ShapeCobs = 0x700,
    COL_C_Report_Superseded = 0x1000,
    COL_C_Report_Ignored = 0x2000,
    COL_C_Report_Reserved = 0xF0000,
    COL_C_Report_Touching = 0x40000,
    COL_C_Report_Ceiling = 0x100000,
    COL_C_Report_ZonePass = 0x400000,
    COL_C_Report_Discarded = 0x80000000,
};

struct COL_tdst_Report {
    OBJ_tdst_GameObject* pst_A;  // the moving object whose zone touched
    OBJ_tdst_GameObject* pst_B;  // owner of the touched cob; may be null
    MATH_tdst_Vector st_Point;
    MATH_tdst_Vector st_Push;    // moving A by it ends the penetration
    MATH_tdst_Vector st_Normal;  // of B's surface, world space
    COL_tdst_GameMaterial* pst_Material;
    uint32_t ul_Flags;
    int32_t l_Triangle;  // -1 for sphere, box and cylinder cobs
    int32_t l_Element;
    uint32_t ul_Value;   // 0 from the collision step
};

// The world's last accepted ray-cast hit; a cast without a hit leaves it.
// The crossable objects a cob cast records are the world's pass-through list.
struct COL_tdst_RayResult {
    OBJ_tdst_GameObject* pst_HitObject;
    MATH_tdst_Vector st_HitPoint;
    MATH_tdst_Vector st_HitNormal;
    COL_tdst_GameMaterial* pst_HitMaterial;  // null after a mesh hit or a hit without material
    int32_t l_HitElement;                    // -1 off the triangles of a triangle cob
    int32_t l_HitTriangle;
};

// Collision state word of a zone set (uw_State).
enum : uint16_t {
    COL_C_State_SentBack = 0x0002,
    COL_C_State_Ground = 0x0004,
    COL_C_State_WallDropped = 0x0010,
    COL_C_State_GroundEdge = 0x0020,
    COL_C_State_Reduced = 0x0040,
    COL_C_State_SweptGround = 0x0080,
    COL_C_State_Mirrored = 0x0100,
    COL_C_State_Marked = 0x0200,
    COL_C_State_Requeue = 0x03F0,
    COL_C_State_NotGround = 0x4000,
    COL_C_State_Resting = 0x8000,
};

struct COL_tdst_Context {
    uint32_t ul_NbReports;  // kept equal to the world's report count
    WOR_tdst_World* pst_World;
    OBJ_tdst_GameObject* pst_A;
    COL_tdst_Zone* pst_Zone;
    COL_tdst_ZoneSet* pst_ZoneSet;
    COL_tdst_ZoneSlot* dpst_Zones;
    MATH_tdst_Matrix* pst_PrevMatrix;
    MATH_tdst_Matrix* pst_Matrix;
    MATH_tdst_Vector st_DynTerm;    // A's speed in B's space
    MATH_tdst_Vector st_ZoneNow;    // zone centre now, B's space
    MATH_tdst_Vector st_ZonePrev;   // zone centre before, B's space
    MATH_tdst_Vector st_MoveMiddle;
    float f_MoveRadius;
    float f_ZoneRadius;
    MATH_tdst_Vector st_Move;
    MATH_tdst_Vector st_MoveDir;
    OBJ_tdst_GameObject* pst_B;
    COL_tdst_CobSet* pst_CobSet;
    COL_tdst_Cob* pst_Cob;
    COL_tdst_CobElement* pst_Element;
    COL_tdst_CobTriangle* pst_Triangle;
    MATH_tdst_Matrix* pst_MatrixB;
    MATH_tdst_Matrix st_InvMatrixB;
    float f_SlopeLimit;  // 0.5 at engine start
    MATH_tdst_Vector st_UpOverride;
    const MATH_tdst_Vector* pst_Up;
    uint32_t ul_CobFirstReport;
    OBJ_tdst_GameObject* apst_Requeue[COL_C_MaxRequeue];
    uint8_t uc_NbRequeue;
    int32_t l_FirstReport;
    uint32_t b_FromFirst;  // reduction and response look from l_FirstReport on
    uint32_t b_OneObject;
    uint8_t uc_Pass;       // 0 first pass, 1-6 extra passes
};

extern COL_tdst_Context COL_gst_Context;
// 1 during the sixth extra pass.
extern uint32_t COL_gb_LastPass;
// The collision value that scripts set (0.5 from engine start).
extern float COL_gf_ScriptValue;

// Puts the context back to its engine-start state (slope limit 0.5).
void COL_InitContext();

// The object's zone set, or null.
COL_tdst_ZoneSet* COL_pst_ZoneSet(const OBJ_tdst_GameObject* o);

void COL_SetCurrentPair(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
// The active-mask bit of the first ZDE number naming the slot, 0 for none.
uint32_t COL_IsZoneActive(const COL_tdst_ZoneSet* set, uint8_t index);
// Classifies one hit (point and normal in B's space) and computes its push;
// 1 when a report is to be written.
int COL_BuildContact(const MATH_tdst_Vector* hit, const MATH_tdst_Vector* normal, MATH_tdst_Vector* out_point,
                     MATH_tdst_Vector* out_normal, MATH_tdst_Vector* out_push, uint32_t* flags, int32_t triangle,
                     COL_tdst_Context* ctx, const MATH_tdst_Vector* world_normal);
void COL_AddReport(const MATH_tdst_Vector* point, const MATH_tdst_Vector* normal, const MATH_tdst_Vector* push,
                   uint32_t value, uint32_t flags, int32_t triangle, int32_t element, COL_tdst_Context* ctx);
int COL_FaceNormalFacing(COL_tdst_Context* ctx, const MATH_tdst_Vector* v, uint32_t flags);
// Queues the object (at most 50) and ORs the reason into its state word; 1
// when newly queued.
int COL_RequeueObject(COL_tdst_Context* ctx, OBJ_tdst_GameObject* o, uint16_t reason);
// Removes the reports naming the object as A or B (objects with cobs or
// detecting zones only); the order of the others changes.
void COL_RemoveObjectReports(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
