#pragma once
// The hero's idle sequences (what he plays while standing still) and the
// wait actions of his accessory object: their tables, their choice and
// their playing. Procedures of the Tarvo model, in the form of the others:
// each runs on the hero object it is given. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Fills the idle tables: per sequence 0..10 its actions by step (-1 loops
// back), the loop count of each step and the step it loops back to.
void Tarvo_fn_InitIdleSequences(OBJ_tdst_GameObject* hero);
inline void Tarvo_fn_InitListTables(OBJ_tdst_GameObject* hero) { Tarvo_fn_InitIdleSequences(hero); }

// Sequences 1..10 are selected and restarted; any other value is ignored.
void Tarvo_fn_SelectIdleSequence(OBJ_tdst_GameObject* hero, int32_t sequence);
// The sequence starts over and the idle wait counts from now.
void Tarvo_fn_RestartIdleSequence(OBJ_tdst_GameObject* hero);
inline void Tarvo_fn_ResetIdleState(OBJ_tdst_GameObject* hero) { Tarvo_fn_RestartIdleSequence(hero); }
// One frame of the idle sequence (the ground movement track runs it).
void Tarvo_fn_UpdateIdleSequence(OBJ_tdst_GameObject* hero);
inline void Tarvo_fn_UpdateIdleVariations(OBJ_tdst_GameObject* hero) { Tarvo_fn_UpdateIdleSequence(hero); }

// Fills the accessory's wait tables: A, 4 rows by 9 columns, and B, 3 rows
// by 5 columns (-2 an empty cell).
void Tarvo_fn_InitWaitActionTables(OBJ_tdst_GameObject* hero);
inline void Tarvo_fn_InitAttachedActionTables(OBJ_tdst_GameObject* hero) { Tarvo_fn_InitWaitActionTables(hero); }
// Keeps the column and the value; with play set, the accessory object
// plays a random action of the column of table A with a random blend. A
// column outside the table, or one with no action, plays nothing.
void Tarvo_fn_PlayAccessoryActionA(OBJ_tdst_GameObject* hero, int32_t column, int32_t play, float value);
inline void Tarvo_fn_SetAttachedActionMode(OBJ_tdst_GameObject* hero, int32_t column, int32_t play, float value) {
    Tarvo_fn_PlayAccessoryActionA(hero, column, play, value);
}
// The accessory object plays a random action of the column of table B.
void Tarvo_fn_PlayAccessoryActionB(OBJ_tdst_GameObject* hero, int32_t column, float value);
inline void Tarvo_fn_PlayAttachedRandomAction(OBJ_tdst_GameObject* hero, int32_t column, float value) {
    Tarvo_fn_PlayAccessoryActionB(hero, column, value);
}
