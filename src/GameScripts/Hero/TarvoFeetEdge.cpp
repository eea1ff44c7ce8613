/*
 * Decides when the hero, moving over the floor, passes to an edge: he teeters at it, drops to hang
 * from it, or mounts a beam or narrow ledge. The feet check queries the lines around him into slot
 * 0, tries the nearest edge under his feet first and, if that does not apply, runs the mount test
 * over the same result. The mount track and the step onto a ledge make their own query instead.
 * Each handover sets the transition count to 1, describes the transition to an orient-to-object
 * move with the track that follows, and then starts it, in that order.
 */
#include "GameScripts/Hero/TarvoFeetEdge.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"

using namespace tarvoedge;

namespace {

enum : int { kRefHangTrack, kRefBeamTrack, kRefLedgeTrack, kRefCount };
const AI_tdst_KeyRef kFeetRefs[kRefCount] = {
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_BeamWalk},
    {AI_REF_Function, Tarvo_C_Key_trk_LedgeShimmy},
};
// Three caches over the same keys, each with its own stamp and each refreshed by just one entry
// point, so none of them relies on another having run first.
AI_tdst_RefCache<kRefCount> g_feet{kFeetRefs, {}};
uint32_t g_feet_stamp = 0xFFFFFFFFu;
AI_tdst_RefCache<kRefCount> g_step{kFeetRefs, {}};
uint32_t g_step_stamp = 0xFFFFFFFFu;
AI_tdst_RefCache<kRefCount> g_mount{kFeetRefs, {}};
uint32_t g_mount_stamp = 0xFFFFFFFFu;

constexpr int32_t kOnLedge = 8;
constexpr int32_t kPutAway = 437;
constexpr float kTeeterDrop = 3.1f;

const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// How far below the edge the ground lies past it (100 when nothing is
// there, 10 for a steep or marked landing or a ledge to catch below).
float DropHeight(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& c, const MATH_tdst_Vector& e,
                 const MATH_tdst_Vector& feet) {
    // The ray starts 0.3 past the edge and 0.5 above it. With a length of 10.5 it therefore finds
    // ground down to 10 below the edge.
    const MATH_tdst_Vector from = Add(Add(c, Scale(e, 0.3f)), V(0.0f, 0.0f, 0.5f));
    const MATH_tdst_Vector ray{0.0f, 0.0f, -10.5f};
    if (!AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1)) return 100.0f;
    MATH_tdst_Vector normal{}, p{};
    AI_EvalFunc_COLRayHitNormalGet_C(me, &normal);
    AI_EvalFunc_COLRayHitPointGet_C(me, &p);
    // A normal below 0.707107 in height means a slope steeper than 45 degrees. The 10 returned for
    // it exceeds both drop limits used by the feet check, 3.1 and 8.75.
    if (normal.z < 0.707107f || (AI_EvalFunc_COLReportElementWordGet_C(me, 0xFFFF) & 0x100)) return 10.0f;
    // Two heights are kept apart: r is the landing relative to the feet, needed for the box in his
    // own frame, and h is the landing below the edge, which is the result.
    const float r = p.z - feet.z;
    const float h = c.z - p.z;
    if (h > 2.5f) {
        const MATH_tdst_Vector lo{-0.4f, -1.0f, r - 0.5f}, hi{0.4f, 0.0f, r + 0.5f};
        // Asked only for drops over 2.5, and into slot 1, so that slot 0 with the edge under test
        // is left alone. With the edge at 5.0 and ground at 1.5 the drop is 3.5; a ledge found
        // near the landing turns that into 10.
        AI_EvalFunc_COLQueryBox_C(me, 1, &lo, &hi);
        if (Nearest(1, p, 0x1000A).Valid()) return 10.0f;
    }
    return h;
}

int32_t NextHangAction(int32_t value) {
    // The order matters: a value with both a 0x38000 bit and bit 1 gives 163, not 132.
    if (value & 0x38000) return 163;
    if (value & 1) return 132;
    return 162;
}

