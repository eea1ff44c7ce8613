// The spawner: its wave kept to the most alive, the first batch, children
// taken away alive, the kills' events, the saved progress, the progress
// messages and the choice of spawn points out of the camera's view.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Director/DirectorFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Director/SpawnerLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using directortest::DirectorTest;

constexpr uint32_t kCamera = 0xCC000403u;

// The factory record of a key, written or read as the spawner's own script
// would (the factory works on the running instance).
uint32_t g_key = 0;
int32_t g_word = 0;
int32_t WriteRecord() {
    AI_EvalFunc_FACTSelectOrCreate_C(g_key);
    AI_EvalFunc_FACTIntSet_C(g_word);
    return AI_C_CodeCompiledEnd;
}
int32_t ReadRecord() {
    g_word = AI_EvalFunc_FACTSelect_C(g_key) && AI_EvalFunc_FACTFlagTest_C(32) ? AI_EvalFunc_FACTIntGet_C() : -1;
    return AI_C_CodeCompiledEnd;
}

class SpawnerTest : public DirectorTest {
protected:
    // `points`: spawn points, one per template, on a line at y = 10.
    void Make(int templates, int most, int points = 10, int32_t id = 0x0A0B0C01) {
        scriptmodel::ModelObject s;
        s.name = "Spawner";
        s.layout = "Spawner";
        s.position = {0.0f, 8.0f, 0.0f};
        more.push_back(s);
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        h.position = {0.0f, -5.0f, 0.0f};
        more.push_back(h);
        scriptmodel::ModelObject r;
        r.name = "Registry";
        r.layout = "ObjectRegistry";
        r.key = ObjectRegistry_C_ObjectKey;
        more.push_back(r);
        AddPlain("Template", {0.0f, 15.0f, 0.0f});
        AddPlain("Camera", {0.0f, -15.0f, 3.0f}, kCamera);
        for (int i = 0; i < points; ++i) AddPlain("Point" + std::to_string(i), {-9.0f + 2.0f * float(i), 10.0f, 0.0f});
        Build();
        spawner = Object("Spawner");
        hero = Object("Hero");
        SetInt(spawner, "mi_Id", id);
        SetInt(spawner, "mi_MostAlive", most);
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        for (int i = 0; i < templates; ++i) SetObject(spawner, "mak_Templates", Object("Template"), i);
        for (int i = 0; i < points; ++i) SetObject(spawner, "mak_SpawnPoints", Object("Point" + std::to_string(i)), i);
        // The camera looks north, along +y, over the spawn points.
        const MATH_tdst_Vector north{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(Object(kCamera), &north, &up);
        RunAs(spawner, Spawner_trk_Init);
        TakeReports();
    }
    void TearDown() override {
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        DirectorTest::TearDown();
    }
    void Start() {
        RunAs(spawner, Spawner_trk_Start, 0);
        Spawner_fn_Start(spawner);
    }
    // Frames of the world: the spawner's tracks run (its spawning on track 2).
    void Spawn(int frames = 1) { RunFrames(frames); }
    std::vector<OBJ_tdst_GameObject*> Children() const {
        std::vector<OBJ_tdst_GameObject*> out;
        for (int i = 0; i < Spawner_C_Templates; ++i)
            if (OBJ_tdst_GameObject* c = GetObject(spawner, "mak_Children", i)) out.push_back(c);
        return out;
    }
    int Alive() const { return GetInt(spawner, "mi_Alive"); }
    int Fight() const { return GetInt(director, "mi_FightCount"); }
    // Every message waiting in the object's box, taken out.
    static std::vector<AI_Message> TakeAll(OBJ_tdst_GameObject* o) {
        std::vector<AI_Message> all;
        AI_Message m{};
        while (AI_TakeNewestMessage(o, &m)) all.push_back(m);
        return all;
    }
    static std::vector<AI_Message> Of(const std::vector<AI_Message>& all, int32_t type, int32_t id) {
        std::vector<AI_Message> kept;
        for (const AI_Message& x : all)
            if (x.i_Type == type && x.i_Id == id) kept.push_back(x);
        return kept;
    }
    // The messages of the type and id in the box (all of it is taken out).
    static std::vector<AI_Message> Take(OBJ_tdst_GameObject* o, int32_t type, int32_t id) { return Of(TakeAll(o), type, id); }
    static AI_tdpfi_NativeCode Track(OBJ_tdst_GameObject* o, int track) {
        const AI_Instance* ai = AI_pst_GetInstance(o);
        const AI_Function* f = ai ? ai->apst_Tracks[track] : nullptr;
        return f ? f->pfn_NativeCode : nullptr;
    }
    OBJ_tdst_GameObject* spawner = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
};

TEST(SpawnerLayout, TableIsSoundAndTheActivityWordStaysWhereTheEnemiesReadIt) {
    EXPECT_TRUE(AI_LayoutFaults(Spawner_gst_Layout).empty());
    const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(Spawner_gst_Layout, "mi_Activity");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->i_Offset, 0x24);
}

