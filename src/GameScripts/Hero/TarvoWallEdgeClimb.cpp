#include "GameScripts/Hero/TarvoWallEdgeClimb.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

using namespace tarvoedge;

namespace {

enum : int { kRefRegistry, kRefVault, kRefMarker, kRefHero, kRefRays, kRefFinish, kRefCount };
const AI_tdst_KeyRef kClimbRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ObjectRegistry},
    {AI_REF_Function, Tarvo_C_Key_trk_Vault},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_Function, Tarvo_C_Key_trk_ClimbUpFinish},
};
AI_tdst_RefCache<kRefCount> g_climb{kClimbRefs, {}};
uint32_t g_climb_stamp = 0xFFFFFFFFu;

enum : int { kRefHang, kRefMovement, kRefFinishCount };
const AI_tdst_KeyRef kFinishRefs[kRefFinishCount] = {
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_Movement},
};
AI_tdst_RefCache<kRefFinishCount> g_finish{kFinishRefs, {}};
uint32_t g_finish_stamp = 0xFFFFFFFFu;

constexpr int32_t kWallReport = 0x80;
constexpr int32_t kVaultEdge = 0x40000;
constexpr float kCos45 = 0.707107f;
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}

OBJ_tdst_GameObject* Cached(int ref) { return Loaded(g_climb.aul_Values[ref]); }

// Material bits 0x220 on any wall he touches forbid climbing it.
bool WallForbids(OBJ_tdst_GameObject* me) {
    return AI_EvalFunc_COLReportIndexFind_C(me, kWallReport, 0x220) != -1;
}

// A vault needs room beyond the edge: four rays 0.2 above it, from half a
// unit before it to 0.7 past it, at two spacings to either side.
bool RoomToVault(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& x, const MATH_tdst_Vector& d) {
    OBJ_tdst_GameObject* list = Cached(kRefRays);
    OBJ_tdst_GameObject* skip = Cached(kRefHero);
    const MATH_tdst_Vector side = TurnAboutZ(d, kPi / 2.0f);
    const MATH_tdst_Vector ray = Scale(d, 1.2f);
    for (float offset : {-0.55f, -0.18f, 0.18f, 0.55f}) {
        const MATH_tdst_Vector from = Add(Sub(Add(x, Scale(side, offset)), Scale(d, 0.5f)), V(0.0f, 0.0f, 0.2f));
        OBJ_tdst_GameObject* hit =
            list ? AI_EvalFunc_COLRayCastList_C(list, &from, &ray, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(me),
                                                skip ? skip : me)
                 : AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1);
        if (hit && hit != me) return false;
    }
    return true;
}

bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }

}  // namespace

void Tarvo_fn_bClimbWallEdge(OBJ_tdst_GameObject* hero, int32_t* out, int32_t mask) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_climb, g_climb_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    OBJ_tdst_GameObject* me = hero;
    // 1-2. Into a wall he may climb, facing it.
    if (!AI_EvalFunc_COLReportTest_C(me, kWallReport) || WallForbids(me)) return;
    MATH_tdst_Vector n{};
    AI_EvalFunc_COLReportNormalGet_C(me, kWallReport, &n);
    n = Normalised(Horizontal(n));
    const MATH_tdst_Vector facing = Normalised(Horizontal(Sight(me)));
    if (IsNull(n) || !(Dot(facing, n) <= -kCos45)) return;
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    if (action == 42 || action == 45) return;
    // 3. The edge in front of him, up to 2.5 high.
    AI_EvalFunc_COLQueryObjectBox_C(me, 0, &kNull, 0.8f, 2.5f);
    const MATH_tdst_Vector pos = Position(me);
    const Hit hit = Nearest(0, pos, mask);
    if (!hit.Valid()) return;
    OBJ_tdst_GameObject* object = hit.Owner();
    int32_t kind = 0;
    if (OBJ_tdst_GameObject* registry = Cached(kRefRegistry); registry && object)
        ObjectRegistry_fn_iGetTypeOfObject(registry, object, &kind);
    // 4. Pull levers are never climbed; other registered objects only once
    // he has pushed against them a while.
    if (kind == ObjectRegistry_C_Type_PullLever) return;
    AI_Function* vault = ModelFunction(g_climb.aul_Values[kRefVault]);
    if (kind != 0 && !(vault && AI_EvalFunc_AITrackGet_C(2) == vault)) {
        if (!Int(Tarvo_mb_PushingWall) || !(Now() - Float(Tarvo_mf_WallPushTime) >= 0.4f)) return;
    }
    // 5. The edge runs across his way.
    MATH_tdst_Vector d = Normalised(Horizontal(hit.Direction()));
    if (Dot(d, facing) < 0.0f) d = Neg(d);
    if (!(std::fabs(Dot(d, Vec(Tarvo_mv_FaceDir))) >= kCos45) ||
        !(std::fabs(Dot(d, Vec(Tarvo_mv_DesiredDir))) >= kCos45))
        return;
    // 6. Where the edge crosses his own vertical plane; an edge lying in
    // that plane has no such point.
    const MATH_tdst_Vector e0 = hit.End(0), e1 = hit.End(1);
    const MATH_tdst_Vector side = AxisX(me);
    MATH_tdst_Vector x{};
    if (!LinePlane(e0, Normalised(Sub(e1, e0)), pos, side, &x)) return;
    PlaceMarker(g_climb.aul_Values[kRefMarker], x);
    const float h = x.z - pos.z;
    // 8 (tested before the vault so that a refused height changes nothing).
    if (!(h > 0.7f) || h > 2.5f) return;
    // 7.
    if (hit.Value() & kVaultEdge) {
        if (!RoomToVault(me, x, d)) return;
        const MATH_tdst_Vector v = Neg(d);
        // His position brought along V onto the plane through X with normal V.
        const float along = Dot(Sub(x, pos), v);
        const MATH_tdst_Vector p = Add(pos, Scale(v, along));
        Vec(Tarvo_mv_VaultStartPoint) = Add(V(x.x, x.y, p.z), Scale(v, std::fabs(along)));
        Tarvo_fn_StartSecondaryIfSword(me, 437);
        Int(Tarvo_mb_VaultOverEdge) = 1;
    }
    if (hit.Value() & 2) Int(Tarvo_mb_ClimbEdgeKind2) = 1;
    const bool high = h > 1.5f;
    const int32_t climb = high ? 367 : 366;
    const float weight = high ? h - 1.5f : (h - 0.7f) / 0.8f;
    // 9.
    Tarvo_fn_FollowGroundObject(me, object);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
    AI_EvalFunc_ACTActionSet_C(me, climb);
    AI_EvalFunc_ANIBlendReset_C(me);
    AI_EvalFunc_ANIBlendWeightSet_C(me, 1, weight);
    AI_EvalFunc_ANIPoseRefresh_C(me);
    Float(Tarvo_mf_WallClimbStartTime) = Now();
    // The climb's end track turns his sight towards this while he goes up:
    // over the edge, the way he came at it. Turned back towards where he
    // came from, the climb's own forward motion would carry him back off
    // the wall.
    Vec(Tarvo_mv_FaceDir) = d;
    Vec(Tarvo_mv_DesiredDir) = kNull;
    Int(Tarvo_mi_MoveId) = 1033;
    Tarvo_fn_StartModeBlend(me, 0, -1.0f, 0.0f);
    if (AI_Function* finish = ModelFunction(g_climb.aul_Values[kRefFinish])) AI_EvalFunc_AITrackCurChange_C(finish);
    *out = 1;
}

