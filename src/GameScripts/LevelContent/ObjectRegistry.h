#pragma once
// The object registry (one level object, key 0xB60024A9): the directory of
// the interactive objects of the loaded world. Objects register under an
// interactive-object type (a packed table of 100) and many also under a
// numeric id (100 fixed slots); up to three listeners hear every "play
// event" message (type 2, id 352). The hero's grab code asks it for the
// object in front of him with its grab point, edge length and normal; other
// models search it by type with filters; the hero's sweeps break type-10
// objects through it. Every object slot holds the object's 32-bit engine
// word. Procedures take the registry's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

constexpr uint32_t ObjectRegistry_C_ObjectKey = 0xB60024A9u;

// Function keys of the tracks.
constexpr uint32_t ObjectRegistry_C_Key_trk_Relay = 0xB6002476u;      // entry 884
constexpr uint32_t ObjectRegistry_C_Key_trk_OnRemoved = 0x32002F9Au;  // entry 885
constexpr uint32_t ObjectRegistry_C_Key_trk_Init = 0x330009E5u;       // entry 886

// Interactive-object types the models register under.
constexpr int32_t ObjectRegistry_C_Type_Box = 1;
constexpr int32_t ObjectRegistry_C_Type_RotatingLever = 2;
constexpr int32_t ObjectRegistry_C_Type_PullLever = 9;
constexpr int32_t ObjectRegistry_C_Type_Breakable = 10;
constexpr int32_t ObjectRegistry_C_Type_Pickup = 12;

// clang-format off
// Variables. An array's elements start at its _Data offset; its dimension
// word lies just before them.
constexpr int32_t ObjectRegistry_mi_Types_Data = 0x004;        // int[100]: type of each type-table entry
constexpr int32_t ObjectRegistry_mi_Ids_Data = 0x198;          // int[100]: id of each id slot
constexpr int32_t ObjectRegistry_mi_Count = 0x328;             // entries of the type table
constexpr int32_t ObjectRegistry_mo_IdObjects_Data = 0x330;    // object[100]: object of each id slot
constexpr int32_t ObjectRegistry_mo_Listeners_Data = 0x4C4;    // object[3]
constexpr int32_t ObjectRegistry_mo_TypeObjects_Data = 0x4D4;  // object[100]: object of each type-table entry
constexpr int32_t ObjectRegistry_mi_Types = ObjectRegistry_mi_Types_Data - 4;
constexpr int32_t ObjectRegistry_mi_Ids = ObjectRegistry_mi_Ids_Data - 4;
constexpr int32_t ObjectRegistry_mo_IdObjects = ObjectRegistry_mo_IdObjects_Data - 4;
constexpr int32_t ObjectRegistry_mo_Listeners = ObjectRegistry_mo_Listeners_Data - 4;
constexpr int32_t ObjectRegistry_mo_TypeObjects = ObjectRegistry_mo_TypeObjects_Data - 4;
constexpr int32_t ObjectRegistry_mv_GrabPoint = 0x668;
constexpr int32_t ObjectRegistry_mf_EdgeLength = 0x674;
constexpr int32_t ObjectRegistry_mv_GrabNormal = 0x678;
constexpr uint32_t ObjectRegistry_C_BufferSize = 0x684;

constexpr int32_t ObjectRegistry_C_TableSize = 100;
constexpr int32_t ObjectRegistry_C_ListenerCount = 3;
// The filtered search keeps at most this many candidates.
constexpr int32_t ObjectRegistry_C_SearchCandidates = 30;
// clang-format on

// Filter bits of ObjectRegistry_fn_oFindBest.
constexpr int32_t ObjectRegistry_C_Filter_Height = 2;
constexpr int32_t ObjectRegistry_C_Filter_Distance = 4;
constexpr int32_t ObjectRegistry_C_Filter_Cone = 8;

extern const AI_tdst_ModelLayout ObjectRegistry_gst_Layout;

// Appends (object, type) unless the object is in the type table already; a
// full table reports and refuses the addition.
void ObjectRegistry_fn_AddTyped(OBJ_tdst_GameObject* registry, int32_t type, OBJ_tdst_GameObject* object);
// Removes the object's entry (the last entry moves into its place, the freed
// last entry is cleared); an object not listed is reported. `type` is not
// consulted.
void ObjectRegistry_fn_RemoveTyped(OBJ_tdst_GameObject* registry, int32_t type, OBJ_tdst_GameObject* object);
// *out = the object's type in the type table, 0 when absent.
void ObjectRegistry_fn_iGetTypeOfObject(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* object, int32_t* out);
// Puts (object, id) into the first free id slot when the id is not -1 and
// the object holds no slot; nothing when every slot is taken.
void ObjectRegistry_fn_AddWithId(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* object, int32_t id);
// Clears the first slot that holds the object.
void ObjectRegistry_fn_RemoveWithId(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* object);
// *out = the object of the first slot with the id and an object, else null.
void ObjectRegistry_fn_oGetById(OBJ_tdst_GameObject* registry, int32_t id, OBJ_tdst_GameObject** out);
void ObjectRegistry_fn_AddListener(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* listener);
void ObjectRegistry_fn_RemoveListener(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* listener);
// Sends a copy of the message to each listener.
void ObjectRegistry_fn_NotifyListeners(OBJ_tdst_GameObject* registry, const AI_Message* message);
// *out = 1 when a listener of an event-channel model says it is busy.
void ObjectRegistry_fn_bAnyListenerBusy(OBJ_tdst_GameObject* registry, int32_t* out);
// The grab query: the object in front of the actor's hands (null none); the
// grab point, edge length and normal are kept for the getters below.
void ObjectRegistry_fn_oFindGrabTarget(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject** out,
                                       OBJ_tdst_GameObject* actor, float offset);
void ObjectRegistry_fn_GetGrabPoint(OBJ_tdst_GameObject* registry, MATH_tdst_Vector* out);
void ObjectRegistry_fn_fGetEdgeLength(OBJ_tdst_GameObject* registry, float* out);
void ObjectRegistry_fn_GetGrabNormal(OBJ_tdst_GameObject* registry, MATH_tdst_Vector* out);
// The nearest object of the type that passes the filter bits (null none).
void ObjectRegistry_fn_oFindBest(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject** best, int32_t filters,
                                 int32_t kind, const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction,
                                 float distance, float cosine, float height_min, float height_max);
// Breaks every type-10 object close enough to the segment.
void ObjectRegistry_fn_BreakAlongSegment(OBJ_tdst_GameObject* registry, const MATH_tdst_Vector* first,
                                         const MATH_tdst_Vector* second);

// The registry's listeners hear the object's event: type 2, id 352, the
// parameter the object's event id (its variable +0x08), the object as sender.
// Nothing without a registry or when the object has no such variable.
void fn_PlayEventOnListeners(OBJ_tdst_GameObject* object);

int32_t ObjectRegistry_trk_Relay();
int32_t ObjectRegistry_trk_OnRemoved();
int32_t ObjectRegistry_trk_Init();
