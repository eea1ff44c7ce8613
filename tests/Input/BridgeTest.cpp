// The pad view of the engine: button masks from the bound keys and buttons,
// the hold rule, the sticks, the enable mask and the synthetic menu key.
#include "Input/InputFixture.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Platform/Kernel/Kernel.h"

using namespace inputtest;

namespace {

// These tests check how bound keys and buttons become the engine's pad state. Each one queues
// events, runs a frame, which pumps them and rebuilds the button mask, and then reads the mask,
// the button queries or a stick. Bit n of the mask is action n, and the just-pressed and
// just-released queries compare the mask with that of the frame before, so the number of frames
// between steps matters. The hold rule of bit 2 also depends on the clock, which a test sets
// before it runs the frame.
struct Bridge : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        Start();
    }
};

}  // namespace

TEST_F(Bridge, DefaultKeysAndButtonsGiveTheirBits) {
    // Bit 2 is left out because its hold rule keeps it set after the release, which would fail the
    // checks at the end of the loop. The tests below cover it.
    struct Case {
        const char* what;
        void (*press)(bool down);
        uint32_t mask;
    } cases[] = {
        {"Space", [](bool d) { Key(kSpace, d); }, 0x1},
        {"Right Ctrl", [](bool d) { Key(157, d); }, 0x1},
        {"C", [](bool d) { Key(kC, d); }, 0x2},
        {"numeric pad 1", [](bool d) { Key(79, d); }, 0x2},
        {"E", [](bool d) { Key(kE, d); }, 0x8},
        {"middle button", [](bool d) { MouseButton(SDL_BUTTON_MIDDLE, d); }, 0x8},
        {"R", [](bool d) { Key(kR, d); }, 0x10},
        {"right button", [](bool d) { MouseButton(SDL_BUTTON_RIGHT, d); }, 0x20},
        {"Q", [](bool d) { Key(16, d); }, 0x40},
        {"End", [](bool d) { Key(207, d); }, 0x40},
        {"F", [](bool d) { Key(kF, d); }, 0x80},
        {"Delete", [](bool d) { Key(211, d); }, 0x80},
        {"Escape", [](bool d) { Key(kEsc, d); }, 0x200},
        {"X", [](bool d) { Key(kX, d); }, 0x400},
    };
    for (const auto& c : cases) {
        c.press(true);
        Frame();
        EXPECT_EQ(INO_gul_ButtonMask, c.mask) << c.what;
        // Turns the one-bit mask into its bit number: 0x400 gives 10. The function is undefined
        // for zero, so every row needs a non-zero mask.
        uint32_t bit = static_cast<uint32_t>(__builtin_ctz(c.mask));
        EXPECT_EQ(INO_IsButtonJustPressed(0, bit), 1) << c.what;
        EXPECT_NE(INO_IsButtonDown(0, bit + 32), 0) << c.what << ": the bit is taken modulo 32";
        EXPECT_EQ(INO_IsButtonDown(1, bit), 0) << c.what << ": only pad 0 exists";
        // The key is still down in this second frame, so both masks hold the bit and it no longer
        // counts as just pressed.
        Frame();
        EXPECT_EQ(INO_IsButtonJustPressed(0, bit), 0) << c.what;
        c.press(false);
        Frame();
        EXPECT_EQ(INO_gul_ButtonMask, 0u) << c.what;
        EXPECT_EQ(INO_IsButtonJustReleased(0, bit), 1) << c.what;
    }
}

TEST_F(Bridge, UnboundKeysGiveNothing) {
    Key(kZ, true);
    Key(20, true);  // T
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0u);
}

