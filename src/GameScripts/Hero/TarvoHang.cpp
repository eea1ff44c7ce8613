/*
 * Runs the hero's hang from an edge, one frame per call, with the move id choosing between the
 * hang itself, the end of a climb up and a timed jump. A hang frame collects the edges around his
 * hands in hit record 0, fixes him to the nearest one, then lets buttons, shimmy, corners and
 * walls act in that order; the first that acts ends the frame. Animation blending and hand
 * placement come last. HangFrame carries the results from step to step, while the shimmy
 * direction, blend and latched stick live in the hero's script variables between frames.
 */
#include "GameScripts/Hero/TarvoHang.h"
#include "GameScripts/Hero/TarvoColumnGrab.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoEdgeGrab.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoGeometry.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace tarvoedge;

namespace {

// These values index kHangRefs and the cached pointers alike, so an entry added here needs its key
// at the same place in the table.
enum : int {
    kRefMarkerDD,
    kRefMarkerD9,
    kRefMarkerDA,
    kRefMarkerDB,
    kRefMarkerDC,
    kRefRayList,
    kRefPoleModel,
    kRefHangTrack,
    kRefWallClimb,
    kRefAirTrack,
    kRefHangAttack,
    kRefBeamWalk,
    kRefCount
};
const AI_tdst_KeyRef kHangRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},   {AI_REF_GameObject, Tarvo_C_Obj_MarkerD9},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDA},   {AI_REF_GameObject, Tarvo_C_Obj_MarkerDB},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDC},   {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_Model, Tarvo_C_Obj_SwingPoleModel},  {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_WallClimb}, {AI_REF_Function, Tarvo_C_Key_trk_Airborne},
    {AI_REF_Function, Tarvo_C_Key_trk_HangAttack}, {AI_REF_Function, Tarvo_C_Key_trk_BeamWalk},
};
AI_tdst_RefCache<kRefCount> g_hang{kHangRefs, {}};

const AI_tdst_KeyRef kNextRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerD9},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDA},
};
// The next-edge search has a cache and stamp of its own, so it does not depend on the hang track
// having refreshed g_hang first.
AI_tdst_RefCache<2> g_next{kNextRefs, {}};
uint32_t g_next_stamp = 0xFFFFFFFFu;

constexpr int32_t kGroundReport = 0x40;
constexpr int32_t kWallReport = 0x80;
constexpr float kHalfPi = 1.570796f;
constexpr float kQuarterPi = 0.785398f;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

AI_Function* Track(int i) { return ModelFunction(g_hang.aul_Values[i]); }
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// The signed angle about the vertical (the stick's angles are positive to
// his right, which is clockwise seen from above).
float Turn(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to) { return AngleAboutZ(from, to); }

// One frame of the hang.
struct HangFrame {
    OBJ_tdst_GameObject* me;
    float now, dt;
    int32_t pad;
    int32_t idle;
    int32_t action;
    // Set in the last part of actions 372 and 132; edge tracking and buttons then run although the
    // item flags would hold them back.
    bool late = false;
    // One of the actions 155, 156, 126 or 127, which Shimmy starts when the edge changes kind. It
    // bars button 0 and the hang attack.
    bool special = false;
    MATH_tdst_Vector hand_world{};  // the hand offset turned into world space
    MATH_tdst_Vector h{};           // the hand point
    // Index -1 means no edge. It stays so when edge tracking is skipped, and the later steps test
    // for it.
    Hit edge{0, -1};
    int32_t kind = 0;
    // The two ends of the held edge and its direction. He faces against d; Shimmy reorders the
    // ends so that b is the one he moves toward.
    MATH_tdst_Vector a{}, b{}, d{};
    // True when d was turned round on a two-sided edge; HandReach must turn its own edge
    // directions the same way.
    bool reversed = false;
    OBJ_tdst_GameObject* owner = nullptr;
    int32_t next_action = 0;
    // Tells Blend that the action was open to change this frame, so the pose is rebuilt with the
    // new weights.
    bool refresh = false;
    // What Shimmy found ahead: 0 is an end to stop at, 1 a next edge too steep or too sharply
    // turned, 2 a corner to swing round, and 3 an edge he can carry on along. The default of 3 at
    // distance 1000 lets Blend run at full strength when Shimmy did not run.
    int32_t corner = 3;
    float corner_distance = 1000.0f;

    bool Held(int32_t button) const {
        int32_t r = 0;
        Tarvo_fn_bIsButtonHeld(me, &r, pad, button);
        return r != 0;
    }
    bool Pressed(int32_t button) const {
        int32_t r = 0;
        Tarvo_fn_bIsButtonJustPressed(me, &r, pad, button);
        return r != 0;
    }
    bool PressedWithin(int32_t button, float seconds) const {
        int32_t r = 0;
        Tarvo_fn_bWasButtonPressedWithin(me, &r, pad, button, seconds);
        return r != 0;
    }
    void Drop() const { Tarvo_fn_DropFromHang(me, -2); }
    void SetAction(int32_t action_number) const { AI_EvalFunc_ACTActionSet_C(me, action_number); }
};

// The stored direction is cleared before the jump transition, so the fall does not start with an
// old heading.
void Fall(OBJ_tdst_GameObject* me) {
    Vec(Tarvo_mv_DesiredDir) = kZero;
    Tarvo_fn_TransitionToJump(me, 59, 0, 0, 59, 16, 10, 0);
}

