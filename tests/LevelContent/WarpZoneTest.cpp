// The warp zone: it fires only once all its actors are inside (the first
// ten objects found count), tells the listeners at once, runs the timed
// sequence (rewind lock 4.5 s and the screen effect at its start, placement
// at 1.5 s, firing at 2.0 s with the lock at 2.0 s), places the hero in his
// destination's world, the companion into hers, and any other actor on its
// destination's matrix (with message 106 when asked), switches its targets
// on, and re-arms or ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/LevelContent/IO_WarpZone.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"

namespace {

using leveltest::Hex;
using Strings = std::vector<std::string>;

constexpr uint32_t kBodies = 0x0B1D2520u;  // zonedef and set pairs, one per body
constexpr int kBodyCount = 14;

// The bodies' model: any scripted object with a message box.
const AI_tdst_LayoutVar kBodyVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kBodyLayout = {"WarpBody", 0, 4, kBodyVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kBodyLayout, nullptr};

class Warp : public leveltest::LevelTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        LevelTest::SetUp();
    }
    void TearDown() override {
        // Objects sent to the other world come back before the world goes.
        for (auto& [o, w] : moved_) o->pst_World = w;
        if (other_) WOR_World_Destroy(other_);
        other_ = nullptr;
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        LevelTest::TearDown();
    }

    // The zone: a 2 x 2 x 2 volume at (10, 10, 0), event 12, actors the hero
    // H and the companion N (the third slot as the values give), their
    // destinations DH, DN and DX far away, targets T0 and T1, listener L.
    // Bodies far from the zone: H, N, X and the crowd C0..C10, each with a
    // tested box as zone 2.
    void Build(std::vector<std::string> values) {
        for (int i = 0; i < kBodyCount; ++i) {
            const uint32_t key = kBodies + 2 * static_cast<uint32_t>(i);
            AddManifest("[zonedef " + Hex(key) +
                        "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\n"
                        "zone = box -0.3 -0.3 0 0.3 0.3 1.7 tested\n\n[zoneset " + Hex(key + 1) +
                        "]\ndefinition = " + Hex(key) + "\n");
        }
        AddGameState();
        AddRegistry();
        scriptmodel::ModelObject vcr;
        vcr.name = "VCR";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        Add(vcr);
        int body = 0;
        auto zoned = [&](scriptmodel::ModelObject o) {
            o.fields = "identity+ = ZDE\nzones = " + Hex(kBodies + 2 * static_cast<uint32_t>(body++) + 1) + "\n";
            o.position = {-10.0f, -10.0f, 0.0f};
            Add(o);
        };
        // The crowd is loaded first, so that it comes first in the world's
        // tables; the companion comes last.
        for (int i = 0; i < 11; ++i) {
            scriptmodel::ModelObject o;
            o.name = "C" + std::to_string(i);
            o.layout = "WarpBody";
            zoned(o);
        }
        scriptmodel::ModelObject hero;
        hero.name = "H";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        zoned(hero);
        for (const char* n : {"X", "N"}) {
            scriptmodel::ModelObject o;
            o.name = n;
            o.layout = "WarpBody";
            zoned(o);
        }
        AddPlain("DH", {30.0f, 0.0f, 1.0f});
        AddPlain("DN", {30.0f, 4.0f, 1.0f});
        AddPlain("DX", {-30.0f, 8.0f, 2.0f});
        for (const char* n : {"T0", "T1", "L"}) AddPlain(n, {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject zone;
        zone.name = "Zone";
        zone.layout = "IO_WarpZone";
        zone.position = {10.0f, 10.0f, 0.0f};
        zone.functions = {IO_WarpZone_C_Key_trk_Messages, IO_WarpZone_C_Key_trk_Init, IO_WarpZone_C_Key_trk_Init2,
                          IO_WarpZone_C_Key_trk_Main};
        zone.fields = "box = -1 -1 0 1 1 2\n";
        values.insert(values.begin(), {"mi_Event 12", "mi_StartRunning 1", "mk_owner 77"});
        zone.values = std::move(values);
        Add(zone);
        Load();
        me_ = Named("Zone");
        for (const char* n : {"T0", "T1", "L", "X"}) AI_EvalFunc_MSGBoxEnable_C(Named(n));
        AI_EvalFunc_AIMainActorSet_C(Named("H"), 0);
        AI_EvalFunc_AIMainActorSet_C(Named("N"), 1);
        SetObject(me_, "mo_Actors_0", Named("H"));
        SetObject(me_, "mo_Actors_1", Named("N"));
        SetObject(me_, "mo_Destinations_0", Named("DH"));
        SetObject(me_, "mo_Destinations_1", Named("DN"));
        SetObject(me_, "mo_Destinations_2", Named("DX"));
        SetObject(me_, "mo_Targets_0", Named("T0"));
        SetObject(me_, "mo_Targets_1", Named("T1"));
        const MATH_tdst_Vector sight{0.0f, -1.0f, 0.0f};
        for (const char* n : {"DH", "DX"}) AI_EvalFunc_OBJSightSet_C(Named(n), &sight);
        RunFrames(1);
        RunAs(me_, IO_WarpZone_trk_Init);
        RunAs(me_, IO_WarpZone_trk_Init2);
        ObjectRegistry_fn_AddListener(Object(ObjectRegistry_C_ObjectKey), Named("L"));
    }
    OBJ_tdst_GameObject* Named(const std::string& n) const { return Object(std::string_view(n)); }
    void Put(const std::string& n, MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(Named(n), &p); }
    void Inside(const std::string& n) { Put(n, {10.0f, 10.0f, 0.0f}); }
    MATH_tdst_Vector At(const std::string& n) {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(Named(n), &p);
        return p;
    }
    // Every message the targets, the listener and X hold, "NAME:type/id"
    // ("/param" for 352, "<self" when the target sent it itself), oldest
    // first; the boxes are emptied.
    Strings Heard() {
        Strings out;
        for (const char* n : {"T0", "T1", "L", "X"}) {
            OBJ_tdst_GameObject* o = Named(n);
            for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
                const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
                std::string text = std::string(n) + ":" + std::to_string(m->i_Type) + "/" + std::to_string(m->i_Id);
                if (m->i_Id == 352) text += "/" + std::to_string(m->i_Param);
                if (m->pst_Sender == o) text += "<self";
                if (m->i_Type != 2 && m->i_Type != 106 && m->pst_Object2 != me_) text += " without the zone";
                out.push_back(text);
            }
            AI_EvalFunc_MSGBoxEmpty_C(o);
        }
        return out;
    }
    float Lock() { return GetFloat(Named("VCR"), "mf_RewindLock"); }
    // Sends the destination DH to a world of its own.
    WOR_tdst_World* OtherWorldFor(const char* destination) {
        other_ = WOR_World_Create();
        WOR_InitObjectTables(other_, 16, 1);
        OBJ_tdst_GameObject* d = Named(destination);
        moved_.push_back({d, d->pst_World});
        moved_.push_back({Named("H"), Named("H")->pst_World});
        d->pst_World = other_;
        return other_;
    }

    OBJ_tdst_GameObject* me_ = nullptr;
    WOR_tdst_World* other_ = nullptr;
    std::vector<std::pair<OBJ_tdst_GameObject*, WOR_tdst_World*>> moved_;
};

