// Attaching and detaching, the bone-chain table, the two-bone solve and
// dressing bones.

#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "ObjectFixture.h"

namespace objtest {
namespace {

using Hierarchy = ObjectTest;

size_t BoneChainEntries(WOR_tdst_World* w, OBJ_tdst_GameObject* o) {
    TAB_tdst_PFTable& t = w->ast_FlagTables[WOR_Table_BoneChain];
    size_t n = 0;
    for (TAB_tdst_PFElem* e = t.p_Table; t.p_Table && e < t.p_NextElem; ++e) n += e->p_Pointer == o;
    return n;
}

TEST_F(Hierarchy, AttachKeepsTheWorldPlacementAndReturnsTheOldFather) {
    OBJ_tdst_GameObject* a = Make(kBase, V(3, 0, 0));
    OBJ_tdst_GameObject* b = Make(kBase, V(-2, 4, 1));
    MATH_RotateMatrixLocalZ(&M(a), 0.5f);
    OBJ_tdst_GameObject* o = Make(kBase, V(1, 2, 3));
    EXPECT_EQ(AI_EvalFunc_OBJFatherSet_C(o, a), nullptr);
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJPosGet_C(o, &p);
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 3, 1e-5f);
    // Through the handler: the previous father comes back as an object.
    Run(o, ObjVar(b) + Dot(o) + "func 8156\n");
    EXPECT_EQ(static_cast<uint32_t>(TopInt()), plat::ToEngineAddress(a));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(o), b);
    // Attaching to null keeps the link without a father; the local matrix stays.
    const MATH_tdst_Matrix local = *OBJ_GetLocalMatrix(o);
    EXPECT_EQ(AI_EvalFunc_OBJFatherSet_C(o, nullptr), b);
    EXPECT_NE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy, 0u);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(o), nullptr);
    EXPECT_EQ(std::memcmp(OBJ_GetLocalMatrix(o), &local, sizeof local), 0);
    // Detach drops the link; the placement stays.
    AI_EvalFunc_OBJFatherDetach_C(o);
    EXPECT_EQ(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy, 0u);
    EXPECT_EQ(o->pst_Base->pst_Hierarchy, nullptr);
    EXPECT_NEAR(M(o).T.x, 1, 1e-5f);
    AI_EvalFunc_OBJFatherDetach_C(o);  // nothing to detach
    Run(o, "func 8150\n");
    EXPECT_EQ(TopInt(), 0);
}

TEST_F(Hierarchy, AttachingIntoItsOwnDescendantsIsRefused) {
    OBJ_tdst_GameObject* top = Make(kBase);
    OBJ_tdst_GameObject* mid = Make(kBase, V(1, 0, 0));
    OBJ_tdst_GameObject* low = Make(kBase, V(2, 0, 0));
    Attach(mid, top);
    Attach(low, mid);
    EXPECT_EQ(AI_EvalFunc_OBJFatherSet_C(top, low), nullptr);
    EXPECT_EQ(AI_EvalFunc_OBJFatherSet_C(mid, mid), top);
    EXPECT_EQ(top->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy, 0u);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(mid), top);
    // Walks up still end.
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJPosGet_C(low, &p);
    EXPECT_NEAR(p.x, 2, 1e-5f);
}

TEST_F(Hierarchy, UnderABoneChainAnObjectStandsOnceInTheTable) {
    OBJ_tdst_GameObject* owner = Make(kBase);
    OBJ_tdst_GameObject* bone = Make(kBase | OBJ_C_IdentityFlag_Bone | OBJ_C_IdentityFlag_Hierarchy);
    OBJ_pst_GetLink(bone)->pst_Father = owner;
    OBJ_tdst_GameObject* holder = Make(kBase, V(0, 1, 0));
    Attach(holder, bone);
    OBJ_tdst_GameObject* o = Make(kBase, V(0, 2, 0));
    Attach(o, holder);
    Attach(o, holder);
    EXPECT_EQ(BoneChainEntries(world, o), 1u);
    EXPECT_EQ(BoneChainEntries(world, holder), 1u);
    AI_EvalFunc_OBJFatherDetach_C(o);
    EXPECT_EQ(BoneChainEntries(world, o), 0u);
}

