/*
 * Answers questions about the hero's buttons and sticks, mostly from what his variables and the
 * Global object already record. Each procedure enters an AI_ProcedureContext for the hero and
 * clears its result before the first test, so an early return still leaves the caller a defined 0.
 * Button and gesture tests then stop when pad input is off; the stick procedures stop only without
 * a running instance. Tarvo_fn_fGetStickAngle is the one procedure here that writes hero
 * variables, so its answer depends on its earlier calls.
 */
#include "GameScripts/Hero/TarvoPad.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoVarAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

using tarvo::Elem;
using tarvo::Var;

namespace {

// The Global object, whose press-time table the button windows read.
const AI_tdst_KeyRef kPressRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_Global}};
AI_tdst_RefCache<1> g_press_cache{kPressRefs, {}};
uint32_t g_press_stamp = 0xFFFFFFFFu;

// Callers test AI_gpst_CurrentInstance first in the same condition; keep that order, since this
// reads a variable of the running instance.
bool PadInputOn() { return Var<int32_t>(Tarvo_mb_PadInputEnabled) != 0; }

// Code 5 matches any non-zero code, never 0.
bool CodeMatches(int32_t recorded, int32_t code) { return code == 5 ? recorded != 0 : recorded == code; }

// The camera of view 0's axes, or the world's when no view has a camera.
struct CameraAxes {
    OBJ_tdst_GameObject* camera;
    MATH_tdst_Vector x, sight, z;
};
// The world's axes are filled in first and replaced only when there is a camera. The axes are
// therefore usable either way, but camera itself can be null and callers test it before converting
// through it.
CameraAxes CameraOfView0() {
    CameraAxes c{AI_EvalFunc_VIEWCameraGet_C(0), {1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    if (c.camera) {
        AI_EvalFunc_OBJAxisXGet_C(c.camera, &c.x);
        AI_EvalFunc_OBJSightGet_C(c.camera, &c.sight);
        AI_EvalFunc_OBJAxisZGet_C(c.camera, &c.z);
    }
    return c;
}

}  // namespace

void Tarvo_fn_bIsButtonHeld(OBJ_tdst_GameObject* o, int32_t* out, int32_t pad, int32_t button) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    *out = AI_EvalFunc_INOButtonDown_C(pad, button) ? 255 : 0;
}

void Tarvo_fn_bIsButtonJustPressed(OBJ_tdst_GameObject* o, int32_t* out, int32_t pad, int32_t button) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    *out = AI_EvalFunc_INOButtonJustPressed_C(pad, button) ? 1 : 0;
}

void Tarvo_fn_bIsButtonJustReleased(OBJ_tdst_GameObject* o, int32_t* out, int32_t pad, int32_t button) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    *out = AI_EvalFunc_INOButtonJustReleased_C(pad, button) ? 1 : 0;
}

void Tarvo_fn_bWasButtonPressedWithin(OBJ_tdst_GameObject* o, int32_t* out, int32_t pad, int32_t button,
                                      float seconds) {
    AI_ProcedureContext context(o);
    // Must come before aul_Values[0] is read below.
    AI_ProcedureRefresh(g_press_cache, g_press_stamp);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    // The table holds buttons 0-15 of pads 0 and 1: anything else was never
    // pressed, rather than a read past the table.
    if (button < 0 || button >= Global_C_ButtonCount || pad < 0 || pad >= Global_C_PadCount) return;
    // Without a live Global object or its variables the answer stays 0, as if the button had not
    // been pressed.
    OBJ_tdst_GameObject* global = AI_pst_LiveObject(g_press_cache.aul_Values[0]);
    AI_Instance* vars = global ? AI_pst_GetInstance(global) : nullptr;
    if (!vars || !vars->pc_VarsBuffer) return;
    // The elapsed test tells whether the window has run out, so the result is its inverse: pressed
    // at 10.0 with a window of 0.3, the answer is 1 at 10.2 and 0 at 10.4.
    const float pressed = tarvo::Elem2<float>(vars, Global_maf_ButtonPressTimes_Data, Global_C_ButtonCount, button, pad);
    *out = AI_EvalFunc_TIMEElapsed_C(pressed, seconds) ? 0 : 1;
}

// Looks only at the latest quarter entered and its time in slot 0. If quarter 1 and then quarter 3
// came within the window, code 1 answers 0 and code 3 answers 1.
void Tarvo_fn_bIsGestureWithin(OBJ_tdst_GameObject* o, int32_t* out, float seconds, int32_t code) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    if (!CodeMatches(Var<int32_t>(Tarvo_mi_StickQuarterEntered), code)) return;
    *out = AI_EvalFunc_TIMEElapsed_C(Elem<float>(Tarvo_af_StickQuarterTimes_Data, 0), seconds) ? 0 : 1;
}

