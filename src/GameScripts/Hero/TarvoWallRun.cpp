/*
 * Drives a run on a wall as a small state machine whose state is the action id: the first contact
 * decides between running up and running along, and a short pause at the top ends in a fall. Later
 * frames keep him facing by the wall's reported normal until a ledge, a column, the ground, a jump
 * or the loss of the wall takes him off. The previous normal, the last steady normal and sight,
 * and the run vector are kept in his variables, and corners are judged against them. The ways out
 * clear the wall flag and the button latch, or leave them cleared, before another track takes
 * over.
 */
#include "GameScripts/Hero/TarvoWallRun.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoColumnGrab.h"
#include "GameScripts/Hero/TarvoEdgeGrab.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

using namespace tarvoedge;

namespace {

// The order here must match kRunRefs below, as the same index is used for the table and for the
// loaded values.
enum : int { kRefHero, kRefRays, kRefCamera, kRefHang, kRefAirborne, kRefCount };
const AI_tdst_KeyRef kRunRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},       {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_GameObject, Tarvo_C_Obj_Camera},     {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_Airborne},
};
AI_tdst_RefCache<kRefCount> g_run{kRunRefs, {}};
uint32_t g_run_stamp = 0xFFFFFFFFu;

constexpr int32_t kWallReport = 0x80;
constexpr int32_t kGroundReport = 0x40;
constexpr int32_t kGroundZone = 0x100000;
constexpr uint32_t kWallFlag = 0x40000000u;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
int32_t Current(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ACTCurrentActionGet_C(me); }
// Zero counts as positive, so a side is chosen even when he is exactly in line.
float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }
// The signed angle from a to b about the vertical axis (up or down).
float AngleAbout(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, const MATH_tdst_Vector& axis) {
    const float angle = AngleAboutZ(a, b);
    // Seen about a downward axis the same turn has the opposite sign: 0.5 about up is -0.5 about
    // down. RunningAlong relies on this to use one test for both running directions.
    return axis.z < 0.0f ? -angle : angle;
}
MATH_tdst_Vector Turned(const MATH_tdst_Vector& v, MATH_tdst_Vector axis, float angle) {
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHVecRotateAround_C(&v, &axis, angle, &out);
    return out;
}
void Look(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& sight) { AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &kUp); }

// The second argument of the call sets flags and the third clears them. A new way off the wall has
// to turn this off as well; Air and CatchLedge do it for their callers.
void WallFlag(OBJ_tdst_GameObject* me, bool on) {
    if (on)
        AI_EvalFunc_DYNFlagsSet_C(me, kWallFlag, 0);
    else
        AI_EvalFunc_DYNFlagsSet_C(me, 0, kWallFlag);
}
void Unlatch() { Int(Tarvo_mi_ActionButtonLatch) = 0; }
void SwordAway(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_ACTSecondaryActionEnd_C(me, 0);
    Tarvo_fn_SnapSword(me, 0, 3);
    Tarvo_fn_SetWeaponActivation(me, -1, 0);
}
// Into the air; keep: the take-off height of before the run stays.
int32_t Air(OBJ_tdst_GameObject* me, int32_t action, int32_t transition = -2, int32_t flags = 0, int32_t blend = 0,
            bool keep = false) {
    // The state is left for good here, so callers must read item flags and fix his sight before
    // calling, and return the result straight away.
    WallFlag(me, false);
    Tarvo_fn_TransitionToAir(me, action, 0, 0, transition, flags, blend, keep ? 1 : 0);
    return EndFrame();
}

// The wall normal, or the zero vector when it points straight up (no
// direction to run by).
MATH_tdst_Vector WallSum(OBJ_tdst_GameObject* me) {
    MATH_tdst_Vector n{};
    AI_EvalFunc_COLReportNormalSumGet_C(me, kWallReport, &n);
    if (IsNull(Horizontal(n))) return kNull;
    return Normalised(n);
}

bool CannotRun(OBJ_tdst_GameObject* me) {
    // Either the touched wall element carries bit 0x40000 or the wet feet time is less than 2 old:
    // a stamp of 10.0 rules out running until 12.0.
    return (AI_EvalFunc_COLReportElementWordGet_C(me, kWallReport) & 0x40000) ||
           Now() - Float(Tarvo_mf_WetFeetTime) < 2.0f;
}