TEST_F(Warp, OneOfTwoActorsInsideDoesNotFire) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    for (const char* n : {"H", "N"}) {
        SCOPED_TRACE(n);
        Put("H", {-10.0f, -10.0f, 0.0f});
        Put("N", {-10.0f, -10.0f, 0.0f});
        Inside(n);
        RunFrames(5);
        EXPECT_TRUE(Heard().empty());
        EXPECT_EQ(GetInt(me_, "mi_Done"), 0);
    }
    Inside("H");
    RunFrames(1);
    EXPECT_EQ(Heard(), (Strings{"T0:110/0", "T1:110/0", "L:2/352/12"}));
    EXPECT_EQ(GetInt(me_, "mi_Done"), 1);
    EXPECT_FLOAT_EQ(Lock(), 2.0f);
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[2], nullptr);
    // Done: a 110 no longer starts it.
    AI_EvalFunc_MSGSendId_C(me_, 110, 0);
    RunFrames(3);
    EXPECT_EQ(InstanceOf(me_)->apst_Tracks[2], nullptr);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Warp, AnActorBeyondTheFirstTenFoundCountsAsAbsent) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    // The crowd comes first in the world's tables: the actors are found
    // among the first ten only once the crowd has left.
    for (int i = 0; i < 11; ++i) Inside("C" + std::to_string(i));
    Inside("X");
    Inside("H");
    Inside("N");
    RunFrames(5);
    EXPECT_EQ(GetInt(me_, "mi_Done"), 0);
    EXPECT_TRUE(Heard().empty());
    for (int i = 0; i < 11; ++i) Put("C" + std::to_string(i), {-10.0f, -10.0f, 0.0f});
    RunFrames(1);
    EXPECT_EQ(GetInt(me_, "mi_Done"), 1);
}

