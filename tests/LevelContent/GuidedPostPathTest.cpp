// The guided post path over three columns: a right trigger walks the hero
// on, a wrong one restarts the path, triggers during a walk and after the
// end are dropped, the end object's answer places the hero; the restart
// remarks, the loop sound's volume, the dialogue sets and the ropes.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/LevelContent/GuidedPostPath.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Plays a three-column post path in a small built level and checks what it makes the hero, the
// voices, the ropes and the loop sound do. SetUp hangs recorders on the path's watch hooks, and
// Build makes the objects, links them and runs the start tracks. A test then sends messages with
// From, steps frames, and compares the recorded lists, the hero's walk orders and the path's
// variables. Some tests run one track directly instead of sending a message. Build has to come
// first in each test, and reading the walk orders uses them up.
struct Said {
    OBJ_tdst_GameObject* who;
    int32_t bank, line, mode;
    float delay;
    // Delays are compared exactly. That works because the expected ones, such as 0.5, 2 and 20,
    // have exact float values.
    bool operator==(const Said& o) const {
        return who == o.who && bank == o.bank && line == o.line && mode == o.mode && delay == o.delay;
    }
};
// The speaker is left out of the text, so two entries that differ in the speaker alone print the
// same in a failure message.
std::ostream& operator<<(std::ostream& os, const Said& s) {
    return os << s.bank << ":" << s.line << " (" << s.mode << ", " << s.delay << ")";
}
// A function-local list, because the watch hooks get lambdas without captures, which cannot reach
// the fixture. It outlives a test, so SetUp has to clear it.
std::vector<Said>& Lines() {
    static std::vector<Said> l;
    return l;
}
std::vector<std::pair<OBJ_tdst_GameObject*, float>>& Ropes() {
    static std::vector<std::pair<OBJ_tdst_GameObject*, float>> r;
    return r;
}
std::vector<float>& Volumes() {
    static std::vector<float> v;
    return v;
}

struct Walk {
    OBJ_tdst_GameObject* target;
    int32_t parameter;
    bool operator==(const Walk& o) const { return target == o.target && parameter == o.parameter; }
};
std::ostream& operator<<(std::ostream& os, const Walk& w) { return os << "walk (" << w.parameter << ")"; }

// Gives the pointer a track slot holds for a function key, so a test can tell which track runs in
// a slot. A key that resolves to 0 gives nullptr and is not translated as an address.
AI_Function* Fn(uint32_t key) {
    const uint32_t word = AI_ResolveKey(AI_REF_Function, key);
    return word ? static_cast<AI_Function*>(plat::FromEngineAddress(word)) : nullptr;
}

// Restart remarks and dialogue sets are expected in bank R, the calls and their answers in bank C.
// The bank is what separates them in the one recorded list.
constexpr int32_t R = GuidedPostPath_C_RemarkBank;
constexpr int32_t C = GuidedPostPath_C_CallBank;

