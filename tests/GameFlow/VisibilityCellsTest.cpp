// Visibility cells (the room the camera is in, the groups it hides or
// forces visible, the distance and the lists of cells seen from the room),
// side switches that decide by the side the hero leaves a volume on, and
// the registry lookup.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/VisibilityCells.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_region.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// The flag a cell puts on its group's children while it hides them.
constexpr uint32_t kCellHidden = 0x20000;
// This is a separate flag from kCellHidden. The side switches change it on their group's children,
// and the occlusion test puts it on a listed object to take that object out of the search.
constexpr uint32_t kStatusHidden = 0x200000;

// Ten characters and the closing zero fit in the 16 bytes. The key 0x0B0C7000 keeps its leading
// zero this way.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}
std::string Spot(MATH_tdst_Vector p) {
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
}

// Describes a world as manifest text, loads it and watches which groups the scripts hide. The Add
// calls must come before LoadWithCamera, while object links and lists can only be set after it,
// because they need the loaded objects. Groups are known by key throughout, and the two maps lead
// from a group's key to its children and its owner.
class Visibility : public flowtest::FlowTest {
protected:
    // A group of two children at a point; its key.
    uint32_t AddGroup(const std::string& name, MATH_tdst_Vector at) {
        // The keys are taken in this order from one counter. Starting at 0x0B0C7000, the group
        // gets that key, its list 0x0B0C7001 and the children 0x0B0C7002 and 0x0B0C7003.
        const uint32_t group = next_++, list = next_++, a = next_++, b = next_++;
        std::string text = "[group " + Hex(group) + "]\nlist = " + Hex(list) + "\nword = 0\nmember = " + Hex(a) +
                           "\nmember = " + Hex(b) + "\n";
        // Both children stand at the same point. The key at the end of the name keeps their names
        // apart.
        for (uint32_t c : {a, b})
            text += "\n[object " + Hex(c) + "]\nworld = 0x0B100003\nname = \"" + name + "Child" + Hex(c) +
                    "\"\nidentity = BaseObject ExtendedObject\nposition = " + Spot(at) + "\n";
        AddManifest(text);
        // GroupHidden and ChildrenStatusHidden find the children through this entry.
        children_[group] = {a, b};
        return group;
    }
    // A plain object that owns such a group; the group's key.
    uint32_t AddGroupOwner(const std::string& name, MATH_tdst_Vector at) {
        // The owner takes its key before AddGroup takes four more, so a first owner has 0x0B0C7000
        // and its group 0x0B0C7001.
        const uint32_t key = next_++;
        const uint32_t group = AddGroup(name, at);
        AddManifest("[object " + Hex(key) + "]\nworld = 0x0B100003\nname = \"" + name +
                    "\"\nidentity = BaseObject ExtendedObject Group\nposition = " + Spot(at) + "\ngroup = " +
                    Hex(group) + "\n");
        owner_[group] = key;
        return group;
    }
    // Valid only for groups made by AddGroupOwner. For a group from AddGroup alone the map has no
    // entry, and the lookup would add a zero key.
    OBJ_tdst_GameObject* Owner(uint32_t group) { return Object(owner_[group]); }
    // A plain volume: a box of half size 1 around its position.
    uint32_t AddVolume(const std::string& name, MATH_tdst_Vector at) {
        const uint32_t key = next_++;
        AddManifest("[object " + Hex(key) + "]\nworld = 0x0B100003\nname = \"" + name +
                    "\"\nidentity = BaseObject\nposition = " + Spot(at) + "\nbox = -1 -1 -1 1 1 1\n");
        return key;
    }
    // A cell: a box of half size 2 around its position.
    uint32_t AddCell(const std::string& name, MATH_tdst_Vector at) {
        ModelObject o;
        o.name = name;
        o.layout = "VisibilityCell";
        o.position = at;
        // Two functions start on tracks at load. The room and occlusion functions are only listed
        // with the object, without a track of their own at the start.
        o.tracks[0] = VisibilityCell_C_Key_trk_Init;
        o.tracks[1] = VisibilityCell_C_Key_trk_Group;
        o.functions = {VisibilityCell_C_Key_trk_Room, VisibilityCell_C_Key_trk_Occlusion};
        o.fields = "box = -2 -2 -2 2 2 2";
        return Add(o);
    }
    // Call it once, after everything else has been added. It looks up the camera and the global
    // object that the tests read, and its fatal check needs ASSERT_NO_FATAL_FAILURE around the
    // call.
    void LoadWithCamera(MATH_tdst_Vector camera_at) {
        AddGlobal({0.0f, -18.0f, 0.0f});
        AddPlain("Camera", camera_at);
        Load();
        camera = Object(std::string_view("Camera"));
        global = Object(Global_C_ObjectKey);
        // A world that no display shows has no view yet: it gets its first.
        if (!AI_ViewOfIndex(0)) WOR_AddView(WOR_gpst_CurrentWorld);
        WOR_tdst_View* v = AI_ViewOfIndex(0);
        ASSERT_NE(v, nullptr);
        // The view hangs on this plain object, so a test moves the point of view by moving the
        // camera object.
        v->pst_Father = camera;
    }
    // Both children carry the cell's flag (true), neither (false); a mix fails.
    bool GroupHidden(uint32_t group) {
        int hidden = 0;
        for (uint32_t c : children_[group])
            if (Object(c)->ul_StatusFlags & kCellHidden) ++hidden;
        // One hidden child out of two is reported as a failure, but the test goes on and the group
        // counts as not hidden.
        EXPECT_NE(hidden, 1) << "the children of one group differ";
        return hidden == 2;
    }
    // Works like GroupHidden, but reads the flag that the side switches change.
    bool ChildrenStatusHidden(uint32_t group) {
        int hidden = 0;
        for (uint32_t c : children_[group])
            if (Object(c)->ul_StatusFlags & kStatusHidden) ++hidden;
        EXPECT_NE(hidden, 1) << "the children of one group differ";
        return hidden == 2;
    }
    void MoveTo(OBJ_tdst_GameObject* o, MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(o, &p); }
    // Writes the whole list, with null in the places past the given cells. A short list therefore
    // leaves nothing of a longer one behind, and an empty one clears it. A vector of full length
    // leaves no null at the end, which the test of twenty entries relies on.
    void SetList(OBJ_tdst_GameObject* cell, const char* list, std::vector<OBJ_tdst_GameObject*> cells) {
        for (int i = 0; i < VisibilityCell_C_ListSize; ++i)
            SetObject(cell, list, i < int(cells.size()) ? cells[size_t(i)] : nullptr, i);
    }

