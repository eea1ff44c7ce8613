// The companion's data, start-up, registration, reset and parking, and the
// procedures other models call on her.

#include <gtest/gtest.h>

#include "Companion/CompanionFixture.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

// An empty fault list is the pass result. The finds by name compare addresses, so the lookup has
// to hand back the table itself, not an equal copy.
TEST(CompanionLayout, TablesAreSound) {
    EXPECT_TRUE(AI_LayoutFaults(Nalith_gst_Layout).empty());
    EXPECT_TRUE(AI_LayoutFaults(NalithOrder_gst_Layout).empty());
    EXPECT_EQ(AI_pst_FindModelLayout("Nalith"), &Nalith_gst_Layout);
    EXPECT_EQ(AI_pst_FindModelLayout("NalithOrder"), &NalithOrder_gst_Layout);
}

// Other models read these variables at their places.
TEST(CompanionLayout, SharedOffsetsHold) {
    const struct {
        const char* name;
        int32_t offset;
    } cases[] = {
        {"mi_PathStep", 108},       {"mi_NoPath", 136},         {"mi_State", 168},
        {"mf_ArrivalDistance", 376}, {"mv_Path", 384},          {"mi_Active", 1632},
        {"mi_Flags", 1640},         {"mi_LadderOnPath", 1732},  {"mv_Waypoint", 1800},
        {"mk_Destination", 1828},   {"mv_Position", 1832},      {"mk_CombatTarget", 1860},
    };
    for (const auto& c : cases) {
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(Nalith_gst_Layout, c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->i_Offset, c.offset) << c.name;
    }
    // At three 4-byte floats a point, 99 points take 1188 bytes from offset 384 and end at 1572,
    // before mi_Active at 1632. A longer path would run on into the variables behind it.
    EXPECT_EQ(AI_pst_LayoutFind(Nalith_gst_Layout, "mv_Path")->uw_Dim0, 99);
}

class Model : public CompanionTest {};

TEST_F(Model, InitRunsOnceAndRestoresTheDefaultOrders) {
    World w;
    w.tracks = {0, Nalith_C_Key_trk_Init, 0, 0, 0};
    Build(w);
    // Main actor 1 is emptied first, so finding her there after the frame shows that the init
    // track registered her.
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    // She starts with a default for slot 2, a stray order in slot 0 and a life of 2. Init has to
    // copy the defaults over the slots, which empties slot 0 as well, and put the life back to 5.
    SetObject(her, "mk_DefaultOrder", orders[1], 2);
    SetObject(her, "mk_OrderSlot", orders[0], 0);
    SetInt(her, "mi_Life", 2);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(1), her);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Initialised, 0);
    EXPECT_EQ(GetObject(her, "mk_OrderSlot", 0), nullptr);
    EXPECT_EQ(GetObject(her, "mk_OrderSlot", 2), orders[1]);
    EXPECT_EQ(GetInt(her, "mi_Life"), 5);
    EXPECT_EQ(GetInt(her, "mi_State"), 1);
    EXPECT_EQ(GetInt(her, "mi_SubState"), 1000);
    // Registered in group 0 and with the sectors.
    EXPECT_EQ(GetReference(registry, "mk_ActiveActors", 0), TestRecorder_Object(her));
    OBJ_tdst_GameObject* sectors = Object(Nalith_C_Obj_SectorManager);
    EXPECT_EQ(GetInt(sectors, "mi_ActorCount"), 1);
    EXPECT_EQ(GetObject(sectors, "mo_Actors", 0), her);
    EXPECT_EQ(TrackOf(3), Fn(Nalith_C_Key_trk_Look)) << "track 3 takes the look track";
}

