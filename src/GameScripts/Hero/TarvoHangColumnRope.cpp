/*
 * Each frame the hold is rebuilt from scratch: Probe finds the nearest pole or rope in collision
 * query 0, Snap places the hero against it and sets his speed, and Attach ties him to a rope or
 * sets the look offset. The entry function then runs a ladder of tests in which the first match
 * ends the frame: pending rope launch, ground, a column giving way, jump, sword, letting go, and
 * last Climb. Climb and AtTop read query 0 again through EndAlong, so Probe has to run before them
 * in the same frame. Rope, held object, swing direction and loop sound live in the hero's
 * variables, which the exits clear or fill for the track that follows.
 */
#include "GameScripts/Hero/TarvoHangColumnRope.h"

#include <cmath>
#include <cstdlib>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoGeometry.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_rope.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "GameScripts/Hero/TarvoAirUpdate.h"

using namespace tarvoedge;

namespace {

enum : int { kRefLoopSound, kRefMarker, kRefStandOn, kRefRopeSwing, kRefArmed, kRefJumpTurn, kRefCount };
// The rows stand in the order of the enum above, because the cached values are indexed by those
// names. A row added or moved in one place has to be added or moved in the other.
const AI_tdst_KeyRef kHoldRefs[kRefCount] = {
    {AI_REF_SoundEvent, 0xF00300FCu},
    {AI_REF_GameObject, 0xBB0000DAu},
    {AI_REF_Model, 0x33000A8Du},
    {AI_REF_Function, Tarvo_C_Key_trk_RopeSwing},
    {AI_REF_Function, Tarvo_C_Key_trk_HangArmed},
    {AI_REF_Function, Tarvo_C_Key_trk_ColumnJumpTurn},
};
AI_tdst_RefCache<kRefCount> g_hold{kHoldRefs, {}};
uint32_t g_hold_stamp = 0xFFFFFFFFu;
// Frames of sliding on a rope, for the sway it gets every 11th.
uint32_t g_sway_frames = 0;

constexpr int32_t kGroundReport = 0x40;
// Three line bits are accepted: 0x10, 0x20 and 0x40. Probe splits them by the rope bit alone, so a
// hit carrying just 0x10 is handled as a pole.
constexpr int32_t kElements = 0x70;
constexpr int32_t kPole = 32, kRope = 64;
// Units a second along the element of the climbing actions: root motion
// alone does not carry him here, so the track sets his pace.
constexpr float kClimbPace = 1.5f, kSlidePace = 3.0f;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kDown{0.0f, 0.0f, -1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
int32_t Current(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ACTCurrentActionGet_C(me); }
// A transition plays while item flag 1 is set and its layer runs.
bool Transition(OBJ_tdst_GameObject* me) { return ItemFlag(me, 1) && !LayerEnded(me); }
bool Turning(OBJ_tdst_GameObject* me) {
    const int32_t a = Current(me);
    return (a == Int(Tarvo_mi_ActTurnRight) || a == Int(Tarvo_mi_ActTurnLeft)) && !LayerEnded(me);
}
// The current action is compared first, so a caller may ask for the same action every frame
// without setting it again.
void Set(OBJ_tdst_GameObject* me, int32_t action) {
    if (Current(me) != action) AI_EvalFunc_ACTActionSet_C(me, action);
}

void StopLoop(float fade = 0.0f) {
    // The value -2 stands for no loop playing. StopLoop and StartLoop both test it, so either may
    // be called repeatedly: a second start does not layer another loop over the first, and a stop
    // without a loop does nothing.
    int32_t& loop = Int(Tarvo_mi_ClimbLoopSound);
    if (loop != -2) RUXA_StopSound(loop, fade);
    loop = -2;
}
void StartLoop(OBJ_tdst_GameObject* me) {
    int32_t& loop = Int(Tarvo_mi_ClimbLoopSound);
    if (loop == -2) loop = AI_EvalFunc_SNDEventPlay_C(me, 2, g_hold.aul_Values[kRefLoopSound]);
}
void Idle(OBJ_tdst_GameObject* me) {
    StopLoop();
    Set(me, Int(Tarvo_mi_ActHangIdle));
}

// The element he holds this frame.
struct Element {
    Hit hit;
    int32_t kind = -1;  // 32 pole, 64 rope, -1 none found
    MATH_tdst_Vector e0{}, e1{}, d{}, k{};
    float radius = 0.0f;
};

// The sphere is centred one unit up his own axis, which is the same point as the c passed in by
// the caller. On a miss the returned kind stays -1 and the other fields keep their defaults, so
// callers test kind before they use anything else.
Element Probe(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& c) {
    Element e;
    AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &kUp, 2.0f);
    e.hit = Nearest(0, c, kElements);
    if (!e.hit.Valid()) {
        AI_DiagError("Tarvo : no column or rope near the hold");
        return e;
    }
    e.kind = (e.hit.Value() & kRope) ? kRope : kPole;
    // Orienting the hit upwards before its ends are read makes e0 the lower end and e1 the upper
    // one, so d points up the element. Pace relies on this: a positive pace climbs and a negative
    // one slides.
    AI_EvalFunc_COLQueryHitOrient_C(0, e.hit.i, &kUp);
    e.e0 = e.hit.End(0);
    e.e1 = e.hit.End(1);
    e.d = Normalised(Sub(e.e1, e.e0));
    // An element of no length has no direction of its own, so it is treated as vertical; Snap
    // needs a usable d for its projections.
    if (IsNull(e.d)) e.d = kUp;
    e.k = e.hit.ClosestTo(c);
    e.radius = AI_EvalFunc_COLQueryRadiusGet_C(0, e.hit.i);
    // This is a report and no rejection: a pole with an odd radius is still held, at the distance
    // its radius gives.
    if (e.kind == kPole && (e.radius < 0.1f || e.radius > 0.4f)) AI_DiagError("Tarvo : column radius out of range");
    return e;
}

// The hold's pace along the element for the current action, less the
// frame's pull so that his hands hold him.
void Pace(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& d) {
    const int32_t a = Current(me);
    float along = 0.0f;
    if (a == Int(Tarvo_mi_ActClimbUp)) along = kClimbPace;
    if (a == Int(Tarvo_mi_ActSlideDown)) along = -kSlidePace;
    MATH_tdst_Vector pull{};
    AI_EvalFunc_DYNGravityGet_C(me, &pull);
    // Half a frame of pull is taken off in advance. With a pull of (0, 0, -9.8) and a frame of
    // 1/60 s, the speed gains about 0.08 upwards. The whole vector is replaced, so no sideways
    // speed survives a frame on the element.
    const MATH_tdst_Vector speed = Sub(Scale(d, along), Scale(pull, 0.5f * FrameTime()));
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
}

void Snap(OBJ_tdst_GameObject* me, const Element& e) {
    const MATH_tdst_Vector z = ToWorld(me, kUp);
    // T: from the element towards him, square to it, taken from his sight
    // so that turning round the element turns T with him.
    const MATH_tdst_Vector sight = Sight(me);
    // Removing the part of his sight that runs along d leaves the direction square to the element,
    // and the sign is then flipped. On a vertical pole with sight (0, 1, 0), t is (0, -1, 0): he
    // stands behind the pole as he looks at it.
    MATH_tdst_Vector t = Normalised(Neg(Sub(sight, Scale(e.d, Dot(sight, e.d)))));
    // Looking straight along the element leaves nothing after the projection, so his side is taken
    // from where he stands. If he is also exactly on the axis, the frame goes by without placing
    // him or setting his speed.
    if (IsNull(t)) t = Normalised(Horizontal(Sub(Position(me), e.k)));
    if (IsNull(t)) return;
    // Glued to the element's line at his own height: near an end the
    // segment's closest point would drag him down to it, and the top test
    // decides where he stops.
    const MATH_tdst_Vector c = Add(Position(me), z);
    const MATH_tdst_Vector on_line = Add(e.e0, Scale(e.d, Dot(Sub(c, e.e0), e.d)));
    // His chest ends up half a unit outside the element's surface. For a pole of radius 0.2 that
    // is 0.7 from its axis, the same distance AtTop later adds back along his sight to reach the
    // axis.
    const MATH_tdst_Vector q = Add(on_line, Scale(t, e.radius + 0.5f));
    if (e.kind == kPole && Int(Tarvo_mi_ColumnSurface) == 0) Int(Tarvo_mi_ColumnSurface) = 1;
    PlaceMarker(g_hold.aul_Values[kRefMarker], e.k);
    if (e.kind == kRope) {
        // Climb turns the swing direction by the full quarter as soon as a turn starts. Applying
        // it here while the turn plays would put him at the final facing on the next frame, so his
        // sight is left alone until the turn is over.
        if (!Turning(me)) {
            MATH_tdst_Vector facing = Normalised(Vec(Tarvo_mv_RopeSwingDir));
            if (!IsNull(facing)) AI_EvalFunc_OBJBankingSightSet_C(me, &e.d, &facing);
        }
    } else {
        const MATH_tdst_Vector facing = Neg(t);
        AI_EvalFunc_OBJBankingSightSet_C(me, &e.d, &facing);
    }
    // The point q is meant for his chest, one unit up his axis, so that unit comes off again to
    // get the position of his origin.
    const MATH_tdst_Vector at = Sub(q, z);
    AI_EvalFunc_OBJPosSet_C(me, &at);
    Pace(me, e.d);
}

void Attach(OBJ_tdst_GameObject* me, const Element& e) {
    OBJ_tdst_GameObject* object = e.hit.Owner();
    if (e.kind != kRope || !object) {
        const MATH_tdst_Vector look = Sub(e.k, kUp);
        Tarvo_fn_SetLookOffset(me, &look);
        return;
    }
    uint32_t& rope = Ref(Tarvo_mo_Rope);
    // The swing direction is handed to the rope when it differs from the one held last frame. The
    // comparison therefore has to come before the reference is overwritten on the next line; later
    // changes of direction on the same rope are passed on by Climb.
    if (rope != plat::ToEngineAddress(object)) AI_EvalFunc_MDFRope2DDataSet_C(object, &Vec(Tarvo_mv_RopeSwingDir));
    rope = plat::ToEngineAddress(object);
    if (AI_EvalFunc_OBJFatherGetFast_C(me) != object) {
        AI_EvalFunc_OBJFatherDetach_C(me);
        AI_EvalFunc_OBJFatherSet_C(me, object);
    }
}

// The swing takes over: its start time and impulse are what the swing
// track reads.
int32_t StartSwing(OBJ_tdst_GameObject* me, int32_t action, float impulse) {
    // The launch request is used up here, otherwise the entry function would start the swing again
    // the next time this track runs.
    Int(Tarvo_mi_RopeLaunch) = 0;
    Float(Tarvo_mf_RopeGrabTime) = Now();
    Float(Tarvo_mf_RopeMinHold) = impulse;
    Int(Tarvo_mb_RopeActive) = 1;
    AI_EvalFunc_ACTActionSet_C(me, action);
    if (AI_Function* swing = ModelFunction(g_hold.aul_Values[kRefRopeSwing])) AI_EvalFunc_AITrackCurChange_C(swing);
    return EndFrame();
}

int32_t Launch(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* rope = AI_pst_LiveObject(Ref(Tarvo_mo_Rope));
    if (rope) {
        // The rope's speed limit is taken relative to an eighth of a turn, so a limit of pi/4
        // gives a ratio of 1. The swing coefficient is scaled and clamped below: 0.8 gives 0.6,
        // while 0.2 gives 0.15 and is raised to 0.4. Without a live rope the impulse is skipped,
        // yet the swing track still takes over.
        const float ratio = AI_EvalFunc_MDFRope2DSpeedLimitGet_C(rope) / (kPi / 4.0f);
        float coefficient = 0.0f;
        Tarvo_fn_fGetRopeSwingCoef(me, &coefficient, AI_pst_LiveObject(Ref(Tarvo_mo_HeldObject)));
        const float amplitude = Clamp(coefficient * 0.75f, 0.4f, 0.75f);
        AI_EvalFunc_MDFRope2DSwingSet_C(rope, 1, amplitude * ratio, 0.0f, 0.0f);
    }
    return StartSwing(me, 264, 2.0f);
}

void LeaveRope(OBJ_tdst_GameObject* me) {
    // The rope is found through Tarvo_mo_Rope, so callers clear that reference after this call and
    // not before it.
    if (OBJ_tdst_GameObject* rope = AI_pst_LiveObject(Ref(Tarvo_mo_Rope))) {
        AI_EvalFunc_MDFRope2DRestart_C(rope);
        AI_EvalFunc_MDFRope2DMotionReset_C(rope);
    }
    AI_EvalFunc_OBJFatherDetach_C(me);
}

bool OnStandOnObject(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* under = AI_EvalFunc_COLReportOtherObjectGet_C(me, kGroundReport);
    // Contact with an object of this one model does not count as landing: the entry function keeps
    // him hanging there. Flag 32 is tested before the model is compared.
    return under && AI_EvalFunc_OBJIdentityFlagsTest_C(under, 32) && ModelIs(under, g_hold.aul_Values[kRefStandOn]);
}

int32_t Land(OBJ_tdst_GameObject* me, int32_t kind) {
    StopLoop();
    if (kind == kRope) {
        // The rope keeps its segment as the one he held last.
        LeaveRope(me);
    } else {
        // A kind of -1, ground reached with no element found, takes this path together with the
        // pole.
        AI_EvalFunc_OBJFatherDetach_C(me);
        Tarvo_fn_StartZdeBlend(me, &kNull, 0.2f);
    }
    Ref(Tarvo_mo_Rope) = 0;
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 2);
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    const int32_t landing = speed.z > 8.0f ? Int(Tarvo_mi_ActLandHard) : Int(Tarvo_mi_ActLandSoft);
    int32_t slide = 0;
    Tarvo_fn_bIsOnSlideSurface(me, &slide);
    if (slide) {
        Tarvo_fn_TransitionToAir(me, landing, 0, 0, -2, 0, 0, 0);
    } else {
        Tarvo_fn_TransitionToMovement(me, 0, landing, 80, 4);
        // On a pole he faces the element, so the reversed sight points away from it. The slide
        // case above goes to the air transition with the same landing action and leaves the
        // pending sight alone.
        Vec(Tarvo_mv_PendingSight) = Neg(Sight(me));
    }
    Tarvo_fn_SetFootIKMode(me, 1, -1.0f, 0.0f);
    return EndFrame();
}

