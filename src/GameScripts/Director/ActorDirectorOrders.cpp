/*
 * Fills order messages for enemies, delivers them, and works out the places that those orders and
 * the step-aside requests name. ActorDirector_fn_GiveOrder empties the caller's message and fills
 * it through one of the fn_MakeOrderMessage functions, and delivery is a separate call to
 * ActorDirector_fn_SendOrderMessage. Going to a node takes either a point that the node computes
 * around itself or the next node of its network. Step-aside requests skip that path: they are
 * built and sent at once, one for each ring holder too close to a point. Both kinds of place rest
 * on the same grid cell test, Blocked.
 */
#include "GameScripts/Director/ActorDirectorOrders.h"

#include <cmath>

#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Director/ActorDirectorAccess.h"
#include "GameScripts/Director/NavigationNetwork.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace actordirector;
using enemybrain::Length;
using enemybrain::Sub;

namespace {

// Start writes this type and ActorDirector_fn_SendOrderMessage checks for it, so the two must
// share one value or valid orders would be reported.
constexpr int32_t kOrderType = 2048;
// The combat navigation node's radius (a float of its block).
constexpr int32_t kNodeRadius = 0x04;

// A null object gives the origin, which looks like any real position, so callers that care must
// test the object first.
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// Clears the whole message before stamping it, so a caller must write its vectors and objects
// after this call or lose them.
void Start(AI_Message* out, int32_t id) {
    AI_EvalFunc_MSGClear_C(out);
    out->i_Type = kOrderType;
    out->f_Value1 = AI_EvalFunc_TIMEGet_C();
    out->i_Id = id;
}

// A cell the enemies may not stand on: the wall bit, or both cost bits.
bool Blocked(int32_t cell) { return (cell & 0x20) || (cell & 0x18) == 0x18; }

}  // namespace

// The node travels in the sender field, so the receiver finds the node there and not the director.
// Both vectors are read without a null test and must be given.
void fn_MakeOrderMessage1(OBJ_tdst_GameObject* director, AI_Message* out, const MATH_tdst_Vector* position,
                          const MATH_tdst_Vector* direction, OBJ_tdst_GameObject* node) {
    AI_ProcedureContext context(director);
    Start(out, 1);
    out->pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(RefOf(node));
    out->st_Vector1 = *position;
    out->st_Vector2 = *direction;
}

void fn_MakeOrderMessage7(OBJ_tdst_GameObject* director, AI_Message* out) {
    AI_ProcedureContext context(director);
    Start(out, 7);
}

void ActorDirector_fn_oFindNearestListedActor(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                              OBJ_tdst_GameObject* actor, int32_t list, float radius) {
    AI_ProcedureContext context(director);
    *out = nullptr;
    const Vars d(director);
    if (!d) return;
    if (!actor) {
        AI_DiagError("Invalid Actor");
        return;
    }
    const bool protagonists = list == 1;
    // Any list other than 1 or 2 ends here without a report, and *out stays null.
    if (!protagonists && list != 2) return;
    const int32_t count = protagonists ? ActorDirector_C_Protagonists : ActorDirector_C_Enemies;
    const MATH_tdst_Vector at = PositionOf(actor);
    // Starting from the radius makes one comparison do both jobs, limit and nearest. With radius
    // 10 and distances 12, 6 and 6, the first is too far, the second is taken and the third, only
    // equal, does not replace it.
    float best = radius;
    for (int32_t i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* o = Live(protagonists ? d.Protagonist(i) : d.Enemy(i));
        if (!IsActive(o)) continue;
        const float distance = Length(Sub(PositionOf(o), at));
        if (distance < best) {
            best = distance;
            *out = o;
        }
    }
}

