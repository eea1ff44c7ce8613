#pragma once
// The hero's pad procedures: buttons and their time windows, the stick
// gestures (the quarters the stick track records), the movement class of a
// stick magnitude, the stick cone, world direction and angle. Procedures in
// the compiled form: the hero's object first, results through pointers.
// Buttons and gestures read as 0 while the hero's pad input is off; the
// stick procedures read the stick variables, which the stick track zeroes
// then.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// 255 while the button is down this frame, else 0.
void Tarvo_fn_bIsButtonHeld(OBJ_tdst_GameObject* o, int32_t* out, int32_t pad, int32_t button);
// 1 in the frame the button went down.
void Tarvo_fn_bIsButtonJustPressed(OBJ_tdst_GameObject* o, int32_t* out, int32_t pad, int32_t button);
// 1 in the frame the button went up.
void Tarvo_fn_bIsButtonJustReleased(OBJ_tdst_GameObject* o, int32_t* out, int32_t pad, int32_t button);
// 1 while fewer than `seconds` have passed since the button last went down
// (the Global object's press-time table, buttons 0-15 of pads 0 and 1).
void Tarvo_fn_bWasButtonPressedWithin(OBJ_tdst_GameObject* o, int32_t* out, int32_t pad, int32_t button,
                                      float seconds);

// Gesture codes: 0 none, 1 front, 2 back, 3 and 4 the sides; a test with
// code 5 matches any non-zero code.
void Tarvo_fn_bIsGestureWithin(OBJ_tdst_GameObject* o, int32_t* out, float seconds, int32_t code);
void Tarvo_fn_bIsDoubleGesture(OBJ_tdst_GameObject* o, int32_t* out, float interval, float age, int32_t code);
void Tarvo_fn_bIsGesture2(OBJ_tdst_GameObject* o, int32_t* out, int32_t code);
// With seconds at or below 0: only in the frame the gesture came.
void Tarvo_fn_bIsGesture2Recent(OBJ_tdst_GameObject* o, int32_t* out, float seconds, int32_t code);
void Tarvo_fn_bIsGesture3(OBJ_tdst_GameObject* o, int32_t* out, int32_t code);

// Class 0 wait, 1 walk, 2 run: the last class whose threshold the ratio
// reaches.
void Tarvo_fn_iGetMovementActionBasedOnJoy(OBJ_tdst_GameObject* o, int32_t* out, float ratio);
// which: 1 the smoothed stick, 0 the movement stick.
void Tarvo_fn_bIsStickInCone(OBJ_tdst_GameObject* o, int32_t* out, float max_angle, float min_magnitude,
                             int32_t which);
void Tarvo_fn_vGetStickWorldDirection(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// Signed angle from the stick's world direction to the hero's sight about
// the vertical; the last angle while a camera move under a held stick is
// latched.
void Tarvo_fn_fGetStickAngle(OBJ_tdst_GameObject* o, float* out, int32_t which);

// Other names of the same procedures.
// (gap, age, quarter or 5)
inline void Tarvo_fn_bStickDoubleTapped(OBJ_tdst_GameObject* o, int32_t* out, float gap, float age, int32_t quarter) {
    Tarvo_fn_bIsDoubleGesture(o, out, gap, age, quarter);
}
// (quarter or -1 for any, seconds)
inline void Tarvo_fn_bStickEnteredQuarterWithin(OBJ_tdst_GameObject* o, int32_t* out, int32_t quarter,
                                                float seconds) {
    Tarvo_fn_bIsGestureWithin(o, out, seconds, quarter == -1 ? 5 : quarter);
}
inline void Tarvo_fn_bIsStickInQuarter(OBJ_tdst_GameObject* o, int32_t* out, int32_t quarter) {
    Tarvo_fn_bIsGesture3(o, out, quarter);
}
inline void Tarvo_fn_bIsStick2InQuarter(OBJ_tdst_GameObject* o, int32_t* out, int32_t quarter) {
    Tarvo_fn_bIsGesture2(o, out, quarter);
}
// (angle, magnitude): the movement stick's cone.
inline void Tarvo_fn_bIsStickWithin(OBJ_tdst_GameObject* o, int32_t* out, float angle, float magnitude) {
    Tarvo_fn_bIsStickInCone(o, out, angle, magnitude, 0);
}
