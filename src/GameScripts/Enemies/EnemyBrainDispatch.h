#pragma once
// The enemy brain's decision core: the behaviour dispatcher that turns an
// action code into a behaviour track (track 3), a behaviour state and kind,
// the kit action setter, the interrupt rule that says whether a candidate
// may replace the code being played, and the start of an action by number.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Dispatches a code; *out is the code now current (the code itself, or the
// unchanged current code when its action number is not supported).
void EnemyBrain_fn_DispatchBehavior(OBJ_tdst_GameObject* o, int32_t* out, int32_t code);
// 20 keep the current code, 5 switch at the normal points, 2 switch at once.
void EnemyBrain_fn_iGetInterruptLevel(OBJ_tdst_GameObject* o, int32_t* out, int32_t candidate);
// The category the engagement track reads is the interrupt level: 20 keeps
// the current action.
inline void EnemyBrain_fn_iGetActionCategory(OBJ_tdst_GameObject* o, int32_t* out, int32_t candidate) {
    EnemyBrain_fn_iGetInterruptLevel(o, out, candidate);
}
// Sets an action of the kit (bit 31: restart even when current); -1 and
// numbers above 500 are refused.
void EnemyBrain_fn_SetAction(OBJ_tdst_GameObject* o, int32_t action);
// Dispatches the code (looked up from an action number first when asked),
// keeps its status byte and sets its action, with bit 31 when restart is 1.
void EnemyBrain_fn_StartAction(OBJ_tdst_GameObject* o, int32_t action, int32_t restart, int32_t look_up);

namespace ebd {
// On the running instance: dispatch, keep the status byte, set the action
// of the dispatched code (with the restart bit when asked).
void DispatchAndSet(OBJ_tdst_GameObject* o, int32_t code, bool restart);
// The director object (null when it is not loaded).
OBJ_tdst_GameObject* Director();
OBJ_tdst_GameObject* GlobalObject();
bool CinematicRuns();
bool DirectorIdle();
bool LayerEnded(OBJ_tdst_GameObject* o);
}  // namespace ebd
