#pragma once
// Action and animation tests: kits, actions and bone tables are written by
// the action writers and read by their loaders from memory or through an
// archive; animations are track lists built in engine memory (TrackBuilder)
// so that their lengths and keys are exact.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ActionWriter.h"
#include "EventTracks/TrackBuilder.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Modifiers/ModifiersFixture.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "TrackListWriter.h"

namespace acttest {

using eventtest::Build;
using eventtest::Ev;
using eventtest::Key;
using eventtest::Plain;
using eventtest::Tr;
using mdftest::StreamForm;
using Bytes = std::vector<uint8_t>;
using worldtools::Form;

// An animation of one root track whose events last the given frames, each a
// position key (x = its index times 10).
inline EVE_TrackData* Animation(const std::vector<uint16_t>& frames) {
    Tr t;
    for (size_t i = 0; i < frames.size(); ++i) {
        t.events.push_back(Key(frames[i], 0x0001, {10.0f * static_cast<float>(i), 0, 0}));
    }
    return Build({t});
}

// A kit in engine memory: actions of items, each item's channel-0 animation
// given; transitions added by the tests.
struct KitBuilder {
    ACT_tdst_ActionKit* kit = nullptr;
    explicit KitBuilder(uint16_t n) {
        kit = OBJ_New<ACT_tdst_ActionKit>();
        kit->uw_NbActions = n;
        kit->dpst_Actions = OBJ_NewArray<ACT_tdst_Action*>(n);
    }
    ACT_tdst_Action* Add(uint16_t index, const std::vector<EVE_TrackData*>& items, uint8_t loop = 0) {
        auto* a = OBJ_New<ACT_tdst_Action>();
        a->uc_NbItems = static_cast<uint8_t>(items.size());
        a->uc_LoopItem = loop;
        a->dst_Items = OBJ_NewArray<ACT_tdst_ActionItem>(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            a->dst_Items[i].apst_Animations[0] = items[i];
            a->dst_Items[i].f_Frequency = 60.0f;
            a->dst_Items[i].uc_Repeats = 1;
        }
        kit->dpst_Actions[index] = a;
        return a;
    }
    // Appends a transition to an item's table (keys must come in order).
    void Transition(uint16_t action, uint8_t item, uint32_t key, uint16_t to, uint8_t flags, uint8_t code) {
        ACT_tdst_ActionItem& it = kit->dpst_Actions[action]->dst_Items[item];
        if (!it.pst_Transitions) {
            it.pst_Transitions = OBJ_New<TAB_tdst_KeyArray>();
            TAB_KeyArrayInit(it.pst_Transitions, 8);
        }
        auto* t = OBJ_New<ACT_tdst_Transition>();
        *t = {to, flags, code};
        TAB_tdst_KeyArray* k = it.pst_Transitions;
        k->p_Pairs[k->i_Count].ul_Key = key;
        k->p_Pairs[k->i_Count++].ul_Value = plat::ToEngineAddress(t);
    }
};

class ActionsTest : public mdftest::ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_frame_ = TIM_gf_FrameTime;
        *EVE_gpst_Context = {};
        ACT_gb_UseTransitions = 1;
    }
    void TearDown() override {
        for (OBJ_tdst_GameObject* o : owned_) {
            // The kit and the bones are the test's; the object drops its use.
            if (ANI_tdst_Data* d = OBJ_pst_GetAnimData(o)) {
                d->pst_ActionKit = nullptr;
                d->pst_Group = nullptr;
                d->pst_ModelGroup = nullptr;
                d->pst_InitialBoneTable = nullptr;
                // The animations are the test's too.
                for (ANI_tdst_Layer*& l : d->apst_Layers) {
                    if (!ANI_Layer(d, static_cast<int>(&l - d->apst_Layers))) continue;
                    ANI_FreeLayerChannels(l, 0);
                    OBJ_Free(l);
                    l = nullptr;
                }
            }
            OBJ_GameObject_Remove(o, 0);
        }
        for (GRP_tdst_Group* g : groups_) GRP_Free(g);
        TIM_gf_FrameTime = saved_frame_;
        *EVE_gpst_Context = {};
        ENG_gb_EventTracksRunning = 0;
        ENG_gb_ScriptsRunning = 0;
        ACT_gb_UseTransitions = 1;
        ModifiersTest::TearDown();
    }

    // An animated object with a skeleton of `bones` bone objects and the kit.
    OBJ_tdst_GameObject* Animated(ACT_tdst_ActionKit* kit, uint32_t extra = 0, int bones = 1) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject |
                                                       OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims | extra);
        owned_.push_back(o);
        GRP_tdst_Group* g = GRP_CreateGroup();
        groups_.push_back(g);
        for (int i = 0; i < bones; ++i) {
            OBJ_tdst_GameObject* b = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy |
                                                           OBJ_C_IdentityFlag_Bone);
            owned_.push_back(b);
            OBJ_pst_GetLink(b)->pst_Father = OBJ_pst_GetLink(b)->pst_FatherInit = o;
            GRP_AddObject(g, b);
        }
        OBJ_SetRecordFlags(o, static_cast<uint32_t>(bones), 0);
        ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
        d->pst_Group = g;
        d->pst_ActionKit = kit;
        d->uw_Flags |= ANI_C_Flag_HandedOver;
        return o;
    }

    static ANI_tdst_Data* Data(OBJ_tdst_GameObject* o) { return OBJ_pst_GetAnimData(o); }
    static ANI_tdst_Layer* L0(OBJ_tdst_GameObject* o) { return ANI_Layer(Data(o), 0); }
    // Time of track 0 of a layer's channel, in seconds.
    static float Time(ANI_tdst_Layer* l, int channel = 0) {
        float t = 0;
        EVE_TrackListGetTime(ANI_ChannelList(&l->dst_Channels[channel]), 0, &t, nullptr);
        return t;
    }
    // One frame of the object's animation.
    static void Frame(OBJ_tdst_GameObject* o, float dt) {
        TIM_gf_FrameTime = dt;
        ANI_UpdateObject(o);
    }

    std::vector<OBJ_tdst_GameObject*> owned_;
    std::vector<GRP_tdst_Group*> groups_;
    float saved_frame_ = 0;
};

}  // namespace acttest
