// The cinematic object: its saved state under the owner key, its start-up
// after a load, its messages and the questions others ask it; and its
// playback: actors taken and given back, Global's count, the skip, the end
// messages, a replay of a played cinematic and an abort.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/Camera/CINmodel.h"
#include "GameScripts/Camera/CINplay.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

constexpr uint32_t kOwner = 0x0B1E9001u;
// Key of the track list that Build writes into the manifest and gives to the cinematic. Both uses
// must agree, or the cinematic has nothing to play.
constexpr uint32_t kTracks = 0x0B1E9010u;
constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr uint32_t kCameraKey = 0xCC000403u;
// Three seconds of event track.
constexpr int kTrackFrames = 180;

// The error watch is a lambda without captures and cannot reach the fixture, so its texts are
// collected in a static. It outlives each test, which is why SetUp clears it.
std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}
// Counts whole-text matches only; a report that merely contains the text is not counted.
int ReportsOf(const std::string& text) {
    int n = 0;
    for (const std::string& r : Reports()) n += r == text ? 1 : 0;
    return n;
}

uint32_t Ref(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// Runs the cinematic's real tracks against a small world. Build loads it, Start begins a playback,
// and the helpers read back what playback leaves behind: the saved word, object status, actions
// and message boxes. Tests either call the cinematic's functions directly, which act at once, or
// send messages and run frames.
class Cinematics : public scriptmodel::ScriptModelTest {
protected:
    // The watch is installed before the base set-up, so errors reported from there on are caught.
    // Facts are cleared before and after each test, since a word left under kOwner would change
    // how the next cinematic starts.
    void SetUp() override {
        Reports().clear();
        AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
        ScriptModelTest::SetUp();
        AI_EvalFunc_FACTClearAll_C();
    }
    void TearDown() override {
        ScriptModelTest::TearDown();
        AI_EvalFunc_FACTClearAll_C();
        AI_gpfn_DiagErrorWatch = nullptr;
    }

    // Loads one cinematic with an actor in slot 0, a prop in slot 0, and the global objects it
    // works with. No trigger, listener, start place or end place is linked yet; tests that need
    // them set them before Start.
    void Build() {
        // A single track that waits kTrackFrames frames gives the playback a known length, so
        // tests can stop shortly before its end.
        AddManifest("[tracklist " + Hex(kTracks) + "]\ntrack = running stop\nwait = " + std::to_string(kTrackFrames) +
                    "\n");
        scriptmodel::ModelObject cin;
        cin.name = "Cine";
        cin.layout = "Cinematic";
        // Later tests rely on this place: a restart must bring the object back to it, and the
        // camera must have its x of 2 during playback.
        cin.position = {2.0f, -3.0f, 1.0f};
        cin.functions = {Cinematic_C_Key_trk_Init, Cinematic_C_Key_trk_Load, Cinematic_C_Key_trk_Messages,
                         Cinematic_C_Key_trk_Play, Cinematic_C_Key_trk_OnRemoved, Cinematic_C_Key_trk_Save};
        cin.values = {"mi_OwnerKey " + std::to_string(int32_t(kOwner)), "mi_EventToPlay -1"};
        cin.fields = "identity+ = Events HasInitialMatrix\ntracks = " + Hex(kTracks);
        Add(cin);
        scriptmodel::ModelObject actor;
        actor.name = "Actor";
        actor.layout = "CameraTrigger";  // any scripted model with a message box and a kit
        actor.position = {6.0f, 6.0f, 0.0f};
        // Tests put the actor in actions 2 and 3 and expect 0 and 1 from the cinematic, so four
        // are needed.
        actor.actions = 4;
        Add(actor);
        scriptmodel::ModelObject trigger;
        trigger.name = "Trigger";
        trigger.layout = "CameraTrigger";
        Add(trigger);
        Named("Camera", "Camera", kCameraKey);
        Named("Manager", "CAM_Manager", CAM_Manager_C_ObjectKey);
        Named("Global", "Global", Global_C_ObjectKey);
        Named("GameState", "GameState", GameState_C_ObjectKey);
        Named("VCR", "VCR_Manager", VCR_Manager_C_ObjectKey);
        Named("Player", "Tarvo", kPlayerKey);
        scriptmodel::ModelObject companion;
        companion.name = "Companion";
        companion.layout = "Nalith";
        companion.position = {-2.0f, -2.0f, 0.0f};
        Add(companion);
        AddPlain("Prop", {0.0f, 5.0f, 0.0f});
        AddPlain("StartPlace", {-5.0f, 4.0f, 0.0f});
        AddPlain("EndPlace", {7.0f, -4.0f, 0.0f});
        AddPlain("Listener", {1.0f, 1.0f, 0.0f});
        ASSERT_NO_FATAL_FAILURE(Load());
        // Lets the objects run one frame before the tests set variables, so start-up work cannot
        // overwrite them later.
        RunFrames(1);
        cine = Object("Cine");
        actor_ = Object("Actor");
        trigger_ = Object("Trigger");
        global = Object(Global_C_ObjectKey);
        player = Object(kPlayerKey);
        AI_EvalFunc_AIMainActorSet_C(player, 0);
        // Without an enabled box no message would be kept. These three have been given no track
        // that reads messages, so what they receive stays there for Holds until a test empties it.
        for (OBJ_tdst_GameObject* o : {Object("Listener"), actor_, trigger_}) AI_EvalFunc_MSGBoxEnable_C(o);
        // The trigger's own end key. The cinematic sends it back as the id of a type 2 message
        // when it ends.
        SetInt(trigger_, "mi_EndKey", 77);
        SetObject(cine, "mk_Actors", actor_, 0);
        SetObject(cine, "mk_Props", Object("Prop"), 0);
        // Playback takes over the display value only if nobody else is using it, so it starts from
        // zero here. The skip test sets 0.5 afterwards to show the other case.
        AI_EvalFunc_GFXDisplayValueSet_C(0.0f);
        // Drops whatever was reported during loading, so ReportsOf counts only what the test
        // itself causes.
        Reports().clear();
    }
    void Named(const char* name, const char* layout, uint32_t key) {
        scriptmodel::ModelObject o;
        o.name = name;
        o.layout = layout;
        o.key = key;
        Add(o);
    }
    static std::string Hex(uint32_t v) {
        // Ten characters and the closing zero need 11 bytes, so 16 are enough for any 32-bit
        // value.
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
    // The factory's steps act on the running instance's entry: the cinematic's.
    void SaveWord(int32_t word) {
        AI_ProcedureContext context(cine);
        AI_EvalFunc_FACTSelectOrCreate_C(kOwner);
        AI_EvalFunc_FACTIntSet_C(word);
    }
    // Gives -1 both when there is no entry and when the entry holds no integer. The words saved in
    // these tests are small and positive, so -1 cannot be mistaken for one of them.
    int32_t SavedWord() {
        AI_ProcedureContext context(cine);
        if (!AI_EvalFunc_FACTSelect_C(kOwner) || !AI_EvalFunc_FACTFlagTest_C(0x20)) return -1;
        return AI_EvalFunc_FACTIntGet_C();
    }
    static int32_t Action(OBJ_tdst_GameObject* o) { return AI_EvalFunc_ACTCurrentActionGet_C(o); }
    static uint32_t Status(OBJ_tdst_GameObject* o) { return uint32_t(AI_EvalFunc_OBJStatusFlagsGet_C(o)); }
    static AI_Function* Fn(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_C_Type_Function, key)));
    }
    // Playback runs on track 2. A null here is how the tests tell that the cinematic has stopped
    // or was refused.
    AI_Function* Track2() const { return InstanceOf(cine)->apst_Tracks[2]; }
    // The messages waiting in an object's box, oldest first, as (type, id, parameter).
    static std::vector<std::vector<int32_t>> Box(OBJ_tdst_GameObject* o) {
        std::vector<std::vector<int32_t>> out;
        for (int i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
            out.push_back({m->i_Type, m->i_Id, m->i_Param});
        }
        return out;
    }
    // Looks for an exact match of type, id and parameter anywhere in the box, so other messages
    // and their order do not matter. The box is only read, not emptied.
    static bool Holds(OBJ_tdst_GameObject* o, std::vector<int32_t> message) {
        for (const auto& m : Box(o))
            if (m == message) return true;
        return false;
    }
    // Starts the cinematic as a type-110 message would, and runs its first frame.
    void Start() {
        SetInt(cine, "mi_Active", 1);
        // A null trigger leaves mk_Trigger as it is. The playback test depends on this: it sets
        // the trigger beforehand and still expects the end message there.
        Cinematic_fn_StartForTrigger(cine, nullptr);
        ASSERT_EQ(Track2(), Fn(Cinematic_C_Key_trk_Play));
        RunFrames(1);
        // mi_Started is set by the play track's first frame and not by the start call, so the
        // frame before this check is needed.
        ASSERT_EQ(GetInt(cine, "mi_Started"), 1);
    }

    OBJ_tdst_GameObject* cine = nullptr;
    OBJ_tdst_GameObject* actor_ = nullptr;
    OBJ_tdst_GameObject* trigger_ = nullptr;
    OBJ_tdst_GameObject* global = nullptr;
    OBJ_tdst_GameObject* player = nullptr;
};

