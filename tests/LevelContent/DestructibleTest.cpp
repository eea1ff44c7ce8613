// The destructible object: ordinary hits take 30 of its 90 points and play
// its three stages, a stronger hit or a 110 breaks it at once, it then hides
// and announces its event; 104 gives the broken look and takes it out of the
// rewind recording; its points and look come back from its record.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_Destructible.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using leveltest::Hex;

// Key of the barrel's saved record: it goes into mk_owner, and the record test selects the same
// key to read and overwrite what was saved.
constexpr uint32_t kOwner = 0x0B1D1100u;
constexpr uint32_t kGenerator = 0x0B1D1110u;  // particles, its object at + 1
constexpr uint32_t kHidden = 0x200000u;

// Wires up one barrel and drives it by message. Hit and Tell merely post to its box, so a test has
// to run frames before it looks at points, state or tracks.
class Destructible : public leveltest::LevelTest {
protected:
    // The barrel at (2, 2, 0), event 41, minimum weapon 2; markers M0-M2 for
    // stages 0-2 (slot 0 each, stage 1 also slot 3 with M3); debris D and
    // intact part I; L listens to the registry.
    void Build(std::vector<std::string> values = {}) {
        AddManifest("[particles " + Hex(kGenerator) + "]\ncount = 4\nflags = 0x40\n\n[object " + Hex(kGenerator + 1) +
                    "]\nworld = 0x0B100003\nname = \"Bits\"\nidentity = BaseObject Visual\nposition = 0 0 0\ngraphic = " +
                    Hex(kGenerator) + "\n");
        AddGameState();
        AddRegistry();
        for (const char* n : {"M0", "M1", "M2", "M3"}) AddPlain(n, {1.0f, 1.0f, 1.0f});
        for (const char* n : {"D", "I", "L"}) AddPlain(n, {2.0f, 2.0f, 0.0f});
        scriptmodel::ModelObject o;
        o.name = "Barrel";
        o.layout = "IO_Destructible";
        o.position = {2.0f, 2.0f, 0.0f};
        o.functions = {IO_Destructible_C_Key_trk_Messages, IO_Destructible_C_Key_trk_Init,
                       IO_Destructible_C_Key_trk_Break, IO_Destructible_C_Key_trk_Save,
                       IO_Destructible_C_Key_trk_Restore};
        // 0x1100 contains 0x1000, the bit the broken-look test finds set at the start and gone
        // after a 104.
        o.fields = "rewind = 0x1100\n";
        // The fixed values go in front, so a test's own entries follow them. The delays 0.2 and
        // 0.1 belong to stage 1, slots 0 and 3, which is why that stage alone has to wait for its
        // pieces by default.
        values.insert(values.begin(), {"mi_Event 41", "mi_MinWeapon 2", "maf_Delays[10] 0.2", "maf_Delays[13] 0.1",
                                       "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        o.values = std::move(values);
        Add(o);
        Load();
        me_ = Named("Barrel");
        AI_EvalFunc_MSGBoxEnable_C(Named("L"));
        RunFrames(1);
        const char* markers[4] = {"M0", "M1", "M2", "M3"};
        // Ten slots per stage, index = stage * 10 + slot: 13 is slot 3 of stage 1. Markers,
        // generators, delays and played counts share this index.
        const int slots[4] = {0, 10, 20, 13};
        for (int m = 0; m < 4; ++m) {
            SetObject(me_, "mao_Markers", Named(markers[m]), slots[m]);
            SetObject(me_, "mao_Generators", Object(kGenerator + 1), slots[m]);
        }
        SetObject(me_, "mo_Debris_0", Named("D"));
        SetObject(me_, "mo_Intact_0", Named("I"));
        ObjectRegistry_fn_AddListener(Object(ObjectRegistry_C_ObjectKey), Named("L"));
        // Init comes after the references are set, because it already applies the intact look to D
        // and I.
        RunAs(me_, IO_Destructible_trk_Init);
        Reports().clear();
    }
    OBJ_tdst_GameObject* Named(const char* n) const { return Object(std::string_view(n)); }
    // A hurt whose parameter carries the subtype in bits 4-7.
    void Hit(int subtype) {
        AI_Message m = LevelObj_Message(1, 1, Named("L"));
        // Subtype 2 gives 0x20 and 15 gives 0xF0, which fills the four bits.
        m.i_Param = subtype << 4;
        AI_EvalFunc_MSGSend_C(me_, &m);
    }
    void Tell(int32_t type, int32_t id = 0) {
        AI_Message m = LevelObj_Message(type, id, Named("L"));
        AI_EvalFunc_MSGSend_C(me_, &m);
    }
    int State() { return GetInt(me_, "mi_State"); }
    float Points() { return GetFloat(me_, "mf_Points"); }
    bool Hidden(OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & kHidden) != 0; }
    int Played(int slot) { return GetInt(me_, "mai_Played", slot); }
    // The 352 notices the listener heard: their parameters.
    std::vector<int32_t> Notices() {
        // Taking empties the box, so a second call reports just what came in between. Messages
        // other than 2/352 are dropped, and several notices would come out newest first.
        std::vector<int32_t> out;
        AI_Message m{};
        while (AI_TakeNewestMessage(Named("L"), &m))
            if (m.i_Type == 2 && m.i_Id == 352) out.push_back(m.i_Param);
        return out;
    }

    OBJ_tdst_GameObject* me_ = nullptr;
};

// Follows mi_State through the stages: 4 after stage 0, 6 while stage 1 waits, 8 when it is
// through, 12 at the end. Each hit costs 30 points, so 90 goes to 60, 30 and 0.
TEST_F(Destructible, ThreeOrdinaryHitsPlayTheStagesAndHideIt) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_FLOAT_EQ(Points(), 90.0f);
    EXPECT_NE(InstanceOf(me_)->apst_Tracks[0], nullptr) << "it listens";
    // Subtype 0 is no hit.
    Hit(0);
    RunFrames(2);
    EXPECT_FLOAT_EQ(Points(), 90.0f);
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[2], nullptr);
    Hit(1);
    RunFrames(2);
    EXPECT_FLOAT_EQ(Points(), 60.0f);
    EXPECT_EQ(State(), 4) << "stage 0 played at once";
    EXPECT_EQ(Played(0), 1);
    EXPECT_EQ(Played(10), 0);
    Hit(1);
    RunFrames(2);
    EXPECT_FLOAT_EQ(Points(), 30.0f);
    EXPECT_EQ(State(), 6) << "stage 1 waits for its pieces";
    // The longer delay of stage 1 is 0.2 s, so these frames let both slot 13 and slot 10 play.
    RunFrames(12);
    EXPECT_EQ(State(), 8);
    EXPECT_EQ(Played(10), 1);
    EXPECT_EQ(Played(13), 1);
    EXPECT_FALSE(Hidden(me_));
    EXPECT_TRUE(Notices().empty());
    Hit(1);
    RunFrames(2);
    EXPECT_FLOAT_EQ(Points(), 0.0f);
    EXPECT_EQ(State(), 12);
    EXPECT_EQ(Played(20), 1);
    EXPECT_TRUE(Hidden(me_));
    EXPECT_EQ(AI_EvalFunc_COLCobFlagsGet_C(me_), 0);
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[2], nullptr);
    // One notice in total, with mi_Event as its parameter; the check also empties the box for the
    // one below.
    EXPECT_EQ(Notices(), std::vector<int32_t>{41});
    // Finished, it takes no more.
    Hit(2);
    // Even the messages that would break a whole barrel at once must not start the break track
    // again or announce the event twice.
    Tell(110);
    RunFrames(2);
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[2], nullptr);
    EXPECT_TRUE(Notices().empty());
}

