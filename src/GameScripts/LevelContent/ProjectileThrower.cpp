/*
 * Launches copies of a template object at a steady rate and reuses them once they lie idle. A
 * start message or set-up puts the main track on track 2; unless it is stopping, each run returns
 * idle copies to the pool, then, when an interval has passed, picks a pool slot, places that copy
 * and sends it a launch message. A copy's object word moves between the pool and flight tables,
 * with 0 marking a free slot. Stopping goes through a request flag that the main track picks up. A
 * second message track passes lever messages on to targets.
 */
#include "GameScripts/LevelContent/ProjectileThrower.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/ThrownWeapon.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;
// Length of both object tables and also the cap on created copies, so either table has a slot for
// each copy.
constexpr int32_t kCopies = ProjectileThrower_C_Copies;

// clang-format off
const AI_tdst_LayoutVar kThrowerVars[] = {
    {"mo_Pool", ProjectileThrower_mo_Pool - 4, T::Object, kCopies},
    {"mi_Created", ProjectileThrower_mi_Created, T::Int},
    {"mi_Running", ProjectileThrower_mi_Running, T::Int},
    {"mf_LastLaunch", ProjectileThrower_mf_LastLaunch, T::Float},
    {"mi_StopRequest", ProjectileThrower_mi_StopRequest, T::Int},
    {"mo_Flying", ProjectileThrower_mo_Flying - 4, T::Object, kCopies},
    {"mi_FinalStop", ProjectileThrower_mi_FinalStop, T::Int},
    {"mf_Rate", ProjectileThrower_mf_Rate, T::Float},
    {"mo_Origin", ProjectileThrower_mo_Origin, T::Object},
    {"mi_StartAtOnce", ProjectileThrower_mi_StartAtOnce, T::Int},
    {"mo_Target", ProjectileThrower_mo_Target, T::Object},
    {"mf_Distance", ProjectileThrower_mf_Distance, T::Float},
    {"mo_Template", ProjectileThrower_mo_Template, T::Object},
    {"mf_LaunchX", ProjectileThrower_mf_LaunchX, T::Float},
    {"mf_AimScale", ProjectileThrower_mf_AimScale, T::Float},
    {"mf_LaunchY", ProjectileThrower_mf_LaunchY, T::Float},
};
const AI_tdst_LayoutVar kRelayVars[] = {
    {"mo_Target0", LeverRelay_mo_Target0, T::Object},
    {"mo_Target1", LeverRelay_mo_Target1, T::Object},
    {"mo_Source0", LeverRelay_mo_Source0, T::Object},
    {"mo_Source1", LeverRelay_mo_Source1, T::Object},
};
// clang-format on

// The random aim offset: per quadrant a point between A and B.
struct AimPair {
    MATH_tdst_Vector a, b;
};
// The rows with positive y run from 2 to 3, those with negative y from -1 to -2, and x lies 1 to
// 1.5 to either side. No row reaches zero, so the aim point misses the target's own position
// unless the scale is 0.
constexpr AimPair kAim[4] = {
    {{-1.0f, 2.0f, 0.0f}, {-1.5f, 3.0f, 0.0f}},
    {{1.0f, 2.0f, 0.0f}, {1.5f, 3.0f, 0.0f}},
    {{-1.0f, -1.0f, 0.0f}, {-1.5f, -2.0f, 0.0f}},
    {{1.0f, -1.0f, 0.0f}, {1.5f, -2.0f, 0.0f}},
};
// How much earlier than one interval a thrower started at set-up may launch first.
constexpr float kStartSpread = 1.5f;

// These values index kRefs and the resolved values in g_refs, so the enum and the table must keep
// the same order.
enum : int { kMain, kRemove, kMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, ProjectileThrower_C_Key_trk_Main},
    {AI_REF_Function, ProjectileThrower_C_Key_trk_Remove},
    {AI_REF_Function, ProjectileThrower_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Call this before any variable access or Function(): it refreshes the resolved keys and fetches
// the current object's variables. On null the tracks end without touching anything.
AI_Instance* Thrower() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(ProjectileThrower_C_BufferSize);
}
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

OBJ_tdst_GameObject* ObjectVar(int32_t offset) { return AI_pst_LiveObject(static_cast<uint32_t>(Ref(offset))); }
uint32_t* Table(int32_t offset) { return &Elem<uint32_t>(offset, 0); }