// The end of a climb up (move 1071).
void ClimbUpEnd(OBJ_tdst_GameObject* me) {
    Vec(Tarvo_mv_FaceDir) = Sight(me);
    Float(Tarvo_mf_GroundSpeed) = 0.0f;
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    Tarvo_fn_StartModeBlend(me, 1, -1.0f, 0.5f);
    const MATH_tdst_Vector centre{0.0f, 0.0f, 0.0f};
    if (!AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &centre, 1.0f)) {
        Fall(me);
        return;
    }
    const Hit under = Nearest(0, Position(me), kGrabbable);
    if (!under.Valid()) {
        Fall(me);
        return;
    }
    const int32_t kind = under.Value();
    // The tests run in order, so a kind with bits from several masks takes the first branch that
    // matches. The side of the stick picks between actions 117 and 118.
    if (kind & 0x80400) {
        AI_EvalFunc_ACTActionSet_C(me, Float(Tarvo_mf_StickAngle) < 0.0f ? 117 : 118);
        Int(Tarvo_mi_MoveClass) = 0;
        Float(Tarvo_mf_BeamBalance) = 0.0f;
        Tarvo_fn_SetHandReachMode(me, 0, 3.0f);
        Tarvo_fn_SetAttachedActionMode(me, 3, 1, 3.0f);
        Int(Tarvo_mi_BehaviourState) = 15;
        Int(Tarvo_mi_MoveId) = 1501;
        AI_EvalFunc_COLZDEFlagsSet_C(me, 0x20, 0);
        if (AI_Function* beam = Track(kRefBeamWalk)) AI_EvalFunc_AITrackSet_C(2, beam);
    } else if (kind & 0xA) {
        int32_t stepped = 0;
        Tarvo_fn_bStepOntoEdge(me, &stepped);
        // The step can be refused, and he must not be left standing without a track that holds
        // him.
        if (!stepped) Fall(me);
    } else if (kind & 0x40000) {
        // The start time has to be set together with move 1072, because the track counts one
        // second from it before the jump.
        Float(Tarvo_mf_MoveStartTime) = Now();
        Int(Tarvo_mi_MoveId) = 1072;
        AI_EvalFunc_ACTActionSetWithTransition_C(me, 59, 371, 24, 4);
    } else {
        AI_EvalFunc_COLZDEActiveSet_C(me, 0x13, 0);
        Tarvo_fn_TransitionToMovement(me, -1, -2, 0, 0);
    }
}

// Step 3: the stick's world angle is latched while the stick is held, so
// that a camera turn keeps the shimmy's way.
void LatchStick() {
    float& latch = Float(Tarvo_mf_HangStickWorldAngle);
    if (Float(Tarvo_mf_StickMagnitude) > 0.25f) {
        const float world = Float(Tarvo_mf_StickWorldAngle);
        // The value -1000 marks an empty latch; real angles lie far above -900.
        bool renew = latch < -900.0f;
        if (!renew) {
            // Adding half a turn and ten degrees before the wrap makes both ends of the angle
            // range agree: 3.14 becomes 0.173 and -3.14 becomes 0.176, so the latch is kept. A
            // change of ten degrees or more renews it.
            const float w1 = std::fmod(world + 3.141593f + 0.174533f, 6.283185f);
            const float w2 = std::fmod(latch + 3.141593f + 0.174533f, 6.283185f);
            renew = std::fabs(w1 - w2) >= 0.174533f;
        }
        if (renew) {
            latch = world;
            // The hero-side angle is sampled only when the latch is renewed; between renewals the
            // shimmy reads this stored value, not the live one.
            Float(Tarvo_mf_HangStickAngle) = Float(Tarvo_mf_StickAngle);
        }
    } else {
        Float(Tarvo_mf_HangStickAngle) = 0.0f;
        latch = -1000.0f;
    }
}

// Where the hands put him back at the edge, the fall speed goes with the
// height it would have taken: kept, it grows under the pull until one step
// carries his hands off the edge.
void StopFalling(OBJ_tdst_GameObject* me) {
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    if (speed.z == 0.0f) return;
    speed.z = 0.0f;
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
}

// Step 7: the hands on the edge; false when he let go.
bool TrackEdge(HangFrame& f) {
    OBJ_tdst_GameObject* me = f.me;
    f.edge = HitCount(0) > 0 ? Nearest(0, f.h, kGrabbable) : Hit{0, -1};
    if (!f.edge.Valid()) {
        f.Drop();
        return false;
    }
    // The record covers 1.3 units, so a nearest edge alone does not prove a grip. At rest an edge
    // must lie within 0.2 of the hands; other actions are spared this test.
    if (f.action == f.idle) {
        int32_t hits[10];
        MATH_tdst_Vector points[10];
        if (AI_EvalFunc_COLQuerySphereCut_C(0, &f.h, 0.2f, 1, kGrabbable, hits, points, 10) <= 0) {
            f.Drop();
            return false;
        }
    }
    f.owner = f.edge.Owner();
    if (f.owner && AI_EvalFunc_OBJExtFlagsTest_C(f.owner, 0x20)) {
        const MATH_tdst_Vector p = f.edge.ClosestTo(f.h);
        // The limit is a squared distance: 0.04 is 0.2 units. Owners with this flag are held to it
        // in all actions, not just at rest.
        if (Dot(Sub(p, f.h), Sub(p, f.h)) > 0.04f) {
            f.Drop();
            return false;
        }
    }
    f.a = f.edge.End(0);
    f.b = f.edge.End(1);
    f.d = f.edge.Direction();
    f.kind = f.edge.Value();
    Int(Tarvo_mi_EdgeKind) = f.kind;
    const MATH_tdst_Vector sight = Sight(me);
    // A two-sided edge can be held from either side, so its direction is turned to oppose his
    // sight. Without this he would be turned away from the edge below.
    if ((f.kind & kTwoSided) && Dot(f.d, sight) > 0.0f) {
        f.d = Neg(f.d);
        f.reversed = true;
    }
    MATH_tdst_Vector moved{};
    // Two slides put the hand point on the edge: first along d into the upright face through the
    // edge, then straight up or down to the edge's height at that place. A slide without a
    // solution leaves the point where it was.
    if (LinePlane(f.h, f.d, f.a, f.d, &moved)) f.h = moved;
    if (LinePlane(f.h, kUp, f.a, Cross(Sub(f.b, f.a), f.d), &moved)) f.h = moved;
    // The body hangs from the hands, so its place is the corrected hand point less the hand
    // offset.
    const MATH_tdst_Vector body = Sub(f.h, f.hand_world);
    PlaceMarker(g_hang.aul_Values[kRefMarkerDD], body);
    if (me->pst_Extended && me->pst_Extended->pst_Sound) RUXA_SetObjectSoundParam(me, uint32_t(f.edge.Data()));
    // With item flag 8 only the height follows the edge and the animation keeps his place in the
    // plane. Otherwise an action other than the idle takes the whole position; the plain idle
    // leaves him where he is.
    if (ItemFlag(me, 8)) {
        MATH_tdst_Vector p = Position(me);
        p.z = body.z;
        AI_EvalFunc_OBJPosSet_C(me, &p);
        StopFalling(me);
    } else if (f.action != f.idle) {
        AI_EvalFunc_OBJPosSet_C(me, &body);
        StopFalling(me);
        // He turns toward the edge by a share of the remaining difference: at 60 frames a second k
        // is 10 / 60, about a sixth per frame. The clamp stops an overshoot when a frame lasts
        // longer than 0.1 s.
        const float k = Clamp(10.0f * f.dt, 0.0f, 1.0f);
        const MATH_tdst_Vector turned = Normalised(Add(sight, Scale(Sub(Neg(f.d), sight), k)));
        if (!IsNull(turned)) Face(me, turned);
    }
    MATH_tdst_Vector probe = Add(f.h, V(0.0f, 0.0f, 0.5f));
    // For other kinds the ground probe is moved 0.25 forward as well, so that it looks down on the
    // surface behind the edge and not on the edge itself.
    if (!(f.kind & 0x480400)) probe = Add(probe, Scale(Sight(me), 0.25f));
    Tarvo_fn_ProbeGroundMaterial(me, &probe, 0);
    if (f.kind & 0x442403) {
        const MATH_tdst_Vector pos = Position(me);
        const MATH_tdst_Vector back = Neg(f.d);
        Tarvo_fn_ProbeWallMaterial(me, &pos, &back, 0);
    }
    return true;
}