TEST_F(Cinematics, TheSaveModeDecidesWhatASavedWordRestores) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(cine, "mi_EndAction2", 1, 0);
    SetInt(cine, "mi_RestoreStartAction", 1, 0);
    SetInt(cine, "mi_ActorShownAfter", 1, 0);
    SetInt(cine, "mi_ActorRunsAfter", 1, 0);
    SetInt(cine, "mi_PropHiddenAfter", 1, 0);
    // Bits 0x2 and 0x200 of the word are read differently by each mode. Modes 0 and 1 take
    // "finished" from 0x2, modes 2 to 4 from 0x200. Skippable is 0 in modes 0 and 2, 1 in modes 1
    // and 4, and follows 0x2 in mode 3. So word 2 in mode 3 gives unfinished but skippable. A
    // finished cinematic puts the actor in action 2; an unfinished one leaves it alone in modes 0
    // and 1 and puts it in action 1 in the others.
    const struct {
        int mode;
        int32_t word;
        int finished, skippable;
        int action;  // the actor's action after the start-up (3: untouched)
    } cases[] = {
        {0, 0, 0, 0, 3},     {0, 2, 1, 0, 2},     {0, 0x200, 0, 0, 3},  {0, 0x202, 1, 0, 2},
        {1, 0, 0, 1, 3},     {1, 2, 1, 1, 2},     {1, 0x200, 0, 1, 3},  {1, 0x202, 1, 1, 2},
        {2, 0, 0, 0, 1},     {2, 2, 0, 0, 1},     {2, 0x200, 1, 0, 2},  {2, 0x202, 1, 0, 2},
        {3, 0, 0, 0, 1},     {3, 2, 0, 1, 1},     {3, 0x200, 1, 0, 2},  {3, 0x202, 1, 1, 2},
        {4, 0, 0, 1, 1},     {4, 2, 0, 1, 1},     {4, 0x200, 1, 1, 2},  {4, 0x202, 1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " word " << c.word);
        SetInt(cine, "mi_SaveMode", c.mode);
        SetInt(cine, "mi_Finished", 0);
        // 7 is not a value the load may leave, so each case proves that the variable was written.
        SetInt(cine, "mi_Skippable", 7);
        // The last argument clears flags. A finished case leaves the prop hidden, so it has to be
        // shown again before the next one.
        AI_EvalFunc_OBJStatusFlagsSet_C(Object("Prop"), 0, 0x200000);
        AI_EvalFunc_ACTActionSet_C(actor_, int32_t(0x80000003u));
        SaveWord(c.word);
        RunAs(cine, Cinematic_trk_Load);
        EXPECT_EQ(GetInt(cine, "mi_Finished"), c.finished);
        EXPECT_EQ(GetInt(cine, "mi_Skippable"), c.skippable);
        EXPECT_EQ(GetInt(cine, "mi_SavedFlags"), c.word);
        EXPECT_EQ(Action(actor_), c.action);
        // A played cinematic shows its props in their after-state.
        EXPECT_EQ((Status(Object("Prop")) & 0x200000) != 0, c.finished == 1);
    }
}

