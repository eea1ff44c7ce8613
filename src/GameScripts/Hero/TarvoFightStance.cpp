/*
 * Runs one frame of the hero's sword fight and ends early as soon as something takes the frame
 * over. The track first checks support and picks a target, then tries the back dodge, the block
 * attack, follow-ups, object interactions and new attacks, and falls back to strafing or resting
 * when the running action allows it. The helpers pass nothing but small flags between them: the
 * target, the move id, the time stamps and the stick live in the hero's variables. Turning comes
 * near the end because it needs the target, and leaving the fight comes last because it clears
 * that target.
 */
#include "GameScripts/Hero/TarvoFightStance.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoMovement.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoServices.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace tarvomove;

namespace {

// Indexes into kRefs and, after a refresh, into g_refs.aul_Values, so the two lists must keep the
// same order and kRefCount must stay last.
enum : int {
    kRefManager,
    kRefDirector,
    kRefInterface,
    kRefMarker,
    kRefTemplate,
    kRefTimeStrike,
    kRefSoundA,
    kRefSoundB,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_GameObject, Tarvo_C_Obj_GameInterfaceManager},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_GameObject, Tarvo_C_Obj_StrikeTemplate},
    {AI_REF_Function, Tarvo_C_Key_trk_TimeStrikeMode},
    {AI_REF_SoundEvent, 0xF00E0000u},
    {AI_REF_SoundEvent, 0xF00E0008u},
};
// Holds the resolved references. The helpers read aul_Values directly, so they may run only after
// AI_TrackRefresh at the top of the track.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f;
// Both the distance at which KeepTarget drops or looks for a target and the limit within which
// Face turns to it. Face needs its own test because KeepTarget is skipped while item flag 16 is
// on.
constexpr float kRange = 6.0f;
constexpr int32_t kGroundReport = 0x40;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

