#pragma once
// The hero's entry into death: behaviour state 21 on the death track with
// the death action, his life gone, the time effects and weapons ended.
// Main thread, script pass.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Acts when forced or when he is not dead yet (state 21): the death action
// (plain when `transition` is -2, else through that transition with the two
// transition bytes), the delay the death track waits after the recording
// ends, state 21 and move 2102.
void Tarvo_fn_Die(OBJ_tdst_GameObject* hero, int32_t action, int32_t transition, int32_t transition_flags,
                  int32_t transition_blend, float delay, int32_t force);
inline void Tarvo_fn_StartDying(OBJ_tdst_GameObject* hero, int32_t action, int32_t transition,
                                int32_t transition_flags, int32_t transition_blend, float delay, int32_t force) {
    Tarvo_fn_Die(hero, action, transition, transition_flags, transition_blend, delay, force);
}