// A plain object put in a hand by script (no animation, no collision of its
// own) goes with the hand each frame: after its owner moves and the hand
// turns, one world update places it, and turns it, with them.
TEST_F(Hierarchy, AnObjectHeldByABoneGoesWithItEveryFrame) {
    OBJ_tdst_GameObject* owner = Make(kBase);
    OBJ_tdst_GameObject* hand = Make(kBase | OBJ_C_IdentityFlag_Bone | OBJ_C_IdentityFlag_Hierarchy);
    OBJ_pst_GetLink(hand)->pst_Father = OBJ_pst_GetLink(hand)->pst_FatherInit = owner;
    OBJ_pst_GetLink(hand)->st_LocalMatrix.T = V(0, -0.25f, 1.1f);
    OBJ_pst_GetLink(hand)->st_LocalMatrix.ul_Type |= MATH_Ci_TypeTranslation;
    OBJ_tdst_GameObject* held = Make(kBase, V(0, 0, 0));
    Attach(held, hand);
    const MATH_tdst_Vector origin = V(0, 0, 0), x = V(0, 1, 0), sight = V(1, 0, 0), z = V(0, 0, 1);
    AI_EvalFunc_OBJSetMatrix_C(held, &origin, &x, &sight, &z);
    for (const float step : {1.0f, 2.0f}) {
        SCOPED_TRACE(step);
        // The owner walks on and the hand (its skeleton's work) tips forward.
        M(owner).T = V(5.0f * step, 0, 0);
        MATH_SetIdentityMatrix(&OBJ_pst_GetLink(hand)->st_LocalMatrix);
        MATH_RotateMatrixLocalX(&OBJ_pst_GetLink(hand)->st_LocalMatrix, -0.5f * step);
        OBJ_pst_GetLink(hand)->st_LocalMatrix.T = V(0, -0.25f, 1.1f);
        OBJ_pst_GetLink(hand)->st_LocalMatrix.ul_Type |= MATH_Ci_TypeTranslation;
        WOR_UpdateWorld(world);
        EXPECT_NEAR(M(held).T.x, 5.0f * step, 1e-5f);
        EXPECT_NEAR(M(held).T.y, -0.25f, 1e-5f);
        EXPECT_NEAR(M(held).T.z, 1.1f, 1e-5f);
        MATH_tdst_Vector axis;
        AI_EvalFunc_OBJAxisZGet_C(held, &axis);
        const MATH_tdst_Matrix& turned = OBJ_pst_GetLink(hand)->st_LocalMatrix;
        EXPECT_NEAR(axis.y, turned.Ky, 1e-5f);
        EXPECT_NEAR(axis.z, turned.Kz, 1e-5f);
        EXPECT_GT(std::fabs(axis.y), 0.4f);
    }
}

TEST_F(Hierarchy, DestroyKeepsAFileLinkAndDropsOneMadeAtRunTime) {
    OBJ_tdst_GameObject* father = Make(kBase, V(5, 0, 0));
    OBJ_tdst_GameObject* by_file = Make(kBase | OBJ_C_IdentityFlag_Hierarchy, V(6, 0, 0));
    OBJ_pst_GetLink(by_file)->pst_Father = OBJ_pst_GetLink(by_file)->pst_FatherInit = father;
    OBJ_ComputeLocalFromGlobal(by_file);
    OBJ_tdst_GameObject* at_run_time = Make(kBase, V(7, 0, 0));
    Attach(at_run_time, father);
    M(father).T = V(10, 0, 0);
    for (OBJ_tdst_GameObject* o : {by_file, at_run_time}) AI_EvalFunc_OBJDestroy_C(o);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(by_file), father);
    EXPECT_EQ(at_run_time->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy, 0u);
    EXPECT_EQ(at_run_time->pst_Base->pst_Hierarchy, nullptr);
    // It keeps where its father last put it.
    EXPECT_NEAR(M(at_run_time).T.x, 12.0f, 1e-5f);
}

