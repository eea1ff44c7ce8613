#pragma once
// Event tracks: the records of a track list (shared track data loaded by key,
// per-owner play states), the loader of track-list files, resolution of
// mirrored references and script nodes, copies and freeing.
//
// The loader callback and the resolution run on whichever loading thread
// holds the turn (main or world-list loader, one at a time); the rest runs
// on the main thread.

#include <cstdint>

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ records
// An event: its duration in sixtieths of a second, its flags and its data
// word: null, the address of its data block (size, type word, payload), or,
// with bit 0 set, an inline descriptor ((block size * 2 + 1) | type << 16)
// whose data lies in the track's block at (block size - 4) * event index.
struct EVE_Event {
    uint16_t uw_NumFrames;
    uint16_t uw_Flags;
    uintptr_t ul_Data;
};

struct EVE_Track {
    OBJ_tdst_GameObject* pst_GO;  // null: the list's owner
    EVE_Event* pst_AllEvents;
    uint8_t* p_DataBlock;         // the events' data, then (loaded) the events
    uint16_t uw_NumEvents;
    uint16_t uw_Flags;
    uint16_t uw_Gizmo;            // bone index; 0xFFFF: the object itself
    uint16_t uw_Extra;
};

struct EVE_TrackData {
    EVE_Track* pst_AllTracks;
    uint16_t uw_NumTracks;
    uint16_t uw_Flags;
    int32_t l_NbRefs;
};

struct EVE_TrackState {
    float f_Time;
    uint16_t uw_RingSize;
    uint16_t uw_RingStart;
    uint16_t uw_Index;
    uint16_t uw_Flags;
};

struct EVE_TrackList {
    EVE_TrackData* pst_SharedData;
    EVE_TrackState* p_States;
    uint32_t ul_NbStates;
};

// Track flags.
constexpr uint16_t EVE_C_Track_RunningInit = 0x0001;
constexpr uint16_t EVE_C_Track_Loop = 0x0002;
constexpr uint16_t EVE_C_Track_StopAtEnd = 0x0004;
constexpr uint16_t EVE_C_Track_ScriptAlways = 0x0008;
constexpr uint16_t EVE_C_Track_HasReferences = 0x0010;
constexpr uint16_t EVE_C_Track_Ring = 0x0040;
// Data flags.
constexpr uint16_t EVE_C_Data_NoReference = 0x0001;
constexpr uint16_t EVE_C_Data_Resolved = 0x0002;
// Event flags and types.
constexpr uint16_t EVE_C_EventFlag_OneShot = 0x0001;
constexpr uint16_t EVE_C_EventFlag_ReferenceKey = 0x0004;
constexpr uint16_t EVE_C_EventFlag_WaitFalse = 0x0008;
constexpr uint16_t EVE_C_EventFlag_WaitTrue = 0x0010;
constexpr uint16_t EVE_C_EventFlag_Mirrored = 0x0020;
constexpr uint16_t EVE_C_EventFlag_Cut = 0x0800;
constexpr uint16_t EVE_C_EventTypeMask = 0x17C0;
constexpr uint16_t EVE_C_EventType_Nodes = 0x0040;
constexpr uint16_t EVE_C_EventType_Keys = 0x0080;
constexpr uint16_t EVE_C_EventType_TrackStates = 0x0100;
constexpr uint16_t EVE_C_EventType_GoTo = 0x0200;
constexpr uint16_t EVE_C_EventType_GoToSeek = 0x0400;
constexpr uint16_t EVE_C_EventType_Recorded = 0x1000;
// Key type word.
constexpr uint16_t EVE_C_Key_Vectors = 0x0003;
constexpr uint16_t EVE_C_Key_Matrix = 0x0004;
constexpr uint16_t EVE_C_Key_TimeCurve = 0x0008;
constexpr uint16_t EVE_C_Key_Rotation = 0x0010;
constexpr uint16_t EVE_C_Key_Bones = 0x0020;
constexpr uint16_t EVE_C_Key_EndValue = 0x0040;
constexpr uint16_t EVE_C_Key_Rot8 = 0x0800;
constexpr uint16_t EVE_C_Key_Rot16 = 0x1000;
constexpr uint16_t EVE_C_Key_Rot24 = 0x2000;