TEST_F(SpawnerTest, TheSetUpCountsTemplatesAndPointsAndMarksTheRules) {
    Make(3, 3, 5);
    EXPECT_EQ(GetInt(spawner, "mi_Total"), 3);
    EXPECT_EQ(GetInt(spawner, "mi_SpawnPointCount"), 5);
    EXPECT_EQ(GetInt(spawner, "mi_AlternateCount"), 0);
    EXPECT_EQ(GetInt(spawner, "mai_Rules", 39) & 0x2000000, 0x2000000);
    // An alternate after an empty place is reported and not counted.
    SetObject(spawner, "mak_Alternates", Object("Point0"), 0);
    SetObject(spawner, "mak_Alternates", Object("Point1"), 2);
    RunAs(spawner, Spawner_trk_Init);
    EXPECT_EQ(GetInt(spawner, "mi_AlternateCount"), 1);
    EXPECT_EQ(TakeReports().size(), 1u);
}

// Start at once: the spawner starts by itself unless a start message (110,
// id 0) already waits for it, whatever else its box holds.
TEST_F(SpawnerTest, StartAtOnceStartsUnlessAStartMessageWaits) {
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> box;  // type, id
        int32_t at_once;
        int running;
    } cases[] = {
        {"empty box", {}, 1, 1},
        {"the start message alone", {{110, 0}}, 1, 0},
        {"the start message behind another", {{7, 3}, {110, 0}}, 1, 0},
        {"another message only", {{7, 3}}, 1, 1},
        {"not at once", {}, 0, 0},
    };
    Make(3, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(spawner, "mi_Running", 0);
        TakeAll(spawner);
        SetInt(spawner, "mi_StartAtOnce", c.at_once);
        for (const auto& [type, id] : c.box) AI_EvalFunc_MSGSendId_C(spawner, type, id);
        RunAs(spawner, Spawner_trk_Start, 0);
        EXPECT_EQ(GetInt(spawner, "mi_Running"), c.running);
    }
}

TEST_F(SpawnerTest, MostAliveThreeOfTenKeepsThreeAliveAndTheFirstBatchComesInOneFrame) {
    Make(10, 3);
    Start();
    EXPECT_EQ(GetInt(spawner, "mi_Running"), 1);
    EXPECT_EQ(Track(spawner, 2), &Spawner_trk_Spawn);
    EXPECT_EQ(Track(spawner, 0), &Spawner_trk_Messages);
    EXPECT_EQ(Fight(), 10) << "the whole wave joins the fight";
    Spawn();
    EXPECT_EQ(Alive(), 3);
    EXPECT_EQ(Children().size(), 3u);
    EXPECT_EQ(GetInt(spawner, "mi_Next"), 3);
    Spawn(30);
    EXPECT_EQ(Alive(), 3) << "no more while three live";
    // Each death lets one more in, a late one, on the next frame.
    for (int k = 0; k < 7; ++k) {
        Spawner_ChildActorKilled(spawner, Children().front());
        EXPECT_EQ(Alive(), 2);
        Spawn();
        EXPECT_EQ(Alive(), 3);
        EXPECT_EQ(GetInt(spawner, "mi_Killed"), k + 1);
        EXPECT_EQ(Fight(), 10 - (k + 1));
    }
    EXPECT_EQ(GetInt(spawner, "mi_Next"), 10);
    EXPECT_EQ(GetInt(spawner, "mi_Running"), 0) << "every template made";
    for (OBJ_tdst_GameObject* c : Children()) Spawner_ChildActorKilled(spawner, c);
    EXPECT_EQ(Fight(), 0);
    EXPECT_EQ(GetInt(director, "mi_MusicEndRequest"), 1) << "the last death asks the music to end";
    EXPECT_EQ(Take(spawner, 111, 0).size(), 1u) << "and stops the spawner";
    int32_t remaining = -1;
    Spawner_fn_iGetRemainingCount(spawner, &remaining);
    EXPECT_EQ(remaining, 0);
}