// A press opens a window of half a second in which the bit stays set whatever the button does. If
// the button was let go inside the window, its end gives one frame without the bit, even when the
// button is down again by then. A button held throughout gets a new window with no gap.
TEST_F(Bridge, AOneFrameTapOfTheLeftButtonShowsForHalfASecondThenOneFrameWithout) {
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask & 0x4, 0u) << "no press, no bit";
    MouseButton(SDL_BUTTON_LEFT, true);
    g_now = 20.0f;
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0x4u);
    MouseButton(SDL_BUTTON_LEFT, false);
    // Traced by the clock: the first window runs from 20.0 to 20.5 inclusive, and 20.55 is the
    // gap. The next opens at 20.6 and is over by 21.15, where the held button renews it. That one
    // covers the release at 21.3 and has ended by 21.7.
    struct Step {
        float t;
        bool press;
        bool bit;
    } steps[] = {{20.05f, false, true}, {20.2f, false, true}, {20.5f, false, true},
                 {20.55f, true, false},  // the window's end: one frame without, even pressed
                 {20.6f, true, true},    // a new window opens
                 {21.0f, true, true},  {21.15f, true, true},  // held: renewed
                 {21.3f, false, true}, {21.7f, false, false}};
    for (const auto& s : steps) {
        MouseButton(SDL_BUTTON_LEFT, s.press);
        g_now = s.t;
        Frame();
        EXPECT_EQ((INO_gul_ButtonMask & 0x4) != 0, s.bit) << s.t;
    }
}

TEST_F(Bridge, AHeldLeftButtonShowsInEveryFrameUntilHalfASecondAfterItsRelease) {
    MouseButton(SDL_BUTTON_LEFT, true);
    for (int i = 0; i <= 40; ++i) {  // 2 s at 20 frames a second
        g_now = 20.0f + 0.05f * static_cast<float>(i);
        Frame();
        ASSERT_NE(INO_gul_ButtonMask & 0x4, 0u) << g_now;
    }
    MouseButton(SDL_BUTTON_LEFT, false);
    // Read after the last held frame, this is the start of the window that the release falls into.
    // The bit may outlast the release only until half a second after this time, not after the
    // release itself.
    float last_window = INO_gf_HoldStart;
    int frames_with_bit = 0;
    for (int i = 1; i <= 20; ++i) {
        g_now = 22.0f + 0.05f * static_cast<float>(i);
        Frame();
        if (INO_gul_ButtonMask & 0x4) {
            ++frames_with_bit;
            // The small tolerance absorbs the rounding of times built from steps of 0.05.
            EXPECT_LE(g_now - last_window, 0.5f + 1e-4f);
        }
    }
    // How many frames still show the bit depends on how far the last window had run at the
    // release, so only a minimum of one is required.
    EXPECT_GE(frames_with_bit, 1);
    EXPECT_EQ(INO_gul_ButtonMask & 0x4, 0u);
}

TEST_F(Bridge, MovementStickFromKeysWithSlowMove) {
    MATH_tdst_Vector v;
    Key(kD, true);
    Frame();
    INO_GetStick(0, &v, 0);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);

    Key(kLShift, true);
    Frame();
    INO_GetStick(0, &v, 0);
    // A held slow-move key scales the stick from 1.0 to 0.4, and letting it go brings back the
    // full value in the next frame.
    EXPECT_FLOAT_EQ(v.x, 0.4f);

    Key(kLShift, false);
    Frame();
    INO_GetStick(0, &v, 0);
    EXPECT_FLOAT_EQ(v.x, 1.0f);

    // D is still down from the start of the test, so A makes x = 1 - 1 = 0 while W alone drives y.
    Key(kA, true);
    Key(17, true);  // W
    Frame();
    INO_GetStick(0, &v, 0);
    EXPECT_FLOAT_EQ(v.x, 0.0f) << "A and D cancel";
    EXPECT_FLOAT_EQ(v.y, 1.0f);

    INO_GetStick(1, &v, 0);
    EXPECT_FLOAT_EQ(v.y, 0.0f) << "pad 1 reads a zero stick";
    // Bit 24 of the enable mask belongs to stick 0. No frame runs between this line and the read,
    // so the mask is applied when the stick is read.
    INO_gul_EnableMask &= ~(1u << 24);
    INO_GetStick(0, &v, 0);
    EXPECT_FLOAT_EQ(v.y, 0.0f) << "stick 0 disabled";
}

TEST_F(Bridge, CameraStickFollowsTheMouseUnclamped) {
    MouseMove(100, -40);
    Frame();
    MATH_tdst_Vector v;
    INO_GetStick(0, &v, 1);
    // 100 / 50 x (1 + 9 x 0.44) and -40 / 20 x (1 + 0.44), subtracted.
    EXPECT_NEAR(v.x, -9.92f, 1e-4f);
    EXPECT_NEAR(v.y, 2.88f, 1e-4f);
    Frame();
    INO_GetStick(0, &v, 1);
    EXPECT_FLOAT_EQ(v.x, 0.0f) << "motion is per frame";
}

