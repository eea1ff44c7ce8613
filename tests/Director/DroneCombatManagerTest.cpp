// The drone combat manager: its list of drones, what it notes each frame
// and the formation spots it hands out.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/DroneCombatManager.h"
#include "GameScripts/Director/DroneCombatManagerLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

// Filled by the diagnostic watch that SetUp installs. The hook is a plain function pointer, so its
// lambda can capture nothing and needs a list outside the fixture. The list outlives each test,
// and SetUp has to empty it.
std::vector<std::string> g_reports;

// One manager, one target and six drones, one more than the manager's list takes, so that a
// refusal can be provoked. The tests call the script functions directly and run the per-frame
// function by hand with RunAs, so a frame passes for the manager only where a test says so.
class DroneCombatManagerTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override {
        ScriptModelTest::SetUp();
        BindRecorder(Oskarn_Combat_Manager_C_Key_trk_Drones);
        scriptmodel::ModelObject m;
        m.name = "Manager";
        m.layout = "Oskarn_Combat_Manager";
        m.functions = {Oskarn_Combat_Manager_C_Key_trk_SetTarget, Oskarn_Combat_Manager_C_Key_trk_Track,
                       Oskarn_Combat_Manager_C_Key_trk_Drones};
        // The long period keeps the timed refresh away from tests about movement; the test of the
        // period lowers it to 1 itself.
        m.values = {"mf_RefreshPeriod 100"};
        Add(m);
        AddPlain("Target", {0.0f, 0.0f, 0.0f});
        for (int i = 0; i < 6; ++i) AddPlain("Drone" + std::to_string(i), {float(i) - 2.0f, 6.0f, 0.0f});
        // A fatal assertion inside Load returns only from Load. Without this wrapper SetUp would
        // go on and look up objects in a world that failed to load.
        ASSERT_NO_FATAL_FAILURE(Load());
        manager = Object("Manager");
        target = Object("Target");
        for (int i = 0; i < 6; ++i) drones.push_back(Object("Drone" + std::to_string(i)));
        SetObject(manager, "mo_Target", target);
        // Emptied, and the watch installed, only after loading, so the counts in the tests cover
        // reports made by the test's own calls.
        g_reports.clear();
        AI_gpfn_DiagErrorWatch = [](const char* text) { g_reports.emplace_back(text); };
    }
    void TearDown() override {
        // The hook is global: left in place it would go on collecting during the base tear-down
        // and in later tests.
        AI_gpfn_DiagErrorWatch = nullptr;
        ScriptModelTest::TearDown();
    }

    // Starts at -1, a count no list can have, so a getter that writes nothing is not mistaken for
    // an empty list.
    int32_t Count() const {
        int32_t n = -1;
        Oskarn_Combat_Manager_fn_iGetDroneCount(manager, &n);
        return n;
    }
    // The list is separate fields, mo_Drone0 to mo_Drone4, not an array, so the name is put
    // together from the index; i must stay within 0 to 4.
    OBJ_tdst_GameObject* Listed(int i) const { return GetObject(manager, "mo_Drone" + std::to_string(i)); }
    const AI_Function* Track3() const { return InstanceOf(manager)->apst_Tracks[3]; }
    // Resolves the key to an engine address and turns that into a host pointer, the form in which
    // the instance's track table holds its functions, so the two can be compared directly.
    static const AI_Function* DronesFunction() {
        return static_cast<const AI_Function*>(
            plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, Oskarn_Combat_Manager_C_Key_trk_Drones)));
    }
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(o, &at); }
    // The index counts in the fixture's own drones, not in the manager's list; the two differ once
    // a removal has moved an entry. The start value -99 shows whether an answer was written at
    // all.
    MATH_tdst_Vector Ask(int i) {
        MATH_tdst_Vector out{-99.0f, -99.0f, -99.0f};
        Oskarn_Combat_Manager_fn_vGetDronePosition(manager, &out, drones[i]);
        return out;
    }
    static float Gap(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }

    OBJ_tdst_GameObject* manager = nullptr;
    OBJ_tdst_GameObject* target = nullptr;
    std::vector<OBJ_tdst_GameObject*> drones;
};

TEST(DroneCombatManagerLayout, TableIsSoundAndTheDroneListFillsTheGapBeforeTheRefreshTime) {
    EXPECT_TRUE(AI_LayoutFaults(Oskarn_Combat_Manager_gst_Layout).empty());
    const AI_tdst_LayoutVar* last = AI_pst_LayoutFind(Oskarn_Combat_Manager_gst_Layout, "mo_Drone4");
    ASSERT_NE(last, nullptr);
    // An object reference takes 4 bytes, so the fifth place ends exactly where the refresh time
    // begins. A sixth place in the same row would lie on top of mf_LastRefresh.
    EXPECT_EQ(last->i_Offset + 4, Oskarn_Combat_Manager_mf_LastRefresh);
}

