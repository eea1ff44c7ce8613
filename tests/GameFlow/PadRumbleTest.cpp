// The rumble manager: the pulse queue, the emitters' values, the output
// handed to the pad once a frame, and its messages.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/RecordingPadVibration.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;
using Call = RecordingPadVibration::Call;

// The start-up test reads mi_RumbleManagerPresent from the object under this key, where Init sets
// it and ClearPresence clears it.
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kPlainKey = 0x0b100f00u;

// Builds a small model with a game state, the rumble manager and a plain object, and collects in
// out what reaches the pad. Build has to come first, since me is null until the model is loaded.
// After that a test either calls the manager's functions directly or sends messages and runs
// frames.
class PadRumble : public ScriptModelTest {
protected:
    // An ASSERT here ends only Build, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well. With running false the manager gets no message track, and the tests age and output the
    // pulses by direct calls.
    void Build(bool running = true) {
        ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = kGameStateKey;
        Add(state);
        ModelObject m;
        m.name = "Rumble";
        m.layout = "PadRumbleManager";
        m.key = PadRumbleManager_C_ObjectKey;
        if (running) m.tracks[0] = PadRumbleManager_C_Key_trk_Messages;
        // StartUp resolves these two keys to their function records, so both are listed on the
        // object.
        m.functions = {PadRumbleManager_C_Key_trk_Init, PadRumbleManager_C_Key_trk_ClearPresence};
        Add(m);
        AddPlain("Plain", {0.0f, 5.0f, 0.0f}, kPlainKey);
        Load();
        me = Object(PadRumbleManager_C_ObjectKey);
        ASSERT_NE(me, nullptr);
        RunFrames(1);
        // Drops what the first frame handed to the pad, so that a test compares only the calls it
        // caused.
        out.calls.clear();
    }
    int32_t Strength(int32_t stacked = 0) {
        // Starts at -1 so that an answer left unwritten cannot pass for a strength of 0.
        int32_t s = -1;
        PadRumbleManager_fn_iGetPulseStrength(me, &s, stacked);
        return s;
    }
    int32_t Count() { return GetInt(me, "mi_PulseCount"); }
    float Dt() { return AI_EvalFunc_TIMEFrameGet_C(); }
    // The strengths handed to the output, in order.
    std::vector<int32_t> Strengths() const {
        std::vector<int32_t> v;
        for (const Call& c : out.calls)
            if (c.what == 's') v.push_back(c.value);
        return v;
    }
    // The values are integers carried in float fields. Copying the bytes keeps their bits, whereas
    // an assignment would convert 2 to 2.0f, which has different bits. The tests run a frame after
    // sending before they look at the effect.
    void Send(int32_t type, int32_t id, int32_t first = 0, int32_t second = 0) {
        AI_Message m{};
        m.i_Type = type;
        m.i_Id = id;
        std::memcpy(&m.f_Value1, &first, 4);
        std::memcpy(&m.f_Value2, &second, 4);
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    // Runs a start-up function on the manager as the interpreter would, with
    // its function current.
    void StartUp(uint32_t key, int32_t (*function)()) {
        AI_Function* f = static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
        ASSERT_NE(f, nullptr);
        AI_Function* was = AI_gpst_CurrentFunction;
        // The previous function is put back at the end. The inner block makes the context end
        // before that, and the EXPECT inside it does not return early, so the restore is reached
        // even when the result is wrong.
        AI_gpst_CurrentFunction = f;
        {
            AI_ProcedureContext context(me);
            EXPECT_EQ(function(), AI_C_CodeCompiledEnd);
        }
        AI_gpst_CurrentFunction = was;
    }
    RecordingPadVibration out;
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(PadRumble, TheEleventhPulseIsIgnoredAndAShortOneLastsAtLeastATenThousandth) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    // A pulse is stored with its time less one frame. Here that would fall below 0, so the floor
    // of 0.0001 applies.
    PadRumbleManager_fn_AddPulse(me, 1, 0.0f, 10.0f, 5.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "maf_PulseTime", 0), 0.0001f);
    // Fills slots 1 to 9 with strengths 1 to 9 beside the first pulse's 10, so a 99 could come
    // only from the eleventh.
    for (int i = 1; i < 10; ++i) PadRumbleManager_fn_AddPulse(me, 1, 1.0f, float(i), 0.0f);
    ASSERT_EQ(Count(), 10);
    PadRumbleManager_fn_AddPulse(me, 1, 1.0f, 99.0f, 0.0f);
    EXPECT_EQ(Count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_NE(GetFloat(me, "maf_PulseStrength", i), 99.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "maf_PulseTime", 9), 1.0f - Dt());
}

struct ModeCase {
    int32_t mode;
    int32_t pulses;
    bool holding;
};
class PadRumbleModes : public PadRumble, public ::testing::WithParamInterface<ModeCase> {};

