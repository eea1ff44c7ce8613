/*
 * Runs the hero's tracks for moving grabbed objects and turning levers, plus some short tracks
 * around them. For a grabbed object, the smoothed stick and the object's own limits give a
 * direction code each frame; a change of code sets the action, sound and parent link, and the
 * blend weights then follow the stick. The two lever tracks hand over to each other through
 * Tarvo_mi_PushState, which must be written before the change. The tracks share the held object
 * reference, which is resolved again on each run because the object may have gone.
 */
#include "GameScripts/Hero/TarvoPushPull.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/Hero/TarvoGeometry.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_PullLever.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

using namespace tarvomove;

namespace {

// Registry kinds of what the hero pushes: a box (its sides and lengths
// decide), a pull handle (its list of allowed moves decides), and a kind
// whose object does not become his child.
constexpr int32_t kBox = 1;
constexpr int32_t kHandle = 9;
constexpr int32_t kLoose = 14;
// Direction codes of the push-pull.
constexpr int32_t kLeft = 2, kRight = 3, kPush = 4, kPull = 5, kHold = 6;
constexpr int32_t kWallReport = 0x80;

// Besides returning the end code, this puts the native node word into the current node holder,
// which a plain return of the code leaves untouched. The tracks below leave this way after a
// release or a change of track.
int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
// The variable accessors work on the running instance's buffer, so each track tests this before it
// reads or writes a variable.
bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool ActionHeld(OBJ_tdst_GameObject* me) {
    int32_t held = 0;
    Tarvo_fn_bIsButtonHeld(me, &held, Int(Tarvo_mi_PadId), 5);
    return held != 0;
}
// The factor is clamped so that a long frame cannot overshoot: 3.0f * dt with dt = 0.5 gives 1.5,
// which counts as 1 and lands exactly on `to`.
float Lerp(float from, float to, float factor) { return from + (to - from) * Clamp(factor, 0.0f, 1.0f); }

// Whether anything but the hero meets the sphere.
bool SideProbe(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& centre, float radius) {
    // The array size must match the limit of 5 passed last. Only the count is used, not the
    // objects found.
    uint32_t found[5] = {};
    return AI_EvalFunc_COLObjectsSearch_C(me, found, &centre, radius, -1, 0, 0, 2, 5) > 0;
}
bool CanMoveAlong(OBJ_tdst_GameObject* box, const MATH_tdst_Vector& direction) {
    if (!box) return false;
    int32_t free = 0;
    IO_Box_fn_bIsSideFree(box, &direction, &free);
    return free != 0;
}
// Puts the wanted code through the handle's own filter, with kHold as the fallback. `code` starts
// as kHold too, so a filter that writes nothing leaves him holding.
int32_t Allowed(OBJ_tdst_GameObject* handle, int32_t wanted) {
    if (!handle) return kHold;
    int32_t code = kHold;
    IO_PullLever_fn_iFilterAction(handle, &code, wanted, kHold);
    return code;
}
int32_t ActionOf(int32_t code) {
    switch (code) {
        case kLeft: return 281;
        case kRight: return 282;
        case kPush: return 278;
        case kPull: return 279;
        default: return 277;
    }
}

// These values index kPushRefs and the cached values made from it, so both lists must keep the
// same order.
enum { kRumble, kEffort, kPushRefCount };
AI_tdst_KeyRef const kPushRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
                                    {AI_REF_SoundEvent, 0xF00F0018u}};
