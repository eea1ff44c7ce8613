// The sector record switch: the record it adds when activated (its values,
// its nine objects ending with the global object, its box), the messages it
// no longer takes, its state across a reload, and the removal of a record
// while it is not activated.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/SectorRecordSwitch.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

constexpr int32_t kOwner = 184551001;

class SectorSwitch : public leveltest::LevelTest {
protected:
    // The switch (its message track on track 0) with a box-shaped bounding
    // volume, eight objects O0..O7 and the global object; the set-up runs.
    void Build(std::vector<std::string> values) {
        AddPlain("Global", {0.0f, 0.0f, -9.0f}, SectorRecordSwitch_C_GlobalKey);
        for (int i = 0; i < 8; ++i) AddPlain("O" + std::to_string(i), {float(i), 5.0f, 0.0f});
        scriptmodel::ModelObject s;
        s.name = "Switch";
        s.layout = "SectorRecordSwitch";
        s.position = {3.0f, 0.0f, 0.0f};
        s.tracks[0] = SectorRecordSwitch_C_Key_trk_Messages;
        s.functions = {SectorRecordSwitch_C_Key_trk_Init, SectorRecordSwitch_C_Key_trk_Remove};
        values.insert(values.end(), {"mi_WorldKey 1234", "mi_ListKey 5678", "mi_Link 3"});
        s.values = std::move(values);
        key = Add(s);
        Load();
        RunFrames(1);
        Prepare();
    }
    void Prepare() {
        me = Object(key);
        float* bv = me->pst_BV;
        ASSERT_NE(bv, nullptr);
        OBJ_BV_SetMarker(bv, OBJ_C_BV_AABBox);
        const float box[12] = {-1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 2.0f};
        for (int i = 0; i < 12; ++i) bv[i] = box[i];
        for (int i = 0; i < 8; ++i) SetObject(me, "mo_Objects", O(i), i);
        RunAs(me, SectorRecordSwitch_trk_Init);
    }
    OBJ_tdst_GameObject* O(int i) { return Object(std::string_view("O" + std::to_string(i))); }
    // The records of the switch's object in its world.
    std::vector<WOR_tdst_Sector*> Records() {
        std::vector<WOR_tdst_Sector*> found;
        WOR_tdst_World* w = me->pst_World;
        for (uint32_t i = 0; w && i < w->ul_NbSectors; ++i)
            if (w->dpst_Sectors[i]->pst_Portal == me) found.push_back(w->dpst_Sectors[i]);
        return found;
    }
    void Activate(int32_t type = 110, int32_t id = 0) {
        AI_EvalFunc_MSGSendId_C(me, type, id);
        RunFrames(1);
    }
    uint32_t key = 0;
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(SectorSwitch, ActivationAddsOneRecordOfNineObjects) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner " + std::to_string(kOwner)}));
    EXPECT_TRUE(Records().empty());
    Activate(2, 206);
    EXPECT_EQ(GetInt(me, "mi_Activated"), 1);
    EXPECT_EQ(GetInt(me, "mi_ActivatedAtSetUp"), 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const WOR_tdst_Sector* r = records[0];
    EXPECT_EQ(r->ul_WorldKey, 1234u);
    EXPECT_EQ(r->ul_ListKey, 5678u);
    EXPECT_EQ(r->ul_RemovalYields, 3u);
    ASSERT_EQ(r->i_NbNotified, 9);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r->dpst_Notified[i], O(i)) << i;
    EXPECT_EQ(r->dpst_Notified[8], Object(SectorRecordSwitch_C_GlobalKey));
    // The box-shaped volume gave the record its box.
    EXPECT_EQ(r->st_BoxMax.z, 2.0f);
    EXPECT_EQ(r->st_Position.x, 3.0f);
    // It takes no more messages: a second activation adds nothing.
    EXPECT_EQ(me->ul_IdentityFlags & 0x8000u, 0u);
    Activate();
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SectorSwitch, ItsActivationSurvivesAReload) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner " + std::to_string(kOwner)}));
    Activate();
    // The record was added after the set-up: the removal takes it away, and saves.
    RunAs(me, SectorRecordSwitch_trk_Remove);
    EXPECT_TRUE(Records().empty());
    AI_EvalFunc_FACTCommitAll_C();
    ENG_ReinitAllWorlds();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    EXPECT_EQ(GetInt(me, "mi_Activated"), 1);
    EXPECT_EQ(GetInt(me, "mi_ActivatedAtSetUp"), 1);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->i_NbNotified, 9);
    // Activated at set-up: the removal keeps the record.
    RunAs(me, SectorRecordSwitch_trk_Remove);
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(SectorSwitch, OnlyBitZeroOfTheRecordActivates) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner " + std::to_string(kOwner)}));
    for (const auto& [saved, activated] : {std::pair{2, 0}, std::pair{3, 1}}) {
        {
            AI_ProcedureContext context(me);
            ASSERT_TRUE(LevelObj_bSaveSelect(uint32_t(kOwner), nullptr));
            LevelObj_StoreInt(saved);
        }
        SetInt(me, "mi_Activated", 0);
        SectorRecordSwitch_fn_Load(me);
        EXPECT_EQ(GetInt(me, "mi_Activated"), activated) << saved;
    }
}

TEST_F(SectorSwitch, WithoutAnOwnerKeyItIsNotActivatedAfterAReload) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Activate();
    ASSERT_EQ(Records().size(), 1u);
    AI_EvalFunc_MSGSendId_C(me, 7, 1);
    RunAs(me, SectorRecordSwitch_trk_Remove);
    AI_EvalFunc_FACTCommitAll_C();
    ENG_ReinitAllWorlds();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    EXPECT_EQ(GetInt(me, "mi_Activated"), 0);
    EXPECT_TRUE(Records().empty());
}

TEST_F(SectorSwitch, ASetUpWhileNotActivatedRemovesAnyRecord) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    const int32_t list[1] = {0};
    AI_EvalFunc_AddPortal_C(me, 1, 2, list, 0, 0);
    ASSERT_EQ(Records().size(), 1u);
    RunAs(me, SectorRecordSwitch_trk_Init);
    EXPECT_TRUE(Records().empty());
}

}  // namespace