// Hands him to the wall climb as move 1074. Unless owner_always is set, the edge's owner is kept
// as the held object only if it carries flag 0x10; otherwise the reference is cleared, so that no
// earlier object stays held.
void ToWallClimb(const HangFrame& f, int32_t action, bool owner_always) {
    OBJ_tdst_GameObject* me = f.me;
    Tarvo_fn_GoToMove(me, Track(kRefWallClimb), action, 7, 1074);
    OBJ_tdst_GameObject* owner = f.owner;
    if (!owner_always && !(owner && AI_EvalFunc_OBJExtFlagsTest_C(owner, 0x10))) owner = nullptr;
    Ref(Tarvo_mo_HeldObject) = owner ? plat::ToEngineAddress(owner) : 0;
    // Marked as pressed, because button 5 was down or latched when he came here.
    Int(Tarvo_mb_HangButton5) = 1;
    Int(Tarvo_mi_LastBlendItem) = 0;
    Int(Tarvo_mb_ClimbJumpArmed) = 0;
    Int(Tarvo_mi_HangClimbMark) = 0;
}

// Step 8: the buttons; true when one acted (the frame ends).
bool Buttons(HangFrame& f) {
    OBJ_tdst_GameObject* me = f.me;
    const bool edge = f.edge.Valid();
    // 1. The wall climb.
    if ((f.action == 353 || (edge && !ItemFlag(me, 8) && !ItemFlag(me, 16) && f.kind == 0x1000)) && f.Held(5)) {
        Tarvo_fn_SetAttachedActionMode(me, 2, 0, 2.0f);
        Tarvo_fn_PlayAttachedRandomAction(me, 0, 0.5f);
        Tarvo_fn_SetHandReachMode(me, 0, 10.0f);
        ToWallClimb(f, 349, false);
        Int(Tarvo_mb_HangClimbArmed) = 1;
        Float(Tarvo_mf_MoveBlend) = 0.0f;
        return true;
    }
    // 2. A moving support under a wall.
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(me);
    // Applies when the wall he touches is not the thing that carries him. The frame-time test
    // guards the division below.
    if (AI_EvalFunc_COLReportTest_C(me, kWallReport) && father && AI_EvalFunc_OBJExtFlagsTest_C(father, 1) &&
        father != AI_EvalFunc_COLReportOtherObjectGet_C(me, kWallReport) && f.dt > 0.0f) {
        const float moved = HorizontalDistance(Vec(Tarvo_mv_SupportPrevPos), Vec(Tarvo_mv_SupportPos));
        // The limit is a speed, independent of the frame rate: 0.002 units in a frame of 1/60 s is
        // 0.12 per second and makes him drop.
        if (moved / f.dt > 0.1f) {
            f.Drop();
            return true;
        }
    }
    // 3. Letting go.
    if ((f.Held(1) && f.kind != 0x1000) || f.Pressed(1)) {
        f.Drop();
        return true;
    }
    // 4. Button 0: the back jump or the climb up.
    if (f.Held(0) && !f.special) {
        // A stick more than 120 degrees from ahead asks for the back jump. If idle 123 or a recent
        // press is lacking, control goes on to the climb up below.
        if (std::fabs(Float(Tarvo_mf_StickAngleSmooth)) > 2.094396f) {
            if (ItemFlag(me, 8)) return true;
            if (f.idle == 123 && f.PressedWithin(0, 0.2f)) {
                AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
                const MATH_tdst_Vector sight = Normalised(Horizontal(Sight(me)));
                // A small step back from the wall before the jump, so that he does not start in
                // contact with it.
                const MATH_tdst_Vector pos = Sub(Position(me), Scale(sight, 0.01f));
                AI_EvalFunc_OBJPosSet_C(me, &pos);
                if (!IsNull(sight)) Face(me, sight);
                Int(Tarvo_mb_JumpSide) = 0;
                Tarvo_fn_GoToMove(me, Track(kRefAirTrack), 146, 4, 1043);
                // The airborne track begins from these stored values, so they take the position
                // after the step back.
                Vec(Tarvo_mv_WallingStartPos) = pos;
                Float(Tarvo_mf_HitHeight) = pos.z;
                Int(Tarvo_mb_HitTaken) = 0;
                AI_EvalFunc_COLZDEActiveSet_C(me, 0x13, 0);
                Tarvo_fn_StoreZoneCentres(me, &kZero, 0.15f);
                Tarvo_fn_SetHandReachMode(me, 0, 10.0f);
                return true;
            }
        }
        if (edge) {
            int32_t on_top = 0, climb = 0;
            if (f.kind & 0x1000A) Tarvo_fn_bHasRoomOnTop(me, &on_top, &f.h, &f.d);
            // Room to climb is asked only when room on top was not found, and either answer is
            // enough.
            if (!on_top) Tarvo_fn_bHasRoomToClimb(me, &climb, &f.h, &f.d);
            const bool room = on_top || climb;
            if (room && (f.kind & 0x40000)) {
                Float(Tarvo_mf_MoveStartTime) = f.now;
                Int(Tarvo_mi_MoveId) = 1072;
                AI_EvalFunc_ACTActionSetWithTransition_C(me, 59, 147, 16, 6);
                Tarvo_fn_StoreZoneCentres(me, &kZero, 0.15f);
                Tarvo_fn_SetHandReachMode(me, 0, 10.0f);
                return true;
            }
            // Kinds with a bit of 0x426000, and the plain 0x1000, cannot be climbed onto. A kind
            // of 0x2000 with room therefore ends in the failed climb below.
            if (room && !(f.kind & 0x426000) && f.kind != 0x1000) {
                Tarvo_fn_StoreZoneCentres(me, &kZero, 0.5f);
                f.SetAction(Int(Tarvo_mi_HangClimbUpAction));
                Int(Tarvo_mi_MoveId) = 1071;
                return true;
            }
            // Room on a 0x1000 edge is the one case that passes on to the attack. All others end
            // the frame here, with the failed climb played unless item flag 8 is set.
            if (!(room && f.kind == 0x1000)) {
                if (!ItemFlag(me, 8)) f.SetAction(Int(Tarvo_mi_HangClimbFailAction));
                return true;
            }
        }
    }
    // 5. The hang attack.
    if (f.PressedWithin(2, 0.5f) && !ItemFlag(me, 8) && !f.special) {
        Int(Tarvo_mb_HangClimbArmed) = 0;
        // The weapon is marked as drawn before the switch to the attack track, which takes over
        // from here.
        Int(Tarvo_mb_WeaponDrawn) = 1;
        Int(Tarvo_mb_DrawOnHang) = 1;
        Float(Tarvo_mf_MoveBlend) = 0.0f;
        Int(Tarvo_mi_ShimmyDirection) = 0;
        f.SetAction(Int(Tarvo_mi_HangAttackAction));
        if (AI_Function* attack = Track(kRefHangAttack)) AI_EvalFunc_AITrackSet_C(2, attack);
        return true;
    }
    return false;
}

