/*
 * Leads the hero along a path of posts, one step for each trigger he sets off. The message
 * function compares the trigger with the column expected at the current step, sends the hero
 * walking and sets the step function on track 0. That function waits until he is free, then moves
 * him to the next post, restarts the path after a wrong trigger or ends it. Voice lines run on
 * track 1, where dialogue and restart remarks give way to a repeating call and answer. The step
 * number ties it together: it selects the expected trigger, the target column, the calling post
 * and the ropes to pull.
 */
#include "GameScripts/LevelContent/GuidedPostPath.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace enemybrain;

// The three hooks are optional: each is called only when set, right after the engine call it
// reports and with the values used there.
void (*GuidedPostPath_gpfn_VoiceWatch)(OBJ_tdst_GameObject*, int32_t, int32_t, int32_t, float) = nullptr;
void (*GuidedPostPath_gpfn_VolumeWatch)(OBJ_tdst_GameObject*, float) = nullptr;
void (*GuidedPostPath_gpfn_RopeWatch)(OBJ_tdst_GameObject*, float, float) = nullptr;

namespace {

using T = AI_LayoutType;
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }
constexpr int32_t kColumns = GuidedPostPath_C_Columns;
constexpr int32_t kRows = GuidedPostPath_C_Rows;

#define PATH_VAR(name, type) {#name, GuidedPostPath_##name, T::type}

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    PATH_VAR(mi_Step, Int), PATH_VAR(mi_Walking, Int), PATH_VAR(mi_Finished, Int), PATH_VAR(mi_DialogueSet, Int),
    PATH_VAR(mi_StepsRemain, Int), PATH_VAR(mi_RemarkCounter, Int), PATH_VAR(mf_LastRestart, Float),
    {"mo_Columns", GuidedPostPath_mo_Columns, T::Object, kRows, kColumns},
    {"mi_Expected", GuidedPostPath_mi_Expected - 4, T::Int, GuidedPostPath_C_MaxSteps + 1},
    PATH_VAR(ms_Loop, SoundEvent), PATH_VAR(mo_RestartTargetEnd, Object), PATH_VAR(mi_LoopEnabled, Int),
    PATH_VAR(ms_Restart, SoundEvent), PATH_VAR(mi_StepCount, Int), PATH_VAR(ms_End, SoundEvent),
    PATH_VAR(mo_RestartPlace, Object), PATH_VAR(mo_FinalPlace, Object),
    {"mi_Target", GuidedPostPath_mi_Target - 4, T::Int, GuidedPostPath_C_MaxSteps},
    PATH_VAR(mo_EndObject, Object),
    {"mi_LoopHandle", GuidedPostPath_mi_LoopHandle, T::Int, 0, 0, Init(-1)},
    PATH_VAR(mo_RestartPlaceEnd, Object), PATH_VAR(mo_DialogueTrigger, Object), PATH_VAR(mo_RestartTarget, Object),
    PATH_VAR(mo_Hero, Object),
};
// clang-format on
#undef PATH_VAR

// Indexes kRefs and g_refs.aul_Values alike, so the order here and in the table must stay the
// same.
enum : int { kHero, kStep, kRestartLines, kDialogue, kCallAndAnswer, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, GuidedPostPath_C_Obj_Hero},
    {AI_REF_Function, GuidedPostPath_C_Key_trk_Step},
    {AI_REF_Function, GuidedPostPath_C_Key_trk_RestartLines},
    {AI_REF_Function, GuidedPostPath_C_Key_trk_Dialogue},
    {AI_REF_Function, GuidedPostPath_C_Key_trk_CallAndAnswer},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes g_refs as well as finding the variables, so it has to run before Function() or the
