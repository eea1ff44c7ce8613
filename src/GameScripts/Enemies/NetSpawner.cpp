/*
 * Moves a spawner object along a waypoint network and keeps copies of its template objects flying
 * beside it. Its state lives in the current object's variable buffer, read and written by offset,
 * so each procedure and track goes through Enter first. Init finds the network's root waypoint,
 * Place puts the spawner on it and hooks up the message track, and Spawn fills the copy slots and
 * then hands track 2 to Fly, which does the moving frame by frame. Init has to come before Place,
 * because the waypoint it stores is both the starting place and the first flight target.
 */
#include "GameScripts/Enemies/NetSpawner.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoServices.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_TargetSpeed", NetSpawner_mf_TargetSpeed, T::Float},
    {"mo_HomeWaypoint", NetSpawner_mo_HomeWaypoint, T::Object},
    {"mf_Phase1SpeedMin", NetSpawner_mf_Phase1SpeedMin, T::Float},
    {"mf_Phase1SpeedMax", NetSpawner_mf_Phase1SpeedMax, T::Float},
    {"mao_SpawnTemplates", NetSpawner_mao_SpawnTemplates, T::Object, NetSpawner_C_Copies},
    {"mo_CurrentWaypoint", NetSpawner_mo_CurrentWaypoint, T::Object},
    {"mf_Phase1TimeMin", NetSpawner_mf_Phase1TimeMin, T::Float},
    {"mf_Phase1TimeMax", NetSpawner_mf_Phase1TimeMax, T::Float},
    {"mv_Direction", NetSpawner_mv_Direction, T::Vector},
    {"mf_Speed", NetSpawner_mf_Speed, T::Float},
    {"mi_CreateCopies", NetSpawner_mi_CreateCopies, T::Int},
    {"mb_AutoSpawn", NetSpawner_mb_AutoSpawn, T::Int},
    {"mf_PauseStart", NetSpawner_mf_PauseStart, T::Float},
    {"mf_RateTarget", NetSpawner_mf_RateTarget, T::Float},
    {"mf_SlowDownRateMin", NetSpawner_mf_SlowDownRateMin, T::Float},
    {"mf_SlowDownRateMax", NetSpawner_mf_SlowDownRateMax, T::Float},
    {"mo_NetWaypoint", NetSpawner_mo_NetWaypoint, T::Object},
    {"mf_Rate", NetSpawner_mf_Rate, T::Float},
    {"mf_Phase2TimeMin", NetSpawner_mf_Phase2TimeMin, T::Float},
    {"mao_Spawned", NetSpawner_mao_Spawned, T::Object, NetSpawner_C_Copies},
    {"mf_Phase2TimeMax", NetSpawner_mf_Phase2TimeMax, T::Float},
    {"mf_SpeedUpRateMin", NetSpawner_mf_SpeedUpRateMin, T::Float},
    {"mo_SpawnNetwork", NetSpawner_mo_SpawnNetwork, T::Object},
    {"mf_SpeedUpRateMax", NetSpawner_mf_SpeedUpRateMax, T::Float},
    {"mf_MoveSpeed", NetSpawner_mf_MoveSpeed, T::Float},
    {"mf_Phase2SpeedMin", NetSpawner_mf_Phase2SpeedMin, T::Float},
    {"mf_Phase2SpeedMax", NetSpawner_mf_Phase2SpeedMax, T::Float},
    {"mf_PhaseTimer", NetSpawner_mf_PhaseTimer, T::Float},
    {"mi_InPhase1", NetSpawner_mi_InPhase1, T::Int},
    {"mf_PauseLength", NetSpawner_mf_PauseLength, T::Float},
    {"mf_TurnRate", NetSpawner_mf_TurnRate, T::Float},
};
// clang-format on

enum : int { kPlayer, kMessages, kFly, kSpawn, kDestroySpawned, kCount };
// The order must match the enum above, since the enum values index both this table and the
// resolved values in g_refs.
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_Function, NetSpawner_C_Key_trk_Messages},
    {AI_REF_Function, NetSpawner_C_Key_trk_Fly},
    {AI_REF_Function, NetSpawner_C_Key_trk_Spawn},
    {AI_REF_Function, NetSpawner_C_Key_trk_DestroySpawned},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// False means the current object has no variable buffer of the expected 172 bytes; callers then
