#pragma once
// Playing a cinematic: the playback track (track 2 of the cinematic object)
// takes the camera and the actors, tells Global a cinematic runs, keeps the
// event tracks in step with the music, lets the player skip, and at the end
// gives everything back, saves and tells the trigger and the listeners. An
// abort ends it early and gives the camera back through the manager.
// Procedures take their object first. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// The skip sound, played on the cinematic in the effects family.
constexpr uint32_t Cinematic_C_SkipSound = 0xF006009Cu;
// Seconds of play before the skip button is read.
constexpr float Cinematic_C_SkipDelay = 1.0f;
// The time scale while the tracks wait for the music.
constexpr float Cinematic_C_MusicWaitScale = 0.9f;

extern const char* const Cinematic_sz_BadKit;
extern const char* const Cinematic_sz_NoAmbient;

// One frame of keeping the event tracks with the music: m the music's play
// position (negative: no music), t the time of event track 0, and the
// cinematic's two music words. What the frame does: the time scale it sets
// (negative: none), whether the engine clock starts following the music or
// stops, and the two words after it.
struct Cinematic_tdst_MusicStep {
    float f_Scale;
    bool b_ClockFollows;
    bool b_ClockReset;
    float f_TrackTime;
    float f_Synced;
};
Cinematic_tdst_MusicStep Cinematic_stMusicStep(float m, float t, float track_time, float synced);

int32_t Cinematic_trk_Play();

void Cinematic_fn_TakeActors(OBJ_tdst_GameObject* cinematic);
void Cinematic_fn_ReleaseActors(OBJ_tdst_GameObject* cinematic);
void Cinematic_fn_Abort(OBJ_tdst_GameObject* cinematic);
// Places the companion at p and turns her to s (flattened and normalised in
// place); a zero argument is left out.
void Nalith_fn_PlaceForCinematic(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* p, MATH_tdst_Vector* s);
// Ends the manager's cinematic state (on an abort, and when its cinematic
// state sees the cinematic played): the camera goes back to the zones, or
// waits out the shot of the trigger that started the cinematic.
void CAM_Manager_fn_EndCinematicOnAbort(OBJ_tdst_GameObject* manager);
