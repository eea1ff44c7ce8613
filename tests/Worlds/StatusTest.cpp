/*
 * Drives game objects in and out of a world and checks which of its tables hold them afterwards,
 * together with the status bits that go with those tables. The usual path is to create an object
 * from raw identity flags, add it, change its status or flags, and compare the names that TablesOf
 * gathers. One world serves as both the current and the default world, because removal does less
 * for a world that is not the default. Objects the world still lists at the end go with it in
 * TearDown; those outside it are removed by the test.
 */
#include "fixtures/ScriptProbe.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "WorldsFixture.h"

#include <algorithm>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"

namespace worldtest {
namespace {

class Status : public WorldsTest {
protected:
    void SetUp() override {
        WorldsTest::SetUp();
        w = FullWorld();
        WOR_gpst_CurrentWorld = w;
        // OBJ_RemoveFromWorld takes an object out of the active tables only when it is given the
        // default world, or null for it, so the removal tests depend on this line.
        WOR_gpst_DefaultWorld = w;
    }
    void TearDown() override {
        DestroyWithObjects(w);
        WorldsTest::TearDown();
    }

    // The tables (by name) that hold the object.
    std::vector<std::string> TablesOf(const OBJ_tdst_GameObject* o) const {
        // Entry i names ast_FlagTables[i], so the order must match the WOR_Table constants. A
        // table added without a name would leave a null pointer here, which must not be turned
        // into a std::string.
        static const char* const kNames[WOR_Table_Count] = {"anims", "dyna", "ai", "cobs", "zdm", "zde", "events",
                                                            "hierarchy", "bonechain", "modpass", "modsecond"};
        std::vector<std::string> out;
        // The order of these steps is part of the result, since the names are compared as vectors:
        // active, the flag tables by index, visible, lights, special. Expected lists must be
        // written in that order.
        if (InTable(w->st_ActivObjects, o)) out.push_back("active");
        for (int i = 0; i < WOR_Table_Count; ++i) {
            if (InTable(w->ast_FlagTables[i], o)) out.push_back(kNames[i]);
        }
        // Adds the name once per entry found, so an object listed twice would give "visible" twice
        // and fail the comparison.
        for (OBJ_tdst_GameObject* x : Objects(w->st_VisibleList)) {
            if (x == o) out.push_back("visible");
        }
        if (InTable(w->st_VisibleLights, o)) out.push_back("lights");
        if (InTable(w->st_VisibleSpecial, o)) out.push_back("special");
        return out;
    }

    WOR_tdst_World* w = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(Status, ObjectsEnterTheTablesOfTheirIdentity) {
    struct Case {
        const char* what;
        uint32_t identity;
        Names tables;
    } cases[] = {
        {"waypoint", 0x0, {"active"}},
        {"animated", 0x1002, {"active", "anims", "visible"}},
        {"dynamic visual", 0x5004, {"active", "dyna", "visible"}},
        {"scripted", 0x2020, {"active", "ai"}},
        {"zones and cobs", 0x2700, {"active", "cobs", "zdm", "zde"}},
        {"event tracks", 0x2002000, {"active", "events"}},
        {"light", 0x2010, {"active", "lights"}},
        {"second display", 0x40000000, {"active", "special"}},
        {"bone", 0x1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(c.identity);
        // Cleared before each add, so a request raised by the scripted row cannot pass for one
        // raised by a later row.
        w->b_ScriptSortRequest = 0;
        OBJ_AddToWorld(w, o, 0);
        EXPECT_TRUE(InTable(w->st_AllWorldObjects, o));
        EXPECT_EQ(TablesOf(o), c.tables);
        // Identity bit 0x20 raises the request: 0x2020 has it and expects 1, while the other rows
        // lack it and expect 0.
        EXPECT_EQ(w->b_ScriptSortRequest, (c.identity & 0x20) ? 1u : 0u);
        const bool active = std::find(c.tables.begin(), c.tables.end(), "active") != c.tables.end();
        EXPECT_EQ((o->ul_StatusFlags & OBJ_C_StatusFlag_Active) != 0, active);
        OBJ_RemoveFromWorld(w, o);
        EXPECT_EQ(TablesOf(o), Names{});
        // The mask looks at four bits. Removal must clear the low two and leave 0x600000 set,
        // although no table holds the object any more.
        EXPECT_EQ(o->ul_StatusFlags & 0x600003u, 0x600000u);
        OBJ_GameObject_Remove(o, 0);
    }
}

TEST_F(Status, StatusChangesMoveObjectsBetweenTables) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5004);
    OBJ_AddToWorld(w, o, 0);
    ASSERT_EQ(TablesOf(o), (Names{"active", "dyna", "visible"}));

