/*
 * Moves an object along a chain of linked waypoints by turning a push vector into progress on
 * quadratic curves. While the travel flag is set, the main track builds a push from the frame time
 * and hands it to the advance procedure, which opens curves, places and turns the object, and
 * raises the ended flag when the links run out. The reset track places nothing itself: it leaves a
 * restart flag that the next advance consumes. Curve points, progress and flags live in the
 * mover's instance variables, so they carry over from one advance to the next.
 */
#include "GameScripts/LevelContent/IO_PathMover.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mo_Current", IO_PathMover_mo_Current, T::Object},
    {"mo_Next", IO_PathMover_mo_Next, T::Object},
    {"mo_PrevStart", IO_PathMover_mo_PrevStart, T::Object},
    {"mv_P2", IO_PathMover_mv_P2, T::Vector},
    {"mo_End", IO_PathMover_mo_End, T::Object},
    {"mv_P0", IO_PathMover_mv_P0, T::Vector},
    {"mi_Ended", IO_PathMover_mi_Ended, T::Int},
    {"mo_PrevEnd", IO_PathMover_mo_PrevEnd, T::Object},
    {"mv_PrevStart", IO_PathMover_mv_PrevStart, T::Vector},
    {"mv_PrevEnd", IO_PathMover_mv_PrevEnd, T::Vector},
    {"mv_P1", IO_PathMover_mv_P1, T::Vector},
    {"mo_Bone2", IO_PathMover_mo_Bone2, T::Object},
    {"mo_Target0", IO_PathMover_mo_Target0, T::Object},
    {"mo_Target1", IO_PathMover_mo_Target1, T::Object},
    {"mi_Notify104", IO_PathMover_mi_Notify104, T::Int},
    {"mi_Travel", IO_PathMover_mi_Travel, T::Int},
    {"mv_BoneVector", IO_PathMover_mv_BoneVector, T::Vector},
    {"mi_Restart", IO_PathMover_mi_Restart, T::Int},
    {"mf_T", IO_PathMover_mf_T, T::Float},
    {"mk_owner", IO_PathMover_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mn_Network", IO_PathMover_mn_Network, T::Int},
    {"mo_Bone1", IO_PathMover_mo_Bone1, T::Object},
};
// clang-format on

// The bone angle's period (the remainder it computes is kept nowhere).
constexpr float kBonePeriod = 1.8849555f;

enum : int { kRegistry, kMain, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_Function, IO_PathMover_C_Key_trk_Main},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cached references before anything reads g_refs. A null result means there are no
// variables to work on, and callers leave before touching one.
AI_Instance* Mover() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_PathMover_C_BufferSize);
}

// The network the variable names, when it is one of the current world's.
NET_tdst_Network* Network() {
    // The variable holds a 32-bit engine address and is compared, not followed, so a word that
    // matches no network of the current world gives null.
    const uint32_t word = static_cast<uint32_t>(Int(IO_PathMover_mn_Network));
    const WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    const auto* list = world ? static_cast<const NET_tdst_NetworkList*>(world->pst_Networks) : nullptr;
    if (word == 0 || !list) return nullptr;
    for (uint32_t i = 0; i < list->ul_NbNetworks; ++i)
        if (list->dpst_Networks[i] && plat::ToEngineAddress(list->dpst_Networks[i]) == word)
            return list->dpst_Networks[i];
    return nullptr;
}

// The reference is resolved again at each use, so a waypoint that is no longer live comes back as
// null.
OBJ_tdst_GameObject* Waypoint(int32_t offset) {
    return AI_pst_LiveObject(AI_MainActorResolve(static_cast<uint32_t>(Ref(offset))));
}
void SetWaypoint(int32_t offset, OBJ_tdst_GameObject* o) { Ref(offset) = RefOf(o); }

OBJ_tdst_GameObject* FirstLink(OBJ_tdst_GameObject* me, NET_tdst_Network* network, OBJ_tdst_GameObject* from) {
    return from ? AI_EvalFunc_NETLinkChoose_C(me, network, from, 0, 0) : nullptr;
}

void Face(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& direction) {
    const MATH_tdst_Vector sight = Normalised(direction);
    if (IsNull(sight)) return;
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(o, &sight, &up);
}

// The end of the curve that begins at `next`'s link: its position, or the
// control point's when the chain stops there (a straight last curve).
void OpenEnd(OBJ_tdst_GameObject* me, NET_tdst_Network* network, OBJ_tdst_GameObject* next) {
    // The caller must have written P1 already, since it stands in for a missing end. With P0 = 0
    // and P1 = P2 = 4 on one axis the path is straight but not even: t = 0.5 gives 0 + 4 - 1 = 3,
    // not 2.
    OBJ_tdst_GameObject* end = FirstLink(me, network, next);
    SetWaypoint(IO_PathMover_mo_End, end);
    Vec(IO_PathMover_mv_P2) = end ? Position(end) : Vec(IO_PathMover_mv_P1);
}

}  // namespace

const AI_tdst_ModelLayout IO_PathMover_gst_Layout = {"IO_PathMover", 0, IO_PathMover_C_BufferSize, kVars};

