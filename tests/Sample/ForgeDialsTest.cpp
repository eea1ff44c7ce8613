// The forge's pipe dials in play. Each dial is turned a quarter by drive
// messages, a step a frame, as a push would turn it; the dial itself tells
// the puzzle its start (239 or 240) and its stop (207). Dial 0 back, dials
// 1 and 2 on, dial 3 back carry the flow to segments 3, 5, 7 and then the
// last one: the dials lock, the harbour gate and the lighthouse lamp's
// light rise, the shed's door swings open, the bell rings on the cart and
// the cart stands still.

#include <cstring>
#include <string>

#include <SDL.h>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "GameScripts/LevelContent/EventObject.h"
#include "GameScripts/LevelContent/GP73_Forges.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Platform/Audio/AudioDevice.h"
#include "ScriptedHarbour.h"
#include "Sound/SoundTestSupport.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace sampletest {
namespace {

class SampleForgeDials : public ScriptedHarbour {
protected:
    template <typename X>
    static X Var(OBJ_tdst_GameObject* o, int32_t offset) {
        X v{};
        const AI_Instance* ai = AI_pst_GetInstance(o);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static bool Lit(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJVisualFlagsGet_C(o) & 0x40000u) == 0; }
    OBJ_tdst_GameObject* Segment(int s) { return Loaded(("ForgeSegment" + std::to_string(s)).c_str()); }
    int32_t Position(int d) { return Var<int32_t>(forge_, GP73_Forges_mi_Position + 4 * d); }

    // A quarter turn of dial d in the direction (1 or -1), 0.2 a frame,
    // until the dial stops at its quarter; the frames it took, 0 when it
    // never stopped.
    int Turn(int d, float direction) {
        OBJ_tdst_GameObject* dial = Loaded(("ForgeDial" + std::to_string(d)).c_str());
        const float from = Var<float>(dial, IO_RotatingLever_mf_Angle);
        for (int n = 1; n <= 30; ++n) {
            AI_Message m = LevelObj_Message(213, 3, nullptr);
            m.f_Value1 = 0.2f * direction;
            AI_EvalFunc_MSGSend_C(dial, &m);
            Step();
            const int32_t flags = Var<int32_t>(dial, IO_RotatingLever_mi_Flags);
            if (!(flags & IO_RotatingLever_C_Moving) && (flags & IO_RotatingLever_C_QuarterStop)) {
                EXPECT_NEAR(Var<float>(dial, IO_RotatingLever_mf_Angle) - from, direction * 1.5707964f, 1e-4f);
                Step();  // the stop reaches the puzzle
                return n;
            }
        }
        return 0;
    }

