// The small animated objects: the position copier's two groups of pairs and
// the hover follower's set-up, start and stop.

#include <gtest/gtest.h>

#include <string>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/SmallAnimatedObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}

// The components are compared one by one within 1e-5, so float rounding does not fail a test. The
// checks are not fatal, so in a loop the remaining pairs are still compared.
void ExpectAt(OBJ_tdst_GameObject* o, MATH_tdst_Vector p) {
    const MATH_tdst_Vector at = PositionOf(o);
    EXPECT_NEAR(at.x, p.x, 1e-5f);
    EXPECT_NEAR(at.y, p.y, 1e-5f);
    EXPECT_NEAR(at.z, p.z, 1e-5f);
}

// A test calls Build first: until then me is null. Build runs inside ASSERT_NO_FATAL_FAILURE
// because a fatal check in a helper returns from that helper alone and the test would go on.
class Copier : public leveltest::LevelTest {
protected:
    // The copier, sources S0..S11 at (i, 10, 0) facing +x, targets T0..T11
    // at the origin.
    void Build() {
        // Every source has its own x and y = 10, so a target shows which source it took: T4 must
        // end at (4, 10, 0), and even S0 differs from the origin.
        for (int i = 0; i < 12; ++i) {
            AddPlain("S" + std::to_string(i), {float(i), 10.0f, 0.0f});
            AddPlain("T" + std::to_string(i), {0.0f, 0.0f, 0.0f});
        }
        scriptmodel::ModelObject c;
        c.name = "Copier";
        c.layout = "PositionCopier";
        // The copy function is put on no track here; the tests run it through RunAs, so they
        // choose when a copy happens.
        c.functions = {PositionCopier_C_Key_trk_Copy};
        Add(c);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Copier"));
        const MATH_tdst_Vector x{1, 0, 0}, up{0, 0, 1};
        for (int i = 0; i < 12; ++i) AI_EvalFunc_OBJSightBankingSet_C(S(i), &x, &up);
    }
    OBJ_tdst_GameObject* S(int i) { return Object(std::string_view("S" + std::to_string(i))); }
    OBJ_tdst_GameObject* Tg(int i) { return Object(std::string_view("T" + std::to_string(i))); }
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(Copier, TargetsTakeTheirSourcesPlaceAndSight) {
    ASSERT_NO_FATAL_FAILURE(Build());
    for (int i = 0; i < 10; ++i) {
        SetObject(me, "mo_Sources", S(i), i);
        SetObject(me, "mo_Targets", Tg(i), i);
    }
    // The second group: pair 0 with a target, pair 1 with none.
    SetObject(me, "mo_MoreSources", S(10), 0);
    SetObject(me, "mo_MoreTargets", Tg(10), 0);
    SetObject(me, "mo_MoreSources", S(11), 1);
    RunAs(me, PositionCopier_trk_Copy);
    // Ten targets come from the first group and T10 from slot 0 of the second. Source i stands at
    // (i, 10, 0) in both groups, so one formula serves them all.
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        ExpectAt(Tg(i), {float(i), 10.0f, 0.0f});
        EXPECT_NEAR(SightOf(Tg(i)).x, 1.0f, 1e-5f);
    }
    // T11 was put in no slot, so the half-filled pair of S11 must leave it at the origin.
    ExpectAt(Tg(11), {0.0f, 0.0f, 0.0f});
    // They follow on each run.
    const MATH_tdst_Vector moved{3.0f, -2.0f, 1.0f};
    // Just the source moves; the links stay as set, so the next run must carry T10 from (10, 10,
    // 0) to (3, -2, 1).
    AI_EvalFunc_OBJPosSet_C(S(10), &moved);
    RunAs(me, PositionCopier_trk_Copy);
    ExpectAt(Tg(10), moved);
}

// Slot 0 has just a source, slot 1 just a target and slot 2 both. T3 moving shows that the copy
// goes on past incomplete pairs, and the empty report list that it skips them silently.
TEST_F(Copier, AnEmptyPairAmongTheFirstTenIsSkipped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetObject(me, "mo_Sources", S(1), 0);  // no target
    SetObject(me, "mo_Targets", Tg(2), 1);  // no source
    SetObject(me, "mo_Sources", S(3), 2);
    SetObject(me, "mo_Targets", Tg(3), 2);
    RunAs(me, PositionCopier_trk_Copy);
    ExpectAt(Tg(2), {0.0f, 0.0f, 0.0f});
    ExpectAt(Tg(3), {3.0f, 10.0f, 0.0f});
    EXPECT_TRUE(Reports().empty());
}

