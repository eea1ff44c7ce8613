#pragma once
// The director's combat music: it switches the music to its fight state
// when a fight has an engaged enemy and back to calm after ten quiet
// seconds, on a spawner's end request, or for the in-game menu while held.
// Procedures run on the director's object (key 0x08002717); main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Music states the director plays.
constexpr int32_t CombatMusic_C_Calm = 0;
constexpr int32_t CombatMusic_C_Fight = 3;
constexpr int32_t CombatMusic_C_EndOnRequest = 4;
constexpr int32_t CombatMusic_C_EndForMenu = 5;

// Function key of the resync track (entry 350).
constexpr uint32_t ActorDirector_C_Key_trk_Resync = 0x320116f4u;

// Clears the slots' attack data and brings the music in line with the
// saved running flag.
int32_t ActorDirector_trk_Resync();

// The per-frame decision of the main track.
void ActorDirector_fn_UpdateCombatMusic(OBJ_tdst_GameObject* director);
void ActorDirector_fn_StartCombatMusic(OBJ_tdst_GameObject* director);
void ActorDirector_fn_StopCombatMusic(OBJ_tdst_GameObject* director);
void ActorDirector_fn_EndCombatMusicOnRequest(OBJ_tdst_GameObject* director);
// The next update ends the music with state 4 (a spawner's wave is over).
void ActorDirector_fn_RequestCombatMusicEnd(OBJ_tdst_GameObject* director);
// *out 1 when held music was running and has now ended with state 5.
void ActorDirector_fn_bEndCombatMusic(OBJ_tdst_GameObject* director, int32_t* out);
// *out 1 when an active enemy of the list wants the fight music.
void ActorDirector_fn_bAnyEnemyEngaged(OBJ_tdst_GameObject* director, int32_t* out);

// Tests may watch the music: while set, each state the director plays is
// handed to it. Null (the default) for none.
extern void (*ActorDirector_gpfn_MusicStateWatch)(int32_t state);
