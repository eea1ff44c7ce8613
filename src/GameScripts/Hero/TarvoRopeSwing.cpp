/*
 * Drives the hero's swing on a rope and his jump off it. The track runs its numbered steps in a
 * fixed order, and a step that takes over the frame returns before the later ones: a bounce in
 * progress comes first, then ending grab actions, the jump, the release, wall damping, a new
 * bounce, steering, and last the side and blend of the swing. Tarvo_mi_RopeSwingSide holds the
 * side as 1 or -1 and links these steps. Tarvo_mf_VaultStartTime serves as the bounce timer.
 */
#include "GameScripts/Hero/TarvoRopeSwing.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoGeometry.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_rope.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace tarvoedge;

namespace {

enum : int { kRefHold, kRefCount };
const AI_tdst_KeyRef kSwingRefs[kRefCount] = {
    {AI_REF_Function, Tarvo_C_Key_trk_Hold},
};
AI_tdst_RefCache<kRefCount> g_swing{kSwingRefs, {}};
uint32_t g_swing_stamp = 0xFFFFFFFFu;

const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kDown{0.0f, 0.0f, -1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
int32_t Current(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ACTCurrentActionGet_C(me); }
float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

MATH_tdst_Vector FlatSight(OBJ_tdst_GameObject* me) { return Normalised(Horizontal(Sight(me))); }

// The signed angle that turns `a` onto `b` about `axis`.
float AngleAbout(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, const MATH_tdst_Vector& axis) {
    const float s = Dot(Cross(a, b), axis), c = Dot(a, b);
    // Both terms are zero when either vector is null, and the angle is then taken as 0. Turning
    // (1, 0, 0) onto (0, 1, 0) about up gives s = 1, c = 0 and a quarter turn.
    if (s == 0.0f && c == 0.0f) return 0.0f;
    return std::atan2(s, c);
}

// From the grip on the rope to him, and the lean of that line off the
// vertical about his X axis.
MATH_tdst_Vector GripToHim(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* grip) {
    // Without a grip he counts as hanging straight down, which makes the lean 0.
    return grip ? Sub(Position(me), Position(grip)) : kDown;
}
float Lean(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* grip) {
    return AngleAbout(Normalised(GripToHim(me, grip)), kDown, AxisX(me));
}

int32_t JumpOff(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* rope, OBJ_tdst_GameObject* grip) {
    int32_t& sound = Int(Tarvo_mi_RopeSoundHandle);
    // -2 marks that no sound is playing, so the handle is reset to it after the stop.
    if (sound != -2) RUXA_StopSound(sound, 0.0f);
    sound = -2;
    AI_EvalFunc_OBJFatherDetach_C(me);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 2);
    // Length and reach are taken before the rope is restarted and the jump transition runs, as
    // both calls may change what is measured.
    const float length = AI_EvalFunc_MDFRope2DLengthGet_C(rope);
    const float reach = Length(GripToHim(me, grip));
    AI_EvalFunc_MDFRope2DRestart_C(rope);
    AI_EvalFunc_MDFRope2DMotionReset_C(rope);
    Tarvo_fn_TransitionToJump(me, 268, 0, 0, -2, 0, 0, 0);
    // A rope of no length would divide by zero: its reach counts as full.
    const float along = length > 0.0f ? Clamp(6.0f * reach / (0.66f * length), 2.5f, 6.0f) : 6.0f;
    // A rope of 10 with a reach of 3.3 gives 6 * 3.3 / 6.6 = 3, and a swing factor of 0.8 makes
    // the jump 2.4 long. Factors above 1 count as 1.
    const float f = std::fmin(AI_EvalFunc_MDFRope2DFactorGet_C(rope), 1.0f) * along;
    MATH_tdst_Vector target{};
    Tarvo_fn_vFindRopeJumpTarget(me, &target, f);
    // With no edge to jump to, he lands that distance straight ahead.
    if (IsNull(target)) target = Add(Position(me), Scale(FlatSight(me), f));
    AI_EvalFunc_DYNJumpCompute_C(me, &target, 1.5f);
    return EndFrame();
}

// 7: near a wall across the swing the turn slows down.
void Damp(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* rope, OBJ_tdst_GameObject* grip) {
    // Set back to full on each call, so the slowdown lasts only as long as a wall is found near.
    AI_EvalFunc_MDFRope2DSwingFactorSet_C(rope, 1.0f);
    if (!AI_EvalFunc_MDFRope2DFlag10Get_C(rope)) return;
    // The sign of the rope's value picks the side the ray looks to. A value of 0 makes the ray
    // null, and the test ends there.
    const MATH_tdst_Vector v = Scale(kUp, Sign(AI_EvalFunc_MDFRope2DValueGet_C(rope)));
    MATH_tdst_Vector h = Normalised(Horizontal(GripToHim(me, grip)));
    if (IsNull(h)) h = FlatSight(me);
    const MATH_tdst_Vector ray = Scale(Cross(v, h), 3.0f);
    if (IsNull(ray)) return;
    const MATH_tdst_Vector from = Position(me);
    if (!AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1)) return;
    MATH_tdst_Vector hit{};
    AI_EvalFunc_COLRayHitPointGet_C(me, &hit);
    // Maps a wall distance of 1 to 3 onto 0 to 1: at 2 the swing factor is 0.5, and at 1 or nearer
    // it is 0.
    const float m = Clamp((Clamp(Length(Sub(hit, from)), 1.0f, 3.0f) - 1.0f) / 2.0f, 0.0f, 1.0f);
    if (m < 1.0f) AI_EvalFunc_MDFRope2DSwingFactorSet_C(rope, m);
}

