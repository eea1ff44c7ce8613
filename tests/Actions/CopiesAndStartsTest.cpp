// The start of an object without actions, the copies of animation state to
// duplicates and rebuilt objects, and the speed-driven play mode.
#include "ActionsFixture.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"

namespace acttest {
namespace {

class Copies : public ActionsTest {};

// ------------------------------------------------------------------ mode 2
TEST_F(Copies, ModeTwoPlaysOneAnimationFramePerEngineFrameWhileMoving) {
    // The frequency each row expects after one update of length dt. The second row reaches the
    // cap: 1 / 0.002 would be 500, so 255 is expected.
    struct Case {
        float dt;
        MATH_tdst_Vector speed;
        float frequency;
    };
    // 1 / dt frames a second; at most 255; 1.0 when standing still.
    const Case cases[] = {{0.05f, {3, 0, 0}, 20.0f}, {0.002f, {0, 2, 0}, 255.0f}, {0.05f, {0, 0, 0}, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        KitBuilder k(1);
        Tr t;
        // Two keys of 60 frames each take the root from x = 0 to x = 10 over the first key, so the
        // distance covered after one update shows the frequency that was really used: 10 / 60 x 20
        // x 0.05 is about 0.167 in the first case and 10 / 60 x 255 x 0.002 = 0.085 in the second.
        t.events = {Key(60, 0x0001, {0, 0, 0}), Key(60, 0x0001, {10, 0, 0})};
        k.Add(0, {Build({t})});
        k.kit->dpst_Actions[0]->dst_Items[0].uc_Mode = 2;
        // The Dyna flag is needed because the speed is written through pst_Base->pst_Dyna below.
        // The speed must be set before Frame, since the frequency is checked after that single
        // update.
        OBJ_tdst_GameObject* o = Animated(k.kit, OBJ_C_IdentityFlag_Dyna);
        ACT_SetAction(o, 0, 0, nullptr);
        DYN_SetSpeed(o->pst_Base->pst_Dyna, &c.speed);
        Frame(o, c.dt);
        EXPECT_FLOAT_EQ(L0(o)->f_Frequency, c.frequency);
        // The displacement stays with the object: 10 units a 60 frames.
        EXPECT_NEAR(o->pst_Matrices[0].T.x, 10.0f / 60.0f * c.frequency * c.dt, 1e-3f);
    }
}

// ------------------------------------------------------------------ hand-over
class HandOver : public ActionsTest {
protected:
    // A start animation of 40 frames in the archive at 0x300.
    void SetUp() override {
        ActionsTest::SetUp();
        tracktools::TrackList list;
        tracktools::Track track;
        tracktools::Event key;
        key.duration = 40;
        key.flags = EVE_C_EventType_Keys;
        key.keyType = 0x0001;
        key.payload = tracktools::Floats({1, 2, 3});
        track.events = {key};
        list.tracks = {track};
        // The track list goes in under 0x300 before Open, so each test finds the archive complete.
        // Its 40 frames are what the first test reads back to tell that this very list was loaded.
        Add(0x300, tracktools::BuildTrackList(list));
        Open();
    }
    // Unlike Animated, this gives the object no kit, no bone group and no HandedOver flag, so
    // whatever the tests find in its animation data was put there by the hand-over or by the test
    // itself. Being in owned_, the object has its layers freed and is removed by TearDown.
    OBJ_tdst_GameObject* Fresh() {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject |
                                                       OBJ_C_IdentityFlag_Anims);
        owned_.push_back(o);
        return o;
    }
};

TEST_F(HandOver, AnObjectWithoutActionsPlaysItsStartAnimation) {
    OBJ_tdst_GameObject* o = Fresh();
    ANI_HandOverSkeleton(0x300, BIG_C_InvalidKey, BIG_C_InvalidKey, o, nullptr);
    ANI_tdst_Layer* l0 = L0(o);
    ASSERT_NE(l0, nullptr);
    EXPECT_NE(Data(o)->uw_Flags & ANI_C_Flag_LayerActive, 0);
    EXPECT_FLOAT_EQ(l0->f_Frequency, 60.0f);
    ASSERT_NE(l0->dst_Channels[0].p_Animation, nullptr);
    EXPECT_EQ(EVE_TrackDurationGet(l0->dst_Channels[0].p_Animation, 0), 40);
    EXPECT_EQ(Data(o)->pst_Group, nullptr);
    EXPECT_EQ(Data(o)->uw_Flags & 0xFF, 1);  // the flag byte starts again at 1
}

// Two separate reasons for an empty layer 0 are checked: the first object has a valid start key
// but also a kit, the second has no kit but no key either. Changing one condition must not weaken
// the other.
TEST_F(HandOver, AKitOrNoKeyLeavesLayerZeroEmpty) {
    KitBuilder k(1);
    k.Add(0, {Animation({30})});
    OBJ_tdst_GameObject* with_kit = Fresh();
    Data(with_kit)->pst_ActionKit = k.kit;
    ANI_HandOverSkeleton(0x300, BIG_C_InvalidKey, BIG_C_InvalidKey, with_kit, nullptr);
    EXPECT_EQ(L0(with_kit), nullptr);
    EXPECT_EQ(Data(with_kit)->uw_Flags & ANI_C_Flag_LayerActive, 0);
    OBJ_tdst_GameObject* no_key = Fresh();
    ANI_HandOverSkeleton(BIG_C_InvalidKey, BIG_C_InvalidKey, BIG_C_InvalidKey, no_key, nullptr);
    EXPECT_EQ(L0(no_key), nullptr);
}

// ------------------------------------------------------------------ duplicates
TEST_F(Copies, ADuplicateGetsItsOwnLayerZeroAndNoRunningAction) {
    KitBuilder k(2);
    k.Add(0, {Animation({30})});
    k.Add(1, {Animation({60})});
    // No bones are asked for, and Animated leaves pst_ModelGroup null, which is what the group
    // check at the end relies on. Action 1 is started and advanced by a quarter of a second so
    // that the model has a running action the copy could wrongly inherit.
    OBJ_tdst_GameObject* model = Animated(k.kit, 0, 0);
    ACT_SetAction(model, 1, 0, nullptr);
    Frame(model, 0.25f);
    ACT_ExpandActionList(k.kit);  // the model's kit was changed by a script
    ASSERT_NE(k.kit->dpst_InitActions, nullptr);
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject |
                                                      OBJ_C_IdentityFlag_Anims);
    owned_.push_back(copy);
    // Copying also acts on the source: the kit is shared by pointer, so the saved list in
    // dpst_InitActions is put back and dropped for the model and the copy alike.
    ACT_CopyAnimationState(nullptr, copy, model);
    EXPECT_EQ(k.kit->dpst_InitActions, nullptr);  // the model's kit is back to its initial actions
    const ANI_tdst_Data* d = Data(copy);
    EXPECT_EQ(d->pst_ActionKit, k.kit);
    EXPECT_EQ(d->uw_CurrentAction, ANI_C_NoAction);
    EXPECT_EQ(d->uc_CurrentItem, 255);
    EXPECT_EQ(d->uw_Flags & (ANI_C_Flag_Blending | ANI_C_Flag_SecondaryActive), 0);
    ANI_tdst_Layer* l0 = L0(copy);
    ASSERT_NE(l0, nullptr);
    // The layer and its channel array must be the copy's own while the track list is shared.
    // TearDown frees layer and channels for each object separately, so sharing either would free
    // it twice.
    EXPECT_NE(l0, L0(model));
    EXPECT_EQ(l0->uw_Flags, L0(model)->uw_Flags);
    EXPECT_EQ(l0->dst_Channels[0].p_Animation, L0(model)->dst_Channels[0].p_Animation);
    EXPECT_NE(l0->dst_Channels, L0(model)->dst_Channels);
    EXPECT_EQ(d->pst_Group, nullptr);  // the model has no named model group
    EXPECT_EQ(d->pst_CurrentBoneTable, nullptr);
}

TEST_F(Copies, ARebuildFromAModelTakesItsSkeletonAndFreezesTheFirstFrame) {
    // The world is made current before the rebuild because the bones duplicated there go into it;
    // DestroyWithObjects then takes them away at the end of the test.
    WOR_tdst_World* w = FullWorld();
    WOR_gpst_CurrentWorld = w;
    KitBuilder k(1);
    Tr t;
    t.events = {Key(30, 0x0001, {4, 0, 0}), Key(30, 0x0001, {8, 0, 0})};
    k.Add(0, {Build({t})});
    OBJ_tdst_GameObject* model = Animated(k.kit, 0, 2);
    // Here the model names its own group as model group, unlike in the duplicate test. The rebuilt
    // object must point back to that group through pst_ModelGroup and still own a different
    // pst_Group with new bones, index by index.
    Data(model)->pst_ModelGroup = Data(model)->pst_Group;
    OBJ_tdst_GameObject* target = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    owned_.push_back(target);
    // A target that shows a visual is left alone.
    OBJ_tdst_GameObject* shown = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    owned_.push_back(shown);
    ANI_RebuildFromModel(shown, model, 0);
    EXPECT_EQ(OBJ_pst_GetAnimData(shown), nullptr);

    ANI_RebuildFromModel(target, model, 0);
    // The target was created with the BaseObject flag alone, so the Anims flag and the animation
    // data come from the rebuild.
    ASSERT_TRUE(target->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims);
    ANI_tdst_Data* d = Data(target);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pst_ModelGroup, Data(model)->pst_Group);
    ASSERT_NE(d->pst_Group, nullptr);
    ASSERT_NE(d->pst_Group, Data(model)->pst_Group);
    ASSERT_EQ(GRP_ul_GetNbEntries(d->pst_Group), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(d->pst_Group, i);
        ASSERT_NE(bone, nullptr);
        EXPECT_NE(bone, GRP_GetObjectByIndex(Data(model)->pst_Group, i));
    }
    // An exact comparison: the model also carries HandedOver, set by Animated, and that flag must
    // not come across.
    EXPECT_EQ(d->uw_Flags, ANI_C_Flag_LayerActive);
    ANI_tdst_Layer* l0 = L0(target);
    ASSERT_NE(l0, nullptr);
    EXPECT_FLOAT_EQ(l0->f_Frequency, 0.0f);  // frozen on the item's first frame
    EXPECT_FLOAT_EQ(Time(l0), 0.0f);
    // At the item's usual frequency of 60, half a second would advance 30 frames, the whole first
    // key. With frequency 0 the time has to stay at 0.
    Frame(target, 0.5f);
    EXPECT_FLOAT_EQ(Time(l0), 0.0f);

    // Without an action (-1) the skeleton comes but no layer.
    OBJ_tdst_GameObject* bare = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    owned_.push_back(bare);
    ANI_RebuildFromModel(bare, model, -1);
    ASSERT_NE(Data(bare), nullptr);
    EXPECT_EQ(L0(bare), nullptr);
    EXPECT_EQ(GRP_ul_GetNbEntries(Data(bare)->pst_Group), 2u);

    // The duplicated bones belong to the world; the groups are the test's.
    for (OBJ_tdst_GameObject* o : {target, bare}) {
        // Each group moves to groups_, so that TearDown frees it, and is detached from its object
        // before the world destroys the bones.
        groups_.push_back(Data(o)->pst_Group);
        Data(o)->pst_Group = nullptr;
    }
    DestroyWithObjects(w);
    WOR_gpst_CurrentWorld = nullptr;
}

}  // namespace
}  // namespace acttest