    OBJ_tdst_GameObject* camera = nullptr;
    OBJ_tdst_GameObject* global = nullptr;
    std::map<uint32_t, std::vector<uint32_t>> children_;  // by group
    std::map<uint32_t, uint32_t> owner_;                  // by group
    // The next free key; the Add helpers count it up so that no two of their objects share one.
    uint32_t next_ = 0x0B0C7000u;
};

TEST_F(Visibility, TheCellTheCameraIsInIsTheCurrentRoomAndNeverHidesItsGroup) {
    const uint32_t group = AddGroupOwner("GroupA", {-10.0f, 10.0f, 1.0f});
    AddCell("A", {-10.0f, 10.0f, 1.0f});
    // Inside A, but farther from its centre than its hide distance.
    ASSERT_NO_FATAL_FAILURE(LoadWithCamera({-8.5f, 10.0f, 1.0f}));
    OBJ_tdst_GameObject* a = Object(std::string_view("A"));
    SetObject(a, "mo_Group", Owner(group));
    // The camera is 1.5 from the centre: inside the half size of 2, but beyond this distance of
    // 0.5. Without the rule for the current room the group would be hidden.
    SetFloat(a, "mf_HideDistance", 0.5f);
    RunFrames(3);
    EXPECT_EQ(GetObject(global, "mo_CurrentCell"), a);
    EXPECT_GE(GetInt(a, "mi_Region"), 0) << "registered with its group";
    // The region the cell stored is the same index that the registry lookup finds for it.
    EXPECT_EQ(AI_EvalFunc_OBJRegistryFind_C(a), GetInt(a, "mi_Region"));
    EXPECT_FALSE(GroupHidden(group));
    EXPECT_EQ(GetInt(a, "mi_Hide"), 0) << "the counter lives one frame";
    // Out of the cell the distance hides the group, and the room is gone.
    MoveTo(camera, {-10.0f, 0.0f, 1.0f});
    RunFrames(2);
    EXPECT_EQ(GetObject(global, "mo_CurrentCell"), nullptr);
    EXPECT_TRUE(GroupHidden(group));
    // Back at the first point the group must show again, so the hiding by distance is undone and
    // not kept.
    MoveTo(camera, {-8.5f, 10.0f, 1.0f});
    RunFrames(2);
    EXPECT_FALSE(GroupHidden(group));
}

