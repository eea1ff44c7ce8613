// The per-object animation step: play modes that hand the displacement to
// the dynamics or take it back, the object time factor of blends, the
// secondary action's masks and fade weights.
#include "ActionsFixture.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

#include <memory>

namespace acttest {
namespace {

class WorldPass : public ActionsTest {
protected:
    // An action whose root goes from x = 0 to x = 10 in 60 frames.
    OBJ_tdst_GameObject* Walker(uint8_t mode, uint32_t extra = 0) {
        KitBuilder k(1);
        Tr t;
        t.events = {Key(60, 0x0001, {0, 0, 0}), Key(60, 0x0001, {10, 0, 0})};
        k.Add(0, {Build({t})});
        k.kit->dpst_Actions[0]->dst_Items[0].uc_Mode = mode;
        OBJ_tdst_GameObject* o = Animated(k.kit, extra);
        ACT_SetAction(o, 0, 0, nullptr);
        return o;
    }
};

TEST_F(WorldPass, ModeSixKeepsThePlaceAndShiftsTheReferences) {
    OBJ_tdst_GameObject* o = Walker(6);
    Frame(o, 0.5f);
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 0.0f, 1e-4f);
    ASSERT_TRUE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix);
    EXPECT_NEAR(OBJ_GetSecondMatrix(o)->T.x, -5.0f, 1e-3f);
}

// A child hanging 1.9 under a father that stands away from the origin and
// is turned a quarter round: its keys' world placement gives way to its
// place under the father, and the take-back leaves it there (its place
// under the father, not that place read as a world position) with its
// references where they were.
TEST_F(WorldPass, ModeSixKeepsAChildWhereItHangsUnderItsFather) {
    OBJ_tdst_GameObject* father = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    owned_.push_back(father);
    MATH_MakeRotationMatrixZ(&father->pst_Matrices[0], 1.5707963f, 1);
    father->pst_Matrices[0].T = {3, 4, 5};
    father->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
    OBJ_tdst_GameObject* o = Walker(6, OBJ_C_IdentityFlag_Hierarchy);
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    ASSERT_NE(link, nullptr);
    link->pst_Father = link->pst_FatherInit = father;
    MATH_SetIdentityMatrix(&link->st_LocalMatrix);
    link->st_LocalMatrix.T = {0, 0, -1.9f};
    link->st_LocalMatrix.ul_Type |= MATH_Ci_TypeTranslation;
    OBJ_ComputeGlobalWithLocal(o);
    ASSERT_TRUE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix);
    const MATH_tdst_Vector reference = OBJ_GetSecondMatrix(o)->T;
    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        Frame(o, 0.25f);
        const MATH_tdst_Vector& local = link->st_LocalMatrix.T;
        EXPECT_NEAR(local.x, 0.0f, 1e-4f);
        EXPECT_NEAR(local.y, 0.0f, 1e-4f);
        EXPECT_NEAR(local.z, -1.9f, 1e-4f);
        const MATH_tdst_Vector& at = o->pst_Matrices[0].T;
        EXPECT_NEAR(at.x, 3.0f, 1e-4f);
        EXPECT_NEAR(at.y, 4.0f, 1e-4f);
        EXPECT_NEAR(at.z, 3.1f, 1e-4f);
        const MATH_tdst_Vector& shifted = OBJ_GetSecondMatrix(o)->T;
        EXPECT_NEAR(shifted.x, reference.x, 1e-4f);
        EXPECT_NEAR(shifted.y, reference.y, 1e-4f);
        EXPECT_NEAR(shifted.z, reference.z, 1e-4f);
    }
}

TEST_F(WorldPass, ModeZeroGivesTheDisplacementToTheDynamics) {
    OBJ_tdst_GameObject* o = Walker(0, OBJ_C_IdentityFlag_Dyna);
    Frame(o, 0.0f);  // no time: nothing changes
    EXPECT_FLOAT_EQ(o->pst_Base->pst_Dyna->st_Momentum.x, 0.0f);
    Frame(o, 0.5f);
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 0.0f, 1e-4f);
    EXPECT_NEAR(o->pst_Base->pst_Dyna->st_Momentum.x, 10.0f, 1e-2f);  // 5 units in 0.5 s
}