TEST_F(Model, ParkUnregistersByTheGameStateWords) {
    Build();
    const struct {
        // The manager word alone decides whether she leaves the registry, and the sector word
        // alone whether she leaves the sector list. The director word changes neither: row {1, 0,
        // 0} keeps both entries.
        int director, manager, sectors;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.director << c.manager << c.sectors);
        TestRecorder_Reset();
        SetInt(state, "mi_ActorDirectorPresent", c.director);
        SetInt(state, "mi_ActorManagerPresent", c.manager);
        SetInt(state, "mi_SectorManagerPresent", c.sectors);
        Actor_Manager_fn_AddActor(registry, 0, plat::ToEngineAddress(her));
        OBJ_tdst_GameObject* sectors = Object(Nalith_C_Obj_SectorManager);
        // A row with a sector word of 0 leaves her in the list for the next row, so she is added
        // only when the list is empty.
        if (GetInt(sectors, "mi_ActorCount") == 0) Sector_Manager_fn_AddObject(sectors, her);
        ASSERT_EQ(GetInt(sectors, "mi_ActorCount"), 1);
        Nalith_fn_Unregister(her);
        EXPECT_EQ(GetInt(sectors, "mi_ActorCount"), c.sectors == 1 ? 0 : 1);
        EXPECT_EQ(GetReference(registry, "mk_ActiveActors", 0) == 0u, c.manager == 1);
    }
}

TEST_F(Model, ParkKeepsActionAndTrackOnlyWhileActive) {
    Build();
    AI_EvalFunc_ACTActionSet_C(her, 5);
    PutTrack(2, Nalith_C_Key_trk_Combat);
    SetInt(her, "mi_Active", 1);
    SetObject(her, "mk_CombatTarget", target);
    Nalith_fn_Park(her);
    EXPECT_EQ(GetInt(her, "mi_ParkedAction"), 5);
    EXPECT_EQ(GetReference(her, "mk_ParkedTrack"), plat::ToEngineAddress(Fn(Nalith_C_Key_trk_Combat)));
    EXPECT_EQ(TrackOf(2), nullptr);
    EXPECT_EQ(GetInt(her, "mi_Active"), 0);
    EXPECT_EQ(GetObject(her, "mk_CombatTarget"), nullptr);
    EXPECT_EQ(Action(), 1);
    // Parked again: nothing more changes.
    AI_EvalFunc_ACTActionSet_C(her, 7);
    // She is inactive by now, so action 7 must not replace the saved 5. A second park that saved
    // again would lose what the first one kept.
    Nalith_fn_Park(her);
    EXPECT_EQ(GetInt(her, "mi_ParkedAction"), 5);
}