    // Each call replaces the hidden and deactivated flags instead of adding to them, which is why
    // passing 0 at the end brings the object back everywhere. Of the low bits, 0x1 follows the
    // active tables and 0x2 the visible list: hidden leaves 0x1, hidden and deactivated leaves 0,
    // neither gives 0x3.
    OBJ_SetStatusFlags(o, OBJ_C_StatusFlag_Hidden);
    EXPECT_EQ(TablesOf(o), (Names{"active", "dyna"}));
    EXPECT_EQ(o->ul_StatusFlags & 0x3u, 0x1u);
    OBJ_SetStatusFlags(o, OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_Deactivated);
    EXPECT_EQ(TablesOf(o), Names{});
    EXPECT_EQ(o->ul_StatusFlags & 0x3u, 0u);
    // The low half of the status is kept whatever the argument says.
    OBJ_SetStatusFlags(o, 0x0000FFFFu | OBJ_C_StatusFlag_Hidden);
    // The mask leaves out 0x1 and 0x2, which the call updates itself as the object changes tables.
    // The other low bits were clear before and stay clear, though the argument has them all set.
    EXPECT_EQ(o->ul_StatusFlags & 0xFFFCu, 0u);
    EXPECT_EQ(TablesOf(o), (Names{"active", "dyna"}));
    OBJ_SetStatusFlags(o, 0);
    EXPECT_EQ(TablesOf(o), (Names{"active", "dyna", "visible"}));
    EXPECT_EQ(o->ul_StatusFlags & 0x3u, 0x3u);
}

TEST_F(Status, DeactivatingAnInactiveObjectChangesOnlyItsFlags) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5004);
    // Pushed straight into the list of all objects, past OBJ_AddToWorld, so the world owns the
    // object without having activated it. The status is then compared whole, because no other bit
    // may turn up.
    TAB_PushPair(&w->st_AllWorldObjects, o, 0);
    OBJ_SetStatusFlags(o, OBJ_C_StatusFlag_Deactivated);
    EXPECT_EQ(o->ul_StatusFlags, OBJ_C_StatusFlag_Deactivated);
    EXPECT_EQ(TablesOf(o), Names{});
}

TEST_F(Status, HiddenObjectsStayOutOfTheVisibleList) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5000);
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Hidden;
    // Any level but 0 will do: the check below shows that the level is reset even when the hidden
    // object is not listed.
    o->uc_LOD = 9;
    OBJ_AddToVisibleList(o, w);
    EXPECT_EQ(o->uc_LOD, 0);
    EXPECT_EQ(o->ul_StatusFlags & OBJ_C_StatusFlag_Visible, 0u);
    EXPECT_TRUE(Objects(w->st_VisibleList).empty());
    // Objects that cannot be activated stay out of the active tables.
    OBJ_tdst_GameObject* frozen = OBJ_GameObject_Create(0x5000);
    frozen->ul_StatusFlags |= OBJ_C_StatusFlag_CannotActivate;
    OBJ_AddToActiveTables(frozen, w);
    EXPECT_FALSE(InTable(w->st_ActivObjects, frozen));
    OBJ_GameObject_Remove(o, 0);
    OBJ_GameObject_Remove(frozen, 0);
}

TEST_F(Status, ModifierPassListsHoldAnObjectOnce) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2000);
    MDF_InitTypeTable();
    MDF_tdst_Modifier* a = MDF_Create(o, MDF_C_Type_Mirror, nullptr);
    MDF_tdst_Modifier* b = MDF_Create(o, MDF_C_Type_Mirror, nullptr);
    // The late pass appears on both modifiers and the chain is registered twice, so the object is
    // offered to that list four times and must still be in it once.
    a->ul_Flags = MDF_C_LatePass;
    b->ul_Flags = MDF_C_WorldPass | MDF_C_LatePass;
    a->pst_Next = b;
    o->pst_Extended->pst_Modifiers = a;
    OBJ_AddToWorld(w, o, 0);
    MDF_RegisterWorldPasses(o, w);
    MDF_RegisterWorldPasses(o, w);
    EXPECT_EQ(Objects(w->ast_FlagTables[WOR_Table_WorldPass]).size(), 1u);
    EXPECT_EQ(Objects(w->ast_FlagTables[WOR_Table_LatePass]).size(), 1u);
    OBJ_RemoveFromActiveTables(o, w);
    EXPECT_EQ(TablesOf(o), Names{});
}

