// The projectile thrower (its interval, its pool of five copies made at the
// first launch and reused, the launch message and the aim, the recycling of
// copies at rest, the stops) and the lever relay.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIenablemessages.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ThrownWeapon.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ProjectileThrower.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// A copy's impact time: set once it has struck, so at rest.
float& ImpactTime(OBJ_tdst_GameObject* copy) {
    // The reference is into the copy's own variable, so a test can write to it as well as read it.
    // A value above zero makes the thrower take the copy for one that has struck, and reading 0
    // back shows that the thrower has stopped it.
    return aivars::Float(AI_pst_GetInstance(copy), ThrownWeapon_mf_ImpactTime);
}

// Fixture for the thrower tests. Build leaves the thrower set up but idle unless a value makes it
// start, so most tests send message 110 first, step frames and then read what the copies were sent
// through Launches. The pool and flying tables are read straight from the thrower's variables, and
// the distances and times the tests expect follow from the values given in Build.
class Thrower : public leveltest::LevelTest {
protected:
    // The thrower (2 launches a second, launch distance 6, aim scale 1), its
    // target standing at (2, 3, 0) looking along +x, a template of a thrown
    // weapon (no tracks: its copies keep the launch messages) with a message
    // box.
    void Build(std::vector<std::string> values = {}) {
        AddPlain("Target", {2.0f, 3.0f, 0.0f});
        scriptmodel::ModelObject weapon;
        weapon.name = "Template";
        weapon.layout = "ThrownWeapon";
        weapon.position = {0.0f, -15.0f, 0.0f};
        Add(weapon);
        AddPlain("Origin", {2.0f, -7.0f, 4.0f});
        scriptmodel::ModelObject t;
        t.name = "Thrower";
        t.layout = "ProjectileThrower";
        t.functions = {ProjectileThrower_C_Key_trk_Messages, ProjectileThrower_C_Key_trk_Init,
                       ProjectileThrower_C_Key_trk_Remove, ProjectileThrower_C_Key_trk_Main,
                       ProjectileThrower_C_Key_EnableMessages};
        // The defaults go in front, so a test's own entries follow them in the list. A rate of 2
        // makes the interval 1 / 2 = 0.5 s, which is 30 frames of 1/60 s, and the frame counts in
        // the tests rest on that.
        values.insert(values.begin(), {"mf_Rate 2", "mf_Distance 6", "mf_AimScale 1", "mf_LaunchX 0.25",
                                       "mf_LaunchY 0.75"});
        t.values = std::move(values);
        Add(t);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Thrower"));
        target = Object(std::string_view("Target"));
        const MATH_tdst_Vector x{1, 0, 0}, up{0, 0, 1};
        // The launch point is found from this sight when there is no origin object, so the +x set
        // here is why a copy is later expected at the aim point plus 6 in x.
        AI_EvalFunc_OBJSightBankingSet_C(target, &x, &up);
        OBJ_tdst_GameObject* model = Object(std::string_view("Template"));
        // This has to come before the first launch, because the copies are made from the template
        // then and Launches reads the messages out of the copies' own boxes.
        AI_EvalFunc_MSGBoxEnable_C(model);
        // Template and target are in place before the set-up function runs below, since with
        // mi_StartAtOnce the thrower is already running when that function returns.
        SetObject(me, "mo_Template", model);
        SetObject(me, "mo_Target", target);
        RunAs(me, AI_trk_EnableMessages, 1);
        RunAs(me, ProjectileThrower_trk_Init, 1);
    }
    // Slot 2 holds the main function while the thrower runs and is null while it is idle, so the
    // tests use it to tell the two apart.
    AI_Function* Track(int t) { return InstanceOf(me)->apst_Tracks[t]; }
    // Empty slots are kept as null, so the result has five entries and an index in it is the slot
    // number in the thrower's table.
    std::vector<OBJ_tdst_GameObject*> Table(const char* name) {
        std::vector<OBJ_tdst_GameObject*> out;
        for (int i = 0; i < 5; ++i) out.push_back(GetObject(me, name, i));
        return out;
    }
    int Count(const char* name) {
        int n = 0;
        for (OBJ_tdst_GameObject* o : Table(name)) n += o ? 1 : 0;
        return n;
    }
    // The launch messages the copies got since the last call.
    std::vector<std::pair<OBJ_tdst_GameObject*, AI_Message>> Launches() {
        // Messages are stored by value because the box they come from is emptied straight
        // afterwards. A second call therefore returns only what arrived in between, and calling
        // this just to test for emptiness also uses the messages up.
        std::vector<std::pair<OBJ_tdst_GameObject*, AI_Message>> out;
        // Both tables are searched, as a launch moves the copy from the pool to the flying ones.
        // The set is ordered by address, so the result does not tell in which order different
        // copies were launched.
        std::set<OBJ_tdst_GameObject*> copies;
        for (const char* t : {"mo_Pool", "mo_Flying"})
            for (OBJ_tdst_GameObject* o : Table(t))
                if (o) copies.insert(o);
        for (OBJ_tdst_GameObject* o : copies) {
            for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) out.push_back({o, *AI_EvalFunc_MSGGet_C(o, i)});
            AI_EvalFunc_MSGBoxEmpty_C(o);
        }
        return out;
    }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* target = nullptr;
};

