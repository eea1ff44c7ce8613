// The rewind manager's start-up and its rewind screen effect messages.

#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;

constexpr uint32_t kGameStateKey = 0xcc00008eu;

class RewindManager : public ScriptModelTest {
protected:
    void Build() {
        ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = kGameStateKey;
        Add(state);
        ModelObject vcr;
        vcr.name = "Rewind";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        vcr.tracks[1] = VCR_Manager_C_Key_trk_Init;
        vcr.functions = {VCR_Manager_C_Key_trk_UpdateLock, VCR_Manager_C_Key_trk_Messages};
        Add(vcr);
        Load();
        me = Object(VCR_Manager_C_ObjectKey);
        game_state = Object(kGameStateKey);
    }
    AI_Function* TrackOf(int track) { return InstanceOf(me)->apst_Tracks[track]; }
    static AI_Function* Function(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    void Send(int32_t type) { AI_EvalFunc_MSGSendId2_C(me, type, 0, 0); }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* game_state = nullptr;
};

TEST_F(RewindManager, StartUpMarksTheGameStateAndHandsOverToTheLockAndMessageTracks) {
    Build();
    ASSERT_EQ(TrackOf(4), nullptr);
    RunFrames(1);
    EXPECT_EQ(GetInt(game_state, "mi_RewindManagerStarted"), 1);
    ASSERT_NE(Function(VCR_Manager_C_Key_trk_UpdateLock), nullptr);
    EXPECT_EQ(TrackOf(4), Function(VCR_Manager_C_Key_trk_UpdateLock));
    EXPECT_EQ(TrackOf(0), Function(VCR_Manager_C_Key_trk_Messages));
    // The lock now counts down.
    VCR_Manager_fn_SetRewindLock(me, 1.0f);
    RunFrames(6);
    EXPECT_NEAR(GetFloat(me, "mf_RewindLock"), 0.9f, 1e-3);
}

TEST_F(RewindManager, EffectMessagesCreateAndEndTheRewindScreenEffect) {
    Build();
    RunFrames(1);
    SetFloat(me, "mf_RewindSpeed", 0.7f);
    // Two creations in a row: two effects, the last id kept.
    Send(150);
    RunFrames(1);
    const int32_t first = GetInt(me, "mi_EffectId");
    ASSERT_NE(first, -1);
    Send(150);
    RunFrames(1);
    const int32_t second = GetInt(me, "mi_EffectId");
    ASSERT_NE(second, -1);
    EXPECT_NE(second, first);
    for (int32_t id : {first, second}) {
        EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, id, 26100), 1) << id;
        EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, id, 26101), 0) << id;
        EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, id, 26000), 0.7f) << id;
    }
    struct Case {
        int32_t type;
        bool ends;
    };
    const Case cases[] = {{151, true}, {3, true}, {2, false}, {152, false}};
    for (const Case& c : cases) {
        Send(150);
        RunFrames(1);
        const int32_t id = GetInt(me, "mi_EffectId");
        ASSERT_NE(id, -1) << c.type;
        Send(c.type);
        RunFrames(1);
        EXPECT_EQ(GetInt(me, "mi_EffectId"), c.ends ? -1 : id) << c.type;
        EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, id, 26100), c.ends ? 2 : 1) << c.type;
    }
    // An end without an effect changes nothing.
    SetInt(me, "mi_EffectId", -1);
    Send(151);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_EffectId"), -1);
}

}  // namespace