class Hover : public leveltest::LevelTest {
protected:
    void Build(std::vector<std::string> values) {
        AddPlain("Followed", {2.0f, 3.0f, 1.0f});
        AddPlain("A", {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject h;
        h.name = "Hover";
        h.layout = "HoverFollower";
        h.tracks[0] = HoverFollower_C_Key_trk_Messages;
        h.functions = {HoverFollower_C_Key_trk_Init, HoverFollower_C_Key_trk_Follow};
        h.values = std::move(values);
        Add(h);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Hover"));
        followed = Object(std::string_view("Followed"));
        SetObject(me, "mo_Followed", followed);
    }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* followed = nullptr;
};

TEST_F(Hover, TheSetUpCountsItsObjectsAndBoundsItsValues) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Value -4", "mi_Percents[0] 140", "mi_Percents[1] -3", "mi_Percents[2] 50",
                                   "mi_Values[0] -1", "mi_Values[1] 7", "mi_Percents[4] 300"}));
    SetObject(me, "mo_Objects", Object(std::string_view("A")), 0);
    SetObject(me, "mo_Objects", followed, 2);
    RunAs(me, HoverFollower_trk_Init);
    // Slot 1 is empty, yet the object in slot 2 counts. The bounds then cover slots 0 and 1: 140
    // becomes 100, -3 and -1 become 0, and 7 stays.
    EXPECT_EQ(GetInt(me, "mi_Count"), 2);
    EXPECT_EQ(GetInt(me, "mi_Value"), 0);
    EXPECT_EQ(GetInt(me, "mi_Percents", 0), 100);
    EXPECT_EQ(GetInt(me, "mi_Percents", 1), 0);
    EXPECT_EQ(GetInt(me, "mi_Values", 0), 0);
    EXPECT_EQ(GetInt(me, "mi_Values", 1), 7);
    // Only the counted slots are bounded.
    EXPECT_EQ(GetInt(me, "mi_Percents", 2), 50);
    EXPECT_EQ(GetInt(me, "mi_Percents", 4), 300);
}

TEST_F(Hover, WithoutObjectsItCountsItself) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    RunAs(me, HoverFollower_trk_Init);
    EXPECT_EQ(GetInt(me, "mi_Count"), 1);
    EXPECT_EQ(GetObject(me, "mo_Objects", 0), me);
}

TEST_F(Hover, ItKeepsFiveAboveTheFollowedObjectWhileOn) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    const MATH_tdst_Vector home = PositionOf(me);
    RunFrames(2);
    ExpectAt(me, home);
    for (const auto& [type, id] : {std::pair{110, 0}, std::pair{2, 206}}) {
        SCOPED_TRACE(type);
        // The second pass must start away from the followed object again, or standing above it
        // would prove nothing.
        AI_EvalFunc_OBJPosSet_C(me, &home);
        AI_EvalFunc_MSGSendId_C(me, type, id);
        RunFrames(2);
        ExpectAt(me, {2.0f, 3.0f, 6.0f});
        const MATH_tdst_Vector next{-1.0f, 4.0f, 0.5f};
        AI_EvalFunc_OBJPosSet_C(followed, &next);
        RunFrames(1);
        ExpectAt(me, {-1.0f, 4.0f, 5.5f});
        // Off again: it stays where it was.
        AI_EvalFunc_MSGSendId_C(me, type == 110 ? 111 : 2, type == 110 ? 0 : 207);
        RunFrames(1);
        // The place is read after the frame that handled the off message, so only movement after
        // the stop would fail the check.
        const MATH_tdst_Vector left = PositionOf(me);
        const MATH_tdst_Vector back{2.0f, 3.0f, 1.0f};
        // Moving the followed object tempts a hover that is still on, and also puts it back at (2,
        // 3, 1), where the second pass expects it.
        AI_EvalFunc_OBJPosSet_C(followed, &back);
        RunFrames(2);
        ExpectAt(me, left);
    }
}

}  // namespace
