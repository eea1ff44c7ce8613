// The death by a cutting blow: the cut kind from the blow, the second half
// made from its template, the bones each half hides by the shape table,
// the dissolve that ends the slow motion, and the death.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Enemies/DecisionFixture.h"
#include "Enemies/EnemyFixture.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainSliceDeath.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

namespace {

using enemydecide::DecisionTest;

constexpr uint32_t kPelvisKey = 0x0B1E0500u;
constexpr uint32_t kHalfKey = 0x0B1E0501u;

class SliceDeath : public DecisionTest {
protected:
    // The enemy (a skeleton of 8 bones) on the slice track, facing +y; the
    // second half's template with a skeleton of its own; the shape table:
    // selections 0 and 2 hide bones 1 and 2 of the half, 1 and 3 bones 3
    // and 5 of the enemy (one entry of each left empty).
    void Load(bool with_template = true, bool visual_bones = false) {
        AddManifest("[object 0x0B1E0500]\nworld = 0x0B100003\nname = \"Pelvis\"\n"
                    "identity = BaseObject ExtendedObject\nposition = 0 0 1\n");
        const std::string half_skeleton =
            visual_bones ? Skeleton(0x0B1E0600u, 8, -1, "BaseObject Visual ExtendedObject HasInitialMatrix")
                         : Skeleton(0x0B1E0600u, 8);
        AddManifest("[object 0x0B1E0501]\nworld = 0x0B100003\nname = \"Half\"\n"
                    "identity = BaseObject Anims ExtendedObject\nposition = 0 -30 0\n" + half_skeleton);
        Setup s;
        s.tracks = {0, 0, 0, EnemyBrain_C_Key_trk_SliceDeath, 0};
        s.fields = Skeleton(0x0B1E0700u, 8);
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        SetActions({16}, {100});
        pelvis = Object(kPelvisKey);
        ASSERT_NE(pelvis, nullptr);
        enemytest::GivePaletteFx(pelvis);
        I(EnemyBrain_mk_Self) = int32_t(Ref(enemy));
        I(EnemyBrain_mk_Pelvis) = int32_t(Ref(pelvis));
        if (with_template) I(EnemyBrain_mk_SecondHalfTemplate) = int32_t(Ref(Object(kHalfKey)));
        Vc(EnemyBrain_mv_Facing) = {0.0f, 1.0f, 0.0f};
        const int bones[6][4] = {{1, 2, 0, 0}, {3, 0, 5, 0}, {1, 2, 0, 0}, {3, 0, 5, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        for (int sel = 0; sel < 6; ++sel)
            for (int i = 0; i < 4; ++i) E<int32_t>(EnemyBrain_mi_ShapeBones_Data, i + 4 * sel) = bones[sel][i];
        ShowBones(enemy);
        Reports().clear();
    }
    // The skeletons' bones come hidden; the tests start from shown ones.
    static void ShowBones(OBJ_tdst_GameObject* body) {
        for (int bone = 0; bone < 8; ++bone)
            if (OBJ_tdst_GameObject* b = AI_EvalFunc_ANIBoneObjectGet_C(body, bone)) AI_EvalFunc_OBJStatusFlag200000Set_C(b, 0);
    }
    void Step() { RunAs(enemy, EnemyBrain_trk_SliceDeath, 3); }
    static bool Hidden(OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) != 0; }
    // The objects of the world.
    static int Objects() {
        const TAB_tdst_PFTable& t = WOR_gpst_CurrentWorld->st_AllWorldObjects;
        int n = 0;
        for (TAB_tdst_PFElem* e = t.p_Table; e && e < t.p_NextElem; ++e) n += !TAB_IsFreeSlot(e->p_Pointer);
        return n;
    }
    OBJ_tdst_GameObject* Half() { return AI_pst_LiveObject(uint32_t(I(EnemyBrain_mk_SecondHalf))); }
    bool Reported(const std::string& text) {
        for (const std::string& r : Reports())
            if (r == text) return true;
        return false;
    }
    MDF_tdst_PaletteFx* PelvisFx() {
        for (MDF_tdst_Modifier* m = pelvis->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
            if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_PaletteFx) return static_cast<MDF_tdst_PaletteFx*>(m->p_Data);
        return nullptr;
    }

    OBJ_tdst_GameObject* pelvis = nullptr;
};

struct CutCase {
    const char* what;
    int32_t action;
    MATH_tdst_Vector blow;
    int32_t kind, own_action;
};

class SliceCut : public SliceDeath, public testing::WithParamInterface<CutCase> {};

TEST_P(SliceCut, TheBlowChoosesTheCutAndBothHalvesPlayIt) {
    const CutCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load());
    I(EnemyBrain_mi_Action) = c.action;
    Vc(EnemyBrain_mv_SliceDirection) = c.blow;
    const int32_t kills_a = GetInt(director, "mi_EventCounterA");
    const int32_t kills_b = GetInt(director, "mi_EventCounterB");
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_BlowKind), c.kind);
    EXPECT_EQ(I(EnemyBrain_mi_SliceStep), 2);
    EXPECT_EQ(I(EnemyBrain_mi_ActionBit), 64);
    OBJ_tdst_GameObject* half = Half();
    ASSERT_NE(half, nullptr);
    EXPECT_TRUE(Hidden(half)) << "hidden until the split";
    EXPECT_EQ(GetInt(director, "mi_EventCounterA"), kills_a + 1) << "the director counts the kill";
    EXPECT_EQ(GetInt(director, "mi_EventCounterB"), kills_b + 1);
    ShowBones(half);
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_SliceStep), 3);
    EXPECT_EQ(KitAction(), c.own_action);
    EXPECT_FALSE(Hidden(half));
    EXPECT_EQ(F(EnemyBrain_mf_DeathTime), Now());
    // Cuts 3 and 5 use selections 3 and 2, cuts 1 and 2 selections 1 and 0:
    // the same bones by the test's table.
    for (int bone : {3, 5}) EXPECT_TRUE(Hidden(AI_EvalFunc_ANIBoneObjectGet_C(enemy, bone))) << bone;
    EXPECT_FALSE(Hidden(AI_EvalFunc_ANIBoneObjectGet_C(enemy, 4))) << "an empty entry hides nothing";
    for (int bone : {1, 2}) EXPECT_TRUE(Hidden(AI_EvalFunc_ANIBoneObjectGet_C(half, bone))) << bone;
}