// The mount onto a beam or a narrow ledge he walks into: with the stick
// pushed, the nearest such line that query slot 0 (a sphere about him,
// asked by the caller) found, running within 80 degrees of his sight. A beam (0x80400) takes him at the point nearest him,
// 0.75 from its ends, onto the beam walk; a narrow ledge (0xA) at its first
// end onto the ledge track, on the side his sight is on. False, and nothing
// changed, otherwise (and without the track to hand him to).
bool MountNarrow(OBJ_tdst_GameObject* me, AI_Function* beam_walk, AI_Function* ledge) {
    // Written as a negated comparison so that a value that is not a number also counts as no push.
    if (!(Float(Tarvo_mf_StickMagnitude) >= 0.25f)) return false;
    const MATH_tdst_Vector feet = Position(me);
    const MATH_tdst_Vector facing = Sight(me);
    const Hit seg = Nearest(0, feet, 0x8040A);
    if (!seg.Valid()) return false;
    const int32_t value = seg.Value();
    const MATH_tdst_Vector e0 = seg.End(0), e1 = seg.End(1);
    const MATH_tdst_Vector axis = Normalised(Sub(e1, e0));
    // A line of no length has no way along it to face.
    if (IsNull(axis) || !(Angle(facing, axis) < 1.39624f)) return false;
    // A line that carries both beam and ledge bits is treated as a beam. The tests for the needed
    // track come before the first write, which keeps the promise that a false result changes
    // nothing.
    if (!(value & 0x80400) && (value & 10)) {
        if (!ledge) return false;
        // Turned a quarter about the vertical.
        const MATH_tdst_Vector side = TurnAboutZ(seg.Direction(), 0.5f * kPi);
        const bool left = Dot(facing, side) > 0.0f;
        // The side picks two matching values, class 198 with action 202 or class 197 with action
        // 203; they have to be changed together.
        Int(Tarvo_mi_MoveClass) = left ? 198 : 197;
        Float(Tarvo_mf_IdleStartTime) = Now();
        Int(Tarvo_mi_BehaviourState) = kOnLedge;
        Int(Tarvo_mi_MoveId) = 1081;
        Tarvo_fn_PutAwayWeapon(me, kPutAway);
        // Zones 0, 1 and 4 off for the move onto it.
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
        Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
        Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &e0, &axis, &kUp, 0.6f, left ? 202 : 203, 0, ledge, -2);
        Tarvo_fn_StartOrientToObject(me, 0, 0);
        Tarvo_fn_SetAttachedActionMode(me, 4, 1, 3.0f);
        return true;
    }
    if (!(value & 0x80400) || !beam_walk) return false;
    // The margin keeps him off the beam's ends: on a beam 4 long, feet beside a point 0.2 from one
    // end are taken to 0.75 from it.
    const MATH_tdst_Vector m = NearestWithMargin(feet, e0, e1, 0.75f);
    Float(Tarvo_mf_IdleStartTime) = Now();
    Int(Tarvo_mi_MoveClass) = 323;
    // Zones 0, 1 and 4 off, and ignore-mask bit 32, for the move onto it.
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x20, 0);
    Tarvo_fn_PutAwayWeapon(me, kPutAway);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &m, &axis, &kUp, 0.7f, 328, 0, beam_walk, 323);
    Tarvo_fn_StartOrientToObject(me, 1, 1);
    Tarvo_fn_SetAttachedActionMode(me, 3, 1, 3.0f);
    Int(Tarvo_mi_BehaviourState) = 15;
    Int(Tarvo_mi_MoveId) = 1501;
    return true;
}

}  // namespace