// Mode 0 only raises the hold time, 1 only queues a pulse, 2 does both and 3 does neither.
TEST_P(PadRumbleModes, QueueAPulseRaiseTheHoldTimeOrBoth) {
    const ModeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(false));
    PadRumbleManager_fn_AddPulse(me, c.mode, 0.5f, 100.0f, 50.0f);
    EXPECT_EQ(Count(), c.pulses);
    int32_t holding = -1;
    PadRumbleManager_fn_bIsHolding(me, &holding);
    EXPECT_EQ(holding, c.holding ? 1 : 0);
    const float hold = c.holding ? 0.5f - Dt() : 0.0f;
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_HoldTime"), hold);
    // A shorter request leaves a longer hold alone.
    PadRumbleManager_fn_AddPulse(me, 0, 0.1f, 0.0f, 0.0f);
    // With frames of 1/60 s, a hold of 0.4833 stays, while a hold of 0 rises to 0.0833.
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_HoldTime"), std::max(hold, 0.1f - Dt()));
}
INSTANTIATE_TEST_SUITE_P(Modes, PadRumbleModes,
                         ::testing::Values(ModeCase{0, 0, true}, ModeCase{1, 1, false}, ModeCase{2, 1, true},
                                           ModeCase{3, 0, false}));

TEST_F(PadRumble, StackedPulsesGiveTheirStrengthLessTheirDiscount) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    PadRumbleManager_fn_AddPulse(me, 1, 1.0f, 140.0f, 140.0f);
    PadRumbleManager_fn_AddPulse(me, 1, 1.0f, 140.0f, 140.0f);
    // One pulse counts in full and the other adds 140 - 140 = 0. With stacked set, both are
    // discounted and nothing is left.
    EXPECT_EQ(Strength(), 140);
    EXPECT_EQ(Strength(1), 0);
    PadRumbleManager_fn_AddPulse(me, 1, 1.0f, 60.4f, 20.0f);
    // The third pulse adds 60.4 - 20 = 40.4, so the sums are 180.4 and 40.4, and the integer
    // answer loses the fraction.
    EXPECT_EQ(Strength(), 180);
    EXPECT_EQ(Strength(1), 40);
}

TEST_F(PadRumble, TheOutputHoldsAndNeverExceeds255ThenClearsTheFrame) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    PadRumbleManager_fn_AddEmitterValue(me, 1, 2, 200.0f, 64.0f);
    PadRumbleManager_fn_AddEmitterValue(me, 1, 2, 200.0f, 64.0f);  // 200 + 136
    PadRumbleManager_fn_AddPulse(me, 1, 1.0f, 140.0f, 140.0f);     // stacked: adds 0
    // The 1 passed here is not added: the strength stays at 336.
    PadRumbleManager_fn_AddEmitterValue(me, 0, 2, 1.0f, 0.0f);
    EXPECT_EQ(GetInt(me, "mi_Strength"), 336);
    PadRumbleManager_fn_Output(me);
    // The hold goes out before the strength, and 336 is cut to 255. The pulse is of mode 1, so it
    // is not the source of the hold.
    EXPECT_EQ(out.calls, (std::vector<Call>{{'h', 0, 0, 2}, {'s', 0, 255, 2}}));
    // The emitters' values last for one output only, so an emitter has to add its value again
    // every frame.
    EXPECT_EQ(GetInt(me, "mi_Strength"), 0);
    EXPECT_EQ(GetInt(me, "mi_HoldRequest"), 0);
    EXPECT_EQ(GetInt(me, "mi_OwnerMode"), 0);
    // Next frame only the pulse remains, on its own: its full strength.
    out.calls.clear();
    PadRumbleManager_fn_Output(me);
    EXPECT_EQ(out.calls, (std::vector<Call>{{'s', 0, 140, 2}}));
    // Pulses alone above 255 are limited too.
    for (int i = 0; i < 3; ++i) PadRumbleManager_fn_AddPulse(me, 1, 1.0f, 200.0f, 0.0f);
    out.calls.clear();
    PadRumbleManager_fn_Output(me);
    // The three new pulses have no discount and make 600 by themselves.
    EXPECT_EQ(Strengths(), std::vector<int32_t>{255});
}

// A mode-1 emitter owns the strength (100, discount 8); a second emitter
// of mode 1 adds to it, one of another mode only asks to hold.
struct EmitterCase {
    int32_t second_mode;
    float value;
    // The expected mi_Strength, mi_SecondMode and mi_HoldRequest, in that order.
    int32_t strength, second, hold;
};
class PadRumbleEmitters : public PadRumble, public ::testing::WithParamInterface<EmitterCase> {};