// Column c stands at x = 10 c: its trigger at y 0, its walk point at 2, its
// place at 4, its post at 6, its rope at 8. Step 0 expects column 0 and
// leads to column 1, step 1 expects column 1 and leads to column 2, step 2
// expects column 2 and ends the path.
class PostPath : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        Lines().clear();
        Ropes().clear();
        Volumes().clear();
        GuidedPostPath_gpfn_VoiceWatch = [](OBJ_tdst_GameObject* o, int32_t bank, int32_t line, int32_t mode,
                                            float delay) { Lines().push_back({o, bank, line, mode, delay}); };
        // Keeps the rope and the first number; the second number is dropped, so no test depends on
        // it.
        GuidedPostPath_gpfn_RopeWatch = [](OBJ_tdst_GameObject* rope, float a, float) {
            Ropes().push_back({rope, a});
        };
        GuidedPostPath_gpfn_VolumeWatch = [](OBJ_tdst_GameObject*, float db) { Volumes().push_back(db); };
    }
    // The hooks and the main actor are global and would carry over into the next test, so they are
    // reset here, before the base class takes down its part.
    void TearDown() override {
        GuidedPostPath_gpfn_VoiceWatch = nullptr;
        GuidedPostPath_gpfn_RopeWatch = nullptr;
        GuidedPostPath_gpfn_VolumeWatch = nullptr;
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        LevelTest::TearDown();
    }
    void Build() {
        scriptmodel::ModelObject hero;
        hero.name = "Hero";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        // He starts away from the columns and the restart places, so a later position of x 10 or
        // -10 shows that the path placed him.
        hero.position = {-20.0f, 0.0f, 0.0f};
        Add(hero);
        const char* rows[5] = {"Trigger", "WalkPoint", "Place", "Post", "Rope"};
        // Column 1, row 3 becomes "Post1" at (10, 6). Cell builds the same names, so its row list
        // must stay in step with this one.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 5; ++r)
                AddPlain(rows[r] + std::to_string(c), {10.0f * float(c), 2.0f * float(r), 0.0f});
        // All seven stand on one spot, so the hero's position alone does not tell the places
        // apart; the target in his walk order does.
        for (const char* n : {"RestartPlace", "RestartTarget", "RestartPlaceEnd", "RestartTargetEnd", "FinalPlace",
                              "DialogueTrigger", "Stranger"})
            AddPlain(n, {-10.0f, -10.0f, 0.0f});
        scriptmodel::ModelObject end;
        end.name = "End";
        end.layout = "RegistryMarker";
        end.position = {40.0f, 0.0f, 0.0f};
        Add(end);
        scriptmodel::ModelObject p;
        p.name = "Path";
        p.layout = "GuidedPostPath";
        // The message track starts in slot 3. The tests look at slot 0 for the walk and at slot 1
        // for the lines being spoken.
        p.tracks[3] = GuidedPostPath_C_Key_trk_Messages;
        p.functions = {GuidedPostPath_C_Key_trk_RestorePoses, GuidedPostPath_C_Key_trk_Init,
                       GuidedPostPath_C_Key_trk_Step,         GuidedPostPath_C_Key_trk_RestartLines,
                       GuidedPostPath_C_Key_trk_FindHero,     GuidedPostPath_C_Key_trk_Dialogue,
                       GuidedPostPath_C_Key_trk_CallAndAnswer, GuidedPostPath_C_Key_trk_PostSound};
        // For each step, mi_Expected names the column whose trigger is right and mi_Target the
        // column that comes next, which gives 0, 1, 2. The -1 at step 2 is the negative entry that
        // ends the path.
        p.values = {"mi_StepCount 2", "mi_Expected[0] 0", "mi_Expected[1] 1", "mi_Expected[2] 2",
                    "mi_Target[0] 1",  "mi_Target[1] 2",   "mi_Target[2] -1", "ms_Restart 0"};
        Add(p);
        Load();
        RunFrames(1);
        hero_ = Object(Tarvo_C_Obj_Hero);
        AI_EvalFunc_AIMainActorSet_C(hero_, 0);
        // The tests read the hero's walk orders and the end object's message from these two boxes,
        // so both are enabled before anything is sent.
        AI_EvalFunc_MSGBoxEnable_C(hero_);
        AI_EvalFunc_MSGBoxEnable_C(N("End"));
        me = N("Path");
        // The columns lie in one flat array, five cells each: row r of column c is at r + 5c, so
        // Post2 is entry 13.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 5; ++r) SetObject(me, "mo_Columns", Cell(r, c), r + 5 * c);
        for (const auto& [var, name] : std::map<std::string, std::string>{
                 {"mo_RestartPlace", "RestartPlace"},       {"mo_RestartTarget", "RestartTarget"},
                 {"mo_RestartPlaceEnd", "RestartPlaceEnd"}, {"mo_RestartTargetEnd", "RestartTargetEnd"},
                 {"mo_FinalPlace", "FinalPlace"},           {"mo_DialogueTrigger", "DialogueTrigger"},
                 {"mo_EndObject", "End"}})
            SetObject(me, var, N(name));
        SetInt(me, "mi_DialogueSet", 99);  // no dialogue unless a test asks
        RunAs(me, GuidedPostPath_trk_Init, 4);
        RunAs(me, GuidedPostPath_trk_FindHero, 4);
        // Written again because the two tracks just run may have changed it. 99 lies past the last
        // dialogue set, so no set matches.
        SetInt(me, "mi_DialogueSet", 99);
    }
    OBJ_tdst_GameObject* N(const std::string& n) { return Object(std::string_view(n)); }
    OBJ_tdst_GameObject* Cell(int row, int column) {
        const char* rows[5] = {"Trigger", "WalkPoint", "Place", "Post", "Rope"};
        return N(rows[row] + std::to_string(column));
    }
    // The sender tells the path which trigger was touched, so a test picks the trigger by picking
    // the sender. Type 110 is the on message, 111 the off message.
    void From(OBJ_tdst_GameObject* sender, int32_t type = 110, int32_t id = 0) {
        AI_Message m{};
        m.pst_Sender = sender;
        m.i_Type = type;
        m.i_Id = id;
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    // The walk orders the hero was given, oldest first.
    std::vector<Walk> Walks() {
        // Takes the newest message first and inserts at the front, which restores the sending
        // order. Messages other than type 2 with id 241 are thrown away. The box is empty
        // afterwards, so some tests call this just to forget earlier orders.
        std::vector<Walk> out;
        while (AI_EvalFunc_MSGCount_C(hero_) > 0) {
            const AI_Message* m = AI_EvalFunc_MSGTakeLast_C(hero_);
            if (m->i_Type == 2 && m->i_Id == 241) out.insert(out.begin(), {m->pst_Object2, m->i_Param});
        }
        return out;
    }
    MATH_tdst_Vector HeroAt() {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(hero_, &p);
        return p;
    }
    void SetHeroFree(int32_t free) { SetInt(hero_, "mi_FreeToAct", free); }
    OBJ_tdst_GameObject* hero_ = nullptr;
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(PostPath, ARightTriggerWalksTheHeroOnToTheNextPost) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Switched off beforehand, so the 1 checked below must come from the step itself.
    SetInt(hero_, "mb_PadInputEnabled", 0);
    From(Cell(0, 0));
    RunFrames(3);
    // First to the trigger's point, then placed at column 1 and walked to
    // its post.
    EXPECT_EQ(Walks(), (std::vector<Walk>{{Cell(1, 0), 2}, {Cell(3, 1), 4}}));
    // Place1 is at (10, 4). The walk order is just a message in this level, so he stays there and
    // does not reach the post at y 6.
    EXPECT_FLOAT_EQ(HeroAt().x, 10.0f);
    EXPECT_FLOAT_EQ(HeroAt().y, 4.0f);
    EXPECT_EQ(GetInt(me, "mi_Step"), 1);
    EXPECT_EQ(GetInt(me, "mi_Walking"), 0);
    EXPECT_EQ(GetInt(hero_, "mb_PadInputEnabled"), 1);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[0], nullptr);
    // The calls: the hero, then three answers of the next calling post.
    OBJ_tdst_GameObject* post = Cell(3, 1);
    // Eight lines are recorded after three frames, so the track hands each delay on with its line
    // and does not wait it out.
    const std::vector<Said> calls{{hero_, C, 0, 3, 2.0f},  {post, C, 1, 0, 1.0f}, {hero_, C, 0, 0, 20.0f},
                                  {post, C, 1, 0, 1.0f},   {hero_, C, 0, 0, 20.0f}, {post, C, 1, 0, 1.0f},
                                  {hero_, C, 0, 0, 20.0f}, {post, C, 1, 0, 1.0f}};
    // Without this check the range below could run past the end of the list. Only the first eight
    // lines are compared, since the track is still in its slot and may say more.
    ASSERT_GE(Lines().size(), calls.size());
    EXPECT_EQ(std::vector<Said>(Lines().begin(), Lines().begin() + long(calls.size())), calls);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[1], Fn(GuidedPostPath_C_Key_trk_CallAndAnswer));
}