struct BreakCase {
    const char* name;
    int first;  // an ordinary hit before (-1 none)
    int type;   // 1 hurt, 110
    int subtype;
};

class DestructibleBreaks : public Destructible, public testing::WithParamInterface<BreakCase> {};

// A hurt of subtype other than 0 and 1, or a 110, takes every point: the
// break track goes to the last stage from its first or second wait.
TEST_P(DestructibleBreaks, AtOnce) {
    const BreakCase& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build());
    // With a first hit the break track already stands in its second wait, state 4, when the strong
    // message arrives; without one the barrel is still whole.
    if (r.first >= 0) {
        Hit(r.first);
        RunFrames(2);
        ASSERT_EQ(State(), 4);
    }
    if (r.type == 1)
        Hit(r.subtype);
    else
        Tell(110);
    RunFrames(2);
    EXPECT_FLOAT_EQ(Points(), 0.0f);
    EXPECT_EQ(State(), 12);
    EXPECT_EQ(Played(10), 0) << "the middle stage is skipped";
    EXPECT_EQ(Played(20), 1);
    EXPECT_TRUE(Hidden(me_));
}

// The row names become part of the test names, so they are limited to letters and digits.
INSTANTIATE_TEST_SUITE_P(Hits, DestructibleBreaks,
                         testing::Values(BreakCase{"Subtype2Whole", -1, 1, 2}, BreakCase{"Subtype15Whole", -1, 1, 15},
                                         BreakCase{"Message110Whole", -1, 110, 0},
                                         BreakCase{"Subtype2AfterOne", 1, 1, 2},
                                         BreakCase{"Message110AfterOne", 1, 110, 0}),
                         [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST_F(Destructible, PiecesPlayInTheOrderOfTheirDelays) {
    // Stage 0: slot 0 after 0.3 s, slot 4 (M3) after 0.1 s.
    ASSERT_NO_FATAL_FAILURE(Build({"maf_Delays[0] 0.3", "maf_Delays[4] 0.1"}));
    // Build wires slots 0, 10, 20 and 13 only, so the extra slot needs its own marker and
    // generator.
    SetObject(me_, "mao_Markers", Named("M3"), 4);
    SetObject(me_, "mao_Generators", Object(kGenerator + 1), 4);
    Hit(1);
    // Nine frames lie between the two delays: the 0.1 s piece has played, the 0.3 s piece has not,
    // and state 2 shows stage 0 still waiting.
    RunFrames(9);
    EXPECT_EQ(Played(4), 1);
    EXPECT_EQ(Played(0), 0);
    EXPECT_EQ(State(), 2);
    RunFrames(12);
    EXPECT_EQ(Played(0), 1);
    EXPECT_EQ(State(), 4);
}

TEST_F(Destructible, TheBrokenLookShowsTheDebrisAndLeavesTheRecording) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_TRUE(Hidden(Named("D"))) << "intact look at start";
    EXPECT_FALSE(Hidden(Named("I")));
    EXPECT_TRUE(AI_EvalFunc_OBJExtFlags2Test_C(me_, 0x1000));
    Tell(104);
    RunFrames(1);
    EXPECT_EQ(GetInt(me_, "mi_Broken"), 1);
    EXPECT_FALSE(Hidden(Named("D")));
    EXPECT_TRUE(Hidden(Named("I")));
    EXPECT_FALSE(AI_EvalFunc_OBJExtFlags2Test_C(me_, 0x1000));
    EXPECT_FLOAT_EQ(Points(), 90.0f) << "the stages are another matter";
    // The checkpoint's call does the same; the weapon level is read out.
    SetInt(me_, "mi_Broken", 0);
    // mi_Broken was put back to 0 so that the 1 below can come from this call alone.
    IO_Destructible_fn_ExcludeFromRewind(me_);
    EXPECT_EQ(GetInt(me_, "mi_Broken"), 1);
    int32_t level = -1;
    IO_Destructible_fn_iGetMinWeapon(me_, &level);
    EXPECT_EQ(level, 2);
}

TEST_F(Destructible, ItsRecordBringsBackPointsAndLook) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Hit(1);
    Tell(104);
    RunFrames(2);
    // Message 7 with id 1 makes the barrel write its record.
    Tell(7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 1);
    // Restored: the points kept within 0..90; 0 stays hidden and deaf.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Out-of-range and non-finite points are brought into range: -5 becomes 0, 200 and infinity
    // become 90, and not a number counts as full points.
    const struct {
        float saved, points;
        int broken;
    } rows[] = {{60.0f, 60.0f, 0}, {0.0f, 0.0f, 1}, {-5.0f, 0.0f, 0}, {200.0f, 90.0f, 0}, {inf, 90.0f, 0},
                {-inf, 0.0f, 0},   {nan, 90.0f, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.saved);
        // The record has to be selected before the stores, which go points first, as x of the
        // position, then the broken flag.
        AI_EvalFunc_FACTSelect_C(kOwner);
        LevelObj_StorePosition({r.saved, 0.0f, 0.0f});
        LevelObj_StoreInt(r.broken);
        // Undoes what the previous row left: after the row with 0 points the barrel is at state
        // 12, hidden and without its message track.
        SetInt(me_, "mi_State", 0);
        AI_EvalFunc_OBJStatusFlagsSet_C(me_, 0, kHidden);
        {
            AI_ProcedureContext context(me_);
            AI_EvalFunc_AITrackClear_C(0);
        }
        RunAs(me_, IO_Destructible_trk_Init);
        EXPECT_FLOAT_EQ(Points(), r.points);
        EXPECT_EQ(GetInt(me_, "mi_Broken"), r.broken);
        EXPECT_EQ(Hidden(Named("D")), r.broken == 0);
        const bool gone = r.points == 0.0f;
        EXPECT_EQ(Hidden(me_), gone);
        EXPECT_EQ(State(), gone ? 12 : 0);
        EXPECT_EQ(InstanceOf(me_)->apst_Tracks[0] == nullptr, gone) << "no message track once gone";
    }
}

}  // namespace