int32_t JumpOff(OBJ_tdst_GameObject* me, const Element& e) {
    StopLoop();
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 2);
    MATH_tdst_Vector jump = Normalised(Horizontal(Sight(me)));
    // A rope needs no aimed turn: he leaves it straight into the air with action 259. The rest of
    // the method is for poles, where he first turns round the column towards the jump direction.
    if (e.kind == kRope) {
        LeaveRope(me);
        Ref(Tarvo_mo_Rope) = 0;
        Tarvo_fn_TransitionToAir(me, 259, 0, 0, -2, 0, 0, 0);
        return EndFrame();
    }
    Tarvo_fn_StartZdeBlend(me, &kNull, 0.2f);
    OBJ_tdst_GameObject* column = AI_pst_LiveObject(Ref(Tarvo_mo_HeldObject));
    MATH_tdst_Vector from = jump;
    // The side is chosen from the reverse of the stick, or from his level sight when the stick is
    // within 0.25. The held column, if it is still alive, then snaps that to one of its sides; a
    // null result keeps his sight as the jump direction.
    if (Float(Tarvo_mf_StickMagnitude) > 0.25f) {
        Tarvo_fn_vGetStickWorldDirection(me, &from);
        from = Neg(from);
    }
    MATH_tdst_Vector snapped = from;
    if (column) Tarvo_fn_vSnapToObjectSide(me, &snapped, column, &from);
    if (!IsNull(snapped)) jump = Normalised(Horizontal(snapped));
    Ref(Tarvo_mo_Rope) = 0;
    const MATH_tdst_Vector sight = Normalised(Horizontal(Sight(me)));
    // The share of the half turn that is not needed: 1 when he already faces the jump, 0 when it
    // lies behind him. At a right angle d is 0.5, so a 40 frame action starts at frame 20 and the
    // turn lasts half the item. At 45 degrees d is 0.75, the start is still capped at frame 20 and
    // the turn takes a quarter of the item.
    const float d = Clamp(1.0f - std::fabs(AngleAboutZ(sight, jump)) / kPi, 0.0f, 1.0f);
    Tarvo_fn_SetActionAndTrack(me, ModelFunction(g_hold.aul_Values[kRefJumpTurn]), 249, 4, 1043);
    const float frames = float(AI_EvalFunc_ANIFrameCountGet_C(me, 0));
    AI_EvalFunc_ANIFrameSet_C(me, 0, frames * std::fmin(d, 0.5f), 1);
    const MATH_tdst_Vector pos = Position(me);
    Float(Tarvo_mf_MoveStartTime) = Now();
    Elem<float>(Tarvo_maf_TurnDurations_Data, 0) = (1.0f - d) * AI_EvalFunc_ACTItemDurationGet_C(me, 249, 0);
    Vec(Tarvo_mv_TurnStartSight) = sight;
    Elem<MATH_tdst_Vector>(Tarvo_mv_TurnTargetSight_Data, 0) = jump;
    // The pivot is the closest point on the pole's axis, moved to his own height so that the turn
    // stays level.
    Vec(Tarvo_mv_TurnPivot) = V(e.k.x, e.k.y, pos.z);
    Vec(Tarvo_mv_TakeOffPos) = pos;
    Ref(Tarvo_mo_HeldObject) = 0;
    Tarvo_SetupZde(me, 0);
    return EndFrame();
}

