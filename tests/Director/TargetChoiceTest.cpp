// The director's target choice for enemies: mode 1 over the two ring
// targets with every flag, mode 2 over the enemy list, the choice between
// two candidates, the companion's engagement, the teleport attack's gate
// and the aim points the choice casts its rays between.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "Director/DirectorFixture.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Director/ActorDirectorTargetChoice.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

using directortest::DirectorTest;

// The companion's model as the dispatch knows it by key: only her life and
// her aim object, at their places in her variables.
const AI_tdst_LayoutVar kCompanionVars[] = {
    {"mi_Life", 0xfc, AI_LayoutType::Int},
    {"mo_AimObject", 0x744, AI_LayoutType::Object},
};
// The block ends at 0x748, right after the 4-byte object word at 0x744, so both variables lie
// inside it.
const AI_tdst_ModelLayout kCompanionLayout = {"CompanionProbe", 0x3300068eu, 0x748, kCompanionVars};
// A null pointer ends the list.
const AI_tdst_ModelLayout* const kLayouts[] = {&kCompanionLayout, nullptr};

// The case tables name the expected target with these, and Of turns the name into the object,
// kNone into null.
enum Who { kNone, kHero, kCompanion };

// The hero stands at the origin and the companion at x 10. Each is both a main actor and one of
// the director's two targets, the hero at index 0 and the companion at index 1. The digit at the
// end of variables such as mf_EngagedTime1 and the second argument of SetHolder are that same
// index.
class TargetChoice : public DirectorTest {
protected:
    void SetUp() override {
        // Set before the base SetUp and cleared after the base TearDown, so the base class runs
        // both with the companion's layout known.
        AI_gppst_TestModelLayouts = kLayouts;
        DirectorTest::SetUp();
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        h.position = {0.0f, 0.0f, 0.0f};
        more.push_back(h);
        scriptmodel::ModelObject c;
        c.name = "Companion";
        c.layout = "CompanionProbe";
        c.position = {10.0f, 0.0f, 0.0f};
        more.push_back(c);
        // The aim objects of the enemy and the companion, at chest height.
        for (const auto& [name, x, y] : {std::tuple{"Eye", 2.0f, -1.0f}, std::tuple{"Head", 10.0f, 0.0f}}) {
            scriptmodel::ModelObject a;
            a.name = name;
            a.layout = "Spawner";
            a.position = {x, y, 1.2f};
            more.push_back(a);
        }
        Build();
        hero = Object("Hero");
        companion = Object("Companion");
        // The aim object of the enemy is its mo_ShardAnchor, that of the companion her
        // mo_AimObject. Both references can be set only after Build, when the objects exist.
        SetObject(brain_, "mo_ShardAnchor", Object("Eye"));
        SetObject(companion, "mo_AimObject", Object("Head"));
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        AI_EvalFunc_AIMainActorSet_C(companion, 1);
        RunFrames(1);
        // The order of the two calls fixes the indices that the tests rely on. With the companion
        // added first, the variables ending in 0 would be hers and most expectations would swap.
        int32_t index = -1;
        MatrixLayout_AddActor(director, &index, hero);
        ASSERT_EQ(index, 0);
        MatrixLayout_AddActor(director, &index, companion);
        ASSERT_EQ(index, 1);
        // The second argument holds the bits to set, the third the bits to clear. Without 0x40000
        // a target counts as inactive and the choice passes it over, which a case of the mode 1
        // test shows by clearing the bit.
        for (OBJ_tdst_GameObject* o : {hero, companion}) AI_EvalFunc_OBJStatusFlagsSet_C(o, 0x40000, 0);
        for (OBJ_tdst_GameObject* a : actors) AI_EvalFunc_OBJStatusFlagsSet_C(a, 0x40000, 0);
        // Drops what the set-up itself reported, so that a test which reads the reports finds its
        // own alone.
        TakeReports();
    }
    void TearDown() override {
        DirectorTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // The point and the vector come by value so that a test can pass literals, while the
    // director's function takes addresses. The defaults suit tests that don't look at the angle or
    // the height. The band from low to high, -1 to 1, is what flag 0x1000 holds a target's height
    // against: the companion moved to z 3 falls outside it.
    OBJ_tdst_GameObject* Select(int32_t mode, MATH_tdst_Vector point, MATH_tdst_Vector vector, int32_t flags,
                                float angle = 3.2f, float low = -1.0f, float high = 1.0f) {
        // Starting from the hero, a null result proves that the function wrote its answer.
        OBJ_tdst_GameObject* out = hero;  // overwritten
        fn_oSelectAttackTarget(director, &out, mode, brain_, &point, &vector, angle, low, high, flags);
        return out;
    }
    OBJ_tdst_GameObject* Of(Who w) const { return w == kHero ? hero : w == kCompanion ? companion : nullptr; }
    void Move(OBJ_tdst_GameObject* o, MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(o, &p); }
    float Now() const { return AI_EvalFunc_TIMEGet_C(); }

    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* companion = nullptr;
};

// Each case starts from the same plain state, changes what its setup says and asks once. A target
// has to pass the test of each flag given, and 0x20 or 0x40 then picks by distance among those
// left. With neither, the later entry replaces the earlier one, so flags 0 gives the companion at
// index 1.
TEST_F(TargetChoice, ModeOneKeepsTheTargetsThatPassEveryFlaggedTest) {
    // The point is 4 from the hero (at the origin) and 6 from the companion
    // (at x 10), or 5 from both.
    const MATH_tdst_Vector point{4.0f, 0.0f, 0.0f};
    // The tie shows that an equal distance replaces the earlier pick, for the nearest as well as
    // for the farthest, so the second target wins both times.
    const MATH_tdst_Vector middle{5.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector ahead{1.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        // 0x200 drops the hero outright and also holds the companion to her countdown, and 0x400
        // does the same with the two exchanged. That is why one running countdown leaves nobody.
        // The distance flag added to a case makes the dropped target the one that would otherwise
        // win.
        int32_t flags;
        // Runs just before the choice, so ages taken from Now() are exact at the moment of asking.
        // What it changes must be put back at the end of the loop body.
        std::function<void()> setup;
        Who expected;
        MATH_tdst_Vector at;
        // Flag 1 reads the length of this vector as a reach. At length 5 the hero, 4 away, passes
        // and the companion, 6 away, fails; at 6.5 both pass and 0x40 takes her. The vector points
        // along y, away from both, so its direction plays no part there. The two vectors for flag
        // 4 are both at right angles to the x axis on which the targets stand, and differ in their
        // tilt alone.
        MATH_tdst_Vector vector;
    };
    auto none = [] {};
    // With 0x2 | 0x40 the answer is null although the wall leaves the hero in view: the nearer
    // target isn't given in place of the hidden farthest one.
    const Case cases[] = {
        {"no flag: the last accepted", 0, none, kCompanion, point, ahead},
        {"0x20: the nearest", 0x20, none, kHero, point, ahead},
        {"0x40: the farthest", 0x40, none, kCompanion, point, ahead},
        {"0x20 at equal distances: the second", 0x20, none, kCompanion, middle, ahead},
        {"0x40 at equal distances: the second", 0x40, none, kCompanion, middle, ahead},
        {"0x200 turns the hero away", 0x200 | 0x20, none, kCompanion, point, ahead},
        {"0x200 and the companion's countdown runs", 0x200,
         [this] { SetFloat(director, "mf_Countdown1", 2.0f); }, kNone, point, ahead},
        {"0x400 turns the companion away", 0x400 | 0x40, none, kHero, point, ahead},
        {"0x400 and the hero's countdown runs", 0x400,
         [this] { SetFloat(director, "mf_Countdown0", 0.5f); }, kNone, point, ahead},
        {"a countdown without 0x200 or 0x400 turns nobody away", 0x40,
         [this] { SetFloat(director, "mf_Countdown1", 2.0f); }, kCompanion, point, ahead},
        {"the companion engaged 29 s ago", 0,
         [this] { SetFloat(director, "mf_EngagedTime1", Now() - 29.0f); }, kHero, point, ahead},
        {"the companion engaged 31 s ago", 0,
         [this] { SetFloat(director, "mf_EngagedTime1", Now() - 31.0f); }, kCompanion, point,
         ahead},
        {"0x800: the hero on a cell of both cost bits", 0x800 | 0x20,
         [this] { SetInt(director, "mi_TargetCellValue0", 0x18); }, kCompanion, point, ahead},
        {"0x800: the hero on a cell of exactly 0x10", 0x800 | 0x20,
         [this] { SetInt(director, "mi_TargetCellValue0", 0x10); }, kCompanion, point, ahead},
        {"0x800: a cell of 0x08 or 0x30 is no bar", 0x800 | 0x20,
         [this] {
             // 0x08 lacks the 0x10 bit, and 0x30 has it together with a bit other than 0x08, so
             // neither holds both cost bits nor equals 0x10. Both targets stay in, and 0x20 gives
             // the hero at 4 against 6.
             SetInt(director, "mi_TargetCellValue0", 0x08);
             SetInt(director, "mi_TargetCellValue1", 0x30);
         },
         kHero, point, ahead},
        {"0x2000: the hero on a cell with the wall bit", 0x2000 | 0x20,
         [this] { SetInt(director, "mi_TargetCellValue0", 0x21); }, kCompanion, point, ahead},
        {"0x1000: the companion above the band", 0x1000 | 0x40,
         [this] { Move(companion, {10.0f, 0.0f, 3.0f}); }, kHero, point, ahead},
        {"0x100: the hero's ring taken", 0x100 | 0x20,
         [this] {
             // With two slots per ring, two holders fill the hero's. The next case runs with four
             // slots, and there a single holder in slot 3 is already enough to turn the companion
             // away.
             SetInt(director, "mi_SlotsPerRing", 2);
             SetHolder(0, 0, actors[0]);
             SetHolder(1, 0, actors[1]);
         },
         kCompanion, point, ahead},
        {"0x100: the companion's ring taken by one", 0x100 | 0x40,
         [this] { SetHolder(3, 1, actors[2]); }, kHero, point, ahead},
        {"flag 1: the companion beyond the vector's length", 0x1 | 0x40, none, kHero, point, {0.0f, 5.0f, 0.0f}},
        {"flag 1: both within it", 0x1 | 0x40, none, kCompanion, point, {0.0f, 6.5f, 0.0f}},
        {"flag 4: a steep vector is outside the angle", 0x4, none, kNone, point, {0.0f, 0.0f, 1.0f}},
        {"flag 4: a level vector is inside it", 0x4 | 0x20, none, kHero, point, {0.0f, -1.0f, 0.0f}},
        {"flag 8: the companion's life 0", 0x8, [this] { SetInt(companion, "mi_Life", 0); }, kHero, point, ahead},
        {"flag 8: both lives 0", 0x8,
         [this] {
             // Flag 8 asks for a target with life left and 0x10 for one without. In the case with
             // both flags the companion is dead and the hero alive: 0x10 would give her, so the
             // hero shows that 8 wins.
             SetInt(companion, "mi_Life", 0);
             SetInt(hero, "mi_Life", 0);
         },
         kNone, point, ahead},
        {"flag 0x10: the hero's life 0", 0x10, [this] { SetInt(hero, "mi_Life", 0); }, kHero, point, ahead},
        {"flag 0x10: both alive", 0x10, none, kNone, point, ahead},
        {"flags 8 and 0x10: 8 alone counts", 0x8 | 0x10, [this] { SetInt(companion, "mi_Life", 0); }, kHero, point,
         ahead},
        // The fixture's wall stands at x 5 to 6, between the asker's aim
        // point (the brain at x 2) and the companion, not the hero.
        {"0x80: only the companion is behind the wall", 0x80, none, kCompanion, point, ahead},
        {"flag 2: the wall hides the companion", 0x2 | 0x40, none, kNone, point, ahead},
        {"an inactive companion is never tested", 0x40,
         [this] { AI_EvalFunc_OBJStatusFlagsSet_C(companion, 0, 0x40000); }, kHero, point, ahead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        // 0.5 replaces the wide default angle, since the steep vector of the flag 4 case has to
        // fall outside it.
        EXPECT_EQ(Select(1, c.at, c.vector, c.flags, 0.5f), Of(c.expected));
        // Back to the plain state for the next case.
        for (const char* n : {"mf_Countdown0", "mf_Countdown1", "mf_EngagedTime0", "mf_EngagedTime1"})
            SetFloat(director, n, 0.0f);
        // Left in place, a cell word, countdown or holder from one case would turn targets away in
        // the next and hide what its own flag does.
        SetInt(director, "mi_TargetCellValue0", 0);
        SetInt(director, "mi_TargetCellValue1", 0);
        SetInt(director, "mi_SlotsPerRing", 4);
        // Clears five slots for both targets, which covers slots 0, 1 and 3 used above.
        for (int s = 0; s < 5; ++s)
            for (int t = 0; t < 2; ++t) SetHolder(s, t, nullptr);
        Move(companion, {10.0f, 0.0f, 0.0f});
        AI_EvalFunc_OBJStatusFlagsSet_C(companion, 0x40000, 0);
        SetInt(hero, "mi_Life", 5);
        SetInt(companion, "mi_Life", 5);
    }
}

// The point lies on the companion herself, so 0x20 would pick her at once if her engagement didn't
// bar her. The first frame that gives her therefore marks the end of the bar.
TEST_F(TargetChoice, TheCompanionIsNeverChosenWithin30SecondsOfHerEngagement) {
    SetFloat(director, "mf_EngagedTime1", Now());
    OBJ_tdst_GameObject* chosen = nullptr;
    int frames = 0;
    // 2400 frames are 40 s, well past the expected 1800. If she were never chosen the loop would
    // still end, with the hero in chosen, and both checks below would fail.
    for (; frames < 40 * 60; ++frames) {
        chosen = Select(1, {10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0x20);
        if (chosen == companion) break;
        ASSERT_EQ(chosen, hero);
        RunFrames(1);
    }
    EXPECT_EQ(chosen, companion);
    // At 60 frames a second 1800 frames make 30 s, and the margin is two frames either way.
    EXPECT_NEAR(frames / 60.0, 30.0, 2.0 / 60.0);
}

TEST_F(TargetChoice, ModeTwoGivesTheListedEnemyNearestThePointPlusTheVectorAndOtherModesNone) {
    EXPECT_EQ(Select(2, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 0), nullptr) << "no enemy listed";
    int32_t added = 0;
    ActorDirector_fn_bAddActor(director, &added, 1, actors[0]);  // at (1, 1)
    ActorDirector_fn_bAddActor(director, &added, 1, actors[3]);  // at (4, 1)
    // The goal is (1, 1): the first enemy stands on it and the other is 3 away.
    EXPECT_EQ(Select(2, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 0), actors[0]);
    // The goal is (4.5, 1), 3.5 from the first enemy and 0.5 from the other. The point alone, at
    // the origin, would have given the first, so the vector does count.
    EXPECT_EQ(Select(2, {0.0f, 0.0f, 0.0f}, {4.5f, 1.0f, 0.0f}, 0), actors[3]);
    EXPECT_EQ(Select(2, {5.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0), actors[3]);
    // In mode 1 the same point and vector with no flags give the companion, so the null comes from
    // the mode.
    EXPECT_EQ(Select(0, {4.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0), nullptr);
    EXPECT_EQ(Select(3, {4.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0), nullptr);
}

// The limit here lies between 24 and 26 s, while the mode 1 choice keeps her out for 30. Between
// the two she no longer counts as engaged but still isn't chosen.
TEST_F(TargetChoice, TheCompanionIsEngagedWhileCrowdedOrFor25SecondsAfterHerEngagement) {
    struct Case {
        const char* what;
        OBJ_tdst_GameObject* who;
        float engaged_ago;  // < 0: never
        bool holder_near;
        int32_t expected;
    };
    const Case cases[] = {
        {"never engaged, nobody near", companion, -1.0f, false, 0},
        {"engaged 24 s ago", companion, 24.0f, false, 1},
        {"engaged 26 s ago", companion, 26.0f, false, 0},
        {"a holder within 4", companion, -1.0f, true, 1},
        {"the hero is no companion", hero, 1.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* who = c.who;
        // The target's index, which selects both the stamp and the ring that the case fills.
        const int t = who == hero ? 0 : 1;
        // A stamp of 0 means never engaged, not engaged at time 0.
        SetFloat(director, t ? "mf_EngagedTime1" : "mf_EngagedTime0", c.engaged_ago < 0.0f ? 0.0f : Now() - c.engaged_ago);
        // The enemy holds a slot in each case and only its place changes, so the distance decides.
        // At (8, 2) it is about 2.8 from the companion, inside the limit of 4; at (5, 15) it is
        // about 15.8 away.
        Move(actors[4], c.holder_near ? MATH_tdst_Vector{who == hero ? 1.0f : 8.0f, 2.0f, 0.0f}
                                      : MATH_tdst_Vector{5.0f, 15.0f, 0.0f});
        SetHolder(2, t, actors[4]);
        int32_t out = -1;
        ActorDirector_fn_bIsCompanionEngaged(director, &out, who);
        EXPECT_EQ(out, c.expected);
        // The last case fills the other target's ring, so a holder left here would stay in the
        // companion's.
        SetHolder(2, t, nullptr);
    }
}

TEST_F(TargetChoice, OfTwoCandidatesTheSetOneTheOneNotAnEngagedCompanionElseTheHeroUnlessCrowded) {
    auto choose = [&](OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
        // The director is not an expected answer in any check, so a result that was not written
        // would show.
        OBJ_tdst_GameObject* out = director;
        ActorDirector_fn_oChooseTarget(director, &out, a, b);
        return out;
    };
    EXPECT_EQ(choose(nullptr, nullptr), nullptr);
    EXPECT_EQ(choose(actors[1], nullptr), actors[1]);
    EXPECT_EQ(choose(nullptr, actors[2]), actors[2]);
    // Neither an engaged companion: the hero, whatever the candidates.
    EXPECT_EQ(choose(actors[1], actors[2]), hero);
    // The companion as a candidate wins nothing by herself: not engaged, she leads to the same
    // answer as two enemies.
    EXPECT_EQ(choose(companion, actors[2]), hero);
    // An engaged companion gives way to the other candidate.
    SetFloat(director, "mf_EngagedTime1", Now() - 3.0f);
    // 3 s is well inside the 25 s of engagement.
    EXPECT_EQ(choose(companion, actors[2]), actors[2]);
    EXPECT_EQ(choose(actors[1], companion), actors[1]);
    SetFloat(director, "mf_EngagedTime1", 0.0f);
    // Three holders near the hero and none near her: the companion.
    for (int i = 0; i < 3; ++i) {
        // The three stand at (1, -1), (1, 0) and (1, 1), at most about 1.4 from the hero and some
        // 9 from the companion.
        Move(actors[i], {1.0f, float(i) - 1.0f, 0.0f});
        SetHolder(i, 0, actors[i]);
    }
    EXPECT_EQ(choose(actors[3], actors[4]), companion);
    // Two of them are not a crowd.
    SetHolder(2, 0, nullptr);
    // The third enemy still stands beside the hero but holds no slot now, so the crowd is counted
    // by holders and not by who is near.
    EXPECT_EQ(choose(actors[3], actors[4]), hero);
}

TEST_F(TargetChoice, ThePartnerOfAProtagonistIsTheOtherOne) {
    // The director, a plain enemy and null are no protagonists, and each gets null instead of the
    // value set beforehand.
    const struct {
        OBJ_tdst_GameObject* actor;
        OBJ_tdst_GameObject* partner;
    } cases[] = {{hero, companion}, {companion, hero}, {actors[1], nullptr}, {director, nullptr}, {nullptr, nullptr}};
    for (const auto& c : cases) {
        OBJ_tdst_GameObject* out = actors[0];  // overwritten
        ActorDirector_fn_oGetPartner(director, &out, c.actor);
        EXPECT_EQ(out, c.partner);
    }
    // Without a companion the hero has no partner.
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    OBJ_tdst_GameObject* out = actors[0];
    ActorDirector_fn_oGetPartner(director, &out, hero);
    EXPECT_EQ(out, nullptr);
    ActorDirector_fn_oGetPartner(director, &out, companion);
    EXPECT_EQ(out, nullptr) << "no longer a protagonist";
}

// The ground is checked first with stamps that allow the attack, then a ground report is added by
// hand and the stamps vary. No frame runs after that, so the report and the time in now hold for
// all the cases.
TEST_F(TargetChoice, TheTeleportAttackWaitsForTheHerosGroundTheStampsAndTheRing) {
    auto may = [&](OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* excluded = nullptr) {
        int32_t out = -1;
        ActorDirector_fn_bMayTeleportAttack(director, &out, actor, excluded);
        return out;
    };
    // Everything else allows it; off the ground, nothing does.
    SetFloat(director, "mf_FirstAttackTime", Now() - 20.0f);
    SetFloat(director, "mf_CombatStamp2", Now() - 20.0f);
    EXPECT_EQ(may(hero), 0);
    // The hero on the ground, as this frame's collision step reports it.
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->pst_Reports, nullptr);
    ASSERT_LT(world->ul_NbReports, COL_C_NbReports);
    // The check before it keeps the index inside the report array, and the count has to grow with
    // the entry for the report to be seen.
    COL_tdst_Report& ground = world->pst_Reports[world->ul_NbReports++];
    ground = COL_tdst_Report{};
    ground.pst_A = hero;
    ground.ul_Flags = COL_C_Report_Ground | COL_C_Report_Face;
    // Confirms that the hand-made report reads as ground. Otherwise each 0 below could come from
    // the ground test and prove nothing.
    ASSERT_NE(AI_EvalFunc_COLReportTest_C(hero, 64), 0);
    const float now = Now();
    struct Case {
        const char* what;
        // The first age must be past a limit between 14 and 16 s whoever is near. With nobody
        // near, the first attack must be set and past a limit in the same range, and the other two
        // ages don't matter. With a holder near, the fight must be older than a limit between 9
        // and 11 s and the last attack more recent than one between 14 and 16 s, and then the
        // first attack may be unset.
        float stamp2_ago, first_attack_ago, stamp_ago, last_counted_ago;  // first < 0: unset
        bool holder_near;
        int32_t expected;
    };
    const Case cases[] = {
        {"stamped 14 s ago", 14.0f, 20.0f, 20.0f, 1.0f, false, 0},
        {"nobody near, first attack 16 s ago", 16.0f, 16.0f, 0.0f, 30.0f, false, 1},
        {"nobody near, first attack 14 s ago", 16.0f, 14.0f, 20.0f, 1.0f, false, 0},
        {"nobody near, no first attack", 16.0f, -1.0f, 20.0f, 1.0f, false, 0},
        {"a holder near, fight 11 s old, an attack 14 s ago", 16.0f, -1.0f, 11.0f, 14.0f, true, 1},
        {"a holder near, fight 9 s old", 16.0f, 20.0f, 9.0f, 1.0f, true, 0},
        {"a holder near, the last attack 16 s ago", 16.0f, 20.0f, 11.0f, 16.0f, true, 0},
    };
    // The enemy stays 2 from the hero in all the cases, so holding a slot is what makes it count
    // as near.
    Move(actors[0], {2.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFloat(director, "mf_CombatStamp2", now - c.stamp2_ago);
        SetFloat(director, "mf_FirstAttackTime", c.first_attack_ago < 0.0f ? 0.0f : now - c.first_attack_ago);
        SetFloat(director, "mf_CombatStamp", now - c.stamp_ago);
        SetFloat(director, "mf_LastCountedAttack", now - c.last_counted_ago);
        SetHolder(0, 0, c.holder_near ? actors[0] : nullptr);
        EXPECT_EQ(may(hero), c.expected);
        if (c.holder_near) {
            // The holder excluded is as good as none.
            const Case& far = cases[1];
            // These stamps split the two paths. With the holder excluded, the first attack 16 s
            // ago allows the attack; with the holder counted, the last attack 30 s ago is too old
            // and forbids it.
            SetFloat(director, "mf_FirstAttackTime", now - far.first_attack_ago);
            SetFloat(director, "mf_LastCountedAttack", now - far.last_counted_ago);
            EXPECT_EQ(may(hero, actors[0]), 1);
            EXPECT_EQ(may(hero), 0);
        }
        EXPECT_EQ(may(companion), 0) << "only the hero is struck by teleport";
    }
}

TEST_F(TargetChoice, AimPointsAndPrioritiesFollowTheActorsModel) {
    // Undoes the aim objects that SetUp gave, so each model is first seen without one.
    SetObject(brain_, "mo_ShardAnchor", nullptr);
    SetObject(companion, "mo_AimObject", nullptr);
    MATH_tdst_Vector aim{-1.0f, -1.0f, -1.0f};
    // The enemy without an aim object aims at itself; with one, at it.
    ActorDirector_fn_vGetActorAimPosition(director, &aim, brain_);
    EXPECT_FLOAT_EQ(aim.x, 2.0f);
    EXPECT_FLOAT_EQ(aim.y, -1.0f);
    SetObject(brain_, "mo_ShardAnchor", actors[3]);
    ActorDirector_fn_vGetActorAimPosition(director, &aim, brain_);
    EXPECT_FLOAT_EQ(aim.x, 4.0f);
    EXPECT_FLOAT_EQ(aim.y, 1.0f);
    // The companion without an aim object: the zero vector.
    ActorDirector_fn_vGetActorAimPosition(director, &aim, companion);
    EXPECT_FLOAT_EQ(aim.x, 0.0f);
    SetObject(companion, "mo_AimObject", actors[1]);
    ActorDirector_fn_vGetActorAimPosition(director, &aim, companion);
    EXPECT_FLOAT_EQ(aim.x, 2.0f);
    // A companion without an aim object is an accepted state: she gets the zero vector and no
    // report, unlike a null actor or an unknown model below.
    EXPECT_TRUE(TakeReports().empty());
    // None and a model of no known key.
    aim = {5.0f, 5.0f, 5.0f};
    ActorDirector_fn_vGetActorAimPosition(director, &aim, nullptr);
    EXPECT_FLOAT_EQ(aim.x + aim.y + aim.z, 0.0f);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Invalid Actor"});
    ActorDirector_fn_vGetActorAimPosition(director, &aim, actors[0]);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"AI Error: Unknown actor model to use"});

    struct Case {
        OBJ_tdst_GameObject* who;
        int32_t priority;
        bool reported;
    };
    // The hero and the enemy both get 0, so the report alone tells a real priority from a model
    // that has none.
    for (const Case& c : {Case{hero, 0, false}, Case{companion, 128, false},
                          Case{brain_, 0, true}}) {
        int32_t out = -1;
        GetActorPriority(director, &out, c.who);
        EXPECT_EQ(out, c.priority);
        EXPECT_EQ(TakeReports().size(), c.reported ? 1u : 0u);
    }
    EXPECT_EQ(ActorDirector_ModelOf(hero), ActorModel::Hero);
    EXPECT_EQ(ActorDirector_ModelOf(companion), ActorModel::Companion);
    EXPECT_EQ(ActorDirector_ModelOf(brain_), ActorModel::Brain);
    // An object whose model isn't recognised and no object at all are kept apart, as their
    // different reports above need.
    EXPECT_EQ(ActorDirector_ModelOf(actors[0]), ActorModel::Unknown);
    EXPECT_EQ(ActorDirector_ModelOf(nullptr), ActorModel::None);
}

}  // namespace