// The first free slot of a five-slot table; -1 when it is full (reported).
int32_t FreeSlot(int32_t table, const char* full) {
    // Searches for the value 0, the mark of a free slot; whoever takes an object out of a table
    // must therefore write 0 back.
    const int32_t slot = AI_EvalFunc_ARRFind_C(Table(table), kCopies, 0);
    if (slot < 0 || slot >= kCopies) {
        AI_DiagError(full);
        return -1;
    }
    return slot;
}

void Start() {
    Int(ProjectileThrower_mi_Running) = 1;
    if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
}

// Copies in flight that came to rest go back into the pool.
void Recycle() {
    for (int32_t i = 0; i < kCopies; ++i) {
        // A reference into the flight table, so the word can be copied to the pool below and then
        // cleared in place.
        uint32_t& slot = Elem<uint32_t>(ProjectileThrower_mo_Flying, i);
        OBJ_tdst_GameObject* copy = AI_pst_LiveObject(slot);
        if (!copy) continue;
        int32_t idle = 0;
        Projectile_fn_bIsIdle(copy, &idle);
        if (!idle) continue;
        Projectile_fn_Stop(copy);
        const int32_t free = FreeSlot(ProjectileThrower_mo_Pool, "ProjectileThrower : The pool is full");
        // A full pool keeps the copy where it was rather than lose it.
        if (free < 0) continue;
        Elem<uint32_t>(ProjectileThrower_mo_Pool, free) = slot;
        slot = 0;
    }
}

// The copy to launch: new ones while fewer than five were made (the last
// one made), else the first in the pool; -1 for none. Its pool slot.
int32_t ChooseCopy() {
    // The first launch normally makes all five copies in one go: they fill pool slots 0 to 4 and
    // slot 4 is returned. If creation stops after three, slot 2 is returned and a later launch
    // tries for the other two. Without a template the search of the pool below still runs.
    if (Int(ProjectileThrower_mi_Created) < kCopies) {
        OBJ_tdst_GameObject* model = ObjectVar(ProjectileThrower_mo_Template);
        if (!model) {
            AI_DiagError("ProjectileThrower : The template is missing");
        } else {
            int32_t chosen = -1;
            const MATH_tdst_Vector origin{0.0f, 0.0f, 0.0f};
            while (Int(ProjectileThrower_mi_Created) < kCopies) {
                OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(model, &origin, nullptr);
                if (!copy) break;
                AI_EvalFunc_OBJWorldReset_C(copy);
                // Counted before the pool slot is looked for, so the loop ends even when no slot
                // is free.
                ++Int(ProjectileThrower_mi_Created);
                const int32_t free = FreeSlot(ProjectileThrower_mo_Pool, "ProjectileThrower : The pool is full");
                if (free < 0) continue;
                Elem<uint32_t>(ProjectileThrower_mo_Pool, free) = RefOf(copy);
                chosen = free;
            }
            return chosen;
        }
    }
    for (int32_t i = 0; i < kCopies; ++i)
        if (AI_pst_LiveObject(Elem<uint32_t>(ProjectileThrower_mo_Pool, i))) return i;
    return -1;
}