// 8: something in the way on the side he swings to; he, the rope and its
// grip are no obstacle.
bool Bounce(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* rope, OBJ_tdst_GameObject* grip, float lean) {
    const int32_t side = Int(Tarvo_mi_RopeSwingSide);
    // He must lean to the side he is swinging to. On the way back from that side, an obstacle
    // there is ignored.
    if (!((lean > 0.0f && side == 1) || (lean < 0.0f && side == -1))) return false;
    const MATH_tdst_Vector centre = Add(Add(Position(me), Scale(FlatSight(me), 0.2f * float(side))), Scale(kUp, 0.2f));
    uint32_t found[10] = {};
    const int32_t n = AI_EvalFunc_COLObjectsSearch_C(me, found, &centre, 0.5f, -1, 0, 0, 2, 10);
    bool blocked = false;
    // The count is checked against the array size as well, and the first foreign object ends the
    // search.
    for (int32_t i = 0; i < n && i < 10 && !blocked; ++i) {
        const uint32_t o = found[i];
        blocked = o && o != plat::ToEngineAddress(me) && o != plat::ToEngineAddress(rope) &&
                  o != plat::ToEngineAddress(grip);
    }
    if (!blocked) return false;
    AI_EvalFunc_MDFRope2DPhaseSnap_C(rope, 1);
    if (lean > 0.0f)
        AI_EvalFunc_ACTActionSetWithTransition_C(me, int32_t(262u | 0x80000000u), 269, 15, 80);
    else
        AI_EvalFunc_ACTActionSetWithTransition_C(me, int32_t(261u | 0x80000000u), 270, 15, 80);
    // Starts the wait that step 2 of the track ends after 0.4 seconds.
    Float(Tarvo_mf_VaultStartTime) = Now();
    Int(Tarvo_mb_RopeBounce) = 1;
    return true;
}

// 9: the stick well off his facing picks the swing's plane among the four
// world directions, the one the stick points into.
bool Steer(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* rope) {
    if (!(Float(Tarvo_mf_StickMagnitude) > 0.25f) || AI_EvalFunc_MDFRope2DFlag10Get_C(rope) ||
        !(std::fabs(Float(Tarvo_mf_StickAngle)) > kPi / 4.0f))
        return false;
    const MATH_tdst_Vector raw = Vec(Tarvo_mv_StickRaw);
    MATH_tdst_Vector w = raw;
    if (OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWCameraGet_C(0)) w = ToWorld(camera, raw);
    w = Horizontal(w);
    const float b = AngleAboutZ(w, V(0.0f, -1.0f, 0.0f));
    // Positive Y is the default and takes what the three tests leave, exact diagonals included. An
    // angle b of 1.2 (about 69 degrees) gives negative X, and one of 3 gives positive Y.
    MATH_tdst_Vector q{0.0f, 1.0f, 0.0f};
    if (std::fabs(b) < kPi / 4.0f)
        q = V(0.0f, -1.0f, 0.0f);
    else if (b > kPi / 4.0f && b < 3.0f * kPi / 4.0f)
        q = V(-1.0f, 0.0f, 0.0f);
    else if (b < -kPi / 4.0f && b > -3.0f * kPi / 4.0f)
        q = V(1.0f, 0.0f, 0.0f);
    // Only a direction more than about 135 degrees from his facing needs the turn action.
    // GrabActions later moves on from 265 to a swing action.
    if (Dot(FlatSight(me), q) < -0.707f) AI_EvalFunc_ACTActionSet_C(me, 265);
    Vec(Tarvo_mv_PoleGrabDir) = q;
    AI_EvalFunc_MDFRope2DPointSet_C(rope, &q, 2.0f, 0.4f);
    return true;
}