// hero's key is read.
AI_Instance* Path() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(GuidedPostPath_C_BufferSize);
}
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// Returns a reference, so callers assign and increment the stored step through it. The value -1
// marks a restart that GuidedPostPath_trk_Step has still to carry out.
int32_t& Step() { return Int(GuidedPostPath_mi_Step); }
// Clamped because a restart near the end copies it into the step, which then indexes the tables.
int32_t StepCount() { return std::clamp(Int(GuidedPostPath_mi_StepCount), 0, GuidedPostPath_C_MaxSteps); }
bool ValidColumn(int32_t c) { return c >= 0 && c < kColumns; }

// The row selects an object's part in a column: 0 the trigger, 1 where the hero walks after
// setting it off, 2 where he is placed on arrival, 3 the post, 4 the rope. An invalid column gives
// null, so the -1 of Expected and TargetOf can be passed straight in.
OBJ_tdst_GameObject* Cell(int32_t row, int32_t column) {
    if (!ValidColumn(column)) return nullptr;
    return AI_pst_LiveObject(aivars::Elem2<uint32_t>(GuidedPostPath_mo_Columns_Data, kRows, row, column));
}
OBJ_tdst_GameObject* At(int32_t offset) { return AI_pst_LiveObject(Ref(offset)); }
OBJ_tdst_GameObject* Hero() { return At(GuidedPostPath_mo_Hero); }

// The column whose trigger step n expects; -1 outside the table.
int32_t Expected(int32_t n) {
    return n >= 0 && n <= GuidedPostPath_C_MaxSteps ? Int(GuidedPostPath_mi_Expected + 4 * n) : -1;
}
// The column the hero is taken to at step n; -1 outside the table.
int32_t TargetOf(int32_t n) { return n >= 0 && n < GuidedPostPath_C_MaxSteps ? Int(GuidedPostPath_mi_Target + 4 * n) : -1; }
// The post of the column that is right next, so its voice and loop lead the hero there. It follows
// the step at once and is null while the step is -1.
OBJ_tdst_GameObject* CallingPost() { return Cell(3, Expected(Step())); }

void Say(OBJ_tdst_GameObject* o, int32_t bank, int32_t line, int32_t mode, float delay) {
    AI_EvalFunc_SNDVoicePlay_C(o, bank, line, mode, delay);
    if (GuidedPostPath_gpfn_VoiceWatch) GuidedPostPath_gpfn_VoiceWatch(o, bank, line, mode, delay);
}

// The handle goes back to -1, meaning no loop, so that GuidedPostPath_trk_PostSound starts a new
// one on whichever post is calling by then.
void StopLoop() {
    const int32_t handle = Int(GuidedPostPath_mi_LoopHandle);
    if (handle >= 0) RUXA_StopSound(handle, 0.0f);
    Int(GuidedPostPath_mi_LoopHandle) = -1;
}

// The hero faces from one object towards the other; with no second object the sight passed on is a
// zero vector.
void PlaceFacing(OBJ_tdst_GameObject* at, OBJ_tdst_GameObject* towards) {
    OBJ_tdst_GameObject* hero = Hero();
    if (!hero || !at) return;
    const MATH_tdst_Vector p = Position(at);
    const MATH_tdst_Vector sight = towards ? Normalised(Sub(Position(towards), p)) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    Tarvo_fn_PlaceAt(hero, &p, &sight);
}

void PlayOnHero(int32_t sound) {
    const uint32_t event = static_cast<uint32_t>(Int(sound));
    if (OBJ_tdst_GameObject* hero = Hero(); hero && event != 0) AI_EvalFunc_SNDEventPlay_C(hero, 2, event);
}

void Walk(OBJ_tdst_GameObject* target, int32_t parameter) {
    GuidedPostPath_fn_WalkHeroTo(AI_gpst_CurrentGameObject, target, parameter);
}