TEST_F(WorldPass, OtherModesMoveTheObject) {
    OBJ_tdst_GameObject* o = Walker(1);
    Frame(o, 0.5f);
    EXPECT_NEAR(o->pst_Matrices[0].T.x, 5.0f, 1e-3f);
}

TEST_F(WorldPass, TheObjectTimeFactorStretchesABlend) {
    for (float factor : {1.0f, 0.5f}) {
        SCOPED_TRACE(factor);
        KitBuilder k(2);
        k.Add(0, {Animation({60})});
        k.Add(1, {Animation({60})});
        k.Transition(0, 0, 1, 1, 0, 5);  // 6 frames: 0.1 s
        OBJ_tdst_GameObject* o = Animated(k.kit);
        o->pst_Extended->f_TimeFactor = factor;
        ACT_SetAction(o, 0, 0, nullptr);
        ACT_SetAction(o, 1, 0, nullptr);
        ASSERT_TRUE(Data(o)->uw_Flags & ANI_C_Flag_Blending);
        Frame(o, 0.06f);
        Frame(o, 0.06f);
        EXPECT_EQ((Data(o)->uw_Flags & ANI_C_Flag_Blending) != 0, factor < 1.0f);
    }
}

TEST_F(WorldPass, SecondaryMasksAndFades) {
    KitBuilder k(2);
    k.Add(0, {Animation({60})});
    Tr root, b3, b35;
    root.events = {Key(60, 0x0001, {0, 0, 0})};
    b3.bone = 3;
    b3.events = {Key(60, 0x0001, {0, 0, 0})};
    b35.bone = 35;
    b35.events = {Key(60, 0x0001, {0, 0, 0})};
    k.Add(1, {Build({root, b3, b35})});
    k.Transition(1, 0, ACT_C_Key_FadeIn, 1, 0, 0x45);  // 6 frames, ease-in
    OBJ_tdst_GameObject* o = Animated(k.kit, OBJ_C_IdentityFlag_SecondaryAction);
    ACT_SetAction(o, 0, 0, nullptr);
    ANI_tdst_SecondaryState* s = Data(o)->pst_Secondary;
    ASSERT_NE(s, nullptr);
    ACT_SetSecondaryAction(s, o, 1, 0);
    EXPECT_TRUE(ANI_HasSecondaryAction(Data(o)));
    EXPECT_EQ(s->aul_BoneMask[0], 0x8u);
    EXPECT_EQ(s->aul_BoneMask[1], 0x8u);
    EXPECT_EQ(s->uc_FadeIn, 0x45);
    EXPECT_EQ(s->uc_FadeOut, 0);
    // At c = 0.05 s into the 0.1 s fade: (c / 0.1)^2.
    TIM_gf_FrameTime = 0.05f;
    EXPECT_NEAR(ANI_SecondaryBlendWeight(s), 0.25f, 1e-4f);
    // Set again without force while it runs: nothing; negative: restarts.
    ANI_SetLayerTime(s, 0.5f);
    ACT_SetSecondaryAction(s, o, 1, 0);
    EXPECT_NEAR(Time(s), 0.5f, 1e-5f);
    ACT_SetSecondaryAction(s, o, static_cast<int>(0x80000001u), 0);
    EXPECT_NEAR(Time(s), 0.0f, 1e-5f);
    EXPECT_TRUE(s->uc_BlendFlags & ANI_C_LayerStopped);  // set while one was active: incremental fade
    ACT_EndSecondaryAction(o);
    EXPECT_FALSE(ANI_HasSecondaryAction(Data(o)));
}

