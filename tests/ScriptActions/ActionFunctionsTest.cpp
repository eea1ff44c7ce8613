// Action and animation script functions: the switches and their start
// frame, durations, kit copies, the secondary action, layers, blend
// channels and music sync, through the table handlers and direct bodies.
#include <utility>

#include "Actions/ActionsFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "ScriptLibrary/LibraryFixture.h"

namespace actfuncs {
namespace {

using acttest::Animation;
using acttest::KitBuilder;

class ActionFunctions : public libtest::LibraryTest {
protected:
    void TearDown() override {
        for (OBJ_tdst_GameObject* o : animated_) {
            // The kit, the bones and the animations are the test's.
            if (ANI_tdst_Data* d = OBJ_pst_GetAnimData(o)) {
                d->pst_ActionKit = nullptr;
                d->pst_Group = nullptr;
                d->pst_ModelGroup = nullptr;
                d->pst_InitialBoneTable = nullptr;
                for (int i = 0; i < 4; ++i) {
                    if (!ANI_Layer(d, i)) continue;
                    ANI_FreeLayerChannels(d->apst_Layers[i], 0);
                    OBJ_Free(d->apst_Layers[i]);
                    d->apst_Layers[i] = nullptr;
                }
            }
            OBJ_GameObject_Remove(o, 0);
        }
        for (OBJ_tdst_GameObject* b : bones_) OBJ_GameObject_Remove(b, 0);
        for (GRP_tdst_Group* g : groups_) GRP_Free(g);
        ENG_gb_ScriptsRunning = 0;
        libtest::LibraryTest::TearDown();
    }

    // An animated object using the kit (each action given one use, as a
    // loaded kit's object takes).
    OBJ_tdst_GameObject* Animated(ACT_tdst_ActionKit* kit, uint32_t extra = 0) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject |
                                                       OBJ_C_IdentityFlag_Anims | extra);
        animated_.push_back(o);
        // A skeleton of one bone.
        GRP_tdst_Group* g = GRP_CreateGroup();
        groups_.push_back(g);
        OBJ_tdst_GameObject* b =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy | OBJ_C_IdentityFlag_Bone);
        bones_.push_back(b);
        OBJ_pst_GetLink(b)->pst_Father = OBJ_pst_GetLink(b)->pst_FatherInit = o;
        GRP_AddObject(g, b);
        OBJ_SetRecordFlags(o, 1, 0);
        ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
        d->pst_Group = g;
        d->pst_ActionKit = kit;
        d->uw_Flags |= ANI_C_Flag_HandedOver;
        return o;
    }
    static void Use(ACT_tdst_ActionKit* kit) {
        for (uint32_t i = 0; i < kit->uw_NbActions; ++i) AI_EvalFunc_ACTKitUseCount_C(kit->dpst_Actions[i]);
    }
    static ANI_tdst_Data* D(OBJ_tdst_GameObject* o) { return OBJ_pst_GetAnimData(o); }
    static ANI_tdst_Layer* L0(OBJ_tdst_GameObject* o) { return ANI_Layer(D(o), 0); }
    static float Seconds(OBJ_tdst_GameObject* o) {
        float t = 0;
        EVE_TrackListGetTime(ANI_ChannelList(&L0(o)->dst_Channels[0]), 0, &t, nullptr);
        return t;
    }
    // Runs the text with o as the target of its function.
    int32_t Int(OBJ_tdst_GameObject* o, const std::string& text) {
        Run(o, text);
        return objtest::TopInt();
    }
    float Flt(OBJ_tdst_GameObject* o, const std::string& text) {
        Run(o, text);
        return objtest::TopFloat();
    }
    using libtest::LibraryTest::Float;
    using libtest::LibraryTest::Int;

    std::vector<OBJ_tdst_GameObject*> animated_, bones_;
    std::vector<GRP_tdst_Group*> groups_;
};

// Two actions of one 60-frame item and a third of two 30-frame items.
KitBuilder ThreeActions() {
    KitBuilder k(3);
    k.Add(0, {Animation({60})});
    k.Add(1, {Animation({60})});
    k.Add(2, {Animation({30}), Animation({30})});
    return k;
}