// Both pulls lie along the unit vector from the post (row 3) to the row 1 object, so a positive
// length pulls towards row 1 and a negative one away from it.
void SetRope(int32_t column, float a, float b) {
    OBJ_tdst_GameObject* rope = Cell(4, column);
    if (!rope) return;
    const MATH_tdst_Vector u = Normalised(Sub(Position(Cell(1, column)), Position(Cell(3, column))));
    const MATH_tdst_Vector first = Scale(u, a), second = Scale(u, b);
    AI_EvalFunc_MDFPointDynamicsTargetSet_C(rope, &first, &second);
    if (GuidedPostPath_gpfn_RopeWatch) GuidedPostPath_gpfn_RopeWatch(rope, a, b);
}

// The path ends: the end sound, the tracks cleared, the end object told.
void EndPath() {
    PlayOnHero(GuidedPostPath_ms_End);
    // Tracks 1 and 2 are cleared by number, and the current one, the step function's own track, by
    // the call after them. Without that the step function would go on running after the end.
    AI_EvalFunc_AITrackClear_C(1);
    AI_EvalFunc_AITrackClear_C(2);
    AI_EvalFunc_AITrackCurClear_C();
    AI_EvalFunc_SNDVoiceStop_C();
    // From here on GuidedPostPath_trk_Messages listens only to the end object, which is sent 110
    // below and can send 110 back to have the hero put at the final place.
    Int(GuidedPostPath_mi_Finished) = 1;
    if (OBJ_tdst_GameObject* end = At(GuidedPostPath_mo_EndObject)) AI_EvalFunc_MSGSendId_C(end, 110, 0);
}

// Queues a hero line and a post line for each pair; only the hero's delay varies between callers.
void Calls(OBJ_tdst_GameObject* post, float hero_delay, int32_t pairs) {
    for (int32_t i = 0; i < pairs; ++i) {
        Say(Hero(), GuidedPostPath_C_CallBank, 0, 0, hero_delay);
        Say(post, GuidedPostPath_C_CallBank, 1, 0, 1.0f);
    }
}

}  // namespace

const AI_tdst_ModelLayout GuidedPostPath_gst_Layout = {"GuidedPostPath", 0, GuidedPostPath_C_BufferSize, kVars};

// Does not move the hero itself but sends him message 241 with the target, its sight and the
// parameter. The walk to a row 1 object passes 2, the other walks pass 4.
void GuidedPostPath_fn_WalkHeroTo(OBJ_tdst_GameObject* path, OBJ_tdst_GameObject* target, int32_t parameter) {
    AI_ProcedureContext context(path);
    if (!Path() || !target) return;
    OBJ_tdst_GameObject* hero = AI_pst_LiveObject(g_refs.aul_Values[kHero]);
    if (!hero) return;
    AI_Message m = LevelObj_Message(2, 241, path);
    m.pst_Object2 = target;
    m.st_Vector2 = Sight(target);
    m.i_Param = parameter;
    AI_EvalFunc_MSGSend_C(hero, &m);
}

// Zeroes the targets of the ropes from the given column on and then resets their dynamics; columns
// before it keep their pull. A negative start counts as 0.
void GuidedPostPath_fn_ResetRopes(OBJ_tdst_GameObject* path, int32_t from) {
    AI_ProcedureContext context(path);
    if (!Path()) return;
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    for (int32_t c = std::max(from, 0); c < kColumns; ++c) {
        OBJ_tdst_GameObject* rope = Cell(4, c);
        if (!rope) continue;
        AI_EvalFunc_MDFPointDynamicsTargetSet_C(rope, &zero, &zero);
        AI_EvalFunc_MDFPointDynamicsReset_C(rope);
        if (GuidedPostPath_gpfn_RopeWatch) GuidedPostPath_gpfn_RopeWatch(rope, 0.0f, 0.0f);
    }
}

// Pulls the two ropes of one crossing in opposite directions, that of the column left and that of
// the column reached. It reads the tables at the given step, so it can also replay earlier steps.
void GuidedPostPath_fn_PullRopes(OBJ_tdst_GameObject* path, int32_t step) {
    AI_ProcedureContext context(path);
    if (!Path()) return;
    SetRope(Expected(step), 10.0f, 15.0f);
    SetRope(TargetOf(step), -10.0f, -15.0f);
}

