/*
 * Checks how objects that hang from a father get their global matrices, and how a table of
 * scripted objects is put in script order. The hierarchy tests build small chains with Child,
 * which gives the new object a deliberately wrong global matrix, then run an update and compare
 * positions with values worked out from the local matrices. The sorting tests fill a pointer
 * table, call HIE_SortWorldByHierarchy and compare the order, in one test also the flags cached
 * beside each pointer. The tests own their objects, so they remove them by hand after any world or
 * table pointing at them is gone.
 */
#include "WorldsFixture.h"

#include <algorithm>

#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"

namespace worldtest {
namespace {

using Hierarchy = WorldsTest;

// The type is assigned, not or-ed in, so the result is marked as a pure translation whatever the
// identity constant carries.
MATH_tdst_Matrix Translation(float x, float y, float z) {
    MATH_tdst_Matrix m = MATH_gst_IdentityMatrix;
    m.T = {x, y, z};
    m.ul_Type = MATH_Ci_TypeTranslation;
    return m;
}

// The translation and its type bit are written again after the rotation call, so the result holds
// both parts whatever that call does to the position and the type.
MATH_tdst_Matrix TurnZ(float angle, float x, float y, float z) {
    MATH_tdst_Matrix m = Translation(x, y, z);
    MATH_MakeRotationMatrixZ(&m, angle, 0);
    m.T = {x, y, z};
    m.ul_Type |= MATH_Ci_TypeTranslation;
    return m;
}

// Compares slot 0 of the matrix block, the object's current global matrix. The tolerance absorbs
// the rounding of a float quarter turn, whose cosine is not exactly zero.
void ExpectAt(const OBJ_tdst_GameObject* o, float x, float y, float z) {
    EXPECT_NEAR(o->pst_Matrices[0].T.x, x, 1e-4f);
    EXPECT_NEAR(o->pst_Matrices[0].T.y, y, 1e-4f);
    EXPECT_NEAR(o->pst_Matrices[0].T.z, z, 1e-4f);
}

// Makes a live object below the given father. The bits 0x401000 ask for the base record and the
// hierarchy record, and both must exist before the next lines write through them; extra adds
// further identity bits. The current and the initial father are set alike, so a test that needs
// them to differ changes one afterwards.
OBJ_tdst_GameObject* Child(OBJ_tdst_GameObject* father, const MATH_tdst_Matrix& local, uint32_t extra = 0) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x401000 | extra);
    o->pst_Base->pst_Hierarchy->pst_Father = father;
    o->pst_Base->pst_Hierarchy->pst_FatherInit = father;
    o->pst_Base->pst_Hierarchy->st_LocalMatrix = local;
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
    // A value no test expects from a working update: a position of -999 afterwards means the
    // object was not written.
    o->pst_Matrices[0] = Translation(-999, -999, -999);  // stale
    return o;
}

// The table names two leaves, so the update has to climb to their shared father and bring it up to
// date before it can place either of them.
TEST_F(Hierarchy, ThreeLevelsAreUpdatedFathersFirst) {
    WOR_tdst_World* w = FullWorld();
    OBJ_tdst_GameObject* root = OBJ_GameObject_Create(0);
    // The root is created with flags 0 and so has no hierarchy record: its matrix is an input that
    // the update reads and does not compute.
    root->pst_Matrices[0] = TurnZ(1.5707964f, 100, 0, 0);
    OBJ_tdst_GameObject* a = Child(root, Translation(10, 0, 0));
    OBJ_tdst_GameObject* b = Child(a, Translation(1, 0, 0));
    OBJ_tdst_GameObject* c = Child(a, Translation(0, 2, 0));
    // Only the grandchildren are in the table; their father is not.
    TAB_PushPair(&w->ast_FlagTables[WOR_Table_Hierarchy], b, b->ul_IdentityFlags);
    TAB_PushPair(&w->ast_FlagTables[WOR_Table_Hierarchy], c, c->ul_IdentityFlags);
    // Worked through: a turns (10, 0, 0) into (0, 10, 0) and lands at (100, 10, 0). b adds its
    // turned (0, 1, 0) to that, giving y = 11. c turns (0, 2, 0) into (-2, 0, 0), giving x = 98.
    HIE_UpdateWorldHierarchy(w);
    // The root turns the chain a quarter: x becomes y.
    ExpectAt(a, 100, 10, 0);
    ExpectAt(b, 100, 11, 0);
    ExpectAt(c, 98, 10, 0);
    // Two table entries and four visited objects still count as one: the counter goes up per pass,
    // not per object.
    EXPECT_EQ(w->ul_HierarchyPass, 1u);
    // Every object visited, the root included, carries this pass's mark.
    for (OBJ_tdst_GameObject* o : {root, a, b, c})
        EXPECT_NE(o->uc_ControlFlags & OBJ_C_ControlFlag_HierarchyParity, 0) << o;

    // The next pass (odd) clears the marks and follows a moved root.
    root->pst_Matrices[0] = Translation(0, 0, 50);
    HIE_UpdateWorldHierarchy(w);
    // The new root matrix has no turn, so the local offsets add up along x: 10 + 1 = 11, with z =
    // 50 from the root. A result that still used the father's matrix of the first pass would keep
    // y = 11.
    ExpectAt(b, 11, 0, 50);
    for (OBJ_tdst_GameObject* o : {a, b, c}) EXPECT_EQ(o->uc_ControlFlags & OBJ_C_ControlFlag_HierarchyParity, 0);
    WOR_World_Destroy(w);
    // Children go before their fathers, so no object is left pointing at a removed father.
    for (OBJ_tdst_GameObject* o : {c, b, a, root}) OBJ_GameObject_Remove(o, 0);
}

