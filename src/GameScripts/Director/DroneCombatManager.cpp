/*
 * Follows a target and a gapless list of drones, and gives a listed drone its spot in a formation
 * based on the target's position. The main track copies the positions and sights of target and
 * drones into the manager's block and, once per refresh period, marks the formation as out of
 * date. It does not compute a new one: that happens when a drone next asks for its spot, and later
 * callers share the result. Registering and unregistering keep the list packed and switch track 3
 * on and off.
 */
#include "GameScripts/Director/DroneCombatManager.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/DroneCombatManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Hero/TarvoOtherModels.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mav_DroneGoals", Oskarn_Combat_Manager_mav_DroneGoals, T::Vector, Oskarn_Combat_Manager_C_MaxDrones},
    {"mo_Drone0", Oskarn_Combat_Manager_mao_Drones, T::Object},
    {"mo_Drone1", Oskarn_Combat_Manager_mao_Drones + 4, T::Object},
    {"mo_Drone2", Oskarn_Combat_Manager_mao_Drones + 8, T::Object},
    {"mo_Drone3", Oskarn_Combat_Manager_mao_Drones + 12, T::Object},
    {"mo_Drone4", Oskarn_Combat_Manager_mao_Drones + 16, T::Object},
    {"mf_LastRefresh", Oskarn_Combat_Manager_mf_LastRefresh, T::Float},
    {"mv_FormationCentre", Oskarn_Combat_Manager_mv_FormationCentre, T::Vector},
    {"mav_DroneSights", Oskarn_Combat_Manager_mav_DroneSights, T::Vector, Oskarn_Combat_Manager_C_MaxDrones},
    {"mv_CombatCentre", Oskarn_Combat_Manager_mv_CombatCentre, T::Vector},
    {"mv_TargetSight", Oskarn_Combat_Manager_mv_TargetSight, T::Vector},
    {"mf_RefreshPeriod", Oskarn_Combat_Manager_mf_RefreshPeriod, T::Float},
    {"mo_Target", Oskarn_Combat_Manager_mo_Target, T::Object},
    {"mav_DronePositions", Oskarn_Combat_Manager_mav_DronePositions, T::Vector, Oskarn_Combat_Manager_C_MaxDrones},
    {"mi_DroneCount", Oskarn_Combat_Manager_mi_DroneCount, T::Int},
    {"mb_FormationValid", Oskarn_Combat_Manager_mb_FormationValid, T::Int},
};
// clang-format on

constexpr int32_t kMax = Oskarn_Combat_Manager_C_MaxDrones;
// Compared with a squared distance, so the limit is about 1.41 units. A move of 1 gives 1 and
// keeps the formation; a move of 1.5 gives 2.25 and calls for a new one.
constexpr float kMovedSquared = 2.0f;

const AI_tdst_KeyRef kRefs[] = {{AI_REF_Function, Oskarn_Combat_Manager_C_Key_trk_Drones}};
AI_tdst_RefCache<1> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

bool IsManager() { return HasVarsOfSize(Oskarn_Combat_Manager_C_BlockSize); }
// The drones are plain words 4 bytes apart, while the vector lists are reached through their _Data
// offsets. The index is not checked.
uint32_t& Drone(int32_t i) { return Ref(Oskarn_Combat_Manager_mao_Drones + 4 * i); }
MATH_tdst_Vector& DronePosition(int32_t i) {
    return Elem<MATH_tdst_Vector>(Oskarn_Combat_Manager_mav_DronePositions_Data, i);
}
MATH_tdst_Vector& DroneSight(int32_t i) { return Elem<MATH_tdst_Vector>(Oskarn_Combat_Manager_mav_DroneSights_Data, i); }
MATH_tdst_Vector& Spot(int32_t i) { return Elem<MATH_tdst_Vector>(Oskarn_Combat_Manager_mav_DroneGoals_Data, i); }
// The count as a bound of the list (level data may say anything).
int32_t Count() { return std::clamp(Int(Oskarn_Combat_Manager_mi_DroneCount), 0, kMax); }

// Index of the drone in the running manager's list, -1 (reported) when absent.
int32_t FindIndex(OBJ_tdst_GameObject* drone) {
    const uint32_t wanted = RefOf(drone);
    const int32_t n = Count();
    // A reference of 0 must not match, since an empty place also holds 0; it ends in the same
    // report as an absent drone.
    for (int32_t i = 0; wanted && i < n; ++i)
        if (Drone(i) == wanted) return i;
    AI_DiagError(
        "Oskarn_Combat_Manager : _Oskarn_Combat_Manager.fct : fni_Find_Drone_Index(...) : Trying to access a "
        "drone that is not in the drone list.");
    return -1;
}

float DistanceSquared(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const MATH_tdst_Vector d = Sub(a, b);
    return Dot(d, d);
}

}  // namespace

const AI_tdst_ModelLayout Oskarn_Combat_Manager_gst_Layout = {"Oskarn_Combat_Manager", 0,
                                                              Oskarn_Combat_Manager_C_BlockSize, kVars};