// Facing +y: a blow along -y or +y is straight on, one along x from a side.
INSTANTIATE_TEST_SUITE_P(
    Cases, SliceCut,
    testing::Values(CutCase{"straight on", 74, {0.0f, -1.0f, 0.0f}, 5, 74},
                    CutCase{"from behind", 74, {0.0f, 1.0f, 0.0f}, 5, 74},
                    CutCase{"from one side", 74, {0.6f, -0.8f, 0.0f}, 1, 75},
                    CutCase{"from the other side", 74, {0.6f, 0.8f, 0.0f}, 2, 75},
                    CutCase{"action 76", 76, {0.0f, -1.0f, 0.0f}, 3, 76},
                    CutCase{"action 25", 25, {0.6f, 0.8f, 0.0f}, 3, 76},
                    CutCase{"action 120", 120, {0.0f, 1.0f, 0.0f}, 3, 76},
                    CutCase{"action 121", 0x02040079, {0.6f, -0.8f, 0.0f}, 3, 76},
                    CutCase{"action 122", 122, {0.6f, 0.8f, 0.0f}, 3, 76}));

// The cut actions of the own kit lose flag 0x800 of their first item: 11
// and 12 for the side cuts, 11 and 9 for the others. The enemy carries its
// own pelvis here, so that the pelvis has the kit.
TEST_F(SliceDeath, TheCutClearsTheFirstItemFlagOfThePelvisActions) {
    const struct {
        const char* what;
        MATH_tdst_Vector blow;
        std::vector<int> cleared;
    } cases[] = {
        {"side cut", {0.6f, -0.8f, 0.0f}, {11, 12}},
        {"straight cut", {0.0f, -1.0f, 0.0f}, {9, 11}},
    };
    ASSERT_NO_FATAL_FAILURE(Load());
    I(EnemyBrain_mk_Pelvis) = int32_t(Ref(enemy));
    ACT_tdst_ActionKit* kit = OBJ_pst_GetAnimData(enemy)->pst_ActionKit;
    ASSERT_NE(kit, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mi_SliceStep) = 0;
        for (int a = 9; a <= 12; ++a) ACT_GetAction(kit, uint32_t(a))->dst_Items[0].uw_Value = 0x801;
        I(EnemyBrain_mi_Action) = 74;
        Vc(EnemyBrain_mv_SliceDirection) = c.blow;
        Step();
        Step();
        for (int a = 9; a <= 12; ++a) {
            const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), a) != c.cleared.end();
            EXPECT_EQ(ACT_GetAction(kit, uint32_t(a))->dst_Items[0].uw_Value, cleared ? 0x001 : 0x801) << a;
        }
    }
}

TEST_F(SliceDeath, ShapeSelectionsOutsideTheTableHideNothing) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const struct {
        const char* what;
        int32_t selection;
        bool body;
        const char* report;
    } cases[] = {
        {"selection 6", 6, true, "AI Error: Invalid Shape Selection"},
        {"selection -1", -1, true, "AI Error: Invalid Shape Selection"},
        {"no body", 1, false, "AI Error: Invalid Source Object"},
    };
    // Selection 4 names bone 1 here: a selection past the table or before
    // it would read its neighbours' entries.
    E<int32_t>(EnemyBrain_mi_ShapeBones_Data, 16) = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports().clear();
        EnemyBrain_fn_HideShapeBones(enemy, c.selection, c.body ? Ref(enemy) : 0u);
        EXPECT_TRUE(Reported(c.report));
        for (int bone = 1; bone < 8; ++bone) EXPECT_FALSE(Hidden(AI_EvalFunc_ANIBoneObjectGet_C(enemy, bone))) << bone;
    }
    // A bone the body lacks is reported and skipped.
    E<int32_t>(EnemyBrain_mi_ShapeBones_Data, 20) = 40;
    E<int32_t>(EnemyBrain_mi_ShapeBones_Data, 21) = 6;
    Reports().clear();
    EnemyBrain_fn_HideShapeBones(enemy, 5, Ref(enemy));
    EXPECT_TRUE(Reported("AI Error: The Shape doed not owned the channel wanted"));
    EXPECT_TRUE(Hidden(AI_EvalFunc_ANIBoneObjectGet_C(enemy, 6)));
}