TEST_F(Cinematics, SavingAFinishedCinematicTwiceFlipsOnlyTheToggle) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(cine, "mi_Finished", 1);
    SetInt(cine, "mi_SavedFlags", 0x200);
    Cinematic_fn_SaveState(cine, 0);
    // The word starts at 0x200. A finished save adds 0x2 for done and flips 0x1, giving 0x203. The
    // second save starts from that, keeps the other bits and flips 0x1 back, giving 0x202. This
    // works only because each save also stores its word in mi_SavedFlags.
    EXPECT_EQ(SavedWord(), 0x203);
    Cinematic_fn_SaveState(cine, 0);
    EXPECT_EQ(SavedWord(), 0x202);
    EXPECT_EQ(GetInt(cine, "mi_SavedFlags"), 0x202);
    // Not played: only the enabled bit, and 0x200 stays once set.
    SetInt(cine, "mi_Finished", 0);
    SetInt(cine, "mi_Active", 1);
    Cinematic_fn_SaveState(cine, 0);
    // From 0x202 the done bit goes, 0x200 is kept and 0x4 comes in for the active cinematic.
    EXPECT_EQ(SavedWord(), 0x204);
    // Playing with saves allowed: a save that marks it done also finishes it.
    SetInt(cine, "mi_SavedFlags", 0);
    SetInt(cine, "mi_SaveWhilePlaying", 1);
    SetInt(cine, "mi_Started", 1);
    Cinematic_fn_SaveState(cine, 1);
    // All from zero this time: 0x200 and 0x2 for done, 0x4 because it is still active, and 0x1
    // from the toggle. The argument 1 asks for the done mark, which is granted because
    // mi_SaveWhilePlaying and mi_Started are both set.
    EXPECT_EQ(SavedWord(), 0x207);
    // Without an owner key nothing is written.
    AI_EvalFunc_FACTClearAll_C();
    SetInt(cine, "mi_OwnerKey", -1);
    Cinematic_fn_SaveState(cine, 1);
    // The facts were cleared above, so -1 shows that nothing was written, and the report shows
    // that the refusal is not silent.
    EXPECT_EQ(SavedWord(), -1);
    EXPECT_EQ(ReportsOf(Cinematic_sz_NoOwnerKeySave), 1);
}