// return before touching an offset. It also refreshes g_refs, so Fn and the player reference are
// read only after it.
bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(NetSpawner_C_VarBufferSize);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
AI_Function* Fn(int ref) { return ModelFunction(g_refs.aul_Values[ref]); }
// Elements start one word after the array's own offset: element 0 is at 108 and element 4 at 124,
// right before the next variable at 128.
uint32_t& Spawned(int32_t i) { return Elem<uint32_t>(NetSpawner_mao_Spawned_Data, i); }
uint32_t& Template(int32_t i) { return Elem<uint32_t>(NetSpawner_mao_SpawnTemplates_Data, i); }
// The variable holds an engine address and not an object reference, so it is converted here; a
// word below the engine's address base, such as 0, gives null.
NET_tdst_Network* Network() {
    const uint32_t word = Ref(NetSpawner_mo_SpawnNetwork);
    return word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
}
MATH_tdst_Vector Up() { return {0.0f, 0.0f, 1.0f}; }
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A null sight is ignored and the object keeps the orientation it had.
void Orient(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& sight) {
    const MATH_tdst_Vector up = Up();
    if (!IsNull(sight)) AI_EvalFunc_OBJSightBankingSet_C(o, &sight, &up);
}

// The sight turned toward `to` by a fraction of the angle between them.
MATH_tdst_Vector TurnToward(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to, float fraction) {
    const MATH_tdst_Vector a = Normalised(from), b = Normalised(to);
    if (IsNull(a) || IsNull(b)) return from;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN,
    // hence the clamp. With the vectors 90 degrees apart and a fraction of 0.25, the turn is 22.5
    // degrees.
    const float angle = std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f)) * fraction;
    MATH_tdst_Vector axis = Normalised(Cross(a, b));
    // The cross product vanishes when both directions lie on one line, so the sign of the dot
    // product tells "already there" from "straight behind".
    if (IsNull(axis)) {
        if (Dot(a, b) > 0.0f) return a;
        axis = Up();  // straight behind: turn about the vertical
    }
    // Rodrigues' turn of a about the unit axis.
    const float c = std::cos(angle), s = std::sin(angle);
    const MATH_tdst_Vector k = axis;
    const MATH_tdst_Vector kxa = Cross(k, a);
    const float kda = Dot(k, a);
    // The last term is zero for an axis taken from the cross product, which is perpendicular to a;
    // it counts only for the substituted vertical axis when a is not level.
    return Normalised(Add(Add(Scale(a, c), Scale(kxa, s)), Scale(k, kda * (1.0f - c))));
}

// Takes the offsets of two float variables, not the bounds themselves.
float RandomIn(int32_t lo, int32_t hi) { return AI_EvalFunc_MATHRandFloat_C(Float(lo), Float(hi)); }

}  // namespace

const AI_tdst_ModelLayout NetSpawner_gst_Layout = {"NetSpawner", 0, NetSpawner_C_VarBufferSize, kVars};

// ------------------------------------------------------------------ procedures
void NetSpawner_fn_SpawnCopies(OBJ_tdst_GameObject* spawner) {
    AI_ProcedureContext context(spawner);
    if (!Enter()) return;
    const MATH_tdst_Vector at = Position(spawner);
    const MATH_tdst_Vector sight = Sight(spawner);
    for (int32_t i = 0; i < NetSpawner_C_Copies; ++i) {
        // Template i and copy i share an index, so a slot with a living copy is skipped and
        // calling this repeatedly only fills gaps.
        OBJ_tdst_GameObject* templ = AI_pst_LiveObject(Template(i));
        // A copy destroyed elsewhere reads as none and is made again.
        if (!templ || AI_pst_KeptObject(&Spawned(i))) continue;
        OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(templ, &at, templ);
        // A failed copy leaves its slot without a living object, so the next call tries that
        // template again.
        if (!copy) continue;
        AI_EvalFunc_OBJWorldReset_C(copy);
        Orient(copy, sight);
        if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(copy, 0))
            AI_EvalFunc_OBJGroupOwnerSet_C(bone, Network());
        Spawned(i) = RefOf(copy);
    }
}