TEST_F(Thrower, ItLaunchesEveryHalfSecondFromAPoolOfFiveMadeAtTheFirstLaunch) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(Track(2), nullptr);
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Running"), 1);
    const double start = Seconds();
    int frames = 0;
    // The limit of 100 frames is well past the 30 expected, so a thrower that never launches ends
    // in a failed check and not in an endless loop. The condition also takes the first launch
    // message, which leaves the boxes empty for the intervals below.
    while (Launches().empty() && frames < 100) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_NEAR(Seconds() - start, 0.5, 0.02) << "one interval after the start";
    EXPECT_EQ(GetInt(me, "mi_Created"), 5);
    EXPECT_EQ(Count("mo_Pool"), 4);
    EXPECT_EQ(Count("mo_Flying"), 1);
    // Every later interval launches one more of the five; none is made.
    for (int k = 2; k <= 5; ++k) {
        // After 29 frames the half second is not yet over, and the 30th completes it. The count
        // starts at k = 2 because one copy is already in flight, so at k = 5 the pool is used up.
        RunFrames(29);
        EXPECT_TRUE(Launches().empty()) << k;
        RunFrames(1);
        EXPECT_EQ(Launches().size(), 1u) << k;
        EXPECT_EQ(Count("mo_Flying"), k);
    }
    EXPECT_EQ(GetInt(me, "mi_Created"), 5);
    // All five in flight, none at rest: no launch.
    RunFrames(60);
    // The 60 frames span two intervals. Both pass without a launch because a copy in flight is not
    // taken back and no sixth one is made.
    EXPECT_TRUE(Launches().empty());
    EXPECT_EQ(Count("mo_Flying"), 5);
    // One comes to rest: it is stopped (its impact cleared), pooled and
    // launched again.
    OBJ_tdst_GameObject* rested = GetObject(me, "mo_Flying", 2);
    ImpactTime(rested) = 3.0f;
    RunFrames(1);
    EXPECT_EQ(ImpactTime(rested), 0.0f);
    EXPECT_EQ(Count("mo_Flying"), 4);
    // The pool was empty, so the rested copy lands in its first slot. Once it is launched the pool
    // is empty again, which is why the next 30 frames can bring only one message.
    EXPECT_EQ(GetObject(me, "mo_Pool", 0), rested);
    RunFrames(30);
    const auto again = Launches();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].first, rested);
    EXPECT_EQ(GetInt(me, "mi_Created"), 5);
}

