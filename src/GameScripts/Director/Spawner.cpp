/*
 * Runs a wave of enemies copied from a list of templates. Spawner_fn_Start marks the wave running
 * and puts the spawn track on track 2, which makes children as the delays and the limit on living
 * ones allow; the message track on track 0 takes orders and the children's reports. They share
 * three counts: Next is the template to make, Alive the children living, Killed those done. The
 * director's count of enemies must be kept in step with them. Init has to run before Start,
 * because loading the saved state relies on the total that Init counts.
 */
#include "GameScripts/Director/Spawner.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "GameScripts/Director/CombatMusic.h"
#include "GameScripts/Director/SpawnerLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Camera/CINmodel.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// The camera object whose view the alternates must be out of, and whose
// script gives the fight-end cue.
constexpr uint32_t kCameraKey = 0xCC000403u;
constexpr uint32_t kPathModelKey = 0x3200026eu;
// Factory record: killed count and flags.
constexpr uint32_t kKilledBits = 0x01FFFFFFu;
// Flags above the 25-bit killed count in the saved word. A stopped spawner with 3 killed and its
// path not free saves 0x40000003, a running one that was not stopped 0x80000003.
constexpr uint32_t kPathFreeBit = 1u << 29;
constexpr uint32_t kStoppedBit = 1u << 30;
constexpr uint32_t kRunningBit = 1u << 31;
// Tested on the spawner's fact before loading; without it the values set by Init stay.
constexpr int32_t kSavedFlag = 32;
constexpr uint32_t kIdleFlag = 0x4000;
// Init puts this bit in the rules of each template slot, and SetRulesOfEngagement tests it when
// the spawner has been stopped.
constexpr uint32_t kSpawnedRule = 0x2000000u;
constexpr float kNear = 3.0f;
// How long an alternate spot stays out of the choice after a child was made there.
constexpr float kAlternateRest = 5.5f;
constexpr float kHeroClearance = 3.0f;
constexpr float kCompanionClearance = 4.0f;
// Cosine of 45 degrees, the half angle of the camera's view for this test.
constexpr float kViewCosine = 0.707107f;
constexpr float kBlockedDelayCap = 3.0f;
constexpr float kProgressDelay = 2.0f;

// These index g_refs, so their order must match the rows of kRefs below.
enum : int { kDirector, kGlobal, kCamera, kRegistry, kPathModel, kSpawn, kMessages, kOnRemoved, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, ActorDirector_C_ObjectKey}, {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_GameObject, kCameraKey},                {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_Model, kPathModelKey},                  {AI_REF_Function, Spawner_C_Key_trk_Spawn},
    {AI_REF_Function, Spawner_C_Key_trk_Messages},  {AI_REF_Function, Spawner_C_Key_trk_OnRemoved},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Track and procedure bodies that use g_refs, directly or through the helpers here, call this
// first. Those that skip it read nothing from the cache; add the call if one of them starts to.
void Refresh() { AI_ProcedureRefresh(g_refs, g_stamp); }

OBJ_tdst_GameObject* Live(uint32_t reference) { return reference ? AI_pst_LiveObject(reference) : nullptr; }
uint32_t RefOf(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }
OBJ_tdst_GameObject* Director() { return Live(g_refs.aul_Values[kDirector]); }

// The spawner's variables (null when the object's block is not the spawner's).
class Vars {
public:
    // The accessors below go straight through self_, so test the object as a bool before using any
    // of them.
    explicit Vars(OBJ_tdst_GameObject* o) : self_(o ? AI_pst_GetInstance(o) : nullptr), object_(o) {
        if (!AI_b_InstanceHasBlock(self_, Spawner_C_VarBufferSize)) self_ = nullptr;
    }
    explicit operator bool() const { return self_ != nullptr; }
    OBJ_tdst_GameObject* Object() const { return object_; }
    // The accessors return references, so an assignment writes into the spawner's block at once,
    // and a reference kept by a caller follows changes made by the helpers it calls.
    int32_t& I(int32_t offset) const { return aivars::Int(self_, offset); }
    float& F(int32_t offset) const { return aivars::Float(self_, offset); }
    uint32_t& R(int32_t offset) const { return aivars::Ref(self_, offset); }
    int32_t& IE(int32_t array, int32_t i) const { return I(Spawner_Elem(array, i)); }
    float& FE(int32_t array, int32_t i) const { return F(Spawner_Elem(array, i)); }
    uint32_t& RE(int32_t array, int32_t i) const { return R(Spawner_Elem(array, i)); }

    // The counts as bounds of the arrays (the level data and saves may say anything).
    int32_t Total() const { return std::clamp(I(Spawner_mi_Total), 0, Spawner_C_Templates); }
    int32_t Alternates() const { return std::clamp(I(Spawner_mi_AlternateCount), 0, Spawner_C_Alternates); }
    // Counts the living children as well as those not yet made: a total of 6 with 2 killed gives
    // 4, even if 3 of these are alive. Subtract Alive to get the unmade ones.
    int32_t Remaining() const { return I(Spawner_mi_Total) - I(Spawner_mi_Killed); }
    bool Running() const { return I(Spawner_mi_Running) != 0; }

private:
    AI_Instance* self_;
    OBJ_tdst_GameObject* object_;
};

// A null object gives the origin, so callers test for null before measuring a distance.
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool DebugFlags(int32_t mask) {
    OBJ_tdst_GameObject* global = Live(g_refs.aul_Values[kGlobal]);
    if (!global) return false;
    int32_t out = 0;
    Global_fn_bTestDebugFlags(global, &out, mask);
    return out == 1;
}