TEST_F(SpawnerTest, ADelayWaitsUntilNoChildLives) {
    Make(4, 2);
    SetFloat(spawner, "maf_Delays", 2.0f, 2);
    Start();
    Spawn();
    ASSERT_EQ(Alive(), 2);
    Spawner_ChildActorKilled(spawner, Children().front());
    Spawn(300);
    EXPECT_EQ(Alive(), 1) << "template 2 waits while a child lives";
    Spawner_ChildActorKilled(spawner, Children().front());
    Spawn(118);
    EXPECT_EQ(Alive(), 0);
    // 2 s after the last death template 2 comes, and template 3, without a
    // delay, the frame after.
    Spawn(4);
    EXPECT_EQ(Alive(), 2);
}

TEST_F(SpawnerTest, AChildTakenAwayAliveIsMadeAgain) {
    Make(4, 3);
    SetObject(spawner, "mak_Templates", brain_, 1);
    Start();
    Spawn();
    ASSERT_EQ(Alive(), 3);
    OBJ_tdst_GameObject* taken = GetObject(spawner, "mak_Children", 1);
    ASSERT_NE(taken, nullptr);
    aivars::Int(AI_pst_GetInstance(taken), EnemyBrain_mi_Life) = 20;
    Spawner_ChildActorKilled(spawner, taken);
    EXPECT_EQ(GetInt(spawner, "mi_Next"), 2);
    EXPECT_EQ(GetInt(spawner, "mi_Killed"), 0);
    EXPECT_EQ(Fight(), 4) << "the wave still counts it while running";
    // The child of the last number moved into the freed place.
    EXPECT_NE(GetObject(spawner, "mak_Children", 1), nullptr);
    EXPECT_EQ(GetObject(spawner, "mak_Children", 2), nullptr);
    Spawn();
    EXPECT_EQ(Alive(), 3);
    EXPECT_EQ(GetInt(spawner, "mi_Next"), 3);
    // A child it never made is ignored; none at all is reported.
    Spawner_ChildActorKilled(spawner, actors[0]);
    EXPECT_EQ(Alive(), 3);
    TakeReports();
    Spawner_ChildActorKilled(spawner, nullptr);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"ChildActorKilled): Invalid Child Actor"});
}

TEST_F(SpawnerTest, TheTwoThirdsEventFiresOnEveryKillAfterTheThreshold) {
    Make(6, 6);
    SetInt(spawner, "mi_TwoThirdsEvent", 41);
    SetInt(spawner, "mi_EndEvent", 42);
    ObjectRegistry_fn_AddListener(Object(ObjectRegistry_C_ObjectKey), actors[0]);
    Start();
    Spawn();
    ASSERT_EQ(Alive(), 6);
    std::vector<int32_t> events;
    for (int k = 0; k < 6; ++k) {
        Spawner_ChildActorKilled(spawner, Children().front());
        for (const AI_Message& m : Take(actors[0], 2, 352)) events.push_back(m.i_Param);
    }
    // 5 and 6 of 6 are above two thirds; the last is the end instead.
    EXPECT_EQ(events, (std::vector<int32_t>{41, 42}));
    // 6 of 9 is exactly two thirds: not yet; 7 of 9 is above.
    for (const auto& [killed, fired] : {std::pair{5, 0u}, std::pair{6, 1u}}) {
        SetInt(spawner, "mi_Total", 9);
        SetInt(spawner, "mi_Killed", killed);
        SetObject(spawner, "mak_Children", actors[1], 0);
        SetInt(spawner, "mi_Alive", 1);
        Spawner_ChildActorKilled(spawner, actors[1]);
        EXPECT_EQ(Take(actors[0], 2, 352).size(), fired) << killed + 1 << " of 9";
    }
}