TEST_F(Cinematics, ARestartMakesItPlayableAndLeavesSixtyFiveUntilTheNextSave) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Each variable starts at the opposite of what the restart should leave, so none of the checks
    // can pass by chance.
    SetInt(cine, "mi_Finished", 1);
    SetInt(cine, "mi_Started", 1);
    SetInt(cine, "mi_Active", 0);
    SetInt(cine, "mi_SavedFlags", 0x202);
    const MATH_tdst_Vector away{9.0f, 9.0f, 9.0f};
    // Moved off its place first, otherwise the position check would hold even if the restart did
    // not move the object.
    AI_EvalFunc_OBJPosSet_C(cine, &away);
    Cinematic_fn_Restart(cine);
    EXPECT_EQ(GetInt(cine, "mi_SavedFlags"), Cinematic_C_RestartFlags);
    EXPECT_EQ(GetInt(cine, "mi_Finished"), 0);
    EXPECT_EQ(GetInt(cine, "mi_Started"), 0);
    EXPECT_EQ(GetInt(cine, "mi_Active"), 1);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(cine, &at);
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    EXPECT_FLOAT_EQ(at.y, -3.0f);
    int32_t startable = 0;
    Cinematic_fn_bIsStartable(cine, &startable);
    EXPECT_EQ(startable, 1);
}