// Used on the paths where something else has taken the frame over. It writes the native node word
// before ending, while the plain returns of the track leave the node holder as it is.
int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
int32_t Pad() { return Int(Tarvo_mi_PadId); }
// The result is preset to 0 here and in the two helpers below, so a query that writes nothing
// reads as not pressed.
bool PressedWithin(OBJ_tdst_GameObject* me, int32_t button, float seconds) {
    int32_t v = 0;
    Tarvo_fn_bWasButtonPressedWithin(me, &v, Pad(), button, seconds);
    return v != 0;
}
bool JustPressed(OBJ_tdst_GameObject* me, int32_t button) {
    int32_t v = 0;
    Tarvo_fn_bIsButtonJustPressed(me, &v, Pad(), button);
    return v != 0;
}
bool Held(OBJ_tdst_GameObject* me, int32_t button) {
    int32_t v = 0;
    Tarvo_fn_bIsButtonHeld(me, &v, Pad(), button);
    return v != 0;
}
bool Item(OBJ_tdst_GameObject* me, int32_t flag) { return AI_EvalFunc_ACTItemFlagsTest_C(me, flag) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
// True from the exact moment the span is reached: a stamp of 10.0 with 0.5 seconds passes at 10.5.
bool Since(int32_t offset, float seconds) { return Now() - Float(offset) >= seconds; }
// The target is stored as an engine address and looked up again at each call, so callers must test
// for null instead of keeping the pointer across frames.
OBJ_tdst_GameObject* Target() { return AI_pst_LiveObject(Ref(Tarvo_mo_TargetActor)); }
void SetTarget(OBJ_tdst_GameObject* o) { Ref(Tarvo_mo_TargetActor) = o ? plat::ToEngineAddress(o) : 0u; }
// Slot -1 means the three weapon slots, so no blade keeps a striking zone or a trail from an
// attack that was cut short.
void WeaponsOff(OBJ_tdst_GameObject* me) {
    Tarvo_fn_SetWeaponActivation(me, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(me, -1, 0);
}
// Without a director the status is 0, which has none of the tested bits set, so the actor then
// passes as active.
int32_t Status(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor) {
    int32_t s = 0;
    if (director) ActorDirector_fn_iGetActorStatus(director, &s, actor);
    return s;
}

// Only traces conditions and changes no state. A held object is not reported while the hero is
// walking to an object.
void Diagnostics(OBJ_tdst_GameObject* me) {
    if (AI_EvalFunc_DYNFlagsGet_C(me) & 0x40000000) AI_DiagTrace(0, "fight stance: wall flag set");
    MATH_tdst_Vector g{};
    AI_EvalFunc_DYNGravityGet_C(me, &g);
    if (!IsNull(g)) AI_DiagTrace(0, "fight stance: gravity not zero");
    if (Ref(Tarvo_mo_HeldObject) && !Int(Tarvo_mb_WalkToObject)) AI_DiagTrace(0, "fight stance: held object");
}

// Drops a target that is inactive or out of range, finds one, and lets the
// line of sight hand the target over to what stands in the way.
void KeepTarget(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* manager = Loaded(g_refs.aul_Values[kRefManager]);
    OBJ_tdst_GameObject* director = Loaded(g_refs.aul_Values[kRefDirector]);
    OBJ_tdst_GameObject* target = Target();
    if (target) {
        // An open attack chain keeps a target that has become inactive, so the chain can go on
        // against it. The range test has no such exception.
        const bool inactive = (Status(director, target) & 0x44) != 0 && !Int(Tarvo_mb_ChainOpen);
        if (inactive || Length(Sub(Position(target), Position(me))) > kRange) target = nullptr;
    }
    if (!target && manager) Actor_Manager_fno_GetNearestVisibleActor(manager, &target, 1, me, kRange);
    if (target) {
        // The ray starts 1.2 above the hero's position and runs level, so a height difference to
        // the target does not tilt it. If it hits nothing, the target stays as it is.
        const MATH_tdst_Vector origin = Add(Position(me), V(0.0f, 0.0f, 1.2f));
        const MATH_tdst_Vector ray = Horizontal(Sub(Position(target), Position(me)));
        if (OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(me, &origin, &ray, -1, 0, 0, 1)) {
            // The element code is the id of the hit surface's game material
            // (54: an actor's body), as the reports give it.
            const WOR_tdst_World* world = WOR_gpst_CurrentWorld;
            const COL_tdst_GameMaterial* material = world ? world->st_RayResult.pst_HitMaterial : nullptr;
            const int32_t element = material ? material->uw_Id : -1;
            int32_t differs = 0;
            // A hit actor is asked for its state only when none of the status bits 0x46 is set;
            // otherwise differs stays 0 and the hit cannot take the target over this way.
            if (director && (Status(director, hit) & 0x46) == 0)
                ActorDirector_fn_bActorStateDiffers(director, &differs, hit, 2);
            if ((element == 54 && hit == target) || differs) {
                target = hit;
            } else {
                // Something else blocks the sight, so the manager is asked for a better actor over
                // the full circle (kPi to either side). best starts null, so without a manager the
                // hero ends up with no target.
                OBJ_tdst_GameObject* best = nullptr;
                const MATH_tdst_Vector sight = Sight(me);
                if (manager)
                    Actor_Manager_fno_GetBestActorForMultiTarget(manager, &best, 1, me, target, &sight, kPi, kRange, 1);
                target = best;
            }
        }
    }
    SetTarget(target);
}

// Back dodge (1112): *ended set when it took the hero elsewhere.
bool BackDodge(OBJ_tdst_GameObject* me) {
    const bool ground = AI_EvalFunc_COLReportTest_C(me, kGroundReport) != 0;
    const float frame = AI_EvalFunc_ANIFrameGet_C(me, 0);
    if (((frame > 4.0f && frame < 6.0f) || frame > 8.7f) && !ground) AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000);
    if (!LayerEnded(me)) return false;
    if (!ground) {
        Tarvo_fn_TransitionToJump(me, 59, 0, 0, -2, 0, 0, 0);
        return true;
    }
    // Holding button 0 at the end of the dodge picks one of two actions by chance. 465 and 466 are
    // also the two that the track exempts from the feet edge check.
    if (Held(me, 0)) {
        AI_EvalFunc_ACTActionSet_C(me, AI_EvalFunc_MATHRandInt_C(0, 9) < 5 ? 466 : 465);
        return true;
    }
    Tarvo_fn_StartModeBlend(me, 1, 5.0f, 0.0f);
    return false;
}

// The stick in the world, the camera's pitch taken out.
MATH_tdst_Vector StickInWorld() {
    MATH_tdst_Vector v = Vec(Tarvo_mv_StickRaw);
    OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWCameraGet_C(0);
    if (!camera) return v;
    MATH_tdst_Vector world{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &v, &world);
    MATH_tdst_Vector x{}, z{};
    AI_EvalFunc_OBJAxisXGet_C(camera, &x);
    AI_EvalFunc_OBJAxisZGet_C(camera, &z);
    const float pitch = AI_EvalFunc_MATHVecAngleSigned_C(&z, &kUp, &x);
    MATH_tdst_Vector level{};
    AI_EvalFunc_MATHVecRotateAround_C(&world, &x, pitch, &level);
    return level;
}

// Enters the strafe once, when the move id changes, so the action is not restarted while the
// strafe lasts; the blending below runs on each call. The plain strafe starts at the full stick
// direction, the guarded one at zero, so its weights build up from standing still.
void Strafe(OBJ_tdst_GameObject* me, bool guard_moves) {
    const MATH_tdst_Vector v = StickInWorld();
    if (!guard_moves) {
        if (Int(Tarvo_mi_MoveId) != 1102) {
            Tarvo_fn_ResetAttackState(me);
            Vec(Tarvo_mv_StrafeDir) = v;
            Int(Tarvo_mi_MoveId) = 1102;
            AI_EvalFunc_ACTActionSet_C(me, 452);
            Tarvo_fn_SetAttachedActionMode(me, 6, 1, 2.0f);
        }
    } else if (Int(Tarvo_mi_MoveId) != 1103) {
        WeaponsOff(me);
        Tarvo_fn_ResetAttackState(me);
        Vec(Tarvo_mv_StrafeDir) = kZero;
        Int(Tarvo_mi_MoveId) = 1103;
        Tarvo_fn_SetAttachedActionMode(me, 7, 1, 2.0f);
        AI_EvalFunc_ACTActionSet_C(me, 453);
    }
    MATH_tdst_Vector blended{};
    const MATH_tdst_Vector from = Vec(Tarvo_mv_StrafeDir);
    // The direction follows the stick by ten times the frame time, a fifth of the way in a frame
    // of 0.02 s. The clamp keeps a long frame from overshooting.
    AI_EvalFunc_MATHVecBlend_C(&from, &v, Clamp(10.0f * FrameTime(), 0.0f, 1.0f), &blended);
    Vec(Tarvo_mv_StrafeDir) = blended;
    const float alpha = AngleAboutZ(blended, Sight(me));
    const float m = std::fmin(1.0f, Length(blended));
    const Tarvo_StrafeWeights w = Tarvo_FightStanceStrafeWeights(alpha, m);
    // The weights are cleared first because the loop sets only those that are not zero; a channel
    // left out would otherwise keep its share from the frame before.
    AI_EvalFunc_ANIBlendReset_C(me);
    for (int c = 0; c < 4; ++c)
        if (w.channel[c] != 0.0f) AI_EvalFunc_ANIBlendWeightSet_C(me, c + 1, w.channel[c]);
    AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
    // Maps strengths from 0.25, the stick's dead zone, to 1 onto 0 to 1: a strength of 0.625 gives
    // a goal of 0.5.
    const float goal = (m - 0.25f) / 0.75f;
    const float t = Clamp(FrameTime(), 0.0f, 1.0f);
    Float(Tarvo_mf_MoveBlend) += (goal - Float(Tarvo_mf_MoveBlend)) * t;
}

// Like Strafe, acts only when the move id changes. The unguarded rest also waits for the end of an
// action that has item flag 2 on, while the guard cuts in at once and switches the weapons off.
void Rest(OBJ_tdst_GameObject* me, bool guard_moves) {
    if (!guard_moves) {
        if ((!Item(me, 2) || LayerEnded(me)) && Int(Tarvo_mi_MoveId) != 1106) {
            Tarvo_fn_ResetAttackState(me);
            Float(Tarvo_mf_AnimControlValue) = 15.0f;
            Int(Tarvo_mi_MoveId) = 1106;
            AI_EvalFunc_ACTActionSet_C(me, 450);
            // Starts the four seconds after which Leave ends the fight when there is no target.
            Float(Tarvo_mf_GuardIdleStartTime) = Now();
            Tarvo_fn_SetAttachedActionMode(me, 6, 1, 2.0f);
        }
    } else if (Int(Tarvo_mi_MoveId) != 1107) {
        WeaponsOff(me);
        Tarvo_fn_ResetAttackState(me);
        Int(Tarvo_mi_MoveId) = 1107;
        Tarvo_fn_SetAttachedActionMode(me, 7, 1, 2.0f);
        AI_EvalFunc_ACTActionSet_C(me, 451);
    }
}

// The caller must have checked that the power is full; the units are spent here without another
// test. The track change comes last and the caller ends the frame right after it, so that Face and
// Leave do not run on the new state.
void StartTimeStrike(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* director = Loaded(g_refs.aul_Values[kRefDirector]);
    OBJ_tdst_GameObject* interface = Loaded(g_refs.aul_Values[kRefInterface]);
    Int(Tarvo_mi_TimeUnits) = 0;
    AI_Message message{};
    message.pst_Sender = me;
    message.i_Type = 1;
    message.i_Id = 0x200012;
    message.i_Param = 0;
    AI_EvalFunc_MSGBroadcast_C(&message);
    if (director) ActorDirector_fn_SetFastForwardTurnOff(director, 1);
    if (interface) GameInterfaceManager_fn_SetEffectMode(interface, 3);
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefSoundA]);
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefSoundB]);
    Int(Tarvo_mi_BehaviourState) = 23;
    Int(Tarvo_mi_MoveId) = 2301;
    Int(Tarvo_mi_AttackSide) = 0;
    // Stored as a whole number rounded to the nearest second, so it must be read back with Int and
    // not with Float.
    Int(Tarvo_mf_TimeStrikeStart) = int32_t(std::lround(Now()));
    const MATH_tdst_Vector pos = Position(me);
    Vec(Tarvo_mv_TimeStrikeOrigin) = pos;
    Int(Tarvo_mi_StrikeTally) = 0;
    if (OBJ_tdst_GameObject* model = Loaded(g_refs.aul_Values[kRefTemplate]))
        if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(model, &pos, me)) AI_EvalFunc_OBJWorldReset_C(copy);
    const int32_t effect = AI_EvalFunc_GFXCreate2_C(me, 26);
    // The id is kept even when the effect could not be made. A negative id therefore means no
    // effect, and the parameters are set only for an id of 0 or more.
    Int(Tarvo_mi_PlayerEffectId) = effect;
    if (effect >= 0) {
        AI_EvalFunc_GFXIntParamSet_C(me, effect, 26101, 2);
        AI_EvalFunc_GFXIntParamSet_C(me, effect, 26100, 1);
    }
    AI_EvalFunc_ACTActionSet_C(me, 526);
    if (AI_Function* track = ModelFunction(g_refs.aul_Values[kRefTimeStrike])) AI_EvalFunc_AITrackSet_C(2, track);
}