TEST_F(Thrower, TheLaunchMessageAndTheAim) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    // The two ends of the segment for each quadrant, as offsets from the target at an aim scale of
    // 1. The x values of a pair differ by 0.5, so the division by their difference further down is
    // never by zero.
    const MATH_tdst_Vector pairs[4][2] = {{{-1, 2, 0}, {-1.5f, 3, 0}},
                                          {{1, 2, 0}, {1.5f, 3, 0}},
                                          {{-1, -1, 0}, {-1.5f, -2, 0}},
                                          {{1, -1, 0}, {1.5f, -2, 0}}};
    std::set<int> quadrants;
    // Forty launches make it very unlikely to miss a quadrant: if the four were equally likely,
    // the chance would be about 4 x 0.75^40, or 0.00004.
    for (int n = 0; n < 40; ++n) {
        std::vector<std::pair<OBJ_tdst_GameObject*, AI_Message>> got;
        // The wait of up to 40 frames is longer than one interval of 30 and ends at the first
        // message, so one round sees one launch.
        for (int f = 0; f < 40 && got.empty(); ++f) {
            RunFrames(1);
            got = Launches();
        }
        ASSERT_EQ(got.size(), 1u) << n;
        const auto& [copy, m] = got[0];
        EXPECT_EQ(m.i_Type, 2);
        EXPECT_EQ(m.i_Id, 502);
        EXPECT_EQ(m.i_Param, 3);
        EXPECT_FLOAT_EQ(m.f_Value1, 10.0f);
        EXPECT_FLOAT_EQ(m.f_Value2, 4.5f);
        // These two are the mf_LaunchX and mf_LaunchY given in Build, passed on unchanged.
        EXPECT_FLOAT_EQ(m.st_Vector1.x, 0.25f);
        EXPECT_FLOAT_EQ(m.st_Vector1.y, 0.75f);
        EXPECT_EQ(static_cast<OBJ_tdst_GameObject*>(m.pst_Sender), me);
        // The aim point lies on one quadrant's segment beside the target.
        const MATH_tdst_Vector off{m.st_Vector2.x - 2.0f, m.st_Vector2.y - 3.0f, m.st_Vector2.z};
        int found = -1;
        for (int q = 0; q < 4; ++q) {
            // u is how far along the segment the point lies, judged by x alone, and y must then
            // agree with it. An offset of (1.25, 2.5) gives u = 0.25 / 0.5 = 0.5 in the second
            // pair, where y should be 2 + 0.5 x 1 = 2.5, so that quadrant is found.
            const float u = (off.x - pairs[q][0].x) / (pairs[q][1].x - pairs[q][0].x);
            if (u >= -1e-4f && u <= 1.0001f &&
                std::fabs(off.y - (pairs[q][0].y + u * (pairs[q][1].y - pairs[q][0].y))) < 1e-4f)
                found = q;
        }
        EXPECT_GE(found, 0) << off.x << " " << off.y;
        quadrants.insert(found);
        // Launched 6 along the target's sight from the aim point, 1 higher,
        // facing back at it.
        const MATH_tdst_Vector at = Pos(copy);
        // For an aim point of (3.25, 5.5, 0) the copy is expected at (9.25, 5.5, 1), looking along
        // -x.
        EXPECT_NEAR(at.x, m.st_Vector2.x + 6.0f, 1e-4f);
        EXPECT_NEAR(at.y, m.st_Vector2.y, 1e-4f);
        EXPECT_NEAR(at.z, 1.0f, 1e-4f);
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(copy, &s);
        EXPECT_NEAR(s.x, -1.0f, 1e-4f);
        // Struck, so back to the pool, which then never runs dry.
        ImpactTime(copy) = 1.0f;
    }
    EXPECT_EQ(quadrants.size(), 4u);
}

TEST_F(Thrower, AnOriginObjectGivesTheDirectionAndTheHeight) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The origin is set after the set-up function has run, and the launch still follows it, so the
    // thrower reads it at launch time.
    SetObject(me, "mo_Origin", Object(std::string_view("Origin")));
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    // One frame to take the start message and 30 for the interval.
    RunFrames(31);
    const auto got = Launches();
    ASSERT_EQ(got.size(), 1u);
    const MATH_tdst_Vector at = Pos(got[0].first);
    const MATH_tdst_Vector aim = got[0].second.st_Vector2;
    // The origin lies along -y (with some height) from the target.
    const float d = std::sqrt(10.0f * 10.0f + 4.0f * 4.0f);
    // The way from the target to the origin is (0, -10, 4), about 10.77 long, so 6 along it is
    // about 5.57 in -y. The height is not taken from that line, which would give about 2.23, but
    // is the origin's own 4.
    EXPECT_NEAR(at.x, aim.x, 1e-4f);
    EXPECT_NEAR(at.y, aim.y - 6.0f * 10.0f / d, 1e-4f);
    EXPECT_NEAR(at.z, 4.0f, 1e-4f);
}

TEST_F(Thrower, StopsAndTheFinalStop) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    RunFrames(2);
    AI_EvalFunc_MSGSendId_C(me, 111, 0);
    RunFrames(2);
    EXPECT_EQ(GetInt(me, "mi_Running"), 0);
    EXPECT_EQ(Track(2), nullptr);
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    RunFrames(2);
    EXPECT_EQ(GetInt(me, "mi_Running"), 1) << "a plain stop may be undone";
    AI_EvalFunc_MSGSendId_C(me, 104, 0);
    RunFrames(2);
    EXPECT_EQ(Track(2), nullptr);
    // A 104 while idle blocks every later start too.
    AI_EvalFunc_MSGSendId_C(me, 104, 0);
    RunFrames(1);
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    // Longer than one interval, so a start that got through would show up as a launch.
    RunFrames(40);
    EXPECT_EQ(GetInt(me, "mi_FinalStop"), 1);
    EXPECT_EQ(GetInt(me, "mi_Running"), 0);
    EXPECT_EQ(Track(2), nullptr);
    EXPECT_TRUE(Launches().empty());
}

