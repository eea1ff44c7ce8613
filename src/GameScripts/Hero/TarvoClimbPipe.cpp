#include "GameScripts/Hero/TarvoClimbPipe.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

using namespace tarvoedge;

namespace {

enum : int { kRefReleaseSound, kRefClimbSound, kRefAirborne, kRefAround, kRefArmed, kRefClimb, kRefCount };
const AI_tdst_KeyRef kPipeRefs[kRefCount] = {
    {AI_REF_SoundEvent, 0xF00300D7u},
    {AI_REF_SoundEvent, 0xF00300D6u},
    {AI_REF_Function, Tarvo_C_Key_trk_Airborne},
    {AI_REF_Function, Tarvo_C_Key_trk_PipeAround},
    {AI_REF_Function, Tarvo_C_Key_trk_PipeArmed},
    {AI_REF_Function, Tarvo_C_Key_trk_ClimbPipe},
};
AI_tdst_RefCache<kRefCount> g_pipe{kPipeRefs, {}};
uint32_t g_pipe_stamp = 0xFFFFFFFFu;

constexpr int32_t kGroundReport = 0x40;
constexpr int32_t kJumpOff = 249;
constexpr int32_t kStickUp = 1, kStickDown = 2;
constexpr float kClimbUp = 1.5f, kStepDown = 1.5f, kSlideDown = 4.0f;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
bool Gesture(OBJ_tdst_GameObject* me, int32_t code) {
    int32_t r = 0;
    Tarvo_fn_bIsGesture2(me, &r, code);
    return r != 0;
}
void Play(OBJ_tdst_GameObject* me, int ref) { AI_EvalFunc_SNDEventPlay_C(me, 2, g_pipe.aul_Values[ref]); }
// The step actions come in two forms, by the hand that leads (item flag 64
// or 128).
int32_t ByHand(OBJ_tdst_GameObject* me, int32_t first, int32_t second) { return ItemFlag(me, 64) ? first : second; }
void Set(OBJ_tdst_GameObject* me, int32_t action) {
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) != action) AI_EvalFunc_ACTActionSet_C(me, action);
}
// Room for his body: nothing but the column itself (and him) in the sphere.
bool SphereFree(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* pipe, const MATH_tdst_Vector& local, float radius) {
    const MATH_tdst_Vector centre = Add(Position(me), ToWorld(me, local));
    uint32_t found[8] = {};
    const int32_t n = AI_EvalFunc_COLObjectsSearch_C(me, found, &centre, radius, -1, 0, 0, 2, 8);
    for (int32_t i = 0; i < n && i < 8; ++i)
        if (found[i] != plat::ToEngineAddress(pipe) && found[i] != plat::ToEngineAddress(me)) return false;
    return true;
}

// Units a second along the column (up positive) of a climbing action.
float ClimbSpeed(int32_t action) {
    if (action >= 298 && action <= 300) return kClimbUp;
    if (action == 286 || action == 287) return -kStepDown;
    if (action == 288 || action == 289) return -kSlideDown;
    return 0.0f;
}

// Jumping off backwards: the airborne track takes him.
int32_t JumpOff(OBJ_tdst_GameObject* me) {
    Play(me, kRefReleaseSound);
    MATH_tdst_Vector pos = Sub(Position(me), Scale(Sight(me), 0.01f));
    AI_EvalFunc_OBJPosSet_C(me, &pos);
    Int(Tarvo_mi_WallSide) = ItemFlag(me, 64) ? 0 : 1;
    Tarvo_fn_SetLookOffset(me, &kNull);
    Tarvo_fn_SetActionAndTrack(me, ModelFunction(g_pipe.aul_Values[kRefAirborne]), kJumpOff, 4, 1043);
    Vec(Tarvo_mv_TakeOffPos) = pos;
    Float(Tarvo_mf_FallStartHeight) = pos.z;
    Int(Tarvo_mi_ApexPassed) = 0;
    // A release: the air does not give him the column back at once.
    Float(Tarvo_mf_ReleaseTime) = Now();
    AI_EvalFunc_OBJFatherDetach_C(me);
    // The column stays the one he held last, which his jump never takes
    // again.
    Ref(Tarvo_mo_Rope) = 0;
    AI_EvalFunc_COLZDEActiveSet_C(me, 0x13, 0);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 8);
    MATH_tdst_Vector sight = Normalised(Horizontal(Sight(me)));
    if (!IsNull(sight)) AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &kUp);
    return EndFrame();
}