// ------------------------------------------------------------------ loading
// Loader callback of a track-list key: the shared data, null for an empty
// file. A damaged file is reported (key, fault, byte offset) and gives no
// data either.
void* EVE_ul_CallbackLoadTrackList(uint32_t locator);

// Reports of damaged track-list files go to the game's log; tests install a
// handler (null restores the log). The handler returns.
using EVE_tdpfnv_LoadReport = void (*)(uint32_t key, const char* fault, uint32_t offset);
void EVE_SetLoadReportHandler(EVE_tdpfnv_LoadReport handler);

// ------------------------------------------------------------------ resolution
// After the object is loaded: its states, the data resolved once, every
// track reset; with add_reference one more reference to the data.
void EVE_TrackListResolve(OBJ_tdst_GameObject* o, int add_reference);
// Resolves mirrored references and script nodes once (data flag 0x0002).
void EVE_TrackListLoadShared(void* data);
void EVE_ResolveTrackNodes(EVE_TrackData* data, EVE_Track* track);
void EVE_ConvertEventNodes(EVE_Event* event);

// ------------------------------------------------------------------ lists
// An empty list with empty data of its own (reference count 1), no states.
void EVE_AllocObjectTrackList(OBJ_tdst_GameObject* o);
void EVE_FreeObjectTrackList(OBJ_tdst_GameObject* o);
// Drops one reference; the last frees the tracks, their blocks and the record.
void EVE_FreeTrackData(void* data);
// Points the list at the data with zeroed states, one per track.
void EVE_TrackListSetData(EVE_TrackList* list, EVE_TrackData* data);
// An unshared copy of the whole list (states and data).
EVE_TrackList* EVE_TrackListClone(const EVE_TrackList* list);
void EVE_TrackListCopy(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* copy, int keep);

// ------------------------------------------------------------------ ring tracks
// An in-memory list of count_a + count_b ring tracks (the recorder's): data
// with one reference, each track a ring (0x0040) with a zeroed events array
// of its group's capacity, bone 0xFFFF, its state's ring size that capacity.
EVE_TrackList* EVE_AllocTrackList(uint32_t count_a, uint32_t capacity_a, uint32_t count_b, uint32_t capacity_b);
// The slot of a new event (index counted from the ring's oldest event; the
// track's event count appends); a full ring drops its oldest event. Null
// outside the events array of a track that is no ring.
EVE_Event* EVE_AddKeyEvent(EVE_Track* track, EVE_TrackState* state, uint32_t index);
// Event index of the track, through the ring when it is one; null outside.
EVE_Event* EVE_GetKeyEvent(EVE_Track* track, const EVE_TrackState* state, uint32_t index);
// Bytes of one key event's block (header included) for the key type.
uint32_t EVE_KeyBlockSize(uint16_t key_type);
// One zeroed block of a slice per ring event, each event flagged with the
// type and pointed at its slice, whose header holds (size, key type).
void EVE_AllocEventData(EVE_Track* track, const EVE_TrackState* state, uint16_t event_type, uint16_t key_type);
// Frees an in-memory list outright: blocks, events, states, tracks, data.
void EVE_FreeTrackListEvents(EVE_TrackList* list);

// ------------------------------------------------------------------ accessors
// The data block of an event: its own, or its slice of the track's block.
const uint8_t* EVE_EventBlock(const EVE_Track* track, const EVE_Event* event, uint16_t* size);
// The data type word; 0 without data.
uint16_t EVE_EventTypeGet(const EVE_Track* track, const EVE_Event* event);
// The rotation of a key as four floats (x, y, z, w), decoding its form.
void EVE_EventQuaternionGet(float out[4], const EVE_Track* track, const EVE_Event* event);
// Parts of a key's payload (vectors, matrix, rotation, end value, time
// curve, in that order); null when the key has no such part or its block
// does not hold it whole.
const float* EVE_EventDataGet(const EVE_Track* track, const EVE_Event* event);
const uint8_t* EVE_EventMatrixGet(const EVE_Track* track, const EVE_Event* event);
const uint8_t* EVE_EventEndValueGet(const EVE_Track* track, const EVE_Event* event);
const uint8_t* EVE_EventTimeCurveGet(const EVE_Track* track, const EVE_Event* event);
// The time spent in the event mapped through its time curve: each segment
// counts its length times its rate; t itself without a curve.
float EVE_EventTimeWarp(const EVE_Track* track, const EVE_Event* event, float t);