void Launch(OBJ_tdst_GameObject* me, int32_t pool_slot) {
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(static_cast<uint32_t>(Ref(ProjectileThrower_mo_Target)));
    uint32_t& slot = Elem<uint32_t>(ProjectileThrower_mo_Pool, pool_slot);
    OBJ_tdst_GameObject* copy = AI_pst_LiveObject(slot);
    if (!target || !copy) return;
    // The clamp keeps the index inside the four rows of kAim whatever the random call does with
    // its upper bound.
    const int32_t q = std::clamp(AI_EvalFunc_MATHRandInt_C(0, 4), 0, 3);
    const float u = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    const float scale = Float(ProjectileThrower_mf_AimScale);
    // Blends linearly from A at u = 0 to B at u = 1. With q = 1, u = 0.5 and a scale of 2 the
    // offset is (1.25 * 2, 2.5 * 2) = (2.5, 5). It is added along the world axes and leaves the
    // height alone.
    const MATH_tdst_Vector offset{((1.0f - u) * kAim[q].a.x + u * kAim[q].b.x) * scale,
                                  ((1.0f - u) * kAim[q].a.y + u * kAim[q].b.y) * scale, 0.0f};
    const MATH_tdst_Vector from = Position(target);
    const MATH_tdst_Vector aim{from.x + offset.x, from.y + offset.y, from.z + offset.z};
    OBJ_tdst_GameObject* origin = ObjectVar(ProjectileThrower_mo_Origin);
    // The direction runs from the target out to the origin object, or along the target's sight
    // when there is none. The copy starts that way from the aim point and faces back along it.
    const MATH_tdst_Vector d = origin ? Normalised(Sub(Position(origin), from)) : Sight(target);
    const float distance = Float(ProjectileThrower_mf_Distance);
    MATH_tdst_Vector at{aim.x + d.x * distance, aim.y + d.y * distance, aim.z + 1.0f + d.z * distance};
    // With an origin object the copy starts at that object's height, which replaces the height
    // worked out above, the extra 1.0 included.
    if (origin) at.z = Position(origin).z;
    AI_EvalFunc_OBJPosSet_C(copy, &at);
    const MATH_tdst_Vector facing = Scale(d, -1.0f);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    // Target and origin at the same place can give a null direction; the copy then keeps the
    // orientation it had.
    if (!IsNull(facing)) AI_EvalFunc_OBJSightBankingSet_C(copy, &facing, &up);
    const int32_t flight = FreeSlot(ProjectileThrower_mo_Flying, "ProjectileThrower : The flight table is full");
    if (flight >= 0) {
        // The word changes tables here, so Recycle can find the copy later and ChooseCopy no
        // longer offers it.
        Elem<uint32_t>(ProjectileThrower_mo_Flying, flight) = slot;
        slot = 0;
    }
    ProjectileThrower_fn_SendLaunch(me, copy, aim);
}

}  // namespace

const AI_tdst_ModelLayout ProjectileThrower_gst_Layout = {"ProjectileThrower", 0, ProjectileThrower_C_BufferSize,
                                                          kThrowerVars};
const AI_tdst_ModelLayout LeverRelay_gst_Layout = {"LeverRelay", 0, LeverRelay_C_BufferSize, kRelayVars};

void ProjectileThrower_fn_SendLaunch(OBJ_tdst_GameObject* thrower, OBJ_tdst_GameObject* copy,
                                     const MATH_tdst_Vector& aim) {
    // The variable accessors work on the current object, so the thrower is made current before
    // Thrower() and the launch values are read.
    AI_ProcedureContext context(thrower);
    if (!Thrower() || !copy) return;
    AI_Message m = LevelObj_Message(2, ProjectileThrower_C_LaunchId, thrower);
    m.i_Param = 3;
    m.f_Value1 = 10.0f;
    m.f_Value2 = 4.5f;
    m.st_Vector1 = {Float(ProjectileThrower_mf_LaunchX), Float(ProjectileThrower_mf_LaunchY), 0.0f};
    m.st_Vector2 = aim;
    AI_EvalFunc_MSGSend_C(copy, &m);
}

