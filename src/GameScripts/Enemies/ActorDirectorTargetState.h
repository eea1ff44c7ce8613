#pragma once
// The director's two questions about a target that the enemies ask: is the
// target reserved (the grid-cell word the director keeps for it holds both
// cost bits, or is exactly 16), and is it locked (never, whatever the word
// holds). They run on the director's object and read its variables at
// their places; a target the director does not hold, or a director whose
// variable block is too small, answers 0. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Places of the director's words these read: the two targets that own a
// ring, and the grid-cell value kept for each (arrays: element i 4 + 4 i
// bytes after the array's place).
constexpr int32_t ActorDirector_mak_Targets = 0x394;
constexpr int32_t ActorDirector_mai_TargetCell = 0x134;
constexpr int32_t ActorDirector_C_TargetCount = 2;

void ActorDirector_fn_bIsTargetReserved(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target);
void ActorDirector_fn_bIsTargetLocked(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target);