// Walks in a straight line and remembers the last good sample, so one blocked cell ends the walk
// even when the ground beyond it is open. The end itself is not a sample of its own: for a length
// of 4 the samples lie at 1.5, 2.25, 3 and 3.75.
void fn_vWalkToReachablePoint(OBJ_tdst_GameObject* node, MATH_tdst_Vector* out, const MATH_tdst_Vector* start,
                              const MATH_tdst_Vector* end) {
    AI_ProcedureContext context(node);
    MATH_tdst_Vector e = *end;
    // Equal points give no direction to walk in. Moving the end by 5 on x and y gives a diagonal
    // about 7.07 long, where otherwise the loop would not run and start would come back.
    if (e.x == start->x && e.y == start->y && e.z == start->z) {
        e.x += 5.0f;
        e.y += 5.0f;
    }
    const MATH_tdst_Vector along = Sub(e, *start);
    const float length = Length(along);
    *out = *start;
    for (float at = 1.5f; at < length; at += 0.75f) {
        const MATH_tdst_Vector step = enemybrain::Scale(along, at / length);
        const MATH_tdst_Vector sample{start->x + step.x, start->y + step.y, start->z + step.z};
        // The grid test comes first so that a cell is read only for a point inside the grid. On
        // return *out still holds the previous good sample, or start.
        if (!AI_EvalFunc_GRIDIsInGrid_C(&sample) || Blocked(AI_EvalFunc_GRIDCellGet_C(&sample))) return;
        *out = sample;
    }
}

// Tries directions all round the node, walks from its centre toward the circle in each, and keeps
// a reachable end far enough from the asker's position. It settles for a good point, not the
// farthest one.
void ActorDirector_fn_vGetCombatNavigationPoint(OBJ_tdst_GameObject* node, MATH_tdst_Vector* out,
                                                const MATH_tdst_Vector* from) {
    AI_ProcedureContext context(node);
    const MATH_tdst_Vector centre = PositionOf(node);
    AI_Instance* instance = AI_pst_GetInstance(node);
    // The float at offset 4 needs a block of at least 8 bytes. Without one the radius is 0, each
    // aim falls on the centre, and the walk then takes its diagonal for equal points.
    const float r = AI_b_InstanceHasBlock(instance, kNodeRadius + 4) ? enemybrain::Var<float>(instance, kNodeRadius)
                                                                      : 0.0f;
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(node, &sight);
    const float flat = std::sqrt(sight.x * sight.x + sight.y * sight.y);
    // A node looking straight up or down has no flat direction, so the x axis stands in and the
    // division by zero is avoided.
    const float bx = flat > 0.0f ? sight.x / flat : 1.0f;
    const float by = flat > 0.0f ? sight.y / flat : 0.0f;
    bool found = false;
    float best = 0.0f;
    int32_t improvements = 0;
    // Only the fraction of u sets the angle, so each whole unit is one full turn in steps of 18
    // degrees; u = 3.25 means a quarter turn. The random start changes which direction is tried
    // first, and about 400 tries at most are made.
    for (float u = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f); u < 20.0f; u += 0.05f) {
        const float turn = (u - std::floor(u)) * 6.2831855f;
        const float c = std::cos(turn), s = std::sin(turn);
        // Turns the node's flat sight direction by the angle and sets it at the radius, keeping
        // the centre's height.
        const MATH_tdst_Vector aim{centre.x + (bx * c - by * s) * r, centre.y + (bx * s + by * c) * r, centre.z};
        MATH_tdst_Vector candidate{};
        fn_vWalkToReachablePoint(node, &candidate, &centre, &aim);
        const float dx = candidate.x - from->x, dy = candidate.y - from->y, dz = candidate.z - from->z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Places closer than 2.5 to the asker are dropped, and later ones must beat the best so
        // far. Distances 2.6, 2.4, 3.1 and 4.2 give: taken, dropped, taken, taken and finished,
        // because 4.2 reaches the limit of 4.
        if (distance < 2.5f || (found && distance <= best)) continue;
        *out = candidate;
        best = distance;
        found = true;
        if (++improvements >= 4 || best >= 4.0f) return;
    }
    if (found) return;
    // With no candidate, the fallback needs a direction from the centre to the asker. When both
    // share x and y there is none and the division below would be by zero, so a small fixed offset
    // is used.
    if (from->x == centre.x && from->y == centre.y) {
        AI_DiagError("AI Error: Combat Navigation AI - Is Bad");
        *out = {centre.x + 0.1f, centre.y + 0.1f, centre.z};
        return;
    }
    const float dx = from->x - centre.x, dy = from->y - centre.y;
    // Puts the point 2.5 from the centre on the asker's side. An asker 3 and 4 away on x and y
    // gives k = 0.5 and an offset of 1.5 and 2.
    const float k = 2.5f / std::sqrt(dx * dx + dy * dy);
    *out = {centre.x + dx * k, centre.y + dy * k, centre.z};
}