TEST_F(ActionFunctions, SwitchesAndTheStartFrame) {
    KitBuilder k = ThreeActions();
    OBJ_tdst_GameObject* o = Animated(k.kit);
    Run(o, Int(0) + "func 13201\n");
    EXPECT_EQ(Int(o, "func 13200\n"), 0);
    EXPECT_EQ(Int(o, "func 13206\n"), 0);
    // A repeated set, not forced, while layer 0 plays: nothing changes.
    ANI_SetLayerTime(L0(o), 0.25f);
    Run(o, Int(0) + "func 13201\n");
    EXPECT_NEAR(Seconds(o), 0.25f, 1e-4f);
    // Once layer 0 has ended the same set starts it again.
    L0(o)->uw_Flags |= ANI_C_LayerEnded;
    EXPECT_EQ(Int(o, "func 13204\n"), 1);
    Run(o, Int(0) + "func 13201\n");
    EXPECT_NEAR(Seconds(o), 0.0f, 1e-4f);
    EXPECT_EQ(Int(o, "func 13204\n"), 0);
    // Force with a start frame: the frame stays for the next switch of the
    // script pass, which then clears it.
    ENG_gb_ScriptsRunning = 1;
    Run(o, Int(1) + Int(12) + "func 13211\n");
    EXPECT_EQ(D(o)->uw_StartOffset, 12);
    EXPECT_NEAR(Seconds(o), 0.2f, 1e-4f);
    Run(o, Int(2) + "func 13201\n");
    EXPECT_EQ(Int(o, "func 13200\n"), 2);
    EXPECT_NEAR(Seconds(o), 0.2f, 1e-4f);
    EXPECT_EQ(D(o)->uw_StartOffset, 0);
    // An action past the kit changes nothing but clears the frame too.
    D(o)->uw_StartOffset = 5;
    Run(o, Int(3) + "func 13201\n");
    EXPECT_EQ(Int(o, "func 13200\n"), 2);
    EXPECT_EQ(D(o)->uw_StartOffset, 0);
    // With a frequency: forced, and layer 0 takes it.
    Run(o, Int(2) + Float(30.0f) + "func 13212\n");
    EXPECT_FLOAT_EQ(L0(o)->f_Frequency, 30.0f);
}

TEST_F(ActionFunctions, ATransitionRecordPlaysItsActionFirst) {
    KitBuilder k = ThreeActions();
    OBJ_tdst_GameObject* o = Animated(k.kit);
    AI_EvalFunc_ACTActionSet_C(o, 0);
    EXPECT_EQ(Int(o, "func 13205\n"), 0);
    Run(o, Int(1) + Int(2) + Int(0) + Int(4) + "func 13218\n");
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(o), 2);
    EXPECT_EQ(Int(o, "func 13205\n"), 1);
    EXPECT_EQ(Int(o, "func 13207\n"), 1);
}

TEST_F(ActionFunctions, DurationsAndCounts) {
    KitBuilder k(2);
    ACT_tdst_Action* a = k.Add(0, {Animation({30}), Animation({60})});
    a->dst_Items[0].f_Frequency = 30.0f;
    a->dst_Items[1].f_Frequency = 30.0f;
    a->dst_Items[1].uc_Repeats = 2;
    k.Add(1, {});
    OBJ_tdst_GameObject* o = Animated(k.kit);
    EXPECT_FLOAT_EQ(Flt(o, Int(0) + "func 13216\n"), 5.0f);  // 1.0 + 2 x 2.0
    EXPECT_FLOAT_EQ(Flt(o, Int(0) + Int(1) + "func 13217\n"), 2.0f);
    EXPECT_FLOAT_EQ(Flt(o, Int(1) + "func 13216\n"), 0.0f);
    EXPECT_EQ(Int(o, Int(0) + "func 13219\n"), 2);
    EXPECT_EQ(Int(o, "func 13215\n"), 1);
    EXPECT_EQ(Int(object, "func 13215\n"), 0);  // no animation data
}

TEST_F(ActionFunctions, ItemFlagsAndValues) {
    KitBuilder k = ThreeActions();
    k.kit->dpst_Actions[2]->dst_Items[1].uc_ScriptFlags = 0x6;
    k.kit->dpst_Actions[2]->dst_Items[1].uw_Value = 0x1234;
    OBJ_tdst_GameObject* o = Animated(k.kit);
    AI_EvalFunc_ACTActionSet_C(o, 2);
    D(o)->uc_CurrentItem = 1;
    EXPECT_EQ(Int(o, "func 13202\n"), 6);
    EXPECT_EQ(Int(o, Int(4) + "func 13203\n"), 4);
    EXPECT_EQ(Int(o, "func 13213\n"), 0x1234);
    EXPECT_EQ(Int(o, Int(0xF0) + "func 13214\n"), 0x30);
    // No current action: the "none" values.
    OBJ_tdst_GameObject* idle = Animated(k.kit);
    EXPECT_EQ(Int(idle, "func 13200\n"), -1);
    EXPECT_EQ(Int(idle, "func 13206\n"), -1);
    EXPECT_EQ(Int(idle, "func 13202\n"), 0);
}