// Picks a desired direction, then turns the sight towards it. r is the share of the remaining
// angle to turn in this frame, s the smallest step in radians. A null desired direction leaves the
// sight as it is.
void Face(OBJ_tdst_GameObject* me) {
    MATH_tdst_Vector desired = kZero;
    float r = 0.0f, s = 0.0f;
    const int32_t move = Int(Tarvo_mi_MoveId);
    const MATH_tdst_Vector sight = Sight(me);
    OBJ_tdst_GameObject* focus = Target();
    float distance = 0.0f;
    if (focus) {
        distance = Length(Sub(Position(focus), Position(me)));
    } else if ((focus = AI_pst_LiveObject(Ref(Tarvo_mo_StrikeObject))) != nullptr) {
        // A struck object is given a fixed distance of 2, which is below kRange, so the hero turns
        // to it wherever it stands. The track forgets it after half a second.
        distance = 2.0f;
    }
    if (focus && !Item(me, 4)) {
        if (distance < kRange) {
            desired = Normalised(Horizontal(Sub(Position(focus), Position(me))));
            if (IsNull(desired)) desired = sight;
            if (move == 1110 || move == 1111) {
                // With a share of 1 and a step of a full circle these two moves face the focus
                // within a single frame.
                r = 1.0f;
                s = 2.0f * kPi;
            } else {
                r = 10.0f * FrameTime();
                s = 4.0f * FrameTime();
            }
            // The speed is bent towards the focus with its length kept. That length includes any
            // vertical part, which becomes level speed.
            if (move == 1136) {
                MATH_tdst_Vector speed{};
                AI_EvalFunc_DYNSpeedGet_C(me, &speed);
                speed = Scale(desired, Length(speed));
                AI_EvalFunc_DYNSpeedSet_C(me, &speed);
            }
        }
    } else if (Float(Tarvo_mf_StickMagnitudeSmooth) > 0.25f) {
        // Reached with no focus, or while item flag 4 keeps the hero from turning to it. The body
        // keeps a fixed angle to the stick: facing away from it in the back dodge, a quarter turn
        // off in 1110 and 1111. Other moves keep their sight.
        const MATH_tdst_Vector d = TurnAboutZ(sight, -Float(Tarvo_mf_StickAngleSmooth));
        const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
        bool any = true;
        if (move == 1112) {
            desired = Scale(d, -1.0f);
        } else if (move == 1110) {
            desired = TurnAboutZ(d, -kHalfPi);
        } else if (move == 1111) {
            desired = TurnAboutZ(d, kHalfPi);
        } else if (move == 1101 && action >= 598 && action <= 602) {
            desired = d;
        } else {
            any = false;
        }
        if (any) r = s = 2.0f * FrameTime();
    }
    Vec(Tarvo_mv_DesiredDir) = desired;
    MATH_tdst_Vector face = sight;
    if (!IsNull(desired)) {
        // Example with a 0.02 s frame, r 0.2 and s 0.08: at 1.0 rad off, the share gives 0.2,
        // which is taken; at 0.3 rad it gives only 0.06, so the step of 0.08 is used; at 0.05 rad
        // the sight lands on the desired direction. The smallest step makes the turn finish
        // instead of creeping up on its goal.
        const float full = AngleAboutZ(sight, desired);
        const MATH_tdst_Vector c = TurnAboutZ(sight, full * std::fmin(r, 1.0f));
        if (s <= 0.0f || AngleAboutZ(sight, c) >= s) {
            face = c;
        } else if (std::fabs(full) > s) {
            face = TurnAboutZ(sight, full < 0.0f ? -s : s);
        } else {
            face = desired;
        }
    }
    Vec(Tarvo_mv_FaceDir) = face;
    AI_EvalFunc_OBJSightBankingSet_C(me, &face, &kUp);
}