TEST_F(Bridge, EnableMaskHidesAButtonWhateverItsBinding) {
    INO_gul_EnableMask &= ~0x10u;
    Key(kR, true);
    Key(54, true);  // Right Shift, the other binding of the same action
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0u);
    // Both keys are still down and no new event is sent. The bit appears anyway, because the mask
    // hides the button without making the manager forget the keys.
    INO_gul_EnableMask = 0xFFFFFFFFu;
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0x10u);
}

TEST_F(Bridge, RequestedMenuKeyShowsOnceThenTenQuietFrames) {
    g_pPCMenuManager->m_bInGameMenuOpen = true;
    Key(kEsc, true);
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0u) << "the in-game menu hides the buttons";
    // The request sets bit 9, the one Escape gives, and gets through although the open menu hides
    // the real buttons.
    INO_RequestMenuKey();
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0x200u);
    EXPECT_EQ(INO_IsButtonJustPressed(0, 9), 1);
    g_pPCMenuManager->m_bInGameMenuOpen = false;
    Key(kSpace, true);
    // The previous mask is zero during the quiet frames too, so no press or release shows up in
    // them. Escape has been held since the start, which is why the frame after them gives 0x200 +
    // 0x1 = 0x201.
    for (int i = 0; i < 10; ++i) {
        Frame();
        EXPECT_EQ(INO_gul_ButtonMask, 0u) << i;
        EXPECT_EQ(INO_gul_PreviousButtonMask, 0u) << i;
    }
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0x201u);
}

TEST_F(Bridge, ClearButtonsForgetsHeldButtons) {
    Key(kSpace, true);
    Key(kC, true);
    Frame();
    ASSERT_EQ(INO_gul_ButtonMask, 0x3u);
    INO_ClearButtons();
    Frame();
    // Neither key was released, yet the next frame reports no release and an empty mask. Clearing
    // therefore has to drop the held keys as well as the masks, or the frame would set both bits
    // again.
    for (uint32_t bit = 0; bit < 16; ++bit) EXPECT_EQ(INO_IsButtonJustReleased(0, bit), 0) << bit;
    EXPECT_EQ(INO_gul_ButtonMask, 0u);
}

TEST_F(Bridge, ScriptWordsAreTheSwitchTable) {
    INO_SetScriptPadValue(7);
    INO_SetScriptPadValue2(-3);
    INO_SetFrameStepFlag(2);
    EXPECT_EQ(INO_GetScriptPadValue(), 7);
    EXPECT_EQ(INO_gal_Switches[1], 7u);
    EXPECT_EQ(static_cast<int32_t>(INO_gal_Switches[2]), -3);
    EXPECT_EQ(INO_gi_FrameStepFlag, 2);
    // Entry 0 of the table and the enable mask share storage, so a write to one is seen through
    // the other. Entries 1 and 2 hold the two script values as unsigned words, and a negative one
    // needs the cast to read back.
    INO_gal_Switches[0] = 0xFFFFFFFEu;
    EXPECT_EQ(INO_gul_EnableMask, 0xFFFFFFFEu);
}

TEST_F(Bridge, InitialisationFailureIsFatalWithCode1000) {
    INO_CloseInput();
    std::string here = plat::CurrentFolder();
    // The statement runs in a child process, so its change of folder and its exit leave the test
    // process alone. Only the error file in the temporary folder comes back.
    EXPECT_EXIT(
        {
            plat::SetCurrentFolder(folder.path());
            INO_InitInput(nullptr);
        },
        testing::ExitedWithCode(255), "Unable to initialize the input manager");
    EXPECT_EQ(plat::CurrentFolder(), here);
    // The four bytes are 1000 with the low byte first: 0x3E8 is E8 03 00 00. The length is passed
    // explicitly because the string would otherwise end at the first zero byte. The process status
    // checked above is 255, so the code itself is found only in this file.
    EXPECT_EQ(folder.Read("QARError.DAT"), std::string("\xE8\x03\0\0", 4)) << "exit code 1000";
}
