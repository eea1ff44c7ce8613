/*
 * Runs one frame of the swing on a bar as an ordered list of tests in which an earlier match ends
 * the frame. A jump-off already asked for comes first, then a fresh press of button 0, the stick,
 * and last the chain that picks the next swing action. Three hero variables carry state between
 * frames: the pending jump-off, the latched pump and the last pelvis position. Leaving the swing
 * goes through the air transition or back to the hang track, and both write the native node word
 * before returning.
 */
#include "GameScripts/Hero/TarvoBarSwing.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

using namespace tarvomove;

namespace {

enum : int { kRefGlobal, kRefHang, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

// A quarter and three quarters of pi: 45 and 135 degrees either side of straight ahead.
constexpr float kQuarter = 0.785398f, kThreeQuarters = 2.356194f;
constexpr int32_t kPelvisBone = 3;

// The Global's variables, when it is loaded and scripted.
AI_Instance* GlobalVars() {
    OBJ_tdst_GameObject* global = Loaded(g_refs.aul_Values[kRefGlobal]);
    AI_Instance* vars = global ? AI_pst_GetInstance(global) : nullptr;
    return vars && vars->pc_VarsBuffer ? vars : nullptr;
}

// Button 0 of the pad pressed less than the seconds ago, by the Global's
// table; a pad outside the table never pressed.
bool PressedWithin(AI_Instance* global, int32_t pad, float seconds) {
    if (!global || pad < 0 || pad >= Global_C_PadCount) return false;
    // The table holds one row of buttons per pad, so pad times the button count lands on button 0
    // of that row.
    const float pressed = Elem<float>(global, Global_maf_ButtonPressTimes_Data, pad * Global_C_ButtonCount);
    return !AI_EvalFunc_TIMEElapsed_C(pressed, seconds);
}

MATH_tdst_Vector Pelvis(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, kPelvisBone);
    return Position(bone ? bone : me);
}

}  // namespace

int32_t Tarvo_trk_BarSwing() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);
    AI_Instance* global = GlobalVars();
    const int32_t pad = Int(Tarvo_mi_PadIndex);
    // A missing Global or a pad outside the table reads as a stick at rest, which keeps the stick
    // branches below from firing.
    const float g = global && pad >= 0 && pad < Global_C_PadCount
                        ? Elem<float>(global, Global_maf_StickMagnitude_Data, pad)
                        : 0.0f;
    float a = 0.0f;
    Tarvo_fn_fGetStickAngle(me, &a, 0);
    // Left and right are treated alike from here on, so the sign is dropped.
    a = std::fabs(a);
    const int32_t d = AI_EvalFunc_ACTCurrentActionGet_C(me);
    const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(me);
    const MATH_tdst_Vector pelvis = Pelvis(me);
    const bool layer_ended = AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0;
    auto flag = [me](int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; };
    auto to_air = [me](int32_t action) {
        Tarvo_fn_TransitionToAir(me, action, 0, 0, -2, 0, 0, 0);
        *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
        return AI_C_CodeCompiledEnd;
    };

    // 1. A jump-off waits for its item of the swing.
    int32_t& pending = Int(Tarvo_mi_BarPending);
    if (pending) {
        if ((d == 348 || d == 351) && item == pending) {
            const int32_t action = pending == 1 ? 356 : 357;
            pending = 0;
            return to_air(action);
        }
        // Moves on to 348, one of the two actions the wait accepts, when the item with flag 4 has
        // played out.
        if (flag(4) && layer_ended) AI_EvalFunc_ACTActionSet_C(me, 348);
        return AI_C_CodeCompiledEnd;
    }
    // 2. Button 0: the jump-off, at once when the swing allows no later one.
    if (PressedWithin(global, pad, 0.3f)) {
        if (flag(4)) {
            pending = 1;
            return AI_C_CodeCompiledEnd;
        }
        if (flag(16)) {
            pending = 2;
            return AI_C_CodeCompiledEnd;
        }
        // Items with bit 0x20 or 0x40 refuse the immediate jump. Otherwise the direction of flight
        // comes from how far the pelvis moved since the stored position, and with no movement the
        // speed's length is left alone.
        if (!flag(0x20) && !flag(0x40)) {
            const MATH_tdst_Vector moved = Sub(pelvis, Vec(Tarvo_mv_BarPelvisLast));
            AI_EvalFunc_DYNSpeedSet_C(me, &moved);
            const float n = FrameTime() * 1000.0f * Length(moved);
            if (n != 0.0f) AI_EvalFunc_DYNSpeedNormSet_C(me, n);
            return to_air(59);
        }
    }
    // 3.
    if (flag(32) && g > 0.25f) {
        AI_EvalFunc_ACTActionSet_C(me, 355);
        return AI_C_CodeCompiledEnd;
    }
    // 4. Button 3 pumps.
    int32_t held = 0;
    Tarvo_fn_bIsButtonHeld(me, &held, pad, 3);
    // Latched rather than read live: a short press in the middle of an action still counts when
    // the chain next chooses.
    int32_t& pump = Int(Tarvo_mb_BarPump);
    if (held) pump = 1;

    // 5. The chain, between its actions.
    if (layer_ended || !flag(1)) {
        if (g > 0.25f && (d == 152 || d == 353)) {
            // A stick pushed sideways returns to the hang, and one pulled back starts 354. Pushed
            // forward, within 45 degrees, it falls through to the chain.
            if (a > kQuarter && a < kThreeQuarters) {
                Int(Tarvo_mi_HangFlagA) = 0;
                Int(Tarvo_mi_HangFlagB) = 0;
                Tarvo_fn_SetActionAndTrack(me, ModelFunction(g_refs.aul_Values[kRefHang]), 152, 7, 1073);
                *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
                return AI_C_CodeCompiledEnd;
            }
            if (a > kThreeQuarters) {
                AI_EvalFunc_ACTActionSet_C(me, 354);
                return AI_C_CodeCompiledEnd;
            }
        }
        if (flag(32)) return AI_C_CodeCompiledEnd;
        int32_t next = -1;
        // With the pump latched, 152 leads to 349, 350 and then 348, where the latch is cleared.
        // Without a new press the swing dies down through 348, 351, 352 and back to 152. A press
        // during 351 climbs again through 350.
        if (pump) {
            switch (d) {
                case 152: case 352: case 353: next = 349; break;
                case 349: case 351: next = 350; break;
                case 350: case 348: case 355: next = 348; pump = 0; break;
                default: break;
            }
        } else {
            switch (d) {
                case 348: next = 351; break;
                case 349: next = 350; break;
                case 351: next = 352; break;
                case 352: case 354: next = 152; break;
                case 350: case 355: next = 348; pump = 0; break;
                default: break;
            }
        }
        if (next >= 0) AI_EvalFunc_ACTActionSet_C(me, next);
    }
    // 6.
    Vec(Tarvo_mv_BarPelvisLast) = pelvis;
    return AI_C_CodeCompiledEnd;
}