void TellCamera(int32_t value) {
    if (OBJ_tdst_GameObject* camera = Loaded(g_run.aul_Values[kRefCamera])) Camera_fn_SetPlayerRequest(camera, value);
}

int32_t CatchLedge(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& ledge, const MATH_tdst_Vector& sight) {
    WallFlag(me, false);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 32, 0);
    // Taking the world hand offset off the ledge point gives the body position that puts the hands
    // on it: a ledge at height 5 with hands 2 above his origin asks for height 3.
    const MATH_tdst_Vector target = Sub(ledge, ToWorld(me, Vec(Tarvo_mv_HangHandOffset)));
    const int32_t hang = Int(Tarvo_mi_ActLedgeHang);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &target, &sight, &kUp, 0.4f, hang, 0,
                                            ModelFunction(g_run.aul_Values[kRefHang]), hang);
    Tarvo_fn_StartOrientToObject(me, 1, 1);
    const MATH_tdst_Vector offset{0.0f, 0.3f, 0.0f};
    Tarvo_fn_StartZdeBlend(me, &offset, 0.5f);
    Unlatch();
    Int(Tarvo_mi_HangFlagA) = 0;
    Int(Tarvo_mi_HangFlagB) = 0;
    // Set last, after the calls above have started the move to the ledge; these are the same 7 and
    // 1073 with which the hang is entered from action 82.
    Int(Tarvo_mi_BhvState) = 7;
    Int(Tarvo_mi_ActionId) = 1073;
    return EndFrame();
}

MATH_tdst_Vector LedgeTop(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& along, float reach) {
    // The search starts 1 above his position. When no ledge is found the result is a far point, so
    // callers must test IsFar before using it.
    const MATH_tdst_Vector from = Add(Position(me), kUp);
    MATH_tdst_Vector top{};
    Tarvo_fn_vFindLedgeTop(me, &top, &from, &along, reach);
    return top;
}

void StopAtTop(OBJ_tdst_GameObject* me) {
    WallFlag(me, false);
    AI_EvalFunc_ACTActionSet_C(me, 78);
    // The stamp starts the 0.2 wait in Tarvo_trk_WallRun; RunningUp also looks at the new id to
    // see that the run has just ended.
    Float(Tarvo_mf_WallStopTime) = Now();
    Int(Tarvo_mi_ActionId) = 1054;
}

// The wall right in front of his body (within 0.15 of it at his hips): the
// entry leaves him there, and the contact's report only comes with the next
// collision pass. *normal and *wall are the ray's.
bool WallJustAhead(OBJ_tdst_GameObject* me, MATH_tdst_Vector* normal, OBJ_tdst_GameObject** wall) {
    const MATH_tdst_Vector ahead = Normalised(Horizontal(Sight(me)));
    if (IsNull(ahead)) return false;
    OBJ_tdst_GameObject* list = Loaded(g_run.aul_Values[kRefRays]);
    OBJ_tdst_GameObject* skip = Loaded(g_run.aul_Values[kRefHero]);
    const MATH_tdst_Vector from = Add(Position(me), V(0.0f, 0.0f, 0.5f));
    // 0.65 is the 0.5 from his centre to the front of his body plus the 0.15 of allowed gap.
    const MATH_tdst_Vector ray = Scale(ahead, 0.65f);
    OBJ_tdst_GameObject* hit =
        list ? AI_EvalFunc_COLRayCastList_C(list, &from, &ray, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(me),
                                            skip ? skip : me)
             : AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1);
    if (!hit || hit == me) return false;
    AI_EvalFunc_COLRayHitNormalGet_C(me, normal);
    *wall = hit;
    // A floor or ceiling has no horizontal part in its normal and is not taken as a wall.
    return !IsNull(Horizontal(*normal));
}