TEST_F(SpawnerTest, ASavedProgressMakesOnlyTheTemplatesNotKilled) {
    struct Case {
        uint32_t saved;
        int32_t killed, made;
        size_t reports;
    };
    const Case cases[] = {
        {7u, 7, 3, 0},
        {0x1FFFFFFu, 10, 0, 1},  // a count above the wave is held to it
        {(1u << 30) | 2u, 2, 8, 0},
    };
    int32_t id = 0x0A0B0C10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.saved);
        if (!spawner) Make(10, 10, 10, id);
        g_key = static_cast<uint32_t>(id);
        g_word = static_cast<int32_t>(c.saved);
        RunAs(spawner, WriteRecord);
        SetInt(spawner, "mi_Id", id);
        SetInt(spawner, "mi_Running", 0);
        SetInt(spawner, "mi_Stopped", 0);
        for (int i = 0; i < Spawner_C_Templates; ++i) SetObject(spawner, "mak_Children", nullptr, i);
        SetInt(director, "mi_FightCount", 0);
        RunAs(spawner, Spawner_trk_Init);
        TakeReports();
        Start();
        EXPECT_EQ(GetInt(spawner, "mi_Killed"), c.killed);
        EXPECT_EQ(TakeReports().size(), c.reports);
        EXPECT_EQ(GetInt(spawner, "mi_Stopped"), int32_t((c.saved >> 30) & 1));
        // After a reload they come one a frame.
        Spawn(c.made + 2);
        EXPECT_EQ(Alive(), c.made);
        EXPECT_EQ(Fight(), c.made);
        for (int i = 0; i < c.killed; ++i) EXPECT_EQ(GetObject(spawner, "mak_Children", i), nullptr) << i;
        for (OBJ_tdst_GameObject* child : Children()) AI_EvalFunc_OBJDestroy_C(child);
        SetInt(spawner, "mi_Alive", 0);
        ++id;
    }
}

TEST_F(SpawnerTest, TheSaveKeepsCountsAndFlagsOnly) {
    Make(10, 2);
    Start();
    Spawn();
    Spawner_ChildActorKilled(spawner, Children().front());
    Spawner_fn_SaveState(spawner);
    g_key = 0x0A0B0C01;
    RunAs(spawner, ReadRecord);
    EXPECT_EQ(static_cast<uint32_t>(g_word), (1u << 31) | 1u) << "running, one killed";
    SetInt(spawner, "mi_PathState", 2);
    TakeAll(spawner);
    AI_Message stop{};
    stop.i_Type = 111;
    AI_EvalFunc_MSGSend_C(spawner, &stop);
    RunAs(spawner, Spawner_trk_Messages, 0);
    EXPECT_EQ(GetInt(spawner, "mi_Running"), 0);
    Spawner_fn_SaveState(spawner);
    RunAs(spawner, ReadRecord);
    EXPECT_EQ(static_cast<uint32_t>(g_word), (1u << 30) | (1u << 29) | 1u) << "stopped, path free, one killed";
}

TEST_F(SpawnerTest, AStopMessageGivesTheFightCountBackAndKeepsTheActivityWord) {
    Make(10, 3);
    SetInt(spawner, "mi_SavedActivity", 5);
    Start();
    EXPECT_EQ(GetInt(spawner, "mi_Activity"), 5);
    // With an activity word the first batch too comes one a frame.
    Spawn();
    EXPECT_EQ(Alive(), 1);
    Spawn(2);
    ASSERT_EQ(Alive(), 3);
    ASSERT_EQ(Fight(), 10);
    AI_Message stop{};
    stop.i_Type = 111;
    AI_EvalFunc_MSGSend_C(spawner, &stop);
    RunAs(spawner, Spawner_trk_Messages, 0);
    EXPECT_EQ(GetInt(spawner, "mi_Running"), 0);
    EXPECT_EQ(GetInt(spawner, "mi_Stopped"), 1);
    EXPECT_EQ(GetInt(spawner, "mi_Activity"), 0);
    EXPECT_EQ(GetInt(spawner, "mi_SavedActivity"), 5);
    EXPECT_EQ(Fight(), 3) << "the three alive still fight";
}

TEST_F(SpawnerTest, ProgressGoesToTheParentAndItsLastOneTwoSecondsLate) {
    Make(2, 2);
    SetObject(spawner, "mk_Parent", actors[2]);
    Start();
    Spawn();
    EXPECT_EQ(GetInt(actors[2], "mi_Activity"), 1) << "registered with its parent at its start";
    Take(actors[2], 2, 555);
    Spawner_ChildActorKilled(spawner, Children().front());
    std::vector<AI_Message> now = Take(actors[2], 2, 555);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FLOAT_EQ(now[0].f_Value1, 0.5f);
    EXPECT_EQ(now[0].pst_Sender.get(), spawner);
    Spawner_ChildActorKilled(spawner, Children().front());
    EXPECT_TRUE(Take(actors[2], 2, 555).empty());
    RunFrames(115);
    EXPECT_TRUE(Take(actors[2], 2, 555).empty());
    RunFrames(10);
    now = Take(actors[2], 2, 555);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FLOAT_EQ(now[0].f_Value1, 1.0f);
}

