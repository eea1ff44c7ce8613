// Groups and their object lists: group and object-list files loaded through
// the loader from a tool-built archive, attaching, detaching, releasing,
// duplicating and bringing members into a world.
#include <vector>

#include "GroupWriter.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "ModifiersFixture.h"

namespace mdftest {
namespace {

using worldtest::WorldsTest;

constexpr uint32_t kGroup = 0x2E000001, kList = 0x2E000002, kShortGroup = 0x2E000003;
constexpr uint32_t kLonelyGroup = 0x2E000004;
constexpr uint32_t kMember = 0x2E000100;  // kMember + i: the i-th member

class Groups : public WorldsTest {
protected:
    // A group file naming a list of `n` members, each a plain object.
    void AddGroup(uint32_t n, uint32_t word = 0x77) {
        std::vector<uint32_t> keys;
        for (uint32_t i = 0; i < n; ++i) {
            keys.push_back(kMember + i);
            worldtools::GaoDesc d;
            d.identity = 0x2000;
            AddGao(kMember + i, d);
        }
        AddObjectList(kList, keys);
        Add(kGroup, grptools::BuildGroup(kList, word));
    }

    static GRP_tdst_Group* LoadGroup(uint32_t key) {
        GRP_tdst_Group* g = nullptr;
        LOA_MakeFileRef(key, reinterpret_cast<void**>(&g), GRP_ul_CallbackLoadGroup, LOA_C_MustExist);
        LOA_Resolve();
        return g;
    }

    static OBJ_tdst_GameObject* Member(uint32_t i) {
        return static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kMember + i));
    }

    static bool Loaded(uint32_t key) { return LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(key)) != BIG_C_InvalidKey; }

    // Frees whatever members are still loaded.
    static void RemoveMembers(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            if (OBJ_tdst_GameObject* m = Member(i)) OBJ_GameObject_Remove(m, 0);
        }
    }
};

TEST_F(Groups, ObjectListEntriesAreWholeEntriesOfTheirForm) {
    struct Case {
        Form form;
        uint32_t bytes;
        uint32_t entries;
    };
    const Case cases[] = {
        {Form::Stream, 12, 3}, {Form::File, 16, 2}, {Form::File, 0, 0}, {Form::File, 20, 2}, {Form::Stream, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<uint8_t> data(c.bytes + 1, 0x11);  // keys 0x11111111, never loaded here
        StreamForm stream(c.form == Form::Stream);
        auto* list = static_cast<TAB_tdst_PFTable*>(GRP_LoadObjectListFromBuffer(data.data(), c.bytes));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->p_NextElem - list->p_Table, c.entries);
        EXPECT_EQ(list->i_NbElems, static_cast<int32_t>(c.entries));
        // Room for every byte of the file, at least the table's minimum of two.
        EXPECT_GE(list->p_LastPointer - list->p_Table + 1, std::max<int32_t>(2, c.entries * (c.form == Form::File ? 8 : 4)));
        for (uint32_t i = 0; i < c.entries; ++i) EXPECT_EQ(list->p_Table[i].ul_Flags, 0u);
        EXPECT_EQ(LOA_GetWaitingRefCount(), static_cast<int32_t>(c.entries));
        LOA_WithdrawRefsAfter(0);
        LOA_Resolve();
        TAB_FreeTable(list);
        OBJ_Free(list);
    }
}

