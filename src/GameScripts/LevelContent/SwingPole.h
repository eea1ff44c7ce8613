#pragma once
// The swing pole: it does not move, it bends. While the hero hangs on it it
// leans towards his grip by up to 5 degrees; let go, it springs back with a
// wobble that dies out in half a second and ends exactly on its rest
// direction. Each grab and release puffs a little effect at its foot. The
// hero's model drives it through the procedures below, which take the pole
// first and act only on an object of this model. Main thread only.

#include <cstdint>

#include "GameScripts/LevelContent/SwingPoleLayout.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

constexpr uint32_t SwingPole_C_Key_fn_Init = 0x33000F8Du;
constexpr uint32_t SwingPole_C_Key_trk_Wobble = 0x33000F9Bu;  // track 2 after a release
// The object whose particle generator gives the grab effect.
constexpr uint32_t SwingPole_C_Key_GrabEffect = 0x2E005B37u;

// How the hero holds it: 0 and 1 rigid, 2 springy; another type is reported
// and changes nothing. The grab effect follows in every case.
void SwingPole_fn_SetGrabType(OBJ_tdst_GameObject* pole, int32_t type);
// One frame of the bend towards the grip (a world position).
void SwingPole_fn_UpdateSwing(OBJ_tdst_GameObject* pole, const MATH_tdst_Vector* grip);
// Let go: the effect, the sight kept, full amplitude and the wobble on
// track 2.
void SwingPole_fn_StartSwing(OBJ_tdst_GameObject* pole);
// The grab effect just in front of its origin.
void SwingPole_fn_UpdateVisual(OBJ_tdst_GameObject* pole);

// The set-up function: rest direction and extended flags.
int32_t SwingPole_fn_Init();
int32_t SwingPole_trk_Wobble();
