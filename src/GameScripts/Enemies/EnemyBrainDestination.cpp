/*
 * Works out where the enemy goes and what it faces, and looks for another actor to fight. The
 * public procedures switch to the enemy's context and call Enter before reading variables, since
 * the helpers work on the running instance and on references that Enter refreshes.
 * UpdateDestination stores a new place and has a path planned to it when the movement state
 * allows. Places taken from an object are moved off wall cells, while layout places are kept as
 * they are.
 */
#include "GameScripts/Enemies/EnemyBrainDestination.h"

#include <cmath>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"

using namespace enemybrain;

namespace {

// Indexes into kRefs and the cached values, which must stay in this order.
enum : int { kDirector, kRegistry, kEnterCombat, kNetworkModel, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},
    {AI_REF_Function, EnemyBrain_C_Key_trk_EnterCombat},
    {AI_REF_Model, 0x08002881u},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr int32_t kWallBit = 0x20;
const char* const kNullBest = "AI Error: Cannot have a NullVector as The Best Target Position";

// Fails when the instance has no variable block of the expected size. Callers give their result a
// null value first, so a failure leaves that value standing.
bool Enter() {
    if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

OBJ_tdst_GameObject* Director() { return AI_pst_LiveObject(g_refs.aul_Values[kDirector]); }
OBJ_tdst_GameObject* Target() { return AI_pst_LiveObject(Ref(EnemyBrain_mk_Target)); }

// The grid and its bounds are tested before the cell is read. With no grid, or outside it, a point
// counts as free.
bool IsWall(const MATH_tdst_Vector& p) {
    return AI_EvalFunc_GRIDCountGet_C() > 0 && AI_EvalFunc_GRIDIsInGrid_C(&p) &&
           (AI_EvalFunc_GRIDCellGet_C(&p) & kWallBit);
}

// Objects of the waypoint-walker model, like waypoints of a network, are
// places the enemy goes to by its destination, not by their own position.
bool RunsNetworkModel(OBJ_tdst_GameObject* o) {
    const AI_Instance* instance = AI_pst_GetInstance(o);
    if (!instance || !instance->pst_Model) return false;
    const uint32_t model = g_refs.aul_Values[kNetworkModel];
    // A cached value still equal to its key has not been resolved and matches no model.
    return model != kRefs[kNetworkModel].ul_Key && model == plat::ToEngineAddress(instance->pst_Model);
}

// A point on a wall cell moves to the first free neighbour, by whole units.
// The cell the enemy holds is looked at with its own value: its mark of 32
// keeps the other enemies out, and an enemy sent to where it stands would
// otherwise be sent a cell away.
void OffWall(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector& out) {
    // The mark must be lifted before the first wall test and set again on the way out, whether or
    // not the point moved.
    EnemyBrain_fn_ReleaseGridCell(enemy);
    if (IsWall(out)) {
        // Straight neighbours come before diagonal ones. From a wall at (4, 7) the first tries are
        // (4, 8), (4, 6), (5, 7) and (3, 7), then (5, 8).
        static const float kSteps[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
        bool moved = false;
        for (const auto& s : kSteps) {
            const MATH_tdst_Vector p{out.x + s[0], out.y + s[1], out.z};
            if (!IsWall(p)) {
                out = p;
                moved = true;
                break;
            }
        }
        // With all eight neighbours blocked the error is reported and the point stays on its wall
        // cell.
        if (!moved) AI_DiagError("AI Error: Cannot find anyplace Where to place the actor");
    }
    EnemyBrain_fn_MarkGridCell(enemy);
}

// A living target decides the place and the object is then ignored. With neither, the result is
// the null vector, which is reported and still returned.
MATH_tdst_Vector BestPosition(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* object) {
    MATH_tdst_Vector out{0.0f, 0.0f, 0.0f};
    if (Target()) {
        // The layout place is taken as it is, even on a wall cell.
        out = IsNull(Vec(EnemyBrain_mv_LayoutPosition)) ? Vec(EnemyBrain_mv_TargetPosition)
                                                         : Vec(EnemyBrain_mv_LayoutPosition);
    } else if (object) {
        // An ordinary object is approached at its own position; a waypoint or walker sends the
        // enemy to the stored destination.
        if (!AI_EvalFunc_NETOfWaypointGet_C(object) && !RunsNetworkModel(object)) {
            out = Position(object);
        } else {
            out = Vec(EnemyBrain_mv_Destination);
            if (IsNull(out)) AI_DiagError(kNullBest);
        }
        OffWall(enemy, out);
    }
    if (IsNull(out)) AI_DiagError(kNullBest);
    return out;
}

bool Ask(void (*test)(OBJ_tdst_GameObject*, int32_t*), OBJ_tdst_GameObject* o) {
    int32_t r = 0;
    test(o, &r);
    return r != 0;
}

// A missing director counts as busy, so no path is planned then.
bool DirectorIdle() {
    OBJ_tdst_GameObject* director = Director();
    int32_t idle = 0;
    if (director) ActorDirector_fn_bIsIdle(director, &idle);
    return idle != 0;
}

// An action during which the way is not planned again: attacks, hurts,
// none and the idle actions.
bool KeepsItsWay(OBJ_tdst_GameObject* o, int32_t action) {
    if (action == 0 || action == 23 || action == 24 || action == 27 || action == 28) return true;
    int32_t r = 0;
    // The named numbers are tested first, and the two queries run only for the other actions.
    EnemyBrain_fn_bIsAttackAction(o, &r, action);
    if (r) return true;
    EnemyBrain_fn_bIsWaitAction(o, &r, action);
    return r != 0;
}

}  // namespace

void EnemyBrain_fn_GetBestTargetPosition(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out,
                                         OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(enemy);
    *out = {0.0f, 0.0f, 0.0f};
    if (Enter()) *out = BestPosition(enemy, object);
}

// Without a target the destination comes from the enemy's own order, and a null one is stored as
// well as reported. With a target it follows the layout place, and a null layout changes neither
// destination nor facing.
void EnemyBrain_fn_UpdateDestination(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    if (!Target()) {
        AI_Message order{};
        EnemyBrain_fn_BuildOrderMessage(enemy, &order, 1);
        Vec(EnemyBrain_mv_Destination) = order.st_Vector1;
        if (IsNull(order.st_Vector1))
            AI_DiagError("AI Error: Bad Destination for actor. Check if the WP is not on a Grid Wall (32)");
        return;
    }
    const MATH_tdst_Vector layout = Vec(EnemyBrain_mv_LayoutPosition);
    if (IsNull(layout)) return;
    const int32_t flags = Int(EnemyBrain_mi_MoveFlags);
    // 4.5 is the tolerance: a layout place that shifts by 2 units keeps the old destination, one
    // that shifts by 10 replaces it. This spares a new plan for small movements about the target.
    if (!AI_EvalFunc_MATHVecEqual_C(&Vec(EnemyBrain_mv_Destination), &layout, 4.5f)) {
        Vec(EnemyBrain_mv_Destination) = layout;
        // The action's low 16 bits are its number; the upper bits hold priority and status and
        // would spoil the compare.
        if ((flags & 2) && !KeepsItsWay(enemy, Int(EnemyBrain_mi_Action) & 0xffff) && DirectorIdle()) {
            const MATH_tdst_Vector p = BestPosition(enemy, AI_pst_LiveObject(Ref(EnemyBrain_mk_GoalObject)));
            EnemyBrain_fn_PlanPath(enemy, &p);
        }
    }
    // Flags of 0, 1 or 3 turn the enemy along its desired facing; flags of 2 leave the turn to the
    // branch below.
    if ((flags & 1) || !(flags & 2)) {
        const MATH_tdst_Vector desired = Vec(EnemyBrain_mv_DesiredFacing);
        if (IsNull(desired)) return;
        const MATH_tdst_Vector n = Normalised(desired);
        // Dropping the height shortens the vector, so it is scaled again: (0.6, 0, 0.8) becomes
        // (0.6, 0, 0) and then (1, 0, 0).
        const MATH_tdst_Vector face = Normalised({n.x, n.y, 0.0f});
        Vec(EnemyBrain_mv_FaceDirection) = face;
        // The facing is stored and also passed on as the wanted sight.
        EnemyBrain_fn_SetWantedSight(enemy, &face, 1);
    } else if (!Ask(EnemyBrain_fn_bCanMove, enemy)) {
        // An enemy that cannot move turns to the target's position; one that can is left to face
        // its way.
        const MATH_tdst_Vector at = Vec(EnemyBrain_mv_TargetPosition);
        EnemyBrain_fn_FacePoint(enemy, &at);
    }
}

// Answers 1 when the nearest other actor is within sight distance, and also records that actor and
// may start the engagement track, so it is more than a query.
void EnemyBrain_fn_bFindNearbyActor(OBJ_tdst_GameObject* enemy, int32_t* out, OBJ_tdst_GameObject* skip) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!Enter()) return;
    uint32_t nearest = 0;
    if (OBJ_tdst_GameObject* registry = AI_pst_LiveObject(g_refs.aul_Values[kRegistry]))
        Actor_Manager_fno_GetNearestActor(registry, &nearest, 0, Ref(EnemyBrain_mk_Self));
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(nearest);
    // Only the nearest actor is looked at. If that is the one to skip, no farther actor is tried.
    if (!actor || actor == skip) return;
    const MATH_tdst_Vector d = Sub(Position(actor), Vec(EnemyBrain_mv_Position));
    if (Length(d) > Float(EnemyBrain_mf_SightDistance)) return;
    // Recorded before the director is asked, and the answer is 1 even if the director does not add
    // the enemy.
    Ref(EnemyBrain_mk_WatchedActor) = nearest;
    if (OBJ_tdst_GameObject* director = Director()) {
        int32_t added = 0;
        ActorDirector_fn_bAddActor(director, &added, 1, AI_pst_LiveObject(Ref(EnemyBrain_mk_Self)));
        if (added) {
            if (AI_Function* combat = ModelFunction(g_refs.aul_Values[kEnterCombat])) {
                // The track call acts on the target instance, so it is set to the running enemy
                // first.
                AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
                AI_EvalFunc_AITrackSet_C(4, combat);
            }
        }
    }
    *out = 1;
}

// Answers 0 also when the target or the director is missing, so a no does not prove a death.
void EnemyBrain_fn_bIsTargetAlive(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!Enter()) return;
    OBJ_tdst_GameObject* target = Target();
    OBJ_tdst_GameObject* director = Director();
    if (!target || !director) return;
    int32_t life = 0;
    ActorDirector_fn_iGetActorLife(director, &life, target);
    *out = life != 0 ? 1 : 0;
}

// Without a head object the result stays the null vector, which callers have to expect.
void EnemyBrain_fn_GetHeadPosition(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(enemy);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter()) return;
    if (OBJ_tdst_GameObject* head = AI_pst_LiveObject(Ref(EnemyBrain_mk_HeadBone))) *out = Position(head);
}
