#pragma once
// The hero using objects: pushing, pulling and sliding a grabbed object
// with button 5 held, holding and pushing a rotating lever, the callback
// that keeps him at the side of a pushed box, and the short tracks that
// forget the held object, start a run once an animation ends and send him
// to walk to an object from a trigger volume.

#include <cstdint>

#include "GameScripts/Hero/TarvoWeapons.h"

struct OBJ_tdst_GameObject;

// Behaviour tracks (track 2).
int32_t Tarvo_trk_PushPull();
int32_t Tarvo_trk_HoldRotatingLever();
int32_t Tarvo_trk_PushRotatingLever();
// The hero's event-2 callback while he holds a box.
int32_t Tarvo_trk_AnchorToHeldObject();
int32_t Tarvo_trk_ClearHeldObject();
int32_t Tarvo_trk_RunAtAnimationEnd();
// Runs on a walk-to trigger object (its variable +0 names the object to
// walk to).
int32_t WalkToTrigger_trk_WaitForPlayer();

constexpr int32_t WalkToTrigger_mo_WalkToTarget = 0;

// The held box's move sound: started (with its loop) when it is not
// playing, stopped with its stop sound.
inline void Tarvo_fn_StartPushSound(OBJ_tdst_GameObject* hero) { Tarvo_fn_UpdateHeldObjectLoopSound(hero); }
inline void Tarvo_fn_StopPushSound(OBJ_tdst_GameObject* hero) { Tarvo_fn_PlayHeldObjectStartSound(hero); }