TEST_F(Groups, AGroupFileNamesItsMembersThroughItsObjectList) {
    AddGroup(3);
    Add(kShortGroup, {1, 2, 3, 4});
    Add(kLonelyGroup, grptools::BuildGroup(0x2EFFFFFF, 5));  // a list the archive lacks
    Open();
    GRP_tdst_Group* g = LoadGroup(kGroup);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ul_Flags, 0x77u);
    EXPECT_EQ(g->ul_NbUses, 0u);
    ASSERT_EQ(GRP_ul_GetNbEntries(g), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_NE(Member(i), nullptr);
        EXPECT_EQ(GRP_GetObjectByIndex(g, i), Member(i));
    }
    EXPECT_EQ(GRP_GetObjectByIndex(g, 3), nullptr);
    EXPECT_EQ(GRP_GetObjectByIndex(nullptr, 0), nullptr);
    // Shared by key.
    EXPECT_EQ(LoadGroup(kGroup), g);

    EXPECT_EQ(LoadGroup(kShortGroup), nullptr);
    GRP_tdst_Group* lonely = LoadGroup(kLonelyGroup);
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(lonely->pst_AllObjects, nullptr);
    EXPECT_EQ(GRP_GetObjectByIndex(lonely, 0), nullptr);
    GRP_AddObject(lonely, Member(0));  // a group without a list gets one
    EXPECT_EQ(GRP_GetObjectByIndex(lonely, 0), Member(0));
    GRP_Free(lonely);

    // Freeing forgets the group and its list in the loader tables.
    ASSERT_TRUE(Loaded(kGroup));
    ASSERT_TRUE(Loaded(kList));
    GRP_Free(g);
    EXPECT_FALSE(Loaded(kGroup));
    EXPECT_FALSE(Loaded(kList));
    RemoveMembers(3);
}

TEST_F(Groups, AddedObjectsComeBackByIndexAndFreeSlotsGiveNone) {
    GRP_tdst_Group* g = GRP_CreateGroup();
    EXPECT_EQ(g->ul_Flags, 0u);
    EXPECT_EQ(g->ul_NbUses, 0u);
    std::vector<OBJ_tdst_GameObject*> objects;
    for (int i = 0; i < 60; ++i) {  // past the first room: the table grows
        objects.push_back(OBJ_GameObject_Create(0));
        GRP_AddObject(g, objects.back());
    }
    ASSERT_EQ(GRP_ul_GetNbEntries(g), 60u);
    for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(GRP_GetObjectByIndex(g, i), objects[i]);
    TAB_PFTableRemove(g->pst_AllObjects, objects[10]);
    EXPECT_EQ(GRP_ul_GetNbEntries(g), 60u);  // the free slot still counts
    EXPECT_EQ(GRP_GetObjectByIndex(g, 10), nullptr);
    EXPECT_EQ(GRP_GetObjectByIndex(g, 11), objects[11]);
    for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, 0);
    GRP_Free(g);
}

TEST_F(Groups, TheLastDetachFromAnUnownedObjectFreesTheGroupAndKeepsItsMembers) {
    AddGroup(2);
    Open();
    GRP_tdst_Group* g = LoadGroup(kGroup);
    ASSERT_NE(g, nullptr);
    Member(0)->ul_IdentityFlags |= OBJ_C_IdentityFlag_Bone;  // owned, but the detaching object is not
    OBJ_tdst_GameObject* holder = OBJ_GameObject_Create(0);
    EXPECT_EQ(GRP_SetObjectGroup(holder, g), g);
    ASSERT_NE(holder->pst_Extended, nullptr);  // made for the group
    EXPECT_EQ(holder->pst_Extended->pst_Group, g);
    EXPECT_NE(holder->ul_IdentityFlags & OBJ_C_IdentityFlag_Group, 0u);
    EXPECT_EQ(g->ul_NbUses, 1u);
    // The group the object has already: the count stays.
    GRP_SetObjectGroup(holder, g);
    EXPECT_EQ(g->ul_NbUses, 1u);
    EXPECT_EQ(holder->pst_Extended->pst_Group, g);

    GRP_ObjDetachGroup(holder, 0);
    EXPECT_EQ(holder->pst_Extended->pst_Group, nullptr);
    EXPECT_EQ(holder->ul_IdentityFlags & OBJ_C_IdentityFlag_Group, 0u);
    EXPECT_FALSE(Loaded(kGroup));
    EXPECT_TRUE(Loaded(kMember));
    EXPECT_TRUE(Loaded(kMember + 1));
    GRP_ObjDetachGroup(holder, 0);  // no group: nothing
    OBJ_GameObject_Remove(holder, 0);
    RemoveMembers(2);
}

