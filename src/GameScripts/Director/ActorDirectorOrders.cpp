#include "GameScripts/Director/ActorDirectorOrders.h"

#include <cmath>

#include "GameScripts/Director/ActorDirectorAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace actordirector;
using enemybrain::Length;
using enemybrain::Sub;

namespace {

constexpr int32_t kOrderType = 2048;
// The combat navigation node's radius (a float of its block).
constexpr int32_t kNodeRadius = 0x04;

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

void Start(AI_Message* out, int32_t id) {
    AI_EvalFunc_MSGClear_C(out);
    out->i_Type = kOrderType;
    out->f_Value1 = AI_EvalFunc_TIMEGet_C();
    out->i_Id = id;
}

// A cell the enemies may not stand on: the wall bit, or both cost bits.
bool Blocked(int32_t cell) { return (cell & 0x20) || (cell & 0x18) == 0x18; }

}  // namespace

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
    if (!protagonists && list != 2) return;
    const int32_t count = protagonists ? ActorDirector_C_Protagonists : ActorDirector_C_Enemies;
    const MATH_tdst_Vector at = PositionOf(actor);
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

void fn_vWalkToReachablePoint(OBJ_tdst_GameObject* node, MATH_tdst_Vector* out, const MATH_tdst_Vector* start,
                              const MATH_tdst_Vector* end) {
    AI_ProcedureContext context(node);
    MATH_tdst_Vector e = *end;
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
        if (!AI_EvalFunc_GRIDIsInGrid_C(&sample) || Blocked(AI_EvalFunc_GRIDCellGet_C(&sample))) return;
        *out = sample;
    }
}

void ActorDirector_fn_vGetCombatNavigationPoint(OBJ_tdst_GameObject* node, MATH_tdst_Vector* out,
                                                const MATH_tdst_Vector* from) {
    AI_ProcedureContext context(node);
    const MATH_tdst_Vector centre = PositionOf(node);
    AI_Instance* instance = AI_pst_GetInstance(node);
    const float r = AI_b_InstanceHasBlock(instance, kNodeRadius + 4) ? enemybrain::Var<float>(instance, kNodeRadius)
                                                                      : 0.0f;
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(node, &sight);
    const float flat = std::sqrt(sight.x * sight.x + sight.y * sight.y);
    const float bx = flat > 0.0f ? sight.x / flat : 1.0f;
    const float by = flat > 0.0f ? sight.y / flat : 0.0f;
    bool found = false;
    float best = 0.0f;
    int32_t improvements = 0;
    for (float u = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f); u < 20.0f; u += 0.05f) {
        const float turn = (u - std::floor(u)) * 6.2831855f;
        const float c = std::cos(turn), s = std::sin(turn);
        const MATH_tdst_Vector aim{centre.x + (bx * c - by * s) * r, centre.y + (bx * s + by * c) * r, centre.z};
        MATH_tdst_Vector candidate{};
        fn_vWalkToReachablePoint(node, &candidate, &centre, &aim);
        const float dx = candidate.x - from->x, dy = candidate.y - from->y, dz = candidate.z - from->z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < 2.5f || (found && distance <= best)) continue;
        *out = candidate;
        best = distance;
        found = true;
        if (++improvements >= 4 || best >= 4.0f) return;
    }
    if (found) return;
    if (from->x == centre.x && from->y == centre.y) {
        AI_DiagError("AI Error: Combat Navigation AI - Is Bad");
        *out = {centre.x + 0.1f, centre.y + 0.1f, centre.z};
        return;
    }
    const float dx = from->x - centre.x, dy = from->y - centre.y;
    const float k = 2.5f / std::sqrt(dx * dx + dy * dy);
    *out = {centre.x + dx * k, centre.y + dy * k, centre.z};
}