// A table entry alone is not enough to be updated; the object must also have its live bit.
TEST_F(Hierarchy, ObjectsNotLiveAreSkipped) {
    WOR_tdst_World* w = FullWorld();
    OBJ_tdst_GameObject* root = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* a = Child(root, Translation(1, 0, 0));
    // Child sets the live bit, so it has to be taken off again here.
    a->ul_StatusFlags &= ~OBJ_C_StatusFlag_Live;
    TAB_PushPair(&w->ast_FlagTables[WOR_Table_Hierarchy], a, a->ul_IdentityFlags);
    HIE_UpdateWorldHierarchy(w);
    // The start value is still there, which shows the update left the matrix alone instead of
    // writing some default.
    ExpectAt(a, -999, -999, -999);
    WOR_World_Destroy(w);
    OBJ_GameObject_Remove(a, 0);
    OBJ_GameObject_Remove(root, 0);
}

// Each of the three ways to walk up the fathers must stop on a loop. Coming back from the calls is
// the main result; no position is checked, because a loop has no top from which a global place
// could be derived.
TEST_F(Hierarchy, ACycleOfFathersDoesNotHang) {
    WOR_tdst_World* w = FullWorld();
    OBJ_tdst_GameObject* a = Child(nullptr, Translation(1, 0, 0));
    OBJ_tdst_GameObject* b = Child(a, Translation(1, 0, 0));
    // Closes the loop a to b to a. It can only be done now, since b did not exist when a was
    // created. The initial father of a stays null.
    a->pst_Base->pst_Hierarchy->pst_Father = b;
    TAB_PushPair(&w->ast_FlagTables[WOR_Table_Hierarchy], a, a->ul_IdentityFlags);
    HIE_UpdateWorldHierarchy(w);
    OBJ_UpdateHierarchyRecursive(a);
    MATH_tdst_Matrix m;
    OBJ_ComputeGlobalFromChain(a, &m, 1);
    // The recursive update and the chain computation do not count as passes: after all three calls
    // the counter still shows the single world update.
    EXPECT_EQ(w->ul_HierarchyPass, 1u);
    WOR_World_Destroy(w);
    OBJ_GameObject_Remove(a, 0);
    OBJ_GameObject_Remove(b, 0);
}

