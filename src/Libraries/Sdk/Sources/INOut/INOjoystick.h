#pragma once
// The engine's view of the PC input: one console-style pad with a 16-bit button
// mask per frame, the mask of the frame before, and two sticks (0 movement,
// 1 camera), built once per frame from the actions of the input manager. Only
// pad 0 exists; any other pad reads as nothing pressed. Main thread.

#include <cstdint>

#include "Platform/Window/Window.h"

struct MATH_tdst_Vector;

extern uint32_t INO_gul_ButtonMask;
extern uint32_t INO_gul_PreviousButtonMask;
// The three words the scripts switch by index: the enable mask (bits 0-15 the
// buttons, bit 24 stick 0, bit 25 stick 1) and the two script pad values.
extern uint32_t INO_gal_Switches[3];
extern uint32_t& INO_gul_EnableMask;
extern int32_t& INO_gi_ScriptPadValue;
extern int32_t& INO_gi_ScriptPadValue2;
extern int32_t INO_gi_FrameStepFlag;
extern uint8_t INO_gb_MenuKeyRequest;
extern uint32_t INO_gul_QuietFrames;
extern float INO_gf_HoldStart;
extern uint8_t INO_gb_HoldReleased;

// Initialises the input manager with the default bindings; a failure sets exit
// code 1000 and ends the process through the fatal assertion.
void INO_InitInput(plat::WindowHandle window);
void INO_CloseInput();
// The frame's update of both masks.
void INO_UpdateButtons();
int INO_IsButtonDown(int pad, uint32_t bit);
int INO_IsButtonJustPressed(int pad, uint32_t bit);
int INO_IsButtonJustReleased(int pad, uint32_t bit);
void INO_GetStick(int pad, MATH_tdst_Vector* out, int stick);
// Empties the device states and both masks.
void INO_ClearButtons();
// One synthetic press of the menu key at the next update, then ten quiet frames.
void INO_RequestMenuKey();
int32_t INO_GetScriptPadValue();
void INO_SetScriptPadValue(int32_t value);
void INO_SetScriptPadValue2(int32_t value);
void INO_SetFrameStepFlag(int32_t value);