// The hand offset that a corner onto an edge of this kind gives.
MATH_tdst_Vector CornerHandOffset(int32_t n) {
    if (n & 0x400400) return V(0.0f, -0.65f, 1.4f);
    if (n == 0x80000) return V(0.0f, -0.15f, 2.4f);
    if (n == 0x1000) return V(0.0f, -0.05f, 2.4f);
    if (n & 0x42003) return V(0.0f, -0.5f, 1.4f);
    return V(0.0f, 0.0f, 2.4f);
}

// Step 11: along the edge to its end, a corner or the next edge; true when
// the frame ends.
bool Shimmy(HangFrame& f, int32_t dir) {
    OBJ_tdst_GameObject* me = f.me;
    const MATH_tdst_Vector side = Scale(AxisX(me), -float(dir));
    // The edge is oriented along his way first, so that end 1 is the one ahead. The ends must be
    // read again afterwards, and the search for the next edge starts from end 1.
    AI_EvalFunc_COLQueryHitOrient_C(0, f.edge.i, &side);
    f.a = f.edge.End(0);
    f.b = f.edge.End(1);
    int32_t next_index = -1;
    Tarvo_fn_iFindNextEdge(me, &next_index, 0, f.edge.i);
    const Hit next{0, next_index};
    PlaceMarker(g_hang.aul_Values[kRefMarkerD9], f.a);
    PlaceMarker(g_hang.aul_Values[kRefMarkerDA], f.b);
    MATH_tdst_Vector t = f.b;
    int32_t n = 0;
    MATH_tdst_Vector c0{}, c1{}, nd{};
    if (next.Valid()) {
        n = next.Value();
        // The margin shifts the corner by the room the next edge's kind needs. Going between plain
        // 0x400 and plain 0x80000 needs none, although both otherwise use 0.15.
        float m = 0.0f;
        if (n & 0x400000) {
            m = 0.15f;
        } else if (n & 0x80400) {
            m = ((f.kind == 0x400 && n == 0x80000) || (f.kind == 0x80000 && n == 0x400)) ? 0.0f : 0.15f;
        } else if (n == 0x1000) {
            m = 0.05f;
        }
        c0 = next.End(0);
        c1 = next.End(1);
        nd = next.Direction();
        if ((n & kTwoSided) && Dot(nd, Sight(me)) > 0.0f) nd = Neg(nd);
        PlaceMarker(g_hang.aul_Values[kRefMarkerDB], c0);
        PlaceMarker(g_hang.aul_Values[kRefMarkerDC], c1);
        Tarvo_fn_vGetCornerPoint(me, &t, &f.a, &f.b, &c0, &c1, &f.h, &f.d, m);
    }
    PlaceMarker(g_hang.aul_Values[kRefMarkerDD], t);
    const float d = HorizontalDistance(f.h, t);
    f.corner_distance = d;
    float turn = 0.0f;
    int32_t c = 3;
    const MATH_tdst_Vector axis = Sub(c1, c0);
    // Without a next edge, or with its corner still 1.2 or more away, the case is the plain end of
    // the edge.
    if (!next.Valid() || d >= 1.2f) {
        c = 0;
    } else if (Angle(axis, Horizontal(axis)) > 0.52369905f) {
        c = 1;
    } else {
        MATH_tdst_Vector flat{};
        Tarvo_fn_vProjectOnPlane(me, &flat, &axis, &kUp, &kUp);
        int32_t zero = 0;
        Tarvo_fn_bVecNear(me, &zero, &flat, &kZero, 0.0001f);
        // An edge without a level length gives no turn angle, so the case stays 3 and the turn 0.
        if (!zero) {
            turn = Turn(Horizontal(Sub(f.b, f.a)), flat);
            const float abs_turn = std::fabs(turn);
            // The limits are 90 and 45 degrees with 0.01 of slack, so a square corner that comes
            // out slightly over is still taken. A turn of 60 degrees (1.047) makes case 2 and one
            // of 30 degrees (0.524) stays case 3.
            if (abs_turn > 1.580796f) {
                c = 1;
            } else if (abs_turn > 0.795398f) {
                c = 2;
                // When the turn has the same sign as his direction, the space he would swing
                // through is tested: a sideways ray from half a unit behind him, then room at the
                // next edge. Either failure makes the corner a plain end.
                if ((dir == -1 && turn < 0.0f) || (dir == 1 && turn > 0.0f)) {
                    const MATH_tdst_Vector from = Sub(Position(me), Scale(Sight(me), 0.5f));
                    const MATH_tdst_Vector ray =
                        Scale(AxisX(me), (1.0f - Vec(Tarvo_mv_HangHandOffset).y) * -float(dir));
                    OBJ_tdst_GameObject* list = Loaded(g_hang.aul_Values[kRefRayList]);
                    const bool blocked = list && AI_EvalFunc_COLRayCastList_C(list, &from, &ray, -1, 0, 0, 1,
                                                                            AI_EvalFunc_COLZDEFlagsGet_C(me), me);
                    const float length = Length(axis);
                    // Room is tested at the middle of a next edge shorter than 2 units, else half
                    // a unit along it, so the point stays on the edge.
                    const MATH_tdst_Vector in =
                        length < 2.0f ? Scale(Add(c0, c1), 0.5f) : Add(c0, Scale(axis, 0.5f / length));
                    int32_t room = 0;
                    if (!blocked) Tarvo_fn_bHasRoomAt(me, &room, &in, &nd, 1.5f);
                    if (blocked || !room) c = 0;
                }
            }
        }
        // Turns in the slack above 90 degrees are cut back, which keeps the blend weight computed
        // from them at 1 or less.
        if (std::fabs(turn) > kHalfPi) turn = turn > 0.0f ? kHalfPi : -kHalfPi;
    }
    f.corner = c;
    const float magnitude = Float(Tarvo_mf_StickMagnitude);
    const float stick = Float(Tarvo_mf_HangStickAngle);
    // Taking a corner needs a stick that still pushes his way; the latched angle is used, so a
    // camera turn alone does not cancel it.
    const bool pushed_on = magnitude > 0.25f && Sign(stick) == float(dir);
    // The body position with the hands half a unit short of the corner. Setting it again each
    // frame holds him there until he pushes on.
    const MATH_tdst_Vector placed = Sub(Add(t, Scale(Normalised(Sub(f.a, f.b)), 0.5f)), f.hand_world);
    if (c == 3) {
        if (d >= 0.52f) return false;
        // The two groups of kinds are hung from in different ways, so a change between them plays
        // a move and sets the hang kind. Edges of the same group go on to the smaller bend below.
        if ((f.kind & 0xBC00C) && (n & 0x2403)) {
            AI_EvalFunc_OBJPosSet_C(me, &placed);
            if (pushed_on) {
                Tarvo_fn_SetHangKind(me, (n & 0x400400) ? 4 : 1);
                f.SetAction(dir < 0 ? 155 : 156);
                return true;
            }
            return false;
        }
        if ((f.kind & 0x2403) && (n & 0xBC00C)) {
            AI_EvalFunc_OBJPosSet_C(me, &placed);
            if (pushed_on) {
                Tarvo_fn_SetHangKind(me, n == 0x80000 ? 8 : 2);
                f.SetAction(dir < 0 ? 126 : 127);
                return true;
            }
            return false;
        }
        const float between = Angle(Horizontal(Sub(f.b, f.a)), Horizontal(axis));
        // A bend of up to 5 degrees needs no help, as the nearest-edge search of the next frame
        // can move him over. A larger one waits until the hands are almost at the corner, within
        // 0.1, or 0.2 for beam-like kinds.
        if ((((n & 0x80400) && d < 0.2f) || d < 0.1f) && between > 0.087266f) {
            const MATH_tdst_Vector offset = Vec(Tarvo_mv_HangHandOffset);
            // The target lies 0.15 past the joined end, so that the nearest edge there is the new
            // one, and is then brought to the new edge's height. The last step turns this hand
            // point into a body position by the hand offset.
            MATH_tdst_Vector p = Add(c0, Scale(Normalised(Horizontal(axis)), 0.15f));
            MATH_tdst_Vector onto{};
            if (LinePlane(p, kUp, c0, Cross(axis, next.Direction()), &onto)) p = onto;
            p = Sub(Add(p, Scale(nd, -offset.y)), V(0.0f, 0.0f, offset.z));
            const MATH_tdst_Vector facing = Neg(nd);
            Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
            // He is led to the target and facing by the orient behaviour, which is given the hang
            // track to go on with afterwards.
            Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &p, &facing, &kUp, 0.15f, -2, 0, Track(kRefHangTrack), -2);
            Tarvo_fn_StartOrientToObject(me, 0, 1);
            return true;
        }
        return false;
    }
    if (d >= 0.52f) return false;
    if (c == 2) {
        AI_EvalFunc_OBJPosSet_C(me, &placed);
        if (pushed_on) {
            // The offset must already be that of the new edge, because the next frames derive the
            // hand point from it.
            Vec(Tarvo_mv_HangHandOffset) = CornerHandOffset(n);
            int32_t action = 0;
            if (dir < 0)
                action = turn <= 0.0f ? Int(Tarvo_mi_HangCornerLeftB) : Int(Tarvo_mi_HangCornerLeftA);
            else
                action = turn < 0.0f ? Int(Tarvo_mi_HangCornerRightA) : Int(Tarvo_mi_HangCornerRightB);
            f.SetAction(action);
            AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
            Int(Tarvo_mi_ShimmyDirection) = 0;
            AI_EvalFunc_ANIBlendReset_C(me);
            // The weight measures the turn between 45 and 90 degrees: 67.5 degrees gives 0.5 and a
            // square corner gives 1.
            AI_EvalFunc_ANIBlendWeightSet_C(me, 1, (std::fabs(turn) - kQuarterPi) / kQuarterPi);
            return true;
        }
        return false;
    }
    // At an end or an edge he cannot follow he goes to the idle. An item with flag 16 is left
    // running, and Blend brings its strength down instead.
    if (!ItemFlag(me, 16)) {
        f.SetAction(f.idle);
        return true;
    }
    return false;
}