// Returns true when the hero has been handed to normal movement. With no target he leaves after
// four seconds of rest or as soon as he strafes unguarded; walking to an object or pressing button
// 1 ends the fight even with a target. Nothing happens within half a second of a weapon toggle.
bool Leave(OBJ_tdst_GameObject* me) {
    if (!Since(Tarvo_mf_WeaponToggleTime, 0.5f)) return false;
    OBJ_tdst_GameObject* target = Target();
    const int32_t move = Int(Tarvo_mi_MoveId);
    const bool idle_over = move == 1106 && Since(Tarvo_mf_GuardIdleStartTime, 4.0f);
    const bool put_away = PressedWithin(me, 1, 0.2f);
    if (!((!target && (idle_over || move == 1102)) || Int(Tarvo_mb_WalkToObject) || put_away)) return false;
    // An action with item flag 1 and without flag 2 must finish first. A press of button 1 counts
    // for only 0.2 s, so one made early in such an action is lost.
    if (Item(me, 1) && !Item(me, 2)) return false;
    if (put_away) {
        AI_EvalFunc_ACTSecondaryActionSet_C(me, 437);
        Int(Tarvo_mb_WeaponDrawn) = 0;
        // Stays 0 without a target or a director, so the companion is then told as well; only
        // engagements 2 and 3 hold the message back.
        int32_t engagement = 0;
        OBJ_tdst_GameObject* director = Loaded(g_refs.aul_Values[kRefDirector]);
        if (director && target) ActorDirector_fn_iGetActorEngagement(director, &engagement, target);
        if (engagement != 3 && engagement != 2) Tarvo_fn_SendMessageToCompanion(me, 341, nullptr);
    }
    int32_t within = 0;
    Tarvo_fn_bIsStickWithin(me, &within, kHalfPi, 0.25f);
    int32_t cls = 0;
    // If the stick test fails, the movement is chosen as for a stick at rest.
    Tarvo_fn_iGetMovementActionBasedOnJoy(me, &cls, within ? Float(Tarvo_mf_StickMagnitude) : 0.0f);
    Int(Tarvo_mi_MoveClass) = cls;
    Tarvo_fn_TransitionToMovement(me, cls, -2, 0, 0);
    // Both are cleared so that the next fight does not begin by facing an old opponent or object.
    SetTarget(nullptr);
    Ref(Tarvo_mo_StrikeObject) = 0u;
    return true;
}

}  // namespace