// The sword drawn on the column: the armed hold takes over, and the press
// that drew it attacks once the draw has played.
int32_t DrawSword(OBJ_tdst_GameObject* me, AI_Function* armed) {
    Int(Tarvo_mi_SwordDrawn) = 1;
    Int(Tarvo_mi_AttackLatch) = 1;
    Play(me, kRefReleaseSound);
    AI_EvalFunc_ACTActionSet_C(me, ByHand(me, 313, 314));
    Int(Tarvo_mi_MoveId) = 1094;
    AI_EvalFunc_AITrackCurChange_C(armed);
    return EndFrame();
}

// His hands take back the frame's pull, so that he hangs where he is.
void HoldStill(OBJ_tdst_GameObject* me) {
    MATH_tdst_Vector pull{};
    AI_EvalFunc_DYNGravityGet_C(me, &pull);
    const MATH_tdst_Vector hold = Scale(pull, -0.5f * FrameTime());
    AI_EvalFunc_DYNSpeedSet_C(me, &hold);
}

// Reaching the ground at the foot.
int32_t AtFoot(OBJ_tdst_GameObject* me) {
    const bool ground = AI_EvalFunc_COLReportTest_C(me, kGroundReport) != 0;
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) == 294 && Float(Tarvo_mf_StickMagnitude) > 0.25f && ground) {
        Tarvo_fn_TransitionToMovement(me, -1, -2, 0, 0);
        return EndFrame();
    }
    if (LayerEnded(me)) {
        Tarvo_fn_TransitionToMovement(me, 0, -2, 0, 0);
        return EndFrame();
    }
    return AI_C_CodeCompiledEnd;
}

}  // namespace

