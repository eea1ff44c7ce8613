// Groups and their object lists: group and object-list files loaded through
// the loader from a tool-built archive, attaching, detaching, releasing,
// duplicating and bringing members into a world.
#include <algorithm>
#include <vector>

#include "GroupWriter.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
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

// A skeleton released while its bones' world is not the current one (that
// world closing its objects) takes them out of their own world: the world
// must not keep the freed bones in its table.
TEST_F(Groups, AReleasedSkeletonTakesItsBonesOutOfTheirOwnWorld) {
    AddGroup(1);
    Open();
    GRP_tdst_Group* g = LoadGroup(kGroup);
    ASSERT_NE(g, nullptr);
    WOR_tdst_World* w = FullWorld();
    OBJ_tdst_GameObject* bone = Member(0);
    bone->ul_IdentityFlags |= OBJ_C_IdentityFlag_Bone;
    TAB_PushPair(&w->st_AllWorldObjects, bone, 0);
    bone->pst_World = w;
    WOR_gpst_CurrentWorld = nullptr;
    GRP_AddUse(g);
    GRP_ReleaseSkeleton(g, 0);
    EXPECT_FALSE(Loaded(kMember));
    EXPECT_LT(TAB_PFTableFindIndex(&w->st_AllWorldObjects, bone), 0);
    WOR_World_Destroy(w);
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

namespace mdftest {
namespace {

void ExpectVec(const MATH_tdst_Vector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// An owner in a group of three objects at (0,0,0), (3,4,0) and (3,4,2).
class GroupLinks : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        group = GRP_CreateGroup();
        const MATH_tdst_Vector at[] = {{0, 0, 0}, {3, 4, 0}, {3, 4, 2}};
        for (const MATH_tdst_Vector& p : at) {
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
            o->pst_Matrices[0].T = p;
            members.push_back(o);
            GRP_AddObject(group, o);
        }
        GRP_SetObjectGroup(owner, group);
    }
    void TearDown() override {
        GRP_ObjDetachGroup(owner, 0);  // the last reference: the group goes
        for (OBJ_tdst_GameObject* o : members) OBJ_GameObject_Remove(o, 0);
        ModifiersTest::TearDown();
    }
    GRP_tdst_Group* group = nullptr;
    std::vector<OBJ_tdst_GameObject*> members;
};

TEST_F(GroupLinks, AChainBindsItsLinksAndHeadToTheGroupsObjects) {
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_ObjectChain, nullptr);
    auto* d = static_cast<MDF_tdst_ObjectChain*>(m->p_Data);
    EXPECT_NE(d->ul_Flags & MDF_C_ObjectChainLinked, 0u);  // create resolved
    EXPECT_EQ(d->pst_Head, owner);
    d->ul_LinkCount = 3;
    d->aul_Indices[0] = 2;
    d->aul_Indices[1] = 0;
    d->aul_Indices[2] = 7;  // past the group
    d->l_HeadIndex = 1;
    MDF_ObjectChain_ResolveLinks(m);
    EXPECT_EQ(d->apst_Links[0], members[2]);
    EXPECT_EQ(d->apst_Matrices[0], &members[2]->pst_Matrices[0]);
    EXPECT_EQ(d->apst_Links[1], members[0]);
    EXPECT_EQ(d->apst_Links[2], nullptr);
    EXPECT_EQ(d->apst_Matrices[2], nullptr);
    EXPECT_EQ(d->pst_Head, members[1]);
    MDF_Delete(m);
}

TEST_F(GroupLinks, PointsBindToTheGroupOrElseToTheOwnersMatrices) {
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_PointDynamics, nullptr);
    auto* d = static_cast<MDF_tdst_PointDynamics*>(m->p_Data);
    EXPECT_EQ(d->ul_Flags, MDF_C_PointDynamicsLinked);
    d->ul_PointCount = 2;
    d->dst_Points = OBJ_NewArray<MDF_tdst_PointDynamicsPoint>(2);
    d->dst_Points[0].ul_Index = 1;
    d->dst_Points[0].st_Acceleration = {1, 1, 1};
    d->dst_Points[1].ul_Index = 9;
    EXPECT_EQ(MDF_PointDynamics_ResolveLinks(m), 1);
    EXPECT_EQ(d->dst_Points[0].pst_Source, &members[1]->pst_Matrices[0].T);
    ExpectVec(d->dst_Points[0].st_Previous, 3, 4, 0);
    ExpectVec(d->dst_Points[0].st_Acceleration, 0, 0, 0);
    EXPECT_EQ(d->dst_Points[1].pst_Source, nullptr);  // the group has no object 9

    // Without a group: the owner's attached matrices, and without them nothing.
    OBJ_tdst_GameObject* loner = OBJ_GameObject_Create(0);
    m->pst_GO = loner;
    d->dst_Points[0].pst_Source = nullptr;
    EXPECT_EQ(MDF_PointDynamics_ResolveLinks(m), 0);
    OBJ_tdst_GameObject* holder = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    OBJ_SetRecordFlags(holder, 2, 0);
    auto* matrices = static_cast<MATH_tdst_Matrix*>(holder->pst_Base->pst_AddMatrix->p_Entries);
    matrices[1].T = {7, 8, 9};
    m->pst_GO = holder;
    EXPECT_EQ(MDF_PointDynamics_ResolveLinks(m), 1);
    EXPECT_EQ(d->dst_Points[0].pst_Source, &matrices[1].T);
    ExpectVec(d->dst_Points[0].st_Previous, 7, 8, 9);
    EXPECT_EQ(d->dst_Points[1].pst_Source, nullptr);  // past the two matrices
    m->pst_GO = owner;
    MDF_Delete(m);
    OBJ_GameObject_Remove(holder, 0);
    OBJ_GameObject_Remove(loner, 0);
}