TEST_F(SpawnerTest, APointNearTheHeroGivesWayToTheNearestAlternateOutOfView) {
    Make(1, 1, 1);
    // The entry point stands 2 from the hero.
    const MATH_tdst_Vector close{0.0f, -3.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(Object("Point0"), &close);
    // Alternates: in the camera's view, behind it, behind it but nearer,
    // and behind it but beside the hero.
    const std::vector<MATH_tdst_Vector> at = {{0.0f, 0.0f, 0.0f}, {-8.0f, -19.0f, 0.0f}, {6.0f, -17.0f, 0.0f},
                                              {0.0f, -6.0f, 3.0f}};
    for (size_t k = 0; k < at.size(); ++k) {
        OBJ_tdst_GameObject* a = AI_EvalFunc_OBJCreateCopy_C(Object("Template"), &at[k], nullptr);
        SetObject(spawner, "mak_Alternates", a, int(k));
    }
    RunAs(spawner, Spawner_trk_Init);
    EXPECT_EQ(Spawner_fn_oFindSpawnPoint(spawner, 0), GetObject(spawner, "mak_Alternates", 2));
    // Used just now, it rests 5.5 s; the other one behind the camera serves
    // (a use at time 0 stands for none: the clock moves on first).
    RunFrames(30);
    SetFloat(spawner, "maf_AlternateUse", AI_EvalFunc_TIMEGet_C(), 2);
    EXPECT_EQ(Spawner_fn_oFindSpawnPoint(spawner, 0), GetObject(spawner, "mak_Alternates", 1));
    // With none usable, alternate (template number modulo their count).
    SetFloat(spawner, "maf_AlternateUse", AI_EvalFunc_TIMEGet_C(), 1);
    EXPECT_EQ(Spawner_fn_oFindSpawnPoint(spawner, 5), GetObject(spawner, "mak_Alternates", 1));
    // Far from everyone, the entry point itself.
    const MATH_tdst_Vector far{12.0f, 12.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(Object("Point0"), &far);
    EXPECT_EQ(Spawner_fn_oFindSpawnPoint(spawner, 0), Object("Point0"));
    // No point and no alternates: reported, nothing.
    SetInt(spawner, "mi_AlternateCount", 0);
    TakeReports();
    EXPECT_EQ(Spawner_fn_oFindSpawnPoint(spawner, 3), nullptr);
    EXPECT_EQ(TakeReports().back(), "AI Error: {Spawner} No WP found where to put the actor");
}

TEST_F(SpawnerTest, ACopyComesToItsPointOnTheGroundAndIsToldItsSpawner) {
    Make(1, 1, 1);
    const MATH_tdst_Vector high{3.0f, 10.0f, 4.0f};
    AI_EvalFunc_OBJPosSet_C(Object("Point0"), &high);
    SetObject(spawner, "mak_Templates", brain_, 0);
    SetFloat(spawner, "maf_ChildLife", 25.0f, 0);
    Start();
    Spawn();
    OBJ_tdst_GameObject* child = GetObject(spawner, "mak_Children", 0);
    ASSERT_NE(child, nullptr);
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(child, &p);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f) << "dropped onto the ground";
    const int32_t rules = aivars::Int(AI_pst_GetInstance(child), EnemyBrain_mi_AbilityFlags);
    EXPECT_EQ(rules & 0x2000000, 0x2000000);
    // The first batch of a spawner with no activity is not late.
    EXPECT_EQ(rules & 0xc000, 0);
    const std::vector<AI_Message> all = TakeAll(child);
    const std::vector<AI_Message> placed = Of(all, 2, 550), owner = Of(all, 2, 551), life = Of(all, 2, 556);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].pst_Sender.get(), spawner);
    EXPECT_EQ(placed[0].pst_Object2.get(), Object("Point0"));
    EXPECT_EQ(placed[0].i_Param, 0x0A0B0C01);
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ(owner[0].pst_Object2.get(), spawner);
    ASSERT_EQ(life.size(), 1u);
    EXPECT_FLOAT_EQ(life[0].f_Value1, 25.0f);
}

}  // namespace