int32_t Tarvo_trk_ClimbPipe() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_pipe, g_pipe_stamp);
    if (Int(Tarvo_mi_MoveId) == 1095) return AtFoot(me);
    OBJ_tdst_GameObject* pipe = AI_pst_LiveObject(Ref(Tarvo_mo_HeldObject));
    if (!pipe) {
        // The column went away under him: he lets go.
        Tarvo_fn_ReleaseFromColumn(me, -2);
        return EndFrame();
    }
    const MATH_tdst_Vector axis = Normalised(ToWorld(pipe, kUp));
    // He holds on: his climbing action carries him along the column at its
    // own pace, anything else holds him still.
    // The frame's pull on his height is taken back so that his hands hold
    // him.
    MATH_tdst_Vector pull{};
    AI_EvalFunc_DYNGravityGet_C(me, &pull);
    const MATH_tdst_Vector carry = Sub(Scale(axis, ClimbSpeed(AI_EvalFunc_ACTCurrentActionGet_C(me))),
                                       Scale(pull, 0.5f * FrameTime()));
    AI_EvalFunc_DYNSpeedSet_C(me, &carry);
    MATH_tdst_Vector sight = Sight(me);
    AI_EvalFunc_OBJBankingSightSet_C(me, &axis, &sight);
    AI_EvalFunc_COLZDEActiveSet_C(me, 17, 2);
    const MATH_tdst_Vector pos = Position(me);
    const MATH_tdst_Vector hand = Add(pos, Scale(Sight(me), 0.55f));
    const float above = Length(Sub(hand, Position(pipe)));
    const float below = Float(Tarvo_mf_PipeLength) - above;
    if (Int(Tarvo_mi_ColumnSurface) == 0) Int(Tarvo_mi_ColumnSurface) = 1;
    Tarvo_fn_SetLookOffset(me, &hand);
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    const float stick = Float(Tarvo_mf_StickMagnitude);
    // The climb onto the column (295) and its end (297) take no input.
    if (action == 295 || action == 297) {
        if (LayerEnded(me)) AI_EvalFunc_ACTActionSet_C(me, 296);
        return AI_C_CodeCompiledEnd;
    }
    // The sword drawn (button 2 held) with room above the hand; not from
    // under the column's foot.
    if (action != 310 && above > 0.4f && tarvobuttons::Held(me, 2))
        if (AI_Function* armed = ModelFunction(g_pipe.aul_Values[kRefArmed])) return DrawSword(me, armed);
    // Off the column.
    if (tarvobuttons::PressedWithin(me, 0, 0.15f)) return JumpOff(me);
    if (tarvobuttons::JustPressed(me, 1)) {
        Tarvo_fn_ReleaseFromColumn(me, -2);
        return EndFrame();
    }
    // Round the column, with room for his body on that side.
    if (action != 310 && below > 2.9f && above > 0.4f && stick > 0.9f && (Gesture(me, 3) || Gesture(me, 4))) {
        const bool right = Var<MATH_tdst_Vector>(Tarvo_mv_StickRaw).x > 0.0f;
        const float side = right ? -0.5f : 0.5f;
        const bool free = SphereFree(me, pipe, V(side, -0.4f, 0.9f), 0.9f) && SphereFree(me, pipe, V(side, -0.7f, 0.9f), 0.9f);
        if (free) {
            if (AI_Function* around = ModelFunction(g_pipe.aul_Values[kRefAround])) {
                AI_EvalFunc_ACTActionSet_C(me, right ? 308 : 309);
                Play(me, kRefReleaseSound);
                AI_EvalFunc_AITrackSet_C(2, around);
                return EndFrame();
            }
        }
    }
    if (action == 310) return AI_C_CodeCompiledEnd;
    // Climbing.
    if (ItemFlag(me, 16))
        AI_EvalFunc_ANILayerFrequencySet_C(me, 0, std::fmax(3.0f, (stick - 0.25f) / 0.75f * 15.0f));
    if (ItemFlag(me, 1) && !LayerEnded(me)) return AI_C_CodeCompiledEnd;
    if (ItemFlag(me, 8)) Tarvo_fn_SnapHeightOnSupport(me);
    const bool going_down = action >= 286 && action <= 289;
    if (going_down && AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
        Tarvo_fn_SetLookOffset(me, &kNull);
        Play(me, kRefReleaseSound);
        AI_EvalFunc_ACTActionSet_C(me, 307);
        Int(Tarvo_mi_MoveId) = 1095;
        return EndFrame();
    }
    // The second gesture's code 1 is the stick pushed up (away from the
    // camera), code 2 pulled down.
    const bool climbing = action >= 298 && action <= 300;
    if (climbing && above <= 0.4f) {
        AI_EvalFunc_ACTActionSet_C(me, ByHand(me, 303, 304));
    } else if (Gesture(me, kStickUp)) {
        if (above > 0.4f && !climbing) {
            AI_EvalFunc_ACTActionSetWithTransition_C(me, 300, ByHand(me, 298, 299), 16, 4);
            AI_EvalFunc_SNDEventPlay_C(me, 2, g_pipe.aul_Values[kRefClimbSound]);
        }
    } else if (Gesture(me, kStickDown)) {
        const MATH_tdst_Vector down{0.0f, 0.0f, -1.5f};
        if (below < 2.1f && SphereFree(me, pipe, V(0.0f, 0.5f, 0.7f), 0.5f) &&
            AI_EvalFunc_COLRayCast_C(me, &pos, &down, -1, 0, 0, 2) != nullptr) {
            if (action != 294) AI_EvalFunc_ACTActionSetWithTransition_C(me, 294, ByHand(me, 292, 293), 16, 0);
            Int(Tarvo_mi_MoveId) = 1095;
        } else if (stick > 0.9f && below > 3.1f) {
            Set(me, ByHand(me, 289, 288));
        } else if (below > 0.1f) {
            Set(me, ByHand(me, 287, 286));
        }
    } else if (climbing || going_down) {
        AI_EvalFunc_ACTActionSet_C(me, ByHand(me, 284, 285));
    } else if (LayerEnded(me) || action == 305) {
        Set(me, 296);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_PipeArmed() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_pipe, g_pipe_stamp);
    OBJ_tdst_GameObject* pipe = AI_pst_LiveObject(Ref(Tarvo_mo_HeldObject));
    if (!pipe) {
        // The column went away under him: he lets go of it, as from the
        // column track.
        Int(Tarvo_mi_MoveId) = 1093;
        Tarvo_fn_ReleaseFromColumn(me, -2);
        return EndFrame();
    }
    // He hangs on the nearest rung: his height along the column rounded to
    // 0.5, his place round it kept, reached at 10 x the frame time.
    HoldStill(me);
    const MATH_tdst_Vector axis = Normalised(ToWorld(pipe, kUp));
    const MATH_tdst_Vector origin = Position(pipe);
    MATH_tdst_Vector pos = Position(me);
    const MATH_tdst_Vector offset = Sub(pos, origin);
    const float z = Dot(offset, axis);
    const MATH_tdst_Vector rung = Add(pos, Scale(axis, AI_EvalFunc_MATHRound_C(z, 0.5f) - z));
    MATH_tdst_Vector next{};
    AI_EvalFunc_MATHVecBlend_C(&pos, &rung, Clamp(10.0f * FrameTime(), 0.0f, 1.0f), &next);
    AI_EvalFunc_OBJPosSet_C(me, &next);
    // A fresh stick gesture arms the climb, as on the other armed holds.
    int32_t gesture = 0;
    Tarvo_fn_bIsGesture2Recent(me, &gesture, 0.01f, 5);
    if (gesture) Int(Tarvo_mb_HangClimbArmed) = 1;
    // The draw, an attack or the put-away plays out first.
    if (ItemFlag(me, 1) && !LayerEnded(me)) return AI_C_CodeCompiledEnd;
    if (Int(Tarvo_mi_AttackLatch) || tarvobuttons::PressedWithin(me, 2, 0.2f)) {
        Int(Tarvo_mi_AttackLatch) = 0;
        Tarvo_fn_ClearHitList(me);
        // Stick up, stick down, or neither; started without a blend.
        const int32_t attack = Gesture(me, kStickUp) ? 316 : Gesture(me, kStickDown) ? 317 : 318;
        AI_EvalFunc_ACTActionSet_C(me, attack | int32_t(0x80000000u));
        Tarvo_fn_PlayAccessoryActionB(me, 1, 0.5f);
        return AI_C_CodeCompiledEnd;
    }
    if (tarvobuttons::PressedWithin(me, 1, 0.2f) || tarvobuttons::PressedWithin(me, 0, 0.1f)) {
        // The sword put away: back to climbing.
        Tarvo_fn_SetWeaponActivation(me, 0, 0);
        Int(Tarvo_mi_AttackLatch) = 0;
        Int(Tarvo_mi_SwordDrawn) = 0;
        AI_EvalFunc_ACTActionSet_C(me, 285);
        AI_EvalFunc_ACTSecondaryActionSet_C(me, 319);
        Int(Tarvo_mi_MoveId) = 1093;
        if (AI_Function* climb = ModelFunction(g_pipe.aul_Values[kRefClimb])) AI_EvalFunc_AITrackCurChange_C(climb);
        return EndFrame();
    }
    if (LayerEnded(me)) AI_EvalFunc_ACTActionSet_C(me, 315);
    return AI_C_CodeCompiledEnd;
}