TEST_F(PostPath, AWrongTriggerRestartsThePath) {
    ASSERT_NO_FATAL_FAILURE(Build());
    From(Cell(0, 0));
    RunFrames(3);
    Walks();
    From(Cell(0, 2));  // step 1 expects column 1
    RunFrames(3);
    // Even a wrong trigger first sends him to its own walk point, here column 2's. The restart
    // shows in the second order and in the step going back to 0.
    EXPECT_EQ(Walks(), (std::vector<Walk>{{Cell(1, 2), 2}, {N("RestartTarget"), 4}}));
    EXPECT_FLOAT_EQ(HeroAt().x, -10.0f);
    EXPECT_EQ(GetInt(me, "mi_Step"), 0);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[1], Fn(GuidedPostPath_C_Key_trk_RestartLines));
    // Every rope slack again.
    ASSERT_FALSE(Ropes().empty());
    EXPECT_EQ(Ropes().back().second, 0.0f);
}

TEST_F(PostPath, AfterTheLastStepTheRestartTakesHimToTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // With no steps remaining, the wrong trigger (step 1 expects column 1, column 0 sends) leads
    // to the end pair of restart objects, and the step becomes 2 instead of 0.
    SetInt(me, "mi_StepsRemain", 0);
    SetInt(me, "mi_Step", 1);
    From(Cell(0, 0));
    RunFrames(3);
    EXPECT_EQ(Walks(), (std::vector<Walk>{{Cell(1, 0), 2}, {N("RestartTargetEnd"), 4}}));
    EXPECT_EQ(GetInt(me, "mi_Step"), 2);
}

