// The controls page over the real input manager on a headless window: the
// keys a test presses reach its capture as the player's would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontEndFixture.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Menus/Common/MNU_Widget.h"
#include "PCShell/PCinput.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/Input.h"

using namespace frontendtest;

namespace {

// These codes fit the uint8_t parameters of Tap and of the bindings, where a key is stored as
// device 0 plus its code. The cases write int(kX) so that std::make_pair yields the pair of ints
// that Binding returns.
enum : uint8_t { kEsc = 1, kBackspace = 14, kE = 18, kA = 30, kX = 45, kZ = 44, kEnterKey = 28 };

std::string Buttons(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += Btn(n, "Common");
    return out;
}
// Each box links to the area T_Chk of the package Common, so the markup these strings go into must
// define that area, as SetUp does with its CHECKBOX area.
std::string Checks(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += "<CHECKBOXINST><NAME>" + n +
               "</NAME><KEYFRAMES/><LABEL>x</LABEL><LINK><PACKAGE>Common</PACKAGE><AREA>T_Chk</AREA></LINK><NEIGHBORS/>"
               "</CHECKBOXINST>";
    }
    return out;
}

// Every case works on one path: a helper queues SDL events, Frame carries them through the input
// layer to the page, and Binding, Label or Text reads back what came of it. Nothing changes
// between queueing an event and the next Frame.
struct ControlsPage : FrontEndWithProfiles {
    // This refers to the one global manager, so bindings would carry over from case to case if
    // SetUp did not put them in a known state.
    InputManagerPC& input = PC_gst_InputManager;