// ------------------------------------------------------------------ orders
namespace {

constexpr uint32_t kCombatNodeModel = 0x08002881u;
const AI_tdst_KeyRef kNodeRefs[1] = {{AI_REF_Model, kCombatNodeModel}};
AI_tdst_RefCache<1> g_node_model{kNodeRefs, {}};
uint32_t g_node_stamp = 0xFFFFFFFFu;

// The refresh must come before the cached value is read. A value still equal to the key, or below
// the engine's address base, is no model address, so the node counts as an ordinary one and
// nothing is cast.
bool IsCombatNode(OBJ_tdst_GameObject* node) {
    if (!AI_pst_GetInstance(node)) return false;
    AI_ProcedureRefresh(g_node_model, g_node_stamp);
    const uint32_t cached = g_node_model.aul_Values[0];
    if (cached == kCombatNodeModel || cached < plat::kEngineAddressBase) return false;
    return AI_EvalFunc_AIModelIs_C(node, static_cast<const AI_Model*>(plat::FromEngineAddress(cached))) != 0;
}

// Order 1 toward the node: its free combat point while its fight is on,
// else the next node of its network.
void GoToNode(OBJ_tdst_GameObject* director, AI_Message* out, OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* node) {
    if (!node) {
        AI_DiagError("AI Error: Navigation Node is NULL. What is the root node?");
        return;
    }
    const MATH_tdst_Vector ahead{1.0f, 0.0f, 0.0f};
    int32_t zone_state = 0;
    // The state stays 0 for a node that is not a combat node, which sends it down the network path
    // below.
    if (IsCombatNode(node)) CAM_Manager_fn_iGetZoneState(node, &zone_state);
    if (zone_state == 2) {
        const MATH_tdst_Vector from = PositionOf(actor);
        MATH_tdst_Vector goal{};
        ActorDirector_fn_vGetCombatNavigationPoint(node, &goal, &from);
        if (goal.x == 0.0f && goal.y == 0.0f && goal.z == 0.0f)
            AI_DiagError("AI Error: Cannot find a good Position in the radius for the actor");
        fn_MakeOrderMessage1(director, out, &goal, &ahead, node);
        return;
    }
    // Stays null both when the node belongs to no network and when the network yields no next
    // node, so one test covers the two cases.
    OBJ_tdst_GameObject* next = nullptr;
    if (NET_tdst_Network* network = AI_EvalFunc_NETOfWaypointGet_C(node))
        fn_oGetNextNavigationNode(AI_EvalFunc_NETRootGet_C(network), &next, node);
    if (!next) {
        AI_DiagError("AI Error: Cannot find a good node to use");
        return;
    }
    if (next == node) AI_DiagError("AI Error: Cannot be the same object. we are already there. Looping...");
    const MATH_tdst_Vector at = PositionOf(next);
    // The order names the next node, while the combat branch above names the node it was given.
    fn_MakeOrderMessage1(director, out, &at, &ahead, next);
}

// Cell the enemies may stand on.
bool Passable(const MATH_tdst_Vector& p) {
    return AI_EvalFunc_GRIDIsInGrid_C(&p) && !Blocked(AI_EvalFunc_GRIDCellGet_C(&p));
}

// Dropping z keeps the step-aside circle level, so height differences neither shorten nor tilt the
// offsets.
MATH_tdst_Vector Flat(const MATH_tdst_Vector& v) { return {v.x, v.y, 0.0f}; }

// The vector at the length; a zero vector stays zero.
MATH_tdst_Vector ScaledTo(const MATH_tdst_Vector& v, float length) {
    const float l = Length(v);
    return l > 0.0f ? enemybrain::Scale(v, length / l) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

// Where the holder steps aside to: the point on the circle about Q toward
// it (turned by the target's side of Q), or a cell beside that.
MATH_tdst_Vector AsidePlace(OBJ_tdst_GameObject* holder, const MATH_tdst_Vector& q, float radius,
                            const MATH_tdst_Vector& target_at, bool grid) {
    const MATH_tdst_Vector h = PositionOf(holder);
    const MATH_tdst_Vector w1 = ScaledTo(Flat(Sub(h, q)), radius);
    const MATH_tdst_Vector off = Flat(Sub(q, target_at));
    // Adding the offset from the target to Q swings the place away from the target. With Q at the
    // origin, radius 2, the holder on +x and the target at (0, -2), w1 is (2, 0), off is (0, 2),
    // and the sum rescaled to 2 is about (1.41, 1.41).
    const MATH_tdst_Vector w = ScaledTo({w1.x + off.x, w1.y + off.y, 0.0f}, radius);
    MATH_tdst_Vector g{q.x + w.x, q.y + w.y, q.z + w.z};
    if (!grid) return {g.x, g.y, q.z};
    MATH_tdst_Vector local{};
    AI_EvalFunc_MATHVecGlobalToLocal_C(holder, &g, &local);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(holder, &sight);
    const MATH_tdst_Vector to = Sub(g, h);
    // The sign of a tells on which side of the holder's sight the place lies, and the sign of c
    // whether it is ahead or behind.
    const float a = sight.x * to.y - sight.y * to.x;
    const float c = enemybrain::Dot(sight, to);
    constexpr float kQuarter = 0.785398f, kCos = 0.707107f;
    bool tested = true;
    // The step is one unit along an axis of the holder, which is why it is turned into world space
    // before being added to g. The sign of the local coordinate picks its direction.
    MATH_tdst_Vector step{};
    if (a >= -kQuarter && a <= kQuarter && c > kCos) {
        step = {local.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
    } else if (a >= kQuarter && c >= -kCos && c <= kCos) {
        step = local.y < 0.0f ? MATH_tdst_Vector{0.0f, -1.0f, 0.0f} : MATH_tdst_Vector{1.0f, 0.0f, 0.0f};
    } else if (a <= -kQuarter && c >= -kCos && c <= kCos) {
        step = local.x < 0.0f ? MATH_tdst_Vector{0.0f, -1.0f, 0.0f} : MATH_tdst_Vector{-1.0f, 0.0f, 0.0f};
    } else {
        tested = false;
        step = {local.x > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
    }
    MATH_tdst_Vector chosen = g;
    // In the last case above the place itself is not tried and the search goes straight to its
    // neighbour. If the neighbour fails too, the opposite one is taken untested and reported.
    if (!tested || !Passable(g)) {
        MATH_tdst_Vector world{};
        AI_EvalFunc_MATHVecLocalToGlobal_C(holder, &step, &world);
        chosen = {g.x + world.x, g.y + world.y, g.z + world.z};
        if (!Passable(chosen)) {
            chosen = {g.x - world.x, g.y - world.y, g.z - world.z};
            AI_DiagError("AI Debug: No place Available to move the actor to");
        }
    }
    // Starts as the chosen place so that it holds a usable value before the snap writes to it. The
    // height returned is Q's, not the snapped one.
    MATH_tdst_Vector centre = chosen;
    AI_EvalFunc_GRIDCellCenterSnap_C(&chosen, &centre);
    return {centre.x, centre.y, q.z};
}

}  // namespace

void fn_MakeOrderMessage2(OBJ_tdst_GameObject* director, AI_Message* out, OBJ_tdst_GameObject* value) {
    AI_ProcedureContext context(director);
    Start(out, 2);
    out->pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(RefOf(value));
}

// Uses the same object field as order 2, so a receiver must look at the id to know what the object
// means.
void fn_MakeOrderMessage3(OBJ_tdst_GameObject* director, AI_Message* out, OBJ_tdst_GameObject* protagonist) {
    AI_ProcedureContext context(director);
    Start(out, 3);
    out->pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(RefOf(protagonist));
}

// The message is emptied before any test, so each early exit leaves no remains of the caller's
// previous order.
void ActorDirector_fn_GiveOrder(OBJ_tdst_GameObject* director, AI_Message* out, OBJ_tdst_GameObject* actor,
                                OBJ_tdst_GameObject* node, int32_t search, int32_t order, float radius) {
    AI_ProcedureContext context(director);
    *out = AI_Message{};
    if (!IsActive(actor)) return;
    switch (order) {
        case 1:
            GoToNode(director, out, actor, node);
            break;
        case 2:
            fn_MakeOrderMessage2(director, out, nullptr);
            break;
        case 3: {
            OBJ_tdst_GameObject* found = nullptr;
            // Only this order uses search and radius. A search value other than 1 or 2 finds
            // nobody and so ends in the walk to the node.
            ActorDirector_fn_oFindNearestListedActor(director, &found, actor, search, radius);
            if (found) {
                fn_MakeOrderMessage3(director, out, found);
            } else {
                GoToNode(director, out, actor, node);
            }
            break;
        }
        case 7:
            fn_MakeOrderMessage7(director, out);
            break;
        default:
            AI_DiagError("AI Error: Invalid Order");
            break;
    }
}

void ActorDirector_fn_SendOrderMessage(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                       const AI_Message* message) {
    AI_ProcedureContext context(director);
    if (!actor) {
        AI_DiagError("AI Error: Invalid Actor to give the order to");
        return;
    }
    if (message->i_Type != kOrderType) AI_DiagError("Not a valid message");
    // The send call takes a message it may write to, so it gets a copy and the caller's const
    // message stays as it was.
    AI_Message m = *message;
    AI_EvalFunc_MSGSend_C(actor, &m);
}

void fn_SendStepAsideMessage(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor, const MATH_tdst_Vector* place,
                             const MATH_tdst_Vector* facing) {
    AI_ProcedureContext context(director);
    if (!actor) return;
    AI_Message m{};
    m.pst_Sender = director;
    m.i_Type = 9345;
    m.i_Id = 6235;
    m.st_Vector1 = *place;
    m.st_Vector2 = *facing;
    AI_EvalFunc_MSGSend_C(actor, &m);
}

// Gathers the holders first and sends afterwards, so the slots are read before any message can set
// something off. A target without a ring index ends the call with nothing sent.
void ActorDirector_fn_vFindFreePlaceNear(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                         const MATH_tdst_Vector* point, float radius, OBJ_tdst_GameObject* excluded) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || !target) return;
    const int32_t t = TargetIndex(d, RefOf(target));
    if (t < 0) return;
    // Without a grid there are no cells to test or snap to, and the places are taken straight from
    // the circle.
    const bool grid = AI_EvalFunc_GRIDCountGet_C() > 0;
    constexpr int32_t kMost = 10;
    OBJ_tdst_GameObject* holders[kMost] = {};
    int32_t count = 0;
    const uint32_t self = d.SelfRef(), skip = RefOf(excluded);
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
        const uint32_t h = d.Holder(s, t);
        // Empty slots, slots held under the director's own reference and the excluded actor are
        // passed over. The test of skip against 0 keeps a missing exclusion from being compared at
        // all.
        if (h == 0 || h == self || (skip != 0 && Same(h, skip))) continue;
        OBJ_tdst_GameObject* o = Live(h);
        if (!IsActive(o) || Length(Sub(PositionOf(o), *point)) >= radius) continue;
        // Tested after the filters, so only an eleventh matching holder raises the report, and the
        // ten already gathered are still sent aside.
        if (count == kMost) {
            AI_DiagError("AI Error: Bust of the array of actor. Too many are bunch together");
            break;
        }
        holders[count++] = o;
    }
    const MATH_tdst_Vector target_at = PositionOf(target);
    for (int32_t i = 0; i < count; ++i) {
        const MATH_tdst_Vector place = AsidePlace(holders[i], *point, radius, target_at, grid);
        MATH_tdst_Vector facing = ScaledTo(Sub(*point, place), 1.0f);
        // A place on the point itself keeps the holder's own facing.
        if (facing.x == 0.0f && facing.y == 0.0f && facing.z == 0.0f) AI_EvalFunc_OBJSightGet_C(holders[i], &facing);
        fn_SendStepAsideMessage(director, holders[i], &place, &facing);
    }
}

void ActorDirector_fn_NotifyEnemies(OBJ_tdst_GameObject* director, int32_t parameter, int32_t list_type, int32_t id) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    if (list_type != 1) {
        AI_DiagError("AI Error: Notification NOT supported");
        return;
    }
    // Enemies are checked with Live but not with IsActive, so an inactive enemy that passes Live
    // is told as well.
    for (int32_t i = 0; i < ActorDirector_C_Enemies; ++i)
        if (OBJ_tdst_GameObject* enemy = Live(d.Enemy(i))) AI_EvalFunc_MSGSendId2_C(enemy, 2, id, parameter);
}