// Shares m between the two channels next to the angle. At alpha -3π/4 and m 0.8, channels 1 and 2
// get 0.4 each and channel 4 the remaining 0.2. At a quarter turn to either side both formulas
// give the side channel m, so there is no jump. alpha must lie within ±π and m within 0 to 1, or
// weights turn negative.
Tarvo_StrafeWeights Tarvo_FightStanceStrafeWeights(float alpha, float m) {
    Tarvo_StrafeWeights w{{0.0f, 0.0f, 0.0f, 0.0f}};
    const float a = std::fabs(alpha);
    if (alpha < -kHalfPi) {
        w.channel[1] = m * (1.0f - (a - kHalfPi) / kHalfPi);
        w.channel[0] = m * (a - kHalfPi) / kHalfPi;
    } else if (alpha <= 0.0f) {
        w.channel[1] = m * a / kHalfPi;
    } else if (alpha <= kHalfPi) {
        w.channel[2] = m * alpha / kHalfPi;
    } else {
        w.channel[2] = m * (1.0f - (alpha - kHalfPi) / kHalfPi);
        w.channel[0] = m * (alpha - kHalfPi) / kHalfPi;
    }
    w.channel[3] = 1.0f - m;
    return w;
}

int32_t Tarvo_trk_FightStance() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);

    Diagnostics(me);
    int32_t result = 0;
    // Loss of ground is not tested in the first 0.3 s of the stance.
    if (Since(Tarvo_mf_StanceEntryTime, 0.3f)) {
        Tarvo_fn_bCheckGroundLoss(me, &result, 1);
        if (result) return EndFrame();
    }
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    // Rewritten each frame the track gets this far, from the level speed alone; Leave replaces it
    // with a class chosen from the stick.
    Int(Tarvo_mi_MoveClass) = Length(Horizontal(speed)) > 1.0f ? 2 : 1;
    const int32_t current = Int(Tarvo_mi_CurrentAction);
    if (current != 465 && current != 466) {
        result = 0;
        Tarvo_fn_bCheckFeetEdge(me, &result, 0);
        if (result) return EndFrame();
    }
    if (Ref(Tarvo_mo_StrikeObject) && Since(Tarvo_mf_StrikeObjectTime, 0.5f)) Ref(Tarvo_mo_StrikeObject) = 0u;
    if (!Item(me, 16)) KeepTarget(me);

    // With no target the marker is not hidden but parked far outside the playing area.
    if (OBJ_tdst_GameObject* marker = Loaded(g_refs.aul_Values[kRefMarker])) {
        OBJ_tdst_GameObject* target = Target();
        const MATH_tdst_Vector at =
            target ? Add(Position(target), V(0.0f, 0.0f, 2.0f)) : V(100000.0f, 100000.0f, 100000.0f);
        AI_EvalFunc_OBJPosSet_C(marker, &at);
    }

    if (Int(Tarvo_mi_MoveId) == 1112 && BackDodge(me)) return EndFrame();

    result = 0;
    Tarvo_fn_bTryBlockAttack(me, &result);
    if (result) return EndFrame();

    if (Int(Tarvo_mi_MoveId) == 1131) {
        const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
        // The follow-up with button 2 opens at the second item of the action or, for 523 and 524,
        // at their end. The one with button 3 needs the second item in any case. Button 2 is
        // tested first, so it wins when both were pressed within the last half second.
        const bool first_over = ((action == 523 || action == 524) && LayerEnded(me)) || AI_EvalFunc_ACTCurrentItemGet_C(me) == 1;
        if (first_over && PressedWithin(me, 2, 0.5f)) {
            Int(Tarvo_mi_AttackSide) = 0;
            AI_EvalFunc_ACTActionSet_C(me, 462);
            Int(Tarvo_mi_MoveId) = 1132;
            return EndFrame();
        }
        if (Int(Tarvo_mb_SwordDrawAllowed) && AI_EvalFunc_ACTCurrentItemGet_C(me) == 1 && PressedWithin(me, 3, 0.5f)) {
            Int(Tarvo_mi_AttackSide) = 0;
            AI_EvalFunc_ACTActionSet_C(me, 463);
            Int(Tarvo_mi_MoveId) = 1132;
            return EndFrame();
        }
    }
    if (Item(me, 64) && Int(Tarvo_mi_HitStreak) == 0) AI_EvalFunc_ACTActionSet_C(me, 577);

    // There is no guard without a target; holding button 5 alone does nothing here.
    const bool guarding = Target() && Held(me, 5);
    Int(Tarvo_mb_Guarding) = guarding;
    if (guarding) Int(Tarvo_mb_AttackStillHeld) = 0;
    if (JustPressed(me, 3)) Int(Tarvo_mb_SecondaryAttack) = 0;
    if (!Held(me, 3)) Int(Tarvo_mb_AttackStillHeld) = 0;

    const int32_t secondary = AI_EvalFunc_ACTSecondaryActionGet_C(me);
    // During these two secondary actions attacks are selected even while guarding, but only 0.3 s
    // after the weapon toggle, and object interactions are not tried.
    if (secondary == 439 || secondary == 440) {
        if (Since(Tarvo_mf_WeaponToggleTime, 0.3f)) {
            result = 0;
            Tarvo_fn_bSelectAttack(me, &result, Float(Tarvo_mf_StickMagnitude), std::fabs(Float(Tarvo_mf_StickAngle)));
            if (result) return EndFrame();
        }
    } else {
        // Comes before the attack selection, since a press of button 3 would otherwise start an
        // attack where the hero could use an object.
        if (!Int(Tarvo_mb_ChainOpen) && !guarding && JustPressed(me, 3)) {
            result = 0;
            Tarvo_fn_bTryObjectInteraction(me, &result);
            if (result) {
                SetTarget(nullptr);
                return EndFrame();
            }
        }
        if (!guarding) {
            result = 0;
            Tarvo_fn_bSelectAttack(me, &result, Float(Tarvo_mf_StickMagnitude), std::fabs(Float(Tarvo_mf_StickAngle)));
            if (result) {
                Tarvo_fn_PlayAttachedRandomAction(me, 1, 0.5f);
                WeaponsOff(me);
                Float(Tarvo_mf_LastAttackTime) = Now();
                return EndFrame();
            }
        }
    }

    // An action with item flag 1 and without flag 2 holds the stance moves back until it ends.
    // Flag 32 is the exception: it lets the guard break into the action.
    if ((Item(me, 32) && guarding) || !Item(me, 1) || Item(me, 2) || LayerEnded(me)) {
        const bool guard_moves = guarding && Since(Tarvo_mf_WeaponToggleTime, 0.5f);
        if (Float(Tarvo_mf_StickMagnitude) > 0.25f) {
            Strafe(me, guard_moves);
        } else {
            Rest(me, guard_moves);
        }
        // Strafe and Rest stamp the reset time on entry, so for half a second after an attack the
        // combo can still go on from its last step; then -1 makes the next attack the first one
        // again.
        if (!Item(me, 2) && Since(Tarvo_mf_ComboResetTime, 0.5f)) Int(Tarvo_mi_ComboIndex) = -1;
    }

    const int32_t move = Int(Tarvo_mi_MoveId);
    if ((move == 1107 || move == 1103) && Int(Tarvo_mb_SwordDrawAllowed) && JustPressed(me, 4)) {
        const int32_t max = Int(Tarvo_mi_MaxTimeCharges);
        // Full power means both counters are at their top: with a maximum of 3, that is 3 charges
        // and 6 units. Anything less only plays the effect with other parameters, and the frame
        // goes on.
        if (Int(Tarvo_mi_TimeCharges) == max && Int(Tarvo_mi_TimeUnits) == 2 * max) {
            StartTimeStrike(me);
            return EndFrame();
        }
        const int32_t effect = AI_EvalFunc_GFXCreate2_C(me, 26);
        if (effect >= 0) {
            AI_EvalFunc_GFXIntParamSet_C(me, effect, 26100, 5);
            AI_EvalFunc_GFXIntParamSet_C(me, effect, 26101, 2);
        }
    }

    if (Int(Tarvo_mi_MoveId) == 1106) {
        // Slows the resting animation from 15 to 5 at 3 per second, which takes about 3.3 s, a
        // little less than the four seconds after which Leave may end the rest.
        const float v = Clamp(Float(Tarvo_mf_AnimControlValue) - 3.0f * FrameTime(), 5.0f, 15.0f);
        Float(Tarvo_mf_AnimControlValue) = v;
        AI_EvalFunc_ANILayerFrequencySet_C(me, 0, v);
    }

    Face(me);
    if (Leave(me)) return EndFrame();
    return AI_C_CodeCompiledEnd;
}