// Writes 1 to out when he teeters, begins to hang or mounts, else 0. A nonzero force drops the
// 0.15 closeness limit and the teeter choice, but the edge must still lie within the 0.7 query and
// he must still face over it.
void Tarvo_fn_bCheckFeetEdge(OBJ_tdst_GameObject* hero, int32_t* out, int32_t force) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_feet, g_feet_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    OBJ_tdst_GameObject* me = hero;
    const bool on_ledge = Int(Tarvo_mi_BehaviourState) == kOnLedge;
    const MATH_tdst_Vector feet = Position(me);
    const MATH_tdst_Vector facing = Sight(me);
    // 1.
    const MATH_tdst_Vector centre{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &centre, 0.7f);
    const Hit edge = Nearest(0, feet, 0x43E00F);
    // 2. An edge under the feet.
    if (edge.Valid()) {
        const MATH_tdst_Vector c = edge.ClosestTo(feet);
        MATH_tdst_Vector e = Normalised(Horizontal(edge.Direction()));
        if ((Length(Sub(c, feet)) < 0.15f || force) && !IsNull(e)) {
            // The direction e points away from the floor, over the drop. On a ledge it is reversed
            // for the facing test and the drop measurement, then turned back before the hang is
            // placed.
            if (on_ledge) e = Neg(e);
            int32_t edge_action = on_ledge ? 201 : 115;
            // If he faces away from the drop, nothing in this block applies and control goes on to
            // the mount test.
            if (Dot(Horizontal(facing), e) > 0.0f) {
                const int32_t value = edge.Value();
                if (!on_ledge) {
                    // Nothing between his body and the point past the edge.
                    const MATH_tdst_Vector from = Add(feet, V(0.0f, 0.0f, 0.5f));
                    const MATH_tdst_Vector past = Add(c, Scale(e, 0.3f));
                    // Cast level at half a unit above the feet. A hit means something such as a
                    // wall stands between him and the drop, and the whole check ends there,
                    // without the mount test.
                    const MATH_tdst_Vector ray = V(past.x - from.x, past.y - from.y, 0.0f);
                    if (AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1)) return;
                }
                const float drop = DropHeight(me, c, e, feet);
                if (on_ledge) {
                    e = Neg(e);
                    edge_action = 201;
                } else {
                    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
                    const int32_t move_class = Int(Tarvo_mi_MoveClass);
                    // The current action is tested before the move class, so actions 42 and 60 use
                    // the 3.1 limit even in class 2. For a drop of 3.5, class 2 does nothing,
                    // class 1 hangs with 115, and other classes teeter or hang. A drop of 2.9
                    // starts nothing in any of them.
                    if (action == 42 || action == 60) {
                        if (drop < kTeeterDrop) return;
                        edge_action = 116;
                    } else if (move_class == 2) {
                        if (drop < 8.75f) return;
                        edge_action = 116;
                    } else if (!force && move_class != 1) {
                        if (drop < kTeeterDrop) return;
                        uint32_t found[3] = {};
                        const MATH_tdst_Vector back = Add(Sub(c, Scale(e, 0.3f)), V(0.0f, 0.0f, 0.6f));
                        // Searches around a point 0.3 back from the edge and 0.6 up. When nothing
                        // is found he stops at the edge; when something is found behind him he
                        // goes over into the hang instead.
                        if (AI_EvalFunc_COLObjectsSearch_C(me, found, &back, 0.4f, -1, 0, 0, 2, 3) <= 0) {
                            // Teeters at the edge.
                            Tarvo_fn_SendMessageToCompanion(me, 353, nullptr);
                            Int(Tarvo_mi_MoveClass) = 0;
                            Int(Tarvo_mi_PrevMoveClass) = -2;
                            Vec(Tarvo_mv_FaceDir) = e;
                            Vec(Tarvo_mv_DesiredDir) = e;
                            AI_EvalFunc_ACTActionSet_C(me, 20);
                            // He is stopped and turned to face the drop, but the behaviour state
                            // is left as it was, as teetering is not a behaviour of its own here.
                            Stop(me);
                            Face(me, e);
                            *out = 1;
                            return;
                        }
                        edge_action = 115;
                    } else {
                        if (drop < kTeeterDrop) return;
                        edge_action = 115;
                    }
                }
                // 6. The edge behaviour.
                Int(Tarvo_mb_WeaponDrawn) = 0;
                AI_EvalFunc_ACTSecondaryActionEnd_C(me, 0);
                Tarvo_fn_SnapSword(me, 0, 3);
                Tarvo_fn_StartModeBlend(me, 0, 0.0f, 0.0f);
                // He is detached only from a father with the 0x20 flag; under another father he
                // stays attached through the move.
                if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(me))
                    if (AI_EvalFunc_OBJExtFlagsTest_C(father, 0x20)) AI_EvalFunc_OBJFatherDetach_C(me);
                AI_EvalFunc_COLZDEFlagsSet_C(me, 0x20, 0);
                AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
                // He hangs facing the wall, so from the floor he is turned round first. On a ledge
                // the facing test has already shown that he looks that way.
                if (!on_ledge) Face(me, Neg(facing));
                Tarvo_fn_SetHangKind(me, (value & 3) ? 1 : 2);
                // The target keeps 0.5 from the edge's ends and then moves 0.5 out over the drop,
                // so it lies beside the edge and not on it.
                const MATH_tdst_Vector m = Add(NearestWithMargin(c, edge.End(0), edge.End(1), 0.5f), Scale(e, 0.5f));
                const MATH_tdst_Vector toward = Neg(e);
                AI_Function* hang = ModelFunction(g_feet.aul_Values[kRefHangTrack]);
                Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
                // Action 116 uses a fixed 0.266 and then a hang action chosen from the edge's
                // value. The others last as long as their own animation and end in the stored hang
                // idle action, which is read after the hang kind has been set.
                if (edge_action == 116) {
                    Tarvo_fn_SendMessageToCompanion(me, 353, nullptr);
                    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &m, &toward, &kUp, 0.266f, 116, 0, hang,
                                                            NextHangAction(value));
                } else {
                    const float duration = AI_EvalFunc_ACTActionDurationGet_C(me, edge_action);
                    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &m, &toward, &kUp, duration, edge_action, 0, hang,
                                                            Int(Tarvo_mi_HangIdleAction));
                }
                Tarvo_fn_StartOrientToObject(me, 1, 1);
                const MATH_tdst_Vector zone{0.0f, 0.3f, 0.0f};
                Tarvo_fn_StoreZoneCentres(me, &zone, 0.5f);
                Float(Tarvo_mf_HangFromFloorTime) = Now();
                Int(Tarvo_mi_ShimmyDirection) = 0;
                Int(Tarvo_mb_HangSettled) = 0;
                Int(Tarvo_mi_BehaviourState) = 7;
                Int(Tarvo_mi_MoveId) = 1073;
                *out = 1;
                return;
            }
        }
    }
    // 3. Ledges and beams: the mount test, not from a ledge he stands on,
    // over the query of step 1 (0.7): any further and, running along the
    // top of a wall, he would mount its own edge.
    if (on_ledge) return;
    if (MountNarrow(me, ModelFunction(g_feet.aul_Values[kRefBeamTrack]),
                    ModelFunction(g_feet.aul_Values[kRefLedgeTrack])))
        *out = 1;
}