TEST_F(Groups, MovingToAnotherGroupDropsTheOldReference) {
    GRP_tdst_Group* a = GRP_CreateGroup();
    GRP_tdst_Group* b = GRP_CreateGroup();
    OBJ_tdst_GameObject* keep = OBJ_GameObject_Create(0x2000);
    OBJ_tdst_GameObject* mover = OBJ_GameObject_Create(0x2000);
    GRP_SetObjectGroup(keep, a);
    GRP_SetObjectGroup(mover, a);
    EXPECT_EQ(a->ul_NbUses, 2u);
    GRP_SetObjectGroup(mover, b);
    EXPECT_EQ(a->ul_NbUses, 1u);
    EXPECT_EQ(b->ul_NbUses, 1u);
    GRP_SetObjectGroup(mover, nullptr);  // out of any group: b's last reference
    EXPECT_EQ(mover->pst_Extended->pst_Group, nullptr);
    EXPECT_EQ(mover->ul_IdentityFlags & OBJ_C_IdentityFlag_Group, 0u);
    OBJ_GameObject_Remove(mover, 0);
    OBJ_GameObject_Remove(keep, 0);  // a's last reference: the removal frees it
}

TEST_F(Groups, AnOwnedDetacherRemovesTheOwnedMembersUpToTheFirstUnowned) {
    AddGroup(5);
    Open();
    GRP_tdst_Group* g = LoadGroup(kGroup);
    ASSERT_NE(g, nullptr);
    // Member 1 detaches itself; 0 and 2 are owned, 3 is not, 4 is owned.
    for (uint32_t i : {0u, 1u, 2u, 4u}) Member(i)->ul_IdentityFlags |= OBJ_C_IdentityFlag_Bone;
    OBJ_tdst_GameObject* self = Member(1);
    GRP_SetObjectGroup(self, g);
    GRP_ObjDetachGroup(self, 0);
    EXPECT_FALSE(Loaded(kGroup));
    EXPECT_FALSE(Loaded(kMember));
    EXPECT_TRUE(Loaded(kMember + 1));  // the detaching object itself
    EXPECT_FALSE(Loaded(kMember + 2));
    EXPECT_TRUE(Loaded(kMember + 3));
    EXPECT_TRUE(Loaded(kMember + 4));  // past the first unowned member
    RemoveMembers(5);
}

TEST_F(Groups, AReleasedSkeletonLosesItsOwnedMembersAndIsForgotten) {
    AddGroup(4);
    Open();
    GRP_tdst_Group* g = LoadGroup(kGroup);
    ASSERT_NE(g, nullptr);
    for (uint32_t i : {0u, 1u, 3u}) Member(i)->ul_IdentityFlags |= OBJ_C_IdentityFlag_Bone;
    GRP_AddUse(g);
    GRP_AddUse(g);
    GRP_ReleaseSkeleton(g, 0);
    EXPECT_TRUE(Loaded(kGroup));  // one reference left
    GRP_ReleaseSkeleton(g, 0);
    EXPECT_FALSE(Loaded(kMember));
    EXPECT_FALSE(Loaded(kMember + 1));
    EXPECT_TRUE(Loaded(kMember + 2));  // the third member is not owned: the walk stops
    EXPECT_TRUE(Loaded(kMember + 3));
    // The loader no longer knows the freed group: a new load reads the file again.
    GRP_tdst_Group* again = LoadGroup(kGroup);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ul_Flags, 0x77u);
    EXPECT_EQ(GRP_GetObjectByIndex(again, 2), Member(2));
    GRP_Free(again);
    RemoveMembers(4);
}