    OBJ_tdst_GameObject* forge_ = nullptr;
};

TEST_F(SampleForgeDials, FourQuarterTurnsCarryTheFlowToTheEndAndOpenTheGate) {
    // Sound on over the game's own packs, on the stepped audio clock, to hear
    // the bell.
    soundtest::SoundFolder::Reset();
    snd::ResetResourcesForTests();
    snd::ResetManagerForTests();
    ruxa::ResetForTests();
    static uint64_t ticks;
    ticks = 1000;
    snd::SetTimerCounter([] { return ticks; }, 65536);
    plat::audio::UseSteppedClock(true);
    struct SoundOff {
        ~SoundOff() {
            RUXA_CloseSound();
            WOR_gul_ListBankSetKey = BIG_C_InvalidKey;  // its banks went with the sound
            ruxa::ResetForTests();
            soundtest::SoundFolder::Reset();
            snd::ResetLocksForTests();
            plat::audio::UseSteppedClock(false);
            snd::SetTimerCounter(nullptr, 0);
            RUXA_gb_SoundOn = 0;
        }
    } sound_off;
    RUXA_InitSound();
    ASSERT_TRUE(RUXA_IsSoundOn());

    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    ASSERT_NO_FATAL_FAILURE(Start(display));
    forge_ = Loaded("ForgePipes");
    OBJ_tdst_GameObject *gate = Loaded("HarbourGate"), *lamp = Loaded("LighthouseLampLight"),
                        *door = Loaded("ShedDoor"), *cart = Loaded("Cart"), *event = Loaded("ForgeEvent"),
                        *brake = Loaded("CartBrake");
    for (OBJ_tdst_GameObject* o : {forge_, gate, lamp, door, cart, event, brake}) ASSERT_NE(o, nullptr);
    for (int s = 0; s < 9; ++s) ASSERT_NE(Segment(s), nullptr) << s;
    StepTo(60);

    // As the puzzle sets itself up: 3, 3, 2, 2 and only segment 1 lit.
    const int32_t start[4] = {3, 3, 2, 2};
    for (int d = 0; d < 4; ++d) EXPECT_EQ(Position(d), start[d]) << "dial " << d;
    for (int s = 0; s < 9; ++s) EXPECT_EQ(Lit(Segment(s)), s == 1) << "segment " << s;
    for (const char* pipe : {"ForgePipe0", "ForgePipe1", "ForgePipe2", "ForgePipe3"}) EXPECT_FALSE(Lit(Loaded(pipe)));

    const float gate_shut = gate->pst_Matrices[0].T.z, lamp_shut = lamp->pst_Matrices[0].T.z;
    const SND_tdst_BinEvent* bell = RUXA_ResolveEvent(0x00A10003);
    ASSERT_NE(bell, nullptr);
    auto bell_on_cart = [&]() {
        for (SND_tdst_Instance* i = SND_fn_pFirstInstance(); i; i = i->pNext)
            if (i->pEvent == bell && i->lObject == RUXA_SoundObject(cart) && SND_fn_bIsInstancePlaying(i->hHandle))
                return true;
        return false;
    };

    // A turn lights the segment and the side pipe of the position its dial
    // leaves, and they stay lit after a lone turn: the flow shows its way.
    struct Move {
        float direction;
        int32_t positions[4];
        int32_t segment;
        int lit;  // the segments lit, a bit each
    };
    const Move moves[4] = {
        {-1.0f, {2, 3, 2, 2}, 3, 0b000001010},  // 240 on dial 0
        {1.0f, {2, 4, 2, 2}, 5, 0b000101010},   // 239 on dial 1
        {1.0f, {2, 4, 3, 2}, 7, 0b010101010},   // 239 on dial 2
        {-1.0f, {2, 4, 3, 1}, 8, 0b110101010},  // 240 on dial 3: the solution
    };
    const char* side_pipes[4] = {"ForgePipe0", "ForgePipe1", "ForgePipe2", "ForgePipe3"};
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        // Not yet solved: the gate and the lamp shut, the cart on its way.
        EXPECT_FLOAT_EQ(gate->pst_Matrices[0].T.z, gate_shut);
        EXPECT_FLOAT_EQ(lamp->pst_Matrices[0].T.z, lamp_shut);
        EXPECT_EQ(Var<int32_t>(event, EventObject_mi_Started), 0);
        ASSERT_GT(Turn(d, moves[d].direction), 1) << "the dial never stopped at its quarter";
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Position(k), moves[d].positions[k]) << "dial " << k;
        EXPECT_EQ(Var<int32_t>(forge_, GP73_Forges_mi_Lit), moves[d].segment);
        for (int s = 0; s < 9; ++s) EXPECT_EQ(Lit(Segment(s)), ((moves[d].lit >> s) & 1) != 0) << "segment " << s;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Lit(Loaded(side_pipes[k])), k <= d) << side_pipes[k];
        for (const char* other : {"ForgePipe0At2", "ForgePipe1At4", "ForgePipe2At3", "ForgePipe3At1"})
            EXPECT_FALSE(Lit(Loaded(other))) << other;
        EXPECT_EQ(Var<int32_t>(forge_, GP73_Forges_mi_TurnsRunning), 0);
    }

    // Solved: the dials are locked, the event object has run its start.
    for (int d = 0; d < 4; ++d) {
        OBJ_tdst_GameObject* dial = Loaded(("ForgeDial" + std::to_string(d)).c_str());
        EXPECT_NE(Var<int32_t>(dial, IO_RotatingLever_mi_Flags) & IO_RotatingLever_C_Locked, 0) << d;
    }
    StepTo(frame_ + 2);
    EXPECT_EQ(Var<int32_t>(event, EventObject_mi_Started), 1);
    EXPECT_EQ(Var<int32_t>(event, EventObject_mi_Finished), 1);
    EXPECT_TRUE(bell_on_cart()) << "the bell did not ring on the cart";
    EXPECT_EQ(Var<int32_t>(brake, 0), 1) << "the brake was not told once";

    // The cart stands still from here on; the gate rises its 3, the lamp's
    // light its 0.8, the door swings open.
    const MATH_tdst_Vector cart_at = cart->pst_Matrices[0].T;
    StepTo(frame_ + 75);
    EXPECT_EQ(std::memcmp(&cart->pst_Matrices[0].T, &cart_at, sizeof cart_at), 0) << "the cart moved";
    EXPECT_NEAR(gate->pst_Matrices[0].T.z, gate_shut + 3.0f, 1e-3f) << "the gate is not open";
    EXPECT_NEAR(lamp->pst_Matrices[0].T.z, lamp_shut + 0.8f, 1e-3f) << "the lamp did not rise";
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(door), 2) << "the shed's door is not open";
    EXPECT_TRUE(Lit(Segment(8)));
}

}  // namespace
}  // namespace sampletest