AI_tdst_RefCache<kPushRefCount> g_push{kPushRefs, {}};
// Each lever cache is named after the track that uses it and holds the key of the track it
// switches to. The hold track therefore caches the push track, and the push track caches the hold
// track.
AI_tdst_KeyRef const kHoldLeverRefs[] = {{AI_REF_Function, Tarvo_C_Key_trk_PushRotatingLever}};
AI_tdst_RefCache<1> g_hold_lever{kHoldLeverRefs, {}};
AI_tdst_KeyRef const kPushLeverRefs[] = {{AI_REF_Function, Tarvo_C_Key_trk_HoldRotatingLever}};
AI_tdst_RefCache<1> g_push_lever{kPushLeverRefs, {}};
AI_tdst_KeyRef const kAnchorRefs[] = {{AI_REF_Function, Tarvo_C_Key_trk_PushPull}};
AI_tdst_RefCache<1> g_anchor{kAnchorRefs, {}};
AI_tdst_KeyRef const kRunRefs[] = {{AI_REF_Function, Tarvo_C_Key_trk_Movement}};
AI_tdst_RefCache<1> g_run{kRunRefs, {}};
AI_tdst_KeyRef const kTriggerRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_Hero},
                                       {AI_REF_Function, Tarvo_C_Key_WalkToTrigger_trk_NotifyWhenFree}};
AI_tdst_RefCache<2> g_trigger{kTriggerRefs, {}};

// The direction code the stick and the object give this frame.
int32_t ChooseCode(OBJ_tdst_GameObject* me, int32_t type, OBJ_tdst_GameObject* held) {
    const float m = Float(Tarvo_mf_StickMagnitudeSmooth);
    const float angle = Float(Tarvo_mf_StickAngleSmooth);
    // The sectors are the same on both sides of his facing: below 40 degrees pushes, 50 to 130
    // slides, above 140 pulls. The gaps between them hold, so a box with the stick at 0.8 (about
    // 46 degrees) gives kHold instead of flickering between two moves.
    const float s = std::fabs(angle);
    if (!AI_EvalFunc_ACTIsSecondaryActionFree_C(me)) return kHold;
    // Written as a negation so that a NaN magnitude holds as well.
    if (!(m > 0.25f)) return kHold;
    // This must come before the sideways sector, which reaches 130 degrees. With the stick at 1.8
    // (about 103 degrees) a handle is asked for a pull, while a box would slide; a handle slides
    // only between 50 and 90 degrees.
    if (type == kHandle && s > 1.57077f) return Allowed(held, kPull);
    const MATH_tdst_Vector position = Position(me);
    const MATH_tdst_Vector sight = Sight(me);
    if (s > 0.87265f && s < 2.26889f) {
        // Left is along his positive X axis. A positive stick angle means right and flips the
        // vector, so both box tests below look along the move.
        MATH_tdst_Vector x = AxisX(me);
        int32_t c = kLeft;
        if (angle > 0.0f) {
            c = kRight;
            x = Scale(x, -1.0f);
        }
        if (type == kBox) {
            // Two things need room: the box on the side it moves to, and he himself. The sphere
            // for him has a radius of 0.48 and sits 0.1 along the move and 0.7 above his position.
            if (!CanMoveAlong(held, x)) return kHold;
            if (SideProbe(me, Add(Add(position, Scale(x, 0.1f)), V(0.0f, 0.0f, 0.7f)), 0.48f)) return kHold;
            return c;
        }
        if (type == kHandle) return Allowed(held, c);
        return c;
    }
    if (s < 0.69812f) {
        // A push asks only the box. There is no sphere for him here, unlike in the slide and the
        // pull.
        if (type == kBox) return CanMoveAlong(held, sight) ? kPush : kHold;
        if (type == kHandle) return Allowed(held, kPush);
        return kPush;
    }
    if (s > 2.44342f) {
        if (type == kBox) {
            // He walks backwards in a pull, so both tests look against his sight.
            if (!CanMoveAlong(held, Scale(sight, -1.0f))) return kHold;
            if (SideProbe(me, Add(Sub(position, Scale(sight, 0.1f)), V(0.0f, 0.0f, 0.7f)), 0.48f)) return kHold;
            return kPull;
        }
        if (type == kHandle) return Allowed(held, kPull);
        return kPull;
    }
    return kHold;
}

}  // namespace