TEST_F(Groups, ADuplicateHasCopiesWithTheirFathersMappedIntoTheCopy) {
    WOR_tdst_World* w = FullWorld();
    WOR_gpst_CurrentWorld = w;
    GRP_tdst_Group* source = GRP_CreateGroup();
    source->ul_Flags = 0x1234;
    const uint32_t id = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy | OBJ_C_IdentityFlag_Bone;
    OBJ_tdst_GameObject* outside = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* root = OBJ_GameObject_Create(OBJ_C_IdentityFlag_Bone);
    OBJ_tdst_GameObject* child = OBJ_GameObject_Create(id);
    OBJ_tdst_GameObject* stray = OBJ_GameObject_Create(id);
    child->pst_Base->pst_Hierarchy->pst_FatherInit = child->pst_Base->pst_Hierarchy->pst_Father = root;
    stray->pst_Base->pst_Hierarchy->pst_FatherInit = stray->pst_Base->pst_Hierarchy->pst_Father = outside;
    for (OBJ_tdst_GameObject* o : {root, child, stray}) GRP_AddObject(source, o);

    GRP_tdst_Group* copy = GRP_CreateGroup();
    GRP_DuplicateGroup(w, source, copy);
    EXPECT_EQ(copy->ul_Flags, 0x1234u);
    ASSERT_EQ(GRP_ul_GetNbEntries(copy), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        OBJ_tdst_GameObject* c = GRP_GetObjectByIndex(copy, i);
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, GRP_GetObjectByIndex(source, i));
        EXPECT_EQ(c->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated, 0u);
        EXPECT_TRUE(worldtest::InTable(w->st_AllWorldObjects, c));
    }
    OBJ_tdst_GameObject* child_copy = GRP_GetObjectByIndex(copy, 1);
    EXPECT_EQ(child_copy->pst_Base->pst_Hierarchy->pst_FatherInit, GRP_GetObjectByIndex(copy, 0));
    EXPECT_EQ(child_copy->pst_Base->pst_Hierarchy->pst_Father, GRP_GetObjectByIndex(copy, 0));
    EXPECT_EQ(GRP_GetObjectByIndex(copy, 2)->pst_Base->pst_Hierarchy->pst_Father, nullptr);  // father outside
    EXPECT_EQ(GRP_MapToCopy(source, copy, outside), nullptr);
    EXPECT_EQ(GRP_MapToCopy(source, copy, root), GRP_GetObjectByIndex(copy, 0));
    // The special father values name no object and come back as they are.
    for (uintptr_t special : {uintptr_t{1}, uintptr_t{2}}) {
        auto* value = reinterpret_cast<OBJ_tdst_GameObject*>(special);
        EXPECT_EQ(GRP_MapToCopy(source, copy, value), value);
    }

    DestroyWithObjects(w);
    for (OBJ_tdst_GameObject* o : {outside, root, child, stray}) OBJ_GameObject_Remove(o, 0);
    GRP_Free(source);
    GRP_Free(copy);
}

TEST_F(Groups, MembersEnterTheWorldOwnedAndAMemberOfItsOwnGroupEndsTheWalk) {
    WOR_tdst_World* w = FullWorld();
    WOR_gpst_CurrentWorld = w;
    GRP_tdst_Group* g = GRP_CreateGroup();
    GRP_tdst_Group* inner = GRP_CreateGroup();
    OBJ_tdst_GameObject* present = OBJ_GameObject_Create(0);
    OBJ_AddToWorld(w, present, 0);
    OBJ_tdst_GameObject* looped = OBJ_GameObject_Create(0x2000);  // a member of g, in g
    OBJ_tdst_GameObject* nested = OBJ_GameObject_Create(0x2000);  // a member of g, in inner
    OBJ_tdst_GameObject* deep = OBJ_GameObject_Create(0);         // a member of inner only
    GRP_SetObjectGroup(looped, g);
    GRP_SetObjectGroup(nested, inner);
    for (OBJ_tdst_GameObject* o : {present, looped, nested}) GRP_AddObject(g, o);
    GRP_AddObject(inner, deep);

    GRP_AddMembersToWorld(g, w);
    EXPECT_EQ(present->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone, 0u);  // already in: untouched
    for (OBJ_tdst_GameObject* o : {looped, nested, deep}) {
        EXPECT_TRUE(worldtest::InTable(w->st_AllWorldObjects, o));
        EXPECT_NE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone, 0u);
    }
    // The members hold the references; taking them out frees both groups.
    EXPECT_EQ(g->ul_NbUses, 2u);  // set by hand, then counted by the world's set-up
    EXPECT_EQ(inner->ul_NbUses, 2u);
    for (OBJ_tdst_GameObject* o : {looped, nested}) GRP_ObjDetachGroup(o, 0);
    GRP_Free(g);
    GRP_Free(inner);
    DestroyWithObjects(w);
}

}  // namespace
}  // namespace mdftest