int32_t FirstContact(OBJ_tdst_GameObject* me) {
    MATH_tdst_Vector ahead_normal{};
    OBJ_tdst_GameObject* ahead_wall = nullptr;
    const bool reported = AI_EvalFunc_COLReportTest_C(me, kWallReport) != 0;
    // The ray is cast only without a report, so ahead_normal and ahead_wall stay empty whenever
    // `reported` is true. The choices between the two further down depend on that.
    if (!reported && !WallJustAhead(me, &ahead_normal, &ahead_wall)) {
        Unlatch();
        return Air(me, 59);
    }
    if (reported) Int(Tarvo_mi_SurfaceMaterial) = AI_EvalFunc_COLReportElementByteGet_C(me, kWallReport);
    const MATH_tdst_Vector sight = Sight(me);
    if (CannotRun(me)) {
        Unlatch();
        MATH_tdst_Vector n = ahead_normal;
        if (reported) AI_EvalFunc_COLReportNormalGet_C(me, kWallReport, &n);
        const float a = AngleAbout(sight, Neg(Normalised(n)), kUp);
        // The limits are 30 degrees to either side of straight into the wall. Met at 45 degrees,
        // 0.785 is over 0.5236 and gives 102 or, from the other side, 101; nearly head-on gives
        // 88.
        const int32_t bounce = a < -0.523599f ? 101 : a > 0.523599f ? 102 : 88;
        return Air(me, 59, bounce, 16, 0);
    }
    Tarvo_fn_AttachToSupport(me, reported ? AI_EvalFunc_COLReportOtherObjectGet_C(me, kWallReport) : ahead_wall);
    Stop(me);
    Float(Tarvo_mf_WallRunTime) = Now();
    MATH_tdst_Vector normal = reported ? WallSum(me) : Normalised(ahead_normal);
    if (reported && Int(Tarvo_mi_WallNormalFromSight)) {
        // In this mode a normal picked by his sight replaces the sum, which in a corner would mix
        // both walls. If none fits he falls.
        if (!AI_EvalFunc_COLReportNormalNearGet_C(me, kWallReport, &sight, 0.707107f, &normal)) {
            Unlatch();
            return Air(me, 59);
        }
    }
    normal = Normalised(normal);
    // No wall to speak of: a normal straight up.
    if (IsNull(Horizontal(normal))) {
        Unlatch();
        return Air(me, 59);
    }
    Vec(Tarvo_mv_WallNormal) = normal;
    // The zero vector tells RunningAlong that its first frame is still to come and its saved
    // directions must be set up.
    Vec(Tarvo_mv_WallRunPrevNormal) = kNull;
    WallFlag(me, true);
    const MATH_tdst_Vector into = Neg(normal);
    AI_EvalFunc_DYNScriptVectorSet_C(me, &into);
    AI_EvalFunc_DYNScriptValueSet_C(me, 0.3f);
    // 0.866025 is the cosine of 30 degrees. Coming in 20 degrees off head-on gives 0.94 and runs
    // up; 40 degrees off gives 0.77 and runs along.
    if (!(-Dot(sight, normal) > 0.866025f)) {
        // Along the wall.
        const MATH_tdst_Vector p = Sub(sight, Scale(normal, Dot(sight, normal)));
        const float b = AngleAbout(sight, p, kUp);
        const MATH_tdst_Vector q = TurnAboutZ(sight, b);
        // The level direction along the wall is tilted in the wall's plane by 0.707107 radians,
        // about 40.5 degrees, and scaled to 6. On an upright wall that is 4.56 along and 3.90 in
        // height. Sign(b) mirrors the turn so that both running directions tilt alike.
        Vec(Tarvo_mv_WallRunVector) = Scale(Turned(q, normal, -0.707107f * Sign(b)), 6.0f);
        AI_EvalFunc_ACTActionSet_C(me, AngleAbout(normal, Neg(sight), kUp) > 0.0f ? 93 : 94);
        Int(Tarvo_mi_ActionId) = 1056;
        return AI_C_CodeCompiledEnd;
    }
    // Up the wall.
    if (Current(me) == 82) {
        // Coming from action 82 he goes straight into the hang with 83, without looking for a
        // ledge.
        WallFlag(me, false);
        AI_EvalFunc_COLZDEFlagsSet_C(me, 32, 0);
        Look(me, into);
        AI_EvalFunc_ACTActionSet_C(me, 83);
        Unlatch();
        Int(Tarvo_mi_HangFlagA) = 0;
        Int(Tarvo_mi_HangFlagB) = 0;
        Tarvo_fn_SetActionAndTrack(me, ModelFunction(g_run.aul_Values[kRefHang]), 83, 7, 1071);
        return EndFrame();
    }
    const MATH_tdst_Vector ledge = LedgeTop(me, into, 2.0f);
    // A ledge already within reach is caught at once, so the upward run begins only when there is
    // none.
    if (!IsFar(ledge)) return CatchLedge(me, ledge, into);
    Look(me, into);
    AI_EvalFunc_ACTActionSet_C(me, 77);
    Int(Tarvo_mi_ActionId) = 1052;
    return AI_C_CodeCompiledEnd;
}