// Step 13.2 and 13.3: the blend of the shimmy animations.
void Blend(HangFrame& f, int32_t dir) {
    OBJ_tdst_GameObject* me = f.me;
    const float smooth = Float(Tarvo_mf_StickMagnitudeSmooth);
    // Maps the stick from the dead zone to full: 0.25 gives 0 and 1 gives 1.
    const float n = (smooth - 0.25f) / 0.75f;
    float& blend = Float(Tarvo_mf_MoveBlend);
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    const bool near_corner = f.corner != 3 && f.corner_distance < 1.2f;
    auto toward = [&](float from, float target, float rate) {
        // A share of the gap is closed each frame; the clamp keeps a long frame from passing the
        // target.
        return from + (target - from) * Clamp(rate * f.dt, 0.0f, 1.0f);
    };
    if ((action == Int(Tarvo_mi_HangShimmyLeftAction) || action == Int(Tarvo_mi_HangShimmyRightAction)) &&
        Sign(Float(Tarvo_mf_HangStickAngle)) == float(dir) && dir != 0) {
        const float b = std::fabs(blend);
        // In the one-way shimmy actions the blend is a plain strength. Near a corner a stronger
        // one is brought down to 0.2, while a weaker one still follows the stick.
        if (near_corner && b > 0.2f)
            blend = toward(b, 0.2f, 10.0f);
        else
            blend = toward(b, n, smooth > 0.25f ? 1.5f : 10.0f);
        AI_EvalFunc_ANIBlendReset_C(me);
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, Clamp(blend, 0.0f, 1.0f));
        AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
        if (f.refresh) AI_EvalFunc_ANIPoseRefresh_C(me);
    } else if (ItemFlag(me, 16)) {
        // Items with flag 16 use a signed blend, negative to the left. It follows the stick on a
        // free edge, is held to about 0.2 within 1.2 units of a corner and fades out within 0.5.
        if (f.corner == 3 || f.corner_distance >= 1.2f) {
            blend = smooth > 0.25f ? toward(blend, n * float(dir), 3.0f) : toward(blend, 0.0f, 10.0f);
        } else if (f.corner_distance <= 0.5f) {
            blend = toward(blend, 0.0f, 10.0f);
        } else if (std::fabs(blend) > 0.2f) {
            blend = toward(blend, 0.2f * float(dir), 10.0f);
        } else {
            blend = smooth > 0.25f ? toward(blend, n * float(dir), 3.0f) : toward(blend, 0.0f, 10.0f);
        }
        const float value = Clamp(blend, -1.0f, 1.0f);
        // The animation speeds up with the blend, from 30 at rest to 40 at full; a blend of -0.5
        // gives 35.
        AI_EvalFunc_ANILayerFrequencySet_C(me, 0, std::fabs(value) * 10.0f + 30.0f);
        AI_EvalFunc_ANIBlendReset_C(me);
        // The sign picks the weight: -0.5 puts 0.5 on weight 1 and 0 on weight 2. Both are
        // written, so a change of side leaves nothing behind.
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, value < 0.0f ? -value : 0.0f);
        AI_EvalFunc_ANIBlendWeightSet_C(me, 2, value > 0.0f ? value : 0.0f);
        AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
        const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(me);
        if (item != Int(Tarvo_mi_LastBlendItem) || action != Int(Tarvo_mi_LastBlendAction))
            AI_EvalFunc_ANIPoseRefresh_C(me);
        Int(Tarvo_mi_LastBlendItem) = item;
    }
}