// Needs the last two entries to be the same quarter, even with code 5. Both limits are strict:
// entries at 10.0 and 10.2 with interval 0.3 and age 0.5 give 1 at 10.6 and 0 at 10.8.
void Tarvo_fn_bIsDoubleGesture(OBJ_tdst_GameObject* o, int32_t* out, float interval, float age, int32_t code) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    const int32_t last = Var<int32_t>(Tarvo_mi_StickQuarterEntered);
    const int32_t previous = Var<int32_t>(Tarvo_mi_PrevStickQuarterEntered);
    if (last != previous || !CodeMatches(last, code)) return;
    const float t_last = Elem<float>(Tarvo_af_StickQuarterTimes_Data, 0);
    const float t_previous = Elem<float>(Tarvo_af_StickQuarterTimes_Data, 1);
    *out = (t_last - t_previous < interval && AI_EvalFunc_TIMEGet_C() - t_last < age) ? 1 : 0;
}

void Tarvo_fn_bIsGesture2(OBJ_tdst_GameObject* o, int32_t* out, int32_t code) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    *out = CodeMatches(Var<int32_t>(Tarvo_mi_Stick2QuarterEntered), code) ? 1 : 0;
}

void Tarvo_fn_bIsGesture2Recent(OBJ_tdst_GameObject* o, int32_t* out, float seconds, int32_t code) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    if (!CodeMatches(Var<int32_t>(Tarvo_mi_Stick2QuarterEntered), code)) return;
    // The zero window compares floats exactly, so the stored time has to be the very value the
    // clock returns in this frame.
    const float when = Var<float>(Tarvo_mf_Stick2QuarterTime);
    if (seconds <= 0.0f) {
        *out = when == AI_EvalFunc_TIMEGet_C() ? 1 : 0;
        return;
    }
    *out = AI_EvalFunc_TIMEElapsed_C(when, seconds) ? 0 : 1;
}

// Reads the stick's quarter variable rather than the entered one, so no time window applies.
void Tarvo_fn_bIsGesture3(OBJ_tdst_GameObject* o, int32_t* out, int32_t code) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance || !PadInputOn()) return;
    *out = CodeMatches(Var<int32_t>(Tarvo_mi_StickQuarter), code) ? 1 : 0;
}

void Tarvo_fn_iGetMovementActionBasedOnJoy(OBJ_tdst_GameObject* o, int32_t* out, float ratio) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance) return;
    // A ratio above 1 is only reported and still gets a class below; the small margin lets
    // rounding pass.
    if (ratio > 1.0001f) AI_DiagError("Tarvo->fn_iGetMovementActionBasedOnJoy : Ratio > 1");
    int32_t move_class = 0;
    // There is no break, so the highest index reached wins: with thresholds 0, 0.3 and 0.8, a
    // ratio of 0.5 gives 1. A ratio below all three also gives 0.
    for (int32_t i = 0; i < 3; ++i)
        if (ratio >= Elem<float>(Tarvo_maf_MoveThresholds_Data, i)) move_class = i;
    *out = move_class;
}

void Tarvo_fn_bIsStickInCone(OBJ_tdst_GameObject* o, int32_t* out, float max_angle, float min_magnitude,
                             int32_t which) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!AI_gpst_CurrentInstance) return;
    // Magnitude and angle must come from the same stick. The magnitude test is strict, so a stick
    // at rest fails even with a minimum of 0.
    const float magnitude = which ? Var<float>(Tarvo_mf_StickMagnitudeSmooth) : Var<float>(Tarvo_mf_StickMagnitude);
    const float angle = which ? Var<float>(Tarvo_mf_StickAngleSmooth) : Var<float>(Tarvo_mf_StickAngle);
    *out = (magnitude > min_magnitude && std::fabs(angle) < max_angle) ? 1 : 0;
}

// Unlike Tarvo_fn_fGetStickAngle, this neither undoes the camera's pitch nor latches, so the
// direction follows a camera change at once.
void Tarvo_fn_vGetStickWorldDirection(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(o);
    *out = {0.0f, 0.0f, 0.0f};
    if (!AI_gpst_CurrentInstance) return;
    const CameraAxes camera = CameraOfView0();
    const MATH_tdst_Vector stick = Var<MATH_tdst_Vector>(Tarvo_mv_StickRaw);
    MATH_tdst_Vector world = stick;
    if (camera.camera) AI_EvalFunc_MATHVecLocalToGlobal_C(camera.camera, &stick, &world);
    AI_EvalFunc_MATHVecNormalizeXY_C(&world);
    *out = world;
}