int32_t LetGo(OBJ_tdst_GameObject* me) {
    Tarvo_fn_ReleaseFromColumn(me, -2);
    return EndFrame();
}

// The end of the element along `sense` (end 1 once the hit is oriented
// that way); false when another element carries on from it.
bool EndAlong(const Element& e, const MATH_tdst_Vector& sense, MATH_tdst_Vector* end) {
    // This turns the stored hit inside query 0 as a side effect. The ends and direction in Element
    // were copied by Probe and do not change. The end is written even when the result is false.
    AI_EvalFunc_COLQueryHitOrient_C(0, e.hit.i, &sense);
    *end = e.hit.End(1);
    return AI_EvalFunc_COLQueryNextHitDirFind_C(0, e.hit.i, 1, kElements, &sense, 0) < 0;
}

// 10.1: at the top of the element he stops; close to it he is pinned just
// below it.
bool AtTop(OBJ_tdst_GameObject* me, const Element& e) {
    MATH_tdst_Vector hand = Add(Position(me), Scale(ToWorld(me, kUp), 0.5f));
    // Snap keeps his chest radius + 0.5 from a pole's axis, so this step along his sight brings
    // the hand point onto the axis, where the gap to the top can be measured.
    if (e.kind == kPole) hand = Add(hand, Scale(Sight(me), e.radius + 0.5f));
    MATH_tdst_Vector top{};
    if (!EndAlong(e, kUp, &top)) return false;
    const float gap = Length(Sub(top, hand));
    if (!(gap <= 0.5f)) return false;
    Idle(me);
    // Between 0.4 and 0.5 he just idles; closer than that he is moved so that the hand point sits
    // 0.05 under the end. With the top at height 5 the hand goes to 4.95, and the next frame finds
    // a gap of 0.05 and holds him there.
    if (gap < 0.4f) {
        const MATH_tdst_Vector shift = Sub(Sub(top, V(0.0f, 0.0f, 0.05f)), hand);
        const MATH_tdst_Vector at = Add(Position(me), shift);
        AI_EvalFunc_OBJPosSet_C(me, &at);
        Stop(me);
        AI_EvalFunc_ANILayerModeSet_C(me, 0, 3);
    }
    return true;
}