// Step 13.4: where the hands find an edge.
void HandReach(const HangFrame& f) {
    if (!Int(Tarvo_mi_HandReachMode)) return;
    Float(Tarvo_mf_HandReachHeight) = 0.0f;
    struct HandVars {
        int32_t object, dir, point;
    };
    const HandVars hands[] = {{Tarvo_mo_SecondWeaponPoint, Tarvo_mv_SecondPointEdgeDir, Tarvo_mv_SecondPointEdgePoint},
                              {Tarvo_mo_SwordPoint, Tarvo_mv_SwordPointEdgeDir, Tarvo_mv_SwordPointEdgePoint}};
    for (const HandVars& hv : hands) {
        OBJ_tdst_GameObject* hand = AI_pst_KeptObject(&Ref(hv.object));
        const Hit e = hand ? Nearest(0, Position(hand), kGrabbable) : Hit{0, -1};
        if (!e.Valid()) {
            // One hand without an edge spoils the shared height for both: the other hand does not
            // reset it, and the test after the loop fills in a height only if it is still 0.
            Float(Tarvo_mf_HandReachHeight) = -100000.0f;
            continue;
        }
        MATH_tdst_Vector dir = e.Direction();
        if (f.reversed) dir = Neg(dir);
        Vec(hv.dir) = dir;
        Vec(hv.point) = e.ClosestTo(Position(hand));
    }
    if (Float(Tarvo_mf_HandReachHeight) == 0.0f) Float(Tarvo_mf_HandReachHeight) = f.h.z - Position(f.me).z;
}