TEST_F(Warp, TheTimedSequenceLocksPlacesAndFiresOnTime) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Timed 1", "mi_Place 1", "mi_EffectParam 7", "mi_Send104 1"}));
    WOR_tdst_World* there = OtherWorldFor("DH");
    Inside("H");
    Inside("N");
    RunFrames(1);
    EXPECT_EQ(Heard(), Strings{"L:2/352/12"});
    EXPECT_EQ(GetInt(me_, "mi_Phase"), 2);
    EXPECT_FLOAT_EQ(Lock(), 4.5f);
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me_, AI_C_ScreenFadeEffectId, 25100), 7);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me_, AI_C_ScreenFadeEffectId, 25000), 0.5f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me_, AI_C_ScreenFadeEffectId, 25001), 1.0f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me_, AI_C_ScreenFadeEffectId, 25002), 0.5f);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(GetInt(me_, "mi_ActorState_" + std::to_string(i)), 1);
    // 1.5 s in: placed.
    RunFrames(85);
    EXPECT_EQ(GetInt(me_, "mi_Phase"), 2);
    EXPECT_NEAR(At("H").x, 10.0f, 1e-4f);
    RunFrames(6);
    EXPECT_EQ(GetInt(me_, "mi_Phase"), 3);
    EXPECT_NEAR(At("H").x, 30.0f, 1e-4f);
    EXPECT_NEAR(At("H").y, 0.0f, 1e-4f);
    EXPECT_EQ(Named("H")->pst_World, there);
    EXPECT_EQ(GetInt(me_, "mi_ActorState_0"), 3);
    EXPECT_TRUE(Heard().empty());
    // 2.0 s in: fired, the targets sending to themselves, the lock raised
    // to 2 s.
    RunFrames(25);
    EXPECT_TRUE(Heard().empty());
    SetFloat(Named("VCR"), "mf_RewindLock", 0.0f);
    RunFrames(6);
    EXPECT_EQ(Heard(), (Strings{"T0:104/0<self", "T1:104/0<self"}));
    EXPECT_FLOAT_EQ(Lock(), 2.0f);
    EXPECT_EQ(GetInt(me_, "mi_Done"), 1);
}

TEST_F(Warp, ARepeatingZoneReArmsAndOtherActorsTakeTheirDestinationsMatrix) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Repeat 1", "mi_Place 1", "mi_Send106 1", "mi_Orient 1"}));
    SetObject(me_, "mo_Actors_1", nullptr);
    SetObject(me_, "mo_Actors_2", Named("X"));
    Inside("H");
    Inside("X");
    RunFrames(1);
    EXPECT_EQ(Heard(), (Strings{"T0:110/0", "T1:110/0", "L:2/352/12", "X:106/0"}));
    EXPECT_NEAR(At("X").x, -30.0f, 1e-4f);
    EXPECT_NEAR(At("X").y, 8.0f, 1e-4f);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(Named("X"), &sight);
    EXPECT_NEAR(sight.y, -1.0f, 1e-4f);
    EXPECT_EQ(GetInt(me_, "mi_Done"), 0);
    EXPECT_NE(InstanceOf(me_)->apst_Tracks[2], nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetInt(me_, "mi_ActorState_" + std::to_string(i)), 0);
    // Both back inside: it fires again.
    Inside("H");
    Inside("X");
    RunFrames(1);
    EXPECT_EQ(Heard(), (Strings{"T0:110/0", "T1:110/0", "L:2/352/12", "X:106/0"}));
}

}  // namespace