TEST_F(ActionFunctions, AnItemsValueIsStoredOnlyInAnItemTheKitHas) {
    KitBuilder k = ThreeActions();
    OBJ_tdst_GameObject* o = Animated(k.kit);
    AI_EvalFunc_ACTItemValueSet_C(o, 2, 1, 200);
    EXPECT_EQ(k.kit->dpst_Actions[2]->dst_Items[1].uw_Value, 200);
    EXPECT_EQ(k.kit->dpst_Actions[2]->dst_Items[0].uw_Value, 0) << "its neighbour untouched";
    AI_EvalFunc_ACTActionSet_C(o, 2);
    D(o)->uc_CurrentItem = 1;
    EXPECT_EQ(AI_EvalFunc_ACTItemValueGet_C(o), 200);
    // Outside the kit nothing is written (and nothing read out of bounds).
    for (const auto& [action, item] : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{2, 2}, std::pair{2, -1}})
        AI_EvalFunc_ACTItemValueSet_C(o, action, item, 7);
    AI_EvalFunc_ACTItemValueSet_C(nullptr, 2, 1, 7);
    EXPECT_EQ(k.kit->dpst_Actions[2]->dst_Items[1].uw_Value, 200);
}

TEST_F(ActionFunctions, TheNextItemsValueBits) {
    KitBuilder k = ThreeActions();
    ACT_tdst_Action* two = k.kit->dpst_Actions[2];
    two->dst_Items[0].uw_Value = 0x0800;
    two->dst_Items[1].uw_Value = 0x1400;
    OBJ_tdst_GameObject* o = Animated(k.kit);
    AI_EvalFunc_ACTActionSet_C(o, 2);
    const struct {
        uint8_t current, loop;
        int32_t mask, bits;
    } cases[] = {
        {0, 0, 0x0400, 0x0400},   // item 1 comes next
        {0, 0, 0x0800, 0},        // the current item's own bits do not count
        {1, 0, 0x0800, 0x0800},   // after the last, the loop item
        {1, 1, 0x1000, 0x1000},
        {1, 255, 0xFFFF, 0},      // it holds its last item
        {7, 0, 0xFFFF, 0},        // no such current item
    };
    for (const auto& c : cases) {
        D(o)->uc_CurrentItem = c.current;
        two->uc_LoopItem = c.loop;
        EXPECT_EQ(AI_EvalFunc_ACTNextItemFlagsTest_C(o, c.mask), c.bits)
            << "item " << int(c.current) << " loop " << int(c.loop);
    }
    EXPECT_EQ(AI_EvalFunc_ACTNextItemFlagsTest_C(Animated(k.kit), 0xFFFF), 0) << "no action plays";
    EXPECT_EQ(AI_EvalFunc_ACTNextItemFlagsTest_C(nullptr, 0xFFFF), 0);
}

TEST_F(ActionFunctions, KitCopiesAndRestore) {
    KitBuilder mine = ThreeActions();
    KitBuilder theirs(3);
    ACT_tdst_Action* other = theirs.Add(1, {Animation({10})});
    theirs.Add(2, {Animation({10})});
    Use(mine.kit);
    Use(theirs.kit);
    OBJ_tdst_GameObject* o = Animated(mine.kit);
    OBJ_tdst_GameObject* source = Animated(theirs.kit);
    ACT_tdst_Action* const old1 = mine.kit->dpst_Actions[1];
    ACT_tdst_Action* const old0 = mine.kit->dpst_Actions[0];
    // last < first: the initial list is saved, no slot changes.
    Run(object, ObjVar(source) + Int(2) + Int(1) + Dot(o) + "func 13208\n");
    ASSERT_NE(mine.kit->dpst_InitActions, nullptr);
    EXPECT_EQ(mine.kit->dpst_Actions[1], old1);
    // A range copy skips the source's empty slot 0; a replace copies it.
    Run(object, ObjVar(source) + Int(0) + Int(1) + Dot(o) + "func 13208\n");
    EXPECT_EQ(mine.kit->dpst_Actions[0], old0);
    EXPECT_EQ(mine.kit->dpst_Actions[1], other);
    // The restore puts the old actions back.
    Run(o, "func 13210\n");
    EXPECT_EQ(mine.kit->dpst_Actions[1], old1);
    EXPECT_EQ(mine.kit->dpst_InitActions, nullptr);
    // A kit copy reaches the saved list too, so it survives a restore.
    ACT_ExpandActionList(mine.kit);
    Run(object, ObjVar(source) + Dot(o) + "func 13221\n");
    Run(o, "func 13210\n");
    EXPECT_EQ(mine.kit->dpst_Actions[1], other);
    EXPECT_EQ(mine.kit->dpst_Actions[0], old0);
    // Removal empties the slots the source sets.
    Run(object, ObjVar(source) + Dot(o) + "func 13220\n");
    EXPECT_EQ(mine.kit->dpst_Actions[1], nullptr);
    EXPECT_EQ(mine.kit->dpst_Actions[2], nullptr);
    EXPECT_EQ(mine.kit->dpst_Actions[0], old0);
    Run(object, ObjVar(source) + Int(0) + Int(0) + Dot(o) + "func 13209\n");
    EXPECT_EQ(mine.kit->dpst_Actions[0], nullptr);
}