// Steps 3 to 13; the frame's code when it ended early, else 0.
int32_t Hang(HangFrame& f) {
    OBJ_tdst_GameObject* me = f.me;
    // 3.
    if (!ItemFlag(me, 2)) LatchStick();
    // 4. The ground under him.
    if (AI_EvalFunc_COLReportTest_C(me, kGroundReport) && f.action != 372 &&
        f.now - Float(Tarvo_mf_FallEdgeTime) >= 0.5f && f.now - Float(Tarvo_mf_HangFromFloorTime) >= 0.8f) {
        f.Drop();
        return EndFrame();
    }
    // 5. A swing pole.
    OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    if (f.action != f.idle && held && ModelIs(held, g_hang.aul_Values[kRefPoleModel])) {
        AI_Instance* pole = AI_pst_GetInstance(held);
        if (pole && pole->pc_VarsBuffer) {
            const MATH_tdst_Vector axis = Var<MATH_tdst_Vector>(pole, 24);
            const MATH_tdst_Vector base = Position(held);
            MATH_tdst_Vector focus = base;
            const float len2 = Dot(axis, axis);
            // The focus is the point of the pole's axis nearest to him. A zero axis would divide
            // by zero, so the pole's own position serves then.
            if (len2 > 0.0f) focus = Add(base, Scale(axis, Dot(Sub(Position(me), base), axis) / len2));
            focus.z -= Vec(Tarvo_mv_HangHandOffset).z;
            Tarvo_fn_SetFocusVector(me, &focus);
        }
        OBJ_tdst_GameObject* anchor = AI_pst_KeptObject(&Ref(Tarvo_mo_EffectAnchor));
        // The swing is driven from the effect anchor if there is one, else from his own position.
        const MATH_tdst_Vector at = anchor ? Position(anchor) : Position(me);
        SwingPole_fn_UpdateSwing(held, &at);
    }
    // 6.
    const float frame = AI_EvalFunc_ANIFrameGet_C(me, 0);
    f.late = (f.action == 372 && frame > 12.0f) || (f.action == 132 && frame > 6.0f);
    AI_EvalFunc_COLZDEActiveSet_C(me, 1, 0x12);
    const MATH_tdst_Vector offset = Vec(Tarvo_mv_HangHandOffset);
    // Gathers the edges within 1.3 units of the hand point into record 0. Tracking, shimmy and
    // hand placement all read it, so it must run before them.
    AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &offset, 1.3f);
    // 7.
    if (!ItemFlag(me, 4) || f.late) {
        if (!TrackEdge(f)) return EndFrame();
    }
    // 8.
    if ((!ItemFlag(me, 2) || f.late) && Buttons(f)) return EndFrame();
    // 9.
    Int(Tarvo_mb_HangSettled) = 1;
    Vec(Tarvo_mv_HangStickSmooth) = Vec(Tarvo_mv_StickSmooth);
    // Releasing the button clears the mark and a fresh press sets it; a button held on from before
    // leaves it as it was.
    if (!f.Held(5)) Int(Tarvo_mb_HangButton5) = 0;
    if (f.Pressed(5)) Int(Tarvo_mb_HangButton5) = 1;
    // 10. Which way to shimmy.
    int32_t dir = Int(Tarvo_mi_ShimmyDirection);
    f.next_action = f.idle;
    const bool ended = AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0;
    // A new direction is chosen only where the running action may be replaced. Otherwise the
    // stored one stays in force until the action has played out.
    if (ended || !ItemFlag(me, 1) || f.action == f.idle || ItemFlag(me, 16)) {
        dir = 0;
        const float stick = Float(Tarvo_mf_HangStickAngle);
        // Sideways means about 29 to 149 degrees from ahead. The latched angle is read, and the
        // dead zone has already set it to 0.
        if (stick > 0.5f && stick < 2.6f) {
            f.next_action = Int(Tarvo_mi_HangShimmyRightAction);
            dir = 1;
        } else if (stick < -0.5f && stick > -2.6f) {
            f.next_action = Int(Tarvo_mi_HangShimmyLeftAction);
            dir = -1;
        }
        Int(Tarvo_mi_ShimmyDirection) = dir;
        if (ItemFlag(me, 16) && ended) {
            // Without button 5 the actions step down one at a time, 351 to 352 to 353 to the idle.
            // The tests read the action the frame began with, so no step is skipped.
            if (!Int(Tarvo_mb_HangButton5)) {
                if (f.action == 351) f.next_action = 352;
                if (f.action == 352) f.next_action = 353;
                if (f.action == 353) f.next_action = f.idle;
            } else {
                int32_t climb = 0;
                // With button 5 marked, the same actions lead back up into the wall climb, here
                // with the edge's owner always kept as the held object.
                if (f.action == 352 || f.action == 353) climb = 349;
                if (f.action == 351) climb = 350;
                if (f.action == 350) climb = 348;
                if (climb) {
                    Tarvo_fn_SetHandReachMode(me, 0, 10.0f);
                    ToWallClimb(f, climb, true);
                    return EndFrame();
                }
            }
        }
        // With no edge there is nothing to shimmy along, so direction and blend are cleared before
        // they can be used.
        if (!f.edge.Valid()) {
            f.next_action = f.idle;
            dir = 0;
            Int(Tarvo_mi_ShimmyDirection) = 0;
            Float(Tarvo_mf_MoveBlend) = 0.0f;
        } else if (dir == 0) {
            const bool ahead_or_back = std::fabs(stick) < 0.5f || std::fabs(stick) > 2.6f;
            // A stick pushed straight ahead or back on these two kinds starts an action of its
            // own. Actions 351 and 352 are left to finish first.
            if (f.action != 351 && f.action != 352 && Float(Tarvo_mf_StickMagnitude) > 0.25f && ahead_or_back) {
                if (f.kind == 0x1000) {
                    f.SetAction(354);
                    return EndFrame();
                }
                if (f.kind == 0x80000) {
                    f.SetAction(345);
                    return EndFrame();
                }
            }
            if (!ItemFlag(me, 16)) {
                f.next_action = f.idle;
                Float(Tarvo_mf_MoveBlend) = 0.0f;
            }
        }
    }
    // 11.
    if (!ItemFlag(me, 4) && !ItemFlag(me, 8) && dir != 0 && f.edge.Valid() && Shimmy(f, dir)) return EndFrame();
    // 12. A column ahead, a wall across the way.
    if (Float(Tarvo_mf_StickMagnitude) > 0.25f && dir != 0) {
        int32_t grabbed = 0;
        Tarvo_fn_bGrabColumnInFront(me, &grabbed);
        if (grabbed) {
            Tarvo_fn_SetHandReachMode(me, 0, 10.0f);
            Tarvo_fn_StoreZoneCentres(me, &kZero, 0.2f);
            return EndFrame();
        }
    }
    if (dir != 0 && AI_EvalFunc_COLReportTest_C(me, kWallReport)) {
        MATH_tdst_Vector normal{};
        AI_EvalFunc_COLReportNormalGet_C(me, kWallReport, &normal);
        const MATH_tdst_Vector side = Scale(AxisX(me), -float(dir));
        // A wall report stops him when its level normal is more than 45 degrees away from the
        // direction he moves in. A floor-like normal has no level part and is ignored.
        if (!IsNull(Horizontal(normal)) && Angle(Horizontal(normal), Horizontal(side)) > kQuarterPi) {
            f.SetAction(f.idle);
            return EndFrame();
        }
    }
    // 13.
    if (ended || !ItemFlag(me, 1) || f.action == f.idle) {
        // An action that is already running is not set again, as that would start it over.
        if (f.next_action != AI_EvalFunc_ACTCurrentActionGet_C(me)) f.SetAction(f.next_action);
        f.refresh = true;
    }
    Blend(f, dir);
    HandReach(f);
    return 0;
}

}  // namespace

