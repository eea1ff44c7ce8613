/*
 * Flies the hero by the pad, one frame per call, and hands him back to the movement track when he
 * lands. Each frame builds a speed from the two sticks, scales it by the held buttons and applies
 * it, then looks for the landing press. Landing sets his zones, collision and dynamics for the
 * ground, messages the camera, reports him to the actor manager and switches track. The guard
 * variable outlives the call: a frame that finds it set clears it and skips the landing check.
 */
#include "GameScripts/Hero/TarvoFreeFlight.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace tarvomove;

namespace {

// The values index both kRefs and the cached pointers, so the two lists must keep the same order.
enum : int { kRefCamera, kRefActorManager, kRefMovement, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Camera},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_Function, Tarvo_C_Key_trk_Movement},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

constexpr float kFlySpeed = 5.0f;
constexpr float kDeadZone = 0.25f;

}  // namespace

int32_t Tarvo_trk_FreeFlight() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);
    const int32_t pad = Int(Tarvo_mi_PadIndex);

    // 1. The camera stick climbs and sinks.
    MATH_tdst_Vector speed = V(0.0f, 0.0f, 0.0f);
    float vertical = 0.0f;
    // With pad input off the camera stick is not read and vertical stays 0, so he neither climbs
    // nor sinks.
    if (Int(Tarvo_mi_PadInputEnabled)) {
        MATH_tdst_Vector camera_stick{};
        AI_EvalFunc_INOCameraStickGet_C(pad, &camera_stick);
        vertical = camera_stick.y;
    }
    // 2. The movement stick flies him along the ground plane, facing where
    // he goes.
    const float magnitude = Float(Tarvo_mf_StickMagnitude);
    if (magnitude > kDeadZone) {
        MATH_tdst_Vector direction{};
        Tarvo_fn_vGetStickWorldDirection(me, &direction);
        direction = Normalised(Horizontal(direction));
        if (!IsNull(direction)) {
            const MATH_tdst_Vector up = V(0.0f, 0.0f, 1.0f);
            AI_EvalFunc_OBJSightBankingSet_C(me, &direction, &up);
        }
        // The speed grows from zero at the rim of the dead zone instead of jumping: a magnitude of
        // 0.625 gives 0.375 / 0.75 * 5 = 2.5.
        speed = Scale(direction, (magnitude - kDeadZone) / (1.0f - kDeadZone) * kFlySpeed);
    }
    // 3.
    if (std::fabs(vertical) > kDeadZone) speed.z = vertical * kFlySpeed;
    // 4. Buttons 5 and 7 speed him up.
    int32_t held = 0;
    Tarvo_fn_bIsButtonHeld(me, &held, pad, 5);
    // The two factors multiply and take the climb with them: a full stick with both buttons held
    // gives 5 * 3 * 10 = 150.
    if (held) speed = Scale(speed, 3.0f);
    Tarvo_fn_bIsButtonHeld(me, &held, pad, 7);
    if (held) speed = Scale(speed, 10.0f);
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);

    // 5. Button 10 lands him, but not the press that started the flight.
    int32_t& guard = Int(Tarvo_mb_FreeFlightGuard);
    // The speed is already applied at this point, so the guarded frame still flies.
    if (guard) {
        guard = 0;
        return AI_C_CodeCompiledEnd;
    }
    int32_t pressed = 0;
    Tarvo_fn_bIsButtonJustPressed(me, &pressed, pad, 10);
    if (!pressed) return AI_C_CodeCompiledEnd;
    Int(Tarvo_mi_LandMoveClass) = 0;
    Int(Tarvo_mi_PrevMoveClass) = -2;
    AI_EvalFunc_COLZDEActiveSet_C(me, 23, 0);
    AI_EvalFunc_COLCobFlagsSet_C(me, 255, 0);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x44, 0x200);
    const MATH_tdst_Vector null = V(0.0f, 0.0f, 0.0f);
    const MATH_tdst_Vector down = V(0.0f, 0.0f, -1.0f);
    AI_EvalFunc_DYNFrictionVectorSet_C(me, &null);
    // This replaces the flying speed applied earlier in the same frame, which he would otherwise
    // carry into the landing.
    AI_EvalFunc_DYNSpeedSet_C(me, &null);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    if (OBJ_tdst_GameObject* camera = Loaded(g_refs.aul_Values[kRefCamera])) {
        AI_Message m{};
        m.pst_Sender = camera;
        m.pst_Object2 = me;
        m.i_Type = 114;
        m.i_Id = 1;
        AI_EvalFunc_MSGSend_C(camera, &m);
    }
    if (OBJ_tdst_GameObject* manager = Loaded(g_refs.aul_Values[kRefActorManager])) {
        Actor_Manager_fn_AddActor(manager, 0, plat::ToEngineAddress(me));
    }
    Tarvo_fn_SetActionAndTrack(me, ModelFunction(g_refs.aul_Values[kRefMovement]), 1, 3, 1031);
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_DebugRays() {
    // The rays were only ever drawn through the debug hooks, which draw
    // nothing here.
    return AI_C_CodeCompiledEnd;
}