TEST_F(ActionFunctions, SecondaryActionReaders) {
    KitBuilder k = ThreeActions();
    k.kit->dpst_Actions[1]->dst_Items[0].uc_ScriptFlags = 0x5;
    k.kit->dpst_Actions[1]->dst_Items[0].uw_Value = 0x22;
    OBJ_tdst_GameObject* o = Animated(k.kit, OBJ_C_IdentityFlag_SecondaryAction);
    // None running: the two readers agree.
    EXPECT_EQ(Int(o, "func 13152\n"), 1);
    EXPECT_EQ(Int(o, "func 13150\n"), -1);
    EXPECT_EQ(Int(o, "func 13153\n"), -1);
    EXPECT_EQ(Int(o, "func 13155\n"), 0);
    Run(o, Int(1) + "func 13151\n");
    EXPECT_EQ(Int(o, "func 13152\n"), 0);
    EXPECT_EQ(Int(o, "func 13150\n"), 1);
    EXPECT_EQ(Int(o, "func 13153\n"), 0);
    EXPECT_EQ(Int(o, "func 13155\n"), 5);
    EXPECT_EQ(Int(o, Int(4) + "func 13156\n"), 4);
    EXPECT_EQ(Int(o, "func 13157\n"), 0x22);
    EXPECT_EQ(Int(o, Int(0x20) + "func 13158\n"), 0x20);
    Run(o, Int(0) + "func 13154\n");
    EXPECT_EQ(Int(o, "func 13152\n"), 1);
    EXPECT_EQ(Int(o, "func 13150\n"), -1);
}