    // The order matters: the markup and strings go to Start, a profile is selected, and the window
    // must exist before the input layer is opened on it. A failed ASSERT here makes gtest skip the
    // test body, but TearDown still runs.
    void SetUp() override {
        FrontEndWithProfiles::SetUp();
        // This gives six rows of two boxes: Action_1 to Action_6, and twelve keys from Key_1_1 to
        // Key_6_2. The first number is the row on the page and the second the column; neither is
        // an action number.
        std::vector<std::string> keys, texts;
        for (int n = 1; n <= 6; ++n) {
            texts.push_back("Action_" + std::to_string(n));
            for (int c = 1; c <= 2; ++c) keys.push_back("Key_" + std::to_string(n) + "_" + std::to_string(c));
        }
        std::string text_elements;
        for (const std::string& t : texts) text_elements += TextEl(t);
        // The message box pages are needed because the page asks its questions through them; a
        // case answers by activating Yes or No on whichever page is then on top.
        const std::string common =
            Area("CHECKBOX", "T_Chk", "") + Area("PAGE", "P_MessageBoxOK", TextEl("Text") + Buttons({"OK"})) +
            Area("PAGE", "P_MessageBoxYN", TextEl("Text") + Buttons({"Yes", "No"})) +
            Area("PAGE", "P_MessageBoxYNC", TextEl("Text") + Buttons({"Yes", "No", "Cancel"})) +
            Area("PAGE", "P_ControlsMenu",
                 text_elements + TextEl("Title") + TextEl("MouseVal") + Checks(keys) +
                     Checks({"FLNormal", "FLInverted", "NavNormal", "NavInverted"}) +
                     "<SLIDER><NAME>MouseSlider</NAME><KEYFRAMES/><RANGEMIN>0</RANGEMIN><RANGEMAX>100</RANGEMAX>"
                     "<NEIGHBORS/></SLIDER>" +
                     Buttons({"ActionUp", "ActionDown", "Keyboard", "Gamepad", "Back", "DefaultSettings",
                              "BlackRectangle3"}));
        // Here Action_ is followed by the action's own number: row 1 shows action 39, Forward, and
        // row 2 action 37, Left. A control's name is looked up by device and code, so key 45 of
        // device 0 reads X and control 8 of device 1 reads Wheel up.
        const std::string local =
            "[Actions]\r\nAction_39=Forward\r\nAction_37=Left\r\nAction_40=Backward\r\nAction_38=Right\r\n"
            "Action_45=Walk\r\nAction_0=Jump\r\nAction_43=Look up\r\nAction_44=Look down\r\n"
            "[Keys]\r\nIOD_0_45=X\r\nIOD_0_44=Z\r\nIOD_0_30=A\r\nIOD_0_18=E\r\nIOD_1_8=Wheel up\r\nIOD_1_9=Wheel down\r\n"
            "[P_ControlsMenu]\r\nTitleKeyboard=Keyboard and mouse\r\nTitleGamepad=Gamepad\r\n";
        Start(common, "", "", local);
        ASSERT_EQ(PCHD_AddProfile(u"Hero"), 0);
        ASSERT_TRUE(PCHD_SelectProfile(u"Hero"));
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        PC_CreateMainWindow();
        ASSERT_NE(PC_gh_MainWnd, nullptr);
        INO_InitInput(PC_gh_MainWnd);
        ASSERT_TRUE(input.IsInitialised());
        // The defaults come first and the unbinding after them; in the other order the defaults
        // could put the pressed keys back, and a case would then meet the replace question.
        input.SetDefaultBindings();
        // Clear slate: no binding of the keys the cases press.
        for (uint8_t key : {kX, kZ, kA, kE}) input.UnbindControl(0, key);
        input.UnbindControl(1, 1);
        input.UnbindControl(1, 8);
        input.UnbindControl(1, 9);
        // The backup is taken last so that it holds the cleared bindings rather than the defaults.
        input.BackupBindings();
    }
    // Teardown goes backwards through SetUp: the input layer is closed before the window it was
    // opened on, and the base fixture goes last.
    void TearDown() override {
        INO_CloseInput();
        PC_DestroyMainWindow();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        FrontEndWithProfiles::TearDown();
    }
    // SDL copies the event into its queue, so a local one is enough. It returns 1 when the event
    // was queued and 0 when a filter dropped it. A failed ASSERT leaves only this helper, not the
    // case that called it.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Press and release are both queued before the next Frame, so a single frame has to notice a
    // key that is already up again.
    static void Tap(uint8_t key) {
        for (bool down : {true, false}) {
            SDL_Event e;
            // Clearing the whole event keeps the fields not set below, such as the repeat flag and
            // the window id, at zero instead of stack garbage.
            SDL_zero(e);
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = static_cast<SDL_Scancode>(plat::input::KeyCodeToScancode(key));
            Push(e);
        }
    }
    // In SDL a positive y is the wheel turned away from the user, which the cases expect as
    // control 8 of device 1.
    static void Wheel(int y) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        Push(e);
    }
    // Unlike Tap this queues a single edge, so a case can let the press and the release fall in
    // different frames.
    static void MouseButton(uint8_t button, bool down) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(e);
    }
    // A frame of the input layer and the page.
    void Frame(float t = 0.02f) {
        // Events are pumped first, then the button states are updated, and only then does the page
        // run. That way an event queued before the call takes effect within the same frame.
        ENG_PumpMessages();
        INO_UpdateButtons();
        root_->GetPageStack().Update(t);
    }
    std::string Label(const char* name) {
        MNU_CElement* e = PCMenu_FindTopElement(name);
        auto* b = e ? dynamic_cast<MNU_CButtonInstance*>(e->GetWidget()) : nullptr;
        return b ? Narrow(b->GetLabel()) : "<none>";
    }
    std::string Text(const char* name) {
        MNU_CElement* e = PCMenu_FindTopElement(name);
        auto* t = e ? dynamic_cast<MNU_CText*>(e->GetWidget()) : nullptr;
        return t ? Narrow(t->GetString()) : "<none>";
    }
    // Both parts start as INO_C_None, so that is also the answer if GetBinding writes nothing. An
    // unbound slot is recognised by the first part, the device.
    std::pair<int, int> Binding(uint8_t action, uint8_t slot) {
        uint8_t d = INO_C_None, c = INO_C_None;
        input.GetBinding(action, slot, d, c);
        return {d, c};
    }
    // Enter on a key box starts its rebind.
    void Rebind(const char* box) { ASSERT_TRUE(Element(box)->OnKeyUp({13, 0})); }
};

