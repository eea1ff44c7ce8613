// The pad-input script functions over the input layer, keys injected
// through the window's event queue.
#include <cstring>

#include "Input/InputFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

using namespace inputtest;

namespace {

// Script handlers are driven as the interpreter would drive them: Call pushes integers on the AI
// stack and runs one handler, then Top or TopVector reads what it left there. Keys reach the
// handlers through Frame, so a test injects a key, runs a frame and then asks.
struct PadFunctions : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        Start();
        AI_gul_StackTop = 0;
        AI_gi_StackLevel = 0;
    }
    // Runs a handler on the integer arguments; its result stays on top.
    template <typename... Args>
    static void Call(AI_tdpfn_Node handler, Args... args) {
        // Starting from an empty stack keeps an earlier result from being taken as an argument,
        // and lets a test read this call's net effect from the level alone.
        AI_gul_StackTop = 0;
        AI_gi_StackLevel = 0;
        (AI_PushInt(static_cast<int32_t>(args)), ...);
        AI_Node node{};
        // A handler returns the node after the one it was given. With a single node that address
        // is only compared, never read.
        EXPECT_EQ(handler(&node), &node + 1);
    }
    static int32_t Top() {
        int32_t v;
        // The level counts used entries, so the top one is at level - 1. After a handler that
        // leaves nothing, the index would be -1.
        std::memcpy(&v, AI_gast_StackTypes[AI_gi_StackLevel - 1].p_Value, 4);
        return v;
    }
    static MATH_tdst_Vector TopVector() {
        MATH_tdst_Vector v;
        std::memcpy(&v, AI_gast_StackTypes[AI_gi_StackLevel - 1].p_Value, sizeof v);
        return v;
    }
    struct Reading {
        int32_t down, pressed, released;
        bool operator==(const Reading&) const = default;
    };
    // Button 0 (Space) through the three handlers.
    static Reading Button0(int pad = 0) {
        Reading r;
        Call(AI_EvalFunc_INOButtonDown, pad, 0);
        r.down = Top();
        Call(AI_EvalFunc_INOButtonJustPressed, pad, 32);  // numbers are taken modulo 32
        r.pressed = Top();
        Call(AI_EvalFunc_INOButtonJustReleased, pad, 0);
        r.released = Top();
        return r;
    }
};

}  // namespace

TEST_F(PadFunctions, AButtonHeldThreeFrames) {
    Key(kSpace, true);
    // Down stays 255 while the key is held, but pressed is 1 in the first frame only.
    const Reading held[] = {{255, 1, 0}, {255, 0, 0}, {255, 0, 0}};
    for (const Reading& expected : held) {
        Frame();
        EXPECT_EQ(Button0(), expected);
        EXPECT_EQ(Button0(1), (Reading{0, 0, 0})) << "pad 1 reads nothing";
    }
    Key(kSpace, false);
    Frame();
    EXPECT_EQ(Button0(), (Reading{0, 0, 1}));
    Frame();
    EXPECT_EQ(Button0(), (Reading{0, 0, 0}));
    // The direct bodies read the same.
    Key(kSpace, true);
    Frame();
    EXPECT_EQ(AI_EvalFunc_INOButtonJustPressed_C(0, 0), 1);
    EXPECT_EQ(AI_EvalFunc_INOButtonDown_C(0, 0), 255);
    EXPECT_EQ(AI_EvalFunc_INOButtonDown_C(1, 0), 0);
    // Clearing forgets the press.
    Call(AI_EvalFunc_INOButtonsClear, 0);
    // No frame has run since the clear, and Space is still held.
    EXPECT_EQ(AI_EvalFunc_INOButtonDown_C(0, 0), 0);
}

TEST_F(PadFunctions, SwitchSwapDisablesTheStickAndGivesTheMaskBack) {
    Key(kD, true);
    Key(kSpace, true);
    Frame();
    Call(AI_EvalFunc_INOStickGet, 0);
    EXPECT_FLOAT_EQ(TopVector().x, 1.0f);
    Call(AI_EvalFunc_INOStickGet, 1);
    EXPECT_FLOAT_EQ(TopVector().x, 0.0f);

    // The swap returns the old value: 0 here, then 0x1000000 when 0 is put back. In between, the
    // stick reads 0 while the button still reads 255.
    Call(AI_EvalFunc_INOSwitchSwap, 0, 0x1000000);
    EXPECT_EQ(Top(), 0);  // nothing was disabled
    Frame();
    Call(AI_EvalFunc_INOStickGet, 0);
    EXPECT_FLOAT_EQ(TopVector().x, 0.0f);
    EXPECT_EQ(Button0().down, 255);
    Call(AI_EvalFunc_INOSwitchSwap, 0, 0);
    EXPECT_EQ(Top(), 0x1000000);
    Frame();
    MATH_tdst_Vector v;
    AI_EvalFunc_INOStickGet_C(0, &v);
    EXPECT_FLOAT_EQ(v.x, 1.0f);

    // The script pad values; an index outside the table changes nothing.
    Call(AI_EvalFunc_INOScriptPadValueSet, 7);
    Call(AI_EvalFunc_INOScriptPadValueGet);
    EXPECT_EQ(Top(), 7);
    // All three entries are compared afterwards, so a write through index -1 or 3 that hit a
    // neighbour would show.
    const uint32_t before[3] = {INO_gal_Switches[0], INO_gal_Switches[1], INO_gal_Switches[2]};
    for (int index : {-1, 3}) {
        Call(AI_EvalFunc_INOSwitchSwap, index, 5);
        EXPECT_EQ(Top(), 0);
    }
    EXPECT_EQ(std::memcmp(before, INO_gal_Switches, sizeof before), 0);
    Call(AI_EvalFunc_INOSwitchSwap, 1, 0);
    // Setting the script pad value to 7 left its complement, ~7, in switch 1.
    EXPECT_EQ(Top(), ~7);
    INO_gal_Switches[1] = 1;
}

TEST_F(PadFunctions, ModesAndStubs) {
    Call(AI_EvalFunc_GAMEModeIs, 0x100);
    EXPECT_EQ(Top(), 1);
    Call(AI_EvalFunc_GAMEModeIs, 1);
    EXPECT_EQ(Top(), 0);
    Call(AI_EvalFunc_INOAlwaysFalse1, 9);
    EXPECT_EQ(Top(), 0);
    // The argument 9 was taken off and one result pushed. INODrop3 below takes its three and
    // pushes none, so the level ends at 0.
    EXPECT_EQ(AI_gi_StackLevel, 1);
    Call(AI_EvalFunc_INODrop3, 1, 2, 3);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}