TEST_F(ActionFunctions, LayerFlagsModesAndFrames) {
    KitBuilder k = ThreeActions();
    OBJ_tdst_GameObject* o = Animated(k.kit);
    AI_EvalFunc_ACTActionSet_C(o, 0);
    struct Case {
        uint16_t before;
        std::string text;
        uint16_t after;
    };
    const Case cases[] = {
        {0x00FF, Int(0) + Int(5) + "func 13011\n", 0x00FA},
        {0x0001, Int(0) + Int(0x30) + Int(0x10) + "func 13008\n", 0x0021},
        {0x0001, Int(4) + Int(5) + "func 13011\n", 0x0001},  // no layer 4
        {0x0001, Int(-1) + Int(0x30) + Int(0) + "func 13008\n", 0x0001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        L0(o)->uw_Flags = c.before;
        Run(o, c.text);
        EXPECT_EQ(L0(o)->uw_Flags, c.after);
    }
    L0(o)->uw_Flags = 0x000A;
    EXPECT_EQ(Int(o, Int(0) + "func 13010\n"), 5);
    EXPECT_EQ(Int(o, Int(0) + "func 13007\n"), 0x000A);
    EXPECT_EQ(Int(o, Int(0) + Int(0x2) + "func 13009\n"), 2);
    EXPECT_EQ(Int(o, Int(9) + "func 13007\n"), 0);
    EXPECT_EQ(Int(o, "func 13005\n"), -1);
    // Frames: 30 puts layer 0 half a second in.
    Run(o, Int(0) + Float(30.0f) + Int(0) + "func 13003\n");
    EXPECT_NEAR(Seconds(o), 0.5f, 1e-4f);
    EXPECT_NEAR(Flt(o, Int(0) + "func 13002\n"), 30.0f, 1e-3f);
    EXPECT_EQ(Int(o, Int(0) + "func 13004\n"), 60);
    // Frequency: set once; the same value does not spread again.
    Run(o, Int(0) + Float(30.0f) + "func 13001\n");
    EXPECT_FLOAT_EQ(Flt(o, Int(0) + "func 13000\n"), 30.0f);
    L0(o)->dst_Channels[0].f_Frequency = 7.0f;
    Run(o, Int(0) + Float(30.0f) + "func 13001\n");
    EXPECT_FLOAT_EQ(L0(o)->dst_Channels[0].f_Frequency, 7.0f);
    // Layer end: every track at the end of its last event.
    Run(o, "func 13016\n");
    EXPECT_NEAR(Seconds(o), 1.0f, 1e-4f);
}

TEST_F(ActionFunctions, BlendChannels) {
    KitBuilder k = ThreeActions();
    OBJ_tdst_GameObject* single = Animated(k.kit);
    AI_EvalFunc_ACTActionSet_C(single, 0);
    EXPECT_EQ(Int(single, "func 13100\n"), 0);
    EXPECT_EQ(Int(single, Int(0) + "func 13101\n"), 1);
    EXPECT_EQ(Int(single, Int(3) + "func 13101\n"), 0);  // one channel only
    OBJ_tdst_GameObject* o = Animated(k.kit, OBJ_C_IdentityFlag_BlendedAnims);
    AI_EvalFunc_ACTActionSet_C(o, 0);
    ASSERT_EQ(Int(o, "func 13100\n"), 1);
    struct Case {
        float in, stored;
    };
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}}) {
        Run(o, Int(3) + Float(c.in) + "func 13103\n");
        EXPECT_FLOAT_EQ(Flt(o, Int(3) + "func 13104\n"), c.stored) << c.in;
    }
    // Channel switches answer their bit: 4 and 2, not 1.
    Run(o, Int(3) + Int(1) + Int(0) + "func 13105\n");
    EXPECT_EQ(Int(o, Int(3) + "func 13106\n"), 4);
    EXPECT_EQ(Int(o, Int(3) + "func 13107\n"), 0);
    Run(o, Int(3) + Int(0) + Int(1) + "func 13105\n");
    EXPECT_EQ(Int(o, Int(3) + "func 13106\n"), 0);
    EXPECT_EQ(Int(o, Int(3) + "func 13107\n"), 1);
    Run(o, Int(1) + "func 13109\n");
    EXPECT_EQ(Int(o, "func 13110\n"), 2);
    Run(o, Int(0) + "func 13109\n");
    EXPECT_EQ(Int(o, "func 13110\n"), 0);
    // A channel past the block is refused.
    Run(o, Int(8) + Float(0.5f) + "func 13103\n");
    EXPECT_FLOAT_EQ(Flt(o, Int(8) + "func 13104\n"), 0.0f);
    EXPECT_EQ(Int(o, Int(8) + "func 13106\n"), 0);
}

TEST_F(ActionFunctions, MusicSyncWithoutMusicUsesTheOffsetAlone) {
    KitBuilder k = ThreeActions();
    OBJ_tdst_GameObject* a = Animated(k.kit);
    OBJ_tdst_GameObject* b = Animated(k.kit);
    AI_EvalFunc_ACTActionSet_C(a, 0);
    AI_EvalFunc_ACTActionSet_C(b, 0);
    EXPECT_EQ(AI_ANIMusicTime(), -1.0f);
    // No music: -1 + 0.5 is below 0, nothing moves.
    Run(object, Array(0, {Word(a), Word(b)}) + Int(2) + Float(0.5f) + "func 13023\n");
    EXPECT_NEAR(Seconds(a), 0.0f, 1e-4f);
    // -1 + 1.5: half a second at 60 frames a second; null entries skipped.
    Run(object, Array(0, {Word(a), 0, Word(b)}) + Int(3) + Float(1.5f) + "func 13023\n");
    EXPECT_NEAR(Seconds(a), 0.5f, 1e-4f);
    EXPECT_NEAR(Seconds(b), 0.5f, 1e-4f);
    // At 30 frames a second the layer moves half as far.
    L0(a)->f_Frequency = 30.0f;
    Run(object, Array(0, {Word(a)}) + Int(1) + Float(1.5f) + "func 13023\n");
    EXPECT_NEAR(Seconds(a), 0.25f, 1e-4f);
    // A count past the array stops at its end.
    ANI_SetLayerTime(L0(b), 0.0f);
    Run(object, Array(0, {Word(a)}) + Int(40) + Float(1.75f) + "func 13023\n");
    EXPECT_NEAR(Seconds(a), 0.375f, 1e-4f);
    EXPECT_NEAR(Seconds(b), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace actfuncs