TEST_F(Thrower, AStartAtSetUpLaunchesUpToOneAndAHalfSecondsEarly) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_StartAtOnce 1"}));
    EXPECT_EQ(GetInt(me, "mi_Running"), 1);
    EXPECT_NE(Track(2), nullptr);
    // No frame has run since the set-up, so this is the time the set-up saw. With an interval of
    // 0.5 s, a last launch dated 0.2 s back leaves 0.3 s to wait, and one dated more than 0.5 s
    // back is due straight away.
    const float now = AI_EvalFunc_TIMEGet_C();
    EXPECT_LE(GetFloat(me, "mf_LastLaunch"), now);
    EXPECT_GE(GetFloat(me, "mf_LastLaunch"), now - 1.5f);
}

TEST_F(Thrower, TheRemovalDestroysEveryCopy) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    RunFrames(32);
    // References are kept, not pointers, because they can still be looked up once the objects are
    // gone. After 32 frames the first launch has made all five copies, one flying and four in the
    // pool.
    std::vector<uint32_t> made;
    for (const char* t : {"mo_Pool", "mo_Flying"})
        for (int i = 0; i < 5; ++i)
            if (GetReference(me, t, i)) made.push_back(GetReference(me, t, i));
    ASSERT_EQ(made.size(), 5u);
    AI_EvalFunc_MSGSendId_C(me, 7, 5);
    RunFrames(1);
    for (uint32_t r : made) EXPECT_EQ(AI_pst_LiveObject(r), nullptr);
    EXPECT_EQ(Count("mo_Pool") + Count("mo_Flying"), 0);
    // The removal empties both tables but does not set the number of copies made back to zero.
    EXPECT_EQ(GetInt(me, "mi_Created"), 5);
}

// ------------------------------------------------------------------ lever relay
class Relay : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        for (const char* n : {"S0", "S1", "T0", "T1", "Other"}) AddPlain(n, {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject r;
        r.name = "Relay";
        r.layout = "LeverRelay";
        r.tracks[0] = LeverRelay_C_Key_trk_Messages;
        r.functions = {LeverRelay_C_Key_EnableMessages};
        Add(r);
        Load();
        RunFrames(1);
        me = O("Relay");
        for (const char* n : {"T0", "T1"}) AI_EvalFunc_MSGBoxEnable_C(O(n));
        // Sources and targets are paired by number: what S0 sends can reach only T0, and what S1
        // sends only T1.
        SetObject(me, "mo_Source0", O("S0"));
        SetObject(me, "mo_Source1", O("S1"));
        SetObject(me, "mo_Target0", O("T0"));
        SetObject(me, "mo_Target1", O("T1"));
        RunAs(me, AI_trk_EnableMessages, 1);
    }
    OBJ_tdst_GameObject* O(const char* n) { return Object(std::string_view(n)); }
    std::vector<std::string> Got(const char* n) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(O(n)); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(O(n), i);
            // A question mark is added when the sender is not the relay, so comparing with a plain
            // "110" checks the sender as well as the type.
            out.push_back(std::to_string(m->i_Type) + (m->pst_Sender == me ? "" : "?"));
        }
        AI_EvalFunc_MSGBoxEmpty_C(O(n));
        return out;
    }
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(Relay, LeverMovesTurnOnAndTheLimitTurnsOffThePairedTarget) {
    // Ids 239 and 240 become a 110 and id 207 becomes a 111, so S1 sending 207 gives T1 a 111 and
    // T0 nothing. A sender that is no source, or another id such as 250, is passed over.
    const struct {
        const char* sender;
        int32_t id;
        std::vector<std::string> t0, t1;
    } cases[] = {
        {"S0", 239, {"110"}, {}}, {"S1", 240, {}, {"110"}}, {"S1", 207, {}, {"111"}},
        {"S0", 207, {"111"}, {}}, {"Other", 239, {}, {}},   {"S0", 250, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sender) + " " + std::to_string(c.id));
        AI_Message m = LevelObj_Message(2, c.id, O(c.sender));
        AI_EvalFunc_MSGSend_C(me, &m);
        RunFrames(1);
        EXPECT_EQ(Got("T0"), c.t0);
        EXPECT_EQ(Got("T1"), c.t1);
    }
}

}  // namespace