// Covers an object held by a bone, first placed on its own and then through the world's table of
// bone-chain children.
TEST_F(Hierarchy, ChildOfABoneGoesThroughTheChain) {
    OBJ_tdst_GameObject* root = OBJ_GameObject_Create(0);
    root->pst_Matrices[0] = Translation(100, 0, 0);
    OBJ_tdst_GameObject* bone = Child(root, Translation(10, 0, 0), OBJ_C_IdentityFlag_Bone);
    OBJ_tdst_GameObject* sword = Child(bone, Translation(1, 0, 0));
    // The bone's own global matrix is stale; the chain gives the right place.
    OBJ_ComputeGlobalWithLocal(sword);
    // The sum of the chain is 100 + 10 + 1 = 111. Taking the bone's own global matrix as the
    // father would give -999 + 1 = -998 instead.
    ExpectAt(sword, 111, 0, 0);
    EXPECT_EQ(OBJ_GetBoneChainRoot(bone), root);
    EXPECT_TRUE(OBJ_HasBoneAmongFathers(sword));
    // The object itself is not counted as one of its fathers, so a bone hanging directly from a
    // plain root answers false.
    EXPECT_FALSE(OBJ_HasBoneAmongFathers(bone));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGet_C(sword), bone);
    // A root without a hierarchy record and a null object both answer null, so a caller needs no
    // check of its own first.
    EXPECT_EQ(AI_EvalFunc_OBJFatherGet_C(root), nullptr);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGet_C(nullptr), nullptr);

    // The bone-chain children table holds the sword, not the bone.
    WOR_tdst_World* w = FullWorld();
    // Both pairs are pushed with the same cached flags, 0, so the build can tell bone from sword
    // only by looking at the objects themselves.
    for (OBJ_tdst_GameObject* o : {bone, sword}) TAB_PushPair(&w->ast_FlagTables[WOR_Table_Hierarchy], o, 0);
    HIE_BuildBoneChainChildren(w);
    EXPECT_EQ(Objects(w->ast_FlagTables[WOR_Table_BoneChain]), std::vector<OBJ_tdst_GameObject*>{sword});
    // Wipes the right answer left by the earlier call, so that 111 can only come from the table
    // update.
    sword->pst_Matrices[0] = Translation(0, 0, 0);
    HIE_UpdateBoneChainChildren(w);
    ExpectAt(sword, 111, 0, 0);
    WOR_World_Destroy(w);
    for (OBJ_tdst_GameObject* o : {sword, bone, root}) OBJ_GameObject_Remove(o, 0);
}

// The local translation is the global one seen from the father: (8, 1, 0) minus (5, 0, 0) gives
// (3, 1, 0).
TEST_F(Hierarchy, LocalFromGlobalDropsAUnitScale) {
    OBJ_tdst_GameObject* father = OBJ_GameObject_Create(0);
    father->pst_Matrices[0] = Translation(5, 0, 0);
    OBJ_tdst_GameObject* child = Child(father, MATH_gst_IdentityMatrix);
    MATH_tdst_Matrix global = Translation(8, 1, 0);
    global.ul_Type |= MATH_Ci_TypeScale;
    // Off from one by 0.0005, which is near enough to count as no scale: the scale bit set on the
    // line above must be gone from the local matrix.
    global.Sx = global.Sy = global.Sz = 1.0005f;
    child->pst_Matrices[0] = global;
    OBJ_ComputeLocalFromGlobal(child);
    const MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(child);
    EXPECT_EQ(local->ul_Type & MATH_Ci_TypeScale, 0u);
    EXPECT_NEAR(local->T.x, 3.0f, 1e-3f);
    EXPECT_NEAR(local->T.y, 1.0f, 1e-3f);
    OBJ_GameObject_Remove(child, 0);
    OBJ_GameObject_Remove(father, 0);
}

// The setters take global placements and store them relative to the father; restoring goes the
// other way.
TEST_F(Hierarchy, InitialPlacementIsRelativeToTheFather) {
    OBJ_tdst_GameObject* father = OBJ_GameObject_Create(0);
    father->pst_Matrices[0] = Translation(10, 0, 0);
    OBJ_tdst_GameObject* child = Child(father, Translation(0, 0, 0), OBJ_C_IdentityFlag_HasInitialMatrix);
    const MATH_tdst_Vector at{12, 0, 0};
    OBJ_SetInitialPosition(child, &at);
    // 12 - 10 = 2: the stored initial position is the offset from the father.
    EXPECT_NEAR(OBJ_GetInitialMatrix(child)->T.x, 2.0f, 1e-5f);
    // Restoring writes two matrices: the local one becomes the stored 2, and the global one is put
    // together again as 10 + 2 = 12.
    OBJ_RestoreInitialMatrix(child);
    ExpectAt(child, 12, 0, 0);
    EXPECT_NEAR(OBJ_GetLocalMatrix(child)->T.x, 2.0f, 1e-5f);

    const MATH_tdst_Matrix m = Translation(13, 0, 0);
    OBJ_SetInitialMatrix(child, &m);
    EXPECT_NEAR(OBJ_GetInitialMatrix(child)->T.x, 3.0f, 1e-5f);

    // Without a father the initial matrix is global, and an animated object
    // keeps the matrix it was placed from as its extra matrix.
    OBJ_tdst_GameObject* anim = OBJ_GameObject_Create(0x11002);
    *OBJ_GetInitialMatrix(anim) = Translation(4, 4, 4);
    // The creation flags 0x11002 do not ask for the extra matrix, yet one is there after the
    // restore, holding the initial placement.
    OBJ_RestoreInitialMatrix(anim);
    ExpectAt(anim, 4, 4, 4);
    ASSERT_NE(OBJ_GetSecondMatrix(anim), nullptr);
    EXPECT_FLOAT_EQ(OBJ_GetSecondMatrix(anim)->T.x, 4.0f);
    for (OBJ_tdst_GameObject* o : {child, father, anim}) OBJ_GameObject_Remove(o, 0);
}