// A null receiver is dropped, which lets callers pass the result of Live directly. The immediate
// send takes a pointer it could write through, so it gets a copy and the caller's message can be
// sent again.
void Send(OBJ_tdst_GameObject* to, const AI_Message& m, float delay = 0.0f) {
    if (!to) return;
    if (delay > 0.0f) {
        AI_EvalFunc_MSGSendDelayed_C(to, &m, delay);
    } else {
        AI_Message copy = m;
        AI_EvalFunc_MSGSend_C(to, &copy);
    }
}

// Start adds the children still to be made to the director's count through
// ActorDirector_fn_AddDamage. The calls here take off those that die or will not be made, so a new
// way of ending a wave must take off its share too.
void FightCountDown(int32_t n) {
    if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_RemoveCombatEnemies(director, n);
}

void SetTrack2(AI_Function* f) {
    if (f) {
        AI_EvalFunc_AITrackSet_C(2, f);
    } else {
        AI_EvalFunc_AITrackClear_C(2);
    }
}

// Every child gets 2/528 with the spawner's id: it is free to act again.
void NotifyChildren(const Vars& s) {
    AI_Message m = LevelObj_Message(2, 528, s.Object());
    m.i_Param = s.I(Spawner_mi_Id);
    // Goes through the whole array without looking at the counts; an empty slot resolves to null
    // and Send skips it.
    for (int32_t i = 0; i < Spawner_C_Templates; ++i) Send(Live(s.RE(Spawner_mak_Children, i)), m);
}

// Does nothing unless the spawner's cue word is set and the camera object is live.
void CueFightEnd(const Vars& s) {
    if (s.I(Spawner_mi_FightEndCue) == 0) return;
    if (OBJ_tdst_GameObject* camera = Live(g_refs.aul_Values[kCamera])) fn_FightEndCue(camera);
}

void SendEndNotices(const Vars& s) {
    for (int32_t k = 0; k < Spawner_C_Notices; ++k) {
        OBJ_tdst_GameObject* notice = Live(s.RE(Spawner_mak_Notices, k));
        if (!notice) continue;
        const int32_t kind = s.IE(Spawner_mai_NoticeKind, k);
        // Kind 1 sends 110 and kind 2 sends 111, the messages that start and stop a spawner, so
        // one wave can set off or halt another. Other kinds send 104.
        const int32_t type = kind == 1 ? 110 : kind == 2 ? 111 : 104;
        AI_Message m = LevelObj_Message(type, 0, notice);
        m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>(s.Object());
        Send(notice, m, s.FE(Spawner_maf_NoticeDelay, k));
    }
}

void SendRegistryEvent(const Vars& s, int32_t event) {
    // -1 stands for no event.
    if (event == -1) return;
    OBJ_tdst_GameObject* registry = Live(g_refs.aul_Values[kRegistry]);
    if (!registry) return;
    AI_Message m = LevelObj_Message(2, 352, s.Object());
    m.i_Param = event;
    ObjectRegistry_fn_NotifyListeners(registry, &m);
}

// Stopped by a message: the saved activity word kept or taken from the
// current one, the activity word cleared.
void StopRunning(const Vars& s, bool keep_saved) {
    s.I(Spawner_mi_Stopped) = 1;
    s.I(Spawner_mi_Running) = 0;
    // Must come before the activity is cleared below: Start puts this saved value back, and after
    // the clearing there would be nothing left to save.
    if (!keep_saved) s.I(Spawner_mi_SavedActivity) = s.I(Spawner_mi_Activity);
    Spawner_fn_SetActivity(s.Object(), 0);
}

// The rules of engagement of an enemy child: its word +0x710.
void SetRulesOfEngagement(const Vars& s, OBJ_tdst_GameObject* child, uint32_t rules) {
    if (!child) {
        AI_DiagError("Actor is NULL, Cannnot Set the Rules of Engagement");
        return;
    }
    // Children given rules while the spawner is stopped also get 0x800000, provided the spawned
    // bit is among their rules.
    if (s.I(Spawner_mi_Stopped) != 0 && (rules & kSpawnedRule)) rules |= 0x800000u;
    // Only this model's block has the word written below; for another model the same offset would
    // hit an unrelated variable.
    if (ActorDirector_ModelOf(child) != ActorModel::Brain) return;
    AI_Instance* instance = AI_pst_GetInstance(child);
    if (AI_b_InstanceHasBlock(instance, EnemyBrain_C_VarBufferSize))
        aivars::Int(instance, EnemyBrain_mi_AbilityFlags) = static_cast<int32_t>(rules);
}

void StartChildPath(const Vars& s, int32_t i, OBJ_tdst_GameObject* child) {
    OBJ_tdst_GameObject* path = Live(s.R(Spawner_mk_Path));
    if (!path) return;
    if (!LevelObj_bModelIs(path, g_refs.aul_Values[kPathModel])) AI_DiagError("AI Error: Bad Cinematic Model used");
    // The entrance points are stored from 1 because 0 means no entrance, hence the 1 taken off: a
    // stored 3 is point 2 of the path.
    ScriptedPath_fn_SetPoint(path, RefOf(child), s.IE(Spawner_mai_PathPoint, i) - 1);
    MATH_tdst_Vector at{};
    Cinematic_fn_GetActorStartPos(path, &at, s.IE(Spawner_mai_PathPoint, i) - 1);
    const float frequency = s.FE(Spawner_maf_PathFrequency, i);
    if (frequency == 0.0f) AI_DiagError("AI Error: The Animation Frequency should be greater than 0.0");
    // Message 7/9 gives the child what it needs for its entrance: the start position from the path
    // in the second vector and the animation frequency in the second value.
    AI_Message m = LevelObj_Message(7, 9, s.Object());
    m.st_Vector1 = {float(s.IE(Spawner_mai_PathParam, i)), 0.0f, 0.0f};
    m.st_Vector2 = at;
    m.f_Value1 = float(s.IE(Spawner_mai_PathValue, i));
    m.f_Value2 = frequency;
    m.i_Param = s.IE(Spawner_mai_PathMessageParam, i);
    Send(child, m);
}