void NetSpawner_fn_SetPlayerNearness(OBJ_tdst_GameObject* spawner) {
    AI_ProcedureContext context(spawner);
    if (!Enter()) return;
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_refs.aul_Values[kPlayer]);
    if (!player) return;
    const MATH_tdst_Vector d = Sub(Position(player), Position(spawner));
    // Working on the squared distance avoids a root, and 91 is 100 - 9. The level therefore falls
    // linearly with the square: at 5 units it is 1 - (25 - 9) / 91, about 0.82. Beyond 10 units
    // the call is still made, with 0.
    const float sq = std::clamp(Dot(d, d), 9.0f, 100.0f);
    Tarvo_fn_RaiseNearnessLevel(player, 1.0f - (sq - 9.0f) / 91.0f);
}

// ------------------------------------------------------------------ tracks
int32_t NetSpawner_trk_Init() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(Me());
    // Only forgets the references and destroys nothing, so it belongs before the first copies are
    // made.
    for (int32_t i = 0; i < NetSpawner_C_Copies; ++i) Spawned(i) = 0;
    NET_tdst_Network* network = Network();
    OBJ_tdst_GameObject* root = network ? AI_EvalFunc_NETRootGet_C(network) : nullptr;
    Ref(NetSpawner_mo_NetWaypoint) = RefOf(root);
    if (!root) AI_DiagError("NetSpawner : no network or no root waypoint");
    return AI_C_CodeCompiledEnd;
}

int32_t NetSpawner_trk_Place() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* waypoint = AI_pst_LiveObject(Ref(NetSpawner_mo_NetWaypoint));
    if (!waypoint) {
        AI_DiagError("NetSpawner : no waypoint to start on");
        return AI_C_CodeCompiledEnd;
    }
    const MATH_tdst_Vector at = Position(waypoint);
    // This choice only gives the starting sight and is not stored; Fly makes its own choice of
    // link on its first moving frame.
    OBJ_tdst_GameObject* next = AI_EvalFunc_NETLinkChoose_C(me, Network(), waypoint, 0, 0);
    MATH_tdst_Vector sight = next ? Normalised(Sub(Position(next), at)) : MATH_tdst_Vector{};
    // Covers both a waypoint with no link out and a next waypoint at the same position.
    if (IsNull(sight)) sight = Sight(waypoint);
    AI_EvalFunc_OBJPosSet_C(me, &at);
    Orient(me, sight);
    Ref(NetSpawner_mo_HomeWaypoint) = RefOf(waypoint);
    // Init left this same waypoint as the flight target, so current equals target and Fly begins
    // by choosing a link.
    Ref(NetSpawner_mo_CurrentWaypoint) = RefOf(waypoint);
    if (AI_Function* destroy = Fn(kDestroySpawned)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, destroy);
    if (AI_Function* messages = Fn(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (Int(NetSpawner_mb_AutoSpawn) != 0)
        if (AI_Function* spawn = Fn(kSpawn)) AI_EvalFunc_AITrackSet_C(2, spawn);
    return AI_C_CodeCompiledEnd;
}

int32_t NetSpawner_trk_Spawn() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    NetSpawner_fn_SpawnCopies(me);
    // Registered here as well as in Place, because the type 7 message in Messages removes the
    // callback.
    if (AI_Function* destroy = Fn(kDestroySpawned)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, destroy);
    // Fly takes over the track that Spawn itself was set on, so the spawning is done once per
    // start.
    if (AI_Function* fly = Fn(kFly)) AI_EvalFunc_AITrackSet_C(2, fly);
    return AI_C_CodeCompiledEnd;
}

