#pragma once
// The event-track player: steps tracks forwards and backwards by the frame
// time, performs the events it reaches (keys, script nodes, labels, track
// states, recorded states), and the track controls that scripts, animations
// and the recorder use. Main thread only: the context and the switches are
// module globals, so plays nest only through EVE_PlayTrackList, which saves
// and restores the current track, state and played object.

#include <cstdint>

#include "Libraries/AIinterp/Sources/Events/EVEinit.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;
struct MATH_tdst_Matrix;
struct MATH_tdst_Vector;
struct MATH_tdst_Quaternion;

// ------------------------------------------------------------------ context
struct EVE_tdst_Context {
    OBJ_tdst_GameObject* pst_Owner;      // owner of the list being played
    OBJ_tdst_GameObject* pst_GO;         // object the current track drives
    EVE_TrackList* pst_ListTracks;
    EVE_TrackData* pst_Data;
    EVE_Track* pst_CurrentTrack;
    EVE_TrackState* pst_CurrentState;
    EVE_Event* pst_CurrentEvent;
    MATH_tdst_Matrix* pst_ReferenceMatrix;  // the played object's extra matrix
    float f_TimeSpent;                   // this step's time in the current event
    float f_TimeConsumed;                // the frame's time used before it
    int b_RestartPass;                   // set by a label-and-seek-all event
    int b_SingleTrack;                   // EVE_PlayTrackListForObject runs
};
extern EVE_tdst_Context* const EVE_gpst_Context;

// Switches the animation and recorder code set around a play.
extern int EVE_gb_CaptureReferenceMatrix;     // on: reference keys capture
extern int EVE_gb_BoneHierarchy;              // on: bone keys follow and change links
extern int EVE_gb_TrackStateEvents;           // on: state events are applied
extern int EVE_gb_ScriptTracksOnly;           // on: script events of flagged tracks only
extern uint32_t* EVE_gpst_BoneMask;           // two words: bones whose tracks are silent
extern MATH_tdst_Quaternion* EVE_gpst_CaptureRotation;
extern MATH_tdst_Vector* EVE_gpst_CapturePosition;
extern int EVE_gb_NonDominant;                // on: no one-shot event is performed
extern int EVE_gb_CaptureOnly;                // on: the played object's own keys only capture

// Forgets the current track and event (the script pass starts with none).
void EVE_ClearTrackContext();
// The data word of the event being played as a 32-bit engine word (an
// engine address or an inline descriptor); 0 while none plays.
uint32_t EVE_GetPlayedEventData();

// ------------------------------------------------------------------ playing
// Plays the list of every object of the world's event-object table.
void EVE_PlayWorldTracks(WOR_tdst_World* world);
// Plays every track of the list once for the frame time; 1 when a track
// reported a wrapped animation. `out` (optional) receives the time track 0
// had left when it wrapped, divided by the owner's time factor.
int EVE_PlayTrackList(EVE_TrackList* list, float* out);
// Plays one track (the recorder's) for the given time, without wrap report.
int EVE_PlayTrackListForObject(OBJ_tdst_GameObject* owner, EVE_TrackData* data, EVE_TrackState* state,
                               EVE_Track* track, float time);
// One step of one track; 1 on a reported wrap. `out` gets the unused time.
int EVE_PlayTrack(EVE_Track* track, EVE_TrackState* state, int report_wrap, float* out);

void EVE_RunScriptEvent(EVE_Event* event);
void EVE_PlayKeyEvent(EVE_Event* event);

// Makes the matrix the object's extra matrix (identity 0x4000000 added when
// missing; the matrix block grows by one).
void EVE_StoreReferenceMatrix(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m);

// ------------------------------------------------------------------ controls
// State flags.
constexpr uint16_t EVE_C_State_Running = 0x0001;
constexpr uint16_t EVE_C_State_Paused = 0x0002;
constexpr uint16_t EVE_C_State_Started = 0x0004;

void EVE_TrackReset(EVE_TrackList* list, uint32_t n);
void EVE_TrackListResetAll(EVE_TrackList* list);
void EVE_TrackSetRunning(EVE_TrackState* state, int on);
void EVE_TrackListSetRunning(EVE_TrackList* list, int on);
void EVE_TrackSetFlag2(EVE_TrackState* state, int on);
void EVE_TrackListSetFlag2(EVE_TrackList* list, int on);
// Sum of the track's durations in sixtieths (16 bits); 0 without data.
uint16_t EVE_TrackDurationGet(const EVE_TrackData* data, uint32_t n);
// Time of track n from its start and its whole duration, in seconds.
void EVE_TrackListGetTime(const EVE_TrackList* list, uint32_t n, float* time, float* duration);
void EVE_TrackListSetTime(EVE_TrackList* list, float t);
void EVE_TrackListSetToEnd(EVE_TrackList* list);
// Index of the first event carrying the label (not a go-to), its start time
// in `start` (optional); -1 when none.
int EVE_TrackFindLabel(const EVE_Track* track, uint16_t label, float* start);
// Event index for a time from the track's start; the time inside it back.
int EVE_TrackSeek(const EVE_Track* track, float* time);
// Moves every track of the list being played to the time.
void EVE_TrackListSeek(float time);

// ------------------------------------------------------------------ in-memory tracks
// Gives each ring event of the track its data block by event type: keys
// (flags: the key type), track states (object: whose list), recorded states
// (flags: the sub-type). Other types are fatal.
void EVE_PreallocTrackEvent(EVE_Track* track, EVE_TrackState* state, uint16_t type, uint16_t flags,
                            OBJ_tdst_GameObject* object);