// Fills slot i of the wave: makes the child if needed, gives it its rules, tells it its life,
// owner and entrance, then moves the counts. The creation comes first because all the later steps
// address the child.
void MakeTemplate(const Vars& s, int32_t i, bool late) {
    OBJ_tdst_GameObject* me = s.Object();
    OBJ_tdst_GameObject* template_object = Live(s.RE(Spawner_mak_Templates, i));
    if (!template_object) AI_DiagError("AI Error: {Spawner} The template is NULL");
    uint32_t& child_ref = s.RE(Spawner_mak_Children, i);
    // A slot that still holds a live child is not filled again; that child is set up anew instead.
    if (!Live(child_ref)) {
        OBJ_tdst_GameObject* point = Spawner_fn_oFindSpawnPoint(me, i);
        float value = s.F(Spawner_mf_ChildValue);
        // Birds past the opening group get 3 in place of the spawner's value. With a limit of 2
        // and none killed, templates 0 and 1 keep the value and template 2 gets 3; with 1 killed,
        // template 1 gets 3 too.
        if (template_object && ActorDirector_ModelOf(template_object) == ActorModel::Bird &&
            s.I(Spawner_mi_Killed) + i >= s.I(Spawner_mi_MostAlive))
            value = 3.0f;
        OBJ_tdst_GameObject* second = Live(s.RE(Spawner_mak_SecondRefs, i));
        child_ref = RefOf(Spawner_fn_oCreateActor(me, template_object, second, point, value));
    }
    OBJ_tdst_GameObject* child = Live(child_ref);
    uint32_t rules = static_cast<uint32_t>(s.IE(Spawner_mai_Rules, i));
    // Spawn passes late as false only for the opening group, and then only when mi_LateFirst is 0.
    if (late) rules += 0xc000u;
    SetRulesOfEngagement(s, child, rules);
    if (child) {
        if (ActorDirector_ModelOf(child) == ActorModel::Brain)
            EnemyBrain_fn_SetSpawnValues(child, s.F(Spawner_mf_BrainValueA), s.F(Spawner_mf_BrainValueB));
        // A life of 0 or less means none was set, so no message 556 goes out and the child is not
        // told a value.
        if (s.FE(Spawner_maf_ChildLife, i) > 0.0f) {
            AI_Message life = LevelObj_Message(2, 556, me);
            life.f_Value1 = s.FE(Spawner_maf_ChildLife, i);
            Send(child, life);
        }
        // Names the spawner and its id as the child's owner.
        AI_Message owner = LevelObj_Message(2, 551, me);
        owner.i_Param = s.I(Spawner_mi_Id);
        owner.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>(me);
        Send(child, owner);
        // The entrance arrays have their own, separate bound, so the index is tested before they
        // are read.
        if (i < Spawner_C_PathEntrances && s.IE(Spawner_mai_PathPoint, i) != 0) StartChildPath(s, i, child);
    }
    // Next moves on to the following template, and Alive is what makes Spawn stop at mi_MostAlive.
    s.I(Spawner_mi_Next) += 1;
    s.I(Spawner_mi_Alive) += 1;
}

// The wave was ended early by message 527: every template counts as done.
void EndWave(const Vars& s) {
    // Has to be decided before Running is cleared at the end.
    if (s.Running()) FightCountDown(s.I(Spawner_mi_Total) - s.I(Spawner_mi_Alive));
    // With Killed at the total, SendProgress reports a finished wave and Start makes no more
    // children. With Next there too, the spawn track finds nothing left to make and ends itself on
    // its next run, unless debug flag 8 renews the wave.
    s.I(Spawner_mi_Killed) = s.I(Spawner_mi_Total);
    s.I(Spawner_mi_Next) = s.I(Spawner_mi_Total);
    Spawner_fn_SendProgress(s.Object());
    CueFightEnd(s);
    SendEndNotices(s);
    SendRegistryEvent(s, s.I(Spawner_mi_EndEvent));
    s.I(Spawner_mi_Running) = 0;
}

}  // namespace

// ------------------------------------------------------------------ tracks
int32_t Spawner_trk_Init() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // Orders and the children's reports arrive as messages, so the box must be on before they
    // come.
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJExtFlagsSet_C(me, kIdleFlag, 0);
    const Vars s(me);
    if (!s) return AI_C_CodeCompiledEnd;
    s.I(Spawner_mi_Killed) = 0;
    s.I(Spawner_mi_Next) = 0;
    // Both counts run up to the last slot filled, not the number filled: spawn points in slots 0
    // and 3 give 4. FindSpawnPoint copes with an empty one in between by turning to the
    // alternates.
    int32_t points = 0, templates = 0;
    for (int32_t i = 0; i < Spawner_C_Templates; ++i) {
        if (s.RE(Spawner_mak_SpawnPoints, i) != 0) points = i + 1;
        if (s.RE(Spawner_mak_Templates, i) != 0) templates = i + 1;
        s.IE(Spawner_mai_Rules, i) = static_cast<int32_t>(static_cast<uint32_t>(s.IE(Spawner_mai_Rules, i)) | kSpawnedRule);
        s.RE(Spawner_mak_Children, i) = 0;
    }
    s.I(Spawner_mi_SpawnPointCount) = points;
    s.I(Spawner_mi_Total) = templates;
    int32_t alternates = 0;
    // Alternates are used up to the first empty slot only. With slots 0, 1 and 3 filled the count
    // is 2, and slot 3 is reported.
    bool gap = false;
    for (int32_t i = 0; i < Spawner_C_Alternates; ++i) {
        s.FE(Spawner_maf_AlternateUse, i) = 0.0f;
        if (s.RE(Spawner_mak_Alternates, i) == 0) {
            gap = true;
        } else if (gap) {
            AI_DiagError("Level Design Error: {Spawner} an alternate spot follows an empty one and is not used");
        } else {
            alternates = i + 1;
        }
    }
    s.I(Spawner_mi_AlternateCount) = alternates;
    return AI_C_CodeCompiledEnd;
}