TEST_F(Cinematics, SlotsListenersAndQuestions) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* listener = Object("Listener");
    // The third listener slot is the data's: never filled here.
    SetObject(cine, "mk_Listeners", nullptr, 0);
    SetObject(cine, "mk_Listeners", nullptr, 1);
    SetObject(cine, "mk_Listeners", nullptr, 2);
    int32_t out = -1;
    // The same listener is added three times. The first two calls fill slots 0 and 1, so
    // duplicates are accepted, and the third is refused although slot 2 is empty.
    for (int expected : {1, 1, 0}) {
        Cinematic_fn_bAddListener(cine, &out, listener);
        EXPECT_EQ(out, expected);
    }
    EXPECT_EQ(GetObject(cine, "mk_Listeners", 2), nullptr);

    // Slots run from 0 to 9, so both indices lie just outside. The two calls leave one report
    // between them, and no slot is written.
    ScriptedPath_fn_SetPoint(cine, Ref(trigger_), 10);
    ScriptedPath_fn_SetPoint(cine, Ref(trigger_), -1);
    EXPECT_EQ(ReportsOf(Cinematic_sz_BadIndex), 1);
    // Starts at 1 because Build has put the actor in slot 0.
    for (int n = 1; n < 10; ++n) EXPECT_EQ(GetReference(cine, "mk_Actors", n), 0u) << n;
    // The last valid slot. The reference 1 is stored as it stands and not turned into an object;
    // it is resolved to the player only when asked for.
    ScriptedPath_fn_SetPoint(cine, 1, 9);
    EXPECT_EQ(GetReference(cine, "mk_Actors", 9), 1u);
    EXPECT_EQ(GetInt(cine, "mi_ActorSetByScript", 9), 1);
    // The player as reference 1 counts as himself.
    Cinematic_fn_bHasActor(cine, &out, player);
    EXPECT_EQ(out, 1);
    Cinematic_fn_bHasActor(cine, &out, trigger_);
    EXPECT_EQ(out, 0);
    // Most slots are empty at this point, yet a null object must not count as being in one of
    // them.
    Cinematic_fn_bHasActor(cine, &out, nullptr);
    EXPECT_EQ(out, 0);

    SetObject(cine, "mk_StartPlace", Object("StartPlace"), 4);
    // Filled with ones so that a call which writes nothing can be recognised, as with index 12
    // below, which is out of range.
    MATH_tdst_Vector at{1.0f, 1.0f, 1.0f};
    Cinematic_fn_GetActorStartPos(cine, &at, 4);
    EXPECT_FLOAT_EQ(at.x, -5.0f);
    EXPECT_FLOAT_EQ(at.y, 4.0f);
    at = {1.0f, 1.0f, 1.0f};
    Cinematic_fn_GetActorStartPos(cine, &at, 12);
    EXPECT_FLOAT_EQ(at.x, 1.0f);

    ScriptedPath_fn_SetDone(cine);
    EXPECT_EQ(GetInt(cine, "mi_AutoStart"), 1);
    SetFloat(cine, "mf_CameraFov", 0.7f);
    float fov = 0.0f;
    Cinematic_fn_fGetCameraFov(cine, &fov);
    EXPECT_FLOAT_EQ(fov, 0.7f);
}

TEST_F(Cinematics, StartMessagesStopRequestsAndSaves) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunAs(cine, Cinematic_trk_Init);
    EXPECT_EQ(InstanceOf(cine)->apst_Tracks[0], Fn(Cinematic_C_Key_trk_Messages));
    OBJ_tdst_GameObject* manager = Object(CAM_Manager_C_ObjectKey);
    // Switched off first, to show that the message 104 with id 5 both enables the cinematic and
    // starts it.
    SetInt(cine, "mi_Active", 0);
    AI_EvalFunc_MSGSendId_C(cine, 104, 5);
    RunFrames(1);
    EXPECT_EQ(GetInt(cine, "mi_Active"), 1);
    EXPECT_EQ(GetObject(manager, "mk_Cinematic"), cine);
    EXPECT_EQ(GetInt(manager, "mi_RequestedState"), 4);
    EXPECT_NE(Track2(), nullptr);
    // A stop request: later starts are refused.
    InstanceOf(cine)->apst_Tracks[2] = nullptr;
    SetObject(manager, "mk_Cinematic", nullptr);
    AI_EvalFunc_MSGSendId_C(cine, 2, 207);
    RunFrames(1);
    EXPECT_EQ(GetInt(cine, "mi_Disabled"), 1);
    // Both ways in are tried, the direct call and the message. The disabled cinematic refuses
    // each, and does not even note the trigger that asked.
    Cinematic_fn_StartForTrigger(cine, trigger_);
    AI_EvalFunc_MSGSendId_C(cine, 110, 0);
    RunFrames(1);
    EXPECT_EQ(Track2(), nullptr);
    EXPECT_EQ(GetObject(manager, "mk_Cinematic"), nullptr);
    EXPECT_EQ(GetReference(cine, "mk_Trigger"), 0u);
    // A save request marks a cinematic in progress as done when allowed.
    SetInt(cine, "mi_SaveWhilePlaying", 1);
    SetInt(cine, "mi_Started", 1);
    AI_EvalFunc_MSGSendId_C(cine, 7, 1);
    RunFrames(1);
    // Only the done bits are compared, since the toggle and the enabled bit depend on what went
    // before. The request is served although the cinematic is disabled.
    EXPECT_EQ(SavedWord() & 0x202, 0x202);
}