TEST_F(DroneCombatManagerTest, FiveDronesRegisterInOrderAndASixthIsRefusedAndReported) {
    EXPECT_EQ(Track3(), nullptr);
    for (int i = 0; i < 5; ++i) {
        Oskarn_Combat_Manager_fn_RegisterDrone(manager, drones[i]);
        EXPECT_EQ(Count(), i + 1);
        EXPECT_EQ(Listed(i), drones[i]);
    }
    // Checked before the comparison, because two null pointers would be equal and the track test
    // would pass without any track running.
    ASSERT_NE(DronesFunction(), nullptr);
    EXPECT_EQ(Track3(), DronesFunction()) << "registering starts the drones' track";
    EXPECT_TRUE(g_reports.empty());
    Oskarn_Combat_Manager_fn_RegisterDrone(manager, drones[5]);
    EXPECT_EQ(Count(), 5);
    // The refusal must leave the five entries as they were: the sixth drone may neither replace
    // the last one nor shift the others.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Listed(i), drones[i]);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("the list is full"), std::string::npos);
}

TEST_F(DroneCombatManagerTest, RemovingTheMiddleOfThreeMovesTheLastUpWithItsPlaceAndSight) {
    for (int i = 0; i < 3; ++i) Oskarn_Combat_Manager_fn_RegisterDrone(manager, drones[i]);
    // Each place gets its own number, in x of the position and in y of the sight, so an entry can
    // be recognised after it has moved.
    for (int i = 0; i < 3; ++i) {
        SetVector(manager, "mav_DronePositions", {float(i), 10.0f, 0.0f}, i);
        SetVector(manager, "mav_DroneSights", {0.0f, float(i), 1.0f}, i);
    }
    // Places 0, 1, 2 hold drones 0, 1, 2. Taking out drone 1 moves the last entry into place 1, so
    // that place must now show drone 2 together with its numbers, 2 in both vectors. Had only the
    // reference moved, the position would still read 1.
    Oskarn_Combat_Manager_fn_UnregisterDrone(manager, drones[1]);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Listed(0), drones[0]);
    EXPECT_EQ(Listed(1), drones[2]);
    EXPECT_EQ(Listed(2), nullptr) << "the freed place names nobody";
    EXPECT_EQ(GetVector(manager, "mav_DronePositions", 0).x, 0.0f);
    EXPECT_EQ(GetVector(manager, "mav_DronePositions", 1).x, 2.0f);
    EXPECT_EQ(GetVector(manager, "mav_DroneSights", 1).y, 2.0f);
    EXPECT_EQ(Track3(), DronesFunction()) << "drones are left";
    EXPECT_TRUE(g_reports.empty());

    // The last two go: the drones' track ends.
    Oskarn_Combat_Manager_fn_UnregisterDrone(manager, drones[2]);
    // Drone 2 has gone from place 1 and drone 0 is the last one left. The track may end only with
    // this call, since it serves all listed drones.
    Oskarn_Combat_Manager_fn_UnregisterDrone(manager, drones[0]);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Listed(0), nullptr);
    EXPECT_EQ(Track3(), nullptr);
}

TEST_F(DroneCombatManagerTest, ADroneNotListedIsReportedAndChangesNothing) {
    for (int i = 0; i < 2; ++i) Oskarn_Combat_Manager_fn_RegisterDrone(manager, drones[i]);
    Oskarn_Combat_Manager_fn_UnregisterDrone(manager, drones[4]);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Listed(0), drones[0]);
    EXPECT_EQ(Listed(1), drones[1]);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("not in the drone list"), std::string::npos);
    // The search gives the place in the list, and -1 for a drone that is not there; callers have
    // to test for -1 before they use it as an index.
    EXPECT_EQ(fni_Find_Drone_Index(manager, drones[1]), 1);
    EXPECT_EQ(fni_Find_Drone_Index(manager, drones[4]), -1);

    // Asking for its spot gives none and computes no formation.
    RunAs(manager, Oskarn_Combat_Manager_trk_Track, 0);
    // The answer for an unlisted drone is the zero vector, written over the -99 that Ask puts in.
    // Zero is also a real place in the world, so it cannot be told from a spot by value alone.
    const MATH_tdst_Vector spot = Ask(4);
    EXPECT_EQ(spot.x, 0.0f);
    EXPECT_EQ(spot.y, 0.0f);
    EXPECT_EQ(spot.z, 0.0f);
    EXPECT_EQ(GetInt(manager, "mb_FormationValid"), 0);
}