TEST_F(ControlsPage, RebindingTakesThePressedKeyAndBlinksMeanwhile) {
    manager->ShowPage(PCMenu_P_ControlsMenu, false, true);
    EXPECT_EQ(Text("Action_1"), "Forward");
    EXPECT_EQ(Text("Action_5"), "Walk");
    EXPECT_EQ(Text("Title"), "Keyboard and mouse");
    // The list opens at its first row, so there is nothing above to scroll to; the Keyboard button
    // is disabled because that view is the one on show.
    EXPECT_FALSE(Element("ActionUp")->IsEnabled());
    EXPECT_TRUE(Element("ActionDown")->IsEnabled());
    EXPECT_FALSE(Element("Keyboard")->IsEnabled());
    auto* first = dynamic_cast<MNU_CCheckable*>(Element("Key_1_1"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsChecked());

    Rebind("Key_1_1");
    // The page reports 2 while it waits for a key and 0 once the wait is over.
    EXPECT_EQ(PCMenu_GetControlsQuestion(), 2);
    EXPECT_EQ(root_->GetPageStack().GetPage(false)->GetCursor(), nullptr) << "no pointer while waiting";
    Frame(0.1f);
    EXPECT_EQ(Label("Key_1_1"), "_");
    // The label is not checked right after the long step but one frame later, 0.7 s into the wait;
    // at 0.1 s it still showed the underscore.
    Frame(0.5f);
    Frame(0.1f);
    EXPECT_EQ(Label("Key_1_1"), " ") << "blinks";
    Tap(kX);
    Frame();
    EXPECT_EQ(PCMenu_GetControlsQuestion(), 0);
    // Row 1, column 1 is action 39, slot 0. The stored pair is device 0 and code 45, which the
    // string table turns into the label X.
    EXPECT_EQ(Binding(39, 0), std::make_pair(0, int(kX)));
    EXPECT_EQ(Label("Key_1_1"), "X");

    // Backspace unbinds; Escape leaves the binding as it was.
    Rebind("Key_1_2");
    // The second column writes slot 1 of the same action, so the X in slot 0 is not replaced.
    Tap(kZ);
    Frame();
    EXPECT_EQ(Binding(39, 1), std::make_pair(0, int(kZ)));
    Rebind("Key_1_2");
    Tap(kEsc);
    Frame();
    EXPECT_EQ(Binding(39, 1), std::make_pair(0, int(kZ)));
    EXPECT_EQ(Label("Key_1_2"), "Z");
    Rebind("Key_1_2");
    Tap(kBackspace);
    Frame();
    EXPECT_EQ(Binding(39, 1).first, INO_C_None);
    EXPECT_EQ(Label("Key_1_2"), " ");
}

TEST_F(ControlsPage, AKeyBoundElsewhereIsOnlyTakenWhenConfirmed) {
    // SetBinding takes the action as its second argument, while GetBinding takes it first. The
    // remaining two zeros are the slot and the device.
    input.SetBinding(0, 37, 0, kA);  // Left on A
    input.BackupBindings();
    manager->ShowPage(PCMenu_P_ControlsMenu, false, true);
    Rebind("Key_1_1");
    Tap(kA);
    Frame();
    EXPECT_EQ(Top(), "P_MessageBoxYN");
    EXPECT_EQ(manager->m_MessageKey, "BindReplaceConfirm");
    // The arguments run in the order key, action that has it now, action that wants it.
    EXPECT_EQ(manager->m_MessageArgs[0], "A");
    EXPECT_EQ(manager->m_MessageArgs[1], "Left");
    EXPECT_EQ(manager->m_MessageArgs[2], "Forward");
    // Until the question is answered the key stays where it was: after No, Left still has A and
    // Forward has not gained it.
    Element("No")->Activate();
    EXPECT_EQ(Top(), "P_ControlsMenu");
    EXPECT_EQ(Binding(37, 0), std::make_pair(0, int(kA)));
    EXPECT_NE(Binding(39, 0), std::make_pair(0, int(kA)));
    Rebind("Key_1_1");
    Tap(kA);
    Frame();
    // Yes moves the key instead of sharing it: action 39 gets A and slot 0 of action 37 ends up
    // empty.
    Element("Yes")->Activate();
    EXPECT_EQ(Binding(39, 0), std::make_pair(0, int(kA)));
    EXPECT_EQ(Binding(37, 0).first, INO_C_None) << "taken from the other action";
}

TEST_F(ControlsPage, WalkTakesKeysOnlyAndPairsTakeTheOppositeControl) {
    manager->ShowPage(PCMenu_P_ControlsMenu, false, true);
    // Line 5 is action 45: a mouse button changes nothing.
    const auto before = Binding(45, 0);
    Rebind("Key_5_1");
    // The press and the release go through separate frames. The wait ends all the same, with
    // question 0, although the binding was refused.
    MouseButton(SDL_BUTTON_RIGHT, true);
    Frame();
    MouseButton(SDL_BUTTON_RIGHT, false);
    Frame();
    EXPECT_EQ(PCMenu_GetControlsQuestion(), 0);
    EXPECT_EQ(Binding(45, 0), before);

    // Rows 14 and 15 (actions 43 and 44) are a pair: the wheel turned up for
    // one gives the other the wheel turned down.
    for (int i = 0; i < 12; ++i) Element("ActionDown")->Activate();
    // The first row counts from 0. With six rows on show the page now holds rows 12 to 17, so
    // Action_3 is row 12 + 2 = 14, action 43, and Action_4 is row 15, action 44.
    EXPECT_EQ(PCMenu_GetControlsFirstRow(), 12u);
    EXPECT_FALSE(Element("ActionDown")->IsEnabled());
    EXPECT_EQ(Text("Action_3"), "Look up");
    Rebind("Key_3_1");
    Wheel(1);
    Frame();
    EXPECT_EQ(Binding(43, 0), std::make_pair(1, 8));
    EXPECT_EQ(Binding(44, 0), std::make_pair(1, 9));
    // The partner's label has to follow as well, although only row 14 was put into rebinding.
    EXPECT_EQ(Label("Key_4_1"), "Wheel down");
}

TEST_F(ControlsPage, TheGamepadViewRebindsTheThirdSlot) {
    manager->ShowPage(PCMenu_P_ControlsMenu, false, true);
    Element("Gamepad")->Activate();
    EXPECT_EQ(Text("Title"), "Gamepad");
    EXPECT_FALSE(PCMenu_FindTopElement("Key_1_2")->m_bVisible);
    EXPECT_FALSE(PCMenu_FindTopElement("BlackRectangle3")->m_bVisible);
    // The box names stay the same, but in this view the first column edits slot 2. Row 2 is action
    // 37, hence Binding(37, 2). The slot takes a keyboard key too, and slot 0 must stay as it was.
    Rebind("Key_2_1");
    Tap(kE);
    Frame();
    EXPECT_EQ(Binding(37, 2), std::make_pair(0, int(kE)));
    EXPECT_NE(Binding(37, 0), std::make_pair(0, int(kE)));
}

TEST_F(ControlsPage, HoldingTheScrollButtonRepeatsAfterAPause) {
    manager->ShowPage(PCMenu_P_ControlsMenu, false, true);
    // The handler returns false and still starts the hold, so its result does not tell whether
    // scrolling began.
    ASSERT_TRUE(Element("ActionDown")->OnPointerDown({1, 10, 10}) == false);
    std::vector<uint32_t> rows;
    // Each entry is the first row after that frame, so rows[3] belongs to 0.4 s. The next step
    // falls due at 0.4 + 0.15 = 0.55 s and shows in the sixth frame, at 0.6 s.
    for (int i = 0; i < 6; ++i) {
        Frame(0.1f);
        rows.push_back(PCMenu_GetControlsFirstRow());
    }
    // 0.4 s: the first step; then one each 0.15 s (every second 0.1 s frame).
    EXPECT_EQ(rows, (std::vector<uint32_t>{0, 0, 0, 1, 1, 2}));
    Element("ActionDown")->OnPointerLeave();
    // Another 0.6 s is longer than the first pause of 0.4 s, so a hold that went on or started
    // afresh would show up as a further step.
    for (int i = 0; i < 6; ++i) Frame(0.1f);
    EXPECT_EQ(PCMenu_GetControlsFirstRow(), 2u);
}

TEST_F(ControlsPage, DefaultsThenBackClosesWithoutAQuestion) {
    manager->ShowPage(PCMenu_P_ControlsMenu, false, true);
    Rebind("Key_1_1");
    Tap(kX);
    Frame();
    ASSERT_EQ(Binding(39, 0), std::make_pair(0, int(kX)));
    Element("DefaultSettings")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "GameSettingsDefaultConfirm");
    Element("Yes")->Activate();
    EXPECT_EQ(Top(), "P_ControlsMenu");
    // The rebind to X is dropped along with everything else set on the page, and no second
    // question follows on Back, since the bindings no longer differ from the backup.
    EXPECT_NE(Binding(39, 0), std::make_pair(0, int(kX)));
    Element("Back")->Activate();
    EXPECT_EQ(Top(), "") << "the defaults are the backup now";

    // A change and Back, No: the old binding returns.
    input.UnbindControl(0, kX);
    // The defaults restored above may bind X again, which is why it is unbound first; otherwise
    // the key press could raise the replace question. The old binding is noted before the rebind
    // so that it can be compared after No.
    manager->ShowPage(PCMenu_P_ControlsMenu, false, true);
    const auto old = Binding(39, 0);
    Rebind("Key_1_1");
    Tap(kX);
    Frame();
    Element("Back")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "ControlsBackConfrim");
    Element("No")->Activate();
    EXPECT_EQ(Top(), "");
    EXPECT_EQ(Binding(39, 0), old);
}

}  // namespace