TEST_F(Cinematics, PlaybackTakesTheActorsAndGivesThemBack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Everything linked here has to be in place before Start, because the first frame of playback
    // moves the actor and sends the opening messages.
    SetObject(cine, "mk_StartPlace", Object("StartPlace"), 0);
    SetObject(cine, "mk_EndPlace", Object("EndPlace"), 0);
    SetObject(cine, "mk_ActionKit", actor_, 0);
    SetInt(cine, "mi_KitRangeFirst", 1, 0);
    SetInt(cine, "mi_EndMessage", 1, 0);
    SetInt(cine, "mi_PlayerStartValue", 12);
    SetInt(cine, "mi_PlayerEndValue", 13);
    SetObject(cine, "mk_Trigger", trigger_);
    // Slot 1 is used with slot 0 left empty, so a gap in the listeners must not stop the later
    // ones from being told.
    SetObject(cine, "mk_Listeners", Object("Listener"), 1);
    SetInt(cine, "mi_ListenerMessage", 321, 1);
    // The actor begins stopped and in action 2. Playback has to set it running and remember the 2,
    // which the end then puts back.
    AI_EvalFunc_OBJStatusFlagsSet_C(actor_, 0x400000, 0);
    AI_EvalFunc_ACTActionSet_C(actor_, int32_t(0x80000002u));
    ASSERT_NO_FATAL_FAILURE(Start());
    // Taken: at the start place, running, action restarted at 0, told 7/8.
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(actor_, &at);
    EXPECT_FLOAT_EQ(at.x, -5.0f);
    EXPECT_FLOAT_EQ(at.y, 4.0f);
    // The mask joins 0x200000, hidden, and 0x400000, stopped. Both must be clear while the
    // cinematic has the actor.
    EXPECT_EQ(Status(actor_) & 0x600000u, 0u);
    EXPECT_EQ(Action(actor_), 0);
    EXPECT_EQ(GetInt(cine, "mi_SavedAction", 0), 2);
    EXPECT_TRUE(Holds(actor_, {7, 8, 0}));
    EXPECT_EQ(GetInt(player, "mi_CinematicStartFlags"), 12);
    EXPECT_EQ(GetInt(global, "mi_CinematicCount"), 1);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXDisplayValueGet_C(), Camera_C_DisplayTransitionHeld);
    EXPECT_FLOAT_EQ(GetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock"), 1.0f);
    // The camera hangs on the cinematic object.
    MATH_tdst_Vector cam{};
    AI_EvalFunc_OBJPosGet_C(Object(kCameraKey), &cam);
    EXPECT_FLOAT_EQ(cam.x, 2.0f);
    // Removes the opening messages, so that whatever Holds finds later was sent at the end.
    AI_EvalFunc_MSGBoxEmpty_C(actor_);
    AI_EvalFunc_MSGBoxEmpty_C(trigger_);

    // With the frame run by Start this makes 171 of the 180, so the playback must still be going
    // and still be counted.
    RunFrames(kTrackFrames - 10);
    EXPECT_EQ(GetInt(cine, "mi_Started"), 1);
    EXPECT_EQ(GetInt(global, "mi_CinematicCount"), 1);
    // The tracks end (a little later while they wait for a music that is not there).
    for (int i = 0; i < 60 && GetInt(cine, "mi_Started"); ++i) RunFrames(1);
    // Given back: at the end place, hidden and stopped, its action back.
    EXPECT_EQ(GetInt(cine, "mi_Started"), 0);
    EXPECT_EQ(GetInt(cine, "mi_Finished"), 1);
    EXPECT_EQ(GetInt(cine, "mi_Skipped"), 0);
    EXPECT_EQ(Track2(), nullptr);
    AI_EvalFunc_OBJPosGet_C(actor_, &at);
    EXPECT_FLOAT_EQ(at.x, 7.0f);
    // Neither mi_ActorShownAfter nor mi_ActorRunsAfter is set in this test, so the actor is left
    // hidden and stopped. The save mode test sets both.
    EXPECT_EQ(Status(actor_) & 0x600000u, 0x600000u);
    EXPECT_EQ(Action(actor_), 2);
    EXPECT_TRUE(Holds(actor_, {111, 0, 0}));
    EXPECT_EQ(GetInt(player, "mi_CinematicEndFlags"), 13);
    EXPECT_EQ(GetInt(global, "mi_CinematicCount"), 0);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXDisplayValueGet_C(), 0.0f);
    // The trigger hears its own end key with the skip flag; the listener its type.
    EXPECT_TRUE(Holds(trigger_, {2, 77, 0}));
    EXPECT_TRUE(Holds(Object("Listener"), {321, 0, 0}));
    // Another save of the finished cinematic would flip 0x1 back to 0, so finding it set also
    // shows that the end does not save twice.
    EXPECT_EQ(SavedWord() & 0x3, 0x3);
}