TEST_F(DroneCombatManagerTest, EachFrameNotesTheTargetAndTheListedDrones) {
    Place(target, {1.0f, 2.0f, 0.0f});
    for (int i = 0; i < 2; ++i) Oskarn_Combat_Manager_fn_RegisterDrone(manager, drones[i]);
    Place(drones[0], {3.0f, 0.0f, 0.0f});
    Place(drones[1], {0.0f, 4.0f, 0.0f});
    Place(drones[2], {7.0f, 7.0f, 0.0f});
    // Drone 2 has a place in the world but is not registered. The planted -5 in its would-be entry
    // shows that the update stops at the count of two and leaves later entries alone.
    SetVector(manager, "mav_DronePositions", {-5.0f, -5.0f, -5.0f}, 2);
    RunAs(manager, Oskarn_Combat_Manager_trk_Track, 0);
    EXPECT_EQ(GetVector(manager, "mv_CombatCentre").x, 1.0f);
    EXPECT_EQ(GetVector(manager, "mv_CombatCentre").y, 2.0f);
    EXPECT_EQ(GetVector(manager, "mav_DronePositions", 0).x, 3.0f);
    EXPECT_EQ(GetVector(manager, "mav_DronePositions", 1).y, 4.0f);
    EXPECT_EQ(GetVector(manager, "mav_DronePositions", 2).x, -5.0f) << "past the last listed drone";
    const MATH_tdst_Vector sight = GetVector(manager, "mav_DroneSights", 1);
    // The squared length is compared with 1, so the sight is a unit vector; its direction is not
    // checked here.
    EXPECT_NEAR(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z, 1.0f, 1e-4f);
}

TEST_F(DroneCombatManagerTest, ASpotIsKeptWhileTheTargetStandsAndComputedAgainAfterAStepOfOneAndAHalf) {
    for (int i = 0; i < 2; ++i) Oskarn_Combat_Manager_fn_RegisterDrone(manager, drones[i]);
    Place(drones[0], {0.0f, 5.0f, 0.0f});
    Place(drones[1], {0.0f, -5.0f, 0.0f});
    RunAs(manager, Oskarn_Combat_Manager_trk_Track, 0);
    const MATH_tdst_Vector first = Ask(0);
    EXPECT_EQ(GetInt(manager, "mb_FormationValid"), 1);
    EXPECT_NEAR(Gap(first, {0.0f, 0.0f, 0.0f}), 2.5f, 1e-3f) << "on the ring about the target";

    // A stored spot changed behind the manager's back shows whether the
    // next answer is read or computed.
    const MATH_tdst_Vector planted{9.0f, 9.0f, 9.0f};
    // The cases enclose the limit: a step of 1.0 keeps the stored spot, a step of 1.5 already
    // gives a new one.
    const struct {
        float step;  // the target's place in x
        bool kept;
    } cases[] = {{0.0f, true}, {1.0f, true}, {1.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Place(target, {0.0f, 0.0f, 0.0f});
        RunAs(manager, Oskarn_Combat_Manager_trk_Track, 0);
        Ask(0);  // the formation is made here at the latest
        // Planted after the Ask above, since an Ask that computes the formation would overwrite
        // it.
        SetVector(manager, "mav_DroneGoals", planted, 0);
        Place(target, {c.step, 0.0f, 0.0f});
        RunAs(manager, Oskarn_Combat_Manager_trk_Track, 0);
        const MATH_tdst_Vector again = Ask(0);
        if (c.kept) {
            EXPECT_EQ(again.x, planted.x);
        } else {
            EXPECT_NEAR(Gap(again, {c.step, 0.0f, 0.0f}), 2.5f, 1e-3f);
            // The centre of the formation moves along with a new computation, so the next step is
            // measured from the new place.
            EXPECT_EQ(GetVector(manager, "mv_FormationCentre").x, c.step);
        }
    }
}

TEST_F(DroneCombatManagerTest, TheRefreshPeriodMakesTheFormationInvalid) {
    Oskarn_Combat_Manager_fn_RegisterDrone(manager, drones[0]);
    RunAs(manager, Oskarn_Combat_Manager_trk_Track, 0);
    // The formation is computed on request, not by the frame function, so a spot must be asked for
    // before the flag can be 1.
    Ask(0);
    ASSERT_EQ(GetInt(manager, "mb_FormationValid"), 1);
    SetFloat(manager, "mf_RefreshPeriod", 1.0f);
    // Moves the stamp back instead of running the clock. With a period of 1, an age of 0.5 keeps
    // the formation and an age of 1.5 drops it.
    SetFloat(manager, "mf_LastRefresh", AI_EvalFunc_TIMEGet_C() - 0.5f);
    RunAs(manager, Oskarn_Combat_Manager_trk_Track, 0);
    EXPECT_EQ(GetInt(manager, "mb_FormationValid"), 1) << "half the period";
    SetFloat(manager, "mf_LastRefresh", AI_EvalFunc_TIMEGet_C() - 1.5f);
    RunAs(manager, Oskarn_Combat_Manager_trk_Track, 0);
    EXPECT_EQ(GetInt(manager, "mb_FormationValid"), 0);
    // The expiry also takes the current time as its new stamp; with the old one the formation
    // would be dropped again on each following frame.
    EXPECT_FLOAT_EQ(GetFloat(manager, "mf_LastRefresh"), AI_EvalFunc_TIMEGet_C());
}

}  // namespace