TEST_F(PostPath, TriggersDuringAWalkAndFromStrangersAreDropped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    From(Cell(0, 0));
    RunFrames(2);
    SetHeroFree(0);  // the second walk never ends
    RunFrames(1);
    Walks();
    ASSERT_EQ(GetInt(me, "mi_Walking"), 1);
    // One right and one wrong trigger for step 1: were either heard, the step would go to 2 or
    // back to 0.
    From(Cell(0, 1));
    From(Cell(0, 2));
    RunFrames(3);
    EXPECT_TRUE(Walks().empty());
    EXPECT_EQ(GetInt(me, "mi_Step"), 1);
    // The held walk has to end first, or the stranger's message would be dropped as one sent
    // during a walk and no report would come.
    SetHeroFree(1);
    RunFrames(2);
    // A sender that is no trigger: reported, no walk, the step unchanged.
    From(N("Stranger"));
    RunFrames(3);
    EXPECT_TRUE(Walks().empty());
    EXPECT_EQ(GetInt(me, "mi_Step"), 1);
    EXPECT_EQ(ReportsOf("GuidedPostPath : the sender is no trigger of the path"), 1);
}

TEST_F(PostPath, AfterTheEndOnlyTheEndObjectIsHeardAndItPlacesTheHero) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Each column's trigger is the right one for its step, so the third meets the -1 target and
    // finishes the path. The end object is then told once, with type 110.
    for (int c = 0; c < 3; ++c) {
        From(Cell(0, c));
        RunFrames(3);
    }
    EXPECT_EQ(GetInt(me, "mi_Finished"), 1);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(N("End")), 1);
    EXPECT_EQ(AI_EvalFunc_MSGTakeLast_C(N("End"))->i_Type, 110);
    Walks();
    From(Cell(0, 0));
    RunFrames(3);
    EXPECT_TRUE(Walks().empty());
    From(N("End"));
    RunFrames(1);
    EXPECT_FLOAT_EQ(HeroAt().x, -10.0f);
    EXPECT_FLOAT_EQ(HeroAt().y, -10.0f);
}

TEST_F(PostPath, AColumnOutsideThePathEndsItAsANegativeEntryDoes) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Step 0 now leads to column 17 of a path with three. It is reported and the path finishes,
    // but the step stays 0 because no new column was reached.
    SetInt(me, "mi_Target", 17, 0);
    From(Cell(0, 0));
    RunFrames(3);
    EXPECT_EQ(ReportsOf("GuidedPostPath : a step names a column outside the path"), 1);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 1);
    EXPECT_EQ(GetInt(me, "mi_Step"), 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(N("End")), 1);
}

TEST_F(PostPath, RestartRemarksForTheFirstSevenThenNoneUntilTheCounterWraps) {
    ASSERT_NO_FATAL_FAILURE(Build());
    std::vector<int32_t> remarks;
    for (int i = 0; i < 17; ++i) {
        Lines().clear();
        // The runs follow each other without a frame between them, so the last restart is moved
        // into the past before each one.
        SetFloat(me, "mf_LastRestart", -10.0f);
        RunAs(me, GuidedPostPath_trk_RestartLines, 1);
        int32_t line = -1;
        for (const Said& s : Lines())
            if (s.bank == R) line = s.line;
        remarks.push_back(line);
    }
    EXPECT_EQ(remarks, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1}));
}

TEST_F(PostPath, TheLoopSoundIsHeardOnlyNearTheCallingPost) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(me, "ms_Loop", 77);
    SetInt(me, "mi_LoopEnabled", 1);
    // The calling post of step 0 stands at (0, 6).
    for (const auto& [y, db] : {std::pair{0.9f, -96.0f}, std::pair{1.1f, 0.0f}, std::pair{10.9f, 0.0f},
                                std::pair{11.1f, -96.0f}}) {
        // The post is at y 6, so 1.1 and 10.9 are 4.9 away and heard at 0 dB, while 0.9 and 11.1
        // are 5.1 away and get -96 dB. The limit lies at 5.
        const MATH_tdst_Vector at{0.0f, y, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero_, &at);
        RunAs(me, GuidedPostPath_trk_PostSound, 2);
        ASSERT_FALSE(Volumes().empty());
        EXPECT_EQ(Volumes().back(), db) << y;
    }
    // Not while a restart is pending.
    Volumes().clear();
    SetInt(me, "mi_Step", -1);
    RunAs(me, GuidedPostPath_trk_PostSound, 2);
    EXPECT_TRUE(Volumes().empty());
}

