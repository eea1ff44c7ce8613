#pragma once
// Recorded states: the snapshots the rewind recorder writes into the events
// of its ring tracks, and their performers, which give each snapshot back to
// its object when the player reaches it (forwards or, while rewinding,
// backwards). The slices live in memory only and are native records: each
// begins with the header (fixed size of its record, type word) and the
// variable part, when there is one, follows the record in the same slice.
// Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct ANI_tdst_Data;

struct EVE_EventData {
    uint16_t uw_Size;
    uint16_t uw_Type;
};

// Type 0x0100: the states of the tracks of the object's own list.
struct EVE_tdst_SavedTrackState {
    float f_Time;
    uint16_t uw_Index;
    uint16_t uw_Flags;
};
struct EVE_tdst_TrackStatesData {
    EVE_EventData st_Header;
    uint32_t ul_NbStates;                 // entries of the array
    EVE_tdst_SavedTrackState* dst_States; // follows the record
};

// Sub-types of type 0x1000, in the data type word.
enum : uint16_t {
    EVE_C_State_Animation = 1,
    EVE_C_State_Script = 2,
    EVE_C_State_Dynamics = 3,
    EVE_C_State_FatherLink = 4,
    EVE_C_State_Rope = 5,
    EVE_C_State_Surface = 6,
    EVE_C_State_Weights = 7,
    EVE_C_State_Secondary = 8,
    EVE_C_State_Father = 9,
    EVE_C_State_Pose = 16,
};

// 1: the action state of the animation data; -1 fields for none.
struct EVE_tdst_AnimState {
    EVE_EventData st_Header;
    int32_t l_Action;
    uint8_t uc_Item;
    uint8_t uc_Repeats;
    uint16_t uw_NextAction;
    uint16_t uw_StartOffset;
    uint32_t ul_Pending;  // the pending transition; target 0xFFFF: none
    float f_Frequency;    // of layer 0
};

// 2: the script instance, with the action state open when it was taken and
// the seconds since that action began; the variable copy follows.
struct EVE_tdst_ScriptState {
    EVE_EventData st_Header;
    AI_tdul_NodeWord aul_NodeWords[AI_C_MaxTracks];
    AI_Function* apst_Tracks[AI_C_MaxTracks];
    EVE_tdst_AnimState st_Action;
    float f_Seconds;
    uint8_t* pc_Vars;
    uint32_t ul_VarSize;
};

// 3: the dynamics and the collision masks.
struct EVE_tdst_DynamicsState {
    EVE_EventData st_Header;
    MATH_tdst_Vector st_Momentum, st_Force;
    MATH_tdst_Vector st_ForceFirst, st_ForceLast;  // with dynamics flag 0x4
    MATH_tdst_Vector st_Angular;                   // with dynamics flag 0x10000
    uint8_t uc_RigidFlags;
    uint8_t uc_HasDynamics, uc_HasZones, uc_HasCobs;
    float f_InvMass, f_SpeedLimit, f_VerticalSpeedLimit, f_GroundLimit;
    uint32_t ul_DynFlags;
    uint16_t uw_ZoneActive, uw_ZoneIgnore;
    uint8_t uc_CobEnable;
};

// 4 and 9: the father and the local matrix, or no link at all.
struct EVE_tdst_FatherState {
    EVE_EventData st_Header;
    OBJ_tdst_GameObject* pst_Father;
    uint32_t ul_NoLink;
    MATH_tdst_Matrix st_Local;
};

// 5: the rope's state; the segments past the room are not kept.
constexpr uint32_t EVE_C_RopeSegments = 20;
struct EVE_tdst_RopeState {
    EVE_EventData st_Header;
    uint32_t ul_Flags;
    float f_SegmentLength;
    MATH_tdst_Vector st_Acceleration;
    float f_ParamA, f_ParamB, f_Damping;
    uint32_t ul_NbSegments;
    uint32_t aul_Kinds[EVE_C_RopeSegments];
};

// 6: the spring surface's points; the vectors follow.
struct EVE_tdst_SurfaceState {
    EVE_EventData st_Header;
    uint32_t ul_Count;
    MATH_tdst_Vector* dst_Points;
};

// 7: weights of layer 0's channels 1-7 (entry 0 unused).
struct EVE_tdst_WeightsState {
    EVE_EventData st_Header;
    float af_Weights[8];
};

// 8: the secondary action, -1 for none.
struct EVE_tdst_SecondaryState {
    EVE_EventData st_Header;
    int32_t l_Action;
};

// 16: the scripted pose; the entries past the room are not kept.
constexpr uint32_t EVE_C_PoseEntries = 10;
struct EVE_tdst_PoseEntry {
    MATH_tdst_Matrix st_Matrix;
    int32_t l_Slot, l_Active;
};
struct EVE_tdst_PoseState {
    EVE_EventData st_Header;
    int32_t l_Capacity;  // the modifier's room when taken
    int32_t l_Count;
    EVE_tdst_PoseEntry ast_Entries[EVE_C_PoseEntries];
};

// ------------------------------------------------------------------ preallocation
// Slices of every ring event of the track for the sub-type (1-9 and 16; any
// other gets nothing); the object sizes the variable parts.
void EVE_PreallocSpecialEvent(EVE_Track* track, EVE_TrackState* state, uint16_t sub_type, OBJ_tdst_GameObject* o);
// Slices of type 0x0100 for the tracks of the object's list.
void EVE_PreallocTrackStates(EVE_Track* track, EVE_TrackState* state, OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ store
// Each writes into the slice of an event taken with EVE_AddKeyEvent; a null
// event, a slice of another kind or a missing record leaves it as it was.
void EVE_EventStoreTrackStates(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreAnimation(EVE_Event* event, ANI_tdst_Data* data);
void EVE_EventResetAnim(EVE_Event* event);
// `action_event`: the open event of the action track; `start`: when that
// action began (microseconds of the engine clock).
void EVE_EventStoreScriptState(EVE_Event* event, OBJ_tdst_GameObject* o, EVE_Event* action_event, uint64_t start);
void EVE_EventStoreObjectRecord(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreFather(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreLink20(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreModifier29(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreShape(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreSecondaryAction(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreModifier31(EVE_Event* event, OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ performers
// Copies the saved states back into the played object's list.
void EVE_EventRestoreTrackStates(EVE_Event* event);
// Performs a type-0x1000 event by its sub-type for the played object.
void EVE_PlaySpecialEvent(EVE_Event* event, EVE_TrackState* state);
// Sets the action state held by the event (sub-type 1, or the one a
// sub-type 2 event carries) on the object and places it `time` seconds of
// track time into the action (the recorder's scale converts).
void EVE_EventPlayAnim(EVE_Event* event, OBJ_tdst_GameObject* o, float time);
// Places layer 0 t seconds into the current action: item, repeat, loops.
void EVE_ReplayAction(OBJ_tdst_GameObject* o, ANI_tdst_Data* data, float t);

// The channel blend the last sub-type 7 event asked of EVE_ReplayAction:
// each channel gets a x this + (1 - a) x next.
struct EVE_tdst_WeightBlend {
    float af_This[8];
    float af_Next[8];
    float f_A;
};
extern EVE_tdst_WeightBlend EVE_gst_WeightBlend;

// The recorder's track-time scale: track seconds per second of play.
float EVE_RecorderSpeed();