TEST_F(Model, GettersAndSetters) {
    Build();
    int32_t out = -1;
    // The argument is taken as yes or no: 7 is stored as 1.
    Nalith_fn_SetFreeToAct(her, 7);
    EXPECT_EQ(GetInt(her, "mi_Active"), 1);
    Nalith_fn_SetFreeToAct(her, 0);
    EXPECT_EQ(GetInt(her, "mi_Active"), 0);
    // Filled with ones, so that the 0 read back without a target is known to have been written.
    MATH_tdst_Vector aim{1, 1, 1};
    Nalith_fn_vGetAimPosition(her, &aim);
    EXPECT_EQ(aim.x, 0.0f);
    SetObject(her, "mk_CombatTarget", target);
    Nalith_fn_vGetAimPosition(her, &aim);
    EXPECT_FLOAT_EQ(aim.x, 4.0f);
    EXPECT_FLOAT_EQ(aim.y, 4.0f);
    SetInt(her, "mi_State", 4);
    Nalith_fn_bIsOutOfPlay(her, &out);
    EXPECT_EQ(out, 1);
    SetInt(her, "mi_State", 5);
    Nalith_fn_bIsOutOfPlay(her, &out);
    EXPECT_EQ(out, 0);
    // Attack value: 0 outside state 5, 50, or 110 while dodging.
    Nalith_fn_iGetAttackValue(her, &out);
    EXPECT_EQ(out, 50);
    AI_EvalFunc_ACTActionSet_C(her, 72);
    Nalith_fn_iGetAttackValue(her, &out);
    EXPECT_EQ(out, 110);
    SetInt(her, "mi_State", 1);
    Nalith_fn_iGetAttackValue(her, &out);
    EXPECT_EQ(out, 0);
    // The bit is given by its number and the changed value comes back through out: 0x10 with bit 3
    // set is 0x18, and 0x18 with bit 4 cleared is 0x8.
    Nalith_fn_iSetBit(her, &out, 0x10, 3, 1);
    EXPECT_EQ(out, 0x18);
    Nalith_fn_iSetBit(her, &out, 0x18, 4, 0);
    EXPECT_EQ(out, 0x8);
    // The answer is the bit's mask, not 1: bit 4 of 0x18 gives 0x10. A caller that compares the
    // result with 1 would miss it.
    Nalith_fn_iTestBit(her, &out, 0x18, 4);
    EXPECT_EQ(out, 0x10);
    Nalith_fn_iTestBit(her, &out, 0x18, 2);
    EXPECT_EQ(out, 0);
    // The life drain timer.
    Nalith_fn_SetStatusTimer(her, &out, 3);
    EXPECT_EQ(out, 3);
    const float started = GetFloat(her, "mf_LifeDrainTime");
    EXPECT_NE(started, -1.0f);
    RunFrames(10);
    // Ten frames have passed, so a call that started the drain afresh would store another time.
    Nalith_fn_SetStatusTimer(her, &out, 1);
    EXPECT_EQ(GetFloat(her, "mf_LifeDrainTime"), started) << "a running drain keeps its time";
    Nalith_fn_SetStatusTimer(her, &out, 0);
    EXPECT_EQ(GetFloat(her, "mf_LifeDrainTime"), -1.0f);
}

TEST_F(Model, ForgetActorResolvesMainActorReferences) {
    Build();
    // Stored as reference 1, asked with the resolved object.
    SetInt(her, "mk_CombatTarget", 1);
    // The stored 1 is a main actor number, so it has to be resolved to the player before the
    // comparison. Comparing the raw values would keep the target.
    Nalith_fn_ForgetActor(her, player);
    EXPECT_EQ(GetReference(her, "mk_CombatTarget"), 0u);
    // Another actor leaves her target alone.
    SetObject(her, "mk_CombatTarget", player);
    Nalith_fn_ForgetActor(her, target);
    EXPECT_EQ(GetObject(her, "mk_CombatTarget"), player);
    SetObject(her, "mk_Destination", target);
    SetObject(her, "mk_Interaction", target);
    // This call also clears her destination and her interaction, which would otherwise go on
    // naming the forgotten actor.
    Nalith_fn_ForgetActorAll(her, target);
    EXPECT_EQ(GetReference(her, "mk_Destination"), 0u);
    EXPECT_EQ(GetReference(her, "mk_Interaction"), 0u);
}

TEST_F(Model, BusyOnlyBelowFullLife) {
    Build();
    // She is busy when her life is below 5 and either the drain runs (its time is not -1) or track
    // 2 holds the combat track. Full life outweighs both: life 5 with a drain time of 3 gives 0,
    // while life 4 in combat without a drain gives 1.
    const struct {
        int life;
        float drain;
        bool combat;
        int busy;
    } cases[] = {
        {5, -1.0f, true, 0}, {5, 3.0f, false, 0}, {4, -1.0f, false, 0}, {4, 3.0f, false, 1}, {4, -1.0f, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.life << " " << c.drain << " " << c.combat);
        SetInt(her, "mi_Life", c.life);
        SetFloat(her, "mf_LifeDrainTime", c.drain);
        PutTrack(2, c.combat ? Nalith_C_Key_trk_Combat : 0);
        int32_t busy = -1;
        Nalith_fn_bIsBusy(her, &busy);
        EXPECT_EQ(busy, c.busy);
    }
}

}  // namespace