int32_t RunningUp(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector centre{0.0f, -0.2f, 1.0f};
    AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &centre, 0.5f);
    int32_t grabbed = 0;
    Tarvo_fn_bGrabColumnOrPole(me, &grabbed, 0);
    if (grabbed) {
        Unlatch();
        WallFlag(me, false);
        return EndFrame();
    }
    const MATH_tdst_Vector sight = Sight(me);
    const MATH_tdst_Vector ledge = LedgeTop(me, sight, 2.1f);
    if (!IsFar(ledge)) {
        // The height limit counts from the take-off, not from where he is now. With a take-off at
        // 0, a ledge at 5 is caught; one at 6 is not, and he stops below it once he is higher than
        // 4.8.
        if (ledge.z - Vec(Tarvo_mv_TakeOffPos).z < 5.1f) return CatchLedge(me, ledge, sight);
        if (ledge.z - Position(me).z < 1.2f) StopAtTop(me);
    }
    // StopAtTop may just have changed the id; going on would let the checks below replace the
    // pause with a fall or a jump.
    if (Int(Tarvo_mi_ActionId) == 1054) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* list = Loaded(g_run.aul_Values[kRefRays]);
    OBJ_tdst_GameObject* skip = Loaded(g_run.aul_Values[kRefHero]);
    // The ray has the length of his sight and starts 1 above his feet, so the run also ends when
    // the wall stops at that height.
    const MATH_tdst_Vector from = Add(Position(me), kUp);
    OBJ_tdst_GameObject* hit =
        list ? AI_EvalFunc_COLRayCastList_C(list, &from, &sight, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(me),
                                            skip ? skip : me)
             : AI_EvalFunc_COLRayCast_C(me, &from, &sight, -1, 0, 0, 1);
    if (hit == me) hit = nullptr;
    // Going on needs the button held, a wall still ahead and no ground zone contact; failing one
    // of them he falls with 89.
    if (tarvobuttons::Held(me, 5) && hit && !AI_EvalFunc_COLReportTest_C(me, kGroundZone)) {
        if (AI_EvalFunc_COLReportElementWordGet_C(me, 0xFFFF) & 0x10000) {
            Unlatch();
            return Air(me, 89);
        }
        if (tarvobuttons::JustPressed(me, 0)) {
            WallFlag(me, false);
            Int(Tarvo_mi_WallSide) = 0;
            TellCamera(2);
            Unlatch();
            Tarvo_fn_SetActionAndTrack(me, ModelFunction(g_run.aul_Values[kRefAirborne]), 219, 4, 1043);
            const MATH_tdst_Vector pos = Position(me);
            // From here on heights count from the wall: both the 5.1 ledge limit and the drop of 1
            // allowed in RunningAlong are measured from this position.
            Vec(Tarvo_mv_TakeOffPos) = pos;
            Float(Tarvo_mf_FallStartHeight) = pos.z;
            Int(Tarvo_mi_ApexPassed) = 0;
            return EndFrame();
        }
        if (LayerEnded(me)) StopAtTop(me);
        return AI_C_CodeCompiledEnd;
    }
    Unlatch();
    return Air(me, 89);
}

