// The hurt zone: switched by the generic or its own message codes, it has
// the actor register hurt the actors in its volume once per interval, with
// the message it builds (subtype from its mode, a cell centre in mode 2),
// and keeps its on/off state under its owner key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/LevelContent/IO_HurtZone.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Builds a hurt zone and an actor register with one actor inside the zone's volume and one
// outside, then checks when the zone is on, whom it hurts, and what its message holds. Messages
// sent with Tell are handled on the next frame, so a test steps frames before it looks at the zone
// or at the actors' boxes. The message builder, the register's volume test and the restore
// function are also called directly, without the zone being switched on. Values passed to Build
// override the standard ones.
constexpr uint32_t kOwner = 0x0B1D0D00u;

class HurtZone : public leveltest::LevelTest {
protected:
    // The zone at (10, 0, 0), its volume 3 x 2 x 2 from its origin, damage 5,
    // parameter 9, interval 1; the actor register lists E1 (inside) and E2
    // (outside).
    void Build(std::vector<std::string> values) {
        scriptmodel::ModelObject actors;
        actors.name = "Actors";
        actors.layout = "Actor_Manager";
        actors.key = Actor_Manager_C_ObjectKey;
        actors.functions = {Actor_Manager_C_Key_trk_Messages, Actor_Manager_C_Key_trk_OnRemoved};
        Add(actors);
        AddPlain("E1", {11.0f, 1.0f, 0.5f});
        AddPlain("E2", {20.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject zone;
        zone.name = "Zone";
        zone.layout = "IO_HurtZone";
        zone.position = {10.0f, 0.0f, 0.0f};
        zone.functions = {IO_HurtZone_C_Key_trk_Messages, IO_HurtZone_C_Key_trk_Hurt, IO_HurtZone_C_Key_trk_InitCheck,
                          IO_HurtZone_C_Key_trk_Init, IO_HurtZone_C_Key_trk_Save};
        // The standard values go in front, so a test's own entry for the same variable comes later
        // and wins, as "mk_owner -1" does in the last test.
        values.insert(values.begin(), {"mf_Damage 5", "mi_Param 9", "mf_Interval 1",
                                       "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        zone.values = std::move(values);
        Add(zone);
        Load();
        zone_ = Named("Zone");
        float* bv = zone_->pst_BV;
        // A failed assertion here leaves Build but not the test, which is why the tests wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(bv, nullptr);
        OBJ_BV_SetMarker(bv, OBJ_C_BV_AABBox);
        // The box in the zone's own frame, in both the tested and the
        // corner words.
        const float box[12] = {0.0f, 0.0f, 0.0f, 3.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, 3.0f, 2.0f, 2.0f};
        for (int i = 0; i < 12; ++i) bv[i] = box[i];
        // An actor needs an enabled box for its hurt messages to be counted, and a place in the
        // register, which takes it as an engine address.
        for (const char* n : {"E1", "E2"}) {
            AI_EvalFunc_MSGBoxEnable_C(Named(n));
            Actor_Manager_fn_AddActor(Object(Actor_Manager_C_ObjectKey), 1, plat::ToEngineAddress(Named(n)));
        }
        RunFrames(1);
        // The zone is given no start track, so both tracks are run by hand, after its volume and
        // the register's list have been filled.
        RunAs(zone_, IO_HurtZone_trk_InitCheck);
        RunAs(zone_, IO_HurtZone_trk_Init);
    }
    OBJ_tdst_GameObject* Named(const char* n) const { return Object(std::string_view(n)); }
    void Tell(int32_t type, int32_t id = 0) { AI_EvalFunc_MSGSendId_C(zone_, type, id); }
    // The flag alone is not enough: the zone counts as on when track slot 2 is filled too.
    bool On() { return GetInt(zone_, "mi_On") != 0 && InstanceOf(zone_)->apst_Tracks[2] != nullptr; }
    // Hurt messages waiting for the actor; its box is emptied.
    int Hurts(const char* name) {
        // Other message types are taken out as well but not counted, so a second call sees just
        // what came in since.
        int n = 0;
        AI_Message m{};
        while (AI_TakeNewestMessage(Named(name), &m)) n += m.i_Type == 1;
        return n;
    }

    OBJ_tdst_GameObject* zone_ = nullptr;
};

TEST_F(HurtZone, GenericMessagesSwitchIt) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    EXPECT_FALSE(On());
    // The steps build on each other. The last one, an unknown id, comes while the zone is off and
    // must leave it off.
    const struct {
        int32_t type, id;
        bool on;
    } steps[] = {{110, 0, true}, {2, 207, false}, {2, 206, true}, {111, 0, false}, {2, 250, false}};
    for (const auto& s : steps) {
        Tell(s.type, s.id);
        RunFrames(1);
        EXPECT_EQ(On(), s.on) << s.type << "/" << s.id;
    }
}

TEST_F(HurtZone, CustomCodesReplaceTheGenericOnesAndStopTheDrainOnAMatch) {
    // On: type 300 with any id; off: type 301 with id 7.
    ASSERT_NO_FATAL_FAILURE(
        Build({"mi_CustomCodes 1", "mi_OnCode 300", "mi_OffCode " + std::to_string(301 | (7 << 16))}));
    // A code holds the type in its low 16 bits and the id above them, and id 0 accepts any id. So
    // 300 with id 55 switches it on, while 301 with id 6 does not match the off code and leaves it
    // on. The generic 110 and 111 do nothing here.
    const struct {
        int32_t type, id;
        bool on;
    } steps[] = {{110, 0, false}, {300, 55, true}, {301, 6, true}, {111, 0, true}, {301, 7, false}};
    for (const auto& s : steps) {
        Tell(s.type, s.id);
        RunFrames(1);
        EXPECT_EQ(On(), s.on) << s.type << "/" << s.id;
    }
    // Two codes in one frame: the newest is taken, the other waits a frame.
    Tell(300, 1);
    Tell(301, 7);
    RunFrames(1);
    // Taking a match ends the frame's reading, so the older on message is handled last and decides
    // the final state.
    EXPECT_FALSE(On());
    RunFrames(1);
    EXPECT_TRUE(On());
}

TEST_F(HurtZone, ActorsInsideAreHurtOncePerInterval) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Tell(110);
    int frames = 0;
    // The moment of the first hit is not fixed, so it is searched for, with a limit of 200 frames.
    // Each look empties the box, and the counting below starts from that hit.
    while (Hurts("E1") == 0 && frames < 200) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_LT(frames, 200);
    // An interval of 1 lasts about 60 frames: none may come within 58 frames of the first hit, and
    // exactly one within 62.
    RunFrames(58);
    EXPECT_EQ(Hurts("E1"), 0);
    RunFrames(4);
    EXPECT_EQ(Hurts("E1"), 1);
    // E2's box is read here for the first time, so the 0 covers the whole run up to now.
    EXPECT_EQ(Hurts("E2"), 0);
    // The clock going back lets it hit at once.
    SetFloat(zone_, "mf_LastHit", GetFloat(zone_, "mf_LastHit") + 100.0f);
    RunFrames(2);
    EXPECT_EQ(Hurts("E1"), 1);
}

TEST_F(HurtZone, TheMessageCarriesTheModeAsSubtypeAndMode2TheCellCentre) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_CellsX 3", "mi_CellsY 2", "mi_ModeOneId 3"}));
    EXPECT_EQ(GetInt(zone_, "mi_Mode"), 12);
    struct Case {
        int32_t mode;
        MATH_tdst_Vector actor;
        int32_t id;
        MATH_tdst_Vector at;
    };
    // The id is mode * 16 + 1, so mode 12 gives 193. Mode 1 instead adds mi_ModeOneId * 256 to a
    // base, and 3 gives 0x20D314. In mode 2 the actor at (11.7, 1.2) is 1.7 and 1.2 into the box,
    // in cell (1, 1) with its centre at (11.5, 1.5). Actors outside the grid get the nearest edge
    // cell: (9, -5) goes to cell (0, 0), (20, 20) to cell (2, 1).
    const Case cases[] = {
        {12, {11.0f, 1.0f, 0.5f}, 12 * 16 + 1, {10.0f, 0.0f, 0.0f}},
        {1, {11.0f, 1.0f, 0.5f}, 0x20D014 + 3 * 256, {10.0f, 0.0f, 0.0f}},
        {2, {11.7f, 1.2f, 0.5f}, 2 * 16 + 1, {11.5f, 1.5f, 2.0f}},
        {2, {9.0f, -5.0f, 0.0f}, 2 * 16 + 1, {10.5f, 0.5f, 2.0f}},
        {2, {20.0f, 20.0f, 0.0f}, 2 * 16 + 1, {12.5f, 1.5f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " actor x " << c.actor.x);
        SetInt(zone_, "mi_Mode", c.mode);
        // E2 is moved about as a probe; the builder is called for it directly, so it need not be
        // inside the volume.
        AI_EvalFunc_OBJPosSet_C(Named("E2"), &c.actor);
        AI_Message m{};
        IO_HurtZone_fn_BuildHurtMessage(zone_, &m, Named("E2"));
        EXPECT_EQ(m.i_Type, 1);
        EXPECT_EQ(m.i_Id, c.id);
        EXPECT_EQ(m.i_Param, 9);
        EXPECT_FLOAT_EQ(m.f_Value1, 5.0f);
        EXPECT_EQ(m.pst_Sender.get(), zone_);
        EXPECT_EQ(m.pst_Object2.get(), zone_);
        EXPECT_NEAR(m.st_Vector1.x, c.at.x, 1e-5f);
        EXPECT_NEAR(m.st_Vector1.y, c.at.y, 1e-5f);
        EXPECT_NEAR(m.st_Vector1.z, c.at.z, 1e-5f);
    }
    // No cells counts as one cell.
    SetInt(zone_, "mi_CellsX", 0);
    SetInt(zone_, "mi_CellsY", -4);
    AI_Message m{};
    IO_HurtZone_fn_BuildHurtMessage(zone_, &m, Named("E2"));
    // A cell is 1 wide whatever the counts are. One cell stretched over the 3 x 2 box would have
    // its centre at (11.5, 1.0), not (10.5, 0.5). The counts just limit which cell can be chosen.
    EXPECT_NEAR(m.st_Vector1.x, 10.5f, 1e-5f);
    EXPECT_NEAR(m.st_Vector1.y, 0.5f, 1e-5f);
}

TEST_F(HurtZone, TheRegisterSendsTheZonesMessage) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Mode 1", "mi_ModeOneId 2"}));
    int32_t hit = 0;
    // The zone is still off here. The register asks it for the message all the same, and the count
    // of 1 is E1 alone.
    Actor_Manager_fn_iHitActorsInVolume(Object(Actor_Manager_C_ObjectKey), &hit, zone_);
    EXPECT_EQ(hit, 1);
    AI_Message m{};
    ASSERT_TRUE(AI_TakeNewestMessage(Named("E1"), &m));
    EXPECT_EQ(m.i_Type, 1);
    EXPECT_EQ(m.i_Id, 0x20D014 + 2 * 256);
    EXPECT_EQ(m.pst_Sender.get(), zone_);
}

TEST_F(HurtZone, ItsOnStateIsKeptInBit4) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Tell(110);
    RunFrames(1);
    Tell(7, 1);
    RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
    EXPECT_EQ(AI_EvalFunc_FACTIntGet_C(), 16);
    // The zone starts on, so each value flips it: 0x0F lacks bit 4, 0xFFF0 has it, and 0x20 is the
    // bit above. Neighbouring bits must not count.
    for (const auto& [packed, on] : {std::pair{0x0F, 0}, std::pair{0xFFF0, 1}, std::pair{0x20, 0}}) {
        ASSERT_TRUE(AI_EvalFunc_FACTSelect_C(kOwner));
        AI_EvalFunc_FACTIntSet_C(packed);
        IO_HurtZone_fn_RestoreState(zone_);
        EXPECT_EQ(GetInt(zone_, "mi_On"), on) << packed;
    }
}

TEST_F(HurtZone, AMissingOwnerKeyIsReported) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner -1"}));
    EXPECT_EQ(ReportsOf("IO Hurt Zone: The owner key is not set for this object"), 1);
}

}  // namespace