int32_t Tarvo_trk_MountNarrow() {
    if (!AI_gpst_CurrentGameObject || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer)
        return AI_C_CodeCompiledEnd;
    AI_ProcedureRefresh(g_mount, g_mount_stamp);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const MATH_tdst_Vector centre{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &centre, 0.8f);
    if (!MountNarrow(me, ModelFunction(g_mount.aul_Values[kRefBeamTrack]),
                     ModelFunction(g_mount.aul_Values[kRefLedgeTrack])))
        return AI_C_CodeCompiledEnd;
    return EndFrame();
}

// Puts him on a ledge line within 0.3 of his feet, with no demand on the stick or his facing. The
// weapon and the collision zones are not touched here, unlike in the mount.
void Tarvo_fn_bStepOntoEdge(OBJ_tdst_GameObject* hero, int32_t* out) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_step, g_step_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    const MATH_tdst_Vector feet = Position(hero);
    const MATH_tdst_Vector centre{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_COLQueryLocalSphere_C(hero, 0, &centre, 0.3f);
    const Hit edge = Nearest(0, feet, 0x1000A);
    if (!edge.Valid()) return;
    const MATH_tdst_Vector e0 = edge.End(0), e1 = edge.End(1);
    MATH_tdst_Vector axis = Normalised(Horizontal(Sub(e1, e0)));
    // The height is removed before normalising, so a line that runs straight up leaves no
    // direction to face and is refused.
    if (IsNull(axis)) return;
    // Picks whichever way along the ledge is closer to his sight, so he turns at most a quarter.
    // With an axis of (0, 1, 0) and a sight of (0, -1, 0) the product is -1 and the axis is
    // reversed.
    if (Dot(axis, Sight(hero)) < 0.0f) axis = Neg(axis);
    const MATH_tdst_Vector m = NearestWithMargin(feet, e0, e1, 0.5f);
    Float(Tarvo_mf_IdleStartTime) = Now();
    Int(Tarvo_mi_BehaviourState) = kOnLedge;
    Int(Tarvo_mi_MoveId) = 1081;
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(hero, 0, &m, &axis, &kUp, 0.3f, 197, 0,
                                            ModelFunction(g_step.aul_Values[kRefLedgeTrack]), -2);
    Tarvo_fn_StartOrientToObject(hero, 1, 1);
    *out = 1;
}

// Finds where the edge's line crosses the upright plane through the hero that has his X axis as
// its normal, which is the point of the edge straight ahead of or behind him.
void Tarvo_fn_vGetEdgeGrabPoint(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out, const MATH_tdst_Vector* end0,
                                const MATH_tdst_Vector* end1) {
    AI_ProcedureContext context(hero);
    *out = FarPoint();
    if (!hero) return;
    const MATH_tdst_Vector pos = Position(hero);
    const MATH_tdst_Vector x = AxisX(hero);
    MATH_tdst_Vector p{};
    AI_EvalFunc_MATHLinePlaneIntersect_C(&pos, &x, end0, end1, &p);
    // A null point is read as no crossing, so the caller gets FarPoint then, as it does without a
    // hero.
    if (!IsNull(p)) *out = p;
}