int32_t RunningAlong(OBJ_tdst_GameObject* me) {
    if (AI_EvalFunc_ACTIsSecondaryActionFree_C(me)) SwordAway(me);
    int32_t grabbed = 0;
    Tarvo_fn_bGrabColumnOrPole(me, &grabbed, -1);
    if (grabbed) {
        SwordAway(me);
        WallFlag(me, false);
        return EndFrame();
    }
    const int32_t action = Current(me);
    if (tarvobuttons::JustPressed(me, 2)) {
        // The attack plays as a secondary action, so the run itself goes on; 99 belongs to one
        // running side and 100 to the other.
        if (action == 93 || action == 95) AI_EvalFunc_ACTSecondaryActionSet_C(me, 99);
        if (action == 94 || action == 96) AI_EvalFunc_ACTSecondaryActionSet_C(me, 100);
    }
    int32_t caught = 0;
    Tarvo_fn_bTryCatchLedge(me, &caught);
    if (caught) {
        SwordAway(me);
        WallFlag(me, false);
        return EndFrame();
    }
    if (!AI_EvalFunc_COLReportTest_C(me, kWallReport)) {
        Unlatch();
        SwordAway(me);
        // With the wall gone there is no normal to steer by, so he leaves along the sight saved on
        // the last steady stretch.
        Look(me, Vec(Tarvo_mv_WallRunSight));
        return Air(me, 59, -2, 0, 0, true);
    }
    MATH_tdst_Vector n = WallSum(me);
    if (IsNull(n)) {
        Unlatch();
        SwordAway(me);
        return Air(me, 59, -2, 0, 0, true);
    }
    MATH_tdst_Vector& prev = Vec(Tarvo_mv_WallRunPrevNormal);
    if (IsNull(prev)) {
        // s tells on which side of him the wall lies, and the cross product with the signed
        // vertical gives the level direction along it. His side axis then stands in as the
        // previous normal until the end of this frame.
        const float s = Sign(AngleAbout(n, Neg(Sight(me)), kUp));
        const MATH_tdst_Vector sight = Normalised(Cross(n, V(0.0f, 0.0f, s)));
        if (!IsNull(sight)) Look(me, sight);
        prev = Normalised(Scale(AxisX(me), s));
        Vec(Tarvo_mv_WallNormal) = prev;
        Vec(Tarvo_mv_WallRunSight) = Sight(me);
    }
    const bool special = (AI_EvalFunc_COLReportElementWordGet_C(me, kWallReport) & 0x30000) != 0;
    if (CannotRun(me) || special) {
        Unlatch();
        SwordAway(me);
        // An element that rules out running takes precedence over bits 0x30000 and gives 101;
        // those bits alone give 254.
        return CannotRun(me) ? Air(me, 59, 101, 16, 0, true) : Air(me, 59, 254, 0, 0, true);
    }
    // -0.087156 is the cosine of 95 degrees. Around an outer corner his sight turns into the plane
    // of the old wall, and past 5 degrees he falls off, faced along that wall again rather than
    // around the corner.
    if (Dot(Sight(me), Vec(Tarvo_mv_WallNormal)) < -0.087156f) {
        Unlatch();
        SwordAway(me);
        Look(me, TurnAboutZ(Vec(Tarvo_mv_WallNormal), ItemFlag(me, 2) ? -kPi / 2.0f : kPi / 2.0f));
        const MATH_tdst_Vector friction{1.0f, 1.0f, 0.0f};
        AI_EvalFunc_DYNFrictionVectorSet_C(me, &friction);
        return Air(me, 59, -2, 0, 0, true);
    }
    // The reference normal and sight move only when two frames in a row report the same normal.
    // Across a bend they keep the values from before it, which is what both corner tests compare
    // with.
    if (AI_VecEqual(&n, &prev)) {
        Vec(Tarvo_mv_WallRunSight) = Sight(me);
        Vec(Tarvo_mv_WallNormal) = n;
    }
    prev = n;
    const MATH_tdst_Vector into = Neg(n);
    AI_EvalFunc_DYNScriptVectorSet_C(me, &into);
    const MATH_tdst_Vector c = Cross(kUp, n);
    MATH_tdst_Vector& run = Vec(Tarvo_mv_WallRunVector);
    // The sign comes from the run vector, so he keeps his direction along the wall when the normal
    // changes.
    const float sigma = Sign(Dot(Normalised(run), c));
    const MATH_tdst_Vector sight = Scale(c, sigma);
    if (!IsNull(sight)) Look(me, Normalised(sight));
    const MATH_tdst_Vector axis{0.0f, 0.0f, sigma};
    // Turning about the vertical brings the heading of the run vector into line with his new sight
    // and leaves its length and its height part untouched.
    run = Turned(run, axis, AngleAbout(Normalised(run), Sight(me), axis));
    // An inner corner turns him away from the saved sight; the limit is 60 degrees. A 45 degree
    // bend (0.785) is run through, a right-angled one (1.571) takes him off with 217, facing the
    // new wall.
    if (AngleAbout(Sight(me), Vec(Tarvo_mv_WallRunSight), axis) > 1.047198f) {
        Unlatch();
        SwordAway(me);
        WallFlag(me, false);
        const MATH_tdst_Vector away = Neg(WallSum(me));
        if (!IsNull(away)) Look(me, away);
        Int(Tarvo_mi_WallSide) = 1;
        Tarvo_fn_SetActionAndTrack(me, ModelFunction(g_run.aul_Values[kRefAirborne]), 217, 4, 1043);
        return EndFrame();
    }
    const int32_t now_action = Current(me);
    // 93 and 94 are the entries to 95 and 96. A released latch cuts the entry short after 0.1,
    // otherwise it plays to its end.
    if ((!Int(Tarvo_mi_ActionButtonLatch) && Now() - Float(Tarvo_mf_WallRunTime) >= 0.1f) ||
        ((now_action == 93 || now_action == 94) && LayerEnded(me))) {
        if (now_action == 93) AI_EvalFunc_ACTActionSet_C(me, 95);
        if (now_action == 94) AI_EvalFunc_ACTActionSet_C(me, 96);
    }
    // Read again because the lines above may just have changed the action.
    const int32_t a = Current(me);
    // The run also ends when he sinks more than 1 below the take-off height: having started at
    // 2.0, he falls below 1.0.
    if (Position(me).z < Vec(Tarvo_mv_TakeOffPos).z - 1.0f || ((a == 95 || a == 96) && LayerEnded(me))) {
        Unlatch();
        SwordAway(me);
        return Air(me, 59, ItemFlag(me, 2) ? 97 : 98, 16, 4, true);
    }
    if (AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
        Unlatch();
        SwordAway(me);
        WallFlag(me, false);
        Tarvo_fn_SetFootIKMode(me, 1, 10.0f, 0.0f);
        int32_t landed = 0;
        Tarvo_fn_bLandOnBeam(me, &landed);
        // A beam is tried first; normal movement follows only if he did not land on one, so the
        // two never both start.
        if (!landed) Tarvo_fn_TransitionToMovement(me, -1, -2, 0, 0);
        return EndFrame();
    }
    if (tarvobuttons::JustPressed(me, 0)) {
        Unlatch();
        SwordAway(me);
        TellCamera(1);
        WallFlag(me, false);
        // Item flags 2 and 4 tell the running side. With neither set the action stays, but he
        // still goes over to the airborne track.
        if (ItemFlag(me, 2)) {
            Int(Tarvo_mi_WallSide) = 1;
            AI_EvalFunc_ACTActionSet_C(me, 107);
        } else if (ItemFlag(me, 4)) {
            Int(Tarvo_mi_WallSide) = 0;
            AI_EvalFunc_ACTActionSet_C(me, 108);
        }
        Int(Tarvo_mi_BhvState) = 4;
        Int(Tarvo_mi_ActionId) = 1043;
        if (AI_Function* air = ModelFunction(g_run.aul_Values[kRefAirborne])) AI_EvalFunc_AITrackCurChange_C(air);
        const MATH_tdst_Vector pos = Position(me);
        // The jump starts a new flight, so take-off, fall height and apex begin again here, unlike
        // the falls above, which keep the old take-off height.
        Vec(Tarvo_mv_TakeOffPos) = pos;
        Float(Tarvo_mf_FallStartHeight) = pos.z;
        Int(Tarvo_mi_ApexPassed) = 0;
        return EndFrame();
    }
    return AI_C_CodeCompiledEnd;
}

}  // namespace

int32_t Tarvo_trk_WallRun() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_run, g_run_stamp);
    // An id other than these four leaves him untouched for the frame, so whoever starts this track
    // must set 1051 first.
    switch (Int(Tarvo_mi_ActionId)) {
        case 1051:
            return FirstContact(me);
        case 1052:
            return RunningUp(me);
        case 1054:
            if (Now() - Float(Tarvo_mf_WallStopTime) >= 0.2f) return Air(me, 78);
            return AI_C_CodeCompiledEnd;
        case 1056:
            return RunningAlong(me);
        default:
            return AI_C_CodeCompiledEnd;
    }
}