// Stores the main actor as it is at this moment; the main track resolves the reference again on
// each run.
int32_t Oskarn_Combat_Manager_trk_SetTarget() {
    if (IsManager()) Ref(Oskarn_Combat_Manager_mo_Target) = RefOf(AI_MainActorObject(1));
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Combat_Manager_trk_Idle() { return AI_C_CodeCompiledEnd; }

int32_t Oskarn_Combat_Manager_trk_Track() {
    if (!IsManager()) return AI_C_CodeCompiledEnd;
    if (AI_EvalFunc_TIMEElapsed_C(Float(Oskarn_Combat_Manager_mf_LastRefresh),
                                  Float(Oskarn_Combat_Manager_mf_RefreshPeriod))) {
        Float(Oskarn_Combat_Manager_mf_LastRefresh) = Now();
        // Makes the next request for a spot compute the formation afresh, even when the target has
        // not moved.
        Int(Oskarn_Combat_Manager_mb_FormationValid) = 0;
    }
    // Without a live target the last centre and sight stay, so the drones still get spots for the
    // place where it was last seen.
    if (OBJ_tdst_GameObject* target = AI_pst_LiveObject(AI_MainActorResolve(Ref(Oskarn_Combat_Manager_mo_Target)))) {
        Vec(Oskarn_Combat_Manager_mv_CombatCentre) = Position(target);
        Vec(Oskarn_Combat_Manager_mv_TargetSight) = Sight(target);
    }
    if (!Drone(0)) return AI_C_CodeCompiledEnd;
    // Stops at the first empty place, while the sight loop below visits all of them. A drone that
    // is not live keeps its last stored values.
    for (int32_t i = 0; i < kMax && Drone(i); ++i)
        if (OBJ_tdst_GameObject* d = AI_pst_LiveObject(Drone(i))) DronePosition(i) = Position(d);
    for (int32_t i = 0; i < kMax; ++i)
        if (OBJ_tdst_GameObject* d = AI_pst_LiveObject(Drone(i))) DroneSight(i) = Sight(d);
    return AI_C_CodeCompiledEnd;
}

// The list is not searched first, so a drone must be registered once; a second call would take
// another place.
void Oskarn_Combat_Manager_fn_RegisterDrone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone) {
    if (!manager) return;
    AI_ProcedureContext context(manager);
    if (!IsManager()) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    const int32_t n = Count();
    // With no gaps in the list, n is the next free place. At kMax a write would land past the last
    // drone word.
    if (n >= kMax) {
        AI_DiagError("Trying to register a Oskarn in the combat manager and the list is full.");
        return;
    }
    Drone(n) = RefOf(drone);
    Int(Oskarn_Combat_Manager_mi_DroneCount) = n + 1;
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[0])) AI_EvalFunc_AITrackSet_C(3, f);
}

void Oskarn_Combat_Manager_fn_UnregisterDrone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone) {
    if (!manager) return;
    AI_ProcedureContext context(manager);
    if (!IsManager()) return;
    const int32_t at = FindIndex(drone);
    if (at < 0) return;
    const int32_t n = Count();
    // Positions and sights move with the reference, so one index names the same drone in all three
    // lists. Removing A from A, B, C moves B and C down and leaves the third place to be emptied.
    for (int32_t i = at; i + 1 < n; ++i) {
        Drone(i) = Drone(i + 1);
        DronePosition(i) = DronePosition(i + 1);
        DroneSight(i) = DroneSight(i + 1);
    }
    // The freed last place must not name the drone that moved up: the list
    // is read up to its first empty place.
    Drone(n - 1) = 0;
    Int(Oskarn_Combat_Manager_mi_DroneCount) = n - 1;
    // The next registration sets the track again.
    if (n - 1 == 0) AI_EvalFunc_AITrackClear_C(3);
}

// A null manager or an unsuitable block gives -1 without a report; a drone missing from the list
// gives -1 with one.
int32_t fni_Find_Drone_Index(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone) {
    if (!manager) return -1;
    AI_ProcedureContext context(manager);
    if (!IsManager()) return -1;
    return FindIndex(drone);
}

void Oskarn_Combat_Manager_fn_iGetDroneCount(OBJ_tdst_GameObject* manager, int32_t* out) {
    *out = 0;
    if (!manager) return;
    AI_ProcedureContext context(manager);
    // Hands out the stored count as it is, without the bounds that Count() applies.
    if (IsManager()) *out = Int(Oskarn_Combat_Manager_mi_DroneCount);
}

void Oskarn_Combat_Manager_fn_vGetDronePosition(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                                OBJ_tdst_GameObject* drone) {
    *out = {0.0f, 0.0f, 0.0f};
    if (!manager) return;
    AI_ProcedureContext context(manager);
    if (!IsManager()) return;
    const int32_t index = FindIndex(drone);
    // A drone not listed has no spot: element -1 would be the list's header.
    if (index < 0) return;
    const MATH_tdst_Vector centre = Vec(Oskarn_Combat_Manager_mv_CombatCentre);
    // The spot is reused only while the formation is still marked valid and the centre is near the
    // one it was made for.
    if (Int(Oskarn_Combat_Manager_mb_FormationValid) &&
        DistanceSquared(centre, Vec(Oskarn_Combat_Manager_mv_FormationCentre)) < kMovedSquared) {
        *out = Spot(index);
        return;
    }
    Int(Oskarn_Combat_Manager_mb_FormationValid) = 1;
    // Later calls measure from this centre, not from the last one seen, so small moves add up:
    // after two steps of 1 unit in one direction the squared distance is 4 and the formation is
    // renewed.
    Vec(Oskarn_Combat_Manager_mv_FormationCentre) = centre;
    // Other drones then read Spot(index) on the shorter path, so they rely on this call having
    // filled their spots too.
    Oskarn_Combat_Manager_fn_ComputeFormation(manager, out, index);
}