TEST_F(Status, AnObjectHeldByTwoWorldsKeepsItsStatusWhenOneLetsGo) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5000);
    OBJ_AddToWorld(w, o, 0);
    // Set by hand after the add, in place of a second real world. Both low status bits then
    // survive the removal, where an object that nobody else holds loses them.
    o->l_WorldCount = 1;  // one world still holds it after this removal
    OBJ_RemoveFromWorld(w, o);
    EXPECT_EQ(TablesOf(o), Names{});
    EXPECT_EQ(o->ul_StatusFlags & 0x3u, 0x3u);
    EXPECT_EQ(o->ul_StatusFlags & 0x600000u, 0x600000u);
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(Status, OtherWorldsOnlyLoseTheObjectFromTheirTable) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5000);
    OBJ_AddToWorld(w, o, 0);
    WOR_gpst_DefaultWorld = nullptr;  // w is no longer the default world
    // Only the list of all objects lets go here, and 0x600000 is cleared. The active and visible
    // tables still point at the object, so the second removal below has to come before the object
    // is destroyed.
    OBJ_RemoveFromWorld(w, o);
    EXPECT_EQ(TablesOf(o), (Names{"active", "visible"}));
    EXPECT_FALSE(InTable(w->st_AllWorldObjects, o));
    EXPECT_EQ(o->ul_StatusFlags & 0x600000u, 0u);
    WOR_gpst_DefaultWorld = w;
    OBJ_RemoveFromWorld(nullptr, o);  // none means the default world
    EXPECT_EQ(TablesOf(o), Names{});
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(Status, RemovingAFatherDetachesItsChildren) {
    OBJ_tdst_GameObject* father = OBJ_GameObject_Create(0x5000);
    OBJ_tdst_GameObject* child = OBJ_GameObject_Create(0x4005000);
    // 0x4005000 does not contain 0x400000, so the child gains that flag here. The next line
    // already writes to the hierarchy data that goes with it.
    OBJ_ChangeIdentityFlags(child, child->ul_IdentityFlags | 0x400000, 0xFFFFFFFFu);
    child->pst_Base->pst_Hierarchy->pst_Father = child->pst_Base->pst_Hierarchy->pst_FatherInit = father;
    child->pst_Matrices[0].T = {3, 4, 5};
    OBJ_AddToWorld(w, father, 0);
    OBJ_AddToWorld(w, child, 0);
    WOR_SetUpObject(w, child, 0);
    EXPECT_NE(father->ul_StatusFlags & OBJ_C_StatusFlag_IsFather, 0u);
    ASSERT_TRUE(InTable(w->ast_FlagTables[WOR_Table_Hierarchy], child));
    OBJ_tdst_GameObject* found[4];
    EXPECT_EQ(OBJ_CollectChildren(&w->st_AllWorldObjects, father, found, 4), 1);
    EXPECT_EQ(found[0], child);

    OBJ_RemoveFromWorld(w, father);
    // The flag, the hierarchy data and the table entry have to go together: the child outlives its
    // father here, and a kept father pointer would dangle once the father is destroyed.
    EXPECT_EQ(child->ul_IdentityFlags & 0x400000u, 0u);
    EXPECT_EQ(child->pst_Base->pst_Hierarchy, nullptr);
    EXPECT_FALSE(InTable(w->ast_FlagTables[WOR_Table_Hierarchy], child));
    EXPECT_FLOAT_EQ(child->pst_Matrices[0].T.y, 4.0f);  // keeps its last global matrix
    EXPECT_EQ(OBJ_CollectChildren(&w->st_AllWorldObjects, father, found, 4), 0);
    OBJ_GameObject_Remove(father, 0);
}

TEST_F(Status, ChildrenOfBonesJoinTheBoneChainTable) {
    OBJ_tdst_GameObject* bone = OBJ_GameObject_Create(0x1);
    OBJ_tdst_GameObject* child = OBJ_GameObject_Create(0x401000);
    // Set before the add, because the add looks at the father to decide whether the child also
    // belongs in the bone chain table.
    child->pst_Base->pst_Hierarchy->pst_Father = bone;
    OBJ_AddToWorld(w, bone, 0);
    OBJ_AddToWorld(w, child, 0);
    EXPECT_EQ(TablesOf(bone), Names{});
    EXPECT_EQ(TablesOf(child), (Names{"active", "hierarchy", "bonechain"}));
    OBJ_RemoveFromActiveTables(child, w);
    EXPECT_EQ(TablesOf(child), Names{});
}