TEST_P(PadRumbleEmitters, AModeOneOwnerKeepsTheStrength) {
    const EmitterCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(false));
    PadRumbleManager_fn_AddEmitterValue(me, 1, 1, 100.0f, 8.0f);
    PadRumbleManager_fn_AddEmitterValue(me, 1, c.second_mode, c.value, 8.0f);
    EXPECT_EQ(GetInt(me, "mi_OwnerMode"), 1);
    EXPECT_EQ(GetInt(me, "mi_Strength"), c.strength);
    EXPECT_EQ(GetInt(me, "mi_SecondMode"), c.second);
    EXPECT_EQ(GetInt(me, "mi_HoldRequest"), c.hold);
}
// The same mode adds 40 - 8 to 100, giving 132. Mode 2 leaves 100 and is noted as the second mode,
// but it requests a hold only when its value is not 0.
INSTANTIATE_TEST_SUITE_P(Emitters, PadRumbleEmitters,
                         ::testing::Values(EmitterCase{1, 40.0f, 132, 0, 0}, EmitterCase{2, 40.0f, 100, 2, 1},
                                           EmitterCase{2, 0.0f, 100, 2, 0}));

TEST_F(PadRumble, PulsesAgeOutTheLastTakingTheSlotAndTheHoldCountsDown) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    const float dt = Dt();
    ASSERT_GT(dt, 0.0f);
    PadRumbleManager_fn_AddPulse(me, 1, dt * 1.5f, 10.0f, 0.0f);  // a half frame left
    PadRumbleManager_fn_AddPulse(me, 1, dt * 4.0f, 20.0f, 0.0f);
    PadRumbleManager_fn_AddPulse(me, 2, dt * 6.0f, 30.0f, 0.0f);
    // The stored times are 0.5, 3 and 5 frames, and the hold is 5. This step ends the first pulse,
    // takes the second to 2 frames and the hold to 4.
    PadRumbleManager_fn_AgePulses(me);
    ASSERT_EQ(Count(), 2);
    // The last pulse took slot 0 unaged; the second was aged.
    EXPECT_FLOAT_EQ(GetFloat(me, "maf_PulseStrength", 0), 30.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "maf_PulseTime", 0), dt * 5.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "maf_PulseTime", 1), dt * 2.0f);
    EXPECT_NEAR(GetFloat(me, "mf_HoldTime"), dt * 4.0f, 1e-6f);
    // Six more steps outlast the 5 frames left on the longest pulse, and the hold stops at exactly
    // 0 instead of going negative.
    for (int i = 0; i < 6; ++i) PadRumbleManager_fn_AgePulses(me);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(GetFloat(me, "mf_HoldTime"), 0.0f);
}

TEST_F(PadRumble, StartUpMarksTheGameStateAndResetsAndTheMessagesDriveTheOutput) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* state = Object(kGameStateKey);
    // Stale values that Init has to reset, so the zeros checked below cannot be left over from
    // loading.
    SetInt(me, "mi_PulseCount", 3);
    SetInt(me, "mi_Cleared", 5);
    StartUp(PadRumbleManager_C_Key_trk_Init, PadRumbleManager_trk_Init);
    EXPECT_EQ(GetInt(state, "mi_RumbleManagerPresent"), 1);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(GetInt(me, "mi_Cleared"), 0);
    // 8/50: a pulse and a hold of 2 s at strength 100, discount 50.
    Send(8, 50, 2, 100);
    RunFrames(1);
    ASSERT_EQ(Count(), 1);
    EXPECT_FLOAT_EQ(GetFloat(me, "maf_PulseDiscount", 0), 50.0f);
    EXPECT_EQ(out.calls, (std::vector<Call>{{'h', 0, 0, 2}, {'s', 0, 100, 2}}));
    // Hold and release (7/2, 7/3) and 8/51 stop the pad and drop the pulses.
    for (int32_t type_id : {0x00020007, 0x00030007, 0x00330008}) {
        // Queues a pulse and a hold again, so each stopping message has something to drop.
        Send(8, 50, 2, 100);
        RunFrames(1);
        out.calls.clear();
        // The low 16 bits are the type and the high ones the id: 0x00330008 is type 8, id 0x33 =
        // 51.
        Send(type_id & 0xffff, type_id >> 16);
        RunFrames(1);
        EXPECT_EQ(Count(), 0) << type_id;
        ASSERT_FALSE(out.calls.empty());
        // The stop comes first, and no strength may follow it in the same frame, or the pad would
        // start again.
        EXPECT_EQ(out.calls[0].what, 'x') << type_id;
        EXPECT_TRUE(Strengths().empty()) << type_id;
    }
    StartUp(PadRumbleManager_C_Key_trk_ClearPresence, PadRumbleManager_trk_ClearPresence);
    EXPECT_EQ(GetInt(state, "mi_RumbleManagerPresent"), 0);
}

TEST_F(PadRumble, AnObjectWithoutTheManagersBlockIsLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    OBJ_tdst_GameObject* other = Object(kPlainKey);
    ASSERT_NE(other, nullptr);
    // On the manager, mode 2 would queue a pulse and raise the hold.
    PadRumbleManager_fn_AddPulse(other, 2, 1.0f, 100.0f, 0.0f);
    PadRumbleManager_fn_Output(other);
    PadRumbleManager_fn_Stop(other);
    EXPECT_TRUE(out.calls.empty());
    // Count reads the real manager, which shows that the pulse did not land there instead.
    EXPECT_EQ(Count(), 0);
}

}  // namespace