TEST_F(Visibility, TheRoomForcesListedCellsVisibleAndHidesOthersWhatever) {
    const uint32_t far_group = AddGroupOwner("FarGroup", {10.0f, 10.0f, 1.0f});
    const uint32_t near_group = AddGroupOwner("NearGroup", {4.0f, -10.0f, 1.0f});
    AddCell("Room", {-10.0f, -10.0f, 1.0f});
    AddCell("Far", {10.0f, 10.0f, 1.0f});
    AddCell("Near", {-4.0f, -10.0f, 1.0f});
    // The camera stands at the centre of Room, which makes Room the current cell whose lists
    // count.
    ASSERT_NO_FATAL_FAILURE(LoadWithCamera({-10.0f, -10.0f, 1.0f}));
    OBJ_tdst_GameObject* room = Object(std::string_view("Room"));
    OBJ_tdst_GameObject* far = Object(std::string_view("Far"));
    OBJ_tdst_GameObject* near = Object(std::string_view("Near"));
    SetObject(far, "mo_Group", Owner(far_group));
    SetObject(near, "mo_Group", Owner(near_group));
    // Far is far beyond its hide distance; the room forces it visible.
    SetFloat(far, "mf_HideDistance", 5.0f);
    SetList(room, "mao_ForceVisible", {far});
    // Near is close and lists nothing: only the room hides it.
    SetList(room, "mao_RaiseHide", {near});
    RunFrames(4);
    // Fatal, because the room's lists mean nothing unless Room is the current cell.
    ASSERT_EQ(GetObject(global, "mo_CurrentCell"), room);
    EXPECT_FALSE(GroupHidden(far_group));
    EXPECT_TRUE(GroupHidden(near_group));
    // Without the room's lists each goes its own way.
    SetList(room, "mao_ForceVisible", {});
    SetList(room, "mao_RaiseHide", {});
    // With both lists empty the two results swap: Far is hidden by its distance, and Near, 6 from
    // the camera, is shown.
    RunFrames(3);
    EXPECT_TRUE(GroupHidden(far_group));
    EXPECT_FALSE(GroupHidden(near_group));
}