TEST_F(GroupLinks, ABoneChainTakesItsBonesAndRestLengthsFromTheGroup) {
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_BoneChainLag, nullptr);
    auto* d = static_cast<MDF_tdst_BoneChainLag*>(m->p_Data);
    EXPECT_EQ(d->pst_Root, nullptr);  // no bones at create
    d->l_Count = 3;
    d->aul_Indices[0] = 0;
    d->aul_Indices[1] = 1;
    d->aul_Indices[2] = 2;
    MDF_BoneChainLag_Resolve(m);
    EXPECT_EQ(d->pst_Root, members[0]);
    EXPECT_EQ(d->apst_Bones[2], members[2]);
    EXPECT_FLOAT_EQ(d->af_RestLengths[0], 5.0f);
    EXPECT_FLOAT_EQ(d->af_RestLengths[1], 2.0f);
    d->aul_Indices[1] = 3;  // a bone the group lacks: no root
    MDF_BoneChainLag_Resolve(m);
    EXPECT_EQ(d->pst_Root, nullptr);
    // The modifier's own group overrides the owner's.
    GRP_tdst_Group* other = GRP_CreateGroup();
    for (int i = 0; i < 4; ++i) GRP_AddObject(other, members[2 - std::min(i, 2)]);
    m->pst_Group = other;
    d->aul_Indices[1] = 1;
    MDF_BoneChainLag_Resolve(m);
    EXPECT_EQ(d->pst_Root, members[2]);
    EXPECT_FLOAT_EQ(d->af_RestLengths[0], 2.0f);
    EXPECT_FLOAT_EQ(d->af_RestLengths[1], 5.0f);
    MDF_Delete(m);
    GRP_Free(other);
}

TEST_F(GroupLinks, ARippleResetRebuildsThePaletteOfTwoTurns) {
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_RippleTexture, nullptr);
    EXPECT_EQ(MDF_gaul_RipplePalette[0], 0u);
    auto near = [](uint32_t value, uint32_t expected) { return value + 1 >= expected && value <= expected + 1; };
    // A quarter turn: full alpha, no grey in the first half.
    EXPECT_TRUE(near(MDF_gaul_RipplePalette[32] >> 24, 255)) << std::hex << MDF_gaul_RipplePalette[32];
    EXPECT_EQ(MDF_gaul_RipplePalette[32] & 0xFFFFFF, 0u);
    EXPECT_EQ(MDF_gaul_RipplePalette[128] & 0xFFFFFF, 0u);
    // A turn and a quarter: full alpha and half grey in every channel.
    const uint32_t c = MDF_gaul_RipplePalette[160];
    EXPECT_TRUE(near(c >> 24, 255)) << std::hex << c;
    EXPECT_TRUE(near(c & 0xFF, 128)) << std::hex << c;
    EXPECT_EQ((c >> 8) & 0xFF, c & 0xFF);
    EXPECT_EQ((c >> 16) & 0xFF, c & 0xFF);
    MDF_Delete(m);
}

}  // namespace
}  // namespace mdftest
