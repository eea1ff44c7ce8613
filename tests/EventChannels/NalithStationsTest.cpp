// The companion's station stand: the pad picks a station and runs it, the
// companion (the real model) is put at its start place and sent on, the
// hero is kept on her spot and hidden with four level objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/EventChannels/NalithStations.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

constexpr uint32_t kPlayerKey = 0xCC000431u;

// Each test builds one world with the stand, both actors and all place objects, then works the pad
// through Press or changes the stand's variables directly.
class Stations : public scriptmodel::ScriptModelTest {
protected:
    // An assertion that fails inside Press returns with buttons still held, so all four are
    // released here along with the main actors.
    void TearDown() override {
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        for (int b = 0; b < 4; ++b) HoldButton(b, false);
        ScriptModelTest::TearDown();
    }
    // Takes the stand's starting station and whether it is on. The stand's start function has
    // already run when this returns.
    void Build(int32_t station, int32_t active) {
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        h.key = kPlayerKey;
        // The hero needs Msg in his identity because a test takes the stand's message from his
        // box.
        h.fields = "identity+ = Msg";
        Add(h);
        scriptmodel::ModelObject n;
        n.name = "Companion";
        n.layout = "Nalith";
        // Away from every start place, so that being moved by the stand can be noticed.
        n.position = {-5.0f, -5.0f, 0.0f};
        Add(n);
        // Each station has its own x, from -8 upwards, with its start at y 2 and its goal at y 6.
        for (int i = 0; i < NalithStations_C_Stations; ++i) {
            AddPlain("Start" + std::to_string(i), {float(i) - 8.0f, 2.0f, 0.0f});
            AddPlain("Goal" + std::to_string(i), {float(i) - 8.0f, 6.0f, 0.0f});
        }
        for (int i = 0; i < NalithStations_C_Interactions; ++i)
            AddPlain("Interaction" + std::to_string(i), {float(i) - 8.0f, 9.0f, 0.0f});
        for (int k = 0; k < 4; ++k)
            AddPlain("Hidden" + std::to_string(k), {0.0f, -8.0f, 0.0f}, NalithStations_C_HiddenKeys[k]);
        scriptmodel::ModelObject s;
        s.name = "Stand";
        s.layout = "NalithStations";
        s.tracks[0] = NalithStations_C_Key_trk_Main;
        s.values = {"mi_Station " + std::to_string(station), "mi_Active " + std::to_string(active)};
        Add(s);
        Load();
        hero = Object("Hero");
        nalith = Object("Companion");
        stand = Object("Stand");
        for (int i = 0; i < NalithStations_C_Stations; ++i) {
            // The array holds pairs, the start at an even index and the goal after it: station 5
            // uses 10 and 11.
            SetObject(stand, "mo_StationPlaces", Object("Start" + std::to_string(i)), 2 * i);
            SetObject(stand, "mo_StationPlaces", Object("Goal" + std::to_string(i)), 2 * i + 1);
        }
        for (int i = 0; i < NalithStations_C_Interactions; ++i)
            SetObject(stand, "mo_Interactions", Object("Interaction" + std::to_string(i)), i);
        // The main actors must be set before the start function, which takes the hero and the
        // companion from them into the stand's variables.
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        AI_EvalFunc_AIMainActorSet_C(nalith, 1);
        RunAs(stand, NalithStations_trk_Start);
    }
    // Presses the buttons together: held until the pad shows them all down
    // (the frame the stand sees them pressed), then released until it
    // shows them up.
    void Press(const std::vector<int>& buttons) {
        // True when every listed button is in the wanted state on pad 0; a single one that differs
        // makes it false.
        const auto all = [&](bool down) {
            for (int b : buttons)
                if ((AI_EvalFunc_INOButtonDown_C(0, b) != 0) != down) return false;
            return true;
        };
        for (int b : buttons) HoldButton(b, true);
        // The state is checked before each frame, so the loop stops on the first frame that shows
        // the buttons down. Sixty frames is the limit, after which the assertion fails instead of
        // hanging.
        for (int i = 0; i < 60 && !all(true); ++i) RunFrames(1);
        ASSERT_TRUE(all(true));
        for (int b : buttons) HoldButton(b, false);
        // Waiting for the release makes the next Press a new press and not a continued hold.
        for (int i = 0; i < 60 && !all(false); ++i) RunFrames(1);
        ASSERT_TRUE(all(false));
    }
    // Where the companion was last sent, or the start place she was put at.
    OBJ_tdst_GameObject* Destination() const { return GetObject(nalith, "mk_Destination"); }

    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* nalith = nullptr;
    OBJ_tdst_GameObject* stand = nullptr;
};