TEST_F(Status, LiveMarksAndTheListDropEvent) {
    OBJ_tdst_GameObject* kept = OBJ_GameObject_Create(0x2020);
    OBJ_tdst_GameObject* dropped = OBJ_GameObject_Create(0x2020);
    dropped->uc_ExtraFlags |= OBJ_C_ExtraFlag_ListDropEvent;
    for (OBJ_tdst_GameObject* o : {kept, dropped}) scripttest::AttachProbe(o);
    scripttest::ClearProbes();
    // A count of 2 is what lets this object keep its live mark when the world unmarks its objects.
    kept->l_WorldCount = 2;
    for (OBJ_tdst_GameObject* o : {kept, dropped}) TAB_PushPair(&w->st_AllWorldObjects, o, 0);
    WOR_MarkObjectsLive(w);
    EXPECT_NE(kept->ul_StatusFlags & OBJ_C_StatusFlag_Live, 0u);
    TestTrace_Log().clear();
    WOR_UnmarkObjectsLive(w);
    EXPECT_NE(kept->ul_StatusFlags & OBJ_C_StatusFlag_Live, 0u);
    EXPECT_EQ(dropped->ul_StatusFlags & OBJ_C_StatusFlag_Live, 0u);
    // One event 8, for the dropped object alone: it carries the list-drop flag and lost its live
    // mark, and neither is true of the other one.
    EXPECT_EQ(scripttest::Events(), (scripttest::EventLog{{dropped, 8}}));
    for (OBJ_tdst_GameObject* o : {kept, dropped}) scripttest::DetachProbe(o);
}

TEST_F(Status, StaleTableElementsAreDropped) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x1002);
    OBJ_AddToWorld(w, o, 0);
    // Changed directly, so the table elements still carry the old flags. Refreshing updates the
    // copy in the active table, and dropping by 0x2 then removes the element whose object lost
    // that bit.
    o->ul_IdentityFlags &= ~0x2u;
    TAB_RefreshCachedFlags(&w->st_ActivObjects);
    EXPECT_EQ(w->st_ActivObjects.p_Table[0].ul_Flags, o->ul_IdentityFlags);
    TAB_DropStaleFlags(&w->ast_FlagTables[WOR_Table_Anims], 0x2);
    EXPECT_FALSE(InTable(w->ast_FlagTables[WOR_Table_Anims], o));
    o->ul_IdentityFlags |= 0x2u;
}

TEST_F(Status, GroupWorldMovesGeneratedObjects) {
    WOR_tdst_World* other = FullWorld();
    // The anchor only lends its world and is never listed there, so it is removed by hand. The
    // copy ends up in the other world's list and goes with that world.
    OBJ_tdst_GameObject* anchor = OBJ_GameObject_Create(0);
    anchor->pst_World = other;
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(0x20000);
    copy->pst_World = w;
    TAB_PushPair(&w->st_AllWorldObjects, copy, 0);
    AI_gpst_MainActors[0] = copy;
    WOR_tdst_Sector tracked = {};
    WOR_gpst_CurrentSector = &tracked;
    OBJ_SetGroupWorld(copy, anchor);
    EXPECT_EQ(copy->pst_World, other);
    EXPECT_FALSE(InTable(w->st_AllWorldObjects, copy));
    EXPECT_TRUE(InTable(other->st_AllWorldObjects, copy));
    EXPECT_EQ(WOR_gpst_CurrentSector, nullptr);  // the main actor's sector is forgotten
    OBJ_GameObject_Remove(anchor, 0);
    DestroyWithObjects(other);
}

TEST_F(Status, ControlBitsByMode) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
    // The mode has opposite senses in the two setters: OBJ_SetControlBits clears with 1, while
    // OBJ_SetControlBitsByMode sets with 1 and clears with 0. The flags run 0x21, 0x20, 0x60,
    // 0x40.
    OBJ_SetControlBits(o, 0, 0x21);
    EXPECT_EQ(o->uc_ControlFlags, 0x21);
    // Mode 0 returns the masked bits, 0x21 & 0x03 = 0x01. Mode 1 asks whether the bits are clear:
    // 0x02 is not in 0x21 and gives 1, 0x01 is and gives 0.
    EXPECT_EQ(OBJ_TestControlBits(o, 0, 0x03), 0x01u);
    EXPECT_EQ(OBJ_TestControlBits(o, 1, 0x02), 1u);
    EXPECT_EQ(OBJ_TestControlBits(o, 1, 0x01), 0u);
    OBJ_SetControlBits(o, 1, 0x01);
    EXPECT_EQ(o->uc_ControlFlags, 0x20);
    OBJ_SetControlBitsByMode(o, 1, 0x40);
    EXPECT_EQ(o->uc_ControlFlags, 0x60);
    OBJ_SetControlBitsByMode(o, 0, 0x20);
    EXPECT_EQ(o->uc_ControlFlags, 0x40);
    OBJ_GameObject_Remove(o, 0);
}

}  // namespace
}  // namespace worldtest