struct ScriptOrderCase {
    const char* what;
    std::vector<int> orders;  // -1: a free slot
};

// Combines the shared fixture with the parameter interface, because the fixture is already a test
// class and needs just the parameter part added.
class ScriptOrder : public WorldsTest, public testing::WithParamInterface<ScriptOrderCase> {};

TEST_P(ScriptOrder, TableIsSortedByScriptOrder) {
    const ScriptOrderCase& c = GetParam();
    TAB_tdst_PFTable table{};
    TAB_PFTableInit(&table, 4, 0.1f);
    std::vector<OBJ_tdst_GameObject*> objects;
    for (int order : c.orders) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2020);
        // A free slot gets key 0 merely to have a valid byte; its object leaves the table at once
        // and is not compared.
        o->pst_Extended->uc_ScriptOrder = static_cast<uint8_t>(order < 0 ? 0 : order);
        objects.push_back(o);
        TAB_tdst_PFElem* end = TAB_PushPair(&table, o, o->ul_IdentityFlags);
        // The push returns the place just past the new pair, so end - 1 is that pair. Removing it
        // leaves a hole in the table that the sort must close.
        if (order < 0) TAB_PFTableRemoveElem(&table, end - 1);
    }
    HIE_SortWorldByHierarchy(&table);
    std::vector<int> got;
    for (OBJ_tdst_GameObject* o : Objects(table)) got.push_back(o->pst_Extended->uc_ScriptOrder);
    std::vector<int> expected;
    for (int order : c.orders) {
        if (order >= 0) expected.push_back(order);
    }
    // Only keys are compared here, so the order among objects with equal keys is not fixed by this
    // check.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(table.i_NbFreeElems, 0);
    // Every object is still there once; the ones the sort moved carry the
    // placed mark in their cached flags, the ones it left alone do not.
    std::vector<OBJ_tdst_GameObject*> kept;
    // Objects in push order without the free slots: the table as it would look once the holes are
    // closed but nothing is sorted.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (c.orders[i] >= 0) kept.push_back(objects[i]);
    }
    ASSERT_EQ(Objects(table).size(), kept.size());
    // The pointer is tested as well, so a table without storage, possible in the case with no
    // objects, ends the loop at once.
    for (TAB_tdst_PFElem* e = table.p_Table; e && e < table.p_NextElem; ++e) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), o), 1);
        // For 9, 4, 1 the sorted table is 1, 4, 9: the first and last places changed hands and are
        // marked, while 4 stays at index 1 and is not.
        const bool moved = kept[static_cast<size_t>(e - table.p_Table)] != o;
        EXPECT_EQ(e->ul_Flags, o->ul_IdentityFlags | (moved ? 0x40000000u : 0u));
    }
    TAB_FreeTable(&table);
    for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, 0);
}