int32_t Spawner_trk_Start() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const Vars s(me);
    if (!s) return AI_C_CodeCompiledEnd;
    // Comes first because the steps below depend on the restored counts, and because a wave saved
    // while running queues a 110 here that the next test must find.
    Spawner_fn_LoadState(me);
    // The search answers the message's place in the box, or -1 when none waits.
    if (s.I(Spawner_mi_StartAtOnce) != 0 && AI_EvalFunc_MSGFind_C(me, 110, 0) < 0) Spawner_fn_Start(me);
    // The parent is itself a spawner; this raises its activity by 1.
    if (OBJ_tdst_GameObject* parent = Live(s.R(Spawner_mk_Parent))) Spawner_fn_RegisterWithParent(parent);
    // A wave already finished in the save will not use its path again, so the path is marked done
    // at once.
    if (OBJ_tdst_GameObject* path = Live(s.R(Spawner_mk_Path)); path && s.I(Spawner_mi_Killed) >= s.I(Spawner_mi_Total))
        ScriptedPath_fn_SetDone(path);
    if (AI_Function* removed = enemybrain::ModelFunction(g_refs.aul_Values[kOnRemoved]))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    // From here on track 0 runs the message track, which also takes the 110 that loading may have
    // queued.
    if (AI_Function* messages = enemybrain::ModelFunction(g_refs.aul_Values[kMessages]))
        AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