// Skeletons with a bone table naming slot i as bone id i.
class Skeletons : public ActionsTest {
protected:
    OBJ_tdst_GameObject* WithTable(ACT_tdst_ActionKit* kit, int bones, uint32_t extra = 0) {
        OBJ_tdst_GameObject* o = Animated(kit, extra, bones);
        tables_.push_back(std::make_unique<ANI_tdst_BoneTable>());
        ANI_tdst_BoneTable* t = tables_.back().get();
        std::memset(t->auc_Ids, 255, sizeof t->auc_Ids);
        std::memset(t->auc_Geometries, 255, sizeof t->auc_Geometries);
        for (int i = 0; i < bones; ++i) t->auc_Ids[i] = static_cast<uint8_t>(i);
        Data(o)->pst_CurrentBoneTable = t;
        return o;
    }
    void TearDown() override {
        for (OBJ_tdst_GameObject* o : owned_) {
            if (ANI_tdst_Data* d = OBJ_pst_GetAnimData(o)) d->pst_CurrentBoneTable = nullptr;
        }
        ActionsTest::TearDown();
    }
    static OBJ_tdst_GameObject* Bone(OBJ_tdst_GameObject* o, uint32_t i) { return GRP_GetObjectByIndex(Data(o)->pst_Group, i); }
    static MATH_tdst_Matrix Translation(float x, float y, float z) {
        MATH_tdst_Matrix m;
        MATH_SetIdentityMatrix(&m);
        m.T = {x, y, z};
        m.ul_Type |= MATH_Ci_TypeTranslation;
        return m;
    }
    std::vector<std::unique_ptr<ANI_tdst_BoneTable>> tables_;
};

// A transition that starts while a blend runs blends from a snapshot of the
// bones: with code 5 (6 frames) at 60 frames a second the snapshot moves
// toward the animated pose by 1/6, 1/5, 1/4, 1/3 and 1/2 of what is left, so
// the bone goes a sixth of the way each frame, and the sixth frame ends the
// blend on the animated pose.
TEST_F(Skeletons, ASnapshotBlendOfCodeFiveWeighsASixthToAHalf) {
    auto bone_at = [](float x) {
        Tr t;
        t.bone = 0;
        t.events = {Key(600, 0x0001, {x, 0, 0})};
        return Build({t});
    };
    KitBuilder k(3);
    k.Add(0, {bone_at(0.0f)});
    k.Add(1, {bone_at(0.0f)});
    k.Add(2, {bone_at(6.0f)});
    k.Transition(0, 0, 1, 1, 0, 5);
    k.Transition(1, 0, 2, 2, 0, 5);
    OBJ_tdst_GameObject* o = WithTable(k.kit, 1);
    const MATH_tdst_Matrix& local = OBJ_pst_GetLink(Bone(o, 0))->st_LocalMatrix;
    ACT_SetAction(o, 0, 0, nullptr);
    ACT_SetAction(o, 1, 0, nullptr);
    ASSERT_NE(Data(o)->uw_Flags & ANI_C_Flag_Blending, 0);
    ASSERT_EQ(ANI_Layer(Data(o), 1)->uc_BlendFlags & ANI_C_LayerStopped, 0);  // played form
    ACT_SetAction(o, 2, 0, nullptr);  // while that blend runs: snapshot form
    ASSERT_NE(ANI_Layer(Data(o), 1)->uc_BlendFlags & ANI_C_LayerStopped, 0);
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        Frame(o, 1.0f / 60.0f);
        EXPECT_NE(Data(o)->uw_Flags & ANI_C_Flag_Blending, 0);
        EXPECT_NEAR(local.T.x, static_cast<float>(frame), 1e-3f);
    }
    Frame(o, 1.0f / 60.0f);
    EXPECT_EQ(Data(o)->uw_Flags & ANI_C_Flag_Blending, 0);
    EXPECT_NEAR(local.T.x, 6.0f, 1e-4f);
}