TEST_F(Visibility, ACellHidesUnlessTheRoomSeesOneOfTheCellsItLists) {
    const uint32_t group = AddGroupOwner("GroupX", {10.0f, -10.0f, 1.0f});
    AddCell("Room", {-10.0f, -10.0f, 1.0f});
    AddCell("X", {10.0f, -10.0f, 1.0f});
    AddCell("Portal", {0.0f, -15.0f, 1.0f});
    AddPlain("Other", {0.0f, 15.0f, 1.0f});
    ASSERT_NO_FATAL_FAILURE(LoadWithCamera({-10.0f, -10.0f, 1.0f}));
    OBJ_tdst_GameObject* room = Object(std::string_view("Room"));
    OBJ_tdst_GameObject* x = Object(std::string_view("X"));
    OBJ_tdst_GameObject* portal = Object(std::string_view("Portal"));
    OBJ_tdst_GameObject* other = Object(std::string_view("Other"));
    // Neither object may be in view at the start, or the group could be shown without any search
    // of the room's lists.
    ASSERT_EQ(AI_EvalFunc_VIEWIsObjectVisible_C(portal, 0), 0) << "the portal is searched, not taken as in view";
    ASSERT_EQ(AI_EvalFunc_VIEWIsObjectVisible_C(other, 0), 0);
    SetObject(x, "mo_Group", Owner(group));
    // The portal comes second, so the cases that find it also show that the walk goes on past an
    // entry without a match.
    SetList(x, "mao_SeenFrom", {other, portal});
    // Each case gives the room's two lists, which of the two objects carry the hidden flag, and
    // whether the group must end up hidden.
    const struct {
        const char* what;
        std::vector<OBJ_tdst_GameObject*> seen, also;
        bool other_hidden, portal_hidden;
        bool hidden;
    } kCases[] = {
        {"the room sees the portal", {portal}, {}, false, false, false},
        {"the room's second list sees it", {}, {portal}, false, false, false},
        {"the room sees the other listed cell", {room, other}, {}, false, false, false},
        {"the room sees none of them", {room}, {}, false, false, true},
        {"the room sees nothing", {}, {}, false, false, true},
        {"a hidden portal is not searched", {portal}, {}, false, true, true},
        {"a hidden other cell is not searched", {}, {other}, true, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Both lists are rewritten for each case, so no entry of the case before can be found.
        SetList(room, "mao_SeenFrom", c.seen);
        SetList(room, "mao_AlsoSeen", c.also);
        // The last argument limits the change to this one flag, and a value of 0 clears it. This
        // also undoes what an earlier case set.
        AI_EvalFunc_OBJStatusFlagsSet_C(portal, c.portal_hidden ? kStatusHidden : 0, kStatusHidden);
        AI_EvalFunc_OBJStatusFlagsSet_C(other, c.other_hidden ? kStatusHidden : 0, kStatusHidden);
        RunFrames(2);
        EXPECT_EQ(GroupHidden(group), c.hidden);
    }
}

TEST_F(Visibility, AFullListOfTwentyEndsAtItsTwentiethEvenWithoutAZero) {
    const uint32_t group = AddGroupOwner("FarGroup", {10.0f, 10.0f, 1.0f});
    AddCell("Room", {-10.0f, -10.0f, 1.0f});
    AddCell("Far", {10.0f, 10.0f, 1.0f});
    AddPlain("Other", {0.0f, 15.0f, 1.0f});
    ASSERT_NO_FATAL_FAILURE(LoadWithCamera({-10.0f, -10.0f, 1.0f}));
    OBJ_tdst_GameObject* room = Object(std::string_view("Room"));
    OBJ_tdst_GameObject* far = Object(std::string_view("Far"));
    SetObject(far, "mo_Group", Owner(group));
    // Far is about 28 from the camera, so its group stays hidden unless something forces the cell
    // visible.
    SetFloat(far, "mf_HideDistance", 5.0f);
    // Twenty entries that are no cells; past them lie the next list's
    // dimension word and its first cell, which a walk without its bound
    // would force visible.
    SetList(room, "mao_ForceVisible",
            std::vector<OBJ_tdst_GameObject*>(VisibilityCell_C_ListSize, Object(std::string_view("Other"))));
    // Far goes into the first place of the list that follows, where a walk beyond twenty entries
    // would meet it.
    SetList(room, "mao_AlsoSeen", {far});
    RunFrames(4);
    ASSERT_EQ(GetObject(global, "mo_CurrentCell"), room);
    EXPECT_TRUE(GroupHidden(group));
    // The group's state alone could have another cause; this checks that Far itself was not
    // forced.
    EXPECT_EQ(GetInt(far, "mb_Forced"), 0);
}

// Adds a hero, two volumes and a switch that owns a group of two children. The switch watches
// Door, and the tests move the hero through it and read the children's status flag.
class SideSwitches : public Visibility {
protected:
    void Build() {
        AddPlain("Hero", {-15.0f, -15.0f, 0.0f});
        volume = AddVolume("Door", {0.0f, 0.0f, 1.0f});
        // Trap is not in the switch's list. It serves the last test, which places it where a walk
        // past the list would find it.
        trap = AddVolume("Trap", {12.0f, 0.0f, 1.0f});
        group = AddGroup("Side", {15.0f, 15.0f, 0.0f});
        ModelObject o;
        o.name = "Side";
        o.layout = "SideSwitch";
        o.tracks[0] = SideSwitch_C_Key_trk_Init;
        o.functions = {SideSwitch_C_Key_trk_Main};
        o.values = {"mi_Volumes 1", "mb_StartShown 1"};
        // The object keeps the identities of its layout and gains Group, which lets it own the
        // children.
        o.fields = "identity+ = Group\ngroup = " + Hex(group);
        Add(o);
        ASSERT_NO_FATAL_FAILURE(LoadWithCamera({-15.0f, 15.0f, 2.0f}));
        hero = Object(std::string_view("Hero"));
        // The hero must be the main actor, because the switch follows that actor and not an object
        // by name.
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        me = Object(std::string_view("Side"));
        // The link needs the loaded volume, so it is set after loading and before the first frame.
        SetObject(me, "mao_Volumes", Object(volume), 0);
    }
    void TearDown() override {
        // The main actor is cleared while the world still stands, since the base TearDown comes
        // after it.
        AI_EvalFunc_AIMainActorClear_C(0);
        Visibility::TearDown();
    }
    uint32_t volume = 0, trap = 0, group = 0;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(SideSwitches, AfterATenthOfASecondTheDataGivesTheFirstState) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Changed before the first frame, so the switch reads 0 when it sets its first state.
    SetInt(me, "mb_StartShown", 0);
    // The children start out shown. If they are hidden later, the switch has done it.
    AI_EvalFunc_OBJChildrenStatusSet_C(me, 0);
    RunFrames(4);
    EXPECT_FALSE(ChildrenStatusHidden(group)) << "not before 0.1 s";
    // Four frames stay below a tenth of a second and nine in all go beyond it.
    RunFrames(5);
    EXPECT_TRUE(ChildrenStatusHidden(group));
    EXPECT_NE(AI_EvalFunc_OBJExtFlagsTest_C(me, 0x800), 0);
}

TEST_F(SideSwitches, OnlyTheSideOfLeavingCounts) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Ten frames take the switch past its delayed first state, which would otherwise disturb the
    // cases.
    RunFrames(10);
    ASSERT_FALSE(ChildrenStatusHidden(group));
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(Object(volume), &sight);
    // This also keeps the points below outside the volume. A squared length of 0.5 puts them at
    // least 2.1 from the centre, so at least 1.5 along one axis, and the box reaches only 1.
    ASSERT_GT(sight.x * sight.x + sight.y * sight.y, 0.5f) << "a level sight";
    // For a sight of (1, 0) this gives (3, 0, 1) in front and (-3, 0, 1) behind, both level with
    // the volume's centre.
    const MATH_tdst_Vector front{3.0f * sight.x, 3.0f * sight.y, 1.0f};
    const MATH_tdst_Vector back{-3.0f * sight.x, -3.0f * sight.y, 1.0f};
    const struct {
        const char* what;
        MATH_tdst_Vector from, to;
        bool hidden;
    } kCases[] = {
        {"in from behind, out in front", back, front, false},
        {"in from the front, out behind", front, back, true},
        {"in and out in front", front, front, false},
        {"in and out behind", back, back, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Sets the opposite of the expected end state, with 1 for hidden. A switch that does
        // nothing therefore fails every case.
        AI_EvalFunc_OBJChildrenStatusSet_C(me, c.hidden ? 0 : 1);
        MoveTo(hero, c.from);
        // One frame outside lets the switch see the hero leave the place of the case before and
        // then enter anew.
        RunFrames(1);
        MoveTo(hero, {0.0f, 0.0f, 1.0f});
        RunFrames(2);
        EXPECT_EQ(GetInt(me, "mb_Inside"), 1);
        EXPECT_EQ(GetObject(me, "mo_LastVolume"), Object(volume));
        EXPECT_EQ(ChildrenStatusHidden(group), !c.hidden) << "nothing changes while he is inside";
        MoveTo(hero, c.to);
        // A single frame after leaving is enough: the switch notices the exit and sets the
        // children in the same run.
        RunFrames(1);
        EXPECT_EQ(GetInt(me, "mb_Inside"), 0);
        EXPECT_EQ(ChildrenStatusHidden(group), c.hidden);
    }
}

TEST_F(SideSwitches, AVolumeCountBeyondTheListIsBoundedByIt) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunFrames(10);
    // The count reaches three words past the twenty volumes, where the
    // object touched for "shown" lies: a walk that followed the count would
    // take that object for a volume.
    SetInt(me, "mi_Volumes", VisibilityCell_C_ListSize + 3);
    SetObject(me, "mo_ShowTouch", Object(trap));
    MoveTo(hero, {0.0f, 0.0f, 1.0f});
    RunFrames(1);
    ASSERT_EQ(GetInt(me, "mb_Inside"), 1);
    // The hero goes straight from Door into Trap. If Trap were taken for a volume, he would still
    // count as inside and the last volume would change.
    MoveTo(hero, {12.0f, 0.0f, 1.0f});
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mb_Inside"), 0);
    EXPECT_EQ(GetObject(me, "mo_LastVolume"), Object(volume));
}

}  // namespace
