#pragma once
// The actor director (one level object, key 0x08002717): the register of
// the fighters (up to 5 protagonists, 20 enemies and a short list of 10),
// the small flags and counters other models read, its tracks and its
// per-frame pass. Procedures take the director's object first and run on
// it; out-arguments are written before return. Actor arguments are objects
// (null for none); the lists keep references as given and compare them
// resolved. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Function keys of the director's tracks.
constexpr uint32_t ActorDirector_C_Key_trk_Start = 0x08001e23u;         // entry 344
constexpr uint32_t ActorDirector_C_Key_trk_Messages = 0x08001e24u;      // entry 345
constexpr uint32_t ActorDirector_C_Key_trk_Main = 0x08001e25u;          // entry 346
constexpr uint32_t ActorDirector_C_Key_trk_Init = 0x0800277eu;          // entry 347
constexpr uint32_t ActorDirector_C_Key_trk_WatchRemoval = 0x0800277fu;  // entry 348
constexpr uint32_t ActorDirector_C_Key_trk_OnRemoved = 0x32002fa5u;     // entry 349

int32_t ActorDirector_trk_Start();
int32_t ActorDirector_trk_Messages();
int32_t ActorDirector_trk_Main();
int32_t ActorDirector_trk_Init();
int32_t ActorDirector_trk_WatchRemoval();
int32_t ActorDirector_trk_OnRemoved();

// Type 2 (protagonist, 5 places, given a ring) or 1 (enemy, 20 places):
// *added 1 when listed already or added, 0 when the list is full. Another
// type is reported and answers 1.
void ActorDirector_fn_bAddActor(OBJ_tdst_GameObject* director, int32_t* added, int32_t type,
                                OBJ_tdst_GameObject* actor);
// The hero and the companion forget the actor; it leaves the list of its
// type (a protagonist loses its ring) and the wave attack resets. An actor
// not in its list is reported and nothing changes; another type only
// resets the wave attack.
void ActorDirector_fn_RemoveActor(OBJ_tdst_GameObject* director, int32_t type, OBJ_tdst_GameObject* actor);
// The short list of 10: added once at the first empty place; removed from
// every place.
void ActorDirector_fn_AddToList10(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor);
void ActorDirector_fn_RemoveFromList10(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor);
// *out = index 0 or 1 of the actor among the two targets, -1 for none.
void ActorDirector_fn_iFindAttacker(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// The fight count less n (a count below 0 is reported and kept); at 0 the
// next frame refreshes at once.
void ActorDirector_fn_RemoveCombatEnemies(OBJ_tdst_GameObject* director, int32_t n);
void ActorDirector_fn_iGetCombatEnemyCount(OBJ_tdst_GameObject* director, int32_t* count);
// *out 1 when no asker was busy this frame and the idle counter is 0 (one
// frame in eight); an asker that takes the turn marks the frame busy.
void ActorDirector_fn_bIsIdle(OBJ_tdst_GameObject* director, int32_t* out);
void ActorDirector_fn_SetBusy(OBJ_tdst_GameObject* director);
// The end of a director frame: idle counter on (modulo 8), busy word 0.
void ActorDirector_fn_EndFrame(OBJ_tdst_GameObject* director);
// The action-block flag; setting 0 wakes the enemy brains that hold slots.
void ActorDirector_fn_bIsActionBlocked(OBJ_tdst_GameObject* director, int32_t* blocked);
void ActorDirector_fn_SetFastForwardTurnOff(OBJ_tdst_GameObject* director, int32_t value);
// The same flag as the enemies' slow motion reads it.
inline void ActorDirector_fn_iGetFastForwardTurnOff(OBJ_tdst_GameObject* director, int32_t* out) {
    ActorDirector_fn_bIsActionBlocked(director, out);
}
// *out 1 while actions are blocked and the hero is less than 15 from the point.
void ActorDirector_fn_bIsHeroNearDuringBlock(OBJ_tdst_GameObject* director, int32_t* out,
                                             const MATH_tdst_Vector* point);
// The running time effect: its owner and level (0 none).
void ActorDirector_fn_SetTimeEffect(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* owner, int32_t level);
void ActorDirector_fn_fGetTimeEffect(OBJ_tdst_GameObject* director, float* level);
// The owner of the running time effect (null for none).
void ActorDirector_fn_oGetTimeEffectOwner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** owner);
// *out 1 while a time effect runs whose owner is the hero (the actor is not asked).
void ActorDirector_fn_bIsTimeEffectOwner(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// *out = combat music running.
void ActorDirector_fn_iGetStateValue(OBJ_tdst_GameObject* director, int32_t* out);
// Kind bit 1 stores an int value, else bit 2 a time; the actor is not used.
void ActorDirector_fn_SetActorData(OBJ_tdst_GameObject* director, int32_t kind, float value);
void ActorDirector_fn_IncrementEventCounters(OBJ_tdst_GameObject* director);
void ActorDirector_fn_iGetEventCounter(OBJ_tdst_GameObject* director, int32_t* out);
// The enemies' name for it: a kill counts on both counters.
inline void ActorDirector_fn_IncrementKillCounters(OBJ_tdst_GameObject* director) {
    ActorDirector_fn_IncrementEventCounters(director);
}

// The combat music is held (the hero died): only its end request stops it.
void ActorDirector_fn_SetMusicHold(OBJ_tdst_GameObject* director);
// *out 1 while the player hangs: behaviour state 3 or 10 in the combat view,
// neither on action 243 nor putting the sword away or drawing it (437, 438).
void ActorDirector_fn_bIsPlayerHanging(OBJ_tdst_GameObject* player, int32_t* hanging);

// Other names the enemy and camera models call these by.
OBJ_tdst_GameObject* ActorDirector_fn_oGetTimeEffectSource(OBJ_tdst_GameObject* director);
inline void ActorDirector_fn_NotePlayerDeath(OBJ_tdst_GameObject* director) { ActorDirector_fn_SetMusicHold(director); }
inline void ActorDirector_fn_bIsNearPlayerInBlock(OBJ_tdst_GameObject* director, int32_t* out,
                                                 const MATH_tdst_Vector* position, float) {
    ActorDirector_fn_bIsHeroNearDuringBlock(director, out, position);
}