void IO_PathMover_fn_CurvePoint(OBJ_tdst_GameObject* mover, MATH_tdst_Vector* out, float t, const MATH_tdst_Vector& p0,
                                const MATH_tdst_Vector& p1, const MATH_tdst_Vector& p2) {
    (void)mover;
    // The result is p0 at t = 0 and p2 at t = 1, while p1 only pulls: with 0, 2 and 0 on one axis,
    // t = 0.5 gives 0 + 2 - 1 = 1.
    const float a = 2.0f * t, b = t * t;
    *out = {p0.x + a * (p1.x - p0.x) + b * (p0.x - 2.0f * p1.x + p2.x),
            p0.y + a * (p1.y - p0.y) + b * (p0.y - 2.0f * p1.y + p2.y),
            p0.z + a * (p1.z - p0.z) + b * (p0.z - 2.0f * p1.z + p2.z)};
}

void IO_PathMover_fn_NotifyEnd(OBJ_tdst_GameObject* mover) {
    AI_ProcedureContext context(mover);
    if (!Mover()) return;
    for (int32_t offset : {IO_PathMover_mo_Target0, IO_PathMover_mo_Target1}) {
        OBJ_tdst_GameObject* target = Waypoint(offset);
        if (!target) continue;
        // With the flag set the target receives type 104 with itself as the object, otherwise type
        // 110 with the mover. The second object is the mover in both cases.
        const bool own = Int(IO_PathMover_mi_Notify104) != 0;
        AI_Message m = LevelObj_Message(own ? 104 : 110, 0, own ? target : mover);
        m.pst_Object2 = mover;
        AI_EvalFunc_MSGSend_C(target, &m);
    }
}

void IO_PathMover_fn_Advance(OBJ_tdst_GameObject* mover, int32_t* moved, const MATH_tdst_Vector& push) {
    *moved = 0;
    AI_ProcedureContext context(mover);
    if (!Mover()) return;
    NET_tdst_Network* network = Network();
    // The restart comes before the push tests, so even a null push puts the mover on the root.
    // Without a root it stays where it is with both waypoints null, and the next push that passes
    // the tests ends the chain.
    if (Int(IO_PathMover_mi_Restart)) {
        Int(IO_PathMover_mi_Restart) = 0;
        OBJ_tdst_GameObject* root = network ? AI_EvalFunc_NETRootGet_C(network) : nullptr;
        SetWaypoint(IO_PathMover_mo_Current, root);
        Vec(IO_PathMover_mv_P0) = root ? Position(root) : Position(mover);
        OBJ_tdst_GameObject* next = FirstLink(mover, network, root);
        SetWaypoint(IO_PathMover_mo_Next, next);
        Vec(IO_PathMover_mv_P1) = next ? Position(next) : Vec(IO_PathMover_mv_P0);
        OpenEnd(mover, network, next);
        Float(IO_PathMover_mf_T) = 0.0f;
        const MATH_tdst_Vector p0 = Vec(IO_PathMover_mv_P0);
        AI_EvalFunc_OBJPosSet_C(mover, &p0);
        Face(mover, Sub(Vec(IO_PathMover_mv_P1), p0));
        // A root without a link: the mover sits there, and the next advance
        // ends the chain.
        if (!next) {
            *moved = 1;
            return;
        }
    }
    if (IsNull(push)) {
        *moved = 1;
        return;
    }
    if (Int(IO_PathMover_mi_Ended)) return;
    const MATH_tdst_Vector sight = Sight(mover);
    // With a unit sight, d is the cosine of the angle between push and sight. Its absolute value
    // is tested, so pushes along and against the sight both pass: 20 degrees gives 0.94 and moves,
    // 40 degrees gives 0.77 and does not.
    const float d = Dot(Normalised(push), sight);
    if (std::fabs(d) < IO_PathMover_C_SightCosine) return;
    OBJ_tdst_GameObject* current = Waypoint(IO_PathMover_mo_Current);
    OBJ_tdst_GameObject* next = Waypoint(IO_PathMover_mo_Next);
    // Equal waypoints are the mark left by a finished curve. On a chain A, B, C, D the first curve
    // runs from A to C pulled by B, and the second runs straight from C to D, because D has no
    // link.
    if (current && current == next) {
        // The previous curve was finished: the next one opens at its end.
        current = Waypoint(IO_PathMover_mo_End);
        next = FirstLink(mover, network, current);
        SetWaypoint(IO_PathMover_mo_Current, current);
        SetWaypoint(IO_PathMover_mo_Next, next);
        if (current && next) {
            Vec(IO_PathMover_mv_P0) = Vec(IO_PathMover_mv_P2);
            Vec(IO_PathMover_mv_P1) = Position(next);
            OpenEnd(mover, network, next);
        }
    }
    // A missing link and a waypoint that has died both end up here. Init put the main track on
    // track 0, so clearing it stops the travel.
    if (!current || !next) {
        IO_PathMover_fn_NotifyEnd(mover);
        Int(IO_PathMover_mi_Ended) = 1;
        AI_EvalFunc_AITrackClear_C(2);
        AI_EvalFunc_AITrackClear_C(0);
        return;
    }
    const MATH_tdst_Vector p0 = Vec(IO_PathMover_mv_P0), p1 = Vec(IO_PathMover_mv_P1), p2 = Vec(IO_PathMover_mv_P2);
    // A push against the sight raises t and one along it lowers t. The step is the push length
    // over the straight distance from P0 to P2: with a chord of 4, a push of 0.02 changes t by
    // 0.005.
    const float s = d > 0.0f ? -1.0f : 1.0f;
    const float chord = Length(Sub(p2, p0));
    float& t = Float(IO_PathMover_mf_T);
    // A curve that ends where it starts is done at once; a push along the
    // sight stops at the curve's start.
    t = chord > 0.0f ? t + Length(push) / chord * s : 1.0f;
    // Overshoot is cut off, not carried into the next curve: t = 0.99 with a step of 0.03 ends at
    // 1.
    t = std::clamp(t, 0.0f, 1.0f);
    const MATH_tdst_Vector from = Position(mover);
    MATH_tdst_Vector at{};
    IO_PathMover_fn_CurvePoint(mover, &at, t, p0, p1, p2);
    AI_EvalFunc_OBJPosSet_C(mover, &at);
    const MATH_tdst_Vector movement = Sub(at, from);
    // Going backwards, s is -1 and reverses the movement, so the sight keeps pointing up the path.
    if (!IsNull(movement)) Face(mover, Scale(movement, s));
    // Storing next as current sets the mark that the following advance looks for. The new curve is
    // opened there, so once an end is reached a backward push can no longer return to the old
    // curve.
    if (t >= 1.0f) {
        SetWaypoint(IO_PathMover_mo_PrevStart, current);
        Vec(IO_PathMover_mv_PrevStart) = Position(current);
        Ref(IO_PathMover_mo_PrevEnd) = Ref(IO_PathMover_mo_End);
        Vec(IO_PathMover_mv_PrevEnd) = p2;
        SetWaypoint(IO_PathMover_mo_Current, next);
        t = 0.0f;
    }
    *moved = 1;
}

