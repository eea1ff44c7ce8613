#pragma once
// Interim stand-ins for the script interpreter and event tracks as the world
// and object code uses them; the interpreter's issue replaces this file.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Instance;
struct MATH_tdst_Matrix;

// The event-track list record of an object (identity 0x2000000): its first
// word names the shared track data, the second the per-track states.
struct EVE_tdst_TrackList {
    void* pst_SharedData;
    void* p_States;
    uint16_t uw_Count;
};

void AI_RunEventCallbacks(OBJ_tdst_GameObject* o, int event);
// Test support: the arguments of the last AI_RunEventCallbacks.
extern OBJ_tdst_GameObject* Interim_gpst_LastEventObject;
extern int Interim_gi_LastEventId;
void AI_CopyInstance(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* copy, int keep);
void AI_ReinitInstance(AI_Instance* instance, int all);
void AI_DropObjectMessages(OBJ_tdst_GameObject* o);
void AI_ObjectRegistryRemove(OBJ_tdst_GameObject* o);
// Clears the instance's last word (the object left the default world).
void AI_ClearInstanceWorldLink(AI_Instance* instance);

void EVE_AllocObjectTrackList(OBJ_tdst_GameObject* o);
void EVE_FreeObjectTrackList(OBJ_tdst_GameObject* o);
void EVE_TrackListResolve(OBJ_tdst_GameObject* o, int flag);
void EVE_TrackListLoadShared(void* shared_data);
void EVE_TrackListCopy(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* copy, int keep);
void EVE_FreeTrackData(void* shared_data);
// Stores the matrix as the object's extra matrix (identity 0x4000000).
void EVE_TrackListAttach(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m);

// Loader callback; null while event tracks cannot be loaded.
void* EVE_ul_CallbackLoadTrackList(uint32_t locator);