TEST_F(Cinematics, TheSkipWaitsASecondAndADisplayValueOfOthersStays) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(cine, "mi_Skippable", 1);
    // A value other than zero belongs to somebody else. The cinematic then neither sets it nor
    // marks it as its own in mi_DisplaySet, and so has nothing to put back at the end.
    AI_EvalFunc_GFXDisplayValueSet_C(0.5f);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(GetInt(cine, "mi_DisplaySet"), 0);
    // Pressed during the first second: nothing.
    for (int i = 0; i < 5; ++i) {
        // Each round takes 9 frames, so the five presses fall at frames 10 to 46 of the playback,
        // all before the 60 that make a second. Releasing the button each time makes every round a
        // new press.
        RunFrames(8);
        HoldButton(0, true);
        RunFrames(1);
        HoldButton(0, false);
    }
    EXPECT_EQ(GetInt(cine, "mi_Skipped"), 0);
    EXPECT_EQ(GetInt(cine, "mi_Started"), 1);
    // Brings the playback to frame 86, well past the first second, so the next press counts.
    RunFrames(40);
    HoldButton(0, true);
    RunFrames(2);
    HoldButton(0, false);
    EXPECT_EQ(GetInt(cine, "mi_Skipped"), 1);
    EXPECT_EQ(GetInt(cine, "mi_Finished"), 1);
    EXPECT_EQ(Track2(), nullptr);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXDisplayValueGet_C(), 0.5f);
}

TEST_F(Cinematics, TheEndBroadcastCarriesBothFlags) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        // The parameter is built from two flags: mi_BroadcastA adds 1 and mi_BroadcastB adds 2, so
        // both together give 3.
        int a, b, parameter;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        // Set anew in each round, since this is what sends the track straight to its end.
        SetInt(cine, "mi_Finished", 1);
        SetInt(cine, "mi_BroadcastA", c.a);
        SetInt(cine, "mi_BroadcastB", c.b);
        AI_EvalFunc_MSGBoxEmpty_C(trigger_);
        // A played cinematic goes straight to its end on the track's first frame.
        InstanceOf(cine)->apst_Tracks[2] = Fn(Cinematic_C_Key_trk_Play);
        RunFrames(1);
        EXPECT_EQ(Track2(), nullptr);
        // The trigger has not been linked to the cinematic in this test, so it hears this as any
        // object with a message box would.
        EXPECT_TRUE(Holds(trigger_, {7, 3, c.parameter}));
        EXPECT_EQ(GetInt(cine, "mi_Started"), 0);
        // The count must not drop below zero: this path ends a cinematic that was not counted in.
        EXPECT_EQ(GetInt(global, "mi_CinematicCount"), 0);
    }
}

