// Body contact areas: when the watch starts and stops, the instance pairs
// each bone adds, which bones count as a contact, the pad pulse chances by
// the contact's length, and a missing particle generator.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/LevelContent/LVLbodyContact.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/GlobalFixture.h"
#include "fixtures/RumbleManager.h"

namespace {

constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr uint32_t kGeneratorA = 0x870053E8u;
constexpr uint32_t kGeneratorB = 0x870053E9u;

class BodyContact : public leveltest::LevelTest {
protected:
    // The area at the origin, a box of 2 x 2 x 2 above it, radius 2; the
    // player 1.5 away; nine stand-in bones, outside the box to begin with.
    void Build(bool second_generator = true) {
        std::string particles = "[particles 0x0B1D0E20]\ncount = 32\nflags = 0x40\n\n";
        for (uint32_t key : {kGeneratorA, kGeneratorB}) {
            if (key == kGeneratorB && !second_generator) continue;
            particles += "[object " + leveltest::Hex(key) + "]\nworld = 0x0B100003\nname = \"Gen" +
                         std::to_string(key & 0xF) + "\"\nidentity = BaseObject Visual\nposition = 0 0 0\n"
                         "graphic = 0x0B1D0E20\n\n";
        }
        AddManifest(particles);
        AddGameState();
        Add(rumbletest::Manager({0.0f, 0.0f, -5.0f}));
        scriptmodel::ModelObject player;
        player.name = "Player";
        player.layout = "Tarvo";
        player.key = kPlayerKey;
        player.position = {1.5f, 0.0f, 0.0f};
        Add(player);
        for (int k = 0; k < BodyContactArea_C_BoneCount; ++k) AddPlain("Bone" + std::to_string(k), {5.0f, 5.0f, 0.0f});
        scriptmodel::ModelObject area;
        area.name = "Area";
        area.layout = "BodyContactArea";
        area.tracks[0] = BodyContactArea_C_Key_trk_Init;
        area.functions = {BodyContactArea_C_Key_trk_Idle, BodyContactArea_C_Key_trk_Watch};
        area.values = {"mf_Radius 2", "mk_EntryTargetA " + leveltest::Hex(kGeneratorA)};
        if (second_generator) area.values.push_back("mk_EntryTargetB " + leveltest::Hex(kGeneratorB));
        area.fields = "box = -1 -1 0 1 1 2";
        Add(area);
        ASSERT_NO_FATAL_FAILURE(Load());
        this->area = Object("Area");
        this->player = Object(kPlayerKey);
        RunFrames(1);
        // The player of the tests has no skeleton: his bones are stood in for.
        for (int k = 0; k < BodyContactArea_C_BoneCount; ++k) SetObject(this->area, "mk_Bones", Bone(k), k);
    }
    OBJ_tdst_GameObject* Bone(int k) { return Object("Bone" + std::to_string(k)); }
    void Put(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(o, &at); }
    // A bone into the middle of the area's box.
    void PutBoneInside(int k) { Put(Bone(k), {0.0f, 0.0f, 1.0f}); }
    AI_Function* Track0() { return InstanceOf(area)->apst_Tracks[0]; }
    static AI_Function* Fn(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_C_Type_Function, key)));
    }
    size_t Emissions(uint32_t key) { return globalfix::EmissionsSinceLoad(Object(key)).size(); }
    OBJ_tdst_GameObject* Rumble() { return Object(PadRumbleManager_C_ObjectKey); }

    OBJ_tdst_GameObject* area = nullptr;
    OBJ_tdst_GameObject* player = nullptr;
};