// One step of the wave per run: it may wait, make one child or the opening group, or end the
// track. Leaving early keeps track 2 set, so the next run tries again.
int32_t Spawner_trk_Spawn() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const Vars s(me);
    if (!s) return AI_C_CodeCompiledEnd;
    const int32_t total = s.Total();
    int32_t& next = s.I(Spawner_mi_Next);
    int32_t& alive = s.I(Spawner_mi_Alive);
    // Debug flag 8 renews a wave that has run out. With a total of 5 and 1 alive, Next goes back
    // to 1 and the director is given 4 more.
    if (next >= total && DebugFlags(8)) {
        next = alive;
        s.I(Spawner_mi_Killed) = 0;
        if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_AddDamage(director, total - alive);
    }
    const int32_t most = s.I(Spawner_mi_MostAlive);
    if (next < total && alive < most) {
        const float delay = s.FE(Spawner_maf_Delays, std::max(next, 0));
        float& delay_start = s.F(Spawner_mf_DelayStart);
        if (delay > 0.0f) {
            // A template with a delay waits for the living children to be gone first; only then
            // does its clock start.
            if (alive > 0) return AI_C_CodeCompiledEnd;
            // 0 means the clock is not running. It is set back to 0 once the wait is over, so that
            // the next delayed template starts its own.
            if (delay_start == 0.0f) delay_start = AI_EvalFunc_TIMEGet_C();
            float wait = delay;
            int32_t blocked = 0;
            if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_bIsActionBlocked(director, &blocked);
            // While the director reports actions as blocked, the wait is at most 3: a delay of 10
            // becomes 3, a delay of 2 stays.
            if (blocked) wait = std::min(wait, kBlockedDelayCap);
            if (!AI_EvalFunc_TIMEElapsed_C(delay_start, wait)) return AI_C_CodeCompiledEnd;
            delay_start = 0.0f;
        }
        int32_t n = 1;
        bool late = true;
        // The opening group: with nothing made yet and no activity, up to mi_MostAlive children
        // are made in one run. Otherwise they come one per run, as late ones.
        if (next == 0 && s.I(Spawner_mi_Activity) == 0) {
            n = most;
            late = s.I(Spawner_mi_LateFirst) != 0;
        }
        // Next less Killed is the number made and not yet killed. With a limit of 2, Next at 4 and
        // Killed at 2, this run makes none.
        if (next - s.I(Spawner_mi_Killed) < most) {
            // MakeTemplate advances Next, which is a reference here, so the loop moves through the
            // templates and stops at the total: a limit of 4 with 3 templates makes 3.
            for (int32_t k = 0; k < n && next < total; ++k) MakeTemplate(s, std::max(next, 0), late);
            if (n > 0) Spawner_fn_SendProgress(me);
        }
    }
    // Once the last template is made the track ends, though children may still be alive. Their
    // deaths reach the message track, which completes the wave.
    if (next >= total) {
        Spawner_fn_SendProgress(me);
        s.I(Spawner_mi_Running) = 0;
        AI_EvalFunc_AITrackClear_C(2);
        AI_EvalFunc_OBJExtFlagsSet_C(me, kIdleFlag, 0);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Spawner_trk_Messages() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const Vars s(me);
    if (!s) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // Takes messages until the box is empty, so several deaths in one frame are all counted in the
    // same run.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110) {
            Spawner_fn_Start(me);
        } else if (m.i_Type == 111) {
            // A stop during the wave. The living children stay on the director's count until they
            // report; only the unmade ones come off, so a total of 6 with 2 killed and 3 alive
            // takes off 1.
            if (s.Running()) {
                StopRunning(s, false);
                if (s.Remaining() < 1) CueFightEnd(s);
                FightCountDown(s.Remaining() - s.I(Spawner_mi_Alive));
                if (OBJ_tdst_GameObject* director = Director())
                    ActorDirector_fn_NotifyEnemies(director, s.I(Spawner_mi_Id), 1, 527);
                AI_EvalFunc_AITrackClear_C(2);
            } else if (s.I(Spawner_mi_Alive) > 0) {
                // Nothing is left to halt, but the children live on. The stopped mark keeps the
                // save from recording the wave as running because of them.
                StopRunning(s, false);
            }
        } else if (m.i_Type == 2 && m.i_Id == 10) {
            // This message is obeyed only by a spawner whose second notice slot is filled.
            if (s.RE(Spawner_mak_Notices, 1) == 0) continue;
            if (s.Running()) {
                StopRunning(s, true);
                // Living children are taken off here too, unlike in the stop above. The saved
                // activity is left as it was.
                FightCountDown(s.Remaining());
                AI_EvalFunc_AITrackClear_C(2);
            }
            for (int32_t i = 0; i < Spawner_C_Templates; ++i)
                if (OBJ_tdst_GameObject* child = Live(s.RE(Spawner_mak_Children, i))) DrellBird_fn_StartDescent(child, 1);
        } else if (m.i_Type == 2 && m.i_Id == 525) {
            // The sender is the child concerned. It may have died or been taken away alive; the
            // procedure tells the two apart.
            Spawner_ChildActorKilled(me, Live(m.pst_Sender.address()));
        } else if (m.i_Type == 2 && m.i_Id == 206) {
            if (s.Running()) {
                // A running wave only notes the request; otherwise it starts right away.
                s.I(Spawner_mi_Restart) = 1;
            } else {
                Spawner_fn_Start(me);
            }
        } else if (m.i_Type == 2 && m.i_Id == 527 && m.i_Param == 0x32000000) {
            EndWave(s);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            Spawner_fn_SaveState(me);
        } else if (m.i_Type == 7 && (m.i_Id == 2 || m.i_Id == 3) && s.R(Spawner_mk_Path) != 0 &&
                   m.pst_Sender.address() == AI_MainActorResolve(s.R(Spawner_mk_Path))) {
            // Only the spawner's own path is listened to. Its message 2 marks it busy (state 1)
            // and its message 3 frees it (state 2), the state that fn_bIsPathFree and the save
            // look for.
            s.I(Spawner_mi_PathBusy) = m.i_Id == 2 ? 1 : 0;
            s.I(Spawner_mi_PathState) = m.i_Id == 2 ? 1 : 2;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Spawner_trk_OnRemoved() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const Vars s(me);
    if (!s) return AI_C_CodeCompiledEnd;
    // Must stay first: the save reads Running, which is cleared further down, and would otherwise
    // record a running wave as ended.
    Spawner_fn_SaveState(me);
    // A running wave still has its unmade children on the director's count, so all the remaining
    // ones come off. One that is no longer running has only its living children there.
    if (s.Running()) {
        FightCountDown(s.Remaining());
    } else if (s.I(Spawner_mi_Alive) > 0) {
        FightCountDown(s.I(Spawner_mi_Alive));
    }
    s.I(Spawner_mi_Running) = 0;
    // The children can outlive the spawner, so each live one is cut loose in the way its model
    // needs before the slot is emptied.
    for (int32_t i = 0; i < Spawner_C_Templates; ++i) {
        uint32_t& ref = s.RE(Spawner_mak_Children, i);
        if (OBJ_tdst_GameObject* child = Live(ref)) {
            switch (ActorDirector_ModelOf(child)) {
            case ActorModel::Brain: EnemyBrain_fn_ClearSpawner(child); break;
            case ActorModel::Bird:
                DrellBird_fn_ReleaseZoneSpawner(child);
                DrellBird_fn_StartDescent(child, 1);
                break;
            default: break;
            }
        }
        ref = 0;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Spawner_trk_Save() {
    Spawner_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ procedures
void Spawner_fn_Start(OBJ_tdst_GameObject* spawner) {
    AI_ProcedureContext context(spawner);
    Refresh();
    const Vars s(spawner);
    // Debug flags 3 keep the wave from starting.
    if (!s || DebugFlags(3)) return;
    const int32_t alive = s.I(Spawner_mi_Alive);
    if (alive + s.I(Spawner_mi_Killed) < s.I(Spawner_mi_Total) && !s.Running()) {
        // Only the children still to be made are added, as the living ones are already counted: a
        // total of 6 with 2 killed and 1 alive adds 3.
        if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_AddDamage(director, s.Remaining() - alive);
        NotifyChildren(s);
        s.I(Spawner_mi_Running) = 1;
        s.F(Spawner_mf_StartTime) = AI_EvalFunc_TIMEGet_C();
        // Brings back the activity that StopRunning set aside. Spawn reads it to choose between an
        // opening group and single children.
        s.I(Spawner_mi_Activity) = s.I(Spawner_mi_SavedActivity);
        SetTrack2(enemybrain::ModelFunction(g_refs.aul_Values[kSpawn]));
    } else if (alive > 0) {
        // Reached when the wave is already running or has nothing left to make. The living
        // children are released and the clock restarted, but the director's count must not be
        // raised again.
        NotifyChildren(s);
        s.F(Spawner_mf_StartTime) = AI_EvalFunc_TIMEGet_C();
        s.I(Spawner_mi_Activity) = s.I(Spawner_mi_SavedActivity);
    }
}

void Spawner_fn_SaveState(OBJ_tdst_GameObject* spawner) {
    AI_ProcedureContext context(spawner);
    const Vars s(spawner);
    if (!s) return;
    // Held to 0 or more and masked, so that the count cannot spill into the flag bits above it.
    uint32_t word = static_cast<uint32_t>(std::max(s.I(Spawner_mi_Killed), 0)) & kKilledBits;
    if (s.I(Spawner_mi_PathState) == 2) word |= kPathFreeBit;
    const bool stopped = s.I(Spawner_mi_Stopped) != 0;
    if (stopped) word |= kStoppedBit;
    // Living children of a wave that was not stopped also count as running. They are not saved
    // themselves, so the wave has to start again after loading to replace them.
    if (s.Running() || (!stopped && s.I(Spawner_mi_Alive) > 0)) word |= kRunningBit;
    // Selects the fact that the next call writes to. It is keyed by the spawner's id, so two
    // spawners with the same id would share one state.
    AI_EvalFunc_FACTSelectOrCreate_C(static_cast<uint32_t>(s.I(Spawner_mi_Id)));
    AI_EvalFunc_FACTIntSet_C(static_cast<int32_t>(word));
}

void Spawner_fn_LoadState(OBJ_tdst_GameObject* spawner) {
    AI_ProcedureContext context(spawner);
    const Vars s(spawner);
    if (!s) return;
    // The fact must be selected before its flag is tested. With no saved state the procedure
    // leaves the variables alone.
    if (!AI_EvalFunc_FACTSelect_C(static_cast<uint32_t>(s.I(Spawner_mi_Id))) || !AI_EvalFunc_FACTFlagTest_C(kSavedFlag))
        return;
    const uint32_t word = static_cast<uint32_t>(AI_EvalFunc_FACTIntGet_C());
    // Sent as a message instead of calling Start here, because the counts below are not restored
    // yet.
    if (word & kRunningBit) Send(spawner, LevelObj_Message(110, 0, spawner));
    if (word & kStoppedBit) s.I(Spawner_mi_Stopped) = 1;
    // Only the free state is saved; a path that was busy comes back with the state it has at load
    // time.
    if (word & kPathFreeBit) s.I(Spawner_mi_PathState) = 2;
    // The killed count comes from a save file: never more than the wave.
    const int32_t killed = std::min(static_cast<int32_t>(word & kKilledBits), s.Total());
    if (killed != static_cast<int32_t>(word & kKilledBits))
        AI_DiagError("AI Error: {Spawner} the saved count is above the templates of the wave");
    s.I(Spawner_mi_Killed) = killed;
    // Making resumes after the killed ones: with 2 killed and 3 alive at the save, Next is 2 and
    // those 3 are made again.
    s.I(Spawner_mi_Next) = killed;
    s.I(Spawner_mi_Alive) = 0;
}

void Spawner_fn_SendProgress(OBJ_tdst_GameObject* spawner) {
    AI_ProcedureContext context(spawner);
    const Vars s(spawner);
    if (!s) return;
    OBJ_tdst_GameObject* parent = Live(s.R(Spawner_mk_Parent));
    const int32_t total = s.I(Spawner_mi_Total);
    // Without a total above 0 there is no fraction to report, and the division below would be by
    // zero.
    if (!parent || total <= 0) return;
    AI_Message m = LevelObj_Message(2, 555, spawner);
    m.f_Value1 = float(s.I(Spawner_mi_Killed)) / float(total);
    // The parent gets the fraction killed, 0.4 for 2 of 5. A finished wave reports 1 after a delay
    // of 2, the others at once.
    Send(parent, m, s.I(Spawner_mi_Killed) >= total ? kProgressDelay : 0.0f);
}

// Takes a child off the wave: finds its slot, counts it as killed or gives its template back, then
// reports progress and, after the last one, ends the wave.
void Spawner_ChildActorKilled(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child) {
    AI_ProcedureContext context(spawner);
    Refresh();
    const Vars s(spawner);
    if (!s) return;
    if (!child) {
        AI_DiagError("ChildActorKilled): Invalid Child Actor");
        return;
    }
    const uint32_t ref = RefOf(child);
    int32_t at = -1;
    for (int32_t i = 0; i < Spawner_C_Templates && at < 0; ++i)
        if (s.RE(Spawner_mak_Children, i) != 0 && AI_MainActorResolve(s.RE(Spawner_mak_Children, i)) == ref) at = i;
    // A child not in the list changes no count. Since the slot is emptied just below, a second
    // report of the same child ends here.
    if (at < 0) return;
    s.RE(Spawner_mak_Children, at) = 0;
    // Stays 0 when there is no director, so the child then counts as killed.
    int32_t life = 0;
    if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_iGetActorLife(director, &life, child);
    if (life == 0) {
        FightCountDown(1);
        s.I(Spawner_mi_Killed) += 1;
    } else {
        // Taken away alive: its template is made again.
        int32_t& next = s.I(Spawner_mi_Next);
        // Next steps back by one to make up for the child, and the slot it now names must be
        // empty, because MakeTemplate keeps a live child it finds there. With children in 0, 1 and
        // 2 and Next at 3, losing child 0 moves Next to 2 and the child of slot 2 into slot 0.
        next = std::max(next - 1, 0);
        const int32_t last = std::min(next, Spawner_C_Templates - 1);
        uint32_t& moved = s.RE(Spawner_mak_Children, last);
        if (moved != 0) {
            int32_t free = -1;
            for (int32_t i = 0; i < last && free < 0; ++i)
                if (s.RE(Spawner_mak_Children, i) == 0) free = i;
            if (free < 0) {
                AI_DiagError("AI Spawner : No Place for the Next Generated Object");
            } else {
                s.RE(Spawner_mak_Children, free) = moved;
                moved = 0;
            }
        }
        // In a running wave the replacement takes this child's place in the director's count.
        // Otherwise none will be made, so it comes off.
        if (!s.Running()) FightCountDown(1);
    }
    int32_t& alive = s.I(Spawner_mi_Alive);
    if (--alive < 0) {
        AI_DiagError("Bad synchronisation with the child. There shouldn't be anymore");
        alive = 0;
    }
    // Comes after the counts are settled, since it reads Killed.
    Spawner_fn_SendProgress(spawner);
    const int32_t total = s.I(Spawner_mi_Total);
    const int32_t killed = s.I(Spawner_mi_Killed);
    // The wave is complete: the music, the event, the cue and the notices go out, and the spawner
    // sends itself a 111 so that its message track stops whatever is still marked running or
    // alive.
    if (killed >= total) {
        if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_RequestCombatMusicEnd(director);
        SendRegistryEvent(s, s.I(Spawner_mi_EndEvent));
        if (s.Remaining() < 1) CueFightEnd(s);
        SendEndNotices(s);
        Send(spawner, LevelObj_Message(111, 0, spawner));
    } else if (2 * total < 3 * killed) {
        // Sent above two thirds, not at it: in a wave of 6 it takes 5 killed, as 4 gives 12
        // against 12. It goes out again at each report until the wave is complete.
        SendRegistryEvent(s, s.I(Spawner_mi_TwoThirdsEvent));
    }
}

void Spawner_fn_RemoveChild(OBJ_tdst_GameObject* spawner, uint32_t child) {
    AI_ProcedureContext context(spawner);
    const Vars s(spawner);
    // 0 marks an empty slot, so it is never looked for.
    if (!s || child == 0) return;
    // Both sides are resolved before comparing, so two references to the same object match even if
    // they are written differently. Only the slot is emptied; the counts stay as they are.
    const uint32_t ref = AI_MainActorResolve(child);
    for (int32_t i = 0; i < Spawner_C_Templates; ++i)
        if (AI_MainActorResolve(s.RE(Spawner_mak_Children, i)) == ref) s.RE(Spawner_mak_Children, i) = 0;
}

void Spawner_fn_iGetRemainingCount(OBJ_tdst_GameObject* spawner, int32_t* out) {
    AI_ProcedureContext context(spawner);
    const Vars s(spawner);
    *out = s ? s.Remaining() : 0;
}

void fn_bIsPathFree(OBJ_tdst_GameObject* spawner, int32_t* out) {
    AI_ProcedureContext context(spawner);
    const Vars s(spawner);
    *out = !s || s.R(Spawner_mk_Path) == 0 || s.I(Spawner_mi_PathState) == 2 ? 1 : 0;
}

void Spawner_fn_bHasPath(OBJ_tdst_GameObject* spawner, int32_t* out) {
    AI_ProcedureContext context(spawner);
    const Vars s(spawner);
    *out = s && s.R(Spawner_mk_Path) != 0 ? 1 : 0;
}

// Run on the parent by each child spawner as it starts. A parent that is not a spawner is left
// alone.
void Spawner_fn_RegisterWithParent(OBJ_tdst_GameObject* parent) {
    AI_ProcedureContext context(parent);
    const Vars s(parent);
    if (s) s.I(Spawner_mi_Activity) += 1;
}

void Spawner_fn_SetActivity(OBJ_tdst_GameObject* spawner, int32_t value) { ActorDirector_fn_SetMode(spawner, value); }

// Picks where child i appears: its own spawn point if that is clear of the protagonists, else the
// best alternate, else an alternate by number. Null only when no spot at all can be found.
OBJ_tdst_GameObject* Spawner_fn_oFindSpawnPoint(OBJ_tdst_GameObject* spawner, int32_t i) {
    AI_ProcedureContext context(spawner);
    Refresh();
    const Vars s(spawner);
    if (!s) return nullptr;
    OBJ_tdst_GameObject* hero = AI_MainActorObject(1);
    OBJ_tdst_GameObject* companion = AI_MainActorObject(2);
    OBJ_tdst_GameObject* entry = nullptr;
    // An index without a spawn point, or an empty slot, leaves entry null and goes on to the
    // alternates.
    if (i >= 0 && i < std::min(s.I(Spawner_mi_SpawnPointCount), Spawner_C_Templates))
        entry = Live(s.RE(Spawner_mak_SpawnPoints, i));
    const int32_t count = s.I(Spawner_mi_AlternateCount);
    if (entry) {
        const MATH_tdst_Vector at = PositionOf(entry);
        const bool crowded = (hero && Distance(at, PositionOf(hero)) <= kNear) ||
                             (companion && Distance(at, PositionOf(companion)) <= kNear);
        // With no alternates to turn to, a crowded point is still used.
        if (!crowded || count == 0) return entry;
    }
    if (count <= 0) {
        AI_DiagError(
            "Level Design Error: There is no alternate spot to use for the actor. This actor will be too close to the "
            "main actor");
        if (entry) return entry;
        AI_DiagError("AI Error: {Spawner} No WP found where to put the actor");
        return nullptr;
    }
    // The alternates rested long enough, out of the camera's view and clear
    // of the protagonists; the one nearest the camera wins.
    OBJ_tdst_GameObject* camera = Live(g_refs.aul_Values[kCamera]);
    const float now = AI_EvalFunc_TIMEGet_C();
    uint32_t usable[Spawner_C_Alternates] = {};
    int32_t n = 0;
    const int32_t bound = s.Alternates();
    for (int32_t k = 0; k < bound; ++k) {
        OBJ_tdst_GameObject* alt = Live(s.RE(Spawner_mak_Alternates, k));
        const float used = s.FE(Spawner_maf_AlternateUse, k);
        // A use time of 0 means never used. A spot used at 10 is passed over at 15 and free again
        // at 15.6.
        if (!alt || (used != 0.0f && !(now - used > kAlternateRest))) continue;
        const MATH_tdst_Vector at = PositionOf(alt);
        // A result other than 0 means the camera has the spot in its cone; the huge distance
        // leaves only the angle to decide.
        if (camera && AI_EvalFunc_OBJSightAngleTo_C(camera, &at, kViewCosine, 1.0e9f, 0) != 0.0f) continue;
        if (hero && !(Distance(at, PositionOf(hero)) > kHeroClearance)) continue;
        if (companion && !(Distance(at, PositionOf(companion)) > kCompanionClearance)) continue;
        usable[n++] = RefOf(alt);
    }
    if (n > 0) {
        int32_t best = 0;
        if (camera) {
            const MATH_tdst_Vector from = PositionOf(camera);
            // A search that finds nothing answers below 0, which is raised to the first usable
            // spot. The same one is taken when there is no camera.
            best = std::max(AI_EvalFunc_ARRNearestObjectFind_C(usable, n, &from), 0);
        }
        return Live(usable[best]);
    }
    // No alternate passed, so one is taken by number whatever its rest, view or distance. The
    // double remainder keeps the index in range for a negative i: with 3 spots, 7 gives 1 and -1
    // gives 2.
    if (OBJ_tdst_GameObject* fallback = bound > 0 ? Live(s.RE(Spawner_mak_Alternates, ((i % bound) + bound) % bound)) : nullptr)
        return fallback;
    AI_DiagError("AI Error: {Spawner} No WP found where to put the actor");
    return nullptr;
}

OBJ_tdst_GameObject* Spawner_fn_oCreateActor(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* template_object,
                                             OBJ_tdst_GameObject* second, OBJ_tdst_GameObject* point, float value) {
    AI_ProcedureContext context(spawner);
    const Vars s(spawner);
    if (!s) return nullptr;
    if (!point) {
        AI_DiagError("Invalid Spawning reference object");
        return nullptr;
    }
    if (!template_object) {
        AI_DiagError("Invalid Template used");
        return nullptr;
    }
    const MATH_tdst_Vector at = PositionOf(point);
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(template_object, &at, spawner);
    if (!copy) {
        AI_DiagError("AI Error: Unable to Create a new actor");
        return nullptr;
    }
    // Starts the rest of the alternate just used. It is done only once the copy exists, so a
    // failed creation does not block the spot.
    for (int32_t k = 0; k < s.Alternates(); ++k)
        if (AI_MainActorResolve(s.RE(Spawner_mak_Alternates, k)) == RefOf(point))
            s.FE(Spawner_maf_AlternateUse, k) = AI_EvalFunc_TIMEGet_C();
    MATH_tdst_Vector sight{};
    // The copy faces the way the point does, banked upright.
    AI_EvalFunc_OBJSightGet_C(point, &sight);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(copy, &sight, &up);
    AI_EvalFunc_OBJWorldCopy_C(copy, spawner);
    // Tells the copy its spawner's id, the point it came from and the value; the second object,
    // when given, stands in the spawner's place.
    AI_Message m = LevelObj_Message(2, 550, second ? second : spawner);
    m.i_Param = s.I(Spawner_mi_Id);
    m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>(point);
    m.f_Value1 = value;
    Send(copy, m);
    const ActorModel model = ActorDirector_ModelOf(copy);
    // Creatures and birds keep the height of their point and are not set on the ground.
    if (model != ActorModel::Creature && model != ActorModel::Bird) {
        // Set down on whatever lies under the point, its own zone out of the way.
        const int32_t flags = AI_EvalFunc_COLZDEFlagsGet_C(copy);
        AI_EvalFunc_COLZDEFlagsSet_C(copy, 0, 0x20);
        // Starts 1 above the point, so that a point lying on or just under the floor still finds
        // it, and aims 50 down. Without a hit the copy stays at the point.
        const MATH_tdst_Vector from{at.x, at.y, at.z + 1.0f};
        const MATH_tdst_Vector down{0.0f, 0.0f, -50.0f};
        if (AI_EvalFunc_COLRayCast_C(copy, &from, &down, -1, 0, 0, 1)) {
            MATH_tdst_Vector hit{};
            AI_EvalFunc_COLRayHitPointGet_C(copy, &hit);
            AI_EvalFunc_OBJPosSet_C(copy, &hit);
            // Moves the collision's previous position along, so that it does not differ from the
            // new one by the drop.
            AI_EvalFunc_COLPrevMatrixPosSet_C(copy, &hit);
        }
        // Put back only if the copy had the flag to begin with.
        if (flags & 0x20) AI_EvalFunc_COLZDEFlagsSet_C(copy, 0x20, 0);
    }
    // Comes last, so the second object hears of a copy that is already placed and has been sent
    // its own message.
    if (second) {
        AI_Message handed = LevelObj_Message(2, 526, spawner);
        handed.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>(copy);
        Send(second, handed);
    }
    return copy;
}
