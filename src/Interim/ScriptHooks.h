#pragma once
// Interim stand-ins for the script interpreter and event tracks as the world
// and object code uses them; the interpreter's issue replaces this file.

#include <cstdint>
#include <vector>

struct OBJ_tdst_GameObject;
struct AI_Instance;
struct MATH_tdst_Matrix;


// What the script run-time calls of its later neighbours.
// Recorded-state events: the recorder's snapshots given back by the player,
// and the preallocation of their slices. Traced only.
struct EVE_Event;
struct EVE_Track;
struct EVE_TrackState;
void EVE_EventRestoreTrackStates(EVE_Event* event);
void EVE_PlaySpecialEvent(EVE_Event* event, EVE_TrackState* state);
void EVE_PreallocSpecialEvent(EVE_Track* track, EVE_TrackState* state, uint16_t sub_type, OBJ_tdst_GameObject* o);
// The recorder's store functions and the animation performers of recorded
// states: each only records what it is given (test support: the log below).
void EVE_EventStoreAnimation(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreSecondaryAction(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreFather(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreShape(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreModifier29(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreScriptState(EVE_Event* event, OBJ_tdst_GameObject* o, EVE_Event* action_event, uint64_t start);
void EVE_EventStoreObjectRecord(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreTrackStates(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreLink20(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventStoreModifier31(EVE_Event* event, OBJ_tdst_GameObject* o);
void EVE_EventResetAnim(EVE_Event* event);
void EVE_EventPlayAnim(EVE_Event* event, OBJ_tdst_GameObject* o, float time);
struct Interim_tdst_StoreCall {
    const char* sz_Name;
    EVE_Event* pst_Event;
    OBJ_tdst_GameObject* pst_Object;
};
extern std::vector<Interim_tdst_StoreCall> Interim_gst_StoreCalls;
// Modifier chains: freeze and unfreeze the modifiers of an object and its group.