void SlideBlend(OBJ_tdst_GameObject* me, float w) {
    if (!AI_EvalFunc_ANIBlendChannelIsSet_C(me, 1)) return;
    AI_EvalFunc_ANIBlendWeightSet_C(me, 1, w);
}

int32_t Climb(OBJ_tdst_GameObject* me, const Element& e) {
    const MATH_tdst_Vector stick = Vec(Tarvo_mv_StickLocal);
    const float magnitude = Float(Tarvo_mf_StickMagnitude);
    OBJ_tdst_GameObject* rope = AI_pst_LiveObject(Ref(Tarvo_mo_Rope));
    // 10.9: a turn plays to its end.
    if (Turning(me)) {
        // While he turns, stick down already feeds the slide blend, so -0.6 gives a weight of 0.6.
        // The weight is 0 when the last lower end is within 1.1 of his chest, where Climb would
        // not let him slide. Every other input waits until the turn has ended.
        if (stick.y < 0.0f) {
            MATH_tdst_Vector end{};
            const bool stops = EndAlong(e, kDown, &end) && Length(Sub(end, Add(Position(me), kUp))) < 1.1f;
            AI_EvalFunc_ANIBlendReset_C(me);
            AI_EvalFunc_ANIBlendWeightSet_C(me, 1, stops ? 0.0f : Clamp(-stick.y, 0.0f, 1.0f));
            AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
        }
        return AI_C_CodeCompiledEnd;
    }
    // 10.8: a rope swinging away from his hands.
    if (e.kind == kRope && !(rope && AI_EvalFunc_MDFRope2DSegmentNearTest_C(rope, 0.1f))) {
        Set(me, Int(Tarvo_mi_ActHangIdle));
        return AI_C_CodeCompiledEnd;
    }
    const bool top = AtTop(me, e);
    // 10.2.
    if (!top && stick.y > 0.25f && !Transition(me)) {
        if (Current(me) != Int(Tarvo_mi_ActClimbUp)) {
            StartLoop(me);
            AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_ActClimbUp));
        }
        // The animation rate follows the stick above 0.6 but does not drop under 5. Full stick
        // gives 15, 0.8 gives 7.5, and 0.7 would give 3.75 and is raised to 5.
        AI_EvalFunc_ANILayerFrequencySet_C(me, 0, std::fmax(5.0f, (magnitude - 0.6f) / 0.4f * 15.0f));
        return AI_C_CodeCompiledEnd;
    }
    // 10.3.
    if (Transition(me)) return AI_C_CodeCompiledEnd;
    if (e.kind == kRope && tarvobuttons::Held(me, 5) && !ItemFlag(me, 4)) return StartSwing(me, 266, 1.0f);
    if (magnitude > 0.25f && !ItemFlag(me, 4) && std::fabs(stick.x) > 0.5f) {
        // 10.4: round the element (the rope's swing plane turns with him).
        const bool right = stick.x > 0.0f;
        MATH_tdst_Vector& plane = Vec(Tarvo_mv_RopeSwingDir);
        // The swing direction turns by a quarter at once, before the action has moved him. On a
        // rope the old motion is reset before the new plane is set, and a sideways push follows.
        plane = TurnAboutZ(plane, right ? -kPi / 2.0f : kPi / 2.0f);
        if (rope) {
            AI_EvalFunc_MDFRope2DMotionReset_C(rope);
            AI_EvalFunc_MDFRope2DDataSet_C(rope, &plane);
            const MATH_tdst_Vector push = Scale(AxisX(me), right ? 250.0f : -250.0f);
            AI_EvalFunc_MDFRope2DSegmentOffsetAdd_C(rope, &push);
        }
        const int32_t turn = right ? Int(Tarvo_mi_ActTurnRight) : Int(Tarvo_mi_ActTurnLeft);
        AI_EvalFunc_ACTActionSet_C(me, int32_t(uint32_t(turn) | 0x80000000u));
        return AI_C_CodeCompiledEnd;
    }
    // At the top the stick up holds him there.
    if (top && !(stick.y < 0.0f)) return AI_C_CodeCompiledEnd;
    // At the top a centred stick has already returned above, so just a stick pulled down gets this
    // far.
    if (magnitude > 0.25f) {
        // 10.5: sliding down, until the element's lower end reaches his
        // chest or his feet touch ground.
        float w = 0.0f;
        // The weight is -stick.y, capped at what the sideways part leaves of 1. A stick of (0.4,
        // -0.8) adds up to 1.2 and gives 0.6; (0.2, -0.5) gives 0.5. A stick level or slightly up
        // slides with weight 0.
        if (std::fabs(stick.x) - stick.y > 1.0f)
            w = 1.0f - std::fabs(stick.x);
        else if (stick.y < 0.0f)
            w = -stick.y;
        MATH_tdst_Vector end{};
        const bool last = EndAlong(e, kDown, &end);
        const MATH_tdst_Vector c = Add(Position(me), ToWorld(me, kUp));
        const bool ground = AI_EvalFunc_COLReportTest_C(me, 0x100000) != 0;
        // Both stops require that no further element carries on below. Where one does, he slides
        // on to it even if his feet touch ground.
        if (last && (Length(Sub(end, c)) < 1.1f || ground)) {
            Idle(me);
            return AI_C_CodeCompiledEnd;
        }
        Set(me, Int(Tarvo_mi_ActSlideDown));
        SlideBlend(me, w);
        // The counter runs on live ropes alone and is not reset between slides, so the first sway
        // of a new slide can come sooner than 11 frames in. Each sway is a whole number from -20
        // to 20 in x and in y.
        if (rope && ++g_sway_frames % 11 == 0) {
            MATH_tdst_Vector& sway = Vec(Tarvo_mv_RopeSway);
            sway = V(float(std::rand() % 41 - 20), float(std::rand() % 41 - 20), 0.0f);
            AI_EvalFunc_MDFRope2DSegmentOffsetAdd_C(rope, &sway);
        }
        return AI_C_CodeCompiledEnd;
    }
    // 10.6: at rest; the grab's own action plays out first.
    const int32_t current = Current(me);
    // The action was read before this change, so the test for a slide action below still sees what
    // he was doing when he came to rest.
    if (current != 248 || LayerEnded(me)) Set(me, Int(Tarvo_mi_ActHangIdle));
    // 10.7: the end of a slide fades the loop out.
    if (current == 233 || current == 258) {
        const float frames = float(AI_EvalFunc_ANIFrameCountGet_C(me, 0));
        // A count of 0 frames is taken as finished, which avoids the division and makes the fade
        // 0. Halfway through, the loop fades with 0.35 and a rope gets a push of 150 along his
        // sight.
        const float done = frames > 0.0f ? AI_EvalFunc_ANIFrameGet_C(me, 0) / frames : 1.0f;
        StopLoop((1.0f - done) * 0.7f);
        if (rope) {
            const MATH_tdst_Vector push = Scale(Sight(me), 300.0f * done);
            AI_EvalFunc_MDFRope2DSegmentOffsetAdd_C(rope, &push);
        }
    }
    return AI_C_CodeCompiledEnd;
}

}  // namespace