TEST_F(Stations, TheStartPutsTheCompanionAtTheStationsStartFacingEast) {
    ASSERT_NO_FATAL_FAILURE(Build(5, 0));
    EXPECT_EQ(GetObject(stand, "mo_Tarvo"), hero);
    EXPECT_EQ(GetObject(stand, "mo_Nalith"), nalith);
    EXPECT_EQ(Destination(), Object("Start5"));
    // East is the positive x axis, so the sight vector should be close to (1, 0).
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(nalith, &sight);
    EXPECT_NEAR(sight.x, 1.0f, 1e-4f);
    EXPECT_NEAR(sight.y, 0.0f, 1e-4f);
}

// Button 0 runs the station, 1 places her again, 2 and 3 step forward and back. Nine stations wrap
// at both ends: 8 goes to 0 and 0 to 8. Stations 3, 4 and 6 run to an interaction object, the
// other stations tried here to their goal.
TEST_F(Stations, ThePadPicksAndRunsStations) {
    const struct {
        const char* what;
        int32_t station;
        std::vector<int> buttons;
        int32_t station_after;
        const char* destination;
    } cases[] = {
        {"button 2 at station 8 wraps to 0", 8, {2}, 0, "Start0"},
        {"button 3 at station 0 wraps to 8", 0, {3}, 8, "Start8"},
        {"button 2 moves on", 3, {2}, 4, "Start4"},
        {"button 1 places again", 2, {1}, 2, "Start2"},
        {"buttons 0 and 2 together run and stay", 1, {0, 2}, 1, "Goal1"},
        {"station 4 runs to the second interaction object", 4, {0}, 4, "Interaction1"},
        {"station 3 to the first", 3, {0}, 3, "Interaction0"},
        {"station 6 to the fourth", 6, {0}, 6, "Interaction3"},
        {"station 7 to its destination", 7, {0}, 7, "Goal7"},
        {"a station out of range is station 0", 12, {0}, 12, "Goal0"},
        {"and moves on from 0", -3, {2}, 1, "Start1"},
    };
    // The stand must be on, or it would ignore the pad.
    ASSERT_NO_FATAL_FAILURE(Build(0, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written straight into the variable, past the stand's own range handling. Running station
        // 12 uses station 0 but leaves the 12 in place, while stepping on from -3 counts from 0
        // and stores 1.
        SetInt(stand, "mi_Station", c.station);
        ASSERT_NO_FATAL_FAILURE(Press(c.buttons));
        EXPECT_EQ(GetInt(stand, "mi_Station"), c.station_after);
        EXPECT_EQ(Destination(), Object(c.destination));
    }
}

TEST_F(Stations, WhileOnItHidesTheHeroAndKeepsHimOnTheCompanionsSpot) {
    ASSERT_NO_FATAL_FAILURE(Build(2, 0));
    RunFrames(3);
    EXPECT_EQ(hero->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u) << "off: nothing";
    // While the stand is off, button 2 must not move it on from station 2.
    Press({2});
    EXPECT_EQ(GetInt(stand, "mi_Station"), 2);
    SetInt(stand, "mi_Active", 1);
    AI_Message m{};
    // Empties the hero's box, so that the message examined below was sent during the one frame
    // that follows.
    while (AI_TakeNewestMessage(hero, &m)) {
    }
    RunFrames(1);
    EXPECT_NE(hero->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    // The four level objects are found by their keys and must be hidden together with the hero.
    for (int k = 0; k < 4; ++k)
        EXPECT_NE(Object(NalithStations_C_HiddenKeys[k])->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u) << k;
    MATH_tdst_Vector at{}, hers{};
    AI_EvalFunc_OBJPosGet_C(hero, &at);
    AI_EvalFunc_OBJPosGet_C(nalith, &hers);
    EXPECT_NEAR(at.x, hers.x, 1e-3f);
    EXPECT_NEAR(at.y, hers.y, 1e-3f);
    // The stand sends the hero a type-2 message with id 0 and names itself both as sender and as
    // second object.
    ASSERT_TRUE(AI_TakeNewestMessage(hero, &m));
    EXPECT_EQ(m.i_Type, 2);
    EXPECT_EQ(m.i_Id, 0);
    EXPECT_EQ(m.i_Param, 0);
    EXPECT_EQ(m.pst_Sender.get(), stand);
    EXPECT_EQ(m.pst_Object2.get(), stand);
}

TEST_F(Stations, WithoutTheCompanionNothingBreaks) {
    ASSERT_NO_FATAL_FAILURE(Build(4, 1));
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    // Build's start has already stored the companion in the stand, so both that variable and the
    // main actor slot are emptied before the start runs again.
    SetObject(stand, "mo_Nalith", nullptr);
    RunAs(stand, NalithStations_trk_Start);
    Press({0});
    Press({2});
    // Running station 4 without her changes nothing here; the second press still steps from 4 to
    // 5.
    EXPECT_EQ(GetInt(stand, "mi_Station"), 5);
    // Hiding the hero does not depend on the companion being there.
    EXPECT_NE(hero->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
}

}  // namespace