int32_t Tarvo_trk_PushPull() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_push);
    const int32_t type = Int(Tarvo_mi_HeldObjectType);
    OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    // An object that has gone since the grab ends the hold as a release
    // would.
    if (!held || !ActionHeld(me) || (type == kHandle && AI_EvalFunc_COLReportTest_C(me, kWallReport))) {
        // Letting go of button 5 comes here too, and so does a 0x80 collision report while he
        // holds a handle. Other kinds ignore that report.
        Tarvo_fn_ReleaseHeldObject(me);
        return EndFrame();
    }

    const int32_t c = ChooseCode(me, type, held);
    int32_t& current = Int(Tarvo_mi_PushDirection);
    if (c != current) {
        // A new direction builds its blend up from zero instead of taking over the weight of the
        // last one.
        Float(Tarvo_mf_MoveBlend) = 0.0f;
        // The object becomes his child here unless it already is, so that it follows him. kLoose
        // objects are left out and keep the father they have.
        if (type != kLoose && AI_EvalFunc_OBJFatherGetFast_C(held) != me) AI_EvalFunc_OBJFatherSet_C(held, me);
        if (c == kHold) {
            Tarvo_fn_StopPushSound(me);
        } else {
            Tarvo_fn_StartPushSound(me);
        }
        AI_EvalFunc_ACTActionSet_C(me, ActionOf(c));
        // Straining again after a pause: the effort is heard and felt.
        if (current == kHold && Now() - Float(Tarvo_mf_PushChangeTime) >= 0.5f) {
            // The voice waits for an empty queue, but the rumble is set either way. After a hold
            // that began at 10.0, a push at 10.3 does neither, and one at 10.6 does.
            if (AI_EvalFunc_SNDVoiceQueueIsEmpty_C()) AI_EvalFunc_SNDEventPlay_C(me, 2, g_push.aul_Values[kEffort]);
            Float(Tarvo_mf_PushRumble) = 1.0f;
        }
        // Time and direction are stored last, because the pause test above needs the old values of
        // both.
        Float(Tarvo_mf_PushChangeTime) = Now();
        current = c;
    }

    if (current != kHold) {
        // The pulse fades by 0.05 a second while he moves the object: from 1.0, two seconds leave
        // 0.9 and a strength of 76.5. A manager that is not loaded skips the pulse but not the
        // fade, and a hold stops the fade.
        float& rumble = Float(Tarvo_mf_PushRumble);
        if (OBJ_tdst_GameObject* manager = Loaded(g_push.aul_Values[kRumble])) {
            PadRumbleManager_fn_AddPulse(manager, 1, 0.1f, 85.0f * rumble, 85.0f * rumble);
        }
        rumble = std::fmax(0.0f, rumble - 0.05f * FrameTime());
    }

    const float m = Float(Tarvo_mf_StickMagnitudeSmooth);
    // Without enough stick, or without blend channel 1, the frame ends here. The strain is
    // cleared, while the move blend keeps its value for the next frame that gets past this test.
    if (!(m > 0.25f) || !AI_EvalFunc_ANIBlendChannelIsSet_C(me, 1)) {
        Float(Tarvo_mf_AnimControlValue) = 0.0f;
        return AI_C_CodeCompiledEnd;
    }

    const float grab = Float(Tarvo_mf_GrabLength);
    // Only a box reports a second length. For other kinds both lengths stay equal, so they can
    // never count as held by the short side: that needs a grab below 1.1 and another length above
    // 2.9, such as 1.0 and 3.0.
    float other = grab;
    if (type == kBox) IO_Box_fn_fGetOtherLength(held, grab, &other);
    bool blocked = false;
    if (c == kLeft || c == kRight) {
        // The probe sits 0.85 out on the side he slides to and 0.5 up. Left is positive X, as in
        // ChooseCode.
        const MATH_tdst_Vector x = Scale(AxisX(me), c == kLeft ? 0.85f : -0.85f);
        blocked = SideProbe(me, Add(Add(Position(me), x), V(0.0f, 0.0f, 0.5f)), 0.45f);
    }
    // Held by the short side of a long object, he strains and it does not
    // follow a blend.
    const bool short_side = grab < 1.1f && other > 2.9f;
    float& blend = Float(Tarvo_mf_MoveBlend);
    float& strain = Float(Tarvo_mf_AnimControlValue);
    const float dt = FrameTime();
    if (short_side) {
        // The short side is tested before the blocked one, so the strain is neither raised nor
        // cleared here.
        blend = 0.0f;
    } else if (blocked) {
        // Both values close in on 1 by the same share of what is left: with dt = 0.1 they go from
        // 0 to 0.3, then to 0.51.
        blend = Lerp(blend, 1.0f, 3.0f * dt);
        strain = Lerp(strain, 1.0f, 3.0f * dt);
    } else {
        // Maps the stick range 0.25 to 1 onto 0 to 1, then lets the resistance cap it. A stick of
        // 0.7 gives 0.6, but with a resistance of 0.5 the target is 0.5.
        const float n = Clamp((m - 0.25f) / 0.75f, 0.0f, 1.0f - Float(Tarvo_mf_PushResistance));
        blend = Lerp(blend, n, 0.7f * dt);
        strain = 0.0f;
    }

    // The reset comes before the weights, so that just one channel is given a weight each frame: 2
    // for the strain when blocked, 1 for the move otherwise.
    AI_EvalFunc_ANIBlendReset_C(me);
    if (blocked) {
        AI_EvalFunc_ANIBlendWeightSet_C(me, 2, strain);
    } else {
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, blend);
    }
    AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
    // 15 remains for a blocked move. The short side slows the layer to 3, and a free move takes
    // its frequency from the blend, with 10 and 50 as the bounds.
    float frequency = 15.0f;
    if (type == kBox && short_side) {
        frequency = 3.0f;
    } else if (!blocked) {
        Tarvo_fn_fGetCoefNormWithBoundary(me, &frequency, blend, 10.0f, 50.0f);
    }
    AI_EvalFunc_ANILayerFrequencySet_C(me, 0, frequency);
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_HoldRotatingLever() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_hold_lever);
    // While a secondary action is not free he only gets action 277. Nothing else runs on such a
    // frame, not even the release when the button is let go.
    if (!AI_EvalFunc_ACTIsSecondaryActionFree_C(me)) {
        AI_EvalFunc_ACTActionSet_C(me, 277);
        return AI_C_CodeCompiledEnd;
    }
    OBJ_tdst_GameObject* lever = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    if (!lever || !ActionHeld(me)) {
        Tarvo_fn_ReleaseRotatingLever(me);
        return EndFrame();
    }
    const MATH_tdst_Vector sight = Sight(me);
    int32_t push = 0, pull = 0;
    Tarvo_fn_bIsGesture3(me, &push, 1);
    // Pull is asked only when there is no push, so push wins if both gestures would answer.
    if (!push) Tarvo_fn_bIsGesture3(me, &pull, 2);
    int32_t code = kHold, action = 277, sign = 0;
    MATH_tdst_Vector direction{};
    if (push) {
        direction = sight;
        code = kPush;
        action = 278;
        sign = 1;
    } else if (pull) {
        direction = Scale(sight, -1.0f);
        code = kPull;
        action = 279;
        sign = -1;
    }
    int32_t accepted = 0;
    // With no gesture the lever is not asked and `accepted` stays 0, so the else branch below
    // serves both an idle stick and a refused turn.
    if (code != kHold) IO_RotatingLever_fn_bCanTurnTowards(lever, &accepted, &direction);
    if (accepted) {
        AI_EvalFunc_ACTActionSet_C(me, action);
        float step = 0.0f;
        IO_RotatingLever_fn_fGetTurnStep(lever, &step, me, 0.6f, sign);
        if (step != 0.0f) {
            float applied = 0.0f;
            IO_RotatingLever_fn_Turn(lever, &applied, step, 1);
        }
    } else {
        AI_EvalFunc_ACTActionSet_C(me, 277);
        // Back to kHold, so that the hand-over at the end cannot start the push track for a turn
        // the lever refused.
        code = kHold;
    }
    // He is placed after the turn so that he ends up at the lever's new angle. Tarvo_mf_PushRumble
    // is passed to the placement here, while Tarvo_trk_PushPull uses the same variable as its
    // rumble strength.
    IO_RotatingLever_fn_PlaceActor(lever, me, Float(Tarvo_mf_PushRumble), 0.6f);
    const MATH_tdst_Vector still{};
    AI_EvalFunc_DYNSpeedSet_C(me, &still);
    // A lever that turns by quarters is turned on by the push track until
    // it stops.
    AI_Instance* vars = AI_pst_GetInstance(lever);
    if (code != kHold && vars && vars->pc_VarsBuffer && aivars::Int(vars, IO_RotatingLever_mi_Mode) == 1) {
        // Stored before the change of track, because the push track reads it to know which way to
        // turn. If the model has no such track, he stays in this one.
        Int(Tarvo_mi_PushState) = code;
        if (AI_Function* f = ModelFunction(g_hold_lever.aul_Values[0])) {
            AI_EvalFunc_AITrackCurChange_C(f);
            return EndFrame();
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Carries on a turn that the hold track began. Neither the button nor the stick is read here: the
// turn goes on by itself until the lever reports that it is blocked, or until the lever is gone.
int32_t Tarvo_trk_PushRotatingLever() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_push_lever);
    OBJ_tdst_GameObject* lever = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    if (!lever) {
        Tarvo_fn_ReleaseRotatingLever(me);
        return EndFrame();
    }
    float step = 0.0f;
    // Only kPull turns backwards; any other stored state counts as a push.
    IO_RotatingLever_fn_fGetTurnStep(lever, &step, me, 0.6f, Int(Tarvo_mi_PushState) == kPull ? -1 : 1);
    if (step != 0.0f) {
        float applied = 0.0f;
        IO_RotatingLever_fn_Turn(lever, &applied, step, 1);
    }
    IO_RotatingLever_fn_PlaceActor(lever, me, Float(Tarvo_mf_PushRumble), 0.6f);
    const MATH_tdst_Vector still{};
    AI_EvalFunc_DYNSpeedSet_C(me, &still);
    int32_t blocked = 0;
    // Asked after this frame's turn, so the frame that reaches the stop also hands back to the
    // hold track.
    IO_RotatingLever_fn_bIsBlocked(lever, &blocked);
    if (blocked) {
        Int(Tarvo_mi_PushState) = -1;
        if (AI_Function* f = ModelFunction(g_push_lever.aul_Values[0])) {
            AI_EvalFunc_AITrackCurChange_C(f);
            return EndFrame();
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_AnchorToHeldObject() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_anchor);
    AI_Function* push_pull = ModelFunction(g_anchor.aul_Values[0]);
    // The callback acts only in state 25 with the push-pull track running in slot 2. Otherwise he
    // would be moved during some other behaviour.
    if (Int(Tarvo_mi_BhvState) != 25 || !push_pull || !AI_EvalFunc_AITrackIs_C(2, push_pull)) return EndFrame();
    const MATH_tdst_Vector position = Position(me);
    const MATH_tdst_Vector centre{0.0f, 0.0f, 0.75f};
    // Stays -1 when the box query finds nothing, so a failed query and a missing nearest edge both
    // end in the release below.
    int32_t hit = -1;
    if (AI_EvalFunc_COLQueryObjectBox_C(me, 0, &centre, 1.0f, 0.5f)) {
        hit = AI_EvalFunc_COLQueryNearestGet_C(0, &position, 1, 0x100100);
    }
    if (hit < 0) {
        Tarvo_fn_ReleaseHeldObject(me);
        return EndFrame();
    }
    MATH_tdst_Vector e0{}, e1{}, away{};
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 0, &e0);
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 1, &e1);
    AI_EvalFunc_COLQueryDirectionGet_C(0, hit, &away);
    // He goes to the middle of the edge, 0.6 out along its direction, at his own height. Ends (0,
    // 0, 1) and (2, 0, 1) with direction (0, -1, 0) and his z at 0 give (1, -0.6, 0).
    const MATH_tdst_Vector middle = Add(e0, Scale(Sub(e1, e0), 0.5f));
    MATH_tdst_Vector target = Add(middle, Scale(away, 0.6f));
    target.z = position.z;
    // The object is free while he moves, and follows him from his new place.
    OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    if (held) AI_EvalFunc_OBJFatherDetach_C(held);
    AI_EvalFunc_OBJPosSet_C(me, &target);
    if (held) AI_EvalFunc_OBJFatherSet_C(held, me);
    return EndFrame();
}