int32_t NetSpawner_trk_DestroySpawned() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    for (int32_t i = 0; i < NetSpawner_C_Copies; ++i) {
        // A copy already gone elsewhere is only forgotten.
        if (OBJ_tdst_GameObject* copy = AI_pst_KeptObject(&Spawned(i))) AI_EvalFunc_OBJDestroy_C(copy);
        // The cleared slot lets a later SpawnCopies fill it again.
        Spawned(i) = 0;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t NetSpawner_trk_Messages() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110) {
            // mi_Launched is the same variable as mb_AutoSpawn, so a spawner that started by
            // itself in Place ignores the start message, as does one already started by an earlier
            // message.
            if (Int(NetSpawner_mi_Launched) == 0) {
                Int(NetSpawner_mi_Launched) = 1;
                if (AI_Function* spawn = Fn(kSpawn)) AI_EvalFunc_AITrackSet_C(2, spawn);
            }
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            AI_Function* destroy = Fn(kDestroySpawned);
            // Runs the destruction at once within this track; a missing function counts as
            // finished. Any code other than the normal end is passed up, leaving the remaining
            // messages in the box.
            const int32_t code = destroy ? AI_EvalFunc_AIExecute_C(destroy) : int32_t{AI_C_CodeCompiledEnd};
            if (code != AI_C_CodeCompiledEnd) return code;
            if (destroy) AI_EvalFunc_AIEventCallbackRemove_C(me, me, 6, destroy);
        }
    }
    // A one-shot request, served after the messages so that slots emptied by a type 7 message in
    // the same run are already free.
    if (Int(NetSpawner_mi_CreateCopies) != 0) {
        NetSpawner_fn_SpawnCopies(me);
        Int(NetSpawner_mi_CreateCopies) = 0;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t NetSpawner_trk_Fly() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    NetSpawner_fn_SetPlayerNearness(me);
    // During a pause the track ends here, so the phase timer, speed and position all stand still,
    // while the nearness above keeps being reported.
    if (!AI_EvalFunc_TIMEElapsed_C(Float(NetSpawner_mf_PauseStart), Float(NetSpawner_mf_PauseLength)))
        return AI_C_CodeCompiledEnd;
    NET_tdst_Network* network = Network();
    uint32_t& current = Ref(NetSpawner_mo_CurrentWaypoint);
    uint32_t& target = Ref(NetSpawner_mk_TargetWaypoint);
    // Equal waypoints mean the last target was reached and a new one is due. Both names are
    // references into the buffer, so assigning to them changes the stored state.
    if (current == target) {
        OBJ_tdst_GameObject* from = AI_pst_LiveObject(current);
        OBJ_tdst_GameObject* next = from ? AI_EvalFunc_NETLinkChoose_C(me, network, from, 0, 0) : nullptr;
        // A waypoint without a link out keeps the spawner where it is.
        if (next) target = RefOf(next);
        if (next && next == from) AI_DiagError("");
    }
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    float& timer = Float(NetSpawner_mf_PhaseTimer);
    timer -= dt;
    int32_t& phase1 = Int(NetSpawner_mi_InPhase1);
    // Phase 1 is the one that speeds up and the other slows down; each switch draws a new length
    // and a new target speed.
    if (timer < 0.0f) {
        if (phase1 == 1) {
            timer = RandomIn(NetSpawner_mf_Phase2TimeMin, NetSpawner_mf_Phase2TimeMax);
            Float(NetSpawner_mf_TargetSpeed) = RandomIn(NetSpawner_mf_Phase2SpeedMin, NetSpawner_mf_Phase2SpeedMax);
            phase1 = 0;
        } else {
            timer = RandomIn(NetSpawner_mf_Phase1TimeMin, NetSpawner_mf_Phase1TimeMax);
            Float(NetSpawner_mf_TargetSpeed) = RandomIn(NetSpawner_mf_Phase1SpeedMin, NetSpawner_mf_Phase1SpeedMax);
            phase1 = 1;
        }
        // Zero marks the rate as not yet drawn; the speed code below draws one when the speed
        // differs from its target.
        Float(NetSpawner_mf_RateTarget) = 0.0f;
    }
    float& speed = Float(NetSpawner_mf_Speed);
    float& rate = Float(NetSpawner_mf_Rate);
    float& rate_target = Float(NetSpawner_mf_RateTarget);
    const float wanted = Float(NetSpawner_mf_TargetSpeed);
    // The exact comparison works because the min and max below land precisely on the wanted speed.
    if (speed == wanted) {
        rate = rate_target;
    } else if (rate_target == 0.0f) {
        // This frame only draws the rate; the speed starts to change on the next one.
        rate_target = wanted > speed ? RandomIn(NetSpawner_mf_SpeedUpRateMin, NetSpawner_mf_SpeedUpRateMax)
                                     : RandomIn(NetSpawner_mf_SlowDownRateMin, NetSpawner_mf_SlowDownRateMax);
    } else {
        if (rate < rate_target) {
            // The rate itself is eased, covering one full target rate per second: from 0 toward 2
            // with 0.1 s frames it goes 0.2, 0.4 and so on, arriving after about a second.
            rate = std::min(rate + dt * rate_target, rate_target);
        } else if (rate > rate_target) {
            rate = std::max(rate - dt * rate_target, rate_target);
        }
        speed = phase1 == 1 ? std::min(speed + dt * rate, wanted) : std::max(speed - dt * rate, wanted);
    }
    OBJ_tdst_GameObject* goal = AI_pst_LiveObject(target);
    // Without a living goal its own position stands in, which makes the direction null and so
    // keeps the previous one.
    const MATH_tdst_Vector goal_at = goal ? Position(goal) : Position(me);
    // Toward a goal at the spawner's own place the direction stays as it was.
    const MATH_tdst_Vector toward = Normalised(Sub(goal_at, Position(me)));
    if (!IsNull(toward)) Vec(NetSpawner_mv_Direction) = toward;
    // A speed of exactly 0 leaves the last move speed and turn rate in force. The turn rate grows
    // with the root of the speed and reaches its cap of 1.5 at speed 2.25.
    if (speed != 0.0f) {
        Float(NetSpawner_mf_MoveSpeed) = speed;
        Float(NetSpawner_mf_TurnRate) = std::min(std::sqrt(std::fabs(speed)), 1.5f);
    }
    const float step = dt * Float(NetSpawner_mf_MoveSpeed);
    const MATH_tdst_Vector sight = Sight(me);
    // The step follows the current sight and not the line to the goal, so the path bends into each
    // new link as the sight turns.
    const MATH_tdst_Vector moved = Add(Position(me), Scale(sight, step));
    AI_EvalFunc_OBJPosSet_C(me, &moved);
    // The fraction applies to the angle still left, so the turn slows as it closes: at turn rate
    // 1.5 and a 0.02 s frame, 3 percent of it is covered. The upper clamp stops a long frame from
    // turning past the goal.
    const MATH_tdst_Vector turned =
        TurnToward(sight, Vec(NetSpawner_mv_Direction), std::clamp(dt * Float(NetSpawner_mf_TurnRate), 0.0f, 1.0f));
    Orient(me, turned);
    for (int32_t i = 0; i < NetSpawner_C_Copies; ++i) {
        OBJ_tdst_GameObject* copy = AI_pst_KeptObject(&Spawned(i));
        if (!copy) continue;
        // Each copy advances along its own sight before taking the spawner's new one. With equal
        // steps and a shared sight, the copies keep their offsets from the spawner.
        const MATH_tdst_Vector at = Add(Position(copy), Scale(Sight(copy), step));
        AI_EvalFunc_OBJPosSet_C(copy, &at);
        Orient(copy, turned);
    }
    const MATH_tdst_Vector d = Sub(moved, goal_at);
    if (goal && std::fabs(d.x) <= 1.0f && std::fabs(d.y) <= 1.0f && std::fabs(d.z) <= 1.0f) {
        // The flags belong to the link just flown, so they must be read before current is
        // overwritten below.
        if (AI_EvalFunc_NETLinkFlagsGet_C(network, AI_pst_LiveObject(current), goal) & 1) {
            Float(NetSpawner_mf_PauseStart) = Now();
            Float(NetSpawner_mf_PauseLength) = 5.0f;
        }
        // Makes the two waypoints equal, which is what tells the next moving frame to choose a new
        // link.
        current = target;
    }
    return AI_C_CodeCompiledEnd;
}