TEST_F(Hierarchy, TwoBoneLengthsComeFromTheInitialPlacements) {
    OBJ_tdst_GameObject* root = Make(kBase, V(0, 0, 4));
    OBJ_tdst_GameObject* middle = Make(kBase | OBJ_C_IdentityFlag_HasInitialMatrix, V(0, 0, 2));
    OBJ_tdst_GameObject* end = Make(kBase | OBJ_C_IdentityFlag_HasInitialMatrix, V(0, 0, 0));
    Attach(middle, root);
    Attach(end, middle);
    // Modelled placements relative to the fathers: 1.5 and 2.5 long.
    OBJ_GetInitialMatrix(middle)->T = V(0, 0, -1.5f);
    OBJ_GetInitialMatrix(end)->T = V(0, 2.0f, -1.5f);
    Run(end, "func 8258\n");
    // The solve places the middle 1.5 from the root toward the end (the
    // chain is stretched straight: no height off the line).
    MATH_tdst_Vector mp;
    AI_EvalFunc_OBJPosGet_C(middle, &mp);
    EXPECT_NEAR(mp.z, 2.5f, 1e-3f);
    // Lengths given are used: 0.5 and 3 put the middle 0.90625 along the line.
    Run(end, ObjVar(middle, 0) + ObjVar(root, 1) + "const float 3\nconst float 0.5\n" + Dot(end) + "func 8259\n");
    AI_EvalFunc_OBJPosGet_C(middle, &mp);
    EXPECT_NEAR(mp.z, 4.0f - 0.90625f, 1e-3f);
    // Without a grandfather nothing is solved.
    const MATH_tdst_Vector before = mp;
    Run(middle, "func 8258\n");
    AI_EvalFunc_OBJPosGet_C(middle, &mp);
    EXPECT_NEAR(mp.z, before.z, 1e-6f);
}

TEST_F(Hierarchy, UndressingABoneHidesItOnlyWithoutDefaultGeometry) {
    OBJ_tdst_GameObject* owner = Make(kBase | kExt | OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* bone = Make(kBase | OBJ_C_IdentityFlag_Visual);
    GRP_tdst_Group* skeleton = GRP_CreateGroup();
    GRP_AddObject(skeleton, bone);
    OBJ_pst_GetAnimData(owner)->pst_Group = skeleton;
    // Slot 0 holds bone id 0; its default geometry is the table's.
    ANI_tdst_BoneTable table{};
    table.uw_Count = 1;
    OBJ_pst_GetAnimData(owner)->pst_CurrentBoneTable = &table;
    struct Case {
        uint8_t geometry;
        bool visual, hidden;
    };
    // A member of the bone's group (it has none: left as it is), none, hidden.
    for (const Case& c : {Case{2, true, false}, Case{255, false, false}, Case{253, true, true}}) {
        SCOPED_TRACE(c.geometry);
        table.auc_Geometries[0] = c.geometry;
        bone->ul_IdentityFlags |= OBJ_C_IdentityFlag_Visual;
        bone->ul_StatusFlags &= ~uint32_t{OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_HiddenAtLoad};
        EXPECT_EQ(ANI_GetBoneDefaultGeometry(owner, 0), static_cast<int8_t>(c.geometry));
        Run(owner, "const int 0\nconst int 0\nfunc 15303\n");
        EXPECT_EQ((bone->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) != 0, c.visual);
        // The reset put the bone back to its default: hidden for 253.
        EXPECT_EQ((bone->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) != 0, c.hidden);
    }
    // Past the table or without one: none.
    EXPECT_EQ(ANI_GetBoneDefaultGeometry(owner, 64), -1);
    EXPECT_EQ(ANI_GetBoneDefaultGeometry(owner, -1), -1);
    // A bone that does not exist: nothing at all.
    table.auc_Geometries[0] = 253;
    bone->ul_StatusFlags &= ~uint32_t{OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_HiddenAtLoad};
    AI_EvalFunc_OBJBoneObjectSet_C(owner, 7, nullptr);
    EXPECT_EQ(bone->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    OBJ_pst_GetAnimData(owner)->pst_Group = nullptr;
    OBJ_pst_GetAnimData(owner)->pst_CurrentBoneTable = nullptr;
    EXPECT_EQ(ANI_GetBoneDefaultGeometry(owner, 0), -1);
    bone->ul_IdentityFlags |= OBJ_C_IdentityFlag_Visual;
    GRP_Free(skeleton);
}

}  // namespace
}  // namespace objtest