int32_t Tarvo_trk_ClearHeldObject() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Ref(Tarvo_mo_HeldObject) = 0;
    int32_t& effect = Int(Tarvo_mi_SlowMotionEffectId);
    // -1 means no effect is running. The id goes back to -1 afterwards, so a second run leaves the
    // effect alone.
    if (effect != -1) {
        AI_EvalFunc_GFXIntParamSet_C(me, effect, 26100, 2);
        effect = -1;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_RunAtAnimationEnd() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_run);
    if (!AI_EvalFunc_ANILayerEndFlagGet_C(me)) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector sight = Sight(me);
    int32_t transition = 162;
    // Strictly below 135 degrees keeps the facing (a NaN angle turns).
    if (Float(Tarvo_mf_StickAngle) < 2.356155f) {
        Vec(Tarvo_mv_FaceDir) = sight;
    } else {
        Vec(Tarvo_mv_FaceDir) = {-sight.x, -sight.y, -sight.z};
        transition = 163;
    }
    AI_EvalFunc_ACTActionSetWithTransition_C(me, 4, transition, 0, 0);
    // The previous and the current class get the same value, so the run starts with no class
    // change between them. All of this state is written before the track changes.
    Int(Tarvo_mi_PrevMoveClass) = 2;
    Int(Tarvo_mi_MoveClass) = 2;
    Float(Tarvo_mf_GroundSpeed) = 0.0f;
    Int(Tarvo_mi_BhvState) = 3;
    Int(Tarvo_mi_MoveId) = 1031;
    if (AI_Function* f = ModelFunction(g_run.aul_Values[0])) AI_EvalFunc_AITrackCurChange_C(f);
    return EndFrame();
}