TEST_F(Cinematics, AnAbortEndsThePlayButLeavesGlobalsCount) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* manager = Object(CAM_Manager_C_ObjectKey);
    SetInt(Object(GameState_C_ObjectKey), "mi_CamManagerPresent", 1);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(GetObject(manager, "mk_Cinematic"), cine);
    RunFrames(10);
    // Works at once, without a frame: the track is already empty and the manager has let go of the
    // cinematic in the checks that follow.
    Cinematic_fn_Abort(cine);
    EXPECT_EQ(Track2(), nullptr);
    EXPECT_EQ(GetInt(cine, "mi_Skipped"), 1);
    EXPECT_EQ(GetObject(manager, "mk_Cinematic"), nullptr);
    // A playback that runs to its end brings this back to 0, but an abort does not touch it. Code
    // that aborts a cinematic cannot rely on the count to see that it is over.
    EXPECT_EQ(GetInt(global, "mi_CinematicCount"), 1);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXDisplayValueGet_C(), 0.0f);
}

TEST_F(Cinematics, TheCompanionIsPlacedAndTurnedLevel) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* her = Object("Companion");
    const MATH_tdst_Vector p{3.0f, 4.0f, 0.5f};
    // Not const, because the function changes it. The height of 5 is dropped, leaving (0, 2, 0),
    // and division by the length 2 gives (0, 1, 0).
    MATH_tdst_Vector s{0.0f, 2.0f, 5.0f};
    Nalith_fn_PlaceForCinematic(her, &p, &s);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(her, &at);
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.y, 4.0f);
    // The sight is flattened and made a unit, in place and in her variables.
    EXPECT_FLOAT_EQ(s.x, 0.0f);
    EXPECT_FLOAT_EQ(s.y, 1.0f);
    EXPECT_FLOAT_EQ(s.z, 0.0f);
    EXPECT_FLOAT_EQ(GetVector(her, "mv_Sight").y, 1.0f);
    EXPECT_FLOAT_EQ(GetVector(her, "mv_Direction").z, 0.0f);
    // Zero arguments leave her where she is and as she looks.
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
    // Differs from the (0, 1, 0) set by the first call, so the check shows that her sight was
    // really left alone.
    SetVector(her, "mv_Sight", {1.0f, 0.0f, 0.0f});
    Nalith_fn_PlaceForCinematic(her, &zero, &none);
    AI_EvalFunc_OBJPosGet_C(her, &at);
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(GetVector(her, "mv_Sight").x, 1.0f);
}

// Needs no world: the step is worked out from its four numbers alone.
TEST(CinematicMusic, TheTracksFollowTheMusicOrWaitForIt) {
    // A music time m below zero means there is no music, while 0.0 is music that has just begun.
    // With m at or past the track time t the clock follows the music, equal times included, and
    // the track time becomes -1. With m behind, as 1.5 against 2.0, the tracks slow to 0.9 and the
    // track time stays as given. When music stops after syncing, the clock is reset and the track
    // time goes on from t.
    const struct {
        const char* what;
        float m, t, track_time, synced;
        float scale;  // -1: left alone
        bool follows, reset;
        float track_after, synced_after;
    } cases[] = {
        {"no music: normal speed", -1.0f, 2.0f, 0.0f, 0.0f, -1.0f, false, false, 2.0f, 0.0f},
        {"music gone after syncing", -1.0f, 2.0f, -1.0f, 1.0f, 1.0f, false, true, 2.0f, 1.0f},
        {"music ahead of the tracks", 2.5f, 2.0f, 0.0f, 0.0f, 1.0f, true, false, -1.0f, 1.0f},
        {"already following", 2.0f, 2.0f, -1.0f, 1.0f, 1.0f, true, false, -1.0f, 1.0f},
        {"music behind the tracks", 1.5f, 2.0f, 0.0f, 0.0f, 0.9f, false, false, 0.0f, 1.0f},
        {"music just started", 0.0f, 0.5f, 1.0f, 0.0f, 0.9f, false, false, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Cinematic_tdst_MusicStep s = Cinematic_stMusicStep(c.m, c.t, c.track_time, c.synced);
        EXPECT_FLOAT_EQ(s.f_Scale, c.scale);
        EXPECT_EQ(s.b_ClockFollows, c.follows);
        EXPECT_EQ(s.b_ClockReset, c.reset);
        EXPECT_FLOAT_EQ(s.f_TrackTime, c.track_after);
        EXPECT_FLOAT_EQ(s.f_Synced, c.synced_after);
    }
}

}  // namespace