int32_t Tarvo_trk_ClimbUpFinish() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_finish, g_finish_stamp);
    int32_t& climb = Int(Tarvo_mb_VaultOverEdge);
    int32_t& beam = Int(Tarvo_mb_ClimbEdgeKind2);
    if (climb || beam) {
        MATH_tdst_Vector sight{};
        const MATH_tdst_Vector from = Sight(me), to = Vec(Tarvo_mv_SightFrom);
        AI_EvalFunc_MATHVecSlerp_C(&from, &to, Clamp(10.0f * FrameTime(), 0.0f, 1.0f), &sight);
        sight = Normalised(Horizontal(sight));
        if (!IsNull(sight)) Face(me, sight);
    }
    if (climb && Now() - Float(Tarvo_mf_WallClimbStartTime) < 0.2f) {
        const MATH_tdst_Vector target = Vec(Tarvo_mv_VaultStartPoint);
        const MATH_tdst_Vector pos = Position(me);
        const float f = Clamp(10.0f * FrameTime(), 0.0f, 1.0f);
        const MATH_tdst_Vector at{pos.x + (target.x - pos.x) * f, pos.y + (target.y - pos.y) * f, pos.z};
        AI_EvalFunc_OBJPosSet_C(me, &at);
    }
    if (!LayerEnded(me)) return AI_C_CodeCompiledEnd;
    if (climb) {
        climb = 0;
        // Nothing within 3.5 below, or only a steep slope more than 1.5
        // down: he hangs from the edge he vaulted.
        const MATH_tdst_Vector from = Position(me), down{0.0f, 0.0f, -3.5f};
        OBJ_tdst_GameObject* ground = AI_EvalFunc_COLRayCast_C(me, &from, &down, -1, 0, 0, 2);
        bool hang = ground == nullptr;
        if (ground) {
            MATH_tdst_Vector p{}, normal{};
            AI_EvalFunc_COLRayHitPointGet_C(me, &p);
            AI_EvalFunc_COLRayHitNormalGet_C(me, &normal);
            hang = from.z - p.z > 1.5f && Normalised(normal).z < kCos45;
        }
        if (hang) {
            Tarvo_fn_SetHangType(me, 32);
            AI_EvalFunc_COLZDEFlagsSet_C(me, 32, 0);
            Int(Tarvo_mi_HangFlagA) = 0;
            Int(Tarvo_mi_HangFlagB) = 0;
            Tarvo_fn_SetActionAndTrack(me, ModelFunction(g_finish.aul_Values[kRefHang]), 372, 7, 1073);
        } else {
            Tarvo_fn_TransitionToAir(me, 59, 0, 0, -2, 0, 0, 0);
        }
        return EndFrame();
    }
    if (!beam) {
        int32_t cls = 0;
        if (Float(Tarvo_mf_StickMagnitude) > 0.0f &&
            std::fabs(Float(Tarvo_mf_StickAngle)) <= 2.2f)
            Tarvo_fn_iGetMovementActionBasedOnJoy(me, &cls, Float(Tarvo_mf_StickMagnitude));
        Tarvo_fn_TransitionToMovement(me, cls, -2, 0, 0);
        AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
        Tarvo_fn_SetFootIKMode(me, 1, 10.0f, 0.5f);
        return EndFrame();
    }
    Tarvo_fn_StartSecondaryIfSword(me, 437);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    int32_t landed = 0;
    Tarvo_fn_bLandOnBeam(me, &landed);
    beam = 0;
    return EndFrame();
}
