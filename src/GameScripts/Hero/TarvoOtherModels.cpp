#include "GameScripts/Hero/TarvoOtherModels.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/NavigationNetwork.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

using aivars::Elem;
using aivars::Int;
using aivars::Ref;
using aivars::Vec;

namespace {

const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float LengthSquared(const MATH_tdst_Vector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
// v at the length; the null vector stays null.
MATH_tdst_Vector ScaledTo(const MATH_tdst_Vector& v, float length) {
    const float n = std::sqrt(LengthSquared(v));
    return n > 0.0f ? Scale(v, length / n) : kZero;
}
// v turned about (0, 0, 1) by the angle.
MATH_tdst_Vector TurnedAboutZ(const MATH_tdst_Vector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}
bool IsNull(const MATH_tdst_Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}
// The running instance when its block holds the bytes.
bool HasBlock(uint32_t bytes) { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, bytes); }

// ------------------------------------------------------------------ drones
// Whether the player targets the drone (its own perception keeps the flag).
bool IsPlayerTarget(OBJ_tdst_GameObject* drone) {
    AI_Instance* instance = drone ? AI_pst_GetInstance(drone) : nullptr;
    if (!AI_b_InstanceHasBlock(instance, Oskarn_Boss_mb_IsPlayerTarget + 4)) return false;
    return aivars::Int(instance, Oskarn_Boss_mb_IsPlayerTarget) != 0;
}

float DistanceSquaredXY(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// ------------------------------------------------------------------ anchors
AI_tdst_KeyRef const kAnchorRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_Hero}};
AI_tdst_RefCache<1> g_anchor{kAnchorRefs, {}};
uint32_t g_anchor_stamp = 0xFFFFFFFFu;

// The player's behaviour state, -1 when he is not loaded.
int32_t PlayerState() {
    OBJ_tdst_GameObject* player = AI_MainActorObject(g_anchor.aul_Values[0]);
    player = player ? AI_pst_LiveObject(plat::ToEngineAddress(player)) : nullptr;
    AI_Instance* instance = player ? AI_pst_GetInstance(player) : nullptr;
    if (!AI_b_InstanceHasBlock(instance, Tarvo_mi_BehaviourState + 4)) return -1;
    return aivars::Int(instance, Tarvo_mi_BehaviourState);
}

// Claim slot k for the requester when it is free; whether he holds it. A
// holder that is no longer a live object (a creature destroyed after its
// strike) frees its slot.
bool HoldsSlot(int32_t k, OBJ_tdst_GameObject* requester) {
    uint32_t& slot = Ref(AttackAnchor_mao_AttackSlots + 4 * k);
    OBJ_tdst_GameObject* holder = AI_pst_KeptObject(&slot);
    if (!holder) {
        slot = plat::ToEngineAddress(requester);
        return true;
    }
    return holder == requester;
}

// The requester and the anchor's target, both live; false otherwise.
bool Parties(OBJ_tdst_GameObject*& requester, OBJ_tdst_GameObject*& target) {
    requester = requester ? AI_pst_LiveObject(plat::ToEngineAddress(requester)) : nullptr;
    target = AI_pst_KeptObject(&Ref(AttackAnchor_mo_AttackTarget));
    return requester && target;
}

}  // namespace

void Oskarn_Combat_Manager_fn_vAssignDroneGoals(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t asking) {
    *out = kZero;
    AI_ProcedureContext context(manager);
    if (!manager || !HasBlock(Oskarn_Combat_Manager_C_BlockSize)) return;
    const MATH_tdst_Vector centre = Vec(Oskarn_Combat_Manager_mv_CombatCentre);
    *out = centre;
    // The list has five places: a count beyond them is read as five.
    const int32_t n = std::max(0, std::min(Int(Oskarn_Combat_Manager_mi_DroneCount), Oskarn_Combat_Manager_C_MaxDrones));
    if (n == 0) return;
    MATH_tdst_Vector q[Oskarn_Combat_Manager_C_MaxDrones];
    for (int32_t i = 0; i < n; ++i) q[i] = Elem<MATH_tdst_Vector>(Oskarn_Combat_Manager_mav_DronePositions_Data, i);

    // 1. The leader: the last drone other than the asking one that the
    // player targets; else the drone nearest the centre.
    int32_t leader = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (i == asking) continue;
        OBJ_tdst_GameObject* drone = AI_pst_KeptObject(&Ref(Oskarn_Combat_Manager_mao_Drones + 4 * i));
        if (IsPlayerTarget(drone)) leader = i;
    }
    if (leader < 0) {
        float best = 100000000.0f;
        for (int32_t i = 0; i < n; ++i) {
            const float d = DistanceSquaredXY(q[i], centre);
            if (d < best) {
                best = d;
                leader = i;
            }
        }
        if (leader < 0) leader = 0;
    }

    // 2, 3. Candidate points: the others spread about the centre from the
    // leader's bearing; the leader keeps his place between 3 and 4 out.
    const float step = 6.283185f / float(n);
    const MATH_tdst_Vector from_centre = Sub(q[leader], centre);
    MATH_tdst_Vector p[Oskarn_Combat_Manager_C_MaxDrones];
    int32_t k = 1;
    for (int32_t i = 0; i < n; ++i) {
        if (i != leader) {
            p[i] = Add(centre, TurnedAboutZ(ScaledTo(from_centre, std::sqrt(25.0f) * 0.5f), float(k) * step));
            ++k;
            continue;
        }
        const float d2 = LengthSquared(from_centre);
        p[i] = (d2 < 9.0f || d2 > 16.0f) ? Add(centre, ScaledTo(from_centre, 2.5f)) : q[leader];
    }

    // 4, 5. The assignment: the drone nearest point 0, the other nearest
    // point 1, then the indexes left in order, each once (the list holds
    // five drones, not three).
    int32_t assign[Oskarn_Combat_Manager_C_MaxDrones];
    bool used[Oskarn_Combat_Manager_C_MaxDrones] = {};
    for (int32_t j = 0; j < n; ++j) {
        int32_t pick = -1;
        if (j < 2) {
            float best = 9999999.0f;
            for (int32_t i = 0; i < n; ++i) {
                if (used[i]) continue;
                const float d = LengthSquared(Sub(q[i], p[j]));
                if (d < best) {
                    best = d;
                    pick = i;
                }
            }
        }
        for (int32_t i = 0; pick < 0 && i < n; ++i)
            if (!used[i]) pick = i;
        used[pick] = true;
        assign[j] = pick;
    }
    // 6. The list entry is used as the candidate point's index.
    for (int32_t j = 0; j < n; ++j) Elem<MATH_tdst_Vector>(Oskarn_Combat_Manager_mav_DroneGoals_Data, j) = p[assign[j]];
    // 7. A drone missing from the list (index -1) has no goal: the centre.
    if (asking >= 0 && asking < n) *out = Elem<MATH_tdst_Vector>(Oskarn_Combat_Manager_mav_DroneGoals_Data, asking);
}