// Ended has to be cleared along with the restart request; otherwise the next advance would put the
// mover on the root and then refuse real pushes.
int32_t IO_PathMover_trk_Reset() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Mover()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    Int(IO_PathMover_mi_Ended) = 0;
    Int(IO_PathMover_mi_Restart) = 1;
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PathMover_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Mover()) return AI_C_CodeCompiledEnd;
    // The load keeps nothing: it only reports a missing owner key.
    if (static_cast<uint32_t>(Int(IO_PathMover_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError(LevelObj_sz_NoOwnerTrapeze);
    Int(IO_PathMover_mi_Ended) = 0;
    if (AI_Function* main = ModelFunction(g_refs.aul_Values[kMain])) AI_EvalFunc_AITrackSet_C(0, main);
    if (!Network()) AI_DiagError("IO_PathMover : The waypoint network is not set");
    SetWaypoint(IO_PathMover_mo_Bone1, AI_EvalFunc_ANIBoneObjectGet_C(me, 1));
    SetWaypoint(IO_PathMover_mo_Bone2, AI_EvalFunc_ANIBoneObjectGet_C(me, 2));
    if (OBJ_tdst_GameObject* registry = AI_pst_LiveObject(g_refs.aul_Values[kRegistry]))
        ObjectRegistry_fn_AddTyped(registry, IO_PathMover_C_RegistryType, me);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PathMover_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Mover()) return AI_C_CodeCompiledEnd;
    if (Int(IO_PathMover_mi_Travel)) {
        // One unit a second against the sight (the sight is minus the own Y axis).
        const MATH_tdst_Vector local{0.0f, AI_EvalFunc_TIMEFrameGet_C(), 0.0f};
        MATH_tdst_Vector push{};
        // The push is as long as the frame time, 0.02 for a 20 ms frame, and lies opposite to the
        // sight, so it passes the angle test in Advance and raises t.
        AI_EvalFunc_MATHVecLocalToGlobal_C(me, &local, &push);
        int32_t moved = 0;
        IO_PathMover_fn_Advance(me, &moved, push);
        if (Int(IO_PathMover_mi_Ended)) return AI_C_CodeCompiledEnd;
    }
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type != 7) continue;
        if (m.i_Id == 1) {
            if (static_cast<uint32_t>(Int(IO_PathMover_mk_owner)) == LevelObj_C_NoOwner)
                AI_DiagError(LevelObj_sz_StackNotSaved);
        } else if (m.i_Id == 5) {
            AI_DiagError("IO_PathMover : Removal message received");
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PathMover_trk_BoneAngles() {
    if (!Mover()) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector v = Vec(IO_PathMover_mv_BoneVector);
    // The angle is worked out and dropped: the bones keep their turn.
    if (!IsNull(v)) (void)std::fmod(v.y, kBonePeriod);
    return AI_C_CodeCompiledEnd;
}