void GuidedPostPath_fn_RestorePoses(OBJ_tdst_GameObject* path) {
    AI_ProcedureContext context(path);
    if (!Path()) return;
    GuidedPostPath_fn_ResetRopes(path, 0);
    // At step 3 the crossings 0, 1 and 2 are replayed. They must run in rising order, since a
    // column used twice keeps its latest pull. At step -1 the loop does nothing and all ropes stay
    // reset.
    const int32_t done = std::min(Step(), GuidedPostPath_C_MaxSteps);
    for (int32_t n = 0; n < done; ++n) GuidedPostPath_fn_PullRopes(path, n);
}

int32_t GuidedPostPath_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Path()) return AI_C_CodeCompiledEnd;
    Step() = 0;
    GuidedPostPath_fn_ResetRopes(me, 0);
    // Stays 1 until the last crossing is made, and decides whether a wrong trigger sends the hero
    // back to the start or to the end place.
    Int(GuidedPostPath_mi_StepsRemain) = 1;
    Int(GuidedPostPath_mi_Walking) = 0;
    Int(GuidedPostPath_mi_Finished) = 0;
    Int(GuidedPostPath_mi_RemarkCounter) = 0;
    Int(GuidedPostPath_mi_DialogueSet) = 0;
    AI_EvalFunc_MSGBoxEnable_C(me);
    return AI_C_CodeCompiledEnd;
}

int32_t GuidedPostPath_trk_FindHero() {
    if (!Path()) return AI_C_CodeCompiledEnd;
    // Most of the code reads the hero from this variable; until it is set, GuidedPostPath_trk_Step
    // finds nobody free to act and keeps waiting.
    Ref(GuidedPostPath_mo_Hero) = RefOf(AI_EvalFunc_AIMainActorGet_C(0));
    return AI_C_CodeCompiledEnd;
}