// 255 must come last, which fails if the key byte is read as signed, since it would then be -1 and
// sort first. Test names are built from the index because googletest does not accept the spaces in
// the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Worlds, ScriptOrder,
    testing::Values(ScriptOrderCase{"three keys", {5, 127, 0}}, ScriptOrderCase{"ties", {127, 3, 127, 3, 127, 0, 3}},
                    ScriptOrderCase{"already sorted", {0, 1, 2, 254}},
                    ScriptOrderCase{"free slots are squeezed out", {9, -1, 4, -1, 1}},
                    ScriptOrderCase{"255 sorts last", {255, 3, 0}}, ScriptOrderCase{"one", {7}},
                    ScriptOrderCase{"none", {}}),
    [](const testing::TestParamInfo<ScriptOrderCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(Hierarchy, LaterSortsReorderChangedKeys) {
    TAB_tdst_PFTable table{};
    TAB_PFTableInit(&table, 4, 0.1f);
    std::vector<OBJ_tdst_GameObject*> objects;
    for (int order : {127, 5}) {
        // The flags include 0x40000000, the same bit the sort uses as its placed mark. Since the
        // identity is what gets pushed as cached flags, the sort has to cope with pairs that may
        // look placed before the first call.
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x40002020);
        o->pst_Extended->uc_ScriptOrder = static_cast<uint8_t>(order);
        objects.push_back(o);
        TAB_PushPair(&table, o, o->ul_IdentityFlags);
    }
    HIE_SortWorldByHierarchy(&table);
    objects[1]->pst_Extended->uc_ScriptOrder = 200;  // a script moves it back
    OBJ_tdst_GameObject* late = OBJ_GameObject_Create(0x2020);
    late->pst_Extended->uc_ScriptOrder = 130;
    TAB_PushPair(&table, late, late->ul_IdentityFlags);
    HIE_SortWorldByHierarchy(&table);
    // The keys are now 127, 130 and 200. The late object needs the place in the middle, so the
    // object whose key rose to 200 has to give way and move to the end.
    EXPECT_EQ(Objects(table), (std::vector<OBJ_tdst_GameObject*>{objects[0], late, objects[1]}));
    TAB_FreeTable(&table);
    OBJ_GameObject_Remove(late, 0);
    for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, 0);
}

// An object whose key changed after it was placed keeps its place when a
// later sort does not need that place: a script created in play does not
// reshuffle the ones that already run.
TEST_F(Hierarchy, LaterSortsLeavePlacedElementsAlone) {
    TAB_tdst_PFTable table{};
    TAB_PFTableInit(&table, 4, 0.1f);
    std::vector<OBJ_tdst_GameObject*> objects;
    for (int order : {5, 9, 0}) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2020);
        o->pst_Extended->uc_ScriptOrder = static_cast<uint8_t>(order);
        objects.push_back(o);
        TAB_PushPair(&table, o, o->ul_IdentityFlags);
    }
    HIE_SortWorldByHierarchy(&table);
    ASSERT_EQ(Objects(table), (std::vector<OBJ_tdst_GameObject*>{objects[2], objects[0], objects[1]}));
    objects[2]->pst_Extended->uc_ScriptOrder = 7;  // a script sets its key after the sort
    OBJ_tdst_GameObject* late = OBJ_GameObject_Create(0x2020);
    // Greater than the other keys, so the late object already stands in its right place at the end
    // and nobody has to move for it.
    late->pst_Extended->uc_ScriptOrder = 10;
    TAB_PushPair(&table, late, late->ul_IdentityFlags);
    HIE_SortWorldByHierarchy(&table);
    // The keys read 7, 5, 9, 10, which is not ascending, and that is the expected result: the
    // first object keeps its place although its key now exceeds the next one.
    EXPECT_EQ(Objects(table), (std::vector<OBJ_tdst_GameObject*>{objects[2], objects[0], objects[1], late}));
    TAB_FreeTable(&table);
    OBJ_GameObject_Remove(late, 0);
    for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, 0);
}

TEST_F(Hierarchy, CollectByFlagsRefreshesCachedFlags) {
    WOR_tdst_World* w = FullWorld();
    OBJ_tdst_GameObject* child = OBJ_GameObject_Create(0x401000);
    OBJ_tdst_GameObject* plain = OBJ_GameObject_Create(0);
    // The source pairs carry flags 0, so the child can be found only through the identity flags of
    // the object itself.
    TAB_PushPair(&w->st_ActivObjects, child, 0);
    TAB_PushPair(&w->st_ActivObjects, plain, 0);
    TAB_PushPair(&w->ast_FlagTables[WOR_Table_Hierarchy], plain, 0);  // stale content
    HIE_CollectByFlags(&w->ast_FlagTables[WOR_Table_Hierarchy], 0x400000, &w->st_ActivObjects);
    const TAB_tdst_PFTable& h = w->ast_FlagTables[WOR_Table_Hierarchy];
    EXPECT_EQ(Objects(h), std::vector<OBJ_tdst_GameObject*>{child});
    // The new pair caches the object's present identity flags, not the 0 that stood in the source
    // table.
    EXPECT_EQ(h.p_Table[0].ul_Flags, child->ul_IdentityFlags);
    WOR_World_Destroy(w);
    OBJ_GameObject_Remove(child, 0);
    OBJ_GameObject_Remove(plain, 0);
}

}  // namespace
}  // namespace worldtest