void AttackAnchor_fn_vGetAttackPoint(OBJ_tdst_GameObject* anchor, MATH_tdst_Vector* out,
                                     OBJ_tdst_GameObject* requester) {
    *out = kZero;
    AI_ProcedureContext context(anchor);
    if (!anchor || !HasBlock(AttackAnchor_C_BlockSize)) return;
    const MATH_tdst_Vector offset = Vec(AttackAnchor_mv_AttackOffset);
    if (IsNull(offset)) return;
    OBJ_tdst_GameObject* target = nullptr;
    if (!Parties(requester, target)) return;
    const MATH_tdst_Vector o = Add(Scale(offset, 4.0f), {0.0f, 0.0f, 2.0f});
    if (HoldsSlot(0, requester)) *out = Add(PositionOf(target), o);
}

void AttackAnchor_fn_vGetHoverPoint(OBJ_tdst_GameObject* anchor, MATH_tdst_Vector* out,
                                    OBJ_tdst_GameObject* requester) {
    *out = kZero;
    AI_ProcedureContext context(anchor);
    if (!anchor || !HasBlock(AttackAnchor_C_BlockSize)) return;
    AI_ProcedureRefresh(g_anchor, g_anchor_stamp);
    OBJ_tdst_GameObject* target = nullptr;
    if (!Parties(requester, target)) return;
    const MATH_tdst_Vector sight = SightOf(target);
    MATH_tdst_Vector o{};
    float turn = 0.0f;
    int32_t slots = 1;
    switch (PlayerState()) {
        case 7:
        case 8:
            o = Add(Scale(sight, -4.0f), {0.0f, 0.0f, 0.8f});
            turn = 0.785398f;
            slots = 3;
            break;
        case 9:
            o = Add(Scale(sight, -4.0f), {0.0f, 0.0f, 1.5f});
            turn = 0.785398f;
            slots = 3;
            break;
        case 15:
            o = Add(Scale(sight, 4.0f), {0.0f, 0.0f, 1.2f});
            turn = 1.570796f;
            slots = 4;
            break;
        default: {
            const MATH_tdst_Vector offset = Vec(AttackAnchor_mv_AttackOffset);
            if (IsNull(offset)) return;
            o = Add(Scale(offset, 4.0f), {0.0f, 0.0f, 1.5f});
            break;
        }
    }
    for (int32_t k = 0; k < slots; ++k) {
        if (HoldsSlot(k, requester)) {
            *out = Add(PositionOf(target), o);
            return;
        }
        o = TurnedAboutZ(o, turn);
    }
}

void ActorDirector_fn_oGetNewPost(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                  OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* waypoint,
                                  const MATH_tdst_Vector*) {
    *out = nullptr;
    AI_ProcedureContext context(director);
    if (!actor) AI_DiagError("Invalid Actor");
    if (!waypoint) AI_DiagError("Invalid Actor");
    NET_tdst_Network* network = waypoint ? AI_EvalFunc_NETOfWaypointGet_C(waypoint) : nullptr;
    if (!network) {
        AI_DiagError("AI Error: Invalid Network. Check if the WP is part of a Network, or has it AI");
        return;
    }
    if (!AI_EvalFunc_NETRootGet_C(network)) {
        AI_DiagError("AI Error: Invalid Network Root");
        return;
    }
    fn_oGetNextNavigationNode(AI_EvalFunc_NETRootGet_C(network), out, waypoint);
    if (!*out) AI_DiagError("AI Error: Invalid NEW post object");
}