// 3: the grab and turn actions hand over when they end.
bool GrabActions(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* rope, OBJ_tdst_GameObject* grip) {
    if (!ItemFlag(me, 1) || !LayerEnded(me)) return false;
    const int32_t action = Current(me);
    if (action == 266) {
        AI_EvalFunc_ACTActionSet_C(me, 267);
        // The limit is counted in eighths of a full turn, and the reach ratio scales it. A limit
        // of pi / 2 gives 2, so with d = 0.6 the two values passed are 3 * 2 = 6 and 0.45 * 2 =
        // 0.9.
        const float limit = AI_EvalFunc_MDFRope2DSpeedLimitGet_C(rope) / (kPi / 4.0f);
        float d = 0.0f;
        Tarvo_fn_fGetRopeReachRatio(me, &d, grip);
        AI_EvalFunc_MDFRope2DSwingSet_C(rope, -1, Clamp(5.0f * d, 2.0f, 5.0f) * limit, 0.0f,
                                        Clamp(0.75f * d, 0.4f, 0.75f) * limit);
        Int(Tarvo_mi_RopeSwingSide) = -1;
        Float(Tarvo_mf_VaultStartTime) = Now();
        return true;
    }
    if (action == 265 || action == 264) {
        const int32_t next = Int(Tarvo_mi_RopeSwingSide) == 1 ? 262 : 261;
        AI_EvalFunc_ACTActionSetWithTransition_C(me, next, next, 20, 16);
        return true;
    }
    return false;
}

}  // namespace

// The result is null from the start, so each early return leaves null, which JumpOff reads as no
// edge found.
void Tarvo_fn_vFindRopeJumpTarget(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out, float distance) {
    *out = kNull;
    if (!hero) return;
    const MATH_tdst_Vector pos = Position(hero);
    const MATH_tdst_Vector sight = FlatSight(hero);
    // The box of the script query over two axes: centred 5 below him,
    // reaching `distance` along his sight either way, 9 up and down and 1
    // to each side. The script function itself tests a window crossing, so
    // the box goes to the engine's box query.
    const float reach = std::fabs(distance);
    if (IsNull(sight) || !(reach > 0.0f)) return;
    INT_tdst_OrientedBox box{};
    box.st_Center = Sub(pos, V(0.0f, 0.0f, 5.0f));
    box.st_Axis1 = sight;
    box.st_Axis2 = kUp;
    box.st_Axis3 = Cross(sight, kUp);
    box.st_HalfExtents = V(reach, 9.0f, 1.0f);
    if (!COL_QueryLineEventsB(0, hero, &box)) return;
    const Hit edge = Nearest(0, pos, 0x9040F);
    if (!edge.Valid()) return;
    const int32_t value = edge.Value();
    if (value & 5) return;
    // A two-sided edge is turned to face him; any other must already face against his sight. The
    // target lies 2 below the edge's closest point and 0.3 out: (0, 10, 5) with direction (0, -1,
    // 0) gives (0, 9.7, 3).
    MATH_tdst_Vector d = edge.Direction();
    if ((value & kTwoSided) && Dot(d, sight) > 0.0f) d = Neg(d);
    if (!(Dot(d, sight) < 0.0f)) return;
    *out = Add(Sub(edge.ClosestTo(pos), V(0.0f, 0.0f, 2.0f)), Scale(d, 0.3f));
}