int32_t Tarvo_trk_Hang() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !AI_gpst_CurrentInstance) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_hang);
    // The action is read once here; the steps compare against it even after they have set a new
    // one.
    HangFrame f{me, Now(), FrameTime(), Int(Tarvo_mi_PadId), Int(Tarvo_mi_HangIdleAction),
                AI_EvalFunc_ACTCurrentActionGet_C(me)};
    f.special = f.action == 155 || f.action == 156 || f.action == 126 || f.action == 127;
    // 1. The hand point.
    f.hand_world = ToWorld(me, Vec(Tarvo_mv_HangHandOffset));
    f.h = Add(Position(me), f.hand_world);
    PlaceMarker(g_hang.aul_Values[kRefMarkerDD], f.h);
    int32_t code = 0;
    // 2.
    switch (Int(Tarvo_mi_MoveId)) {
        case 1071:
            // Until the climb animation ends, the frame does nothing but refresh the marker and
            // the anchor position.
            if (AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
                ClimbUpEnd(me);
                code = EndFrame();
            }
            break;
        case 1072:
            // After one second, counted from the moment move 1072 was set, he goes into a jump.
            if (f.now - Float(Tarvo_mf_MoveStartTime) >= 1.0f) {
                Tarvo_fn_TransitionToJump(me, -2, 0, 0, -2, 0, 0, 0);
                code = EndFrame();
            }
            break;
        case 1073:
            code = Hang(f);
            break;
        default:
            break;
    }
    // 14.
    if (OBJ_tdst_GameObject* anchor = AI_pst_KeptObject(&Ref(Tarvo_mo_EffectAnchor)))
        Elem<MATH_tdst_Vector>(Tarvo_mav_AnchorPositions_Data, 0) = Position(anchor);
    // Zero means that no step cut the frame short. The anchor position above is stored in either
    // case.
    return code ? code : int32_t(AI_C_CodeCompiledEnd);
}

// Finds where the held edge, followed from p, meets the upright plane through the next edge, and
// shifts that point by the margin. If there is no such meeting, the far end b is the answer.
void Tarvo_fn_vGetCornerPoint(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out, const MATH_tdst_Vector* a,
                              const MATH_tdst_Vector* b, const MATH_tdst_Vector* c0, const MATH_tdst_Vector* c1,
                              const MATH_tdst_Vector* p, const MATH_tdst_Vector* d, float margin) {
    AI_ProcedureContext context(hero);
    *out = *b;
    const MATH_tdst_Vector u = Horizontal(Sub(*b, *a));
    // Edges within one degree of each other count as one line, whose crossing would lie far away
    // or nowhere.
    const MATH_tdst_Vector v = Horizontal(Sub(*c1, *c0));
    // Edges without a horizontal length have no corner.
    if (IsNull(u) || IsNull(v) || Angle(u, v) < 0.017453f) return;
    // The next edge's level direction turned by a right angle gives the plane's normal. With p at
    // the origin, u along x and the next edge on x = 2 running along y, the crossing is (2, 0).
    const MATH_tdst_Vector normal{-v.y, v.x, 0.0f};
    MATH_tdst_Vector x{};
    if (!LinePlane(*p, u, *c0, normal, &x)) return;
    // If the next edge runs out toward his side the corner is moved back, else it is moved on:
    // with a margin of 0.15 the crossing at 2 becomes 1.85 or 2.15.
    const float way = Dot(v, *d) > 0.0f ? -1.0f : 1.0f;
    x = Add(x, Scale(Normalised(u), way * margin));
    // The crossing was found at the height of p, so it is brought onto the line of the held edge
    // at the end.
    AI_MATHPointOnLine(out, &x, a, b);
}

// Finds the edge that carries on from end 1 of the held edge, so the caller must orient that edge
// first. If several meet there, the one reached first when turning from the held edge through the
// hero's side wins. The result is an index into the same record, or -1.
void Tarvo_fn_iFindNextEdge(OBJ_tdst_GameObject* hero, int32_t* out, int32_t record, int32_t held) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_next, g_next_stamp);
    *out = -1;
    if (!hero) return;
    const Hit edge{record, held};
    if (!edge.Valid()) return;
    const MATH_tdst_Vector e0 = edge.End(0), e1 = edge.End(1);
    int32_t hits[10];
    MATH_tdst_Vector points[10];
    const int32_t count = AI_EvalFunc_COLQuerySphereCut_C(record, &e1, 0.2f, 1, kGrabbable, hits, points, 10);
    // The held edge touches its own end and counts as one hit, so fewer than two means that
    // nothing joins it.
    if (count < 2) return;
    const MATH_tdst_Vector back = Horizontal(Sub(e0, e1));
    // The side on which he hangs, seen from the corner back along the held edge; angles to this
    // side are counted as the short way round.
    const float sight_side = Sign(Turn(back, Neg(Sight(hero))));
    float best = 6.283185f;
    for (int32_t k = 0; k < count && k < 10; ++k) {
        const Hit other{record, hits[k]};
        if (other.i == held || !other.Valid()) continue;
        bool seen = false;
        // The same edge can be returned more than once, and repeats are skipped.
        for (int32_t m = 0; m < k; ++m) seen = seen || hits[m] == other.i;
        if (seen) continue;
        MATH_tdst_Vector o0 = other.End(0), o1 = other.End(1);
        // End 0 is the end joined to the held edge.
        if (Length(Sub(o1, e1)) < 0.1f && !(Length(Sub(o0, e1)) < 0.1f)) {
            const MATH_tdst_Vector along = Sub(o0, o1);
            // This turns the edge inside the record, not just in the local copies, so the caller
            // also finds the joined end as end 0.
            AI_EvalFunc_COLQueryHitOrient_C(record, other.i, &along);
            o0 = other.End(0);
            o1 = other.End(1);
        }
        PlaceMarker(g_next.aul_Values[0], o0);
        PlaceMarker(g_next.aul_Values[1], o1);
        const float angle = Turn(back, Horizontal(Sub(o1, o0)));
        // Turns are measured through his side, from 0 to a full circle: an edge at a right angle
        // on his side gives 1.57, one straight on 3.14 and one at a right angle on the far side
        // 4.71. The first of them is chosen.
        const float turn = Sign(angle) == sight_side ? std::fabs(angle) : 6.283185f - std::fabs(angle);
        if (turn < best) {
            best = turn;
            *out = other.i;
        }
    }
}