// A leg of three bones whose end carries a two-bone chain: the animation
// step keeps the pose its tracks give the chain this frame, through the
// bones' fathers, for the scripts that place the end from it; a place a
// script left on the end last frame is not taken for the animated one.
TEST_F(Skeletons, TheAnimationStepKeepsTheChainsAnimatedPose) {
    Tr knee;  // the middle bone swings forward
    knee.bone = 1;
    knee.events = {Key(600, 0x0001, {0, 0.2f, -0.5f})};
    KitBuilder k(1);
    k.Add(0, {Build({knee})});
    OBJ_tdst_GameObject* o = WithTable(k.kit, 3);
    OBJ_tdst_GameObject* hip = Bone(o, 0);
    OBJ_tdst_GameObject* mid = Bone(o, 1);
    OBJ_tdst_GameObject* end = Bone(o, 2);
    OBJ_pst_GetLink(hip)->st_LocalMatrix = Translation(0, 0, 1);
    OBJ_pst_GetLink(mid)->pst_Father = OBJ_pst_GetLink(mid)->pst_FatherInit = hip;
    OBJ_pst_GetLink(mid)->st_LocalMatrix = Translation(0, 0, -0.5f);
    OBJ_pst_GetLink(end)->pst_Father = OBJ_pst_GetLink(end)->pst_FatherInit = mid;
    OBJ_pst_GetLink(end)->st_LocalMatrix = Translation(0, 0, -0.45f);
    OBJ_ChangeIdentityFlags(end, end->ul_IdentityFlags | OBJ_C_IdentityFlag_ExtendedObject, 0xFFFFFFFFu);
    ASSERT_NE(end->pst_Extended, nullptr);
    MDF_InitTypeTable();
    MDF_tdst_Modifier* m = MDF_Create(end, MDF_C_Type_TwoBoneIKLimited, nullptr);
    ASSERT_NE(m, nullptr);
    m->pst_GO = end;
    end->pst_Extended->pst_Modifiers = m;
    o->pst_Matrices[0] = Translation(10, 0, 0);
    ACT_SetAction(o, 0, 0, nullptr);
    // Where a script set the end last frame.
    end->pst_Matrices[0] = Translation(50, 50, 50);
    Frame(o, 1.0f / 60.0f);
    const auto* chain = static_cast<const MDF_tdst_TwoBoneIKLimited*>(m->p_Data);
    EXPECT_EQ(chain->pst_Middle, mid);
    EXPECT_EQ(chain->pst_Root, hip);
    EXPECT_NEAR(chain->st_EndPose.T.x, 10.0f, 1e-4f);
    EXPECT_NEAR(chain->st_EndPose.T.y, 0.2f, 1e-4f);
    EXPECT_NEAR(chain->st_EndPose.T.z, 0.05f, 1e-4f);
    EXPECT_NEAR(chain->st_MiddlePose.T.z, 0.5f, 1e-4f);
    end->pst_Extended->pst_Modifiers = nullptr;
    MDF_Delete(m);
}

// The skeleton pass updates an animated object that hangs under a bone of
// another after that bone's chain, even when the object comes first in the
// world's table: its world matrix follows the whole chain of this frame.
TEST_F(Skeletons, AChildOfABoneIsPlacedAfterItsChain) {
    OBJ_tdst_GameObject* owner = WithTable(nullptr, 2);
    OBJ_tdst_GameObject* b0 = Bone(owner, 0);
    OBJ_tdst_GameObject* b1 = Bone(owner, 1);
    OBJ_pst_GetLink(b0)->st_LocalMatrix = Translation(0, 2, 0);
    OBJ_pst_GetLink(b1)->pst_Father = OBJ_pst_GetLink(b1)->pst_FatherInit = b0;
    OBJ_pst_GetLink(b1)->st_LocalMatrix = Translation(0, 0, 3);
    OBJ_tdst_GameObject* child = WithTable(nullptr, 1, OBJ_C_IdentityFlag_Hierarchy);
    OBJ_pst_GetLink(child)->pst_Father = OBJ_pst_GetLink(child)->pst_FatherInit = b1;
    OBJ_pst_GetLink(child)->st_LocalMatrix = Translation(1, 0, 0);
    owner->pst_Matrices[0] = Translation(10, 0, 0);
    WOR_tdst_World* w = FullWorld();
    TAB_tdst_PFTable* table = &w->ast_FlagTables[WOR_Table_Anims];
    for (OBJ_tdst_GameObject* o : {child, owner}) TAB_PushPair(table, o, 0);  // the child first
    ANI_UpdateWorldSkeletons(w);
    EXPECT_NEAR(b1->pst_Matrices[0].T.y, 2.0f, 1e-5f);
    EXPECT_NEAR(b1->pst_Matrices[0].T.z, 3.0f, 1e-5f);
    const MATH_tdst_Vector& at = child->pst_Matrices[0].T;
    EXPECT_NEAR(at.x, 11.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, 3.0f, 1e-5f);
    // Both poses were computed once.
    EXPECT_NE(Data(child)->uw_Flags & ANI_C_Flag_PoseComputed, 0);
    EXPECT_NE(Data(owner)->uw_Flags & ANI_C_Flag_PoseComputed, 0);
    table->p_NextElem = table->p_Table;  // the objects are the test's
    WOR_World_Destroy(w);
}

}  // namespace
}  // namespace acttest