TEST_F(PostPath, TheSevenDialogueSets) {
    ASSERT_NO_FATAL_FAILURE(Build());
    using L = std::tuple<bool, int32_t, int32_t, float>;  // post, line, mode, delay
    // The first line of a set has mode 3 and the later ones 0. The empty eighth entry stands for a
    // number past the last set: nothing is said.
    const std::vector<std::vector<L>> sets = {
        {{0, 7, 3, 2.0f}, {1, 8, 0, 1.0f}, {0, 9, 0, 0.5f}, {1, 10, 0, 10.0f}, {1, 11, 0, 2.0f}, {0, 12, 0, 0.5f},
         {1, 13, 0, 5.0f}},
        {{0, 14, 3, 2.0f}, {1, 10, 0, 5.0f}, {1, 11, 0, 15.0f}, {0, 15, 0, 0.5f}},
        {{0, 14, 3, 2.0f}, {1, 16, 0, 5.0f}, {0, 17, 0, 0.5f}, {0, 7, 0, 0.5f}, {1, 18, 0, 5.0f}},
        {{0, 19, 3, 2.0f}, {1, 20, 0, 0.5f}, {0, 21, 0, 0.5f}},
        {{0, 30, 3, 2.0f}, {0, 22, 0, 2.0f}, {1, 23, 0, 0.5f}, {0, 24, 0, 0.5f}, {1, 25, 0, 5.0f}, {0, 26, 0, 0.5f}},
        {{1, 27, 3, 5.0f}, {0, 22, 0, 5.0f}, {0, 28, 0, 1.0f}, {1, 29, 0, 0.5f}},
        {{0, 14, 3, 2.0f}, {0, 14, 0, 10.0f}},
        {},
    };
    OBJ_tdst_GameObject* post = Cell(3, 0);
    for (size_t set = 0; set < sets.size(); ++set) {
        SCOPED_TRACE(set);
        Lines().clear();
        SetInt(me, "mi_DialogueSet", int32_t(set));
        RunAs(me, GuidedPostPath_trk_Dialogue, 1);
        std::vector<Said> expected;
        for (const auto& [by_post, line, mode, delay] : sets[set])
            expected.push_back({by_post ? post : hero_, R, line, mode, delay});
        EXPECT_EQ(Lines(), expected);
        // Sets 0 to 6 move the number on by one when played; 7 plays nothing and stays 7.
        EXPECT_EQ(GetInt(me, "mi_DialogueSet"), set < 7 ? int32_t(set) + 1 : int32_t(set));
    }
}

TEST_F(PostPath, TheDialogueTriggerPlaysTheSetOfTheStepAndAnOffMakesItTheCurrentOne) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(me, "mi_DialogueSet", 0);
    From(N("DialogueTrigger"));
    RunFrames(1);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[1], Fn(GuidedPostPath_C_Key_trk_Dialogue));
    // The set number moves on when the dialogue track runs, a frame after the trigger put it in
    // slot 1.
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_DialogueSet"), 1);
    // At step 0 the set is now 1: the trigger plays nothing; an off message
    // stops the lines and makes the step's set the next one.
    From(N("DialogueTrigger"));
    RunFrames(1);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[1], Fn(GuidedPostPath_C_Key_trk_CallAndAnswer));
    // The off message comes from an object that is no trigger and still works, so its type decides
    // here, not its sender.
    From(N("Stranger"), 111);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_DialogueSet"), 0);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[1], nullptr);
}

TEST_F(PostPath, RopesArePulledPerStepAndRestoredFromTheStep) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Ropes().clear();
    From(Cell(0, 0));
    RunFrames(3);
    // Step 0: its own column's rope pulled one way, the next column's the other.
    EXPECT_EQ(Ropes(), (std::vector<std::pair<OBJ_tdst_GameObject*, float>>{{Cell(4, 0), 10.0f}, {Cell(4, 1), -10.0f}}));
    From(Cell(0, 1));
    RunFrames(3);
    ASSERT_EQ(GetInt(me, "mi_Step"), 2);
    Ropes().clear();
    // All ropes are slackened first, then the pulls of steps 0 and 1 are replayed. The last value
    // for each rope is 10, 10 and -10, which is how the two walks left them.
    RunAs(me, GuidedPostPath_trk_RestorePoses, 4);
    const std::vector<std::pair<OBJ_tdst_GameObject*, float>> restored = {
        {Cell(4, 0), 0.0f},  {Cell(4, 1), 0.0f},   {Cell(4, 2), 0.0f},
        {Cell(4, 0), 10.0f}, {Cell(4, 1), -10.0f}, {Cell(4, 1), 10.0f}, {Cell(4, 2), -10.0f}};
    EXPECT_EQ(Ropes(), restored);
}

}  // namespace