int32_t Tarvo_trk_RopeSwing() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_swing, g_swing_stamp);
    OBJ_tdst_GameObject* rope = AI_pst_LiveObject(Ref(Tarvo_mo_RopeObject));
    OBJ_tdst_GameObject* grip = AI_pst_LiveObject(Ref(Tarvo_mo_HeldObject));
    // 1.
    const float speed = AI_EvalFunc_MDFRope2DSpeedGet_C(rope);
    const int32_t s = int32_t(Sign(speed));
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
    // Holds the time the backward swing began, or -1 while the rope is not moving backwards. It is
    // set only once per back swing, so step 4 can measure from its start.
    float& back = Float(Tarvo_mf_RopeBackSwingTime);
    if (s != -1)
        back = -1.0f;
    else if (back < 0.0f)
        back = Now();
    // 2. A bounce only waits, then the swing goes the other way.
    if (Int(Tarvo_mb_RopeBounce)) {
        // Until 0.4 seconds have passed no later step runs, so he can neither jump nor let go
        // during a bounce.
        if (Now() - Float(Tarvo_mf_VaultStartTime) > 0.4f) {
            AI_EvalFunc_MDFRope2DPhaseSnap_C(rope, 0);
            Int(Tarvo_mi_RopeSwingSide) = -Int(Tarvo_mi_RopeSwingSide);
            Float(Tarvo_mf_VaultStartTime) = -1.0f;
            Int(Tarvo_mb_RopeBounce) = 0;
        }
        return AI_C_CodeCompiledEnd;
    }
    // 3.
    if (GrabActions(me, rope, grip)) return EndFrame();
    // 4.
    const bool turning = AI_EvalFunc_MDFRope2DFlag10Get_C(rope) != 0;
    // The jump is open during the forward swing and for the first 0.5 seconds of the back swing. A
    // press with a negative lean does nothing and ends the frame.
    if (!turning && tarvobuttons::JustPressed(me, 0) && (s == 1 || (back >= 0.0f && Now() - back < 0.5f))) {
        if (Lean(me, grip) < 0.0f) return AI_C_CodeCompiledEnd;
        return JumpOff(me, rope, grip);
    }
    // 5.
    if (!Int(Tarvo_mb_RopeActive)) return AI_C_CodeCompiledEnd;
    if (ItemFlag(me, 1) && !LayerEnded(me)) return AI_C_CodeCompiledEnd;
    // 6.
    if (!tarvobuttons::Held(me, 5) && !turning &&
        Now() - Float(Tarvo_mf_RopeGrabTime) >= Float(Tarvo_mf_RopeMinHold)) {
        // Letting go of button 5 counts only after the minimum hold time and never during a turn.
        // Clearing Tarvo_mb_RopeActive keeps step 5 from letting the later steps run.
        AI_EvalFunc_MDFRope2DRestart_C(rope);
        AI_EvalFunc_ACTActionSetWithTransition_C(me, 253, 253, 15, 16);
        if (AI_Function* hold = ModelFunction(g_swing.aul_Values[kRefHold])) AI_EvalFunc_AITrackCurChange_C(hold);
        Int(Tarvo_mb_RopeActive) = 0;
        return EndFrame();
    }
    // 7.
    Damp(me, rope, grip);
    // 8.
    if (Bounce(me, rope, grip, Lean(me, grip))) return EndFrame();
    // 9.
    if (Steer(me, rope)) return AI_C_CodeCompiledEnd;
    // 10.
    bool changed = false;
    // Below 0.2 the old side stands, so a rope almost at rest does not flip the action back and
    // forth.
    if (std::fabs(speed) > 0.2f) {
        int32_t& side = Int(Tarvo_mi_RopeSwingSide);
        const int32_t now_side = speed > 0.0f ? 1 : -1;
        if (now_side != side) {
            side = now_side;
            changed = true;
            AI_EvalFunc_ACTActionSet_C(me, side == 1 ? 261 : 262);
        }
    }
    // 11.
    if (AI_EvalFunc_ANIIsMultiBlend_C(me)) {
        AI_EvalFunc_ANIBlendReset_C(me);
        // The sign of the ratio picks the channel and its size the weight: -0.4 puts 0.4 on
        // channel 2.
        const float r = AI_EvalFunc_MDFRope2DSpeedRatioGet_C(rope);
        if (r >= 0.0f)
            AI_EvalFunc_ANIBlendWeightSet_C(me, 1, r);
        else
            AI_EvalFunc_ANIBlendWeightSet_C(me, 2, -r);
        AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
        if (changed || !(std::fabs(speed) > 0.2f)) AI_EvalFunc_ANIPoseRefresh_C(me);
    }
    return AI_C_CodeCompiledEnd;
}