int32_t ProjectileThrower_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Thrower()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110) {
            // A start is ignored while running, even with a stop request still pending, and for
            // good after a type 104 message.
            if (Int(ProjectileThrower_mi_Running) || Int(ProjectileThrower_mi_FinalStop)) continue;
            // Counting from now makes the first launch wait one whole interval, for example 2
            // seconds at a rate of 0.5.
            Float(ProjectileThrower_mf_LastLaunch) = Now();
            Start();
        } else if (m.i_Type == 111) {
            if (Int(ProjectileThrower_mi_Running)) Int(ProjectileThrower_mi_StopRequest) = 1;
        } else if (m.i_Type == 104) {
            if (Int(ProjectileThrower_mi_Running)) Int(ProjectileThrower_mi_StopRequest) = 1;
            Int(ProjectileThrower_mi_FinalStop) = 1;
        } else if (m.i_Type == 7 && (m.i_Id == 2 || m.i_Id == 3)) {
            // Drops whatever else is waiting in the box, so messages not yet taken have no effect.
            AI_EvalFunc_MSGBoxEmpty_C(me);
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            AI_Function* remove = Function(kRemove);
            if (!remove) continue;
            // Runs the removal at once instead of waiting for event 6. Its callback is taken off
            // afterwards so that the event does not run it a second time; any code other than the
            // normal end is handed to the caller first.
            const int32_t code = AI_EvalFunc_AIExecute_C(remove);
            if (code != AI_C_CodeCompiledEnd) return code;
            AI_EvalFunc_AIEventCallbackRemove_C(me, me, 6, remove);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ProjectileThrower_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Thrower()) return AI_C_CodeCompiledEnd;
    if (Ref(ProjectileThrower_mo_Target) == 0) Ref(ProjectileThrower_mo_Target) = RefOf(AI_EvalFunc_AIMainActorGet_C(0));
    if (Int(ProjectileThrower_mi_StartAtOnce)) {
        // Setting the time back by up to 1.5 seconds spreads out throwers that are set up
        // together. At a rate of 0.5 the first launch comes 0.5 to 2 seconds after set-up; at a
        // rate of 1 it can be due at once.
        Float(ProjectileThrower_mf_LastLaunch) = Now() - AI_EvalFunc_MATHRandFloat_C(0.0f, kStartSpread);
        Start();
    }
    if (AI_Function* remove = Function(kRemove)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, remove);
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t ProjectileThrower_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Thrower()) return AI_C_CodeCompiledEnd;
    // The request is cleared together with the running flag, so a later start does not stop again
    // at once. Copies still in flight stay in their table until the track runs again.
    if (Int(ProjectileThrower_mi_StopRequest)) {
        Int(ProjectileThrower_mi_StopRequest) = 0;
        Int(ProjectileThrower_mi_Running) = 0;
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    // Comes before the rate and time checks, so copies return even at a rate of 0 and one that has
    // just come to rest can be launched in this same run.
    Recycle();
    const float rate = Float(ProjectileThrower_mf_Rate);
    // Written as a negation so that a NaN is refused as well as zero and negative rates, before
    // the division below.
    if (!(rate > 0.0f)) return AI_C_CodeCompiledEnd;
    if (!AI_EvalFunc_TIMEElapsed_C(Float(ProjectileThrower_mf_LastLaunch), 1.0f / rate)) return AI_C_CodeCompiledEnd;
    // Set even when no copy turns out to be available; the missed launch is not made up but waits
    // for the next interval.
    Float(ProjectileThrower_mf_LastLaunch) = Now();
    const int32_t chosen = ChooseCopy();
    if (chosen >= 0) Launch(me, chosen);
    return AI_C_CodeCompiledEnd;
}

int32_t ProjectileThrower_trk_Remove() {
    if (!Thrower()) return AI_C_CodeCompiledEnd;
    for (int32_t table : {ProjectileThrower_mo_Flying, ProjectileThrower_mo_Pool}) {
        for (int32_t i = 0; i < kCopies; ++i) {
            uint32_t& slot = Elem<uint32_t>(table, i);
            OBJ_tdst_GameObject* copy = AI_pst_LiveObject(slot);
            // Cleared before the object is destroyed, so no table keeps its word. If the destroy
            // call returns another code and this track is run again, the emptied slots are passed
            // over and the rest are handled.
            slot = 0;
            if (!copy) continue;
            AI_EvalFunc_OBJFatherDetach_C(copy);
            const int32_t code = AI_EvalFunc_OBJDestroy_C(copy);
            if (code != AI_C_CodeCompiledEnd) return code;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t LeverRelay_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!LevelObj_pst_Vars(LeverRelay_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        int32_t type = 0;
        // The choice goes by id alone, whatever the message's type. The results 110 and 111 are
        // the start and stop types that the thrower's message track understands.
        if (m.i_Id == 239 || m.i_Id == 240)
            type = 110;
        else if (m.i_Id == 207)
            type = 111;
        else
            continue;
        const uint32_t sender = RefOf(m.pst_Sender);
        const int32_t sources[2] = {LeverRelay_mo_Source0, LeverRelay_mo_Source1};
        const int32_t targets[2] = {LeverRelay_mo_Target0, LeverRelay_mo_Target1};
        for (int32_t i = 0; i < 2; ++i) {
            // A message without a sender matches no source. There is no early exit after a match,
            // so a lever entered as both sources reaches both targets.
            if (sender == 0 || AI_MainActorResolve(Ref(sources[i])) != sender) continue;
            LevelObj_Send(Ref(targets[i]), LevelObj_Message(type, 0, me));
        }
    }
    return AI_C_CodeCompiledEnd;
}