TEST_F(BodyContact, TheWatchStartsWithinTheRadiusAndStopsBeyondIt) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_FLOAT_EQ(GetFloat(area, "mf_Radius"), 4.0f);
    EXPECT_EQ(Track0(), Fn(BodyContactArea_C_Key_trk_Watch));
    // Between r and sqrt(r^2 + 1) the watch goes on...
    Put(player, {2.1f, 0.0f, 0.0f});
    RunFrames(2);
    EXPECT_EQ(Track0(), Fn(BodyContactArea_C_Key_trk_Watch));
    // ...beyond it the area idles.
    Put(player, {2.3f, 0.0f, 0.0f});
    RunFrames(1);
    EXPECT_EQ(Track0(), Fn(BodyContactArea_C_Key_trk_Idle));
    // Idle: back within sqrt(r^2 + 1) is not enough, within r it watches
    // again, at the latest 11 frames on.
    Put(player, {2.1f, 0.0f, 0.0f});
    RunFrames(24);
    EXPECT_EQ(Track0(), Fn(BodyContactArea_C_Key_trk_Idle));
    Put(player, {1.9f, 0.0f, 0.0f});
    int frames = 0;
    while (Track0() != Fn(BodyContactArea_C_Key_trk_Watch) && frames < 30) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_LE(frames, 11);
    EXPECT_EQ(Track0(), Fn(BodyContactArea_C_Key_trk_Watch));
}

TEST_F(BodyContact, ABoneAddsOnePairEveryFifthOfASecondOrSo) {
    MATH_srand(7);
    ASSERT_NO_FATAL_FAILURE(Build());
    PutBoneInside(0);
    RunFrames(180);
    // Three seconds: one pair at least every 0.25 s, at most every 0.2 s.
    const size_t a = Emissions(kGeneratorA);
    EXPECT_GE(a, 12u);
    EXPECT_LE(a, 16u);
    EXPECT_EQ(Emissions(kGeneratorB), a);
    EXPECT_GT(GetFloat(player, "mf_LastContactTime"), 0.0f);
}

TEST_F(BodyContact, TheTwoLooseBonesAddInstancesButAreNoContact) {
    MATH_srand(7);
    ASSERT_NO_FATAL_FAILURE(Build());
    PutBoneInside(1);
    PutBoneInside(2);
    RunFrames(120);
    EXPECT_GE(Emissions(kGeneratorA), 16u);
    EXPECT_TRUE(rumbletest::Pulses(Rumble()).empty());
    EXPECT_EQ(GetFloat(player, "mf_LastContactTime"), 0.0f);
}

TEST_F(BodyContact, ThePulseChanceFallsAsTheContactLasts) {
    MATH_srand(12345);
    ASSERT_NO_FATAL_FAILURE(Build());
    PutBoneInside(4);
    constexpr int kFrames = 3000;
    const struct {
        float seconds;
        double chance;
    } cases[] = {{1.0f, 1.0 / 3.0}, {3.0f, 1.0 / 7.0}, {6.0f, 1.0 / 15.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        int pulses = 0;
        for (int i = 0; i < kFrames; ++i) {
            // A contact in every frame, this long under way.
            SetFloat(area, "mf_BoneNextTime", -100.0f, 4);
            SetFloat(area, "mf_ContactStart", AI_EvalFunc_TIMEGet_C() + 1.0f / 60.0f - c.seconds);
            SetInt(Rumble(), "mi_PulseCount", 0);
            RunFrames(1);
            pulses += static_cast<int>(rumbletest::Pulses(Rumble()).size());
        }
        const double expected = kFrames * c.chance;
        const double sd = std::sqrt(kFrames * c.chance * (1.0 - c.chance));
        EXPECT_NEAR(pulses, expected, 3.0 * sd);
    }
}

TEST_F(BodyContact, AMissingGeneratorIsReportedAndSkipped) {
    MATH_srand(7);
    ASSERT_NO_FATAL_FAILURE(Build(false));
    EXPECT_EQ(ReportsOf("Body contact area: no second particle generator"), 1);
    PutBoneInside(0);
    RunFrames(60);
    EXPECT_GE(Emissions(kGeneratorA), 4u);
}

}  // namespace