int32_t GuidedPostPath_trk_RestorePoses() {
    GuidedPostPath_fn_RestorePoses(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t GuidedPostPath_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Path()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        OBJ_tdst_GameObject* s = m.pst_Sender;
        OBJ_tdst_GameObject* end = At(GuidedPostPath_mo_EndObject);
        // Leaves the function, not just this message, so the loop takes no more in this run.
        if (Int(GuidedPostPath_mi_Finished) && s != end) return AI_C_CodeCompiledEnd;
        const bool on = m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206);
        const bool off = m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207);
        if (on) {
            if (s && s == end) {
                OBJ_tdst_GameObject* final_place = At(GuidedPostPath_mo_FinalPlace);
                if (OBJ_tdst_GameObject* hero = Hero(); hero && final_place) {
                    const MATH_tdst_Vector p = Position(final_place);
                    const MATH_tdst_Vector sight = Normalised(Sight(final_place));
                    Tarvo_fn_PlaceAt(hero, &p, &sight);
                }
            } else if (s && s == At(GuidedPostPath_mo_DialogueTrigger)) {
                // The set matching the current step is played only if it is still due.
                // GuidedPostPath_trk_Dialogue raises the number once it has queued a set, so a
                // second 110 at the same step starts nothing.
                if (Step() == Int(GuidedPostPath_mi_DialogueSet)) {
                    StopLoop();
                    if (AI_Function* f = Function(kDialogue)) AI_EvalFunc_AITrackSet_C(1, f);
                }
            } else {
                // Set during the walk to the post and cleared when he arrives, so triggers he
                // crosses on that walk do not count as choices.
                if (Int(GuidedPostPath_mi_Walking)) return AI_C_CodeCompiledEnd;
                // A step outside the table (a restart still pending) expects
                // no trigger: every trigger is a wrong one then.
                const int32_t expected = Expected(Step());
                if (s && ValidColumn(expected) && s == Cell(0, expected)) {
                    Walk(Cell(1, expected), 2);
                } else {
                    int32_t c = -1;
                    for (int32_t k = 0; k < kColumns && s && c < 0; ++k)
                        if (Cell(0, k) == s) c = k;
                    if (c < 0) {
                        // No column to walk him to: the message is dropped.
                        AI_DiagError("GuidedPostPath : the sender is no trigger of the path");
                        continue;
                    }
                    Walk(Cell(1, c), 2);
                    // A wrong trigger still gets its walk; the step function sees -1 once he has
                    // arrived and restarts the path then.
                    Step() = -1;
                }
                if (AI_Function* f = Function(kStep)) AI_EvalFunc_AITrackSet_C(0, f);
            }
        } else if (off) {
            AI_EvalFunc_AITrackClear_C(1);
            AI_EvalFunc_SNDVoiceStop_C();
            // Makes the set of this step due again. If set 2 was queued at step 2 the number stood
            // at 3; back at 2, the next 110 from the dialogue trigger plays it once more.
            Int(GuidedPostPath_mi_DialogueSet) = Step();
            Int(GuidedPostPath_mi_LoopHandle) = 0;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Acts twice for each trigger, both times once the hero is free. The first time, with mi_Walking
// 0, he has finished the walk from the trigger: he is placed anew, sent on a second walk and
// mi_Walking becomes 1. The second time that walk is over: he gets pad input back and the track
// clears itself.
int32_t GuidedPostPath_trk_Step() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Path()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = Hero();
    int32_t free = 0;
    if (hero) Tarvo_fn_bIsFreeToAct(hero, &free);
    if (!free) return AI_C_CodeCompiledEnd;
    if (Int(GuidedPostPath_mi_Walking)) {
        Tarvo_fn_SetPadInputEnabled(hero, 1);
        Int(GuidedPostPath_mi_Walking) = 0;
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    if (Step() == -1) {
        if (Int(GuidedPostPath_mi_StepsRemain)) {
            PlaceFacing(At(GuidedPostPath_mo_RestartPlace), At(GuidedPostPath_mo_RestartTarget));
            Walk(At(GuidedPostPath_mo_RestartTarget), 4);
            Step() = 0;
        } else {
            PlaceFacing(At(GuidedPostPath_mo_RestartPlaceEnd), At(GuidedPostPath_mo_RestartTargetEnd));
            Walk(At(GuidedPostPath_mo_RestartTargetEnd), 4);
            // All crossings are already made, so he resumes at the last trigger instead of walking
            // the path again.
            Step() = StepCount();
        }
        StopLoop();
        // GuidedPostPath_trk_RestartLines measures its wait from this time, so it is stored before
        // that function is set on track 1.
        Float(GuidedPostPath_mf_LastRestart) = Now();
        AI_EvalFunc_AITrackClear_C(1);
        if (AI_Function* f = Function(kRestartLines)) AI_EvalFunc_AITrackSet_C(1, f);
        AI_EvalFunc_GFXType25Create_C(me, -1, 0.1f, 0.1f, 0.2f);
        PlayOnHero(GuidedPostPath_ms_Restart);
        GuidedPostPath_fn_ResetRopes(me, 0);
    } else {
        const int32_t k = TargetOf(Step());
        // A target below 0 is the ordinary end of the path, while a column too large for the path
        // is reported first. Both end it.
        const bool beyond = Step() > 7 || Step() < 0 || k < 0;
        if (!beyond && !ValidColumn(k)) AI_DiagError("GuidedPostPath : a step names a column outside the path");
        if (beyond || !ValidColumn(k)) {
            EndPath();
        } else {
            PlaceFacing(Cell(2, k), Cell(3, k));
            Walk(Cell(3, k), 4);
            // Must come before the step is raised, as it pulls the ropes of the crossing just
            // made. CallingPost below needs the raised step to name the next post.
            GuidedPostPath_fn_PullRopes(me, Step());
            ++Step();
            StopLoop();
            AI_EvalFunc_AITrackClear_C(1);
            // True only while the dialogue keeps pace with the path. After a restart with set 3
            // due, the crossing to step 1 gets plain calls, so sets already heard are not
            // repeated.
            if (Step() == Int(GuidedPostPath_mi_DialogueSet)) {
                if (AI_Function* f = Function(kDialogue)) AI_EvalFunc_AITrackSet_C(1, f);
            } else {
                OBJ_tdst_GameObject* post = CallingPost();
                Say(hero, GuidedPostPath_C_CallBank, 0, 3, 2.0f);
                // With the lines before and after the loop this makes eight, hero and post in
                // turn, and the post has the last word.
                for (int32_t i = 0; i < 3; ++i) {
                    Say(post, GuidedPostPath_C_CallBank, 1, 0, 1.0f);
                    Say(hero, GuidedPostPath_C_CallBank, 0, 0, 20.0f);
                }
                Say(post, GuidedPostPath_C_CallBank, 1, 0, 1.0f);
                if (AI_Function* f = Function(kCallAndAnswer)) AI_EvalFunc_AITrackSet_C(1, f);
            }
            if (Step() >= StepCount()) Int(GuidedPostPath_mi_StepsRemain) = 0;
        }
    }
    Int(GuidedPostPath_mi_Walking) = 1;
    return AI_C_CodeCompiledEnd;
}

int32_t GuidedPostPath_trk_RestartLines() {
    if (!Path()) return AI_C_CodeCompiledEnd;
    // Leaves half a second after the restart before any line is queued; until then the function
    // returns and the track stays set.
    if (!(Now() > Float(GuidedPostPath_mf_LastRestart) + 0.5f)) return AI_C_CodeCompiledEnd;
    int32_t& counter = Int(GuidedPostPath_mi_RemarkCounter);
    if (counter < 7) {
        OBJ_tdst_GameObject* post = CallingPost();
        Say(Hero(), GuidedPostPath_C_RemarkBank, counter, 3, 0.0f);
        Calls(post, 10.0f, 1);
        Calls(post, 20.0f, 2);
    }
    // Counts 0 to 14 and wraps, so of fifteen restarts the first seven bring remarks 0 to 6 and
    // the next eight bring none.
    counter = counter >= 14 ? 0 : counter + 1;
    if (AI_Function* f = Function(kCallAndAnswer)) AI_EvalFunc_AITrackCurChange_C(f);
    return AI_C_CodeCompiledEnd;
}

int32_t GuidedPostPath_trk_CallAndAnswer() {
    if (!Path()) return AI_C_CodeCompiledEnd;
    // Queues three more pairs only when the voice queue has run dry; otherwise the lines would
    // pile up with every run.
    if (AI_EvalFunc_SNDVoiceQueueIsEmpty_C()) Calls(CallingPost(), 20.0f, 3);
    return AI_C_CodeCompiledEnd;
}

int32_t GuidedPostPath_trk_PostSound() {
    if (!Path()) return AI_C_CodeCompiledEnd;
    const uint32_t sound = static_cast<uint32_t>(Int(GuidedPostPath_ms_Loop));
    if (Step() < 0 || sound == 0 || !Int(GuidedPostPath_mi_LoopEnabled)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* post = CallingPost();
    OBJ_tdst_GameObject* hero = Hero();
    if (!post) return AI_C_CodeCompiledEnd;
    int32_t& handle = Int(GuidedPostPath_mi_LoopHandle);
    // A handle that is no longer playing is replaced, so the loop comes back by itself while this
    // function runs.
    if (handle < 0 || !RUXA_IsSoundPlaying(handle)) handle = AI_EvalFunc_SNDEventPlayKeep_C(post, 2, sound);
    float db = -96.0f;
    if (hero) {
        const MATH_tdst_Vector d = Sub(Position(hero), Position(post));
        // Compares squared distances, so 25 stands for 5 units. At an offset of (3, 4, 0) the sum
        // is exactly 25 and the post stays at -96 dB; any nearer and it plays at 0 dB.
        if (Dot(d, d) < 25.0f) db = 0.0f;
    }
    RUXA_SetObjectVolume(post, 2, db);
    if (GuidedPostPath_gpfn_VolumeWatch) GuidedPostPath_gpfn_VolumeWatch(post, db);
    return AI_C_CodeCompiledEnd;
}

namespace {

// One line of a dialogue set: post chooses the speaker, the calling post or the hero, and the rest
// goes to Say unchanged. The first line of each set has mode 3 and the others 0.
struct Line {
    bool post;
    int32_t line, mode;
    float delay;
};

// clang-format off
const Line kSet0[] = {{false, 7, 3, 2.0f}, {true, 8, 0, 1.0f}, {false, 9, 0, 0.5f}, {true, 10, 0, 10.0f},
                      {true, 11, 0, 2.0f}, {false, 12, 0, 0.5f}, {true, 13, 0, 5.0f}};
const Line kSet1[] = {{false, 14, 3, 2.0f}, {true, 10, 0, 5.0f}, {true, 11, 0, 15.0f}, {false, 15, 0, 0.5f}};
const Line kSet2[] = {{false, 14, 3, 2.0f}, {true, 16, 0, 5.0f}, {false, 17, 0, 0.5f}, {false, 7, 0, 0.5f},
                      {true, 18, 0, 5.0f}};
const Line kSet3[] = {{false, 19, 3, 2.0f}, {true, 20, 0, 0.5f}, {false, 21, 0, 0.5f}};
const Line kSet4[] = {{false, 30, 3, 2.0f}, {false, 22, 0, 2.0f}, {true, 23, 0, 0.5f}, {false, 24, 0, 0.5f},
                      {true, 25, 0, 5.0f}, {false, 26, 0, 0.5f}};
const Line kSet5[] = {{true, 27, 3, 5.0f}, {false, 22, 0, 5.0f}, {false, 28, 0, 1.0f}, {true, 29, 0, 0.5f}};
const Line kSet6[] = {{false, 14, 3, 2.0f}, {false, 14, 0, 10.0f}};
// clang-format on

struct Set {
    const Line* lines;
    int32_t count;
};
// Takes the count from the array itself, so lines can be added to a set without changing a number
// elsewhere.
template <size_t N>
constexpr Set Of(const Line (&l)[N]) {
    return {l, int32_t(N)};
}
// The index is mi_DialogueSet, which is matched against the step, so set n belongs to step n. The
// bound of 7 in GuidedPostPath_trk_Dialogue has to follow the size of this table.
const Set kSets[7] = {Of(kSet0), Of(kSet1), Of(kSet2), Of(kSet3), Of(kSet4), Of(kSet5), Of(kSet6)};

}  // namespace

int32_t GuidedPostPath_trk_Dialogue() {
    if (!Path()) return AI_C_CodeCompiledEnd;
    int32_t& set = Int(GuidedPostPath_mi_DialogueSet);
    if (set >= 0 && set < 7) {
        OBJ_tdst_GameObject* hero = Hero();
        // Looked up once, so every post line of the set comes from the post calling at the current
        // step.
        OBJ_tdst_GameObject* post = CallingPost();
        for (int32_t i = 0; i < kSets[set].count; ++i) {
            const Line& l = kSets[set].lines[i];
            Say(l.post ? post : hero, GuidedPostPath_C_RemarkBank, l.line, l.mode, l.delay);
        }
        ++set;
    }
    // Hands the track over in either case; with no set left, the calls begin at once.
    if (AI_Function* f = Function(kCallAndAnswer)) AI_EvalFunc_AITrackCurChange_C(f);
    return AI_C_CodeCompiledEnd;
}
