#pragma once
// What every level object's compiled code does alike: the save record kept
// under the object's owner key (a factory entry of the interpreter, read
// back after a checkpoint reload), the registry-alive flag of the game
// state, the sending of a cleared message to a target at once or after a
// delay, and the match of a message code. The save and load steps act on
// the target instance, so they run inside the object's procedure or track.
// Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// The owner key of an object that keeps no state.
constexpr uint32_t LevelObj_C_NoOwner = 0xFFFFFFFFu;

// Factory entry flags: the integer slot and the position slot hold a value.
constexpr int32_t LevelObj_C_FactInt = 0x20;
constexpr int32_t LevelObj_C_FactPosition = 0x08;

// Owner-key texts the models hand to the diagnostic hook when their key is
// not set.
extern const char* const LevelObj_sz_NoOwnerTrapeze;
extern const char* const LevelObj_sz_StackNotSaved;
extern const char* const LevelObj_sz_NoOwnerTraps;
extern const char* const LevelObj_sz_NoOwnerPosition;
extern const char* const LevelObj_sz_NoOwnerBox;

// Save step: with the key -1 reports `text` (when not null) and answers
// false, creating nothing; otherwise selects the key's entry, creating it
// when it does not exist, and answers true. The stores follow.
bool LevelObj_bSaveSelect(uint32_t owner, const char* text);
// Load step: with the key -1 reports `text` (when not null) and answers
// false; otherwise selects the key's entry without creating one and answers
// whether it exists.
bool LevelObj_bLoadSelect(uint32_t owner, const char* text);
// Reads of the selected entry, each after its flag test: false (and *out
// untouched) when the slot holds no value.
bool LevelObj_bReadInt(int32_t* out);
bool LevelObj_bReadPosition(MATH_tdst_Vector* out);
// Stores into the selected entry.
void LevelObj_StoreInt(int32_t value);
void LevelObj_StorePosition(const MATH_tdst_Vector& value);

// The registry-alive flag (+0x118 of the game-state block) through the
// cached reference of the game-state key: 0 when that block is not there.
int32_t LevelObj_iRegistryAlive(uint32_t game_state);
void LevelObj_SetRegistryAlive(uint32_t game_state, int32_t value);

// The running instance's variable block when it holds at least `bytes`
// (a level object's code works only on a block of its own model's size).
AI_Instance* LevelObj_pst_Vars(uint32_t bytes);
// The same for another object's instance (null object: null).
AI_Instance* LevelObj_pst_VarsOf(OBJ_tdst_GameObject* o, uint32_t bytes);

// The object's script model is the one a cached model reference names.
bool LevelObj_bModelIs(const OBJ_tdst_GameObject* o, uint32_t cached_model);

// The position lies in a cell of a grid of the loaded world (the grid
// script functions stop the program for a position on no grid).
bool LevelObj_bOnGrid(const MATH_tdst_Vector& position);

// A cleared message of the type and id from the sender.
AI_Message LevelObj_Message(int32_t type, int32_t id, const OBJ_tdst_GameObject* sender);
// Sends a message to the target a reference names (0, 1, 2 or an engine
// address): at once when the delay is not above 0, else after it. A target
// that is not loaded is skipped.
void LevelObj_Send(uint32_t target, const AI_Message& message, float delay = 0.0f);
// A message code: the type in the low half, the id in the high half, 0
// there matching every id of the type.
bool LevelObj_bCodeMatches(uint32_t code, const AI_Message& message);
