#pragma once
// The pad procedures' answers as flags, on the running hero's own pad
// (mi_PadId): what the hero's tracks ask of the buttons every frame.

#include <cstdint>

#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"

namespace tarvobuttons {

inline int32_t Pad() { return tarvomove::Int(Tarvo_mi_PadId); }
// The button went down less than `seconds` ago.
inline bool PressedWithin(OBJ_tdst_GameObject* hero, int32_t button, float seconds) {
    int32_t v = 0;
    Tarvo_fn_bWasButtonPressedWithin(hero, &v, Pad(), button, seconds);
    return v != 0;
}
inline bool JustPressed(OBJ_tdst_GameObject* hero, int32_t button) {
    int32_t v = 0;
    Tarvo_fn_bIsButtonJustPressed(hero, &v, Pad(), button);
    return v != 0;
}
inline bool Held(OBJ_tdst_GameObject* hero, int32_t button) {
    int32_t v = 0;
    Tarvo_fn_bIsButtonHeld(hero, &v, Pad(), button);
    return v != 0;
}

}  // namespace tarvobuttons