int32_t WalkToTrigger_trk_WaitForPlayer() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_trigger);
    // Here `me` is the trigger object, not the hero. The main actor is looked up again as a live
    // object, so one that is not loaded just keeps the trigger waiting.
    OBJ_tdst_GameObject* hero = AI_MainActorObject(g_trigger.aul_Values[0]);
    hero = hero ? AI_pst_LiveObject(plat::ToEngineAddress(hero)) : nullptr;
    if (!hero || !AI_EvalFunc_COLPosInBVTest_C(me, hero)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(WalkToTrigger_mo_WalkToTarget));
    AI_Message m{};
    AI_EvalFunc_MSGClear_C(&m);
    m.i_Type = 2;
    m.i_Id = 241;
    m.i_Param = 19;
    m.pst_Sender = AI_EvalFunc_AIMe_C();
    m.pst_Object2 = target;
    // The message is sent even without a target; only the sight vector is then left out.
    if (target) m.st_Vector2 = Sight(target);
    AI_EvalFunc_MSGSend_C(hero, &m);
    // Moves slot 2 on to the next track. If it stayed in this one, the message would go out again
    // on each frame he stands in the volume.
    if (AI_Function* f = ModelFunction(g_trigger.aul_Values[1])) AI_EvalFunc_AITrackSet_C(2, f);
    return EndFrame();
}