int32_t Tarvo_trk_HangColumnRope() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // The cached references are refreshed before anything reads them; Snap needs the marker
    // already in this frame.
    AI_ProcedureRefresh(g_hold, g_hold_stamp);
    // 1-3.
    const MATH_tdst_Vector c = Add(Position(me), ToWorld(me, kUp));
    const Element e = Probe(me, c);
    // Without an element he is neither moved nor attached, but a pending launch and the ground are
    // still looked at below. The frame ends after those two.
    if (e.kind != -1) {
        Snap(me, e);
        Attach(me, e);
    }
    // 4.
    if (Int(Tarvo_mi_RopeLaunch)) return Launch(me);
    // 5.
    if (AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
        // Any other ground ends the hold. On the stand-on object he keeps hanging, and the return
        // further down means that jump, sword and climbing are not read while that contact lasts.
        if (!OnStandOnObject(me)) return Land(me, e.kind);
        if (!Transition(me)) Set(me, Int(Tarvo_mi_ActHangIdle));
        return AI_C_CodeCompiledEnd;
    }
    if (e.kind == -1) return AI_C_CodeCompiledEnd;
    // 6. A column that gives way.
    OBJ_tdst_GameObject* held = AI_pst_LiveObject(Ref(Tarvo_mo_HeldObject));
    if (e.kind == kPole && held && AI_EvalFunc_OBJExtFlagsTest_C(held, 8)) return LetGo(me);
    // 7.
    OBJ_tdst_GameObject* rope = AI_pst_LiveObject(Ref(Tarvo_mo_Rope));
    // On a pole button 0 jumps and button 1 is left for letting go further down. On a rope button
    // 1 jumps, and he is also thrown off when the rope is gone or its segment query fails.
    const bool jump = e.kind == kPole ? tarvobuttons::PressedWithin(me, 0, 0.15f)
                                      : tarvobuttons::JustPressed(me, 1) ||
                                            !(rope && AI_EvalFunc_MDFRope2DSegmentQuery_C(rope));
    if (jump) return JumpOff(me, e);
    // 8.
    if (tarvobuttons::JustPressed(me, 2)) Int(Tarvo_mi_AttackLatch) = 1;
    // A press during a transition is kept in the latch until the transition is over. The latch is
    // then set again if the press is less than 0.2 s old, so that the press is still on record
    // when the armed track takes over.
    if (Int(Tarvo_mi_AttackLatch) && !Transition(me)) {
        StopLoop();
        Int(Tarvo_mi_AttackLatch) = tarvobuttons::PressedWithin(me, 2, 0.2f) ? 1 : 0;
        Int(Tarvo_mi_SwordDrawn) = 1;
        AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_ActDrawSword));
        if (AI_Function* armed = ModelFunction(g_hold.aul_Values[kRefArmed])) AI_EvalFunc_AITrackCurChange_C(armed);
        return EndFrame();
    }
    // 9.
    if (e.kind == kPole && tarvobuttons::JustPressed(me, 1)) return LetGo(me);
    // 10.
    return Climb(me, e);
}