void Tarvo_fn_fGetStickAngle(OBJ_tdst_GameObject* o, float* out, int32_t which) {
    AI_ProcedureContext context(o);
    *out = 0.0f;
    if (!AI_gpst_CurrentInstance) return;
    const CameraAxes camera = CameraOfView0();
    const float magnitude = which ? Var<float>(Tarvo_mf_StickMagnitudeSmooth) : Var<float>(Tarvo_mf_StickMagnitude);
    const MATH_tdst_Vector stick =
        which ? Var<MATH_tdst_Vector>(Tarvo_mv_StickSmooth) : Var<MATH_tdst_Vector>(Tarvo_mv_StickRaw);
    // These are references into the hero's variables, so writes last until the next call. One set
    // serves both values of which.
    MATH_tdst_Vector& ref_x = Var<MATH_tdst_Vector>(Tarvo_mv_StickRefAxisX);
    MATH_tdst_Vector& ref_sight = Var<MATH_tdst_Vector>(Tarvo_mv_StickRefSight);
    int32_t& latched = Var<int32_t>(Tarvo_mb_StickHeld);
    MATH_tdst_Vector& latched_stick = Var<MATH_tdst_Vector>(Tarvo_mv_StickLatchDir);
    float& last_angle = Var<float>(Tarvo_mf_LastStickAngle);

    // Counts as a released stick: the reference follows the camera and the latch ends. last_angle
    // keeps its old value although the answer is 0.
    if (magnitude < 0.25f) {
        ref_x = camera.x;
        ref_sight = camera.sight;
        latched = 0;
        return;
    }
    // For half a second after the move reset time no new latch starts, and the angle follows the
    // camera.
    const bool settled = AI_EvalFunc_TIMEElapsed_C(Var<float>(Tarvo_mf_MoveResetTime), 0.5f) != 0;
    // The reference is renewed by each full computation below, so a slow pan stays within the
    // tolerance, while a cut that turns the X axis from (1, 0, 0) to (0, 1, 0) exceeds it.
    if (settled && !latched &&
        (!AI_EvalFunc_MATHVecEqual_C(&camera.x, &ref_x, 0.5f) ||
         !AI_EvalFunc_MATHVecEqual_C(&camera.sight, &ref_sight, 0.5f))) {
        // The camera moved under a held stick: keep the hero's course until
        // the stick itself moves.
        latched_stick = stick;
        latched = 1;
        Var<float>(Tarvo_mf_TurnRamp) = 0.0f;
        *out = last_angle;
        return;
    }
    // While latched, the stored angle is returned without being measured again. A stick moved
    // beyond the tolerance falls through to a full computation with the new camera.
    if (latched && AI_EvalFunc_MATHVecEqual_C(&stick, &latched_stick, 0.1f)) {
        *out = last_angle;
        return;
    }
    MATH_tdst_Vector world = stick;
    if (camera.camera) AI_EvalFunc_MATHVecLocalToGlobal_C(camera.camera, &stick, &world);
    // A pitched camera must not pitch the direction: undo the pitch about
    // the camera's X axis.
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    MATH_tdst_Vector axis = camera.x;
    // With a camera pitched by 30 degrees, a full forward stick would have a vertical part of 0.5
    // and only 0.87 along the ground; the turn brings it back to level.
    const float pitch = AI_EvalFunc_MATHVecAngleSigned_C(&camera.z, &up, &camera.x);
    MATH_tdst_Vector level;
    AI_EvalFunc_MATHVecRotateAround_C(&world, &axis, pitch, &level);
    // Ending the latch and renewing the reference belong together: with the old reference kept,
    // the next call would see the same camera change and latch again.
    latched = 0;
    ref_x = camera.x;
    ref_sight = camera.sight;
    MATH_tdst_Vector sight;
    AI_EvalFunc_OBJSightGet_C(o, &sight);
    AI_EvalFunc_MATHVecNormalizeXY_C(&sight);
    const float angle = AI_EvalFunc_MATHVecAngleSigned_C(&level, &sight, &up);
    // A value that is not finite must not be stored, because latched calls would keep returning
    // it.
    last_angle = std::isfinite(angle) ? angle : 0.0f;
    *out = last_angle;
}
