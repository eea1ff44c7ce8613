// The pickup cloud: its amount by mode and the takes the hero makes from it;
// a mode-2 cloud with its five copies is taken once (message 215), vanishes
// in 2.5 s, leaves the registry, tells whom it should, and is removed with
// its copies 2 s later; taken, it comes back hidden and unregistered after a
// reload; it bobs about its base and pulses between 0.8 and 1.2; it passes
// 206 and 207 on to its forward target; 111 destroys it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_PickupCloud.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

namespace {

constexpr uint32_t kOwner = 0x0B1D0F20u;
// Build adds a plain object under each of these keys, for a mode-2 cloud to copy. The order
// counts: the tests compare mo_Copy0 with the first key, mo_Copy1 with the second and so on.
constexpr uint32_t kTemplates[IO_PickupCloud_C_CopyCount] = {IO_PickupCloud_C_Obj_Copy0, IO_PickupCloud_C_Obj_Copy1,
                                                             IO_PickupCloud_C_Obj_Copy2, IO_PickupCloud_C_Obj_Copy3,
                                                             IO_PickupCloud_C_Obj_Copy4};
// Frames run in one second of game time; the waits below are counted from it, so 2.5 s is 150
// frames.
constexpr int kPerSecond = 60;

// Build sets the cloud up, Tell puts a message in its box, and the frames run after that let the
// cloud act on it. What the cloud sends out is read back from L's box with Told, and its place in
// the registry with Registered.
class PickupCloud : public leveltest::LevelTest {
protected:
    // A cloud of the mode at (1, 2, 3), its float track on track 1; the
    // registry (alive), the five templates of the copies, a listener L;
    // `taken` stored under the owner key first when not negative. The
    // set-up functions run in the data's order.
    void Build(int32_t mode, std::vector<std::string> values = {}, int taken = -1) {
        AddGameState();
        AddRegistry();
        for (int i = 0; i < IO_PickupCloud_C_CopyCount; ++i)
            AddPlain("Template" + std::to_string(i), {0.0f, 0.0f, -10.0f}, kTemplates[i]);
        AddPlain("L", {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject cloud;
        cloud.name = "Cloud";
        cloud.layout = "IO_PickupCloud";
        cloud.position = {1.0f, 2.0f, 3.0f};
        // Track 1 carries the bobbing from the start. Track 2 is left empty, since the appearance
        // of a mode-2 cloud runs there and the tests tell from that slot whether it is under way.
        cloud.tracks[1] = IO_PickupCloud_C_Key_trk_Float;
        cloud.functions = {IO_PickupCloud_C_Key_trk_Init,     IO_PickupCloud_C_Key_trk_FirstInit,
                           IO_PickupCloud_C_Key_trk_Setup,    IO_PickupCloud_C_Key_trk_Messages,
                           IO_PickupCloud_C_Key_trk_Float,    IO_PickupCloud_C_Key_trk_RemovalTimer,
                           IO_PickupCloud_C_Key_trk_Remove,   IO_PickupCloud_C_Key_trk_Appear,
                           IO_PickupCloud_C_Key_trk_Vanish,   IO_PickupCloud_C_Key_trk_Save};
        // The defaults go in front of the test's own values, so a variable given twice has the
        // test's value last. The zero-divisor test relies on this: its "mf_BobDivisor 0" follows
        // the 10 given here and has to win.
        values.insert(values.begin(), {"mi_Mode " + std::to_string(mode), "mf_HalfPeriod 0.5", "mf_BobDivisor 10",
                                       "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        cloud.values = std::move(values);
        Add(cloud);
        Load();
        cloud_ = Object(std::string_view("Cloud"));
        // The record must exist before the set-up functions run, as it decides how the cloud comes
        // back. It needs no commit, because a load can read an entry that was saved but not yet
        // committed. The default of -1 leaves the key without a record, which is not the same as a
        // stored 0.
        if (taken >= 0) {
            AI_ProcedureContext context(cloud_);
            ASSERT_TRUE(LevelObj_bSaveSelect(kOwner, nullptr));
            LevelObj_StoreInt(taken);
        }
        AI_EvalFunc_MSGBoxEnable_C(Object(std::string_view("L")));
        RunAs(cloud_, IO_PickupCloud_trk_FirstInit);
        RunAs(cloud_, IO_PickupCloud_trk_Setup, 2);
        RunFrames(1);  // the registry's set-up
        RunAs(cloud_, IO_PickupCloud_trk_Init);
    }
    // The type starts at -1, so an object for which the registry gives no type does not count as
    // registered by accident.
    bool Registered(OBJ_tdst_GameObject* o) {
        int32_t type = -1;
        ObjectRegistry_fn_iGetTypeOfObject(Object(ObjectRegistry_C_ObjectKey), o, &type);
        return type == ObjectRegistry_C_Type_Pickup;
    }
    bool Hidden(OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & 0x200000u) != 0; }
    // The message only waits in the cloud's box after this call; a test has to run at least one
    // frame before it checks the effect.
    void Tell(int32_t type, int32_t id) {
        AI_Message m = LevelObj_Message(type, id, Object(std::string_view("L")));
        AI_EvalFunc_MSGSend_C(cloud_, &m);
    }
    // Only the x scale of the first matrix is read, so a pulse that differed between the axes
    // would go unnoticed here.
    float Scale(OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector s{};
        MATH_GetScale(&s, &o->pst_Matrices[0]);
        return s.x;
    }
    // Counts the messages of type 2 with this id, but takes every message out of the box to do so.
    // Messages with other ids are lost, so ask for one id right after the frames that should have
    // sent it; a second call without new frames gives 0.
    int Told(const char* name, int32_t id) {
        int n = 0;
        AI_Message m{};
        while (AI_TakeNewestMessage(Object(std::string_view(name)), &m))
            if (m.i_Type == 2 && m.i_Id == id) ++n;
        return n;
    }

    OBJ_tdst_GameObject* cloud_ = nullptr;
};

TEST_F(PickupCloud, TheAmountAndStateFollowTheMode) {
    const struct {
        int32_t mode;
        float amount;
    } cases[] = {{0, 50.0f}, {1, -1.0f}, {2, 1.0f}, {3, 1.0f}};
    ASSERT_NO_FATAL_FAILURE(Build(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetInt(cloud_, "mi_Mode", c.mode);
        // No mode expects 7, so a Setup that left the old amount in place would fail in every row.
        SetFloat(cloud_, "mf_Amount", 7.0f);
        RunAs(cloud_, IO_PickupCloud_trk_Setup, 2);
        float amount = 0.0f, state = -1.0f;
        IO_PickupCloud_fn_fGetAmount(cloud_, &amount);
        IO_PickupCloud_fn_fGetObjectState(cloud_, &state);
        EXPECT_FLOAT_EQ(amount, c.amount);
        EXPECT_FLOAT_EQ(state, static_cast<float>(c.mode));
        EXPECT_EQ(InstanceOf(cloud_)->apst_Tracks[2] != nullptr, c.mode == 2) << "mode 2 appears on track 2";
        for (int i = 0; i < IO_PickupCloud_C_CopyCount; ++i)
            EXPECT_EQ(GetReference(cloud_, "mo_Copy" + std::to_string(i)) != 0, c.mode == 2);
        // Removing the cloud's parts clears the copies made for mode 2. Without this the mode-3
        // row would still find them and fail.
        RunAs(cloud_, IO_PickupCloud_trk_Remove);
    }
    SetInt(cloud_, "mi_Claimed", 1);
    int32_t claimed = 0;
    IO_PickupCloud_fn_iGetClaimed(cloud_, &claimed);
    EXPECT_EQ(claimed, 1);
}

TEST_F(PickupCloud, WakingClaimsACloudThatIsNotClaimedYet) {
    ASSERT_NO_FATAL_FAILURE(Build(2));
    // Only a claim of 0 is replaced. The 7 shows that another value is kept as it is and not set
    // to 1.
    const struct {
        int32_t before, after;
    } cases[] = {{0, 1}, {1, 1}, {7, 7}};
    for (const auto& c : cases) {
        SetInt(cloud_, "mi_Claimed", c.before);
        IO_PickupCloud_fn_Wake(cloud_);
        EXPECT_EQ(GetInt(cloud_, "mi_Claimed"), c.after) << c.before;
    }
    // A null object has to be accepted; the check is that the call returns.
    IO_PickupCloud_fn_Wake(nullptr);
}

TEST_F(PickupCloud, TakingThirtyTwiceFromFiftyGivesThirtyThenTwenty) {
    ASSERT_NO_FATAL_FAILURE(Build(0));
    EXPECT_TRUE(Registered(cloud_));
    // Each take gives the smaller of the 30 asked for and what is left: 50 gives 30 and leaves 20,
    // the next take gets those 20, and a third gets 0. The amount does not fall below zero.
    const float expected[][2] = {{30.0f, 20.0f}, {20.0f, 0.0f}, {0.0f, 0.0f}};
    for (const auto& e : expected) {
        float taken = -1.0f, left = -1.0f;
        IO_PickupCloud_fn_fTakeAmount(cloud_, &taken, 30.0f);
        IO_PickupCloud_fn_fGetAmount(cloud_, &left);
        EXPECT_FLOAT_EQ(taken, e[0]);
        EXPECT_FLOAT_EQ(left, e[1]);
    }
}

TEST_F(PickupCloud, AnObjectOfAnotherModelAnswersZeroAndKeepsItsVariables) {
    ASSERT_NO_FATAL_FAILURE(Build(0));
    // The registry object stands in for any object with a different layout. Reading it with the
    // cloud's offsets would give unrelated words, and taking from it would overwrite them.
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    const int32_t before = GetInt(registry, "mi_Count");
    // The results start at -1, so the zeros expected below must really be written by the calls.
    float state = -1.0f, amount = -1.0f, taken = -1.0f;
    int32_t claimed = -1;
    IO_PickupCloud_fn_fGetObjectState(registry, &state);
    IO_PickupCloud_fn_fGetAmount(registry, &amount);
    IO_PickupCloud_fn_fTakeAmount(registry, &taken, 30.0f);
    IO_PickupCloud_fn_iGetClaimed(registry, &claimed);
    // Its first type word lies where a cloud keeps its claim: a 0 there
    // is not woken.
    SetInt(registry, "mi_Types", 0, 0);
    IO_PickupCloud_fn_Wake(registry);
    EXPECT_EQ(GetInt(registry, "mi_Types", 0), 0);
    EXPECT_EQ(state, 0.0f);
    EXPECT_EQ(amount, 0.0f);
    EXPECT_EQ(taken, 0.0f);
    EXPECT_EQ(claimed, 0);
    EXPECT_EQ(GetInt(registry, "mi_Count"), before);
}

TEST_F(PickupCloud, ATakenCloudVanishesLeavesTheRegistryAndIsRemovedWithItsCopies) {
    ASSERT_NO_FATAL_FAILURE(Build(2));
    SetObject(cloud_, "mo_TellAtEnd", Object(std::string_view("L")));
    EXPECT_TRUE(Registered(cloud_));
    // The appearance lasts up to 3 seconds on track 2, so 182 frames bring the cloud to rest
    // before it is taken.
    RunFrames(3 * kPerSecond + 2);  // the appearance ends
    EXPECT_EQ(InstanceOf(cloud_)->apst_Tracks[2], nullptr);
    // The pointers are kept now because the cloud's own references go to 0 when the copies are
    // removed. They serve to show that the copies outlive the hiding of the cloud.
    OBJ_tdst_GameObject* copies[IO_PickupCloud_C_CopyCount];
    for (int i = 0; i < IO_PickupCloud_C_CopyCount; ++i) {
        copies[i] = GetObject(cloud_, "mo_Copy" + std::to_string(i));
        ASSERT_NE(copies[i], nullptr);
        EXPECT_NE(copies[i], Object(kTemplates[i]));
    }
    Tell(2, 215);
    RunFrames(1);
    // A cloud that has not been taken has 0 here, so the time of the take also marks it as taken.
    // Comparing it again after the second 215 shows that the countdown was not restarted.
    const float taken = GetFloat(cloud_, "mf_TakenTime");
    EXPECT_GT(taken, 0.0f);
    EXPECT_FALSE(Registered(cloud_)) << "the registry is alive: it leaves at the take";
    RunFrames(30);
    Tell(2, 215);
    RunFrames(1);
    EXPECT_EQ(GetFloat(cloud_, "mf_TakenTime"), taken) << "a second take does nothing";
    EXPECT_NE(copies[1]->ul_StatusFlags, 0u);
    // 2.5 s after the take it is hidden and the listener is told.
    RunFrames(static_cast<int>(2.5 * kPerSecond) - 34);
    // 148 frames since the first 215 (1 + 30 + 1 + 116), just short of the 150 that make 2.5 s.
    // The four frames that follow cross that point.
    EXPECT_FALSE(Hidden(cloud_));
    RunFrames(4);
    EXPECT_TRUE(Hidden(cloud_));
    EXPECT_EQ(Told("L", 223), 1);
    for (OBJ_tdst_GameObject* c : copies) EXPECT_NE(AI_pst_LiveObject(plat::ToEngineAddress(c)), nullptr);
    // 2 s later the copies go.
    RunFrames(2 * kPerSecond - 4);
    // 268 frames since the take was sent, while the removal is due at 270 (150 + 120). Six more
    // frames reach 274, and by then the references are cleared.
    EXPECT_NE(GetReference(cloud_, "mo_Copy0"), 0u);
    RunFrames(6);
    for (int i = 0; i < IO_PickupCloud_C_CopyCount; ++i)
        EXPECT_EQ(GetReference(cloud_, "mo_Copy" + std::to_string(i)), 0u);
    EXPECT_EQ(InstanceOf(cloud_)->apst_Tracks[2], nullptr);
    // The removal saved it taken.
    int32_t saved = -1;
    ASSERT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
    ASSERT_TRUE(LevelObj_bReadInt(&saved));
    // This is the same value Build stores when asked for a taken cloud, so the reload test below
    // starts from what the removal really writes.
    EXPECT_EQ(saved, 1);
}

// This covers the mode: a mode-0 cloud ignores 215 and stays registered. A cloud that is already
// taken is covered by the second 215 in the test above.
TEST_F(PickupCloud, OnlyAnUntakenModeTwoCloudIsTaken) {
    ASSERT_NO_FATAL_FAILURE(Build(0));
    Tell(2, 215);
    RunFrames(1);
    EXPECT_EQ(GetFloat(cloud_, "mf_TakenTime"), 0.0f);
    EXPECT_TRUE(Registered(cloud_));
}

TEST_F(PickupCloud, ATakenModeTwoCloudComesBackHiddenAndUnregistered) {
    ASSERT_NO_FATAL_FAILURE(Build(2, {}, 1));
    EXPECT_TRUE(Hidden(cloud_));
    EXPECT_FALSE(Registered(cloud_));
    // The stored record alone brings this about, as no 215 is sent here. The test asks only for a
    // value other than 0, which is what marks the cloud as taken.
    EXPECT_NE(GetFloat(cloud_, "mf_TakenTime"), 0.0f);
    EXPECT_EQ(InstanceOf(cloud_)->apst_Tracks[2], nullptr) << "no appearance once taken";
}

TEST_F(PickupCloud, AnUntakenModeTwoCloudComesBackShownAndRegistered) {
    // A record exists here but holds 0. The cloud must go by the stored value and not by the mere
    // presence of an entry.
    ASSERT_NO_FATAL_FAILURE(Build(2, {}, 0));
    EXPECT_FALSE(Hidden(cloud_));
    EXPECT_TRUE(Registered(cloud_));
    EXPECT_EQ(GetFloat(cloud_, "mf_TakenTime"), 0.0f);
    EXPECT_NE(InstanceOf(cloud_)->apst_Tracks[2], nullptr) << "it appears";
}

TEST_F(PickupCloud, ItBobsAboutItsBaseAndPulsesBetweenItsScales) {
    ASSERT_NO_FATAL_FAILURE(Build(0));
    const MATH_tdst_Vector base = GetVector(cloud_, "mv_Base");
    EXPECT_FLOAT_EQ(base.z, 3.0f);
    EXPECT_NEAR(Scale(cloud_), 1.2f, 1e-4f) << "the pulse starts full (one frame has run)";
    float low = 10.0f, high = 0.0f;
    // Two seconds are two full pulses: the half period of 0.5 s is 30 frames, down from 1.2 to
    // 0.8, and another 30 bring it back up.
    for (int i = 0; i < 2 * kPerSecond; ++i) {
        RunFrames(1);
        const float s = Scale(cloud_);
        low = std::min(low, s);
        high = std::max(high, s);
        // The index counts from 0, so 30 frames have run in this loop when it is 29, and 60 when
        // it is 59.
        if (i == kPerSecond / 2 - 1) {
            EXPECT_NEAR(s, 0.8f, 1e-3f) << "half a period later";
        }
        if (i == kPerSecond - 1) {
            EXPECT_NEAR(s, 1.2f, 1e-3f) << "a period later";
        }
        MATH_tdst_Vector at{};
        AI_EvalFunc_OBJPosGet_C(cloud_, &at);
        // The phase is read from the cloud after the frame, so the lines below check the place
        // against the phase and not how fast the phase grows. With the divisor of 10 the cloud
        // strays at most 0.1 from its base on each axis.
        const float phase = GetFloat(cloud_, "mf_Phase");
        EXPECT_NEAR(at.x, base.x + std::sin(0.3f * phase) / 10.0f, 1e-5f);
        EXPECT_NEAR(at.y, base.y + std::cos(0.3f * phase) / 10.0f, 1e-5f);
        EXPECT_NEAR(at.z, base.z + std::sin(0.5f * phase) / 10.0f, 1e-5f);
    }
    // The extremes over the whole run also catch a scale that overshoots its limits between the
    // two moments checked above.
    EXPECT_NEAR(low, 0.8f, 1e-3f);
    EXPECT_NEAR(high, 1.2f, 1e-3f);
}

// A bobbing divisor of 0 would put the cloud at infinity, a half period of
// 0 would divide 0 by 0: it stays at its base, and the pulse completes each
// frame, swapping its scales, with no NaN.
TEST_F(PickupCloud, AZeroDivisorOrHalfPeriodKeepsItAtItsBaseWithFiniteScales) {
    ASSERT_NO_FATAL_FAILURE(Build(0, {"mf_BobDivisor 0", "mf_HalfPeriod 0"}));
    const MATH_tdst_Vector base = GetVector(cloud_, "mv_Base");
    for (int i = 0; i < 4; ++i) {
        RunFrames(1);
        MATH_tdst_Vector at{};
        AI_EvalFunc_OBJPosGet_C(cloud_, &at);
        // The comparison is exact on purpose: with a divisor of 0 no offset at all may be added to
        // the base.
        EXPECT_EQ(at.x, base.x);
        EXPECT_EQ(at.y, base.y);
        EXPECT_EQ(at.z, base.z);
        const float s = Scale(cloud_);
        EXPECT_TRUE(std::isfinite(s));
        EXPECT_TRUE(s == 0.8f || s == 1.2f) << s;
    }
}

TEST_F(PickupCloud, MessagesTwoOhSixAndSevenGoOnToTheForwardTarget) {
    ASSERT_NO_FATAL_FAILURE(Build(0));
    Tell(2, 206);
    RunFrames(1);
    EXPECT_EQ(Told("L", 206), 0) << "no forward target";
    // The first 206 was sent without a target and must be gone for good. If the cloud held it back
    // and passed it on now, the count below would be 2 and not 1.
    SetObject(cloud_, "mo_Forward", Object(std::string_view("L")));
    for (int32_t id : {206, 207}) {
        Tell(2, id);
        RunFrames(1);
        EXPECT_EQ(Told("L", id), 1);
    }
}

TEST_F(PickupCloud, MessageOneElevenDestroysTheCloud) {
    ASSERT_NO_FATAL_FAILURE(Build(0));
    EXPECT_TRUE(Registered(cloud_));
    // Here 111 is the type of the message and the id is 0, unlike 206, 207 and 215, which are ids
    // under type 2.
    Tell(111, 0);
    RunFrames(2);
    // A loaded object is not freed: it is hidden and put out of play.
    EXPECT_EQ(cloud_->ul_StatusFlags & (OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_Deactivated),
              OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_Deactivated);
    EXPECT_EQ(GetInt(cloud_, "mi_Removed"), 1);
    EXPECT_FALSE(Registered(cloud_));
}

TEST(PickupCloudLayout, TheTableIsSoundAndListed) {
    EXPECT_EQ(AI_LayoutFaults(IO_PickupCloud_gst_Layout), std::vector<std::string>{});
    // The search must return this very table, not an equal copy, since the addresses are compared.
    EXPECT_EQ(AI_pst_FindModelLayout("IO_PickupCloud"), &IO_PickupCloud_gst_Layout);
    // These offsets pin the place of the variables in the object's block. A variable added or
    // resized ahead of them in the table would shift them and fail here.
    EXPECT_EQ(AI_pst_LayoutFind(IO_PickupCloud_gst_Layout, "mf_Amount")->i_Offset, 0x54);
    EXPECT_EQ(AI_pst_LayoutFind(IO_PickupCloud_gst_Layout, "mk_owner")->i_Offset, 0x5C);
}

}  // namespace