TEST_F(SliceDeath, WithoutASecondHalfTheCutGoesOnWithOneHalf) {
    ASSERT_NO_FATAL_FAILURE(Load(false));
    I(EnemyBrain_mi_Action) = 74;
    Vc(EnemyBrain_mv_SliceDirection) = {0.0f, -1.0f, 0.0f};
    Step();
    Step();
    EXPECT_EQ(I(EnemyBrain_mk_SecondHalf), 0);
    EXPECT_EQ(I(EnemyBrain_mi_SliceStep), 3);
    EXPECT_EQ(KitAction(), 74);
}

// The half's bone takes the reference record (ambient settings) of the body
// it was cut from: its values and the flag bits the copy carries.
TEST_F(SliceDeath, TheHalfsBoneIsLitAsTheBodyItWasCutFrom) {
    ASSERT_NO_FATAL_FAILURE(Load(true, true));
    I(EnemyBrain_mk_Pelvis) = int32_t(Ref(enemy));
    AI_EvalFunc_OBJRefValuesSet_C(enemy, 0x00405060);
    ANI_tdst_Data* body = OBJ_pst_GetAnimData(enemy);
    ASSERT_NE(body, nullptr);
    body->uc_TextureSetControl |= 0x05;
    I(EnemyBrain_mi_Action) = 74;
    Step();
    OBJ_tdst_GameObject* bone = AI_pst_LiveObject(uint32_t(I(EnemyBrain_mk_SecondHalfBone)));
    ASSERT_NE(bone, nullptr);
    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(bone);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v->st_RefValues.aul_B[i], body->st_RefValues.aul_B[i]) << i;
        EXPECT_EQ(v->st_RefValues.aul_A[i], body->st_RefValues.aul_A[i]) << i;
    }
    EXPECT_EQ(v->st_RefValues.aul_B[0], 0x00405060u);
    EXPECT_EQ(v->ul_RefFlags & 0x15u, 0x15u) << "bits 0x01 and 0x04 taken, 0x10 marked";
}

// A second set-up with a half still kept destroys the old half first:
// the world holds as many objects after it as after the first.
TEST_F(SliceDeath, ASecondSetUpDestroysTheOldHalf) {
    ASSERT_NO_FATAL_FAILURE(Load());
    I(EnemyBrain_mi_Action) = 74;
    const int before = Objects();
    Step();
    ASSERT_NE(Half(), nullptr);
    const int with_one = Objects();
    ASSERT_GT(with_one, before);
    I(EnemyBrain_mi_SliceStep) = 1;
    Step();
    EXPECT_NE(Half(), nullptr);
    EXPECT_EQ(Objects(), with_one);
}

TEST_F(SliceDeath, TheDissolveEndsTheSlowMotionThenTheEnemyDies) {
    ASSERT_NO_FATAL_FAILURE(Load());
    MDF_tdst_PaletteFx* fx = PelvisFx();
    ASSERT_NE(fx, nullptr);
    AI_EvalFunc_MDFPaletteFxParamSet_C(pelvis, 0, 0, 1.0f);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
    I(EnemyBrain_mi_SliceStep) = 3;
    I(EnemyBrain_mi_PaletteFx) = 1;
    EnemyBrain_fn_PushTimeFactor(enemy, EnemyBrain_C_TimeFactorHeld, 0.1f);
    fx->st_Dissolve.f_MainTimer = 0.7f;
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_PaletteFx), 1);
    EXPECT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 0), 0.1f) << "still slowed";
    fx->st_Dissolve.f_MainTimer = 0.75f;
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_PaletteFx), 0) << "the palette presentation is off for good";
    EXPECT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 0), 1.0f) << "gliding back to normal speed";
    EXPECT_EQ(I(EnemyBrain_mi_SliceStep), 3);
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 0);
    fx->st_Dissolve.f_MainTimer = 1.0f;
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_SliceStep), 4);
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 1) << "dies in the frame the dissolve ends";
}

TEST_F(SliceDeath, TheCutAnimationsEndAlsoEndsTheDissolve) {
    ASSERT_NO_FATAL_FAILURE(Load());
    I(EnemyBrain_mi_SliceStep) = 3;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    Step();
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 1);
}

}  // namespace
